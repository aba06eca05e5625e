#include "bench/live/controls.h"

#include <cmath>
#include <cstdio>

#include "bench/scenario/runner.h"
#include "model/elements.h"

namespace bench::live {

namespace {

constexpr uint32_t AdfLowToken = 0x10;  // hundreds, tens, units
constexpr uint32_t AdfHighToken = 0x12; // thousands, tenths

constexpr const char *OnOff = "0=off|1=on";

// clang-format off
constexpr Control ControlRows[] = {
    // id                label                              unit     group                  storage            name                        token   lowest   highest  step   choices
    {"SW_COM1_ON",       "COM1 power",                      "",      ControlGroup::Switch,  Storage::Local,    "SW_COM1_ON",               0,      0,       1,       1,     OnOff},
    {"SW_NAV1_ON",       "NAV1 power",                      "",      ControlGroup::Switch,  Storage::Local,    "SW_NAV1_ON",               0,      0,       1,       1,     OnOff},
    {"SW_COM2_ON",       "COM2 power",                      "",      ControlGroup::Switch,  Storage::Local,    "SW_COM2_ON",               0,      0,       1,       1,     OnOff},
    {"SW_NAV2_ON",       "NAV2 power",                      "",      ControlGroup::Switch,  Storage::Local,    "SW_NAV2_ON",               0,      0,       1,       1,     OnOff},
    {"SW_ADF_ON",        "ADF power",                       "",      ControlGroup::Switch,  Storage::Local,    "SW_ADF_ON",                0,      0,       1,       1,     OnOff},
    {"SW_DME_ON",        "DME power",                       "",      ControlGroup::Switch,  Storage::Local,    "SW_DME_ON",                0,      0,       1,       1,     OnOff},
    {"SW_DME_SWAP",      "DME source",                      "",      ControlGroup::Switch,  Storage::Local,    "SW_DME_SWAP",              0,      0,       1,       1,     "0=NAV 1|1=NAV 2"},
    {"SW_TRANS_POS",     "transponder knob",                "",      ControlGroup::Switch,  Storage::Local,    "SW_TRANS_POS",             0,      0,       4,       1,     "0=OFF|1=SBY|2=ON|3=ALT|4=TST"},

    {"squawk",           "squawk code",                     "",      ControlGroup::Simulation, Storage::Squawk, "",                        0x26,   0,       7777,    1,     ""},
    {"com1_active",      "COM1 active",                     "MHz",   ControlGroup::Simulation, Storage::Com,    "",                        0x17,   118,     136.975, 0.025, ""},
    {"com1_standby",     "COM1 standby",                    "MHz",   ControlGroup::Simulation, Storage::Com,    "",                        0x269,  118,     136.975, 0.025, ""},
    {"nav1_active",      "NAV1 active",                     "MHz",   ControlGroup::Simulation, Storage::Nav,    "",                        0x18,   108,     117.95,  0.05,  ""},
    {"nav1_standby",     "NAV1 standby",                    "MHz",   ControlGroup::Simulation, Storage::Nav,    "",                        0x368,  108,     117.95,  0.05,  ""},
    {"nav1_ident",       "NAV1 ident knob",                 "",      ControlGroup::Simulation, Storage::Number, "",                        0x36d,  0,       1,       1,     "0=in|1=out"},
    {"com2_active",      "COM2 active",                     "MHz",   ControlGroup::Simulation, Storage::Com,    "",                        0x366,  118,     136.975, 0.025, ""},
    {"nav2_active",      "NAV2 active",                     "MHz",   ControlGroup::Simulation, Storage::Nav,    "",                        0x1B,   108,     117.95,  0.05,  ""},
    {"adf",              "ADF frequency",                   "kHz",   ControlGroup::Simulation, Storage::Adf,    "",                        0,      190,     1799.9,  0.1,   ""},
    {"dme1_distance",    "DME NAV 1 distance",              "NM",    ControlGroup::Simulation, Storage::Number, "",                        0x1F,   0,       9999.9,  0,     "", -1.0},
    {"dme1_speed",       "DME NAV 1 speed",                 "knots", ControlGroup::Simulation, Storage::Number, "",                        0x20,   0,       3000,    0,     ""},
    {"dme2_distance",    "DME NAV 2 distance",              "NM",    ControlGroup::Simulation, Storage::Number, "",                        0x23,   0,       9999.9,  0,     "", -1.0},
    {"dme2_speed",       "DME NAV 2 speed",                 "knots", ControlGroup::Simulation, Storage::Number, "",                        0x24,   0,       3000,    0,     ""},
    {"marker",           "marker beacon",                   "",      ControlGroup::Simulation, Storage::Number, "",                        0x162,  0,       3,       1,     "0=none|1=O|2=M|3=I"},
    {"fuel_quantity",    "fuel on board",                   "gal",   ControlGroup::Simulation, Storage::Number, "",                        0x182,  0,       100000,  0,     ""},
    {"fuel_flow",        "fuel flow",                       "gal/h", ControlGroup::Simulation, Storage::Number, "",                        0x89,   0,       10000,   0,     ""},
    {"fuel_flow_display","fuel flow, upper display (÷ 6)",  "",      ControlGroup::Simulation, Storage::Number, "",                        0x8a,   0,       60000,   0,     ""},
    {"gps_distance",     "GPS waypoint distance",           "NM",    ControlGroup::Simulation, Storage::Simulation, "GPS WP DISTANCE",     0,      0,       20000,   0,     ""},
    {"gps_active",       "GPS waypoint active",             "",      ControlGroup::Simulation, Storage::Simulation, "GPS IS ACTIVE WAY POINT", 0,  0,       1,       1,     "0=no|1=yes"},
    {"gps_speed",        "GPS ground speed",                "knots", ControlGroup::Simulation, Storage::Simulation, "GPS GROUND SPEED",    0,      0,       3000,    0,     ""},
};
// clang-format on

std::string TokenLine(uint32_t token, uint32_t coded) { return "token " + HexNumber(token) + " " + HexNumber(coded); }

// Tenths of a kHz of the ADF frequency the two tokens hold.
int32_t AdfTenths(const HostVariables &variables)
{
    uint32_t low = variables.Coded(AdfLowToken), high = variables.Coded(AdfHighToken);
    return static_cast<int32_t>(CodedDigit(high, 8) * 10000 + CodedDigit(low, 8) * 1000 +
                                CodedDigit(low, 4) * 100 + CodedDigit(low, 0) * 10 + CodedDigit(high, 0));
}

} // namespace

std::span<const Control> Controls() { return ControlRows; }

const Control *FindControl(std::string_view id)
{
    for (const Control &control : ControlRows)
        if (id == control.id)
            return &control;
    return nullptr;
}

uint32_t SquawkCode(int squawk)
{
    uint32_t coded = 0;
    for (int shift = 0; shift < 16; shift += 4, squawk /= 10)
        coded |= static_cast<uint32_t>(squawk % 10) << shift;
    return coded;
}

int SquawkOf(uint32_t coded)
{
    return static_cast<int>(CodedDigit(coded, 12) * 1000 + CodedDigit(coded, 8) * 100 + CodedDigit(coded, 4) * 10 +
                            CodedDigit(coded, 0));
}

uint32_t ChannelCode(int32_t kilohertz)
{
    auto megahertz = static_cast<uint32_t>(kilohertz / 1000);
    auto hundredths = static_cast<uint32_t>(kilohertz % 1000 / 10);
    return (megahertz / 10 % 10) << 12 | (megahertz % 10) << 8 | (hundredths / 10) << 4 | hundredths % 10;
}

int32_t ChannelOf(uint32_t coded, bool com)
{
    auto kilohertz = static_cast<int32_t>(100000 + CodedDigit(coded, 12) * 10000 + CodedDigit(coded, 8) * 1000 +
                                          CodedDigit(coded, 4) * 100 + CodedDigit(coded, 0) * 10);
    // The coded form drops the third decimal: a COM .x2 or .x7 is .x25 or .x75.
    if (com && (CodedDigit(coded, 0) == 2 || CodedDigit(coded, 0) == 7))
        kilohertz += 5;
    return kilohertz;
}

double ReadControl(Bench &bench, const Control &control)
{
    HostVariables &variables = bench.Variables();
    switch (control.storage) {
    case Storage::Local: return bench.Locals().Find(control.name).value_or(0.0);
    case Storage::Simulation: return bench.Simulation().Find(control.name).value_or(0.0);
    case Storage::Number: return variables.Number(control.token);
    case Storage::Squawk: return SquawkOf(variables.Coded(control.token));
    case Storage::Com: return ChannelOf(variables.Coded(control.token), true) / 1000.0;
    case Storage::Nav: return ChannelOf(variables.Coded(control.token), false) / 1000.0;
    case Storage::Adf: return AdfTenths(variables) / 10.0;
    }
    return 0.0;
}

std::optional<std::string> CheckControl(const Control &control, double value)
{
    if (!std::isfinite(value))
        return std::string(control.id) + " needs a finite number";
    if (control.special && value == *control.special)
        return std::nullopt;
    char range[96];
    std::snprintf(range, sizeof range, "%s is %g to %g%s%s", control.id, control.lowest, control.highest,
                  *control.unit ? " " : "", control.unit);
    if (value < control.lowest || value > control.highest + 1e-9)
        return std::string(range) + (control.special ? " (or " + FormatNumber(*control.special) + ": no reading)" : "");
    if (control.step > 0) {
        double steps = (value - control.lowest) / control.step;
        if (std::fabs(steps - std::round(steps)) > 1e-6) {
            char text[64];
            std::snprintf(text, sizeof text, " in steps of %g", control.step);
            return std::string(range) + text;
        }
    }
    if (control.storage == Storage::Squawk) {
        for (int digits = static_cast<int>(value); digits > 0; digits /= 10)
            if (digits % 10 > 7)
                return std::string(control.id) + " has octal digits 0 to 7";
    }
    return std::nullopt;
}

std::string WriteControl(Bench &bench, const Control &control, double value)
{
    HostVariables &variables = bench.Variables();
    switch (control.storage) {
    case Storage::Local:
        bench.Locals().Set(control.name, value);
        return "lvar " + std::string(control.name) + " " + FormatNumber(value);
    case Storage::Simulation:
        bench.Simulation().Set(control.name, value);
        return "avar " + QuotedWord(control.name) + " " + FormatNumber(value);
    case Storage::Number:
        variables.SetNumber(control.token, value);
        return "token " + HexNumber(control.token) + " " + FormatNumber(value);
    case Storage::Squawk: {
        uint32_t coded = SquawkCode(static_cast<int>(std::lround(value)));
        variables.SetCoded(control.token, coded);
        return TokenLine(control.token, coded);
    }
    case Storage::Com:
    case Storage::Nav: {
        uint32_t coded = ChannelCode(static_cast<int32_t>(std::lround(value * 1000)));
        variables.SetCoded(control.token, coded);
        return TokenLine(control.token, coded);
    }
    case Storage::Adf: {
        auto tenths = static_cast<uint32_t>(std::lround(value * 10));
        uint32_t thousands = tenths / 10000, hundreds = tenths / 1000 % 10, tens = tenths / 100 % 10;
        uint32_t units = tenths / 10 % 10, tenth = tenths % 10;
        uint32_t low = hundreds << 8 | tens << 4 | units, high = thousands << 8 | tenth;
        variables.SetCoded(AdfLowToken, low);
        variables.SetCoded(AdfHighToken, high);
        return TokenLine(AdfLowToken, low) + "\n" + TokenLine(AdfHighToken, high);
    }
    }
    return {};
}

} // namespace bench::live
