// TBlockManager and TMemData: records in block items, navigation, record numbers, bookmarks.
#include "dataaccess/core/CLRClasses.h"
#include "dataaccess/core/MemData.h"
#include "dataaccess/core/MemDataInternal.h"

#include "platform/rtl/LargeMemory.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace {

// Each TData::InitData takes the next value, so bookmarks of an earlier opening never reach
// the items of a later one.
std::atomic<Integer> RefreshIterationCounter{1};

// The bytes of a block of items of stride bytes each: what it is allocated and released with.
std::size_t BlockBytes(std::size_t stride, std::size_t items) { return BlockHeaderSize + stride * items; }

}  // namespace

// --- TBlockManager --------------------------------------------------------------------------------

TBlockManager::~TBlockManager() { FreeAllBlock(); }

Integer TBlockManager::ItemSize() const {
    const Integer raw = ItemHeaderSize + FRecordSize;
    constexpr Integer align = sizeof(Pointer);
    return (raw + align - 1) / align * align;
}

void TBlockManager::SetRecordSize(Integer value) {
    if (value == FRecordSize) return;
    if (FirstBlock) throw Exception(u"Cannot change record size while records exist");
    FRecordSize = value;
}

void TBlockManager::AllocBlock(PBlockHeader& block, Word itemCount) {
    const std::size_t stride = static_cast<std::size_t>(ItemSize());
    const std::size_t size = BlockBytes(stride, itemCount);
    // A large set's blocks are mappings of their own, in huge pages where the system has them:
    // a walk in sorted order visits records all over the set.
    Byte* mem = nullptr;
    try {
        mem = static_cast<Byte*>(LargeMemory::Allocate(size));
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory(u"Out of memory");
    }
    try {
        std::lock_guard<std::mutex> live(FLiveBlocksLock);
        FLiveBlocks.emplace(mem, TBlockSpan{mem + size, stride});
    } catch (...) {
        LargeMemory::Release(mem, size);
        throw;
    }
    block = reinterpret_cast<PBlockHeader>(mem);
    FItemsInBlocks += itemCount;
    block->ItemCount = itemCount;
    block->UsedItems = 0;
    block->Test = 0;
    block->Prev = nullptr;
    block->Next = FirstBlock;
    if (FirstBlock) FirstBlock->Prev = block;
    FirstBlock = block;
}

void TBlockManager::FreeBlock(PBlockHeader block) {
    if (block->Prev)
        block->Prev->Next = block->Next;
    else
        FirstBlock = block->Next;
    if (block->Next) block->Next->Prev = block->Prev;
    const std::size_t bytes = BlockBytes(static_cast<std::size_t>(ItemSize()), block->ItemCount);
    {
        std::lock_guard<std::mutex> live(FLiveBlocksLock);
        FLiveBlocks.erase(reinterpret_cast<const Byte*>(block));
        for (TBlockHit& hit : FHits) hit = TBlockHit{};
        if (FUnusedEnd == reinterpret_cast<Byte*>(block) + bytes) FUnusedFrom = FUnusedEnd = nullptr;
    }
    FItemsInBlocks -= block->ItemCount;
    LargeMemory::Release(block, bytes);
}

void TBlockManager::AddFreeBlock() {
    if (FUnusedFrom != FUnusedEnd) AddFreeItems(static_cast<std::size_t>(FUnusedEnd - FUnusedFrom));
    PBlockHeader block = nullptr;
    const std::size_t grown = std::min<std::size_t>(FItemsInBlocks / 4, MaxBlockItems);
    const std::size_t stride = static_cast<std::size_t>(ItemSize());
    std::size_t count = std::max<std::size_t>({1, DefaultItemCount, grown});
    // A large block is mapped as whole pages: the items that fit in the rest of its last page
    // are carved too instead of leaving it unused (about a record's worth per 70 records). One
    // of a huge page or more fills whole huge pages.
    constexpr std::size_t page = 4096, mallocHeader = 2 * sizeof(std::size_t), wholePagesFrom = 128 * 1024;
    const std::size_t wanted = BlockBytes(stride, count), bytes = wanted + mallocHeader;
    constexpr std::size_t hugePage = LargeMemory::HugePageBytes;
    if (wanted >= hugePage) {
        const std::size_t size = wanted / hugePage * hugePage;  // no more than the growth asks
        count = std::max<std::size_t>(1, (size - BlockHeaderSize) / stride);
    } else if (bytes >= wholePagesFrom) {
        const std::size_t pages = (bytes + page - 1) / page;
        count = std::min<std::size_t>((pages * page - mallocHeader - BlockHeaderSize) / stride, 0xFFFF);
    }
    AllocBlock(block, static_cast<Word>(count));
    Byte* first = reinterpret_cast<Byte*>(block) + BlockHeaderSize;
    std::lock_guard<std::mutex> live(FLiveBlocksLock);
    FUnusedFrom = first;
    FUnusedEnd = first + stride * block->ItemCount;
}

void TBlockManager::AddFreeItems(std::size_t count) {
    if (FUnusedFrom == FUnusedEnd) AddFreeBlock();
    const std::size_t stride = static_cast<std::size_t>(ItemSize());
    Byte* const from = FUnusedFrom;
    Byte* const to = from + stride * std::min(count, static_cast<std::size_t>(FUnusedEnd - from) / stride);
    // Pushed from the last, so that the items are taken in address order; marked free before
    // IsItemInUse may read them.
    for (Byte* at = to; at != from;) {
        at -= stride;
        auto* item = reinterpret_cast<PItemHeader>(at);
        item->Flag = ItemFree;
        item->Serial = 0;
        item->Prev = nullptr;
        item->Next = FirstFree;
        if (FirstFree) FirstFree->Prev = item;
        FirstFree = item;
    }
    std::lock_guard<std::mutex> live(FLiveBlocksLock);
    FUnusedFrom = to;
}

void TBlockManager::FreeAllBlock() {
    while (FirstBlock) FreeBlock(FirstBlock);
    FirstFree = nullptr;
    FRollbacks.clear();
}

void TBlockManager::InitItem(PItemHeader item) {
    item->Status = isUnmodified;
    item->UpdateResult = urNone;
}

void TBlockManager::AllocItem(PItemHeader& item) {
    // A page's worth or so at a time: the lock is taken once for all of them.
    constexpr std::size_t itemsAtATime = 64;
    if (!FirstFree) AddFreeItems(itemsAtATime);
    PItemHeader result = FirstFree;
    Assert(result->Flag == ItemFree, u"Invalid item in AllocItem");
    FirstFree = result->Next;
    if (FirstFree) FirstFree->Prev = nullptr;
    HandOutItem(result);
    ++BlockOf(result)->UsedItems;
    item = result;
}

