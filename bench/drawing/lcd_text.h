// Text as the radios' segment displays show it. Every character has a cell
// of its own: box width / character count wide, except the point, the colon
// and the blank, which sit in narrow cells between digits as on a real
// display. The line is right-aligned in its box; a line too long for the box
// is squeezed (every cell narrowed alike) so that all of it shows.
#pragma once

#include <compare>
#include <cstdint>
#include <future>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <pango/pangocairo.h>

#include "bench/drawing/cairo_handles.h"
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
constexpr int MaximumHighlightTriples = 64;
std::vector<bool> HighlightedCharacters(const HighlightTriple *highlights, int32_t selection, std::size_t length);

// The faces the text is drawn in.
struct LcdFontSetting {
    std::string digits;  // family (a fontconfig list) for everything but letters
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

// Loading the faces (fontconfig's start, above all) may go on beside other
// work until the first text is drawn.
enum class FaceLoading { Now, InBackground };

class LcdFace {
public:
    // Throws DrawingError when the default faces are not installed: at once,
    // or loading in the background, from the first Draw.
    explicit LcdFace(LcdFontSetting setting, FaceLoading loading = FaceLoading::Now);
    LcdFace(const LcdFace &) = delete;
    LcdFace &operator=(const LcdFace &) = delete;

    // Fills the box with the background colour, unless that is black (the
    // transparent colour), and draws the line over it, clipped to the box.
    void Draw(cairo_t *context, std::string_view text, int32_t char_count, const LcdBox &box,
              const LcdColours &colours, const std::vector<bool> &highlighted) const;

    const LcdFontSetting &Setting() const { return setting_; }

private:
    struct Metrics {
        double ink_top, ink_height; // of "8" at ReferenceSize, from the baseline
        double advance;
    };
    static constexpr double ReferenceSize = 100.0;

    // A glyph laid out once for its face, size and the drawing's
    // transformation (pango lays text out for that, translation apart).
    struct GlyphKey {
        bool letters;
        double size;
        char glyph;
        double xx, yx, xy, yy;
        friend auto operator<=>(const GlyphKey &, const GlyphKey &) = default;
    };
    struct LaidOutGlyph {
        GObject<PangoLayout> layout;
        PangoRectangle ink, logical;
        int baseline;
    };
    // Few sizes and transformations occur; past this many glyphs the cache starts anew.
    static constexpr std::size_t MaximumGlyphs = 4096;

    void Load();
    void WaitUntilLoaded() const;
    GObject<PangoLayout> Layout(cairo_t *context, const std::string &family, double size,
                                std::string_view text) const;
    Metrics Measure(const std::string &family) const;
    const LaidOutGlyph &Glyph(cairo_t *context, bool letters, double size, char glyph) const;

    LcdFontSetting setting_;
    GObject<PangoFontMap> font_map_;
    GObject<PangoContext> measuring_;
    Metrics digit_metrics_;
    mutable std::map<GlyphKey, LaidOutGlyph> glyphs_;
    // Last, so that it goes first: destroying it waits for a load under way.
    std::shared_future<void> loading_;
};

// 0x00BBGGRR as cairo's red, green, blue.
void SetColour(cairo_t *context, uint32_t colour, double alpha = 1.0);

} // namespace bench::drawing
