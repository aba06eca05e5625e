#include "bench/live/session/value_format.h"

#include <cstdio>

#include "bench/scenario/check_report.h"

namespace bench::live {

NumberFormat FormatOf(const Control &control)
{
    switch (control.storage) {
    case Storage::Com: return {3, 0};
    case Storage::Nav: return {2, 0};
    case Storage::Adf: return {1, 0};
    case Storage::Squawk: return {-1, 4};
    default: return {};
    }
}

std::string ValueText(const Control &control, double value)
{
    NumberFormat format = FormatOf(control);
    char text[48];
    if (format.digits > 0)
        std::snprintf(text, sizeof text, "%0*d", format.digits, static_cast<int>(value));
    else if (format.decimals >= 0)
        std::snprintf(text, sizeof text, "%.*f", format.decimals, value);
    else
        return FormatNumber(value);
    return text;
}

} // namespace bench::live
