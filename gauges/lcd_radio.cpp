// The COM1/NAV1 radio drawn as LCD text: four frequency texts, a power knob
// that blanks them, two timed transfer buttons, tuning areas and the NAV knob.
#include "gauges/gauge_headers.h"
#include "model/element_access.h"
#include "model/elements.h"
#include "model/mouse_areas.h"
#include "model/pressed_button.h"
#include "model/ticks.h"
#include "module/host_services.h"
#include "module/standard_routines.h"
#include "module/text_format.h"

namespace {

// ---------------------------------------------------------------------------
// RadioCom1Nav1: module-wide state
// ---------------------------------------------------------------------------

int8_t LcdPowerOn = 1;     // 0: the four texts are empty
int8_t ComSwapPressed = 1; // the buttons show pressed after load
int8_t NavSwapPressed = 1;
int32_t ComSwapPressTick = NoStartTick;
int32_t NavSwapPressTick = NoStartTick;

constexpr uint32_t ComTransferEvent = 0x10344;
constexpr uint32_t NavTransferEvent = 0x10390;

// A transfer button shows pressed until more than this many ticks have gone.
constexpr int SwapPressedTicks = 4;

// ---------------------------------------------------------------------------
// RadioCom1Nav1: callbacks and handlers
// ---------------------------------------------------------------------------

double AVSTACK_CALL FrequencyTextCallback(ElementHeader *element)
{
    StringElement *text = AsStringElement(element);
    uint32_t coded = CodedValue(text->source[0]);
    if (LcdPowerOn == 1) {
        FormatText(text->text, text->text_capacity, "1%d%d.%d%d", static_cast<int>(CodedDigit(coded, 12)),
                   static_cast<int>(CodedDigit(coded, 8)), static_cast<int>(CodedDigit(coded, 4)),
                   static_cast<int>(CodedDigit(coded, 0)));
    } else {
        FormatText(text->text, text->text_capacity, "%s", "");
    }
    return coded;
}

double AVSTACK_CALL PowerKnobCallback(ElementHeader *) { return LcdPowerOn; }

double AVSTACK_CALL IdentKnobCallback(ElementHeader *element)
{
    return AsIconElement(element)->source.value.number;
}

// Pictures 296 released, 297 pressed.
double AVSTACK_CALL ComSwapButtonCallback(ElementHeader *)
{
    return PressedButtonPicture(ComSwapPressed, ComSwapPressTick, SwapPressedTicks);
}

double AVSTACK_CALL NavSwapButtonCallback(ElementHeader *)
{
    return PressedButtonPicture(NavSwapPressed, NavSwapPressTick, SwapPressedTicks);
}

uint32_t AVSTACK_CALL PowerOffHandler(uint32_t, uint32_t)
{
    LcdPowerOn = 0;
    return 0;
}

uint32_t AVSTACK_CALL PowerOnHandler(uint32_t, uint32_t)
{
    LcdPowerOn = 1;
    return 0;
}

uint32_t AVSTACK_CALL ComSwapHandler(uint32_t, uint32_t)
{
    ComSwapPressed = static_cast<int8_t>(1 - ComSwapPressed);
    HostTriggerKeyEvent(ComTransferEvent, 1);
    return 0;
}

uint32_t AVSTACK_CALL NavSwapHandler(uint32_t, uint32_t)
{
    NavSwapPressed = static_cast<int8_t>(1 - NavSwapPressed);
    HostTriggerKeyEvent(NavTransferEvent, 1);
    return 0;
}

// ---------------------------------------------------------------------------
// RadioCom1Nav1: element tree
// ---------------------------------------------------------------------------

constexpr FailureRecord LcdComFailures[] = {Failure(20, 3), Failure(21, 3), Failure(9, 0), EndOfFailures};
constexpr FailureRecord LcdNavFailures[] = {Failure(20, 3), Failure(21, 3), Failure(14, 0), EndOfFailures};

// Selection codes over the text 1ab.cd: characters 0-2 are 1ab, 4-5 are cd.
//                                                 code first last
constexpr HighlightTriple ComActiveHighlights[] = {{4, 0, 2}, {5, 4, 5}, EndOfHighlights};
constexpr HighlightTriple NavActiveHighlights[] = {{6, 0, 2}, {7, 4, 5}, EndOfHighlights};
constexpr HighlightTriple StandbyHighlights[]   = {{1, 0, 2}, {1, 4, 5}, EndOfHighlights};

//                                     box width height colour          characters highlights
constexpr TextStyle ComActiveStyle = {80,       25,    TextColorAmber, 6,         ComActiveHighlights};
constexpr TextStyle NavActiveStyle = {80,       25,    TextColorAmber, 6,         NavActiveHighlights};
constexpr TextStyle StandbyStyle   = {80,       25,    TextColorAmber, 6,         StandbyHighlights};

// This gauge's row builders.
constexpr ElementRows Row = {.gauge = &RadioCom1Nav1Header};

// Records stand root first; children are declared ahead.
extern IconElement ComSwapButton, NavSwapButton, PowerKnob, IdentKnob;
extern StringElement ComActiveText, ComStandbyText, NavActiveText, NavStandbyText;

// The background holds all the others, in the order of the table below.
constexpr auto &LcdBackgroundChildren = Children<ComSwapButton, ComActiveText, ComStandbyText, NavSwapButton,
                                                 NavActiveText, NavStandbyText, PowerKnob, IdentKnob>;

// One row per element, root first: its kind, bitmap, position, image flags,
// source tokens, failure list, value callback and children, then an icon's
// number of pictures or a text's style.
//                                         bitmap x    y   flags tokens         failures        callback               children               pictures or style
StaticImageElement LcdBackground = Row.Image(288,   0,   0,  0x1,                 NoFailures,                            LcdBackgroundChildren);
IconElement ComSwapButton        = Row.Icon( 296,   84,  75, 0x1,  0,             NoFailures,     ComSwapButtonCallback, NoChildren,            2);
StringElement ComActiveText      = Row.Text(        25,  30, 0x7,  {0x17, 0, 0},  LcdComFailures, FrequencyTextCallback, NoChildren,            ComActiveStyle);
StringElement ComStandbyText     = Row.Text(        110, 30, 0x7,  {0x269, 0, 0}, LcdComFailures, FrequencyTextCallback, NoChildren,            StandbyStyle);
IconElement NavSwapButton        = Row.Icon( 296,   274, 75, 0x1,  0,             NoFailures,     NavSwapButtonCallback, NoChildren,            2);
StringElement NavActiveText      = Row.Text(        205, 30, 0x6,  {0x18, 0, 0},  LcdNavFailures, FrequencyTextCallback, NoChildren,            NavActiveStyle);
StringElement NavStandbyText     = Row.Text(        290, 30, 0x7,  {0x368, 0, 0}, LcdNavFailures, FrequencyTextCallback, NoChildren,            StandbyStyle);
IconElement PowerKnob            = Row.Icon( 289,   43,  83, 0x1,  0,             NoFailures,     PowerKnobCallback,     NoChildren,            2);
IconElement IdentKnob            = Row.Icon( 292,   248, 90, 0x3,  0x36D,         NoFailures,     IdentKnobCallback,     NoChildren,            2);

constexpr ElementHeader *const LcdElements[] = {&LcdBackground, nullptr};

// ---------------------------------------------------------------------------
// RadioCom1Nav1: mouse areas
// ---------------------------------------------------------------------------

// Children of the two tuning groups are placed relative to their group.
constexpr MouseArea LcdMouseAreas[] = {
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

} // namespace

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
