// fly's parts that need no JSBSim: the route reader, the files written for
// JSBSim, the conversion of its output into a track, and finding the program.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "bench/flight/jsbsim_files.h"
#include "bench/flight/jsbsim_program.h"
#include "bench/flight/route.h"
#include "bench/flight/track_conversion.h"

namespace bench::flight {
namespace {

constexpr const char *StartLine = "start lat 47.2 lon 8 alt_ft 3000 heading_deg 360 speed_kt 110\n";

std::string RouteError(const std::string &text)
{
    try {
        ParseRoute(text, "r.route");
    } catch (const std::exception &error) {
        return error.what();
    }
    return "(no error)";
}

TEST(Routes, ReadStartGlideAndWaypointsWithSpeedsCarriedOn)
{
    Route route = ParseRoute("# an approach\n"
                             "start lat 47.2025 lon 8.0 alt_ft 3000 heading_deg 360 speed_kt 110 elevation_ft 20\n"
                             "\n"
                             "glide lat 47.4025 lon 8.0 alt_ft 70 course_deg 360 angle_deg 3   # the threshold\n"
                             "waypoint OM lat 47.33 lon 8.0 alt_ft 3000\n"
                             "waypoint MM lat 47.395 lon 8.0 alt_ft 3000 speed_kt 95\n"
                             "waypoint IM lat 47.4025 lon 8.0 alt_ft 2000\n",
                             "r.route");
    EXPECT_EQ(route.start.speed_kt, 110);
    EXPECT_EQ(route.start.fuel_gal, 40); // what it is where not given
    EXPECT_EQ(route.start.elevation_ft, 20);
    ASSERT_TRUE(route.glide);
    EXPECT_EQ(route.glide->altitude_ft, 70);
    ASSERT_EQ(route.waypoints.size(), 3u);
    EXPECT_EQ(route.waypoints[0].name, "OM");
    EXPECT_EQ(route.waypoints[0].speed_kt, 110); // the start's
    EXPECT_EQ(route.waypoints[0].line, 5u);
    EXPECT_EQ(route.waypoints[2].speed_kt, 95); // the leg before's
    EXPECT_EQ(route.waypoints[2].altitude_ft, 2000);
}

TEST(Routes, RefuseBadLinesNamingTheLineAndWhatWasWrong)
{
    struct Case {
        std::string text, error;
    };
    const Case cases[] = {
        {"waypoint A lat 1 lon 2 alt_ft 3\n",
         "r.route:1: a route begins with its start line (start lat ... lon ... alt_ft ... heading_deg ... speed_kt ...)"},
        {"start lat 47 lon 8 alt_ft 3000 heading_deg 360\n",
         "r.route:1: start needs speed_kt (it takes lat, lon, alt_ft, heading_deg, speed_kt, fuel_gal and "
         "elevation_ft)"},
        {"start lat 91 lon 8 alt_ft 3000 heading_deg 360 speed_kt 110\n", "r.route:1: lat must be -90 to 90, not 91"},
        {"start lat nan lon 8 alt_ft 3000 heading_deg 360 speed_kt 110\n", "r.route:1: lat needs a number, not 'nan'"},
        {"start lat 47N lon 8 alt_ft 3000 heading_deg 360 speed_kt 110\n", "r.route:1: lat needs a number, not '47N'"},
        {"start lat 47 lat 47 lon 8\n", "r.route:1: lat is given twice"},
        {"start lat 47 lon 8 alt_ft 3000 heading_deg 360 speed_kt\n", "r.route:1: speed_kt needs a number"},
        {std::string(StartLine) + StartLine, "r.route:2: a route has one start line"},
        {std::string(StartLine) + "waypoint OM lat 47.3 lon 8 altitude 3000\n",
         "r.route:2: unknown word 'altitude'; waypoint takes lat, lon, alt_ft and speed_kt"},
        {std::string(StartLine) + "waypoint O<M lat 47.3 lon 8 alt_ft 3000\n",
         "r.route:2: waypoint needs a NAME first (letters, digits, '_' and '-', at most 32), then lat, lon, alt_ft "
         "and speed_kt"},
        {std::string(StartLine) + "waypoint OM lat 47.3 lon 8 alt_ft 3000 speed_kt 20\n",
         "r.route:2: speed_kt must be 50 to 180, not 20"},
        {std::string(StartLine) + "glide lat 47.4 lon 8 alt_ft 70 course_deg 360 angle_deg 3\n"
                                  "glide lat 47.4 lon 8 alt_ft 70 course_deg 360 angle_deg 3\n",
         "r.route:3: a route has at most one glide line"},
        {std::string(StartLine) + "land lat 47.4\n",
         "r.route:2: unknown line 'land'; a route has start, glide and waypoint lines"},
        {StartLine, "r.route: no waypoint line; a route flies to at least one waypoint"},
        {"# nothing\n", "r.route: no start line; a route begins with start lat ... lon ... alt_ft ... heading_deg ... "
                        "speed_kt ..."},
    };
    for (const Case &row : cases)
        EXPECT_EQ(RouteError(row.text), row.error) << row.text;
}

TEST(Routes, HoldAtMostTheirLimitOfWaypoints)
{
    std::string text = StartLine;
    for (std::size_t i = 0; i <= MostWaypoints; ++i)
        text += "waypoint W" + std::to_string(i) + " lat 47.3 lon 8 alt_ft 3000\n";
    EXPECT_EQ(RouteError(text), "r.route:" + std::to_string(MostWaypoints + 2) + ": a route has at most " +
                                    std::to_string(MostWaypoints) + " waypoints");
}

Route ThreeLegs()
{
    return ParseRoute(std::string(StartLine) + "glide lat 47.4 lon 8 alt_ft 70 course_deg 360 angle_deg 3\n"
                                               "waypoint A lat 47.3 lon 8 alt_ft 3000\n"
                                               "waypoint B lat 47.35 lon 8 alt_ft 2500 speed_kt 95\n"
                                               "waypoint C lat 47.4 lon 8 alt_ft 2500\n",
                      "r.route");
}

TEST(JsbsimFiles, StartFromAGeodeticLatitudeAndWriteEighteenRowsASecondUnderRelativeNames)
{
    Route route = ThreeLegs();
    std::string initialization = InitializationText(route);
    // Unmarked, JSBSim takes the latitude as geocentric: some 11 NM off here.
    EXPECT_NE(initialization.find("<latitude unit=\"DEG\" type=\"geodetic\">47.2</latitude>"), std::string::npos);
    EXPECT_NE(initialization.find("<vt unit=\"KTS\">110</vt>"), std::string::npos);
    std::string script = ScriptText(route);
    EXPECT_NE(script.find("dt=\"0.007936507937\""), std::string::npos); // 1/126 s
    std::string output = OutputDirectivesText();
    EXPECT_NE(output.find("<output name=\"flight.csv\" type=\"CSV\" rate=\"18\">"), std::string::npos);
}

TEST(JsbsimFiles, TryTheLastLegFirstSoThatOneFrameNeverEndsTwoLegs)
{
    std::string script = ScriptText(ThreeLegs());
    std::size_t end = script.find("<event name=\"the end\">");
    std::size_t to_c = script.find("<event name=\"to C\">");
    std::size_t to_b = script.find("<event name=\"to B\">");
    std::size_t start = script.find("<event name=\"start\">");
    ASSERT_NE(start, std::string::npos);
    EXPECT_LT(end, to_c);
    EXPECT_LT(to_c, to_b);
    EXPECT_LT(to_b, start);
    // Leg 2 (to B) ends at B and takes C's targets, leg 3; the start takes A's and the glide path.
    std::string leg_two = script.substr(to_c, to_b - to_c);
    EXPECT_NE(leg_two.find("ap/leg eq 2"), std::string::npos);
    EXPECT_NE(leg_two.find("<set name=\"ap/target-lat-deg\" value=\"47.4\"/>"), std::string::npos);
    EXPECT_NE(leg_two.find("<set name=\"ap/target-speed-kt\" value=\"95\"/>"), std::string::npos);
    EXPECT_NE(leg_two.find("<set name=\"ap/leg\" value=\"3\"/>"), std::string::npos);
    std::string first = script.substr(start);
    EXPECT_NE(first.find("<set name=\"ap/target-lat-deg\" value=\"47.3\"/>"), std::string::npos);
    EXPECT_NE(first.find("<set name=\"ap/glide-tangent\" value=\"0.05240777928\"/>"), std::string::npos);
    EXPECT_NE(script.substr(end, to_c - end).find("simulation/terminate"), std::string::npos);
}

TEST(JsbsimFiles, GiveTheFlightHalfAsLongAgainAsItsLegsAndFiveMinutes)
{
    Route route = ParseRoute(std::string(StartLine) + "waypoint A lat 47.4 lon 8 alt_ft 3000\n", "r.route");
    // 12 NM at 110 kt: 392.7 s, half as long again 589.1 s.
    EXPECT_NEAR(FlightTimeLimitSeconds(route), 300 + 589.1, 1.5);
}

// JSBSim's CSV: its own header names (this version's, under /fdm/jsbsim/),
// a column the track does not take, and heading and speed to convert.
constexpr const char *JsbsimOutput =
    "Time,/fdm/jsbsim/position/lat-geod-deg,/fdm/jsbsim/position/long-gc-deg,/fdm/jsbsim/position/h-sl-ft,"
    "/fdm/jsbsim/attitude/psi-deg,/fdm/jsbsim/velocities/vg-fps,/fdm/jsbsim/ap/fuel-flow-gph,"
    "/fdm/jsbsim/ap/fuel-gal,/fdm/jsbsim/attitude/phi-deg,/fdm/jsbsim/ap/leg\n"
    "0,47.2025,8,3000,360,185.546,7.4314,40,0,1\n"
    "0.0555555556,47.20252820123,8.00000001,3000.354,359.9996,185.6,7.45,39.9998,0.5,1\n"
    "0.1111111111,47.2025564,7.99999999,3000.7,-10,168.78,7.5,39.9996,1,2\n";

TEST(FlightConversion, WritesTheTrackInItsUnitsAtEighteenRowsASecond)
{
    std::istringstream jsbsim(JsbsimOutput);
    std::ostringstream track;
    ConvertedFlight flight = ConvertFlight(jsbsim, "flight.csv", track);
    EXPECT_EQ(track.str(), "time_s,lat_deg,lon_deg,alt_ft,heading_deg,ground_speed_kt,fuel_flow_gph,fuel_gal\n"
                           "0.000000,47.20250000,8.00000000,3000.00,0.000,109.933,7.4314,40.0000\n"
                           "0.055556,47.20252820,8.00000001,3000.35,0.000,109.965,7.4500,39.9998\n"
                           "0.111111,47.20255640,7.99999999,3000.70,350.000,99.999,7.5000,39.9996\n");
    EXPECT_EQ(flight.rows, 3u);
    EXPECT_EQ(flight.last_leg, 2);
}

TEST(FlightConversion, TakesPropertiesNamedWithoutTheirFolder)
{
    std::istringstream jsbsim("Time,position/lat-geod-deg,position/long-gc-deg,position/h-sl-ft,attitude/psi-deg,"
                              "velocities/vg-fps,ap/fuel-flow-gph,ap/fuel-gal,ap/leg\n"
                              "0,1,2,3,4,0,5,6,1\n");
    std::ostringstream track;
    ConvertFlight(jsbsim, "flight.csv", track);
    EXPECT_NE(track.str().find("\n0.000000,1.00000000,2.00000000,3.00,4.000,0.000,5.0000,6.0000\n"),
              std::string::npos);
}

TEST(FlightConversion, RefusesOutputThatIsNotWhatWasAskedFor)
{
    const std::string header = "Time,position/lat-geod-deg,position/long-gc-deg,position/h-sl-ft,attitude/psi-deg,"
                               "velocities/vg-fps,ap/fuel-flow-gph,ap/fuel-gal,ap/leg\n";
    struct Case {
        std::string text, error;
    };
    const Case cases[] = {
        {"", "flight.csv: empty: JSBSim wrote no output"},
        {header, "flight.csv: JSBSim wrote its header and no row"},
        {"Time,position/lat-geod-deg\n0,1\n", "flight.csv:1: no column for position/long-gc-deg in JSBSim's header"},
        // A property whose name merely ends as another's is not it.
        {"Time,xposition/lat-geod-deg\n", "flight.csv:1: no column for position/lat-geod-deg in JSBSim's header"},
        {header + "0,1,2,3,4,0,5,6,1\n0.1,1,2,3,4,0,5,6,1\n",
         "flight.csv:3: a row at 0.1000 s where rows 1/18 s apart put one at 0.0556 s"},
        {header + "0,1,2,3,4,0,5,6\n", "flight.csv:2: 8 columns where the header names 9"},
        {header + "0,1,2,x,4,0,5,6,1\n", "flight.csv:2: position/h-sl-ft is no number: 'x'"},
        {header + "0,1,2,inf,4,0,5,6,1\n", "flight.csv:2: position/h-sl-ft is no number: 'inf'"},
    };
    for (const Case &row : cases) {
        std::istringstream jsbsim(row.text);
        std::ostringstream track;
        std::string error = "(no error)";
        try {
            ConvertFlight(jsbsim, "flight.csv", track);
        } catch (const std::exception &thrown) {
            error = thrown.what();
        }
        EXPECT_EQ(error, row.error) << row.text;
    }
}

#if defined(_WIN32)
constexpr const char *ProgramName = "JSBSim.exe";
constexpr char Separator = ';';
#else
constexpr const char *ProgramName = "JSBSim";
constexpr char Separator = ':';
#endif

std::filesystem::path MakeProgram(const std::filesystem::path &path)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

TEST(FindingJsbsim, TakesTheNamedProgramThenThePathThenWhereItWasUnpacked)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "avstack-finding-jsbsim";
    std::filesystem::remove_all(folder);
    std::filesystem::path on_path = MakeProgram(folder / "bin" / ProgramName);
    std::filesystem::path unpacked = MakeProgram(folder / "build" / UnpackedProgram);
    std::filesystem::path named = MakeProgram(folder / "own" / "flier");
    std::filesystem::create_directories(folder / "empty");
    std::string path = (folder / "empty").string() + Separator + (folder / "bin").string();
    std::vector<std::filesystem::path> candidates{folder / "none" / ProgramName, unpacked};

    EXPECT_EQ(FindJsbsim(named.string(), path, candidates), named);
    EXPECT_EQ(FindJsbsim(std::nullopt, path, candidates), on_path);
    EXPECT_EQ(FindJsbsim(std::string(), (folder / "empty").string(), candidates), unpacked);
    EXPECT_EQ(FindJsbsim(std::nullopt, "", {}), std::nullopt);
    try {
        FindJsbsim((folder / "own").string(), path, candidates);
        ADD_FAILURE() << "a folder was taken for the program";
    } catch (const std::exception &error) {
        EXPECT_EQ(std::string(error.what()), "AVSTACK_JSBSIM names " + (folder / "own").string() + ", which is no program");
    }
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace bench::flight
