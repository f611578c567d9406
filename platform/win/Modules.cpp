/*
 * Answers the Windows loader calls from an in-process table of module records, without opening any
 * library file. Registration creates a record under a normalised name and adds function pointers
 * to it; loading counts a reference and hands out the record's handle, which the lookup of entry
 * points then needs. A record without references is treated as not loaded, even though it stays in
 * the table. One mutex guards the table: the public functions take it, the helpers do not.
 */
#include "platform/win/Modules.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// One registration of a name; scope 0 is permanent. The last one registered answers.
struct TExport {
    unsigned scope = 0;
    FARPROC proc = nullptr;
};

struct TModule {
    String name;  // as first registered
    HMODULE handle = nullptr;
    // No vector here stays empty: AddExport fills it and the scope's destructor erases emptied
    // names. Exports() and the back() in GetProcAddress depend on that.
    std::map<std::string, std::vector<TExport>> byName;
    std::map<WORD, FARPROC> byOrdinal;
    // A multimap, so that two scopes can hide one name and it stays hidden until both have ended.
    std::multimap<std::string, unsigned> hidden;  // name -> hiding scope
    int references = 0;

    bool Exports() const { return !byName.empty() || !byOrdinal.empty(); }
};

struct TModules {
    std::mutex lock;
    std::map<String, std::shared_ptr<TModule>> byKey;
    NativeUInt next = 0x10000000;
    // Starts at 1 because 0 marks permanent registrations.
    unsigned nextScope = 1;
};

TModules& Modules() {
    static auto& modules = *new TModules;  // never destroyed: exit handlers may still use it
    return modules;
}

// Names compare without case, without a path and without a ".dll" ending.
String KeyOf(LPCWSTR name) {
    // "C:\Lib\Foo.DLL" becomes "foo". Lowering the case first lets the ending match in any case;
    // only A to Z are folded.
    String s = name;
    auto slash = s.find_last_of(u"/\\");
    if (slash != String::npos) s = s.substr(slash + 1);
    for (auto& c : s)
        if (c >= u'A' && c <= u'Z') c = static_cast<Char>(c + 32);
    if (s.size() > 4 && s.compare(s.size() - 4, 4, u".dll") == 0) s.resize(s.size() - 4);
    return s;
}

// The handle is only compared, never dereferenced, so an unknown value gives null. The caller
// holds the lock.
std::shared_ptr<TModule> ByHandle(HMODULE module) {
    for (auto& [key, m] : Modules().byKey)
        if (m->handle == module) return m;
    return nullptr;
}

// The program's own module, which exports nothing.
HMODULE ProgramModule() { return reinterpret_cast<HMODULE>(NativeUInt(0x00400000)); }

// The module record of a name, made on first use; the caller holds the lock.
std::shared_ptr<TModule>& ModuleRecord(TModules& all, LPCWSTR module) {
    // The returned reference stays valid because map nodes do not move and records are never
    // erased.
    auto& m = all.byKey[KeyOf(module)];
    if (!m) {
        m = std::make_shared<TModule>();
        m->name = module;
        m->handle = reinterpret_cast<HMODULE>(all.next);
        all.next += 0x10000;
    }
    return m;
}

void AddExport(TModule& m, const char* name, unsigned scope, FARPROC proc) {
    auto& entries = m.byName[name];
    if (scope == 0) {
        // A permanent registration replaces the permanent one and stays under any scoped ones.
        auto permanent = std::find_if(entries.begin(), entries.end(), [](const TExport& e) { return e.scope == 0; });
        if (permanent != entries.end()) {
            permanent->proc = proc;
            return;
        }
        // Lookup takes the last entry, so the permanent one goes first: with scope 5 already
        // present the list becomes {0, 5}, 5 still answers, and 0 takes over when that scope ends.
        entries.insert(entries.begin(), {0, proc});
        return;
    }
    entries.push_back({scope, proc});
}

}  // namespace

void RegisterModuleExport(LPCWSTR module, const char* name, FARPROC proc, WORD ordinal) {
    if (!module || !*module || !proc) return;
    auto& all = Modules();
    std::lock_guard guard(all.lock);
    auto& m = ModuleRecord(all, module);
    if (name && *name) AddExport(*m, name, 0, proc);
    if (ordinal) m->byOrdinal[ordinal] = proc;
}

