#pragma once
// The system's own bitmaps (LoadBitmap without a module), drawn in the classic look.

#include "platform/win/Cursors.h"
#include "platform/win/Gdi.h"

// The check-box strip: 4 columns by 3 rows of 13 x 13 boxes. Rows: check box, radio button,
// three-state box; columns: plain, checked, pushed, pushed and checked.
inline LPCWSTR const OBM_CHECKBOXES = MAKEINTRESOURCE(32759);
constexpr int CHECKBOX_SIZE = 13;

// A new bitmap the caller deletes; null (ERROR_RESOURCE_NAME_NOT_FOUND) for other names and
// for modules, which carry no bitmaps here.
HBITMAP LoadBitmap(HINSTANCE instance, LPCWSTR name);
