#include "bench/flight/jsbsim_files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <stdexcept>

#include "bench/host/file_problem.h"

namespace bench {
// Generated from bench/flight/avtrainer.xml by the build.
std::string_view FlyAircraftText();
} // namespace bench

namespace bench::flight {

namespace {

constexpr double EarthRadiusNauticalMiles = 3440.065;

std::string Number(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

double Radians(double degrees) { return degrees * std::numbers::pi / 180; }

double DistanceNauticalMiles(double latitude1, double longitude1, double latitude2, double longitude2)
{
    double north = Radians(latitude2 - latitude1), east = Radians(longitude2 - longitude1);
    double a = std::sin(north / 2) * std::sin(north / 2) +
               std::cos(Radians(latitude1)) * std::cos(Radians(latitude2)) * std::sin(east / 2) * std::sin(east / 2);
    return 2 * EarthRadiusNauticalMiles * std::asin(std::min(1.0, std::sqrt(a)));
}

std::string Set(std::string_view property, double value)
{
    return "      <set name=\"" + std::string(property) + "\" value=\"" + Number(value) + "\"/>\n";
}

// The course from one point to the next on the flat earth the autopilot
// steers by, in radians from north.
double CourseRadians(double latitude1, double longitude1, double latitude2, double longitude2)
{
    return std::atan2(Radians(longitude2 - longitude1) * std::cos(Radians(latitude1)), Radians(latitude2 - latitude1));
}

// The targets of leg `leg` (from 1), to the route's waypoint of that number.
std::string LegTargets(const Route &route, std::size_t leg)
{
    const Waypoint &waypoint = route.waypoints[leg - 1];
    double latitude = leg == 1 ? route.start.latitude_deg : route.waypoints[leg - 2].latitude_deg;
    double longitude = leg == 1 ? route.start.longitude_deg : route.waypoints[leg - 2].longitude_deg;
    return Set("ap/target-lat-deg", waypoint.latitude_deg) + Set("ap/target-lon-deg", waypoint.longitude_deg) +
           Set("ap/target-alt-ft", waypoint.altitude_ft) + Set("ap/target-speed-kt", waypoint.speed_kt) +
           Set("ap/leg-course-rad",
               CourseRadians(latitude, longitude, waypoint.latitude_deg, waypoint.longitude_deg)) +
           Set("ap/leg", static_cast<double>(leg));
}

// Leg `leg` (from 1) ends once its waypoint is passed; the first half second
// waits for the autopilot's sums to take the first leg's targets.
std::string LegEnds(std::size_t leg)
{
    return "      <condition>\n"
           "        simulation/sim-time-sec ge 0.5\n"
           "        ap/leg eq " + std::to_string(leg) + "\n"
           "        ap/waypoint-to-go-ft lt " + Number(PassingDistanceFeet) + "\n"
           "      </condition>\n";
}

void WriteFile(const std::filesystem::path &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    if (!out)
        throw std::runtime_error(CannotWriteFile("JSBSim's file", path));
}

} // namespace

std::string_view AircraftText() { return FlyAircraftText(); }

double FlightTimeLimitSeconds(const Route &route)
{
    double seconds = 300;
    double latitude = route.start.latitude_deg, longitude = route.start.longitude_deg;
    for (const Waypoint &waypoint : route.waypoints) {
        double nautical_miles =
            DistanceNauticalMiles(latitude, longitude, waypoint.latitude_deg, waypoint.longitude_deg);
        seconds += 1.5 * nautical_miles / waypoint.speed_kt * 3600;
        latitude = waypoint.latitude_deg;
        longitude = waypoint.longitude_deg;
    }
    return std::ceil(seconds);
}

std::string InitializationText(const Route &route)
{
    const RouteStart &start = route.start;
    // JSBSim reads a latitude as geocentric unless it is marked geodetic,
    // which would put the start some 11 NM off at these latitudes.
    return "<?xml version=\"1.0\"?>\n"
           "<initialize name=\"start\">\n"
           "  <latitude unit=\"DEG\" type=\"geodetic\">" + Number(start.latitude_deg) + "</latitude>\n"
           "  <longitude unit=\"DEG\">" + Number(start.longitude_deg) + "</longitude>\n"
           "  <altitudeMSL unit=\"FT\">" + Number(start.altitude_ft) + "</altitudeMSL>\n"
           "  <elevation unit=\"FT\">" + Number(start.elevation_ft) + "</elevation>\n"
           "  <psi unit=\"DEG\">" + Number(start.heading_deg) + "</psi>\n"
           "  <theta unit=\"DEG\">2</theta>\n"
           "  <vt unit=\"KTS\">" + Number(start.speed_kt) + "</vt>\n"
           "</initialize>\n";
}

std::string ScriptText(const Route &route)
{
    std::size_t legs = route.waypoints.size();
    std::string text = "<?xml version=\"1.0\"?>\n"
                       "<!-- " + std::string(ScriptFile) + ": written by avstack-bench fly -->\n"
                       "<runscript name=\"avstack route\">\n"
                       "  <use aircraft=\"" + std::string(AircraftName) + "\" initialize=\"start\"/>\n"
                       "  <run start=\"0\" end=\"" + Number(FlightTimeLimitSeconds(route)) + "\" dt=\"" +
                       Number(FrameSeconds) + "\">\n"
                       "    <property value=\"0\">ap/leg</property>\n";
    // Events are tried in the order written: the last leg first, so that
    // one frame never ends two legs (its waypoint distance is the frame
    // before's).
    text += "    <event name=\"the end\">\n" + LegEnds(legs) +
            "      <set name=\"simulation/terminate\" value=\"1\"/>\n"
            "    </event>\n";
    for (std::size_t leg = legs - 1; leg >= 1; --leg)
        text += "    <event name=\"to " + route.waypoints[leg].name + "\">\n" + LegEnds(leg) +
                LegTargets(route, leg + 1) + "    </event>\n";
    text += "    <event name=\"start\">\n"
            "      <condition>simulation/sim-time-sec ge 0</condition>\n" +
            Set("ap/fuel-start-gal", route.start.fuel_gal);
    if (const std::optional<GlidePath> &glide = route.glide) {
        text += Set("ap/glide-lat-deg", glide->latitude_deg) + Set("ap/glide-lon-deg", glide->longitude_deg) +
                Set("ap/glide-alt-ft", glide->altitude_ft) + Set("ap/glide-course-rad", Radians(glide->course_deg)) +
                Set("ap/glide-tangent", std::tan(Radians(glide->angle_deg)));
    }
    text += LegTargets(route, 1) + "    </event>\n"
            "  </run>\n"
            "</runscript>\n";
    return text;
}

std::string OutputDirectivesText()
{
    // A relative name: JSBSim writes it in the folder it runs in.
    return "<?xml version=\"1.0\"?>\n"
           "<output name=\"" + std::string(FlightFile) + "\" type=\"CSV\" rate=\"" +
           std::to_string(RowsPerSecond) + "\">\n"
           "  <property>position/lat-geod-deg</property>\n"
           "  <property>position/long-gc-deg</property>\n"
           "  <property>position/h-sl-ft</property>\n"
           "  <property>attitude/psi-deg</property>\n"
           "  <property>velocities/vg-fps</property>\n"
           "  <property>ap/fuel-flow-gph</property>\n"
           "  <property>ap/fuel-gal</property>\n"
           "  <property>ap/leg</property>\n"
           "</output>\n";
}

void WriteRunFolder(const Route &route, const std::filesystem::path &folder)
{
    std::filesystem::path aircraft = folder / "aircraft" / AircraftName;
    std::error_code error;
    std::filesystem::create_directories(aircraft, error);
    if (error)
        throw std::runtime_error("cannot make the folder " + aircraft.string() + ": " + error.message());
    WriteFile(aircraft / (std::string(AircraftName) + ".xml"), std::string(AircraftText()));
    WriteFile(aircraft / "start.xml", InitializationText(route));
    WriteFile(folder / ScriptFile, ScriptText(route));
    WriteFile(folder / OutputDirectivesFile, OutputDirectivesText());
}

} // namespace bench::flight
