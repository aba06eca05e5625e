// The live panel's bench: one Bench with its gauges placed, the pictures of
// what each placement shows, the logs of the last ticks, and the session's
// script for recording. Every member runs on the host thread alone; the
// HTTP side sees only what Publish() hands to the feed and the shelf.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/bench.h"
#include "bench/drawing/picture_renderer.h"
#include "bench/live/change_feed.h"
#include "bench/live/recorder.h"
#include "bench/live/scenario_text.h"
#include "bench/live/session_journal.h"
#include "bench/panel/panel_config.h"
#include "bench/panel/panel_layout.h"
#include "bench/scenario/player.h"

namespace bench::live {

// A request names a gauge, control or code the panel does not have.
class NotFound : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// A request carries a value that no host would send.
class BadValue : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct StartScript {
    std::string text; // scenario text: its state, placements, clicks and ticks are run, its checks are not
    std::string name; // as named in messages
};

struct SessionSettings {
    std::filesystem::path module;
    std::string module_name; // what panel.cfg lines call it; empty: the file name of `module`
    StartScript start;
    drawing::PictureSettings pictures;
    int log_ticks = 90; // the call log keeps the last 90 ticks (5 s)
    bool paused = false; // the clock starts stopped
    std::optional<PanelWindow> panel; // lay the gauges out as this panel.cfg window places them
    std::shared_ptr<const Bitmap> panel_bitmap; // and draw this background bitmap under them (window_bitmap.h)
    bool flight = false;              // start the built-in flight at once
};

// The mouse-area flag bits of each button, as this host reads them.
constexpr uint32_t LeftButtonFlag = 0x20000000;
constexpr uint32_t RightButtonFlag = 0x80000000;

enum class Speed { Normal = 1, Fast = 4, Fastest = 16 };

struct ClockState {
    bool running = true;
    int speed = 1; // ticks per 1/18 s
};

class Session {
public:
    // Loads the module and runs the start script; the host thread publishes the first state.
    Session(const SessionSettings &settings, ChangeFeed &feed, PictureShelf &shelf);

    // A session made from `settings` (another module file, another start
    // script) and brought to the state of `previous` by making again every
    // call made on it; the clock runs as it ran, the logs' notes go on, and
    // every version the page knows moves on, so that it fetches all anew.
    // The module's own state is as a replay leaves it. Throws what making
    // the session or one of its ticks threw; a call that the new session
    // refuses (a gauge it no longer places) is passed over and told in the log.
    static std::unique_ptr<Session> Restore(const SessionSettings &settings, const Session &previous);
    const SessionSettings &Settings() const { return settings_; }

    // `count` ticks as the clock runs them: code 6 to every placement, then every evaluation.
    void RunTicks(int count);

    nlohmann::json Click(const std::string &placement, int32_t x, int32_t y, Button button);
    nlohmann::json SetControl(const std::string &id, double value);
    void Select(int32_t code);
    void SetFailure(const std::string &code, bool fail);

    // The built-in flight: a fresh load of the module (`reload`), then the
    // flight's lines played with the clock, one tick at a time.
    void StartFlight();
    void StopFlight();

    void StartRecording();
    std::string StopRecording(); // the recording as a scenario file; throws BadValue when none runs

    // Lays the gauges out as this panel.cfg window places them; throws a
    // PanelConfigError naming the line whose gauge this module lacks.
    void ChangePanel(const PanelWindow &window, std::shared_ptr<const Bitmap> bitmap);

    ClockState &Clock() { return clock_; }
    // A note of the live panel's own in the log (a fault that stopped the clock).
    void Tell(std::string text) { Note(std::move(text)); }
    // What became of the last reload, or of a changed panel.cfg or start file:
    // in the log, and in the state, which the page shows in its status line.
    void Announce(std::string text, bool accepted);

    // The placement's picture as it shows now, as PNG; throws NotFound for an
    // unknown placement. A PNG is encoded only when the renderer's frame changed.
    // The panel.cfg window's background is a picture too, under the name the
    // layout gives it.
    PictureShelf::Picture Picture(const std::string &placement);

    nlohmann::json Shown(const std::string &placement) const; // its elements as last evaluated
    nlohmann::json Layout() const; // where each gauge stands, its areas, the controls
    nlohmann::json Log();          // key events and the service calls of the last ticks
    void Publish();                // hands the state to the feed

    Bench &GetBench() { return bench_; }

private:
    struct ShownVersion {
        uint64_t fingerprint = 0;
        uint64_t version = 0;
        uint64_t frame = 0;                     // the renderer's frame version `png` was encoded from
        std::shared_ptr<const std::string> png; // the last PNG served, none before the first request
    };
    struct LoggedEvent {
        uint64_t sequence;
        double tick;
        uint32_t event, value;
        KeyEventSource source;
        std::string change;
    };
    struct LoggedNote { // what the live panel itself tells: problems, the flight's end
        double tick;
        std::string text;
    };
    using ValueSnapshot = std::vector<double>;

    struct Flight {
        Scenario scenario;
        ScenarioMirror mirror;
        ScenarioPlayer player;
        Flight(Bench &bench, Scenario parsed);
    };

    void RunStart(const StartScript &start);
    void ContinueFrom(const Session &previous);
    std::string ModuleName() const;
    void PlaceWindowGauges();
    // The window's background picture, when it has one of its own: its name
    // (one no placement has) and its PNG, encoded once.
    bool HasBackground() const;
    std::string BackgroundPictureName() const;
    PictureShelf::Picture BackgroundPicture();
    void Measure(); // each placement's picture size, and the layout's revision
    void FlightTick();
    void EndFlight(const std::string &why);
    ValueSnapshot Values();
    std::string Change(const ValueSnapshot &before, const ValueSnapshot &after) const;
    void Drain(const ValueSnapshot &before); // moves the bench's new log entries into the live logs
    void Refresh();                          // versions of what each placement shows
    void Note(std::string text);
    const Placement &PlacementNamed(const std::string &name) const;
    double Tick();

    SessionSettings settings_;
    Bench bench_;
    drawing::PictureRenderer renderer_;
    drawing::PngEncoder encoder_{drawing::PngCompression::LiveFrame};
    ChangeFeed &feed_;
    PictureShelf &shelf_;
    int log_ticks_;
    ClockState clock_;
    std::map<std::string, ShownVersion> shown_;
    std::map<std::string, std::pair<int, int>> pixel_sizes_;
    std::optional<PanelLayout> panel_layout_;
    std::shared_ptr<const std::string> background_png_;
    uint64_t layout_revision_ = 0;
    std::unique_ptr<Flight> flight_;
    std::deque<LoggedEvent> events_;
    std::deque<LoggedNote> notes_;
    std::size_t seen_calls_ = 0, seen_events_ = 0; // the bench logs' counts when last read
    uint64_t event_sequence_ = 0;
    std::vector<std::string> codes_;       // calculator texts the module used, in first-use order
    std::vector<std::string> failing_;     // texts made to fail from the page
    Recorder recorder_;
    SessionJournal journal_;
    bool journaling_ = false; // off while the session makes itself
    struct ReloadNote {
        uint64_t sequence;
        std::string text;
        bool accepted;
    };
    std::optional<ReloadNote> reload_note_;
};

} // namespace bench::live
