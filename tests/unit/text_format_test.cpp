// The bounded formatter behind every text a gauge writes.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "module/text_format.h"

#if defined(_WIN32) && !defined(_WIN64)
#include <float.h>
#endif

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr double NotANumber = std::numeric_limits<double>::quiet_NaN();

// A format that ends inside a conversion, with text after the closing zero
// that shows should the formatter read on.
constexpr char LonePercent[] = "50%\0 read past the end";
constexpr char EndsInAWidth[] = "a%12\0 read past the end";

struct IntegerCase {
    const char *format;
    int a, b, c, d;
    const char *expected;
};

TEST(TextFormat, IntegersPrintAsTheGaugesExpect)
{
    const IntegerCase cases[] = {
        {"%d", 0, 0, 0, 0, "0"},
        {"%4d KT", 1, 0, 0, 0, "   1 KT"},
        {"%4d KT", 649, 0, 0, 0, " 649 KT"},
        {"%4d KT", 65535, 0, 0, 0, "65535 KT"},
        {"%3d.%1d NM", 12, 3, 0, 0, " 12.3 NM"},
        {"%3d.%1d NM", 0, 9, 0, 0, "  0.9 NM"},
        {"%3d.%1d NM", -5, -3, 0, 0, " -5.-3 NM"},
        {"%3d.%1d NM", 1234, 5, 0, 0, "1234.5 NM"},
        {"1%d%d.%d%d", 2, 3, 4, 5, "123.45"},
        {"1%d%d.%d%d", 1, 10, 0, 0, "1110.00"},
        {"%d%%", 50, 0, 0, 0, "50%"},
        // Widths of two digits, 0 and 9 among them.
        {"%10d", 42, 0, 0, 0, "        42"},
        {"%19d", -7, 0, 0, 0, "                 -7"},
        // An unknown conversion prints nothing and takes no argument.
        {"a%qb%d", 7, 8, 0, 0, "ab7"},
        {LonePercent, 7, 0, 0, 0, "50"},
        {EndsInAWidth, 7, 0, 0, 0, "a"},
    };
    for (const IntegerCase &c : cases) {
        char text[64];
        FormatText(text, sizeof text, c.format, c.a, c.b, c.c, c.d);
        EXPECT_STREQ(text, c.expected) << "format " << c.format;
    }
}

TEST(TextFormat, ExtremeIntegers)
{
    char text[64];
    FormatText(text, sizeof text, "%3d", std::numeric_limits<int32_t>::min());
    EXPECT_STREQ(text, "-2147483648");
    FormatText(text, sizeof text, "%1d", std::numeric_limits<int32_t>::max());
    EXPECT_STREQ(text, "2147483647");
}

// Digits past the third no longer count, so no width can overflow or pad
// without end: %99999999999d pads to 999, %1000d to 100.
TEST(TextFormat, AWidthStopsGrowingAtThreeDigits)
{
    char text[1200];
    FormatText(text, sizeof text, "%99999999999d|", 7);
    EXPECT_EQ(std::string(text), std::string(998, ' ') + "7|");
    FormatText(text, sizeof text, "%1000d|", 7);
    EXPECT_EQ(std::string(text), std::string(99, ' ') + "7|");
}

TEST(TextFormat, StringsAndEmptyText)
{
    char text[8];
    std::memset(text, 'x', sizeof text);
    FormatText(text, sizeof text, "%s", "");
    EXPECT_STREQ(text, "");
    FormatText(text, sizeof text, "%s KT", "----");
    EXPECT_STREQ(text, "---- KT");
}

struct FloatCase {
    const char *format;
    double value;
    const char *expected;
};

// The same bytes on both targets: MinGW's old C runtime would print several
// of these differently (rounding, and its own spellings of NaN and infinity).
TEST(TextFormat, FloatsFollowC99Printf)
{
    const FloatCase cases[] = {
        {"%4.1f", 10.0, "10.0"},
        {"%4.1f", 0.0, " 0.0"},
        {"%4.1f", -0.04, "-0.0"},
        {"%4.1f", 0.25, " 0.2"},  // exactly halfway: to even
        {"%4.1f", 0.35, " 0.3"},  // just below halfway in binary
        {"%5.2f", 3.5, " 3.50"},
        {"%5.2f", 2.675, " 2.67"},
        {"%5.2f", 0.125, " 0.12"},
        {"%5.2f", 99.99, "99.99"},
        {"%5.2f", 99.995, "100.00"},
        {"%4.1f", 1e20, "100000000000000000000.0"},
        {"%4.1f", Infinity, " inf"},
        {"%4.1f", -Infinity, "-inf"},
        {"%4.1f", NotANumber, " nan"},
        {"%4.1f", -NotANumber, "-nan"},
        // Widths and precisions of two digits, 0 and 9 among them.
        {"%12.3f", 3.14159, "       3.142"},
        {"%20.10f", 1.5, "        1.5000000000"},
        {"%9.0f", 2.5, "        2"},
        // A precision above 19 is cut to 19.
        {"%.19f", 1.0 / 3.0, "0.3333333333333333148"},
        {"%.20f", 1.0 / 3.0, "0.3333333333333333148"},
        {"%5.25f", 1.0 / 3.0, "0.3333333333333333148"},
        {"%.100f", 1.0 / 3.0, "0.3333333333333333148"},
    };
    for (const FloatCase &c : cases) {
        char text[64];
        FormatText(text, sizeof text, c.format, c.value);
        EXPECT_STREQ(text, c.expected) << "format " << c.format << " value " << c.value;
    }
}

