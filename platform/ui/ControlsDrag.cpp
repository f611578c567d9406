// Dragging controls: one drag at a time, driven by the mouse messages of a hidden window that
// holds the capture. The drag becomes active at once or after the threshold; from then on the
// control under the pointer hears it enter, move and leave through CM_DRAG, and the leave at
// the release decides whether the drop is taken.

#include "platform/ui/Controls.h"

#include "platform/ui/Forms.h"
#include "platform/ui/ImgList.h"

#include <cstdlib>

namespace {

struct TControlDragSession {
    TControl* control = nullptr;
    TDragObject* object = nullptr;
    bool internalObject = false;  // made by the drag itself, freed when it ends
    HWND capture = nullptr;
    TPoint startPos{};
    Integer threshold = 0;
    bool active = false;
    TDragImageList* images = nullptr;  // images that began dragging, ended with the drag
    HCURSOR savedCursor = nullptr;
};

TControlDragSession& ControlDragSession() {
    static auto& session = *new TControlDragSession;  // never destroyed: exit handlers may still use it
    return session;
}

LRESULT SendControlDragMessage(TDragMessage Msg, TDragObject* Source, TObject* Target, TPoint Pos) {
    auto* control = dynamic_cast<TControl*>(Target);
    if (!control) return 0;
    TDragRec rec{Pos, Source, Target};
    return control->Perform(CM_DRAG, static_cast<WPARAM>(Msg), reinterpret_cast<LPARAM>(&rec));
}

// Asks the current target; false without one.
bool AskDragTarget(TDragMessage Msg) {
    TDragObject* object = ControlDragSession().object;
    if (!object || !object->DragTarget()) return false;
    return SendControlDragMessage(Msg, object, object->DragTarget(), object->DragPos()) != 0;
}

bool DragThresholdCrossed(TPoint Pos) {
    const auto& s = ControlDragSession();
    return std::abs(Pos.X - s.startPos.X) >= s.threshold || std::abs(Pos.Y - s.startPos.Y) >= s.threshold;
}

void BeginDragImages(TPoint Pos) {
    auto& s = ControlDragSession();
    TDragImageList* images = s.object->GetDragImages();
    if (images && images->BeginDrag(GetDesktopWindow(), Pos.X, Pos.Y)) s.images = images;
}

// The images show only over targets that display them.
void MoveDragImages(TPoint Pos, TControl* Target) {
    auto& s = ControlDragSession();
    if (!s.images) return;
    if (Target && Target->ControlStyle().Contains(csDisplayDragImage))
        s.object->ShowDragImage();
    else
        s.object->HideDragImage();
    s.images->DragMove(Pos.X, Pos.Y);
}

void DragControlTo(TPoint Pos) {
    auto& s = ControlDragSession();
    TDragObject* object = s.object;
    if (!object || object->Cancelling()) return;
    if (!s.active) {
        if (!DragThresholdCrossed(Pos)) return;
        s.active = true;
        BeginDragImages(Pos);
    }
    // A dock drag is over dock sites only.
    TControl* target = dynamic_cast<TDragDockObject*>(object) ? FindDockSite(Pos) : FindDragTarget(Pos, false);
    if (target != object->DragTarget()) {
        AskDragTarget(dmDragLeave);
        if (s.object != object) return;
        object->SetDragTarget(target);
        auto* windowed = dynamic_cast<TWinControl*>(target);
        object->SetDragHandle(windowed && windowed->HandleAllocated() ? windowed->Handle() : nullptr);
        object->SetDragPos(Pos);
        AskDragTarget(dmDragEnter);
        if (s.object != object) return;
    }
    object->SetDragPos(Pos);
    target = dynamic_cast<TControl*>(object->DragTarget());
    if (target) object->SetDragTargetPos(target->ScreenToClient(Pos));
    bool accepted = AskDragTarget(dmDragMove);
    if (s.object != object) return;
    TCursor cursor = object->GetDragCursor(accepted, Pos.X, Pos.Y);
    MoveDragImages(Pos, target);
    SetCursor(Screen ? Screen->Cursors(cursor) : nullptr);
}

void ReleaseDragCapture() {
    auto& s = ControlDragSession();
    HWND capture = s.capture;
    s.capture = nullptr;
    if (!capture) return;
    if (GetCapture() == capture) ReleaseCapture();
    DeallocateHWnd(capture);
}

void EndDragImages() {
    auto& s = ControlDragSession();
    if (s.images) s.images->EndDrag();
    s.images = nullptr;
}

// The target always hears the drag leave, so what it marked on entering goes; the drop needs
// a release over a target that accepts at that leave.
void FinishControlDrag(bool Drop) {
    auto& s = ControlDragSession();
    TDragObject* object = s.object;
    if (!object || object->Cancelling()) return;
    const bool internal = s.internalObject;
    object->SetCancelling(true);
    object->SetDropped(Drop);
    bool accepted = false;
    TObject* target = nullptr;
    TPoint targetPos{};
    // Last: a failing handler must not keep the drag's own object alive.
    auto release = Finally([&] {
        if (internal) delete object;
    });
    {
        auto reset = Finally([&] {
            if (ControlDragSession().object != object) return;
            HCURSOR saved = s.savedCursor;
            s = TControlDragSession{};
            SetCursor(saved);
        });
        ReleaseDragCapture();
        EndDragImages();
        target = s.active ? object->DragTarget() : nullptr;
        targetPos = dynamic_cast<TControl*>(target) ? object->DragTargetPos() : object->DragPos();
        if (target) accepted = AskDragTarget(dmDragLeave) && Drop;
        if (!accepted) {
            object->SetDragPos({0, 0});
            targetPos = {0, 0};
        }
        if (target) SendControlDragMessage(accepted ? dmDragDrop : dmDragCancel, object, target, object->DragPos());
    }
    object->Finished(target, targetPos.X, targetPos.Y, accepted);
}

void ControlDragCaptureProc(TMessage& Message) {
    auto& s = ControlDragSession();
    switch (Message.Msg) {
    case WM_MOUSEMOVE: {
        TPoint p = MessagePoint(Message);
        if (s.capture) ClientToScreen(s.capture, &p);
        DragControlTo(p);
        break;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: FinishControlDrag(true); break;
    case WM_CAPTURECHANGED: FinishControlDrag(false); break;
    case WM_KEYDOWN:
    case CN_KEYDOWN:
    case WM_KEYUP:
    case CN_KEYUP:
        if (Message.WParam == VK_ESCAPE) {
            if (Message.Msg == WM_KEYDOWN || Message.Msg == CN_KEYDOWN) FinishControlDrag(false);
            Message.Result = 1;
        } else if (Message.WParam == VK_CONTROL && s.object) {
            // Ctrl may change what the target offers (a copy instead of a move).
            DragControlTo(s.object->DragPos());
        }
        break;
    default:
        if (s.capture) Message.Result = DefWindowProc(s.capture, Message.Msg, Message.WParam, Message.LParam);
        break;
    }
}

void InitControlDrag(TDragObject* Object, bool Immediate, Integer Threshold) {
    auto& s = ControlDragSession();
    s.object = Object;
    Object->SetDragTarget(nullptr);
    TPoint pos = Mouse()->CursorPos();
    s.startPos = pos;
    Object->SetDragPos(pos);
    s.savedCursor = GetCursor();
    s.threshold = Threshold;
    s.active = false;
    s.capture = AllocateHWnd(ControlDragCaptureProc);
    SetCapture(s.capture);
    if (Immediate) {
        s.active = true;
        BeginDragImages(pos);
        DragControlTo(pos);
    }
}

}  // namespace

// ---- Drag objects

TCursor TDragObject::GetDragCursor(bool Accepted, Integer, Integer) { return Accepted ? crDrag : crNoDrop; }

void TDragObject::HideDragImage() {
    if (TDragImageList* images = GetDragImages()) images->HideDragImage();
}

void TDragObject::ShowDragImage() {
    if (TDragImageList* images = GetDragImages()) images->ShowDragImage();
}

void TBaseDragControlObject::Finished(TObject* Target, Integer X, Integer Y, bool Accepted) {
    if (!Accepted) {
        if (control_) control_->DragCanceled();
        Target = nullptr;
    }
    EndDrag(Target, X, Y);
}

void TBaseDragControlObject::EndDrag(TObject* Target, Integer X, Integer Y) {
    if (control_) control_->DoEndDrag(Target, X, Y);
}

TCursor TDragControlObject::GetDragCursor(bool Accepted, Integer X, Integer Y) {
    if (Accepted && Control()) return Control()->DragCursor();
    return TBaseDragControlObject::GetDragCursor(Accepted, X, Y);
}

TDragImageList* TDragControlObject::GetDragImages() { return Control() ? Control()->GetDragImages() : nullptr; }

void CancelDrag() {
    auto& s = ControlDragSession();
    if (s.object)
        FinishControlDrag(false);
    else
        s.control = nullptr;
}

TDragObject* ActiveDragObject() { return ControlDragSession().object; }

HWND DragCaptureWindow() { return ControlDragSession().capture; }

// A control that goes stops its own drag and stops being a target.
void ForgetDraggedControl(TControl* Control) {
    auto& s = ControlDragSession();
    if (s.control == Control) CancelDrag();
    if (s.object && s.object->DragTarget() == Control) {
        s.object->SetDragTarget(nullptr);
        s.object->SetDragHandle(nullptr);
    }
    if (auto* owned = dynamic_cast<TBaseDragControlObject*>(s.object); owned && owned->Control() == Control)
        owned->SetControl(nullptr);
}

// ---- TControl

void TControl::BeginDrag(bool Immediate, Integer Threshold) {
    auto& s = ControlDragSession();
    if (s.control || s.object) return;
    // A press in progress ends first: the drag takes the capture from here on.
    if (controlState_.Contains(csLButtonDown)) {
        TPoint p = ScreenToClient(Mouse()->CursorPos());
        Perform(WM_LBUTTONUP, 0, PointToLParam(p));
    }
    if (Threshold < 0) Threshold = Mouse()->DragThreshold();
    s.control = this;
    TDragObject* object = nullptr;
    try {
        if (dragKind_ == dkDock) {
            TDragDockObject* dock = nullptr;
            DoStartDock(dock);
            object = dock;
        } else {
            DoStartDrag(object);
        }
    } catch (...) {
        s.control = nullptr;
        throw;
    }
    if (s.control != this) return;  // cancelled while starting
    if (!object) {
        if (dragKind_ == dkDock)
            object = new TDragDockObject(this);
        else
            object = new TDragControlObject(this);
        s.internalObject = true;
    }
    InitControlDrag(object, Immediate, Threshold);
}

void TControl::EndDrag(bool Drop) {
    if (Dragging()) FinishControlDrag(Drop);
}

bool TControl::Dragging() const { return ControlDragSession().control == this; }

void TControl::BeginAutoDrag() { BeginDrag(Mouse()->DragImmediate(), Mouse()->DragThreshold()); }

void TControl::DoStartDrag(TDragObject*& DragObject) {
    if (onStartDrag_) onStartDrag_(this, DragObject);
}

void TControl::DoEndDrag(TObject* Target, Integer X, Integer Y) {
    if (onEndDrag_) onEndDrag_(this, Target, X, Y);
}

void TControl::DragOver(TObject* Source, Integer X, Integer Y, TDragState State, bool& Accept) {
    Accept = static_cast<bool>(onDragOver_);
    if (onDragOver_) onDragOver_(this, Source, X, Y, State, Accept);
}

void TControl::DragDrop(TObject* Source, Integer X, Integer Y) {
    if (onDragDrop_) onDragDrop_(this, Source, X, Y);
}

// Handlers see the dragged control itself when the drag made its own object, and the drag
// object when someone handed one over.
void TControl::CMDrag(TMessage& Message) {
    auto* rec = reinterpret_cast<TDragRec*>(Message.LParam);
    if (!rec) return;
    if (auto* dock = dynamic_cast<TDragDockObject*>(rec->Source)) {
        // A dock drag asks the site whether it takes the control, and a drop docks it.
        auto* site = dynamic_cast<TWinControl*>(this);
        if (!site) return;
        TPoint p = ScreenToClient(rec->Pos);
        switch (static_cast<TDragMessage>(Message.WParam)) {
        case dmDragEnter:
        case dmDragLeave:
        case dmDragMove: {
            bool accept = false;
            site->DockOver(dock, p.X, p.Y, static_cast<TDragState>(Message.WParam), accept);
            dock->SetDockSite(accept ? site : nullptr);
            Message.Result = accept ? 1 : 0;
            break;
        }
        case dmDragDrop: site->DockDrop(dock, p.X, p.Y); break;
        case dmFindTarget: Message.Result = reinterpret_cast<LRESULT>(this); break;
        case dmDragCancel: break;
        }
        return;
    }
    TObject* source = rec->Source;
    const auto& s = ControlDragSession();
    if (s.internalObject && rec->Source == s.object)
        if (auto* controlObject = dynamic_cast<TBaseDragControlObject*>(rec->Source)) source = controlObject->Control();
    TPoint p = ScreenToClient(rec->Pos);
    switch (static_cast<TDragMessage>(Message.WParam)) {
    case dmDragEnter:
    case dmDragLeave:
    case dmDragMove: {
        bool accept = false;
        DragOver(source, p.X, p.Y, static_cast<TDragState>(Message.WParam), accept);
        Message.Result = accept ? 1 : 0;
        break;
    }
    case dmDragDrop: DragDrop(source, p.X, p.Y); break;
    case dmFindTarget: Message.Result = reinterpret_cast<LRESULT>(this); break;
    case dmDragCancel: break;
    }
}
