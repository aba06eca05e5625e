/*
 * Keeps numbers and coded values in separate stores, so setting one kind leaves the other
 * unchanged for the same token.
 */
#include "bench/state/host_variables.h"

namespace bench {

double HostVariables::MappedNumber(uint32_t token) const
{
    // A lookup by find adds no entry for a token never set.
    auto found = numbers_.find(token);
    return found == numbers_.end() ? 0.0 : found->second;
}

uint32_t HostVariables::MappedCoded(uint32_t token) const
{
    auto found = coded_.find(token);
    return found == coded_.end() ? 0u : found->second;
}

void HostVariables::SetNumber(uint32_t token, double value)
{
    // Must split at the same bound as Number(), or reads would miss what was written.
    if (token < DirectTokens)
        direct_numbers_[token] = value;
    else
        numbers_[token] = value;
}

void HostVariables::SetCoded(uint32_t token, uint32_t value)
{
    if (token < DirectTokens)
        direct_coded_[token] = value;
    else
        coded_[token] = value;
}

} // namespace bench