void TBlockManager::HandOutItem(PItemHeader item) {
    item->Flag = ItemInUse;
    // Serials run through 24 bits, skipping 0 (no item) when they wrap.
    FNextSerial = (FNextSerial + 1) & ItemSerialMask;
    if (FNextSerial == 0) FNextSerial = 1;
    item->Serial = FNextSerial;
    SetRollback(item, nullptr);
    InitItem(item);
    item->Order = 0;
    item->FilterResult = fsNotChecked;
    item->Prev = nullptr;
    item->Next = nullptr;
}

std::vector<PItemHeader> TBlockManager::AllocBlockItems(Word itemCount) {
    PBlockHeader block = nullptr;
    AllocBlock(block, itemCount);
    const std::size_t stride = static_cast<std::size_t>(ItemSize());
    Byte* first = reinterpret_cast<Byte*>(block) + BlockHeaderSize;
    std::vector<PItemHeader> items(itemCount);
    for (std::size_t i = 0; i < items.size(); ++i) {
        items[i] = reinterpret_cast<PItemHeader>(first + stride * i);
        HandOutItem(items[i]);
    }
    block->UsedItems = itemCount;
    return items;
}

void TBlockManager::FreeItem(PItemHeader item) {
    Assert(item->Flag == ItemInUse, u"Invalid item in FreeItem");
    item->Flag = ItemFree;
    item->Serial = 0;
    SetRollback(item, nullptr);
    PBlockHeader block = BlockOf(item);
    if (block->UsedItems == 1) {
        const std::size_t stride = static_cast<std::size_t>(ItemSize());
        Byte* first = reinterpret_cast<Byte*>(block) + BlockHeaderSize;
        // Items never handed out are on no list.
        const Byte* end = first + stride * block->ItemCount;
        if (FUnusedEnd == end) end = FUnusedFrom;
        for (Byte* at = first; at != end; at += stride) {
            auto* other = reinterpret_cast<PItemHeader>(at);
            if (other == item) continue;
            Assert(other->Flag == ItemFree, u"Invalid item in FreeItem");
            if (other->Prev)
                other->Prev->Next = other->Next;
            else
                FirstFree = other->Next;
            if (other->Next) other->Next->Prev = other->Prev;
        }
        FreeBlock(block);
        return;
    }
    item->Prev = nullptr;
    item->Next = FirstFree;
    if (FirstFree) FirstFree->Prev = item;
    FirstFree = item;
    --block->UsedItems;
}

void TBlockManager::SetRollback(const TItemHeader* item, PItemHeader rollback) {
    if (rollback)
        FRollbacks[item] = rollback;
    else if (!FRollbacks.empty())
        FRollbacks.erase(item);
}

PBlockHeader TBlockManager::BlockOf(const void* item) const {
    const auto* p = static_cast<const Byte*>(item);
    auto it = FLiveBlocks.upper_bound(p);
    if (it == FLiveBlocks.begin()) return nullptr;
    --it;
    if (p >= it->second.End) return nullptr;
    return reinterpret_cast<PBlockHeader>(const_cast<Byte*>(it->first));
}

bool TBlockManager::SlotOf(const void* item, const Byte*& block, std::size_t& slot, std::size_t& slots) const {
    const auto* p = static_cast<const Byte*>(item);
    // A fetch worker may add a block meanwhile.
    std::lock_guard<std::mutex> live(FLiveBlocksLock);
    auto it = FLiveBlocks.upper_bound(p);
    if (it == FLiveBlocks.begin()) return false;
    --it;
    if (p >= it->second.End) return false;
    block = it->first;
    slot = static_cast<std::size_t>(p - it->first) / it->second.Stride;
    slots = static_cast<std::size_t>(it->second.End - it->first) / it->second.Stride + 1;
    return true;
}

void TBlockManager::PutRecord(PItemHeader item, const void* recBuf) const {
    std::memcpy(GetRecordPtr(item), recBuf, static_cast<std::size_t>(FRecordSize));
}

void TBlockManager::GetRecord(PItemHeader item, void* recBuf) const {
    std::memcpy(recBuf, GetRecordPtr(item), static_cast<std::size_t>(FRecordSize));
}

void TBlockManager::CopyRecord(PItemHeader source, PItemHeader dest) const {
    std::memcpy(GetRecordPtr(dest), GetRecordPtr(source), static_cast<std::size_t>(FRecordSize));
}

std::vector<const Byte*> TBlockManager::BlockItemStarts() const {
    std::lock_guard<std::mutex> live(FLiveBlocksLock);
    std::vector<const Byte*> starts;
    starts.reserve(FLiveBlocks.size());
    for (const auto& block : FLiveBlocks) starts.push_back(block.first + BlockHeaderSize);
    return starts;
}

Integer TBlockManager::BlockCount() const {
    std::lock_guard<std::mutex> live(FLiveBlocksLock);
    return static_cast<Integer>(FLiveBlocks.size());
}

bool TBlockManager::IsItemInUse(const void* item) const {
    if (!item) return false;
    std::lock_guard<std::mutex> live(FLiveBlocksLock);
    if (FLiveBlocks.empty()) return false;
    const auto* p = static_cast<const Byte*>(item);
    const TBlockHit* hit = nullptr;
    for (std::size_t i = 0; i < 2; ++i)
        if (FHits[i].First && p >= FHits[i].First && p < FHits[i].Span.End) {
            hit = &FHits[i];
            FOlderHit = 1 - i;
            break;
        }
    if (!hit) {
        auto it = FLiveBlocks.upper_bound(p);
        if (it == FLiveBlocks.begin()) return false;
        --it;
        const Byte* first = it->first + BlockHeaderSize;
        if (p < first || p >= it->second.End) return false;
        TBlockHit& slot = FHits[FOlderHit];
        slot = TBlockHit{first, it->second};
        FOlderHit = 1 - FOlderHit;
        hit = &slot;
    }
    if (static_cast<std::size_t>(p - hit->First) % hit->Span.Stride != 0) return false;
    if (p >= FUnusedFrom && p < FUnusedEnd) return false;  // never written
    return static_cast<const TItemHeader*>(item)->Flag == ItemInUse;
}

// --- TMemData: life -----------------------------------------------------------------------------

TMemData::TMemData() { TMemData::InitData(); }

TMemData::~TMemData() {
    try {
        Close();
    } catch (...) {
    }
    TMemData::FreeData();
    FFields.Clear();
}

void TMemData::InitData() {
    TData::InitData();
    FFirstItem = nullptr;
    FLastItem = nullptr;
    FCurrentItem = nullptr;
    FBlockMan.FirstFree = nullptr;
    ClearRecNoCache();
    FNumberingStale = false;
    DropRemovedNumbers();
    FCountStale = false;
    FRefreshIteration = ++RefreshIterationCounter;
}

