#include "bench/live/session/session.h"

#include <algorithm>
#include <utility>
#include <cmath>
#include <cstring>
#include <random>
#include <sstream>

#include "bench/host/gauge_sizes.h"
#include "bench/host/resource_script.h"
#include "bench/scenario/flights.h"
#include "bench/live/session/controls.h"
#include "bench/live/session/scenario_text.h"
#include "bench/live/session/value_format.h"
#include "bench/scenario/parser.h"
#include "bench/scenario/runner.h"
#include "bench/state/aircraft.h"

namespace bench::live {

namespace {

constexpr std::size_t MaximumLoggedEvents = 500;
constexpr std::size_t MaximumNotes = 200;

// 64 random bits in hex: what tells one start of the panel from another.
std::string NewInstance()
{
    std::random_device random;
    uint64_t bits = (uint64_t{random()} << 32) | random();
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits));
    return text;
}

// What a flight may keep of the radios the user tuned: frequencies and the code.
constexpr const char *TunedRadios[] = {"squawk",      "com1_active", "com1_standby", "nav1_active",
                                       "nav1_standby", "com2_active", "nav2_active",  "adf"};

// Those radios' places among the controls.
std::vector<std::size_t> RadioControls(std::span<const Control> controls)
{
    std::vector<std::size_t> indices;
    for (const char *id : TunedRadios) {
        auto found = std::find_if(controls.begin(), controls.end(),
                                  [id](const Control &control) { return std::strcmp(control.id, id) == 0; });
        indices.push_back(static_cast<std::size_t>(found - controls.begin()));
    }
    return indices;
}

int TicksOf(const Scenario &scenario)
{
    int ticks = 0;
    for (const ScenarioLine &line : scenario.lines)
        if (const TickCommand *tick = std::get_if<TickCommand>(&line.command))
            ticks += tick->count;
    return ticks;
}

// The flight's `navaids` and `track` lines name files it has compiled in and
// hands its player at the start: the player passes over the lines, a
// recording keeps them.
Scenario WithoutFileLines(Scenario scenario)
{
    std::erase_if(scenario.lines, [](const ScenarioLine &line) {
        return std::holds_alternative<NavaidsCommand>(line.command) ||
               std::holds_alternative<TrackCommand>(line.command);
    });
    return scenario;
}

std::string UnitSuffix(const Control &control) { return *control.unit ? std::string(" ") + control.unit : ""; }

} // namespace

Session::Session(const SessionSettings &settings, ChangeFeed &feed, PictureShelf &shelf)
    : settings_(settings), bench_(settings.module), instance_(NewInstance()), pictures_(settings.pictures, shelf),
      feed_(feed), log_ticks_(std::max(1, settings.log_ticks)), recorder_({}, settings.start.name)
{
    clock_.running = !settings.paused;
    // Laid out before the scenario runs, so that a bad line stops it first.
    if (settings.panel)
        panel_layout_ = LayOutWindow(*settings.panel, ModuleName(),
                                     MeasureGauges(bench_.Linkage(),
                                                   ResourceScript::Load(settings.pictures.resource_script)),
                                     settings.panel_bitmap);
    start_lines_ = RunStart(settings.start);
    StartTrack();
    recorder_.SetStartLines(start_lines_);
    if (panel_layout_)
        PlaceWindowGauges();
    if (bench_.GetPanel().Placements().empty())
        throw BenchError(settings.start.name + " places no gauge: the live panel has nothing to show");
    EvaluateStart();
    start_values_ = Values();
    Drain({});
    if (settings.flight)
        StartFlight();
    Measure();
    Refresh();
    journaling_ = true;
    Journal(journal::Started{});
}

void Session::Journal(JournalCall call)
{
    if (!journaling_)
        return; // the lines go with the action this one is part of
    if (const auto *ticks = std::get_if<journal::Ticks>(&call))
        journal_.Ticks(ticks->count, recorder_.Take());
    else
        journal_.Add(std::move(call), recorder_.Take());
}

std::string Session::ModuleName() const
{
    return settings_.module_name.empty() ? ModuleFileName(settings_.module) : settings_.module_name;
}

