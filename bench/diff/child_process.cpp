#include "bench/diff/child_process.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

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

#if defined(_WIN32)

ChildProcess::ChildProcess(const std::filesystem::path &program, const std::vector<std::string> &arguments,
                           const std::string &variable, const std::string &word)
{
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inherited, 0) || !SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0))
        throw std::runtime_error("cannot make a pipe (error " + std::to_string(GetLastError()) + ")");
    read_end_ = read_end;
    // The standard handles as inheritable copies, so that the child writes
    // where this process would.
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

    std::wstring command = Quoted(program.wstring());
    for (const std::string &argument : arguments)
        command += L" " + Quoted(std::filesystem::path(argument).wstring());
    std::wstring name = std::filesystem::path(variable).wstring() + L"=";
    std::wstring value =
        std::filesystem::path(word + " " + std::to_string(reinterpret_cast<std::uintptr_t>(write_end))).wstring();
    std::wstring environment;
    if (wchar_t *block = GetEnvironmentStringsW()) {
        for (const wchar_t *entry = block; *entry != L'\0'; entry += wcslen(entry) + 1)
            if (std::wstring_view(entry).substr(0, name.size()) != name)
                environment.append(entry).push_back(L'\0');
        FreeEnvironmentStringsW(block);
    }
    environment.append(name + value).push_back(L'\0');
    environment.push_back(L'\0');

    PROCESS_INFORMATION process{};
    BOOL started = CreateProcessW(program.wstring().c_str(), command.data(), nullptr, nullptr, TRUE,
                                  CREATE_UNICODE_ENVIRONMENT, environment.data(), nullptr, &startup, &process);
    DWORD error = GetLastError();
    CloseHandle(write_end);
    for (HANDLE handle : standard)
        if (handle != nullptr)
            CloseHandle(handle);
    if (!started) {
        CloseHandle(read_end);
        throw std::runtime_error("cannot run " + program.string() + " (error " + std::to_string(error) + ")");
    }
    CloseHandle(process.hThread);
    process_ = process.hProcess;
}

ChildProcess::~ChildProcess()
{
    CloseHandle(read_end_);
    CloseHandle(process_);
}

std::size_t ChildProcess::Read(char *buffer, std::size_t size)
{
    DWORD count = 0;
    return ReadFile(read_end_, buffer, static_cast<DWORD>(size), &count, nullptr) ? count : 0;
}

std::optional<ChildEnding> ChildProcess::Ended(std::chrono::milliseconds wait)
{
    if (WaitForSingleObject(process_, static_cast<DWORD>(wait.count())) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code = 1;
    GetExitCodeProcess(process_, &code);
    return EndingOf(code);
}

void ChildProcess::End()
{
    TerminateProcess(process_, 1);
    WaitForSingleObject(process_, INFINITE);
}

#else

ChildProcess::ChildProcess(const std::filesystem::path &program, const std::vector<std::string> &arguments,
                           const std::string &variable, const std::string &word)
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
    // No signal blocked, and SIGPIPE, SIGINT and SIGTERM at their defaults,
    // whatever this process does with them.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    SignalsAtDefaults(attributes, {SIGPIPE, SIGINT, SIGTERM});

    std::string path = program.string();
    std::vector<std::string> words{path};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv = ArgumentVector(words);
    std::string name = variable + "=";
    std::string entry = name + word + " " + std::to_string(ChildDescriptor);
    std::vector<char *> environment;
    for (char **own = environ; *own != nullptr; ++own)
        if (std::strncmp(*own, name.c_str(), name.size()) != 0)
            environment.push_back(*own);
    environment.push_back(entry.data());
    environment.push_back(nullptr);

    pid_t pid = -1;
    int failed = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(pipe_ends[1]);
    if (failed != 0) {
        close(read_end_);
        throw std::runtime_error("cannot run " + path + ": " + std::strerror(failed));
    }
    pid_ = pid;
}

ChildProcess::~ChildProcess() { close(read_end_); }

std::size_t ChildProcess::Read(char *buffer, std::size_t size)
{
    for (;;) {
        ssize_t count = read(read_end_, buffer, size);
        if (count >= 0)
            return static_cast<std::size_t>(count);
        if (errno != EINTR)
            return 0;
    }
}

std::optional<ChildEnding> ChildProcess::Ended(std::chrono::milliseconds wait)
{
    auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
        int status = 0;
        pid_t reaped = waitpid(pid_, &status, WNOHANG);
        if (reaped == pid_)
            return EndingOf(status);
        if (reaped < 0 && errno != EINTR)
            return ChildEnding{true, -1, std::string("lost: ") + std::strerror(errno)};
        if (std::chrono::steady_clock::now() >= until)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void ChildProcess::End()
{
    kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
}

#endif

} // namespace bench::diff
