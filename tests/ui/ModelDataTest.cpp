// The main dialog's data without a window: the busy-state table, the layout of every target,
// the identity fields' texts and the fuse-burn plan.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <set>
#include <string>

#include "core/BuildTarget.h"
#include "ui/ControlIds.h"
#include "ui/FuseBurnPlan.h"
#include "ui/IdentityFields.h"
#include "ui/OperatorTexts.h"
#include "ui/UiState.h"
#include "ui/WindowLayout.h"

namespace trelvik {
namespace {

using namespace control;

// ---- The busy-state table -------------------------------------------------------------------

const std::set<int> kDeviceEdits = {kDeviceManufacturer, kDeviceProduct, kDeviceSerial, kDeviceVid,
                                    kDevicePid};
// These two sets build the expected enabled sets in the state cases and also pick out the edit
// rows in the read-only test, so an identity field added to the dialog has to be added here for
// both.
const std::set<int> kFileEdits = {kFileManufacturer, kFileProduct, kFileSerial, kFileVid, kFilePid};

// Lets a case combine a literal list of buttons with the shared edit sets. The parts may overlap,
// since an id given twice is kept once.
std::set<int> Join(std::initializer_list<std::set<int>> parts) {
    std::set<int> all;
    for (const auto& part : parts) {
        all.insert(part.begin(), part.end());
    }
    return all;
}

// One input for UiStateTable and the complete outcome expected of it. `enabled` is exhaustive: a
// control left out of it must come back disabled. No case lists kRecentFiles, because the test
// fills in nothing but the download path and the two identities.
struct StateCase {
    const char* name;
    bool deviceBusy, fileBusy, valid, detailShown;
    const wchar_t* downloadPath;
    std::set<int> enabled;
    const wchar_t* updateCaption;
    const wchar_t* downloadCaption;
};

// GoogleTest finds this overload through the argument's namespace and uses it to describe the
// parameter in failure output, instead of dumping the bytes of the struct.
void PrintTo(const StateCase& c, std::ostream* out) {
    *out << c.name;
}

class UiStateTableTest : public ::testing::TestWithParam<StateCase> {};

// Looks only at the rows that UiStateTable returns, so a control missing from the table would pass
// unnoticed here. SetsTheControlsInTheirOrder closes that gap by comparing the full list of ids.
TEST_P(UiStateTableTest, EnablesAndNamesTheControls) {
    const StateCase& c = GetParam();
    MainDialogMembers members;
    members.downloadPath = c.downloadPath;
    members.device = MissingIdentity();
    members.file = MissingIdentity();
    // The braces fill the input by position: device busy, file busy, valid, detail shown, members.
    // Four of these are neighbouring bools, so a swapped pair would still compile and test the
    // wrong state. The members go in by address and have to stay alive during the call.
    const auto table = UiStateTable({c.deviceBusy, c.fileBusy, c.valid, c.detailShown, &members});
    for (const ControlSetting& row : table) {
        // Compares in both directions: a control that is enabled without being listed fails just
        // like a listed one that is disabled.
        EXPECT_EQ(row.enabled, c.enabled.count(row.id) == 1) << "control " << row.id;
        if (row.id == kUpdate) {
            EXPECT_EQ(row.caption, c.updateCaption);
        } else if (row.id == kDownload) {
            EXPECT_EQ(row.caption, c.downloadCaption);
        } else {
            // An empty optional is expected here, which is not the same as an empty text: the row
            // must carry no caption at all.
            EXPECT_FALSE(row.caption) << "control " << row.id;
        }
    }
}

// The lambda at the end turns `name` into the last part of the test's name, for example
// States/UiStateTableTest.EnablesAndNamesTheControls/DeviceOperation. Names must therefore be
// unique within this list and contain no spaces. The two busy flags do not simply add up: each
// alone leaves its "Cancel" button enabled, but with both set, as in LibraryFailed, both captions
// read "Cancel" and nothing is enabled.
INSTANTIATE_TEST_SUITE_P(
    States, UiStateTableTest,
    ::testing::Values(
        // No image yet and nothing remembered: the fields are "NULL" and read-only; Update has
        // nothing to write and Download no file.
        StateCase{
            "IdleAtStartWithoutPath", false, false, false, false, L"",
            Join({{kRead, kErase, kDetail, kBrowse, kDownloadPath}, kDeviceEdits, kFileEdits}),
            L"Update", L"Download"},
        StateCase{"IdleWithImageAndFile", false, false, true, false, L"/x/a.bin",
                  Join({{kRead, kErase, kDetail, kUpdate, kBrowse, kDownloadPath, kDownload},
                        kDeviceEdits,
                        kFileEdits}),
                  L"Update", L"Download"},
        StateCase{"IdleWithFileButNoImage", false, false, false, false, L"/x/a.bin",
                  Join({{kRead, kErase, kDetail, kBrowse, kDownloadPath, kDownload},
                        kDeviceEdits,
                        kFileEdits}),
                  L"Update", L"Download"},
        // Only "Cancel" can be pressed while the device is read, erased or updated.
        StateCase{"DeviceOperation",
                  true,
                  false,
                  true,
                  false,
                  L"/x/a.bin",
                  {kUpdate},
                  L"Cancel",
                  L"Download"},
        StateCase{"FileOperation",
                  false,
                  true,
                  true,
                  false,
                  L"/x/a.bin",
                  {kDownload},
                  L"Update",
                  L"Cancel"},
        StateCase{
            "FileOperationWithoutPath", false, true, true, false, L"", {}, L"Update", L"Cancel"},
        // The detail dialog owns the file side while it is shown.
        StateCase{"IdleWithDetailShown", false, false, true, true, L"/x/a.bin",
                  Join({{kRead, kErase, kDetail, kUpdate}, kDeviceEdits}), L"Update", L"Download"},
        StateCase{"FileOperationWithDetailShown",
                  false,
                  true,
                  true,
                  true,
                  L"/x/a.bin",
                  {},
                  L"Update",
                  L"Cancel"},
        // The library failed to bind: nothing can be started any more.
        StateCase{"LibraryFailed", true, true, true, false, L"/x/a.bin", {}, L"Cancel", L"Cancel"}),
    [](const auto& info) { return std::string(info.param.name); });

// Comparing whole vectors catches a missing, an extra and a repeated row as well as a changed
// order. It is run with default input because the set of rows must not depend on there being any
// members.
TEST(UiStateTable, SetsTheControlsInTheirOrder) {
    const std::vector<int> order = {kRead,
                                    kErase,
                                    kDetail,
                                    kUpdate,
                                    kDeviceVid,
                                    kDevicePid,
                                    kDeviceManufacturer,
                                    kDeviceProduct,
                                    kDeviceSerial,
                                    kBrowse,
                                    kDownloadPath,
                                    kRecentFiles,
                                    kDownload,
                                    kFileVid,
                                    kFilePid,
                                    kFileManufacturer,
                                    kFileProduct,
                                    kFileSerial};
    std::vector<int> ids;
    for (const ControlSetting& row : UiStateTable({})) {
        ids.push_back(row.id);
    }
    EXPECT_EQ(ids, order);
}

// Uses near misses to pin down the comparison with "NULL": another letter case, a trailing space
// and an empty text must all leave the field editable.
TEST(UiStateTable, OnlyTheExactTextNullIsReadOnly) {
    MainDialogMembers members;
    // The texts stand in the order manufacturer, product, serial, VID, PID. In `device` the exact
    // "NULL" is in the first and fifth place, which gives kDeviceManufacturer and kDevicePid in
    // `readOnly`; in `file` it is in the third and fourth, which gives kFileSerial and kFileVid.
    members.device = {L"NULL", L"Null", L"NULL ", L"F7E1", L"NULL"};
    members.file = {L"Vostrel", L"", L"NULL", L"NULL", L"0C31"};
    const std::set<int> readOnly = {kDeviceManufacturer, kDevicePid, kFileSerial, kFileVid};
    for (const ControlSetting& row : UiStateTable({false, false, true, false, &members})) {
        if (kDeviceEdits.count(row.id) || kFileEdits.count(row.id)) {
            // An editable field has to say false explicitly, as an empty optional does not equal
            // false. Rows for other controls, checked below, must leave the setting empty.
            EXPECT_EQ(row.readOnly, readOnly.count(row.id) == 1) << "control " << row.id;
        } else {
            EXPECT_FALSE(row.readOnly) << "control " << row.id;
        }
    }
}

// ---- The layout of every target -------------------------------------------------------------

struct LayoutCase {
    // A build target and the window expected for it. `strings`, `erase` and `detail` are true when
    // those controls stay visible, the opposite sense of WindowLayout::hidden, while
    // `subsystemLabels` is true when the VID and PID labels are renamed.
    BuildTargetInfo target;
    const wchar_t* title;
    const wchar_t* deviceGroup;
    bool strings, subsystemLabels, erase, detail;
};

// The target cases below have no name generator and are numbered from 0, so this text is what
// tells a reader which target failed.
void PrintTo(const LayoutCase& c, std::ostream* out) {
    *out << "target " << c.target.TargetCode() << " variant " << c.target.toolVariant;
}

class WindowLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(WindowLayoutTest, FollowsTheTargetCode) {
    const LayoutCase& c = GetParam();
    const WindowLayout layout = LayoutFor(c.target);
    EXPECT_EQ(layout.title, c.title);
    EXPECT_EQ(layout.deviceGroup, c.deviceGroup);
    // The file group is derived from the device group instead of being listed in each case.
    // "Serial Flash From Vostrel Card Reader" is cut before " From" to "Serial Flash", so the
    // other group must read "Serial Flash From Binary File".
    const std::wstring kind = layout.deviceGroup.substr(0, layout.deviceGroup.find(L" From"));
    EXPECT_EQ(layout.fileGroup, kind + L" From Binary File");

