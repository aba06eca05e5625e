#include "bench/validate/import_watch.h"

#include <atomic>
#include <cstring>
#include <vector>

#include <windows.h>

namespace bench::validate {

namespace {

std::atomic<bool> counting{false};
std::atomic<std::size_t> counted{0};
std::atomic<const char *> first_call{nullptr};

void Note(const char *name)
{
    if (!counting.load(std::memory_order_relaxed))
        return;
    const char *none = nullptr;
    first_call.compare_exchange_strong(none, name);
    counted.fetch_add(1, std::memory_order_relaxed);
}

// Each watched function: its counter, which calls what the entry held.
template <class Function>
struct Original {
    static inline Function function = nullptr;
};

using Malloc = void *(__cdecl *)(size_t);
using Calloc = void *(__cdecl *)(size_t, size_t);
using Realloc = void *(__cdecl *)(void *, size_t);
using HeapAllocFunction = LPVOID(WINAPI *)(HANDLE, DWORD, SIZE_T);
using CreateFileAFunction = HANDLE(WINAPI *)(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
using CreateFileWFunction = HANDLE(WINAPI *)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
using ReadFileFunction = BOOL(WINAPI *)(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED);
using WriteFileFunction = BOOL(WINAPI *)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
using CreateThreadFunction = HANDLE(WINAPI *)(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE, LPVOID, DWORD,
                                              LPDWORD);

void *__cdecl CountedMalloc(size_t size)
{
    Note("malloc");
    return Original<Malloc>::function(size);
}
void *__cdecl CountedCalloc(size_t count, size_t size)
{
    Note("calloc");
    return Original<Calloc>::function(count, size);
}
void *__cdecl CountedRealloc(void *pointer, size_t size)
{
    Note("realloc");
    return Original<Realloc>::function(pointer, size);
}
LPVOID WINAPI CountedHeapAlloc(HANDLE heap, DWORD flags, SIZE_T size)
{
    Note("HeapAlloc");
    return Original<HeapAllocFunction>::function(heap, flags, size);
}
HANDLE WINAPI CountedCreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                 DWORD disposition, DWORD flags, HANDLE from)
{
    Note("CreateFileA");
    return Original<CreateFileAFunction>::function(name, access, share, security, disposition, flags, from);
}
HANDLE WINAPI CountedCreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                 DWORD disposition, DWORD flags, HANDLE from)
{
    Note("CreateFileW");
    return Original<CreateFileWFunction>::function(name, access, share, security, disposition, flags, from);
}
BOOL WINAPI CountedReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped)
{
    Note("ReadFile");
    return Original<ReadFileFunction>::function(file, buffer, size, read, overlapped);
}
BOOL WINAPI CountedWriteFile(HANDLE file, LPCVOID buffer, DWORD size, LPDWORD written, LPOVERLAPPED overlapped)
{
    Note("WriteFile");
    return Original<WriteFileFunction>::function(file, buffer, size, written, overlapped);
}
HANDLE WINAPI CountedCreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stack, LPTHREAD_START_ROUTINE start,
                                  LPVOID argument, DWORD flags, LPDWORD id)
{
    Note("CreateThread");
    return Original<CreateThreadFunction>::function(security, stack, start, argument, flags, id);
}

struct Watched {
    const char *name;
    void *counter;
    void **original;
};

template <class Function>
Watched Row(const char *name, Function counter)
{
    return {name, reinterpret_cast<void *>(counter), reinterpret_cast<void **>(&Original<Function>::function)};
}

const std::vector<Watched> &WatchedFunctions()
{
    static const std::vector<Watched> rows = {
        Row<Malloc>("malloc", CountedMalloc),
        Row<Calloc>("calloc", CountedCalloc),
        Row<Realloc>("realloc", CountedRealloc),
        Row<HeapAllocFunction>("HeapAlloc", CountedHeapAlloc),
        Row<CreateFileAFunction>("CreateFileA", CountedCreateFileA),
        Row<CreateFileWFunction>("CreateFileW", CountedCreateFileW),
        Row<ReadFileFunction>("ReadFile", CountedReadFile),
        Row<WriteFileFunction>("WriteFile", CountedWriteFile),
        Row<CreateThreadFunction>("CreateThread", CountedCreateThread),
    };
    return rows;
}

void Store(void **entry, void *value)
{
    DWORD before = 0;
    if (VirtualProtect(entry, sizeof *entry, PAGE_READWRITE, &before)) {
        *entry = value;
        VirtualProtect(entry, sizeof *entry, before, &before);
    }
}

// Calls `visit(name, entry)` for each import by name of the module at `base`.
template <class Visit>
void EachImport(void *base, Visit visit)
{
    auto *bytes = static_cast<unsigned char *>(base);
    auto *dos = reinterpret_cast<IMAGE_DOS_HEADER *>(bytes);
    auto *nt = reinterpret_cast<IMAGE_NT_HEADERS *>(bytes + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY &directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0)
        return;
    for (auto *library = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR *>(bytes + directory.VirtualAddress);
         library->Name != 0; ++library) {
        DWORD names_at = library->OriginalFirstThunk != 0 ? library->OriginalFirstThunk : library->FirstThunk;
        auto *names = reinterpret_cast<IMAGE_THUNK_DATA *>(bytes + names_at);
        auto *entries = reinterpret_cast<void **>(bytes + library->FirstThunk);
        for (std::size_t i = 0; names[i].u1.AddressOfData != 0; ++i) {
            if (IMAGE_SNAP_BY_ORDINAL(names[i].u1.Ordinal))
                continue;
            auto *by_name = reinterpret_cast<IMAGE_IMPORT_BY_NAME *>(bytes + names[i].u1.AddressOfData);
            visit(reinterpret_cast<const char *>(by_name->Name), &entries[i]);
        }
    }
}

} // namespace

ImportWatch::ImportWatch(const void *inside)
{
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(inside), &module))
        return;
    base_ = module;
    EachImport(base_, [](const char *name, void **entry) {
        for (const Watched &watched : WatchedFunctions())
            if (std::strcmp(name, watched.name) == 0) {
                *watched.original = *entry;
                Store(entry, watched.counter);
            }
    });
}

ImportWatch::~ImportWatch()
{
    if (base_ == nullptr)
        return;
    EachImport(base_, [](const char *name, void **entry) {
        for (const Watched &watched : WatchedFunctions())
            if (std::strcmp(name, watched.name) == 0 && *entry == watched.counter)
                Store(entry, *watched.original);
    });
}

void ImportWatch::Begin()
{
    counted = 0;
    first_call = nullptr;
    counting = true;
}

std::size_t ImportWatch::End(std::string &first)
{
    counting = false;
    const char *name = first_call.load();
    first = name != nullptr ? name : "";
    return counted.load();
}

} // namespace bench::validate
