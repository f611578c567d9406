// The item producer of a view and the background fetch of its items.

#include "controls/shell/cxShellCommon.h"

#include "platform/rtl/Exceptions.h"
#include "platform/shell/Ole.h"
#include "platform/win/Windows.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>
#include <vector>

// Lists the items of a shell folder for a view and fetches their slower details on a background
// thread. The producer reads and sorts the items under its write lock and sends the row count to
// the owner's window; requested items then go into the gatherer's queue, from which the thread
// takes the front one, fetches it and puts it into the processed list for the view to collect. The
// lists hold plain pointers, so items must leave both before the producer deletes them. The fetch
// must be stopped before an item lock is taken, as the thread takes its locks in that order.
void StopRegisteredGatherers();

namespace {

// The gatherers alive in the process, whose threads the unit's finalisation stops.
struct TLiveGatherers {
    // Guards the vector, which does not own the gatherers: they enter in their constructor and
    // leave in their destructor.
    std::mutex lock;
    std::vector<TcxShellItemsInfoGatherer*> gatherers;
};

// A local static is built on first use, so a gatherer created during static initialisation already
// finds the registry ready.
TLiveGatherers& LiveGatherers() {
    static TLiveGatherers live;
    return live;
}

void RegisterGatherer(TcxShellItemsInfoGatherer* AGatherer) {
    auto& live = LiveGatherers();
    std::lock_guard guard(live.lock);
    live.gatherers.push_back(AGatherer);
}

void UnregisterGatherer(TcxShellItemsInfoGatherer* AGatherer) {
    auto& live = LiveGatherers();
    std::lock_guard guard(live.lock);
    std::erase(live.gatherers, AGatherer);
}

// The item locks the thread holds, of every producer: the fetch may be stopped only by a
// thread that holds none.
thread_local Integer itemLocksHeld = 0;

// CompareIDs returns its order in the low 16 bits of the HRESULT as a signed number: 0xFFFF there
// becomes -1, while the whole value would read as 65535.
Integer LowSignedWord(HRESULT AValue) { return static_cast<SmallInt>(static_cast<Word>(static_cast<Cardinal>(AValue) & 0xFFFF)); }

// Holds a thread list's lock for a scope.
class TLockedList {
public:
    explicit TLockedList(TThreadList* AList) : list_(AList), items_(AList->LockList()) {}
    ~TLockedList() { list_->UnlockList(); }
    // A copy would unlock the same list a second time.
    TLockedList(const TLockedList&) = delete;
    TLockedList& operator=(const TLockedList&) = delete;
    TList* operator->() const { return items_; }
    TList* Items() const { return items_; }

private:
    TThreadList* list_;
    TList* items_;
};

}  // namespace

void StopRegisteredGatherers() {
    std::vector<TcxShellItemsInfoGatherer*> gatherers;
    {
        auto& live = LiveGatherers();
        std::lock_guard guard(live.lock);
        gatherers = live.gatherers;
    }
    // Works on a copy with the registry unlocked, since StopThread waits for a thread to end and
    // creating or destroying another gatherer would be held up meanwhile. The gatherers must
    // outlive this loop.
    for (TcxShellItemsInfoGatherer* gatherer : gatherers) gatherer->StopThread();
}

// ---- TcxCustomItemProducer

TcxCustomItemProducer::TcxCustomItemProducer(TWinControl* AOwner)
    : FOwner(AOwner), FItems(new TList), FItemsLock(new TMultiReadExclusiveWriteSynchronizer),
      FDetails(new TcxShellDetails) {}

TcxCustomItemProducer::~TcxCustomItemProducer() {
    // A descendant with a gatherer releases in its own destructor, while the gatherer can
    // still be reached; what is left here has no gatherer to ask.
    if (!FResourcesReleased) TcxCustomItemProducer::ReleaseResources();
}

// The four lock methods keep itemLocksHeld in step with FItemsLock. Code that took the lock
// directly would slip past the check in StopFetch.
void TcxCustomItemProducer::LockRead() {
    FItemsLock->BeginRead();
    ++itemLocksHeld;
}

