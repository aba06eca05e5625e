/*
 * Turns a host variable's token into a plain-words description by scanning a constant table, with
 * no state kept between calls.
 */
#include "bench/state/token_names.h"

namespace bench {

namespace {

struct TokenName {
    uint32_t token;
    // Views a string literal, so what TokenMeaning returns stays valid for the whole run.
    std::string_view meaning;
};

// By token; which tokens are coded is host_variables.h's to say.
constexpr TokenName TokenNames[] = {
    // token  meaning
    {0x1,     "tick counter, 18 a second"},
    {0x10,    "ADF frequency: hundreds, tens and units"},
    {0x12,    "ADF frequency: thousands and tenths"},
    {0x17,    "COM1 active frequency"},
    {0x18,    "NAV1 active frequency"},
    {0x1B,    "NAV2 frequency"},
    {0x1F,    "DME distance of the first source, NM"},
    {0x20,    "DME speed of the first source, knots"},
    {0x23,    "DME distance of the second source, NM"},
    {0x24,    "DME speed of the second source, knots"},
    {0x26,    "transponder code"},
    {0x89,    "fuel flow per hour"},
    {0x8A,    "fuel flow, shown divided by 6"},
    {0x162,   "marker beacon: 0 none, 1 outer, 2 middle, 3 inner"},
    {0x182,   "fuel on board"},
    {0x269,   "COM1 standby frequency"},
    {0x366,   "COM2 frequency"},
    {0x368,   "NAV1 standby frequency"},
    {0x36D,   "NAV ident knob: 0 or 1"},
};

} // namespace

std::string_view TokenMeaning(uint32_t token)
{
    // The first match wins: a second row for the same token would never be reached.
    for (const TokenName &name : TokenNames)
        if (name.token == token)
            return name.meaning;
    // Token 0x11, a source of the ADF text, has no row and ends here.
    return {};
}

} // namespace bench
