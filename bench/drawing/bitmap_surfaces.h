// The module's bitmaps as images, each made once and kept. Pure black
// (0, 0, 0) becomes transparent, every other colour opaque: near-black
// (1, 1, 1) is drawn.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <exception>
#include <map>
#include <memory>
#include <mutex>

#include "bench/drawing/image.h"
#include "bench/host/bitmap_file.h"

namespace bench::drawing {

// The host's transparency rule applied to one bitmap.
Surface MakeBitmapSurface(const Bitmap &bitmap);

class BitmapSurfaces {
public:
    // Returns the bitmap with this id, or throws DrawingError naming it.
    using Loader = std::function<Bitmap(uint32_t id)>;

    explicit BitmapSurfaces(Loader loader) : loader_(std::move(loader)) {}

    // Bitmaps as the resource script numbers them, read from their files.
    static BitmapSurfaces FromResourceScript(const std::filesystem::path &script);

    // The image of bitmap `id`, loaded on first use; throws DrawingError
    // (and tries again when next asked). Several threads may ask at once: a
    // bitmap is loaded once, the others waiting for it.
    const Image *Get(uint32_t id);

private:
    struct Entry {
        std::once_flag loaded;
        Surface surface;
        std::exception_ptr error;
    };

    Loader loader_;
    std::mutex mutex_;
    std::map<uint32_t, std::shared_ptr<Entry>> entries_;
};

} // namespace bench::drawing
