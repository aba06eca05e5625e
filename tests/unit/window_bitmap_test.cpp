// A panel.cfg section's background bitmap: which names lead into the
// panel.cfg's folder, finding the file as the host's file system would, and
// the bounds on what is read.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bench/panel/window_bitmap.h"

namespace bench {
namespace {

// Only the file name and the bitmap name are set; the other fields keep their defaults. The 7 is
// the line the name is said to stand on, so the messages expected in these tests carry ":7:".
PanelWindow WindowNaming(const std::string &path, const std::string &file_name = "panel.cfg")
{
    PanelWindow window{};
    window.file_name = file_name;
    window.bitmap = PanelBitmapName{path, 7};
    return window;
}

TEST(WindowBitmap, OnlyNamesInsideThePanelConfigsFolderAreTaken)
{
    struct Case {
        const char *written;
        const char *path; // nullptr: refused
    };
    // Either slash may separate parts, and "." parts and doubled slashes drop out:
    // ".\panels//day/./a.bmp" becomes "panels/day/a.bmp". A ".." is refused even where it would
    // end up inside, as "panels/.." does, and "./" is refused because no name is left.
    const Case cases[] = {
        {"panel.bmp", "panel.bmp"},
        {"panels\\Main Panel.bmp", "panels/Main Panel.bmp"},
        {".\\panels//day/./a.bmp", "panels/day/a.bmp"},
        {"..\\other aircraft\\panel.bmp", nullptr},
        {"panels/../../panel.bmp", nullptr},
        {"panels/..", nullptr},
        {"/etc/hostname", nullptr},
        {"\\\\server\\share\\panel.bmp", nullptr},
        {"C:\\panel.bmp", nullptr},
        {"C:panel.bmp", nullptr},
        {"panel.bmp:hidden", nullptr},
        {"a\tb.bmp", nullptr},
        {"a\x7F" "b.bmp", nullptr},  // DEL, a control character too
        {"a~b.bmp", "a~b.bmp"},       // the character before it is not
        {"a\x1F" "b.bmp", nullptr},
        {"a b.bmp", "a b.bmp"},       // nor the one after those
        {"./", nullptr},
    };
    for (const Case &test : cases) {
        PanelWindow window = WindowNaming(test.written);
        if (test.path != nullptr) {
            EXPECT_EQ(BitmapPathInFolder(window).generic_string(), test.path) << test.written;
            continue;
        }
        // A name wrongly taken is recorded as a non-fatal failure, so the remaining names are
        // still tried.
        try {
            BitmapPathInFolder(window);
            ADD_FAILURE() << test.written << " was taken";
        } catch (const PanelConfigError &error) {
            // The message quotes the name exactly as written, backslashes and control characters
            // included, not the cleaned path.
            EXPECT_EQ(std::string(error.what()),
                      "panel.cfg:7: the background bitmap \"" + std::string(test.written) +
                          "\" is not a file in the panel.cfg's folder: name it from there, without a drive, a "
                          "leading '\\' or '/', or \"..\"")
                << test.written;
        }
    }
}

// Writes the low byte first, as bitmap headers need: 54 in 4 bytes becomes 36 00 00 00 in hex. The
// bytes must already exist, since nothing here grows the vector.
void Put(std::vector<uint8_t> &bytes, std::size_t at, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A 24-bit bitmap file of one grey; `stored_rows` rows of pixels follow the
// headers, whatever height they claim.
std::vector<uint8_t> GreyBitmap(int width, int height, int stored_rows)
{
    // Each row is padded to a multiple of 4 bytes: width 3 needs 9 and takes 12, width 5 needs 15
    // and takes 16.
    std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    // The fill makes every colour byte 0x80, but it also covers the 54 header bytes, so each
    // header field has to be written below, even those that are zero.
    std::vector<uint8_t> bytes(54 + stride * stored_rows, 0x80);
    bytes[0] = 'B';
    bytes[1] = 'M';
    Put(bytes, 2, static_cast<uint32_t>(bytes.size()), 4);
    Put(bytes, 6, 0, 4);
    Put(bytes, 10, 54, 4);
    Put(bytes, 14, 40, 4);
    Put(bytes, 18, static_cast<uint32_t>(width), 4);
    // The claimed height goes in as given, while the sizes at 2 and 34 count only the stored rows.
    // That lets a small file claim a huge picture.
    Put(bytes, 22, static_cast<uint32_t>(height), 4);
    Put(bytes, 26, 1, 2);
    Put(bytes, 28, 24, 2);
    Put(bytes, 30, 0, 4);
    Put(bytes, 34, static_cast<uint32_t>(stride * stored_rows), 4);
    for (std::size_t at = 38; at < 54; at += 4) // resolution and colour counts: none
        Put(bytes, at, 0, 4);
    return bytes;
}

class WindowBitmapFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test's name is part of the path, so tests running at the same time don't delete each
        // other's files. The extra level above "Panel Folder" gives a test room for files outside
        // the folder that are still cleaned up.
        folder_ = std::filesystem::temp_directory_path() /
                  ("avstack-window-bitmap-" +
                   std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())) /
                  "Panel Folder";
        // Clears what an interrupted earlier run may have left; a folder that isn't there is no
        // error.
        std::filesystem::remove_all(folder_.parent_path());
        std::filesystem::create_directories(folder_ / "Bitmaps");
        Write("Bitmaps/Main.BMP", GreyBitmap(3, 2, 2));
    }
    // Symbolic links are removed themselves, not followed.
    void TearDown() override { std::filesystem::remove_all(folder_.parent_path()); }

