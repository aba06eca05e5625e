#include "bench/drawing/bitmap_surfaces.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <span>
#include <vector>

#include "bench/host/resource_script.h"

namespace bench::drawing {

Surface MakeBitmapSurface(const Bitmap &bitmap)
{
    Surface surface = MakeUnsetImage(bitmap.width, bitmap.height);
    const Rgb *pixel = bitmap.pixels.data();
    for (int y = 0; y < bitmap.height; ++y) {
        uint32_t *row = surface->Row(y);
        for (int x = 0; x < bitmap.width; ++x, ++pixel)
            row[x] = TransparentBlackArgb(*pixel); // opaque or all zero: premultiplied already
    }
    return surface;
}

namespace {

struct FileBytes {
    std::unique_ptr<uint8_t[]> bytes;
    std::size_t read = 0; // bytes read
    std::size_t size = 0; // the file's whole size

    std::span<const uint8_t> Span() const { return {bytes.get(), read}; }
};

// The first `most` bytes of the file (all of it by default), at once and
// into storage not cleared first: byte by byte, reading is slower than
// decoding.
FileBytes ReadFileBytes(const std::filesystem::path &path, std::size_t most = SIZE_MAX)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        throw BitmapFileError(path.string() + ": cannot open the bitmap file");
    FileBytes read;
    read.size = static_cast<std::size_t>(file.tellg());
    read.read = std::min(read.size, most);
    read.bytes.reset(new uint8_t[std::max<std::size_t>(read.read, 1)]);
    file.seekg(0);
    if (!file.read(reinterpret_cast<char *>(read.bytes.get()), static_cast<std::streamsize>(read.read)))
        throw BitmapFileError(path.string() + ": cannot read the bitmap file");
    return read;
}

} // namespace

BitmapSurfaces::BitmapSurfaces(Loader loader)
    : source_{[loader = std::move(loader)](uint32_t id) { return MakeBitmapSurface(loader(id)); }, nullptr}
{
}

BitmapSurfaces BitmapSurfaces::FromResourceScript(const std::filesystem::path &script_path)
{
    auto script = std::make_shared<ResourceScript>(ResourceScript::Load(script_path));
    // Reads bitmap `id`'s file with `read`, its errors named by the script's line.
    auto from_file = [script, script_path](uint32_t id, auto read) {
        const BitmapResource *resource = script->Find(id);
        if (resource == nullptr)
            throw DrawingError("bitmap " + std::to_string(id) + " is not in " + script_path.string());
        try {
            return read(resource->path);
        } catch (const BitmapFileError &error) {
            throw DrawingError("bitmap " + std::to_string(id) + " (" + script_path.string() + " line " +
                               std::to_string(resource->line) + "): " + error.what());
        }
    };
    Source source;
    source.image = [from_file](uint32_t id) {
        return from_file(id, [](const std::filesystem::path &path) {
            FileBytes file = ReadFileBytes(path);
            Surface surface;
            // Decoded straight into the image: no copy of the pixels on the way.
            DecodeBitmapFileArgb(file.Span(), path.string(), [&](int width, int height) {
                surface = MakeUnsetImage(width, height);
                return surface->pixels.data();
            });
            return surface;
        });
    };
    source.size = [from_file](uint32_t id) {
        return from_file(id, [](const std::filesystem::path &path) {
            FileBytes head = ReadFileBytes(path, BitmapFileHeadSize);
            return PeekBitmapFile(head.Span(), head.size, path.string());
        });
    };
    return BitmapSurfaces(std::move(source));
}

std::shared_ptr<BitmapSurfaces::Entry> BitmapSurfaces::EntryOf(uint32_t id)
{
    std::lock_guard lock(mutex_);
    std::shared_ptr<Entry> &kept = entries_[id];
    if (kept == nullptr)
        kept = std::make_shared<Entry>();
    return kept;
}

BitmapSize BitmapSurfaces::SizeOf(uint32_t id)
{
    if (source_.size == nullptr) {
        const Image *image = Get(id);
        return {image->width, image->height};
    }
    std::shared_ptr<Entry> entry = EntryOf(id);
    if (entry->ready)
        return {entry->surface->width, entry->surface->height};
    {
        std::lock_guard lock(mutex_);
        if (entry->size)
            return *entry->size;
    }
    BitmapSize size = source_.size(id);
    std::lock_guard lock(mutex_);
    entry->size = size;
    return size;
}

const Image *BitmapSurfaces::Get(uint32_t id)
{
    std::shared_ptr<Entry> entry = EntryOf(id);
    std::call_once(entry->loaded, [&] {
        try {
            entry->surface = source_.image(id);
            entry->ready = true;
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
