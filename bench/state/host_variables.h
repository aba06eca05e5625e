// The bench's numbered host variables: the simulation state that the module
// reads by token. Coded tokens hold a u32 of binary-coded digits, every other
// token a double; a token never set reads as zero.
#pragma once

#include <array>
#include <cstdint>
#include <map>

#include "bench/state/aircraft.h"
#include "module/host_interface.h"

namespace bench {

// Whether a token is coded (a u32 of binary-coded digits in the low half of
// `value`; every other token holds a double), as the catalogue says, in one
// lookup: every variable refresh asks, on every tick. A coded token at or
// past the limit fails to compile here.
constexpr uint32_t CodedTokenLimit = 0x400;
constexpr auto CodedTokenTable = [] {
    std::array<bool, CodedTokenLimit> table{};
    for (const HostVariableRow &row : HostVariableRows)
        if (IsCoded(row.coding))
            table.at(row.token) = true;
    return table;
}();

constexpr bool IsCodedToken(uint32_t token) { return token < CodedTokenLimit && CodedTokenTable[token]; }

class HostVariables {
public:
    double Number(uint32_t token) const;
    uint32_t Coded(uint32_t token) const;
    void SetNumber(uint32_t token, double value);
    void SetCoded(uint32_t token, uint32_t value);

    // Writes the token's current value into a module's record, as the host
    // refreshes an element's variables or answers LookupVariable.
    void Fill(HostVariable &record) const;

private:
    // Tokens below this are kept in place, since every element refresh reads
    // them; the module's tokens are all among them. Others go to the maps.
    static constexpr uint32_t DirectTokens = 0x400;
    double MappedNumber(uint32_t token) const;
    uint32_t MappedCoded(uint32_t token) const;

    std::array<double, DirectTokens> direct_numbers_{};
    std::array<uint32_t, DirectTokens> direct_coded_{};
    std::map<uint32_t, double> numbers_;
    std::map<uint32_t, uint32_t> coded_;
};

// Inline: the evaluation refreshes every element's variables on every tick.
inline double HostVariables::Number(uint32_t token) const
{
    return token < DirectTokens ? direct_numbers_[token] : MappedNumber(token);
}

inline uint32_t HostVariables::Coded(uint32_t token) const
{
    return token < DirectTokens ? direct_coded_[token] : MappedCoded(token);
}

inline void HostVariables::Fill(HostVariable &record) const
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
