// TCustomLabel: the caption drawn with the system's text layout; AutoSize measures it the
// same way, without needing the parent's window.

#include "platform/ui/StdCtrls.h"
#include "platform/ui/Forms.h"

#include "platform/win/DrawText.h"
#include "platform/win/Font.h"
#include "platform/win/Text.h"

// Shows a caption on a control that has no window of its own. TextFlags turns the settings into
// DrawText flags for both AdjustBounds, which measures, and Paint, which draws, so the two agree
// on the size of the text. Setters that can change that size call AdjustBounds, while alignment
// and layout just repaint. Dispatch reacts to caption and font changes and turns the accelerator
// into focus for focusControl_.
TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
    controlStyle_ = {csCaptureMouse, csClickEvents, csSetCaption, csOpaque, csDoubleClicks};
    SetBounds(Left(), Top(), 65, 17);
}

UINT TCustomLabel::TextFlags() const {
    // Indexed by the ordinal of alignment_, so the order left, right, centre must follow the enum.
    static constexpr UINT alignments[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
    UINT flags = DT_EXPANDTABS | alignments[alignment_];
    if (wordWrap_) flags |= DT_WORDBREAK;
    // Without DT_NOPREFIX, an ampersand underlines the next character and a double one prints a
    // single ampersand.
    if (!showAccelChar_) flags |= DT_NOPREFIX;
    return flags;
}

void TCustomLabel::AdjustBounds() {
    // While the form loads, the bounds being read in are left alone.
    if (!autoSize_ || ComponentState().Contains(csLoading)) return;
    String text = Caption();
    // An empty caption still takes a line, as one space would.
    if (text.empty() || (showAccelChar_ && text == u"&")) text = u" ";
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, Font()->Handle());
    // DT_CALCRECT keeps a given width when breaking words and extends the height; unwrapped text
    // widens the rectangle from 0 instead.
    TRect r = Rect(0, 0, wordWrap_ ? Width() : 0, 0);
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, TextFlags() | DT_CALCRECT);
    // The old font goes back in first, so the label's font is not held by a DC being deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    // At left 100 with the width going from 80 to 50, a right-aligned label moves to 130 and keeps
    // its right edge at 180; a centred one moves to 115.
    Integer x = Left();
    // Right-aligned labels grow to the left, centred ones both ways.
    if (alignment_ == taRightJustify) x += Width() - r.Width();
    else if (alignment_ == taCenter) x += (Width() - r.Width()) / 2;
    // A wrapped label keeps its left and width, and its height alone follows the text.
    SetBounds(wordWrap_ ? Left() : x, Top(), wordWrap_ ? Width() : r.Width(), r.Height());
}

void TCustomLabel::Paint() {
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    if (!Transparent()) {
        c->Brush()->SetColor(Color());
        c->Brush()->SetStyle(bsSolid);
        c->FillRect(r);
    }
    c->Brush()->SetStyle(bsClear);
    c->Font()->Assign(Font());
    String text = Caption();
    UINT flags = TextFlags();
    if (layout_ != tlTop) {
        // Measured in a copy, since DT_CALCRECT overwrites the rectangle it is given.
        TRect measured = r;
        c->TextHeight(u"0");  // selects the font into the canvas's DC
        DrawText(c->Handle(), text.c_str(), static_cast<int>(text.size()), &measured, flags | DT_CALCRECT);
        // The shift is done by hand because DT_VCENTER and DT_BOTTOM work for single-line text
        // alone. A text 16 high in a height of 40 starts at 24 for the bottom and at 12 for the
        // centre.
        r.Top += layout_ == tlBottom ? r.Height() - measured.Height() : (r.Height() - measured.Height()) / 2;
    }
    // Needed here too, because the top layout skips the block above and its font selection.
    c->TextHeight(u"0");
    SetBkMode(c->Handle(), TRANSPARENT);
    if (!Enabled()) {
        // Disabled text looks engraved: a highlight copy one pixel right and down, then the shadow
        // colour over it at the true place. The order matters, as the later text covers the
        // earlier.
        TRect shifted = r;
        OffsetRect(&shifted, 1, 1);
        SetTextColor(c->Handle(), static_cast<COLORREF>(ColorToRGB(clBtnHighlight)));
        DrawText(c->Handle(), text.c_str(), static_cast<int>(text.size()), &shifted, flags);
        SetTextColor(c->Handle(), static_cast<COLORREF>(ColorToRGB(clBtnShadow)));
    } else {
        SetTextColor(c->Handle(), static_cast<COLORREF>(ColorToRGB(Font()->Color())));
    }
    DrawText(c->Handle(), text.c_str(), static_cast<int>(text.size()), &r, flags);
}

