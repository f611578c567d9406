/*
 * Drawing, fitting, resampling and blending of small glyphs are checked here by reading pixels
 * back from in-memory bitmaps. A test usually fills a Canvas with BlendGround, draws KeyedGlyph or
 * AlphaGlyph on it through a device context or a cxCanvas, and compares a few chosen points.
 * Blended colours may differ by 1 for rounding, while resampling corners and uniform areas must
 * match exactly, and the drawings too rich for single points are compared with stored reference
 * images. The tests build their own bitmaps, but the system blend function is bound for the whole
 * process, so the test that hides it has to bind it again before it ends.
 */
#include "controls/core/cxGraphics.h"
#include "controls/core/cxGraphicsInternal.h"

#include "platform/win/Modules.h"

#include "platform/win/SysColors.h"
#include "tests/support/ReferenceImage.h"

#include "tests/controls/core/CoreTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Red and blue are zero here, so after a blend those two channels hold the glyph's share alone,
// and green holds the glyph's share plus what is left of 128.
constexpr TColor BlendGround = TColor(RGB(0, 128, 0));

// A surface of the background colour to draw glyphs on.
struct Canvas {
    TcxBitmap32 bitmap;
    explicit Canvas(Integer w = 12, Integer h = 12) : bitmap(w, h) {
        bitmap.cxCanvas()->FillRect(bitmap.ClientRect(), BlendGround);
    }
    // The handle belongs to the bitmap's canvas: use it while this Canvas lives and do not release
    // it.
    HDC DC() { return bitmap.Canvas()->Handle(); }
    TColor At(Integer x, Integer y) { return bitmap.Canvas()->Pixels(x, y); }
};

// A 6 x 6 24-bit glyph: a border of the key colour (its bottom-left pixel) around a 4 x 4
// square of (200, 100, 51).
std::unique_ptr<TBitmap> KeyedGlyph() {
    auto glyph = std::make_unique<TBitmap>(6, 6);
    glyph->SetPixelFormat(pf24bit);
    glyph->Canvas()->Brush()->SetColor(clFuchsia);
    glyph->Canvas()->FillRect(TRect{0, 0, 6, 6});
    glyph->Canvas()->Brush()->SetColor(TColor(RGB(200, 100, 51)));
    // Right and bottom are exclusive: this covers pixels 1 to 4 both ways and leaves a border one
    // pixel wide, including the bottom-left pixel that supplies the key colour.
    glyph->Canvas()->FillRect(TRect{1, 1, 5, 5});
    return glyph;
}

// A 4 x 4 32-bit glyph, opaque (200, 100, 51) with a transparent left column.
std::unique_ptr<TcxBitmap32> AlphaGlyph() {
    auto glyph = std::make_unique<TcxBitmap32>(4, 4);
    TRGBColors colors(16, Quad(200, 100, 51, 255));
    // Indices 0, 4, 8 and 12 start the four rows. Clearing a whole column gives the same picture
    // whether the rows run top-down or bottom-up, and clearing the colour along with the alpha
    // leaves nothing to add in a premultiplied blend.
    for (int y = 0; y < 4; ++y) colors[std::size_t(y * 4)] = TRGBQuad{};
    glyph->SetBitmapColors(colors);
    return glyph;
}

void ExpectNear(TColor AActual, Byte r, Byte g, Byte b, const char* AWhat) {
    const COLORREF c = COLORREF(AActual);
    EXPECT_NEAR(GetRValue(c), r, 1) << AWhat;
    EXPECT_NEAR(GetGValue(c), g, 1) << AWhat;
    EXPECT_NEAR(GetBValue(c), b, 1) << AWhat;
}

// ---- Fitting

