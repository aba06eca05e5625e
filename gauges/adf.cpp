// The ADF receiver: the tuned frequency as text from two coded tokens, blank
// while SW_ADF_ON is 0, and eight areas that send the host's tuning events.
#include "gauges/gauge_headers.h"
#include "model/element_access.h"
#include "model/elements.h"
#include "model/mouse_areas.h"
#include "model/switch_flags.h"
#include "module/host_services.h"
#include "module/standard_routines.h"
#include "module/text_format.h"

namespace {

// ---------------------------------------------------------------------------
// RadioAdf: module-wide state
// ---------------------------------------------------------------------------

int8_t AdfPower = 1;
int32_t AdfFirstRun = 1;
double AdfCalculatorResult = 0.0;

// ---------------------------------------------------------------------------
// RadioAdf: callbacks
// ---------------------------------------------------------------------------

// Token 0x10 holds hundreds, tens and units; token 0x12 thousands and tenths.
// Digits are printed unchecked, so a group above 9 prints two characters.
double AVSTACK_CALL AdfFrequencyStringCallback(ElementHeader *element)
{
    StringElement *text = AsStringElement(element);
    uint32_t hundreds_tens_units = CodedValue(text->source[0]);
    uint32_t thousands_tenths = CodedValue(text->source[1]);
    if (AdfPower == 1) {
        FormatText(text->text, text->text_capacity, "%d%d%d%d.%d",
                   static_cast<int32_t>(CodedDigit(thousands_tenths, 8)),
                   static_cast<int32_t>(CodedDigit(hundreds_tens_units, 8)),
                   static_cast<int32_t>(CodedDigit(hundreds_tens_units, 4)),
                   static_cast<int32_t>(CodedDigit(hundreds_tens_units, 0)),
                   static_cast<int32_t>(CodedDigit(thousands_tenths, 0)));
    } else {
        FormatText(text->text, text->text_capacity, "");
    }
    return static_cast<double>(hundreds_tens_units);
}

void AVSTACK_CALL RadioAdfCallback(const GaugeHeader *, uint32_t service, uint32_t)
{
    if (service != 6)
        return;
    if (AdfFirstRun == 1) {
        AdfFirstRun = -1;
        HostRegisterNamedVariable("SW_ADF_ON");
        HostExecuteCalculatorCode("1 (>L:SW_ADF_ON, number)", &AdfCalculatorResult);
    }
    ReadSwitchFlag("(L:SW_ADF_ON, number)", &AdfCalculatorResult, &AdfPower);
}

// ---------------------------------------------------------------------------
// RadioAdf: element tree
// ---------------------------------------------------------------------------

constexpr FailureRecord AdfFrequencyFailures[] = {Failure(20, 3), Failure(21, 3), Failure(5, 0), EndOfFailures};

// Characters 0-1 thousands and hundreds, 2 tens, 3 units, 5 tenths.
constexpr HighlightTriple AdfFrequencyHighlights[] = {
    // code first last
    {0x13, 0,    1},
    {0x14, 2,    2},
    {0x15, 3,    3},
    {0x1D, 5,    5},
    EndOfHighlights,
};

//                                     box width height colour          characters highlights
constexpr TextStyle FrequencyStyle = {120,      40,    TextColorAmber, 6,         AdfFrequencyHighlights};

// This gauge's row builders.
constexpr ElementRows Row = {.gauge = &RadioAdfHeader};

// Records stand root first; children are declared ahead.
extern StringElement AdfFrequencyText;

// The background holds the frequency text.
constexpr auto &AdfBackgroundChildren = Children<AdfFrequencyText>;

// One row per element, root first: its kind, bitmap, position, image flags,
// source tokens, failure list, value callback and children, then a text's
// style.
//                                         bitmap x    y   flags tokens              failures              callback                    children               style
StaticImageElement AdfBackground = Row.Image(330,   0,   0,  0x1,                      NoFailures,                                       AdfBackgroundChildren);
StringElement AdfFrequencyText   = Row.Text(        120, 25, 0x7,  {0x10, 0x12, 0x11}, AdfFrequencyFailures, AdfFrequencyStringCallback, NoChildren,            FrequencyStyle);

constexpr ElementHeader *const AdfElements[] = {&AdfBackground, nullptr};

// ---------------------------------------------------------------------------
// RadioAdf: mouse areas
// ---------------------------------------------------------------------------

// The children's boxes are relative to the frequency area at (120, 10).
constexpr MouseArea AdfMouseAreas[] = {
    GaugeParentRow(),
    NestedParentRow(120, 10, 160, 70, 0xA709),
    //            x    y    w   h   cursor      flags                 event
    EventChildRow(0,   0,   40, 29, CursorUp,   NestedChildAreaFlags, 0x10070), // thousands+hundreds up
    EventChildRow(0,   30,  40, 29, CursorDown, NestedChildAreaFlags, 0x10082), // thousands+hundreds down
    EventChildRow(42,  0,   20, 29, CursorUp,   NestedChildAreaFlags, 0x10071), // tens up
    EventChildRow(42,  30,  20, 29, CursorDown, NestedChildAreaFlags, 0x10083), // tens down
    EventChildRow(62,  0,   25, 29, CursorUp,   NestedChildAreaFlags, 0x10072), // units up
    EventChildRow(62,  30,  25, 29, CursorDown, NestedChildAreaFlags, 0x10084), // units down
    EventChildRow(100, 0,   30, 29, CursorUp,   NestedChildAreaFlags, 0x10396), // tenths up
    EventChildRow(100, 30,  30, 29, CursorDown, NestedChildAreaFlags, 0x10395), // tenths down
    ParentEndRow(),
    ParentEndRow(),
    EndOfListRow(),
};

} // namespace

// ---------------------------------------------------------------------------
// RadioAdf: registration
// ---------------------------------------------------------------------------

constexpr GaugeHeader RadioAdfHeader = MakeGaugeHeader({
    .name = "RadioAdf",
    .elements = AdfElements,
    .default_size = 400,
    .mouse_areas = AdfMouseAreas,
    .callback = RadioAdfCallback,
});
