// The windows as a person uses them: every action here is real pointer and key input through
// the display server, and every check is what the windows then show or what the image and the
// simulated controller then hold. The detail dialog is opened from the operator window as the
// program opens it, so a grab or a modal run that keeps input from it fails these tests.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/notebook.h>
#include <wx/propgrid/propgrid.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/BuildTarget.h"
#include "core/Configuration.h"
#include "tests/wx/WindowDriving.h"
#include "tests/wx/WindowFixture.h"
#include "ui/ControlIds.h"
#include "ui/HexListing.h"
#include "wx/BinaryEditCtrl.h"
#include "wx/DetailDlg.h"
#include "wx/DetailPage_1.h"
#include "wx/DetailPage_2.h"

namespace trelvik::testing {
namespace {

using namespace control;

// One advanced property: a plain two-bit field of record byte 20.
constexpr const char* kDefinitions =
    "[KelvarFF_USB_11]\nGroupName=Clock\nPropName=Spread\nPropDesp=Spreads the card clock\n"
    "PropAddr=20\nPropMask=6\nPropOption_00=None\nPropOption_01=Low\nPropOption_02=Medium\n"
    "PropOption_03=High\n";
// The offset counts from the record's first byte, as the check against record + kSpreadOffset
// below shows. Mask 6 covers bits 1 and 2, and GetBits gives the field shifted down: High is 3 and
// sets both bits, while Medium is 2 and leaves the byte's masked part at 4.
constexpr uint32_t kSpreadOffset = 20;
constexpr uint8_t kSpreadMask = 6;

// Fixture for the tests that need real windows. It adds the detail dialog to the operator window
// that WindowFixture opens: Open starts the window, ShowDetail brings the dialog up by a click,
// and the accessors read the dialog's controls, the live image and the record position. An ASSERT
// inside a helper ends that helper and marks the test as failed.
class RealInputFixture : public WindowFixture {
  protected:
    void SetUp() override {
        WindowFixture::SetUp();
        // The tests rely on this target's controls and record layout. A skip in SetUp keeps the
        // test body from running at all, and the return leaves the property definitions as they
        // were.
        if (g_nStorageKind != kFlash || g_nBusType != kUsb) {
            GTEST_SKIP() << "written for FLASH on USB";
        }
        // The definitions are put in place before a test opens a window, so that the property grid
        // of the detail dialog can offer the Spread row that ChooseProperty looks up by its label.
        g_pIniFile = std::make_unique<CIniFile>(L"");
        ASSERT_TRUE(g_pIniFile->LoadFromText(kDefinitions));
    }
    // The detail dialog must exist as soon as the operator window is open, even while it is still
    // hidden. The helpers below dereference it without a check of their own.
    void Open() {
        WindowFixture::Open();
        ASSERT_NE(Detail(), nullptr);
    }
    void ShowDetail() {
        // Checked again here because a test may come through OpenWindow, which skips the check in
        // Open.
        ASSERT_NE(Detail(), nullptr);
        // A fatal failure inside Click would return from Click alone. The macro ends this helper
        // too, so that it does not wait for a dialog that was never asked for.
        ASSERT_NO_FATAL_FAILURE(Click(kDetail));
        ASSERT_TRUE(PumpUntil([&] { return Detail()->IsShownOnScreen(); }));
        SettleInput();
    }
    // Asked of the current operator window on each call, so the result stays right after a test
    // has destroyed that window and opened another. A pointer kept from before would dangle.
    CDetailDlg* Detail() const { return dialog_->DetailDialog(); }
    wxWindow* DetailControl(int id) const { return Detail()->FindWindow(id); }
    // Gives null when the dialog has no control with this id, and also when the control is of
    // another class than the one asked for.
    template <typename Control>
    Control* DetailAs(int id) const {
        return dynamic_cast<Control*>(DetailControl(id));
    }
    std::wstring HexText() const { return Detail()->HexView()->GetValue().ToStdWstring(); }
    // A reference to the live image, not a copy: a test that wants to compare with an earlier
    // state must copy it into its own vector first.
    std::vector<uint8_t>& Image() const { return g_pDevTypeInfo->ImageData; }
    // Without a known record this gives 0, so record offsets then count from the start of the
    // image.
    uint32_t Record() const { return g_pDevTypeInfo->ImageRecord.value_or(0); }

