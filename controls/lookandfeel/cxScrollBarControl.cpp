// TcxScrollBar: the windowed control around one scroll-bar helper.
#include "controls/core/dxTouch.h"
#include "controls/lookandfeel/cxScrollBar.h"

#include "platform/rtl/TypeInfo.h"
#include "platform/win/Gdi.h"
#include "platform/win/SysMetrics.h"

// Wraps one scroll-bar helper in a windowed control: sizes, scroll parameters, mouse input and
// window messages go down to the helper, and its scroll and change callbacks come back up as the
// control's events. Dispatch sorts the messages, and most state changes end with the helper's
// Calculate followed by Invalidate. Parameters set one by one during loading gather in
// FLoadingParams and reach the helper together in Loaded. The 3-D frame has two flags, FRealCtl3D
// for the wanted state and FWindowCtl3D for the state in force, because a skin can switch the
// frame off without losing the wish.
TcxScrollBar::TcxScrollBar(TComponent* AOwner) : TcxScrollBar(AOwner, TcxScrollBarHelper::StaticClass()) {}

TcxScrollBar::TcxScrollBar(TComponent* AOwner, TClass AHelperClass) : TCustomControl(AOwner) {
    FLookAndFeel = std::make_unique<TcxLookAndFeel>(this);
    FLookAndFeel->SetOnChanged(
        [this](TcxLookAndFeel* Sender, TcxLookAndFeelValues AChangedValues) { LookAndFeelChanged(Sender, AChangedValues); });
    FHelper.reset(AHelperClass->Create<TcxScrollBarHelper>(this));
    // ScrollPos travels by reference through Scroll to the OnScroll handler, so a position the
    // handler changes is what the helper gets back.
    FHelper->SetOnScroll([this](TObject*, WORD ScrollCode, Integer& ScrollPos) { Scroll(TScrollCode(ScrollCode), ScrollPos); });
    FHelper->SetOnChange([this](TObject*) { Change(); });
    SetWidth(121);
    SetControlStyle(TControlStyle{csCaptureMouse, csFramed, csOpaque});
    SetHeight(GetSystemMetrics(SM_CYHSCROLL));
    // Comes after the helper, because ThemeChanged uses FHelper without testing it.
    FThemeChangedNotificator = std::make_unique<TdxThemeChangedNotificator>();
    FThemeChangedNotificator->SetOnThemeChanged([this](TObject*) { ThemeChanged(); });
    FHelper->Calculate();
}

TcxScrollBar::~TcxScrollBar() {
    // Released first, in reverse order of creation, so that no theme change can arrive once the
    // helper is gone.
    FThemeChangedNotificator.reset();
    FHelper.reset();
    FLookAndFeel.reset();
}

TClass TcxScrollBar::GetHelperClass() { return TcxScrollBarHelper::StaticClass(); }

void TcxScrollBar::SetScrollParams(Integer AMin, Integer AMax, Integer APosition, Integer APageSize, bool ARedraw) {
    FHelper->SetScrollParams(AMin, AMax, APosition, APageSize, ARedraw);
}

// Takes the position first, while SetScrollParams takes it third. The page size is kept as it is.
void TcxScrollBar::SetParams(Integer APosition, Integer AMin, Integer AMax) {
    SetScrollParams(AMin, AMax, APosition, PageSize(), true);
}

// AParam picks the one field to change; the other three come from the values already waiting, or
// from the current ones if none wait. While loading, Max = 500 followed by Position = 300 leaves
// both in FLoadingParams, because the second call starts from the result of the first.
void TcxScrollBar::SetScrollParam(Integer TScrollParams::*AParam, Integer Value) {
    TScrollParams params = FLoadingParams.value_or(TScrollParams{Min(), Max(), Position(), PageSize()});
    params.*AParam = Value;
    // Nothing reaches the helper yet: a position applied now could be measured against a range
    // that has not been read.
    if (ComponentState().Contains(csLoading)) {
        FLoadingParams = params;
        return;
    }
    SetScrollParams(params.Min, params.Max, params.Position, params.PageSize);
}

