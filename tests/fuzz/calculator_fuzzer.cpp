// Calculator code, the bench's parser and evaluator, on arbitrary text. The
// evaluator relies on the parser's checks (asserts, kept in this build); a
// text the parser refuses must be refused by Execute with the same reason.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "bench/state/calculator.h"

namespace {

// Two L-variables and one A-variable exist; any other name is unknown.
class Variables : public bench::CalculatorVariables {
public:
    std::optional<double> ReadLocal(std::string_view name) const override
    {
        auto found = locals_.find(name);
        return found == locals_.end() ? std::nullopt : std::optional<double>(found->second);
    }
    void WriteLocal(std::string_view name, double value) override { locals_[std::string(name)] = value; }
    std::optional<double> ReadSimulation(std::string_view name) const override
    {
        return name == "GPS WP DISTANCE" ? std::optional<double>(12.5) : std::nullopt;
    }

private:
    std::map<std::string, double, std::less<>> locals_{{"SW_ADF_ON", 1.0}, {"SW_TRANS_POS", 4.0}};
};

[[noreturn]] void Fault(const char *what, std::string_view code)
{
    std::fprintf(stderr, "calculator fault: %s in \"%.*s\"\n", what, static_cast<int>(code.size()), code.data());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string_view code(reinterpret_cast<const char *>(data), size);
    bench::calculator_code::Program program = bench::calculator_code::Parse(code);

    // Twice: the second run takes the cached program.
    Variables variables;
    bench::Calculator calculator;
    for (int run = 0; run < 2; ++run) {
        bench::Calculator::Result result = calculator.Execute(code, variables);
        if (!program.error.empty() && (result.evaluated || result.error != program.error))
            Fault("Execute did not refuse a text the parser refused", code);
        if (!result.evaluated && result.error.empty())
            Fault("a refusal without a reason", code);
    }
    return 0;
}
