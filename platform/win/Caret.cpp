// The caret as a small state machine: created (hidden), shown (drawn and blinking), hidden
// again, destroyed. Drawing is an inversion, so drawing twice restores the pixels.

#include "platform/win/Caret.h"

#include "platform/win/SysMetrics.h"
#include "platform/win/Timers.h"
#include "platform/win/WindowsInternal.h"

namespace {

struct TCaret {
    HWND owner = nullptr;
    bool grey = false;
    int width = 0;
    int height = 0;
    TPoint pos;
    // The caret shows at zero only. CreateCaret starts it at 1, which is why a new caret needs one
    // ShowCaret.
    int hideCount = 0;
    bool drawn = false;
    // Kept apart from hideCount, so that painting does not disturb the count the program keeps
    // with ShowCaret and HideCaret.
    bool hiddenForPaint = false;
    UINT_PTR timer = 0;
    UINT blinkTime = 530;
};

TCaret& Caret() {
    static auto& caret = *new TCaret;  // never destroyed: exit handlers may still use it
    return caret;
}

// Over the caret's rectangle only: a DC limited to it takes and gives back only those pixels of
// the window, however large the window is.
void Invert(const TCaret& c) {
    // The clip region is given in screen coordinates, while the fill below uses the window's
    // client coordinates.
    TPoint corner{c.pos.X, c.pos.Y};
    ClientToScreen(c.owner, &corner);
    HRGN caretArea = CreateRectRgn(corner.X, corner.Y, corner.X + c.width, corner.Y + c.height);
    HDC dc = GetDCEx(c.owner, caretArea, DCX_INTERSECTRGN);
    if (!dc) return;
    if (c.grey) {
        HBRUSH brush = CreateSolidBrush(RGB(128, 128, 128));
        HGDIOBJ old = SelectObject(dc, brush);
        // Combines each pixel with the grey by exclusive or: a channel of 200 becomes 72, and a
        // second pass makes it 200 again.
        PatBlt(dc, c.pos.X, c.pos.Y, c.width, c.height, PATINVERT);
        SelectObject(dc, old);
        DeleteObject(brush);
    } else {
        PatBlt(dc, c.pos.X, c.pos.Y, c.width, c.height, DSTINVERT);
    }
    ReleaseDC(c.owner, dc);
}

void SetDrawn(TCaret& c, bool drawn) {
    // The flag has to mirror the surface, since one inversion too many would leave the caret's
    // image behind.
    if (c.drawn == drawn || !c.owner) return;
    Invert(c);
    c.drawn = drawn;
}

void Blink(HWND, UINT, UINT_PTR, DWORD) {
    TCaret& c = Caret();
    if (c.owner && c.hideCount == 0 && !c.hiddenForPaint) SetDrawn(c, !c.drawn);
}

void StopBlinking(TCaret& c) {
    if (c.timer) KillTimer(nullptr, c.timer);
    c.timer = 0;
}

// Drawn at once, then blinking from now: a moved or shown caret is seen immediately.
void RestartBlinking(TCaret& c) {
    StopBlinking(c);
    if (!c.owner || c.hideCount > 0 || c.hiddenForPaint) return;
    SetDrawn(c, true);
    // The timer belongs to no window, so its identifier must be kept for KillTimer.
    c.timer = SetTimer(nullptr, 0, c.blinkTime, Blink);
}

bool IsOwner(const TCaret& c, HWND hwnd) { return c.owner && (!hwnd || hwnd == c.owner); }

}  // namespace

BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height) {
    if (!IsWindow(hwnd)) return FALSE;
    // The old caret must come off the surface while its owner, position and size are still known.
    DestroyCaret();
    TCaret& c = Caret();
    c.owner = hwnd;
    c.grey = bitmap == reinterpret_cast<HBITMAP>(NativeUInt(1));
    c.width = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
    c.height = height > 0 ? height : GetSystemMetrics(SM_CYBORDER);
    c.pos = {};
    c.hideCount = 1;
    c.drawn = false;
    c.hiddenForPaint = false;
    return TRUE;
}

BOOL DestroyCaret() {
    TCaret& c = Caret();
    if (!c.owner) return FALSE;
    StopBlinking(c);
    if (!c.hiddenForPaint) SetDrawn(c, false);
    // The blink time is a setting of its own and survives the caret.
    UINT blink = c.blinkTime;
    c = TCaret();
    c.blinkTime = blink;
    return TRUE;
}

BOOL ShowCaret(HWND hwnd) {
    TCaret& c = Caret();
    if (!IsOwner(c, hwnd)) return FALSE;
    // Calls beyond zero are not saved up: showing a visible caret twice still takes just one
    // HideCaret to hide it.
    if (c.hideCount > 0 && --c.hideCount == 0) RestartBlinking(c);
    return TRUE;
}

BOOL HideCaret(HWND hwnd) {
    TCaret& c = Caret();
    if (!IsOwner(c, hwnd)) return FALSE;
    if (c.hideCount++ == 0) {
        StopBlinking(c);
        if (!c.hiddenForPaint) SetDrawn(c, false);
    }
    return TRUE;
}

BOOL SetCaretPos(int x, int y) {
    TCaret& c = Caret();
    if (!c.owner) return FALSE;
    if (c.pos.X == x && c.pos.Y == y) return TRUE;
    bool wasDrawn = c.drawn;
    // Lifted at the old position before the position changes; inverting afterwards would leave the
    // old image and add another.
    if (!c.hiddenForPaint) SetDrawn(c, false);
    c.pos = {x, y};
    if (wasDrawn || (c.hideCount == 0 && !c.hiddenForPaint)) RestartBlinking(c);
    return TRUE;
}

BOOL GetCaretPos(TPoint* point) {
    if (!point) return FALSE;
    *point = Caret().pos;
    return TRUE;
}

UINT GetCaretBlinkTime() { return Caret().blinkTime; }

BOOL SetCaretBlinkTime(UINT milliseconds) {
    if (milliseconds == 0) return FALSE;
    TCaret& c = Caret();
    c.blinkTime = milliseconds;
    // A running timer keeps its old interval, so it is replaced.
    if (c.timer) RestartBlinking(c);
    return TRUE;
}

bool CaretDrawn() { return Caret().drawn; }

namespace WinInternal {

void ResetCaret() { Caret() = TCaret(); }

void CaretWindowGone(HWND hwnd) {
    TCaret& c = Caret();
    if (c.owner != hwnd) return;
    StopBlinking(c);
    // With the flag cleared first, DestroyCaret finds nothing to invert.
    c.drawn = false;  // the surface is going with the window
    DestroyCaret();
}

void HideCaretForPaint(HWND hwnd) {
    TCaret& c = Caret();
    if (c.owner != hwnd || c.hiddenForPaint) return;
    // The pixels are restored before the flag is set. The timer runs on meanwhile, but Blink does
    // nothing until the flag is cleared.
    SetDrawn(c, false);
    c.hiddenForPaint = true;
}

void RestoreCaretAfterPaint(HWND hwnd) {
    TCaret& c = Caret();
    if (c.owner != hwnd || !c.hiddenForPaint) return;
    c.hiddenForPaint = false;
    if (c.hideCount == 0) RestartBlinking(c);
}

}  // namespace WinInternal
