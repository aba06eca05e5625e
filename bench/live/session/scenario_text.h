// Writing scenario lines: quoted words, and the text of the lines a scenario
// carries out tick by tick, so that a recording replays what the session ran
// (the start scenario's state, the built-in flight as it was played).
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench.h"
#include "bench/scenario/language.h"
#include "bench/scenario/scenario_walk.h"

namespace bench::live {

// Follows a scenario as ScenarioExecution walks it, with the same walk
// (ScenarioWalk: a `tick N` line is N single ticks), and gives the text of
// the lines that set state, start ramps, place gauges or click, leaving out
// checks, cases and pictures. It also follows the ramps those lines start,
// so that when the walk stops early the ramps it leaves running can be ended
// in the script: a replay would otherwise move them on through the ticks
// that follow.
class ScenarioMirror {
public:
    // `text` is the scenario's source; `scenario` is it parsed.
    ScenarioMirror(std::string_view text, const Scenario &scenario);

    struct Step {
        std::vector<std::string> lines; // carried out before the tick
        bool ticked;                    // false at the end of the scenario
    };
    // The lines up to and including the next single tick, as AdvanceTick runs them.
    Step Advance();
    bool Finished() const { return walk_.Finished(); }

    // Lines that end every ramp still running, each held at the value it has
    // now: `ramp ... from V to V over 1 ticks`. Forgets them.
    std::vector<std::string> EndRamps(Bench &bench);

private:
    struct RampLeft {
        RampCommand ramp;
        int ticks_left;
    };
    std::vector<std::string> source_; // by line number - 1
    ScenarioWalk walk_;
    std::map<std::string, RampLeft> ramps_; // by the variable they move
};

} // namespace bench::live
