// Scenario files on arbitrary text: the parser, and the runner on a fresh
// bench with the module loaded. A text the bench cannot use must end in a
// ScenarioError naming file and line; anything else escaping is a fault.
#include <cstdint>
#include <sstream>
#include <string_view>
#include <type_traits>
#include <variant>

#include "bench/bench.h"
#include "bench/scenario/parser.h"
#include "bench/scenario/runner.h"

namespace {

// The runner does what a file asks however long it takes; the target runs
// only files whose work stays small, so that every input takes milliseconds.
constexpr long MaximumTicks = 400;
constexpr uint32_t MaximumBuffer = 4096;
constexpr int MaximumReloads = 4;

bool SmallEnough(const bench::Scenario &scenario)
{
    long ticks = 0;
    int reloads = 0;
    for (const bench::ScenarioLine &line : scenario.lines) {
        if (const auto *tick = std::get_if<bench::TickCommand>(&line.command))
            ticks += tick->count;
        else if (const auto *buffer = std::get_if<bench::BufferCommand>(&line.command); buffer && buffer->bytes > MaximumBuffer)
            return false;
        else if (std::holds_alternative<bench::ReloadCommand>(line.command))
            ++reloads;
    }
    return ticks <= MaximumTicks && reloads <= MaximumReloads;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string_view text(reinterpret_cast<const char *>(data), size);
    bench::Scenario scenario;
    try {
        scenario = bench::ParseScenario(text, "fuzz.scn");
    } catch (const bench::ScenarioError &) {
        return 0;
    }
    if (!SmallEnough(scenario))
        return 0;

    bench::Bench bench(AVSTACK_MODULE_PATH);
    std::ostringstream failures;
    bench::ScenarioRunner runner(bench, failures);
    try {
        runner.Run(scenario);
    } catch (const bench::ScenarioError &) {
    }
    return 0;
}
