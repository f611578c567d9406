#pragma once
// The inside of the window system, shared by its units (windows, messages, hooks, painting,
// input, focus, timers): the window records and their table, the thread queues and the
// steps one unit asks of another.

#include "platform/win/Hooks.h"
#include "platform/win/Paint.h"
#include "platform/win/ScrollInfo.h"
#include "platform/win/Timers.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

namespace WinInternal {

struct TWndClass {
    String name;
    ATOM atom = 0;
    WNDCLASSEX info;  // lpszClassName points at name
    String menuName;
    std::vector<Byte> extra;
    int windows = 0;
};

struct TScrollBar {
    SCROLLINFO info;
    bool used = false;
    UINT disabled = ESB_ENABLE_BOTH;
};

struct TWindow {
    HWND handle = nullptr;
    std::shared_ptr<TWndClass> cls;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    LONG_PTR id = 0;
    LONG_PTR userData = 0;
    HINSTANCE instance = nullptr;
    std::vector<Byte> extra;
    String text;
    HWND parent = nullptr;  // the desktop for top-level windows; null only for the desktop
    HWND owner = nullptr;
    std::vector<HWND> children;  // z-order, topmost first
    TRect rect;                  // in the parent's client coordinates (screen for top-level)
    TRect client;                // in window coordinates
    Cardinal thread = 0;

    // Painting. The update region is in client coordinates; ncPaint marks the frame.
    TRegionRects update;
    bool erase = false;
    bool ncPaint = false;
    bool internalPaint = false;
    bool hasRegion = false;
    TRegionRects region;  // window coordinates
    // Top-level windows only, read through SurfaceOf: a resize marks it stale, and the next
    // reader makes it the window's size, so a form sized many times while it is built
    // allocates its surface once.
    std::shared_ptr<TGdiBitmap> surface;
    bool surfaceStale = false;

    TScrollBar scroll[3];
    TRect normalRect;  // the restored rectangle of a minimised or maximised window
    bool hasNormalRect = false;
    COLORREF layerKey = 0;
    BYTE layerAlpha = 255;
    DWORD layerFlags = 0;

