// The live panel's bench: one Bench with its gauges placed, the pictures of
// what each placement shows (GaugePictures), the logs of the last ticks, and
// the journal of what the page did, of which a replay and a recording are
// made. Every member runs on the host thread alone; the HTTP side sees only
// what Publish() hands to the feed and the pictures to their shelf.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/base/error.h"
#include "bench/bench.h"
#include "bench/drawing/picture_renderer.h"
#include "bench/live/pictures/gauge_pictures.h"
#include "bench/live/session/change_feed.h"
#include "bench/live/session/cockpit_knobs.h"
#include "bench/live/session/recorder.h"
#include "bench/live/session/scenario_text.h"
#include "bench/live/session/session_journal.h"
#include "bench/navigation/track_playback.h"
#include "bench/panel/panel_config.h"
#include "bench/panel/panel_layout.h"
#include "bench/scenario/player.h"

namespace bench::live {

// A request names a gauge, control or code the panel does not have.
class NotFound : public BenchError {
public:
    explicit NotFound(const std::string &message) : BenchError(message, ErrorKind::NotFound) {}
};
// A request carries a value that no host would send.
class BadValue : public BenchError {
public:
    explicit BadValue(const std::string &message) : BenchError(message) {}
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
    navigation::NavigationFiles navigation; // stations and a track flown with the clock from the start
};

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
    // Made of the journal's replay, beside it in journal_replay.cpp.
    static std::unique_ptr<Session> Restore(const SessionSettings &settings, const Session &previous);
    // Restore in two parts, for a replay on a thread of its own while the
    // host thread waits: Replayer copies what the replay reads of `previous`
    // and gives the work, which reads nothing of it, to run anywhere; the
    // session it makes then takes over from `previous` on the host thread.
    using Replay = std::function<std::unique_ptr<Session>()>;
    static Replay Replayer(const SessionSettings &settings, const Session &previous);
    void TakeOver(const Session &previous);
    const SessionSettings &Settings() const { return settings_; }
    // What Restore makes again.
    const SessionJournal &Journal() const { return journal_; }

    // `count` ticks as the clock runs them: code 6 to every placement, then every evaluation.
    void RunTicks(int count);

    // A click is acted on at once: the area's key event or handler, then every
    // placement evaluated (recorded as `evaluate`), so that the page is sent
    // its new picture without waiting for the next tick. The answer names the
    // placements whose picture changed ("changed").
    nlohmann::json Click(const std::string &placement, int32_t x, int32_t y, Button button);
    // One of the cockpit's own knobs on the placement's gauge (cockpit_knobs.h):
    // writes its variable as a `lvar` or `token` line.
    nlohmann::json TurnKnob(const std::string &placement, const std::string &knob, KnobAction action);
    nlohmann::json SetControl(const std::string &id, double value);
    void Select(int32_t code);
    void SetFailure(const std::string &code, bool fail);

    // The built-in flight: a fresh load of the module (`reload`), then the
    // flight's lines played with the clock, one tick at a time. With
    // `keep_radios` the frequencies and the squawk tuned before it are set
    // again once its setup has run, and each of them a later line of it
    // changes (its squawk, its transfer buttons) is set back at once.
    void StartFlight(bool keep_radios = false);
    void StopFlight();
    bool FlightPlaying() const { return flight_ != nullptr; }
    // Back to the state the session started from: the flight stopped, failures
    // ended, the highlight off, a fresh load of the module and the start script
    // run again, and the clock shown from 0. Unless a recording runs, the
    // journal and the recording's script start afresh there, so that a session
    // past their bound is reloaded and recorded again after a reset.
    void Reset();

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
    // Taken, it carries the layout's warnings: each in the log, the first
    // and their count in the status line.
    void Announce(std::string text, bool accepted);
    // What the panel.cfg layout quietly makes of its lines (panel_layout.h);
    // none without a panel.cfg.
    std::vector<std::string> LayoutWarnings() const;

    // The placement's picture as it shows now, as PNG (GaugePictures::Png);
    // throws NotFound for an unknown placement and BadValue for a scale above
    // LargestPictureScale(). The panel.cfg window's background is a picture
    // too, under the name the layout gives it.
    PictureShelf::Picture Picture(const std::string &placement, int scale = 1);
    int LargestPictureScale() const { return pictures_.LargestScale(); }
    // The pictures of `placements` (as a click's answer names them) in the one
    // form that fits the page (GaugePictures::ForPage).
    GaugePictures::Sent PicturesFor(const std::vector<std::string> &placements, const GaugePictures::Page &page);

