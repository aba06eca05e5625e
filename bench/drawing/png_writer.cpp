#include "bench/drawing/png_writer.h"

#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include <libdeflate.h>

#include "bench/drawing/cairo_handles.h"

namespace bench::drawing {

namespace {

constexpr unsigned char Signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr unsigned char ColourRgb = 2, ColourRgba = 6;
// Long pictures are split over several data chunks, as readers expect.
constexpr std::size_t LargestDataChunk = std::size_t{1} << 20;

int LevelOf(PngCompression compression)
{
    switch (compression) {
    case PngCompression::LiveFrame: return 1;
    case PngCompression::File: return 6;
    }
    return 6;
}

void PutBigEndian(std::vector<unsigned char> &out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

void PutChunk(std::vector<unsigned char> &out, const char (&type)[5], const unsigned char *data, std::size_t size)
{
    PutBigEndian(out, static_cast<uint32_t>(size));
    std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    PutBigEndian(out, libdeflate_crc32(0, out.data() + start, size + 4));
}

bool EveryPixelOpaque(const unsigned char *data, int width, int height, int stride)
{
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<const uint32_t *>(data + static_cast<std::size_t>(y) * stride);
        uint32_t all = 0xFF000000u;
        for (int x = 0; x < width; ++x)
            all &= row[x];
        if (all != 0xFF000000u)
            return false;
    }
    return true;
}

// Scanlines as PNG stores them: a filter byte (none) and straight colours.
// Unpremultiplied as cairo's own writer does, so that both give one file.
std::vector<unsigned char> Scanlines(const unsigned char *data, int width, int height, int stride, bool opaque)
{
    std::size_t channels = opaque ? 3 : 4;
    std::size_t row_bytes = 1 + channels * static_cast<std::size_t>(width);
    std::vector<unsigned char> lines(row_bytes * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<const uint32_t *>(data + static_cast<std::size_t>(y) * stride);
        unsigned char *out = lines.data() + row_bytes * static_cast<std::size_t>(y);
        *out++ = 0;
        for (int x = 0; x < width; ++x) {
            uint32_t pixel = row[x];
            uint32_t alpha = pixel >> 24, red = pixel >> 16 & 0xFF, green = pixel >> 8 & 0xFF, blue = pixel & 0xFF;
            if (alpha == 0) {
                red = green = blue = 0;
            } else if (alpha != 0xFF) {
                red = (red * 0xFF + alpha / 2) / alpha;
                green = (green * 0xFF + alpha / 2) / alpha;
                blue = (blue * 0xFF + alpha / 2) / alpha;
            }
            out[0] = static_cast<unsigned char>(red);
            out[1] = static_cast<unsigned char>(green);
            out[2] = static_cast<unsigned char>(blue);
            if (!opaque)
                out[3] = static_cast<unsigned char>(alpha);
            out += channels;
        }
    }
    return lines;
}

struct CompressorRelease {
    void operator()(libdeflate_compressor *compressor) const { libdeflate_free_compressor(compressor); }
};

} // namespace

std::vector<unsigned char> EncodePng(cairo_surface_t *image, PngCompression compression)
{
    if (cairo_surface_get_type(image) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(image) != CAIRO_FORMAT_ARGB32)
        throw DrawingError("only ARGB images can be written as PNG");
    cairo_surface_flush(image);
    int width = cairo_image_surface_get_width(image), height = cairo_image_surface_get_height(image);
    int stride = cairo_image_surface_get_stride(image);
    const unsigned char *data = cairo_image_surface_get_data(image);
    if (width <= 0 || height <= 0 || data == nullptr)
        throw DrawingError("an empty image cannot be written as PNG");
    bool opaque = EveryPixelOpaque(data, width, height, stride);
    std::vector<unsigned char> lines = Scanlines(data, width, height, stride, opaque);

    std::unique_ptr<libdeflate_compressor, CompressorRelease> compressor(
        libdeflate_alloc_compressor(LevelOf(compression)));
    if (compressor == nullptr)
        throw DrawingError("out of memory for the PNG compressor");
    std::vector<unsigned char> packed(libdeflate_zlib_compress_bound(compressor.get(), lines.size()));
    std::size_t packed_size =
        libdeflate_zlib_compress(compressor.get(), lines.data(), lines.size(), packed.data(), packed.size());
    if (packed_size == 0)
        throw DrawingError("the PNG data did not fit its bound");

    std::vector<unsigned char> png(Signature, Signature + sizeof Signature);
    png.reserve(packed_size + packed_size / LargestDataChunk * 12 + 64);
    std::vector<unsigned char> header;
    PutBigEndian(header, static_cast<uint32_t>(width));
    PutBigEndian(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, opaque ? ColourRgb : ColourRgba, 0, 0, 0});
    PutChunk(png, "IHDR", header.data(), header.size());
    for (std::size_t start = 0; start < packed_size; start += LargestDataChunk)
        PutChunk(png, "IDAT", packed.data() + start, std::min(LargestDataChunk, packed_size - start));
    PutChunk(png, "IEND", nullptr, 0);
    return png;
}

void WritePng(cairo_surface_t *image, const std::filesystem::path &file, PngCompression compression)
{
    std::vector<unsigned char> png = EncodePng(image, compression);
    std::error_code error;
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), error);
    if (error)
        throw DrawingError("cannot make the directory " + file.parent_path().string() + ": " + error.message());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(png.data()), static_cast<std::streamsize>(png.size()));
    out.close();
    if (!out)
        throw DrawingError("cannot write " + file.string() + ": " + std::strerror(errno));
}

} // namespace bench::drawing
