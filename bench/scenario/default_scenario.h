// The bench's built-in scenario: every gauge placed, plausible readings set,
// a few ticks run. `show` prints what it leaves on the panel.
#pragma once

#include <string_view>

namespace bench {

std::string_view DefaultScenarioText();
constexpr const char *DefaultScenarioName = "<default scenario>";

} // namespace bench
