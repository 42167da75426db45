/*
 * Paints a push, check or radio button from bitmaps, a drawn edge and a caption. The mouse, focus
 * and click handlers only change flags and call Refresh; each paint then gathers the flags into a
 * SkinState, and LookFor turns that into the picture, edge and caption shift to draw. LookFor
 * takes all it needs as an argument, so the choice of look is separate from the window and the
 * drawing. PaintSkin draws face and caption on a graphics context, while PaintCaption draws the
 * caption alone on a DC; both take positions and colours from CaptionStrokes. Radio buttons reach
 * each other through a queued event.
 */
#include "wx/SkinButton.h"

#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/graphics.h>
#include <wx/pen.h>
#include <wx/settings.h>

#include "core/Messages.h"

namespace {

// WM_SKIN_UNCHECK between the buttons of one radio group, queued like every message.
wxDEFINE_EVENT(EVT_SKIN_UNCHECK, wxCommandEvent);

wxColour SystemColour(wxSystemColour which) {
    return wxSystemSettings::GetColour(which);
}

// A two-pixel three-dimensional edge, light on top and left when raised.
void DrawEdge(wxGraphicsContext& gc, const wxRect& r, bool raised) {
    const wxColour outerLight = SystemColour(wxSYS_COLOUR_3DLIGHT);
    const wxColour innerLight = SystemColour(wxSYS_COLOUR_BTNHIGHLIGHT);
    const wxColour outerDark = SystemColour(wxSYS_COLOUR_3DDKSHADOW);
    const wxColour innerDark = SystemColour(wxSYS_COLOUR_BTNSHADOW);
    // Strokes one ring, `inset` pixels in from the border. The half pixel puts a one-pixel pen on
    // the middle of a pixel: for r = (0, 0, 10, 10) and inset 1 the lines run from 1.5 to 8.5,
    // which are pixels 1 to 8. The bottom-right colour is drawn second and so takes the corners
    // both pairs share.
    auto frame = [&](int inset, const wxColour& topLeft, const wxColour& bottomRight) {
        const double left = r.x + inset + 0.5;
        const double top = r.y + inset + 0.5;
        const double right = r.x + r.width - inset - 0.5;
        const double bottom = r.y + r.height - inset - 0.5;
        gc.SetPen(wxPen(topLeft));
        gc.StrokeLine(left, bottom, left, top);
        gc.StrokeLine(left, top, right, top);
        gc.SetPen(wxPen(bottomRight));
        gc.StrokeLine(right, top, right, bottom);
        gc.StrokeLine(right, bottom, left, bottom);
    };
    // Sunken swaps light and dark sides and also changes which shade lies outside, so it is not
    // just the raised edge with its two corners exchanged.
    if (raised) {
        frame(0, outerLight, outerDark);
        frame(1, innerLight, innerDark);
    } else {
        frame(0, innerDark, innerLight);
        frame(1, outerDark, outerLight);
    }
}

}  // namespace

// The first state that applies decides: disabled, then pressed or checked, then hovering, then
// focused. A missing hover picture falls through to focus and then normal, but a missing down or
// disabled picture gives the plain button face, not the normal picture.
SkinLook trelvik::LookFor(const SkinState& s) {
    using Picture = SkinLook::Picture;
    using Edge = SkinLook::Edge;
    SkinLook look;
    const Edge frame = s.drawBorder ? Edge::Raised : Edge::None;
    // Returns early, so a disabled button shows no pressed, hover or focus look. A checked one
    // keeps its caption shift but has the raised edge, not the sunken one.
    if (!s.enabled) {
        look.picture = s.hasDisabled ? Picture::Disabled : Picture::ButtonFace;
        look.edge = frame;
        look.embossed = true;
        look.captionShift = s.textShift && s.checked ? 1 : 0;
        return look;
    }
    if (s.pressed || s.checked) {
        look.picture = s.hasDown ? Picture::Down : Picture::ButtonFace;
        look.captionShift = s.textShift ? 1 : 0;
        look.edge = s.drawBorder ? Edge::Sunken : Edge::None;
    } else {
        if (s.hovering && s.hasOver) {
            look.picture = Picture::Over;
        } else if (s.focused && s.hasFocus) {
            look.picture = Picture::Focus;
        } else {
            look.picture = s.hasNormal ? Picture::Normal : Picture::ButtonFace;
        }
        look.edge = frame;
    }
    // A margin of 0 turns the focus rectangle off; the focus picture does not depend on the
    // margin.
    look.focusRect = s.focused && s.focusMargin > 0;
    return look;
}

