#include "bench/flight/track_conversion.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "bench/flight/jsbsim_files.h"

namespace bench::flight {

namespace {

constexpr double KnotsPerFootPerSecond = 3600.0 / 6076.11549;

// The columns read, in the order of `Column`.
enum Column { Time, Latitude, Longitude, Altitude, Heading, GroundSpeed, FuelFlow, Fuel, Leg, ColumnCount };
constexpr std::array<std::string_view, ColumnCount> ColumnProperties = {
    "Time", "position/lat-geod-deg", "position/long-gc-deg", "position/h-sl-ft", "attitude/psi-deg",
    "velocities/vg-fps", "ap/fuel-flow-gph", "ap/fuel-gal", "ap/leg"};

std::vector<std::string_view> Cells(std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    std::vector<std::string_view> cells;
    for (std::size_t at = 0;;) {
        std::size_t comma = line.find(',', at);
        std::string_view cell = line.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at);
        while (!cell.empty() && cell.front() == ' ')
            cell.remove_prefix(1);
        while (!cell.empty() && cell.back() == ' ')
            cell.remove_suffix(1);
        cells.push_back(cell);
        if (comma == std::string_view::npos)
            return cells;
        at = comma + 1;
    }
}

// A header cell names a property by its path, which some JSBSim versions
// write under /fdm/jsbsim/.
bool Names(std::string_view cell, std::string_view property)
{
    return cell == property || (cell.size() > property.size() && cell.ends_with(property) &&
                                cell[cell.size() - property.size() - 1] == '/');
}

std::string Fixed(double value, int decimals)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

} // namespace

ConvertedFlight ConvertFlight(std::istream &jsbsim, const std::string &name, std::ostream &track)
{
    auto fail = [&](std::size_t line, const std::string &reason) {
        throw std::runtime_error(name + ":" + std::to_string(line) + ": " + reason);
    };
    std::string line;
    if (!std::getline(jsbsim, line))
        throw std::runtime_error(name + ": empty: JSBSim wrote no output");
    std::vector<std::string_view> header = Cells(line);
    std::array<std::size_t, ColumnCount> where{};
    for (std::size_t column = 0; column < ColumnCount; ++column) {
        std::size_t found = 0;
        while (found < header.size() && !Names(header[found], ColumnProperties[column]))
            ++found;
        if (found == header.size())
            fail(1, "no column for " + std::string(ColumnProperties[column]) + " in JSBSim's header");
        where[column] = found;
    }
    track << TrackHeader << "\n";
    ConvertedFlight flight;
    std::size_t number = 1;
    while (std::getline(jsbsim, line)) {
        ++number;
        std::vector<std::string_view> cells = Cells(line);
        if (cells.size() == 1 && cells[0].empty())
            continue;
        if (cells.size() != header.size())
            fail(number, std::to_string(cells.size()) + " columns where the header names " +
                             std::to_string(header.size()));
        std::array<double, ColumnCount> values{};
        for (std::size_t column = 0; column < ColumnCount; ++column) {
            std::string_view cell = cells[where[column]];
            auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), values[column]);
            if (error != std::errc() || end != cell.data() + cell.size() || !std::isfinite(values[column]))
                fail(number, std::string(ColumnProperties[column]) + " is no number: '" + std::string(cell) + "'");
        }
        double seconds = static_cast<double>(flight.rows) / RowsPerSecond;
        if (std::abs(values[Time] - seconds) > 1e-3)
            fail(number, "a row at " + Fixed(values[Time], 4) + " s where rows 1/" + std::to_string(RowsPerSecond) +
                             " s apart put one at " + Fixed(seconds, 4) + " s");
        double heading = std::fmod(values[Heading], 360.0);
        if (heading < 0)
            heading += 360;
        heading = std::round(heading * 1000) / 1000; // as written: 359.9996 is 0.000, not 360.000
        if (heading >= 360)
            heading -= 360;
        track << Fixed(seconds, 6) << ',' << Fixed(values[Latitude], 8) << ',' << Fixed(values[Longitude], 8) << ','
              << Fixed(values[Altitude], 2) << ',' << Fixed(heading, 3) << ','
              << Fixed(values[GroundSpeed] * KnotsPerFootPerSecond, 3) << ',' << Fixed(values[FuelFlow], 4) << ','
              << Fixed(values[Fuel], 4) << '\n';
        flight.seconds = seconds;
        flight.last_leg = static_cast<int>(std::lround(values[Leg]));
        ++flight.rows;
    }
    if (flight.rows == 0)
        throw std::runtime_error(name + ": JSBSim wrote its header and no row");
    return flight;
}

} // namespace bench::flight
