#include <algorithm>
#include <random>

#include "bench/validate/families.h"
#include "bench/validate/validate_bench.h"

namespace bench::validate {

namespace {

constexpr int MostPlacements = 8;
constexpr int Ticks = 10;

std::string PlacementName(const std::string &gauge, int copy) { return gauge + "#" + std::to_string(copy); }

} // namespace

void CheckSharedState(const CheckContext &context, Report &report)
{
    ValidateBench bench(context);
    Panel &panel = bench.Get().GetPanel();
    int most = context.level >= 2 ? MostPlacements : 2;
    // Placed 1 to 8 times, each placement shows what one alone does: no
    // state that advances once a call rather than once a tick.
    for (const std::string &gauge : bench.Gauges()) {
        Evaluation alone;
        for (int copies = 1; copies <= most; ++copies) {
            bench.Restart();
            bench.Enter(gauge);
            for (int copy = 1; copy <= copies; ++copy)
                panel.Place(gauge, PlacementName(gauge, copy));
            panel.Tick(Ticks);
            if (copies == 1)
                alone = bench.Readings(PlacementName(gauge, 1));
            for (int copy = 2; copy <= copies; ++copy)
                if (std::string difference = FirstDifference(alone, bench.Readings(PlacementName(gauge, copy)));
                    !difference.empty()) {
                    report.Fail(gauge, "placed " + std::to_string(copies) + " times, placement " +
                                           std::to_string(copy) + " does not show what one alone does: " +
                                           difference);
                    copies = most;
                    break;
                }
        }
    }
    // Clicks on one gauge leave every other gauge as it was, the host
    // variables the clicks' key events changed put back.
    bench.Restart();
    bench.PlaceAll();
    panel.Tick(Ticks);
    HostVariables settled = bench.Get().Variables();
    std::map<std::string, Evaluation> before;
    for (const std::string &gauge : bench.Gauges())
        before[gauge] = bench.Readings(gauge);
    for (const std::string &clicked : bench.Gauges()) {
        bench.ClickEveryArea(clicked, clicked);
        bench.Get().Variables() = settled;
        panel.EvaluateAll();
        for (const std::string &other : bench.Gauges()) {
            if (other == clicked)
                continue;
            if (std::string difference = FirstDifference(before[other], bench.Readings(other)); !difference.empty())
                report.Fail(other, "a click on " + clicked + " changed it, which shares the module's state with it: " +
                                       difference);
            before[other] = bench.Readings(other);
        }
        before[clicked] = bench.Readings(clicked);
    }
    TakeProblems(bench.Get(), "", report);
}

void CheckPlacementOrders(const CheckContext &context, Report &report)
{
    ValidateBench bench(context);
    Panel &panel = bench.Get().GetPanel();
    bench.TryEachAlone();
    // What each shows alone after the same ticks: the reference.
    std::map<std::string, Evaluation> alone;
    for (const std::string &gauge : bench.Gauges()) {
        bench.Restart();
        bench.Enter(gauge);
        panel.Place(gauge, gauge);
        panel.Tick(2 * Ticks);
        alone[gauge] = bench.Readings(gauge);
    }
    bench.Enter("");
    std::mt19937_64 random(context.seed);
    int orders = context.level >= 2 ? 6 : 2;
    for (int order = 0; order < orders; ++order) {
        std::vector<std::string> placed = bench.Gauges();
        std::shuffle(placed.begin(), placed.end(), random);
        bench.Restart();
        for (const std::string &gauge : placed) {
            bench.Enter(gauge);
            panel.Place(gauge, gauge);
        }
        bench.Enter("");
        panel.Tick(Ticks);
        // Removed in another order, one or more, the rest ticking on.
        std::vector<std::string> removed = placed;
        std::shuffle(removed.begin(), removed.end(), random);
        std::size_t count = removed.empty() ? 0 : 1 + random() % removed.size();
        removed.resize(std::min(count, removed.size() > 1 ? removed.size() - 1 : removed.size()));
        for (const std::string &gauge : removed)
            panel.Remove(gauge);
        panel.Tick(Ticks);
        for (const Placement &placement : panel.Placements())
            if (std::string difference = FirstDifference(alone[placement.name], placement.evaluation);
                !difference.empty())
                report.Fail(placement.name, "with others placed and removed around it, it does not show what it "
                                            "does alone: " + difference);
    }
    TakeProblems(bench.Get(), "", report);
}

void CheckServiceCodes(const CheckContext &context, Report &report)
{
    ValidateBench bench(context);
    Panel &panel = bench.Get().GetPanel();
    // Out of order, repeated and unknown, then the usual tick.
    constexpr uint32_t Codes[] = {6, 6, 5, 0, 3, 1, 1, 1, 2, 4, 7, 8, 9, 10, 11, 14, 15, 16, 0x20, 0xFF, 0xFFFF,
                                  0xFFFFFFFF, 13, 12, 6};
    for (const std::string &gauge : bench.Gauges()) {
        bench.Enter(gauge);
        panel.Place(gauge, gauge);
        for (uint32_t code : Codes)
            panel.Service(gauge, code);
        panel.Tick(2);
        panel.Remove(gauge);
        TakeProblems(bench.Get(), gauge, report);
    }
}

void CheckTickCounter(const CheckContext &context, Report &report)
{
    ValidateBench bench(context);
    Panel &panel = bench.Get().GetPanel();
    HostVariables &variables = bench.Get().Variables();
    // Each tick adds one to the counter: these are what it is before it.
    constexpr double Counters[] = {0, 1e6, 1e6, 1e6, 5, 4, 3, 3, 1e12, -10, 0, 4294967295.0, 1e300, 0};
    for (const std::string &gauge : bench.Gauges()) {
        bench.Enter(gauge);
        panel.Place(gauge, gauge);
        for (double counter : Counters) {
            variables.SetNumber(TickCounterToken, counter);
            panel.Tick(1);
        }
        panel.Remove(gauge);
        TakeProblems(bench.Get(), gauge, report);
    }
}

} // namespace bench::validate