void Session::ContinueFrom(const Session &previous)
{
    pictures_.MovePast(previous.pictures_);
    layout_revision_ += previous.layout_revision_;
    for (LoggedEvent &event : events_)
        event.sequence += previous.event_sequence_;
    event_sequence_ += previous.event_sequence_;
    std::deque<LoggedNote> notes = previous.notes_;
    notes.insert(notes.end(), notes_.begin(), notes_.end());
    while (notes.size() > MaximumNotes)
        notes.pop_front();
    notes_ = std::move(notes);
    reload_note_ = previous.reload_note_;
}

void Session::Announce(std::string text, bool accepted)
{
    Note(text);
    std::vector<std::string> warnings = accepted ? LayoutWarnings() : std::vector<std::string>{};
    for (const std::string &warning : warnings)
        Note("warning: " + warning);
    if (!warnings.empty())
        text += "; warning: " + warnings.front() +
                (warnings.size() > 1 ? " (and " + std::to_string(warnings.size() - 1) + " more in Service calls)" : "");
    uint64_t sequence = reload_note_ ? reload_note_->sequence + 1 : 1;
    reload_note_ = ReloadNote{sequence, std::move(text), accepted, !warnings.empty()};
}

std::vector<std::string> Session::LayoutWarnings() const
{
    return panel_layout_ ? panel_layout_->warnings : std::vector<std::string>{};
}

void Session::ChangePanel(const PanelWindow &window, std::shared_ptr<const Bitmap> bitmap)
{
    PanelLayout layout = LayOutWindow(window, ModuleName(),
                                      MeasureGauges(bench_.Linkage(),
                                                    ResourceScript::Load(settings_.pictures.resource_script)),
                                      bitmap);
    panel_layout_ = std::move(layout);
    pictures_.Relaid();
    PlaceWindowGauges();
    Measure();
    ++layout_revision_;
    Refresh();
    laid_out_ = journal::Panel{std::make_shared<const PanelWindow>(window), std::move(bitmap)};
    Journal(*laid_out_);
}

std::string Session::RunStart(const StartScript &start)
{
    Scenario scenario = ParseScenario(start.text, start.name);
    std::ostringstream problems;
    ScenarioRunner runner(bench_, problems);
    runner.Run(scenario, RunMode::StateOnly);
    std::string told = problems.str();
    if (!told.empty())
        Note("problems while starting: " + told);

    // The same lines as text, for recordings: what the runner carried out.
    ScenarioMirror mirror(start.text, scenario);
    std::string lines;
    int ticks = 0;
    auto flush_ticks = [&] {
        if (ticks > 0)
            lines += "tick " + std::to_string(ticks) + "\n";
        ticks = 0;
    };
    while (!mirror.Finished()) {
        ScenarioMirror::Step step = mirror.Advance();
        if (!step.lines.empty())
            flush_ticks();
        for (const std::string &line : step.lines)
            lines += line + "\n";
        ticks += step.ticked ? 1 : 0;
    }
    flush_ticks();
    // The runner's ramps ended with it; a replay's would run on.
    for (const std::string &line : mirror.EndRamps(bench_))
        lines += line + "\n";
    return lines;
}

void Session::StartTrack()
{
    if (settings_.navigation.navaids)
        track_.SetNavaids(settings_.navigation.navaids);
    if (settings_.navigation.track)
        track_.Start(bench_, settings_.navigation.track);
}

// Every placement needs an evaluation to be drawn.
void Session::EvaluateStart()
{
    bool all_evaluated = true;
    for (const Placement &placement : bench_.GetPanel().Placements())
        all_evaluated = all_evaluated && placement.evaluated;
    if (!all_evaluated) {
        bench_.GetPanel().EvaluateAll();
        recorder_.Line("evaluate", "the live panel evaluates what it starts with");
    }
}

void Session::PlaceWindowGauges()
{
    std::vector<std::string> before;
    for (const Placement &placement : bench_.GetPanel().Placements())
        before.push_back(placement.name);
    bench::PlaceWindowGauges(bench_.GetPanel(), *panel_layout_);
    bool placed = false;
    for (const Placement &placement : bench_.GetPanel().Placements()) {
        if (std::find(before.begin(), before.end(), placement.name) != before.end())
            continue;
        std::string gauge = placement.gauge->name;
        recorder_.Line("place " + gauge + (placement.name == gauge ? "" : " as " + placement.name),
                       "placed by the panel.cfg");
        placed = true;
    }
    if (placed)
        recorder_.Ticks(1);
}

