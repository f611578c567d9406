// Painting the edit: the parent chooses the colours (WM_CTLCOLOREDIT, or WM_CTLCOLORSTATIC
// for read-only and disabled controls); the text is drawn line by line with the advances the
// layout measured, so what is drawn and where the caret goes always agree.

#include "platform/win/EditInternal.h"

#include "platform/win/Font.h"
#include "platform/win/SysColors.h"
#include "platform/win/Text.h"

#include <algorithm>

namespace EditInternal {

namespace {

// Sets the text and background colours in dc and answers the brush for the background. A null
// answer tells Paint to make a brush from the DC's background colour. Any other brush stays with
// its owner, so Paint must not delete it.
HBRUSH AskParentForEditColours(TEditState& e, HDC dc) {
    bool enabled = IsWindowEnabled(e.hwnd) != FALSE;
    if (e.rich) {
        // A rich edit has a background colour of its own and asks nobody.
        SetBkColor(dc, e.systemBackground ? GetSysColor(COLOR_WINDOW) : e.background);
        return nullptr;
    }
    // Read-only and disabled controls share the static message and face colour, but only a
    // disabled one gets grey text.
    bool statik = e.ReadOnly() || !enabled;
    // The defaults go in before the parent is asked, so a handler that sets just one colour leaves
    // a sensible value for the other.
    SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    SetBkColor(dc, GetSysColor(statik ? COLOR_BTNFACE : COLOR_WINDOW));
    HBRUSH brush = nullptr;
    HWND parent = GetParent(e.hwnd);
    // For a window without WS_CHILD, GetParent can answer the owner, which has no say in these
    // colours.
    if (parent && (GetWindowLong(e.hwnd, GWL_STYLE) & WS_CHILD))
        brush = reinterpret_cast<HBRUSH>(SendMessage(parent, statik ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT,
                                                     reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(e.hwnd)));
    return brush ? brush : GetSysColorBrush(statik ? COLOR_BTNFACE : COLOR_WINDOW);
}

// Draws characters [from, to) of a line whose boundaries are at ext (relative to x0).
void DrawEditRun(TEditState& e, HDC dc, int lineStart, const std::vector<int>& ext, int x0, int y, int from, int to) {
    if (to <= from) return;
    String shown;
    shown.reserve(static_cast<std::size_t>(to - from));
    std::vector<int> dx;
    dx.reserve(static_cast<std::size_t>(to - from));
    // ext holds boundaries, so a character's advance is the difference of two neighbours. With
    // lineStart 10 and ext {0, 7, 15}, character 11 is 15 - 7 = 8 wide.
    for (int i = from; i < to; ++i) {
        Char c = e.text[static_cast<std::size_t>(i)];
        // Only the glyph is replaced. The advance still comes from ext, so a tab drawn as a space
        // keeps its measured width.
        if (e.Password()) c = e.passwordChar;
        else if (c == u'\t') c = u' ';
        shown.push_back(c);
        dx.push_back(ext[static_cast<std::size_t>(i - lineStart + 1)] - ext[static_cast<std::size_t>(i - lineStart)]);
    }
    int x = x0 + ext[static_cast<std::size_t>(from - lineStart)];
    // The opaque cell spans the whole run at full line height, so the background shows no gaps
    // between glyphs.
    TRect cell = Rect(x, y, x0 + ext[static_cast<std::size_t>(to - lineStart)], y + e.lineHeight);
    ExtTextOut(dc, x, y, ETO_OPAQUE, &cell, shown.data(), static_cast<UINT>(shown.size()), dx.data());
}

// A rich line's characters [from, to) run by run, each in its font and (unless selected)
// its colour; text sits on a common baseline.
void DrawRichRuns(TEditState& e, HDC dc, int lineStart, const std::vector<int>& ext, int x0, int y, int from, int to,
                  bool selected) {
    TEXTMETRIC line{};
    SelectObject(dc, FontOf(e, e.defaultFormat, 96));
    int baseline = y + e.lineHeight;
    // Runs are clipped to the range asked for: with runs [0, 5) and [5, 12), drawing [3, 8) gives
    // [3, 5) and then [5, 8).
    for (int i = from; i < to;) {
        int end = std::min(RunEnd(e, i), to);
        const TCharFormat& format = FormatAt(e, i);
        SelectObject(dc, FontOf(e, format, 96));
        GetTextMetrics(dc, &line);
        if (!selected) SetTextColor(dc, TextColorOf(format));
        DrawEditRun(e, dc, lineStart, ext, x0, baseline - line.tmHeight, i, end);
        i = end;
    }
}

// Draws the line in up to three pieces: before, inside and after the selection. Empty pieces cost
// nothing, because both drawing functions skip them.
void PaintLine(TEditState& e, HDC dc, int line, bool showSelection) {
    const TEditLine& l = e.lines[static_cast<std::size_t>(line)];
    std::vector<int> ext = LineExtents(e, line);
    int x0 = e.format.Left + AlignShift(e, line) - e.xOffset;
    int y = e.format.Top + (line - e.firstLine) * e.lineHeight;
    // Without a selection both ends stay at the line's start, and the last piece is the whole
    // line.
    int selFrom = l.start, selTo = l.start;
    if (showSelection && e.anchor != e.caret) {
        selFrom = std::clamp(e.SelStart(), l.start, l.end);
        selTo = std::clamp(e.SelEnd(), l.start, l.end);
    }
    // These may be the parent's choice, so they are kept and put back after the highlight instead
    // of being worked out again.
    COLORREF text = GetTextColor(dc), back = GetBkColor(dc);
    auto draw = [&](int from, int to, bool selected) {
        if (e.rich) DrawRichRuns(e, dc, l.start, ext, x0, y, from, to, selected);
        else DrawEditRun(e, dc, l.start, ext, x0, y, from, to);
    };
    draw(l.start, selFrom, false);
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
    draw(selFrom, selTo, true);
    SetTextColor(dc, text);
    SetBkColor(dc, back);
    draw(selTo, l.end, false);
}

}  // namespace

void Paint(TEditState& e, HDC dc) {
    int saved = SaveDC(dc);
    // Must come before the fill, which may take its colour from the DC.
    HBRUSH brush = AskParentForEditColours(e, dc);
    TRect client;
    GetClientRect(e.hwnd, &client);
    if (brush) {
        FillRect(dc, &client, brush);
    } else {
        HBRUSH own = CreateSolidBrush(GetBkColor(dc));
        FillRect(dc, &client, own);
        DeleteObject(own);
    }
    SelectObject(dc, e.font ? static_cast<HGDIOBJ>(e.font) : GetStockObject(SYSTEM_FONT));
    SetBkMode(dc, OPAQUE);
    // Clipping starts only after the fill, so the margins outside the format rectangle get the
    // background too.
    IntersectClipRect(dc, e.format.Left, e.format.Top, e.format.Right, e.format.Bottom);
    if (e.text.empty() && !e.cueBanner.empty() && (!e.focused || e.cueWhenFocused)) {
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        SetBkMode(dc, TRANSPARENT);
        TextOut(dc, e.format.Left, e.format.Top, e.cueBanner.data(), static_cast<int>(e.cueBanner.size()));
    } else {
        bool showSelection = e.focused || (e.style & ES_NOHIDESEL);
        // Goes one line past the fully visible ones to catch a partly visible last line. With
        // firstLine 3 and 5 visible lines it paints 3..8, and the clip trims the rest.
        int last = std::min(LineCount(e) - 1, e.firstLine + VisibleLines(e));
        for (int line = e.firstLine; line <= last; ++line) PaintLine(e, dc, line, showSelection);
    }
    RestoreDC(dc, saved);
}

}  // namespace EditInternal
