// The static records of the ADF, DME, audio panel and fuel computer, read
// from the built module: element trees, failure and highlight lists, and
// mouse-area lists, field by field. The scenarios cannot see most of these
// numbers (positions, bitmaps, failure keys), so a slip would go unnoticed.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/module_loader.h"
#include "module/host_interface.h"

namespace {

using Failures = std::vector<std::pair<uint32_t, uint32_t>>; // (key, action)
using Highlights = std::vector<std::array<int32_t, 3>>;      // (code, first, last)

// Expected failure lists hold (key, action) pairs in the order the module stores them. The record
// with key 0 that ends a list in the module is left out here, because ReadFailures stops before
// adding it. Vectors compare element by element, so a swapped order fails as surely as a wrong
// number.
const Failures ListC = {{20, 3}, {21, 3}};
const Failures ListD = {{20, 2}, {21, 2}};
const Failures ListH = {{20, 3}, {21, 3}, {5, 0}};

// One expected element, listed at the place where Walk reaches it. ElementTreesAsDeclared pairs
// rows by index, so moving a row here without the module's tree changing breaks the comparison of
// both elements.
struct ExpectedElement {
    // In RadioDME the depths 0, 1, 1, 2, 2 place both strings under the second icon, bitmap 314,
    // since a child follows its parent directly.
    int depth; // 0 for the root; evaluation order, depth first
    uint32_t kind;
    int32_t bitmap;
    int32_t x, y;
    uint32_t image_flags;
    Failures failures;
    // Compared for icons and strings alone. A string checks all three against its three sources,
    // an icon checks the first against its single source, and a static image's zeros are never
    // looked at.
    std::array<uint32_t, 3> tokens; // icons: the first only
    int32_t count;                  // icons: pictures; strings: characters
    // The fields from here on are compared just for strings. Their defaults let icon and image
    // rows stop after the count.
    int32_t box_width = 0, box_height = 0;
    uint32_t text_color = 0;
    Highlights highlights = {};
};

// One expected mouse-area record, compared by position with the module's array.
struct ExpectedRow {
    uint32_t kind;
    int32_t x, y, width, height;
    uint32_t cursor, tooltip, flags, event;
    // Whether a handler is set. Its address depends on where the module is loaded, so presence is
    // what can be stated in a table.
    bool handler;
};

// One gauge. The name is also the search key for Find, so it must match the module's spelling,
// case included: RadioAdf but RadioDME.
struct ExpectedGauge {
    const char *name;
    uint32_t default_size;
    bool callback;
    std::vector<ExpectedElement> elements;
    std::vector<ExpectedRow> rows;
};

constexpr uint32_t None = NoCursor;
constexpr uint32_t Amber = 0x0060D0;
constexpr uint32_t Red = 0x3000FF;

// Elements stand in Walk order and mouse rows in array order. The rows include the ParentEnd and
// EndOfList records, because the mouse test reads exactly as many rows as are listed here; without
// the final EndOfList row, extra areas at the end of the module's list would pass unseen.
const ExpectedGauge Gauges[] = {
    {"RadioAdf", 400, true,
     {
         {0, ElementStaticImage, 330, 0, 0, 0x1, {}, {0, 0, 0}, 0},
         {1, ElementString, -1, 120, 25, 0x7, ListH, {0x10, 0x12, 0x11}, 6, 120, 40, Amber,
          {{0x13, 0, 1}, {0x14, 2, 2}, {0x15, 3, 3}, {0x1D, 5, 5}}},
     },
     {
         {ParentBegin, 0, 0, 0, 0, None, 0, 0, 0, false},
         {ParentBegin, 120, 10, 160, 70, None, 0xA709, 0, 0, false},
         {ChildArea, 0, 0, 40, 29, 1, 0, 0x20200000, 0x10070, false},
         {ChildArea, 0, 30, 40, 29, 2, 0, 0x20200000, 0x10082, false},
         {ChildArea, 42, 0, 20, 29, 1, 0, 0x20200000, 0x10071, false},
         {ChildArea, 42, 30, 20, 29, 2, 0, 0x20200000, 0x10083, false},
         {ChildArea, 62, 0, 25, 29, 1, 0, 0x20200000, 0x10072, false},
         {ChildArea, 62, 30, 25, 29, 2, 0, 0x20200000, 0x10084, false},
         {ChildArea, 100, 0, 30, 29, 1, 0, 0x20200000, 0x10396, false},
         {ChildArea, 100, 30, 30, 29, 2, 0, 0x20200000, 0x10395, false},
         {ParentEnd, 0, 0, 0, 0, None, 0, 0, 0, false},
         {ParentEnd, 0, 0, 0, 0, None, 0, 0, 0, false},
         {EndOfList, 0, 0, 0, 0, None, 0, 0, 0, false},
     }},
    {"RadioDME", 200, true,
     {
         {0, ElementStaticImage, 312, 0, 0, 0x1, {}, {0, 0, 0}, 0},
         {1, ElementIcon, 316, 365, 77, 0x1, {}, {0, 0, 0}, 2},
         {1, ElementIcon, 314, 376, 33, 0x1, {}, {0, 0, 0}, 2},
         {2, ElementString, -1, 150, 25, 0x7, ListC, {0x1F, 0x23, 0x163}, 8, 144, 35, Amber},
         {3, ElementString, -1, 20, 25, 0x7, ListC, {0x20, 0x24, 0x163}, 7, 126, 35, Amber},
     },
     {
         {ParentBegin, 0, 0, 0, 0, None, 0, 0, 0, false},
         {ParentEnd, 0, 0, 0, 0, None, 0, 0, 0, false},
         {EndOfList, 0, 0, 0, 0, None, 0, 0, 0, false},
     }},
    {"RadioAudio", 719, false,
     {
         {0, ElementStaticImage, 282, 0, 0, 0x1, {}, {0, 0, 0}, 0},
         {1, ElementIcon, 283, 47, 17, 0x7, ListD, {0x162, 0, 0}, 3},
     },
     {
         {ParentBegin, 0, 0, 0, 0, None, 0, 0, 0, false},
         {ParentBegin, 138, 17, 34, 35, None, 0xab49, 0, 0, false},
         {ParentEnd, 0, 0, 0, 0, None, 0, 0, 0, false},
         {ParentBegin, 47, 17, 34, 35, None, 0xab47, 0, 0, false},
         {ParentEnd, 0, 0, 0, 0, None, 0, 0, 0, false},
         {ParentBegin, 92, 17, 34, 35, None, 0xab48, 0, 0, false},
         {ParentEnd, 0, 0, 0, 0, None, 0, 0, 0, false},
         {ParentEnd, 0, 0, 0, 0, None, 0, 0, 0, false},
         {EndOfList, 0, 0, 0, 0, None, 0, 0, 0, false},
     }},
    {"FuelFlow", 205, true,
     {
         {0, ElementStaticImage, 309, 0, 0, 0x1, {}, {0, 0, 0}, 0},
         {1, ElementIcon, 320, 94, 261, 0x3, ListC, {0, 0, 0}, 5},
         {1, ElementIcon, 326, 100, 328, 0x3, {}, {0, 0, 0}, 2},
         {1, ElementIcon, 326, 245, 328, 0x3, {}, {0, 0, 0}, 2},
         {1, ElementString, -1, 140, 90, 0x7, ListC, {0x8a, 0, 0}, 4, 160, 60, Red},
         {1, ElementString, -1, 100, 170, 0x7, ListC, {0x182, 0x1a7, 0x340}, 5, 200, 60, Red},
     },
     {
         {ParentBegin, 0, 0, 0, 0, None, 0, 0, 0, false},
         {ChildArea, 100, 328, 60, 30, 5, 0, 0x20000000, 0, true},
         {ChildArea, 245, 328, 60, 30, 5, 0, 0x20000000, 0, true},
         {ParentEnd, 0, 0, 0, 0, None, 0, 0, 0, false},
         {EndOfList, 0, 0, 0, 0, None, 0, 0, 0, false},
     }},
};

// An element with its distance from the root, which the record itself is not asked for: Walk works
// it out on the way down.
struct Walked {
    const ElementHeader *element;
    int depth;
};

// Appends the element first and then each child's subtree in turn, so the output order is parent,
// first child, first child's children, next child. The children form an array of pointers ended by
// a null one.
void Walk(const ElementHeader *element, int depth, std::vector<Walked> &out)
{
    out.push_back({element, depth});
    // A leaf may have no child array at all, so the pointer is tested before it is followed.
    if (element->children)
        for (ElementHeader *const *child = element->children; *child; ++child)
            Walk(*child, depth + 1, out);
}

// Copies a zero-terminated failure list into a vector that can be compared. A null list and a list
// holding just its terminator both come out empty, so this comparison does not tell them apart.
Failures ReadFailures(const FailureRecord *list)
{
    Failures failures;
    for (; list && list->key != 0; ++list) {
        // Checked here because the reserved field has no place in the (key, action) pair. The
        // terminator's own reserved field is not read.
        EXPECT_EQ(list->reserved, 0u);
        failures.emplace_back(list->key, list->action);
    }
    return failures;
}

// Works as ReadFailures does, with code 0 as the end mark and null read as no highlights.
Highlights ReadHighlights(const HighlightTriple *list)
{
    Highlights highlights;
    for (; list && list->code != 0; ++list)
        highlights.push_back({list->code, list->first, list->last});
    return highlights;
}

// The module is loaded anew for each test, so the records are read as they stand after loading and
// no test sees another's changes.
class InstrumentTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The last argument is the runner for module routines; this one simply calls the routine
        // on the spot.
        module_ = bench::LoadedModule::Load(AVSTACK_MODULE_PATH, &services_, [](ModuleRoutine routine) { routine(); });
    }

    // Searches the module's null-terminated gauge array by exact name. The result is null when no
    // gauge matches, which callers must assert on before using it.
    const GaugeHeader *Find(const char *name) const
    {
        for (const GaugeHeader *const *gauge = module_->Linkage().gauges; *gauge; ++gauge)
            if (std::strcmp((*gauge)->name, name) == 0)
                return *gauge;
        return nullptr;
    }

    // Declared before module_ so that it is destroyed after it: the module was given this object's
    // address when it was loaded.
    HostPanelServices services_ = {};
    std::unique_ptr<bench::LoadedModule> module_;
};

