/*
 * Splits sorting and index loops into batches of work items for the system's thread pool and waits
 * for each batch. Initialize sets the outstanding count, QueueWorkItem is called once per
 * announced item, and WaitForThreads ends the batch; whoever brings the count to 0 signals the
 * event. The sort and the iterators pass chunk data to static work functions through their
 * members, so a try-lock admits one caller and a second one does the work on its own thread. The
 * process-wide instances live between initialization and finalization. A thread base that reports
 * exceptions and an event with a responsive main-thread wait stand apart from this.
 */
#include "controls/core/dxMultithreading.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Forms.h"
#include "platform/win/Modules.h"
#include "platform/win/SystemInfo.h"

#include <algorithm>
#include <cstdio>

namespace {

using TQueueUserWorkItem = BOOL (*)(LPTHREAD_START_ROUTINE, PVOID, ULONG);

// The defaults are the state before start-up, and finalization restores them except for enabled,
// which keeps the caller's setting. That one is atomic because it may be switched while other
// threads read it.
struct TMultithreadingUnit {
    HMODULE kernel = nullptr;
    TQueueUserWorkItem queueUserWorkItem = nullptr;
    Integer processorCount = 1;
    bool available = false;
    std::atomic<bool> enabled{true};
    std::unique_ptr<TdxMultithreadedSort> sort;
    std::unique_ptr<TdxMultithreadedListIterator> listIterator;
};

TMultithreadingUnit& MultithreadingUnit() {
    static TMultithreadingUnit unit;
    return unit;
}

Integer ReadProcessorCount() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return std::max<Integer>(1, static_cast<Integer>(info.dwNumberOfProcessors));
}

// The work-item function bound at start-up; the platform's own before that.
TQueueUserWorkItem WorkItemFunction() {
    TQueueUserWorkItem bound = MultithreadingUnit().queueUserWorkItem;
    return bound ? bound : &QueueUserWorkItem;
}

// The application's exception display on the main thread; the worker waits until it is shown.
void ShowOnMainThread(const Exception& AError) {
    TThread::Synchronize(nullptr, [&AError] {
        if (Application)
            Application->ShowException(AError);
        else
            std::fprintf(stderr, "%s\n", StringToUtf8(AError.Message()).c_str());
    });
}

// The text of the host's last-system-error exception.
String SystemErrorText(DWORD AError) {
    String text = u"System Error.  Code: " + IntToStr(static_cast<Integer>(AError)) + u".";
    if (AError == static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY))
        text += u"\nNot enough memory resources are available to process this command";
    return text;
}

// Start-up installs this as the sort procedure. Without the shared sort, or with the switch off,
// the same comparer runs on the calling thread.
void SortThroughPool(Pointer* AList, Integer ACount, const TdxListSortCompare& ACompare) {
    TdxMultithreadedSort* sort = dxMultithreadedSort();
    if (sort && IsMultithreadingEnabled())
        sort->Sort(AList, ACount, ACompare);
    else
        SortListSingleThreaded(AList, ACount, ACompare);
}

}  // namespace

// ---- TdxThreadPoolHelper

TdxThreadPoolHelper::TdxThreadPoolHelper() = default;

TdxThreadPoolHelper::~TdxThreadPoolHelper() { DestroyEvent(); }

void TdxThreadPoolHelper::CreateEvent() {
    // Manual reset: the signal stays until WaitForThreads clears it, so a batch that finishes
    // before the wait begins is not missed.
    if (!event_) event_ = ::CreateEvent(nullptr, TRUE, FALSE, nullptr);
}

void TdxThreadPoolHelper::DestroyEvent() {
    if (!event_) return;
    CloseHandle(event_);
    event_ = nullptr;
}

void TdxThreadPoolHelper::Initialize(Integer ANumThreads, bool ACreateEvent) {
    if (ACreateEvent) CreateEvent();
    // 40 announced items become 32, the number of slots; queuing a 33rd then raises EListError.
    announced_ = std::clamp(ANumThreads, 0, dxMaxWorkItems);
    // The full number is counted before the first item is queued, so items that finish early
    // cannot bring the count to 0 while others are still to be queued.
    count_.store(announced_);
    index_ = 0;
}

