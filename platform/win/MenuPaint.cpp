// The open menu's layout and classic look: a raised frame, rows of a check column, the label
// with its underlined mnemonic, the shortcut text aligned right and an arrow for submenus;
// etched separators; the highlighted row in the selection colours. Owner-drawn rows are
// measured and drawn by the owner window.

#include "platform/win/MenusInternal.h"

#include "platform/win/Cursors.h"
#include "platform/win/DrawControls.h"
#include "platform/win/DrawText.h"
#include "platform/win/Font.h"
#include "platform/win/Gdi.h"
#include "platform/win/GdiShapes.h"
#include "platform/win/Paint.h"
#include "platform/win/SysColors.h"
#include "platform/win/SysMetrics.h"

#include <algorithm>

namespace MenuInternal {

namespace {

// The border that MeasureLevel leaves around the rows inside the client area. PlaceSubmenu in
// MenuTrack.cpp offsets by a literal 3 to match it, so the two have to change together.
constexpr int Frame = 3;
constexpr int SeparatorHeight = 9;
constexpr int ShortcutGap = 16;

// Used both when measuring and when drawing, as is ArrowColumn. If the two sides used different
// widths, labels and shortcuts would no longer fit the space reserved for them.
int CheckColumn() { return GetSystemMetrics(SM_CXMENUCHECK) + 6; }
int ArrowColumn() { return GetSystemMetrics(SM_CXMENUCHECK) + 4; }

// Created at the first call and kept for the life of the process, so a later change of the
// system's menu font does not show. Callers select it but must not delete it.
HFONT MenuFont() {
    static HFONT font = [] {
        NONCLIENTMETRICS metrics;
        metrics.cbSize = sizeof(metrics);
        SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
        return CreateFontIndirect(&metrics.lfMenuFont);
    }();
    return font;
}

// DT_CALCRECT makes DrawText grow the empty rectangle to the text instead of drawing. The prefix
// flag has to match the one used for drawing: labels are measured without DT_NOPREFIX, so the
// ampersand of a mnemonic takes no width, and shortcuts with it.
TSize TextSize(HDC dc, const String& text, UINT flags = 0) {
    TRect r{};
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_SINGLELINE | DT_CALCRECT | flags);
    return {r.Width(), r.Height()};
}

void SendToOwner(HWND owner, UINT msg, LPARAM record) {
    if (owner && IsWindow(owner)) SendMessage(owner, msg, 0, record);
}

// A tick of two strokes, or a round bullet for radio items.
void DrawCheck(HDC dc, const TRect& column, bool radio, COLORREF colour) {
    // With a centre of (10, 10) the tick fills columns 7 to 9 with tops at 9, 10 and 11, then
    // columns 10 to 13 with tops at 11, 10, 9 and 8, so the strokes meet at the lowest point.
    int cx = (column.Left + column.Right) / 2, cy = (column.Top + column.Bottom) / 2;
    HBRUSH brush = CreateSolidBrush(colour);
    if (radio) {
        HPEN pen = CreatePen(PS_SOLID, 1, colour);
        HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, brush);
        Ellipse(dc, cx - 3, cy - 3, cx + 3, cy + 3);
        // The old objects go back first, because GDI does not properly delete a pen or brush that
        // is still selected into a device context.
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        DeleteObject(pen);
    } else {
        // Three pixels thick: down-right from the left, then up-right.
        for (int i = 0; i < 3; ++i) {
            TRect a = Rect(cx - 3 + i, cy - 1 + i, cx - 2 + i, cy + 2 + i);
            FillRect(dc, &a, brush);
        }
        for (int i = 0; i < 4; ++i) {
            TRect b = Rect(cx + i, cy + 1 - i, cx + 1 + i, cy + 4 - i);
            FillRect(dc, &b, brush);
        }
    }
    DeleteObject(brush);
}

