// How fast the bench drives the module: one tick of a full avionics stack
// (every gauge's update and the evaluation of every element), the same tick
// played from a scenario with four ramps running, and one cached
// calculator-code evaluation. Run build/native/tests/avstack-benchmarks.
#include <benchmark/benchmark.h>

#include "bench/bench.h"
#include "bench/scenario/parser.h"
#include "bench/scenario/player.h"

namespace {

void FullStackTick(benchmark::State &state)
{
    bench::Bench host(AVSTACK_MODULE_PATH);
    for (const GaugeHeader *const *gauge = host.Linkage().gauges; *gauge != nullptr; ++gauge)
        host.GetPanel().Place((*gauge)->name, (*gauge)->name);
    host.Variables().SetCoded(0x26, 0x1200);
    host.Variables().SetNumber(0x89, 12.0);
    host.Locals().Set("SW_TRANS_POS", 3.0);
    for (auto _ : state) {
        host.GetPanel().Tick(1);
        host.Calls().Clear();
        host.Events().Clear();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FullStackTick);

// The player's share beside FullStackTick: ramps, the line walk and the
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

} // namespace

BENCHMARK_MAIN();
