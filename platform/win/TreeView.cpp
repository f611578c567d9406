// The tree view's items and messages: inserting, deleting, expanding, selecting, item data,
// label editing and the mouse and keyboard.

#include "platform/win/TreeViewInternal.h"

#include "platform/rtl/Strings.h"
#include "platform/rtl/Threads.h"
#include "platform/win/Edit.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/Paint.h"
#include "platform/win/ScrollInfo.h"
#include "platform/win/SysMetrics.h"
#include "platform/win/Windows.h"

#include <algorithm>
#include <cstring>

using namespace TreeViewInternal;

namespace {

// Holds one state per window, added at WM_NCCREATE and erased at WM_NCDESTROY. The entries are
// shared pointers, so a procedure still running for a window can hold its state past the erasure.
std::unordered_map<HWND, PTreeState>& TreeStates() {
    static auto& states = *new std::unordered_map<HWND, PTreeState>;  // never destroyed: exit handlers may still use it
    return states;
}

// Answers null for a window that has no entry, before WM_NCCREATE or after WM_NCDESTROY, so
// callers test the result. It is returned by value, and the caller's copy keeps the state alive.
PTreeState TreeStateOf(HWND hwnd) {
    auto it = TreeStates().find(hwnd);
    return it == TreeStates().end() ? nullptr : it->second;
}

// For changes that may alter the number of rows: the scroll bar is brought up to date before the
// repaint is asked for. Changes of look alone, such as a colour or the hot label, call
// InvalidateRect directly.
void Invalidate(TTreeState& t) {
    UpdateScrollBar(t);
    InvalidateRect(t.hwnd, nullptr, TRUE);
}

// Answers the former colour, as a signed value (-1 for the system's).
LRESULT SetTreeColour(TTreeState& t, COLORREF& AColour, COLORREF AValue) {
    const COLORREF former = AColour;
    AColour = AValue;
    if (former != AValue) InvalidateRect(t.hwnd, nullptr, TRUE);
    // The step through LONG keeps the sign when LRESULT is wider: 0xFFFFFFFF becomes -1, where a
    // direct cast would give 4294967295.
    return static_cast<LRESULT>(static_cast<LONG>(former));
}

// The item as notifications carry it: handle, state, parameter, and the text it was given.
TVITEMW Describe(TTreeState& t, TItemId id) {
    TVITEMW out;
    TTreeItem* item = t.Find(id);
    // Id 0 or an item already gone gives a blank structure, which is how NotifyTree leaves the
    // unused side of a notification empty. The text pointer is not filled in here; label editing
    // adds it itself.
    if (!item) return out;
    out.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    out.hItem = Handle(id);
    out.state = item->state;
    out.stateMask = 0xFFFF;
    out.lParam = item->lParam;
    out.iImage = item->image;
    out.iSelectedImage = item->selectedImage;
    return out;
}

// Either id may be 0. The result is the parent's answer, and for the codes sent before a change a
// nonzero answer means refusal.
LRESULT NotifyTree(TTreeState& t, UINT code, UINT action, TItemId oldId, TItemId newId, TPoint drag = {}) {
    NMTREEVIEWW nm;
    nm.action = action;
    nm.itemOld = Describe(t, oldId);
    nm.itemNew = Describe(t, newId);
    nm.ptDrag = drag;
    return Notify(t, code, nm.hdr);
}

// Climbs the parent links from id. An item does not count as its own ancestor, and an unknown id
// or one at the top level gives false.
bool IsAncestor(TTreeState& t, TItemId ancestor, TItemId id) {
    for (TTreeItem* item = t.Find(id); item && item->parent; item = t.Find(item->parent))
        if (item->parent == ancestor) return true;
    return false;
}

// Asks the parent, moves the TVIS_SELECTED bit and t.selected together, then reports the change.
// An id of 0 clears the selection. With vetoable false the question is still sent but a refusal is
// ignored, for callers whose old selection is about to be hidden or deleted.
bool Select(TTreeState& t, TItemId id, UINT action, bool vetoable = true) {
    if (id == t.selected) return true;
    if (NotifyTree(t, TVN_SELCHANGINGW, action, t.selected, id) && vetoable) return false;
    // Read after the notification, because its handler may have changed the selection; the bit has
    // to come off whichever item holds it now.
    TItemId old = t.selected;
    if (TTreeItem* o = t.Find(old)) o->state &= ~TVIS_SELECTED;
    // Looked up again, as the handler may have deleted the new item; the selection then becomes
    // empty instead of naming a missing item.
    t.selected = t.Find(id) ? id : 0;
    if (TTreeItem* n = t.Find(t.selected)) n->state |= TVIS_SELECTED;
    Invalidate(t);
    NotifyTree(t, TVN_SELCHANGEDW, action, old, t.selected);
    return true;
}

void EnsureTreeItemVisible(TTreeState& t, TItemId id);
void DeleteSubtree(TTreeState& t, TItemId id);

// Answers true when the item ends up in the asked state, including an expand of one already
// expanded, which sends no notification. An unknown item, an expand without children, a plain
// collapse of a collapsed item and a refusal by the parent answer false.
bool Expand(TTreeState& t, TItemId id, UINT code) {
    TTreeItem* item = t.Find(id);
    if (!item) return false;
    // The low two bits hold the action; flags such as TVE_COLLAPSERESET lie above them and are
    // tested on code itself.
    UINT action = code & 0x3;
    bool expanded = item->state & TVIS_EXPANDED;
    if (action == TVE_TOGGLE) action = expanded ? TVE_COLLAPSE : TVE_EXPAND;
    if (action == TVE_EXPAND && (expanded || !HasChildren(t, *item))) return action == TVE_EXPAND && expanded;
    // With TVE_COLLAPSERESET a collapsed item still goes on, because its children are to be
    // removed even though nothing folds.
    if (action == TVE_COLLAPSE && !expanded && !(code & TVE_COLLAPSERESET)) return false;
    if (action != TVE_EXPAND && action != TVE_COLLAPSE) return false;
    if (NotifyTree(t, TVN_ITEMEXPANDINGW, action, 0, id)) return false;
    item = t.Find(id);  // the handler may have added children
    if (!item) return false;
    if (action == TVE_EXPAND) {
        // TVIS_EXPANDEDONCE outlasts a later collapse; a collapse with reset takes it off below,
        // once the children are gone.
        item->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    } else {
        item->state &= ~TVIS_EXPANDED;
        // A selection inside the folded branch would lose its row, so it moves up to the folding
        // item. With C selected in A > B > C, collapsing A selects A, and the parent cannot
        // refuse.
        if (IsAncestor(t, id, t.selected)) Select(t, id, TVC_UNKNOWN, false);
    }
    Invalidate(t);
    NotifyTree(t, TVN_ITEMEXPANDEDW, action, 0, id);
    if (code & TVE_COLLAPSERESET) {
        // The expanded notification may have deleted the item, so the earlier pointer is not used
        // again.
        if (TTreeItem* again = t.Find(id)) {
            // A copy, because DeleteSubtree takes each child out of the list that would otherwise
            // be walked.
            auto children = again->children;
            for (TItemId child : children) DeleteSubtree(t, child);
            if (TTreeItem* after = t.Find(id)) after->state &= ~TVIS_EXPANDEDONCE;
        }
    }
    return true;
}

void EndTreeEdit(TTreeState& t, bool cancel);

// Children first, each reported before it goes; a deleted selection moves to a neighbour.
void DeleteSubtree(TTreeState& t, TItemId id) {
    TTreeItem* item = t.Find(id);
    if (!item) return;
    // The edit box lies over a label that is about to go, here or further down the branch, so
    // editing is cancelled while the item can still be described to the parent.
    if (t.editing == id || IsAncestor(t, id, t.editing)) EndTreeEdit(t, true);
    // Copied because the recursive calls erase from item->children. They also notify the parent,
    // whose handler may delete this very item, hence the new lookup after the loop.
    auto children = item->children;
    for (TItemId child : children) DeleteSubtree(t, child);
    item = t.Find(id);
    if (!item) return;
    // The next sibling is preferred, then the previous one, then the parent; the last root leaves
    // 0, an empty selection. Deleting A with children B and C while B is selected moves the
    // selection to C, then to A, then to A's own neighbour, with notifications at each step.
    if (t.selected == id) {
        auto& siblings = t.Siblings(*item);
        auto it = std::find(siblings.begin(), siblings.end(), id);
        TItemId next = 0;
        if (it + 1 != siblings.end()) next = *(it + 1);
        else if (it != siblings.begin()) next = *(it - 1);
        else next = item->parent;
        Select(t, next, TVC_UNKNOWN, false);
        item = t.Find(id);
        if (!item) return;
    }
    // Sent while the item is still in t.items, so the parent receives its lParam and can release
    // what it keeps there.
    NotifyTree(t, TVN_DELETEITEMW, 0, id, 0);
    item = t.Find(id);
    if (!item) return;
    // The sibling list is found through the item, so the id leaves that list before the item
    // itself is erased. Afterwards the item pointer is dead.
    auto& siblings = t.Siblings(*item);
    siblings.erase(std::remove(siblings.begin(), siblings.end(), id), siblings.end());
    if (t.dropHilite == id) t.dropHilite = 0;
    if (t.pressed == id) t.pressed = 0;
    t.items.erase(id);
}

// Changes just the fields named in the mask and neither repaints nor notifies; the callers
// invalidate.
void ApplyTreeItem(TTreeItem& item, const TVITEMW& in) {
    if (in.mask & TVIF_TEXT) {
        // LPSTR_TEXTCALLBACKW is a marker, not an address of text, so it is recognised before
        // pszText is read as a string. A null pointer gives an empty label.
        item.textCallback = in.pszText == LPSTR_TEXTCALLBACKW;
        item.text = item.textCallback || !in.pszText ? String() : String(in.pszText);
    }
    if (in.mask & TVIF_IMAGE) item.image = in.iImage;
    if (in.mask & TVIF_SELECTEDIMAGE) item.selectedImage = in.iSelectedImage;
    if (in.mask & TVIF_CHILDREN) item.children_ = in.cChildren;
    if (in.mask & TVIF_PARAM) item.lParam = in.lParam;
    // Selection and expansion change through their messages only.
    if (in.mask & TVIF_STATE) {
        // With item state 0x22 (selected, expanded), stateMask 0x12 and state 0x10 (bold), the
        // mask shrinks to 0x10 and the result is 0x32: bold is added and the selection stays,
        // although the caller asked to clear it.
        UINT mask = in.stateMask & ~(TVIS_SELECTED | TVIS_EXPANDED);
        item.state = (item.state & ~mask) | (in.state & mask);
    }
}

bool SortBefore(TTreeState& t, TItemId a, TItemId b) {
    return DisplayText(t, *t.Find(a)) < DisplayText(t, *t.Find(b));
}

// Answers the new handle, or 0 for a null structure or an unknown parent. The item goes into
// t.items first and then into its parent's list, or into t.roots when the parent is null or
// TVI_ROOT.
LRESULT InsertTreeItem(TTreeState& t, const TVINSERTSTRUCTW* in) {
    if (!in) return 0;
    TItemId parent = 0;
    if (in->hParent && in->hParent != TVI_ROOT) {
        if (!t.Find(in->hParent)) return 0;
        parent = reinterpret_cast<TItemId>(in->hParent);
    }
    TTreeItem item;
    // The counter moves on with each insertion, so a handle kept after its item was deleted is not
    // handed to a later item here.
    item.id = t.nextId++;
    item.parent = parent;
    ApplyTreeItem(item, in->itemex);
    // Saved because the item is moved from on the next line.
    TItemId id = item.id;
    t.items.emplace(id, std::move(item));
    auto& siblings = parent ? t.items[parent].children : t.roots;
    HTREEITEM after = in->hInsertAfter;
    // The end is the default: TVI_LAST, a null hInsertAfter and a handle that is not among these
    // siblings all land there.
    std::size_t position = siblings.size();
    if (after == TVI_FIRST) {
        position = 0;
    } else if (after == TVI_SORT) {
        // Stops at the first sibling that sorts after the new label, so equal labels keep their
        // order of insertion. For "b" among "a", "c" the position goes from 0 to 1 and stops
        // there. This gives a sorted list only if the siblings were sorted before.
        position = 0;
        while (position < siblings.size() && !SortBefore(t, id, siblings[position])) ++position;
    } else if (after && after != TVI_LAST) {
        auto it = std::find(siblings.begin(), siblings.end(), reinterpret_cast<TItemId>(after));
        // One past the sibling found: after 7 in 5, 7, 9 the index 1 becomes position 2.
        if (it != siblings.end()) position = static_cast<std::size_t>(it - siblings.begin()) + 1;
    }
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(position), id);
    Invalidate(t);
    return reinterpret_cast<LRESULT>(Handle(id));
}

