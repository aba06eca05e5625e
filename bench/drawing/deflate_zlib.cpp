#include <string>

#include <zlib.h>

#include "bench/drawing/deflate_stream.h"
#include "bench/drawing/image.h"

namespace bench::drawing {

struct DeflateStream::State {
    z_stream stream{};
    int level;
    DeflateFraming framing = DeflateFraming::Zlib;
    bool open = false; // with the framing above
};

DeflateStream::DeflateStream(DeflateLevel level) : state_(std::make_unique<State>())
{
    // zlib's fastest level, and its next for files (about igzip's 2 in size).
    state_->level = level == DeflateLevel::Fastest ? 1 : 2;
}

DeflateStream::~DeflateStream()
{
    if (state_->open)
        deflateEnd(&state_->stream);
}

const char *DeflateStream::Name() { return "zlib"; }

void DeflateStream::Begin(DeflateFraming framing)
{
    // Pieces are raw deflate data: zlib's negative window bits.
    bool raw = framing != DeflateFraming::Zlib;
    if (state_->open && raw == (state_->framing != DeflateFraming::Zlib)) {
        state_->framing = framing;
        deflateReset(&state_->stream);
        return;
    }
    if (state_->open)
        deflateEnd(&state_->stream);
    state_->open = false;
    state_->stream = z_stream{};
    if (deflateInit2(&state_->stream, state_->level, Z_DEFLATED, raw ? -MAX_WBITS : MAX_WBITS, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        throw DrawingError("the picture compressor could not start (zlib)");
    state_->framing = framing;
    state_->open = true;
}

void DeflateStream::Compress(const unsigned char *input, std::size_t size, bool last,
                             std::vector<unsigned char> &output)
{
    z_stream &stream = state_->stream;
    stream.next_in = const_cast<unsigned char *>(input);
    stream.avail_in = static_cast<uInt>(size);
    // A piece's last input ends with a sync flush: byte-aligned, not final.
    bool piece_end = last && state_->framing == DeflateFraming::Piece;
    int flush = piece_end ? Z_SYNC_FLUSH : last ? Z_FINISH : Z_NO_FLUSH;
    int status;
    do {
        std::size_t filled = output.size();
        output.resize(filled + std::max<std::size_t>(size / 2, 1 << 14));
        stream.next_out = output.data() + filled;
        stream.avail_out = static_cast<uInt>(output.size() - filled);
        status = deflate(&stream, flush);
        output.resize(output.size() - stream.avail_out);
        if (status == Z_STREAM_ERROR)
            throw DrawingError("the picture could not be compressed (zlib status " + std::to_string(status) + ")");
    } while (stream.avail_in > 0 || (piece_end ? stream.avail_out == 0 : last && status != Z_STREAM_END));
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
