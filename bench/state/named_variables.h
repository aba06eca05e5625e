// L-variables: named doubles that the module registers and reads through
// calculator code, and that scenarios set. A name's id never changes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/state/text_map.h"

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
    TextMap<std::size_t> indices_; // never erased: recent_ points into it
    mutable RecentTexts<std::size_t> recent_;
};

// Simulation (A:) variables, by name (names hold blanks); units are not converted.
class SimulationVariables {
public:
    std::optional<double> Find(std::string_view name) const
    {
        if (const double *const *recent = recent_.Find(name))
            return **recent;
        auto found = values_.find(name);
        if (found == values_.end())
            return std::nullopt;
        recent_.Remember(name, found->first, &found->second);
        return found->second;
    }
    void Set(std::string_view name, double value)
    {
        // Found first: a name set on every tick (a ramp, a track) builds no string.
        if (auto found = values_.find(name); found != values_.end())
            found->second = value;
        else
            values_.emplace(std::string(name), value);
    }

private:
    TextMap<double> values_; // never erased: recent_ points into it
    mutable RecentTexts<const double *> recent_;
};

} // namespace bench
