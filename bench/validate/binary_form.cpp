#include "bench/validate/binary_form.h"

#include <cstring>

namespace bench::validate {

namespace {

// Reads little-endian numbers at offsets, refusing any past the end.
class Bytes {
public:
    explicit Bytes(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    bool Has(uint64_t offset, uint64_t size) const { return offset <= bytes_.size() && size <= bytes_.size() - offset; }
    template <class Number>
    Number Read(uint64_t offset) const
    {
        Number number{};
        if (Has(offset, sizeof number))
            std::memcpy(&number, bytes_.data() + offset, sizeof number);
        else
            short_ = true;
        return number;
    }
    std::string String(uint64_t offset, std::size_t most = 256) const
    {
        std::string text;
        while (Has(offset, 1) && bytes_[offset] != 0 && text.size() < most)
            text.push_back(static_cast<char>(bytes_[offset++]));
        return text;
    }
    bool Short() const { return short_; }
    std::size_t Size() const { return bytes_.size(); }

private:
    std::span<const uint8_t> bytes_;
    mutable bool short_ = false;
};

// ELF: the numbers of <elf.h>, which the Windows build lacks.
constexpr uint16_t ElfSharedObject = 3, ElfX86_64 = 62;
constexpr uint32_t SectionDynamicSymbols = 11, SectionDynamic = 6, SegmentLoad = 1, SegmentTls = 7;
constexpr int64_t DynamicNeeded = 1, DynamicStringTable = 5, DynamicTextRelocations = 22, DynamicFlags = 30;
constexpr uint64_t FlagTextRelocations = 0x4;
constexpr uint64_t SectionExecutable = 0x4;

struct ElfSection {
    uint32_t type;
    uint64_t flags, address, offset, size;
    uint32_t link;
    uint64_t entry_size;
};

ElfSection ElfSectionAt(const Bytes &file, uint64_t at)
{
    return {file.Read<uint32_t>(at + 4),  file.Read<uint64_t>(at + 8),  file.Read<uint64_t>(at + 16),
            file.Read<uint64_t>(at + 24), file.Read<uint64_t>(at + 32), file.Read<uint32_t>(at + 40),
            file.Read<uint64_t>(at + 56)};
}

void ReadElf(const Bytes &file, BinaryForm &form)
{
    form.format = BinaryFormat::Elf64;
    uint16_t machine = file.Read<uint16_t>(18);
    form.machine = machine == ElfX86_64 ? "x86-64" : "machine " + std::to_string(machine);
    form.library = file.Read<uint16_t>(16) == ElfSharedObject;
    uint64_t sections_at = file.Read<uint64_t>(40);
    uint16_t section_size = file.Read<uint16_t>(58), section_count = file.Read<uint16_t>(60);
    uint64_t segments_at = file.Read<uint64_t>(32);
    uint16_t segment_size = file.Read<uint16_t>(54), segment_count = file.Read<uint16_t>(56);
    if (section_size < 64 || segment_size < 56) {
        form.problems.push_back("its section or segment table is malformed");
        return;
    }
    for (uint16_t i = 0; i < segment_count; ++i)
        if (file.Read<uint32_t>(segments_at + uint64_t{i} * segment_size) == SegmentTls)
            form.thread_local_callbacks = 1;
    std::vector<ElfSection> sections;
    for (uint16_t i = 0; i < section_count; ++i)
        sections.push_back(ElfSectionAt(file, sections_at + uint64_t{i} * section_size));
    bool text_relocations = false;
    for (const ElfSection &section : sections) {
        if (section.type == SectionDynamicSymbols && section.entry_size >= 24 && section.link < sections.size()) {
            const ElfSection &names = sections[section.link];
            for (uint64_t at = section.offset + section.entry_size; at + 24 <= section.offset + section.size &&
                                                                    file.Has(at, 24);
                 at += section.entry_size) {
                uint32_t name = file.Read<uint32_t>(at);
                uint8_t info = file.Read<uint8_t>(at + 4), other = file.Read<uint8_t>(at + 5);
                uint16_t index = file.Read<uint16_t>(at + 6);
                int binding = info >> 4, visibility = other & 3;
                bool defined = index != 0 && index < 0xff00;
                if (!defined || binding == 0 || visibility != 0)
                    continue;
                bool data = index < sections.size() && (sections[index].flags & SectionExecutable) == 0;
                form.exports.push_back({file.String(names.offset + name), data});
            }
        }
        if (section.type == SectionDynamic && section.link < sections.size()) {
            const ElfSection &names = sections[section.link];
            for (uint64_t at = section.offset; at + 16 <= section.offset + section.size && file.Has(at, 16); at += 16) {
                int64_t tag = file.Read<int64_t>(at);
                uint64_t value = file.Read<uint64_t>(at + 8);
                if (tag == DynamicNeeded)
                    form.imports.push_back(file.String(names.offset + value));
                if (tag == DynamicTextRelocations || (tag == DynamicFlags && (value & FlagTextRelocations) != 0))
                    text_relocations = true;
                if (tag == 0)
                    break;
            }
        }
    }
    (void)DynamicStringTable;
    (void)SegmentLoad;
    form.relocatable = form.library && !text_relocations;
}

// PE.
constexpr uint16_t PeI386 = 0x14c, PeDll = 0x2000, PeRelocationsStripped = 0x1, PeMagic32 = 0x10b;
constexpr uint32_t ExecutableSection = 0x20000000, CodeSection = 0x20;

struct PeSection {
    uint32_t address, size, offset, raw_size, characteristics;
};

class PeFile {
public:
    PeFile(const Bytes &file) : file_(file)
    {
        uint32_t header = file.Read<uint32_t>(0x3c);
        coff_ = header + 4;
        optional_ = coff_ + 20;
        uint16_t count = file.Read<uint16_t>(coff_ + 2);
        uint16_t optional_size = file.Read<uint16_t>(coff_ + 16);
        for (uint16_t i = 0; i < count && i < 96; ++i) {
            uint64_t at = optional_ + optional_size + uint64_t{i} * 40;
            sections_.push_back({file.Read<uint32_t>(at + 12), file.Read<uint32_t>(at + 8), file.Read<uint32_t>(at + 20),
                                 file.Read<uint32_t>(at + 16), file.Read<uint32_t>(at + 36)});
        }
    }
    uint64_t Coff() const { return coff_; }
    uint64_t Optional() const { return optional_; }
    // Data directory `index`: its RVA and size.
    std::pair<uint32_t, uint32_t> Directory(int index) const
    {
        if (index >= static_cast<int>(file_.Read<uint32_t>(optional_ + 92)))
            return {0, 0};
        return {file_.Read<uint32_t>(optional_ + 96 + index * 8), file_.Read<uint32_t>(optional_ + 100 + index * 8)};
    }
    std::optional<uint64_t> Offset(uint64_t rva) const
    {
        for (const PeSection &section : sections_)
            if (rva >= section.address && rva < section.address + std::max(section.size, section.raw_size) &&
                rva - section.address < section.raw_size)
                return section.offset + (rva - section.address);
        return std::nullopt;
    }
    const PeSection *SectionOf(uint64_t rva) const
    {
        for (const PeSection &section : sections_)
            if (rva >= section.address && rva < section.address + std::max(section.size, section.raw_size))
                return &section;
        return nullptr;
    }

private:
    const Bytes &file_;
    uint64_t coff_ = 0, optional_ = 0;
    std::vector<PeSection> sections_;
};

void ReadPe(const Bytes &file, BinaryForm &form)
{
    form.format = BinaryFormat::Pe32;
    PeFile pe(file);
    uint16_t machine = file.Read<uint16_t>(pe.Coff());
    uint16_t characteristics = file.Read<uint16_t>(pe.Coff() + 18);
    form.machine = machine == PeI386 ? "i386" : "machine " + std::to_string(machine);
    form.library = (characteristics & PeDll) != 0;
    if (file.Read<uint16_t>(pe.Optional()) != PeMagic32) {
        form.problems.push_back("its optional header is not a 32-bit one");
        return;
    }
    auto [exports_rva, exports_size] = pe.Directory(0);
    if (std::optional<uint64_t> at = exports_size != 0 ? pe.Offset(exports_rva) : std::nullopt) {
        uint32_t count = file.Read<uint32_t>(*at + 24);
        std::optional<uint64_t> names = pe.Offset(file.Read<uint32_t>(*at + 32));
        std::optional<uint64_t> ordinals = pe.Offset(file.Read<uint32_t>(*at + 36));
        std::optional<uint64_t> functions = pe.Offset(file.Read<uint32_t>(*at + 28));
        for (uint32_t i = 0; names && ordinals && functions && i < count && i < 4096; ++i) {
            std::optional<uint64_t> name = pe.Offset(file.Read<uint32_t>(*names + 4 * uint64_t{i}));
            uint16_t ordinal = file.Read<uint16_t>(*ordinals + 2 * uint64_t{i});
            uint32_t rva = file.Read<uint32_t>(*functions + 4 * uint64_t{ordinal});
            const PeSection *section = pe.SectionOf(rva);
            bool data = section != nullptr && (section->characteristics & (ExecutableSection | CodeSection)) == 0;
            form.exports.push_back({name ? file.String(*name) : "?", data});
        }
    }
    auto [imports_rva, imports_size] = pe.Directory(1);
    if (std::optional<uint64_t> at = imports_size != 0 ? pe.Offset(imports_rva) : std::nullopt)
        for (uint64_t entry = *at; file.Has(entry, 20) && form.imports.size() < 256; entry += 20) {
            uint32_t name = file.Read<uint32_t>(entry + 12);
            if (name == 0)
                break;
            std::optional<uint64_t> text = pe.Offset(name);
            form.imports.push_back(text ? file.String(*text) : "?");
        }
    auto [relocations_rva, relocations_size] = pe.Directory(5);
    form.relocatable = relocations_size != 0 && (characteristics & PeRelocationsStripped) == 0;
    (void)relocations_rva;
    auto [tls_rva, tls_size] = pe.Directory(9);
    if (std::optional<uint64_t> at = tls_size != 0 ? pe.Offset(tls_rva) : std::nullopt) {
        uint32_t callbacks = file.Read<uint32_t>(*at + 12); // a virtual address
        uint32_t base = file.Read<uint32_t>(pe.Optional() + 28);
        std::optional<uint64_t> list = callbacks > base ? pe.Offset(callbacks - base) : std::nullopt;
        for (uint64_t at = list.value_or(0); list && form.thread_local_callbacks < 64 && file.Read<uint32_t>(at) != 0;
             at += 4)
            ++form.thread_local_callbacks;
    }
}

} // namespace

BinaryForm ReadBinaryForm(std::span<const uint8_t> bytes)
{
    Bytes file(bytes);
    BinaryForm form;
    if (file.Has(0, 64) && std::memcmp(bytes.data(), "\x7f" "ELF", 4) == 0) {
        if (bytes[4] == 2 && bytes[5] == 1)
            ReadElf(file, form);
        else
            form.format = BinaryFormat::Other;
    } else if (file.Has(0, 64) && bytes[0] == 'M' && bytes[1] == 'Z' &&
               file.Read<uint32_t>(file.Read<uint32_t>(0x3c)) == 0x00004550) {
        ReadPe(file, form);
    } else {
        form.format = BinaryFormat::Other;
    }
    if (file.Short())
        form.problems.push_back("it ends before a table it names");
    return form;
}

std::optional<uint64_t> FileOffsetOf(std::span<const uint8_t> bytes, uint64_t address)
{
    Bytes file(bytes);
    if (file.Has(0, 64) && std::memcmp(bytes.data(), "\x7f" "ELF", 4) == 0) {
        uint64_t segments_at = file.Read<uint64_t>(32);
        uint16_t segment_size = file.Read<uint16_t>(54), segment_count = file.Read<uint16_t>(56);
        for (uint16_t i = 0; i < segment_count; ++i) {
            uint64_t at = segments_at + uint64_t{i} * segment_size;
            if (file.Read<uint32_t>(at) != SegmentLoad)
                continue;
            uint64_t offset = file.Read<uint64_t>(at + 8), vaddr = file.Read<uint64_t>(at + 16),
                     file_size = file.Read<uint64_t>(at + 32);
            if (address >= vaddr && address - vaddr < file_size)
                return offset + (address - vaddr);
        }
        return std::nullopt;
    }
    if (file.Has(0, 64) && bytes[0] == 'M' && bytes[1] == 'Z')
        return PeFile(file).Offset(address);
    return std::nullopt;
}

} // namespace bench::validate
