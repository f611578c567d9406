// The rich edit's own messages over the edit control: character formats, the extended
// selection and limit, the event mask, the background colour and page rendering. Every
// other message is the edit control's.

#include "platform/win/RichEdit.h"

#include "platform/win/Cursors.h"
#include "platform/win/EditInternal.h"
#include "platform/win/FontEngine.h"
#include "platform/win/SysColors.h"
#include "platform/win/Font.h"
#include "platform/win/GdiBlt.h"
#include "platform/win/Text.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cmath>
#include <cstddef>

using namespace EditInternal;

namespace {

// The smallest cbSize accepted ends just before wWeight, so callers with the shorter structure are
// served as well; ToCharFormat must then leave wWeight alone.
constexpr UINT MinCharFormatSize = offsetof(CHARFORMAT2W, wWeight);

// Converts every field whatever dwMask says; the callers hand the mask on to MergeFormat and
// ApplyFormat, which take it together with the result.
TCharFormat FromCharFormat(const CHARFORMAT2W& cf) {
    TCharFormat f;
    // The scan stops at the array's size, so a name that fills all 32 places without a terminator
    // is not read past its end.
    std::size_t n = 0;
    while (n < LF_FACESIZE_RICH && cf.szFaceName[n]) ++n;
    f.face.assign(cf.szFaceName, n);
    // A zero or negative height becomes 1 twip.
    f.heightTwips = static_cast<int>(std::clamp<LONG>(cf.yHeight, 1, MaxHeightTwips));
    f.bold = (cf.dwEffects & CFE_BOLD) != 0;
    f.italic = (cf.dwEffects & CFE_ITALIC) != 0;
    f.underline = (cf.dwEffects & CFE_UNDERLINE) != 0;
    f.strikeOut = (cf.dwEffects & CFE_STRIKEOUT) != 0;
    f.autoColor = (cf.dwEffects & CFE_AUTOCOLOR) != 0;
    f.color = cf.crTextColor & 0x00FFFFFF;
    f.charset = cf.bCharSet;
    return f;
}

// Fills cf from f regardless of the mask, so a field missing from the mask still holds a value,
// that of the first character when the selection is mixed. cbSize stays the caller's, since it
// decides below how much may be written.
void ToCharFormat(const TCharFormat& f, DWORD mask, CHARFORMAT2W& cf) {
    cf.dwMask = mask;
    cf.dwEffects = (f.bold ? CFE_BOLD : 0) | (f.italic ? CFE_ITALIC : 0) | (f.underline ? CFE_UNDERLINE : 0) |
                   (f.strikeOut ? CFE_STRIKEOUT : 0) | (f.autoColor ? CFE_AUTOCOLOR : 0);
    cf.yHeight = f.heightTwips;
    // For automatic colour the caller gets the colour the text is really drawn in, not the stored
    // one.
    cf.crTextColor = f.autoColor ? TextColorOf(f) : f.color;
    cf.bCharSet = f.charset;
    // Clearing the whole array first keeps the name terminated: at most 31 characters are copied
    // over it.
    std::fill(std::begin(cf.szFaceName), std::end(cf.szFaceName), Char(0));
    std::copy_n(f.face.data(), std::min<std::size_t>(f.face.size(), LF_FACESIZE_RICH - 1), cf.szFaceName);
    // Writing wWeight for a caller with the shorter structure would run past the end of its
    // memory.
    if (cf.cbSize >= sizeof(CHARFORMAT2W)) cf.wWeight = f.bold ? 700 : 400;
}

// The fields in which the selection's characters differ are left out of the mask.
DWORD ConsistentMask(const TEditState& e, int start, int end, TCharFormat& first) {
    // An empty selection answers with the format that the next typed text gets; the loop below
    // then does not run and the mask stays full.
    first = start == end ? e.insertFormat : FormatAt(e, start);
    DWORD mask = CFM_ALL & ~(CFM_PROTECTED | CFM_OFFSET);
    // Steps run by run, as the format is constant within one. For a bold run followed by a plain
    // one of the same face and size, only CFM_BOLD is cleared.
    for (int pos = start; pos < end; pos = RunEnd(e, pos)) {
        const TCharFormat& f = FormatAt(e, pos);
        if (f.face != first.face) mask &= ~CFM_FACE;
        if (f.heightTwips != first.heightTwips) mask &= ~CFM_SIZE;
        if (f.bold != first.bold) mask &= ~CFM_BOLD;
        if (f.italic != first.italic) mask &= ~CFM_ITALIC;
        if (f.underline != first.underline) mask &= ~CFM_UNDERLINE;
        if (f.strikeOut != first.strikeOut) mask &= ~CFM_STRIKEOUT;
        // The automatic flag and the colour share one mask bit, so a difference in either clears
        // it.
        if (f.autoColor != first.autoColor || f.color != first.color) mask &= ~CFM_COLOR;
        if (f.charset != first.charset) mask &= ~CFM_CHARSET;
    }
    return mask;
}

// To be called after any change of formats. Metrics come before the layout, and the layout before
// everything that depends on line positions: the first visible line, the caret and the scroll
// bars.
void Reflow(TEditState& e) {
    UpdateMetrics(e);
    LayoutAll(e);
    // The new layout may have fewer lines: a firstLine of 40 with 25 lines left becomes 24. At
    // least one line must exist, or the clamp's bounds would cross.
    e.firstLine = std::clamp(e.firstLine, 0, LineCount(e) - 1);
    ScrollCaret(e);
    UpdateScrollBars(e);
    Redraw(e);
    UpdateCaret(e);
}

// Answers 0 for a null or too short structure and TRUE otherwise. The scope is tested bit by bit,
// and SCF_ALL wins over SCF_SELECTION when both are set.
LRESULT SetCharFormat(TEditState& e, WPARAM scope, const CHARFORMAT2W* cf) {
    if (!cf || cf->cbSize < MinCharFormatSize) return 0;
    TCharFormat f = FromCharFormat(*cf);
    DWORD mask = cf->dwMask;
    if (scope & SCF_ALL) {
        ApplyFormat(e, 0, e.Length(), f, mask);
        // The insertion format follows too, so that text typed next matches the text just changed.
        MergeFormat(e.insertFormat, f, mask);
    } else if (scope & SCF_SELECTION) {
        // Without a selection no text changes; only the format for the next typed characters does.
        if (e.anchor == e.caret) MergeFormat(e.insertFormat, f, mask);
        else ApplyFormat(e, e.SelStart(), e.SelEnd(), f, mask);
    } else {
        // The default format: text still in the old default follows it.
        TCharFormat old = e.defaultFormat;
        // The copy taken above must predate this merge, because it is what identifies the runs
        // that were still in the default.
        MergeFormat(e.defaultFormat, f, mask);
        // Runs are compared as a whole: one that no longer equals the old default keeps its format
        // entirely, including fields it still shares with that default.
        for (auto& run : e.runs)
            if (run.format == old) run.format = e.defaultFormat;
        if (e.insertFormat == old) e.insertFormat = e.defaultFormat;
    }
    Reflow(e);
    return TRUE;
}

// Answers the mask of the fields that are valid for the whole range, or 0 for a null or too short
// structure. Any scope other than SCF_DEFAULT is answered for the selection.
LRESULT GetCharFormat(TEditState& e, WPARAM scope, CHARFORMAT2W* cf) {
    if (!cf || cf->cbSize < MinCharFormatSize) return 0;
    if (scope == SCF_DEFAULT) {
        ToCharFormat(e.defaultFormat, CFM_ALL & ~(CFM_PROTECTED | CFM_OFFSET), *cf);
        return cf->dwMask;
    }
    TCharFormat first;
    DWORD mask = ConsistentMask(e, e.SelStart(), e.SelEnd(), first);
    ToCharFormat(first, mask, *cf);
    return mask;
}

// Gives the font's attributes to the default, the insertion format and all existing text. A null
// handle, or one GetObject cannot read as a font, changes nothing. Colour is not in the mask, so
// coloured text keeps its colours.
void SetFontAsDefault(TEditState& e, HFONT font) {
    LOGFONT lf;
    if (!font || !GetObject(font, sizeof(lf), &lf)) return;
    TCharFormat f;
    f.face = FontInternal::FaceNameOf(lf);
    // LOGFONT heights may be negative, so the magnitude counts. Widening first matters because the
    // most negative 32-bit value has no positive counterpart.
    const long long pixels = std::llabs(static_cast<long long>(lf.lfHeight));
    // Pixels are taken at 96 per inch: 16 pixels give 16 * 1440 / 96 = 240 twips, or 12 points. A
    // height of 0 keeps the current default height.
    f.heightTwips =
        pixels > 0 ? static_cast<int>(std::min<long long>(pixels * 1440 / 96, MaxHeightTwips)) : e.defaultFormat.heightTwips;
    f.bold = lf.lfWeight >= 600;
    f.italic = lf.lfItalic != 0;
    f.underline = lf.lfUnderline != 0;
    f.strikeOut = lf.lfStrikeOut != 0;
    f.charset = lf.lfCharSet;
    DWORD mask = CFM_FACE | CFM_SIZE | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_CHARSET;
    MergeFormat(e.defaultFormat, f, mask);
    MergeFormat(e.insertFormat, f, mask);
    ApplyFormat(e, 0, e.Length(), f, mask);
    // Over an empty text the range given to ApplyFormat holds no characters, so the runs are
    // merged directly.
    if (e.Length() == 0)
        for (auto& run : e.runs) MergeFormat(run.format, f, mask);
    e.font = font;
    Reflow(e);
}

// ---- Page rendering

int TwipsToDevice(LONG twips, int dpi) { return static_cast<int>(std::lround(twips * static_cast<double>(dpi) / 1440)); }

// Cumulative x after each character of [start, end) with the fonts at the device's resolution.
std::vector<int> DeviceExtents(TEditState& e, HDC dc, int dpi, int start, int end) {
    // One entry more than there are characters, with out[0] = 0, so the width of character k is
    // out[k + 1] - out[k].
    std::vector<int> out(static_cast<std::size_t>(end - start) + 1, 0);
    int x = 0;
    for (int i = start; i < end;) {
        SelectObject(dc, FontOf(e, FormatAt(e, i), dpi));
        if (e.text[static_cast<std::size_t>(i)] == u'\t') {
            TEXTMETRIC tm{};
            GetTextMetrics(dc, &tm);
            // Tab stops lie every eight average character widths, counted from start. With a step
            // of 80, x = 95 moves to 160, and x = 80 also moves to 160, as a tab always advances.
            // The minimum of 1 keeps the modulo from dividing by zero.
            int step = std::max<int>(tm.tmAveCharWidth * 8, 1);
            x += step - x % step;
            out[static_cast<std::size_t>(i - start + 1)] = x;
            ++i;
            continue;
        }
        // The piece measured at once ends at the run's end, at end or before the next tab,
        // whichever comes first. It is never empty, because position i is not a tab here.
        int j = std::min(RunEnd(e, i), end);
        for (int k = i; k < j; ++k)
            if (e.text[static_cast<std::size_t>(k)] == u'\t') {
                j = k;
                break;
            }
        std::vector<int> partial(static_cast<std::size_t>(j - i));
        TSize size;
        // With a null fit pointer the maximum width is ignored and all partial widths are filled
        // in. They count from the piece's own start, hence the x added below.
        GetTextExtentExPoint(dc, e.text.data() + i, j - i, 0, nullptr, partial.data(), &size);
        for (int k = 0; k < j - i; ++k) out[static_cast<std::size_t>(i - start + k + 1)] = x + partial[static_cast<std::size_t>(k)];
        x += size.cx;
        i = j;
    }
    return out;
}

int LineHeightAt(TEditState& e, HDC dc, int dpi, const TEditLine& l, int& ascent) {
    int height = 0;
    ascent = 0;
    // An empty line is treated as one character long, so the loop runs once and the line gets the
    // height of the format at its start.
    int end = std::max(l.end, l.start + 1);
    for (int pos = l.start; pos < end; pos = RunEnd(e, pos)) {
        SelectObject(dc, FontOf(e, FormatAt(e, pos), dpi));
        TEXTMETRIC tm{};
        GetTextMetrics(dc, &tm);
        height = std::max<int>(height, tm.tmHeight);
        ascent = std::max<int>(ascent, tm.tmAscent);
        // An empty last line starts at the end of the text, where there is no further run to step
        // to.
        if (pos >= e.Length()) break;
    }
    return std::max(height, 1);
}

// Draws one wrapped line, one call per format run. The indices into ext are relative to
// paragraphStart, not to the line, and each character is spaced by its measured width, so the
// drawing agrees with the wrapping.
void DrawPrintedLine(TEditState& e, HDC dc, int dpi, const TEditLine& l, const std::vector<int>& ext, int paragraphStart,
                     int x0, int baseline) {
    for (int i = l.start; i < l.end;) {
        int j = std::min(RunEnd(e, i), l.end);
        const TCharFormat& f = FormatAt(e, i);
        SelectObject(dc, FontOf(e, f, dpi));
        SetTextColor(dc, TextColorOf(f));
        String shown;
        std::vector<int> dx;
        for (int k = i; k < j; ++k) {
            Char c = e.text[static_cast<std::size_t>(k)];
            // A tab is drawn as a space that takes the tab's whole measured width.
            shown.push_back(c == u'\t' ? u' ' : c);
            dx.push_back(ext[static_cast<std::size_t>(k - paragraphStart + 1)] - ext[static_cast<std::size_t>(k - paragraphStart)]);
        }
        // Subtracting the extent at the line's start brings wrapped lines back to the margin: with
        // x0 = 100, a line starting at 500 and a run at 620, x is 220.
        int x = x0 + ext[static_cast<std::size_t>(i - paragraphStart)] - ext[static_cast<std::size_t>(l.start - paragraphStart)];
        ExtTextOut(dc, x, baseline, 0, nullptr, shown.data(), static_cast<UINT>(shown.size()), dx.data());
        i = j;
    }
}

// Lays out text from cpMin until the area is full, drawing it only when render is set, and answers
// the position where the next page starts. Measuring and drawing share this path, so both break
// pages at the same place.
LRESULT FormatRange(TEditState& e, bool render, FORMATRANGE* fr) {
    if (!fr) return 0;  // the layout is not cached: nothing to free
    HDC dc = fr->hdc;
    if (!dc) return 0;
    int dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    if (dpiX <= 0 || dpiY <= 0) return 0;
    TRect area = Rect(TwipsToDevice(fr->rc.Left, dpiX), TwipsToDevice(fr->rc.Top, dpiY), TwipsToDevice(fr->rc.Right, dpiX),
                      TwipsToDevice(fr->rc.Bottom, dpiY));
    int length = e.Length();
    int from = ClampPos(e, std::clamp<int>(fr->chrg.cpMin, 0, length));
    // A negative cpMax means the end of the text; one before the start gives an empty range.
    int to = fr->chrg.cpMax < 0 ? length : std::clamp<int>(fr->chrg.cpMax, from, length);
    // Fonts, colours, alignment and background mode are changed from here on; RestoreDC undoes
    // them all for the caller.
    int saved = SaveDC(dc);
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    int y = area.Top;
    int pos = from;
    bool anyLine = false;
    while (pos < to) {
        int breakLength = 0;
        int end = ParagraphEnd(e, pos, breakLength);
        // A paragraph that reaches the end of the range is cut there, and its line break then lies
        // outside the range.
        if (end >= to) {
            end = to;
            breakLength = 0;
        }
        std::vector<int> ext = DeviceExtents(e, dc, dpiY, pos, end);
        std::vector<TEditLine> lines;
        WrapParagraph(e, pos, end, breakLength, area.Width(), true, ext, lines);
        bool full = false;
        for (const TEditLine& l : lines) {
            int ascent = 0;
            int height = LineHeightAt(e, dc, dpiY, l, ascent);
            // A line taller than the page still goes on a page of its own.
            if (y + height > area.Bottom && anyLine) {
                full = true;
                // The next call resumes at this line, even in the middle of a paragraph.
                pos = l.start;
                break;
            }
            if (render) DrawPrintedLine(e, dc, dpiY, l, ext, pos, area.Left, y + ascent);
            y += height;
            // Placing at least one line makes every call on a non-empty range advance; otherwise a
            // caller looping over pages would get the same position again.
            anyLine = true;
        }
        if (full) break;
        // Needs at least one line from WrapParagraph, also for an empty paragraph.
        pos = lines.back().next;
    }
    RestoreDC(dc, saved);
    // The caller's rectangle shrinks or grows to the height used: y = 300 at 600 dpi becomes 720
    // twips.
    fr->rc.Bottom = static_cast<LONG>(std::lround(y * 1440.0 / dpiY));
    return std::min(pos, to);
}

}  // namespace

