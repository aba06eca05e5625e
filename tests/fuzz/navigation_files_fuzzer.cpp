// Navaid tables and tracks on arbitrary bytes: the first byte picks the
// reader ('T' a track, anything else a navaid table).
// A problem must be a DataFileError naming the file; a table that reads is
// flown over, and a track that reads is played across it at 18 points a
// second, every reading finite: a DME's distance -1 or at least 0, its speed
// at least 0, a marker lamp 0 to 3.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bench/navigation/navaid_reader.h"
#include "bench/navigation/radio_readings.h"
#include "bench/navigation/track_reader.h"

namespace {

[[noreturn]] void Fault(const char *what, std::string_view detail)
{
    std::fprintf(stderr, "navigation fault: %s: %.*s\n", what, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

void CheckNamed(const std::string &message, std::string_view file)
{
    if (message.compare(0, file.size(), file) != 0 || message.size() <= file.size() + 2 ||
        message[file.size()] != ':')
        Fault("a message that does not start with the file's name", message);
}

void CheckReadings(const bench::navigation::NavaidTable &table, const bench::navigation::GeodeticPoint &now,
                   const bench::navigation::GeodeticPoint &earlier)
{
    for (const bench::navigation::Navaid &navaid : table.All()) {
        bench::navigation::DmeReading reading =
            bench::navigation::ReadDme(table, navaid.frequency_kilohertz, now, earlier, 1.0 / 18);
        bool no_reading = reading.distance_nautical_miles == -1.0 && reading.speed_knots == 0.0;
        if (!no_reading && !(std::isfinite(reading.distance_nautical_miles) &&
                             reading.distance_nautical_miles >= 0 && std::isfinite(reading.speed_knots) &&
                             reading.speed_knots >= 0))
            Fault("a DME reading that is no distance", navaid.ident);
    }
    int lamp = bench::navigation::MarkerLamp(table, now);
    if (lamp < 0 || lamp > 3)
        Fault("a marker lamp out of 0 to 3", std::to_string(lamp));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    std::string_view bytes(reinterpret_cast<const char *>(data) + 1, size - 1);
    static const auto stations = bench::navigation::ParseNavaids(
        "I\n810\n12 47.5 8.0 20 11340 130 0.0 AVS A\n7 47.33 8.0 20 0 0 360.0 ---- XAVS 36 OM\n99\n", "small.dat");
    if (data[0] == 'T') {
        std::shared_ptr<const bench::navigation::Track> track;
        try {
            track = bench::navigation::ParseTrack(bytes, "track.csv");
        } catch (const bench::navigation::DataFileError &error) {
            CheckNamed(error.what(), "track.csv");
            return 0;
        }
        double span = track->EndSeconds() - track->StartSeconds();
        std::size_t hint = 0;
        bench::navigation::GeodeticPoint earlier = track->At(track->StartSeconds(), hint).position;
        // At most 2000 points, evenly across it, and the ends.
        for (int step = 0; step <= 2000; ++step) {
            double seconds = track->StartSeconds() + span * step / 2000;
            bench::navigation::TrackPoint point = track->At(seconds, hint);
            const bench::navigation::GeodeticPoint &now = point.position;
            if (!std::isfinite(now.latitude_degrees) || std::fabs(now.latitude_degrees) > 90 ||
                !std::isfinite(now.longitude_degrees) || std::fabs(now.longitude_degrees) > 180 ||
                !std::isfinite(point.ground_speed_knots) || point.ground_speed_knots < 0)
                Fault("a point off the earth", std::to_string(seconds));
            CheckReadings(*stations, now, earlier);
            earlier = now;
        }
        return 0;
    }
    std::shared_ptr<const bench::navigation::NavaidTable> table;
    try {
        table = bench::navigation::ParseNavaids(bytes, "nav.dat");
    } catch (const bench::navigation::DataFileError &error) {
        CheckNamed(error.what(), "nav.dat");
        return 0;
    }
    for (double latitude : {-90.0, -47.0, 0.0, 47.33, 47.5, 90.0})
        for (double altitude : {-3000.0, 0.0, 3000.0, 60000.0})
            CheckReadings(*table, {latitude, 8.0, altitude}, {latitude + 0.001, 8.0, altitude});
    return 0;
}
