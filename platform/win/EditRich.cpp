// Character formats of a rich edit: runs over the text that follow its changes, and the
// fonts they are drawn with at the screen's or a printer's resolution.

#include "platform/win/EditInternal.h"

#include "platform/win/Font.h"
#include "platform/win/RichEdit.h"
#include "platform/win/SysColors.h"

#include <algorithm>
#include <cmath>

namespace EditInternal {

namespace {

std::size_t RunIndex(const TEditState& e, int pos) {
    auto it = std::upper_bound(e.runs.begin(), e.runs.end(), pos, [](int p, const TFormatRun& r) { return p < r.start; });
    return it == e.runs.begin() ? 0 : static_cast<std::size_t>(it - e.runs.begin()) - 1;
}

// Makes a run start at pos (when pos is inside the text) and answers its index.
std::size_t SplitAt(TEditState& e, int pos) {
    std::size_t i = RunIndex(e, pos);
    if (e.runs[i].start == pos) return i;
    e.runs.insert(e.runs.begin() + static_cast<std::ptrdiff_t>(i) + 1, TFormatRun{pos, e.runs[i].format});
    return i + 1;
}

// Neighbours of one format become one run; runs at or past the end go (one stays at 0).
void NormaliseRuns(TEditState& e) {
    std::vector<TFormatRun> out;
    for (const TFormatRun& r : e.runs) {
        if (!out.empty() && r.start >= e.Length() && e.Length() > 0) continue;
        if (!out.empty() && out.back().start == r.start) {
            out.back().format = r.format;
            continue;
        }
        if (!out.empty() && out.back().format == r.format) continue;
        out.push_back(r);
    }
    if (out.empty()) out.push_back({0, e.defaultFormat});
    out.front().start = 0;
    e.runs = std::move(out);
}

}  // namespace

const TCharFormat& FormatAt(const TEditState& e, int pos) {
    if (e.runs.empty()) return e.defaultFormat;
    return e.runs[RunIndex(e, pos)].format;
}

int RunEnd(const TEditState& e, int pos) {
    if (e.runs.empty()) return e.Length();
    std::size_t i = RunIndex(e, pos) + 1;
    return i < e.runs.size() ? e.runs[i].start : e.Length();
}

COLORREF TextColorOf(const TCharFormat& format) { return format.autoColor ? GetSysColor(COLOR_WINDOWTEXT) : format.color; }

HFONT FontOf(TEditState& e, const TCharFormat& f, int dpi) {
    auto key = std::make_tuple(f.face, f.heightTwips, dpi, f.bold, f.italic, f.underline, f.strikeOut, int(f.charset));
    auto it = e.fonts.find(key);
    if (it != e.fonts.end()) return it->second;
    LOGFONT lf;
    // The device's resolution comes from the caller's DC: worked out in floating point.
    const double pixels = std::clamp(f.heightTwips * static_cast<double>(dpi) / 1440.0, 0.0, double(MaxLinePixels));
    lf.lfHeight = -static_cast<LONG>(std::lround(pixels));
    lf.lfWeight = f.bold ? 700 : 400;
    lf.lfItalic = f.italic;
    lf.lfUnderline = f.underline;
    lf.lfStrikeOut = f.strikeOut;
    lf.lfCharSet = f.charset;
    std::size_t n = std::min<std::size_t>(f.face.size(), LF_FACESIZE - 1);
    std::copy_n(f.face.data(), n, lf.lfFaceName);
    HFONT font = CreateFontIndirect(&lf);
    e.fonts[key] = font;
    return font;
}

void FreeFonts(TEditState& e) {
    for (auto& [key, font] : e.fonts) DeleteObject(font);
    e.fonts.clear();
}

void SpliceRuns(TEditState& e, int start, int end, int inserted, const TCharFormat& format) {
    if (!e.rich) return;
    int oldLength = e.Length() - inserted + (end - start);
    // Positions by the old text: cut [start, end) out, shift the rest, put the new run in.
    TCharFormat after = FormatAt(e, end);
    std::vector<TFormatRun> out;
    for (const TFormatRun& r : e.runs) {
        if (r.start < start) out.push_back(r);
    }
    if (inserted > 0) out.push_back({start, format});
    int delta = inserted - (end - start);
    bool afterPlaced = false;
    for (const TFormatRun& r : e.runs) {
        if (r.start < end) continue;
        if (r.start == end) afterPlaced = true;
        out.push_back({r.start + delta, r.format});
    }
    if (!afterPlaced && end < oldLength) out.push_back({start + inserted, after});
    std::stable_sort(out.begin(), out.end(), [](const TFormatRun& a, const TFormatRun& b) { return a.start < b.start; });
    e.runs = std::move(out);
    NormaliseRuns(e);
}

void MergeFormat(TCharFormat& target, const TCharFormat& source, DWORD mask) {
    if (mask & CFM_FACE) target.face = source.face;
    if (mask & CFM_SIZE) target.heightTwips = source.heightTwips;
    if (mask & CFM_BOLD) target.bold = source.bold;
    if (mask & CFM_ITALIC) target.italic = source.italic;
    if (mask & CFM_UNDERLINE) target.underline = source.underline;
    if (mask & CFM_STRIKEOUT) target.strikeOut = source.strikeOut;
    if (mask & CFM_CHARSET) target.charset = source.charset;
    if (mask & CFM_COLOR) {
        target.autoColor = source.autoColor;
        target.color = source.color;
    }
}

void ApplyFormat(TEditState& e, int start, int end, const TCharFormat& format, DWORD mask) {
    start = std::clamp(start, 0, e.Length());
    end = std::clamp(end, start, e.Length());
    if (start == end) return;
    std::size_t first = SplitAt(e, start);
    std::size_t last = end < e.Length() ? SplitAt(e, end) : e.runs.size();
    for (std::size_t i = first; i < last; ++i) MergeFormat(e.runs[i].format, format, mask);
    NormaliseRuns(e);
}

}  // namespace EditInternal
