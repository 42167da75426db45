// The operator window's system menu on Windows: the about entry is there, read back through the
// system's own menu calls, and its command, sent to the window as the menu sends it, opens the
// about box; every other system command keeps its default handling.
#include <gtest/gtest.h>
#include <windows.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/BuildTarget.h"
#include "tests/wx/WindowFixture.h"
#include "ui/ControlIds.h"
#include "ui/GangControlIds.h"

namespace trelvik::testing {
namespace {

// Records the modal dialogs that open and ends each at once.
class ShownDialogs final : public wxModalDialogHook {
  public:
    ShownDialogs() { Register(); }
    ~ShownDialogs() override { Unregister(); }
    int Enter(wxDialog* dialog) override {
        ids.push_back(dialog->GetId());
        return control::kOk;
    }
    void Exit(wxDialog*) override {}
    std::vector<int> ids;
};

class SystemMenuFixture : public WindowFixture {
  protected:
    HWND Window() const { return static_cast<HWND>(dialog_->GetHWND()); }
};

TEST_F(SystemMenuFixture, EndsWithTheAboutEntryAndBothStationsEachAfterASeparator) {
    StartFixture("controller usb-stor\n", kTargetFlashUsb);
    OpenWindow(kFlashUsb);
    HMENU menu = GetSystemMenu(Window(), FALSE);
    ASSERT_NE(menu, nullptr);
    const int count = GetMenuItemCount(menu);
    ASSERT_GE(count, 6);
    auto textAt = [&](int position) {
        wchar_t text[64] = {};
        GetMenuStringW(menu, position, text, 64, MF_BYPOSITION);
        return std::wstring(text);
    };
    EXPECT_EQ(GetMenuItemID(menu, count - 1), static_cast<UINT>(control::kGangStationCommand));
    EXPECT_EQ(textAt(count - 1), L"Gang Station...");
    EXPECT_NE(GetMenuState(menu, count - 2, MF_BYPOSITION) & MF_SEPARATOR, 0u);
    EXPECT_EQ(GetMenuItemID(menu, count - 3), static_cast<UINT>(control::kStationCommand));
    EXPECT_EQ(textAt(count - 3), L"Production Station...");
    EXPECT_NE(GetMenuState(menu, count - 4, MF_BYPOSITION) & MF_SEPARATOR, 0u);
    EXPECT_EQ(GetMenuItemID(menu, count - 5), static_cast<UINT>(control::kAboutCommand));
    EXPECT_EQ(textAt(count - 5), L"&About Trelvik...");
    EXPECT_NE(GetMenuState(menu, count - 6, MF_BYPOSITION) & MF_SEPARATOR, 0u);
    // The system's own entries stay before it.
    EXPECT_NE(GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND), static_cast<UINT>(-1));
    CloseAndWait();
}

TEST_F(SystemMenuFixture, AboutCommandOpensTheAboutBoxAndOthersKeepTheirDefault) {
    StartFixture("controller usb-stor\n", kTargetFlashUsb);
    OpenWindow(kFlashUsb);
    ShownDialogs shown;
    // The system may set the low four bits; they are not part of the command.
    for (WPARAM command : {WPARAM{16}, WPARAM{16 | 0x3}}) {
        shown.ids.clear();
        SendMessageW(Window(), WM_SYSCOMMAND, command, 0);
        ASSERT_EQ(shown.ids, std::vector<int>{control::kAboutTemplate}) << command;
    }
    shown.ids.clear();
    SendMessageW(Window(), WM_SYSCOMMAND, 48, 0);
    EXPECT_TRUE(shown.ids.empty()) << "another command";
    // A system command of the system's own still reaches the default handling.
    SendMessageW(Window(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(PumpUntil([&] { return IsIconic(Window()) != FALSE; }, std::chrono::seconds(5)));
    SendMessageW(Window(), WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_TRUE(PumpUntil([&] { return IsIconic(Window()) == FALSE; }, std::chrono::seconds(5)));
    EXPECT_TRUE(shown.ids.empty());
    CloseAndWait();
}

}  // namespace
}  // namespace trelvik::testing
