/*
 * Compresses runs of input through one zlib stream, kept open between runs so that its memory is
 * used again. Begin must come before a run's first Compress; each Compress appends to the output,
 * and the call marked last closes the run as its framing asks.
 */
#include "bench/drawing/zlib_deflate.h"

#include <algorithm>
#include <string>

#include "bench/drawing/image.h"

namespace bench::drawing {

ZlibDeflate::~ZlibDeflate()
{
    if (open_)
        deflateEnd(&stream_);
}

void ZlibDeflate::Begin(DeflateFraming framing)
{
    // Pieces are raw deflate data: zlib's negative window bits.
    bool raw = framing != DeflateFraming::Zlib;
    // A reset keeps the window bits, so it serves only between framings that are both raw or both
    // zlib.
    if (open_ && raw == (framing_ != DeflateFraming::Zlib)) {
        framing_ = framing;
        deflateReset(&stream_);
        return;
    }
    if (open_)
        deflateEnd(&stream_);
    // Cleared first, so that the destructor won't end a stream whose start failed.
    open_ = false;
    stream_ = z_stream{};
    if (deflateInit2(&stream_, level_, Z_DEFLATED, raw ? -MAX_WBITS : MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw DrawingError("the picture compressor could not start (zlib)");
    framing_ = framing;
    open_ = true;
}

void ZlibDeflate::Compress(const unsigned char *input, std::size_t size, bool last, std::vector<unsigned char> &output)
{
    stream_.next_in = const_cast<unsigned char *>(input);
    stream_.avail_in = static_cast<uInt>(size);
    // A piece's last input ends with a sync flush: byte-aligned, not final.
    bool piece_end = last && framing_ == DeflateFraming::Piece;
    int flush = piece_end ? Z_SYNC_FLUSH : last ? Z_FINISH : Z_NO_FLUSH;
    int status;
    // A sync flush has no end status: a piece is done once deflate leaves output room unused.
    do {
        std::size_t filled = output.size();
        // Input of 100000 bytes gets 50000 more a round, cut back below to what was written.
        output.resize(filled + std::max<std::size_t>(size / 2, 1 << 14));
        stream_.next_out = output.data() + filled;
        stream_.avail_out = static_cast<uInt>(output.size() - filled);
        status = deflate(&stream_, flush);
        output.resize(output.size() - stream_.avail_out);
        if (status == Z_STREAM_ERROR)
            throw DrawingError("the picture could not be compressed (zlib status " + std::to_string(status) + ")");
    } while (stream_.avail_in > 0 || (piece_end ? stream_.avail_out == 0 : last && status != Z_STREAM_END));
}

} // namespace bench::drawing
