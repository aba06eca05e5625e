// Files that a scenario from someone else names: its `render` lines, written
// through links as an attacker would lay them out (a link file, a linked
// folder, a link that stays inside), each outside file unchanged after; a
// written file replaces a link at its name; and where `run` puts pictures.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bench/host/folder_files.h"
#include "bench/scenario/runner.h"

#include "bench/drawing/picture_renderer.h"

namespace bench {
namespace {

std::string Contents(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A scratch folder of this test's own: `Scenario/` (the folder from someone
// else) beside `Outside/` holding a file that must stay as it is.
class FolderFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = std::filesystem::temp_directory_path() /
                ("avstack-folder-files-" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(Folder() / "Pictures");
        std::filesystem::create_directories(Outside());
        std::ofstream(Victim(), std::ios::binary) << Kept;
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    // Makes the link, or skips the test where this system makes none (Windows without the right).
    bool Link(const std::filesystem::path &target, const std::filesystem::path &link, bool folder = false)
    {
        std::error_code error;
        if (folder)
            std::filesystem::create_directory_symlink(target, link, error);
        else
            std::filesystem::create_symlink(target, link, error);
        if (error)
            skip_ = "this system makes no symbolic links here: " + error.message();
        return !error;
    }

    std::filesystem::path Folder() const { return root_ / "Scenario"; }
    std::filesystem::path Outside() const { return root_ / "Outside"; }
    std::filesystem::path Victim() const { return Outside() / "victim.png"; }
    static constexpr const char *Kept = "the user's own file, not a picture\n";

    std::filesystem::path root_;
    std::string skip_;
};

TEST_F(FolderFiles, ReplacingAFileReplacesALinkAtItsNameAndNeverWritesThroughIt)
{
    if (!Link(Victim(), Folder() / "link.png"))
        GTEST_SKIP() << skip_;
    const std::vector<unsigned char> bytes{'P', 'N', 'G'};
    EXPECT_EQ(WriteFileByRename(Folder() / "link.png", bytes), "");
    EXPECT_FALSE(std::filesystem::is_symlink(Folder() / "link.png"));
    EXPECT_EQ(Contents(Folder() / "link.png"), "PNG");
    EXPECT_EQ(Contents(Victim()), Kept);
    // Nothing is left beside it but the file itself.
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(Folder()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Pictures", "link.png"}));
    EXPECT_NE(WriteFileByRename(Folder() / "Pictures", bytes), "") << "a folder is not replaced by a file";
}

TEST_F(FolderFiles, ANameStaysInItsFolderUnlessALinkOnItsWayLeadsOut)
{
    if (!Link(Victim(), Folder() / "link.png"))
        GTEST_SKIP() << skip_;
    Link(Outside(), Folder() / "linked", true);
    Link("../Outside", Folder() / "relative", true);
    Link(Folder() / "nothing.png", Folder() / "dangling.png");
    Link("Pictures", Folder() / "alias", true);
    std::ofstream(Folder() / "Pictures" / "real.png") << "an older picture";
    Link("Pictures/real.png", Folder() / "inner.png");
    Link("inner.png", Folder() / "chain.png");
    struct Case {
        const char *relative;
        bool stays;
    };
    const Case cases[] = {
        {"new.png", true},           {"Pictures/new.png", true},   {"new/folder/new.png", true},
        {"inner.png", true},         {"chain.png", true},          {"alias/new.png", true},
        {"alias/deeper/x.png", true}, {"link.png", false},          {"linked/victim.png", false},
        {"linked/new.png", false},   {"linked/new/x.png", false},  {"relative/new.png", false},
        {"dangling.png", false},
    };
    for (const Case &test : cases)
        EXPECT_EQ(StaysInFolder(Folder(), test.relative), test.stays) << test.relative;
    // The folder itself may be reached through a link: what matters is where it leads.
    Link(Folder(), root_ / "Shortcut", true);
    EXPECT_TRUE(StaysInFolder(root_ / "Shortcut", "inner.png"));
    EXPECT_FALSE(StaysInFolder(root_ / "Shortcut", "linked/new.png"));
    EXPECT_TRUE(StaysInFolder(root_ / "Not Made Yet", "new.png"));
}

TEST_F(FolderFiles, RunPutsPicturesBesideTheScenarioBelowOutputOrIntoTheBenchsOwnForItsSourceTree)
{
    std::filesystem::create_directories(root_ / "Source" / "build" / "native");
    std::filesystem::create_directories(root_ / "Source" / "bench" / "scenario");
    const PictureFolders folders{.output = std::nullopt,
                                 .source_tree = root_ / "Source",
                                 .build_tree = root_ / "Source" / "build" / "native",
                                 .bench_pictures = root_ / "Source" / "build" / "native" / "pictures"};
    struct Case {
        std::filesystem::path scenario;
        bool output;
        std::filesystem::path folder; // empty: beside the scenario
    };
    const Case cases[] = {
        {Folder() / "a.scn", false, {}},
        {root_ / "Source" / "bench" / "scenario" / "first_scenario.scn", false, folders.bench_pictures},
        {root_ / "Source" / "build" / "native" / "tests" / "t.scn", false, {}},
        {root_ / "Source" / "bench" / "scenario" / "first_scenario.scn", true, root_ / "Chosen"},
        {Folder() / "a.scn", true, root_ / "Chosen"},
    };
    for (const Case &test : cases) {
        PictureFolders given = folders;
        if (test.output)
            given.output = root_ / "Chosen";
        EXPECT_EQ(given.For(test.scenario.string()), test.folder) << test.scenario;
    }
}

// A scenario run as `run` runs it, drawing with the real renderer; its
// closing line or error.
std::string RunScenario(const std::filesystem::path &file, const PictureFolders &folders = {})
{
    drawing::DeferredRenderer renderer({.resource_script = drawing::DefaultResourceScript()});
    std::ostringstream out, errors;
    RunScenarioFiles(AVSTACK_MODULE_PATH, {file}, out, errors, &renderer, folders);
    return errors.str().empty() ? out.str() : errors.str();
}

TEST_F(FolderFiles, ARenderLineThroughALinkOutOfTheScenariosFolderIsRefusedAndWritesNothingThere)
{
    if (!Link(Victim(), Folder() / "link.png"))
        GTEST_SKIP() << skip_;
    Link(Outside(), Folder() / "linked", true);
    Link(Folder() / "nothing.png", Folder() / "dangling.png");
    const std::filesystem::path scenario = Folder() / "attack.scn";
    struct Case {
        const char *line;
        const char *refused; // the written name, or nullptr: drawn
        std::filesystem::path drawn;
    };
    const Case cases[] = {
        {"render RadioAdf link.png", "link.png", {}},
        {"render stack linked/victim.png", "linked/victim.png", {}},
        {"render RadioAdf linked/new.png", "linked/new.png", {}},
        {"render RadioAdf linked/deeper/new.png", "linked/deeper/new.png", {}},
        {"render RadioAdf dangling.png", "dangling.png", {}},
        {"render RadioAdf Pictures/adf.png", nullptr, Folder() / "Pictures" / "adf.png"},
    };
    for (const Case &test : cases) {
        std::ofstream(scenario) << "place RadioAdf\ntick\n" << test.line << "\n";
        std::string told = RunScenario(scenario);
        if (test.refused != nullptr) {
            EXPECT_EQ(told, scenario.string() + ":3: the picture \"" + test.refused +
                                "\" leads out of the scenario's folder through a link; a picture is written "
                                "inside it\n");
        } else {
            EXPECT_EQ(told, "0 cases, 0 failed; checks: 0 passed, 0 failed\n") << test.line;
        }
        EXPECT_EQ(Contents(Victim()), Kept) << test.line;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Outside()), {}), 1) << test.line;
        if (!test.drawn.empty()) {
            EXPECT_TRUE(Contents(test.drawn).starts_with("\x89PNG")) << test.line;
        }
    }
}

TEST_F(FolderFiles, ARenderLineThroughALinkThatStaysInsideIsDrawn)
{
    std::ofstream(Folder() / "Pictures" / "real.png") << "an older picture";
    if (!Link("Pictures/real.png", Folder() / "inner.png"))
        GTEST_SKIP() << skip_;
    Link("Pictures", Folder() / "alias", true);
    const std::filesystem::path scenario = Folder() / "inside.scn";
    std::ofstream(scenario) << "place RadioAdf\ntick\nrender RadioAdf inner.png\nrender stack alias/stack.png\n";
    EXPECT_EQ(RunScenario(scenario), "0 cases, 0 failed; checks: 0 passed, 0 failed\n");
    // The link at the name is replaced by the picture; the file it led to stays.
    EXPECT_FALSE(std::filesystem::is_symlink(Folder() / "inner.png"));
    EXPECT_TRUE(Contents(Folder() / "inner.png").starts_with("\x89PNG"));
    EXPECT_EQ(Contents(Folder() / "Pictures" / "real.png"), "an older picture");
    EXPECT_TRUE(Contents(Folder() / "Pictures" / "stack.png").starts_with("\x89PNG"));
}

TEST_F(FolderFiles, WithOutputTheRenderLinesGoBelowItAndStayInIt)
{
    const std::filesystem::path output = root_ / "Output";
    const std::filesystem::path scenario = Folder() / "pictures.scn";
    std::ofstream(scenario) << "place RadioAdf\ntick\nrender RadioAdf adf.png\nrender stack more/stack.png\n";
    const PictureFolders folders{.output = output, .source_tree = {}, .build_tree = {}, .bench_pictures = {}};
    EXPECT_EQ(RunScenario(scenario, folders), "0 cases, 0 failed; checks: 0 passed, 0 failed\n");
    EXPECT_TRUE(Contents(output / "adf.png").starts_with("\x89PNG"));
    EXPECT_TRUE(Contents(output / "more" / "stack.png").starts_with("\x89PNG"));
    EXPECT_FALSE(std::filesystem::exists(Folder() / "adf.png"));

    if (!Link(Outside(), output / "linked", true))
        GTEST_SKIP() << skip_;
    std::ofstream(scenario) << "place RadioAdf\ntick\nrender RadioAdf linked/victim.png\n";
    const std::string refused = ":3: the picture \"linked/victim.png\" leads out of " + output.string() +
                                " through a link; a picture is written inside it\n";
    EXPECT_EQ(RunScenario(scenario, folders), scenario.string() + refused);
    EXPECT_EQ(Contents(Victim()), Kept);
}

} // namespace
} // namespace bench
