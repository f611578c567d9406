/*
 * Draws a windowless status-bar pane, a frame with one line of text, and publishes its properties
 * through constants initialised at program start. Writers store a value, refit the width where the
 * text measure depends on it and invalidate; painting then reads the stored fields, frame first
 * and caption second. Two text colours are kept: fontColor_ is the resting colour and
 * currentColor_ the one drawn, which blink messages switch between fontColor_ and blinkColor_.
 * Panes share one BlinkingControls list, made when a pane finds none and deleted by the pane that
 * leaves it empty. Width and font colour settle only in Loaded for a pane read from a form.
 */
#include "panels/RzStatus.h"

#include "platform/win/DrawText.h"
#include "platform/win/Text.h"

#include <algorithm>

namespace {

using TRzPane = TRzCustomStatusPane;

// Fixes the class to the pane, so an entry deduces just its getter and setter types; Caption needs
// this, as its getter belongs to TControl and its setter to the pane.
template <typename G, typename S>
TPropInfo PaneProperty(const String& Name, G Getter, S Setter) {
    return PublishedPropertyOf<TRzPane>(Name, Getter, Setter);
}

// What a status pane keeps in a form. Transparent and the frame controller's notifications
// are also read by name at run time (by the pane's parent and its frame controller). The fill
// colour is kept only when it is not the control's colour; the blink intervals are the shared
// timer's.
const bool rzStatusPanePublished = PublishProperties(
    TRzPane::StaticClass(),
    {
        PaneProperty(u"Alignment", &TRzPane::Alignment, &TRzPane::SetAlignment).Default(taLeftJustify),
        PaneProperty(u"AutoHint", &TRzPane::AutoHint, &TRzPane::SetAutoHint).Default(false),
        PaneProperty(u"AutoSize", &TRzPane::AutoSize, &TRzPane::SetAutoSize).Default(false),
        PaneProperty(u"BlinkColor", &TRzPane::BlinkColor, &TRzPane::SetBlinkColor).Default(clHighlight),
        PaneProperty(u"Blinking", &TRzPane::Blinking, &TRzPane::SetBlinking).Default(false),
        PaneProperty(u"BlinkIntervalOff", &TRzPane::BlinkIntervalOff, &TRzPane::SetBlinkIntervalOff).Default(500),
        PaneProperty(u"BlinkIntervalOn", &TRzPane::BlinkIntervalOn, &TRzPane::SetBlinkIntervalOn).Default(500),
        PaneProperty(u"BorderWidth", &TRzPane::BorderWidth, &TRzPane::SetBorderWidth).Default(1),
        PaneProperty(u"Caption", &TControl::Caption, &TRzPane::SetCaption),
        PaneProperty(u"CaptionOffset", &TRzPane::CaptionOffset, &TRzPane::SetCaptionOffset).Default(2),
        PaneProperty(u"DefaultWidth", &TRzPane::DefaultWidth, &TRzPane::SetDefaultWidth).Default(40),
        StoredWhen<TRzPane>(PaneProperty(u"FillColor", &TRzPane::FillColor, &TRzPane::SetFillColor),
                            [](TRzPane* Pane) { return !Pane->ParentFillColor(); }),
        PaneProperty(u"FlatColor", &TRzPane::FlatColor, &TRzPane::SetFlatColor).Default(clBtnShadow),
        PaneProperty(u"FlatColorAdjustment", &TRzPane::FlatColorAdjustment, &TRzPane::SetFlatColorAdjustment)
            .Default(30),
        PaneProperty(u"FrameController", &TRzPane::FrameController, &TRzPane::SetFrameController),
        PaneProperty(u"FrameControllerNotifications", &TRzPane::FrameControllerNotifications,
                     &TRzPane::SetFrameControllerNotifications)
            .Default(static_cast<Int64>(fcpAllNotifications.Bits())),
        PaneProperty(u"FrameStyle", &TRzPane::FrameStyle, &TRzPane::SetFrameStyle).Default(fsFlat),
        PaneProperty(u"ParentFillColor", &TRzPane::ParentFillColor, &TRzPane::SetParentFillColor).Default(true),
        PaneProperty(u"Transparent", &TRzPane::Transparent, &TRzPane::SetTransparent).Default(true),
    });

// The control properties a pane shows: it takes its parent's colour by default. It keeps no
// resize handler.
const bool rzStatusPaneInherited = PublishInherited(
    TRzPane::StaticClass(),
    {u"Align", u"Anchors", u"BiDiMode", u"Color", u"Constraints", u"DragCursor", u"DragKind", u"DragMode",
     u"Enabled", u"Font", u"Hint", u"ParentBiDiMode", u"ParentColor", u"ParentFont", u"ParentShowHint",
     u"PopupMenu", u"ShowHint", u"Visible", u"OnDragDrop", u"OnDragOver", u"OnEndDock", u"OnEndDrag",
     u"OnGesture", u"OnMouseActivate", u"OnStartDock", u"OnStartDrag"});
const bool rzStatusPaneUnpublished = UnpublishInherited(TRzPane::StaticClass(), {u"OnResize"});

// The comma expression runs RegisterClass for its effect and yields true, which lets the call
// initialise a namespace constant.
const bool rzStatusPaneRegistered = (RegisterClass(TRzStatusPane::StaticClass()), true);

}  // namespace