void TdxThreadPoolHelper::QueueWorkItem(TObject* ASender, const TdxObjectWorkProc& AProc, Pointer AContext,
                                        ULONG AFlags) {
    if (!AProc) return;
    if (index_ >= announced_) throw EListError(u"List index out of bounds (" + IntToStr(index_) + u")");
    TUserWorkItem& item = workItems_[static_cast<std::size_t>(index_)];
    // The item lives in the helper's array because the pool thread reads it after this call has
    // returned; the slot must stay untouched until the batch is done.
    item = TUserWorkItem{this, ASender, AContext, AProc, nullptr};
    Queue(item, AFlags);
}

void TdxThreadPoolHelper::QueueWorkItem(TdxWorkProc AProc, Pointer AContext, ULONG AFlags) {
    if (!AProc) return;
    if (index_ >= announced_) throw EListError(u"List index out of bounds (" + IntToStr(index_) + u")");
    TUserWorkItem& item = workItems_[static_cast<std::size_t>(index_)];
    item = TUserWorkItem{this, nullptr, AContext, nullptr, AProc};
    Queue(item, AFlags);
}

void TdxThreadPoolHelper::Queue(TUserWorkItem& AItem, ULONG AFlags) {
    if (!WorkItemFunction()(&TdxThreadPoolHelper::Worker, &AItem, AFlags)) {
        const DWORD error = GetLastError();
        CancelUnqueuedItems();
        throw EOSError(SystemErrorText(error), error);
    }
    // Advanced after the pool has accepted the item, so a refused one still belongs to the
    // unqueued rest that CancelUnqueuedItems removes.
    ++index_;
}

// With 8 announced and 5 queued, 3 are subtracted. If the count was exactly 3, all 5 have finished
// without signalling, and this call does the last worker's part: it signals and shows the error.
// Lowering announced_ to index_ makes a second call do nothing, which matters because Queue calls
// it first and the catch blocks of RunBatch and DoIterate call it again.
void TdxThreadPoolHelper::CancelUnqueuedItems() {
    const Integer unqueued = announced_ - index_;
    announced_ = index_;
    if (unqueued <= 0) return;
    // The queued items may all have finished: then nobody else brings the count to 0.
    if (count_.fetch_sub(unqueued) != unqueued) return;
    std::unique_ptr<Exception> error = TakeException();
    if (event_) SetEvent(event_);
    if (error) ShowOnMainThread(*error);
}

// Copies the message and help context because the caught object ends with the worker's handler.
// The lock is needed as several workers can fail at once.
void TdxThreadPoolHelper::StoreException(const Exception& AError) {
    auto copy = std::make_unique<Exception>(AError.Message());
    copy->SetHelpContext(AError.HelpContext());
    std::lock_guard guard(exceptionLock_);
    exception_ = std::move(copy);  // a later failure replaces an earlier one
}

std::unique_ptr<Exception> TdxThreadPoolHelper::TakeException() {
    std::lock_guard guard(exceptionLock_);
    return std::move(exception_);
}

// An exception must not leave a pool thread, and the count has to go down even after a failure, or
// the waiter would never wake. So EAbort is dropped and other exceptions are stored for the last
// worker to show.
DWORD TdxThreadPoolHelper::Worker(LPVOID AItem) {
    auto* item = static_cast<TUserWorkItem*>(AItem);
    TdxThreadPoolHelper* helper = item->ThreadPool;
    try {
        if (item->Proc)
            item->Proc(item->Context);
        else
            item->ObjectProc(item->Sender, item->Context);
    } catch (const EAbort&) {
        // Silent, as everywhere.
    } catch (const Exception& e) {
        helper->StoreException(e);
    } catch (const std::exception& e) {
        helper->StoreException(Exception(Utf8ToString(e.what())));
    } catch (...) {
        helper->StoreException(Exception(u"Unknown exception"));
    }
    // Only the last item may touch the helper after its own decrement, and only until it
    // signals: the waiter may free the helper from then on.
    const HANDLE event = helper->event_;
    if (helper->count_.fetch_sub(1) == 1) {
        // Taken before the signal, since the helper may be gone after it. The error is shown after
        // the signal because that needs the main thread, which may itself be blocked in
        // WaitForThreads; the other order would deadlock.
        std::unique_ptr<Exception> error = helper->TakeException();
        if (event) SetEvent(event);
        if (error) ShowOnMainThread(*error);
    }
    SwitchToThread();
    return 0;
}

void TdxThreadPoolHelper::WaitForThreads(bool ADestroyEvent) {
    if (event_) WaitForSingleObject(event_, INFINITE);
    // The sort passes false and reuses one event for all its batches; the iterators pass true and
    // get a new event from the next Initialize.
    if (ADestroyEvent)
        DestroyEvent();
    else if (event_)
        ResetEvent(event_);
}

