/*
 * Turns injected mouse and keyboard events into queued window messages, and answers queries about
 * key, cursor and double-click state. Each injector first updates the shared cursor or the
 * asyncKeys table, then picks a target by capture, hit test or focus, and Post queues the message
 * together with the key change it stands for. ApplyKeyChange brings such a change into the
 * separate keys table, which GetKeyState reads. TranslateMessage works from that second table, so
 * the character it puts at the head of the queue matches the messages already retrieved rather
 * than the newest injected input.
 */
#include "platform/win/Input.h"

#include "platform/win/Focus.h"
#include "platform/win/SysMetrics.h"
#include "platform/win/WindowsInternal.h"

#include <array>
#include <cstdlib>
#include <cstring>

using namespace WinInternal;

namespace {

struct TInputState {
    std::mutex lock;
    std::array<BYTE, 256> keys{};       // as the retrieved messages left it
    std::array<BYTE, 256> asyncKeys{};  // as the injected input left it
    TPoint cursor{};
    UINT doubleClickTime = 500;
    // The last button press, for telling double clicks.
    HWND lastClickWindow = nullptr;
    WORD lastClickButton = 0;
    UInt64 lastClickTime = 0;
    TPoint lastClickPoint{};
    bool lastClickWasDouble = false;
    TBeepHandler beep = nullptr;
};

TInputState& Input() {
    static auto& state = *new TInputState;  // never destroyed: exit handlers may still use it
    return state;
}

// The table is not bounds-checked, so vk must be below 256. InjectKey tests this before it calls,
// and the button paths only get past ButtonMessage with one of three known codes.
bool AsyncDown(WORD vk) { return Input().asyncKeys[vk] & 0x80; }

// Reads the asynchronous state, which the injectors change before they deliver. A WM_LBUTTONDOWN
// therefore already carries MK_LBUTTON, and the matching WM_LBUTTONUP no longer does.
WPARAM MouseKeyState() {
    WPARAM keys = 0;
    if (AsyncDown(VK_LBUTTON)) keys |= MK_LBUTTON;
    if (AsyncDown(VK_RBUTTON)) keys |= MK_RBUTTON;
    if (AsyncDown(VK_MBUTTON)) keys |= MK_MBUTTON;
    if (AsyncDown(VK_SHIFT)) keys |= MK_SHIFT;
    if (AsyncDown(VK_CONTROL)) keys |= MK_CONTROL;
    return keys;
}

void SetAsync(WORD vk, bool down) {
    auto& in = Input();
    BYTE& k = in.asyncKeys[vk];
    // The toggle bit flips only when the key goes from up to down, so auto-repeat leaves it alone.
    // From 0x00 a press gives 0x81, a repeat keeps 0x81, the release gives 0x01, and the next
    // press and release give 0x80 and 0x00.
    if (down && !(k & 0x80)) k ^= 0x01;
    k = static_cast<BYTE>(down ? (k | 0x80) : (k & ~0x80));
}

// The window under the point and its hit-test code, asking WM_NCHITTEST at each level so
// that transparent windows let the point through to what lies beneath.
PWindow HitWindow(TPoint screen, LRESULT& hit) {
    HWND h = WindowFromPoint(screen);
    auto w = Peek(h);
    if (!w) return nullptr;
    // WM_NCHITTEST takes screen coordinates, so the point is passed unconverted. hit is written
    // only when a window was found; otherwise the caller's value stays.
    hit = CallProc(w, WM_NCHITTEST, 0, MAKELPARAM(screen.X, screen.Y));
    return w;
}

// vk and down travel with the message so that the key change can take effect when the message is
// retrieved, not when it is queued. Mouse moves and wheel turns pass 0 for vk.
void Post(const PWindow& w, UINT message, WPARAM wParam, LPARAM lParam, TPoint screen, WORD vk, bool down) {
    TQueued item;
    item.msg.hwnd = w->handle;
    item.msg.message = message;
    item.msg.wParam = wParam;
    item.msg.lParam = lParam;
    item.msg.time = static_cast<DWORD>(ClockNow());
    item.msg.pt = screen;
    item.keyVk = vk;
    item.keyDown = down;
    item.input = true;
    PostInput(w->thread, item);
}

// The result 0 marks a code that is not one of the three buttons, and InjectMouseButton drops the
// event on it.
UINT ButtonMessage(WORD button, bool down) {
    switch (button) {
    case VK_LBUTTON: return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case VK_RBUTTON: return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case VK_MBUTTON: return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    default: return 0;
    }
}

bool IsDoubleClick(const PWindow& target, WORD button, TPoint screen, bool clientArea) {
    auto& in = Input();
    UInt64 now = ClockNow();
    // A press that was itself a double click cannot start another, so three quick clicks give
    // down, double, down. The metrics are the full width and height of the allowed area, hence the
    // halves: a width of 4 allows 2 pixels to either side.
    bool same = in.lastClickWindow == target->handle && in.lastClickButton == button && !in.lastClickWasDouble &&
                now - in.lastClickTime <= in.doubleClickTime &&
                std::abs(screen.X - in.lastClickPoint.X) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                std::abs(screen.Y - in.lastClickPoint.Y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    // Only classes that ask for them get double clicks in the client area; the frame always does.
    bool wanted = !clientArea || (target->cls->info.style & CS_DBLCLKS);
    bool dbl = same && wanted;
    // The press is recorded whether or not it counted as double, since the next one is measured
    // against it.
    in.lastClickWindow = target->handle;
    in.lastClickButton = button;
    in.lastClickTime = now;
    in.lastClickPoint = screen;
    in.lastClickWasDouble = dbl;
    return dbl;
}

// Picks the target, lets it refuse or swallow the press, sets the cursor and then queues the
// message. The activation and cursor messages are sent at once through CallProc, so their handlers
// run before the mouse message is even queued.
void DeliverMouse(UINT clientMessage, TPoint screen, WORD button, bool down) {
    auto& st = FocusState();
    LRESULT hit = HTCLIENT;
    PWindow target;
    bool captured = false;
    // A capturing window gets all mouse input wherever the pointer is, and skips the hit test, the
    // disabled check, activation and WM_SETCURSOR.
    if (auto c = Peek(st.capture)) {
        target = c;
        captured = true;
    } else {
        target = HitWindow(screen, hit);
    }
    if (!target) return;
    bool press = button && down;
    auto top = TopLevelOf(target);
    if (!captured && top && (top->style & WS_DISABLED)) {
        // A disabled window takes no mouse input; a press on it only beeps.
        CallProc(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target->handle), MAKELPARAM(static_cast<int>(HTERROR), static_cast<int>(clientMessage)));
        return;
    }
    bool eat = false;
    // Only a press can activate, and only when the top-level window is not already the active one.
    // The window's answer decides separately whether to activate and whether to discard the press.
    if (press && !captured && top && st.active != top->handle) {
        LRESULT r = CallProc(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top->handle),
                             MAKELPARAM(static_cast<int>(hit), static_cast<int>(clientMessage)));
        if ((r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT) && !(top->exStyle & WS_EX_NOACTIVATE) && !top->destroyed)
            ActivateWindow(top, WA_CLICKACTIVE, true);
        eat = r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT;
    }
    // The handlers called above may have destroyed the target, so this is checked again after
    // every round of calls.
    if (target->destroyed) return;
    if (!captured)
        CallProc(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target->handle),
                 MAKELPARAM(static_cast<int>(hit), static_cast<int>(clientMessage)));
    if (target->destroyed || eat) return;
    bool client = captured || hit == HTCLIENT;
    UINT message = clientMessage;
    // The test sits behind press because IsDoubleClick records each call as a click; moves and
    // releases must not reach it.
    if (press && IsDoubleClick(target, button, screen, client)) message += 2;  // xBUTTONDOWN -> xBUTTONDBLCLK
    if (client) {
        // Client messages carry client coordinates: screen (110, 70) with the origin at (100, 50)
        // gives (10, 20). With capture the result can be negative.
        TPoint origin = ClientOrigin(*target);
        Post(target, message, MouseKeyState(), MAKELPARAM(screen.X - origin.X, screen.Y - origin.Y), screen, button, down);
    } else {
        // Shifts the message into the non-client range, which has the same order: WM_LBUTTONDOWN
        // 0x201 - 0x200 + 0xA0 gives 0xA1, WM_NCLBUTTONDOWN. These messages carry the hit code in
        // wParam and screen coordinates in lParam.
        Post(target, message - WM_MOUSEFIRST + WM_NCMOUSEMOVE, static_cast<WPARAM>(hit), MAKELPARAM(screen.X, screen.Y),
             screen, button, down);
    }
}

