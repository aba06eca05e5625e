// The bounded logs: what they keep past their limit, how a check that
// reaches past it fails, the live panel's last ticks, and the bounded
// problems.
#include <sstream>

#include <gtest/gtest.h>

#include "bench/scenario/parser.h"
#include "bench/scenario/runner.h"
#include "bench/state/call_logs.h"

namespace bench {
namespace {

// The iterators here are pointers to const char pointers, which do not convert to std::string, so
// the braces pick the vector's range constructor and each literal becomes one string.
std::vector<std::string> Texts(std::initializer_list<const char *> texts) { return {texts.begin(), texts.end()}; }

// Count covers everything added since the last clear, whether or not it is still kept. With a
// limit of 3, adding a to e keeps c, d and e, counts 5 and so has dropped 2.
TEST(BoundedLog, KeepsTheNewestUpToItsLimitAndCountsTheRest)
{
    struct Case {
        const char *name;
        std::vector<std::string> script; // an entry to add, or "clear", or "limit N"
        std::vector<std::string> kept;
        std::size_t count;
    };
    // The scripts go past the limit once and twice, so entries must come back oldest first
    // wherever the ring's start happens to lie. Changing the limit leaves the count alone: after
    // a, b, c and "limit 2" it is still 3, with a dropped. A larger limit does not bring back what
    // is gone: a stays lost, and b to f fill the five places.
    const Case cases[] = {
        {"under the limit", Texts({"a", "b"}), Texts({"a", "b"}), 2},
        {"at the limit", Texts({"a", "b", "c"}), Texts({"a", "b", "c"}), 3},
        {"past it, oldest dropped", Texts({"a", "b", "c", "d", "e"}), Texts({"c", "d", "e"}), 5},
        {"past it twice over", Texts({"a", "b", "c", "d", "e", "f", "g"}), Texts({"e", "f", "g"}), 7},
        {"clear starts again", Texts({"a", "b", "c", "d", "clear", "x"}), Texts({"x"}), 1},
        {"clear when empty", Texts({"clear"}), Texts({}), 0},
        {"smaller limit drops the oldest", Texts({"a", "b", "c", "limit 2"}), Texts({"b", "c"}), 3},
        {"then it wraps at the new limit", Texts({"a", "b", "c", "limit 2", "d"}), Texts({"c", "d"}), 4},
        {"larger limit keeps all", Texts({"a", "b", "c", "d", "limit 5", "e", "f"}), Texts({"b", "c", "d", "e", "f"}), 6},
    };
    for (const Case &row : cases) {
        // Starts at 3 for each row, whatever limit the row before it ended with.
        BoundedLog<std::string> log(3);
        for (const std::string &step : row.script) {
            if (step == "clear")
                log.Clear();
            else if (step.starts_with("limit "))
                log.SetLimit(std::stoul(step.substr(6)));
            else
                log.Add(step);
        }
        EXPECT_EQ(log.Kept(), row.kept) << row.name;
        EXPECT_EQ(log.Count(), row.count) << row.name;
        EXPECT_EQ(log.Dropped(), row.count - row.kept.size()) << row.name;
        EXPECT_EQ(log.Complete(), row.count == row.kept.size()) << row.name;
        // The shortfall text is empty exactly when nothing was dropped, so callers can use it both
        // as the test and as the message.
        EXPECT_EQ(log.Shortfall("calls").empty(), log.Complete()) << row.name;
    }
}

// The steps build on each other: one log and one read position go through all of them, and each
// read starts where the last one stopped.
TEST(BoundedLog, EntriesSinceAReadAreTheNewOnesThatAreStillKept)
{
    struct Step {
        std::vector<std::string> added; // "clear" empties the log
        std::vector<std::string> read;  // what EntriesSince gives then
    };
    // In the fourth step five entries arrive but only the newest three are left, so e and f are
    // never read. In the fifth the count falls from 9 to 1, below what had already been read, and
    // x must still come back as new. In the last it ends at 4, above the 1 before the clear.
    const Step steps[] = {
        {Texts({"a", "b"}), Texts({"a", "b"})},
        {Texts({}), Texts({})},
        {Texts({"c", "d"}), Texts({"c", "d"})},                    // past the ring's end
        {Texts({"e", "f", "g", "h", "i"}), Texts({"g", "h", "i"})}, // more than it keeps
        {Texts({"clear", "x"}), Texts({"x"})},
        {Texts({"clear", "y", "z", "w", "v"}), Texts({"z", "w", "v"})}, // cleared, then more than before
    };
    BoundedLog<std::string> log(3);
    // Passed to each EntriesSince call and not touched here in between. EntriesSince moves it
    // forward itself, or the second step would give a and b again.
    std::size_t seen = 0;
    for (const Step &step : steps) {
        for (const std::string &entry : step.added)
            entry == "clear" ? log.Clear() : log.Add(entry);
        EXPECT_EQ(EntriesSince(log, seen), step.read);
    }
}

TEST(BoundedLog, ShortfallSaysHowManyAndWhatToDo)
{
    KeyEventLog log(2);
    // Adds events 0x10000 to 0x10004, of which the limit of 2 leaves the last two, so the oldest
    // kept is 0x10003.
    for (uint32_t i = 0; i < 5; ++i)
        log.Add({0x10000 + i, i, KeyEventSource::Module});
    EXPECT_EQ(log.Shortfall("events"),
              "5 events since the last clear log, of which only the last 2 are kept: clear the log nearer the check");
    // Asserted, not just expected, because the next line reads the first element.
    ASSERT_EQ(log.Events().size(), 2u);
    EXPECT_EQ(log.Events()[0].event, 0x10003u);
}

// With two places, the third and fourth entries take over those of the first two. "X" is shorter
// than the calculator text that was there, so any leftover characters, number or value would show.
TEST(ServiceCallLog, ReusedSlotsHoldOnlyTheNewEntry)
{
    ServiceCallLog log(2);
    log.Add(CallKind::Calculator, "calc", {"(L:SW_TRANS_POS, number)"});
    log.Add(CallKind::Lookup, "lookup", {HexNumber(0x1)}, 0x1);
    log.Add(CallKind::Register, "register", {"X"}); // into the slot of the longer calc entry
    // The parts are joined without a separator, so the second one brings its own blank: "0x10344"
    // and " 1" become "0x10344 1".
    log.Add(CallKind::Event, "event", {HexNumber(0x10344), " 1"}, 0x10344, 1); // into the lookup's
    EXPECT_EQ(log.Entries(), Texts({"register X", "event 0x10344 1"}));
    std::vector<ServiceCall> calls = log.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].kind, CallKind::Register);
    EXPECT_EQ(calls[0].Subject(), "X");
    EXPECT_EQ(calls[1].kind, CallKind::Event);
    EXPECT_EQ(calls[1].Subject(), "0x10344 1");
    EXPECT_EQ(calls[1].number, 0x10344u);
    EXPECT_EQ(calls[1].value, 1u);
    // The digits are lower case with no zeros in front, and zero itself still gets one digit.
    EXPECT_EQ(HexNumber(0x10344), "0x10344");
    EXPECT_EQ(HexNumber(0), "0x0");
    EXPECT_EQ(HexNumber(0xFFFFFFFF), "0xffffffff");
}

