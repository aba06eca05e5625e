// The cockpit's own knobs: knobs and switches a gauge draws that the module
// gives no mouse area, because in a cockpit other parts of it write the
// L-variables and host variables the gauge reads. The live panel offers each
// as a control on the drawing, marked as the bench's, that writes its
// variable as the rest of a cockpit would. A knob of areas (KnobKind::Areas)
// is the one exception: drawn as one knob, it is turned by two of the
// module's own areas, whose clicks the page sends.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "bench/live/session/controls.h"

namespace bench::live {

// ORDER KNOBKIND: the layout's kind words in session_views.cpp follow this order.
enum class KnobKind {
    Switch,   // two positions, 0 and 1
    Selector, // the control's positions from its lowest, stopping at both ends; a spring position above them is held only while pressed
    Digit,    // one octal digit of the squawk code, going round from 7 to 0
    Tuner,    // the whole megahertz or the channel of a frequency, going round within the band
    Areas,    // a knob whose steps are two of the module's own areas: the page sends their clicks
};

// What the page asks of a knob: one step up or down (a click on its right or
// left half, a wheel notch, a drag step, an arrow key), a flip of a switch,
// and the spring position pressed and let go.
enum class KnobAction { Up, Down, Flip, Hold, Release };

// The action a word of the API names ("up", "down", "flip", "hold", "release").
std::optional<KnobAction> KnobActionNamed(std::string_view word);

enum class TunerPart { Megahertz, Channel };

struct CockpitKnob {
    const char *gauge; // the module's gauge it is drawn on
    const char *id;    // unique on its gauge
    const char *label; // as a panel maker reads it
    int32_t x, y, width, height; // gauge pixels
    KnobKind kind;
    const char *control; // the live control whose variable it writes (controls.h); Areas: none
    int digit = 0;       // Digit: 3 the thousands to 0 the units
    TunerPart part = TunerPart::Megahertz;            // Tuner
    std::optional<double> spring = std::nullopt;      // Selector: the position held while pressed
    int up_area = 0, down_area = 0; // Areas: numbered as the gauge reference numbers them
};

std::span<const CockpitKnob> CockpitKnobs();
// The knob `id` of the gauge named `gauge`, or null.
const CockpitKnob *FindKnob(std::string_view gauge, std::string_view id);

// The control's value after `action` from `value`; throws std::invalid_argument
// naming the knob when the action is not one of its own (a flip of a selector,
// a hold of a knob without a spring position, any of a knob of areas).
double Turned(const CockpitKnob &knob, const Control &control, double value, KnobAction action);

// The variable a control writes, as a cockpit names it: "L:SW_DME_ON",
// "token 0x26", "tokens 0x10 and 0x12".
std::string VariableOf(const Control &control);

} // namespace bench::live
