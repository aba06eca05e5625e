// The `case` and `ramp` lines: how they read, what they refuse, and what a
// ramp sets before each tick.
#include <gtest/gtest.h>

#include "bench/scenario/parser.h"
#include "bench/scenario/ramps.h"

namespace bench {
namespace {

TEST(ScenarioCaseAndRamp, MalformedLineIsAnErrorNamingFileAndLine)
{
    struct Case {
        const char *line;
        const char *message; // after "t.scn:3: "
    };
    const Case cases[] = {
        {"case", "'case' needs NAME"},
        {"case \"dme speed\"", "a case NAME is one word of letters, digits, '_', '.' and '-' (such as "
                               "dme.speed_dashes_outside_range), got 'dme speed'"},
        {"case dme:speed", "a case NAME is one word of letters, digits, '_', '.' and '-' (such as "
                           "dme.speed_dashes_outside_range), got 'dme:speed'"},
        {"case dme.speed again", "'case dme.speed' takes nothing more, got 'again'"},
        // Just outside the letters and digits: '@' '[' '`' '{' '/' ':'.
        {"case a@", "a case NAME is one word of letters, digits, '_', '.' and '-' (such as "
                    "dme.speed_dashes_outside_range), got 'a@'"},
        {"case a[", "a case NAME is one word of letters, digits, '_', '.' and '-' (such as "
                    "dme.speed_dashes_outside_range), got 'a['"},
        {"case a`", "a case NAME is one word of letters, digits, '_', '.' and '-' (such as "
                    "dme.speed_dashes_outside_range), got 'a`'"},
        {"case a{", "a case NAME is one word of letters, digits, '_', '.' and '-' (such as "
                    "dme.speed_dashes_outside_range), got 'a{'"},
        {"case a/", "a case NAME is one word of letters, digits, '_', '.' and '-' (such as "
                    "dme.speed_dashes_outside_range), got 'a/'"},
        {"ramp", "'ramp' needs what to ramp"},
        {"ramp speed from 1 to 2 over 3 ticks", "'ramp' takes token, lvar or avar, got 'speed'"},
        {"ramp token 0x26 from 0x1200 to 0x1300 over 3 ticks",
         "token 0x26 holds coded digits, which do not ramp; set its values with 'token'"},
        {"ramp token 0x1F 1 to 2 over 3 ticks", "'ramp token 0x1F' takes from, got '1'"},
        {"ramp token 0x1F from x to 2 over 3 ticks", "'ramp token 0x1F from' A must be a number, got 'x'"},
        {"ramp token 0x1F from 1 until 2 over 3 ticks", "'ramp token 0x1F from 1' takes to, got 'until'"},
        {"ramp lvar SW_DME_ON from 0 to inf over 3 ticks",
         "a ramp runs between finite numbers; set nan or inf with 'token', 'lvar' or 'avar'"},
        {"ramp token 0x1F from 1 to 2 in 3 ticks", "'ramp token 0x1F from 1 to 2' takes over, got 'in'"},
        {"ramp token 0x1F from 1 to 2 over 0 ticks",
         "'ramp token 0x1F from 1 to 2 over' N must be a whole number from 1 to 10000000, got '0'"},
        {"ramp token 0x1F from 1 to 2 over 3", "'ramp token 0x1F from 1 to 2 over 3' needs ticks"},
        {"ramp token 0x1F from 1 to 2 over 3 seconds", "'ramp token 0x1F from 1 to 2 over 3' takes ticks or tick, got 'seconds'"},
        {"ramp avar \"GPS GROUND SPEED\" from 1 to 2 over 3 ticks now",
         "'ramp avar GPS GROUND SPEED from 1 to 2 over 3 ticks' takes nothing more, got 'now'"},
    };
    for (const Case &row : cases) {
        std::string text = std::string("# header\n\n") + row.line + "\ntick\n";
        try {
            ParseScenario(text, "t.scn");
            ADD_FAILURE() << "accepted: " << row.line;
        } catch (const ScenarioError &error) {
            EXPECT_EQ(error.what(), "t.scn:3: " + std::string(row.message)) << row.line;
        }
    }
}

// Every letter and digit is a case name's, the first and the last of each run included.
TEST(ScenarioCaseAndRamp, CaseNameTakesLettersAndDigitsToTheEndsOfTheirRuns)
{
    EXPECT_NO_THROW(ParseScenario("case aAzZ09_.-\ntick\n", "t.scn"));
}

TEST(ScenarioCaseAndRamp, CaseNameUsedTwiceNamesTheFirstLine)
{
    try {
        ParseScenario("case dme.speed\ntick\n\ncase dme.speed\n", "t.scn");
        ADD_FAILURE() << "accepted a case named twice";
    } catch (const ScenarioError &error) {
        EXPECT_STREQ(error.what(), "t.scn:4: case dme.speed is named already on line 1");
    }
}

TEST(ScenarioCaseAndRamp, ReadsAsWritten)
{
    Scenario scenario = ParseScenario("case fuel.burns\n"
                                      "ramp token 0x182 from 50 to 48.5 over 1800 ticks\n"
                                      "ramp lvar SW_TRANS_POS from -1 to 4 over 1 tick\n"
                                      "ramp avar \"GPS GROUND SPEED\" from 140 to 0x50 over 2 ticks\n",
                                      "t.scn");
    ASSERT_EQ(scenario.lines.size(), 4u);
    EXPECT_EQ(std::get<CaseCommand>(scenario.lines[0].command).name, "fuel.burns");
    auto &token = std::get<RampCommand>(scenario.lines[1].command);
    EXPECT_EQ(token.target, RampTarget::Token);
    EXPECT_EQ(token.token, 0x182u);
    EXPECT_EQ(token.from, 50);
    EXPECT_EQ(token.to, 48.5);
    EXPECT_EQ(token.ticks, 1800);
    auto &local = std::get<RampCommand>(scenario.lines[2].command);
    EXPECT_EQ(local.target, RampTarget::Local);
    EXPECT_EQ(local.name, "SW_TRANS_POS");
    EXPECT_EQ(local.ticks, 1);
    auto &simulation = std::get<RampCommand>(scenario.lines[3].command);
    EXPECT_EQ(simulation.target, RampTarget::Simulation);
    EXPECT_EQ(simulation.name, "GPS GROUND SPEED");
    EXPECT_EQ(simulation.to, 80);
}

TEST(ScenarioCaseAndRamp, RampValueStepsFromTheStartToExactlyTheEnd)
{
    struct Case {
        double from, to;
        int ticks;
        std::vector<double> values; // at once, then before each tick
    };
    const Case cases[] = {
        {0, 10, 5, {0, 2, 4, 6, 8, 10}},
        {12, 0, 3, {12, 8, 4, 0}},
        {5, 7, 1, {5, 7}},
        {3, 3, 2, {3, 3, 3}},
        {0.1, 0.7, 3, {0.1, 0.3, 0.5, 0.7}},
    };
    for (const Case &row : cases) {
        RampCommand ramp{.target = RampTarget::Token, .token = 0x1F, .from = row.from, .to = row.to,
                         .ticks = row.ticks};
        for (int step = 0; step <= row.ticks; ++step)
            EXPECT_DOUBLE_EQ(RampValue(ramp, step), row.values[step]) << row.from << " to " << row.to << " step " << step;
        EXPECT_EQ(RampValue(ramp, 0), row.from);
        EXPECT_EQ(RampValue(ramp, row.ticks), row.to); // exactly, not 0.1 + 0.6
    }
}

} // namespace
} // namespace bench
