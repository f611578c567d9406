/*
 * Checks an image list that holds its pictures twice, in a native image list and in a collection
 * of items, and must keep the two in step through adding, moving, resizing, loading and streaming.
 * Test images are flat-coloured cells or a square with a clear border, so single pixels tell which
 * image arrived where and what was masked. Drawing tests paint onto a green ground and look for
 * colour and for untouched ground. Streaming tests write a component to memory, search the raw
 * bytes for property names, then read them into a fresh list. The holder class and its
 * registration exist so that an owned list and its change handler can be restored by name.
 */
#include "controls/core/cxImageList.h"

#include "platform/rtl/Filer.h"
#include "platform/rtl/Streams.h"
#include "platform/win/SysColors.h"
#include "tests/support/PublishedProperties.h"
#include "tests/support/ReferenceImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// None of the cell colours equals the ground, so a pixel that still has this value was not
// painted.
constexpr TColor Ground = TColor(RGB(0, 128, 0));
const TColor Cells[] = {TColor(RGB(200, 0, 0)), TColor(RGB(0, 0, 200)), TColor(RGB(200, 200, 0)),
                        TColor(RGB(0, 200, 200))};

// A 24-bit strip of cells of the given size, each filled with the next of Cells.
std::unique_ptr<TBitmap> Strip(Integer ACells, Integer AWidth = 16, Integer AHeight = 16) {
    // The cells run left to right, so three cells of 16 give a 48 x 16 bitmap.
    auto strip = std::make_unique<TBitmap>(AWidth * ACells, AHeight);
    strip->SetPixelFormat(pf24bit);
    for (Integer i = 0; i < ACells; ++i) {
        // The colours repeat after four cells. Each call starts again at the first, so a one-cell
        // strip is red and needs repainting where another colour is wanted.
        strip->Canvas()->Brush()->SetColor(Cells[i % 4]);
        strip->Canvas()->FillRect(Bounds(i * AWidth, 0, AWidth, AHeight));
    }
    return strip;
}

// A 16 x 16 32-bit image: a circle-ish square of colour with a clear, zero-alpha border.
std::unique_ptr<TcxBitmap32> AlphaImage(Byte r, Byte g, Byte b) {
    auto image = std::make_unique<TcxBitmap32>(16, 16, true);
    // Zeroed entries are clear black pixels. The opaque part covers 3 to 12 in both directions, 10
    // x 10 pixels, and is symmetric, so the result is the same whether rows are stored top-down or
    // bottom-up.
    TRGBColors colors(256, TRGBQuad{});
    for (int y = 3; y < 13; ++y)
        for (int x = 3; x < 13; ++x) colors[std::size_t(y * 16 + x)] = TRGBQuad{b, g, r, 255};
    // The quads list blue first, then green, red and alpha, which is why the arguments appear in
    // reverse order.
    image->SetBitmapColors(colors);
    return image;
}

// Samples one pixel at (8, 8), so it suits only cells wider and higher than 8 pixels that are
// coloured there. The mask is not asked for.
TColor CellColour(TcxImageList& AList, Integer AIndex) {
    TBitmap image;
    AList.GetImageInfo(AIndex, &image, nullptr);
    return image.Canvas()->Pixels(8, 8);
}

// A drawing target filled with the ground colour on construction, so a test can tell painted
// pixels from those left alone.
struct ImageSurface {
    TcxBitmap32 bitmap;
    explicit ImageSurface(Integer w, Integer h) : bitmap(w, h) { bitmap.cxCanvas()->FillRect(bitmap.ClientRect(), Ground); }
    TColor At(Integer x, Integer y) { return bitmap.Canvas()->Pixels(x, y); }
};

// Whether a property of that name was written (names are stored as UTF-16).
bool Contains(TMemoryStream& AStream, const std::string& AName) {
    // Searches the raw bytes without parsing the stream. Each character becomes itself plus a zero
    // byte, so "Ab" is sought as 41 00 62 00, which holds for ASCII names only. A longer name that
    // contains the sought one also matches.
    const auto* bytes = static_cast<const char*>(AStream.Memory());
    std::string wide;
    for (char c : AName) {
        wide.push_back(c);
        wide.push_back('\0');
    }
    // The size is passed explicitly because the stream contains zero bytes, which would end a
    // plain C string early.
    return std::string(bytes, std::size_t(AStream.Size())).find(wide) != std::string::npos;
}

}  // namespace

// ---- Adding and the collection

