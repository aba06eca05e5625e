// PNG bytes of a cairo image at a chosen zlib level: live frames are encoded
// at the fastest level, since they are sent once and replaced soon after.
#pragma once

#include <string>

#include <cairo.h>

namespace bench::live {

constexpr int FastPngLevel = 1;

// The image (ARGB32, premultiplied) as PNG bytes, un-premultiplied as cairo
// writes its own PNG files, so that both give the same pixels.
std::string EncodePng(cairo_surface_t *image, int level = FastPngLevel);

} // namespace bench::live
