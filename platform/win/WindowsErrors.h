#pragma once
// The calling thread's last-error code and the error numbers the window system reports.
// The registry's codes (ERROR_SUCCESS, ERROR_INVALID_HANDLE, ERROR_INVALID_PARAMETER, ...)
// come from the registry header and are shared, not redefined.

#include "platform/rtl/Registry.h"
#include "platform/win/WinTypes.h"

constexpr LONG ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr LONG ERROR_INVALID_DATA = 13;
constexpr LONG ERROR_NOT_LOCKED = 158;
constexpr LONG ERROR_MOD_NOT_FOUND = 126;
constexpr LONG ERROR_PROC_NOT_FOUND = 127;
constexpr LONG ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr LONG ERROR_INVALID_MENU_HANDLE = 1401;
constexpr LONG ERROR_INVALID_CURSOR_HANDLE = 1402;
constexpr LONG ERROR_WINDOW_OF_OTHER_THREAD = 1408;
constexpr LONG ERROR_CONTROL_ID_NOT_FOUND = 1421;
constexpr LONG ERROR_INVALID_PRINTER_NAME = 1801;
constexpr LONG ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr LONG ERROR_CLASS_DOES_NOT_EXIST = 1411;
constexpr LONG ERROR_CLASS_HAS_WINDOWS = 1412;
constexpr LONG ERROR_INVALID_INDEX = 1413;
constexpr LONG ERROR_TLW_WITH_WSCHILD = 1406;
constexpr LONG ERROR_INVALID_HOOK_HANDLE = 1404;
constexpr LONG ERROR_INVALID_HOOK_FILTER = 1426;
constexpr LONG ERROR_HOOK_NEEDS_HMOD = 1428;
constexpr LONG ERROR_INVALID_FILTER_PROC = 1427;
constexpr LONG ERROR_CLIPBOARD_NOT_OPEN = 1418;
constexpr LONG ERROR_INVALID_SCROLLBAR_RANGE = 1448;
constexpr LONG ERROR_NO_SCROLLBARS = 1447;
constexpr LONG ERROR_RESOURCE_NAME_NOT_FOUND = 1814;
constexpr LONG ERROR_INVALID_FLAGS = 1004;

// Per thread, as the platform keeps it.
DWORD GetLastError();
void SetLastError(DWORD code);
