#include "platform/win/DrawText.h"

#include "platform/win/BiDiLayout.h"
#include "platform/win/TextInternal.h"

#include <algorithm>
#include <climits>

using namespace GdiInternal;
using namespace TextInternal;

namespace {

// One character as laid out: where it came from in the caller's text (-1 for an inserted
// ellipsis) and whether it carries a keyboard-prefix underline.
struct TCell {
    Char ch;
    int src;
    bool mark;
};
using TCells = std::vector<TCell>;

struct TLine {
    TCells cells;
    int srcStart = 0;
    bool ellipsized = false;
};

constexpr Char Ellipsis[] = u"...";

bool IsSpace(Char c) { return c == u' '; }

class TLayout {
public:
    TLayout(TTextContext& c, UINT format, int tabWidth) : c_(c), format_(format), tabWidth_(std::max(tabWidth, 1)) {}

    bool ExpandTabs() const { return format_ & DT_EXPANDTABS; }

    // Logical advance of each cell, tabs reaching the next stop from the line's start.
    std::vector<int> Advances(const TCells& cells) const {
        std::vector<int> plain = PlainAdvances(cells);
        long long x = 0;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (ExpandTabs() && cells[i].ch == u'\t') plain[i] = TabWidth(x);
            x += plain[i];
        }
        return plain;
    }

    long long Width(const TCells& cells) const {
        long long w = 0;
        for (int a : Advances(cells)) w += a;
        return w;
    }

    int TabWidth(long long x) const { return static_cast<int>((x / tabWidth_ + 1) * tabWidth_ - x); }

    // Advances as the font gives them, tabs included as nothing.
    std::vector<int> PlainAdvances(const TCells& cells) const {
        String s = Text(cells);
        std::vector<int> extents = LogicalExtents(c_, DeviceAdvances(*c_.font, s.data(), static_cast<int>(s.size())));
        std::vector<int> advances(cells.size());
        int previous = 0;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            advances[i] = extents[i] - previous;
            previous = extents[i];
        }
        return advances;
    }

    static String Text(const TCells& cells) {
        String s;
        s.reserve(cells.size());
        for (auto& cell : cells) s += cell.ch;
        return s;
    }

    // Breaks a paragraph into lines no wider than `width` where it can: between words, inside
    // a word only for an edit control (otherwise a long word stands out past the edge).
    void Wrap(const TCells& p, int srcStart, long long width, std::vector<TLine>& lines) const {
        std::size_t n = p.size();
        if (!(format_ & DT_WORDBREAK) || n == 0) {
            lines.push_back({p, srcStart});
            return;
        }
        std::vector<int> plain = PlainAdvances(p);
        std::size_t pos = 0;
        while (pos < n) {
            long long x = 0;
            std::size_t i = pos, breakAt = SIZE_MAX;
            bool overflow = false;
            while (i < n) {
                int w = ExpandTabs() && p[i].ch == u'\t' ? TabWidth(x) : plain[i];
                if (IsSpace(p[i].ch)) {
                    // Spaces may hang past the edge; the line can end before them.
                    if (i > pos && !IsSpace(p[i - 1].ch)) breakAt = i;
                } else if (x + w > width && i > pos) {
                    overflow = true;
                    break;
                }
                x += w;
                ++i;
            }
            std::size_t end = n, next = n;
            if (overflow) {
                if (breakAt != SIZE_MAX) {
                    end = next = breakAt;
                } else if (format_ & DT_EDITCONTROL) {
                    end = next = i;
                    if (end > pos + 1 && p[end - 1].ch >= 0xD800 && p[end - 1].ch <= 0xDBFF) end = next = end - 1;
                } else {
                    end = i;
                    while (end < n && !IsSpace(p[end].ch)) ++end;
                    next = end;
                }
                while (next < n && IsSpace(p[next].ch)) ++next;
            }
            TLine line;
            line.cells.assign(p.begin() + static_cast<std::ptrdiff_t>(pos), p.begin() + static_cast<std::ptrdiff_t>(end));
            line.srcStart = p[pos].src;
            lines.push_back(std::move(line));
            pos = next;
        }
    }

    // Shortens a line that does not fit (or, with `force`, one whose text goes on) with an
    // ellipsis at its end, after its last whole word, or in the middle of a path.
    bool Ellipsize(TCells& line, long long width, UINT mode, bool force) const {
        std::vector<int> advances = Advances(line);
        long long total = 0;
        for (int a : advances) total += a;
        if (!force && total <= width) return false;
        TCells dots;
        for (const Char* e = Ellipsis; *e; ++e) dots.push_back({*e, -1, false});
        long long dotsWidth = Width(dots);
        // The longest head whose width with `reserve` fits.
        auto head = [&](long long reserve) {
            std::size_t k = 0;
            long long x = 0;
            while (k < line.size() && x + advances[k] + reserve <= width) x += advances[k++];
            if (k > 0 && k < line.size() && line[k - 1].ch >= 0xD800 && line[k - 1].ch <= 0xDBFF) --k;
            return k;
        };
        TCells tail;
        std::size_t keep = head(dotsWidth);
        if (mode & DT_PATH_ELLIPSIS) {
            std::size_t slash = line.size();
            for (std::size_t i = line.size(); i-- > 0;)
                if (line[i].ch == u'\\' || line[i].ch == u'/') {
                    slash = i;
                    break;
                }
            if (slash > 0 && slash < line.size()) {
                TCells last(line.begin() + static_cast<std::ptrdiff_t>(slash), line.end());
                long long lastWidth = Width(last);
                if (dotsWidth + lastWidth <= width) {
                    keep = std::min(head(dotsWidth + lastWidth), slash);
                    tail = std::move(last);
                }
            }
        } else if (mode & DT_WORD_ELLIPSIS) {
            std::size_t k = keep;
            // Back to the end of a word: the cut must fall just before a space.
            while (k > 0 && k < line.size() && !IsSpace(line[k].ch)) --k;
            if (k > 0) keep = k;
        }
        while (keep > 0 && IsSpace(line[keep - 1].ch)) --keep;
        line.resize(keep);
        line.insert(line.end(), dots.begin(), dots.end());
        line.insert(line.end(), tail.begin(), tail.end());
        return true;
    }