void TcxScrollBar::Loaded() {
    inherited::Loaded();
    if (!FLoadingParams) return;
    const TScrollParams params = *FLoadingParams;
    // Emptied before the values are applied, so that a SetScrollParam call made by a handler
    // during that step starts from the current values and not from these.
    FLoadingParams.reset();
    SetScrollParams(params.Min, params.Max, params.Position, params.PageSize);
}

void TcxScrollBar::SetKind(TScrollBarKind Value) {
    if (Kind() == Value) return;
    FHelper->SetKind(Value);
    if (ComponentState().Contains(csLoading))
        FHelper->Calculate();
    else {
        // The same four values are passed and width and height are not swapped here, so turning
        // the bar leaves its outer shape to the caller.
        SetBounds(Left(), Top(), Width(), Height());
        // Bounds that did not change run no resize handling of their own.
        FHelper->SetBoundsRect(ClientRect());
        FHelper->Calculate();
    }
    Invalidate();
}

// ---- The 3-D frame

bool TcxScrollBar::Ctl3D() const { return FWindowCtl3D || FRealCtl3D; }

// The wish is stored before the early return. Under a skin the window flag is already false, so
// setting false changes only FRealCtl3D, and without that Ctl3D would go on returning true.
void TcxScrollBar::SetCtl3D(bool Value) {
    FRealCtl3D = Value;
    if (FWindowCtl3D == Value) return;
    FParentCtl3D = false;
    ApplyWindowCtl3D(Value);
    // Must follow ApplyWindowCtl3D: Dispatch answers this message by copying FWindowCtl3D into
    // FRealCtl3D, which would otherwise bring the old value back.
    Perform(CM_CTL3DCHANGED);
}

// Switching this on copies the parent's state at once; switching it off keeps the present frame.
void TcxScrollBar::SetParentCtl3D(bool Value) {
    if (FParentCtl3D == Value) return;
    FParentCtl3D = Value;
    if (!Value) return;
    // A parent without a 3-D setting of its own counts as three-dimensional, the host's default.
    auto* parent = dynamic_cast<TcxScrollBar*>(Parent());
    const bool parentCtl3D = parent ? parent->Ctl3D() : true;
    FRealCtl3D = parentCtl3D;
    if (FWindowCtl3D == parentCtl3D) return;
    ApplyWindowCtl3D(parentCtl3D);
    Perform(CM_CTL3DCHANGED);
}

// Touches the window flag alone, leaving FRealCtl3D to the callers, and repaints only when the
// flag flips.
void TcxScrollBar::ApplyWindowCtl3D(bool Value) {
    if (FWindowCtl3D == Value) return;
    FWindowCtl3D = Value;
    Invalidate();
}

void TcxScrollBar::LookAndFeelChanged(TcxLookAndFeel*, TcxLookAndFeelValues) {
    // With a skin painter the window frame goes but the wish stays: true/true becomes FRealCtl3D
    // true and FWindowCtl3D false, so Ctl3D still returns true. When the skin is removed, the
    // other branch puts the frame back from FRealCtl3D.
    if (FLookAndFeel->SkinPainter() && Ctl3D()) {
        FRealCtl3D = true;
        ApplyWindowCtl3D(false);
    } else
        ApplyWindowCtl3D(FRealCtl3D);
    FHelper->Calculate();
    Invalidate();
}

// ---- Events

void TcxScrollBar::Change() {
    // The cast to TObject comes first so that LParam holds the address of the TObject part, which
    // is what a receiver casting back to TObject* needs. The message goes out before the OnChange
    // handler runs.
    Perform(CM_CHANGED, 0, reinterpret_cast<LPARAM>(static_cast<TObject*>(this)));
    if (FOnChange) FOnChange(this);
}

void TcxScrollBar::Scroll(TScrollCode AScrollCode, Integer& AScrollPos) {
    if (FOnScroll) FOnScroll(this, AScrollCode, AScrollPos);
}

// AControl can be another control named in the message, so the helper hears of each call but the
// event is raised only for the bar itself.
void TcxScrollBar::MouseEnter(TControl* AControl) {
    FHelper->MouseEnter(AControl);
    if (AControl == this && OnMouseEnter()) OnMouseEnter()(this);
}

void TcxScrollBar::MouseLeave(TControl* AControl) {
    FHelper->MouseLeave(AControl);
    if (AControl == this && OnMouseLeave()) OnMouseLeave()(this);
}