    // The folder part of the name must exist already. The stream is a temporary, so the file is
    // flushed and closed before the call returns.
    void Write(const std::string &name, const std::vector<uint8_t> &bytes) const
    {
        std::ofstream(folder_ / name, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // No test here creates this file; only its path is used.
    std::filesystem::path Config() const { return folder_ / "panel.cfg"; }
    // The message of reading the bitmap named so, or "" when it was read.
    std::string ErrorOf(const std::string &written) const
    {
        // These warnings are dropped, so a missing file, which warns but doesn't throw, gives ""
        // as well.
        std::vector<std::string> warnings;
        try {
            ReadWindowBitmap(WindowNaming(written, Config().string()), Config(), warnings);
        } catch (const PanelConfigError &error) {
            return error.what();
        }
        return "";
    }

    std::filesystem::path folder_;
};

TEST_F(WindowBitmapFiles, AreFoundIgnoringCaseAsTheHostsFileSystemDoes)
{
    std::vector<std::string> warnings;
    std::shared_ptr<const Bitmap> bitmap = ReadWindowBitmap(WindowNaming("bitmaps\\main.bmp"), Config(), warnings);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(warnings, std::vector<std::string>{});
    EXPECT_EQ(bitmap->width, 3);
    EXPECT_EQ(bitmap->height, 2);
    // The last column of the last row, which is reached correctly only if the row padding is
    // skipped.
    EXPECT_EQ(bitmap->At(2, 1), (Rgb{0x80, 0x80, 0x80}));

    // A window without a bitmap gives null and no warning. The same vector is passed again, so it
    // must still be empty after both calls.
    PanelWindow none = WindowNaming("unused");
    none.bitmap.reset();
    EXPECT_EQ(ReadWindowBitmap(none, Config(), warnings), nullptr);
    EXPECT_EQ(warnings, std::vector<std::string>{});
}

TEST_F(WindowBitmapFiles, OneThatIsNotThereIsAWarningNamingItAndTheWindowIsDrawnWithoutIt)
{
    struct Case {
        const char *written;
        bool colour; // background_color given
        const char *drawn_on;
    };
    const Case cases[] = {
        {"missing.bmp", false, "on the bench's panel"},
        {"nowhere\\Main.bmp", false, "on the bench's panel"},
        {"Bitmaps\\Missing.bmp", true, "in its background_color"},
    };
    for (const Case &test : cases) {
        PanelWindow window = WindowNaming(test.written, Config().string());
        if (test.colour)
            window.background_colour = Rgb{1, 2, 3};
        // Fresh for each case, because the comparison below expects exactly one warning.
        std::vector<std::string> warnings;
        EXPECT_EQ(ReadWindowBitmap(window, Config(), warnings), nullptr) << test.written;
        EXPECT_EQ(warnings, std::vector<std::string>{Config().string() + ":7: no background bitmap \"" +
                                                     test.written + "\" in " + folder_.string() +
                                                     "; the window is drawn " + test.drawn_on + " without it"});
    }
}

// A panel folder from someone else (an unpacked zip keeps its links) must
// not have the bench draw, serve or describe a file outside it.
TEST_F(WindowBitmapFiles, ALinkLeadingOutOfTheFolderIsRefusedTellingNothingOfWhatItLeadsTo)
{
    // Beside the panel folder, under the same parent, so it is outside for the reader but still
    // removed by TearDown.
    const std::filesystem::path outside = folder_.parent_path() / "Elsewhere";
    std::filesystem::create_directories(outside);
    std::ofstream(outside / "secret.txt") << "a secret the user can read, 38 bytes\n";
    const std::vector<uint8_t> picture = GreyBitmap(5, 4, 4);
    std::ofstream(outside / "picture.bmp", std::ios::binary)
        .write(reinterpret_cast<const char *>(picture.data()), static_cast<std::streamsize>(picture.size()));
    std::error_code error;
    // The first link is made with an error code, so a system that refuses links skips the test;
    // the later calls throw instead.
    std::filesystem::create_symlink(outside / "secret.txt", folder_ / "secret.bmp", error);
    if (error)
        GTEST_SKIP() << "this system makes no symbolic links here: " << error.message();
    std::filesystem::create_symlink(outside / "picture.bmp", folder_ / "picture.bmp");
    std::filesystem::create_directory_symlink(outside, folder_ / "Linked");
    // A relative target is resolved from the link's own folder, so this one also ends in
    // Elsewhere.
    std::filesystem::create_directory_symlink("../Elsewhere", folder_ / "Relative");
    // The target would lie inside the folder but doesn't exist; the link is refused like the
    // others, not reported as a missing file.
    std::filesystem::create_symlink(folder_ / "nothing.bmp", folder_ / "dangling.bmp");
    // Links that stay inside are followed.
    std::filesystem::create_symlink("Bitmaps/Main.BMP", folder_ / "inner.bmp");
    std::filesystem::create_directory_symlink("Bitmaps", folder_ / "Alias");

    const std::string at = Config().string() + ":7: the background bitmap \"";
    const std::string out = "\" leads out of the panel.cfg's folder through a link";
    // "Linked\none.bmp" names nothing in Elsewhere, yet gets the same message as the files that
    // exist, so the answer doesn't reveal which is which.
    for (const char *written : {"secret.bmp", "SECRET.BMP", "picture.bmp", "Linked\\picture.bmp",
                                "linked/secret.txt", "Relative/picture.bmp", "Linked\\none.bmp", "dangling.bmp"})
        EXPECT_EQ(ErrorOf(written), at + written + out);
    for (const char *written : {"inner.bmp", "Alias\\main.bmp"})
        EXPECT_EQ(ErrorOf(written), "") << written;
}

TEST_F(WindowBitmapFiles, WhatCannotBeReadIsRefusedNamingTheLine)
{
    Write("text.bmp", std::vector<uint8_t>(100, 'x'));
    // 5000 x 4000 is 20,000,000 pixels, over the limit of 16,777,216, though each side is under
    // 8192.
    Write("huge.bmp", GreyBitmap(5000, 4000, 1)); // refused before its pixels are read
    // Only 9000 pixels in all, so it is the limit on a side that refuses it.
    Write("wide.bmp", GreyBitmap(9000, 1, 1));
    {
        std::ofstream(folder_ / "large.bmp", std::ios::binary) << "BM";
        // Growing the file fills it with zeros, one byte past the limit, without writing 64 MiB
        // from here.
        std::filesystem::resize_file(folder_ / "large.bmp", PanelBitmapLargestFile + 1);
    }
    const std::string at = Config().string() + ":7: ";
    EXPECT_EQ(ErrorOf("Bitmaps"), at + "the background bitmap " + (folder_ / "Bitmaps").string() + " is not a file");
    EXPECT_EQ(ErrorOf("text.bmp"),
              at + (folder_ / "text.bmp").string() + ": not a bitmap file (it does not start with BM)");
    EXPECT_EQ(ErrorOf("huge.bmp"),
              at + (folder_ / "huge.bmp").string() + ": size 5000 x 4000 is more than 16777216 pixels");
    EXPECT_EQ(ErrorOf("wide.bmp"), at + "the background bitmap " + (folder_ / "wide.bmp").string() +
                                       " is 9000 x 1 pixels, more than 8192 a side");
    EXPECT_EQ(ErrorOf("large.bmp"),
              at + "the background bitmap " + (folder_ / "large.bmp").string() + " is larger than 64 MiB");
    // The path leads back to a bitmap that exists, so the ".." alone refuses it. The 23 characters
    // are the text up to and including the opening quote.
    EXPECT_EQ(ErrorOf("..\\Panel Folder\\Bitmaps\\Main.BMP").substr(0, at.size() + 23),
              at + "the background bitmap \"");
}

} // namespace
} // namespace bench
