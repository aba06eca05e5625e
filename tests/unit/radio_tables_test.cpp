// The static data of the transponder and the three COM/NAV radios, read from
// the loaded module: every element in evaluation order, its failure and
// highlight lists, and every mouse row, against the values each must carry.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/bench.h"

namespace {

// Loads the module through a Bench and compares the tables of four radio gauges with rows written
// out in the tests. FindGauge looks a gauge up by name and returns null when the list ends without
// a match. ExpectElements flattens the gauge's element tree into evaluation order and checks it
// row by row, while ExpectMouseRows steps along the mouse list beside its rows. Failure and
// highlight lists are first turned into short text, so one comparison covers their length, order
// and content. The flattened order does not show how elements nest, so a separate test checks that
// for the drum radios.
const GaugeHeader *FindGauge(const ModuleLinkage &linkage, std::string_view name)
{
    for (const GaugeHeader *const *gauge = linkage.gauges; *gauge != nullptr; ++gauge)
        if ((*gauge)->name == name)
            return *gauge;
    return nullptr;
}

// Lists a parent before its children and finishes one child's whole subtree before the next child.
// A leaf has null children; otherwise the array ends with a null pointer. The element passed in
// must not be null. A chain comes out from the outermost element inwards.
void CollectInEvaluationOrder(const ElementHeader *element, std::vector<const ElementHeader *> &order)
{
    order.push_back(element);
    if (element->children != nullptr)
        for (ElementHeader *const *child = element->children; *child != nullptr; ++child)
            CollectInEvaluationOrder(*child, order);
}

// Writes each record as key:action with spaces between, as in "20:3 21:3 9:0". Key 0 ends the
// list, and a null list gives the same empty text as a list with only that end record. A non-zero
// reserved field adds "!", which none of the expected texts contain, so it shows as a mismatch.
std::string Failures(const FailureRecord *list)
{
    std::string text;
    for (; list != nullptr && list->key != 0; ++list)
        text += (text.empty() ? "" : " ") + std::to_string(list->key) + ":" + std::to_string(list->action) +
                (list->reserved != 0 ? "!" : "");
    return text;
}

// Works like Failures, with code 0 as the end: "4:0-2 5:4-5" is code 4 from 0 to 2, then code 5
// from 4 to 5.
std::string Highlights(const HighlightTriple *list)
{
    std::string text;
    for (; list != nullptr && list->code != 0; ++list)
        text += (text.empty() ? "" : " ") + std::to_string(list->code) + ":" + std::to_string(list->first) + "-" +
                std::to_string(list->last);
    return text;
}

// What one element row of a gauge's table says.
struct ElementRow {
    // Decides which columns count: a static image is compared only on the fields common to all
    // kinds.
    uint32_t kind;
    // The text rows hold -1.
    int32_t bitmap;
    int32_t x, y;
    uint32_t image_flags;
    // Not compared for static images, whose rows hold 0.
    uint32_t token;         // icon source, drum vertical, string source 1
    int32_t icon_count;     // icons only
    const char *failures;   // key:action ...
    const char *highlights; // strings only: code:first-last ...
};

// Values that differ between elements come from the row. Those that all drums or all texts in
// these gauges share stand as constants in the branches, so an element with another range, font or
// box size would need a new column. A failed ASSERT leaves only this function, not the calling
// test.
void ExpectElements(const ModuleLinkage &linkage, std::string_view name, const std::vector<ElementRow> &rows)
{
    SCOPED_TRACE(std::string(name));
    const GaugeHeader *gauge = FindGauge(linkage, name);
    ASSERT_NE(gauge, nullptr);
    // There must be one root only: the walk starts at elements[0], so a second root would go
    // unchecked.
    ASSERT_EQ(gauge->elements[1], nullptr);
    std::vector<const ElementHeader *> order;
    CollectInEvaluationOrder(gauge->elements[0], order);
    // A wrong count stops the check, since the loop uses the row's index for both lists.
    ASSERT_EQ(order.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("element " + std::to_string(i));
        const ElementHeader *element = order[i];
        const ElementRow &row = rows[i];
        EXPECT_EQ(element->kind, row.kind);
        EXPECT_EQ(element->bitmap, row.bitmap);
        EXPECT_EQ(element->x, row.x);
        EXPECT_EQ(element->y, row.y);
        // Every element must point back to the gauge whose tree holds it.
        EXPECT_EQ(element->gauge, gauge);
        EXPECT_EQ(element->image_flags, row.image_flags);
        EXPECT_EQ(Failures(element->failures), row.failures);
        EXPECT_EQ(element->host, nullptr);
        // The branch goes by the element's own kind, not the row's, so a wrong kind in a row is
        // reported above without leading to a cast to the wrong struct.
        if (element->kind == ElementIcon) {
            auto *icon = reinterpret_cast<const IconElement *>(element);
            EXPECT_EQ(icon->source.token, row.token);
            EXPECT_EQ(icon->icon_count, row.icon_count);
            EXPECT_NE(icon->callback, nullptr);
        } else if (element->kind == ElementMovingImage) {
            auto *drum = reinterpret_cast<const MovingImageElement *>(element);
            EXPECT_EQ(drum->vertical.token, row.token);
            // The vertical source runs from 0 to 9 on each drum; the horizontal one is unused,
            // with token 0 and an empty range.
            EXPECT_EQ(drum->vertical_min, 0.0);
            EXPECT_EQ(drum->vertical_max, 9.0);
            EXPECT_EQ(drum->horizontal.token, 0u);
            EXPECT_EQ(drum->horizontal_min, 0.0);
            EXPECT_EQ(drum->horizontal_max, 0.0);
            EXPECT_NE(drum->callback, nullptr);
        } else if (element->kind == ElementString) {
            auto *string = reinterpret_cast<const StringElement *>(element);
            EXPECT_EQ(string->source[0].token, row.token);
            // Only the first of the three sources is in use.
            EXPECT_EQ(string->source[1].token, 0u);
            EXPECT_EQ(string->source[2].token, 0u);
            EXPECT_EQ(string->box_width, 80);
            EXPECT_EQ(string->box_height, 25);
            EXPECT_EQ(string->text_color, 0x0060D0u);
            EXPECT_EQ(string->background_color, 0x000000u);
            EXPECT_EQ(string->highlight_color, 0xFFFFFFu);
            EXPECT_STREQ(string->font_face, "Quartz");
            EXPECT_EQ(string->font_weight, 400);
            EXPECT_EQ(string->font_charset, 1);
            EXPECT_EQ(string->font_size, 37);
            EXPECT_EQ(string->char_count, 6);
            EXPECT_EQ(Highlights(string->highlights), row.highlights);
            // The table itself carries no text buffer, so both the pointer and the capacity start
            // out empty.
            EXPECT_EQ(string->text, nullptr);
            EXPECT_EQ(string->text_capacity, 0u);
            EXPECT_NE(string->callback, nullptr);
        }
    }
}

// Short names for the kind column of the rows below.
constexpr uint32_t Static = ElementStaticImage, Icon = ElementIcon, Drum = ElementMovingImage,
                   Text = ElementString;

TEST(RadioTables, TransponderElements)
{
    bench::Bench bench(AVSTACK_MODULE_PATH);
    // The four digit drums read the same token and differ only in x, which falls from 771 to 335,
    // so the units come first in evaluation order. The reply lamp lists the same failure keys as
    // the drums but with action 3 for each, where the drums have 1, 1 and 0.
    ExpectElements(bench.Linkage(), "RadioTrans",
                   {
                       // kind, bitmap, x, y, image flags, token, icon count, failures, highlights
                       {Static, 272, 0,   0,  0x3, 0,    0, "",               ""},
                       {Drum,   273, 771, 40, 0x3, 0x26, 0, "20:1 21:1 17:0", ""}, // units
                       {Drum,   273, 624, 40, 0x3, 0x26, 0, "20:1 21:1 17:0", ""}, // tens
                       {Drum,   273, 478, 40, 0x3, 0x26, 0, "20:1 21:1 17:0", ""}, // hundreds
                       {Drum,   273, 335, 40, 0x3, 0x26, 0, "20:1 21:1 17:0", ""}, // thousands
                       {Icon,   275, 194, 0,  0x7, 0,    1, "20:3 21:3 17:3", ""}, // reply lamp
                       {Icon,   277, 0,   0,  0x3, 0,    5, "",               ""}, // mode knob
                   });
}

TEST(RadioTables, LcdRadioElements)
{
    bench::Bench bench(AVSTACK_MODULE_PATH);
    // The standby texts use highlight code 1 for both ranges, while the active ones have a code
    // for each range: 4 and 5 for COM, 6 and 7 for NAV. NAV active is the one text with image
    // flags 0x6 instead of 0x7. Three of the icons have token 0, yet ExpectElements still requires
    // a callback of them.
    ExpectElements(bench.Linkage(), "RadioCom1Nav1",
                   {
                       {Static, 288, 0,   0,  0x1, 0,     0, "",               ""},
                       {Icon,   296, 84,  75, 0x1, 0,     2, "",               ""},            // COM transfer
                       {Text,   -1,  25,  30, 0x7, 0x17,  0, "20:3 21:3 9:0",  "4:0-2 5:4-5"}, // COM active
                       {Text,   -1,  110, 30, 0x7, 0x269, 0, "20:3 21:3 9:0",  "1:0-2 1:4-5"}, // COM standby
                       {Icon,   296, 274, 75, 0x1, 0,     2, "",               ""},            // NAV transfer
                       {Text,   -1,  205, 30, 0x6, 0x18,  0, "20:3 21:3 14:0", "6:0-2 7:4-5"}, // NAV active
                       {Text,   -1,  290, 30, 0x7, 0x368, 0, "20:3 21:3 14:0", "1:0-2 1:4-5"}, // NAV standby
                       {Icon,   289, 43,  83, 0x1, 0,     2, "",               ""},            // power knob
                       {Icon,   292, 248, 90, 0x3, 0x36d, 2, "",               ""},            // NAV knob
                   });
}

TEST(RadioTables, DrumRadioElements)
{
    struct Instance {
        const char *name;
        uint32_t com_token, nav_token;
    };
    // The two gauges share one layout and differ only in their tokens, so one table with the
    // tokens filled in serves both.
    for (const Instance &instance : {Instance{"RadioCom1Nav1_1", 0x17, 0x18}, Instance{"RadioCom2Nav2", 0x366, 0x1B}}) {
        bench::Bench bench(AVSTACK_MODULE_PATH);
        const uint32_t com = instance.com_token, nav = instance.nav_token;
        const char *com_failures = "20:3 21:3 9:0";
        // The last key is 15 for these NAV drums, where the NAV texts of RadioCom1Nav1 have 14.
        const char *nav_failures = "20:3 21:3 15:0";
        // The rows run from the rightmost drum, x 727, to the leftmost, x 41: four for NAV, then
        // four for COM. The leftmost drum of each group uses bitmap 310, the other three 305.
        ExpectElements(bench.Linkage(), instance.name,
                       {
                           {Static, 294, 0,   0,  0x1, 0,   0, "",           ""},
                           {Drum,   305, 727, 52, 0x7, nav, 0, nav_failures, ""}, // drum 8
                           {Drum,   305, 676, 52, 0x7, nav, 0, nav_failures, ""}, // drum 7
                           {Drum,   305, 602, 52, 0x7, nav, 0, nav_failures, ""}, // drum 6
                           {Drum,   310, 482, 52, 0x7, nav, 0, nav_failures, ""}, // drum 5
                           {Drum,   305, 285, 52, 0x7, com, 0, com_failures, ""}, // drum 4
                           {Drum,   305, 234, 52, 0x7, com, 0, com_failures, ""}, // drum 3
                           {Drum,   305, 161, 52, 0x7, com, 0, com_failures, ""}, // drum 2
                           {Drum,   310, 41,  52, 0x7, com, 0, com_failures, ""}, // drum 1
                       });
    }
}

// The drums form one chain: each element holds exactly the next one.
TEST(RadioTables, DrumRadiosChainTheirDrums)
{
    bench::Bench bench(AVSTACK_MODULE_PATH);
    for (const char *name : {"RadioCom1Nav1_1", "RadioCom2Nav2"}) {
        SCOPED_TRACE(name);
        const ElementHeader *element = FindGauge(bench.Linkage(), name)->elements[0];
        // Counts links, not elements: the background and its eight drums are nine elements, which
        // gives a depth of 8.
        int depth = 0;
        // Follows the first child down until an element has null children. The check inside the
        // loop makes sure that no second child is passed over on the way.
        for (; element->children != nullptr; element = element->children[0], ++depth)
            ASSERT_EQ(element->children[1], nullptr);
        EXPECT_EQ(depth, 8);
    }
}

// No failure or highlight list is shared between two gauges.
TEST(RadioTables, EachGaugeOwnsItsLists)
{
    bench::Bench bench(AVSTACK_MODULE_PATH);
    // Pairs each list's address with the gauge that uses it. Addresses are compared, not content:
    // the COM texts of RadioCom1Nav1 and the COM drums have equal records, "20:3 21:3 9:0", and
    // must still hold separate lists. One Bench serves all four gauges, so the addresses come from
    // the same loaded module.
    std::vector<std::pair<const void *, std::string>> owners;
    for (const char *name : {"RadioTrans", "RadioCom1Nav1", "RadioCom1Nav1_1", "RadioCom2Nav2"}) {
        std::vector<const ElementHeader *> order;
        CollectInEvaluationOrder(FindGauge(bench.Linkage(), name)->elements[0], order);
        for (const ElementHeader *element : order) {
            std::vector<const void *> lists = {element->failures};
            // Texts have a second list to check; the cast is valid only for this kind.
            if (element->kind == ElementString)
                lists.push_back(reinterpret_cast<const StringElement *>(element)->highlights);
            for (const void *list : lists) {
                // Null means no list. Without this skip, elements with no list in two gauges would
                // look as if they shared one.
                if (list == nullptr)
                    continue;
                // Two elements of the same gauge may use one list, hence the test on the owner's
                // name.
                for (const auto &[owned, owner] : owners)
                    EXPECT_TRUE(owned != list || owner == name)
                        << "a list of " << owner << " is also used by " << name;
                // Added after the inner loop, because growing the vector while walking it would
                // invalidate the loop's iterators.
                owners.emplace_back(list, name);
            }
        }
    }
}

struct MouseRow {
    uint32_t kind;
    int32_t x, y, width, height;
    uint32_t cursor;
    uint32_t tooltip;
    uint32_t flags;
    uint32_t event;
    // Only whether a handler is set, not which function it is.
    bool handler;
};

// Messages count rows from 1, while ExpectElements counts from 0. The function does not look for
// the end of the list itself, so each table must include the closing Last row: matching that row
// is what shows that the list has no further areas.
void ExpectMouseRows(const ModuleLinkage &linkage, std::string_view name, const std::vector<MouseRow> &rows)
{
    SCOPED_TRACE(std::string(name));
    const MouseArea *area = FindGauge(linkage, name)->mouse_areas;
    for (size_t i = 0; i < rows.size(); ++i, ++area) {
        SCOPED_TRACE("row " + std::to_string(i + 1));
        const MouseRow &row = rows[i];
        EXPECT_EQ(area->kind, row.kind);
        EXPECT_EQ(area->x, row.x);
        EXPECT_EQ(area->y, row.y);
        EXPECT_EQ(area->width, row.width);
        EXPECT_EQ(area->height, row.height);
        EXPECT_EQ(area->cursor, row.cursor);
        EXPECT_EQ(area->tooltip, row.tooltip);
        EXPECT_EQ(area->flags, row.flags);
        EXPECT_EQ(area->event, row.event);
        EXPECT_EQ(area->handler != nullptr, row.handler);
        // Zero in every row of these gauges, so it has no column.
        EXPECT_EQ(area->extra, 0u);
    }
}

constexpr uint32_t Begin = ParentBegin, Child = ChildArea, End = ParentEnd, Last = EndOfList;
// None is the cursor of the Begin, End and Last rows. Flat is for areas directly in the outer
// block; Nested adds the bit 0x00200000 for areas inside an inner Begin and End pair.
constexpr uint32_t None = 0xFFFFFFFF, Flat = 0x20000000, Nested = 0x20200000;

TEST(RadioTables, MouseRows)
{
    bench::Bench bench(AVSTACK_MODULE_PATH);
    // Even a gauge without clickable areas opens and closes its outer block before the end of the
    // list.
    const std::vector<MouseRow> nothing_clickable = {
        {Begin, 0, 0, 0, 0, None, 0, 0, 0, false},
        {End,   0, 0, 0, 0, None, 0, 0, 0, false},
        {Last,  0, 0, 0, 0, None, 0, 0, 0, false},
    };
    ExpectMouseRows(bench.Linkage(), "RadioCom1Nav1_1", nothing_clickable);
    ExpectMouseRows(bench.Linkage(), "RadioCom2Nav2", nothing_clickable);
    // The same empty block, except that its opening row carries a tooltip.
    ExpectMouseRows(bench.Linkage(), "RadioTrans",
                    {
                        {Begin, 0, 0, 0, 0, None, 0xa70a, 0, 0, false},
                        {End,   0, 0, 0, 0, None, 0,      0, 0, false},
                        {Last,  0, 0, 0, 0, None, 0,      0, 0, false},
                    });
    // Each Child row has either an event or a handler, not both: the power and transfer areas call
    // a handler, the tuning areas and the NAV knob send an event. The four areas of a tuning block
    // have the same x values, 0, 20, 40 and 60, in both blocks, so they are offsets within its 80
    // by 30 box: the third COM area starts at 110 + 40 = 150. Begin and End rows must stay paired,
    // as the inner blocks sit inside the outer one.
    ExpectMouseRows(bench.Linkage(), "RadioCom1Nav1",
                    {
                        // kind, x, y, width, height, cursor, tooltip, flags, event, handler
                        {Begin, 0,   0,  0,  0,  None, 0,      0,      0,       false},
                        {Child, 43,  83, 14, 40, 2,    0,      Flat,   0,       true},  // power off
                        {Child, 58,  83, 14, 40, 1,    0,      Flat,   0,       true},  // power on
                        {Begin, 110, 60, 80, 30, None, 0xA701, 0,      0,       false}, // COM tuning
                        {Child, 0,   0,  19, 29, 2,    0,      Nested, 0x10064, false},
                        {Child, 20,  0,  19, 29, 1,    0,      Nested, 0x10065, false},
                        {Child, 40,  0,  19, 29, 2,    0,      Nested, 0x10066, false},
                        {Child, 60,  0,  19, 29, 1,    0,      Nested, 0x10067, false},
                        {End,   0,   0,  0,  0,  None, 0,      0,      0,       false},
                        {Child, 85,  75, 30, 20, 5,    0,      Flat,   0,       true},  // COM transfer
                        {Begin, 290, 60, 80, 30, None, 0xA714, 0,      0,       false}, // NAV tuning
                        {Child, 0,   0,  19, 29, 2,    0,      Nested, 0x10068, false},
                        {Child, 20,  0,  19, 29, 1,    0,      Nested, 0x10069, false},
                        {Child, 40,  0,  19, 29, 2,    0,      Nested, 0x1006A, false},
                        {Child, 60,  0,  19, 29, 1,    0,      Nested, 0x1006B, false},
                        {End,   0,   0,  0,  0,  None, 0,      0,      0,       false},
                        {Child, 248, 90, 19, 19, 5,    0,      Flat,   0x10132, false}, // NAV knob
                        {Child, 275, 75, 30, 20, 5,    0,      Flat,   0,       true},  // NAV transfer
                        {End,   0,   0,  0,  0,  None, 0,      0,      0,       false},
                        {Last,  0,   0,  0,  0,  None, 0,      0,      0,       false},
                    });
}

TEST(RadioTables, Headers)
{
    struct HeaderRow {
        const char *name;
        uint32_t default_size;
        bool callback;
    };
    // RadioCom1Nav1 is the one gauge of the four that must have no callback in its header.
    const HeaderRow rows[] = {
        {"RadioTrans", 400, true},
        {"RadioCom1Nav1_1", 879, true},
        {"RadioCom2Nav2", 879, true},
        {"RadioCom1Nav1", 400, false},
    };
    bench::Bench bench(AVSTACK_MODULE_PATH);
    for (const HeaderRow &row : rows) {
        SCOPED_TRACE(row.name);
        const GaugeHeader *gauge = FindGauge(bench.Linkage(), row.name);
        // A gauge that is not found ends the whole test, since the lines below read through the
        // pointer.
        ASSERT_NE(gauge, nullptr);
        EXPECT_EQ(gauge->version, 0x320u);
        EXPECT_EQ(gauge->default_size, row.default_size);
        EXPECT_EQ(gauge->callback != nullptr, row.callback);
    }
}

} // namespace
