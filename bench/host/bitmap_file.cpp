/*
 * Decodes uncompressed 8-bit and 24-bit bitmaps, from a whole file or from a bare information
 * header with its data, into packed rows with the top row first. The file entry points check the
 * file header, then pass the bytes after it to a shared check that fixes the row layout. The
 * colour table and the rows are read only once that check has passed, and rely on it for their
 * bounds. Offsets in the shared part count from the information header, not from the start of the
 * file. Data that fails a check ends in a BitmapFileError that begins with the source's name.
 */
#include "bench/host/bitmap_file.h"

#include <fstream>
#include <iterator>

#include "bench/host/file_problem.h"

namespace bench {

namespace {

constexpr size_t FileHeaderSize = 14;
constexpr size_t InfoHeaderSize = 40;
constexpr int32_t LargestSide = 32768;

// Low byte first. The caller must already have checked that `at` and the byte after it lie within
// `bytes`.
uint16_t Read16(std::span<const uint8_t> bytes, size_t at)
{
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// Each byte is widened to unsigned before its shift: as a signed int, a top byte of 128 or more
// would not fit once shifted by 24.
uint32_t Read32(std::span<const uint8_t> bytes, size_t at)
{
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// Never returns, so code after a check can count on its condition without an else branch.
[[noreturn]] void Fail(const std::string &source, const std::string &problem)
{
    throw BitmapFileError(source + ": " + problem);
}

// What the headers say of the rows, checked against the data's size.
struct DibLayout {
    BitmapInfo info;
    int width = 0, height = 0;
    size_t table_size = 0; // entries stored, read for an 8-bit bitmap
    size_t stride = 0;     // bytes from one stored row to the next
    size_t rows_start = 0; // from the start of the information header
};

// `header` holds at least the information header of data `dib_size` bytes
// long; `pixel_offset` is where the rows start, counted from the start of the
// information header, or 0 for right after the colour table.
DibLayout CheckDib(std::span<const uint8_t> header, size_t dib_size, size_t pixel_offset, const std::string &source,
                   size_t largest_pixels)
{
    // `header` may be only the head of the data, so the reads below depend on its own length,
    // while the table and the rows are measured against `dib_size`.
    if (dib_size < InfoHeaderSize || header.size() < InfoHeaderSize)
        Fail(source, "too short for a bitmap information header (" + std::to_string(dib_size) + " bytes)");
    DibLayout layout;
    BitmapInfo &info = layout.info;
    info.header_size = Read32(header, 0);
    info.width = static_cast<int32_t>(Read32(header, 4));
    // The sign carries meaning: a positive height stores the bottom row first, a negative one the
    // top row first.
    info.height = static_cast<int32_t>(Read32(header, 8));
    info.planes = Read16(header, 12);
    info.bits_per_pixel = Read16(header, 14);
    info.compression = Read32(header, 16);
    info.image_size = Read32(header, 20);
    info.colours_used = Read32(header, 32);

    if (info.header_size != InfoHeaderSize)
        Fail(source, "information header of " + std::to_string(info.header_size) +
                         " bytes; only the 40-byte header is read");
    // Comes before any arithmetic on the sides, so that the height can be negated without overflow
    // and width times height is at most 2^30.
    if (info.width < 1 || info.width > LargestSide || info.height == 0 || info.height < -LargestSide ||
        info.height > LargestSide)
        Fail(source, "size " + std::to_string(info.width) + " x " + std::to_string(info.height) +
                         " is not between 1 and 32768 pixels a side");
    // Refused here, before DecodeDib allocates the pixels.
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

    // In an 8-bit bitmap a count of 0 stands for the full 256 entries. A 24-bit bitmap may carry a
    // table too; its colours go unused, but its length still moves the default start of the rows.
    size_t table_size = info.colours_used;
    if (info.bits_per_pixel == 8) {
        if (table_size == 0)
            table_size = 256;
        if (table_size > 256)
            Fail(source, "a colour table of " + std::to_string(table_size) + " entries; 8 bits select at most 256");
    }
    // Dividing the space left, rather than multiplying the count, keeps a huge stored count from
    // overflowing. Data of 1064 bytes has room for (1064 - 40) / 4 = 256 entries.
    if (table_size > (dib_size - InfoHeaderSize) / 4)
        Fail(source, "the colour table of " + std::to_string(table_size) + " entries runs past the end of the data");
    layout.table_size = table_size;

    layout.width = info.width;
    layout.height = info.height < 0 ? -info.height : info.height;
    size_t bytes_per_pixel = info.bits_per_pixel / 8;
    // Stored rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and a stride of 16
    // at 24 bits, 5 bytes and a stride of 8 at 8 bits.
    layout.stride = (static_cast<size_t>(layout.width) * bytes_per_pixel + 3) & ~size_t{3};
    layout.rows_start = pixel_offset != 0 ? pixel_offset : InfoHeaderSize + 4 * table_size;
    if (layout.rows_start < InfoHeaderSize + 4 * table_size)
        Fail(source, "the pixel rows start inside the headers");
    // The first comparison must come first, as the subtraction in the second would wrap round if
    // the rows started past the end. ReadRows relies on this check for each row it takes.
    if (layout.rows_start > dib_size || layout.stride * layout.height > dib_size - layout.rows_start)
        Fail(source, "the pixel rows of " + std::to_string(layout.width) + " x " + std::to_string(layout.height) +
                         " run past the end of the data");
    return layout;
}

std::vector<Rgb> ColourTable(std::span<const uint8_t> dib, const DibLayout &layout)
{
    std::vector<Rgb> table;
    if (layout.info.bits_per_pixel == 24)
        return table; // an optional table of a 24-bit bitmap only advises
    table.reserve(layout.table_size);
    for (size_t entry = 0; entry < layout.table_size; ++entry) {
        size_t at = InfoHeaderSize + 4 * entry;
        // An entry is stored as blue, green, red and a fourth byte that is not used.
        table.push_back(Rgb{dib[at + 2], dib[at + 1], dib[at]});
    }
    return table;
}

// Every row into place, top row first, rows packed: `out` holds width *
// height pixels, each made by `pixel_of` from its colour, which `table`
// holds made already for each entry of an 8-bit bitmap's colour table.
template <class Pixel, class PixelOf>
void ReadRows(std::span<const uint8_t> dib, const DibLayout &layout, const std::vector<Pixel> &table,
              PixelOf pixel_of, Pixel *out, const std::string &source)
{
    for (int y = 0; y < layout.height; ++y, out += layout.width) {
        // With a height of 3, the top row y = 0 is stored row 2; with -3 it is stored row 0.
        int stored_row = layout.info.height > 0 ? layout.height - 1 - y : y;
        const uint8_t *row = dib.subspan(layout.rows_start + layout.stride * stored_row, layout.stride).data();
        if (layout.info.bits_per_pixel == 24) {
            for (int x = 0; x < layout.width; ++x)
                out[x] = pixel_of(Rgb{row[3 * x + 2], row[3 * x + 1], row[3 * x]});
            continue;
        }
        for (int x = 0; x < layout.width; ++x) {
            uint8_t index = row[x];
            // The table can hold fewer than 256 entries, so the header check alone does not bound
            // an index. A failure here comes after earlier pixels have already been written to
            // `out`.
            if (index >= table.size())
                Fail(source, "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") uses colour " +
                                 std::to_string(index) + " of a table of " + std::to_string(table.size()));
            out[x] = table[index];
        }
    }
}

Bitmap DecodeDib(std::span<const uint8_t> dib, size_t pixel_offset, const std::string &source,
                 size_t largest_pixels)
{
    DibLayout layout = CheckDib(dib, dib.size(), pixel_offset, source, largest_pixels);
    Bitmap bitmap;
    bitmap.info = layout.info;
    bitmap.colour_table = ColourTable(dib, layout);
    bitmap.width = layout.width;
    bitmap.height = layout.height;
    // Sized only after CheckDib has held the dimensions against both the limit and the data
    // present.
    bitmap.pixels.resize(static_cast<size_t>(bitmap.width) * bitmap.height);
    ReadRows(dib, layout, bitmap.colour_table, [](Rgb colour) { return colour; }, bitmap.pixels.data(), source);
    return bitmap;
}

// The file header of a file `file_size` bytes long; returns where the rows
// start, counted from the information header.
size_t CheckFileHeader(std::span<const uint8_t> bytes, size_t file_size, const std::string &source)
{
    if (file_size < FileHeaderSize + InfoHeaderSize || bytes.size() < FileHeaderSize + InfoHeaderSize)
        Fail(source, "too short for a bitmap file (" + std::to_string(file_size) + " bytes)");
    if (bytes[0] != 'B' || bytes[1] != 'M')
        Fail(source, "not a bitmap file (it does not start with BM)");
    uint32_t pixel_offset = Read32(bytes, 10);
    // The stored offset counts from the start of the file. Being at least 54, it leaves at least
    // 40 after the subtraction, never the 0 that CheckDib takes as "right after the colour table".
    // An offset of 1078 becomes 1064, which is 40 + 4 * 256.
    if (pixel_offset < FileHeaderSize + InfoHeaderSize || pixel_offset > file_size)
        Fail(source, "pixel data offset " + std::to_string(pixel_offset) + " lies outside the file");
    return pixel_offset - FileHeaderSize;
}

} // namespace

Bitmap DecodeBitmapFile(std::span<const uint8_t> bytes, const std::string &source, size_t largest_pixels)
{
    size_t pixel_offset = CheckFileHeader(bytes, bytes.size(), source);
    return DecodeDib(bytes.subspan(FileHeaderSize), pixel_offset, source, largest_pixels);
}

BitmapSize PeekBitmapFile(std::span<const uint8_t> head, std::size_t file_size, const std::string &source)
{
    // `head` needs only the file's first 54 bytes. The table and the rows are checked against
    // `file_size` without being read, so a pixel with a colour outside the table goes unnoticed
    // here.
    size_t pixel_offset = CheckFileHeader(head, file_size, source);
    DibLayout layout = CheckDib(head.subspan(FileHeaderSize), file_size - FileHeaderSize, pixel_offset, source,
                                std::numeric_limits<size_t>::max());
    return {layout.width, layout.height};
}

void DecodeBitmapFileArgb(std::span<const uint8_t> bytes, const std::string &source,
                          const std::function<uint32_t *(int width, int height)> &place)
{
    size_t pixel_offset = CheckFileHeader(bytes, bytes.size(), source);
    std::span<const uint8_t> dib = bytes.subspan(FileHeaderSize);
    DibLayout layout = CheckDib(dib, dib.size(), pixel_offset, source, std::numeric_limits<size_t>::max());
    // The colours of an 8-bit bitmap are converted once per table entry instead of once per pixel;
    // a 24-bit bitmap leaves this empty and converts each pixel as it is read.
    std::vector<uint32_t> table;
    for (Rgb colour : ColourTable(dib, layout))
        table.push_back(TransparentBlackArgb(colour));
    // `place` is called only after the headers have passed, and must return room for width *
    // height packed pixels. If a pixel's colour then fails, that memory is left partly filled.
    ReadRows(dib, layout, table, TransparentBlackArgb, place(layout.width, layout.height), source);
}

Bitmap DecodeBitmapResource(std::span<const uint8_t> bytes, const std::string &source)
{
    // A resource has no file header, so no offset is stored and the rows are taken to follow the
    // colour table directly.
    return DecodeDib(bytes, 0, source, std::numeric_limits<size_t>::max());
}

Bitmap ReadBitmapFile(const std::filesystem::path &path)
{
    std::ifstream file = OpenFileToRead(path);
    if (!file)
        throw BitmapFileError(CannotReadFile("the bitmap file", path));
    // The extra parentheses round the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return DecodeBitmapFile(bytes, path.string());
}

} // namespace bench
