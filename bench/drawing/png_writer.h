// Pictures as PNG, in memory or as files. Pixels are premultiplied ARGB; the
// PNG holds them straight, as RGB when every pixel is opaque and as RGBA
// otherwise, each channel rounded to the nearest, so that ReadPng gives the
// same pixels back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/drawing/deflate_stream.h"
#include "bench/drawing/image.h"
#include "bench/drawing/parallel_tasks.h"

namespace bench::drawing {

// How hard to compress: a live frame is encoded many times a second and read
// once; a file is kept.
enum class PngCompression {
    LiveFrame, // fastest: rows as they are, the compressor's fastest level
    File,      // smaller: rows filtered (Up), the compressor's next level
};

// Keeps its compressor and buffers from one picture to the next, so that
// encoding frame after frame allocates nothing once they have grown.
class PngEncoder {
public:
    // A large picture is compressed in pieces side by side on `tasks`, or
    // on threads of the encoder's own.
    explicit PngEncoder(PngCompression compression, TaskPool *tasks = nullptr);

    // The PNG of an ARGB image, valid until the next call; throws DrawingError.
    const std::vector<unsigned char> &Encode(const Image &image);

private:
    // `rows` scanlines from `first` into `out`, each its filter byte and
    // bytes; `row` and `above` hold the straight colours of the last two.
    void ConvertRows(const Image &image, bool opaque, int first, int rows, unsigned char *out,
                     std::vector<unsigned char> &row, std::vector<unsigned char> &above) const;
    // Compressed bytes as they come, cut into data chunks; `last` puts out the rest.
    void PutData(const unsigned char *data, std::size_t size, bool last);
    // A large picture's scanlines in pieces compressed side by side.
    void CompressInPieces(const Image &image, bool opaque, int block_rows);

    TaskPool &Tasks();

    TaskPool *tasks_;
    std::unique_ptr<TaskPool> own_tasks_; // made when first needed
    DeflateLevel level_;
    // Compressors made when first needed (each holds some hundreds of KiB):
    // one for a whole picture, one for each piece compressed at once.
    std::unique_ptr<DeflateStream> deflate_;
    std::vector<std::unique_ptr<DeflateStream>> piece_streams_;
    bool filtered_; // rows filtered for size
    std::vector<unsigned char> row_, above_; // straight colours of this row and the one above
    std::vector<unsigned char> lines_, compressed_, png_;
};

std::vector<unsigned char> EncodePng(const Image &image, PngCompression compression);

// The straight RGBA bytes of `area` of the image, row after row, each channel
// as a PNG of the image holds it.
std::string StraightRgba(const Image &image, const IntRect &area);

// A PNG file's pixels, premultiplied; throws DrawingError naming `name`.
Surface ReadPng(const std::vector<unsigned char> &png, const std::string &name);
Surface ReadPngFile(const std::filesystem::path &file);

// Writes the image as a PNG file, making its directory if needed: a new
// file renamed over the name, so that a link there is replaced, never
// written through (host/folder_files.h). Throws DrawingError naming the file.
void WritePng(PngEncoder &encoder, const Image &image, const std::filesystem::path &file);
void WritePng(const Image &image, const std::filesystem::path &file,
              PngCompression compression = PngCompression::File);

} // namespace bench::drawing
