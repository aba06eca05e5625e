// The static records of all eight gauges, read back from the built module:
// the header fields, every element in evaluation order with its failure and
// highlight lists, and every mouse row, against the values each must carry.
// The scenarios cannot see most of these numbers (positions, bitmaps, failure
// keys), so a slip would go unnoticed. Each handler row is also clicked once,
// for the result the host is handed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench.h"
#include "bench/host/module_loader.h"
#include "bench/panel/hit_test.h"
#include "module/host_interface.h"

namespace {

using Failures = std::vector<std::pair<uint32_t, uint32_t>>; // (key, action)
using Highlights = std::vector<std::array<int32_t, 3>>;      // (code, first, last)

// One element. Fields a kind does not have stay zero.
struct ElementRow {
    // Used only in failure messages. Rows are matched to the module by position, so moving a row
    // changes what it is compared with.
    const char *label;
    int depth; // 0 for the root
    uint32_t kind;
    int32_t bitmap;
    int32_t x, y;
    uint32_t image_flags;
    // Written in list order and without the key 0 record that ends the module's list. ReadFailures
    // returns the same empty vector for a null list and for one holding only its end record, so {}
    // matches both.
    Failures failures;
    // A short initialiser such as {0x26} leaves the other two at 0. Only the first is compared for
    // icons and drums, all three for texts, and none for static images.
    std::array<uint32_t, 3> tokens; // icon source; drum vertical variable; string sources 1 to 3
    int32_t count;                  // icon pictures; string characters
    // Compared only for texts; the defaults let rows of the other kinds stop after the count.
    int32_t box_width = 0, box_height = 0;
    uint32_t text_color = 0;
    // Given without the code 0 triple that ends the module's list. A row that leaves this out
    // expects no highlights.
    Highlights highlights = {};
};

// One mouse row; `handler` says whether the row names one.
struct MouseRow {
    const char *label;
    uint32_t kind;
    // The raw values of the module's record. Inside a nested parent, x and y count from that
    // parent's corner, not from the gauge's.
    int32_t x, y, width, height;
    uint32_t cursor, tooltip, flags, event;
    // MouseRows compares only whether a handler is present. EveryHandlerReturnsZero also counts
    // the rows set to true and expects to have clicked that many.
    bool handler;
};

struct GaugeTable {
    // Find looks the gauge up by this exact string, and it also becomes the suffix of the test
    // names, so it must be unique and hold only letters, digits and underscores.
    const char *name;
    uint32_t default_size;
    // Whether the gauge's header names a callback; which one it names is not compared.
    bool callback;
    // Row i is checked against the i-th element Walk visits: a parent, then its first child with
    // everything below it, then the next child.
    std::vector<ElementRow> elements; // in evaluation order, depth first
    // Must finish with the end-of-list row. It is compared with the module's row at that place, so
    // a module list that runs longer than the table fails there.
    std::vector<MouseRow> mouse_rows; // in list order
};

// GoogleTest finds this by argument-dependent lookup when it prints a test parameter; without it
// the whole struct would be dumped as raw bytes.
void PrintTo(const GaugeTable &table, std::ostream *out) { *out << table.name; }

constexpr uint32_t Static = ElementStaticImage, Icon = ElementIcon, Drum = ElementMovingImage, Text = ElementString;
// Begin and End pair up like brackets around the rows that belong to a parent, and Last closes the
// list.
constexpr uint32_t Begin = ParentBegin, Child = ChildArea, End = ParentEnd, Last = EndOfList;
constexpr uint32_t None = NoCursor;
constexpr uint32_t Flat = 0x20000000;   // a child of the whole-gauge parent
constexpr uint32_t Nested = 0x20200000; // a child of a nested parent
constexpr uint32_t Amber = 0x0060D0, Red = 0x3000FF;

// Copied into the Dme table while globals are being initialised, so it must stay above it: objects
// at namespace scope in one source file are initialised in the order they appear. The failure
// lists must precede their tables for the same reason.
const std::vector<MouseRow> NothingClickable = {
    // label          kind   x  y  w  h  cursor tooltip flags event handler
    {"whole gauge",   Begin, 0, 0, 0, 0, None,  0,      0,    0,    false},
    {"end of gauge",  End,   0, 0, 0, 0, None,  0,      0,    0,    false},
    {"end of list",   Last,  0, 0, 0, 0, None,  0,      0,    0,    false},
};

// ---------------------------------------------------------------------------
// RadioTrans
// ---------------------------------------------------------------------------

const Failures TransDrumFailures = {{20, 1}, {21, 1}, {17, 0}};
// The same three keys as the drums, but with action 3 for each where the drums have 1, 1 and 0.
// Vectors compare in order, so the order of the pairs matters as well.
const Failures TransLampFailures = {{20, 3}, {21, 3}, {17, 3}};

// The depths describe a chain: the tens drum is the child of the units drum, and so on down to the
// thousands drum at depth 4. Depth 1 then returns to the background, making the reply lamp and the
// mode knob its direct children. All four drums read the one token 0x26 and differ only in depth
// and x.
const GaugeTable Transponder = {
    "RadioTrans", 400, true,
    {
        // label           depth kind   bitmap x    y   flags failures           tokens     count
        {"background",     0,    Static, 272,  0,   0,  0x3,  {},                {0, 0, 0}, 0},
        {"units drum",     1,    Drum,   273,  771, 40, 0x3,  TransDrumFailures, {0x26},    0},
        {"tens drum",      2,    Drum,   273,  624, 40, 0x3,  TransDrumFailures, {0x26},    0},
        {"hundreds drum",  3,    Drum,   273,  478, 40, 0x3,  TransDrumFailures, {0x26},    0},
        {"thousands drum", 4,    Drum,   273,  335, 40, 0x3,  TransDrumFailures, {0x26},    0},
        {"reply lamp",     1,    Icon,   275,  194, 0,  0x7,  TransLampFailures, {0, 0, 0}, 1},
        {"mode knob",      1,    Icon,   277,  0,   0,  0x3,  {},                {0, 0, 0}, 5},
    },
    {
        // label          kind   x  y  w  h  cursor tooltip flags event handler
        {"whole gauge",   Begin, 0, 0, 0, 0, None,  0xa70a, 0,    0,    false},
        {"end of gauge",  End,   0, 0, 0, 0, None,  0,      0,    0,    false},
        {"end of list",   Last,  0, 0, 0, 0, None,  0,      0,    0,    false},
    },
};

// ---------------------------------------------------------------------------
// RadioCom1Nav1
// ---------------------------------------------------------------------------

const Failures LcdComFailures = {{20, 3}, {21, 3}, {9, 0}};
// Only the third key tells NAV from COM here, 14 against 9. The drum radios' NAV list has 15 in
// that place, so the two NAV lists cannot stand in for each other.
const Failures LcdNavFailures = {{20, 3}, {21, 3}, {14, 0}};

// Highlight ranges include both ends: {4, 0, 2} and {5, 4, 5} cover characters 0 to 2 and 4 to 5
// of the six, leaving character 3 out. NAV active expects image flags 0x6 where the other three
// texts expect 0x7. The tuning children are relative to their parent: NAV second pair left, at 40
// inside the parent at 290, 60, covers x 330 to 348 and y 60 to 88 of the gauge. Column 19 of each
// parent lies between two children and belongs to neither.
const GaugeTable LcdRadio = {
    "RadioCom1Nav1", 400, false,
    {
        // label         depth kind   bitmap x    y   flags failures        tokens         count box w  h   colour
        {"background",   0,    Static, 288,  0,   0,  0x1,  {},             {0, 0, 0},     0},
        {"COM transfer", 1,    Icon,   296,  84,  75, 0x1,  {},             {0, 0, 0},     2},
        {"COM active",   1,    Text,   -1,   25,  30, 0x7,  LcdComFailures, {0x17, 0, 0},  6,    80, 25, Amber,
         {{4, 0, 2}, {5, 4, 5}}},
        {"COM standby",  1,    Text,   -1,   110, 30, 0x7,  LcdComFailures, {0x269, 0, 0}, 6,    80, 25, Amber,
         {{1, 0, 2}, {1, 4, 5}}},
        {"NAV transfer", 1,    Icon,   296,  274, 75, 0x1,  {},             {0, 0, 0},     2},
        {"NAV active",   1,    Text,   -1,   205, 30, 0x6,  LcdNavFailures, {0x18, 0, 0},  6,    80, 25, Amber,
         {{6, 0, 2}, {7, 4, 5}}},
        {"NAV standby",  1,    Text,   -1,   290, 30, 0x7,  LcdNavFailures, {0x368, 0, 0}, 6,    80, 25, Amber,
         {{1, 0, 2}, {1, 4, 5}}},
        {"power knob",   1,    Icon,   289,  43,  83, 0x1,  {},             {0, 0, 0},     2},
        {"NAV knob",     1,    Icon,   292,  248, 90, 0x3,  {},             {0x36d, 0, 0}, 2},
    },
    {
        // label                  kind   x    y   w   h   cursor tooltip flags   event    handler
        {"whole gauge",           Begin, 0,   0,  0,  0,  None,  0,      0,      0,       false},
        {"power off",             Child, 43,  83, 14, 40, 2,     0,      Flat,   0,       true},
        {"power on",              Child, 58,  83, 14, 40, 1,     0,      Flat,   0,       true},
        {"COM tuning",            Begin, 110, 60, 80, 30, None,  0xA701, 0,      0,       false},
        {"COM first pair left",   Child, 0,   0,  19, 29, 2,     0,      Nested, 0x10064, false},
        {"COM first pair right",  Child, 20,  0,  19, 29, 1,     0,      Nested, 0x10065, false},
        {"COM second pair left",  Child, 40,  0,  19, 29, 2,     0,      Nested, 0x10066, false},
        {"COM second pair right", Child, 60,  0,  19, 29, 1,     0,      Nested, 0x10067, false},
        {"end of COM tuning",     End,   0,   0,  0,  0,  None,  0,      0,      0,       false},
        {"COM transfer",          Child, 85,  75, 30, 20, 5,     0,      Flat,   0,       true},
        {"NAV tuning",            Begin, 290, 60, 80, 30, None,  0xA714, 0,      0,       false},
        {"NAV first pair left",   Child, 0,   0,  19, 29, 2,     0,      Nested, 0x10068, false},
        {"NAV first pair right",  Child, 20,  0,  19, 29, 1,     0,      Nested, 0x10069, false},
        {"NAV second pair left",  Child, 40,  0,  19, 29, 2,     0,      Nested, 0x1006A, false},
        {"NAV second pair right", Child, 60,  0,  19, 29, 1,     0,      Nested, 0x1006B, false},
        {"end of NAV tuning",     End,   0,   0,  0,  0,  None,  0,      0,      0,       false},
        {"NAV knob",              Child, 248, 90, 19, 19, 5,     0,      Flat,   0x10132, false},
        {"NAV transfer",          Child, 275, 75, 30, 20, 5,     0,      Flat,   0,       true},
        {"end of gauge",          End,   0,   0,  0,  0,  None,  0,      0,      0,       false},
        {"end of list",           Last,  0,   0,  0,  0,  None,  0,      0,      0,       false},
    },
};

// ---------------------------------------------------------------------------
// RadioCom1Nav1_1 and RadioCom2Nav2: one design, two pairs of tokens
// ---------------------------------------------------------------------------

const Failures DrumComFailures = {{20, 3}, {21, 3}, {9, 0}};
// Goes on drums 5 to 8 of both gauges that DrumRadio builds. Sharing an expected list is no
// conflict with NoGaugeSharesAListWithAnother, which compares the addresses of the module's own
// lists.
const Failures DrumNavFailures = {{20, 3}, {21, 3}, {15, 0}};

// Builds the table of either drum radio; only the name and the two tokens differ, so a change to
// any other value here applies to both gauges.
GaugeTable DrumRadio(const char *name, uint32_t com, uint32_t nav)
{
    // The eight drums form one chain, each the child of the one above it, so evaluation starts at
    // the right with NAV drum 8 and ends at the left with COM drum 1. The NAV positions are not
    // the COM ones plus a fixed offset: drums 8 and 7 lie 442 to the right of drums 4 and 3, but
    // drums 6 and 5 only 441 to the right of drums 2 and 1.
    return {
        name, 879, true,
        {
            // label       depth kind   bitmap x    y   flags failures         tokens     count
            {"background", 0,    Static, 294,  0,   0,  0x1,  {},              {0, 0, 0}, 0},
            {"NAV drum 8", 1,    Drum,   305,  727, 52, 0x7,  DrumNavFailures, {nav},     0},
            {"NAV drum 7", 2,    Drum,   305,  676, 52, 0x7,  DrumNavFailures, {nav},     0},
            {"NAV drum 6", 3,    Drum,   305,  602, 52, 0x7,  DrumNavFailures, {nav},     0},
            {"NAV drum 5", 4,    Drum,   310,  482, 52, 0x7,  DrumNavFailures, {nav},     0},
            {"COM drum 4", 5,    Drum,   305,  285, 52, 0x7,  DrumComFailures, {com},     0},
            {"COM drum 3", 6,    Drum,   305,  234, 52, 0x7,  DrumComFailures, {com},     0},
            {"COM drum 2", 7,    Drum,   305,  161, 52, 0x7,  DrumComFailures, {com},     0},
            {"COM drum 1", 8,    Drum,   310,  41,  52, 0x7,  DrumComFailures, {com},     0},
        },
        NothingClickable,
    };
}

// ---------------------------------------------------------------------------
// RadioAdf
// ---------------------------------------------------------------------------

const Failures AdfFailures = {{20, 3}, {21, 3}, {5, 0}};

// The one text reads three tokens, and its highlights cover characters 0 to 1, 2, 3 and 5, leaving
// out character 4. In the mouse list each up area has its down area 30 lower. Both count from the
// frequency area's corner at 120, 10, so tens up covers x 162 to 181 and y 10 to 38 of the gauge.
// The parent is 160 wide but its children end at 129, so the rest of it shows the tooltip without
// being clickable.
const GaugeTable Adf = {
    "RadioAdf", 400, true,
    {
        // label       depth kind   bitmap x    y   flags failures     tokens              count box w   h   colour
        {"background", 0,    Static, 330,  0,   0,  0x1,  {},          {0, 0, 0},          0},
        {"frequency",  1,    Text,   -1,   120, 25, 0x7,  AdfFailures, {0x10, 0x12, 0x11}, 6,    120, 40, Amber,
         {{0x13, 0, 1}, {0x14, 2, 2}, {0x15, 3, 3}, {0x1D, 5, 5}}},
    },
    {
        // label              kind   x    y   w    h   cursor tooltip flags   event    handler
        {"whole gauge",       Begin, 0,   0,  0,   0,  None,  0,      0,      0,       false},
        {"frequency area",    Begin, 120, 10, 160, 70, None,  0xA709, 0,      0,       false},
        {"thousands up",      Child, 0,   0,  40,  29, 1,     0,      Nested, 0x10070, false},
        {"thousands down",    Child, 0,   30, 40,  29, 2,     0,      Nested, 0x10082, false},
        {"tens up",           Child, 42,  0,  20,  29, 1,     0,      Nested, 0x10071, false},
        {"tens down",         Child, 42,  30, 20,  29, 2,     0,      Nested, 0x10083, false},
        {"units up",          Child, 62,  0,  25,  29, 1,     0,      Nested, 0x10072, false},
        {"units down",        Child, 62,  30, 25,  29, 2,     0,      Nested, 0x10084, false},
        {"tenths up",         Child, 100, 0,  30,  29, 1,     0,      Nested, 0x10396, false},
        {"tenths down",       Child, 100, 30, 30,  29, 2,     0,      Nested, 0x10395, false},
        {"end of frequency",  End,   0,   0,  0,   0,  None,  0,      0,      0,       false},
        {"end of gauge",      End,   0,   0,  0,   0,  None,  0,      0,      0,       false},
        {"end of list",       Last,  0,   0,  0,   0,  None,  0,      0,      0,       false},
    },
};

// ---------------------------------------------------------------------------
// RadioDME
// ---------------------------------------------------------------------------

const Failures DmeFailures = {{20, 3}, {21, 3}};

// The depths run 1, 2, 3 from the source icon on: distance is the source icon's child and speed is
// the child of distance, while the power icon has no children. Both texts have 0x163 as their
// third token, and both boxes allow 18 per character: 8 give 144 and 7 give 126.
const GaugeTable Dme = {
    "RadioDME", 200, true,
    {
        // label        depth kind   bitmap x    y   flags failures     tokens               count box w   h   colour
        {"background",  0,    Static, 312,  0,   0,  0x1,  {},          {0, 0, 0},           0},
        {"power icon",  1,    Icon,   316,  365, 77, 0x1,  {},          {0, 0, 0},           2},
        {"source icon", 1,    Icon,   314,  376, 33, 0x1,  {},          {0, 0, 0},           2},
        {"distance",    2,    Text,   -1,   150, 25, 0x7,  DmeFailures, {0x1F, 0x23, 0x163}, 8,    144, 35, Amber},
        {"speed",       3,    Text,   -1,   20,  25, 0x7,  DmeFailures, {0x20, 0x24, 0x163}, 7,    126, 35, Amber},
    },
    NothingClickable,
};

// ---------------------------------------------------------------------------
// RadioAudio
// ---------------------------------------------------------------------------

const Failures MarkerLampFailures = {{20, 2}, {21, 2}};

// One icon with three pictures serves all the lamps, while the mouse list has a parent for each
// lamp. Those parents hold no children, so they offer a tooltip and nothing to click. Their order
// in the list, x 138, then 47, then 92, is not left to right and is part of what is checked.
const GaugeTable Audio = {
    "RadioAudio", 719, false,
    {
        // label         depth kind   bitmap x   y   flags failures            tokens         count
        {"background",   0,    Static, 282,  0,  0,  0x1,  {},                 {0, 0, 0},     0},
        {"marker lamps", 1,    Icon,   283,  47, 17, 0x7,  MarkerLampFailures, {0x162, 0, 0}, 3},
    },
    {
        // label          kind   x    y   w   h   cursor tooltip flags event handler
        {"whole gauge",   Begin, 0,   0,  0,  0,  None,  0,      0,    0,    false},
        {"I lamp",        Begin, 138, 17, 34, 35, None,  0xab49, 0,    0,    false},
        {"end of I lamp", End,   0,   0,  0,  0,  None,  0,      0,    0,    false},
        {"O lamp",        Begin, 47,  17, 34, 35, None,  0xab47, 0,    0,    false},
        {"end of O lamp", End,   0,   0,  0,  0,  None,  0,      0,    0,    false},
        {"M lamp",        Begin, 92,  17, 34, 35, None,  0xab48, 0,    0,    false},
        {"end of M lamp", End,   0,   0,  0,  0,  None,  0,      0,    0,    false},
        {"end of gauge",  End,   0,   0,  0,  0,  None,  0,      0,    0,    false},
        {"end of list",   Last,  0,   0,  0,  0,  None,  0,      0,    0,    false},
    },
};

// ---------------------------------------------------------------------------
// FuelFlow
// ---------------------------------------------------------------------------

const Failures FuelFailures = {{20, 3}, {21, 3}};

// Every element hangs directly from the background. The two buttons share bitmap 326, and each
// one's click area starts at the same x and y as its icon. Both areas carry a handler and event 0,
// so a click has only the handler to act through.
const GaugeTable Fuel = {
    "FuelFlow", 205, true,
    {
        // label           depth kind   bitmap x    y    flags failures      tokens                 count box w   h   colour
        {"background",     0,    Static, 309,  0,   0,   0x1,  {},           {0, 0, 0},             0},
        {"function lamps", 1,    Icon,   320,  94,  261, 0x3,  FuelFailures, {0, 0, 0},             5},
        {"STEP button",    1,    Icon,   326,  100, 328, 0x3,  {},           {0, 0, 0},             2},
        {"AUTO button",    1,    Icon,   326,  245, 328, 0x3,  {},           {0, 0, 0},             2},
        {"upper display",  1,    Text,   -1,   140, 90,  0x7,  FuelFailures, {0x8a, 0, 0},          4,    160, 60, Red},
        {"lower display",  1,    Text,   -1,   100, 170, 0x7,  FuelFailures, {0x182, 0x1a7, 0x340}, 5,    200, 60, Red},
    },
    {
        // label          kind   x    y    w   h   cursor tooltip flags event handler
        {"whole gauge",   Begin, 0,   0,   0,  0,  None,  0,      0,    0,    false},
        {"STEP button",   Child, 100, 328, 60, 30, 5,     0,      Flat, 0,    true},
        {"AUTO button",   Child, 245, 328, 60, 30, 5,     0,      Flat, 0,    true},
        {"end of gauge",  End,   0,   0,   0,  0,  None,  0,      0,    0,    false},
        {"end of list",   Last,  0,   0,   0,  0,  None,  0,      0,    0,    false},
    },
};

std::vector<GaugeTable> AllGauges()
{
    // The first drum radio reads 0x17 and 0x18, the tokens behind the active COM and NAV texts of
    // RadioCom1Nav1. A new gauge needs an entry here before the GaugeTables tests cover it.
    return {Transponder, LcdRadio, DrumRadio("RadioCom1Nav1_1", 0x17, 0x18), DrumRadio("RadioCom2Nav2", 0x366, 0x1B),
            Adf, Dme, Audio, Fuel};
}

// ---------------------------------------------------------------------------
// Reading the module
// ---------------------------------------------------------------------------

struct Walked {
    // Borrowed from the loaded module, so it must not be used after the module is gone.
    const ElementHeader *element;
    int depth;
};

void Walk(const ElementHeader *element, int depth, std::vector<Walked> &out)
{
    // Recording the element before descending is what gives the parent-first order of the tables.
    out.push_back({element, depth});
    // An element without children may have a null pointer or an array whose first entry is null;
    // both end up adding nothing.
    if (element->children != nullptr)
        for (ElementHeader *const *child = element->children; *child != nullptr; ++child)
            Walk(*child, depth + 1, out);
}

std::vector<Walked> ElementsOf(const GaugeHeader &gauge)
{
    std::vector<Walked> walked;
    // Only the first entry is walked; the Header test checks that the list ends right after it.
    Walk(gauge.elements[0], 0, walked);
    return walked;
}

Failures ReadFailures(const FailureRecord *list)
{
    Failures failures;
    // Key 0 ends the list, so a record with that key is never returned as a failure.
    for (; list != nullptr && list->key != 0; ++list) {
        EXPECT_EQ(list->reserved, 0u) << "reserved word of failure record " << failures.size();
        failures.emplace_back(list->key, list->action);
    }
    // A non-null pointer here stands on the end record, whose other fields must be 0 too. EXPECT
    // is needed in this function because the ASSERT macros work only in functions returning void.
    if (list != nullptr) {
        EXPECT_EQ(list->action, 0u) << "action of the failure list's end record";
        EXPECT_EQ(list->reserved, 0u) << "reserved word of the failure list's end record";
    }
    return failures;
}

Highlights ReadHighlights(const HighlightTriple *list)
{
    Highlights highlights;
    // Code 0 ends the list. A triple whose first character is 0 is ordinary, so only the code can
    // be tested.
    for (; list != nullptr && list->code != 0; ++list)
        highlights.push_back({list->code, list->first, list->last});
    if (list != nullptr) {
        EXPECT_EQ(list->first, 0) << "first character of the highlight list's end triple";
        EXPECT_EQ(list->last, 0) << "last character of the highlight list's end triple";
    }
    return highlights;
}

// A fresh copy of the module, with no host services: the tables are read
// before anything could write into them.
class ModuleTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The last argument calls each routine it is given directly, on the current thread.
        module_ = bench::LoadedModule::Load(AVSTACK_MODULE_PATH, &services_, [](ModuleRoutine routine) { routine(); });
    }

    const GaugeHeader *Find(const char *name) const
    {
        // The gauge list ends with a null pointer. Names are compared in full and by case, so
        // RadioCom1Nav1 does not match RadioCom1Nav1_1.
        for (const GaugeHeader *const *gauge = module_->Linkage().gauges; *gauge != nullptr; ++gauge)
            if (std::strcmp((*gauge)->name, name) == 0)
                return *gauge;
        return nullptr;
    }

    // Declared before module_ so that it is destroyed after it: the loader was given its address,
    // and members are destroyed in reverse order.
    HostPanelServices services_ = {};
    std::unique_ptr<bench::LoadedModule> module_;
};