// The character a key gives on the US layout with the current key state; 0 for none.
Char KeyChar(WORD vk, bool shift, bool ctrl, bool caps) {
    if (vk >= 'A' && vk <= 'Z') {
        // Ctrl with a letter gives the control codes 1 to 26: Ctrl+C is 'C' - 'A' + 1 = 3.
        if (ctrl) return static_cast<Char>(vk - 'A' + 1);
        // Shift and caps lock cancel each other, so both together give a lower-case letter.
        bool upper = shift != caps;
        return static_cast<Char>(upper ? vk : vk + 32);
    }
    if (ctrl) {
        switch (vk) {
        case VK_RETURN: return 10;
        case VK_BACK: return 127;
        case VK_ESCAPE: return 27;
        case VK_OEM_4: return 27;
        case VK_OEM_5: return 28;
        case VK_OEM_6: return 29;
        default: return 0;
        }
    }
    // Caps lock does not affect digits. The string is indexed by the digit, so Shift+2 gives '@'.
    if (vk >= '0' && vk <= '9') return shift ? u")!@#$%^&*("[vk - '0'] : static_cast<Char>(vk);
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return static_cast<Char>(u'0' + (vk - VK_NUMPAD0));
    switch (vk) {
    case VK_SPACE: return u' ';
    case VK_RETURN: return 13;
    case VK_BACK: return 8;
    case VK_TAB: return 9;
    case VK_ESCAPE: return 27;
    case VK_MULTIPLY: return u'*';
    case VK_ADD: return u'+';
    case VK_SUBTRACT: return u'-';
    case VK_DECIMAL: return u'.';
    case VK_DIVIDE: return u'/';
    case VK_OEM_1: return shift ? u':' : u';';
    case VK_OEM_PLUS: return shift ? u'+' : u'=';
    case VK_OEM_COMMA: return shift ? u'<' : u',';
    case VK_OEM_MINUS: return shift ? u'_' : u'-';
    case VK_OEM_PERIOD: return shift ? u'>' : u'.';
    case VK_OEM_2: return shift ? u'?' : u'/';
    case VK_OEM_3: return shift ? u'~' : u'`';
    case VK_OEM_4: return shift ? u'{' : u'[';
    case VK_OEM_5: return shift ? u'|' : u'\\';
    case VK_OEM_6: return shift ? u'}' : u']';
    case VK_OEM_7: return shift ? u'"' : u'\'';
    default: return 0;
    }
}

}  // namespace

