// The bench's numbered host variables: the simulation state that the module
// reads by token. Coded tokens hold a u32 of binary-coded digits, every other
// token a double; a token never set reads as zero.
#pragma once

#include <cstdint>
#include <map>

#include "module/host_interface.h"

namespace bench {

// Tokens whose value is a u32 of binary-coded digits in the low half of
// `value`; every other token holds a double.
constexpr uint32_t CodedTokens[] = {0x10, 0x12, 0x17, 0x18, 0x1B, 0x26, 0x269, 0x366, 0x368};

constexpr bool IsCodedToken(uint32_t token)
{
    for (uint32_t coded : CodedTokens)
        if (coded == token)
            return true;
    return false;
}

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
    std::map<uint32_t, double> numbers_;
    std::map<uint32_t, uint32_t> coded_;
};

} // namespace bench
