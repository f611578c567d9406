// Text output of the library canvas: text flags, enabled and embossed text, rotated text,
// measuring and the rectangles of output lines; the screen canvas used for measuring.

#include "controls/core/cxGraphics.h"
#include "controls/core/cxWindowGeometry.h"

#include "platform/win/DrawText.h"
#include "platform/win/Font.h"
#include "platform/win/SysColors.h"
#include "platform/win/Text.h"

#include <algorithm>
#include <climits>

// Read at each rotated output, so a change takes effect with the next text drawn.
bool cxRotatedTextAntialiased = true;

namespace {

bool IsLineBreak(Char C) { return C == u'\r' || C == u'\n'; }

// Gives the turn that undoes AAngle. Angles other than the quarter turns are returned as they are.
TcxRotationAngle OppositeAngle(TcxRotationAngle AAngle) {
    switch (AAngle) {
        case raPlus90: return raMinus90;
        case raMinus90: return raPlus90;
        default: return AAngle;
    }
}

}  // namespace


UINT TextFlagsToDrawTextFlags(Integer AFlags) {
    // Ampersands are drawn as plain characters unless tfShowPrefix takes this flag away below.
    UINT result = DT_NOPREFIX;
    if (AFlags & tfAlignRight) result |= DT_RIGHT;
    if (AFlags & tfAlignHCenter) result |= DT_CENTER;
    if (AFlags & tfAlignBottom) result |= DT_BOTTOM;
    if (AFlags & tfAlignVCenter) result |= DT_VCENTER;
    if (AFlags & tfSingleLine) result |= DT_SINGLELINE;
    if (AFlags & tfNoClip) result |= DT_NOCLIP;
    if (AFlags & tfExpandTabs) result |= DT_EXPANDTABS;
    if (AFlags & tfShowPrefix) result &= ~DT_NOPREFIX;
    if (AFlags & tfWordBreak) {
        result |= DT_WORDBREAK;
        // By default a word too long for the line is broken as in a multi-line edit control.
        // tfNoCharBreak turns that off, and only then does tfNoFullWidthCharBreak have an effect.
        if (!(AFlags & tfNoCharBreak))
            result |= DT_EDITCONTROL;
        else if (AFlags & tfNoFullWidthCharBreak)
            result |= DT_NOFULLWIDTHCHARBREAK;
    }
    if (AFlags & tfEndEllipsis) result |= DT_END_ELLIPSIS;
    if (AFlags & tfCalcOnly) result |= DT_CALCRECT;
    if (AFlags & tfPathEllipsis) result |= DT_PATH_ELLIPSIS;
    return result;
}

// ---- TcxCanvas text

HDC TcxCanvas::PrepareTextOutput() {
    // Measuring nothing makes the host canvas select its font and set the font's colour.
    FCanvas->TextExtent(String());
    // The handle is fetched after the font has been selected, so callers must set font and brush
    // before calling this and not between it and their output.
    HDC dc = Handle();
    // A clear brush lets the background show between the characters; any other brush fills their
    // cells with its colour.
    if (Brush()->Style() == bsClear) {
        SetBkMode(dc, TRANSPARENT);
    } else {
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, COLORREF(ColorToRGB(Brush()->Color())));
    }
    return dc;
}

void TcxCanvas::DrawTexT(const String& Text, const TRect& R, Integer Flags, bool Enabled) {
    DrawTexT(Text, R, Flags, Enabled, ra0);
}

void TcxCanvas::DrawTexT(const String& Text, const TRect& R, TAlignment AAlignmentHorz,
                         TcxAlignmentVert AAlignmentVert, bool AMultiLine, bool AShowEndEllipsis) {
    if (Text.empty()) return;
    // Indexed by the enumerators' values, so the entries must stay in the order of TAlignment and
    // TcxAlignmentVert.
    static constexpr Integer horz[] = {tfAlignLeft, tfAlignRight, tfAlignHCenter};
    static constexpr Integer vert[] = {tfAlignTop, tfAlignBottom, tfAlignVCenter};
    // Multi-line text gets tfWordBreak without tfNoCharBreak, so overlong words are broken too.
    const Integer flags = horz[AAlignmentHorz] | vert[AAlignmentVert] | (AMultiLine ? tfWordBreak : tfSingleLine) |
                          (AShowEndEllipsis ? tfEndEllipsis : 0);
    DrawTexT(Text, R, flags, true);
}

