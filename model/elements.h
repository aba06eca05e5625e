// Rules and shared values of the element records that every gauge's tree is
// built from.
#pragma once

#include <cstdint>

#include "module/host_interface.h"

// The one font of every string element.
constexpr const char *LcdFontFace = "Quartz";
constexpr int32_t LcdFontWeight = 400;
constexpr int32_t LcdFontCharset = 1;
constexpr int32_t LcdFontSize = 37;

// Colours, 0x00BBGGRR.
constexpr uint32_t TextColorAmber = 0x0060D0;
constexpr uint32_t TextColorRed = 0x3000FF;
constexpr uint32_t BackgroundColorBlack = 0x000000;
constexpr uint32_t HighlightColorWhite = 0xFFFFFF;

// Every drum strip has ten cells, the digits 0 to 9.
constexpr double DrumMinimum = 0.0;
constexpr double DrumMaximum = 9.0;

constexpr HostVariable BoundToken(uint32_t token) { return HostVariable{.token = token}; }

// The low 32 bits of a coded value; the high half is never read.
inline uint32_t CodedValue(const HostVariable &variable) { return variable.value.coded; }

// One 4-bit group of a coded value, starting at bit `shift`.
constexpr uint32_t CodedDigit(uint32_t coded, int shift) { return (coded >> shift) & 0xF; }

// Sets or clears the hidden bit, leaving the static flag bits as they are.
inline void SetElementHidden(ElementHeader *element, bool hidden)
{
    if (hidden)
        element->image_flags |= ImageHiddenBit;
    else
        element->image_flags &= ~ImageHiddenBit;
}