// ---- TdxMultithreadOperation

TdxMultithreadOperation::TdxMultithreadOperation(Integer AThreadCount)
    : threadCount_(std::clamp(AThreadCount, 1, dxMaxWorkItems)),
      threadPoolHelper_(std::make_unique<TdxThreadPoolHelper>()) {}

TdxMultithreadOperation::TdxMultithreadOperation() : TdxMultithreadOperation(dxProcessorCount()) {}

TdxMultithreadOperation::~TdxMultithreadOperation() = default;

// Does not wait. It also fails for a nested call, such as a sort started on the same object by the
// comparer of a running sort, which would otherwise overwrite the chunks in use. Unlock belongs to
// the caller that got true.
bool TdxMultithreadOperation::Lock() {
    Integer expected = 0;
    return locked_.compare_exchange_strong(expected, 1);
}

void TdxMultithreadOperation::Unlock() { locked_.store(0); }

// 10 items in 4 chunks from 0 give size 2 and remainder 2: 0..2, 3..5, 6..7, 8..9. With fewer
// items than chunks the last ones are empty, their end one below their start. Chunks are adjacent
// and in order, which the merging relies on.
std::vector<TdxChunkBounds> dxSplitIntoChunks(Integer ACount, Integer AChunkCount, Integer AStartIndex) {
    std::vector<TdxChunkBounds> chunks;
    if (ACount <= 0 || AChunkCount <= 0) return chunks;
    const Integer size = ACount / AChunkCount;
    const Integer larger = ACount % AChunkCount;
    Integer start = AStartIndex;
    for (Integer i = 0; i < AChunkCount; ++i) {
        const Integer n = size + (i < larger ? 1 : 0);
        chunks.push_back({start, start + n - 1});
        start += n;
    }
    return chunks;
}

// ---- TdxMultithreadedSort

TdxMultithreadedSort::TdxMultithreadedSort(Integer AThreadCount) : TdxMultithreadOperation(AThreadCount) {
    ThreadPoolHelper()->CreateEvent();
}

TdxMultithreadedSort::~TdxMultithreadedSort() = default;

// The results are powers of two, so each merge round pairs the runs without a leftover. 32 items
// in 16 chunks still give 2 per chunk.
Integer TdxMultithreadedSort::ChunkCountFor(Integer ACount) const {
    if (ACount < 32 || ThreadCount() == 1) return 1;
    return ThreadCount() <= 3 ? 8 : 16;
}

// In a parallel run the comparer is called from several threads at once, so it must not change
// shared state unguarded. What it throws there does not reach the caller: the pool helper stores
// it and shows it on the main thread.
void TdxMultithreadedSort::Sort(Pointer* AList, Integer ACount, const TdxListSortCompare& ACompare) {
    if (!AList || ACount < 2 || !ACompare) return;
    if (!Lock()) return SortListSingleThreaded(AList, ACount, ACompare);
    auto unlock = Finally([this] {
        // Cleared before unlocking, because afterwards compare_ may belong to the next caller.
        compare_ = nullptr;
        Unlock();
    });
    compare_ = ACompare;
    SortInParallel(AList, ACount);
}

void TdxMultithreadedSort::Sort(TdxFastList* AList, const TdxListSortCompare& ACompare) {
    if (AList) Sort(AList->List(), AList->Count(), ACompare);
}

void TdxMultithreadedSort::Sort(Pointer* AList, Integer ACount, TdxListSortCompareFunc ACompare) {
    if (ACompare) Sort(AList, ACount, TdxListSortCompare(ACompare));
}

void TdxMultithreadedSort::Sort(TdxFastList* AList, TdxListSortCompareFunc ACompare) {
    if (AList && ACompare) Sort(AList->List(), AList->Count(), TdxListSortCompare(ACompare));
}