BOOL GetTreeItem(TTreeState& t, TVITEMW* out) {
    if (!out) return FALSE;
    TTreeItem* item = t.Find(out->hItem);
    if (!item) return FALSE;
    if (out->mask & TVIF_TEXT) {
        if (out->pszText && out->cchTextMax > 0) {
            String text = DisplayText(t, *item);
            // cchTextMax counts the closing zero. A buffer of 4 takes "Fol" from "Folder" and then
            // the terminator; a capacity of 0 or less writes nothing.
            std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(out->cchTextMax) - 1);
            std::copy_n(text.data(), n, out->pszText);
            out->pszText[n] = 0;
        }
    }
    if (out->mask & TVIF_IMAGE) out->iImage = item->image;
    if (out->mask & TVIF_SELECTEDIMAGE) out->iSelectedImage = item->selectedImage;
    // A fixed child count is passed back as it was set. With I_CHILDRENCALLBACK the answer is
    // worked out by HasChildren and reduced to 1 or 0, so the caller does not see the marker.
    if (out->mask & TVIF_CHILDREN) out->cChildren = item->children_ == I_CHILDRENCALLBACK ? (HasChildren(t, *item) ? 1 : 0)
                                                                                        : item->children_;
    if (out->mask & TVIF_PARAM) out->lParam = item->lParam;
    // The caller's stateMask chooses the bits; a mask of 0 gives a state of 0.
    if (out->mask & TVIF_STATE) out->state = item->state & out->stateMask;
    return TRUE;
}

