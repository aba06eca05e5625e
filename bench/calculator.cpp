// TEMPORARY STAND-IN for the calculator (see calculator.h).
#include "bench/calculator.h"

#include <charconv>

namespace bench {

namespace {

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

struct Reference {
    char prefix; // 'L', 'A' or 'W' (a write to an L-variable)
    std::string_view name;
};

// "(L:NAME, unit)", "(A:NAME, unit)" or "(>L:NAME, unit)".
std::optional<Reference> ParseReference(std::string_view text)
{
    if (text.size() < 5 || text.front() != '(' || text.back() != ')')
        return std::nullopt;
    text = text.substr(1, text.size() - 2);
    char prefix = 0;
    if (text.starts_with(">L:"))
        prefix = 'W', text.remove_prefix(3);
    else if (text.starts_with("L:") || text.starts_with("A:"))
        prefix = text.front(), text.remove_prefix(2);
    else
        return std::nullopt;
    auto comma = text.find(',');
    if (comma == std::string_view::npos)
        return std::nullopt;
    return Reference{prefix, Trim(text.substr(0, comma))};
}

std::optional<double> ParseNumber(std::string_view text)
{
    double number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return number;
}

} // namespace

Calculator::Result Calculator::Execute(std::string_view code, CalculatorVariables &variables)
{
    if (failing_.contains(code))
        return {false, 0, "made to fail"};
    std::string_view text = Trim(code);
    if (auto number = ParseNumber(text)) {
        parsed_.emplace(code);
        return {true, *number, {}};
    }
    if (auto reference = ParseReference(text); reference && reference->prefix != 'W') {
        parsed_.emplace(code);
        auto value = reference->prefix == 'L' ? variables.ReadLocal(reference->name)
                                              : variables.ReadSimulation(reference->name);
        if (!value)
            return {false, 0, "unknown variable " + std::string(reference->name)};
        return {true, *value, {}};
    }
    auto blank = text.find(' ');
    if (blank != std::string_view::npos) {
        auto number = ParseNumber(text.substr(0, blank));
        auto reference = ParseReference(Trim(text.substr(blank)));
        if (number && reference && reference->prefix == 'W') {
            parsed_.emplace(code);
            variables.WriteLocal(reference->name, *number);
            return {true, *number, {}};
        }
    }
    return {false, 0, "cannot parse " + std::string(code)};
}

void Calculator::InjectFailure(std::string_view code) { failing_.emplace(code); }

void Calculator::ClearFailure(std::string_view code)
{
    if (auto found = failing_.find(code); found != failing_.end())
        failing_.erase(found);
}

std::size_t Calculator::ParsedTextCount() const { return parsed_.size(); }

} // namespace bench
