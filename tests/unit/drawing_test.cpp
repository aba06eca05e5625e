// The drawing's rules on tiny synthetic gauges: transparency, icon pictures,
// drum cells, hidden elements, string colours and highlights, and the
// segment-display layout. Bitmaps are drawn from letters, so that each
// fixture shows which pixel came from where.

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bench/drawing/gauge_painter.h"

namespace bench::drawing {
namespace {

// One letter per pixel: '.' pure black (transparent), 'n' near-black
// (1, 1, 1), 'W' white, 'R' red, 'G' green, 'B' blue, '0' to '9' shades.
Rgb Colour(char letter)
{
    switch (letter) {
    case '.': return {0, 0, 0};
    case 'n': return {1, 1, 1};
    case 'W': return {255, 255, 255};
    case 'R': return {200, 0, 0};
    case 'G': return {0, 200, 0};
    case 'B': return {0, 0, 200};
    case 'Y': return {200, 200, 0};
    default: {
        auto shade = static_cast<uint8_t>(20 + 20 * (letter - '0'));
        return {shade, shade, static_cast<uint8_t>(255 - shade)};
    }
    }
}

Bitmap Drawn(const std::vector<std::string> &rows)
{
    Bitmap bitmap;
    bitmap.width = static_cast<int>(rows[0].size());
    bitmap.height = static_cast<int>(rows.size());
    for (const std::string &row : rows)
        for (char letter : row)
            bitmap.pixels.push_back(Colour(letter));
    return bitmap;
}

Bitmap Filled(int width, int height, char letter)
{
    return Drawn(std::vector<std::string>(static_cast<std::size_t>(height), std::string(width, letter)));
}

// An "F": no rotation or mirror of it looks the same.
const std::vector<std::string> LetterF = {
    "WWWW",
    "Wn..",
    "WWW.",
    "W...",
    "W...",
};

// Ten cells of 2 x 4 pixels, cell d in shade d, a transparent pixel in each
// so that the companion shows through it.
Bitmap DrumStrip()
{
    std::vector<std::string> rows;
    for (char digit = '0'; digit <= '9'; ++digit) {
        rows.push_back(std::string(2, digit));
        rows.push_back(std::string(1, digit) + ".");
        rows.push_back(std::string(2, digit));
        rows.push_back(std::string(2, digit));
    }
    return Drawn(rows);
}

constexpr int32_t Root = 100, Shape = 110, Icons = 120, Strip = 130, Companion = 131;

struct Pixel {
    uint8_t alpha, red, green, blue;
    friend bool operator==(const Pixel &, const Pixel &) = default;
};

std::ostream &operator<<(std::ostream &out, const Pixel &pixel)
{
    return out << "(a " << int(pixel.alpha) << ", " << int(pixel.red) << ", " << int(pixel.green) << ", "
               << int(pixel.blue) << ")";
}

Pixel Opaque(Rgb rgb) { return {255, rgb.red, rgb.green, rgb.blue}; }

class DrawingTest : public ::testing::Test {
protected:
    DrawingTest()
        : bitmaps([this](uint32_t id) {
              auto found = library.find(id);
              if (found == library.end())
                  throw DrawingError("bitmap " + std::to_string(id) + " is not in the fixture");
              return found->second;
          })
    {
        library[Root] = Filled(12, 12, 'G');
        library[Shape] = Drawn(LetterF);
        library[Icons] = Filled(2, 2, 'R');
        library[Icons + 1] = Filled(2, 2, 'B');
        library[Icons + 2] = Filled(2, 2, 'Y');
        library[Strip] = DrumStrip();
        library[Companion] = Filled(2, 4, 'n');
    }

    static EvaluatedElement Element(uint32_t kind, int32_t bitmap, int32_t x, int32_t y)
    {
        EvaluatedElement element{};
        element.kind = kind;
        element.bitmap = bitmap;
        element.x = x;
        element.y = y;
        return element;
    }
    static EvaluatedElement Icon(double value, int32_t x = 3, int32_t y = 3)
    {
        EvaluatedElement icon = Element(ElementIcon, Icons, x, y);
        icon.has_value = true;
        icon.value = value;
        icon.icon_count = 3;
        return icon;
    }
    static EvaluatedElement Drum(double value)
    {
        EvaluatedElement drum = Element(ElementMovingImage, Strip, 5, 4);
        drum.has_value = true;
        drum.value = value;
        drum.vertical_min = 0;
        drum.vertical_max = 9;
        return drum;
    }

