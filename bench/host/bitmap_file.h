// Windows device-independent bitmaps as the module's resources hold them:
// a 40-byte information header, uncompressed, 8 bits per pixel with a colour
// table or 24 bits without one. Read from a .bmp file (with its 14-byte file
// header) or from a bitmap resource's bytes (without it), into RGB pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/base/error.h"

namespace bench {

// A file or resource that is not such a bitmap; the message names the source
// and what was wrong.
class BitmapFileError : public BenchError {
public:
    explicit BitmapFileError(const std::string &message) : BenchError(message) {}
};

struct Rgb {
    uint8_t red;
    uint8_t green;
    uint8_t blue;

    friend bool operator==(const Rgb &, const Rgb &) = default;
};

// The information header's fields as stored.
struct BitmapInfo {
    uint32_t header_size;
    int32_t width;
    int32_t height; // positive: bottom-up rows
    uint16_t planes;
    uint16_t bits_per_pixel;
    uint32_t compression;
    uint32_t image_size;
    uint32_t colours_used;
};

struct Bitmap {
    BitmapInfo info;
    std::vector<Rgb> colour_table; // empty for 24-bit bitmaps
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels; // row by row, top row first

    const Rgb &At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// A .bmp file: file header, information header, colour table, rows.
// `largest_pixels` refuses a larger bitmap before its pixels are read.
Bitmap ReadBitmapFile(const std::filesystem::path &path);
Bitmap DecodeBitmapFile(std::span<const uint8_t> bytes, const std::string &source,
                        std::size_t largest_pixels = std::numeric_limits<std::size_t>::max());

struct BitmapSize {
    int width;
    int height;
};

// The size of a .bmp file from its first bytes (`head`: the file header and
// the information header, 54 bytes) and the file's size, checked as
// DecodeBitmapFile checks them, so that a picture can be planned before its
// bitmaps are read. Only the pixels themselves are left unchecked.
constexpr std::size_t BitmapFileHeadSize = 54;
BitmapSize PeekBitmapFile(std::span<const uint8_t> head, std::size_t file_size, const std::string &source);

// The host's transparency rule: pure black (0, 0, 0) is transparent, every
// other colour opaque (near-black (1, 1, 1) is drawn). As a 32-bit ARGB
// word (0xAARRGGBB): all zero, or the colour with alpha 255.
inline uint32_t TransparentBlackArgb(Rgb colour)
{
    uint32_t rgb = static_cast<uint32_t>(colour.red) << 16 | static_cast<uint32_t>(colour.green) << 8 | colour.blue;
    return rgb == 0 ? 0u : 0xFF000000u | rgb;
}

// A .bmp file decoded straight into such words, top row first, rows packed,
// into the `width` x `height` words that `place` returns. Throws as
// DecodeBitmapFile does, perhaps after some rows were written.
void DecodeBitmapFileArgb(std::span<const uint8_t> bytes, const std::string &source,
                          const std::function<uint32_t *(int width, int height)> &place);

// A bitmap resource's bytes: the same without the 14-byte file header.
Bitmap DecodeBitmapResource(std::span<const uint8_t> bytes, const std::string &source);

} // namespace bench