    // Clicks the value of the property row, then steps its list with the arrow keys to `text`.
    void ChooseProperty(const wxString& label, const wxString& text) {
        wxPropertyGrid* grid = Detail()->Page2()->Grid();
        wxPGProperty* row = grid->GetPropertyByLabel(label);
        ASSERT_NE(row, nullptr) << label.ToStdString();
        // The choice index doubles as the number of arrow steps from the first entry, so a text
        // missing from the list must stop here and not be used as a count.
        const int wanted = row->GetChoices().Index(text);
        ASSERT_NE(wanted, wxNOT_FOUND) << text.ToStdString();
        // The page may have come up just now: let it be laid out and painted first.
        SettleInput();
        // The grid reports the row in the coordinates of its whole scrolled content, while a click
        // needs a point in the visible window. CalcScrolledPosition converts between them. The
        // point lies 12 pixels right of the splitter, in the value column, at half the row's
        // height.
        const wxRect cell = grid->GetPropertyRect(row, row);
        const wxPoint value = grid->CalcScrolledPosition(
            wxPoint(grid->GetSplitterPosition() + 12, cell.y + cell.height / 2));
        ASSERT_TRUE(RealClick(grid, value));
        ASSERT_TRUE(PumpUntil([&] { return grid->GetSelection() == row; }))
            << "a click on the value did not choose the row";
        // A row with no choice made reports a negative index, which counts as the first entry
        // here. At most one of the two loops runs: from None (0) to High (3) sends three Down
        // keys, from High to Medium (2) sends one Up key, and an entry already chosen sends none.
        const int from = std::max(row->GetChoiceSelection(), 0);
        for (int step = from; step < wanted; ++step) {
            RealKey(WXK_DOWN);
        }
        for (int step = from; step > wanted; --step) {
            RealKey(WXK_UP);
        }
        // Keys travel through the display server and arrive as later events, so the row is polled
        // until it shows the text.
        ASSERT_TRUE(PumpUntil([&] { return row->GetValueAsString() == text; }))
            << "the row shows " << row->GetValueAsString().ToStdString();
    }
};

// Offsets from the record's first byte, as sets.
std::set<uint32_t> Range(uint32_t from, uint32_t to) {
    // Half open: `to` itself is left out, and Range(9, 9) is empty.
    std::set<uint32_t> offsets;
    for (uint32_t offset = from; offset < to; ++offset) {
        offsets.insert(offset);
    }
    return offsets;
}
// These offsets lie past the configuration's own bytes. A length of 64 gives 64, 65, 66, 70 and
// 74. The unsigned additions also keep the braces free of a narrowing conversion.
std::set<uint32_t> CardBytes(uint8_t length) {
    return {length + 0u, length + 1u, length + 2u, length + 6u, length + 10u};
}
// The strings end where the last 28 bytes of the configuration begin, which hold the inquiry
// vendor (8), product (16) and revision (4). A length of 64 gives offsets 9 to 35. A length under
// 28 would wrap to a huge bound, so the caller checks the length first.
std::set<uint32_t> StringArea(uint8_t length) {
    return Range(9, length - 28u);
}

// One long session in the order an operator would follow: read, edit on both pages, save to a
// file, update the controller, read back. Later steps depend on the earlier edits, so the steps
// cannot be reordered freely.
TEST_F(RealInputFixture, WalkThroughBothWindowsEndsWithTheEditsOnTheController) {
    Open();
    RunToEnd(kRead);
    EXPECT_EQ(boxes_.back().text, L"Read Flash Code Succeed.");
    ShowDetail();
    CDetailSheet* sheet = Detail()->Sheet();
    ASSERT_EQ(sheet->GetSelection(), 0);

    ClickTab(sheet, 1);
    ChooseProperty("Spread", "High");
    const uint32_t record = Record();
    EXPECT_EQ(g_pDevTypeInfo->GetBits(Image(), kSpreadOffset, kSpreadMask), 3);

    ClickTab(sheet, 0);
    auto* maxLun = DetailAs<wxChoice>(kMaxLun);
    // Picks an entry other than the current one, so the choice is a real change. It is 1 or 2 and
    // not 0, and the same number serves below as the index of the last LUN shown: choice 1 shows
    // label 1 and hides label 2.
    const int lunChoice = maxLun->GetSelection() == 1 ? 2 : 1;
    ChooseWithKeys(maxLun, lunChoice);
    EXPECT_EQ(DetailControl(kLunLabelBase + lunChoice + 1)->IsShown(), false);
    EXPECT_TRUE(DetailControl(kLunLabelBase + lunChoice)->IsShown());

    // Kept from before the typing. The listing could match the image and still not prove an
    // update, so it must also differ from this text.
    const std::wstring listingBefore = HexText();
    TypeInto(DetailAs<wxTextCtrl>(kInquiryVendor), "Bench");
    ASSERT_TRUE(PumpUntil([&] { return g_pDevTypeInfo->GetInquiryVendor(Image()) == L"Bench"; }))
        << "the image holds \"" << wxString(g_pDevTypeInfo->GetInquiryVendor(Image())) << "\"";
    ASSERT_TRUE(PumpUntil([&] { return HexText() == HexListing(Image(), record); }));
    EXPECT_NE(HexText(), listingBefore);

    // The path must be set before the click, because the save it starts writes to this file.
    chosenFile_ = programFolder_.WidePath("edited.bin");
    ClickControl(DetailControl(kSaveImage));
    ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(*chosenFile_); }));
    const std::string saved = programFolder_.Read("edited.bin");
    EXPECT_EQ(std::vector<uint8_t>(saved.begin(), saved.end()), Image());
    // Copied before the Update and the second Read. Comparing with Image() after the Read would
    // compare the flash with what had just been read from it.
    const std::vector<uint8_t> edited = Image();

    RunToEnd(kUpdate);
    EXPECT_EQ(boxes_.back().text, L"Update Flash Code Succeed.");
    RunToEnd(kRead);
    EXPECT_EQ(boxes_.back().text, L"Read Flash Code Succeed.");
    // Taken straight from the simulated controller, so the checks do not rest on what the windows
    // claim to have written.
    const std::vector<uint8_t> flash = sim_->Memory(0, "flash");
    EXPECT_EQ(flash, edited) << "the controller holds the edited image";
    EXPECT_EQ(g_pDevTypeInfo->GetInquiryVendor(flash), L"Bench");
    EXPECT_EQ(g_pDevTypeInfo->GetBits(flash, kSpreadOffset, kSpreadMask), 3);
    EXPECT_EQ(g_pDevTypeInfo->GetBits(flash, 6, 0x80), 1);
    // The choice index is used as a LUN number here: the last LUN shown must carry the flag. The
    // one-bit mask makes the result 0 or 1.
    EXPECT_EQ(g_pDevTypeInfo->GetLunCardBits(flash, static_cast<uint32_t>(lunChoice), 0x80), 1);
    EXPECT_EQ(maxLun->GetSelection(), lunChoice) << "the page shows what was read back";
    CloseAndWait();
}