bool TMemData::NeedsPerRecordFree() const {
    for (Integer i = 0; i < FFields.Count(); ++i) {
        const Word type = FFields.Items(i)->DataType();
        if (IsComplexFieldType(type) && !IsHeapFieldType(type)) return true;
    }
    return false;
}

void TMemData::FreeData() {
    const bool visit = FStringHeap->SysGetMem() ? FHasComplexFields : NeedsPerRecordFree();
    if (!visit) FStringHeap->Clear();
    if (visit && FHasComplexFields) {
        for (PItemHeader item = FFirstItem; item; item = item->Next) {
            FreeComplexFields(TBlockManager::GetRecordPtr(item), true);
            if (PItemHeader rollback = FBlockMan.RollbackOf(item))
                FreeComplexFields(TBlockManager::GetRecordPtr(rollback), true);
        }
    }
    FreeCache();
    FStringHeap->Clear();
    FBlockMan.FreeAllBlock();
    ReleaseSortMemory();
    InitData();
}

void TMemData::Reopen() {
    TData::Reopen();
    ClearRecNoCache();
    if (IsFiltered()) FilterUpdated();
    if (FIndexFields.Count() > 0) SortItems();
}

void TMemData::InitFields() {
    TData::InitFields();
    FBlockMan.SetRecordSize(FRecordSize);
    ParseIndexFieldNames(FIndexFieldNames);
}

// The sort columns name descriptors, so they go first.
void TMemData::ClearFields() {
    FIndexFields.Clear();
    TData::ClearFields();
}

// --- Position -------------------------------------------------------------------------------------

bool TMemData::ReadBof() { return !FCurrentItem && FBOF; }

bool TMemData::ReadEof() { return !FCurrentItem && FEOF; }

void TMemData::SetToBegin() {
    FCurrentItem = nullptr;
    FBOF = true;
    if (FFirstItem) FEOF = false;
}

void TMemData::SetToEnd() {
    FCurrentItem = nullptr;
    FEOF = true;
    if (FFirstItem) FBOF = false;
}

namespace {

// A walk follows the list from item to item, and after a sort (or appends in another order
// than the records') the next item lies anywhere in memory: it is fetched while the current
// record is read, so the walk does not wait for each item in turn. Every cache line the item
// and its record touch is asked for: a record that starts late in a line reaches into a third.
[[gnu::always_inline]] inline void PrefetchItem(PItemHeader item, Integer bytes) {
    if (item) MemDataInternal::PrefetchBytes(item, static_cast<std::size_t>(bytes));
}

}  // namespace

inline void TMemData::StepToPriorShown(bool fromEnd) {
    CheckItemsTurn("walk");
    if (fromEnd) {
        FEOF = false;
        FCurrentItem = FLastItem;
    } else {
        FCurrentItem = FCurrentItem ? FCurrentItem->Prev : FLastItem;
    }
    while (FCurrentItem && OmitRecord(FCurrentItem)) FCurrentItem = FCurrentItem->Prev;
}

void TMemData::GetNextRecord(void* recBuf) {
    if (ReadEof()) return;
    if (FVerdictsShared) [[unlikely]] {
        GetNextSharedRecord(recBuf);
        return;
    }
    if (ReadBof()) {
        FBOF = false;
        FCurrentItem = FFirstItem;
    } else {
        FCurrentItem = FCurrentItem ? FCurrentItem->Next : FFirstItem;
    }
    while (FCurrentItem && OmitRecord(FCurrentItem)) FCurrentItem = FCurrentItem->Next;
    if (!FCurrentItem) {
        FEOF = true;
        return;
    }
    PrefetchItem(FCurrentItem->Next, FBlockMan.ItemSize());
    // An item's number is its place in the last sort's array while nothing moved it.
    if (FCurrentItem->Order > 0)
        MemDataInternal::PrefetchRunAheadOf(FSortedItems, FSortedItems.Count, static_cast<std::size_t>(FCurrentItem->Order) - 1,
                                            FCurrentItem, ItemBytes());
    if (recBuf) GetRecord(recBuf);
}

void TMemData::GetPriorRecord(void* recBuf) {
    if (ReadBof()) return;
    if (FVerdictsShared) [[unlikely]] {
        GetPriorSharedRecord(recBuf);
        return;
    }
    StepToPriorShown(ReadEof());
    if (!FCurrentItem) {
        FBOF = true;
        return;
    }
    PrefetchItem(FCurrentItem->Prev, FBlockMan.ItemSize());
    if (FCurrentItem->Order > 0)
        MemDataInternal::PrefetchRunBehindOf(FSortedItems, FSortedItems.Count, static_cast<std::size_t>(FCurrentItem->Order) - 1,
                                             FCurrentItem, ItemBytes());
    if (recBuf) GetRecord(recBuf);
}

// The rows past the last one shown may be hidden rows the other thread links on to: a walk
// that finds none shown after them waits for its next items while it may bring more. No item
// is fetched ahead: its links are the other thread's until the walk takes its turn.
void TMemData::GetNextSharedRecord(void* recBuf) {
    if (ReadBof()) FBOF = false;
    PItemHeader looked = FCurrentItem;  // the last item looked at; none: before the first
    PItemHeader shown = nullptr;
    for (;;) {
        const bool mayGrow = SharedItemsMayGrow();
        StepOverSharedItems([&] {
            CheckItemsTurn("walk");
            for (shown = looked ? looked->Next : FFirstItem; shown && OmitRecord(shown); shown = shown->Next)
                looked = shown;
        });
        if (shown || !mayGrow) break;
        AwaitSharedItems();
    }
    FCurrentItem = shown;
    if (!FCurrentItem) {
        FEOF = true;
        return;
    }
    FEOF = false;
    if (recBuf) GetRecord(recBuf);
}

void TMemData::GetPriorSharedRecord(void* recBuf) {
    const bool fromEnd = ReadEof();
    StepOverSharedItems([&] { StepToPriorShown(fromEnd); });
    if (!FCurrentItem) {
        FBOF = true;
        return;
    }
    if (recBuf) GetRecord(recBuf);
}

void TMemData::GetRecord(void* recBuf) {
    if (ReadBof() || ReadEof() || !FCurrentItem) return;
    if (OmitRecord(FCurrentItem)) {
        GetNextRecord(recBuf);
        return;
    }
    FBlockMan.GetRecord(FCurrentItem, recBuf);
}

// No verdict is asked: a filter whose verdict changed since the record was shown (it reads
// the application's state, a lookup or a calculated field) would move the read to the next
// shown record, and one that raises would end the step before anything changed.
void TMemData::GetStoredRecord(void* recBuf) {
    if (ReadBof() || ReadEof() || !FCurrentItem) return;
    FBlockMan.GetRecord(FCurrentItem, recBuf);
}

