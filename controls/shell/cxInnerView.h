#pragma once
// What the inner tree and list views of containers share: their input handed to the container
// first (pointer positions in container coordinates), focus decided by the container, and the
// messages both answer alike. The bodies are in cxInnerViewImpl.h, instantiated once per view
// in the view's own source.

#include "controls/editors/cxEdit.h"
#include "platform/ui/ComCtrls.h"

#include <memory>

// Shared by the tree and list view containers.
namespace cxViewContainer {
// The inner views' answers to WM_GETDLGCODE: they take Tab only from the container's own
// rule, and every typed character.
inline constexpr LRESULT innerViewWantsTab = 0x2;
inline constexpr LRESULT innerViewWantsChars = 0x80;
// The window of one of the container's scroll bars, nil while it has none.
HWND ScrollBarWindow(IcxControlScrollBar* ABar);
}  // namespace cxViewContainer

// TView is the host view (tree or list), TContainer the container class that hosts it.
template <class TView, class TContainer>
class TcxContainerInnerView : public TView, public IcxContainerInnerControl {
public:
    explicit TcxContainerInnerView(TComponent* AOwner);
    ~TcxContainerInnerView() override;

    // The container decides: the inner view is focusable exactly when its container is.
    bool CanFocus() override;
    void DefaultHandler(TMessage& Message) override;
    void DragDrop(TObject* Source, Integer X, Integer Y) override;
    void DragOver(TObject* Source, Integer X, Integer Y, TDragState State, bool& Accept) override;

    TcxCanvas* cxCanvas() const { return FCanvas.get(); }
    TContainer* Container() const { return FContainer; }
    void SetContainer(TContainer* Value) { FContainer = Value; }

    // IcxContainerInnerControl
    TWinControl* GetControl() override { return this; }
    TcxContainer* GetControlContainer() override;

protected:
    void Click() override;
    void DblClick() override;
    bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    void KeyPress(Char& Key) override;
    void KeyUp(Word& Key, TShiftState Shift) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void CMMouseEnter(TMessage& Message) override;
    void CMMouseLeave(TMessage& Message) override;
    virtual void MouseEnterHook() {}
    virtual void MouseLeaveHook();

    // The first step of a view's WndProc: a key press offered to the container's menu first.
    // True when the menu took it and the message is done.
    bool ContainerMenuTookKey(TMessage& Message);
    // The messages both views answer alike (dialog codes, gestures, focus changes and the
    // non-client size under the library scroll bars). True when the message was answered.
    bool HandleSharedMessage(TMessage& Message);
    TPoint ToContainer(Integer X, Integer Y) const;

    TContainer* FContainer = nullptr;

private:
    std::unique_ptr<TControlCanvas> FHostCanvas;
    std::unique_ptr<TcxCanvas> FCanvas;
};

// The container side, shared by the tree and list containers: what the inner view hands over
// (public so the inner view reaches it), library scroll bars over an inner window of its own,
// and Tab leaving the container as a whole. It keeps no class information of its own, so a
// container's class parent stays TcxCustomEditContainer.
class TcxInnerViewContainer : public TcxCustomEditContainer {
public:
    explicit TcxInnerViewContainer(TComponent* AOwner) : TcxCustomEditContainer(AOwner) {}

    void InnerClick() { Click(); }
    void InnerDblClick() { DblClick(); }
    bool InnerMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
        return DoMouseWheel(Shift, WheelDelta, MousePos);
    }
    void InnerKeyDown(Word& Key, TShiftState Shift) { KeyDown(Key, Shift); }
    void InnerKeyPress(Char& Key) { KeyPress(Key); }
    void InnerKeyUp(Word& Key, TShiftState Shift) { KeyUp(Key, Shift); }
    void InnerMouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) { MouseDown(Button, Shift, X, Y); }
    void InnerMouseMove(TShiftState Shift, Integer X, Integer Y) { MouseMove(Shift, X, Y); }
    void InnerMouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) { MouseUp(Button, Shift, X, Y); }
    void InnerMenuHandler(TMessage& Message) { InnerControlMenuHandler(Message); }
    void InnerFocusChanged() { FocusChanged(); }
    void InnerScrollBarsChanged() { SetScrollBarsParameters(false); }

protected:
    bool UsesScrollBars() override { return true; }
    bool OwnsInnerHandle() override { return true; }
    // Tab and Shift+Tab go to the control after or before the container as a whole.
    void KeyDown(Word& Key, TShiftState Shift) override;
};
