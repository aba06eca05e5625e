#include "bench/validate/process_usage.h"

#include <filesystem>
#include <fstream>

#if defined(_WIN32)
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>
#else
#include <unistd.h>
#endif

namespace bench::validate {

#if defined(_WIN32)

ProcessUsage MeasureProcessUsage()
{
    ProcessUsage usage;
    PROCESS_MEMORY_COUNTERS counters{};
    if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        usage.memory_bytes = counters.WorkingSetSize;
    DWORD handles = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &handles))
        usage.handles = static_cast<long>(handles);
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot != INVALID_HANDLE_VALUE) {
        THREADENTRY32 entry{};
        entry.dwSize = sizeof entry;
        DWORD self = GetCurrentProcessId();
        for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
            if (entry.th32OwnerProcessID == self)
                ++usage.threads;
        CloseHandle(snapshot);
    }
    return usage;
}

#else

namespace {

long EntriesOf(const char *folder)
{
    std::error_code error;
    long count = 0;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error))
        ++count;
    return count;
}

} // namespace

ProcessUsage MeasureProcessUsage()
{
    ProcessUsage usage;
    std::ifstream statm("/proc/self/statm");
    std::size_t size = 0, resident = 0;
    if (statm >> size >> resident)
        usage.memory_bytes = resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    usage.handles = EntriesOf("/proc/self/fd");
    usage.threads = EntriesOf("/proc/self/task");
    return usage;
}

#endif

} // namespace bench::validate
