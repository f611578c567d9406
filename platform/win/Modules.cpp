#include "platform/win/Modules.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

struct TModule {
    String name;  // as first registered
    HMODULE handle = nullptr;
    std::map<std::string, FARPROC> byName;
    std::map<WORD, FARPROC> byOrdinal;
    int references = 0;
};

struct TModules {
    std::mutex lock;
    std::map<String, std::shared_ptr<TModule>> byKey;
    NativeUInt next = 0x10000000;
};

TModules& Modules() {
    static TModules modules;
    return modules;
}

// Names compare without case, without a path and without a ".dll" ending.
String KeyOf(LPCWSTR name) {
    String s = name;
    auto slash = s.find_last_of(u"/\\");
    if (slash != String::npos) s = s.substr(slash + 1);
    for (auto& c : s)
        if (c >= u'A' && c <= u'Z') c = static_cast<Char>(c + 32);
    if (s.size() > 4 && s.compare(s.size() - 4, 4, u".dll") == 0) s.resize(s.size() - 4);
    return s;
}

std::shared_ptr<TModule> ByHandle(HMODULE module) {
    for (auto& [key, m] : Modules().byKey)
        if (m->handle == module) return m;
    return nullptr;
}

// The program's own module, which exports nothing.
HMODULE ProgramModule() { return reinterpret_cast<HMODULE>(NativeUInt(0x00400000)); }

}  // namespace

void RegisterModuleExport(LPCWSTR module, const char* name, FARPROC proc, WORD ordinal) {
    if (!module || !*module || !proc) return;
    auto& all = Modules();
    std::lock_guard guard(all.lock);
    auto& m = all.byKey[KeyOf(module)];
    if (!m) {
        m = std::make_shared<TModule>();
        m->name = module;
        m->handle = reinterpret_cast<HMODULE>(all.next);
        all.next += 0x10000;
    }
    if (name && *name) m->byName[name] = proc;
    if (ordinal) m->byOrdinal[ordinal] = proc;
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
    if (it == all.byKey.end()) {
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
        SetLastError(static_cast<DWORD>(module == ProgramModule() ? ERROR_PROC_NOT_FOUND : ERROR_MOD_NOT_FOUND));
        return nullptr;
    }
    if (!name) {
        SetLastError(static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
        return nullptr;
    }
    auto number = reinterpret_cast<NativeUInt>(name);
    if (number < 0x10000) {
        auto it = m->byOrdinal.find(static_cast<WORD>(number));
        if (it != m->byOrdinal.end()) return it->second;
    } else {
        auto it = m->byName.find(name);
        if (it != m->byName.end()) return it->second;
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
    DWORD n = std::min(static_cast<DWORD>(m->name.size()), size - 1);
    std::copy_n(m->name.data(), n, buffer);
    buffer[n] = 0;
    return n;
}