// Every edit, combo and check box of both windows, each given real input once: it changes the
// record bytes it owns and no others, and the listing follows.
TEST_F(RealInputFixture, EachControlWritesOnlyTheBytesItOwns) {
    Open();
    RunToEnd(kRead);
    const uint8_t length = g_pDevTypeInfo->GetConfigLength(Image());
    // Keeps the subtractions of 28 from wrapping and the string area from being empty: at 41, the
    // smallest length let through, it covers offsets 9 to 12.
    ASSERT_GT(length, 40);

    struct Case {
        const char* name;
        int id;
        std::function<void(wxWindow*)> input;
        std::set<uint32_t> owns;  // record offsets; empty: the device image never changes
        bool detail;
    };
    const auto type = [this](const char* text) {
        return
            [this, text](wxWindow* control) { TypeInto(dynamic_cast<wxTextCtrl*>(control), text); };
    };
    const auto click = [this](wxWindow* control) { ClickControl(control); };
    // Moves to an entry other than the current one: 0 goes to 1, and anything else goes to 0.
    // Choosing the current entry again would change no byte and fail the row.
    const auto choose = [this](wxWindow* control) {
        auto* choice = dynamic_cast<wxChoice*>(control);
        ChooseWithKeys(choice, choice->GetSelection() == 0 ? 1 : 0);
    };
    std::set<uint32_t> maxLunBytes = CardBytes(length);
    maxLunBytes.insert(6);
    // The rows run in this order on one image, so each starts from the edits of the rows before
    // it. The device strings and the LUN string are checked against the area they share, not
    // against a place of their own within it.
    const Case cases[] = {
        {"device VID", kDeviceVid, type("1234"), {2, 3}, false},
        {"device PID", kDevicePid, type("4321"), {4, 5}, false},
        {"device manufacturer", kDeviceManufacturer, type("Acme"), StringArea(length), false},
        {"device product", kDeviceProduct, type("Reader"), StringArea(length), false},
        {"device serial", kDeviceSerial, type("SN42"), StringArea(length), false},
        {"file VID", kFileVid, type("9999"), {}, false},
        {"file serial", kFileSerial, type("X"), {}, false},
        {"inquiry vendor", kInquiryVendor, type("Vend"), Range(length - 28u, length - 20u), true},
        {"inquiry product", kInquiryProduct, type("Prod"), Range(length - 20u, length - 4u), true},
        {"inquiry revision", kInquiryRevision, type("9.9"), Range(length - 4u, length), true},
        {"LUN 0 string", kLunStringBase, type("Disk"), StringArea(length), true},
        {"LUN 0 CF slot", CardBoxId(0, 0), click, CardBytes(length), true},
        {"LUN 0 SD/MMC slot", CardBoxId(0, 2), click, CardBytes(length), true},
        {"LUN 0 MS/MSPRO slot", CardBoxId(0, 3), click, CardBytes(length), true},
        {"MAX LUN", kMaxLun, choose, maxLunBytes, true},
        {"inquiry string mode", kInquiryMode, choose, {6, 7}, true},
    };
    const uint32_t record = Record();
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The file group is locked while the detail dialog is shown: its rows come first.
        if (row.detail && !Detail()->IsShown()) {
            ShowDetail();
        }
        wxWindow* control = row.detail ? DetailControl(row.id) : Control(row.id);
        ASSERT_NE(control, nullptr);
        // Copied anew for each row, so that the edits of earlier rows do not count as changes of
        // this one.
        const std::vector<uint8_t> before = Image();
        row.input(control);
        // Lets the remaining events run before the comparison, so that a late write to a wrong
        // byte is seen in the row that caused it.
        SettleInput();
        if (row.owns.empty()) {
            EXPECT_EQ(Image(), before) << "the device image changed";
            continue;
        }
        std::set<uint32_t> changed;
        for (size_t i = 0; i < Image().size(); ++i) {
            if (Image()[i] != before[i]) {
                // A change ahead of the record wraps to a very large offset: the byte just before
                // it becomes 4294967295. No row owns such an offset, so the change is reported and
                // not lost.
                changed.insert(static_cast<uint32_t>(i - record));
            }
        }
        // A control that ignored the input would pass the ownership check below with an empty set.
        // That check allows owned bytes to stay as they are, since a new value may share a byte
        // with the old one.
        EXPECT_FALSE(changed.empty()) << "the input reached no byte";
        for (uint32_t offset : changed) {
            EXPECT_TRUE(row.owns.contains(offset)) << "record byte " << offset << " changed";
        }
        // The listing belongs to the detail dialog, which the rows of the operator window run
        // without.
        if (row.detail) {
            EXPECT_TRUE(PumpUntil([&] { return HexText() == HexListing(Image(), record); }))
                << "the listing does not show the new bytes";
        }
    }

    // The property grid's one row, chosen on its own page.
    ClickTab(Detail()->Sheet(), 1);
    const std::vector<uint8_t> before = Image();
    ChooseProperty("Spread", "Medium");
    for (size_t i = 0; i < Image().size(); ++i) {
        // Compares the whole image, the part ahead of the record included. Bits of byte 20 outside
        // the mask are not compared here.
        if (i != record + kSpreadOffset) {
            EXPECT_EQ(Image()[i], before[i]) << "image byte " << i;
        }
    }
    EXPECT_EQ(g_pDevTypeInfo->GetBits(Image(), kSpreadOffset, kSpreadMask), 2);
    EXPECT_TRUE(PumpUntil([&] { return HexText() == HexListing(Image(), record); }));
    CloseAndWait();
}

