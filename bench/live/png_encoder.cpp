#include "bench/live/png_encoder.h"

#include <csetjmp>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include <png.h>

namespace bench::live {

namespace {

void Append(png_structp png, png_bytep data, png_size_t length)
{
    auto *bytes = static_cast<std::string *>(png_get_io_ptr(png));
    bytes->append(reinterpret_cast<const char *>(data), length);
}

void NoFlush(png_structp) {}

// cairo's own rounding when it un-premultiplies for its PNG files.
uint8_t Unpremultiply(uint32_t channel, uint32_t alpha)
{
    return static_cast<uint8_t>((channel * 255 + alpha / 2) / alpha);
}

} // namespace

std::string EncodePng(cairo_surface_t *image, int level)
{
    cairo_surface_flush(image);
    if (cairo_image_surface_get_format(image) != CAIRO_FORMAT_ARGB32)
        throw std::runtime_error("only ARGB32 images are encoded");
    int width = cairo_image_surface_get_width(image), height = cairo_image_surface_get_height(image);
    int stride = cairo_image_surface_get_stride(image);
    const unsigned char *data = cairo_image_surface_get_data(image);

    std::vector<uint8_t> rows(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        const auto *source = reinterpret_cast<const uint32_t *>(data + static_cast<std::size_t>(y) * stride);
        uint8_t *target = rows.data() + static_cast<std::size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x, target += 4) {
            uint32_t pixel = source[x], alpha = pixel >> 24;
            if (alpha == 0) {
                target[0] = target[1] = target[2] = target[3] = 0;
                continue;
            }
            target[0] = Unpremultiply(pixel >> 16 & 0xFF, alpha);
            target[1] = Unpremultiply(pixel >> 8 & 0xFF, alpha);
            target[2] = Unpremultiply(pixel & 0xFF, alpha);
            target[3] = static_cast<uint8_t>(alpha);
        }
    }

    std::string bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        throw std::runtime_error("cannot start a PNG");
    }
    std::vector<png_bytep> pointers(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        pointers[static_cast<std::size_t>(y)] = rows.data() + static_cast<std::size_t>(y) * width * 4;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("cannot encode a PNG");
    }
    png_set_write_fn(png, &bytes, Append, NoFlush);
    png_set_compression_level(png, level);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

} // namespace bench::live