// The layout is recalculated before the repaint is requested, so the next Paint works with the new
// theme's measures.
void TcxScrollBar::ThemeChanged() {
    FHelper->Calculate();
    RepaintPagePatterns();
    Invalidate();
    if (Parent()) Parent()->Realign();
}

// ---- Painting and input

void TcxScrollBar::DrawScrollBar(TcxCanvas* ACanvas) { FHelper->Paint(ACanvas); }

// Draws the whole bar off screen and copies it in one step, so no half-drawn state shows.
void TcxScrollBar::Paint() {
    TcxBitmap bitmap(Width(), Height());
    DrawScrollBar(bitmap.cxCanvas());
    const TRect client = ClientRect();
    // The bitmap has the control's full size, but only the client rectangle is copied, with the
    // same coordinates in source and target.
    BitBlt(Canvas()->Handle(), client.Left, client.Top, client.Width(), client.Height(), bitmap.Canvas()->Handle(),
           client.Left, client.Top, SRCCOPY);
}

void TcxScrollBar::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    inherited::MouseDown(Button, Shift, X, Y);
    FHelper->MouseDown(Button, Shift, X, Y);
}

void TcxScrollBar::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    inherited::MouseMove(Shift, X, Y);
    FHelper->MouseMove(Shift, X, Y);
}

void TcxScrollBar::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    inherited::MouseUp(Button, Shift, X, Y);
    FHelper->MouseUp(Button, Shift, X, Y);
}

void TcxScrollBar::Resize() {
    inherited::Resize();
    // The control exists without a helper early in its constructor and late in its destructor; a
    // resize in either span must stop here.
    if (!FHelper) return;
    FHelper->SetBoundsRect(ClientRect());
    FHelper->Calculate();
}

void TcxScrollBar::Dispatch(TMessage& Message) {
    // Messages can arrive before the helper is created or after it is released. They get the base
    // handling only, since the cases below use FHelper untested.
    if (!FHelper) {
        inherited::Dispatch(Message);
        return;
    }
    switch (Message.Msg) {
    // Reports the background as erased. Paint covers the client area anyway, and erasing first
    // would make the bar flicker.
    case WM_ERASEBKGND: Message.Result = 1; return;
    case CM_CTL3DCHANGED:
        inherited::Dispatch(Message);
        // Takes the window flag as the new wish, then lets LookAndFeelChanged switch the frame off
        // again if a skin is active.
        FRealCtl3D = FWindowCtl3D;
        LookAndFeelChanged(FLookAndFeel.get(), TcxLookAndFeelValues());
        return;
    case CM_ENABLEDCHANGED:
        inherited::Dispatch(Message);
        FHelper->SetEnabled(Enabled());
        FHelper->Calculate();
        Invalidate();
        return;
    case CM_VISIBLECHANGED:
        FHelper->SetVisible(Visible());
        inherited::Dispatch(Message);
        return;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE: {
        inherited::Dispatch(Message);
        // A null LParam means that the mouse entered or left this control itself.
        auto* named = reinterpret_cast<TControl*>(Message.LParam);
        TControl* control = named ? named : this;
        if (Message.Msg == CM_MOUSEENTER)
            MouseEnter(control);
        else
            MouseLeave(control);
        return;
    }
    case CM_SYSCOLORCHANGE:
        RepaintPagePatterns();
        inherited::Dispatch(Message);
        return;
    case CN_CTLCOLORSCROLLBAR:
        RepaintPagePatterns();
        Message.Result = DefWindowProc(Handle(), Message.Msg, Message.WParam, Message.LParam);
        return;
    // The low word carries the scroll code, so SB_LINEDOWN arrives as 1. The position in the high
    // word is not used.
    case CN_HSCROLL:
    case CN_VSCROLL: FHelper->Controller()->DoScroll(TScrollCode(LOWORD(Message.WParam))); return;
    case WM_CANCELMODE:
        // The system sends this to end a mouse capture, for example when a dialog opens; the
        // helper is told before the base class.
        FHelper->CancelMode();
        inherited::Dispatch(Message);
        return;
    case WM_GESTURENOTIFY: TdxGestureHelper::BlockAllGestures(Handle(), Message); return;
    default: inherited::Dispatch(Message); return;
    }
}

