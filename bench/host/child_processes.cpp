#include "bench/host/child_processes.h"

#if defined(_WIN32)
#include <windows.h>

#include <cstdio>
#else
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace bench {

#if defined(_WIN32)

namespace {

std::string ExceptionName(unsigned long code)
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

} // namespace

ChildEnding EndingOf(unsigned long exit_code)
{
    if (exit_code < 0xC0000000u)
        return ChildEnding{false, static_cast<int>(exit_code), {}};
    char text[32];
    std::snprintf(text, sizeof text, "exception 0x%08lX", exit_code);
    return ChildEnding{true, -1, text + ExceptionName(exit_code)};
}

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

#else

ChildEnding EndingOf(int status)
{
    if (!WIFSIGNALED(status))
        return ChildEnding{false, WIFEXITED(status) ? WEXITSTATUS(status) : -1, {}};
    int signal = WTERMSIG(status);
    const char *abbreviation = sigabbrev_np(signal);
    return ChildEnding{true, -1,
                       "signal " + std::to_string(signal) +
                           (abbreviation != nullptr ? std::string(" (SIG") + abbreviation + ")" : std::string())};
}

void SignalsAtDefaults(posix_spawnattr_t &attributes, std::initializer_list<int> signals)
{
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int signal : signals)
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

std::vector<char *> ArgumentVector(std::vector<std::string> &words)
{
    std::vector<char *> argv;
    argv.reserve(words.size() + 1);
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    return argv;
}

#endif

bool WriteWhole(std::intptr_t handle, std::string_view bytes)
{
#if defined(_WIN32)
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!WriteFile(reinterpret_cast<HANDLE>(handle), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                       nullptr) || written == 0)
            return false;
        bytes.remove_prefix(written);
    }
#else
    while (!bytes.empty()) {
        ssize_t written = write(static_cast<int>(handle), bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
#endif
    return true;
}

} // namespace bench