TEST_F(RealInputFixture, LoadWorksBeforeTheFirstReadWhileSaveWaitsForAnImage) {
    // A whole flash image, read by an earlier run of the window.
    Open();
    RunToEnd(kRead);
    const std::vector<uint8_t> flash = Image();
    CloseAndWait();
    // The window goes before the device info is replaced, so that no window is open over the
    // change. The new info starts without the image from the first run, which is what the disabled
    // Save button below depends on.
    DestroyWindow();
    g_pDevTypeInfo = MakeDevTypeInfo(kTargetFlashUsb);
    boxes_.clear();
    OpenWindow(kFlashUsb);
    ShowDetail();
    EXPECT_FALSE(DetailControl(kSaveImage)->IsEnabled()) << "no image to save before a Read";
    // Building the string from two iterators keeps zero bytes, so the file is as long as the
    // image.
    chosenFile_ =
        programFolder_.Write("image.bin", std::string(flash.begin(), flash.end())).wstring();
    ClickControl(DetailControl(kLoadImage));
    // The click was made in the detail dialog, but the VID field belongs to the operator window:
    // both windows must follow the load.
    ASSERT_TRUE(PumpUntil([&] { return Text(kDeviceVid) == L"F7E1"; }))
        << "the main window shows the loaded image: " << wxString(Text(kDeviceVid));
    EXPECT_EQ(Image(), flash);
    EXPECT_TRUE(PumpUntil([&] { return DetailControl(kSaveImage)->IsEnabled(); }));
    CloseAndWait();
}

