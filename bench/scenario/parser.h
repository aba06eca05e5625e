// Reads scenario text into commands. A line that cannot be read is an error
// "FILE:LINE: what is wrong"; nothing is skipped silently.
#pragma once

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "bench/base/error.h"
#include "bench/scenario/language.h"

namespace bench {

class ScenarioError : public BenchError {
public:
    explicit ScenarioError(const std::string &message) : BenchError(message) {}
};

// A scenario file is at most this large (the built-in flight, four minutes,
// is 5 kB); a larger one, a pipe or a device is refused, never read whole.
constexpr std::size_t ScenarioLargestFile = 4 << 20; // bytes

// `file` names the text in messages.
Scenario ParseScenario(std::string_view text, const std::string &file);
// The file's text; throws ScenarioError "cannot read the scenario file ..."
// or "FILE: larger than 4 MiB; ...".
std::string ReadScenarioText(const std::filesystem::path &path);
Scenario ReadScenarioFile(const std::filesystem::path &path);

// Placement names that would make an `expect` or `render` line ambiguous.
bool IsReservedPlacementName(std::string_view name);

} // namespace bench