void TcxCustomItemProducer::UnlockRead() {
    FItemsLock->EndRead();
    --itemLocksHeld;
}

void TcxCustomItemProducer::LockWrite() {
    FItemsLock->BeginWrite();
    ++itemLocksHeld;
}

void TcxCustomItemProducer::UnlockWrite() {
    FItemsLock->EndWrite();
    --itemLocksHeld;
}

Integer TcxCustomItemProducer::ItemLocksHeld() { return itemLocksHeld; }

bool TcxCustomItemProducer::CanAddFolder(TcxShellFolder* /*AFolder*/) { return true; }

// False leaves the order to CompareItems. An override that returns true has the last word, and
// FSortDescending is not applied to its result.
bool TcxCustomItemProducer::DoCompare(TcxShellFolder*, TcxShellFolder*, Integer&) { return false; }

void TcxCustomItemProducer::ReleaseResources() {
    if (FResourcesReleased) return;
    // Comes first because it still needs the list and its lock, both of which are deleted below.
    ClearItems();
    FResourcesReleased = true;
    delete FDetails;
    FDetails = nullptr;
    delete FItems;
    FItems = nullptr;
    delete FItemsLock;
    FItemsLock = nullptr;
}

// Expects the write lock to be held, as Sort does.
void TcxCustomItemProducer::DoSort() {
    FItems->Sort([this](Pointer A, Pointer B) {
        return CompareItems(static_cast<TcxShellItemInfo*>(A), static_cast<TcxShellItemInfo*>(B));
    });
}

Integer TcxCustomItemProducer::CompareItems(TcxShellItemInfo* AItem1, TcxShellItemInfo* AItem2) {
    Integer result = 0;
    if (DoCompare(AItem1->Folder(), AItem2->Folder(), result)) return result;
    // Folders come before files: a folder against a file gives 0 - 1 = -1. The sign is turned with
    // the rest in a descending sort, which puts folders last.
    result = (AItem2->IsFolder() ? 1 : 0) - (AItem1->IsFolder() ? 1 : 0);
    if (result == 0 && FShellFolder)
        result = LowSignedWord(FShellFolder->CompareIDs(FSortColumn, AItem1->pidl(), AItem2->pidl()));
    return FSortDescending ? -result : result;
}

TcxShellItemsInfoGatherer* TcxCustomItemProducer::ReadItemsInfoGatherer() { return nullptr; }

Integer TcxCustomItemProducer::GetThumbnailIndex(TcxShellItemInfo* /*AItem*/) { return -1; }

void TcxCustomItemProducer::InitializeItem(TcxShellItemInfo* AItem) { AItem->CheckUpdate(FShellFolder.Get(), FFolderPidl); }

void TcxCustomItemProducer::ItemInitialized(TcxShellItemInfo* /*AItem*/) {}

// Adds to the list without emptying it, so the items of the former folder must have been cleared
// first.
void TcxCustomItemProducer::ProcessItems(IShellFolder* AIFolder, PItemIDList AFolderPIDL, Integer APreloadItemCount) {
    {
        LockWrite();
        auto unlock = Finally([this] { UnlockWrite(); });
        FShellFolder = AIFolder;
        // Copied before the old list is freed, so the caller may pass the producer's own
        // FFolderPidl.
        PItemIDList folderPidl = PidlCopy(AFolderPIDL);
        PidlFree(FFolderPidl);
        FFolderPidl = folderPidl;
    }
    ProcessDetails(FShellFolder.Get(), APreloadItemCount);
    FillItems(APreloadItemCount);
}

void TcxCustomItemProducer::ProcessDetails(IShellFolder* AShellFolder, Integer ACharWidth) {
    ULONG attributes = 0;
    LPCITEMIDLIST folder = FFolderPidl;
    if (!Succeeded(GetDesktopFolder()->GetAttributesOf(1, &folder, &attributes))) attributes = 0;
    FDetails->ProcessDetails(ACharWidth, AShellFolder, attributes & SFGAO_FILESYSTEM);
}

