// The table of what each click area does, in the scenario language's
// description, run row by row so that it cannot drift from the bench and the
// module: the reading before the click, the click, the reading after; the
// point in the area the row names; and no area that acts left out.
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "bench/bench.h"
#include "bench/panel/hit_test.h"
#include "bench/scenario/default_scenario.h"
#include "bench/scenario/parser.h"
#include "bench/scenario/runner.h"

namespace bench {
namespace {

// The description is read from the source tree when the test runs, so an edit to the table takes
// effect without rebuilding.
const std::filesystem::path Description =
    std::filesystem::path(AVSTACK_SOURCE_DIR) / "bench" / "scenario" / "scenario-language.md";

// One row of the table: the point to click, the scenario lines that prepare it, and one reading
// with its value before and after. The line number serves the error messages.
struct ClickRow {
    int line;
    std::string gauge;
    int area;
    int x, y;
    std::vector<std::string> set_first; // scenario lines
    std::string reads, before, after;
};

// The words between backticks in a cell, each one a whole scenario line or value.
std::vector<std::string> Quoted(const std::string &cell)
{
    std::vector<std::string> words;
    // Static, so the expression is compiled once and not for each cell. The group leaves out the
    // backticks, and a cell without any gives an empty list.
    static const std::regex quoted("`([^`]*)`");
    for (std::sregex_iterator match(cell.begin(), cell.end(), quoted), end; match != end; ++match)
        words.push_back((*match)[1]);
    return words;
}

// For cells that must hold exactly one value. None or several is a mistake in the description, so
// it throws with the line number instead of picking one.
std::string Only(const std::string &cell, int line)
{
    std::vector<std::string> words = Quoted(cell);
    if (words.size() != 1)
        throw std::runtime_error("scenario-language.md:" + std::to_string(line) + ": expected one `word` in \"" +
                                 cell + "\"");
    return words[0];
}

std::vector<ClickRow> ReadClickTable()
{
    // A file that cannot be opened yields no lines and so no rows; the test then fails on its
    // check for an empty table.
    std::ifstream in(Description);
    std::vector<ClickRow> rows;
    bool in_section = false;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        // Any second-level heading switches the section on or off. Deeper headings start with
        // "###", do not match, and leave it as it is.
        if (line.starts_with("## "))
            in_section = line == "## What the click areas do";
        // Data rows begin with a gauge name in backticks, which sets them apart from the table's
        // heading and the dashes beneath it.
        if (!in_section || !line.starts_with("| `"))
            continue;
        std::vector<std::string> cells;
        // Without its first bar, a row ends in the bar that closes its last cell, and getline
        // gives no empty cell after that. A bar inside backticks splits as well and would make the
        // count wrong.
        std::stringstream split(line.substr(1));
        for (std::string cell; std::getline(split, cell, '|');)
            cells.push_back(cell);
        if (cells.size() != 8)
            throw std::runtime_error("scenario-language.md:" + std::to_string(number) + ": a row of " +
                                     std::to_string(cells.size()) + " cells, not 8");
        // The area is a plain number without backticks, and stoi skips the blank in front of it.
        ClickRow row{.line = number, .gauge = Only(cells[0], number), .area = std::stoi(cells[1])};
        std::istringstream(Only(cells[2], number)) >> row.x >> row.y;
        row.set_first = Quoted(cells[4]);
        row.reads = Only(cells[5], number);
        row.before = Only(cells[6], number);
        row.after = Only(cells[7], number);
        rows.push_back(std::move(row));
    }
    return rows;
}

// Tokens and L-variables belong to the host, so their checks name no gauge. With reads "lvar
// SW_ADF_ON" and value 1 the line is "expect lvar SW_ADF_ON 1"; any other reading gets the gauge's
// name in front.
std::string Expect(const ClickRow &row, const std::string &value)
{
    bool host_state = row.reads.starts_with("token ") || row.reads.starts_with("lvar ");
    return "expect " + (host_state ? "" : row.gauge + " ") + row.reads + " " + value + "\n";
}

// The area's number as docs/gauges.md counts it: its row in the mouse list.
int AreaAt(const GaugeHeader &gauge, int x, int y)
{
    // The clicked area is found by the address of its row, so two areas of the same size and place
    // are not confused. A point in no listed area gives -1, which no index from the list can
    // equal.
    const MouseArea *target = ClickTarget(gauge.mouse_areas, x, y);
    std::vector<PlacedArea> areas = PlaceMouseAreas(gauge.mouse_areas);
    for (std::size_t i = 0; i < areas.size(); ++i)
        if (areas[i].row == target)
            return static_cast<int>(i);
    return -1;
}

TEST(ScenarioLanguage, ClickAreaTable)
{
    std::vector<ClickRow> rows = ReadClickTable();
    ASSERT_FALSE(rows.empty()) << "no click table in " << Description.string();
    std::set<std::pair<std::string, int>> described;
    for (const ClickRow &row : rows) {
        SCOPED_TRACE("scenario-language.md:" + std::to_string(row.line));
        described.insert({row.gauge, row.area});
        // Every row starts from the default scenario and then adds its own lines, so the table
        // needs to state only what differs.
        std::string text = std::string(DefaultScenarioText());
        for (const std::string &line : row.set_first)
            text += line + "\n";
        // The reading is checked before the click too; otherwise a row whose value was already the
        // later one would pass with a click that did nothing.
        text += "tick\n" + Expect(row, row.before) + "click " + row.gauge + " " + std::to_string(row.x) + " " +
                std::to_string(row.y) + "\ntick\n" + Expect(row, row.after);

        // Each row has its own bench and runner, so the failed count and the messages belong to
        // this row alone.
        Bench bench(AVSTACK_MODULE_PATH);
        std::ostringstream failures;
        ScenarioRunner runner(bench, failures);
        runner.Run(ParseScenario(text, "click row"));
        EXPECT_EQ(runner.Result().failed, 0) << failures.str();
        // Checked apart from the reading, because a point in a neighbouring area could have the
        // same effect and hide a wrong area number.
        EXPECT_EQ(AreaAt(*bench.GetPanel().Get(row.gauge).gauge, row.x, row.y), row.area)
            << "(" << row.x << ", " << row.y << ") is not in area " << row.area;
    }

    // The other direction: from the module's areas back to the table. An area acts when it is a
    // child area with an event or a handler, and each such area needs at least one row above; the
    // rest may go without.
    Bench bench(AVSTACK_MODULE_PATH);
    for (const GaugeHeader *const *gauge = bench.Linkage().gauges; *gauge != nullptr; ++gauge) {
        std::vector<PlacedArea> areas = PlaceMouseAreas((*gauge)->mouse_areas);
        for (std::size_t i = 0; i < areas.size(); ++i) {
            const MouseArea &area = *areas[i].row;
            bool acts = area.kind == ChildArea && (area.event != 0 || area.handler != nullptr);
            EXPECT_TRUE(!acts || described.contains({(*gauge)->name, static_cast<int>(i)}))
                << (*gauge)->name << " area " << i << " acts on a click and has no row in the table";
        }
    }
}

} // namespace
} // namespace bench
