#include "bench/live/session/controls.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "bench/scenario/runner.h"
#include "bench/state/aircraft.h"

namespace bench::live {

namespace {

constexpr const char *OnOff = "0=off|1=on";

// The switches the gauges read as L-variables, before the catalogue's host
// variables; the A-variables come after them.
// clang-format off
constexpr Control SwitchRows[] = {
    // id                label                              unit     group                  storage            name                        token   lowest   highest  step   choices
    {"SW_COM1_ON",       "COM1 power",                      "",      ControlGroup::Switch,  Storage::Local,    "SW_COM1_ON",               0,      0,       1,       1,     OnOff},
    {"SW_NAV1_ON",       "NAV1 power",                      "",      ControlGroup::Switch,  Storage::Local,    "SW_NAV1_ON",               0,      0,       1,       1,     OnOff},
    {"SW_COM2_ON",       "COM2 power",                      "",      ControlGroup::Switch,  Storage::Local,    "SW_COM2_ON",               0,      0,       1,       1,     OnOff},
    {"SW_NAV2_ON",       "NAV2 power",                      "",      ControlGroup::Switch,  Storage::Local,    "SW_NAV2_ON",               0,      0,       1,       1,     OnOff},
    {"SW_ADF_ON",        "ADF power",                       "",      ControlGroup::Switch,  Storage::Local,    "SW_ADF_ON",                0,      0,       1,       1,     OnOff},
    {"SW_DME_ON",        "DME power",                       "",      ControlGroup::Switch,  Storage::Local,    "SW_DME_ON",                0,      0,       1,       1,     OnOff},
    {"SW_DME_SWAP",      "DME source",                      "",      ControlGroup::Switch,  Storage::Local,    "SW_DME_SWAP",              0,      0,       1,       1,     "0=NAV 1|1=NAV 2"},
    {"SW_TRANS_POS",     "transponder knob",                "",      ControlGroup::Switch,  Storage::Local,    "SW_TRANS_POS",             0,      0,       4,       1,     "0=OFF|1=SBY|2=ON|3=ALT|4=TST"},
};

constexpr Control SimulationVariableRows[] = {
    // id                label                              unit     group                     storage             name                   token   lowest   highest  step   choices
    {"gps_distance",     "GPS waypoint distance",           "NM",    ControlGroup::Simulation, Storage::Simulation, "GPS WP DISTANCE",     0,      0,       20000,   0,     ""},
    {"gps_active",       "GPS waypoint active",             "",      ControlGroup::Simulation, Storage::Simulation, "GPS IS ACTIVE WAY POINT", 0,  0,       1,       1,     "0=no|1=yes"},
    {"gps_speed",        "GPS ground speed",                "knots", ControlGroup::Simulation, Storage::Simulation, "GPS GROUND SPEED",    0,      0,       3000,    0,     ""},
};
// clang-format on

constexpr Storage StorageOf(Coding coding)
{
    switch (coding) {
    case Coding::Number: return Storage::Number;
    case Coding::Squawk: return Storage::Squawk;
    case Coding::ComChannel: return Storage::Com;
    case Coding::NavChannel: return Storage::Nav;
    case Coding::AdfLow:
    case Coding::AdfHigh: return Storage::Adf;
    }
    return Storage::Number;
}

constexpr Control ControlOf(const HostVariableRow &row)
{
    return {row.control_id, row.control_label, row.unit, ControlGroup::Simulation, StorageOf(row.coding), "",
            row.token,      row.lowest,        row.highest, row.step,               row.choices,             row.special};
}

constexpr std::size_t HostVariableControls = [] {
    std::size_t count = 0;
    for (const HostVariableRow &row : HostVariableRows)
        count += *row.control_id != '\0' ? 1 : 0;
    return count;
}();

constexpr auto ControlRows = [] {
    std::array<Control, std::size(SwitchRows) + HostVariableControls + std::size(SimulationVariableRows)> rows{};
    std::size_t next = 0;
    for (const Control &control : SwitchRows)
        rows[next++] = control;
    for (const HostVariableRow &row : HostVariableRows)
        if (*row.control_id != '\0')
            rows[next++] = ControlOf(row);
    for (const Control &control : SimulationVariableRows)
        rows[next++] = control;
    return rows;
}();

std::string TokenLine(uint32_t token, uint32_t coded) { return "token " + HexNumber(token) + " " + HexNumber(coded); }

} // namespace

std::span<const Control> Controls() { return ControlRows; }

const Control *FindControl(std::string_view id)
{
    for (const Control &control : ControlRows)
        if (id == control.id)
            return &control;
    return nullptr;
}

double ReadControl(Bench &bench, const Control &control)
{
    HostVariables &variables = bench.Variables();
    switch (control.storage) {
    case Storage::Local: return bench.Locals().Find(control.name).value_or(0.0);
    case Storage::Simulation: return bench.Simulation().Find(control.name).value_or(0.0);
    case Storage::Number: return variables.Number(control.token);
    case Storage::Squawk: return SquawkOf(variables.Coded(control.token));
    case Storage::Com: return ChannelKilohertz(variables.Coded(control.token), ComBand) / 1000.0;
    case Storage::Nav: return ChannelKilohertz(variables.Coded(control.token), NavBand) / 1000.0;
    case Storage::Adf:
        return AdfTenthsOf({.low = variables.Coded(AdfLowToken), .high = variables.Coded(AdfHighToken)}) / 10.0;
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
        uint32_t coded = SquawkCode(static_cast<int32_t>(std::lround(value)));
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
        AdfCoded coded = AdfCode(static_cast<int32_t>(std::lround(value * 10)));
        variables.SetCoded(AdfLowToken, coded.low);
        variables.SetCoded(AdfHighToken, coded.high);
        return TokenLine(AdfLowToken, coded.low) + "\n" + TokenLine(AdfHighToken, coded.high);
    }
    }
    return {};
}

} // namespace bench::live
