// The one thread that owns the live panel's Session, and so the module:
// every call into the module comes from it, one at a time (but for a new
// session being made to replace it, which a thread of its own makes while
// this one waits, so that one that does not come back can be left behind).
// Other threads hand it jobs and wait, with a bound, for the answer.
// Between jobs it runs the clock: 18 ticks a second of real time, times the
// session's speed.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "bench/base/error.h"
#include "bench/live/session/session.h"

namespace bench::live {

// The host thread did not answer in time.
class Busy : public BenchError {
public:
    explicit Busy(const std::string &message) : BenchError(message, ErrorKind::Unavailable) {}
};

class HostThread {
public:
    using SessionMaker = std::function<std::unique_ptr<Session>()>;
    using SessionPreparer = std::function<Session::Replay(Session &current)>;

    // Starts the thread, which makes the session and publishes its state;
    // rethrows what making it threw.
    explicit HostThread(SessionMaker make);
    // Stops the clock and destroys the session on the host thread, which
    // unloads the module the proper way.
    ~HostThread();
    HostThread(const HostThread &) = delete;
    HostThread &operator=(const HostThread &) = delete;

    // Runs `work` on the host thread and returns its result, or throws Busy
    // when no answer came within `timeout` (the job then runs later or not at
    // all, and its result is dropped). Exceptions of `work` are rethrown here.
    template <class Work>
    auto Call(Work work, std::chrono::milliseconds timeout = DefaultTimeout) -> decltype(work(std::declval<Session &>()))
    {
        using Result = decltype(work(std::declval<Session &>()));
        auto promise = std::make_shared<std::promise<Result>>();
        std::future<Result> future = promise->get_future();
        Post([promise, work = std::move(work)](std::unique_ptr<Session> &held) mutable {
            Session &session = *held;
            // Published before the answer, so that a client reads what its own request changed.
            try {
                if constexpr (std::is_void_v<Result>) {
                    work(session);
                    session.Publish();
                    promise->set_value();
                } else {
                    Result result = work(session);
                    session.Publish();
                    promise->set_value(std::move(result));
                }
            } catch (...) {
                promise->set_exception(std::current_exception());
            }
        });
        if (future.wait_for(timeout) != std::future_status::ready)
            throw Busy("the bench did not answer within " + std::to_string(timeout.count()) + " ms");
        return future.get();
    }

    // Asks `prepare`, on the host thread, for the work that makes the next
    // session (Session::Replayer), runs that work on a thread of its own
    // while the host thread waits for it, at most `timeout`, then lets the
    // session it made take over from the current one (Session::TakeOver)
    // and puts it in its place; the current one is then destroyed on the
    // host thread (its module unloaded), and the new one's state published.
    // Rethrows what the work threw, and the current session stays. Throws
    // Busy when the thread stops first, or when the work did not come back
    // in time: it is then abandoned, the current session runs on, and the
    // session it may still make is dropped on its own thread.
    void Replace(SessionPreparer prepare, std::chrono::milliseconds timeout);

    static constexpr std::chrono::milliseconds DefaultTimeout{2000};
    static constexpr std::size_t MaximumQueuedJobs = 256;

private:
    using Clock = std::chrono::steady_clock;
    using Job = std::function<void(std::unique_ptr<Session> &)>;
    void Post(Job job);
    void Loop(SessionMaker make, std::promise<void> started);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace bench::live
