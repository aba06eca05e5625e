// Two pictures compared pixel by pixel, with a difference image to look at:
// the first picture dimmed to grey, pixels within the tolerance orange,
// pixels beyond it red. Pictures of different sizes are compared over the
// larger of each side; a pixel that only one of them has differs.
#pragma once

#include <cstddef>

#include "bench/drawing/image.h"

namespace bench::drawing {

struct ImageComparison {
    bool same_size;
    std::size_t differing; // pixels with a channel beyond the tolerance, or in one picture only
    int largest;           // the largest channel difference where both have the pixel
    Surface difference;
};

// `tolerance` per channel, 0 for an exact comparison.
ImageComparison CompareImages(const Image &first, const Image &second, int tolerance);

} // namespace bench::drawing