// A small triangle pointing right.
void DrawArrow(HDC dc, const TRect& column, COLORREF colour) {
    int cx = (column.Left + column.Right) / 2 - 1, cy = (column.Top + column.Bottom) / 2;
    HBRUSH brush = CreateSolidBrush(colour);
    // Four columns of height 7, 5, 3 and 1, centred on the same row.
    for (int i = 0; i < 4; ++i) {
        TRect r = Rect(cx + i, cy - 3 + i, cx + i + 1, cy + 4 - i);
        FillRect(dc, &r, brush);
    }
    DeleteObject(brush);
}

// No background is filled for the row: the owner finds the plain menu colour painted by PaintLevel
// and has to show the highlight itself, guided by ODS_SELECTED.
void DrawOwnerMenuItem(const TLevel& level, const TItem& item, int index, HWND owner, HDC dc, const TRect& r) {
    DRAWITEMSTRUCT dis;
    dis.CtlType = ODT_MENU;
    dis.itemID = item.id;
    dis.itemAction = ODA_DRAWENTIRE;
    if (index == level.hot) dis.itemState |= ODS_SELECTED;
    if (item.state & MF_GRAYED) dis.itemState |= ODS_GRAYED;
    if (item.state & MF_DISABLED) dis.itemState |= ODS_DISABLED;
    if (item.state & MFS_CHECKED) dis.itemState |= ODS_CHECKED;
    dis.hwndItem = reinterpret_cast<HWND>(level.menu);
    dis.hDC = dc;
    dis.rcItem = r;
    dis.itemData = item.data;
    // The owner may select fonts, colours or a clip region of its own. Saving and restoring the
    // context keeps these from reaching the rows painted next, and the clip keeps the drawing
    // inside this row.
    int saved = SaveDC(dc);
    IntersectClipRect(dc, r.Left, r.Top, r.Right, r.Bottom);
    SendToOwner(owner, WM_DRAWITEM, reinterpret_cast<LPARAM>(&dis));
    RestoreDC(dc, saved);
}

