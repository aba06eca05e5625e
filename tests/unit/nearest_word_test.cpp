// "Did you mean": which command a mistyped word is taken for, and when none is offered.
#include <array>
#include <string_view>

#include <gtest/gtest.h>

#include "bench/base/nearest_word.h"

namespace bench {
namespace {

constexpr std::array<std::string_view, 9> Commands = {"list",     "run",   "check", "show",  "render",
                                                      "describe", "serve", "diff",  "--help"};

TEST(NearestWord, TakesAMistypedCommandForTheNearestOrTheOneItBegins)
{
    struct Case {
        std::string_view word;
        std::string_view expected; // "" when nothing is offered
    } cases[] = {
        {"lsit", "list"},           // two neighbours swapped: one edit
        {"rnu", "run"},             // swapped
        {"chek", "check"},          // a letter left out
        {"shoow", "show"},          // a letter doubled
        {"rendr", "render"},        // left out
        {"serv", "serve"},          // left out at the end
        {"dif", "diff"},            // left out
        {"--hlep", "--help"},       // swapped, in an option-like word
        {"desc", "describe"},       // four letters short, but the only command it begins
        {"descibe", "describe"},    // left out in the middle
        {"Render", "render"},       // a capital is one edit
        {"r", ""},                  // begins render and run alike
        {"xyzzy", ""},              // near nothing
        {"", ""},                   // nothing typed
        {"ab", ""},                 // two letters are two edits from run: no guess
        {"listing", ""},            // three edits from list
    };
    for (const Case &test : cases) {
        std::optional<std::string_view> nearest = NearestWord(test.word, Commands);
        EXPECT_EQ(nearest.value_or(""), test.expected) << "for '" << test.word << "'";
    }
}

TEST(NearestWord, CountsEditsBothWays)
{
    struct Case {
        std::string_view from, to;
        std::size_t distance;
    } cases[] = {
        {"", "", 0},         {"", "run", 3},     {"run", "", 3},        {"run", "run", 0},
        {"run", "rnu", 1},   {"abcd", "badc", 2}, {"kitten", "sitting", 3}, {"show", "shoow", 1},
    };
    for (const Case &test : cases) {
        EXPECT_EQ(EditDistance(test.from, test.to), test.distance) << test.from << " -> " << test.to;
        EXPECT_EQ(EditDistance(test.to, test.from), test.distance) << test.to << " -> " << test.from;
    }
}

} // namespace
} // namespace bench
