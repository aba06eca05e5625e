// Where each gauge line of a panel.cfg section stands in its picture, and
// whether it is one of the module's gauges. A window's picture is in panel
// units (its size_mm spans it); a virtual cockpit's is its texture, in
// pixel_size pixels, onto which its size_mm is stretched.
//
// Gauge sizes: a line with W and H takes them. For the module's gauges, W
// alone gives the height from the gauge's own aspect (its root bitmap), and
// without W the gauge is its default size wide. A gauge of another file
// has no known aspect: W alone makes a square, and without W it is
// ForeignGaugeSide units square.
//
// What a layout quietly makes of a line it can draw, it says in warnings,
// each "FILE:LINE: ..." or "FILE: ...": no line naming the module's file
// (every gauge then an outlined box), a gauge of another file without a
// width (drawn ForeignGaugeSide square), and a gauge wholly or partly outside
// the section (the picture ends at its edges: what lies past them is not
// drawn, in render as in the live page).
//
// The section's size in panel units: size_mm=W,H. With size_mm=W alone the
// height follows the background bitmap's aspect, else (a virtual cockpit)
// pixel_size's, else it is as tall as the gauges reach from 0. Without
// size_mm it is the bitmap's size in pixels, else pixel_size, else as large
// as the gauges reach from (0, 0). A height past PanelLargestSide is an
// error naming the size_mm line.
#pragma once

#include <memory>
#include <optional>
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
    double width, height;            // the picture's units: panel units, or a texture's pixels
    std::vector<PanelEntry> entries; // drawing order, the last on top
    // The section's own background under the gauges: the colour over the
    // whole picture, then the bitmap stretched to it, pure black
    // transparent. With neither the bench paints its own panel.
    std::optional<Rgb> background_colour;
    std::shared_ptr<const Bitmap> background_bitmap;
    std::vector<std::string> warnings; // the file's own first, then in the gauges' order
    std::string size_line; // "FILE:LINE" of the line that sizes it (size_mm, else the section's), for messages
};

// `module_file` is the module's file name without its extension; a line's
// FILE matches it ignoring case, as Windows does. A line naming this module
// and a gauge it lacks is a PanelConfigError "FILE:LINE: ..." naming the
// gauges it has. `bitmap` is the window's background (window_bitmap.h).
PanelLayout LayOutWindow(const PanelWindow &window, std::string_view module_file,
                         std::span<const ModuleGauge> gauges, std::shared_ptr<const Bitmap> bitmap = nullptr);

// Places each of the window's gauges of this module that has no placement
// yet (named after its gauge), then ticks once if it placed any, so that the
// window can be drawn from the panel's placements.
void PlaceWindowGauges(Panel &panel, const PanelLayout &layout);

// "avstack" for .../avstack.so or avstack.dll.
std::string ModuleFileName(const std::filesystem::path &module);

} // namespace bench
