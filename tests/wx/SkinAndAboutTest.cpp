// The skinned button and the about box on a virtual display.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/modalhook.h>
#include <wx/rawbmp.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <tuple>

#include "core/BuildTarget.h"
#include "tests/wx/WindowDriving.h"
#include "tests/wx/WindowFixture.h"
#include "ui/AboutText.h"
#include "ui/ControlIds.h"
#include "wx/AboutDlg.h"
#include "wx/SkinButton.h"
#include "wx/WindowPictures.h"

namespace trelvik::testing {
namespace {

// The condition never holds, so the events are pumped for the whole 150 ms. Use it where nothing
// can be polled, as when a test must show that a state did not change; a state that must come is
// better waited for with a condition of its own.
void Settle() {
    PumpEventsUntil([] { return false; }, std::chrono::milliseconds(150));
}

// One flat colour stays the same wherever it is sampled, even when 16 by 16 pixels are stretched
// over a 60 by 40 button.
wxBitmap Solid(const wxColour& colour) {
    wxBitmap bitmap(16, 16);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(colour));
    dc.Clear();
    return bitmap;
}

// A plain dialog holding skinned buttons, shown at the screen's corner.
class SkinBenchFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        dialog_ = new wxDialog(nullptr, wxID_ANY, "Skins", wxPoint(0, 0));
        // The weak reference empties itself when the dialog is destroyed, while the plain pointer
        // would keep the old address. TearDown relies on it.
        dialogRef_ = dialog_;
        sizer_ = new wxBoxSizer(wxHORIZONTAL);
        dialog_->SetSizer(sizer_);
    }
    // Destroy() on a top-level window only schedules the deletion, which the event loop carries
    // out later. Pumping until the reference is empty keeps the dialog and its buttons from living
    // on into the next test.
    void TearDown() override {
        if (dialogRef_) {
            dialog_->Destroy();
            PumpEventsUntil([&] { return !dialogRef_; });
        }
    }
    // The dialog owns the button, so tests never delete it. With the size of 60 by 40, (30, 20) is
    // the centre, and the border of 10 puts the first button at (10, 10) in the dialog. Buttons
    // are added before Show(), which lays them out.
    CxSkinButton* Add(const wxString& caption, SkinKind kind, bool startsGroup = false) {
        auto* button = new CxSkinButton(dialog_, wxID_ANY, caption, kind, startsGroup);
        button->SetMinSize(wxSize(60, 40));
        sizer_->Add(button, 0, wxALL, 10);
        return button;
    }
    void Show() {
        // Fits the dialog to the buttons added so far and makes that its smallest size.
        sizer_->SetSizeHints(dialog_);
        dialog_->Show();
        Settle();
    }
    // Sends the button's command event straight to its handlers, as a finished click would. No
    // pointer or mouse key takes part, so the hover and pressed states are left out; tests of
    // those use wxUIActionSimulator.
    void Click(CxSkinButton* button) {
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
        Settle();
    }
    // The colour the screen shows at a point of the button, from the window's own pixels.
    wxColour PixelOf(CxSkinButton* button, wxPoint at) {
        // Refresh() marks the button as stale and Update() paints it at once; the pause then lets
        // the display catch up before the pixel is read.
        button->Refresh();
        button->Update();
        Settle();
        wxClientDC screen(dialog_);
        wxBitmap copy(1, 1);
        wxMemoryDC memory(copy);
        // The device context belongs to the dialog, so the point goes from the button to the
        // screen and from there to the dialog. For a first button at (10, 10), the point (8, 8) is
        // read at (18, 18).
        const wxPoint inDialog = dialog_->ScreenToClient(button->ClientToScreen(at));
        memory.Blit(0, 0, 1, 1, &screen, inDialog.x, inDialog.y);
        // The bitmap must be out of the device context before its raw pixels are read.
        memory.SelectObject(wxNullBitmap);
        wxNativePixelData data(copy);
        wxNativePixelData::Iterator pixel(data);
        return wxColour(pixel.Red(), pixel.Green(), pixel.Blue());
    }

    wxDialog* dialog_ = nullptr;
    wxWeakRef<wxWindow> dialogRef_;
    wxBoxSizer* sizer_ = nullptr;
};

