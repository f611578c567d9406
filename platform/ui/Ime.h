#pragma once
// The input-method settings a text control carries, and their effect on the input method of
// the control's window while it has the focus.

#include "platform/rtl/TypeInfo.h"
#include "platform/rtl/Types.h"
#include "platform/win/Messages.h"

enum TImeMode { imDisable, imClose, imOpen, imDontCare, imSAlpha, imAlpha, imHira, imSKata, imKata, imChinese,
                imSHanguel, imHanguel };
using TImeName = String;
QV_ENUM_NAMES(TImeMode, u"imDisable", u"imClose", u"imOpen", u"imDontCare", u"imSAlpha", u"imAlpha", u"imHira",
              u"imSKata", u"imKata", u"imChinese", u"imSHanguel", u"imHanguel")

// On gaining the focus: imDisable leaves the window without an input method, imClose closes
// it, imDontCare leaves it as it is, and every other mode (a kind of composition) opens it.
void SetImeMode(HWND wnd, TImeMode mode);
// On losing it: the window shares the thread's input method again.
void ResetImeMode(HWND wnd);