    // Paints the root and `elements` onto a fresh image.
    void Paint(std::vector<EvaluatedElement> elements, int32_t selection = 0)
    {
        Evaluation evaluation{Element(ElementStaticImage, Root, 0, 0)};
        evaluation.insert(evaluation.end(), elements.begin(), elements.end());
        image = MakeImage(12, 12);
        PaintGauge(Canvas(*image), evaluation, "Fixture", bitmaps, face, selection);
    }

    Pixel At(int x, int y) const
    {
        uint32_t argb = image->Row(y)[x];
        return {static_cast<uint8_t>(argb >> 24), static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8),
                static_cast<uint8_t>(argb)};
    }

    // The 2 x 4 drum window at (5, 4), as letters of the fixture.
    std::string DrumWindow() const
    {
        std::string letters;
        for (int y = 4; y < 8; ++y)
            for (int x = 5; x < 7; ++x) {
                Pixel pixel = At(x, y);
                char found = '?';
                for (char letter : std::string("nG0123456789"))
                    if (pixel == Opaque(Colour(letter)))
                        found = letter;
                letters += found;
            }
        return letters;
    }

    std::map<uint32_t, Bitmap> library;
    BitmapSurfaces bitmaps;
    LcdFace face{LcdFontSetting::Default(), DefaultFontDirectories()};
    Surface image;
};

TEST_F(DrawingTest, PureBlackIsTransparentAndNearBlackIsDrawn)
{
    Paint({Element(ElementStaticImage, Shape, 2, 3)});
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 4; ++x) {
            char letter = LetterF[y][x];
            Pixel expected = Opaque(Colour(letter == '.' ? 'G' : letter));
            EXPECT_EQ(At(2 + x, 3 + y), expected) << "F pixel (" << x << ", " << y << ")";
        }
    EXPECT_EQ(At(0, 0), Opaque(Colour('G')));
}

TEST_F(DrawingTest, IconShowsBitmapPlusItsWholePictureIndexOrNothing)
{
    struct Case {
        double value;
        char shown; // 'G': nothing drawn over the root
    } cases[] = {
        {0, 'R'}, {1, 'B'}, {2, 'Y'}, {-1, 'G'}, {3, 'G'}, {1.5, 'G'}, {-0.5, 'G'}, {NAN, 'G'}, {1e300, 'G'},
    };
    for (const Case &test : cases) {
        Paint({Icon(test.value)});
        EXPECT_EQ(At(3, 3), Opaque(Colour(test.shown))) << "value " << test.value;
        EXPECT_EQ(At(4, 4), Opaque(Colour(test.shown))) << "value " << test.value;
        EXPECT_EQ(At(5, 5), Opaque(Colour('G'))) << "outside the icon, value " << test.value;
    }
}

TEST_F(DrawingTest, DrumShowsTheValuesCellThroughAOneCellWindowBackedByItsCompanion)
{
    struct Case {
        double value;
        std::string window; // 2 x 4 pixels, row by row
    } cases[] = {
        {0, "00" "0n" "00" "00"},
        {3, "33" "3n" "33" "33"},
        {9, "99" "9n" "99" "99"},
        {12, "99" "9n" "99" "99"},  // held at the range's end
        {-4, "00" "0n" "00" "00"},
        {NAN, "nn" "nn" "nn" "nn"}, // the bare window
        {0.5, "00" "00" "11" "1n"}, // rolling: the lower half of 0, the upper half of 1
    };
    for (const Case &test : cases) {
        Paint({Drum(test.value)});
        EXPECT_EQ(DrumWindow(), test.window) << "value " << test.value;
        // Nothing of the strip outside the window.
        EXPECT_EQ(At(5, 3), Opaque(Colour('G'))) << "value " << test.value;
        EXPECT_EQ(At(5, 8), Opaque(Colour('G'))) << "value " << test.value;
    }
}

