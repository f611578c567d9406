// TSpeedButton: pressed while the left button is held over it; released over it, a plain
// button clicks and a grouped one stays down (telling its siblings through CM_BUTTONPRESSED).

#include "platform/ui/Buttons.h"

#include "platform/win/DrawControls.h"
#include "platform/win/GdiBrush.h"

TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner), glyph_(std::make_unique<TBitmap>()) {
    SetBounds(Left(), Top(), 23, 22);
    // Capturing the mouse keeps moves and the release coming while the pointer is outside, which
    // MouseMove and MouseUp need to tell inside from outside.
    controlStyle_ = {csCaptureMouse, csDoubleClicks};
    // The fields are set directly, giving the button its own face colour instead of the parent's.
    color_ = clBtnFace;
    parentColor_ = false;
}

TSpeedButton::~TSpeedButton() = default;

void TSpeedButton::SetAllowAllUp(bool Value) {
    if (allowAllUp_ == Value) return;
    allowAllUp_ = Value;
    // The setting belongs to the whole group: siblings copy it in CMButtonPressed.
    UpdateExclusive();
}

// Changes the lasting pressed state. down_ is what the button is, state_ is what Paint shows, and
// the two differ while the mouse holds the button.
void TSpeedButton::SetDown(bool Value) {
    // Outside a group a request to go down becomes a request to go up.
    if (groupIndex_ == 0) Value = false;
    if (down_ == Value) return;
    // The only pressed button of a group that may not be all up stays down.
    if (down_ && !allowAllUp_) return;
    down_ = Value;
    if (Value) {
        // Coming from bsDown, the button already looks pressed; MouseUp repaints it after this
        // call.
        if (state_ == bsUp) Invalidate();
        state_ = bsExclusive;
    } else {
        state_ = bsUp;
        Repaint();
    }
    // Sent only after down_ is set, since the siblings read Down() from the sender and release
    // themselves only when it is true. Going up needs no message.
    if (Value) UpdateExclusive();
}

void TSpeedButton::SetFlat(bool Value) {
    if (flat_ == Value) return;
    flat_ = Value;
    Invalidate();
}

void TSpeedButton::SetGroupIndex(Integer Value) {
    if (groupIndex_ == Value) return;
    groupIndex_ = Value;
    // On joining a group a pressed button releases the one pressed there, and the members take
    // over its AllowAllUp.
    UpdateExclusive();
}

void TSpeedButton::SetGlyph(TBitmap* Value) {
    // glyph_ is never left null: without a Value it becomes an empty bitmap, which the drawing
    // code tests with Empty().
    if (Value) glyph_->Assign(Value);
    else glyph_ = std::make_unique<TBitmap>();
    // A strip as wide as a few squares holds that many images.
    if (Value && glyph_->Height() > 0 && glyph_->Width() % glyph_->Height() == 0) {
        // A strip of 64 by 16 gives 4 images and one of 16 by 16 gives 1. At 80 by 16 the result 5
        // is out of range and the earlier count stays.
        Integer n = glyph_->Width() / glyph_->Height();
        if (n >= 1 && n <= 4) numGlyphs_ = n;
    }
    Invalidate();
}

void TSpeedButton::SetNumGlyphs(TNumGlyphs Value) {
    // The lower bound matters because DrawGlyphAndCaption divides the strip's width by this count.
    Value = std::clamp(Value, 1, 4);
    if (numGlyphs_ == Value) return;
    numGlyphs_ = Value;
    Invalidate();
}

void TSpeedButton::SetLayout(TButtonLayout Value) {
    if (layout_ == Value) return;
    layout_ = Value;
    Invalidate();
}

void TSpeedButton::SetMargin(Integer Value) {
    // -1 is the one negative value accepted and means that glyph and caption are centred; 0 and
    // above are a distance in pixels from the edge the layout starts at.
    if (margin_ == Value || Value < -1) return;
    margin_ = Value;
    Invalidate();
}

void TSpeedButton::SetSpacing(Integer Value) {
    if (spacing_ == Value) return;
    spacing_ = Value;
    Invalidate();
}

