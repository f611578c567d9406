/*
 * Answers interface queries from a process-wide table that maps each GUID to cast functions,
 * filled by RegisterInterface during static initialisation. A query tries the casts for its GUID
 * until one accepts the object. The file also ends an object's life at its last release and
 * converts GUIDs to and from text.
 */
#include "platform/rtl/Interfaces.h"

#include "platform/rtl/CodePage.h"

#include <cstdio>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

struct TGUIDHash {
    std::size_t operator()(const TGUID& g) const {
        std::size_t h = g.D1 ^ (std::size_t(g.D2) << 32) ^ (std::size_t(g.D3) << 48);
        for (Byte b : g.D4) h = h * 31 + b;
        return h;
    }
};

// Interfaces register from static initialisers in any translation unit, so the table is
// built on first use.
struct TInterfaceTable {
    std::mutex lock;
    std::unordered_map<TGUID, std::vector<TInterfaceCast>, TGUIDHash> casts;
};

TInterfaceTable& InterfaceTable() {
    static TInterfaceTable table;
    return table;
}

}  // namespace

bool RegisterInterface(const TGUID& iid, TInterfaceCast cast) {
    auto& t = InterfaceTable();
    std::lock_guard guard(t.lock);
    auto& list = t.casts[iid];
    for (auto c : list)
        if (c == cast) return true;
    // One GUID may carry several casts; QueryInterfaceOf tries them in the order added.
    list.push_back(cast);
    return true;
}

HRESULT QueryInterfaceOf(IInterface* obj, const TGUID& iid, void** result) {
    if (!result) return E_UNEXPECTED;
    *result = nullptr;
    if (!obj) return E_NOINTERFACE;
    // The base interface needs no table entry: the answer is obj itself.
    if (iid == IInterface::IID) {
        obj->_AddRef();
        *result = static_cast<void*>(obj);
        return S_OK;
    }
    // A copy lets the casts run after the table's lock, which is not re-entrant, is given up.
    std::vector<TInterfaceCast> casts;
    {
        auto& t = InterfaceTable();
        std::lock_guard guard(t.lock);
        auto it = t.casts.find(iid);
        if (it == t.casts.end()) return E_NOINTERFACE;
        casts = it->second;
    }
    for (auto cast : casts) {
        if (void* p = cast(obj)) {
            obj->_AddRef();
            *result = p;
            return S_OK;
        }
    }
    return E_NOINTERFACE;
}

Integer TInterfacedObject::_Release() {
    // The result is kept in a local because refCount_ is gone after delete this.
    Integer n = --refCount_;
    if (n == 0) delete this;
    return n;
}

String GUIDToString(const TGUID& g) {
    // The text takes 38 characters plus the terminating null, 39 in all.
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.D1, g.D2, g.D3,
                  g.D4[0], g.D4[1], g.D4[2], g.D4[3], g.D4[4], g.D4[5], g.D4[6], g.D4[7]);
    return Utf8ToString(buf);
}

TGUID StringToGUID(const String& text) {
    std::string narrow;
    for (Char c : text) {
        // Must precede the narrowing, which could turn a foreign character into a digit: U+0141
        // would become 0x41, 'A'.
        if (c > 0x7F) throw EConvertError(u"'" + text + u"' is not a valid GUID value");
        narrow.push_back(static_cast<char>(c));
    }
    try {
        return TGUID::Parse(narrow.c_str());
    } catch (const EConvertError&) {
        throw EConvertError(u"'" + text + u"' is not a valid GUID value");
    }
}
