/*
 * Checks how the canvas draws, measures and places text, using a 32-bit bitmap with a set font and
 * a light paper colour. Expected positions are mostly built from the canvas's own TextWidth,
 * TextHeight and TextExtent, so they follow the font's real metrics, while rotated text is
 * compared with stored pictures. Drawn text is found by its ink, the box of pixels that differ
 * from paper, or by counting a colour. Several tests first give the font, brush or device context
 * a state of their own and then check that a call has put it back.
 */
#include "controls/core/cxGraphics.h"

#include "platform/win/DrawText.h"
#include "platform/win/SysColors.h"
#include "tests/support/ReferenceImage.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

constexpr TColor TextPaper = TColor(RGB(250, 240, 200));

// A 32-bit surface on paper with a known font, and the library canvas over it.
struct TextSurface {
    TcxBitmap32 bitmap;
    TcxCanvas* canvas;
    TextSurface(Integer w, Integer h) : bitmap(w, h) {
        // The canvas is obtained from the bitmap and not freed here, so it must not be used after
        // the bitmap is gone.
        canvas = bitmap.cxCanvas();
        canvas->FillRect(bitmap.ClientRect(), TextPaper);
        canvas->Font()->SetName(u"DejaVu Sans");
        // A negative height asks for characters 13 pixels high without the internal leading; a
        // positive one would include it.
        canvas->Font()->SetHeight(-13);
        canvas->Font()->SetColor(clBlack);
    }
    TColor At(Integer x, Integer y) { return bitmap.Canvas()->Pixels(x, y); }
    // The box of pixels that are not paper, empty when there are none.
    TRect Ink() {
        // Starts inside out, so the first ink pixel sets all four sides: a lone pixel at (4, 7)
        // gives {4, 7, 5, 8}, with right and bottom exclusive. Without ink Right stays 0, below
        // Left, and the empty rectangle is returned.
        TRect r{bitmap.Width(), bitmap.Height(), 0, 0};
        for (Integer y = 0; y < bitmap.Height(); ++y)
            for (Integer x = 0; x < bitmap.Width(); ++x)
                if (At(x, y) != TextPaper) r = TRect{std::min(r.Left, x), std::min(r.Top, y), std::max(r.Right, x + 1),
                                                 std::max(r.Bottom, y + 1)};
        return r.Right > r.Left ? r : TRect{};
    }
    Integer Count(TColor c) {
        Integer n = 0;
        for (Integer y = 0; y < bitmap.Height(); ++y)
            for (Integer x = 0; x < bitmap.Width(); ++x) n += At(x, y) == c;
        return n;
    }
};

// Prefix handling is off unless tfShowPrefix asks for it, so even 0 gives DT_NOPREFIX. Word
// breaking brings DT_EDITCONTROL, which lets a word too long for the line break between
// characters, and tfNoCharBreak takes that out again. tfNoFullWidthCharBreak has no effect alone.
// Left and top add nothing, as their Windows flags are zero.
TEST(cxCanvasText, FlagsConversionTable) {
    struct Case {
        Integer flags;
        UINT expected;
    } cases[] = {
        {0, DT_NOPREFIX},
        {tfAlignLeft | tfAlignTop, DT_NOPREFIX},
        {tfAlignRight | tfAlignBottom | tfSingleLine, DT_NOPREFIX | DT_RIGHT | DT_BOTTOM | DT_SINGLELINE},
        {tfAlignHCenter | tfAlignVCenter, DT_NOPREFIX | DT_CENTER | DT_VCENTER},
        {tfShowPrefix | tfNoClip | tfExpandTabs, DT_NOCLIP | DT_EXPANDTABS},
        {tfWordBreak, DT_NOPREFIX | DT_WORDBREAK | DT_EDITCONTROL},
        {tfWordBreak | tfNoCharBreak, DT_NOPREFIX | DT_WORDBREAK},
        {tfWordBreak | tfNoCharBreak | tfNoFullWidthCharBreak, DT_NOPREFIX | DT_WORDBREAK | DT_NOFULLWIDTHCHARBREAK},
        {tfNoFullWidthCharBreak, DT_NOPREFIX},
        {tfEndEllipsis | tfPathEllipsis | tfCalcOnly, DT_NOPREFIX | DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_CALCRECT},
    };
    for (const auto& c : cases) EXPECT_EQ(TextFlagsToDrawTextFlags(c.flags), c.expected) << std::hex << c.flags;
}

