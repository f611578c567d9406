/*
 * Implements the Win32 window calls over one process-wide table of shared window records: classes,
 * creation and destruction, the window tree, geometry, visibility and default message handling.
 * Public calls resolve a handle with Find or Peek, work on the record and talk to its window
 * procedure through CallProc. That procedure may destroy the window, so later steps often test the
 * destroyed flag or look the handle up again. A window's rectangle is relative to its parent's
 * client area, and a parent's child list is its z-order, front first. Most moves, resizes and
 * shows pass through SetWindowPos, whose closing WM_WINDOWPOSCHANGED makes DefWindowProc send
 * WM_MOVE and WM_SIZE. The table lock covers lookups and list edits and is released before a
 * window procedure is called.
 */
#include "platform/win/WindowsInternal.h"

#include "platform/rtl/Threads.h"
#include "platform/win/Cursors.h"
#include "platform/win/Focus.h"
#include "platform/win/Imm.h"
#include "platform/win/Input.h"
#include "platform/win/SysMetrics.h"
#include "platform/win/SystemClasses.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>

using namespace WinInternal;

namespace {

// A name whose pointer value fits in 16 bits is a number (an atom or a resource id), not text:
// 0xC001 passes, 0x10000 does not. Null passes too, so null has to be handled before the answer is
// used to choose between text and number.
bool IsIntName(LPCWSTR name) { return (reinterpret_cast<NativeUInt>(name) >> 16) == 0; }

// Flags the position change reports to WM_WINDOWPOSCHANGED when the client area kept its
// size or place, so that the default processing sends WM_SIZE / WM_MOVE only on a change.
constexpr UINT SWP_NOCLIENTSIZE = 0x0800;
constexpr UINT SWP_NOCLIENTMOVE = 0x1000;

// The lock is recursive because code holding it calls helpers that take it again, as PlaceInZOrder
// does with Peek. Records are shared pointers, so one that has left the table stays valid for
// whoever still holds it; its destroyed flag tells such a holder that the window is gone.
struct TWindowTable {
    std::recursive_mutex lock;
    std::unordered_map<NativeUInt, PWindow> windows;
    // Handle numbers are never reused, so a stale handle cannot reach a newer window.
    NativeUInt nextHandle = 0x20000;
    std::map<String, std::shared_ptr<TWndClass>> classes;  // by upper-case name
    ATOM nextAtom = 0xC000;
    PWindow desktop;
    int defaultPlacements = 0;
};

TWindowTable& WindowTable() {
    static auto& table = *new TWindowTable;  // never destroyed: exit handlers may still use it
    return table;
}

// Folds only the ASCII letters a to z, where lower and upper case lie 32 apart. Class names that
// differ only in the case of other letters therefore remain different keys.
String Upper(const String& s) {
    String r = s;
    for (auto& c : r)
        if (c >= u'a' && c <= u'z') c = static_cast<Char>(c - 32);
    return r;
}

// Looks only at classes already registered and sets no error, which is left to the callers. The
// map is keyed by name, so an atom has to be searched for entry by entry.
std::shared_ptr<TWndClass> FindRegisteredClass(LPCWSTR name) {
    if (!name) return nullptr;
    auto& t = WindowTable();
    std::lock_guard guard(t.lock);
    if (IsIntName(name)) {
        ATOM atom = static_cast<ATOM>(reinterpret_cast<NativeUInt>(name));
        for (auto& [key, cls] : t.classes)
            if (cls->atom == atom) return cls;
        return nullptr;
    }
    auto it = t.classes.find(Upper(name));
    return it == t.classes.end() ? nullptr : it->second;
}

// A predefined control class is registered the first time someone asks for it by name.
std::shared_ptr<TWndClass> FindClass(LPCWSTR name) {
    auto cls = FindRegisteredClass(name);
    // Only text names are tried again after a miss: an atom comes into being with registration, so
    // an unknown one cannot name a class still to be registered.
    if (!cls && name && !IsIntName(name) && RegisterSystemClass(name)) cls = FindRegisteredClass(name);
    return cls;
}

// Takes no lock itself, so the caller must hold the table lock, as Desktop and CreateWindowEx do;
// otherwise two threads could draw the same number. Numbers go up in steps of four: 0x20000,
// 0x20004, 0x20008.
HWND NewHandle() {
    auto& t = WindowTable();
    NativeUInt number = t.nextHandle;
    t.nextHandle += 4;
    return reinterpret_cast<HWND>(number);
}

// Finds the list through the window's parent field, so it must run before that field is changed.
// SetParent keeps this order; the other way round, the old parent would go on listing the window.
void RemoveFromParent(TWindow& w) {
    auto parent = Peek(w.parent);
    if (!parent) return;
    std::lock_guard guard(TableLock());
    auto& list = parent->children;
    list.erase(std::remove(list.begin(), list.end(), w.handle), list.end());
}

// Puts the window into its parent's z-order. Among top-level windows the topmost ones stay
// above the others.
void PlaceInZOrder(TWindow& w, HWND after) {
    // Besides ordering the list, this is where HWND_TOPMOST and HWND_NOTOPMOST set or clear
    // WS_EX_TOPMOST, and only for children of the desktop. For deeper windows both values simply
    // mean the front.
    auto parent = Peek(w.parent);
    if (!parent) return;
    std::lock_guard guard(TableLock());
    auto& list = parent->children;
    // The window is taken out before any index is computed, so the topmost count and the position
    // of the window to follow refer to the list it is then inserted into.
    list.erase(std::remove(list.begin(), list.end(), w.handle), list.end());
    bool topLevel = IsDesktop(*parent);
    if (after == HWND_TOPMOST) {
        if (topLevel) w.exStyle |= WS_EX_TOPMOST;
        after = HWND_TOP;
    } else if (after == HWND_NOTOPMOST) {
        if (topLevel) w.exStyle &= ~WS_EX_TOPMOST;
        after = HWND_TOP;
    }
    auto isTopmost = [&](HWND h) {
        auto o = Peek(h);
        return topLevel && o && (o->exStyle & WS_EX_TOPMOST);
    };
    // The first index the window may take and the index after the last it may take.
    std::size_t first = 0, last = list.size();
    // Topmost windows form an unbroken run at the front of the desktop's list. With two topmost
    // windows among five others, a topmost window may take index 0 to 2 and an ordinary one index
    // 2 to 5. Children of other windows may go anywhere.
    if (topLevel) {
        std::size_t topmostCount = 0;
        while (topmostCount < list.size() && isTopmost(list[topmostCount])) ++topmostCount;
        if (w.exStyle & WS_EX_TOPMOST)
            last = topmostCount;
        else
            first = topmostCount;
    }
    std::size_t index = first;
    if (after == HWND_BOTTOM) {
        index = last;
    } else if (after != HWND_TOP) {
        // The window goes directly behind the given sibling, and the clamp keeps it in its own
        // group. With two topmost windows, an ordinary window placed after the first of them gets
        // index 1, which is raised to 2. If the sibling is not in the list, the window goes to the
        // front of its group.
        auto it = std::find(list.begin(), list.end(), after);
        if (it != list.end()) index = static_cast<std::size_t>(it - list.begin()) + 1;
        index = std::clamp(index, first, last);
    }
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), w.handle);
}

// Only the origin needs converting to screen coordinates, since width and height are the same in
// both spaces.
TRect ScreenRect(const TWindow& w) {
    TPoint o = WindowOrigin(w);
    return Bounds(o.X, o.Y, w.rect.Width(), w.rect.Height());
}

// Climbs from the window towards its top-level window, telling each parent on the way. Each
// receives the id of the window the event is about, not of the child it came up through. An
// ancestor that has WS_EX_NOPARENTNOTIFY or lacks WS_CHILD still gets the message but passes it no
// further.
void NotifyParents(const PWindow& w, UINT event, LPARAM lParam) {
    if (!(w->style & WS_CHILD) || (w->exStyle & WS_EX_NOPARENTNOTIFY)) return;
    PWindow current = w;
    while (current && (current->style & WS_CHILD) && !(current->exStyle & WS_EX_NOPARENTNOTIFY)) {
        auto parent = ParentOf(*current);
        if (!parent || IsDesktop(*parent)) break;
        CallProc(parent, WM_PARENTNOTIFY, MAKEWPARAM(static_cast<int>(event), static_cast<int>(w->id)), lParam);
        current = parent;
    }
}

// The last stage of destruction: the record leaves the table and everything that refers to it.
void Unlink(const PWindow& w) {
    // The timers, DCs, messages, clipboard, caret and input method state are released while the
    // handle still resolves in the table. No destruction messages are sent from here: callers that
    // owe the window WM_DESTROY or WM_NCDESTROY must send them first.
    KillWindowTimers(w->handle);
    ReleaseWindowDCs(w->handle);
    DropWindowMessages(w->handle);
    ClipboardWindowGone(w->handle);
    CaretWindowGone(w->handle);
    ImeWindowGone(w->handle);
    RemoveFromParent(*w);
    {
        std::lock_guard guard(TableLock());
        WindowTable().windows.erase(HandleNumber(w->handle));
        // Balances the increment in CreateWindowEx. UnregisterClass refuses a class while this
        // count is above zero, so each counted window has to come through here exactly once.
        if (w->cls) --w->cls->windows;
    }
    w->destroyed = true;
    w->surface.reset();
    w->surfaceStale = false;
    w->children.clear();
}

