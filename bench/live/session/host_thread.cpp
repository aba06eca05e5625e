#include "bench/live/session/host_thread.h"

namespace bench::live {

namespace {

constexpr std::chrono::nanoseconds TickPeriod{1000000000 / TicksPerSecond};
// A host thread held up longer than this (a slow picture, a machine under
// load) drops the ticks it missed rather than running them in a burst.
constexpr std::chrono::milliseconds LargestLag{250};

} // namespace

HostThread::HostThread(SessionMaker make)
{
    std::promise<void> started;
    std::future<void> ready = started.get_future();
    thread_ = std::thread(&HostThread::Loop, this, std::move(make), std::move(started));
    try {
        ready.get();
    } catch (...) {
        thread_.join();
        throw;
    }
}

HostThread::~HostThread()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void HostThread::Post(Job job)
{
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            throw Busy("the bench is stopping");
        if (jobs_.size() >= MaximumQueuedJobs)
            throw Busy("the bench has too many requests waiting");
        jobs_.push_back(std::move(job));
    }
    wake_.notify_all();
}

void HostThread::Replace(SessionPreparer prepare, std::chrono::milliseconds timeout)
{
    // Whether the job has begun, or was given up before it could.
    struct Replacing {
        std::mutex mutex;
        bool begun = false, given_up = false;
        std::promise<void> done;
    };
    auto replacing = std::make_shared<Replacing>();
    std::future<void> future = replacing->done.get_future();
    Post([replacing, prepare = std::move(prepare), timeout](std::unique_ptr<Session> &held) {
        {
            std::lock_guard lock(replacing->mutex);
            if (replacing->given_up)
                return;
            replacing->begun = true;
        }
        try {
            Session::Replay replay = prepare(*held);
            // The work's result is shared with its thread, which drops it should it come back too late.
            auto made = std::make_shared<std::promise<std::unique_ptr<Session>>>();
            std::future<std::unique_ptr<Session>> making = made->get_future();
            std::thread([made, replay = std::move(replay)]() mutable {
                try {
                    made->set_value(replay());
                } catch (...) {
                    made->set_exception(std::current_exception());
                }
                made.reset(); // a session nobody took goes before the work and what it holds
            }).detach();
            if (making.wait_for(timeout) != std::future_status::ready)
                throw Busy("the new session did not come back within " + std::to_string(timeout.count()) +
                           " ms and is abandoned");
            std::unique_ptr<Session> next = making.get();
            next->TakeOver(*held);
            held = std::move(next); // the old session goes here, on this thread
            held->Publish();
            replacing->done.set_value();
        } catch (...) {
            replacing->done.set_exception(std::current_exception());
        }
    });
    // The job is bounded once begun; the wait for it to begin is bounded too.
    if (future.wait_for(timeout + DefaultTimeout) != std::future_status::ready) {
        std::lock_guard lock(replacing->mutex);
        if (!replacing->begun) {
            replacing->given_up = true;
            throw Busy("the bench did not answer within " + std::to_string((timeout + DefaultTimeout).count()) +
                       " ms");
        }
    }
    try {
        future.get();
    } catch (const std::future_error &) {
        throw Busy("the bench stopped before the session was replaced");
    }
}

void HostThread::Loop(SessionMaker make, std::promise<void> started)
{
    std::unique_ptr<Session> session;
    try {
        session = make();
        session->Publish();
    } catch (...) {
        started.set_exception(std::current_exception());
        return;
    }
    started.set_value();

    Clock::time_point next_tick = Clock::now() + TickPeriod;
    for (;;) {
        std::deque<Job> jobs;
        {
            std::unique_lock lock(mutex_);
            bool running = session->Clock().running;
            auto ready = [&] { return stopping_ || !jobs_.empty(); };
            if (running)
                wake_.wait_until(lock, next_tick, ready);
            else
                wake_.wait(lock, ready);
            if (stopping_)
                break;
            jobs.swap(jobs_);
        }
        bool was_running = session->Clock().running;
        for (Job &job : jobs)
            job(session);
        ClockState &clock = session->Clock();
        Clock::time_point now = Clock::now();
        if (clock.running && !was_running)
            next_tick = now + TickPeriod;
        if (clock.running && now >= next_tick) {
            try {
                session->RunTicks(clock.speed);
            } catch (const std::exception &error) {
                // A tick that cannot run (a module fault the bench throws on) stops the clock;
                // the page shows it paused, and the log says why.
                clock.running = false;
                session->Tell(std::string("the clock stopped: ") + error.what());
            }
            next_tick += TickPeriod;
            if (now - next_tick > LargestLag)
                next_tick = now + TickPeriod;
        }
        session->Publish();
    }
    // The session goes here, on this thread: codes 12 and 13 and the kill
    // routine of every placement, then the module's de-initialisation.
    session.reset();
}

} // namespace bench::live