TEST(cxCanvasText, DisabledTextIsEmbossedAndRestoresTheCanvas) {
    TextSurface s(80, 24);
    s.canvas->Font()->SetColor(TColor(RGB(0, 0, 200)));
    s.canvas->Brush()->SetStyle(bsSolid);
    s.canvas->Brush()->SetColor(TextPaper);
    s.canvas->DrawTexT(u"Wq", TRect{2, 2, 78, 22}, tfSingleLine, false);
    EXPECT_EQ(s.canvas->Font()->Color(), TColor(RGB(0, 0, 200)));
    EXPECT_EQ(s.canvas->Brush()->Style(), bsSolid);
    // The highlight needs fewer pixels than the shadow text because it shows only where the text
    // does not cover it. The font's blue must not appear at all.
    EXPECT_GT(s.Count(ColorToRGB(clBtnShadow)), 10) << "the text in the shadow colour";
    EXPECT_GT(s.Count(ColorToRGB(clBtnHighlight)), 3) << "the highlight shows below and right of it";
    EXPECT_EQ(s.Count(TColor(RGB(0, 0, 200))), 0) << "never in the font colour";

    TextSurface enabled(80, 24);
    enabled.canvas->Font()->SetColor(TColor(RGB(0, 0, 200)));
    enabled.canvas->Brush()->SetStyle(bsClear);
    enabled.canvas->DrawTexT(u"Wq", TRect{2, 2, 78, 22}, tfSingleLine, true);
    EXPECT_GT(enabled.Count(TColor(RGB(0, 0, 200))), 10);
    EXPECT_EQ(enabled.canvas->Brush()->Style(), bsClear);
}

TEST(cxCanvasText, EmptyTextDrawsNothing) {
    TextSurface s(40, 20);
    s.canvas->Font()->SetColor(clRed);
    // Disabled, word-broken and rotated text are drawn in different ways, so the empty string is
    // tried in each, and the font colour must survive them all.
    for (bool enabled : {true, false}) {
        s.canvas->DrawTexT(u"", TRect{0, 0, 40, 20}, tfSingleLine, enabled);
        s.canvas->DrawTexT(u"", TRect{0, 0, 40, 20}, tfWordBreak, enabled, ra180);
    }
    EXPECT_EQ(s.Ink(), TRect{});
    EXPECT_EQ(s.canvas->Font()->Color(), clRed);
}

TEST(cxCanvasText, SimplePathAlignsInTheRectangle) {
    struct Case {
        Integer flags;
        bool right, bottom, centred;
    } cases[] = {
        {tfSingleLine | tfAlignRight | tfAlignBottom, true, true, false},
        {tfSingleLine | tfAlignHCenter | tfAlignVCenter, false, false, true},
        {tfSingleLine, false, false, false},
    };
    for (const auto& c : cases) {
        TextSurface s(120, 40);
        // Ink lies within the measured extent, so right-aligned ink can't start left of 120 - cx,
        // nor bottom-aligned ink above 40 - cy.
        const TSize extent = s.canvas->TextExtent(u"Hi");
        s.canvas->DrawTexT(u"Hi", TRect{0, 0, 120, 40}, c.flags, true);
        const TRect ink = s.Ink();
        ASSERT_NE(ink, TRect{}) << c.flags;
        EXPECT_LE(ink.Right, 120);
        if (c.right) {
            EXPECT_GE(ink.Left, 120 - extent.cx) << "right";
        }
        if (c.bottom) {
            EXPECT_GE(ink.Top, 40 - extent.cy) << "bottom";
        }
        if (c.centred) {
            EXPECT_NEAR((ink.Left + ink.Right) / 2, 60, 4);
            // The vertical tolerance is wider because "Hi" has nothing below the baseline, so its
            // ink sits off the middle of the line.
            EXPECT_NEAR((ink.Top + ink.Bottom) / 2, 20, 6);
        }
        if (!c.right && !c.centred) {
            EXPECT_LT(ink.Left, 4);
        }
    }
}