    // The JSON views, in session_views.cpp.
    nlohmann::json Shown(const std::string &placement) const; // its elements as last evaluated
    nlohmann::json Layout() const; // where each gauge stands, its areas, the controls
    nlohmann::json Log();          // key events and the service calls of the last ticks
    nlohmann::json Plan();         // the track, the stations and the aircraft, for the plan view
    void Publish();                // hands the state to the feed

    Bench &GetBench() { return bench_; }

private:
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
        navigation::NavigationFiles navigation; // its compiled-in files, for its `navaids` and `track` lines
        ScenarioMirror mirror;
        ScenarioPlayer player;
        int ticks = 0;  // its length
        int played = 0; // ticks played so far
        bool keep_radios = false; // its lines leave the radios the user tuned as they are
        std::vector<std::size_t> radios; // the controls of the radios it may keep
        std::vector<std::size_t> kept;   // those the user tuned, before it or between its ticks
        std::vector<double> left;      // the controls as its last tick left them
        Flight(Bench &bench, Scenario parsed, navigation::NavigationFiles files);
    };

    std::string RunStart(const StartScript &start); // the lines it carried out, for recordings
    void StartTrack(); // the settings' track from its first row
    // The action just taken, with the lines it wrote, as one entry of the
    // journal; an action taken as part of another (a reset's) goes with it.
    void Journal(JournalCall call);
    void ContinueFrom(const Session &previous);
    std::string ModuleName() const;
    void KeepRadios(const ValueSnapshot &before);
    void TakeRadiosTunedBetweenTicks(const ValueSnapshot &now);
    bool KeepTunedRadios(const ValueSnapshot &before); // those a flight's line changed; true when one was
    void CheckPictureScale(int scale) const;
    void PlaceWindowGauges();
    void EvaluateStart();
    // The window's background picture, when it has one of its own: its name is one no placement has.
    bool HasBackground() const;
    std::string BackgroundPictureName() const;
    void Measure(); // each placement's picture size, and the layout's revision
    void FlightTick();
    void EndFlight(const std::string &why);
    ValueSnapshot Values();
    std::string Change(const ValueSnapshot &before, const ValueSnapshot &after) const;
    void Drain(const ValueSnapshot &before); // moves the bench's new log entries into the live logs
    std::vector<std::string> Refresh(); // versions of what each placement shows; those that moved
    void Note(std::string text);
    // The scenario line of a control's write: a plain `token`, `lvar` or `avar`
    // line, or for a variable whose ramp the flight's end holds a ramp of its
    // own (in a replay a plain write would hold only until the next tick).
    std::string Written(const std::string &line) const;
    const Placement &PlacementNamed(const std::string &name) const;
    double Tick();

    SessionSettings settings_;
    Bench bench_;
    navigation::TrackPlayback track_;
    std::string start_lines_;
    std::string instance_; // tells this start from any other, for a page open across a restart
    GaugePictures pictures_;
    ChangeFeed &feed_;
    int log_ticks_;
    ClockState clock_;
    std::optional<PanelLayout> panel_layout_;
    uint64_t layout_revision_ = 0;
    std::unique_ptr<Flight> flight_;
    ValueSnapshot start_values_; // the controls as the start left them: a radio that differs, the user tuned
    double clock_start_tick_ = 0; // the tick counter at the start or the last reset: the clock shown counts from it
    std::vector<std::string> held_ramps_; // variables whose ramp the flight's end holds until the next tick
    std::deque<LoggedEvent> events_;
    std::deque<LoggedNote> notes_;
    std::size_t seen_calls_ = 0, seen_events_ = 0; // the bench logs' counts when last read
    uint64_t event_sequence_ = 0;
    std::vector<std::string> codes_;       // calculator texts the module used, in first-use order
    std::vector<std::string> failing_;     // texts made to fail from the page
    Recorder recorder_;
    SessionJournal journal_;
    std::optional<journal::Panel> laid_out_; // the last panel.cfg window taken since the start
    bool journaling_ = false; // off while the session makes itself, and through a reset
    struct ReloadNote {
        uint64_t sequence;
        std::string text;
        bool accepted;
        bool warned; // taken with warnings
    };
    std::optional<ReloadNote> reload_note_;
};

} // namespace bench::live
