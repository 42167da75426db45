// The download path in config.ini: kept as ANSI text where that loses nothing, else escaped byte
// for byte, and read back as the same path either way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/IniFile.h"
#include "platform/Text.h"
#include "ui/RecentFiles.h"
#include "ui/RememberedPath.h"

namespace trelvik::testing {
namespace {

struct Case {
    const char* name;
    std::wstring path;
    RememberedPathSetting setting;
};

TEST(RememberedPath, EncodesOnlyWhatTheCodePageCannotHoldAndReadsItBack) {
    const Case cases[] = {
        {"plain ASCII", L"C:\\images\\unit 7.bin", {"C:\\images\\unit 7.bin", ""}},
        {"in the code page", L"/images/caf\u00E9.bin", {"/images/caf\xE9.bin", ""}},
        {"outside the code page",
         L"/images/\u03A9.bin",
         {"", platform::WideToNative(L"/images/\u03A9.bin") == "/images/\xCE\xA9.bin"
                  ? "/images/%CE%A9.bin"
                  : ""}},
        // A Linux name that is not UTF-8 (Latin-1 e-acute), as the system hands it over.
        {"bytes that are not UTF-8",
         platform::NativeToWide("/images/out\xE9.bin"),
         {"", "/images/out%E9.bin"}},
        {"a percent sign in a name that needs escaping",
         platform::NativeToWide("/a%b/\xFF.bin"),
         {"", "/a%25b/%FF.bin"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RememberedPathSetting setting = EncodeRememberedPath(c.path);
        if (!c.setting.escaped.empty() || !c.setting.ansi.empty()) {
            EXPECT_EQ(setting, c.setting);
        }
        EXPECT_EQ(setting.ansi.find('?'), std::string::npos) << "never saved as '?'";
        EXPECT_EQ(DecodeRememberedPath(setting.ansi, setting.escaped), c.path);
    }
}

TEST(RememberedPath, MalformedEscapeFallsBackToThePlainValue) {
    for (const char* escaped : {"%", "%4", "%G1", "/a/%ZZ.bin"}) {
        EXPECT_EQ(DecodeRememberedPath("/plain.bin", escaped), L"/plain.bin") << escaped;
    }
    EXPECT_EQ(DecodeRememberedPath("/plain.bin", ""), L"/plain.bin");
}

// config.ini is rewritten at every exit: a path the program keeps must come back from that
// rewrite as the same path, whatever characters its name holds, and leave no other line behind.
TEST(RememberedPath, EveryPathTheProgramKeepsComesBackFromTheRewrite) {
    const std::wstring paths[] = {
        L"/images/a;b#c=d.bin",
        L"/images/[unit].bin",
        L" /images/leading and trailing blanks.bin ",
        L"/images/line\nbreak.bin",
        L"/images/carriage\rreturn.bin\r",
        L"/images/tab\there.bin",
        L"/images/100%.bin",
        L"=;#[",
    };
    for (const std::wstring& path : paths) {
        SCOPED_TRACE(platform::WideToNative(path));
        CIniFile written(L"config.ini");
        const RememberedPathSetting setting = EncodeRememberedPath(path);
        written.SetEntry("KelvarFF_USB", kDownloadFileKey, setting.ansi, true);
        written.SetEntry("KelvarFF_USB", kDownloadFileEscapedKey, setting.escaped, true);
        RecentFiles recent([](const std::wstring& a, const std::wstring& b) { return a == b; });
        recent.Add(path);
        recent.Save(written, RecentFilesSection("KelvarFF_USB"));
        const std::string text = written.SaveToText();

        CIniFile read(L"config.ini");
        ASSERT_TRUE(read.LoadFromText(text));
        EXPECT_EQ(read.SaveToText(), text) << "a second rewrite changes nothing";
        EXPECT_EQ(DecodeRememberedPath(read.GetEntry("KelvarFF_USB", kDownloadFileKey, ""),
                                       read.GetEntry("KelvarFF_USB", kDownloadFileEscapedKey, "")),
                  path);
        RecentFiles readBack([](const std::wstring& a, const std::wstring& b) { return a == b; });
        readBack.Load(read, RecentFilesSection("KelvarFF_USB"));
        EXPECT_EQ(readBack.Paths(), std::vector<std::wstring>{path});
        EXPECT_EQ(read.LoadedEntries("KelvarFF_USB").size(), 2u) << text;
    }
}

}  // namespace
}  // namespace trelvik::testing
