#include "bench/navigation/earth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace bench::navigation {

namespace {

// WGS-84's ellipsoid.
constexpr double SemiMajorAxisMetres = 6378137.0;
constexpr double Flattening = 1.0 / 298.257223563;
constexpr double EccentricitySquared = Flattening * (2.0 - Flattening);
// The IUGG's mean radius, for distances along the surface.
constexpr double MeanRadiusMetres = 6371008.8;

constexpr double Radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

} // namespace

EarthCentredPoint EarthCentred(const GeodeticPoint &point)
{
    double latitude = Radians(point.latitude_degrees), longitude = Radians(point.longitude_degrees);
    double height = point.altitude_feet * MetresPerFoot;
    double sine = std::sin(latitude), cosine = std::cos(latitude);
    // The radius of curvature in the prime vertical.
    double normal = SemiMajorAxisMetres / std::sqrt(1.0 - EccentricitySquared * sine * sine);
    return {.x_metres = (normal + height) * cosine * std::cos(longitude),
            .y_metres = (normal + height) * cosine * std::sin(longitude),
            .z_metres = (normal * (1.0 - EccentricitySquared) + height) * sine};
}

double SlantRangeNauticalMiles(const EarthCentredPoint &a, const EarthCentredPoint &b)
{
    double x = a.x_metres - b.x_metres, y = a.y_metres - b.y_metres, z = a.z_metres - b.z_metres;
    return std::sqrt(x * x + y * y + z * z) / MetresPerNauticalMile;
}

double GreatCircleNauticalMiles(const GeodeticPoint &a, const GeodeticPoint &b)
{
    double latitude_a = Radians(a.latitude_degrees), latitude_b = Radians(b.latitude_degrees);
    double half_latitude = std::sin((latitude_b - latitude_a) / 2.0);
    double half_longitude = std::sin(Radians(b.longitude_degrees - a.longitude_degrees) / 2.0);
    double haversine =
        half_latitude * half_latitude + std::cos(latitude_a) * std::cos(latitude_b) * half_longitude * half_longitude;
    double angle = 2.0 * std::asin(std::sqrt(std::min(1.0, haversine)));
    return angle * MeanRadiusMetres / MetresPerNauticalMile;
}

double RadioHorizonNauticalMiles(double height_feet) { return 1.23 * std::sqrt(std::max(0.0, height_feet)); }

bool InsideMarkerCone(const GeodeticPoint &beacon, double tangent_of_half_angle, const GeodeticPoint &aircraft)
{
    double height_feet = aircraft.altitude_feet - beacon.altitude_feet;
    if (height_feet <= 0)
        return false;
    // The great circle is at least as long as its north-south share: a point
    // further north or south than the cone reaches is outside it.
    double reach_feet = height_feet * tangent_of_half_angle;
    double feet_per_degree = Radians(1.0) * MeanRadiusMetres / MetresPerFoot * 0.999;
    if (std::fabs(aircraft.latitude_degrees - beacon.latitude_degrees) * feet_per_degree > reach_feet)
        return false;
    double across_feet = GreatCircleNauticalMiles(beacon, aircraft) * MetresPerNauticalMile / MetresPerFoot;
    return across_feet <= reach_feet;
}

} // namespace bench::navigation