TEST(cxImageList, AddedStripsAreCutIntoCellsOnlyWhenTheyAreWholeMultiples) {
    // 48 is three times the cell width of 16, so it gives three items. 20 is not a multiple, so
    // there is one item that keeps its full width of 20, and the native list also counts one.
    struct Case {
        const char* what;
        Integer width;
        Integer nativeImages, items;
        Integer firstItemWidth;
    } cases[] = {
        {"three cells", 48, 3, 3, 16},
        {"one cell", 16, 1, 1, 16},
        {"not a multiple: kept whole", 20, 1, 1, 20},
    };
    for (const auto& c : cases) {
        TcxImageList list(nullptr);
        TBitmap image(c.width, 16);
        image.SetPixelFormat(pf24bit);
        EXPECT_EQ(list.Add(&image, nullptr), 0) << c.what;
        EXPECT_EQ(list.Count(), c.nativeImages) << c.what;
        ASSERT_EQ(list.Images()->Count(), c.items) << c.what;
        EXPECT_EQ(list.Images()->Items(0)->Image()->Width(), c.firstItemWidth) << c.what;
    }
    TcxImageList list(nullptr);
    // The temporary strip lives until the end of this statement, so the pixel checks below also
    // show that the list took its own copy.
    list.Add(Strip(3).get(), nullptr);
    for (Integer i = 0; i < 3; ++i) {
        EXPECT_EQ(CellColour(list, i), Cells[i]) << i;
        // Kept dormant: no device context held between uses.
        EXPECT_FALSE(list.Images()->Items(i)->Image()->Canvas()->HandleAllocated()) << i;
    }
}

TEST(cxImageList, AddMaskedWithoutAColourIsAPlainAdd) {
    TcxImageList plain(nullptr), masked(nullptr);
    auto strip = Strip(2);
    EXPECT_EQ(plain.Add(strip.get(), nullptr), 0);
    // With clNone there is no colour to mask, so both lists must agree pixel for pixel and the
    // items must have an empty mask.
    EXPECT_EQ(masked.AddMasked(strip.get(), clNone), 0);
    ASSERT_EQ(masked.Images()->Count(), 2);
    for (Integer i = 0; i < 2; ++i) {
        EXPECT_EQ(masked.Images()->Items(i)->MaskColor(), clNone);
        EXPECT_TRUE(masked.Images()->Items(i)->Mask()->Empty());
        EXPECT_EQ(CellColour(masked, i), CellColour(plain, i));
    }
    // With a colour the native list masks it, and the item remembers the colour.
    TcxImageList keyed(nullptr);
    // The key is the colour of the second cell, so that cell becomes wholly transparent while the
    // first stays opaque.
    EXPECT_EQ(keyed.AddMasked(strip.get(), Cells[1]), 0);
    EXPECT_EQ(keyed.Images()->Items(1)->MaskColor(), Cells[1]);
    TBitmap mask;
    TcxImageList::GetImageInfo(keyed.Handle(), 1, nullptr, &mask);
    // White in a mask means transparent and black means opaque. Cell 1 is all key colour and reads
    // white, cell 0 has none of it and reads black.
    EXPECT_EQ(mask.Canvas()->Pixels(8, 8), clWhite);
    TcxImageList::GetImageInfo(keyed.Handle(), 0, nullptr, &mask);
    EXPECT_EQ(mask.Canvas()->Pixels(8, 8), clBlack);
}

TEST(cxImageList, InsertMoveAndDeleteKeepTheCollectionInStep) {
    TcxImageList list(nullptr);
    list.Add(Strip(2).get(), nullptr);  // red, blue
    auto yellow = Strip(1);
    // A one-cell strip comes out red, so it is repainted yellow to be distinct from the two images
    // already in the list.
    yellow->Canvas()->Brush()->SetColor(Cells[2]);
    yellow->Canvas()->FillRect(Rect(0, 0, 16, 16));

    // With two images the valid insertion points are 0 to 2. Index 3 and index -1 are ignored
    // without an exception, and index 2 appends.
    list.Insert(list.Count() + 1, yellow.get(), nullptr);
    EXPECT_EQ(list.Count(), 2) << "past the end: nothing";
    list.Insert(-1, yellow.get(), nullptr);
    EXPECT_EQ(list.Count(), 2);
    list.Insert(list.Count(), yellow.get(), nullptr);
    ASSERT_EQ(list.Count(), 3) << "at Count: appended";
    EXPECT_EQ(CellColour(list, 2), Cells[2]);
    // A strip of two cells inserted at 0 keeps its own order and pushes the others back: red,
    // blue, then the old red, blue, yellow.
    list.Insert(0, Strip(2).get(), nullptr);  // two more at the front
    ASSERT_EQ(list.Count(), 5);
    ASSERT_EQ(list.Images()->Count(), 5);
    const TColor afterInsert[] = {Cells[0], Cells[1], Cells[0], Cells[1], Cells[2]};
    for (Integer i = 0; i < 5; ++i) EXPECT_EQ(CellColour(list, i), afterInsert[i]) << i;

    // The last image goes to the front and the four before it each shift one place back.
    list.Move(4, 0);
    const TColor afterMove[] = {Cells[2], Cells[0], Cells[1], Cells[0], Cells[1]};
    for (Integer i = 0; i < 5; ++i) {
        EXPECT_EQ(CellColour(list, i), afterMove[i]) << i;
        // The collection item is read as well as the list, since a move applied to only one of the
        // two would leave indexes pointing at different pictures.
        EXPECT_EQ(list.Images()->Items(i)->Image()->Canvas()->Pixels(8, 8), afterMove[i]) << i;
    }
    // The list is now yellow, yellow, blue, red, blue. Replacing keeps the count at five, and
    // deleting index 0 brings the replaced image to the front.
    list.Replace(1, yellow.get(), nullptr);
    EXPECT_EQ(CellColour(list, 1), Cells[2]);
    EXPECT_EQ(list.Count(), 5);
    list.Delete(0);
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Images()->Count(), 4);
    EXPECT_EQ(CellColour(list, 0), Cells[2]);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Images()->Count(), 0);
}

