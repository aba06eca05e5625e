// The four timed buttons, driven as the host drives them (one update and one
// evaluation a tick): the LCD radio's two transfer buttons and the fuel
// computer's STEP and AUTO. A click shows the button pressed from the next
// evaluation for a fixed number of ticks; a second click while it is pressed
// flips it back; the ticks gone are counted in 8 signed bits.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench.h"

namespace bench {
namespace {

using Events = std::vector<std::pair<uint32_t, uint32_t>>; // (event, value)

struct TimedButton {
    const char *name;
    const char *gauge;
    std::size_t icon;  // among the gauge's icons, in evaluation order
    int32_t x, y;      // a point of its mouse area
    int pressed_ticks; // evaluations after a click that show it pressed
    Events click_sends;
};

void PrintTo(const TimedButton &button, std::ostream *out) { *out << button.name; }

// clang-format off
const TimedButton Buttons[] = {
    // name                     gauge            icon x    y    pressed sends
    {"lcd_radio_com_transfer", "RadioCom1Nav1", 0,   100, 85,  5,      {{0x10344, 1}}},
    {"lcd_radio_nav_transfer", "RadioCom1Nav1", 1,   285, 85,  5,      {{0x10390, 1}}},
    {"fuel_flow_step",         "FuelFlow",      1,   130, 343, 3,      {}},
    {"fuel_flow_auto",         "FuelFlow",      2,   275, 343, 3,      {}},
};
// clang-format on

class TimedButtons : public ::testing::TestWithParam<TimedButton> {
protected:
    // Placed and left until every button is released: the LCD radio's show
    // pressed for their first ticks after load.
    void SetUp() override
    {
        bench_.GetPanel().Place(GetParam().gauge, GetParam().gauge);
        bench_.GetPanel().Tick(10);
        ASSERT_EQ(Picture(), 0.0) << "released before the first click";
        bench_.Events().Clear();
    }

    void Click() { bench_.Click(GetParam().gauge, GetParam().x, GetParam().y); }
    void Tick(int count = 1) { bench_.GetPanel().Tick(count); }

    // The button's picture at the last evaluation: 1 pressed, 0 released.
    double Picture() const
    {
        std::size_t icons = 0;
        for (const EvaluatedElement &element : bench_.GetPanel().Get(GetParam().gauge).evaluation)
            if (element.kind == ElementIcon && icons++ == GetParam().icon)
                return element.value;
        ADD_FAILURE() << "no icon " << GetParam().icon;
        return -1.0;
    }

    Events Sent()
    {
        Events sent;
        for (const KeyEvent &event : bench_.Events().Events())
            sent.emplace_back(event.event, event.value);
        return sent;
    }

    Bench bench_{AVSTACK_MODULE_PATH};
};

TEST_P(TimedButtons, SecondClickWhilePressedReleasesIt)
{
    Click();
    Tick();
    EXPECT_EQ(Picture(), 1.0) << "after the first click";
    Click();
    Tick();
    EXPECT_EQ(Picture(), 0.0) << "after the second click";
    Events twice = GetParam().click_sends;
    twice.insert(twice.end(), GetParam().click_sends.begin(), GetParam().click_sends.end());
    EXPECT_EQ(Sent(), twice) << "each click sends its event";
    // Released, it is timed afresh by the next click.
    Tick(10);
    Click();
    Tick(GetParam().pressed_ticks);
    EXPECT_EQ(Picture(), 1.0) << "at the last pressed tick of the next click";
}

TEST_P(TimedButtons, ShowsPressedForItsTicksAfterAClick)
{
    Click();
    EXPECT_EQ(Sent(), GetParam().click_sends);
    for (int tick = 0; tick < GetParam().pressed_ticks; ++tick) {
        Tick();
        EXPECT_EQ(Picture(), 1.0) << "evaluation " << tick << " after the click";
    }
    Tick();
    EXPECT_EQ(Picture(), 0.0) << "evaluation " << GetParam().pressed_ticks << " after the click";
    Tick(300);
    EXPECT_EQ(Picture(), 0.0) << "long after";
}

// 130 ticks on the count reads -126, not yet gone; it releases the button
// only when it comes round to the pressed time again, 256 ticks on.
TEST_P(TimedButtons, CountsTheTicksGoneInEightSignedBits)
{
    Click();
    Tick();
    double pressed_at = bench_.Variables().Number(TickCounterToken);
    bench_.Variables().SetNumber(TickCounterToken, pressed_at + 130);
    bench_.GetPanel().EvaluateAll();
    EXPECT_EQ(Picture(), 1.0) << "130 ticks on";
    bench_.Variables().SetNumber(TickCounterToken, pressed_at + 256 + GetParam().pressed_ticks - 1);
    bench_.GetPanel().EvaluateAll();
    EXPECT_EQ(Picture(), 1.0) << "256 + " << GetParam().pressed_ticks - 1 << " ticks on";
    bench_.Variables().SetNumber(TickCounterToken, pressed_at + 256 + GetParam().pressed_ticks);
    bench_.GetPanel().EvaluateAll();
    EXPECT_EQ(Picture(), 0.0) << "256 + " << GetParam().pressed_ticks << " ticks on";
}

INSTANTIATE_TEST_SUITE_P(Gauges, TimedButtons, ::testing::ValuesIn(Buttons),
                         [](const ::testing::TestParamInfo<TimedButton> &info) { return std::string(info.param.name); });

} // namespace
} // namespace bench
