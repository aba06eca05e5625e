// Loading the real module: each load is a fresh instance with its own
// module-wide state, and two benches run side by side in one process.
#include <fstream>

#include <gtest/gtest.h>

#include "bench/bench.h"

namespace bench {
namespace {

TEST(ModuleLoader, TwoBenchesLoadTwoInstancesSideBySide)
{
    Bench first(AVSTACK_MODULE_PATH);
    Bench second(AVSTACK_MODULE_PATH);
    ASSERT_NE(&first.Linkage(), &second.Linkage());
    EXPECT_EQ(first.Module().ImportTable().entries[0].ref, &first.ServiceTable());
    EXPECT_EQ(second.Module().ImportTable().entries[0].ref, &second.ServiceTable());

    // Module-wide state: an element record written in one instance only.
    ElementHeader *first_root = first.Linkage().gauges[0]->elements[0];
    ElementHeader *second_root = second.Linkage().gauges[0]->elements[0];
    uint32_t load_value = second_root->image_flags;
    first_root->image_flags ^= ImageHiddenBit;
    EXPECT_EQ(second_root->image_flags, load_value);
    first.Reload();
    EXPECT_EQ(first.Linkage().gauges[0]->elements[0]->image_flags, load_value);

    // Each module's service calls reach its own bench.
    first.GetPanel().Place("RadioAudio", "RadioAudio");
    second.GetPanel().Place("RadioCom1Nav1", "Left");
    second.GetPanel().Place("RadioCom1Nav1", "Right");
    EXPECT_EQ(first.Calls().Entries().size(), 3u);
    EXPECT_EQ(second.Calls().Entries().size(), 6u);
}

TEST(ModuleLoader, UnloadingDeletesTheTemporaryCopy)
{
    std::filesystem::path copy;
    {
        Bench bench(AVSTACK_MODULE_PATH);
        copy = bench.Module().TemporaryCopy();
        EXPECT_TRUE(std::filesystem::exists(copy));
        EXPECT_NE(copy, std::filesystem::path(AVSTACK_MODULE_PATH));
    }
    EXPECT_FALSE(std::filesystem::exists(copy));
}

TEST(ModuleLoader, ErrorsNameTheFile)
{
    std::filesystem::path missing = std::filesystem::temp_directory_path() / "avstack-no-such-module.so";
    std::filesystem::path not_a_library = std::filesystem::temp_directory_path() / "avstack-not-a-library.so";
    std::ofstream(not_a_library) << "not a library\n";
    struct Case {
        std::filesystem::path path;
        std::string message_start;
    };
    const std::filesystem::path only_linkage = AVSTACK_ONLY_LINKAGE_MODULE_PATH,
                                only_import_table = AVSTACK_ONLY_IMPORT_TABLE_MODULE_PATH;
    const Case cases[] = {
        {missing, "cannot read the module " + missing.string() + ": no such file"},
        {not_a_library, "cannot load " + not_a_library.string() + ": "},
        {only_linkage, "no symbol ImportTable in " + only_linkage.string()},
        {only_import_table, "no symbol Linkage in " + only_import_table.string()},
    };
    for (const Case &row : cases) {
        try {
            Bench bench(row.path);
            ADD_FAILURE() << row.path << " loaded";
        } catch (const std::runtime_error &error) {
            EXPECT_EQ(std::string(error.what()).substr(0, row.message_start.size()), row.message_start);
        }
    }
    std::filesystem::remove(not_a_library);
}

} // namespace
} // namespace bench
