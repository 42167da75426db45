// The detail dialog on a virtual display, opened with ">" of the operator window after a Read
// from the simulated card reader: its place, title and pages, the hex view around the record,
// the LUN page's edits reaching the image and the listing, closing, "Save ..." and "Load ...".
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/image.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cwchar>
#include <filesystem>
#include <string>
#include <vector>

#include "core/BuildTarget.h"
#include "core/Configuration.h"
#include "core/Messages.h"
#include "tests/wx/WindowDriving.h"
#include "tests/wx/WindowFixture.h"
#include "ui/ControlIds.h"
#include "ui/HexListing.h"
#include "wx/BinaryEditCtrl.h"
#include "wx/DetailDlg.h"
#include "wx/DetailPage_1.h"
#include "wx/DetailPage_2.h"
#include "wx/SkinButton.h"

namespace trelvik::testing {
namespace {

using namespace control;

constexpr BuildTargetInfo kEepromUsb{kEeprom, kUsb, 4, 0};

std::wstring Offset(uint32_t offset) {
    wchar_t text[16];
    std::swprintf(text, 16, L"%04Xh:  ", offset);
    return text;
}

// The smallest rectangle holding every pixel in which two pictures of one size differ; empty when
// they are the same.
wxRect DifferingArea(const wxImage& a, const wxImage& b) {
    wxRect area;
    for (int y = 0; y < a.GetHeight(); ++y) {
        for (int x = 0; x < a.GetWidth(); ++x) {
            if (a.GetRed(x, y) != b.GetRed(x, y) || a.GetGreen(x, y) != b.GetGreen(x, y) ||
                a.GetBlue(x, y) != b.GetBlue(x, y)) {
                area.Union(wxRect(x, y, 1, 1));
            }
        }
    }
    return area;
}

class DetailWindowFixture : public WindowFixture {
  protected:
    // The operator window of a target after a Read, with the detail dialog shown.
    void OpenAfterRead(uint32_t targetCode, const BuildTargetInfo& target,
                       std::string_view scenario = kOneController) {
        StartFixture(scenario, targetCode);
        OpenWindow(target);
        ASSERT_NE(Detail(), nullptr) << "made when the worker was ready";
        EXPECT_FALSE(Detail()->IsShown()) << "hidden until \">\"";
        RunUntilResult(kRead);
        Click(kDetail);
        ASSERT_TRUE(PumpUntil([&] { return Detail()->IsShown(); }));
    }
    void RunUntilResult(int button) {
        const size_t boxes = boxes_.size();
        Click(button);
        ASSERT_TRUE(PumpUntil(
            [&] { return ResultBoxShownSince(boxes) && !dialog_->Model().RequestInFlight(); }));
        // The image report reaches the detail dialog behind the result.
        PumpUntil([] { return false; }, std::chrono::milliseconds(50));
    }
    CDetailDlg* Detail() const { return dialog_->DetailDialog(); }
    wxWindow* DetailControl(int id) const { return Detail()->FindWindow(id); }
    std::wstring HexText() const { return Detail()->HexView()->GetValue().ToStdWstring(); }
    // Takes events until the queued messages to the detail dialog have been handled.
    void Settle() {
        PumpUntil([] { return false; }, std::chrono::milliseconds(100));
    }
    void Choose(int id, int selection) {
        ChooseWithKeys(dynamic_cast<wxChoice*>(DetailControl(id)), selection);
    }
    // The choice's own notification without the keys: for a test of what the page draws, not
    // of how the operator gets there.
    void ChooseDirectly(int id, int selection) {
        auto* choice = dynamic_cast<wxChoice*>(DetailControl(id));
        ASSERT_NE(choice, nullptr);
        choice->SetSelection(selection);
        wxCommandEvent event(wxEVT_CHOICE, id);
        event.SetInt(selection);
        event.SetEventObject(choice);
        choice->ProcessWindowEvent(event);
    }
    // Clicks an enabled button of the detail dialog.
    void DetailClick(int id) { ClickControl(DetailControl(id)); }
    std::wstring DetailText(int id) const {
        wxWindow* control = DetailControl(id);
        if (auto* edit = dynamic_cast<wxTextCtrl*>(control)) {
            return edit->GetValue().ToStdWstring();
        }
        return control != nullptr ? control->GetLabel().ToStdWstring() : L"<missing>";
    }
    // A key pressed after a click into the detail dialog's hex view, which takes no edits.
    void PressKey(int key) {
        ClickControl(DetailControl(kHexView));
        RealKey(key);
    }
    std::vector<uint8_t>& Image() const { return g_pDevTypeInfo->ImageData; }
    // What the window shows once its painting has come to rest: two pictures in a row alike.
    wxImage SettledPicture(wxWindow* window) {
        wxImage last = PictureOf(window);
        for (int round = 0; round < 30; ++round) {
            Settle();
            wxImage next = PictureOf(window);
            if (DifferingArea(last, next).IsEmpty()) {
                return next;
            }
            last = next;
        }
        ADD_FAILURE() << "the window kept changing";
        return last;
    }
};

// The operator window in the middle of a display as wide as both: ">" opens the detail dialog
// beside it, not over Update, Download and ">", moving the operator window over if it must.
TEST_F(DetailWindowFixture, ShownBesideTheMainWindowItCoversNoneOfIt) {
    StartFixture(kOneController, kTargetFlashUsb);
    OpenWindow(kFlashUsb);
    RunUntilResult(kRead);
    const wxRect area = WorkAreaOf(dialog_);
    const wxSize detailSize = Detail()->GetSize();
    if (dialog_->GetSize().x + detailSize.x > area.width) {
        GTEST_SKIP() << "a work area of " << area.width << " is narrower than both windows";
    }
    // As a window manager centres it: no side has the room for the detail dialog.
    dialog_->Move(area.x + (area.width - dialog_->GetSize().x) / 2, area.y);
    Settle();
    Click(kDetail);
    ASSERT_TRUE(PumpUntil([&] { return Detail()->IsShown(); }));
    Settle();
    const wxRect main = dialog_->GetRect();
    const wxRect detail = Detail()->GetRect();
    EXPECT_FALSE(main.Intersects(detail))
        << "main " << main.x << "," << main.width << " detail " << detail.x << "," << detail.width;
    EXPECT_TRUE(area.Contains(detail));
    EXPECT_TRUE(area.Contains(main));
    // ">" can still be clicked to close it.
    Click(kDetail);
    ASSERT_TRUE(PumpUntil([&] { return !Detail()->IsShown(); }));
    CloseAndWait();
}

TEST_F(DetailWindowFixture, OpensBesideTheMainWindowAfterARead) {
    OpenAfterRead(kTargetFlashUsb, kFlashUsb);
    CDetailDlg* detail = Detail();
    EXPECT_EQ(detail->GetId(), kDetailTemplate);
    EXPECT_EQ(detail->GetTitle(), L"Detail Config - KX300");
    // Beside the main window where the display has room for both, else inside its work area.
    const wxRect main = dialog_->GetRect();
    const wxRect area = WorkAreaOf(dialog_);
    const wxRect beside(wxPoint(main.GetX() + main.GetWidth(), main.GetY()), detail->GetSize());
    EXPECT_TRUE(area.Contains(detail->GetRect())) << "partly off the work area";
    const bool roomBeside = area.Contains(beside);
    if (roomBeside) {
        EXPECT_EQ(detail->GetPosition(), beside.GetPosition());
    }

    wxNotebook* sheet = detail->Sheet();
    ASSERT_EQ(sheet->GetPageCount(), 2u);
    EXPECT_EQ(sheet->GetPageText(0), L"LUN and Inquiry String");
    EXPECT_EQ(sheet->GetPageText(1), L"Advanced Property");
    EXPECT_TRUE(detail->Page2()->IsEnabled());
    // The sheet lies along the top at its pages' height; the buttons below it, and the hex view
    // under them down to the bottom.
    const wxSize client = detail->GetClientSize();
    EXPECT_EQ(sheet->GetPosition(), wxPoint(0, 0));
    EXPECT_EQ(sheet->GetSize().x, client.x);
    const wxRect hexRect = DetailControl(kHexView)->GetRect();
    EXPECT_GT(hexRect.y, DetailControl(kSaveImage)->GetRect().GetBottom());
    EXPECT_NEAR(hexRect.GetBottom(), client.y, 6);
    // A work area too low for the dialog makes it as high as the area instead.
    if (detail->GetSize().y < area.height) {
        EXPECT_GE(hexRect.height, 16 * DetailControl(kHexView)->GetCharHeight())
            << "sixteen listing lines at least when the dialog opens";
    } else {
        EXPECT_EQ(detail->GetSize().y, area.height);
    }

    for (const auto& [id, label] :
         {std::pair<int, const wchar_t*>{kSaveImage, L"Save ..."}, {kLoadImage, L"Load ..."}}) {
        auto* button = dynamic_cast<wxButton*>(DetailControl(id));
        ASSERT_NE(button, nullptr) << id;
        EXPECT_EQ(button->GetLabel(), label);
        EXPECT_TRUE(button->IsEnabled());
    }
    // Windows makes a focused button the default for a while; the template's stays behind it.
    wxWindow* focusedDefault = detail->GetTmpDefaultItem();
    detail->SetTmpDefaultItem(nullptr);
    EXPECT_EQ(detail->GetDefaultItem(), DetailControl(kSaveImage));
    detail->SetTmpDefaultItem(focusedDefault);
    auto* hex = dynamic_cast<CBinaryEditCtrl*>(DetailControl(kHexView));
    ASSERT_NE(hex, nullptr);
    EXPECT_FALSE(hex->IsEditable());
    EXPECT_TRUE(hex->GetFont().IsFixedWidth());
    EXPECT_EQ(hex->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(hex->GetFont().GetPointSize(), 10);

    // The listing starts 16 bytes before the record the Read located.
    ASSERT_TRUE(g_pDevTypeInfo->ImageRecord);
    const uint32_t record = *g_pDevTypeInfo->ImageRecord;
    EXPECT_EQ(HexText(), HexListing(Image(), record));
    const std::wstring text = HexText();
    EXPECT_TRUE(text.starts_with(L"---- :  BINARY DATA (65536 BYTES)\n" + Offset(record - 16)))
        << text.substr(0, 80);

    // The LUN page shows the record's settings and can be edited.
    CDetailPage_1* page = detail->Page1();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->IsEnabled());
    EXPECT_NE(DetailText(kInquiryVendor), L"NULL");
    EXPECT_EQ(dynamic_cast<wxTextCtrl*>(DetailControl(kInquiryVendor))->GetValue(),
              g_pDevTypeInfo->GetInquiryVendor(Image()));
    for (int id : {kMaxLun, kInquiryMode, kInquiryVendor, kInquiryProduct, kInquiryRevision,
                   kLunStringBase, kLunPreviewBase, kLunLabelBase, CardBoxId(4, 3)}) {
        EXPECT_NE(DetailControl(id), nullptr) << id;
    }
    CloseAndWait();
}

TEST_F(DetailWindowFixture, ChangingMaxLunWritesTheRecordAndTheListingFollows) {
    OpenAfterRead(kTargetFlashUsb, kFlashUsb);
    const uint32_t record = *g_pDevTypeInfo->ImageRecord;
    const uint8_t length = g_pDevTypeInfo->GetConfigLength(Image());
    const uint32_t lun2Byte = record + length + 2;
    g_pDevTypeInfo->SetLunCardBits(Image(), 2, 0x80, 1);
    g_pDevTypeInfo->SetBits(Image(), 6, 0x80, 0);

    Choose(kMaxLun, 1);  // "2"
    Settle();

    EXPECT_EQ(g_pDevTypeInfo->GetLunCardBits(Image(), 1, 0x80), 1);
    EXPECT_EQ(g_pDevTypeInfo->GetLunCardBits(Image(), 2, 0x80), 0);
    EXPECT_EQ(g_pDevTypeInfo->GetBits(Image(), 6, 0x80), 1);
    for (int row = 2; row < 5; ++row) {
        EXPECT_FALSE(DetailControl(kLunLabelBase + row)->IsShown()) << row;
        EXPECT_FALSE(DetailControl(CardBoxId(row, 0))->IsShown()) << row;
    }
    EXPECT_TRUE(DetailControl(kLunLabelBase + 1)->IsShown());

    // The listing shows the new bytes, and the view went down to the card bytes.
    EXPECT_EQ(HexText(), HexListing(Image(), record));
    const std::wstring text = HexText();
    const uint32_t lineStart = lun2Byte - (lun2Byte - (record - 16)) % 8;
    const size_t at = text.find(L"\n" + Offset(lineStart));
    ASSERT_NE(at, std::wstring::npos);
    wchar_t byte[4];
    std::swprintf(byte, 4, L"%02X", Image()[lun2Byte]);
    EXPECT_EQ(text.substr(at + 9 + (lun2Byte - lineStart) * 3, 2), byte);
    const int steps = length / 8 + 1;
    EXPECT_EQ(Detail()->HexView()->TopLine(), steps);
    EXPECT_TRUE(PumpUntil([&] { return Detail()->HexView()->FirstVisibleLine() == steps; },
                          std::chrono::seconds(5)))
        << "first visible line " << Detail()->HexView()->FirstVisibleLine();
    CloseAndWait();
}

// Rows that are shown or hidden leave nothing of the old layout on the page: after each change
// of MAX LUN the page shows what it shows when painted anew.
TEST_F(DetailWindowFixture, MaxLunChangesLeaveNoTraceOfTheOldLayout) {
    OpenAfterRead(kTargetFlashUsb, kFlashUsb);
    CDetailPage_1* page = Detail()->Page1();
    // A focused edit's caret blinks between two pictures: the focus stays on the combo box.
    DetailControl(kMaxLun)->SetFocus();
    struct Change {
        int from;
        int to;
    };
    const Change changes[] = {{4, 0}, {0, 4}, {4, 2}, {1, 3}};
    for (const Change& change : changes) {
        ChooseDirectly(kMaxLun, change.from);
        Settle();
        ChooseDirectly(kMaxLun, change.to);
        Settle();
        const wxImage shown = SettledPicture(page);
        page->Refresh();
        page->Update();
        const wxRect stale = DifferingArea(shown, SettledPicture(page));
        EXPECT_TRUE(stale.IsEmpty())
            << "MAX LUN " << change.from + 1 << " to " << change.to + 1 << ": stale pixels in "
            << stale.x << "," << stale.y << " " << stale.width << "x" << stale.height;
    }
    CloseAndWait();
}

// With every row shown and the longest product, nothing on the LUN page covers anything else and
// each preview shows the whole of its text, in the fonts of either host (wine's differ from
// GTK's).
TEST_F(DetailWindowFixture, TheLunPageOverlapsNothingAndItsPreviewsShowTheirWholeText) {
    OpenAfterRead(kTargetFlashUsb, kFlashUsb);
    ChooseDirectly(kMaxLun, 4);  // "5"
    Settle();
    TypeInto(dynamic_cast<wxTextCtrl*>(DetailControl(kInquiryProduct)), "WWWWWWWWWWWWWWWW");
    Settle();
    ASSERT_TRUE(DetailText(kLunPreviewBase).ends_with(L" 1.00")) << DetailText(kLunPreviewBase);
    for (int lun = 0; lun < 5; ++lun) {
        SCOPED_TRACE(lun);
        wxWindow* preview = DetailControl(kLunPreviewBase + lun);
        wxWindow* string = DetailControl(kLunStringBase + lun);
        ASSERT_TRUE(preview->IsShownOnScreen());
        const wxRect previewRect = preview->GetRect();
        const wxRect stringRect = string->GetRect();
        EXPECT_FALSE(previewRect.Intersects(stringRect))
            << "preview " << previewRect.x << "+" << previewRect.width << ", LUN string "
            << stringRect.x << "+" << stringRect.width;
        EXPECT_LE(preview->GetTextExtent(preview->GetLabel()).GetWidth(),
                  preview->GetClientSize().GetWidth())
            << "the preview cuts \"" << preview->GetLabel() << "\"";
    }
    // Every other pair of controls too.
    std::vector<wxWindow*> shown;
    for (wxWindow* child : Detail()->Page1()->GetChildren()) {
        if (child->IsShown()) {
            shown.push_back(child);
        }
    }
    for (size_t a = 0; a < shown.size(); ++a) {
        for (size_t b = a + 1; b < shown.size(); ++b) {
            EXPECT_FALSE(shown[a]->GetRect().Intersects(shown[b]->GetRect()))
                << "control " << shown[a]->GetId() << " \"" << shown[a]->GetLabel()
                << "\" overlaps control " << shown[b]->GetId() << " \"" << shown[b]->GetLabel()
                << "\"";
        }
    }
    // And the page holds them all.
    const wxRect page(wxPoint(0, 0), Detail()->Page1()->GetClientSize());
    for (wxWindow* control : shown) {
        EXPECT_TRUE(page.Contains(control->GetRect()))
            << "control " << control->GetId() << " \"" << control->GetLabel()
            << "\" reaches past the page";
    }
    CloseAndWait();
}

TEST_F(DetailWindowFixture, TypingAnInquiryStringWritesItAndRefreshesTheListing) {
    OpenAfterRead(kTargetFlashUsb, kFlashUsb);
    const uint32_t record = *g_pDevTypeInfo->ImageRecord;
    auto* vendor = dynamic_cast<wxTextCtrl*>(DetailControl(kInquiryVendor));
    ASSERT_TRUE(vendor->IsEditable());
    TypeInto(vendor, "Acme");
    Settle();
    EXPECT_EQ(g_pDevTypeInfo->GetInquiryVendor(Image()), L"Acme");
    EXPECT_EQ(HexText(), HexListing(Image(), record));
    EXPECT_TRUE(DetailText(kLunPreviewBase).starts_with(L"Acme     "))
        << DetailText(kLunPreviewBase);
    CloseAndWait();
}

TEST_F(DetailWindowFixture, AnEditOnAPageMarksTheDeviceGroupOfTheMainWindow) {
    OpenAfterRead(kTargetFlashUsb, kFlashUsb);
    const std::wstring caption = Text(kDeviceGroup);
    EXPECT_EQ(caption, L"FLASH From Vostrel Card Reader");
    auto* vendor = dynamic_cast<wxTextCtrl*>(DetailControl(kInquiryVendor));
    const wxString read = vendor->GetValue();
    TypeInto(vendor, "Acme");
    ASSERT_TRUE(PumpUntil([&] { return Text(kDeviceGroup) == caption + L" (edited)"; },
                          std::chrono::seconds(5)))
        << wxString(Text(kDeviceGroup));
    TypeInto(vendor, read);
    ASSERT_TRUE(PumpUntil([&] { return Text(kDeviceGroup) == caption; }, std::chrono::seconds(5)))
        << "typed back as read, the caption reads " << wxString(Text(kDeviceGroup));
    CloseAndWait();
}

TEST_F(DetailWindowFixture, EnterEscapeAndTheCloseBoxHideItThroughTheMainWindow) {
    OpenAfterRead(kTargetFlashUsb, kFlashUsb);
    auto* toggle = dynamic_cast<CxSkinButton*>(Control(kDetail));
    const auto closeBox = [&] {
        wxCloseEvent close(wxEVT_CLOSE_WINDOW, Detail()->GetId());
        close.SetEventObject(Detail());
        close.SetCanVeto(true);
        Detail()->ProcessWindowEvent(close);
    };
    const std::function<void()> ways[] = {[&] { PressKey(WXK_ESCAPE); },
                                          [&] { PressKey(WXK_RETURN); }, closeBox};
    for (const auto& close : ways) {
        ASSERT_TRUE(Detail()->IsShown());
        EXPECT_TRUE(toggle->GetCheck());
        close();
        ASSERT_TRUE(PumpUntil([&] { return !Detail()->IsShown(); }));
        EXPECT_FALSE(toggle->GetCheck()) << "the check mark follows";
        EXPECT_FALSE(dialog_->Model().DetailShown());
        EXPECT_NE(Detail(), nullptr) << "hidden, never destroyed";
        Click(kDetail);
        ASSERT_TRUE(PumpUntil([&] { return Detail()->IsShown(); }));
    }
    CloseAndWait();
}

TEST_F(DetailWindowFixture, SaveWritesTheImageAndALoadedFileWithoutRecordDisablesThePages) {
    OpenAfterRead(kTargetFlashUsb, kFlashUsb);
    chosenFile_ = programFolder_.WidePath("saved.bin");
    DetailClick(kSaveImage);
    const std::string saved = programFolder_.Read("saved.bin");
    EXPECT_EQ(std::vector<uint8_t>(saved.begin(), saved.end()), Image());

    chosenFile_ = programFolder_.Write("blank.bin", std::string(4096, '\xFF')).wstring();
    DetailClick(kLoadImage);
    ASSERT_TRUE(PumpUntil([&] { return HexText().starts_with(L"---- :  BINARY DATA (4096"); }));
    Settle();
    EXPECT_EQ(Image(), std::vector<uint8_t>(4096, 0xFF));
    EXPECT_TRUE(HexText().starts_with(L"---- :  BINARY DATA (4096 BYTES)\n0000h:  FF FF"))
        << "the file's bytes from the start";
    EXPECT_FALSE(Detail()->Page1()->IsEnabled());
    EXPECT_FALSE(Detail()->Page2()->IsEnabled());
    EXPECT_EQ(Text(kDeviceVid), L"NULL") << "the main window shows the image too";
    CloseAndWait();
}

// Each file dialog says what it is for and opens in the folder of the file chosen last, in this
// run or, for the first one, the run before; "Save ..." offers the image's own name.
TEST_F(DetailWindowFixture, FileDialogsOpenWhereTheLastFileWas) {
    StartFixture(kOneController, kTargetFlashUsb);
    const std::wstring configuration = (programFolder_.path() / "config.ini").wstring();
    g_pIniFile = std::make_unique<CIniFile>(configuration);
    OpenWindow(kFlashUsb);
    RunUntilResult(kRead);
    ASSERT_TRUE(PumpUntil([&] { return Control(kDetail)->IsEnabled(); }));
    Click(kDetail);
    ASSERT_TRUE(PumpUntil([&] { return Detail()->IsShown(); }));

    std::vector<uint8_t> unit = Image();
    ASSERT_TRUE(g_pDevTypeInfo->SetDescriptorStrings(unit, L"Vostrel", L"Vostrel Card Reader",
                                                     L"UNIT-0042"));
    // In the host's own form, as its file dialogs give paths.
    const std::filesystem::path loaded =
        programFolder_.Write("units/unit.bin", std::string(unit.begin(), unit.end()))
            .make_preferred();
    const std::wstring units = (loaded.parent_path() / "").wstring();
    chosenFile_ = loaded.wstring();
    DetailClick(kLoadImage);
    ASSERT_TRUE(PumpUntil([&] { return Text(kDeviceSerial) == L"UNIT-0042"; }));
    ASSERT_EQ(openRequests_.size(), 1u);
    EXPECT_EQ(openRequests_[0].title, L"Load a file into the device image");

    chosenFile_ = (loaded.parent_path() / "copy.bin").wstring();
    DetailClick(kSaveImage);
    ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(*chosenFile_); }));
    ASSERT_EQ(saveRequests_.size(), 1u);
    EXPECT_EQ(saveRequests_[0].title, L"Save the device image");
    EXPECT_EQ(saveRequests_[0].folder, units);

    Click(kDetail);
    ASSERT_TRUE(PumpUntil([&] { return !Detail()->IsShown() && Control(kBrowse)->IsEnabled(); }));
    chosenFile_.reset();
    Click(kBrowse);
    ASSERT_TRUE(PumpUntil([&] { return openRequests_.size() == 2; }));
    EXPECT_EQ(openRequests_[1].title, L"Choose the download file");
    EXPECT_EQ(openRequests_[1].folder, units);
    CloseAndWait();
    DestroyWindow();
    ASSERT_TRUE(g_pIniFile->Save());

    // The next run, with the settings as the file keeps them.
    SetLastFileFolder({});
    g_pIniFile = std::make_unique<CIniFile>(configuration);
    ASSERT_TRUE(g_pIniFile->Load());
    g_pDevTypeInfo = MakeDevTypeInfo(kTargetFlashUsb);
    OpenWindow(kFlashUsb);
    ASSERT_TRUE(PumpUntil([&] { return Control(kBrowse)->IsEnabled(); }));
    Click(kBrowse);
    ASSERT_TRUE(PumpUntil([&] { return openRequests_.size() == 3; }));
    EXPECT_EQ(openRequests_[2].folder, units);
    CloseAndWait();
}

