#include <memory>
#include <string>

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include "bench/drawing/deflate_stream.h"
#include "bench/drawing/image.h"

namespace bench::drawing {

struct DeflateStream::State {
    isal_zstream stream;
    uint32_t level;
    // igzip's tables, which it sets up itself: left uncleared, so that a
    // compressor made and not used costs no memory.
    std::unique_ptr<unsigned char[]> level_buffer;
    uint32_t level_buffer_size;
};

DeflateStream::DeflateStream(DeflateLevel level) : state_(std::make_unique<State>())
{
    // igzip's levels: 1 is its fastest with real matching, 2 a little smaller.
    state_->level = level == DeflateLevel::Fastest ? 1 : 2;
    state_->level_buffer_size = state_->level == 1 ? ISAL_DEF_LVL1_DEFAULT : ISAL_DEF_LVL2_DEFAULT;
    state_->level_buffer.reset(new unsigned char[state_->level_buffer_size]);
}

DeflateStream::~DeflateStream() = default;

const char *DeflateStream::Name() { return "igzip"; }

void DeflateStream::Begin()
{
    isal_zstream &stream = state_->stream;
    isal_deflate_init(&stream);
    stream.level = state_->level;
    stream.level_buf = state_->level_buffer.get();
    stream.level_buf_size = state_->level_buffer_size;
    stream.gzip_flag = IGZIP_ZLIB;
    stream.flush = NO_FLUSH;
}

void DeflateStream::Compress(const unsigned char *input, std::size_t size, bool last,
                             std::vector<unsigned char> &output)
{
    isal_zstream &stream = state_->stream;
    stream.next_in = const_cast<unsigned char *>(input);
    stream.avail_in = static_cast<uint32_t>(size);
    stream.end_of_stream = last ? 1 : 0;
    do {
        std::size_t filled = output.size();
        output.resize(filled + std::max<std::size_t>(size / 2, 1 << 14));
        stream.next_out = output.data() + filled;
        stream.avail_out = static_cast<uint32_t>(output.size() - filled);
        int status = isal_deflate(&stream);
        output.resize(output.size() - stream.avail_out);
        if (status != COMP_OK)
            throw DrawingError("the picture could not be compressed (igzip status " + std::to_string(status) + ")");
    } while (stream.avail_in > 0 || (last && stream.internal_state.state != ZSTATE_END));
}

uint32_t Crc32(uint32_t crc, const unsigned char *data, std::size_t size)
{
    return crc32_gzip_refl(crc, data, size);
}

} // namespace bench::drawing