// The first switch serves codes that need no starting item, the second those that do. An unknown
// code, a missing item or the end of a list answers 0, which becomes a null handle.
TItemId NextTreeItem(TTreeState& t, UINT code, TItemId from) {
    TTreeItem* item = t.Find(from);
    auto rows = VisibleRows(t);
    auto rowOf = [&](TItemId id) {
        auto it = std::find(rows.begin(), rows.end(), id);
        return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
    };
    switch (code) {
    case TVGN_ROOT: return t.roots.empty() ? 0 : t.roots.front();
    case TVGN_CARET: return t.selected;
    case TVGN_DROPHILITE: return t.dropHilite;
    // t.top is checked against the rows because it may still hold a position from before rows went
    // away.
    case TVGN_FIRSTVISIBLE: return t.top < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(t.top)] : 0;
    case TVGN_LASTVISIBLE: return rows.empty() ? 0 : rows.back();
    default: break;
    }
    if (!item) return 0;
    switch (code) {
    case TVGN_PARENT: return item->parent;
    case TVGN_CHILD: return item->children.empty() ? 0 : item->children.front();
    case TVGN_NEXT: case TVGN_PREVIOUS: {
        auto& siblings = t.Siblings(*item);
        auto it = std::find(siblings.begin(), siblings.end(), from);
        if (code == TVGN_NEXT) return it + 1 == siblings.end() ? 0 : *(it + 1);
        return it == siblings.begin() ? 0 : *(it - 1);
    }
    case TVGN_NEXTVISIBLE: {
        int r = rowOf(from);
        // An item inside a collapsed branch has row -1. Without the r >= 0 test, -1 + 1 would
        // wrongly name the first row as its successor.
        return r >= 0 && r + 1 < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(r + 1)] : 0;
    }
    case TVGN_PREVIOUSVISIBLE: {
        int r = rowOf(from);
        return r > 0 ? rows[static_cast<std::size_t>(r - 1)] : 0;
    }
    default: return 0;
    }
}

// Counts whole rows: a client 100 high with rows of 16 gives 6. The answer can be 0 in a very low
// window, so callers raise it to 1 before using it as a page.
int VisibleCount(TTreeState& t) {
    TRect client{};
    GetClientRect(t.hwnd, &client);
    return std::max(0, static_cast<int>(client.Bottom - client.Top) / RowHeight(t));
}

// Any number may be passed, since it is clamped so that the last row ends the view. With 20 rows
// and 6 shown the highest top is 14; with 4 rows it is 0. An unchanged top causes no repaint.
void ScrollTo(TTreeState& t, int top) {
    int rows = static_cast<int>(VisibleRows(t).size());
    top = std::clamp(top, 0, std::max(0, rows - std::max(1, VisibleCount(t))));
    if (top == t.top) return;
    t.top = top;
    Invalidate(t);
}

void EnsureTreeItemVisible(TTreeState& t, TItemId id) {
    TTreeItem* item = t.Find(id);
    if (!item) return;
    // Parents expand first, so the item has a row.
    std::vector<TItemId> chain;
    for (TTreeItem* p = t.Find(item->parent); p; p = t.Find(p->parent)) chain.push_back(p->id);
    // The chain was gathered from the nearest parent outwards, so it is walked backwards to open
    // the outermost branch first.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (!(t.Find(*it)->state & TVIS_EXPANDED)) Expand(t, *it, TVE_EXPAND);
    auto rows = VisibleRows(t);
    auto it = std::find(rows.begin(), rows.end(), id);
    // The parent may have refused an expansion, which leaves the item without a row; the view then
    // stays where it is.
    if (it == rows.end()) return;
    int row = static_cast<int>(it - rows.begin());
    int shown = std::max(1, VisibleCount(t));
    // Scrolls no further than needed. With 6 rows shown from top 0, row 8 gives a top of 3, so
    // rows 3 to 8 are on view; a row above the view becomes the top one.
    if (row < t.top) ScrollTo(t, row);
    else if (row >= t.top + shown) ScrollTo(t, row - shown + 1);
}

