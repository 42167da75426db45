// The driver tool's command: identifier, form and the exact Windows command line.
#include <gtest/gtest.h>

#include "device/RebindDriver.h"

namespace {

TEST(RebindCommand, HardwareIdentifierIsUpperCaseHex) {
    EXPECT_EQ(trelvik::HardwareIdentifier(0xF7E1, 0x0105), L"USB\\VID_F7E1&PID_0105");
    EXPECT_EQ(trelvik::HardwareIdentifier(0x00ab, 0x000c), L"USB\\VID_00AB&PID_000C");
}

TEST(RebindCommand, SixtyFourBitFormOnlyUnderEmulation) {
    EXPECT_EQ(trelvik::DriverToolForm(1), L"64bitrelease");
    EXPECT_EQ(trelvik::DriverToolForm(0), L"32bitrelease");
    EXPECT_EQ(trelvik::DriverToolForm(2), L"32bitrelease") << "only exactly 1 selects 64-bit";
}

TEST(RebindCommand, WindowsCommandLineQuotesOnlyThePackage) {
    EXPECT_EQ(trelvik::RebindCommandLine(L"C:\\Tools\\Trelvik\\", L"64bitrelease",
                                         L"USB\\VID_F7E1&PID_0105"),
              L"C:\\Tools\\Trelvik\\64bitrelease\\zelbind.exe update "
              L"\"C:\\Tools\\Trelvik\\64bitrelease\\KxUStor.inf \" USB\\VID_F7E1&PID_0105");
}

#ifndef _WIN32
// POSIX starts the tool from an argument vector; Windows starts the command line above, which the
// flash tests check as the tool received it.
TEST(RebindCommand, ArgumentsStartTheToolWithoutAShell) {
    auto argv =
        trelvik::RebindArguments(L"/opt/trelvik/", L"32bitrelease", L"USB\\VID_F7E1&PID_0105");
    EXPECT_EQ(argv, (std::vector<std::wstring>{L"/opt/trelvik/32bitrelease/zelbind", L"update",
                                               L"/opt/trelvik/32bitrelease/KxUStor.inf",
                                               L"USB\\VID_F7E1&PID_0105"}));
}
#endif

}  // namespace
