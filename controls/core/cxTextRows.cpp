// The text engine: parameters, breaking into rows, placing and drawing them.

#include "controls/core/cxTextRows.h"

#include "controls/core/cxWindowGeometry.h"

#include "platform/rtl/CodePage.h"
#include "platform/win/DrawText.h"
#include "platform/win/Font.h"
#include "platform/win/GdiBrush.h"
#include "platform/win/Region.h"
#include "platform/win/SysColors.h"
#include "platform/win/Text.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr Char Ellipsis[] = u"...";
constexpr Integer EllipsisLength = 3;
// From this length on, tabbed text is measured through DrawText instead of the tabbed-extent call,
// and tabbed drawing stops after this many characters.
constexpr Integer MaxTabbedLength = 4096;

bool IsBlank(Char C) { return C == u' ' || C == u'\t'; }
bool IsLineBreakChar(Char C) { return C == u'\r' || C == u'\n'; }

// The 8 x 8 fill patterns of tiny text, one byte a row (bit 7 the leftmost pixel; a clear bit
// shows the text colour): a checkerboard for normal weight, solid for bold.
std::array<Byte, 8> normalPattern{}, boldPattern{};

// A brush of the pattern in the text colour on the window colour.
HBRUSH CreateFillPatternBrush(const std::array<Byte, 8>& APattern, COLORREF ATextColor) {
    std::vector<DWORD> pixels(64);
    const COLORREF back = COLORREF(ColorToRGB(clWindow));
    // A COLORREF keeps red in its low byte, while a 32-bit pixel keeps blue there, so the two are
    // swapped: pure red 0x0000FF becomes 0xFF0000. The caller owns the brush that is returned and
    // deletes it.
    auto quad = [](COLORREF c) { return DWORD(GetRValue(c)) << 16 | DWORD(GetGValue(c)) << 8 | GetBValue(c); };
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            pixels[std::size_t(y * 8 + x)] = (APattern[std::size_t(y)] & (0x80 >> x)) ? quad(back) : quad(ATextColor);
    // Bitmaps made here keep their rows bottom-up unless the height is negative; the pattern
    // is the same either way up.
    HBITMAP bitmap = CreateBitmap(8, 8, 1, 32, pixels.data());
    HBRUSH brush = CreatePatternBrush(bitmap);
    DeleteObject(bitmap);
    return brush;
}

// What a row's break left behind, for trimming.
struct TRowBreak {
    Integer End = 0;   // the row's end (exclusive)
    Integer Next = 0;  // where the next row starts
    // Set when a row was cut for lack of width; FindRowEnd leaves it false at a line break and at
    // the end of the text. Blanks are trimmed, and a taJustifyX row is stretched, only when it is
    // set.
    bool Broken = false;
};

// Finds where rows end in one text. It keeps the text pointer and a reference to the parameters,
// so both must outlive it. BreakTextIntoRows calls FindRowEnd for each row and, if that row was
// broken, TrimRowBreakSpace.
class TRowBreaker {
public:
    TRowBreaker(HDC ADC, const Char* AText, Integer ALength, TcxTextMeasureProc AMeasureProc, Pointer AUserData,
                const TcxTextParams& AParams)
        : FDC(ADC), FText(AText), FLength(ALength), FMeasure(AMeasureProc), FUserData(AUserData), FParams(AParams) {
        // Justified and distributed text wraps even without the word-break flag, as there would be
        // no rows to stretch otherwise. SingleLine overrides both, and breaking inside words is
        // considered only where wrapping is on.
        FBreakWords = !AParams.SingleLine &&
                      (AParams.WordBreak || AParams.TextAlignX == taJustifyX || AParams.TextAlignX == taDistributeX);
        FBreakInWords = FBreakWords && (AParams.CharBreak || AParams.EditControl);
    }

    // Callers measure from the start of the row rather than adding up word widths, because the
    // width of a tab depends on where in the row it stands.
    Integer Width(Integer AStart, Integer AEnd) const {
        TSize size;
        FMeasure(FDC, FText + AStart, AEnd - AStart, size, FUserData, FParams.ExpandTabs);
        return size.cx;
    }

    // Where the word that begins at APos ends.
    Integer FindWordBreak(Integer APos) const {
        // A blank is a word of its own: in "ab cd" the ends are 2, 3 and 5. A wide character also
        // stands alone, but takes one following closing character with it so that this does not
        // begin a row. A line break at APos returns APos itself, which FindRowEnd reads as its
        // signal.
        for (Integer i = APos; i < FLength; ++i) {
            const Char c = FText[i];
            if (IsBlank(c)) return i == APos ? i + 1 : i;
            if (IsLineBreakChar(c)) return i;
            if (IsWideGlyphChar(c)) {
                if (i != APos) return i;
                return (i + 1 < FLength && IsEastAsianBreakChar(FText[i + 1])) ? i + 2 : i + 1;
            }
        }
        return FLength;
    }

    // A CR with a following LF, or an LF with a following CR, at APos: the position after it,
    // or APos when there is none.
    Integer SkipLineBreak(Integer APos) const {
        // CR LF moves on by two and counts as one break; LF LF moves on by one, so the second LF
        // yields an empty row of its own.
        if (APos >= FLength || !IsLineBreakChar(FText[APos])) return APos;
        const Char c = FText[APos];
        if (APos + 1 < FLength && IsLineBreakChar(FText[APos + 1]) && FText[APos + 1] != c) return APos + 2;
        return APos + 1;
    }

