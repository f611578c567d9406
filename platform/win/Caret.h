#pragma once
// The caret: one per process, owned by a window, drawn by inverting a rectangle of the
// window's client area. It blinks on the window system's clock (a test clock makes the
// blinking deterministic) and is taken off the surface while its window paints, so painting
// never captures or erases it.

#include "platform/win/Windows.h"

// A null bitmap makes a solid caret, (HBITMAP)1 a grey one; width or height 0 takes the
// system's border width / height. Any previous caret is destroyed first. The new caret is
// hidden until ShowCaret.
BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height);
// FALSE when there is no caret.
BOOL DestroyCaret();
// Hiding counts: ShowCaret undoes one HideCaret, and the caret shows at a count of zero. A
// null window means the caret's owner; another window than the owner fails.
BOOL ShowCaret(HWND hwnd);
BOOL HideCaret(HWND hwnd);
// In the owner's client coordinates.
BOOL SetCaretPos(int x, int y);
BOOL GetCaretPos(TPoint* point);
// 530 ms unless changed: the caret stays that long drawn, then as long off.
UINT GetCaretBlinkTime();
BOOL SetCaretBlinkTime(UINT milliseconds);

// Whether the caret's rectangle is inverted on the surface now (tests and the blink).
bool CaretDrawn();
