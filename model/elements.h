// Rules and shared values of the element records that every gauge's tree is
// built from, and the row builders that write a tree as a table.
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

// ---------------------------------------------------------------------------
// Lists that records point to
// ---------------------------------------------------------------------------

// A failure record: the host's key and action; its third word is always 0.
constexpr FailureRecord Failure(uint32_t key, uint32_t action)
{
    return FailureRecord{.key = key, .action = action, .reserved = 0};
}

constexpr FailureRecord EndOfFailures = Failure(0, 0);
constexpr HighlightTriple EndOfHighlights = {.code = 0, .first = 0, .last = 0};

constexpr const FailureRecord *NoFailures = nullptr;
constexpr const HighlightTriple *NoHighlights = nullptr;
constexpr ElementHeader *const *NoChildren = nullptr;

// The null-ended children list of the named records, in drawing order. Each
// list is its own constant array, so a row names its children in place.
template <auto &...Elements>
inline constexpr ElementHeader *const Children[] = {&Elements.header..., nullptr};

// ---------------------------------------------------------------------------
// Row builders
// ---------------------------------------------------------------------------

// What a text adds to its row: the box it is drawn in, its colour, the
// characters it is meant to show, and its highlights.
struct TextStyle {
    int32_t box_width;
    int32_t box_height;
    uint32_t text_color;
    int32_t char_count;
    const HighlightTriple *highlights; // zero-ended, or null
};

// The row builders of one gauge's tree. A gauge file makes one for its
// header, so no row repeats it. Every builder takes its columns in one
// order: bitmap, x, y, image flags, token, failures, callback, children,
// then what its kind adds; a kind without a column leaves it out. They are
// consteval: every record is built by the compiler, and the module runs no
// code at load to build its trees.
struct ElementRows {
    const GaugeHeader *gauge;

    consteval ElementHeader Header(uint32_t kind, int32_t bitmap, int32_t x, int32_t y, uint32_t image_flags,
                                   const FailureRecord *failures, ElementHeader *const *children) const
    {
        return ElementHeader{.kind = kind, .bitmap = bitmap, .x = x, .y = y, .gauge = gauge, .children = children,
                             .failures = failures, .image_flags = image_flags, .host = nullptr};
    }

    // A fixed picture: the face that roots every tree.
    consteval StaticImageElement Image(int32_t bitmap, int32_t x, int32_t y, uint32_t image_flags,
                                       const FailureRecord *failures, ElementHeader *const *children) const
    {
        return Header(ElementStaticImage, bitmap, x, y, image_flags, failures, children);
    }

    // Pictures bitmap to bitmap + icon_count - 1, picked by the callback;
    // token 0 when the callback works from module-wide state.
    consteval IconElement Icon(int32_t bitmap, int32_t x, int32_t y, uint32_t image_flags, uint32_t token,
                               const FailureRecord *failures, ValueCallback callback, ElementHeader *const *children,
                               int32_t icon_count) const
    {
        return IconElement{
            .header = Header(ElementIcon, bitmap, x, y, image_flags, failures, children),
            .source = BoundToken(token),
            .icon_count = icon_count,
            .callback = callback,
        };
    }

    // A digit drum: a ten-cell strip (its companion is bitmap + 1) moved over
    // 0 to 9 by its callback, fed by one coded token, never moved sideways.
    consteval MovingImageElement Drum(int32_t bitmap, int32_t x, int32_t y, uint32_t image_flags, uint32_t token,
                                      const FailureRecord *failures, ValueCallback callback,
                                      ElementHeader *const *children) const
    {
        return MovingImageElement{
            .header = Header(ElementMovingImage, bitmap, x, y, image_flags, failures, children),
            .vertical = BoundToken(token),
            .vertical_min = DrumMinimum,
            .vertical_max = DrumMaximum,
            .horizontal = BoundToken(0),
            .horizontal_min = 0.0,
            .horizontal_max = 0.0,
            .callback = callback,
        };
    }

    // A text in the one LCD font, on black, highlighted in white, with no
    // bitmap; token 0 leaves a source variable empty. The host hands it a
    // buffer before every call of its callback.
    consteval StringElement Text(int32_t x, int32_t y, uint32_t image_flags, const uint32_t (&tokens)[3],
                                 const FailureRecord *failures, ValueCallback callback,
                                 ElementHeader *const *children, const TextStyle &style) const
    {
        return StringElement{
            .header = Header(ElementString, -1, x, y, image_flags, failures, children),
            .source = {BoundToken(tokens[0]), BoundToken(tokens[1]), BoundToken(tokens[2])},
            .box_width = style.box_width,
            .box_height = style.box_height,
            .text_color = style.text_color,
            .background_color = BackgroundColorBlack,
            .highlight_color = HighlightColorWhite,
            .font_face = LcdFontFace,
            .font_weight = LcdFontWeight,
            .font_charset = LcdFontCharset,
            .font_size = LcdFontSize,
            .char_count = style.char_count,
            .highlights = style.highlights,
            .text = nullptr,
            .text_capacity = 0,
            .callback = callback,
        };
    }
};
