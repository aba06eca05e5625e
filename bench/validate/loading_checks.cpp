#include <chrono>
#include <cstdio>
#include <optional>

#include "bench/host/temporary_copy.h"
#include "bench/validate/families.h"
#include "bench/validate/process_usage.h"
#include "bench/validate/validate_bench.h"

#include "bench/drawing/picture_renderer.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace bench::validate {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int LoadCycles = 50;
// A load slower than this holds the host's start (the library's entry included).
constexpr std::chrono::milliseconds SlowestLoad{2000};
// What 50 cycles may add: the system's own caches of a loaded library are not the module's.
constexpr std::size_t MostGrowthBytes = 8u << 20;
constexpr long MostHandleGrowth = 4;

std::string Milliseconds(Clock::duration duration)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", std::chrono::duration<double, std::milli>(duration).count());
    return text;
}

// The library as the system loads it, nothing of the module called: what
// its ImportTable holds before a host fills it.
class RawLibrary {
public:
    explicit RawLibrary(const std::filesystem::path &path) : copy_(path)
    {
#if defined(_WIN32)
        handle_ = LoadLibraryW(copy_.Path().wstring().c_str());
#else
        handle_ = dlopen(copy_.Path().c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
    }
    ~RawLibrary()
    {
#if defined(_WIN32)
        if (handle_ != nullptr)
            FreeLibrary(static_cast<HMODULE>(handle_));
#else
        if (handle_ != nullptr)
            dlclose(handle_);
#endif
    }
    RawLibrary(const RawLibrary &) = delete;
    RawLibrary &operator=(const RawLibrary &) = delete;

    bool Loaded() const { return handle_ != nullptr; }
    const void *Symbol(const char *name) const
    {
#if defined(_WIN32)
        return reinterpret_cast<const void *>(GetProcAddress(static_cast<HMODULE>(handle_), name));
#else
        return dlsym(handle_, name);
#endif
    }

private:
    TemporaryCopy copy_;
    void *handle_ = nullptr;
};

} // namespace

void CheckServicesBeforeInit(const CheckContext &context, Report &report)
{
    RawLibrary library(context.module);
    if (!library.Loaded()) {
        report.Fail("", "the module file does not load");
        return;
    }
    auto *table = static_cast<const ModuleImportTable *>(library.Symbol("ImportTable"));
    if (table == nullptr) {
        report.Fail("", "no ImportTable");
        return;
    }
    const ImportEntry &first = table->entries[0], &last = table->entries[1];
    if (first.id != PanelServicesImportId)
        report.Fail("", "ImportTable's first entry has id " + HexNumber(first.id) + ", expected " +
                            HexNumber(PanelServicesImportId));
    if (first.ref != nullptr)
        report.Fail("", "ImportTable's first entry holds an address before the host filled it");
    if (last.id != 0 || last.ref != nullptr)
        report.Fail("", "ImportTable does not end with an all-zero entry");
    // The bench fills the table before init; a service called before that
    // would have gone through null and crashed this check.
}

void CheckLoadCycles(const CheckContext &context, Report &report)
{
    Clock::time_point started = Clock::now();
    std::optional<ValidateBench> first(std::in_place, context);
    Clock::duration cold = Clock::now() - started;
    first->TryEachAlone();
    first.reset();
    started = Clock::now();
    std::optional<ValidateBench> warm(std::in_place, context);
    Clock::duration warm_load = Clock::now() - started;
    warm.reset();
    report.Note("a cold load took " + Milliseconds(cold) + " ms, a warm one " +
                Milliseconds(warm_load) + " ms (the module's init included)");
    for (auto [what, took] : {std::pair{"a cold load", cold}, std::pair{"a warm load", warm_load}})
        if (took > SlowestLoad)
            report.Fail("", std::string(what) + " took " + Milliseconds(took) + " ms, more than " +
                                std::to_string(SlowestLoad.count()) + " ms");

    int cycles = context.level >= 2 ? LoadCycles : LoadCycles / 5;
    ProcessUsage settled{};
    for (int cycle = 0; cycle < cycles; ++cycle) {
        {
            ValidateBench bench(context);
            bench.PlaceAll();
            bench.Get().GetPanel().Tick(3);
            bench.Enter("");
        } // removed, deinit, unloaded
        // The first cycles fill the system's own caches.
        if (cycle == cycles / 5)
            settled = MeasureProcessUsage();
    }
    ProcessUsage last = MeasureProcessUsage();
    if (last.memory_bytes > settled.memory_bytes + MostGrowthBytes)
        report.Fail("", "memory grew by " + std::to_string((last.memory_bytes - settled.memory_bytes) >> 10) +
                            " KiB over " + std::to_string(cycles - cycles / 5 - 1) + " loads and unloads");
    if (last.handles > settled.handles + MostHandleGrowth)
        report.Fail("", "open handles grew from " + std::to_string(settled.handles) + " to " +
                            std::to_string(last.handles) + " over the loads and unloads");
}

