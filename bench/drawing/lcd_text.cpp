/*
 * Lays a line of text out in cells, picks the characters to highlight, and paints the line glyph
 * by glyph from cached coverage masks. Draw gets the cells from LayOutLcdLine, derives one glyph
 * size and baseline for the whole line from the digit face's "8", measured at construction, and
 * hands each glyph to DrawGlyph. The highlight flags are made separately by HighlightedCharacters
 * and matched to cells by text index. The glyph cache is the only state that changes after
 * construction, and a mutex guards it.
 */
#include "bench/drawing/lcd_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace bench::drawing {

namespace {

bool IsNarrow(char character) { return character == '.' || character == ':' || character == ' '; }

// The cast matters: std::isalpha is undefined for negative values other than EOF, which a plain
// char above 0x7F may give.
bool IsLetter(char character) { return std::isalpha(static_cast<unsigned char>(character)) != 0; }

// Only printable ASCII is drawn; any other byte is an unlit cell.
bool IsDrawn(char character) { return character > ' ' && character < 0x7F; }

// How much of the box the glyphs may fill.
constexpr double GlyphHeightShare = 0.70;
constexpr double GlyphWidthShare = 0.88;
constexpr double UnlitAlpha = 0.10;

} // namespace

LcdLine LayOutLcdLine(std::string_view text, double box_width, int32_t char_count)
{
    // Without a positive count the text's own length is used, at least 1 so that empty text does
    // not divide by zero.
    std::size_t count = char_count > 0 ? static_cast<std::size_t>(char_count) : std::max<std::size_t>(text.size(), 1);
    LcdLine line{{}, box_width / static_cast<double>(count)};
    double total = 0;
    for (char character : text)
        total += IsNarrow(character) ? NarrowCellFraction : 1.0;
    // With a box 100 wide and a count of 3, "12.5" needs 3.4 cells of 33.3, or 113.3, so the cell
    // shrinks to 100 / 3.4 = 29.4.
    if (total * line.cell_width > box_width)
        line.cell_width = box_width / total;
    // What is left over goes before the first cell: with a count of 5 the same text takes 3.4 * 20
    // = 68 and starts at 32.
    double x = box_width - total * line.cell_width;
    for (std::size_t index = 0; index < text.size(); ++index) {
        bool narrow = IsNarrow(text[index]);
        double width = (narrow ? NarrowCellFraction : 1.0) * line.cell_width;
        line.cells.push_back({index, text[index], x, width, narrow});
        x += width;
    }
    return line;
}

std::vector<bool> HighlightedCharacters(const HighlightTriple *highlights, int32_t selection, std::size_t length)
{
    std::vector<bool> highlighted(length, false);
    if (highlights == nullptr || selection == 0)
        return highlighted;
    // A code of 0 ends the list, which is why selection 0 has already returned above.
    for (int i = 0; i < MaximumHighlightTriples && highlights[i].code != 0; ++i) {
        const HighlightTriple &triple = highlights[i];
        if (triple.code != selection)
            continue;
        // The last index is inclusive; a range reaching outside the text is cut to it, and one
        // with last below first marks nothing.
        for (int32_t index = std::max(triple.first, 0); index <= triple.last && index < static_cast<int32_t>(length);
             ++index)
            highlighted[static_cast<std::size_t>(index)] = true;
    }
    return highlighted;
}

LcdFontSetting LcdFontSetting::Default() { return {"DSEG7 Classic", "DSEG14 Classic", true}; }

LcdFontSetting LcdFontSetting::Single(std::string family) { return {family, family, false}; }

LcdFace::LcdFace(LcdFontSetting setting, const std::vector<std::filesystem::path> &font_directories)
    : setting_(std::move(setting))
{
    digits_ = FontFace::Find(setting_.digits, font_directories);
    // One family for both roles shares a single face.
    letters_ = setting_.letters == setting_.digits ? digits_ : FontFace::Find(setting_.letters, font_directories);
    digit_metrics_ = Measure(*digits_);
}

// Scales the "8" from font units, where y points up, to ReferenceSize, where y points down; hence
// the negated top. Draw divides by the ink height and advance, so a face where either is not
// positive is refused here.
LcdFace::Metrics LcdFace::Measure(const FontFace &face) const
{
    FontFace::Box ink = face.InkOf('8');
    double per_unit = face.UnitsPerPixel(ReferenceSize);
    int advance = face.AdvanceOf('8');
    if (ink.top <= ink.bottom || advance <= 0)
        throw DrawingError("the display font \"" + face.Family() + "\" (" + face.File().string() +
                           ") has no visible \"8\"");
    return {-ink.top * per_unit, (ink.top - ink.bottom) * per_unit, advance * per_unit};
}

