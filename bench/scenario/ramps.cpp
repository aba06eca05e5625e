/*
 * Keeps the running ramps as commands with a step count: Start sets the first value and adds the
 * ramp, and each Apply moves them all on by one step, then drops those that have ended.
 */
#include "bench/scenario/ramps.h"

#include <algorithm>

#include "bench/bench.h"

namespace bench {

namespace {

bool SameVariable(const RampCommand &a, const RampCommand &b)
{
    // The target must match first, so a local and a simulation variable of one name ramp
    // independently.
    return a.target == b.target && (a.target == RampTarget::Token ? a.token == b.token : a.name == b.name);
}

void SetVariable(Bench &bench, const RampCommand &ramp, double value)
{
    switch (ramp.target) {
    case RampTarget::Token: bench.Variables().SetNumber(ramp.token, value); break;
    case RampTarget::Local: bench.Locals().Set(ramp.name, value); break;
    case RampTarget::Simulation: bench.Simulation().Set(ramp.name, value); break;
    }
}

} // namespace

double RampValue(const RampCommand &ramp, int step)
{
    // Returning `to` itself avoids rounding at the end and keeps 0 ticks away from the division.
    if (step >= ramp.ticks)
        return ramp.to;
    return ramp.from + (ramp.to - ramp.from) * (static_cast<double>(step) / ramp.ticks);
}

void Ramps::Start(Bench &bench, const RampCommand &ramp)
{
    std::erase_if(running_, [&](const Running &running) { return SameVariable(running.ramp, ramp); });
    SetVariable(bench, ramp, ramp.from);
    running_.push_back({ramp, 0});
}

void Ramps::Apply(Bench &bench)
{
    for (Running &running : running_)
        SetVariable(bench, running.ramp, RampValue(running.ramp, ++running.step));
    std::erase_if(running_, [](const Running &running) { return running.step >= running.ramp.ticks; });
}

} // namespace bench
