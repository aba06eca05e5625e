/*
 * Scales pictures in two passes with fixed-point weights. MakeTaps works out, for one axis, which
 * source pixels each picture pixel reads and with what weights. The pass across turns a source row
 * into four 32-bit sums a pixel, scaled by 4096; the pass down weights several such rows, which
 * brings the scale to 4096 squared, and only then rounds, clamps and blends onto the target. The
 * SSE2 forms do the same arithmetic on the 16-bit weight pairs and in doubles.
 */
#include "bench/drawing/resampling.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace bench::drawing {

// Gathers each pixel's reads with real-valued weights, drops or clamps those outside the source,
// then rounds to integers with a corrected sum. `scale` must be above zero, as it is divided by.
Taps MakeTaps(int from, int pixels, double origin, double scale, int length, Edges edges)
{
    Taps taps;
    taps.first.resize(std::size_t(pixels));
    taps.count.resize(std::size_t(pixels));
    taps.start.resize(std::size_t(pixels));
    taps.pair_start.resize(std::size_t(pixels));
    std::vector<std::pair<int, double>> reads;
    for (int i = 0; i < pixels; ++i) {
        double pixel = from + i;
        reads.clear();
        if (scale >= 1) {
            // Pixel centres are matched: at scale 2 and origin 0, pixel 1 gives u = 0.25, so it
            // reads source 0 with weight 0.75 and source 1 with 0.25.
            double u = (pixel + 0.5 - origin) / scale - 0.5;
            double whole = std::floor(u), part = u - whole;
            int index = static_cast<int>(whole);
            reads.emplace_back(index, 1 - part);
            if (part > 0)
                reads.emplace_back(index + 1, part);
        } else {
            // The pixel's two edges in source units; each source pixel weighs as much as the
            // overlap. At scale 0.4, pixel 0 covers 0 to 2.5 and gets weights 0.4, 0.4 and 0.2.
            double a = (pixel - origin) / scale, b = (pixel + 1 - origin) / scale;
            for (int index = static_cast<int>(std::floor(a)); index < b; ++index)
                reads.emplace_back(index, (std::min(b, index + 1.0) - std::max(a, double(index))) * scale);
        }
        // Set before the test for an empty pixel, so that the offsets stay valid where the count
        // is 0.
        taps.start[std::size_t(i)] = taps.weights.size();
        taps.pair_start[std::size_t(i)] = taps.pairs.size();
        // These extremes leave `first` above `last` when no read lies inside the source.
        int first = std::numeric_limits<int>::max(), last = std::numeric_limits<int>::min();
        for (auto &[index, weight] : reads) {
            // The index is changed in `reads` itself, so the loops below see the clamped one.
            // Several reads may then share an index, and their weights are added together.
            if (edges == Edges::Repeated)
                index = std::clamp(index, 0, length - 1);
            if (index >= 0 && index < length && weight > 0) {
                first = std::min(first, index);
                last = std::max(last, index);
            }
        }
        if (first > last) {
            taps.count[std::size_t(i)] = 0;
            continue;
        }
        std::vector<int> weights(std::size_t(last - first + 1), 0);
        // Weights rounded one by one, the rest of the whole to the first
        // source pixel read: the sum stays exactly one for a pixel inside.
        int total = 0;
        double inside = 0, all = 0;
        for (auto &[index, weight] : reads) {
            all += weight;
            if (index < first || index > last)
                continue;
            inside += weight;
        }
        // The share of the weight that falls inside the source: a pixel with a quarter of its
        // weight outside gets 3072 instead of 4096, and so fades at the edge.
        int whole = static_cast<int>(std::lround(inside / all * WeightOne));
        for (auto &[index, weight] : reads) {
            if (index < first || index > last || weight <= 0)
                continue;
            int rounded = static_cast<int>(std::lround(weight / all * WeightOne));
            weights[std::size_t(index - first)] += rounded;
            total += rounded;
        }
        // Weights 0.4, 0.4 and 0.2 round to 1638, 1638 and 819, which make 4095; the missing 1
        // goes to the first, now 1639.
        weights[0] += whole - total;
        taps.first[std::size_t(i)] = first;
        taps.count[std::size_t(i)] = last - first + 1;
        taps.weights.insert(taps.weights.end(), weights.begin(), weights.end());
        for (std::size_t c = 0; c < weights.size(); c += 2) {
            // Each weight is at most a whole, and 16 bits hold it.
            assert(std::abs(weights[c]) <= 4 * WeightOne);
            taps.pairs.push_back(static_cast<int16_t>(weights[c]));
            taps.pairs.push_back(static_cast<int16_t>(c + 1 < weights.size() ? weights[c + 1] : 0));
        }
    }
    return taps;
}

// `out` must have room for four sums for each pixel of the taps; a pixel with count 0 gets four
// zeros.
void SumAcrossPlain(const uint32_t *line, const Taps &taps, int32_t *out)
{
    std::size_t pixels = taps.first.size();
    for (std::size_t i = 0; i < pixels; ++i, out += 4) {
        int count = taps.count[i];
        const int *weights = taps.weights.data() + taps.start[i];
        const uint32_t *source = line + taps.first[i];
        int32_t sum[4] = {0, 0, 0, 0};
        for (int c = 0; c < count; ++c) {
            uint32_t pixel = source[c];
            // A pixel of zero adds nothing to any channel.
            if (pixel == 0)
                continue;
            int32_t weight = weights[c];
            sum[0] += weight * int32_t(pixel & 0xFF);
            sum[1] += weight * int32_t(pixel >> 8 & 0xFF);
            sum[2] += weight * int32_t(pixel >> 16 & 0xFF);
            sum[3] += weight * int32_t(pixel >> 24);
        }
        out[0] = sum[0], out[1] = sum[1], out[2] = sum[2], out[3] = sum[3];
    }
}