// ModuleTables already derives from Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class GaugeTables : public ModuleTables, public ::testing::WithParamInterface<GaugeTable> {
protected:
    void SetUp() override
    {
        // Must come first, since Find reads the module loaded here.
        ModuleTables::SetUp();
        gauge_ = Find(GetParam().name);
        // A fatal failure in SetUp keeps the test body from running, which is why the tests use
        // gauge_ without checking it.
        ASSERT_NE(gauge_, nullptr) << "no gauge " << GetParam().name << " in Linkage";
    }

    const GaugeHeader *gauge_ = nullptr;
};

// ---------------------------------------------------------------------------
// The checks
// ---------------------------------------------------------------------------

TEST_P(GaugeTables, Header)
{
    const GaugeTable &table = GetParam();
    EXPECT_EQ(gauge_->version, GaugeHeaderVersion);
    EXPECT_EQ(gauge_->default_size, table.default_size);
    EXPECT_EQ(gauge_->callback != nullptr, table.callback);
    // The list ends with a null pointer, so a null second entry means exactly one root. ElementsOf
    // relies on this.
    EXPECT_EQ(gauge_->elements[1], nullptr) << "the element list holds only the root";
}

void ExpectIcon(const IconElement &icon, const ElementRow &row)
{
    EXPECT_EQ(icon.source.token, row.tokens[0]);
    EXPECT_EQ(icon.icon_count, row.count);
    // Required whether or not the icon has a source token; the reply lamp, for one, has token 0.
    EXPECT_NE(icon.callback, nullptr);
}

