// The list box's window procedure: the LB_* messages over its items and selection. The state
// of each list box lives in a table keyed by its handle from WM_NCCREATE to WM_NCDESTROY.

#include "platform/win/ListBoxInternal.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Strings.h"
#include "platform/win/ControlsInternal.h"
#include "platform/win/Cursors.h"
#include "platform/win/Focus.h"
#include "platform/win/Font.h"
#include "platform/win/Paint.h"
#include "platform/win/ScrollInfo.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <new>
#include <fnmatch.h>
#include <unordered_map>

using namespace ListBoxInternal;

namespace {

std::unordered_map<HWND, PListBoxState>& ListBoxStates() {
    static auto& states = *new std::unordered_map<HWND, PListBoxState>;  // never destroyed: exit handlers may still use it
    return states;
}

// A message's wParam or lParam read as the signed 32-bit number callers pass (-1 as either
// a 32- or a 64-bit all-ones value).
using ControlsInternal::Signed;

}  // namespace

// Returns a shared pointer, so a caller that holds it keeps the state alive even if the list box
// is destroyed meanwhile. Null means the handle has no state, either before WM_NCCREATE or after
// WM_NCDESTROY.
PListBoxState ListBoxInternal::ListBoxStateOf(HWND hwnd) {
    auto it = ListBoxStates().find(hwnd);
    return it == ListBoxStates().end() ? nullptr : it->second;
}

namespace ListBoxInternal {

void NotifyParent(TListBoxState& s, WORD code) {
    // A list that is not a child window and has no explicit owner has nobody to tell.
    if (!(GetWindowLong(s.hwnd, GWL_STYLE) & WS_CHILD) && !s.owner) return;
    HWND parent = OwnerOf(s);
    if (parent)
        SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(s.hwnd), code), reinterpret_cast<LPARAM>(s.hwnd));
}

void NotifySelChange(TListBoxState& s) {
    if (s.style & LBS_NOTIFY) NotifyParent(s, LBN_SELCHANGE);
}

// Multiple-selection lists keep one flag per item in selected, while single-selection lists keep
// only curSel, with -1 for none. Switching an item off in a single-selection list therefore
// matters only if it is the current one. Invalid indexes are ignored.
void SetSelected(TListBoxState& s, int index, bool on) {
    if (!s.Valid(index)) return;
    if (s.Multi()) s.selected[static_cast<std::size_t>(index)] = on;
    else if (on) s.curSel = index;
    else if (s.curSel == index) s.curSel = -1;
}

// Accepts the ends in either order and cuts them to the list. In an empty list the upper end
// becomes -1 and the loop does not run. In a single-selection list, switching a range on leaves
// its last item selected.
void SelectRange(TListBoxState& s, int from, int to, bool on) {
    if (from > to) std::swap(from, to);
    from = std::max(from, 0);
    to = std::min(to, s.Count() - 1);
    for (int i = from; i <= to; ++i) SetSelected(s, i, on);
}

void ClearSelection(TListBoxState& s) {
    if (s.Multi()) std::fill(s.selected.begin(), s.selected.end(), false);
    else s.curSel = -1;
}

// Searches from the item after the given one and wraps round, so that item itself is tried last.
// With 5 items and after = 2 the order is 3, 4, 0, 1, 2; an index outside the list starts at 0.
// Despite the parameter's name, exact compares the whole text.
int FindPrefix(const TListBoxState& s, int after, const String& prefix, bool exact) {
    int count = s.Count();
    if (count == 0 || !s.HasStrings()) return static_cast<int>(LB_ERR);
    int start = (after < 0 || after >= count) ? 0 : after + 1;
    for (int n = 0; n < count; ++n) {
        // The remainder also covers a start just past the end: after = 4 of 5 items gives start 5,
        // and 5 % 5 is 0.
        int i = (start + n) % count;
        const TListItem& item = s.items[static_cast<std::size_t>(i)];
        if (exact ? AnsiSameText(item.text, prefix)
                  : prefix.size() <= item.text.size() && AnsiSameText(item.text.substr(0, prefix.size()), prefix))
            return i;
    }
    return static_cast<int>(LB_ERR);
}

}  // namespace ListBoxInternal

