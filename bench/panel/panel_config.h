// Reading a panel.cfg as aircraft write it: its 2D windows, `[WindowNN]`,
// and its virtual-cockpit textures, `[VcockpitNN]`, with their gauge lines
//   gaugeNN=FILE!GAUGE, X, Y[, W[, H]]
// X and Y place the gauge's top-left corner, W and H size it, all in panel
// units (size_mm spans the section).
//
// Read as the host reads it, leniently: section names and keys in any case,
// spaces and tabs around names, commas and numbers, names with spaces, `//`
// and `;` starting a comment line or ending a value. Of a section the bench
// reads size_mm (W,H, or W alone: the height then follows the background
// bitmap, see panel_layout.h), pixel_size (a texture's pixels, W,H),
// background_color (R,G,B), file= and file_NNNN= (the background bitmap:
// file= if given, else the file_NNNN of the highest NNNN) and the gauge
// lines; htmlgaugeNN lines are counted, as gauges this bench does not run.
// Every other key (ident, position, zorder, window_pos, window_size, visible,
// texture, ...) and every other section ([Window Titles], [Views], [Color],
// [Default View], ...) is skipped unread. A line that cannot mean anything
// is a problem `FILE:LINE: reason` of its section: a PanelConfigError when
// that section is the one drawn, else a warning at most, since an
// aircraft's file holds sections made for other hosts (HTML gauges beside
// size_mm=0,0) that its panel maker cannot mend.
//
// Limits (a panel's numbers are far smaller; they keep pictures bounded):
// size_mm and pixel_size 1 to 8192 a side; X and Y -8192 to 8192; W and H
// 1 to 8192; colours 0 to 255.
//
// For `serve --panel` and `render --panel`:
//   PanelWindow window = ReadPanelConfig(path, section);  // or ParsePanelConfig(text, name, section)
//   PanelLayout layout = LayOutWindow(window, ModuleFileName(module), MeasureGauges(linkage, script),
//                                     ReadWindowBitmap(window, path));
//   PlaceWindowGauges(bench.GetPanel(), layout);  // after the scenario, if any
//   renderer.DrawPanelWindow(layout, bench.GetPanel().Placements(), bench.Selection());
// (window_bitmap.h, panel_layout.h, host/gauge_sizes.h, drawing/picture_renderer.h.)
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bench/base/error.h"
#include "bench/host/bitmap_file.h"

namespace bench {

class PanelConfigError : public BenchError {
public:
    explicit PanelConfigError(const std::string &message) : BenchError(message) {}
};

constexpr int PanelLargestSide = 8192;
constexpr std::size_t PanelConfigLargestFile = 4 << 20; // bytes

// One gauge line, as written.
struct PanelGauge {
    int number; // NN of gaugeNN
    int line;
    std::string file;  // before '!': a gauge file, without its extension
    std::string gauge; // after '!'
    int x, y;
    std::optional<int> width, height;
};

struct PanelSizeMm {
    int width;
    std::optional<int> height; // none for size_mm=W
    int line;
};

struct PanelPixelSize {
    int width, height;
};

// The background bitmap's name, as written after file= or file_NNNN=.
struct PanelBitmapName {
    std::string path;
    int line;
};

enum class PanelSectionKind { Window, Vcockpit };

// [Window00] or [Vcockpit01].
struct PanelSection {
    PanelSectionKind kind;
    int number;

    friend bool operator==(const PanelSection &, const PanelSection &) = default;
};

struct PanelWindow {
    std::string file_name; // as named in messages
    PanelSectionKind kind;
    int number; // NN of [WindowNN] or [VcockpitNN]
    int line;   // of its section header
    std::optional<PanelSizeMm> size_mm;
    std::optional<PanelPixelSize> pixel_size; // a virtual cockpit's texture
    std::optional<Rgb> background_colour;
    std::optional<PanelBitmapName> bitmap;
    std::vector<PanelGauge> gauges; // by number: the drawing order, the last on top
    int html_gauges = 0;            // htmlgaugeNN lines
    int gauge_lines = 0;            // gaugeNN lines, also those that could not be read
    // "FILE:LINE: reason" of each line that cannot mean anything, in order.
    std::vector<std::string> problems;
    // For the one chosen: what the reading of the file noted beside it, to
    // tell as warnings (other sections' problems, sections passed over).
    std::vector<std::string> warnings;

    PanelSection Section() const { return {kind, number}; }
};

struct PanelFile {
    std::string file_name;
    std::vector<PanelWindow> windows; // windows and virtual cockpits, in the file's order
    // Problems of no section of ours ("FILE:LINE: reason"), told as warnings.
    std::vector<std::string> warnings;
};

// Every section of the text, each with its problems; `file_name` names it in
// messages. Throws nothing for a line.
PanelFile ParsePanelFile(std::string_view text, std::string_view file_name);

// The section to show: the one asked for, or without one the lowest-numbered
// window that holds a gauge line, else the lowest-numbered virtual cockpit
// that does, passing over those with only HTML gauges (a warning names
// those it would have taken first). Throws naming the
// sections there are, saying that the section or file holds only HTML
// gauges, or with the chosen section's first problem (where none can be
// chosen, the first problem of a section that could be drawn). The copy returned
// carries the other sections' problems and those passed over as warnings.
PanelWindow ChooseWindow(const PanelFile &file, std::optional<PanelSection> section);

// Both in one step.
PanelWindow ParsePanelConfig(std::string_view text, std::string_view file_name,
                             std::optional<PanelSection> section = std::nullopt);
// Reads the file (at most PanelConfigLargestFile bytes, a plain file:
// never a pipe or device); messages name the path as given.
PanelWindow ReadPanelConfig(const std::filesystem::path &path, std::optional<PanelSection> section = std::nullopt);

// "Window00", "Vcockpit01".
std::string SectionName(PanelSection section);
std::string WindowName(int number);

} // namespace bench