// Every drum of the module turns through 0 to 9 and never sideways.
void ExpectDrum(const MovingImageElement &drum, const ElementRow &row)
{
    EXPECT_EQ(drum.vertical.token, row.tokens[0]);
    EXPECT_EQ(drum.vertical_min, 0.0);
    EXPECT_EQ(drum.vertical_max, 9.0);
    // Token 0 with an empty 0 to 0 range is how a drum states that it has no horizontal movement.
    EXPECT_EQ(drum.horizontal.token, 0u);
    EXPECT_EQ(drum.horizontal_min, 0.0);
    EXPECT_EQ(drum.horizontal_max, 0.0);
    EXPECT_NE(drum.callback, nullptr);
}

// Every text of the module is in the same font, on black, highlighted white.
void ExpectText(const StringElement &text, const ElementRow &row)
{
    // A text with fewer than three sources must hold token 0 in the unused slots, and the table's
    // zeros check that.
    for (int slot = 0; slot < 3; ++slot)
        EXPECT_EQ(text.source[slot].token, row.tokens[slot]) << "token of source variable " << slot + 1;
    EXPECT_EQ(text.char_count, row.count);
    EXPECT_EQ(text.box_width, row.box_width);
    EXPECT_EQ(text.box_height, row.box_height);
    EXPECT_EQ(text.text_color, row.text_color);
    EXPECT_EQ(text.background_color, 0x000000u);
    EXPECT_EQ(text.highlight_color, 0xFFFFFFu);
    // Compares the characters; EXPECT_EQ on two char pointers would compare addresses.
    EXPECT_STREQ(text.font_face, "Quartz");
    EXPECT_EQ(text.font_weight, 400);
    EXPECT_EQ(text.font_charset, 1);
    EXPECT_EQ(text.font_size, 37);
    EXPECT_EQ(ReadHighlights(text.highlights), row.highlights);
    // The record starts with no text and no capacity. This fixture never places or draws the
    // gauge, so the values are still the initial ones.
    EXPECT_EQ(text.text, nullptr);
    EXPECT_EQ(text.text_capacity, 0u);
    EXPECT_NE(text.callback, nullptr);
}

