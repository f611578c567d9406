// The data grid's first look at keys, characters and the mouse: the title buttons of
// sort marking, the pending Ctrl marking and the incremental search take what is
// theirs; everything else goes on to the base grid.
#include "grid/DBGridEh.h"

#include "platform/ui/Menus.h"
#include "platform/win/Focus.h"
#include "platform/win/Messages.h"

void TCustomDBGridEh::KeyUp(Word& Key, TShiftState Shift) {
    if (Key == VK_CONTROL) ApplyPendingSortMarking();
    TCustomGridEh::KeyUp(Key, Shift);
}

// The focus going into the grid's own editor keeps a Ctrl marking pending.
// A Ctrl-click sort marking waits for Ctrl to go up; the focus leaving for anything but the
// cell editor applies it too.
void TCustomDBGridEh::ApplySortMarkingOnExit() {
    TInplaceEdit* editor = InplaceEditor();
    const bool toEditor = editor && editor->HandleAllocated() && GetFocus() == editor->Handle();
    if (!toEditor) ApplyPendingSortMarking();
}

bool TCustomDBGridEh::DispatchSortAndSearch(TMessage& Message) {
    if (HandleInplaceSearchTimer(Message)) return true;
    switch (Message.Msg) {
    case WM_CHAR: {
        const Char ch = static_cast<Char>(Message.WParam);
        if (CycleValueOnSpace(ch)) {
            Message.Result = 0;
            return true;
        }
        if (!InplaceSearchTakesChar(ch)) return false;
        InplaceSearchKeyPress(ch);
        Message.Result = 0;
        return true;
    }
    case WM_GETDLGCODE:
        TCustomGridEh::Dispatch(Message);
        if (FOptionsEh.Contains(dghPreferIncSearch)) Message.Result |= DLGC_WANTCHARS;
        return true;
    case WM_KILLFOCUS: {
        const HWND next = reinterpret_cast<HWND>(Message.WParam);
        TInplaceEdit* editor = InplaceEditor();
        const bool toEditor = editor && editor->HandleAllocated() && next == editor->Handle();
        if (!toEditor) ApplyPendingSortMarking();
        return false;
    }
    default: return false;
    }
}

bool TCustomDBGridEh::EditorForwardsKey(Word Key, TShiftState Shift) {
    const TShortCut shortCut = ShortCut(Key, Shift);
    return shortCut != 0 && shortCut == DBGridEhIncSearchKey &&
           (FOptionsEh.Contains(dghIncSearch) || FOptionsEh.Contains(dghDialogFind));
}