// Label editing: an "Edit" child over the label; Enter commits, Escape and losing the focus
// to elsewhere end it too (Escape cancelling).
LRESULT TreeEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND tree = GetParent(hwnd);
    // The shared pointer keeps the tree's state valid while the notifications sent from here run.
    PTreeState t = TreeStateOf(tree);
    if (!t) return DefWindowProc(hwnd, msg, wParam, lParam);
    WNDPROC original = t->editProc;
    if (msg == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
        // Both keys are used up here and do not reach the edit control, whose window is destroyed
        // by the time this returns.
        EndTreeEdit(*t, wParam == VK_ESCAPE);
        return 0;
    }
    // In a dialog, Enter and Escape would otherwise go to the default and cancel buttons instead
    // of ending the edit.
    if (msg == WM_GETDLGCODE) return CallWindowProc(original, hwnd, msg, wParam, lParam) | DLGC_WANTALLKEYS;
    if (msg == WM_KILLFOCUS) {
        // The edit control handles the loss of focus first, because EndTreeEdit destroys its
        // window. When t.ending is set, the loss comes from that very destruction and needs no
        // second ending.
        LRESULT r = CallWindowProc(original, hwnd, msg, wParam, lParam);
        if (!t->ending) EndTreeEdit(*t, false);
        return r;
    }
    return CallWindowProc(original, hwnd, msg, wParam, lParam);
}

HWND BeginTreeEdit(TTreeState& t, TItemId id) {
    // There is one edit box per tree, so an edit in progress is committed before another starts.
    if (t.edit) EndTreeEdit(t, false);
    TTreeItem* item = t.Find(id);
    if (!item) return nullptr;
    EnsureTreeItemVisible(t, id);
    NMTVDISPINFOW nm;
    nm.item = Describe(t, id);
    String text = DisplayText(t, *item);
    nm.item.mask |= TVIF_TEXT;
    nm.item.pszText = text.data();
    // A nonzero answer refuses the edit. The handler may also have deleted or hidden the item, so
    // its existence and its place are checked again before a window is made.
    if (Notify(t, TVN_BEGINLABELEDITW, nm.hdr)) return nullptr;
    TItemGeometry g;
    if (!t.Find(id) || !Geometry(t, id, g)) return nullptr;
    TRect r = g.label;
    // The box starts 2 to the left of the label and is 40 wider, but at least 60: a label 30 wide
    // gets 70, one 10 wide gets 60.
    t.edit = CreateWindowEx(0, u"Edit", text.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, r.Left - 2,
                            r.Top, std::max<LONG>(r.Right - r.Left + 40, 60), r.Bottom - r.Top, t.hwnd, nullptr, nullptr,
                            nullptr);
    if (!t.edit) return nullptr;
    t.editing = id;
    SendMessage(t.edit, WM_SETFONT, reinterpret_cast<WPARAM>(t.font), 0);
    // The former procedure is kept for TreeEditProc to call. This is done before SetFocus, so that
    // every later loss of focus reaches TreeEditProc.
    t.editProc = reinterpret_cast<WNDPROC>(SetWindowLongPtr(t.edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TreeEditProc)));
    SendMessage(t.edit, EM_SETSEL, 0, -1);
    SetFocus(t.edit);
    return t.edit;
}

// Reads the text, asks the parent, stores the label if it was accepted, then removes the window.
// The parent is told of a cancelled edit too, with a null text, and its answer is then ignored.
void EndTreeEdit(TTreeState& t, bool cancel) {
    // t.ending stops a second entry while the first is under way, whether from a notification
    // handler or from the focus loss that DestroyWindow causes.
    if (!t.edit || t.ending) return;
    t.ending = true;
    HWND edit = t.edit;
    TItemId id = t.editing;
    int length = GetWindowTextLength(edit);
    String text(static_cast<std::size_t>(length), u'\0');
    // The count passed includes the closing zero, which falls on the string's own terminator just
    // past its length characters.
    GetWindowText(edit, text.data(), length + 1);
    NMTVDISPINFOW nm;
    nm.item = Describe(t, id);
    nm.item.mask |= TVIF_TEXT;
    nm.item.pszText = cancel ? nullptr : text.data();
    nm.item.cchTextMax = length + 1;
    LRESULT accepted = Notify(t, TVN_ENDLABELEDITW, nm.hdr);
    if (!cancel && accepted)
        if (TTreeItem* item = t.Find(id)) {
            // An item with callback text stores no label of its own, so the new text is handed to
            // the parent to keep.
            if (item->textCallback) {
                NMTVDISPINFOW set;
                set.item = Describe(t, id);
                set.item.mask = TVIF_TEXT | TVIF_HANDLE;
                set.item.pszText = text.data();
                Notify(t, TVN_SETDISPINFOW, set.hdr);
            } else {
                item->text = text;
            }
        }
    t.edit = nullptr;
    t.editing = 0;
    // Asked before the window is destroyed. The tree takes the focus back only if the edit box had
    // it; a focus the user has already moved elsewhere is left alone.
    bool hadFocus = GetFocus() == edit;
    DestroyWindow(edit);
    if (hadFocus) SetFocus(t.hwnd);
    t.ending = false;
    Invalidate(t);
}

