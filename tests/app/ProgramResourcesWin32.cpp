// What the Windows program carries besides its code: the version resource that Explorer and
// installers read, and the manifest that the system reads before the program starts.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Text.h"
#include "tests/support/SimFixture.h"

namespace trelvik::testing {
namespace {

// Reads the version and manifest resources out of the built program file without running it. The
// version is checked in its numeric form and in its strings, and the manifest is searched as plain
// text.
std::wstring ProgramPath() {
    return SimFixture::WideBinFolder() +
           platform::NativeToWide(SimFixture::ProgramFileName("trelvik"));
}

// Returns an empty string when the entry is missing, so the caller's comparison fails with a
// readable difference. The value found points into the info buffer, and the return copies it. The
// key names one language and code page block, so a string stored under another is not found.
std::wstring VersionString(const std::vector<uint8_t>& info, const wchar_t* name) {
    void* value = nullptr;
    UINT size = 0;
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueW(info.data(), key.c_str(), &value, &size) || size == 0) {
        return {};
    }
    return static_cast<const wchar_t*>(value);
}

TEST(ProgramResources, VersionIsTwoPointZeroFour) {
    const std::wstring program = ProgramPath();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
    ASSERT_NE(size, 0U) << "no version resource";
    std::vector<uint8_t> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(program.c_str(), 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize));
    // MAKELONG takes the low word first, so 4 and 2 give 0x00020004: major 2, minor 4. The strings
    // below write the same version as "2.04".
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(4, 2)) << "2.4";
    EXPECT_EQ(fixed->dwFileVersionLS, 0U);
    EXPECT_EQ(VersionString(info, L"FileVersion"), L"2.04");
    EXPECT_EQ(VersionString(info, L"ProductVersion"), L"2.04");
    EXPECT_EQ(VersionString(info, L"ProductName"), L"Trelvik");
    EXPECT_EQ(VersionString(info, L"OriginalFilename"), L"trelvik.exe");
}

TEST(ProgramResources, ManifestAsksForCommonControlsAndDpiAwareness) {
    // Loaded as a data file, the program is mapped for its resources and none of its code runs.
    HMODULE module = LoadLibraryExW(ProgramPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    // Type 24 is RT_MANIFEST, and id 1 is where Windows looks for the manifest of a program.
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(resource, nullptr) << "no manifest with id 1";
    const char* bytes = static_cast<const char*>(LockResource(LoadResource(module, resource)));
    // The resource is not zero-terminated, so its size is passed. The copy must be made before
    // FreeLibrary, which unmaps the bytes.
    const std::string manifest(bytes, SizeofResource(module, resource));
    FreeLibrary(module);
    // The search is textual, so reordering the attributes or changing the spacing in the manifest
    // fails the test even if the meaning stays.
    EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""),
              std::string::npos);
    EXPECT_NE(manifest.find("PerMonitorV2"), std::string::npos);
    EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
    EXPECT_NE(manifest.find("version=\"2.4.0.0\""), std::string::npos);
}

}  // namespace
}  // namespace trelvik::testing
