/*
 * Tells from a library's first bytes which container, word size and processor it was built for,
 * and turns a failed load into a sentence that names the mismatch. The leading magic bytes choose
 * the PE or the ELF reader, while the running program is described in the same terms from compiler
 * macros. The two descriptions are then compared from the coarsest difference to the finest. A
 * word size of 0 on either side, or a program machine of 0, means not known and switches that
 * comparison off.
 */
#include "core/BinaryFormat.h"

#include <algorithm>

#include "core/ImageCompare.h"

namespace trelvik {

namespace {

// PE: "MZ", the offset of the "PE\0\0" signature at 0x3C, then the file header (Machine first)
// and the optional header, whose magic tells PE32 from PE32+.
constexpr size_t kPeOffsetField = 0x3C;
constexpr uint16_t kPe32Magic = 0x10B;
constexpr uint16_t kPe32PlusMagic = 0x20B;
// The 4 signature bytes and the 20-byte file header. With the signature at 0x80, Machine is at
// 0x84 and the optional header's magic at 0x98.
constexpr size_t kPeOptionalHeaderAfterSignature = 4 + 20;

// ELF: "\x7F" "ELF", the class (1 = 32-bit, 2 = 64-bit), the byte order (1 = little, 2 = big),
// and e_machine at 18.
constexpr size_t kElfMachineOffset = 18;

// Does no bounds check: the caller must know that at + 1 lies inside the bytes. ReadPe and ReadElf
// test the size before they read.
uint16_t Read16(std::span<const uint8_t> bytes, size_t at, bool bigEndian = false) {
    return bigEndian ? static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1])
                     : static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

uint32_t Read32(std::span<const uint8_t> bytes, size_t at) {
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

BinaryFormat ReadPe(std::span<const uint8_t> bytes) {
    if (bytes.size() < kPeOffsetField + 4) {
        return {};
    }
    const size_t signature = Read32(bytes, kPeOffsetField);
    // The offset comes from the file and can be any 32-bit value. It is compared with the size
    // first because the unsigned subtraction after it would otherwise wrap to a huge number and
    // let the reads run past the end.
    if (signature > bytes.size() ||
        bytes.size() - signature < kPeOptionalHeaderAfterSignature + 2 || bytes[signature] != 'P' ||
        bytes[signature + 1] != 'E' || bytes[signature + 2] != 0 || bytes[signature + 3] != 0) {
        return {};
    }
    BinaryFormat format{BinaryContainer::WindowsPe, 0, Read16(bytes, signature + 4)};
    const uint16_t magic = Read16(bytes, signature + kPeOptionalHeaderAfterSignature);
    // An unknown magic gives 0 bits but keeps the machine, so the processor can still be compared.
    format.bits = magic == kPe32Magic ? 32 : magic == kPe32PlusMagic ? 64 : 0;
    return format;
}

BinaryFormat ReadElf(std::span<const uint8_t> bytes) {
    if (bytes.size() < kElfMachineOffset + 2) {
        return {};
    }
    const uint8_t elfClass = bytes[4];
    // Any value other than 2 is read as little-endian. The bytes 3E 00 at offset 18 then give 62,
    // x86-64 in the table below.
    const bool bigEndian = bytes[5] == 2;
    return {BinaryContainer::Elf,
            elfClass == 1   ? 32
            : elfClass == 2 ? 64
                            : 0,
            Read16(bytes, kElfMachineOffset, bigEndian)};
}

struct Processor {
    BinaryContainer container;
    uint16_t machine;
    std::wstring_view name;
};

// Machine numbers mean something only within their container, so lookups match both. The names
// must be spelled as in ThisProgramFormat, which finds its machine number by name.
constexpr Processor kProcessors[] = {
    {BinaryContainer::WindowsPe, 0x014C, L"x86"},
    {BinaryContainer::WindowsPe, 0x8664, L"x86-64"},
    {BinaryContainer::WindowsPe, 0xAA64, L"ARM64"},
    {BinaryContainer::WindowsPe, 0x01C4, L"ARM"},
    {BinaryContainer::Elf, 3, L"x86"},
    {BinaryContainer::Elf, 62, L"x86-64"},
    {BinaryContainer::Elf, 183, L"ARM64"},
    {BinaryContainer::Elf, 40, L"ARM"},
};

std::wstring ContainerWords(BinaryContainer container) {
    return container == BinaryContainer::WindowsPe ? L"a Windows library" : L"an ELF library";
}

}  // namespace

BinaryFormat ReadBinaryFormat(std::span<const uint8_t> header) {
    if (header.size() >= 2 && header[0] == 'M' && header[1] == 'Z') {
        return ReadPe(header);
    }
    if (header.size() >= 4 && header[0] == 0x7F && header[1] == 'E' && header[2] == 'L' &&
        header[3] == 'F') {
        return ReadElf(header);
    }
    return {};
}

BinaryFormat ThisProgramFormat() {
#if defined(_WIN32)
    constexpr BinaryContainer container = BinaryContainer::WindowsPe;
#else
    constexpr BinaryContainer container = BinaryContainer::Elf;
#endif
#if defined(__x86_64__) || defined(_M_X64)
    constexpr std::wstring_view processor = L"x86-64";
#elif defined(__i386__) || defined(_M_IX86)
    constexpr std::wstring_view processor = L"x86";
#elif defined(__aarch64__) || defined(_M_ARM64)
    constexpr std::wstring_view processor = L"ARM64";
#elif defined(__arm__) || defined(_M_ARM)
    constexpr std::wstring_view processor = L"ARM";
#else
    constexpr std::wstring_view processor;  // without a name here only the word size is compared
#endif
    BinaryFormat format{container, static_cast<int>(sizeof(void*) * 8), 0};
    // Takes the number from the same table that names a library's processor, so both sides of the
    // later comparison use the container's own numbering. A processor without a name matches no
    // row and leaves the machine at 0.
    const auto known = std::find_if(std::begin(kProcessors), std::end(kProcessors), [&](auto& p) {
        return p.container == container && p.name == processor;
    });
    if (known != std::end(kProcessors)) {
        format.machine = known->machine;
    }
    return format;
}

std::wstring ProcessorName(const BinaryFormat& format) {
    for (const Processor& processor : kProcessors) {
        if (processor.container == format.container && processor.machine == format.machine) {
            return std::wstring(processor.name);
        }
    }
    // A machine outside the table has no name, so its number is shown instead.
    return AddressText(format.machine);
}

std::wstring LibraryLoadProblem(std::wstring_view fileName, const BinaryFormat& library,
                                const BinaryFormat& program, std::wstring_view systemReason) {
    const std::wstring name(fileName);
    const std::wstring reason =
        systemReason.empty() ? std::wstring() : L" (" + std::wstring(systemReason) + L")";
    // Must come first, since x86-64 is 0x8664 in PE but 62 in ELF and the machine numbers of
    // different containers cannot be compared.
    if (library.container != program.container) {
        return name + L" is not " + ContainerWords(program.container) + reason;
    }
    // Tested before the processor because x86 and x86-64 differ in both, and only this message
    // carries a remedy. On Windows a 32-bit library under a 64-bit program yields "use the 32-bit
    // one", meaning the Trelvik build; elsewhere the text asks for a 64-bit library.
    if (library.bits != 0 && program.bits != 0 && library.bits != program.bits) {
        const std::wstring libraryBits = std::to_wstring(library.bits) + L"-bit";
        const std::wstring programBits = std::to_wstring(program.bits) + L"-bit";
        // Windows builds come in both word sizes; on other hosts the library has to match.
        const std::wstring remedy = program.container == BinaryContainer::WindowsPe
                                        ? L"use the " + libraryBits + L" one"
                                        : L"it needs a " + programBits + L" " + name;
        return name + L" is a " + libraryBits + L" library; this is the " + programBits +
               L" Trelvik: " + remedy;
    }
    if (program.machine != 0 && library.machine != program.machine) {
        return name + L" is built for " + ProcessorName(library) + L"; this Trelvik is built for " +
               ProcessorName(program);
    }
    // Nothing in the headers explains the failure, so the system's own reason is all that can be
    // added.
    return name + L" could not be loaded" +
           (systemReason.empty() ? std::wstring() : L": " + std::wstring(systemReason));
}

}  // namespace trelvik