void DrawMenuTextItem(const TLevel& level, const TItem& item, int index, HDC dc, const TRect& r) {
    bool hot = index == level.hot;
    // Grayed wins over highlighted: such a row still gets the highlight background but keeps the
    // gray text.
    COLORREF text = GetSysColor(item.Grayed() ? COLOR_GRAYTEXT : hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
    FillRect(dc, &r, GetSysColorBrush(hot ? COLOR_HIGHLIGHT : COLOR_MENU));
    SetTextColor(dc, text);
    TRect check = Rect(r.Left, r.Top, r.Left + CheckColumn(), r.Bottom);
    if (item.state & MFS_CHECKED) DrawCheck(dc, check, (item.type & MFT_RADIOCHECK) != 0, text);
    // Caption and shortcut share this rectangle, one aligned left and one right. They do not
    // collide because MeasureLevel has added up both widths and the gap.
    TRect label = Rect(check.Right, r.Top, r.Right - ArrowColumn(), r.Bottom);
    String caption = LabelOf(item), shortcut = ShortcutOf(item);
    DrawText(dc, caption.c_str(), static_cast<int>(caption.size()), &label, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    if (!shortcut.empty())
        DrawText(dc, shortcut.c_str(), static_cast<int>(shortcut.size()), &label,
                 DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
    if (item.sub) DrawArrow(dc, Rect(r.Right - ArrowColumn(), r.Top, r.Right, r.Bottom), text);
}

}  // namespace

// Fills level.rects with one client rectangle per item, in item order, and returns the size the
// window needs, border included. Painting and hit testing rely on that shared index. A menu that
// no longer exists leaves no rectangles and a size of the bare border, 6 by 6.
TSize MeasureLevel(TLevel& level, HWND owner) {
    PMenu menu = MenuOf(level.menu);
    level.rects.clear();
    if (!menu) return {2 * Frame, 2 * Frame};
    // The window is created from the result of this measurement, so the screen's context stands in
    // for its own.
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, MenuFont());
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    int textHeight = std::max(static_cast<int>(tm.tmHeight) + 6, GetSystemMetrics(SM_CYMENUCHECK) + 4);
    int labelWidth = 0, shortcutWidth = 0, ownerWidth = 0;
    std::vector<int> heights;
    for (const TItem& item : menu->items) {
        int height = textHeight;
        if (item.Separator()) {
            height = SeparatorHeight;
        } else if (item.OwnerDraw()) {
            MEASUREITEMSTRUCT mis;
            mis.CtlType = ODT_MENU;
            mis.itemID = item.id;
            // Set beforehand, so an owner that leaves the height alone gets a row as high as a
            // text row.
            mis.itemHeight = static_cast<UINT>(textHeight);
            mis.itemData = item.data;
            SendToOwner(owner, WM_MEASUREITEM, reinterpret_cast<LPARAM>(&mis));
            // The owner's answer is kept in bounds: a height of 0 becomes 1, so the row still
            // occupies a line.
            height = std::clamp(static_cast<int>(mis.itemHeight), 1, 1000);
            ownerWidth = std::max(ownerWidth, std::clamp(static_cast<int>(mis.itemWidth), 0, 2000));
        } else {
            labelWidth = std::max(labelWidth, TextSize(dc, LabelOf(item)).cx);
            shortcutWidth = std::max(shortcutWidth, TextSize(dc, ShortcutOf(item), DT_NOPREFIX).cx);
        }
        heights.push_back(height);
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // With a check metric of 13, a label of 80 and a shortcut of 40 this is 19 + 80 + 16 + 40 + 17
    // = 172; without shortcuts in the menu the gap goes too, leaving 116.
    int inner = CheckColumn() + labelWidth + (shortcutWidth ? ShortcutGap + shortcutWidth : 0) + ArrowColumn();
    // An owner-drawn width competes with the whole row, check and arrow columns included, not with
    // the label alone.
    inner = std::max({inner, ownerWidth, 60});
    int y = Frame;
    // Rows of 19, 9 and 19 get their tops at 3, 22 and 31 and end at 50, for a window height of
    // 53.
    for (int height : heights) {
        level.rects.push_back(Rect(Frame, y, Frame + inner, y + height));
        y += height;
    }
    return {inner + 2 * Frame, y + Frame};
}

void PaintLevel(const TLevel& level, HWND owner, HDC dc) {
    TRect client;
    GetClientRect(level.window, &client);
    // The window does not erase its own background, so this fill has to cover the whole client
    // area before anything else is drawn.
    FillRect(dc, &client, GetSysColorBrush(COLOR_MENU));
    TRect frame = client;
    DrawEdge(dc, &frame, EDGE_RAISED, BF_RECT);
    PMenu menu = MenuOf(level.menu);
    if (!menu) return;
    HGDIOBJ oldFont = SelectObject(dc, MenuFont());
    SetBkMode(dc, TRANSPARENT);
    // Bounded by both lists, since the owner can add or remove items after the level was measured.
    for (std::size_t i = 0; i < menu->items.size() && i < level.rects.size(); ++i) {
        const TItem& item = menu->items[i];
        TRect r = level.rects[i];
        if (item.Separator()) {
            // A line two pixels high in the middle of the row: between 22 and 31 it covers 25 to
            // 27, pulled in by one pixel at either end.
            TRect line = Rect(r.Left + 1, (r.Top + r.Bottom) / 2 - 1, r.Right - 1, (r.Top + r.Bottom) / 2 + 1);
            DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
        } else if (item.OwnerDraw()) {
            DrawOwnerMenuItem(level, item, static_cast<int>(i), owner, dc, r);
        } else {
            DrawMenuTextItem(level, item, static_cast<int>(i), dc, r);
        }
    }
    SelectObject(dc, oldFont);
}

}  // namespace MenuInternal
