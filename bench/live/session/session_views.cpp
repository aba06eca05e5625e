// The live panel's JSON views of a session: the layout (where each gauge
// stands, its areas and knobs, the controls), a placement's elements, the
// log and the state the feed sends.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "bench/drawing/stack_layout.h"
#include "bench/live/session/cockpit_knobs.h"
#include "bench/live/session/drawn_parts.h"
#include "bench/live/session/session.h"
#include "bench/live/session/value_format.h"
#include "bench/panel/hit_test.h"
#include "bench/panel/tooltips.h"
#include "bench/state/aircraft.h"

namespace bench::live {

namespace {

// A control as the page offers it: its range, step, choices and format.
nlohmann::json ControlView(const Control &control)
{
    nlohmann::json choices = nlohmann::json::array();
    std::string_view rest = control.choices;
    while (!rest.empty()) {
        std::size_t bar = rest.find('|');
        std::string_view choice = rest.substr(0, bar);
        std::size_t equals = choice.find('=');
        choices.push_back({{"value", std::stod(std::string(choice.substr(0, equals)))},
                           {"label", std::string(choice.substr(equals + 1))}});
        rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
    }
    nlohmann::json json = {
        {"id", control.id},
        {"label", control.label},
        {"unit", control.unit},
        {"group", control.group == ControlGroup::Switch ? "switch" : "simulation"},
        {"lowest", control.lowest},
        {"highest", control.highest},
        {"step", control.step},
        {"choices", choices},
    };
    if (control.special)
        json["special"] = *control.special;
    // A position held only while pressed (the transponder's TST), as the cockpit knob that turns the
    // control has it: the side panel's button holds it too, with or without that knob's gauge placed.
    for (const CockpitKnob &knob : CockpitKnobs())
        if (knob.spring && knob.control != nullptr && std::strcmp(knob.control, control.id) == 0) {
            json["spring"] = *knob.spring;
            break;
        }
    // The page shows a value as the log's change texts write it.
    NumberFormat format = FormatOf(control);
    if (format.digits > 0)
        json["digits"] = format.digits;
    if (format.decimals >= 0)
        json["decimals"] = format.decimals;
    return json;
}

const char *SourceWord(KeyEventSource source) { return source == KeyEventSource::Module ? "gauge" : "area"; }

} // namespace

nlohmann::json Session::Shown(const std::string &name) const
{
    const Placement &placement = PlacementNamed(name);
    nlohmann::json elements = nlohmann::json::array();
    for (const EvaluatedElement &element : placement.evaluation) {
        nlohmann::json shown = {{"kind", KindWord(element.kind)}, {"hidden", element.hidden}};
        if (element.has_value)
            shown["value"] = std::isfinite(element.value) ? nlohmann::json(element.value) : nlohmann::json(nullptr);
        if (element.kind == ElementString)
            shown["text"] = element.text;
        if (element.kind == ElementIcon)
            shown["pictures"] = element.icon_count;
        elements.push_back(shown);
    }
    return {{"name", name}, {"version", pictures_.Version(name)}, {"elements", elements}};
}

namespace {

nlohmann::json AreasOf(const Placement &placement)
{
    nlohmann::json areas = nlohmann::json::array();
    // Areas are numbered as the gauge reference numbers them: in the list's
    // order, its end rows left out.
    std::vector<std::size_t> open; // the numbers of the parents the next area lies in
    for (const PlacedArea &area : PlaceMouseAreas(placement.gauge->mouse_areas)) {
        const MouseArea &row = *area.row;
        open.resize(static_cast<std::size_t>(area.depth));
        nlohmann::json parent = open.empty() ? nlohmann::json(nullptr) : nlohmann::json(open.back());
        if (row.kind == ParentBegin)
            open.push_back(areas.size());
        // What a click does, as the gauge reference says it.
        nlohmann::json click = nullptr;
        if (row.kind == ChildArea && row.event != 0)
            click = {{"event", HexNumber(row.event)}, {"name", std::string(KeyEventName(row.event))}};
        else if (row.kind == ChildArea && row.handler != nullptr)
            click = {{"handler", true}};
        nlohmann::json buttons = nlohmann::json::array();
        if (row.kind == ChildArea && (row.flags & MouseLeftButton) != 0)
            buttons.push_back("left");
        if (row.kind == ChildArea && (row.flags & MouseRightButton) != 0)
            buttons.push_back("right");
        areas.push_back({
            {"number", areas.size()},
            {"row", area.row - placement.gauge->mouse_areas},
            {"x", area.x}, {"y", area.y}, {"width", area.width}, {"height", area.height},
            {"depth", area.depth},
            {"whole", area.whole_gauge},
            {"child", row.kind == ChildArea},
            {"cursor", row.cursor == NoCursor ? nlohmann::json(nullptr) : nlohmann::json(row.cursor)},
            {"tooltip", row.tooltip == 0 ? nlohmann::json(nullptr) : nlohmann::json(row.tooltip)},
            {"tooltip_text", std::string(TooltipText(row.tooltip))},
            {"buttons", buttons},
            {"parent", parent},
            {"click", click},
        });
    }
    return areas;
}

nlohmann::json KnobsOf(const Placement &placement)
{
    nlohmann::json knobs = nlohmann::json::array();
    const char *gauge = placement.gauge->name != nullptr ? placement.gauge->name : "";
    constexpr const char *Kinds[] = {"switch", "selector", "digit", "tuner", "areas"}; // ORDER KNOBKIND
    static_assert(std::size(Kinds) == static_cast<std::size_t>(KnobKind::Areas) + 1);
    for (const CockpitKnob &knob : CockpitKnobs()) {
        if (std::strcmp(knob.gauge, gauge) != 0)
            continue;
        nlohmann::json row = {
            {"id", knob.id},
            {"label", knob.label},
            {"x", knob.x}, {"y", knob.y}, {"width", knob.width}, {"height", knob.height},
            {"kind", Kinds[static_cast<int>(knob.kind)]},
        };
        if (knob.kind == KnobKind::Areas) {
            row["up"] = knob.up_area;
            row["down"] = knob.down_area;
            row["variable"] = "the clicks of areas " + std::to_string(knob.up_area) + " and " +
                              std::to_string(knob.down_area);
        } else {
            row["control"] = knob.control;
            row["variable"] = VariableOf(*FindControl(knob.control));
        }
        if (knob.spring)
            row["spring"] = *knob.spring;
        knobs.push_back(row);
    }
    return knobs;
}

// The controls its face draws that nothing works, for the page to say so.
nlohmann::json UnworkedOf(const Placement &placement)
{
    nlohmann::json unworked = nlohmann::json::array();
    const char *gauge = placement.gauge->name != nullptr ? placement.gauge->name : "";
    for (const UnworkedControl &control : UnworkedControls()) {
        if (std::strcmp(control.gauge, gauge) != 0)
            continue;
        nlohmann::json row = {{"label", control.label},
                              {"x", control.x}, {"y", control.y}, {"width", control.width}, {"height", control.height}};
        if (control.why != nullptr)
            row["why"] = control.why;
        unworked.push_back(row);
    }
    return unworked;
}

// Its lit displays: each string's box and the windows of the bench's table.
nlohmann::json DisplaysOf(const Placement &placement)
{
    nlohmann::json displays = nlohmann::json::array();
    for (const EvaluatedElement &element : placement.evaluation)
        if (element.kind == ElementString)
            displays.push_back({{"x", element.x}, {"y", element.y},
                                {"width", element.box_width}, {"height", element.box_height}});
    const char *gauge = placement.gauge->name != nullptr ? placement.gauge->name : "";
    for (const DisplayWindow &window : DisplayWindows())
        if (std::strcmp(window.gauge, gauge) == 0)
            displays.push_back({{"x", window.x}, {"y", window.y}, {"width", window.width}, {"height", window.height}});
    return displays;
}

} // namespace

nlohmann::json Session::Layout() const
{
    const std::vector<Placement> &placements = bench_.GetPanel().Placements();
    nlohmann::json gauges = nlohmann::json::array();
    auto add = [&](const Placement &placement, double x, double y, double width, double height) {
        auto [pixel_width, pixel_height] = pictures_.PixelSize(placement.name);
        gauges.push_back({
            {"name", placement.name},
            {"gauge", placement.gauge->name != nullptr ? placement.gauge->name : ""},
            {"x", x}, {"y", y}, {"width", width}, {"height", height},
            {"pixel_width", pixel_width}, {"pixel_height", pixel_height},
            {"areas", AreasOf(placement)},
            {"knobs", KnobsOf(placement)},
            {"unworked", UnworkedOf(placement)},
            {"displays", DisplaysOf(placement)},
        });
    };
    double width = 0, height = 0;
    if (panel_layout_) {
        // Where the panel.cfg window puts each line; a gauge of another file is an outlined box.
        width = panel_layout_->width;
        height = panel_layout_->height;
        for (const PanelEntry &entry : panel_layout_->entries) {
            const PanelRect &rect = entry.rect;
            auto placement = std::find_if(placements.begin(), placements.end(), [&](const Placement &placed) {
                return placed.gauge->name != nullptr && entry.line.gauge == placed.gauge->name;
            });
            if (entry.ours && placement != placements.end()) {
                add(*placement, rect.x, rect.y, rect.width, rect.height);
                continue;
            }
            gauges.push_back({{"name", entry.line.file + "!" + entry.line.gauge},
                              {"foreign", true},
                              {"x", rect.x}, {"y", rect.y}, {"width", rect.width}, {"height", rect.height}});
        }
    } else {
        drawing::StackPlan plan = drawing::PlanStack(placements, [this](const Placement &placement) {
            auto [pixel_width, pixel_height] = pictures_.PixelSize(placement.name);
            return std::pair<double, double>(pixel_width, pixel_height);
        });
        width = plan.width;
        height = plan.height;
        for (const drawing::StackSlot &slot : plan.slots)
            add(*slot.placement, slot.x, slot.y, slot.width, slot.height);
    }
    nlohmann::json controls = nlohmann::json::array();
    for (const Control &control : Controls())
        controls.push_back(ControlView(control));
    nlohmann::json layout = {
        {"revision", layout_revision_},
        {"instance", instance_},
        {"panel", panel_layout_.has_value()},
        {"width", width},
        {"height", height},
        {"ticks_per_second", TicksPerSecond},
        {"log_ticks", log_ticks_},
        {"largest_picture_scale", LargestPictureScale()},
        {"gauges", gauges},
        {"controls", controls},
    };
    // The window's own background (its bitmap or colour), drawn as render --panel draws it.
    if (HasBackground())
        layout["background"] = {{"picture", BackgroundPictureName()}};
    return layout;
}

nlohmann::json Session::Log()
{
    nlohmann::json events = nlohmann::json::array();
    for (const LoggedEvent &event : events_)
        events.push_back({
            {"sequence", event.sequence},
            {"tick", event.tick},
            {"event", HexNumber(event.event)},
            {"name", std::string(KeyEventName(event.event))},
            {"value", event.value},
            {"source", SourceWord(event.source)},
            {"change", event.change},
        });
    ServiceCallLog::Window calls = bench_.Calls().LastTicks(static_cast<std::size_t>(log_ticks_));
    nlohmann::json notes = nlohmann::json::array();
    for (const LoggedNote &note : notes_)
        notes.push_back({{"tick", note.tick}, {"text", note.text}});
    return {{"tick", Tick()},         {"log_ticks", log_ticks_}, {"events", events},
            {"calls", EntryTexts(calls.entries)}, {"complete", calls.complete}, {"notes", notes}};
}

void Session::Publish()
{
    nlohmann::json versions = nlohmann::json::object();
    for (const auto &[name, version] : pictures_.Versions())
        versions[name] = version;
    nlohmann::json values = nlohmann::json::object();
    for (const Control &control : Controls())
        values[control.id] = ReadControl(bench_, control);
    double tick = Tick();
    // The time since the start or the last reset; the tick counter runs on through a reload, as a host's does.
    double seconds = std::floor((tick - clock_start_tick_) / TicksPerSecond);
    nlohmann::json state = {
        // While running, the time shown moves once a second: the page needs no message per tick.
        {"seconds", seconds},
        {"tick", clock_.running ? clock_start_tick_ + seconds * TicksPerSecond : tick},
        {"clock", {{"running", clock_.running}, {"speed", clock_.speed}}},
        {"versions", versions},
        {"values", values},
        {"selection", bench_.Selection()},
        {"codes", codes_},
        {"failing", failing_},
        {"recording", recorder_.Recording()},
        {"last_event", event_sequence_},
        {"flight",
         {{"available", true},
          {"running", flight_ != nullptr},
          // Like the time, it moves once a second while the clock runs.
          {"played", !flight_ ? 0 : clock_.running ? flight_->played / TicksPerSecond * TicksPerSecond : flight_->played},
          {"ticks", flight_ ? flight_->ticks : 0}}},
        {"layout", layout_revision_},
        {"reload", reload_note_ ? nlohmann::json{{"sequence", reload_note_->sequence},
                                                 {"text", reload_note_->text},
                                                 {"accepted", reload_note_->accepted},
                                                 {"warned", reload_note_->warned}}
                                : nlohmann::json(nullptr)},
        {"instance", instance_},
    };
    feed_.Publish(state.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}


} // namespace bench::live
