// What a library file is built for, and the words when it does not match the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/BinaryFormat.h"
#include "tests/support/ForeignLibrary.h"

namespace {

using trelvik::BinaryContainer;
using trelvik::BinaryFormat;
using namespace trelvik::testing;

// The bytes are viewed in place, not copied, so the string must live until the call returns. Its
// length goes along with the pointer, so the zero bytes inside a header do not end it.
BinaryFormat FormatOf(const std::string& bytes) {
    return trelvik::ReadBinaryFormat(
        {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

TEST(BinaryFormat, HeadersAreReadForContainerWordSizeAndProcessor) {
    struct Case {
        const char* what;
        std::string bytes;
        BinaryFormat expected;
    };
    std::string bigEndianArm = ElfLibraryHeader(kElfArm64);
    // Byte 5 of an ELF header gives the byte order, and 2 means high byte first. The machine
    // number in bytes 18 and 19 must be turned round with it: 0 then 183 reads as 183, while a
    // reader that ignored byte 5 would get 183 * 256 = 46848.
    bigEndianArm[5] = 2;
    bigEndianArm[18] = 0;
    bigEndianArm[19] = static_cast<char>(183);
    std::string signatureOutside = PeLibraryHeader(kPeX64);
    // The offset is a little-endian number starting at 0x3C, so this second byte alone makes it at
    // least 0x7F00, or 32,512.
    signatureOutside[0x3D] = 0x7F;  // the PE signature's offset points past the end
    const Case cases[] = {
        {"32-bit DLL", PeLibraryHeader(kPeX86), {BinaryContainer::WindowsPe, 32, 0x014C}},
        {"64-bit DLL", PeLibraryHeader(kPeX64), {BinaryContainer::WindowsPe, 64, 0x8664}},
        {"32-bit ELF", ElfLibraryHeader(kElfX86), {BinaryContainer::Elf, 32, 3}},
        {"64-bit ELF", ElfLibraryHeader(kElfX64), {BinaryContainer::Elf, 64, 62}},
        {"big-endian ELF", bigEndianArm, {BinaryContainer::Elf, 64, 183}},
        {"text", "this is no library at all", {}},
        {"empty", "", {}},
        {"DOS stub only", "MZ", {}},
        {"PE offset past the end", signatureOutside, {}},
        {"cut inside the PE header", PeLibraryHeader(kPeX64).substr(0, 0x50), {}},
    };
    // Rows that expect {} want a default-constructed format: a header that is cut short or lacks
    // its signature must not leave a half-filled result, such as a container without a processor.
    for (const Case& c : cases) {
        EXPECT_EQ(FormatOf(c.bytes), c.expected) << c.what;
    }
}

TEST(BinaryFormat, ThisProgramIsWhatItsOwnFilesSay) {
    // The simulated library is built with the program, so it is what the program is.
    std::ifstream file(std::filesystem::path(TRELVIK_OUTPUT_DIR) / TRELVIK_LIBRARY_FILE,
                       std::ios::binary);
    // Without the file the text would be empty, and the checks below would judge an empty input
    // instead of the library.
    ASSERT_TRUE(file);
    const std::string bytes{std::istreambuf_iterator<char>(file), {}};
    const BinaryFormat library = FormatOf(bytes);
    // Checked on its own because two unknown formats could compare equal, and the next line would
    // then pass without anything having been recognised.
    EXPECT_NE(library.container, BinaryContainer::Unknown);
    EXPECT_EQ(library, trelvik::ThisProgramFormat());
}

// pe32 and pe64 differ in word size and in processor, yet the expected text names only the word
// size, so that is reported ahead of the processor. The processor is named when the word sizes
// agree, as for peArm64 against pe64. The host's reason is left out of both texts and appears only
// where the formats give no such explanation; an empty reason leaves no colon behind.
TEST(BinaryFormat, AMismatchIsNamedWithWhatToUseInstead) {
    const BinaryFormat pe32{BinaryContainer::WindowsPe, 32, 0x014C};
    const BinaryFormat pe64{BinaryContainer::WindowsPe, 64, 0x8664};
    const BinaryFormat peArm64{BinaryContainer::WindowsPe, 64, 0xAA64};
    const BinaryFormat elf32{BinaryContainer::Elf, 32, 3};
    const BinaryFormat elf64{BinaryContainer::Elf, 64, 62};
    const BinaryFormat elfArm64{BinaryContainer::Elf, 64, 183};
    struct Case {
        const wchar_t* file;
        BinaryFormat library;
        BinaryFormat program;
        const wchar_t* reason;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"VsCRLib.dll", pe32, pe64, L"error 193",
         L"VsCRLib.dll is a 32-bit library; this is the 64-bit Trelvik: use the 32-bit one"},
        {L"VsCRLib.dll", pe64, pe32, L"error 193",
         L"VsCRLib.dll is a 64-bit library; this is the 32-bit Trelvik: use the 64-bit one"},
        {L"VsCRLib.so", elf32, elf64, L"wrong ELF class: ELFCLASS32",
         L"VsCRLib.so is a 32-bit library; this is the 64-bit Trelvik: it needs a 64-bit "
         L"VsCRLib.so"},
        {L"VsCRLib.dll", peArm64, pe64, L"error 193",
         L"VsCRLib.dll is built for ARM64; this Trelvik is built for x86-64"},
        {L"VsCRLib.so", elfArm64, elf64, L"wrong machine",
         L"VsCRLib.so is built for ARM64; this Trelvik is built for x86-64"},
        {L"VsCRLib.dll", BinaryFormat{}, pe64, L"error 193",
         L"VsCRLib.dll is not a Windows library (error 193)"},
        {L"VsCRLib.so", pe32, elf64, L"invalid ELF header",
         L"VsCRLib.so is not an ELF library (invalid ELF header)"},
        // Built for this program, yet not loadable: only the host knows why.
        {L"VsCRLib.dll", pe64, pe64, L"error 126: The specified module could not be found.",
         L"VsCRLib.dll could not be loaded: error 126: The specified module could not be found."},
        {L"VsCRLib.so", elf64, elf64, L"", L"VsCRLib.so could not be loaded"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trelvik::LibraryLoadProblem(c.file, c.library, c.program, c.reason), c.expected)
            << c.expected;
    }
}

}  // namespace