TEST(cxCanvasText, MeasuringAZeroWidthRectangleUsesOnePixel) {
    TextSurface s(10, 10);
    const Integer flags = tfWordBreak | tfAlignLeft;
    // Widths of 0, 1 and -3. The first must give the same result as the second in full, the third
    // only the same height.
    TRect zero{5, 5, 5, 5}, one{5, 5, 6, 5}, negative{5, 5, 2, 5};
    s.canvas->TextExtent(u"ab cd", zero, flags);
    s.canvas->TextExtent(u"ab cd", one, flags);
    s.canvas->TextExtent(u"ab cd", negative, flags);
    EXPECT_EQ(zero, one);
    EXPECT_EQ(negative.Height(), one.Height());
    EXPECT_GT(one.Height(), s.canvas->TextHeight(u"ab")) << "one word a row";

    TRect wide{0, 0, 200, 100};
    // The rectangle is moved as well as shrunk: right and bottom stay at 200 and 100, and the left
    // edge comes in to fit the text.
    s.canvas->TextExtent(u"ab", wide, tfAlignRight | tfAlignBottom | tfSingleLine);
    EXPECT_EQ(wide.Right, 200) << "placed as drawn";
    EXPECT_EQ(wide.Bottom, 100);
    EXPECT_EQ(wide.Width(), s.canvas->TextWidth(u"ab"));
}

TEST(cxCanvasText, VerticalPlacementOfMultiLineText) {
    TextSurface s(10, 10);
    const TRect original{0, 10, 100, 110};
    TRect r = original;
    s.canvas->AlignMultiLineTextRectVertically(r, u"one two", vaTop, true, false);
    EXPECT_EQ(r, original);

    const Integer lineHeight = s.canvas->TextHeight(u"Zq");
    r = original;
    s.canvas->AlignMultiLineTextRectVertically(r, u"one", vaBottom, true, false);
    EXPECT_EQ(r.Top, 110 - lineHeight);
    r = original;
    s.canvas->AlignMultiLineTextRectVertically(r, u"one", vaBottom, true, false, false);
    EXPECT_EQ(r.Top, 110 - 1 - lineHeight) << "disabled text keeps a pixel for the emboss";
    r = original;
    s.canvas->AlignMultiLineTextRectVertically(r, u"one\r\ntwo", vaCenter, true, false);
    EXPECT_EQ(r.Top, (10 + 110 - 2 * lineHeight) / 2);
}

