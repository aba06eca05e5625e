// The fuel-flow computer: the fuel flow above, and below one of five
// functions (fuel used, remaining, endurance, required to the active
// waypoint, reserve on arrival) that STEP selects; AUTO restarts fuel used.
#include "gauges/gauge_headers.h"
#include "model/element_access.h"
#include "model/elements.h"
#include "model/mouse_areas.h"
#include "model/pressed_button.h"
#include "model/quotient.h"
#include "model/ticks.h"
#include "module/host_services.h"
#include "module/standard_routines.h"
#include "module/text_format.h"

namespace {

// ---------------------------------------------------------------------------
// FuelFlow: module-wide state
// ---------------------------------------------------------------------------

// ORDER FUNCTIONS: the lamp pictures 320 to 324 stand in this order.
enum FuelFunction : int8_t {
    FunctionUsed = 0,      // USD
    FunctionRemaining = 1, // REM
    FunctionEndurance = 2, // H.M.
    FunctionRequired = 3,  // REQ
    FunctionReserve = 4,   // RES
};

// The value of a function without a reading; outside the display window.
constexpr double NoReading = 9999.0;

// A button shows pressed until more than this many ticks have gone.
constexpr int ButtonPressedTicks = 2;

int8_t SelectedFunction = FunctionUsed;
int8_t StepPressed = 0;
int8_t AutoPressed = 0;
int32_t StepPressTick = NoStartTick;
int32_t AutoPressTick = NoStartTick;
int32_t StartQuantityTaken = 1;
double StartQuantity = 0.0;
double WaypointDistance = 0.0;
double WaypointActive = 0.0;
double GroundSpeed = 0.0;
double CalculatorResult = 0.0;
HostVariable QuantityVariable = BoundToken(0x182);
HostVariable FlowVariable = BoundToken(0x89);

// ---------------------------------------------------------------------------
// FuelFlow: callbacks and handlers
// ---------------------------------------------------------------------------

// A GPS value, or 0.0 when the host could not evaluate its code.
double ReadGpsValue(const char *code)
{
    return HostExecuteCalculatorCode(code, &CalculatorResult) ? CalculatorResult : 0.0;
}

void AVSTACK_CALL FuelFlowCallback(const GaugeHeader *, uint32_t service, uint32_t)
{
    if (service == 6) {
        WaypointDistance = ReadGpsValue("(A:GPS WP DISTANCE, nmiles)");
        WaypointActive = ReadGpsValue("(A:GPS IS ACTIVE WAY POINT, bool)");
        GroundSpeed = ReadGpsValue("(A:GPS GROUND SPEED,  knots)");
    } else if (service == 4) {
        if (StartQuantityTaken == 1) {
            StartQuantityTaken = -1;
            HostLookupVariable(&QuantityVariable);
            StartQuantity = QuantityVariable.value.number;
        }
    }
}

double CurrentWaypointDistance() { return WaypointDistance; }

double WaypointIsActive() { return WaypointActive == 0.0 ? 0.0 : 1.0; }

double AVSTACK_CALL FunctionLampCallback(ElementHeader *) { return SelectedFunction; }

double AVSTACK_CALL StepButtonCallback(ElementHeader *)
{
    return PressedButtonPicture(StepPressed, StepPressTick, ButtonPressedTicks);
}

double AVSTACK_CALL AutoButtonCallback(ElementHeader *)
{
    return PressedButtonPicture(AutoPressed, AutoPressTick, ButtonPressedTicks);
}

double AVSTACK_CALL FlowStringCallback(ElementHeader *element)
{
    StringElement *text = AsStringElement(element);
    double flow = text->source[0].value.number / 6.0;
    FormatText(text->text, text->text_capacity, "%4.1f", flow);
    return flow;
}

// The reading of the selected function. Comparisons are exact: a NaN flow
// counts as not 0.0 in USD, REM and H.M. and as not above 0.0 in REQ and RES;
// a zero ground speed makes the fuel required infinite or NaN: dashes.
double FunctionReading(double quantity, double ground_speed_knots, double flow)
{
    switch (SelectedFunction) {
    case FunctionUsed:
        return flow == 0.0 ? NoReading : StartQuantity - quantity;
    case FunctionRemaining:
        return flow == 0.0 ? NoReading : quantity;
    case FunctionEndurance: {
        if (flow == 0.0)
            return NoReading;
        // Hours and minutes: 2.75 hours reads 2.45. Any hours outside the
        // 32-bit range give a reading far outside the window.
        double hours = quantity / flow;
        int32_t whole_hours = TruncateToInt32(hours);
        return whole_hours + (hours - whole_hours) * 0.6;
    }
    case FunctionRequired:
        if (WaypointIsActive() == 0.0 || !(flow > 0.0))
            return NoReading;
        return Quotient(CurrentWaypointDistance(), ground_speed_knots / flow);
    case FunctionReserve: {
        if (WaypointIsActive() == 0.0 || !(flow > 0.0))
            return NoReading;
        double reserve = quantity - Quotient(CurrentWaypointDistance(), ground_speed_knots / flow);
        return reserve < 0.0 ? NoReading : reserve;
    }
    }
    return NoReading;
}

double AVSTACK_CALL FunctionStringCallback(ElementHeader *element)
{
    StringElement *text = AsStringElement(element);
    double quantity = text->source[0].value.number;
    double ground_speed_knots = GroundSpeed;
    HostLookupVariable(&FlowVariable);
    double flow = FlowVariable.value.number;
    double reading = FunctionReading(quantity, ground_speed_knots, flow);
    if (reading >= 0.0 && reading <= 99.99)
        FormatText(text->text, text->text_capacity, "%5.2f", reading);
    else
        FormatText(text->text, text->text_capacity, "--.--");
    return quantity;
}

uint32_t AVSTACK_CALL StepHandler(uint32_t, uint32_t)
{
    SelectedFunction = SelectedFunction >= FunctionReserve ? FunctionUsed : SelectedFunction + 1;
    StepPressed = 1 - StepPressed;
    return 0;
}

uint32_t AVSTACK_CALL AutoHandler(uint32_t, uint32_t)
{
    AutoPressed = 1 - AutoPressed;
    HostLookupVariable(&QuantityVariable);
    StartQuantity = QuantityVariable.value.number;
    return 0;
}

// ---------------------------------------------------------------------------
// FuelFlow: element tree
// ---------------------------------------------------------------------------

constexpr FailureRecord FuelFailures[] = {Failure(20, 3), Failure(21, 3), EndOfFailures};

//                                    box width height colour        characters highlights
constexpr TextStyle FlowStyle     = {160,      60,    TextColorRed, 4,         NoHighlights};
constexpr TextStyle FunctionStyle = {200,      60,    TextColorRed, 5,         NoHighlights};

// This gauge's row builders.
constexpr ElementRows Row = {.gauge = &FuelFlowHeader};

// Records stand root first; children are declared ahead.
extern IconElement FuelFunctionLamp, FuelStepButton, FuelAutoButton;
extern StringElement FuelFlowText, FuelFunctionText;

// The background holds all the others, in the order of the table below.
constexpr auto &FuelBackgroundChildren =
    Children<FuelFunctionLamp, FuelStepButton, FuelAutoButton, FuelFlowText, FuelFunctionText>;

// One row per element, root first: its kind, bitmap, position, image flags,
// source tokens, failure list, value callback and children, then an icon's
// number of pictures or a text's style. The lamps 320 to 324 light USD to
// RES from the left; buttons show 326 released, 327 pressed.
//                                          bitmap x    y    flags tokens                 failures      callback                children                pictures or style
StaticImageElement FuelBackground = Row.Image(309,   0,   0,   0x1,                         NoFailures,                           FuelBackgroundChildren);
IconElement FuelFunctionLamp      = Row.Icon( 320,   94,  261, 0x3,  0,                     FuelFailures, FunctionLampCallback,   NoChildren,             5);
IconElement FuelStepButton        = Row.Icon( 326,   100, 328, 0x3,  0,                     NoFailures,   StepButtonCallback,     NoChildren,             2);
IconElement FuelAutoButton        = Row.Icon( 326,   245, 328, 0x3,  0,                     NoFailures,   AutoButtonCallback,     NoChildren,             2);
StringElement FuelFlowText        = Row.Text(        140, 90,  0x7,  {0x8A, 0, 0},          FuelFailures, FlowStringCallback,     NoChildren,             FlowStyle);
StringElement FuelFunctionText    = Row.Text(        100, 170, 0x7,  {0x182, 0x1A7, 0x340}, FuelFailures, FunctionStringCallback, NoChildren,             FunctionStyle);

constexpr ElementHeader *const FuelElements[] = {&FuelBackground, nullptr};

// ---------------------------------------------------------------------------
// FuelFlow: mouse areas
// ---------------------------------------------------------------------------

// The two boxes lie over the button pictures.
constexpr MouseArea FuelMouseAreas[] = {
    //              x    y    w   h   cursor        flags           handler
    GaugeParentRow(),
    HandlerChildRow(100, 328, 60, 30, CursorButton, ChildAreaFlags, StepHandler),
    HandlerChildRow(245, 328, 60, 30, CursorButton, ChildAreaFlags, AutoHandler),
    ParentEndRow(),
    EndOfListRow(),
};

} // namespace

// ---------------------------------------------------------------------------
// FuelFlow: registration
// ---------------------------------------------------------------------------

constexpr GaugeHeader FuelFlowHeader = MakeGaugeHeader({
    .name = "FuelFlow",
    .elements = FuelElements,
    .default_size = 205,
    .mouse_areas = FuelMouseAreas,
    .callback = FuelFlowCallback,
});
