// The production station window against the simulated card reader: the scenarios and the
// fixture its window tests share.
#pragma once

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <algorithm>

#include "core/BuildTarget.h"
#include "core/Configuration.h"
#include "core/Crc32.h"
#include "core/StringTable.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "production/ProductionLog.h"
#include "tests/wx/MenuKeys.h"
#include "tests/wx/WindowDriving.h"
#include "tests/wx/WindowFixture.h"
#include "ui/ControlIds.h"
#include "wx/StationDlg.h"

namespace trelvik::testing {

inline constexpr std::string_view kNoController = "# every unit removed\n";
inline constexpr std::string_view kOneUnit = "controller usb-stor\n";
inline constexpr std::string_view kTwoUnits = "controller usb-stor\ncontroller usb-stor\n";
// Every write of the code is refused, by whichever entry the flow writes with.
inline constexpr std::string_view kUnitThatFailsToWrite =
    "controller usb-stor\n"
    "fault VSWriteFlash2 always\n"
    "fault VSWriteFlash always\n"
    "fault VSDmWriteFlashWithRetry always\n";

// Slow enough that Stop comes while the unit is written.
inline constexpr std::string_view kSlowWrites =
    "latency VSWriteFlash2 ms=100\n"
    "latency VSDmWriteFlashWithRetry ms=100\n";

class StationWindowFixture : public WindowFixture {
  protected:
    // A simulator with no controller, a flash image with a record, the production settings, and
    // the main window; PrepareStation opens the station window from it too.
    void PrepareFixture() {
        StartFixture(kOneUnit, kTargetFlashUsb);
        CDevTypeInfo& target = *g_pDevTypeInfo;
        ASSERT_TRUE(target.LoadKxLib() && target.LoadKxFun());
        ASSERT_EQ(target.Read(), 1u);
        target.FreeKxLib();
        image_ = programFolder_.Write(
            "unit.bin", std::string(target.ImageData.begin(), target.ImageData.end()));
        target.ReplaceImage({});
        sim_->SwapControllers(kNoController);
        logPath_ = programFolder_.WidePath("line-7.csv");
        g_pIniFile = std::make_unique<CIniFile>(programFolder_.WidePath("config.ini"));
        for (const auto& [key, value] : {std::pair<std::string, std::string>{"Serial Prefix", "VT"},
                                         {"Serial Digits", "6"},
                                         {"Next Serial", "100"},
                                         {"Image File", image_.string()},
                                         {"Log File", platform::WideToAnsi(logPath_)}}) {
            g_pIniFile->SetEntry("Trelvik Production", key, value, true);
        }
        OpenWindow(kFlashUsb);
    }
    void PrepareStation() {
        ASSERT_NO_FATAL_FAILURE(PrepareFixture());
        dialog_->ShowStation();
        ASSERT_NO_FATAL_FAILURE(WaitForStation());
    }
    void WaitForStation() {
        ASSERT_TRUE(PumpUntil([&] { return dialog_->StationDialog() != nullptr; }));
        station_ = dialog_->StationDialog();
        ASSERT_TRUE(PumpUntil([&] { return Button(control::kStationStart)->IsEnabled(); }));
    }

    wxButton* Button(int id) const { return dynamic_cast<wxButton*>(station_->FindWindow(id)); }
    // Empty once the station window is gone, so that a wait for a text fails instead of
    // reaching into a destroyed window.
    std::wstring Label(int id) const {
        return station_ ? station_->FindWindow(id)->GetLabel().ToStdWstring() : L"";
    }
    bool PanelShows(const std::wstring& headline, const std::wstring& detailPart = L"") const {
        return Label(control::kStationHeadline) == headline &&
               Label(control::kStationDetail).find(detailPart) != std::wstring::npos;
    }
    void WaitForPanel(const std::wstring& headline, const std::wstring& detailPart = L"") {
        ASSERT_TRUE(station_) << "the station window is gone";
        ASSERT_TRUE(
            PumpUntil([&] { return PanelShows(headline, detailPart); }, std::chrono::seconds(30)))
            << "the panel shows " << wxString(Label(control::kStationHeadline)) << ": "
            << wxString(Label(control::kStationDetail));
    }
    // Whether the simulated controller's flash holds the serial, as an ASCII or as a USB
    // (UTF-16LE) string.
    bool FlashHolds(size_t controller, const std::wstring& serial) const {
        const std::vector<uint8_t> flash = sim_->Memory(controller, "flash");
        std::string ascii;
        std::string wide;
        for (wchar_t c : serial) {
            ascii += static_cast<char>(c);
            wide += static_cast<char>(c);
            wide += '\0';
        }
        const std::string bytes(flash.begin(), flash.end());
        return bytes.find(ascii) != std::string::npos || bytes.find(wide) != std::string::npos;
    }

    // The close box, as the window manager asks a window to close: a request it may refuse.
    void CloseFromTheWindowManager() {
        ASSERT_TRUE(station_);
        wxCloseEvent close(wxEVT_CLOSE_WINDOW, station_->GetId());
        close.SetEventObject(station_);
        close.SetCanVeto(true);
        station_->ProcessWindowEvent(close);
    }

    std::filesystem::path image_;
    std::wstring logPath_;
    // Gone when the station window closes with the main window.
    wxWeakRef<StationDlg> station_;
};

}  // namespace trelvik::testing