TEST_F(InstrumentTables, ElementTreesAsDeclared)
{
    for (const ExpectedGauge &expected : Gauges) {
        SCOPED_TRACE(expected.name);
        const GaugeHeader *gauge = Find(expected.name);
        ASSERT_NE(gauge, nullptr);
        EXPECT_EQ(gauge->default_size, expected.default_size);
        EXPECT_EQ(gauge->callback != nullptr, expected.callback);
        // A gauge has a single root. The walk below starts from elements[0] alone, so a second
        // root would otherwise be skipped without notice.
        ASSERT_EQ(gauge->elements[1], nullptr);

        std::vector<Walked> walked;
        Walk(gauge->elements[0], 0, walked);
        // Fatal, since the loop uses the same index for both vectors and would run past the
        // expected one if the module had more elements.
        ASSERT_EQ(walked.size(), expected.elements.size());
        for (std::size_t i = 0; i < walked.size(); ++i) {
            SCOPED_TRACE("element " + std::to_string(i));
            const ElementHeader *element = walked[i].element;
            const ExpectedElement &want = expected.elements[i];
            EXPECT_EQ(walked[i].depth, want.depth);
            EXPECT_EQ(element->kind, want.kind);
            EXPECT_EQ(element->bitmap, want.bitmap);
            EXPECT_EQ(element->x, want.x);
            EXPECT_EQ(element->y, want.y);
            // Each element must point back to the very gauge record whose tree holds it.
            EXPECT_EQ(element->gauge, gauge);
            EXPECT_EQ(element->image_flags, want.image_flags);
            EXPECT_EQ(ReadFailures(element->failures), want.failures);
            EXPECT_EQ(element->host, nullptr);
            if (element->kind == ElementIcon) {
                // The kind tells which larger record the header belongs to, so the cast is made
                // only after testing it.
                const auto *icon = reinterpret_cast<const IconElement *>(element);
                EXPECT_EQ(icon->source.token, want.tokens[0]);
                EXPECT_EQ(icon->icon_count, want.count);
                EXPECT_NE(icon->callback, nullptr);
            }
            if (element->kind == ElementString) {
                const auto *text = reinterpret_cast<const StringElement *>(element);
                for (int slot = 0; slot < 3; ++slot)
                    EXPECT_EQ(text->source[slot].token, want.tokens[slot]) << "source " << slot + 1;
                EXPECT_EQ(text->char_count, want.count);
                EXPECT_EQ(text->box_width, want.box_width);
                EXPECT_EQ(text->box_height, want.box_height);
                EXPECT_EQ(text->text_color, want.text_color);
                // From here the colours, font and buffer values are the same for every string of
                // these gauges, so they are written once here and not in the table.
                EXPECT_EQ(text->background_color, 0x000000u);
                EXPECT_EQ(text->highlight_color, 0xFFFFFFu);
                EXPECT_STREQ(text->font_face, "Quartz");
                EXPECT_EQ(text->font_weight, 400);
                EXPECT_EQ(text->font_charset, 1);
                EXPECT_EQ(text->font_size, 37);
                EXPECT_EQ(ReadHighlights(text->highlights), want.highlights);
                // No text buffer is attached yet: pointer and capacity must both be zero in the
                // records as loaded.
                EXPECT_EQ(text->text, nullptr);
                EXPECT_EQ(text->text_capacity, 0u);
                EXPECT_NE(text->callback, nullptr);
            }
        }
    }
}