void CheckFreshLoad(const CheckContext &context, Report &report)
{
    constexpr int Ticks = 20;
    std::optional<drawing::PictureRenderer> renderer;
    try {
        drawing::PictureSettings settings;
        settings.resource_script = context.resources;
        settings.keep_pictures = false;
        renderer.emplace(settings);
    } catch (const std::exception &error) {
        report.Note(std::string("pictures are not compared, readings only: ") + error.what());
    }
    auto picture = [&](const Placement &placement) -> std::vector<uint32_t> {
        if (!renderer)
            return {};
        try {
            drawing::LiveFrame frame = renderer->PlacementFrame(placement, 0);
            return {frame.image->pixels.begin(), frame.image->pixels.end()};
        } catch (const std::exception &error) {
            // A picture that cannot be drawn is elements' to tell.
            report.Note(placement.name + "'s pictures are not compared, its readings only: " + error.what());
            return {};
        }
    };
    struct Seen {
        Evaluation readings;
        std::vector<uint32_t> pixels;
    };
    // Each gauge alone from the same host state, so that one gauge's readings
    // cannot depend on what was placed before it.
    auto alone = [&](ValidateBench &bench, const std::string &gauge) -> const Placement & {
        bench.ResetVariables();
        bench.Enter(gauge);
        bench.Get().GetPanel().Place(gauge, gauge);
        bench.Get().GetPanel().Tick(Ticks);
        return bench.Get().GetPanel().Get(gauge);
    };
    // One path loaded twice, as a host loads the file it was given: where the
    // first instance was not unloaded, the system hands it back as it was.
    TemporaryCopy file(context.module);
    std::map<std::string, Seen> first;
    {
        ValidateBench bench(context, ModuleImage::LoadInPlace(file.Path()));
        for (const std::string &gauge : bench.Gauges()) {
            const Placement &placement = alone(bench, gauge);
            first[gauge] = {placement.evaluation, picture(placement)};
            bench.Get().GetPanel().Remove(gauge);
        }
        // What a flight does to the module's state before the panel is closed.
        bench.PlaceAll();
        for (const std::string &gauge : bench.Gauges())
            bench.ClickEveryArea(gauge, gauge);
        bench.Get().GetPanel().Tick(Ticks);
        bench.Enter("");
        TakeProblems(bench.Get(), "", report);
    } // removed, deinit, unloaded
    ValidateBench bench(context, ModuleImage::LoadInPlace(file.Path()));
    for (const std::string &gauge : bench.Gauges()) {
        const Placement &placement = alone(bench, gauge);
        if (std::string difference = FirstDifference(first[gauge].readings, placement.evaluation);
            !difference.empty())
            report.Fail(gauge, "loaded again after an unload, it does not show what the first load did: " +
                                   difference);
        else if (picture(placement) != first[gauge].pixels)
            report.Fail(gauge, "loaded again after an unload, its picture differs from the first load's");
        bench.Get().GetPanel().Remove(gauge);
    }
    bench.Enter("");
    TakeProblems(bench.Get(), "", report);
}

} // namespace bench::validate
