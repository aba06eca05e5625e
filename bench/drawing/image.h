// The drawing's pictures and the few ways of painting on them that the
// gauges need: images composed over one another (resampled when scaled),
// rectangles, and coverage masks (glyphs, shapes). Pixels are premultiplied
// ARGB, one 32-bit word each (0xAARRGGBB), rows packed without padding.
//
// Everything here is plain integer and double arithmetic in a fixed order,
// so that every build, on every target, paints the same pixels.
#pragma once

#include <algorithm>
#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "bench/base/error.h"

namespace bench::drawing {

// Something could not be drawn or written; the message names what and where.
class DrawingError : public BenchError {
public:
    explicit DrawingError(const std::string &message) : BenchError(message, ErrorKind::Internal) {}
};

// Makes the elements of a vector that is resized without a value, as
// std::allocator does, but leaves them unset: the pixels of a picture that
// is wholly painted over need no clearing first. Copies and values given
// are made as ever.
template <class T>
struct UnsetAllocator : std::allocator<T> {
    template <class Other>
    struct rebind {
        using other = UnsetAllocator<Other>;
    };
    UnsetAllocator() = default;
    template <class Other>
    UnsetAllocator(const UnsetAllocator<Other> &) noexcept
    {
    }
    template <class Element>
    void construct(Element *at) noexcept
    {
        ::new (static_cast<void *>(at)) Element;
    }
    template <class Element, class... Arguments>
    void construct(Element *at, Arguments &&...arguments)
    {
        ::new (static_cast<void *>(at)) Element(std::forward<Arguments>(arguments)...);
    }
};

// An image may stand for part of a larger picture: its first pixel is the
// picture's pixel (left, top), and painting on it reads picture pixels.
struct Image {
    int width = 0, height = 0;
    int left = 0, top = 0;
    std::vector<uint32_t, UnsetAllocator<uint32_t>> pixels; // width * height, row after row

    uint32_t *Row(int y) { return pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width); }
    const uint32_t *Row(int y) const
    {
        return pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    }
    // Picture pixel (x, y), which must lie in the image.
    uint32_t *At(int x, int y) { return Row(y - top) + (x - left); }
    const uint32_t *At(int x, int y) const { return Row(y - top) + (x - left); }
    std::size_t Bytes() const { return pixels.size() * sizeof(uint32_t); }
};

// Pictures are held by whoever reads them; one held by anyone else must not
// change (Shared), so that a reader on another thread sees it whole.
using Surface = std::shared_ptr<Image>;

// Has the allocator keep the memory of pictures freed for the next ones
// instead of handing it back to the system at once: on some machines a
// fresh page costs more to touch than to draw. For a process that draws a
// few pictures and ends (render); a no-op where the allocator has no such
// setting.
void KeepPictureMemory();

// A new image of `width` x `height` pixels, all transparent, its first at
// picture pixel (left, top); throws DrawingError.
Surface MakeImage(int width, int height, int left = 0, int top = 0);
// The same with its pixels unset, for a picture whose every pixel is
// painted before anything reads it.
Surface MakeUnsetImage(int width, int height, int left = 0, int top = 0);
Surface CopyImage(const Image &image);
inline Surface CopyImage(const Surface &image) { return CopyImage(*image); }
inline Surface Share(const Surface &image) { return image; }
inline bool Shared(const Surface &image) { return image.use_count() > 1; }

// A rectangle of whole pixels.
struct IntRect {
    int x = 0, y = 0, width = 0, height = 0;

    bool Empty() const { return width <= 0 || height <= 0; }
    int Right() const { return x + width; }
    int Bottom() const { return y + height; }
    std::size_t Area() const { return Empty() ? 0 : std::size_t(width) * std::size_t(height); }
    friend bool operator==(const IntRect &, const IntRect &) = default;
};
IntRect Intersection(const IntRect &a, const IntRect &b);
bool Overlap(const IntRect &a, const IntRect &b);