TEST_F(InstrumentTables, MouseListsAsDeclared)
{
    for (const ExpectedGauge &expected : Gauges) {
        SCOPED_TRACE(expected.name);
        const GaugeHeader *gauge = Find(expected.name);
        ASSERT_NE(gauge, nullptr);
        const MouseArea *row = gauge->mouse_areas;
        // The count comes from the table, not from the module's end mark. RadioDME's three rows,
        // for instance, read three records, the third of which must be EndOfList.
        for (std::size_t i = 0; i < expected.rows.size(); ++i, ++row) {
            SCOPED_TRACE("row " + std::to_string(i + 1));
            const ExpectedRow &want = expected.rows[i];
            EXPECT_EQ(row->kind, want.kind);
            EXPECT_EQ(row->x, want.x);
            EXPECT_EQ(row->y, want.y);
            EXPECT_EQ(row->width, want.width);
            EXPECT_EQ(row->height, want.height);
            EXPECT_EQ(row->cursor, want.cursor);
            EXPECT_EQ(row->tooltip, want.tooltip);
            EXPECT_EQ(row->flags, want.flags);
            EXPECT_EQ(row->event, want.event);
            EXPECT_EQ(row->handler != nullptr, want.handler);
            EXPECT_EQ(row->extra, 0u);
        }
    }
}

