// The inner tree view of containers and the tree container.

#include "controls/shell/cxTreeView.h"

#include "platform/ui/Forms.h"
#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/Region.h"
#include "platform/win/Windows.h"

namespace {


bool RecalculatesContainerScrollBarsAfter(UINT AMessage) {
    switch (AMessage) {
        case WM_WINDOWPOSCHANGED:
        case WM_HSCROLL:
        case WM_VSCROLL:
        case WM_MOUSEWHEEL:
        case TVM_EXPAND:
        case TVM_SELECTITEM:
        case TVM_ENSUREVISIBLE:
        case TVM_INSERTITEMW:
        case CM_WININICHANGE: return true;
        default: return false;
    }
}


}  // namespace

HWND cxViewContainer::ScrollBarWindow(IcxControlScrollBar* ABar) {
    auto* control = ABar ? dynamic_cast<TWinControl*>(ABar->GetControl()) : nullptr;
    return control && control->HandleAllocated() ? control->Handle() : nullptr;
}

// ---- TcxBaseInnerTreeView

TcxBaseInnerTreeView::TcxBaseInnerTreeView(TComponent* AOwner) : TTreeView(AOwner) {
    TControlStyle style = ControlStyle();
    style.Include(csDoubleClicks);
    SetControlStyle(style);
    SetParentFont(true);
    // The container is the tab stop: Tab moves between containers, never into an inner view.
    SetTabStop(false);
    FHostCanvas = std::make_unique<TControlCanvas>();
    FHostCanvas->SetControl(this);
    FCanvas = std::make_unique<TcxCanvas>(FHostCanvas.get());
}

TcxBaseInnerTreeView::~TcxBaseInnerTreeView() {
    FCanvas.reset();
    FHostCanvas.reset();
}

TcxContainer* TcxBaseInnerTreeView::GetControlContainer() { return FContainer; }

bool TcxBaseInnerTreeView::CanFocus() { return FContainer ? FContainer->CanFocus() : TTreeView::CanFocus(); }

void TcxBaseInnerTreeView::DefaultHandler(TMessage& Message) {
    if (FContainer && FContainer->InnerControlDefaultHandler(Message)) return;
    TTreeView::DefaultHandler(Message);
}

TPoint TcxBaseInnerTreeView::ToContainer(Integer X, Integer Y) const { return TPoint{X + Left(), Y + Top()}; }

void TcxBaseInnerTreeView::DragDrop(TObject* Source, Integer X, Integer Y) {
    if (!FContainer) return;
    const TPoint p = ToContainer(X, Y);
    FContainer->DragDrop(Source, p.X, p.Y);
}

void TcxBaseInnerTreeView::DragOver(TObject* Source, Integer X, Integer Y, TDragState State, bool& Accept) {
    if (!FContainer) return;
    const TPoint p = ToContainer(X, Y);
    FContainer->DragOver(Source, p.X, p.Y, State, Accept);
}

void TcxBaseInnerTreeView::Click() {
    TTreeView::Click();
    if (FContainer) FContainer->InnerClick();
}

void TcxBaseInnerTreeView::DblClick() {
    TTreeView::DblClick();
    if (FContainer) FContainer->InnerDblClick();
}

bool TcxBaseInnerTreeView::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
    if (FContainer && FContainer->InnerMouseWheel(Shift, WheelDelta, MousePos)) return true;
    return TTreeView::DoMouseWheel(Shift, WheelDelta, MousePos);
}

void TcxBaseInnerTreeView::KeyDown(Word& Key, TShiftState Shift) {
    if (FContainer) FContainer->InnerKeyDown(Key, Shift);
    if (Key != 0) TTreeView::KeyDown(Key, Shift);
}

// Tab belongs to the dialog around the container, never to the host tree's handling.
void TcxBaseInnerTreeView::KeyPress(Char& Key) {
    if (Key == VK_TAB) Key = 0;
    if (FContainer && Key != 0) FContainer->InnerKeyPress(Key);
    if (Key == VK_RETURN) Key = 0;
    if (Key != 0) TTreeView::KeyPress(Key);
}