void LcdFace::DrawGlyph(const Canvas &canvas, bool letters, double size, char glyph, double x, double y,
                        const Colour &colour) const
{
    const Affine &t = canvas.transform;
    // Rounding comes before the split into whole pixel and shift, so 10.99 becomes pixel 11 with
    // shift 0, never shift 16. Floor keeps shifts at 0 to 15 left of the origin too: -0.25 is
    // pixel -1, shift 12.
    double pen_x = std::round(t.X(x) * PenSteps) / PenSteps, pen_y = std::round(t.Y(y) * PenSteps) / PenSteps;
    double whole_x = std::floor(pen_x), whole_y = std::floor(pen_y);
    GlyphKey key{letters, size, glyph, t.scale_x, t.scale_y, int((pen_x - whole_x) * PenSteps),
                 int((pen_y - whole_y) * PenSteps)};
    std::shared_ptr<const GlyphMask> kept;
    {
        std::lock_guard lock(glyphs_mutex_);
        auto found = glyphs_.find(key);
        if (found != glyphs_.end())
            kept = found->second;
    }
    if (kept == nullptr) {
        // Rasterised outside the lock: two threads may both do it, alike.
        const FontFace &face = FaceOf(letters);
        double per_unit = face.UnitsPerPixel(size);
        kept = std::make_shared<const GlyphMask>(face.Rasterise(static_cast<unsigned char>(glyph),
                                                                t.scale_x * per_unit, t.scale_y * per_unit,
                                                                key.shift_x / PenSteps, key.shift_y / PenSteps));
        std::lock_guard lock(glyphs_mutex_);
        if (glyphs_.size() >= MaximumGlyphs)
            glyphs_.clear();
        // If another thread has stored this key meanwhile, emplace leaves its mask in place and
        // this call draws its own.
        glyphs_.emplace(key, kept);
    }
    const GlyphMask &mask = *kept;
    if (mask.width > 0)
        DrawMask(canvas, mask.coverage.data(), mask.width, mask.height, int(whole_x) + mask.left,
                 int(whole_y) + mask.top, colour);
}

void LcdFace::Draw(const Canvas &on, std::string_view text, int32_t char_count, const LcdBox &box,
                   const LcdColours &colours, const std::vector<bool> &highlighted) const
{
    Canvas canvas = on.ClippedTo(box.x, box.y, box.width, box.height);
    if (canvas.clip.Empty())
        return;
    // Pure black is the host's transparent colour, for texts as for bitmaps:
    // a black background lets the face's own display window show.
    if (colours.background != TransparentColour)
        FillRectangle(canvas, box.x, box.y, box.width, box.height, Colour::FromBgr(colours.background));

    LcdLine line = LayOutLcdLine(text, box.width, char_count);
    const Metrics &digit = digit_metrics_;
    // The tighter of height and width decides, so a squeezed line also gets smaller glyphs.
    double size = ReferenceSize * std::min(GlyphHeightShare * box.height / digit.ink_height,
                                           GlyphWidthShare * line.cell_width / digit.advance);
    double scale = size / ReferenceSize;
    // The digits' ink centred in the box's height.
    double baseline = box.y + (box.height - digit.ink_height * scale) / 2 - digit.ink_top * scale;

    auto draw = [&](bool letters, char glyph, const LcdCell &cell, const Colour &colour) {
        const FontFace &face = FaceOf(letters);
        double per_unit = face.UnitsPerPixel(size);
        double left = box.x + cell.x;
        // Full cells centre the glyph's advance, so segments line up from cell
        // to cell; narrow cells centre the ink of the point or colon.
        double x;
        if (cell.narrow) {
            FontFace::Box ink = face.InkOf(static_cast<unsigned char>(glyph));
            x = left + cell.width / 2 - (ink.left + ink.right) / 2.0 * per_unit;
        } else {
            x = left + (cell.width - face.AdvanceOf(static_cast<unsigned char>(glyph)) * per_unit) / 2;
        }
        DrawGlyph(canvas, letters, size, glyph, x, baseline, colour);
    };

    Colour unlit = Colour::FromBgr(colours.text, UnlitAlpha), text_colour = Colour::FromBgr(colours.text),
           highlight = Colour::FromBgr(colours.highlight);
    for (const LcdCell &cell : line.cells) {
        bool letter = IsLetter(cell.character);
        // The faint segments go first so that the lit glyph is painted over them.
        if (setting_.unlit_segments && !cell.narrow)
            draw(letter, letter ? '~' : '8', cell, unlit);
        if (!IsDrawn(cell.character))
            continue;
        // Flags may be fewer than the characters; those beyond the end count as not highlighted.
        bool lit = cell.index < highlighted.size() && highlighted[cell.index];
        draw(letter, cell.character, cell, lit ? highlight : text_colour);
    }
}

} // namespace bench::drawing
