// The bench's reader of BMP files and bitmap resources.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bench/host/bitmap_file.h"

namespace {

using bench::Bitmap;
using bench::BitmapFileError;
using bench::Rgb;

constexpr Rgb Red{255, 0, 0}, Green{0, 255, 0}, Blue{0, 0, 255}, White{255, 255, 255};

void Put16(std::vector<uint8_t> &bytes, size_t at, uint32_t value)
{
    bytes[at] = value & 0xFF;
    bytes[at + 1] = (value >> 8) & 0xFF;
}

void Put32(std::vector<uint8_t> &bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = (value >> (8 * i)) & 0xFF;
}

// A 3 x 2 bitmap whose every pixel differs from its mirror images, so that a
// flipped, shifted or mis-padded reading shows:
//   top row:    red   green blue
//   bottom row: blue  blue  white
// Row padding is filled with 0xEE, which no pixel uses.
std::vector<uint8_t> Fixture(int bits, bool top_down = false)
{
    const Rgb rows[2][3] = {{Red, Green, Blue}, {Blue, Blue, White}};
    const Rgb table[] = {Red, Green, Blue, White};
    size_t stride = (3 * bits / 8 + 3) & ~size_t{3};
    size_t colours = bits == 8 ? 4 : 0;
    size_t offset = 54 + 4 * colours;
    std::vector<uint8_t> bytes(offset + 2 * stride, 0xEE);
    bytes[0] = 'B';
    bytes[1] = 'M';
    Put32(bytes, 2, bytes.size());
    Put32(bytes, 6, 0);
    Put32(bytes, 10, offset);
    Put32(bytes, 14, 40);
    Put32(bytes, 18, 3);
    Put32(bytes, 22, top_down ? static_cast<uint32_t>(-2) : 2);
    Put16(bytes, 26, 1);
    Put16(bytes, 28, bits);
    Put32(bytes, 30, 0);
    Put32(bytes, 34, 2 * stride);
    Put32(bytes, 38, 2835);
    Put32(bytes, 42, 2835);
    Put32(bytes, 46, colours);
    Put32(bytes, 50, 0);
    for (size_t i = 0; i < colours; ++i) {
        bytes[54 + 4 * i] = table[i].blue;
        bytes[55 + 4 * i] = table[i].green;
        bytes[56 + 4 * i] = table[i].red;
        bytes[57 + 4 * i] = 0;
    }
    for (int y = 0; y < 2; ++y) {
        size_t start = offset + stride * (top_down ? y : 1 - y);
        for (int x = 0; x < 3; ++x) {
            const Rgb &pixel = rows[y][x];
            if (bits == 8) {
                bytes[start + x] = static_cast<uint8_t>(std::find(std::begin(table), std::end(table), pixel) - table);
            } else {
                bytes[start + 3 * x] = pixel.blue;
                bytes[start + 3 * x + 1] = pixel.green;
                bytes[start + 3 * x + 2] = pixel.red;
            }
        }
    }
    return bytes;
}

const std::vector<Rgb> FixturePixels = {Red, Green, Blue, Blue, Blue, White};

// What each reader of a .bmp file makes of the bytes: the message it
// throws, or "" when it reads them.
struct Errors {
    std::string decode, argb, peek;
};

template <class Read>
std::string MessageOf(Read read)
{
    try {
        read();
    } catch (const BitmapFileError &error) {
        return error.what();
    }
    return "";
}

Errors ErrorsOf(const std::vector<uint8_t> &bytes)
{
    std::vector<uint32_t> words;
    auto place = [&](int width, int height) {
        words.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
        return words.data();
    };
    // The size is read from the first bytes alone.
    std::vector<uint8_t> head(bytes.begin(), bytes.begin() + std::min(bytes.size(), bench::BitmapFileHeadSize));
    return {MessageOf([&] { bench::DecodeBitmapFile(bytes, "test.bmp"); }),
            MessageOf([&] { bench::DecodeBitmapFileArgb(bytes, "test.bmp", place); }),
            MessageOf([&] { bench::PeekBitmapFile(head, bytes.size(), "test.bmp"); })};
}

std::string ErrorOf(const std::vector<uint8_t> &bytes)
{
    Errors errors = ErrorsOf(bytes);
    EXPECT_EQ(errors.argb, errors.decode) << "decoded into words";
    return errors.decode;
}

} // namespace