// A mark starts a new tick, and entries belong to the latest mark before them. Here tick 1 has 1a
// and 1b, tick 2 has nothing and tick 3 has 3a.
TEST(BoundedLog, LastTicksCountBackByTheMarks)
{
    BoundedLog<std::string> log(4);
    log.Add("before"); // before any tick: tick 0
    log.MarkTick();
    log.Add("1a");
    log.Add("1b");
    log.MarkTick();
    log.MarkTick(); // a tick without calls
    log.Add("3a");

    struct Case {
        std::size_t ticks;
        std::vector<std::string> entries;
        bool complete;
    };
    // The current tick counts as the first, so 2 covers ticks 3 and 2 and gives just 3a, and 3
    // reaches tick 1. Asking for more ticks than there were gives everything, and asking for none
    // gives an empty window that is still complete.
    const Case cases[] = {
        {0, Texts({}), true},
        {1, Texts({"3a"}), true},
        {2, Texts({"3a"}), true},
        {3, Texts({"1a", "1b", "3a"}), true},
        {4, Texts({"before", "1a", "1b", "3a"}), true},
        {100, Texts({"before", "1a", "1b", "3a"}), true},
    };
    for (const Case &row : cases) {
        auto window = log.LastTicks(row.ticks);
        EXPECT_EQ(window.entries, row.entries) << row.ticks << " ticks";
        EXPECT_EQ(window.complete, row.complete) << row.ticks << " ticks";
    }

    // Two more entries drop "before" and "1a": a window reaching tick 1 lost one.
    log.Add("3b");
    log.Add("3c");
    EXPECT_EQ(log.LastTicks(1).entries, Texts({"3a", "3b", "3c"}));
    // The log as a whole has lost entries, but none from ticks 2 and 3, so this window is
    // complete. Completeness is judged for the window, not for the log.
    EXPECT_TRUE(log.LastTicks(2).complete);
    EXPECT_EQ(log.LastTicks(3).entries, Texts({"1b", "3a", "3b", "3c"}));
    EXPECT_FALSE(log.LastTicks(3).complete);
}

