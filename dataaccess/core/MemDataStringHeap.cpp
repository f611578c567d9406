// The string heap. Buffers sit at even but otherwise unaligned addresses inside blocks, so
// every header field and free-list link is read and written byte-wise.
#include "dataaccess/core/MemData.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

constexpr Integer SizeOffset = 6;  // size field: pointer - 6, 4 bytes
constexpr Integer RefOffset = 2;   // count: pointer - 2, 2 bytes
// The smallest piece a block can still give: one class of data and its header.
constexpr Integer MinPiece = TStringHeap::Align + TStringHeap::BufHeaderSize;

Integer GetSizeField(const Byte* buf) {
    Integer size;
    std::memcpy(&size, buf - SizeOffset, sizeof size);
    return size;
}
void SetSizeField(Byte* buf, Integer size) { std::memcpy(buf - SizeOffset, &size, sizeof size); }

Word GetRef(const Byte* buf) {
    Word ref;
    std::memcpy(&ref, buf - RefOffset, sizeof ref);
    return ref;
}
void SetRef(Byte* buf, Word ref) { std::memcpy(buf - RefOffset, &ref, sizeof ref); }

Byte* GetLink(const Byte* p) {
    Byte* link;
    std::memcpy(&link, p, sizeof link);
    return link;
}
void SetLink(Byte* p, Byte* link) { std::memcpy(p, &link, sizeof link); }

Byte* Allocate(std::size_t size) {
    auto* p = static_cast<Byte*>(std::malloc(size));
    if (!p) throw EOutOfMemory(u"Out of memory");
    return p;
}

}  // namespace

static_assert(TStringHeap::Align >= static_cast<Integer>(sizeof(Pointer)), "a free buffer holds its list link");

TStringHeap::TStringHeap() = default;

TStringHeap::~TStringHeap() { InternalClear(); }

Word TStringHeap::RefCount(const void* buf) { return GetRef(static_cast<const Byte*>(buf)); }

Integer TStringHeap::BufSize(const void* buf) { return GetSizeField(static_cast<const Byte*>(buf)); }

void TStringHeap::PushFree(Byte* buf, Integer cls) {
    SetLink(buf, FSmallTab[static_cast<std::size_t>(cls - 1)]);
    FSmallTab[static_cast<std::size_t>(cls - 1)] = buf;
}

void TStringHeap::StartBlock() {
    Byte* block = Allocate(BlockSize);
    SetLink(block, FRoot);
    FRoot = block;
    FFree = BlockDataSize;
}

Pointer TStringHeap::NewBuf(Integer size) {
    if (size <= 0) return nullptr;
    TLockGuard lock(FThreadSafetyCS.get());
    return InternalNewBuf(size);
}

// Small and large requests are told apart by the size alone (up to 2,000 bytes is small), and
// DisposeBuf does the same with the size field, so a buffer always returns to where it came from.
Pointer TStringHeap::InternalNewBuf(Integer size) {
    if (size > SmallSize) {
        Byte* buf = Allocate(static_cast<std::size_t>(size) + BufHeaderSize) + BufHeaderSize;
        SetSizeField(buf, size);
        SetRef(buf, RefOne);
        FSysGetMem = true;
        FEmpty = false;
        return buf;
    }
    const Integer cls = (size + Align - 1) / Align;
    if (Byte* buf = FSmallTab[static_cast<std::size_t>(cls - 1)]) {
        FSmallTab[static_cast<std::size_t>(cls - 1)] = GetLink(buf);
        SetRef(buf, RefOne);
        FEmpty = false;
        return buf;
    }
    const Integer need = cls * Align + BufHeaderSize;
    if (!FRoot || FFree < need) {
        Byte* oldRoot = FRoot;
        const Integer oldFree = FFree;
        StartBlock();
        // The rest of the old block is not lost: it becomes a free buffer of its class.
        if (oldRoot && oldFree >= MinPiece) {
            const Integer restCls = (oldFree - BufHeaderSize) / Align;
            Byte* rest = oldRoot + BlockSize - oldFree + BufHeaderSize;
            SetSizeField(rest, restCls * Align);
            SetRef(rest, RefNone);
            PushFree(rest, restCls);
        }
    }
    Byte* buf = FRoot + BlockSize - FFree + BufHeaderSize;
    Integer bufSize = cls * Align;
    FFree -= need;
    if (FFree < MinPiece) {
        // Too little left for any piece: the rest goes to this buffer when its class allows,
        // and the next request starts a new block.
        const Integer rest = FFree / Align * Align;
        if (bufSize + rest <= SmallSize) bufSize += rest;
        FFree = 0;
    }
    SetSizeField(buf, bufSize);
    SetRef(buf, RefOne);
    FEmpty = false;
    return buf;
}