// Pixels of a picture, as rectangles that never overlap: painting each of
// them once paints every pixel of the region once.
class Region {
public:
    void Add(const IntRect &rectangle);
    bool Empty() const { return rectangles_.empty(); }
    const std::vector<IntRect> &Rectangles() const { return rectangles_; }
    bool Touches(const IntRect &rectangle) const;
    bool Covers(const IntRect &rectangle) const; // every pixel of it is in the region

private:
    std::vector<IntRect> rectangles_;
};

// Drawing units to picture pixels: x' = scale_x * x + offset_x, likewise y.
struct Affine {
    double scale_x = 1, scale_y = 1, offset_x = 0, offset_y = 0;

    double X(double x) const { return scale_x * x + offset_x; }
    double Y(double y) const { return scale_y * y + offset_y; }
    // First `inner`, then this.
    Affine Then(const Affine &inner) const
    {
        return {scale_x * inner.scale_x, scale_y * inner.scale_y, X(inner.offset_x), Y(inner.offset_y)};
    }
    Affine Translated(double x, double y) const { return {scale_x, scale_y, X(x), Y(y)}; }
    Affine Scaled(double x, double y) const { return {scale_x * x, scale_y * y, offset_x, offset_y}; }
};

// A colour as the module and the panels give it: straight, 0 to 255.
struct Colour {
    double red = 0, green = 0, blue = 0, alpha = 1; // 0 to 1
    static Colour FromBgr(uint32_t bgr, double alpha = 1.0)
    {
        return {(bgr & 0xFF) / 255.0, (bgr >> 8 & 0xFF) / 255.0, (bgr >> 16 & 0xFF) / 255.0, alpha};
    }
    uint32_t Premultiplied() const;
};

// Images resampled once for a scale and the place within a pixel they land
// on, and kept: a gauge's face, knob frames and lamps are drawn again and
// again at the stack's and windows' stretches. Bounded: an image larger
// than LargestBytes is not kept, and past MostBytes the cache starts anew.
class ResampledImages {
public:
    struct Resampled {
        Surface image; // standing at whole picture pixels
        int x, y;      // where its first pixel lands
    };
    // The source resampled for this scale and phase (the fraction of a pixel
    // its origin lands past a whole one); null when it is too large to keep.
    const Resampled *Find(const Image &source, double scale_x, double scale_y, double phase_x, double phase_y);

private:
    static constexpr std::size_t LargestBytes = std::size_t{4} << 20;
    static constexpr std::size_t MostBytes = std::size_t{64} << 20;
    struct Key {
        const Image *source;
        double scale_x, scale_y, phase_x, phase_y;
        friend auto operator<=>(const Key &, const Key &) = default;
    };
    std::map<Key, std::optional<Resampled>> kept_;
    std::size_t bytes_ = 0;
};

// Where and how to paint: the picture, the pixels that may change, and the
// drawing units.
struct Canvas {
    Image *image;
    IntRect clip;
    Affine transform;
    ResampledImages *resampled = nullptr; // where scaled images are kept, if anywhere

    explicit Canvas(Image &target) : image(&target), clip{target.left, target.top, target.width, target.height} {}
    Canvas Clipped(const IntRect &rectangle) const;
    // Clipped to a rectangle in drawing units, rounded to whole pixels.
    Canvas ClippedTo(double x, double y, double width, double height) const;
    Canvas Transformed(const Affine &inner) const;
    // Picture pixels a rectangle in drawing units may touch.
    IntRect PixelsOf(double x, double y, double width, double height) const;
};

// How an image's edges read beyond it: transparent, or its edge pixels repeated.
enum class Edges { Transparent, Repeated };

