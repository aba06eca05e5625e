// The tick watch: a library that the child running tick-calls is started
// with first in its library list (LD_PRELOAD), standing in front of the C
// library's allocation, file and system calls. While watching it counts the
// calls made from within one address range, the module's, and forwards all.
#pragma once

#include <cstddef>

extern "C" {
// Counts the calls whose caller lies in [begin, end) from now on.
using TickWatchBegin = void (*)(const void *begin, const void *end);
// Stops counting; the calls counted, and the first one's name into `first`.
using TickWatchEnd = unsigned long (*)(char *first, std::size_t size);
}

namespace bench::validate {

constexpr const char *TickWatchBeginName = "avstack_tick_watch_begin";
constexpr const char *TickWatchEndName = "avstack_tick_watch_end";
// The library's file, beside the bench.
constexpr const char *TickWatchFile = "avstack-tick-watch.so";

} // namespace bench::validate
