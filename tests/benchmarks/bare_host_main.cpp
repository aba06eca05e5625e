// avstack-bare-host MODULE [TICKS]: places all eight gauges on the bare host
// and runs TICKS ticks (default 648000, ten simulated hours), the yardstick
// for `avstack-bench run tests/benchmarks/ten_hours.scn`.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "tests/benchmarks/bare_host.h"

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3) {
        std::fputs("usage: avstack-bare-host MODULE [TICKS]\n", stderr);
        return 2;
    }
    long ticks = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 648000;
    try {
        bench_benchmarks::BareHost host(argv[1]);
        for (const GaugeHeader *const *gauge = host.Linkage().gauges; *gauge != nullptr; ++gauge)
            host.Place((*gauge)->name);
        for (long i = 0; i < ticks; ++i)
            host.Tick();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "avstack-bare-host: %s\n", error.what());
        return 2;
    }
    return 0;
}
