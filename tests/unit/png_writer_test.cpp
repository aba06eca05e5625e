// The PNG writer: what it writes reads back (through stb's decoder, after
// every chunk's length and CRC are checked here) as the very pixels it was
// given, at both levels, for opaque and translucent pictures and one large
// enough for many data chunks; and errors name the file.

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bench/drawing/deflate_stream.h"
#include "bench/drawing/png_files.h"
#include "bench/drawing/png_writer.h"
#include "png_reading.h"

#include <stb/stb_image.h>

namespace bench::drawing {
namespace {

// Whether every chunk after the signature has the length and CRC it claims,
// and the last is IEND.
bool ChunksWhole(const std::vector<unsigned char> &png)
{
    std::size_t at = 8;
    std::string type;
    while (at + 12 <= png.size()) {
        uint32_t length = uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 |
                          png[at + 3];
        if (at + 12 + length > png.size())
            return false;
        uint32_t stored = uint32_t(png[at + 8 + length]) << 24 | uint32_t(png[at + 9 + length]) << 16 |
                          uint32_t(png[at + 10 + length]) << 8 | png[at + 11 + length];
        if (Crc32(0, png.data() + at + 4, length + 4) != stored)
            return false;
        type.assign(png.begin() + static_cast<std::ptrdiff_t>(at + 4), png.begin() + static_cast<std::ptrdiff_t>(at + 8));
        at += 12 + length;
    }
    return at == png.size() && type == "IEND";
}

// A PNG read back as premultiplied pixels; null if it cannot be read.
Surface Decode(const std::vector<unsigned char> &png)
{
    return ChunksWhole(png) ? DecodePng(std::span<const unsigned char>(png)) : nullptr;
}

bool SamePixels(const Image *a, const Image *b)
{
    return a->width == b->width && a->height == b->height && a->pixels == b->pixels;
}

// Premultiplied pixels from `colour(x, y)`.
template <class Colour>
Surface Picture(int width, int height, Colour colour)
{
    Surface image = MakeImage(width, height);
    for (int y = 0; y < height; ++y) {
        uint32_t *row = image->Row(y);
        for (int x = 0; x < width; ++x)
            row[x] = colour(x, y);
    }
    return image;
}

struct PngCase {
    const char *name;
    Surface (*picture)();
    unsigned char colour_type; // 2: RGB, 6: RGBA
};

const PngCase PngCases[] = {
    {"opaque gradient", [] { return Picture(37, 23, [](int x, int y) { return 0xFF000000u | x * 6 << 16 | y * 11; }); },
     2},
    // Translucent pixels are stored straight: red 0x40 at alpha 0x80 is 0x80.
    {"transparent, translucent and opaque",
     [] {
         return Picture(5, 3, [](int x, int y) {
             const uint32_t row[] = {0x00000000u, 0x80400000u, 0xFFFF0000u, 0x01010101u, 0x7F7F7F7Fu};
             return y == 1 ? 0xFF00FF00u : row[x];
         });
     },
     6},
    // Noise does not compress: many data chunks, and stored blocks.
    {"noise over many chunks",
     [] {
         std::mt19937 random(7);
         return Picture(700, 600, [&](int, int) { return 0xFF000000u | (random() & 0xFFFFFFu); });
     },
     2},
    // Large pictures are compressed in pieces side by side, joined into one stream.
    {"large, in pieces",
     [] {
         std::mt19937 random(11);
         return Picture(1100, 1400, [&](int x, int y) {
             return 0xFF000000u | ((x / 7 + y / 5) % 4 == 0 ? random() & 0xFFFFFFu : uint32_t(x) << 8 | uint32_t(y % 256));
         });
     },
     2},
    {"large and translucent, in pieces",
     [] {
         return Picture(900, 1000, [](int x, int y) {
             uint32_t alpha = uint32_t(x + y) % 256;
             return alpha << 24 | (alpha * uint32_t(x % 7) / 7) << 16 | (alpha / 2) << 8 | alpha * uint32_t(y % 3) / 3;
         });
     },
     6},
};

// The picture's zlib stream (its data chunks joined), inflated by stb's own
// decoder, ends with the Adler-32 of what it inflates to.
bool StreamCheckHolds(const std::vector<unsigned char> &png)
{
    std::vector<unsigned char> stream;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        uint32_t length = uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 |
                          png[at + 3];
        if (std::string(png.begin() + std::ptrdiff_t(at + 4), png.begin() + std::ptrdiff_t(at + 8)) == "IDAT")
            stream.insert(stream.end(), png.begin() + std::ptrdiff_t(at + 8),
                          png.begin() + std::ptrdiff_t(at + 8 + length));
        at += 12 + length;
    }
    int size = 0;
    std::unique_ptr<char, void (*)(void *)> inflated(
        stbi_zlib_decode_malloc(reinterpret_cast<const char *>(stream.data()), int(stream.size()), &size),
        stbi_image_free);
    if (inflated == nullptr || stream.size() < 6)
        return false;
    uint32_t stored = uint32_t(stream[stream.size() - 4]) << 24 | uint32_t(stream[stream.size() - 3]) << 16 |
                      uint32_t(stream[stream.size() - 2]) << 8 | stream[stream.size() - 1];
    return stored == Adler32(1, reinterpret_cast<const unsigned char *>(inflated.get()), std::size_t(size));
}

class PngWriting : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngWriting, ReadsBackAsThePixelsItWasGiven)
{
    Surface picture = GetParam().picture();
    for (PngCompression compression : {PngCompression::LiveFrame, PngCompression::File}) {
        std::vector<unsigned char> ours = EncodePng(*picture, compression);
        ASSERT_GT(ours.size(), 26u);
        EXPECT_EQ(ours[25], GetParam().colour_type);
        Surface read = Decode(ours);
        ASSERT_NE(read, nullptr) << "the file's chunks or stream are broken";
        EXPECT_TRUE(SamePixels(picture.get(), read.get()));
        EXPECT_TRUE(StreamCheckHolds(ours)) << "the stream's Adler-32";
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, PngWriting, ::testing::ValuesIn(PngCases),
                         [](const ::testing::TestParamInfo<PngCase> &info) {
                             std::string name = info.param.name;
                             for (char &c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// Two pieces' checks joined are the check of the two one after the other,
// wherever the data is cut (zlib's sums wrap at 65521).
TEST(PngPieces, JoinTheirChecks)
{
    std::mt19937 random(3);
    std::vector<unsigned char> data(200000);
    for (unsigned char &byte : data)
        byte = static_cast<unsigned char>(random());
    for (std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{65521}, std::size_t{65536}, std::size_t{199999},
                            data.size()}) {
        uint32_t first = Adler32(1, data.data(), cut), second = Adler32(1, data.data() + cut, data.size() - cut);
        EXPECT_EQ(CombineAdler32(first, second, data.size() - cut), Adler32(1, data.data(), data.size())) << cut;
    }
}

// One encoder, frame after frame of different sizes: each PNG is whole.
TEST(PngEncoders, KeepNothingOfTheLastPicture)
{
    PngEncoder encoder(PngCompression::LiveFrame);
    for (int size : {40, 3, 90, 1}) {
        Surface picture = Picture(size, size, [&](int x, int y) { return 0xFF000000u | ((x * y * size) & 0xFFFFFF); });
        Surface read = Decode(encoder.Encode(*picture));
        ASSERT_NE(read, nullptr) << size;
        EXPECT_TRUE(SamePixels(picture.get(), read.get())) << size;
    }
}

TEST(PngErrors, NameWhatCannotBeWritten)
{
    Image broken; // pixels missing for its size
    broken.width = 4;
    broken.height = 4;
    EXPECT_THROW(EncodePng(broken, PngCompression::File), DrawingError);

    std::filesystem::path directory = std::filesystem::temp_directory_path() / "avstack-png-errors";
    std::filesystem::create_directories(directory);
    std::ofstream(directory / "a-file") << "not a directory";
    std::filesystem::path impossible = directory / "a-file" / "picture.png";
    Surface picture = Picture(2, 2, [](int, int) { return 0xFF102030u; });
    try {
        WritePng(*picture, impossible);
        FAIL() << "no error";
    } catch (const DrawingError &error) {
        EXPECT_NE(std::string(error.what()).find((directory / "a-file").string()), std::string::npos)
            << error.what();
    }

    // On their own thread: the error comes out of Finish; the files before it are written.
    PngFiles files;
    std::filesystem::remove(directory / "first.png");
    files.Write(Share(picture), directory / "first.png");
    files.Write(Share(picture), impossible);
    EXPECT_THROW(files.Finish(), DrawingError);
    EXPECT_TRUE(std::filesystem::exists(directory / "first.png"));
}

// Several writers side by side: every file holds its own picture, with the
// bytes one writer gives it.
TEST(PngFiles, SeveralWritersWriteEachFileAsOneDoes)
{
    std::filesystem::path directory = std::filesystem::temp_directory_path() / "avstack-png-writers";
    std::filesystem::remove_all(directory);
    std::vector<Surface> pictures;
    for (int i = 0; i < 9; ++i)
        pictures.push_back(Picture(30 + 17 * i, 11 + 5 * i, [i](int x, int y) {
            return (x + y) % 5 == 0 ? 0u : 0xFF000000u | uint32_t(x * 7 + i) << 16 | uint32_t(y * 3) << 8 | uint32_t(i);
        }));
    auto name = [&](const char *writers, int i) { return directory / writers / ("picture" + std::to_string(i) + ".png"); };
    {
        PngFiles one(PngCompression::File, std::size_t{64} << 20, 1), four(PngCompression::File, std::size_t{64} << 20, 4);
        for (int i = 0; i < 9; ++i) {
            one.Write(Share(pictures[std::size_t(i)]), name("one", i));
            four.Write(Share(pictures[std::size_t(i)]), name("four", i));
        }
        one.Finish();
        four.Finish();
    }
    auto bytes = [](const std::filesystem::path &file) {
        std::ifstream in(file, std::ios::binary);
        return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    for (int i = 0; i < 9; ++i) {
        std::vector<unsigned char> written = bytes(name("four", i));
        EXPECT_EQ(written, bytes(name("one", i))) << i;
        Surface read = Decode(written);
        ASSERT_NE(read, nullptr) << i;
        EXPECT_TRUE(SamePixels(pictures[std::size_t(i)].get(), read.get())) << i;
    }
}

} // namespace
} // namespace bench::drawing
