#pragma once
// Modules bound by name: a table of the process's own modules, each exporting entry points
// by name (and optionally by ordinal) that other units register at start-up. Loading an
// unknown module or asking for an unknown name answers null, as callers already expect when
// an optional library or function is absent.

#include "platform/win/Messages.h"

#include <type_traits>

// The generic function pointer, which callers cast to the entry point's real type.
using FARPROC = void (*)();

constexpr DWORD LOAD_LIBRARY_AS_DATAFILE = 0x00000002;
constexpr DWORD LOAD_WITH_ALTERED_SEARCH_PATH = 0x00000008;

// Adds an entry point to a module (created on first use; names compare without case and
// without a ".dll" ending or a path). ordinal 0 exports by name only.
void RegisterModuleExport(LPCWSTR module, const char* name, FARPROC proc, WORD ordinal = 0);
template <typename F>
    requires std::is_function_v<F>
void RegisterModuleFunction(LPCWSTR module, const char* name, F* proc, WORD ordinal = 0) {
    RegisterModuleExport(module, name, reinterpret_cast<FARPROC>(proc), ordinal);
}

// Exports that last as long as the scope object: a test puts fake modules or fake entry points
// in place for its own run, and hides names a module exports, without leaking them into the
// tests that follow. Going out of scope removes what it registered (a name registered before
// answers again) and shows what it hid; a module left without exports can no longer be loaded.
class TModuleExportScope {
public:
    TModuleExportScope();
    ~TModuleExportScope();
    TModuleExportScope(const TModuleExportScope&) = delete;
    TModuleExportScope& operator=(const TModuleExportScope&) = delete;

    void Register(LPCWSTR module, const char* name, FARPROC proc);
    template <typename F>
        requires std::is_function_v<F>
    void RegisterFunction(LPCWSTR module, const char* name, F* proc) {
        Register(module, name, reinterpret_cast<FARPROC>(proc));
    }
    // GetProcAddress answers ERROR_PROC_NOT_FOUND for the name while the scope lives.
    void Hide(LPCWSTR module, const char* name);

private:
    unsigned id_;
};

// Counts a reference; null with ERROR_MOD_NOT_FOUND (126) for a module nobody registered.
HMODULE LoadLibrary(LPCWSTR name);
HMODULE LoadLibraryEx(LPCWSTR name, void* reserved, DWORD flags);
// Without counting a reference; a null name answers the program's own module.
HMODULE GetModuleHandle(LPCWSTR name);
// name is either text or an ordinal (MAKEINTRESOURCEA-style, below 0x10000). Null with
// ERROR_PROC_NOT_FOUND (127) for a name the module does not export, ERROR_MOD_NOT_FOUND for a
// module handle that is not loaded.
FARPROC GetProcAddress(HMODULE module, const char* name);
// Drops a reference; the module stays registered, so loading it again answers the same handle.
BOOL FreeLibrary(HMODULE module);
inline const char* MAKEINTRESOURCEA(WORD ordinal) {
    return reinterpret_cast<const char*>(static_cast<NativeUInt>(ordinal));
}
// The module's name as registered, copied like GetWindowText; 0 for an unknown handle.
DWORD GetModuleFileName(HMODULE module, LPWSTR buffer, DWORD size);
