// Pictures as PNG, in memory or as files. Pixels are cairo's premultiplied
// ARGB; the PNG holds them straight, as RGB when every pixel is opaque and as
// RGBA otherwise, unpremultiplied as cairo's own writer does, so that both
// read back the same.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include <cairo.h>

namespace bench::drawing {

// How hard to compress: a live frame is encoded many times a second and read
// once; a file is kept.
enum class PngCompression {
    LiveFrame, // fastest: rows as they are, igzip's fastest level
    File,      // smaller: rows filtered (Up), igzip's next level
};

// Keeps its compressor and buffers from one picture to the next, so that
// encoding frame after frame allocates nothing once they have grown.
class PngEncoder {
public:
    explicit PngEncoder(PngCompression compression);

    // The PNG of an ARGB image, valid until the next call; throws DrawingError.
    const std::vector<unsigned char> &Encode(cairo_surface_t *image);

private:
    int level_;
    bool filtered_; // rows filtered for size
    std::vector<unsigned char> level_buffer_; // the compressor's tables
    std::vector<unsigned char> row_, above_; // straight colours of this row and the one above
    std::vector<unsigned char> lines_, chunk_, png_;
};

std::vector<unsigned char> EncodePng(cairo_surface_t *image, PngCompression compression);

// Writes the image as a PNG file, making its directory if needed; throws
// DrawingError naming the file.
void WritePng(PngEncoder &encoder, cairo_surface_t *image, const std::filesystem::path &file);
void WritePng(cairo_surface_t *image, const std::filesystem::path &file,
              PngCompression compression = PngCompression::File);

} // namespace bench::drawing
