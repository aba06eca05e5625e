#include "bench/state/call_logs.h"

#include <cstdio>

namespace bench {

std::string HexNumber(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(value));
    return text;
}

} // namespace bench
