#!/usr/bin/env python3
"""Writes a track flown straight due north at a steady height and speed, as
the bench's `track` lines read it: the CI's track over the small navaid
table's outer marker and VOR-DME (tests/navigation/north_over_the_markers.csv
is its output with the defaults).

    tests/tools/straight_track.py > tests/navigation/north_over_the_markers.csv
"""

import argparse
import math

# WGS-84: the north-south distance a latitude step covers is the meridian's
# radius of curvature at that latitude.
SEMI_MAJOR_AXIS_M = 6378137.0
FLATTENING = 1 / 298.257223563
ECCENTRICITY_SQUARED = FLATTENING * (2 - FLATTENING)
METRES_PER_NM = 1852.0


def meridian_radius_m(latitude_deg):
    sine = math.sin(math.radians(latitude_deg))
    return SEMI_MAJOR_AXIS_M * (1 - ECCENTRICITY_SQUARED) / (1 - ECCENTRICITY_SQUARED * sine * sine) ** 1.5


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--station-lat", type=float, default=47.45, help="the station it flies to (AVS)")
    parser.add_argument("--nm-south", type=float, default=10.0, help="how far south of the station it starts")
    parser.add_argument("--lon", type=float, default=8.0)
    parser.add_argument("--alt-ft", type=float, default=3000.0)
    parser.add_argument("--speed-kt", type=float, default=120.0)
    parser.add_argument("--seconds", type=int, default=360, help="how long it flies")
    parser.add_argument("--every", type=int, default=2, help="seconds between rows")
    parser.add_argument("--fuel-gal", type=float, default=40.0, help="on board at the start")
    parser.add_argument("--fuel-flow-gph", type=float, default=9.5)
    arguments = parser.parse_args()

    print("time_s,lat_deg,lon_deg,alt_ft,heading_deg,ground_speed_kt,fuel_flow_gph,fuel_gal")
    # Small steps along the meridian: south to the start, then north a row every `every` seconds.
    steps_per_second = 10
    metres_per_second = arguments.speed_kt * METRES_PER_NM / 3600
    latitude = arguments.station_lat
    steps_south = round(arguments.nm_south * METRES_PER_NM / metres_per_second * steps_per_second)
    for _ in range(steps_south):
        latitude -= math.degrees(metres_per_second / steps_per_second / meridian_radius_m(latitude))
    for second in range(arguments.seconds + 1):
        if second % arguments.every == 0:
            fuel = arguments.fuel_gal - arguments.fuel_flow_gph * second / 3600
            print(f"{second},{latitude:.8f},{arguments.lon:.8f},{arguments.alt_ft:g},0,{arguments.speed_kt:g},"
                  f"{arguments.fuel_flow_gph:g},{fuel:.4f}")
        for _ in range(steps_per_second):
            step = metres_per_second / steps_per_second
            latitude += math.degrees(step / meridian_radius_m(latitude))


if __name__ == "__main__":
    main()
