/*
 * Finds key events in the table and puts their effects into words. FindKeyEvent is the one search,
 * and KeyEventName goes through it. EventEffectWords builds its sentence from the row's step and
 * its radio's band and tokens, or from the ADF limits, so the words follow the tables when those
 * change. Nothing here changes a variable.
 */
#include "bench/state/aircraft.h"

#include <cstdlib>

#include "bench/base/words.h"

namespace bench {

namespace {

std::string TokenWords(uint32_t token) { return "token " + HexNumber(token); }

// 1000 tenths as "100", 1 as "0.1".
std::string KilohertzOfTenths(int32_t tenths)
{
    // Needs a value of 0 or more, since a negative remainder would put a minus sign after the
    // point; the caller passes std::abs.
    std::string text = std::to_string(tenths / 10);
    return tenths % 10 == 0 ? text : text + "." + std::to_string(tenths % 10);
}

// 1900 tenths as "190.0".
std::string OneDecimal(int32_t tenths) { return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10); }

std::string Direction(int32_t step) { return step < 0 ? "down" : "up"; }

std::string StandbyWords(const TunedRadio &radio)
{
    return "the " + std::string(radio.name) + " standby frequency (" + TokenWords(radio.standby_token) + ")";
}

// ".975" of a fraction in kHz.
std::string Decimals(int32_t kilohertz)
{
    // Adding 1000 and cutting off the first digit keeps leading zeros: 25 becomes "1025", then
    // "025".
    std::string digits = std::to_string(1000 + kilohertz).substr(1);
    return "." + digits;
}

} // namespace

const KeyEventRow *FindKeyEvent(uint32_t event)
{
    for (const KeyEventRow &row : KeyEventRows)
        if (row.event == event)
            return &row;
    return nullptr;
}

std::string_view KeyEventName(uint32_t event)
{
    const KeyEventRow *row = FindKeyEvent(event);
    return row == nullptr ? std::string_view() : row->name;
}

std::string EventEffectWords(const KeyEventRow &row)
{
    // Every action but AdfTenths reads `row.radio`, so a row with such an action must name a
    // radio.
    switch (row.action) {
    case EventAction::StandbyMegahertz: {
        const ChannelBand &band = row.radio->band;
        // The direction picks the end that is left and the end that is entered: for COM1, up reads
        // "above 136 it comes round to 118", down "below 118 it comes round to 136".
        bool up = row.step > 0;
        return "moves " + StandbyWords(*row.radio) + " " + Direction(row.step) + " by " +
               std::to_string(std::abs(row.step)) + " MHz, keeping its decimals; " + (up ? "above " : "below ") +
               std::to_string(up ? band.highest_megahertz : band.lowest_megahertz) + " it comes round to " +
               std::to_string(up ? band.lowest_megahertz : band.highest_megahertz);
    }
    case EventAction::StandbyChannel: {
        const ChannelBand &band = row.radio->band;
        bool up = row.step > 0;
        int32_t steps = std::abs(row.step);
        return "moves " + StandbyWords(*row.radio) + " " + Direction(row.step) + " by " +
               (steps == 1 ? std::string("one channel") : std::to_string(steps) + " channels") + ", " +
               std::to_string(steps * band.channel_kilohertz) + " kHz, within its MHz; " + (up ? "above " : "below ") +
               Decimals(up ? band.highest_fraction_kilohertz : 0) + " it comes round to " +
               Decimals(up ? 0 : band.highest_fraction_kilohertz);
    }
    case EventAction::Transfer:
        return "swaps the " + std::string(row.radio->name) + " active (" + TokenWords(row.radio->active_token) +
               ") and standby (" + TokenWords(row.radio->standby_token) + ") frequencies";
    case EventAction::Ident:
        return "turns the " + std::string(row.radio->name) + " ident knob (" + TokenWords(row.radio->ident_token) +
               ") from 0 to 1 or from 1 to 0";
    case EventAction::AdfTenths:
        return "moves the ADF frequency (tokens " + HexNumber(AdfLowToken) + " and " + HexNumber(AdfHighToken) +
               ") " + Direction(row.step) + " by " + KilohertzOfTenths(std::abs(row.step)) + " kHz within " +
               OneDecimal(AdfLowestTenths) + " to " + OneDecimal(AdfHighestTenths) +
               " kHz; a step past one end comes round by the band's width, " +
               OneDecimal(AdfBandWidthTenths) + " kHz";
    }
    return {};
}

} // namespace bench
