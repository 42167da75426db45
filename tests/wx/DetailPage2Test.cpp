// The "Advanced Property" page on the virtual display: the grid built from config.ini over a
// device image, a choice made through the grid, and what it writes and posts.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>
#include <wx/weakref.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "core/Messages.h"
#include "tests/support/PropertyFixture.h"
#include "tests/support/RecordingDialog.h"
#include "tests/support/TraceLogTesting.h"
#include "tests/wx/WindowDriving.h"
#include "wx/DetailPage_2.h"

namespace trelvik::testing {

// Checks one CDetailPage_2 at a time against a device image held in memory. SetUp installs the
// definitions and a bare frame, a test patches image bytes, and Open then builds the page, which
// reads both while it is constructed. From there choices go in through the grid, and results are
// read from three places: the row texts, the image bytes and posted_, where the page's callback
// appends its messages in order. Image changes made after Open reach the rows through
// LoadBinaryInfo. This printer lets a failed comparison of posted_ show its numbers.
void PrintTo(const PostedMessage& posted, std::ostream* out) {
    *out << "{" << posted.message << ", " << posted.wParam << "}";
}

namespace {

// Image offsets below are built from these two: kAt - 1 is the byte before the record, kAt + n a
// byte inside it, and kAt + kL + n a byte past its end. Bytes a test does not set are expected to
// hold kPropertyMarker.
constexpr uint32_t kAt = kPropertyRecordAt;
constexpr uint32_t kL = kPropertyRecordLength;

// Two groups, the first of them named again by the third row; a clock before the record, a field
// after the length byte whose change clears an enable bit, and a plain record field.
const char* const kDefinitions =
    "[Trelvik Log]\nLogCategory=0\n"
    "[KelvarFF_USB_02]\nGroupName=Clock\nPropName=Card clock\nPropDesp=Clock of the card bus\n"
    "PropAddrMode=202\nPropAddr=1\nPropMask=127\nPropOption_00=Default\n"
    "PropOption_01=Slow 48MHz\nPropOption_02=Turbo 96MHz\n"
    "[KelvarFF_USB_10]\nGroupName=Power\nPropName=Wake on insert\nPropAddrMode=115\n"
    "PropAddr=3\nPropMask=1\nPropOption_00=Off\nPropOption_01=On\nFunEnableMode=12\n"
    "FunEnableAddr=6\nFunEnableMask=8\n"
    "[KelvarFF_USB_11]\nGroupName=Clock\nPropName=Spread\nPropAddr=20\nPropMask=6\n"
    "PropOption_00=None\nPropOption_01=Low\nPropOption_02=Medium\nPropOption_03=High\n";

class DetailPage2WindowFixture : public ::testing::Test {
  protected:
    // The skip comes before the frame is made, so a skipped test reaches TearDown with frameRef_
    // still null and nothing to destroy.
    void SetUp() override {
        if (g_nStorageKind != kFlash || g_nBusType != kUsb) {
            GTEST_SKIP() << "the definitions here are written for FLASH on USB";
        }
        bench_.Configure(kDefinitions);
        frame_ = new wxFrame(nullptr, wxID_ANY, "Page", wxPoint(0, 0), wxSize(480, 360));
        frameRef_ = frame_;
    }
    // Destroy on a top-level window is deferred to the event loop. Pumping until the weak
    // reference clears makes the frame and its page go while the fixture still exists, because the
    // page's callback holds this.
    void TearDown() override {
        if (frameRef_) {
            frame_->Destroy();
            PumpEventsUntil([&] { return !frameRef_; });
        }
    }
    // Builds the page on the frame over the image as it is now.
    void Open() {
        // The frame is the page's parent and deletes it, so page_ is a plain pointer that must not
        // be deleted here. Construction already loads the rows, so image bytes and definitions
        // have to be in place before this line.
        page_ = new CDetailPage_2(frame_, g_pDevTypeInfo.get(),
                                  [this](uint32_t message, uint32_t wParam) {
                                      posted_.push_back({message, wParam});
                                  });
        frame_->Show();
        frame_->Layout();
        // Clicks and splitter measurements need a window that is really on screen, hence the wait.
        PumpEventsUntil([&] { return frame_->IsShownOnScreen(); });
    }
    wxPGProperty* Row(const wxString& label) const {
        for (wxPropertyGridIterator it = page_->Grid()->GetIterator(); !it.AtEnd(); ++it) {
            // Groups are properties of the grid too, so a category that carries the wanted label
            // is passed over.
            if ((*it)->GetLabel() == label && !(*it)->IsCategory()) {
                return *it;
            }
        }
        ADD_FAILURE() << "no row " << label.ToStdString();
        return nullptr;
    }
    std::string Shown(const wxString& label) const {
        return Row(label)->GetValueAsString().ToStdString();
    }
    // What the operator's choice of a value text does.
    void Choose(const wxString& label, const wxString& text) {
        // The choice's index is handed over as the property's value, for example 2 for "Turbo
        // 96MHz". ChangePropertyValue sends the change event as an edit by hand would, which
        // SetPropertyValue would not, and the page's writing and posting hang on that event. A
        // failed ASSERT leaves this helper but not the test that called it.
        wxPGProperty* row = Row(label);
        const int choice = row->GetChoices().Index(text);
        ASSERT_NE(choice, wxNOT_FOUND) << text.ToStdString();
        ASSERT_TRUE(page_->Grid()->ChangePropertyValue(row, static_cast<long>(choice)));
    }