void TcxCustomItemProducer::FillItems(Integer APreloadItemCount) {
    TCursorGuard hourglass;
    LockWrite();
    auto unlock = Finally([this] { UnlockWrite(); });
    IEnumIDList* enumRaw = nullptr;
    HWND parentWindow = FOwner ? FOwner->ParentWindow() : nullptr;
    // EnumObjects can succeed with S_FALSE and no enumerator when nothing fits the flags, hence
    // the pointer test. Without an enumerator the view is told the count as it stands.
    if (FShellFolder && Succeeded(FShellFolder->EnumObjects(parentWindow, GetEnumFlags(), &enumRaw)) && enumRaw) {
        auto enumerator = TInterfacePtr<IEnumIDList>::Adopt(enumRaw);
        try {
            ReadEnumeratedItems(enumerator.Get());
        } catch (...) {
            // A handler asked about an item refused the read: the folder shows no item rather
            // than those read so far beside the former folder's row count.
            DeleteItems();
            SetItemsCount(0);
            throw;
        }
    }
    // Sort takes the write lock again on the same thread, so this relies on the lock being
    // re-entrant.
    Sort();
    // Done after sorting, so the items prepared are the top rows. A preload of 20 with 5 items
    // prepares 5.
    Integer preload = std::min(APreloadItemCount, FItems->Count());
    for (Integer i = 0; i < preload; ++i) InitializeItem(static_cast<TcxShellItemInfo*>(FItems->Items(i)));
    SetItemsCount(FItems->Count());
}

void TcxCustomItemProducer::ReadEnumeratedItems(IEnumIDList* AEnum) {
    bool retried = false;
    for (;;) {
        PItemIDList pidl = nullptr;
        ULONG fetched = 0;
        HRESULT hr = AEnum->Next(1, &pidl, &fetched);
        // One E_INVALIDARG is forgiven and the call repeated; a second one ends the reading like
        // any other result but S_OK, which keeps the loop finite.
        if (hr == E_INVALIDARG && !retried) {
            retried = true;
            PidlFree(pidl);
            continue;
        }
        if (hr != S_OK || !pidl) {
            PidlFree(pidl);
            return;
        }
        // The list from the enumerator is freed right after, so the item must not hold on to this
        // pointer.
        auto* item = new TcxShellItemInfo(this, pidl, FFolderPidl, FShellFolder.Get());
        PidlFree(pidl);
        bool kept = false;
        try {
            // Items without a name are dropped before CanAddFolder is asked.
            kept = !item->Name().empty() && CanAddFolder(item->Folder());
            if (kept) FItems->Add(item);
        } catch (...) {
            // Until it is in FItems the item belongs to this method; the DeleteItems in FillItems
            // would not find it.
            delete item;
            throw;
        }
        if (!kept) delete item;
    }
}

// Sent rather than posted, so the view has the new count before the caller goes on. Without a
// window nothing is sent.
void TcxCustomItemProducer::SetItemsCount(Integer Count) {
    if (FOwner && FOwner->HandleAllocated()) SendMessage(FOwner->Handle(), WM_CXSHELL_SETITEMSCOUNT, Count, 0);
}

void TcxCustomItemProducer::NotifyRemoveItem(Integer Index) {
    if (FOwner && FOwner->HandleAllocated()) SendMessage(FOwner->Handle(), WM_CXSHELL_REMOVEITEM, Index, 0);
}

void TcxCustomItemProducer::NotifyAddItem(Integer Index) {
    if (FOwner && FOwner->HandleAllocated()) SendMessage(FOwner->Handle(), WM_CXSHELL_ADDITEM, Index, 0);
}

// Under the write lock: the items were never handed to the fetch, or their queue entries went.
void TcxCustomItemProducer::DeleteItems() {
    for (Integer i = 0; i < FItems->Count(); ++i) delete static_cast<TcxShellItemInfo*>(FItems->Items(i));
    FItems->Clear();
}

