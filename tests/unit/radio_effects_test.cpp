// The bench's COM1/NAV1 events: standby tuning within the band by integer
// arithmetic, the transfers and the NAV ident knob.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/effects/key_event_effects.h"
#include "bench/state/host_variables.h"

namespace {

// Sends radio key events to a fresh pair of variables and effects and checks the coded frequency
// or knob value they leave behind. A test sets a token with SetCoded, applies events through Send
// and compares the token as hex text, where each hex digit is one digit of the frequency: 0x1802
// stands for 118.025, with the leading 1 and the third decimal left out. Events add up within one
// Radios, so the order of the Send calls in a test matters.
constexpr uint32_t ComWholeDown = 0x10064;
constexpr uint32_t ComWholeUp = 0x10065;
constexpr uint32_t ComFractionDown = 0x10066;
constexpr uint32_t ComFractionUp = 0x10067;
constexpr uint32_t NavWholeDown = 0x10068;
constexpr uint32_t NavWholeUp = 0x10069;
constexpr uint32_t NavFractionDown = 0x1006A;
constexpr uint32_t NavFractionUp = 0x1006B;
constexpr uint32_t ComTransfer = 0x10344;
constexpr uint32_t NavTransfer = 0x10390;
constexpr uint32_t NavIdent = 0x10132;

// The four frequencies are set and read as codes, the ident knob as a plain number.
constexpr uint32_t ComActive = 0x17;
constexpr uint32_t ComStandby = 0x269;
constexpr uint32_t NavActive = 0x18;
constexpr uint32_t NavStandby = 0x368;
constexpr uint32_t IdentKnob = 0x36D;

// Holds the state one test works on, so nothing carries over between tests. variables is declared
// first, so it is built before effects and destroyed after it.
struct Radios {
    bench::HostVariables variables;
    bench::KeyEventEffects effects;

    Radios() { bench::InstallRadioEffects(variables, effects); }

