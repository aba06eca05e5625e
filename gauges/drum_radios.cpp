// The two drum-display COM/NAV radios, one design in two instances:
// RadioCom1Nav1_1 (COM1, NAV1) and RadioCom2Nav2 (COM2, NAV2). Each shows two
// frequencies on four drums apiece and hides a radio's drums while its power
// L-variable is 0.
#include "gauges/gauge_headers.h"
#include "model/element_access.h"
#include "model/elements.h"
#include "model/mouse_areas.h"
#include "model/switch_flags.h"
#include "module/host_services.h"
#include "module/standard_routines.h"

namespace {

// ---------------------------------------------------------------------------
// Module-wide state: one set per gauge
// ---------------------------------------------------------------------------

int8_t Com1Power = 1;
int8_t Nav1Power = 1;
int32_t Com1Nav1FirstRun = 1;
double Com1Nav1SwitchValue = 0.0;

int8_t Com2Power = 1;
int8_t Nav2Power = 1;
int32_t Com2Nav2FirstRun = 1;
double Com2Nav2SwitchValue = 0.0;

// ---------------------------------------------------------------------------
// Callbacks
// ---------------------------------------------------------------------------

// One drum: hidden while its radio's power flag is 0, and in any case the
// 4-bit group of the frequency that starts at bit `Shift`. One instance per
// drum, named in its element row.
template <int Shift, int8_t &Power>
double AVSTACK_CALL DrumDigitCallback(ElementHeader *element)
{
    uint32_t coded = CodedValue(AsMovingImageElement(element)->vertical);
    SetElementHidden(element, Power == 0);
    return CodedDigit(coded, Shift);
}

// The calculator code and names of one gauge, each exactly as the host
// expects it.
struct DrumRadioSwitches {
    const char *com_name;
    const char *nav_name;
    const char *switch_com_on;
    const char *switch_nav_on;
    const char *read_com_power;
    const char *read_nav_power;
};

constexpr DrumRadioSwitches Com1Nav1Switches = {
    .com_name = "SW_COM1_ON",
    .nav_name = "SW_NAV1_ON",
    .switch_com_on = "1 (>L:SW_COM1_ON, number)",
    .switch_nav_on = "1 (>L:SW_NAV1_ON, number)",
    .read_com_power = "(L:SW_COM1_ON, number)",
    .read_nav_power = "(L:SW_NAV1_ON, number)",
};

constexpr DrumRadioSwitches Com2Nav2Switches = {
    .com_name = "SW_COM2_ON",
    .nav_name = "SW_NAV2_ON",
    .switch_com_on = "1 (>L:SW_COM2_ON, number)",
    .switch_nav_on = "1 (>L:SW_NAV2_ON, number)",
    .read_com_power = "(L:SW_COM2_ON, number)",
    .read_nav_power = "(L:SW_NAV2_ON, number)",
};

// The gauge callback of one gauge, instantiated with that gauge's names and
// state. On service code 6: the first time, register both L-variables and
// switch them on; every time, copy them into the power flags.
template <const DrumRadioSwitches &Switches, int32_t &FirstRun, double &SwitchValue, int8_t &ComPower,
          int8_t &NavPower>
void AVSTACK_CALL DrumRadioCallback(const GaugeHeader *, uint32_t service, uint32_t)
{
    if (service != 6)
        return;
    if (FirstRun == 1) {
        FirstRun = -1;
        HostRegisterNamedVariable(Switches.com_name);
        HostRegisterNamedVariable(Switches.nav_name);
        HostExecuteCalculatorCode(Switches.switch_com_on, &SwitchValue);
        HostExecuteCalculatorCode(Switches.switch_nav_on, &SwitchValue);
    }
    ReadSwitchFlag(Switches.read_com_power, &SwitchValue, &ComPower);
    ReadSwitchFlag(Switches.read_nav_power, &SwitchValue, &NavPower);
}

// ---------------------------------------------------------------------------
// Element trees: one table of drums, one instance per gauge
// ---------------------------------------------------------------------------

// Each gauge has a COM and a NAV radio; a drum shows a digit of one of them.
enum DrumRadioUnit : int { ComRadio, NavRadio, RadioCount };

// What differs between the two gauges, by radio. Each instance of the table
// below gets its own records and lists, all pointing at its own header.
struct DrumRadioGauge {
    const GaugeHeader *header;
    uint32_t frequency_tokens[RadioCount];
    int8_t *power_flags[RadioCount];
};

//                                   header                  frequency tokens  power flags
constexpr DrumRadioGauge Com1Nav1 = {&RadioCom1Nav1_1Header, {0x17, 0x18},     {&Com1Power, &Nav1Power}};
constexpr DrumRadioGauge Com2Nav2 = {&RadioCom2Nav2Header,   {0x366, 0x1B},    {&Com2Power, &Nav2Power}};

// Strips: 310 carries the leading 1 beside digit a (cells 10 to 19), 305 the
// digits 0 to 9.
constexpr int32_t LeadingDrumStrip = 310;
constexpr int32_t DigitDrumStrip = 305;

constexpr int32_t DrumY = 52;
constexpr uint32_t DrumImageFlags = 0x7;

// One drum of the face: its strip, its left edge, the first bit of its digit
// in the coded frequency, and the radio whose frequency it shows.
struct DrumColumn {
    int32_t strip;
    int32_t x;
    int shift;
    DrumRadioUnit radio;
};

// ORDER DRUMS: drums 1 to 8, left to right. The background holds drum 8,
// each drum the one to its left, and drum 1 none, so the host draws them
// right to left.
constexpr DrumColumn DrumColumns[] = {
    // strip           x    shift radio
    {LeadingDrumStrip, 41,  12,   ComRadio},
    {DigitDrumStrip,   161, 8,    ComRadio},
    {DigitDrumStrip,   234, 4,    ComRadio},
    {DigitDrumStrip,   285, 0,    ComRadio},
    {LeadingDrumStrip, 482, 12,   NavRadio},
    {DigitDrumStrip,   602, 8,    NavRadio},
    {DigitDrumStrip,   676, 4,    NavRadio},
    {DigitDrumStrip,   727, 0,    NavRadio},
};
constexpr int DrumCount = sizeof DrumColumns / sizeof DrumColumns[0];
static_assert(DrumCount == 8);

// A gauge's failure lists, by radio: the same numbers in both gauges, and a
// copy in each.
template <const DrumRadioGauge &Gauge>
constexpr FailureRecord DrumFailures[RadioCount][4] = {
    {Failure(20, 3), Failure(21, 3), Failure(9, 0), EndOfFailures},  // COM
    {Failure(20, 3), Failure(21, 3), Failure(15, 0), EndOfFailures}, // NAV
};

// A gauge's row builders.
template <const DrumRadioGauge &Gauge>
constexpr ElementRows Row = {.gauge = Gauge.header};

// The record of drum `Drum` (0 to 7, left to right) of one gauge, built from
// its column of the table.
template <const DrumRadioGauge &Gauge, int Drum>
consteval MovingImageElement DrumRow(ElementHeader *const *children)
{
    constexpr const DrumColumn &column = DrumColumns[Drum];
    return Row<Gauge>.Drum(column.strip, column.x, DrumY, DrumImageFlags, Gauge.frequency_tokens[column.radio],
                           DrumFailures<Gauge>[column.radio],
                           DrumDigitCallback<column.shift, *Gauge.power_flags[column.radio]>, children);
}

// ORDER DRUMS: each drum holds the one to its left, the first none, and the
// background the last.
template <const DrumRadioGauge &Gauge, int Drum>
constinit MovingImageElement DrumElement = DrumRow<Gauge, Drum>(Children<DrumElement<Gauge, Drum - 1>>);

template <const DrumRadioGauge &Gauge>
constinit MovingImageElement DrumElement<Gauge, 0> = DrumRow<Gauge, 0>(NoChildren);

template <const DrumRadioGauge &Gauge>
constinit StaticImageElement DrumRadioBackground =
    Row<Gauge>.Image(294, 0, 0, 0x1, NoFailures, Children<DrumElement<Gauge, DrumCount - 1>>);

template <const DrumRadioGauge &Gauge>
constexpr ElementHeader *const DrumRadioElements[] = {&DrumRadioBackground<Gauge>, nullptr};

// ---------------------------------------------------------------------------
// Mouse areas: nothing on either gauge is clickable
// ---------------------------------------------------------------------------

// One list, a copy in each gauge.
template <const DrumRadioGauge &Gauge>
constexpr MouseArea DrumRadioMouseAreas[] = {
    GaugeParentRow(),
    ParentEndRow(),
    EndOfListRow(),
};

} // namespace

// ---------------------------------------------------------------------------
// Registration
// ---------------------------------------------------------------------------

constexpr GaugeHeader RadioCom1Nav1_1Header = MakeGaugeHeader({
    .name = "RadioCom1Nav1_1",
    .elements = DrumRadioElements<Com1Nav1>,
    .default_size = 879,
    .mouse_areas = DrumRadioMouseAreas<Com1Nav1>,
    .callback = DrumRadioCallback<Com1Nav1Switches, Com1Nav1FirstRun, Com1Nav1SwitchValue, Com1Power, Nav1Power>,
});

constexpr GaugeHeader RadioCom2Nav2Header = MakeGaugeHeader({
    .name = "RadioCom2Nav2",
    .elements = DrumRadioElements<Com2Nav2>,
    .default_size = 879,
    .mouse_areas = DrumRadioMouseAreas<Com2Nav2>,
    .callback = DrumRadioCallback<Com2Nav2Switches, Com2Nav2FirstRun, Com2Nav2SwitchValue, Com2Power, Nav2Power>,
});