TModuleExportScope::TModuleExportScope() {
    auto& all = Modules();
    std::lock_guard guard(all.lock);
    id_ = all.nextScope++;
}

TModuleExportScope::~TModuleExportScope() {
    auto& all = Modules();
    std::lock_guard guard(all.lock);
    for (auto& [key, m] : all.byKey) {
        for (auto it = m->byName.begin(); it != m->byName.end();) {
            // Entries go by scope id, not by position, so scopes may end in any order.
            std::erase_if(it->second, [this](const TExport& e) { return e.scope == id_; });
            it = it->second.empty() ? m->byName.erase(it) : std::next(it);
        }
        std::erase_if(m->hidden, [this](const auto& h) { return h.second == id_; });
        // A module that only the scope exported is gone: loading it fails again.
        if (!m->Exports()) m->references = 0;
    }
}

void TModuleExportScope::Register(LPCWSTR module, const char* name, FARPROC proc) {
    if (!module || !*module || !proc || !name || !*name) return;
    auto& all = Modules();
    std::lock_guard guard(all.lock);
    AddExport(*ModuleRecord(all, module), name, id_, proc);
}

void TModuleExportScope::Hide(LPCWSTR module, const char* name) {
    if (!module || !*module || !name || !*name) return;
    auto& all = Modules();
    std::lock_guard guard(all.lock);
    // May create a record with no exports; that alone does not make the module loadable.
    ModuleRecord(all, module)->hidden.emplace(name, id_);
}

HMODULE LoadLibrary(LPCWSTR name) { return LoadLibraryEx(name, nullptr, 0); }

HMODULE LoadLibraryEx(LPCWSTR name, void*, DWORD) {
    if (!name || !*name) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return nullptr;
    }
    auto& all = Modules();
    std::lock_guard guard(all.lock);
    auto it = all.byKey.find(KeyOf(name));
    if (it == all.byKey.end() || !it->second->Exports()) {
        SetLastError(static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
        return nullptr;
    }
    ++it->second->references;
    return it->second->handle;
}

HMODULE GetModuleHandle(LPCWSTR name) {
    if (!name) return ProgramModule();
    auto& all = Modules();
    std::lock_guard guard(all.lock);
    auto it = all.byKey.find(KeyOf(name));
    // Being registered is not enough: the module must have been loaded and not fully freed.
    if (it == all.byKey.end() || it->second->references == 0) {
        SetLastError(static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
        return nullptr;
    }
    return it->second->handle;
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
    auto& all = Modules();
    std::lock_guard guard(all.lock);
    auto m = ByHandle(module);
    if (!m || m->references == 0) {
        // The program's own handle has no record, so it is told apart here to report a missing
        // name rather than a missing module.
        SetLastError(static_cast<DWORD>(module == ProgramModule() ? ERROR_PROC_NOT_FOUND : ERROR_MOD_NOT_FOUND));
        return nullptr;
    }
    if (!name) {
        SetLastError(static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
        return nullptr;
    }
    auto number = reinterpret_cast<NativeUInt>(name);
    // The range must be checked before the pointer is read as text: ordinal 7 arrives as address
    // 7. Hiding does not affect ordinals.
    if (number < 0x10000) {
        auto it = m->byOrdinal.find(static_cast<WORD>(number));
        if (it != m->byOrdinal.end()) return it->second;
    } else {
        auto it = m->byName.find(name);
        // A hidden name is refused even if a later scope registers it.
        if (it != m->byName.end() && !m->hidden.contains(name)) return it->second.back().proc;
    }
    SetLastError(static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    return nullptr;
}

BOOL FreeLibrary(HMODULE module) {
    auto& all = Modules();
    std::lock_guard guard(all.lock);
    auto m = ByHandle(module);
    if (!m || m->references == 0) {
        SetLastError(static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
        return FALSE;
    }
    --m->references;
    return TRUE;
}

DWORD GetModuleFileName(HMODULE module, LPWSTR buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    auto& all = Modules();
    std::lock_guard guard(all.lock);
    auto m = ByHandle(module);
    if (!m) {
        SetLastError(static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
        return 0;
    }
    // Leaves room for the terminator: "user32" with size 4 gives "use" and returns 3. No reference
    // is required.
    DWORD n = std::min(static_cast<DWORD>(m->name.size()), size - 1);
    std::copy_n(m->name.data(), n, buffer);
    buffer[n] = 0;
    return n;
}