TEST_F(DetailWindowFixture, EepromFileOfAnotherSizeIsRefusedAndUpdateWritesTheImageAsItWas) {
    OpenAfterRead(kTargetEepromUsb, kEepromUsb);
    const std::vector<uint8_t> before = Image();
    ASSERT_EQ(before.size(), 128u);
    chosenFile_ = programFolder_.Write("big.bin", std::string(256, '\x11')).wstring();
    const size_t boxes = boxes_.size();
    DetailClick(kLoadImage);
    ASSERT_TRUE(PumpUntil([&] { return ResultBoxShownSince(boxes); }));
    EXPECT_EQ(boxes_.back().text, L"Load EEPROM Data Fail!");
    EXPECT_EQ(boxes_.back().caption, L"KelvarEE");
    EXPECT_EQ(boxes_.back().icon, BoxIcon::Error);
    Settle();
    EXPECT_EQ(Image(), before);

    // A later Update writes the 128 bytes the image still holds.
    Edit(kDeviceVid)->SetValue(L"1234");
    RunUntilResult(kUpdate);
    EXPECT_EQ(boxes_.back().text, L"Update EEPROM Code Succeed.");
    const std::vector<uint8_t> eeprom = sim_->Memory(0, "eeprom");
    ASSERT_EQ(eeprom.size(), 128u);
    EXPECT_EQ(eeprom, Image());
    EXPECT_EQ(g_pDevTypeInfo->GetVid(eeprom), 0x1234);
    CloseAndWait();
}

