#pragma once
// The shell changes a view is told of, gathered over a short window and handled as one, and
// held back while the view runs a modal loop of its own (a context menu, a drag, an item being
// opened): a reload then would stop the background fetch while the loop's caller still reads
// the items, and free items the loop is using.

#include "controls/shell/cxShellCommon.h"
#include "platform/ui/Controls.h"

#include <functional>
#include <vector>

struct TcxShellChange {
    LONG Event = 0;
    PItemIDList Pidl1 = nullptr;  // owned copies
    PItemIDList Pidl2 = nullptr;
};

class TcxShellChangeBatch {
public:
    using THandler = std::function<void(const std::vector<TcxShellChange>& AChanges)>;
    // How long after the first change of a batch the batch is handled: a burst of changes
    // (a file written is created and then updated; a copy of many files) arrives together.
    static constexpr UINT Window = 100;

    TcxShellChangeBatch(TWinControl* AView, UINT_PTR ATimerId, THandler AHandler);
    ~TcxShellChangeBatch();
    TcxShellChangeBatch(const TcxShellChangeBatch&) = delete;
    TcxShellChangeBatch& operator=(const TcxShellChangeBatch&) = delete;

    // Keeps copies of the change's lists; the batch is handled when the window closes.
    void Add(LONG AEvent, LPCITEMIDLIST APidl1, LPCITEMIDLIST APidl2);
    // The view's WM_TIMER: true when it was the batch's, which is then handled unless a modal
    // loop runs.
    bool HandleTimer(WPARAM ATimerId);
    // Handles what waits now (when no modal loop runs).
    void Flush();
    // The view's window goes: its timer with it; the changes wait for the next window.
    void WindowDestroyed() { FTimer = 0; }

    void BeginModal() { ++FModalDepth; }
    // The last modal loop ended: what came meanwhile is handled once the window closes.
    void EndModal();
    bool InModal() const { return FModalDepth > 0; }
    std::size_t PendingCount() const { return FChanges.size(); }
    // The id of the view's timer that closes a batch's window.
    UINT_PTR TimerId() const { return FTimerId; }

private:
    void StartWindow();
    // Changes the system has seen but not yet handed to the view join the batch, through the
    // view's own reading: the handler looks at the folders as they are now, so it must know of
    // every change that made them so (a folder renamed a moment ago would otherwise look
    // removed, and be given up for its parent before the rename is read).
    void TakeChangesNotYetDelivered();
    static void Free(std::vector<TcxShellChange>& AChanges);

    TWinControl* FView;
    UINT_PTR FTimerId;
    THandler FHandler;
    std::vector<TcxShellChange> FChanges;
    UINT_PTR FTimer = 0;
    Integer FModalDepth = 0;
};

// A modal loop of a view for a scope.
class TcxShellModalScope {
public:
    explicit TcxShellModalScope(TcxShellChangeBatch& ABatch) : FBatch(ABatch) { FBatch.BeginModal(); }
    ~TcxShellModalScope() { FBatch.EndModal(); }
    TcxShellModalScope(const TcxShellModalScope&) = delete;
    TcxShellModalScope& operator=(const TcxShellModalScope&) = delete;

private:
    TcxShellChangeBatch& FBatch;
};
