// Bounded text output for string callbacks.
//
// FormatText writes at most `capacity` bytes into `text`, the closing zero
// included: a text that does not fit is cut at the end and still closed;
// with capacity 0 nothing is written. It knows the conversions the gauges
// use: %d and %s, %d with a width (%1d, %3d, %4d) printed as wsprintfA prints
// them, and %W.Pf (%4.1f, %5.2f) by C99 printf rules, identically on both
// targets. %% prints a percent sign.
//
// A width stops growing at three digits (%1000d pads to 100), a precision
// above 19 is cut to 19, and one %f prints at most 351 characters, padding
// included. An unknown conversion prints nothing and takes no argument; a
// format ending in a lone % or a bare width ends there.
#pragma once

#include <cstdint>

void FormatText(char *text, uint32_t capacity, const char *format, ...);
