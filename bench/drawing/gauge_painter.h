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
#pragma once

#include <cstdint>

#include <cairo.h>

#include "bench/drawing/bitmap_surfaces.h"
#include "bench/drawing/lcd_text.h"
#include "bench/panel/element_evaluator.h"

namespace bench::drawing {

constexpr int DrumCellCount = 10;

// The gauge's size: that of its root's bitmap.
struct GaugeSize {
    int width, height;
};
GaugeSize SizeOfGauge(const Evaluation &evaluation, BitmapSurfaces &bitmaps);

// Draws in gauge pixels onto `context` as its transformation stands; throws
// DrawingError naming `placement` and the element that cannot be drawn.
void PaintGauge(cairo_t *context, const Evaluation &evaluation, const std::string &placement,
                BitmapSurfaces &bitmaps, const LcdFace &face, int32_t selection);

} // namespace bench::drawing