void TcxBaseInnerTreeView::KeyUp(Word& Key, TShiftState Shift) {
    if (Key == VK_TAB) Key = 0;
    if (FContainer) FContainer->InnerKeyUp(Key, Shift);
    if (Key != 0) TTreeView::KeyUp(Key, Shift);
}

void TcxBaseInnerTreeView::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    TTreeView::MouseDown(Button, Shift, X, Y);
    if (!FContainer) return;
    FContainer->SetInnerControlMouseDown(true);
    TScopeGuard done([this] {
        if (FContainer) FContainer->SetInnerControlMouseDown(false);
    });
    const TPoint p = ToContainer(X, Y);
    FContainer->InnerMouseDown(Button, Shift, p.X, p.Y);
}

void TcxBaseInnerTreeView::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    TTreeView::MouseMove(Shift, X, Y);
    if (!FContainer) return;
    const TPoint p = ToContainer(X, Y);
    FContainer->InnerMouseMove(Shift, p.X, p.Y);
}

void TcxBaseInnerTreeView::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    TTreeView::MouseUp(Button, Shift, X, Y);
    if (!FContainer) return;
    const TPoint p = ToContainer(X, Y);
    FContainer->InnerMouseUp(Button, Shift, p.X, p.Y);
}

void TcxBaseInnerTreeView::CMMouseEnter(TMessage& Message) {
    TTreeView::CMMouseEnter(Message);
    MouseEnterHook();
}

void TcxBaseInnerTreeView::CMMouseLeave(TMessage& Message) {
    TTreeView::CMMouseLeave(Message);
    MouseLeaveHook();
}

void TcxBaseInnerTreeView::MouseLeaveHook() {
    if (FContainer && !FContainer->IsDestroying()) FContainer->ShortRefreshContainer(true);
}

void TcxBaseInnerTreeView::PaintSizeGrip() {
    if (!FContainer) return;
    FContainer->PaintSizeGripArea(FContainer->SizeGripData().Visible ? FContainer->SizeGripData().Bounds : TRect{});
    // The library bars sit over the system ones: they are drawn again after the frame.
    for (IcxControlScrollBar* bar : {FContainer->HScrollBar(), FContainer->VScrollBar()})
        if (bar && bar->GetVisible())
            if (TControl* control = bar->GetControl()) control->Invalidate();
}

void TcxBaseInnerTreeView::WndProc(TMessage& Message) {
    if (FContainer && (Message.Msg == CN_KEYDOWN || Message.Msg == CN_SYSKEYDOWN)) {
        Message.Result = 0;
        FContainer->InnerMenuHandler(Message);
        if (Message.Result == 1) return;
    }
    if (FContainer && FContainer->InnerTreeViewWndProc(Message)) return;
    switch (Message.Msg) {
        case WM_GETDLGCODE:
            TTreeView::WndProc(Message);
            if (FContainer) {
                Message.Result |= cxViewContainer::innerViewWantsChars;
                if (GetKeyState(VK_CONTROL) >= 0) Message.Result |= cxViewContainer::innerViewWantsTab;
            }
            return;
        case WM_GESTURENOTIFY:
            Message.Result = DefWindowProc(Handle(), Message.Msg, Message.WParam, Message.LParam);
            return;
        case CM_WANTSPECIALKEY:
            // While a label is edited Enter and Escape end the edit: a dialog's default or
            // cancel button only gets them afterwards.
            if ((Message.WParam == VK_RETURN || Message.WParam == VK_ESCAPE) && HandleAllocated() && IsEditing()) {
                Message.Result = 1;
                return;
            }
            break;
        case WM_SETFOCUS:
        case WM_KILLFOCUS: {
            const bool fromContainer = Message.Msg == WM_SETFOCUS && FContainer && FContainer->HandleAllocated() &&
                                       reinterpret_cast<HWND>(Message.WParam) == FContainer->Handle();
            TTreeView::WndProc(Message);
            if (FContainer && !FContainer->IsDestroying() && !fromContainer) FContainer->InnerFocusChanged();
            return;
        }
        case WM_NCCALCSIZE:
            TTreeView::WndProc(Message);
            if (FContainer && AreLibraryScrollBarsUsed()) FContainer->InnerScrollBarsChanged();
            return;
        case WM_NCPAINT:
            if (FContainer && AreLibraryScrollBarsUsed()) {
                Message.Result = 1;
                PaintSizeGrip();
                return;
            }
            break;
        default: break;
    }
    TTreeView::WndProc(Message);
    if (!FContainer || !RecalculatesContainerScrollBarsAfter(Message.Msg)) return;
    FContainer->InnerScrollBarsChanged();
    if (Message.Msg == WM_WINDOWPOSCHANGED && FContainer->SizeGripData().Visible && HandleAllocated()) {
        TRect grip = FContainer->SizeGripData().Bounds;
        TRect window;
        GetWindowRect(Handle(), &window);
        OffsetRect(&grip, window.Left, window.Top);
        HRGN region = CreateRectRgnIndirect(&grip);
        SendMessage(Handle(), WM_NCPAINT, reinterpret_cast<WPARAM>(region), 0);
        DeleteObject(region);
    }
}