void ComposeDownPlain(const int32_t *const *rows, const int *weights, int count, int width, uint32_t *to)
{
    // Half of the combined scale of 2^24, added so that the shift rounds to the nearest. The sums
    // need 64 bits: 255 * 2^24 is already beyond 32-bit signed range.
    constexpr int64_t Half = int64_t{1} << (2 * WeightBits - 1);
    for (int column = 0; column < width; ++column) {
        int64_t sum[4] = {0, 0, 0, 0};
        for (int r = 0; r < count; ++r) {
            const int32_t *h = rows[r] + std::size_t(column) * 4;
            int64_t weight = weights[r];
            sum[0] += weight * h[0];
            sum[1] += weight * h[1];
            sum[2] += weight * h[2];
            sum[3] += weight * h[3];
        }
        auto channel = [&](int index) {
            return static_cast<uint32_t>(std::clamp<int64_t>((sum[index] + Half) >> (2 * WeightBits), 0, 255));
        };
        uint32_t alpha = channel(3);
        if (alpha == 0)
            continue;
        uint32_t pixel = alpha << 24 | std::min(channel(2), alpha) << 16 | std::min(channel(1), alpha) << 8 |
                         std::min(channel(0), alpha);
        to[column] = Over(pixel, to[column]);
    }
}

#if defined(__SSE2__)

void SumAcrossSse2(const uint32_t *line, const Taps &taps, int32_t *out)
{
    const __m128i zero = _mm_setzero_si128();
    std::size_t pixels = taps.first.size();
    for (std::size_t i = 0; i < pixels; ++i, out += 4) {
        int count = taps.count[i];
        const uint32_t *source = line + taps.first[i];
        const int16_t *pairs = taps.pairs.data() + taps.pair_start[i];
        __m128i sum = zero;
        // Two source pixels at a time: their channels interleaved in 16-bit
        // lanes (blue of one, blue of the other, green, ...), multiplied by
        // the pair of weights and each two added, exactly, into 32 bits.
        for (int c = 0; c < count; c += 2, pairs += 2) {
            uint32_t one = 0, other = 0;
            std::memcpy(&one, source + c, sizeof one);
            // An odd count has no second pixel at the end; reading one could run past the row. It
            // stays zero, as does its weight.
            if (c + 1 < count)
                std::memcpy(&other, source + c + 1, sizeof other);
            if ((one | other) == 0)
                continue;
            // Both 16-bit weights are loaded as one value and repeated for all four channels.
            int32_t weight_pair = 0;
            std::memcpy(&weight_pair, pairs, sizeof weight_pair);
            __m128i bytes = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(one)), _mm_cvtsi32_si128(int32_t(other)));
            __m128i lanes = _mm_unpacklo_epi8(bytes, zero);
            // Bytes 100 and 200 with weights 3072 and 1024 add 307200 + 204800 = 512000, which is
            // 125 * 4096.
            sum = _mm_add_epi32(sum, _mm_madd_epi16(lanes, _mm_set1_epi32(weight_pair)));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), sum);
    }
}

void ComposeDownSse2(const int32_t *const *rows, const int *weights, int count, int width, uint32_t *to)
{
    // The sums in doubles: every product and sum is an integer below 2^53,
    // so each is exact, and the rounding is the plain form's to the bit.
    const __m128d half = _mm_set1_pd(double(int64_t{1} << (2 * WeightBits - 1)));
    const __m128d unit = _mm_set1_pd(1.0 / double(int64_t{1} << (2 * WeightBits)));
    const __m128i zero = _mm_setzero_si128(), most = _mm_set1_epi16(255);
    for (int column = 0; column < width; ++column) {
        __m128d blue_green = _mm_setzero_pd(), red_alpha = _mm_setzero_pd();
        for (int r = 0; r < count; ++r) {
            __m128i sums = _mm_loadu_si128(reinterpret_cast<const __m128i *>(rows[r] + std::size_t(column) * 4));
            __m128d weight = _mm_set1_pd(double(weights[r]));
            blue_green = _mm_add_pd(blue_green, _mm_mul_pd(weight, _mm_cvtepi32_pd(sums)));
            // The conversion takes only the lower two integers, so red and alpha are moved down
            // first.
            red_alpha = _mm_add_pd(red_alpha, _mm_mul_pd(weight, _mm_cvtepi32_pd(_mm_unpackhi_epi64(sums, sums))));
        }
        // Scaled down by a power of two (exact) and truncated: below zero
        // it is clamped to 0 anyway, so truncation is the floor here.
        __m128i low = _mm_cvttpd_epi32(_mm_mul_pd(_mm_add_pd(blue_green, half), unit));
        __m128i high = _mm_cvttpd_epi32(_mm_mul_pd(_mm_add_pd(red_alpha, half), unit));
        // Each conversion leaves its two integers in the lower half of the register, so joining
        // the lower halves gives all four channels.
        __m128i channels = _mm_unpacklo_epi64(low, high); // blue, green, red, alpha
        __m128i words = _mm_packs_epi32(channels, channels);
        words = _mm_min_epi16(_mm_max_epi16(words, zero), most);
        // No channel above alpha.
        words = _mm_min_epi16(words, _mm_shufflelo_epi16(words, _MM_SHUFFLE(3, 3, 3, 3)));
        // Packed to bytes, blue lands lowest and alpha highest, which is the ARGB word Over takes.
        auto pixel = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
        if (pixel >> 24 == 0)
            continue;
        to[column] = Over(pixel, to[column]);
    }
}

#endif

} // namespace bench::drawing
