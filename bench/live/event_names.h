// The bench's names for the key events the gauges send or their areas carry.
#pragma once

#include <cstdint>
#include <string_view>

namespace bench::live {

// The event's name; empty for an event the bench has no name for.
std::string_view EventName(uint32_t event);

} // namespace bench::live
