// The transponder: the squawk code on four drums, the five-position mode knob
// and the reply lamp, dark, blinking or steady by knob position.
#include "gauges/gauge_headers.h"
#include "model/element_access.h"
#include "model/elements.h"
#include "model/mouse_areas.h"
#include "model/ticks.h"
#include "module/host_services.h"
#include "module/standard_routines.h"

// ---------------------------------------------------------------------------
// RadioTrans: module-wide state
// ---------------------------------------------------------------------------

static double TransKnobPosition = 0.0;     // 0 OFF, 1 SBY, 2 ON, 3 ALT, 4 test
static double TransCalculatorResult = 0.0; // SW_TRANS_POS as last read
static int32_t TransFirstRun = 1;          // -1 once SW_TRANS_POS is registered
static int32_t TransKnobStartTick = NoStartTick;
static int32_t TransLampStartTick = NoStartTick;
static int8_t TransLampState = -1; // 0 lamp drawn, -1 not drawn

// The test position springs back to ALT after this many ticks.
constexpr int TransSpringBackTicks = 24;
// A blink cycle: lit for its first 25 ticks (0 to 24), then dark until 80.
constexpr int TransLampLitTicks = 24;
constexpr int TransLampCycleTicks = 80;

constexpr double TransAltPosition = 3.0;
constexpr double TransTestPosition = 4.0;
constexpr double TransStandbyPosition = 1.0;

// ---------------------------------------------------------------------------
// RadioTrans: callbacks
// ---------------------------------------------------------------------------

// One digit of the squawk code, starting at bit `shift`.
static double SquawkDigit(ElementHeader *element, int shift)
{
    return CodedDigit(CodedValue(AsMovingImageElement(element)->vertical), shift);
}

static double AVSTACK_CALL TransThousandsCallback(ElementHeader *element) { return SquawkDigit(element, 12); }
static double AVSTACK_CALL TransHundredsCallback(ElementHeader *element) { return SquawkDigit(element, 8); }
static double AVSTACK_CALL TransTensCallback(ElementHeader *element) { return SquawkDigit(element, 4); }
static double AVSTACK_CALL TransUnitsCallback(ElementHeader *element) { return SquawkDigit(element, 0); }

static double AVSTACK_CALL TransLampIconCallback(ElementHeader *)
{
    if (TransKnobPosition == TransTestPosition) {
        TransLampState = 0;
    } else if (TransKnobPosition <= TransStandbyPosition) {
        TransLampStartTick = NoStartTick;
        TransLampState = -1;
    } else {
        double tick = HostReadTickCounter();
        if (TransLampStartTick == NoStartTick)
            TransLampStartTick = TruncateToInt32(tick);
        int8_t elapsed = ElapsedTicks(tick, TransLampStartTick);
        if (elapsed == TransLampCycleTicks)
            TransLampStartTick = NoStartTick;
        TransLampState = elapsed <= TransLampLitTicks ? 0 : -1;
    }
    return TransLampState;
}

static double AVSTACK_CALL TransKnobIconCallback(ElementHeader *)
{
    // Below the test position no period runs: leaving it by the switch ends
    // the period, so the next visit is timed from its own start.
    if (TransKnobPosition < TransTestPosition) {
        TransKnobStartTick = NoStartTick;
        return TransKnobPosition;
    }
    double tick = HostReadTickCounter();
    if (TransKnobPosition == TransTestPosition && TransKnobStartTick == NoStartTick)
        TransKnobStartTick = TruncateToInt32(tick);
    if (ElapsedTicks(tick, TransKnobStartTick) == TransSpringBackTicks) {
        TransKnobPosition = TransAltPosition;
        TransKnobStartTick = NoStartTick;
        TransLampStartTick = NoStartTick;
    }
    return TransKnobPosition;
}

static void AVSTACK_CALL RadioTransCallback(const GaugeHeader *, uint32_t service, uint32_t)
{
    if (service != 6)
        return;
    if (TransFirstRun == 1) {
        TransFirstRun = -1;
        HostRegisterNamedVariable("SW_TRANS_POS");
    }
    if (HostExecuteCalculatorCode("(L:SW_TRANS_POS, number)", &TransCalculatorResult))
        TransKnobPosition = TransCalculatorResult;
}

