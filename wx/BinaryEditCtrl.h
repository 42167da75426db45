// The hex view of the detail dialog (control 1351): a read-only multi-line text showing the
// listing that trelvik::HexListing builds. The text is set whole; the view then shows its first
// line and moves down one line per scroll step.
#pragma once

#include <wx/textctrl.h>

#include <string>

class CBinaryEditCtrl : public wxTextCtrl {
  public:
    CBinaryEditCtrl(wxWindow* parent, int id, const wxPoint& position, const wxSize& size);
    ~CBinaryEditCtrl() override;

    // The default character format: monospace, bold, 10 points, black on the control's
    // background.
    void InitUI();
    // Replaces the whole text and shows its first line.
    void ShowText(const std::wstring& text);
    // One line down, as far as the last line (SB_LINEDOWN).
    void LineDown();
    // The line the view was last asked to show at its top.
    int TopLine() const { return topLine_; }
    // The line actually at the top of the visible area, once the toolkit has laid the text out.
    int FirstVisibleLine();
    // True until the toolkit has laid the last text out and scrolled to the top line.
    bool ScrollPending() const { return pendingScroll_ != 0; }

  private:
    // The toolkit's side (HexViewGtk.cpp): puts the start of the top line at the top of the view
    // once the toolkit has laid the new text out.
    void ShowTopLine();
    void ScrollToTopLineNow();

    int topLine_ = 0;
    int lineCount_ = 0;
    // The toolkit's pending call of ScrollToTopLineNow, 0 when none.
    unsigned pendingScroll_ = 0;
};