TEST_P(GaugeTables, Elements)
{
    const std::vector<ElementRow> &rows = GetParam().elements;
    const std::vector<Walked> walked = ElementsOf(*gauge_);
    // Fatal because the loop uses one index for both vectors.
    ASSERT_EQ(walked.size(), rows.size()) << "elements in the tree";
    for (size_t i = 0; i < rows.size(); ++i) {
        const ElementHeader *element = walked[i].element;
        const ElementRow &row = rows[i];
        SCOPED_TRACE(std::string(GetParam().name) + " element " + std::to_string(i) + " (" + row.label + ")");
        EXPECT_EQ(walked[i].depth, row.depth) << "depth in the tree";
        EXPECT_EQ(element->kind, row.kind);
        EXPECT_EQ(element->bitmap, row.bitmap);
        EXPECT_EQ(element->x, row.x);
        EXPECT_EQ(element->y, row.y);
        // Each element must point back to the header it was reached from, which would catch an
        // element tied to another gauge.
        EXPECT_EQ(element->gauge, gauge_);
        EXPECT_EQ(element->image_flags, row.image_flags);
        EXPECT_EQ(ReadFailures(element->failures), row.failures);
        // Still null because no host has taken the element over in this fixture.
        EXPECT_EQ(element->host, nullptr);
        if (element->kind != row.kind)
            continue; // the kind's own fields would be read from the wrong record
        // The casts rely on the common header lying at the start of each kind's record. Static
        // images have no branch, as the header fields are all that is checked for them.
        if (row.kind == Icon)
            ExpectIcon(*reinterpret_cast<const IconElement *>(element), row);
        else if (row.kind == Drum)
            ExpectDrum(*reinterpret_cast<const MovingImageElement *>(element), row);
        else if (row.kind == Text)
            ExpectText(*reinterpret_cast<const StringElement *>(element), row);
    }
}