void TCustomLabel::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case CM_DIALOGCHAR:
        if (focusControl_ && Enabled() && showAccelChar_ && IsAccel(static_cast<Word>(Message.WParam), Caption()) &&
            focusControl_->CanFocus()) {
            focusControl_->SetFocus();
            // A nonzero result reports the accelerator as handled.
            Message.Result = 1;
        }
        return;
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
        // The inherited handling comes first, and the label is measured after it.
        inherited::Dispatch(Message);
        AdjustBounds();
        Invalidate();
        return;
    default: inherited::Dispatch(Message); return;
    }
}

void TCustomLabel::Notification(TComponent* AComponent, TOperation Operation) {
    inherited::Notification(AComponent, Operation);
    // Clears the pointer when the control goes away, so that Dispatch never focuses a destroyed
    // one. It relies on the FreeNotification made in SetFocusControl.
    if (Operation == opRemove && AComponent == focusControl_) focusControl_ = nullptr;
}

void TCustomLabel::SetAlignment(TAlignment Value) {
    if (alignment_ == Value) return;
    alignment_ = Value;
    Invalidate();
}

void TCustomLabel::SetAutoSize(bool Value) {
    if (autoSize_ == Value) return;
    autoSize_ = Value;
    AdjustBounds();
}

void TCustomLabel::SetFocusControl(TWinControl* Value) {
    if (focusControl_ == Value) return;
    // The old control is let go before the new one is registered, so just the current target
    // reports its removal.
    if (focusControl_) focusControl_->RemoveFreeNotification(this);
    focusControl_ = Value;
    if (Value) Value->FreeNotification(this);
}

void TCustomLabel::SetLayout(TTextLayout Value) {
    if (layout_ == Value) return;
    layout_ = Value;
    Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool Value) {
    if (showAccelChar_ == Value) return;
    showAccelChar_ = Value;
    // Showing or hiding ampersands changes the width of the text as well as its look.
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::SetTransparent(bool Value) {
    if (Transparent() == Value) return;
    // The setting is stored as the absence of csOpaque in controlStyle_, not in a field of its
    // own.
    if (Value) controlStyle_.Exclude(csOpaque);
    else controlStyle_.Include(csOpaque);
    Invalidate();
}

void TCustomLabel::SetWordWrap(bool Value) {
    if (wordWrap_ == Value) return;
    wordWrap_ = Value;
    AdjustBounds();
    Invalidate();
}

namespace {

// Initializing this constant is what registers the properties, at program start; its value is not
// used here.
const bool labelPublished = PublishProperties(TCustomLabel::StaticClass(), {
    PublishedPropertyOf<TCustomLabel>(u"Alignment", &TCustomLabel::Alignment, &TCustomLabel::SetAlignment).Default(taLeftJustify),
    PublishedPropertyOf<TCustomLabel>(u"AutoSize", &TCustomLabel::AutoSize, &TCustomLabel::SetAutoSize).Default(true),
    PublishedPropertyOf<TCustomLabel>(u"Caption", &TControl::Caption, &TControl::SetCaption),
    PublishedPropertyOf<TCustomLabel>(u"Color", &TControl::Color, &TControl::SetColor).NoDefault(),
    PublishedPropertyOf<TCustomLabel>(u"Layout", &TCustomLabel::Layout, &TCustomLabel::SetLayout).Default(tlTop),
});

}  // namespace