// Each gauge owns its copies of the lists it uses: no failure or highlight
// list of these four gauges is used by an element of another gauge.
TEST_F(InstrumentTables, EachGaugeOwnsItsLists)
{
    // Collects the list addresses of a whole tree, null ones included; highlights exist just on
    // string elements, hence the test of the kind.
    auto lists_of = [](const GaugeHeader *gauge) {
        std::vector<Walked> walked;
        Walk(gauge->elements[0], 0, walked);
        std::vector<const void *> lists;
        for (const Walked &entry : walked) {
            lists.push_back(entry.element->failures);
            if (entry.element->kind == ElementString)
                lists.push_back(reinterpret_cast<const StringElement *>(entry.element)->highlights);
        }
        return lists;
    };
    for (const ExpectedGauge &expected : Gauges) {
        SCOPED_TRACE(expected.name);
        const GaugeHeader *gauge = Find(expected.name);
        ASSERT_NE(gauge, nullptr);
        // Runs over all gauges in the module, not just the four in the table, so sharing with a
        // gauge that has no expectations here is found too.
        for (const GaugeHeader *const *other = module_->Linkage().gauges; *other; ++other) {
            if (*other == gauge)
                continue;
            // Addresses are compared, not contents. RadioDME and FuelFlow both expect the pairs of
            // ListC, yet each must hold them at its own address. Null is let through because many
            // elements have no list.
            for (const void *list : lists_of(gauge))
                for (const void *others : lists_of(*other))
                    EXPECT_TRUE(list == nullptr || list != others) << "a list shared with " << (*other)->name;
        }
    }
}

} // namespace