namespace WinInternal {

// Follows the same press and toggle rule as SetAsync, but on the table behind GetKeyState. vk must
// be below 256.
void ApplyKeyChange(WORD vk, bool down) {
    auto& in = Input();
    BYTE& k = in.keys[vk];
    if (down && !(k & 0x80)) k ^= 0x01;
    k = static_cast<BYTE>(down ? (k | 0x80) : (k & ~0x80));
}

// Also removes the beep handler, so it has to be installed again after a reset.
void ResetInput() {
    auto& in = Input();
    in.keys.fill(0);
    in.asyncKeys.fill(0);
    in.cursor = {};
    in.doubleClickTime = 500;
    in.lastClickWindow = nullptr;
    in.lastClickButton = 0;
    in.lastClickTime = 0;
    in.lastClickWasDouble = false;
    in.beep = nullptr;
}

TPoint CursorPos() { return Input().cursor; }

}  // namespace WinInternal

SHORT GetKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey > 255) return 0;
    BYTE k = Input().keys[static_cast<std::size_t>(virtualKey)];
    // Bit 15 makes the SHORT negative, which is why callers can test for a held key with < 0.
    return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

SHORT GetAsyncKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey > 255) return 0;
    return static_cast<SHORT>((Input().asyncKeys[static_cast<std::size_t>(virtualKey)] & 0x80) ? 0x8000 : 0);
}

BOOL GetKeyboardState(BYTE* keyState) {
    if (!keyState) return FALSE;
    std::memcpy(keyState, Input().keys.data(), 256);
    return TRUE;
}

// Replaces only the retrieved-message state; GetAsyncKeyState and the mouse key flags are not
// affected.
BOOL SetKeyboardState(const BYTE* keyState) {
    if (!keyState) return FALSE;
    std::memcpy(Input().keys.data(), keyState, 256);
    return TRUE;
}

UINT GetDoubleClickTime() { return Input().doubleClickTime; }

BOOL SetDoubleClickTime(UINT milliseconds) {
    // Zero restores the default of 500 ms, and larger values are cut to 5000.
    Input().doubleClickTime = milliseconds ? std::min(milliseconds, 5000u) : 500;
    return TRUE;
}

BOOL GetCursorPos(TPoint* point) {
    if (!point) return FALSE;
    *point = Input().cursor;
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    InjectMouseMove({x, y});
    return TRUE;
}

BOOL MessageBeep(UINT type) {
    if (auto beep = Input().beep) beep(type);
    return TRUE;
}

TBeepHandler SetBeepHandler(TBeepHandler handler) {
    TBeepHandler old = Input().beep;
    Input().beep = handler;
    return old;
}

