#pragma once
// Global memory blocks, named by handles in a table (never by their address), as the
// clipboard passes data around. Every block, fixed or moveable, is reached through
// GlobalLock; the pointer stays valid until the block is freed.

#include "platform/win/Messages.h"

struct HGLOBAL__ {};
using HGLOBAL = HGLOBAL__*;

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_DDESHARE = 0x2000;
constexpr UINT GMEM_SHARE = GMEM_DDESHARE;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;
constexpr UINT GMEM_LOCKCOUNT = 0x00FF;

// Null with ERROR_NOT_ENOUGH_MEMORY when the size cannot be had. A zero-byte block is a
// valid handle whose lock answers null.
HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
// Null (ERROR_INVALID_HANDLE) for a handle that is not a live block.
void* GlobalLock(HGLOBAL block);
// Answers whether the block is still locked; FALSE with ERROR_NOT_LOCKED when it was not.
BOOL GlobalUnlock(HGLOBAL block);
std::size_t GlobalSize(HGLOBAL block);
// Null on success; the handle back when it was not a live block.
HGLOBAL GlobalFree(HGLOBAL block);
// Keeps the contents up to the smaller size; zero-fills the growth with GMEM_ZEROINIT.
// Refused while the block is locked and the data would have to move.
HGLOBAL GlobalReAlloc(HGLOBAL block, std::size_t bytes, UINT flags);
// The lock count in the low byte; GMEM_INVALID_HANDLE for a dead block.
constexpr UINT GMEM_INVALID_HANDLE = 0x8000;
UINT GlobalFlags(HGLOBAL block);
std::size_t GlobalBlockCount();
