// The word of a list nearest to a mistyped one, for "did you mean" answers.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace bench {

// The number of single-letter insertions, deletions, replacements and swaps of
// two neighbours that turn `from` into `to`.
std::size_t EditDistance(std::string_view from, std::string_view to);

// The candidate `word` was most likely meant as: the nearest within two edits
// that change less than half of it, or else the only one it begins; nullopt
// when none is near enough to offer.
std::optional<std::string_view> NearestWord(std::string_view word, std::span<const std::string_view> candidates);

} // namespace bench
