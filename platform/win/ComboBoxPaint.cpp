// The combo box's layout and look: a sunken frame round the selection field and, in the
// drop-down styles, the arrow button at its right; the list style draws the selected item in
// the field (highlighted while the box has the focus), or has its owner draw it.

#include "platform/win/ComboBoxInternal.h"

#include "platform/win/DrawControls.h"
#include "platform/win/DrawText.h"
#include "platform/win/Font.h"
#include "platform/win/Gdi.h"
#include "platform/win/ListBox.h"
#include "platform/win/Paint.h"
#include "platform/win/SysColors.h"
#include "platform/win/SysMetrics.h"
#include "platform/win/Text.h"

#include <algorithm>

namespace ComboBoxInternal {

namespace {

// The sunken frame is two pixels; the field keeps one more inside it.
constexpr int ComboFrameWidth = 2;
constexpr int FieldMargin = 3;

TRect ComboClient(const TComboState& s) {
    TRect r;
    GetClientRect(s.hwnd, &r);
    return r;
}

// The frame round the field (the whole box in the drop-down styles).
TRect ComboFrameRect(const TComboState& s) {
    TRect r = ComboClient(s);
    if (s.Simple()) r.Bottom = std::min(r.Bottom, BoxHeight(s));
    return r;
}

// Sets the system colours on dc first, so a parent that answers WM_CTLCOLOREDIT can replace them.
// A disabled box, or one that is not a child, keeps the system colours unasked, and a null answer
// falls back to the system brush.
HBRUSH AskParentForComboColours(TComboState& s, HDC dc) {
    bool enabled = IsWindowEnabled(s.hwnd) != FALSE;
    SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    SetBkColor(dc, GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    HBRUSH brush = nullptr;
    HWND parent = GetParent(s.hwnd);
    if (parent && (GetWindowLong(s.hwnd, GWL_STYLE) & WS_CHILD) && enabled)
        brush = reinterpret_cast<HBRUSH>(
            SendMessage(parent, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(s.hwnd)));
    return brush ? brush : GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE);
}

void DrawOwnerField(TComboState& s, HDC dc, const TRect& field) {
    DRAWITEMSTRUCT dis;
    dis.CtlType = ODT_COMBOBOX;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(s.hwnd));
    int selected = CurSel(s);
    // Without a selection this is -1 cast to unsigned, the usual sign to an owner that there is no
    // item to draw.
    dis.itemID = static_cast<UINT>(selected);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = ODS_COMBOBOXEDIT;
    // While the list is open the highlight shows there, so the field is drawn plain.
    if (s.focused && !s.dropped) dis.itemState |= ODS_SELECTED | ODS_FOCUS;
    if (!IsWindowEnabled(s.hwnd)) dis.itemState |= ODS_DISABLED;
    dis.hwndItem = s.hwnd;
    dis.hDC = dc;
    dis.rcItem = field;
    if (selected >= 0) dis.itemData = static_cast<ULONG_PTR>(ListSend(s, LB_GETITEMDATA, static_cast<WPARAM>(selected)));
    // The owner may change the font, colours or clipping; RestoreDC undoes all of that, together
    // with the clip that holds it to the field.
    int saved = SaveDC(dc);
    IntersectClipRect(dc, field.Left, field.Top, field.Right, field.Bottom);
    if (HWND parent = GetParent(s.hwnd)) SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    RestoreDC(dc, saved);
}

void DrawTextField(TComboState& s, HDC dc, const TRect& field, HBRUSH background) {
    bool highlighted = s.focused && !s.dropped && IsWindowEnabled(s.hwnd);
    // Saved because the highlight replaces the text colour, and put back at the end for whatever
    // is drawn next.
    COLORREF text = GetTextColor(dc), back = GetBkColor(dc);
    if (highlighted) {
        FillRect(dc, &field, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
        FillRect(dc, &field, background);
    }
    int selected = CurSel(s);
    if (selected >= 0) {
        String t = ItemText(s, selected);
        TRect r = field;
        r.Left += 2;
        // DT_NOPREFIX shows an ampersand as it is, so "R&D" does not become an underlined D.
        DrawText(dc, t.c_str(), static_cast<int>(t.size()), &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    if (highlighted) DrawFocusRect(dc, &field);
    SetTextColor(dc, text);
    SetBkColor(dc, back);
}

}  // namespace

// With a box 200 wide, a field height of 18 and a scroll bar width of 17, the button starts at 181
// and the field spans 3 to 180 across and 3 to 21 down.
TRect FieldRect(const TComboState& s) {
    TRect frame = ComboFrameRect(s);
    TRect r = Rect(frame.Left + FieldMargin, frame.Top + FieldMargin, frame.Right - FieldMargin,
                   frame.Top + FieldMargin + s.fieldHeight);
    if (!s.Simple()) r.Right = ButtonRect(s).Left - 1;
    // In a very narrow box the button's left edge can fall before the field's; the width then
    // becomes 0, not negative.
    r.Right = std::max(r.Right, r.Left);
    return r;
}

TRect ButtonRect(const TComboState& s) {
    if (s.Simple()) return TRect{};
    TRect frame = ComboFrameRect(s);
    int width = GetSystemMetrics(SM_CXVSCROLL);
    // The button stops at the left frame when the box is narrower than a scroll bar: 15 wide gives
    // 2 to 13.
    return Rect(std::max(frame.Right - ComboFrameWidth - width, frame.Left + ComboFrameWidth), frame.Top + ComboFrameWidth,
                frame.Right - ComboFrameWidth, frame.Bottom - ComboFrameWidth);
}

void UpdateFieldHeight(TComboState& s) {
    // Falls back to the same stock font as Paint, so the measured height fits the text drawn.
    const TEXTMETRIC tm = MeasureFontMetrics(s.font ? static_cast<HGDIOBJ>(s.font) : GetStockObject(SYSTEM_FONT));
    s.fieldHeight = std::max(static_cast<int>(tm.tmHeight), 1) + 2;
}

// A field height of 18 gives 18 + 2 * 3 = 24.
int BoxHeight(const TComboState& s) { return s.fieldHeight + 2 * FieldMargin; }

// Relies on fieldHeight, so UpdateFieldHeight has to run first after a font change. The simple
// style's list gets the rest of the client area: 150 high with a 24 pixel box leaves it 126. A
// drop-down list is placed by DropDown instead.
void Layout(TComboState& s) {
    TRect field = FieldRect(s);
    if (s.edit) MoveWindow(s.edit, field.Left, field.Top, field.Width(), field.Height(), TRUE);
    if (s.Simple() && s.list) {
        TRect client = ComboClient(s);
        int top = BoxHeight(s);
        MoveWindow(s.list, 0, top, client.Width(), std::max(client.Height() - top, 0), TRUE);
    }
}

void Paint(TComboState& s, HDC dc) {
    // Comes first because the colours it leaves on dc are the ones DrawTextField draws with.
    HBRUSH background = AskParentForComboColours(s, dc);
    HGDIOBJ oldFont = SelectObject(dc, s.font ? static_cast<HGDIOBJ>(s.font) : GetStockObject(SYSTEM_FONT));
    SetBkMode(dc, TRANSPARENT);
    TRect frame = ComboFrameRect(s);
    FillRect(dc, &frame, background);
    TRect edge = frame;
    DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
    if (!s.Simple()) {
        TRect button = ButtonRect(s);
        UINT state = DFCS_SCROLLCOMBOBOX;
        if (s.buttonPressed) state |= DFCS_PUSHED | DFCS_FLAT;
        if (!IsWindowEnabled(s.hwnd)) state |= DFCS_INACTIVE;
        DrawFrameControl(dc, &button, DFC_SCROLL, state);
    }
    // The editable styles have an edit child that paints its own text, so nothing is drawn in the
    // field for them.
    if (s.DropList()) {
        TRect field = FieldRect(s);
        if (s.OwnerDraw()) DrawOwnerField(s, dc, field);
        else DrawTextField(s, dc, field, background);
    }
    // A font still selected into a device context cannot be deleted properly, so the old one goes
    // back.
    SelectObject(dc, oldFont);
}

}  // namespace ComboBoxInternal