CxSkinButton::CxSkinButton(wxWindow* parent, wxWindowID id, const wxString& caption, SkinKind kind,
                           bool startsGroup)
    : wxButton(parent, id, caption, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT),
      kind_(kind),
      startsGroup_(startsGroup),
      captionColour_(SystemColour(wxSYS_COLOUR_BTNTEXT)) {
    Bind(wxEVT_BUTTON, &CxSkinButton::OnClick, this);
    Bind(wxEVT_LEFT_DOWN, &CxSkinButton::OnLeftDown, this);
    // A double click is a second press.
    Bind(wxEVT_LEFT_DCLICK, &CxSkinButton::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CxSkinButton::OnLeftUp, this);
    Bind(wxEVT_MOTION, &CxSkinButton::OnMotion, this);
    Bind(wxEVT_ENTER_WINDOW, &CxSkinButton::OnEnter, this);
    Bind(wxEVT_LEAVE_WINDOW, &CxSkinButton::OnLeave, this);
    Bind(wxEVT_KILL_FOCUS, &CxSkinButton::OnKillFocus, this);
    Bind(EVT_SKIN_UNCHECK, &CxSkinButton::OnUncheck, this);
    trelvik::ConnectSkinPainter(*this);
}

CxSkinButton::~CxSkinButton() = default;

// A bitmap that is not IsOk counts as absent, and LookFor then picks the fallback. The focus
// margin has two uses: it insets the focus rectangle and narrows the area in which the caption is
// centred.
void CxSkinButton::SetSkin(const wxBitmap& normal, const wxBitmap& down, const wxBitmap& over,
                           const wxBitmap& disabled, const wxBitmap& focus, const wxBitmap& mask,
                           bool drawBorder, bool textShift, SkinDrawMode mode, int focusMargin) {
    normal_ = normal;
    down_ = down;
    over_ = over;
    disabled_ = disabled;
    focus_ = focus;
    mask_ = mask;
    drawBorder_ = drawBorder;
    textShift_ = textShift;
    drawMode_ = mode;
    focusMargin_ = focusMargin;
    Refresh();
}

// The colour is used for the enabled caption and for the dotted focus rectangle; a disabled
// caption takes system colours instead.
void CxSkinButton::SetCaptionColour(const wxColour& colour) {
    captionColour_ = colour;
    Refresh();
}

// A push button can never become checked, whatever is passed. Only a radio button going from
// unchecked to checked notifies others, so setting a checked one again posts nothing.
void CxSkinButton::SetCheck(bool checked) {
    const bool wasChecked = checked_;
    checked_ = kind_ != SkinKind::Push && checked;
    if (kind_ == SkinKind::Radio && checked_ && !wasChecked) {
        UncheckOthersInGroup();
    }
    Refresh();
}

void CxSkinButton::UncheckOthersInGroup() {
    const wxWindowList& siblings = GetParent()->GetChildren();
    // The group starts at the nearest group start at or before this button.
    auto start = siblings.begin();
    for (auto it = siblings.begin(); it != siblings.end() && *it != this; ++it) {
        if (auto* button = dynamic_cast<CxSkinButton*>(*it); button && button->StartsGroup()) {
            start = it;
        }
    }
    for (auto it = start; it != siblings.end(); ++it) {
        auto* button = dynamic_cast<CxSkinButton*>(*it);
        if (button != nullptr && button != this && button->StartsGroup() && it != start) {
            break;  // the next group
        }
        if (button != nullptr && button != this && button->Kind() == SkinKind::Radio) {
            // Queued, so the other button changes after the current handler has returned, not
            // inside this loop.
            wxQueueEvent(button, new wxCommandEvent(EVT_SKIN_UNCHECK, button->GetId()));
        }
    }
}

// Clears the flag directly and posts nothing further, so one uncheck cannot set off another round.
void CxSkinButton::OnUncheck(wxCommandEvent&) {
    if (checked_) {
        checked_ = false;
        Refresh();
    }
}

// The toolkit reports a click only when the button is released over it, or pressed with the
// keyboard: that is when a check button toggles and a radio button gets checked.
void CxSkinButton::OnClick(wxCommandEvent& event) {
    // The new state is set before the event goes on to the parent, so a dialog handler that reads
    // the button sees the state after the click.
    if (kind_ == SkinKind::Check) {
        SetCheck(!checked_);
    } else if (kind_ == SkinKind::Radio) {
        SetCheck(true);
    }
    event.Skip();  // the dialog acts on the click too
}

