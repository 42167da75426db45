// Host services whose answers the rest of the program takes on trust: the code-page conversion,
// the host's path rules and the replacement of a file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "tests/support/SimFixture.h"
#include "tests/support/TempFolder.h"

namespace {

// The program's single-byte text is Windows-1252 on every host we ship for (the system code page
// on our Windows machines and under wine; iconv's table on POSIX).
TEST(CodePage, ConvertsWindows1252BothWays) {
    const struct {
        std::string ansi;
        std::wstring wide;
    } cases[] = {
        {"", L""},
        {"Card Reader 1.00", L"Card Reader 1.00"},
        {"\xE9t\xE9", L"\u00E9t\u00E9"},
        {"\x80 \x99 \x9F", L"\u20AC \u2122 \u0178"},  // where 1252 differs from Latin-1
        {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trelvik::platform::AnsiToWide(c.ansi), c.wide) << c.ansi;
        EXPECT_EQ(trelvik::platform::WideToAnsi(c.wide), c.ansi) << c.ansi;
    }
}

TEST(CodePage, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    // Never a look-alike: a path that names another file is worse than one that names none.
    EXPECT_EQ(trelvik::platform::WideToAnsi(L"\u03A9-\u0100-\u4E2D"), "?-?-?");
}

TEST(CodePage, TextHasNoLengthLimit) {
    std::wstring wide(100000, L'\u00E9');
    wide += L"end";
    const std::string ansi = trelvik::platform::WideToAnsi(wide);
    ASSERT_EQ(ansi.size(), wide.size());
    EXPECT_EQ(ansi.substr(ansi.size() - 4),
              "\xE9"
              "end");
    EXPECT_EQ(trelvik::platform::AnsiToWide(ansi), wide);
}

TEST(HostPaths, SeparatorsAndAbsolutePaths) {
    const wchar_t separator = trelvik::platform::PathSeparator();
    const std::wstring folder = trelvik::platform::ExecutableFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), separator);
    EXPECT_TRUE(trelvik::platform::IsAbsolutePath(folder));
    EXPECT_EQ(trelvik::platform::ExecutablePath().substr(0, folder.size()), folder);
#ifdef _WIN32
    EXPECT_EQ(separator, L'\\');
    EXPECT_EQ(folder[1], L':') << "GetModuleFileNameW names a drive";
    std::wstring mixed = L"C:/a\\b/c";
    trelvik::platform::NormalizeSeparators(mixed);
    EXPECT_EQ(mixed, L"C:\\a\\b\\c");
    EXPECT_TRUE(trelvik::platform::IsAbsolutePath(L"d:x.bin"));
    EXPECT_FALSE(trelvik::platform::IsAbsolutePath(L"\\x.bin")) << "no drive: relative to a folder";
    EXPECT_FALSE(trelvik::platform::IsAbsolutePath(L"x.bin"));
#else
    EXPECT_EQ(separator, L'/');
    std::wstring unchanged = L"a\\b/c";
    trelvik::platform::NormalizeSeparators(unchanged);
    EXPECT_EQ(unchanged, L"a\\b/c");
    EXPECT_TRUE(trelvik::platform::IsAbsolutePath(L"/x.bin"));
    EXPECT_FALSE(trelvik::platform::IsAbsolutePath(L"C:x.bin"));
#endif
}

TEST(HostPaths, ProgramNameAtTheFrontOfTheCommandLine) {
#ifdef _WIN32
    // The caller writes the program's name as it likes; the system's parser reads it back.
    struct Case {
        const wchar_t* line;
        const wchar_t* name;
    };
    const Case cases[] = {
        {L"trelvik -R x.bin", L"trelvik"},
        {L"trelvik.exe\t-I x", L"trelvik.exe"},
        {L"..\\bin\\trelvik.exe", L"..\\bin\\trelvik.exe"},
        {L"\"C:\\Program Files\\Trelvik\\trelvik.exe\" -W \"a b.bin\"",
         L"C:\\Program Files\\Trelvik\\trelvik.exe"},
        {L"\"C:\\no closing quote -R x", L"C:\\no closing quote -R x"},
        {L"", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trelvik::platform::ProgramNameAtFront(c.line), c.name) << c.line;
    }
#else
    // The line is made from the argument vector with the executable's path in front.
    EXPECT_EQ(trelvik::platform::ProgramNameAtFront(L"x -R y"),
              trelvik::platform::ExecutablePath());
#endif
}

