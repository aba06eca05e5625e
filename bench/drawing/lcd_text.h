// Text as the radios' segment displays show it. Every character has a cell
// of its own: box width / character count wide, except the point, the colon
// and the blank, which sit in narrow cells between digits as on a real
// display. The line is right-aligned in its box; a line too long for the box
// is squeezed (every cell narrowed alike) so that all of it shows.
#pragma once

#include <compare>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "bench/drawing/font_face.h"
#include "bench/drawing/image.h"
#include "bench/panel/table_limits.h"
#include "module/host_interface.h"

namespace bench::drawing {

// A narrow cell's width, in cells.
constexpr double NarrowCellFraction = 0.4;

struct LcdCell {
    std::size_t index; // into the text
    char character;
    double x;          // from the box's left edge
    double width;
    bool narrow;
};

struct LcdLine {
    std::vector<LcdCell> cells;
    double cell_width; // a full cell, after any squeezing
};

LcdLine LayOutLcdLine(std::string_view text, double box_width, int32_t char_count);

// Which characters take the highlight colour: those from first to last index
// of every triple whose code is `selection` (never for selection 0). Reads
// at most MaximumHighlightTriples triples of a list that lacks its end.
std::vector<bool> HighlightedCharacters(const HighlightTriple *highlights, int32_t selection, std::size_t length);

// The faces the text is drawn in.
struct LcdFontSetting {
    std::string digits;  // family (or a .ttf file) for everything but letters
    std::string letters; // family for A-Z and a-z
    bool unlit_segments; // faint all-segments glyph behind every full cell

    // Seven-segment digits with fourteen-segment letters, from fonts-dseg.
    static LcdFontSetting Default();
    // One family for every character, without unlit segments.
    static LcdFontSetting Single(std::string family);

    friend bool operator==(const LcdFontSetting &, const LcdFontSetting &) = default;
};

struct LcdBox {
    double x, y, width, height;
    friend bool operator==(const LcdBox &, const LcdBox &) = default;
};

// Black, 0x00BBGGRR: drawn as transparent.
constexpr uint32_t TransparentColour = 0x000000;

struct LcdColours {
    uint32_t text, background, highlight; // 0x00BBGGRR
    friend bool operator==(const LcdColours &, const LcdColours &) = default;
};

class LcdFace {
public:
    // Throws DrawingError naming a family that none of the folders holds.
    LcdFace(LcdFontSetting setting, const std::vector<std::filesystem::path> &font_directories);
    LcdFace(const LcdFace &) = delete;
    LcdFace &operator=(const LcdFace &) = delete;

    // Fills the box with the background colour, unless that is black (the
    // transparent colour), and draws the line over it, clipped to the box.
    // Several threads may draw with one face at once.
    void Draw(const Canvas &canvas, std::string_view text, int32_t char_count, const LcdBox &box,
              const LcdColours &colours, const std::vector<bool> &highlighted) const;


private:
    struct Metrics {
        double ink_top, ink_height; // of "8" at ReferenceSize, from the baseline, y down
        double advance;
    };
    static constexpr double ReferenceSize = 100.0;
    // Pen positions are kept to a sixteenth of a pixel, so that a glyph is
    // rasterised once for each of at most 256 places within a pixel.
    static constexpr double PenSteps = 16;

    // A glyph rasterised once for its face, size, the drawing's scale and
    // where the pen stands within a pixel.
    struct GlyphKey {
        bool letters;
        double size;
        char glyph;
        double scale_x, scale_y;
        int shift_x, shift_y; // sixteenths of a pixel
        friend auto operator<=>(const GlyphKey &, const GlyphKey &) = default;
    };
    // Few sizes and scales occur; past this many glyphs the cache starts anew.
    static constexpr std::size_t MaximumGlyphs = 4096;

    const FontFace &FaceOf(bool letters) const { return letters ? *letters_ : *digits_; }
    Metrics Measure(const FontFace &face) const;
    // Draws one glyph with its pen at (x, y), drawing units.
    void DrawGlyph(const Canvas &canvas, bool letters, double size, char glyph, double x, double y,
                   const Colour &colour) const;

    LcdFontSetting setting_;
    std::shared_ptr<const FontFace> digits_, letters_;
    Metrics digit_metrics_;
    // Gauges are drawn on several threads at once; a glyph is held by whoever
    // draws it, so that the cache may start anew meanwhile.
    mutable std::mutex glyphs_mutex_;
    mutable std::map<GlyphKey, std::shared_ptr<const GlyphMask>> glyphs_;
};

} // namespace bench::drawing