TEST(cxGlyphs, CalcFittedRectModes) {
    // Expected values for a 32 x 16 image in 100 x 100. Normal centres it: (100 - 32) / 2 = 34 and
    // (100 - 16) / 2 = 42; at 50 percent it is 16 x 8, so 42 and 46. Proportional stretch takes
    // the smaller ratio, 100 / 32, giving 100 x 50 with 25 above. Fill takes the larger, 100 / 16,
    // giving 200 x 100, which sticks out 50 on the left and right. Fit leaves an image that
    // already fits at its own size.
    struct Case {
        Integer mode, percent;
        TRect expected;
    } cases[] = {
        {ifmNormal, 100, {34, 42, 66, 58}},
        {ifmNormal, 50, {42, 46, 58, 54}},
        {ifmStretch, 100, {0, 0, 100, 100}},
        {ifmProportionalStretch, 100, {0, 25, 100, 75}},
        {ifmFit, 100, {34, 42, 66, 58}},
        {ifmFill, 100, {-50, 0, 150, 100}},
    };
    for (const auto& c : cases) {
        TRect r;
        CalcFittedRect(TRect{0, 0, 100, 100}, TSize{32, 16}, c.mode, r, c.percent);
        EXPECT_EQ(r, c.expected) << c.mode << " " << c.percent;
    }
    TRect r;
    // The ratio is 10 / 32, so the image becomes 10 x 5; the spare 5 rows halve to 2 above,
    // rounded down, hence 2 to 7.
    CalcFittedRect(TRect{0, 0, 10, 10}, TSize{32, 16}, ifmFit, r);
    EXPECT_EQ(r, (TRect{0, 2, 10, 7})) << "too large: shrunk keeping proportions";
    // With the last argument false the image is not centred but stays at the top left: 5 + 32 = 37
    // and 5 + 16 = 21.
    CalcFittedRect(TRect{5, 5, 105, 105}, TSize{32, 16}, ifmNormal, r, 100, false);
    EXPECT_EQ(r, (TRect{5, 5, 37, 21}));
    // A width of zero gives no proportion to work with; the bounds must come back unchanged.
    CalcFittedRect(TRect{1, 2, 3, 4}, TSize{0, 16}, ifmStretch, r);
    EXPECT_EQ(r, (TRect{1, 2, 3, 4}));
}

// ---- Resampling

TEST(cxGlyphs, LanczosUpscaleKeepsTheSourcePixels) {
    TcxBitmap32 source(1, 1), wide(5, 1);
    // Every target pixel can draw on this one source pixel only, so the weights that fall outside
    // the row must be made up for, or the channels would come out too dark.
    source.SetBitmapColors({Quad(10, 20, 30, 40)});
    SmoothResizeBitmap(&source, &wide, true);  // scale 5 / 1, radius wider than the row
    TRGBColors colors;
    wide.GetBitmapColors(colors);
    for (const TRGBQuad& q : colors) {
        EXPECT_NEAR(q.rgbRed, 10, 1);
        EXPECT_NEAR(q.rgbGreen, 20, 1);
        EXPECT_NEAR(q.rgbBlue, 30, 1);
        EXPECT_NEAR(q.rgbReserved, 40, 1);
    }
    EXPECT_EQ(colors[0], Quad(10, 20, 30, 40)) << "an integer position takes one weight of 256";

    TcxBitmap32 square(2, 2), large(5, 5);
    square.SetBitmapColors({Quad(0, 0, 0, 255), Quad(255, 0, 0, 255), Quad(0, 255, 0, 255), Quad(0, 0, 255, 255)});
    SmoothResizeBitmap(&square, &large, true);
    large.GetBitmapColors(colors);  // bottom-up, as the source's
    // The index is y * 5 + x, so 0, 4, 20 and 24 are the corners. They must equal the source
    // corners exactly, which also shows that neither axis is flipped.
    EXPECT_EQ(colors[0], Quad(0, 0, 0, 255));
    EXPECT_EQ(colors[4], Quad(255, 0, 0, 255));
    EXPECT_EQ(colors[20], Quad(0, 255, 0, 255));
    EXPECT_EQ(colors[24], Quad(0, 0, 255, 255));
}

