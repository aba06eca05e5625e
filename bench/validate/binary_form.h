// A module file read as the system's loader reads it, never loaded: an ELF
// shared object (64-bit x86) or a PE DLL (32-bit x86). Every read is checked
// against the file's size, so a cut or crafted file is told, not followed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace bench::validate {

enum class BinaryFormat { Unknown, Elf64, Pe32, Other };

struct Export {
    std::string name;
    bool data; // in a section that holds no code
};

struct BinaryForm {
    BinaryFormat format = BinaryFormat::Unknown;
    std::string machine;              // "x86-64", "i386", or the number read
    bool library = false;             // a shared object or a DLL, not a program
    std::vector<Export> exports;      // the names it defines for others
    std::vector<std::string> imports; // the libraries it needs
    bool relocatable = false;         // PE: a base relocation table; ELF: no relocations in its code
    int thread_local_callbacks = 0; // PE: the callbacks its TLS directory lists; ELF: 1 for a TLS segment
    std::vector<std::string> problems; // where the file is not read to its end
};

BinaryForm ReadBinaryForm(std::span<const uint8_t> bytes);

// Where a loaded address (an ELF virtual address or a PE RVA, from the
// library's base) lies in the file, or nullopt.
std::optional<uint64_t> FileOffsetOf(std::span<const uint8_t> bytes, uint64_t address);

} // namespace bench::validate