// For a parent P with a child C the order is WM_DESTROY to P, WM_DESTROY and WM_NCDESTROY to C,
// then WM_NCDESTROY to P. A parent can thus still reach its children in WM_DESTROY but no longer
// in WM_NCDESTROY. The children are listed after WM_DESTROY, so those its handler destroyed are
// left out.
void DestroyWindowTree(const PWindow& w) {
    if (w->destroyed) return;
    w->destroying = true;
    CallProc(w, WM_DESTROY, 0, 0);
    for (auto& child : Children(*w)) {
        if (child->destroyed) continue;
        DestroyWindowTree(child);
    }
    CallProc(w, WM_NCDESTROY, 0, 0);
    Unlink(w);
}

WPARAM SizeType(const TWindow& w) {
    if (w.style & WS_MINIMIZE) return SIZE_MINIMIZED;
    if (w.style & WS_MAXIMIZE) return SIZE_MAXIMIZED;
    return SIZE_RESTORED;
}

// Returns the address of a field that can be read and written without a check or a message.
// Indexes that need more than that are handled in GetWindowLongPtr and SetWindowLongPtr before
// they get here.
LONG_PTR* SpecialSlot(TWindow& w, int index) {
    switch (index) {
    case GWLP_ID: return &w.id;
    case GWLP_USERDATA: return &w.userData;
    default: return nullptr;
    }
}

