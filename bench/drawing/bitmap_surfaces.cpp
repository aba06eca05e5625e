#include "bench/drawing/bitmap_surfaces.h"

#include <fstream>
#include <memory>
#include <vector>

#include "bench/host/resource_script.h"

namespace bench::drawing {

Surface MakeBitmapSurface(const Bitmap &bitmap)
{
    Surface surface = MakeUnsetImage(bitmap.width, bitmap.height);
    const Rgb *pixel = bitmap.pixels.data();
    for (int y = 0; y < bitmap.height; ++y) {
        uint32_t *row = surface->Row(y);
        for (int x = 0; x < bitmap.width; ++x, ++pixel) {
            uint32_t rgb = static_cast<uint32_t>(pixel->red) << 16 | static_cast<uint32_t>(pixel->green) << 8 |
                           pixel->blue;
            // Opaque pixels need no premultiplying; transparent ones are all zero.
            row[x] = rgb == 0 ? 0u : 0xFF000000u | rgb;
        }
    }
    return surface;
}

namespace {

// The whole file at once: byte by byte, reading is slower than decoding.
Bitmap ReadBitmap(const std::filesystem::path &path)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        throw BitmapFileError(path.string() + ": cannot open the bitmap file");
    std::vector<uint8_t> bytes(static_cast<std::size_t>(file.tellg()));
    file.seekg(0);
    if (!file.read(reinterpret_cast<char *>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        throw BitmapFileError(path.string() + ": cannot read the bitmap file");
    return DecodeBitmapFile(bytes, path.string());
}

} // namespace

BitmapSurfaces BitmapSurfaces::FromResourceScript(const std::filesystem::path &script_path)
{
    auto script = std::make_shared<ResourceScript>(ResourceScript::Load(script_path));
    return BitmapSurfaces([script, script_path](uint32_t id) {
        const BitmapResource *resource = script->Find(id);
        if (resource == nullptr)
            throw DrawingError("bitmap " + std::to_string(id) + " is not in " + script_path.string());
        try {
            return ReadBitmap(resource->path);
        } catch (const BitmapFileError &error) {
            throw DrawingError("bitmap " + std::to_string(id) + " (" + script_path.string() + " line " +
                               std::to_string(resource->line) + "): " + error.what());
        }
    });
}

const Image *BitmapSurfaces::Get(uint32_t id)
{
    std::shared_ptr<Entry> entry;
    {
        std::lock_guard lock(mutex_);
        std::shared_ptr<Entry> &kept = entries_[id];
        if (kept == nullptr)
            kept = std::make_shared<Entry>();
        entry = kept;
    }
    std::call_once(entry->loaded, [&] {
        try {
            entry->surface = MakeBitmapSurface(loader_(id));
        } catch (...) {
            entry->error = std::current_exception();
        }
    });
    if (entry->error != nullptr) {
        // Forgotten, so that the next time asks the loader again.
        std::lock_guard lock(mutex_);
        auto found = entries_.find(id);
        if (found != entries_.end() && found->second == entry)
            entries_.erase(found);
        std::rethrow_exception(entry->error);
    }
    return entry->surface.get();
}

} // namespace bench::drawing
