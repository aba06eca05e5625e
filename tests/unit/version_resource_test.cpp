// The DLL's version resource states the project's one version, CMake's
// project(VERSION), in its numbers and its texts alike.
#if defined(_WIN32)

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(VersionResource, IsTheProjectsVersion)
{
    unsigned major = 0, minor = 0, patch = 0, tweak = 0;
    // Three numbers are enough: 1.2.3 leaves the fourth at 0, and the text compared below becomes
    // 1.2.3.0.
    ASSERT_GE(std::sscanf(AVSTACK_PROJECT_VERSION, "%u.%u.%u.%u", &major, &minor, &patch, &tweak), 3)
        << AVSTACK_PROJECT_VERSION;
    std::string text = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch) + "." +
                       std::to_string(tweak);

    // The empty wide literal joins the path literal after it and makes the whole wide, so the
    // macro must expand to a string literal.
    const wchar_t *path = L"" AVSTACK_MODULE_PATH;
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeW(path, &handle);
    ASSERT_GT(size, 0u) << "no version resource";
    // The pointers that VerQueryValueW hands back lead into this block, so it must outlive their
    // use.
    std::vector<uint8_t> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, block.data()));
    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void **>(&fixed), &length));
    for (auto [most, least] : {std::pair{fixed->dwFileVersionMS, fixed->dwFileVersionLS},
                               {fixed->dwProductVersionMS, fixed->dwProductVersionLS}}) {
        // Two 16-bit numbers share each word: 1.2 is 0x00010002.
        EXPECT_EQ(most, major << 16 | minor);
        EXPECT_EQ(least, patch << 16 | tweak);
    }
    for (const wchar_t *name : {L"FileVersion", L"ProductVersion"}) {
        std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        wchar_t *value = nullptr;
        ASSERT_TRUE(VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void **>(&value), &length));
        // Widening character by character is enough, as the text holds only digits and dots.
        EXPECT_EQ(std::wstring(value), std::wstring(text.begin(), text.end()));
    }
}

} // namespace

#endif