namespace {

// Registration runs as the initialiser of this constant, and each step runs only if the one before
// it returned true. A value equal to its default is left out when a form is saved, so the defaults
// must match the control's initial values, or a reloaded bar would differ from the saved one.
const bool scrollBarPublished = PublishProperties(TcxScrollBar::StaticClass(), {
    PublishedProperty(u"Ctl3D", &TcxScrollBar::Ctl3D, &TcxScrollBar::SetCtl3D).NoDefault().Stored(&TcxScrollBar::IsCtl3DStored),
    PublishedPropertyOf<TControl>(u"DragKind", &TControl::DragKind, &TControl::SetDragKind).Default(dkDrag),
    PublishedProperty(u"Kind", &TcxScrollBar::Kind, &TcxScrollBar::SetKind).Default(sbHorizontal),
    PublishedProperty(u"LargeChange", &TcxScrollBar::LargeChange, &TcxScrollBar::SetLargeChange).Default(1),
    PublishedProperty(u"LookAndFeel", &TcxScrollBar::LookAndFeel, &TcxScrollBar::SetLookAndFeel),
    PublishedProperty(u"Max", &TcxScrollBar::Max, &TcxScrollBar::SetMax).Default(100),
    PublishedProperty(u"Min", &TcxScrollBar::Min, &TcxScrollBar::SetMin).Default(0),
    PublishedProperty(u"PageSize", &TcxScrollBar::PageSize, &TcxScrollBar::SetPageSize).NoDefault(),
    PublishedProperty(u"ParentCtl3D", &TcxScrollBar::ParentCtl3D, &TcxScrollBar::SetParentCtl3D).Default(true),
    PublishedProperty(u"Position", &TcxScrollBar::Position, &TcxScrollBar::SetPosition).Default(0),
    PublishedProperty(u"SmallChange", &TcxScrollBar::SmallChange, &TcxScrollBar::SetSmallChange).Default(1),
    PublishedProperty(u"UnlimitedTracking", &TcxScrollBar::UnlimitedTracking, &TcxScrollBar::SetUnlimitedTracking)
        .Default(false),
    // Events: written by the name of the root's method that handles them.
    PublishedProperty(u"OnChange", &TcxScrollBar::OnChange, &TcxScrollBar::SetOnChange),
    PublishedPropertyOf<TControl>(u"OnDragDrop", &TControl::OnDragDrop, &TControl::SetOnDragDrop),
    PublishedPropertyOf<TControl>(u"OnDragOver", &TControl::OnDragOver, &TControl::SetOnDragOver),
    PublishedPropertyOf<TControl>(u"OnEndDock", &TControl::OnEndDock, &TControl::SetOnEndDock),
    PublishedPropertyOf<TControl>(u"OnEndDrag", &TControl::OnEndDrag, &TControl::SetOnEndDrag),
    PublishedPropertyOf<TControl>(u"OnMouseWheel", &TControl::OnMouseWheel, &TControl::SetOnMouseWheel),
    PublishedPropertyOf<TControl>(u"OnMouseWheelDown", &TControl::OnMouseWheelDown, &TControl::SetOnMouseWheelDown),
    PublishedPropertyOf<TControl>(u"OnMouseWheelUp", &TControl::OnMouseWheelUp, &TControl::SetOnMouseWheelUp),
    PublishedProperty(u"OnScroll", &TcxScrollBar::OnScroll, &TcxScrollBar::SetOnScroll),
    PublishedPropertyOf<TControl>(u"OnStartDock", &TControl::OnStartDock, &TControl::SetOnStartDock),
    PublishedPropertyOf<TControl>(u"OnStartDrag", &TControl::OnStartDrag, &TControl::SetOnStartDrag),
}) && PublishInherited(TcxScrollBar::StaticClass(), {
    u"Align", u"Anchors", u"Constraints", u"DragCursor", u"DragMode", u"Enabled", u"ParentShowHint", u"PopupMenu",
    u"ShowHint", u"Visible",
}) && UnpublishInherited(TcxScrollBar::StaticClass(), {
    // A scroll bar reports clicks, presses and size through its own scroll events.
    u"OnClick", u"OnDblClick", u"OnMouseDown", u"OnMouseMove", u"OnMouseUp", u"OnResize",
});

}  // namespace