TEST_P(GaugeTables, MouseRows)
{
    const std::vector<MouseRow> &rows = GetParam().mouse_rows;
    const MouseArea *area = gauge_->mouse_areas;
    ASSERT_NE(area, nullptr);
    // The table and the module's list advance together, so one missing row makes every later row
    // mismatch as well.
    for (size_t i = 0; i < rows.size(); ++i, ++area) {
        const MouseRow &row = rows[i];
        SCOPED_TRACE(std::string(GetParam().name) + " mouse row " + std::to_string(i + 1) + " (" + row.label + ")");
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
        // No table has a column for this field, since it must be 0 in every row.
        EXPECT_EQ(area->extra, 0u);
        if (area->kind == EndOfList)
            break; // the module's list ends here, whatever the table says
    }
}

// A point of the area's box where a click reaches the area's own row: a
// nested area may cover part of it.
std::optional<std::pair<int32_t, int32_t>> PointThatHits(const MouseArea *list, const bench::PlacedArea &area)
{
    // Tries the box row by row from its top-left corner, right and bottom edges excluded. The
    // power off area at 43, 83, 14 wide and 40 high, is tried from 43, 83 to 56, 122. An empty box
    // yields no point.
    for (int32_t y = area.y; y < area.y + area.height; ++y)
        for (int32_t x = area.x; x < area.x + area.width; ++x)
            if (bench::ClickTarget(list, x, y) == area.row)
                return std::pair{x, y};
    return std::nullopt;
}

