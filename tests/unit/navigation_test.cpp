// Navaid tables and tracks as their files give them, the earth's geometry,
// the radios' readings from positions and a track played on a bench.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "bench/bench.h"
#include "bench/navigation/earth.h"
#include "bench/navigation/navaid_reader.h"
#include "bench/navigation/radio_readings.h"
#include "bench/navigation/track_playback.h"
#include "bench/navigation/track_reader.h"
#include "bench/scenario/parser.h"
#include "bench/scenario/runner.h"

#include "bench/drawing/picture_renderer.h"
#include "bench/live/session/session.h"

namespace bench::navigation {
namespace {

std::string ErrorOf(const std::function<void()> &read)
{
    try {
        read();
    } catch (const std::exception &error) {
        return error.what();
    }
    return "(no error)";
}

const std::string Header = "I\n810 Version - a test\n";

// ---------------------------------------------------------------------------
// nav.dat
// ---------------------------------------------------------------------------

TEST(NavaidReader, ReadsTheBenchsOwnTable)
{
    auto table = ReadNavaidFile(std::filesystem::path(AVSTACK_SOURCE_DIR) / "bench/scenario/flights/navaids.dat");
    ASSERT_EQ(table->All().size(), 9u);
    const Navaid &ndb = table->All()[0];
    EXPECT_EQ(ndb.type, NavaidType::Ndb);
    EXPECT_EQ(ndb.frequency_kilohertz, 385); // NDBs are listed in kHz
    EXPECT_EQ(ndb.ident, "AV");
    EXPECT_EQ(ndb.name, "AVISTON NDB");
    const Navaid &glideslope = table->All()[4];
    EXPECT_EQ(glideslope.type, NavaidType::Glideslope);
    EXPECT_EQ(glideslope.course_or_variation, 300360.0);
    EXPECT_EQ(glideslope.name, "XAVS 36 GS");
    ASSERT_EQ(table->DmesOn(113400).size(), 1u); // 11340: tens of kHz
    EXPECT_EQ(table->DmesOn(113400)[0].navaid->ident, "AVS");
    ASSERT_EQ(table->DmesOn(110300).size(), 1u);
    EXPECT_EQ(table->DmesOn(110300)[0].navaid->name, "XAVS 36 DME-ILS");
    EXPECT_TRUE(table->DmesOn(115500).empty());
    EXPECT_EQ(table->MarkersNear(47.4, 0.01).size(), 2u); // the middle and inner markers
    EXPECT_EQ(table->MarkersNear(47.4, 0.1).size(), 3u);
}

TEST(NavaidReader, TakesLaterVersionsCrlfBlankLinesAndSkipsTheirNewTypes)
{
    auto table = ParseNavaids("A\r\n1100 Version\r\n\r\n3 47.5 8.0 20 11340 130 2.0 AVS ED EDXX AVISTON VOR\r\n"
                              "14 47.5 8.0 20 0 0 0 R36 EDXX 36 FPAP\r\n99\r\nanything after the end\n",
                              "later.dat");
    ASSERT_EQ(table->All().size(), 1u);
    EXPECT_EQ(table->All()[0].name, "ED EDXX AVISTON VOR");
}

TEST(NavaidReader, BadRowsAreToldByFileLineAndReason)
{
    struct Case {
        std::string text;
        const char *error;
    };
    const Case cases[] = {
        {"", "t.dat:1: the file ends before its version line"},
        {"X\n810\n99\n", "t.dat:1: a navaid file starts with a line 'I' or 'A', got 'X'"},
        {"I\n740 Version\n99\n", "t.dat:2: the second line starts with the file's version, 810 or later, got '740'"},
        {"I\nVersion 810\n99\n",
         "t.dat:2: the second line starts with the file's version, 810 or later, got 'Version'"},
        {Header + "3 47.5 8.0 20 11340 130 2.0 AVS AVISTON\n",
         "t.dat:4: the file ends without its closing line '99': is it cut short?"},
        {Header + "10 47.5 8.0 20 11340 130 2.0 AVS X\n99\n",
         "t.dat:3: the row type must be 2 to 9, 12 or 13 (or 99 to close the file), got '10'"},
        {Header + "3 47.5 8.0 20 11340 130 2.0\n99\n",
         "t.dat:3: a row has at least 8 columns (type, latitude, longitude, elevation, frequency, range, course or "
         "variation, ident), got 7"},
        {Header + "3 97.5 8.0 20 11340 130 2.0 AVS X\n99\n",
         "t.dat:3: the latitude must be a number from -90 to 90, got '97.5'"},
        {Header + "3 47.5 east 20 11340 130 2.0 AVS X\n99\n",
         "t.dat:3: the longitude must be a number from -180 to 180, got 'east'"},
        {Header + "3 47.5 8.0 nan 11340 130 2.0 AVS X\n99\n",
         "t.dat:3: the elevation in feet must be a number from -2000 to 30000, got 'nan'"},
        {Header + "3 47.5 8.0 20 113.40 130 2.0 AVS X\n99\n",
         "t.dat:3: the frequency must be a whole number, got '113.40'"},
        {Header + "3 47.5 8.0 20 11340 -5 2.0 AVS X\n99\n",
         "t.dat:3: the range in NM must be a number from 0 to 10000, got '-5'"},
        {Header + "3 47.5 8.0 20 11340 130 2.0 AVS X\n3 1 2 3 4 5 6\x1b[31m\n99\n",
         "t.dat:4: a row has at least 8 columns (type, latitude, longitude, elevation, frequency, range, course or "
         "variation, ident), got 7"},
        {Header + "3 47.5 8.0 20 11340 130 \x1b[2J AVS X\n99\n",
         "t.dat:3: the course or variation must be a number from -1000000000 to 1000000000, got '?[2J'"},
    };
    for (const Case &test : cases)
        EXPECT_EQ(ErrorOf([&] { ParseNavaids(test.text, "t.dat"); }), test.error) << test.text;
}

// A scratch folder of this test's own.
class NavigationFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = std::filesystem::temp_directory_path() /
                ("avstack-navigation-" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    std::filesystem::path Write(const std::string &name, const std::string &bytes)
    {
        std::ofstream(root_ / name, std::ios::binary) << bytes;
        return root_ / name;
    }

    std::filesystem::path root_;
};

std::string Gzipped(const std::string &text)
{
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&stream, static_cast<uLong>(text.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

TEST_F(NavigationFiles, AGzipTableIsReadAsItsTextAndADamagedOneIsTold)
{
    std::string text = Header + "12 47.5 8.0 20 11340 130 0.0 AVS AVISTON DME\n99\n";
    std::string packed = Gzipped(text);
    EXPECT_EQ(ReadNavaidFile(Write("nav.dat.gz", packed))->All().size(), 1u);

    std::filesystem::path cut = Write("cut.dat.gz", packed.substr(0, packed.size() - 12));
    EXPECT_EQ(ErrorOf([&] { ReadNavaidFile(cut); }), cut.string() + ": its gzip data is cut short");
    std::string broken = packed;
    broken[broken.size() - 6] ^= 0x55; // the trailer's check sum
    std::filesystem::path damaged = Write("damaged.dat.gz", broken);
    EXPECT_EQ(ErrorOf([&] { ReadNavaidFile(damaged); }), damaged.string() + ": its gzip data is damaged");

    // A small file that inflates past the bound is refused once the bound is met, not inflated whole.
    std::filesystem::path bomb = Write("bomb.dat.gz", Gzipped(std::string(NavaidFileKind.most_bytes + 1, ' ')));
    EXPECT_LT(std::filesystem::file_size(bomb), 1u << 20);
    EXPECT_EQ(ErrorOf([&] { ReadNavaidFile(bomb); }),
              bomb.string() + ": larger than 64 MiB; a table of the whole world is a few megabytes (once inflated)");
}

TEST_F(NavigationFiles, AFileThatIsNoneIsToldAsEveryReaderTellsIt)
{
    EXPECT_EQ(ErrorOf([&] { ReadNavaidFile(root_ / "none.dat"); }),
              "cannot read the navaid file " + (root_ / "none.dat").string() + ": no such file");
    EXPECT_EQ(ErrorOf([&] { ReadTrackFile(root_); }),
              "cannot read the track file " + root_.string() + ": it is a folder, not a file");
}

// ---------------------------------------------------------------------------
// Tracks
// ---------------------------------------------------------------------------

TEST(TrackReader, BadLinesAreToldByFileLineAndReason)
{
    struct Case {
        const char *text;
        const char *error;
    };
    const Case cases[] = {
        {"", "t.csv: a track's first line names its columns: time_s,lat_deg,lon_deg,alt_ft,..."},
        {"time_s,lat_deg,lon_deg,alt_ft\n", "t.csv: the track has no rows below its header"},
        {"time_s,lat_deg,lon_deg\n0,1,2\n",
         "t.csv:1: the first line names the columns, and time_s, lat_deg, lon_deg and alt_ft are needed; alt_ft is "
         "missing"},
        {"time_s,lat_deg,lon_deg,alt_ft,ground_speed_kts\n",
         "t.csv:1: unknown column 'ground_speed_kts'; did you mean ground_speed_kt? (the columns are time_s, "
         "lat_deg, lon_deg, alt_ft, heading_deg, ground_speed_kt, fuel_flow_gph and fuel_gal)"},
        {"time_s,lat_deg,lat_deg,alt_ft\n", "t.csv:1: the column lat_deg is named twice"},
        {"time_s,lat_deg,lon_deg,alt_ft\n0,47,8\n", "t.csv:2: a row has a value for each of the 4 columns, got 3"},
        {"time_s,lat_deg,lon_deg,alt_ft\n0,47,8,3000\n\n0.5,47,8,\n", "t.csv:4: alt_ft must be a number, got ''"},
        {"time_s,lat_deg,lon_deg,alt_ft\n0,47,8,3000\n0,47,8,3000\n",
         "t.csv:3: time_s must rise from row to row: 0 comes after 0"},
        {"lat_deg,time_s,lon_deg,alt_ft\n47,1,8,3000\n47,0.5,8,3000\n",
         "t.csv:3: time_s must rise from row to row: 0.5 comes after 1"},
        {"time_s,lat_deg,lon_deg,alt_ft\n0,-91,8,3000\n", "t.csv:2: lat_deg must be from -90 to 90, got '-91'"},
        {"time_s,lat_deg,lon_deg,alt_ft\n0,47,8,inf\n", "t.csv:2: alt_ft must be a number, got 'inf'"},
        {"time_s,lat_deg,lon_deg,alt_ft,fuel_gal\n0,47,8,3000,-1\n",
         "t.csv:2: fuel_gal must be from 0 to 1000000, got '-1'"},
        {"time_s,lat_deg,lon_deg,alt_ft,heading_deg\n0,47,8,3000,0x10\n",
         "t.csv:2: heading_deg must be a number, got '0x10'"},
    };
    for (const Case &test : cases)
        EXPECT_EQ(ErrorOf([&] { ParseTrack(test.text, "t.csv"); }), test.error) << test.text;
}

TEST(Track, InterpolatesBetweenRowsAndTakesTheGroundSpeedFromThePositionsWhereNotGiven)
{
    // One minute of arc north in 60 s: a great circle of 1.0006 NM on the mean sphere, so 60.04 knots.
    auto track = ParseTrack(" time_s , lat_deg,lon_deg,alt_ft,fuel_gal\r\n0,47,8,1000,40\r\n"
                            "60,47.0166666667,8,2000,39\r\n120,47.0166666667,8,2000,38\r\n",
                            "t.csv");
    std::size_t hint = 0;
    TrackPoint middle = track->At(30, hint);
    EXPECT_NEAR(middle.position.latitude_degrees, 47.00833333, 1e-8);
    EXPECT_DOUBLE_EQ(middle.position.altitude_feet, 1500);
    EXPECT_NEAR(middle.ground_speed_knots, 60.04, 0.01);
    EXPECT_DOUBLE_EQ(*middle.fuel_gallons, 39.5);
    EXPECT_FALSE(middle.fuel_flow_gallons_per_hour);
    EXPECT_NEAR(track->At(90, hint).ground_speed_knots, 0.0, 1e-9); // standing still
    EXPECT_EQ(hint, 1u);
    // Back in time from the hint, and past either end: held at the end rows.
    EXPECT_DOUBLE_EQ(track->At(15, hint).position.altitude_feet, 1250);
    EXPECT_DOUBLE_EQ(track->At(-5, hint).position.altitude_feet, 1000);
    EXPECT_DOUBLE_EQ(*track->At(500, hint).fuel_gallons, 38);
}

TEST(Track, CrossesTheAntimeridianTheShortWay)
{
    auto track = ParseTrack("time_s,lat_deg,lon_deg,alt_ft,ground_speed_kt\n0,0,179.5,0,100\n10,0,-179.5,0,200\n",
                            "t.csv");
    std::size_t hint = 0;
    EXPECT_NEAR(std::fabs(track->At(5, hint).position.longitude_degrees), 180.0, 1e-9);
    EXPECT_NEAR(track->At(7.5, hint).position.longitude_degrees, -179.75, 1e-9);
    EXPECT_DOUBLE_EQ(track->At(7.5, hint).ground_speed_knots, 175); // the column's, interpolated
}

// ---------------------------------------------------------------------------
// Geometry and readings
// ---------------------------------------------------------------------------

TEST(Earth, DistancesHorizonAndCones)
{
    GeodeticPoint station{47.5, 8.0, 20};
    // A degree of latitude along the mean sphere: 60.04 NM; of longitude at 60°, half as far.
    EXPECT_NEAR(GreatCircleNauticalMiles({0, 0, 0}, {1, 0, 0}), 60.04, 0.005);
    EXPECT_NEAR(GreatCircleNauticalMiles({60, 10, 0}, {60, 11, 0}), 30.02, 0.005);
    EXPECT_NEAR(GreatCircleNauticalMiles({0, 0, 0}, {0, 180, 0}), 10807.3, 0.1); // half the way round
    // Straight up, the slant range is the height; along the ground at the same height, about the great circle.
    EXPECT_NEAR(SlantRangeNauticalMiles(EarthCentred(station), EarthCentred({47.5, 8.0, 6096})),
                (6096 - 20) * MetresPerFoot / MetresPerNauticalMile, 1e-9);
    EXPECT_NEAR(SlantRangeNauticalMiles(EarthCentred({47.4, 8.0, 0}), EarthCentred({47.5, 8.0, 0})), 6.0, 0.01);
    EXPECT_DOUBLE_EQ(RadioHorizonNauticalMiles(10000), 123.0);
    EXPECT_DOUBLE_EQ(RadioHorizonNauticalMiles(-50), 0.0);
    // 1000 ft over a beacon a cone of tangent 1 reaches 1000 ft out (0.00274° of latitude is 1000 ft).
    EXPECT_TRUE(InsideMarkerCone(station, 1.0, {47.5027, 8.0, 1020}));
    EXPECT_FALSE(InsideMarkerCone(station, 1.0, {47.5028, 8.0, 1020}));
    EXPECT_FALSE(InsideMarkerCone(station, 1.0, {47.5, 8.0, 10})); // below the beacon
}

std::shared_ptr<const NavaidTable> TwoStationsOnOneFrequency()
{
    return ParseNavaids(Header + "12 47.5 8.0 0 11340 40 0.0 NEAR NEAR DME\n"
                                 "13 48.5 8.0 0 11340 200 0.0 FAR FAR DME\n"
                                 "12 47.5 8.0 0 11030 18 0.4 IXX XX 36 DME-ILS\n"
                                 "7 47.0 8.0 0 0 0 360.0 ---- XX 36 OM\n"
                                 "9 47.02 8.0 0 0 0 360.0 ---- XX 36 IM\n99\n",
                        "two.dat");
}

TEST(RadioReadings, TheNearestStationInRangeAndSightOnTheFrequencyIsRead)
{
    auto table = TwoStationsOnOneFrequency();
    struct Case {
        const char *name;
        GeodeticPoint aircraft;
        int32_t kilohertz;
        double distance; // -1: no reading
    };
    const Case cases[] = {
        {"near station", {47.6, 8.0, 5000}, 113400, 6.06},
        {"far one, the near out of its range", {48.2, 8.0, 5000}, 113400, 18.03},
        {"the near one past its range: the far one", {46.8, 8.0, 10000}, 113400, 102.09},
        {"nothing on the frequency", {47.6, 8.0, 5000}, 113450, -1},
        {"below the radio horizon of both", {47.9, 8.0, 50}, 113400, -1},
        {"just above the near one's horizon", {47.6, 8.0, 40}, 113400, 6.0},
        {"a DME with a bias of 0.4 NM", {47.6, 8.0, 5000}, 110300, 5.66},
        {"the bias taken off no further than 0", {47.5, 8.0, 1000}, 110300, 0.0},
    };
    for (const Case &test : cases) {
        DmeReading reading = ReadDme(*table, test.kilohertz, test.aircraft, test.aircraft, 1.0);
        if (test.distance < 0) {
            EXPECT_EQ(reading.distance_nautical_miles, -1.0) << test.name;
        } else {
            EXPECT_NEAR(reading.distance_nautical_miles, test.distance, 0.02) << test.name;
        }
        EXPECT_EQ(reading.speed_knots, 0.0) << test.name; // standing still
    }
}

TEST(RadioReadings, TheSpeedIsTheRateOfChangeOfTheSlantRange)
{
    auto table = TwoStationsOnOneFrequency();
    // A second apart, 1/60 NM closer along the ground: 60 knots; abeam at 5000 ft above, slower.
    GeodeticPoint now{47.4, 8.0, 1000}, before{47.4 + 1.0 / 3600, 8.0, 1000};
    EXPECT_NEAR(ReadDme(*table, 113400, now, before, 1.0).speed_knots, 60.0, 0.2);
    DmeReading overhead = ReadDme(*table, 113400, {47.5, 8.0, 5000}, {47.5 + 1.0 / 3600, 8.0, 5000}, 1.0);
    EXPECT_NEAR(overhead.distance_nautical_miles, 0.823, 0.001);
    EXPECT_LT(overhead.speed_knots, 1.0);
}

TEST(RadioReadings, AMarkerLampIsLitInsideItsConeTheNearestWhereTheyOverlap)
{
    auto table = TwoStationsOnOneFrequency();
    double outer = MarkerConeTangent(NavaidType::OuterMarker);
    double foot_in_degrees = MetresPerFoot / 111132.0; // of latitude, about
    EXPECT_EQ(MarkerLamp(*table, {47.0, 8.0, 3000}), 1);
    EXPECT_EQ(MarkerLamp(*table, {47.0 - 2900 * outer * foot_in_degrees, 8.0, 3000}), 1);
    EXPECT_EQ(MarkerLamp(*table, {47.0 - 3100 * outer * foot_in_degrees, 8.0, 3000}), 0);
    // 2000 ft north of the outer marker, in both cones (the inner one's reaches 7200 ft out): nearer the outer.
    EXPECT_EQ(MarkerLamp(*table, {47.0 + 2000 * foot_in_degrees, 8.0, 3000}), 1);
    EXPECT_EQ(MarkerLamp(*table, {47.0 + 2500 * foot_in_degrees, 8.0, 3000}), 3);
    EXPECT_EQ(MarkerLamp(*table, {47.02, 8.0, 3000}), 3);
    EXPECT_EQ(MarkerLamp(*table, {47.0, 8.0, -10}), 0);
    EXPECT_EQ(MarkerLamp(*table, {12.0, 8.0, 3000}), 0);
}

// ---------------------------------------------------------------------------
// A track played on a bench
// ---------------------------------------------------------------------------

TEST(TrackPlayback, FeedsTheGpsFuelDmeAndMarkerVariablesTickByTick)
{
    Bench bench(AVSTACK_MODULE_PATH);
    bench.Variables().SetNumber(0x1F, 12.3);
    bench.Variables().SetNumber(0x162, 2);
    // Due north at 6000 ft, at 60 knots by the positions, over the outer marker, a second a row.
    auto track = ParseTrack("time_s,lat_deg,lon_deg,alt_ft,fuel_flow_gph\n10,46.99,8,6000,9\n"
                            "11,46.990277778,8,6000,12\n12,46.990555556,8,6000,12\n",
                            "t.csv");
    TrackPlayback playback;
    playback.Start(bench, track);
    // Without a table the DME and marker are the scenario's.
    EXPECT_EQ(bench.Variables().Number(0x1F), 12.3);
    EXPECT_EQ(bench.Variables().Number(0x162), 2);
    EXPECT_NEAR(*bench.Simulation().Find("GPS WP DISTANCE"), 2.0 / 60 * 1.0006, 1e-4);
    EXPECT_NEAR(*bench.Simulation().Find("GPS GROUND SPEED"), 60.04, 0.01);
    EXPECT_EQ(*bench.Simulation().Find("GPS IS ACTIVE WAY POINT"), 1.0);
    EXPECT_EQ(bench.Variables().Number(0x89), 9);
    EXPECT_EQ(bench.Variables().Number(0x8A), 54);

    playback.SetNavaids(TwoStationsOnOneFrequency());
    bench.Variables().SetCoded(0x18, 0x1340); // NAV1 on the DMEs' 113.40
    bench.Variables().SetCoded(0x1B, 0x0800); // NAV2 on 108.00: nothing
    for (int tick = 1; tick <= 9; ++tick)
        playback.Apply(bench);
    EXPECT_NEAR(bench.Variables().Number(0x89), 10.5, 1e-9); // half a second in
    EXPECT_NEAR(bench.Variables().Number(0x1F), 30.7, 0.1);  // NEAR is out of its range: FAR
    EXPECT_NEAR(bench.Variables().Number(0x20), 60.0, 0.5);
    EXPECT_EQ(bench.Variables().Number(0x23), -1.0);
    EXPECT_EQ(bench.Variables().Number(0x24), 0.0);
    EXPECT_EQ(bench.Variables().Number(0x162), 1); // within the outer marker's cone, 6000 ft above it
    bench.Variables().SetCoded(0x1B, 0x1340); // tuned between two ticks: read at the next
    playback.Apply(bench);
    EXPECT_EQ(bench.Variables().Number(0x23), bench.Variables().Number(0x1F));
    for (int tick = 11; tick <= 36; ++tick)
        playback.Apply(bench);
    EXPECT_FALSE(playback.Playing()); // the last row, 2 s in, ended it
    EXPECT_NEAR(*bench.Simulation().Find("GPS WP DISTANCE"), 0.0, 1e-9);
    bench.Variables().SetNumber(0x1F, 5);
    playback.Apply(bench);
    EXPECT_EQ(bench.Variables().Number(0x1F), 5); // nothing more is set
}

// ---------------------------------------------------------------------------
// Scenario lines
// ---------------------------------------------------------------------------

TEST(NavigationLines, AFileIsNamedInTheScenariosFolderOrBelowIt)
{
    for (const char *line : {"navaids \"/etc/nav.dat\"", "track ../t.csv", "track \"a\\\\t.csv\"", "navaids \"\""}) {
        std::string error = ErrorOf([&] { ParseScenario(line, "s.scn"); });
        EXPECT_NE(error.find("s.scn:1: a "), std::string::npos) << error;
        EXPECT_NE(error.find("is read from the scenario's folder or below it"), std::string::npos) << error;
    }
    EXPECT_EQ(ErrorOf([&] { ParseScenario("track", "s.scn"); }), "s.scn:1: 'track' needs FILE");
    EXPECT_EQ(ErrorOf([&] { ParseScenario("navaids a.dat b.dat", "s.scn"); }),
              "s.scn:1: 'navaids a.dat' takes nothing more, got 'b.dat'");
}

TEST_F(NavigationFiles, ABadRowIsToldWhereTheScenarioNamesItAndWhereItIs)
{
    Write("bad.dat", Header + "3 47.5 8.0 20 11340 130 2.0\n99\n");
    Write("t.csv", "time_s,lat_deg,lon_deg,alt_ft\n0,47.6,8,3000\n1,47.6,8,3000\n");
    Write("good.dat", Header + "12 47.5 8.0 20 11340 130 0.0 AVS AVISTON DME\n99\n");
    std::filesystem::path scenario = Write("s.scn", "token 0x18 0x1340\nplace RadioDME\ntrack \"t.csv\"\n"
                                                    "navaids \"good.dat\"\ntick\n"
                                                    "expect RadioDME string 0 text \"  6.0 NM\"\nnavaids bad.dat\n");
    std::ostringstream out, errors;
    EXPECT_EQ(RunScenarioFiles(AVSTACK_MODULE_PATH, {scenario}, out, errors), 2);
    EXPECT_EQ(errors.str(), scenario.string() + ":7: " + (root_ / "bad.dat").string() +
                                ":3: a row has at least 8 columns (type, latitude, longitude, elevation, frequency, "
                                "range, course or variation, ident), got 7\n");
    EXPECT_EQ(out.str().find("expected"), std::string::npos) << out.str();
}

// `clear track`: the readings it set last stay, and a value set after it is not overwritten at the next tick.
TEST_F(NavigationFiles, ClearTrackEndsTheTrackWhereItIs)
{
    Write("good.dat", Header + "12 47.5 8.0 20 11340 130 0.0 AVS AVISTON DME\n99\n");
    Write("t.csv", "time_s,lat_deg,lon_deg,alt_ft\n0,47.4,8,1000\n60,47.45,8,1000\n");
    std::filesystem::path scenario =
        Write("s.scn", "token 0x18 0x1340\nplace RadioDME\nnavaids good.dat\ntrack t.csv\ntick 18\n"
                       "clear track\ntick 18\nexpect RadioDME string 0 text \"  5.9 NM\"\n" // held: 5.96 NM, read after 1 s
                       "token 0x1F 3\ntick 18\nexpect RadioDME string 0 text \"  3.0 NM\"\n");
    std::ostringstream out, errors;
    EXPECT_EQ(RunScenarioFiles(AVSTACK_MODULE_PATH, {scenario}, out, errors), 0) << out.str() << errors.str();
}

TEST_F(NavigationFiles, ALinkOutOfTheScenariosFolderIsNotFollowed)
{
    std::filesystem::create_directories(root_ / "Scenario");
    std::filesystem::path outside = Write("secret.csv", "time_s,lat_deg,lon_deg,alt_ft\n0,1,2,3\n");
    std::error_code error;
    std::filesystem::create_symlink(outside, root_ / "Scenario" / "t.csv", error);
    if (error)
        GTEST_SKIP() << "this system makes no symbolic links here: " << error.message();
    std::filesystem::path scenario = Write("Scenario/s.scn", "track t.csv\n");
    std::ostringstream out, errors;
    EXPECT_EQ(RunScenarioFiles(AVSTACK_MODULE_PATH, {scenario}, out, errors), 2);
    EXPECT_EQ(errors.str(), scenario.string() +
                                ":1: the track \"t.csv\" leads out of the scenario's folder through a link; it is "
                                "read from inside it\n");
}

// serve --navaids --track: the track moves on with the live panel's clock, and Reset flies it again.
TEST(NavigationLive, TheLivePanelFliesTheTrackWithItsClock)
{
    std::filesystem::path source(AVSTACK_SOURCE_DIR);
    live::SessionSettings settings;
    settings.module = AVSTACK_MODULE_PATH;
    settings.pictures.resource_script = drawing::DefaultResourceScript();
    settings.paused = true;
    settings.start = {"token 0x18 0x1340\nplace RadioDME\n", "start.scn"};
    settings.navigation = {ReadNavaidFile(source / "bench/scenario/flights/navaids.dat"),
                           ReadTrackFile(source / "tests/navigation/north_over_the_markers.csv")};
    live::ChangeFeed feed;
    live::PictureShelf shelf;
    live::Session session(settings, feed, shelf);
    EXPECT_NEAR(session.GetBench().Variables().Number(0x1F), 10.012, 0.001); // the first row, at once
    session.RunTicks(18);
    EXPECT_NEAR(session.GetBench().Variables().Number(0x1F), 9.979, 0.001);
    session.Reset();
    EXPECT_NEAR(session.GetBench().Variables().Number(0x1F), 10.012, 0.001);
}

// The plan view's answer: a long track thinned, only the stations near it,
// and the DME NAV1 receives, none when its station is out of range.
TEST(NavigationLive, ThePlanSendsTheTrackThinnedTheStationsNearItAndTheReceivedDme)
{
    std::string rows = "time_s,lat_deg,lon_deg,alt_ft\n";
    for (int second = 0; second <= 5000; ++second)
        rows += std::to_string(second) + "," + std::to_string(47.0 + second * 0.00005) + ",8,3000\n";
    live::SessionSettings settings;
    settings.module = AVSTACK_MODULE_PATH;
    settings.pictures.resource_script = drawing::DefaultResourceScript();
    settings.paused = true;
    settings.start = {"token 0x18 0x1340\nplace RadioDME\n", "start.scn"};
    settings.navigation = {ParseNavaids(Header + "12 47.1 8.0 20 11340 40 0.0 NEAR NEAR DME\n"
                                                 "12 47.1 8.0 20 11030 2 0.0 SHORT SHORT DME\n"
                                                 "3 -33.9 151.2 20 11340 130 0.0 FAR FAR VOR\n99\n",
                                        "t.dat"),
                           ParseTrack(rows, "t.csv")};
    live::ChangeFeed feed;
    live::PictureShelf shelf;
    live::Session session(settings, feed, shelf);
    nlohmann::json plan = session.Plan();
    EXPECT_LE(plan["track"].size(), 601u);
    EXPECT_GT(plan["track"].size(), 500u);
    EXPECT_EQ(plan["track"].back(), nlohmann::json::array({47.25, 8.0})); // the end, always
    std::vector<std::string> idents;
    for (const nlohmann::json &station : plan["stations"])
        idents.push_back(station["ident"]);
    EXPECT_EQ(idents, (std::vector<std::string>{"NEAR", "SHORT"}));
    EXPECT_EQ(plan["aircraft"]["lat"], 47.0);
    EXPECT_EQ(plan["dme"]["ident"], "NEAR");
    EXPECT_NEAR(plan["dme"]["distance_nm"].get<double>(), 6.0, 0.05);
    session.SetControl("nav1_active", 110.30); // SHORT reaches 2 NM: not here
    session.RunTicks(1);
    EXPECT_TRUE(session.Plan()["dme"].is_null());
}

} // namespace
} // namespace bench::navigation