// Two problems are the same when both of their texts match, so the third one stays separate
// although it expects the same as the first. They come out in the order of their first appearance,
// and one that occurred once carries no count.
TEST(Problems, RepeatsAreCountedAndDistinctOnesBounded)
{
    Problems problems;
    for (int tick = 0; tick < 3; ++tick) {
        problems.Add({"A to close its text", "no closing zero"});
        problems.Add({"B within its buffer", "a write past the buffer's end"});
    }
    problems.Add({"A to close its text", "something else"});
    std::vector<Problem> taken = problems.Take();
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0].got, "no closing zero (3 times)");
    EXPECT_EQ(taken[1].got, "a write past the buffer's end (3 times)");
    EXPECT_EQ(taken[2].got, "something else");
    // Taking empties the list, so what follows starts from nothing.
    EXPECT_TRUE(problems.Take().empty());

    // Adds 64 + 5 = 69 different problems. The first 64 are listed, and one closing entry stands
    // for the other 5, which makes 65.
    for (std::size_t i = 0; i < Problems::DistinctLimit + 5; ++i)
        problems.Add({"problem " + std::to_string(i), "got"});
    taken = problems.Take();
    ASSERT_EQ(taken.size(), Problems::DistinctLimit + 1);
    EXPECT_EQ(taken.back().expected, "at most 64 different problems listed at once");
    EXPECT_EQ(taken.back().got, "5 more");
}

// A check of the whole log since `clear log` cannot pass on what was dropped.
TEST(ScenarioRunner, LogChecksPastWhatWasKeptFailWithTheReason)
{
    Bench bench(AVSTACK_MODULE_PATH);
    // The limits are set low before the script runs, so that a few ticks and two clicks are enough
    // to go past them.
    bench.Calls().SetLimit(2);
    bench.Events().SetLimit(1);
    std::ostringstream failures;
    ScenarioRunner runner(bench, failures);
    runner.Run(ParseScenario("place RadioAdf\n"
                             "clear log\n"
                             "tick 5\n" // 7 calls: registering, switching on, then one a tick
                             // What was kept, but not all since the clear: no pass.
                             "expect calls \"calc (L:SW_ADF_ON, number)\" \"calc (L:SW_ADF_ON, number)\"\n"
                             "expect calls none\n"
                             "click RadioAdf 140 20\n"
                             "click RadioAdf 140 20\n"
                             "expect events 0x10070:0\n"
                             "clear log\n"
                             "tick 2\n" // exactly the limit: all there
                             "expect calls \"calc (L:SW_ADF_ON, number)\" \"calc (L:SW_ADF_ON, number)\"\n"
                             "expect events none\n",
                             "t.scn"));
    const std::string shortfall = "7 calls since the last clear log, of which only the last 2 are kept: clear the log "
                                  "nearer the check";
    const std::string calc = "\"calc (L:SW_ADF_ON, number)\"";
    EXPECT_EQ(failures.str(), "t.scn:4: expected calls " + calc + " " + calc + ", got " + shortfall + "\n" +
                                  "t.scn:5: expected calls none, got " + shortfall + "\n" +
                                  "t.scn:8: expected events 0x10070:0, got 2 events since the last clear log, of "
                                  "which only the last 1 are kept: clear the log nearer the check\n");
    EXPECT_EQ(runner.Result().passed, 2);
    EXPECT_EQ(runner.Result().failed, 3);
}

// At the default limit: the whole stack for longer than the log holds.
TEST(ScenarioRunner, LongLineWithoutClearingReachesPastTheDefaultLimit)
{
    Bench bench(AVSTACK_MODULE_PATH);
    std::ostringstream failures;
    ScenarioRunner runner(bench, failures);
    std::string text = "clear log\n";
    // The module's gauge list ends with a null pointer, so no count is needed.
    for (const GaugeHeader *const *gauge = bench.Linkage().gauges; *gauge != nullptr; ++gauge)
        text += std::string("place ") + (*gauge)->name + "\n";
    text += "tick 1000\nexpect calls none\n";
    runner.Run(ParseScenario(text, "t.scn"));
    EXPECT_EQ(bench.Calls().KeptCount(), ServiceCallLog::DefaultLimit);
    // Only the end of the message is compared, because the total number of calls depends on which
    // gauges the module has. The full output is shown on failure.
    EXPECT_NE(failures.str().find("of which only the last 8192 are kept"), std::string::npos) << failures.str();
}

} // namespace
} // namespace bench
