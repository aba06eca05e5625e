#include "bench/live/session/cockpit_knobs.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "bench/scenario/runner.h"
#include "bench/state/aircraft.h"

namespace bench::live {

namespace {

// Where each knob stands was read from the gauges' faces as
// resources/artwork/draw_bitmaps.py draws them (the transponder's mode knob
// centred at 66.5, 80; its code knobs under the drums at 335, 478, 624 and
// 771; the DME's source knob at 407, 50 and power switch at 372, 82; each
// drum radio's VOL knob at 96, 252 and tuning knob at 300, 246 of its half;
// the ADF's VOL knob at 56, 92 and frequency knob at 505, 82). A tuning
// knob's inner knob lies within its outer one: the page takes the smallest
// knob holding the point. The ADF's frequency knob turns the digits the
// module's own areas tune, as their clicks; so do the LCD radio's two STBY
// knobs (each centred at 150, 97 and 330, 97 of it, outer radius 21, inner
// 12), on the part of their bodies below the strip of the module's tuning
// areas, which keep their own clicks.
constexpr double TransTestPosition = 4;

// clang-format off
constexpr CockpitKnob KnobRows[] = {
    // gauge              id               label                                  x    y    w    h    kind                control         digit / part / spring
    {"RadioTrans",        "mode",          "transponder mode knob",               20,  34,  94,  92,  KnobKind::Selector, "SW_TRANS_POS", 0, TunerPart::Megahertz, TransTestPosition},
    {"RadioTrans",        "thousands",     "squawk thousands knob",               319, 34,  60,  152, KnobKind::Digit,    "squawk",       3},
    {"RadioTrans",        "hundreds",      "squawk hundreds knob",                462, 34,  60,  152, KnobKind::Digit,    "squawk",       2},
    {"RadioTrans",        "tens",          "squawk tens knob",                    608, 34,  60,  152, KnobKind::Digit,    "squawk",       1},
    {"RadioTrans",        "units",         "squawk units knob",                   755, 34,  60,  152, KnobKind::Digit,    "squawk",       0},
    {"RadioDME",          "source",        "DME source selector",                 380, 28,  54,  44,  KnobKind::Switch,   "SW_DME_SWAP"},
    {"RadioDME",          "power",         "DME power switch",                    368, 79,  56,  26,  KnobKind::Switch,   "SW_DME_ON"},
    {"RadioCom1Nav1_1",   "com_power",     "COM1 power (VOL knob)",               56,  212, 80,  80,  KnobKind::Switch,   "SW_COM1_ON"},
    {"RadioCom1Nav1_1",   "com_megahertz", "COM1 tuning knob, outer: megahertz",  232, 178, 136, 136, KnobKind::Tuner,    "com1_active",  0, TunerPart::Megahertz},
    {"RadioCom1Nav1_1",   "com_channel",   "COM1 tuning knob, inner: channel",    260, 206, 80,  80,  KnobKind::Tuner,    "com1_active",  0, TunerPart::Channel},
    {"RadioCom1Nav1_1",   "nav_power",     "NAV1 power (VOL knob)",               496, 212, 80,  80,  KnobKind::Switch,   "SW_NAV1_ON"},
    {"RadioCom1Nav1_1",   "nav_megahertz", "NAV1 tuning knob, outer: megahertz",  672, 178, 136, 136, KnobKind::Tuner,    "nav1_active",  0, TunerPart::Megahertz},
    {"RadioCom1Nav1_1",   "nav_channel",   "NAV1 tuning knob, inner: channel",    700, 206, 80,  80,  KnobKind::Tuner,    "nav1_active",  0, TunerPart::Channel},
    {"RadioCom2Nav2",     "com_power",     "COM2 power (VOL knob)",               56,  212, 80,  80,  KnobKind::Switch,   "SW_COM2_ON"},
    {"RadioCom2Nav2",     "com_megahertz", "COM2 tuning knob, outer: megahertz",  232, 178, 136, 136, KnobKind::Tuner,    "com2_active",  0, TunerPart::Megahertz},
    {"RadioCom2Nav2",     "com_channel",   "COM2 tuning knob, inner: channel",    260, 206, 80,  80,  KnobKind::Tuner,    "com2_active",  0, TunerPart::Channel},
    {"RadioCom2Nav2",     "nav_power",     "NAV2 power (VOL knob)",               496, 212, 80,  80,  KnobKind::Switch,   "SW_NAV2_ON"},
    {"RadioCom2Nav2",     "nav_megahertz", "NAV2 tuning knob, outer: megahertz",  672, 178, 136, 136, KnobKind::Tuner,    "nav2_active",  0, TunerPart::Megahertz},
    {"RadioCom2Nav2",     "nav_channel",   "NAV2 tuning knob, inner: channel",    700, 206, 80,  80,  KnobKind::Tuner,    "nav2_active",  0, TunerPart::Channel},
    {"RadioAdf",          "power",         "ADF power (VOL knob)",                30,  66,  52,  52,  KnobKind::Switch,   "SW_ADF_ON"},
    {"RadioAdf",          "tens",          "ADF frequency knob, outer: tens of kHz", 453, 30, 104, 104, KnobKind::Areas,  nullptr,        0, TunerPart::Megahertz, std::nullopt, 4, 5},
    {"RadioAdf",          "units",         "ADF frequency knob, inner: kHz",      475, 52,  60,  60,  KnobKind::Areas,    nullptr,        0, TunerPart::Megahertz, std::nullopt, 6, 7},
    {"RadioCom1Nav1",     "com_megahertz", "COMM STBY knob, outer: megahertz",    129, 90,  43,  29,  KnobKind::Areas,    nullptr,        0, TunerPart::Megahertz, std::nullopt, 5, 4},
    {"RadioCom1Nav1",     "com_kilohertz", "COMM STBY knob, inner: kHz",          138, 90,  24,  19,  KnobKind::Areas,    nullptr,        0, TunerPart::Megahertz, std::nullopt, 7, 6},
    {"RadioCom1Nav1",     "nav_megahertz", "NAV STBY knob, outer: megahertz",     309, 90,  43,  29,  KnobKind::Areas,    nullptr,        0, TunerPart::Megahertz, std::nullopt, 11, 10},
    {"RadioCom1Nav1",     "nav_kilohertz", "NAV STBY knob, inner: kHz",           318, 90,  24,  19,  KnobKind::Areas,    nullptr,        0, TunerPart::Megahertz, std::nullopt, 13, 12},
};
// clang-format on

// `value` moved by `by` within lowest to highest, going round past either end.
double Around(double value, double by, double lowest, double highest)
{
    double span = highest - lowest + 1;
    return lowest + std::fmod(std::fmod(value - lowest + by, span) + span, span);
}

double Tune(const CockpitKnob &knob, const Control &control, double megahertz, int by)
{
    double whole = std::floor(megahertz + 1e-9);
    auto kilohertz = static_cast<int>(std::lround((megahertz - whole) * 1000));
    if (knob.part == TunerPart::Megahertz)
        return Around(whole, by, control.lowest, std::floor(control.highest)) + kilohertz / 1000.0;
    auto channel = static_cast<int>(std::lround(control.step * 1000));
    int channels = 1000 / channel;
    return whole + Around(kilohertz / channel, by, 0, channels - 1) * channel / 1000.0;
}

double TurnDigit(const CockpitKnob &knob, double squawk, int by)
{
    auto code = static_cast<int>(std::lround(squawk));
    int place = 1;
    for (int i = 0; i < knob.digit; ++i)
        place *= 10;
    int digit = code / place % 10;
    return code + (static_cast<int>(Around(digit, by, 0, 7)) - digit) * place;
}

} // namespace

std::optional<KnobAction> KnobActionNamed(std::string_view word)
{
    constexpr std::pair<std::string_view, KnobAction> Names[] = {
        {"up", KnobAction::Up},     {"down", KnobAction::Down},       {"flip", KnobAction::Flip},
        {"hold", KnobAction::Hold}, {"release", KnobAction::Release},
    };
    for (auto [name, action] : Names)
        if (word == name)
            return action;
    return std::nullopt;
}

std::span<const CockpitKnob> CockpitKnobs() { return KnobRows; }

const CockpitKnob *FindKnob(std::string_view gauge, std::string_view id)
{
    for (const CockpitKnob &knob : KnobRows)
        if (gauge == knob.gauge && id == knob.id)
            return &knob;
    return nullptr;
}

double Turned(const CockpitKnob &knob, const Control &control, double value, KnobAction action)
{
    auto refuse = [&](const std::string &what) { return std::invalid_argument(std::string("the ") + knob.label + " " + what); };
    int by = action == KnobAction::Up ? 1 : -1;
    bool step = action == KnobAction::Up || action == KnobAction::Down;
    switch (knob.kind) {
    case KnobKind::Switch:
        if (action == KnobAction::Flip)
            return value != 0 ? 0 : 1;
        if (!step)
            throw refuse("has no spring position");
        return action == KnobAction::Up ? 1 : 0;
    case KnobKind::Selector: {
        double highest = knob.spring ? *knob.spring - 1 : control.highest;
        if (action == KnobAction::Hold && knob.spring)
            return *knob.spring;
        if (action == KnobAction::Release && knob.spring)
            return value == *knob.spring ? highest : value; // springs back, unless moved otherwise meanwhile
        if (!step)
            throw refuse(action == KnobAction::Flip ? "turns, it does not flip" : "has no spring position");
        if (action == KnobAction::Up)
            return value >= highest ? value : value + 1;
        return value <= control.lowest ? value : std::min(value - 1, highest);
    }
    case KnobKind::Digit:
        if (!step)
            throw refuse("turns up or down");
        return TurnDigit(knob, value, by);
    case KnobKind::Tuner:
        if (!step)
            throw refuse("turns up or down");
        return Tune(knob, control, value, by);
    case KnobKind::Areas:
        throw refuse("turns by clicks of the module's areas " + std::to_string(knob.up_area) + " and " +
                     std::to_string(knob.down_area));
    }
    return value;
}

std::string VariableOf(const Control &control)
{
    switch (control.storage) {
    case Storage::Local: return std::string("L:") + control.name;
    case Storage::Simulation: return std::string("A:") + control.name;
    case Storage::Adf: return "tokens " + HexNumber(AdfLowToken) + " and " + HexNumber(AdfHighToken);
    default: return "token " + HexNumber(control.token);
    }
}

} // namespace bench::live