Integer TMemData::ReadRecordNo() {
    // Numbers left for later are given now, over the whole list: a worker that links rows
    // meanwhile waits for that turn.
    if (FVerdictsShared) [[unlikely]] {
        Integer number = 0;
        StepOverSharedItems([&] { number = CurrentRecordNo(); });
        return number;
    }
    return CurrentRecordNo();
}

Integer TMemData::CurrentRecordNo() {
    if (!FCurrentItem) return 0;
    // After sorted appends the numbers wait; the current one is counted from the places
    // rather than numbering the whole list again for every record appended.
    if (FNumberingStale) {
        if (const Integer place = PlaceFromSortPlaces(FCurrentItem)) return place;
        if (const Integer number = NumberAfterRemovals(FCurrentItem)) return number;
    }
    EnsureNumbering();
    return FCurrentItem->Order + FRecordNoOffset;
}

Integer TMemData::NumberAtLastNumbering(PItemHeader item) const {
    if ((FNumberingStale && FRemovedNumbers.empty()) || FCountStale || item->Order == 0) return 0;
    return item->Order + FRecordNoOffset;
}

bool TMemData::NoteNumberRemoved(Integer number) {
    if (number <= 0 || FCountStale || FVerdictsShared) return false;
    if (FRemovedNumbers.empty()) {
        if (FNumberingStale) return false;
        // Without the memory for it the caller renumbers, as it did before removals were kept.
        try {
            FRemovedNumbers.assign(static_cast<std::size_t>(std::max(FRecordCount, 0)) + 1, 0);
        } catch (...) {
            DropRemovedNumbers();
            return false;
        }
    }
    const auto span = FRemovedNumbers.size() - 1;
    if (static_cast<std::size_t>(number) > span) {
        DropRemovedNumbers();
        return false;
    }
    for (auto i = static_cast<std::size_t>(number); i <= span; i += i & (~i + 1)) ++FRemovedNumbers[i];
    ClearRecNoCache();
    FNumberingStale = true;
    return true;
}

Integer TMemData::NumberAfterRemovals(PItemHeader item) const {
    const Integer number = FRemovedNumbers.empty() ? 0 : NumberAtLastNumbering(item);
    if (number <= 0 || static_cast<std::size_t>(number) >= FRemovedNumbers.size()) return 0;
    Integer removedBefore = 0;
    for (auto i = static_cast<std::size_t>(number) - 1; i > 0; i -= i & (~i + 1)) removedBefore += FRemovedNumbers[i];
    return number - removedBefore;
}

void TMemData::WriteRecordNo(Integer value) {
    if (FVerdictsShared) [[unlikely]] {
        StepOverSharedItems([&] { JumpToRecordNo(value); });
        return;
    }
    JumpToRecordNo(value);
}

void TMemData::JumpToRecordNo(Integer value) {
    CheckItemsTurn("walk");
    if (!FFirstItem || value <= 0) return;
    EnsureNumbering();
    if (!FRecordNoCache.empty()) {
        // Beyond the cache (rows may still arrive) the walk below decides.
        if (static_cast<std::size_t>(value) <= FRecordNoCache.size()) {
            FCurrentItem = FRecordNoCache[static_cast<std::size_t>(value) - 1];
            FBOF = FEOF = false;
            return;
        }
    }
    PItemHeader last = FLastItem;
    while (last && OmitRecord(last)) last = last->Prev;
    if (!last) return;
    auto number = [this](PItemHeader item) { return item->Order + FRecordNoOffset; };
    // A hidden record has no number to start from: the next visible one stands in for it.
    PItemHeader current = FCurrentItem ? FCurrentItem : FFirstItem;
    while (current && OmitRecord(current)) current = current->Next;
    if (!current) current = last;
    const Int64 l = number(last), c = number(current);
    const Int64 dl = l > value ? l - value : value - l;
    const Int64 dc = c > value ? c - value : value - c;
    if (FRecordNoCache.empty() && value <= FRecordCount && RecNoCachePays(std::min({Int64(value), dl, dc}))) {
        PrepareRecNoCache();
        // A count that disagrees with the records shown leaves the walk to decide.
        if (FRecordNoCache.size() == static_cast<std::size_t>(FRecordCount)) {
            FCurrentItem = FRecordNoCache[static_cast<std::size_t>(value) - 1];
            FBOF = FEOF = false;
            return;
        }
        FRecordNoCache.clear();
    }
    PItemHeader start;
    Int64 startNo;
    if (value < dl && value < dc) {
        start = FFirstItem;
        startNo = 0;  // the walk from the start always goes forward
    } else if (dl < dc) {
        start = last;
        startNo = l;
    } else {
        start = current;
        startNo = c;
    }
    const bool forward = startNo < value;
    PItemHeader item = start;
    while (item) {
        if (!OmitRecord(item) && number(item) == value) {
            FCurrentItem = item;
            FBOF = FEOF = false;
            return;
        }
        if (forward) {
            if (item == FLastItem) FetchRows(false);
            item = item->Next;
        } else {
            item = item->Prev;
        }
    }
}

// Building the cache walks the whole list once; it pays as soon as a jump would walk a
// sixteenth of it, so stepping to a neighbour never builds it and a long jump costs at most
// sixteen times its walk.
bool TMemData::RecNoCachePays(Int64 walk) const { return walk >= 64 && walk * 16 >= FRecordCount; }

void TMemData::PrepareRecNoCache() {
    if (!FRecordNoCache.empty()) return;
    EnsureNumbering();
    FRecordNoCache.reserve(static_cast<std::size_t>(std::max(FRecordCount, 0)));
    std::size_t place = 0;
    // Records not judged yet (an apply or an edit clears verdicts) are judged now: an entry
    // left out would put every later record at the wrong number.
    for (PItemHeader item = FFirstItem; item; item = item->Next, ++place) {
        MemDataInternal::PrefetchRunAheadOf(FSortedItems, FSortedItems.Count, place, item, ItemBytes());
        if (!OmitRecord(item)) FRecordNoCache.push_back(item);
    }
}

void TMemData::CheckSharedItemsTurn(const char* primitive) {
#ifdef QV_CHECK_ITEMS_TURN
    if (HoldsItemsTurn()) return;
    std::fprintf(stderr, "record cache: %s of the items outside the turn while a worker links rows\n", primitive);
    std::abort();
#else
    (void)primitive;
#endif
}

// --- Items --------------------------------------------------------------------------------------

PItemHeader TMemData::AppendItem() {
    CheckItemsTurn("link");
    PItemHeader item = nullptr;
    FBlockMan.AllocItem(item);
    NoteListChange();
    item->Prev = FLastItem;
    item->Next = nullptr;
    item->Order = FLastItem ? FLastItem->Order + 1 : 1;
    if (FLastItem)
        FLastItem->Next = item;
    else
        FFirstItem = item;
    FLastItem = item;
    return item;
}

