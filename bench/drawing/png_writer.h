// Pictures as PNG, in memory or as files. Pixels are cairo's premultiplied
// ARGB; the PNG holds them straight, as RGB when every pixel is opaque and as
// RGBA otherwise, so that reading one back gives the same image.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include <cairo.h>

namespace bench::drawing {

// How hard to compress: a live frame is encoded many times a second and read
// once; a file is kept.
enum class PngCompression {
    LiveFrame, // fastest
    File,      // smaller, still fast
};

std::vector<unsigned char> EncodePng(cairo_surface_t *image, PngCompression compression);

// Writes the image as a PNG file, making its directory if needed; throws
// DrawingError naming the file.
void WritePng(cairo_surface_t *image, const std::filesystem::path &file,
              PngCompression compression = PngCompression::File);

} // namespace bench::drawing
