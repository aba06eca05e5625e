#include "bench/diff/diff_processes.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <thread>
#include <tuple>

#include "bench/diff/child_process.h"
#include "bench/host/child_processes.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace bench::diff {

namespace {

constexpr const char *DoneLine = "done";

const char *PartWord(ChildPart part)
{
    switch (part) {
    case ChildPart::Compare:
        return "compare";
    case ChildPart::OldAlone:
        return "old";
    case ChildPart::NewAlone:
        return "new";
    }
    return "compare";
}

#if defined(_WIN32)
LONG WINAPI EndWithTheExceptionCode(EXCEPTION_POINTERS *exception)
{
    TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}
#endif

// What a child told last, and when, read on a thread of its own.
class Progress {
public:
    void Heard(const std::string &line)
    {
        std::lock_guard lock(mutex_);
        if (line == DoneLine)
            done_ = true;
        else
            last_ = line;
        at_ = std::chrono::steady_clock::now();
    }
    bool Done()
    {
        std::lock_guard lock(mutex_);
        return done_;
    }
    std::chrono::steady_clock::duration Silence()
    {
        std::lock_guard lock(mutex_);
        return std::chrono::steady_clock::now() - at_;
    }
    // "in tick 3 of FILE" or "while it loaded for FILE" (hung: "tick 3 of FILE"), from "TICKS FILE".
    std::string Where(bool hung)
    {
        std::lock_guard lock(mutex_);
        std::size_t space = last_.find(' ');
        if (space == std::string::npos)
            return "before its first file";
        std::string file = last_.substr(space + 1);
        long ticks = std::strtol(last_.c_str(), nullptr, 10);
        if (ticks < 0)
            return hung ? "loading for " + file : "while it loaded for " + file;
        return (hung ? "tick " : "in tick ") + std::to_string(ticks + 1) + " of " + file;
    }

private:
    std::mutex mutex_;
    std::string last_;
    bool done_ = false;
    std::chrono::steady_clock::time_point at_ = std::chrono::steady_clock::now();
};

struct ChildEnd {
    enum class Kind { Finished, Crashed, Hung } kind = Kind::Finished;
    int exit_code = 0;
    std::string how;   // how it crashed: "signal 11 (SIGSEGV)"
    std::string where; // "in tick 3 of FILE"
};

ChildEnd RunChild(const DiffLaunch &launch, ChildPart part)
{
    ChildProcess child(launch.bench_program, launch.arguments, ChildVariable, PartWord(part));
    Progress progress;
    std::thread reader([&] {
        std::string pending;
        char buffer[4096];
        while (std::size_t count = child.Read(buffer, sizeof buffer)) {
            pending.append(buffer, count);
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
                progress.Heard(pending.substr(0, end));
            if (pending.size() > 64 * 1024) // a line that long is no progress line
                pending.clear();
        }
    });
    std::optional<ChildEnding> ending;
    bool hung = false;
    while (!(ending = child.Ended(std::chrono::milliseconds(20)))) {
        if (progress.Silence() > launch.silence_limit) {
            hung = true;
            child.End();
            break;
        }
    }
    reader.join();
    if (hung)
        return {ChildEnd::Kind::Hung, -1, {}, progress.Where(true)};
    if (ending->crashed)
        return {ChildEnd::Kind::Crashed, -1, ending->how, progress.Where(false)};
    if (!progress.Done()) // ended by something other than diff itself: a sanitizer, an exit in the module
        return {ChildEnd::Kind::Crashed, ending->exit_code, "exit code " + std::to_string(ending->exit_code),
                progress.Where(false)};
    return {ChildEnd::Kind::Finished, ending->exit_code, {}, {}};
}

std::string Told(const ChildEnd &end, std::chrono::milliseconds limit)
{
    if (end.kind == ChildEnd::Kind::Hung)
        return "hung: " + end.where + " did not end within " + std::to_string(limit.count() / 1000) + " s";
    return "crashed: " + end.how + " " + end.where;
}

} // namespace

std::optional<ChildChannel> ChildChannel::FromEnvironment()
{
    const char *value = std::getenv(ChildVariable);
    if (value == nullptr)
        return std::nullopt;
    std::string text = value;
    std::size_t space = text.find(' ');
    std::string word = text.substr(0, space);
    char *end = nullptr;
    long long handle = space == std::string::npos ? -1 : std::strtoll(text.c_str() + space + 1, &end, 10);
    if (handle < 0 || end == nullptr || *end != '\0')
        throw std::runtime_error(std::string(ChildVariable) + " is not PART HANDLE: \"" + text + "\"");
    ChildPart part;
    if (word == "compare")
        part = ChildPart::Compare;
    else if (word == "old")
        part = ChildPart::OldAlone;
    else if (word == "new")
        part = ChildPart::NewAlone;
    else
        throw std::runtime_error(std::string(ChildVariable) + " names no part: \"" + text + "\"");
#if defined(_WIN32)
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(EndWithTheExceptionCode);
#endif
    return ChildChannel(part, static_cast<std::intptr_t>(handle));
}

void ChildChannel::Tell(const std::string &line) const
{
    // A parent that went away leaves nothing to tell: the writes just fail.
    WriteWhole(handle_, line);
}

DiffProgress ChildChannel::Progress() const
{
    return [this](const std::string &file, double ticks) {
        std::string name = file;
        for (char &c : name)
            if (c == '\n' || c == '\r')
                c = ' ';
        Tell(std::to_string(static_cast<long long>(ticks)) + " " + name + "\n");
    };
}

void ChildChannel::Done() const { Tell(std::string(DoneLine) + "\n"); }

int RunDiffInChildProcesses(const DiffLaunch &launch, std::ostream &errors)
{
    try {
        ChildEnd compared = RunChild(launch, ChildPart::Compare);
        if (compared.kind == ChildEnd::Kind::Finished)
            return compared.exit_code;
        // One module's crash can corrupt what the other's bench holds: each
        // is played alone to tell which it was. One after the other, since a
        // Windows child inherits every inheritable handle, and one started
        // meanwhile would hold the other's pipe open.
        ChildEnd old_alone = RunChild(launch, ChildPart::OldAlone);
        ChildEnd new_alone = RunChild(launch, ChildPart::NewAlone);
        bool named = false;
        for (auto [end, side, name] : {std::tuple{&old_alone, "old", &launch.old_name},
                                       std::tuple{&new_alone, "new", &launch.new_name}}) {
            if (end->kind == ChildEnd::Kind::Finished)
                continue;
            errors << "avstack-bench diff: the " << side << " module (" << *name << ") "
                   << Told(*end, launch.silence_limit) << "\n";
            named = true;
        }
        if (!named)
            errors << "avstack-bench diff: the comparison " << Told(compared, launch.silence_limit)
                   << ", though neither module does so played alone\n";
        return 2;
    } catch (const std::exception &error) {
        errors << "avstack-bench diff: " << error.what() << "\n";
        return 2;
    }
}

} // namespace bench::diff
