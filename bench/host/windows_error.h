// The text Windows gives for its last error, without the trailing period and
// line end, for messages that name what failed. Windows builds only.
#pragma once

#if defined(_WIN32)
#include <string>

#include <windows.h>

namespace bench {

inline std::string LastWindowsError()
{
    DWORD code = GetLastError();
    char *message = nullptr;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<char *>(&message), 0, nullptr);
    std::string text = message ? message : "error " + std::to_string(code);
    LocalFree(message);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.'))
        text.pop_back();
    return text;
}

} // namespace bench
#endif
