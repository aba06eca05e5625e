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
    uint32_t a = CodedValue(text->source[0]);
    uint32_t b = CodedValue(text->source[1]);
    if (AdfPower == 1) {
        FormatText(text->text, text->text_capacity, "%d%d%d%d.%d",
                   static_cast<int32_t>(CodedDigit(b, 8)), static_cast<int32_t>(CodedDigit(a, 8)),
                   static_cast<int32_t>(CodedDigit(a, 4)), static_cast<int32_t>(CodedDigit(a, 0)),
                   static_cast<int32_t>(CodedDigit(b, 0)));
    } else {
        FormatText(text->text, text->text_capacity, "");
    }
    return static_cast<double>(a);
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

const FailureRecord AdfFrequencyFailures[] = {
    {.key = 20, .action = 3, .reserved = 0},
    {.key = 21, .action = 3, .reserved = 0},
    {.key = 5, .action = 0, .reserved = 0},
    {.key = 0, .action = 0, .reserved = 0},
};

// Characters 0-1 thousands and hundreds, 2 tens, 3 units, 5 tenths.
const HighlightTriple AdfFrequencyHighlights[] = {
    {.code = 0x13, .first = 0, .last = 1},
    {.code = 0x14, .first = 2, .last = 2},
    {.code = 0x15, .first = 3, .last = 3},
    {.code = 0x1D, .first = 5, .last = 5},
    {.code = 0, .first = 0, .last = 0},
};

// Records stand root first; children are declared ahead.
extern StringElement AdfFrequencyText;

ElementHeader *const AdfBackgroundChildren[] = {&AdfFrequencyText.header, nullptr};

StaticImageElement AdfBackground = {
    .kind = ElementStaticImage, .bitmap = 330, .x = 0, .y = 0, .gauge = &RadioAdfHeader,
    .children = AdfBackgroundChildren, .failures = nullptr, .image_flags = 0x1, .host = nullptr,
};

StringElement AdfFrequencyText = MakeString({
    .x = 120, .y = 25, .gauge = &RadioAdfHeader, .children = nullptr,
    .failures = AdfFrequencyFailures, .image_flags = 0x7, .tokens = {0x10, 0x12, 0x11},
    .box_width = 120, .box_height = 40, .text_color = TextColorAmber, .char_count = 6,
    .highlights = AdfFrequencyHighlights, .callback = AdfFrequencyStringCallback,
});

ElementHeader *const AdfElements[] = {&AdfBackground, nullptr};

// ---------------------------------------------------------------------------
// RadioAdf: mouse areas
// ---------------------------------------------------------------------------

// The children's boxes are relative to the frequency area at (120, 10).
const MouseArea AdfMouseAreas[] = {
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
