// How fast the bench draws: the whole stack and the README's panel.cfg
// window against a memcpy of the same pixels (frames of a renderer kept from
// frame to frame, as a live panel asks for them, and a renderer's first), PNG
// encoding apart, and the
// `render` command against `show`. Every ratio is measured side by side in
// one run and printed as a counter; the argument is the scale in percent.
// Run build/native/tests/avstack-drawing-benchmarks.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

#include "bench/bench.h"
#include "bench/drawing/picture_renderer.h"
#include "bench/host/gauge_sizes.h"
#include "bench/panel/panel_config.h"
#include "bench/panel/panel_layout.h"
#include "bench/scenario/default_scenario.h"
#include "bench/scenario/parser.h"
#include "bench/scenario/runner.h"

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;
using bench::drawing::LiveFrame;
using bench::drawing::PictureRenderer;
using bench::drawing::PngCompression;
using bench::drawing::PngEncoder;
using bench::drawing::Surface;

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

double ScaleOf(const benchmark::State &state) { return static_cast<double>(state.range(0)) / 100.0; }

// A bench after the built-in scenario.
std::unique_ptr<bench::Bench> ScenarioBench()
{
    auto host = std::make_unique<bench::Bench>(AVSTACK_MODULE_PATH);
    std::ostringstream failures;
    bench::ScenarioRunner(*host, failures).Run(bench::ParseScenario(bench::DefaultScenarioText(), "built-in"));
    return host;
}

PictureRenderer MakeRenderer(double scale)
{
    return PictureRenderer({.resource_script = bench::drawing::DefaultResourceScript(), .scale = scale});
}

// Four coded digits.
uint32_t Coded(int value)
{
    uint32_t coded = 0;
    for (int shift = 0; shift < 16; shift += 4, value /= 10)
        coded |= static_cast<uint32_t>(value % 10) << shift;
    return coded;
}

void Tick(bench::Bench &host)
{
    host.GetPanel().Tick(1);
    host.Calls().Clear();
    host.Events().Clear();
}

// Seconds for one memcpy of `bytes`, the best of a few tries.
double MemcpySeconds(std::size_t bytes)
{
    std::vector<unsigned char> from(bytes, 0x5A), to(bytes);
    double best = 1e9;
    for (int attempt = 0; attempt < 5; ++attempt) {
        constexpr int Copies = 20;
        Clock::time_point start = Clock::now();
        for (int copy = 0; copy < Copies; ++copy) {
            std::memcpy(to.data(), from.data(), bytes);
            benchmark::ClobberMemory();
        }
        best = std::min(best, Seconds(Clock::now() - start) / Copies);
    }
    return best;
}

std::size_t PixelBytes(const bench::drawing::Image *image)
{
    return image->Bytes();
}

// Times `frame` per iteration, after `between` (untimed), and reports it as
// a multiple of a memcpy of `bytes`.
template <class Between, class Frame>
void TimeAgainstMemcpy(benchmark::State &state, std::size_t bytes, Between between, Frame frame)
{
    double memcpy_seconds = MemcpySeconds(bytes);
    Clock::duration total{};
    for (auto _ : state) {
        between();
        Clock::time_point start = Clock::now();
        frame();
        total += Clock::now() - start;
    }
    double per_frame = Seconds(total) / static_cast<double>(state.iterations());
    state.counters["frame_us"] = per_frame * 1e6;
    state.counters["memcpy_us"] = memcpy_seconds * 1e6;
    state.counters["x_memcpy"] = per_frame / memcpy_seconds;
}

// Draws the stack of `host` live after `change` each frame.
template <class Change>
void LiveStack(benchmark::State &state, bench::Bench &host, Change change)
{
    PictureRenderer renderer = MakeRenderer(ScaleOf(state));
    const auto &placements = host.GetPanel().Placements();
    std::size_t bytes = PixelBytes(renderer.StackFrame(placements, host.Selection()).image.get());
    TimeAgainstMemcpy(state, bytes, change, [&] {
        LiveFrame frame = renderer.StackFrame(placements, host.Selection());
        benchmark::DoNotOptimize(frame.image.get());
    });
}

// The same readings every frame: what a live panel asks for most often.
void StackUnchanged(benchmark::State &state)
{
    auto host = ScenarioBench();
    LiveStack(state, *host, [] {});
}
BENCHMARK(StackUnchanged)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

