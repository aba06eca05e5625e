// Finding texts by the address they are passed from: a text rewritten in
// place, or a copy outliving what it was copied from, must never read stale.
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "bench/state/calculator.h"
#include "bench/state/named_variables.h"
#include "bench/state/text_map.h"

namespace bench {
namespace {

class NoVariables : public CalculatorVariables {
public:
    std::optional<double> ReadLocal(std::string_view) const override { return std::nullopt; }
    void WriteLocal(std::string_view, double) override {}
    std::optional<double> ReadSimulation(std::string_view) const override { return std::nullopt; }
};

TEST(RecentTexts, ATextRewrittenAtTheSameAddressIsFoundAfresh)
{
    char code[32] = "1 2 +";
    Calculator calculator;
    NoVariables variables;
    EXPECT_EQ(calculator.Execute(code, variables).number, 3.0);
    EXPECT_EQ(calculator.Execute(code, variables).number, 3.0);
    std::strcpy(code, "5");
    EXPECT_EQ(calculator.Execute(code, variables).number, 5.0);
    std::strcpy(code, "1 2 -");
    EXPECT_EQ(calculator.Execute(code, variables).number, -1.0); // same length as the first
    EXPECT_EQ(calculator.ParsedTextCount(), 3u);

    char name[16] = "SW_A";
    NamedVariables locals;
    locals.Set("SW_A", 1.0);
    locals.Set("SW_B", 2.0);
    EXPECT_EQ(locals.Find(name), 1.0);
    name[3] = 'B';
    EXPECT_EQ(locals.Find(name), 2.0);
    locals.Set("SW_B", 4.0); // a value set since is read, not remembered
    EXPECT_EQ(locals.Find(name), 4.0);
    name[3] = 'C';
    EXPECT_EQ(locals.Find(name), std::nullopt);
}

TEST(RecentTexts, ACopyDoesNotPointIntoTheOriginal)
{
    const std::string name = "SW_ADF_ON";
    auto original = std::make_unique<NamedVariables>();
    original->Set(name, 1.0);
    ASSERT_EQ(original->Find(name), 1.0); // remembered by the original
    NamedVariables copy = *original;
    original.reset();
    EXPECT_EQ(copy.Find(name), 1.0);

    auto simulation = std::make_unique<SimulationVariables>();
    simulation->Set("GPS GROUND SPEED", 140.0);
    ASSERT_EQ(simulation->Find("GPS GROUND SPEED"), 140.0);
    SimulationVariables simulation_copy = *simulation;
    simulation.reset();
    EXPECT_EQ(simulation_copy.Find("GPS GROUND SPEED"), 140.0);
}

} // namespace
} // namespace bench
