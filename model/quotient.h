// Division of host doubles with IEEE 754's result for a zero divisor, which
// C++ leaves undefined: NaN for 0 / 0 and NaN / 0, else an infinity with the
// quotient's sign. Builds that trap division by zero still get that result.
#pragma once

#include <cmath>
#include <limits>

inline double Quotient(double dividend, double divisor)
{
    if (divisor != 0.0)
        return dividend / divisor;
    if (dividend == 0.0 || std::isnan(dividend))
        return std::numeric_limits<double>::quiet_NaN();
    double infinity = std::numeric_limits<double>::infinity();
    return std::signbit(dividend) != std::signbit(divisor) ? -infinity : infinity;
}