void TcxCustomItemProducer::ClearItems() {
    if (!FItems) return;
    // Must come before the write lock. The fetch thread may be waiting for that lock while it
    // holds FLockFetchThread, and waiting for the thread with the lock in hand would block both
    // for good. Afterwards neither list refers to the items, so they can be deleted.
    if (TcxShellItemsInfoGatherer* gatherer = ItemsInfoGatherer()) gatherer->ClearFetchQueue(this);
    LockWrite();
    auto unlock = Finally([this] { UnlockWrite(); });
    DeleteItems();
    FShellFolder.Reset();
    PidlFree(FFolderPidl);
    FFolderPidl = nullptr;
}

void TcxCustomItemProducer::Sort() {
    LockWrite();
    auto unlock = Finally([this] { UnlockWrite(); });
    DoSort();
}

// Searches from the front and compares by column 0, whatever column the view is sorted by. Gives
// -1 when no folder is set or nothing matches.
Integer TcxCustomItemProducer::GetItemIndexByPidl(PItemIDList APidl) {
    LockRead();
    auto unlock = Finally([this] { UnlockRead(); });
    if (!FShellFolder) return -1;
    for (Integer i = 0; i < FItems->Count(); ++i) {
        auto* item = static_cast<TcxShellItemInfo*>(FItems->Items(i));
        if (LowSignedWord(FShellFolder->CompareIDs(0, item->pidl(), APidl)) == 0) return i;
    }
    return -1;
}

TcxShellItemInfo* TcxCustomItemProducer::GetItemByPidl(PItemIDList APidl) {
    Integer index = GetItemIndexByPidl(APidl);
    return index < 0 ? nullptr : static_cast<TcxShellItemInfo*>(FItems->Items(index));
}

void TcxCustomItemProducer::FetchRequest(TcxShellItemInfo* AItem) {
    if (TcxShellItemsInfoGatherer* gatherer = ItemsInfoGatherer()) gatherer->RequestItemInfo(AItem);
}

void TcxCustomItemProducer::DoGetInfoTip(HWND Handle, Integer ItemIndex, Integer cch, Char* InfoTip) {
    if (!InfoTip || cch <= 0) return;
    if (!GetShowInfoTip()) {
        // Tips turned off give an empty text. On the failures further down the buffer is left as
        // the caller filled it.
        InfoTip[0] = 0;
        return;
    }
    LockRead();
    auto unlock = Finally([this] { UnlockRead(); });
    if (!FShellFolder || ItemIndex < 0 || ItemIndex >= FItems->Count()) return;
    LPCITEMIDLIST item = static_cast<TcxShellItemInfo*>(FItems->Items(ItemIndex))->pidl();
    void* object = nullptr;
    if (!Succeeded(FShellFolder->GetUIObjectOf(Handle, 1, &item, IQueryInfo::IID, nullptr, &object)) || !object) return;
    auto queryInfo = TInterfacePtr<IQueryInfo>::Adopt(static_cast<IQueryInfo*>(object));
    Char* tip = nullptr;
    if (!Succeeded(queryInfo->GetInfoTip(0, &tip)) || !tip) return;
    // The buffer holds cch characters with the terminator.
    auto length = std::min<std::size_t>(std::char_traits<Char>::length(tip), static_cast<std::size_t>(cch - 1));
    // With cch = 4 and the tip "Hello", min(5, 3) = 3 characters are copied and the terminator
    // goes to index 3.
    std::copy_n(tip, length, InfoTip);
    InfoTip[length] = 0;
    // The shell allocated the text with its task allocator, so it has to go back there.
    GetShellMalloc()->Free(tip);
}

// ---- TcxShellItemsInfoGatherer

