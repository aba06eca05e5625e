#include "bench/flight/jsbsim_program.h"

#include <stdexcept>
#include <thread>

#include "bench/host/child_processes.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;
#endif

namespace bench::flight {

namespace {

#if defined(_WIN32)
constexpr const char *ProgramNames[] = {"JSBSim.exe", "jsbsim.exe"};
constexpr char PathSeparator = ';';
#else
constexpr const char *ProgramNames[] = {"JSBSim", "jsbsim"};
constexpr char PathSeparator = ':';
#endif

bool IsProgram(const std::filesystem::path &path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return false;
#if defined(_WIN32)
    return true;
#else
    return access(path.c_str(), X_OK) == 0;
#endif
}

} // namespace

std::optional<std::filesystem::path> FindJsbsim(const std::optional<std::string> &named, const std::string &search_path,
                                                const std::vector<std::filesystem::path> &unpacked)
{
    if (named && !named->empty()) {
        if (!IsProgram(*named))
            throw std::runtime_error(std::string(ProgramVariable) + " names " + *named + ", which is no program");
        return std::filesystem::path(*named);
    }
    for (std::size_t at = 0; at <= search_path.size();) {
        std::size_t end = std::min(search_path.find(PathSeparator, at), search_path.size());
        std::string folder = search_path.substr(at, end - at);
        at = end + 1;
        if (folder.empty())
            continue; // an empty entry would mean the working folder: not searched
        for (const char *name : ProgramNames)
            if (IsProgram(std::filesystem::path(folder) / name))
                return std::filesystem::path(folder) / name;
    }
    for (const std::filesystem::path &candidate : unpacked)
        if (IsProgram(candidate))
            return candidate;
    return std::nullopt;
}

#if defined(_WIN32)

JsbsimEnding RunJsbsim(const std::filesystem::path &program, const std::vector<std::string> &arguments,
                       const std::filesystem::path &folder, const std::filesystem::path &log,
                       std::chrono::milliseconds deadline)
{
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE output = CreateFileW(log.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (output == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot write JSBSim's log " + log.string() + " (error " +
                                 std::to_string(GetLastError()) + ")");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = output;
    startup.hStdError = output;
    std::wstring command = Quoted(program.wstring());
    for (const std::string &argument : arguments)
        command += L" " + Quoted(std::filesystem::path(argument).wstring());
    PROCESS_INFORMATION process{};
    BOOL started = CreateProcessW(program.wstring().c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                  folder.wstring().c_str(), &startup, &process);
    DWORD error = GetLastError();
    CloseHandle(output);
    if (!started)
        throw std::runtime_error("cannot run " + program.string() + " (error " + std::to_string(error) + ")");
    CloseHandle(process.hThread);
    JsbsimEnding ending;
    if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(deadline.count())) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, INFINITE);
        ending.finished = false;
    } else {
        DWORD code = 1;
        GetExitCodeProcess(process.hProcess, &code);
        ChildEnding ended = EndingOf(code);
        ending = {true, ended.crashed, ended.exit_code, ended.how};
    }
    CloseHandle(process.hProcess);
    return ending;
}

#else

JsbsimEnding RunJsbsim(const std::filesystem::path &program, const std::vector<std::string> &arguments,
                       const std::filesystem::path &folder, const std::filesystem::path &log,
                       std::chrono::milliseconds deadline)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    SignalsAtDefaults(attributes, {SIGPIPE, SIGINT, SIGTERM});

    std::string path = program.string();
    std::vector<std::string> words{path};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv = ArgumentVector(words);
    pid_t pid = -1;
    int failed = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0)
        throw std::runtime_error("cannot run " + path + ": " + std::strerror(failed));

    auto until = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        int status = 0;
        pid_t reaped = waitpid(pid, &status, WNOHANG);
        if (reaped == pid) {
            ChildEnding ended = EndingOf(status);
            return {true, ended.crashed, ended.exit_code, ended.how};
        }
        if (reaped < 0 && errno != EINTR)
            throw std::runtime_error(std::string("lost JSBSim's process: ") + std::strerror(errno));
        if (std::chrono::steady_clock::now() >= until) {
            kill(pid, SIGKILL);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return {false, false, -1, {}};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

#endif

} // namespace bench::flight
