#include "bench/panel/tooltips.h"

namespace bench {

namespace {

struct Tooltip {
    uint32_t id;
    std::string_view text;
};

// One row per tooltip id, in the order of the gauges that carry them.
constexpr Tooltip Tooltips[] = {
    {0xa70a, "Transponder"},                                                            // RadioTrans
    {0xab47, "Outer marker"},                                                           // RadioAudio
    {0xab48, "Middle marker"},                                                          // RadioAudio
    {0xab49, "Inner marker"},                                                           // RadioAudio
    {0xa709, "ADF frequency: click a digit's upper half to tune up, lower half down"}, // RadioAdf
    {0xa701, "COM standby frequency (click to tune)"},                                  // RadioCom1Nav1
    {0xa714, "NAV standby frequency (click to tune)"},                                  // RadioCom1Nav1
};

} // namespace

std::string_view TooltipText(uint32_t id)
{
    for (const Tooltip &tooltip : Tooltips)
        if (tooltip.id == id && id != 0)
            return tooltip.text;
    return {};
}

} // namespace bench
