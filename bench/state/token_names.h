// What the bench's simulation holds in each host variable the gauges name,
// in plain words. Scenario files and reports name tokens by number.
#pragma once

#include <cstdint>
#include <string_view>

namespace bench {

// Empty for a token whose role the bench does not know.
std::string_view TokenMeaning(uint32_t token);

} // namespace bench