void Session::Measure()
{
    if (pictures_.Measure(bench_.GetPanel(), bench_.Selection()) || layout_revision_ == 0)
        ++layout_revision_;
}

double Session::Tick() { return bench_.Variables().Number(TickCounterToken); }

Session::ValueSnapshot Session::Values()
{
    ValueSnapshot values;
    for (const Control &control : Controls())
        values.push_back(ReadControl(bench_, control));
    return values;
}

std::string Session::Change(const ValueSnapshot &before, const ValueSnapshot &after) const
{
    std::string change;
    std::span<const Control> controls = Controls();
    for (std::size_t i = 0; i < controls.size() && i < before.size() && i < after.size(); ++i) {
        bool same = before[i] == after[i] || (std::isnan(before[i]) && std::isnan(after[i]));
        if (same)
            continue;
        change += (change.empty() ? "" : ", ") + std::string(controls[i].label) + " " +
                  ValueText(controls[i], before[i]) + " → " + ValueText(controls[i], after[i]) +
                  UnitSuffix(controls[i]);
    }
    return change;
}

void Session::Drain(const ValueSnapshot &before)
{
    double tick = Tick();
    std::string change = before.empty() ? std::string() : Change(before, Values());
    for (const KeyEvent &event : EntriesSince(bench_.Events(), seen_events_)) {
        events_.push_back({++event_sequence_, tick, event.event, event.value, event.source, change});
        recorder_.Event(event.event, event.value);
    }
    for (const ServiceCall &call : EntriesSince(bench_.Calls(), seen_calls_)) {
        if (call.kind != CallKind::Calculator)
            continue;
        std::string code(call.Subject());
        if (std::find(codes_.begin(), codes_.end(), code) == codes_.end())
            codes_.push_back(code);
    }
    for (const Problem &problem : bench_.GetProblems().Take())
        Note("problem: expected " + problem.expected + ", got " + problem.got);
    while (events_.size() > MaximumLoggedEvents)
        events_.pop_front();
}

void Session::Note(std::string text)
{
    notes_.push_back({Tick(), std::move(text)});
    while (notes_.size() > MaximumNotes)
        notes_.pop_front();
}

std::vector<std::string> Session::Refresh() { return pictures_.Refresh(bench_.GetPanel(), bench_.Selection()); }

void Session::RunTicks(int count)
{
    if (count > 0)
        held_ramps_.clear();
    for (int i = 0; i < count; ++i) {
        if (flight_) {
            FlightTick();
            Journal(journal::Ticks{1});
            continue;
        }
        ValueSnapshot before = Values();
        track_.Apply(bench_);
        bench_.GetPanel().Tick(1);
        recorder_.Ticks(1);
        Drain(before);
        Journal(journal::Ticks{1});
    }
    Refresh();
}

Session::Flight::Flight(Bench &bench, Scenario parsed, navigation::NavigationFiles files)
    : scenario(std::move(parsed)), navigation(std::move(files)), mirror(FlownApproachText(), scenario),
      player(bench, WithoutFileLines(scenario), ScenarioPlayer::Checks::Skip, navigation), ticks(TicksOf(scenario))
{
}

void Session::StartFlight(bool keep_radios)
{
    if (flight_)
        throw BadValue("the flight is already playing");
    ValueSnapshot before = Values();
    recorder_.Line("reload", "the built-in flight starts on a fresh load of the module");
    bench_.Reload();
    flight_ = std::make_unique<Flight>(bench_, FlownApproach(), FlownApproachNavigation());
    flight_->radios = RadioControls(Controls());
    // Its setup and first tick at once, so that the panel is never without its gauges.
    FlightTick();
    if (keep_radios)
        KeepRadios(before);
    flight_->keep_radios = keep_radios; // from now on, after its setup
    flight_->left = Values();
    Drain(before);
    if (panel_layout_)
        PlaceWindowGauges();
    Measure();
    Refresh();
    Journal(journal::StartFlight{keep_radios});
}

