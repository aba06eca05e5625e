/*
 * Holds the software drawing on 32-bit premultiplied pixels: image creation, rectangle and region
 * arithmetic, canvases, and the routines that blend onto them. A canvas is a small value that
 * names a target image, a clip in picture pixels and a transformation; Clipped, ClippedTo and
 * Transformed return altered copies that still draw on the same image. Each drawing routine first
 * cuts its area down to the clip, then walks rows through raw pointers, so the clip has to lie
 * inside the image. DrawImage, FillRectangle and ClippedTo apply the transformation, while the
 * routines that compose, copy, mask or shadow work directly in picture pixels.
 */
#include "bench/drawing/image.h"

#include "bench/drawing/resampling.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace bench::drawing {

namespace {

// Largest picture side: past it the pixel count would not fit the index types.
constexpr int LargestSide = 1 << 15;

// Clamps first, so the result fits eight bits; halves round up, so 0.5 gives 127.5 and then 128.
uint32_t Round255(double value) { return static_cast<uint32_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255)); }

bool Whole(double value) { return value == std::floor(value); }

// `width` premultiplied pixels over a row: an opaque one replaces, a clear one leaves.
void ComposeRow(const uint32_t *from, uint32_t *to, int width)
{
    // Opaque and clear pixels are settled without the blend, which leaves Over for the partly
    // covered ones.
    for (int column = 0; column < width; ++column) {
        uint32_t pixel = from[column];
        if (pixel >> 24 == 0xFF)
            to[column] = pixel;
        else if (pixel != 0)
            to[column] = Over(pixel, to[column]);
    }
}

} // namespace

uint32_t Colour::Premultiplied() const
{
    // Each channel is multiplied by the exact alpha and rounded once, instead of by the rounded
    // alpha. Full red at alpha 0.5 gives 0x80800000.
    uint32_t a = Round255(alpha);
    return a << 24 | Round255(red * alpha) << 16 | Round255(green * alpha) << 8 | Round255(blue * alpha);
}