Pointer TStringHeap::AllocStr(const AnsiChar* str, bool trim, Integer len) {
    if (!str) return nullptr;
    if (len < 0) len = static_cast<Integer>(std::strlen(str));
    if (trim)
        while (len > 0 && str[len - 1] == ' ') --len;
    if (len >= std::numeric_limits<Integer>::max() - 1) throw EOutOfMemory(u"Out of memory");
    auto* buf = static_cast<Byte*>(NewBuf(len + 1));
    std::memcpy(buf, str, static_cast<std::size_t>(len));
    buf[len] = 0;
    return buf;
}

Pointer TStringHeap::AllocWideStr(const WideChar* str, bool trim, Integer len) {
    if (!str) return nullptr;
    if (len < 0) {
        len = 0;
        while (str[len]) ++len;
    }
    if (trim)
        while (len > 0 && str[len - 1] == u' ') --len;
    if (len >= (std::numeric_limits<Integer>::max() - 2) / 2) throw EOutOfMemory(u"Out of memory");
    auto* buf = static_cast<Byte*>(NewBuf(len * 2 + 2));
    std::memcpy(buf, str, static_cast<std::size_t>(len) * 2);
    buf[len * 2] = 0;
    buf[len * 2 + 1] = 0;
    return buf;
}

Pointer TStringHeap::ReAllocStr(Pointer str, bool trim) {
    Pointer result = AllocStr(static_cast<const AnsiChar*>(str), trim, -1);
    DisposeBuf(str);
    return result;
}

Pointer TStringHeap::ReAllocWideStr(Pointer str, bool trim) {
    Pointer result = AllocWideStr(static_cast<const WideChar*>(str), trim, -1);
    DisposeBuf(str);
    return result;
}

// Every change of a count goes through the heap's lock when thread safety is on: a record
// set that fetches in the background copies and releases buffers from two threads, and an
// unlocked read-modify-write of the count would lose updates and free a buffer still in use.
void TStringHeap::AddRef(Pointer buf) {
    if (!buf) return;
    TLockGuard lock(FThreadSafetyCS.get());
    auto* b = static_cast<Byte*>(buf);
    const Word ref = GetRef(b);
    // A free buffer, or a count about to wrap round, would later be released while in use.
    Assert(ref > RefNone && ref < 0xFFFF, u"AddRefStr failed");
    SetRef(b, static_cast<Word>(ref + 1));
}

bool TStringHeap::DisposeBuf(Pointer buf) {
    if (!buf) return false;
    TLockGuard lock(FThreadSafetyCS.get());
    return InternalDisposeBuf(buf);
}

bool TStringHeap::InternalDisposeBuf(Pointer buf) {
    auto* b = static_cast<Byte*>(buf);
    const Word ref = GetRef(b);
    Assert(ref > RefNone, u"DisposeBuf failed");
    if (ref > RefOne) {
        SetRef(b, static_cast<Word>(ref - 1));
        return false;
    }
    const Integer size = GetSizeField(b);
    Assert(size >= Align, u"SmallTab in DisposeBuf failed");
    SetRef(b, RefNone);
    if (size <= SmallSize)
        PushFree(b, size / Align);
    else
        std::free(b - BufHeaderSize);
    return true;
}

void TStringHeap::Clear() {
    TLockGuard lock(FThreadSafetyCS.get());
    InternalClear();
}

void TStringHeap::InternalClear() {
    if (FEmpty) return;
    while (FRoot) {
        Byte* next = GetLink(FRoot);
        std::free(FRoot);
        FRoot = next;
    }
    FFree = BlockDataSize;
    FSmallTab.fill(nullptr);
    FEmpty = true;
    FSysGetMem = false;
}

void TStringHeap::SetThreadSafety(bool value) {
    if (value == ThreadSafety()) return;
    if (value)
        FThreadSafetyCS = std::make_unique<TCriticalSection>();
    else
        FThreadSafetyCS.reset();
}
