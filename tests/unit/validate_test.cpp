// `avstack-bench validate` on copies of the built module with one fault
// patched into its bytes: the DME's name made the ADF's, and the ADF's gauge
// callback begun with an illegal instruction. The copies are found through the
// module's own records (a loaded copy's header addresses, turned into the
// file's offsets), so that they follow the module as it changes. The fixture
// modules' table is tests/check_validate.cmake's.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "bench/bench.h"
#include "bench/diff/child_process.h"
#include "bench/validate/binary_form.h"
#include "bench/validate/check.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace bench::validate {
namespace {

std::vector<uint8_t> ReadBytes(const std::filesystem::path &file)
{
    std::ifstream input(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
}

std::string ReadText(const std::filesystem::path &file)
{
    std::ifstream input(file, std::ios::binary);
    std::ostringstream text;
    text << input.rdbuf();
    return text.str();
}

// Where `pointer`, into the loaded module that holds `inside`, lies in its file.
uint64_t FileOffset(const std::vector<uint8_t> &file, const void *inside, const void *pointer)
{
#if defined(_WIN32)
    HMODULE base = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       static_cast<LPCWSTR>(inside), &base);
    auto start = reinterpret_cast<uintptr_t>(base);
#else
    Dl_info info{};
    dladdr(inside, &info);
    auto start = reinterpret_cast<uintptr_t>(info.dli_fbase);
#endif
    std::optional<uint64_t> offset = FileOffsetOf(file, reinterpret_cast<uintptr_t>(pointer) - start);
    EXPECT_TRUE(offset.has_value());
    return offset.value_or(0);
}

const GaugeHeader &GaugeNamed(const Bench &bench, std::string_view name)
{
    for (const GaugeHeader *gauge : bench.Linkage().gauges)
        if (gauge != nullptr && gauge->name == name)
            return *gauge;
    throw std::runtime_error("no gauge " + std::string(name));
}

class ValidatePatchedModule : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = std::filesystem::temp_directory_path() /
                  ("avstack-validate-test-" + std::to_string(std::random_device()()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // A copy of the module with `patch` applied to its bytes, given the loaded
    // module to find addresses in.
    template <class Patch>
    std::filesystem::path PatchedCopy(const std::string &name, Patch patch)
    {
        std::vector<uint8_t> bytes = ReadBytes(AVSTACK_MODULE_PATH);
        {
            Bench bench(AVSTACK_MODULE_PATH);
            patch(bench, bytes);
        }
        std::filesystem::path copy = folder_ / (name + std::filesystem::path(AVSTACK_MODULE_PATH).extension().string());
        std::ofstream(copy, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
        return copy;
    }

    // validate's exit status on `module`, and its JUnit XML.
    std::pair<int, std::string> Validate(const std::filesystem::path &module)
    {
        std::filesystem::path junit = folder_ / "validate.xml";
        diff::ChildProcess child(AVSTACK_BENCH_FOR_VALIDATE,
                                 {"validate", "--module", module.string(), "--junit", junit.string()},
                                 "AVSTACK_VALIDATE_TEST", "none");
        std::optional<ChildEnding> ended = child.Ended(std::chrono::minutes(3));
        if (!ended) {
            child.End();
            ADD_FAILURE() << "validate did not end within 3 minutes";
            return {-1, ""};
        }
        return {ended->exit_code, ReadText(junit)};
    }

    std::filesystem::path folder_;
};

// The test case of `check` in the JUnit XML: its whole element.
std::string TestCase(const std::string &xml, std::string_view check)
{
    std::string start = "<testcase classname=\"validate\" name=\"" + std::string(check) + "\"";
    std::size_t from = xml.find(start);
    if (from == std::string::npos)
        return {};
    return xml.substr(from, xml.find("</testcase>", from) - from);
}

TEST_F(ValidatePatchedModule, TheDmeCarryingTheAdfsNameFailsOnTheDuplicate)
{
    std::filesystem::path copy = PatchedCopy("dme-named-adf", [](const Bench &bench, std::vector<uint8_t> &bytes) {
        const GaugeHeader &dme = GaugeNamed(bench, "RadioDME");
        ASSERT_EQ(std::strlen(dme.name), std::strlen("RadioAdf"));
        uint64_t at = FileOffset(bytes, &bench.Linkage(), dme.name);
        ASSERT_EQ(std::string(reinterpret_cast<const char *>(bytes.data() + at), 8), "RadioDME");
        std::memcpy(bytes.data() + at, "RadioAdf", 8);
    });
    auto [status, xml] = Validate(copy);
    EXPECT_EQ(status, 1);
    std::string headers = TestCase(xml, "gauge-headers");
    EXPECT_NE(headers.find("<failure"), std::string::npos) << headers;
    EXPECT_NE(headers.find("RadioAdf: a duplicate name"), std::string::npos) << headers;
}

TEST_F(ValidatePatchedModule, AnIllegalInstructionInTheAdfFailsWhatCallsItAndNothingElse)
{
    std::filesystem::path copy = PatchedCopy("adf-illegal", [](const Bench &bench, std::vector<uint8_t> &bytes) {
        const GaugeHeader &adf = GaugeNamed(bench, "RadioAdf");
        ASSERT_NE(adf.callback, nullptr);
        uint64_t at = FileOffset(bytes, &bench.Linkage(), reinterpret_cast<const void *>(adf.callback));
        bytes[at] = 0x0F; // ud2
        bytes[at + 1] = 0x0B;
    });
    auto [status, xml] = Validate(copy);
    EXPECT_EQ(status, 1);
    // Every check is in the report.
    for (const CheckRecord &check : Checks())
        EXPECT_FALSE(TestCase(xml, check.name).empty()) << check.name << " is missing:\n" << xml;
    // Those that read the module's records and call none of the ADF pass.
    for (std::string_view check : {"binary-form", "linkage", "gauge-headers", "elements", "mouse-areas",
                                   "services-before-init"})
        EXPECT_EQ(TestCase(xml, check).find("<failure"), std::string::npos) << TestCase(xml, check);
    // Those that place it fail, naming it and the crash.
    for (std::string_view check : {"shared-state", "service-codes", "clicks", "tick-calls"}) {
        std::string found = TestCase(xml, check);
        EXPECT_TRUE(std::regex_search(found, std::regex("RadioAdf: it crashed: (signal 4 \\(SIGILL\\)|exception "
                                                        "0xC000001D \\(illegal instruction\\))")))
            << found;
    }
}

// The module file as binary-form reads it, and cut or crafted copies of it,
// which it must tell without reading past their end (AddressSanitizer
// watches the reads in the sanitize preset).
TEST(BinaryForm, ReadsTheModuleAndRefusesCutAndCraftedCopies)
{
    std::vector<uint8_t> module = ReadBytes(AVSTACK_MODULE_PATH);
    BinaryForm form = ReadBinaryForm(module);
    EXPECT_TRUE(form.problems.empty());
    EXPECT_TRUE(form.library);
    EXPECT_TRUE(form.relocatable);
    std::vector<std::string> names;
    for (const Export &exported : form.exports) {
        names.push_back(exported.name);
        EXPECT_TRUE(exported.data) << exported.name;
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ImportTable", "Linkage"}));

    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    for (std::size_t size : {std::size_t{0}, std::size_t{4}, std::size_t{63}, std::size_t{64}, std::size_t{200},
                             std::size_t{1000}, module.size() / 2, module.size() - 1})
        cases.push_back({"cut", {module.begin(), module.begin() + static_cast<std::ptrdiff_t>(size)}});
    // Every table offset and count of the headers' first 256 bytes made huge, one at a time.
    for (std::size_t at = 16; at + 4 <= 256 && at + 4 <= module.size(); at += 4) {
        std::vector<uint8_t> crafted = module;
        std::memset(crafted.data() + at, 0xFF, 4);
        cases.push_back({"crafted", std::move(crafted)});
    }
    for (const Case &c : cases) {
        BinaryForm read = ReadBinaryForm(c.bytes);
        std::size_t both = 0;
        for (const Export &exported : read.exports)
            both += exported.name == "Linkage" || exported.name == "ImportTable";
        // A copy that lost a table says so, or lacks what it held.
        if (std::string_view(c.what) == "cut" && c.bytes.size() < module.size() / 2) {
            EXPECT_TRUE(!read.problems.empty() || both < 2 || read.format == BinaryFormat::Other)
                << c.what << " at " << c.bytes.size() << " bytes";
        }
    }
}

} // namespace
} // namespace bench::validate
