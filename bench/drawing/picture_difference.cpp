/*
 * Walks the smallest rectangle that covers both pictures, both laid at the top-left corner, and
 * fills the counts and the difference image in one pass. Each pixel is painted red, orange or
 * dimmed grey as its largest channel difference is tested against the tolerance.
 */
#include "bench/drawing/picture_difference.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace bench::drawing {

namespace {

constexpr uint32_t BeyondTolerance = 0xFFFF0000u; // red
constexpr uint32_t WithinTolerance = 0xFF806000u; // orange

struct Pixels {
    explicit Pixels(const Image &picture) : image(picture), width(picture.width), height(picture.height) {}
    bool Has(int x, int y) const { return x < width && y < height; }
    uint32_t At(int x, int y) const { return image.Row(y)[x]; }

    const Image &image;
    int width, height;
};

// Looks at all four bytes, alpha too: 0xFF102030 against 0xFF152030 gives 5.
int ChannelDifference(uint32_t a, uint32_t b)
{
    int largest = 0;
    for (int shift = 0; shift < 32; shift += 8)
        largest = std::max(largest, std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)));
    return largest;
}

uint32_t Dimmed(uint32_t pixel)
{
    // A quarter of the mean of red, green and blue: white gives 765 / 12 = 63, so the marked
    // pixels stand out.
    uint32_t grey = ((pixel >> 16 & 0xFF) + (pixel >> 8 & 0xFF) + (pixel & 0xFF)) / 12;
    return 0xFF000000u | grey << 16 | grey << 8 | grey;
}

} // namespace

ImageComparison CompareImages(const Image &first, const Image &second, int tolerance)
{
    Pixels a(first), b(second);
    int width = std::max(a.width, b.width), height = std::max(a.height, b.height);
    ImageComparison result{a.width == b.width && a.height == b.height, 0, 0, MakeImage(width, height)};
    uint32_t *out = result.difference->pixels.data();
    int out_stride = width;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t &shown = out[y * out_stride + x];
            // There is nothing to subtract here, so `largest` stays as it is.
            if (!a.Has(x, y) || !b.Has(x, y)) {
                ++result.differing;
                shown = BeyondTolerance;
                continue;
            }
            uint32_t pixel = a.At(x, y);
            int difference = ChannelDifference(pixel, b.At(x, y));
            // Taken before the tolerance test, so it also reports differences small enough to
            // pass.
            result.largest = std::max(result.largest, difference);
            shown = Dimmed(pixel);
            if (difference > tolerance) {
                ++result.differing;
                shown = BeyondTolerance;
            } else if (difference > 0) {
                shown = WithinTolerance;
            }
        }
    return result;
}

} // namespace bench::drawing