TEST(cxImageList, SizesBelowTwoBecomeOneAndAResizeEmptiesTheList) {
    TcxImageList list(nullptr);
    list.Add(Strip(2).get(), nullptr);
    Integer changes = 0;
    list.SetOnChange([&](TObject*) { ++changes; });
    // 16 x 16 is the size the list already has, so neither the images nor the listener may be
    // disturbed.
    list.SetSize(16, 16);
    EXPECT_EQ(changes, 0) << "unchanged size";
    EXPECT_EQ(list.Count(), 2);
    // Zero is raised to one in both directions. Images of the old size cannot stay in a native
    // list of another cell size, so both stores are emptied.
    list.SetSize(0, 0);
    EXPECT_EQ(list.Width(), 1);
    EXPECT_EQ(list.Height(), 1);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Images()->Count(), 0);
    EXPECT_EQ(changes, 1) << "one change for the whole resize";
    // Setting one dimension leaves the other at the value the earlier resize gave it.
    list.SetWidth(24);
    EXPECT_EQ(list.Width(), 24);
    EXPECT_EQ(list.Height(), 1);
}

TEST(cxImageList, AddBitmapFitsOtherSizesToTheCell) {
    TcxImageList list(nullptr);
    // At 8 x 4 this is smaller than the 16 x 16 cell in both directions, and by different amounts,
    // so a mix-up of the two offsets would show.
    TBitmap small(8, 4);
    small.SetPixelFormat(pf24bit);
    small.Canvas()->Brush()->SetColor(Cells[0]);
    small.Canvas()->FillRect(Rect(0, 0, 8, 4));
    // Centred over the mask colour, which the native list then masks.
    EXPECT_EQ(list.AddBitmap(&small, nullptr, clFuchsia, false, false), 0);
    TBitmap image, mask;
    TcxImageList::GetImageInfo(list.Handle(), 0, &image, &mask);
    EXPECT_EQ(image.Canvas()->Pixels(4, 6), Cells[0]);  // (16 - 8) / 2 = 4, (16 - 4) / 2 = 6
    // The last covered pixel: 4 + 8 - 1 = 11 across and 6 + 4 - 1 = 9 down.
    EXPECT_EQ(image.Canvas()->Pixels(11, 9), Cells[0]);
    // One pixel left of the centred bitmap is padding in the mask colour, hence transparent. The
    // next pixel belongs to the bitmap and is opaque.
    EXPECT_EQ(mask.Canvas()->Pixels(3, 6), clWhite);
    EXPECT_EQ(mask.Canvas()->Pixels(4, 6), clBlack);
    // Stretched over the whole cell.
    EXPECT_EQ(list.AddBitmap(&small, nullptr, clNone, true, false), 1);
    TcxImageList::GetImageInfo(list.Handle(), 1, &image, &mask);
    // Opposite corners are coloured, which a centred bitmap would not reach.
    EXPECT_EQ(image.Canvas()->Pixels(0, 0), Cells[0]);
    EXPECT_EQ(image.Canvas()->Pixels(15, 15), Cells[0]);
    EXPECT_EQ(list.Images()->Count(), 2);
}

TEST(cxImageList, ImagesComeBackWithTheirAlphaAndMasks) {
    TcxImageList list(nullptr);
    auto image = AlphaImage(10, 20, 30);
    list.Add(image.get(), nullptr);
    TcxBitmap32 copy;
    TcxBitmap mask;
    list.GetImageInfo(0, &copy, &mask);
    TRGBColors colors;
    copy.GetBitmapColors(colors);
    ASSERT_EQ(colors.size(), 256u);
    // Index 0 is a corner in the clear border. Index 8 * 16 + 8 = 136 lies in the opaque square.
    // Both alpha values must survive the trip through the list.
    EXPECT_EQ(colors[0].rgbReserved, 0);
    EXPECT_EQ(colors[8 * 16 + 8].rgbReserved, 255);
    EXPECT_EQ(colors[8 * 16 + 8].rgbRed, 10);
    // The item had no mask: the native one is read, and kept, as the internal mask.
    EXPECT_FALSE(list.Images()->Items(0)->ImageInfo()->InternalMask()->Empty());
    EXPECT_EQ(mask.Width(), 16);
    // The list holds one image, so index 5 is out of range and the output bitmaps keep what the
    // previous call put there.
    list.GetImageInfo(5, &copy, &mask);  // outside: nothing
    EXPECT_EQ(copy.Width(), 16);

    // The whole strip of a native list.
    TImageList host(nullptr);
    host.Add(Strip(3).get(), nullptr);
    TBitmap strip, stripMask;
    // An index of -1 asks for all the cells side by side. Pixel 40 is 2 * 16 + 8, the middle of
    // the third cell.
    TcxImageList::GetImageInfo(host.Handle(), -1, &strip, &stripMask);
    EXPECT_EQ(strip.Width(), 48);
    EXPECT_EQ(strip.Canvas()->Pixels(40, 8), Cells[2]);
    EXPECT_EQ(TcxImageList::GetPixelFormat(host.Handle()), 32);
    // A null handle is accepted and reports a depth of zero.
    EXPECT_EQ(TcxImageList::GetPixelFormat(nullptr), 0);
}

