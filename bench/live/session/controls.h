// The live panel's controls: every L-variable the gauges read and the part
// of the simulation's state they show (the host variables' rows are the
// catalogue's, bench/state/aircraft.h), each with the unit a pilot uses. A
// control's value is checked and converted here, so that only values a host
// would hold reach the bench (a squawk of octal digits, a frequency on a
// channel of its band).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "bench/bench.h"

namespace bench::live {

enum class ControlGroup { Switch, Simulation };

// How a control's value is kept in the bench.
enum class Storage {
    Local,      // an L-variable, `name`
    Simulation, // an A-variable, `name`
    Number,     // token `token`, a double
    Squawk,     // coded token: four octal digits
    Com,        // coded token: a COM channel, MHz
    Nav,        // coded token: a NAV channel, MHz
    Adf,        // tokens 0x10 and 0x12: kHz with one decimal
};

struct Control {
    const char *id;     // the page's and the API's name
    const char *label;  // as a panel maker reads it
    const char *unit;   // as a pilot enters it; "" for switches and codes
    ControlGroup group;
    Storage storage;
    const char *name;   // L- or A-variable
    uint32_t token;
    double lowest, highest;
    double step;        // the value is a whole number of steps from `lowest` (0: any)
    const char *choices; // "0=off|1=on": named values, or ""
    std::optional<double> special = std::nullopt; // one value allowed outside the range (DME "no reading")
};

std::span<const Control> Controls();
const Control *FindControl(std::string_view id);

// The control's current value, in its unit.
double ReadControl(Bench &bench, const Control &control);

// Why `value` is no value of the control, or nullopt when it is one.
std::optional<std::string> CheckControl(const Control &control, double value);

// Writes a checked value; returns the scenario lines that do the same.
std::string WriteControl(Bench &bench, const Control &control, double value);

} // namespace bench::live
