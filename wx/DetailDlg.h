// The detail dialog (template 129): a property sheet with the "LUN and Inquiry String" and
// "Advanced Property" pages over the client area, and below it "Load ...", "Save ..." and the
// hex view of the device image. The main dialog makes it hidden, shows it beside itself and
// hides it again; the dialog never shows or hides itself. A view over
// trelvik::DetailDialogModel.
#pragma once

#include <wx/dialog.h>
#include <wx/notebook.h>
#include <wx/weakref.h>

#include "ui/DetailDialogModel.h"
#include "ui/MainDialogModel.h"

class CBinaryEditCtrl;
class CompareDlg;
class CDetailPage_1;
class CDetailPage_2;
class wxButton;

// The property sheet, laid over the dialog's client area except its bottom strip; one tab per
// page, page 1 first when present.
class CDetailSheet : public wxNotebook {
  public:
    explicit CDetailSheet(wxWindow* parent);
};

namespace trelvik {

// `wanted` moved, and made smaller only where it is larger than `area`, so that it lies wholly
// inside `area`.
wxRect PlaceInsideArea(const wxRect& wanted, const wxRect& area);

// A window of `wanted` size beside `keepClear` (the window it belongs to), inside `area` and at
// most its height, top to top: to its right, else to its left, so that it covers none of it.
// When neither side has the room but the area is as wide as both, `keepClear` moves over just
// enough, if `mayMove` allows. Only an area too narrow for both leaves an overlap.
struct SideBySide {
    wxRect kept;    // where `keepClear` now lies
    wxRect beside;  // where the window goes
};
SideBySide PlaceBeside(const wxRect& keepClear, const wxSize& wanted, const wxRect& area,
                       bool mayMove);

}  // namespace trelvik

class CDetailDlg : public wxDialog, public trelvik::DetailDialogView {
  public:
    // The object only: MakeWindow creates the window, owned by `owner`.
    CDetailDlg(wxWindow* owner, const trelvik::BuildTargetInfo& target,
               trelvik::TargetTable* targetObject);
    ~CDetailDlg() override;

    trelvik::DetailDialogModel& Model() { return model_; }
    CBinaryEditCtrl* HexView() const { return hex_; }
    CDetailSheet* Sheet() const { return sheet_; }
    CDetailPage_1* Page1() const { return page1_; }
    CDetailPage_2* Page2() const { return page2_; }
    // The comparison view of "Compare with file...", while it is open.
    CompareDlg* CompareView() const { return compare_; }
    // Line steps the hex view has taken, and times it was rendered, since the dialog was made.
    int HexLineSteps() const { return hexLineSteps_; }
    int HexRenders() const { return hexRenders_; }

    // trelvik::DetailDialogView: the main dialog's side.
    void MakeWindow() override;
    void PostToDetail(uint32_t message, uint32_t wParam) override;
    void SetUiState(uint32_t deviceBusy, uint32_t fileBusy) override;
    void ShowBeside() override;

    // trelvik::DetailDialogView: the model's side.
    void ApplyTitle(const std::wstring& title) override;
    void FocusSave() override;
    void InitHexView() override;
    void ShowHexText(const std::wstring& text) override;
    void PostHexLineDown() override;
    void EnableButtons(bool load, bool save) override;
    void EnableDialog(bool enabled) override;
    void ShowDialog(bool shown) override;
    void FocusDialog() override;
    bool HasPage2() const override;
    void LoadPagesBinaryInfo() override;
    void ShowPageMembers() override;
    void EnablePage1(uint32_t deviceBusy, uint32_t fileBusy) override;
    void EnablePage2(uint32_t deviceBusy, uint32_t fileBusy) override;
    void EnablePage2Window(bool enabled) override;

  private:
    void CreateControls();
    // The sheet over the client area but its bottom strip; the buttons and the hex view in it.
    void LayOut();
    // The height of a hex view that shows `lines` listing lines, and where the strip below the
    // sheet ends and the hex view begins.
    int HexHeight(int lines) const;
    int StripTop() const;
    void OnQueuedMessage(uint32_t message, uint32_t wParam);
    void OnCloseWindow(wxCloseEvent& event);
    void OnCharHook(wxKeyEvent& event);
    // "Compare with file...": the device image against a file the operator chooses.
    void OpenComparison();

    wxWindow* owner_;
    const trelvik::BuildTargetInfo target_;
    trelvik::TargetTable* targetObject_;
    trelvik::DetailDialogModel model_;
    CDetailSheet* sheet_ = nullptr;
    CDetailPage_1* page1_ = nullptr;
    CDetailPage_2* page2_ = nullptr;
    wxButton* save_ = nullptr;
    wxButton* load_ = nullptr;
    wxButton* compareButton_ = nullptr;
    wxWeakRef<CompareDlg> compare_;
    CBinaryEditCtrl* hex_ = nullptr;
    int sheetHeight_ = 0;
    int hexLineSteps_ = 0;
    int hexRenders_ = 0;
};