// Sorts the chunks, then merges neighbours in rounds until one run is left. 100 items in 16 chunks
// start as four runs of 7 and twelve of 6, and the rounds take 8, 4, 2 and 1 work items. Each
// round reads the finished runs of the one before, hence the wait in RunBatch. A single chunk
// needs no round.
void TdxMultithreadedSort::SortInParallel(Pointer* AList, Integer ACount) {
    const Integer chunkCount = ChunkCountFor(ACount);
    lastChunks_ = dxSplitIntoChunks(ACount, chunkCount);
    lastMergeRounds_.clear();
    list_ = AList;
    for (Integer i = 0; i < chunkCount; ++i)
        sortChunks_[i] = {this, lastChunks_[i].StartIndex, lastChunks_[i].EndIndex, 0};
    RunBatch(chunkCount, &TdxMultithreadedSort::SortChunk);

    // Freed only after the last batch has been waited for, whatever happens.
    std::vector<Pointer> temporary(static_cast<std::size_t>(ACount));
    temporary_ = temporary.data();
    auto forget = Finally([this] { temporary_ = nullptr; });
    for (Integer pairs = chunkCount / 2; pairs > 0; pairs /= 2) {
        for (Integer i = 0; i < pairs; ++i) {
            // Copies, not references: for i = 0 the left item is the very slot being overwritten.
            // Going upwards, slot i is written when slots 2i and 2i + 1 have been read, and later
            // steps read higher ones.
            const TSortWorkItem left = sortChunks_[2 * i];
            const TSortWorkItem right = sortChunks_[2 * i + 1];
            sortChunks_[i] = {this, left.StartIndex, right.EndIndex, right.StartIndex};
        }
        lastMergeRounds_.push_back(pairs);
        RunBatch(pairs, &TdxMultithreadedSort::MergeChunks);
    }
}

void TdxMultithreadedSort::RunBatch(Integer AItemCount, TdxWorkProc AProc) {
    TdxThreadPoolHelper* helper = ThreadPoolHelper();
    helper->Initialize(AItemCount, false);
    try {
        for (Integer i = 0; i < AItemCount; ++i) helper->QueueWorkItem(AProc, &sortChunks_[i]);
    } catch (...) {
        // Even on failure the queued items must end before the exception leaves, as they still use
        // sortChunks_, the caller's list and the temporary buffer.
        helper->CancelUnqueuedItems();
        helper->WaitForThreads(false);
        throw;
    }
    helper->WaitForThreads(false);
}

void TdxMultithreadedSort::SortChunk(Pointer AContext) {
    const auto* chunk = static_cast<const TSortWorkItem*>(AContext);
    SortListSingleThreaded(chunk->Owner->list_ + chunk->StartIndex, chunk->EndIndex - chunk->StartIndex + 1,
                           chunk->Owner->compare_);
}

// Copies both runs to the same positions of the buffer and merges them back into the list; the
// items of one round cover separate ranges and can share the buffer. Runs 1 4 9 and 2 4 7 have
// start 0, middle 3 and end 5 and give 1 2 4 4 7 9, the first 4 coming from the right run.
void TdxMultithreadedSort::MergeChunks(Pointer AContext) {
    const auto* chunk = static_cast<const TSortWorkItem*>(AContext);
    Pointer* list = chunk->Owner->list_;
    Pointer* temporary = chunk->Owner->temporary_;
    const TdxListSortCompare& compare = chunk->Owner->compare_;
    const Integer start = chunk->StartIndex, middle = chunk->MiddleIndex, end = chunk->EndIndex;
    std::copy(list + start, list + end + 1, temporary + start);
    Integer left = start, right = middle, out = start;
    while (left < middle && right <= end) {
        // On equal keys the right-hand run goes first.
        if (compare(temporary[left], temporary[right]) >= 0)
            list[out++] = temporary[right++];
        else
            list[out++] = temporary[left++];
    }
    while (left < middle) list[out++] = temporary[left++];
    while (right <= end) list[out++] = temporary[right++];
}

// ---- Iterators

Integer TdxCustomMultithreadedIterator::DoIterate(Integer AStartIndex, Integer AEndIndex, Pointer AContext,
                                                  const TChunkPredicate& APredicate) {
    // When busy, the calling thread walks the range in order with AContext itself, and the
    // smallest accepted index is returned.
    if (!Lock()) {
        for (Integer i = AStartIndex; i <= AEndIndex; ++i)
            if (APredicate(AContext, i)) return i;
        return -1;
    }
    auto unlock = Finally([this] {
        predicate_ = nullptr;
        Unlock();
    });
    finishedIndex_.store(-1);
    const Integer count = AEndIndex - AStartIndex + 1;
    if (count <= 0) return -1;
    // No more chunks than items, so none is empty. The range 5..14 with 4 threads gives 5..7,
    // 8..10, 11..12 and 13..14.
    chunkCount_ = std::min(count, ThreadCount());
    const std::vector<TdxChunkBounds> bounds = dxSplitIntoChunks(count, chunkCount_, AStartIndex);
    predicate_ = APredicate;
    for (Integer i = 0; i < chunkCount_; ++i) chunks_[i] = {this, nullptr, bounds[i].StartIndex, bounds[i].EndIndex};
    PrepareChunks();
    TdxThreadPoolHelper* helper = ThreadPoolHelper();
    helper->Initialize(chunkCount_, true);
    try {
        for (Integer i = 0; i < chunkCount_; ++i) {
            // Runs on the calling thread. If it throws, the catch takes the remaining chunks off
            // the batch and waits for the queued ones.
            chunks_[i].Context = GetChunkContext(i, AContext);
            helper->QueueWorkItem(&TdxCustomMultithreadedIterator::IterateChunk, &chunks_[i]);
        }
    } catch (...) {
        helper->CancelUnqueuedItems();
        helper->WaitForThreads(true);
        throw;
    }
    helper->WaitForThreads(true);
    return finishedIndex_.load();
}

