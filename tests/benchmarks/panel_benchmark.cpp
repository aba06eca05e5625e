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
#include "bench/navigation/navaid_reader.h"
#include "bench/navigation/track_reader.h"
#include "bench/scenario/execution.h"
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

// A track's share: the eight gauges played from a scenario, without a track
// (0), flying one over the bench's own stations (1), and over a table of
// the whole world's size (2: 40,000 stations, 100 DMEs on each NAV radio's
// frequency, 6,000 markers, made up here).
std::string StraightTrack(int seconds)
{
    std::string text = "time_s,lat_deg,lon_deg,alt_ft,ground_speed_kt,fuel_flow_gph,fuel_gal\n";
    // North and south again over AVS and the markers, 0.3° each way in 2000 s.
    for (int second = 0; second <= seconds; ++second) {
        double phase = second % 2000 / 1000.0;
        double latitude = 47.3 + 0.3 * (phase <= 1 ? phase : 2 - phase);
        text += std::to_string(second) + "," + std::to_string(latitude) + ",8,3000,120,9.5," +
                std::to_string(300 - second * 0.0026) + "\n";
    }
    return text;
}

std::string WorldSizedTable()
{
    std::string text = "I\n810 Version - made up for the benchmark\n";
    unsigned seed = 12345;
    auto next = [&seed](double range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % 1000000 / 1000000.0 * range;
    };
    for (int i = 0; i < 40000; ++i) {
        int type = i % 20 < 3 ? 7 + i % 3 : i % 20 < 8 ? 12 : 3;
        int frequency = i % 200 == 0 ? 11340 : i % 200 == 1 ? 11030 : 10800 + i % 190 * 5;
        text += std::to_string(type) + " " + std::to_string(next(180) - 90) + " " + std::to_string(next(360) - 180) +
                " 100 " + std::to_string(frequency) + " 130 0.0 ID" + std::to_string(i) + " NAME\n";
    }
    // AVS among them, where the track flies.
    return text + "12 47.5 8.0 20 11340 130 0.0 AVS AVISTON DME\n99\n";
}

void PlayedTickWithATrack(benchmark::State &state)
{
    bench::Bench host(AVSTACK_MODULE_PATH);
    std::string text = "token 0x18 0x1340\ntoken 0x1B 0x1030\nlvar SW_TRANS_POS 3\n";
    for (const GaugeHeader *const *gauge = host.Linkage().gauges; *gauge != nullptr; ++gauge)
        text += std::string("place ") + (*gauge)->name + "\n";
    text += "tick 10000000\n";
    bench::Scenario scenario = bench::ParseScenario(text, "benchmark.scn");
    bench::navigation::NavigationFiles navigation;
    if (state.range(0) > 0) {
        navigation.track = bench::navigation::ParseTrack(StraightTrack(60000), "track.csv");
        navigation.navaids = state.range(0) == 1 ? bench::navigation::ReadNavaidFile(AVSTACK_NAVAIDS_PATH)
                                                 : bench::navigation::ParseNavaids(WorldSizedTable(), "world.dat");
    }
    bench::CheckReport report(nullptr);
    bench::ScenarioExecution execution(host, scenario, report, nullptr,
                                       {.checks = false, .pictures = false, .navigation = navigation});
    for (auto _ : state) {
        execution.AdvanceTick();
        host.Calls().Clear();
        host.Events().Clear();
    }
    if (state.range(0) > 0 && host.Variables().Number(0x1F) < 0)
        state.SkipWithError("the DME gave no reading");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PlayedTickWithATrack)->Arg(0)->Arg(1)->Arg(2);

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
        double without = Time("PlayedTickWithATrack/0");
        for (const char *table : {"1", "2"}) {
            double with = Time(std::string("PlayedTickWithATrack/") + table);
            if (with > 0 && without > 0)
                std::printf("tick with a track / without, %s: %.3fx\n",
                            table[0] == '1' ? "the bench's stations" : "a world-sized table", with / without);
        }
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