PItemHeader TMemData::InsertItem() {
    CheckItemsTurn("link");
    if (ReadEof() || !FFirstItem) return AppendItem();
    if (ReadBof()) FCurrentItem = FFirstItem;
    if (!FCurrentItem) return AppendItem();
    PItemHeader item = nullptr;
    FBlockMan.AllocItem(item);
    NoteListChange();
    item->Next = FCurrentItem;
    item->Prev = FCurrentItem->Prev;
    if (item->Prev)
        item->Prev->Next = item;
    else
        FFirstItem = item;
    FCurrentItem->Prev = item;
    return item;
}

void TMemData::DeleteItem(PItemHeader item) {
    CheckItemsTurn("unlink");
    NoteListChange();
    if (item->Prev)
        item->Prev->Next = item->Next;
    else
        FFirstItem = item->Next;
    if (item->Next)
        item->Next->Prev = item->Prev;
    else
        FLastItem = item->Prev;
    if (item == FCurrentItem) FCurrentItem = item->Next ? item->Next : item->Prev;
    if (!FFirstItem) {
        FCurrentItem = nullptr;
        FBOF = FEOF = true;
    }
    FBlockMan.FreeItem(item);
}

// --- Records ------------------------------------------------------------------------------------

void TMemData::PutRecord(void* recBuf) {
    Assert(FCurrentItem != nullptr, u"PutRecord without a current record");
    ClearRecNoCache();
    FCurrentItem->FilterResult = fsNotChecked;
    FBlockMan.PutRecord(FCurrentItem, recBuf);
}

// A verdict given again here could differ from the one the record was shown with (a filter
// reading the application's state) while the count and the numbers stay those of the old one.
void TMemData::PutOwnCopy(void* recBuf) {
    Assert(FCurrentItem != nullptr, u"PutRecord without a current record");
    const TItemFilterState verdict = FCurrentItem->FilterResult;
    // The same values, in copies of the record's own: it keeps its place, and the sort places
    // stay for the write that follows.
    TSortPlaces places = std::move(FSortPlaces);
    PutRecord(recBuf);
    FSortPlaces = std::move(places);
    FCurrentItem->FilterResult = verdict;
}

void TMemData::CommitBlobs(void* recBuf) {
    for (Integer i = 0; i < FFields.Count(); ++i) {
        TFieldDesc* field = FFields.Items(i);
        if (field->HasParent() || field->FieldDescKind() == fdkCalculated || !IsBlobFieldType(field->DataType()))
            continue;
        Pointer p;
        std::memcpy(&p, FieldPtr(recBuf, field), sizeof(Pointer));
        if (p) static_cast<TBlob*>(p)->Commit();
    }
}

void TMemData::AddRecord(void* recBuf, TItemStatus status, bool omit, bool AtServer) {
    PItemHeader former = ReadBof() ? FFirstItem : FCurrentItem;
    if (ReadEof()) former = nullptr;
    const bool sorted = FIndexFields.Count() > 0;
    // An append to a sorted set bisects the places; the steps below drop them along with the
    // record-number cache, so they are held aside meanwhile.
    TSortPlaces places;
    if (sorted && !former) places = TakeSortPlaces();
    TSortedPlace place;
    TAppendPlace appendPlace;
    std::exception_ptr placeError;
    // An insert beside a shown record finds its place through the sort places in O(log n);
    // where they cannot tell (or a comparison raises), the walk below decides and tells.
    std::size_t insertIndex = 0;
    bool insertThroughPlaces = false;
    if (sorted && former && CanMoveThroughSortPlaces(former)) {
        places = TakeSortPlaces();
        try {
            insertThroughPlaces = FindInsertPlace(former, recBuf, places, insertIndex);
        } catch (...) {
            insertThroughPlaces = false;
        }
        if (!insertThroughPlaces) FSortPlaces = std::move(places);
    } else if (!sorted && former && !FVerdictsShared && !FCountStale && !RenumberingFromItIsShort(former)) {
        // Unsorted and far from either end, the new record goes where former stands: the
        // places tell its number without renumbering the list up to either end.
        places = TakeSortPlaces();
        insertThroughPlaces = FindUnsortedPlace(former, places, insertIndex);
        if (!insertThroughPlaces) FSortPlaces = std::move(places);
    }
    try {
        if (sorted && former && !insertThroughPlaces)
            place = SortedPlaceBefore(former, recBuf);
        else if (sorted && !former)
            appendPlace = FindAppendPlace(recBuf, places);
    } catch (...) {
        if (!AtServer) {
            FSortPlaces = std::move(places);
            throw;
        }
        placeError = std::current_exception();
    }
    PItemHeader item = InsertItem();
    FCurrentItem = item;
    FBOF = FEOF = false;
    PutRecord(recBuf);
    CommitBlobs(recBuf);
    item->FilterResult = omit ? fsOmitted : fsNotOmitted;
    if (status == isAppended) {
        AddCacheItem(item);
        item->Status = isAppended;
        item->UpdateResult = urNone;
    }
    // A record a filter hides is stored but not counted.
    if (!omit) AddToRecordCount(1);
    FChangeStored = true;
    if (!sorted && !insertThroughPlaces) {
        ReorderItems(item, 0);
        return;
    }
    if (placeError) {
        // Out of its place, the record breaks the order the numbers were repaired on: all are
        // given again.
        ReorderItems(nullptr, 2);
        std::rethrow_exception(placeError);
    }
    if (insertThroughPlaces) {
        // Shown and counted already; the numbers wait, as after a move.
        MarkNumberingStale();
        LinkThroughSortPlaces(item, places, insertIndex);
        FSortPlaces = std::move(places);
        return;
    }
    if (former) {
        PlaceAt(item, place);
        RepairNumberingAfterSortedInsert(item);
        return;
    }
    PlaceAppendedItem(item, places, appendPlace);
    RepairNumberingAfterSortedInsert(item);
    FSortPlaces = std::move(places);
}

// The changes below take their turn with a thread that links rows meanwhile (a fetch worker):
// both hand out and link items. What goes to the server waits outside the turn, so that the
// worker is never held up for a round trip. A first verdict on the new values comes before
// anything is told or changed: a filter that raises on them (a text it cannot convert, say)
// leaves no record behind, here or at the server. The server may complete the values it
// stores (a key from a sequence, an identity, a refresh after the change), so the verdict that
// decides whether the record shows is given again on what it is stored with (StoreJudged).
void TMemData::InsertRecord(void* recBuf) {
    FChangeStored = false;
    const TItemStatus status = FCachedUpdates && !FLocalUpdate ? isAppended : isUnmodified;
    bool omit = false;
    StepOverSharedItems([&] { omit = JudgeValues(recBuf, status); });
    if (FCachedUpdates || FLocalUpdate) {
        StepOverSharedItems([&] { AddRecord(recBuf, status, omit, false); });
        return;
    }
    DoOnAppend();
    StoreJudged(recBuf, status, [&](bool judged) { AddRecord(recBuf, status, judged, true); });
}

