#include "bench/reports/gauge_observation.h"

#include <algorithm>
#include <optional>
#include <sstream>

#include "bench/scenario/default_scenario.h"
#include "bench/scenario/runner.h"

namespace bench {

void Occasions::Merge(const Occasions &other)
{
    placed = placed || other.placed;
    for (std::size_t i = 0; i < ticks.size() && i < other.ticks.size(); ++i)
        ticks[i] = ticks[i] || other.ticks[i];
    for (std::size_t area : other.clicks)
        if (std::find(clicks.begin(), clicks.end(), area) == clicks.end())
            clicks.push_back(area);
    std::sort(clicks.begin(), clicks.end());
}

namespace {

// ---------------------------------------------------------------------------
// Watching the gauges
// ---------------------------------------------------------------------------

// Adds the log's entries since the last clear to `calls`, marked by `mark`.
template <class Mark>
void Collect(Bench &bench, std::vector<ObservedCall> &calls, Mark mark)
{
    for (const ServiceCall &call : bench.Calls().Calls()) {
        if (call.kind == CallKind::ElementList)
            continue;
        auto found = std::find_if(calls.begin(), calls.end(),
                                  [&](const ObservedCall &seen) { return seen.entry == call.entry; });
        if (found == calls.end()) {
            calls.push_back({call, {}});
            found = calls.end() - 1;
        }
        mark(found->occasions);
    }
    bench.Calls().Clear();
}

// The built-in scenario's token, L- and A-variable lines, without its placements.
void SetBuiltInReadings(Bench &bench)
{
    Scenario readings = ParseScenario(DefaultScenarioText(), DefaultScenarioName);
    std::erase_if(readings.lines, [](const ScenarioLine &line) {
        return !std::holds_alternative<TokenCommand>(line.command) &&
               !std::holds_alternative<LocalCommand>(line.command) &&
               !std::holds_alternative<SimulationCommand>(line.command);
    });
    std::ostringstream failures;
    ScenarioRunner(bench, failures).Run(readings);
}

// The point of the area nearest its middle where a click reaches it: where
// areas overlap, the innermost takes the click.
std::optional<std::pair<int32_t, int32_t>> ReachablePoint(const MouseArea *list, const PlacedArea &area)
{
    int64_t middle_x = int64_t{area.x} * 2 + area.width, middle_y = int64_t{area.y} * 2 + area.height;
    int32_t step = std::max(1, std::max(area.width, area.height) / 256);
    std::optional<std::pair<int32_t, int32_t>> best;
    int64_t best_distance = 0;
    for (int32_t dy = 0; dy < area.height; dy += step)
        for (int32_t dx = 0; dx < area.width; dx += step) {
            int32_t x = area.x + dx, y = area.y + dy;
            int64_t distance = (2 * int64_t{x} + 1 - middle_x) * (2 * int64_t{x} + 1 - middle_x) +
                               (2 * int64_t{y} + 1 - middle_y) * (2 * int64_t{y} + 1 - middle_y);
            if ((!best || distance < best_distance) && ClickTarget(list, x, y) == area.row) {
                best = {x, y};
                best_distance = distance;
            }
        }
    return best;
}

GaugeObservation Observe(Bench &bench, const GaugeHeader &header, const ModuleGauge &size)
{
    GaugeObservation observation{&header, size, {}, PlaceMouseAreas(header.mouse_areas), {}, {}};
    Panel &panel = bench.GetPanel();
    bench.Calls().Clear();
    panel.Place(size.name, size.name);
    Collect(bench, observation.calls, [](Occasions &occasions) { occasions.placed = true; });
    for (int tick = 0; tick < ReferenceTicks; ++tick) {
        panel.Tick(1);
        Collect(bench, observation.calls, [tick](Occasions &occasions) { occasions.ticks[tick] = true; });
    }
    observation.evaluation = panel.Get(size.name).evaluation;
    for (std::size_t i = 0; i < observation.areas.size(); ++i) {
        const PlacedArea &area = observation.areas[i];
        if (area.row->kind != ChildArea || area.row->event != 0 || area.row->handler == nullptr)
            continue;
        std::optional<std::pair<int32_t, int32_t>> point = ReachablePoint(header.mouse_areas, area);
        if (!point)
            continue;
        bench.Click(size.name, point->first, point->second);
        Collect(bench, observation.calls, [i](Occasions &occasions) { occasions.clicks.push_back(i); });
        observation.clicked.push_back(i);
    }
    panel.Remove(size.name);
    bench.Calls().Clear();
    bench.Events().Clear();
    bench.GetProblems().Take();
    return observation;
}

} // namespace

std::vector<GaugeObservation> ObserveGauges(Bench &bench, const ResourceScript &script)
{
    SetBuiltInReadings(bench);
    std::vector<ModuleGauge> sizes = MeasureGauges(bench.Linkage(), script);
    std::vector<GaugeObservation> observations;
    for (std::size_t i = 0; i < sizes.size(); ++i)
        observations.push_back(Observe(bench, *bench.Linkage().gauges[i], sizes[i]));
    return observations;
}

} // namespace bench
