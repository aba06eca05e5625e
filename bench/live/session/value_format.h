// How a control's value is written, in the log's change texts and, sent
// with the layout, on the page.
#pragma once

#include <string>

#include "bench/live/session/controls.h"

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

} // namespace bench::live