TcxShellItemsInfoGatherer::TcxShellItemsInfoGatherer(TWinControl* AOwner)
    : FOwner(AOwner), FFetchQueue(new TThreadList), FProcessedItems(new TThreadList),
      FQueuePopulated(new TcxEvent(false, false)), FLockFetchThread(new TCriticalSection) {
    FFetchQueue->SetDuplicates(dupAccept);
    FProcessedItems->SetDuplicates(dupAccept);
    // Created in the body, once the lists, event and critical section exist, because Execute uses
    // them as soon as it starts.
    FFetchThread = new TFetchThread(this);
    FFetchThread->SetPriority(tpIdle);
    FFetchThread->Start();
    RegisterGatherer(this);
}

TcxShellItemsInfoGatherer::~TcxShellItemsInfoGatherer() {
    // Leaves the registry first so that StopRegisteredGatherers no longer picks it up. The thread
    // then has to end before the objects it works with are deleted.
    UnregisterGatherer(this);
    StopThread();
    delete FLockFetchThread;
    delete FQueuePopulated;
    delete FFetchQueue;
    delete FProcessedItems;
}

void TcxShellItemsInfoGatherer::StopThread() {
    if (!FFetchThread) return;
    // The flag is set before the event. The other way round the thread could wake, find itself not
    // terminated and sleep again, and WaitFor would not return. The caller must not have the fetch
    // stopped, or the thread could not get past FLockFetchThread to see the flag. A second call
    // does nothing.
    FFetchThread->Terminate();
    FQueuePopulated->SetEvent();
    FFetchThread->WaitFor();
    delete FFetchThread;
    FFetchThread = nullptr;
}

void TcxShellItemsInfoGatherer::RequestItemInfo(TcxShellItemInfo* Item) {
    {
        TLockedList queue(FFetchQueue);
        // A new item joins the back, while one asked for again jumps to the front: with A, B, C
        // queued, asking for C gives C, A, B.
        Integer index = queue->IndexOf(Item);
        if (index < 0) queue->Add(Item);
        else queue->Move(index, 0);
    }
    FQueuePopulated->SetEvent();
}

TcxShellItemInfo* TcxShellItemsInfoGatherer::TakeProcessedItem(bool& AMore) {
    TLockedList processed(FProcessedItems);
    TcxShellItemInfo* item = nullptr;
    if (processed->Count() > 0) {
        item = static_cast<TcxShellItemInfo*>(processed->Items(0));
        processed->Delete(0);
    }
    // Read under the same lock as the removal, so it tells whether more was waiting at that
    // moment.
    AMore = processed->Count() > 0;
    return item;
}

void TcxShellItemsInfoGatherer::RequestItems(TList* AItems) {
    {
        TLockedList queue(FFetchQueue);
        // Added without a search for duplicates; when an item comes up a second time,
        // IsItemFetched decides whether it is fetched again.
        for (Integer i = 0; i < AItems->Count(); ++i) queue->Add(AItems->Items(i));
    }
    FQueuePopulated->SetEvent();
}

// Empties both lists for all producers but does not wait for the item being fetched, as
// ClearFetchQueue does.
void TcxShellItemsInfoGatherer::ClearVisibleItems() {
    TLockedList queue(FFetchQueue);
    TLockedList processed(FProcessedItems);
    queue->Clear();
    processed->Clear();
}

// Returns once the item in progress is finished, and keeps the thread from taking another until
// ResumeFetch. Calls nest, and only the first enters the critical section. As that must be left by
// the thread that entered it, stop and resume belong on the same thread.
void TcxShellItemsInfoGatherer::StopFetch() {
    if (FStopFetchCount == 0)
        Assert(TcxCustomItemProducer::ItemLocksHeld() == 0,
               u"The background fetch is stopped by a thread that holds an item lock");
    if (FStopFetchCount++ == 0) FLockFetchThread->Enter();
}

// A call without a matching StopFetch is ignored, as leaving a critical section that was not
// entered would corrupt it.
void TcxShellItemsInfoGatherer::ResumeFetch() {
    if (FStopFetchCount == 0) return;
    if (--FStopFetchCount == 0) FLockFetchThread->Leave();
}

