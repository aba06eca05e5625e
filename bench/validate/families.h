// The checks, a family to a file; check_table.cpp lists them.
#pragma once

#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/validate/check.h"

namespace bench::validate {

// binary_checks.cpp: the module file itself, read and never loaded.
void CheckBinaryForm(const CheckContext &context, Report &report);

// table_checks.cpp: the records a host walks before it calls anything.
void CheckLinkage(const CheckContext &context, Report &report);
void CheckGaugeHeaders(const CheckContext &context, Report &report);
void CheckElements(const CheckContext &context, Report &report);
void CheckMouseAreas(const CheckContext &context, Report &report);

// loading_checks.cpp: loads, unloads and fresh loads.
void CheckLoadCycles(const CheckContext &context, Report &report);
void CheckFreshLoad(const CheckContext &context, Report &report);
void CheckServicesBeforeInit(const CheckContext &context, Report &report);

// placement_checks.cpp: many placements, their orders, the service codes.
void CheckSharedState(const CheckContext &context, Report &report);
void CheckPlacementOrders(const CheckContext &context, Report &report);
void CheckServiceCodes(const CheckContext &context, Report &report);
void CheckTickCounter(const CheckContext &context, Report &report);

// input_checks.cpp: what the host hands the module.
void CheckHostVariables(const CheckContext &context, Report &report);
void CheckStringCapacities(const CheckContext &context, Report &report);
void CheckClicks(const CheckContext &context, Report &report);
void CheckCalculatorCode(const CheckContext &context, Report &report);
void CheckNamedVariables(const CheckContext &context, Report &report);

// environment_checks.cpp: what the module leaves of the process.
void CheckFloatingPointState(const CheckContext &context, Report &report);
void CheckLocale(const CheckContext &context, Report &report);
void CheckThreads(const CheckContext &context, Report &report);

// tick_checks.cpp: what a tick costs.
void CheckTickCalls(const CheckContext &context, Report &report);
void CheckTickTime(const CheckContext &context, Report &report);

// What the families share.

// The gauge headers of the null-ended list, however many (bounded by MaximumGauges).
std::vector<const GaugeHeader *> GaugeList(const ModuleLinkage &linkage);
// A header's name, or "gauge N" where it has none.
std::string GaugeName(const GaugeHeader *gauge, std::size_t index);
// The gauges a bench can place by name: the first of each name; nameless ones are left out.
std::vector<std::string> PlaceableGauges(const ModuleLinkage &linkage);
// Moves the bench's problems into findings for `gauge`.
void TakeProblems(Bench &bench, const std::string &gauge, Report &report);

} // namespace bench::validate
