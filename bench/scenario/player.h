// Plays a scenario on a bench one tick at a time, for a live panel that
// advances with the clock: each AdvanceTick() carries out the scenario's
// lines up to and including its next single tick (`tick 50` takes fifty
// calls; a running ramp sets its value before each). Checks never stop the
// play: they are passed over, or collected. `render` lines are passed over.
#pragma once

#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/scenario/check_report.h"
#include "bench/scenario/execution.h"
#include "bench/scenario/language.h"

namespace bench {

class ScenarioPlayer {
public:
    enum class Checks { Skip, Collect };

    // `navigation`: stations and a track set up before the first line, as
    // `navaids` and `track` lines at its top would.
    ScenarioPlayer(Bench &bench, Scenario scenario, Checks checks = Checks::Skip,
                   navigation::NavigationFiles navigation = {});
    ScenarioPlayer(const ScenarioPlayer &) = delete;
    ScenarioPlayer &operator=(const ScenarioPlayer &) = delete;

    bool Finished() const { return execution_.Finished(); }
    // Does nothing once finished. A line that cannot be carried out throws a
    // ScenarioError "FILE:LINE: ..."; the next call goes on after it.
    bool AdvanceTick() { return execution_.AdvanceTick(); } // true when a tick ran
    const navigation::TrackPlayback &Track() const { return execution_.Track(); }

    // With Checks::Collect: each failed check, "FILE:LINE: expected X, got Y",
    // the first CheckReport::MaximumKeptFailures of them; Result() counts all.
    const std::vector<std::string> &Failures() const { return report_.Failures(); }
    const Tally &Result() const { return report_.Result(); }

private:
    Scenario scenario_;
    CheckReport report_{nullptr};
    ScenarioExecution execution_;
};

} // namespace bench