void CxSkinButton::OnLeftDown(wxMouseEvent& event) {
    // The pressed look replaces the hover look until the button is released.
    hovering_ = false;
    pressed_ = true;
    pushedInside_ = true;
    Refresh();
    // The native button must see the press as well, or it would not report the click that OnClick
    // relies on.
    event.Skip();
}

// Hovering was cleared by the press and is not set here; the next mouse move over the button
// brings the hover look back.
void CxSkinButton::OnLeftUp(wxMouseEvent& event) {
    pressed_ = false;
    pushedInside_ = false;
    Refresh();
    event.Skip();
}

void CxSkinButton::OnMotion(wxMouseEvent& event) {
    // While the button holds the mouse, moves outside it arrive here too.
    const bool inside = GetClientRect().Contains(event.GetPosition());
    // During a press only pushedInside_ follows the mouse: dragging off the button shows it
    // released, dragging back shows it pressed again. Repainting only on a change avoids a redraw
    // for each mouse move.
    if (pressed_) {
        if (inside != pushedInside_) {
            pushedInside_ = inside;
            Refresh();
        }
    } else if (inside != hovering_) {
        hovering_ = inside;
        Refresh();
    }
    event.Skip();
}

void CxSkinButton::OnEnter(wxMouseEvent& event) {
    if (!pressed_ && !hovering_) {
        hovering_ = true;
        Refresh();
    }
    event.Skip();
}

void CxSkinButton::OnLeave(wxMouseEvent& event) {
    hovering_ = false;
    Refresh();
    event.Skip();
}

// The release may go elsewhere once focus is lost, so the press ends here; otherwise the button
// could stay drawn as pressed.
void CxSkinButton::OnKillFocus(wxFocusEvent& event) {
    pressed_ = false;
    pushedInside_ = false;
    Refresh();
    event.Skip();
}

SkinLook CxSkinButton::CurrentLook() const {
    SkinState state;
    state.enabled = IsEnabled();
    // Both flags are needed: pressed_ lasts for the whole drag, while pushedInside_ tells whether
    // the pointer is over the button now.
    state.pressed = pressed_ && pushedInside_;
    state.checked = checked_;
    state.hovering = hovering_;
    state.focused = HasFocus();
    state.hasOver = over_.IsOk();
    state.hasFocus = focus_.IsOk();
    state.hasNormal = normal_.IsOk();
    state.hasDown = down_.IsOk();
    state.hasDisabled = disabled_.IsOk();
    state.drawBorder = drawBorder_;
    state.textShift = textShift_;
    state.focusMargin = focusMargin_;
    return trelvik::LookFor(state);
}

void CxSkinButton::DrawPicture(wxGraphicsContext& gc, const wxBitmap& picture,
                               const wxRect& rect) const {
    // Masking is done on a local copy, so the stored skin bitmap stays unmasked. The bitmap takes
    // ownership of the new wxMask.
    wxBitmap bitmap = picture;
    if (mask_.IsOk() && bitmap.IsOk()) {
        bitmap.SetMask(new wxMask(mask_, *wxBLACK));  // transparent where the mask is black
    }
    switch (drawMode_) {
        case SkinDrawMode::Tile:
            // GetBottom and GetRight name the last pixel inside, hence the + 1. Tiles are drawn
            // whole: a 40-pixel picture on a 100-pixel button starts at 0, 40 and 80 and runs past
            // the right edge. The steps are the bitmap's own size, so the loops need a valid
            // picture, which PaintFace checks before the call.
            for (int y = rect.y; y < rect.GetBottom() + 1; y += bitmap.GetHeight()) {
                for (int x = rect.x; x < rect.GetRight() + 1; x += bitmap.GetWidth()) {
                    gc.DrawBitmap(bitmap, x, y, bitmap.GetWidth(), bitmap.GetHeight());
                }
            }
            return;
        case SkinDrawMode::Stretch:
            gc.DrawBitmap(bitmap, rect.x, rect.y, rect.width, rect.height);
            return;
        case SkinDrawMode::Copy:
            // Drawn at its own size from the top-left corner; whatever it leaves uncovered keeps
            // the face colour.
            gc.DrawBitmap(bitmap, rect.x, rect.y, bitmap.GetWidth(), bitmap.GetHeight());
            return;
    }
}

