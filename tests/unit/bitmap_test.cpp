// The gauges' bitmaps: every id with its size, depth, header form and colour
// rules, read as the bench reads them (resource script and BMP files) and, in
// the Windows build, from the built avstack.dll's own resources.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "bench/host/bitmap_file.h"
#include "bench/host/resource_script.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using bench::Bitmap;
using bench::Rgb;

enum class Role {
    Face,      // a gauge's background
    Frame,     // an icon frame
    Strip,     // a drum strip of ten cells
    Companion, // a strip's companion: all (1, 1, 1)
    Black,     // all (0, 0, 0): drawn as nothing
};

struct BitmapRow {
    uint32_t id;
    int width;
    int height;
    int depth;
    Role role;
    uint32_t first_frame; // frames: the first bitmap of the icon's set
};

// clang-format off
constexpr BitmapRow BitmapTable[] = {
    // id   width height depth role             first frame
    {272,   887,  220,   8,  Role::Face},
    {273,    27,  360,   8,  Role::Strip},
    {274,    27,   36,   8,  Role::Companion},
    {275,    76,  103,   8,  Role::Frame,       275},
    {277,   133,  148,   8,  Role::Frame,       277},
    {278,   133,  148,   8,  Role::Frame,       277},
    {279,   133,  148,   8,  Role::Frame,       277},
    {280,   133,  148,   8,  Role::Frame,       277},
    {281,   133,  148,   8,  Role::Frame,       277},
    {282,   719,  162,   8,  Role::Face},
    {283,   125,   34,   8,  Role::Frame,       283},
    {284,   125,   34,   8,  Role::Frame,       283},
    {285,   125,   34,   8,  Role::Frame,       283},
    {288,   400,  119,   8,  Role::Face},
    {289,    26,   35,   8,  Role::Frame,       289},
    {290,    26,   35,   8,  Role::Frame,       289},
    {292,    22,   22,   8,  Role::Frame,       292},
    {293,    22,   22,   8,  Role::Frame,       292},
    {294,   879,  358,   8,  Role::Face},
    {296,    33,   25,   8,  Role::Frame,       296},
    {297,    33,   25,   8,  Role::Frame,       296},
    {305,    51,  750,  24,  Role::Strip},
    {306,    51,   75,   8,  Role::Companion},
    {309,   409,  409,   8,  Role::Face},
    {310,   120,  750,  24,  Role::Strip},
    {311,   120,   75,   8,  Role::Companion},
    {312,   600,  134,   8,  Role::Face},
    {314,    62,   34,   8,  Role::Black,       314},
    {315,    62,   34,   8,  Role::Black,       314},
    {316,    62,   29,   8,  Role::Black,       316},
    {317,    62,   29,   8,  Role::Black,       316},
    {320,   216,   35,   8,  Role::Frame,       320},
    {321,   216,   35,   8,  Role::Frame,       320},
    {322,   216,   35,   8,  Role::Frame,       320},
    {323,   216,   35,   8,  Role::Frame,       320},
    {324,   216,   35,   8,  Role::Frame,       320},
    {326,    61,   30,   8,  Role::Frame,       326},
    {327,    61,   30,   8,  Role::Frame,       326},
    {330,   600,  149,   8,  Role::Face},
};
// clang-format on

constexpr Rgb Black{0, 0, 0};
constexpr Rgb CompanionColour{1, 1, 1};

const bench::ResourceScript &Script()
{
    static const bench::ResourceScript script =
        bench::ResourceScript::Load(std::filesystem::path(AVSTACK_SOURCE_DIR) / "resources" / "avstack.rc");
    return script;
}

