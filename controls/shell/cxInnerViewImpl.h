/*
 * Puts a container between an embedded host view and its input, focus and window messages. Keys
 * and the wheel reach the container first and the host view gets what is left, while clicks, mouse
 * buttons and moves run in the host view first and are then repeated to the container. The
 * container link is set after construction and can be null, so forwarding code tests it before
 * use. A view's own WndProc calls ContainerMenuTookKey, then HandleSharedMessage, and goes on only
 * when both return false.
 */
#pragma once
// The bodies of TcxContainerInnerView; only the sources that instantiate it include this.

#include "controls/shell/cxInnerView.h"

#include "platform/win/Input.h"
#include "platform/win/Windows.h"

template <class TView, class TContainer>
TcxContainerInnerView<TView, TContainer>::TcxContainerInnerView(TComponent* AOwner) : TView(AOwner) {
    // The style set is read, extended and written back, which keeps the flags the host view has
    // set. With csDoubleClicks a second press arrives as DblClick, which is then passed to the
    // container.
    TControlStyle style = this->ControlStyle();
    style.Include(csDoubleClicks);
    this->SetControlStyle(style);
    this->SetParentFont(true);
    // The container is the tab stop: Tab moves between containers, never into an inner view.
    this->SetTabStop(false);
    FHostCanvas = std::make_unique<TControlCanvas>();
    FHostCanvas->SetControl(this);
    // The wrapper holds a plain pointer to the host canvas, so the host canvas is made first.
    FCanvas = std::make_unique<TcxCanvas>(FHostCanvas.get());
}

template <class TView, class TContainer>
TcxContainerInnerView<TView, TContainer>::~TcxContainerInnerView() {
    // Reverse order of creation: the wrapper goes while the canvas it points to still exists.
    FCanvas.reset();
    FHostCanvas.reset();
}

template <class TView, class TContainer>
TcxContainer* TcxContainerInnerView<TView, TContainer>::GetControlContainer() {
    return FContainer;
}

template <class TView, class TContainer>
bool TcxContainerInnerView<TView, TContainer>::CanFocus() {
    return FContainer ? FContainer->CanFocus() : TView::CanFocus();
}

template <class TView, class TContainer>
void TcxContainerInnerView<TView, TContainer>::DefaultHandler(TMessage& Message) {
    // True from the container means it has dealt with the message, and the host view's default
    // handling is skipped.
    if (FContainer && FContainer->InnerControlDefaultHandler(Message)) return;
    TView::DefaultHandler(Message);
}

template <class TView, class TContainer>
TPoint TcxContainerInnerView<TView, TContainer>::ToContainer(Integer X, Integer Y) const {
    // Left and Top are the view's offset inside its parent: with the view at (2, 3), the point
    // (10, 20) becomes (12, 23).
    return TPoint{X + this->Left(), Y + this->Top()};
}

template <class TView, class TContainer>
void TcxContainerInnerView<TView, TContainer>::DragDrop(TObject* Source, Integer X, Integer Y) {
    // The drop is the container's alone; the host view's own DragDrop is not called, and without a
    // container nothing happens.
    if (!FContainer) return;
    const TPoint p = ToContainer(X, Y);
    FContainer->DragDrop(Source, p.X, p.Y);
}

template <class TView, class TContainer>
void TcxContainerInnerView<TView, TContainer>::DragOver(TObject* Source, Integer X, Integer Y, TDragState State,
                                                        bool& Accept) {
    // Without a container Accept keeps the value the caller put in it.
    if (!FContainer) return;
    const TPoint p = ToContainer(X, Y);
    FContainer->DragOver(Source, p.X, p.Y, State, Accept);
}

template <class TView, class TContainer>
void TcxContainerInnerView<TView, TContainer>::Click() {
    TView::Click();
    if (FContainer) FContainer->InnerClick();
}

template <class TView, class TContainer>
void TcxContainerInnerView<TView, TContainer>::DblClick() {
    TView::DblClick();
    if (FContainer) FContainer->InnerDblClick();
}

template <class TView, class TContainer>
bool TcxContainerInnerView<TView, TContainer>::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
    if (FContainer && FContainer->InnerMouseWheel(Shift, WheelDelta, MousePos)) return true;
    return TView::DoMouseWheel(Shift, WheelDelta, MousePos);
}

template <class TView, class TContainer>
void TcxContainerInnerView<TView, TContainer>::KeyDown(Word& Key, TShiftState Shift) {
    // Key is passed by reference, so the container can consume it by setting it to 0. That is how
    // Tab, once it has moved the focus, stays hidden from the host view.
    if (FContainer) FContainer->InnerKeyDown(Key, Shift);
    if (Key != 0) TView::KeyDown(Key, Shift);
}