    TRowBreak FindRowEnd(Integer AStart, Integer AWidth, bool ASpecialLastRow) const {
        TRowBreak row{AStart, AStart, false};
        // Without wrapping the width plays no part: the row runs up to the next line break however
        // wide it becomes.
        if (!FBreakWords) {
            Integer end = AStart;
            while (end < FLength && !IsLineBreakChar(FText[end])) ++end;
            row.End = end;
            row.Next = SkipLineBreak(end);
            return row;
        }
        // Adds word after word while the row still fits. With characters of equal width and room
        // for 7, "aaa bbb ccc" passes the ends 3, 4 and 7; the blank ending at 8 is too much, so
        // the row is cut at 7 and BreakOverlongRow decides what becomes of the blank.
        Integer pos = AStart;
        while (true) {
            if (pos >= FLength) {
                row.End = row.Next = pos;
                return row;
            }
            const Integer wordEnd = FindWordBreak(pos);
            if (wordEnd == pos) {  // a line break
                row.End = pos;
                row.Next = SkipLineBreak(pos);
                return row;
            }
            if (Width(AStart, wordEnd) > AWidth) return BreakOverlongRow(AStart, pos, wordEnd, AWidth, ASpecialLastRow);
            pos = wordEnd;
            const Integer afterBreak = SkipLineBreak(pos);
            if (afterBreak != pos) {
                row.End = pos;
                row.Next = afterBreak;
                return row;
            }
        }
    }

    void TrimRowBreakSpace(TRowBreak& ARow) const {
        // Nothing follows the break at the end of the text, and the test also keeps the reads of
        // FText[ARow.Next] inside it.
        if (ARow.Next >= FLength) return;
        const TcxTextAlignX align = FParams.TextAlignX;
        // At most one blank goes on each side of the break: taRight drops the one before it,
        // taCenterX both, the others the one after it. For "aaa bbb ccc" cut at 7 and aligned
        // left, Next moves from 7 to 8, so the second row starts with "ccc". ExcelStyle then skips
        // all further spaces, but not tabs.
        const bool trimsEnd = align == taCenterX || align == taRight;
        const bool skipsStart = align != taRight;
        if (trimsEnd && ARow.End > 0 && IsBlank(FText[ARow.End - 1]) && ARow.End - 1 >= 0) --ARow.End;
        if (skipsStart && IsBlank(FText[ARow.Next])) ++ARow.Next;
        if (FParams.ExcelStyle)
            while (ARow.Next < FLength && FText[ARow.Next] == u' ') ++ARow.Next;
    }

    Integer Length() const { return FLength; }
    const Char* Text() const { return FText; }

private:
    TRowBreak BreakOverlongRow(Integer AStart, Integer AWordStart, Integer AWordEnd, Integer AWidth,
                               bool ASpecialLastRow) const {
        TRowBreak row{AWordStart, AWordStart, true};
        // A word with something before it simply moves to the next row. The special last row has
        // no next one, so it takes the word although it does not fit, letting its beginning show
        // before the ellipsis.
        if (AWordStart > AStart && !ASpecialLastRow) return row;
        if (FBreakInWords) {
            // The longest prefix of the word that fits, at least one character.
            Integer low = 1, high = AWordEnd - AWordStart;
            // A binary search that rounds the middle up; rounded down, low 1 and high 2 would give
            // 1 again and never end. For a word of 5 characters of which 3 fit, the middle is 3
            // (fits), then 4 (does not), leaving 3. Length 1 is accepted untested, which is what
            // keeps a very narrow rectangle moving forward.
            while (low < high) {
                const Integer mid = (low + high + 1) / 2;
                if (Width(AStart, AWordStart + mid) <= AWidth)
                    low = mid;
                else
                    high = mid - 1;
            }
            row.End = row.Next = AWordStart + low;
            return row;
        }
        // The word stays whole and sticks out of the rectangle.
        row.End = row.Next = AWordEnd;
        if (FParams.EndEllipsis) {
            const Integer afterBreak = SkipLineBreak(AWordEnd);
            if (afterBreak != AWordEnd) {
                // The line break right after the word belongs to this row, and the row counts as
                // ended by it, so a leading blank of the following line is not trimmed away.
                row.Next = afterBreak;
                row.Broken = false;
            }
        }
        return row;
    }

    HDC FDC;
    const Char* FText;
    Integer FLength;
    TcxTextMeasureProc FMeasure;
    Pointer FUserData;
    const TcxTextParams& FParams;
    bool FBreakWords = false, FBreakInWords = false;
};

// While calculating, the height of the rectangle does not limit the rows and no ellipsis row is
// prepared.
bool IsCalculating(const TcxTextParams& AParams) { return AParams.CalcRect || AParams.CalcRowCount; }

// The blanks and tabs inside a row, after its trailing ones have gone.
void PrepareJustification(TcxTextRow& ARow) {
    while (ARow.TextLength > 0 && IsBlank(ARow.Text[ARow.TextLength - 1])) --ARow.TextLength;
    // Counted after the trimming, because Paint shares the missing width among these blanks;
    // trailing ones would swallow part of it and the text would stop short of the right edge.
    ARow.BreakCount = Integer(std::count_if(ARow.Text, ARow.Text + ARow.TextLength, IsBlank));
}

Integer LogicalLength(HDC ADC, Integer ADevicePixels, bool AVertical) {
    // Converting two points and taking the difference cancels the origins of the device context.
    // At a scale of 2 pixels to a unit, 6 pixels give 3.
    TPoint points[2] = {{0, 0}, {AVertical ? 0 : ADevicePixels, AVertical ? ADevicePixels : 0}};
    DPtoLP(ADC, points, 2);
    return AVertical ? points[1].Y - points[0].Y : points[1].X - points[0].X;
}

}  // namespace

// ---- Rows

TcxTextRow& cxGetTextRow(TcxTextRows& ATextRows, Integer AIndex) {
    // There is no range check: AIndex must be below the count set by cxSetTextRowCount. A
    // reference to a dynamic row is lost when that function grows the vector, so take it after
    // setting the count.
    if (AIndex < cxStaticTextRowCount) return ATextRows.StaticRows[std::size_t(AIndex)];
    return ATextRows.DynamicRows[std::size_t(AIndex - cxStaticTextRowCount)];
}

const TcxTextRow& cxGetTextRow(const TcxTextRows& ATextRows, Integer AIndex) {
    // Casting the const away is harmless, as the other overload only looks the row up and the
    // result is const again.
    return cxGetTextRow(const_cast<TcxTextRows&>(ATextRows), AIndex);
}