// The skin changes the painting, not the kind of control: code that handles any wxButton, and the
// keyboard, must still be able to use it.
TEST_F(SkinBenchFixture, StaysTheToolkitsButtonNamedByItsCaption) {
    CxSkinButton* button = Add(">", SkinKind::Check);
    Show();
    EXPECT_NE(dynamic_cast<wxButton*>(button), nullptr);
    EXPECT_EQ(button->GetLabel(), ">") << "the accessible name";
    EXPECT_TRUE(button->AcceptsFocus());
}

TEST_F(SkinBenchFixture, CheckButtonTogglesAtEachClick) {
    CxSkinButton* check = Add(">", SkinKind::Check);
    CxSkinButton* push = Add("Push", SkinKind::Push);
    Show();
    Click(check);
    EXPECT_TRUE(check->GetCheck());
    Click(check);
    EXPECT_FALSE(check->GetCheck());
    Click(push);
    push->SetCheck(true);
    EXPECT_FALSE(push->GetCheck()) << "a push button never keeps the checked look";
}

// The first click leaves the button checked on purpose: if the later release outside counted as a
// click, the check would go off and show it. The point (30, 200) lies 160 pixels below the lower
// edge of the 40 pixel high button.
TEST_F(SkinBenchFixture, MouseReleasedOutsideLeavesTheCheckAlone) {
    CxSkinButton* check = Add(">", SkinKind::Check);
    Show();
    wxUIActionSimulator mouse;
    const wxPoint centre = check->ClientToScreen(wxPoint(30, 20));
    mouse.MouseMove(centre);
    Settle();
    EXPECT_TRUE(check->IsHovering());
    mouse.MouseClick();
    ASSERT_TRUE(PumpEventsUntil([&] { return check->GetCheck(); })) << "a real click toggles it";
    EXPECT_FALSE(check->IsPressed());

    mouse.MouseDown();
    ASSERT_TRUE(PumpEventsUntil([&] { return check->IsPressed(); }));
    EXPECT_FALSE(check->IsHovering()) << "the pressed look replaces the hover look";
    mouse.MouseMove(check->ClientToScreen(wxPoint(30, 200)));
    // The move must reach the button before the mouse key comes up, or the release could still
    // count as one inside it.
    Settle();
    mouse.MouseUp();
    Settle();
    EXPECT_TRUE(check->GetCheck()) << "released outside: no click";
    EXPECT_FALSE(check->IsPressed());
    EXPECT_FALSE(check->IsHovering());
}

// The starting flags make two groups, A B C and D E. A and E are checked at first, one in each;
// clicking B must clear A and leave E, and clicking C must then clear B.
TEST_F(SkinBenchFixture, CheckedRadioClearsTheOthersOfItsGroupOnly) {
    CxSkinButton* a = Add("A", SkinKind::Radio, /*startsGroup=*/true);
    CxSkinButton* b = Add("B", SkinKind::Radio);
    CxSkinButton* c = Add("C", SkinKind::Radio);
    CxSkinButton* d = Add("D", SkinKind::Radio, /*startsGroup=*/true);
    CxSkinButton* e = Add("E", SkinKind::Radio);
    Show();
    a->SetCheck(true);
    e->SetCheck(true);
    Settle();
    EXPECT_FALSE(d->GetCheck());
    Click(b);
    EXPECT_TRUE(b->GetCheck());
    EXPECT_FALSE(a->GetCheck());
    EXPECT_FALSE(c->GetCheck());
    EXPECT_TRUE(e->GetCheck()) << "another group";
    Click(c);
    EXPECT_FALSE(b->GetCheck());
    EXPECT_TRUE(c->GetCheck());
    Click(c);
    EXPECT_TRUE(c->GetCheck()) << "a radio button stays checked when clicked again";
}

