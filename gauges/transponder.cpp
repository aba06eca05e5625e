// The transponder: the squawk code on four drums, the five-position mode knob
// and the reply lamp, dark, blinking or steady by knob position.
#include "gauges/gauge_headers.h"
#include "model/element_access.h"
#include "model/elements.h"
#include "model/mouse_areas.h"
#include "model/ticks.h"
#include "module/host_services.h"
#include "module/standard_routines.h"

namespace {

// ---------------------------------------------------------------------------
// RadioTrans: module-wide state
// ---------------------------------------------------------------------------

double TransKnobPosition = 0.0;     // 0 OFF, 1 SBY, 2 ON, 3 ALT, 4 test
double TransCalculatorResult = 0.0; // SW_TRANS_POS as last read
int32_t TransFirstRun = 1;          // -1 once SW_TRANS_POS is registered
int32_t TransKnobStartTick = NoStartTick;
int32_t TransLampStartTick = NoStartTick;
int8_t TransLampState = -1;         // 0 lamp drawn, -1 not drawn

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
double SquawkDigit(ElementHeader *element, int shift)
{
    return CodedDigit(CodedValue(AsMovingImageElement(element)->vertical), shift);
}

double AVSTACK_CALL TransThousandsCallback(ElementHeader *element) { return SquawkDigit(element, 12); }
double AVSTACK_CALL TransHundredsCallback(ElementHeader *element) { return SquawkDigit(element, 8); }
double AVSTACK_CALL TransTensCallback(ElementHeader *element) { return SquawkDigit(element, 4); }
double AVSTACK_CALL TransUnitsCallback(ElementHeader *element) { return SquawkDigit(element, 0); }

double AVSTACK_CALL TransLampIconCallback(ElementHeader *)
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

double AVSTACK_CALL TransKnobIconCallback(ElementHeader *)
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

void AVSTACK_CALL RadioTransCallback(const GaugeHeader *, uint32_t service, uint32_t)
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

constexpr FailureRecord TransDrumFailures[] = {Failure(20, 1), Failure(21, 1), Failure(17, 0), EndOfFailures};
constexpr FailureRecord TransLampFailures[] = {Failure(20, 3), Failure(21, 3), Failure(17, 3), EndOfFailures};

// This gauge's row builders.
constexpr ElementRows Row = {.gauge = &RadioTransHeader};

// Records stand root first; children are declared ahead.
extern MovingImageElement TransUnitsDrum, TransTensDrum, TransHundredsDrum, TransThousandsDrum;
extern IconElement TransReplyLamp, TransModeKnob;

// The background holds the units drum, the lamp and the knob; each drum
// holds the next one to its left.
constexpr auto &TransBackgroundChildren = Children<TransUnitsDrum, TransReplyLamp, TransModeKnob>;

// One row per element, root first: its kind, bitmap, position, image flags,
// source token, failure list, value callback and children, then an icon's
// number of pictures.
//                                                bitmap x    y   flags token failures           callback                children                  pictures
StaticImageElement TransBackground    = Row.Image(272,   0,   0,  0x3,        NoFailures,                                TransBackgroundChildren);
MovingImageElement TransUnitsDrum     = Row.Drum( 273,   771, 40, 0x3,  0x26, TransDrumFailures, TransUnitsCallback,     Children<TransTensDrum>);
MovingImageElement TransTensDrum      = Row.Drum( 273,   624, 40, 0x3,  0x26, TransDrumFailures, TransTensCallback,      Children<TransHundredsDrum>);
MovingImageElement TransHundredsDrum  = Row.Drum( 273,   478, 40, 0x3,  0x26, TransDrumFailures, TransHundredsCallback,  Children<TransThousandsDrum>);
MovingImageElement TransThousandsDrum = Row.Drum( 273,   335, 40, 0x3,  0x26, TransDrumFailures, TransThousandsCallback, NoChildren);
IconElement TransReplyLamp            = Row.Icon( 275,   194, 0,  0x7,  0,    TransLampFailures, TransLampIconCallback,  NoChildren,               1);
IconElement TransModeKnob             = Row.Icon( 277,   0,   0,  0x3,  0,    NoFailures,        TransKnobIconCallback,  NoChildren,               5);

constexpr ElementHeader *const TransElements[] = {&TransBackground, nullptr};

// ---------------------------------------------------------------------------
// RadioTrans: mouse areas
// ---------------------------------------------------------------------------

// Nothing is clickable: the knob reaches the gauge as SW_TRANS_POS.
constexpr MouseArea TransMouseAreas[] = {
    GaugeParentRow(0xA70A),
    ParentEndRow(),
    EndOfListRow(),
};

} // namespace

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
