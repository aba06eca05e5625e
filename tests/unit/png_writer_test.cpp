// The PNG writer: what it writes reads back (through libpng, which checks
// every chunk's CRC and the stream's checksum) as what cairo's own writer's
// files read back as, at both levels, for opaque and translucent pictures
// and one large enough for many data chunks; and errors name the file.
#if defined(AVSTACK_DRAWING)

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bench/drawing/png_files.h"
#include "bench/drawing/png_writer.h"
#include "png_reading.h"

namespace bench::drawing {
namespace {

cairo_status_t CollectBytes(void *closure, const unsigned char *data, unsigned int length)
{
    auto *bytes = static_cast<std::vector<unsigned char> *>(closure);
    bytes->insert(bytes->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

bool SamePixels(cairo_surface_t *a, cairo_surface_t *b)
{
    int height = cairo_image_surface_get_height(a);
    if (cairo_image_surface_get_width(a) != cairo_image_surface_get_width(b) ||
        height != cairo_image_surface_get_height(b))
        return false;
    for (int y = 0; y < height; ++y)
        if (std::memcmp(cairo_image_surface_get_data(a) + y * cairo_image_surface_get_stride(a),
                        cairo_image_surface_get_data(b) + y * cairo_image_surface_get_stride(b),
                        4 * static_cast<std::size_t>(cairo_image_surface_get_width(a))) != 0)
            return false;
    return true;
}

// Premultiplied pixels from `colour(x, y)`.
template <class Colour>
Surface Picture(int width, int height, Colour colour)
{
    Surface image = MakeImage(width, height);
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<uint32_t *>(cairo_image_surface_get_data(image.get()) +
                                                 y * cairo_image_surface_get_stride(image.get()));
        for (int x = 0; x < width; ++x)
            row[x] = colour(x, y);
    }
    cairo_surface_mark_dirty(image.get());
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
};

class PngWriting : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngWriting, ReadsBackAsCairosOwnWriterDoes)
{
    Surface picture = GetParam().picture();
    std::vector<unsigned char> theirs;
    ASSERT_EQ(cairo_surface_write_to_png_stream(picture.get(), CollectBytes, &theirs), CAIRO_STATUS_SUCCESS);
    Surface expected = DecodePng(theirs);
    for (PngCompression compression : {PngCompression::LiveFrame, PngCompression::File}) {
        std::vector<unsigned char> ours = EncodePng(picture.get(), compression);
        ASSERT_GT(ours.size(), 26u);
        EXPECT_EQ(ours[25], GetParam().colour_type);
        Surface read = DecodePng(ours);
        ASSERT_NE(read, nullptr) << "libpng refuses the file";
        EXPECT_TRUE(SamePixels(expected.get(), read.get()));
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

// One encoder, frame after frame of different sizes: each PNG is whole.
TEST(PngEncoders, KeepNothingOfTheLastPicture)
{
    PngEncoder encoder(PngCompression::LiveFrame);
    for (int size : {40, 3, 90, 1}) {
        Surface picture = Picture(size, size, [&](int x, int y) { return 0xFF000000u | ((x * y * size) & 0xFFFFFF); });
        Surface read = DecodePng(encoder.Encode(picture.get()));
        ASSERT_NE(read, nullptr) << size;
        EXPECT_TRUE(SamePixels(picture.get(), read.get())) << size;
    }
}

TEST(PngErrors, NameWhatCannotBeWritten)
{
    Surface alpha_only(cairo_image_surface_create(CAIRO_FORMAT_A8, 4, 4));
    EXPECT_THROW(EncodePng(alpha_only.get(), PngCompression::File), DrawingError);

    std::filesystem::path directory = std::filesystem::temp_directory_path() / "avstack-png-errors";
    std::filesystem::create_directories(directory);
    std::ofstream(directory / "a-file") << "not a directory";
    std::filesystem::path impossible = directory / "a-file" / "picture.png";
    Surface picture = Picture(2, 2, [](int, int) { return 0xFF102030u; });
    try {
        WritePng(picture.get(), impossible);
        FAIL() << "no error";
    } catch (const DrawingError &error) {
        EXPECT_NE(std::string(error.what()).find((directory / "a-file").string()), std::string::npos)
            << error.what();
    }

    // On their own thread: the error comes out of Finish; the files before it are written.
    PngFiles files;
    std::filesystem::remove(directory / "first.png");
    files.Write(Share(picture.get()), directory / "first.png");
    files.Write(Share(picture.get()), impossible);
    EXPECT_THROW(files.Finish(), DrawingError);
    EXPECT_TRUE(std::filesystem::exists(directory / "first.png"));
}

} // namespace
} // namespace bench::drawing

#endif