// Announces this button to its siblings through the parent. Without a group or a parent there is
// nobody to tell, and nothing is sent.
void TSpeedButton::UpdateExclusive() {
    if (groupIndex_ == 0 || !Parent()) return;
    TMessage msg{CM_BUTTONPRESSED, static_cast<WPARAM>(groupIndex_), reinterpret_cast<LPARAM>(this), 0};
    Parent()->Broadcast(msg);
}

// The receiving side of UpdateExclusive.
void TSpeedButton::CMButtonPressed(TMessage& Message) {
    auto* sender = reinterpret_cast<TSpeedButton*>(Message.LParam);
    // The broadcast also reaches its sender, which must not release itself, and buttons of other
    // groups, which must not react.
    if (Message.WParam != static_cast<WPARAM>(groupIndex_) || sender == this || !sender) return;
    if (sender->Down() && down_) {
        // The field is cleared directly, not through SetDown, which would refuse to release a
        // pressed button while AllowAllUp is false.
        down_ = false;
        state_ = bsUp;
        Invalidate();
    }
    allowAllUp_ = sender->AllowAllUp();
}

void TSpeedButton::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case CM_BUTTONPRESSED: CMButtonPressed(Message); break;
    case CM_MOUSEENTER:
        inherited::Dispatch(Message);
        mouseInControl_ = true;
        // Only a flat button changes its look under the mouse, and only when enabled, so others
        // are spared the repaint.
        if (flat_ && Enabled()) Invalidate();
        break;
    case CM_MOUSELEAVE:
        inherited::Dispatch(Message);
        mouseInControl_ = false;
        if (flat_ && Enabled()) Invalidate();
        break;
    case CM_ENABLEDCHANGED:
        inherited::Dispatch(Message);
        Invalidate();
        break;
    default: inherited::Dispatch(Message); break;
    }
}

void TSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    inherited::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || !Enabled()) return;
    // A button already down keeps its look, but dragging_ is still set so that MouseUp can release
    // it or click.
    if (!down_) {
        state_ = bsDown;
        Invalidate();
    }
    dragging_ = true;
}

void TSpeedButton::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    inherited::MouseMove(Shift, X, Y);
    if (!dragging_) return;
    // The right and bottom bounds are exclusive: at a width of 23, X = 22 is inside and X = 23 is
    // not.
    bool inside = X >= 0 && X < Width() && Y >= 0 && Y < Height();
    // Dragging out lets a button that was up rise again and dragging back presses it, while one
    // that is down looks the same either way. Only state_ moves; down_ waits for the release.
    TButtonState wanted = inside ? (down_ ? bsExclusive : bsDown) : (down_ ? bsExclusive : bsUp);
    if (wanted != state_) {
        state_ = wanted;
        Invalidate();
    }
}

void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    inherited::MouseUp(Button, Shift, X, Y);
    if (!dragging_) return;
    // Cleared before Click(), so the drag is over by the time a click handler runs.
    dragging_ = false;
    bool inside = X >= 0 && X < Width() && Y >= 0 && Y < Height();
    if (groupIndex_ == 0) {
        state_ = bsUp;
        Invalidate();
        if (inside) Click();
        return;
    }
    // SetDown may refuse, as when the only pressed button of a group that may not be all up is
    // clicked again.
    if (inside) SetDown(!down_);
    // Derives the look from down_ once more, which covers a refused change and a release outside
    // the button. Click() comes last and sees the final state, and it follows a refused change as
    // well.
    state_ = down_ ? bsExclusive : bsUp;
    Invalidate();
    if (inside) Click();
}

void TSpeedButton::Click() { inherited::Click(); }

