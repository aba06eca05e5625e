// L-variables: named doubles that the module registers and reads through
// calculator code, and that scenarios set. A name's id never changes.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

class NamedVariables {
public:
    // The variable's id; a new variable starts at 0.0.
    uint32_t Register(std::string_view name);
    std::optional<double> Find(std::string_view name) const;
    // Sets the variable, creating it if needed.
    void Set(std::string_view name, double value);

private:
    struct Variable {
        std::string name;
        double value;
    };
    std::vector<Variable> variables_; // id = index + 1
    std::map<std::string, std::size_t, std::less<>> indices_;
};

// Simulation (A:) variables, by name (names hold blanks); units are not converted.
class SimulationVariables {
public:
    std::optional<double> Find(std::string_view name) const
    {
        auto found = values_.find(name);
        return found == values_.end() ? std::nullopt : std::optional<double>(found->second);
    }
    void Set(std::string_view name, double value) { values_.insert_or_assign(std::string(name), value); }

private:
    std::map<std::string, double, std::less<>> values_;
};

} // namespace bench