// Joins the blink list even though blinking_ starts false: the pane reports through WM_BLINK
// whether it blinks, so SetBlinking need not touch the list.
TRzCustomStatusPane::TRzCustomStatusPane(TComponent* AOwner) : TGraphicControl(AOwner) {
    RzInitializeLibrary();
    // Matches transparent_, which starts true; SetTransparent returns early on an equal value and
    // would not correct the flag.
    controlStyle_.Exclude(csOpaque);
    SetBounds(0, 0, 100, 20);
    SetParentColor(true);
    fillColor_ = Color();
    fontColor_ = currentColor_ = Font()->Color();
    if (!BlinkingControls) BlinkingControls = new TRzBlinkingControlsList();
    BlinkingControls->Add(this);
}

// Leaves the frame controller and the blink list, so neither keeps a pointer to a destroyed pane.
TRzCustomStatusPane::~TRzCustomStatusPane() {
    if (frameController_) frameController_->RemoveControl(this);
    if (BlinkingControls) {
        BlinkingControls->Remove(this);
        if (BlinkingControls->Count() == 0) {
            delete BlinkingControls;
            // The null lets the next pane create a new list and sends the interval readers to
            // their fallback.
            BlinkingControls = nullptr;
        }
    }
}

// ---- Property writers

#define RZ_PANE_SETTER(Name, Type, field, extra) \
    void TRzCustomStatusPane::Set##Name(Type Value) { \
        if (field == Value) return;                  \
        field = Value;                               \
        extra;                                       \
        Invalidate();                                \
    }

// Each writer ignores an equal value, and runs its extra step after the field is stored, because
// AutoWidth reads the field. A new blink colour shows at once if the pane is in its on phase;
// otherwise it waits for the next one.
RZ_PANE_SETTER(Alignment, TAlignment, alignment_, )
RZ_PANE_SETTER(DefaultWidth, Integer, defaultWidth_, AutoWidth())
RZ_PANE_SETTER(BlinkColor, TColor, blinkColor_, if (blinkState_ == bsOn) currentColor_ = Value)
RZ_PANE_SETTER(BorderWidth, Integer, borderWidth_, )
RZ_PANE_SETTER(CaptionOffset, Integer, captionOffset_, AutoWidth())
RZ_PANE_SETTER(FlatColor, TColor, flatColor_, )
RZ_PANE_SETTER(FlatColorAdjustment, Integer, flatColorAdjustment_, )
RZ_PANE_SETTER(FrameStyle, TFrameStyle, frameStyle_, )

#undef RZ_PANE_SETTER

void TRzCustomStatusPane::SetAutoSize(bool Value) {
    if (autoSize_ == Value) return;
    autoSize_ = Value;
    // Switching off keeps the present width, since AutoWidth returns when autoSize_ is false.
    AutoWidth();
}

// Switching on changes no colour until the next WM_CHANGESTATE. Switching off must restore the
// font colour here, because Dispatch then ignores state messages and the text could stay in the
// blink colour.
void TRzCustomStatusPane::SetBlinking(bool Value) {
    if (blinking_ == Value) return;
    blinking_ = Value;
    if (!Value) {
        blinkState_ = bsOff;
        currentColor_ = fontColor_;
        Repaint();
    }
}

void TRzCustomStatusPane::SetBlinkState(bool On) {
    blinkState_ = On ? bsOn : bsOff;
    currentColor_ = On ? blinkColor_ : fontColor_;
    Repaint();
}

