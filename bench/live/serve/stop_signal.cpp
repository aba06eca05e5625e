#include "bench/live/serve/stop_signal.h"

#include <atomic>
#include <csignal>
#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#include <time.h>
#endif

namespace bench::live {

namespace {

// How often the waiting thread looks whether it is still wanted.
constexpr std::chrono::milliseconds Look{100};

#if defined(_WIN32)
// The console's event, which Windows hands to a handler of the process's own
// on a thread of its own: a process has one console.
std::atomic<DWORD> &ConsoleEvent()
{
    static std::atomic<DWORD> event{~DWORD{0}};
    return event;
}

BOOL WINAPI TakeConsoleEvent(DWORD event)
{
    ConsoleEvent() = event;
    return TRUE;
}

std::optional<std::string> Received()
{
    DWORD event = ConsoleEvent();
    if (event == ~DWORD{0}) {
        Sleep(static_cast<DWORD>(Look.count()));
        return std::nullopt;
    }
    return event == CTRL_C_EVENT ? "Ctrl+C" : event == CTRL_BREAK_EVENT ? "Ctrl+Break" : "console closed";
}

void TakeSignals() { SetConsoleCtrlHandler(TakeConsoleEvent, TRUE); }
#else
sigset_t Signals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

std::optional<std::string> Received()
{
    sigset_t signals = Signals();
    timespec look{0, static_cast<long>(std::chrono::nanoseconds(Look).count())};
    int received = sigtimedwait(&signals, nullptr, &look);
    if (received < 0)
        return std::nullopt; // no signal yet, or interrupted
    return received == SIGINT ? "SIGINT" : "SIGTERM";
}

void TakeSignals()
{
    sigset_t signals = Signals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // A client that vanishes mid-write must not end the process.
    std::signal(SIGPIPE, SIG_IGN);
}
#endif

} // namespace

StopSignal::StopSignal(std::chrono::milliseconds deadline, Tell tell) : deadline_(deadline), tell_(std::move(tell))
{
    TakeSignals();
    thread_ = std::thread(&StopSignal::Run, this);
}

StopSignal::~StopSignal()
{
    {
        std::lock_guard lock(mutex_);
        finishing_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

std::string StopSignal::Wait()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return received_.has_value(); });
    return *received_;
}

void StopSignal::Ended()
{
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
    }
    changed_.notify_all();
}

void StopSignal::Run()
{
    std::optional<std::string> received;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (finishing_)
                return;
        }
        received = Received();
        if (received)
            break;
    }
    std::unique_lock lock(mutex_);
    received_ = received;
    changed_.notify_all();
    if (changed_.wait_for(lock, deadline_, [this] { return ended_ || finishing_; }))
        return;
    lock.unlock();
    tell_("the bench did not stop within " + std::to_string(deadline_.count()) + " ms of " + *received +
          " (its module does not return); ending without unloading it");
    std::_Exit(ForcedExitCode);
}

} // namespace bench::live
