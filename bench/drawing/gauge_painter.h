// Draws one gauge's evaluated element tree, in evaluation order (a parent
// below its children):
// - a static image: its bitmap at its position;
// - an icon: bitmap + i for a whole value i from 0 to icon count - 1;
//   -1, any other value or none draws nothing;
// - a moving image: a one-cell window at its position, backed by the
//   companion (strip + 1), showing the strip moved linearly over the vertical
//   range (value d of 0 to 9 shows cell d; cell height = strip height / 10);
//   values outside the range are held at its ends, and a value that is not a
//   number shows the bare window;
// - a string: its box filled with the background colour and the text drawn
//   in the display face, highlighted characters in the highlight colour;
// - a hidden element draws nothing; its children are drawn all the same.
// Every bitmap keeps the transparency rule of BitmapSurfaces.
//
// Drawing goes in two steps: the evaluation is described as a scene (what
// each element draws, as plain values, so that two frames can be compared),
// and the scene is painted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/drawing/bitmap_surfaces.h"
#include "bench/drawing/lcd_text.h"
#include "bench/panel/element_evaluator.h"

namespace bench::drawing {

constexpr int DrumCellCount = 10;

// The gauge's size: that of its root's bitmap.
struct GaugeSize {
    int width, height;
    friend bool operator==(const GaugeSize &, const GaugeSize &) = default;
};
GaugeSize SizeOfGauge(const Evaluation &evaluation, BitmapSurfaces &bitmaps);

// What one element draws. Equal records draw the same pixels.
struct SceneElement {
    enum class Shape : uint8_t { Nothing, Image, Drum, Text };
    Shape shape = Shape::Nothing;
    double x = 0, y = 0;                  // gauge pixels
    const Image *image = nullptr;         // the picture, or the drum's strip
    const Image *companion = nullptr;     // behind the drum's window
    bool strip_shown = false;             // false: the bare window
    double strip_offset = 0;              // how far the strip is moved up
    std::string text;
    int32_t char_count = 0;
    LcdBox box{};
    LcdColours colours{};
    std::vector<bool> highlighted;

    friend bool operator==(const SceneElement &, const SceneElement &) = default;
};

// One record per evaluated element, in evaluation order.
using GaugeScene = std::vector<SceneElement>;

// Throws DrawingError naming `placement` and the element that cannot be drawn.
GaugeScene DescribeGauge(const Evaluation &evaluation, const std::string &placement, BitmapSurfaces &bitmaps,
                         int32_t selection);

// The bitmaps DescribeGauge would read, in its order, with each one that
// cannot exist left out: so that they can be read side by side beforehand.
std::vector<uint32_t> BitmapsOfGauge(const Evaluation &evaluation);

// Where an element may leave paint, in gauge pixels (before any filter's
// spread); empty for one that draws nothing.
LcdBox ExtentOf(const SceneElement &element);

// Draws in gauge pixels onto the canvas as its transformation stands.
void PaintSceneElement(const Canvas &canvas, const SceneElement &element, const LcdFace &face);

// Both steps at once; throws as DescribeGauge does.
void PaintGauge(const Canvas &canvas, const Evaluation &evaluation, const std::string &placement,
                BitmapSurfaces &bitmaps, const LcdFace &face, int32_t selection);

} // namespace bench::drawing