private:
    TTextContext& c_;
    UINT format_;
    int tabWidth_;
};

// Puts the cells of a line in the order they are shown, for a paragraph that reads right to
// left or left to right: runs of right-to-left scripts reversed, brackets among them mirrored.
void ShowInVisualOrder(TCells& cells, bool rightToLeft) {
    String s = TLayout::Text(cells);
    int count = static_cast<int>(s.size());
    if (!rightToLeft && BiDiLayout::ReadsLeftToRightAsIs(s.data(), count)) return;
    BiDiLayout::TVisualLine visual = BiDiLayout::VisualLine(s.data(), count, rightToLeft);
    TCells shown;
    shown.reserve(cells.size());
    for (std::size_t k = 0; k < visual.logical.size(); ++k) {
        TCell cell = cells[static_cast<std::size_t>(visual.logical[k])];
        cell.ch = visual.text[k];
        shown.push_back(cell);
    }
    cells = std::move(shown);
}

// The text as cells: '&' marks the next character and "&&" gives one '&'.
TCells Cells(const Char* text, int count, UINT format) {
    TCells cells;
    cells.reserve(static_cast<std::size_t>(count));
    bool prefixes = !(format & DT_NOPREFIX);
    bool show = !(format & DT_HIDEPREFIX);
    for (int i = 0; i < count; ++i) {
        if (prefixes && text[i] == u'&') {
            if (++i >= count) break;  // a lone '&' at the end shows nothing
            cells.push_back({text[i], i, show && text[i] != u'&'});
            continue;
        }
        cells.push_back({text[i], i, false});
    }
    return cells;
}

