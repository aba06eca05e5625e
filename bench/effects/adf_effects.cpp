// ADF tuning events.
//
// The ADF frequency lives in two coded tokens: 0x10 holds the hundreds, tens
// and units digits (bits 8-11, 4-7, 0-3), 0x12 the thousands and the tenths
// (bits 8-11, 0-3). Each event adds or subtracts the place value of its digit
// group, 100, 10, 1 or 0.1 kHz, carrying between digits as ordinary
// arithmetic does. The band is 190.0 to 1799.9 kHz, and a step that leaves it
// comes round from the other end by the band's width (1610.0 kHz): 1799.9 up
// by 0.1 gives 190.0, 190.0 down by 1 gives 1799.0, 1750.0 up by 100 gives
// 240.0, so every step up is undone by the same step down. A frequency found
// outside the band (a digit above 9 counts at its place) is first taken to
// the nearer end. The tokens are written back with clean digits only.
#include <algorithm>
#include <cstdint>

#include "bench/effects/key_event_effects.h"
#include "bench/state/host_variables.h"
#include "model/elements.h"

namespace bench {

namespace {

constexpr uint32_t HundredsTensUnitsToken = 0x10;
constexpr uint32_t ThousandsTenthsToken = 0x12;

// The band in tenths of a kHz, both ends included.
constexpr int32_t BandLowestTenths = 1900;
constexpr int32_t BandHighestTenths = 17999;
constexpr int32_t BandWidthTenths = BandHighestTenths - BandLowestTenths + 1;

struct TuningEvent {
    uint32_t event;
    int32_t step_tenths;
};

// The events of the ADF's eight areas, up before down for each digit group.
constexpr TuningEvent TuningEvents[] = {
    {.event = 0x10070, .step_tenths = 1000},  // thousands and hundreds up
    {.event = 0x10082, .step_tenths = -1000}, // thousands and hundreds down
    {.event = 0x10071, .step_tenths = 100},   // tens up
    {.event = 0x10083, .step_tenths = -100},  // tens down
    {.event = 0x10072, .step_tenths = 10},    // units up
    {.event = 0x10084, .step_tenths = -10},   // units down
    {.event = 0x10396, .step_tenths = 1},     // tenths up
    {.event = 0x10395, .step_tenths = -1},    // tenths down
};

int32_t FrequencyTenths(const HostVariables &variables)
{
    uint32_t low = variables.Coded(HundredsTensUnitsToken);
    uint32_t high = variables.Coded(ThousandsTenthsToken);
    return static_cast<int32_t>(CodedDigit(high, 8) * 10000 + CodedDigit(low, 8) * 1000 +
                                CodedDigit(low, 4) * 100 + CodedDigit(low, 0) * 10 + CodedDigit(high, 0));
}

void SetFrequencyTenths(HostVariables &variables, int32_t tenths)
{
    uint32_t digits = static_cast<uint32_t>(tenths);
    uint32_t thousands = digits / 10000;
    uint32_t hundreds = digits / 1000 % 10;
    uint32_t tens = digits / 100 % 10;
    uint32_t units = digits / 10 % 10;
    uint32_t fraction = digits % 10;
    variables.SetCoded(HundredsTensUnitsToken, hundreds << 8 | tens << 4 | units);
    variables.SetCoded(ThousandsTenthsToken, thousands << 8 | fraction);
}

int32_t StepWithinBand(int32_t tenths, int32_t step_tenths)
{
    int32_t inside = std::clamp(tenths, BandLowestTenths, BandHighestTenths);
    int32_t offset = (inside - BandLowestTenths + step_tenths) % BandWidthTenths;
    if (offset < 0)
        offset += BandWidthTenths;
    return BandLowestTenths + offset;
}

} // namespace

void InstallAdfEffects(HostVariables &variables, KeyEventEffects &effects)
{
    for (const TuningEvent &tuning : TuningEvents) {
        int32_t step_tenths = tuning.step_tenths;
        effects.Add(tuning.event, [&variables, step_tenths](uint32_t) {
            SetFrequencyTenths(variables, StepWithinBand(FrequencyTenths(variables), step_tenths));
        });
    }
}

} // namespace bench
