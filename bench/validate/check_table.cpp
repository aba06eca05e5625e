#include <algorithm>
#include <iterator>

#include "bench/validate/families.h"

namespace bench::validate {

namespace {

// clang-format off
constexpr CheckRecord Table[] = {
    //  name                 level  rule, catches                                                     run
    {"binary-form",          1, "the module file: its format and architecture, exactly the two exports Linkage "
                                "and ImportTable, only system libraries imported, a relocation table",
                                "a file the host cannot load, or one that needs what a pilot's machine lacks",
                                                                                                      CheckBinaryForm},
    {"linkage",              1, "Linkage: module id 0x13, link version 0x900, init and deinit present, reserved "
                                "words 0, a null-ended list of gauge headers",
                                "a module the host refuses or reads past the end of",                 CheckLinkage},
    {"gauge-headers",        1, "each gauge: header version 0x320, a name of its own, every standard routine, "
                                "a sane default size, a static image at the root",
                                "a gauge panel.cfg cannot name, or one the host calls through null",  CheckGaugeHeaders},
    {"elements",             1, "elements: known kinds, children lists ended by null, no cycle, every picture "
                                "a bitmap of the module's that decodes",
                                "a tree the host walks forever or a picture it cannot draw",         CheckElements},
    {"mouse-areas",          1, "mouse areas: the list's rows as check reads them, every area with pixels "
                                "inside the gauge's box",
                                "a click the host sends nowhere or to the wrong area",                CheckMouseAreas},
    {"services-before-init", 1, "no panel service is called before the module's init, and ImportTable is "
                                "the host's to fill",
                                "a module that calls through a table not yet filled in",              CheckServicesBeforeInit},
    {"load-cycles",          2, "the module loads, and unloads and loads again 50 times with every gauge "
                                "placed and ticked, its memory flat",
                                "a crash at unload or a leak each time a panel is opened",            CheckLoadCycles},
    {"fresh-load",           2, "a fresh load after an unload draws every gauge as the first load did",
                                "state left from the last flight on a panel opened again",            CheckFreshLoad},
    {"shared-state",         2, "each gauge placed 1 to 8 times: a click on one placement leaves the others "
                                "as they were",
                                "two panels of one aircraft showing each other's settings",          CheckSharedState},
    {"placement-orders",     2, "gauges placed and removed in any order: the placements left keep ticking",
                                "a panel that stops when a window is closed",                         CheckPlacementOrders},
    {"service-codes",        2, "gauge callbacks take the service codes out of order, repeated and unknown",
                                "a crash on a code the host sends that the module did not expect",    CheckServiceCodes},
    {"tick-counter",         2, "ticks: the tick counter jumping, going back and standing still",
                                "a crash or a stuck display after a pause or a replay",               CheckTickCounter},
    {"host-variables",       2, "host variables NaN, infinite, denormal, huge, negative, and coded values "
                                "with digits above 9",
                                "a crash or garbage on a value the simulation hands over",            CheckHostVariables},
    {"string-capacities",    2, "strings: a text written within text_capacity bytes, closed by a zero, for "
                                "every capacity from 0 to 64",
                                "a write past the host's buffer",                                     CheckStringCapacities},
    {"clicks",               2, "mouse areas clicked with every button flag, at their corners and just "
                                "outside, and 1000 times in a row",
                                "a crash or a runaway on a click the pilot can make",                 CheckClicks},
    {"calculator-code",      2, "calculator code: every text the module hands the host parses, and a "
                                "failed one answered 0 is no crash",
                                "a gauge that shows nothing in the simulator",                       CheckCalculatorCode},
    {"l-variables",          2, "L-variables: each name registered once, and key events from the "
                                "catalogue, none sent without a click",
                                "a module that floods the simulation or its variable table",          CheckNamedVariables},
    {"floating-point",       2, "the x87 control word and MXCSR as they were after every call into the module",
                                "the host's own arithmetic changed behind its back",                  CheckFloatingPointState},
    {"locale",               2, "the C locale as it was after every call, and the same texts under a "
                                "comma-decimal locale",
                                "every number the host prints changed, or texts that differ by machine", CheckLocale},
    {"threads",              2, "no thread of the module's left after deinit",
                                "a crash after the module is unloaded",                               CheckThreads},
    {"tick-calls",           2, "a tick: no allocation, no file or system call",
                                "stutter in the simulator's frame, and a leak per tick",              CheckTickCalls},
    {"tick-time",            3, "a tick: its 99th percentile time within 1 ms",
                                "frames the simulator drops",                                        CheckTickTime},
};
// clang-format on

} // namespace

std::span<const CheckRecord> Checks() { return Table; }

const CheckRecord *FindCheck(std::string_view name)
{
    auto found = std::find_if(std::begin(Table), std::end(Table),
                              [name](const CheckRecord &record) { return record.name == name; });
    return found == std::end(Table) ? nullptr : found;
}

} // namespace bench::validate
