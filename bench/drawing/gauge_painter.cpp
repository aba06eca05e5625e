/*
 * Turns a gauge's evaluated elements into plain drawing records and paints those. DescribeGauge
 * makes one record per element through the Describer, fetching bitmaps as it goes and throwing on
 * what cannot be drawn; PaintSceneElement draws a record without looking at the evaluation again.
 * BitmapsOfGauge makes the same choices without loading anything, so a change to which bitmap an
 * element shows has to reach both, which is why they share the small id functions. Records point
 * at images they do not own, so those must outlive the scene.
 */
#include "bench/drawing/gauge_painter.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace bench::drawing {

namespace {

// The bitmap an icon shows: none for a value that shows nothing.
std::optional<int64_t> IconBitmap(const EvaluatedElement &icon)
{
    double value = icon.value;
    // The negated comparison also turns away NaN. With bitmap 20 and a count of 4, value 2 shows
    // bitmap 22, while -1, 1.5 and 4 show nothing.
    if (!icon.has_value || !(value >= 0) || value >= icon.icon_count || std::floor(value) != value)
        return std::nullopt;
    // Added in 64 bits, so that a large id cannot overflow before its range is checked.
    return int64_t{icon.bitmap} + static_cast<int64_t>(value);
}

// A drum's strip, and its companion behind the window.
int64_t StripBitmap(const EvaluatedElement &drum) { return drum.bitmap; }
int64_t CompanionBitmap(const EvaluatedElement &drum) { return int64_t{drum.bitmap} + 1; }

// Holds references only, so it must not outlive the call to DescribeGauge that makes it.
struct Describer {
    const Evaluation &evaluation;
    const std::string &placement;
    BitmapSurfaces &bitmaps;

    [[noreturn]] void Fail(std::size_t index, const std::string &problem) const
    {
        throw DrawingError(placement + ": " + ElementName(evaluation, index) + ": " + problem);
    }

    const Image *Bitmap(std::size_t index, int64_t id) const
    {
        // Checked before the cast below, which would otherwise wrap a negative id round to a large
        // one that looks valid.
        if (id < 0 || id > UINT32_MAX)
            Fail(index, "names bitmap " + std::to_string(id) + ", which cannot exist");
        try {
            return bitmaps.Get(static_cast<uint32_t>(id));
        } catch (const DrawingError &error) {
            // Thrown again with the placement and the element in front, which the bitmap store
            // does not know.
            Fail(index, error.what());
        }
    }

    static SceneElement Picture(const Image *bitmap, const EvaluatedElement &element)
    {
        SceneElement image;
        image.shape = SceneElement::Shape::Image;
        image.x = element.x;
        image.y = element.y;
        image.image = bitmap;
        return image;
    }

    SceneElement Icon(std::size_t index, const EvaluatedElement &icon) const
    {
        std::optional<int64_t> shown = IconBitmap(icon);
        if (!shown)
            return {};
        return Picture(Bitmap(index, *shown), icon);
    }

    SceneElement Drum(std::size_t index, const EvaluatedElement &element) const
    {
        SceneElement drum;
        drum.shape = SceneElement::Shape::Drum;
        drum.x = element.x;
        drum.y = element.y;
        drum.image = Bitmap(index, StripBitmap(element));
        drum.companion = Bitmap(index, CompanionBitmap(element));
        // Without a value the drum rests at vertical_min, which is offset 0 and the strip's first
        // cell. NaN is another case: it leaves the bare window.
        double value = element.has_value ? element.value : element.vertical_min;
        drum.strip_shown = !std::isnan(value);
        if (drum.strip_shown) {
            double strip_height = drum.image->height;
            double cell = strip_height / DrumCellCount;
            // The range may run downwards, but clamp needs its bounds in order; the offset itself
            // keeps the direction through the signed span.
            double low = std::min(element.vertical_min, element.vertical_max);
            double high = std::max(element.vertical_min, element.vertical_max);
            double span = element.vertical_max - element.vertical_min;
            // The strip travels its height less one cell, so the last cell still fills the window.
            // A strip of 200 has cells of 20; over 0 to 9, value 3 gives 3 * 180 / 9 = 60, three
            // cells up. An empty or infinite range has no slope and stays at 0.
            drum.strip_offset = span == 0 || !std::isfinite(span) ? 0
                                                                  : (std::clamp(value, low, high) - element.vertical_min) *
                                                                        (strip_height - cell) / span;
        }
        return drum;
    }

    static SceneElement String(int32_t selection, const EvaluatedElement &string)
    {
        // A box without area becomes an empty record rather than an error.
        if (string.box_width <= 0 || string.box_height <= 0)
            return {};
        SceneElement text;
        text.shape = SceneElement::Shape::Text;
        text.x = string.x;
        text.y = string.y;
        text.text = string.text;
        text.char_count = string.char_count;
        text.box = {static_cast<double>(string.x), static_cast<double>(string.y),
                    static_cast<double>(string.box_width), static_cast<double>(string.box_height)};
        text.colours = {string.text_color, string.background_color, string.highlight_color};
        text.highlighted = HighlightedCharacters(string.highlights, selection, string.text.size());
        return text;
    }
};

} // namespace