bool ChangeStyle(const PWindow& w, int index, DWORD value) {
    // The procedure receives this structure by address and may alter styleNew during
    // WM_STYLECHANGING, which is why the stored style is taken from it and not from the argument.
    // The frame and client area are not recomputed here; a SetWindowPos call with SWP_FRAMECHANGED
    // does that.
    STYLESTRUCT ss{index == GWL_STYLE ? w->style : w->exStyle, value};
    CallProc(w, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
    if (w->destroyed) return false;
    if (index == GWL_STYLE)
        w->style = ss.styleNew;
    else
        w->exStyle = ss.styleNew;
    CallProc(w, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
    return true;
}

// Turns a show command into the minimise and maximise style bits and a matching rectangle.
// Commands such as SW_SHOW and SW_SHOWNA, and a restore of a window that is already normal, return
// without touching anything.
void ApplyMinMax(const PWindow& w, int command) {
    bool toMax = command == SW_SHOWMAXIMIZED;
    bool toMin = command == SW_MINIMIZE || command == SW_SHOWMINIMIZED || command == SW_SHOWMINNOACTIVE;
    bool restore = command == SW_RESTORE || command == SW_SHOWNORMAL || command == SW_SHOWDEFAULT;
    TRect target = w->rect;
    if (toMax || toMin) {
        // The normal rectangle is saved only when leaving the normal state. A window that goes
        // from maximised to minimised thus keeps its original place for the restore, instead of
        // remembering the maximised rectangle.
        if (!(w->style & (WS_MAXIMIZE | WS_MINIMIZE))) {
            w->normalRect = w->rect;
            w->hasNormalRect = true;
        }
        w->style &= ~(WS_MAXIMIZE | WS_MINIMIZE);
        if (toMax) {
            w->style |= WS_MAXIMIZE;
            if (IsTopLevel(*w)) {
                // A top-level window fills the work area and a child fills its parent's client
                // area. The child's target starts at 0,0 because its rectangle is measured from
                // that client area.
                SystemParametersInfo(SPI_GETWORKAREA, 0, &target, 0);
            } else if (auto parent = ParentOf(*w)) {
                target = ClientRectOf(*parent);
            }
        } else {
            // Minimised windows are parked out of sight, as the platform does.
            w->style |= WS_MINIMIZE;
            target = Bounds(-32000, -32000, GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMIN));
        }
    } else if (restore && (w->style & (WS_MAXIMIZE | WS_MINIMIZE))) {
        w->style &= ~(WS_MAXIMIZE | WS_MINIMIZE);
        // A window created with the maximise or minimise style may have no saved rectangle;
        // restoring it then clears the bits and leaves it where it is.
        if (w->hasNormalRect) target = w->normalRect;
    } else {
        return;
    }
    // The style bits are already changed at this point because the default WM_WINDOWPOSCHANGED
    // handling reads them to choose the WM_SIZE type. SWP_FRAMECHANGED forces the client area to
    // be recomputed even when the size stays the same.
    SetWindowPos(w->handle, nullptr, target.Left, target.Top, target.Width(), target.Height(),
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The table

namespace WinInternal {

std::recursive_mutex& TableLock() { return WindowTable().lock; }

// The quiet lookup: a null, unknown or destroyed handle gives null and leaves the last error
// alone. Find is the variant for public calls that must report ERROR_INVALID_WINDOW_HANDLE. The
// returned pointer keeps the record alive after the lock is released.
PWindow Peek(HWND hwnd) {
    if (!hwnd) return nullptr;
    auto& t = WindowTable();
    std::lock_guard guard(t.lock);
    auto it = t.windows.find(HandleNumber(hwnd));
    return it == t.windows.end() ? nullptr : it->second;
}

PWindow Find(HWND hwnd) {
    PWindow w = Peek(hwnd);
    if (!w) SetLastError(static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    return w;
}

// Creates the root of the tree on first use. Its parent field stays null, and that is the mark
// IsDesktop goes by, so no other window may be left with a null parent.
PWindow Desktop() {
    auto& t = WindowTable();
    std::lock_guard guard(t.lock);
    if (!t.desktop) {
        auto d = std::make_shared<TWindow>();
        d->handle = NewHandle();
        d->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
        d->rect = Rect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
        d->client = d->rect;
        d->thread = MainThreadID();
        d->created = true;
        // This class record belongs to the desktop window alone: it is not entered in the class
        // table and has no atom from the counter.
        auto cls = std::make_shared<TWndClass>();
        cls->name = u"#32769";
        cls->info.lpfnWndProc = DefWindowProc;
        cls->info.lpszClassName = cls->name.c_str();
        d->cls = cls;
        d->proc = DefWindowProc;
        t.windows.emplace(HandleNumber(d->handle), d);
        t.desktop = d;
    }
    return t.desktop;
}

// Returns a copy, so a caller may unlink windows while walking it, as ResetWindowSystem does. The
// order is that of a hash map and has no relation to z-order or age.
std::vector<PWindow> AllWindows() {
    auto& t = WindowTable();
    std::lock_guard guard(t.lock);
    std::vector<PWindow> all;
    for (auto& [h, w] : t.windows)
        if (w != t.desktop) all.push_back(w);
    return all;
}

bool IsDesktop(const TWindow& w) { return w.parent == nullptr; }
// Goes by the parent, not by the style. A window with WS_CHILD whose parent is the desktop counts
// as top-level, which is why other code tests WS_CHILD together with this function.
bool IsTopLevel(const TWindow& w) {
    auto d = Desktop();
    return w.parent == d->handle;
}

PWindow ParentOf(const TWindow& w) { return Peek(w.parent); }

// A top-level window is its own answer. The desktop gives null, and so does a window whose chain
// of parents is broken before it reaches a top-level window.
PWindow TopLevelOf(const PWindow& w) {
    PWindow current = w;
    while (current && !IsDesktop(*current) && !IsTopLevel(*current)) current = ParentOf(*current);
    return current && !IsDesktop(*current) ? current : nullptr;
}

TPoint ClientOrigin(const TWindow& w) {
    TPoint o = WindowOrigin(w);
    return {o.X + w.client.Left, o.Y + w.client.Top};
}

// Works with ClientOrigin in mutual recursion up to the desktop. A top-level window at 100,50
// whose client area starts at 8,30 inside it puts a child at 10,20 at the screen point 118,100.
TPoint WindowOrigin(const TWindow& w) {
    if (IsDesktop(w)) return {0, 0};
    auto parent = ParentOf(w);
    TPoint base = parent ? ClientOrigin(*parent) : TPoint{};
    return {base.X + w.rect.Left, base.Y + w.rect.Top};
}

// The same sum as WindowOrigin, but stopping at the top-level window, because child windows draw
// into its surface. With a top-level window whose client area starts at 8,30, a child at 10,20
// lies at 18,50 on the surface, wherever the window stands on the screen.
TPoint SurfaceOrigin(const TWindow& w) {
    if (IsDesktop(w) || IsTopLevel(w)) return {0, 0};
    auto parent = ParentOf(w);
    if (!parent) return {0, 0};
    TPoint p = SurfaceOrigin(*parent);
    return {p.X + parent->client.Left + w.rect.Left, p.Y + parent->client.Top + w.rect.Top};
}

// True only if the window and its ancestors below the desktop all have WS_VISIBLE and the chain
// really reaches the desktop. The hold pointer keeps the current parent's record alive while the
// raw pointer refers to it.
bool VisibleChain(const TWindow& w) {
    const TWindow* current = &w;
    PWindow hold;
    while (current && !IsDesktop(*current)) {
        if (!(current->style & WS_VISIBLE) || current->destroyed) return false;
        hold = ParentOf(*current);
        current = hold.get();
    }
    return current != nullptr;
}

// Climbs only through windows with WS_CHILD, so a disabled owner or desktop does not count. Unlike
// VisibleChain, it answers true when a parent is missing.
bool EnabledChain(const TWindow& w) {
    const TWindow* current = &w;
    PWindow hold;
    while (current && !IsDesktop(*current)) {
        if (current->style & WS_DISABLED) return false;
        if (!(current->style & WS_CHILD)) break;
        hold = ParentOf(*current);
        current = hold.get();
    }
    return true;
}

bool IsAncestorOf(const TWindow& ancestor, const TWindow& w) {
    PWindow current = ParentOf(w);
    while (current) {
        if (current.get() == &ancestor) return true;
        current = ParentOf(*current);
    }
    return false;
}

// Copies the handles under the lock and resolves them afterwards, front to back. Callers can
// therefore send messages, reorder or destroy windows while walking the result. A window in it may
// be destroyed in the meantime, so loops that run foreign code check the flag.
std::vector<PWindow> Children(const TWindow& w) {
    std::vector<HWND> handles;
    {
        std::lock_guard guard(TableLock());
        handles = w.children;
    }
    std::vector<PWindow> result;
    for (HWND h : handles)
        if (auto c = Peek(h)) result.push_back(c);
    return result;
}

// Each child is followed at once by its own descendants, so a parent comes before everything below
// it.
std::vector<PWindow> Descendants(const TWindow& w) {
    std::vector<PWindow> result;
    for (auto& c : Children(w)) {
        result.push_back(c);
        auto below = Descendants(*c);
        result.insert(result.end(), below.begin(), below.end());
    }
    return result;
}

TRect ClientRectOf(const TWindow& w) { return Rect(0, 0, std::max(0, w.client.Width()), std::max(0, w.client.Height())); }

// Asks the procedure for the client area by sending the window rectangle in the parent's
// coordinates and reading the answer from the same place. Both message forms are reduced to that
// one rectangle, which is then converted to offsets from the window's corner, the form in which
// the client area is stored.
void RecalcClient(const PWindow& w, bool sendParams) {
    TRect r = w->rect;
    if (sendParams) {
        WINDOWPOS pos{w->handle, nullptr, r.Left, r.Top, r.Width(), r.Height(), 0};
        NCCALCSIZE_PARAMS params;
        params.rgrc[0] = r;
        TRect oldClient = w->client;
        // The stored client area is relative to the window, while the message carries rectangles
        // in the parent's coordinates, so it is shifted by the window's position.
        OffsetRect(&oldClient, w->rect.Left, w->rect.Top);
        params.rgrc[1] = w->rect;
        params.rgrc[2] = oldClient;
        params.lppos = &pos;
        CallProc(w, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
        r = params.rgrc[0];
    } else {
        CallProc(w, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&r));
    }
    if (w->destroyed) return;
    // The client area stays inside the window however the procedure answered.
    TRect client = Rect(r.Left - w->rect.Left, r.Top - w->rect.Top, r.Right - w->rect.Left, r.Bottom - w->rect.Top);
    // Left and top are limited first because right and bottom are limited against them. In a
    // window 200 wide, an answer of left 210 and right 150 becomes 200 and 200: an empty client
    // area, not one of negative width.
    client.Left = std::clamp(client.Left, 0, std::max(0, w->rect.Width()));
    client.Top = std::clamp(client.Top, 0, std::max(0, w->rect.Height()));
    client.Right = std::clamp(client.Right, client.Left, std::max(client.Left, w->rect.Width()));
    client.Bottom = std::clamp(client.Bottom, client.Top, std::max(client.Top, w->rect.Height()));
    w->client = client;
}

String NameText(LPCWSTR text) { return text ? String(text) : String(); }

}  // namespace WinInternal

// ---------------------------------------------------------------------------------------------
// Classes

ATOM RegisterClassEx(const WNDCLASSEX* wc) {
    // The name must be real, non-empty text and not an atom, and the size field must match the
    // structure exactly. The extra bytes for the class and for each window may be 0 to 40960.
    if (!wc || wc->cbSize != sizeof(WNDCLASSEX) || !wc->lpfnWndProc || !wc->lpszClassName || IsIntName(wc->lpszClassName) ||
        !*wc->lpszClassName || wc->cbClsExtra < 0 || wc->cbWndExtra < 0 || wc->cbClsExtra > 40 * 1024 ||
        wc->cbWndExtra > 40 * 1024) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return 0;
    }
    auto& t = WindowTable();
    std::lock_guard guard(t.lock);
    String key = Upper(wc->lpszClassName);
    // The key is upper-cased, so "Edit" and "EDIT" are the same class and the second registration
    // fails.
    if (t.classes.count(key)) {
        SetLastError(static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
        return 0;
    }
    auto cls = std::make_shared<TWndClass>();
    cls->name = wc->lpszClassName;
    cls->info = *wc;
    // The copied structure still points at the caller's strings, which may be gone after the call,
    // so the pointers are redirected to the record's own copies. A numeric menu name is not an
    // address and stays as it is.
    cls->info.lpszClassName = cls->name.c_str();
    if (wc->lpszMenuName && !IsIntName(wc->lpszMenuName)) {
        cls->menuName = wc->lpszMenuName;
        cls->info.lpszMenuName = cls->menuName.c_str();
    }
    cls->extra.assign(static_cast<std::size_t>(wc->cbClsExtra), 0);
    cls->atom = t.nextAtom++;
    // An atom has 16 bits, so the increment after 0xFFFF yields 0. The counter then starts again
    // at 0xC000, which keeps 0 free to mean failure.
    if (t.nextAtom == 0) t.nextAtom = 0xC000;
    t.classes.emplace(key, cls);
    return cls->atom;
}

BOOL UnregisterClass(LPCWSTR className, HINSTANCE) {
    // Uses the lookup that does not register predefined classes, so one that was never asked for
    // is reported as missing instead of being created just to be removed.
    auto cls = FindRegisteredClass(className);
    if (!cls) {
        SetLastError(static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
        return FALSE;
    }
    auto& t = WindowTable();
    std::lock_guard guard(t.lock);
    if (cls->windows > 0) {
        SetLastError(static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
        return FALSE;
    }
    t.classes.erase(Upper(cls->name));
    return TRUE;
}

// The success value is the class atom. The text pointers in the copied structure lead into the
// class record, so the caller must not free them or use them after the class is gone.
BOOL GetClassInfoEx(HINSTANCE, LPCWSTR className, WNDCLASSEX* wc) {
    auto cls = FindClass(className);
    if (!cls || !wc) {
        SetLastError(static_cast<DWORD>(cls ? ERROR_INVALID_PARAMETER : ERROR_CLASS_DOES_NOT_EXIST));
        return FALSE;
    }
    *wc = cls->info;
    return cls->atom;
}

int GetClassName(HWND hwnd, LPWSTR buffer, int maxCount) {
    auto w = Find(hwnd);
    if (!w || !buffer || maxCount <= 0) return 0;
    // One place is kept for the terminator: with room for 4 characters, "Button" comes back as
    // "But" and the result is 3.
    int n = std::min(static_cast<int>(w->cls->name.size()), maxCount - 1);
    std::copy_n(w->cls->name.data(), n, buffer);
    buffer[n] = 0;
    return n;
}

// The named constants pick fields of the class; an index of zero or more is a byte offset into the
// class's extra memory. The whole value has to fit: with 8 extra bytes and 8-byte pointers only
// offset 0 is accepted. The copy by memcpy allows offsets that are not aligned.
ULONG_PTR GetClassLongPtr(HWND hwnd, int index) {
    auto w = Find(hwnd);
    if (!w) return 0;
    auto& c = *w->cls;
    switch (index) {
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c.info.hbrBackground);
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(c.info.hCursor);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(c.info.hIcon);
    case GCLP_HICONSM: return reinterpret_cast<ULONG_PTR>(c.info.hIconSm);
    case GCLP_HMODULE: return reinterpret_cast<ULONG_PTR>(c.info.hInstance);
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c.info.lpfnWndProc);
    case GCL_STYLE: return c.info.style;
    case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(c.info.cbWndExtra);
    case GCL_CBCLSEXTRA: return static_cast<ULONG_PTR>(c.info.cbClsExtra);
    case GCW_ATOM: return c.atom;
    default:
        if (index >= 0 && static_cast<std::size_t>(index) + sizeof(ULONG_PTR) <= c.extra.size()) {
            ULONG_PTR v;
            std::memcpy(&v, c.extra.data() + index, sizeof v);
            return v;
        }
        SetLastError(static_cast<DWORD>(ERROR_INVALID_INDEX));
        return 0;
    }
}

// Changes the class record shared by all windows of the class, not just the given one. A result of
// 0 can mean failure or an old value of 0.
ULONG_PTR SetClassLongPtr(HWND hwnd, int index, LONG_PTR value) {
    auto w = Find(hwnd);
    if (!w) return 0;
    auto& c = *w->cls;
    ULONG_PTR old = GetClassLongPtr(hwnd, index);
    switch (index) {
    case GCLP_HBRBACKGROUND: c.info.hbrBackground = reinterpret_cast<HBRUSH>(value); break;
    case GCLP_HCURSOR: c.info.hCursor = reinterpret_cast<HCURSOR>(value); break;
    case GCLP_HICON: c.info.hIcon = reinterpret_cast<HICON>(value); break;
    case GCLP_HICONSM: c.info.hIconSm = reinterpret_cast<HICON>(value); break;
    case GCL_STYLE: c.info.style = static_cast<UINT>(value); break;
    case GCLP_WNDPROC:
        if (!value) {
            SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
            return 0;
        }
        // Windows copy the class procedure when they are created, so this reaches only windows
        // made later. Existing ones are changed through SetWindowLongPtr with GWLP_WNDPROC.
        c.info.lpfnWndProc = reinterpret_cast<WNDPROC>(value);
        break;
    default:
        if (index >= 0 && static_cast<std::size_t>(index) + sizeof(ULONG_PTR) <= c.extra.size()) {
            std::memcpy(c.extra.data() + index, &value, sizeof value);
            break;
        }
        SetLastError(static_cast<DWORD>(ERROR_INVALID_INDEX));
        return 0;
    }
    return old;
}

// ---------------------------------------------------------------------------------------------
// Creation and destruction

HWND CreateWindowEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
    // Settles class, parent and default geometry first, then enters the record in the table, and
    // only then lets other code take part: the hook, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE,
    // WM_SIZE, WM_MOVE, the parents' notice and the showing. Each of these may destroy the window,
    // hence the repeated lookups of the handle.
    auto cls = FindClass(className);
    if (!cls) {
        SetLastError(static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
        return nullptr;
    }
    PWindow desktop = Desktop();
    PWindow parentWindow = desktop;
    PWindow ownerWindow;
    if (style & WS_CHILD) {
        if (!parent) {
            SetLastError(static_cast<DWORD>(ERROR_TLW_WITH_WSCHILD));
            return nullptr;
        }
        parentWindow = Find(parent);
        if (!parentWindow) return nullptr;
    } else if (parent) {
        // Without WS_CHILD the parent argument names an owner. The window's parent in the tree is
        // then the desktop, and the owner is recorded apart from it.
        ownerWindow = Find(parent);
        if (!ownerWindow) return nullptr;
        // The owner of a top-level window is always a top-level window.
        if (!IsDesktop(*ownerWindow)) ownerWindow = TopLevelOf(ownerWindow);
        else ownerWindow = nullptr;
    }
    bool topLevel = parentWindow == desktop;
    if (topLevel && !(style & (WS_POPUP | WS_CHILD))) style |= WS_CAPTION | WS_CLIPSIBLINGS;
    // A default in either coordinate replaces both, so an explicit y given with a default x is
    // dropped. Width and height are treated the same way below.
    if (x == CW_USEDEFAULT || y == CW_USEDEFAULT) {
        if (topLevel && !(style & WS_POPUP)) {
            // Cascading default places, as the platform gives overlapped windows.
            int step = (WindowTable().defaultPlacements++ % 10) * 26;
            // The step runs through 0, 26, 52 up to 234. The first window therefore opens at
            // 26,26, the tenth at 260,260 and the eleventh at 26,26 again.
            x = 26 + step;
            y = 26 + step;
        } else {
            x = y = 0;
        }
    }
    if (width == CW_USEDEFAULT || height == CW_USEDEFAULT) {
        if (topLevel && !(style & WS_POPUP)) {
            width = GetSystemMetrics(SM_CXSCREEN) * 3 / 4;
            height = GetSystemMetrics(SM_CYSCREEN) * 3 / 4;
        } else {
            width = height = 0;
        }
    }
    width = std::max(width, 0);
    height = std::max(height, 0);

    auto w = std::make_shared<TWindow>();
    w->cls = cls;
    w->proc = cls->info.lpfnWndProc;
    // The visible bit is held back until creation has succeeded, so that ShowWindow finds a hidden
    // window and runs the full sequence with WM_SHOWWINDOW. The CREATESTRUCT still carries the
    // style with the bit, so handlers can see what was asked for.
    bool wantVisible = style & WS_VISIBLE;
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    // For a child window the menu argument carries the control id, which GetDlgItem and the parent
    // notifications use later.
    w->id = (style & WS_CHILD) ? static_cast<LONG_PTR>(reinterpret_cast<NativeUInt>(menu)) : 0;
    w->instance = instance;
    w->extra.assign(static_cast<std::size_t>(cls->info.cbWndExtra), 0);
    w->parent = parentWindow->handle;
    w->owner = ownerWindow ? ownerWindow->handle : nullptr;
    w->rect = Bounds(x, y, width, height);
    w->client = Rect(0, 0, width, height);
    w->thread = GetCurrentThreadId();
    {
        std::lock_guard guard(TableLock());
        w->handle = NewHandle();
        // The record has to be in the table before the first message, since a procedure called
        // with the handle can do nothing with it until it resolves.
        WindowTable().windows.emplace(HandleNumber(w->handle), w);
        ++cls->windows;
    }
    // A new top-level window comes to the front; a new child goes below its elder siblings, so
    // walking the siblings (tab and radio-group order) follows the order they were made in.
    HWND placeAfter = topLevel ? ((exStyle & WS_EX_TOPMOST) ? HWND_TOPMOST : HWND_TOP) : HWND_BOTTOM;
    PlaceInZOrder(*w, placeAfter);
    if (topLevel) ResizeSurface(*w);
    QueueOf(w->thread, true);
    HWND h = w->handle;

    CREATESTRUCT cs;
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.cx = width;
    cs.cy = height;
    cs.x = x;
    cs.y = y;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;

    if (HasHooks(WH_CBT)) {
        CBT_CREATEWND cbt{&cs, placeAfter};
        // A hook that answers non-zero vetoes the window. Its procedure has not been called yet,
        // so the record is dropped without any destruction message.
        if (CallHooks(WH_CBT, HCBT_CREATEWND, reinterpret_cast<WPARAM>(h), reinterpret_cast<LPARAM>(&cbt))) {
            Unlink(w);
            return nullptr;
        }
    }
    // A zero answer abandons the window with WM_NCDESTROY alone, because it never saw WM_CREATE
    // and is owed no WM_DESTROY. If the handler already destroyed it, both the message and the
    // unlinking have been done.
    if (!CallProc(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        if (!w->destroyed) {
            CallProc(w, WM_NCDESTROY, 0, 0);
            Unlink(w);
        }
        return nullptr;
    }
    w->created = true;
    if (!Peek(h)) return nullptr;
    RecalcClient(w, false);
    if (!Peek(h)) return nullptr;
    // A refusal at this stage takes the full DestroyWindow path, so children made in WM_CREATE are
    // destroyed as well and the window gets its WM_DESTROY.
    if (CallProc(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(h);
        return nullptr;
    }
    if (!Peek(h)) return nullptr;
    TRect client = w->client;
    // No SetWindowPos call has announced the initial geometry, so size and place are sent
    // directly. The place is the client area's corner in the parent's coordinates, as in the
    // WM_WINDOWPOSCHANGED handling.
    CallProc(w, WM_SIZE, SizeType(*w), MAKELPARAM(client.Width(), client.Height()));
    CallProc(w, WM_MOVE, 0, MAKELPARAM(w->rect.Left + client.Left, w->rect.Top + client.Top));
    if (!Peek(h)) return nullptr;
    NotifyParents(w, WM_CREATE, reinterpret_cast<LPARAM>(h));
    if (wantVisible && Peek(h)) ShowWindow(h, SW_SHOW);
    return Peek(h) ? h : nullptr;
}

BOOL DestroyWindow(HWND hwnd) {
    auto w = Find(hwnd);
    if (!w || IsDesktop(*w)) return FALSE;
    // A second call from inside a destruction handler reports success and does nothing, so the
    // sequence already running is not started again.
    if (w->destroying) return TRUE;
    if (w->thread != GetCurrentThreadId()) {
        SetLastError(static_cast<DWORD>(ERROR_ACCESS_DENIED));
        return FALSE;
    }
    if (HasHooks(WH_CBT) && CallHooks(WH_CBT, HCBT_DESTROYWND, reinterpret_cast<WPARAM>(hwnd), 0)) return FALSE;
    // Set before the owned windows are destroyed: their handlers may call back to destroy this
    // one, and the flag stops that recursion.
    w->destroying = true;
    // Owned windows go first.
    if (IsTopLevel(*w))
        for (auto& other : Children(*Desktop()))
            if (other->owner == hwnd) DestroyWindow(other->handle);
    if (w->style & WS_VISIBLE) {
        // Hiding happens while the window is still whole, so it receives its position messages
        // before WM_DESTROY and the hiding path in SetWindowPos can deal with the area it covered.
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    WindowGoing(w);
    NotifyParents(w, WM_DESTROY, reinterpret_cast<LPARAM>(hwnd));
    DestroyWindowTree(w);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) { return Peek(hwnd) ? TRUE : FALSE; }

HWND GetDesktopWindow() { return Desktop()->handle; }

// ---------------------------------------------------------------------------------------------
// The tree

HWND GetParent(HWND hwnd) {
    auto w = Find(hwnd);
    if (!w || IsDesktop(*w)) return nullptr;
    // A child reports its parent and a popup its owner. An overlapped window reports null even if
    // it has an owner, and so does a WS_CHILD window placed directly on the desktop.
    if (w->style & WS_CHILD) return IsTopLevel(*w) ? nullptr : w->parent;
    if (w->style & WS_POPUP) return w->owner;
    return nullptr;
}

HWND SetParent(HWND child, HWND newParent) {
    auto w = Find(child);
    if (!w || IsDesktop(*w)) return nullptr;
    PWindow target = newParent ? Find(newParent) : Desktop();
    if (!target) return nullptr;
    // A window cannot become a child of itself or of its own descendant.
    if (target == w || IsAncestorOf(*w, *target)) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return nullptr;
    }
    // The window is hidden under its old parent, moved over in the tree and then shown under the
    // new one, so both areas are updated. Its rectangle keeps its numbers and now counts from the
    // new parent's client area. The style bits are not changed, and a former top-level window
    // returns the desktop handle.
    HWND old = w->parent;
    bool visible = w->style & WS_VISIBLE;
    TRect oldScreen = ScreenRect(*w);
    if (visible) WindowHidden(w, oldScreen);
    RemoveFromParent(*w);
    w->parent = target->handle;
    PlaceInZOrder(*w, HWND_TOP);
    if (IsTopLevel(*w)) {
        ResizeSurface(*w);
    } else {
        // Only top-level windows have a surface of their own; one that has become a child draws
        // into its new top-level window's surface instead.
        w->surface.reset();
        w->surfaceStale = false;
    }
    if (visible) WindowShown(w);
    return old;
}

HWND GetWindow(HWND hwnd, UINT relation) {
    auto w = Find(hwnd);
    if (!w) return nullptr;
    if (relation == GW_CHILD) {
        auto kids = Children(*w);
        return kids.empty() ? nullptr : kids.front()->handle;
    }
    if (relation == GW_OWNER) return w->owner;
    if (relation == GW_ENABLEDPOPUP) {
        for (auto& other : Children(*Desktop()))
            if (other->owner == hwnd && (other->style & WS_VISIBLE) && !(other->style & WS_DISABLED)) return other->handle;
        return nullptr;
    }
    // The remaining relations go by position among the siblings, front first: the next window is
    // the one behind, the previous one the one in front. At either end the answer is null without
    // an error.
    auto parent = ParentOf(*w);
    if (!parent) return nullptr;
    auto siblings = Children(*parent);
    auto it = std::find(siblings.begin(), siblings.end(), w);
    if (it == siblings.end()) return nullptr;
    switch (relation) {
    case GW_HWNDFIRST: return siblings.front()->handle;
    case GW_HWNDLAST: return siblings.back()->handle;
    case GW_HWNDNEXT: return it + 1 == siblings.end() ? nullptr : (*(it + 1))->handle;
    case GW_HWNDPREV: return it == siblings.begin() ? nullptr : (*(it - 1))->handle;
    default: SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER)); return nullptr;
    }
}

HWND GetTopWindow(HWND hwnd) {
    PWindow w = hwnd ? Find(hwnd) : Desktop();
    if (!w) return nullptr;
    auto kids = Children(*w);
    return kids.empty() ? nullptr : kids.front()->handle;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
    auto w = Find(hwnd);
    if (!w || IsDesktop(*w)) return nullptr;
    switch (flags) {
    case GA_PARENT: return w->parent;
    case GA_ROOT: return TopLevelOf(w)->handle;
    case GA_ROOTOWNER: {
        PWindow root = TopLevelOf(w);
        // Follows owners from one top-level window to the next. If an owner's record no longer
        // exists, the last window reached is the answer.
        while (root && root->owner) {
            auto owner = Peek(root->owner);
            if (!owner) break;
            root = owner;
        }
        return root ? root->handle : nullptr;
    }
    default: SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER)); return nullptr;
    }
}

BOOL IsChild(HWND parent, HWND hwnd) {
    auto p = Peek(parent);
    auto w = Peek(hwnd);
    if (!p || !w) return FALSE;
    // Only the chain of child windows counts, not ownership.
    PWindow current = w;
    while (current && (current->style & WS_CHILD)) {
        auto up = ParentOf(*current);
        if (up == p) return TRUE;
        current = up;
    }
    return FALSE;
}

namespace {
// Visits each child before its own children. If the callback destroys the child, its list is empty
// and nothing below it is visited. A false from the callback ends the whole walk, passed up
// through every level.
bool EnumTree(const TWindow& w, WNDENUMPROC proc, LPARAM lParam) {
    for (auto& c : Children(w)) {
        if (c->destroyed) continue;
        if (!proc(c->handle, lParam)) return false;
        if (!EnumTree(*c, proc, lParam)) return false;
    }
    return true;
}
}  // namespace

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
    PWindow w = parent ? Find(parent) : Desktop();
    if (!w || !proc) return FALSE;
    return EnumTree(*w, proc, lParam) ? TRUE : FALSE;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
    if (!proc) return FALSE;
    for (auto& c : Children(*Desktop()))
        if (!c->destroyed && !proc(c->handle, lParam)) return FALSE;
    return TRUE;
}

HWND GetDlgItem(HWND parent, int id) {
    auto w = Find(parent);
    if (!w) return nullptr;
    // Searches direct children only, front to back, so of two children with the same id the one in
    // front is found.
    for (auto& c : Children(*w))
        if (!c->destroyed && c->id == id) return c->handle;
    SetLastError(static_cast<DWORD>(ERROR_CONTROL_ID_NOT_FOUND));
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
    auto w = Find(hwnd);
    return w && (w->style & WS_CHILD) ? static_cast<int>(w->id) : 0;
}

HWND FindWindow(LPCWSTR className, LPCWSTR windowName) {
    std::shared_ptr<TWndClass> cls;
    if (className) {
        cls = FindClass(className);
        if (!cls) return nullptr;
    }
    // Checks top-level windows from front to back. The title is compared exactly, including case,
    // with the stored text, without sending WM_GETTEXT; an omitted class or title matches
    // anything.
    for (auto& c : Children(*Desktop())) {
        if (cls && c->cls != cls) continue;
        if (windowName && c->text != windowName) continue;
        return c->handle;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Window data

LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
    auto w = Find(hwnd);
    if (!w) return 0;
    switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>((w->style & WS_CHILD) && !IsTopLevel(*w) ? w->parent : w->owner);
    // The 32 style bits come back as a signed number, so on a 64-bit build a style with WS_POPUP
    // (0x80000000) is returned negative.
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    default: break;
    }
    if (auto slot = SpecialSlot(*w, index)) return *slot;
    if (index >= 0 && static_cast<std::size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
        LONG_PTR v;
        std::memcpy(&v, w->extra.data() + index, sizeof v);
        return v;
    }
    SetLastError(static_cast<DWORD>(ERROR_INVALID_INDEX));
    return 0;
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
    auto w = Find(hwnd);
    if (!w || IsDesktop(*w)) return 0;
    switch (index) {
    case GWLP_WNDPROC: {
        // A null procedure would leave the window with nothing to call.
        if (!value) {
            SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
            return 0;
        }
        auto old = reinterpret_cast<LONG_PTR>(w->proc);
        w->proc = reinterpret_cast<WNDPROC>(value);
        return old;
    }
    case GWLP_HINSTANCE: {
        auto old = reinterpret_cast<LONG_PTR>(w->instance);
        w->instance = reinterpret_cast<HINSTANCE>(value);
        return old;
    }
    case GWLP_HWNDPARENT: {
        if ((w->style & WS_CHILD) && !IsTopLevel(*w)) {
            SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
            return 0;
        }
        auto old = reinterpret_cast<LONG_PTR>(w->owner);
        HWND owner = reinterpret_cast<HWND>(value);
        if (owner) {
            auto o = Find(owner);
            if (!o) return 0;
            // An owner must be top-level, so a child passed here stands for its top-level window.
            // That window may not be the one being changed, or it would own itself.
            auto root = TopLevelOf(o);
            if (!root || root == w) {
                SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
                return 0;
            }
            owner = root->handle;
        }
        w->owner = owner;
        return old;
    }
    case GWL_STYLE:
    case GWL_EXSTYLE: {
        LONG_PTR old = static_cast<LONG>(index == GWL_STYLE ? w->style : w->exStyle);
        // The result is the style from before the call, even if the procedure altered the new
        // value or destroyed the window while handling the messages.
        ChangeStyle(w, index, static_cast<DWORD>(value));
        return old;
    }
    default: break;
    }
    if (auto slot = SpecialSlot(*w, index)) {
        LONG_PTR old = *slot;
        *slot = value;
        return old;
    }
    if (index >= 0 && static_cast<std::size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
        LONG_PTR old;
        std::memcpy(&old, w->extra.data() + index, sizeof old);
        std::memcpy(w->extra.data() + index, &value, sizeof value);
        return old;
    }
    SetLastError(static_cast<DWORD>(ERROR_INVALID_INDEX));
    return 0;
}

// The 32-bit forms refuse the indexes that hold addresses or handles: cutting a pointer to
// 32 bits would hand back a value that crashes whoever calls or follows it.
namespace {
bool PointerIndex(int index) { return index == GWLP_WNDPROC || index == GWLP_HINSTANCE || index == GWLP_HWNDPARENT; }
}  // namespace

LONG GetWindowLong(HWND hwnd, int index) {
    if (PointerIndex(index)) {
        if (Find(hwnd)) SetLastError(static_cast<DWORD>(ERROR_INVALID_INDEX));
        return 0;
    }
    auto w = Find(hwnd);
    if (!w) return 0;
    // Extra bytes are read here because the pointer-sized form needs more room: with 4 extra
    // bytes, offset 0 is valid for a 32-bit value but would be refused by GetWindowLongPtr on a
    // 64-bit build.
    if (index >= 0) {
        if (static_cast<std::size_t>(index) + sizeof(LONG) > w->extra.size()) {
            SetLastError(static_cast<DWORD>(ERROR_INVALID_INDEX));
            return 0;
        }
        LONG v;
        std::memcpy(&v, w->extra.data() + index, sizeof v);
        return v;
    }
    return static_cast<LONG>(GetWindowLongPtr(hwnd, index));
}

LONG SetWindowLong(HWND hwnd, int index, LONG value) {
    if (PointerIndex(index)) {
        if (Find(hwnd)) SetLastError(static_cast<DWORD>(ERROR_INVALID_INDEX));
        return 0;
    }
    auto w = Find(hwnd);
    if (!w) return 0;
    if (index >= 0) {
        if (static_cast<std::size_t>(index) + sizeof(LONG) > w->extra.size()) {
            SetLastError(static_cast<DWORD>(ERROR_INVALID_INDEX));
            return 0;
        }
        LONG old;
        std::memcpy(&old, w->extra.data() + index, sizeof old);
        std::memcpy(w->extra.data() + index, &value, sizeof value);
        return old;
    }
    // Style bits are widened as unsigned, so WS_POPUP does not fill the upper half with ones.
    // Other values keep their sign: an id of -1 stays -1.
    LONG_PTR v = (index == GWL_STYLE || index == GWL_EXSTYLE) ? static_cast<LONG_PTR>(static_cast<DWORD>(value)) : value;
    return static_cast<LONG>(SetWindowLongPtr(hwnd, index, v));
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!proc) return 0;
    return proc(hwnd, message, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// Text

BOOL SetWindowText(HWND hwnd, LPCWSTR text) {
    if (!Find(hwnd)) return FALSE;
    return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowText(HWND hwnd, LPWSTR buffer, int maxCount) {
    if (!buffer || maxCount <= 0) return 0;
    // Terminated before anything can fail, so the caller finds an empty string if the handle is
    // bad or the procedure writes nothing.
    buffer[0] = 0;
    if (!Find(hwnd)) return 0;
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd) {
    if (!Find(hwnd)) return 0;
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// ---------------------------------------------------------------------------------------------
// Geometry

BOOL GetWindowRect(HWND hwnd, TRect* rect) {
    auto w = Find(hwnd);
    if (!w || !rect) return FALSE;
    *rect = ScreenRect(*w);
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, TRect* rect) {
    auto w = Find(hwnd);
    if (!w || !rect) return FALSE;
    *rect = ClientRectOf(*w);
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, TPoint* point) {
    auto w = Find(hwnd);
    if (!w || !point) return FALSE;
    TPoint o = ClientOrigin(*w);
    point->X += o.X;
    point->Y += o.Y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, TPoint* point) {
    auto w = Find(hwnd);
    if (!w || !point) return FALSE;
    TPoint o = ClientOrigin(*w);
    point->X -= o.X;
    point->Y -= o.Y;
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, TPoint* points, UINT count) {
    TPoint a, b;
    if (from) {
        auto w = Find(from);
        if (!w) return 0;
        a = ClientOrigin(*w);
    }
    if (to) {
        auto w = Find(to);
        if (!w) return 0;
        b = ClientOrigin(*w);
    }
    // A null window stands for the screen, whose origin is 0,0. From a client origin of 100,50 to
    // one of 130,20 the shift is -30,30; the result packs it as 0xFFE2 in the low word and 0x001E
    // in the high word.
    int dx = a.X - b.X, dy = a.Y - b.Y;
    if (points)
        for (UINT i = 0; i < count; ++i) {
            points[i].X += dx;
            points[i].Y += dy;
        }
    // Two windows with the same client origin give a valid result of 0, which is also the failure
    // value. Clearing the last error lets a caller tell the two apart.
    SetLastError(0);
    return static_cast<int>((static_cast<DWORD>(dx) & 0xFFFF) | ((static_cast<DWORD>(dy) & 0xFFFF) << 16));
}

namespace {

bool ContainsScreenPoint(const TWindow& w, TPoint screen) {
    TRect r = ScreenRect(w);
    if (!PtInRect(&r, screen)) return false;
    // The region is kept in coordinates of the window's own corner, so the screen point is shifted
    // before the test.
    if (w.hasRegion) return w.region.Contains({screen.X - r.Left, screen.Y - r.Top});
    return true;
}

// The deepest window under the point among w's children, skipping hidden and disabled ones
// and those answering HTTRANSPARENT.
HWND DeepestAt(const PWindow& w, TPoint screen) {
    TPoint origin = ClientOrigin(*w);
    TRect client = ClientRectOf(*w);
    // A point on the frame, outside the client area, belongs to the window itself, since children
    // lie within the client area.
    if (!PtInRect(&client, {screen.X - origin.X, screen.Y - origin.Y})) return w->handle;
    for (auto& c : Children(*w)) {
        if (!(c->style & WS_VISIBLE) || !ContainsScreenPoint(*c, screen)) continue;
        // A disabled child covers what lies behind it: the search ends here with the parent as the
        // answer and does not go on to the siblings further back.
        if (c->style & WS_DISABLED) return w->handle;
        // A transparent answer passes the point to the next sibling further back. Hit-test points
        // are in screen coordinates, so the point is sent unconverted.
        if (CallProc(c, WM_NCHITTEST, 0, MAKELPARAM(screen.X, screen.Y)) == HTTRANSPARENT) continue;
        return DeepestAt(c, screen);
    }
    return w->handle;
}

}  // namespace

HWND WindowFromPoint(TPoint screen) {
    for (auto& top : Children(*Desktop())) {
        if (!(top->style & WS_VISIBLE) || !ContainsScreenPoint(*top, screen)) continue;
        if (CallProc(top, WM_NCHITTEST, 0, MAKELPARAM(screen.X, screen.Y)) == HTTRANSPARENT) continue;
        return DeepestAt(top, screen);
    }
    return nullptr;
}

HWND ChildWindowFromPointEx(HWND parent, TPoint point, UINT flags) {
    auto w = Find(parent);
    if (!w) return nullptr;
    TRect client = ClientRectOf(*w);
    if (!PtInRect(&client, point)) return nullptr;
    TPoint origin = ClientOrigin(*w);
    TPoint screen{point.X + origin.X, point.Y + origin.Y};
    // Looks only at direct children and sends no hit-test message; transparency here is the
    // extended style. The first match from the front wins, and a point on none of them gives the
    // parent.
    for (auto& c : Children(*w)) {
        if ((flags & CWP_SKIPINVISIBLE) && !(c->style & WS_VISIBLE)) continue;
        if ((flags & CWP_SKIPDISABLED) && (c->style & WS_DISABLED)) continue;
        if ((flags & CWP_SKIPTRANSPARENT) && (c->exStyle & WS_EX_TRANSPARENT)) continue;
        if (ContainsScreenPoint(*c, screen)) return c->handle;
    }
    return parent;
}

HWND ChildWindowFromPoint(HWND parent, TPoint point) { return ChildWindowFromPointEx(parent, point, CWP_ALL); }

// ---------------------------------------------------------------------------------------------
// Position, size, z-order, visibility

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    auto w = Find(hwnd);
    if (!w || IsDesktop(*w)) return FALSE;
    if (insertAfter && insertAfter != HWND_BOTTOM && insertAfter != HWND_TOPMOST && insertAfter != HWND_NOTOPMOST) {
        // A window can only be placed behind one of its siblings. Any other handle cancels just
        // the z-order part, and the move, resize or show still goes ahead.
        auto other = Peek(insertAfter);
        if (!other || other->parent != w->parent) flags |= SWP_NOZORDER;
    }
    bool visible = w->style & WS_VISIBLE;
    // Showing a visible window or hiding a hidden one is dropped here, so the branches below run
    // only on a real change.
    if (visible) flags &= ~SWP_SHOWWINDOW;
    if (!visible) flags &= ~SWP_HIDEWINDOW;
    WINDOWPOS pos{hwnd, insertAfter, x, y, std::max(cx, 0), std::max(cy, 0), flags};
    // Where the caller wants no move or no resize, the present values are filled in, so
    // WM_WINDOWPOSCHANGING handlers see the true geometry and not the unused arguments.
    if (flags & SWP_NOMOVE) {
        pos.x = w->rect.Left;
        pos.y = w->rect.Top;
    }
    if (flags & SWP_NOSIZE) {
        pos.cx = w->rect.Width();
        pos.cy = w->rect.Height();
    }
    if (!(flags & SWP_NOSENDCHANGING)) {
        // The handler may edit the position, size, order and flags in this structure, so
        // everything after it works from the structure and not from the arguments.
        CallProc(w, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
        if (w->destroyed) return FALSE;
        flags = pos.flags;
    }
    TRect oldRect = w->rect;
    // Taken before the rectangle changes, because hiding has to report the screen area the window
    // covered until now.
    TRect oldScreen = ScreenRect(*w);
    TRect oldClient = w->client;
    TRect newRect = oldRect;
    if (!(flags & SWP_NOMOVE)) newRect = Bounds(pos.x, pos.y, oldRect.Width(), oldRect.Height());
    // Right and bottom are computed from the new corner, so the move has to come first. A window
    // at 10,10 moved to 20,30 and sized 200 by 80 ends at 220,110.
    if (!(flags & SWP_NOSIZE)) newRect.Right = newRect.Left + std::max(pos.cx, 0), newRect.Bottom = newRect.Top + std::max(pos.cy, 0);
    bool sizeChanged = newRect.Width() != oldRect.Width() || newRect.Height() != oldRect.Height();
    bool moved = newRect.Left != oldRect.Left || newRect.Top != oldRect.Top;
    w->rect = newRect;
    // The client area is stored relative to the window, so a plain move leaves it valid and the
    // procedure is not asked again.
    if (sizeChanged || (flags & SWP_FRAMECHANGED)) {
        RecalcClient(w, true);
        if (w->destroyed) return FALSE;
    }
    if (IsTopLevel(*w) && sizeChanged) ResizeSurface(*w);
    bool zChanged = false;
    if (!(flags & SWP_NOZORDER)) {
        auto parent = ParentOf(*w);
        std::vector<HWND> before;
        // The child list is compared before and after, so a z-order request that changes nothing
        // causes no repaint.
        if (parent) before = parent->children;
        PlaceInZOrder(*w, pos.hwndInsertAfter);
        zChanged = parent && before != parent->children;
    }
    bool redraw = !(flags & SWP_NOREDRAW);
    if (flags & SWP_SHOWWINDOW) {
        w->style |= WS_VISIBLE;
        if (VisibleChain(*w)) WindowShown(w);
    } else if (flags & SWP_HIDEWINDOW) {
        // Has to be read before the bit is cleared. A window under a hidden parent was not on the
        // screen, so nothing is uncovered, yet WindowGoing is still called for it.
        bool wasShowing = VisibleChain(*w);
        w->style &= ~WS_VISIBLE;
        if (wasShowing) WindowHidden(w, oldScreen);
        WindowGoing(w);
    } else if (VisibleChain(*w)) {
        if (moved || sizeChanged || zChanged) {
            WindowMoved(w, oldRect, sizeChanged, redraw);
            if (zChanged && !moved && !sizeChanged && redraw)
                Redraw(w, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        }
        if ((flags & SWP_FRAMECHANGED) && redraw) Redraw(w, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
    }
    // Activation comes after the show or move, because only a window that is visible by now
    // qualifies. Children, disabled windows, those with WS_EX_NOACTIVATE and the one already
    // active are passed over.
    if (!(flags & SWP_NOACTIVATE) && IsTopLevel(*w) && VisibleChain(*w) && !(w->style & WS_DISABLED) &&
        !(w->exStyle & WS_EX_NOACTIVATE) && FocusState().active != hwnd)
        ActivateWindow(w, WA_ACTIVE, true);
    if (w->destroyed) return TRUE;
    pos.hwnd = hwnd;
    pos.x = w->rect.Left;
    pos.y = w->rect.Top;
    pos.cx = w->rect.Width();
    pos.cy = w->rect.Height();
    // The two client flags are computed here from what really happened, so any value left in them
    // by the caller or a handler is removed first.
    pos.flags = flags & ~(SWP_NOCLIENTSIZE | SWP_NOCLIENTMOVE);
    if (w->client.Width() == oldClient.Width() && w->client.Height() == oldClient.Height()) pos.flags |= SWP_NOCLIENTSIZE;
    // The client offset inside the window does not change when the whole window moves, so the move
    // itself has to be checked as well, or WM_MOVE would be left out.
    if (!moved && w->client.Left == oldClient.Left && w->client.Top == oldClient.Top) pos.flags |= SWP_NOCLIENTMOVE;
    CallProc(w, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

BOOL ShowWindow(HWND hwnd, int command) {
    auto w = Find(hwnd);
    if (!w || IsDesktop(*w)) return FALSE;
    // The result tells whether the window's own visible bit was set before the call, not whether
    // the call succeeded.
    BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    bool show = true, activate = true;
    switch (command) {
    case SW_HIDE: show = false; activate = false; break;
    case SW_SHOWNORMAL:
    case SW_SHOW:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
    case SW_SHOWMAXIMIZED:
    case SW_SHOWMINIMIZED: break;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA:
    case SW_SHOWMINNOACTIVE:
    case SW_MINIMIZE: activate = false; break;
    default: SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER)); return FALSE;
    }
    if (!show) {
        if (!wasVisible) return FALSE;
        CallProc(w, WM_SHOWWINDOW, FALSE, 0);
        if (w->destroyed) return wasVisible;
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return wasVisible;
    }
    if (!wasVisible) {
        CallProc(w, WM_SHOWWINDOW, TRUE, 0);
        if (w->destroyed) return wasVisible;
    }
    // Runs before the window is made visible, so a window shown maximised appears at its final
    // size at once. For the plain show commands it does nothing.
    ApplyMinMax(w, command);
    if (w->destroyed) return wasVisible;
    UINT flags = SWP_NOMOVE | SWP_NOSIZE | (wasVisible ? 0 : SWP_SHOWWINDOW);
    // The visible child windows keep their place among the siblings, and so do windows shown
    // without activation. Other windows come to the front and are activated by SetWindowPos.
    if (!activate || (w->style & WS_CHILD)) flags |= SWP_NOACTIVATE | SWP_NOZORDER;
    SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, flags);
    // A minimised window keeps its visible bit, so the hiding branch of SetWindowPos, which would
    // call this, does not run for it.
    if (command == SW_MINIMIZE && FocusState().active == hwnd) WindowGoing(w);
    return wasVisible;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement) {
    auto w = Find(hwnd);
    if (!w || !placement || placement->length != sizeof(WINDOWPLACEMENT)) return FALSE;
    const bool minMax = (w->style & (WS_MAXIMIZE | WS_MINIMIZE)) != 0;
    placement->flags = 0;
    placement->showCmd = (w->style & WS_MINIMIZE)   ? SW_SHOWMINIMIZED
                         : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                                                    : SW_SHOWNORMAL;
    // While minimised or maximised, the window reports the rectangle it will return to, not the
    // one it has now.
    placement->rcNormalPosition = minMax && w->hasNormalRect ? w->normalRect : w->rect;
    return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement) {
    auto w = Find(hwnd);
    if (!w || !placement || placement->length != sizeof(WINDOWPLACEMENT)) return FALSE;
    const TRect& r = placement->rcNormalPosition;
    if (w->style & (WS_MAXIMIZE | WS_MINIMIZE)) {
        // The window stays where it is for the moment; ApplyMinMax uses the new rectangle at the
        // next restore.
        w->normalRect = r;
        w->hasNormalRect = true;
    } else {
        SetWindowPos(hwnd, nullptr, r.Left, r.Top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (IsWindowVisible(hwnd) || placement->showCmd != SW_HIDE) ShowWindow(hwnd, static_cast<int>(placement->showCmd));
    return TRUE;
}

BOOL IsWindowVisible(HWND hwnd) {
    auto w = Peek(hwnd);
    return w && VisibleChain(*w) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
    auto w = Peek(hwnd);
    return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
    auto w = Peek(hwnd);
    return w && (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    auto w = Find(hwnd);
    if (!w || IsDesktop(*w)) return FALSE;
    BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    if (enable && wasDisabled) {
        w->style &= ~WS_DISABLED;
        CallProc(w, WM_ENABLE, TRUE, 0);
    } else if (!enable && !wasDisabled) {
        // Sent while the window still counts as enabled, so it can give up mouse capture and
        // running gestures before the bit is set. The handler may destroy the window, hence the
        // check that follows.
        CallProc(w, WM_CANCELMODE, 0, 0);
        if (w->destroyed) return wasDisabled;
        w->style |= WS_DISABLED;
        WindowDisabled(w);
        CallProc(w, WM_ENABLE, FALSE, 0);
    }
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
    auto w = Peek(hwnd);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------------------------
// Regions and layering

int SetWindowRgn(HWND hwnd, HRGN rgn, BOOL redraw) {
    auto w = Find(hwnd);
    if (!w || IsDesktop(*w)) return 0;
    TRegionRects rects;
    if (rgn) {
        auto region = GdiFind<TGdiRegion>(rgn);
        if (!region) {
            SetLastError(static_cast<DWORD>(ERROR_INVALID_HANDLE));
            return 0;
        }
        // The rectangles are copied out because the region object is deleted further down.
        rects = region->Rects;
    }
    TRect oldScreen = ScreenRect(*w);
    bool showing = VisibleChain(*w);
    // The window is taken off the screen with its old shape and put back with the new one, so
    // areas covered by only one of the two are updated. A null region removes the shape.
    if (showing && redraw) WindowHidden(w, oldScreen);
    w->hasRegion = rgn != nullptr;
    w->region = rects;
    // The window owns the region from here on.
    if (rgn) DeleteObject(rgn);
    if (showing && redraw) WindowShown(w);
    return 1;
}

int GetWindowRgn(HWND hwnd, HRGN rgn) {
    auto w = Find(hwnd);
    if (!w) return ERROR;
    auto region = GdiFind<TGdiRegion>(rgn);
    if (!region || !w->hasRegion) return ERROR;
    region->Rects = w->region;
    return w->region.Complexity();
}

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags) {
    auto w = Find(hwnd);
    if (!w) return FALSE;
    if (!(w->exStyle & WS_EX_LAYERED)) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return FALSE;
    }
    w->layerKey = key;
    w->layerAlpha = alpha;
    w->layerFlags = flags & (LWA_COLORKEY | LWA_ALPHA);
    return TRUE;
}

BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags) {
    auto w = Find(hwnd);
    if (!w || !(w->exStyle & WS_EX_LAYERED)) return FALSE;
    if (key) *key = w->layerKey;
    if (alpha) *alpha = w->layerAlpha;
    if (flags) *flags = w->layerFlags;
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// The default window procedure

namespace {

HCURSOR SizeCursorFor(LRESULT hit) {
    switch (hit) {
    case HTLEFT:
    case HTRIGHT: return LoadCursor(nullptr, IDC_SIZEWE);
    case HTTOP:
    case HTBOTTOM: return LoadCursor(nullptr, IDC_SIZENS);
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: return LoadCursor(nullptr, IDC_SIZENWSE);
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: return LoadCursor(nullptr, IDC_SIZENESW);
    default: return nullptr;
    }
}

}  // namespace

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Uses the quiet lookup, so a message for a window that is already gone returns 0 without
    // changing the last error.
    auto w = Peek(hwnd);
    if (!w) return 0;
    switch (message) {
    case WM_NCCREATE: {
        auto cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
        if (cs && cs->lpszName && !IsIntName(cs->lpszName)) w->text = cs->lpszName;
        for (int bar : {SB_HORZ, SB_VERT}) {
            DWORD bit = bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
            if (w->style & bit) {
                // Standard bars start with the range 0..100, as the platform gives them.
                w->scroll[bar].used = true;
                w->scroll[bar].info.nMax = 100;
            }
        }
        return TRUE;
    }
    case WM_NCCALCSIZE: {
        TRect insets = FrameInsets(*w);
        // The two message forms differ only in where the window rectangle lies: first in the
        // parameter block, or directly behind lParam. It is shrunk in place by the frame, and one
        // smaller than its frame collapses to zero size.
        TRect* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<TRect*>(lParam);
        if (!r) return 0;
        r->Left += insets.Left;
        r->Top += insets.Top;
        r->Right -= insets.Right;
        r->Bottom -= insets.Bottom;
        if (r->Right < r->Left) r->Right = r->Left;
        if (r->Bottom < r->Top) r->Bottom = r->Top;
        return 0;
    }
    case WM_NCHITTEST: return DefaultHitTest(w, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_NCPAINT: DefaultNcPaint(w); return 0;
    case WM_ERASEBKGND: return DefaultEraseBackground(w, reinterpret_cast<HDC>(wParam));
    case WM_PRINT: return DefaultPrint(w, reinterpret_cast<HDC>(wParam), lParam);
    case WM_PAINT: {
        PAINTSTRUCT ps;
        if (BeginPaint(hwnd, &ps)) EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_SETTEXT: {
        w->text = NameText(reinterpret_cast<LPCWSTR>(lParam));
        // WS_CAPTION consists of two bits, one of them WS_BORDER, so the whole mask is compared: a
        // window with just a border shows no title to repaint.
        if ((w->style & WS_CAPTION) == WS_CAPTION) Redraw(w, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
        return TRUE;
    }
    case WM_GETTEXT: {
        auto buffer = reinterpret_cast<LPWSTR>(lParam);
        if (!buffer || wParam == 0) return 0;
        // The count in wParam includes the terminator, so a buffer of 4 receives at most 3
        // characters. Zero is refused above, since subtracting 1 from it would wrap to a huge
        // number.
        std::size_t n = std::min(w->text.size(), static_cast<std::size_t>(wParam - 1));
        std::copy_n(w->text.data(), n, buffer);
        buffer[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_WINDOWPOSCHANGED: {
        auto pos = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (!pos) return 0;
        // This is where WM_MOVE and WM_SIZE come from after a position change. A window procedure
        // that handles this message without passing it on therefore does not get them from here.
        if (!(pos->flags & SWP_NOCLIENTMOVE))
            CallProc(w, WM_MOVE, 0, MAKELPARAM(w->rect.Left + w->client.Left, w->rect.Top + w->client.Top));
        if (!(pos->flags & SWP_NOCLIENTSIZE) && !w->destroyed)
            CallProc(w, WM_SIZE, SizeType(*w), MAKELPARAM(w->client.Width(), w->client.Height()));
        return 0;
    }
    case WM_SETCURSOR: {
        // Parents are asked first, nearest first; one answering TRUE ends the processing.
        if ((w->style & WS_CHILD) && !IsTopLevel(*w)) {
            auto parent = ParentOf(*w);
            if (parent && CallProc(parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
        }
        // Asked on behalf of a descendant under the pointer, a window leaves the cursor to
        // it: its class cursor is for its own client area.
        if (reinterpret_cast<HWND>(wParam) != hwnd) return FALSE;
        // The hit code is signed: HTERROR is -2 and arrives as 0xFFFE in the low word, so it must
        // be read as a SHORT to compare equal.
        auto hit = static_cast<SHORT>(LOWORD(static_cast<NativeUInt>(lParam)));
        UINT mouse = HIWORD(static_cast<NativeUInt>(lParam));
        if (hit == HTCLIENT) {
            if (!w->cls->info.hCursor) return FALSE;
            SetCursor(w->cls->info.hCursor);
            return TRUE;
        }
        if (hit == HTERROR) {
            if (mouse == WM_LBUTTONDOWN || mouse == WM_RBUTTONDOWN || mouse == WM_MBUTTONDOWN) MessageBeep(0);
            return FALSE;
        }
        if (HCURSOR sizing = SizeCursorFor(hit)) {
            SetCursor(sizing);
            return TRUE;
        }
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
        return TRUE;
    }
    case WM_MOUSEACTIVATE: {
        if ((w->style & WS_CHILD) && !IsTopLevel(*w)) {
            auto parent = ParentOf(*w);
            if (parent) {
                // The request climbs to the top-level window, and the first ancestor with a
                // non-zero answer decides.
                LRESULT r = CallProc(parent, WM_MOUSEACTIVATE, wParam, lParam);
                if (r) return r;
            }
        }
        return MA_ACTIVATE;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && !(w->style & WS_MINIMIZE)) SetFocus(hwnd);
        return 0;
    case WM_NCACTIVATE:
        if ((w->style & WS_CAPTION) == WS_CAPTION) Redraw(w, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
        return TRUE;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
    case WM_CONTEXTMENU:
        // A child hands the message to its parent, whose default handling does the same, so it
        // climbs until some procedure deals with it or the top-level window is reached.
        if ((w->style & WS_CHILD) && !IsTopLevel(*w))
            if (auto parent = ParentOf(*w)) return CallProc(parent, message, wParam, lParam);
        return 0;
    case WM_CANCELMODE:
        CancelNcGesture(hwnd);
        if (FocusState().capture == hwnd) ReleaseCapture();
        return 0;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        // A double click on a scroll bar or the close button is one more press.
        if (wParam == static_cast<WPARAM>(HTVSCROLL) || wParam == static_cast<WPARAM>(HTHSCROLL) ||
            wParam == static_cast<WPARAM>(HTCLOSE))
            StartNcGesture(w, static_cast<LRESULT>(wParam), {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_SETREDRAW:
        // Turning redraw off hides the window from painting without any message or repaint.
        if (wParam)
            w->style |= WS_VISIBLE;
        else
            w->style &= ~WS_VISIBLE;
        return 0;
    case WM_SYSKEYDOWN:
        // The mask 0x2000 in the high word is bit 29 of lParam, which is set while Alt is held.
        // The close request is posted to the top-level window, even when the key arrives at a
        // child.
        if (wParam == VK_F4 && (HIWORD(static_cast<NativeUInt>(lParam)) & 0x2000))
            PostMessage(TopLevelOf(w) ? TopLevelOf(w)->handle : hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        // Shift+F10 asks for the context menu of the focus, at no particular point.
        if (wParam == VK_F10 && GetKeyState(VK_SHIFT) < 0)
            return CallProc(w, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), static_cast<LPARAM>(-1));
        return 0;
    case WM_KEYUP:
        if (wParam == VK_APPS)
            return CallProc(w, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), static_cast<LPARAM>(-1));
        return 0;
    case WM_RBUTTONUP: {
        // The release of a right click asks for the context menu at the pointer.
        TPoint origin = ClientOrigin(*w);
        // The mouse message carries client coordinates while WM_CONTEXTMENU expects screen
        // coordinates, so the client origin is added.
        TPoint at{GET_X_LPARAM(lParam) + origin.X, GET_Y_LPARAM(lParam) + origin.Y};
        return CallProc(w, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(at.X, at.Y));
    }
    case WM_IME_COMPOSITION:
    case WM_IME_CHAR: return DefaultImeMessage(hwnd, message, wParam, lParam);
    case WM_SYSCOMMAND:
        // The low four bits of a system command are reserved for the system and are masked off:
        // 0xF063 is still SC_CLOSE, 0xF060.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE: return CallProc(w, WM_CLOSE, 0, 0);
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); return 0;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); return 0;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); return 0;
        default: return 0;
        }
    default: return 0;
    }
}

// ---------------------------------------------------------------------------------------------
// State for tests

void ResetWindowSystem() {
    // Windows go first and by the normal route, while focus, queues and hooks still work for their
    // handlers; the other modules are reset after that. The desktop record and the registered
    // classes stay. Destroying one window may take others in this list with it, hence the check in
    // the loop.
    std::vector<PWindow> tops = Children(*Desktop());
    for (auto& w : tops) {
        if (w->destroyed) continue;
        if (w->thread == GetCurrentThreadId())
            DestroyWindow(w->handle);
    }
    // Windows of other threads (or refused destruction) are dropped without messages.
    for (auto& w : AllWindows()) {
        if (!w->destroyed) Unlink(w);
    }
    ResetFocus();
    ResetTimers();
    ResetHooks();
    ResetQueues();
    ResetInput();
    ResetPaint();
    ResetNcGesture();
    ResetCursors();
    ResetClipboard();
    ResetCaret();
    ResetIme();
}

std::size_t WindowCount() {
    auto& t = WindowTable();
    std::lock_guard guard(t.lock);
    // The desktop sits in the same map but is not counted. It is subtracted only once it exists,
    // because it is created on first use.
    return t.windows.size() - (t.desktop ? 1 : 0);
}
