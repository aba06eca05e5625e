/*
 * Keeps named doubles in a vector that only grows, with a map from name to index; ids are index
 * plus one, so Set writes through Register's result minus one.
 */
#include "bench/state/named_variables.h"

namespace bench {

uint32_t NamedVariables::Register(std::string_view name)
{
    auto found = indices_.find(name);
    if (found != indices_.end())
        return static_cast<uint32_t>(found->second + 1);
    variables_.push_back({std::string(name), 0.0});
    indices_.emplace(std::string(name), variables_.size() - 1);
    return static_cast<uint32_t>(variables_.size());
}

std::optional<double> NamedVariables::Find(std::string_view name) const
{
    if (const std::size_t *index = recent_.Find(name))
        return variables_[*index].value;
    auto found = indices_.find(name);
    if (found == indices_.end())
        return std::nullopt;
    // Remembers the map's own key, found->first, because the caller's text may be gone or changed
    // by the next lookup.
    recent_.Remember(name, found->first, found->second);
    return variables_[found->second].value;
}

void NamedVariables::Set(std::string_view name, double value) { variables_[Register(name) - 1].value = value; }

} // namespace bench
