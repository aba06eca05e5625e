// How a child process's ending is worded, the same for diff, run's workers and
// the live panel's trials, and (on Windows) each argument as the child's C
// runtime reads it back.
#include <string>

#include <gtest/gtest.h>

#include "bench/host/child_processes.h"

#if !defined(_WIN32)
#include <csignal>
#include <sys/wait.h>
#endif

namespace bench {
namespace {

struct EndingCase {
    unsigned long status; // a wait status, or on Windows an exit code
    bool crashed;
    int exit_code;
    std::string how;
};

TEST(ChildProcesses, WordsHowAChildEnded)
{
#if defined(_WIN32)
    const EndingCase cases[] = {
        {0, false, 0, ""},
        {3, false, 3, ""},
        {0xC0000005u, true, -1, "exception 0xC0000005 (access violation)"},
        {0xC00000FDu, true, -1, "exception 0xC00000FD (stack overflow)"},
        {0xC0000409u, true, -1, "exception 0xC0000409"},
    };
#else
    const EndingCase cases[] = {
        {W_EXITCODE(0, 0), false, 0, ""},
        {W_EXITCODE(3, 0), false, 3, ""},
        {W_EXITCODE(0, SIGSEGV), true, -1, "signal 11 (SIGSEGV)"},
        {W_EXITCODE(0, SIGABRT), true, -1, "signal 6 (SIGABRT)"},
    };
#endif
    for (const EndingCase &ending_case : cases) {
#if defined(_WIN32)
        ChildEnding ending = EndingOf(ending_case.status);
#else
        ChildEnding ending = EndingOf(static_cast<int>(ending_case.status));
#endif
        SCOPED_TRACE(ending_case.status);
        EXPECT_EQ(ending.crashed, ending_case.crashed);
        EXPECT_EQ(ending.exit_code, ending_case.exit_code);
        EXPECT_EQ(ending.how, ending_case.how);
    }
}

#if defined(_WIN32)
TEST(ChildProcesses, QuotesAnArgumentAsTheRuntimeReadsItBack)
{
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"plain", L"plain"},
        {LR"(C:\bench\avstack.dll)", LR"(C:\bench\avstack.dll)"},
        {L"", LR"("")"},
        {L"two words", LR"("two words")"},
        {LR"(C:\Program Files\)", LR"("C:\Program Files\\")"},
        {LR"(say "hi")", LR"("say \"hi\"")"},
        {LR"(a\"b)", LR"("a\\\"b")"},
    };
    for (const auto &[argument, quoted] : cases)
        EXPECT_EQ(Quoted(argument), quoted);
}
#endif

} // namespace
} // namespace bench