    PropertyFixture bench_;
    wxFrame* frame_ = nullptr;
    wxWeakRef<wxFrame> frameRef_;
    CDetailPage_2* page_ = nullptr;
    std::vector<PostedMessage> posted_;
};

TEST_F(DetailPage2WindowFixture, GroupsAndChoiceOnlyRowsComeFromTheDefinitions) {
    Open();
    wxPropertyGrid* grid = page_->Grid();
    ASSERT_EQ(grid->GetId(), CDetailPage_2::kGridId);
    // The name column fits the longest name, "Wake on insert", and no more than a margin.
    const int longest = grid->GetTextExtent("Wake on insert").x;
    const int splitter = grid->GetSplitterPosition();
    EXPECT_GE(splitter, longest) << "the name column cuts the longest name";
    EXPECT_LT(splitter, longest + 60) << "the name column is far wider than its names";
    frame_->SetSize(wxSize(760, 520));
    frame_->Layout();
    // The new size arrives through events. Reading the splitter before the grid has grown past 600
    // pixels would compare the old layout with itself.
    PumpEventsUntil([&] { return grid->GetSize().x > 600; });
    EXPECT_EQ(grid->GetSplitterPosition(), splitter) << "the name column's width after a resize";

    std::vector<std::string> categories;
    std::vector<std::vector<std::string>> rows;
    for (wxPropertyGridIterator it = grid->GetIterator(wxPG_ITERATE_ALL); !it.AtEnd(); ++it) {
        wxPGProperty* property = *it;
        if (property->IsCategory()) {
            categories.push_back(property->GetLabel().ToStdString());
            // A category opens a new list and the rows after it go into that list, so rows[i]
            // belongs to categories[i].
            rows.emplace_back();
            EXPECT_TRUE(property->IsExpanded());
            continue;
        }
        ASSERT_FALSE(rows.empty());
        rows.back().push_back(property->GetLabel().ToStdString());
        EXPECT_NE(dynamic_cast<wxEnumProperty*>(property), nullptr) << "a choice-only row";
    }
    EXPECT_EQ(categories, (std::vector<std::string>{"Clock", "Power"}));
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"Card clock", "Spread"},
                                                           {"Wake on insert"}}));

    // The data value is the row's position among the definitions, whatever its section number.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(Row("Card clock")->GetClientData()), 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(Row("Wake on insert")->GetClientData()), 1u);
    // Spread is shown second, under Clock, yet keeps index 2 because it is defined third; grouping
    // must not renumber the rows.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(Row("Spread")->GetClientData()), 2u);
    const wxPGChoices& choices = Row("Card clock")->GetChoices();
    // An ASSERT, since GetLabel(2) below needs three entries.
    ASSERT_EQ(choices.GetCount(), 3u);
    EXPECT_EQ(choices.GetLabel(2), "Turbo 96MHz");
    EXPECT_EQ(Row("Card clock")->GetHelpString(), "Clock of the card bus");
}

