// The list box's keys and mouse. A single-selection list moves its one selected item; a
// multiple-selection list moves its caret and toggles with Space or a click; an extended one
// selects from the anchor to the caret with Shift, toggles with Ctrl and otherwise selects
// the caret item alone. Typing selects the next item that begins with what was typed.

#include "platform/win/ListBoxInternal.h"

#include "platform/rtl/Strings.h"
#include "platform/win/ControlsInternal.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/Timers.h"

#include <algorithm>

namespace ListBoxInternal {

namespace {

using ControlsInternal::KeyDown;

// Type-ahead forgets what was typed after this long without a key.
UInt64 TypeAheadTimeout() { return static_cast<UInt64>(GetDoubleClickTime()) * 4; }

// Answers whether the selection changed.
bool SelectOnly(TListBoxState& s, int index) {
    bool changed = false;
    for (int i = 0; i < s.Count(); ++i) {
        bool on = i == index;
        if (s.IsSelected(i) != on) {
            SetSelected(s, i, on);
            changed = true;
        }
    }
    return changed;
}

// Selects exactly [anchor, index] (keeping the rest with keep).
bool SelectFromAnchor(TListBoxState& s, int index, bool keep) {
    bool changed = false;
    int from = std::min(s.anchor, index), to = std::max(s.anchor, index);
    for (int i = 0; i < s.Count(); ++i) {
        bool inRange = i >= from && i <= to;
        if (!inRange && keep) continue;
        if (s.IsSelected(i) != inRange) {
            SetSelected(s, i, inRange);
            changed = true;
        }
    }
    return changed;
}

// Moves the caret to index as a key press does, selecting as the list's kind says.
void MoveCaret(TListBoxState& s, int index) {
    if (s.Count() == 0) return;
    index = std::clamp(index, 0, s.Count() - 1);
    bool shift = KeyDown(VK_SHIFT), ctrl = KeyDown(VK_CONTROL);
    bool changed = false;
    if (s.style & LBS_NOSEL) {
    } else if (!s.Multi()) {
        changed = s.curSel != index;
        s.curSel = index;
        s.anchor = index;
    } else if (s.Extended()) {
        if (shift) changed = SelectFromAnchor(s, index, ctrl);
        else if (!ctrl) {
            changed = SelectOnly(s, index);
            s.anchor = index;
        }
    }
    s.caret = index;
    ScrollIntoView(s, index);
    Redraw(s);
    if (changed) NotifySelChange(s);
}

void ToggleCaret(TListBoxState& s) {
    if (!s.Valid(s.caret) || (s.style & LBS_NOSEL)) return;
    if (s.Extended() && !KeyDown(VK_CONTROL)) {
        bool changed = KeyDown(VK_SHIFT) ? SelectFromAnchor(s, s.caret, false) : SelectOnly(s, s.caret);
        if (!KeyDown(VK_SHIFT)) s.anchor = s.caret;
        Redraw(s);
        if (changed) NotifySelChange(s);
        return;
    }
    SetSelected(s, s.caret, !s.IsSelected(s.caret));
    s.anchor = s.caret;
    Redraw(s);
    NotifySelChange(s);
}

// The item a key moves the caret to; -1 for keys that do not move it.
int KeyTarget(const TListBoxState& s, WORD key) {
    int page = std::max(PageSize(s) - (s.MultiColumn() ? 0 : 1), 1);
    int rows = s.MultiColumn() ? RowsPerColumn(s) : 1;
    switch (key) {
    case VK_UP: return s.caret - 1;
    case VK_DOWN: return s.caret + 1;
    case VK_LEFT: return s.MultiColumn() ? s.caret - rows : s.caret - 1;
    case VK_RIGHT: return s.MultiColumn() ? s.caret + rows : s.caret + 1;
    case VK_PRIOR: return s.caret - page;
    case VK_NEXT: return s.caret + page;
    case VK_HOME: return 0;
    case VK_END: return s.Count() - 1;
    default: return -1;
    }
}

// With LBS_WANTKEYBOARDINPUT the owner sees the key first: -2 means it handled the key, -1
// that the list should, an index that the caret goes there.
bool AskOwner(TListBoxState& s, UINT msg, WORD code, int& target) {
    target = -1;
    if (!(s.style & LBS_WANTKEYBOARDINPUT)) return false;
    HWND owner = OwnerOf(s);
    if (!owner) return false;
    auto answer = static_cast<int>(
        SendMessage(owner, msg, MAKEWPARAM(code, static_cast<WORD>(s.caret)), reinterpret_cast<LPARAM>(s.hwnd)));
    if (answer == -2) return true;
    if (answer >= 0) {
        target = answer;
        return true;
    }
    return false;
}

}  // namespace

void OnKeyDown(TListBoxState& s, WORD key) {
    int target = -1;
    if (AskOwner(s, WM_VKEYTOITEM, key, target)) {
        if (target >= 0) MoveCaret(s, target);
        return;
    }
    if (key == VK_SPACE && s.Multi()) {
        ToggleCaret(s);
        return;
    }
    target = KeyTarget(s, key);
    // The first arrow in a list without a selection selects the caret item.
    bool arrow = key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT;
    if (arrow && !s.Multi() && s.curSel < 0) target = s.caret;
    if (target >= 0 || key == VK_UP || key == VK_LEFT || key == VK_PRIOR) MoveCaret(s, target);
}

void OnChar(TListBoxState& s, Char c) {
    int target = -1;
    if (!s.HasStrings()) {
        if (AskOwner(s, WM_CHARTOITEM, c, target) && target >= 0) MoveCaret(s, target);
        return;
    }
    if (AskOwner(s, WM_CHARTOITEM, c, target)) {
        if (target >= 0) MoveCaret(s, target);
        return;
    }
    if (c < u' ' || (c == u' ' && s.Multi())) return;
    UInt64 now = WindowClockMs();
    if (now - s.typedAt > TypeAheadTimeout()) s.typed.clear();
    s.typedAt = now;
    s.typed.push_back(c);
    // A longer prefix may still match the caret item; a new first letter moves on from it.
    int after = s.typed.size() > 1 ? s.caret - 1 : s.caret;
    int found = FindPrefix(s, after, s.typed, false);
    if (found < 0 && s.typed.size() > 1) {
        // Repeating one letter steps through the items that begin with it.
        bool same = std::all_of(s.typed.begin(), s.typed.end(), [&](Char x) { return x == c; });
        if (same) found = FindPrefix(s, s.caret, String(1, c), false);
    }
    if (found >= 0) MoveCaret(s, found);
}

void OnButtonDown(TListBoxState& s, TPoint p, WPARAM keys, bool doubleClick) {
    if (GetFocus() != s.hwnd) SetFocus(s.hwnd);
    if (!IsWindow(s.hwnd)) return;
    bool outside = false;
    int index = ItemFromPoint(s, p, outside);
    s.tracking = true;
    SetCapture(s.hwnd);
    if (s.Count() == 0 || outside || (s.style & LBS_NOSEL)) return;
    bool changed = false;
    if (!s.Multi()) {
        changed = s.curSel != index;
        s.curSel = s.anchor = index;
    } else if (!s.Extended()) {
        SetSelected(s, index, !s.IsSelected(index));
        changed = true;
        s.anchor = index;
    } else if (keys & MK_SHIFT) {
        changed = SelectFromAnchor(s, index, (keys & MK_CONTROL) != 0);
    } else if (keys & MK_CONTROL) {
        SetSelected(s, index, !s.IsSelected(index));
        changed = true;
        s.anchor = index;
    } else {
        changed = SelectOnly(s, index);
        s.anchor = index;
    }
    s.caret = index;
    ScrollIntoView(s, index, true);
    Redraw(s);
    if (changed) NotifySelChange(s);
    if (doubleClick && (s.style & LBS_NOTIFY)) NotifyParent(s, LBN_DBLCLK);
}

void OnMouseMove(TListBoxState& s, TPoint p) {
    if (!s.tracking || s.Count() == 0 || (s.style & LBS_NOSEL)) return;
    bool outside = false;
    int index = ItemFromPoint(s, p, outside);
    if (index == s.caret) return;
    // A simple multiple-selection list only moves its caret under a dragged button.
    bool changed = false;
    if (!s.Multi()) {
        changed = s.curSel != index;
        s.curSel = s.anchor = index;
    } else if (s.Extended() && !KeyDown(VK_CONTROL)) {
        changed = SelectFromAnchor(s, index, false);
    }
    s.caret = index;
    ScrollIntoView(s, index);
    Redraw(s);
    if (changed) NotifySelChange(s);
}

void OnButtonUp(TListBoxState& s) {
    if (!s.tracking) return;
    s.tracking = false;
    if (GetCapture() == s.hwnd) ReleaseCapture();
}

}  // namespace ListBoxInternal
