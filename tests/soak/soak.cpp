// avstack-soak MODULE [MINUTES]: ten simulated hours (600 minutes at 18
// ticks a second) of the whole stack as a long-running panel drives it, with
// the power switches, the transponder knob and the marker beacon cycling
// through their values minute by minute, and no `clear log` ever. It fails
// unless every check passes, the logs and texts stay bounded, and, outside
// the sanitizer build, memory stays flat after the first simulated minute
// (peak resident memory under 64 MiB) with no allocation on any later tick.
// Under AddressSanitizer, LeakSanitizer checks the exit for leaks.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "bench/scenario/parser.h"
#include "bench/scenario/runner.h"

#if defined(__SANITIZE_ADDRESS__)
#define AVSTACK_SOAK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define AVSTACK_SOAK_SANITIZED 1
#endif
#endif

#if !defined(AVSTACK_SOAK_SANITIZED)
// Every allocation in the process, counted; the sanitizer keeps its own.
namespace {
std::size_t allocations = 0;
}
void *operator new(std::size_t size)
{
    ++allocations;
    if (void *memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}
void operator delete(void *memory) noexcept { std::free(memory); }
void operator delete(void *memory, std::size_t) noexcept { std::free(memory); }
#endif

namespace {

constexpr int TicksPerMinute = 18 * 60;
constexpr long PeakLimitKiB = 64 * 1024;
constexpr long FlatSlackKiB = 1024; // what the allocator may still settle after the first minute

const char *const Switches[] = {"SW_COM1_ON", "SW_NAV1_ON", "SW_COM2_ON", "SW_NAV2_ON", "SW_ADF_ON", "SW_DME_ON", "SW_DME_SWAP"};

long ResidentKiB()
{
    long pages = 0, resident = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long PeakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// One simulated minute in three parts, so that the ticks can be watched
// alone: every switch flips at its own pace, the knob turns through OFF,
// SBY, ON, ALT and test, the marker through none, O, M and I; then the
// ticks; then a check.
struct Minute {
    bench::Scenario settings, ticks, checks;
};

Minute MakeMinute(int minute)
{
    std::ostringstream settings;
    for (int i = 0; i < 7; ++i)
        settings << "lvar " << Switches[i] << " " << ((minute >> (i % 3)) + i) % 2 << "\n";
    settings << "lvar SW_TRANS_POS " << minute % 5 << "\n";
    settings << "token 0x162 " << minute % 4 << "\n";
    settings << "token 0x182 " << 50.0 - minute * 0.02 << "\n"; // fuel on board going down
    std::string name = "soak minute " + std::to_string(minute);
    return {bench::ParseScenario(settings.str(), name),
            bench::ParseScenario("tick " + std::to_string(TicksPerMinute) + "\n", name),
            bench::ParseScenario("expect RadioAudio icon 0 picture " + std::to_string(minute % 4 - 1) + "\n", name)};
}

int Fail(const std::string &message)
{
    std::fprintf(stderr, "avstack-soak: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3) {
        std::fputs("usage: avstack-soak MODULE [MINUTES]\n", stderr);
        return 2;
    }
    int minutes = argc == 3 ? std::atoi(argv[2]) : 600;

    // Parsed up front, so that what the minutes allocate is the bench's own.
    std::string start = "token 0x26 0x1200\ntoken 0x17 0x1850\ntoken 0x18 0x0895\ntoken 0x10 0x345\n"
                        "token 0x1F 12.37\ntoken 0x20 140\ntoken 0x89 12\ntoken 0x8a 72\n"
                        "avar \"GPS WP DISTANCE\" 35\navar \"GPS IS ACTIVE WAY POINT\" 1\navar \"GPS GROUND SPEED\" 140\n"
                        "place RadioTrans\nplace RadioDME\nplace RadioAudio\nplace RadioCom1Nav1_1\n"
                        "place RadioCom2Nav2\nplace RadioAdf\nplace RadioCom1Nav1\nplace FuelFlow\n";
    bench::Scenario placing = bench::ParseScenario(start, "soak start");
    std::vector<Minute> scenario;
    for (int minute = 0; minute < minutes; ++minute)
        scenario.push_back(MakeMinute(minute));

    std::ostringstream failures;
    long after_first_minute = 0, highest_later = 0;
    [[maybe_unused]] std::size_t allocations_before = 0, later_allocations = 0;
    {
        bench::Bench bench(argv[1]);
        bench::ScenarioRunner runner(bench, failures);
        runner.Run(placing);
        for (int minute = 0; minute < minutes; ++minute) {
            runner.Run(scenario[minute].settings);
#if !defined(AVSTACK_SOAK_SANITIZED)
            allocations_before = allocations;
#endif
            runner.Run(scenario[minute].ticks);
#if !defined(AVSTACK_SOAK_SANITIZED)
            if (minute > 0)
                later_allocations += allocations - allocations_before;
#endif
            runner.Run(scenario[minute].checks);
            long resident = ResidentKiB();
            if (minute == 0)
                after_first_minute = resident;
            else if (resident > highest_later)
                highest_later = resident;
        }

        if (runner.Result().failed > 0)
            return Fail("failed checks:\n" + failures.str());
        // Every text bounded: the logs at most their limit, each entry and each string's text short.
        if (bench.Calls().KeptCount() > bench.Calls().Limit() || bench.Events().KeptCount() > bench.Events().Limit())
            return Fail("a log holds more than its limit");
        for (const std::string &entry : bench.Calls().Entries())
            if (entry.size() > 80)
                return Fail("a service-call entry of " + std::to_string(entry.size()) + " characters");
        for (const bench::Placement &placement : bench.GetPanel().Placements())
            for (const bench::EvaluatedElement &element : placement.evaluation)
                if (element.text.size() > bench::ElementEvaluator::DefaultStringCapacity)
                    return Fail(placement.name + " holds a text of " + std::to_string(element.text.size()) +
                                " characters");
        std::printf("%d simulated minutes, %zu service calls (%zu kept), %d checks passed\n", minutes,
                    bench.Calls().Count(), bench.Calls().KeptCount(), runner.Result().passed);
    }

    long peak = PeakResidentKiB();
    std::printf("resident memory: %ld KiB after the first minute, at most %ld KiB later, peak %ld KiB\n",
                after_first_minute, highest_later, peak);
#if defined(AVSTACK_SOAK_SANITIZED)
    std::puts("memory not judged under the sanitizer, whose own it includes; leaks are checked at exit");
#else
    std::printf("allocations on the ticks after the first minute: %zu\n", later_allocations);
    if (peak >= PeakLimitKiB)
        return Fail("peak resident memory " + std::to_string(peak) + " KiB, not under 64 MiB");
    if (minutes > 1 && highest_later > after_first_minute + FlatSlackKiB)
        return Fail("resident memory grew from " + std::to_string(after_first_minute) + " KiB to " +
                    std::to_string(highest_later) + " KiB after the first minute");
    if (later_allocations > 0)
        return Fail(std::to_string(later_allocations) + " allocations on the ticks after the first minute");
#endif
    return 0;
}
