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

// ---------------------------------------------------------------------------
// Module-wide state: one set per gauge
// ---------------------------------------------------------------------------

static int8_t Com1Power = 1;
static int8_t Nav1Power = 1;
static int32_t Com1Nav1FirstRun = 1;
static double Com1Nav1SwitchValue = 0.0;

static int8_t Com2Power = 1;
static int8_t Nav2Power = 1;
static int32_t Com2Nav2FirstRun = 1;
static double Com2Nav2SwitchValue = 0.0;

// ---------------------------------------------------------------------------
// Callbacks
// ---------------------------------------------------------------------------

// One drum: hidden while its radio's power flag is 0, and in any case the
// 4-bit group of the frequency that starts at bit `Shift`. One instance per
// drum, named in its element row.
template <int Shift, int8_t &Power>
static double AVSTACK_CALL DrumDigitCallback(ElementHeader *element)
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

static const DrumRadioSwitches Com1Nav1Switches = {
    .com_name = "SW_COM1_ON",
    .nav_name = "SW_NAV1_ON",
    .switch_com_on = "1 (>L:SW_COM1_ON, number)",
    .switch_nav_on = "1 (>L:SW_NAV1_ON, number)",
    .read_com_power = "(L:SW_COM1_ON, number)",
    .read_nav_power = "(L:SW_NAV1_ON, number)",
};

