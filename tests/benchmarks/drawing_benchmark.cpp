// How fast the bench draws: the whole stack against a memcpy of the same
// pixels, PNG encoding apart, and the `render` command against `show`.
// Every ratio is measured side by side in one run and printed as a counter.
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
#include "bench/scenario/default_scenario.h"
#include "bench/scenario/parser.h"
#include "bench/scenario/runner.h"

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;
using bench::drawing::PictureRenderer;
using bench::drawing::Surface;

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// A bench after the built-in scenario, and the same with another reading on
// every gauge.
std::unique_ptr<bench::Bench> ScenarioBench(bool changed)
{
    auto host = std::make_unique<bench::Bench>(AVSTACK_MODULE_PATH);
    std::ostringstream failures;
    bench::ScenarioRunner runner(*host, failures);
    runner.Run(bench::ParseScenario(bench::DefaultScenarioText(), "built-in"));
    if (changed)
        runner.Run(bench::ParseScenario("token 0x26 0x4577\nlvar SW_TRANS_POS 1\ntoken 0x17 0x1225\n"
                                        "token 0x269 0x2190\ntoken 0x18 0x1130\ntoken 0x368 0x1170\n"
                                        "token 0x366 0x2515\ntoken 0x1B 0x1175\ntoken 0x10 0x121\n"
                                        "token 0x12 0x007\ntoken 0x1F 45.1\ntoken 0x20 212\n"
                                        "lvar SW_DME_SWAP 1\ntoken 0x23 3.4\ntoken 0x24 95\ntoken 0x162 3\n"
                                        "token 0x89 30\ntoken 0x8a 180\nselect 1\ntick 3\n",
                                        "changed"));
    return host;
}

PictureRenderer MakeRenderer(double scale)
{
    return PictureRenderer({.resource_script = bench::drawing::DefaultResourceScript(), .scale = scale});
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

std::size_t PixelBytes(cairo_surface_t *image)
{
    return static_cast<std::size_t>(cairo_image_surface_get_stride(image)) * cairo_image_surface_get_height(image);
}

// Times `frame` per iteration and reports it as a multiple of a memcpy of
// the picture's pixels.
template <class Frame>
void TimeAgainstMemcpy(benchmark::State &state, std::size_t bytes, Frame frame)
{
    double memcpy_seconds = MemcpySeconds(bytes);
    Clock::duration total{};
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        frame();
        total += Clock::now() - start;
    }
    double per_frame = Seconds(total) / static_cast<double>(state.iterations());
    state.counters["x_memcpy"] = per_frame / memcpy_seconds;
    state.counters["memcpy_us"] = memcpy_seconds * 1e6;
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

double ScaleOf(const benchmark::State &state) { return static_cast<double>(state.range(0)) / 100.0; }

// The same readings every frame.
void StackUnchanged(benchmark::State &state)
{
    auto host = ScenarioBench(false);
    PictureRenderer renderer = MakeRenderer(ScaleOf(state));
    const auto &placements = host->GetPanel().Placements();
    Surface first = renderer.DrawStack(placements, 0);
    TimeAgainstMemcpy(state, PixelBytes(first.get()), [&] {
        Surface frame = renderer.DrawStack(placements, 0);
        benchmark::DoNotOptimize(frame.get());
    });
}
BENCHMARK(StackUnchanged)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

// A live frame: one tick of the built-in scenario between frames.
void StackAfterTick(benchmark::State &state)
{
    auto host = ScenarioBench(false);
    PictureRenderer renderer = MakeRenderer(ScaleOf(state));
    const auto &placements = host->GetPanel().Placements();
    Surface first = renderer.DrawStack(placements, 0);
    std::size_t bytes = PixelBytes(first.get());
    double memcpy_seconds = MemcpySeconds(bytes);
    Clock::duration total{};
    for (auto _ : state) {
        host->GetPanel().Tick(1);
        host->Calls().Clear();
        host->Events().Clear();
        Clock::time_point start = Clock::now();
        Surface frame = renderer.DrawStack(placements, host->Selection());
        benchmark::DoNotOptimize(frame.get());
        total += Clock::now() - start;
    }
    double per_frame = Seconds(total) / static_cast<double>(state.iterations());
    state.counters["x_memcpy"] = per_frame / memcpy_seconds;
    state.counters["memcpy_us"] = memcpy_seconds * 1e6;
    state.counters["frame_us"] = per_frame * 1e6;
}
BENCHMARK(StackAfterTick)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

// The worst case: every gauge shows something else than in the last frame.
void StackEveryGaugeChanged(benchmark::State &state)
{
    auto first_host = ScenarioBench(false), second_host = ScenarioBench(true);
    PictureRenderer renderer = MakeRenderer(ScaleOf(state));
    Surface first = renderer.DrawStack(first_host->GetPanel().Placements(), 0);
    bool second = false;
    TimeAgainstMemcpy(state, PixelBytes(first.get()), [&] {
        const bench::Bench &host = second ? *second_host : *first_host;
        Surface frame = renderer.DrawStack(host.GetPanel().Placements(), host.Selection());
        benchmark::DoNotOptimize(frame.get());
        second = !second;
    });
}
BENCHMARK(StackEveryGaugeChanged)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

// A renderer's first stack: bitmaps read, faces loaded, nothing cached.
void StackNewRenderer(benchmark::State &state)
{
    auto host = ScenarioBench(false);
    std::size_t bytes = PixelBytes(MakeRenderer(ScaleOf(state)).DrawStack(host->GetPanel().Placements(), 0).get());
    TimeAgainstMemcpy(state, bytes, [&] {
        PictureRenderer renderer = MakeRenderer(ScaleOf(state));
        Surface frame = renderer.DrawStack(host->GetPanel().Placements(), 0);
        benchmark::DoNotOptimize(frame.get());
    });
}
BENCHMARK(StackNewRenderer)->Arg(100)->Unit(benchmark::kMillisecond);

cairo_status_t Collect(void *closure, const unsigned char *data, unsigned int length)
{
    auto *bytes = static_cast<std::vector<unsigned char> *>(closure);
    bytes->insert(bytes->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// PNG encoding of the stack picture, apart from drawing it.
void StackPng(benchmark::State &state)
{
    auto host = ScenarioBench(false);
    PictureRenderer renderer = MakeRenderer(ScaleOf(state));
    Surface picture = renderer.DrawStack(host->GetPanel().Placements(), 0);
    std::vector<unsigned char> png;
    TimeAgainstMemcpy(state, PixelBytes(picture.get()), [&] {
        png.clear();
        cairo_surface_write_to_png_stream(picture.get(), Collect, &png);
        benchmark::DoNotOptimize(png.data());
    });
    state.counters["png_KB"] = static_cast<double>(png.size()) / 1e3;
}
BENCHMARK(StackPng)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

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
    if (posix_spawn(&child, AVSTACK_BENCH_PATH, &actions, nullptr, argv.data(), environ) != 0 ||
        waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        throw std::runtime_error(std::string(AVSTACK_BENCH_PATH) + " " + arguments[0] + " failed");
    }
    double seconds = Seconds(Clock::now() - start);
    posix_spawn_file_actions_destroy(&actions);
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