void CxSkinButton::PaintSkin(wxGraphicsContext& gc) {
    PaintFace(gc);
    const wxString caption = GetLabel();
    double width = 0;
    double height = 0;
    // The font must be set before measuring. It is set again for each stroke because a graphics
    // context takes the text colour together with the font.
    gc.SetFont(GetFont(), captionColour_);
    gc.GetTextExtent(caption, &width, &height);
    for (const CaptionStroke& stroke : CaptionStrokes(width, height)) {
        gc.SetFont(GetFont(), stroke.colour);
        gc.DrawText(caption, stroke.x, stroke.y);
    }
}

void CxSkinButton::PaintCaption(wxDC& dc) {
    const wxString caption = GetLabel();
    dc.SetFont(GetFont());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    // Measured with this DC, not the graphics context, so that centring fits the text as it will
    // be drawn here.
    const wxSize size = dc.GetTextExtent(caption);
    for (const CaptionStroke& stroke : CaptionStrokes(size.x, size.y)) {
        dc.SetTextForeground(stroke.colour);
        // Centring can give half pixels, and a DC takes whole coordinates.
        dc.DrawText(caption, wxRound(stroke.x), wxRound(stroke.y));
    }
}

std::vector<CxSkinButton::CaptionStroke> CxSkinButton::CaptionStrokes(double width,
                                                                      double height) const {
    // Centred on one line inside the margins.
    const SkinLook look = CurrentLook();
    // With a 100 x 30 button, a margin of 4 and a 40 x 13 caption, the area starts at 6 and is 88
    // wide, so x = 6 + 24 = 30 and y = 8.5. A caption shift of 1 makes that 31 and 9.5.
    const wxRect textRect = wxRect(GetSize()).Deflate(focusMargin_ + 2, 0);
    double x = textRect.x + (textRect.width - width) / 2 + look.captionShift;
    double y = textRect.y + (textRect.height - height) / 2 + look.captionShift;
    if (!look.embossed) {
        return {{x, y, captionColour_}};
    }
    // The order matters: callers draw the strokes in turn, so the grey text lies over the
    // highlight. With textShift_ the grey moves one pixel up and left, leaving the highlight
    // visible at its lower right.
    std::vector<CaptionStroke> strokes{{x, y, SystemColour(wxSYS_COLOUR_BTNHIGHLIGHT)}};
    if (textShift_) {
        x -= 1;
        y -= 1;
    }
    strokes.push_back({x, y, SystemColour(wxSYS_COLOUR_GRAYTEXT)});
    return strokes;
}

void CxSkinButton::PaintFace(wxGraphicsContext& gc) {
    using Picture = SkinLook::Picture;
    const SkinLook look = CurrentLook();
    const wxRect rect(GetSize());

    const wxBitmap* picture = nullptr;
    switch (look.picture) {
        case Picture::Normal:
            picture = &normal_;
            break;
        case Picture::Down:
            picture = &down_;
            break;
        case Picture::Disabled:
            picture = &disabled_;
            break;
        case Picture::Over:
            picture = &over_;
            break;
        case Picture::Focus:
            picture = &focus_;
            break;
        case Picture::ButtonFace:
            // The pointer stays null, so only the face colour filled in below is seen.
            break;
    }
    // The face colour under every skin, so that a masked or small copy never shows the
    // toolkit's own button through it.
    gc.SetPen(*wxTRANSPARENT_PEN);
    gc.SetBrush(wxBrush(SystemColour(wxSYS_COLOUR_BTNFACE)));
    gc.DrawRectangle(rect.x, rect.y, rect.width, rect.height);
    if (picture != nullptr && picture->IsOk()) {
        DrawPicture(gc, *picture, rect);
    }
    // Drawn after the picture, which would otherwise cover it.
    if (look.edge != SkinLook::Edge::None) {
        DrawEdge(gc, rect, look.edge == SkinLook::Edge::Raised);
    }
    if (look.focusRect) {
        gc.SetPen(wxPen(captionColour_, 1, wxPENSTYLE_DOT));
        gc.SetBrush(*wxTRANSPARENT_BRUSH);
        const wxRect focus = wxRect(rect).Deflate(focusMargin_);
        // For a 100 x 30 button and a margin of 4 the deflated rectangle is (4, 4, 92, 22), and
        // the outline goes from 4.5 to 95.5 across, the middle of its first and last pixels.
        gc.DrawRectangle(focus.x + 0.5, focus.y + 0.5, focus.width - 1, focus.height - 1);
    }
}
