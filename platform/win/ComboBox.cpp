// The combo box's window procedure: creation of its edit and list, the CB_* messages (most
// of them the list's LB_* messages under another number), its text, and the owner-draw and
// colour messages of its parts passed on to its parent in the box's name.

#include "platform/win/ComboBoxInternal.h"

#include "platform/win/ControlsInternal.h"
#include "platform/win/Cursors.h"
#include "platform/win/Edit.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/ListBoxInternal.h"
#include "platform/win/Paint.h"
#include "platform/win/ScrollInfo.h"

#include <algorithm>
#include <unordered_map>

using namespace ComboBoxInternal;

namespace {

// Runs a combo box as a window over a list box and, for the editable styles, an edit. Its state is
// made at WM_NCCREATE and kept in a table by window until WM_NCDESTROY; the window procedure looks
// it up there. CB_* messages go largely to the list, and text goes to the edit or comes from the
// selected item. What the parts report returns through WM_COMMAND and the edit's subclass
// procedure, which bring the field up to date and notify the parent.
std::unordered_map<HWND, PComboState>& ComboStates() {
    static auto& states = *new std::unordered_map<HWND, PComboState>;  // never destroyed: exit handlers may still use it
    return states;
}

using ControlsInternal::Signed;

}  // namespace

namespace ComboBoxInternal {

// The answer is a shared pointer, so a caller that holds it keeps the state valid even if the
// window is destroyed and its entry erased meanwhile.
PComboState ComboStateOf(HWND hwnd) {
    auto it = ComboStates().find(hwnd);
    return it == ComboStates().end() ? nullptr : it->second;
}

PComboState ComboOfChild(HWND child) {
    // The edit and a simple box's list are found through their parent; comparing the handles
    // rejects a window that is neither of them.
    if (PComboState s = ComboStateOf(GetParent(child)); s && (s->edit == child || s->list == child)) return s;
    // A popup list's parent is the box's form; the list itself knows its box.
    if (auto list = ListBoxInternal::ListBoxStateOf(child))
        if (PComboState s = ComboStateOf(list->owner); s && s->list == child) return s;
    return nullptr;
}

void Notify(TComboState& s, WORD code) {
    HWND parent = GetParent(s.hwnd);
    // Without WS_CHILD nothing is sent, because GetParent may then answer an owner window, which
    // did not ask for this control's notifications.
    if (parent && (GetWindowLong(s.hwnd, GWL_STYLE) & WS_CHILD))
        SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(s.hwnd), code), reinterpret_cast<LPARAM>(s.hwnd));
}

LRESULT ListSend(const TComboState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The list is null before creation and again once WM_DESTROY has let it go. CB_ERR and LB_ERR
    // are both -1, so callers test for a negative answer in either case.
    return s.list ? SendMessage(s.list, msg, wParam, lParam) : CB_ERR;
}

int CurSel(const TComboState& s) { return static_cast<int>(ListSend(s, LB_GETCURSEL)); }

String ItemText(const TComboState& s, int index) {
    LRESULT length = ListSend(s, LB_GETTEXTLEN, static_cast<WPARAM>(index));
    // An owner-drawn list without strings answers LB_GETTEXT with the item's data value, not
    // characters, so such an item counts as empty text.
    if (length < 0 || !s.HasStrings()) return String();
    // The extra character is room for the terminator that LB_GETTEXT writes, and the resize below
    // removes it. For "abc" the length is 3, the buffer 4 and the result 3 again; an error of -1
    // is clamped to 0 and gives empty text.
    String text(static_cast<std::size_t>(length) + 1, u'\0');
    LRESULT got = ListSend(s, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(std::clamp<LRESULT>(got, 0, length)));
    return text;
}

void SetEditText(TComboState& s, const String& text) {
    if (!s.edit) return;
    // While this is set, OnPartCommand ignores EN_UPDATE and EN_CHANGE, so text the box writes
    // itself is not taken for typing.
    s.settingText = true;
    SetWindowText(s.edit, text.c_str());
    s.settingText = false;
    // With the focus in the edit the whole text is selected, so the next typed character replaces
    // it.
    if (GetFocus() == s.edit) SendMessage(s.edit, EM_SETSEL, 0, -1);
}