    // Fails when Apply does not return true for the event. ASSERT_TRUE needs a function that
    // returns void, and on failure it leaves only Send: the calling test goes on to its own
    // checks.
    void Send(uint32_t event, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            ASSERT_TRUE(effects.Apply(event, 0)) << std::hex << event;
    }
    // Pads to four digits, so a code with a leading zero compares as 0x0895 and not as 0x895. A
    // failed check then prints the frequency's digits instead of a decimal number.
    std::string Hex(uint32_t token) const
    {
        char text[16];
        std::snprintf(text, sizeof text, "0x%04X", variables.Coded(token));
        return text;
    }
};

// `after` is compared with what Hex returns, so it must have four digits at least and upper-case
// letters.
struct TuningCase {
    const char *name;
    uint32_t token;
    uint32_t before;
    uint32_t event;
    const char *after;
};

TEST(RadioTuning, EachEventStepsItsPartOfTheStandbyFrequency)
{
    // A COM fraction step is 0.025 MHz and a NAV step 0.050. Whole MHz run from 118 to 136 for COM
    // and from 108 to 117 for NAV, and wrapping one part leaves the other alone. In the rows with
    // digits above 9, 0x1A00 counts as 10 + 10 = 20, so 120.00, and a step up gives 0x2002; 0x18A0
    // is 118 + 1.00 = 119.00 and gives 0x1902.
    const TuningCase cases[] = {
        {"com fraction up", ComStandby, 0x1800, ComFractionUp, "0x1802"},
        {"com fraction up from .025", ComStandby, 0x1802, ComFractionUp, "0x1805"},
        {"com fraction up from .075", ComStandby, 0x1807, ComFractionUp, "0x1810"},
        {"com fraction down from .050", ComStandby, 0x1805, ComFractionDown, "0x1802"},
        {"com fraction wraps up, no carry", ComStandby, 0x1897, ComFractionUp, "0x1800"},
        {"com fraction wraps down, no borrow", ComStandby, 0x2400, ComFractionDown, "0x2497"},
        {"com whole up", ComStandby, 0x1852, ComWholeUp, "0x1952"},
        {"com whole down", ComStandby, 0x2007, ComWholeDown, "0x1907"},
        {"com whole wraps up", ComStandby, 0x3697, ComWholeUp, "0x1897"},
        {"com whole wraps down", ComStandby, 0x1800, ComWholeDown, "0x3600"},
        {"nav fraction up", NavStandby, 0x1050, NavFractionUp, "0x1055"},
        {"nav fraction wraps up", NavStandby, 0x0895, NavFractionUp, "0x0800"},
        {"nav fraction wraps down", NavStandby, 0x1100, NavFractionDown, "0x1195"},
        {"nav whole up", NavStandby, 0x0950, NavWholeUp, "0x1050"},
        {"nav whole wraps up", NavStandby, 0x1795, NavWholeUp, "0x0895"},
        {"nav whole wraps down", NavStandby, 0x0800, NavWholeDown, "0x1700"},
        // A value that is no channel of the band is taken to the nearer end first.
        {"com below the band", ComStandby, 0x0000, ComWholeUp, "0x1900"},
        {"com just below the band is its lowest channel", ComStandby, 0x1750, ComFractionUp, "0x1802"},
        {"com above the band is its highest channel", ComStandby, 0x3750, ComFractionUp, "0x3600"},
        {"com digit above 9 counts at its place", ComStandby, 0x1A00, ComFractionUp, "0x2002"},
        {"com decimal above 9 carries into the MHz", ComStandby, 0x18A0, ComFractionUp, "0x1902"},
        {"nav above the band", NavStandby, 0x2000, NavFractionDown, "0x1790"},
        {"nav .02 is no nav channel", NavStandby, 0x1002, NavFractionUp, "0x1005"},
    };
    for (const TuningCase &c : cases) {
        // Each row gets its own Radios, so no row depends on the one before it.
        Radios radios;
        radios.variables.SetCoded(c.token, c.before);
        radios.Send(c.event);
        EXPECT_EQ(radios.Hex(c.token), c.after) << c.name;
    }
}

TEST(RadioTuning, LeavesTheActiveFrequenciesAlone)
{
    Radios radios;
    radios.variables.SetCoded(ComActive, 0x2250);
    radios.variables.SetCoded(NavActive, 0x1130);
    for (uint32_t event : {ComWholeDown, ComWholeUp, ComFractionDown, ComFractionUp, NavWholeDown, NavWholeUp,
                           NavFractionDown, NavFractionUp})
        radios.Send(event);
    EXPECT_EQ(radios.Hex(ComActive), "0x2250");
    EXPECT_EQ(radios.Hex(NavActive), "0x1130");
}

// Every COM channel of one MHz as the display shows it: a slip in turning
// the true frequency into digits shows here as a wrong or repeated pair.
TEST(RadioTuning, EveryComChannelCodesAsItsDisplay)
{
    const std::vector<std::string> decimals = {
        "00", "02", "05", "07", "10", "12", "15", "17", "20", "22", "25", "27", "30", "32",
        "35", "37", "40", "42", "45", "47", "50", "52", "55", "57", "60", "62", "65", "67",
        "70", "72", "75", "77", "80", "82", "85", "87", "90", "92", "95", "97",
    };
    Radios radios;
    radios.variables.SetCoded(ComStandby, 0x3600);
    // Checks before it steps and runs once past the last pair, so after 40 steps .00 must show
    // again with the MHz still 36. The 41st step leaves the radio at .025.
    for (size_t up = 0; up <= decimals.size(); ++up) {
        EXPECT_EQ(radios.Hex(ComStandby), "0x36" + decimals[up % decimals.size()]) << up << " steps up";
        radios.Send(ComFractionUp);
    }
    // and back down through the same channels
    for (size_t down = 1; down <= decimals.size(); ++down) {
        radios.Send(ComFractionDown);
        // The way down starts at index 1: the first step gives (80 - 1 + 1) % 40 = 0 and the
        // second 79 % 40 = 39, which is the wrap from .00 to .975.
        EXPECT_EQ(radios.Hex(ComStandby), "0x36" + decimals[(2 * decimals.size() - down + 1) % decimals.size()])
            << down << " steps down";
    }
}

TEST(RadioTuning, WholeMegahertzSweepsTheBandAndComesBack)
{
    Radios radios;
    radios.variables.SetCoded(ComStandby, 0x1807);
    radios.variables.SetCoded(NavStandby, 0x0855);
    // COM has 19 whole values and NAV 10, so these counts go once round each band and must leave
    // the decimals as they were.
    radios.Send(ComWholeUp, 19);
    radios.Send(NavWholeUp, 10);
    EXPECT_EQ(radios.Hex(ComStandby), "0x1807");
    EXPECT_EQ(radios.Hex(NavStandby), "0x0855");
    // One step short of a full round: the last value, 136, before the wrap.
    radios.Send(ComWholeUp, 18);
    EXPECT_EQ(radios.Hex(ComStandby), "0x3607");
}

TEST(RadioTuning, ATokenSetFromOutsideIsReadBackBeforeTheNextStep)
{
    Radios radios;
    radios.variables.SetCoded(ComStandby, 0x2500);
    radios.Send(ComFractionUp, 3); // 125.075
    // Were the next step taken from a remembered 125.075, the check would see 0x2510 instead of
    // 0x2115.
    radios.variables.SetCoded(ComStandby, 0x2112); // 121.125, set by a scenario
    radios.Send(ComFractionUp);
    EXPECT_EQ(radios.Hex(ComStandby), "0x2115");
}

TEST(RadioTransfer, SwapsActiveAndStandbyWithTheirTrueFrequencies)
{
    Radios radios;
    radios.variables.SetCoded(ComActive, 0x1850);
    radios.variables.SetCoded(ComStandby, 0x2000);
    radios.Send(ComFractionUp); // 120.025
    radios.Send(ComTransfer);
    EXPECT_EQ(radios.Hex(ComActive), "0x2002");
    EXPECT_EQ(radios.Hex(ComStandby), "0x1850");
    radios.Send(ComTransfer);
    // 120.020 + 0.025 would code as 0x2004, so 0x2005 shows that the third decimal, which the code
    // does not hold, was not lost over the two transfers.
    radios.Send(ComFractionUp); // from 120.025, not from 120.020
    EXPECT_EQ(radios.Hex(ComStandby), "0x2005");
    EXPECT_EQ(radios.Hex(ComActive), "0x1850");

    radios.variables.SetCoded(NavActive, 0x1010);
    // A transfer does not move a value to a channel of the band as tuning does, so the A must
    // arrive unchanged.
    radios.variables.SetCoded(NavStandby, 0x1A00); // passed on as it stands
    radios.Send(NavTransfer);
    EXPECT_EQ(radios.Hex(NavActive), "0x1A00");
    EXPECT_EQ(radios.Hex(NavStandby), "0x1010");
    EXPECT_EQ(radios.Hex(ComActive), "0x1850");
}

TEST(RadioIdent, TogglesTheKnobBetweenZeroAndOne)
{
    Radios radios;
    // The first event gives 1, so a knob that was never set counts as off.
    const double expected[] = {1.0, 0.0, 1.0};
    for (double value : expected) {
        radios.Send(NavIdent);
        EXPECT_EQ(radios.variables.Number(IdentKnob), value);
    }
    // A value between the two counts as on, so the toggle must give 0, not 1 and not 1 - 0.5.
    radios.variables.SetNumber(IdentKnob, 0.5);
    radios.Send(NavIdent);
    EXPECT_EQ(radios.variables.Number(IdentKnob), 0.0);
}

} // namespace