// An area of one colour keeps exactly that colour, shrunk or grown by any ratio, in both
// directions at once or in one.
TEST(cxGlyphs, LanczosKeepsAUniformColourAtEveryRatio) {
    const TRGBQuad grey = Quad(128, 128, 128, 255), tint = Quad(17, 201, 90, 255);
    struct Size {
        int width, height;
    };
    // The 1024-pixel sides shrunk to 1 add up very many small weights, where a rounding drift
    // would show as a colour off by one. Pairs such as 7 x 7 to 100 x 3 grow one axis while
    // shrinking the other.
    const Size sources[] = {{1024, 1}, {1, 1024}, {1024, 4}, {7, 7}, {64, 64}};
    const Size targets[] = {{1, 1}, {2, 1}, {3, 2}, {5, 5}, {16, 16}, {64, 64}, {100, 3}};
    for (const TRGBQuad& colour : {grey, tint}) {
        for (const Size& from : sources) {
            TcxBitmap32 source(from.width, from.height);
            source.SetBitmapColors(TRGBColors(std::size_t(from.width) * std::size_t(from.height), colour));
            for (const Size& to : targets) {
                SCOPED_TRACE(std::to_string(from.width) + "x" + std::to_string(from.height) + " to " +
                             std::to_string(to.width) + "x" + std::to_string(to.height));
                TcxBitmap32 target(to.width, to.height);
                SmoothResizeBitmap(&source, &target, true);
                TRGBColors colors;
                target.GetBitmapColors(colors);
                // Checked first because the loop below would pass without testing anything on an
                // empty array.
                ASSERT_EQ(colors.size(), std::size_t(to.width) * std::size_t(to.height));
                for (const TRGBQuad& q : colors) ASSERT_EQ(q, colour);
            }
        }
    }
}

TEST(cxGlyphs, LanczosDownscaleOfALongRowStaysInside) {
    TcxBitmap32 source(1000, 1), narrow(2, 1);
    TRGBColors ramp(1000);
    // Red varies along the row while the other channels stay constant, so the constant ones must
    // survive whatever weights are used. Red is left unchecked, as its result depends on the
    // filter.
    for (int i = 0; i < 1000; ++i) ramp[std::size_t(i)] = Quad(Byte(i % 256), 100, 200, 255);
    source.SetBitmapColors(ramp);
    SmoothResizeBitmap(&source, &narrow, true);
    TRGBColors colors;
    narrow.GetBitmapColors(colors);
    ASSERT_EQ(colors.size(), 2u);
    for (const TRGBQuad& q : colors) {
        EXPECT_EQ(q.rgbGreen, 100) << "a channel that is 100 everywhere stays 100";
        EXPECT_EQ(q.rgbBlue, 200);
        EXPECT_EQ(q.rgbReserved, 255);
    }

    TcxBitmap32 empty, target(3, 3, true);
    // A source without pixels must be left unread, and the target's first pixel is expected to be
    // zero in all four channels.
    SmoothResizeBitmap(&empty, &target, true);
    target.GetBitmapColors(colors);
    EXPECT_EQ(colors[0], TRGBQuad{}) << "nothing from an empty source";
}

// ---- Glyph drawing

TEST(cxGlyphs, NoGlyphLeavesTheDeviceContextUntouched) {
    Canvas c;
    TRGBColors before, after;
    c.bitmap.GetBitmapColors(before);
    // Both a null glyph and a bitmap without a size count as no glyph. The whole buffer is
    // compared, so even a changed alpha byte would fail.
    DrawGlyphOrImage(c.DC(), TRect{0, 0, 6, 6}, TRect{0, 0, 12, 12}, nullptr, idmDisabled);
    TBitmap empty;
    DrawGlyphOrImage(c.DC(), TRect{0, 0, 6, 6}, TRect{0, 0, 12, 12}, &empty, idmNormal);
    c.bitmap.GetBitmapColors(after);
    EXPECT_EQ(before, after);
}

TEST(cxGlyphs, NormalGlyphLeavesItsKeyColourOut) {
    Canvas c;
    auto glyph = KeyedGlyph();
    // The 6 x 6 glyph lands unscaled at 2 to 7, so its coloured square covers 3 to 6: (4, 4) is
    // inside, (2, 2) is on the key border and (10, 10) is beyond the glyph.
    DrawGlyphOrImage(c.DC(), TRect{2, 2, 8, 8}, TRect{0, 0, 12, 12}, glyph.get(), idmNormal);
    ExpectNear(c.At(4, 4), 200, 100, 51, "inside");
    ExpectNear(c.At(2, 2), 0, 128, 0, "the key colour shows the background");
    ExpectNear(c.At(10, 10), 0, 128, 0, "outside the image");
}

