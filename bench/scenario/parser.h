// Reads scenario text into commands. A line that cannot be read is an error
// "FILE:LINE: what is wrong"; nothing is skipped silently.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "bench/scenario/language.h"

namespace bench {

class ScenarioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// `file` names the text in messages.
Scenario ParseScenario(std::string_view text, const std::string &file);
Scenario ReadScenarioFile(const std::filesystem::path &path);

// Placement names that would make an `expect` or `render` line ambiguous.
bool IsReservedPlacementName(std::string_view name);

} // namespace bench