TEST_F(SkinBenchFixture, PaintsItsOwnSkinForEachState) {
    CxSkinButton* button = Add("", SkinKind::Check);
    Show();
    const wxColour red(200, 0, 0), blue(0, 0, 200), green(0, 160, 0);
    // Each state has a colour of its own, so one pixel tells which bitmap was painted. The caption
    // is empty and the border and focus margin are off, so nothing else is drawn over the sampled
    // point.
    button->SetSkin(Solid(red), Solid(blue), wxNullBitmap, Solid(green), wxNullBitmap, wxNullBitmap,
                    /*drawBorder=*/false, /*textShift=*/false, SkinDrawMode::Stretch,
                    /*focusMargin=*/0);
    const wxPoint inside(8, 8);
    EXPECT_EQ(PixelOf(button, inside), red);
    button->SetCheck(true);
    EXPECT_EQ(PixelOf(button, inside), blue) << "the down bitmap while checked";
    button->Disable();
    // The button is still checked here, so green also shows that the disabled bitmap goes before
    // the down one.
    EXPECT_EQ(PixelOf(button, inside), green);
}

// The pixels in the middle half of the button that stand out from the colour most of that
// middle shows, the skin's: the caption's glyph.
int GlyphPixels(const wxImage& picture, const wxRect& button) {
    // Leaves out the frame and the focus mark near the edges. A 60 by 40 button at (10, 10) gives
    // the 30 by 20 pixels from (25, 20). The button must be at least 2 pixels wide and high, as an
    // empty middle has no commonest colour.
    const wxRect middle(button.x + button.width / 4, button.y + button.height / 4, button.width / 2,
                        button.height / 2);
    std::map<std::tuple<int, int, int>, int> counts;
    // GetBottom() and GetRight() name the last row and column inside the rectangle, hence the + 1.
    for (int y = middle.y; y < middle.GetBottom() + 1; ++y) {
        for (int x = middle.x; x < middle.GetRight() + 1; ++x) {
            ++counts[{picture.GetRed(x, y), picture.GetGreen(x, y), picture.GetBlue(x, y)}];
        }
    }
    auto most = counts.begin();
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        if (it->second > most->second) {
            most = it;
        }
    }
    const auto [red, green, blue] = most->first;
    int standingOut = 0;
    for (const auto& [colour, count] : counts) {
        const auto [r, g, b] = colour;
        // Adds up the differences of the three channels. Against a grey of 192, a grey of 160
        // differs by 3 * 32 = 96 and is not counted, while black differs by 576 and is. Slight
        // shades in the skin thus don't pass for a glyph.
        if (std::abs(r - red) + std::abs(g - green) + std::abs(b - blue) > 96) {
            standingOut += count;
        }
    }
    return standingOut;
}

// The ">" button as the operator window skins it shows its glyph over the skin in every state.
TEST_F(SkinBenchFixture, CaptionShowsOverTheSkinInEveryState) {
    CxSkinButton* button = Add(">", SkinKind::Check);
    Show();
    const wxBitmap skin = LoadWindowBitmap(control::kSkinBitmap);
    ASSERT_TRUE(skin.IsOk());
    button->SetSkin(skin, skin, wxNullBitmap, skin, wxNullBitmap, wxNullBitmap,
                    /*drawBorder=*/true, /*textShift=*/true, SkinDrawMode::Stretch,
                    /*focusMargin=*/4);
    wxUIActionSimulator mouse;
    const wxPoint centre = button->ClientToScreen(wxPoint(30, 20));
    const wxPoint away = button->ClientToScreen(wxPoint(30, 200));
    struct State {
        const char* name;
        std::function<void()> enter;
        std::function<bool()> reached;
    };
    // The order matters, as each state starts from what the one before left: the pointer moved on
    // for "hover" is where "pressed" pushes, and the release in "checked" completes that click.
    // "normal" does nothing to get there, so the pointer must not rest on the button at the start.
    const State states[] = {
        {"normal", [] {}, [&] { return !button->IsHovering() && !button->GetCheck(); }},
        {"hover", [&] { mouse.MouseMove(centre); }, [&] { return button->IsHovering(); }},
        {"pressed", [&] { mouse.MouseDown(); }, [&] { return button->IsPressed(); }},
        {"checked",
         [&] {
             mouse.MouseUp();
             // Lets the release be handled over the button, so that it counts as a click, before
             // the pointer leaves.
             Settle();
             mouse.MouseMove(away);
         },
         [&] { return button->GetCheck() && !button->IsPressed() && !button->IsHovering(); }},
        {"checked and disabled", [&] { button->Disable(); }, [&] { return !button->IsEnabled(); }},
        {"disabled",
         [&] {
             button->Enable();
             button->SetCheck(false);
             button->Disable();
         },
         [&] { return !button->IsEnabled() && !button->GetCheck(); }},
    };
    for (const State& state : states) {
        state.enter();
        // Stops at the first state that isn't reached, since the later ones build on it.
        ASSERT_TRUE(PumpEventsUntil(state.reached)) << state.name;
        button->Refresh();
        button->Update();
        Settle();
        // The button's place within the dialog, to match the picture of the dialog that is
        // searched.
        const wxRect place(dialog_->ScreenToClient(button->GetScreenPosition()), button->GetSize());
        EXPECT_GE(GlyphPixels(PictureOf(dialog_), place), 8) << state.name;
    }
}