GaugeSize SizeOfGauge(const Evaluation &evaluation, BitmapSurfaces &bitmaps)
{
    // The root's hidden flag is not consulted: a gauge whose root is hidden still has a size.
    if (evaluation.empty() || evaluation.front().kind != ElementStaticImage || evaluation.front().bitmap < 0)
        throw DrawingError("the gauge has no root bitmap to take its size from");
    BitmapSize root = bitmaps.SizeOf(static_cast<uint32_t>(evaluation.front().bitmap));
    return {root.width, root.height};
}

GaugeScene DescribeGauge(const Evaluation &evaluation, const std::string &placement, BitmapSurfaces &bitmaps,
                         int32_t selection)
{
    Describer describe{evaluation, placement, bitmaps};
    // Sized beforehand with empty records, so a skipped element keeps its place and record i
    // belongs to element i in every frame.
    GaugeScene scene(evaluation.size());
    for (std::size_t index = 0; index < evaluation.size(); ++index) {
        const EvaluatedElement &element = evaluation[index];
        // Tested before the kind, so a hidden element never throws, whatever its kind or bitmap.
        if (element.hidden)
            continue;
        switch (element.kind) {
        case ElementStaticImage:
            scene[index] = Describer::Picture(describe.Bitmap(index, element.bitmap), element);
            break;
        case ElementIcon: scene[index] = describe.Icon(index, element); break;
        case ElementMovingImage: scene[index] = describe.Drum(index, element); break;
        case ElementString: scene[index] = Describer::String(selection, element); break;
        default: describe.Fail(index, "has kind " + std::to_string(element.kind) + ", which cannot be drawn");
        }
    }
    return scene;
}

std::vector<uint32_t> BitmapsOfGauge(const Evaluation &evaluation)
{
    // Ids are not made unique: two elements that show one bitmap list it twice.
    std::vector<uint32_t> ids;
    auto add = [&](int64_t id) {
        if (id >= 0 && id <= UINT32_MAX)
            ids.push_back(static_cast<uint32_t>(id));
    };
    for (const EvaluatedElement &element : evaluation) {
        if (element.hidden)
            continue;
        switch (element.kind) {
        case ElementStaticImage: add(element.bitmap); break;
        case ElementIcon:
            if (std::optional<int64_t> shown = IconBitmap(element))
                add(*shown);
            break;
        case ElementMovingImage:
            add(StripBitmap(element));
            add(CompanionBitmap(element));
            break;
        // Strings need no bitmap, and an unknown kind is left for DescribeGauge to report.
        default: break;
        }
    }
    return ids;
}

LcdBox ExtentOf(const SceneElement &element)
{
    switch (element.shape) {
    case SceneElement::Shape::Nothing: break;
    case SceneElement::Shape::Image:
        return {element.x, element.y, static_cast<double>(element.image->width),
                static_cast<double>(element.image->height)};
    case SceneElement::Shape::Drum:
        // Only the one-cell window can receive paint, however tall the strip is.
        return {element.x, element.y, static_cast<double>(element.image->width),
                static_cast<double>(element.image->height) / DrumCellCount};
    case SceneElement::Shape::Text: return element.box;
    }
    return {0, 0, 0, 0};
}

void PaintSceneElement(const Canvas &canvas, const SceneElement &element, const LcdFace &face)
{
    switch (element.shape) {
    case SceneElement::Shape::Nothing: break;
    case SceneElement::Shape::Image: DrawImage(canvas, *element.image, element.x, element.y); break;
    case SceneElement::Shape::Drum: {
        // The clip comes from ExtentOf, which keeps the painted area and the reported one the
        // same.
        LcdBox window = ExtentOf(element);
        Canvas through = canvas.ClippedTo(window.x, window.y, window.width, window.height);
        DrawImage(through, *element.companion, element.x, element.y);
        // Drawn after the companion, to lie over it. With the window at y 100 and an offset of 60,
        // the strip starts at y 40 and its rows from 60 on show through.
        if (element.strip_shown)
            DrawImage(through, *element.image, element.x, element.y - element.strip_offset);
        break;
    }
    case SceneElement::Shape::Text:
        face.Draw(canvas, element.text, element.char_count, element.box, element.colours, element.highlighted);
        break;
    }
}

void PaintGauge(const Canvas &canvas, const Evaluation &evaluation, const std::string &placement,
                BitmapSurfaces &bitmaps, const LcdFace &face, int32_t selection)
{
    for (const SceneElement &element : DescribeGauge(evaluation, placement, bitmaps, selection))
        PaintSceneElement(canvas, element, face);
}

} // namespace bench::drawing
