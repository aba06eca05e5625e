// A table of radio navigation stations as a nav.dat file lists them, with
// what the readings ask of it: the DMEs on a frequency, the marker beacons
// near a point.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/navigation/earth.h"

namespace bench::navigation {

// nav.dat's row types, by their numbers.
enum class NavaidType : int {
    Ndb = 2,
    Vor = 3,
    Localizer = 4,        // of an ILS
    LocalizerAlone = 5,   // a localizer without a glideslope (LOC, LDA, SDF)
    Glideslope = 6,
    OuterMarker = 7,
    MiddleMarker = 8,
    InnerMarker = 9,
    PairedDme = 12,       // with a VOR or a localizer, on its frequency
    StandaloneDme = 13,
};

struct Navaid {
    NavaidType type;
    GeodeticPoint position;     // altitude: the station's elevation
    int32_t frequency_kilohertz; // NDBs in kHz as listed, the rest listed in tens of kHz
    double range_nautical_miles;
    double course_or_variation;  // the column's number as listed: a course, a variation or a DME's bias
    std::string ident;
    std::string name;            // the rest of the row
};

class NavaidTable {
public:
    explicit NavaidTable(std::vector<Navaid> navaids);
    NavaidTable(const NavaidTable &) = delete; // its indexes point into its rows
    NavaidTable &operator=(const NavaidTable &) = delete;

    std::span<const Navaid> All() const { return navaids_; }

    // A DME with its position worked out once, for the range on every tick.
    struct Dme {
        const Navaid *navaid;
        EarthCentredPoint position;
    };
    // The DMEs (paired or alone) whose paired frequency is `kilohertz`, by
    // latitude; those that might reach `latitude_degrees`, when it is given.
    std::span<const Dme> DmesOn(int32_t kilohertz) const;
    std::span<const Dme> DmesOn(int32_t kilohertz, double latitude_degrees) const;

    // The marker beacons within `degrees` of latitude of `latitude_degrees`.
    std::span<const Navaid *const> MarkersNear(double latitude_degrees, double degrees) const;

private:
    std::vector<Navaid> navaids_;
    struct Channel {
        std::vector<Dme> dmes;          // by latitude
        double widest_reach_degrees = 0; // of latitude, of the longest range among them
    };
    std::unordered_map<int32_t, Channel> dmes_;
    std::vector<const Navaid *> markers_; // by latitude
};

} // namespace bench::navigation
