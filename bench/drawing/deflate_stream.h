// One zlib stream compressed piece by piece, and the CRC that PNG chunks
// carry. Files are compressed by zlib everywhere: a picture drawn again must
// be written with the same bytes, and igzip's output was seen to vary now and
// then for the same input when several streams ran at once. Frames are
// compressed by ISA-L's igzip where the build has it (Linux: several times
// faster than zlib at its fastest levels), zlib elsewhere (the Windows build,
// whose cross compiler Debian gives zlib for).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace bench::drawing {

// How hard to compress: Fastest for frames encoded many times a second,
// Smaller for files that are kept (always by zlib, at its level 1).
enum class DeflateLevel { Fastest, Smaller };

// What a stream is: a whole zlib stream, or a piece of one compressed on its
// own (no header, no check): a piece ends byte-aligned with its last input,
// so that pieces compressed side by side, joined in order behind a zlib
// header and followed by the Adler-32 of all their input, make one stream.
enum class DeflateFraming { Zlib, Piece, LastPiece };

class DeflateStream {
public:
    explicit DeflateStream(DeflateLevel level);
    ~DeflateStream();
    DeflateStream(const DeflateStream &) = delete;
    DeflateStream &operator=(const DeflateStream &) = delete;

    // Starts a new stream; the compressor's tables are kept from the last.
    void Begin(DeflateFraming framing = DeflateFraming::Zlib);
    // Appends what `input` compresses to; `last` ends the stream or piece. Throws DrawingError.
    void Compress(const unsigned char *input, std::size_t size, bool last, std::vector<unsigned char> &output);

    // The name of the compressor this build uses at `level`.
    static const char *Name(DeflateLevel level);

private:
    struct State;
    std::unique_ptr<State> state_;
};

uint32_t Crc32(uint32_t crc, const unsigned char *data, std::size_t size);
// Adler-32 as zlib streams end with it (start from 1), and that of two
// pieces of data one after the other from each piece's own.
uint32_t Adler32(uint32_t adler, const unsigned char *data, std::size_t size);
inline uint32_t CombineAdler32(uint32_t first, uint32_t second, std::size_t second_size)
{
    // Both sums modulo 65521: the second piece's byte sum, and its running
    // sum moved on by the first piece's byte sum once for each of its bytes.
    constexpr uint32_t Base = 65521;
    auto length = static_cast<uint32_t>(second_size % Base);
    uint32_t sum = first & 0xFFFF, running = static_cast<uint32_t>((uint64_t{length} * sum) % Base);
    sum = (sum + (second & 0xFFFF) + Base - 1) % Base;
    running = (running + (first >> 16) + (second >> 16) + Base - length) % Base;
    return running << 16 | sum;
}

} // namespace bench::drawing
