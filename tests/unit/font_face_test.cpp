// Finding a face: by family among the folders' files, by a file's path, and
// refusals that name the family (or file) and where the bench looked, since
// a face silently replaced by another draws every text wrong.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bench/drawing/font_face.h"

namespace bench::drawing {
namespace {

const std::filesystem::path Dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A folder holding a DejaVu Sans file misnamed for a segment face.
std::filesystem::path MisnamedFolder()
{
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "avstack-font-misnamed";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(Dejavu, folder / "DSEG7Classic-Regular.ttf",
                               std::filesystem::copy_options::overwrite_existing);
    return folder;
}

struct FontCase {
    const char *name;
    std::string family;
    std::vector<std::filesystem::path> directories;
    std::string found_family; // empty: refused
    std::vector<std::string> message_parts;
};

TEST(FontFaces, AreFoundByFamilyOrFileAndRefusedByName)
{
    const std::vector<std::filesystem::path> defaults = DefaultFontDirectories();
    const FontCase cases[] = {
        {"segment digits by family", "DSEG7 Classic", defaults, "DSEG7 Classic", {}},
        {"family in another case", "dseg14 classic", defaults, "DSEG14 Classic", {}},
        {"a file's path", Dejavu.string(), {}, "DejaVu Sans", {}},
        {"unknown family", "No Such Face", defaults, "", {"\"No Such Face\" is not installed", defaults.front().string()}},
        {"no folder to look in", "DSEG7 Classic", {}, "", {"\"DSEG7 Classic\"", "no folder"}},
        {"file named for the family holding another", "DSEG7 Classic", {MisnamedFolder()}, "",
         {"\"DSEG7 Classic\" is not installed", "DSEG7Classic-Regular.ttf is named for it but holds another"}},
        {"missing file", "/nonexistent/face.ttf", defaults, "", {"cannot open the font file /nonexistent/face.ttf"}},
    };
    for (const FontCase &test : cases) {
        SCOPED_TRACE(test.name);
        if (!test.found_family.empty()) {
            std::shared_ptr<const FontFace> face = FontFace::Find(test.family, test.directories);
            EXPECT_EQ(face->Family(), test.found_family);
            EXPECT_TRUE(face->Has('8'));
            continue;
        }
        try {
            FontFace::Find(test.family, test.directories);
            ADD_FAILURE() << "found a face";
        } catch (const DrawingError &error) {
            for (const std::string &part : test.message_parts)
                EXPECT_NE(std::string(error.what()).find(part), std::string::npos) << error.what();
        }
    }
}

// A glyph rasterised at a pen a fraction of a pixel further right lands
// its ink further right: the sub-pixel shift is honoured, not rounded away.
TEST(FontFaces, RasteriseAtTheSubPixelPen)
{
    std::shared_ptr<const FontFace> face = FontFace::Find("DSEG7 Classic", DefaultFontDirectories());
    double scale = face->UnitsPerPixel(20);
    auto ink_centre = [&](double shift) {
        GlyphMask mask = face->Rasterise('1', scale, scale, shift, 0);
        double weighted = 0, total = 0;
        for (int y = 0; y < mask.height; ++y)
            for (int x = 0; x < mask.width; ++x) {
                double coverage = mask.coverage[std::size_t(y * mask.width + x)];
                weighted += coverage * (mask.left + x);
                total += coverage;
            }
        return weighted / total;
    };
    EXPECT_NEAR(ink_centre(0.5) - ink_centre(0), 0.5, 0.1);
}

} // namespace
} // namespace bench::drawing