TEST(cxImageList, AssignTakesHostListsAndIgnoresAnythingElse) {
    TImageList host(nullptr);
    host.Add(Strip(3).get(), nullptr);
    TcxImageList list(nullptr);
    list.Assign(&host);
    ASSERT_EQ(list.Count(), 3);
    ASSERT_EQ(list.Images()->Count(), 3);
    EXPECT_EQ(CellColour(list, 1), Cells[1]);

    TcxImageList second(nullptr);
    second.Assign(&list);
    EXPECT_EQ(second.Count(), 3);
    EXPECT_EQ(second.Images()->Count(), 3);

    TBitmap notAList(4, 4);
    // A source that is no image list is neither an error nor a reason to clear: the three images
    // stay.
    EXPECT_NO_THROW(second.Assign(&notAList));
    EXPECT_EQ(second.Count(), 3);

    TcxImageList copies(nullptr);
    // The host has indexes 0 to 2, so 3 adds nothing and returns -1. A successful call returns the
    // index of the new image.
    EXPECT_EQ(copies.AddImage(&host, 3), -1);
    EXPECT_EQ(copies.AddImage(&host, 2), 0);
    EXPECT_EQ(copies.AddImage(&list, 0), 1);
    // The range starts at 1 and is cut to what the source holds, so images 1 and 2 are copied. The
    // result is yellow, red, blue, yellow, which gives the count of four.
    copies.CopyImages(&list, 1, 99);
    EXPECT_EQ(copies.Count(), 4);
    EXPECT_EQ(CellColour(copies, 0), Cells[2]);
    EXPECT_EQ(CellColour(copies, 3), Cells[2]);
}

TEST(cxImageList, HandlesAreCopiedAndFreed) {
    HIMAGELIST native = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 4, 4);
    auto strip = Strip(2);
    ImageList_Add(native, strip->Handle(), nullptr);
    TcxImageList list(nullptr);
    // The list takes the images into a handle of its own and destroys the one passed in, so the
    // caller must neither use nor free it afterwards.
    list.SetHandle(native);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Images()->Count(), 2);
    int cx = 0, cy = 0;
    EXPECT_FALSE(ImageList_GetIconSize(native, &cx, &cy)) << "the given handle is destroyed";
    EXPECT_NE(list.Handle(), native);
}

// ---- Drawing

TEST(cxImageList, DrawingCentresAndStretchesOnlyWhenTheRectangleDiffers) {
    TcxImageList list(nullptr);
    list.Add(AlphaImage(200, 0, 0).get(), nullptr);
    // The red square begins at 3 in the cell. In the first two cases it is shifted by 4, from the
    // rectangle or from (24 - 16) / 2, so 7 is its first pixel and 6 is clear. Stretched to 32 the
    // scale is 2, so the square begins near 6: 7 is red and 4 is clear.
    struct Case {
        const char* what;
        TRect rect;
        bool stretch;
        TPoint red, ground;
    } cases[] = {
        {"cell size, stretch asked: drawn as is", Rect(4, 4, 20, 20), true, {7, 7}, {6, 6}},
        {"larger, no stretch: centred", Rect(0, 0, 24, 24), false, {7, 7}, {6, 6}},
        {"larger, stretched", Rect(0, 0, 32, 32), true, {7, 7}, {4, 4}},
    };
    for (const auto& c : cases) {
        ImageSurface s(32, 32);
        list.Draw(s.bitmap.Canvas(), c.rect, 0, c.stretch);
        EXPECT_EQ(s.At(c.red.X, c.red.Y), TColor(RGB(200, 0, 0))) << c.what;
        EXPECT_EQ(s.At(c.ground.X, c.ground.Y), Ground) << c.what;
    }
    // An index outside the list draws nothing.
    ImageSurface s(32, 32);
    // With one image, -1 and 1 are the nearest indexes outside the list on either side. The glyph
    // routine is given no glyph, so it too has nothing to draw.
    list.Draw(s.bitmap.Canvas(), Rect(0, 0, 16, 16), -1);
    list.Draw(s.bitmap.Canvas(), Rect(0, 0, 16, 16), 1);
    DrawGlyphOrImage(s.bitmap.Canvas()->Handle(), Rect(0, 0, 16, 16), Rect(0, 0, 16, 16), nullptr, &list, -1);
    // Every third pixel in each direction is sampled, close enough together to catch a 10 x 10
    // square.
    for (Integer y = 0; y < 32; y += 3)
        for (Integer x = 0; x < 32; x += 3) EXPECT_EQ(s.At(x, y), Ground) << x << "," << y;
}