void cxSetTextRowCount(TcxTextRows& ATextRows, Integer ACount) {
    ACount = std::max(ACount, 0);
    // Grows with four rows to spare: the first dynamic row makes the vector 5 long, and the next
    // resize comes when a sixth is needed. The vector can therefore be longer than the rows in
    // use, and Count is what tells how many there are. Only the last row is cleared, so raising
    // the count by more than one may leave old contents in between.
    if (Integer(ATextRows.DynamicRows.size()) < ACount - cxStaticTextRowCount)
        ATextRows.DynamicRows.resize(std::size_t(ACount - cxStaticTextRowCount + 4));
    ATextRows.Count = ACount;
    // There is no last row to clear when there are none.
    if (ACount > 0) cxGetTextRow(ATextRows, ACount - 1) = TcxTextRow{};
}

Integer GetLongestTextRowWidth(const TcxTextRows& ATextRows, Integer ACount) {
    Integer result = 0;
    for (Integer i = 0; i < std::min(ATextRows.Count, ACount); ++i)
        result = std::max<Integer>(result, cxGetTextRow(ATextRows, i).TextExtents.cx);
    return result;
}

// ---- Parameters

void ReadTextParamsFromDC(HDC ADC, Cardinal AFormat, TcxTextParams& AParams, Double ALineSpacing) {
    // Reads the font and mapping mode as they are in the device context now, so the font has to be
    // selected first, and the parameters are stale once either changes.
    AParams = TcxTextParams{};
    TEXTMETRIC metrics;
    if (GetTextMetrics(ADC, &metrics)) {
        AParams.Bold = metrics.tmWeight >= FW_BOLD;
        AParams.BreakChar = Char(metrics.tmBreakChar);
        AParams.MaxCharWidth = metrics.tmMaxCharWidth;
        AParams.RowHeight = metrics.tmHeight;
        AParams.CharSet = metrics.tmCharSet;
    }
    // The horizontal alignment sits in the lowest bits and a value past taDistributeX counts as
    // taDistributeX; the vertical one starts at bit 4.
    AParams.TextAlignX = TcxTextAlignX(std::min<Cardinal>(AFormat & cxAlignXMask, taDistributeX));
    AParams.TextAlignY = TcxTextAlignY((AFormat & cxAlignYMask) >> 4);
    AParams.WordBreak = AFormat & cxWordBreak;
    AParams.SingleLine = AFormat & cxSingleLine;
    AParams.ExpandTabs = AFormat & cxExpandTabs;
    AParams.EndEllipsis = AFormat & cxEndEllipsis;
    AParams.PatternedText = AFormat & cxPatternedText;
    AParams.ExternalLeading = AFormat & cxExternalLeading;
    AParams.EditControl = AFormat & cxEditControl;
    AParams.NoClip = AFormat & cxNoClip;
    AParams.AutoIndents = AFormat & cxAutoIndents;
    // An East Asian system language turns on breaking inside words even when the caller did not
    // ask for it.
    AParams.CharBreak = (AFormat & cxCharBreak) || IsEastAsianLanguage(GetSystemDefaultLangID());
    AParams.PreventLeftExceed = AFormat & cxPreventLeftExceed;
    AParams.PreventTopExceed = AFormat & cxPreventTopExceed;
    AParams.CalcRect = AFormat & cxCalcRect;
    AParams.CalcRowCount = AFormat & cxCalcRowCount;
    AParams.HidePrefix = AFormat & cxHidePrefix;
    AParams.ExcelStyle = AFormat & cxExcelStyle;
    AParams.tmExternalLeading = AParams.ExternalLeading ? Integer(metrics.tmExternalLeading) : 0;
    AParams.OnePixel = LogicalLength(ADC, 1, false);
    // Rounds to the nearest whole unit, with halves going to the even one in the default rounding
    // mode: 13 * 1.5 = 19.5 gives 20, and 15 * 1.5 = 22.5 gives 22.
    AParams.FullRowHeight = Integer(std::nearbyint((AParams.RowHeight + AParams.tmExternalLeading) * ALineSpacing));
    // The request for bars in place of text holds only for rows lower than six device pixels: with
    // one unit to a pixel, height 5 becomes a bar and height 6 is drawn as text.
    if (AParams.PatternedText) AParams.PatternedText = AParams.RowHeight < LogicalLength(ADC, 6, true);
    if (AParams.EndEllipsis) {
        TSize size;
        if (GetTextExtentPoint32AnsiAware(ADC, Ellipsis, EllipsisLength, size)) AParams.EndEllipsisWidth = size.cx;
    }
}

void PrepareTextParams(TcxCanvas* ACanvas, Cardinal AFormat, TcxTextParams& AParams, Double ALineSpacing) {
    ACanvas->TextExtent(String());  // selects the handle and the font
    ReadTextParamsFromDC(ACanvas->Handle(), AFormat, AParams, ALineSpacing);
}

void PrepareTextRect(TRect& R, const TcxTextParams& AParams, Integer ALeftIndent, Integer ARightIndent) {
    // With automatic indents, a left indent of 3, a right one of 1 and one unit to a pixel, the
    // span 0..100 becomes 2..98 and then 5..97.
    if (AParams.AutoIndents) InflateRect(&R, -2 * AParams.OnePixel, -2 * AParams.OnePixel);
    R.Left += ALeftIndent * AParams.OnePixel;
    R.Right -= ARightIndent * AParams.OnePixel;
}

void UnprepareTextRect(TRect& R, const TcxTextParams& AParams, Integer ALeftIndent, Integer ARightIndent) {
    // The exact reverse of PrepareTextRect. Keep the two in step, since DrawTextRows uses this one
    // to turn a calculated text area back into the caller's rectangle.
    R.Left -= ALeftIndent * AParams.OnePixel;
    R.Right += ARightIndent * AParams.OnePixel;
    if (AParams.AutoIndents) InflateRect(&R, 2 * AParams.OnePixel, 2 * AParams.OnePixel);
}

// ---- Breaking