TEST(cxGlyphs, Disabled24BitGlyphIsDirtyWithAHighlightShadow) {
    Canvas c;
    auto glyph = KeyedGlyph();
    DrawGlyphOrImage(c.DC(), TRect{2, 2, 8, 8}, TRect{0, 0, 12, 12}, glyph.get(), idmDisabled);
    // Gray 124 tinted toward the button shadow: 156, fully opaque.
    ExpectNear(c.At(3, 3), 156, 156, 156, "inside");
    ExpectNear(c.At(6, 6), 156, 156, 156, "inside");
    // The square covers 3 to 6 and its copy, moved by one, 4 to 7. Row and column 7 are therefore
    // the places where the highlight is not hidden by the square.
    ExpectNear(c.At(7, 7), 255, 255, 255, "the highlight one pixel lower right");
    ExpectNear(c.At(7, 4), 255, 255, 255, "the highlight right of the square");
    ExpectNear(c.At(2, 2), 0, 128, 0, "the key colour");
}

TEST(cxGlyphs, Disabled32BitGlyphIsGrayAtOpacity151) {
    Canvas c;
    auto glyph = AlphaGlyph();
    // Worked out: 97 * 151 / 255 = 57.4 for red and blue; green adds the background's 128 * 104 /
    // 255 = 52.2, which makes 110.
    DrawGlyphOrImage(c.DC(), TRect{2, 2, 6, 6}, TRect{0, 0, 12, 12}, glyph.get(), idmDisabled);
    // Gray 97 (0.0729, 0.7146, 0.2125) at 151/255 over (0, 128, 0).
    ExpectNear(c.At(4, 4), 57, 110, 57, "blended");
    ExpectNear(c.At(2, 4), 0, 128, 0, "the transparent column");
}

TEST(cxGlyphs, FadedGlyphAtOpacity64) {
    Canvas c;
    auto glyph = KeyedGlyph();
    DrawGlyphOrImage(c.DC(), TRect{2, 2, 8, 8}, TRect{0, 0, 12, 12}, glyph.get(), idmFaded);
    // 124 is the weighted grey 0.299 * 200 + 0.587 * 100 + 0.114 * 51. At 64/255 it gives 31, and
    // green adds 128 * 191 / 255 = 96, making 127.
    ExpectNear(c.At(4, 4), 31, 127, 31, "gray 124 at 64/255");
}

TEST(cxGlyphs, DrawModesTable) {
    // The grey of idmGrayScale is the plain mean, (200 + 100 + 51) / 3 = 117, unlike the weighted
    // 124 of the faded glyph. The idmDingy values lie 30 percent of the way to white: 0.7 * 200 +
    // 0.3 * 255 = 216.5, and likewise 146.5 and 112.2.
    struct Case {
        Integer mode;
        Byte r, g, b;
    } cases[] = {
        {idmNormal, 200, 100, 51}, {idmGrayScale, 117, 117, 117}, {idmDingy, 217, 147, 112},
    };
    for (const auto& m : cases) {
        Canvas c;
        auto glyph = KeyedGlyph();
        DrawGlyphOrImage(c.DC(), TRect{2, 2, 8, 8}, TRect{0, 0, 12, 12}, glyph.get(), m.mode);
        ExpectNear(c.At(4, 4), m.r, m.g, m.b, std::to_string(m.mode).c_str());
    }
}