// Changes the allocator for the whole process, and does nothing where the C library is not glibc.
// Large picture blocks that are freed and soon needed again can then be reused without going back
// to the system.
void KeepPictureMemory()
{
#if defined(__GLIBC__)
    // Blocks up to 32 MiB (the most it allows) come from the heap, not maps
    // of their own, and up to 256 MiB freed at its top stays there.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

// The caller has to write each pixel before reading it; MakeImage is the one that promises clear
// pixels. Left and top place the image in picture coordinates, the ones At takes, while Row counts
// from the image's own first row.
Surface MakeUnsetImage(int width, int height, int left, int top)
{
    // A side of zero is refused as well, so an image made here has at least one pixel.
    if (width <= 0 || height <= 0 || width > LargestSide || height > LargestSide)
        throw DrawingError("cannot make a " + std::to_string(width) + " x " + std::to_string(height) + " image");
    auto image = std::make_shared<Image>();
    image->width = width;
    image->height = height;
    image->left = left;
    image->top = top;
    image->pixels.resize(std::size_t(width) * std::size_t(height));
    return image;
}

Surface MakeImage(int width, int height, int left, int top)
{
    Surface image = MakeUnsetImage(width, height, left, top);
    std::fill(image->pixels.begin(), image->pixels.end(), 0u);
    return image;
}

Surface CopyImage(const Image &image) { return std::make_shared<Image>(image); }

IntRect Intersection(const IntRect &a, const IntRect &b)
{
    int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    int x1 = std::min(a.Right(), b.Right()), y1 = std::min(a.Bottom(), b.Bottom());
    // Rectangles that only share an edge have nothing in common. {0, 0, 10, 10} and {5, 5, 10, 10}
    // give {5, 5, 5, 5}.
    if (x1 <= x0 || y1 <= y0)
        return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

bool Overlap(const IntRect &a, const IntRect &b) { return !Intersection(a, b).Empty(); }

// Keeps the region's rectangles free of overlap by storing only the parts of a new one that are
// not there yet. Covers depends on this when it adds up areas.
void Region::Add(const IntRect &rectangle)
{
    if (rectangle.Empty())
        return;
    // What the region lacks of the new rectangle, cut into pieces that
    // overlap nothing already there.
    std::vector<IntRect> pieces{rectangle}, next;
    for (const IntRect &kept : rectangles_) {
        next.clear();
        for (const IntRect &piece : pieces) {
            IntRect common = Intersection(piece, kept);
            if (common.Empty()) {
                next.push_back(piece);
                continue;
            }
            // Strips above and below take the piece's full width; those to the left and right only
            // the common height, so the four never overlap. Cutting {2, 2, 4, 4} out of {0, 0, 10,
            // 10} leaves {0, 0, 10, 2}, {0, 6, 10, 4}, {0, 2, 2, 4} and {6, 2, 4, 4}: 84 pixels,
            // which is 100 less 16.
            if (piece.y < common.y)
                next.push_back({piece.x, piece.y, piece.width, common.y - piece.y});
            if (common.Bottom() < piece.Bottom())
                next.push_back({piece.x, common.Bottom(), piece.width, piece.Bottom() - common.Bottom()});
            if (piece.x < common.x)
                next.push_back({piece.x, common.y, common.x - piece.x, common.height});
            if (common.Right() < piece.Right())
                next.push_back({common.Right(), common.y, piece.Right() - common.Right(), common.height});
        }
        pieces.swap(next);
        // The region already holds the whole rectangle, so there is nothing to add.
        if (pieces.empty())
            return;
    }
    rectangles_.insert(rectangles_.end(), pieces.begin(), pieces.end());
}

bool Region::Touches(const IntRect &rectangle) const
{
    return std::any_of(rectangles_.begin(), rectangles_.end(),
                       [&](const IntRect &kept) { return Overlap(kept, rectangle); });
}

bool Region::Covers(const IntRect &rectangle) const
{
    // No pixel is counted twice, as the kept rectangles are disjoint, so the sum reaches the
    // rectangle's area only when no pixel of it is missing.
    std::size_t covered = 0;
    for (const IntRect &kept : rectangles_)
        covered += Intersection(kept, rectangle).Area();
    return covered == rectangle.Area();
}

Canvas Canvas::Clipped(const IntRect &rectangle) const
{
    Canvas clipped = *this;
    // Intersected with the present clip, so a nested clip can only shrink the area and never reach
    // outside its parent's.
    clipped.clip = Intersection(clip, rectangle);
    return clipped;
}

IntRect Canvas::PixelsOf(double x, double y, double width, double height) const
{
    double x0 = transform.X(x), x1 = transform.X(x + width), y0 = transform.Y(y), y1 = transform.Y(y + height);
    // A negative scale mirrors the rectangle, so its edges are put back in order.
    if (x1 < x0)
        std::swap(x0, x1);
    if (y1 < y0)
        std::swap(y0, y1);
    // Rounded outwards to take in each pixel that is touched even in part: 1.2 to 3.2 becomes 1 to
    // 4. The result is not yet cut to the clip.
    double left = std::floor(x0), top = std::floor(y0), right = std::ceil(x1), bottom = std::ceil(y1);
    // Written as a negation so that NaN also ends up empty.
    if (!(right > left && bottom > top))
        return {};
    constexpr double Far = LargestSide * 4.0;
    // Converting a double beyond int's range is undefined, so far edges are pulled in first; the
    // bound lies well outside the largest image.
    left = std::clamp(left, -Far, Far), right = std::clamp(right, -Far, Far);
    top = std::clamp(top, -Far, Far), bottom = std::clamp(bottom, -Far, Far);
    return {int(left), int(top), int(right - left), int(bottom - top)};
}

Canvas Canvas::ClippedTo(double x, double y, double width, double height) const
{
    // Rounded to the nearest pixel, unlike PixelsOf, so that two windows sharing an edge neither
    // overlap nor leave a gap: 1.2 to 3.2 becomes 1 to 3.
    double x0 = std::round(transform.X(x)), x1 = std::round(transform.X(x + width));
    double y0 = std::round(transform.Y(y)), y1 = std::round(transform.Y(y + height));
    // An empty clip makes later drawing do nothing. Edges are not swapped here, so a mirrored axis
    // ends up empty too.
    if (!(x1 > x0 && y1 > y0))
        return Clipped({});
    constexpr double Far = LargestSide * 4.0;
    x0 = std::clamp(x0, -Far, Far), x1 = std::clamp(x1, -Far, Far);
    y0 = std::clamp(y0, -Far, Far), y1 = std::clamp(y1, -Far, Far);
    return Clipped({int(x0), int(y0), int(x1 - x0), int(y1 - y0)});
}

Canvas Canvas::Transformed(const Affine &inner) const
{
    Canvas transformed = *this;
    // The clip stays as it is, because it is in picture pixels and not in those of the
    // transformation.
    transformed.transform = transform.Then(inner);
    return transformed;
}

// Takes one of three ways: a kept resampled copy if the canvas has a cache, a plain composition
// when source and picture pixels coincide, and otherwise resampling straight onto the target.
void DrawImage(const Canvas &canvas, const Image &source, double x, double y, Edges edges)
{
    const Affine &t = canvas.transform;
    double origin_x = t.X(x), origin_y = t.Y(y);
    // Mirrored, zero and NaN scales draw nothing.
    if (!(t.scale_x > 0 && t.scale_y > 0) || source.width == 0 || source.height == 0)
        return;
    // Repeated edges fill the whole clip. Otherwise the source is widened by one of its pixels on
    // each side, since filtering can spread its border beyond its exact outline.
    IntRect reach = edges == Edges::Repeated ? canvas.clip
                                             : canvas.PixelsOf(x - 1, y - 1, source.width + 2, source.height + 2);
    IntRect area = Intersection(reach, canvas.clip);
    if (area.Empty())
        return;
    Image &target = *canvas.image;
    bool plain = t.scale_x == 1 && t.scale_y == 1 && Whole(origin_x) && Whole(origin_y);
    // Scaled, it is resampled once for its scale and phase and kept.
    if (!plain && edges == Edges::Transparent && canvas.resampled != nullptr) {
        // Only the fraction of the origin affects the filtered pixels. An origin of 10.25 splits
        // into 10 and 0.25, so later drawings at 37.25 find the same copy and merely place it
        // elsewhere.
        double whole_x = std::floor(origin_x), whole_y = std::floor(origin_y);
        if (const ResampledImages::Resampled *kept = canvas.resampled->Find(
                source, t.scale_x, t.scale_y, origin_x - whole_x, origin_y - whole_y)) {
            // A kept image is placed where this drawing puts it: its position
            // is read by the composition just below and nowhere else.
            Image &image = *kept->image;
            // The copy's offset is the -1 margin given to it by Find, so it starts one pixel
            // before the whole origin. This writes to the shared copy, so a cache serves one
            // drawing at a time.
            image.left = int(whole_x) + kept->x;
            image.top = int(whole_y) + kept->y;
            ComposeImage(canvas, image);
            return;
        }
    }

    // One source pixel a picture pixel, on whole pixels: a plain composition.
    if (plain && edges == Edges::Transparent) {
        int ox = int(origin_x), oy = int(origin_y);
        // Subtracting the origin below turns picture coordinates into source ones; a source cut
        // off at the left starts at its first visible column.
        IntRect common = Intersection(area, {ox, oy, source.width, source.height});
        for (int row = common.y; row < common.Bottom(); ++row)
            ComposeRow(source.Row(row - oy) + (common.x - ox), target.At(common.x, row), common.width);
        return;
    }

    Taps columns = MakeTaps(area.x, area.width, origin_x, t.scale_x, source.width, edges);
    Taps rows = MakeTaps(area.y, area.height, origin_y, t.scale_y, source.height, edges);
    // Each source row is resampled across once, into a ring that holds every
    // row one picture row reads (the rows read only move down).
    std::size_t ring_size = 1;
    for (int count : rows.count)
        ring_size = std::max(ring_size, std::size_t(count));
    std::vector<int32_t> ring(ring_size * std::size_t(area.width) * 4);
    // No source row is numbered -1, so each slot starts out as not yet filled.
    std::vector<int> ring_rows(ring_size, -1);
    auto across = [&](int source_row) -> const int32_t * {
        // One picture row reads at most ring_size consecutive source rows, which land in different
        // slots, so the pointers gathered for it stay valid. With a ring of 3, rows 4, 5 and 6
        // take slots 1, 2 and 0; moving on to 5, 6 and 7 resamples just row 7, into slot 1.
        std::size_t slot = std::size_t(source_row) % ring_size;
        int32_t *out = ring.data() + slot * std::size_t(area.width) * 4;
        if (ring_rows[slot] == source_row)
            return out;
        ring_rows[slot] = source_row;
        SumAcross(source.Row(source_row), columns, out);
        return ring.data() + slot * std::size_t(area.width) * 4;
    };
    std::vector<const int32_t *> read(ring_size);
    for (int row = 0; row < area.height; ++row) {
        int row_count = rows.count[std::size_t(row)];
        // No source row reaches this picture row, so it keeps its pixels.
        if (row_count == 0)
            continue;
        const int *row_weights = rows.weights.data() + rows.start[std::size_t(row)];
        for (int r = 0; r < row_count; ++r)
            read[std::size_t(r)] = across(rows.first[std::size_t(row)] + r);
        ComposeDown(read.data(), row_weights, row_count, area.width, target.At(area.x, area.y + row));
    }
}

const ResampledImages::Resampled *ResampledImages::Find(const Image &source, double scale_x, double scale_y,
                                                         double phase_x, double phase_y)
{
    // The source is known by its address, so it has to stay alive and unchanged for as long as its
    // copies are kept.
    Key key{&source, scale_x, scale_y, phase_x, phase_y};
    auto found = kept_.find(key);
    // An entry without an image records that the copy would be too large, which spares working
    // that out again; the caller then draws directly.
    if (found != kept_.end())
        return found->second ? &*found->second : nullptr;
    // Its pixels: from a pixel before its origin to one past its far edge.
    int x0 = -1, y0 = -1;
    // Width 10 at scale 1.5 and phase 0.25 ends at 15.25, so x1 is 16 + 1 = 17 and the copy is 18
    // wide, counted from -1.
    int x1 = static_cast<int>(std::ceil(phase_x + scale_x * source.width)) + 1;
    int y1 = static_cast<int>(std::ceil(phase_y + scale_y * source.height)) + 1;
    std::size_t bytes = std::size_t(x1 - x0) * std::size_t(y1 - y0) * sizeof(uint32_t);
    if (bytes > LargestBytes) {
        kept_.emplace(key, std::nullopt);
        return nullptr;
    }
    if (bytes_ + bytes > MostBytes) {
        // The whole cache is dropped rather than its oldest entries. A pointer returned earlier
        // dies with it, so a result must be used before the next call.
        kept_.clear();
        bytes_ = 0;
    }
    Surface image = MakeImage(x1 - x0, y1 - y0, x0, y0);
    Canvas canvas(*image);
    // The phase is the whole translation here, so the copy fits any whole position. No cache is
    // set on this canvas, and the drawing below goes to the direct path.
    canvas.transform = {scale_x, scale_y, phase_x, phase_y};
    DrawImage(canvas, source, 0, 0);
    bytes_ += bytes;
    return &*kept_.emplace(key, Resampled{std::move(image), x0, y0}).first->second;
}

void ComposeWithShadow(const Canvas &canvas, const Image &source, double dx, double dy, const Colour &colour)
{
    // A shadow moved by part of a pixel blends neighbouring alphas, which DrawShadow does in a
    // pass of its own, with the image over it. Whole offsets blend both in one walk.
    if (dx != std::floor(dx) || dy != std::floor(dy)) {
        DrawShadow(canvas, source, dx, dy, colour);
        ComposeImage(canvas, source);
        return;
    }
    uint32_t paint = colour.Premultiplied();
    int mx = int(dx), my = int(dy);
    IntRect own{source.left, source.top, source.width, source.height};
    IntRect shadow{source.left + mx, source.top + my, source.width, source.height};
    IntRect area = Intersection(canvas.clip, {own.x, own.y, own.width + std::max(mx, 0), own.height + std::max(my, 0)});
    for (int row = area.y; row < area.Bottom(); ++row) {
        uint32_t *to = canvas.image->At(area.x, row);
        bool own_row = row >= own.y && row < own.Bottom(), shadow_row = row >= shadow.y && row < shadow.Bottom();
        const uint32_t *own_pixels = own_row ? source.Row(row - own.y) : nullptr;
        const uint32_t *shadow_pixels = shadow_row ? source.Row(row - shadow.y) : nullptr;
        for (int column = area.x; column < area.Right(); ++column) {
            uint32_t pixel = own_pixels != nullptr && column >= own.x && column < own.Right()
                                 ? own_pixels[column - own.x]
                                 : 0;
            uint32_t &out = to[column - area.x];
            // An opaque pixel hides whatever lies below it, so its shadow is not worked out.
            if (pixel >> 24 == 0xFF) {
                out = pixel;
                continue;
            }
            // The shadow goes down first and the image's pixel over it. Only the source's alpha
            // shapes the shadow; the colour comes from the paint.
            if (shadow_pixels != nullptr && column >= shadow.x && column < shadow.Right())
                if (uint32_t coverage = shadow_pixels[column - shadow.x] >> 24)
                    out = Over(Scaled(paint, coverage), out);
            if (pixel != 0)
                out = Over(pixel, out);
        }
    }
}

// Replaces the target's pixels, clear ones included, where ComposeImage would blend. The source
// must not be the canvas's own image, because memcpy does not allow overlap.
void CopyPixels(const Canvas &canvas, const Image &source)
{
    IntRect common = Intersection(canvas.clip, {source.left, source.top, source.width, source.height});
    for (int row = common.y; row < common.Bottom(); ++row)
        std::memcpy(canvas.image->At(common.x, row), source.At(common.x, row),
                    std::size_t(common.width) * sizeof(uint32_t));
}

void ComposeImage(const Canvas &canvas, const Image &source)
{
    // The source's own left and top say where it goes; the canvas's transformation is not applied.
    IntRect common = Intersection(canvas.clip, {source.left, source.top, source.width, source.height});
    for (int row = common.y; row < common.Bottom(); ++row)
        ComposeRow(source.At(common.x, row), canvas.image->At(common.x, row), common.width);
}

// Overwrites without blending, so a clear colour erases the clip.
void Fill(const Canvas &canvas, uint32_t premultiplied)
{
    const IntRect &clip = canvas.clip;
    for (int row = clip.y; row < clip.Bottom(); ++row)
        std::fill_n(canvas.image->At(clip.x, row), clip.width, premultiplied);
}

void FillRectangle(const Canvas &canvas, double x, double y, double width, double height, const Colour &colour)
{
    const Affine &t = canvas.transform;
    double x0 = t.X(x), x1 = t.X(x + width), y0 = t.Y(y), y1 = t.Y(y + height);
    if (x1 < x0)
        std::swap(x0, x1);
    if (y1 < y0)
        std::swap(y0, y1);
    IntRect area = Intersection(canvas.PixelsOf(x, y, width, height), canvas.clip);
    uint32_t paint = colour.Premultiplied();
    // The length of the pixel that lies between the edges, from 0 to 1. Edges at 1.25 and 3.5
    // cover 0.75 of pixel 1, all of pixel 2 and 0.5 of pixel 3.
    auto cover = [](int pixel, double from, double to) {
        return std::max(0.0, std::min(to, pixel + 1.0) - std::max(from, double(pixel)));
    };
    // Horizontal cover is the same for each row, so it is worked out once and multiplied by the
    // row's own.
    std::vector<double> across(std::size_t(std::max(area.width, 0)));
    for (int column = 0; column < area.width; ++column)
        across[std::size_t(column)] = cover(area.x + column, x0, x1);
    for (int row = area.y; row < area.Bottom(); ++row) {
        double down = cover(row, y0, y1);
        uint32_t *to = canvas.image->At(area.x, row);
        for (int column = 0; column < area.width; ++column) {
            // A corner covered 0.75 across and 0.5 down gives 0.375 * 255 = 95.625, so 96. What
            // rounds to 0 is left alone.
            uint32_t coverage = static_cast<uint32_t>(std::lround(down * across[std::size_t(column)] * 255));
            if (coverage == 0)
                continue;
            uint32_t &pixel = to[column];
            pixel = Over(coverage == 255 ? paint : Scaled(paint, coverage), pixel);
        }
    }
}

void DrawMask(const Canvas &canvas, const uint8_t *mask, int mask_width, int mask_height, int x, int y,
              const Colour &colour)
{
    uint32_t paint = colour.Premultiplied();
    IntRect common = Intersection(canvas.clip, {x, y, mask_width, mask_height});
    for (int row = common.y; row < common.Bottom(); ++row) {
        // Mask rows are packed at mask_width bytes, as in GlyphMask. The offsets skip the rows and
        // columns that the clip cut off.
        const uint8_t *coverage = mask + std::size_t(row - y) * std::size_t(mask_width) + (common.x - x);
        uint32_t *to = canvas.image->At(common.x, row);
        for (int column = 0; column < common.width; ++column)
            if (coverage[column] != 0)
                to[column] = Over(coverage[column] == 255 ? paint : Scaled(paint, coverage[column]), to[column]);
    }
}

void DrawShadow(const Canvas &canvas, const Image &source, double dx, double dy, const Colour &colour)
{
    uint32_t paint = colour.Premultiplied();
    // One column and one row more than the source, because a shift by part of a pixel spreads each
    // edge over two pixels.
    IntRect reach{source.left + int(std::floor(dx)), source.top + int(std::floor(dy)), source.width + 1,
                  source.height + 1};
    IntRect area = Intersection(canvas.clip, reach);
    double whole_x = std::floor(dx), whole_y = std::floor(dy);
    // Bilinear weights of the four source pixels, in 1/4096ths.
    int fx = static_cast<int>(std::lround((dx - whole_x) * WeightOne));
    int fy = static_cast<int>(std::lround((dy - whole_y) * WeightOne));
    auto alpha = [&](int sx, int sy) -> int64_t {
        // Outside the source counts as clear, which lets the shadow's edges fade and allows reads
        // one pixel before the first.
        if (sx < 0 || sy < 0 || sx >= source.width || sy >= source.height)
            return 0;
        return source.Row(sy)[sx] >> 24;
    };
    // Tested on the rounded weights, so a shift too small to matter also takes this shorter way.
    if (fx == 0 && fy == 0) {
        // Moved by whole pixels: each pixel's shadow is one source pixel's alpha.
        IntRect moved = Intersection(canvas.clip, {source.left + int(whole_x), source.top + int(whole_y),
                                                   source.width, source.height});
        for (int row = moved.y; row < moved.Bottom(); ++row) {
            const uint32_t *from = source.At(moved.x - int(whole_x), row - int(whole_y));
            uint32_t *to = canvas.image->At(moved.x, row);
            for (int column = 0; column < moved.width; ++column)
                if (uint32_t coverage = from[column] >> 24)
                    to[column] = Over(Scaled(paint, coverage), to[column]);
        }
        return;
    }
    for (int row = area.y; row < area.Bottom(); ++row) {
        uint32_t *to = canvas.image->At(area.x, row);
        // Back from picture to source coordinates: the shift is undone first, then the source's
        // own position.
        int sy = row - int(whole_y) - source.top;
        for (int column = area.x; column < area.Right(); ++column) {
            int sx = column - int(whole_x) - source.left;
            // The pixel at offset (f) reads (1 - f) of the one it lands on and f of the one before.
            int64_t value = (alpha(sx, sy) * (WeightOne - fx) + alpha(sx - 1, sy) * fx) * (WeightOne - fy) +
                            (alpha(sx, sy - 1) * (WeightOne - fx) + alpha(sx - 1, sy - 1) * fx) * fy;
            // Both weights multiply the alpha, up to 255 * 4096 * 4096, which is more than a
            // signed 32-bit value holds; adding half before the shift rounds to nearest. With fx
            // 1024 and fy 0, an alpha of 200 here and 100 to the left gives 150 + 25 = 175.
            uint32_t coverage = static_cast<uint32_t>((value + (int64_t{1} << (2 * WeightBits - 1))) >>
                                                      (2 * WeightBits));
            if (coverage != 0)
                to[column - area.x] = Over(Scaled(paint, coverage), to[column - area.x]);
        }
    }
}

} // namespace bench::drawing
