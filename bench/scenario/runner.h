// Carries out scenario commands on a bench: failed checks are printed as
// "FILE:LINE: expected X, got Y" ("FILE:LINE: case NAME: expected X, got Y"
// inside a named case); a line that cannot be carried out (an unknown gauge
// or placement, a module that does not load) is a ScenarioError
// "FILE:LINE: ...".
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/scenario/renderer.h"
#include "bench/scenario/check_report.h"
#include "bench/scenario/language.h"
#include "bench/scenario/parser.h"

namespace bench {

// Where the pictures of a scenario's `render NAME FILE` lines go: FILE below
// `output` (render, run and show's --output DIR) when it is given, else
// below the scenario's own folder, except that a scenario inside
// `source_tree` (the bench's own sources, bench/scenario/first_scenario.scn)
// and not inside its `build_tree` writes below `bench_pictures`, so that
// running it leaves the clone as it was checked out.
struct PictureFolders {
    std::optional<std::filesystem::path> output;
    std::filesystem::path source_tree; // empty: none
    std::filesystem::path build_tree;
    std::filesystem::path bench_pictures;

    // Empty for the scenario's own folder.
    std::filesystem::path For(const std::string &scenario_file) const;
};

// StateOnly sets up what a scenario sets up (its state, its placements, its
// ticks) and passes over its checks and its `render` lines.
enum class RunMode { Full, StateOnly };

class ScenarioRunner {
public:
    // `renderer` may be null: `render` lines are then errors.
    ScenarioRunner(Bench &bench, std::ostream &failures, Renderer *renderer = nullptr, PictureFolders folders = {})
        : bench_(bench), report_(&failures), renderer_(renderer), folders_(std::move(folders))
    {
    }

    void Run(const Scenario &scenario, RunMode mode = RunMode::Full);
    const Tally &Result() const { return report_.Result(); }

private:
    Bench &bench_;
    CheckReport report_;
    Renderer *renderer_;
    PictureFolders folders_;
};

// Runs each file on a fresh bench, prints the closing line
// "N cases, N failed; checks: N passed, N failed", and returns the exit code:
// 0 when every check passed, 1 when one failed, 2 on a line or module that
// could not be used (told on `errors`).
int RunScenarioFiles(const std::filesystem::path &module, const std::vector<std::filesystem::path> &files,
                     std::ostream &out, std::ostream &errors, Renderer *renderer = nullptr,
                     const PictureFolders &folders = {});

} // namespace bench
