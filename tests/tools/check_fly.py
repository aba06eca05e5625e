#!/usr/bin/env python3
"""Flies the shipped route with `avstack-bench fly` and holds the track to
what a scenario needs of it: the named columns, a row every 1/18 s, at least
1000 rows, and a path over each marker beacon of the navaid table at the
height of the glide path there. Then the committed track must be the one fly
writes, and a route of four right-angled turns (tests/flights/box.route)
must pass each of its waypoints in turn, at its altitude. Where JSBSim is
absent the test is skipped, saying why (exit 77).

    check_fly.py BENCH SOURCE_DIR SCRATCH_DIR
"""
import csv
import inspect
import math
import os
import subprocess
import sys

SKIPPED = 77
HEADER = ["time_s", "lat_deg", "lon_deg", "alt_ft", "heading_deg", "ground_speed_kt", "fuel_flow_gph", "fuel_gal"]
LEAST_ROWS = 1000
ROWS_PER_SECOND = 18
MARKER_TYPES = {"7": "outer", "8": "middle", "9": "inner"}
PASSING_NM = 0.2
FEET_PER_NM = 6076.115
# The route's glide path: through the threshold at 70 ft, 3 degrees.
THRESHOLD_LAT, THRESHOLD_ALT_FT, GLIDE_DEG = 47.4025, 70.0, 3.0
HEIGHT_TOLERANCE_FT = 60
SECONDS = 120


def skip(reason):
    # As GoogleTest tells a skip, which tests/tools/test_counts.py reads.
    print("%s:%d: Skipped\n%s" % (os.path.basename(__file__), inspect.currentframe().f_back.f_lineno, reason))
    sys.exit(SKIPPED)


def distance_nm(lat1, lon1, lat2, lon2):
    north = (lat2 - lat1) * 60
    east = (lon2 - lon1) * 60 * math.cos(math.radians((lat1 + lat2) / 2))
    return math.hypot(north, east)


def markers(navaids):
    found = []
    with open(navaids) as file:
        for line in file:
            fields = line.split()
            if fields and fields[0] in MARKER_TYPES:
                found.append((MARKER_TYPES[fields[0]], float(fields[1]), float(fields[2])))
    return found


def fly(bench, route, track):
    done = subprocess.run([bench, "fly", route, "--output", track], capture_output=True, text=True, timeout=SECONDS)
    if done.returncode == 2 and "scripts/jsbsim.sh" in done.stderr:
        skip("JSBSim is not installed: scripts/jsbsim.sh unpacks it")
    if done.returncode != 0:
        sys.exit("fly exited %d:\n%s%s" % (done.returncode, done.stdout, done.stderr))
    print(done.stdout.strip())
    with open(track, newline="") as file:
        rows = list(csv.reader(file))
    return rows[0], [[float(cell) for cell in row] for row in rows[1:]]


def waypoints(route):
    with open(route) as file:
        for line in file:
            words = line.split("#")[0].split()
            if words and words[0] == "waypoint":
                values = dict(zip(words[2::2], map(float, words[3::2])))
                yield words[1], values["lat"], values["lon"], values["alt_ft"]


def box_problems(bench, source, scratch):
    """Each waypoint passed in order, within 0.3 NM, at its altitude, the flight ending at the last."""
    route = os.path.join(source, "tests", "flights", "box.route")
    _, rows = fly(bench, route, os.path.join(scratch, "box.csv"))
    problems, start = [], 0
    for name, lat, lon, alt_ft in waypoints(route):
        index = min(range(start, len(rows)), key=lambda i: distance_nm(rows[i][1], rows[i][2], lat, lon))
        miles = distance_nm(rows[index][1], rows[index][2], lat, lon)
        print("box: %s passed %.3f NM from it at %.0f ft, %.1f s in" % (name, miles, rows[index][3], rows[index][0]))
        if miles > 0.3 or abs(rows[index][3] - alt_ft) > 100:
            problems.append("box: %s passed %.3f NM off at %.0f ft, not within 0.3 NM at %.0f ft"
                            % (name, miles, rows[index][3], alt_ft))
        start = index
    if start < len(rows) - 5 * ROWS_PER_SECOND:
        problems.append("box: the flight went on %.0f s past its last waypoint" % (rows[-1][0] - rows[start][0]))
    return problems


def main():
    bench, source, scratch = sys.argv[1:4]
    flights = os.path.join(source, "bench", "scenario", "flights")
    os.makedirs(scratch, exist_ok=True)
    track = os.path.join(scratch, "xavs_ils36.csv")
    header, rows = fly(bench, os.path.join(flights, "xavs_ils36.route"), track)
    problems = []
    if header != HEADER:
        problems.append("header %s, not %s" % (header, HEADER))
    if len(rows) < LEAST_ROWS:
        problems.append("%d rows, fewer than %d" % (len(rows), LEAST_ROWS))
    for index, row in enumerate(rows):
        if abs(row[0] - index / ROWS_PER_SECOND) > 1e-6:
            problems.append("row %d at %s s, not %.6f s" % (index + 1, row[0], index / ROWS_PER_SECOND))
            break
    for name, lat, lon in markers(os.path.join(flights, "navaids.dat")):
        nearest = min(rows, key=lambda row: distance_nm(row[1], row[2], lat, lon))
        miles = distance_nm(nearest[1], nearest[2], lat, lon)
        glide_ft = THRESHOLD_ALT_FT + (THRESHOLD_LAT - lat) * 60 * FEET_PER_NM * math.tan(math.radians(GLIDE_DEG))
        print("the %s marker: passed %.3f NM from it at %.0f ft (the glide path there: %.0f ft), %.1f s in"
              % (name, miles, nearest[3], glide_ft, nearest[0]))
        if miles > PASSING_NM:
            problems.append("the %s marker passed %.3f NM off, more than %s" % (name, miles, PASSING_NM))
        if abs(nearest[3] - glide_ft) > HEIGHT_TOLERANCE_FT:
            problems.append("over the %s marker at %.0f ft, the glide path's %.0f ft" % (name, nearest[3], glide_ft))

    with open(os.path.join(flights, "xavs_ils36.csv"), "rb") as committed, open(track, "rb") as flown:
        if committed.read() != flown.read():
            problems.append("bench/scenario/flights/xavs_ils36.csv is not what fly writes of xavs_ils36.route; "
                            "write it anew with avstack-bench fly (docs/flying.md)")
    problems += box_problems(bench, source, scratch)
    if problems:
        sys.exit("\n".join(problems))
    print("the track is whole and passes over every marker on the glide path; the box's waypoints are passed in turn")


if __name__ == "__main__":
    main()
