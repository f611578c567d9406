/*
 * Detaches a window's input context, or restores it and sets it open or closed, according to the
 * control's mode.
 */
#include "platform/ui/Ime.h"

#include "platform/win/Imm.h"

void SetImeMode(HWND wnd, TImeMode mode) {
    if (mode == imDontCare) return;
    if (mode == imDisable) {
        ImmAssociateContext(wnd, nullptr);
        return;
    }
    // Undoes an earlier imDisable before the context is fetched.
    ImmAssociateContextEx(wnd, nullptr, IACE_DEFAULT);
    HIMC himc = ImmGetContext(wnd);
    if (!himc) return;
    ImmSetOpenStatus(himc, mode == imClose ? FALSE : TRUE);
    ImmReleaseContext(wnd, himc);
}

void ResetImeMode(HWND wnd) { ImmAssociateContextEx(wnd, nullptr, IACE_DEFAULT); }
