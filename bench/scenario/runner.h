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
#include "bench/navigation/track_playback.h"
#include "bench/scenario/renderer.h"
#include "bench/scenario/check_report.h"
#include "bench/scenario/file_result.h"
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

    // Stations and a track each scenario starts with (--navaids, --track).
    void SetNavigation(navigation::NavigationFiles navigation) { navigation_ = std::move(navigation); }
    void Run(const Scenario &scenario, RunMode mode = RunMode::Full);
    const Tally &Result() const { return report_.Result(); }
    // Each case's outcome, kept from now on.
    void KeepCases() { report_.KeepCases(); }
    const std::vector<CaseOutcome> &Cases() const { return report_.Cases(); }

private:
    Bench &bench_;
    CheckReport report_;
    Renderer *renderer_;
    PictureFolders folders_;
    navigation::NavigationFiles navigation_;
};

// Runs one scenario file after another, each on a bench of its own started
// on one loaded module, put back to its load values for each (as a fresh
// load of it would be); the module is loaded when the first file needs it.
class FileRunner {
public:
    FileRunner(std::filesystem::path module, Renderer *renderer, PictureFolders folders,
               navigation::NavigationFiles navigation = {})
        : module_(std::move(module)), renderer_(renderer), folders_(std::move(folders)),
          navigation_(std::move(navigation))
    {
    }
    FileResult Run(const std::filesystem::path &file);

private:
    std::filesystem::path module_;
    std::shared_ptr<ModuleImage> image_;
    Renderer *renderer_;
    PictureFolders folders_;
    navigation::NavigationFiles navigation_;
};

struct RunOptions {
    // More than one runs the files in as many worker processes, started by
    // `worker_command` (the bench, `run-worker` and its options); the report
    // is the same.
    unsigned jobs = 1;
    std::vector<std::string> worker_command;
    // Runs the `shard`-th (from 1) of `shards` shares of the files.
    unsigned shard = 1, shards = 1;
    std::optional<std::filesystem::path> junit;
    bool tap = false;
    bool progress = false;
    navigation::NavigationFiles navigation; // each file starts with them (in this process)
};

// The files of the `shard`-th of `shards` shares: every shards-th file from
// the shard-th, so that the shares of one list cover each file once.
std::vector<std::filesystem::path> ShareOf(const std::vector<std::filesystem::path> &files, unsigned shard,
                                           unsigned shards);

// Runs each file as if on a fresh load of the module, prints each failed
// check in the files' order, then the closing line
// "N cases, N failed; checks: N passed, N failed", and returns the exit code:
// 0 when every check passed, 1 when one failed, 2 on a line or module that
// could not be used (told on `errors`; the run stops there).
int RunScenarioFiles(const std::filesystem::path &module, const std::vector<std::filesystem::path> &files,
                     std::ostream &out, std::ostream &errors, Renderer *renderer = nullptr,
                     const PictureFolders &folders = {}, const RunOptions &options = {});

} // namespace bench