bool BreakTextIntoRows(HDC ADC, const Char* AText, Integer ATextLength, TcxTextMeasureProc AMeasureProc,
                       Pointer AUserData, Integer AMaxLineCount, Integer& ACount, TcxTextRows& ATextRows,
                       const TcxTextParams& AParams, const TRect& R) {
    ATextRows.DynamicRows.clear();
    ATextRows.Count = 0;
    ACount = 0;
    // Empty text counts as fitting, with no rows.
    if (!AText || ATextLength <= 0) return true;

    auto measureRow = [&](TcxTextRow& row) {
        AMeasureProc(ADC, row.Text, row.TextLength, row.TextExtents, AUserData, AParams.ExpandTabs);
    };
    // A single line being calculated is measured whole, with any line breaks in it, and the width
    // of the rectangle is ignored.
    if (AParams.CalcRect && AParams.SingleLine) {
        cxSetTextRowCount(ATextRows, 1);
        TcxTextRow& row = cxGetTextRow(ATextRows, 0);
        row.Text = AText;
        row.TextLength = ATextLength;
        measureRow(row);
        ACount = 1;
        return true;
    }

    const TRowBreaker breaker(ADC, AText, ATextLength, AMeasureProc, AUserData, AParams);
    const Integer width = R.Width(), height = R.Height();
    const bool calculating = IsCalculating(AParams);
    const bool topAligned = AParams.TextAlignY == taTop;
    const bool justified = AParams.TextAlignX == taJustifyX || AParams.TextAlignX == taDistributeX;
    Integer pos = 0, total = 0;
    bool lastRow = false;
    // A line break at the very end adds no empty row: after "a" and LF the position is already at
    // the text's length. Alignments other than top get no height limit, because placing them needs
    // the full number of rows.
    while (pos < ATextLength && !lastRow) {
        total += AParams.FullRowHeight;
        const Integer number = ACount + 1;
        // An edit control stops while the next row would still fit whole; other text goes on to
        // the row that crosses the bottom edge. With rows of 20 in a height of 50, the edit
        // control gets two rows (40 + 20 > 50) and other text three (60 > 50), the third one cut.
        if (AParams.SingleLine)
            lastRow = true;
        else if (topAligned && !calculating)
            lastRow = (AParams.EditControl && !AParams.NoClip) ? total + AParams.FullRowHeight > height : total > height;
        // A limit below 1 means no limit.
        if (AMaxLineCount >= 1 && number == AMaxLineCount) lastRow = true;
        const bool special = lastRow && AParams.EndEllipsis && !AParams.NoClip && !calculating && !justified;

        TRowBreak found = breaker.FindRowEnd(pos, width, special);
        if (found.Broken) breaker.TrimRowBreakSpace(found);
        cxSetTextRowCount(ATextRows, number);
        TcxTextRow& row = cxGetTextRow(ATextRows, ACount);
        // Rows point into AText and hold no copy, so the text must stay alive and in place as long
        // as the rows are used; DrawTextRows keeps it in rows.Text for that.
        row.Text = AText + pos;
        row.TextLength = found.End - pos;
        row.StartOffset = pos;
        // The last row of a justified paragraph was not broken for width and keeps its natural
        // spacing, while taDistributeX stretches that one too. The measuring has to follow, since
        // this shortens the row.
        if (AParams.TextAlignX == taDistributeX || (AParams.TextAlignX == taJustifyX && found.Broken))
            PrepareJustification(row);
        measureRow(row);
        ACount = number;
        // Every row takes at least one character, so the loop always ends.
        pos = std::max(found.Next, pos + 1);
        if (pos >= ATextLength) lastRow = true;
        if (AMaxLineCount > 0 && ACount >= AMaxLineCount) break;
    }
    if (calculating) return true;
    // A single line can reach the end of the text and still be too wide; answering false here is
    // what makes DrawTextRows ask for the ellipsis.
    if (AParams.SingleLine && ACount > 0 && cxGetTextRow(ATextRows, ACount - 1).TextExtents.cx > width) return false;
    return pos >= ATextLength;
}

// ---- Placing

Integer PlaceTextRows(HDC, const TRect& R, const TcxTextParams& AParams, Integer ACount, TcxTextRows& ATextRows) {
    const Integer width = R.Width(), height = R.Height();
    Integer pitch = AParams.FullRowHeight, spread = 0;
    // Rows are spread only if that leaves more than a row height per step; otherwise they are
    // placed from the top at the normal pitch. Four rows of height 20 in 100 have 80 units for 3
    // steps: the pitch is 26 with 2 left over, which go to the first steps, so the tops are 0, 27,
    // 54 and 80 and the last row ends exactly at 100.
    if (AParams.TextAlignY == taDistributeY && ACount > 1 &&
        Double(height - AParams.RowHeight) / (ACount - 1) > AParams.RowHeight) {
        pitch = (height - AParams.RowHeight) / (ACount - 1);
        spread = (height - AParams.RowHeight) % (ACount - 1);
    }
    Integer top;
    switch (AParams.TextAlignY) {
        case taCenterY: top = R.Top + (height - ACount * pitch) / 2; break;
        // Adding the external leading back lets the last row itself, not the gap below it, touch
        // the bottom edge when the line spacing is 1.
        case taBottom: top = R.Bottom - ACount * pitch + AParams.tmExternalLeading; break;
        default: top = R.Top; break;
    }
    // Too many centred or bottom-aligned rows would begin above the rectangle; with this flag the
    // surplus runs out at the bottom instead.
    if (AParams.PreventTopExceed) top = std::max<Integer>(top, R.Top);
    for (Integer i = 0; i < ACount; ++i) {
        TcxTextRow& row = cxGetTextRow(ATextRows, i);
        Integer left;
        switch (AParams.TextAlignX) {
            case taCenterX: left = R.Left + (width - row.TextExtents.cx) / 2; break;
            case taRight: left = R.Right - row.TextExtents.cx; break;
            default: left = R.Left; break;
        }
        // A centred or right-aligned row wider than the rectangle starts left of it, so the flag
        // moves it back and lets it overflow to the right.
        if (AParams.PreventLeftExceed) left = std::max<Integer>(left, R.Left);
        row.TextOriginX = left;
        row.TextOriginY = top;
        top += pitch + (i < spread ? 1 : 0);
    }
    return ACount;
}

// ---- Measuring

