#include "bench/drawing/lcd_text.h"

#include <algorithm>
#include <cctype>
#include <future>

namespace bench::drawing {

namespace {

bool IsNarrow(char character) { return character == '.' || character == ':' || character == ' '; }

bool IsLetter(char character) { return std::isalpha(static_cast<unsigned char>(character)) != 0; }

// Only printable ASCII is drawn; any other byte is an unlit cell.
bool IsDrawn(char character) { return character > ' ' && character < 0x7F; }

// How much of the box the glyphs may fill.
constexpr double GlyphHeightShare = 0.70;
constexpr double GlyphWidthShare = 0.88;
constexpr double UnlitAlpha = 0.10;

bool SameFamily(std::string a, std::string b)
{
    auto lower = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return text;
    };
    return lower(std::move(a)) == lower(std::move(b));
}

} // namespace

LcdLine LayOutLcdLine(std::string_view text, double box_width, int32_t char_count)
{
    std::size_t count = char_count > 0 ? static_cast<std::size_t>(char_count) : std::max<std::size_t>(text.size(), 1);
    LcdLine line{{}, box_width / static_cast<double>(count)};
    double total = 0;
    for (char character : text)
        total += IsNarrow(character) ? NarrowCellFraction : 1.0;
    if (total * line.cell_width > box_width)
        line.cell_width = box_width / total;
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
    for (int i = 0; i < MaximumHighlightTriples && highlights[i].code != 0; ++i) {
        const HighlightTriple &triple = highlights[i];
        if (triple.code != selection)
            continue;
        for (int32_t index = std::max(triple.first, 0); index <= triple.last && index < static_cast<int32_t>(length);
             ++index)
            highlighted[static_cast<std::size_t>(index)] = true;
    }
    return highlighted;
}

LcdFontSetting LcdFontSetting::Default() { return {"DSEG7 Classic", "DSEG14 Classic", true}; }

LcdFontSetting LcdFontSetting::Single(std::string family) { return {family, family, false}; }

void SetColour(cairo_t *context, uint32_t colour, double alpha)
{
    cairo_set_source_rgba(context, (colour & 0xFF) / 255.0, (colour >> 8 & 0xFF) / 255.0,
                          (colour >> 16 & 0xFF) / 255.0, alpha);
}

LcdFace::LcdFace(LcdFontSetting setting, FaceLoading loading) : setting_(std::move(setting))
{
    if (loading == FaceLoading::Now)
        Load();
    else
        loading_ = std::async(std::launch::async, [this] { Load(); }).share();
}

void LcdFace::WaitUntilLoaded() const
{
    if (loading_.valid())
        loading_.get(); // throws what loading threw, every time
}

