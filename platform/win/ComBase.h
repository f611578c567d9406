#pragma once
// The component-object calls the data-access layer makes, over a class table local to the
// process: there is no system-wide class registry here, so a class exists only when code in
// this process registered a factory for it. The product registers none; tests do.
//
// Initialisation is counted per thread, as on the original platform: CoCreateInstance
// refuses a thread that has not initialised, and every successful CoInitialize (S_OK or
// S_FALSE) must be paired with CoUninitialize.

#include "platform/rtl/Interfaces.h"
#include "platform/win/WinTypes.h"

#include <functional>

inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
inline constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;

inline bool Succeeded(HRESULT Result) { return Result >= 0; }

// S_OK for the thread's first call, S_FALSE for a nested one.
HRESULT CoInitialize(void* Reserved);
void CoUninitialize();
// Whether the calling thread has initialised (tests check the pairing).
Integer CoInitializeCount();

// Creates an object of the class and answers its IID interface in *Obj (one reference).
// REGDB_E_CLASSNOTREG when no factory is registered, CO_E_NOTINITIALIZED before CoInitialize,
// CLASS_E_NOAGGREGATION with an outer object, E_NOINTERFACE when the object lacks IID.
HRESULT CoCreateInstance(const TGUID& ClsID, IUnknown* UnkOuter, DWORD ClsContext, const TGUID& IID, void** Obj);

// A factory answers a new object with no reference taken yet; CoCreateInstance asks it for
// the interface, which adds the caller's reference.
using TComClassFactory = std::function<IUnknown*()>;
// Registering a class already present replaces its factory.
void RegisterComClass(const TGUID& ClsID, TComClassFactory Factory);
void UnregisterComClass(const TGUID& ClsID);
