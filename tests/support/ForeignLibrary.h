// Library files that this build cannot load: headers of the host's own container (PE on
// Windows, ELF elsewhere) for another word size or processor, as a maker's library of the other
// flavour starts. The loader refuses them as it refuses the real thing; the program then reads
// what they are built for.
#pragma once

#include <cstdint>
#include <string>

namespace trelvik::testing {

struct ForeignHeader {
    int bits;          // 32 or 64
    uint16_t machine;  // PE Machine or ELF e_machine
};

inline constexpr ForeignHeader kPeX86{32, 0x014C};
inline constexpr ForeignHeader kPeX64{64, 0x8664};
inline constexpr ForeignHeader kElfX86{32, 3};
inline constexpr ForeignHeader kElfX64{64, 62};
inline constexpr ForeignHeader kElfArm64{64, 183};

// The first 512 bytes of a Windows DLL: DOS stub, "PE\0\0", file header, optional header magic.
inline std::string PeLibraryHeader(ForeignHeader header) {
    std::string bytes(512, '\0');
    auto put16 = [&](size_t at, uint16_t value) {
        bytes[at] = static_cast<char>(value & 0xFF);
        bytes[at + 1] = static_cast<char>(value >> 8);
    };
    bytes[0] = 'M';
    bytes[1] = 'Z';
    bytes[0x3C] = 0x40;  // the PE signature's offset
    bytes.replace(0x40, 4, std::string("PE\0\0", 4));
    put16(0x44, header.machine);
    put16(0x54, header.bits == 32 ? 0xE0 : 0xF0);  // size of the optional header
    put16(0x56, 0x2102);                           // executable, 32-bit words or not, DLL
    put16(0x58, header.bits == 32 ? 0x10B : 0x20B);
    return bytes;
}

// The first 64 bytes of an ELF shared object, little-endian.
inline std::string ElfLibraryHeader(ForeignHeader header) {
    std::string bytes(64, '\0');
    bytes.replace(0, 4,
                  "\x7F"
                  "ELF");
    bytes[4] = header.bits == 32 ? 1 : 2;
    bytes[5] = 1;   // little-endian
    bytes[6] = 1;   // version
    bytes[16] = 3;  // shared object
    bytes[18] = static_cast<char>(header.machine & 0xFF);
    bytes[19] = static_cast<char>(header.machine >> 8);
    bytes[20] = 1;
    return bytes;
}

// A library of the other word size than this build, in this host's container, and the line
// that names the mismatch, as the operator must read it.
struct OtherWordSize {
    std::string bytes;
    std::wstring problem;
};

inline OtherWordSize OtherWordSizeLibrary() {
#ifdef _WIN32
    if (sizeof(void*) == 8) {
        return {PeLibraryHeader(kPeX86),
                L"VsCRLib.dll is a 32-bit library; this is the 64-bit "
                L"Trelvik: use the 32-bit one"};
    }
    return {PeLibraryHeader(kPeX64),
            L"VsCRLib.dll is a 64-bit library; this is the 32-bit Trelvik: use the 64-bit one"};
#else
    if (sizeof(void*) == 8) {
        return {ElfLibraryHeader(kElfX86),
                L"VsCRLib.so is a 32-bit library; this is the 64-bit "
                L"Trelvik: it needs a 64-bit VsCRLib.so"};
    }
    return {ElfLibraryHeader(kElfX64),
            L"VsCRLib.so is a 64-bit library; this is the 32-bit "
            L"Trelvik: it needs a 32-bit VsCRLib.so"};
#endif
}

}  // namespace trelvik::testing