void LcdFace::Load()
{
    font_map_.reset(pango_cairo_font_map_new());
    measuring_.reset(pango_font_map_create_context(font_map_.get()));
    // Unhinted outlines at fractional positions: the same picture at any scale.
    cairo_font_options_t *options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(measuring_.get(), options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(measuring_.get(), FALSE);

    if (setting_ == LcdFontSetting::Default()) {
        for (const std::string &family : {setting_.digits, setting_.letters}) {
            PangoFontDescription *description = pango_font_description_from_string(family.c_str());
            pango_font_description_set_family(description, family.c_str());
            PangoFont *font = pango_font_map_load_font(font_map_.get(), measuring_.get(), description);
            pango_font_description_free(description);
            std::string found;
            if (font != nullptr) {
                PangoFontDescription *loaded = pango_font_describe(font);
                found = pango_font_description_get_family(loaded) ? pango_font_description_get_family(loaded) : "";
                pango_font_description_free(loaded);
                g_object_unref(font);
            }
            if (!SameFamily(found, family))
                throw DrawingError("the display font \"" + family + "\" is not installed (fontconfig offers \"" +
                                   found + "\"); install Debian's fonts-dseg or choose a font with --font");
        }
    }
    digit_metrics_ = Measure(setting_.digits);
}

GObject<PangoLayout> LcdFace::Layout(cairo_t *context, const std::string &family, double size,
                                     std::string_view text) const
{
    GObject<PangoContext> pango(pango_font_map_create_context(font_map_.get()));
    pango_cairo_context_set_font_options(pango.get(), pango_cairo_context_get_font_options(measuring_.get()));
    pango_context_set_round_glyph_positions(pango.get(), FALSE);
    if (context != nullptr)
        pango_cairo_update_context(context, pango.get());
    GObject<PangoLayout> layout(pango_layout_new(pango.get()));
    PangoFontDescription *description = pango_font_description_new();
    pango_font_description_set_family(description, family.c_str());
    pango_font_description_set_absolute_size(description, size * PANGO_SCALE);
    pango_layout_set_font_description(layout.get(), description);
    pango_font_description_free(description);
    pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
    return layout;
}

const LcdFace::LaidOutGlyph &LcdFace::Glyph(cairo_t *context, bool letters, double size, char glyph) const
{
    cairo_matrix_t matrix;
    cairo_get_matrix(context, &matrix);
    GlyphKey key{letters, size, glyph, matrix.xx, matrix.yx, matrix.xy, matrix.yy};
    auto found = glyphs_.find(key);
    if (found != glyphs_.end())
        return found->second;
    if (glyphs_.size() >= MaximumGlyphs)
        glyphs_.clear();
    LaidOutGlyph laid_out{Layout(context, letters ? setting_.letters : setting_.digits, size, std::string(1, glyph)),
                          {}, {}, 0};
    pango_layout_get_extents(laid_out.layout.get(), &laid_out.ink, &laid_out.logical);
    laid_out.baseline = pango_layout_get_baseline(laid_out.layout.get());
    return glyphs_.emplace(key, std::move(laid_out)).first->second;
}

LcdFace::Metrics LcdFace::Measure(const std::string &family) const
{
    GObject<PangoLayout> layout = Layout(nullptr, family, ReferenceSize, "8");
    PangoRectangle ink, logical;
    pango_layout_get_extents(layout.get(), &ink, &logical);
    double baseline = pango_layout_get_baseline(layout.get());
    if (ink.height <= 0 || logical.width <= 0)
        throw DrawingError("the display font \"" + family + "\" has no visible \"8\"");
    return {(ink.y - baseline) / PANGO_SCALE, static_cast<double>(ink.height) / PANGO_SCALE,
            static_cast<double>(logical.width) / PANGO_SCALE};
}

void LcdFace::Draw(cairo_t *context, std::string_view text, int32_t char_count, const LcdBox &box,
                   const LcdColours &colours, const std::vector<bool> &highlighted) const
{
    WaitUntilLoaded();
    cairo_save(context);
    cairo_rectangle(context, box.x, box.y, box.width, box.height);
    cairo_clip(context);
    // Pure black is the host's transparent colour, for texts as for bitmaps:
    // a black background lets the face's own display window show.
    if (colours.background != TransparentColour) {
        SetColour(context, colours.background);
        cairo_paint(context);
    }

    LcdLine line = LayOutLcdLine(text, box.width, char_count);
    const Metrics &digit = digit_metrics_;
    double size = ReferenceSize * std::min(GlyphHeightShare * box.height / digit.ink_height,
                                           GlyphWidthShare * line.cell_width / digit.advance);
    double scale = size / ReferenceSize;
    // The digits' ink centred in the box's height.
    double baseline = box.y + (box.height - digit.ink_height * scale) / 2 - digit.ink_top * scale;

    auto draw = [&](bool letters, char glyph, const LcdCell &cell) {
        const LaidOutGlyph &laid_out = Glyph(context, letters, size, glyph);
        const PangoRectangle &ink = laid_out.ink, &logical = laid_out.logical;
        double left = box.x + cell.x;
        // Full cells centre the glyph's advance, so segments line up from cell
        // to cell; narrow cells centre the ink of the point or colon.
        double x = cell.narrow ? left + cell.width / 2 - (ink.x + ink.width / 2.0) / PANGO_SCALE
                               : left + (cell.width - static_cast<double>(logical.width) / PANGO_SCALE) / 2;
        double y = baseline - static_cast<double>(laid_out.baseline) / PANGO_SCALE;
        cairo_move_to(context, x, y);
        pango_cairo_show_layout(context, laid_out.layout.get());
    };

    for (const LcdCell &cell : line.cells) {
        bool letter = IsLetter(cell.character);
        if (setting_.unlit_segments && !cell.narrow) {
            SetColour(context, colours.text, UnlitAlpha);
            draw(letter, letter ? '~' : '8', cell);
        }
        if (!IsDrawn(cell.character))
            continue;
        bool lit = cell.index < highlighted.size() && highlighted[cell.index];
        SetColour(context, lit ? colours.highlight : colours.text);
        draw(letter, cell.character, cell);
    }
    cairo_restore(context);
}

} // namespace bench::drawing
