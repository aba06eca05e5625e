#include "bench/live/event_names.h"

namespace bench::live {

namespace {

struct NamedEvent {
    uint32_t event;
    std::string_view name;
};

// One row per event, in the order of the gauges that send them.
constexpr NamedEvent NamedEvents[] = {
    // RadioCom1Nav1: tuning areas, ident knob, transfer buttons
    {0x10064, "COM1 standby MHz down"},
    {0x10065, "COM1 standby MHz up"},
    {0x10066, "COM1 standby kHz down"},
    {0x10067, "COM1 standby kHz up"},
    {0x10068, "NAV1 standby MHz down"},
    {0x10069, "NAV1 standby MHz up"},
    {0x1006A, "NAV1 standby kHz down"},
    {0x1006B, "NAV1 standby kHz up"},
    {0x10132, "NAV1 ident knob"},
    {0x10344, "COM1 transfer"},
    {0x10390, "NAV1 transfer"},
    // RadioAdf: one pair per digit group
    {0x10070, "ADF 100 kHz up"},
    {0x10082, "ADF 100 kHz down"},
    {0x10071, "ADF 10 kHz up"},
    {0x10083, "ADF 10 kHz down"},
    {0x10072, "ADF 1 kHz up"},
    {0x10084, "ADF 1 kHz down"},
    {0x10396, "ADF 0.1 kHz up"},
    {0x10395, "ADF 0.1 kHz down"},
};

} // namespace

std::string_view EventName(uint32_t event)
{
    for (const NamedEvent &named : NamedEvents)
        if (named.event == event)
            return named.name;
    return {};
}

} // namespace bench::live
