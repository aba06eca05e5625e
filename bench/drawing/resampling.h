// The separable resampler's parts: which source pixels each picture pixel
// reads and how much of each (its taps), and the two passes over rows that
// DrawImage runs, across each source row, then down the rows each picture
// row reads. Integer weights, summed exactly and rounded once at the end, so
// that the order of the sums cannot change a pixel.
//
// The passes come in two forms giving the same pixels: plain loops, and SSE2
// (which every target we build for has: x86-64, and the i686 build with
// -msse2) for the drawing itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bench/drawing/image.h"

namespace bench::drawing {

// Weights are in 1/4096ths: a pixel's add up to 4096 where it lies wholly
// over the source.
constexpr int WeightBits = 12, WeightOne = 1 << WeightBits;

// What each of a run of picture pixels reads of a source row or column:
// `count` source indices from `first`, with `count` weights from `start`.
struct Taps {
    std::vector<int> first, count, weights;
    std::vector<std::size_t> start; // into weights
    // The weights of each pixel again in pairs of 16 bits (an odd count ends
    // with a zero weight), from pair_start, for the SSE2 pass.
    std::vector<int16_t> pairs;
    std::vector<std::size_t> pair_start;
};

// Taps for `pixels` picture pixels from `from`, of a source `length` long
// whose left (top) edge lies at `origin` picture pixels, `scale` picture
// pixels a source pixel: enlarged, each reads the two nearest (bilinear);
// shrunk, each averages what it covers. A pixel that reads nothing of the
// source gets count 0.
Taps MakeTaps(int from, int pixels, double origin, double scale, int length, Edges edges);

// Across: for each picture pixel of `taps`, its taps of `line` summed,
// channel by channel, into four sums (blue, green, red, alpha) at `out`.
void SumAcrossPlain(const uint32_t *line, const Taps &taps, int32_t *out);
// Down: `count` rows of such sums, each weighted, summed, rounded and
// clamped to a premultiplied pixel (no channel above alpha) and put over
// `to`, for `width` pixels; a pixel of alpha 0 leaves `to` as it is.
void ComposeDownPlain(const int32_t *const *rows, const int *weights, int count, int width, uint32_t *to);
#if defined(__SSE2__)
void SumAcrossSse2(const uint32_t *line, const Taps &taps, int32_t *out);
void ComposeDownSse2(const int32_t *const *rows, const int *weights, int count, int width, uint32_t *to);
#endif

// The fastest form this build has.
inline void SumAcross(const uint32_t *line, const Taps &taps, int32_t *out)
{
#if defined(__SSE2__)
    SumAcrossSse2(line, taps, out);
#else
    SumAcrossPlain(line, taps, out);
#endif
}
inline void ComposeDown(const int32_t *const *rows, const int *weights, int count, int width, uint32_t *to)
{
#if defined(__SSE2__)
    ComposeDownSse2(rows, weights, count, width, to);
#else
    ComposeDownPlain(rows, weights, count, width, to);
#endif
}

} // namespace bench::drawing
