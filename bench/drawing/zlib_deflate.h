// zlib's deflate behind DeflateStream's interface. Its output depends on its
// input alone, so that it compresses every file (a picture drawn twice must
// be written with the same bytes) and, in the Windows build, the frames too.
#pragma once

#include <cstddef>
#include <vector>

#include <zlib.h>

#include "bench/drawing/deflate_stream.h"

namespace bench::drawing {

class ZlibDeflate {
public:
    explicit ZlibDeflate(int level) : level_(level) {}
    ~ZlibDeflate();
    ZlibDeflate(const ZlibDeflate &) = delete;
    ZlibDeflate &operator=(const ZlibDeflate &) = delete;

    void Begin(DeflateFraming framing);
    void Compress(const unsigned char *input, std::size_t size, bool last, std::vector<unsigned char> &output);

private:
    z_stream stream_{};
    int level_;
    DeflateFraming framing_ = DeflateFraming::Zlib;
    bool open_ = false; // with the framing above
};

} // namespace bench::drawing
