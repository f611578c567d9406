#pragma once
// What drop-down windows and their editors agree on: the owner's close-up call and the
// private messages of the grid library's drop-downs.

#include "platform/rtl/Interfaces.h"
#include "platform/win/Messages.h"

// Sent to a placed drop-down with the side it extends to (a TSizeGripChangePosition) in wParam.
constexpr UINT WM_SIZEGRIPPOSITION = WM_USER + 100;
// Posted by a drop-down to itself when it must close without accepting.
constexpr UINT WM_CLOSEUPPOPUP = WM_USER + 101;

// Implemented by the editor that owns a drop-down: the drop-down calls it when it must close.
class IDropDownCloseUpEh : public virtual IInterface {
    QV_INTERFACE(IDropDownCloseUpEh, "{B64255B5-386A-4524-8BC7-7F49DDB410F4}")
public:
    virtual void CloseUp(bool Accept) = 0;
};

// Asks Owner to close its drop-down, when the owner knows how.
inline void CloseUpThroughOwner(TObject* Owner, bool Accept) {
    TInterfacePtr<IDropDownCloseUpEh> closeUp;
    if (Supports<IDropDownCloseUpEh>(Owner, closeUp)) closeUp->CloseUp(Accept);
}
