// The tests' one PNG reader: a PNG file, or PNG bytes, read through cairo
// into the drawing's own pixel form (premultiplied ARGB), whatever colour
// type the file holds, so that pictures compare pixel by pixel with what the
// renderer drew. Null when it cannot be read.
#pragma once

#if defined(AVSTACK_DRAWING)

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string_view>
#include <vector>

#include "bench/drawing/cairo_handles.h"

namespace bench::drawing {

inline Surface DecodePng(std::span<const unsigned char> bytes)
{
    struct Reading {
        std::span<const unsigned char> bytes;
        std::size_t at = 0;
    } reading{bytes};
    Surface read(cairo_image_surface_create_from_png_stream(
        [](void *closure, unsigned char *data, unsigned int length) {
            auto *source = static_cast<Reading *>(closure);
            if (length > source->bytes.size() - source->at)
                return CAIRO_STATUS_READ_ERROR;
            std::memcpy(data, source->bytes.data() + source->at, length);
            source->at += length;
            return CAIRO_STATUS_SUCCESS;
        },
        &reading));
    if (cairo_surface_status(read.get()) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    Surface image = MakeImage(cairo_image_surface_get_width(read.get()), cairo_image_surface_get_height(read.get()));
    Context context = MakeContext(image.get());
    cairo_set_source_surface(context.get(), read.get(), 0, 0);
    cairo_set_operator(context.get(), CAIRO_OPERATOR_SOURCE);
    cairo_paint(context.get());
    cairo_surface_flush(image.get());
    return image;
}

inline Surface DecodePng(std::string_view bytes)
{
    return DecodePng(std::span(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size()));
}

inline Surface ReadPng(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return nullptr;
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return DecodePng(std::span<const unsigned char>(bytes));
}

} // namespace bench::drawing

#endif
