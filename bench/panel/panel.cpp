#include "bench/panel/panel.h"

#include <algorithm>

#include "bench/panel/table_limits.h"

namespace bench {

void Panel::SetModule(const ModuleLinkage *linkage)
{
    linkage_ = linkage;
    placements_.clear();
}

const GaugeHeader *Panel::FindGauge(std::string_view name) const
{
    if (linkage_ == nullptr)
        return nullptr;
    // The list is null-ended and may be longer than the product's own.
    const GaugeHeader *const *gauges = linkage_->gauges;
    for (int i = 0; i < MaximumGauges && gauges[i] != nullptr; ++i)
        if (gauges[i]->name != nullptr && name == gauges[i]->name)
            return gauges[i];
    return nullptr;
}

const Placement *Panel::Find(std::string_view name) const
{
    auto found = std::find_if(placements_.begin(), placements_.end(),
                              [name](const Placement &placement) { return placement.name == name; });
    return found == placements_.end() ? nullptr : &*found;
}

const Placement &Panel::Get(std::string_view name) const
{
    const Placement *placement = Find(name);
    if (placement == nullptr)
        throw BenchError("no placement named " + std::string(name));
    return *placement;
}

void Panel::CallGauge(const GaugeHeader &gauge, uint32_t code) const
{
    if (gauge.callback != nullptr)
        call_(gauge.callback, &gauge, code, uint32_t{0});
}

template <class Routine, class... Arguments>
void Panel::CallRoutine(Routine routine, Arguments... arguments) const
{
    if (routine != nullptr)
        call_(routine, arguments...);
}

void Panel::Place(std::string_view gauge_name, std::string_view name)
{
    const GaugeHeader *gauge = FindGauge(gauge_name);
    if (gauge == nullptr)
        throw BenchError("no gauge named " + std::string(gauge_name) + " in the module");
    if (Find(name) != nullptr)
        throw BenchError("a placement named " + std::string(name) + " exists already");
    placements_.push_back({std::string(name), gauge, {}, false});
    // Codes 0 to 5 around the query, install and initialize routines.

    CallGauge(*gauge, 0);
    CallRoutine(gauge->query);
    CallGauge(*gauge, 1);
    CallGauge(*gauge, 2);
    CallRoutine(gauge->install, uint32_t{0});
    CallGauge(*gauge, 3);
    CallGauge(*gauge, 4);
    CallRoutine(gauge->initialize);
    CallGauge(*gauge, 5);
}

void Panel::Remove(std::string_view name)
{
    const GaugeHeader *gauge = Get(name).gauge;
    // Codes 12 and 13 around the kill routine.
    CallGauge(*gauge, 12);
    CallRoutine(gauge->kill);
    CallGauge(*gauge, 13);
    std::erase_if(placements_, [name](const Placement &placement) { return placement.name == name; });
}

void Panel::RemoveAll()
{
    while (!placements_.empty())
        Remove(std::string(placements_.front().name));
}

void Panel::Tick(int count)
{
    for (int i = 0; i < count; ++i) {
        if (tick_started_)
            tick_started_();
        variables_.SetNumber(TickCounterToken, variables_.Number(TickCounterToken) + 1.0);
        for (const Placement &placement : placements_)
            CallGauge(*placement.gauge, UpdateServiceCode);
        EvaluateAll();
    }
}

void Panel::EvaluateAll()
{
    for (Placement &placement : placements_) {
        evaluator_.Evaluate(*placement.gauge, placement.name, placement.evaluation);
        placement.evaluated = true;
    }
}

void Panel::Service(std::string_view name, uint32_t code) { CallGauge(*Get(name).gauge, code); }

} // namespace bench