TEST_F(RealInputFixture, DetailDialogGrowsAndItsHexViewWithIt) {
    Open();
    RunToEnd(kRead);
    ShowDetail();
    CBinaryEditCtrl* hex = Detail()->HexView();
    const wxRect area = WorkAreaOf(Detail());
    const int charHeight = hex->GetCharHeight();
    // Room to grow into: a dialog that fills the work area's height is made lower first, as far
    // as its smallest size allows.
    const int room = std::min(8 * charHeight, area.height - Detail()->GetMinSize().y);
    ASSERT_GT(room, 2 * charHeight)
        << "a work area of " << area.height << " leaves no room to grow the dialog";
    if (area.height - Detail()->GetSize().y < room) {
        const wxSize lower(Detail()->GetSize().x, area.height - room);
        Detail()->SetSize(wxRect(wxPoint(Detail()->GetPosition().x, area.y), lower));
        // The display may apply a new size later than the call, so the sizes used as the starting
        // point are read after it has taken effect.
        ASSERT_TRUE(PumpUntil([&] { return Detail()->GetSize() == lower; }))
            << "the dialog cannot be made lower than " << Detail()->GetSize().y;
        SettleInput();
    }
    const wxSize hexBefore = hex->GetSize();
    const wxSize sheetBefore = Detail()->Sheet()->GetSize();
    const wxRect dialogBefore = Detail()->GetScreenRect();
    // Enough height for the whole listing (its lines and the header), as far as the work area
    // of this display has room for: a display or a font of another size asks for another size.
    const std::wstring listing = HexText();
    // The last line ends without a newline, hence one more than the count.
    const int lines = static_cast<int>(std::count(listing.begin(), listing.end(), L'\n')) + 1;
    const int wanted = std::max(lines * charHeight + 40 - hexBefore.y, 0);
    // Growth stops at the edge of the work area. With 380 pixels wanted and a dialog 772 high in
    // an area of 900, it is 128, and the check further down that the whole listing fits is then
    // skipped.
    const int grow = std::min(wanted, std::max(area.height - dialogBefore.height, 0));
    const int widen = std::min(120, std::max(area.width - dialogBefore.width, 0));
    ASSERT_GT(grow, 2 * charHeight) << "a work area of " << area.width << "x" << area.height
                                    << " leaves no room to grow the dialog";
    ASSERT_GT(widen, 0);
    // Moves the dialog left when the added width would cross the right edge. GetRight is the last
    // column inside, hence the 1. In an area 1280 wide, a dialog of 700 widened by 120 may start
    // at 460 at most. The limit on widen keeps the upper bound from falling below the lower one,
    // which clamp requires.
    const wxRect grown(
        std::clamp(dialogBefore.x, area.x, area.GetRight() + 1 - dialogBefore.width - widen),
        area.y, dialogBefore.width + widen, dialogBefore.height + grow);
    Detail()->SetSize(grown);
    ASSERT_TRUE(PumpUntil([&] { return hex->GetSize().y > hexBefore.y; }))
        << "the hex view kept its height";
    const wxSize dialogAfter = Detail()->GetSize();
    EXPECT_EQ(dialogAfter, grown.GetSize()) << "the display did not give the size asked for";
    // Compared as differences, so the space that the other controls and the borders take drops
    // out.
    EXPECT_EQ(hex->GetSize().x - hexBefore.x, dialogAfter.x - dialogBefore.width)
        << "the view takes all the width the dialog gained";
    EXPECT_EQ(hex->GetSize().y - hexBefore.y, dialogAfter.y - dialogBefore.height)
        << "the view takes all the height the dialog gained";
    EXPECT_EQ(Detail()->Sheet()->GetSize().y, sheetBefore.y) << "the sheet keeps its height";
    if (grow == wanted) {
        EXPECT_GE(hex->GetClientSize().y, lines * charHeight)
            << "the whole listing fits the grown view";
    }
    const wxRect client(wxPoint(0, 0), Detail()->GetClientSize());
    EXPECT_TRUE(client.Contains(hex->GetRect())) << "the view stays inside the dialog";
    CloseAndWait();
}

