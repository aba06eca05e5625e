// What the bench's child processes share, whatever each is for: how one is
// started (its Windows command line, its POSIX signals and arguments), how a
// line goes down the pipe to or from it, and the words for how it ended.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#if !defined(_WIN32)
#include <spawn.h>
#endif

namespace bench {

// How a child ended, as the platform tells it.
struct ChildEnding {
    bool crashed = false; // on a signal or an exception
    int exit_code = 0;    // -1 where it crashed
    std::string how;      // where it crashed: "signal 11 (SIGSEGV)", "exception 0xC0000005 (access violation)"
};

#if defined(_WIN32)
// A process's exit code, which Windows sets to the exception's code
// (0xC0000005 and the like) where the process crashed.
ChildEnding EndingOf(unsigned long exit_code);

// One argument as the C runtime's command line parser reads it back.
std::wstring Quoted(const std::wstring &argument);
#else
// A status as waitpid tells it.
ChildEnding EndingOf(int status);

// Starts the child with no signal blocked and `signals` at their defaults,
// whatever this process does with them (a child inherits both); sets the
// flags that say so, to which a caller may add its own.
void SignalsAtDefaults(posix_spawnattr_t &attributes, std::initializer_list<int> signals);

// posix_spawn's argv: the words' own characters, then the null that ends them.
// The words must outlive it.
std::vector<char *> ArgumentVector(std::vector<std::string> &words);
#endif

// Writes all of `bytes` to a pipe's handle (a file descriptor on POSIX), going
// on after an interrupted write; false once the other end is gone.
bool WriteWhole(std::intptr_t handle, std::string_view bytes);

} // namespace bench
