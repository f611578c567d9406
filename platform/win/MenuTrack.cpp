// TrackPopupMenu's modal loop. The first menu's window holds the capture; the loop takes the
// input messages itself (keys move the highlight, open and close submenus, letters choose by
// mnemonic; the mouse highlights, opens submenus and chooses; a press outside cancels) and
// dispatches everything else. Submenus open to the right of their item, or to the left when
// the work area ends there.

#include "platform/win/MenusInternal.h"

#include "platform/win/Cursors.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/Paint.h"
#include "platform/win/SysMetrics.h"

#include <algorithm>

namespace MenuInternal {

namespace {

// The state of one TrackPopupMenuEx call. levels[0] is the first menu and the back is the deepest
// open submenu. Setting done asks the loop to stop, and chosen stays 0 unless a command was
// picked.
struct TTracker {
    HWND owner = nullptr;
    UINT flags = 0;
    std::vector<TLevel> levels;
    bool done = false;
    UINT chosen = 0;
    bool Notify() const { return !(flags & TPM_NONOTIFY); }
};

// Points to the tracker on the stack of TrackPopupMenuEx, so it must be cleared before that call
// returns. While it is set, a second menu is refused; the window procedure and EndMenu reach the
// tracker through it.
TTracker* running = nullptr;

// Refuses activation, so the owner stays the active window while the menu is used. The erase
// message is answered without drawing because PaintLevel fills the background.
LRESULT MenuWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint and EndPaint run even if the window has no level, as they mark the area as
        // painted; without them WM_PAINT would keep coming.
        HDC dc = BeginPaint(hwnd, &ps);
        if (const TLevel* level = LevelOfWindow(hwnd)) PaintLevel(*level, running ? running->owner : nullptr, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

TRect MenuWorkArea() {
    TRect work;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

// The first menu at the point as the alignment flags say, flipped to the other side of the
// point when it would leave the work area, then kept inside it.
TPoint PlaceFirst(TSize size, int x, int y, UINT flags) {
    TRect work = MenuWorkArea();
    int left = x, top = y;
    if (flags & TPM_CENTERALIGN) left = x - size.cx / 2;
    else if (flags & TPM_RIGHTALIGN) left = x - size.cx;
    if (flags & TPM_VCENTERALIGN) top = y - size.cy / 2;
    else if (flags & TPM_BOTTOMALIGN) top = y - size.cy;
    // In a work area from 0 to 1000, a menu 100 wide at x = 950 would end at 1050, so it moves to
    // the left of the point, to 850. The flip is skipped when that side has no room either.
    if (left + size.cx > work.Right && x - size.cx >= work.Left) left = x - size.cx;
    if (left < work.Left && x + size.cx <= work.Right) left = x;
    if (top + size.cy > work.Bottom && y - size.cy >= work.Top) top = y - size.cy;
    if (top < work.Top && y + size.cy <= work.Bottom) top = y;
    // The left edge is applied last and so wins: a menu wider than the work area starts at its
    // left edge and runs over on the right. The next line does the same for the top.
    left = std::max(std::min(left, work.Right - size.cx), work.Left);
    top = std::max(std::min(top, work.Bottom - size.cy), work.Top);
    return {left, top};
}

TPoint PlaceSubmenu(TSize size, const TRect& parentWindow, const TRect& itemOnScreen) {
    TRect work = MenuWorkArea();
    // Overlaps the parent by the width of the border. With a parent ending at 400 and an item at
    // 122 the submenu lands at (397, 119), and its first row, 3 below its top, is level with the
    // item.
    int left = parentWindow.Right - 3;
    if (left + size.cx > work.Right) left = parentWindow.Left - size.cx + 3;
    int top = itemOnScreen.Top - 3;
    left = std::max(std::min(left, work.Right - size.cx), work.Left);
    top = std::max(std::min(top, work.Bottom - size.cy), work.Top);
    return {left, top};
}

// Gives null for a destroyed menu and for positions outside the list, which includes the -1 of a
// level without a highlight. The pointer leads into the menu's own list and is good just until
// that list changes.
TItem* ItemOf(const TLevel& level, int index) {
    PMenu menu = MenuOf(level.menu);
    if (!menu || index < 0 || index >= static_cast<int>(menu->items.size())) return nullptr;
    return &menu->items[static_cast<std::size_t>(index)];
}

int ItemCount(const TLevel& level) {
    PMenu menu = MenuOf(level.menu);
    return menu ? static_cast<int>(menu->items.size()) : 0;
}

// Tells the owner about the highlight. A position without an item sends nothing, which lets the
// Home and End keys park the highlight outside the list unnoticed.
void SendMenuSelect(TTracker& t, const TLevel& level, int index, bool byMouse) {
    if (!t.Notify()) return;
    const TItem* item = ItemOf(level, index);
    if (!item) return;
    UINT flags = MF_HILITE | (item->state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)) | (item->type & MF_OWNERDRAW);
    if (item->sub) flags |= MF_POPUP;
    if (byMouse) flags |= MF_MOUSESELECT;
    // A submenu is named by its position and a command by its identifier; MF_POPUP in the high
    // word tells the owner which of the two it got.
    WPARAM what = MAKEWPARAM(item->sub ? index : static_cast<int>(item->id), static_cast<int>(flags));
    SendMessage(t.owner, WM_MENUSELECT, what, reinterpret_cast<LPARAM>(level.menu));
}

// Closes from the deepest level down to the given one; 0 closes the whole menu.
void CloseLevelsFrom(TTracker& t, std::size_t first) {
    while (t.levels.size() > first) {
        // Copied and removed before its window is destroyed, so code that runs during the
        // destruction or the message below no longer finds the level in the list.
        TLevel level = t.levels.back();
        t.levels.pop_back();
        if (GetCapture() == level.window) ReleaseCapture();
        DestroyWindow(level.window);
        if (t.Notify() && IsWindow(t.owner))
            SendMessage(t.owner, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(level.menu), 0);
    }
    if (!t.levels.empty()) InvalidateRect(t.levels.back().window, nullptr, FALSE);
}

// Lets the owner prepare the menu, then measures, places, creates and shows it. Without parentItem
// it becomes the first menu at the anchor; with it, a submenu of the last level in the list, so
// deeper levels have to be closed beforehand. Opening is refused once 33 levels are open.
bool OpenLevel(TTracker& t, HMENU menu, int parentIndex, TPoint anchor, const TRect* parentItem) {
    if (!MenuOf(menu) || t.levels.size() > 32) return false;
    // Sent before measuring, because owners fill in or gray items in response.
    if (t.Notify()) SendMessage(t.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(parentIndex, 0));
    // The handler may have ended the menu or destroyed this one, so both are tested again.
    if (t.done || !MenuOf(menu)) return false;
    TLevel level;
    level.menu = menu;
    TSize size = MeasureLevel(level, t.owner);
    TPoint at;
    if (parentItem) {
        TRect parentWindow;
        GetWindowRect(t.levels.back().window, &parentWindow);
        at = PlaceSubmenu(size, parentWindow, *parentItem);
    } else {
        at = PlaceFirst(size, anchor.X, anchor.Y, t.flags);
    }
    level.window = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, u"#32768", u"", WS_POPUP,
                                  at.X, at.Y, size.cx, size.cy, nullptr, nullptr, nullptr, nullptr);
    if (!level.window) return false;
    // Added before the window is shown, so that its first paint finds the level.
    t.levels.push_back(level);
    SetWindowPos(level.window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // The capture stays with the first window for the whole run. Submenus need none, as OnMouse
    // works from screen points, and RunLoop ends the menu when the capture is lost.
    if (t.levels.size() == 1) SetCapture(level.window);
    return true;
}

// Makes the item the highlight of its level and closes the levels below it, which belonged to the
// earlier highlight. An unchanged index neither repaints nor notifies the owner again.
void SetHot(TTracker& t, std::size_t depth, int index, bool byMouse) {
    if (depth >= t.levels.size()) return;
    CloseLevelsFrom(t, depth + 1);
    TLevel& level = t.levels[depth];
    if (level.hot == index) return;
    level.hot = index;
    InvalidateRect(level.window, nullptr, FALSE);
    SendMenuSelect(t, level, index, byMouse);
}

// Opens the submenu of the highlighted item of the deepest level (selecting its first item
// when asked, as the keyboard does).
void OpenHotSubmenu(TTracker& t, std::size_t depth, bool selectFirst) {
    if (depth >= t.levels.size()) return;
    // A copy, since opening a level can move the list's elements in memory.
    TLevel level = t.levels[depth];
    const TItem* item = ItemOf(level, level.hot);
    if (!item || !item->sub || item->Grayed()) return;
    if (t.levels.size() > depth + 1 && t.levels[depth + 1].menu == item->sub) return;
    CloseLevelsFrom(t, depth + 1);
    TRect r = level.rects[static_cast<std::size_t>(level.hot)];
    // Treats the rectangle as two points and turns them from window into screen coordinates, which
    // PlaceSubmenu expects.
    MapWindowPoints(level.window, nullptr, reinterpret_cast<TPoint*>(&r), 2);
    if (!OpenLevel(t, item->sub, level.hot, {}, &r)) return;
    if (selectFirst) {
        TLevel& opened = t.levels.back();
        for (int i = 0; i < ItemCount(opened); ++i)
            if (!ItemOf(opened, i)->Separator()) {
                // Separators are passed over, but a grayed item can take the highlight.
                SetHot(t, t.levels.size() - 1, i, false);
                break;
            }
    }
}

// Records the choice and nothing more; TrackPopupMenuEx delivers it after the windows are closed.
// An identifier of 0 cannot be told from a cancelled menu.
void Choose(TTracker& t, const TItem& item) {
    t.chosen = item.id;
    t.done = true;
}

// Enter, a release or a mnemonic on an item: a submenu opens, an enabled command is chosen.
void Activate(TTracker& t, std::size_t depth, int index, bool byMouse) {
    SetHot(t, depth, index, byMouse);
    const TItem* item = ItemOf(t.levels[depth], index);
    if (!item || item->Separator()) return;
    // The keyboard also moves into the submenu it opens, the mouse does not. A grayed command does
    // nothing and leaves the menu open.
    if (item->sub) OpenHotSubmenu(t, depth, !byMouse);
    else if (!item->Grayed()) Choose(t, *item);
}

void MoveHot(TTracker& t, int step) {
    std::size_t depth = t.levels.size() - 1;
    const TLevel& level = t.levels[depth];
    int count = ItemCount(level);
    if (count == 0) return;
    int index = level.hot;
    // Without a highlight the walk starts just outside the list, so that the first step lands on
    // the first or the last item.
    if (index < 0) index = step > 0 ? -1 : count;
    for (int n = 0; n < count; ++n) {
        // Adding count keeps the sum from going negative: with 5 items, up from 0 gives (0 - 1 +
        // 5) % 5 = 4, and down from 4 gives 0. At most count steps are made, so a menu of
        // separators alone ends the loop.
        index = (index + step + count) % count;
        if (!ItemOf(level, index)->Separator()) {
            SetHot(t, depth, index, false);
            return;
        }
    }
}

void OnMnemonic(TTracker& t, Char c) {
    std::size_t depth = t.levels.size() - 1;
    const TLevel& level = t.levels[depth];
    // Folds A to Z to lower case for the comparison; other characters are compared as typed.
    Char lower = (c >= u'A' && c <= u'Z') ? static_cast<Char>(c + 32) : c;
    std::vector<int> matches;
    for (int i = 0; i < ItemCount(level); ++i)
        if (MnemonicOf(*ItemOf(level, i)) == lower) matches.push_back(i);
    if (matches.size() == 1) {
        Activate(t, depth, matches[0], false);
        return;
    }
    if (matches.size() > 1) {
        // Several items share the letter: it steps through them.
        auto next = std::upper_bound(matches.begin(), matches.end(), level.hot);
        SetHot(t, depth, next == matches.end() ? matches.front() : *next, false);
        return;
    }
    if (!t.Notify()) return;
    // No item has this letter, so the owner decides: the high word of its answer is the action and
    // the low word the item position, which is checked against the list before use.
    LRESULT answer = SendMessage(t.owner, WM_MENUCHAR, MAKEWPARAM(c, MF_POPUP), reinterpret_cast<LPARAM>(level.menu));
    int index = LOWORD(static_cast<NativeUInt>(answer));
    switch (HIWORD(static_cast<NativeUInt>(answer))) {
    case MNC_CLOSE: t.done = true; break;
    case MNC_EXECUTE:
        if (index < ItemCount(t.levels[depth])) Activate(t, depth, index, false);
        break;
    case MNC_SELECT:
        if (index < ItemCount(t.levels[depth])) SetHot(t, depth, index, false);
        break;
    default: break;
    }
}

void OnKey(TTracker& t, WORD key) {
    std::size_t depth = t.levels.size() - 1;
    switch (key) {
    case VK_UP: MoveHot(t, -1); break;
    case VK_DOWN: MoveHot(t, 1); break;
    case VK_HOME:
        // Clears the highlight, so that MoveHot starts before the first item and skips leading
        // separators. The End key uses the position after the last item in the same way.
        SetHot(t, depth, -1, false);
        MoveHot(t, 1);
        break;
    case VK_END:
        SetHot(t, depth, ItemCount(t.levels[depth]), false);
        MoveHot(t, -1);
        break;
    case VK_RIGHT: OpenHotSubmenu(t, depth, true); break;
    case VK_LEFT:
        if (depth > 0) CloseLevelsFrom(t, depth);
        break;
    case VK_ESCAPE:
        // Closes one submenu at a time; on the first menu the whole tracking ends, with nothing
        // chosen.
        if (depth > 0) CloseLevelsFrom(t, depth);
        else t.done = true;
        break;
    case VK_RETURN:
        if (t.levels[depth].hot >= 0) Activate(t, depth, t.levels[depth].hot, false);
        break;
    case VK_MENU:
    case VK_F10: t.done = true; break;
    default: break;
    }
}

// The deepest level whose window holds the screen point, and the item there (-1 for none).
bool HitTestMenus(const TTracker& t, TPoint screen, std::size_t& depth, int& index) {
    // Goes from the deepest level to the first because a submenu overlaps its parent and lies on
    // top of it. A point on the border counts as inside with index -1, so a press there does not
    // cancel the menu.
    for (std::size_t d = t.levels.size(); d-- > 0;) {
        TRect r;
        GetWindowRect(t.levels[d].window, &r);
        if (!PtInRect(&r, screen)) continue;
        depth = d;
        index = -1;
        TPoint p = screen;
        ScreenToClient(t.levels[d].window, &p);
        const auto& rects = t.levels[d].rects;
        for (std::size_t i = 0; i < rects.size(); ++i)
            if (PtInRect(&rects[i], p)) index = static_cast<int>(i);
        return true;
    }
    return false;
}

void OnMouse(TTracker& t, UINT msg, TPoint screen) {
    std::size_t depth = 0;
    int index = -1;
    bool inside = HitTestMenus(t, screen, depth, index);
    bool rightAllowed = (t.flags & TPM_RIGHTBUTTON) != 0;
    switch (msg) {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
        if (inside && index >= 0 && !ItemOf(t.levels[depth], index)->Separator()) {
            SetHot(t, depth, index, true);
            OpenHotSubmenu(t, depth, false);
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
        // The press that cancels is used up: RunLoop has removed it from the queue and does not
        // dispatch it to the window underneath.
        if (!inside) t.done = true;
        else if (index >= 0) {
            SetHot(t, depth, index, true);
            OpenHotSubmenu(t, depth, false);
        }
        break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_NCLBUTTONUP:
    case WM_NCRBUTTONUP:
        // Without TPM_RIGHTBUTTON a right release chooses nothing, though a right press still
        // moves the highlight.
        if ((msg == WM_RBUTTONUP || msg == WM_NCRBUTTONUP) && !rightAllowed) break;
        if (inside && index >= 0) {
            const TItem* item = ItemOf(t.levels[depth], index);
            // A submenu has already been opened by the move or the press, so its release is
            // ignored. A release outside the menus leaves them open.
            if (item && !item->sub && !item->Separator()) Activate(t, depth, index, true);
        }
        break;
    default: break;
    }
}

bool IsMouse(UINT msg) {
    return (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || (msg >= WM_NCMOUSEMOVE && msg <= WM_NCMBUTTONDBLCLK);
}

// Runs until done is set by a choice, a cancel, EndMenu or the check at the end. Keyboard and
// mouse messages are handled here without being dispatched; others, such as paint messages, go to
// their windows.
void RunLoop(TTracker& t) {
    while (!t.done) {
        MSG msg;
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            // Sent even without notifications: the owner may have input of its own to feed.
            if (IsWindow(t.owner))
                SendMessage(t.owner, WM_ENTERIDLE, MSGF_MENU, reinterpret_cast<LPARAM>(t.levels.front().window));
            // The idle handler may have called EndMenu, and waiting now could block with the menu
            // already finished. It may also have posted messages, so the queue is examined once
            // more before the wait.
            if (t.done) break;
            if (!PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) WaitMessage();
            continue;
        }
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) continue;
        if (msg.message == WM_QUIT) {
            // The application's loop must still see it.
            PostQuitMessage(static_cast<int>(msg.wParam));
            t.done = true;
        } else if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
            // Queues the character for the key, which comes back as WM_CHAR and reaches OnMnemonic
            // in a later round.
            TranslateMessage(&msg);
            OnKey(t, static_cast<WORD>(msg.wParam));
        } else if (msg.message == WM_CHAR || msg.message == WM_SYSCHAR) {
            // Control characters such as those of Enter and Escape are dropped, as OnKey has
            // already acted on the keys.
            if (msg.wParam >= u' ') OnMnemonic(t, static_cast<Char>(msg.wParam));
        } else if (msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP) {
            // Taken by the menu.
        } else if (IsMouse(msg.message)) {
            OnMouse(t, msg.message, msg.pt);
        } else {
            DispatchMessage(&msg);
        }
        // Checked after a message is handled, because it may have destroyed the owner or moved the
        // capture. The test for an empty list must stay ahead of front().
        if (!IsWindow(t.owner) || t.levels.empty() || GetCapture() != t.levels.front().window) t.done = true;
    }
}

}  // namespace

// The pointer leads into the running tracker's list and holds just until a level opens or closes.
// Null is a normal answer, for instance while a window is still being created.
const TLevel* LevelOfWindow(HWND hwnd) {
    if (!running) return nullptr;
    for (const TLevel& level : running->levels)
        if (level.window == hwnd) return &level;
    return nullptr;
}

void RegisterMenuWindowClass() {
    WNDCLASSEX existing;
    // Makes repeated calls harmless, so TrackPopupMenuEx can call this each time.
    if (GetClassInfoEx(nullptr, u"#32768", &existing)) return;
    WNDCLASSEX wc;
    // CS_DBLCLKS turns the second of two quick presses into a double-click message, which OnMouse
    // therefore lists among the presses.
    wc.style = CS_SAVEBITS | CS_DBLCLKS | CS_DROPSHADOW;
    wc.lpfnWndProc = MenuWindowProc;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = u"#32768";
    RegisterClassEx(&wc);
}

}  // namespace MenuInternal

