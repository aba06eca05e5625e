#include "bench/drawing/png_writer.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include <stb/stb_image.h>

#include "bench/drawing/parallel_tasks.h"
#include "bench/host/folder_files.h"

namespace bench::drawing {

namespace {

constexpr unsigned char Signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr unsigned char ColourRgb = 2, ColourRgba = 6;
// Long pictures are split over several data chunks, as readers expect.
constexpr std::size_t LargestDataChunk = std::size_t{1} << 18;
// Scanlines converted at a time.
constexpr std::size_t RowBlockBytes = std::size_t{1} << 16;
// A picture of at least this many blocks is compressed in pieces of
// PieceBlocks blocks side by side, a few pieces at a time.
constexpr int PiecesFrom = 32, PieceBlocks = 16, PiecesAtOnce = 8;

// Shifts from 24 down to 0 put the highest byte first whatever the machine's byte order: 13
// becomes 0, 0, 0, 13.
void PutBigEndian(std::vector<unsigned char> &out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

// The array reference admits only a four-letter literal with its closing zero, which is not
// written. The data must not lie inside `out`, which may reallocate while it grows.
void PutChunk(std::vector<unsigned char> &out, const char (&type)[5], const unsigned char *data, std::size_t size)
{
    PutBigEndian(out, static_cast<uint32_t>(size));
    // The checksum covers the type and the data but not the length, so the start is taken after
    // the length is written. It is an index because the inserts below may move the buffer.
    std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    PutBigEndian(out, Crc32(0, out.data() + start, size + 4));
}

bool EveryPixelOpaque(const Image &image)
{
    // Four alphas at a time, and an early answer at the first row that has a translucent pixel.
    const uint32_t *pixel = image.pixels.data();
    std::size_t count = image.pixels.size(), i = 0;
    while (i < count) {
        // A step is one row but at least four pixels, so that a picture one pixel wide still fills
        // the four lanes.
        std::size_t end = std::min(count, i + std::size_t(std::max(image.width, 4)));
        uint32_t all[4] = {0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u};
        for (; i + 4 <= end; i += 4)
            for (int lane = 0; lane < 4; ++lane)
                all[lane] &= pixel[i + std::size_t(lane)];
        // The pixels left over when a step is no multiple of four go into the first lane.
        for (; i < end; ++i)
            all[0] &= pixel[i];
        // The AND of the alphas is 0xFF only if each of them is: a single 0xFE among them gives
        // 0xFE.
        if ((all[0] & all[1] & all[2] & all[3]) >> 24 != 0xFF)
            return false;
    }
    return true;
}

// A pixel's red, green and blue as the bytes of a little-endian word (its
// top byte zero): the bytes reversed, alpha shifted out.
uint32_t RedGreenBlue(uint32_t pixel)
{
    // For 0xFF112233 this gives 0x332211FF, and the shift below leaves 0x00332211, whose bytes in
    // memory are 11, 22, 33, 00.
    uint32_t reversed = (pixel & 0xFF) << 24 | (pixel & 0xFF00) << 8 | (pixel >> 8 & 0xFF00) | pixel >> 24;
    return reversed >> 8;
}

// Straight colours of one row, as PNG stores them, each rounded to the nearest.
void StraightRow(unsigned char *__restrict out, const uint32_t *__restrict row, int width, bool opaque)
{
    if (opaque) {
        // Every alpha 255: the colours are straight already, only reordered,
        // four pixels at a time into three words.
        static_assert(std::endian::native == std::endian::little, "the words are stored as little-endian bytes");
        int x = 0;
        for (; x + 4 <= width; x += 4, out += 12) {
            uint32_t a = RedGreenBlue(row[x]), b = RedGreenBlue(row[x + 1]), c = RedGreenBlue(row[x + 2]),
                     d = RedGreenBlue(row[x + 3]);
            // The zero top byte of each colour leaves room for the next: the words hold R0 G0 B0
            // R1, then G1 B1 R2 G2, then B2 R3 G3 B3. Bits shifted past the top are meant to drop
            // off.
            uint32_t words[3] = {a | b << 24, b >> 8 | c << 16, c >> 16 | d << 8};
            std::memcpy(out, words, sizeof words);
        }
        // The last one to three pixels go byte by byte, since a whole group of words would run
        // past the end of the row.
        for (; x < width; ++x, out += 3) {
            uint32_t pixel = row[x];
            out[0] = static_cast<unsigned char>(pixel >> 16);
            out[1] = static_cast<unsigned char>(pixel >> 8);
            out[2] = static_cast<unsigned char>(pixel);
        }
        return;
    }
    for (int x = 0; x < width; ++x) {
        uint32_t pixel = row[x];
        uint32_t alpha = pixel >> 24, red = pixel >> 16 & 0xFF, green = pixel >> 8 & 0xFF, blue = pixel & 0xFF;
        // A fully transparent pixel has no colour to recover, and dividing by its alpha would be a
        // division by zero.
        if (alpha == 0) {
            red = green = blue = 0;
        } else if (alpha != 0xFF) {
            // Adding half the divisor rounds to the nearest: red 64 at alpha 128 gives (16320 +
            // 64) / 128 = 128. The result fits a byte only while no channel exceeds alpha, as
            // premultiplied pixels promise.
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

// Each byte less the one above it, eight bytes at a time: each byte's
// difference is taken with its top bit set aside, so that no borrow crosses
// into the next byte, and the top bit put back.
void SubtractRow(unsigned char *__restrict out, const unsigned char *__restrict row,
                 const unsigned char *__restrict above, std::size_t length)
{
    constexpr uint64_t High = 0x8080808080808080u;
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t a, b;
        std::memcpy(&a, row + i, 8);
        std::memcpy(&b, above + i, 8);
        // For 0x05 less 0x07 in one byte, 0x85 - 0x07 is 0x7E, and the XOR restores the top bit to
        // give 0xFE, which is 5 - 7 modulo 256.
        uint64_t difference = ((a | High) - (b & ~High)) ^ ((a ^ ~b) & High);
        std::memcpy(out + i, &difference, 8);
    }
    for (; i < length; ++i)
        out[i] = static_cast<unsigned char>(row[i] - above[i]);
}

} // namespace

// `tasks` is kept as a plain pointer and not owned, so the pool must outlive the encoder's last
// use of it.
PngEncoder::PngEncoder(PngCompression compression, TaskPool *tasks)
    : tasks_(tasks), level_(compression == PngCompression::LiveFrame ? DeflateLevel::Fastest : DeflateLevel::Smaller),
      filtered_(compression == PngCompression::File)
{
}

// Changes no member and works in the caller's `row` and `above`, so several pieces can run it at
// once. With the filter on, `above` must hold the colours of row `first` - 1, or zeros at the top
// of the picture; it is left holding the last row converted, ready for the next block.
void PngEncoder::ConvertRows(const Image &image, bool opaque, int first, int rows, unsigned char *out,
                             std::vector<unsigned char> &row, std::vector<unsigned char> &above) const
{
    std::size_t length = (opaque ? 3 : 4) * static_cast<std::size_t>(image.width);
    for (int y = first; y < first + rows; ++y, out += length + 1) {
        // PNG's filter Up, each byte less the one above it: smoothly shaded
        // and flat areas, large pictures above all, compress far better.
        out[0] = filtered_ ? 2 : 0;
        if (filtered_) {
            StraightRow(row.data(), image.Row(y), image.width, opaque);
            SubtractRow(out + 1, row.data(), above.data(), length);
            // The row just converted becomes the one above without a copy, and the older buffer is
            // overwritten by the next row.
            row.swap(above);
        } else {
            StraightRow(out + 1, image.Row(y), image.width, opaque);
        }
    }
}

void PngEncoder::PutData(const unsigned char *data, std::size_t size, bool last)
{
    // The single-stream route has the compressor append to compressed_ directly and calls this
    // with no data, just to cut chunks.
    if (size > 0)
        compressed_.insert(compressed_.end(), data, data + size);
    // Whole chunks as they fill, so that the compressed picture is never held twice.
    std::size_t whole = last ? compressed_.size() : compressed_.size() / LargestDataChunk * LargestDataChunk;
    // With 600000 bytes waiting, two chunks of 262144 go out and 75712 bytes stay; when `last` is
    // set, they follow as a third, shorter chunk.
    for (std::size_t at = 0; at < whole; at += LargestDataChunk)
        PutChunk(png_, "IDAT", compressed_.data() + at, std::min(LargestDataChunk, whole - at));
    compressed_.erase(compressed_.begin(), compressed_.begin() + static_cast<std::ptrdiff_t>(whole));
}

// A pool passed to the constructor wins; otherwise one is made at the first large picture and
// kept. It is called from the encoding thread, not from inside a task, so making the pool needs no
// lock.
TaskPool &PngEncoder::Tasks()
{
    if (tasks_ != nullptr)
        return *tasks_;
    if (own_tasks_ == nullptr)
        own_tasks_ = std::make_unique<TaskPool>();
    return *own_tasks_;
}

void PngEncoder::CompressInPieces(const Image &image, bool opaque, int block_rows)
{
    std::size_t row_bytes = 1 + (opaque ? 3 : 4) * static_cast<std::size_t>(image.width);
    int piece_rows = block_rows * PieceBlocks;
    // Rounded up, so the last piece may be short. An opaque 1920 by 1080 picture has 5761 bytes a
    // row, 11 rows a block and 176 rows a piece: seven pieces, the last of 24 rows.
    int pieces = (image.height + piece_rows - 1) / piece_rows;
    struct Piece {
        std::vector<unsigned char> compressed;
        // Adler-32 starts from 1, the checksum of no bytes.
        uint32_t adler = 1;
        std::size_t size = 0;
    };
    // The zlib header (deflate, 32 KiB window, no dictionary, fastest), then the pieces.
    const unsigned char header[] = {0x78, 0x01};
    // An Encode that threw halfway may have left bytes here, which must not enter this stream.
    compressed_.clear();
    PutData(header, sizeof header, false);
    uint32_t adler = 1;
    // Sized before any task starts, so that tasks fill their own slots and the vector itself never
    // moves under them.
    piece_streams_.resize(std::size_t(std::min(PiecesAtOnce, pieces)));
    // Going a batch at a time bounds how much compressed output waits to be joined.
    for (int first = 0; first < pieces; first += PiecesAtOnce) {
        std::vector<Piece> done(std::size_t(std::min(PiecesAtOnce, pieces - first)));
        // `at` selects both the result and the compressor, so no two tasks of a batch share
        // either.
        Tasks().Run(done.size(), [&](std::size_t at) {
            int piece = first + int(at), top = piece * piece_rows, bottom = std::min(image.height, top + piece_rows);
            if (piece_streams_[at] == nullptr)
                piece_streams_[at] = std::make_unique<DeflateStream>(level_);
            DeflateStream &deflate = *piece_streams_[at];
            // The test uses the index within the whole picture, not the batch, so exactly one
            // piece is framed as the last.
            deflate.Begin(piece + 1 == pieces ? DeflateFraming::LastPiece : DeflateFraming::Piece);
            std::size_t length = row_bytes - 1;
            // Each task has buffers of its own; row_, above_ and lines_ would be shared between
            // threads.
            std::vector<unsigned char> row(length, 0), above(length, 0), lines(row_bytes * std::size_t(block_rows));
            if (top > 0) // the row above the piece's first, as the filter reads it
                StraightRow(above.data(), image.Row(top - 1), image.width, opaque);
            Piece &out = done[at];
            for (int y = top; y < bottom; y += block_rows) {
                int rows = std::min(block_rows, bottom - y);
                std::size_t size = row_bytes * std::size_t(rows);
                ConvertRows(image, opaque, y, rows, lines.data(), row, above);
                // The checksum is taken over the scanlines before compression, filter bytes
                // included, and the size is kept because combining checksums needs the length of
                // the later part.
                out.adler = Adler32(out.adler, lines.data(), size);
                out.size += size;
                deflate.Compress(lines.data(), size, y + rows >= bottom, out.compressed);
            }
        });
        // Both the checksum and the stream depend on order, so pieces are joined from top to
        // bottom whichever finished first.
        for (const Piece &piece : done) {
            adler = CombineAdler32(adler, piece.adler, piece.size);
            PutData(piece.compressed.data(), piece.compressed.size(), false);
        }
    }
    const unsigned char check[] = {static_cast<unsigned char>(adler >> 24), static_cast<unsigned char>(adler >> 16),
                                   static_cast<unsigned char>(adler >> 8), static_cast<unsigned char>(adler)};
    // The zlib stream ends with its checksum, highest byte first; `last` also sends out whatever
    // is still short of a full chunk.
    PutData(check, sizeof check, true);
}

const std::vector<unsigned char> &PngEncoder::Encode(const Image &image)
{
    int width = image.width, height = image.height;
    // The pixel count is multiplied as size_t rather than int, and a buffer that disagrees with
    // the dimensions is refused before any row is read.
    if (width <= 0 || height <= 0 || image.pixels.size() != std::size_t(width) * std::size_t(height))
        throw DrawingError("an empty image cannot be written as PNG");
    // Decided once for the whole picture, because the header names a single colour type for all
    // rows.
    bool opaque = EveryPixelOpaque(image);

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
    // A row longer than a block would give zero rows, so at least one is taken.
    int block_rows = static_cast<int>(std::max<std::size_t>(1, RowBlockBytes / row_bytes));
    // With the 11-row blocks of an opaque picture 1920 wide, pieces are used from 342 rows on.
    if ((height + block_rows - 1) / block_rows >= PiecesFrom) {
        CompressInPieces(image, opaque, block_rows);
    } else {
        lines_.resize(row_bytes * static_cast<std::size_t>(block_rows));
        compressed_.clear();
        if (deflate_ == nullptr)
            deflate_ = std::make_unique<DeflateStream>(level_);
        deflate_->Begin();
        // Reassigned for every picture, since the width or the colour type may have changed and
        // the filter must not see the previous picture's last row.
        row_.assign(row_bytes - 1, 0);
        above_.assign(row_bytes - 1, 0); // the row above the first is zero
        for (int first = 0; first < height; first += block_rows) {
            int rows = std::min(block_rows, height - first);
            ConvertRows(image, opaque, first, rows, lines_.data(), row_, above_);
            bool last = first + rows >= height;
            deflate_->Compress(lines_.data(), row_bytes * static_cast<std::size_t>(rows), last, compressed_);
            PutData(nullptr, 0, last);
        }
    }
    PutChunk(png_, "IEND", nullptr, 0);
    return png_;
}

// The area is cut to the image first, so the result can hold fewer rows or columns than were asked
// for. Alpha is written even when the picture is opaque: four bytes a pixel throughout.
std::string StraightRgba(const Image &image, const IntRect &area)
{
    IntRect inside = Intersection(area, {0, 0, image.width, image.height});
    std::size_t row_bytes = std::size_t(inside.width) * 4;
    std::string bytes(row_bytes * std::size_t(inside.height), '\0');
    auto *out = reinterpret_cast<unsigned char *>(bytes.data());
    for (int y = inside.y; y < inside.Bottom(); ++y, out += row_bytes)
        StraightRow(out, image.Row(y) + inside.x, inside.width, false);
    return bytes;
}

// The return by value copies the bytes before the temporary encoder that owns them is destroyed.
std::vector<unsigned char> EncodePng(const Image &image, PngCompression compression)
{
    return PngEncoder(compression).Encode(image);
}

Surface ReadPng(const std::vector<unsigned char> &png, const std::string &name)
{
    int width = 0, height = 0, channels = 0;
    // Asking for four channels makes stb_image supply alpha even where the file has none; the
    // deleter frees its buffer also when an exception leaves the function.
    std::unique_ptr<unsigned char, void (*)(void *)> pixels(
        stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &width, &height, &channels, 4),
        stbi_image_free);
    if (pixels == nullptr)
        throw DrawingError(name + " is not a PNG picture that can be read: " + stbi_failure_reason());
    Surface image = MakeUnsetImage(width, height);
    const unsigned char *from = pixels.get();
    for (uint32_t &pixel : image->pixels) {
        uint32_t alpha = from[3];
        auto premultiplied = [alpha](uint32_t channel) { return alpha == 255 ? channel : Divide255(channel * alpha); };
        pixel = alpha << 24 | premultiplied(from[0]) << 16 | premultiplied(from[1]) << 8 | premultiplied(from[2]);
        from += 4;
    }
    return image;
}

Surface ReadPngFile(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw DrawingError("cannot open " + file.string());
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ReadPng(bytes, file.string());
}

void WritePng(PngEncoder &encoder, const Image &image, const std::filesystem::path &file)
{
    const std::vector<unsigned char> &png = encoder.Encode(image);
    std::error_code error;
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), error);
    if (error)
        throw DrawingError("cannot make the directory " + file.parent_path().string() + ": " + error.message());
    // Renamed over the name: a link standing there is replaced, not written through.
    std::string problem = WriteFileByRename(file, png);
    if (!problem.empty())
        throw DrawingError("cannot write " + file.string() + ": " + problem);
}

void WritePng(const Image &image, const std::filesystem::path &file, PngCompression compression)
{
    PngEncoder encoder(compression);
    WritePng(encoder, image, file);
}

} // namespace bench::drawing
