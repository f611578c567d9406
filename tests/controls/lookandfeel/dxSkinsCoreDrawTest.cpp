/*
 * Checks drawn pixels: how skin elements shrink margins, choose cells, use gradients and alternate
 * attributes, and reuse cached pictures. A test takes an element from TElementFixture, gives its
 * image states and often a texture, draws it into a TSurface and reads single pixels back through
 * At. Two colour orders meet here: TColor keeps red in its low byte, while the bytes of a TRGBQuad
 * start with blue. The image set mode is a global, changed here only through TImageSetScope, which
 * puts the old value back.
 */
#include "controls/lookandfeel/dxSkinsCore.h"

#include "tests/controls/lookandfeel/SkinTestSupport.h"
#include "tests/support/ReferenceImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

constexpr TColor Rgb(Byte R, Byte G, Byte B) { return TColor(R | (G << 8) | (B << 16)); }

// A 32-bit surface filled with one colour.
struct TSurface {
    TcxBitmap32 bitmap;
    TSurface(Integer W, Integer H, TColor ABackground = clWhite) : bitmap(W, H) {
        bitmap.cxCanvas()->FillRect(bitmap.ClientRect(), ABackground);
    }
    HDC DC() { return bitmap.Canvas()->Handle(); }
    // The mask drops the top byte, so that the result can be compared with plain colours such as
    // clRed.
    TColor At(Integer X, Integer Y) { return bitmap.Canvas()->Pixels(X, Y) & 0xFFFFFF; }
};

// The image set mode for one test.
class TImageSetScope {
public:
    explicit TImageSetScope(TdxSkinImageSet AMode) : FSaved(SkinImageSetMode) { SkinImageSetMode = AMode; }
    ~TImageSetScope() { SkinImageSetMode = FSaved; }

private:
    TdxSkinImageSet FSaved;
};

// An element of its own group, so that paths and owners are as in a skin.
struct TElementFixture {
    // Must stand before element: members are initialised in declaration order, and element's
    // initialiser calls into skin.
    TdxSkin skin{u"Test"};
    TdxSkinElement* element = skin.AddGroup(u"G")->AddElement(u"E");
};

