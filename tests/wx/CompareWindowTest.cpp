// "Compare with file..." of the detail dialog on a virtual display, after a Read of the simulated
// card reader, used the way a bench engineer uses it: real clicks and keys through the display
// server, the file answered through the open-file seam, and what the view then shows.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/image.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "core/BuildTarget.h"
#include "platform/Files.h"
#include "tests/wx/WindowDriving.h"
#include "tests/wx/WindowFixture.h"
#include "ui/ControlIds.h"
#include "wx/BinaryEditCtrl.h"
#include "wx/CompareDlg.h"
#include "wx/DetailDlg.h"

namespace trelvik::testing {
namespace {

using namespace control;

// Pixels of the listing painted in the marks' background: what makes them visible.
int MarkedPixels(const wxImage& picture) {
    const wxColour mark = CompareDlg::MarkBackground();
    int count = 0;
    for (int y = 0; y < picture.GetHeight(); ++y) {
        for (int x = 0; x < picture.GetWidth(); ++x) {
            if (picture.GetRed(x, y) == mark.Red() && picture.GetGreen(x, y) == mark.Green() &&
                picture.GetBlue(x, y) == mark.Blue()) {
                ++count;
            }
        }
    }
    return count;
}

class CompareWindowFixture : public WindowFixture {
  protected:
    // The operator window after a Read, with the detail dialog shown beside it.
    void OpenDetailAfterRead() {
        StartFixture("controller usb-stor\n", kTargetFlashUsb);
        OpenWindow(kFlashUsb);
        RunToEnd(kRead);
        Click(kDetail);
        ASSERT_TRUE(PumpUntil([&] { return Detail()->IsShown(); }));
        ASSERT_EQ(g_pDevTypeInfo->ImageData.size(), 0x10000u);
    }
    CDetailDlg* Detail() const { return dialog_->DetailDialog(); }
    CompareDlg* View() const { return Detail()->CompareView(); }
    // A file in the program's folder: the device image as read, with some bytes changed.
    std::wstring FileWith(const std::string& name,
                          const std::vector<std::pair<size_t, int>>& changes) {
        std::vector<uint8_t> bytes = g_pDevTypeInfo->ImageData;
        for (const auto& [address, value] : changes) {
            bytes[address] = static_cast<uint8_t>(value);
        }
        return programFolder_.Write(name, std::string(bytes.begin(), bytes.end())).wstring();
    }
    // Clicks "Compare with file..." with the pointer and waits for the view to show.
    void CompareWith(const std::wstring& file) {
        chosenFile_ = file;
        ClickControl(Detail()->FindWindow(kCompareWithFile));
        ASSERT_TRUE(PumpUntil([&] { return View() != nullptr && View()->IsShownOnScreen(); }))
            << "no comparison view";
        SettleInput();
    }
    std::wstring ViewText(int id) const {
        wxWindow* control = View()->FindWindow(id);
        if (auto* edit = dynamic_cast<wxTextCtrl*>(control)) {
            return edit->GetValue().ToStdWstring();
        }
        return control != nullptr ? control->GetLabel().ToStdWstring() : L"<missing>";
    }
    std::wstring Listing() const { return ViewText(kCompareListing); }
    // The listing as the display shows it, once its painting has come to rest.
    wxImage ListingPicture() {
        SettleInput();
        wxWindow* listing = View()->FindWindow(kCompareListing);
        const wxImage whole = PictureOf(View());
        return whole.GetSubImage(listing->GetRect().Intersect(wxRect(whole.GetSize())));
    }
    void WaitUntilClosed() {
        ASSERT_TRUE(PumpUntil([&] { return View() == nullptr; })) << "the view stayed";
        EXPECT_TRUE(Detail()->IsShown()) << "the detail dialog stays";
    }
};

TEST_F(CompareWindowFixture, ShowsCountFirstAddressAndMarksAndClosesOnEscape) {
    OpenDetailAfterRead();
    const std::vector<uint8_t> image = g_pDevTypeInfo->ImageData;
    const uint8_t at8000 = image[0x8000] ^ 0xA5;
    const std::wstring file =
        FileWith("changed.bin",
                 {{0x123, image[0x123] ^ 0xFF}, {0x124, image[0x124] ^ 0x0F}, {0x8000, at8000}});
    wchar_t fileByte[8];
    std::swprintf(fileByte, 8, L"%02X", at8000);

    CompareWith(file);
    EXPECT_EQ(View()->GetTitle(), L"Compare with File - changed.bin");
    EXPECT_EQ(ViewText(kCompareFilePath), file);
    EXPECT_EQ(ViewText(kCompareSummary),
              L"Device image: 65536 bytes.  File: 65536 bytes.\n3 bytes differ, from 0x0123 to "
              L"0x8000.");
    wxListCtrl* list = View()->Differences();
    ASSERT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(list->GetItemText(0, 0), L"0x0123");
    EXPECT_EQ(list->GetItemText(2, 0), L"0x8000");
    EXPECT_EQ(list->GetItemText(2, 2), fileByte);
    EXPECT_EQ(ViewText(kCompareUnlisted), L"");
    // The listing opens two lines above the first difference, the run of two bracketed.
    const std::wstring listing = Listing();
    EXPECT_TRUE(listing.starts_with(L"---- :  DEVICE IMAGE (65536 BYTES)\n0110h:  "))
        << listing.substr(0, 60);
    EXPECT_NE(listing.find(L"\n0120h:  "), std::wstring::npos);
    EXPECT_NE(listing.substr(listing.find(L"\n0120h:  ")).find(L"["), std::wstring::npos);
    EXPECT_GT(MarkedPixels(ListingPicture()), 50) << "the marked bytes are coloured";

    // A click on the last difference shows the listing there.
    wxRect row;
    ASSERT_TRUE(list->GetItemRect(2, row));
    ASSERT_TRUE(RealClick(list, row.GetPosition() + wxPoint(row.width / 4, row.height / 2)));
    ASSERT_TRUE(PumpUntil([&] { return Listing().find(L"\n7FF0h:") != std::wstring::npos; }))
        << Listing().substr(0, 80);
    EXPECT_NE(Listing().find(L"\n8000h: ["), std::wstring::npos);
    // The file's side of it, with a click on its button.
    ClickControl(View()->FindWindow(kCompareShowFile));
    ASSERT_TRUE(PumpUntil([&] { return Listing().starts_with(L"---- :  FILE (65536 BYTES)"); }));
    EXPECT_NE(Listing().find(L"\n8000h: [" + std::wstring(fileByte) + L"]"), std::wstring::npos);

    // Escape, with the pointer in the view, closes it and only it.
    RealKey(WXK_ESCAPE);
    WaitUntilClosed();

    // Opened again: a click on the first difference, End to the last, and Enter in the list is
    // still the default, Close.
    CompareWith(file);
    ASSERT_TRUE(View()->Differences()->GetItemRect(0, row));
    ASSERT_TRUE(RealClick(View()->Differences(),
                          row.GetPosition() + wxPoint(row.width / 4, row.height / 2)));
    RealKey(WXK_END);
    ASSERT_TRUE(PumpUntil([&] { return Listing().find(L"\n8000h: [") != std::wstring::npos; }))
        << "the keys never reached the last difference";
    RealKey(WXK_RETURN);
    WaitUntilClosed();
    CloseAndWait();
}

TEST_F(CompareWindowFixture, AnEqualFileShowsNoMarksAndEnterCloses) {
    OpenDetailAfterRead();
    CompareWith(FileWith("same.bin", {}));
    EXPECT_EQ(ViewText(kCompareSummary),
              L"Device image: 65536 bytes.  File: 65536 bytes.\nThe device image and the file are "
              L"the same.");
    EXPECT_EQ(View()->Differences()->GetItemCount(), 0);
    EXPECT_EQ(MarkedPixels(ListingPicture()), 0);
    // Close is the default: Enter after a click into the listing, which takes no keys itself.
    ClickControl(View()->FindWindow(kCompareListing));
    RealKey(WXK_RETURN);
    WaitUntilClosed();
    CloseAndWait();
}

TEST_F(CompareWindowFixture, FollowsEditsOfTheDeviceImageAndCloseButton) {
    OpenDetailAfterRead();
    CompareWith(FileWith("same.bin", {}));
    ASSERT_EQ(View()->Differences()->GetItemCount(), 0);
    // The vendor identifier typed into the main window changes two bytes of the device image.
    const uint16_t vid = g_pDevTypeInfo->GetVid(g_pDevTypeInfo->ImageData);
    TypeInto(Edit(kDeviceVid), vid == 0x1234 ? L"4321" : L"1234");
    ASSERT_TRUE(PumpUntil([&] { return View()->Differences()->GetItemCount() > 0; }))
        << "the comparison never followed the edit";
    EXPECT_NE(ViewText(kCompareSummary).find(L"differ"), std::wstring::npos);
    EXPECT_GT(MarkedPixels(ListingPicture()), 0);

    // A larger window gives the listing the room, as much as the display has.
    const int listingHeight = View()->FindWindow(kCompareListing)->GetSize().y;
    const wxRect area = WorkAreaOf(View());
    const wxSize grow(std::min(100, area.width - View()->GetSize().x),
                      std::min(200, area.height - View()->GetSize().y));
    ASSERT_GT(grow.y, 50) << "a work area of " << area.height << " leaves the view no room";
    View()->SetSize(PlaceInsideArea(wxRect(View()->GetPosition(), View()->GetSize() + grow), area));
    SettleInput();
    EXPECT_GE(View()->FindWindow(kCompareListing)->GetSize().y, listingHeight + grow.y - 50);

    ClickControl(View()->FindWindow(kCompareClose));
    WaitUntilClosed();
    CloseAndWait();
}

// A Read replaces the device image: the differences shown are those of the image read now, never
// the old ones.
TEST_F(CompareWindowFixture, AReadReplacesTheDifferencesShown) {
    OpenDetailAfterRead();
    const std::wstring file = FileWith("other.bin", {{0x20, 0x11}, {0x21, 0x22}});
    CompareWith(file);
    ASSERT_GT(View()->Differences()->GetItemCount(), 0);
    // The controller now holds the file, as another station left it.
    const std::optional<std::string> bytes = platform::ReadWholeFile(file);
    ASSERT_TRUE(bytes);
    sim_->SetMemory(0, "flash", std::vector<uint8_t>(bytes->begin(), bytes->end()));
    RunToEnd(kRead);
    ASSERT_TRUE(PumpUntil([&] { return View()->Differences()->GetItemCount() == 0; }))
        << "the differences of the image before stayed on screen";
    EXPECT_EQ(ViewText(kCompareSummary).find(L"differ"), std::wstring::npos)
        << ViewText(kCompareSummary);
    ClickControl(View()->FindWindow(kCompareClose));
    WaitUntilClosed();
    CloseAndWait();
}

TEST_F(CompareWindowFixture, AMissingFileIsExplainedAndOpensNoView) {
    OpenDetailAfterRead();
    chosenFile_ = programFolder_.WidePath("missing.bin");
    const size_t boxes = boxes_.size();
    ClickControl(Detail()->FindWindow(kCompareWithFile));
    ASSERT_TRUE(PumpUntil([&] { return ResultBoxShownSince(boxes); }));
    EXPECT_EQ(boxes_.back().text,
              L"Load Flash Data Fail!\n\nThe file does not exist (or its name matches several "
              L"files).");
    EXPECT_EQ(View(), nullptr);
    CloseAndWait();
}

}  // namespace
}  // namespace trelvik::testing