// `source` with its top-left corner at (x, y), one source pixel a drawing
// unit, over what is there. Scaled up it is sampled bilinearly, scaled down
// each picture pixel averages the source pixels it covers.
void DrawImage(const Canvas &canvas, const Image &source, double x, double y, Edges edges = Edges::Transparent);
// The source's pixels (picture pixels, as it stands) replacing what is
// there, within the clip.
void CopyPixels(const Canvas &canvas, const Image &source);
// The source (picture pixels, as it stands) over what is there.
void ComposeImage(const Canvas &canvas, const Image &source);
// A rectangle in drawing units, its edges antialiased by coverage.
void FillRectangle(const Canvas &canvas, double x, double y, double width, double height, const Colour &colour);
// Every pixel of the clip set to the colour (transparent by default).
void Fill(const Canvas &canvas, uint32_t premultiplied = 0);
// A mask of coverage (0 to 255), `mask_width` wide, whose top-left pixel
// lands on picture pixel (x, y): the colour over what is there, as much as covered.
void DrawMask(const Canvas &canvas, const uint8_t *mask, int mask_width, int mask_height, int x, int y,
              const Colour &colour);
// A shape given by whether a point (drawing units) is inside, sampled 4 x 4
// times in each pixel of its bounds (drawing units).
template <class Inside>
void FillShape(const Canvas &canvas, double x, double y, double width, double height, const Colour &colour,
               Inside inside);
// The alpha of `source` (picture pixels as it stands, moved by (dx, dy)) as a mask of `colour`.
void DrawShadow(const Canvas &canvas, const Image &source, double dx, double dy, const Colour &colour);
// DrawShadow, then ComposeImage of the same source, in one pass: no shadow
// is cast where the source's own opaque pixels cover it.
void ComposeWithShadow(const Canvas &canvas, const Image &source, double dx, double dy, const Colour &colour);

// Whole-pixel arithmetic shared by the painters.
inline uint32_t Divide255(uint32_t value) { return (value + 128 + ((value + 128) >> 8)) >> 8; }
// Premultiplied colour scaled by a coverage of 0 to 255: each channel
// Divide255(channel * coverage), two channels at a time.
inline uint32_t Scaled(uint32_t premultiplied, uint32_t coverage)
{
    uint32_t red_blue = (premultiplied & 0x00FF00FFu) * coverage + 0x00800080u;
    red_blue = ((red_blue + (red_blue >> 8 & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    uint32_t alpha_green = (premultiplied >> 8 & 0x00FF00FFu) * coverage + 0x00800080u;
    alpha_green = (alpha_green + (alpha_green >> 8 & 0x00FF00FFu)) & 0xFF00FF00u;
    return red_blue | alpha_green;
}
// `source` over `destination`. With premultiplied pixels (no channel above
// its alpha) no channel can pass 255, so the lanes never carry.
inline uint32_t Over(uint32_t source, uint32_t destination)
{
    uint32_t keep = 255 - (source >> 24);
    if (keep == 0)
        return source;
    if (keep == 255)
        return destination;
    return source + Scaled(destination, keep);
}

template <class Inside>
void FillShape(const Canvas &canvas, double x, double y, double width, double height, const Colour &colour,
               Inside inside)
{
    IntRect area = Intersection(canvas.PixelsOf(x, y, width, height), canvas.clip);
    if (area.Empty())
        return;
    constexpr int Samples = 4;
    std::vector<uint8_t> mask(area.Area());
    const Affine &t = canvas.transform;
    for (int row = 0; row < area.height; ++row)
        for (int column = 0; column < area.width; ++column) {
            int inside_count = 0;
            for (int sy = 0; sy < Samples; ++sy)
                for (int sx = 0; sx < Samples; ++sx) {
                    double px = area.x + column + (sx + 0.5) / Samples, py = area.y + row + (sy + 0.5) / Samples;
                    inside_count += inside((px - t.offset_x) / t.scale_x, (py - t.offset_y) / t.scale_y) ? 1 : 0;
                }
            mask[std::size_t(row) * std::size_t(area.width) + std::size_t(column)] =
                static_cast<uint8_t>((inside_count * 255 + Samples * Samples / 2) / (Samples * Samples));
        }
    DrawMask(canvas, mask.data(), area.width, area.height, area.x, area.y, colour);
}

} // namespace bench::drawing