void TcxShellItemsInfoGatherer::RemoveProducerItems(TThreadList* AList, TList* AItems) {
    TLockedList list(AList);
    // A null AItems means the items of every producer. Only pointers are removed; the items
    // themselves live on.
    if (!AItems) {
        list->Clear();
        return;
    }
    // The set makes this one pass over each list instead of a search for every entry. The rest
    // keep their order: A, X, B without X is A, B.
    std::unordered_set<Pointer> removed;
    for (Integer i = 0; i < AItems->Count(); ++i) removed.insert(AItems->Items(i));
    std::vector<Pointer> kept;
    for (Integer i = 0; i < list->Count(); ++i)
        if (!removed.contains(list->Items(i))) kept.push_back(list->Items(i));
    list->Clear();
    for (Pointer item : kept) list->Add(item);
}

void TcxShellItemsInfoGatherer::ClearFetchQueue(TcxCustomItemProducer* AItemProducer) {
    if (FIsFetchQueueClearing) return;
    FIsFetchQueueClearing = true;
    // Waits for the item in the thread's hands to reach the processed list; otherwise it would be
    // in neither list when they are searched, and would turn up after its producer had deleted it.
    StopFetch();
    auto resume = Finally([this] {
        ResumeFetch();
        FIsFetchQueueClearing = false;
    });
    TList* items = AItemProducer ? AItemProducer->Items() : nullptr;
    RemoveProducerItems(FFetchQueue, items);
    RemoveProducerItems(FProcessedItems, items);
}

// ---- TFetchThread

TFetchThread::TFetchThread(TcxShellItemsInfoGatherer* AInfoGatherer) : TcxCustomThread(true), FInfoGatherer(AInfoGatherer) {}

// From here until FetchItem stores it the item is in neither list, so the caller must hold
// FLockFetchThread for that whole stretch.
TcxShellItemInfo* TFetchThread::ExtractFrontItem() {
    TLockedList queue(FInfoGatherer->FFetchQueue);
    if (queue->Count() == 0) return nullptr;
    auto* item = static_cast<TcxShellItemInfo*>(queue->Items(0));
    queue->Delete(0);
    return item;
}

void TFetchThread::FetchItem(TcxShellItemInfo* AItem) {
    TcxCustomItemProducer* producer = AItem->ItemProducer();
    producer->LockRead();
    bool fetched;
    {
        auto unlock = Finally([producer] { producer->UnlockRead(); });
        fetched = producer->IsItemFetched(AItem);
    }
    // The shell is asked without the item lock: the item takes the lock itself to read what
    // it needs and to store the answers.
    if (!fetched) producer->FetchItemInfo(AItem);
    // Items that were already fetched are passed on too, so a request that is not cleared is
    // answered either way.
    TLockedList processed(FInfoGatherer->FProcessedItems);
    processed->Add(AItem);
}

void TFetchThread::Execute() {
    HRESULT initialized = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // A failed CoInitializeEx must not be balanced by CoUninitialize, but S_FALSE, for a thread
    // already initialised, must; Succeeded covers both.
    auto uninitialize = Finally([initialized] {
        if (Succeeded(initialized)) CoUninitialize();
    });
    try {
        while (!Terminated()) {
            TcxShellItemInfo* item;
            {
                // Held from taking an item until it is processed, which is what lets StopFetch
                // rely on no item being in between.
                FInfoGatherer->FLockFetchThread->Enter();
                auto leave = Finally([this] { FInfoGatherer->FLockFetchThread->Leave(); });
                item = ExtractFrontItem();
                if (item) FetchItem(item);
            }
            // Waits with the lock released, or StopFetch would block for as long as the queue is
            // empty. A request arriving between the empty look and this wait is not lost, since
            // the event stays set until the wait sees it.
            if (!item) FInfoGatherer->FQueuePopulated->WaitFor(INFINITE);
        }
    } catch (...) {
        HandleThreadException();
    }
}
