// Where things are on the earth and how far apart: the geometry the radios'
// readings are made of. docs/navigation.md states each formula and its source.
#pragma once

namespace bench::navigation {

inline constexpr double MetresPerNauticalMile = 1852.0;
inline constexpr double MetresPerFoot = 0.3048;
inline constexpr double SecondsPerHour = 3600.0;

// Latitude and longitude on WGS-84, altitude above mean sea level (taken as
// the ellipsoid: the geoid's few tens of metres change no reading here).
struct GeodeticPoint {
    double latitude_degrees = 0;
    double longitude_degrees = 0;
    double altitude_feet = 0;
};

// Earth-centred, earth-fixed coordinates in metres.
struct EarthCentredPoint {
    double x_metres = 0, y_metres = 0, z_metres = 0;
};

EarthCentredPoint EarthCentred(const GeodeticPoint &point);

// The straight line between two points, through the air: what a DME measures.
double SlantRangeNauticalMiles(const EarthCentredPoint &a, const EarthCentredPoint &b);

// Along the surface between two points' latitudes and longitudes, on a sphere
// of the earth's mean radius (haversine).
double GreatCircleNauticalMiles(const GeodeticPoint &a, const GeodeticPoint &b);

// How far a station on the ground is seen from `height_feet` above it: the
// radio horizon, 1.23 x the square root of the height in feet.
double RadioHorizonNauticalMiles(double height_feet);

// Whether `aircraft` is inside the upward cone over a marker beacon at
// `beacon`, whose sides stand `tangent_of_half_angle` out per unit of height.
bool InsideMarkerCone(const GeodeticPoint &beacon, double tangent_of_half_angle, const GeodeticPoint &aircraft);

} // namespace bench::navigation
