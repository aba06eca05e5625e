// The bench's reader of the resource script's BITMAP lines.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "bench/host/resource_script.h"

namespace {

using bench::ResourceScript;
using bench::ResourceScriptError;

const std::filesystem::path ScriptPath = std::filesystem::path("art") / "gauges.rc";

struct Named {
    uint32_t id;
    std::string path; // relative to the script's directory
    int line;
};

struct ScriptCase {
    const char *name;
    const char *text;
    std::vector<Named> bitmaps;
};

std::string ErrorOf(const std::string &text)
{
    try {
        ResourceScript::Parse(text, ScriptPath);
    } catch (const ResourceScriptError &error) {
        return error.what();
    }
    return "";
}

} // namespace

TEST(ResourceScript, ReadsBitmapLinesAndIgnoresTheRest)
{
    const ScriptCase cases[] = {
        {"plain", "272 BITMAP \"bitmaps/face.bmp\"\n", {{272, "bitmaps/face.bmp", 1}}},
        {"version block and directives around it",
         "#include <winver.h>\n"
         "VS_VERSION_INFO VERSIONINFO\nFILEVERSION 1, 0, 0, 0\nBEGIN\n"
         "  VALUE \"FileDescription\", \"Flight Simulator X\"\nEND\n"
         "273 BITMAP \"strip.bmp\"\n",
         {{273, "strip.bmp", 7}}},
        {"comments of both kinds, a commented-out line and a trailing comment",
         "// 1 BITMAP \"gone.bmp\"\n/* 2 BITMAP \"gone.bmp\"\n3 BITMAP \"gone.bmp\" */\n"
         "  274   bitmap   \"a//b.bmp\"  // the companion\n",
         {{274, "a//b.bmp", 4}}},
        {"hexadecimal id, load options, backslashes", "0x111 BITMAP DISCARDABLE \"sub\\\\x.bmp\"\r\n",
         {{273, "sub/x.bmp", 1}}},
        {"parent directory", "5 BITMAP \"../shared/five.bmp\"\n", {{5, "../shared/five.bmp", 1}}},
        {"a comment at the very start", "//1 BITMAP \"gone.bmp\"\n2 BITMAP \"two.bmp\"\n", {{2, "two.bmp", 2}}},
        {"upper-case hexadecimal id, the lowest and the highest",
         "0X112 BITMAP \"x.bmp\"\n1 BITMAP \"y.bmp\"\n0xFFFF BITMAP \"z.bmp\"\n",
         {{274, "x.bmp", 1}, {1, "y.bmp", 2}, {65535, "z.bmp", 3}}},
        {"no bitmaps", "STRINGTABLE\nBEGIN\n  1, \"text\"\nEND\n", {}},
        {"no line break at the end", "6 BITMAP \"six.bmp\"", {{6, "six.bmp", 1}}},
        {"a load option and no line break after the name", "6 BITMAP MOVEABLE \"six.bmp\"", {{6, "six.bmp", 1}}},
    };
    for (const ScriptCase &test : cases) {
        SCOPED_TRACE(test.name);
        ResourceScript script = ResourceScript::Parse(test.text, ScriptPath);
        ASSERT_EQ(script.Bitmaps().size(), test.bitmaps.size());
        for (const Named &expected : test.bitmaps) {
            const bench::BitmapResource *found = script.Find(expected.id);
            ASSERT_NE(found, nullptr) << expected.id;
            EXPECT_EQ(found->path, (ScriptPath.parent_path() / expected.path).lexically_normal());
            EXPECT_EQ(found->line, expected.line);
        }
    }
}

TEST(ResourceScript, AbsolutePathsStay)
{
    std::filesystem::path absolute = std::filesystem::current_path() / "face.bmp";
    ResourceScript script = ResourceScript::Parse("9 BITMAP \"" + absolute.generic_string() + "\"\n", ScriptPath);
    ASSERT_NE(script.Find(9), nullptr);
    EXPECT_EQ(script.Find(9)->path, absolute.lexically_normal());
    EXPECT_EQ(script.Find(10), nullptr);
}

TEST(ResourceScript, MalformedBitmapLinesNameFileAndLine)
{
    const std::string where = ScriptPath.string() + ":";
    const std::pair<const char *, std::string> cases[] = {
        {"1 BITMAP \"a.bmp\"\n\n1 BITMAP \"b.bmp\"\n", where + "3: bitmap 1 is already named on line 1"},
        {"FACE BITMAP \"a.bmp\"\n", where + "1: bitmap id 'FACE' is not a number from 1 to 65535"},
        {"0 BITMAP \"a.bmp\"\n", where + "1: bitmap id '0' is not a number from 1 to 65535"},
        {"65536 BITMAP \"a.bmp\"\n", where + "1: bitmap id '65536' is not a number from 1 to 65535"},
        {"\n7 BITMAP a.bmp\n", where + "2: bitmap 7: expected a quoted file name, found 'a.bmp'"},
        {"7 BITMAP\n", where + "1: bitmap 7: no quoted file name"},
        {"7 BITMAP \"a.bmp\n", where + "1: bitmap 7: the file name's quote is not closed"},
        {"7 BITMAP \"\"\n", where + "1: bitmap 7: empty file name"},
        {"7 BITMAP \"a.bmp\" \"b.bmp\"\n", where + "1: bitmap 7: unexpected text after the file name"},
        // The text ending inside the line, without a line break.
        {"7 BITMAP", where + "1: bitmap 7: no quoted file name"},
        {"7 BITMAP \"a.bmp", where + "1: bitmap 7: the file name's quote is not closed"},
        {"7 BITMAP \"a.bmp\\", where + "1: bitmap 7: the file name's quote is not closed"},
        {"7 BITMAP \"a.bmp\" x", where + "1: bitmap 7: unexpected text after the file name"},
    };
    for (const auto &[text, message] : cases)
        EXPECT_EQ(ErrorOf(text), message) << text;
}

TEST(ResourceScript, LoadChecksTheFiles)
{
    std::filesystem::path directory = std::filesystem::temp_directory_path() / "avstack-resource-script-test";
    std::filesystem::create_directories(directory);
    std::filesystem::path script = directory / "test.rc";
    std::ofstream(directory / "here.bmp") << "x";
    std::ofstream(script) << "1 BITMAP \"here.bmp\"\n2 BITMAP \"missing.bmp\"\n";
    try {
        ResourceScript::Load(script);
        ADD_FAILURE() << "a missing bitmap file was accepted";
    } catch (const ResourceScriptError &error) {
        EXPECT_EQ(std::string(error.what()),
                  script.string() + ":2: bitmap 2: no file " + (directory / "missing.bmp").lexically_normal().string());
    }
    std::ofstream(script) << "1 BITMAP \"here.bmp\"\n";
    EXPECT_EQ(ResourceScript::Load(script).Find(1)->path, (directory / "here.bmp").lexically_normal());
    std::filesystem::remove_all(directory);

    try {
        ResourceScript::Load(directory / "none.rc");
        ADD_FAILURE() << "a missing script was accepted";
    } catch (const ResourceScriptError &error) {
        EXPECT_EQ(std::string(error.what()),
                  "cannot read the resource script " + (directory / "none.rc").string() + ": no such file");
    }
}