int DrawTextImpl(HDC dc, const Char* text, Char* modifiable, int count, TRect* rect, UINT format,
                 DRAWTEXTPARAMS* params) {
    if (!rect || (count != 0 && !text) || count < -1) return 0;
    if (params && params->cbSize != sizeof(DRAWTEXTPARAMS)) return 0;
    if (count == -1) {
        count = 0;
        while (count < INT_MAX && text[count]) ++count;
    }
    if (params) params->uiLengthDrawn = 0;
    if (count == 0) return 0;
    int tabChars = 8;
    if (format & DT_TABSTOP) {
        tabChars = static_cast<int>((format >> 8) & 0xFF);
        format &= ~0xFF00u;  // those bits were the tab size, not flags
        if (tabChars == 0) tabChars = 8;
    }
    if (params && params->iTabLength > 0) tabChars = params->iTabLength;

    TTextContext c;
    if (!c.Open(dc, format & DT_INTERNAL)) return 0;
    TEXTMETRIC tm = c.Metrics();
    TLayout layout(c, format, static_cast<int>(std::min<long long>(static_cast<long long>(tabChars) * tm.tmAveCharWidth, INT_MAX)));
    long long lineHeight = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
    lineHeight = std::max<long long>(lineHeight, 1);

    TRect area = *rect;
    long long leftMargin = params ? params->iLeftMargin : 0, rightMargin = params ? params->iRightMargin : 0;
    long long left = area.Left + leftMargin, right = static_cast<long long>(area.Right) - rightMargin;
    long long width = right - left;

    // Paragraphs end at CR, LF or CR LF; one line keeps them as invisible characters.
    TCells all = Cells(text, count, format);
    std::vector<TLine> lines;
    bool single = format & DT_SINGLELINE;
    if (single) {
        lines.push_back({all, 0});
    } else {
        std::size_t start = 0;
        int srcStart = 0;
        for (std::size_t i = 0; i <= all.size(); ++i) {
            bool end = i == all.size();
            if (!end && all[i].ch != u'\r' && all[i].ch != u'\n') continue;
            if (end && start == all.size() && !lines.empty()) break;  // no line after a final break
            TCells paragraph(all.begin() + static_cast<std::ptrdiff_t>(start), all.begin() + static_cast<std::ptrdiff_t>(i));
            layout.Wrap(paragraph, paragraph.empty() ? srcStart : paragraph.front().src, width, lines);
            if (end) break;
            if (all[i].ch == u'\r' && i + 1 < all.size() && all[i + 1].ch == u'\n') ++i;
            start = i + 1;
            srcStart = start < all.size() ? all[start].src : count;
        }
    }

    UINT ellipsis = format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS);
    std::size_t shown = lines.size();
    bool calc = format & DT_CALCRECT;
    if (!calc && (format & DT_EDITCONTROL)) {
        // An edit control shows no partly visible line at the bottom (but always the first).
        long long room = static_cast<long long>(area.Bottom) - area.Top;
        shown = static_cast<std::size_t>(std::clamp<long long>(room / lineHeight, 1, static_cast<long long>(lines.size())));
    }
    TLine* shortened = nullptr;
    for (std::size_t i = 0; i < shown; ++i) {
        bool more = i + 1 == shown && shown < lines.size() && (format & DT_WORDBREAK) && (format & DT_EDITCONTROL);
        if (ellipsis && layout.Ellipsize(lines[i].cells, width, ellipsis, more && (ellipsis & DT_END_ELLIPSIS))) {
            lines[i].ellipsized = true;
            if (!shortened) shortened = &lines[i];
        }
    }
    if (shortened && modifiable && (format & DT_MODIFYSTRING)) {
        // Written back within the caller's count: the platform's habit of writing up to four
        // characters past it would overrun a buffer sized to the text.
        String s = TLayout::Text(shortened->cells);
        int n = std::min<int>(count, static_cast<int>(s.size()));
        std::copy_n(s.data(), n, modifiable);
        if (n < count) modifiable[n] = 0;
    }

    long long total = lineHeight * static_cast<long long>(lines.size());
    if (calc) {
        long long widest = 0;
        for (auto& line : lines) widest = std::max(widest, layout.Width(line.cells));
        rect->Right = Clamp(left + widest + rightMargin);
        rect->Bottom = Clamp(static_cast<long long>(area.Top) + total);
        if (params) params->uiLengthDrawn = static_cast<UINT>(count);
        return static_cast<int>(std::min<long long>(total, INT_MAX));
    }

    long long top = area.Top;
    bool placed = single && (format & (DT_VCENTER | DT_BOTTOM));
    if (single && (format & DT_VCENTER)) top = area.Top + (static_cast<long long>(area.Bottom) - area.Top - total) / 2;
    else if (single && (format & DT_BOTTOM)) top = area.Bottom - total;

    const TDCState& state = c.target.dc->State;
    UINT drawn = static_cast<UINT>(count);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        long long y = top + static_cast<long long>(i) * lineHeight;
        if (i >= shown || (!(format & DT_NOCLIP) && y >= area.Bottom)) {
            drawn = static_cast<UINT>(std::max(lines[i].srcStart, 0));
            break;
        }
        TCells& cells = lines[i].cells;
        ShowInVisualOrder(cells, format & DT_RTLREADING);
        std::vector<int> advances = layout.Advances(cells);
        long long lineWidth = 0;
        for (int a : advances) lineWidth += a;
        long long x = left;
        if (format & DT_CENTER) x = left + (width - lineWidth) / 2;
        else if (format & DT_RIGHT) x = right - lineWidth;
        String s = TLayout::Text(cells);
        std::vector<int> marked;
        for (std::size_t k = 0; k < cells.size(); ++k)
            if (cells[k].mark) marked.push_back(static_cast<int>(k));
        bool hasTabs = layout.ExpandTabs() && s.find(u'\t') != String::npos;
        TTextRun run;
        run.origin = {Clamp(x), Clamp(y)};
        run.text = s.data();
        run.count = static_cast<int>(s.size());
        run.dx = hasTabs ? advances.data() : nullptr;
        run.glyphs = !(format & DT_PREFIXONLY);
        run.opaqueCell = run.glyphs && state.bkMode == OPAQUE;
        run.clipRect = (format & DT_NOCLIP) ? nullptr : &area;
        run.marked = marked.empty() ? nullptr : &marked;
        DrawRun(c, run);
    }
    if (params) params->uiLengthDrawn = drawn;
    long long answer = placed ? top + total - area.Top : total;
    return static_cast<int>(std::clamp<long long>(answer, INT_MIN, INT_MAX));
}

}  // namespace

int DrawText(HDC dc, const Char* text, int count, TRect* rect, UINT format) {
    return DrawTextImpl(dc, text, nullptr, count, rect, format, nullptr);
}

int DrawTextEx(HDC dc, Char* text, int count, TRect* rect, UINT format, DRAWTEXTPARAMS* params) {
    return DrawTextImpl(dc, text, text, count, rect, format, params);
}
