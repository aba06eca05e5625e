// The row form: `rows PART, ...` and its `row VALUE...` lines give the same
// commands, run the same way, as the lines written out; what it refuses.
#include <sstream>

#include <gtest/gtest.h>

#include "bench/scenario/parser.h"
#include "bench/scenario/runner.h"

#include "bench/live/session/scenario_text.h"

namespace bench {
namespace {

std::string ErrorOf(const std::string &text)
{
    try {
        ParseScenario(text, "t.scn");
    } catch (const ScenarioError &error) {
        return error.what();
    }
    return "no error";
}

TEST(ScenarioRows, MalformedRowsAreErrorsNamingFileAndLine)
{
    struct Case {
        const char *text;
        const char *message;
    };
    const Case cases[] = {
        {"row 1 2", "t.scn:1: a 'row' needs a 'rows' line above it in the same case"},
        {"rows", "t.scn:1: 'rows' needs its parts, such as 'rows token 0x20, evaluate, expect RadioDME string 1 "
                 "text'"},
        {"rows token 0x20,, evaluate", "t.scn:1: 'rows' parts are separated by single commas"},
        {"rows token 0x20, evaluate,", "t.scn:1: 'rows' parts are separated by single commas"},
        {"rows evaluate, expect lvar X", "no error"},
        {"rows evaluate, tick", "t.scn:1: 'rows' needs a part that takes a value in each row"},
        {"rows place RadioDME, expect lvar X", "t.scn:1: a 'rows' part sets (token, lvar, avar), steps (evaluate, "
                                               "tick) or checks (expect), got 'place RadioDME'"},
        {"rows RadioDME string 1 text", "t.scn:1: a 'rows' part sets (token, lvar, avar), steps (evaluate, tick) "
                                        "or checks (expect), got 'RadioDME string 1 text'"},
        {"rows token x, evaluate", "t.scn:1: 'token' TOKEN must be a whole number from 0 to 4294967295, got 'x'"},
        {"rows token 0x20, evaluate 2", "t.scn:1: 'evaluate' takes nothing more, got '2'"},
        {"rows token 0x20, expect RadioDME string 1 txt",
         "t.scn:1: 'expect RadioDME string 1' takes text, value or hidden, got 'txt'"},
        {"rows token 0x20, expect RadioDME string 1 text \"x\"",
         "t.scn:1: 'expect RadioDME string 1 text' takes nothing more, got '0'"},
        {"rows token 0x20, expect events", "t.scn:1: 'expect events' takes a list, which a row cannot give; write "
                                           "it on a line of its own"},
        {"rows token 0x20, expect lvar X, calls",
         "t.scn:1: 'expect calls' takes a list, which a row cannot give; write it on a line of its own"},
        {"rows token 0x20, evaluate, expect RadioDME string 1 text\nrow 1",
         "t.scn:2: the 'rows' of line 1 takes 2 values (token 0x20, expect RadioDME string 1 text), got 1"},
        {"rows token 0x20, evaluate, expect RadioDME string 1 text\nrow 1 \"a\" \"b\"",
         "t.scn:2: the 'rows' of line 1 takes 2 values (token 0x20, expect RadioDME string 1 text), got 3"},
        {"rows token 0x20, evaluate, expect RadioDME string 1 value\nrow 1 one",
         "t.scn:2: 'expect RadioDME string 1 value' V must be a number, got 'one'"},
        {"rows token 0x26, expect RadioTrans drum 0 hidden\nrow 0x1200 maybe",
         "t.scn:2: 'expect RadioTrans drum 0 hidden' takes yes or no, got 'maybe'"},
        {"rows token 0x26, tick\nrow 1.5",
         "t.scn:2: 'token 0x26' VALUE (a coded token takes a whole number) must be a whole number from 0 to "
         "4294967295, got '1.5'"},
        {"rows lvar X, tick\ncase a\nrow 1", "t.scn:3: a 'row' needs a 'rows' line above it in the same case"},
    };
    for (const Case &test : cases)
        EXPECT_EQ(ErrorOf(test.text), test.message) << test.text;
}

struct Outcome {
    Tally tally;
    std::string failures;
};

Outcome RunText(const std::string &text)
{
    Bench bench(AVSTACK_MODULE_PATH);
    std::ostringstream failures;
    ScenarioRunner runner(bench, failures);
    runner.Run(ParseScenario(text, "t.scn"));
    return {runner.Result(), failures.str()};
}

TEST(ScenarioRows, RunAsTheLinesWrittenOutAndNameTheRowOfAFailure)
{
    // The third row is wrong on purpose: its failures must name line 5, both of them.
    const std::string rows = "place RadioDME\n"
                             "case dme.speed\n"
                             "rows token 0x20, evaluate, expect RadioDME string 1 text, RadioDME string 1 value\n"
                             "row 0.9     \"---- KT\"  0\n"
                             "row 649.99  \" 649 KT\"  648     # wrong\n"
                             "row  -3.0   \"   3 KT\"  65533\n";
    const std::string lines = "place RadioDME\n"
                              "case dme.speed\n"
                              "token 0x20 0.9\n"
                              "evaluate\n"
                              "expect RadioDME string 1 text \"---- KT\"\n"
                              "expect RadioDME string 1 value 0\n"
                              "token 0x20 649.99\n"
                              "evaluate\n"
                              "expect RadioDME string 1 text \" 649 KT\"\n"
                              "expect RadioDME string 1 value 648\n"
                              "token 0x20 -3.0\n"
                              "evaluate\n"
                              "expect RadioDME string 1 text \"   3 KT\"\n"
                              "expect RadioDME string 1 value 65533\n";
    Outcome by_rows = RunText(rows), by_lines = RunText(lines);
    EXPECT_EQ(by_rows.tally.passed, by_lines.tally.passed);
    EXPECT_EQ(by_rows.tally.failed, by_lines.tally.failed);
    EXPECT_EQ(by_rows.tally.passed, 4);
    EXPECT_EQ(by_rows.tally.failed, 2);
    EXPECT_EQ(by_rows.failures,
              "t.scn:5: case dme.speed: expected RadioDME string 1 value 648, got 649\n"
              "t.scn:6: case dme.speed: expected RadioDME string 1 text \"   3 KT\", got \"---- KT\"\n");
}

TEST(ScenarioRows, EachCommandOfARowIsALineOfItsOwnForTheLiveMirror)
{
    // A recording replays what the mirror gives: the row's settings and steps, never its checks.
    const std::string text = "place RadioDME\n"
                             "rows lvar SW_DME_ON, avar \"GPS GROUND SPEED\", tick, expect lvar SW_DME_ON\n"
                             "row 1 140.5 1\n"
                             "row 0 -2 0   # off\n";
    Scenario scenario = ParseScenario(text, "t.scn");
    live::ScenarioMirror mirror(text, scenario);
    std::vector<std::vector<std::string>> steps;
    for (live::ScenarioMirror::Step step = mirror.Advance(); step.ticked; step = mirror.Advance())
        steps.push_back(step.lines);
    const std::vector<std::vector<std::string>> expected = {
        {"place RadioDME", "lvar SW_DME_ON 1", "avar \"GPS GROUND SPEED\" 140.5"},
        {"lvar SW_DME_ON 0", "avar \"GPS GROUND SPEED\" -2"},
    };
    EXPECT_EQ(steps, expected);
}

} // namespace
} // namespace bench
