#include "bench/base/nearest_word.h"

#include <algorithm>
#include <vector>

namespace bench {

std::size_t EditDistance(std::string_view from, std::string_view to)
{
    // Three rows of the table of distances between prefixes: two back for a swap.
    std::vector<std::size_t> before_last(to.size() + 1), last(to.size() + 1), row(to.size() + 1);
    for (std::size_t j = 0; j <= to.size(); ++j)
        last[j] = j;
    for (std::size_t i = 1; i <= from.size(); ++i) {
        row[0] = i;
        for (std::size_t j = 1; j <= to.size(); ++j) {
            std::size_t replace = last[j - 1] + (from[i - 1] == to[j - 1] ? 0 : 1);
            row[j] = std::min({last[j] + 1, row[j - 1] + 1, replace});
            if (i > 1 && j > 1 && from[i - 1] == to[j - 2] && from[i - 2] == to[j - 1])
                row[j] = std::min(row[j], before_last[j - 2] + 1);
        }
        std::swap(before_last, last);
        std::swap(last, row);
    }
    return last[to.size()];
}

std::optional<std::string_view> NearestWord(std::string_view word, std::span<const std::string_view> candidates)
{
    constexpr std::size_t MostEdits = 2;
    std::optional<std::string_view> nearest;
    std::size_t nearest_distance = MostEdits + 1;
    for (std::string_view candidate : candidates) {
        std::size_t distance = EditDistance(word, candidate);
        // Short words are a few edits from each other: at most half the letters may differ.
        if (distance < nearest_distance && distance * 2 < std::max(word.size(), candidate.size())) {
            nearest = candidate;
            nearest_distance = distance;
        }
    }
    if (nearest || word.empty())
        return nearest;
    std::optional<std::string_view> begun;
    for (std::string_view candidate : candidates)
        if (candidate.starts_with(word)) {
            if (begun)
                return std::nullopt;
            begun = candidate;
        }
    return begun;
}

} // namespace bench
