// The live panel's JSON views of a session: the layout (where each gauge
// stands, its areas and knobs, the controls), a placement's elements, the
// log and the state the feed sends; and how a control's value is written.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "bench/live/controls.h"

namespace bench::live {

// How a control's value is written: `decimals` places after the point (-1:
// as FormatNumber writes it), or a whole number of at least `digits` digits
// (0: any), zeros before.
struct NumberFormat {
    int decimals = -1;
    int digits = 0;
};
NumberFormat FormatOf(const Control &control);
std::string ValueText(const Control &control, double value);

// A control as the page offers it: its range, step, choices and format.
nlohmann::json ControlView(const Control &control);

} // namespace bench::live
