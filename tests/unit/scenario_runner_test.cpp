// Running scenarios on the real module: how failed checks, errors and
// drawing requests come out, and the files' exit codes.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "bench/scenario/default_scenario.h"
#include "bench/scenario/runner.h"

namespace bench {
namespace {

struct Outcome {
    Tally tally;
    std::string failures;
};

Outcome RunText(const std::string &text, Renderer *renderer = nullptr, const char *module = AVSTACK_MODULE_PATH)
{
    Bench bench(module);
    std::ostringstream failures;
    ScenarioRunner runner(bench, failures, renderer);
    runner.Run(ParseScenario(text, "dir/t.scn"));
    return {runner.Result(), failures.str()};
}

std::string ErrorOf(const std::string &text, Renderer *renderer = nullptr)
{
    try {
        RunText(text, renderer);
    } catch (const ScenarioError &error) {
        return error.what();
    }
    return "no error";
}

TEST(ScenarioRunner, PrintsEachFailedCheckWithFileAndLine)
{
    Outcome run = RunText("place RadioAudio\n"
                      "expect calls \"query RadioTrans\" \"install RadioTrans 0\" \"initialize RadioTrans\"\n"
                      "token 0x26 0x1200\n"
                      "expect token 0x26 0x1000\n"
                      "expect lvar SW_ADF_ON 1\n"
                      "expect RadioAudio drum 0 value 1\n"
                      "expect RadioAudio image 0 hidden no\n"
                      "evaluate\n"
                      "expect RadioAudio drum 0 value 1\n"
                      "expect RadioAudio image 0 hidden no\n"
                      "expect events 0x10071:0\n");
    EXPECT_EQ(run.tally.passed, 2);
    EXPECT_EQ(run.tally.failed, 6);
    EXPECT_EQ(run.failures, "dir/t.scn:4: expected token 0x26 0x1000, got 0x1200\n"
                            "dir/t.scn:5: expected lvar SW_ADF_ON 1, got missing\n"
                            "dir/t.scn:6: expected RadioAudio drum 0 value 1, got nothing evaluated yet\n"
                            "dir/t.scn:7: expected RadioAudio image 0 hidden no, got nothing evaluated yet\n"
                            "dir/t.scn:9: expected RadioAudio drum 0 value 1, got no such element "
                            "(0 drum element(s) evaluated)\n"
                            "dir/t.scn:11: expected events 0x10071:0, got none\n");
}

// On the fixture module, whose Shapes has elements without callbacks and
// whose Recorder's string returns token 0x403.
TEST(ScenarioRunner, SaysWhatAFailedCheckOfAnElementOrALogGot)
{
    Outcome run = RunText("place Shapes\n"
                          "place Recorder\n"
                          "token 0x403 nan\n"
                          "tick\n"
                          "expect Shapes drum 1 value 0\n"
                          "expect Shapes icon 0 picture 0\n"
                          "expect Shapes string 1 value 0\n"
                          "expect Shapes drum 0 value nan\n"
                          "expect Recorder string 0 value 0\n"
                          "expect Recorder string 0 value nan\n"
                          "expect Shapes icon 2 hidden no\n"
                          "expect Shapes string 0 text \"a\"\n"
                          "expect Shapes element 9 flags 0x41\n"
                          "expect handlers 0\n"
                          "expect events 0x10070:0\n",
                          nullptr, AVSTACK_FIXTURE_MODULE_PATH);
    EXPECT_EQ(run.tally.passed, 1);
    EXPECT_EQ(run.failures, "dir/t.scn:5: expected Shapes drum 1 value 0, got no value (no callback)\n"
                            "dir/t.scn:6: expected Shapes icon 0 picture 0, got no value (no callback)\n"
                            "dir/t.scn:7: expected Shapes string 1 value 0, got no value (no callback)\n"
                            "dir/t.scn:8: expected Shapes drum 0 value nan, got 2.5\n"
                            "dir/t.scn:9: expected Recorder string 0 value 0, got nan\n"
                            "dir/t.scn:11: expected Shapes icon 2 hidden no, got yes\n"
                            "dir/t.scn:12: expected Shapes string 0 text \"a\", got \"a b\"\n"
                            "dir/t.scn:13: expected Shapes element 9 flags 0x41, got 0x1\n"
                            "dir/t.scn:14: expected handlers 0, got none\n"
                            "dir/t.scn:15: expected events 0x10070:0, got none\n");
}

// One result a handler called; a click on nothing, or on an area that
// sends an event, adds none.
TEST(ScenarioRunner, RecordsWhatEachHandlerReturned)
{
    Outcome run = RunText("place FuelFlow\n"
                          "place RadioAdf\n"
                          "tick\n"
                          "click FuelFlow 130 343\n"
                          "click FuelFlow 10 10\n"
                          "click RadioAdf 130 20\n"
                          "click FuelFlow 275 343\n"
                          "expect handlers 0 0\n"
                          "expect handlers 0\n"
                          "clear log\n"
                          "expect handlers none\n");
    EXPECT_EQ(run.tally.passed, 2);
    EXPECT_EQ(run.failures, "dir/t.scn:9: expected handlers 0, got 0 0\n");
}

TEST(ScenarioRunner, ProblemsFoundOutsideChecksFailTheLine)
{
    Bench bench(AVSTACK_MODULE_PATH);
    std::ostringstream failures;
    ScenarioRunner runner(bench, failures);
    // As the service table reports a stray slot during module_init.
    bench.GetProblems().Add({"calls of the module's named service slots only", "unexpected call of service slot 5"});
    runner.Run(ParseScenario("\nlvar X 1\nexpect lvar X 1\n", "t.scn"));
    EXPECT_EQ(runner.Result().passed, 1);
    EXPECT_EQ(runner.Result().failed, 1);
    EXPECT_EQ(failures.str(),
              "t.scn:2: expected calls of the module's named service slots only, got unexpected call of service slot 5\n");
}

TEST(ScenarioRunner, LineThatCannotBeCarriedOutIsAnError)
{
    struct Case {
        const char *text;
        const char *error;
    };
    const Case cases[] = {
        {"place NoSuchGauge\n", "dir/t.scn:1: no gauge named NoSuchGauge in the module"},
        {"place RadioDME\nplace RadioDME\n", "dir/t.scn:2: a placement named RadioDME exists already"},
        {"tick\nremove Nobody\n", "dir/t.scn:2: no placement named Nobody"},
        {"expect Nobody cursor 1 1 none\n", "dir/t.scn:1: no placement named Nobody"},
        {"place RadioAdf\nrender RadioAdf adf.png\n", "dir/t.scn:2: drawing is not built into this bench"},
    };
    for (const Case &row : cases)
        EXPECT_EQ(ErrorOf(row.text), row.error) << row.text;
}

TEST(ScenarioRunner, RenderGoesToTheRendererWithPathsBesideTheScenario)
{
    struct Recorder : Renderer {
        void RenderPlacement(const Bench &, const Placement &placement, const std::filesystem::path &file) override
        {
            requests.push_back(placement.name + " " + file.generic_string());
        }
        void RenderStack(const Bench &, const std::filesystem::path &file) override
        {
            requests.push_back("stack " + file.generic_string());
        }
        std::vector<std::string> requests;
    } recorder;
    RunText("place RadioAdf as Adf\nevaluate\nrender Adf adf.png\nrender stack out/stack.png\n", &recorder);
    EXPECT_EQ(recorder.requests, (std::vector<std::string>{"Adf dir/adf.png", "stack dir/out/stack.png"}));
}

TEST(ScenarioRunner, FilesExitWithTheirOutcome)
{
    std::filesystem::path directory = std::filesystem::temp_directory_path() / "avstack-runner-test";
    std::filesystem::create_directories(directory);
    auto write = [&](const char *name, const char *text) {
        std::filesystem::path path = directory / name;
        std::ofstream(path) << text;
        return path;
    };
    std::filesystem::path passing = write("pass.scn", "lvar X 2\nexpect lvar X 2\n");
    std::filesystem::path failing = write("fail.scn", "expect lvar X 2\n");
    std::filesystem::path broken = write("broken.scn", "\nexpect lvar X\n");
    struct Case {
        std::vector<std::filesystem::path> files;
        int exit_code;
        std::string closing;
        std::string error;
    };
    const Case cases[] = {
        {{passing}, 0, "1 passed, 0 failed\n", ""},
        {{passing, failing, passing}, 1, "2 passed, 1 failed\n", ""},
        {{passing, broken}, 2, "", broken.string() + ":2: 'expect lvar X' needs VALUE or missing\n"},
    };
    for (const Case &row : cases) {
        std::ostringstream out, errors;
        EXPECT_EQ(RunScenarioFiles(AVSTACK_MODULE_PATH, row.files, out, errors), row.exit_code);
        std::string output = out.str();
        EXPECT_EQ(output.substr(output.size() - std::min(output.size(), row.closing.size())), row.closing);
        EXPECT_EQ(errors.str(), row.error);
    }
    std::filesystem::remove_all(directory);
}

TEST(ScenarioRunner, DefaultScenarioRunsCleanly)
{
    Outcome run = RunText(std::string(DefaultScenarioText()));
    EXPECT_EQ(run.tally.failed, 0) << run.failures;
}

TEST(ScenarioRunner, FailuresInsideACaseNameItAndCasesAreCounted)
{
    Outcome run = RunText("expect lvar X 1\n"
                          "case bench.first\n"
                          "lvar X 1\n"
                          "expect lvar X 1\n"
                          "case bench.second\n"
                          "expect lvar X 2\n"
                          "expect lvar Y 2\n"
                          "case bench.third\n"
                          "expect lvar X 3\n");
    EXPECT_EQ(run.tally.passed, 1);
    EXPECT_EQ(run.tally.failed, 4);
    EXPECT_EQ(run.tally.cases, 3);
    EXPECT_EQ(run.tally.failed_cases, 2);
    EXPECT_EQ(run.failures, "dir/t.scn:1: expected lvar X 1, got missing\n"
                            "dir/t.scn:6: case bench.second: expected lvar X 2, got 1\n"
                            "dir/t.scn:7: case bench.second: expected lvar Y 2, got missing\n"
                            "dir/t.scn:9: case bench.third: expected lvar X 3, got 1\n");
}

TEST(ScenarioRunner, ClosingLineCountsCasesAndChecks)
{
    std::filesystem::path directory = std::filesystem::temp_directory_path() / "avstack-runner-cases-test";
    std::filesystem::create_directories(directory);
    std::filesystem::path file = directory / "cases.scn";
    std::ofstream(file) << "case a.passes\nlvar X 2\nexpect lvar X 2\ncase a.fails\nexpect lvar X 3\n";
    std::ostringstream out, errors;
    EXPECT_EQ(RunScenarioFiles(AVSTACK_MODULE_PATH, {file, file}, out, errors), 1);
    std::string closing = "4 cases, 2 failed; checks: 2 passed, 2 failed\n";
    EXPECT_TRUE(out.str().ends_with(closing)) << out.str();
    EXPECT_EQ(errors.str(), "");
    std::filesystem::remove_all(directory);
}

// A renderer that passes calculator code through the service table while a
// line runs, as a gauge would.
struct CalculatorCodePasser : Renderer {
    explicit CalculatorCodePasser(const Bench &bench) : table(bench.ServiceTable()) {}
    void RenderPlacement(const Bench &bench, const Placement &, const std::filesystem::path &file) override
    {
        std::string code = file.filename().string();
        double number = 99;
        const_cast<Bench &>(bench).Caller()(
            [&] { results.push_back(table.execute_calculator_code(code.c_str(), &number, nullptr, nullptr)); });
        numbers.push_back(number);
    }
    void RenderStack(const Bench &, const std::filesystem::path &) override {}
    const HostPanelServices &table;
    std::vector<int32_t> results;
    std::vector<double> numbers;
};

TEST(ScenarioRunner, CalculatorCodeThatDoesNotParseFailsTheLineThatPassedIt)
{
    Bench bench(AVSTACK_MODULE_PATH);
    std::ostringstream failures;
    CalculatorCodePasser passer(bench);
    ScenarioRunner runner(bench, failures, &passer);
    runner.Run(ParseScenario("place RadioAdf\n"
                             "case calc.unparsable\n"
                             "render RadioAdf \"2 +\"\n"
                             "render RadioAdf \"(L:SW_NOWHERE, number)\"\n"
                             "render RadioAdf \"2 +\"\n"
                             "render RadioAdf \"2 3 +\"\n",
                             "t.scn"));
    // Told once, where first passed; an unknown variable is the host's
    // ordinary answer 0, not a fault of the code.
    EXPECT_EQ(failures.str(), "t.scn:3: case calc.unparsable: expected calculator code that parses, got "
                              "'+' needs 2 values, the stack holds 1 at column 3 in \"2 +\"\n");
    EXPECT_EQ(runner.Result().failed, 1);
    EXPECT_EQ(passer.results, (std::vector<int32_t>{0, 0, 0, 1}));
    EXPECT_EQ(passer.numbers, (std::vector<double>{99, 99, 99, 5}));
}

TEST(ScenarioRunner, StateOnlySetsUpWithoutChecksOrPictures)
{
    Bench bench(AVSTACK_MODULE_PATH);
    std::ostringstream failures;
    ScenarioRunner runner(bench, failures); // no renderer: a render line would be an error
    bench.GetProblems().Add({"no problem", "a problem"});
    runner.Run(ParseScenario("case dme.state\n"
                             "token 0x1F 12.37\n"
                             "place RadioDME\n"
                             "expect RadioDME string 0 text \"nothing like it\"\n"
                             "render RadioDME dme.png\n"
                             "ramp token 0x20 from 100 to 120 over 4 ticks\n"
                             "tick 2\n"
                             "expect token 0x20 0\n",
                             "t.scn"),
               RunMode::StateOnly);
    EXPECT_EQ(failures.str(), "");
    EXPECT_EQ(runner.Result().passed + runner.Result().failed, 0);
    EXPECT_EQ(bench.GetProblems().Take().size(), 0u);
    EXPECT_EQ(bench.Variables().Number(0x20), 110);
    EXPECT_EQ(bench.Variables().Number(TickCounterToken), 2);
    const Placement &dme = bench.GetPanel().Get("RadioDME");
    ASSERT_TRUE(dme.evaluated);
}

TEST(ScenarioRunner, RampsStepBeforeEachTickAlongsideEachOther)
{
    Outcome run = RunText("place RadioDME\n"
                          "token 0x1F 50\n"
                          "ramp token 0x1F from 4 to 1 over 3 ticks\n"
                          "ramp lvar FLAPS from 0 to 1 over 2 ticks\n"
                          "expect token 0x1F 4\n"            // the start, at once
                          "evaluate\n"
                          "expect RadioDME string 0 text \"  4.0 NM\"\n"
                          "tick\n"
                          "expect RadioDME string 0 text \"  3.0 NM\"\n"
                          "expect lvar FLAPS 0.5\n"
                          "tick\n"
                          "expect token 0x1F 2\n"
                          "expect lvar FLAPS 1\n"
                          "lvar FLAPS 0\n"
                          "ramp token 0x1F from 7 to 9 over 2 ticks\n" // replaces the running one
                          "tick\n"
                          "expect token 0x1F 8\n"
                          "expect lvar FLAPS 0\n"      // its ramp has ended
                          "tick 5\n"
                          "expect token 0x1F 9\n");
    EXPECT_EQ(run.failures, "");
    EXPECT_EQ(run.tally.passed, 9);
}

TEST(ScenarioRunner, RampsMoveSimulationVariablesToo)
{
    Bench bench(AVSTACK_MODULE_PATH);
    std::ostringstream failures;
    ScenarioRunner runner(bench, failures);
    runner.Run(ParseScenario("ramp avar \"GPS GROUND SPEED\" from 0 to 90 over 10 ticks\ntick 4\n", "t.scn"));
    EXPECT_EQ(bench.Simulation().Find("GPS GROUND SPEED"), 36);
}

} // namespace
} // namespace bench
