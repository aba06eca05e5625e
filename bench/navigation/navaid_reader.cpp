#include "bench/navigation/navaid_reader.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

namespace bench::navigation {

namespace {

// The version whose columns this reads; later versions keep them.
constexpr int OldestVersion = 810;

struct RowError {
    std::string reason;
};

std::vector<std::string_view> Words(std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t start = 0;
    while ((start = line.find_first_not_of(" \t", start)) != std::string_view::npos) {
        std::size_t end = std::min(line.find_first_of(" \t", start), line.size());
        words.push_back(line.substr(start, end - start));
        start = end;
    }
    return words;
}

std::optional<double> Number(std::string_view word)
{
    double value = 0;
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double Column(std::string_view word, const char *what, double lowest, double highest)
{
    std::optional<double> value = Number(word);
    if (!value || *value < lowest || *value > highest)
        throw RowError{std::string(what) + " must be a number from " + std::to_string(static_cast<long>(lowest)) +
                       " to " + std::to_string(static_cast<long>(highest)) + ", got " + ShownWord(word)};
    return *value;
}

bool IsKnownType(int type)
{
    return (type >= 2 && type <= 9) || type == 12 || type == 13;
}

// Types of the later versions (FPAP, GLS, thresholds) that no radio here receives.
bool IsLaterType(int type) { return type >= 14 && type <= 16; }

std::optional<Navaid> ParseRow(const std::vector<std::string_view> &words)
{
    std::optional<double> type_number = Number(words[0]);
    int type = type_number && *type_number == std::floor(*type_number) && std::fabs(*type_number) < 100
                   ? static_cast<int>(*type_number)
                   : -1;
    if (IsLaterType(type))
        return std::nullopt;
    if (!IsKnownType(type))
        throw RowError{"the row type must be 2 to 9, 12 or 13 (or 99 to close the file), got " + ShownWord(words[0])};
    if (words.size() < 8)
        throw RowError{"a row has at least 8 columns (type, latitude, longitude, elevation, frequency, range, "
                       "course or variation, ident), got " + std::to_string(words.size())};
    Navaid navaid{};
    navaid.type = static_cast<NavaidType>(type);
    navaid.position.latitude_degrees = Column(words[1], "the latitude", -90, 90);
    navaid.position.longitude_degrees = Column(words[2], "the longitude", -180, 180);
    navaid.position.altitude_feet = Column(words[3], "the elevation in feet", -2000, 30000);
    double frequency = Column(words[4], "the frequency", 0, 1000000);
    if (frequency != std::floor(frequency))
        throw RowError{"the frequency must be a whole number, got " + ShownWord(words[4])};
    // NDBs are listed in kHz, every other station in tens of kHz.
    navaid.frequency_kilohertz = static_cast<int32_t>(navaid.type == NavaidType::Ndb ? frequency : frequency * 10);
    navaid.range_nautical_miles = Column(words[5], "the range in NM", 0, 10000);
    navaid.course_or_variation = Column(words[6], "the course or variation", -1e9, 1e9);
    navaid.ident = std::string(words[7]);
    for (std::size_t i = 8; i < words.size(); ++i)
        navaid.name += (i > 8 ? " " : "") + std::string(words[i]);
    return navaid;
}

} // namespace

std::shared_ptr<const NavaidTable> ParseNavaids(std::string_view text, const std::string &file)
{
    std::vector<Navaid> navaids;
    int number = 0;
    enum class Expect { Origin, Version, Rows } expect = Expect::Origin;
    auto fail = [&](const std::string &reason) {
        throw DataFileError(file + ":" + std::to_string(number) + ": " + reason);
    };
    while (!text.empty()) {
        ++number;
        std::size_t newline = text.find('\n');
        std::string_view line = WithoutCarriageReturn(text.substr(0, newline));
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
        std::vector<std::string_view> words = Words(line);
        if (words.empty())
            continue;
        switch (expect) {
        case Expect::Origin:
            if (words.size() != 1 || (words[0] != "I" && words[0] != "A"))
                fail("a navaid file starts with a line 'I' or 'A', got " + ShownWord(line));
            expect = Expect::Version;
            continue;
        case Expect::Version: {
            std::optional<double> version = Number(words[0]);
            if (!version || *version != std::floor(*version) || *version < OldestVersion || *version > 100000)
                fail("the second line starts with the file's version, 810 or later, got " + ShownWord(words[0]));
            expect = Expect::Rows;
            continue;
        }
        case Expect::Rows: break;
        }
        if (words[0] == "99")
            return std::make_shared<const NavaidTable>(std::move(navaids));
        try {
            if (std::optional<Navaid> navaid = ParseRow(words))
                navaids.push_back(std::move(*navaid));
        } catch (const RowError &error) {
            fail(error.reason);
        }
    }
    ++number;
    fail(expect == Expect::Rows ? "the file ends without its closing line '99': is it cut short?"
                                : "the file ends before its version line");
    return nullptr;
}

std::shared_ptr<const NavaidTable> ReadNavaidFile(const std::filesystem::path &path)
{
    return ParseNavaids(ReadDataFile(path, NavaidFileKind), path.string());
}

} // namespace bench::navigation
