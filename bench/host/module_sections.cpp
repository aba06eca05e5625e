#include "bench/host/module_sections.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
#else
#include <link.h>
#include <unistd.h>
#endif

namespace bench {

namespace {

struct Span {
    std::byte *start;
    std::size_t size;
};

// A module built with AddressSanitizer keeps red zones between its globals:
// they are copied byte by byte, unchecked (a checked or library copy would
// stop at the first one).
__attribute__((no_sanitize("address"))) void CopyBytes(std::byte *to, const std::byte *from, std::size_t size)
{
    // Volatile keeps the loop from becoming a library call.
    volatile std::byte *target = to;
    for (std::size_t i = 0; i < size; ++i)
        target[i] = from[i];
}

#if defined(_WIN32)
// The sections the image's headers mark writable.
std::vector<Span> WritableSpans(void *handle, const void *)
{
    auto *base = static_cast<std::byte *>(handle);
    const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE)
        throw std::runtime_error("the loaded module has no image header");
    const auto *headers = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    if (headers->Signature != IMAGE_NT_SIGNATURE)
        throw std::runtime_error("the loaded module has no image header");
    std::vector<Span> spans;
    const IMAGE_SECTION_HEADER *section = IMAGE_FIRST_SECTION(headers);
    for (WORD i = 0; i < headers->FileHeader.NumberOfSections; ++i, ++section)
        if ((section->Characteristics & IMAGE_SCN_MEM_WRITE) != 0 && section->Misc.VirtualSize != 0)
            spans.push_back({base + section->VirtualAddress, section->Misc.VirtualSize});
    return spans;
}
#else
struct Search {
    std::uintptr_t inside;
    std::vector<Span> spans;
    bool found = false;
};

// The writable load segments of the object holding `inside`, less the part
// the loader made read-only once it had relocated it.
int CollectWritable(dl_phdr_info *info, std::size_t, void *data)
{
    auto &search = *static_cast<Search *>(data);
    bool holds = false;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr) &segment = info->dlpi_phdr[i];
        std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        holds = holds || (segment.p_type == PT_LOAD && search.inside >= start &&
                          search.inside < start + segment.p_memsz);
    }
    if (!holds)
        return 0;
    std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    std::uintptr_t read_only_start = 0, read_only_end = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr) &segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_GNU_RELRO)
            continue;
        // The loader protects whole pages from the segment's first page to the one its end falls in.
        read_only_start = (info->dlpi_addr + segment.p_vaddr) & ~(page - 1);
        read_only_end = (info->dlpi_addr + segment.p_vaddr + segment.p_memsz) & ~(page - 1);
    }
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr) &segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W) == 0)
            continue;
        std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        std::uintptr_t end = start + segment.p_memsz;
        if (start < read_only_end && read_only_start < end) {
            if (start < read_only_start)
                search.spans.push_back({reinterpret_cast<std::byte *>(start), read_only_start - start});
            start = std::max(start, read_only_end);
        }
        if (start < end)
            search.spans.push_back({reinterpret_cast<std::byte *>(start), end - start});
    }
    search.found = true;
    return 1;
}

std::vector<Span> WritableSpans(void *, const void *inside)
{
    Search search{.inside = reinterpret_cast<std::uintptr_t>(inside), .spans = {}};
    dl_iterate_phdr(CollectWritable, &search);
    if (!search.found)
        throw std::runtime_error("the loaded module is not among the process's loaded objects");
    return search.spans;
}
#endif

} // namespace

WritableSections WritableSections::Of(void *handle, const void *inside)
{
    WritableSections sections;
    for (const Span &span : WritableSpans(handle, inside)) {
        Section section{.start = span.start, .load_values = std::vector<std::byte>(span.size)};
        CopyBytes(section.load_values.data(), span.start, span.size);
        sections.sections_.push_back(std::move(section));
    }
    return sections;
}

void WritableSections::Restore() const
{
    for (const Section &section : sections_)
        CopyBytes(section.start, section.load_values.data(), section.load_values.size());
}

} // namespace bench
