// The module's bitmaps as images, each made once and kept. Pure black
// (0, 0, 0) becomes transparent, every other colour opaque: near-black
// (1, 1, 1) is drawn.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "bench/drawing/image.h"
#include "bench/host/bitmap_file.h"

namespace bench::drawing {

// The host's transparency rule (TransparentBlackArgb) applied to one bitmap.
Surface MakeBitmapSurface(const Bitmap &bitmap);

class BitmapSurfaces {
public:
    // Returns the bitmap with this id, or throws DrawingError naming it.
    using Loader = std::function<Bitmap(uint32_t id)>;

    explicit BitmapSurfaces(Loader loader);
    // A source that makes the images itself, and tells a bitmap's size
    // without reading its pixels; both throw DrawingError naming the bitmap.
    struct Source {
        std::function<Surface(uint32_t id)> image;
        std::function<BitmapSize(uint32_t id)> size;
    };
    explicit BitmapSurfaces(Source source) : source_(std::move(source)) {}

    // Bitmaps as the resource script numbers them, read from their files.
    static BitmapSurfaces FromResourceScript(const std::filesystem::path &script);

    // The image of bitmap `id`, loaded on first use; throws DrawingError
    // (and tries again when next asked). Several threads may ask at once: a
    // bitmap is loaded once, the others waiting for it.
    const Image *Get(uint32_t id);
    // The size of bitmap `id`: its image's once loaded, else what the source
    // tells without loading it (kept), so that a picture is planned before
    // its bitmaps are read. Throws DrawingError.
    BitmapSize SizeOf(uint32_t id);

private:
    struct Entry {
        std::once_flag loaded;
        std::atomic<bool> ready{false}; // surface made
        Surface surface;
        std::exception_ptr error;
        std::optional<BitmapSize> size; // told by the source; under the mutex
    };
    std::shared_ptr<Entry> EntryOf(uint32_t id);

    Source source_;
    std::mutex mutex_;
    std::map<uint32_t, std::shared_ptr<Entry>> entries_;
};

} // namespace bench::drawing
