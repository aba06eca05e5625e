#include "bench/navigation/track_reader.h"

#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

#include "bench/base/words.h"
#include "bench/base/nearest_word.h"

namespace bench::navigation {

namespace {

enum class Column { Time, Latitude, Longitude, Altitude, Heading, GroundSpeed, FuelFlow, Fuel };

struct ColumnRow {
    std::string_view name;
    Column column;
    bool required;
    double lowest, highest; // a value outside is refused
};

// clang-format off
constexpr ColumnRow Columns[] = {
    // name               column               required  lowest  highest
    {"time_s",          Column::Time,        true,     -1e9,   1e9},
    {"lat_deg",         Column::Latitude,    true,     -90,    90},
    {"lon_deg",         Column::Longitude,   true,     -180,   180},
    {"alt_ft",          Column::Altitude,    true,     -2000,  100000},
    {"heading_deg",     Column::Heading,     false,    0,      360},
    {"ground_speed_kt", Column::GroundSpeed, false,    0,      5000},
    {"fuel_flow_gph",   Column::FuelFlow,    false,    0,      100000},
    {"fuel_gal",        Column::Fuel,        false,    0,      1000000},
};
// clang-format on

struct LineError {
    std::string reason;
};

std::string_view Trimmed(std::string_view cell)
{
    std::size_t first = cell.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return cell.substr(first, cell.find_last_not_of(" \t") - first + 1);
}

std::vector<std::string_view> Cells(std::string_view line)
{
    std::vector<std::string_view> cells;
    for (std::size_t start = 0;;) {
        std::size_t comma = line.find(',', start);
        cells.push_back(Trimmed(line.substr(start, comma == std::string_view::npos ? comma : comma - start)));
        if (comma == std::string_view::npos)
            return cells;
        start = comma + 1;
    }
}

// Each cell's column, from the header line.
std::vector<const ColumnRow *> ReadHeader(std::string_view line)
{
    std::vector<const ColumnRow *> order;
    std::array<bool, std::size(Columns)> seen{};
    for (std::string_view cell : Cells(line)) {
        const ColumnRow *found = nullptr;
        for (const ColumnRow &row : Columns)
            if (row.name == cell)
                found = &row;
        if (found == nullptr) {
            std::vector<std::string_view> names;
            for (const ColumnRow &row : Columns)
                names.push_back(row.name);
            std::string reason = "unknown column " + ShownWord(cell);
            if (std::optional<std::string_view> nearest = NearestWord(cell, names))
                reason += "; did you mean " + std::string(*nearest) + "?";
            throw LineError{reason + " (the columns are time_s, lat_deg, lon_deg, alt_ft, heading_deg, "
                                     "ground_speed_kt, fuel_flow_gph and fuel_gal)"};
        }
        std::size_t index = static_cast<std::size_t>(found - Columns);
        if (seen[index])
            throw LineError{"the column " + std::string(found->name) + " is named twice"};
        seen[index] = true;
        order.push_back(found);
    }
    for (std::size_t i = 0; i < std::size(Columns); ++i)
        if (Columns[i].required && !seen[i])
            throw LineError{"the first line names the columns, and time_s, lat_deg, lon_deg and alt_ft are "
                            "needed; " + std::string(Columns[i].name) + " is missing"};
    return order;
}

// 1000000, not 1e+06.
std::string Limit(double value)
{
    return value == std::floor(value) ? std::to_string(static_cast<long long>(value)) : FormatNumber(value);
}

double Value(std::string_view cell, const ColumnRow &column)
{
    double value = 0;
    auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
    if (cell.empty() || error != std::errc() || end != cell.data() + cell.size() || !std::isfinite(value))
        throw LineError{std::string(column.name) + " must be a number, got " + ShownWord(cell)};
    if (value < column.lowest || value > column.highest)
        throw LineError{std::string(column.name) + " must be from " + Limit(column.lowest) + " to " +
                        Limit(column.highest) + ", got " + ShownWord(cell)};
    return value;
}

} // namespace

std::shared_ptr<const Track> ParseTrack(std::string_view text, const std::string &file)
{
    std::vector<const ColumnRow *> order;
    std::vector<TrackRow> rows;
    int number = 0;
    auto at = [&](const std::string &reason) {
        return DataFileError(file + ":" + std::to_string(number) + ": " + reason);
    };
    while (!text.empty()) {
        ++number;
        std::size_t newline = text.find('\n');
        std::string_view line = WithoutCarriageReturn(text.substr(0, newline));
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
        if (Trimmed(line).empty())
            continue;
        try {
            if (order.empty()) {
                order = ReadHeader(line);
                continue;
            }
            std::vector<std::string_view> cells = Cells(line);
            if (cells.size() != order.size())
                throw LineError{"a row has a value for each of the " + std::to_string(order.size()) +
                                " columns, got " + std::to_string(cells.size())};
            TrackRow row{};
            for (std::size_t i = 0; i < cells.size(); ++i) {
                double value = Value(cells[i], *order[i]);
                switch (order[i]->column) {
                case Column::Time: row.time_seconds = value; break;
                case Column::Latitude: row.position.latitude_degrees = value; break;
                case Column::Longitude: row.position.longitude_degrees = value; break;
                case Column::Altitude: row.position.altitude_feet = value; break;
                case Column::Heading: row.heading_degrees = value; break;
                case Column::GroundSpeed: row.ground_speed_knots = value; break;
                case Column::FuelFlow: row.fuel_flow_gallons_per_hour = value; break;
                case Column::Fuel: row.fuel_gallons = value; break;
                }
            }
            if (!rows.empty() && !(row.time_seconds > rows.back().time_seconds))
                throw LineError{"time_s must rise from row to row: " + FormatNumber(row.time_seconds) +
                                " comes after " + FormatNumber(rows.back().time_seconds)};
            rows.push_back(row);
        } catch (const LineError &error) {
            throw at(error.reason);
        }
    }
    if (order.empty())
        throw DataFileError(file + ": a track's first line names its columns: time_s,lat_deg,lon_deg,alt_ft,...");
    if (rows.empty())
        throw DataFileError(file + ": the track has no rows below its header");
    return std::make_shared<const Track>(std::move(rows));
}

std::shared_ptr<const Track> ReadTrackFile(const std::filesystem::path &path)
{
    return ParseTrack(ReadDataFile(path, TrackFileKind), path.string());
}

} // namespace bench::navigation
