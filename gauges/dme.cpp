// The DME indicator: speed and distance of the source that SW_DME_SWAP
// selects, dashes where there is no reading, blank while SW_DME_ON is 0, and
// two icons that follow the power and the source.
#include "gauges/gauge_headers.h"
#include "model/element_access.h"
#include "model/elements.h"
#include "model/mouse_areas.h"
#include "model/switch_flags.h"
#include "model/ticks.h"
#include "module/host_services.h"
#include "module/standard_routines.h"
#include "module/text_format.h"

namespace {

// ---------------------------------------------------------------------------
// RadioDME: module-wide state
// ---------------------------------------------------------------------------

int8_t DmePower = 1;
int8_t DmeSource = 0;
int32_t DmeFirstRun = 1;
double DmeCalculatorResult = 0.0;

// ---------------------------------------------------------------------------
// RadioDME: callbacks
// ---------------------------------------------------------------------------

// Whole knots as the display keeps them: truncated to 32 bits, then the low
// 16 bits unsigned, so a negative speed becomes 65,000 or more.
uint32_t DmeWholeKnots(double knots) { return static_cast<uint32_t>(TruncateToInt32(knots)) & 0xFFFF; }

double AVSTACK_CALL DmeSpeedStringCallback(ElementHeader *element)
{
    StringElement *text = AsStringElement(element);
    uint32_t first_knots = DmeWholeKnots(text->source[0].value.number);
    uint32_t second_knots = DmeWholeKnots(text->source[1].value.number);
    if (DmePower == 0) {
        FormatText(text->text, text->text_capacity, "");
        return static_cast<double>(first_knots);
    }
    uint32_t knots = DmeSource == 0 ? first_knots : second_knots;
    if (knots > 0 && knots < 650)
        FormatText(text->text, text->text_capacity, "%4d KT", static_cast<int32_t>(knots));
    else
        FormatText(text->text, text->text_capacity, "---- KT");
    return static_cast<double>(first_knots);
}

// The tenths come from the fraction left after the whole part, truncated:
// 2.3 shows 2.2, since (2.3 - 2) * 10 is just below 3.
double AVSTACK_CALL DmeDistanceStringCallback(ElementHeader *element)
{
    StringElement *text = AsStringElement(element);
    double first_nautical_miles = text->source[0].value.number;
    double second_nautical_miles = text->source[1].value.number;
    if (DmePower == 0) {
        FormatText(text->text, text->text_capacity, "");
        return first_nautical_miles;
    }
    double nautical_miles = DmeSource == 0 ? first_nautical_miles : second_nautical_miles;
    if (nautical_miles == -1.0) {
        FormatText(text->text, text->text_capacity, "---.- NM");
    } else {
        int32_t whole_miles = TruncateToInt32(nautical_miles);
        int32_t tenths = TruncateToInt32((nautical_miles - whole_miles) * 10.0);
        FormatText(text->text, text->text_capacity, "%3d.%1d NM", whole_miles, tenths);
    }
    return first_nautical_miles;
}

// Picture 316 while off, 317 while on.
double AVSTACK_CALL DmePowerIconCallback(ElementHeader *) { return DmePower; }

// Picture 314 for the first source, 315 for the second.
double AVSTACK_CALL DmeSourceIconCallback(ElementHeader *) { return DmeSource; }

void AVSTACK_CALL RadioDMECallback(const GaugeHeader *, uint32_t service, uint32_t)
{
    if (service != 6)
        return;
    if (DmeFirstRun == 1) {
        DmeFirstRun = -1;
        HostRegisterNamedVariable("SW_DME_ON");
        HostRegisterNamedVariable("SW_DME_SWAP");
        HostExecuteCalculatorCode("1 (>L:SW_DME_ON, number)", &DmeCalculatorResult);
    }
    ReadSwitchFlag("(L:SW_DME_ON, number)", &DmeCalculatorResult, &DmePower);
    ReadSwitchFlag("(L:SW_DME_SWAP, number)", &DmeCalculatorResult, &DmeSource);
}

// ---------------------------------------------------------------------------
// RadioDME: element tree
// ---------------------------------------------------------------------------

constexpr FailureRecord DmeTextFailures[] = {Failure(20, 3), Failure(21, 3), EndOfFailures};

//                                    box width height colour          characters highlights
constexpr TextStyle DistanceStyle = {144,      35,    TextColorAmber, 8,         NoHighlights};
constexpr TextStyle SpeedStyle    = {126,      35,    TextColorAmber, 7,         NoHighlights};

// This gauge's row builders.
constexpr ElementRows Row = {.gauge = &RadioDMEHeader};

// Records stand root first; children are declared ahead.
extern IconElement DmePowerIcon, DmeSourceIcon;
extern StringElement DmeDistanceText, DmeSpeedText;

// The background holds the two icons; the source icon holds the distance
// text, which holds the speed text.
constexpr auto &DmeBackgroundChildren = Children<DmePowerIcon, DmeSourceIcon>;

// One row per element, root first: its kind, bitmap, position, image flags,
// source tokens, failure list, value callback and children, then an icon's
// number of pictures or a text's style.
//                                         bitmap x    y   flags tokens               failures         callback                   children                   pictures or style
StaticImageElement DmeBackground = Row.Image(312,   0,   0,  0x1,                       NoFailures,                                 DmeBackgroundChildren);
IconElement DmePowerIcon         = Row.Icon( 316,   365, 77, 0x1,  0,                   NoFailures,      DmePowerIconCallback,      NoChildren,                2);
IconElement DmeSourceIcon        = Row.Icon( 314,   376, 33, 0x1,  0,                   NoFailures,      DmeSourceIconCallback,     Children<DmeDistanceText>, 2);
StringElement DmeDistanceText    = Row.Text(        150, 25, 0x7,  {0x1F, 0x23, 0x163}, DmeTextFailures, DmeDistanceStringCallback, Children<DmeSpeedText>,    DistanceStyle);
StringElement DmeSpeedText       = Row.Text(        20,  25, 0x7,  {0x20, 0x24, 0x163}, DmeTextFailures, DmeSpeedStringCallback,    NoChildren,                SpeedStyle);

constexpr ElementHeader *const DmeElements[] = {&DmeBackground, nullptr};

// ---------------------------------------------------------------------------
// RadioDME: mouse areas
// ---------------------------------------------------------------------------

// Nothing is clickable: the switches reach the gauge as L-variables.
constexpr MouseArea DmeMouseAreas[] = {
    GaugeParentRow(),
    ParentEndRow(),
    EndOfListRow(),
};

} // namespace

// ---------------------------------------------------------------------------
// RadioDME: registration
// ---------------------------------------------------------------------------

constexpr GaugeHeader RadioDMEHeader = MakeGaugeHeader({
    .name = "RadioDME",
    .elements = DmeElements,
    .default_size = 200,
    .mouse_areas = DmeMouseAreas,
    .callback = RadioDMECallback,
});
