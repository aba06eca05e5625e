// Playing a scenario one tick at a time, as the live panel does, and the
// built-in flight that it plays.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "bench/scenario/flights.h"
#include "bench/scenario/parser.h"
#include "bench/scenario/player.h"
#include "bench/scenario/runner.h"

namespace bench {
namespace {

double Ticks(Bench &bench) { return bench.Variables().Number(TickCounterToken); }

TEST(ScenarioPlayer, EachAdvanceRunsUpToAndIncludingTheNextSingleTick)
{
    Bench bench(AVSTACK_MODULE_PATH);
    ScenarioPlayer player(bench, ParseScenario("place RadioDME\n"
                                               "ramp token 0x1F from 10 to 13 over 3 ticks\n"
                                               "tick 0\n"
                                               "tick 3\n"
                                               "lvar AFTER_THREE 1\n"
                                               "tick\n"
                                               "lvar AT_THE_END 1\n",
                                               "t.scn"));
    struct Step {
        double ticks, distance;
        bool after_three, finished;
    };
    const Step steps[] = {
        {1, 11, false, false},
        {2, 12, false, false},
        {3, 13, false, false},
        {4, 13, true, false}, // the lines before the next tick run with it
        {4, 13, true, true},  // the rest, with no tick
        {4, 13, true, true},  // finished: nothing more
    };
    EXPECT_FALSE(player.Finished());
    EXPECT_EQ(bench.GetPanel().Placements().size(), 0u); // nothing runs before the first call
    for (const Step &step : steps) {
        player.AdvanceTick();
        EXPECT_EQ(Ticks(bench), step.ticks);
        EXPECT_EQ(bench.Variables().Number(0x1F), step.distance) << step.ticks;
        EXPECT_EQ(bench.Locals().Find("AFTER_THREE").has_value(), step.after_three) << step.ticks;
        EXPECT_EQ(player.Finished(), step.finished) << step.ticks;
    }
    EXPECT_EQ(bench.Locals().Find("AT_THE_END"), 1.0);
}

TEST(ScenarioPlayer, ChecksAreSkippedOrCollectedNeverFatal)
{
    const char *text = "lvar X 1\n"
                       "case player.checks\n"
                       "expect lvar X 2\n"
                       "tick\n"
                       "expect lvar X 1\n"
                       "render stack never.png\n";
    struct Case {
        ScenarioPlayer::Checks checks;
        std::vector<std::string> failures;
        int passed;
    };
    const Case cases[] = {
        {ScenarioPlayer::Checks::Skip, {}, 0},
        {ScenarioPlayer::Checks::Collect, {"t.scn:3: case player.checks: expected lvar X 2, got 1"}, 1},
    };
    for (const Case &row : cases) {
        Bench bench(AVSTACK_MODULE_PATH);
        ScenarioPlayer player(bench, ParseScenario(text, "t.scn"), row.checks);
        while (!player.Finished())
            player.AdvanceTick();
        EXPECT_EQ(player.Failures(), row.failures);
        EXPECT_EQ(player.Result().passed, row.passed);
    }
}

TEST(ScenarioPlayer, LineThatCannotBeCarriedOutThrowsAndPlayGoesOn)
{
    Bench bench(AVSTACK_MODULE_PATH);
    ScenarioPlayer player(bench, ParseScenario("tick\nremove Nobody\nlvar X 1\ntick\n", "t.scn"));
    player.AdvanceTick();
    try {
        player.AdvanceTick();
        ADD_FAILURE() << "no error";
    } catch (const ScenarioError &error) {
        EXPECT_STREQ(error.what(), "t.scn:2: no placement named Nobody");
    }
    player.AdvanceTick();
    EXPECT_EQ(bench.Locals().Find("X"), 1.0);
    EXPECT_EQ(Ticks(bench), 2);
}

TEST(ScenarioPlayer, CollectsABoundedNumberOfFailuresAndCountsThemAll)
{
    Bench bench(AVSTACK_MODULE_PATH);
    std::string text;
    for (std::size_t i = 0; i < CheckReport::MaximumKeptFailures + 5; ++i)
        text += "expect lvar X 1\n";
    ScenarioPlayer player(bench, ParseScenario(text, "t.scn"), ScenarioPlayer::Checks::Collect);
    player.AdvanceTick();
    EXPECT_TRUE(player.Finished());
    EXPECT_EQ(player.Failures().size(), CheckReport::MaximumKeptFailures);
    EXPECT_EQ(player.Failures().back(), "t.scn:1000: expected lvar X 1, got missing");
    EXPECT_EQ(player.Result().failed, static_cast<int>(CheckReport::MaximumKeptFailures + 5));
}

TEST(BuiltInFlight, IsTheScenarioFileByteForByte)
{
    std::ifstream file(AVSTACK_SOURCE_DIR "/bench/scenario/flights/approach.scn", std::ios::binary);
    ASSERT_TRUE(file);
    std::ostringstream text;
    text << file.rdbuf();
    EXPECT_EQ(ApproachFlightText(), text.str());
}

TEST(BuiltInFlight, PlaysToTheEndWithEveryCheckPassing)
{
    Bench bench(AVSTACK_MODULE_PATH);
    ScenarioPlayer player(bench, ApproachFlight(), ScenarioPlayer::Checks::Collect);
    int ticks = 0;
    while (!player.Finished()) {
        player.AdvanceTick();
        ++ticks;
    }
    EXPECT_EQ(player.Failures(), std::vector<std::string>{});
    EXPECT_GT(player.Result().passed, 0);
    // A few minutes of flight, one call per tick.
    EXPECT_EQ(Ticks(bench), ticks - 1);
    EXPECT_GE(Ticks(bench), 2 * 60 * TicksPerSecond);
    EXPECT_LE(Ticks(bench), 10 * 60 * TicksPerSecond);
}

} // namespace
} // namespace bench
