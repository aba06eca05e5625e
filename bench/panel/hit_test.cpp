#include "bench/panel/hit_test.h"

namespace bench {

bool PlacedArea::Contains(int32_t point_x, int32_t point_y) const
{
    if (whole_gauge)
        return true;
    int64_t dx = int64_t{point_x} - x, dy = int64_t{point_y} - y;
    return dx >= 0 && dx < width && dy >= 0 && dy < height;
}

std::vector<PlacedArea> PlaceMouseAreas(const MouseArea *list)
{
    std::vector<PlacedArea> areas;
    if (list == nullptr)
        return areas;
    // The open parents' corners: children are relative to a nested parent.
    std::vector<std::size_t> open;
    for (int i = 0; i < MaximumMouseRows && list[i].kind != EndOfList; ++i) {
        const MouseArea &row = list[i];
        if (row.kind == ParentEnd) {
            if (!open.empty())
                open.pop_back();
            continue;
        }
        if (row.kind != ParentBegin && row.kind != ChildArea)
            continue;
        int depth = static_cast<int>(open.size());
        PlacedArea area{&row, row.x, row.y, row.width, row.height, depth, false};
        if (depth >= 2) {
            const PlacedArea &parent = areas[open.back()];
            area.x += parent.x;
            area.y += parent.y;
        }
        if (depth == 0 && row.kind == ParentBegin && row.width == 0 && row.height == 0 && row.x == 0 && row.y == 0)
            area.whole_gauge = true;
        areas.push_back(area);
        if (row.kind == ParentBegin)
            open.push_back(areas.size() - 1);
    }
    return areas;
}

namespace {

template <class Accept>
const PlacedArea *Innermost(const std::vector<PlacedArea> &areas, int32_t x, int32_t y, Accept accept)
{
    const PlacedArea *best = nullptr;
    for (const PlacedArea &area : areas)
        if (accept(*area.row) && area.Contains(x, y) && (best == nullptr || area.depth > best->depth))
            best = &area;
    return best;
}

} // namespace

const MouseArea *ClickTarget(const MouseArea *list, int32_t x, int32_t y)
{
    auto areas = PlaceMouseAreas(list);
    const PlacedArea *hit = Innermost(areas, x, y, [](const MouseArea &row) { return row.kind == ChildArea; });
    return hit != nullptr ? hit->row : nullptr;
}

Hover HoverAt(const MouseArea *list, int32_t x, int32_t y)
{
    auto areas = PlaceMouseAreas(list);
    Hover hover;
    if (auto *area = Innermost(areas, x, y, [](const MouseArea &row) { return row.cursor != NoCursor; }))
        hover.cursor = area->row->cursor;
    if (auto *area = Innermost(areas, x, y, [](const MouseArea &row) { return row.tooltip != 0; }))
        hover.tooltip = area->row->tooltip;
    return hover;
}

} // namespace bench
