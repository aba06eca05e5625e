// The fuel-flow computer: the fuel flow above, and below one of five
// functions (fuel used, remaining, endurance, required to the active
// waypoint, reserve on arrival) that STEP selects; AUTO restarts fuel used.
#include "gauges/gauge_headers.h"
#include "model/element_access.h"
#include "model/elements.h"
#include "model/mouse_areas.h"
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

// A button shows pressed from the first evaluation after its click until one
// finds three or more ticks gone.
double PressedButtonPicture(int8_t *pressed, int32_t *press_tick)
{
    if (*pressed == 0) {
        *press_tick = NoStartTick;
        return 0.0;
    }
    double tick = HostReadTickCounter();
    if (*press_tick == NoStartTick)
        *press_tick = TruncateToInt32(tick);
    if (ElapsedTicks(tick, *press_tick) > 2) {
        *pressed = 0;
        *press_tick = NoStartTick;
    }
    return *pressed == 0 ? 0.0 : 1.0;
}

double AVSTACK_CALL StepButtonCallback(ElementHeader *) { return PressedButtonPicture(&StepPressed, &StepPressTick); }

double AVSTACK_CALL AutoButtonCallback(ElementHeader *) { return PressedButtonPicture(&AutoPressed, &AutoPressTick); }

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
double FunctionReading(double quantity, double ground_speed, double flow)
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
        return Quotient(CurrentWaypointDistance(), ground_speed / flow);
    case FunctionReserve: {
        if (WaypointIsActive() == 0.0 || !(flow > 0.0))
            return NoReading;
        double reserve = quantity - Quotient(CurrentWaypointDistance(), ground_speed / flow);
        return reserve < 0.0 ? NoReading : reserve;
    }
    }
    return NoReading;
}

double AVSTACK_CALL FunctionStringCallback(ElementHeader *element)
{
    StringElement *text = AsStringElement(element);
    double quantity = text->source[0].value.number;
    double ground_speed = GroundSpeed;
    HostLookupVariable(&FlowVariable);
    double flow = FlowVariable.value.number;
    double reading = FunctionReading(quantity, ground_speed, flow);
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

const FailureRecord FuelFailures[] = {
    {.key = 20, .action = 3, .reserved = 0},
    {.key = 21, .action = 3, .reserved = 0},
    {.key = 0, .action = 0, .reserved = 0},
};

// Records stand root first; children are declared ahead.
extern IconElement FuelFunctionLamp;
extern IconElement FuelStepButton;
extern IconElement FuelAutoButton;
extern StringElement FuelFlowText;
extern StringElement FuelFunctionText;

ElementHeader *const FuelBackgroundChildren[] = {
    &FuelFunctionLamp.header, &FuelStepButton.header, &FuelAutoButton.header,
    &FuelFlowText.header,     &FuelFunctionText.header, nullptr,
};

StaticImageElement FuelBackground = {
    .kind = ElementStaticImage, .bitmap = 309, .x = 0, .y = 0, .gauge = &FuelFlowHeader,
    .children = FuelBackgroundChildren, .failures = nullptr, .image_flags = 0x1, .host = nullptr,
};

// Pictures 320 to 324: one lamp lit, USD to RES from the left.
IconElement FuelFunctionLamp = {
    .header = {.kind = ElementIcon, .bitmap = 320, .x = 94, .y = 261, .gauge = &FuelFlowHeader,
               .children = nullptr, .failures = FuelFailures, .image_flags = 0x3, .host = nullptr},
    .source = BoundToken(0),
    .icon_count = 5,
    .callback = FunctionLampCallback,
};

// Pictures 326 released, 327 pressed.
IconElement FuelStepButton = {
    .header = {.kind = ElementIcon, .bitmap = 326, .x = 100, .y = 328, .gauge = &FuelFlowHeader,
               .children = nullptr, .failures = nullptr, .image_flags = 0x3, .host = nullptr},
    .source = BoundToken(0),
    .icon_count = 2,
    .callback = StepButtonCallback,
};

IconElement FuelAutoButton = {
    .header = {.kind = ElementIcon, .bitmap = 326, .x = 245, .y = 328, .gauge = &FuelFlowHeader,
               .children = nullptr, .failures = nullptr, .image_flags = 0x3, .host = nullptr},
    .source = BoundToken(0),
    .icon_count = 2,
    .callback = AutoButtonCallback,
};

StringElement FuelFlowText = MakeString({
    .x = 140, .y = 90, .gauge = &FuelFlowHeader, .children = nullptr,
    .failures = FuelFailures, .image_flags = 0x7, .tokens = {0x8a, 0, 0},
    .box_width = 160, .box_height = 60, .text_color = TextColorRed, .char_count = 4,
    .highlights = nullptr, .callback = FlowStringCallback,
});

StringElement FuelFunctionText = MakeString({
    .x = 100, .y = 170, .gauge = &FuelFlowHeader, .children = nullptr,
    .failures = FuelFailures, .image_flags = 0x7, .tokens = {0x182, 0x1a7, 0x340},
    .box_width = 200, .box_height = 60, .text_color = TextColorRed, .char_count = 5,
    .highlights = nullptr, .callback = FunctionStringCallback,
});

ElementHeader *const FuelElements[] = {&FuelBackground, nullptr};

// ---------------------------------------------------------------------------
// FuelFlow: mouse areas
// ---------------------------------------------------------------------------

// The two boxes lie over the button pictures.
const MouseArea FuelMouseAreas[] = {
    GaugeParentRow(),
    //              x    y    w   h   cursor        flags           handler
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
