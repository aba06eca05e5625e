// `avstack-bench diff`: the built module against itself, the diff fixture's
// Speed gauge reading "KT" against one reading "KN", and a file that is no
// module; what the reports say; the element readings it compares; and the
// escaping that keeps its XML and HTML well-formed whatever a module writes.
#include <fstream>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "bench/diff/diff_command.h"
#include "bench/diff/markup.h"
#include "bench/diff/reading_differences.h"

#include "bench/drawing/picture_comparer.h"
#include "bench/drawing/picture_renderer.h"

namespace bench::diff {
namespace {

std::string ReadAll(const std::filesystem::path &file)
{
    std::ifstream input(file, std::ios::binary);
    std::ostringstream text;
    text << input.rdbuf();
    return text.str();
}

void WriteAll(const std::filesystem::path &file, const std::string &bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

// A directory of the test's own, removed at the end.
class TemporaryDirectory {
public:
    TemporaryDirectory()
        : path_(std::filesystem::temp_directory_path() / ("avstack-diff-test-" + std::to_string(std::random_device()())))
    {
        std::filesystem::create_directories(path_);
    }
    ~TemporaryDirectory() { std::filesystem::remove_all(path_); }
    const std::filesystem::path &Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// diff's own fixture (tests/fixtures/diff_module): the Speed gauge reading
// "KT", the same reading "KN", and the scenario that places it.
const std::filesystem::path DiffFixtures = AVSTACK_DIFF_MODULE_DIR;
const std::string ModuleExtension = std::filesystem::path(AVSTACK_MODULE_PATH).extension().string();
const std::filesystem::path ReadsKt = DiffFixtures / ("diff-kt" + ModuleExtension);
const std::filesystem::path ReadsKn = DiffFixtures / ("diff-kn" + ModuleExtension);
const std::filesystem::path SpeedScenario = std::filesystem::path(AVSTACK_SOURCE_DIR) / "tests/fixtures/diff_module/speed.scn";

struct Outcome {
    int exit;
    std::string out, errors;
};

Outcome Diff(DiffCommandOptions options)
{
    drawing::DrawnPictureComparer pictures({.resource_script = drawing::DefaultResourceScript()});
    options.pictures = &pictures;
    std::ostringstream out, errors;
    int exit = RunDiffCommand(options, out, errors);
    return {exit, out.str(), errors.str()};
}

TEST(DiffCommand, ExitsZeroOneOrTwoByWhatItFound)
{
    TemporaryDirectory directory;
    std::filesystem::path not_a_module = directory.Path() / "notes.so";
    WriteAll(not_a_module, "not a module\n");
    std::filesystem::path unknown_gauge = directory.Path() / "unknown.scn";
    WriteAll(unknown_gauge, "place RadioXpdr\ntick\n");

    struct Case {
        const char *name;
        std::filesystem::path old_module, new_module;
        std::vector<std::filesystem::path> files; // none: the built-in scenario and flight
        int exit;
        std::string told; // in the output (exit 0, 1) or the error (exit 2)
    };
    const Case cases[] = {
        {"the module against itself", AVSTACK_MODULE_PATH, AVSTACK_MODULE_PATH, {}, 0, "\nno differences\n"},
        {"a speed that reads KN", ReadsKt, ReadsKn, {SpeedScenario}, 1,
         "Speed, tick 1 of " + SpeedScenario.string() + ": string 0 (element 1) text: old \"  10 KT\", new \"  10 KN\""},
        {"a file that is no module", AVSTACK_MODULE_PATH, not_a_module, {}, 2, "cannot load " + not_a_module.string()},
        {"a line neither module can carry out", AVSTACK_MODULE_PATH, AVSTACK_MODULE_PATH, {unknown_gauge}, 2,
         "unknown.scn:1: "},
        {"a scenario file that is not there", AVSTACK_MODULE_PATH, AVSTACK_MODULE_PATH,
         {directory.Path() / "missing.scn"}, 2, "missing.scn"},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        Outcome run = Diff({.old_module = row.old_module, .new_module = row.new_module, .files = row.files});
        EXPECT_EQ(run.exit, row.exit) << run.out << run.errors;
        EXPECT_NE((row.exit == 2 ? run.errors : run.out).find(row.told), std::string::npos) << run.out << run.errors;
    }
}

TEST(DiffCommand, ReportsNameTheGaugeThatPartedAsJunitAndHtml)
{
    TemporaryDirectory directory;
    Outcome run = Diff({.old_module = ReadsKt,
                        .new_module = ReadsKn,
                        .files = {SpeedScenario},
                        .html = directory.Path() / "report",
                        .junit = directory.Path() / "diff.xml"});
    ASSERT_EQ(run.exit, 1) << run.out << run.errors;
    const std::string file = SpeedScenario.string();
    // The scenario checks the speed's text; the new module fails that check.
    EXPECT_NE(run.out.find("checks, tick 2 of " + file + ": failed checks and problems: old none, new " + file +
                           ":7: case diff_fixture.speed: expected Speed string 0 text \"  10 KT\", got \"  10 KN\""),
              std::string::npos)
        << run.out;

    std::string xml = ReadAll(directory.Path() / "diff.xml");
    EXPECT_NE(xml.find("<testsuite name=\"" + file + "\" tests=\"6\" failures=\"2\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("<testcase classname=\"diff." + file + "\" name=\"Speed\">\n      <failure type=\"difference\" "
                       "message=\"Speed, tick 1 of " + file + ": string 0 (element 1) text: old &quot;  10 KT&quot;, "
                       "new &quot;  10 KN&quot; (at 5 ticks)\">"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<testcase classname=\"diff." + file + "\" name=\"key events\"/>"), std::string::npos);

    std::string html = ReadAll(directory.Path() / "report" / "index.html");
    EXPECT_NE(html.find("<td>Speed</td><td>1</td><td>string 0 (element 1) text</td><td class=\"reading\">&quot;  "
                        "10 KT&quot;</td><td class=\"reading\">&quot;  10 KN&quot;</td><td>5</td>"),
              std::string::npos)
        << html;
    EXPECT_EQ(html.find("<script"), std::string::npos);
    // Both pictures of the gauge and their difference, where its readings first parted.
    EXPECT_NE(run.out.find("Speed, tick 1 of " + file + ": picture: old 600 x 134, new 600 x 134, "), std::string::npos)
        << run.out;
    for (const char *picture : {"1-Speed-old.png", "1-Speed-new.png", "1-Speed-difference.png"}) {
        EXPECT_NE(html.find(std::string("<img src=\"pictures/") + picture + "\""), std::string::npos) << picture;
        EXPECT_EQ(ReadAll(directory.Path() / "report" / "pictures" / picture).substr(0, 4), "\x89PNG") << picture;
    }
}

EvaluatedElement Reading(uint32_t kind, std::string text = {}, double value = 0)
{
    EvaluatedElement element{};
    element.kind = kind;
    element.bitmap = kind == ElementString ? -1 : 3;
    element.has_value = kind != ElementStaticImage;
    element.value = value;
    element.text = std::move(text);
    return element;
}

TEST(CompareEvaluations, NamesEachPartedPropertyAsTheChecksNameTheElement)
{
    Evaluation old_side = {Reading(ElementStaticImage), Reading(ElementString, " 140 KT"), Reading(ElementIcon, {}, 2),
                           Reading(ElementString, "12.3")};
    Evaluation same = old_side;
    EXPECT_TRUE(CompareEvaluations(old_side, same).empty());

    Evaluation new_side = old_side;
    new_side[1].text = " 140 KN";
    new_side[2].value = 3;
    new_side[2].hidden = true;
    new_side[3].value = std::nan("");
    std::vector<ReadingDifference> parted = CompareEvaluations(old_side, new_side);
    ASSERT_EQ(parted.size(), 4u);
    EXPECT_EQ(parted[0].what, "string 0 (element 1) text");
    EXPECT_EQ(parted[0].old_reading, "\" 140 KT\"");
    EXPECT_EQ(parted[0].new_reading, "\" 140 KN\"");
    EXPECT_EQ(parted[1].what, "icon 0 (element 2) value");
    EXPECT_EQ(parted[2].what, "icon 0 (element 2) hidden");
    EXPECT_EQ(parted[3].what, "string 1 (element 3) value");
    EXPECT_EQ(parted[3].new_reading, "nan");

    // A kind that parted is told alone; a missing element as the count.
    Evaluation other_kind = old_side;
    other_kind[3] = Reading(ElementMovingImage);
    other_kind.pop_back();
    parted = CompareEvaluations(old_side, other_kind);
    ASSERT_EQ(parted.size(), 1u);
    EXPECT_EQ(parted[0].what, "elements");
    other_kind.push_back(Reading(ElementMovingImage));
    parted = CompareEvaluations(old_side, other_kind);
    ASSERT_EQ(parted.size(), 1u);
    EXPECT_EQ(parted[0].what, "string 1 (element 3) kind");
    EXPECT_EQ(parted[0].new_reading, "drum");
}

TEST(Markup, EscapesWhatXmlCannotHold)
{
    struct Case {
        std::string text, as_text, as_attribute;
    };
    const Case cases[] = {
        {"a<b>&\"c'", "a&lt;b&gt;&amp;&quot;c&#39;", "a&lt;b&gt;&amp;&quot;c&#39;"},
        {"line\nnext\ttab", "line\nnext\ttab", "line&#10;next&#9;tab"},
        {"\x01\x1f", "\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD"}, // control characters
        {"caf\xC3\xA9 \xE2\x86\x92", "caf\xC3\xA9 \xE2\x86\x92", "caf\xC3\xA9 \xE2\x86\x92"}, // UTF-8 stays
        {"\xC3(", "\xEF\xBF\xBD(", "\xEF\xBF\xBD("},           // a lead byte without its follower
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD"}, // an overlong '/'
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // a surrogate
        {"\xEF\xBF\xBF", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // U+FFFF
        {std::string("\0z", 2), "\xEF\xBF\xBDz", "\xEF\xBF\xBDz"},
    };
    for (const Case &row : cases) {
        EXPECT_EQ(EscapeText(row.text), row.as_text) << row.text;
        EXPECT_EQ(EscapeAttribute(row.text), row.as_attribute) << row.text;
    }
}

} // namespace
} // namespace bench::diff
