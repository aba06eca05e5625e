/*
 * Lays the placed gauges out in two columns. It first settles an order, listed gauges by the row
 * table and the others after them, then walks that order once with a running y for each column.
 * The picture's size follows from where the columns end. Slots point into `placements`, which must
 * outlive the plan.
 */
#include "bench/drawing/stack_layout.h"

#include <algorithm>
#include <set>
#include <string>

namespace bench::drawing {

StackPlan PlanStack(const std::vector<Placement> &placements, const GaugeSizeOf &size, const StackMeasures &measures)
{
    // Names are compared by content and the first match wins, so a listed gauge placed twice gets
    // one slot.
    auto first_placement = [&](std::string_view gauge) -> const Placement * {
        for (const Placement &placement : placements)
            if (placement.gauge != nullptr && placement.gauge->name != nullptr && gauge == placement.gauge->name)
                return &placement;
        return nullptr;
    };

    std::vector<std::pair<const Placement *, StackColumn>> order;
    std::set<std::string> listed;
    for (const StackRow &row : StackRows) {
        listed.insert(row.gauge);
        if (const Placement *placement = first_placement(row.gauge))
            order.emplace_back(placement, row.column);
    }
    std::set<const GaugeHeader *> seen;
    for (const Placement &placement : placements) {
        std::string name = placement.gauge != nullptr && placement.gauge->name != nullptr ? placement.gauge->name : "";
        // Unlisted gauges are told apart by header address, not by name.
        if (!listed.contains(name) && seen.insert(placement.gauge).second)
            order.emplace_back(&placement, StackColumn::Side);
    }

    StackPlan plan{0, 0, {}};
    double centre_x = measures.margin;
    double side_x = centre_x + measures.centre_width + measures.column_gap;
    double centre_y = measures.margin, side_y = measures.margin;
    bool side_used = false;
    for (auto [placement, column] : order) {
        auto [width, height] = size(*placement);
        bool centre = column == StackColumn::Centre;
        double slot_width = centre ? measures.centre_width : measures.side_width;
        // Keeps the proportions: 300 x 100 in a 600 wide column becomes 600 x 200. A zero width
        // gives zero height instead of a division by zero.
        double slot_height = width > 0 ? height * slot_width / width : 0;
        double &y = centre ? centre_y : side_y;
        plan.slots.push_back({placement, centre ? centre_x : side_x, y, slot_width, slot_height});
        y += slot_height + measures.row_gap;
        side_used = side_used || !centre;
    }
    double right = side_used ? side_x + measures.side_width : centre_x + measures.centre_width;
    plan.width = right + measures.margin;
    // Each y stands one row gap past its column's last slot, so that gap comes off: a single 200
    // high slot leaves y at 254, and 254 - 14 + 40 gives 280.
    plan.height = std::max(centre_y, side_y) - measures.row_gap + measures.margin;
    return plan;
}

} // namespace bench::drawing
