// Where each gauge line of a panel window stands, in panel units (the
// window's size_mm spans it), and whether it is one of the module's gauges.
//
// Sizes: a line with W and H takes them. For the module's gauges, W alone
// gives the height from the gauge's own aspect (its root bitmap), and
// without W the gauge is its default size wide. A gauge of another file
// has no known aspect: W alone makes a square, and without W it is
// ForeignGaugeSide units square. A window without size_mm is as large as
// its gauges reach from (0, 0).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bench/host/gauge_sizes.h"
#include "bench/panel/panel.h"
#include "bench/panel/panel_config.h"

namespace bench {

constexpr double ForeignGaugeSide = 100;

struct PanelRect {
    double x, y, width, height;
};

struct PanelEntry {
    PanelGauge line;
    bool ours;              // the module's gauge, else an outlined box
    PanelRect rect;
};

struct PanelLayout {
    double width, height;            // panel units
    std::vector<PanelEntry> entries; // drawing order, the last on top
};

// `module_file` is the module's file name without its extension; a line's
// FILE matches it ignoring case, as Windows does. A line naming this module
// and a gauge it lacks is a PanelConfigError "FILE:LINE: ..." naming the
// gauges it has.
PanelLayout LayOutWindow(const PanelWindow &window, std::string_view module_file,
                         std::span<const ModuleGauge> gauges);

// Places each of the window's gauges of this module that has no placement
// yet (named after its gauge), then ticks once if it placed any, so that the
// window can be drawn from the panel's placements.
void PlaceWindowGauges(Panel &panel, const PanelLayout &layout);

// "avstack" for .../avstack.so or avstack.dll.
std::string ModuleFileName(const std::filesystem::path &module);

} // namespace bench
