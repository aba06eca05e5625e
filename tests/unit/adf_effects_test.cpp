// The bench's ADF tuning: each event steps its digit group of the coded
// frequency in tokens 0x10 and 0x12, within the band 190.0 to 1799.9 kHz.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "bench/effects/key_event_effects.h"
#include "bench/state/host_variables.h"

namespace {

constexpr uint32_t ThousandsHundredsUp = 0x10070;
constexpr uint32_t ThousandsHundredsDown = 0x10082;
constexpr uint32_t TensUp = 0x10071;
constexpr uint32_t TensDown = 0x10083;
constexpr uint32_t UnitsUp = 0x10072;
constexpr uint32_t UnitsDown = 0x10084;
constexpr uint32_t TenthsUp = 0x10396;
constexpr uint32_t TenthsDown = 0x10395;

// The frequency as the ADF prints it from its two tokens.
std::string FrequencyText(const bench::HostVariables &variables)
{
    // Token 0x10 holds the hundreds, tens and units, one to a nibble; token 0x12 holds the
    // thousands in bits 8 to 11 and the tenths in its lowest four. So 0x345 with 0x105 reads
    // "1345.5". The masks drop every other bit, so stray nibbles don't show in this text.
    uint32_t a = variables.Coded(0x10);
    uint32_t b = variables.Coded(0x12);
    char text[32];
    std::snprintf(text, sizeof text, "%u%u%u%u.%u", b >> 8 & 0xF, a >> 8 & 0xF, a >> 4 & 0xF, a & 0xF, b & 0xF);
    return text;
}

// Apply is given no variables, yet its steps show up in this object's tokens: the installed
// effects stay tied to it, so build each Tuner in place rather than copy it.
struct Tuner {
    bench::HostVariables variables;
    bench::KeyEventEffects effects;

    Tuner(uint32_t a, uint32_t b)
    {
        variables.SetCoded(0x10, a);
        variables.SetCoded(0x12, b);
        bench::InstallAdfEffects(variables, effects);
    }
};

struct StepCase {
    const char *name;
    uint32_t a, b; // tokens 0x10 and 0x12 before the event
    uint32_t event;
    // In FrequencyText's form, leading zero included.
    const char *expected;
};

TEST(AdfTuning, EachEventStepsItsDigitGroup)
{
    // The wrap keeps the remainder instead of stopping at the band's end: 1750.0 + 100 = 1850.0,
    // less 1610.0 is 240.0. A start outside is clamped first, so 1900.0 becomes 1799.9 and a tenth
    // down gives 1799.8.
    const StepCase cases[] = {
        {"thousands+hundreds up", 0x345, 0x005, ThousandsHundredsUp, "0445.5"},
        {"hundreds carry into thousands", 0x945, 0x005, ThousandsHundredsUp, "1045.5"},
        {"thousands+hundreds down", 0x345, 0x105, ThousandsHundredsDown, "1245.5"},
        {"tens up", 0x345, 0x105, TensUp, "1355.5"},
        {"tens down", 0x345, 0x105, TensDown, "1335.5"},
        {"tens carry", 0x395, 0x000, TensUp, "0405.0"},
        {"units up", 0x345, 0x105, UnitsUp, "1346.5"},
        {"units down", 0x345, 0x105, UnitsDown, "1344.5"},
        {"units borrow", 0x400, 0x000, UnitsDown, "0399.0"},
        {"tenths up", 0x345, 0x105, TenthsUp, "1345.6"},
        {"tenths down", 0x345, 0x105, TenthsDown, "1345.4"},
        {"tenths carry through every digit", 0x999, 0x009, TenthsUp, "1000.0"},
        // Leaving the band comes round from the other end by 1610.0 kHz.
        {"top of band, tenths up", 0x799, 0x109, TenthsUp, "0190.0"},
        {"bottom of band, tenths down", 0x190, 0x000, TenthsDown, "1799.9"},
        {"bottom of band, units down", 0x190, 0x000, UnitsDown, "1799.0"},
        {"near the top, hundreds up", 0x750, 0x100, ThousandsHundredsUp, "0240.0"},
        {"near the bottom, hundreds down", 0x250, 0x000, ThousandsHundredsDown, "1760.0"},
        {"near the top, tens up", 0x795, 0x100, TensUp, "0195.0"},
        // Outside the band: taken to the nearer end, then stepped.
        {"zero frequency", 0x000, 0x000, UnitsUp, "0191.0"},
        {"above the band", 0x900, 0x100, TenthsDown, "1799.8"},
        {"malformed digit counts at its place", 0x0A0, 0x000, TensUp, "0200.0"},
    };
    for (const StepCase &c : cases) {
        Tuner tuner(c.a, c.b);
        EXPECT_TRUE(tuner.effects.Apply(c.event, 0)) << c.name;
        EXPECT_EQ(FrequencyText(tuner.variables), c.expected) << c.name;
    }
}

// This holds across the wrap because the band has exactly 16100 steps of 0.1 kHz: 1799.9 goes up
// 100 to 289.9, and down through 189.9 back to 1799.9.
TEST(AdfTuning, EveryStepUpIsUndoneByItsStepDown)
{
    const uint32_t pairs[][2] = {
        {ThousandsHundredsUp, ThousandsHundredsDown}, {TensUp, TensDown},
        {UnitsUp, UnitsDown}, {TenthsUp, TenthsDown},
    };
    // Starts must lie within the band, since clamping loses the original value: 0 would come back
    // as 190.0.
    const uint32_t starts[][2] = {{0x190, 0x000}, {0x345, 0x105}, {0x799, 0x109}, {0x750, 0x100}};
    for (const auto &start : starts) {
        for (const auto &pair : pairs) {
            Tuner tuner(start[0], start[1]);
            std::string before = FrequencyText(tuner.variables);
            tuner.effects.Apply(pair[0], 0);
            tuner.effects.Apply(pair[1], 0);
            EXPECT_EQ(FrequencyText(tuner.variables), before) << "event " << std::hex << pair[0];
        }
    }
}

TEST(AdfTuning, WritesCleanDigitsOnly)
{
    // The F nibbles lie outside the digit places. The raw tokens are compared, as FrequencyText
    // would mask leftovers; 1345.5 plus a tenth must leave just 0x345 and 0x106.
    Tuner tuner(0xF345, 0xF1F5);
    tuner.effects.Apply(TenthsUp, 0);
    EXPECT_EQ(tuner.variables.Coded(0x10), 0x345u);
    EXPECT_EQ(tuner.variables.Coded(0x12), 0x106u);
}

} // namespace