// The host is handed each handler's result, and every handler of the module
// returns 0: each handler row is clicked once.
TEST_P(GaugeTables, EveryHandlerReturnsZero)
{
    const GaugeTable &table = GetParam();
    // A bench of its own, separate from the fixture's module, because clicking needs a placed
    // gauge and a host that records results.
    bench::Bench bench(AVSTACK_MODULE_PATH);
    bench.GetPanel().Place(table.name, table.name);
    // Taken from the bench's gauge and not from gauge_: PointThatHits compares row addresses and
    // the index below subtracts them, so both must come from this same list.
    const MouseArea *list = bench.GetPanel().Get(table.name).gauge->mouse_areas;
    std::size_t clicked = 0;
    for (const bench::PlacedArea &area : bench::PlaceMouseAreas(list)) {
        if (area.row->handler == nullptr)
            continue;
        std::size_t index = static_cast<std::size_t>(area.row - list);
        // The module may have more rows than the table, so the label is looked up only when the
        // index is in range.
        SCOPED_TRACE(std::string(table.name) + " mouse row " + std::to_string(index + 1) + " (" +
                     (index < table.mouse_rows.size() ? table.mouse_rows[index].label : "beyond the table") + ")");
        auto point = PointThatHits(list, area);
        // Fatal because the point is dereferenced just below.
        ASSERT_TRUE(point.has_value()) << "no point of its box reaches it";
        // Drops the results of earlier clicks, so the comparison after the click sees this one
        // alone.
        bench.HandlerResults().Clear();
        bench.Click(table.name, point->first, point->second);
        // Compares the whole list, so a handler that did not run, or ran twice, fails just like
        // one returning something other than 0.
        EXPECT_EQ(bench.HandlerResults().Results(), std::vector<uint32_t>{0});
        ++clicked;
    }
    auto handler_rows = std::count_if(table.mouse_rows.begin(), table.mouse_rows.end(),
                                      [](const MouseRow &row) { return row.handler; });
    // Catches handler rows the loop never met. RadioCom1Nav1 expects 4 and FuelFlow 2; a gauge
    // without handlers passes with 0 on both sides.
    EXPECT_EQ(clicked, static_cast<std::size_t>(handler_rows)) << "handler rows clicked";
}