// Tab belongs to the dialog around the container, never to the host view's handling.
template <class TView, class TContainer>
void TcxContainerInnerView<TView, TContainer>::KeyPress(Char& Key) {
    if (Key == VK_TAB) Key = 0;
    if (FContainer && Key != 0) FContainer->InnerKeyPress(Key);
    // Return is dropped only after the container has heard it, so its handlers get the key and the
    // host view does not.
    if (Key == VK_RETURN) Key = 0;
    if (Key != 0) TView::KeyPress(Key);
}

template <class TView, class TContainer>
void TcxContainerInnerView<TView, TContainer>::KeyUp(Word& Key, TShiftState Shift) {
    if (Key == VK_TAB) Key = 0;
    // Unlike in KeyPress, the container is still called for Tab here, but with Key already 0.
    if (FContainer) FContainer->InnerKeyUp(Key, Shift);
    if (Key != 0) TView::KeyUp(Key, Shift);
}

template <class TView, class TContainer>
void TcxContainerInnerView<TView, TContainer>::MouseDown(TMouseButton Button, TShiftState Shift, Integer X,
                                                         Integer Y) {
    TView::MouseDown(Button, Shift, X, Y);
    if (!FContainer) return;
    FContainer->SetInnerControlMouseDown(true);
    // The flag stays up while the container's handler runs and is cleared when the scope ends. The
    // guard tests FContainer again because that handler may have cut the link.
    TScopeGuard done([this] {
        if (FContainer) FContainer->SetInnerControlMouseDown(false);
    });
    const TPoint p = ToContainer(X, Y);
    FContainer->InnerMouseDown(Button, Shift, p.X, p.Y);
}

template <class TView, class TContainer>
void TcxContainerInnerView<TView, TContainer>::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    TView::MouseMove(Shift, X, Y);
    if (!FContainer) return;
    const TPoint p = ToContainer(X, Y);
    FContainer->InnerMouseMove(Shift, p.X, p.Y);
}

template <class TView, class TContainer>
void TcxContainerInnerView<TView, TContainer>::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    TView::MouseUp(Button, Shift, X, Y);
    if (!FContainer) return;
    const TPoint p = ToContainer(X, Y);
    FContainer->InnerMouseUp(Button, Shift, p.X, p.Y);
}

template <class TView, class TContainer>
void TcxContainerInnerView<TView, TContainer>::CMMouseEnter(TMessage& Message) {
    TView::CMMouseEnter(Message);
    MouseEnterHook();
}

template <class TView, class TContainer>
void TcxContainerInnerView<TView, TContainer>::CMMouseLeave(TMessage& Message) {
    TView::CMMouseLeave(Message);
    MouseLeaveHook();
}

template <class TView, class TContainer>
void TcxContainerInnerView<TView, TContainer>::MouseLeaveHook() {
    if (FContainer && !FContainer->IsDestroying()) FContainer->ShortRefreshContainer(true);
}

template <class TView, class TContainer>
bool TcxContainerInnerView<TView, TContainer>::ContainerMenuTookKey(TMessage& Message) {
    if (!FContainer || (Message.Msg != CN_KEYDOWN && Message.Msg != CN_SYSKEYDOWN)) return false;
    // Cleared first because 1 is read below as "the menu took it"; an old value in Result would
    // otherwise swallow the key.
    Message.Result = 0;
    FContainer->InnerMenuHandler(Message);
    return Message.Result == 1;
}

template <class TView, class TContainer>
bool TcxContainerInnerView<TView, TContainer>::HandleSharedMessage(TMessage& Message) {
    switch (Message.Msg) {
        case WM_GETDLGCODE:
            TView::WndProc(Message);
            if (FContainer) {
                Message.Result |= cxViewContainer::innerViewWantsChars;
                // GetKeyState is negative while the key is down, so Tab is claimed only without
                // Ctrl, and Ctrl+Tab is left to the dialog.
                if (GetKeyState(VK_CONTROL) >= 0) Message.Result |= cxViewContainer::innerViewWantsTab;
            }
            return true;
        case WM_GESTURENOTIFY:
            Message.Result = DefWindowProc(this->Handle(), Message.Msg, Message.WParam, Message.LParam);
            return true;
        case WM_SETFOCUS:
        case WM_KILLFOCUS: {
            // For WM_SETFOCUS, WParam is the window losing the focus. When that is the container
            // itself, the focus has only moved inward and no change is reported. HandleAllocated
            // is tested before Handle is asked for.
            const bool fromContainer = Message.Msg == WM_SETFOCUS && FContainer && FContainer->HandleAllocated() &&
                                       reinterpret_cast<HWND>(Message.WParam) == FContainer->Handle();
            TView::WndProc(Message);
            if (FContainer && !FContainer->IsDestroying() && !fromContainer) FContainer->InnerFocusChanged();
            return true;
        }
        case WM_NCCALCSIZE:
            // The host view works out its client area first, and the library scroll bars are then
            // set up again for the result.
            TView::WndProc(Message);
            if (FContainer && AreLibraryScrollBarsUsed()) FContainer->InnerScrollBarsChanged();
            return true;
        default: return false;
    }
}
