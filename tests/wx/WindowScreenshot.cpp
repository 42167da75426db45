// Opens the operator window against the simulated card reader, clicks Read, answers the result
// box and saves a picture of the window as PNG, or as BMP where the toolkit has no PNG (wxMSW
// here); with a second name, then opens the detail dialog with ">" and saves a picture of it too.
// Run it on a display (scripts/screenshot.sh).
// Usage: window_screenshot <picture.png|.bmp> [detail-picture.png|.bmp]
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "core/BuildTarget.h"
#include "platform/Paths.h"
#include "platform/Seams.h"
#include "platform/Text.h"
#include "targets/DevTypeInfo.h"
#include "tests/wx/WindowDriving.h"
#include "ui/ControlIds.h"
#include "ui/OperatorPrompts.h"
#include "wx/DetailDlg.h"
#include "wx/TrelvikDlg.h"

namespace {

using trelvik::testing::ClickButton;
using trelvik::testing::CloseOperatorWindow;
using trelvik::testing::PumpEventsUntil;

class ScreenshotApp final : public wxApp {
  public:
    bool OnInit() override { return true; }
};

int Fail(const char* what) {
    std::fprintf(stderr, "window_screenshot: %s\n", what);
    return 1;
}

// Copies what the window shows on the display into a PNG file.
bool SavePicture(wxWindow* window, const std::string& out) {
    const wxBitmap picture(trelvik::testing::PictureOf(window));
    const wxSize size = picture.GetSize();
    const wxBitmapType type =
        wxString(out).Lower().EndsWith(".bmp") ? wxBITMAP_TYPE_BMP : wxBITMAP_TYPE_PNG;
    if (!picture.SaveFile(out, type)) {
        return false;
    }
    std::printf("saved %s (%dx%d)\n", out.c_str(), size.x, size.y);
    return true;
}

int TakeScreenshot(const std::string& out, const std::string& detailOut) {
    std::wstring resultText;
    trelvik::SetMessageBoxHandler([&](const trelvik::MessageBoxRequest& request) {
        resultText = request.text;
        std::printf("%ls: %ls\n", request.caption.c_str(), request.text.c_str());
        return trelvik::BoxAnswer::Ok;
    });
    auto* dialog =
        new CTrelvikDlg(nullptr, trelvik::BuildTargetInfo::OfThisBuild(), g_pDevTypeInfo.get());
    dialog->Show();
    const wxString templateTitle = dialog->GetTitle();
    if (!PumpEventsUntil([&] { return dialog->GetTitle() != templateTitle || !resultText.empty(); },
                         std::chrono::seconds(20))) {
        return Fail("the window did not become ready");
    }
    std::printf("window: %ls\n", dialog->GetTitle().ToStdWstring().c_str());

    ClickButton(dialog, trelvik::control::kRead);
    if (!PumpEventsUntil([&] { return !resultText.empty() && !dialog->Model().RequestInFlight(); },
                         std::chrono::seconds(60))) {
        return Fail("the read did not finish");
    }
    // Let the window paint its new fields before it is copied.
    PumpEventsUntil([] { return false; }, std::chrono::milliseconds(300));

    if (!SavePicture(dialog, out)) {
        return Fail("the picture could not be saved");
    }
    if (!detailOut.empty()) {
        ClickButton(dialog, trelvik::control::kDetail);
        CDetailDlg* detail = dialog->DetailDialog();
        if (detail == nullptr ||
            !PumpEventsUntil([&] { return detail->IsShown(); }, std::chrono::seconds(5))) {
            return Fail("the detail dialog did not open");
        }
        std::printf("detail: %ls\n", detail->GetTitle().ToStdWstring().c_str());
        PumpEventsUntil([] { return false; }, std::chrono::milliseconds(500));
        if (!SavePicture(detail, detailOut)) {
            return Fail("the detail picture could not be saved");
        }
    }

    CloseOperatorWindow(dialog);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        return Fail("usage: window_screenshot <picture.png|.bmp> [detail-picture.png|.bmp]");
    }
    const char* bin = std::getenv("TRELVIK_BIN_DIR");
    if (bin == nullptr) {
        return Fail("TRELVIK_BIN_DIR must name the folder of the card-reader library");
    }
    trelvik::platform::SetExecutableFolderForTesting(trelvik::platform::NativeToWide(bin) +
                                                     trelvik::platform::PathSeparator());
    CreateDevTypeInfo();

    wxApp::SetInstance(new ScreenshotApp);
    int one = 1;
    char* name = argv[0];
    if (!wxEntryStart(one, &name)) {
        return Fail("no display");
    }
    wxTheApp->CallOnInit();
#if wxUSE_LIBPNG
    wxImage::AddHandler(new wxPNGHandler);
#endif
    // The pumps below dispatch the system's messages, paints included, only through an active
    // loop on wxMSW.
    wxGUIEventLoop loop;
    int status = 0;
    {
        wxEventLoopActivator activate(&loop);
        status = TakeScreenshot(argv[1], argc == 3 ? argv[2] : "");
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    ReleaseDevTypeInfo();
    return status;
}