// Names each test after its gauge instead of a bare index, so one gauge can be picked with a test
// filter.
INSTANTIATE_TEST_SUITE_P(AllGauges, GaugeTables, ::testing::ValuesIn(AllGauges()),
                         [](const ::testing::TestParamInfo<GaugeTable> &info) { return std::string(info.param.name); });

// Each gauge owns its copies of the lists it uses: no failure or highlight
// list of one gauge is used by an element of another.
TEST_F(ModuleTables, NoGaugeSharesAListWithAnother)
{
    std::vector<std::pair<const void *, const char *>> owners; // list, gauge
    for (const GaugeHeader *const *gauge = module_->Linkage().gauges; *gauge != nullptr; ++gauge) {
        for (const Walked &walked : ElementsOf(**gauge)) {
            // Every kind of element can have failures, but only texts have highlights, so the cast
            // below is made for texts alone.
            std::vector<const void *> lists = {walked.element->failures};
            if (walked.element->kind == ElementString)
                lists.push_back(reinterpret_cast<const StringElement *>(walked.element)->highlights);
            for (const void *list : lists) {
                if (list == nullptr)
                    continue;
                // Reuse within one gauge is allowed, which is why the owner's name is compared as
                // well as the address.
                for (const auto &[owned, owner] : owners)
                    EXPECT_TRUE(owned != list || std::strcmp(owner, (*gauge)->name) == 0)
                        << "a list of " << owner << " is also used by " << (*gauge)->name;
                // Added even when the list is already present under the same gauge; the duplicate
                // only repeats a comparison.
                owners.emplace_back(list, (*gauge)->name);
            }
        }
    }
}

} // namespace
