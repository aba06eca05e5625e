// Builders for mouse-area rows, one per row shape, so that each row of a
// gauge's list is one line.
#pragma once

#include <cstdint>

#include "module/host_interface.h"

// Flags of a child row: the left button; children of a nested parent add 0x00200000.
constexpr uint32_t ChildAreaFlags = MouseLeftButton;
constexpr uint32_t NestedChildAreaFlags = MouseLeftButton | 0x00200000;

// Cursor kinds the gauges use.
constexpr uint32_t CursorUp = 1;     // upper halves, right-hand areas
constexpr uint32_t CursorDown = 2;   // lower halves, left-hand areas
constexpr uint32_t CursorButton = 5; // push buttons

// The whole-gauge parent: box (0, 0, 0, 0) stands for the whole gauge.
constexpr MouseArea GaugeParentRow(uint32_t tooltip = 0)
{
    return MouseArea{.kind = ParentBegin, .x = 0, .y = 0, .width = 0, .height = 0, .cursor = NoCursor,
                     .tooltip = tooltip, .flags = 0, .event = 0, .handler = nullptr, .extra = 0};
}

// A nested parent; its children's boxes are relative to its top-left corner.
constexpr MouseArea NestedParentRow(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t tooltip)
{
    return MouseArea{.kind = ParentBegin, .x = x, .y = y, .width = width, .height = height, .cursor = NoCursor,
                     .tooltip = tooltip, .flags = 0, .event = 0, .handler = nullptr, .extra = 0};
}

// A child whose click makes the host send `event`.
constexpr MouseArea EventChildRow(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t cursor,
                                  uint32_t flags, uint32_t event)
{
    return MouseArea{.kind = ChildArea, .x = x, .y = y, .width = width, .height = height, .cursor = cursor,
                     .tooltip = 0, .flags = flags, .event = event, .handler = nullptr, .extra = 0};
}

// A child whose click calls one of the module's handlers.
constexpr MouseArea HandlerChildRow(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t cursor,
                                    uint32_t flags, MouseHandler handler)
{
    return MouseArea{.kind = ChildArea, .x = x, .y = y, .width = width, .height = height, .cursor = cursor,
                     .tooltip = 0, .flags = flags, .event = 0, .handler = handler, .extra = 0};
}

constexpr MouseArea ParentEndRow()
{
    return MouseArea{.kind = ParentEnd, .x = 0, .y = 0, .width = 0, .height = 0, .cursor = NoCursor,
                     .tooltip = 0, .flags = 0, .event = 0, .handler = nullptr, .extra = 0};
}

constexpr MouseArea EndOfListRow()
{
    return MouseArea{.kind = EndOfList, .x = 0, .y = 0, .width = 0, .height = 0, .cursor = NoCursor,
                     .tooltip = 0, .flags = 0, .event = 0, .handler = nullptr, .extra = 0};
}
