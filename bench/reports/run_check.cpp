/*
 * Places, ticks and removes each gauge up to the first null entry, filing the problems gathered
 * meanwhile under that gauge's name.
 */
#include "bench/reports/run_check.h"

namespace bench {

std::vector<std::string> RunEachGauge(Bench &bench)
{
    std::vector<std::string> problems;
    auto collect = [&](const std::string &where) {
        for (const Problem &problem : bench.GetProblems().Take())
            problems.push_back(where + ": expected " + problem.expected + ", got " + problem.got);
    };
    // Collected before the loop so that problems from loading are not listed under the first
    // gauge.
    collect("loading the module");
    Panel &panel = bench.GetPanel();
    for (const GaugeHeader *gauge : bench.Linkage().gauges) {
        if (gauge == nullptr)
            break;
        std::string name = gauge->name != nullptr ? gauge->name : "?";
        panel.Place(name, name);
        panel.Tick(1);
        panel.Remove(name);
        collect(name);
    }
    return problems;
}

} // namespace bench
