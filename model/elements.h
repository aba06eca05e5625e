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

// A digit drum: a ten-cell strip (its companion is bitmap + 1) moved over 0
// to 9 by its callback, fed by one coded token, never moved sideways.
struct DrumRow {
    int32_t bitmap;
    int32_t x;
    int32_t y;
    const GaugeHeader *gauge;
    ElementHeader *const *children; // null-ended, or null
    const FailureRecord *failures;
    uint32_t image_flags;
    uint32_t token;
    ValueCallback callback;
};

constexpr MovingImageElement MakeDrum(const DrumRow &row)
{
    return MovingImageElement{
        .header = {.kind = ElementMovingImage, .bitmap = row.bitmap, .x = row.x, .y = row.y, .gauge = row.gauge,
                   .children = row.children, .failures = row.failures, .image_flags = row.image_flags,
                   .host = nullptr},
        .vertical = BoundToken(row.token),
        .vertical_min = DrumMinimum,
        .vertical_max = DrumMaximum,
        .horizontal = BoundToken(0),
        .horizontal_min = 0.0,
        .horizontal_max = 0.0,
        .callback = row.callback,
    };
}

// An icon: pictures bitmap to bitmap + icon_count - 1, picked by its callback;
// token 0 when the callback works from module-wide state.
struct IconRow {
    int32_t bitmap;
    int32_t x;
    int32_t y;
    const GaugeHeader *gauge;
    ElementHeader *const *children; // null-ended, or null
    const FailureRecord *failures;
    uint32_t image_flags;
    uint32_t token;
    int32_t icon_count;
    ValueCallback callback;
};

constexpr IconElement MakeIcon(const IconRow &row)
{
    return IconElement{
        .header = {.kind = ElementIcon, .bitmap = row.bitmap, .x = row.x, .y = row.y, .gauge = row.gauge,
                   .children = row.children, .failures = row.failures, .image_flags = row.image_flags,
                   .host = nullptr},
        .source = BoundToken(row.token),
        .icon_count = row.icon_count,
        .callback = row.callback,
    };
}

// A text in the one LCD font, on black, highlighted in white; the host hands
// it a buffer before every call of its callback.
struct StringRow {
    int32_t x;
    int32_t y;
    const GaugeHeader *gauge;
    ElementHeader *const *children; // null-ended, or null
    const FailureRecord *failures;
    uint32_t image_flags;
    uint32_t tokens[3]; // source variables; 0 leaves a slot empty
    int32_t box_width;
    int32_t box_height;
    uint32_t text_color;
    int32_t char_count;
    const HighlightTriple *highlights; // zero-ended, or null
    ValueCallback callback;
};

constexpr StringElement MakeString(const StringRow &row)
{
    return StringElement{
        .header = {.kind = ElementString, .bitmap = -1, .x = row.x, .y = row.y, .gauge = row.gauge,
                   .children = row.children, .failures = row.failures, .image_flags = row.image_flags,
                   .host = nullptr},
        .source = {BoundToken(row.tokens[0]), BoundToken(row.tokens[1]), BoundToken(row.tokens[2])},
        .box_width = row.box_width,
        .box_height = row.box_height,
        .text_color = row.text_color,
        .background_color = BackgroundColorBlack,
        .highlight_color = HighlightColorWhite,
        .font_face = LcdFontFace,
        .font_weight = LcdFontWeight,
        .font_charset = LcdFontCharset,
        .font_size = LcdFontSize,
        .char_count = row.char_count,
        .highlights = row.highlights,
        .text = nullptr,
        .text_capacity = 0,
        .callback = row.callback,
    };
}