// 500 equals the published default, so a reader gets the same answer when no list exists; the
// interval writers drop their value in that case.
Word TRzCustomStatusPane::BlinkIntervalOn() const { return BlinkingControls ? BlinkingControls->IntervalOn() : 500; }
void TRzCustomStatusPane::SetBlinkIntervalOn(Word Value) {
    if (BlinkingControls) BlinkingControls->SetIntervalOn(Value);
}
Word TRzCustomStatusPane::BlinkIntervalOff() const {
    return BlinkingControls ? BlinkingControls->IntervalOff() : 500;
}
void TRzCustomStatusPane::SetBlinkIntervalOff(Word Value) {
    if (BlinkingControls) BlinkingControls->SetIntervalOff(Value);
}

// Has no early return for an equal value: assigning the colour already shown must still clear
// parentFillColor_, which makes the colour the pane's own and has it stored in the form.
void TRzCustomStatusPane::SetFillColor(TColor Value) {
    fillColor_ = Value;
    parentFillColor_ = false;
    Invalidate();
}

void TRzCustomStatusPane::SetParentFillColor(bool Value) {
    if (parentFillColor_ == Value) return;
    parentFillColor_ = Value;
    // The message reaches CMParentColorChanged, which copies Color() into fillColor_ if the flag
    // is now on. After switching off, the fill keeps its last colour.
    if (Parent() && !ComponentState().Contains(csReading)) Perform(CM_PARENTCOLORCHANGED);
}

void TRzCustomStatusPane::SetTransparent(bool Value) {
    if (transparent_ == Value) return;
    transparent_ = Value;
    // csOpaque is the inverse of transparent_: an opaque pane fills its whole rectangle, so
    // nothing behind it needs to show.
    if (Value)
        controlStyle_.Exclude(csOpaque);
    else
        controlStyle_.Include(csOpaque);
    Invalidate();
}

void TRzCustomStatusPane::SetFrameController(TRzFrameController* Value) {
    SwitchFrameController(this, frameController_, Value);
}

void TRzCustomStatusPane::Notification(TComponent* AComponent, TOperation Operation) {
    inherited::Notification(AComponent, Operation);
    // The controller is going away; without this the destructor would call RemoveControl on a dead
    // object.
    if (Operation == opRemove && AComponent == frameController_) frameController_ = nullptr;
}

// Copies from the controller just the properties whose flag is in the pane's notification set, and
// nothing while the controller's frame is not visible.
void TRzCustomStatusPane::ApplyFrameController() {
    if (!frameController_ || !frameController_->FrameVisible()) return;
    auto n = frameControllerNotifications_;
    if (n.Contains(fcpFrameStyle)) SetFrameStyle(frameController_->FrameStyle());
    if (n.Contains(fcpFrameColor)) {
        flatColor_ = frameController_->FrameColor();
        // Replaces the pane's own adjustment (30 by default) along with the colour. Both fields
        // are written directly and rely on the Invalidate at the end.
        flatColorAdjustment_ = 0;
    }
    // SetFillColor also clears parentFillColor_, so later colour changes no longer carry over to
    // the fill.
    if (n.Contains(fcpColor)) SetFillColor(frameController_->Color());
    if (n.Contains(fcpParentColor)) SetParentColor(frameController_->ParentColor());
    Invalidate();
}

bool TRzCustomStatusPane::UseThemes() const {
    auto* bar = dynamic_cast<TRzStatusBar*>(Parent());
    return bar && bar->VisualStyle() == vsWinXP && RzThemesEnabled();
}

void TRzCustomStatusPane::Loaded() {
    inherited::Loaded();
    if (!ParentColor()) transparent_ = false;
    // CMFontChanged skips font changes during loading, so the streamed font's colour is picked up
    // here. AutoWidth likewise did nothing while reading and runs now.
    fontColor_ = currentColor_ = Font()->Color();
    AutoWidth();
}

// ---- Width from the text

Integer TRzCustomStatusPane::CalcAutoWidth() {
    // Measures on the screen's device context, since a windowless pane has none of its own. An
    // empty caption or a failed GetDC gives defaultWidth_.
    String text = Caption();
    if (text.empty()) return defaultWidth_;
    HDC dc = GetDC(nullptr);
    if (!dc) return defaultWidth_;
    auto release = Finally([&] { ReleaseDC(nullptr, dc); });
    HGDIOBJ old = SelectObject(dc, Font()->Handle());
    TRect r = ClientRect();
    // Starts with zero width: DT_CALCRECT widens the rectangle to fit the text, so Right - Left
    // becomes the text width.
    r.Right = r.Left;
    DrawText(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS);
    // The old font goes back before the guard releases the context on return.
    SelectObject(dc, old);
    // With border 1 and offset 2, a text 50 wide gives 2 + 50 + 2 + 6 = 60.
    return 2 * borderWidth_ + (r.Right - r.Left) + captionOffset_ + 6;
}