// The radios the user tuned before the flight (those the start did not leave
// as they are), over the flight's own setup, and evaluated at once, so that
// its first picture already shows them. The others the flight tunes.
void Session::KeepRadios(const ValueSnapshot &before)
{
    std::span<const Control> controls = Controls();
    for (std::size_t index : flight_->radios) {
        if (before.at(index) == start_values_.at(index))
            continue;
        flight_->kept.push_back(index);
        if (!CheckControl(controls[index], before[index]))
            recorder_.Line(WriteControl(bench_, controls[index], before[index]), "kept from before the flight");
    }
    bench_.GetPanel().EvaluateAll();
    recorder_.Line("evaluate", "the kept radios shown at once");
}

// A radio that moved since the flight's last tick was tuned by the user: kept from now on.
void Session::TakeRadiosTunedBetweenTicks(const ValueSnapshot &now)
{
    for (std::size_t index : flight_->radios)
        if (now.at(index) != flight_->left.at(index) &&
            std::find(flight_->kept.begin(), flight_->kept.end(), index) == flight_->kept.end())
            flight_->kept.push_back(index);
}

bool Session::KeepTunedRadios(const ValueSnapshot &before)
{
    std::span<const Control> controls = Controls();
    bool kept = false;
    for (std::size_t index : flight_->kept) {
        double value = before.at(index);
        if (ReadControl(bench_, controls[index]) == value || CheckControl(controls[index], value))
            continue;
        recorder_.Line(WriteControl(bench_, controls[index], value), "kept over the flight's own");
        kept = true;
    }
    return kept;
}

void Session::FlightTick()
{
    ++flight_->played;
    ValueSnapshot before = Values();
    if (flight_->keep_radios)
        TakeRadiosTunedBetweenTicks(before);
    ScenarioMirror::Step step = flight_->mirror.Advance();
    for (const std::string &line : step.lines) {
        if (line.starts_with("navaids ") || line.starts_with("track "))
            recorder_.Line(line, "from bench/scenario/flights/: beside this file, to replay it");
        else
            recorder_.Line(line);
    }
    try {
        flight_->player.AdvanceTick();
    } catch (const ScenarioError &error) {
        Note(std::string("flight: ") + error.what());
    }
    // Between ticks nothing but the flight's lines ran: a tuned radio that moved, they moved.
    if (flight_->keep_radios && KeepTunedRadios(before)) {
        bench_.GetPanel().EvaluateAll();
        recorder_.Line("evaluate", "the kept radios shown at once");
    }
    if (!step.ticked) {
        // The flight ended between two ticks; the clock's tick runs all the same.
        bench_.GetPanel().Tick(1);
    }
    recorder_.Ticks(1);
    Drain(before);
    flight_->left = Values();
    if (flight_->player.Finished())
        EndFlight("the built-in flight has ended");
}

void Session::StopFlight()
{
    if (!flight_)
        throw BadValue("no flight is playing");
    EndFlight("the flight was stopped");
    Journal(journal::StopFlight{});
}

void Session::EndFlight(const std::string &why)
{
    for (const std::string &line : flight_->mirror.EndRamps(bench_)) {
        recorder_.Line(line);
        held_ramps_.push_back(line.substr(5, line.find(" from ") - 5)); // "ramp KEY from ..."
    }
    if (flight_->player.Track().Playing())
        recorder_.Line("clear track", "the flight's track ends with it");
    flight_.reset();
    Note(why);
}

std::string Session::Written(const std::string &line) const
{
    // "token 0x1f 5", "lvar NAME 1": the variable, then its value.
    std::size_t space = line.rfind(' ');
    if (held_ramps_.empty() || space == std::string::npos || line.find('\n') != std::string::npos)
        return line;
    std::string variable = line.substr(0, space), value = line.substr(space + 1);
    if (std::find(held_ramps_.begin(), held_ramps_.end(), variable) == held_ramps_.end())
        return line;
    return "ramp " + variable + " from " + value + " to " + value + " over 1 ticks";
}

