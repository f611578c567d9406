#pragma once
// Input-method contexts and the composition messages. An input method (the X display's, or
// a test) hands in the text it composed with InjectImeResult; the focus window then receives
// WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION with GCS_RESULTSTR and WM_IME_ENDCOMPOSITION in
// the order of the other input, and reads the text with ImmGetCompositionString while it
// handles WM_IME_COMPOSITION. A window that leaves the messages to DefWindowProc gets the text
// as WM_IME_CHAR and then WM_CHAR messages, so plain edits take composed text like typed keys.
// Each thread has one context, open from the start; a window may be given another or none.

#include "platform/win/Messages.h"

#include <functional>

struct HIMC__ {};
using HIMC = HIMC__*;

constexpr UINT WM_IME_STARTCOMPOSITION = 0x010D;
constexpr UINT WM_IME_ENDCOMPOSITION = 0x010E;
constexpr UINT WM_IME_KEYLAST = 0x010F;
constexpr UINT WM_IME_SETCONTEXT = 0x0281;
constexpr UINT WM_IME_NOTIFY = 0x0282;
constexpr UINT WM_IME_CHAR = 0x0286;

// What a WM_IME_COMPOSITION carries (lParam) and what ImmGetCompositionString reads.
constexpr DWORD GCS_COMPREADSTR = 0x0001;
constexpr DWORD GCS_COMPSTR = 0x0008;
constexpr DWORD GCS_CURSORPOS = 0x0080;
constexpr DWORD GCS_RESULTREADSTR = 0x0200;
constexpr DWORD GCS_RESULTSTR = 0x0800;

constexpr LONG IMM_ERROR_NODATA = -1;
constexpr LONG IMM_ERROR_GENERAL = -2;

// The context of the window (its own, or its thread's); null for a window without one.
HIMC ImmGetContext(HWND hwnd);
BOOL ImmReleaseContext(HWND hwnd, HIMC himc);
// Gives the window another context (null: none, so no input method composes for it); answers
// the one it had.
HIMC ImmAssociateContext(HWND hwnd, HIMC himc);
// With IACE_DEFAULT the window goes back to its thread's context.
constexpr DWORD IACE_DEFAULT = 0x0010;
BOOL ImmAssociateContextEx(HWND hwnd, HIMC himc, DWORD flags);
HIMC ImmCreateContext();
BOOL ImmDestroyContext(HIMC himc);
BOOL ImmGetOpenStatus(HIMC himc);
BOOL ImmSetOpenStatus(HIMC himc, BOOL open);
// The composition's strings in bytes (UTF-16): GCS_RESULTSTR the text being delivered,
// GCS_COMPSTR the text still being composed. With no buffer (or a length of 0) answers the
// size needed; a shorter buffer gets as many whole characters as fit.
LONG ImmGetCompositionString(HIMC himc, DWORD index, void* buffer, DWORD bufferLength);
// Whether an input method serves the window's thread (the display sets it when it has one).
BOOL ImmIsIME(void* layout);
void SetImeAvailable(bool available);
// The display opens its input method when it is first needed (opening one reads the locale's
// compose tables, a good part of starting the program): asked before then, ImmIsIME has the
// opener run, once, and takes its answer. Asked on the display's thread; null clears it.
void SetImeOpener(std::function<bool()> opener);

// Input injection: text an input method composed, for the focus window (the active one when
// no window has the focus). A window without an open context takes it as WM_CHAR messages.
void InjectImeResult(const String& text);

// The window system's side: a posted composition message is over once dispatched.
void ImeDispatched(const MSG& msg);
// DefWindowProc's handling of WM_IME_COMPOSITION and WM_IME_CHAR.
LRESULT DefaultImeMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// A destroyed window's own context setting goes with it.
void ImeWindowGone(HWND hwnd);
void ResetIme();
