#include <algorithm>
#include <chrono>
#include <cstdio>

#include "bench/validate/families.h"
#include "bench/validate/tick_watch.h"
#include "bench/validate/validate_bench.h"

#if defined(_WIN32)
#include "bench/validate/import_watch.h"
#else
#include <dlfcn.h>
#include <link.h>
#endif

namespace bench::validate {

namespace {

constexpr int WarmTicks = 5;
constexpr int WatchedTicks = 20;
// What one tick of a gauge may ask of the host, and how much more the last
// watched tick may ask than the first (a gauge's work may vary with its state).
constexpr std::size_t MostCallsPerTick = 512;

#if !defined(_WIN32)
struct AddressRange {
    const void *begin = nullptr, *end = nullptr;
};

// The loaded object's segments that hold `inside`.
AddressRange ObjectHolding(const void *inside)
{
    struct Search {
        std::uintptr_t inside;
        AddressRange found;
    } search{reinterpret_cast<std::uintptr_t>(inside), {}};
    dl_iterate_phdr(
        [](dl_phdr_info *info, std::size_t, void *data) {
            auto &search = *static_cast<Search *>(data);
            std::uintptr_t low = UINTPTR_MAX, high = 0;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr) &segment = info->dlpi_phdr[i];
                if (segment.p_type != PT_LOAD)
                    continue;
                low = std::min<std::uintptr_t>(low, info->dlpi_addr + segment.p_vaddr);
                high = std::max<std::uintptr_t>(high, info->dlpi_addr + segment.p_vaddr + segment.p_memsz);
            }
            if (search.inside < low || search.inside >= high)
                return 0;
            search.found = {reinterpret_cast<const void *>(low), reinterpret_cast<const void *>(high)};
            return 1;
        },
        &search);
    return search.found;
}
#endif

} // namespace

void CheckTickCalls(const CheckContext &context, Report &report)
{
    ValidateBench bench(context);
    Panel &panel = bench.Get().GetPanel();
#if defined(_WIN32)
    ImportWatch watch(&bench.Get().Linkage());
#else
    auto begin = reinterpret_cast<TickWatchBegin>(dlsym(RTLD_DEFAULT, TickWatchBeginName));
    auto end = reinterpret_cast<TickWatchEnd>(dlsym(RTLD_DEFAULT, TickWatchEndName));
    AddressRange module = ObjectHolding(&bench.Get().Linkage());
    if (begin == nullptr || end == nullptr || module.begin == nullptr)
        report.Skip("allocations and file calls not counted: the tick watch library is not loaded in this process "
                    "(under AddressSanitizer, or with --in-process); the host services of each tick were");
#endif
    for (const std::string &gauge : bench.Gauges()) {
        bench.Enter(gauge);
        panel.Place(gauge, gauge);
        panel.Tick(WarmTicks);
#if defined(_WIN32)
        watch.Begin();
        panel.Tick(WatchedTicks);
        std::string first;
        std::size_t calls = watch.End(first);
#else
        std::size_t calls = 0;
        char first[64] = "";
        if (begin != nullptr && end != nullptr && module.begin != nullptr) {
            begin(module.begin, module.end);
            panel.Tick(WatchedTicks);
            calls = end(first, sizeof first);
        }
#endif
        if (calls > 0)
            report.Fail(gauge, std::to_string(calls) + " allocations, file or system calls in " +
                                   std::to_string(WatchedTicks) + " ticks, the first " + std::string(first));
        // The host's services a tick asks for stay bounded, tick after tick.
        std::size_t first_tick = 0, last_tick = 0;
        for (int tick = 0; tick < WatchedTicks; ++tick) {
            std::size_t before = bench.Get().Calls().Count();
            panel.Tick(1);
            std::size_t calls = bench.Get().Calls().Count() - before;
            (tick == 0 ? first_tick : last_tick) = calls;
        }
        if (last_tick > MostCallsPerTick || last_tick > 2 * first_tick + 16)
            report.Fail(gauge, "a tick asked the host " + std::to_string(first_tick) + " services, " +
                                   std::to_string(WatchedTicks) + " ticks later " + std::to_string(last_tick));
        panel.Remove(gauge);
        TakeProblems(bench.Get(), gauge, report);
    }
}

void CheckTickTime(const CheckContext &context, Report &report)
{
    using Clock = std::chrono::steady_clock;
    constexpr int Ticks = 2000;
    constexpr auto Budget = std::chrono::microseconds(1000);
    ValidateBench bench(context);
    Panel &panel = bench.Get().GetPanel();
    for (const std::string &gauge : bench.Gauges()) {
        bench.Enter(gauge);
        panel.Place(gauge, gauge);
        panel.Tick(WarmTicks);
        std::vector<Clock::duration> times;
        times.reserve(Ticks);
        for (int tick = 0; tick < Ticks; ++tick) {
            Clock::time_point started = Clock::now();
            panel.Tick(1);
            times.push_back(Clock::now() - started);
        }
        std::nth_element(times.begin(), times.begin() + Ticks * 99 / 100, times.end());
        Clock::duration p99 = times[Ticks * 99 / 100];
        char took[32];
        std::snprintf(took, sizeof took, "%.1f us", std::chrono::duration<double, std::micro>(p99).count());
        if (p99 > Budget)
            report.Fail(gauge, std::string("99 of 100 ticks take up to ") + took + ", more than " +
                                   std::to_string(Budget.count()) + " us");
        else
            report.Note(gauge + ": 99 of 100 ticks within " + took);
        panel.Remove(gauge);
    }
}

} // namespace bench::validate
