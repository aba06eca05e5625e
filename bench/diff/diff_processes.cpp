#include "bench/diff/diff_processes.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <thread>
#include <tuple>

#if defined(_WIN32)
#include <windows.h>
#else
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;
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

// How a child ended, as the platform tells it.
struct Ending {
    bool crashed = false; // on a signal or an exception
    int exit_code = 0;
    std::string how; // "signal 11 (SIGSEGV)", "exception 0xC0000005 (access violation)"
};

#if defined(_WIN32)

// One argument as the C runtime's command line parser reads it back.
std::wstring Quoted(const std::wstring &argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos)
        return argument;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

std::string ExceptionName(DWORD code)
{
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
        return " (access violation)";
    case EXCEPTION_STACK_OVERFLOW:
        return " (stack overflow)";
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
        return " (integer division by zero)";
    case EXCEPTION_ILLEGAL_INSTRUCTION:
        return " (illegal instruction)";
    default:
        return "";
    }
}

LONG WINAPI EndWithTheExceptionCode(EXCEPTION_POINTERS *exception)
{
    TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

class Child {
public:
    Child(const DiffLaunch &launch, ChildPart part)
    {
        SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE write_end = nullptr;
        if (!CreatePipe(&read_end_, &write_end, &inherited, 0) ||
            !SetHandleInformation(read_end_, HANDLE_FLAG_INHERIT, 0))
            throw std::runtime_error("cannot make a pipe (error " + std::to_string(GetLastError()) + ")");
        // The standard handles as inheritable copies, so that the child writes
        // its report where this process would.
        HANDLE standard[3] = {};
        const DWORD which[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
        for (int i = 0; i < 3; ++i) {
            HANDLE own = GetStdHandle(which[i]);
            if (own != nullptr && own != INVALID_HANDLE_VALUE)
                DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &standard[i], 0, TRUE,
                                DUPLICATE_SAME_ACCESS);
        }
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = standard[0];
        startup.hStdOutput = standard[1];
        startup.hStdError = standard[2];

        std::wstring command = Quoted(launch.bench_program.wstring());
        for (const std::string &argument : launch.arguments)
            command += L" " + Quoted(std::filesystem::path(argument).wstring());
        std::wstring variable = std::filesystem::path(ChildVariable).wstring() + L"=";
        std::wstring value = std::filesystem::path(std::string(PartWord(part)) + " " +
                                                   std::to_string(reinterpret_cast<std::uintptr_t>(write_end)))
                                 .wstring();
        std::wstring environment;
        if (wchar_t *block = GetEnvironmentStringsW()) {
            for (const wchar_t *entry = block; *entry != L'\0'; entry += wcslen(entry) + 1)
                if (std::wstring_view(entry).substr(0, variable.size()) != variable)
                    environment.append(entry).push_back(L'\0');
            FreeEnvironmentStringsW(block);
        }
        environment.append(variable + value).push_back(L'\0');
        environment.push_back(L'\0');

        PROCESS_INFORMATION process{};
        BOOL started = CreateProcessW(launch.bench_program.wstring().c_str(), command.data(), nullptr, nullptr, TRUE,
                                      CREATE_UNICODE_ENVIRONMENT, environment.data(), nullptr, &startup, &process);
        DWORD error = GetLastError();
        CloseHandle(write_end);
        for (HANDLE handle : standard)
            if (handle != nullptr)
                CloseHandle(handle);
        if (!started) {
            CloseHandle(read_end_);
            throw std::runtime_error("cannot run " + launch.bench_program.string() + " (error " +
                                     std::to_string(error) + ")");
        }
        CloseHandle(process.hThread);
        process_ = process.hProcess;
    }
    ~Child()
    {
        CloseHandle(read_end_);
        CloseHandle(process_);
    }
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    // Blocks; 0 at the end of the pipe.
    std::size_t Read(char *buffer, std::size_t size)
    {
        DWORD count = 0;
        return ReadFile(read_end_, buffer, static_cast<DWORD>(size), &count, nullptr) ? count : 0;
    }

    std::optional<Ending> Ended(std::chrono::milliseconds wait)
    {
        if (WaitForSingleObject(process_, static_cast<DWORD>(wait.count())) != WAIT_OBJECT_0)
            return std::nullopt;
        DWORD code = 1;
        GetExitCodeProcess(process_, &code);
        // Windows ends a crashed process with its exception's code, 0xC0000005 and the like.
        if (code >= 0xC0000000u) {
            char text[32];
            std::snprintf(text, sizeof text, "exception 0x%08lX", static_cast<unsigned long>(code));
            return Ending{true, -1, text + ExceptionName(code)};
        }
        return Ending{false, static_cast<int>(code), {}};
    }

    void End()
    {
        TerminateProcess(process_, 1);
        WaitForSingleObject(process_, INFINITE);
    }

private:
    HANDLE read_end_ = nullptr;
    HANDLE process_ = nullptr;
};

#else

class Child {
public:
    Child(const DiffLaunch &launch, ChildPart part)
    {
        int pipe_ends[2];
        if (pipe2(pipe_ends, O_CLOEXEC) != 0)
            throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
        read_end_ = pipe_ends[0];
        // The child finds the write end as descriptor 3, whatever it is here;
        // where it is 3 here too, dup2 would leave it closed on exec.
        constexpr int ChildDescriptor = 3;
        if (pipe_ends[1] == ChildDescriptor) {
            int moved = fcntl(pipe_ends[1], F_DUPFD_CLOEXEC, ChildDescriptor + 1);
            close(pipe_ends[1]);
            pipe_ends[1] = moved;
            if (moved < 0) {
                close(read_end_);
                throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
            }
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], ChildDescriptor);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none, defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        for (int signal : {SIGPIPE, SIGINT, SIGTERM})
            sigaddset(&defaults, signal);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

        std::string program = launch.bench_program.string();
        std::vector<char *> argv{program.data()};
        std::vector<std::string> arguments = launch.arguments;
        for (std::string &argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        std::string variable = std::string(ChildVariable) + "=";
        std::string entry = variable + PartWord(part) + " " + std::to_string(ChildDescriptor);
        std::vector<char *> environment;
        for (char **own = environ; *own != nullptr; ++own)
            if (std::strncmp(*own, variable.c_str(), variable.size()) != 0)
                environment.push_back(*own);
        environment.push_back(entry.data());
        environment.push_back(nullptr);

        int failed = posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(), environment.data());
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        close(pipe_ends[1]);
        if (failed != 0) {
            close(read_end_);
            throw std::runtime_error("cannot run " + program + ": " + std::strerror(failed));
        }
    }
    ~Child() { close(read_end_); }
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    // Blocks; 0 at the end of the pipe.
    std::size_t Read(char *buffer, std::size_t size)
    {
        for (;;) {
            ssize_t count = read(read_end_, buffer, size);
            if (count >= 0)
                return static_cast<std::size_t>(count);
            if (errno != EINTR)
                return 0;
        }
    }

    std::optional<Ending> Ended(std::chrono::milliseconds wait)
    {
        auto until = std::chrono::steady_clock::now() + wait;
        for (;;) {
            int status = 0;
            pid_t reaped = waitpid(pid_, &status, WNOHANG);
            if (reaped == pid_)
                return Of(status);
            if (reaped < 0 && errno != EINTR)
                return Ending{true, -1, std::string("lost: ") + std::strerror(errno)};
            if (std::chrono::steady_clock::now() >= until)
                return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    void End()
    {
        kill(pid_, SIGKILL);
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }

private:
    static Ending Of(int status)
    {
        if (!WIFSIGNALED(status))
            return Ending{false, WIFEXITED(status) ? WEXITSTATUS(status) : -1, {}};
        int signal = WTERMSIG(status);
        const char *abbreviation = sigabbrev_np(signal);
        return Ending{true, -1,
                      "signal " + std::to_string(signal) +
                          (abbreviation != nullptr ? std::string(" (SIG") + abbreviation + ")" : std::string())};
    }

    pid_t pid_ = -1;
    int read_end_ = -1;
};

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
    Child child(launch, part);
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
    std::optional<Ending> ending;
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
#if defined(_WIN32)
    DWORD written = 0;
    WriteFile(reinterpret_cast<HANDLE>(handle_), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
#else
    std::size_t at = 0;
    while (at < line.size()) {
        ssize_t count = write(static_cast<int>(handle_), line.data() + at, line.size() - at);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return;
        at += static_cast<std::size_t>(count);
    }
#endif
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
