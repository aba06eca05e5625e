// Parts of the gauges' faces the live panel marks that neither the module's
// areas nor the bench's cockpit knobs stand for: the controls a face draws
// that nothing works, so that the page can say so instead of staying silent,
// and the lit displays the page keeps at their own brightness when the panel
// lighting is dimmed.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace bench::live {

struct UnworkedControl {
    const char *gauge;           // the module's gauge it is drawn on
    const char *label;           // as a panel maker reads it
    int32_t x, y, width, height; // gauge pixels
    const char *why = nullptr;   // what the gauge shows instead, where it reads something near it
};

// A lit window the gauge draws from something other than its strings (which
// are displays of their own): the drum radios' seven-segment figures.
struct DisplayWindow {
    const char *gauge;
    int32_t x, y, width, height; // gauge pixels
};

std::span<const UnworkedControl> UnworkedControls();
std::span<const DisplayWindow> DisplayWindows();

} // namespace bench::live
