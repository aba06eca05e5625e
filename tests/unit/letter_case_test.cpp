// Texts compared ignoring case as panel.cfg, resource scripts and HTTP spell
// them: ASCII letters alone have a case, so that no locale and no UTF-8 byte
// makes two different names one.
#include <string_view>

#include <gtest/gtest.h>

#include "bench/base/letter_case.h"

namespace bench {
namespace {

TEST(LetterCase, OnlyAsciiLettersHaveACase)
{
    struct Case {
        std::string_view a, b;
        bool same;
    } cases[] = {
        {"localhost", "LocalHost", true},
        {"Application/JSON", "application/json", true},
        {"BITMAP", "bitmap", true},
        {"", "", true},
        {"gauge", "gauges", false},            // a prefix is not the name
        {"caf\xc3\xa9", "CAF\xc3\x89", false}, // é and É are other bytes
        {"[", "{", false},                     // 0x5b and 0x7b differ by the case bit, and are no letters
        {"@", "`", false},
    };
    for (const Case &test : cases)
        EXPECT_EQ(SameIgnoringCase(test.a, test.b), test.same) << test.a << " / " << test.b;
    EXPECT_EQ(LowerCase("Window00 \xc3\x89[X]"), "window00 \xc3\x89[x]");
}

} // namespace
} // namespace bench
