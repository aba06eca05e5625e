// The resampler's two forms, plain loops and SSE2, must give the same sums
// and the same pixels for every kind of tap: enlarged (two taps), shrunk
// (many, odd and even counts), at the source's edges, repeated edges, and
// weights below zero that rounding can leave. The sources mix transparent,
// translucent and opaque pixels, and the pixels land over a background.
#if defined(__SSE2__)

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bench/drawing/image.h"
#include "bench/drawing/resampling.h"

namespace bench::drawing {
namespace {

// Premultiplied pixels: a third clear, a third opaque, the rest translucent.
std::vector<uint32_t> Pixels(std::size_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint32_t> pixels(count);
    for (uint32_t &pixel : pixels) {
        uint32_t kind = random() % 3, alpha = kind == 0 ? 0 : kind == 1 ? 255 : random() % 255 + 1;
        auto channel = [&] { return alpha == 0 ? 0u : random() % (alpha + 1); };
        pixel = alpha << 24 | channel() << 16 | channel() << 8 | channel();
    }
    return pixels;
}

struct ResampleCase {
    const char *name;
    double scale, origin;
    int source_length, from, pixels;
    Edges edges;
};

// clang-format off
const ResampleCase Cases[] = {
    // name                       scale   origin  source from pixels edges
    {"enlarged 1.5",              1.5,    0.25,   33,    -2,  54,    Edges::Transparent},
    {"enlarged 3.7, repeated",    3.7,    -1.6,   9,     -4,  40,    Edges::Repeated},
    {"shrunk 0.68",               0.6826, 40.3,   120,   39,  84,    Edges::Transparent},
    {"shrunk 0.3, odd and even",  0.3,    0.9,    77,    -1,  26,    Edges::Transparent},
    {"shrunk 0.1, many taps",     0.1,    0.0,    95,    0,   11,    Edges::Repeated},
    {"whole pixels, scale 1",     1.0,    3.0,    20,    0,   26,    Edges::Transparent},
};
// clang-format on

TEST(ResamplerForms, GiveTheSameSumsAndPixels)
{
    for (const ResampleCase &row : Cases) {
        SCOPED_TRACE(row.name);
        Taps taps = MakeTaps(row.from, row.pixels, row.origin, row.scale, row.source_length, row.edges);
        // Across: each of a few source rows.
        std::vector<std::vector<int32_t>> sums;
        for (uint32_t seed = 1; seed <= 4; ++seed) {
            std::vector<uint32_t> line = Pixels(std::size_t(row.source_length), seed);
            std::vector<int32_t> plain(std::size_t(row.pixels) * 4, -7), vector(plain.size(), -7);
            SumAcrossPlain(line.data(), taps, plain.data());
            SumAcrossSse2(line.data(), taps, vector.data());
            ASSERT_EQ(plain, vector) << "row " << seed;
            sums.push_back(plain);
        }
        // Down: the rows weighted as the column taps weigh them, over a background.
        Taps down = MakeTaps(0, 1, row.origin, row.scale, 4, Edges::Repeated);
        std::vector<int> weights(down.weights.begin(), down.weights.end());
        std::vector<const int32_t *> rows;
        for (int r = 0; r < down.count[0]; ++r)
            rows.push_back(sums[std::size_t(down.first[0] + r)].data());
        std::vector<uint32_t> plain = Pixels(std::size_t(row.pixels), 99), vector = plain;
        ComposeDownPlain(rows.data(), weights.data(), int(rows.size()), row.pixels, plain.data());
        ComposeDownSse2(rows.data(), weights.data(), int(rows.size()), row.pixels, vector.data());
        EXPECT_EQ(plain, vector);
    }
}

// Sums below zero and above a whole (a weight below zero, or taps that add
// up to more) are clamped alike, and no channel comes out above alpha.
TEST(ResamplerForms, ClampSumsBeyondTheRangeAlike)
{
    constexpr int32_t Whole = 255 * WeightOne;
    // blue, green, red, alpha of each pixel, as the across pass would leave them.
    const std::vector<int32_t> first = {-Whole, Whole, 2 * Whole, Whole, 5, 0, -3, 10, Whole, Whole, Whole, 0,
                                        -40,    300,   Whole / 2, Whole / 3};
    const std::vector<int32_t> second = {Whole, -Whole, Whole, 2 * Whole, 0, 0, 0, 0, Whole, 0, Whole, Whole,
                                         Whole, Whole,  Whole, Whole};
    const int32_t *rows[] = {first.data(), second.data()};
    for (std::vector<int> weights : {std::vector<int>{WeightOne + 1, -1}, std::vector<int>{-2, WeightOne + 2},
                                     std::vector<int>{WeightOne, WeightOne}}) {
        SCOPED_TRACE(std::to_string(weights[0]) + ", " + std::to_string(weights[1]));
        std::vector<uint32_t> plain = {0x80402010u, 0, 0xFF112233u, 0x10101010u}, vector = plain;
        ComposeDownPlain(rows, weights.data(), 2, 4, plain.data());
        ComposeDownSse2(rows, weights.data(), 2, 4, vector.data());
        EXPECT_EQ(plain, vector);
    }
}

} // namespace
} // namespace bench::drawing

#endif