// Each step looks at the shared index first, so a hit stops the other chunks after the item they
// are at. If two chunks accept at nearly the same time, the later store stays.
void TdxCustomMultithreadedIterator::IterateChunk(Pointer AContext) {
    const auto* chunk = static_cast<const TIterateChunkWorkItem*>(AContext);
    TdxCustomMultithreadedIterator* owner = chunk->Owner;
    for (Integer i = chunk->StartIndex; i <= chunk->EndIndex && owner->finishedIndex_.load() == -1; ++i) {
        if (owner->predicate_(chunk->Context, i)) {
            owner->finishedIndex_.store(i);
            return;
        }
    }
}

Integer TdxMultithreadedClassMethodIterator::IterateItems(Integer AStartIndex, Integer AEndIndex, Pointer AContext,
                                                          const TdxIterateItemObjectFunc& AItemObjectFunc) {
    return DoIterate(AStartIndex, AEndIndex, AContext, AItemObjectFunc);
}

Integer TdxMultithreadedListIterator::Iterate(Pointer AContext, Integer ACount, const TdxIterateItemObjectFunc& AItemFunc) {
    if (ACount <= 0) return -1;
    return DoIterate(0, ACount - 1, AContext, AItemFunc);
}

Integer TdxMultithreadedListIterator::Iterate(TdxFastList* AList, const TdxFastListItemFunc& AItemFunc) {
    if (!AList) return -1;
    // Capturing by reference works because Iterate returns after the last item has finished. The
    // count is read once, so the list must keep its length during the run.
    return Iterate(AList, AList->Count(), [&](Pointer, Integer AIndex) { return AItemFunc(AList, AIndex); });
}

Integer TdxMultithreadedListIterator::Iterate(TList* AList, const TdxListItemFunc& AItemFunc) {
    if (!AList) return -1;
    return Iterate(AList, AList->Count(), [&](Pointer, Integer AIndex) { return AItemFunc(AList, AIndex); });
}

Integer TdxMultithreadedListIterator::Iterate(TStrings* AStrings, const TdxStringsListItemFunc& AItemFunc) {
    if (!AStrings) return -1;
    return Iterate(AStrings, AStrings->Count(), [&](Pointer, Integer AIndex) { return AItemFunc(AStrings, AIndex); });
}

// ---- Process-wide state

bool IsMultithreadingEnabled() { return MultithreadingUnit().available && MultithreadingUnit().enabled.load(); }
// SortThroughPool obeys this switch; Sort and the iterators, called directly, do not look at it.
void SetMultithreadingEnabled(bool AValue) { MultithreadingUnit().enabled.store(AValue); }
Integer dxProcessorCount() { return MultithreadingUnit().processorCount; }
TdxMultithreadedSort* dxMultithreadedSort() { return MultithreadingUnit().sort.get(); }
TdxMultithreadedListIterator* dxMultithreadedListIterator() { return MultithreadingUnit().listIterator.get(); }

void dxMultithreadingInitialization() {
    auto& unit = MultithreadingUnit();
    unit.processorCount = ReadProcessorCount();
    unit.kernel = LoadLibrary(u"kernel32.dll");
    unit.queueUserWorkItem =
        unit.kernel ? reinterpret_cast<TQueueUserWorkItem>(GetProcAddress(unit.kernel, "QueueUserWorkItem")) : nullptr;
    unit.available = unit.processorCount > 1 && unit.queueUserWorkItem;
    if (!unit.available) return;
    // The base class clamps the product to 32: 2 processors give 8 threads, 16 give 32. From 32
    // items on, ChunkCountFor therefore answers 16 for this instance.
    unit.sort = std::make_unique<TdxMultithreadedSort>(4 * unit.processorCount);
    unit.listIterator = std::make_unique<TdxMultithreadedListIterator>(unit.processorCount);
    SetMultiThreadedSortProc(&SortThroughPool);
}