// ---------------------------------------------------------------------------
// RadioTrans: element tree
// ---------------------------------------------------------------------------

static const FailureRecord TransDrumFailures[] = {{20, 1, 0}, {21, 1, 0}, {17, 0, 0}, {0, 0, 0}};
static const FailureRecord TransLampFailures[] = {{20, 3, 0}, {21, 3, 0}, {17, 3, 0}, {0, 0, 0}};

// Each drum holds the next drum to its left; the children lists name
// elements defined below them, in the order of the tree.
namespace {
extern StaticImageElement TransBackground;
extern MovingImageElement TransUnitsDrum, TransTensDrum, TransHundredsDrum, TransThousandsDrum;
extern IconElement TransReplyLamp, TransModeKnob;

ElementHeader *const TransBackgroundChildren[] = {&TransUnitsDrum.header, &TransReplyLamp.header,
                                                  &TransModeKnob.header, nullptr};
ElementHeader *const TransUnitsChildren[] = {&TransTensDrum.header, nullptr};
ElementHeader *const TransTensChildren[] = {&TransHundredsDrum.header, nullptr};
ElementHeader *const TransHundredsChildren[] = {&TransThousandsDrum.header, nullptr};

StaticImageElement TransBackground = {
    .kind = ElementStaticImage, .bitmap = 272, .x = 0, .y = 0, .gauge = &RadioTransHeader,
    .children = TransBackgroundChildren, .failures = nullptr, .image_flags = 0x3, .host = nullptr,
};
MovingImageElement TransUnitsDrum = MakeDrum({.bitmap = 273, .x = 771, .y = 40, .gauge = &RadioTransHeader,
    .children = TransUnitsChildren, .failures = TransDrumFailures, .image_flags = 0x3, .token = 0x26,
    .callback = TransUnitsCallback});
MovingImageElement TransTensDrum = MakeDrum({.bitmap = 273, .x = 624, .y = 40, .gauge = &RadioTransHeader,
    .children = TransTensChildren, .failures = TransDrumFailures, .image_flags = 0x3, .token = 0x26,
    .callback = TransTensCallback});
MovingImageElement TransHundredsDrum = MakeDrum({.bitmap = 273, .x = 478, .y = 40, .gauge = &RadioTransHeader,
    .children = TransHundredsChildren, .failures = TransDrumFailures, .image_flags = 0x3, .token = 0x26,
    .callback = TransHundredsCallback});
MovingImageElement TransThousandsDrum = MakeDrum({.bitmap = 273, .x = 335, .y = 40, .gauge = &RadioTransHeader,
    .children = nullptr, .failures = TransDrumFailures, .image_flags = 0x3, .token = 0x26,
    .callback = TransThousandsCallback});
IconElement TransReplyLamp = MakeIcon({.bitmap = 275, .x = 194, .y = 0, .gauge = &RadioTransHeader,
    .children = nullptr, .failures = TransLampFailures, .image_flags = 0x7, .token = 0, .icon_count = 1,
    .callback = TransLampIconCallback});
IconElement TransModeKnob = MakeIcon({.bitmap = 277, .x = 0, .y = 0, .gauge = &RadioTransHeader,
    .children = nullptr, .failures = nullptr, .image_flags = 0x3, .token = 0, .icon_count = 5,
    .callback = TransKnobIconCallback});
} // namespace

static ElementHeader *const TransElements[] = {&TransBackground, nullptr};

// ---------------------------------------------------------------------------
// RadioTrans: mouse areas
// ---------------------------------------------------------------------------

static const MouseArea TransMouseAreas[] = {
    GaugeParentRow(0xa70a),
    ParentEndRow(),
    EndOfListRow(),
};

// ---------------------------------------------------------------------------
// RadioTrans: registration
// ---------------------------------------------------------------------------

constexpr GaugeHeader RadioTransHeader = MakeGaugeHeader({
    .name = "RadioTrans",
    .elements = TransElements,
    .default_size = 400,
    .mouse_areas = TransMouseAreas,
    .callback = RadioTransCallback,
});
