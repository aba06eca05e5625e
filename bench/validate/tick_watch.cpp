// The tick watch library (tick_watch.h); built for Linux only. It forwards to
// glibc's own entry points (__libc_malloc and the like) or to the next
// definition, so that it never calls itself.
#include "bench/validate/tick_watch.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/types.h>

extern "C" {
void *__libc_malloc(std::size_t size);
void *__libc_calloc(std::size_t count, std::size_t size);
void *__libc_realloc(void *pointer, std::size_t size);
}

namespace {

std::atomic<bool> watching{false};
std::atomic<std::uintptr_t> range_begin{0}, range_end{0};
std::atomic<unsigned long> counted{0};
std::atomic<const char *> first_call{nullptr};

[[gnu::always_inline]] inline void Note(const char *name, const void *caller)
{
    if (!watching.load(std::memory_order_relaxed))
        return;
    auto at = reinterpret_cast<std::uintptr_t>(caller);
    if (at < range_begin.load(std::memory_order_relaxed) || at >= range_end.load(std::memory_order_relaxed))
        return;
    const char *none = nullptr;
    first_call.compare_exchange_strong(none, name);
    counted.fetch_add(1, std::memory_order_relaxed);
}

template <class Function>
Function Next(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void *Allocate(std::size_t size)
{
    void *memory = __libc_malloc(size == 0 ? 1 : size);
    if (memory == nullptr)
        throw std::bad_alloc();
    return memory;
}

} // namespace

extern "C" {

[[gnu::visibility("default")]] void avstack_tick_watch_begin(const void *begin, const void *end)
{
    range_begin = reinterpret_cast<std::uintptr_t>(begin);
    range_end = reinterpret_cast<std::uintptr_t>(end);
    counted = 0;
    first_call = nullptr;
    watching = true;
}

[[gnu::visibility("default")]] unsigned long avstack_tick_watch_end(char *first, std::size_t size)
{
    watching = false;
    const char *name = first_call.load();
    if (size > 0)
        std::snprintf(first, size, "%s", name != nullptr ? name : "");
    return counted.load();
}

[[gnu::visibility("default")]] void *malloc(std::size_t size)
{
    Note("malloc", __builtin_return_address(0));
    return __libc_malloc(size);
}

[[gnu::visibility("default")]] void *calloc(std::size_t count, std::size_t size)
{
    Note("calloc", __builtin_return_address(0));
    return __libc_calloc(count, size);
}

[[gnu::visibility("default")]] void *realloc(void *pointer, std::size_t size)
{
    Note("realloc", __builtin_return_address(0));
    return __libc_realloc(pointer, size);
}

[[gnu::visibility("default")]] FILE *fopen(const char *path, const char *mode)
{
    Note("fopen", __builtin_return_address(0));
    static auto next = Next<FILE *(*)(const char *, const char *)>("fopen");
    return next(path, mode);
}

[[gnu::visibility("default")]] int open(const char *path, int flags, ...)
{
    Note("open", __builtin_return_address(0));
    mode_t mode = 0;
    if ((flags & (O_CREAT | O_TMPFILE)) != 0) {
        va_list rest;
        va_start(rest, flags);
        mode = static_cast<mode_t>(va_arg(rest, int));
        va_end(rest);
    }
    static auto next = Next<int (*)(const char *, int, ...)>("open");
    return next(path, flags, mode);
}

[[gnu::visibility("default")]] ssize_t read(int descriptor, void *buffer, std::size_t size)
{
    Note("read", __builtin_return_address(0));
    static auto next = Next<ssize_t (*)(int, void *, std::size_t)>("read");
    return next(descriptor, buffer, size);
}

[[gnu::visibility("default")]] ssize_t write(int descriptor, const void *buffer, std::size_t size)
{
    Note("write", __builtin_return_address(0));
    static auto next = Next<ssize_t (*)(int, const void *, std::size_t)>("write");
    return next(descriptor, buffer, size);
}

[[gnu::visibility("default")]] int pthread_create(pthread_t *thread, const pthread_attr_t *attributes,
                                                  void *(*start)(void *), void *argument)
{
    Note("pthread_create", __builtin_return_address(0));
    static auto next = Next<int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *)>("pthread_create");
    return next(thread, attributes, start, argument);
}

[[gnu::visibility("default")]] int system(const char *command)
{
    Note("system", __builtin_return_address(0));
    static auto next = Next<int (*)(const char *)>("system");
    return next(command);
}

} // extern "C"

[[gnu::visibility("default")]] void *operator new(std::size_t size)
{
    Note("operator new", __builtin_return_address(0));
    return Allocate(size);
}

[[gnu::visibility("default")]] void *operator new[](std::size_t size)
{
    Note("operator new[]", __builtin_return_address(0));
    return Allocate(size);
}
