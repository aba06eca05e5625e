// The bench's answers to service calls: what each logs and returns, and the
// calculator-code contract (the number is written only when evaluated).
#include <gtest/gtest.h>

#include "bench/host/service_answers.h"

namespace bench {
namespace {

class HostServicesTest : public ::testing::Test {
protected:
    HostVariables variables;
    NamedVariables locals;
    SimulationVariables simulation;
    Calculator calculator;
    KeyEventLog events;
    KeyEventEffects effects;
    KeyEvents key_events{events, effects};
    ServiceCallLog calls;
    Problems problems;
    BenchServices services{{variables, locals, simulation, calculator, key_events, calls, problems}};
};

TEST_F(HostServicesTest, CalculatorCodeWritesTheNumberOnlyWhenEvaluated)
{
    locals.Set("SW_ADF_ON", 1.0);
    calculator.InjectFailure("(L:SW_DME_ON, number)");
    struct Case {
        const char *code;
        int32_t result;
        double number; // after the call; 99 means untouched
    };
    const Case cases[] = {
        {"(L:SW_ADF_ON, number)", 1, 1.0},
        {"(L:SW_NONE, number)", 0, 99.0}, // unknown variable
        {"(L:SW_DME_ON, number)", 0, 99.0}, // made to fail
    };
    for (const Case &row : cases) {
        double number = 99.0;
        EXPECT_EQ(services.ExecuteCalculatorCode(row.code, &number, nullptr, nullptr), row.result) << row.code;
        EXPECT_EQ(number, row.number) << row.code;
    }
    // The module's form passes null for the integer and text; a null number too is safe.
    EXPECT_EQ(services.ExecuteCalculatorCode("(L:SW_ADF_ON, number)", nullptr, nullptr, nullptr), 1);
    int32_t integer = 0;
    const char *text = nullptr;
    EXPECT_EQ(services.ExecuteCalculatorCode("(L:SW_ADF_ON, number)", nullptr, &integer, &text), 1);
    EXPECT_EQ(integer, 1);
    EXPECT_STREQ(text, "1");
    EXPECT_EQ(calls.Entries().front(), "calc (L:SW_ADF_ON, number)");
    EXPECT_EQ(calls.Entries().size(), 5u);
}

TEST_F(HostServicesTest, CalculatorCodeGivesTheIntegerWhereAnInt32HoldsIt)
{
    struct Case {
        const char *code;
        int32_t integer;
    };
    const Case cases[] = {
        {"2147483647.5", 2147483647},  // toward zero
        {"2147483648", 0},             // too large
        {"-2147483647.5", -2147483647},
        {"-1e300", 0},
        {"0 0 /", 0},                   // NaN
        {"1 0 /", 0},                   // infinity
    };
    for (const Case &row : cases) {
        int32_t integer = 99;
        EXPECT_EQ(services.ExecuteCalculatorCode(row.code, nullptr, &integer, nullptr), 1) << row.code;
        EXPECT_EQ(integer, row.integer) << row.code;
    }
}

TEST_F(HostServicesTest, EachServiceAnswersAsAHostDoes)
{
    ElementHeader root{};
    HostVariable tick{.token = TickCounterToken};
    EXPECT_EQ(services.ElementList(ElementListOperation::Query, &root, 0), 1u);
    EXPECT_EQ(services.ElementList(ElementListOperation::Install, &root, 0), 1u);
    EXPECT_EQ(services.TriggerKeyEvent(0x10070, 0), 1u);
    EXPECT_EQ(services.LookupVariable(&tick), 1u);
    EXPECT_EQ(services.RegisterNamedVariable("SW_FIRST"), 1u); // ids count from 1
    EXPECT_EQ(services.RegisterNamedVariable("SW_SECOND"), 2u);
}

TEST_F(HostServicesTest, RegisteringKeepsAnExistingVariableAndItsId)
{
    locals.Set("SW_TRANS_POS", 3.0);
    uint32_t id = services.RegisterNamedVariable("SW_TRANS_POS");
    EXPECT_EQ(services.RegisterNamedVariable("SW_ADF_ON") != id, true);
    EXPECT_EQ(services.RegisterNamedVariable("SW_TRANS_POS"), id);
    EXPECT_EQ(locals.Find("SW_TRANS_POS"), 3.0);
    EXPECT_EQ(locals.Find("SW_ADF_ON"), 0.0);
    EXPECT_EQ(calls.Entries(), (std::vector<std::string>{"register SW_TRANS_POS", "register SW_ADF_ON",
                                                         "register SW_TRANS_POS"}));
}

TEST_F(HostServicesTest, LookupFillsTheRecordByToken)
{
    variables.SetNumber(TickCounterToken, 41.0);
    variables.SetCoded(0x26, 0x1200);
    HostVariable tick{.token = TickCounterToken};
    HostVariable squawk{.token = 0x26};
    services.LookupVariable(&tick);
    services.LookupVariable(&squawk);
    EXPECT_EQ(tick.value.number, 41.0);
    EXPECT_EQ(squawk.value.coded, 0x1200u);
    EXPECT_EQ(calls.Entries(), (std::vector<std::string>{"lookup 0x1", "lookup 0x26"}));
}

TEST_F(HostServicesTest, ElementListEntriesNameTheGaugeWhoseRootWasPassed)
{
    ElementHeader first_root{}, second_root{}, stranger{};
    ElementHeader *const first_elements[] = {&first_root, nullptr};
    ElementHeader *const second_elements[] = {&second_root, nullptr};
    GaugeHeader first{.version = GaugeHeaderVersion, .name = "First", .elements = first_elements};
    GaugeHeader second{.version = GaugeHeaderVersion, .name = "Second", .elements = second_elements};
    ModuleLinkage linkage{.module_id = ModuleIdentifier, .gauges = {&first, &second, nullptr}};
    services.SetLinkage(&linkage);

    services.ElementList(ElementListOperation::Query, &second_root, 0);
    services.ElementList(ElementListOperation::Install, &first_root, 0);
    services.ElementList(ElementListOperation::Generate, &first_root, 7);
    services.ElementList(ElementListOperation::Kill, &stranger, 0);
    services.ElementList(ElementListOperation::Plot, nullptr, 0);
    EXPECT_EQ(calls.Entries(), (std::vector<std::string>{"query Second", "install First 0", "generate First 7",
                                                         "kill ?", "plot ?"}));
}

TEST_F(HostServicesTest, ModuleKeyEventsGoToBothLogsAndTheirEffect)
{
    uint32_t applied = 0;
    effects.Add(0x10344, [&](uint32_t value) { applied = value + 1; });
    services.TriggerKeyEvent(0x10344, 1);
    EXPECT_EQ(applied, 2u);
    EXPECT_EQ(calls.Entries(), std::vector<std::string>{"event 0x10344 1"});
    ASSERT_EQ(events.Events().size(), 1u);
    EXPECT_EQ(events.Events()[0].source, KeyEventSource::Module);
}

TEST_F(HostServicesTest, CalculatorCodeThatDoesNotParseIsAProblemToldOncePerText)
{
    calculator.InjectFailure("1 (");
    const char *codes[] = {"(L:SW_NONE, number)", "1 (", "2 foo +", "2 foo +", "(L:SW_X number)", "2 foo +"};
    for (const char *code : codes)
        EXPECT_EQ(services.ExecuteCalculatorCode(code, nullptr, nullptr, nullptr), 0) << code;
    std::vector<std::string> told;
    for (const Problem &problem : problems.Take())
        told.push_back(problem.expected + ": " + problem.got);
    // Unknown variables and texts made to fail are answered 0 as a host does.
    EXPECT_EQ(told, (std::vector<std::string>{
                        "calculator code that parses: unknown word 'foo' at column 3 in \"2 foo +\"",
                        "calculator code that parses: missing ', unit' before ')' at column 15 in \"(L:SW_X number)\"",
                    }));
    EXPECT_EQ(calls.Entries().size(), 6u);
}

} // namespace
} // namespace bench
