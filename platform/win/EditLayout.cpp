// The edit's geometry: the formatting rectangle inside the margins, lines (hard breaks at
// LF or CR LF, soft ones where words wrap), character positions, scrolling and the caret.

#include "platform/win/EditInternal.h"

#include "platform/win/Caret.h"
#include "platform/win/Font.h"
#include "platform/win/Paint.h"
#include "platform/win/ScrollInfo.h"
#include "platform/win/Text.h"

#include <algorithm>

namespace EditInternal {

namespace {

Char At(const TEditState& e, int i) { return e.text[static_cast<std::size_t>(i)]; }

int TabWidth(const TEditState& e, int x) {
    int step = e.aveCharWidth * 8;
    for (int stop : e.tabStops)
        if (stop > x) return stop - x;
    if (!e.tabStops.empty()) step = e.tabStops.size() == 1 ? e.tabStops[0] : step;
    if (step <= 0) step = 8;
    return step - x % step;
}

// Cumulative x after each character of [start, end).
std::vector<int> Extents(const TEditState& e, int start, int end) {
    std::vector<int> out(static_cast<std::size_t>(end - start) + 1, 0);
    if (end <= start) return out;
    // Summed wide: tab stops far out, or a long run of wide text, go past what positions on the
    // screen can hold, and a line that long simply ends at that edge.
    long long x = 0;
    auto pixel = [](long long at) { return static_cast<int>(std::min<long long>(at, MaxLinePixels)); };
    int i = start;
    String masked;
    while (i < end) {
        if (!e.Password() && At(e, i) == u'\t') {
            x += TabWidth(e, pixel(x));
            out[static_cast<std::size_t>(i - start + 1)] = pixel(x);
            ++i;
            continue;
        }
        int j = i;
        while (j < end && (e.Password() || At(e, j) != u'\t')) ++j;
        if (e.rich) {
            // One font per measurement: a run of one format at a time.
            j = std::min(j, RunEnd(e, i));
            SelectObject(e.measureDC, FontOf(const_cast<TEditState&>(e), FormatAt(e, i), 96));
        }
        const Char* run = e.text.data() + i;
        if (e.Password()) {
            masked.assign(static_cast<std::size_t>(j - i), e.passwordChar);
            run = masked.data();
        }
        std::vector<int> partial(static_cast<std::size_t>(j - i));
        TSize size;
        GetTextExtentExPoint(e.measureDC, run, j - i, 0, nullptr, partial.data(), &size);
        for (int k = 0; k < j - i; ++k) out[static_cast<std::size_t>(i - start + k + 1)] = pixel(x + partial[static_cast<std::size_t>(k)]);
        x += size.cx;
        i = j;
    }
    return out;
}

// Lays out the paragraphs from pos until one starts at stop, or with toEnd to the end of the
// text, whose last line is always laid out (empty after a final break). A stop at the
// length is the start of that last empty line, which the caller keeps.
void LayoutFrom(const TEditState& e, int pos, int stop, bool toEnd, std::vector<TEditLine>& out) {
    while (true) {
        int breakLength = 0;
        int end = ParagraphEnd(e, pos, breakLength);
        WrapParagraph(e, pos, end, breakLength, e.format.Width(), e.Wraps(), Extents(e, pos, end), out);
        if (breakLength == 0) return;
        pos = end + breakLength;
        if (!toEnd && pos >= stop) return;
    }
}

int ParagraphFirstLine(const TEditState& e, int line) {
    while (line > 0 && e.lines[static_cast<std::size_t>(line - 1)].next == e.lines[static_cast<std::size_t>(line - 1)].end)
        --line;
    return line;
}

int ParagraphLastLine(const TEditState& e, int line) {
    int last = LineCount(e) - 1;
    while (line < last && e.lines[static_cast<std::size_t>(line)].next == e.lines[static_cast<std::size_t>(line)].end) ++line;
    return line;
}

}  // namespace

// Where the paragraph starting at pos ends, and how long its break is (0 at the end).
int ParagraphEnd(const TEditState& e, int pos, int& breakLength) {
    int n = e.Length();
    if (!e.MultiLine()) {
        breakLength = 0;
        return n;
    }
    for (int i = pos; i < n; ++i) {
        if (At(e, i) == u'\n') {
            bool crlf = i > pos && At(e, i - 1) == u'\r';
            breakLength = crlf ? 2 : 1;
            return crlf ? i - 1 : i;
        }
    }
    breakLength = 0;
    return n;
}

void WrapParagraph(const TEditState& e, int start, int end, int breakLength, int width, bool wrap,
                   const std::vector<int>& ext, std::vector<TEditLine>& out) {
    auto x = [&](int pos) { return ext[static_cast<std::size_t>(pos - start)]; };
    width = std::max(width, 1);
    int ls = start;
    while (true) {
        if (!wrap || x(end) - x(ls) <= width) {
            out.push_back({ls, end, end + breakLength, x(end) - x(ls)});
            return;
        }
        int fit = ls + 1;
        while (fit < end && x(fit + 1) - x(ls) <= width) ++fit;
        int cut = fit;
        for (int b = fit; b > ls; --b) {
            if (IsBlank(At(e, b - 1))) {
                cut = b;
                break;
            }
        }
        // Blanks at a wrap stay at the end of the line they follow.
        while (cut < end && IsBlank(At(e, cut))) ++cut;
        if (cut >= end) {
            out.push_back({ls, end, end + breakLength, x(end) - x(ls)});
            return;
        }
        out.push_back({ls, cut, cut, x(cut) - x(ls)});
        ls = cut;
    }
}

void UpdateMetrics(TEditState& e) {
    if (!e.measureDC) e.measureDC = CreateCompatibleDC(nullptr);
    SelectObject(e.measureDC, e.font ? static_cast<HGDIOBJ>(e.font) : GetStockObject(SYSTEM_FONT));
    if (e.rich) SelectObject(e.measureDC, FontOf(e, e.defaultFormat, 96));
    TEXTMETRIC tm{};
    GetTextMetrics(e.measureDC, &tm);
    e.lineHeight = std::max<int>(tm.tmHeight, 1);
    e.aveCharWidth = std::max<int>(tm.tmAveCharWidth, 1);
    // Lines are as high as the tallest font of the text.
    for (const TFormatRun& run : e.runs) {
        SelectObject(e.measureDC, FontOf(e, run.format, 96));
        TEXTMETRIC runMetrics{};
        GetTextMetrics(e.measureDC, &runMetrics);
        e.lineHeight = std::max<int>(e.lineHeight, runMetrics.tmHeight);
    }
}

void UpdateFormatRect(TEditState& e) {
    if (e.fixedFormat) return;
    TRect client;
    GetClientRect(e.hwnd, &client);
    e.format = client;
    e.format.Left += e.leftMargin;
    e.format.Right -= e.rightMargin;
    // A single line sits one pixel below the top when there is room for it.
    if (!e.MultiLine() && client.Height() > e.lineHeight) e.format.Top += 1;
    if (e.format.Right < e.format.Left) e.format.Right = e.format.Left;
    if (e.format.Bottom < e.format.Top) e.format.Bottom = e.format.Top;
}

void LayoutAll(TEditState& e) {
    e.lines.clear();
    LayoutFrom(e, 0, e.Length(), true, e.lines);
}

void LayoutChange(TEditState& e, int from, int oldEnd, int newEnd) {
    if (!e.MultiLine() || e.lines.empty()) {
        LayoutAll(e);
        return;
    }
    int delta = newEnd - oldEnd;
    // Line numbers by the old positions (the lines still hold them).
    auto oldLineOf = [&](int pos) {
        auto it = std::upper_bound(e.lines.begin(), e.lines.end(), pos,
                                   [](int p, const TEditLine& l) { return p < l.start; });
        return std::max<int>(static_cast<int>(it - e.lines.begin()) - 1, 0);
    };
    int first = ParagraphFirstLine(e, oldLineOf(from));
    int last = ParagraphLastLine(e, oldLineOf(oldEnd));
    bool toEnd = last == LineCount(e) - 1;
    int stop = toEnd ? e.Length() : e.lines[static_cast<std::size_t>(last)].next + delta;
    std::vector<TEditLine> fresh;
    LayoutFrom(e, e.lines[static_cast<std::size_t>(first)].start, stop, toEnd, fresh);
    if (!toEnd)
        for (auto it = e.lines.begin() + last + 1; it != e.lines.end(); ++it) {
            it->start += delta;
            it->end += delta;
            it->next += delta;
        }
    e.lines.erase(e.lines.begin() + first, e.lines.begin() + last + 1);
    e.lines.insert(e.lines.begin() + first, fresh.begin(), fresh.end());
}

int LineCount(const TEditState& e) { return static_cast<int>(e.lines.size()); }

int LineOf(const TEditState& e, int pos) {
    auto it = std::upper_bound(e.lines.begin(), e.lines.end(), pos, [](int p, const TEditLine& l) { return p < l.start; });
    return std::max<int>(static_cast<int>(it - e.lines.begin()) - 1, 0);
}

std::vector<int> LineExtents(const TEditState& e, int line) {
    const TEditLine& l = e.lines[static_cast<std::size_t>(line)];
    return Extents(e, l.start, l.end);
}

int AlignShift(const TEditState& e, int line) {
    DWORD align = e.style & (ES_CENTER | ES_RIGHT);
    if (align == ES_LEFT) return 0;
    int room = e.format.Width() - e.lines[static_cast<std::size_t>(line)].width;
    if (room <= 0) return 0;
    return (align & ES_RIGHT) ? room - 1 : room / 2;
}

int VisibleLines(const TEditState& e) { return std::max<int>(e.format.Height() / e.lineHeight, 1); }

TPoint ClientPosOf(const TEditState& e, int pos) {
    int line = LineOf(e, pos);
    const TEditLine& l = e.lines[static_cast<std::size_t>(line)];
    std::vector<int> ext = LineExtents(e, line);
    int inLine = std::clamp(pos, l.start, l.end) - l.start;
    int x = e.format.Left + AlignShift(e, line) + ext[static_cast<std::size_t>(inLine)] - e.xOffset;
    int y = e.format.Top + (line - e.firstLine) * e.lineHeight;
    return {x, y};
}

int PosFromLineX(const TEditState& e, int line, int x) {
    line = std::clamp(line, 0, LineCount(e) - 1);
    const TEditLine& l = e.lines[static_cast<std::size_t>(line)];
    std::vector<int> ext = LineExtents(e, line);
    int n = l.end - l.start;
    // The boundary nearest x: past a character's middle belongs after it.
    int i = 0;
    while (i < n && x >= (ext[static_cast<std::size_t>(i)] + ext[static_cast<std::size_t>(i + 1)] + 1) / 2) ++i;
    // The end of a soft-wrapped line is the start of the next one: stay on this one.
    if (i == n && l.next == l.end && line < LineCount(e) - 1 && n > 0) i = n - 1;
    return l.start + i;
}

int PosFromPoint(const TEditState& e, TPoint p) {
    int row = p.Y < e.format.Top ? -1 : (p.Y - e.format.Top) / e.lineHeight;
    int line = std::clamp(e.firstLine + row, 0, LineCount(e) - 1);
    int x = p.X - e.format.Left + e.xOffset - AlignShift(e, line);
    return PosFromLineX(e, line, x);
}

bool TextFits(const TEditState& e) {
    if (!e.MultiLine()) return (e.style & ES_AUTOHSCROLL) || e.lines[0].width <= e.format.Width();
    if (e.style & (ES_AUTOVSCROLL | WS_VSCROLL)) return true;
    return LineCount(e) <= VisibleLines(e);
}

int MaxLineWidth(const TEditState& e) {
    int w = 0;
    for (auto& l : e.lines) w = std::max(w, l.width);
    return w;
}

bool ScrollToLine(TEditState& e, int line) {
    int maxFirst = std::max(LineCount(e) - 1, 0);
    line = std::clamp(line, 0, maxFirst);
    if (line == e.firstLine) return false;
    e.firstLine = line;
    return true;
}

bool ScrollToX(TEditState& e, int x) {
    x = std::max(x, 0);
    if (x == e.xOffset) return false;
    e.xOffset = x;
    return true;
}

void ScrollCaret(TEditState& e) {
    int line = LineOf(e, e.caret);
    bool moved = false;
    if (e.MultiLine()) {
        int visible = VisibleLines(e);
        if (line < e.firstLine) moved |= ScrollToLine(e, line);
        else if (line >= e.firstLine + visible) moved |= ScrollToLine(e, line - visible + 1);
    }
    // A single line without ES_AUTOHSCROLL holds only what fits: it never scrolls sideways.
    bool sideways = e.MultiLine() ? !e.Wraps() : (e.style & ES_AUTOHSCROLL) != 0;
    if (sideways) {
        const TEditLine& l = e.lines[static_cast<std::size_t>(line)];
        std::vector<int> ext = LineExtents(e, line);
        int x = ext[static_cast<std::size_t>(std::clamp(e.caret, l.start, l.end) - l.start)] + AlignShift(e, line);
        int width = e.format.Width();
        // Sideways the view jumps by a quarter of its width, so typing does not scroll on
        // every key.
        int jump = std::max(width / 4, 1);
        if (x < e.xOffset) moved |= ScrollToX(e, std::max(x - jump, 0));
        else if (x >= e.xOffset + width) moved |= ScrollToX(e, x - width + jump);
    }
    if (moved) {
        UpdateScrollBars(e);
        Redraw(e);
    }
}

void UpdateScrollBars(TEditState& e) {
    DWORD style = static_cast<DWORD>(GetWindowLong(e.hwnd, GWL_STYLE));
    if (style & WS_VSCROLL) {
        SCROLLINFO si;
        si.cbSize = sizeof(si);
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
        si.nMin = 0;
        si.nMax = LineCount(e) - 1 + VisibleLines(e) - 1;
        si.nPage = static_cast<UINT>(VisibleLines(e));
        si.nPos = e.firstLine;
        SetScrollInfo(e.hwnd, SB_VERT, &si, TRUE);
    }
    if (style & WS_HSCROLL) {
        SCROLLINFO si;
        si.cbSize = sizeof(si);
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
        si.nMin = 0;
        si.nMax = std::max(MaxLineWidth(e) + e.aveCharWidth, e.format.Width()) - 1;
        si.nPage = static_cast<UINT>(std::max<int>(e.format.Width(), 1));
        si.nPos = e.xOffset;
        SetScrollInfo(e.hwnd, SB_HORZ, &si, TRUE);
    }
}

void UpdateCaret(TEditState& e) {
    if (!e.focused) return;
    TPoint p = ClientPosOf(e, e.caret);
    SetCaretPos(p.X, p.Y);
}

void Redraw(TEditState& e) {
    if (e.redraw) InvalidateRect(e.hwnd, nullptr, TRUE);
}

}  // namespace EditInternal
