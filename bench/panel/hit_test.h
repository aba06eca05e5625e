// Finding what a point of a gauge hits in its mouse-area list. Boxes are
// half-open (x in [x, x + width)); children of a nested parent are placed
// relative to its top-left corner; the whole-gauge parent's box (0, 0, 0, 0)
// covers the whole gauge. Where areas nest, the innermost one wins.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "module/host_interface.h"

namespace bench {

// A row's box in gauge pixels, and how deep the row nests (the whole-gauge
// parent is 0, its items 1, a nested parent's items 2).
struct PlacedArea {
    const MouseArea *row;
    int32_t x, y, width, height;
    int depth;
    bool whole_gauge;

    bool Contains(int32_t point_x, int32_t point_y) const;
};

// The list's parents and children with their boxes in gauge pixels. Stops at
// the end of the list, or after MaximumRows rows.
std::vector<PlacedArea> PlaceMouseAreas(const MouseArea *list);
constexpr int MaximumMouseRows = 512;

// The innermost child area that holds the point, or null.
const MouseArea *ClickTarget(const MouseArea *list, int32_t x, int32_t y);

struct Hover {
    std::optional<uint32_t> cursor;  // that of the innermost area holding the point that has one
    std::optional<uint32_t> tooltip; // the same for tooltips
};
Hover HoverAt(const MouseArea *list, int32_t x, int32_t y);

} // namespace bench