// Places glyph and caption as one block along the layout's axis and centres each of them across
// it. The rectangle is a copy, so shifting it by a pixel for the pressed look does not affect the
// caller.
void TSpeedButton::DrawGlyphAndCaption(TCanvas* c, TRect r, bool pressed) {
    if (pressed) OffsetRect(&r, 1, 1);
    String caption = Caption();
    // The font has to be set before TextExtent, which measures with it. It also undoes the colours
    // a disabled caption left on the canvas.
    c->Font()->Assign(Font());
    TSize text = caption.empty() ? TSize{0, 0} : c->TextExtent(caption);
    Integer glyphWidth = glyph_->Empty() ? 0 : glyph_->Width() / numGlyphs_;
    Integer glyphHeight = glyph_->Empty() ? 0 : glyph_->Height();
    bool horizontal = layout_ == blGlyphLeft || layout_ == blGlyphRight;
    // Spacing counts only between two things, so a glyph alone is centred without it.
    Integer gap = glyphWidth > 0 && text.cx > 0 ? spacing_ : 0;
    Integer total = horizontal ? glyphWidth + gap + text.cx : glyphHeight + gap + text.cy;
    Integer room = horizontal ? r.Width() : r.Height();
    // A button of 23 by 22 gets here with 19 pixels of width after Paint's inset. A 16 pixel glyph
    // without caption starts at (19 - 16) / 2 = 1, or x = 3 on the button.
    Integer start = margin_ < 0 ? (room - total) / 2 : margin_;
    TPoint glyphAt, textAt;
    Integer cx = r.Left + (r.Width() - glyphWidth) / 2, cy = r.Top + (r.Height() - glyphHeight) / 2;
    Integer tx = r.Left + (r.Width() - text.cx) / 2, ty = r.Top + (r.Height() - text.cy) / 2;
    switch (layout_) {
    case blGlyphLeft: glyphAt = {r.Left + start, cy}; textAt = {r.Left + start + glyphWidth + gap, ty}; break;
    // Right and bottom layouts are worked out backwards from the far edge, so the margin is kept
    // between that edge and the caption.
    case blGlyphRight: textAt = {r.Right - start - text.cx, ty}; glyphAt = {textAt.X - gap - glyphWidth, cy}; break;
    case blGlyphTop: glyphAt = {cx, r.Top + start}; textAt = {tx, r.Top + start + glyphHeight + gap}; break;
    case blGlyphBottom: textAt = {tx, r.Bottom - start - text.cy}; glyphAt = {cx, textAt.Y - gap - glyphHeight}; break;
    }
    if (glyphWidth > 0) {
        // The strip's image for the state, when the strip has one; else the first.
        Integer index = 0;
        // A strip of two images thus has a disabled image but draws its first one when pressed.
        if (!Enabled() && numGlyphs_ > 1) index = 1;
        else if (state_ == bsDown && numGlyphs_ > 2) index = 2;
        else if (state_ == bsExclusive && numGlyphs_ > 3) index = 3;
        // With images 16 wide, index 2 takes the columns 32 to 47.
        TRect source = Rect(index * glyphWidth, 0, (index + 1) * glyphWidth, glyphHeight);
        TRect dest = Rect(glyphAt.X, glyphAt.Y, glyphAt.X + glyphWidth, glyphAt.Y + glyphHeight);
        // The strip's bottom left pixel names the background colour for all its images.
        c->BrushCopy(dest, glyph_.get(), source, glyph_->Canvas()->Pixels(0, glyphHeight - 1));
    }
    if (text.cx > 0) {
        // A clear brush lets the text leave the face behind it untouched. It is set after the
        // glyph is drawn, and Paint sets the solid style again.
        c->Brush()->SetStyle(bsClear);
        if (!Enabled()) {
            // Disabled text looks engraved: a light copy one pixel down and right, then the dark
            // one over it.
            c->Font()->SetColor(clBtnHighlight);
            c->TextOut(textAt.X + 1, textAt.Y + 1, caption);
            c->Font()->SetColor(clBtnShadow);
        }
        c->TextOut(textAt.X, textAt.Y, caption);
    }
}

namespace {

// The checked face of a button that stays down: the face and highlight colours alternating
// pixel by pixel.
void FillCheckedFace(HDC dc, const TRect& r) {
    // An even side makes the pattern continue without a seam where its tiles meet.
    constexpr int side = 8;
    const COLORREF face = static_cast<COLORREF>(ColorToRGB(clBtnFace));
    const COLORREF highlight = static_cast<COLORREF>(ColorToRGB(clBtnHighlight));
    HBITMAP pattern = CreateCompatibleBitmap(dc, side, side);
    HDC patternDC = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(patternDC, pattern);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) SetPixel(patternDC, x, y, x % 2 == y % 2 ? highlight : face);
    // The bitmap has to leave the device context before it is used for the brush and deleted.
    SelectObject(patternDC, old);
    DeleteDC(patternDC);
    HBRUSH brush = CreatePatternBrush(pattern);
    FillRect(dc, &r, brush);
    // Deleting a pattern brush does not delete its bitmap, so both are released.
    DeleteObject(brush);
    DeleteObject(pattern);
}

}  // namespace