TEST(HostFacts, OnlyA32BitBuildOn64BitWindowsRunsInEmulation) {
    EXPECT_EQ(trelvik::platform::Is32BitEmulation(),
              trelvik::testing::SimFixture::DriverToolForm() == "64bitrelease");
}

#ifndef _WIN32
TEST(ReplaceFileAtomically, WritesThroughALinkAndReplacesOnlyARegularFile) {
    namespace fs = std::filesystem;
    using trelvik::platform::ReplaceFileAtomically;
    using trelvik::platform::WideToNative;
    trelvik::testing::TempFolder folder;
    folder.Write("shared.ini", "old");
    fs::create_symlink(folder.path() / "shared.ini", folder.path() / "link.ini");
    const std::vector<uint8_t> bytes{'n', 'e', 'w'};
    std::wstring reason;
    ASSERT_TRUE(ReplaceFileAtomically(folder.WidePath("link.ini"), bytes, &reason))
        << WideToNative(reason);
    EXPECT_TRUE(fs::is_symlink(folder.path() / "link.ini")) << "the link stays a link";
    EXPECT_EQ(folder.Read("shared.ini"), "new") << "the file it names is written";

    // A folder, a FIFO or a link to one keeps its place; nothing is left beside them.
    fs::create_directory(folder.path() / "folder.bin");
    const std::string fifo = (folder.path() / "fifo.bin").string();
    ASSERT_EQ(std::system(("mkfifo '" + fifo + "'").c_str()), 0);
    fs::create_symlink(fifo, folder.path() / "to-fifo.bin");
    for (const char* name : {"folder.bin", "fifo.bin", "to-fifo.bin"}) {
        reason.clear();
        EXPECT_FALSE(ReplaceFileAtomically(folder.WidePath(name), bytes, &reason)) << name;
        EXPECT_NE(reason.find(L"not a regular file"), std::wstring::npos)
            << name << ": " << WideToNative(reason);
    }
    EXPECT_TRUE(fs::is_directory(folder.path() / "folder.bin"));
    EXPECT_TRUE(fs::is_fifo(folder.path() / "fifo.bin"));
    EXPECT_TRUE(fs::is_symlink(folder.path() / "to-fifo.bin"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 5);
}
#endif

}  // namespace

namespace trelvik::platform {
namespace {

// The configuration manager's location paths of USB devices, as Windows gives them.
TEST(DeviceLocation, PortPathFromTheConfigurationManagersLocationPath) {
    struct Case {
        const wchar_t* path;
        const char* location;
    };
    const Case cases[] = {
        {L"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)", "1-2"},
        {L"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)#USB(3)", "1-2.3"},
        {L"PCIROOT(0)#PCI(0800)#PCI(0003)#USBROOT(1)#USB(4)#USB(1)#USB(12)", "2-4.1.12"},
        // An interface below the device is no port of its own.
        {L"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)#USBMI(0)", "1-2"},
        // No USB port in it: a PCIe controller, or the root hub itself.
        {L"PCIROOT(0)#PCI(1C00)#PCI(0000)", ""},
        {L"PCIROOT(0)#PCI(1400)#USBROOT(0)", ""},
        {L"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(x)", ""},
        {L"USB(2)", ""},
        {L"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UsbLocationFromLocationPath(c.path), c.location) << WideToNative(c.path);
    }
}

}  // namespace
}  // namespace trelvik::platform