void TRzCustomStatusPane::AutoWidth() {
    if (ComponentState().Contains(csReading) || !autoSize_) return;
    SetWidth(CalcAutoWidth());
}

// ---- Painting

void TRzCustomStatusPane::Paint() {
    // The frame step must come first: on an opaque pane it fills the whole rectangle and would
    // wipe out the caption.
    DrawPaneFrame();
    DrawCaption(Caption());
}

void TRzCustomStatusPane::DrawPaneFrame() {
    TCanvas* c = Canvas();
    TRect r = Rect(0, 0, Width(), Height());
    if (!transparent_) {
        // Color() covers the whole pane, border margin included; fillColor_ is used later, by
        // DrawCaption, inside the frame.
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(Color());
        c->FillRect(r);
    }
    c->Pen()->SetWidth(1);
    c->Pen()->SetStyle(psSolid);
    // Negative amounts shrink: a 100 by 20 pane with border 1 gives (1, 1, 99, 19).
    InflateRect(&r, -borderWidth_, -borderWidth_);
    auto line = [&](Integer x1, Integer y1, Integer x2, Integer y2) {
        c->MoveTo(x1, y1);
        c->LineTo(x2, y2);
    };
    auto* bar = dynamic_cast<TRzStatusBar*>(Parent());
    if (bar && bar->VisualStyle() == vsGradient) {
        // On a gradient bar panes are parted by a separator line instead of a frame.
        if (Left() > bar->BorderWidth()) {
            // Only a pane starting beyond the bar's border gets the line, on its left edge, so one
            // at the very left has none.
            TColor first, second, third;
            GetStatusBarColors(bar->GradientColorStyle(), first, second, third);
            c->Pen()->SetColor(third);
            line(r.Left, r.Top + 1, r.Left, r.Bottom - 1);
        }
        // On a gradient bar frameStyle_ has no effect on the drawing.
        return;
    }
    if (frameStyle_ == fsFlat) {
        c->Pen()->SetColor(AdjustedColor(flatColor_, flatColorAdjustment_));
        // LineTo leaves out its end point. For (1, 1, 99, 19) the sides cover y 2 to 17 at x 1 and
        // 98, and the top and bottom cover x 2 to 97 at y 1 and 18, leaving the four corner pixels
        // undrawn.
        line(r.Left, r.Top + 1, r.Left, r.Bottom - 1);
        line(r.Left + 1, r.Top, r.Right - 1, r.Top);
        line(r.Right - 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
        line(r.Left + 1, r.Bottom - 1, r.Right - 1, r.Bottom - 1);
    } else {
        DrawFrameStyle(c, r, frameStyle_, sdAllSides);
    }
}

void TRzCustomStatusPane::GetTextRect(TRect& Rect) {
    Rect = ClientRect();
    Integer frame = 1;
    switch (frameStyle_) {
    case fsNone: frame = 0; break;
    case fsGroove:
    case fsBump:
    case fsLowered:
    case fsButtonDown:
    case fsRaised:
    case fsButtonUp:
    case fsFlatBold: frame = 2; break;
    default: frame = 1; break;
    }
    // Insets by border plus frame thickness: a 100 by 20 pane with border 1 gives (2, 2, 98, 18)
    // for fsFlat and (3, 3, 97, 17) for a two-pixel style.
    InflateRect(&Rect, -(borderWidth_ + frame), -(borderWidth_ + frame));
}

void TRzCustomStatusPane::DrawCaption(const String& Text) {
    TCanvas* c = Canvas();
    // The colour is set on the canvas's copy, so the pane's own Font, the source of fontColor_,
    // stays unchanged. Grey for a disabled pane wins over the blink colour.
    c->Font()->Assign(Font());
    c->Font()->SetColor(Enabled() ? currentColor_ : clGrayText);
    TRect r;
    GetTextRect(r);
    TAlignment a = alignment_;
    // Right-to-left reading swaps left and right; centred text stays centred.
    if (IsRightToLeft()) a = a == taLeftJustify ? taRightJustify : a == taRightJustify ? taLeftJustify : a;
    // An anchor, not always the left edge of the text. For a rectangle from 2 to 98 and offset 2
    // it is 5 for left, 95 for right and 50 for centre.
    Integer x = a == taLeftJustify    ? r.Left + captionOffset_ + 1
                : a == taRightJustify ? r.Right - captionOffset_ - 1
                                      : r.Left + (r.Right - r.Left) / 2;
    if (transparent_) {
        c->Brush()->SetStyle(bsClear);
    } else {
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(fillColor_);
    }
    // Uses the height of a fixed sample, so the vertical position does not depend on the caption.
    Integer y = r.Top + (r.Bottom - r.Top - c->TextHeight(u"Pp")) / 2;
    HDC dc = c->Handle();
    // Makes the context read x as the left, right or centre anchor chosen above. The old setting
    // is restored afterwards, or later text on this context would be misplaced.
    UINT old = SetTextAlign(dc, a == taLeftJustify ? TA_LEFT : a == taRightJustify ? TA_RIGHT : TA_CENTER);
    c->TextRect(r, x, y, Text);
    SetTextAlign(dc, old);
}

// ---- Messages

void TRzCustomStatusPane::Dispatch(TMessage& Message) {
    // The two blink messages end here: WM_BLINK answers whether the pane blinks, and
    // WM_CHANGESTATE with WParam 1 means the on phase, with other values meaning off. At design
    // time mouse entry is swallowed.
    switch (Message.Msg) {
    case WM_BLINK: Message.Result = blinking_ ? 1 : 0; return;
    case WM_CHANGESTATE:
        if (blinking_) SetBlinkState(Message.WParam == 1);
        return;
    case CM_MOUSEENTER:
        if (ComponentState().Contains(csDesigning)) return;
        break;
    default: break;
    }
    inherited::Dispatch(Message);
}

void TRzCustomStatusPane::CMFontChanged(TMessage& Message) {
    inherited::CMFontChanged(Message);
    if (ComponentState().Contains(csLoading)) return;
    fontColor_ = Font()->Color();
    // A blinking pane may be in its on phase, so its drawn colour is left for the next state
    // message to set.
    if (!blinking_) currentColor_ = fontColor_;
    AutoWidth();
}

void TRzCustomStatusPane::CMTextChanged(TMessage& Message) {
    inherited::CMTextChanged(Message);
    // Needed besides AutoWidth, which does nothing without auto-sizing and may arrive at the same
    // width.
    Invalidate();
    AutoWidth();
}

void TRzCustomStatusPane::CMColorChanged(TMessage& Message) {
    inherited::CMColorChanged(Message);
    // Runs after the inherited handler, so Color() already holds the new value.
    if (parentFillColor_) fillColor_ = Color();
    Invalidate();
}

void TRzCustomStatusPane::CMParentColorChanged(TMessage& Message) {
    inherited::CMParentColorChanged(Message);
    if (parentFillColor_) fillColor_ = Color();
    Invalidate();
}

bool TRzCustomStatusPane::IsAtStatusBarRightEdge() {
    auto* bar = dynamic_cast<TRzStatusBar*>(Parent());
    if (!bar || !bar->ShowSizeGrip()) return false;
    // Both right edges are taken to screen coordinates, because pane and bar measure from
    // different origins.
    TPoint mine = ClientToScreen({Width(), Height()});
    TRect bc = bar->ClientRect();
    TPoint theirs = bar->ClientToScreen({bc.Right, bc.Bottom});
    return mine.X >= theirs.X;
}

void TRzCustomStatusPane::CMHitTest(TMessage& Message) {
    inherited::CMHitTest(Message);
    if (!IsAtStatusBarRightEdge()) return;
    // The unchecked cast relies on IsAtStatusBarRightEdge answering true only under a
    // TRzStatusBar; an override must keep to that.
    auto* bar = static_cast<TRzStatusBar*>(Parent());
    TPoint p = MessagePoint(Message);
    TRect bc = bar->ClientRect();
    TPoint edge = ScreenToClient(bar->ClientToScreen({bc.Right, 0}));
    TRect cr = ClientRect();
    // Covers the bar's last 12 pixels: with the edge at 100, x from 88 to 99. HandleAllocated
    // keeps a hit test from creating the bar's window.
    if (p.X >= edge.X - 12 && p.X < edge.X && p.Y >= cr.Top && p.Y < cr.Bottom && bar->HandleAllocated()) {
        TPoint screen = ClientToScreen(p);
        // The bar's own answer replaces the pane's, so its size grip area still responds under the
        // pane. WM_NCHITTEST expects screen coordinates.
        Message.Result = SendMessage(bar->Handle(), WM_NCHITTEST, 0, MAKELPARAM(screen.X, screen.Y));
    }
}
