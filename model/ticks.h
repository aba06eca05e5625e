// Conversions of host doubles to the integers the gauges keep, and the tick
// arithmetic that times lamps and buttons.
#pragma once

#include <cstdint>

// A double truncated toward zero to a signed 32-bit integer. C++ leaves the
// conversion undefined outside that range; here NaN, the infinities and every
// value out of range give INT32_MIN, the result of the processor's own
// conversion, so both targets agree with the 32-bit DLL on real hardware.
constexpr int32_t TruncateToInt32(double value)
{
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// A stored start tick while no period runs.
constexpr int32_t NoStartTick = -1;

// Ticks elapsed since `start_tick`: the difference truncated toward zero,
// of which only the low 8 bits count, read as a signed number.
constexpr int8_t ElapsedTicks(double tick, int32_t start_tick)
{
    uint32_t difference = static_cast<uint32_t>(TruncateToInt32(tick - static_cast<double>(start_tick)));
    return static_cast<int8_t>(static_cast<uint8_t>(difference & 0xFF));
}
