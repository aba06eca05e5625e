// The avionics stack as it stands in a cockpit: the radios one above the
// other at one common width, the fuel computer in a column beside them.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "bench/panel/panel.h"

namespace bench::drawing {

enum class StackColumn { Centre, Side };

struct StackRow {
    const char *gauge;
    StackColumn column;
};

// Top to bottom. A gauge not listed goes to the side column, below these.
constexpr StackRow StackRows[] = {
    // gauge              column
    {"RadioAudio",        StackColumn::Centre},
    {"RadioCom1Nav1_1",   StackColumn::Centre},
    {"RadioCom2Nav2",     StackColumn::Centre},
    {"RadioCom1Nav1",     StackColumn::Centre},
    {"RadioAdf",          StackColumn::Centre},
    {"RadioDME",          StackColumn::Centre},
    {"RadioTrans",        StackColumn::Centre},
    {"FuelFlow",          StackColumn::Side},
};

// Panel units: pixels of the stack picture at scale 1.
struct StackMeasures {
    double margin = 40;
    double centre_width = 600;
    double side_width = 300;
    double column_gap = 40;
    double row_gap = 14;
};

struct StackSlot {
    const Placement *placement;
    double x, y, width, height;
};

struct StackPlan {
    double width, height;
    std::vector<StackSlot> slots;
};

// Each gauge's first placement, scaled to its column's width; gauges not
// placed leave no gap. `size` gives a placement's size in gauge pixels.
using GaugeSizeOf = std::function<std::pair<double, double>(const Placement &)>;
StackPlan PlanStack(const std::vector<Placement> &placements, const GaugeSizeOf &size,
                    const StackMeasures &measures = {});

} // namespace bench::drawing
