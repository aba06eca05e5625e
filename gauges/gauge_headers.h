// The eight gauge headers, each defined in its gauge's own file.
#pragma once

#include "module/host_interface.h"

extern const GaugeHeader RadioTransHeader;      // transponder.cpp
extern const GaugeHeader RadioDMEHeader;        // dme.cpp
extern const GaugeHeader RadioAudioHeader;      // audio_panel.cpp
extern const GaugeHeader RadioCom1Nav1_1Header; // drum_radios.cpp
extern const GaugeHeader RadioCom2Nav2Header;   // drum_radios.cpp
extern const GaugeHeader RadioAdfHeader;        // adf.cpp
extern const GaugeHeader RadioCom1Nav1Header;   // lcd_radio.cpp
extern const GaugeHeader FuelFlowHeader;        // fuel_flow.cpp