// One tick of the built-in scenario between frames (a lamp blinks now and then).
void StackAfterTick(benchmark::State &state)
{
    auto host = ScenarioBench();
    LiveStack(state, *host, [&] { Tick(*host); });
}
BENCHMARK(StackAfterTick)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

// One radio tuned a step each frame: its drums roll to new digits.
void StackOneGaugeChanged(benchmark::State &state)
{
    auto host = ScenarioBench();
    int step = 0;
    LiveStack(state, *host, [&] {
        host->Variables().SetCoded(0x17, Coded(1800 + (step++ * 5) % 1900));
        Tick(*host);
    });
}
BENCHMARK(StackOneGaugeChanged)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

// Every gauge shows other readings every frame: codes, frequencies, knob,
// DME texts, marker lamp, fuel flow and the highlighted group.
void StackEveryGaugeChanged(benchmark::State &state)
{
    auto host = ScenarioBench();
    int step = 0;
    LiveStack(state, *host, [&] {
        ++step;
        host->Variables().SetCoded(0x26, Coded(1000 * (step % 8) + 100 * ((step + 3) % 8) + 10 * ((step + 5) % 8) +
                                               (step + 1) % 8));
        host->Locals().Set("SW_TRANS_POS", step % 4);
        for (uint32_t token : {0x17u, 0x269u, 0x366u})
            host->Variables().SetCoded(token, Coded(1800 + (step * 35 + static_cast<int>(token)) % 1900));
        for (uint32_t token : {0x18u, 0x368u, 0x1Bu})
            host->Variables().SetCoded(token, Coded(800 + (step * 45 + static_cast<int>(token)) % 1000));
        host->Variables().SetCoded(0x10, Coded(100 + step % 700));
        host->Variables().SetNumber(0x1F, 0.7 * step);
        host->Variables().SetNumber(0x20, step % 400);
        host->Variables().SetNumber(0x162, step % 4);
        host->Variables().SetNumber(0x89, 5 + step % 40);
        host->Select(step % 2 == 0 ? 0 : 1);
        Tick(*host);
    });
}
BENCHMARK(StackEveryGaugeChanged)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

// The README's window (docs/panel.cfg) drawn live after `change` each frame.
template <class Change>
void LiveWindow(benchmark::State &state, bench::Bench &host, Change change)
{
    bench::PanelLayout layout = bench::LayOutWindow(
        bench::ReadPanelConfig(std::filesystem::path(AVSTACK_SOURCE_DIR) / "docs" / "panel.cfg"), "avstack",
        bench::MeasureGauges(host.Linkage(),
                             bench::ResourceScript::Load(bench::drawing::DefaultResourceScript())));
    PictureRenderer renderer = MakeRenderer(ScaleOf(state));
    const auto &placements = host.GetPanel().Placements();
    std::size_t bytes = PixelBytes(renderer.PanelWindowFrame(layout, placements, host.Selection()).image.get());
    TimeAgainstMemcpy(state, bytes, change, [&] {
        LiveFrame frame = renderer.PanelWindowFrame(layout, placements, host.Selection());
        benchmark::DoNotOptimize(frame.image.get());
    });
}

void WindowAfterTick(benchmark::State &state)
{
    auto host = ScenarioBench();
    LiveWindow(state, *host, [&] { Tick(*host); });
}
BENCHMARK(WindowAfterTick)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

void WindowOneGaugeChanged(benchmark::State &state)
{
    auto host = ScenarioBench();
    int step = 0;
    LiveWindow(state, *host, [&] {
        host->Variables().SetCoded(0x17, Coded(1800 + (step++ * 5) % 1900));
        Tick(*host);
    });
}
BENCHMARK(WindowOneGaugeChanged)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

// An image of its own each frame (a copy of the kept one), after a tick.
void StackCopyAfterTick(benchmark::State &state)
{
    auto host = ScenarioBench();
    PictureRenderer renderer = MakeRenderer(ScaleOf(state));
    const auto &placements = host->GetPanel().Placements();
    std::size_t bytes = PixelBytes(renderer.DrawStack(placements, 0).get());
    TimeAgainstMemcpy(state, bytes, [&] { Tick(*host); }, [&] {
        Surface frame = renderer.DrawStack(placements, host->Selection());
        benchmark::DoNotOptimize(frame.get());
    });
}
BENCHMARK(StackCopyAfterTick)->Arg(100)->Unit(benchmark::kMicrosecond);

