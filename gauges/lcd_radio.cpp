// The COM1/NAV1 radio drawn as LCD text: four frequency texts, a power knob
// that blanks them, two timed transfer buttons, tuning areas and the NAV knob.
#include "gauges/gauge_headers.h"
#include "model/element_access.h"
#include "model/elements.h"
#include "model/mouse_areas.h"
#include "model/ticks.h"
#include "module/host_services.h"
#include "module/standard_routines.h"
#include "module/text_format.h"

// ---------------------------------------------------------------------------
// RadioCom1Nav1: module-wide state
// ---------------------------------------------------------------------------

static int8_t LcdPowerOn = 1;     // 0: the four texts are empty
static int8_t ComSwapPressed = 1; // the buttons show pressed after load
static int8_t NavSwapPressed = 1;
static int32_t ComSwapPressTick = NoStartTick;
static int32_t NavSwapPressTick = NoStartTick;

constexpr uint32_t ComTransferEvent = 0x10344;
constexpr uint32_t NavTransferEvent = 0x10390;

// A transfer button shows pressed until more than this many ticks have gone.
constexpr int SwapPressedTicks = 4;

// ---------------------------------------------------------------------------
// RadioCom1Nav1: callbacks and handlers
// ---------------------------------------------------------------------------

static double AVSTACK_CALL FrequencyTextCallback(ElementHeader *element)
{
    StringElement *string = AsStringElement(element);
    uint32_t coded = CodedValue(string->source[0]);
    if (LcdPowerOn == 1) {
        FormatText(string->text, string->text_capacity, "1%d%d.%d%d", static_cast<int>(CodedDigit(coded, 12)),
                   static_cast<int>(CodedDigit(coded, 8)), static_cast<int>(CodedDigit(coded, 4)),
                   static_cast<int>(CodedDigit(coded, 0)));
    } else {
        FormatText(string->text, string->text_capacity, "%s", "");
    }
    return coded;
}

static double AVSTACK_CALL PowerKnobCallback(ElementHeader *) { return LcdPowerOn; }

static double AVSTACK_CALL IdentKnobCallback(ElementHeader *element)
{
    return AsIconElement(element)->source.value.number;
}

// The pressed picture of a transfer button, timed from the first evaluation
// that finds it pressed.
static double SwapButtonPicture(int8_t &pressed, int32_t &press_tick)
{
    if (pressed == 0) {
        press_tick = NoStartTick;
        return pressed;
    }
    double tick = HostReadTickCounter();
    if (press_tick == NoStartTick)
        press_tick = TruncateToInt32(tick);
    if (ElapsedTicks(tick, press_tick) > SwapPressedTicks) {
        pressed = 0;
        press_tick = NoStartTick;
    }
    return pressed;
}

static double AVSTACK_CALL ComSwapButtonCallback(ElementHeader *)
{
    return SwapButtonPicture(ComSwapPressed, ComSwapPressTick);
}

static double AVSTACK_CALL NavSwapButtonCallback(ElementHeader *)
{
    return SwapButtonPicture(NavSwapPressed, NavSwapPressTick);
}

static uint32_t AVSTACK_CALL PowerOffHandler(uint32_t, uint32_t)
{
    LcdPowerOn = 0;
    return 0;
}

static uint32_t AVSTACK_CALL PowerOnHandler(uint32_t, uint32_t)
{
    LcdPowerOn = 1;
    return 0;
}

static uint32_t AVSTACK_CALL ComSwapHandler(uint32_t, uint32_t)
{
    ComSwapPressed = static_cast<int8_t>(1 - ComSwapPressed);
    HostTriggerKeyEvent(ComTransferEvent, 1);
    return 0;
}

static uint32_t AVSTACK_CALL NavSwapHandler(uint32_t, uint32_t)
{
    NavSwapPressed = static_cast<int8_t>(1 - NavSwapPressed);
    HostTriggerKeyEvent(NavTransferEvent, 1);
    return 0;
}

// ---------------------------------------------------------------------------
// RadioCom1Nav1: element tree
// ---------------------------------------------------------------------------

static const FailureRecord LcdComFailures[] = {{0x14, 3, 0}, {0x15, 3, 0}, {9, 0, 0}, {0, 0, 0}};
static const FailureRecord LcdNavFailures[] = {{0x14, 3, 0}, {0x15, 3, 0}, {0xE, 0, 0}, {0, 0, 0}};

// Selection codes over the text 1ab.cd: characters 0-2 are 1ab, 4-5 are cd.
static const HighlightTriple ComActiveHighlights[] = {{4, 0, 2}, {5, 4, 5}, {0, 0, 0}};
static const HighlightTriple NavActiveHighlights[] = {{6, 0, 2}, {7, 4, 5}, {0, 0, 0}};
static const HighlightTriple StandbyHighlights[] = {{1, 0, 2}, {1, 4, 5}, {0, 0, 0}};

// What differs between the four frequency texts.
struct FrequencyTextRow {
    int32_t x;
    int32_t y;
    uint32_t token;
    uint32_t image_flags;
    const FailureRecord *failures;
    const HighlightTriple *highlights;
};

constexpr StringElement FrequencyText(const FrequencyTextRow &row)
{
    return MakeString({
        .x = row.x, .y = row.y, .gauge = &RadioCom1Nav1Header, .children = nullptr,
        .failures = row.failures, .image_flags = row.image_flags, .tokens = {row.token, 0, 0},
        .box_width = 80, .box_height = 25, .text_color = TextColorAmber, .char_count = 6,
        .highlights = row.highlights, .callback = FrequencyTextCallback,
    });
}

