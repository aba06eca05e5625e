// How far the bench walks a module's static tables: every walk is bounded,
// so that a list that lacks its end is read no further than these.
#pragma once

namespace bench {

constexpr int MaximumGauges = 256; // in Linkage's null-ended list
constexpr int MaximumChildren = 256;
constexpr int MaximumTreeDepth = 32;
constexpr int MaximumFailureRecords = 64;
constexpr int MaximumHighlightTriples = 64;

} // namespace bench