// Each axis is scaled alone, by the destination's size over the sum of its two margins, and only
// when they do not fit. {7, 8, 3, 8} into 5 x 4 gives 7*5/10 = 3 and 3*5/10 = 1 across, both
// rounded down, and 8*4/16 = 2 twice down. Negative margins count as 0.
TEST(SkinDrawing, MarginsShrinkInProportionToFitTheDestination) {
    struct Case {
        TRect margins;
        Integer width, height;
        TRect expected;
    } cases[] = {
        {{10, 0, 10, 0}, 12, 10, {6, 0, 6, 0}},
        {{5, 2, 3, 2}, 12, 10, {5, 2, 3, 2}},
        {{-2, -1, 4, 3}, 12, 10, {0, 0, 4, 3}},
        {{10, 0, 0, 0}, 4, 10, {4, 0, 0, 0}},
        {{7, 8, 3, 8}, 5, 4, {3, 2, 1, 2}},
        {{4, 4, 4, 4}, 0, 0, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        TRect fitted = dxSkinShrinkMarginsToFit(c.margins, {0, 0, c.width, c.height});
        EXPECT_EQ(fitted, c.expected) << c.margins.Left << "," << c.margins.Right << " into " << c.width;
    }
    // The nine parts run row by row: 0 is the top left corner, 4 the centre, 8 the bottom right
    // corner. The centre ends at 10 - 4 = 6 across and 8 - 1 = 7 down.
    auto parts = dxSkinSplitRectByMargins({0, 0, 10, 8}, {2, 3, 4, 1});
    EXPECT_EQ(parts[0], (TRect{0, 0, 2, 3}));
    EXPECT_EQ(parts[4], (TRect{2, 3, 6, 7}));
    EXPECT_EQ(parts[8], (TRect{6, 7, 10, 8}));
    // The split takes margins as given: the centre runs from 3 to 4 - 3 = 1. A caller that wants
    // no overlap has to shrink them first.
    auto tooWide = dxSkinSplitRectByMargins({0, 0, 4, 4}, {3, 0, 3, 0});
    EXPECT_EQ(tooWide[4], (TRect{3, 0, 1, 4})) << "split without shrinking: the centre is inverted, so empty";
}

// Margins of 10 + 10 do not fit in 12 and become 6 + 6, which leaves no column for the green
// centre. Red has to fill x 0 to 5 and blue 6 to 11.
TEST(SkinDrawing, CornersShrinkInsteadOfOverlapping) {
    TElementFixture f;
    // One cell 30 wide: red, green and blue thirds.
    TRGBColors bits(30 * 4);
    for (Integer y = 0; y < 4; ++y)
        for (Integer x = 0; x < 30; ++x)
            bits[std::size_t(y) * 30 + x] = x < 10 ? TRGBQuad{0, 0, 255, 255} : x < 20 ? TRGBQuad{0, 255, 0, 255} : TRGBQuad{255, 0, 0, 255};
    SetSkinTestTexture(f.element->Image(), new TdxPNGImage(30, 4, bits, true));
    f.element->Image()->Margins()->SetMargin({10, 0, 10, 0});
    TSurface s(12, 4);
    f.element->Draw(s.DC(), {0, 0, 12, 4});
    for (Integer x = 0; x < 12; ++x) EXPECT_EQ(s.At(x, 2), x < 6 ? clRed : clBlue) << x;
}

// The texture holds image 0 in each state, then image 1, so a cell's left edge is (index * 3 +
// place of the state) * 8: esHot of image 1 is at (1 * 3 + 1) * 8 = 32. A state the image lacks
// falls back to esNormal here, and an index past the end to the last image.
TEST(SkinDrawing, CellsFollowStatesImagesAndLayout) {
    TElementFixture f;
    TdxSkinImage* image = f.element->Image();
    image->SetStates({esNormal, esHot, esPressed});
    image->SetImageCount(2);
    SetSkinTestTexture(image, MakeSkinTestTexture(8, 5, {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000}));
    struct Case {
        TdxSkinElementState state;
        Integer index;
        TdxSkinElementState usedState;
        Integer usedIndex;
        Integer left;
    } cases[] = {
        {esNormal, 0, esNormal, 0, 0},   {esPressed, 0, esPressed, 0, 16}, {esHot, 1, esHot, 1, 32},
        {esChecked, 1, esNormal, 1, 24}, {esHot, 5, esHot, 1, 32},         {esDisabled, 9, esNormal, 1, 24},
    };
    EXPECT_EQ(image->Size(), (TSize{8, 5}));
    EXPECT_EQ(image->StateCount(), 3);
    // StateBounds does not fall back as GetCell does.
    EXPECT_EQ(image->StateBounds(esDisabled), cxEmptyRect);
    for (const auto& c : cases) {
        // GetCell takes both by reference and writes back what it used, hence the copies.
        TdxSkinElementState state = c.state;
        Integer index = c.index;
        TRect cell = image->GetCell(state, index);
        EXPECT_EQ(state, c.usedState) << c.state << "/" << c.index;
        EXPECT_EQ(index, c.usedIndex) << c.state << "/" << c.index;
        EXPECT_EQ(cell, (TRect{c.left, 0, c.left + 8, 5})) << c.state << "/" << c.index;
    }
    image->SetImageLayout(ilVertical);
    SetSkinTestTexture(image, MakeSkinTestTexture(8, 5, {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000}, true));
    TdxSkinElementState hot = esHot;
    Integer second = 1;
    EXPECT_EQ(image->GetCell(hot, second), (TRect{0, 20, 8, 25}));
}

// The cells are red for hot and blue for pressed. The third draw asks for image 7 of one and gets
// that one. The probe at x 28 lies past its right edge, 26.
TEST(SkinDrawing, StatesAndImagesPickTheirCellsOnScreen) {
    TElementFixture f;
    f.element->Image()->SetStates({esHot, esPressed});
    SetSkinTestTexture(f.element->Image(), MakeSkinTestTexture(6, 6, {0xFFFF0000, 0xFF0000FF}));
    TSurface s(30, 6);
    f.element->Draw(s.DC(), {0, 0, 6, 6}, esPressed);
    f.element->Draw(s.DC(), {10, 0, 16, 6}, esNormal);  // absent: the lowest present state, hot
    f.element->Draw(s.DC(), {20, 0, 26, 6}, esHot, 7);
    EXPECT_EQ(s.At(3, 3), clBlue);
    EXPECT_EQ(s.At(13, 3), clRed);
    EXPECT_EQ(s.At(23, 3), clRed);
    EXPECT_EQ(s.At(28, 3), clWhite);
}

// No texture is set. Along y 5 the hot drawing is, from the left, one pixel left free by the
// content offset, two of outer border, then the inner border, then the gradient.
TEST(SkinDrawing, AnEmptyImageDrawsItsAlternateAttributesOrItsGradient) {
    TElementFixture f;
    TdxSkinAlternateImageAttributes* hot = f.element->AddAlternateImageAttributes(esHot);
    hot->SetGradientBeginColor(Rgb(0, 200, 0));
    hot->Borders()->Left()->SetColor(clBlack);
    hot->Borders()->Left()->SetThin(2);
    hot->BordersInner()->Left()->SetColor(clBlue);
    hot->ContentOffsets()->SetRect({1, 1, 1, 1});
    f.element->Image()->SetStates({esNormal, esHot});
    f.element->Image()->SetGradientBeginColor(Rgb(200, 0, 0));
    TSurface s(20, 10);
    f.element->Draw(s.DC(), {0, 0, 20, 10}, esHot);
    EXPECT_EQ(s.At(0, 5), clWhite) << "content offset";
    EXPECT_EQ(s.At(1, 5), clBlack);
    EXPECT_EQ(s.At(2, 5), clBlack);
    EXPECT_EQ(s.At(3, 5), clBlue) << "inner borders inside the outer ones";
    EXPECT_EQ(s.At(10, 5), Rgb(0, 200, 0));
    EXPECT_EQ(s.At(10, 0), clWhite);

    TSurface n(20, 10);
    f.element->Draw(n.DC(), {0, 0, 20, 10}, esNormal);
    EXPECT_EQ(n.At(10, 5), Rgb(200, 0, 0)) << "no attributes for this state: the image's own gradient";

    // An attribute added later is found: adding is a change of structure.
    f.element->AddAlternateImageAttributes(esNormal)->SetGradientBeginColor(Rgb(0, 0, 200));
    // The same call as before now has to find attributes; an element that remembered the failed
    // lookup would stay red.
    f.element->Draw(n.DC(), {0, 0, 20, 10}, esNormal);
    EXPECT_EQ(n.At(10, 5), Rgb(0, 0, 200));
}

// Both cells are red, so green can come only from the alternate attributes.
TEST(SkinDrawing, TheAlternateSetIsUsedWhenAskedForEvenWithATexture) {
    TElementFixture f;
    f.element->Image()->SetStates({esNormal, esHot});
    SetSkinTestTexture(f.element->Image(), MakeSkinTestTexture(6, 6, {0xFFFF0000, 0xFFFF0000}));
    f.element->AddAlternateImageAttributes(esHot)->SetGradientBeginColor(Rgb(0, 200, 0));
    TSurface s(20, 6);
    {
        TImageSetScope alternate(imsAlternate);
        f.element->Draw(s.DC(), {0, 0, 6, 6}, esHot);
        f.element->Draw(s.DC(), {10, 0, 16, 6}, esNormal);
    }
    EXPECT_EQ(s.At(3, 3), Rgb(0, 200, 0));
    EXPECT_EQ(s.At(13, 3), clRed) << "a state without attributes keeps its texture";
    {
        TImageSetScope original(imsOriginal);
        f.element->Draw(s.DC(), {0, 0, 6, 6}, esHot);
    }
    EXPECT_EQ(s.At(3, 3), clRed);

    // A device with few colours takes the alternate set unless the original is asked for.
    for (TdxSkinImageSet mode : {imsDefault, imsOriginal}) {
        TImageSetScope scope(mode);
        TdxSkinCanvas canvas;
        canvas.BeginPaint(s.DC(), {0, 0, 6, 6});
        canvas.SetLowColorsMode(true);
        f.element->DrawEx(&canvas, {0, 0, 6, 6}, esHot);
        canvas.EndPaint();
        EXPECT_EQ(s.At(3, 3), mode == imsDefault ? Rgb(0, 200, 0) : clRed) << mode;
    }
}

// The texture starts at (25 - 10) / 2 = 7, rounded down, and covers 7 to 16 both ways. Its darker
// rim makes both outer edges visible; a probe there would not read the cell's own colour.
TEST(SkinDrawing, NoResizeDrawsUnscaledAtTheCentre) {
    TdxSkinCanvas canvas;
    TSurface s(25, 25);
    std::unique_ptr<TdxPNGImage> texture(MakeSkinTestTexture(10, 10, {0xFF0000FF}));
    canvas.BeginPaint(s.DC(), {0, 0, 25, 25});
    canvas.DrawTexture(texture.get(), {0, 0, 25, 25}, smNoResize);
    canvas.EndPaint();
    EXPECT_EQ(s.At(6, 6), clWhite);
    EXPECT_EQ(s.At(7, 7), Rgb(0, 0, 127)) << "the texture's rim at (7, 7)";
    EXPECT_EQ(s.At(8, 8), clBlue);
    EXPECT_EQ(s.At(16, 16), Rgb(0, 0, 127));
    EXPECT_EQ(s.At(17, 17), clWhite);
}

// A width of 2 puts the left line on x 0 and 1 and the bottom line on y 8 and 9, so row 7 is still
// free. The probe at (3, 0) is clear of the left line and sees only what the two top frames do.
TEST(SkinDrawing, FramesAndPlainFills) {
    TdxSkinCanvas canvas;
    TSurface s(10, 10);
    canvas.BeginPaint(s.DC(), {0, 0, 10, 10});
    canvas.DrawFrame({0, 0, 10, 10}, clRed, 255, {bLeft, bBottom}, 2);
    canvas.DrawFrame({0, 0, 10, 10}, clBlue, 255, {bTop}, 0);
    canvas.DrawFrame({0, 0, 10, 10}, clNone, 255, {bTop}, 3);
    canvas.FillRectByColor({5, 0, 10, 5}, clDefault);
    canvas.FillRectByGradient({5, 0, 10, 5}, Rgb(0, 128, 0), 255, gmVertical, clNone);
    canvas.EndPaint();
    EXPECT_EQ(s.At(1, 4), clRed);
    EXPECT_EQ(s.At(5, 9), clRed);
    EXPECT_EQ(s.At(5, 7), clWhite);
    EXPECT_EQ(s.At(3, 0), clWhite) << "no line of width 0, none of clNone";
    EXPECT_EQ(s.At(7, 2), Rgb(0, 128, 0)) << "a gradient without a second colour is solid";
}

TEST(SkinDrawing, TheEmptyElementIsWhiteWithARedFrame) {
    TSurface s(8, 8, clBlack);
    ASSERT_NE(dxSkinEmptyElement(), nullptr);
    dxSkinEmptyElement()->Draw(s.DC(), {1, 1, 7, 7});
    EXPECT_EQ(s.At(0, 0), clBlack);
    EXPECT_EQ(s.At(1, 1), clRed);
    EXPECT_EQ(s.At(6, 4), clRed);
    EXPECT_EQ(s.At(3, 3), clWhite);
}

// The mapping names, for each cell of the new texture, the state whose old cell is copied there.
// {esNormal, esNormal} gives 2 * 4 = 8 pixels, red twice, and States keeps just the states that
// were used.
TEST(SkinDrawing, StateMappingRebuildsTheTexture) {
    TElementFixture f;
    TdxSkinImage* image = f.element->Image();
    image->SetStates({esNormal, esHot});
    SetSkinTestTexture(image, MakeSkinTestTexture(4, 4, {0xFFFF0000, 0xFF0000FF}));
    f.element->SetStateMapping({esNormal, esNormal});
    EXPECT_EQ(image->States(), TdxSkinElementStates{esNormal});
    EXPECT_EQ(image->Texture()->Width(), 8);
    EXPECT_EQ(image->Texture()->Height(), 4);
    TRGBColors bits = image->Texture()->GetBitmapBits();
    ASSERT_EQ(bits.size(), 32u);
    // Row 2 at eight pixels a row: columns 1 and 5 lie in the first and the second cell.
    EXPECT_EQ(bits[2 * 8 + 1], (TRGBQuad{0, 0, 255, 255})) << "first cell red";
    EXPECT_EQ(bits[2 * 8 + 5], (TRGBQuad{0, 0, 255, 255})) << "second cell red too";

    image->SetStates({esNormal, esHot});
    SetSkinTestTexture(image, MakeSkinTestTexture(4, 4, {0xFFFF0000, 0xFF0000FF}));
    // Three entries give 3 * 4 = 12 pixels, though esPressed has no cell to copy.
    image->SetStateMapping({esHot, esPressed, esNormal});
    EXPECT_EQ(image->States(), (TdxSkinElementStates{esNormal, esHot})) << "an absent state adds nothing";
    EXPECT_EQ(image->Texture()->Width(), 12);
    TdxSkinImage empty(nullptr);
    empty.SetStateMapping({esHot});
    EXPECT_TRUE(empty.Empty());
}

// The bitmap takes the size of one cell, 5 x 4, not of the 10 pixel texture. The second call draws
// into the same bitmap and must cover the yellow left by the first.
TEST(SkinDrawing, GetBitmapGivesOneCellOnItsBackground) {
    TElementFixture f;
    f.element->Image()->SetStates({esNormal, esHot});
    SetSkinTestTexture(f.element->Image(), MakeSkinTestTexture(5, 4, {0xFFFF0000, 0x00000000}));
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    f.element->Image()->GetBitmap(0, esHot, clYellow, &bitmap);
    EXPECT_EQ(bitmap.Width(), 5);
    EXPECT_EQ(bitmap.Height(), 4);
    EXPECT_EQ(bitmap.Canvas()->Pixels(2, 2) & 0xFFFFFF, clYellow) << "a transparent cell shows the background";
    f.element->Image()->GetBitmap(0, esNormal, clYellow, &bitmap);
    EXPECT_EQ(bitmap.Canvas()->Pixels(2, 2) & 0xFFFFFF, clRed);
}

// RenderCount goes up when the picture is made anew and stays when the stored one is reused. Size,
// state and image set each call for a new picture; the position does not.
TEST(SkinElementCache, RendersOncePerSizeAndAgainForANewImageSet) {
    TElementFixture f;
    f.element->Image()->SetStates({esNormal, esHot});
    SetSkinTestTexture(f.element->Image(), MakeSkinTestTexture(6, 6, {0xFFFF0000, 0xFF00FF00}));
    f.element->Image()->Margins()->SetAll(2);
    f.element->AddAlternateImageAttributes(esNormal)->SetGradientBeginColor(Rgb(0, 0, 200));
    f.element->SetUseCache(true);
    ASSERT_NE(f.element->Cache(), nullptr);
    TSurface s(60, 20);
    f.element->Draw(s.DC(), {0, 0, 20, 10});
    f.element->Draw(s.DC(), {30, 5, 50, 15});
    EXPECT_EQ(f.element->Cache()->RenderCount(), 1) << "same size at another place: the cached picture";
    EXPECT_EQ(s.At(40, 10), clRed);
    EXPECT_EQ(s.At(10, 5), clRed);
    f.element->Draw(s.DC(), {0, 0, 21, 10});
    EXPECT_EQ(f.element->Cache()->RenderCount(), 2);
    f.element->Draw(s.DC(), {0, 0, 21, 10}, esHot);
    EXPECT_EQ(f.element->Cache()->RenderCount(), 3);
    EXPECT_EQ(s.At(10, 5), clLime);
    {
        TImageSetScope alternate(imsAlternate);
        // esHot has no alternate attributes, yet the change of mode alone costs a render.
        f.element->Draw(s.DC(), {0, 0, 21, 10}, esHot);
        EXPECT_EQ(f.element->Cache()->RenderCount(), 4) << "another image set renders again";
        f.element->Draw(s.DC(), {0, 0, 21, 10});
        EXPECT_EQ(s.At(10, 5), Rgb(0, 0, 200));
    }
    // The blue drawing above was render 5. This is render 6, although the same size and state were
    // drawn as render 2: that picture is not used again.
    f.element->Draw(s.DC(), {0, 0, 21, 10});
    EXPECT_EQ(f.element->Cache()->RenderCount(), 6);
    EXPECT_EQ(s.At(10, 5), clRed);
    f.element->SetColor(Rgb(1, 2, 3));
    f.element->Draw(s.DC(), {0, 0, 21, 10});
    EXPECT_EQ(f.element->Cache()->RenderCount(), 7) << "a changed element is drawn anew";
    f.element->Draw(s.DC(), {0, 0, 0, 10});
    EXPECT_EQ(f.element->Cache()->RenderCount(), 7) << "an empty rectangle draws nothing";
    f.element->SetUseCache(false);
    EXPECT_EQ(f.element->Cache(), nullptr);
}

// Alpha 0x80 is 128 of 255, so red over blue gives about 128 red and 255 - 128 = 127 blue. The
// second draw uses the stored picture and agrees only if that picture keeps its alpha. The
// tolerance of 3 allows for rounding.
TEST(SkinElementCache, AnElementWithAlphaIsBlendedFromTheCache) {
    TElementFixture f;
    SetSkinTestTexture(f.element->Image(), MakeSkinTestTexture(6, 6, {0x80FF0000}));
    f.element->SetUseCache(true);
    ASSERT_TRUE(f.element->IsAlphaUsed());
    TSurface s(20, 10, clBlue);
    f.element->Draw(s.DC(), {0, 0, 10, 10});
    f.element->Draw(s.DC(), {10, 0, 20, 10});
    EXPECT_EQ(f.element->Cache()->RenderCount(), 1);
    for (Integer x : {5, 15}) {
        TColor c = s.At(x, 5);
        EXPECT_NEAR(c & 0xFF, 128, 3) << x;
        EXPECT_NEAR((c >> 16) & 0xFF, 127, 3) << x;
    }
}

// The test skin's elements on a checkerboard: the button's five states, stretched and tiled,
// with its glyph and borders, a half-transparent cell, the gradient panel, the placeholder,
// the button's alternate hot attributes, and a striped texture tiled and stretched.
TEST(SkinDrawing, TestSkinReference) {
    std::unique_ptr<TdxSkin> skin(MakeSkinTestSkin());
    TSurface s(260, 140);
    // The last squares run past the surface, to 264 and 144, and are clipped.
    for (Integer y = 0; y < 140; y += 8)
        for (Integer x = 0; x < 260; x += 8)
            s.bitmap.cxCanvas()->FillRect({x, y, x + 8, y + 8}, ((x + y) / 8) % 2 ? Rgb(200, 200, 200) : clWhite);
    TdxSkinElement* button = skin->GetGroupByName(u"Common")->GetElementByName(u"Button");
    TdxSkinElement* panel = skin->GetGroupByName(u"Common")->GetElementByName(u"GroupPanel");
    const TdxSkinElementState states[] = {esNormal, esHot, esPressed, esDisabled, esFocused};
    for (Integer i = 0; i < 5; ++i) button->Draw(s.DC(), {10 + i * 50, 10, 50 + i * 50, 34}, states[i]);
    // Stays set for the rest of the test, also for the alternate drawing below.
    button->Image()->SetStretch(smTile);
    for (Integer i = 0; i < 5; ++i) button->Draw(s.DC(), {10 + i * 50, 44, 50 + i * 50, 68}, states[i]);
    panel->Draw(s.DC(), {10, 78, 120, 102});
    dxSkinEmptyElement()->Draw(s.DC(), {130, 78, 160, 102});
    {
        TImageSetScope alternate(imsAlternate);
        button->Draw(s.DC(), {170, 78, 210, 102}, esHot);
    }
    // Stripes two dark and four light pixels wide, tiled and then stretched.
    TdxSkinElement* stripes = skin->GetGroupByName(u"Grid")->AddElement(u"Stripes");
    TRGBColors bits(6 * 6);
    for (Integer i = 0; i < 36; ++i) bits[i] = i % 6 < 2 ? TRGBQuad{90, 40, 20, 255} : TRGBQuad{230, 220, 200, 255};
    SetSkinTestTexture(stripes->Image(), new TdxPNGImage(6, 6, bits, true));
    stripes->Image()->SetStretch(smTile);
    // 110 pixels are 18 tiles of 6 and 2 pixels over, so the tiles cannot all be whole.
    stripes->Draw(s.DC(), {10, 112, 120, 130});
    stripes->Image()->SetStretch(smStretch);
    stripes->Draw(s.DC(), {130, 112, 250, 130});
    // Every rectangle and colour above is part of the stored picture; changing one calls for a new
    // reference.
    EXPECT_TRUE(MatchesReference(s.bitmap.Handle(), "controls/lookandfeel/references/skin-elements.png", 8, 0.002));
}

}  // namespace