TEST(cxImageList, TheHostDrawingPathGoesThroughTheGlyphDrawing) {
    TcxImageList list(nullptr);
    list.Add(AlphaImage(0, 0, 200).get(), nullptr);
    ImageSurface enabled(16, 16), disabled(16, 16);
    list.Draw(enabled.bitmap.Canvas(), 0, 0, 0, true);
    list.Draw(disabled.bitmap.Canvas(), 0, 0, 0, false);
    EXPECT_EQ(enabled.At(8, 8), TColor(RGB(0, 0, 200)));
    // Disabled: gray by the alpha weights, at opacity 151 over the ground.
    const COLORREF c = COLORREF(disabled.At(8, 8));
    // The ground has no red or blue, so these two channels show only the gray and must be equal up
    // to rounding. Green also keeps the ground's share, 128 * (255 - 151) / 255, about 52, hence
    // the lower bound of 50.
    EXPECT_NEAR(GetRValue(c), GetBValue(c), 1);
    EXPECT_LT(GetBValue(c), 30);
    EXPECT_GT(GetGValue(c), 50);
    // The clear border stays clear in the disabled picture too, rather than turning into a gray
    // box.
    EXPECT_EQ(disabled.At(1, 1), Ground);
}

TEST(cxImageList, ListsWithoutAlphaBlendingDrawThroughTheNativeList) {
    TcxImageList list(nullptr);
    list.SetAlphaBlending(false);
    // A red core in a border of the mask colour.
    auto image = Strip(1);
    image->Canvas()->Brush()->SetColor(clFuchsia);
    // The red core covers 4 to 11 and the rest of the cell is the key colour, so both masking and
    // placement can be read from a few pixels.
    image->Canvas()->FillRect(Rect(0, 0, 16, 16));
    image->Canvas()->Brush()->SetColor(Cells[0]);
    image->Canvas()->FillRect(Rect(4, 4, 12, 12));
    list.AddMasked(image.get(), clFuchsia);
    ImageSurface plain(32, 32), stretched(32, 32);
    // The cell is centred at (32 - 16) / 2 = 8, which puts the core at 12 to 19. Pixel 10 falls in
    // the masked border and pixel 4 outside the cell.
    list.Draw(plain.bitmap.Canvas(), Rect(0, 0, 32, 32), 0, false);
    EXPECT_EQ(plain.At(16, 16), Cells[0]);
    EXPECT_EQ(plain.At(12, 12), Cells[0]);
    EXPECT_EQ(plain.At(10, 10), Ground) << "masked border";
    EXPECT_EQ(plain.At(4, 4), Ground) << "outside the centred cell";
    // Stretched: drawn into a cell bitmap first, which is then drawn as a glyph.
    list.Draw(stretched.bitmap.Canvas(), Rect(0, 0, 32, 32), 0, true);
    // At twice the size the core covers 8 to 23, so 9 and 22 are just inside, while 4 and 27 lie
    // in the border. The mask must therefore survive the intermediate bitmap.
    EXPECT_EQ(stretched.At(9, 9), Cells[0]);
    EXPECT_EQ(stretched.At(22, 22), Cells[0]);
    EXPECT_EQ(stretched.At(4, 4), Ground);
    EXPECT_EQ(stretched.At(27, 27), Ground);
}

TEST(cxImageList, ImagesOfAListDrawnEnabledAndDisabledMatchTheReference) {
    TcxImageList list(nullptr);
    list.Add(AlphaImage(40, 90, 200).get(), nullptr);
    auto keyed = Strip(1);
    keyed->Canvas()->Brush()->SetColor(TColor(RGB(220, 120, 40)));
    keyed->Canvas()->FillRect(Rect(4, 2, 12, 14));
    // Red is the strip's own background, so keying on it leaves just the orange rectangle painted
    // above.
    list.AddMasked(keyed.get(), Cells[0]);
    ImageSurface s(40, 40);
    for (Integer i = 0; i < 2; ++i) {
        // The two images form the columns, at x = 2 and 22. The enabled pictures are in the top
        // row and the disabled ones in the bottom row, with ground left between them.
        list.Draw(s.bitmap.Canvas(), Bounds(2 + 20 * i, 2, 16, 16), i, false, false, true);
        list.Draw(s.bitmap.Canvas(), Bounds(2 + 20 * i, 22, 16, 16), i, false, false, false);
    }
    EXPECT_TRUE(MatchesReference(s.bitmap.Handle(), "controls/core/references/image-list-enabled-disabled.png"));
}

