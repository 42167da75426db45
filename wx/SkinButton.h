// A button that paints itself from bitmaps and can act as a push, check or radio button. It is
// the toolkit's own button underneath: keyboard focus, the platform's click behaviour and the
// accessible name (its caption) stay the toolkit's; only the painting is ours.
#pragma once

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/colour.h>

#include <cstdint>
#include <vector>

class wxDC;
class wxGraphicsContext;

enum class SkinKind { Push = 0, Check = 2, Radio = 4 };
enum class SkinDrawMode { Copy = 0, Stretch = 1, Tile = 2 };

// What one paint draws, decided from the button's state alone.
struct SkinLook {
    enum class Picture { Normal, Down, Disabled, Over, Focus, ButtonFace };
    enum class Edge { None, Raised, Sunken };
    Picture picture = Picture::Normal;
    Edge edge = Edge::None;
    int captionShift = 0;   // the caption moves this many pixels right and down
    bool embossed = false;  // the disabled caption: a light copy under the grey one
    bool focusRect = false;
    bool operator==(const SkinLook&) const = default;
};

class CxSkinButton : public wxButton {
  public:
    // A radio button with startsGroup begins a group; the group runs to the next such sibling.
    CxSkinButton(wxWindow* parent, wxWindowID id, const wxString& caption, SkinKind kind,
                 bool startsGroup = false);
    ~CxSkinButton() override;

    // The skin: any bitmap may be missing (the button face colour stands in for it); the mask
    // makes the skin transparent where it is black.
    void SetSkin(const wxBitmap& normal, const wxBitmap& down, const wxBitmap& over,
                 const wxBitmap& disabled, const wxBitmap& focus, const wxBitmap& mask,
                 bool drawBorder, bool textShift, SkinDrawMode mode, int focusMargin);
    void SetCaptionColour(const wxColour& colour);

    // The checked look. A push button never keeps it; a radio button that becomes checked
    // clears it in the other buttons of its group.
    void SetCheck(bool checked);
    bool GetCheck() const { return checked_; }

    SkinKind Kind() const { return kind_; }
    bool IsHovering() const { return hovering_; }
    bool IsPressed() const { return pressed_; }
    bool StartsGroup() const { return startsGroup_; }
    SkinLook CurrentLook() const;

    // Paints the whole button; the platform part calls it after the toolkit drew its button.
    void PaintSkin(wxGraphicsContext& gc);
    // The same in two steps, for a host whose graphics context cannot draw every font the
    // button may have: the face through the context, then the caption through the device
    // context.
    void PaintFace(wxGraphicsContext& gc);
    void PaintCaption(wxDC& dc);

  private:
    void OnClick(wxCommandEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnEnter(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnUncheck(wxCommandEvent& event);
    void UncheckOthersInGroup();
    void DrawPicture(wxGraphicsContext& gc, const wxBitmap& bitmap, const wxRect& rect) const;
    // One pass of the caption: where its top left corner goes and in which colour.
    struct CaptionStroke {
        double x;
        double y;
        wxColour colour;
    };
    // The caption's passes for the current look, for a caption of this size.
    std::vector<CaptionStroke> CaptionStrokes(double width, double height) const;

    SkinKind kind_;
    bool startsGroup_;
    bool checked_ = false;
    bool hovering_ = false;
    bool pressed_ = false;
    bool pushedInside_ = false;
    wxBitmap normal_, down_, disabled_, mask_, over_, focus_;
    int focusMargin_ = 0;
    wxColour captionColour_;
    bool drawBorder_ = false;
    bool textShift_ = false;
    SkinDrawMode drawMode_ = SkinDrawMode::Stretch;
};

// What decides the look of the button.
struct SkinState {
    bool enabled = true;
    bool pressed = false;  // held down with the mouse over it
    bool checked = false;
    bool hovering = false;
    bool focused = false;
    bool hasOver = false;
    bool hasFocus = false;
    bool hasNormal = false;
    bool hasDown = false;
    bool hasDisabled = false;
    bool drawBorder = false;
    bool textShift = false;
    int focusMargin = 0;
};

namespace trelvik {

// The look for a state, the rules of the skin in one place.
SkinLook LookFor(const SkinState& state);

// Connects the painting to the toolkit's button; one implementation per toolkit port.
void ConnectSkinPainter(CxSkinButton& button);

}  // namespace trelvik
