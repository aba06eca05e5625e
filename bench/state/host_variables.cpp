#include "bench/state/host_variables.h"

namespace bench {

double HostVariables::Number(uint32_t token) const
{
    auto found = numbers_.find(token);
    return found == numbers_.end() ? 0.0 : found->second;
}

uint32_t HostVariables::Coded(uint32_t token) const
{
    auto found = coded_.find(token);
    return found == coded_.end() ? 0u : found->second;
}

void HostVariables::SetNumber(uint32_t token, double value) { numbers_[token] = value; }

void HostVariables::SetCoded(uint32_t token, uint32_t value) { coded_[token] = value; }

void HostVariables::Fill(HostVariable &record) const
{
    if (record.token == 0)
        return;
    if (IsCodedToken(record.token)) {
        // The module never reads the high half; keep it recognisably stale.
        record.value.coded = Coded(record.token);
    } else {
        record.value.number = Number(record.token);
    }
}

} // namespace bench
