// The process-local component class table.
#include "platform/win/ComBase.h"

#include <map>
#include <mutex>

namespace {

// Creates component objects from factories kept in a process-wide map keyed by class id.
// Registering, removing and looking up a class share one mutex, while the initialisation count
// belongs to the calling thread and needs no lock. CoCreateInstance checks its arguments and that
// count, copies the factory out under the lock and runs it afterwards. The ordering compares the
// three numbers, then the eight bytes, so two ids match when they are equal throughout.
struct TGUIDLess {
    bool operator()(const TGUID& a, const TGUID& b) const {
        if (a.D1 != b.D1) return a.D1 < b.D1;
        if (a.D2 != b.D2) return a.D2 < b.D2;
        if (a.D3 != b.D3) return a.D3 < b.D3;
        for (int i = 0; i < 8; ++i)
            if (a.D4[i] != b.D4[i]) return a.D4[i] < b.D4[i];
        return false;
    }
};

std::mutex& ClassTableLock() {
    static std::mutex lock;
    return lock;
}

std::map<TGUID, TComClassFactory, TGUIDLess>& ClassTable() {
    static auto& table = *new std::map<TGUID, TComClassFactory, TGUIDLess>;  // never destroyed: exit handlers may still use it
    return table;
}

thread_local Integer initializeCount = 0;

}  // namespace

HRESULT CoInitialize(void* Reserved) {
    (void)Reserved;
    return initializeCount++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
    // A surplus call leaves the count at 0, so the next CoInitialize still answers S_OK.
    if (initializeCount > 0) --initializeCount;
}

Integer CoInitializeCount() { return initializeCount; }

HRESULT CoCreateInstance(const TGUID& ClsID, IUnknown* UnkOuter, DWORD ClsContext, const TGUID& IID, void** Obj) {
    (void)ClsContext;
    if (!Obj) return E_POINTER;
    *Obj = nullptr;
    if (initializeCount == 0) return CO_E_NOTINITIALIZED;
    if (UnkOuter) return CLASS_E_NOAGGREGATION;
    TComClassFactory factory;
    {
        // The lock ends before the factory runs: the mutex is not recursive, and a factory may
        // itself register or create classes.
        std::lock_guard<std::mutex> lock(ClassTableLock());
        auto it = ClassTable().find(ClsID);
        if (it == ClassTable().end()) return REGDB_E_CLASSNOTREG;
        factory = it->second;
    }
    IUnknown* object = factory();
    if (!object) return E_UNEXPECTED;
    // The object's life is its references: holding one here frees an object that lacks IID.
    TInterfacePtr<IUnknown> holder(object);
    return object->QueryInterface(IID, Obj);
}

void RegisterComClass(const TGUID& ClsID, TComClassFactory Factory) {
    std::lock_guard<std::mutex> lock(ClassTableLock());
    ClassTable()[ClsID] = std::move(Factory);
}

void UnregisterComClass(const TGUID& ClsID) {
    std::lock_guard<std::mutex> lock(ClassTableLock());
    ClassTable().erase(ClsID);
}
