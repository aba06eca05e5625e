#include "bench/panel/panel_layout.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "bench/base/letter_case.h"

namespace bench {

namespace {

const ModuleGauge &FindGauge(const PanelWindow &window, const PanelGauge &line, std::string_view module_file,
                             std::span<const ModuleGauge> gauges)
{
    for (const ModuleGauge &gauge : gauges)
        if (gauge.name == line.gauge)
            return gauge;
    std::string names;
    for (const ModuleGauge &gauge : gauges)
        names += (names.empty() ? "" : ", ") + gauge.name;
    throw PanelConfigError(window.file_name + ":" + std::to_string(line.line) + ": " + std::string(module_file) +
                           " has no gauge " + line.gauge + "; its gauges are " + names);
}

PanelRect OurRect(const PanelGauge &line, const ModuleGauge &gauge)
{
    double aspect = gauge.width > 0 ? static_cast<double>(gauge.height) / gauge.width : 1.0;
    double width = line.width ? *line.width : gauge.default_size > 0 ? gauge.default_size : gauge.width;
    double height = line.height ? *line.height : width * aspect;
    return {static_cast<double>(line.x), static_cast<double>(line.y), width, height};
}

PanelRect ForeignRect(const PanelGauge &line)
{
    double width = line.width.value_or(ForeignGaugeSide);
    double height = line.height ? *line.height : width;
    return {static_cast<double>(line.x), static_cast<double>(line.y), width, height};
}

// "900", "99.2": panel units as a message gives them.
std::string UnitsText(double units)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", units);
    std::string shown = text;
    if (shown.ends_with(".0"))
        shown.resize(shown.size() - 2);
    return shown;
}

std::string LineName(const PanelGauge &line) { return line.file + "!" + line.gauge; }

// When no line names the module's file, every gauge is an outlined box: the
// file names the lines do name are what to compare it with, those whose
// gauges the module has first, then the most named.
std::optional<std::string> NoLineNamesTheModule(const PanelWindow &window, std::string_view module_file,
                                                std::span<const ModuleGauge> gauges)
{
    if (window.gauges.empty())
        return std::nullopt;
    struct Named {
        std::string file; // as its first line spells it
        int lines;
        bool all_of_this_module; // every gauge it names is one the module has
    };
    std::vector<Named> named;
    for (const PanelGauge &line : window.gauges) {
        if (SameIgnoringCase(line.file, module_file))
            return std::nullopt;
        bool known = std::any_of(gauges.begin(), gauges.end(),
                                 [&](const ModuleGauge &gauge) { return gauge.name == line.gauge; });
        auto same = std::find_if(named.begin(), named.end(),
                                 [&](const Named &file) { return SameIgnoringCase(file.file, line.file); });
        if (same == named.end()) {
            named.push_back({line.file, 1, known});
        } else {
            ++same->lines;
            same->all_of_this_module = same->all_of_this_module && known;
        }
    }
    // Files of this module's gauges first: most likely the module under another name.
    std::stable_sort(named.begin(), named.end(), [](const Named &a, const Named &b) {
        return a.all_of_this_module != b.all_of_this_module ? a.all_of_this_module : a.lines > b.lines;
    });
    constexpr std::size_t FilesNamed = 3;
    std::string text = window.file_name + ": no gauge line names " + std::string(module_file) + "; ";
    for (std::size_t i = 0; i < std::min(named.size(), FilesNamed); ++i) {
        const Named &file = named[i];
        text += (i == 0 ? "" : ", ") + std::to_string(file.lines) +
                (i == 0 ? (file.lines == 1 ? " line names " : " lines name ") : (file.lines == 1 ? " names " : " name ")) +
                file.file + (file.all_of_this_module ? " (gauges this module has)" : "");
    }
    if (named.size() > FilesNamed)
        text += ", and lines name " + std::to_string(named.size() - FilesNamed) +
                (named.size() - FilesNamed == 1 ? " other file" : " other files");
    return text + "; a line names its module's file without the extension, so every gauge here is drawn as an "
                  "outlined box";
}

// The edges of the section, in panel units, that a rectangle reaches past.
std::vector<const char *> EdgesPassed(const PanelRect &rect, double width, double height)
{
    constexpr double Slack = 1e-6; // a gauge that ends on the edge is inside
    std::vector<const char *> edges;
    if (rect.x < -Slack)
        edges.push_back("left");
    if (rect.y < -Slack)
        edges.push_back("top");
    if (rect.x + rect.width > width + Slack)
        edges.push_back("right");
    if (rect.y + rect.height > height + Slack)
        edges.push_back("bottom");
    return edges;
}

bool WhollyOutside(const PanelRect &rect, double width, double height)
{
    return rect.x + rect.width <= 0 || rect.y + rect.height <= 0 || rect.x >= width || rect.y >= height;
}

// Where the bench draws a line otherwise than the host would: a size it
// has to guess, and a gauge that the section's edges cut.
void WarnOfLine(const PanelWindow &window, const PanelEntry &entry, double width, double height,
                std::vector<std::string> &warnings)
{
    std::string where = window.file_name + ":" + std::to_string(entry.line.line) + ": " + LineName(entry.line);
    if (!entry.ours && !entry.line.width)
        warnings.push_back(where + " gives no size, and the bench cannot know another file's: it is drawn as a " +
                           UnitsText(ForeignGaugeSide) + " x " + UnitsText(ForeignGaugeSide) + " box");
    std::string section = std::string(window.kind == PanelSectionKind::Window ? "the window" : "the virtual cockpit");
    std::string size = " (" + UnitsText(width) + " x " + UnitsText(height) + ")";
    if (WhollyOutside(entry.rect, width, height)) {
        warnings.push_back(where + " lies outside " + section + size + ": it is not drawn");
        return;
    }
    std::vector<const char *> edges = EdgesPassed(entry.rect, width, height);
    if (edges.empty())
        return;
    std::string named;
    for (std::size_t i = 0; i < edges.size(); ++i)
        named += std::string(i == 0 ? "" : i + 1 == edges.size() ? " and " : ", ") + edges[i];
    warnings.push_back(where + " reaches past " + section + "'s " + named + (edges.size() == 1 ? " edge" : " edges") +
                       size + ": the part past it is not drawn");
}

} // namespace