void TcxCanvas::DrawTexT(const String& Text, const TRect& ARect, Integer Flags, bool Enabled,
                         TcxRotationAngle ARotationAngle) {
    if (Text.empty()) return;
    TRect R = ARect;
    const bool multiLine = !(Flags & tfSingleLine);
    // Anything that needs line breaking, prefixes, an ellipsis or rotation goes through DrawText.
    // The rest is placed here by hand and written with ExtTextOut.
    const bool formatted = multiLine || ARotationAngle != ra0 || (Flags & (tfShowPrefix | tfEndEllipsis | tfPathEllipsis));
    const TSize extent = TextExtent(Text);
    // Text that fits needs no clipping. The sizes are taken in 64 bits because a caller's
    // rectangle may span more than an int can hold.
    if (Int64(R.Right) - R.Left >= extent.cx && Int64(R.Bottom) - R.Top >= extent.cy) Flags |= tfNoClip;
    // Disabled text is drawn twice, one pixel apart; this keeps a pixel free at the right and
    // bottom for the second copy.
    const Integer disabledShift = Enabled ? 0 : 1;

    UINT drawFlags = 0, outputOptions = 0;
    if (formatted) {
        // DrawText honours bottom and centre alignment only for single lines, so for several lines
        // the top of the rectangle is moved beforehand.
        if (multiLine && (Flags & (tfAlignBottom | tfAlignVCenter)))
            AlignMultiLineTextRectVertically(R, Text, (Flags & tfAlignBottom) ? vaBottom : vaCenter,
                                             Flags & tfWordBreak, Flags & tfShowPrefix, Enabled,
                                             Flags & tfNoCharBreak, Flags & tfEndEllipsis);
        drawFlags = TextFlagsToDrawTextFlags(Flags);
    } else {
        // In a rectangle from 0 to 100, text 40 wide starts at 30 when centred and at 60 when
        // right aligned, or 59 if disabled. Text that is too wide keeps the left edge, so its
        // beginning stays visible.
        if (extent.cx < R.Width()) {
            if (Flags & tfAlignRight)
                R.Left = R.Right - extent.cx - disabledShift;
            else if (Flags & tfAlignHCenter)
                R.Left = (R.Left + R.Right - extent.cx) / 2;
        }
        if (extent.cy < R.Height()) {
            if (Flags & tfAlignBottom)
                R.Top = R.Bottom - extent.cy - disabledShift;
            else if (Flags & tfAlignVCenter)
                R.Top = (R.Top + R.Bottom - extent.cy) / 2;
        }
        if (!(Flags & tfNoClip)) outputOptions = ETO_CLIPPED;
    }

    const TBrushStyle brushStyle = Brush()->Style();
    const TColor fontColor = Font()->Color();
    // The highlight goes first, one pixel right and down, and the shadow colour is drawn over it
    // at the true place. The brush is clear so that the second pass does not fill over the first.
    if (!Enabled) {
        OffsetRect(&R, 1, 1);
        Brush()->SetStyle(bsClear);
        Font()->SetColor(clBtnHighlight);
        DrawTextOnce(Text, R, formatted, drawFlags, outputOptions, ARotationAngle);
        OffsetRect(&R, -1, -1);
        Font()->SetColor(clBtnShadow);
    }
    DrawTextOnce(Text, R, formatted, drawFlags, outputOptions, ARotationAngle);
    // The canvas goes back to the caller with its own brush style and font colour, whichever way
    // the text was drawn.
    if (Brush()->Style() != brushStyle) Brush()->SetStyle(brushStyle);
    Font()->SetColor(fontColor);
}

void TcxCanvas::DrawTextOnce(const String& Text, const TRect& R, bool AFormatted, UINT ADrawFlags,
                             UINT AOutputOptions, TcxRotationAngle ARotationAngle) {
    if (!AFormatted) {
        HDC dc = PrepareTextOutput();
        // R is both the clipping rectangle, when ETO_CLIPPED is given, and the bounds of the
        // output; the position comes from its top-left corner.
        ExtTextOut(dc, R.Left, R.Top, AOutputOptions, &R, Text.data(), UINT(Text.size()), nullptr);
        return;
    }
    if (ARotationAngle != ra0) {
        DrawRotatedText(Text, R, ADrawFlags, ARotationAngle);
        return;
    }
    HDC dc = PrepareTextOutput();
    // Formatted text leaves its background unfilled whatever the brush, unlike the plain output
    // above.
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    // DrawText takes a rectangle it may change, so it gets a copy.
    TRect r = R;
    ::DrawText(dc, Text.data(), int(Text.size()), &r, ADrawFlags);
    SetBkMode(dc, oldMode);
}