    const std::set<int> hidden(layout.hidden.begin(), layout.hidden.end());
    // A label's id is its edit's id plus kLabelOffset. Both are checked, so that hiding an edit
    // cannot leave its label behind on the window, or the other way round.
    for (int edit : {kDeviceManufacturer, kDeviceProduct, kDeviceSerial, kFileManufacturer,
                     kFileProduct, kFileSerial}) {
        EXPECT_EQ(hidden.count(edit) == 0, c.strings) << edit;
        EXPECT_EQ(hidden.count(edit + kLabelOffset) == 0, c.strings) << edit + kLabelOffset;
    }
    EXPECT_EQ(hidden.count(kErase) == 0, c.erase);
    EXPECT_EQ(hidden.count(kDetail) == 0, c.detail);
    // Adding the three counts gives 0 only if none of these controls is hidden. They have to stay
    // visible for every target in the list.
    EXPECT_EQ(hidden.count(kDeviceVid) + hidden.count(kRead) + hidden.count(kDownload), 0u);

    // As a map the labels can be compared whatever order the layout lists them in. The comparison
    // covers the whole map, so a label renamed beyond the four expected ones fails too.
    std::map<int, std::wstring> labels(layout.labels.begin(), layout.labels.end());
    if (c.subsystemLabels) {
        EXPECT_EQ(labels, (std::map<int, std::wstring>{{kDeviceVidLabel, L"SSVID"},
                                                       {kFileVidLabel, L"SSVID"},
                                                       {kDevicePidLabel, L"SSDID"},
                                                       {kFilePidLabel, L"SSDID"}}));
    } else {
        EXPECT_TRUE(labels.empty());
    }
}

// The second number of the target decides most of the differences: with 1 the title says PCIE, the
// string fields are hidden and the labels become SSVID and SSDID. A first number of 0 hides the
// string fields and Erase even with USB. The last case repeats the third with a 1 in fourth place
// and differs only in losing the detail button.
INSTANTIATE_TEST_SUITE_P(Targets, WindowLayoutTest,
                         ::testing::Values(LayoutCase{{0, 0, 2, 0},
                                                      L"KelvarEfuse 2.04 (Vostrel USB Card Reader)",
                                                      L"EFUSE From Vostrel Card Reader",
                                                      false,
                                                      false,
                                                      false,
                                                      true},
                                           LayoutCase{
                                               {0, 1, 5, 0},
                                               L"KelvarEfuse 2.04 (Vostrel PCIE Card Reader)",
                                               L"EFUSE From Vostrel Card Reader",
                                               false,
                                               true,
                                               false,
                                               true},
                                           LayoutCase{{1, 0, 4, 0},
                                                      L"KelvarFF 2.04 (Vostrel USB Card Reader)",
                                                      L"FLASH From Vostrel Card Reader",
                                                      true,
                                                      false,
                                                      true,
                                                      true},
                                           LayoutCase{{1, 1, 5, 0},
                                                      L"KelvarFF 2.04 (Vostrel PCIE Card Reader)",
                                                      L"FLASH From Vostrel Card Reader",
                                                      false,
                                                      true,
                                                      true,
                                                      true},
                                           LayoutCase{{2, 0, 1, 0},
                                                      L"KelvarEE 2.04 (Vostrel USB Card Reader)",
                                                      L"EEPROM From Vostrel Card Reader",
                                                      true,
                                                      false,
                                                      true,
                                                      true},
                                           LayoutCase{{2, 1, 5, 0},
                                                      L"KelvarEE 2.04 (Vostrel PCIE Card Reader)",
                                                      L"EEPROM From Vostrel Card Reader",
                                                      false,
                                                      true,
                                                      true,
                                                      true},
                                           LayoutCase{{3, 0, 4, 0},
                                                      L"KelvarSF 2.04 (Vostrel USB Card Reader)",
                                                      L"Serial Flash From Vostrel Card Reader",
                                                      true,
                                                      false,
                                                      true,
                                                      true},
                                           LayoutCase{{3, 1, 5, 0},
                                                      L"KelvarSF 2.04 (Vostrel PCIE Card Reader)",
                                                      L"Serial Flash From Vostrel Card Reader",
                                                      false,
                                                      true,
                                                      true,
                                                      true},
                                           // Variant 1 has no detail dialog and so no ">".
                                           LayoutCase{{1, 0, 4, 1},
                                                      L"KelvarFF 2.04 (Vostrel USB Card Reader)",
                                                      L"FLASH From Vostrel Card Reader",
                                                      true,
                                                      false,
                                                      true,
                                                      false}));

// ---- Identity texts -------------------------------------------------------------------------

TEST(IdentityFields, HexTextCountsEveryOtherCharacterAsZero) {
    // A character that is no hex digit still takes up its place: "12G4" becomes 0x1204, not
    // 0x0124. Short texts are not padded on the right, so "12" is 0x0012, and reading stops after
    // four characters, so "12345" gives 0x1234.
    const std::pair<const wchar_t*, uint16_t> cases[] = {
        {L"NULL", 0x0000}, {L"12", 0x0012},    {L"12G4", 0x1204}, {L"abcd", 0xABCD},
        {L"F7e1", 0xF7E1}, {L"12345", 0x1234}, {L"", 0x0000},     {L" 1", 0x0001},
    };
    for (const auto& [text, value] : cases) {
        // Narrows the text one character at a time for the failure message, which is enough
        // because the cases hold plain ASCII.
        EXPECT_EQ(HexTextToId(text), value)
            << "\"" << std::string(text, text + wcslen(text)) << "\"";
    }
}

// Leading zeros are kept, so 0x0012 shows as "0012" and the text is four characters long for small
// values as well.
TEST(IdentityFields, IdentifiersShowAsFourUpperCaseDigits) {
    EXPECT_EQ(FormatIdentifier(0xF7E1), L"F7E1");
    EXPECT_EQ(FormatIdentifier(0x0012), L"0012");
    EXPECT_EQ(FormatIdentifier(0xFFFF), L"FFFF");
}

// An offset is a fixed part, 9, 11 or 13, plus the lengths of the strings before the field.
// Product adds the 7 characters of "Vostrel" and gets 18; Serial adds 4 more for "Card" and gets
// 24. A field's own length does not count, so "42" appears in no sum.
TEST(IdentityFields, DescriptorOffsetsFollowTheStringLengths) {
    IdentityTexts texts{L"Vostrel", L"Card", L"42", L"", L""};
    EXPECT_EQ(DescriptorScrollOffset(IdentityField::Manufacturer, texts), 9u);
    EXPECT_EQ(DescriptorScrollOffset(IdentityField::Product, texts), 7u + 11);
    EXPECT_EQ(DescriptorScrollOffset(IdentityField::Serial, texts), 7u + 4 + 13);
}

// ---- Fuse burns -----------------------------------------------------------------------------

TEST(FuseBurnPlan, CountsOnlyBitsThatGoFromOneToZero) {
    // Bytes 0 and 2 are equal in both vectors, once all ones and once all zeros, and must not be
    // listed. Byte 4 is listed with the wanted value 0xF0 as given, although only part of that
    // change can be burned.
    const std::vector<uint8_t> current = {0xFF, 0xFE, 0x00, 0xF0, 0x0F};
    const std::vector<uint8_t> next = {0xFF, 0x7E, 0x00, 0x00, 0xF0};
    const FuseBurnPlan plan = PlanFuseBurn(std::span<const uint8_t>(current), next);
    EXPECT_TRUE(plan.currentKnown);
    EXPECT_EQ(plan.changes,
              (std::vector<FuseByteChange>{{1, 0xFE, 0x7E}, {3, 0xF0, 0x00}, {4, 0x0F, 0xF0}}));
    // 0xFE -> 0x7E burns one bit, 0xF0 -> 0x00 four, 0x0F -> 0xF0 four (its other four bits
    // would need a burnt fuse back, which the controller refuses on its own).
    EXPECT_EQ(plan.burnedBits, 9u);
}

// Without a reading each fuse byte is taken as 0xFF, so the count is an upper limit. 0xE1 has four
// zero bits, 0xF7 and 0xFE one each, which makes 6; the two 0xFF bytes need no burn and are left
// out.
TEST(FuseBurnPlan, UnreadFusesCountAsUnburnt) {
    const std::vector<uint8_t> next = {0xE1, 0xF7, 0xFF, 0xFF, 0xFE};
    const FuseBurnPlan plan = PlanFuseBurn(std::nullopt, next);
    EXPECT_FALSE(plan.currentKnown);
    EXPECT_EQ(plan.changes,
              (std::vector<FuseByteChange>{{0, 0xFF, 0xE1}, {1, 0xFF, 0xF7}, {4, 0xFF, 0xFE}}));
    EXPECT_EQ(plan.burnedBits, 4u + 1 + 1);
}

// The current content is known here, so an empty plan means that nothing needs burning, not that
// the fuses are unread.
TEST(FuseBurnPlan, SameContentBurnsNothing) {
    const std::vector<uint8_t> fuses = {0xE1, 0xF7, 0x31, 0x0C};
    const FuseBurnPlan plan = PlanFuseBurn(std::span<const uint8_t>(fuses), fuses);
    EXPECT_TRUE(plan.changes.empty());
    EXPECT_EQ(plan.burnedBits, 0u);
}

// Searches for fragments, which leaves the rest of the wording free. The fragments fix byte
// numbers counted from 0, two upper-case hex digits per value, and the switch between "1 bit" and
// "2 bits".
TEST(FuseBurnPlan, TextListsTheBytesAndTheBits) {
    const std::vector<uint8_t> current = {0xFF, 0xFE};
    const std::vector<uint8_t> next = {0xFF, 0x7E};
    const std::wstring known =
        DescribeFuseBurn(PlanFuseBurn(std::span<const uint8_t>(current), next));
    EXPECT_NE(known.find(L"byte 1: FE -> 7E"), std::wstring::npos);
    EXPECT_NE(known.find(L"1 bit will be burned for good."), std::wstring::npos);
    EXPECT_EQ(known.find(L"byte 0"), std::wstring::npos);
    EXPECT_EQ(known.find(L"At most"), std::wstring::npos);

    // The same target content gives a larger count when the fuses are unread: 0x7E has two zero
    // bits, and both count against an assumed 0xFF, while the known 0xFE above had one of them
    // burned already. The text must therefore say "At most".
    const std::wstring unknown = DescribeFuseBurn(PlanFuseBurn(std::nullopt, next));
    EXPECT_NE(unknown.find(L"byte 1: FF -> 7E"), std::wstring::npos);
    EXPECT_NE(unknown.find(L"At most 2 bits will be burned for good."), std::wstring::npos);
    EXPECT_NE(unknown.find(L"have not been read"), std::wstring::npos);
}

}  // namespace
}  // namespace trelvik