// Outside the client area the flags combine, so a point above and to the left gets TVHT_ABOVE and
// TVHT_TOLEFT, with no item. Inside it, a single flag is set.
void HitTestTree(TTreeState& t, TVHITTESTINFO& info) {
    info.flags = 0;
    info.hItem = nullptr;
    TRect client{};
    GetClientRect(t.hwnd, &client);
    TPoint p = info.pt;
    if (p.Y < 0) info.flags |= TVHT_ABOVE;
    if (p.Y >= client.Bottom) info.flags |= TVHT_BELOW;
    if (p.X < 0) info.flags |= TVHT_TOLEFT;
    if (p.X >= client.Right) info.flags |= TVHT_TORIGHT;
    if (info.flags) return;
    auto rows = VisibleRows(t);
    // With top 3 and rows 16 high, y = 40 gives 3 + 2, row 5.
    int row = t.top + p.Y / RowHeight(t);
    if (row >= static_cast<int>(rows.size())) {
        info.flags = TVHT_NOWHERE;
        return;
    }
    TItemId id = rows[static_cast<std::size_t>(row)];
    TItemGeometry g;
    Geometry(t, id, g);
    info.hItem = Handle(id);
    // The button counts only if the style shows buttons and the item has children; otherwise the
    // same spot falls through to the indent. The tests after it run from left to right, each
    // relying on the one before having failed.
    if (PtInRect(&g.button, p) && HasChildren(t, *t.Find(id)) && (GetWindowLong(t.hwnd, GWL_STYLE) & TVS_HASBUTTONS))
        info.flags = TVHT_ONITEMBUTTON;
    else if (p.X < g.image.Left) info.flags = TVHT_ONITEMINDENT;
    else if (p.X < g.label.Left) info.flags = TVHT_ONITEMICON;
    else if (p.X < g.label.Right) info.flags = TVHT_ONITEMLABEL;
    else info.flags = TVHT_ONITEMRIGHT;
}

void OnTreeButtonDown(TTreeState& t, TPoint p, bool right) {
    // Ending the edit and taking the focus both notify the parent, which may change the rows, so
    // the hit test comes after them.
    if (t.edit) EndTreeEdit(t, false);
    if (GetFocus() != t.hwnd) SetFocus(t.hwnd);
    TVHITTESTINFO hit;
    hit.pt = p;
    HitTestTree(t, hit);
    TItemId id = reinterpret_cast<TItemId>(hit.hItem);
    // A press on the button expands or collapses without selecting the item or arming a click or
    // drag.
    if (!right && (hit.flags & TVHT_ONITEMBUTTON)) {
        Expand(t, id, TVE_TOGGLE);
        return;
    }
    if (!(hit.flags & (TVHT_ONITEM | TVHT_ONITEMRIGHT))) return;
    // A right press leaves the selection alone. If the parent refuses a left selection, the press
    // still counts for a click or drag.
    if (!right) Select(t, id, TVC_BYMOUSE);
    t.pressed = id;
    t.pressPoint = p;
    t.rightPress = right;
    // The capture brings the moves and the release to the tree even when the pointer has left it.
    SetCapture(t.hwnd);
}

// With TVS_TRACKSELECT the label under the pointer is drawn hot; leaving every label ends it.
void TrackHotItem(TTreeState& t, TPoint p) {
    // Stays 0 without the style, or when the point is on no icon or label. WM_MOUSELEAVE uses this
    // by passing (-1, -1), which lies outside the client area.
    TItemId hot = 0;
    if (GetWindowLong(t.hwnd, GWL_STYLE) & TVS_TRACKSELECT) {
        TVHITTESTINFO hit;
        hit.pt = p;
        HitTestTree(t, hit);
        if (hit.flags & TVHT_ONITEM) hot = reinterpret_cast<TItemId>(hit.hItem);
    }
    if (hot == t.hot) return;
    t.hot = hot;
    InvalidateRect(t.hwnd, nullptr, TRUE);
}

void OnTreeMouseMove(TTreeState& t, TPoint p) {
    TrackHotItem(t, p);
    if (!t.pressed || GetCapture() != t.hwnd) return;
    int dx = std::abs(static_cast<int>(p.X - t.pressPoint.X)), dy = std::abs(static_cast<int>(p.Y - t.pressPoint.Y));
    // The pointer must go beyond the limit in at least one direction: with a limit of 4, a move of
    // 4 is still a click and a move of 5 starts a drag.
    if (dx <= GetSystemMetrics(SM_CXDRAG) && dy <= GetSystemMetrics(SM_CYDRAG)) return;
    TItemId id = t.pressed;
    bool right = t.rightPress;
    // Clearing the press makes the later button-up silent, so a drag does not also produce a
    // click. Id and button were copied first for the notification. With TVS_DISABLEDRAGDROP the
    // press is used up just the same.
    t.pressed = 0;
    ReleaseCapture();
    if (GetWindowLong(t.hwnd, GWL_STYLE) & TVS_DISABLEDRAGDROP) return;
    // The drag is reported at the point where the button went down, not where the pointer is now.
    NotifyTree(t, right ? TVN_BEGINRDRAGW : TVN_BEGINDRAGW, 0, 0, id, t.pressPoint);
}

void OnTreeButtonUp(TTreeState& t, bool right) {
    // Nothing is pressed after a drag, a lost capture or a press on the expand button, and then no
    // click is reported.
    if (!t.pressed) return;
    t.pressed = 0;
    ReleaseCapture();
    NMHDR nm;
    Notify(t, right ? NM_RCLICK : NM_CLICK, nm);
}

