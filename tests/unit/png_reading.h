// The tests' one PNG reader: PNG bytes or a PNG file read back into the
// drawing's own pixel form (premultiplied ARGB), whatever colour type the file
// holds, so that pictures compare pixel by pixel with what the renderer drew.
// Null when it cannot be read.
#pragma once

#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "bench/drawing/png_writer.h"

namespace bench::drawing {

inline Surface DecodePng(std::span<const unsigned char> bytes)
{
    try {
        return ReadPng(std::vector<unsigned char>(bytes.begin(), bytes.end()), "the PNG");
    } catch (const DrawingError &) {
        return nullptr;
    }
}

inline Surface DecodePng(std::string_view bytes)
{
    return DecodePng(std::span(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size()));
}

inline Surface ReadPicture(const std::filesystem::path &file)
{
    try {
        return ReadPngFile(file);
    } catch (const DrawingError &) {
        return nullptr;
    }
}

} // namespace bench::drawing
