// Scenario files on arbitrary text: the parser, and the runner on a fresh
// bench with the module loaded. A text the bench cannot use must end in a
// ScenarioError naming file and line; anything else escaping is a fault.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string_view>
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
    uint32_t largest_buffer = 0;
    for (const bench::ScenarioLine &line : scenario.lines) {
        if (const auto *tick = std::get_if<bench::TickCommand>(&line.command))
            ticks += tick->count;
        else if (const auto *buffer = std::get_if<bench::BufferCommand>(&line.command))
            largest_buffer = std::max(largest_buffer, buffer->bytes);
        else if (std::holds_alternative<bench::ReloadCommand>(line.command))
            ++reloads;
    }
    return ticks <= MaximumTicks && reloads <= MaximumReloads && largest_buffer <= MaximumBuffer;
}

// Every refusal names the file and the line: "fuzz.scn:LINE: ...".
void CheckNamesFileAndLine(const bench::ScenarioError &error)
{
    std::string_view message = error.what();
    std::string_view file = "fuzz.scn:";
    std::size_t at = file.size();
    bool named = message.substr(0, at) == file && at < message.size() && std::isdigit(message[at]);
    while (named && at < message.size() && std::isdigit(message[at]))
        ++at;
    if (!named || message.substr(at, 2) != ": ") {
        std::fprintf(stderr, "scenario fault: an error without file and line: %s\n", error.what());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string_view text(reinterpret_cast<const char *>(data), size);
    bench::Scenario scenario;
    try {
        scenario = bench::ParseScenario(text, "fuzz.scn");
    } catch (const bench::ScenarioError &error) {
        CheckNamesFileAndLine(error);
        return 0;
    }
    if (!SmallEnough(scenario))
        return 0;

    bench::Bench bench(AVSTACK_MODULE_PATH);
    std::ostringstream failures;
    bench::ScenarioRunner runner(bench, failures);
    try {
        runner.Run(scenario);
    } catch (const bench::ScenarioError &error) {
        CheckNamesFileAndLine(error);
    }
    return 0;
}
