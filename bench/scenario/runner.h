// Carries out scenario commands on a bench: failed checks are printed as
// "FILE:LINE: expected X, got Y"; a line that cannot be carried out (an
// unknown gauge or placement, a module that does not load) is a
// ScenarioError "FILE:LINE: ...".
#pragma once

#include <filesystem>
#include <iosfwd>
#include <vector>

#include "bench/bench.h"
#include "bench/drawing/renderer.h"
#include "bench/scenario/language.h"
#include "bench/scenario/parser.h"

namespace bench {

struct Tally {
    int passed = 0;
    int failed = 0;
};

class ScenarioRunner {
public:
    // `renderer` may be null: `render` lines are then errors.
    ScenarioRunner(Bench &bench, std::ostream &failures, Renderer *renderer = nullptr)
        : bench_(bench), failures_(failures), renderer_(renderer)
    {
    }

    void Run(const Scenario &scenario);
    const Tally &Result() const { return tally_; }

private:
    struct Context;
    void Execute(Context &context, const Command &command);
    void Check(Context &context, bool passed, const std::string &expected, const std::string &got);
    void ReportProblems(Context &context);

    Bench &bench_;
    std::ostream &failures_;
    Renderer *renderer_;
    Tally tally_;
};

// Runs each file on a fresh bench, prints the closing "N passed, N failed",
// and returns the exit code: 0 when every check passed, 1 when one failed,
// 2 on a line or module that could not be used (told on `errors`).
int RunScenarioFiles(const std::filesystem::path &module, const std::vector<std::filesystem::path> &files,
                     std::ostream &out, std::ostream &errors, Renderer *renderer = nullptr);

// "1", "-1.5", "nan": the shortest text that reads back as the same double.
std::string FormatNumber(double value);

} // namespace bench