TEST_F(DetailPage2WindowFixture, ClickedRowShowsItsNameAndDescriptionUnderTheGrid) {
    Open();
    wxWindow* title = page_->FindWindow(CDetailPage_2::kHelpTitleId);
    wxWindow* help = page_->FindWindow(CDetailPage_2::kHelpId);
    ASSERT_NE(title, nullptr);
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->GetLabel(), "") << "nothing chosen yet";
    EXPECT_GT(help->GetPosition().y, page_->Grid()->GetRect().GetBottom()) << "under the grid";
    // The row without a description comes second, so the text left by "Card clock" has to be
    // cleared, not merely never set.
    for (const auto& [label, description] :
         {std::pair<const char*, const char*>{"Card clock", "Clock of the card bus"},
          {"Spread", ""}}) {
        wxPropertyGrid* grid = page_->Grid();
        const wxRect cell = grid->GetPropertyRect(Row(label), Row(label));
        // The row's rectangle is in the grid's unscrolled coordinates and a click needs window
        // coordinates, hence the conversion. Half the splitter position lies in the name column,
        // clear of the value editor.
        ASSERT_TRUE(
            RealClick(grid, grid->CalcScrolledPosition(wxPoint(grid->GetSplitterPosition() / 2,
                                                               cell.y + cell.height / 2))));
        ASSERT_TRUE(PumpEventsUntil([&] { return grid->GetSelection() == Row(label); }))
            << "a click on " << label << " did not choose it";
        EXPECT_EQ(title->GetLabel(), label);
        EXPECT_EQ(help->GetLabel(), description);
    }
}

TEST_F(DetailPage2WindowFixture, RowsShowTheImageAndAChoiceLandsInIt) {
    bench_.Image()[kAt - 1] = 48;
    // Mask 6 covers bits 1 and 2, so 0x04 gives (0x04 & 6) >> 1 = 2, which is PropOption_02,
    // "Medium".
    bench_.Image()[kAt + 20] = 0x04;
    Open();
    EXPECT_TRUE(page_->IsEnabled());
    EXPECT_EQ(Shown("Card clock"), "Slow 48MHz");
    EXPECT_EQ(Shown("Wake on insert"), "Off");  // the marker's bit 0 is clear
    EXPECT_EQ(Shown("Spread"), "Medium");
    // Filling the rows must not count as an edit: no message goes out before a choice is made.
    EXPECT_TRUE(posted_.empty());

    Choose("Card clock", "Turbo 96MHz");
    EXPECT_EQ(bench_.Image()[kAt - 1], 96);
    // The clock byte takes the number in the option's text, 96, and not the option's index 2. The
    // refresh is posted before the scroll, and the comparison holds that order.
    EXPECT_EQ(posted_, (std::vector<PostedMessage>{{WM_HEX_REFRESH, 1}, {WM_HEX_SCROLL_TO, 0}}));

    posted_.clear();
    // The enable bit has to be set beforehand, or finding it clear afterwards would prove nothing.
    ASSERT_EQ(bench_.Image()[kAt + 6] & 0x08, 0x08);
    Choose("Wake on insert", "On");
    // With the marker 0x5A, this byte becomes 0x5B and the enable byte below becomes 0x52; the
    // other bits of both stay as they were.
    EXPECT_EQ(bench_.Image()[kAt + kL + 3], kPropertyMarker | 0x01);
    EXPECT_EQ(bench_.Image()[kAt + 6], kPropertyMarker & ~0x08);  // the enable bit cleared
    EXPECT_EQ(posted_,
              (std::vector<PostedMessage>{{WM_HEX_REFRESH, 1}, {WM_HEX_SCROLL_ABOVE_BASE, 3}}));

    posted_.clear();
    Choose("Spread", "High");
    // Option 3 shifted into mask 6 is 3 << 1 = 0x06.
    EXPECT_EQ(bench_.Image()[kAt + 20], 0x06);
    EXPECT_EQ(posted_, (std::vector<PostedMessage>{{WM_HEX_REFRESH, 1}, {WM_HEX_SCROLL_TO, 20}}));
}

