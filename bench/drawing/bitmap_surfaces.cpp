#include "bench/drawing/bitmap_surfaces.h"

#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "bench/host/resource_script.h"

namespace bench::drawing {

Surface MakeImage(int width, int height)
{
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        throw DrawingError("cannot make a " + std::to_string(width) + " x " + std::to_string(height) +
                           " image: " + cairo_status_to_string(cairo_surface_status(surface.get())));
    return surface;
}

Surface CopyImage(cairo_surface_t *image)
{
    cairo_surface_flush(image);
    int height = cairo_image_surface_get_height(image);
    Surface copy = MakeImage(cairo_image_surface_get_width(image), height);
    // One format and width, so one stride.
    std::memcpy(cairo_image_surface_get_data(copy.get()), cairo_image_surface_get_data(image),
                static_cast<std::size_t>(cairo_image_surface_get_stride(image)) * height);
    cairo_surface_mark_dirty(copy.get());
    return copy;
}

Context MakeContext(cairo_surface_t *surface)
{
    Context context(cairo_create(surface));
    if (cairo_status(context.get()) != CAIRO_STATUS_SUCCESS)
        throw DrawingError(std::string("cannot draw: ") + cairo_status_to_string(cairo_status(context.get())));
    return context;
}

Surface MakeBitmapSurface(const Bitmap &bitmap)
{
    Surface surface = MakeImage(bitmap.width, bitmap.height);
    cairo_surface_flush(surface.get());
    unsigned char *data = cairo_image_surface_get_data(surface.get());
    int stride = cairo_image_surface_get_stride(surface.get());
    const Rgb *pixel = bitmap.pixels.data();
    for (int y = 0; y < bitmap.height; ++y) {
        auto *row = reinterpret_cast<uint32_t *>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < bitmap.width; ++x, ++pixel) {
            uint32_t rgb = static_cast<uint32_t>(pixel->red) << 16 | static_cast<uint32_t>(pixel->green) << 8 |
                           pixel->blue;
            // Opaque pixels need no premultiplying; transparent ones are all zero.
            row[x] = rgb == 0 ? 0u : 0xFF000000u | rgb;
        }
    }
    cairo_surface_mark_dirty(surface.get());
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

cairo_surface_t *BitmapSurfaces::Get(uint32_t id)
{
    auto found = surfaces_.find(id);
    if (found == surfaces_.end())
        found = surfaces_.emplace(id, MakeBitmapSurface(loader_(id))).first;
    return found->second.get();
}

} // namespace bench::drawing
