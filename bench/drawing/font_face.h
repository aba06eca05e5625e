// One TrueType face, read whole from its file and rasterised glyph by glyph.
// A face is found by its family name among the font files of a list of
// folders (by file name, then checked against the name the font gives
// itself), or named by the path of its file.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/drawing/image.h"

namespace bench::drawing {

// The folders searched for a family, in order: those the build knows
// (fonts-dseg's and fonts-dejavu-core's on Debian), then the system's own.
std::vector<std::filesystem::path> DefaultFontDirectories();

// A glyph's coverage, its top-left pixel at (left, top) from the pen.
struct GlyphMask {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<uint8_t> coverage;
};

class FontFace {
public:
    // Throws DrawingError naming the family and the folders searched.
    static std::shared_ptr<const FontFace> Find(const std::string &family,
                                                const std::vector<std::filesystem::path> &directories);
    // Throws DrawingError naming the file.
    static std::shared_ptr<const FontFace> Open(const std::filesystem::path &file);
    ~FontFace();
    FontFace(const FontFace &) = delete;
    FontFace &operator=(const FontFace &) = delete;

    // Font units to pixels for a face `size` pixels to the em.
    double UnitsPerPixel(double size) const;
    // Font units, y up from the baseline.
    struct Box {
        int left, bottom, right, top;
    };
    Box InkOf(char32_t character) const; // all zero for a character without ink
    int AdvanceOf(char32_t character) const;
    int KerningOf(char32_t left, char32_t right) const;
    struct LineMetrics {
        int ascent, descent, gap; // descent below zero
    };
    LineMetrics Line() const;
    bool Has(char32_t character) const;
    // `scale` pixels a font unit; the pen `shift_x`, `shift_y` (0 to 1) past a whole pixel.
    GlyphMask Rasterise(char32_t character, double scale_x, double scale_y, double shift_x, double shift_y) const;

    const std::filesystem::path &File() const { return file_; }
    const std::string &Family() const { return family_; }

private:
    struct Parsed;
    FontFace() = default;

    std::filesystem::path file_;
    std::string family_;
    std::vector<unsigned char> bytes_;
    std::unique_ptr<Parsed> parsed_;
};

} // namespace bench::drawing
