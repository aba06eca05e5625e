// panel.cfg reading on arbitrary text: every window and virtual cockpit
// parsed, the section to show chosen, each background bitmap's name checked
// for leading out of the folder, and each section laid out against the
// module's own gauges (the module's sources are compiled in; only their
// tables are read), without a bitmap and, where it names one, with bitmaps
// of extreme shapes. A problem must be a PanelConfigError naming the file,
// and the line where the reader has one; a layout must come out finite, with
// every box of positive size.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "bench/host/gauge_sizes.h"
#include "bench/host/resource_script.h"
#include "bench/panel/panel_config.h"
#include "bench/panel/panel_layout.h"
#include "bench/panel/window_bitmap.h"
#include "module/linkage.h"

namespace {

constexpr std::string_view FileName = "panel.cfg";

[[noreturn]] void Fault(const char *what, std::string_view detail)
{
    std::fprintf(stderr, "panel.cfg fault: %s: %.*s\n", what, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

// "panel.cfg:LINE: reason".
void CheckNamesLine(std::string_view message)
{
    std::size_t at = FileName.size() + 1;
    bool named = message.substr(0, at) == "panel.cfg:" && at < message.size() && std::isdigit(message[at]);
    while (named && at < message.size() && std::isdigit(message[at]))
        ++at;
    if (!named || message.substr(at, 2) != ": ")
        Fault("an error without file and line", message);
}

bool Finite(const bench::PanelRect &rect)
{
    return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) && std::isfinite(rect.height);
}

void CheckLayout(const bench::PanelLayout &layout)
{
    if (!(std::isfinite(layout.width) && std::isfinite(layout.height) && layout.width >= 0 && layout.height >= 0))
        Fault("a window size that is not finite and positive", "layout");
    for (const bench::PanelEntry &entry : layout.entries)
        if (!Finite(entry.rect) || !(entry.rect.width > 0 && entry.rect.height > 0))
            Fault("a gauge box that is not finite or not of positive size", entry.line.gauge);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::vector<bench::ModuleGauge> gauges =
        bench::MeasureGauges(Linkage, bench::ResourceScript::Load(bench::SourceResourceScript()));

    std::string_view text(reinterpret_cast<const char *>(data), size);
    bench::PanelFile file;
    try {
        file = bench::ParsePanelFile(text, FileName);
    } catch (const bench::PanelConfigError &error) {
        CheckNamesLine(error.what());
        return 0;
    }
    // A line's problem belongs to its section; the rest name the file.
    for (const bench::PanelWindow &window : file.windows)
        for (const std::string &problem : window.problems)
            CheckNamesLine(problem);
    for (const std::string &warning : file.warnings)
        CheckNamesLine(warning);
    try {
        for (const std::string &warning : bench::ChooseWindow(file, std::nullopt).warnings)
            if (!warning.starts_with("panel.cfg:"))
                Fault("a warning without the file", warning);
    } catch (const bench::PanelConfigError &error) {
        if (!std::string_view(error.what()).starts_with("panel.cfg: "))
            CheckNamesLine(error.what());
    }
    // Bitmaps of the largest side, one pixel tall and one pixel wide.
    static const std::shared_ptr<const bench::Bitmap> shapes[] = {
        std::make_shared<const bench::Bitmap>(bench::Bitmap{{}, {}, bench::PanelLargestSide, 1, {}}),
        std::make_shared<const bench::Bitmap>(bench::Bitmap{{}, {}, 1, bench::PanelLargestSide, {}}),
    };
    for (const bench::PanelWindow &window : file.windows) {
        std::vector<std::shared_ptr<const bench::Bitmap>> bitmaps{nullptr};
        if (window.bitmap) {
            try {
                std::filesystem::path path = bench::BitmapPathInFolder(window);
                bool inside = !path.empty() && !path.has_root_path() &&
                              std::none_of(path.begin(), path.end(), [](const std::filesystem::path &part) {
                                  return part == ".." || part.string().find_first_of("\\:") != std::string::npos;
                              });
                if (!inside)
                    Fault("a bitmap path leading out of the folder", window.bitmap->path);
                bitmaps.insert(bitmaps.end(), std::begin(shapes), std::end(shapes));
            } catch (const bench::PanelConfigError &error) {
                CheckNamesLine(error.what());
            }
        }
        for (const std::shared_ptr<const bench::Bitmap> &bitmap : bitmaps) {
            try {
                CheckLayout(bench::LayOutWindow(window, "avstack", gauges, bitmap));
            } catch (const bench::PanelConfigError &error) {
                CheckNamesLine(error.what());
            }
        }
    }
    return 0;
}