TEST(BitmapFile, DecodesPaletteAndTrueColourRows)
{
    for (auto [bits, top_down] : {std::pair{8, false}, {24, false}, {8, true}, {24, true}}) {
        SCOPED_TRACE(std::to_string(bits) + (top_down ? " bits, top-down" : " bits, bottom-up"));
        Bitmap bitmap = bench::DecodeBitmapFile(Fixture(bits, top_down), "test.bmp");
        EXPECT_EQ(bitmap.width, 3);
        EXPECT_EQ(bitmap.height, 2);
        EXPECT_EQ(bitmap.info.bits_per_pixel, bits);
        EXPECT_EQ(bitmap.colour_table.size(), bits == 8 ? 4u : 0u);
        EXPECT_EQ(bitmap.pixels, FixturePixels);
        EXPECT_EQ(bitmap.At(2, 1), White);

        std::vector<uint8_t> bytes = Fixture(bits, top_down);
        std::vector<uint32_t> words;
        bench::DecodeBitmapFileArgb(bytes, "test.bmp", [&](int width, int height) {
            EXPECT_EQ(width, 3);
            EXPECT_EQ(height, 2);
            words.resize(6);
            return words.data();
        });
        std::vector<uint32_t> expected;
        for (const Rgb &pixel : FixturePixels)
            expected.push_back(bench::TransparentBlackArgb(pixel));
        EXPECT_EQ(words, expected);
        bench::BitmapSize size =
            bench::PeekBitmapFile({bytes.data(), bench::BitmapFileHeadSize}, bytes.size(), "test.bmp");
        EXPECT_EQ(size.width, 3);
        EXPECT_EQ(size.height, 2);
    }
}

TEST(BitmapFile, PureBlackIsTheTransparentWord)
{
    const std::pair<Rgb, uint32_t> rows[] = {
        {{0, 0, 0}, 0u}, {{1, 1, 1}, 0xFF010101u}, {{0, 0, 1}, 0xFF000001u}, {{255, 0, 128}, 0xFFFF0080u}};
    for (auto [colour, word] : rows)
        EXPECT_EQ(bench::TransparentBlackArgb(colour), word) << int(colour.red) << " " << int(colour.green) << " "
                                                            << int(colour.blue);
}

TEST(BitmapFile, ResourceBytesLackTheFileHeader)
{
    for (int bits : {8, 24}) {
        std::vector<uint8_t> file = Fixture(bits);
        std::vector<uint8_t> resource(file.begin() + 14, file.end());
        EXPECT_EQ(bench::DecodeBitmapResource(resource, "resource 1").pixels, FixturePixels) << bits;
    }
}

TEST(BitmapFile, RejectsWhatItCannotRead)
{
    struct Case {
        const char *name;
        int bits;
        size_t at;      // byte to change
        uint32_t value; // its new 32-bit (or, at 26 and 28, 16-bit) value
        const char *message;
    };
    const Case cases[] = {
        {"signature", 8, 0, 'X' | 'M' << 8, "test.bmp: not a bitmap file (it does not start with BM)"},
        {"core header", 8, 14, 12, "test.bmp: information header of 12 bytes; only the 40-byte header is read"},
        {"version 5 header", 24, 14, 124, "test.bmp: information header of 124 bytes; only the 40-byte header is read"},
        {"zero width", 8, 18, 0, "test.bmp: size 0 x 2 is not between 1 and 32768 pixels a side"},
        {"huge height", 8, 22, 1u << 20, "test.bmp: size 3 x 1048576 is not between 1 and 32768 pixels a side"},
        {"two planes", 8, 26, 2, "test.bmp: 2 colour planes; a bitmap has 1"},
        {"4 bits", 8, 28, 4, "test.bmp: 4 bits per pixel; only 8 and 24 are read"},
        {"32 bits", 24, 28, 32, "test.bmp: 32 bits per pixel; only 8 and 24 are read"},
        {"run-length coded", 8, 30, 1, "test.bmp: compression 1; only uncompressed bitmaps are read"},
        {"table too large", 8, 46, 257, "test.bmp: a colour table of 257 entries; 8 bits select at most 256"},
        {"index past the table", 8, 46, 3, "test.bmp: pixel (2, 1) uses colour 3 of a table of 3"},
        {"offset past the end", 8, 10, 4000, "test.bmp: pixel data offset 4000 lies outside the file"},
        {"offset inside the table", 8, 10, 60, "test.bmp: the pixel rows start inside the headers"},
    };
    for (const Case &test : cases) {
        std::vector<uint8_t> bytes = Fixture(test.bits);
        if (test.at == 26 || test.at == 28)
            Put16(bytes, test.at, test.value);
        else
            Put32(bytes, test.at, test.value);
        EXPECT_EQ(ErrorOf(bytes), test.message) << test.name;
        // The size alone is refused for all but what only the pixels show.
        bool in_pixels = std::string(test.name) == "index past the table";
        EXPECT_EQ(ErrorsOf(bytes).peek, in_pixels ? "" : test.message) << test.name << ", its size read alone";
    }

    std::vector<uint8_t> truncated = Fixture(24);
    truncated.pop_back();
    for (const std::string &message : {ErrorOf(truncated), ErrorsOf(truncated).peek})
        EXPECT_EQ(message, "test.bmp: the pixel rows of 3 x 2 run past the end of the data");
    EXPECT_EQ(ErrorOf({'B', 'M', 0}), "test.bmp: too short for a bitmap file (3 bytes)");
    EXPECT_EQ(ErrorsOf({'B', 'M', 0}).peek, "test.bmp: too short for a bitmap file (3 bytes)");
}