using namespace MenuInternal;

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, const TPMPARAMS* /*params*/) {
    if (!MenuOf(menu)) return FALSE;
    if (!IsWindow(owner)) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
        return FALSE;
    }
    if (running) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return FALSE;
    }
    RegisterMenuWindowClass();
    TTracker t;
    t.owner = owner;
    t.flags = flags;
    // Set before the first message goes out, so a handler that tries to open another menu is
    // refused and EndMenu works from the start.
    running = &t;
    if (t.Notify()) SendMessage(owner, WM_ENTERMENULOOP, TRUE, 0);
    bool shown = OpenLevel(t, menu, 0, {x, y}, nullptr);
    if (shown) RunLoop(t);
    // The windows close while running is still set, so the owner cannot start a new menu from a
    // closing message.
    CloseLevelsFrom(t, 0);
    running = nullptr;
    if (t.Notify() && IsWindow(owner)) {
        // Flags of 0xFFFF with a null menu are the platform's sign that the menu has closed;
        // owners use it to clear their hint text.
        SendMessage(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
        SendMessage(owner, WM_EXITMENULOOP, TRUE, 0);
    }
    // The caller gets the identifier itself, or 0 if nothing was chosen, and no WM_COMMAND
    // follows.
    if (flags & TPM_RETURNCMD) return static_cast<BOOL>(t.chosen);
    // Posted, not sent, so the command is handled after this call has returned and the menu is
    // gone.
    if (t.chosen && IsWindow(owner)) PostMessage(owner, WM_COMMAND, MAKEWPARAM(static_cast<int>(t.chosen), 0), 0);
    return shown ? TRUE : FALSE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int /*reserved*/, HWND owner, const TRect* /*rect*/) {
    return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}

// Sets the flag and returns at once; the windows are still open until the loop sees it.
BOOL EndMenu() {
    if (!running) return FALSE;
    running->done = true;
    return TRUE;
}

HWND MenuWindowOfLevel(int level) {
    if (!running || level < 0 || level >= static_cast<int>(running->levels.size())) return nullptr;
    return running->levels[static_cast<std::size_t>(level)].window;
}
