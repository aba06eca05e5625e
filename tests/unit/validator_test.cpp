// The validator lists every structural problem of a module's static data:
// a broken fixture module, and the real module, which must have none.
#include <algorithm>
#include <array>
#include <iterator>

#include <gtest/gtest.h>

#include "bench/bench.h"
#include "bench/reports/validator.h"
#include "model/mouse_areas.h"

namespace bench {
namespace {

// Routines without effect that give the fixtures a non-null pointer of each signature that
// headers, linkage and mouse rows hold.
void AVSTACK_CALL Nothing() {}
uint32_t AVSTACK_CALL Routine() { return 0; }
uint32_t AVSTACK_CALL RoutineWithValue(uint32_t) { return 0; }
uint32_t AVSTACK_CALL Handler(uint32_t, uint32_t) { return 0; }

// The shortest mouse list that passes: the whole-gauge parent is opened and closed, then the list
// is ended. Without the last row a walk would run on past the array.
const MouseArea NothingClickable[] = {GaugeParentRow(), ParentEndRow(), EndOfListRow()};

// A gauge that keeps every rule, to be broken by each test as it needs.
struct Gauge {
    // The header and the root point at each other, and the header at this object's own element
    // array. A copied or moved Gauge would keep pointers into the first one, so the tests build
    // each in place and pass only addresses.
    explicit Gauge(const char *name)
    {
        header = {.version = GaugeHeaderVersion, .name = name, .elements = elements, .query = Routine,
                  .install = RoutineWithValue, .initialize = Routine, .update = Routine,
                  .generate = RoutineWithValue, .draw = Routine, .kill = Routine, .reserved = 0,
                  .default_size = 400, .mouse_areas = NothingClickable, .callback = nullptr};
        // Members not named here keep their defaults, which put the root at (0, 0) with no
        // children or failure list. That passes, as the gauge named Valid shows by causing no
        // message.
        root = {.kind = ElementStaticImage, .bitmap = 272, .gauge = &header, .image_flags = 0x3};
    }
    ElementHeader root{};
    ElementHeader *elements[2] = {&root, nullptr};
    GaugeHeader header{};
};

// Several faults share one module so that the test also shows that the validator carries on after
// a problem. Each fixture is otherwise valid, so every expected message traces back to a value set
// on purpose.
TEST(Validator, ListsEveryProblemOfABrokenModule)
{
    // Element rules: a bad header, root, string and kind; lists unended, or
    // ended by a record that is not all zero.
    Gauge broken("Broken");
    broken.header.version = 0x321;
    // The kind stays a static image, so it is the position alone that breaks the root's rule.
    broken.root.x = 1;
    // The array is exactly as long as the validator's bound, 64 records, and none of them is zero.
    // Reading one record more would leave the array.
    std::array<FailureRecord, MaximumFailureRecords> endless_failures;
    endless_failures.fill({20, 1, 0});
    // In these lists a triple whose first number is 0 ends the walk, and its other two must then
    // be 0 as well. Here (4, 0, 2) is an ordinary entry and (0, 0, 5) ends the list wrongly. No
    // all-zero triple follows, so a walk that did not stop there would read past the array.
    const HighlightTriple highlights_ending_with_a_last[] = {{4, 0, 2}, {0, 0, 5}};
    char text[8];
    // One string with four problems: its bitmap is not -1, its text and capacity are already set
    // (one message for the pair), and both of its lists end badly. The highlight list is reported
    // before the failure list, whatever the order of the fields here.
    StringElement string{.header = {.kind = ElementString, .bitmap = 5, .gauge = &broken.header,
                                    .failures = endless_failures.data(), .image_flags = 0x7},
                         .highlights = highlights_ending_with_a_last, .text = text, .text_capacity = 8};
    const FailureRecord failures_ending_with_an_action[] = {{20, 1, 0}, {0, 3, 0}};
    // An unknown kind does not end the checks on an element: its failure list is still walked and
    // its closing record (0, 3, 0) reported.
    ElementHeader odd_kind{.kind = 3, .gauge = &broken.header, .failures = failures_ending_with_an_action};
    const FailureRecord failures_ending_with_a_reserved_word[] = {{0, 0, 1}};
    std::array<HighlightTriple, MaximumHighlightTriples> endless_highlights;
    endless_highlights.fill({1, 0, 2});
    // The bitmap is the required -1 and the text is left unset, so just the two lists are at
    // fault.
    StringElement endless_string{.header = {.kind = ElementString, .bitmap = -1, .gauge = &broken.header,
                                            .failures = failures_ending_with_a_reserved_word,
                                            .image_flags = 0x7},
                                 .highlights = endless_highlights.data()};
    // The counterpart of the list ending in (0, 0, 5): here the middle number is the one left
    // over, so both trailing numbers are shown to be checked.
    const HighlightTriple highlights_ending_with_a_first[] = {{0, 3, 0}};
    StringElement late_string{.header = {.kind = ElementString, .bitmap = -1, .gauge = &broken.header,
                                         .image_flags = 0x7},
                              .highlights = highlights_ending_with_a_first};
    // The order fixes the numbers in the messages: the root is element 0 and these four are
    // elements 1 to 4.
    ElementHeader *children[] = {&string.header, &odd_kind, &endless_string.header, &late_string.header, nullptr};
    broken.root.children = children;

    // Mouse-list rules, one row breaking each.
    Gauge mouse("Mouse");
    // The row already carries event 0x500, so adding a handler gives it two actions. With the
    // tooltip it breaks two rules, and each gets its own message.
    MouseArea both = EventChildRow(0, 0, 5, 5, CursorButton, ChildAreaFlags, 0x500);
    both.handler = Handler;
    both.tooltip = 5;
    MouseArea no_flags = EventChildRow(5, 0, 5, 5, CursorButton, 0, 0x501);
    MouseArea parent_with_cursor = NestedParentRow(10, 10, 20, 20, 0);
    parent_with_cursor.cursor = CursorButton;
    // A faulty closing row still closes its parent. Were it not counted, row 8 would close the
    // nested parent instead of the whole-gauge one, and the messages for row 9 would change.
    MouseArea end_with_tooltip = ParentEndRow();
    end_with_tooltip.tooltip = 1;
    // Row 3 opens a nested parent, row 4 a second level that row 5 closes, so row 6 is again a
    // child of row 3. Rows 7 and 8 then close row 3 and row 0. Row 9 gets two messages, as it
    // follows the outer end and has no parent open.
    const MouseArea mouse_rows[] = {
        GaugeParentRow(),                                                    // 0
        both,                                                                // 1
        no_flags,                                                            // 2
        parent_with_cursor,                                                  // 3
        NestedParentRow(0, 0, 5, 5, 0),                                      // 4: a second level
        ParentEndRow(),                                                      // 5
        EventChildRow(15, 0, 10, 10, CursorUp, NestedChildAreaFlags, 0x601), // 6: sticks out of its parent
        end_with_tooltip,                                                    // 7
        ParentEndRow(),                                                      // 8
        EventChildRow(0, 0, 5, 5, CursorButton, ChildAreaFlags, 0x502),      // 9: after the end
        EndOfListRow(),                                                      // 10
    };
    mouse.header.mouse_areas = mouse_rows;

    // Missing terminators: walks stop at their bounds.
    Gauge endless("Endless");
    // Eight rows more than the bound of 512, so the walk has to stop by its own count and not
    // because the rows run out.
    std::array<MouseArea, MaximumMouseRows + 8> endless_rows;
    endless_rows.fill(EventChildRow(0, 0, 5, 5, CursorButton, ChildAreaFlags, 0x500));
    // Row 0 must open the parent. Otherwise the rows would be children outside any parent and add
    // messages of their own.
    endless_rows[0] = GaugeParentRow();
    endless.header.mouse_areas = endless_rows.data();
    ElementHeader leaf{.kind = ElementStaticImage, .bitmap = 273, .gauge = &endless.header};
    std::array<ElementHeader *, MaximumChildren> endless_children;
    // All 256 entries are the same valid leaf. Only the missing null is reported, and against
    // element 0, the root that owns the list.
    endless_children.fill(&leaf);
    endless.root.children = endless_children.data();

    Gauge valid("Valid");
    // The list has nine slots, eight headers and a closing null. Slot 5 is null and slot 8 is not,
    // which gives two messages, so a null in the middle does not end the walk. The same valid
    // header may stand in several slots.
    ModuleLinkage linkage{.module_id = 0x14, .module_init = Nothing, .module_deinit = Nothing,
                          .link_version = LinkVersion,
                          .gauges = {&broken.header, &mouse.header, &endless.header, &valid.header, &valid.header,
                                     nullptr, &valid.header, &valid.header, &valid.header}};

    // The comparison covers order as well as text: linkage first, then the gauges as the linkage
    // lists them. Within Endless the mouse list comes before the elements. A new check in the
    // validator must keep this order, or this list must change with it.
    const std::vector<std::string> expected = {
        "Linkage: module id is 0x14, expected 0x13",
        "Linkage: gauge 5 is null, expected eight headers",
        "Linkage: the gauge list is not closed by null after eight headers",
        "Broken: header version is 0x321, expected 0x320",
        "Broken: root must be a static image at (0, 0)",
        "Broken: element 1 (kind 2): a string's bitmap must be -1, is 5",
        "Broken: element 1 (kind 2): text must be null and text capacity 0 in the static data",
        "Broken: element 1 (kind 2): highlight list ends with (0, 0, 5), not an all-zero triple",
        "Broken: element 1 (kind 2): failure list has no zero record within 64 records",
        "Broken: element 2 (kind 3): kind must be 0, 2, 4 or 5",
        "Broken: element 2 (kind 3): failure list ends with (0, 3, 0), not an all-zero record",
        "Broken: element 3 (kind 2): highlight list has no zero triple within 64 triples",
        "Broken: element 3 (kind 2): failure list ends with (0, 0, 1), not an all-zero record",
        "Broken: element 4 (kind 2): highlight list ends with (0, 3, 0), not an all-zero triple",
        "Mouse: mouse row 1 (child): a child carries exactly one action: an event or a handler",
        "Mouse: mouse row 1 (child): a child's tooltip must be 0",
        "Mouse: mouse row 2 (child): a child's flags must not be 0",
        "Mouse: mouse row 3 (parent begin): a parent carries cursor -1, flags 0, event 0 and no handler",
        "Mouse: mouse row 4 (parent begin): parents nest at most one level inside the whole-gauge parent",
        "Mouse: mouse row 6 (child): a nested parent's child must lie inside the parent's box",
        "Mouse: mouse row 7 (parent end): box (0, 0, 0, 0), cursor -1 and every other field 0",
        "Mouse: mouse row 9 (child): only the end of list may follow the whole-gauge parent's end",
        "Mouse: mouse row 9 (child): a child outside any parent",
        "Endless: mouse list has no end of list within 512 rows",
        "Endless: element 0 (kind 0): children list has no null within 256 entries",
    };
    EXPECT_EQ(ValidateModule(linkage), expected);
}

TEST(Validator, NamesEachWordOfLinkageThatBreaksItsRule)
{
    Gauge valid("Valid");
    const GaugeHeader *eight[] = {&valid.header, &valid.header, &valid.header, &valid.header,
                                  &valid.header, &valid.header, &valid.header, &valid.header};
    struct Case {
        const char *name;
        ModuleLinkage linkage;
        const char *problem; // nullptr: none
    };
    const ModuleLinkage good{.module_id = ModuleIdentifier, .module_init = Nothing, .module_deinit = Nothing,
                             .link_version = LinkVersion};
    // Each call starts from a new copy of the good linkage, so one row's change cannot reach the
    // next. The eight headers are filled in before the change is applied, which lets a row clear
    // one of them; the ninth slot stays null.
    auto with = [&](auto change) {
        ModuleLinkage linkage = good;
        std::copy(std::begin(eight), std::end(eight), linkage.gauges);
        change(linkage);
        return linkage;
    };
    // Each row changes one word. The two routines share a message, as do the two reserved words,
    // so each is broken alone to show that both are looked at. Gauges 0 and 7 are the two ends of
    // the list.
    const Case cases[] = {
        {"all kept", with([](ModuleLinkage &) {}), nullptr},
        {"no init", with([](ModuleLinkage &l) { l.module_init = nullptr; }), "Linkage: a module routine is null"},
        {"no deinit", with([](ModuleLinkage &l) { l.module_deinit = nullptr; }), "Linkage: a module routine is null"},
        {"link version", with([](ModuleLinkage &l) { l.link_version = 0x901; }),
         "Linkage: link version is 0x901, expected 0x900"},
        {"first reserved word", with([](ModuleLinkage &l) { l.reserved1 = 1; }), "Linkage: reserved words are not 0"},
        {"second reserved word", with([](ModuleLinkage &l) { l.reserved2 = 1; }), "Linkage: reserved words are not 0"},
        {"first gauge missing", with([](ModuleLinkage &l) { l.gauges[0] = nullptr; }),
         "Linkage: gauge 0 is null, expected eight headers"},
        {"last gauge missing", with([](ModuleLinkage &l) { l.gauges[7] = nullptr; }),
         "Linkage: gauge 7 is null, expected eight headers"},
    };
    for (const Case &row : cases) {
        std::vector<std::string> expected;
        // The row without a problem expects an empty list. It proves the base linkage valid, so
        // the single message of each other row comes from its change.
        if (row.problem != nullptr)
            expected.push_back(row.problem);
        EXPECT_EQ(ValidateModule(row.linkage), expected) << row.name;
    }
}

TEST(Validator, FindsNoProblemInTheRealModule)
{
    Bench bench(AVSTACK_MODULE_PATH);
    // Comparing with an empty list, instead of asking whether the result is empty, makes a failure
    // print the problems found.
    EXPECT_EQ(ValidateModule(bench.Linkage()), std::vector<std::string>{});
}

} // namespace
} // namespace bench