std::vector<uint8_t> FileBytes(uint32_t id)
{
    const bench::BitmapResource *resource = Script().Find(id);
    if (resource == nullptr)
        return {};
    std::ifstream file(resource->path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

const Bitmap &Load(uint32_t id)
{
    static std::map<uint32_t, Bitmap> loaded;
    auto found = loaded.find(id);
    if (found == loaded.end())
        found = loaded.emplace(id, bench::ReadBitmapFile(Script().Find(id)->path)).first;
    return found->second;
}

uint32_t Read32(const std::vector<uint8_t> &bytes, size_t at)
{
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

std::string Name(uint32_t id) { return "bitmap " + std::to_string(id); }

int Brightest(const Rgb &colour) { return std::max({colour.red, colour.green, colour.blue}); }

} // namespace

TEST(Bitmaps, ScriptNamesEveryBitmapOnce)
{
    std::set<uint32_t> expected;
    for (const BitmapRow &row : BitmapTable)
        expected.insert(row.id);
    std::set<uint32_t> named;
    std::set<std::filesystem::path> paths;
    for (const auto &[id, resource] : Script().Bitmaps()) {
        named.insert(id);
        EXPECT_TRUE(paths.insert(resource.path).second) << Name(id) << " shares its file " << resource.path;
    }
    EXPECT_EQ(named, expected);
}

TEST(Bitmaps, SizeDepthAndHeaderForm)
{
    for (const BitmapRow &row : BitmapTable) {
        SCOPED_TRACE(Name(row.id));
        std::vector<uint8_t> bytes = FileBytes(row.id);
        ASSERT_GE(bytes.size(), 54u);
        uint32_t colours = Read32(bytes, 46);
        uint32_t stride = (row.width * row.depth / 8 + 3) & ~3u;
        EXPECT_EQ(bytes[0], 'B');
        EXPECT_EQ(bytes[1], 'M');
        EXPECT_EQ(Read32(bytes, 2), bytes.size()) << "file size field";
        EXPECT_EQ(Read32(bytes, 10), 54 + 4 * colours) << "pixel data right after the colour table";
        EXPECT_EQ(bytes.size(), 54 + 4 * colours + stride * row.height);

        const Bitmap &bitmap = Load(row.id);
        EXPECT_EQ(bitmap.info.header_size, 40u);
        EXPECT_EQ(bitmap.info.width, row.width);
        EXPECT_EQ(bitmap.info.height, row.height) << "positive: stored bottom-up";
        EXPECT_EQ(bitmap.info.bits_per_pixel, row.depth);
        EXPECT_EQ(bitmap.info.compression, 0u);
        if (row.depth == 8) {
            EXPECT_GE(colours, 1u);
            EXPECT_LE(colours, 256u);
        } else {
            EXPECT_EQ(colours, 0u) << "no colour table";
        }
    }
}

TEST(Bitmaps, SingleColourBitmaps)
{
    for (const BitmapRow &row : BitmapTable) {
        if (row.role != Role::Companion && row.role != Role::Black)
            continue;
        Rgb expected = row.role == Role::Companion ? CompanionColour : Black;
        const Bitmap &bitmap = Load(row.id);
        EXPECT_EQ(std::count(bitmap.pixels.begin(), bitmap.pixels.end(), expected),
                  static_cast<long>(bitmap.pixels.size()))
            << Name(row.id);
    }
}

// Pure black is transparent: only the round fuel computer's corners, where
// the panel must show through, use it (and the all-black DME icons).
TEST(Bitmaps, PureBlackOnlyWhereThePanelShowsThrough)
{
    for (const BitmapRow &row : BitmapTable) {
        if (row.role == Role::Black || row.role == Role::Companion || row.id == 309)
            continue;
        const Bitmap &bitmap = Load(row.id);
        EXPECT_EQ(std::count(bitmap.pixels.begin(), bitmap.pixels.end(), Black), 0) << Name(row.id);
    }
    const Bitmap &fuel = Load(309);
    for (auto [x, y] : {std::pair{0, 0}, {408, 0}, {0, 408}, {408, 408}})
        EXPECT_EQ(fuel.At(x, y), Black) << "fuel computer corner " << x << ", " << y;
    for (int y = 0; y < fuel.height; ++y)
        for (int x = 0; x < fuel.width; ++x) {
            double dx = x + 0.5 - 204.5, dy = y + 0.5 - 204.5;
            if (dx * dx + dy * dy < 195.0 * 195.0 && fuel.At(x, y) == Black)
                ADD_FAILURE() << "fuel computer face transparent at " << x << ", " << y;
        }
}

TEST(Bitmaps, IconFramesOfOneSetShareTheirSizeAndDiffer)
{
    for (const BitmapRow &row : BitmapTable) {
        if ((row.role != Role::Frame && row.role != Role::Black) || row.id == row.first_frame)
            continue;
        const Bitmap &first = Load(row.first_frame);
        const Bitmap &frame = Load(row.id);
        EXPECT_EQ(frame.width, first.width) << Name(row.id) << " against " << Name(row.first_frame);
        EXPECT_EQ(frame.height, first.height) << Name(row.id) << " against " << Name(row.first_frame);
        if (row.role == Role::Frame) {
            for (uint32_t other = row.first_frame; other < row.id; ++other)
                EXPECT_NE(frame.pixels, Load(other).pixels) << Name(row.id) << " repeats " << Name(other);
        }
    }
}

// Each cell of a strip holds its figure, centred, and no two cells are alike.
// Ink is what stands out from the cell's left edge. The figures of a strip
// share one box, centred in the cell; a figure's own ink may sit off centre
// within that box (a seven-segment 7 has no lower bar).
TEST(Bitmaps, StripCellsHoldCentredDistinctFigures)
{
    constexpr int BoxCentringTolerancePixels = 1;
    constexpr int FigureOffCentrePixels = 3;
    for (const BitmapRow &row : BitmapTable) {
        if (row.role != Role::Strip)
            continue;
        const Bitmap &strip = Load(row.id);
        int cell_height = row.height / 10;
        int box_top = cell_height, box_bottom = -1;
        std::vector<std::vector<Rgb>> cells;
        for (int cell = 0; cell < 10; ++cell) {
            SCOPED_TRACE(Name(row.id) + " cell " + std::to_string(cell));
            int first_ink = -1, last_ink = -1;
            for (int y = 0; y < cell_height; ++y) {
                int strip_y = cell * cell_height + y;
                const Rgb &edge = strip.At(0, strip_y);
                for (int x = 0; x < strip.width; ++x)
                    if (std::abs(Brightest(strip.At(x, strip_y)) - Brightest(edge)) > 80) {
                        first_ink = first_ink < 0 ? y : first_ink;
                        last_ink = y;
                    }
            }
            ASSERT_GE(first_ink, 0) << "no figure";
            int above = first_ink, below = cell_height - 1 - last_ink;
            EXPECT_LE(std::abs(above - below), 2 * FigureOffCentrePixels) << "above " << above << ", below " << below;
            box_top = std::min(box_top, first_ink);
            box_bottom = std::max(box_bottom, last_ink);
            cells.emplace_back(strip.pixels.begin() + cell * cell_height * strip.width,
                               strip.pixels.begin() + (cell + 1) * cell_height * strip.width);
            for (int earlier = 0; earlier < cell; ++earlier)
                EXPECT_NE(cells[cell], cells[earlier]) << "same as cell " << earlier;
        }
        int above = box_top, below = cell_height - 1 - box_bottom;
        EXPECT_GT(above, 0) << Name(row.id) << ": the figures touch the cell's top";
        EXPECT_LE(std::abs(above - below), 2 * BoxCentringTolerancePixels)
            << Name(row.id) << ": the figures' box lies " << above << " below the cell's top and " << below
            << " above its bottom";
    }
}

// Where an element draws a text or a drum, its face has a dark window.
TEST(Bitmaps, WindowsLieUnderTheirTextsAndDrums)
{
    struct Window {
        uint32_t face;
        int x, y, width, height;
        const char *element;
    };
    constexpr int DarkestVisible = 1, BrightestWindow = 40;
    constexpr Window windows[] = {
        {272, 335, 40, 27, 36, "transponder thousands drum"},
        {272, 478, 40, 27, 36, "transponder hundreds drum"},
        {272, 624, 40, 27, 36, "transponder tens drum"},
        {272, 771, 40, 27, 36, "transponder units drum"},
        {288, 25, 30, 80, 25, "LCD radio COM active text"},
        {288, 110, 30, 80, 25, "LCD radio COM standby text"},
        {288, 205, 30, 80, 25, "LCD radio NAV active text"},
        {288, 290, 30, 80, 25, "LCD radio NAV standby text"},
        {294, 41, 52, 295, 75, "drum radio COM drums"},
        {294, 482, 52, 296, 75, "drum radio NAV drums"},
        {309, 140, 90, 160, 60, "fuel computer upper display"},
        {309, 100, 170, 200, 60, "fuel computer lower display"},
        {312, 20, 25, 126, 35, "DME speed text"},
        {312, 150, 25, 144, 35, "DME distance text"},
        {330, 120, 25, 120, 40, "ADF frequency text"},
    };
    for (const Window &window : windows) {
        const Bitmap &face = Load(window.face);
        int wrong = 0;
        for (int y = window.y; y < window.y + window.height; ++y)
            for (int x = window.x; x < window.x + window.width; ++x) {
                int brightest = Brightest(face.At(x, y));
                wrong += brightest < DarkestVisible || brightest > BrightestWindow;
            }
        EXPECT_EQ(wrong, 0) << window.element << ": pixels of " << Name(window.face)
                            << " that are not a dark, visible window";
    }
}

// A lit-lamp frame is the face's unlit row with one lamp lit: it differs from
// the face only over that lamp.
TEST(Bitmaps, LitLampFramesChangeOnlyTheirLamp)
{
    struct LitLamp {
        uint32_t frame, face;
        int x, y;                 // the icon element's position on the face
        int lamp_left, lamp_right; // the lit lamp's columns in the frame
    };
    constexpr LitLamp lamps[] = {
        {283, 282, 47, 17, 0, 34},    {284, 282, 47, 17, 45, 79},   {285, 282, 47, 17, 91, 125},
        {320, 309, 94, 261, 0, 44},   {321, 309, 94, 261, 43, 87},  {322, 309, 94, 261, 86, 130},
        {323, 309, 94, 261, 129, 173}, {324, 309, 94, 261, 172, 216},
    };
    for (const LitLamp &lamp : lamps) {
        const Bitmap &frame = Load(lamp.frame);
        const Bitmap &face = Load(lamp.face);
        int changed_outside = 0, changed_inside = 0;
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x) {
                bool changed = frame.At(x, y) != face.At(lamp.x + x, lamp.y + y);
                bool inside = x >= lamp.lamp_left && x < lamp.lamp_right;
                (inside ? changed_inside : changed_outside) += changed;
            }
        EXPECT_EQ(changed_outside, 0) << Name(lamp.frame) << " differs from the face beside its lamp";
        EXPECT_GT(changed_inside, 0) << Name(lamp.frame) << " does not light its lamp";
    }
}

#ifdef _WIN32

namespace {

HMODULE ModuleAsData()
{
    static HMODULE module = LoadLibraryExW(L"" AVSTACK_MODULE_PATH, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    return module;
}

} // namespace

// The DLL carries each bitmap exactly as its file holds it, less the file header.
TEST(DllResources, BitmapsAreTheFiles)
{
    HMODULE module = ModuleAsData();
    ASSERT_NE(module, nullptr) << "cannot load " AVSTACK_MODULE_PATH;
    for (const BitmapRow &row : BitmapTable) {
        SCOPED_TRACE(Name(row.id));
        HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(row.id), MAKEINTRESOURCEW(2));
        ASSERT_NE(found, nullptr) << "no bitmap resource";
        DWORD size = SizeofResource(module, found);
        const auto *data = static_cast<const uint8_t *>(LockResource(LoadResource(module, found)));
        ASSERT_NE(data, nullptr);
        ASSERT_GE(size, sizeof(BITMAPINFOHEADER));
        BITMAPINFOHEADER header;
        std::copy(data, data + sizeof header, reinterpret_cast<uint8_t *>(&header));
        EXPECT_EQ(header.biSize, 40u);
        EXPECT_EQ(header.biWidth, row.width);
        EXPECT_EQ(header.biHeight, row.height);
        EXPECT_EQ(header.biPlanes, 1);
        EXPECT_EQ(header.biBitCount, row.depth);
        EXPECT_EQ(header.biCompression, static_cast<DWORD>(BI_RGB));
        if (row.depth == 8)
            EXPECT_GE(header.biClrUsed, 1u);
        else
            EXPECT_EQ(header.biClrUsed, 0u);

        std::vector<uint8_t> file = FileBytes(row.id);
        ASSERT_EQ(size + 14, file.size());
        EXPECT_TRUE(std::equal(data, data + size, file.begin() + 14)) << "differs from its file";
        const Bitmap decoded = bench::DecodeBitmapResource({data, size}, Name(row.id));
        EXPECT_EQ(decoded.pixels, Load(row.id).pixels);
    }
}

TEST(DllResources, VersionResource)
{
    const wchar_t *path = L"" AVSTACK_MODULE_PATH;
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeW(path, &handle);
    ASSERT_GT(size, 0u) << "no version resource";
    std::vector<uint8_t> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, block.data()));

    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void **>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u) << "file version 1.0";
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000000u) << "file version .0.0";
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u) << "product version 1.0";
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00000000u) << "product version .0.0";

    WORD *translation = nullptr;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void **>(&translation),
                               &length));
    ASSERT_GE(length, 4u);
    EXPECT_EQ(translation[0], 0x0409);
    EXPECT_EQ(translation[1], 0x04B0);

    for (auto [name, expected] : {std::pair{L"FileDescription", L"Flight Simulator X"},
                                  {L"FileVersion", L"1.0.0.0"}, {L"ProductVersion", L"1.0.0.0"}}) {
        std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        wchar_t *value = nullptr;
        ASSERT_TRUE(VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void **>(&value), &length))
            << "no string " << std::string(name, name + wcslen(name));
        EXPECT_EQ(std::wstring(value), std::wstring(expected));
    }
}

#endif
