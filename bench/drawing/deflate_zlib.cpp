#include <memory>

#include <zlib.h>

#include "bench/drawing/deflate_stream.h"
#include "bench/drawing/zlib_deflate.h"

namespace bench::drawing {

struct DeflateStream::State {
    explicit State(int level) : zlib(level) {}
    ZlibDeflate zlib;
};

// zlib's fastest level for frames and files alike, as on Linux's files.
DeflateStream::DeflateStream(DeflateLevel) : state_(std::make_unique<State>(1)) {}

DeflateStream::~DeflateStream() = default;

const char *DeflateStream::Name(DeflateLevel) { return "zlib"; }

void DeflateStream::Begin(DeflateFraming framing) { state_->zlib.Begin(framing); }

void DeflateStream::Compress(const unsigned char *input, std::size_t size, bool last,
                             std::vector<unsigned char> &output)
{
    state_->zlib.Compress(input, size, last, output);
}

uint32_t Crc32(uint32_t crc, const unsigned char *data, std::size_t size)
{
    return static_cast<uint32_t>(crc32(crc, data, static_cast<uInt>(size)));
}

uint32_t Adler32(uint32_t adler, const unsigned char *data, std::size_t size)
{
    return static_cast<uint32_t>(adler32(adler, data, static_cast<uInt>(size)));
}

} // namespace bench::drawing