namespace {


UINT CtlId(const TListBoxState& s) { return static_cast<UINT>(GetDlgCtrlID(s.hwnd)); }

HWND Owner(const TListBoxState& s) { return OwnerOf(s); }

// ---- Items

int MeasureItem(TListBoxState& s, int index, ULONG_PTR data) {
    MEASUREITEMSTRUCT mis;
    mis.CtlType = ODT_LISTBOX;
    mis.CtlID = CtlId(s);
    mis.itemID = static_cast<UINT>(index);
    // The default height is filled in first, so an owner that leaves the field alone, or a list
    // without an owner, gets the normal row height.
    mis.itemHeight = static_cast<UINT>(s.itemHeight);
    mis.itemData = data;
    if (HWND owner = Owner(s)) SendMessage(owner, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
    // Heights stop at 255, the same limit LB_SETITEMHEIGHT applies: an answer of 300 becomes 255.
    return static_cast<int>(std::min<UINT>(mis.itemHeight, 255));
}

// Where a new item goes in a sorted list: after the items that compare equal to it.
int SortedPlace(TListBoxState& s, const TListItem& item) {
    auto less = [&](const TListItem& a, const TListItem& b) {
        // With strings the text decides the order. Without them only the owner knows what the data
        // means, so it is asked through WM_COMPAREITEM, and a negative answer puts the new item
        // first.
        if (s.HasStrings()) return AnsiCompareText(a.text, b.text) < 0;
        COMPAREITEMSTRUCT cis;
        cis.CtlType = ODT_LISTBOX;
        cis.CtlID = CtlId(s);
        cis.hwndItem = s.hwnd;
        // The new item has no index yet, so it goes as -1 with only its data.
        cis.itemID1 = static_cast<UINT>(-1);
        cis.itemData1 = a.data;
        // The index comes from the address of b, which works because upper_bound passes the
        // searched item first and an element of s.items second. Swapping to lower_bound would
        // reverse the two and break this.
        cis.itemID2 = static_cast<UINT>(&b - s.items.data());
        cis.itemData2 = b.data;
        cis.dwLocaleId = s.locale;
        HWND owner = Owner(s);
        // Without an owner nothing compares as less, so the new item goes to the end.
        return owner && SendMessage(owner, WM_COMPAREITEM, cis.CtlID, reinterpret_cast<LPARAM>(&cis)) < 0;
    };
    // This is a binary search and relies on the list being in order already. Items placed by
    // LB_INSERTSTRING skip sorting and can upset that order.
    auto it = std::upper_bound(s.items.begin(), s.items.end(), item, less);
    return static_cast<int>(it - s.items.begin());
}

// Index -1 appends. lParam is a text pointer in a list with strings, where null counts as empty
// text, and the item's data value otherwise. The result is the final index, which sorting may have
// changed.
LRESULT InsertListBoxItem(TListBoxState& s, int index, LPARAM lParam, bool sorted) {
    if (s.NoData()) return LB_ERR;
    int count = s.Count();
    if (index == -1) index = count;
    if (index < 0 || index > count) return LB_ERR;
    TListItem item;
    if (s.HasStrings()) {
        auto* text = reinterpret_cast<const Char*>(lParam);
        item.text = text ? String(text) : String();
    } else {
        item.data = static_cast<ULONG_PTR>(lParam);
    }
    // The place is settled before measuring because WM_MEASUREITEM reports the index. While either
    // message runs, the new item is not yet in the list.
    if (sorted && (s.style & LBS_SORT)) index = SortedPlace(s, item);
    if (s.Variable()) item.height = MeasureItem(s, index, item.data);
    s.items.insert(s.items.begin() + index, std::move(item));
    // The selected flags run parallel to items, so each insertion or removal has to touch both.
    if (s.Multi()) s.selected.insert(s.selected.begin() + index, false);
    // Items from index on have moved down by one, so the current selection follows its item. The
    // value -1 never satisfies the test because index is at least 0.
    if (!s.Multi() && s.curSel >= index) ++s.curSel;
    // The first item of an empty list leaves the caret and anchor at 0, on that item; moving them
    // would point past the end.
    if (s.caret >= index && count > 0) ++s.caret;
    if (s.anchor >= index && count > 0) ++s.anchor;
    UpdateScrollBars(s);
    Redraw(s);
    return index;
}

void SendDeleteItem(TListBoxState& s, int index) {
    const TListItem& item = s.items[static_cast<std::size_t>(index)];
    // The owner hears of a deletion if it draws the list or if the item carries data it may need
    // to release. A plain text item without data goes silently.
    if (!s.OwnerDraw() && item.data == 0) return;
    DELETEITEMSTRUCT dis;
    dis.CtlType = ODT_LISTBOX;
    dis.CtlID = CtlId(s);
    dis.itemID = static_cast<UINT>(index);
    dis.hwndItem = s.hwnd;
    dis.itemData = item.data;
    if (HWND owner = Owner(s)) SendMessage(owner, WM_DELETEITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

// Items behind the deleted one move up: with index 3 deleted, 5 becomes 4, while 3 and 2 stay. An
// index equal to the deleted one thus lands on the item that took its place.
int ShiftAfterDelete(int value, int index) { return value > index ? value - 1 : value; }

LRESULT DeleteListBoxItem(TListBoxState& s, int index) {
    if (s.NoData() || !s.Valid(index)) return LB_ERR;
    // The message goes out while the item is still in the list, so the owner can still query it.
    SendDeleteItem(s, index);
    // The owner may have changed the list while it heard of the deletion.
    if (!s.Valid(index)) return LB_ERR;
    s.items.erase(s.items.begin() + index);
    if (s.Multi()) s.selected.erase(s.selected.begin() + index);
    // A deleted current item leaves no selection. This has to come before the shift, which would
    // otherwise leave curSel on the following item.
    if (s.curSel == index) s.curSel = -1;
    s.curSel = ShiftAfterDelete(s.curSel, index);
    // Keeps caret and anchor on the last item when the end of the list was deleted, and at 0 when
    // the list is now empty.
    int last = std::max(s.Count() - 1, 0);
    s.caret = std::min(ShiftAfterDelete(s.caret, index), last);
    s.anchor = std::min(ShiftAfterDelete(s.anchor, index), last);
    // With fewer items the old top may lie beyond the last scroll position, so it is limited
    // again.
    SetTop(s, std::min(s.top, MaxTop(s)));
    UpdateScrollBars(s);
    Redraw(s);
    return s.Count();
}

// All items are announced while the list is still whole, and only then is it cleared. The size is
// read again on each pass because the owner's handler may change the list.
void ResetContent(TListBoxState& s) {
    if (!s.NoData())
        for (int i = 0; i < static_cast<int>(s.items.size()); ++i) SendDeleteItem(s, i);
    s.items.clear();
    s.dataCount = 0;
    s.selected.clear();
    s.curSel = -1;
    s.caret = s.anchor = s.top = 0;
    s.xOffset = 0;
    UpdateScrollBars(s);
    Redraw(s);
}

// Works only for LBS_NODATA lists, which keep a count in place of items. A new count clears all
// flags of a multiple selection, whereas a single selection survives if it still lies within the
// list.
LRESULT SetCount(TListBoxState& s, int count) {
    if (!s.NoData() || count < 0) return LB_ERR;
    s.dataCount = count;
    if (s.Multi()) s.selected.assign(static_cast<std::size_t>(count), false);
    if (s.curSel >= count) s.curSel = -1;
    s.caret = std::min(s.caret, std::max(count - 1, 0));
    s.anchor = std::min(s.anchor, std::max(count - 1, 0));
    SetTop(s, std::min(s.top, MaxTop(s)));
    UpdateScrollBars(s);
    Redraw(s);
    return LB_OKAY;
}

// A reservation is only a hint of what is to come: one larger than a list sensibly holds, or
// than memory gives, is refused and the list stays as it was.
LRESULT InitStorage(TListBoxState& s, int count) {
    constexpr std::size_t maxReservedBytes = std::size_t(256) << 20;
    if (count < 0) return LB_ERRSPACE;
    // A list without data stores no items, so there is nothing to reserve and the count is simply
    // accepted.
    if (s.NoData()) return count;
    const std::size_t wanted = s.items.size() + static_cast<std::size_t>(count);
    // The limit is 256 MiB divided by the item size. Checking it first refuses absurd counts
    // without trying the allocation.
    if (wanted > maxReservedBytes / sizeof(TListItem)) return LB_ERRSPACE;
    try {
        s.items.reserve(wanted);
    } catch (const std::bad_alloc&) {
        return LB_ERRSPACE;
    }
    // Reports the capacity actually held, which can be larger than the number asked for.
    return static_cast<LRESULT>(s.items.capacity());
}

// The buffer's size is not known here. The caller must provide room for LB_GETTEXTLEN characters
// plus the terminating zero, or for one data value if the list has no strings.
LRESULT GetListBoxText(const TListBoxState& s, int index, LPARAM buffer) {
    if (!s.Valid(index) || s.NoData() || !buffer) return LB_ERR;
    const TListItem& item = s.items[static_cast<std::size_t>(index)];
    if (!s.HasStrings()) {
        std::memcpy(reinterpret_cast<void*>(buffer), &item.data, sizeof item.data);
        return sizeof item.data;
    }
    auto* out = reinterpret_cast<Char*>(buffer);
    std::copy(item.text.begin(), item.text.end(), out);
    out[item.text.size()] = 0;
    return static_cast<LRESULT>(item.text.size());
}

LRESULT GetListBoxTextLength(const TListBoxState& s, int index) {
    if (!s.Valid(index) || s.NoData()) return LB_ERR;
    // Matches what GetListBoxText writes for such a list: the size of the data value in bytes.
    if (!s.HasStrings()) return sizeof(ULONG_PTR);
    return static_cast<LRESULT>(s.items[static_cast<std::size_t>(index)].text.size());
}

// Without strings the search compares the item data with the value searched for.
LRESULT FindData(const TListBoxState& s, int after, ULONG_PTR data) {
    int count = static_cast<int>(s.items.size());
    int start = (after < 0 || after >= count) ? 0 : after + 1;
    for (int n = 0; n < count; ++n) {
        int i = (start + n) % count;
        if (s.items[static_cast<std::size_t>(i)].data == data) return i;
    }
    return LB_ERR;
}

// ---- Selection by message

LRESULT SetListBoxCurSel(TListBoxState& s, int index) {
    if (s.Multi()) return LB_ERR;
    // Any invalid index clears the selection and returns LB_ERR, so after -1 that result does not
    // mean the call failed.
    if (index == -1 || !s.Valid(index)) {
        s.curSel = -1;
        Redraw(s);
        return LB_ERR;
    }
    s.curSel = s.caret = s.anchor = index;
    ScrollIntoView(s, index);
    Redraw(s);
    return index;
}

LRESULT GetCurSel(const TListBoxState& s) {
    // With multiple selection there is no single current item, so the caret stands in for it,
    // whether or not that item is selected.
    if (s.Multi()) return s.Count() ? s.caret : LB_ERR;
    return s.curSel;
}

// Index -1 applies to all items and leaves caret and anchor where they are; a single index moves
// both to that item.
LRESULT SetSel(TListBoxState& s, bool on, int index) {
    if (!s.Multi()) return LB_ERR;
    if (index == -1) {
        SelectRange(s, 0, s.Count() - 1, on);
    } else {
        if (!s.Valid(index)) return LB_ERR;
        SetSelected(s, index, on);
        s.caret = s.anchor = index;
    }
    Redraw(s);
    return LB_OKAY;
}

LRESULT GetSelCount(const TListBoxState& s) {
    if (!s.Multi()) return LB_ERR;
    return std::count(s.selected.begin(), s.selected.end(), true);
}

LRESULT GetSelItems(const TListBoxState& s, int max, int* out) {
    if (!s.Multi() || !out || max < 0) return LB_ERR;
    int n = 0;
    // Stops at max entries, so the caller's array is not overrun; the result is the number
    // written, which can be less than the number selected.
    for (int i = 0; i < s.Count() && n < max; ++i)
        if (s.selected[static_cast<std::size_t>(i)]) out[n++] = i;
    return n;
}

LRESULT SelItemRange(TListBoxState& s, bool on, int first, int last) {
    if (!s.Multi() || s.Count() == 0) return LB_ERR;
    SelectRange(s, first, last, on);
    Redraw(s);
    return LB_OKAY;
}

LRESULT SelectString(TListBoxState& s, int after, const Char* text) {
    if (s.Multi() || !text) return LB_ERR;
    // Matches the start of the text; the search begins after the given item and wraps round to it.
    // The found item is then selected and scrolled into view.
    int found = FindPrefix(s, after, text, false);
    if (found < 0) return LB_ERR;
    return SetListBoxCurSel(s, found);
}

// ---- Files

bool MatchesMask(const std::string& name, const std::string& mask) {
    // fnmatch returns 0 for a match. FNM_CASEFOLD ignores case, so the mask "*.TXT" takes
    // "notes.txt".
    return fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD | FNM_PERIOD) == 0;
}

// The folder's entries that match the path's mask: folders as "[name]" with DDL_DIRECTORY,
// files unless DDL_EXCLUSIVE asks for folders only; dot files only with DDL_HIDDEN.
LRESULT ListDirectory(TListBoxState& s, UINT attributes, const Char* path) {
    if (!path || s.NoData()) return LB_ERR;
    std::filesystem::path pattern(StringToUtf8(path));
    // A bare mask has no folder part and means the current directory: "*.txt" gives "." and
    // "*.txt". A path ending in a slash has no file name, so its mask becomes "*".
    std::filesystem::path folder = pattern.has_parent_path() ? pattern.parent_path() : std::filesystem::path(".");
    std::string mask = pattern.filename().string();
    if (mask.empty()) mask = "*";
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return LB_ERR;
    std::vector<String> names;
    // The parent entry is added by hand because directory_iterator leaves out "." and "..". It is
    // not tested against the mask.
    if (attributes & DDL_DIRECTORY) names.push_back(u"[..]");
    for (const auto& entry : it) {
        std::string name = entry.path().filename().string();
        if (name.starts_with('.') && !(attributes & DDL_HIDDEN)) continue;
        bool dir = entry.is_directory(ec);
        if (dir) {
            if ((attributes & DDL_DIRECTORY) && MatchesMask(name, mask)) names.push_back(u"[" + Utf8ToString(name) + u"]");
        } else if (!(attributes & DDL_EXCLUSIVE) && MatchesMask(name, mask)) {
            names.push_back(Utf8ToString(name));
        }
    }
    // The iterator's order is unspecified, so sorting gives a stable result even without LBS_SORT.
    // With that style each insertion finds its own place again.
    std::sort(names.begin(), names.end());
    // The result is the index of the last name inserted, or LB_ERR if nothing matched.
    LRESULT last = LB_ERR;
    for (const String& name : names) last = InsertListBoxItem(s, -1, reinterpret_cast<LPARAM>(name.c_str()), true);
    return last;
}

// ---- Creation

BOOL CreateState(HWND hwnd, const CREATESTRUCT* cs) {
    // The state is shared, so a message handler can keep it alive after the table has dropped it.
    auto s = std::make_shared<TListBoxState>();
    s->hwnd = hwnd;
    s->style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
    s->createdUnder = cs ? cs->hwndParent : nullptr;
    // A list without strings could not sort them.
    if (s->OwnerDraw() && !(s->style & LBS_HASSTRINGS) && (s->style & LBS_SORT) && (s->style & LBS_NODATA))
        s->style &= ~LBS_NODATA;
    // A combo box's list gets the box's handle through the creation parameter, and takes it as
    // owner only if it is a live window.
    if ((s->style & LBS_COMBOBOX) && cs && cs->lpCreateParams) {
        auto box = static_cast<HWND>(cs->lpCreateParams);
        if (IsWindow(box)) s->owner = box;
    }
    ListBoxStates()[hwnd] = s;
    UpdateItemHeight(*s);
    return TRUE;
}

// Without LBS_NOINTEGRALHEIGHT a list of fixed-height rows trims its height to whole rows,
// so no row shows cut; a list shorter than one row keeps its height. The new size comes back
// as WM_SIZE.
bool FitToWholeRows(TListBoxState& s) {
    if ((s.style & (LBS_NOINTEGRALHEIGHT | LBS_COMBOBOX)) || s.Variable() || s.itemHeight <= 0) return false;
    TRect client;
    GetClientRect(s.hwnd, &client);
    // A client height of 100 with rows of 16 leaves 4, so the window shrinks by 4 and the client
    // area becomes 96.
    int remainder = client.Height() % s.itemHeight;
    // Already fitting heights return false. This ends the recursion when the WM_SIZE caused by
    // SetWindowPos comes back here.
    if (client.Height() <= s.itemHeight || remainder == 0) return false;
    TRect window;
    GetWindowRect(s.hwnd, &window);
    SetWindowPos(s.hwnd, nullptr, 0, 0, window.Width(), window.Height() - remainder,
                 SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    // True tells the caller that a resize took place and that WM_SIZE deals with the scroll bars
    // and redrawing.
    return true;
}

void OnListBoxCreate(TListBoxState& s) {
    // An owner-drawn list of fixed rows asks for its height once, as item 0, and uses it for all
    // rows. The minimum of 1 keeps later divisions by the row height valid.
    if ((s.style & LBS_OWNERDRAWFIXED) && !s.Variable()) s.itemHeight = std::max(MeasureItem(s, 0, 0), 1);
    UpdateScrollBars(s);
}

void OnListBoxDestroy(HWND hwnd) {
    auto s = ListBoxStateOf(hwnd);
    if (!s) return;
    if (!s->NoData())
        for (int i = 0; i < static_cast<int>(s->items.size()); ++i) SendDeleteItem(*s, i);
    ListBoxStates().erase(hwnd);
}

void SetListBoxFocused(TListBoxState& s, bool focused) {
    s.focused = focused;
    // Losing the focus also ends a mouse selection in progress.
    if (!focused) s.tracking = false;
    Redraw(s);
    // These codes go out whatever LBS_NOTIFY says; only NotifySelChange tests that style.
    NotifyParent(s, focused ? LBN_SETFOCUS : LBN_KILLFOCUS);
}

// Declared ahead because the window procedure below calls it before its definition.
LRESULT HandleListBoxMessage(TListBoxState& s, UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);

}  // namespace

void RegisterListBoxClass() {
    WNDCLASSEX wc;
    // CS_DBLCLKS is needed for WM_LBUTTONDBLCLK; without it the second press would arrive as
    // another WM_LBUTTONDOWN.
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = ListBoxWndProc;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = u"ListBox";
    RegisterClassEx(&wc);
}

LRESULT ListBoxWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // These two messages bound the life of the state, so they are handled before the lookup.
    // Messages outside that span find no state and get the default handling.
    if (msg == WM_NCCREATE) {
        DefWindowProc(hwnd, msg, wParam, lParam);
        return CreateState(hwnd, reinterpret_cast<const CREATESTRUCT*>(lParam));
    }
    if (msg == WM_NCDESTROY) {
        OnListBoxDestroy(hwnd);
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    PListBoxState s = ListBoxStateOf(hwnd);  // kept alive while a notification runs
    if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
    // Assumed true so that only the window-message switch has to clear it, when it meets a message
    // it does not know.
    bool handled = true;
    LRESULT result = HandleListBoxMessage(*s, msg, wParam, lParam, handled);
    return handled ? result : DefWindowProc(hwnd, msg, wParam, lParam);
}

namespace {

// Handles the general window messages; the result counts only if handled stays true.
LRESULT HandleListBoxWindowMessage(TListBoxState& s, UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    switch (msg) {
    case WM_CREATE: OnListBoxCreate(s); return 0;
    case WM_SETFONT:
        s.font = reinterpret_cast<HFONT>(wParam);
        // The font determines the row height, so the fit to whole rows and the scroll bars have to
        // follow in this order.
        UpdateItemHeight(s);
        FitToWholeRows(s);
        UpdateScrollBars(s);
        if (LOWORD(lParam)) Redraw(s);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s.font);
    case WM_SIZE:
        // If the height was trimmed, the nested WM_SIZE has already done the work below with the
        // final size.
        if (FitToWholeRows(s)) return 0;
        SetTop(s, std::min(s.top, MaxTop(s)));
        UpdateScrollBars(s);
        Redraw(s);
        return 0;
    case WM_STYLECHANGED:
        if (wParam == static_cast<WPARAM>(GWL_STYLE)) {
            // Only the look may change after creation; the kind of list stays.
            constexpr DWORD fixed = LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS | LBS_NODATA |
                                    LBS_MULTIPLESEL | LBS_EXTENDEDSEL | LBS_MULTICOLUMN |
                                    WS_VSCROLL | WS_HSCROLL;
            DWORD now = static_cast<DWORD>(GetWindowLong(s.hwnd, GWL_STYLE));
            // Takes the masked bits from the old style and the rest from the new. LBS_NOTIFY and
            // LBS_SORT lie outside the mask, so changing them takes effect.
            s.style = (s.style & fixed) | (now & ~fixed);
            Redraw(s);
        }
        return 0;
    case WM_SETREDRAW:
        s.redraw = wParam != 0;
        // Changes made while redrawing was off are caught up here, when it is switched on again.
        if (s.redraw) {
            UpdateScrollBars(s);
            Redraw(s);
        }
        return 0;
    case WM_ENABLE: Redraw(s); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS: SetListBoxFocused(s, true); return 0;
    case WM_KILLFOCUS: SetListBoxFocused(s, false); return 0;
    case WM_ERASEBKGND: return TRUE;  // painting fills the background
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // A caller may supply its own device context in wParam. BeginPaint and EndPaint are a pair
        // and are used only when it did not.
        HDC dc = wParam ? reinterpret_cast<HDC>(wParam) : BeginPaint(s.hwnd, &ps);
        Paint(s, dc);
        if (!wParam) EndPaint(s.hwnd, &ps);
        return 0;
    }
    case WM_KEYDOWN: OnKeyDown(s, static_cast<WORD>(wParam)); return 0;
    case WM_CHAR: OnChar(s, static_cast<Char>(wParam)); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        OnButtonDown(s, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, wParam, msg == WM_LBUTTONDBLCLK);
        return 0;
    case WM_MOUSEMOVE: OnMouseMove(s, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
    case WM_LBUTTONUP: OnButtonUp(s); return 0;
    case WM_CAPTURECHANGED:
        // lParam is the window that gains the capture. If it is another one, the drag selection
        // has ended without a button release.
        if (reinterpret_cast<HWND>(lParam) != s.hwnd) s.tracking = false;
        return 0;
    case WM_MOUSEWHEEL: {
        // Only whole notches count: a delta of 60 gives 0. A delta of 240 gives 2, which moves the
        // top up by 6 rows, or a multi-column list by two line steps.
        int notches = GET_WHEEL_DELTA_WPARAM(wParam) / 120;
        if (s.MultiColumn()) {
            for (int i = 0; i < std::abs(notches); ++i) ScrollHorizontally(s, notches > 0 ? SB_LINEUP : SB_LINEDOWN);
        } else {
            SetTop(s, std::clamp(s.top - notches * 3, 0, MaxTop(s)));
        }
        return 0;
    }
    case WM_VSCROLL: ScrollVertically(s, LOWORD(wParam)); return 0;
    case WM_HSCROLL: ScrollHorizontally(s, LOWORD(wParam)); return 0;
    default: break;
    }
    handled = false;
    return 0;
}

LRESULT HandleListMessage(TListBoxState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
    // wParam is an index for many of these messages, but a count for LB_GETSELITEMS,
    // LB_SETTABSTOPS, LB_SETCOUNT and LB_INITSTORAGE. Reading it as signed lets -1 through in
    // either width.
    int index = Signed(wParam);
    switch (msg) {
    case LB_ADDSTRING: return InsertListBoxItem(s, -1, lParam, true);
    case LB_INSERTSTRING: return InsertListBoxItem(s, index, lParam, false);
    case LB_DELETESTRING: return DeleteListBoxItem(s, index);
    case LB_SELITEMRANGEEX: {
        int last = Signed(static_cast<NativeUInt>(lParam));
        // The order of the ends carries the meaning: 2 to 5 selects the items, 5 to 2 deselects
        // the same ones.
        if (index <= last) return SelItemRange(s, true, index, last);
        return SelItemRange(s, false, last, index);
    }
    case LB_RESETCONTENT: ResetContent(s); return 0;
    // Here the parameters are the other way round: wParam is the on/off flag and lParam the index.
    case LB_SETSEL: return SetSel(s, wParam != 0, Signed(static_cast<NativeUInt>(lParam)));
    case LB_SETCURSEL: return SetListBoxCurSel(s, index);
    case LB_GETSEL: return s.Valid(index) ? (s.IsSelected(index) ? 1 : 0) : LB_ERR;
    case LB_GETCURSEL: return GetCurSel(s);
    case LB_GETTEXT: return GetListBoxText(s, index, lParam);
    case LB_GETTEXTLEN: return GetListBoxTextLength(s, index);
    case LB_GETCOUNT: return s.Count();
    case LB_SELECTSTRING: return SelectString(s, index, reinterpret_cast<const Char*>(lParam));
    case LB_DIR: return ListDirectory(s, static_cast<UINT>(wParam), reinterpret_cast<const Char*>(lParam));
    case LB_ADDFILE: return InsertListBoxItem(s, -1, lParam, true);
    case LB_GETTOPINDEX: return s.top;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT: {
        // Null is refused only as a text. In a list without strings lParam is the data value
        // looked for, and 0 is a valid one.
        if (!lParam && s.HasStrings()) return LB_ERR;
        if (!s.HasStrings()) return FindData(s, index, static_cast<ULONG_PTR>(lParam));
        return FindPrefix(s, index, reinterpret_cast<const Char*>(lParam), msg == LB_FINDSTRINGEXACT);
    }
    case LB_GETSELCOUNT: return GetSelCount(s);
    case LB_GETSELITEMS: return GetSelItems(s, index, reinterpret_cast<int*>(lParam));
    case LB_SETTABSTOPS: {
        // A count of 0 needs no array and removes the stops set before.
        if (!(s.style & LBS_USETABSTOPS) || index < 0 || (index > 0 && !lParam)) return FALSE;
        // Tab stops come in dialog units: a quarter of the average character width. A stop
        // beyond the range of pixels lies at its end.
        const int* stops = reinterpret_cast<const int*>(lParam);
        s.tabStops.clear();
        // With an average width of 6, a stop at 32 units lies at 32 * 6 / 4 = 48 pixels. The
        // product is formed in 64 bits so that it cannot overflow before it is clamped.
        for (int i = 0; i < index; ++i)
            s.tabStops.push_back(static_cast<int>(std::clamp<long long>(
                static_cast<long long>(stops[i]) * s.aveCharWidth / 4, INT_MIN, INT_MAX)));
        if (index == 1) s.tabStops.resize(1);
        Redraw(s);
        return TRUE;
    }
    case LB_GETHORIZONTALEXTENT: return s.horizontalExtent;
    case LB_SETHORIZONTALEXTENT:
        s.horizontalExtent = std::max(index, 0);
        UpdateScrollBars(s);
        SetXOffset(s, s.xOffset);
        return 0;
    case LB_SETCOLUMNWIDTH:
        if (index <= 0) return LB_ERR;
        s.columnWidth = index;
        UpdateScrollBars(s);
        Redraw(s);
        return 0;
    case LB_SETTOPINDEX:
        // Index 0 is accepted for an empty list, although it names no item.
        if (!s.Valid(index) && !(index == 0 && s.Count() == 0)) return LB_ERR;
        // Columns scroll as a whole, so the index is rounded down to the first row of its column:
        // with 10 rows per column, 27 becomes 20.
        SetTop(s, s.MultiColumn() ? index / RowsPerColumn(s) * RowsPerColumn(s) : std::min(index, MaxTop(s)));
        return LB_OKAY;
    case LB_GETITEMRECT: {
        if (!lParam || (!s.Valid(index) && !(index == 0 && s.Count() == 0))) return LB_ERR;
        *reinterpret_cast<TRect*>(lParam) = ItemRect(s, index);
        return 1;
    }
    case LB_GETITEMDATA:
        // An LBS_NODATA list has a count but no stored items, so a valid index alone is not enough
        // to read items.
        if (!s.Valid(index) || s.NoData()) return LB_ERR;
        return static_cast<LRESULT>(s.items[static_cast<std::size_t>(index)].data);
    case LB_SETITEMDATA:
        if (!s.Valid(index) || s.NoData()) return LB_ERR;
        s.items[static_cast<std::size_t>(index)].data = static_cast<ULONG_PTR>(lParam);
        return TRUE;
    case LB_SELITEMRANGE:
        // Both ends are packed into lParam, 16 bits each, so this form reaches only up to index
        // 65535; LB_SELITEMRANGEEX takes full 32-bit ends.
        return SelItemRange(s, wParam != 0, LOWORD(static_cast<DWORD>(lParam)), HIWORD(static_cast<DWORD>(lParam)));
    case LB_SETANCHORINDEX:
        if (!s.Valid(index)) return LB_ERR;
        s.anchor = index;
        return 0;
    case LB_GETANCHORINDEX: return s.Count() ? s.anchor : LB_ERR;
    case LB_SETCARETINDEX:
        if (!s.Valid(index)) return LB_ERR;
        s.caret = index;
        ScrollIntoView(s, index, lParam != 0);
        Redraw(s);
        return 0;
    // For an empty list the answer depends on the kind: 0 with multiple selection, LB_ERR with
    // single.
    case LB_GETCARETINDEX: return s.Count() ? s.caret : (s.Multi() ? 0 : LB_ERR);
    case LB_SETITEMHEIGHT: {
        int height = static_cast<int>(LOWORD(static_cast<DWORD>(lParam)));
        if (height <= 0 || height > 255) return LB_ERR;
        // With variable rows the height belongs to the given item; otherwise the index is ignored
        // and all rows change.
        if (s.Variable()) {
            if (!s.Valid(index)) return LB_ERR;
            s.items[static_cast<std::size_t>(index)].height = height;
        } else {
            s.itemHeight = height;
            // A trimmed list has already been updated through WM_SIZE.
            if (FitToWholeRows(s)) return 0;
        }
        SetTop(s, std::min(s.top, MaxTop(s)));
        UpdateScrollBars(s);
        Redraw(s);
        return 0;
    }
    case LB_GETITEMHEIGHT:
        if (s.Variable()) return s.Valid(index) ? s.items[static_cast<std::size_t>(index)].height : LB_ERR;
        return s.itemHeight;
    case LB_SETLOCALE: {
        DWORD previous = s.locale;
        s.locale = static_cast<DWORD>(wParam);
        return previous;
    }
    case LB_GETLOCALE: return s.locale;
    case LB_SETCOUNT: return SetCount(s, index);
    case LB_INITSTORAGE: return InitStorage(s, index);
    case LB_ITEMFROMPOINT: {
        bool outside = false;
        int item = ItemFromPoint(s, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, outside);
        // The low word is the item, with a negative result turned into 0, and the high word is 1
        // if the point lies outside. A caller has to check the high word before it trusts the
        // item.
        return MAKELRESULT(std::max(item, 0), outside ? 1 : 0);
    }
    default: return LB_ERR;
    }
}

LRESULT HandleListBoxMessage(TListBoxState& s, UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    // Everything in the LB_* range ends here: an unknown number within it returns LB_ERR and does
    // not go on to DefWindowProc.
    if (msg >= LB_ADDSTRING && msg <= LB_ITEMFROMPOINT) return HandleListMessage(s, msg, wParam, lParam);
    return HandleListBoxWindowMessage(s, msg, wParam, lParam, handled);
}

}  // namespace
