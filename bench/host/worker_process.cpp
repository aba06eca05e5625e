#include "bench/host/worker_process.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "bench/host/child_processes.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;
#endif

namespace bench {

namespace {
constexpr std::size_t ReadChunkBytes = 64 * 1024;
}

#if defined(_WIN32)
namespace {

std::wstring Wide(const std::string &text)
{
    int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

} // namespace

WorkerProcess::WorkerProcess(const std::vector<std::string> &command)
{
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE child_input = nullptr, child_output = nullptr, input = nullptr, output = nullptr;
    // The bench's own ends are not inherited, so that the worker sees its input end when the bench closes it.
    if (!CreatePipe(&child_input, &input, &inherited, 0) || !SetHandleInformation(input, HANDLE_FLAG_INHERIT, 0) ||
        !CreatePipe(&output, &child_output, &inherited, 0) || !SetHandleInformation(output, HANDLE_FLAG_INHERIT, 0))
        throw std::runtime_error("cannot make a pipe for a worker (error " + std::to_string(GetLastError()) + ")");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = child_input;
    startup.hStdOutput = child_output;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    std::wstring line;
    for (const std::string &word : command)
        line += (line.empty() ? L"" : L" ") + Quoted(Wide(word));
    PROCESS_INFORMATION process{};
    bool started = CreateProcessW(Wide(command[0]).c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                  nullptr, nullptr, &startup, &process);
    DWORD error = GetLastError();
    CloseHandle(child_input);
    CloseHandle(child_output);
    if (!started) {
        CloseHandle(input);
        CloseHandle(output);
        throw std::runtime_error("cannot run " + command[0] + " (error " + std::to_string(error) + ")");
    }
    CloseHandle(process.hThread);
    process_ = process.hProcess;
    input_ = input;
    output_ = output;
}

bool WorkerProcess::Write(std::string_view bytes)
{
    return input_ != nullptr && WriteWhole(reinterpret_cast<std::intptr_t>(input_), bytes);
}

bool WorkerProcess::Fill()
{
    char chunk[ReadChunkBytes];
    DWORD count = 0;
    if (!ReadFile(output_, chunk, sizeof chunk, &count, nullptr) || count == 0)
        return false;
    buffer_.append(chunk, count);
    return true;
}

void WorkerProcess::CloseInput()
{
    if (input_ != nullptr)
        CloseHandle(input_);
    input_ = nullptr;
}

std::string WorkerProcess::Wait()
{
    if (waited_)
        return ending_;
    CloseInput();
    WaitForSingleObject(process_, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process_, &code);
    CloseHandle(process_);
    CloseHandle(output_);
    waited_ = true;
    ChildEnding ended = EndingOf(code);
    if (ended.crashed)
        ending_ = ended.how;
    else if (ended.exit_code == 3)
        ending_ = "exit status 3 (abort)";
    else if (ended.exit_code != 0)
        ending_ = "exit status " + std::to_string(ended.exit_code);
    return ending_;
}
#else
WorkerProcess::WorkerProcess(const std::vector<std::string> &command)
{
    int to_child[2], from_child[2];
    if (pipe2(to_child, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("cannot make a pipe for a worker: ") + std::strerror(errno));
    if (pipe2(from_child, O_CLOEXEC) != 0) {
        int error = errno;
        close(to_child[0]);
        close(to_child[1]);
        throw std::runtime_error(std::string("cannot make a pipe for a worker: ") + std::strerror(error));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    // The worker dies of the signals a crash raises, as it would alone; SIGPIPE
    // at its default ends it with the bench.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    SignalsAtDefaults(attributes, {SIGPIPE});
    std::vector<std::string> words = command;
    std::vector<char *> argv = ArgumentVector(words);
    pid_t pid = -1;
    int failed = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(to_child[0]);
    close(from_child[1]);
    if (failed != 0) {
        close(to_child[1]);
        close(from_child[0]);
        throw std::runtime_error("cannot run " + command[0] + ": " + std::strerror(failed));
    }
    pid_ = pid;
    input_ = to_child[1];
    output_ = from_child[0];
}

bool WorkerProcess::Write(std::string_view bytes)
{
    // A worker gone is an EPIPE here: the threads that write to workers block SIGPIPE.
    return input_ >= 0 && WriteWhole(input_, bytes);
}

bool WorkerProcess::Fill()
{
    char chunk[ReadChunkBytes];
    for (;;) {
        ssize_t count = read(output_, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        buffer_.append(chunk, static_cast<std::size_t>(count));
        return true;
    }
}

void WorkerProcess::CloseInput()
{
    if (input_ >= 0)
        close(input_);
    input_ = -1;
}

std::string WorkerProcess::Wait()
{
    if (waited_)
        return ending_;
    CloseInput();
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    close(output_);
    waited_ = true;
    ChildEnding ended = EndingOf(status);
    if (ended.crashed)
        ending_ = ended.how;
    else if (ended.exit_code != 0)
        ending_ = "exit status " + std::to_string(ended.exit_code);
    return ending_;
}
#endif

bool WorkerProcess::Read(char *into, std::size_t size)
{
    while (buffer_.size() - buffer_start_ < size) {
        // What was taken is dropped before the buffer grows.
        buffer_.erase(0, buffer_start_);
        buffer_start_ = 0;
        if (!Fill())
            return false;
    }
    std::memcpy(into, buffer_.data() + buffer_start_, size);
    buffer_start_ += size;
    return true;
}

WorkerProcess::~WorkerProcess() { Wait(); }

} // namespace bench
