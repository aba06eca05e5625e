#include "bench/panel/panel_layout.h"

#include <algorithm>
#include <cctype>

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
                         std::span<const ModuleGauge> gauges)
{
    PanelLayout layout{0, 0, {}};
    for (const PanelGauge &line : window.gauges) {
        bool ours = SameIgnoringCase(line.file, module_file);
        PanelRect rect = ours ? OurRect(line, FindGauge(window, line, module_file, gauges)) : ForeignRect(line);
        layout.entries.push_back({line, ours, rect});
        layout.width = std::max(layout.width, rect.x + rect.width);
        layout.height = std::max(layout.height, rect.y + rect.height);
    }
    if (window.size_mm) {
        layout.width = window.size_mm->width;
        layout.height = window.size_mm->height;
    }
    layout.width = std::max(layout.width, 1.0);
    layout.height = std::max(layout.height, 1.0);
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
