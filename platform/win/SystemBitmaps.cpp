/*
 * Draws the system's check-box strip on request, a new bitmap each time, and refuses every other
 * name.
 */
#include "platform/win/SystemBitmaps.h"

#include "platform/win/DrawControls.h"
#include "platform/win/SysColors.h"

namespace {

HBITMAP CheckBoxes() {
    constexpr int size = CHECKBOX_SIZE;
    HDC dc = CreateCompatibleDC(nullptr);
    // Four states by three kinds of 13-pixel boxes make 52 x 39 pixels.
    HBITMAP strip = CreateBitmap(size * 4, size * 3, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, strip);
    TRect all = Rect(0, 0, size * 4, size * 3);
    FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
    const UINT kinds[] = {DFCS_BUTTONCHECK, DFCS_BUTTONRADIO, DFCS_BUTTON3STATE};
    const UINT states[] = {0, DFCS_CHECKED, DFCS_PUSHED, DFCS_PUSHED | DFCS_CHECKED};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column) {
            TRect r = Rect(column * size, row * size, (column + 1) * size, (row + 1) * size);
            DrawFrameControl(dc, &r, DFC_BUTTON, kinds[row] | states[column]);
        }
    // Takes the strip out of the DC before the DC is deleted, so that the caller can select it
    // elsewhere.
    SelectObject(dc, old);
    DeleteDC(dc);
    return strip;
}

}  // namespace

HBITMAP LoadBitmap(HINSTANCE instance, LPCWSTR name) {
    // Compares pointer values, since a MAKEINTRESOURCE name is a number and not a readable string.
    if (!instance && name == OBM_CHECKBOXES) return CheckBoxes();
    SetLastError(static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    return nullptr;
}
