#include <set>

#include "bench/panel/table_limits.h"
#include "bench/validate/families.h"

namespace bench::validate {

std::vector<const GaugeHeader *> GaugeList(const ModuleLinkage &linkage)
{
    std::vector<const GaugeHeader *> gauges;
    const GaugeHeader *const *list = linkage.gauges;
    for (int i = 0; i < MaximumGauges && list[i] != nullptr; ++i)
        gauges.push_back(list[i]);
    return gauges;
}

std::string GaugeName(const GaugeHeader *gauge, std::size_t index)
{
    if (gauge->name != nullptr && gauge->name[0] != 0)
        return gauge->name;
    return "gauge " + std::to_string(index);
}

std::vector<std::string> PlaceableGauges(const ModuleLinkage &linkage)
{
    std::vector<std::string> names;
    std::set<std::string> seen;
    for (const GaugeHeader *gauge : GaugeList(linkage))
        if (gauge->name != nullptr && gauge->name[0] != 0 && seen.insert(gauge->name).second)
            names.push_back(gauge->name);
    return names;
}

void TakeProblems(Bench &bench, const std::string &gauge, Report &report)
{
    for (const Problem &problem : bench.GetProblems().Take())
        report.Fail(gauge, "expected " + problem.expected + ", got " + problem.got);
}

} // namespace bench::validate