void MeasureTextExtent(HDC ADC, const Char* AText, Integer ALength, TSize& ASize, bool AExpandTabs) {
    ASize = TSize{};
    if (ALength <= 0) {
        GetTextExtentPoint32AnsiAware(ADC, AText, 0, ASize);
        return;
    }
    if (!AExpandTabs) {
        GetTextExtentPoint32AnsiAware(ADC, AText, ALength, ASize);
        return;
    }
    if (ALength < MaxTabbedLength) {
        GetTabbedTextExtentAnsiAware(ADC, AText, ALength, &ASize);
        return;
    }
    auto calc = [&](Integer ALengthToMeasure) {
        TRect r{0, 0, 0, 0};
        DrawTextAnsiAware(ADC, AText, ALengthToMeasure, r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS);
        ASize = TSize{r.Width(), r.Height()};
    };
    calc(ALength);
    // If DrawText reports no width for a very long text, the first 4096 characters are measured
    // instead, the same number that TabbedTextOutAnsiAware draws.
    if (ASize.cx == 0 && ALength > MaxTabbedLength) calc(MaxTabbedLength);
}

void MeasureTextExtentEx(HDC ADC, const Char* AText, Integer ALength, TSize& ASize, Pointer, bool AExpandTabs) {
    MeasureTextExtent(ADC, AText, ALength, ASize, AExpandTabs);
}

void PrepareEndEllipsis(HDC ADC, TcxTextRow& ARow, const TcxTextParams& AParams, Pointer AUserData, Integer& AWidth,
                        TcxTextMeasureProc AMeasureProc) {
    // Reserves room for the dots first: with 100 units and an ellipsis of 12, the text gets 88.
    // The row is shortened in place and measured again, because Paint puts the dots at the new
    // end. Left-aligned text keeps at least one character even when nothing fits.
    AWidth = std::max(AWidth - AParams.EndEllipsisWidth, 0);
    Integer fit = 0;
    TSize size;
    GetTextExtentExPointAnsiAware(ADC, ARow.Text, ARow.TextLength, AWidth, fit, size);
    if (AParams.TextAlignX == taLeft) fit = std::max(fit, 1);
    ARow.TextLength = std::min(fit, ARow.TextLength);
    AMeasureProc(ADC, ARow.Text, ARow.TextLength, ARow.TextExtents, AUserData, AParams.ExpandTabs);
}

// ---- Device wrappers

Integer DrawTextAnsiAware(HDC ADC, const Char* AText, Integer ALength, TRect& R, UINT AFormat) {
    return ::DrawText(ADC, AText, ALength, &R, AFormat);
}

bool GetTextExtentPoint32AnsiAware(HDC ADC, const Char* AText, Integer ALength, TSize& ASize) {
    return GetTextExtentPoint32(ADC, AText, ALength, &ASize) != FALSE;
}

bool GetTextExtentExPointAnsiAware(HDC ADC, const Char* AText, Integer ALength, Integer AMaxExtent, Integer& AFit,
                                   TSize& ASize) {
    int fit = 0;
    const bool result = GetTextExtentExPoint(ADC, AText, ALength, AMaxExtent, &fit, nullptr, &ASize) != FALSE;
    AFit = fit;
    return result;
}

DWORD GetTabbedTextExtentAnsiAware(HDC ADC, const Char* AText, Integer ALength, TSize* ASize) {
    const DWORD result = GetTabbedTextExtent(ADC, AText, ALength, 0, nullptr);
    if (!ASize) return result;
    // The call packs the width into the low 16 bits and the height into the high 16, so a true
    // width of 70000 would come back as 4464.
    ASize->cx = LONG(result & 0xFFFF);
    ASize->cy = LONG(result >> 16);
    // A character is at most as wide as "W", or a tab's default stop of eight average widths.
    TSize w;
    GetTextExtentPoint32(ADC, u"W", 1, &w);
    TEXTMETRIC metrics;
    const LONG tabStop = GetTextMetrics(ADC, &metrics) ? 8 * metrics.tmAveCharWidth : 0;
    // An upper bound decides whether the width may have wrapped round. With a "W" of 20 and a tab
    // stop of 80, 700 characters reach at most 56000 and the packed width stands; 1000 could reach
    // 80000, so it is measured again. The product is taken in 64 bits so that it cannot overflow
    // itself.
    if (std::int64_t(ALength) * std::max(w.cx, tabStop) > 0xFFFF) {
        TRect r{0, 0, 0, 0};
        ::DrawText(ADC, AText, ALength, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS);
        // The calculation knows the whole width, the 16 bits only its low part.
        ASize->cx = r.Width();
    }
    return result;
}

void TabbedTextOutAnsiAware(HDC ADC, Integer X, Integer Y, const Char* AText, Integer ALength, Integer ATabOrigin) {
    TabbedTextOut(ADC, X, Y, AText, std::min(ALength, MaxTabbedLength), 0, nullptr, ATabOrigin);
}

void TextOutAnsiAware(HDC ADC, Integer X, Integer Y, const Char* AText, Integer ALength) {
    ::TextOut(ADC, X, Y, AText, ALength);
}

// ---- Clipping

HRGN SaveClipIntersect(HDC ADC, const TRect& R) {
    HRGN saved = CreateRectRgn(0, 0, 0, 0);
    // Any answer but 1 means there is no clip region to keep, which a null handle records. Each
    // call must be paired with RestoreSavedClip, innermost first, as that one also deletes the
    // region.
    if (GetClipRgn(ADC, saved) != 1) {
        DeleteObject(saved);
        saved = nullptr;
    }
    IntersectClipRect(ADC, R.Left, R.Top, R.Right, R.Bottom);
    return saved;
}

void RestoreSavedClip(HDC ADC, HRGN& ARegion) {
    // A null region removes clipping altogether, which is the state it stands for. The device
    // context keeps its own copy, so the region can be deleted right away.
    SelectClipRgn(ADC, ARegion);
    if (ARegion) DeleteObject(ARegion);
    ARegion = nullptr;
}

// ---- Characters

