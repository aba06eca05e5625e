#include "bench/live/watch/reloader.h"

#include <fstream>
#include <mutex>
#include <sstream>

#include "bench/host/file_problem.h"
#include "bench/panel/window_bitmap.h"
#include "bench/scenario/parser.h"

namespace bench::live {

namespace {

using Clock = std::chrono::steady_clock;

std::string Milliseconds(Clock::time_point start)
{
    auto taken = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    return std::to_string(taken.count()) + " ms";
}

// What a message says of the private copy is said of the file it was made from.
std::string Renamed(std::string text, const std::string &copy, const std::string &file)
{
    for (std::size_t at = text.find(copy); at != std::string::npos; at = text.find(copy, at + file.size()))
        text.replace(at, copy.size(), file);
    return text;
}

} // namespace

Reloader::Reloader(HostThread &host, WatchSettings settings, TemporaryCopy loaded, Tell tell)
    : host_(host), settings_(std::move(settings)), loaded_(std::make_shared<TemporaryCopy>(std::move(loaded))),
      tell_(std::move(tell))
{
    std::vector<std::filesystem::path> files{settings_.module};
    followed_.push_back(Followed::Module);
    if (settings_.panel) {
        files.push_back(*settings_.panel);
        followed_.push_back(Followed::Panel);
    }
    if (settings_.scenario) {
        files.push_back(*settings_.scenario);
        followed_.push_back(Followed::Scenario);
    }
    watch_ = std::make_unique<FileWatch>(std::move(files), settings_.times,
                                         [this](std::size_t file) { Changed(followed_[file]); });
}

void Reloader::Stop()
{
    stopping_.request_stop();
    watch_.reset();
}

Reloader::~Reloader() { Stop(); }

void Reloader::Changed(Followed what)
{
    try {
        switch (what) {
        case Followed::Module: ReloadModule(); break;
        case Followed::Panel: LayOutPanel(); break;
        case Followed::Scenario: RestartFromScenario(); break;
        }
    } catch (const Busy &error) {
        // Stopping, nothing more is taken; else the host thread is held up
        // (a module that does not return), and the change is told as refused.
        if (!stopping_.stop_requested())
            tell_(std::string("could not take the change: ") + error.what());
    }
}

void Reloader::Announce(const std::string &text, bool accepted)
{
    // The page first: whoever reads the printed line and then asks the page
    // finds it there. A host thread held up cannot tell the page; the line is told all the same.
    try {
        host_.Call([text, accepted](Session &session) { session.Announce(text, accepted); });
    } catch (const Busy &) {
    }
    tell_(text);
    if (accepted)
        TellWarnings();
}

void Reloader::TellWarnings()
{
    std::vector<std::string> warnings;
    try {
        warnings = host_.Call([](Session &session) { return session.LayoutWarnings(); });
    } catch (const Busy &) {
    }
    for (const std::string &warning : warnings)
        tell_("warning: " + warning);
}

void Reloader::ReloadModule()
{
    Clock::time_point start = Clock::now();
    std::string file = settings_.module.string();
    auto refuse = [&](const std::string &reason) { Announce("refused " + file + ": " + reason + "; the old module runs on", false); };
    std::shared_ptr<TemporaryCopy> candidate;
    try {
        candidate = std::make_shared<TemporaryCopy>(settings_.module);
    } catch (const std::runtime_error &error) {
        refuse(error.what());
        return;
    }
    std::string copy = candidate->Path().string();
    TrialOutcome trial = Try(candidate->Path());
    if (stopping_.stop_requested())
        return;
    if (!trial.passed) {
        refuse(Renamed(trial.reason, copy, file));
        return;
    }
    if (!Replace([candidate](SessionSettings &settings) { settings.module = candidate->Path(); }, candidate,
                 [&](const std::string &reason) { refuse(Renamed(reason, copy, file)); }))
        return;
    // The old session and its module are gone: its copy may go too.
    loaded_ = std::move(candidate);
    Announce("reloaded " + file + " (" + Milliseconds(start) + ")", true);
}

bool Reloader::Replace(std::function<void(SessionSettings &)> change, std::shared_ptr<const void> keep,
                       const std::function<void(const std::string &reason)> &refuse)
{
    // The work holds what it needs: abandoned, it may still run when this has returned.
    try {
        host_.Replace(
            [change = std::move(change), keep = std::move(keep)](Session &current) {
                SessionSettings settings = current.Settings();
                change(settings);
                Session::Replay replay = Session::Replayer(settings, current);
                return Session::Replay([keep, replay] { return replay(); });
            },
            settings_.check_timeout);
    } catch (const Busy &error) {
        if (!stopping_.stop_requested())
            refuse(error.what());
        return false;
    } catch (const std::exception &error) {
        refuse(error.what());
        return false;
    }
    return true;
}

TrialOutcome Reloader::Try(const std::filesystem::path &candidate)
{
    TrialOutcome checked = CheckInOwnProcess(settings_.bench_program, candidate, settings_.check_timeout,
                                             stopping_.get_token());
    if (!checked.passed)
        return checked;
#if defined(_WIN32)
    // No copy of a process to be had: check's process is the trial.
    return checked;
#else
    // Copied on the host thread, between two of its jobs: the session is whole
    // there. A job that comes too late finds itself abandoned and copies nothing.
    struct Copying {
        std::mutex mutex;
        bool abandoned = false;
        std::optional<ForkedReplay> replay;
    };
    auto copying = std::make_shared<Copying>();
    try {
        host_.Call([copying, candidate](Session &current) {
            std::lock_guard lock(copying->mutex);
            if (copying->abandoned)
                return;
            copying->replay = StartReplay([&] {
                SessionSettings settings = current.Settings();
                settings.module = candidate;
                std::unique_ptr<Session> next = Session::Restore(settings, current);
                next->RunTicks(TrialTicksPastReplay);
            });
        });
    } catch (const Busy &) {
        std::lock_guard lock(copying->mutex);
        copying->abandoned = true;
        if (!copying->replay)
            throw;
    } catch (const std::exception &error) {
        return {false, std::string("it could not be tried: ") + error.what()};
    }
    ForkedReplay replay;
    {
        std::lock_guard lock(copying->mutex);
        replay = *copying->replay;
    }
    return AwaitReplay(replay, settings_.check_timeout, stopping_.get_token());
#endif
}

void Reloader::LayOutPanel()
{
    std::string file = settings_.panel->string();
    std::string warnings;
    try {
        PanelWindow window = ReadPanelConfig(*settings_.panel, settings_.section);
        std::shared_ptr<const Bitmap> bitmap = ReadWindowBitmap(window, *settings_.panel, window.warnings);
        host_.Call([&window, &bitmap](Session &session) { session.ChangePanel(window, bitmap); });
        for (const std::string &warning : window.warnings)
            warnings += "; warning: " + warning;
    } catch (const Busy &) {
        throw;
    } catch (const std::exception &error) {
        Announce(std::string(error.what()) + "; the old layout stays", false);
        return;
    }
    Announce("laid out " + file + " again" + warnings, true);
}

void Reloader::RestartFromScenario()
{
    Clock::time_point start = Clock::now();
    std::string file = settings_.scenario->string();
    auto refuse = [&](const std::string &reason) { Announce(reason + "; the session runs on as it was", false); };
    std::string start_text;
    try {
        start_text = ReadScenarioText(*settings_.scenario);
    } catch (const std::exception &error) {
        refuse(error.what());
        return;
    }
    if (!Replace([start = StartScript{start_text, file}](SessionSettings &settings) { settings.start = start; },
                 nullptr, refuse))
        return;
    Announce("restarted from " + file + " (" + Milliseconds(start) + ")", true);
}

} // namespace bench::live
