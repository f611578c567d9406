#pragma once
// Handles of graphics objects. Every object lives in one process-wide table and is named by
// a number, never by its address, so a stale or forged handle is refused instead of being
// dereferenced.

#include "platform/win/WinTypes.h"

#include <memory>

struct HGDIOBJ__ {};
struct HRGN__ : HGDIOBJ__ {};
struct HPEN__ : HGDIOBJ__ {};
struct HBRUSH__ : HGDIOBJ__ {};
struct HFONT__ : HGDIOBJ__ {};
struct HBITMAP__ : HGDIOBJ__ {};
struct HPALETTE__ : HGDIOBJ__ {};
using HGDIOBJ = HGDIOBJ__*;
using HRGN = HRGN__*;
using HPEN = HPEN__*;
using HBRUSH = HBRUSH__*;
using HFONT = HFONT__*;
using HBITMAP = HBITMAP__*;
using HPALETTE = HPALETTE__*;

// Object kinds as GetObjectType answers them.
constexpr DWORD OBJ_PEN = 1;
constexpr DWORD OBJ_BRUSH = 2;
constexpr DWORD OBJ_DC = 3;
constexpr DWORD OBJ_PAL = 5;
constexpr DWORD OBJ_FONT = 6;
constexpr DWORD OBJ_BITMAP = 7;
constexpr DWORD OBJ_REGION = 8;
constexpr DWORD OBJ_MEMDC = 10;
constexpr DWORD OBJ_EXTPEN = 11;

// The common base of every object the table holds.
class TGdiObject {
public:
    virtual ~TGdiObject() = default;
    virtual DWORD ObjectType() const = 0;
    // Stock objects survive DeleteObject.
    bool Stock = false;
};

// Stores an object and answers its new handle.
HGDIOBJ GdiAddObject(std::shared_ptr<TGdiObject> object);
// The object of a handle when it is alive and of the wanted kind (0 accepts any kind);
// null otherwise. The shared pointer keeps it alive while the caller uses it.
std::shared_ptr<TGdiObject> GdiFindObject(HGDIOBJ handle, DWORD objectType = 0);

template <typename T>
std::shared_ptr<T> GdiFind(HGDIOBJ handle) {
    return std::dynamic_pointer_cast<T>(GdiFindObject(handle));
}

template <typename H>
H GdiHandleAs(HGDIOBJ handle) {
    return static_cast<H>(handle);
}

BOOL DeleteObject(HGDIOBJ handle);
DWORD GetObjectType(HGDIOBJ handle);
// How many objects are alive, stock objects left out (they live as long as the process and
// are made on first use): lets tests prove that nothing leaks handles.
std::size_t GdiObjectCount();
