// The running half of `check`: each gauge placed alone and ticked.
#include <gtest/gtest.h>

#include "bench/reports/run_check.h"

namespace bench {
namespace {

TEST(RunEachGauge, FindsNothingInTheModuleAndLeavesThePanelEmpty)
{
    Bench bench(AVSTACK_MODULE_PATH);
    EXPECT_EQ(RunEachGauge(bench), std::vector<std::string>{});
    EXPECT_TRUE(bench.GetPanel().Placements().empty());
    EXPECT_EQ(bench.Variables().Number(TickCounterToken), 8); // one tick for each gauge
}

TEST(RunEachGauge, NamesWhereEachProblemWasFound)
{
    Bench bench(AVSTACK_MODULE_PATH);
    bench.GetProblems().Add({"calls of the module's named service slots only", "unexpected call of service slot 5"});
    EXPECT_EQ(RunEachGauge(bench), std::vector<std::string>{"loading the module: expected calls of the module's named "
                                                            "service slots only, got unexpected call of service slot 5"});
}

} // namespace
} // namespace bench