bool IsWideGlyphChar(Char AChar) {
    if (AChar < 0x80) return false;
    if ((AChar >= 0x4E00 && AChar <= 0x9FFF) || (AChar >= 0x3040 && AChar <= 0x309F) ||
        (AChar >= 0x30A0 && AChar <= 0x30FF) || (AChar >= 0xAC00 && AChar <= 0xD7A3))
        return true;
    // Outside the listed blocks a character counts as wide if its ANSI form takes more than one
    // byte, so the answer depends on the code page of that conversion.
    return StringToAnsi(std::u16string_view(&AChar, 1)).size() > 1;
}

bool IsEastAsianBreakChar(Char AChar) {
    // Both ends of a range belong to it. The search walks the table from the start, so the order
    // does not matter for the result.
    static constexpr std::pair<Char, Char> ranges[] = {
        {0x0021, 0x0021}, {0x0025, 0x0025}, {0x0029, 0x0029}, {0x002C, 0x002C}, {0x002E, 0x002E},
        {0x003A, 0x003B}, {0x003E, 0x003F}, {0x005D, 0x005D}, {0x007D, 0x007D}, {0x00A8, 0x00A8},
        {0x00B0, 0x00B0}, {0x00B7, 0x00B7}, {0x02C7, 0x02C7}, {0x02C9, 0x02C9}, {0x2013, 0x2016},
        {0x2018, 0x2019}, {0x201D, 0x201D}, {0x2022, 0x2022}, {0x2025, 0x2027}, {0x2032, 0x2033},
        {0x2103, 0x2103}, {0x2236, 0x2236}, {0x2574, 0x2574}, {0x3001, 0x3003}, {0x3005, 0x3005},
        {0x3009, 0x3009}, {0x300B, 0x300B}, {0x300D, 0x300D}, {0x300F, 0x300F}, {0x3011, 0x3011},
        {0x3015, 0x3015}, {0x3017, 0x3017}, {0x301E, 0x301E}, {0x309B, 0x309C}, {0xFE30, 0xFE31},
        {0xFE33, 0xFE34}, {0xFE36, 0xFE36}, {0xFE38, 0xFE38}, {0xFE3A, 0xFE3A}, {0xFE3C, 0xFE3C},
        {0xFE3E, 0xFE3E}, {0xFE40, 0xFE40}, {0xFE42, 0xFE42}, {0xFE44, 0xFE44}, {0xFE4F, 0xFE52},
        {0xFE54, 0xFE57}, {0xFE5A, 0xFE5A}, {0xFE5C, 0xFE5C}, {0xFE5E, 0xFE5E}, {0xFF01, 0xFF02},
        {0xFF05, 0xFF05}, {0xFF07, 0xFF07}, {0xFF09, 0xFF09}, {0xFF0C, 0xFF0E}, {0xFF1A, 0xFF1B},
        {0xFF1E, 0xFF1F}, {0xFF3D, 0xFF3D}, {0xFF5C, 0xFF5E}, {0xFF61, 0xFF61}, {0xFF63, 0xFF64},
        {0xFF9E, 0xFF9F}, {0xFFE0, 0xFFFF},
    };
    for (const auto& [low, high] : ranges)
        if (AChar >= low && AChar <= high) return true;
    return false;
}

bool IsEastAsianLanguage(LANGID ALanguage) {
    constexpr WORD chinese = 0x04, japanese = 0x11, korean = 0x12;
    // Dropping the sublanguage makes regional variants match: 0x0411 gives 0x11 and 0x0804 gives
    // 0x04.
    const WORD primary = PRIMARYLANGID(ALanguage);
    return primary == chinese || primary == japanese || primary == korean;
}

// ---- Drawing

namespace {

// Paints placed rows one at a time. It owns the highlight brush for its lifetime and refers to the
// parameters without copying them. Paint leaves the clip region, text colour and justification as
// the next row needs them.
class TRowsPainter {
public:
    TRowsPainter(HDC ADC, const TRect& R, const TcxTextParams& AParams, bool AEllipsisOnLastRow, TColor ATextColor,
                 TColor ABkColor, Integer AStart, Integer ALength)
        : FDC(ADC), FR(R), FParams(AParams), FDidNotFit(AEllipsisOnLastRow), FStart(AStart), FLength(ALength) {
        if (ALength >= 1 && ABkColor != clNone && ABkColor != clDefault)
            FHighlightBrush = CreateSolidBrush(COLORREF(ColorToRGB(ABkColor)));
        FHasHighlightText = ATextColor != clNone && ATextColor != clDefault;
        if (FHasHighlightText) FHighlightText = COLORREF(ColorToRGB(ATextColor));
    }
    ~TRowsPainter() {
        if (FHighlightBrush) DeleteObject(FHighlightBrush);
    }

