// The files JSBSim reads for one flight of a route, laid out in a run folder
// as JSBSim looks for them (names relative to the folder, which is where it
// runs): the bench's aircraft and the route's initial state under
// aircraft/avtrainer/, the script that sets the autopilot's targets leg by
// leg, and the output directives that write flight.csv at 18 rows a second.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "bench/flight/route.h"

namespace bench::flight {

constexpr std::string_view AircraftName = "avtrainer";
constexpr std::string_view ScriptFile = "route.xml";
constexpr std::string_view OutputDirectivesFile = "output.xml";
constexpr std::string_view FlightFile = "flight.csv";

// A frame of 1/126 s and a row every 7 frames: exactly 18 rows a second,
// the bench's ticks.
constexpr double FrameSeconds = 1.0 / 126;
constexpr int RowsPerSecond = 18;

// A waypoint counts as passed once it lies less than this far ahead along
// its leg's course (from the waypoint before, or the start).
constexpr double PassingDistanceFeet = 200;

// The aircraft file (bench/flight/avtrainer.xml), built into the bench.
std::string_view AircraftText();

// How long the flight may take before it is given up: half as long again as
// its legs at their speeds, and five minutes for the turns.
double FlightTimeLimitSeconds(const Route &route);

std::string InitializationText(const Route &route);
std::string ScriptText(const Route &route);
std::string OutputDirectivesText();

// Writes every file into `folder`, which exists; throws std::runtime_error
// naming the file that could not be written.
void WriteRunFolder(const Route &route, const std::filesystem::path &folder);

} // namespace bench::flight