PanelLayout LayOutWindow(const PanelWindow &window, std::string_view module_file,
                         std::span<const ModuleGauge> gauges, std::shared_ptr<const Bitmap> bitmap)
{
    PanelLayout layout{0, 0, {}, window.background_colour, std::move(bitmap)};
    layout.size_line = window.file_name + ":" + std::to_string(window.size_mm ? window.size_mm->line : window.line);
    double reach_width = 0, reach_height = 0; // panel units
    for (const PanelGauge &line : window.gauges) {
        bool ours = SameIgnoringCase(line.file, module_file);
        PanelRect rect = ours ? OurRect(line, FindGauge(window, line, module_file, gauges)) : ForeignRect(line);
        layout.entries.push_back({line, ours, rect});
        reach_width = std::max(reach_width, rect.x + rect.width);
        reach_height = std::max(reach_height, rect.y + rect.height);
    }

    // Whose shape a section takes without size_mm, and whose aspect size_mm=W follows.
    const Bitmap *shown = layout.background_bitmap.get();
    std::optional<PanelPixelSize> texture = window.kind == PanelSectionKind::Vcockpit ? window.pixel_size
                                                                                       : std::nullopt;
    std::optional<PanelPixelSize> shape = shown != nullptr ? PanelPixelSize{shown->width, shown->height} : texture;
    double width = reach_width, height = reach_height;
    if (window.size_mm) {
        width = window.size_mm->width;
        if (window.size_mm->height)
            height = *window.size_mm->height;
        else if (shape)
            height = width * shape->height / shape->width;
        if (height > PanelLargestSide)
            throw PanelConfigError(window.file_name + ":" + std::to_string(window.size_mm->line) +
                                   ": size_mm=" + std::to_string(window.size_mm->width) + " takes its height from " +
                                   (shown != nullptr ? "the background bitmap's" : "pixel_size's") + " " +
                                   std::to_string(shape->width) + " x " + std::to_string(shape->height) +
                                   ", which makes it " + std::to_string(static_cast<long long>(std::ceil(height))) +
                                   " tall, more than " + std::to_string(PanelLargestSide));
    } else if (shape) {
        width = shape->width;
        height = shape->height;
    }
    layout.width = std::max(width, 1.0);
    layout.height = std::max(height, 1.0);

    if (std::optional<std::string> unnamed = NoLineNamesTheModule(window, module_file, gauges))
        layout.warnings.push_back(*unnamed);
    for (const PanelEntry &entry : layout.entries)
        WarnOfLine(window, entry, layout.width, layout.height, layout.warnings);

    // A texture: the panel stretched onto its pixels.
    if (texture) {
        double across = texture->width / layout.width, down = texture->height / layout.height;
        for (PanelEntry &entry : layout.entries)
            entry.rect = {entry.rect.x * across, entry.rect.y * down, entry.rect.width * across,
                          entry.rect.height * down};
        layout.width = texture->width;
        layout.height = texture->height;
    }
    return layout;
}

void PlaceWindowGauges(Panel &panel, const PanelLayout &layout)
{
    bool placed = false;
    for (const PanelEntry &entry : layout.entries) {
        const std::vector<Placement> &placements = panel.Placements();
        bool there = std::any_of(placements.begin(), placements.end(), [&](const Placement &placement) {
            return placement.gauge->name != nullptr && entry.line.gauge == placement.gauge->name;
        });
        if (!entry.ours || there)
            continue;
        std::string name = entry.line.gauge;
        while (panel.Find(name) != nullptr)
            name += "_panel";
        panel.Place(entry.line.gauge, name);
        placed = true;
    }
    if (placed)
        panel.Tick(1);
}

std::string ModuleFileName(const std::filesystem::path &module) { return module.stem().string(); }

} // namespace bench
