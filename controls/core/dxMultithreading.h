#pragma once
// Spreading work over the processors: a helper that queues up to 32 items on the system's
// work-item pool and waits for the batch, a parallel merge sort of pointer arrays, parallel
// iterators that stop at an item a predicate accepts, and their process-wide instances. Also
// a thread base that reports its exceptions on the main thread and an event whose wait keeps
// the main thread responsive.

#include "controls/core/cxClasses.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Threads.h"
#include "platform/win/Sync.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TdxThreadPoolHelper;

using TdxWorkProc = void (*)(Pointer AContext);
using TdxObjectWorkProc = std::function<void(TObject* ASender, Pointer AContext)>;

struct TUserWorkItem {
    TdxThreadPoolHelper* ThreadPool = nullptr;
    TObject* Sender = nullptr;
    Pointer Context = nullptr;
    TdxObjectWorkProc ObjectProc;
    TdxWorkProc Proc = nullptr;
};

constexpr Integer dxMaxWorkItems = 32;

// One batch at a time: Initialize, queue exactly the announced number of items, wait.
class TdxThreadPoolHelper : public TObject {
    QV_CLASS(TdxThreadPoolHelper, TObject)

    TdxThreadPoolHelper();
    ~TdxThreadPoolHelper() override;

    void CreateEvent();
    void DestroyEvent();
    void Initialize(Integer ANumThreads, bool ACreateEvent);
    // An unassigned procedure is ignored. When the system refuses the item, the items announced
    // and not queued are taken off the batch (so the wait ends with the queued ones) and the
    // system's error is raised (EOSError); the caller then waits before it frees anything.
    void QueueWorkItem(TObject* ASender, const TdxObjectWorkProc& AProc, Pointer AContext, ULONG AFlags = 0);
    void QueueWorkItem(TdxWorkProc AProc, Pointer AContext, ULONG AFlags = 0);
    // Waits without time-out, then frees the event or resets it for the next batch.
    void WaitForThreads(bool ADestroyEvent);

    // Takes the items announced and not queued off the batch, so that the wait ends with
    // the queued ones; the caller of a batch that fails half-way calls it before waiting.
    void CancelUnqueuedItems();

    Integer Count() const { return count_.load(); }

private:
    void Queue(TUserWorkItem& AItem, ULONG AFlags);
    void StoreException(const Exception& AError);
    std::unique_ptr<Exception> TakeException();
    static DWORD Worker(LPVOID AItem);

    std::atomic<Integer> count_{0};
    Integer announced_ = 0;
    std::mutex exceptionLock_;
    std::unique_ptr<Exception> exception_;
    Integer index_ = 0;
    HANDLE event_ = nullptr;
    std::array<TUserWorkItem, dxMaxWorkItems> workItems_;
};

class TdxMultithreadOperation : public TObject {
    QV_CLASS(TdxMultithreadOperation, TObject)

    // The count is kept within 1..32, the pool helper's slots.
    explicit TdxMultithreadOperation(Integer AThreadCount);
    // With the processor count.
    TdxMultithreadOperation();
    ~TdxMultithreadOperation() override;

    // True when it took the lock; a busy operation runs the work on the calling thread.
    bool Lock();
    void Unlock();

    Integer ThreadCount() const { return threadCount_; }
    TdxThreadPoolHelper* ThreadPoolHelper() const { return threadPoolHelper_.get(); }

private:
    std::atomic<Integer> locked_{0};
    Integer threadCount_;
    std::unique_ptr<TdxThreadPoolHelper> threadPoolHelper_;
};

// A chunk of an index range.
struct TdxChunkBounds {
    Integer StartIndex = 0;
    Integer EndIndex = -1;
    constexpr bool operator==(const TdxChunkBounds&) const = default;
};
// ACount items from AStartIndex in AChunkCount chunks: the first (count mod chunks) get one
// item more than the others.
std::vector<TdxChunkBounds> dxSplitIntoChunks(Integer ACount, Integer AChunkCount, Integer AStartIndex = 0);

class TdxMultithreadedSort : public TdxMultithreadOperation {
    QV_CLASS(TdxMultithreadedSort, TdxMultithreadOperation)

    explicit TdxMultithreadedSort(Integer AThreadCount);
    ~TdxMultithreadedSort() override;

    // On equal keys from two chunks the right-hand one goes first.
    void Sort(Pointer* AList, Integer ACount, const TdxListSortCompare& ACompare);
    void Sort(TdxFastList* AList, const TdxListSortCompare& ACompare);
    void Sort(Pointer* AList, Integer ACount, TdxListSortCompareFunc ACompare);
    void Sort(TdxFastList* AList, TdxListSortCompareFunc ACompare);