// ---- TcxTreeViewContainer

TcxTreeViewContainer::TcxTreeViewContainer(TComponent* AOwner, TcxInnerTreeViewFactory AFactory)
    : TcxCustomEditContainer(AOwner) {
    FInnerTreeView = AFactory ? AFactory(this) : new TcxBaseInnerTreeView(this);
    InitializeInnerTreeView();
    SetInnerControl(FInnerTreeView);
}

TcxTreeViewContainer::~TcxTreeViewContainer() {
    TcxBaseInnerTreeView* inner = FInnerTreeView;
    SetInnerControl(nullptr);
    FInnerTreeView = nullptr;
    delete inner;
}

TClass TcxTreeViewContainer::GetInnerTreeViewClass() { return TcxBaseInnerTreeView::StaticClass(); }

void TcxTreeViewContainer::InitializeInnerTreeView() {
    FInnerTreeView->SetParent(this);
    FInnerTreeView->SetContainer(this);
    FInnerTreeView->SetParentShowHint(false);
}

bool TcxTreeViewContainer::InnerTreeViewWndProc(TMessage& Message) {
    bool done = false;
    if (FOnInnerTreeViewWndProc) FOnInnerTreeViewWndProc(FInnerTreeView, Message, done);
    return done;
}

void TcxTreeViewContainer::WriteReadOnly(bool Value) { FInnerTreeView->SetReadOnly(Value); }

void TcxTreeViewContainer::HandleScroll(TScrollBarKind AScrollBarKind, WORD AScrollCode, Integer& AScrollPos) {
    if (!Enabled() || !FInnerTreeView || !FInnerTreeView->HandleAllocated()) return;
    HWND inner = FInnerTreeView->Handle();
    const bool horizontal = AScrollBarKind == sbHorizontal;
    IcxControlScrollBar* bar = horizontal ? HScrollBar() : VScrollBar();
    if (!horizontal && (AScrollCode == SB_THUMBPOSITION || AScrollCode == SB_THUMBTRACK)) {
        SCROLLINFO info;
        info.fMask = SIF_POS;
        info.nPos = AScrollPos;
        SetScrollInfo(inner, SB_VERT, &info, FALSE);
    }
    TMessage message{horizontal ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(AScrollCode, WORD(AScrollPos)),
                     reinterpret_cast<LPARAM>(cxViewContainer::ScrollBarWindow(bar)), 0};
    FInnerTreeView->TTreeView::DefaultHandler(message);
    AScrollPos = GetScrollPos(inner, horizontal ? SB_HORZ : SB_VERT);
    SetScrollBarsParameters(false);
}

void TcxTreeViewContainer::KeyDown(Word& Key, TShiftState Shift) {
    if (Key != VK_TAB || Shift.Contains(ssCtrl) || Shift.Contains(ssAlt)) {
        TcxCustomEditContainer::KeyDown(Key, Shift);
        return;
    }
    // The handlers hear the key; the inner view is no tab stop of its own, so the search
    // starts from the container and leaves it whichever way it goes.
    TcxControl::KeyDown(Key, Shift);
    if (Key != VK_TAB) return;
    Key = 0;
    if (TCustomForm* form = GetParentForm()) form->SelectNext(this, !Shift.Contains(ssShift), true);
}