const Placement &Session::PlacementNamed(const std::string &name) const
{
    const Placement *placement = bench_.GetPanel().Find(name);
    if (placement == nullptr)
        throw NotFound("no gauge is placed as \"" + name + "\"");
    return *placement;
}

nlohmann::json Session::Click(const std::string &name, int32_t x, int32_t y, Button button)
{
    const Placement &placement = PlacementNamed(name);
    auto [width, height] = pictures_.PixelSize(placement.name);
    if (x < 0 || y < 0 || x >= width || y >= height)
        throw BadValue("(" + std::to_string(x) + ", " + std::to_string(y) + ") is outside " + name + ", which is " +
                       std::to_string(width) + " x " + std::to_string(height) + " pixels");
    uint32_t wanted = button == Button::Left ? MouseLeftButton : MouseRightButton;
    const char *button_word = button == Button::Left ? "left" : "right";
    ValueSnapshot before = Values();
    Bench::ClickOutcome outcome = bench_.Click(name, x, y, wanted);
    if (outcome.area == nullptr)
        return {{"hit", false}, {"reason", "no area there"}};
    if (!outcome.taken)
        return {{"hit", false}, {"reason", std::string("the area takes no ") + button_word + " click"}};
    int index = static_cast<int>(outcome.area - placement.gauge->mouse_areas);
    recorder_.Line("click " + name + " " + std::to_string(x) + " " + std::to_string(y),
                   std::string(button_word) + " button, mouse row " + std::to_string(index));
    // Drawn at once, as a host draws between its ticks; a scenario's `click`
    // waits for its next `tick`, so the recording says `evaluate` too.
    bench_.GetPanel().EvaluateAll();
    recorder_.Line("evaluate", "the live panel draws a click at once");
    Drain(before);
    std::vector<std::string> changed = Refresh();
    Journal(journal::Click{name, x, y, button});
    return {{"hit", true}, {"row", index}, {"changed", changed}};
}

nlohmann::json Session::TurnKnob(const std::string &name, const std::string &id, KnobAction action)
{
    const Placement &placement = PlacementNamed(name);
    const char *gauge = placement.gauge->name != nullptr ? placement.gauge->name : "";
    const CockpitKnob *knob = FindKnob(gauge, id);
    if (knob == nullptr)
        throw NotFound(std::string("the bench has no knob \"") + id + "\" on " + gauge);
    if (knob->kind == KnobKind::Areas)
        throw BadValue(std::string("the ") + knob->label + " is turned by clicks of the module's areas " +
                       std::to_string(knob->up_area) + " and " + std::to_string(knob->down_area));
    const Control &control = *FindControl(knob->control);
    double value = 0;
    try {
        value = Turned(*knob, control, ReadControl(bench_, control), action);
    } catch (const std::invalid_argument &error) {
        throw BadValue(error.what());
    }
    if (auto problem = CheckControl(control, value))
        throw BadValue(std::string("the ") + knob->label + " cannot go there: " + *problem);
    recorder_.Setting(control.id, Written(WriteControl(bench_, control, value)),
                      std::string("the bench's ") + knob->label);
    Journal(journal::Knob{name, id, action});
    return {{"knob", id}, {"control", control.id}, {"value", ReadControl(bench_, control)}};
}

nlohmann::json Session::SetControl(const std::string &id, double value)
{
    const Control *control = FindControl(id);
    if (control == nullptr)
        throw NotFound("no control is called \"" + id + "\"");
    if (auto problem = CheckControl(*control, value))
        throw BadValue(*problem);
    recorder_.Setting(control->id, Written(WriteControl(bench_, *control, value)));
    Journal(journal::Control{id, value});
    return {{"id", id}, {"value", ReadControl(bench_, *control)}};
}

void Session::Select(int32_t code)
{
    if (code < 0 || code > 0xFFFF)
        throw BadValue("the selection code is 0 to 65535");
    bench_.Select(code);
    recorder_.Setting("select", "select " + std::to_string(code));
    Refresh();
    Journal(journal::Select{code});
}

