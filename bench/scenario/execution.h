// Carries out a parsed scenario on a bench, tick by tick, shared by the runner
// (all at once) and the player (one tick at a time). A `tick N` line is N
// single ticks (ScenarioWalk), so a scenario can be stopped between any two. A line that cannot be carried out throws a
// ScenarioError "FILE:LINE: ..."; the walk then goes on after that line.
#pragma once

#include <filesystem>

#include "bench/bench.h"
#include "bench/navigation/track_playback.h"
#include "bench/scenario/renderer.h"
#include "bench/scenario/check_report.h"
#include "bench/scenario/commands.h"
#include "bench/scenario/language.h"
#include "bench/scenario/ramps.h"
#include "bench/scenario/scenario_walk.h"

namespace bench {

struct ExecutionOptions {
    bool checks = true;   // false: `expect` lines and problems are passed over
    bool pictures = true; // false: `render` lines are passed over
    // `render` lines write their FILE below it; empty: beside the scenario.
    std::filesystem::path picture_folder;
    // Set up before the first line, as `navaids` and `track` lines at its top would.
    navigation::NavigationFiles navigation;
};

class ScenarioExecution {
public:
    // `scenario`, `report` and `renderer` (may be null) outlive the execution.
    ScenarioExecution(Bench &bench, const Scenario &scenario, CheckReport &report, Renderer *renderer,
                      ExecutionOptions options);

    bool Finished() const { return walk_.Finished(); }
    // Carries out lines up to and including the next single tick, or to the
    // end of the scenario; true when a tick ran.
    bool AdvanceTick();
    void RunToEnd();
    // The track being flown and where it has the aircraft.
    const navigation::TrackPlayback &Track() const { return track_; }

private:
    template <class Command>
    void Dispatch(const Command &command);
    template <class Work>
    void AtLine(int line, Work work);
    void ReportProblems();

    Bench &bench_;
    const Scenario &scenario_;
    CheckReport &report_;
    ExecutionOptions options_;
    Ramps ramps_;
    navigation::TrackPlayback track_;
    StateCommands state_;
    ActionCommands actions_;
    CheckCommands checks_;
    ScenarioWalk walk_;
};

} // namespace bench
