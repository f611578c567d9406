// The inner tree view of containers and the tree container.

#include "controls/shell/cxTreeView.h"
#include "controls/shell/cxInnerViewImpl.h"

#include "platform/ui/Forms.h"
#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/Region.h"
#include "platform/win/Windows.h"

namespace {


// Lists the messages that can move the tree's scroll position or change its range. WndProc asks
// only after the tree has handled the message, so the container reads the new state.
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

// ---- TcxBaseInnerTreeView

template class TcxContainerInnerView<TTreeView, TcxTreeViewContainer>;

TcxBaseInnerTreeView::TcxBaseInnerTreeView(TComponent* AOwner)
    : TcxContainerInnerView<TTreeView, TcxTreeViewContainer>(AOwner) {}

void TcxBaseInnerTreeView::PaintSizeGrip() {
    if (!FContainer) return;
    // Without a visible grip an empty rectangle is passed, so the container's routine is still
    // called but gets no area for one.
    FContainer->PaintSizeGripArea(FContainer->SizeGripData().Visible ? FContainer->SizeGripData().Bounds : TRect{});
    // The library bars sit over the system ones: they are drawn again after the frame.
    for (IcxControlScrollBar* bar : {FContainer->HScrollBar(), FContainer->VScrollBar()})
        if (bar && bar->GetVisible())
            if (TControl* control = bar->GetControl()) control->Invalidate();
}

void TcxBaseInnerTreeView::PaintOffScreen() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(Handle(), &ps);
    // BeginPaint must be paired with EndPaint on every way out, including the early returns below,
    // or the paint cycle would stay open.
    auto done = Finally([&] { EndPaint(Handle(), &ps); });
    if (!dc) return;
    TRect client{};
    GetClientRect(Handle(), &client);
    // At least one pixel each way: a client area of 0 by 0 gives a 1 by 1 bitmap, so an empty
    // window does not look like a failed allocation.
    const int width = std::max<int>(client.Right, 1), height = std::max<int>(client.Bottom, 1);
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = memory ? CreateCompatibleBitmap(dc, width, height) : nullptr;
    if (!bitmap) {
        // No room for the bitmap: the rows are drawn on the window as they come.
        if (memory) DeleteDC(memory);
        TMessage print{WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND, 0};
        DefaultHandler(print);
        return;
    }
    HGDIOBJ former = SelectObject(memory, bitmap);
    // The control draws background and rows into the memory bitmap, and the window then receives
    // them in a single copy.
    TMessage print{WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT | PRF_ERASEBKGND, 0};
    DefaultHandler(print);
    BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
    // The former bitmap goes back first, because GDI does not delete a bitmap that is still
    // selected into a device context.
    SelectObject(memory, former);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

// Returns true when the press has been used up by a drag; WndProc then drops the message and the
// tree never sees it. False leaves the press to the normal handling.
bool TcxBaseInnerTreeView::StartContainerDrag(TMessage& Message) {
    if (!FContainer || FContainer->DragMode() != dmAutomatic || FContainer->ComponentState().Contains(csDesigning))
        return false;
    // Docking drags the whole control from wherever it is pressed.
    if (FContainer->DragKind() == dkDock) {
        FContainer->BeginDrag(false);
        return true;
    }
    // Otherwise a drag starts from a node: the press selects it as the host's would, and the
    // drag carries it as the selected node. A press beside the nodes is the host's own.
    TVHITTESTINFO hit;
    hit.pt = {GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
    auto item = reinterpret_cast<HTREEITEM>(SendMessage(Handle(), TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    // The flag test matters because the hit test can return an item for a press beside its label
    // too. Only the icon, label and state icon count, so the expand button still works as usual.
    TTreeNode* node = (hit.flags & TVHT_ONITEM) ? Items()->GetNode(item) : nullptr;
    if (!node) return false;
    // The press will not reach the tree, so the focus and selection it would have brought are set
    // here, before the drag begins.
    if (!Focused() && CanFocus()) SetFocus();
    SetSelected(node);
    FContainer->BeginDrag(false);
    return true;
}

// The order is fixed: menu keys, the container's hook, drags, off-screen painting, shared
// messages, and last the tree itself. Whatever returns early also skips the scroll bar update at
// the end.
void TcxBaseInnerTreeView::WndProc(TMessage& Message) {
    if (ContainerMenuTookKey(Message)) return;
    if (FContainer && FContainer->InnerTreeViewWndProc(Message)) return;
    if ((Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK) && StartContainerDrag(Message)) return;
    if (DoubleBuffered() && HandleAllocated()) {
        // The paint draws the background with the rows off screen: erasing the window first
        // would show it bare until the copy comes.
        if (Message.Msg == WM_ERASEBKGND) {
            Message.Result = 1;
            return;
        }
        // A nonzero WParam means the caller supplies a device context to draw into, so that paint
        // takes the normal route instead of BeginPaint.
        if (Message.Msg == WM_PAINT && Message.WParam == 0) {
            PaintOffScreen();
            Message.Result = 0;
            return;
        }
    }
    if (HandleSharedMessage(Message)) return;
    switch (Message.Msg) {
        case CM_WANTSPECIALKEY:
            // While a label is edited Enter and Escape end the edit: a dialog's default or
            // cancel button only gets them afterwards.
            if ((Message.WParam == VK_RETURN || Message.WParam == VK_ESCAPE) && HandleAllocated() && IsEditing()) {
                Message.Result = 1;
                return;
            }
            break;
        case WM_NCPAINT:
            // With library bars in use the system's frame painting is held back, as it would draw
            // the system bars; only the grip and the library bars are drawn.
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
    // After a move or resize the grip is repainted. WM_NCPAINT takes its region in screen
    // coordinates, so a grip at 100,80 in a window at 300,200 becomes 400,280. The message comes
    // back through this method, and being sent, it is done before the region is deleted.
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
    : TcxInnerViewContainer(AOwner) {
    // The factory runs while only this base part of the container is built, so it must not rely on
    // members of a derived class.
    FInnerTreeView = AFactory ? AFactory(this) : new TcxBaseInnerTreeView(this);
    InitializeInnerTreeView();
    SetInnerControl(FInnerTreeView);
}

TcxTreeViewContainer::~TcxTreeViewContainer() {
    // The view is detached and the field cleared before the delete, so nothing reached during its
    // destruction finds a half-destroyed tree through the container.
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
    // Without a handler done stays false and the inner tree processes the message itself.
    if (FOnInnerTreeViewWndProc) FOnInnerTreeViewWndProc(FInnerTreeView, Message, done);
    return done;
}

void TcxTreeViewContainer::WriteReadOnly(bool Value) { FInnerTreeView->SetReadOnly(Value); }

void TcxTreeViewContainer::HandleScroll(TScrollBarKind AScrollBarKind, WORD AScrollCode, Integer& AScrollPos) {
    if (!Enabled() || !FInnerTreeView || !FInnerTreeView->HandleAllocated()) return;
    HWND inner = FInnerTreeView->Handle();
    const bool horizontal = AScrollBarKind == sbHorizontal;
    IcxControlScrollBar* bar = horizontal ? HScrollBar() : VScrollBar();
    // The message has only 16 bits for the position, so 70000 would arrive as 4464. The full value
    // is therefore stored in the window's vertical bar first, without redrawing it.
    if (!horizontal && (AScrollCode == SB_THUMBPOSITION || AScrollCode == SB_THUMBTRACK)) {
        SCROLLINFO info;
        info.fMask = SIF_POS;
        info.nPos = AScrollPos;
        SetScrollInfo(inner, SB_VERT, &info, FALSE);
    }
    TMessage message{horizontal ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(AScrollCode, WORD(AScrollPos)),
                     reinterpret_cast<LPARAM>(cxViewContainer::ScrollBarWindow(bar)), 0};
    // Goes straight to the default handler, past the inner WndProc and its own scroll bar update;
    // the bars are refreshed below instead.
    FInnerTreeView->TTreeView::DefaultHandler(message);
    // The tree decides where it really stops, so the position is read back and returned to the
    // caller's bar through the reference.
    AScrollPos = GetScrollPos(inner, horizontal ? SB_HORZ : SB_VERT);
    SetScrollBarsParameters(false);
}