TEST(cxGlyphs, GlyphsMatchTheReferences) {
    struct Case {
        Integer mode;
        const char* reference;
    } cases[] = {
        {idmShadowed, "controls/core/references/glyph-shadowed.png"},
        {idmDisabled, "controls/core/references/glyph-disabled.png"},
    };
    for (const auto& m : cases) {
        // The glyph sits at 4 to 9 of 16, which leaves a margin on all sides, so anything a mode
        // draws beside the glyph is part of the comparison too.
        Canvas c(16, 16);
        auto glyph = KeyedGlyph();
        DrawGlyphOrImage(c.DC(), TRect{4, 4, 10, 10}, TRect{0, 0, 16, 16}, glyph.get(), m.mode);
        EXPECT_TRUE(MatchesReference(c.bitmap.Handle(), m.reference));
    }
    // A hatched image drawn as a glyph.
    Canvas c(16, 16);
    TcxAlphaBitmap hatch(8, 8);
    hatch.Clear();
    hatch.DrawHatch(clNavy, clYellow, 2, 255, 128);
    DrawGlyphOrImage(c.DC(), TRect{4, 4, 12, 12}, TRect{0, 0, 16, 16}, &hatch, idmNormal);
    EXPECT_TRUE(MatchesReference(c.bitmap.Handle(), "controls/core/references/glyph-hatched.png"));
}

TEST(cxGlyphs, FittedGlyphIsCentred) {
    Canvas c(20, 20);
    auto glyph = KeyedGlyph();
    // Centred, the glyph starts at (20 - 6) / 2 = 7 and its coloured square covers 8 to 11, so (9,
    // 9) falls inside.
    DrawGlyphOrImageFitted(c.bitmap.cxCanvas(), TRect{0, 0, 20, 20}, glyph.get(), ifmNormal);
    ExpectNear(c.At(9, 9), 200, 100, 51, "centre");
    ExpectNear(c.At(2, 2), 0, 128, 0, "outside");
    EXPECT_EQ(GetGlyphOrImageSize(glyph.get()), (TSize{6, 6}));
    EXPECT_EQ(GetGlyphOrImageSize(nullptr), (TSize{0, 0}));
}

// ---- Blending

TEST(cxGlyphs, Bitmap32BlendsItsAlpha) {
    TcxBitmap32 dest(4, 4);
    dest.cxCanvas()->FillRect(dest.ClientRect(), BlendGround);
    auto glyph = AlphaGlyph();
    glyph->AlphaBlend(&dest, dest.ClientRect(), false, 255);
    ExpectNear(dest.Canvas()->Pixels(2, 2), 200, 100, 51, "opaque pixels");
    ExpectNear(dest.Canvas()->Pixels(0, 2), 0, 128, 0, "transparent ones");

    TcxBitmap32 large(8, 8);
    large.cxCanvas()->FillRect(large.ClientRect(), BlendGround);
    // The 4 x 4 glyph is doubled with smoothing. Only the outermost pixels are compared, because
    // those between the transparent column and its opaque neighbour are mixtures.
    glyph->AlphaBlend(&large, large.ClientRect(), true, 255);
    ExpectNear(large.Canvas()->Pixels(7, 7), 200, 100, 51, "smoothly enlarged");
    ExpectNear(large.Canvas()->Pixels(0, 0), 0, 128, 0, "the transparent edge stays");
}

TEST(cxGlyphs, MaskOfABitmap) {
    auto glyph = KeyedGlyph();
    TcxAlphaBitmap mask(6, 6);
    // The mask follows the GDI convention: white keeps the destination and black marks where the
    // image goes.
    DrawMaskOfBitmap(glyph.get(), &mask);
    EXPECT_EQ(mask.Canvas()->Pixels(0, 0), clWhite) << "the key colour is transparent";
    EXPECT_EQ(mask.Canvas()->Pixels(3, 3), clBlack);
}

