// A session's journal made again on another session, call by call, as the
// page made them: how Session::Restore brings a session back.
#include <memory>
#include <string>
#include <vector>

#include "bench/live/session/session.h"
#include "bench/live/session/session_journal.h"

namespace bench::live {

namespace {

// One entry's call made again on the session; what it refuses is kept to be told.
class Replayer {
public:
    explicit Replayer(Session &session) : session_(session) {}

    void operator()(const journal::Ticks &ticks) { session_.RunTicks(ticks.count); }
    void operator()(const journal::Click &click)
    {
        Attempt("click " + click.placement, [&] { session_.Click(click.placement, click.x, click.y, click.button); });
    }
    void operator()(const journal::Control &control)
    {
        Attempt("set " + control.id, [&] { session_.SetControl(control.id, control.value); });
    }
    void operator()(const journal::Select &select)
    {
        Attempt("select " + std::to_string(select.code), [&] { session_.Select(select.code); });
    }
    void operator()(const journal::Failure &failure)
    {
        Attempt((failure.fail ? "fail " : "unfail ") + QuotedWord(failure.code),
                [&] { session_.SetFailure(failure.code, failure.fail); });
    }
    void operator()(const journal::StartFlight &start)
    {
        Attempt("start the flight", [&] { session_.StartFlight(start.keep_radios); });
    }
    void operator()(const journal::Knob &knob)
    {
        Attempt("turn " + knob.knob + " on " + knob.placement,
                [&] { session_.TurnKnob(knob.placement, knob.knob, knob.action); });
    }
    void operator()(const journal::Reset &) { Attempt("reset", [&] { session_.Reset(); }); }
    void operator()(const journal::StopFlight &) { Attempt("stop the flight", [&] { session_.StopFlight(); }); }
    void operator()(const journal::StartRecording &) { Attempt("record", [&] { session_.StartRecording(); }); }
    void operator()(const journal::StopRecording &) { Attempt("stop recording", [&] { session_.StopRecording(); }); }
    void operator()(const journal::Started &) {} // the new session made its own start
    void operator()(const journal::Panel &panel)
    {
        Attempt("lay out " + panel.window->file_name, [&] { session_.ChangePanel(*panel.window, panel.bitmap); });
    }

    const std::vector<std::string> &Passed() const { return passed_; }

private:
    template <class Call>
    void Attempt(const std::string &what, Call call)
    {
        try {
            call();
        } catch (const NotFound &error) {
            passed_.push_back(what + ": " + error.what());
        } catch (const BadValue &error) {
            passed_.push_back(what + ": " + error.what());
        } catch (const PanelConfigError &error) {
            passed_.push_back(what + ": " + error.what());
        }
    }

    Session &session_;
    std::vector<std::string> passed_;
};

// A call that `session` refuses (a gauge it no longer places, a code its
// module no longer uses) is passed over and told in its log; what a tick
// throws ends the replay, thrown on. Throws BenchError for a journal that
// overflowed, which cannot bring a session back.
void ReplayJournal(const SessionJournal &journal, Session &session)
{
    if (journal.Overflowed())
        throw BenchError("the session ran past " + std::to_string(SessionJournal::MaximumEntries) +
                         " actions and cannot be brought back; start serve again");
    Replayer replayer(session);
    for (const JournalEntry &entry : journal.Entries())
        std::visit(replayer, entry.call);
    for (const std::string &passed : replayer.Passed())
        session.Tell("the replay passed over " + passed);
}

} // namespace

Session::Replay Session::Replayer(const SessionSettings &settings, const Session &previous)
{
    // The feed and the shelf outlive every session; the rest is copied.
    return [settings, journal = previous.journal_, &feed = previous.feed_, &shelf = previous.pictures_.Shelf()] {
        auto session = std::make_unique<Session>(settings, feed, shelf);
        ReplayJournal(journal, *session);
        return session;
    };
}

void Session::TakeOver(const Session &previous)
{
    clock_ = previous.clock_;
    ContinueFrom(previous);
}

std::unique_ptr<Session> Session::Restore(const SessionSettings &settings, const Session &previous)
{
    std::unique_ptr<Session> session = Replayer(settings, previous)();
    session->TakeOver(previous);
    return session;
}

} // namespace bench::live
