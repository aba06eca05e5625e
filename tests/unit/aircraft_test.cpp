// The catalogue of the simulated aircraft: its codec, read as the gauges
// show coded values, and its rows held against the real module: every key
// event the gauges send has a row, and every row has an effect.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bench/bench.h"
#include "bench/effects/key_event_effects.h"
#include "bench/host/gauge_sizes.h"
#include "bench/panel/hit_test.h"
#include "bench/reports/gauge_observation.h"
#include "bench/state/aircraft.h"
#include "bench/state/host_variables.h"

namespace bench {
namespace {

// The display shows the digits 1ab.cd; the channel is what a radio tunes
// from: a COM .x2 or .x7 is the .x25 or .x75 the display cut short, an
// off-channel or out-of-band value is taken to a channel of the band.
TEST(AircraftCodec, AChannelIsReadAsTheDisplayShowsItThenTakenIntoItsBand)
{
    struct Case {
        const char *name;
        uint32_t coded;
        const ChannelBand &band;
        int32_t shown_kilohertz;
        int32_t channel_kilohertz;
    };
    const Case cases[] = {
        {"a COM channel on a whole 10 kHz", 0x1800, ComBand, 118000, 118000},
        {"a COM .x2 is .x25", 0x1802, ComBand, 118025, 118025},
        {"a COM .x7 is .x75", 0x3697, ComBand, 136975, 136975},
        {"off a COM channel: down to one", 0x1803, ComBand, 118030, 118025},
        {"a NAV .x2 gains nothing: its channels are 50 kHz", 0x0852, NavBand, 108520, 108500},
        {"the top NAV channel", 0x1795, NavBand, 117950, 117950},
        {"above the COM band: its top", 0x4000, ComBand, 140000, 136975},
        {"below the COM band: its bottom", 0x0000, ComBand, 100000, 118000},
        {"a digit above 9 counts at its place", 0x18A2, ComBand, 119025, 119025},
    };
    for (const Case &row : cases) {
        int32_t shown = ChannelKilohertz(row.coded, row.band);
        EXPECT_EQ(shown, row.shown_kilohertz) << row.name;
        EXPECT_EQ(ChannelWithinBand(shown, row.band), row.channel_kilohertz) << row.name;
    }
}

TEST(AircraftCodec, SquawkAndAdfDigitsGoWhereTheGaugesReadThem)
{
    EXPECT_EQ(SquawkCode(7700), 0x7700u);
    EXPECT_EQ(SquawkCode(12), 0x0012u);
    EXPECT_EQ(SquawkOf(0x1200), 1200);
    EXPECT_EQ(SquawkOf(0x00A0), 100); // a digit above 9 counts at its place

    struct Case {
        int32_t tenths;
        uint32_t low, high; // tokens 0x10 and 0x12
    };
    const Case cases[] = {
        {12345, 0x234, 0x105}, // 1234.5 kHz
        {1900, 0x190, 0x000},  // the band's bottom, 190.0
        {17999, 0x799, 0x109}, // its top, 1799.9
        {9999, 0x999, 0x009},  // the last below a thousand, 999.9
        {10000, 0x000, 0x100}, // the first of the thousands, 1000.0
    };
    for (const Case &row : cases) {
        AdfCoded coded = AdfCode(row.tenths);
        EXPECT_EQ(coded.low, row.low) << row.tenths;
        EXPECT_EQ(coded.high, row.high) << row.tenths;
        EXPECT_EQ(AdfTenthsOf(coded), row.tenths);
    }
}

// What the module's areas carry and its handlers send, against the rows.
TEST(AircraftCatalogue, EveryKeyEventTheGaugesSendHasARowAndEveryRowAnEffect)
{
    Bench bench(AVSTACK_MODULE_PATH);
    std::vector<uint32_t> sent;
    for (const GaugeObservation &gauge : ObserveGauges(bench, ResourceScript::Load(SourceResourceScript()))) {
        for (const PlacedArea &area : gauge.areas)
            if (area.row->kind == ChildArea && area.row->event != 0)
                sent.push_back(area.row->event);
        for (const ObservedCall &call : gauge.calls)
            if (call.kind == CallKind::Event)
                sent.push_back(call.number);
    }
    ASSERT_FALSE(sent.empty());
    for (uint32_t event : sent)
        EXPECT_NE(FindKeyEvent(event), nullptr) << HexNumber(event) << " has no row";

    HostVariables variables;
    KeyEventEffects effects;
    InstallAllEffects(variables, effects);
    for (const KeyEventRow &row : KeyEventRows) {
        EXPECT_TRUE(effects.Apply(row.event, 1)) << row.name << " has no effect";
        EXPECT_NE(std::find(sent.begin(), sent.end(), row.event), sent.end()) << row.name << " is sent by no gauge";
    }
}

TEST(AircraftCatalogue, EachTokenAndEventHasOneRow)
{
    for (const HostVariableRow &row : HostVariableRows)
        EXPECT_EQ(FindHostVariable(row.token), &row) << HexNumber(row.token) << " has two rows";
    for (const KeyEventRow &row : KeyEventRows)
        EXPECT_EQ(FindKeyEvent(row.event), &row) << HexNumber(row.event) << " has two rows";
    EXPECT_EQ(KeyEventName(0x10344), "COM1 transfer");
    EXPECT_EQ(KeyEventName(0x12345), "");
}

} // namespace
} // namespace bench