void OnTreeKeyDown(TTreeState& t, WPARAM key) {
    // The header has to come first: Notify passes the parent its address, and the parent reads the
    // key fields that follow it.
    struct {
        NMHDR hdr;
        WORD wVKey;
        UINT flags;
    } nm{};
    nm.wVKey = static_cast<WORD>(key);
    Notify(t, TVN_KEYDOWN, nm.hdr);
    // Taken after the notification, whose handler may have changed the tree.
    auto rows = VisibleRows(t);
    if (rows.empty()) return;
    auto it = std::find(rows.begin(), rows.end(), t.selected);
    // With no selected row this is -1, so both Up and Down lead to the first row.
    int row = it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
    TTreeItem* item = t.Find(t.selected);
    TItemId target = 0;
    switch (key) {
    case VK_UP: target = row > 0 ? rows[static_cast<std::size_t>(row - 1)] : rows.front(); break;
    case VK_DOWN: target = row + 1 < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(row + 1)] : rows.back(); break;
    case VK_HOME: target = rows.front(); break;
    case VK_END: target = rows.back(); break;
    case VK_LEFT:
        // The first press folds an expanded item and the next one goes to its parent. At the top
        // level the parent is 0 and nothing moves. The right arrow mirrors this: unfold, then go
        // to the first child.
        if (item && (item->state & TVIS_EXPANDED)) Expand(t, item->id, TVE_COLLAPSE);
        else if (item) target = item->parent;
        break;
    case VK_RIGHT:
        if (item && !(item->state & TVIS_EXPANDED)) Expand(t, item->id, TVE_EXPAND);
        else if (item && !item->children.empty()) target = item->children.front();
        break;
    case VK_ADD: if (item) Expand(t, item->id, TVE_EXPAND); break;
    case VK_SUBTRACT: if (item) Expand(t, item->id, TVE_COLLAPSE); break;
    case VK_F2:
        if (item && (GetWindowLong(t.hwnd, GWL_STYLE) & TVS_EDITLABELS)) BeginTreeEdit(t, item->id);
        break;
    default: break;
    }
    // The codes from VK_PRIOR to VK_DOWN are consecutive and cover the paging, Home, End and arrow
    // keys.
    if (key >= VK_PRIOR && key <= VK_DOWN) t.search.clear();  // a key that moves ends the typed text
    if (target && Select(t, target, TVC_BYKEYBOARD)) EnsureTreeItemVisible(t, target);
}

// How long typed letters keep adding to the text looked for, in milliseconds.
constexpr Cardinal TreeSearchPause = 1000;

// The comparison ignores case, so "fo" finds "Folder".
bool StartsWithText(const String& text, const String& prefix) {
    return text.size() >= prefix.size() && AnsiCompareText(text.substr(0, prefix.size()), prefix) == 0;
}

// Typed letters select the next row whose label starts with what was typed within a second;
// one letter typed again and again steps through the rows starting with it.
void OnTreeChar(TTreeState& t, WPARAM ch) {
    // Backspace, Tab, Enter, Escape and other control characters also arrive as WM_CHAR and are
    // not text to look for.
    if (ch < 0x20 || ch == 0x7F) return;
    const Cardinal now = GetTickCount();
    // The unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to
    // 0x00000100 it gives 512 ms. A pause of exactly 1000 still continues the text.
    if (t.search.empty() || now - t.searchTime > TreeSearchPause) t.search.clear();
    t.searchTime = now;
    t.search.push_back(static_cast<Char>(ch));
    auto rows = VisibleRows(t);
    if (rows.empty()) return;
    auto it = std::find(rows.begin(), rows.end(), t.selected);
    const std::size_t current = it == rows.end() ? 0 : static_cast<std::size_t>(it - rows.begin());
    const bool repeated = std::all_of(t.search.begin(), t.search.end(), [&](Char c) { return c == t.search.front(); });
    // Goes once round the rows from the given one, wrapping at the end, so a start just past the
    // last row means the first.
    auto find = [&](const String& prefix, std::size_t from) -> TItemId {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            TTreeItem* item = t.Find(rows[(from + i) % rows.size()]);
            if (item && StartsWithText(DisplayText(t, *item), prefix)) return item->id;
        }
        return 0;
    };
    // A longer text may still match the row it already selected; a first letter moves on.
    TItemId target = find(t.search, t.search.size() == 1 ? current + 1 : current);
    // With Apple, Avocado and Banana and Apple selected, "a" moves to Avocado. A second "a" makes
    // "aa", which matches nothing, so the single letter is looked for after Avocado and comes
    // round to Apple.
    if (!target && repeated) target = find(t.search.substr(0, 1), current + 1);
    if (target && target != t.selected && Select(t, target, TVC_BYKEYBOARD)) EnsureTreeItemVisible(t, target);
}