String EditText(const TComboState& s) {
    if (!s.edit) return String();
    int length = GetWindowTextLength(s.edit);
    String text(static_cast<std::size_t>(length) + 1, u'\0');
    int got = GetWindowText(s.edit, text.data(), length + 1);
    // The text is cut to what was really copied, which also removes the terminator's place.
    text.resize(static_cast<std::size_t>(std::clamp(got, 0, length)));
    return text;
}

void SelectionChangedByUser(TComboState& s, int index) {
    // The field is brought up to date before the parent hears of the change, so a CBN_SELCHANGE
    // handler that reads the text gets the new item. A negative index empties the edit. The list's
    // own selection is taken as already made.
    if (s.edit) SetEditText(s, index >= 0 ? ItemText(s, index) : String());
    else InvalidateRect(s.hwnd, nullptr, FALSE);
    Notify(s, CBN_SELCHANGE);
}

}  // namespace ComboBoxInternal

namespace {

// ---- Creation

DWORD ListStyle(const TComboState& s) {
    // LBS_NOTIFY is what makes the list send LBN_SELCHANGE, on which OnPartCommand depends.
    DWORD style = WS_VSCROLL | WS_BORDER | LBS_NOTIFY | LBS_COMBOBOX | LBS_NOINTEGRALHEIGHT;
    if (s.style & CBS_OWNERDRAWFIXED) style |= LBS_OWNERDRAWFIXED;
    if (s.style & CBS_OWNERDRAWVARIABLE) style |= LBS_OWNERDRAWVARIABLE;
    if (s.style & CBS_HASSTRINGS) style |= LBS_HASSTRINGS;
    if (s.style & CBS_SORT) style |= LBS_SORT;
    if (s.style & CBS_DISABLENOSCROLL) style |= LBS_DISABLENOSCROLL;
    // A simple box shows its list inside itself from the start. The other styles get a popup
    // without WS_VISIBLE, which stays hidden until dropped and can reach beyond the form's edges.
    style |= s.Simple() ? WS_CHILD | WS_VISIBLE : WS_POPUP;
    return style;
}

DWORD EditStyle(const TComboState& s) {
    DWORD style = WS_CHILD | WS_VISIBLE | ES_LEFT | ES_NOHIDESEL;
    if (s.style & CBS_AUTOHSCROLL) style |= ES_AUTOHSCROLL;
    if (s.style & CBS_OEMCONVERT) style |= ES_OEMCONVERT;
    if (s.style & CBS_UPPERCASE) style |= ES_UPPERCASE;
    if (s.style & CBS_LOWERCASE) style |= ES_LOWERCASE;
    // WM_ENABLE passes later changes on to the edit; the state at creation has to come from the
    // style.
    if (s.style & WS_DISABLED) style |= WS_DISABLED;
    return style;
}

LRESULT EditSubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The drop-down styles are as high as their field (WM_WINDOWPOSCHANGING keeps them so).
void FitHeight(TComboState& s) {
    // A simple box contains its list, so it keeps the height it was given.
    if (s.Simple()) return;
    TRect r;
    GetWindowRect(s.hwnd, &r);
    // Nothing is moved when the height already fits, so this may follow any change of font or
    // field height.
    if (r.Height() != BoxHeight(s))
        SetWindowPos(s.hwnd, nullptr, 0, 0, r.Width(), BoxHeight(s), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT SetComboText(TComboState& s, const Char* text);

// FALSE becomes -1 as the answer to WM_CREATE, which makes the creation of the box fail. The parts
// are created with no size and placed by Layout once they exist. The initial text comes last,
// since SetComboText searches the list and writes to the edit.
BOOL OnComboCreate(TComboState& s, const CREATESTRUCT* cs) {
    s.style = static_cast<DWORD>(GetWindowLong(s.hwnd, GWL_STYLE));
    // A list without strings could not match typed text: the editable styles keep strings.
    if (s.HasEdit() && s.OwnerDraw()) s.style |= CBS_HASSTRINGS;
    UpdateFieldHeight(s);
    DWORD listEx = s.Simple() ? 0 : WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
    HWND listParent = s.hwnd;
    // The menu argument is a child's id but a popup's menu, so a popup list passes null there. The
    // box's own window goes along as the creation parameter.
    s.list = CreateWindowEx(listEx, u"ComboLBox", u"", ListStyle(s), 0, 0, 0, 0, listParent,
                            s.Simple() ? reinterpret_cast<HMENU>(NativeUInt(ComboListId)) : nullptr, nullptr, s.hwnd);
    if (!s.list) return FALSE;
    if (s.HasEdit()) {
        s.edit = CreateWindowEx(0, u"Edit", u"", EditStyle(s), 0, 0, 0, 0, s.hwnd,
                                reinterpret_cast<HMENU>(NativeUInt(ComboEditId)), nullptr, nullptr);
        if (!s.edit) return FALSE;
        // Until this assignment is done editProc is null, and EditSubclassProc uses EditWndProc
        // for a message that arrives in between.
        s.editProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtr(s.edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditSubclassProc)));
    }
    FitHeight(s);
    Layout(s);
    // The window's name is the edit's first text.
    if (s.edit && cs && cs->lpszName && *cs->lpszName) SetComboText(s, cs->lpszName);
    return TRUE;
}

// ---- Messages of the parts passed on in the box's name

void ForwardItemMessage(TComboState& s, UINT msg, LPARAM lParam) {
    HWND parent = GetParent(s.hwnd);
    if (!parent || !lParam) return;
    UINT id = static_cast<UINT>(GetDlgCtrlID(s.hwnd));
    // The structure is changed in place, so the parent sees a combo box with the box's id instead
    // of the list. MEASUREITEMSTRUCT has no window field, so there the type and id are enough.
    switch (msg) {
    case WM_MEASUREITEM: {
        auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        mis->CtlType = ODT_COMBOBOX;
        mis->CtlID = id;
        break;
    }
    case WM_DRAWITEM: {
        auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        dis->CtlType = ODT_COMBOBOX;
        dis->CtlID = id;
        dis->hwndItem = s.hwnd;
        break;
    }
    case WM_DELETEITEM: {
        auto* dis = reinterpret_cast<DELETEITEMSTRUCT*>(lParam);
        dis->CtlType = ODT_COMBOBOX;
        dis->CtlID = id;
        dis->hwndItem = s.hwnd;
        break;
    }
    case WM_COMPAREITEM: {
        auto* cis = reinterpret_cast<COMPAREITEMSTRUCT*>(lParam);
        cis->CtlType = ODT_COMBOBOX;
        cis->CtlID = id;
        cis->hwndItem = s.hwnd;
        break;
    }
    default: return;
    }
}

LRESULT PassItemMessage(TComboState& s, UINT msg, LPARAM lParam) {
    ForwardItemMessage(s, msg, lParam);
    HWND parent = GetParent(s.hwnd);
    if (!parent || !lParam) return 0;
    // The parent gets the same structure the list sent, so a height it fills in for WM_MEASUREITEM
    // reaches the list directly. Its result goes back too, as WM_COMPAREITEM needs it for the
    // order of two items.
    return SendMessage(parent, msg, static_cast<WPARAM>(GetDlgCtrlID(s.hwnd)), lParam);
}

// The parent colours the parts as it colours the box.
LRESULT PassColourMessage(TComboState& s, UINT msg, WPARAM wParam) {
    HWND parent = GetParent(s.hwnd);
    if (!parent || !(GetWindowLong(s.hwnd, GWL_STYLE) & WS_CHILD)) return 0;
    // wParam remains the part's device context, so text colours the parent sets there take effect
    // in the part, while lParam names the box. The answer is the background brush.
    return SendMessage(parent, msg, wParam, reinterpret_cast<LPARAM>(s.hwnd));
}

void OnPartCommand(TComboState& s, WPARAM wParam, LPARAM lParam) {
    auto from = reinterpret_cast<HWND>(lParam);
    WORD code = HIWORD(wParam);
    if (from && from == s.list) {
        if (code != LBN_SELCHANGE) return;
        // Keys and type-ahead moved the list's selection.
        if (s.dropped) {
            // While the list is down, moving through it is not yet a choice: the edit follows the
            // highlight, but no CBN_SELCHANGE is sent from here.
            if (s.edit) SetEditText(s, ItemText(s, CurSel(s)));
        } else {
            // With no list dropped, as in a simple box, the move counts as the user's choice at
            // once.
            SelectionChangedByUser(s, CurSel(s));
        }
        return;
    }
    if (from && from == s.edit) {
        switch (code) {
        case EN_UPDATE:
            if (!s.settingText) Notify(s, CBN_EDITUPDATE);
            break;
        case EN_CHANGE:
            if (!s.settingText) OnEditChanged(s);
            break;
        case EN_SETFOCUS: FocusArrived(s); break;
        case EN_ERRSPACE: Notify(s, CBN_ERRSPACE); break;
        default: break;
        }
    }
}

// ---- Text

LRESULT GetComboText(const TComboState& s, int size, Char* out) {
    if (s.edit) return SendMessage(s.edit, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(out));
    if (!out || size <= 0) return 0;
    String text = CurSel(s) >= 0 ? ItemText(s, CurSel(s)) : String();
    // The size includes the terminator. With a size of 4 and the item "Apple", n is 3, "App" is
    // copied and 3 is answered.
    auto n = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::copy_n(text.begin(), n, out);
    out[n] = 0;
    return static_cast<LRESULT>(n);
}

LRESULT GetComboTextLength(const TComboState& s) {
    if (s.edit) return GetWindowTextLength(s.edit);
    // Measured on the same text GetComboText copies, so no selection and an item without strings
    // both give 0.
    return static_cast<LRESULT>(CurSel(s) >= 0 ? ItemText(s, CurSel(s)).size() : 0);
}

// The list selects the item of that text exactly; the list style refuses other text.
LRESULT SetComboText(TComboState& s, const Char* text) {
    String value = text ? String(text) : String();
    // The -1 in wParam starts the search at the first item. Empty text is not searched for: found
    // stays -1, which clears the selection when passed to LB_SETCURSEL.
    int found = value.empty() ? -1
                              : static_cast<int>(ListSend(s, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                          reinterpret_cast<LPARAM>(value.c_str())));
    if (!s.edit) {
        // Refused before anything is changed, so the earlier selection stays.
        if (found < 0 && !value.empty()) return CB_ERR;
        ListSend(s, LB_SETCURSEL, static_cast<WPARAM>(found));
        InvalidateRect(s.hwnd, nullptr, FALSE);
        return TRUE;
    }
    // An edit accepts text that matches no item; found is then -1 and the list is left without a
    // selection.
    ListSend(s, LB_SETCURSEL, static_cast<WPARAM>(found));
    SetEditText(s, value);
    return TRUE;
}

// ---- CB_* messages

LRESULT SetComboCurSel(TComboState& s, int index) {
    // Unlike SelectionChangedByUser this sends no CBN_SELCHANGE, as the change was asked for by a
    // message and not made by the user.
    LRESULT result = ListSend(s, LB_SETCURSEL, static_cast<WPARAM>(index));
    // The selection is read back instead of relying on the index, so the field shows what the list
    // really holds even if it refused the request.
    int selected = CurSel(s);
    if (s.edit) SetEditText(s, selected >= 0 ? ItemText(s, selected) : String());
    else InvalidateRect(s.hwnd, nullptr, FALSE);
    // Clearing with -1 succeeds and still answers CB_ERR, so a caller cannot tell it from a
    // failure by the result.
    return index == -1 ? CB_ERR : result;
}

LRESULT DeleteString(TComboState& s, int index) {
    // This has to be read before the deletion; afterwards the list cannot tell whether the removed
    // item was the selected one. With item 2 selected, deleting 2 clears the field and deleting 0
    // leaves it.
    int before = CurSel(s);
    LRESULT result = ListSend(s, LB_DELETESTRING, static_cast<WPARAM>(index));
    // The test of the result matters for index -1: with nothing selected, before is -1 as well,
    // and a refused deletion must not wipe text typed into the edit.
    if (result >= 0 && before == index) {
        if (s.edit) SetEditText(s, String());
        InvalidateRect(s.hwnd, nullptr, FALSE);
    }
    return result;
}

LRESULT EditSelection(const TComboState& s, WPARAM wParam, LPARAM lParam) {
    if (!s.edit) return CB_ERR;
    DWORD start = 0, end = 0;
    SendMessage(s.edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // Either pointer may be null when the caller wants just the packed result.
    if (wParam) *reinterpret_cast<DWORD*>(wParam) = start;
    if (lParam) *reinterpret_cast<DWORD*>(lParam) = end;
    // The packed result has 16 bits for each end, so larger positions are capped: a start of 70000
    // is stored in full through the pointer but answered here as 65535.
    return MAKELRESULT(static_cast<int>(std::min<DWORD>(start, 0xFFFF)), static_cast<int>(std::min<DWORD>(end, 0xFFFF)));
}

LRESULT SetEditSelection(const TComboState& s, LPARAM lParam) {
    if (!s.edit) return CB_ERR;
    // Both halves are read as signed, so 0xFFFF means -1, and the sign is kept when they are
    // widened below. An lParam of 0xFFFF0000 gives start 0 and end -1, which selects the whole
    // text.
    auto start = static_cast<SHORT>(LOWORD(static_cast<NativeUInt>(lParam)));
    auto end = static_cast<SHORT>(HIWORD(static_cast<NativeUInt>(lParam)));
    SendMessage(s.edit, EM_SETSEL, static_cast<WPARAM>(static_cast<NativeInt>(start)),
                static_cast<LPARAM>(static_cast<NativeInt>(end)));
    return TRUE;
}

LRESULT SetItemHeight(TComboState& s, int index, LPARAM lParam) {
    int height = LOWORD(static_cast<NativeUInt>(lParam));
    // Heights from 1 to 255 are accepted, for the field and the items alike.
    if (height <= 0 || height > 255) return CB_ERR;
    // Index -1 means the field and not an item. The box is refitted before Layout, so the parts
    // are placed in its final size.
    if (index == -1) {
        s.fieldHeight = height;
        FitHeight(s);
        Layout(s);
        InvalidateRect(s.hwnd, nullptr, TRUE);
        return CB_OKAY;
    }
    return ListSend(s, LB_SETITEMHEIGHT, static_cast<WPARAM>(index), lParam) == LB_ERR ? CB_ERR : CB_OKAY;
}

LRESULT FillInfo(const TComboState& s, COMBOBOXINFO* info) {
    // The size must match exactly; a caller that has not filled in cbSize gets FALSE and an
    // untouched structure.
    if (!info || info->cbSize != sizeof(COMBOBOXINFO)) return FALSE;
    info->rcItem = FieldRect(s);
    info->rcButton = ButtonRect(s);
    info->stateButton = s.Simple() ? STATE_SYSTEM_INVISIBLE : (s.buttonPressed ? STATE_SYSTEM_PRESSED : 0);
    info->hwndCombo = s.hwnd;
    info->hwndItem = s.edit ? s.edit : s.hwnd;
    info->hwndList = s.list;
    return TRUE;
}

LRESULT HandleComboMessage(TComboState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Several messages use -1 in wParam for "none" or "the field", hence a signed copy beside the
    // raw value that is passed on to the list.
    int index = Signed(wParam);
    switch (msg) {
    case CB_GETEDITSEL: return EditSelection(s, wParam, lParam);
    case CB_LIMITTEXT:
        if (!s.edit) return CB_ERR;
        SendMessage(s.edit, EM_LIMITTEXT, wParam, 0);
        return TRUE;
    case CB_SETEDITSEL: return SetEditSelection(s, lParam);
    case CB_ADDSTRING: return ListSend(s, LB_ADDSTRING, 0, lParam);
    case CB_DELETESTRING: return DeleteString(s, index);
    case CB_DIR: return ListSend(s, LB_DIR, wParam, lParam);
    case CB_GETCOUNT: return ListSend(s, LB_GETCOUNT);
    case CB_GETCURSEL: return CurSel(s);
    case CB_GETLBTEXT: return ListSend(s, LB_GETTEXT, wParam, lParam);
    case CB_GETLBTEXTLEN: return ListSend(s, LB_GETTEXTLEN, wParam);
    case CB_INSERTSTRING: return ListSend(s, LB_INSERTSTRING, wParam, lParam);
    case CB_RESETCONTENT:
        ListSend(s, LB_RESETCONTENT);
        if (s.edit) SetEditText(s, String());
        InvalidateRect(s.hwnd, nullptr, FALSE);
        return CB_OKAY;
    case CB_FINDSTRING: return ListSend(s, LB_FINDSTRING, wParam, lParam);
    case CB_FINDSTRINGEXACT: return ListSend(s, LB_FINDSTRINGEXACT, wParam, lParam);
    case CB_SELECTSTRING: {
        // Null is refused where the items are strings. Without strings lParam is an item's value,
        // for which 0 is legitimate.
        if (!lParam && s.HasStrings()) return CB_ERR;
        // The beginning of an item is enough, searching from the one after wParam: "Ap" finds
        // "Apple".
        LRESULT found = ListSend(s, LB_FINDSTRING, wParam, lParam);
        if (found < 0) return CB_ERR;
        return SetComboCurSel(s, static_cast<int>(found));
    }
    case CB_SETCURSEL: return SetComboCurSel(s, index);
    case CB_SHOWDROPDOWN:
        // Asking for the state the box is already in does nothing. Closing here gives Hide as the
        // reason, whereas disabling the box and WM_CANCELMODE give Cancel.
        if (wParam && !s.dropped) DropDown(s);
        else if (!wParam && s.dropped) CloseUp(s, TCloseReason::Hide);
        return TRUE;
    case CB_GETITEMDATA: return ListSend(s, LB_GETITEMDATA, wParam);
    case CB_SETITEMDATA: return ListSend(s, LB_SETITEMDATA, wParam, lParam);
    case CB_GETDROPPEDCONTROLRECT:
        if (!lParam) return CB_ERR;
        *reinterpret_cast<TRect*>(lParam) = DroppedRect(s);
        return TRUE;
    case CB_SETITEMHEIGHT: return SetItemHeight(s, index, lParam);
    case CB_GETITEMHEIGHT:
        if (index == -1) return s.fieldHeight;
        return ListSend(s, LB_GETITEMHEIGHT, wParam);
    case CB_SETEXTENDEDUI:
        if (s.Simple()) return CB_ERR;
        s.extendedUI = wParam != 0;
        return CB_OKAY;
    case CB_GETEXTENDEDUI: return s.extendedUI ? TRUE : FALSE;
    case CB_GETDROPPEDSTATE: return s.dropped ? TRUE : FALSE;
    case CB_SETLOCALE: return ListSend(s, LB_SETLOCALE, wParam);
    case CB_GETLOCALE: return ListSend(s, LB_GETLOCALE);
    case CB_GETTOPINDEX: return ListSend(s, LB_GETTOPINDEX);
    case CB_SETTOPINDEX: return ListSend(s, LB_SETTOPINDEX, wParam);
    case CB_GETHORIZONTALEXTENT: return ListSend(s, LB_GETHORIZONTALEXTENT);
    case CB_SETHORIZONTALEXTENT: return ListSend(s, LB_SETHORIZONTALEXTENT, wParam);
    case CB_GETDROPPEDWIDTH: return DroppedRect(s).Width();
    case CB_SETDROPPEDWIDTH:
        if (index < 0) return CB_ERR;
        // The answer is the width DroppedRect works out with this value, not the stored number
        // itself.
        s.droppedWidth = index;
        return DroppedRect(s).Width();
    case CB_INITSTORAGE: return ListSend(s, LB_INITSTORAGE, wParam, lParam);
    case CB_GETCOMBOBOXINFO: return FillInfo(s, reinterpret_cast<COMBOBOXINFO*>(lParam));
    case CB_SETMINVISIBLE:
        if (index <= 0) return FALSE;
        s.minVisible = index;
        return TRUE;
    case CB_GETMINVISIBLE: return s.minVisible;
    default: return CB_ERR;
    }
}

LRESULT HandleComboWindowMessage(TComboState& s, UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    // The caller sets handled to true beforehand. A case that clears it has its result ignored and
    // the message goes on to DefWindowProc, so it can do its part and still get the default
    // treatment.
    switch (msg) {
    case WM_CREATE: return OnComboCreate(s, reinterpret_cast<const CREATESTRUCT*>(lParam)) ? 0 : -1;
    case WM_SETFONT:
        // A new font can change the field's height, so the box is refitted and laid out again even
        // when the low word of lParam asks for no repaint.
        s.font = reinterpret_cast<HFONT>(wParam);
        if (s.edit) SendMessage(s.edit, WM_SETFONT, wParam, lParam);
        ListSend(s, WM_SETFONT, wParam, lParam);
        UpdateFieldHeight(s);
        FitHeight(s);
        Layout(s);
        if (LOWORD(lParam)) InvalidateRect(s.hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s.font);
    case WM_WINDOWPOSCHANGING: {
        // The drop-down styles are as high as their field; the list has a height of its own.
        auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
        // SWP_NOSIZE means cy is not in use, so it is left as it is.
        if (pos && !s.Simple() && !(pos->flags & SWP_NOSIZE)) pos->cy = BoxHeight(s);
        handled = false;
        return 0;
    }
    case WM_SIZE:
        Layout(s);
        InvalidateRect(s.hwnd, nullptr, TRUE);
        return 0;
    case WM_SETTEXT: return SetComboText(s, reinterpret_cast<const Char*>(lParam));
    case WM_GETTEXT: return GetComboText(s, Signed(wParam), reinterpret_cast<Char*>(lParam));
    case WM_GETTEXTLENGTH: return GetComboTextLength(s);
    case WM_ENABLE:
        if (s.edit) EnableWindow(s.edit, wParam ? TRUE : FALSE);
        // A simple box's list is on view and is disabled with the box; a dropped popup list is
        // closed instead.
        if (s.Simple()) EnableWindow(s.list, wParam ? TRUE : FALSE);
        if (!wParam && s.dropped) CloseUp(s, TCloseReason::Cancel);
        InvalidateRect(s.hwnd, nullptr, TRUE);
        return 0;
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
        // While the list is open Enter and Escape are the box's.
        if (s.dropped) code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_SETFOCUS:
        if (s.edit) {
            // FocusArrived is not called here: the edit's EN_SETFOCUS leads to it through
            // OnPartCommand.
            SetFocus(s.edit);
            SendMessage(s.edit, EM_SETSEL, 0, -1);
        } else {
            FocusArrived(s);
        }
        return 0;
    case WM_KILLFOCUS:
        // A box with an edit loses the focus merely by handing it to that edit; EditSubclassProc
        // reports when it really leaves.
        if (!s.edit) FocusLeft(s, reinterpret_cast<HWND>(wParam));
        return 0;
    case WM_CANCELMODE:
        if (s.dropped) CloseUp(s, TCloseReason::Cancel);
        return 0;
    // TRUE says the background is done, which leaves the drawing to Paint.
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // A device context in wParam is drawn on directly. BeginPaint and EndPaint belong
        // together, so both are left out then.
        HDC dc = wParam ? reinterpret_cast<HDC>(wParam) : BeginPaint(s.hwnd, &ps);
        Paint(s, dc);
        if (!wParam) EndPaint(s.hwnd, &ps);
        return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (OnKeyDown(s, static_cast<WORD>(wParam), msg == WM_SYSKEYDOWN)) return 0;
        // An unused WM_KEYDOWN ends here, but an unused WM_SYSKEYDOWN must reach DefWindowProc,
        // which turns keys such as Alt+F4 into system commands.
        handled = msg == WM_KEYDOWN;
        return 0;
    case WM_CHAR: OnChar(s, static_cast<Char>(wParam)); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: OnButtonDown(s, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
    case WM_LBUTTONUP: OnButtonUp(s, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
    case WM_MOUSEWHEEL:
        if (!s.dropped) {
            // With the list closed the wheel acts as an arrow key, one press for each message
            // whatever the size of the delta.
            WORD key = GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? VK_UP : VK_DOWN;
            OnKeyDown(s, key, false);
        } else {
            ListSend(s, WM_MOUSEWHEEL, wParam, lParam);
        }
        return 0;
    case WM_COMMAND: OnPartCommand(s, wParam, lParam); return 0;
    case WM_MEASUREITEM:
    case WM_DRAWITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM: return PassItemMessage(s, msg, lParam);
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: return PassColourMessage(s, msg, wParam);
    default: break;
    }
    handled = false;
    return 0;
}

LRESULT EditSubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    PComboState s = ComboOfChild(hwnd);
    // An edit that its box does not know, or no longer knows, gets the default treatment.
    if (!s || s->edit != hwnd) return DefWindowProc(hwnd, msg, wParam, lParam);
    WNDPROC base = s->editProc ? s->editProc : EditWndProc;
    switch (msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // Keys the box uses for itself do not reach the edit.
        if (OnKeyDown(*s, static_cast<WORD>(wParam), msg == WM_SYSKEYDOWN)) return 0;
        break;
    case WM_KILLFOCUS: {
        // The edit finishes its own loss of focus first; its result is kept because FocusLeft
        // still has to run.
        LRESULT result = CallWindowProc(base, hwnd, msg, wParam, lParam);
        FocusLeft(*s, reinterpret_cast<HWND>(wParam));
        return result;
    }
    // Both characters are held back even when no list is open.
    case WM_CHAR:
        // Enter and Escape that closed the list do not reach the edit as characters.
        if (wParam == u'\r' || wParam == 0x1B) return 0;
        break;
    case WM_GETDLGCODE: {
        LRESULT code = CallWindowProc(base, hwnd, msg, wParam, lParam);
        // The focus is in the edit here, so a dialog asks the edit and not the box; the claim on
        // Enter and Escape has to be added to its answer as well.
        if (s->dropped) code |= DLGC_WANTMESSAGE;
        return code;
    }
    default: break;
    }
    return CallWindowProc(base, hwnd, msg, wParam, lParam);
}

}  // namespace

BOOL GetComboBoxInfo(HWND hwnd, COMBOBOXINFO* info) {
    PComboState s = ComboStateOf(hwnd);
    // A window that is not a combo box sets the last error; a wrong cbSize also gives FALSE but
    // sets none.
    if (!s) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return static_cast<BOOL>(FillInfo(*s, info));
}

void RegisterComboBoxClass() {
    WNDCLASSEX wc;
    // CS_DBLCLKS is needed for WM_LBUTTONDBLCLK, which is treated as another press, so fast
    // clicking loses none.
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ComboBoxWndProc;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = u"ComboBox";
    RegisterClassEx(&wc);
}

LRESULT ComboBoxWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The state is made this early so that it exists when WM_CREATE builds the parts.
    if (msg == WM_NCCREATE) {
        auto s = std::make_shared<TComboState>();
        s->hwnd = hwnd;
        s->style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
        ComboStates()[hwnd] = s;
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    if (msg == WM_NCDESTROY) {
        // This drops the table's reference; a call still running for the same box holds its own
        // until it returns.
        ComboStates().erase(hwnd);
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    PComboState s = ComboStateOf(hwnd);  // kept alive while a notification runs
    if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
    if (msg == WM_DESTROY) {
        // The popup list is the form's, not the box's: it goes with the box.
        if (s->list && !s->Simple()) {
            HWND list = s->list;
            if (GetCapture() == list) ReleaseCapture();
            // The state is cleared before DestroyWindow because the dying list can send messages
            // back to the box, and ListSend must then find no list.
            s->dropped = false;
            s->list = nullptr;
            DestroyWindow(list);
        }
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    // The message numbers up to CB_GETCOMBOBOXINFO form one range; the two minimum-visible
    // messages lie outside it and are tested on their own.
    if (msg >= CB_GETEDITSEL && msg <= CB_GETCOMBOBOXINFO) return HandleComboMessage(*s, msg, wParam, lParam);
    if (msg == CB_SETMINVISIBLE || msg == CB_GETMINVISIBLE) return HandleComboMessage(*s, msg, wParam, lParam);
    bool handled = true;
    LRESULT result = HandleComboWindowMessage(*s, msg, wParam, lParam, handled);
    return handled ? result : DefWindowProc(hwnd, msg, wParam, lParam);
}