    // 1 below 32 items or with one thread; 8 with two or three threads; 16 otherwise.
    Integer ChunkCountFor(Integer ACount) const;
    // The chunks of the last parallel sort and the number of work items of each merge round.
    const std::vector<TdxChunkBounds>& LastChunks() const { return lastChunks_; }
    const std::vector<Integer>& LastMergeRounds() const { return lastMergeRounds_; }

private:
    struct TSortWorkItem {
        TdxMultithreadedSort* Owner = nullptr;
        Integer StartIndex = 0;
        Integer EndIndex = -1;
        Integer MiddleIndex = 0;  // first index of the right run when merging
    };
    void SortInParallel(Pointer* AList, Integer ACount);
    void RunBatch(Integer AItemCount, TdxWorkProc AProc);
    static void SortChunk(Pointer AContext);
    static void MergeChunks(Pointer AContext);

    TdxListSortCompare compare_;
    Pointer* list_ = nullptr;
    Pointer* temporary_ = nullptr;
    std::array<TSortWorkItem, dxMaxWorkItems> sortChunks_;
    std::vector<TdxChunkBounds> lastChunks_;
    std::vector<Integer> lastMergeRounds_;
};

class TdxCustomMultithreadedIterator : public TdxMultithreadOperation {
    QV_CLASS(TdxCustomMultithreadedIterator, TdxMultithreadOperation)

    using TdxMultithreadOperation::TdxMultithreadOperation;

protected:
    using TChunkPredicate = std::function<bool(Pointer AContext, Integer AIndex)>;
    // The index a predicate accepted (not necessarily the smallest), or -1.
    Integer DoIterate(Integer AStartIndex, Integer AEndIndex, Pointer AContext, const TChunkPredicate& APredicate);
    virtual Pointer GetChunkContext(Integer /*AChunk*/, Pointer AContext) { return AContext; }
    virtual void PrepareChunks() {}

private:
    struct TIterateChunkWorkItem {
        TdxCustomMultithreadedIterator* Owner = nullptr;
        Pointer Context = nullptr;
        Integer StartIndex = 0;
        Integer EndIndex = -1;
    };
    static void IterateChunk(Pointer AContext);

    std::atomic<Integer> finishedIndex_{-1};
    Integer chunkCount_ = 0;
    std::array<TIterateChunkWorkItem, dxMaxWorkItems> chunks_;
    TChunkPredicate predicate_;
};

using TdxIterateItemObjectFunc = std::function<bool(Pointer AContext, Integer AIndex)>;

class TdxMultithreadedClassMethodIterator : public TdxCustomMultithreadedIterator {
    QV_CLASS(TdxMultithreadedClassMethodIterator, TdxCustomMultithreadedIterator)

    using TdxCustomMultithreadedIterator::TdxCustomMultithreadedIterator;
    Integer IterateItems(Integer AStartIndex, Integer AEndIndex, Pointer AContext,
                         const TdxIterateItemObjectFunc& AItemObjectFunc);
};

using TdxFastListItemFunc = std::function<bool(TdxFastList* AList, Integer AIndex)>;
using TdxListItemFunc = std::function<bool(TList* AList, Integer AIndex)>;
using TdxStringsListItemFunc = std::function<bool(TStrings* AStrings, Integer AIndex)>;

class TdxMultithreadedListIterator : public TdxCustomMultithreadedIterator {
    QV_CLASS(TdxMultithreadedListIterator, TdxCustomMultithreadedIterator)

    using TdxCustomMultithreadedIterator::TdxCustomMultithreadedIterator;
    Integer Iterate(Pointer AContext, Integer ACount, const TdxIterateItemObjectFunc& AItemFunc);
    Integer Iterate(TdxFastList* AList, const TdxFastListItemFunc& AItemFunc);
    Integer Iterate(TList* AList, const TdxListItemFunc& AItemFunc);
    Integer Iterate(TStrings* AStrings, const TdxStringsListItemFunc& AItemFunc);
};

// ---- Process-wide state

// More than one processor and the system's work-item function bound, and the switch on.
bool IsMultithreadingEnabled();
void SetMultithreadingEnabled(bool AValue);
Integer dxProcessorCount();
// Nil on a single processor.
TdxMultithreadedSort* dxMultithreadedSort();
TdxMultithreadedListIterator* dxMultithreadedListIterator();
void dxMultithreadingInitialization();
void dxMultithreadingFinalization();

// ---- Thread helpers

// Descendants call HandleThreadException from the exception handler of their run loop.
class TcxCustomThread : public TThread {
    QV_CLASS(TcxCustomThread, TThread)

    using TThread::TThread;

protected:
    // Shows the current exception on the main thread (an abort is silent) and forgets it.
    virtual void HandleThreadException();

private:
    std::unique_ptr<Exception> exception_;
};

class TcxEvent : public TObject {
    QV_CLASS(TcxEvent, TObject)

    TcxEvent(bool AManualReset, bool AInitialState);
    ~TcxEvent() override;

    void SetEvent();
    void ResetEvent();
    // On the main thread the wait also serves messages sent by other threads and calls
    // handed over through TThread.Synchronize and Queue; a finite time-out ends it there too.
    TWaitResult WaitFor(Cardinal ATimeOut = INFINITE);

    HANDLE Handle() const { return handle_; }

private:
    TWaitResult WaitOnMainThread(Cardinal ATimeOut);

    HANDLE handle_ = nullptr;
};