// Paints from back to front: face, checked pattern, edge, then glyph and caption.
void TSpeedButton::Paint() {
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    bool pressed = state_ == bsDown || state_ == bsExclusive;
    // DrawGlyphAndCaption may have left the brush clear at the last paint, which would keep the
    // face from being filled.
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(Color());
    c->FillRect(r);
    HDC dc = c->Handle();
    // A button that stays down shows a checked face; a flat one only while the mouse is elsewhere.
    if (state_ == bsExclusive && (!flat_ || !mouseInControl_))
        FillCheckedFace(dc, Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1));
    TRect edge = r;
    // A flat button that is neither pressed nor under the mouse gets no edge at all.
    if (!flat_) DrawEdge(dc, &edge, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    else if (pressed) DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT);
    else if (mouseInControl_ && Enabled()) DrawEdge(dc, &edge, BDR_RAISEDINNER, BF_RECT);
    // Keeps glyph and caption clear of the edge, which is at most two pixels wide.
    InflateRect(&r, -2, -2);
    DrawGlyphAndCaption(c, r, pressed);
}

namespace {

// What a speed button stores in a form stream, as the host's does. Its own values come first,
// the group before the pressed state (a button outside a group never stays down) and the
// glyph before the count of images in it (a strip sets the count as it is given).
const bool speedButtonPublished = PublishProperties(TSpeedButton::StaticClass(), {
    PublishedPropertyOf<TSpeedButton>(u"Tag", &TComponent::Tag, &TComponent::SetTag).Default(0),
    PublishedPropertyOf<TSpeedButton>(u"AllowAllUp", &TSpeedButton::AllowAllUp, &TSpeedButton::SetAllowAllUp)
        .Default(false),
    PublishedPropertyOf<TSpeedButton>(u"GroupIndex", &TSpeedButton::GroupIndex, &TSpeedButton::SetGroupIndex)
        .Default(0),
    PublishedPropertyOf<TSpeedButton>(u"Down", &TSpeedButton::Down, &TSpeedButton::SetDown).Default(false),
    PublishedPropertyOf<TSpeedButton>(u"Caption", &TControl::Caption, &TControl::SetCaption),
    PublishedPropertyOf<TSpeedButton>(u"Flat", &TSpeedButton::Flat, &TSpeedButton::SetFlat).Default(false),
    PublishedPropertyOf<TSpeedButton>(u"Glyph", &TSpeedButton::Glyph, &TSpeedButton::SetGlyph),
    PublishedPropertyOf<TSpeedButton>(u"Layout", &TSpeedButton::Layout, &TSpeedButton::SetLayout).Default(blGlyphLeft),
    PublishedPropertyOf<TSpeedButton>(u"Margin", &TSpeedButton::Margin, &TSpeedButton::SetMargin).Default(-1),
    PublishedPropertyOf<TSpeedButton>(u"NumGlyphs", &TSpeedButton::NumGlyphs, &TSpeedButton::SetNumGlyphs).Default(1),
    PublishedPropertyOf<TSpeedButton>(u"Spacing", &TSpeedButton::Spacing, &TSpeedButton::SetSpacing).Default(4),
});

// The control settings a speed button shows: its font only when it is not the parent's, and
// its own hint switch only once the parent's is given up.
const bool speedButtonShows = PublishInherited(TSpeedButton::StaticClass(), {
    u"Action", u"Align", u"Anchors", u"BiDiMode", u"Constraints", u"Enabled", u"Font", u"ParentFont",
    u"ParentShowHint", u"ParentBiDiMode", u"PopupMenu", u"ShowHint", u"Visible", u"OnMouseActivate",
});

}  // namespace