TEST(cxImageList, GlyphRoutinesKnowImageLists) {
    // Width and height differ from each other and from 16, so a swapped pair or an assumed default
    // size would show.
    TcxImageList list(nullptr, 12, 10);
    list.Add(Strip(1, 12, 10).get(), nullptr);
    EXPECT_EQ(GetGlyphOrImageSize(nullptr, &list, 0), (TSize{12, 10}));
    // The only image has index 0. An index outside the list gives a zero size rather than the cell
    // size.
    EXPECT_EQ(GetGlyphOrImageSize(nullptr, &list, 1), (TSize{0, 0}));
    EXPECT_TRUE(HasImageInList(&list, 0));
    EXPECT_FALSE(HasImageInList(&list, -1));
    EXPECT_FALSE(HasImageInList(nullptr, 0));
    ImageSurface s(40, 40);
    // The 12 x 10 cell is stretched to fill 40 x 40 without keeping its proportions, so points
    // near opposite corners are coloured.
    DrawGlyphOrImageFitted(s.bitmap.cxCanvas(), Rect(0, 0, 40, 40), nullptr, &list, 0, ifmStretch);
    EXPECT_EQ(s.At(1, 1), Cells[0]);
    EXPECT_EQ(s.At(38, 38), Cells[0]);
}

// ---- Streaming

class cxImageListStreaming : public ::testing::Test {
protected:
    static void Write(TcxImageList& AList, TMemoryStream& AStream) {
        // Emptying the stream first lets a test write twice to the same one without finding
        // property names from the earlier write. Rewinding makes it ready to be read.
        AStream.SetSize(0);
        WriteComponentToStream(AStream, &AList);
        AStream.SetPosition(0);
    }
};

TEST_F(cxImageListStreaming, AnEmptyListWritesOnlyItsFormatVersion) {
    TcxImageList list(nullptr);
    TMemoryStream stream;
    Write(list, stream);
    EXPECT_TRUE(Contains(stream, "FormatVersion"));
    EXPECT_FALSE(Contains(stream, "ImageInfo"));
    EXPECT_FALSE(Contains(stream, "Bitmap"));
    TcxImageList read(nullptr);
    // The version is read back even though there are no images to go with it.
    ReadComponentFromStream(stream, &read);
    EXPECT_EQ(read.FormatVersion(), 1);
    EXPECT_EQ(read.Count(), 0);
}

TEST_F(cxImageListStreaming, ImagesRoundTripCompressedOrNot) {
    for (bool compressed : {false, true}) {
        TcxImageList list(nullptr);
        list.SetCompressData(compressed);
        // The order is red, blue, the alpha image, then red masked on its own colour, so indexes 2
        // and 3 below are the alpha and the masked image.
        list.Add(Strip(2).get(), nullptr);
        list.Add(AlphaImage(1, 2, 3).get(), nullptr);
        list.AddMasked(Strip(1).get(), Cells[0]);
        TMemoryStream stream;
        Write(list, stream);
        EXPECT_TRUE(Contains(stream, "ImageInfo"));
        EXPECT_FALSE(Contains(stream, "Bitmap")) << "the native list is never written";

        TcxImageList read(nullptr);
        ReadComponentFromStream(stream, &read);
        ASSERT_EQ(read.Count(), 4) << compressed;
        ASSERT_EQ(read.Images()->Count(), 4);
        EXPECT_EQ(CellColour(read, 1), Cells[1]);
        // The mask colour belongs to the single item: the last image has its key back and the
        // first, added plainly, has none.
        EXPECT_EQ(read.Images()->Items(3)->MaskColor(), Cells[0]);
        EXPECT_EQ(read.Images()->Items(0)->MaskColor(), clNone);
        // The compression setting must come back as well, besides the pixels being the same either
        // way.
        EXPECT_EQ(read.Images()->Items(0)->CompressData(), compressed);
        TcxBitmap32 alpha;
        read.GetImageInfo(2, &alpha, nullptr);
        TRGBColors colors;
        alpha.GetBitmapColors(colors);
        // Checks both sides of the alpha image: colour in the opaque square and zero alpha in the
        // corner.
        EXPECT_EQ(colors[8 * 16 + 8].rgbRed, 1);
        EXPECT_EQ(colors[0].rgbReserved, 0);
    }
}

TEST_F(cxImageListStreaming, FormsOfThePlainHostListStillLoad) {
    TImageList host(nullptr);
    host.Add(Strip(3).get(), nullptr);
    TMemoryStream stream;
    WriteComponentToStream(stream, &host);
    stream.SetPosition(0);
    // The stored class is the host's; the stream is read into a library list.
    TcxImageList read(nullptr);
    ReadComponentFromStream(stream, &read);
    ASSERT_EQ(read.Count(), 3);
    EXPECT_EQ(read.Images()->Count(), 3);
    EXPECT_EQ(CellColour(read, 2), Cells[2]);
}

