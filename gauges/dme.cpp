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
    double first_nmiles = text->source[0].value.number;
    double second_nmiles = text->source[1].value.number;
    if (DmePower == 0) {
        FormatText(text->text, text->text_capacity, "");
        return first_nmiles;
    }
    double nmiles = DmeSource == 0 ? first_nmiles : second_nmiles;
    if (nmiles == -1.0) {
        FormatText(text->text, text->text_capacity, "---.- NM");
    } else {
        int32_t whole = TruncateToInt32(nmiles);
        int32_t tenths = TruncateToInt32((nmiles - whole) * 10.0);
        FormatText(text->text, text->text_capacity, "%3d.%1d NM", whole, tenths);
    }
    return first_nmiles;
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

// The chain below the background: power icon; source icon, which holds the
// distance text, which holds the speed text.

const FailureRecord DmeTextFailures[] = {
    {.key = 20, .action = 3, .reserved = 0},
    {.key = 21, .action = 3, .reserved = 0},
    {.key = 0, .action = 0, .reserved = 0},
};

// Records stand root first; children are declared ahead.
extern IconElement DmePowerIcon;
extern IconElement DmeSourceIcon;
extern StringElement DmeDistanceText;
extern StringElement DmeSpeedText;

ElementHeader *const DmeBackgroundChildren[] = {&DmePowerIcon.header, &DmeSourceIcon.header, nullptr};

StaticImageElement DmeBackground = {
    .kind = ElementStaticImage, .bitmap = 312, .x = 0, .y = 0, .gauge = &RadioDMEHeader,
    .children = DmeBackgroundChildren, .failures = nullptr, .image_flags = 0x1, .host = nullptr,
};

IconElement DmePowerIcon = {
    .header = {.kind = ElementIcon, .bitmap = 316, .x = 365, .y = 77, .gauge = &RadioDMEHeader,
               .children = nullptr, .failures = nullptr, .image_flags = 0x1, .host = nullptr},
    .source = BoundToken(0),
    .icon_count = 2,
    .callback = DmePowerIconCallback,
};

ElementHeader *const DmeSourceIconChildren[] = {&DmeDistanceText.header, nullptr};

IconElement DmeSourceIcon = {
    .header = {.kind = ElementIcon, .bitmap = 314, .x = 376, .y = 33, .gauge = &RadioDMEHeader,
               .children = DmeSourceIconChildren, .failures = nullptr, .image_flags = 0x1, .host = nullptr},
    .source = BoundToken(0),
    .icon_count = 2,
    .callback = DmeSourceIconCallback,
};

ElementHeader *const DmeDistanceChildren[] = {&DmeSpeedText.header, nullptr};

StringElement DmeDistanceText = MakeString({
    .x = 150, .y = 25, .gauge = &RadioDMEHeader, .children = DmeDistanceChildren,
    .failures = DmeTextFailures, .image_flags = 0x7, .tokens = {0x1F, 0x23, 0x163},
    .box_width = 144, .box_height = 35, .text_color = TextColorAmber, .char_count = 8,
    .highlights = nullptr, .callback = DmeDistanceStringCallback,
});

StringElement DmeSpeedText = MakeString({
    .x = 20, .y = 25, .gauge = &RadioDMEHeader, .children = nullptr,
    .failures = DmeTextFailures, .image_flags = 0x7, .tokens = {0x20, 0x24, 0x163},
    .box_width = 126, .box_height = 35, .text_color = TextColorAmber, .char_count = 7,
    .highlights = nullptr, .callback = DmeSpeedStringCallback,
});

ElementHeader *const DmeElements[] = {&DmeBackground, nullptr};

// ---------------------------------------------------------------------------
// RadioDME: mouse areas
// ---------------------------------------------------------------------------

// Nothing is clickable: the switches reach the gauge as L-variables.
const MouseArea DmeMouseAreas[] = {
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
