// Hit-testing a fixture mouse list with a nested parent: half-open boxes,
// children placed relative to their parent, the innermost area winning.
#include <gtest/gtest.h>

#include "bench/panel/hit_test.h"
#include "model/mouse_areas.h"

namespace bench {
namespace {

uint32_t AVSTACK_CALL Handler(uint32_t, uint32_t) { return 0; }

// kind                 x    y    w    h   cursor tooltip/flags  event
const MouseArea FixtureList[] = {
    GaugeParentRow(0x100),
    EventChildRow(10, 10, 20, 20, CursorButton, ChildAreaFlags, 0x500),
    EventChildRow(95, 45, 10, 10, CursorButton, ChildAreaFlags, 0x700), // overlaps the nested parent's first child
    NestedParentRow(100, 50, 60, 40, 0x200),
    EventChildRow(0, 0, 30, 20, CursorUp, NestedChildAreaFlags, 0x601),    // gauge 100..129, 50..69
    HandlerChildRow(30, 0, 30, 20, CursorDown, NestedChildAreaFlags, Handler), // gauge 130..159, 50..69
    ParentEndRow(),
    NestedParentRow(200, 0, 20, 20, 0x300), // a tooltip and no children
    ParentEndRow(),
    ParentEndRow(),
    EndOfListRow(),
};

TEST(MouseAreas, ClickFindsTheInnermostChildHoldingThePoint)
{
    struct Case {
        int32_t x, y;
        const MouseArea *target;
    };
    const Case cases[] = {
        {10, 10, &FixtureList[1]},   // top-left corner is inside
        {29, 29, &FixtureList[1]},   // last pixel inside
        {30, 10, nullptr},           // x + width is outside
        {10, 30, nullptr},           // y + height is outside
        {100, 50, &FixtureList[4]},  // a nested child is relative to its parent
        {129, 69, &FixtureList[4]},
        {130, 50, &FixtureList[5]},  // handler child
        {159, 60, &FixtureList[5]},
        {160, 50, nullptr},
        {100, 70, nullptr},          // inside the nested parent, in no child
        {101, 51, &FixtureList[4]},  // deeper beats earlier in the list
        {96, 46, &FixtureList[2]},
        {210, 10, nullptr},          // a parent is never a click target
        {-5, 500, nullptr},
    };
    for (const Case &row : cases)
        EXPECT_EQ(ClickTarget(FixtureList, row.x, row.y), row.target) << "(" << row.x << ", " << row.y << ")";
}

TEST(MouseAreas, HoverShowsTheInnermostCursorAndTooltip)
{
    struct Case {
        int32_t x, y;
        std::optional<uint32_t> cursor, tooltip;
    };
    const Case cases[] = {
        {10, 10, CursorButton, 0x100u},    // the whole-gauge tooltip covers everything
        {110, 60, CursorUp, 0x200u},
        {140, 60, CursorDown, 0x200u},
        {110, 80, std::nullopt, 0x200u},   // parents carry no cursor
        {210, 10, std::nullopt, 0x300u},
        {5000, 5000, std::nullopt, 0x100u},
    };
    for (const Case &row : cases) {
        Hover hover = HoverAt(FixtureList, row.x, row.y);
        EXPECT_EQ(hover.cursor, row.cursor) << "(" << row.x << ", " << row.y << ")";
        EXPECT_EQ(hover.tooltip, row.tooltip) << "(" << row.x << ", " << row.y << ")";
    }
}

TEST(MouseAreas, ListWithNothingClickableHitsNothing)
{
    const MouseArea list[] = {GaugeParentRow(), ParentEndRow(), EndOfListRow()};
    EXPECT_EQ(ClickTarget(list, 0, 0), nullptr);
    EXPECT_EQ(HoverAt(list, 0, 0).cursor, std::nullopt);
    EXPECT_EQ(HoverAt(list, 0, 0).tooltip, std::nullopt);
}

} // namespace
} // namespace bench