void TMemData::AppendRecord(void* recBuf) {
    SetToEnd();
    InsertRecord(recBuf);
}

void TMemData::UpdateRecord(void* recBuf) {
    FChangeStored = false;
    Assert(FCurrentItem != nullptr, u"UpdateRecord without a current record");
    PItemHeader item = FCurrentItem;
    bool omit = false;
    StepOverSharedItems([&] { omit = JudgeValues(recBuf, StatusAfterUpdate(item)); });
    if (FCachedUpdates || FLocalUpdate) {
        StepOverSharedItems([&] { StoreUpdatedRecord(item, recBuf, omit, false); });
        return;
    }
    DoOnUpdate();
    StoreJudged(recBuf, item->Status, [&](bool judged) { StoreUpdatedRecord(item, recBuf, judged, true); });
}

// A filter that raises only on the values the server completed meets a record the server
// holds: the record is stored whole all the same, shown and counted (no verdict hides it),
// and the error is told after (ChangeStored says so to the caller).
void TMemData::StoreJudged(void* recBuf, TItemStatus status, const std::function<void(bool omit)>& store) {
    std::exception_ptr verdictError;
    StepOverSharedItems([&] {
        bool omit = false;
        try {
            omit = JudgeValues(recBuf, status);
        } catch (...) {
            verdictError = std::current_exception();
        }
        store(omit);
    });
    if (verdictError) std::rethrow_exception(verdictError);
}

TItemStatus TMemData::StatusAfterUpdate(PItemHeader item) const {
    if (!FCachedUpdates || FLocalUpdate) return item->Status;
    // An insert not yet applied stays an insert: the server never saw the old values.
    return item->Status == isAppended && item->UpdateResult != urApplied ? isAppended : isUpdated;
}

void TMemData::StoreUpdatedRecord(PItemHeader item, void* recBuf, bool omit, bool AtServer) {
    // The place the new values take is found before anything changes: a comparison that raises
    // (a calculated sort column) refuses a change nobody else holds yet with nothing stored or
    // noted in the cache. One the server already holds is stored where the record stands, and
    // the error is told after.
    TSortedPlace place;
    std::exception_ptr placeError;
    // A record shown before the write moves through the sort places in O(log n); a
    // comparison that raises there leaves the move to the walk below, which tells it.
    TSortPlaces places;
    TMovePlace move;
    bool throughPlaces = false;
    if (CanMoveThroughSortPlaces(item)) {
        places = TakeSortPlaces();
        try {
            throughPlaces = FindMovePlace(item, recBuf, places, move);
        } catch (...) {
            throughPlaces = false;
        }
        // The places still mirror the list: kept for the walk's move to drop if it relinks.
        if (!throughPlaces) FSortPlaces = std::move(places);
    }
    try {
        if (!throughPlaces) place = SortedPlaceFor(item, recBuf);
    } catch (...) {
        if (!AtServer) throw;
        placeError = std::current_exception();
    }
    if (FCachedUpdates && !FLocalUpdate) {
        if (item->Status == isUnmodified) AddCacheItem(item);
        item->Status = StatusAfterUpdate(item);
        if (item->Status == isUpdated && !FBlockMan.RollbackOf(item)) MakeRollback(item);
        item->UpdateResult = urNone;
    }
    if (throughPlaces) {
        PutRecord(recBuf);
        item->FilterResult = omit ? fsOmitted : fsNotOmitted;
        FChangeStored = true;
        // Shown before the write: hidden by it, it leaves the count.
        if (omit) AddToRecordCount(-1);
        MoveThroughSortPlaces(item, places, move, true);
        FSortPlaces = std::move(places);
        return;
    }
    if (FIndexFields.Count() > 0) {
        const bool keepsVerdict = item->FilterResult == (omit ? fsOmitted : fsNotOmitted);
        const PItemHeader formerNext = item->Next;
        PutRecord(recBuf);
        item->FilterResult = omit ? fsOmitted : fsNotOmitted;
        FChangeStored = true;
        PlaceAt(item, place);
        if (keepsVerdict && !FNumberingStale && !FCountStale)
            RenumberMovedRecord(item, place, formerNext);
        else
            ReorderItems(nullptr, 2);
        if (placeError) std::rethrow_exception(placeError);
        return;
    }
    const bool wasVisible = item->FilterResult != fsOmitted;
    const Integer formerNumber = wasVisible ? NumberAtLastNumbering(item) : 0;
    PutRecord(recBuf);
    item->FilterResult = omit ? fsOmitted : fsNotOmitted;
    FChangeStored = true;
    if (wasVisible && omit) {
        // The record leaves the visible ones: the numbers after it close up.
        const bool kept = NoteNumberRemoved(formerNumber);
        AddToRecordCount(-1);
        if (kept)
            item->Order = 0;
        else
            ReorderItems(item, 1);
    }
}

void TMemData::DeleteRecord() {
    FChangeStored = false;
    Assert(FCurrentItem != nullptr, u"DeleteRecord without a current record");
    bool atLast = false;
    StepOverSharedItems([&] { atLast = FCurrentItem == FLastItem; });
    if (atLast) FetchRows(false);
    if (FCachedUpdates && !FLocalUpdate) {
        StepOverSharedItems([this] { CachedDelete(); });
        return;
    }
    if (!FCachedUpdates && !FLocalUpdate) DoOnDelete();
    StepOverSharedItems([this] { RemoveRecord(); });
}

void TMemData::RemoveRecord() {
    if (!FCurrentItem) return;
    if (FCachedUpdates && FCurrentItem->Status != isUnmodified) {
        RemoveChangedRecord();
        return;
    }
    RemoveCurrentItem();
}

// A pending insert disappears with its revert; anything else gets its old state back and is
// then removed. The handler of changes hears of it once the record is gone: one that raises
// leaves no record reverted and still shown.
void TMemData::RemoveChangedRecord() {
    const bool appended = FCurrentItem->Status == isAppended;
    std::exception_ptr error = RevertUntold(FCurrentItem);
    FChangeStored = true;
    if (!appended && FCurrentItem) {
        try {
            RemoveCurrentItem();
        } catch (...) {
            if (!error) error = std::current_exception();
        }
    }
    TellCacheChanged(error);
}

