// The words every part of the bench speaks: its error (error.h), its clock,
// and how it writes numbers in reports and scenario lines.
#pragma once

#include <cstdint>
#include <string>

#include "bench/base/error.h"

namespace bench {

// Host ticks (token 1) per simulated second.
constexpr int TicksPerSecond = 18;

std::string HexNumber(uint32_t value); // "0x1a"

// "1", "-1.5", "nan": the shortest text that reads back as the same double.
std::string FormatNumber(double value);

} // namespace bench
