#include "bench/host/bitmap_file.h"

#include <fstream>
#include <iterator>

#include "bench/host/file_problem.h"

namespace bench {

namespace {

constexpr size_t FileHeaderSize = 14;
constexpr size_t InfoHeaderSize = 40;
constexpr int32_t LargestSide = 32768;

uint16_t Read16(std::span<const uint8_t> bytes, size_t at)
{
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

uint32_t Read32(std::span<const uint8_t> bytes, size_t at)
{
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

[[noreturn]] void Fail(const std::string &source, const std::string &problem)
{
    throw BitmapFileError(source + ": " + problem);
}

// `dib` starts at the information header; `pixel_offset` is where the rows
// start, counted from the start of `dib`, or 0 for right after the colour table.
Bitmap DecodeDib(std::span<const uint8_t> dib, size_t pixel_offset, const std::string &source,
                 size_t largest_pixels)
{
    if (dib.size() < InfoHeaderSize)
        Fail(source, "too short for a bitmap information header (" + std::to_string(dib.size()) + " bytes)");
    Bitmap bitmap;
    BitmapInfo &info = bitmap.info;
    info.header_size = Read32(dib, 0);
    info.width = static_cast<int32_t>(Read32(dib, 4));
    info.height = static_cast<int32_t>(Read32(dib, 8));
    info.planes = Read16(dib, 12);
    info.bits_per_pixel = Read16(dib, 14);
    info.compression = Read32(dib, 16);
    info.image_size = Read32(dib, 20);
    info.colours_used = Read32(dib, 32);

    if (info.header_size != InfoHeaderSize)
        Fail(source, "information header of " + std::to_string(info.header_size) +
                         " bytes; only the 40-byte header is read");
    if (info.width < 1 || info.width > LargestSide || info.height == 0 || info.height < -LargestSide ||
        info.height > LargestSide)
        Fail(source, "size " + std::to_string(info.width) + " x " + std::to_string(info.height) +
                         " is not between 1 and 32768 pixels a side");
    if (static_cast<size_t>(info.width) * static_cast<size_t>(info.height < 0 ? -info.height : info.height) >
        largest_pixels)
        Fail(source, "size " + std::to_string(info.width) + " x " + std::to_string(info.height) + " is more than " +
                         std::to_string(largest_pixels) + " pixels");
    if (info.planes != 1)
        Fail(source, std::to_string(info.planes) + " colour planes; a bitmap has 1");
    if (info.bits_per_pixel != 8 && info.bits_per_pixel != 24)
        Fail(source, std::to_string(info.bits_per_pixel) + " bits per pixel; only 8 and 24 are read");
    if (info.compression != 0)
        Fail(source, "compression " + std::to_string(info.compression) + "; only uncompressed bitmaps are read");

    size_t table_size = info.colours_used;
    if (info.bits_per_pixel == 8) {
        if (table_size == 0)
            table_size = 256;
        if (table_size > 256)
            Fail(source, "a colour table of " + std::to_string(table_size) + " entries; 8 bits select at most 256");
    }
    if (table_size > (dib.size() - InfoHeaderSize) / 4)
        Fail(source, "the colour table of " + std::to_string(table_size) + " entries runs past the end of the data");
    for (size_t entry = 0; entry < table_size; ++entry) {
        size_t at = InfoHeaderSize + 4 * entry;
        bitmap.colour_table.push_back(Rgb{dib[at + 2], dib[at + 1], dib[at]});
    }
    if (info.bits_per_pixel == 24)
        bitmap.colour_table.clear(); // an optional table of a 24-bit bitmap only advises

    bitmap.width = info.width;
    bitmap.height = info.height < 0 ? -info.height : info.height;
    size_t bytes_per_pixel = info.bits_per_pixel / 8;
    size_t stride = (static_cast<size_t>(bitmap.width) * bytes_per_pixel + 3) & ~size_t{3};
    size_t rows_start = pixel_offset != 0 ? pixel_offset : InfoHeaderSize + 4 * table_size;
    if (rows_start < InfoHeaderSize + 4 * table_size)
        Fail(source, "the pixel rows start inside the headers");
    if (rows_start > dib.size() || stride * bitmap.height > dib.size() - rows_start)
        Fail(source, "the pixel rows of " + std::to_string(bitmap.width) + " x " + std::to_string(bitmap.height) +
                         " run past the end of the data");

    // Row by row into place: a bitmap is read every time the bench draws.
    bitmap.pixels.resize(static_cast<size_t>(bitmap.width) * bitmap.height);
    for (int y = 0; y < bitmap.height; ++y) {
        int stored_row = info.height > 0 ? bitmap.height - 1 - y : y;
        const uint8_t *row = dib.subspan(rows_start + stride * stored_row, stride).data();
        Rgb *out = bitmap.pixels.data() + static_cast<size_t>(y) * bitmap.width;
        if (info.bits_per_pixel == 24) {
            for (int x = 0; x < bitmap.width; ++x)
                out[x] = Rgb{row[3 * x + 2], row[3 * x + 1], row[3 * x]};
            continue;
        }
        for (int x = 0; x < bitmap.width; ++x) {
            uint8_t index = row[x];
            if (index >= bitmap.colour_table.size())
                Fail(source, "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") uses colour " +
                                 std::to_string(index) + " of a table of " +
                                 std::to_string(bitmap.colour_table.size()));
            out[x] = bitmap.colour_table[index];
        }
    }
    return bitmap;
}

} // namespace

Bitmap DecodeBitmapFile(std::span<const uint8_t> bytes, const std::string &source, size_t largest_pixels)
{
    if (bytes.size() < FileHeaderSize + InfoHeaderSize)
        Fail(source, "too short for a bitmap file (" + std::to_string(bytes.size()) + " bytes)");
    if (bytes[0] != 'B' || bytes[1] != 'M')
        Fail(source, "not a bitmap file (it does not start with BM)");
    uint32_t pixel_offset = Read32(bytes, 10);
    if (pixel_offset < FileHeaderSize + InfoHeaderSize || pixel_offset > bytes.size())
        Fail(source, "pixel data offset " + std::to_string(pixel_offset) + " lies outside the file");
    return DecodeDib(bytes.subspan(FileHeaderSize), pixel_offset - FileHeaderSize, source, largest_pixels);
}

Bitmap DecodeBitmapResource(std::span<const uint8_t> bytes, const std::string &source)
{
    return DecodeDib(bytes, 0, source, std::numeric_limits<size_t>::max());
}

Bitmap ReadBitmapFile(const std::filesystem::path &path)
{
    std::ifstream file = OpenFileToRead(path);
    if (!file)
        throw BitmapFileError(CannotReadFile("the bitmap file", path));
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return DecodeBitmapFile(bytes, path.string());
}

} // namespace bench
