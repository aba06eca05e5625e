// A file the user names that cannot be read is told in one wording by every
// reader: what the file was for, its path and why ("no such file", a folder).
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "bench/bench.h"
#include "bench/flight/route.h"
#include "bench/host/bitmap_file.h"
#include "bench/host/file_problem.h"
#include "bench/host/resource_script.h"
#include "bench/panel/panel_config.h"
#include "bench/scenario/parser.h"

#include "bench/live/serve/serve_command.h"

namespace bench {
namespace {

std::string ErrorOf(const std::function<void()> &read)
{
    try {
        read();
    } catch (const std::exception &error) {
        return error.what();
    }
    return "(no error)";
}

struct ReaderCase {
    const char *name;
    const char *what; // as the message names the file's job
    std::function<void(const std::filesystem::path &)> read;
};

const ReaderCase ReaderCases[] = {
    {"scenario", "the scenario file", [](const std::filesystem::path &path) { ReadScenarioFile(path); }},
    {"module", "the module", [](const std::filesystem::path &path) { Bench bench(path); }},
    {"panel_config", "the panel.cfg", [](const std::filesystem::path &path) { ReadPanelConfig(path, std::nullopt); }},
    {"resource_script", "the resource script", [](const std::filesystem::path &path) { ResourceScript::Load(path); }},
    {"bitmap", "the bitmap file", [](const std::filesystem::path &path) { ReadBitmapFile(path); }},
    {"route", "the route file", [](const std::filesystem::path &path) { flight::ReadRoute(path); }},
    {"serve_scenario", "the scenario file",
     [](const std::filesystem::path &path) { live::SessionSettingsOf({.module = AVSTACK_MODULE_PATH, .scenario = path}); }},
};

void PrintTo(const ReaderCase &test, std::ostream *out) { *out << test.name; }

class MissingFiles : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(MissingFiles, AreToldInOneWordingNamingTheFileAndItsJob)
{
    const std::filesystem::path directory = std::filesystem::temp_directory_path() / "avstack-file-problem-test";
    std::filesystem::create_directories(directory);
    const std::filesystem::path missing = directory / "none" / "missing.file";
    EXPECT_EQ(ErrorOf([&] { GetParam().read(missing); }),
              "cannot read " + std::string(GetParam().what) + " " + missing.string() + ": no such file");
    // A folder where the file should be opens as a stream on some systems: it must not read as an empty file.
    EXPECT_EQ(ErrorOf([&] { GetParam().read(directory); }),
              "cannot read " + std::string(GetParam().what) + " " + directory.string() + ": it is a folder, not a file");
}

// Outside input may name what never ends or never starts: each is refused
// at once, and a file too large is refused after reading one byte past its
// bound, never read whole.
class UnboundedFiles : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(UnboundedFiles, AreRefusedWithoutWaitingOrReadingThemWhole)
{
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("avstack-unbounded-file-" + std::string(GetParam().name));
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    const std::filesystem::path large = directory / "large.file";
    std::ofstream(large, std::ios::binary) << std::string((4 << 20) + 1, '#');
    const std::string what = GetParam().what;
    const std::string large_reason = what == "the panel.cfg"     ? "a panel.cfg is a few kilobytes"
                                     : what == "the route file" ? "a route is a few lines"
                                                                : "a scenario file is a few kilobytes";
    EXPECT_EQ(ErrorOf([&] { GetParam().read(large); }), large.string() + ": larger than 4 MiB; " + large_reason);
#if !defined(_WIN32)
    const std::filesystem::path pipe = directory / "pipe.file"; // no writer: opening it to read would wait
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const std::filesystem::path &device : {std::filesystem::path("/dev/zero"), pipe})
        EXPECT_EQ(ErrorOf([&] { GetParam().read(device); }),
                  "cannot read " + std::string(GetParam().what) + " " + device.string() +
                      ": it is a device, pipe or socket, not a file");
#endif
    std::filesystem::remove_all(directory);
}

// The readers of files that outside input names; the module, the resource
// script and the bitmaps are the build's own.
std::vector<ReaderCase> BoundedReaders()
{
    std::vector<ReaderCase> readers;
    for (const ReaderCase &reader : ReaderCases)
        if (std::string_view(reader.name).ends_with("scenario") || std::string_view(reader.name) == "panel_config" ||
            std::string_view(reader.name) == "route")
            readers.push_back(reader);
    return readers;
}

INSTANTIATE_TEST_SUITE_P(Readers, UnboundedFiles, ::testing::ValuesIn(BoundedReaders()),
                         [](const ::testing::TestParamInfo<ReaderCase> &info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Readers, MissingFiles, ::testing::ValuesIn(ReaderCases),
                         [](const ::testing::TestParamInfo<ReaderCase> &info) { return std::string(info.param.name); });

// What stands in the way of writing: the reason names it.
TEST(FilesNotWritten, AreToldWithWhatStandsInTheWay)
{
    const std::filesystem::path directory = std::filesystem::temp_directory_path() / "avstack-file-problem-test";
    std::filesystem::create_directories(directory);
    const std::filesystem::path plain = directory / "plain.file";
    std::ofstream(plain) << "x";
    struct Case {
        std::filesystem::path path;
        std::string reason;
    };
    const Case cases[] = {
        {directory, "it is a folder; name a file in it"},
        {directory / "none" / "out.md", "the folder " + (directory / "none").string() + " does not exist"},
        {plain / "out.md", plain.string() + " is not a folder"},
    };
    for (const Case &row : cases)
        EXPECT_EQ(CannotWriteFile("the gauge reference", row.path),
                  "cannot write the gauge reference " + row.path.string() + ": " + row.reason);
}

} // namespace
} // namespace bench