void dxMultithreadingFinalization() {
    auto& unit = MultithreadingUnit();
    // The hook goes first, so that no later sort is sent to the object freed below. A different
    // procedure installed since then is left in place.
    if (MultiThreadedSortProc() == &SortThroughPool) SetMultiThreadedSortProc(nullptr);
    unit.sort.reset();
    unit.listIterator.reset();
    if (unit.kernel) FreeLibrary(unit.kernel);
    unit.kernel = nullptr;
    unit.queueUserWorkItem = nullptr;
    unit.available = false;
    unit.processorCount = 1;
}

// ---- TcxCustomThread

void TcxCustomThread::HandleThreadException() {
    const std::exception_ptr current = std::current_exception();
    if (!current) return;
    try {
        std::rethrow_exception(current);
    } catch (const EAbort&) {
        return;
    } catch (const Exception& e) {
        exception_ = std::make_unique<Exception>(e.Message());
    } catch (const std::exception& e) {
        exception_ = std::make_unique<Exception>(Utf8ToString(e.what()));
    } catch (...) {
        exception_ = std::make_unique<Exception>(u"Unknown exception");
    }
    // The member holds the copy while the main thread shows it. Synchronize returns after that,
    // and the guard then drops it, even if the display throws.
    auto forget = Finally([this] { exception_.reset(); });
    Synchronize([this] { Application->ShowException(*exception_); });
}

// ---- TcxEvent

TcxEvent::TcxEvent(bool AManualReset, bool AInitialState)
    : handle_(::CreateEvent(nullptr, AManualReset ? TRUE : FALSE, AInitialState ? TRUE : FALSE, nullptr)) {}

TcxEvent::~TcxEvent() {
    if (handle_) CloseHandle(handle_);
}

void TcxEvent::SetEvent() { ::SetEvent(handle_); }
void TcxEvent::ResetEvent() { ::ResetEvent(handle_); }

TWaitResult TcxEvent::WaitFor(Cardinal ATimeOut) {
    // A plain wait here could deadlock with a worker that sits in Synchronize or SendMessage,
    // waiting for the main thread in turn.
    if (GetCurrentThreadId() == MainThreadID()) return WaitOnMainThread(ATimeOut);
    switch (WaitForSingleObject(handle_, ATimeOut)) {
    case WAIT_OBJECT_0: return wrSignaled;
    case WAIT_ABANDONED: return wrAbandoned;
    case WAIT_TIMEOUT: return wrTimeout;
    default: return wrError;
    }
}

TWaitResult TcxEvent::WaitOnMainThread(Cardinal ATimeOut) {
    constexpr Cardinal slice = 1000;
    const UInt64 start = GetTickCount64();
    const HANDLE handles[2] = {handle_, GetSyncEvent()};
    auto elapsed = [start] { return GetTickCount64() - start; };
    for (;;) {
        Cardinal wait = slice;
        // Time already spent is deducted: 2500 ms become waits of 1000, 1000 and 500 when nothing
        // interrupts. The inner min keeps the unsigned subtraction from wrapping once the time-out
        // has passed and gives a wait of 0.
        if (ATimeOut != INFINITE)
            wait = static_cast<Cardinal>(std::min<UInt64>(slice, ATimeOut - std::min<UInt64>(elapsed(), ATimeOut)));
        switch (MsgWaitForMultipleObjects(2, handles, FALSE, wait, QS_SENDMESSAGE)) {
        case WAIT_OBJECT_0: return wrSignaled;
        // The sync event is reset before the calls run: one handed over meanwhile sets it again,
        // and a later reset would lose that signal.
        case WAIT_OBJECT_0 + 1:
            ::ResetEvent(handles[1]);
            CheckSynchronize();
            break;
        case WAIT_OBJECT_0 + 2: {
            // Looking at the queue delivers the messages other threads sent.
            MSG msg;
            PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
            break;
        }
        case WAIT_TIMEOUT:
            // Time is checked here and not after serving a call or message; the loop then polls
            // once more with a wait of 0, so a signalled event still wins over the time-out.
            if (ATimeOut != INFINITE && elapsed() >= ATimeOut) return wrTimeout;
            break;
        case WAIT_ABANDONED: return wrAbandoned;
        default: return wrError;
        }
    }
}
