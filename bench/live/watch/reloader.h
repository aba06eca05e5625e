// `serve --watch`: the live panel follows its module file, its panel.cfg
// and its start scenario file (FileWatch), and takes each change in place.
//
// A new build of the module is copied to a private file first (a loaded
// Windows DLL is locked, and the copy cannot change under the check), tried
// in a process of its own (`check`: the tables, and a tick of each gauge),
// then, where fork is at hand, brought to the session's state in a copy of
// the serving process (the journal replayed as the reload will replay it,
// then a few seconds of ticks), and only then loaded in a fresh session that
// makes again every call the page made on the old one (Session::Replayer,
// on a thread of its own, within the same time limit) and takes its place;
// the old session and its module go. A build that is no module, fails
// check, crashes, hangs, or throws while the session is brought back is
// refused, and the old module runs on. A changed panel.cfg is read and laid
// out again, a changed start file starts a session from it with the page's
// calls made again; a bad line is told with its FILE:LINE and what runs stays.
//
// Each outcome is told as one line (`tell`), and to the page through the
// session's Announce: "reloaded FILE (N ms)", "refused FILE: REASON; ...";
// what was taken is followed by the panel.cfg layout's warnings, a line
// each ("warning: FILE:LINE: ...").
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "bench/host/temporary_copy.h"
#include "bench/live/watch/file_watch.h"
#include "bench/live/session/host_thread.h"
#include "bench/live/watch/module_trial.h"

namespace bench::live {

struct WatchSettings {
    std::filesystem::path module;                  // the module file as given
    std::filesystem::path bench_program;           // avstack-bench, which checks each build
    std::optional<std::filesystem::path> panel;    // the panel.cfg
    std::optional<PanelSection> section;           // its [WindowNN] or [VcockpitNN]
    std::optional<std::filesystem::path> scenario; // the start file
    WatchTimes times;
    std::chrono::milliseconds check_timeout{10000}; // for each part of the trial: check, then the replay
};

// Ticks a trial runs a new build for past the session's replay: what the
// clock runs in five seconds, where a build that hangs once served is most
// likely to hang.
constexpr int TrialTicksPastReplay = 5 * TicksPerSecond;

class Reloader {
public:
    using Tell = std::function<void(const std::string &line)>;

    // `loaded` is the private copy of the module the session runs from.
    Reloader(HostThread &host, WatchSettings settings, TemporaryCopy loaded, Tell tell);
    // Stops following: a trial under way is ended at once, other work on a
    // change is waited for. The session's copy of the module stays until the
    // Reloader goes: stop it, end the session, then destroy it.
    void Stop();
    ~Reloader();
    Reloader(const Reloader &) = delete;
    Reloader &operator=(const Reloader &) = delete;

private:
    enum class Followed { Module, Panel, Scenario };

    void Changed(Followed what);
    void ReloadModule();
    TrialOutcome Try(const std::filesystem::path &candidate);
    // Puts in the session's place one made from its settings as `change`
    // leaves them and brought to its state by the replay (Session::Replayer,
    // within the check's time limit), which holds `keep` while it may run.
    // True when it was taken; else `refuse` is told why, unless stopping cut it short.
    bool Replace(std::function<void(SessionSettings &)> change, std::shared_ptr<const void> keep,
                 const std::function<void(const std::string &reason)> &refuse);
    void LayOutPanel();
    void RestartFromScenario();
    void Announce(const std::string &text, bool accepted);
    // The layout's warnings, a line each, after what was taken.
    void TellWarnings();

    HostThread &host_;
    WatchSettings settings_;
    std::shared_ptr<TemporaryCopy> loaded_; // shared with a replacement under way
    Tell tell_;
    std::stop_source stopping_;
    std::vector<Followed> followed_;  // by the watch's file index
    std::unique_ptr<FileWatch> watch_; // last: its thread calls the members above
};

} // namespace bench::live