void TcxCanvas::DrawRotatedText(const String& Text, const TRect& R, UINT ADrawFlags, TcxRotationAngle ARotationAngle) {
    // An empty area leaves nothing to draw and no bitmap to make.
    if (R.Width() <= 0 || R.Height() <= 0) return;
    TcxBitmap32 bitmap(R);
    // The canvas's present content is the background, so the text can be drawn transparently and
    // the whole area copied back.
    bitmap.Canvas()->CopyRect(bitmap.ClientRect(), FCanvas, R);
    // Turning the background the opposite way lets the text be drawn level; the turn at the end
    // brings the background upright and leaves the text at the angle asked for. An area 20 wide
    // and 100 high becomes 100 by 20 while the text is drawn.
    bitmap.Rotate(OppositeAngle(ARotationAngle));
    bitmap.Canvas()->SetFont(Font());
    if (!cxRotatedTextAntialiased) MakeFontNonAntialiased(bitmap.Canvas()->Font());
    bitmap.Canvas()->Brush()->SetStyle(bsClear);
    // Comes after the font, its quality and the brush are set, since this call selects them into
    // the DC.
    HDC dc = bitmap.cxCanvas()->PrepareTextOutput();
    SetBkMode(dc, TRANSPARENT);
    // Read after the turn, so width and height are those of the turned bitmap.
    TRect client = bitmap.ClientRect();
    ::DrawText(dc, Text.data(), int(Text.size()), &client, ADrawFlags);
    bitmap.Rotate(ARotationAngle);
    FCanvas->CopyRect(R, bitmap.Canvas(), bitmap.ClientRect());
}

TSize TcxCanvas::TextExtent(const String& Text) {
    // Selects the canvas's font into the DC; without it the measurement could use whichever font
    // was there before.
    FCanvas->TextExtent(String());
    TSize size;
    // The text is measured as one line, with line breaks not acted on, and a failure gives a zero
    // size.
    if (!GetTextExtentPoint32(Handle(), Text.data(), int(Text.size()), &size)) return TSize{};
    return size;
}

void TcxCanvas::TextExtent(const String& Text, TRect& R, Integer Flags) {
    const UINT drawFlags = TextFlagsToDrawTextFlags(Flags);
    // DrawText needs a width to break lines against, so an empty rectangle is measured as one
    // pixel wide. The alignment below then works from that width.
    if (R.Width() <= 0 && !Text.empty()) R.Right = R.Left + 1;
    TRect calc = R;
    HDC dc = PrepareTextOutput();
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    // DT_CALCRECT makes DrawText measure without drawing. A failure gives an empty rectangle at
    // the top-left corner.
    if (::DrawText(dc, Text.data(), int(Text.size()), &calc, (drawFlags & ~DT_VCENTER) | DT_CALCRECT) == 0)
        calc = TRect{R.Left, R.Top, R.Left, R.Top};
    SetBkMode(dc, oldMode);
    Integer dx = 0, dy = 0;
    // The measured rectangle is moved to where the text would stand in R: with R 100 wide and text
    // 40 wide, by 30 when centred and 60 when right aligned. Text wider than R gives a negative
    // shift and sticks out to the left.
    if (Flags & tfAlignHCenter)
        dx = (R.Width() - calc.Width()) / 2;
    else if (Flags & tfAlignRight)
        dx = R.Width() - calc.Width();
    if (Flags & tfAlignVCenter)
        dy = (R.Height() - calc.Height()) / 2;
    else if (Flags & tfAlignBottom)
        dy = R.Height() - calc.Height();
    OffsetRect(&calc, dx, dy);
    R = calc;
}

// The canvas keeps AFont afterwards; a caller that needs its former font must set it again.
Integer TcxCanvas::FontHeight(TFont* AFont) {
    SetFont(AFont);
    FCanvas->TextExtent(String());
    TEXTMETRIC metrics;
    return GetTextMetrics(Handle(), &metrics) ? Integer(metrics.tmHeight) : 0;
}