// The caller sets handled to true; the default case turns it off, and the message then goes to
// DefWindowProc.
LRESULT HandleTreeMessage(TTreeState& t, UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    TPoint mouse{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    auto itemOf = [](LPARAM l) { return reinterpret_cast<TItemId>(l); };
    switch (msg) {
    case TVM_INSERTITEMW: return InsertTreeItem(t, reinterpret_cast<const TVINSERTSTRUCTW*>(lParam));
    case TVM_DELETEITEM: {
        if (reinterpret_cast<HTREEITEM>(lParam) == TVI_ROOT || lParam == 0) {
            // A copy, since each deletion takes an id out of t.roots.
            auto roots = t.roots;
            for (TItemId id : roots) DeleteSubtree(t, id);
            t.top = 0;
        } else {
            if (!t.Find(itemOf(lParam))) return FALSE;
            DeleteSubtree(t, itemOf(lParam));
        }
        // Fewer rows may leave the top past its limit. ScrollTo repaints only if the top moves, so
        // the repaint is asked for separately.
        ScrollTo(t, t.top);
        Invalidate(t);
        return TRUE;
    }
    case TVM_EXPAND: return Expand(t, itemOf(lParam), static_cast<UINT>(wParam)) ? TRUE : FALSE;
    case TVM_GETITEMRECT: {
        auto* r = reinterpret_cast<TRect*>(lParam);
        if (!r) return FALSE;
        // The item comes in the rectangle's first bytes.
        TItemId id;
        static_assert(sizeof id <= sizeof *r);
        // The id is copied out before the rectangle is overwritten with the answer; both share the
        // same memory.
        std::memcpy(&id, static_cast<const void*>(r), sizeof id);
        TItemGeometry g;
        if (!t.Find(id) || !Geometry(t, id, g)) return FALSE;
        *r = wParam ? g.label : g.row;
        return TRUE;
    }
    case TVM_GETCOUNT: return static_cast<LRESULT>(t.items.size());
    case TVM_GETINDENT: return t.indent;
    case TVM_SETINDENT: t.indent = std::max(static_cast<int>(wParam), 4); Invalidate(t); return 0;
    case TVM_GETIMAGELIST: return reinterpret_cast<LRESULT>(wParam == TVSIL_STATE ? t.stateImages : t.images);
    case TVM_SETIMAGELIST: {
        HIMAGELIST& slot = wParam == TVSIL_STATE ? t.stateImages : t.images;
        HIMAGELIST old = slot;
        slot = reinterpret_cast<HIMAGELIST>(lParam);
        Invalidate(t);
        return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETNEXTITEM: return reinterpret_cast<LRESULT>(Handle(NextTreeItem(t, static_cast<UINT>(wParam), itemOf(lParam))));
    case TVM_SELECTITEM: {
        TItemId id = itemOf(lParam);
        // Id 0 is let through: it clears the selection or the drop highlight.
        if (id && !t.Find(id)) return FALSE;
        // The drop highlight is independent of the selection, and moving it sends no notification.
        if (wParam == TVGN_DROPHILITE) {
            if (TTreeItem* o = t.Find(t.dropHilite)) o->state &= ~TVIS_DROPHILITED;
            t.dropHilite = id;
            if (TTreeItem* n = t.Find(id)) n->state |= TVIS_DROPHILITED;
            Invalidate(t);
            return TRUE;
        }
        if (wParam == TVGN_FIRSTVISIBLE) {
            // Opens the parents first, so that the item has a row to scroll to. Near the end of
            // the list the clamping in ScrollTo keeps it from reaching the top.
            EnsureTreeItemVisible(t, id);
            auto rows = VisibleRows(t);
            auto it = std::find(rows.begin(), rows.end(), id);
            if (it != rows.end()) ScrollTo(t, static_cast<int>(it - rows.begin()));
            return TRUE;
        }
        if (!Select(t, id, TVC_UNKNOWN)) return FALSE;
        if (id) EnsureTreeItemVisible(t, id);
        return TRUE;
    }
    case TVM_GETEDITCONTROL: return reinterpret_cast<LRESULT>(t.edit);
    case TVM_GETVISIBLECOUNT: return VisibleCount(t);
    case TVM_HITTEST: {
        auto* info = reinterpret_cast<TVHITTESTINFO*>(lParam);
        if (!info) return 0;
        HitTestTree(t, *info);
        return reinterpret_cast<LRESULT>(info->hItem);
    }
    case TVM_SORTCHILDREN: {
        TItemId id = itemOf(lParam);
        auto* siblings = id ? (t.Find(id) ? &t.Find(id)->children : nullptr) : &t.roots;
        if (!siblings) return FALSE;
        // Sorts one level and leaves the grandchildren alone. Equal labels keep their order.
        std::stable_sort(siblings->begin(), siblings->end(), [&](TItemId a, TItemId b) { return SortBefore(t, a, b); });
        Invalidate(t);
        return TRUE;
    }
    case TVM_ENSUREVISIBLE: EnsureTreeItemVisible(t, itemOf(lParam)); return TRUE;
    case TVM_ENDEDITLABELNOW: {
        if (!t.edit) return FALSE;
        EndTreeEdit(t, wParam != 0);
        return TRUE;
    }
    case TVM_GETITEMHEIGHT: return RowHeight(t);
    case TVM_GETITEMSTATE: {
        TTreeItem* item = t.Find(itemOf(static_cast<LPARAM>(wParam)));
        return item ? static_cast<LRESULT>(item->state & static_cast<UINT>(lParam)) : 0;
    }
    case TVM_GETITEMW: return GetTreeItem(t, reinterpret_cast<TVITEMW*>(lParam));
    case TVM_SETITEMW: {
        auto* in = reinterpret_cast<const TVITEMW*>(lParam);
        TTreeItem* item = in ? t.Find(in->hItem) : nullptr;
        if (!item) return FALSE;
        ApplyTreeItem(*item, *in);
        Invalidate(t);
        return TRUE;
    }
    case TVM_EDITLABELW: return reinterpret_cast<LRESULT>(BeginTreeEdit(t, itemOf(lParam)));
    case WM_SETFONT:
        t.font = reinterpret_cast<HFONT>(wParam);
        Invalidate(t);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(t.font);
    case TVM_SETBKCOLOR: return SetTreeColour(t, t.background, static_cast<COLORREF>(lParam));
    case TVM_SETTEXTCOLOR: return SetTreeColour(t, t.text, static_cast<COLORREF>(lParam));
    case TVM_GETBKCOLOR: return static_cast<LRESULT>(static_cast<LONG>(t.background));
    case TVM_GETTEXTCOLOR: return static_cast<LRESULT>(static_cast<LONG>(t.text));
    // A taller window may force a lower top row. The scroll bars are updated explicitly, because
    // ScrollTo does nothing when the top stays the same.
    case WM_SIZE: ScrollTo(t, t.top); UpdateScrollBar(t); UpdateSidewaysScrollBar(t); return 0;
    case WM_VSCROLL: {
        int shown = std::max(1, VisibleCount(t));
        switch (LOWORD(wParam)) {
        case SB_LINEUP: ScrollTo(t, t.top - 1); break;
        case SB_LINEDOWN: ScrollTo(t, t.top + 1); break;
        case SB_PAGEUP: ScrollTo(t, t.top - shown); break;
        case SB_PAGEDOWN: ScrollTo(t, t.top + shown); break;
        case SB_THUMBTRACK: case SB_THUMBPOSITION: ScrollTo(t, HIWORD(wParam)); break;
        case SB_TOP: ScrollTo(t, 0); break;
        // Deliberately far past the end; ScrollTo clamps it to the last possible top.
        case SB_BOTTOM: ScrollTo(t, 1 << 30); break;
        default: break;
        }
        return 0;
    }
    case WM_HSCROLL: {
        TRect client{};
        GetClientRect(t.hwnd, &client);
        const int page = std::max(1, static_cast<int>(client.Right));
        switch (LOWORD(wParam)) {
        case SB_LINELEFT: ScrollSideways(t, t.left - 8); break;
        case SB_LINERIGHT: ScrollSideways(t, t.left + 8); break;
        case SB_PAGELEFT: ScrollSideways(t, t.left - page); break;
        case SB_PAGERIGHT: ScrollSideways(t, t.left + page); break;
        case SB_THUMBTRACK: case SB_THUMBPOSITION: ScrollSideways(t, HIWORD(wParam)); break;
        case SB_LEFT: ScrollSideways(t, 0); break;
        case SB_RIGHT: ScrollSideways(t, 1 << 30); break;
        default: break;
        }
        UpdateSidewaysScrollBar(t);
        return 0;
    }
    // One notch is 120 and moves three rows: a delta of -240 scrolls down by 6. The division comes
    // first, so less than a whole notch moves nothing.
    case WM_MOUSEWHEEL: ScrollTo(t, t.top - GET_WHEEL_DELTA_WPARAM(wParam) / 120 * 3); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint also marks the window as painted; without it WM_PAINT would keep coming.
        HDC dc = BeginPaint(t.hwnd, &ps);
        Paint(t, dc);
        EndPaint(t.hwnd, &ps);
        return 0;
    }
    case WM_PRINTCLIENT: Paint(t, reinterpret_cast<HDC>(wParam)); return 0;
    case WM_SETFOCUS: {
        t.focused = true;
        NMHDR nm;
        Notify(t, NM_SETFOCUS, nm);
        Invalidate(t);
        return 0;
    }
    case WM_KILLFOCUS: {
        t.focused = false;
        NMHDR nm;
        Notify(t, NM_KILLFOCUS, nm);
        Invalidate(t);
        return 0;
    }
    // Lets the tree receive arrows and letters in a dialog, which would otherwise use them to move
    // between controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN: OnTreeButtonDown(t, mouse, false); return 0;
    case WM_RBUTTONDOWN: OnTreeButtonDown(t, mouse, true); return 0;
    case WM_MOUSEMOVE: OnTreeMouseMove(t, mouse); return 0;
    case WM_MOUSELEAVE: TrackHotItem(t, TPoint{-1, -1}); return 0;
    case WM_LBUTTONUP: OnTreeButtonUp(t, false); return 0;
    case WM_RBUTTONUP: OnTreeButtonUp(t, true); return 0;
    case WM_LBUTTONDBLCLK: {
        NMHDR nm;
        // A nonzero answer from the parent suppresses the toggle. The hit test follows the
        // notification, so it sees the tree as the handler left it.
        if (Notify(t, NM_DBLCLK, nm)) return 0;
        TVHITTESTINFO hit;
        hit.pt = mouse;
        HitTestTree(t, hit);
        // The button is included because the second of two quick presses arrives as a double
        // click, not as a button-down, and should toggle again.
        if (hit.flags & (TVHT_ONITEM | TVHT_ONITEMBUTTON)) Expand(t, reinterpret_cast<TItemId>(hit.hItem), TVE_TOGGLE);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // If another window takes the capture, the release may not arrive here, so the press is
        // dropped.
        if (reinterpret_cast<HWND>(lParam) != t.hwnd) t.pressed = 0;
        return 0;
    case WM_KEYDOWN: OnTreeKeyDown(t, wParam); return 0;
    case WM_CHAR: OnTreeChar(t, wParam); return 0;
    default: handled = false; return 0;
    }
}

LRESULT TreeViewWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The state is made with the window's first messages, so that those that follow find it.
    if (msg == WM_NCCREATE) {
        auto state = std::make_shared<TTreeState>();
        state->hwnd = hwnd;
        TreeStates()[hwnd] = state;
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    if (msg == WM_DESTROY) {
        // Every item is reported as it goes, while the parent can still hear it.
        if (PTreeState t = TreeStateOf(hwnd)) {
            // Copied because the deletions shrink the list. Deleting an item that is being edited
            // also closes its edit box.
            auto roots = t->roots;
            for (TItemId id : roots) DeleteSubtree(*t, id);
        }
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    if (msg == WM_NCDESTROY) {
        // Done here and not at WM_DESTROY, so messages that arrive in between still find their
        // state.
        TreeStates().erase(hwnd);
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    PTreeState t = TreeStateOf(hwnd);  // kept alive while a notification runs
    if (!t) return DefWindowProc(hwnd, msg, wParam, lParam);
    bool handled = true;
    LRESULT result = HandleTreeMessage(*t, msg, wParam, lParam, handled);
    return handled ? result : DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

// Changes t.top alone, without the repaint and scroll bar update that ScrollTo brings.
void TreeViewInternal::ClampTop(TTreeState& t) {
    // The rows on view end at the last row: a top row set while the window was smaller (or
    // before rows went) would leave the rows above it hidden and the window half empty.
    int rows = static_cast<int>(VisibleRows(t).size());
    // With 10 rows, 4 of them fitting, a top of 9 comes back to 6.
    t.top = std::clamp(t.top, 0, std::max(0, rows - std::max(1, VisibleCount(t))));
}

// Fills in the sender and sends the header to the parent, waiting for its answer, so callers can
// keep the structure on the stack. The header must be the first member of any larger structure.
// Without a parent the answer is 0, which means no refusal before a change, but also no acceptance
// of an edited label.
LRESULT TreeViewInternal::Notify(TTreeState& t, UINT code, NMHDR& header) {
    HWND parent = GetParent(t.hwnd);
    if (!parent) return 0;
    header.hwndFrom = t.hwnd;
    header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(t.hwnd));
    header.code = code;
    return SendMessage(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

void RegisterTreeViewClass() {
    WNDCLASSEX wc;
    // CS_DBLCLKS is what makes WM_LBUTTONDBLCLK arrive at all; without it a double click would
    // come as two plain presses.
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = TreeViewWndProc;
    wc.lpszClassName = WC_TREEVIEWW;
    RegisterClassEx(&wc);
}
