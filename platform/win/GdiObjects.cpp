/*
 * Keeps graphics objects in one table keyed by handle number and guarded by a mutex. GdiAddObject
 * takes a shared pointer in, GdiFindObject hands out copies of it, and DeleteObject removes the
 * entry, so an object that a caller still holds outlives its handle. Stock objects stay in the
 * table and are left out of GdiObjectCount.
 */
#include "platform/win/GdiObjects.h"

#include <mutex>
#include <unordered_map>

namespace {

struct TObjectTable {
    std::mutex lock;
    std::unordered_map<NativeUInt, std::shared_ptr<TGdiObject>> objects;
    NativeUInt nextHandle = 0x1000;
};

TObjectTable& ObjectTable() {
    static auto& table = *new TObjectTable;  // never destroyed: exit handlers may still use it
    return table;
}

NativeUInt ObjectHandleNumber(HGDIOBJ handle) { return reinterpret_cast<NativeUInt>(handle); }

}  // namespace

HGDIOBJ GdiAddObject(std::shared_ptr<TGdiObject> object) {
    if (!object) return nullptr;
    auto& table = ObjectTable();
    std::lock_guard guard(table.lock);
    // Handle numbers are never reused, so an old handle cannot reach a newer object.
    NativeUInt number = table.nextHandle;
    // The first handle is 0x1000 and the next 0x1004; starting above zero keeps null free to mean
    // no object.
    table.nextHandle += 4;
    table.objects.emplace(number, std::move(object));
    return reinterpret_cast<HGDIOBJ>(number);
}

std::shared_ptr<TGdiObject> GdiFindObject(HGDIOBJ handle, DWORD objectType) {
    if (!handle) return nullptr;
    auto& table = ObjectTable();
    std::lock_guard guard(table.lock);
    auto it = table.objects.find(ObjectHandleNumber(handle));
    if (it == table.objects.end()) return nullptr;
    if (objectType != 0 && it->second->ObjectType() != objectType) return nullptr;
    return it->second;
}

BOOL DeleteObject(HGDIOBJ handle) {
    std::shared_ptr<TGdiObject> doomed;
    auto& table = ObjectTable();
    {
        std::lock_guard guard(table.lock);
        auto it = table.objects.find(ObjectHandleNumber(handle));
        if (it == table.objects.end()) return FALSE;
        if (it->second->Stock) return TRUE;
        // Moving the pointer out delays the release until the guard is gone; a destructor that
        // called back into the table under the guard would lock the same non-recursive mutex
        // twice.
        doomed = std::move(it->second);
        table.objects.erase(it);
    }
    // The object itself goes when its last user lets go, outside the table's lock.
    return TRUE;
}

DWORD GetObjectType(HGDIOBJ handle) {
    auto object = GdiFindObject(handle);
    return object ? object->ObjectType() : 0;
}

std::size_t GdiObjectCount() {
    auto& table = ObjectTable();
    std::lock_guard guard(table.lock);
    std::size_t count = 0;
    for (auto& entry : table.objects) count += entry.second->Stock ? 0 : 1;
    return count;
}
