// A scenario file as parsed: one command per line that has one. The
// language is described in bench/scenario/scenario-language.md.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "bench/host/module_calls.h"

namespace bench {

struct PlaceCommand { std::string gauge, name; };
struct RemoveCommand { std::string name; };
struct TickCommand { int count; };
struct EvaluateCommand {};
struct ServiceCommand { std::string name; uint32_t code; };
struct ReloadCommand {};
struct TokenCommand { uint32_t token; double number; uint32_t coded; }; // coded for coded tokens
struct LocalCommand { std::string name; double value; };
struct SimulationCommand { std::string name; double value; };
struct FailCommand { std::string code; bool fail; }; // fail or unfail
struct BufferCommand { uint32_t bytes; };
struct SelectCommand { int32_t code; };
struct PrecisionCommand { FloatPrecision precision; };
struct ClearLogCommand {};
struct ClearTrackCommand {}; // the track ends where it is; its last readings stay
struct ClickCommand { std::string name; int32_t x, y; };
struct RenderCommand { std::string name; bool stack; std::string file; };
struct CaseCommand { std::string name; };
// Files read from the scenario's folder or below it: a nav.dat table of
// stations the radios receive, and a track the aircraft flies.
struct NavaidsCommand { std::string file; };
struct TrackCommand { std::string file; };

// What `ramp` moves: a host variable (not a coded one), an L- or an A-variable.
enum class RampTarget { Token, Local, Simulation };
struct RampCommand {
    RampTarget target;
    uint32_t token = 0;  // Token
    std::string name{};  // Local, Simulation
    double from = 0, to = 0;
    int ticks = 1;       // at least 1
};

// How `expect NAME CLASS N ...` addresses an element.
enum class ElementClass { Image, Icon, Drum, String, Any };
enum class ElementProperty { Value, Hidden, Text, Flags };

struct ExpectElementCommand {
    std::string name;
    ElementClass element_class;
    std::size_t ordinal;
    ElementProperty property;
    double value = 0;   // Value (an icon's picture too)
    bool hidden = false;
    std::string text;
    uint32_t flags = 0;
};
struct ExpectPointerCommand {
    std::string name;
    bool tooltip; // else the cursor
    int32_t x, y;
    std::optional<uint32_t> expected; // nullopt: none
};
struct ExpectTokenCommand { uint32_t token; double number; uint32_t coded; };
struct ExpectLocalCommand { std::string name; std::optional<double> value; }; // nullopt: missing
struct ExpectEventsCommand { std::vector<std::pair<uint32_t, uint32_t>> events; };
struct ExpectCallsCommand { std::vector<std::string> calls; };
struct ExpectHandlersCommand { std::vector<uint32_t> results; };

using Command =
    std::variant<PlaceCommand, RemoveCommand, TickCommand, EvaluateCommand, ServiceCommand, ReloadCommand,
                 TokenCommand, LocalCommand, SimulationCommand, FailCommand, BufferCommand, SelectCommand,
                 PrecisionCommand, ClearLogCommand, ClearTrackCommand, ClickCommand, RenderCommand, ExpectElementCommand,
                 ExpectPointerCommand, ExpectTokenCommand, ExpectLocalCommand, ExpectEventsCommand,
                 ExpectCallsCommand, ExpectHandlersCommand, CaseCommand, RampCommand, NavaidsCommand,
                 TrackCommand>;

// What a verb's lines do: set the simulation's state, act on the panel (tick
// too), draw a picture, check, or name a case; `rows` and `row` lines give
// commands of the other groups.
enum class VerbGroup { State, Action, Picture, Check, Case, Rows };

struct ScenarioLine {
    int line;
    Command command;
    VerbGroup group;
    std::string text; // the command as a line of its own, where its line gave several (a `row`); else ""
};

struct Scenario {
    std::string file; // as named in messages
    std::vector<ScenarioLine> lines;
};

// A word as the language writes it in double quotes, `"` and `\` escaped:
// what the parser reads back as the same text.
std::string QuotedWord(std::string_view text);

} // namespace bench