TEST_F(DrawingTest, HiddenElementIsNotDrawnButItsChildIs)
{
    EvaluatedElement hidden = Element(ElementStaticImage, Shape, 0, 0);
    hidden.hidden = true;
    EvaluatedElement child = Icon(1, 8, 8);
    child.depth = 2;
    Paint({hidden, child});
    EXPECT_EQ(At(0, 0), Opaque(Colour('G')));
    EXPECT_EQ(At(8, 8), Opaque(Colour('B')));
}

TEST_F(DrawingTest, MissingBitmapNamesThePlacementAndTheElement)
{
    EvaluatedElement icon = Icon(0);
    icon.bitmap = 500;
    try {
        Paint({icon});
        FAIL() << "no error";
    } catch (const DrawingError &error) {
        EXPECT_STREQ(error.what(), "Fixture: icon 0 (element 1): bitmap 500 is not in the fixture");
    }
}

TEST_F(DrawingTest, BitmapsReadAheadAreThoseTheGaugeShows)
{
    EvaluatedElement hidden = Element(ElementStaticImage, Shape, 0, 0), nameless = Element(ElementStaticImage, -4, 0, 0);
    hidden.hidden = true;
    EvaluatedElement unset = Icon(0);
    unset.has_value = false;
    const std::vector<std::vector<EvaluatedElement>> rows = {
        {},
        {Element(ElementStaticImage, Shape, 1, 1)},
        {Icon(0), Icon(2), Icon(1), Icon(2)},
        {Icon(-1), Icon(3), Icon(1.5), unset},
        {Drum(4), Drum(std::nan(""))},
        {hidden, Icon(1)},
        {nameless},
    };
    for (std::size_t row = 0; row < rows.size(); ++row) {
        Evaluation evaluation{Element(ElementStaticImage, Root, 0, 0)};
        evaluation.insert(evaluation.end(), rows[row].begin(), rows[row].end());
        std::vector<uint32_t> read;
        BitmapSurfaces recording([&](uint32_t id) {
            read.push_back(id);
            return library.at(id);
        });
        try {
            DescribeGauge(evaluation, "Fixture", recording, 0);
        } catch (const DrawingError &) {
            // A bitmap that cannot exist: the ones before it were read.
        }
        std::vector<uint32_t> ahead;
        for (uint32_t id : BitmapsOfGauge(evaluation))
            if (std::find(ahead.begin(), ahead.end(), id) == ahead.end())
                ahead.push_back(id);
        EXPECT_EQ(ahead, read) << "row " << row;
    }
}

// A string on a large gauge: the background fills the box exactly, and the
// text takes the text or the highlight colour, both read as 0x00BBGGRR.
class StringDrawingTest : public DrawingTest {
protected:
    static constexpr HighlightTriple Highlights[] = {{4, 0, 0}, {5, 1, 1}, {0, 0, 0}};

    void PaintString(int32_t selection)
    {
        library[Root] = Filled(60, 40, 'G');
        EvaluatedElement string = Element(ElementString, -1, 10, 5);
        string.text = "88";
        string.box_width = 40;
        string.box_height = 30;
        string.char_count = 2;
        string.text_color = 0x0000FF;       // red
        string.background_color = 0x302010; // red 0x10, green 0x20, blue 0x30
        string.highlight_color = 0xFF0000;  // blue
        string.highlights = Highlights;
        Evaluation evaluation{Element(ElementStaticImage, Root, 0, 0), string};
        image = MakeImage(60, 40);
        PaintGauge(Canvas(*image), evaluation, "Fixture", bitmaps, face, selection);
    }

    // The strongest text colour in one character's half of the box.
    Pixel Brightest(int left, int right) const
    {
        Pixel best{};
        for (int y = 5; y < 35; ++y)
            for (int x = left; x < right; ++x) {
                Pixel pixel = At(x, y);
                if (pixel.red + pixel.blue > best.red + best.blue)
                    best = pixel;
            }
        return best;
    }
};