TEST_F(cxImageListStreaming, ImagesAreWrittenOnlyWhenTheyDifferFromTheAncestors) {
    // Whether the list's properties, written against the ancestor, include the named one.
    auto writes = [](TcxImageList& AList, TcxImageList* AAncestor, const std::string& AName) {
        TMemoryStream stream;
        TWriter writer(&stream);
        // The ancestor has to be set before the properties are written, since it is what they are
        // compared with. Null means there is nothing to compare with.
        writer.SetAncestor(AAncestor);
        writer.WriteProperties(&AList);
        return Contains(stream, AName);
    };
    TcxImageList ancestor(nullptr), same(nullptr), other(nullptr), empty(nullptr), emptyAncestor(nullptr);
    ancestor.Add(Strip(2).get(), nullptr);
    // Filled from a strip of its own, so equality has to be found by comparing content, not by
    // sharing a bitmap or handle.
    same.Add(Strip(2).get(), nullptr);
    other.Add(Strip(3).get(), nullptr);
    // An empty list with a filled ancestor must still write its images, or reading would leave the
    // ancestor's in place. Two empty lists have no difference to record.
    struct Case {
        const char* what;
        TcxImageList* list;
        TcxImageList* ancestor;
        bool imageInfo;
    } cases[] = {
        {"the same images as the ancestor", &same, &ancestor, false},
        {"other images", &other, &ancestor, true},
        {"both empty", &empty, &emptyAncestor, false},
        {"empty, ancestor not", &empty, &ancestor, true},
        {"no ancestor", &same, nullptr, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(writes(*c.list, c.ancestor, "ImageInfo"), c.imageInfo) << c.what;
        EXPECT_TRUE(writes(*c.list, c.ancestor, "FormatVersion")) << c.what;
    }
    // The design-time position goes out unless the ancestor has the same.
    same.SetDesignInfo(0x00100020);
    // The ancestor does not have this value yet, so it is written. Once both have the same one, it
    // is left out.
    EXPECT_TRUE(writes(same, &ancestor, "DesignInfo"));
    ancestor.SetDesignInfo(0x00100020);
    EXPECT_FALSE(writes(same, &ancestor, "DesignInfo"));
}

namespace {

// A form-like owner with a handler a list's change event can be bound to in a stream.
class TImageListHolder : public TComponent {
    QV_CLASS(TImageListHolder, TComponent)
    explicit TImageListHolder(TComponent* AOwner) : TComponent(AOwner) {}
};

// Runs during static initialisation, before the tests start. The handler is published so that its
// name can be resolved, and the classes are registered so that the reader can create the owned
// list from its stored class name.
const bool holderReady = [] {
    PublishMethods(TImageListHolder::StaticClass(), {PublishedCheck::AnyHandler<TNotifyEvent>(u"ImagesChanged")});
    RegisterClasses({TImageListHolder::StaticClass(), TcxImageList::StaticClass()});
    return true;
}();

}  // namespace

// The drawing settings and the change handler come back from a form, and a colour depth read
// before the images loses none of them.
TEST_F(cxImageListStreaming, DrawingSettingsAndTheChangeHandlerComeBack) {
    TImageListHolder written(nullptr);
    written.SetName(u"Holder");
    // Owned by the holder, which frees it. The name set next is what the list is looked up by
    // after reading.
    auto* list = new TcxImageList(&written);
    list->SetName(u"Images");
    list->Add(Strip(2).get(), nullptr);
    list->SetColorDepth(cd24Bit);
    list->SetDrawingStyle(dsSelected);
    list->SetImageType(itMask);
    const TPropInfo* onChange = GetPropInfo(list, u"OnChange");
    ASSERT_NE(onChange, nullptr) << "the change event is published";
    // An event is stored as an object and a method name, because a form stream can hold only the
    // name.
    onChange->SetMethod(list, {&written, u"ImagesChanged"});
    TMemoryStream stream;
    WriteComponentToStream(stream, &written);
    stream.SetPosition(0);

    TImageListHolder read(nullptr);
    // Just the holder is given. The reader creates the list inside it, so the list is then found
    // by name.
    ReadComponentFromStream(stream, &read);
    auto* back = dynamic_cast<TcxImageList*>(read.FindComponent(u"Images"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->ColorDepth(), cd24Bit);
    EXPECT_EQ(back->DrawingStyle(), dsSelected);
    EXPECT_EQ(back->ImageType(), itMask);
    EXPECT_EQ(onChange->GetMethod(back).Name, u"ImagesChanged");
    // The handler must be bound to the newly read holder, not to the one that was written.
    EXPECT_EQ(onChange->GetMethod(back).Data, &read);
    ASSERT_EQ(back->Count(), 2);
    EXPECT_EQ(back->Images()->Count(), 2);
    EXPECT_EQ(CellColour(*back, 1), Cells[1]);
}

// A new library list is 32-bit, which its forms leave out; the host's other default is kept.
TEST_F(cxImageListStreaming, OnlyDrawingSettingsAwayFromTheLibraryDefaultsAreWritten) {
    TcxImageList list(nullptr);
    TMemoryStream stream;
    Write(list, stream);
    EXPECT_FALSE(Contains(stream, "ColorDepth"));
    EXPECT_FALSE(Contains(stream, "DrawingStyle"));
    EXPECT_FALSE(Contains(stream, "ImageType"));
    // This is the host's default but not this list's. If it were left out of the stream, a new
    // list would come back as 32-bit.
    list.SetColorDepth(cdDeviceDependent);
    Write(list, stream);
    EXPECT_TRUE(Contains(stream, "ColorDepth"));
    TcxImageList read(nullptr);
    ReadComponentFromStream(stream, &read);
    EXPECT_EQ(read.ColorDepth(), cdDeviceDependent);
}

TEST(cxImageList, FilesLoadIntoTheNativeListAndTheCollectionFollows) {
    // A writable array is needed because mkdtemp replaces the X characters in place. The directory
    // name is then read from the same array.
    char pattern[] = "/tmp/qv-imagelist-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string file = std::string(pattern) + "/strip.bmp";
    Strip(3)->SaveToFile(String(file.begin(), file.end()));

    TcxImageList list(nullptr);
    Integer changes = 0;
    list.SetOnChange([&](TObject*) { ++changes; });
    // The load goes to the native list and the collection is brought up to date from it, yet the
    // listener is told once, not once per image.
    EXPECT_TRUE(list.FileLoad(rtBitmap, String(file.begin(), file.end()), clNone));
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Images()->Count(), 3);
    EXPECT_EQ(CellColour(list, 2), Cells[2]);
    EXPECT_EQ(changes, 1) << "one change for the whole load";

    TcxImageList loaded(nullptr);
    // The width of 16 cuts the 48-pixel file into three cells. The mask colour is that of the
    // second cell, which becomes wholly transparent.
    EXPECT_TRUE(loaded.LoadImage(String(file.begin(), file.end()), Cells[1], 16, TLoadResources{lrFromFile}));
    ASSERT_EQ(loaded.Count(), 3);
    EXPECT_EQ(loaded.Images()->Count(), 3);
    TBitmap mask;
    TcxImageList::GetImageInfo(loaded.Handle(), 1, nullptr, &mask);
    EXPECT_EQ(mask.Canvas()->Pixels(8, 8), clWhite) << "the mask colour masked";
    // A failed load returns false without raising and leaves the images already loaded.
    EXPECT_FALSE(loaded.LoadImage(u"/no/such/file.bmp", clNone, 16, TLoadResources{lrFromFile}));
    EXPECT_EQ(loaded.Count(), 3);
    std::filesystem::remove_all(pattern);
}
// The host remakes its native list empty at another depth; a library list keeps its images
// through the change, in order, and tells its listeners once.
TEST(cxImageList, AColourDepthChangeKeepsTheImages) {
    TcxImageList list(nullptr);
    list.Add(Strip(3).get(), nullptr);
    Integer changes = 0;
    list.SetOnChange([&](TObject*) { ++changes; });
    // Images are added before the change, so the native list has to be filled again. The last cell
    // is checked because it shows both that nothing was lost and that the order held.
    list.SetColorDepth(cd24Bit);
    EXPECT_EQ(list.ColorDepth(), cd24Bit);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Images()->Count(), 3);
    EXPECT_EQ(CellColour(list, 2), Cells[2]);
    EXPECT_EQ(changes, 1);
    list.SetColorDepth(cd24Bit);
    EXPECT_EQ(changes, 1) << "the same depth changes nothing";
}

