#include <memory>
#include <optional>
#include <string>

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include "bench/drawing/deflate_stream.h"
#include "bench/drawing/image.h"
#include "bench/drawing/zlib_deflate.h"

namespace bench::drawing {

struct DeflateStream::State {
    std::optional<ZlibDeflate> zlib; // files' compressor; igzip when none
    isal_zstream stream;
    uint32_t level;
    DeflateFraming framing;
    // igzip's tables, which it sets up itself: left uncleared, so that a
    // compressor made and not used costs no memory.
    std::unique_ptr<unsigned char[]> level_buffer;
    uint32_t level_buffer_size;
};

// Not cleared: igzip sets up the 80 KiB of its stream itself.
DeflateStream::DeflateStream(DeflateLevel level) : state_(new State)
{
    // zlib's level 1 for files: its fastest, and smaller than igzip's 2 was.
    if (level == DeflateLevel::Smaller) {
        state_->zlib.emplace(1);
        return;
    }
    // Frames: igzip's level 1, its fastest with real matching.
    state_->level = 1;
    state_->level_buffer_size = ISAL_DEF_LVL1_DEFAULT;
    state_->level_buffer.reset(new unsigned char[state_->level_buffer_size]);
}

DeflateStream::~DeflateStream() = default;

const char *DeflateStream::Name(DeflateLevel level) { return level == DeflateLevel::Smaller ? "zlib" : "igzip"; }

void DeflateStream::Begin(DeflateFraming framing)
{
    if (state_->zlib) {
        state_->zlib->Begin(framing);
        return;
    }
    state_->framing = framing;
    isal_zstream &stream = state_->stream;
    isal_deflate_init(&stream);
    stream.level = state_->level;
    stream.level_buf = state_->level_buffer.get();
    stream.level_buf_size = state_->level_buffer_size;
    stream.gzip_flag = framing == DeflateFraming::Zlib ? IGZIP_ZLIB : IGZIP_DEFLATE;
    stream.flush = NO_FLUSH;
}

void DeflateStream::Compress(const unsigned char *input, std::size_t size, bool last,
                             std::vector<unsigned char> &output)
{
    if (state_->zlib) {
        state_->zlib->Compress(input, size, last, output);
        return;
    }
    isal_zstream &stream = state_->stream;
    stream.next_in = const_cast<unsigned char *>(input);
    stream.avail_in = static_cast<uint32_t>(size);
    // A piece's last input ends with a sync flush: byte-aligned, not final.
    bool piece_end = last && state_->framing == DeflateFraming::Piece;
    stream.end_of_stream = last && !piece_end ? 1 : 0;
    stream.flush = piece_end ? SYNC_FLUSH : NO_FLUSH;
    auto done = [&] {
        if (stream.avail_in > 0)
            return false;
        if (piece_end)
            return stream.internal_state.state == ZSTATE_NEW_HDR;
        return !last || stream.internal_state.state == ZSTATE_END;
    };
    do {
        std::size_t filled = output.size();
        output.resize(filled + std::max<std::size_t>(size / 2, 1 << 14));
        stream.next_out = output.data() + filled;
        stream.avail_out = static_cast<uint32_t>(output.size() - filled);
        int status = isal_deflate(&stream);
        output.resize(output.size() - stream.avail_out);
        if (status != COMP_OK)
            throw DrawingError("the picture could not be compressed (igzip status " + std::to_string(status) + ")");
    } while (!done());
}

uint32_t Crc32(uint32_t crc, const unsigned char *data, std::size_t size)
{
    return crc32_gzip_refl(crc, data, size);
}

uint32_t Adler32(uint32_t adler, const unsigned char *data, std::size_t size)
{
    return isal_adler32(adler, data, size);
}

} // namespace bench::drawing
