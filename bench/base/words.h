// The words every part of the bench speaks: its error for bad outside input,
// its clock, and how it writes numbers in reports and scenario lines.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace bench {

// Bad input from outside (a scenario line, a command line); the message says what.
class BenchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Host ticks (token 1) per simulated second.
constexpr int TicksPerSecond = 18;

std::string HexNumber(uint32_t value); // "0x1a"

// "1", "-1.5", "nan": the shortest text that reads back as the same double.
std::string FormatNumber(double value);

} // namespace bench