static const DrumRadioSwitches Com2Nav2Switches = {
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
static void AVSTACK_CALL DrumRadioCallback(const GaugeHeader *, uint32_t service, uint32_t)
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
// Element values common to both trees
// ---------------------------------------------------------------------------

// Strips: 310 carries the leading 1 beside digit a (cells 10 to 19), 305 the
// digits 0 to 9.
constexpr int32_t LeadingDrumStrip = 310;
constexpr int32_t DigitDrumStrip = 305;
constexpr uint32_t DrumImageFlags = 0x7;

// ---------------------------------------------------------------------------
// RadioCom1Nav1_1: element tree
// ---------------------------------------------------------------------------

static const FailureRecord Com1Failures[] = {{0x14, 3, 0}, {0x15, 3, 0}, {9, 0, 0}, {0, 0, 0}};
static const FailureRecord Nav1Failures[] = {{0x14, 3, 0}, {0x15, 3, 0}, {0xF, 0, 0}, {0, 0, 0}};

// The root holds drum 8 and each drum the one to its left, down to drum 1;
// the children lists name elements defined below them, in the order of the
// table.
namespace {
extern StaticImageElement Com1Nav1Background;
extern MovingImageElement Com1Drum1, Com1Drum2, Com1Drum3, Com1Drum4, Nav1Drum5, Nav1Drum6, Nav1Drum7, Nav1Drum8;

ElementHeader *const Com1Nav1BackgroundChildren[] = {&Nav1Drum8.header, nullptr};
ElementHeader *const Nav1Drum8Children[] = {&Nav1Drum7.header, nullptr};
ElementHeader *const Nav1Drum7Children[] = {&Nav1Drum6.header, nullptr};
ElementHeader *const Nav1Drum6Children[] = {&Nav1Drum5.header, nullptr};
ElementHeader *const Nav1Drum5Children[] = {&Com1Drum4.header, nullptr};
ElementHeader *const Com1Drum4Children[] = {&Com1Drum3.header, nullptr};
ElementHeader *const Com1Drum3Children[] = {&Com1Drum2.header, nullptr};
ElementHeader *const Com1Drum2Children[] = {&Com1Drum1.header, nullptr};

StaticImageElement Com1Nav1Background = {
    .kind = ElementStaticImage, .bitmap = 294, .x = 0, .y = 0, .gauge = &RadioCom1Nav1_1Header,
    .children = Com1Nav1BackgroundChildren, .failures = nullptr, .image_flags = 0x1, .host = nullptr,
};
MovingImageElement Com1Drum1 = MakeDrum({.bitmap = LeadingDrumStrip, .x = 41, .y = 52,
    .gauge = &RadioCom1Nav1_1Header, .children = nullptr, .failures = Com1Failures,
    .image_flags = DrumImageFlags, .token = 0x17, .callback = DrumDigitCallback<12, Com1Power>});
MovingImageElement Com1Drum2 = MakeDrum({.bitmap = DigitDrumStrip, .x = 161, .y = 52,
    .gauge = &RadioCom1Nav1_1Header, .children = Com1Drum2Children, .failures = Com1Failures,
    .image_flags = DrumImageFlags, .token = 0x17, .callback = DrumDigitCallback<8, Com1Power>});
MovingImageElement Com1Drum3 = MakeDrum({.bitmap = DigitDrumStrip, .x = 234, .y = 52,
    .gauge = &RadioCom1Nav1_1Header, .children = Com1Drum3Children, .failures = Com1Failures,
    .image_flags = DrumImageFlags, .token = 0x17, .callback = DrumDigitCallback<4, Com1Power>});
MovingImageElement Com1Drum4 = MakeDrum({.bitmap = DigitDrumStrip, .x = 285, .y = 52,
    .gauge = &RadioCom1Nav1_1Header, .children = Com1Drum4Children, .failures = Com1Failures,
    .image_flags = DrumImageFlags, .token = 0x17, .callback = DrumDigitCallback<0, Com1Power>});
MovingImageElement Nav1Drum5 = MakeDrum({.bitmap = LeadingDrumStrip, .x = 482, .y = 52,
    .gauge = &RadioCom1Nav1_1Header, .children = Nav1Drum5Children, .failures = Nav1Failures,
    .image_flags = DrumImageFlags, .token = 0x18, .callback = DrumDigitCallback<12, Nav1Power>});
MovingImageElement Nav1Drum6 = MakeDrum({.bitmap = DigitDrumStrip, .x = 602, .y = 52,
    .gauge = &RadioCom1Nav1_1Header, .children = Nav1Drum6Children, .failures = Nav1Failures,
    .image_flags = DrumImageFlags, .token = 0x18, .callback = DrumDigitCallback<8, Nav1Power>});
MovingImageElement Nav1Drum7 = MakeDrum({.bitmap = DigitDrumStrip, .x = 676, .y = 52,
    .gauge = &RadioCom1Nav1_1Header, .children = Nav1Drum7Children, .failures = Nav1Failures,
    .image_flags = DrumImageFlags, .token = 0x18, .callback = DrumDigitCallback<4, Nav1Power>});
MovingImageElement Nav1Drum8 = MakeDrum({.bitmap = DigitDrumStrip, .x = 727, .y = 52,
    .gauge = &RadioCom1Nav1_1Header, .children = Nav1Drum8Children, .failures = Nav1Failures,
    .image_flags = DrumImageFlags, .token = 0x18, .callback = DrumDigitCallback<0, Nav1Power>});
} // namespace

static ElementHeader *const Com1Nav1Elements[] = {&Com1Nav1Background, nullptr};

// ---------------------------------------------------------------------------
// RadioCom2Nav2: element tree
// ---------------------------------------------------------------------------

// The same lists as RadioCom1Nav1_1's, in the gauge's own copies.
static const FailureRecord Com2Failures[] = {{0x14, 3, 0}, {0x15, 3, 0}, {9, 0, 0}, {0, 0, 0}};
static const FailureRecord Nav2Failures[] = {{0x14, 3, 0}, {0x15, 3, 0}, {0xF, 0, 0}, {0, 0, 0}};

// The same chain as RadioCom1Nav1_1's.
namespace {
extern StaticImageElement Com2Nav2Background;
extern MovingImageElement Com2Drum1, Com2Drum2, Com2Drum3, Com2Drum4, Nav2Drum5, Nav2Drum6, Nav2Drum7, Nav2Drum8;

ElementHeader *const Com2Nav2BackgroundChildren[] = {&Nav2Drum8.header, nullptr};
ElementHeader *const Nav2Drum8Children[] = {&Nav2Drum7.header, nullptr};
ElementHeader *const Nav2Drum7Children[] = {&Nav2Drum6.header, nullptr};
ElementHeader *const Nav2Drum6Children[] = {&Nav2Drum5.header, nullptr};
ElementHeader *const Nav2Drum5Children[] = {&Com2Drum4.header, nullptr};
ElementHeader *const Com2Drum4Children[] = {&Com2Drum3.header, nullptr};
ElementHeader *const Com2Drum3Children[] = {&Com2Drum2.header, nullptr};
ElementHeader *const Com2Drum2Children[] = {&Com2Drum1.header, nullptr};

StaticImageElement Com2Nav2Background = {
    .kind = ElementStaticImage, .bitmap = 294, .x = 0, .y = 0, .gauge = &RadioCom2Nav2Header,
    .children = Com2Nav2BackgroundChildren, .failures = nullptr, .image_flags = 0x1, .host = nullptr,
};
MovingImageElement Com2Drum1 = MakeDrum({.bitmap = LeadingDrumStrip, .x = 41, .y = 52,
    .gauge = &RadioCom2Nav2Header, .children = nullptr, .failures = Com2Failures,
    .image_flags = DrumImageFlags, .token = 0x366, .callback = DrumDigitCallback<12, Com2Power>});
MovingImageElement Com2Drum2 = MakeDrum({.bitmap = DigitDrumStrip, .x = 161, .y = 52,
    .gauge = &RadioCom2Nav2Header, .children = Com2Drum2Children, .failures = Com2Failures,
    .image_flags = DrumImageFlags, .token = 0x366, .callback = DrumDigitCallback<8, Com2Power>});
MovingImageElement Com2Drum3 = MakeDrum({.bitmap = DigitDrumStrip, .x = 234, .y = 52,
    .gauge = &RadioCom2Nav2Header, .children = Com2Drum3Children, .failures = Com2Failures,
    .image_flags = DrumImageFlags, .token = 0x366, .callback = DrumDigitCallback<4, Com2Power>});
MovingImageElement Com2Drum4 = MakeDrum({.bitmap = DigitDrumStrip, .x = 285, .y = 52,
    .gauge = &RadioCom2Nav2Header, .children = Com2Drum4Children, .failures = Com2Failures,
    .image_flags = DrumImageFlags, .token = 0x366, .callback = DrumDigitCallback<0, Com2Power>});
MovingImageElement Nav2Drum5 = MakeDrum({.bitmap = LeadingDrumStrip, .x = 482, .y = 52,
    .gauge = &RadioCom2Nav2Header, .children = Nav2Drum5Children, .failures = Nav2Failures,
    .image_flags = DrumImageFlags, .token = 0x1B, .callback = DrumDigitCallback<12, Nav2Power>});
MovingImageElement Nav2Drum6 = MakeDrum({.bitmap = DigitDrumStrip, .x = 602, .y = 52,
    .gauge = &RadioCom2Nav2Header, .children = Nav2Drum6Children, .failures = Nav2Failures,
    .image_flags = DrumImageFlags, .token = 0x1B, .callback = DrumDigitCallback<8, Nav2Power>});
MovingImageElement Nav2Drum7 = MakeDrum({.bitmap = DigitDrumStrip, .x = 676, .y = 52,
    .gauge = &RadioCom2Nav2Header, .children = Nav2Drum7Children, .failures = Nav2Failures,
    .image_flags = DrumImageFlags, .token = 0x1B, .callback = DrumDigitCallback<4, Nav2Power>});
MovingImageElement Nav2Drum8 = MakeDrum({.bitmap = DigitDrumStrip, .x = 727, .y = 52,
    .gauge = &RadioCom2Nav2Header, .children = Nav2Drum8Children, .failures = Nav2Failures,
    .image_flags = DrumImageFlags, .token = 0x1B, .callback = DrumDigitCallback<0, Nav2Power>});
} // namespace

static ElementHeader *const Com2Nav2Elements[] = {&Com2Nav2Background, nullptr};

// ---------------------------------------------------------------------------
// Mouse areas: nothing on either gauge is clickable
// ---------------------------------------------------------------------------

static const MouseArea Com1Nav1MouseAreas[] = {
    GaugeParentRow(),
    ParentEndRow(),
    EndOfListRow(),
};

static const MouseArea Com2Nav2MouseAreas[] = {
    GaugeParentRow(),
    ParentEndRow(),
    EndOfListRow(),
};

// ---------------------------------------------------------------------------
// Registration
// ---------------------------------------------------------------------------

constexpr GaugeHeader RadioCom1Nav1_1Header = MakeGaugeHeader({
    .name = "RadioCom1Nav1_1",
    .elements = Com1Nav1Elements,
    .default_size = 879,
    .mouse_areas = Com1Nav1MouseAreas,
    .callback = DrumRadioCallback<Com1Nav1Switches, Com1Nav1FirstRun, Com1Nav1SwitchValue, Com1Power, Nav1Power>,
});

constexpr GaugeHeader RadioCom2Nav2Header = MakeGaugeHeader({
    .name = "RadioCom2Nav2",
    .elements = Com2Nav2Elements,
    .default_size = 879,
    .mouse_areas = Com2Nav2MouseAreas,
    .callback = DrumRadioCallback<Com2Nav2Switches, Com2Nav2FirstRun, Com2Nav2SwitchValue, Com2Power, Nav2Power>,
});
