/*
 * Checks colours, fonts, pens and brushes against what GDI reports for the handles they hand out.
 * Tests set properties, ask for Handle(), and read the result back with GetObject or
 * GetFontObject, so the wrapper's getters and the real GDI object are both covered. A handle is
 * made on demand; changing a property it carries drops it, and the next Handle() call makes
 * another. Handle comparisons therefore depend on the order of setters and Handle() calls. The
 * last test measures the process's GDI object count around a block to show that replaced and final
 * handles are both released.
 */
#include "platform/ui/Graphics.h"

#include <gtest/gtest.h>

namespace {

// Values are in COLORREF order, blue in the high byte and red in the low: clInfoBk as 0xE1FFFF is
// red 255, green 255, blue 225. A system colour carries its index in the low byte, so 0xFF00000F
// has index 15, the button face, and gives the same grey as clBtnFace. clRed is already an RGB
// value, and clNone and clDefault come back unchanged.
TEST(ColorTest, SystemColoursResolveThroughTheClassicTable) {
    struct Case {
        TColor color;
        Integer rgb;
    } cases[] = {
        {clBtnFace, 0xC0C0C0},          {clBtnShadow, 0x808080}, {clBtnHighlight, 0xFFFFFF},
        {clWindow, 0xFFFFFF},           {clWindowText, 0x000000}, {clHighlight, 0x800000},
        {clInfoBk, 0xE1FFFF},           {TColor(0xFF00000F), 0xC0C0C0},  // the other high-byte form
        {clRed, 0x0000FF},              {clNone, clNone},        {clDefault, clDefault},
    };
    for (const auto& c : cases) EXPECT_EQ(ColorToRGB(c.color), c.rgb) << std::hex << c.color;
}

// Height is -(size * 96 / 72), rounded to the nearest integer: 8 gives -10.67, so -11, and back
// again 11 * 72 / 96 = 8.25 gives 8. Size 10 rounds the other way, -13.33 to -13, and returns from
// 9.75.
TEST(FontTest, SizeAndHeightRoundTripAt96Dpi) {
    struct Case {
        Integer size, height;
    } cases[] = {{8, -11}, {9, -12}, {10, -13}, {12, -16}, {14, -19}, {24, -32}, {72, -96}};
    for (const auto& c : cases) {
        TFont font;
        font.SetSize(c.size);
        EXPECT_EQ(font.Height(), c.height) << c.size;
        font.SetHeight(c.height);
        EXPECT_EQ(font.Size(), c.size) << c.height;
    }
    TFont cell;
    cell.SetHeight(16);  // a cell height reads as a negative size
    // 16 * 72 / 96 = 12, with the sign turned round.
    EXPECT_EQ(cell.Size(), -12);
}

TEST(FontTest, DefaultsAndPixelsPerInchKeepTheSize) {
    TFont font;
    EXPECT_EQ(font.Name(), u"Tahoma");
    EXPECT_EQ(font.Size(), 8);
    EXPECT_EQ(font.Color(), clWindowText);
    EXPECT_EQ(font.Charset(), DEFAULT_CHARSET);
    EXPECT_TRUE(font.Style().Empty());
    // The point size is what stays fixed, so the height is worked out again: 8 * 120 / 72 = 13.33,
    // hence -13 in place of -11 at 96 dpi.
    font.SetPixelsPerInch(120);
    EXPECT_EQ(font.Size(), 8);
    EXPECT_EQ(font.Height(), -13);
}

TEST(FontTest, HandleIsMadeLazilyAndRemadeAfterAChange) {
    TFont font;
    int changes = 0;
    font.SetOnChange([&](TObject* sender) {
        EXPECT_EQ(sender, &font);
        ++changes;
    });
    EXPECT_FALSE(font.HandleAllocated());
    HFONT first = font.Handle();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(font.Handle(), first);

    font.SetStyle({fsBold, fsItalic});
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(font.HandleAllocated()) << "the old handle no longer counts";
    HFONT second = font.Handle();
    // This must hold for the next check to mean anything: if GDI reused the freed value for the
    // new font, GetObjectType would find a live object there.
    EXPECT_NE(second, first);
    EXPECT_EQ(GetObjectType(first), 0u) << "the old handle is deleted";
    LOGFONT lf;
    ASSERT_GT(GetFontObject(second, sizeof lf, &lf), 0);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(lf.lfItalic, 1);
    // Still the default size 8 at 96 dpi; the style change must not disturb the height.
    EXPECT_EQ(lf.lfHeight, -11);
    EXPECT_EQ(String(lf.lfFaceName), u"Tahoma");

    // The colour is not in the handle; setting the same value does nothing.
    font.SetColor(clRed);
    EXPECT_EQ(font.Handle(), second);
    font.SetColor(clRed);
    font.SetStyle({fsBold, fsItalic});
    // Two changes in all: the first SetStyle and the first SetColor. The repeated calls add none,
    // although the colour change is told even though it leaves the handle alone.
    EXPECT_EQ(changes, 2);
}

TEST(FontTest, AssignCopiesEverythingButTheEvent) {
    TFont source, dest;
    source.SetName(u"Courier New");
    source.SetSize(12);
    source.SetStyle({fsUnderline, fsStrikeOut});
    source.SetColor(clNavy);
    source.SetCharset(RUSSIAN_CHARSET);
    source.SetPitch(fpFixed);
    source.SetOrientation(900);
    source.SetQuality(fqNonAntialiased);
    int changes = 0;
    // Installed on dest before Assign, so the count shows both that the handler survives the copy
    // and that copying many properties is told as one change.
    dest.SetOnChange([&](TObject*) { ++changes; });
    dest.Assign(&source);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(dest.Name(), u"Courier New");
    EXPECT_EQ(dest.Size(), 12);
    EXPECT_EQ(dest.Style(), (TFontStyles{fsUnderline, fsStrikeOut}));
    EXPECT_EQ(dest.Color(), clNavy);
    EXPECT_EQ(dest.Charset(), RUSSIAN_CHARSET);
    EXPECT_EQ(dest.Pitch(), fpFixed);
    EXPECT_EQ(dest.Orientation(), 900);
    EXPECT_EQ(dest.Quality(), fqNonAntialiased);
    LOGFONT lf;
    ASSERT_GT(GetFontObject(dest.Handle(), sizeof lf, &lf), 0);
    // Angles are in tenths of a degree, so 900 is a quarter turn.
    EXPECT_EQ(lf.lfEscapement, 900);
    EXPECT_EQ(lf.lfUnderline, 1);
    EXPECT_EQ(lf.lfStrikeOut, 1);
    EXPECT_EQ(lf.lfQuality, NONANTIALIASED_QUALITY);
    // The low two bits hold the pitch and the higher ones the font family, which is masked off.
    EXPECT_EQ(lf.lfPitchAndFamily & 3, FIXED_PITCH);

    TPen pen;
    EXPECT_THROW(dest.Assign(&pen), EConvertError);
}

TEST(PenTest, HandleCarriesStyleWidthAndResolvedColour) {
    TPen pen;
    EXPECT_EQ(pen.Color(), clBlack);
    EXPECT_EQ(pen.Width(), 1);
    EXPECT_EQ(pen.Mode(), pmCopy);
    pen.SetColor(clBtnShadow);
    pen.SetWidth(3);
    pen.SetStyle(psSolid);
    HPEN first = pen.Handle();
    LOGPEN lp;
    ASSERT_GT(GetObject(first, sizeof lp, &lp), 0);
    // The pen keeps the system colour, but a GDI pen needs a real one: clBtnShadow resolves to
    // 0x808080.
    EXPECT_EQ(lp.lopnColor, RGB(128, 128, 128));
    EXPECT_EQ(lp.lopnWidth.X, 3);
    pen.SetStyle(psClear);
    HPEN second = pen.Handle();
    EXPECT_NE(second, first);
    ASSERT_GT(GetObject(second, sizeof lp, &lp), 0);
    EXPECT_EQ(lp.lopnStyle, UINT(PS_NULL));
    // The mode is the canvas's business: the handle stays.
    pen.SetMode(pmXor);
    EXPECT_EQ(pen.Handle(), second);
    EXPECT_EQ(PenModeToRop2(pmXor), R2_XORPEN);
    EXPECT_EQ(PenModeToRop2(pmNotXor), R2_NOTXORPEN);
    EXPECT_EQ(PenModeToRop2(pmBlack), R2_BLACK);
}

TEST(BrushTest, StylesMakeTheirKindsOfBrush) {
    struct Case {
        TBrushStyle style;
        UINT kind;
    } cases[] = {{bsSolid, BS_SOLID}, {bsClear, BS_NULL}, {bsCross, BS_HATCHED}, {bsBDiagonal, BS_HATCHED}};
    for (const auto& c : cases) {
        TBrush brush;
        // The colour goes in before the style. The other way round, setting a colour on the
        // bsClear brush would turn it solid and that case would fail.
        brush.SetColor(clInfoBk);
        brush.SetStyle(c.style);
        LOGBRUSH lb;
        ASSERT_GT(GetObject(brush.Handle(), sizeof lb, &lb), 0);
        EXPECT_EQ(lb.lbStyle, c.kind) << c.style;
        // A null brush paints nothing, so its colour is not compared.
        if (c.kind != BS_NULL) {
            EXPECT_EQ(lb.lbColor, RGB(255, 255, 225));
        }
    }
    // A colour on a clear brush makes it solid again.
    TBrush brush;
    brush.SetStyle(bsClear);
    brush.SetColor(clRed);
    EXPECT_EQ(brush.Style(), bsSolid);
}

TEST(GraphicsObjectTest, ObjectsLeaveNoHandlesBehind) {
    std::size_t before = GdiObjectCount();
    {
        TFont font;
        TPen pen;
        TBrush brush;
        font.Handle();
        pen.Handle();
        brush.Handle();
        // The change comes after a handle exists, so the font, and the brush below, each go
        // through a replacement. A count that ends higher than before means a replaced or a last
        // handle was not deleted.
        font.SetSize(20);
        font.Handle();
        brush.SetStyle(bsDiagCross);
        brush.Handle();
    }
    EXPECT_EQ(GdiObjectCount(), before);
}

}  // namespace
