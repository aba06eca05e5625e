#include "bench/panel/panel_layout.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace bench {

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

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

} // namespace

PanelLayout LayOutWindow(const PanelWindow &window, std::string_view module_file,
                         std::span<const ModuleGauge> gauges, std::shared_ptr<const Bitmap> bitmap)
{
    PanelLayout layout{0, 0, {}, window.background_colour, std::move(bitmap)};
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