// The main window's download file of another size than the memory: never armed, whatever kind,
// so that Download cannot write a part of a memory or past its end.
struct WrongSizeCase {
    uint32_t code;
    BuildTargetInfo target;
    const char* scenario;
    const char* memory;
    size_t size;
    const wchar_t* text;
};

class WrongSizeDownloadFile : public DetailWindowFixture,
                              public ::testing::WithParamInterface<WrongSizeCase> {};

TEST_P(WrongSizeDownloadFile, IsNeverArmed) {
    const WrongSizeCase& c = GetParam();
    StartFixture(c.scenario, c.code);
    OpenWindow(c.target);
    RunUntilResult(kRead);
    const std::vector<uint8_t> held = sim_->Memory(0, c.memory);
    chosenFile_ = programFolder_.Write("wrong.bin", std::string(c.size, '\x11')).wstring();
    const size_t boxes = boxes_.size();
    Click(kBrowse);
    ASSERT_TRUE(PumpUntil([&] { return ResultBoxShownSince(boxes); }));
    // The box's first line names the kind of the process's own build; the reason is this one's.
    EXPECT_TRUE(boxes_.back().text.ends_with(c.text)) << wxString(boxes_.back().text);
    Settle();
    EXPECT_FALSE(Control(kDownload)->IsEnabled()) << "a file of another size is armed";
    EXPECT_EQ(sim_->Memory(0, c.memory), held);
    CloseAndWait();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, WrongSizeDownloadFile,
    ::testing::Values(WrongSizeCase{kTargetEepromUsb, kEepromUsb, "controller usb-stor\n", "eeprom",
                                    256, L"The file's size is not the memory's size of 128 bytes."},
                      WrongSizeCase{kTargetEepromUsb, kEepromUsb, "controller usb-stor\n", "eeprom",
                                    64, L"The file's size is not the memory's size of 128 bytes."},
                      WrongSizeCase{kTargetEfuseUsb, kEfuseUsb, "controller usb-stor efuse=16\n",
                                    "efuse", 32,
                                    L"The file's size is not the memory's size of 16 bytes."}),
    [](const ::testing::TestParamInfo<WrongSizeCase>& info) {
        return std::string(info.param.memory) + std::to_string(info.param.size);
    });

TEST_F(DetailWindowFixture, EfuseFileOfAnotherSizeIsRefused) {
    OpenAfterRead(kTargetEfuseUsb, kEfuseUsb, "controller usb-stor efuse=16\n");
    EXPECT_EQ(Detail()->Page1(), nullptr) << "no LUN page on EFUSE";
    ASSERT_EQ(Detail()->Sheet()->GetPageCount(), 1u);
    EXPECT_EQ(Detail()->Sheet()->GetPageText(0), L"Advanced Property");
    const std::vector<uint8_t> before = Image();
    ASSERT_EQ(before.size(), 16u);
    chosenFile_ = programFolder_.Write("fuses.bin", std::string(32, '\x0F')).wstring();
    const size_t boxes = boxes_.size();
    DetailClick(kLoadImage);
    ASSERT_TRUE(PumpUntil([&] { return ResultBoxShownSince(boxes); }));
    EXPECT_EQ(boxes_.back().text, L"Load EFUSE Data Fail!");
    Settle();
    EXPECT_EQ(Image(), before);
    CloseAndWait();
}

}  // namespace
}  // namespace trelvik::testing