TEST_F(DetailPage2WindowFixture, PageFollowsANewImageAndTheBusyStates) {
    Open();
    // The clock byte holds the marker 0x5A (90), which no option names: the row keeps its
    // first text, the last option.
    EXPECT_EQ(Shown("Card clock"), "Turbo 96MHz");

    // 0x7F equals the clock row's whole mask of 127 and selects "Default". In the Spread byte,
    // 0x02 gives index 1, "Low".
    bench_.Image()[kAt - 1] = 0x7F;
    bench_.Image()[kAt + 20] = 0x02;
    page_->LoadBinaryInfo();
    EXPECT_EQ(Shown("Card clock"), "Default");
    EXPECT_EQ(Shown("Spread"), "Low");

    // Either argument being non-zero disables the page, so each is tried alone before both return
    // to zero.
    page_->EnableControls(1, 0);
    EXPECT_FALSE(page_->IsEnabled());
    page_->EnableControls(0, 1);
    EXPECT_FALSE(page_->IsEnabled());
    page_->EnableControls(0, 0);
    EXPECT_TRUE(page_->IsEnabled());

    // An image without a record: no row keeps a value of the image before, and the page
    // stays disabled.
    bench_.Image()[kAt] = 0;
    // 0x06 would read as "High" if the row were still loaded from this place, so an empty text
    // shows that the missing record is respected.
    bench_.Image()[kAt + 20] = 0x06;
    page_->LoadBinaryInfo();
    EXPECT_EQ(Shown("Spread"), "");
    EXPECT_EQ(Shown("Card clock"), "");
    // Leaving the busy state does not enable a page whose image has no record.
    page_->EnableControls(0, 0);
    EXPECT_FALSE(page_->IsEnabled());
}

TEST_F(DetailPage2WindowFixture, ValueWithoutATextShowsNoValue) {
    bench_.Configure(
        "[KelvarFF_USB_20]\nGroupName=Power\nPropName=Idle\nPropAddr=21\nPropMask=3\n"
        "PropOption_00=Never\nPropOption_01=Soon\n"
        "[KelvarFF_USB_21]\nGroupName=Power\nPropName=Empty\nPropAddr=22\nPropMask=255\n");
    // Mask 3 yields the value 3, while the definitions name 0 and 1.
    bench_.Image()[kAt + 21] = 0x03;
    Open();
    // A plain record field with an unnamed value becomes unspecified, unlike the clock row, which
    // keeps an option's text in that case.
    EXPECT_TRUE(Row("Idle")->IsValueUnspecified());
    EXPECT_EQ(Shown("Idle"), "");
    EXPECT_EQ(Row("Empty")->GetChoices().GetCount(), 0u);
    EXPECT_EQ(Shown("Empty"), "");
}

TEST_F(DetailPage2WindowFixture, NoDefinitionsGiveAnEmptyGrid) {
    // Replaces the definitions SetUp installed, and must do so before Open reads them.
    g_pIniFile = std::make_unique<CIniFile>(L"");
    Open();
    EXPECT_TRUE(page_->Grid()->GetIterator(wxPG_ITERATE_ALL).AtEnd());
    // Enabling follows the record in the image, not the number of rows.
    EXPECT_TRUE(page_->IsEnabled());
}

TEST_F(DetailPage2WindowFixture, TracesItsScopesInTheUserInterfaceCategory) {
    TempFolder folder;
    // Declared after the folder, so it is destroyed first, while the folder still exists.
    ScopedTraceLog log(folder, kTraceUi);
    g_pIniFile->LoadFromText(kDefinitions);
    Open();
    page_->LoadBinaryInfo();
    const std::vector<std::string> lines = log.ScopeLines({"CDetailPage_2::"});
    // Open accounts for the first eight lines, with the three inner scopes nested in OnInitDialog;
    // the last two come from the explicit LoadBinaryInfo call. The whole list is compared, so an
    // extra, missing or reordered scope fails.
    const std::vector<std::string> expected = {"CDetailPage_2::OnInitDialog:> START --->>>",
                                               "CDetailPage_2::LoadUserSetting:> START --->>>",
                                               "CDetailPage_2::LoadUserSetting:> EXIT <<<---",
                                               "CDetailPage_2::InitUI:> START --->>>",
                                               "CDetailPage_2::InitUI:> EXIT <<<---",
                                               "CDetailPage_2::LoadBinaryInfo:> START --->>>",
                                               "CDetailPage_2::LoadBinaryInfo:> EXIT <<<---",
                                               "CDetailPage_2::OnInitDialog:> EXIT <<<---",
                                               "CDetailPage_2::LoadBinaryInfo:> START --->>>",
                                               "CDetailPage_2::LoadBinaryInfo:> EXIT <<<---"};
    EXPECT_EQ(lines, expected);
}

}  // namespace
}  // namespace trelvik::testing
