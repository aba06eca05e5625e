// The timed picture of a push button that a click shows pressed for a few
// ticks of the host's tick counter.
#pragma once

#include <cstdint>

#include "model/ticks.h"
#include "module/host_services.h"

// 1.0 while the button shows pressed, else 0.0. A click sets `pressed`; the
// first evaluation that finds it set records the tick, and the first that
// finds more than `pressed_ticks` ticks gone since then clears it again.
inline double PressedButtonPicture(int8_t &pressed, int32_t &press_tick, int pressed_ticks)
{
    if (pressed == 0) {
        press_tick = NoStartTick;
        return 0.0;
    }
    double tick = HostReadTickCounter();
    if (press_tick == NoStartTick)
        press_tick = TruncateToInt32(tick);
    if (ElapsedTicks(tick, press_tick) > pressed_ticks) {
        pressed = 0;
        press_tick = NoStartTick;
    }
    return pressed == 0 ? 0.0 : 1.0;
}