    void Paint(TcxTextRow& ARow, bool ALast) {
        const TRect band{FR.Left, ARow.TextOriginY, FR.Right, ARow.TextOriginY + FParams.FullRowHeight};
        if (ARow.TextLength <= 0) {
            // An empty last row still shows the dots when more text follows that did not fit.
            if (ALast && FDidNotFit && FParams.EndEllipsis) DrawEllipsis(ARow.TextOriginX, ARow.TextOriginY, false);
            return;
        }
        TRect visibleBand = band;
        // Widened to the whole text, so that a row reaching outside the rectangle is not skipped
        // while part of it can be seen.
        visibleBand.Left = std::min<Integer>(ARow.TextOriginX, FR.Left);
        visibleBand.Right = std::max<Integer>(ARow.TextOriginX + ARow.TextExtents.cx, FR.Right);
        if (!RectVisible(FDC, &visibleBand)) return;
        if (FParams.PatternedText) {
            DrawBar(ARow, band);
            return;
        }
        const bool ellipsis =
            ALast && FParams.EndEllipsis && (FDidNotFit || ARow.TextExtents.cx > FR.Width());
        const bool justified = FParams.TextAlignX == taJustifyX || FParams.TextAlignX == taDistributeX;
        // A row ending in dots is cut and measured at natural spacing, so it is not stretched.
        // Otherwise the blanks share the missing width: 200 wide with 185 of text and 3 blanks
        // gives each 5 more. This comes before the highlight so that both passes over the text use
        // the same spacing.
        if (justified && !ellipsis) {
            const Integer extra = FR.Width() - ARow.TextExtents.cx;
            if (extra > 0 && ARow.BreakCount > 0) SetTextJustification(FDC, extra, ARow.BreakCount);
        }
        TRect clip = FR;
        const bool clipped = !FParams.NoClip && (ARow.TextExtents.cx > FR.Width() || band.Top < FR.Top ||
                                                  band.Bottom > FR.Bottom);
        // The huge rectangle clips nothing in practice, but the region is saved in either case:
        // DrawHighlight cuts its area out of the clip region, and the restore below has to undo
        // that.
        HRGN saved = SaveClipIntersect(FDC, clipped ? clip : TRect{-0x3FFFFFF, -0x3FFFFFF, 0x3FFFFFF, 0x3FFFFFF});
        if (ellipsis) {
            Integer width = FR.Right - ARow.TextOriginX;
            PrepareEndEllipsis(FDC, ARow, FParams, nullptr, width, MeasureTextExtentEx);
        }
        // The highlighted part is drawn first and then excluded from clipping, so drawing the full
        // row next fills in only the rest. The dots come last, when the shortened extents are
        // known.
        const bool highlightReachesEnd = DrawHighlight(ARow);
        DrawRowText(ARow);
        if (ellipsis) DrawEllipsis(ARow.TextOriginX + ARow.TextExtents.cx, ARow.TextOriginY, highlightReachesEnd);
        RestoreSavedClip(FDC, saved);
        // Justification stays set in the device context and would stretch later rows and texts if
        // it were not reset.
        SetTextJustification(FDC, 0, 0);
    }

private:
    void DrawRowText(const TcxTextRow& ARow) {
        // Tabs are counted from the start of the row, not from the edge of the window, to agree
        // with the widths measured earlier.
        if (FParams.ExpandTabs)
            TabbedTextOutAnsiAware(FDC, ARow.TextOriginX, ARow.TextOriginY, ARow.Text, ARow.TextLength,
                                   ARow.TextOriginX);
        else
            TextOutAnsiAware(FDC, ARow.TextOriginX, ARow.TextOriginY, ARow.Text, ARow.TextLength);
    }

    void DrawEllipsis(Integer X, Integer Y, bool AHighlighted) {
        if (X >= FR.Right) return;
        TSize size;
        GetTextExtentPoint32AnsiAware(FDC, Ellipsis, EllipsisLength, size);
        // Clipping is set up only if the dots stick out, because the call for an empty row comes
        // before Paint has clipped anything.
        const bool clip = !FParams.NoClip && X + size.cx > FR.Right;
        HRGN saved = clip ? SaveClipIntersect(FDC, FR) : nullptr;
        const COLORREF oldColor = GetTextColor(FDC);
        if (AHighlighted && FHasHighlightText) SetTextColor(FDC, FHighlightText);
        TextOutAnsiAware(FDC, X, Y, Ellipsis, EllipsisLength);
        SetTextColor(FDC, oldColor);
        if (clip) RestoreSavedClip(FDC, saved);
    }

    Integer PrefixWidth(const TcxTextRow& ARow, Integer ALength) const {
        TSize size;
        MeasureTextExtent(FDC, ARow.Text, ALength, size, FParams.ExpandTabs);
        return size.cx;
    }

    // Answers whether the highlight reaches the row's end.
    bool DrawHighlight(const TcxTextRow& ARow) {
        if (FLength < 1) return false;
        // Turns text offsets into offsets within the row. A highlight from 5 with length 9 on a
        // row that starts at 10 and has 8 characters covers 0 to 4 there; a row outside the
        // highlight ends up with start >= end.
        const Integer start = std::max(FStart, ARow.StartOffset) - ARow.StartOffset;
        const Integer end = std::min(FStart + FLength, ARow.StartOffset + ARow.TextLength) - ARow.StartOffset;
        if (start >= end) return false;
        TRect r{ARow.TextOriginX + PrefixWidth(ARow, start), ARow.TextOriginY, ARow.TextOriginX + PrefixWidth(ARow, end),
                ARow.TextOriginY + FParams.RowHeight};
        if (MeasuredFromTheRight(ARow)) {
            // The prefix widths are taken from the right end instead: for a row 100 wide at 0 with
            // prefixes of 10 and 30, the highlight covers 70 to 90.
            const Integer right = ARow.TextOriginX + ARow.TextExtents.cx;
            r.Left = right - PrefixWidth(ARow, end);
            r.Right = right - PrefixWidth(ARow, start);
        }
        if (IsRectEmpty(&r)) return false;
        // The whole row is drawn again but shows only inside this rectangle, which keeps the
        // glyphs exactly where the normal pass would put them.
        HRGN saved = SaveClipIntersect(FDC, r);
        if (FHighlightBrush) FillRect(FDC, &r, FHighlightBrush);
        const COLORREF oldColor = GetTextColor(FDC);
        if (FHasHighlightText) SetTextColor(FDC, FHighlightText);
        DrawRowText(ARow);
        SetTextColor(FDC, oldColor);
        RestoreSavedClip(FDC, saved);
        ExcludeClipRect(FDC, r.Left, r.Top, r.Right, r.Bottom);
        return end >= ARow.TextLength;
    }

    bool MeasuredFromTheRight(const TcxTextRow& ARow) const {
        Byte charset = FParams.CharSet;
        if (charset == DEFAULT_CHARSET) charset = ANSI_CHARSET;
        const bool rightToLeftSet = charset == 134 || charset == 136 || charset == 178;
        // Only the first character is looked at: a row that starts with an ASCII character is
        // measured from the left even in these character sets.
        return rightToLeftSet && ARow.TextLength > 0 && ARow.Text[0] >= 0x80;
    }

    void DrawBar(const TcxTextRow& ARow, const TRect& ABand) {
        // The bar leaves one pixel free above and below so that rows stay apart. In a row only 2
        // pixels high nothing would remain, so it is then given one pixel of height.
        const Integer one = std::max(FParams.OnePixel, 1);
        TRect bar{ARow.TextOriginX, ABand.Top + one, std::min<Integer>(ARow.TextOriginX + ARow.TextExtents.cx, FR.Right),
                  ABand.Bottom - one};
        if (bar.Bottom - bar.Top < one) bar.Bottom = bar.Top + one;
        HBRUSH brush = CreateFillPatternBrush(FParams.Bold ? boldPattern : normalPattern, GetTextColor(FDC));
        FillRect(FDC, &bar, brush);
        DeleteObject(brush);
    }