void TcxCanvas::AlignMultiLineTextRectVertically(TRect& R, const String& AText, TcxAlignmentVert AAlignmentVert,
                                                 bool AWordBreak, bool AShowPrefix, bool AEnabled,
                                                 bool ADontBreakChars, bool AEndEllipsis) {
    if (AAlignmentVert == vaTop) return;
    // The rectangle comes from the caller and may reach the ends of an int: its sizes and the
    // new top are worked out in 64 bits and the top kept within an int.
    const Int64 e = AEnabled ? 0 : 1;
    const Int64 rectHeight = Int64(R.Bottom) - R.Top, rectWidth = Int64(R.Right) - R.Left;
    Int64 height;
    // With an ellipsis the text is cut to the rectangle, so its height is the number of whole rows
    // that fit, at least one. A height of 50 with rows of 13 gives 3 rows, or 39.
    if (AWordBreak && AEndEllipsis) {
        const Int64 rowHeight = std::max(TextHeight(u"Zq"), 1);
        height = std::max<Int64>((rectHeight - e) / rowHeight, 1) * rowHeight;
    } else {
        // One pixel less for disabled text, so lines break at the width left beside the highlight.
        TRect calc{0, 0, Integer(std::clamp<Int64>(rectWidth - e, INT_MIN, INT_MAX)), 0};
        const Integer flags = tfAlignLeft | tfAlignTop | (AWordBreak ? tfWordBreak : 0) |
                              (AShowPrefix ? tfShowPrefix : 0) | (ADontBreakChars ? tfNoCharBreak : 0);
        TextExtent(AText, calc, flags);
        height = Int64(calc.Bottom) - calc.Top;
    }
    // For a rectangle from 0 to 50 and a height of 39, the top becomes 11 at the bottom or 5 when
    // centred. Only the top moves, and text taller than the rectangle puts it above the old one.
    const Int64 top = AAlignmentVert == vaBottom ? Int64(R.Bottom) - e - height : (Int64(R.Top) + R.Bottom - height) / 2;
    R.Top = Integer(std::clamp<Int64>(top, INT_MIN, INT_MAX));
}

void TcxCanvas::GetTextStringsBounds(const String& AText, TRect R, Integer Flags, bool Enabled,
                                     std::vector<TRect>& ABounds) {
    ABounds.clear();
    if (AText.empty()) return;
    String text = AText;
    if (Flags & tfShowPrefix) {
        // Prefix characters are not drawn, so they must not add to the widths. The flag goes too,
        // or a remaining ampersand would be taken for a prefix when measuring.
        text = StripHotkeyPrefixes(text, false);
        Flags &= ~tfShowPrefix;
    }
    // Leaves out the pixel that the highlight of disabled text takes at the right and bottom.
    if (!Enabled) {
        --R.Right;
        --R.Bottom;
    }
    TRect work = R;
    TextExtent(text, work, Flags);
    if (Flags & tfAlignBottom)
        OffsetRect(&work, 0, R.Bottom - work.Bottom);
    else if (Flags & tfAlignVCenter)
        OffsetRect(&work, 0, (R.Bottom - work.Bottom) / 2);

    // The TextExtent call above has already selected the font that the measuring calls on this DC
    // rely on.
    HDC dc = Handle();
    while (!text.empty()) {
        int fit = 0;
        TSize ignored;
        GetTextExtentExPoint(dc, text.data(), int(text.size()), std::max<int>(work.Width(), 0), &fit, nullptr,
                             &ignored);
        // At least one character is taken even if none fits, otherwise the text would never get
        // shorter and the loop would not end.
        const std::size_t fits = std::clamp<std::size_t>(std::size_t(std::max(fit, 0)), 1, text.size());
        std::size_t lineLength = fits, consumed = fits;
        // A line break among the characters that fit ends the line before any wrapping at blanks
        // is considered.
        const auto breakAt = std::find_if(text.begin(), text.begin() + std::ptrdiff_t(fits), IsLineBreak);
        if (breakAt != text.begin() + std::ptrdiff_t(fits)) {
            lineLength = std::size_t(breakAt - text.begin());
            consumed = lineLength + 1;
            if (consumed < text.size() && IsLineBreak(text[consumed]) && text[consumed] != text[lineLength])
                ++consumed;  // a CR LF or LF CR pair is one break
        } else if (fits < text.size()) {
            // For "hello world" with 8 characters fitting, the blank is at 5 and 6 characters are
            // consumed. The line counts 6 characters when left aligned, but 5 otherwise, so the
            // blank does not shift the visible text. Without an earlier blank the word is cut
            // where it stops fitting.
            const std::size_t blank = text.find_last_of(u' ', fits);
            if (blank != String::npos && blank + 1 < fits) {
                const bool leftAligned = !(Flags & (tfAlignRight | tfAlignHCenter));
                lineLength = leftAligned ? blank + 1 : blank;
                consumed = blank + 1;
            }
        }
        TSize size;
        if (!GetTextExtentPoint32(dc, text.data(), int(lineLength), &size)) size = TSize{};
        // An empty line measures as zero, so it gets the height of ordinary letters and still
        // pushes the next line down.
        if (lineLength == 0) size.cy = TextHeight(u"Zq");
        TRect line{work.Left, work.Top, work.Left + size.cx, work.Top + size.cy};
        // Lines are aligned within the measured text block, not within the whole of R.
        if (Flags & tfAlignRight)
            OffsetRect(&line, work.Width() - size.cx, 0);
        else if (Flags & tfAlignHCenter)
            OffsetRect(&line, (work.Width() - size.cx) / 2, 0);
        ABounds.push_back(line);
        work.Top = line.Bottom;
        text.erase(0, consumed);
    }
}

