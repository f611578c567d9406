#pragma once
// Shell change notification over inotify: a registration watches the folders of its entries
// (with their subtrees, up to a bound, when recursive), and the message loop hands each change
// to the registered window as its message, wParam a lock handle and lParam the process id.
// SHChangeNotification_Lock gives the event and its two item lists (the old and the new name
// for a rename); Unlock frees them.

#include "platform/shell/ShlObj.h"
#include "platform/win/Messages.h"
#include "platform/win/Sync.h"

inline constexpr LONG SHCNE_RENAMEITEM = 0x00000001;
inline constexpr LONG SHCNE_CREATE = 0x00000002;
inline constexpr LONG SHCNE_DELETE = 0x00000004;
inline constexpr LONG SHCNE_MKDIR = 0x00000008;
inline constexpr LONG SHCNE_RMDIR = 0x00000010;
inline constexpr LONG SHCNE_ATTRIBUTES = 0x00000800;
inline constexpr LONG SHCNE_UPDATEDIR = 0x00001000;
inline constexpr LONG SHCNE_UPDATEITEM = 0x00002000;
inline constexpr LONG SHCNE_UPDATEIMAGE = 0x00008000;
inline constexpr LONG SHCNE_RENAMEFOLDER = 0x00020000;
inline constexpr LONG SHCNE_ALLEVENTS = 0x7FFFFFFF;

inline constexpr int SHCNRF_InterruptLevel = 0x0001;
inline constexpr int SHCNRF_ShellLevel = 0x0002;
inline constexpr int SHCNRF_RecursiveInterrupt = 0x1000;
inline constexpr int SHCNRF_NewDelivery = 0x8000;

inline constexpr UINT SHCNF_FLUSH = 0x1000;

// Watches of one recursive registration, at most.
inline constexpr int MaxRecursiveWatches = 4096;

struct SHChangeNotifyEntry {
    LPCITEMIDLIST pidl = nullptr;
    BOOL fRecursive = FALSE;
};

// 0 when nothing could be watched.
ULONG SHChangeNotifyRegister(HWND hwnd, int fSources, LONG fEvents, UINT wMsg, int cEntries,
                             const SHChangeNotifyEntry* pshcne);
BOOL SHChangeNotifyDeregister(ULONG ulID);
// Null for a handle that is not a pending change. The lists stay valid until Unlock.
HANDLE SHChangeNotification_Lock(HANDLE hChange, DWORD dwProcId, LPITEMIDLIST** pppidl, LONG* plEvent);
BOOL SHChangeNotification_Unlock(HANDLE hLock);
// The system tells of every change on disk by itself, so a program's own report adds nothing;
// with SHCNF_FLUSH every change the system has seen so far is posted to its windows before
// this returns, so a window that then reads its queue misses none that came before.
void SHChangeNotify(LONG wEventId, UINT uFlags, const void* dwItem1, const void* dwItem2);

// Puts the entry points above into the shell32 module (by name, and the first four by ordinal),
// once.
// The module's file-information part calls it, so programs that bind them only by ordinal
// find them too.
void RegisterShellChangeNotifyExports();
