// How fast the bench drives the module. A tick of N placements on the bench
// (every gauge's update, every element's evaluation, the logs and checks)
// beside the same tick on the bare host (the module's own work with services
// that cost next to nothing), for 1, 8 and 64 placements; the same tick
// played from a scenario with four ramps running; and one cached
// calculator-code evaluation. After the table it prints each bench tick as
// a multiple of the bare one, both measured in this run.
// Run build/native/tests/avstack-benchmarks.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include <unistd.h>

#include "bench/bench.h"
#include "bench/scenario/parser.h"
#include "bench/scenario/player.h"
#include "tests/benchmarks/bare_host.h"

namespace {

// Placement i is the Linkage's gauge i modulo eight; 64 places each eight times.
std::vector<const char *> GaugeNames(const ModuleLinkage &linkage, int64_t placements)
{
    std::vector<const char *> names;
    int count = 0;
    while (linkage.gauges[count] != nullptr)
        ++count;
    for (int64_t i = 0; i < placements; ++i)
        names.push_back(linkage.gauges[i % count]->name);
    return names;
}

void BenchTick(benchmark::State &state)
{
    bench::Bench host(AVSTACK_MODULE_PATH);
    // The bare host's answers: every switch and simulation variable 1.
    for (const char *local : {"SW_TRANS_POS", "SW_COM1_ON", "SW_NAV1_ON", "SW_COM2_ON", "SW_NAV2_ON", "SW_ADF_ON",
                              "SW_DME_ON", "SW_DME_SWAP"})
        host.Locals().Set(local, 1.0);
    for (const char *simulation : {"GPS WP DISTANCE", "GPS IS ACTIVE WAY POINT", "GPS GROUND SPEED"})
        host.Simulation().Set(simulation, 1.0);
    int placed = 0;
    for (const char *gauge : GaugeNames(host.Linkage(), state.range(0)))
        host.GetPanel().Place(gauge, std::string(gauge) + "#" + std::to_string(placed++));
    // Past the logs' limit first: the steady state of a long run.
    host.GetPanel().Tick(static_cast<int>(bench::ServiceCallLog::DefaultLimit / 8));
    for (auto _ : state)
        host.GetPanel().Tick(1);
    if (!host.GetProblems().Take().empty())
        state.SkipWithError("the module reported problems");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BenchTick)->Arg(1)->Arg(8)->Arg(64);

void BareTick(benchmark::State &state)
{
    bench_benchmarks::BareHost host(AVSTACK_MODULE_PATH);
    for (const char *gauge : GaugeNames(host.Linkage(), state.range(0)))
        host.Place(gauge);
    for (auto _ : state)
        host.Tick();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BareTick)->Arg(1)->Arg(8)->Arg(64);

// The player's share beside BenchTick/8: ramps, the line walk and the
// problem and check bookkeeping of each single tick.
void PlayedTickWithRamps(benchmark::State &state)
{
    bench::Bench host(AVSTACK_MODULE_PATH);
    std::string text = "token 0x26 0x1200\ntoken 0x89 12\nlvar SW_TRANS_POS 3\n";
    for (const GaugeHeader *const *gauge = host.Linkage().gauges; *gauge != nullptr; ++gauge)
        text += std::string("place ") + (*gauge)->name + "\n";
    text += "ramp token 0x1F from 12 to 0 over 10000000 ticks\n"
            "ramp token 0x20 from 160 to 120 over 10000000 ticks\n"
            "ramp token 0x182 from 50 to 40 over 10000000 ticks\n"
            "ramp avar \"GPS GROUND SPEED\" from 160 to 120 over 10000000 ticks\n"
            "tick 10000000\n";
    bench::ScenarioPlayer player(host, bench::ParseScenario(text, "benchmark.scn"));
    for (auto _ : state) {
        player.AdvanceTick();
        host.Calls().Clear();
        host.Events().Clear();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PlayedTickWithRamps);

class Locals : public bench::CalculatorVariables {
public:
    std::optional<double> ReadLocal(std::string_view) const override { return 1.0; }
    void WriteLocal(std::string_view, double) override {}
    std::optional<double> ReadSimulation(std::string_view) const override { return 140.0; }
};

void CachedCalculatorCode(benchmark::State &state)
{
    bench::Calculator calculator;
    Locals locals;
    for (auto _ : state)
        benchmark::DoNotOptimize(calculator.Execute("(A:GPS GROUND SPEED,  knots)", locals));
}
BENCHMARK(CachedCalculatorCode);

// The console's table; then each bench tick as a multiple of the bare one,
// from the medians when the runs are repeated (--benchmark_repetitions=N).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            if (run.run_type == Run::RT_Iteration)
                times_[run.run_name.str()].push_back(run.GetAdjustedCPUTime());
            else if (run.aggregate_name == "median")
                medians_[run.run_name.str()] = run.GetAdjustedCPUTime();
        }
    }

    void PrintRatios() const
    {
        for (const char *placements : {"1", "8", "64"}) {
            double bench = Time(std::string("BenchTick/") + placements);
            double bare = Time(std::string("BareTick/") + placements);
            if (bench > 0 && bare > 0)
                std::printf("bench tick / bare tick, %2s placements: %.2fx\n", placements, bench / bare);
        }
    }

private:
    double Time(const std::string &name) const
    {
        if (auto median = medians_.find(name); median != medians_.end())
            return median->second;
        auto runs = times_.find(name);
        return runs == times_.end() || runs->second.empty() ? 0.0 : runs->second.back();
    }

    std::map<std::string, std::vector<double>> times_;
    std::map<std::string, double> medians_;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