TEST_F(StringDrawingTest, BackgroundFillsTheBoxInBlueGreenRedOrder)
{
    PaintString(0);
    EXPECT_EQ(At(10, 5), (Pixel{255, 0x10, 0x20, 0x30}));
    EXPECT_EQ(At(49, 34), (Pixel{255, 0x10, 0x20, 0x30}));
    EXPECT_EQ(At(9, 5), Opaque(Colour('G')));
    EXPECT_EQ(At(50, 34), Opaque(Colour('G')));
    EXPECT_EQ(At(10, 35), Opaque(Colour('G')));
}

TEST_F(StringDrawingTest, SelectedTriplesTakeTheHighlightColour)
{
    struct Case {
        int32_t selection;
        bool first_lit, second_lit;
    } cases[] = {{0, false, false}, {4, true, false}, {5, false, true}, {7, false, false}};
    for (const Case &test : cases) {
        PaintString(test.selection);
        Pixel first = Brightest(10, 30), second = Brightest(30, 50);
        EXPECT_EQ(first, test.first_lit ? (Pixel{255, 0, 0, 255}) : (Pixel{255, 255, 0, 0}))
            << "selection " << test.selection;
        EXPECT_EQ(second, test.second_lit ? (Pixel{255, 0, 0, 255}) : (Pixel{255, 255, 0, 0}))
            << "selection " << test.selection;
    }
}

// Cells as "x+width" per character, in box pixels.
std::string Cells(const LcdLine &line)
{
    std::string cells;
    char number[32];
    for (const LcdCell &cell : line.cells) {
        std::snprintf(number, sizeof number, "%s%c%g+%g", cells.empty() ? "" : " ", cell.character, cell.x,
                      cell.width);
        cells += number;
    }
    return cells;
}

TEST(LcdLayout, FixedCellsNarrowPointsAndBlanksRightAligned)
{
    struct Case {
        const char *text;
        double box_width;
        int32_t char_count;
        const char *cells;
    } cases[] = {
        {"1345.5", 120, 6, "112+20 332+20 452+20 572+20 .92+8 5100+20"},
        {"12.0", 160, 4, "124+40 264+40 .104+16 0120+40"},
        {" 140 KT", 70, 7, " 12+4 116+10 426+10 036+10  46+4 K50+10 T60+10"},
        {"", 80, 6, ""},
        // Longer than the box holds: every cell narrowed alike, all of it shown.
        {"1110.00", 64, 6, "10+10 110+10 120+10 030+10 .40+4 044+10 054+10"},
        // No character count: the text's own length.
        {"88", 20, 0, "80+10 810+10"},
    };
    for (const Case &test : cases)
        EXPECT_EQ(Cells(LayOutLcdLine(test.text, test.box_width, test.char_count)), test.cells) << test.text;
}

TEST(LcdHighlights, TriplesOfTheSelectedCodeOnly)
{
    const HighlightTriple standby[] = {{1, 0, 2}, {1, 4, 5}, {0, 0, 0}};
    const HighlightTriple odd[] = {{4, -3, 1}, {4, 5, 99}, {0, 0, 0}};
    struct Case {
        const HighlightTriple *list;
        int32_t selection;
        std::size_t length;
        std::vector<bool> lit;
    } cases[] = {
        {standby, 1, 6, {true, true, true, false, true, true}},
        {standby, 4, 6, {false, false, false, false, false, false}},
        {standby, 0, 6, {false, false, false, false, false, false}},
        {odd, 4, 7, {true, true, false, false, false, true, true}}, // clipped to the text
        {nullptr, 1, 2, {false, false}},
    };
    for (const Case &test : cases)
        EXPECT_EQ(HighlightedCharacters(test.list, test.selection, test.length), test.lit)
            << "selection " << test.selection;
}

TEST(LcdHighlights, AListWithoutItsEndIsReadNoFurtherThanTheLimit)
{
    std::vector<HighlightTriple> endless(MaximumHighlightTriples + 1, HighlightTriple{2, 0, 0});
    endless.back() = {2, 1, 1}; // past the limit: never read
    EXPECT_EQ(HighlightedCharacters(endless.data(), 2, 2), (std::vector<bool>{true, false}));
}

} // namespace
} // namespace bench::drawing