TEST(SkinLook, FollowsTheStateOfTheButton) {
    using Picture = SkinLook::Picture;
    using Edge = SkinLook::Edge;
    // Everything a look can use is there, but the button is in no special state. Each case below
    // copies this and changes only the state, so a different result comes from the state alone.
    SkinState all;
    all.hasNormal = all.hasDown = all.hasDisabled = all.hasOver = all.hasFocus = true;
    all.drawBorder = all.textShift = true;
    all.focusMargin = 4;

    SkinState disabled = all;
    disabled.enabled = false;
    disabled.checked = true;
    // Disabled wins over checked for the picture and the edge stays raised, yet the third value is
    // 1 as in the pressed case.
    EXPECT_EQ(LookFor(disabled), (SkinLook{Picture::Disabled, Edge::Raised, 1, true, false}));
    SkinState pressed = all;
    pressed.pressed = true;
    pressed.focused = true;
    // Pressed wins over focused for the picture, while the last value still reports the focus.
    EXPECT_EQ(LookFor(pressed), (SkinLook{Picture::Down, Edge::Sunken, 1, false, true}));
    SkinState hover = all;
    hover.hovering = true;
    hover.focused = true;
    // Hovering also goes before focus in the choice of the picture, without taking the focus mark
    // away.
    EXPECT_EQ(LookFor(hover), (SkinLook{Picture::Over, Edge::Raised, 0, false, true}));
    SkinState focused = all;
    focused.focused = true;
    EXPECT_EQ(LookFor(focused), (SkinLook{Picture::Focus, Edge::Raised, 0, false, true}));
    EXPECT_EQ(LookFor(all), (SkinLook{Picture::Normal, Edge::Raised, 0, false, false}));

    SkinState bare;  // no bitmaps, no frame, no focus margin
    bare.focused = true;
    bare.checked = true;
    // Checked and focused leave no trace when there is nothing to show them with: the third value
    // stays 0 and the last one false.
    EXPECT_EQ(LookFor(bare), (SkinLook{Picture::ButtonFace, Edge::None, 0, false, false}));
}

// ---- The main window's ">" and about box -------------------------------------------------

class MainWindowExtrasFixture : public WindowFixture {};

// The button's check and the model's detail state must change together, so both are looked at
// after each click, there and back.
TEST_F(MainWindowExtrasFixture, DetailButtonIsSkinnedAndFollowsTheDetailState) {
    StartFixture("controller usb-stor\n", kTargetFlashUsb);
    OpenWindow(kFlashUsb);
    auto* detail = dynamic_cast<CxSkinButton*>(Control(control::kDetail));
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->Kind(), SkinKind::Check);
    EXPECT_EQ(detail->CurrentLook().edge, SkinLook::Edge::Raised);
    Click(control::kDetail);
    EXPECT_TRUE(detail->GetCheck());
    EXPECT_TRUE(dialog_->Model().DetailShown());
    EXPECT_EQ(detail->CurrentLook().picture, SkinLook::Picture::Down);
    EXPECT_FALSE(Control(control::kBrowse)->IsEnabled());
    Click(control::kDetail);
    EXPECT_FALSE(detail->GetCheck());
    EXPECT_FALSE(dialog_->Model().DetailShown());
    EXPECT_TRUE(dialog_->GetIcon().IsOk()) << "the window icon of the storage kind";
    CloseAndWait();
}

