// What a program or library file is built for, read from its header: the container (Windows PE
// or ELF), the word size and the processor. A process loads only libraries of its own word size
// and processor, and the host's loader says little more than "bad format" when they differ.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace trelvik {

enum class BinaryContainer { Unknown, WindowsPe, Elf };

struct BinaryFormat {
    BinaryContainer container = BinaryContainer::Unknown;
    int bits = 0;          // 32 or 64; 0 when unknown
    uint16_t machine = 0;  // the header's processor field (PE Machine or ELF e_machine)

    bool operator==(const BinaryFormat&) const = default;
};

// Reads the format from the first bytes of a file; Unknown when they are no PE or ELF header.
BinaryFormat ReadBinaryFormat(std::span<const uint8_t> header);
// The format of this program as it was built.
BinaryFormat ThisProgramFormat();
// "x86", "x86-64", "ARM64", ... or the processor field in hexadecimal.
std::wstring ProcessorName(const BinaryFormat& format);

// Why the library `fileName`, which exists, could not be loaded: its format against the
// program's, or else the host's own reason.
std::wstring LibraryLoadProblem(std::wstring_view fileName, const BinaryFormat& library,
                                const BinaryFormat& program, std::wstring_view systemReason);

}  // namespace trelvik
