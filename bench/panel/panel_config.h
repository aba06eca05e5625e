// Reading a panel.cfg for one window: the `[WindowNN]` sections, their
// `size_mm`, `position` and `window_size`, and their gauge lines
//   gaugeNN=FILE!GAUGE, X, Y[, W[, H]]
// X and Y place the gauge's top-left corner, W and H size it, all in panel
// units (size_mm spans the window). Section names and keys ignore case, as
// the file's readers on Windows do; `//` and `;` start a comment line, and a
// `//` after a value ends it. Keys the bench does not use, and every section
// other than a window, are skipped unread. Every problem with what the bench
// reads is a PanelConfigError whose message is `FILE:LINE: reason`.
// position and window_size place the window on the screen: they are read
// and checked, and the picture of a window leaves them aside.
//
// Limits (a panel's numbers are far smaller; they keep pictures bounded):
// size_mm 1 to 8192 a side; X and Y -8192 to 8192; W and H 1 to 8192;
// position 0 to 8; window_size two fractions above 0 and at most 1.
//
// For `serve --panel` and `render --panel`:
//   PanelWindow window = ReadPanelConfig(path, number);  // or ParsePanelConfig(text, name, number)
//   PanelLayout layout = LayOutWindow(window, ModuleFileName(module), MeasureGauges(linkage, script));
//   PlaceWindowGauges(bench.GetPanel(), layout);  // after the scenario, if any
//   renderer.DrawPanelWindow(layout, bench.GetPanel().Placements(), bench.Selection());
// (panel_layout.h, host/gauge_sizes.h, drawing/picture_renderer.h.)
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

class PanelConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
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
    int width, height;
};

struct PanelWindowSize {
    double width, height; // fractions of the screen
};

struct PanelWindow {
    std::string file_name; // as named in messages
    int number;            // NN of [WindowNN]
    int line;              // of its section header
    std::optional<PanelSizeMm> size_mm;
    std::optional<int> position;
    std::optional<PanelWindowSize> window_size;
    std::vector<PanelGauge> gauges; // by number: the drawing order, the last on top
};

struct PanelFile {
    std::string file_name;
    std::vector<PanelWindow> windows; // in the file's order
};

// Every window of the text; `file_name` names it in messages.
PanelFile ParsePanelFile(std::string_view text, std::string_view file_name);

// The window to show: [Window`number`], or without one the lowest-numbered
// window that holds a gauge. Throws naming the windows there are.
const PanelWindow &ChooseWindow(const PanelFile &file, std::optional<int> number);

// Both in one step.
PanelWindow ParsePanelConfig(std::string_view text, std::string_view file_name,
                             std::optional<int> window = std::nullopt);
// Reads the file (at most PanelConfigLargestFile bytes); messages name the path as given.
PanelWindow ReadPanelConfig(const std::filesystem::path &path, std::optional<int> window = std::nullopt);

// "Window00".
std::string WindowName(int number);

} // namespace bench