// The root's children list names elements defined below it, in the order
// of the tree.
namespace {
extern StaticImageElement LcdBackground;
extern IconElement ComSwapButton, NavSwapButton, PowerKnob, IdentKnob;
extern StringElement ComActiveText, ComStandbyText, NavActiveText, NavStandbyText;

ElementHeader *const LcdBackgroundChildren[] = {
    &ComSwapButton.header, &ComActiveText.header, &ComStandbyText.header, &NavSwapButton.header,
    &NavActiveText.header, &NavStandbyText.header, &PowerKnob.header, &IdentKnob.header, nullptr,
};

StaticImageElement LcdBackground = {
    .kind = ElementStaticImage, .bitmap = 288, .x = 0, .y = 0, .gauge = &RadioCom1Nav1Header,
    .children = LcdBackgroundChildren, .failures = nullptr, .image_flags = 0x1, .host = nullptr,
};
IconElement ComSwapButton = MakeIcon({.bitmap = 296, .x = 84, .y = 75, .gauge = &RadioCom1Nav1Header,
    .image_flags = 0x1, .token = 0, .icon_count = 2, .callback = ComSwapButtonCallback});
StringElement ComActiveText = FrequencyText({.x = 25, .y = 30, .token = 0x17, .image_flags = 0x7,
    .failures = LcdComFailures, .highlights = ComActiveHighlights});
StringElement ComStandbyText = FrequencyText({.x = 110, .y = 30, .token = 0x269, .image_flags = 0x7,
    .failures = LcdComFailures, .highlights = StandbyHighlights});
IconElement NavSwapButton = MakeIcon({.bitmap = 296, .x = 274, .y = 75, .gauge = &RadioCom1Nav1Header,
    .image_flags = 0x1, .token = 0, .icon_count = 2, .callback = NavSwapButtonCallback});
StringElement NavActiveText = FrequencyText({.x = 205, .y = 30, .token = 0x18, .image_flags = 0x6,
    .failures = LcdNavFailures, .highlights = NavActiveHighlights});
StringElement NavStandbyText = FrequencyText({.x = 290, .y = 30, .token = 0x368, .image_flags = 0x7,
    .failures = LcdNavFailures, .highlights = StandbyHighlights});
IconElement PowerKnob = MakeIcon({.bitmap = 289, .x = 43, .y = 83, .gauge = &RadioCom1Nav1Header,
    .image_flags = 0x1, .token = 0, .icon_count = 2, .callback = PowerKnobCallback});
IconElement IdentKnob = MakeIcon({.bitmap = 292, .x = 248, .y = 90, .gauge = &RadioCom1Nav1Header,
    .image_flags = 0x3, .token = 0x36d, .icon_count = 2, .callback = IdentKnobCallback});
} // namespace

static ElementHeader *const LcdElements[] = {&LcdBackground, nullptr};

// ---------------------------------------------------------------------------
// RadioCom1Nav1: mouse areas
// ---------------------------------------------------------------------------

// Children of the two tuning groups are placed relative to their group.
static const MouseArea LcdMouseAreas[] = {
    //              x    y    w   h   cursor        flags                 event or handler
    //                                (nested parents: tooltip)
    GaugeParentRow(),
    HandlerChildRow(43,  83,  14, 40, CursorDown,   ChildAreaFlags,       PowerOffHandler),
    HandlerChildRow(58,  83,  14, 40, CursorUp,     ChildAreaFlags,       PowerOnHandler),
    NestedParentRow(110, 60,  80, 30, 0xA701),
    EventChildRow(  0,   0,   19, 29, CursorDown,   NestedChildAreaFlags, 0x10064),
    EventChildRow(  20,  0,   19, 29, CursorUp,     NestedChildAreaFlags, 0x10065),
    EventChildRow(  40,  0,   19, 29, CursorDown,   NestedChildAreaFlags, 0x10066),
    EventChildRow(  60,  0,   19, 29, CursorUp,     NestedChildAreaFlags, 0x10067),
    ParentEndRow(),
    HandlerChildRow(85,  75,  30, 20, CursorButton, ChildAreaFlags,       ComSwapHandler),
    NestedParentRow(290, 60,  80, 30, 0xA714),
    EventChildRow(  0,   0,   19, 29, CursorDown,   NestedChildAreaFlags, 0x10068),
    EventChildRow(  20,  0,   19, 29, CursorUp,     NestedChildAreaFlags, 0x10069),
    EventChildRow(  40,  0,   19, 29, CursorDown,   NestedChildAreaFlags, 0x1006A),
    EventChildRow(  60,  0,   19, 29, CursorUp,     NestedChildAreaFlags, 0x1006B),
    ParentEndRow(),
    EventChildRow(  248, 90,  19, 19, CursorButton, ChildAreaFlags,       0x10132),
    HandlerChildRow(275, 75,  30, 20, CursorButton, ChildAreaFlags,       NavSwapHandler),
    ParentEndRow(),
    EndOfListRow(),
};

// ---------------------------------------------------------------------------
// RadioCom1Nav1: registration
// ---------------------------------------------------------------------------

constexpr GaugeHeader RadioCom1Nav1Header = MakeGaugeHeader({
    .name = "RadioCom1Nav1",
    .elements = LcdElements,
    .default_size = 400,
    .mouse_areas = LcdMouseAreas,
    .callback = nullptr,
});
