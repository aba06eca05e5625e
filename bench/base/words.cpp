#include "bench/base/words.h"

#include <charconv>
#include <cmath>

namespace bench {

std::string HexNumber(uint32_t value)
{
    char text[16] = "0x";
    auto end = std::to_chars(text + 2, text + sizeof text, value, 16).ptr;
    return std::string(text, end);
}

std::string FormatNumber(double value)
{
    if (std::isnan(value))
        return "nan";
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

} // namespace bench