// Each placement's own picture, live, after a tick.
void PlacementsAfterTick(benchmark::State &state)
{
    auto host = ScenarioBench();
    PictureRenderer renderer = MakeRenderer(ScaleOf(state));
    const auto &placements = host->GetPanel().Placements();
    std::size_t bytes = 0;
    for (const bench::Placement &placement : placements)
        bytes += PixelBytes(renderer.PlacementFrame(placement, 0).image.get());
    TimeAgainstMemcpy(state, bytes, [&] { Tick(*host); }, [&] {
        for (const bench::Placement &placement : placements)
            benchmark::DoNotOptimize(renderer.PlacementFrame(placement, host->Selection()).image.get());
    });
}
BENCHMARK(PlacementsAfterTick)->Arg(100)->Unit(benchmark::kMicrosecond);

// A renderer's first stack: bitmaps read, faces loaded, nothing kept yet.
void StackFirstFrame(benchmark::State &state)
{
    auto host = ScenarioBench();
    std::size_t bytes = PixelBytes(MakeRenderer(ScaleOf(state)).StackFrame(host->GetPanel().Placements(), 0).image.get());
    TimeAgainstMemcpy(state, bytes, [] {}, [&] {
        PictureRenderer renderer = MakeRenderer(ScaleOf(state));
        benchmark::DoNotOptimize(renderer.StackFrame(host->GetPanel().Placements(), 0).image.get());
    });
}
BENCHMARK(StackFirstFrame)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

// PNG encoding of the stack picture, apart from drawing it: a live frame and a file.
void StackPng(benchmark::State &state)
{
    auto host = ScenarioBench();
    PictureRenderer renderer = MakeRenderer(ScaleOf(state));
    Surface picture = renderer.DrawStack(host->GetPanel().Placements(), 0);
    PngEncoder encoder(state.range(1) == 1 ? PngCompression::LiveFrame : PngCompression::File);
    std::size_t size = 0;
    TimeAgainstMemcpy(state, PixelBytes(picture.get()), [] {}, [&] { size = encoder.Encode(*picture).size(); });
    state.counters["png_KB"] = static_cast<double>(size) / 1e3;
    state.SetLabel(state.range(1) == 1 ? "live frame" : "file");
}
BENCHMARK(StackPng)->ArgsProduct({{50, 100, 200}, {1, 2}})->Unit(benchmark::kMillisecond);

// Runs the bench once with its output thrown away; the seconds it took.
double RunBench(const std::vector<std::string> &arguments)
{
    std::vector<char *> argv{const_cast<char *>(AVSTACK_BENCH_PATH)};
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    Clock::time_point start = Clock::now();
    pid_t child = 0;
    int status = 0;
    bool ran = posix_spawn(&child, AVSTACK_BENCH_PATH, &actions, nullptr, argv.data(), environ) == 0 &&
               waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    double seconds = Seconds(Clock::now() - start);
    posix_spawn_file_actions_destroy(&actions);
    if (!ran)
        throw std::runtime_error(std::string(AVSTACK_BENCH_PATH) + " " + arguments[0] + " failed");
    return seconds;
}

// The whole `render` command of the built-in scenario against `show`, the
// same start, load and scenario without drawing; the two alternate.
void RenderCommand(benchmark::State &state)
{
    std::string output = (std::filesystem::temp_directory_path() / "avstack-drawing-benchmark").string();
    std::string scale = std::to_string(ScaleOf(state));
    double show = 0, render = 0;
    try {
        for (auto _ : state) {
            show += RunBench({"show"});
            double seconds = RunBench({"render", "--scale", scale, "--output", output});
            render += seconds;
            state.SetIterationTime(seconds);
        }
    } catch (const std::exception &error) {
        state.SkipWithError(error.what());
        return;
    }
    state.counters["x_show"] = render / show;
    state.counters["show_ms"] = show * 1e3 / static_cast<double>(state.iterations());
}
BENCHMARK(RenderCommand)->Arg(50)->Arg(100)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
