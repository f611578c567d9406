// The base control in the framework's drag and drop: an automatic drag waits until the
// pointer really leaves the pressed square, the control makes its own drag object (the copy
// cursor while Ctrl is held) and its own drag images.

#include "controls/lookandfeel/cxControls.h"

#include <optional>

namespace {

TDragObject* cxDragObjectOverControls = nullptr;

bool IsDragDetectEndingButton(UINT Msg) {
    return Msg == WM_LBUTTONUP || Msg == WM_RBUTTONUP || Msg == WM_MBUTTONUP;
}

// The point of a mouse message read as unsigned, so a point left of or above the window lies
// far outside any square around a point inside it.
TPoint UnsignedMessagePoint(HWND AWindow, LPARAM AParam) {
    TPoint p{static_cast<Integer>(LOWORD(AParam)), static_cast<Integer>(HIWORD(AParam))};
    ClientToScreen(AWindow, &p);
    return p;
}

}  // namespace

TDragObject* GetDragObject() { return cxDragObjectOverControls; }

TcxDragDetect DetectDragStart(HWND AWindow, const TPoint& AScreenPoint) {
    const Integer threshold = Mouse()->DragThreshold();
    const TRect square{AScreenPoint.X - threshold, AScreenPoint.Y - threshold, AScreenPoint.X + threshold,
                       AScreenPoint.Y + threshold};
    SetCapture(AWindow);
    auto release = Finally([AWindow] {
        if (GetCapture() == AWindow) ReleaseCapture();
    });
    MSG msg;
    while (GetCapture() == AWindow) {
        BOOL got = GetMessage(&msg, nullptr, 0, 0);
        if (got == -1) return ddCancelled;
        if (got == 0) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return ddCancelled;
        }
        std::optional<TcxDragDetect> outcome;
        if ((msg.message == WM_KEYDOWN || msg.message == WM_KEYUP) && msg.wParam == VK_ESCAPE)
            outcome = ddCancelled;
        else if (msg.message == WM_MOUSEMOVE && msg.hwnd == AWindow) {
            TPoint p = UnsignedMessagePoint(AWindow, msg.lParam);
            if (!PtInRect(&square, p)) outcome = ddMovedOut;
        } else if (IsDragDetectEndingButton(msg.message))
            outcome = ddReleased;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        if (outcome) return *outcome;
    }
    return ddCancelled;
}

// ---- TcxDragControlObject

TCursor TcxDragControlObject::GetDragCursor(bool Accepted, Integer X, Integer Y) {
    auto* control = dynamic_cast<TcxControl*>(Control());
    if (Accepted && control && control->IsCopyDragDrop()) return crcxDragCopy;
    return TDragControlObject::GetDragCursor(Accepted, X, Y);
}

void TcxDragControlObject::Finished(TObject* Target, Integer X, Integer Y, bool Accepted) {
    std::unique_ptr<TcxDragControlObject> self(this);
    if (cxDragObjectOverControls == this) cxDragObjectOverControls = nullptr;
    TDragControlObject::Finished(Target, X, Y, Accepted);
}

// ---- TcxControl

bool TcxControl::IsCopyDragDrop() { return GetAsyncKeyState(VK_CONTROL) < 0; }

TClass TcxControl::ReadDragObjectClass() { return TcxDragControlObject::StaticClass(); }

TClass TcxControl::ReadDragImagesClass() { return TcxDragImageList::StaticClass(); }

void TcxControl::StartFrameworkDragOnPress(Integer X, Integer Y) {
    if (DragMode() != dmAutomatic || !MouseCapture()) return;
    if (IsDesigning() && !AllowDesignTimeDrag(X, Y)) return;
    if (!CanBeginFrameworkDrag(X, Y)) return;
    const TcxDragDetect outcome = DetectDragStart(Handle(), ClientToScreen({X, Y}));
    // Only a release that ended the wait came back to the control; Escape (or another
    // window taking the mouse) ends the press here, and a drag takes it over below.
    if (outcome != ddReleased) FMouseButtonPressed = false;
    if (outcome == ddMovedOut) BeginDrag(true, -1);
}

void TcxControl::DoStartDrag(TDragObject*& DragObject) {
    // The release goes to the drag from now on, never to the control.
    FMouseButtonPressed = false;
    Update();
    TCustomControl::DoStartDrag(DragObject);
    if (!DragObject) DragObject = ReadDragObjectClass()->Create<TDragObject>(this);
    if (!StartDrag(DragObject)) {
        delete DragObject;
        DragObject = nullptr;
        CancelDrag();
    }
}

void TcxControl::DoEndDrag(TObject* Target, Integer X, Integer Y) {
    TCustomControl::DoEndDrag(Target, X, Y);
    FDragImages.reset();
}

void TcxControl::DragOver(TObject* Source, Integer X, Integer Y, TDragState State, bool& Accept) {
    if (auto* dragObject = dynamic_cast<TDragObject*>(Source))
        cxDragObjectOverControls = State == dsDragLeave ? nullptr : dragObject;
    TCustomControl::DragOver(Source, X, Y, State, Accept);
}

TDragImageList* TcxControl::GetDragImages() {
    if (!HasDragImages()) return nullptr;
    if (!FDragImages) {
        FDragImages.reset(ReadDragImagesClass()->Create<TcxDragImageList>(nullptr));
        InitDragImages(FDragImages.get());
    }
    return FDragImages->Count() > 0 ? FDragImages.get() : nullptr;
}

void TcxControl::InitDragImages(TcxDragImageList* AList) {
    TSize size;
    ReadDragImagesSize(size);
    AList->SetSize(size.cx, size.cy);
    if (size.cx == 0 || size.cy == 0) return;
    TBitmap bitmap;
    bitmap.SetSize(size.cx, size.cy);
    TcxCanvas canvas(bitmap.Canvas());
    DrawDragImage(&canvas, TRect{0, 0, size.cx, size.cy});
    AList->AddMasked(&bitmap, bitmap.TransparentColor());
}
