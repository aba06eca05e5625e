// The simulated aircraft as the bench knows it: one row per host variable
// the gauges read, one row per key event they send or their areas carry, and
// the one codec for coded values. The token names, the coded-token table, the
// live panel's controls, the key events' effects and the reference's words
// all read these rows, so that a token or an event is written down once.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "model/elements.h"

namespace bench {

// ---------------------------------------------------------------------------
// Bands
// ---------------------------------------------------------------------------

// A radio band of evenly spaced channels, every MHz alike.
struct ChannelBand {
    int32_t lowest_megahertz;
    int32_t highest_megahertz;
    int32_t channel_kilohertz;
    int32_t highest_fraction_kilohertz; // the last channel within each MHz

    constexpr int32_t LowestKilohertz() const { return lowest_megahertz * 1000; }
    constexpr int32_t HighestKilohertz() const { return highest_megahertz * 1000 + highest_fraction_kilohertz; }
    constexpr int32_t ChannelsPerMegahertz() const { return highest_fraction_kilohertz / channel_kilohertz + 1; }
};

inline constexpr ChannelBand ComBand = {.lowest_megahertz = 118, .highest_megahertz = 136, .channel_kilohertz = 25,
                                        .highest_fraction_kilohertz = 975};
inline constexpr ChannelBand NavBand = {.lowest_megahertz = 108, .highest_megahertz = 117, .channel_kilohertz = 50,
                                        .highest_fraction_kilohertz = 950};

// The ADF band in tenths of a kHz, both ends included: 190.0 to 1799.9 kHz.
inline constexpr int32_t AdfLowestTenths = 1900;
inline constexpr int32_t AdfHighestTenths = 17999;
inline constexpr int32_t AdfBandWidthTenths = AdfHighestTenths - AdfLowestTenths + 1;

// ---------------------------------------------------------------------------
// Host variables
// ---------------------------------------------------------------------------

// How a token holds its value.
enum class Coding {
    Number,     // a double
    Squawk,     // four decimal digits, one in each 4 bits: 7700 is 0x7700
    ComChannel, // the digits 1ab.cd of a COM channel, the leading 1 not kept: 118.025 is 0x1802
    NavChannel, // the same for a NAV channel
    AdfLow,     // the ADF frequency's hundreds, tens and units (bits 8-11, 4-7, 0-3)
    AdfHigh,    // the ADF frequency's thousands and tenths (bits 8-11, 0-3)
};

constexpr bool IsCoded(Coding coding) { return coding != Coding::Number; }

// The tokens of the ADF frequency, read and written together.
inline constexpr uint32_t AdfLowToken = 0x10;
inline constexpr uint32_t AdfHighToken = 0x12;

struct HostVariableRow {
    uint32_t token;
    Coding coding;
    const char *meaning; // in plain words, as the reference writes it
    // The live panel's control for it; no id: no control of its own.
    const char *control_id = "";
    const char *control_label = "";
    const char *unit = "";  // as a pilot enters it; "" for switches and codes
    double lowest = 0, highest = 0;
    double step = 0;        // a value is a whole number of steps from `lowest` (0: any)
    const char *choices = ""; // "0=off|1=on": named values, or ""
    std::optional<double> special = std::nullopt; // one value allowed outside the range (DME "no reading")
};

// Bands in the pilot's unit: a correctly rounded quotient is the literal a
// person writes, so 136975 / 1000.0 is 136.975 exactly.
constexpr double Megahertz(int32_t kilohertz) { return kilohertz / 1000.0; }

// A control's range and step as the band has them, in MHz.
struct ControlRange {
    double lowest, highest, step;
};
constexpr ControlRange BandRange(const ChannelBand &band)
{
    return {Megahertz(band.LowestKilohertz()), Megahertz(band.HighestKilohertz()), Megahertz(band.channel_kilohertz)};
}
inline constexpr ControlRange ComRange = BandRange(ComBand);
inline constexpr ControlRange NavRange = BandRange(NavBand);

// In the order the live panel lists its controls; tokens without a control
// of their own come last.
// clang-format off
inline constexpr HostVariableRow HostVariableRows[] = {
    // token  coding                meaning                                            control id         label                             unit     lowest            highest            step            choices                  special
    {0x26,    Coding::Squawk,      "transponder code",                                 "squawk",          "squawk code",                    "",      0,                7777,              1},
    {0x17,    Coding::ComChannel,  "COM1 active frequency",                            "com1_active",     "COM1 active",                    "MHz",   ComRange.lowest,  ComRange.highest,  ComRange.step},
    {0x269,   Coding::ComChannel,  "COM1 standby frequency",                           "com1_standby",    "COM1 standby",                   "MHz",   ComRange.lowest,  ComRange.highest,  ComRange.step},
    {0x18,    Coding::NavChannel,  "NAV1 active frequency",                            "nav1_active",     "NAV1 active",                    "MHz",   NavRange.lowest,  NavRange.highest,  NavRange.step},
    {0x368,   Coding::NavChannel,  "NAV1 standby frequency",                           "nav1_standby",    "NAV1 standby",                   "MHz",   NavRange.lowest,  NavRange.highest,  NavRange.step},
    {0x36D,   Coding::Number,      "NAV ident knob: 0 or 1",                           "nav1_ident",      "NAV1 ident knob",                "",      0,                1,                 1,              "0=in|1=out"},
    {0x366,   Coding::ComChannel,  "COM2 frequency",                                   "com2_active",     "COM2 active",                    "MHz",   ComRange.lowest,  ComRange.highest,  ComRange.step},
    {0x1B,    Coding::NavChannel,  "NAV2 frequency",                                   "nav2_active",     "NAV2 active",                    "MHz",   NavRange.lowest,  NavRange.highest,  NavRange.step},
    {0x10,    Coding::AdfLow,      "ADF frequency: hundreds, tens and units",          "adf",             "ADF frequency",                  "kHz",   AdfLowestTenths / 10.0, AdfHighestTenths / 10.0, 0.1},
    {0x1F,    Coding::Number,      "DME distance of the first source, NM",             "dme1_distance",   "DME NAV 1 distance",             "NM",    0,                9999.9,            0,              "",                      -1.0},
    {0x20,    Coding::Number,      "DME speed of the first source, knots",             "dme1_speed",      "DME NAV 1 speed",                "knots", 0,                3000,              0},
    {0x23,    Coding::Number,      "DME distance of the second source, NM",            "dme2_distance",   "DME NAV 2 distance",             "NM",    0,                9999.9,            0,              "",                      -1.0},
    {0x24,    Coding::Number,      "DME speed of the second source, knots",            "dme2_speed",      "DME NAV 2 speed",                "knots", 0,                3000,              0},
    {0x162,   Coding::Number,      "marker beacon: 0 none, 1 outer, 2 middle, 3 inner", "marker",         "marker beacon",                  "",      0,                3,                 1,              "0=none|1=O|2=M|3=I"},
    {0x182,   Coding::Number,      "fuel on board",                                    "fuel_quantity",   "fuel on board",                  "gal",   0,                100000,            0},
    {0x89,    Coding::Number,      "fuel flow per hour",                               "fuel_flow",       "fuel flow",                      "gal/h", 0,                10000,             0},
    {0x8A,    Coding::Number,      "fuel flow, shown divided by 6",                    "fuel_flow_display", "fuel flow, upper display (÷ 6)", "",    0,                60000,             0},
    {0x1,     Coding::Number,      "tick counter, 18 a second"},
    {0x12,    Coding::AdfHigh,     "ADF frequency: thousands and tenths"},
};
// clang-format on

// The row of a token; nullptr for one the bench does not know.
constexpr const HostVariableRow *FindHostVariable(uint32_t token)
{
    for (const HostVariableRow &row : HostVariableRows)
        if (row.token == token)
            return &row;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Key events
// ---------------------------------------------------------------------------

// A radio whose standby frequency is tuned and swapped with the active one.
struct TunedRadio {
    const char *name;
    uint32_t active_token;
    uint32_t standby_token;
    const ChannelBand &band;
    uint32_t ident_token = 0; // its ident knob, 0 or 1 (0: none)
};

inline constexpr TunedRadio Com1Radio = {.name = "COM1", .active_token = 0x17, .standby_token = 0x269,
                                         .band = ComBand};
inline constexpr TunedRadio Nav1Radio = {.name = "NAV1", .active_token = 0x18, .standby_token = 0x368,
                                         .band = NavBand, .ident_token = 0x36D};

enum class EventAction {
    StandbyMegahertz, // the standby frequency's whole MHz by `step`, round the band; its fraction stays
    StandbyChannel,   // the standby frequency's fraction by `step` channels, round its MHz
    Transfer,         // active and standby swap
    Ident,            // the ident knob between 0 and 1
    AdfTenths,        // the ADF frequency by `step` tenths of a kHz, round the band
};

struct KeyEventRow {
    uint32_t event;
    const char *name;
    EventAction action;
    const TunedRadio *radio; // nullptr for the ADF
    int32_t step = 0;        // MHz, channels or tenths of a kHz, by action
};

// In the order of the gauges that send them.
// clang-format off
inline constexpr KeyEventRow KeyEventRows[] = {
    // event   name                      action                          radio       step
    // RadioCom1Nav1: tuning areas (in each group the first pair under the
    // whole MHz of the standby text, the second under its decimals), the
    // ident knob and the transfer buttons
    {0x10064, "COM1 standby MHz down",  EventAction::StandbyMegahertz, &Com1Radio, -1},
    {0x10065, "COM1 standby MHz up",    EventAction::StandbyMegahertz, &Com1Radio, +1},
    {0x10066, "COM1 standby kHz down",  EventAction::StandbyChannel,   &Com1Radio, -1},
    {0x10067, "COM1 standby kHz up",    EventAction::StandbyChannel,   &Com1Radio, +1},
    {0x10068, "NAV1 standby MHz down",  EventAction::StandbyMegahertz, &Nav1Radio, -1},
    {0x10069, "NAV1 standby MHz up",    EventAction::StandbyMegahertz, &Nav1Radio, +1},
    {0x1006A, "NAV1 standby kHz down",  EventAction::StandbyChannel,   &Nav1Radio, -1},
    {0x1006B, "NAV1 standby kHz up",    EventAction::StandbyChannel,   &Nav1Radio, +1},
    {0x10132, "NAV1 ident knob",        EventAction::Ident,            &Nav1Radio},
    {0x10344, "COM1 transfer",          EventAction::Transfer,         &Com1Radio},
    {0x10390, "NAV1 transfer",          EventAction::Transfer,         &Nav1Radio},
    // RadioAdf: one pair per digit group, up before down
    {0x10070, "ADF 100 kHz up",         EventAction::AdfTenths,        nullptr,    +1000},
    {0x10082, "ADF 100 kHz down",       EventAction::AdfTenths,        nullptr,    -1000},
    {0x10071, "ADF 10 kHz up",          EventAction::AdfTenths,        nullptr,    +100},
    {0x10083, "ADF 10 kHz down",        EventAction::AdfTenths,        nullptr,    -100},
    {0x10072, "ADF 1 kHz up",           EventAction::AdfTenths,        nullptr,    +10},
    {0x10084, "ADF 1 kHz down",         EventAction::AdfTenths,        nullptr,    -10},
    {0x10396, "ADF 0.1 kHz up",         EventAction::AdfTenths,        nullptr,    +1},
    {0x10395, "ADF 0.1 kHz down",       EventAction::AdfTenths,        nullptr,    -1},
};
// clang-format on

// The row of an event; nullptr for one the bench has no row for.
const KeyEventRow *FindKeyEvent(uint32_t event);

// The event's name; empty for an event the bench has no row for.
std::string_view KeyEventName(uint32_t event);

// What the simulation does with the event and by how much, in plain words.
std::string EventEffectWords(const KeyEventRow &row);

// ---------------------------------------------------------------------------
// The codec for coded values
// ---------------------------------------------------------------------------

// Four decimal digits, one in each 4 bits: 7700 -> 0x7700.
constexpr uint32_t SquawkCode(int32_t squawk)
{
    uint32_t coded = 0;
    for (int shift = 0; shift < 16; shift += 4, squawk /= 10)
        coded |= static_cast<uint32_t>(squawk % 10) << shift;
    return coded;
}

// The number the four digits show; a digit above 9 counts at its place.
constexpr int32_t SquawkOf(uint32_t coded)
{
    return static_cast<int32_t>(CodedDigit(coded, 12) * 1000 + CodedDigit(coded, 8) * 100 +
                                CodedDigit(coded, 4) * 10 + CodedDigit(coded, 0));
}

// The digits 1ab.cd of a frequency in kHz, any third decimal dropped:
// 118025 -> 0x1802, 136975 -> 0x3697.
constexpr uint32_t ChannelCode(int32_t kilohertz)
{
    auto megahertz = static_cast<uint32_t>(kilohertz / 1000);
    auto hundredths = static_cast<uint32_t>(kilohertz % 1000 / 10);
    return (megahertz / 10 % 10) << 12 | (megahertz % 10) << 8 | (hundredths / 10) << 4 | hundredths % 10;
}

// The frequency in kHz that a coded value shows, with the third decimal the
// display drops given back where the band's channels have one: in the COM
// band .02 is .025 and .07 is .075. A digit above 9 counts at its place; the
// value is not kept within the band (see ChannelWithinBand).
constexpr int32_t ChannelKilohertz(uint32_t coded, const ChannelBand &band)
{
    auto kilohertz = static_cast<int32_t>(100000 + CodedDigit(coded, 12) * 10000 + CodedDigit(coded, 8) * 1000 +
                                          CodedDigit(coded, 4) * 100 + CodedDigit(coded, 0) * 10);
    int32_t fraction = kilohertz % 1000;
    if (fraction % band.channel_kilohertz != 0 && (fraction + 5) % band.channel_kilohertz == 0)
        kilohertz += 5;
    return kilohertz;
}

// A frequency taken down to a channel of the band, and into the band at its
// nearer end: what a radio tunes from.
constexpr int32_t ChannelWithinBand(int32_t kilohertz, const ChannelBand &band)
{
    kilohertz -= kilohertz % 1000 % band.channel_kilohertz;
    if (kilohertz < band.LowestKilohertz())
        return band.LowestKilohertz();
    if (kilohertz > band.HighestKilohertz())
        return band.HighestKilohertz();
    return kilohertz;
}

// The ADF frequency's two tokens.
struct AdfCoded {
    uint32_t low;  // AdfLowToken: hundreds, tens and units
    uint32_t high; // AdfHighToken: thousands and tenths
};

// 1234.5 kHz (12345 tenths) -> {0x234, 0x105}.
constexpr AdfCoded AdfCode(int32_t tenths)
{
    auto digits = static_cast<uint32_t>(tenths);
    uint32_t thousands = digits / 10000, hundreds = digits / 1000 % 10, tens = digits / 100 % 10;
    uint32_t units = digits / 10 % 10, tenth = digits % 10;
    return {.low = hundreds << 8 | tens << 4 | units, .high = thousands << 8 | tenth};
}

// The tenths of a kHz the two tokens show; a digit above 9 counts at its place.
constexpr int32_t AdfTenthsOf(AdfCoded coded)
{
    return static_cast<int32_t>(CodedDigit(coded.high, 8) * 10000 + CodedDigit(coded.low, 8) * 1000 +
                                CodedDigit(coded.low, 4) * 100 + CodedDigit(coded.low, 0) * 10 +
                                CodedDigit(coded.high, 0));
}

} // namespace bench
