/*
 * Checks the window, records the request and then shows or hides the window in one step. The
 * single record is overwritten by each accepted call, while its count grows until reset.
 */
#include "platform/win/WindowAnimation.h"

#include "platform/win/Modules.h"

namespace {

TWindowAnimationRecord windowAnimationRecord;

}  // namespace

BOOL AnimateWindow(HWND hwnd, DWORD time, DWORD flags) {
    if (!IsWindow(hwnd)) return FALSE;
    windowAnimationRecord.Window = hwnd;
    windowAnimationRecord.Time = time;
    windowAnimationRecord.Flags = flags;
    ++windowAnimationRecord.Count;
    // AW_HIDE wins over AW_ACTIVATE; with neither, the window is shown without being activated.
    const int command = (flags & AW_HIDE) ? SW_HIDE : (flags & AW_ACTIVATE) ? SW_SHOW : SW_SHOWNA;
    ShowWindow(hwnd, command);
    return TRUE;
}

const TWindowAnimationRecord& LastWindowAnimation() { return windowAnimationRecord; }

void ResetWindowAnimationRecord() { windowAnimationRecord = TWindowAnimationRecord{}; }

namespace {

const bool windowAnimationExported = [] {
    RegisterModuleFunction(u"user32", "AnimateWindow", &AnimateWindow);
    return true;
}();

}  // namespace