// ---- Text routines

TRect CalcTextRectForFont(TFont* AFont, const String& AText, const TRect& R, Integer AFlags) {
    TRect result = R;
    // Without a screen canvas the rectangle comes back as it was given.
    TcxScreenCanvas* canvas = GetScreenCanvas();
    if (!canvas) return result;
    canvas->SetFont(AFont);
    canvas->TextExtent(AText, result, AFlags);
    canvas->Dormant();
    return result;
}

TSize GetFontTextExtent(TFont* AFont, const String& AText, Integer ASize) {
    return MeasureTextOnScreenCanvas(AFont, AText, ASize);
}

TSize MeasureTextOnScreenCanvas(TFont* AFont, const String& AText, Integer ASize) {
    TcxScreenCanvas* canvas = GetScreenCanvas();
    if (!canvas) return TSize{};
    canvas->SetFont(AFont);
    // Must follow SetFont, which would replace the size again. An ASize of 0 keeps the font's own
    // size.
    if (ASize != 0) canvas->Font()->SetSize(ASize);
    const TSize result = canvas->TextExtent(AText);
    canvas->Dormant();
    return result;
}

Integer GetFontHeight(TFont* AFont) {
    TcxScreenCanvas* canvas = GetScreenCanvas();
    if (!canvas) return 0;
    const Integer result = canvas->FontHeight(AFont);
    canvas->Dormant();
    return result;
}

// Measures the font currently selected in the DC and changes nothing; a failure gives 0.
Integer GetDCFontHeight(HDC ADC) {
    TEXTMETRIC metrics;
    return GetTextMetrics(ADC, &metrics) ? Integer(metrics.tmHeight) : 0;
}

void ResetFontToDefault(TFont* AFont) {
    // A newly made font supplies everything set here except the name. The colour of AFont is left
    // as it is.
    const TFont defaults;
    AFont->SetCharset(defaults.Charset());
    AFont->SetName(u"MS Sans Serif");
    AFont->SetHeight(defaults.Height());
    AFont->SetPitch(defaults.Pitch());
    AFont->SetStyle(defaults.Style());
}

Integer DrawTextWithColor(HDC ADC, const String& AText, TRect& R, Integer ABkMode, TColor AColor, Integer ALength,
                          UINT AFormat) {
    // A negative length means the whole text, and a longer one is cut to it, so DrawText never
    // reads past the end.
    const int length = ALength < 0 ? int(AText.size()) : std::min(ALength, Integer(AText.size()));
    // Empty text still goes to DrawText, which may update R, but the DC's colour and mode need no
    // change for it.
    if (AText.empty()) return ::DrawText(ADC, AText.data(), length, &R, AFormat);
    const COLORREF oldColor = GetTextColor(ADC);
    // clDefault keeps the text colour the DC already has.
    if (AColor != clDefault) SetTextColor(ADC, COLORREF(ColorToRGB(AColor)));
    const int oldMode = SetBkMode(ADC, ABkMode);
    const Integer result = ::DrawText(ADC, AText.data(), length, &R, AFormat);
    SetBkMode(ADC, oldMode);
    SetTextColor(ADC, oldColor);
    return result;
}

TSize MeasureTextExtentDC(HDC ADC, const String& AText, Integer ALength) {
    // The length follows the same rule as in DrawTextWithColor.
    const int length = ALength < 0 ? int(AText.size()) : std::min(ALength, Integer(AText.size()));
    TSize size;
    if (!GetTextExtentPoint32(ADC, AText.data(), length, &size)) return TSize{};
    return size;
}

void MakeFontNonAntialiased(TFont* AFont) { AFont->SetQuality(fqNonAntialiased); }
