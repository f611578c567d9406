// Shell changes gathered into batches and held back during modal loops.

#include "controls/shell/cxShellChangeBatch.h"

#include "platform/shell/ShellChangeNotify.h"
#include "platform/win/Messages.h"
#include "platform/win/Timers.h"

TcxShellChangeBatch::TcxShellChangeBatch(TWinControl* AView, UINT_PTR ATimerId, THandler AHandler)
    : FView(AView), FTimerId(ATimerId), FHandler(std::move(AHandler)) {}

TcxShellChangeBatch::~TcxShellChangeBatch() {
    // The view is used here, so it must outlive the batch. Without a window there is no timer left
    // to stop.
    if (FTimer && FView->HandleAllocated()) KillTimer(FView->Handle(), FTimerId);
    Free(FChanges);
}

void TcxShellChangeBatch::Free(std::vector<TcxShellChange>& AChanges) {
    for (TcxShellChange& change : AChanges) {
        PidlFree(change.Pidl1);
        PidlFree(change.Pidl2);
    }
    AChanges.clear();
}

void TcxShellChangeBatch::Add(LONG AEvent, LPCITEMIDLIST APidl1, LPCITEMIDLIST APidl2) {
    FChanges.push_back({AEvent, APidl1 ? PidlCopy(APidl1) : nullptr, APidl2 ? PidlCopy(APidl2) : nullptr});
    StartWindow();
}

void TcxShellChangeBatch::StartWindow() {
    // The window runs from the first change of a batch: changes that keep coming do not put
    // the batch off for ever.
    if (FTimer || !FView->HandleAllocated()) return;
    FTimer = SetTimer(FView->Handle(), FTimerId, Window, nullptr);
}

bool TcxShellChangeBatch::HandleTimer(WPARAM ATimerId) {
    if (ATimerId != FTimerId) return false;
    // A window timer repeats until it is killed, and a batch wants one tick. Clearing FTimer also
    // lets EndModal open a new window if the flush below is held back by a modal loop.
    if (FView->HandleAllocated()) KillTimer(FView->Handle(), FTimerId);
    FTimer = 0;
    Flush();
    return true;
}

void TcxShellChangeBatch::Flush() {
    if (InModal() || FChanges.empty()) return;
    TakeChangesNotYetDelivered();
    // The timer is stopped after the late changes are taken in, since their delivery can reach Add
    // and start it again.
    if (FTimer && FView->HandleAllocated()) KillTimer(FView->Handle(), FTimerId);
    FTimer = 0;
    std::vector<TcxShellChange> changes;
    // The batch is emptied before the handler runs: a change added meanwhile starts a new batch
    // instead of altering the vector being read.
    changes.swap(FChanges);
    auto free = Finally([&changes] { Free(changes); });
    FHandler(changes);
}

void TcxShellChangeBatch::TakeChangesNotYetDelivered() {
    if (!FView->HandleAllocated()) return;
    SHChangeNotify(0, SHCNF_FLUSH, nullptr, nullptr);
    MSG message;
    while (PeekMessage(&message, FView->Handle(), WM_CXSHELL_CHANGENOTIFY, WM_CXSHELL_CHANGENOTIFY, PM_REMOVE))
        DispatchMessage(&message);
}

void TcxShellChangeBatch::EndModal() {
    // With nested loops the outermost end counts: from depth 2 the first call does nothing. A
    // surplus call at depth 0 is ignored.
    if (FModalDepth > 0 && --FModalDepth == 0 && !FChanges.empty()) StartWindow();
}