    HDC FDC;
    TRect FR;
    const TcxTextParams& FParams;
    bool FDidNotFit;
    Integer FStart, FLength;
    HBRUSH FHighlightBrush = nullptr;
    bool FHasHighlightText = false;
    COLORREF FHighlightText = 0;
};

}  // namespace

void DrawTextRowsHighlighted(HDC ADC, const TRect& R, const TcxTextParams& AParams, bool AEllipsisOnLastRow,
                             TColor AHighlightTextColor, TColor AHighlightBkColor, Integer AHighlightLength,
                             Integer AHighlightStart, Integer ACount, TcxTextRows& ATextRows) {
    // Transparent mode keeps the text output from filling its own background over the highlight
    // brush.
    const int oldMode = SetBkMode(ADC, TRANSPARENT);
    {
        TRowsPainter painter(ADC, R, AParams, AEllipsisOnLastRow, AHighlightTextColor, AHighlightBkColor,
                             AHighlightStart, AHighlightLength);
        for (Integer i = 0; i < ACount; ++i) painter.Paint(cxGetTextRow(ATextRows, i), i == ACount - 1);
    }
    SetBkMode(ADC, oldMode);
}

Integer DrawTextRows(HDC ADC, const String& AText, TRect& R, Cardinal AFormat, Integer AHighlightStart,
                     Integer AHighlightLength, TFont* AFont, TColor AHighlightBkColor, TColor AHighlightTextColor,
                     Integer AMaxLineCount, Integer ALeftIndent, Integer ARightIndent, TColor ATextColor,
                     Double ALineSpacing) {
    if (AText.empty()) return 0;
    const HGDIOBJ oldFont = GetCurrentObject(ADC, OBJ_FONT);
    const COLORREF oldColor = GetTextColor(ADC);
    // The font brings its own colour, which ATextColor then overrides unless it is clDefault.
    if (AFont) {
        SelectObject(ADC, AFont->Handle());
        SetTextColor(ADC, COLORREF(ColorToRGB(AFont->Color())));
    }
    if (ATextColor != clDefault) SetTextColor(ADC, COLORREF(ColorToRGB(ATextColor)));
    // Puts the font and colour back on each way out, including the early returns below.
    struct TRestore {
        HDC dc;
        HGDIOBJ font;
        COLORREF color;
        ~TRestore() {
            SelectObject(dc, font);
            SetTextColor(dc, color);
        }
    } restore{ADC, oldFont, oldColor};

    TcxTextParams params;
    ReadTextParamsFromDC(ADC, AFormat, params, ALineSpacing);
    TRect prepared = R;
    PrepareTextRect(prepared, params, ALeftIndent, ARightIndent);
    // When calculating, the height is a result, so only the width must be positive.
    const bool usable = params.CalcRect ? prepared.Width() > 0 : prepared.Width() > 0 && prepared.Height() > 0;
    if (!usable) return 0;
    TcxTextRows rows;
    // Highlight offsets are checked against and applied to this text, so with HidePrefix they
    // count characters after the prefixes have been removed.
    rows.Text = params.HidePrefix ? StripHotkeyPrefixes(AText, false) : AText;
    if (rows.Text.empty()) return 0;

    const Char* text = rows.Text.data();
    const Integer length = Integer(rows.Text.size());
    Integer count = 0;
    const bool fits =
        BreakTextIntoRows(ADC, text, length, MeasureTextExtentEx, nullptr, AMaxLineCount, count, rows, params, prepared);
    if (count == 0) return 0;
    if (params.CalcRect) {
        if (AMaxLineCount > 0 && AMaxLineCount < count) count = AMaxLineCount;
        prepared.Right = prepared.Left + GetLongestTextRowWidth(rows, count);
        if (!params.SingleLine) {
            // The right edge has moved to the longest row, so the text is broken again to make the
            // rows and their count belong to the rectangle that is handed back.
            BreakTextIntoRows(ADC, text, length, MeasureTextExtentEx, nullptr, AMaxLineCount, count, rows, params,
                              prepared);
            if (AMaxLineCount > 0 && AMaxLineCount < count) count = AMaxLineCount;
        }
        PlaceTextRows(ADC, prepared, params, count, rows);
        // The last row counts with its own height and no leading or extra spacing: three rows of
        // 16 at a pitch of 20 end at 40 + 16 = 56, not 60.
        prepared.Bottom = cxGetTextRow(rows, count - 1).TextOriginY + params.RowHeight;
        R = prepared;
        UnprepareTextRect(R, params, ALeftIndent, ARightIndent);
    } else {
        PlaceTextRows(ADC, prepared, params, count, rows);
        Integer start = AHighlightStart, highlight = AHighlightLength;
        // A start outside the text switches the highlight off; a length past the end is cut, so
        // start 7 and length 5 in 10 characters leave 3.
        if (start < 0 || start >= length) {
            start = 0;
            highlight = 0;
        } else {
            highlight = std::min(highlight, length - start);
        }
        DrawTextRowsHighlighted(ADC, prepared, params, !fits, AHighlightTextColor, AHighlightBkColor, highlight, start,
                                count, rows);
    }
    const Integer used = cxGetTextRow(rows, count - 1).TextOriginY + params.RowHeight - prepared.Top;
    if (params.CalcRowCount) return count;
    // A height of 0 falls back to the row count, since 0 is what callers get when nothing was laid
    // out.
    return used != 0 ? used : count;
}

// ---- Unit

void cxTextRowsInitialization() {
    // The rows alternate so that neighbouring pixels differ both across and down. Until this has
    // run both patterns are zero, and normal text would get the solid bar of bold text.
    for (std::size_t y = 0; y < 8; ++y) normalPattern[y] = (y % 2 == 0) ? 0x55 : 0xAA;
    boldPattern.fill(0);
}

void cxTextRowsFinalization() {
    normalPattern.fill(0);
    boldPattern.fill(0);
}
