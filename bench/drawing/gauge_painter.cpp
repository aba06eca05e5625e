#include "bench/drawing/gauge_painter.h"

#include <algorithm>
#include <cmath>

namespace bench::drawing {

namespace {

struct Painter {
    cairo_t *context;
    const Evaluation &evaluation;
    const std::string &placement;
    BitmapSurfaces &bitmaps;

    [[noreturn]] void Fail(std::size_t index, const std::string &problem) const
    {
        throw DrawingError(placement + ": " + ElementName(evaluation, index) + ": " + problem);
    }

    cairo_surface_t *Bitmap(std::size_t index, int64_t id) const
    {
        if (id < 0 || id > UINT32_MAX)
            Fail(index, "names bitmap " + std::to_string(id) + ", which cannot exist");
        try {
            return bitmaps.Get(static_cast<uint32_t>(id));
        } catch (const DrawingError &error) {
            Fail(index, error.what());
        }
    }

    void Draw(cairo_surface_t *bitmap, double x, double y) const
    {
        cairo_set_source_surface(context, bitmap, x, y);
        cairo_pattern_set_filter(cairo_get_source(context), CAIRO_FILTER_GOOD);
        cairo_paint(context);
    }

    void Icon(std::size_t index, const EvaluatedElement &icon) const
    {
        double value = icon.value;
        if (!icon.has_value || !(value >= 0) || value >= icon.icon_count || std::floor(value) != value)
            return;
        Draw(Bitmap(index, int64_t{icon.bitmap} + static_cast<int64_t>(value)), icon.x, icon.y);
    }

    void Drum(std::size_t index, const EvaluatedElement &drum) const
    {
        cairo_surface_t *strip = Bitmap(index, drum.bitmap);
        cairo_surface_t *companion = Bitmap(index, int64_t{drum.bitmap} + 1);
        double width = cairo_image_surface_get_width(strip);
        double strip_height = cairo_image_surface_get_height(strip);
        double cell = strip_height / DrumCellCount;
        cairo_save(context);
        cairo_rectangle(context, drum.x, drum.y, width, cell);
        cairo_clip(context);
        Draw(companion, drum.x, drum.y);
        double value = drum.has_value ? drum.value : drum.vertical_min;
        if (!std::isnan(value)) {
            double low = std::min(drum.vertical_min, drum.vertical_max);
            double high = std::max(drum.vertical_min, drum.vertical_max);
            double span = drum.vertical_max - drum.vertical_min;
            double offset = span == 0 || !std::isfinite(span)
                                ? 0
                                : (std::clamp(value, low, high) - drum.vertical_min) * (strip_height - cell) / span;
            Draw(strip, drum.x, drum.y - offset);
        }
        cairo_restore(context);
    }

    void String(const LcdFace &face, int32_t selection, const EvaluatedElement &string) const
    {
        if (string.box_width <= 0 || string.box_height <= 0)
            return;
        face.Draw(context, string.text, string.char_count,
                  {static_cast<double>(string.x), static_cast<double>(string.y),
                   static_cast<double>(string.box_width), static_cast<double>(string.box_height)},
                  {string.text_color, string.background_color, string.highlight_color},
                  HighlightedCharacters(string.highlights, selection, string.text.size()));
    }
};

} // namespace

GaugeSize SizeOfGauge(const Evaluation &evaluation, BitmapSurfaces &bitmaps)
{
    if (evaluation.empty() || evaluation.front().kind != ElementStaticImage || evaluation.front().bitmap < 0)
        throw DrawingError("the gauge has no root bitmap to take its size from");
    cairo_surface_t *root = bitmaps.Get(static_cast<uint32_t>(evaluation.front().bitmap));
    return {cairo_image_surface_get_width(root), cairo_image_surface_get_height(root)};
}

void PaintGauge(cairo_t *context, const Evaluation &evaluation, const std::string &placement,
                BitmapSurfaces &bitmaps, const LcdFace &face, int32_t selection)
{
    Painter painter{context, evaluation, placement, bitmaps};
    for (std::size_t index = 0; index < evaluation.size(); ++index) {
        const EvaluatedElement &element = evaluation[index];
        if (element.hidden)
            continue;
        switch (element.kind) {
        case ElementStaticImage: painter.Draw(painter.Bitmap(index, element.bitmap), element.x, element.y); break;
        case ElementIcon: painter.Icon(index, element); break;
        case ElementMovingImage: painter.Drum(index, element); break;
        case ElementString: painter.String(face, selection, element); break;
        default: painter.Fail(index, "has kind " + std::to_string(element.kind) + ", which cannot be drawn");
        }
    }
}

} // namespace bench::drawing