void InjectMouseMove(TPoint screen) {
    // Keeps the pointer on the screen: with a width of 1920, x ends up in 0 to 1919. The cursor is
    // stored before delivery so that handlers asking for it see the new position.
    screen.X = std::clamp(screen.X, 0, GetSystemMetrics(SM_CXVIRTUALSCREEN) - 1);
    screen.Y = std::clamp(screen.Y, 0, GetSystemMetrics(SM_CYVIRTUALSCREEN) - 1);
    Input().cursor = screen;
    DeliverMouse(WM_MOUSEMOVE, screen, 0, false);
}

void InjectMouseButton(WORD button, bool down, TPoint screen) {
    UINT message = ButtonMessage(button, down);
    if (!message) return;
    // The pointer has to arrive before it can click, so the window there gets its WM_MOUSEMOVE
    // first. The position is then read back because the move may have clamped it.
    if (Input().cursor != screen) InjectMouseMove(screen);
    screen = Input().cursor;
    SetAsync(button, down);
    DeliverMouse(message, screen, button, down);
}

void InjectMouseWheel(int delta, TPoint screen, bool horizontal) {
    if (Input().cursor != screen) InjectMouseMove(screen);
    screen = Input().cursor;
    // The wheel goes to the focus window, as keyboard input does.
    auto& st = FocusState();
    auto target = Peek(st.focus);
    if (!target) target = Peek(st.active);
    if (!target) return;
    // The high word holds the signed delta, so one notch back (-120) is stored as 0xFF88. Unlike
    // the button messages, lParam keeps screen coordinates.
    WPARAM wParam = MAKEWPARAM(static_cast<int>(MouseKeyState()), delta);
    Post(target, horizontal ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL, wParam, MAKELPARAM(screen.X, screen.Y), screen, 0, false);
}

void InjectKey(WORD virtualKey, bool down) {
    if (virtualKey == 0 || virtualKey > 255) return;
    // Read before SetAsync overwrites it, as it tells a repeat from a first press. The key state
    // changes even if no window is there to get the message.
    bool wasDown = AsyncDown(virtualKey);
    SetAsync(virtualKey, down);
    auto& st = FocusState();
    bool alt = AsyncDown(VK_MENU);
    bool ctrl = AsyncDown(VK_CONTROL);
    auto target = Peek(st.focus);
    // Alt makes a system key unless Ctrl is down too. VK_MENU is named separately because on its
    // own release alt already reads false.
    bool sys = (alt && !ctrl) || virtualKey == VK_F10 || virtualKey == VK_MENU;
    if (!target) {
        // Without a focus window the active window gets the keys as system keys.
        target = Peek(st.active);
        sys = true;
    }
    if (!target) return;
    UINT message = sys ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    DWORD flags = 1;  // repeat count
    if (alt) flags |= 1u << 29;
    // Bit 30 is the previous state and bit 31 the release. Without Alt, a first press gives
    // 0x00000001, a repeat 0x40000001 and a release 0xC0000001.
    if (wasDown || !down) flags |= 1u << 30;
    if (!down) flags |= 1u << 31;
    Post(target, message, virtualKey, static_cast<LPARAM>(static_cast<Integer>(flags)), Input().cursor, virtualKey, down);
}

void InjectKeyStroke(WORD virtualKey) {
    InjectKey(virtualKey, true);
    InjectKey(virtualKey, false);
}

// TRUE means the message was a key message, not that a character was made; releases and keys
// without a character also return TRUE.
BOOL TranslateMessage(const MSG* msg) {
    if (!msg) return FALSE;
    UINT m = msg->message;
    if (m != WM_KEYDOWN && m != WM_KEYUP && m != WM_SYSKEYDOWN && m != WM_SYSKEYUP) return FALSE;
    if (m == WM_KEYUP || m == WM_SYSKEYUP) return TRUE;
    WORD vk = static_cast<WORD>(msg->wParam);
    if (vk > 255) return TRUE;
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    bool alt = GetKeyState(VK_MENU) < 0;
    bool caps = GetKeyState(VK_CAPITAL) & 1;
    // Ctrl counts only without Alt, so Ctrl+Alt with a letter gives the letter and not a control
    // code.
    Char c = KeyChar(vk, shift, ctrl && !alt, caps);
    if (!c) return TRUE;
    auto w = Peek(msg->hwnd);
    if (!w) return TRUE;
    // The character comes next, before anything queued after the key.
    TQueued item;
    // Copying the key message gives the character the same window, lParam, time and point.
    item.msg = *msg;
    item.msg.message = m == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    item.msg.wParam = c;
    auto q = QueueOf(w->thread, true);
    {
        // The lock covers only the insertion and is released before WakeQueue is called.
        std::lock_guard guard(q->lock);
        q->posted.push_front(item);
    }
    WakeQueue(w->thread);
    return TRUE;
}