// Rectangles at the ends of an int, as a control placed far out or a caller's own rectangle
// gives them: the text's place is worked out without overflowing, the top halfway between the
// rectangle's edges less half the text (centred) or the text's height above the bottom, and
// the text drawn there as into any other rectangle.
TEST(cxCanvasText, VerticalPlacementInRectanglesAtTheEndsOfAnInt) {
    TextSurface s(10, 10);
    // 64 bits wide, so that the expected values below are themselves worked out without overflow:
    // INT_MAX - 100 + INT_MAX does not fit an int.
    const Int64 lineHeight = s.canvas->TextHeight(u"Zq");
    struct Case {
        const char* what;
        TRect r;
    } const cases[] = {
        {"at the far end", TRect{INT_MAX - 200, INT_MAX - 100, INT_MAX, INT_MAX}},
        {"at the near end", TRect{INT_MIN, INT_MIN, INT_MIN + 200, INT_MIN + 100}},
        {"across the whole range", TRect{INT_MIN, INT_MIN, INT_MAX, INT_MAX}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TRect centred = c.r;
        s.canvas->AlignMultiLineTextRectVertically(centred, u"one", vaCenter, true, false);
        EXPECT_EQ(centred.Top, (Int64(c.r.Top) + c.r.Bottom - lineHeight) / 2);
        TRect bottom = c.r;
        s.canvas->AlignMultiLineTextRectVertically(bottom, u"one", vaBottom, true, false);
        EXPECT_EQ(bottom.Top, Int64(c.r.Bottom) - lineHeight);
        // Nothing is checked after these two draws; they only have to run through with such
        // coordinates.
        s.canvas->DrawTexT(u"one two", c.r, tfAlignVCenter | tfWordBreak);
        s.canvas->DrawTexT(u"one two", c.r, tfAlignBottom | tfWordBreak | tfEndEllipsis);
    }
}

TEST(cxCanvasText, LineBoundsOfBrokenText) {
    TextSurface s(10, 10);
    const Integer h = s.canvas->TextHeight(u"Zq");
    std::vector<TRect> bounds;
    s.canvas->GetTextStringsBounds(u"first\r\nsecond", TRect{0, 0, 300, 100}, tfAlignLeft, true, bounds);
    ASSERT_EQ(bounds.size(), 2u);
    EXPECT_EQ(bounds[0], (TRect{0, 0, s.canvas->TextWidth(u"first"), h}));
    EXPECT_EQ(bounds[1], (TRect{0, h, s.canvas->TextWidth(u"second"), 2 * h}));

    // Breaking at a blank: left-aligned lines keep it, centred ones drop it.
    const Integer width = s.canvas->TextWidth(u"aaa bb");
    const Integer words = tfWordBreak | tfNoCharBreak;
    s.canvas->GetTextStringsBounds(u"aaa bbbbbb", TRect{0, 0, width, 100}, tfAlignLeft | words, true, bounds);
    ASSERT_EQ(bounds.size(), 2u);
    EXPECT_EQ(bounds[0].Width(), s.canvas->TextWidth(u"aaa "));
    EXPECT_EQ(bounds[1].Width(), s.canvas->TextWidth(u"bbbbbb"));
    s.canvas->GetTextStringsBounds(u"aaa bbbbbb", TRect{0, 0, width, 100}, tfAlignHCenter | words, true, bounds);
    ASSERT_EQ(bounds.size(), 2u);
    EXPECT_EQ(bounds[0].Width(), s.canvas->TextWidth(u"aaa"));
    // Left plus right is twice the centre, so the sums compare centres without halving, and a
    // difference of 1 means half a pixel.
    EXPECT_NEAR(bounds[0].Left + bounds[0].Right, bounds[1].Left + bounds[1].Right, 1) << "one centre line";
    EXPECT_NEAR(bounds[1].Left + bounds[1].Right, width, 1) << "centred on the rectangle";

    // The vector still holds two lines from the call before, so this also shows that old entries
    // are cleared.
    s.canvas->GetTextStringsBounds(u"", TRect{0, 0, 50, 50}, 0, true, bounds);
    EXPECT_TRUE(bounds.empty());
    // The lines are "a", "b", an empty one and "c": the empty one lies between the lone CR and the
    // CR LF after it.
    s.canvas->GetTextStringsBounds(u"a\n\rb\r\r\nc", TRect{0, 0, 300, 100}, 0, true, bounds);
    EXPECT_EQ(bounds.size(), 4u) << "LF CR is one break; CR, CR LF two";
}

TEST(cxCanvasText, RotatedTextMatchesReferences) {
    struct Case {
        TcxRotationAngle angle;
        const char* reference;
        bool tall;
        Integer width, height;
    } cases[] = {
        {raPlus90, "controls/core/references/text-rotated-90.png", true, 40, 90},
        {ra180, "controls/core/references/text-rotated-180.png", false, 90, 40},
    };
    for (const auto& c : cases) {
        TextSurface s(c.width, c.height);
        s.canvas->DrawTexT(u"Rotated", TRect{5, 5, c.width - 5, c.height - 5},
                           tfAlignHCenter | tfAlignVCenter | tfSingleLine, true, c.angle);
        const TRect ink = s.Ink();
        // A quarter turn needs ink more than twice as high as wide. After a half turn the text
        // lies flat again, so this check would not hold there.
        if (c.tall) {
            EXPECT_GT(ink.Height(), 2 * ink.Width()) << "a quarter turn stands the text up";
        }
        EXPECT_TRUE(MatchesReference(s.bitmap.Handle(), c.reference));
    }
}

TEST(cxCanvasText, FontRoutinesOnTheScreenCanvas) {
    TFont font;
    font.SetName(u"DejaVu Sans");
    font.SetHeight(-20);
    // The font height -20 leaves out the leading and the line height includes it, so the result
    // can be more than 20 but not less.
    EXPECT_GE(GetFontHeight(&font), 20);
    const TSize small = GetFontTextExtent(&font, u"Wide", 8);
    const TSize large = GetFontTextExtent(&font, u"Wide");
    EXPECT_LT(small.cx, large.cx);
    // The left edge stays at 10 and the width shrinks from 290 to that of the text.
    const TRect r = CalcTextRectForFont(&font, u"Wide", TRect{10, 10, 300, 300}, tfSingleLine);
    EXPECT_EQ(r.Left, 10);
    EXPECT_EQ(r.Width(), large.cx);

    ResetFontToDefault(&font);
    EXPECT_EQ(font.Name(), u"MS Sans Serif");
    EXPECT_EQ(font.Height(), TFont().Height());
}

// Measured on the screen canvas as a bitmap's canvas with the same font measures it; a point
// size given measures at that size and leaves the font as it was.
TEST(cxCanvasText, MeasureTextOnScreenCanvasTakesTheFontAndAnOptionalSize) {
    TFont font;
    font.SetName(u"DejaVu Sans");
    font.SetSize(14);
    struct TCase {
        const char* name;
        const Char* text;
        Integer size;
    } const cases[] = {
        {"the font's own size", u"Mayores de 3.005,06", 0},
        {"a smaller size", u"Mayores de 3.005,06", 8},
        {"a larger size", u"Wg", 30},
        {"no text", u"", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap bitmap;
        bitmap.SetSize(4, 4);
        bitmap.Canvas()->Font()->Assign(&font);
        // A size of 0 means the font's own, so the reference canvas is resized only for the other
        // rows.
        if (c.size) bitmap.Canvas()->Font()->SetSize(c.size);
        const TSize expected = bitmap.Canvas()->TextExtent(c.text);
        const TSize measured = MeasureTextOnScreenCanvas(&font, c.text, c.size);
        EXPECT_EQ(measured.cx, expected.cx);
        EXPECT_EQ(measured.cy, expected.cy);
        EXPECT_EQ(font.Size(), 14) << "the caller's font keeps its size";
    }
    EXPECT_LT(MeasureTextOnScreenCanvas(&font, u"Wide", 8).cx, MeasureTextOnScreenCanvas(&font, u"Wide").cx);
}

TEST(cxCanvasText, DrawTextWithColorRestoresTheContext) {
    TextSurface s(60, 20);
    HDC dc = s.bitmap.Canvas()->Handle();
    // Values that the call doesn't use itself, so that a context left with its red text or
    // transparent background would be noticed.
    SetTextColor(dc, RGB(1, 2, 3));
    SetBkMode(dc, OPAQUE);
    TRect r{0, 0, 60, 20};
    EXPECT_GT(DrawTextWithColor(dc, u"abc", r, TRANSPARENT, clRed, -1, DT_SINGLELINE), 0);
    EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3));
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    EXPECT_GT(s.Count(clRed), 0);
    // A count of 2 measures only "ab" of "abc".
    EXPECT_EQ(MeasureTextExtentDC(dc, u"abc", 2).cx, MeasureTextExtentDC(dc, u"ab").cx);
}

}  // namespace
