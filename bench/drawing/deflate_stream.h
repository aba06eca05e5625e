// One zlib stream compressed piece by piece, and the CRC that PNG chunks
// carry. Two builds of the same interface: ISA-L's igzip where the build has
// it (Linux: several times faster than zlib at its fastest levels), zlib
// elsewhere (the Windows build, whose cross compiler Debian gives zlib for).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace bench::drawing {

// How hard to compress: Fastest for frames encoded many times a second,
// Smaller for files that are kept.
enum class DeflateLevel { Fastest, Smaller };

class DeflateStream {
public:
    explicit DeflateStream(DeflateLevel level);
    ~DeflateStream();
    DeflateStream(const DeflateStream &) = delete;
    DeflateStream &operator=(const DeflateStream &) = delete;

    // Starts a new stream; the compressor's tables are kept from the last.
    void Begin();
    // Appends what `input` compresses to; `last` ends the stream. Throws DrawingError.
    void Compress(const unsigned char *input, std::size_t size, bool last, std::vector<unsigned char> &output);

    // The name of the compressor this build uses.
    static const char *Name();

private:
    struct State;
    std::unique_ptr<State> state_;
};

uint32_t Crc32(uint32_t crc, const unsigned char *data, std::size_t size);

} // namespace bench::drawing