// A host that runs under a locale with a decimal comma still gets a point.
TEST(TextFormat, APointUnderACommaLocale)
{
    const char *comma = nullptr;
    for (const char *name : {"de_DE.UTF-8", "de_DE", "German_Germany.1252", "fr_FR.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name) != nullptr && std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
            comma = name;
            break;
        }
    if (comma == nullptr) {
        std::setlocale(LC_NUMERIC, "C");
        GTEST_SKIP() << "no locale with a decimal comma here";
    }
    char text[64];
    FormatText(text, sizeof text, "%5.2f|%4.1f", 3.5, 0.0);
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_STREQ(text, " 3.50| 0.0") << "under " << comma;
}

TEST(TextFormat, HugeFloatFitsTheFormatterButIsCutToTheBuffer)
{
    char text[400];
    FormatText(text, sizeof text, "%4.1f", 1e300);
    EXPECT_EQ(std::strlen(text), 303u);
    // The exact decimal value of the double, as C99 printf gives it.
    EXPECT_EQ(std::string(text).substr(0, 40), "1000000000000000052504760255204420248704");
    EXPECT_EQ(std::string(text).substr(297), "0160.0");

    char small[6];
    FormatText(small, sizeof small, "%5.2f", -std::numeric_limits<double>::max());
    EXPECT_STREQ(small, "-1797");
}

#if defined(_WIN32) && !defined(_WIN64)
// A host may leave the x87 unit at any precision; the digits do not change,
// and the host finds its own precision again afterwards.
TEST(TextFormat, FloatsDoNotDependOnTheHostsX87Precision)
{
    const FloatCase cases[] = {
        {"%5.2f", 1.145, " 1.15"}, // just above halfway in binary
        {"%5.2f", 1.305, " 1.30"}, // just below
        {"%5.2f", 7.445, " 7.45"},
        {"%5.2f", 4.125, " 4.12"},
    };
    unsigned int saved = _controlfp(0, 0) & _MCW_PC;
    for (unsigned int host : {unsigned{_PC_24}, unsigned{_PC_53}, unsigned{_PC_64}}) {
        for (const FloatCase &c : cases) {
            char text[64];
            _controlfp(host, _MCW_PC);
            FormatText(text, sizeof text, c.format, c.value);
            unsigned int after = _controlfp(0, 0) & _MCW_PC;
            _controlfp(saved, _MCW_PC);
            EXPECT_STREQ(text, c.expected) << "precision " << host << " value " << c.value;
            EXPECT_EQ(after, host) << "value " << c.value;
        }
    }
}
#else
TEST(TextFormat, FloatsDoNotDependOnTheHostsX87Precision) { GTEST_SKIP() << "x87 precision: 32-bit Windows only"; }
#endif

// Writes into the middle of a guarded buffer, so that any byte past the
// capacity shows.
struct CutCase {
    uint32_t capacity;
    const char *expected; // null: nothing written at all
};

TEST(TextFormat, NeverWritesPastTheCapacity)
{
    const CutCase cases[] = {
        {0, nullptr}, {1, ""}, {4, "111"}, {7, "1110.0"}, {8, "1110.00"}, {9, "1110.00"},
    };
    for (const CutCase &c : cases) {
        char buffer[32];
        std::memset(buffer, 0xCC, sizeof buffer);
        FormatText(buffer + 8, c.capacity, "1%d%d.%d%d", 1, 10, 0, 0);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(static_cast<unsigned char>(buffer[i]), 0xCC) << "before, capacity " << c.capacity;
        for (uint32_t i = 8 + c.capacity; i < sizeof buffer; ++i)
            EXPECT_EQ(static_cast<unsigned char>(buffer[i]), 0xCC) << "after, capacity " << c.capacity;
        if (c.expected)
            EXPECT_STREQ(buffer + 8, c.expected) << "capacity " << c.capacity;
        else
            EXPECT_EQ(static_cast<unsigned char>(buffer[8]), 0xCC);
    }
}

} // namespace
