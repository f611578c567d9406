// The container side shared by the tree and list containers.

#include "controls/shell/cxInnerView.h"

#include "platform/ui/Forms.h"
#include "platform/win/Input.h"
#include "platform/win/Windows.h"

HWND cxViewContainer::ScrollBarWindow(IcxControlScrollBar* ABar) {
    auto* control = ABar ? dynamic_cast<TWinControl*>(ABar->GetControl()) : nullptr;
    return control && control->HandleAllocated() ? control->Handle() : nullptr;
}

void TcxInnerViewContainer::KeyDown(Word& Key, TShiftState Shift) {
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
