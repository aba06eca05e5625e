// The texts the bench shows for the tooltip ids the gauges carry.
#pragma once

#include <cstdint>
#include <string_view>

namespace bench {

// The text of a tooltip id; empty when the bench knows none.
std::string_view TooltipText(uint32_t id);

} // namespace bench