void TMemData::RemoveCurrentItem() {
    const bool visible = FCurrentItem->FilterResult != fsOmitted;
    // A shown record leaves the sort places too, found in O(log n) before
    // its values go; the numbers then wait, as after a move.
    TSortPlaces places;
    std::size_t index = 0;
    bool throughPlaces = false;
    if (visible && CanMoveThroughSortPlaces(FCurrentItem)) {
        places = TakeSortPlaces();
        try {
            throughPlaces = FindDeletePlace(FCurrentItem, places, index);
        } catch (...) {
            throughPlaces = false;
        }
    } else if (FIndexFields.Count() == 0 && !FSortPlaces.Empty() && !FVerdictsShared && !FCountStale) {
        // Unsorted, with the places inserts keep: the record leaves them too.
        places = TakeSortPlaces();
        throughPlaces = FindUnsortedPlace(FCurrentItem, places, index);
    }
    const Integer formerNumber = visible && !throughPlaces ? NumberAtLastNumbering(FCurrentItem) : 0;
    if (FHasComplexFields) FreeComplexFields(TBlockManager::GetRecordPtr(FCurrentItem), true);
    DeleteItem(FCurrentItem);
    FChangeStored = true;
    if (throughPlaces) {
        EraseFromSortPlaces(places, index, visible);
        if (visible) AddToRecordCount(-1);
        MarkNumberingStale();
        FSortPlaces = std::move(places);
        return;
    }
    // A hidden record had no number: removing it closes no gap.
    if (visible) {
        const bool kept = NoteNumberRemoved(formerNumber);
        AddToRecordCount(-1);
        if (!kept) ReorderItems(FCurrentItem, 1);
    } else {
        ClearRecNoCache();
    }
}

// --- Numbering ----------------------------------------------------------------------------------

// A record that moved in the sort with its verdict unchanged: only the records between its old
// place and its new one change numbers, and the count stays. A write that leaves the record
// where it stood (most of those that clear or fill a column in the sort's order) renumbers
// nothing, so n of them cost n, not n times the records.
void TMemData::RenumberMovedRecord(PItemHeader item, const TSortedPlace& place, PItemHeader formerNext) {
    CheckItemsTurn("renumber");
    ClearRecNoCache();
    DropRemovedNumbers();
    if (!place.Beside || place.Beside == item) return;
    // Moved towards the front, it heads the span that ends before its former successor; moved
    // towards the end, the span runs from its former successor to it.
    const PItemHeader first = place.Way < 0 ? item : formerNext;
    const PItemHeader end = place.Way < 0 ? formerNext : item->Next;
    try {
        PItemHeader before = first->Prev;
        while (before && OmitRecord(before)) before = before->Prev;
        Integer number = before ? before->Order + 1 : 1 - FRecordNoOffset;
        for (PItemHeader it = first; it != end; it = it->Next) it->Order = OmitRecord(it) ? 0 : number++;
    } catch (...) {
        MarkNumbersAndCountStale();
        throw;
    }
}

void TMemData::ReorderItems(PItemHeader item, Integer mode) {
    try {
        NumberItems(item, mode);
    } catch (...) {
        // A record filter that raised leaves numbers half given: all are given again, and the
        // count worked out again, when next read.
        MarkNumbersAndCountStale();
        throw;
    }
}

void TMemData::NumberItems(PItemHeader item, Integer mode) {
    CheckItemsTurn("renumber");
    ClearRecNoCache();
    DropRemovedNumbers();
    // Stale numbers cannot be repaired piecemeal: the next full renumbering does it.
    if (mode == 2) {
        FNumberingStale = false;
        FCountStale = false;
    } else if (FNumberingStale) {
        return;
    }
    if (mode == 2) {
        if (!FFirstItem) return;
        item = FFirstItem;
    } else if (!item) {
        return;
    }

    bool forward = mode == 2;
    if (!forward) {
        PItemHeader refItem = item->Next ? item->Next : item->Prev;
        if (!refItem) {
            item->Order = OmitRecord(item) ? 0 : 1;
            FRecordNoOffset = 0;
            return;
        }
        forward = Int64(refItem->Order) + FRecordNoOffset > (Int64(FRecordCount)) / 2;
    }

    if (forward) {
        Integer number = 1;
        PItemHeader before = item->Prev;
        while (before && OmitRecord(before)) before = before->Prev;
        if (mode != 2 && before)
            number = before->Order + 1;
        else
            FRecordNoOffset = 0;
        for (PItemHeader it = item; it; it = it->Next) {
            if (OmitRecord(it))
                it->Order = 0;
            else
                it->Order = number++;
        }
        if (mode == 2) FRecordCount = number - 1;
    } else {
        PItemHeader after = item->Next;
        while (after && OmitRecord(after)) after = after->Next;
        Integer number;
        if (after) {
            number = after->Order - 1;
            // A new record the filter hides takes no number: the others keep theirs.
            if (mode == 0 && !OmitRecord(item)) ++FRecordNoOffset;
            if (mode == 1) --FRecordNoOffset;
        } else {
            number = FRecordCount;
            FRecordNoOffset = 0;
        }
        for (PItemHeader it = item; it; it = it->Prev) {
            if (OmitRecord(it))
                it->Order = 0;
            else
                it->Order = number--;
        }
    }
}

void TMemData::RenumberFrom(PItemHeader item, bool noCount, bool backwards) {
    CheckItemsTurn("renumber");
    ClearRecNoCache();
    DropRemovedNumbers();
    if (!item) return;
    if (FNumberingStale) {
        // The items from item on are the caller's to count.
        const Integer counted = FRecordCount;
        EnsureNumbering();
        FRecordCount = counted;
    }
    if (!backwards) {
        PItemHeader before = item->Prev;
        while (before && OmitRecord(before)) before = before->Prev;
        Integer number = before ? before->Order + 1 : 1;
        for (PItemHeader it = item; it; it = it->Next) {
            if (OmitRecord(it)) {
                it->Order = 0;
                continue;
            }
            it->Order = number++;
            if (!noCount) AddToRecordCount(1);
        }
    } else {
        Integer number = item->Order;
        for (PItemHeader it = item; it; it = it->Prev) {
            if (OmitRecord(it)) {
                it->Order = 0;
                continue;
            }
            it->Order = number--;
            if (!noCount) AddToRecordCount(1);
        }
    }
}

void TMemData::Renumber() {
    CheckItemsTurn("renumber");
    // Renumbering changes no place, so the sorted-append places stay valid.
    TSortPlaces places = std::move(FSortPlaces);
    ReorderItems(nullptr, 2);
    FSortPlaces = std::move(places);
}

