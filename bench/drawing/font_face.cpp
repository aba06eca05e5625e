/*
 * Finds, loads and measures font faces through stb_truetype. Find walks the folders for files
 * whose names fit the family, passes each to Open and keeps the first whose own family name
 * agrees; Open reads the whole file into memory and parses it there. The measuring methods and
 * Rasterise then work from that parsed data without changing the face, which is handed out as a
 * shared pointer to const. Measures come back in font units, and UnitsPerPixel gives the factor
 * that turns them into pixels.
 */
#include "bench/drawing/font_face.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <stb/stb_truetype.h>

namespace bench::drawing {

namespace {

// Lower case without spaces, hyphens or underscores: "DSEG7 Classic" and
// DSEG7Classic-Regular.ttf's stem compare alike.
std::string Squeezed(const std::string &text)
{
    std::string squeezed;
    for (char c : text)
        if (c != ' ' && c != '-' && c != '_')
            squeezed.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return squeezed;
}

bool FileNamedFor(const std::filesystem::path &file, const std::string &family)
{
    std::string extension = Squeezed(file.extension().string());
    if (extension != ".ttf" && extension != ".otf")
        return false;
    // Only plain styles may follow the family: for "DejaVu Sans", DejaVuSans.ttf and
    // DejaVuSans-Regular.ttf match, while DejaVuSans-Bold.ttf leaves "bold" over and does not.
    std::string stem = Squeezed(file.stem().string()), wanted = Squeezed(family);
    for (const char *style : {"", "regular", "book", "roman"})
        if (stem == wanted + style)
            return true;
    return false;
}

// The family the font names itself: Windows' English name, else the Mac one.
std::string FamilyName(const stbtt_fontinfo &font)
{
    // The returned name points into the font's bytes without a terminating zero, so its length in
    // bytes has to be used.
    int length = 0;
    if (const char *name = stbtt_GetFontNameString(&font, &length, STBTT_PLATFORM_ID_MICROSOFT,
                                                   STBTT_MS_EID_UNICODE_BMP, STBTT_MS_LANG_ENGLISH, 1)) {
        std::string family;
        for (int i = 0; i + 1 < length; i += 2) // UTF-16, big-endian; the names we look for are ASCII
            family.push_back(name[i] == 0 ? name[i + 1] : '?');
        return family;
    }
    if (const char *name = stbtt_GetFontNameString(&font, &length, STBTT_PLATFORM_ID_MAC, STBTT_MAC_EID_ROMAN,
                                                   STBTT_MAC_LANG_ENGLISH, 1))
        return std::string(name, std::size_t(length));
    return {};
}

std::string Listed(const std::vector<std::filesystem::path> &directories)
{
    std::string list;
    for (const std::filesystem::path &directory : directories)
        list += (list.empty() ? "" : ", ") + directory.string();
    return list.empty() ? "no folder" : list;
}

} // namespace

// stb's view of the font holds a pointer into bytes_, so bytes_ must neither change nor move once
// Open has parsed it.
struct FontFace::Parsed {
    stbtt_fontinfo info;
};

// Defined here because unique_ptr needs the complete Parsed to destroy it.
FontFace::~FontFace() = default;

std::vector<std::filesystem::path> DefaultFontDirectories()
{
    std::vector<std::filesystem::path> directories;
    // The build supplies the folders as one string separated by '|'; empty entries are dropped, so
    // "a||b" gives a and b.
    std::stringstream known(AVSTACK_FONT_DIRECTORIES);
    for (std::string directory; std::getline(known, directory, '|');)
        if (!directory.empty())
            directories.emplace_back(directory);
#if defined(_WIN32)
    if (const char *windows = std::getenv("WINDIR"))
        directories.push_back(std::filesystem::path(windows) / "Fonts");
#endif
    return directories;
}

std::shared_ptr<const FontFace> FontFace::Open(const std::filesystem::path &file)
{
    // The constructor is private, which rules out make_shared.
    std::shared_ptr<FontFace> face(new FontFace());
    face->file_ = file;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw DrawingError("cannot open the font file " + file.string());
    face->bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    face->parsed_ = std::make_unique<Parsed>();
    // Index 0 takes the first face when the file is a collection; a negative offset means that
    // none was found.
    int offset = stbtt_GetFontOffsetForIndex(face->bytes_.data(), 0);
    if (face->bytes_.size() < 12 || offset < 0 || !stbtt_InitFont(&face->parsed_->info, face->bytes_.data(), offset))
        throw DrawingError(file.string() + " is not a TrueType font");
    face->family_ = FamilyName(face->parsed_->info);
    return face;
}

std::shared_ptr<const FontFace> FontFace::Find(const std::string &family,
                                               const std::vector<std::filesystem::path> &directories)
{
    // A family that ends in a font extension is taken as a path and opened directly, without a
    // look at the folders or at the name inside.
    std::filesystem::path as_file(family);
    std::string extension = Squeezed(as_file.extension().string());
    if (extension == ".ttf" || extension == ".otf")
        return Open(as_file);
    std::vector<std::filesystem::path> named_but_other; // files named for the family that name another
    for (const std::filesystem::path &directory : directories) {
        std::error_code error;
        std::vector<std::filesystem::path> candidates;
        // The error code keeps a missing or unreadable folder from throwing: its walk just ends,
        // what it found so far is kept, and the next folder is tried.
        for (auto it = std::filesystem::recursive_directory_iterator(
                 directory, std::filesystem::directory_options::skip_permission_denied, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
            if (FileNamedFor(it->path(), family))
                candidates.push_back(it->path());
        // The same answer whatever order the folder lists its files in.
        std::sort(candidates.begin(), candidates.end());
        // Folders are finished one by one, so a match in an earlier folder wins over one in a
        // later folder.
        for (const std::filesystem::path &candidate : candidates) {
            std::shared_ptr<const FontFace> face;
            try {
                face = Open(candidate);
            } catch (const DrawingError &) {
                // One file that cannot be read or parsed must not end the search for the others.
                continue;
            }
            // The file name was only a hint; the name inside the font decides.
            if (Squeezed(face->Family()) == Squeezed(family))
                return face;
            named_but_other.push_back(candidate);
        }
    }
    std::string message = "the font \"" + family + "\" is not installed: no font file in " + Listed(directories) +
                          " is that family";
    if (!named_but_other.empty())
        message += " (" + named_but_other.front().string() + " is named for it but holds another)";
    throw DrawingError(message + "; name another family or a .ttf file");
}

double FontFace::UnitsPerPixel(double size) const
{
    // The em's size in pixels over its size in units: 16 pixels for an em of 2048 units gives
    // 0.0078125 pixels a unit.
    return stbtt_ScaleForMappingEmToPixels(&parsed_->info, static_cast<float>(size));
}

FontFace::Box FontFace::InkOf(char32_t character) const
{
    Box box{0, 0, 0, 0};
    if (!stbtt_GetCodepointBox(&parsed_->info, static_cast<int>(character), &box.left, &box.bottom, &box.right,
                               &box.top))
        return {0, 0, 0, 0};
    return box;
}

int FontFace::AdvanceOf(char32_t character) const
{
    int advance = 0, bearing = 0;
    // A character the font lacks maps to glyph 0 and so gets the advance of the font's
    // missing-glyph shape; Has tells the two cases apart.
    stbtt_GetCodepointHMetrics(&parsed_->info, static_cast<int>(character), &advance, &bearing);
    return advance;
}

int FontFace::KerningOf(char32_t left, char32_t right) const
{
    // Added to the left character's advance, so the order matters; it is 0 for a pair without
    // kerning and negative for one drawn closer.
    return stbtt_GetCodepointKernAdvance(&parsed_->info, static_cast<int>(left), static_cast<int>(right));
}

FontFace::LineMetrics FontFace::Line() const
{
    LineMetrics metrics{};
    stbtt_GetFontVMetrics(&parsed_->info, &metrics.ascent, &metrics.descent, &metrics.gap);
    return metrics;
}

bool FontFace::Has(char32_t character) const
{
    return stbtt_FindGlyphIndex(&parsed_->info, static_cast<int>(character)) != 0;
}

GlyphMask FontFace::Rasterise(char32_t character, double scale_x, double scale_y, double shift_x,
                              double shift_y) const
{
    GlyphMask mask;
    int glyph = stbtt_FindGlyphIndex(&parsed_->info, static_cast<int>(character));
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    auto sx = static_cast<float>(scale_x), sy = static_cast<float>(scale_y);
    auto fx = static_cast<float>(shift_x), fy = static_cast<float>(shift_y);
    // The box is in whole pixels, y down from the pen, so ink above the baseline has a negative
    // top. From (1, -12) to (9, 0) it gives a mask 8 wide and 12 high, with left 1 and top -12.
    stbtt_GetGlyphBitmapBoxSubpixel(&parsed_->info, glyph, sx, sy, fx, fy, &x0, &y0, &x1, &y1);
    // A space, for one, has no ink and returns the mask with zero size and no coverage.
    if (x1 <= x0 || y1 <= y0)
        return mask;
    mask.left = x0;
    mask.top = y0;
    mask.width = x1 - x0;
    mask.height = y1 - y0;
    mask.coverage.assign(std::size_t(mask.width) * std::size_t(mask.height), 0);
    // Scales and shifts must equal those given to the box call above, or the glyph would not fit
    // the mask. The repeated width is the row stride: rows are packed without padding.
    stbtt_MakeGlyphBitmapSubpixel(&parsed_->info, mask.coverage.data(), mask.width, mask.height, mask.width, sx, sy,
                                  fx, fy, glyph);
    return mask;
}

} // namespace bench::drawing
