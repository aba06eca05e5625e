#include "bench/live/session/drawn_parts.h"

namespace bench::live {

namespace {

// Read from the faces as resources/artwork/draw_bitmaps.py draws them: the
// audio panel's marker switch at 109.5, 110 with its labels, its two rows of
// receiver buttons from x 240, 56 apart, at y 28 and 70, the MIC selector at
// 300, 132 with its figures and the intercom knob at 580, 132; the
// transponder's IDENT button; the ADF's five buttons from x 118, 58 apart;
// the LCD radio's CHAN and MODE buttons (182 and 212, 87).
constexpr const char *MarkerWhy = "its lamps show the marker beacon (token 0x162) alone: set it under Simulation";

// clang-format off
constexpr UnworkedControl UnworkedRows[] = {
    // gauge           label                                                  x    y    w    h
    {"RadioAudio",     "marker switch HI / LO / TEST",                        68,  84,  92,  52, MarkerWhy},
    {"RadioAudio",     "SPKR buttons (COM 1 to MKR)",                         240, 28,  438, 28},
    {"RadioAudio",     "PHONE buttons (COM 1 to MKR)",                        240, 70,  438, 28},
    {"RadioAudio",     "MIC selector",                                        274, 106, 52,  52},
    {"RadioAudio",     "intercom VOL knob",                                   563, 115, 34,  34},
    {"RadioTrans",     "IDENT button",                                        197, 120, 70,  40},
    {"RadioAdf",       "ADF button",                                          118, 98,  48,  26},
    {"RadioAdf",       "ANT button",                                          176, 98,  48,  26},
    {"RadioAdf",       "BFO button",                                          234, 98,  48,  26},
    {"RadioAdf",       "FREQ button",                                         292, 98,  48,  26},
    {"RadioAdf",       "TIMER button",                                        350, 98,  48,  26},
    {"RadioCom1Nav1",  "CHAN button",                                         182, 89,  25,  12}, // its top rows are the kHz tuning area 7's
    {"RadioCom1Nav1",  "MODE button",                                         212, 87,  25,  14},
};

// The drums' figures fill each radio's window from its first drum to its last one's right edge, y 52 to 127.
constexpr DisplayWindow DisplayRows[] = {
    {"RadioCom1Nav1_1", 41,  52, 295, 75},
    {"RadioCom1Nav1_1", 482, 52, 296, 75},
    {"RadioCom2Nav2",   41,  52, 295, 75},
    {"RadioCom2Nav2",   482, 52, 296, 75},
};
// clang-format on

} // namespace

std::span<const UnworkedControl> UnworkedControls() { return UnworkedRows; }
std::span<const DisplayWindow> DisplayWindows() { return DisplayRows; }

} // namespace bench::live