// Pure arithmetic on rectangles, with no window opened. A rectangle that fits keeps its size and
// is moved just far enough: 1280 - 500 = 780 for the right edge, 1000 - 400 = 600 for the bottom.
TEST(DetailPlacement, StaysInsideTheWorkArea) {
    const wxRect area(0, 0, 1280, 1000);
    struct Case {
        wxRect wanted;
        wxRect placed;
    };
    const Case cases[] = {
        {{700, 100, 500, 400}, {700, 100, 500, 400}},   // fits beside the main window
        {{1000, 100, 500, 400}, {780, 100, 500, 400}},  // off the right edge: moved left
        {{700, 800, 500, 400}, {700, 600, 500, 400}},   // off the bottom: moved up
        {{-50, -20, 500, 400}, {0, 0, 500, 400}},       // off the top left
        {{900, 100, 1500, 1200}, {0, 0, 1280, 1000}},   // larger than the area
    };
    for (const Case& row : cases) {
        EXPECT_EQ(PlaceInsideArea(row.wanted, area), row.placed)
            << row.wanted.x << "," << row.wanted.y << " " << row.wanted.width << "x"
            << row.wanted.height;
    }
}

// The detail dialog beside the operator window, as it opened on a 1280 x 900 display: never over
// Update, Download and ">".
TEST(DetailPlacement, BesideTheMainWindowCoveringNoneOfIt) {
    const wxRect area(0, 0, 1280, 900);
    // At 860 high the dialog can start no lower than 900 - 860 = 40, which is why main windows at
    // y 100 and y 200 both get a dialog at y 40.
    const wxSize detail(700, 860);
    struct Case {
        const char* why;
        wxRect main;
        bool mayMove;
        wxRect kept;
        wxRect beside;
    };
    // On the left the dialog starts at 812 - 700 = 112. When the main window may move, 468 + 700 =
    // 1168 fits in 1280, so it goes to 112 and the dialog follows at 580. When it may not, or when
    // 900 + 700 exceeds 1280, the dialog is set against the right edge at 580 and overlaps the
    // main window.
    const Case cases[] = {
        {"room on the right", {0, 0, 468, 496}, true, {0, 0, 468, 496}, {468, 0, 700, 860}},
        {"room only on the left",
         {812, 100, 468, 496},
         true,
         {812, 100, 468, 496},
         {112, 40, 700, 860}},
        {"room for both once the main window moves",
         {406, 200, 468, 496},
         true,
         {112, 200, 468, 496},
         {580, 40, 700, 860}},
        {"no moving allowed: the old clamp",
         {406, 200, 468, 496},
         false,
         {406, 200, 468, 496},
         {580, 40, 700, 860}},
        {"too narrow for both", {100, 0, 900, 496}, true, {100, 0, 900, 496}, {580, 0, 700, 860}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const SideBySide placed = PlaceBeside(c.main, detail, area, c.mayMove);
        EXPECT_EQ(placed.kept, c.kept);
        EXPECT_EQ(placed.beside, c.beside);
        // Freedom from overlap is demanded just where it can be had: the main window may move and
        // both widths fit side by side. The dialog must lie inside the area in each case.
        if (c.mayMove && c.main.width + detail.x <= area.width) {
            EXPECT_FALSE(placed.kept.Intersects(placed.beside)) << "one covers the other";
        }
        EXPECT_TRUE(area.Contains(placed.beside));
    }
}

}  // namespace
}  // namespace trelvik::testing
