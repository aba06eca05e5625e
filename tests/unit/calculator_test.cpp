#include "bench/state/calculator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>

#include <gtest/gtest.h>

namespace {

using bench::Calculator;

class MapVariables : public bench::CalculatorVariables {
public:
    std::optional<double> ReadLocal(std::string_view name) const override { return Find(locals, name); }
    void WriteLocal(std::string_view name, double value) override { locals[std::string(name)] = value; }
    std::optional<double> ReadSimulation(std::string_view name) const override { return Find(simulation, name); }

    std::map<std::string, double, std::less<>> locals;
    std::map<std::string, double, std::less<>> simulation;

private:
    static std::optional<double> Find(const std::map<std::string, double, std::less<>> &map, std::string_view name)
    {
        auto found = map.find(name);
        return found == map.end() ? std::nullopt : std::optional<double>(found->second);
    }
};

// Every variable the gauges use, each with a value of its own, so that a read
// of the wrong variable cannot pass.
MapVariables GaugeVariables()
{
    MapVariables variables;
    variables.locals = {
        {"SW_TRANS_POS", 3.0}, {"SW_COM1_ON", 11.0}, {"SW_NAV1_ON", 12.0}, {"SW_COM2_ON", 21.0},
        {"SW_NAV2_ON", 22.0},  {"SW_ADF_ON", 31.0},  {"SW_DME_ON", 41.0},  {"SW_DME_SWAP", 42.0},
    };
    variables.simulation = {
        {"GPS WP DISTANCE", 12.5},
        {"GPS IS ACTIVE WAY POINT", 1.0},
        {"GPS GROUND SPEED", 143.25},
    };
    return variables;
}

bool SameNumber(double left, double right) { return (std::isnan(left) && std::isnan(right)) || left == right; }

constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

struct ValueCase {
    const char *name;
    std::string_view code;
    double expected;
};

class CalculatorValues : public testing::TestWithParam<ValueCase> {};

TEST_P(CalculatorValues, EvaluatesToExpectedNumber)
{
    const ValueCase &row = GetParam();
    MapVariables variables = GaugeVariables();
    Calculator calculator;
    Calculator::Result result = calculator.Execute(row.code, variables);
    ASSERT_TRUE(result.evaluated) << row.code << ": " << result.error;
    EXPECT_PRED2(SameNumber, result.number, row.expected) << row.code;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Gauges, CalculatorValues, testing::Values(
    ValueCase{"transponder_knob",      "(L:SW_TRANS_POS, number)",            3.0},
    ValueCase{"com1_power",            "(L:SW_COM1_ON, number)",              11.0},
    ValueCase{"nav1_power",            "(L:SW_NAV1_ON, number)",              12.0},
    ValueCase{"com2_power",            "(L:SW_COM2_ON, number)",              21.0},
    ValueCase{"nav2_power",            "(L:SW_NAV2_ON, number)",              22.0},
    ValueCase{"adf_power",             "(L:SW_ADF_ON, number)",               31.0},
    ValueCase{"dme_power",             "(L:SW_DME_ON, number)",               41.0},
    ValueCase{"dme_source",            "(L:SW_DME_SWAP, number)",             42.0},
    ValueCase{"fuel_waypoint_distance", "(A:GPS WP DISTANCE, nmiles)",        12.5},
    ValueCase{"fuel_waypoint_active",  "(A:GPS IS ACTIVE WAY POINT, bool)",   1.0},
    ValueCase{"fuel_ground_speed",     "(A:GPS GROUND SPEED,  knots)",        143.25},
    ValueCase{"switch_on_leaves_empty_stack", "1 (>L:SW_COM1_ON, number)",    0.0}),
    [](const auto &info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Blanks, CalculatorValues, testing::Values(
    ValueCase{"none_after_comma",      "(L:SW_TRANS_POS,number)",             3.0},
    ValueCase{"many_after_comma",      "(L:SW_TRANS_POS,     number)",        3.0},
    ValueCase{"around_every_part",     "( L:SW_TRANS_POS , number )",         3.0},
    ValueCase{"around_blank_name",     "(A:  GPS GROUND SPEED  ,knots  )",    143.25},
    ValueCase{"tabs",                  "\t(L:SW_TRANS_POS,\tnumber)\t",       3.0},
    ValueCase{"line_breaks_between",   "(L:SW_TRANS_POS, number)\r\n1\n+",    4.0},
    ValueCase{"none_before_reference", "1(L:SW_TRANS_POS, number)+",          4.0},
    ValueCase{"none_after_reference",  "(L:SW_TRANS_POS, number)neg",         -3.0},
    ValueCase{"references_glued",      "(L:SW_TRANS_POS, number)(L:SW_TRANS_POS, number)*", 9.0},
    ValueCase{"trailing_blanks",       "1 2 +  \t\r\n",                         3.0},
    ValueCase{"empty_text",            "",                                    0.0},
    ValueCase{"only_blanks",           "  \t ",                               0.0}),
    [](const auto &info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Numbers, CalculatorValues, testing::Values(
    ValueCase{"integer",               "42",                                  42.0},
    ValueCase{"negative_decimal",      "-1.5",                                -1.5},
    ValueCase{"plus_sign",             "+2.25",                               2.25},
    ValueCase{"exponent",              "1e3",                                 1000.0},
    ValueCase{"signed_exponent",       "25E-1",                               2.5},
    ValueCase{"leading_point",         "-.5",                                 -0.5},
    ValueCase{"top_of_several",        "1 2",                                 2.0}),
    [](const auto &info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Operators, CalculatorValues, testing::Values(
    ValueCase{"add",                   "1 2 +",                               3.0},
    ValueCase{"subtract_in_order",     "5 2 -",                               3.0},
    ValueCase{"multiply",              "2.5 4 *",                             10.0},
    ValueCase{"divide_in_order",       "6 4 /",                               1.5},
    ValueCase{"remainder_is_fmod",     "-7 4 %",                              -3.0},
    ValueCase{"divide_by_zero",        "1 0 /",                               Infinity},
    ValueCase{"divide_negative_by_zero", "-1 0 /",                            -Infinity},
    ValueCase{"divide_by_negative_zero", "1 -0 /",                            -Infinity},
    ValueCase{"zero_by_zero",          "0 0 /",                               NaN},
    ValueCase{"nan_by_zero",           "0 0 / 0 /",                           NaN},
    ValueCase{"remainder_by_zero",     "1 0 %",                               NaN},
    ValueCase{"equal",                 "2 2 ==",                              1.0},
    ValueCase{"nan_not_equal_to_itself", "0 0 / 0 0 / ==",                    0.0},
    ValueCase{"not_equal",             "2 3 !=",                              1.0},
    ValueCase{"less_in_order",         "1 2 <",                               1.0},
    ValueCase{"greater_in_order",      "1 2 >",                               0.0},
    ValueCase{"less_or_equal",         "2 2 <=",                              1.0},
    ValueCase{"greater_or_equal",      "1 2 >=",                              0.0},
    ValueCase{"and",                   "2 0 and",                             0.0},
    ValueCase{"and_nan_is_true",       "0 0 / 3 and",                         1.0},
    ValueCase{"or",                    "0 -2 or",                             1.0},
    ValueCase{"bang",                  "0 !",                                 1.0},
    ValueCase{"not",                   "5 not",                               0.0},
    ValueCase{"neg",                   "5 neg",                               -5.0},
    ValueCase{"abs",                   "-5 abs",                              5.0},
    ValueCase{"min",                   "3 -4 min",                            -4.0},
    ValueCase{"max",                   "3 -4 max",                            3.0},
    ValueCase{"max_ignores_nan",       "0 0 / 3 max",                         3.0},
    ValueCase{"with_variables",
              "(A:GPS WP DISTANCE, nmiles) (A:GPS GROUND SPEED,  knots) / 60 *", 12.5 / 143.25 * 60.0},
    ValueCase{"write_pops_only_the_top", "7 8 (>L:SW_SCRATCH, number)",      7.0}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

TEST(CalculatorComparisons, HoldBelowAtAndAboveTheirEdge)
{
    struct Case {
        std::string_view word;
        double below, equal, above, with_nan; // "1 2 W", "2 2 W", "3 2 W", "NaN 2 W"
    };
    const Case cases[] = {
        // word  below equal above NaN
        {"==",   0,    1,    0,    0},
        {"!=",   1,    0,    1,    1},
        {"<",    1,    0,    0,    0},
        {">",    0,    0,    1,    0},
        {"<=",   1,    1,    0,    0},
        {">=",   0,    1,    1,    0},
    };
    MapVariables variables;
    Calculator calculator;
    for (const Case &row : cases) {
        const std::pair<const char *, double> operands[] = {
            {"1 2 ", row.below}, {"2 2 ", row.equal}, {"3 2 ", row.above}, {"0 0 / 2 ", row.with_nan}};
        for (const auto &[left_and_right, expected] : operands) {
            std::string code = left_and_right + std::string(row.word);
            Calculator::Result result = calculator.Execute(code, variables);
            ASSERT_TRUE(result.evaluated) << code << ": " << result.error;
            EXPECT_EQ(result.number, expected) << code;
        }
    }
}

// Texts handed over with no terminator behind them, as the module's buffers
// may be: the parser reads nothing past the end (AddressSanitizer tells).
TEST(CalculatorText, IsReadOnlyWithinItsLength)
{
    struct Case {
        std::string_view code;
        bool evaluated;
        double number;
    };
    const Case cases[] = {
        {"1 2 +  ", true, 3.0},
        {"(L:SW_TRANS_POS, number) \t\r\n", true, 3.0},
        {"(L:SW_TRANS_POS, number)", true, 3.0},
        {"5 neg", true, -5.0},
        {"  ", true, 0.0},
        {"(L:SW_TRANS_POS, number", false, 0.0},
        {"(L:SW_TRANS_POS,", false, 0.0},
        {"(L: ", false, 0.0},
        {"(", false, 0.0},
        {"1e", false, 0.0},
        {"1.", true, 1.0},
    };
    for (const Case &row : cases) {
        auto exact = std::make_unique<char[]>(row.code.size());
        std::copy(row.code.begin(), row.code.end(), exact.get());
        MapVariables variables = GaugeVariables();
        Calculator calculator;
        Calculator::Result result = calculator.Execute(std::string_view(exact.get(), row.code.size()), variables);
        EXPECT_EQ(result.evaluated, row.evaluated) << row.code << ": " << result.error;
        EXPECT_EQ(result.number, row.number) << row.code;
    }
}

TEST(CalculatorWrites, CreateAVariableThatLaterReadsSee)
{
    MapVariables variables;
    Calculator calculator;
    EXPECT_FALSE(calculator.Execute("(L:SW_ADF_ON, number)", variables).evaluated);

    Calculator::Result write = calculator.Execute("1 (>L:SW_ADF_ON, number)", variables);
    EXPECT_TRUE(write.evaluated) << write.error;
    EXPECT_EQ(variables.locals.at("SW_ADF_ON"), 1.0);

    Calculator::Result read = calculator.Execute("(L:SW_ADF_ON, number)", variables);
    EXPECT_TRUE(read.evaluated) << read.error;
    EXPECT_EQ(read.number, 1.0);
}

TEST(CalculatorWrites, ReadInTheSameTextSeesTheWrite)
{
    MapVariables variables;
    Calculator calculator;
    Calculator::Result result = calculator.Execute("5 (>L:SW_NEW, number) (L:SW_NEW, number) 2 *", variables);
    EXPECT_TRUE(result.evaluated) << result.error;
    EXPECT_EQ(result.number, 10.0);
    EXPECT_EQ(variables.locals.at("SW_NEW"), 5.0);
}

TEST(CalculatorCache, ReadsCurrentValuesOnEveryExecution)
{
    MapVariables variables = GaugeVariables();
    Calculator calculator;
    EXPECT_EQ(calculator.Execute("(L:SW_TRANS_POS, number)", variables).number, 3.0);
    variables.locals["SW_TRANS_POS"] = 4.0;
    EXPECT_EQ(calculator.Execute("(L:SW_TRANS_POS, number)", variables).number, 4.0);
}

TEST(CalculatorCache, ParsesEachDistinctTextOnce)
{
    MapVariables variables = GaugeVariables();
    Calculator calculator;
    for (int i = 0; i < 3; ++i)
        calculator.Execute("(L:SW_TRANS_POS, number)", variables);
    EXPECT_EQ(calculator.ParsedTextCount(), 1u);

    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(calculator.Execute("1 +", variables).evaluated);
    EXPECT_EQ(calculator.ParsedTextCount(), 2u);

    // Blanks make a text distinct, though it means the same.
    calculator.Execute("(L:SW_TRANS_POS,number)", variables);
    EXPECT_EQ(calculator.ParsedTextCount(), 3u);
}

struct FailureCase {
    const char *name;
    std::string_view code;
    std::string_view error; // a part of the message
};

class CalculatorFailures : public testing::TestWithParam<FailureCase> {};

TEST_P(CalculatorFailures, IsNotEvaluatedAndSaysWhy)
{
    const FailureCase &row = GetParam();
    MapVariables variables = GaugeVariables();
    Calculator calculator;
    Calculator::Result result = calculator.Execute(row.code, variables);
    EXPECT_FALSE(result.evaluated) << row.code;
    EXPECT_NE(result.error.find(row.error), std::string::npos) << "error: " << result.error;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(UnknownVariables, CalculatorFailures, testing::Values(
    FailureCase{"local",         "(L:SW_X, number)",              "unknown L-variable SW_X at column 1"},
    FailureCase{"simulation",    "(A:GPS MISSING,  knots)",       "unknown A-variable GPS MISSING at column 1"},
    FailureCase{"after_others",  "1 (L:SW_X, number) +",          "unknown L-variable SW_X at column 3"},
    FailureCase{"names_differ_in_blanks", "(A:GPS  GROUND SPEED, knots)", "unknown A-variable GPS  GROUND SPEED"},
    FailureCase{"kinds_apart",   "(A:SW_TRANS_POS, number)",      "unknown A-variable SW_TRANS_POS"}),
    [](const auto &info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Malformed, CalculatorFailures, testing::Values(
    FailureCase{"whole_message",       "1 2 +)",                 "unexpected ')' at column 6 in \"1 2 +)\""},
    FailureCase{"unclosed",            "(L:SW_X, number",        "missing ')' for '(' at column 1"},
    FailureCase{"unclosed_before_next", "(L:SW_X, number (L:SW_Y, number)", "missing ')' for '(' at column 1"},
    FailureCase{"nested",              "((L:SW_X, number))",     "missing ')' for '(' at column 1"},
    FailureCase{"nested_in_the_unit",  "(L:SW_X, (number))",     "missing ')' for '(' at column 1"},
    FailureCase{"lone_open",           "(",                      "missing ')' for '(' at column 1"},
    FailureCase{"unclosed_after_one",  "(L:SW_TRANS_POS, number) (", "missing ')' for '(' at column 26"},
    FailureCase{"closed_twice",        "(L:SW_TRANS_POS, number))", "unexpected ')' at column 25"},
    FailureCase{"close_before_open",   ")(L:SW_TRANS_POS, number)", "unexpected ')' at column 1"},
    FailureCase{"number_in_parentheses", "1 (2)",                "expected 'L:', '>L:' or 'A:' after '(' at column 4"},
    FailureCase{"operator_alone",      "+",                      "'+' needs 2 values, the stack holds 0 at column 1"},
    FailureCase{"operator_short",      "1 max",                  "'max' needs 2 values, the stack holds 1 at column 3"},
    FailureCase{"unary_alone",         "neg",                    "'neg' needs 1 value, the stack holds 0"},
    FailureCase{"write_of_nothing",    "(>L:SW_X, number)",      "'(>L:SW_X, number)' needs 1 value"},
    FailureCase{"underflow_later",     "1 2 + +",                "'+' needs 2 values, the stack holds 1 at column 7"},
    FailureCase{"read_pushes_one",     "(L:SW_TRANS_POS, number) +",
                                       "'+' needs 2 values, the stack holds 1 at column 26"},
    FailureCase{"simulation_read_pushes_one", "(A:GPS WP DISTANCE, nmiles) max",
                                       "'max' needs 2 values, the stack holds 1"},
    FailureCase{"write_pops_one",      "1 2 (>L:SW_X, number) +", "'+' needs 2 values, the stack holds 1 at column 23"},
    FailureCase{"unknown_word",        "1 2 plus",               "unknown word 'plus' at column 5"},
    FailureCase{"operator_case",       "1 NEG",                  "unknown word 'NEG'"},
    FailureCase{"glued_operator",      "1 2+",                   "unknown word '2+'"},
    FailureCase{"bare_exponent",       "1e",                     "unknown word '1e'"},
    FailureCase{"two_points",          "1.2.3",                  "unknown word '1.2.3'"},
    FailureCase{"double_sign",         "--1",                    "unknown word '--1'"},
    FailureCase{"hexadecimal",         "0x10",                   "unknown word '0x10'"},
    FailureCase{"infinity_word",       "inf",                    "unknown word 'inf'"},
    FailureCase{"out_of_range",        "1e999",                  "number '1e999' out of range"},
    FailureCase{"unknown_kind",        "(X:SW_X, number)",       "expected 'L:', '>L:' or 'A:' after '(' at column 2"},
    FailureCase{"lower_case_kind",     "(l:SW_X, number)",       "expected 'L:', '>L:' or 'A:'"},
    FailureCase{"empty_reference",     "()",                     "expected 'L:', '>L:' or 'A:'"},
    FailureCase{"kind_alone",          "(L:)",                   "missing ', unit' before ')' at column 4"},
    FailureCase{"kind_cut_short",      "(L)",                    "expected 'L:', '>L:' or 'A:' after '(' at column 2"},
    FailureCase{"write_without_kind",  "1 (>SW_X, number)",      "expected 'L:' after '>' at column 5"},
    FailureCase{"simulation_write",    "1 (>A:GPS WP DISTANCE, nmiles)", "A-variables cannot be written at column 5"},
    FailureCase{"no_name",             "(L: , number)",          "missing variable name"},
    FailureCase{"bad_name",            "(L:SW-X, number)",       "unexpected '-' in a variable name at column 6"},
    FailureCase{"no_unit",             "(L:SW_X)",               "missing ', unit' before ')' at column 8"},
    FailureCase{"empty_unit",          "(L:SW_X,  )",            "missing unit at column 11"},
    FailureCase{"two_word_unit",       "(L:SW_X, feet per minute)", "unexpected ' ' in a unit at column 14"},
    FailureCase{"comma_in_unit",       "(L:SW_X, number, bool)", "unexpected ',' in a unit at column 16"}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

TEST(CalculatorMalformedText, HasNoEffect)
{
    MapVariables variables;
    Calculator calculator;
    EXPECT_FALSE(calculator.Execute("1 (>L:SW_X, number) )", variables).evaluated);
    EXPECT_TRUE(variables.locals.empty());
}

TEST(CalculatorInjectedFailure, AppliesToTheExactTextUntilCleared)
{
    MapVariables variables = GaugeVariables();
    Calculator calculator;
    calculator.InjectFailure("(L:SW_DME_ON, number)");

    Calculator::Result failed = calculator.Execute("(L:SW_DME_ON, number)", variables);
    EXPECT_FALSE(failed.evaluated);
    EXPECT_EQ(failed.error, "\"(L:SW_DME_ON, number)\" was made to fail");
    EXPECT_TRUE(calculator.Execute("(L:SW_DME_ON,number)", variables).evaluated);
    EXPECT_TRUE(calculator.Execute("(L:SW_DME_SWAP, number)", variables).evaluated);

    calculator.ClearFailure("(L:SW_DME_ON, number)");
    Calculator::Result cleared = calculator.Execute("(L:SW_DME_ON, number)", variables);
    EXPECT_TRUE(cleared.evaluated) << cleared.error;
    EXPECT_EQ(cleared.number, 41.0);
}

TEST(CalculatorInjectedFailure, FailedWriteWritesNothing)
{
    MapVariables variables;
    Calculator calculator;
    calculator.InjectFailure("1 (>L:SW_ADF_ON, number)");
    EXPECT_FALSE(calculator.Execute("1 (>L:SW_ADF_ON, number)", variables).evaluated);
    EXPECT_TRUE(variables.locals.empty());
    calculator.ClearFailure("never injected"); // harmless
}

} // namespace
