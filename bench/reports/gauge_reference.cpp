#include "bench/reports/gauge_reference.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <ostream>

#include "bench/panel/tooltips.h"
#include "bench/state/calculator.h"
#include "bench/state/host_variables.h"
#include "bench/state/aircraft.h"

namespace bench {

namespace {

// ---------------------------------------------------------------------------
// Plain words
// ---------------------------------------------------------------------------

std::string Code(const std::string &text) { return "`" + text + "`"; }

std::string Hex(uint32_t value) { return Code(HexNumber(value)); }

std::string Joined(const std::vector<std::string> &words, const char *separator = ", ")
{
    std::string text;
    for (const std::string &word : words)
        text += (text.empty() ? "" : separator) + word;
    return text;
}

std::string AreaName(std::size_t area) { return "area " + std::to_string(area); }

std::string Areas(const std::vector<std::size_t> &areas)
{
    std::vector<std::string> names;
    for (std::size_t area : areas)
        names.push_back(std::to_string(area));
    return (areas.size() == 1 ? "a click in area " : "a click in areas ") + Joined(names);
}

// "when placed, every tick, a click in area 3".
std::string When(const Occasions &occasions)
{
    std::vector<std::string> parts;
    if (occasions.placed)
        parts.push_back("when placed");
    auto seen = std::count(occasions.ticks.begin(), occasions.ticks.end(), true);
    if (seen == static_cast<long>(occasions.ticks.size()))
        parts.push_back("every tick");
    else if (seen == 1 && occasions.ticks.front())
        parts.push_back("the first tick");
    else if (seen > 0)
        parts.push_back("some ticks");
    if (!occasions.clicks.empty())
        parts.push_back(Areas(occasions.clicks));
    return Joined(parts);
}

std::string TokenMeaning(uint32_t token)
{
    const HostVariableRow *row = FindHostVariable(token);
    return row == nullptr ? "" : row->meaning;
}

std::string Cell(const std::string &text) { return text.empty() ? "—" : text; }

std::string Row(const std::vector<std::string> &cells) { return "| " + Joined(cells, " | ") + " |\n"; }

std::string Header(const std::vector<std::string> &columns)
{
    return Row(columns) + "|" + [&] {
        std::string rule;
        for (std::size_t i = 0; i < columns.size(); ++i)
            rule += "---|";
        return rule;
    }() + "\n";
}

std::string BitmapName(uint32_t id, const ResourceScript &script)
{
    const BitmapResource *resource = script.Find(id);
    if (resource == nullptr)
        return std::to_string(id) + " (not in the resource script)";
    return Code(resource->path.filename().string());
}

// 0x00BBGGRR as #RRGGBB.
std::string Colour(uint32_t colour)
{
    char text[16];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", colour & 0xFF, colour >> 8 & 0xFF, colour >> 16 & 0xFF);
    return text;
}

std::string CursorWord(uint32_t cursor)
{
    switch (cursor) {
    case NoCursor: return "";
    case 1: return "up arrow (1)";
    case 2: return "down arrow (2)";
    case 5: return "hand (5)";
    }
    return "kind " + std::to_string(cursor);
}

std::string TooltipWords(uint32_t id)
{
    if (id == 0)
        return "";
    std::string_view text = TooltipText(id);
    return Hex(id) + (text.empty() ? "" : " " + std::string(text));
}

// What one service call asks of the host.
std::string CallWords(const ServiceCall &call)
{
    std::string subject(call.Subject());
    switch (call.kind) {
    case CallKind::Event:
        return "sends key event " + Code(HexNumber(call.number)) + " with value " + std::to_string(call.value);
    case CallKind::Lookup: return "looks up " + Code(subject);
    case CallKind::Calculator: return "runs " + Code(subject);
    case CallKind::Register: return "registers " + Code(subject);
    case CallKind::ElementList: break;
    }
    return Code(call.entry);
}

// ---------------------------------------------------------------------------
// What the records and the calls say
// ---------------------------------------------------------------------------

std::vector<uint32_t> BoundTokens(const ElementHeader &element)
{
    std::vector<uint32_t> tokens;
    auto add = [&](const HostVariable &variable) {
        if (variable.token != 0)
            tokens.push_back(variable.token);
    };
    switch (element.kind) {
    case ElementIcon: add(reinterpret_cast<const IconElement &>(element).source); break;
    case ElementMovingImage:
        add(reinterpret_cast<const MovingImageElement &>(element).vertical);
        add(reinterpret_cast<const MovingImageElement &>(element).horizontal);
        break;
    case ElementString:
        for (const HostVariable &source : reinterpret_cast<const StringElement &>(element).source)
            add(source);
        break;
    default: break;
    }
    return tokens;
}

// "drum 2" in the scenario language's counting.
std::vector<std::string> ElementWords(const Evaluation &evaluation)
{
    std::vector<std::string> words;
    std::map<uint32_t, int> ordinals;
    for (const EvaluatedElement &element : evaluation)
        words.push_back(std::string(KindWord(element.kind)) + " " + std::to_string(ordinals[element.kind]++));
    return words;
}

struct LocalUse {
    Occasions registered, read, written;
    bool was_registered = false, was_read = false, was_written = false;
};

std::map<std::string, LocalUse> LocalUses(const GaugeObservation &gauge)
{
    std::map<std::string, LocalUse> uses;
    for (const ObservedCall &call : gauge.calls) {
        if (call.kind == CallKind::Register) {
            LocalUse &use = uses[std::string(call.Subject())];
            use.registered.Merge(call.occasions);
            use.was_registered = true;
        } else if (call.kind == CallKind::Calculator) {
            calculator_code::Program program = calculator_code::Parse(call.Subject());
            for (const calculator_code::Operation &operation : program.operations) {
                if (operation.opcode == calculator_code::Opcode::ReadLocal) {
                    uses[operation.name].read.Merge(call.occasions);
                    uses[operation.name].was_read = true;
                } else if (operation.opcode == calculator_code::Opcode::WriteLocal) {
                    uses[operation.name].written.Merge(call.occasions);
                    uses[operation.name].was_written = true;
                }
            }
        }
    }
    return uses;
}

struct SentEvent {
    uint32_t event;
    std::string sender;
    std::string when;
};

std::vector<SentEvent> SentEvents(const GaugeObservation &gauge)
{
    std::vector<SentEvent> events;
    for (std::size_t i = 0; i < gauge.areas.size(); ++i)
        if (gauge.areas[i].row->kind == ChildArea && gauge.areas[i].row->event != 0)
            events.push_back({gauge.areas[i].row->event, "the host", "a click in " + AreaName(i)});
    for (const ObservedCall &call : gauge.calls) {
        if (call.kind == CallKind::Event)
            events.push_back({call.number, "the module, value " + std::to_string(call.value), When(call.occasions)});
    }
    return events;
}

// ---------------------------------------------------------------------------
// The document
// ---------------------------------------------------------------------------

std::string Anchor(const std::string &name)
{
    std::string anchor;
    for (char c : name)
        anchor += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return anchor;
}

void WriteIntroduction(const std::vector<GaugeObservation> &gauges, std::ostream &out)
{
    out << "# The gauges: what each one reads, runs and sends\n\n"
           "This file is written by the bench from the module's own records and from what each gauge asks of "
           "the host while it runs. Do not edit it: after a change to the gauges, regenerate it with\n\n"
           "```sh\nbuild/native/avstack-bench describe --output docs/gauges.md\n```\n\n"
           "and the test `describe.matches_docs` checks that it is up to date.\n\n"
           "How it is found: each gauge is placed alone on the bench with the readings of the bench's built-in "
           "scenario and runs "
        << ReferenceTicks
        << " ticks; then each area that runs one of the module's handlers is clicked once in its middle. A gauge "
           "in another state (a knob elsewhere, a radio off) may ask for a little more or less.\n\n"
           "Words used below:\n\n"
           "- **tick**: one update of the panel, 18 a second: every gauge's update, then every element's "
           "refresh.\n"
           "- **host variable**: a numbered variable of the simulation, named by its token as in scenario files "
           "(`token 0x26 0x1200`). A *coded* token holds one decimal digit in each 4 bits: 0x1200 shows "
           "1200. *Bound*: an element names the token, and the host refreshes it before the element's callback. "
           "*Looked up*: the gauge asks the host for it.\n"
           "- **L-variable**: a named cockpit variable that other gauges and the aircraft's logic read and "
           "write. *Registered*: the gauge tells the host its name.\n"
           "- **calculator code**: a postfix text the gauge hands the host to evaluate, exactly as written here.\n"
           "- **key event**: an event the simulation acts on; *the host* sends it when an area that names it is "
           "clicked, *the module* when one of its handlers does.\n"
           "- **rectangle**: x, y, width, height in gauge pixels, from the gauge's top-left corner.\n"
           "- **element N** and **drum N**, **icon N**, **string N**, **image N**: as scenario files address "
           "them, counted from 0 in drawing order.\n\n";
    out << Header({"gauge", "size in pixels", "default size", "L-variables", "key events it sends"});
    for (const GaugeObservation &gauge : gauges) {
        std::vector<std::string> locals;
        for (const auto &[name, use] : LocalUses(gauge))
            locals.push_back(Code(name));
        std::vector<std::string> events;
        for (const SentEvent &event : SentEvents(gauge))
            if (std::find(events.begin(), events.end(), Hex(event.event)) == events.end())
                events.push_back(Hex(event.event));
        out << Row({"[" + gauge.size.name + "](#" + Anchor(gauge.size.name) + ")",
                    std::to_string(gauge.size.width) + " × " + std::to_string(gauge.size.height),
                    std::to_string(gauge.size.default_size), Cell(Joined(locals)), Cell(Joined(events))});
    }
}

// Every key event the catalogue knows, then any other that a gauge sends.
void WriteKeyEventNames(const std::vector<GaugeObservation> &gauges, std::ostream &out)
{
    out << "\n## The key events\n\n"
           "Each key event the gauges send or their areas carry, by number and by name, and what the bench's "
           "simulation does with it.\n\n";
    out << Header({"event", "name", "what it does"});
    for (const KeyEventRow &row : KeyEventRows)
        out << Row({Hex(row.event), row.name, EventEffectWords(row)});
    std::vector<uint32_t> unknown;
    for (const GaugeObservation &gauge : gauges)
        for (const SentEvent &event : SentEvents(gauge))
            if (FindKeyEvent(event.event) == nullptr &&
                std::find(unknown.begin(), unknown.end(), event.event) == unknown.end())
                unknown.push_back(event.event);
    for (uint32_t event : unknown)
        out << Row({Hex(event), "—", "nothing: the bench's simulation does not know it"});
}

void WriteHostVariables(const GaugeObservation &gauge, std::ostream &out)
{
    std::map<uint32_t, std::vector<std::string>> bound;
    std::vector<std::string> words = ElementWords(gauge.evaluation);
    for (std::size_t i = 0; i < gauge.evaluation.size(); ++i)
        for (uint32_t token : BoundTokens(*gauge.evaluation[i].element)) {
            std::vector<std::string> &elements = bound[token];
            if (std::find(elements.begin(), elements.end(), words[i]) == elements.end())
                elements.push_back(words[i]);
        }
    std::map<uint32_t, std::string> looked_up;
    for (const ObservedCall &call : gauge.calls)
        if (call.kind == CallKind::Lookup)
            looked_up[call.number] = "looked up: " + When(call.occasions);
    std::map<uint32_t, std::vector<std::string>> uses;
    for (const auto &[token, elements] : bound)
        uses[token].push_back("bound to " + Joined(elements));
    for (const auto &[token, when] : looked_up)
        uses[token].push_back(when);

    out << "### Host variables\n\n";
    if (uses.empty()) {
        out << "It reads no host variable.\n\n";
        return;
    }
    out << Header({"token", "holds", "read"});
    for (const auto &[token, how] : uses)
        out << Row({Hex(token) + (IsCodedToken(token) ? " (coded)" : ""), Cell(TokenMeaning(token)),
                    Joined(how, "; ")});
    out << "\n";
}

void WriteLocals(const GaugeObservation &gauge, std::ostream &out)
{
    out << "### L-variables\n\n";
    std::map<std::string, LocalUse> uses = LocalUses(gauge);
    if (uses.empty()) {
        out << "It uses no L-variable.\n\n";
        return;
    }
    out << Header({"name", "registered", "read", "written"});
    for (const auto &[name, use] : uses)
        out << Row({Code(name), Cell(use.was_registered ? When(use.registered) : ""),
                    Cell(use.was_read ? When(use.read) : ""), Cell(use.was_written ? When(use.written) : "")});
    out << "\n";
}

void WriteCalculatorCode(const GaugeObservation &gauge, std::ostream &out)
{
    out << "### Calculator code\n\n";
    bool any = false;
    for (const ObservedCall &call : gauge.calls) {
        if (call.kind != CallKind::Calculator)
            continue;
        if (!any)
            out << Header({"code", "when"});
        any = true;
        out << Row({Code(std::string(call.Subject())), When(call.occasions)});
    }
    out << (any ? "\n" : "It runs no calculator code.\n\n");
}

void WriteKeyEvents(const GaugeObservation &gauge, std::ostream &out)
{
    out << "### Key events\n\n";
    std::vector<SentEvent> events = SentEvents(gauge);
    if (events.empty()) {
        out << "It sends no key event.\n\n";
        return;
    }
    out << Header({"event", "sent by", "on"});
    for (const SentEvent &event : events)
        out << Row({Hex(event.event), event.sender, event.when});
    out << "\n";
}

// What a click on the area does.
std::string ClickWords(const GaugeObservation &gauge, std::size_t index)
{
    const MouseArea &row = *gauge.areas[index].row;
    if (row.kind != ChildArea)
        return "";
    if (row.event != 0)
        return "the host sends " + Hex(row.event);
    if (row.handler == nullptr)
        return "nothing";
    if (std::find(gauge.clicked.begin(), gauge.clicked.end(), index) == gauge.clicked.end())
        return "a handler of the module would run, but the areas over this one take every click";
    std::vector<std::string> calls;
    for (const ObservedCall &call : gauge.calls)
        if (std::find(call.occasions.clicks.begin(), call.occasions.clicks.end(), index) != call.occasions.clicks.end())
            calls.push_back(CallWords(call));
    return "a handler of the module runs" + (calls.empty() ? std::string(" (it asks nothing of the host)")
                                                           : "; it " + Joined(calls, ", "));
}

void WriteMouseAreas(const GaugeObservation &gauge, std::ostream &out)
{
    out << "### Mouse areas\n\n";
    if (gauge.areas.empty()) {
        out << "It has no mouse area.\n\n";
        return;
    }
    out << "Where areas overlap, the innermost one takes the click, the cursor and the tooltip.\n\n";
    out << Header({"area", "kind", "in", "rectangle", "cursor", "tooltip", "a click"});
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < gauge.areas.size(); ++i) {
        const PlacedArea &area = gauge.areas[i];
        while (static_cast<int>(open.size()) > area.depth)
            open.pop_back();
        std::string parent = open.empty() ? "" : std::to_string(open.back());
        bool group = area.row->kind == ParentBegin;
        std::string kind = area.whole_gauge ? "whole gauge" : group ? "group" : "area";
        int32_t width = area.whole_gauge ? gauge.size.width : area.width;
        int32_t height = area.whole_gauge ? gauge.size.height : area.height;
        out << Row({std::to_string(i), kind, Cell(parent),
                    std::to_string(area.x) + ", " + std::to_string(area.y) + ", " + std::to_string(width) + ", " +
                        std::to_string(height),
                    Cell(CursorWord(area.row->cursor)), Cell(TooltipWords(area.row->tooltip)),
                    Cell(ClickWords(gauge, i))});
        if (group)
            open.push_back(i);
    }
    out << "\n";
}

std::string PictureWords(const EvaluatedElement &element, const ResourceScript &script)
{
    switch (element.kind) {
    case ElementStaticImage: return BitmapName(static_cast<uint32_t>(element.bitmap), script);
    case ElementIcon: {
        std::vector<std::string> names;
        for (int32_t i = 0; i < element.icon_count && i < 64; ++i)
            names.push_back(BitmapName(static_cast<uint32_t>(element.bitmap + i), script));
        return (names.size() == 1 ? "" : "one of ") + Joined(names);
    }
    case ElementMovingImage:
        return "strip " + BitmapName(static_cast<uint32_t>(element.bitmap), script) + " over " +
               BitmapName(static_cast<uint32_t>(element.bitmap) + 1, script);
    case ElementString:
        return "text of " + std::to_string(element.char_count) + " characters in a " +
               std::to_string(element.box_width) + " × " + std::to_string(element.box_height) + " box, " +
               Colour(element.text_color);
    }
    return "";
}

void WriteElements(const GaugeObservation &gauge, const ResourceScript &script, std::ostream &out)
{
    out << "### Elements\n\n"
           "Drawn in this order, each over those before it; a child's position is in gauge pixels too.\n\n";
    out << Header({"element", "kind", "in", "at", "picture", "host variables"});
    std::vector<std::string> words = ElementWords(gauge.evaluation);
    std::vector<std::size_t> parents; // by depth
    for (std::size_t i = 0; i < gauge.evaluation.size(); ++i) {
        const EvaluatedElement &element = gauge.evaluation[i];
        parents.resize(static_cast<std::size_t>(element.depth));
        std::string parent = parents.empty() ? "" : std::to_string(parents.back());
        std::vector<std::string> tokens;
        for (uint32_t token : BoundTokens(*element.element))
            tokens.push_back(Hex(token));
        out << Row({std::to_string(i), words[i], Cell(parent),
                    std::to_string(element.x) + ", " + std::to_string(element.y),
                    Cell(PictureWords(element, script)), Cell(Joined(tokens))});
        parents.push_back(i);
    }
    out << "\n";
}

} // namespace

void WriteGaugeReference(const std::vector<GaugeObservation> &gauges, const ResourceScript &script,
                         std::ostream &out)
{
    WriteIntroduction(gauges, out);
    WriteKeyEventNames(gauges, out);
    for (const GaugeObservation &gauge : gauges) {
        out << "\n## " << gauge.size.name << "\n\n"
            << gauge.size.width << " × " << gauge.size.height << " pixels, the size of its face "
            << BitmapName(static_cast<uint32_t>(gauge.size.root_bitmap), script) << "; default size "
            << gauge.size.default_size << ".\n\n";
        WriteHostVariables(gauge, out);
        WriteLocals(gauge, out);
        WriteCalculatorCode(gauge, out);
        WriteKeyEvents(gauge, out);
        WriteMouseAreas(gauge, out);
        WriteElements(gauge, script, out);
    }
}

} // namespace bench