    bool created = false;  // WM_NCCREATE answered TRUE
    bool destroying = false;
    bool destroyed = false;
};
using PWindow = std::shared_ptr<TWindow>;

std::recursive_mutex& TableLock();
// The live window of a handle; null (and ERROR_INVALID_WINDOW_HANDLE) otherwise.
PWindow Find(HWND hwnd);
// The same without touching the last error.
PWindow Peek(HWND hwnd);
PWindow Desktop();
std::vector<PWindow> AllWindows();
bool IsTopLevel(const TWindow& w);
bool IsDesktop(const TWindow& w);
PWindow ParentOf(const TWindow& w);
PWindow TopLevelOf(const PWindow& w);
// Screen positions of the window's top-left corner and of its client area's.
TPoint WindowOrigin(const TWindow& w);
TPoint ClientOrigin(const TWindow& w);
// The window's top-left corner in its top-level window's surface.
TPoint SurfaceOrigin(const TWindow& w);
bool VisibleChain(const TWindow& w);
bool EnabledChain(const TWindow& w);
bool IsAncestorOf(const TWindow& ancestor, const TWindow& w);
// Children (z-order) and all descendants of a window.
std::vector<PWindow> Children(const TWindow& w);
// Depth first, parents before their children.
std::vector<PWindow> Descendants(const TWindow& w);
TRect ClientRectOf(const TWindow& w);  // client coordinates (0, 0, width, height)
// Sends WM_NCCALCSIZE for the window's current rectangle and keeps the answer.
void RecalcClient(const PWindow& w, bool sendParams);

// Calls the procedure through the hooks. Nothing happens for a destroyed window.
LRESULT CallProc(const PWindow& w, UINT message, WPARAM wParam, LPARAM lParam);

// Hooks.
bool HasHooks(int kind);
LRESULT CallHooks(int kind, int code, WPARAM wParam, LPARAM lParam);
void ResetHooks();

// Queues.
struct TQueued {
    MSG msg;
    WORD keyVk = 0;  // input that changes the key state when retrieved
    bool keyDown = false;
    bool input = false;
};
struct TSent {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    LRESULT result = 0;
    bool done = false;
    Cardinal sender = 0;
    std::exception_ptr error;
};
struct TThreadQueue {
    std::mutex lock;
    std::condition_variable signal;
    std::deque<TQueued> posted;
    std::deque<std::shared_ptr<TSent>> sent;
    bool quit = false;
    int exitCode = 0;
    bool woken = false;
    DWORD lastTime = 0;
    DWORD lastPos = 0;
    int inSend = 0;
};
std::shared_ptr<TThreadQueue> QueueOf(Cardinal thread, bool create);
void PostInput(Cardinal thread, const TQueued& item);
void WakeQueue(Cardinal thread);
void ResetQueues();
// Drops the queued messages of a window that is going away.
void DropWindowMessages(HWND hwnd);

// Painting.
bool NeedsPaint(const TWindow& w);
// The first window of the thread (matching the filter) with something to paint.
PWindow NextPaintWindow(Cardinal thread, HWND filter);
// The region is in client coordinates; null means everything (the frame too with RDW_FRAME).
void Redraw(const PWindow& w, const TRegionRects* region, UINT flags);
void WindowShown(const PWindow& w);
void WindowHidden(const PWindow& w, const TRect& oldScreenRect);
void WindowMoved(const PWindow& w, const TRect& oldRect, bool sizeChanged, bool redraw);
// The surface follows the window's size from its next read on.
void ResizeSurface(TWindow& w);
// The top-level window's surface at its current size (null for other windows).
std::shared_ptr<TGdiBitmap> SurfaceOf(TWindow& w);
void DefaultNcPaint(const PWindow& w);
// The frame, caption and scroll bars in window coordinates on any DC (the client area is left
// to the caller's clipping).
void PaintFrame(const PWindow& w, HDC dc);
// WM_PRINT: the parts its options ask for drawn into the DC, the window's top-left (with
// PRF_NONCLIENT) or client origin (without) at the DC's origin.
LRESULT DefaultPrint(const PWindow& w, HDC dc, LPARAM options);
LRESULT DefaultEraseBackground(const PWindow& w, HDC dc);
void FlushWindowDCs(const TWindow* topLevel);
void RefreshWindowDCs(const TWindow* topLevel);
void ReleaseWindowDCs(HWND hwnd);
void ResetPaint();
// The pixels of its top-level surface the window may change (surface coordinates).
TRegionRects VisibleRegion(const TWindow& w, bool clientOnly, bool clipChildren, bool clipSiblings);
// A DC over the window or its client area, further limited to extra (DC coordinates).
HDC MakeWindowDC(const PWindow& w, bool whole, bool clipChildren, bool clipSiblings, const TRegionRects* extra);
// Frame sizes without the scroll bars.
TRect BorderInsets(const TWindow& w);
// Frame sizes the default WM_NCCALCSIZE and WM_NCHITTEST use.
TRect FrameInsets(const TWindow& w);
LRESULT DefaultHitTest(const PWindow& w, TPoint screen);

// The standard scroll bars and the caption, in window coordinates. An empty rectangle when the
// window has no such part.
TRect ScrollBarRect(const TWindow& w, int bar);
TRect CaptionBarRect(const TWindow& w);  // the coloured bar, without the line under it
TRect CloseButtonRect(const TWindow& w);
// Where the parts of a standard scroll bar lie for the bar's rectangle r. The thumb stands at
// position pos (the bar's own position unless tracking says otherwise); it is empty when the
// bar has nothing to scroll or no room for it.
struct TScrollBarParts {
    TRect first, second;  // the up/left and down/right arrows
    TRect track;          // between the arrows
    TRect thumb;
    bool vertical = true;
};
TScrollBarParts ScrollBarPartsOf(const TWindow& w, int bar, const TRect& r, int pos);
// The scroll position a thumb whose leading edge stands offset pixels into the track shows.
int ScrollPosFromThumbOffset(const TWindow& w, int bar, const TScrollBarParts& parts, int offset);
// Marks the window's frame (not its client area) for WM_NCPAINT.
void InvalidateFrame(const PWindow& w);

// Mouse gestures of the default non-client handling (scroll bars, caption buttons). They hold
// the capture and follow the mouse through the message loop rather than a loop of their own,
// so the thread's other messages and timers keep flowing meanwhile.
enum class TNcPart { None, LineUp, LineDown, PageUp, PageDown, Thumb, Close };
// WM_NCLBUTTONDOWN (and double click) of DefWindowProc: starts a gesture; false when the hit
// has none.
bool StartNcGesture(const PWindow& w, LRESULT hit, TPoint screen);
// Called by DispatchMessage: takes the mouse messages and the repeat timer while a gesture of
// the calling thread runs; answers whether the message was taken.
bool NcGestureTakes(const MSG& msg);
// WM_CANCELMODE and capture changes end the gesture of the window that had the capture.
void CancelNcGesture(HWND hwnd);
void CaptureMovedFrom(HWND oldCapture, HWND newCapture);
// What the painting shows pressed: the part of the window's bar (SB_HORZ / SB_VERT, or -1
// for the caption) under a running gesture, TNcPart::None otherwise. trackPos is the thumb's
// tracked position.
TNcPart PressedNcPart(const TWindow& w, int bar, int* trackPos);
void ResetNcGesture();

// Focus, activation, capture.
struct TFocusState {
    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;
    bool appActive = false;
};
TFocusState& FocusState();
void ActivateWindow(const PWindow& top, WORD how, bool setFocus);
void WindowGoing(const PWindow& w);  // destroyed or hidden: focus, activation, capture leave
void WindowDisabled(const PWindow& w);
void ResetFocus();
HWND DefaultActivationCandidate(const TWindow* leaving);

// Timers and clock.
UInt64 ClockNow();
bool TakeDueTimer(Cardinal thread, HWND filter, bool remove, MSG* msg);
UInt64 NextTimerDue(Cardinal thread);  // UINT64_MAX when none
bool IsTimerCallback(HWND hwnd, UINT_PTR id, LPARAM proc);
void KillWindowTimers(HWND hwnd);
void ResetTimers();

// Input.
void ApplyKeyChange(WORD vk, bool down);
void ResetInput();
void SetMessageContext(const MSG& msg);
TPoint CursorPos();
void ResetCursors();
void ResetClipboard();
void ClipboardWindowGone(HWND hwnd);
// The caret goes with its window; painting takes it off the surface and puts it back.
void ResetCaret();
void CaretWindowGone(HWND hwnd);
void HideCaretForPaint(HWND hwnd);
void RestoreCaretAfterPaint(HWND hwnd);
// Registered names shared by window messages and clipboard formats.
UINT RegisterAtomName(LPCWSTR name);
String AtomName(UINT id);

inline NativeUInt HandleNumber(const void* h) { return reinterpret_cast<NativeUInt>(h); }
String NameText(LPCWSTR text);  // empty for null

}  // namespace WinInternal