namespace {

// A list whose change notification fails once when armed, as a handler told of a change may:
// the rebuild of the native list after reading its images meets it with its first image.
class TRefusingOnceImageList : public TcxImageList {
    QV_CLASS(TRefusingOnceImageList, TcxImageList)
    using TcxImageList::TcxImageList;
    bool armed = false;

protected:
    void Change() override {
        if (armed) {
            // Disarmed before the throw, so only one notification fails and later changes reach
            // the inherited code. The refused one does not, so no handler hears of it.
            armed = false;
            throw Exception(u"change refused");
        }
        TcxImageList::Change();
    }
};

// A rebuild that raised leaves the list neither locked nor synchronising: images added later
// are kept in the collection, reported to the change handler and written to the form.
TEST_F(cxImageListStreaming, AListWhoseRebuildRaisedKeepsLaterImages) {
    TcxImageList written(nullptr);
    written.Add(Strip(2).get(), nullptr);
    TMemoryStream stream;
    Write(written, stream);

    TRefusingOnceImageList list(nullptr);
    // Armed just before reading, so the exception comes from inside the rebuild and has to pass
    // through the reader to the caller.
    list.armed = true;
    EXPECT_THROW(ReadComponentFromStream(stream, &list), Exception);
    Integer changes = 0;
    list.SetOnChange([&](TObject*) { ++changes; });
    // How many images were left by the interrupted read is not relied on. Clearing first makes the
    // count of three below depend only on the new strip.
    list.Clear();
    list.Add(Strip(3).get(), nullptr);
    EXPECT_GT(changes, 0) << "the change handler hears of the images added";
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Images()->Count(), 3) << "the collection keeps what the native list holds";

    // The second round trip shows that the images are also written out and can be read by an
    // ordinary list.
    Write(list, stream);
    EXPECT_TRUE(Contains(stream, "ImageInfo"));
    TcxImageList read(nullptr);
    ReadComponentFromStream(stream, &read);
    ASSERT_EQ(read.Count(), 3);
    EXPECT_EQ(CellColour(read, 2), Cells[2]);
}

}  // namespace