// From the new item when the shorter side of the list is short (in-order appends touch one
// item); otherwise all at once when a number is next needed, so that a run of inserts into the
// middle does not renumber half the list for each.
bool TMemData::RenumberingFromItIsShort(PItemHeader item) const {
    if (FNumberingStale || item->FilterResult != fsNotOmitted) return false;
    const Int64 at = Int64(item->Order) + FRecordNoOffset;
    return std::min(at, Int64(FRecordCount) - at) <= RepairLimit;
}

void TMemData::RepairNumberingAfterSortedInsert(PItemHeader item) {
    if (item->FilterResult == fsOmitted) {
        item->Order = 0;  // a hidden record takes no number, so no other number changes
        return;
    }
    if (!FNumberingStale) {
        PItemHeader ref = item->Next ? item->Next : item->Prev;
        if (!ref) {
            ReorderItems(item, 0);
            return;
        }
        if (RenumberingFromItIsShort(ref)) {
            ReorderItems(item, 0);
            return;
        }
    }
    MarkNumberingStale();
}

void TMemData::UpdateCachedBuffer(PItemHeader fItem, PItemHeader lItem) {
    if (!OnGetCachedBuffer || FCalcRecordSize > 0 || FCachedFieldsHeld) return;
    if (!fItem) fItem = FFirstItem;
    if (!lItem) lItem = FLastItem;
    for (PItemHeader it = fItem; it; it = it->Next) {
        OnGetCachedBuffer(TBlockManager::GetRecordPtr(it), nullptr);
        if (it == lItem) break;
    }
}

// --- Filter verdicts --------------------------------------------------------------------------------

bool TMemData::JudgeRecord(PItemHeader item) {
    if (!item) return true;
    const bool omit = JudgeValues(TBlockManager::GetRecordPtr(item), item->Status);
    item->FilterResult = omit ? fsOmitted : fsNotOmitted;
    return omit;
}

bool TMemData::JudgeValues(void* recBuf, TItemStatus status) {
    bool omit = false;
    if (FCachedUpdates && !FFilterItemTypes.Contains(status)) {
        omit = true;
    } else if (IsFiltered()) {
        void* temp = nullptr;
        auto release = Finally([&] {
            if (temp) Marshal::FreeHGlobal(temp);
        });
        if (FCalcRecordSize > 0) {
            temp = Marshal::AllocHGlobal(FRecordSize + FCalcRecordSize);
            std::memcpy(temp, recBuf, static_cast<std::size_t>(FRecordSize));
            std::memset(static_cast<Byte*>(temp) + FRecordSize, 0, static_cast<std::size_t>(FCalcRecordSize));
            if (OnGetCachedBuffer) OnGetCachedBuffer(temp, recBuf);
            recBuf = temp;
        }
        omit = (FFilterFunc && !FFilterFunc(recBuf)) || (FFilterMDFunc && !FFilterMDFunc(recBuf));
        if (!omit && FFilterExpression) {
            FFilterRecBuf = recBuf;
            auto forget = Finally([this] { FFilterRecBuf = nullptr; });
            omit = !EvaluateFilter(FFilterExpression);
        }
    }
    return omit;
}

void TMemData::ClearItemsOmittedStatus() {
    std::size_t place = 0;
    for (PItemHeader item = FFirstItem; item; item = item->Next, ++place) {
        MemDataInternal::PrefetchRunAheadOf(FSortedItems, FSortedItems.Count, place, item, ItemBytes());
        item->FilterResult = fsNotChecked;
    }
}

// Clearing the verdicts and renumbering the whole list in one walk: each verdict is cleared
// just before it is given again, so a large set is walked once instead of twice.
void TMemData::FilterUpdated() {
    ClearRecNoCache();
    FNumberingStale = false;
    DropRemovedNumbers();
    FCountStale = false;
    FRecordNoOffset = 0;
    Integer number = 1;
    PItemHeader item = FFirstItem;
    try {
        for (std::size_t place = 0; item; item = item->Next, ++place) {
            MemDataInternal::PrefetchRunAheadOf(FSortedItems, FSortedItems.Count, place, item, ItemBytes());
            item->FilterResult = fsNotChecked;
            item->Order = OmitRecord(item) ? 0 : number++;
        }
    } catch (...) {
        // A verdict that fails leaves the rest to be judged again later, and the numbers and
        // the count to be given again when next read.
        for (; item; item = item->Next) item->FilterResult = fsNotChecked;
        MarkNumbersAndCountStale();
        throw;
    }
    FRecordCount = number - 1;
    if (FRecordCount == 0) {
        FCurrentItem = nullptr;
        FEOF = true;
    }
}

void TMemData::WriteFilterItemTypes(TItemTypes value) {
    if (value == FFilterItemTypes) return;
    TData::WriteFilterItemTypes(value);
    FilterUpdated();
}

// --- Bookmarks ------------------------------------------------------------------------------------

bool TMemData::BookmarkItemAlive(const TRecBookmark* bookmark) const {
    return bookmark && bookmark->RefreshIteration == FRefreshIteration && bookmark->Item &&
           FBlockMan.IsItemInUse(bookmark->Item) && bookmark->Item->Serial == bookmark->Serial;
}

void TMemData::GetBookmark(TRecBookmark* bookmark) {
    bookmark->RefreshIteration = FRefreshIteration;
    bookmark->Item = FCurrentItem;
    bookmark->Serial = FCurrentItem ? FCurrentItem->Serial : 0;
    bookmark->Order = FCurrentItem ? ReadRecordNo() : -1;
}

void TMemData::SetToBookmark(TRecBookmark* bookmark) {
    if (BookmarkItemAlive(bookmark)) {
        FCurrentItem = bookmark->Item;
        FBOF = FEOF = false;
        return;
    }
    TData::SetToBookmark(bookmark);
}

bool TMemData::BookmarkValid(TRecBookmark* bookmark) {
    if (!bookmark) return false;
    const bool alive = BookmarkItemAlive(bookmark);
    if (bookmark->Order == -1 && !alive) return false;
    // A bookmark that names an item is good while that item lives: a dead one means the
    // record was deleted or the records were replaced (cleared, reopened, loaded), and its
    // number now names another record.
    if (!alive && bookmark->Item) return false;
    if (alive && IsFiltered() && OmitRecord(bookmark->Item)) return false;
    return true;
}

Integer TMemData::CompareBookmarks(TRecBookmark* bookmark1, TRecBookmark* bookmark2) {
    if (BookmarkItemAlive(bookmark1) && BookmarkItemAlive(bookmark2)) {
        if (bookmark1->Item == bookmark2->Item) return 0;
        EnsureNumbering();
        const Integer o1 = bookmark1->Item->Order, o2 = bookmark2->Item->Order;
        return o1 < o2 ? -1 : (o1 > o2 ? 1 : 0);
    }
    return TData::CompareBookmarks(bookmark1, bookmark2);
}
