#include "bench/live/watch/module_trial.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sstream>
#include <thread>
#include <vector>

#include "bench/host/child_processes.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;
#endif

namespace bench::live {

namespace {

constexpr std::size_t KeptOutput = 64 * 1024;
constexpr std::size_t ToldProblems = 5;

#if !defined(_WIN32)
struct Child {
    pid_t pid = -1;
    int output = -1; // the read end of its standard output and error
};

// Starts `arguments` with standard output and error into a pipe, standard
// input from /dev/null, no signal blocked and SIGPIPE, SIGINT and SIGTERM at
// their defaults: serve blocks the one and ignores the other, and a child
// inherits both.
Child Start(const std::vector<std::string> &arguments)
{
    int pipe_ends[2];
    if (pipe2(pipe_ends, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    SignalsAtDefaults(attributes, {SIGPIPE, SIGINT, SIGTERM});
    // A group of its own: the terminal's Ctrl-C is the server's to take, and it ends the child itself.
    posix_spawnattr_setpgroup(&attributes, 0);
    short flags = 0;
    posix_spawnattr_getflags(&attributes, &flags);
    posix_spawnattr_setflags(&attributes, static_cast<short>(flags | POSIX_SPAWN_SETPGROUP));

    std::vector<std::string> words = arguments;
    std::vector<char *> argv = ArgumentVector(words);
    Child child;
    int failed = posix_spawn(&child.pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(pipe_ends[1]);
    if (failed != 0) {
        close(pipe_ends[0]);
        throw std::runtime_error("cannot run " + arguments[0] + ": " + std::strerror(failed));
    }
    child.output = pipe_ends[0];
    return child;
}

// How often a wait looks whether a stop was asked for.
constexpr std::chrono::milliseconds StopLook{50};

// Reads the child's output until it closes it, the time is up or a stop is asked for.
bool ReadUntilClosed(int output, std::string &text, std::chrono::steady_clock::time_point deadline,
                     const std::stop_token &stop)
{
    char buffer[4096];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || stop.stop_requested())
            return false;
        pollfd wanted{output, POLLIN, 0};
        int ready = poll(&wanted, 1, static_cast<int>(std::min(left, StopLook).count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return false;
        if (ready == 0)
            continue;
        ssize_t count = read(output, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return true;
        std::size_t room = KeptOutput - std::min(KeptOutput, text.size());
        text.append(buffer, std::min(room, static_cast<std::size_t>(count)));
    }
}

struct Ended {
    bool ended;         // else out of time or stopped, and ended here
    int status = 0;     // as waitpid tells it
    std::string output; // what it wrote
};

// Waits for the child until the deadline, reading its output; ends it when it is not done by then.
Ended Await(Child child, std::chrono::milliseconds timeout, const std::stop_token &stop)
{
    Ended outcome;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    outcome.ended = ReadUntilClosed(child.output, outcome.output, deadline, stop);
    close(child.output);
    // Closing its output is not yet ending: it is waited for until the same deadline.
    while (outcome.ended) {
        pid_t reaped = waitpid(child.pid, &outcome.status, WNOHANG);
        if (reaped == child.pid || (reaped < 0 && errno != EINTR))
            break;
        if (std::chrono::steady_clock::now() >= deadline || stop.stop_requested())
            outcome.ended = false;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!outcome.ended) {
        kill(child.pid, SIGKILL);
        while (waitpid(child.pid, &outcome.status, 0) < 0 && errno == EINTR) {
        }
    }
    return outcome;
}

#endif

std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream input(text);
    for (std::string line; std::getline(input, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

// Why check failed: `crash` names how the process died, if it did.
std::string Reason(const std::string &crash, int code, const std::string &output)
{
    std::vector<std::string> lines = Lines(output);
    if (!crash.empty())
        return "it crashed in check: " + crash;
    if (code == 1) {
        // check lists each problem, then their count.
        std::string reason = "it fails check";
        std::size_t problems = lines.empty() ? 0 : lines.size() - 1;
        for (std::size_t i = 0; i < problems && i < ToldProblems; ++i)
            reason += (i == 0 ? ": " : "; ") + lines[i];
        if (problems > ToldProblems)
            reason += "; and " + std::to_string(problems - ToldProblems) + " more problems";
        return reason;
    }
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        constexpr std::string_view Prefix = "avstack-bench: ";
        if (line->starts_with(Prefix))
            return line->substr(Prefix.size());
    }
    return "check ended with exit code " + std::to_string(code) + (lines.empty() ? "" : ": " + lines.back());
}

} // namespace

#if defined(_WIN32)
namespace {

struct Handle {
    HANDLE handle = nullptr;
    ~Handle()
    {
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
};

} // namespace

TrialOutcome CheckInOwnProcess(const std::filesystem::path &bench_program, const std::filesystem::path &module,
                               std::chrono::milliseconds timeout, std::stop_token stop)
{
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle read_end, write_end, nothing;
    if (!CreatePipe(&read_end.handle, &write_end.handle, &inherited, 0) ||
        !SetHandleInformation(read_end.handle, HANDLE_FLAG_INHERIT, 0))
        return {false, "it could not be checked: cannot make a pipe (error " + std::to_string(GetLastError()) + ")"};
    nothing.handle = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING,
                                 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nothing.handle;
    startup.hStdOutput = write_end.handle;
    startup.hStdError = write_end.handle;
    std::wstring command = Quoted(bench_program.wstring()) + L" check --module " + Quoted(module.wstring());
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(bench_program.wstring().c_str(), command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                        nullptr, nullptr, &startup, &process))
        return {false, "it could not be checked: cannot run " + bench_program.string() + " (error " +
                           std::to_string(GetLastError()) + ")"};
    Handle process_handle{process.hProcess}, thread_handle{process.hThread};
    CloseHandle(write_end.handle);
    write_end.handle = nullptr;

    // Its output is read on a thread of its own until the pipe closes, which
    // it does when the process ends (or is ended).
    std::string output;
    std::thread reader([&] {
        char buffer[4096];
        DWORD count = 0;
        while (ReadFile(read_end.handle, buffer, sizeof buffer, &count, nullptr) && count > 0) {
            std::size_t room = KeptOutput - std::min(KeptOutput, output.size());
            output.append(buffer, std::min<std::size_t>(room, count));
        }
    });
    // Waited for in short steps, so that a stop asked for ends it at once.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    bool ended = false;
    while (!ended && !stop.stop_requested()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        DWORD step = static_cast<DWORD>(std::min<long long>(left.count(), 50));
        ended = WaitForSingleObject(process.hProcess, step) == WAIT_OBJECT_0;
    }
    if (!ended) {
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    reader.join();
    if (stop.stop_requested())
        return {false, "the bench is stopping"};
    if (!ended)
        return {false, "check did not end within " + std::to_string(timeout.count()) + " ms"};
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    ChildEnding ending = EndingOf(code);
    if (!ending.crashed && ending.exit_code == 0)
        return {true, {}};
    return {false, Reason(ending.how, ending.exit_code, output)};
}
#else
TrialOutcome CheckInOwnProcess(const std::filesystem::path &bench_program, const std::filesystem::path &module,
                               std::chrono::milliseconds timeout, std::stop_token stop)
{
    Child child;
    try {
        child = Start({bench_program.string(), "check", "--module", module.string()});
    } catch (const std::runtime_error &error) {
        return {false, std::string("it could not be checked: ") + error.what()};
    }
    Ended ended = Await(child, timeout, stop);
    if (stop.stop_requested())
        return {false, "the bench is stopping"};
    if (!ended.ended)
        return {false, "check did not end within " + std::to_string(timeout.count()) + " ms"};
    ChildEnding ending = EndingOf(ended.status);
    if (!ending.crashed && ending.exit_code == 0)
        return {true, {}};
    return {false, Reason(ending.how, ending.exit_code, ended.output)};
}

ForkedReplay StartReplay(const std::function<void()> &replay)
{
    int pipe_ends[2];
    if (pipe2(pipe_ends, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
    pid_t server = getpid();
    pid_t process = fork();
    if (process < 0) {
        int error = errno;
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        throw std::runtime_error(std::string("cannot copy the bench's process: ") + std::strerror(error));
    }
    if (process == 0) {
        // The copy: its output into the pipe, nothing else of the server's
        // open (its sockets stay the server's alone), ended should the server
        // be killed before it, and no way back.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != server)
            _exit(1); // killed before it could ask
        dup2(pipe_ends[1], STDOUT_FILENO);
        dup2(pipe_ends[1], STDERR_FILENO);
        close_range(STDERR_FILENO + 1, ~0U, 0);
        int code = 0;
        try {
            replay();
        } catch (const std::exception &error) {
            std::string line = std::string(error.what()) + "\n";
            [[maybe_unused]] ssize_t written = write(STDERR_FILENO, line.data(), line.size());
            code = 1;
        } catch (...) {
            code = 1;
        }
        _exit(code);
    }
    close(pipe_ends[1]);
    return {process, pipe_ends[0]};
}

TrialOutcome AwaitReplay(ForkedReplay replay, std::chrono::milliseconds timeout, std::stop_token stop)
{
    Ended ended = Await({replay.process, replay.output}, timeout, stop);
    if (stop.stop_requested())
        return {false, "the bench is stopping"};
    if (!ended.ended)
        return {false, "the session's replay on it did not end within " + std::to_string(timeout.count()) + " ms"};
    ChildEnding ending = EndingOf(ended.status);
    if (!ending.crashed && ending.exit_code == 0)
        return {true, {}};
    if (ending.crashed)
        return {false, "it crashed while the session was replayed on it: " + ending.how};
    std::vector<std::string> lines = Lines(ended.output);
    return {false, lines.empty() ? "the session's replay on it ended with exit code " + std::to_string(ending.exit_code)
                                 : lines.back()};
}

#endif

} // namespace bench::live
