#include "bench/drawing/png_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include "bench/drawing/cairo_handles.h"

namespace bench::drawing {

namespace {

constexpr unsigned char Signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr unsigned char ColourRgb = 2, ColourRgba = 6;
// Long pictures are split over several data chunks, as readers expect.
constexpr std::size_t LargestDataChunk = std::size_t{1} << 20;

// igzip's levels: 1 is its fastest with real matching, 2 a little smaller.
int LevelOf(PngCompression compression)
{
    switch (compression) {
    case PngCompression::LiveFrame: return 1;
    case PngCompression::File: return 2;
    }
    return 2;
}

std::size_t LevelBufferSize(int level) { return level == 1 ? ISAL_DEF_LVL1_DEFAULT : ISAL_DEF_LVL2_DEFAULT; }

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
    PutBigEndian(out, crc32_gzip_refl(0, out.data() + start, size + 4));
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
void PutScanlines(std::vector<unsigned char> &lines, const unsigned char *data, int width, int height, int stride,
                  bool opaque)
{
    std::size_t channels = opaque ? 3 : 4;
    std::size_t row_bytes = 1 + channels * static_cast<std::size_t>(width);
    lines.resize(row_bytes * static_cast<std::size_t>(height));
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
}

} // namespace

PngEncoder::PngEncoder(PngCompression compression)
    : level_(LevelOf(compression)), level_buffer_(LevelBufferSize(level_))
{
}

const std::vector<unsigned char> &PngEncoder::Encode(cairo_surface_t *image)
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
    PutScanlines(lines_, data, width, height, stride, opaque);

    // A zlib stream, as PNG wants it. Only what the compressor writes is
    // touched: no zeroing of the room it gets.
    if (lines_.size() > UINT32_MAX / 2)
        throw DrawingError("the picture is too large for one PNG");
    std::size_t room = lines_.size() + lines_.size() / 8 + 1024;
    std::size_t packed_size = 0;
    for (;;) {
        if (room > packed_capacity_) {
            packed_ = std::make_unique_for_overwrite<unsigned char[]>(room);
            packed_capacity_ = room;
        }
        isal_zstream stream;
        isal_deflate_stateless_init(&stream);
        stream.level = static_cast<uint32_t>(level_);
        stream.level_buf = level_buffer_.data();
        stream.level_buf_size = static_cast<uint32_t>(level_buffer_.size());
        stream.gzip_flag = IGZIP_ZLIB;
        stream.end_of_stream = 1;
        stream.flush = NO_FLUSH;
        stream.next_in = lines_.data();
        stream.avail_in = static_cast<uint32_t>(lines_.size());
        stream.next_out = packed_.get();
        stream.avail_out = static_cast<uint32_t>(room);
        int status = isal_deflate_stateless(&stream);
        if (status == COMP_OK) {
            packed_size = stream.total_out;
            break;
        }
        if (status != STATELESS_OVERFLOW || room > UINT32_MAX / 2)
            throw DrawingError("the picture could not be compressed (igzip status " + std::to_string(status) + ")");
        room *= 2;
    }

    png_.assign(Signature, Signature + sizeof Signature);
    png_.reserve(packed_size + packed_size / LargestDataChunk * 12 + 64);
    unsigned char header[13];
    for (int i = 0; i < 4; ++i) {
        header[i] = static_cast<unsigned char>(static_cast<uint32_t>(width) >> (24 - 8 * i));
        header[4 + i] = static_cast<unsigned char>(static_cast<uint32_t>(height) >> (24 - 8 * i));
    }
    const unsigned char rest[] = {8, opaque ? ColourRgb : ColourRgba, 0, 0, 0}; // depth, colour, methods
    std::memcpy(header + 8, rest, sizeof rest);
    PutChunk(png_, "IHDR", header, sizeof header);
    for (std::size_t start = 0; start < packed_size; start += LargestDataChunk)
        PutChunk(png_, "IDAT", packed_.get() + start, std::min(LargestDataChunk, packed_size - start));
    PutChunk(png_, "IEND", nullptr, 0);
    return png_;
}

std::vector<unsigned char> EncodePng(cairo_surface_t *image, PngCompression compression)
{
    return PngEncoder(compression).Encode(image);
}

void WritePng(PngEncoder &encoder, cairo_surface_t *image, const std::filesystem::path &file)
{
    const std::vector<unsigned char> &png = encoder.Encode(image);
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

void WritePng(cairo_surface_t *image, const std::filesystem::path &file, PngCompression compression)
{
    PngEncoder encoder(compression);
    WritePng(encoder, image, file);
}

} // namespace bench::drawing
