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
// the nearer end. The tokens are written back with clean digits only. The
// events and their steps are the catalogue's (aircraft.h).
#include <algorithm>
#include <cstdint>

#include "bench/effects/key_event_effects.h"
#include "bench/state/aircraft.h"
#include "bench/state/host_variables.h"

namespace bench {

namespace {

int32_t FrequencyTenths(const HostVariables &variables)
{
    return AdfTenthsOf({.low = variables.Coded(AdfLowToken), .high = variables.Coded(AdfHighToken)});
}

void SetFrequencyTenths(HostVariables &variables, int32_t tenths)
{
    AdfCoded coded = AdfCode(tenths);
    variables.SetCoded(AdfLowToken, coded.low);
    variables.SetCoded(AdfHighToken, coded.high);
}

int32_t StepWithinBand(int32_t tenths, int32_t step_tenths)
{
    int32_t inside = std::clamp(tenths, AdfLowestTenths, AdfHighestTenths);
    int32_t offset = (inside - AdfLowestTenths + step_tenths) % AdfBandWidthTenths;
    if (offset < 0)
        offset += AdfBandWidthTenths;
    return AdfLowestTenths + offset;
}

} // namespace

void InstallAdfEffects(HostVariables &variables, KeyEventEffects &effects)
{
    for (const KeyEventRow &row : KeyEventRows) {
        if (row.action != EventAction::AdfTenths)
            continue;
        int32_t step_tenths = row.step;
        effects.Add(row.event, [&variables, step_tenths](uint32_t) {
            SetFrequencyTenths(variables, StepWithinBand(FrequencyTenths(variables), step_tenths));
        });
    }
}

} // namespace bench