TEST(cxGlyphs, SmallBitmapRoutines) {
    auto created = CreateBitmapOfSize(TRect{0, 0, 3, 2}, pf32bit);
    EXPECT_EQ(created->Width(), 3);
    EXPECT_EQ(created->PixelFormat(), pf32bit);
    auto glyph = KeyedGlyph();
    auto clone = CloneBitmap(glyph.get());
    EXPECT_EQ(clone->Canvas()->Pixels(3, 3), TColor(RGB(200, 100, 51)));
    TBitmap into;
    CopyBitmapInto(glyph.get(), &into);
    EXPECT_EQ(into.Width(), 6);
    EXPECT_EQ(into.Canvas()->Pixels(3, 3), TColor(RGB(200, 100, 51)));
    HBITMAP copy = CopyBitmapHandle(glyph->Handle());
    ASSERT_NE(copy, nullptr);
    TBitmap owner;
    // SetHandle passes the raw copy to owner, whose destructor deletes it; a DeleteObject here
    // would free it twice.
    owner.SetHandle(copy);
    EXPECT_EQ(owner.Canvas()->Pixels(0, 0), clFuchsia);
    EXPECT_TRUE(RectSizesEqual(TRect{0, 0, 2, 3}, TRect{5, 5, 7, 8}));
    EXPECT_FALSE(RectSizesEqual(TRect{0, 0, 2, 3}, TRect{5, 5, 8, 8}));
}

}  // namespace

namespace {

// Without the system blend the pixels are blended here, by the same source-over rule.
TEST(cxGlyphs, BlendWithoutTheSystemFunction) {
    auto blend = [](bool ASmooth) {
        TcxBitmap32 dest(6, 6);
        dest.cxCanvas()->FillRect(dest.ClientRect(), BlendGround);
        TcxBitmap32 source(3, 3);
        // The source is premultiplied: no channel exceeds the alpha of 128, and the colours are
        // added without being multiplied by the pixel's alpha again.
        source.SetBitmapColors(TRGBColors(9, Quad(100, 50, 0, 128)));
        AlphaBlendDCArea(dest.Canvas()->Handle(), source.Canvas()->Handle(), TRect{0, 0, 3, 3}, 200, ASmooth,
                         TRect{0, 0, 3, 3});
        return dest.Canvas()->Pixels(1, 1);
    };
    // Has to run before the export is hidden, while the system function is still bound.
    const TColor withSystem = blend(false);
    TColor withoutSystem;
    {
        TModuleExportScope scope;
        scope.Hide(u"msimg32", "AlphaBlend");
        // Hiding the export does not affect a function already looked up, so the lookup is
        // repeated inside the scope. SystemAlphaBlend then reports false, and AlphaBlendDCArea has
        // to do the work itself.
        cxBindSystemAlphaBlend();
        EXPECT_FALSE(SystemAlphaBlend(nullptr, nullptr, TRect{0, 0, 1, 1}, true, 255, TRect{0, 0, 1, 1}));
        withoutSystem = blend(false);
    }
    // Must come after the scope has closed, when the export can be found again; without it the
    // tests that follow would stay on the pixel-by-pixel path.
    cxBindSystemAlphaBlend();
    // c = 200/255, d = c * 128, e = 1 - d/255: red 100c = 78, green 50c + 128e = 39 + 77.
    ExpectNear(withoutSystem, 78, 117, 0, "blended pixel by pixel");
    ExpectNear(withSystem, 78, 117, 0, "blended by the system");
}

TEST(cxGlyphs, ShadeDarkensThroughTheMask) {
    TcxAlphaBitmap image(4, 4);
    image.SetBitmapColors(TRGBColors(16, Quad(255, 255, 255, 255)));
    TcxAlphaBitmap mask(4, 4);
    mask.SetTransparentBkColor(0xFFFFFFFF);
    mask.Clear();  // white: all transparent
    mask.Canvas()->Brush()->SetColor(clBlack);
    // Black opens the mask over a 2 x 2 corner; the rest stays white and lets nothing through.
    mask.Canvas()->FillRect(TRect{0, 0, 2, 2});
    mask.Canvas()->Brush()->SetColor(clWhite);  // its own brush inverts it
    image.Shade(&mask);
    TRGBColors colors;
    image.GetBitmapColors(colors);
    bool shadow = false;
    for (const TRGBQuad& q : colors) {
        // No partial alpha is allowed in the result. One pixel of the shadow colour is enough for
        // the flag, and its position is not checked.
        EXPECT_TRUE(q == TRGBQuad{} || q.rgbReserved == 255) << "transparent black or opaque";
        shadow |= q == Quad(128, 128, 128, 255);
    }
    EXPECT_TRUE(shadow) << "the button shadow shows through the mask";
}

}  // namespace
