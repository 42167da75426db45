// The download path in config.ini: kept as ANSI text where that loses nothing, else escaped byte
// for byte, and read back as the same path either way.
#include <gtest/gtest.h>

#include <string>

#include "platform/Text.h"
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

}  // namespace
}  // namespace trelvik::testing