TEST(BitmapFile, MissingFileIsNamed)
{
    try {
        bench::ReadBitmapFile("no/such/face.bmp");
        ADD_FAILURE() << "a missing file was read";
    } catch (const BitmapFileError &error) {
        EXPECT_EQ(std::string(error.what()),
                  "cannot read the bitmap file " + std::filesystem::path("no/such/face.bmp").string() + ": no such file");
    }
}

#include <filesystem>
#include <fstream>

#include "bench/drawing/bitmap_surfaces.h"

// The drawing's bitmaps from a resource script: a size is read from the
// headers alone, so that a picture is planned before any pixel; the pixels,
// and what is wrong with them, come when the bitmap is drawn.
TEST(BitmapSurfaces, SizesComeFromTheHeadersAndPixelsWhenDrawn)
{
    std::filesystem::path directory = std::filesystem::temp_directory_path() / "avstack-bitmap-surfaces-test";
    std::filesystem::create_directories(directory);
    std::vector<uint8_t> good = Fixture(24), bad = Fixture(8);
    Put32(bad, 46, 3); // a table of 3 colours, which pixel (2, 1) passes
    auto write = [&](const char *name, const std::vector<uint8_t> &bytes) {
        std::ofstream(directory / name, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    write("good.bmp", good);
    write("bad.bmp", bad);
    std::filesystem::path script = directory / "test.rc";
    std::ofstream(script) << "1 BITMAP \"good.bmp\"\n2 BITMAP \"bad.bmp\"\n";
    bench::drawing::BitmapSurfaces bitmaps = bench::drawing::BitmapSurfaces::FromResourceScript(script);

    for (uint32_t id : {1u, 2u}) {
        bench::BitmapSize size = bitmaps.SizeOf(id);
        EXPECT_EQ(size.width, 3) << id;
        EXPECT_EQ(size.height, 2) << id;
    }
    const bench::drawing::Image *image = bitmaps.Get(1);
    std::vector<uint32_t> expected;
    for (const Rgb &pixel : FixturePixels)
        expected.push_back(bench::TransparentBlackArgb(pixel));
    EXPECT_EQ(std::vector<uint32_t>(image->pixels.begin(), image->pixels.end()), expected);
    EXPECT_EQ(bitmaps.SizeOf(1).width, 3);

    std::string bad_file = (directory / "bad.bmp").lexically_normal().string();
    for (int attempt = 0; attempt < 2; ++attempt) { // a failed bitmap is read again when next asked
        try {
            bitmaps.Get(2);
            ADD_FAILURE() << "bad pixels were drawn";
        } catch (const bench::drawing::DrawingError &error) {
            EXPECT_EQ(std::string(error.what()), "bitmap 2 (" + script.string() + " line 2): " + bad_file +
                                                     ": pixel (2, 1) uses colour 3 of a table of 3");
        }
    }
    try {
        bitmaps.SizeOf(3);
        ADD_FAILURE() << "a bitmap not in the script was sized";
    } catch (const bench::drawing::DrawingError &error) {
        EXPECT_EQ(std::string(error.what()), "bitmap 3 is not in " + script.string());
    }
    std::filesystem::remove_all(directory);
}