TEST_F(MainWindowExtrasFixture, MenuEntryOpensTheAboutBox) {
    StartFixture("controller usb-stor\n", kTargetFlashUsb);
    OpenWindow(kFlashUsb);
    class AboutHook final : public wxModalDialogHook {
      public:
        // Any result but wxID_NONE makes ShowModal() return it at once without opening the dialog.
        // The test therefore needs no click to go on, and the id noted here tells which dialog was
        // asked for.
        int Enter(wxDialog* dialog) override {
            shownId = dialog->GetId();
            return control::kOk;
        }
        // The base class demands it, but the toolkit doesn't call it for a dialog that Enter() has
        // answered.
        void Exit(wxDialog*) override {}
        int shownId = 0;
    } hook;
    hook.Register();
    wxCommandEvent entry(wxEVT_MENU, control::kAboutCommand);
    dialog_->ProcessWindowEvent(entry);
    hook.Unregister();
    EXPECT_EQ(hook.shownId, control::kAboutTemplate);
    CloseAndWait();
}

// The box is built but never shown, so its controls can be read without a modal loop.
TEST(AboutBox, ShowsTheVersionAndTheNotice) {
    CAboutDlg about(nullptr);
    EXPECT_EQ(about.GetId(), control::kAboutTemplate);
    EXPECT_EQ(about.GetTitle(), "About Trelvik");
    auto* version = dynamic_cast<wxStaticText*>(about.FindWindow(control::kAboutVersion));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->GetLabel(), "Trelvik Version 2.04");
    auto* notice = dynamic_cast<wxTextCtrl*>(about.FindWindow(control::kAboutNotice));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->IsMultiLine());
    EXPECT_FALSE(notice->IsEditable());
    // Line by line in the text: Windows counts the lines its edit control wraps as well.
    wxString expected;
    for (const wchar_t* line : kLegalNotice) {
        // The break goes between lines, with none after the last: "a" and "b" give "a\nb".
        expected += expected.empty() ? L"" : L"\n";
        expected += line;
    }
    EXPECT_EQ(notice->GetValue(), expected);
    auto* ok = dynamic_cast<wxButton*>(about.FindWindow(control::kOk));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->GetLabel(), "OK");
    EXPECT_EQ(about.GetAffirmativeId(), control::kOk);
}

// Every picture the windows show, from the host's store of them (compiled-in PNG on Linux, the
// resource file on Windows), at the size it was drawn.
TEST(WindowPictures, EveryPictureOfTheProgramLoads) {
    struct Case {
        int id;
        wxSize size;
    };
    const Case icons[] = {{control::kAboutIcon, {32, 32}},
                          {control::kWindowIconBase + 0, {32, 32}},
                          {control::kWindowIconBase + 1, {32, 32}},
                          {control::kWindowIconBase + 2, {32, 32}},
                          {control::kWindowIconBase + 3, {32, 32}}};
    for (const Case& c : icons) {
        const wxIcon icon = LoadWindowIcon(c.id);
        // The size is asked for only once the icon is known to be valid.
        ASSERT_TRUE(icon.IsOk()) << c.id;
        EXPECT_EQ(icon.GetSize(), c.size) << c.id;
    }
    // The about box shows its icon as a picture; the ">" button's skin is a bitmap.
    const Case bitmaps[] = {{control::kAboutIcon, {32, 32}}, {control::kSkinBitmap, {24, 24}}};
    for (const Case& c : bitmaps) {
        const wxBitmap bitmap = LoadWindowBitmap(c.id);
        ASSERT_TRUE(bitmap.IsOk()) << c.id;
        EXPECT_EQ(bitmap.GetSize(), c.size) << c.id;
    }
    // An unknown id must give an invalid picture that the caller can test with IsOk(), not some
    // other picture in its place.
    EXPECT_FALSE(LoadWindowBitmap(999).IsOk()) << "no picture of that id";
    EXPECT_FALSE(LoadWindowIcon(999).IsOk()) << "no picture of that id";
}

}  // namespace
}  // namespace trelvik::testing
