#include "bench/scenario/default_scenario.h"

namespace bench {

std::string_view DefaultScenarioText()
{
    return R"scn(# Every gauge in Linkage order, with plausible readings.
token 0x26 0x1200       # squawk
lvar SW_TRANS_POS 3     # transponder knob
token 0x17 0x1850       # COM1 active 118.50
token 0x269 0x2000      # COM1 standby 120.00
token 0x18 0x0895       # NAV1 active 108.95
token 0x368 0x1000      # NAV1 standby 110.00
token 0x36d 0           # small NAV knob
token 0x366 0x2275      # COM2 122.75
token 0x1B 0x1090       # NAV2 110.90
token 0x10 0x345        # ADF hundreds, tens, units
token 0x12 0x105        # ADF thousands and tenths: 1345.5
token 0x1F 12.37        # DME distance, NM
token 0x20 140          # DME speed, knots
token 0x23 -1           # second DME source: no reading
token 0x24 0
token 0x162 2           # middle marker
token 0x182 50          # fuel on board when the computer starts
token 0x89 12           # fuel flow per hour
token 0x8a 72           # fuel flow, shown divided by 6
avar "GPS WP DISTANCE" 35
avar "GPS IS ACTIVE WAY POINT" 1
avar "GPS GROUND SPEED" 140

place RadioTrans
place RadioDME
place RadioAudio
place RadioCom1Nav1_1
place RadioCom2Nav2
place RadioAdf
place RadioCom1Nav1
place FuelFlow

token 0x182 46.5        # 3.5 burnt since
tick 10                 # past the transfer buttons' pressed start; the reply lamp is lit
)scn";
}

} // namespace bench
