// Calculator code: the host's postfix expressions that the module evaluates.
// TEMPORARY STAND-IN: knows only a lone variable read, a number, and
// "NUMBER (>L:NAME, unit)"; the full calculator replaces these two files.
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace bench {

// What calculator code reads and writes.
class CalculatorVariables {
public:
    virtual ~CalculatorVariables() = default;
    virtual std::optional<double> ReadLocal(std::string_view name) const = 0;      // (L:NAME, unit); nullopt: unknown
    virtual void WriteLocal(std::string_view name, double value) = 0;              // (>L:NAME, unit); creates it
    virtual std::optional<double> ReadSimulation(std::string_view name) const = 0; // (A:NAME, unit); nullopt: unknown
};

class Calculator {
public:
    struct Result {
        bool evaluated;
        double number;
        std::string error;
    };
    // Parses `code` once (cached per distinct text) and evaluates it. Not evaluated when the text cannot be
    // parsed, names an unknown variable, or was made to fail.
    Result Execute(std::string_view code, CalculatorVariables &variables);
    void InjectFailure(std::string_view code);
    void ClearFailure(std::string_view code);
    std::size_t ParsedTextCount() const;

private:
    std::set<std::string, std::less<>> parsed_;
    std::set<std::string, std::less<>> failing_;
};

} // namespace bench