void Session::SetFailure(const std::string &code, bool fail)
{
    if (std::find(codes_.begin(), codes_.end(), code) == codes_.end())
        throw NotFound("the module has not used the calculator code " + QuotedWord(code));
    auto found = std::find(failing_.begin(), failing_.end(), code);
    if (fail) {
        bench_.GetCalculator().InjectFailure(code);
        if (found == failing_.end())
            failing_.push_back(code);
    } else {
        bench_.GetCalculator().ClearFailure(code);
        if (found != failing_.end())
            failing_.erase(found);
    }
    recorder_.Setting("failure " + code, (fail ? "fail " : "unfail ") + QuotedWord(code));
    Journal(journal::Failure{code, fail});
}

void Session::Reset()
{
    // Journaled as one entry: what it does on the way is done again by its replay.
    bool journaling = std::exchange(journaling_, false);
    if (flight_) {
        EndFlight("the flight was stopped: the panel is reset");
        RunTicks(1); // a replay holds the flight's ramps one more tick: they run out before the reset
    }
    for (const std::string &code : failing_) {
        bench_.GetCalculator().ClearFailure(code);
        recorder_.Line("unfail " + QuotedWord(code));
    }
    failing_.clear();
    if (bench_.Selection() != 0)
        Select(0);
    ValueSnapshot before = Values();
    // Back where it started, the session is kept from there on: what went
    // before no longer counts against the recording's bound (or the journal's, below).
    recorder_.Restart();
    recorder_.Line("reload", "the panel is reset to the state it started from");
    bench_.Reload();
    clock_start_tick_ = Tick();
    RunStart(settings_.start);
    StartTrack();
    recorder_.Line(start_lines_.substr(0, start_lines_.find_last_not_of('\n') + 1), {});
    if (panel_layout_)
        PlaceWindowGauges();
    EvaluateStart();
    start_values_ = Values();
    Drain(before);
    Note("the panel was reset to " + settings_.start.name);
    Measure();
    Refresh();
    journaling_ = journaling;
    if (!journaling_)
        return;
    // A fresh journal, unless a recording runs, whose replay needs what came
    // before: the last panel.cfg layout taken, which the reset keeps (without
    // its lines: the recording starts afresh too), then the reset.
    if (!recorder_.Recording()) {
        journal_.Clear();
        if (laid_out_)
            journal_.Add(*laid_out_);
    }
    Journal(journal::Reset{});
}

void Session::StartRecording()
{
    try {
        recorder_.Start(journal_);
    } catch (const std::runtime_error &error) {
        throw BadValue(error.what());
    }
    Journal(journal::StartRecording{});
}

std::string Session::StopRecording()
{
    bool recording = recorder_.Recording();
    std::string text;
    try {
        text = recorder_.Stop(journal_, bench_.GetPanel());
    } catch (const std::runtime_error &error) {
        if (recording)
            Journal(journal::StopRecording{});
        throw BadValue(error.what());
    }
    Journal(journal::StopRecording{});
    return text;
}

bool Session::HasBackground() const
{
    return panel_layout_ && (panel_layout_->background_colour || panel_layout_->background_bitmap != nullptr);
}

std::string Session::BackgroundPictureName() const
{
    std::string name = "panel.background";
    while (bench_.GetPanel().Find(name) != nullptr)
        name += "_";
    return name;
}

void Session::CheckPictureScale(int scale) const
{
    if (scale < 1 || scale > LargestPictureScale())
        throw BadValue("a picture's scale is a whole number from 1 to " + std::to_string(LargestPictureScale()) +
                       ", not " + std::to_string(scale));
}

PictureShelf::Picture Session::Picture(const std::string &name, int scale)
{
    CheckPictureScale(scale);
    // The window's background is drawn once, at the pictures' own scale.
    if (HasBackground() && bench_.GetPanel().Find(name) == nullptr && name == BackgroundPictureName())
        return pictures_.Background(*panel_layout_);
    return pictures_.Png(PlacementNamed(name), bench_.Selection(), scale);
}

GaugePictures::Sent Session::PicturesFor(const std::vector<std::string> &placements, const GaugePictures::Page &page)
{
    CheckPictureScale(page.scale);
    for (const std::string &name : placements)
        PlacementNamed(name);
    return pictures_.ForPage(bench_.GetPanel(), bench_.Selection(), placements, page);
}

} // namespace bench::live
