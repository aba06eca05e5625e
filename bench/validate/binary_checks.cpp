#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

#include "bench/validate/binary_form.h"
#include "bench/validate/families.h"

namespace bench::validate {

namespace {

#if defined(_WIN32)
constexpr BinaryFormat TargetFormat = BinaryFormat::Pe32;
constexpr const char *TargetMachine = "i386";
constexpr const char *TargetWords = "a 32-bit Windows DLL (PE32, i386)";
// What every Windows machine has.
constexpr std::string_view SystemLibraries[] = {"kernel32.dll", "user32.dll", "gdi32.dll",  "advapi32.dll",
                                                "msvcrt.dll",   "ntdll.dll",  "ole32.dll",  "shell32.dll",
                                                "ws2_32.dll",   "winmm.dll",  "ucrtbase.dll"};
constexpr std::string_view SystemPrefixes[] = {"api-ms-win-"};
// C and C++ runtimes a pilot's machine need not have: the module should link them in.
constexpr std::string_view RuntimeLibraries[] = {"libstdc++-6.dll", "libgcc_s_dw2-1.dll", "libgcc_s_seh-1.dll",
                                                 "libwinpthread-1.dll", "msvcp140.dll", "vcruntime140.dll"};
#else
constexpr BinaryFormat TargetFormat = BinaryFormat::Elf64;
constexpr const char *TargetMachine = "x86-64";
constexpr const char *TargetWords = "a 64-bit x86 ELF shared object";
constexpr std::string_view SystemLibraries[] = {"libc.so.6", "libm.so.6", "libdl.so.2", "libpthread.so.0",
                                                "librt.so.1", "ld-linux-x86-64.so.2"};
constexpr std::string_view SystemPrefixes[] = {"linux-vdso"};
constexpr std::string_view RuntimeLibraries[] = {"libstdc++.so.6", "libgcc_s.so.1"};
#endif
// A build for the sanitizers links their runtimes: told, since no release has them.
constexpr std::string_view SanitizerPrefixes[] = {"libasan.", "libubsan.", "libtsan.", "liblsan.", "libhwasan."};

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

template <std::size_t N>
bool Among(const std::string &name, const std::string_view (&list)[N])
{
    return std::find(std::begin(list), std::end(list), Lower(name)) != std::end(list);
}

} // namespace

void CheckBinaryForm(const CheckContext &context, Report &report)
{
    std::ifstream in(context.module, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.eof() && bytes.empty()) {
        report.Fail("", "the module file cannot be read");
        return;
    }
    BinaryForm form = ReadBinaryForm(bytes);
    for (const std::string &problem : form.problems)
        report.Fail("", "the file is malformed: " + problem);
    if (form.format != TargetFormat || form.machine != TargetMachine || !form.library) {
        report.Fail("", std::string("the file is not ") + TargetWords);
        return;
    }
    std::vector<std::string> names;
    for (const Export &exported : form.exports) {
        names.push_back(exported.name);
        if (exported.name != "Linkage" && exported.name != "ImportTable")
            report.Fail("", "it exports " + exported.name + ", where only Linkage and ImportTable belong");
        else if (!exported.data)
            report.Fail("", exported.name + " is exported as code, not data");
    }
    for (const char *needed : {"Linkage", "ImportTable"})
        if (std::count(names.begin(), names.end(), needed) != 1)
            report.Fail("", std::string("it does not export ") + needed + " once");
    for (const std::string &library : form.imports) {
        bool system = Among(library, SystemLibraries) ||
                      std::any_of(std::begin(SystemPrefixes), std::end(SystemPrefixes),
                                  [&](std::string_view prefix) { return Lower(library).starts_with(prefix); });
        bool sanitizer = std::any_of(std::begin(SanitizerPrefixes), std::end(SanitizerPrefixes),
                                     [&](std::string_view prefix) { return Lower(library).starts_with(prefix); });
        if (sanitizer)
            report.Note("it needs " + library + ", a sanitizer's runtime: a build for testing");
        else if (Among(library, RuntimeLibraries))
            report.Note("it needs " + library + ", a C or C++ runtime that is not part of the system");
        else if (!system)
            report.Fail("", "it needs " + library + ", which is not a system library");
    }
    if (!form.relocatable)
        report.Fail("", TargetFormat == BinaryFormat::Pe32
                            ? "it has no relocation table: the system cannot load it where its base is taken"
                            : "its code holds relocations (not position independent): the system must write "
                              "into its code to load it");
    // MinGW's C runtime lists two of its own in every DLL it links.
    constexpr int RuntimeCallbacks = TargetFormat == BinaryFormat::Pe32 ? 2 : 0;
    if (form.thread_local_callbacks > RuntimeCallbacks)
        report.Fail("", "it has " + std::to_string(form.thread_local_callbacks) +
                            " thread-local storage callbacks or segments, which run on every thread of the host" +
                            (RuntimeCallbacks > 0 ? ", more than the C runtime's own " + std::to_string(RuntimeCallbacks)
                                                  : std::string()));
    else if (form.thread_local_callbacks > 0)
        report.Note("it has the C runtime's " + std::to_string(form.thread_local_callbacks) +
                    " thread-local storage callbacks");
}

} // namespace bench::validate
