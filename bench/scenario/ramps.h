// Ramps started by `ramp` lines: each sets its variable to its start at once,
// then moves it linearly, one step before each of its ticks, reaching its end
// exactly before the last, alongside whatever else the scenario does. Ramps
// run in the order they were started.
#pragma once

#include <vector>

#include "bench/scenario/language.h"

namespace bench {

class Bench;

// The value after `step` of a ramp's ticks have begun: `from` at 0, `to`
// exactly at `ticks`, evenly between.
double RampValue(const RampCommand &ramp, int step);

class Ramps {
public:
    // Sets the start value. A ramp of a variable that is already ramping
    // replaces that ramp.
    void Start(Bench &bench, const RampCommand &ramp);
    // Before a tick: sets every running ramp's next value; finished ramps end.
    void Apply(Bench &bench);
    bool Empty() const { return running_.empty(); }

private:
    struct Running {
        RampCommand ramp;
        int step;
    };
    std::vector<Running> running_;
};

} // namespace bench
