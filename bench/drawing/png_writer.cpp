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
constexpr std::size_t LargestDataChunk = std::size_t{1} << 18;
// Scanlines converted at a time.
constexpr std::size_t RowBlockBytes = std::size_t{1} << 16;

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

// Straight colours of one row, as PNG stores them: unpremultiplied as
// cairo's own writer does, so that both give the same pixels back.
void StraightRow(unsigned char *out, const uint32_t *row, int width, bool opaque)
{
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
        out += opaque ? 3 : 4;
    }
}

} // namespace

PngEncoder::PngEncoder(PngCompression compression)
    : level_(LevelOf(compression)), filtered_(compression == PngCompression::File),
      level_buffer_(LevelBufferSize(level_))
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

    png_.assign(Signature, Signature + sizeof Signature);
    unsigned char header[13];
    for (int i = 0; i < 4; ++i) {
        header[i] = static_cast<unsigned char>(static_cast<uint32_t>(width) >> (24 - 8 * i));
        header[4 + i] = static_cast<unsigned char>(static_cast<uint32_t>(height) >> (24 - 8 * i));
    }
    const unsigned char rest[] = {8, opaque ? ColourRgb : ColourRgba, 0, 0, 0}; // depth, colour, methods
    std::memcpy(header + 8, rest, sizeof rest);
    PutChunk(png_, "IHDR", header, sizeof header);

    // One zlib stream over every scanline, fed a block of rows at a time and
    // cut into data chunks as it comes: memory for a block and the output.
    std::size_t row_bytes = 1 + (opaque ? 3 : 4) * static_cast<std::size_t>(width);
    int block_rows = static_cast<int>(std::max<std::size_t>(1, RowBlockBytes / row_bytes));
    lines_.resize(row_bytes * static_cast<std::size_t>(block_rows));
    chunk_.resize(LargestDataChunk);
    std::size_t filled = 0;
    isal_zstream stream;
    isal_deflate_init(&stream);
    stream.level = static_cast<uint32_t>(level_);
    stream.level_buf = level_buffer_.data();
    stream.level_buf_size = static_cast<uint32_t>(level_buffer_.size());
    stream.gzip_flag = IGZIP_ZLIB;
    stream.flush = NO_FLUSH;
    std::size_t length = row_bytes - 1;
    row_.assign(length, 0);
    above_.assign(length, 0); // the row above the first is zero
    for (int first = 0; first < height; first += block_rows) {
        int rows = std::min(block_rows, height - first);
        for (int y = first; y < first + rows; ++y) {
            StraightRow(row_.data(), reinterpret_cast<const uint32_t *>(data + static_cast<std::size_t>(y) * stride),
                        width, opaque);
            unsigned char *out = lines_.data() + row_bytes * static_cast<std::size_t>(y - first);
            // PNG's filter Up, each byte less the one above it: smoothly shaded
            // and flat areas, large pictures above all, compress far better.
            out[0] = filtered_ ? 2 : 0;
            if (filtered_) {
                for (std::size_t i = 0; i < length; ++i)
                    out[1 + i] = static_cast<unsigned char>(row_[i] - above_[i]);
            } else {
                std::memcpy(out + 1, row_.data(), length);
            }
            row_.swap(above_);
        }
        stream.next_in = lines_.data();
        stream.avail_in = static_cast<uint32_t>(row_bytes * static_cast<std::size_t>(rows));
        stream.end_of_stream = first + rows >= height ? 1 : 0;
        do {
            stream.next_out = chunk_.data() + filled;
            stream.avail_out = static_cast<uint32_t>(chunk_.size() - filled);
            int status = isal_deflate(&stream);
            if (status != COMP_OK)
                throw DrawingError("the picture could not be compressed (igzip status " + std::to_string(status) +
                                   ")");
            filled = chunk_.size() - stream.avail_out;
            if (filled == chunk_.size()) {
                PutChunk(png_, "IDAT", chunk_.data(), filled);
                filled = 0;
            }
        } while (stream.avail_in > 0 || (stream.end_of_stream && stream.internal_state.state != ZSTATE_END));
    }
    if (filled > 0)
        PutChunk(png_, "IDAT", chunk_.data(), filled);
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