LRESULT RichEditWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        DefWindowProc(hwnd, msg, wParam, lParam);
        // The state is created here, and the result answers WM_NCCREATE, where 0 cancels the
        // window's creation.
        return CreateEditState(hwnd, reinterpret_cast<const CREATESTRUCT*>(lParam), true);
    }
    PEditState e = EditStateOf(hwnd);
    // Messages can arrive while no state is attached; everything below dereferences e.
    if (!e) return EditWndProc(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_SETFONT:
        SetFontAsDefault(*e, reinterpret_cast<HFONT>(wParam));
        return 0;
    case EM_SETCHARFORMAT: return SetCharFormat(*e, wParam, reinterpret_cast<const CHARFORMAT2W*>(lParam));
    case EM_GETCHARFORMAT: return GetCharFormat(*e, wParam, reinterpret_cast<CHARFORMAT2W*>(lParam));
    case EM_EXSETSEL: {
        auto* range = reinterpret_cast<const CHARRANGE*>(lParam);
        if (!range) return 0;
        EditWndProc(hwnd, EM_SETSEL, static_cast<WPARAM>(static_cast<Integer>(range->cpMin)), range->cpMax);
        // Read after the edit control has applied the range, so it is the resulting caret.
        return e->caret;
    }
    case EM_EXGETSEL: {
        if (auto* range = reinterpret_cast<CHARRANGE*>(lParam)) {
            range->cpMin = e->SelStart();
            range->cpMax = e->SelEnd();
        }
        return 0;
    }
    case EM_EXLIMITTEXT:
        // Zero or less selects the limit of 64000; larger values are capped before narrowing to
        // int.
        e->limit = lParam <= 0 ? 64000 : static_cast<int>(std::min<LPARAM>(lParam, INT_MAX - 1));
        return 0;
    case EM_EXLINEFROMCHAR: return EditWndProc(hwnd, EM_LINEFROMCHAR, static_cast<WPARAM>(lParam), 0);
    case EM_SETEVENTMASK: {
        DWORD old = e->eventMask;
        e->eventMask = static_cast<DWORD>(lParam);
        return old;
    }
    case EM_GETEVENTMASK: return e->eventMask;
    case EM_SETBKGNDCOLOR: {
        // Read before the fields change, and resolved to the real colour when the system
        // background is in use.
        COLORREF old = e->systemBackground ? GetSysColor(COLOR_WINDOW) : e->background;
        e->systemBackground = wParam != 0;
        e->background = static_cast<COLORREF>(lParam) & 0x00FFFFFF;
        Redraw(*e);
        return old;
    }
    case EM_HIDESELECTION: {
        DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
        // A nonzero wParam hides the selection without focus, so it removes the style that keeps
        // it shown.
        SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(wParam ? style & ~ES_NOHIDESEL : style | ES_NOHIDESEL));
        Redraw(*e);
        return 0;
    }
    case EM_POSFROMCHAR: {
        // Rich edits answer through a point: wParam points at it, lParam is the index.
        auto* point = reinterpret_cast<TPoint*>(wParam);
        if (!point) return 0;
        // The text length itself is allowed: it is the position after the last character.
        int index = std::clamp<int>(static_cast<int>(lParam), 0, e->Length());
        *point = ClientPosOf(*e, index);
        return 0;
    }
    case EM_FORMATRANGE: return FormatRange(*e, wParam != 0, reinterpret_cast<FORMATRANGE*>(lParam));
    default: return EditWndProc(hwnd, msg, wParam, lParam);
    }
}

// Must run before the first window of this class is created. CS_DBLCLKS is what makes double-click
// messages arrive.
void RegisterRichEditClass() {
    WNDCLASSEX wc;
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = RichEditWndProc;
    wc.hCursor = LoadCursor(nullptr, IDC_IBEAM);
    wc.lpszClassName = RICHEDIT_CLASS;
    RegisterClassEx(&wc);
}
