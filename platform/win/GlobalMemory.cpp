/*
 * Keeps memory blocks in one process-wide table that maps a numeric handle to a buffer, its size
 * and its lock count. A handle is a number cast to HGLOBAL, so it has to go through GlobalLock to
 * become a usable pointer. The table is read and changed under its mutex, and failures set the
 * last error beside the return value. Allocating and resizing share one helper that turns a
 * refused size or exhausted memory into null.
 */
#include "platform/win/GlobalMemory.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

namespace {

struct TBlock {
    std::unique_ptr<Byte[]> data;
    std::size_t size = 0;
    UINT flags = 0;
    UINT locks = 0;
};

struct TBlocks {
    std::mutex lock;
    std::unordered_map<NativeUInt, TBlock> blocks;
    // Never reused, so a freed handle cannot reach a newer block.
    NativeUInt next = 0x70000;
};

TBlocks& Blocks() {
    static auto& blocks = *new TBlocks;  // never destroyed: exit handlers may still use it
    return blocks;
}

// Far beyond anything the clipboard carries; larger requests fail instead of exhausting memory.
constexpr std::size_t MaxBlock = std::size_t(1) << 31;

std::unique_ptr<Byte[]> Allocate(std::size_t bytes, bool zero) {
    if (bytes > MaxBlock) return nullptr;
    // Zero bytes still get a one-byte buffer, so a null result means failure and never an empty
    // block.
    std::unique_ptr<Byte[]> data(new (std::nothrow) Byte[bytes ? bytes : 1]);
    if (data && zero) std::memset(data.get(), 0, bytes ? bytes : 1);
    return data;
}

// The caller must hold the table's lock, and go on holding it while using the returned pointer.
TBlock* Lookup(TBlocks& all, HGLOBAL block) {
    auto it = all.blocks.find(reinterpret_cast<NativeUInt>(block));
    return it == all.blocks.end() ? nullptr : &it->second;
}

void FailInvalidHandle() { SetLastError(static_cast<DWORD>(ERROR_INVALID_HANDLE)); }

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes) {
    auto data = Allocate(bytes, flags & GMEM_ZEROINIT);
    if (!data) {
        SetLastError(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
        return nullptr;
    }
    auto& all = Blocks();
    std::lock_guard guard(all.lock);
    NativeUInt number = all.next;
    all.next += 4;
    all.blocks.emplace(number, TBlock{std::move(data), bytes, flags, 0});
    return reinterpret_cast<HGLOBAL>(number);
}

void* GlobalLock(HGLOBAL block) {
    auto& all = Blocks();
    std::lock_guard guard(all.lock);
    TBlock* b = Lookup(all, block);
    if (!b) {
        FailInvalidHandle();
        return nullptr;
    }
    // An empty block answers null without setting an error or counting a lock, unlike a dead
    // handle.
    if (b->size == 0) return nullptr;
    // The count stops at 255, the largest value GlobalFlags can report in its low byte.
    if (b->locks < GMEM_LOCKCOUNT) ++b->locks;
    return b->data.get();
}

BOOL GlobalUnlock(HGLOBAL block) {
    auto& all = Blocks();
    std::lock_guard guard(all.lock);
    TBlock* b = Lookup(all, block);
    if (!b) {
        FailInvalidHandle();
        return FALSE;
    }
    if (b->locks == 0) {
        SetLastError(static_cast<DWORD>(ERROR_NOT_LOCKED));
        return FALSE;
    }
    --b->locks;
    // FALSE also means failure here, so the last error is cleared to tell a final unlock from
    // ERROR_NOT_LOCKED.
    if (b->locks == 0) SetLastError(0);
    return b->locks ? TRUE : FALSE;
}

std::size_t GlobalSize(HGLOBAL block) {
    auto& all = Blocks();
    std::lock_guard guard(all.lock);
    TBlock* b = Lookup(all, block);
    // Zero is also the size of an empty block; only the dead handle sets the last error.
    if (!b) {
        FailInvalidHandle();
        return 0;
    }
    return b->size;
}

HGLOBAL GlobalFree(HGLOBAL block) {
    auto& all = Blocks();
    std::lock_guard guard(all.lock);
    if (!all.blocks.erase(reinterpret_cast<NativeUInt>(block))) {
        FailInvalidHandle();
        return block;
    }
    return nullptr;
}

HGLOBAL GlobalReAlloc(HGLOBAL block, std::size_t bytes, UINT flags) {
    auto& all = Blocks();
    std::lock_guard guard(all.lock);
    TBlock* b = Lookup(all, block);
    if (!b) {
        FailInvalidHandle();
        return nullptr;
    }
    if (b->locks && bytes != b->size) {
        // The data would move under the pointer its locker holds.
        SetLastError(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
        return nullptr;
    }
    auto data = Allocate(bytes, flags & GMEM_ZEROINIT);
    if (!data) {
        SetLastError(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
        return nullptr;
    }
    // Growing 10 bytes to 16 copies 10 and leaves the last 6 as Allocate made them; shrinking to 4
    // copies 4. The old buffer is replaced only after this, so a failed allocation leaves the
    // block as it was.
    std::memcpy(data.get(), b->data.get(), std::min(bytes, b->size));
    b->data = std::move(data);
    b->size = bytes;
    return block;
}

UINT GlobalFlags(HGLOBAL block) {
    auto& all = Blocks();
    std::lock_guard guard(all.lock);
    TBlock* b = Lookup(all, block);
    if (!b) {
        FailInvalidHandle();
        return GMEM_INVALID_HANDLE;
    }
    return b->locks & GMEM_LOCKCOUNT;
}

std::size_t GlobalBlockCount() {
    auto& all = Blocks();
    std::lock_guard guard(all.lock);
    return all.blocks.size();
}
