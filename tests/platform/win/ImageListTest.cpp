/*
 * Builds small bitmaps pixel by pixel, puts them into image lists, draws the images onto a test
 * surface and judges the lists by the colours read back. The fixture keeps the lists and bitmaps
 * made through its helpers in two vectors and frees them after each test, while icons, streams and
 * directly created lists are released by the tests themselves. Source pixels are written red
 * first, as 0xRRGGBB or 0xAARRGGBB, but surface results are COLORREF values with red in the lowest
 * byte, so the two kinds of number can't be compared directly.
 */
#include "platform/win/ImageList.h"

#include "platform/rtl/StreamAdapter.h"
#include "platform/win/GdiObjects.h"
#include "platform/win/Icons.h"
#include "platform/win/Modules.h"
#include "platform/win/SysColors.h"
#include "platform/win/Windows.h"
#include "tests/platform/win/GdiTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace TestColors;

namespace {

// A 32-bit bitmap whose pixels (0xAARRGGBB) come from a function of the position.
HBITMAP MakeBitmap(int width, int height, const std::function<DWORD(int, int)>& pixel) {
    // Passing no bits leaves the contents undefined, so the loop below has to set every pixel
    // before the bitmap is used.
    HBITMAP h = CreateBitmap(width, height, 1, 32, nullptr);
    auto b = GdiFind<TGdiBitmap>(h);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) b->SetPixel(x, y, pixel(x, y));
    return h;
}

// Owns a list and the bitmaps given to it.
class ImageListTest : public ::testing::Test {
protected:
    // Googletest runs this even when an ASSERT leaves the test body early, so handles that were
    // registered here are still released.
    void TearDown() override {
        for (auto h : bitmaps_) DeleteObject(h);
        for (auto l : lists_) ImageList_Destroy(l);
    }
    // Since C++17 emplace_back returns the new element, so one expression both registers the
    // handle for TearDown and hands it to the test.
    HIMAGELIST List(int cx, int cy, UINT flags) { return lists_.emplace_back(ImageList_Create(cx, cy, flags, 4, 4)); }
    HBITMAP Bitmap(int w, int h, const std::function<DWORD(int, int)>& pixel) {
        return bitmaps_.emplace_back(MakeBitmap(w, h, pixel));
    }
    // The pixel is stored as given, top byte included: 0xFF0000 has alpha zero, so lists that
    // blend by alpha need 0xFFFF0000 for an opaque red.
    HBITMAP Solid(int w, int h, DWORD pixel) {
        return Bitmap(w, h, [pixel](int, int) { return pixel; });
    }

    std::vector<HBITMAP> bitmaps_;
    std::vector<HIMAGELIST> lists_;
};

TEST_F(ImageListTest, AStripIsCutIntoWholeCellsAndEachDrawsItsOwnCell) {
    HIMAGELIST list = List(16, 16, ILC_COLOR24);
    const DWORD colours[3] = {0xFF0000, 0x00FF00, 0x0000FF};
    // Integer division picks the colour: columns 0 to 15 give index 0, 16 to 31 index 1 and 32 to
    // 47 index 2. A cut at the wrong column would show as a neighbour's colour.
    HBITMAP strip = Bitmap(48, 16, [&](int x, int) { return colours[x / 16]; });
    // 48 / 16 gives three images from one call, and the result is the index of the first of them.
    EXPECT_EQ(0, ImageList_Add(list, strip, nullptr));
    EXPECT_EQ(3, ImageList_GetImageCount(list));
    // A bitmap narrower than a cell still gives one image, cleared where it does not reach.
    EXPECT_EQ(3, ImageList_Add(list, Solid(20, 16, 0xFFFFFF), nullptr));
    // Twenty pixels hold one whole cell of sixteen, so the count rises by just one.
    EXPECT_EQ(4, ImageList_GetImageCount(list));

    // Four cells wide for three draws, so the last cell stays white and shows that no draw spills
    // past its own cell.
    TTestSurface s(64, 16);
    for (int i = 0; i < 3; ++i) ImageList_Draw(list, i, s.dc(), i * 16, 0, ILD_NORMAL);
    EXPECT_EQ(Red, s.At(5, 5));
    EXPECT_EQ(Green, s.At(21, 5));
    EXPECT_EQ(Blue, s.At(37, 5));
    EXPECT_EQ(White, s.At(50, 5));  // nothing drawn there

    IMAGEINFO info;
    ASSERT_TRUE(ImageList_GetImageInfo(list, 2, &info));
    // The images share one bitmap side by side, so image 2 begins at 2 * 16 = 32 and ends at 48.
    EXPECT_EQ(Rect(32, 0, 48, 16), info.rcImage);
    // Column 40 lies inside image 2. The top byte is cut off because a 24-bit list makes no
    // promise about it.
    EXPECT_EQ(0x0000FFu, GdiFind<TGdiBitmap>(info.hbmImage)->Pixel(40, 3) & 0xFFFFFF);
    EXPECT_EQ(nullptr, info.hbmMask);  // not a masked list
}

// The probe points serve both images: (0, 0) is masked in the first by x < 2 and in the second by
// y < 2, while (3, 3) is masked in neither.
TEST_F(ImageListTest, MasksLetTheBackgroundOrTheGivenColourShowThrough) {
    HIMAGELIST list = List(4, 4, ILC_COLOR24 | ILC_MASK);
    // Left half of the mask white: those pixels show what is below.
    ImageList_Add(list, Solid(4, 4, 0xFF0000), Bitmap(4, 4, [](int x, int) { return x < 2 ? 0xFFFFFFu : 0u; }));
    // The green pixels of the second become mask.
    ImageList_AddMasked(list, Bitmap(4, 4, [](int, int y) { return y < 2 ? 0x00FF00u : 0x0000FFu; }), Green);

    struct TCase {
        const char* name;
        int image;
        COLORREF bk;
        UINT style;
        // Expected colours at (0, 0), where the mask lets the background through, and at (3, 3),
        // where the image is opaque.
        COLORREF clearPixel, solidPixel;
    } cases[] = {
        {"transparent", 0, CLR_NONE, ILD_NORMAL, White, Red},
        {"background colour", 0, RGB(1, 2, 3), ILD_NORMAL, RGB(1, 2, 3), Red},
        {"ILD_TRANSPARENT wins over a colour", 0, RGB(1, 2, 3), ILD_TRANSPARENT, White, Red},
        {"the mask itself", 0, CLR_NONE, ILD_MASK, White, Black},
        {"the image without its mask", 0, CLR_NONE, ILD_IMAGE, Red, Red},
        {"masked by colour", 1, CLR_NONE, ILD_NORMAL, White, Blue},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh white surface for each case, so a see-through pixel reads White and can't be
        // left over from the case before.
        TTestSurface s(4, 4);
        // Zero width and height stand for the whole image. The background colour is passed
        // explicitly here, so the list's own colour plays no part in the table.
        ASSERT_TRUE(ImageList_DrawEx(list, c.image, s.dc(), 0, 0, 0, 0, c.bk, CLR_NONE, c.style));
        EXPECT_EQ(c.clearPixel, s.At(0, 0));
        EXPECT_EQ(c.solidPixel, s.At(3, 3));
    }
    // The list's own colour is what CLR_DEFAULT means.
    ImageList_SetBkColor(list, Green);
    // ImageList_Draw takes no colours and so falls back on the list's own: the masked pixel that
    // was white in the first case is now green.
    TTestSurface s(4, 4);
    ImageList_Draw(list, 0, s.dc(), 0, 0, ILD_NORMAL);
    EXPECT_EQ(Green, s.At(0, 0));
}

// Both lists get the same two pixels, one fully clear and one red with alpha 0x80. Only the colour
// depth of the list decides whether that alpha counts.
TEST_F(ImageListTest, ThirtyTwoBitImagesBlendByTheirAlphaOnlyInThirtyTwoBitLists) {
    auto halfRed = [](int x, int) { return x == 0 ? 0x00000000u : 0x80FF0000u; };
    HIMAGELIST alphaList = List(2, 1, ILC_COLOR32 | ILC_MASK);
    HIMAGELIST plainList = List(2, 1, ILC_COLOR24 | ILC_MASK);
    ImageList_Add(alphaList, Bitmap(2, 1, halfRed), nullptr);
    ImageList_Add(plainList, Bitmap(2, 1, halfRed), nullptr);

    TTestSurface a(2, 1), p(2, 1);
    ImageList_Draw(alphaList, 0, a.dc(), 0, 0, ILD_NORMAL);
    ImageList_Draw(plainList, 0, p.dc(), 0, 0, ILD_NORMAL);
    EXPECT_EQ(White, a.At(0, 0));  // fully clear
    // Alpha 0x80 is 128 of 255, so green over white comes to 255 * (255 - 128) / 255 = 127, with
    // one step allowed for rounding. Red is 255 in both layers and stays exact.
    EXPECT_NEAR(127, GetGValue(a.At(1, 0)), 1);
    EXPECT_EQ(255, GetRValue(a.At(1, 0)));
    EXPECT_EQ(Black, p.At(0, 0));  // alpha dropped, no mask given: opaque
    EXPECT_EQ(Red, p.At(1, 0));

    // The mask of an alpha image comes from its clear pixels.
    TTestSurface m(2, 1);
    // ILD_MASK draws the mask instead of the picture: white where the image is clear, black where
    // it has any cover, so the half-transparent pixel counts as solid.
    ImageList_Draw(alphaList, 0, m.dc(), 0, 0, ILD_MASK);
    EXPECT_EQ(White, m.At(0, 0));
    EXPECT_EQ(Black, m.At(1, 0));
}

// The image is black, so whatever blue appears comes from the foreground colour alone.
// ILD_SELECTED mixes in half of it, 255 / 2 or about 128, and ILD_FOCUS a quarter, about 64.
TEST_F(ImageListTest, SelectedAndFocusStylesBlendWithTheForegroundColour) {
    HIMAGELIST list = List(1, 1, ILC_COLOR24);
    ImageList_Add(list, Solid(1, 1, 0x000000), nullptr);
    struct TCase {
        UINT style;
        COLORREF fg;
        COLORREF expected;
    } cases[] = {
        {ILD_NORMAL, Blue, Black},
        {ILD_SELECTED, Blue, RGB(0, 0, 128)},
        {ILD_FOCUS, Blue, RGB(0, 0, 64)},
        {ILD_SELECTED, CLR_NONE, RGB(127, 127, 127)},  // fades into the white below
    };
    for (auto& c : cases) {
        TTestSurface s(1, 1);
        ImageList_DrawEx(list, 0, s.dc(), 0, 0, 0, 0, CLR_NONE, c.fg, c.style);
        // The style is printed on failure since the cases have no names. One step of difference is
        // accepted because halving 255 may round either way.
        EXPECT_NEAR(GetRValue(c.expected), GetRValue(s.At(0, 0)), 1) << c.style;
        EXPECT_NEAR(GetBValue(c.expected), GetBValue(s.At(0, 0)), 1) << c.style;
    }
    TTestSurface s(1, 1);
    // CLR_DEFAULT as foreground means the system highlight colour. Over a black image half of its
    // blue remains, whatever the highlight is set to.
    ImageList_DrawEx(list, 0, s.dc(), 0, 0, 0, 0, CLR_NONE, CLR_DEFAULT, ILD_SELECTED);
    COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    EXPECT_NEAR(GetBValue(highlight) / 2, GetBValue(s.At(0, 0)), 1);
}

TEST_F(ImageListTest, OverlaysDrawOverTheImageAndFollowRemovals) {
    HIMAGELIST list = List(2, 1, ILC_COLOR24 | ILC_MASK);
    ImageList_Add(list, Solid(2, 1, 0xFF0000), nullptr);
    ImageList_Add(list, Solid(2, 1, 0x0000FF), nullptr);
    // The overlay picture has its left pixel masked, so a correct draw leaves the base image
    // visible at x = 0 and covers it at x = 1.
    ImageList_Add(list, Solid(2, 1, 0x00FF00), Bitmap(2, 1, [](int x, int) { return x == 0 ? 0xFFFFFFu : 0u; }));
    // Slots run from 1 to 15, so 16 is refused although image 2 exists.
    EXPECT_FALSE(ImageList_SetOverlayImage(list, 2, 16));
    ASSERT_TRUE(ImageList_SetOverlayImage(list, 2, 1));
    TTestSurface s(2, 1);
    // The macro packs the slot number, not an image index, into the style bits. Slot 1 leads to
    // image 2 through the call above.
    ImageList_Draw(list, 0, s.dc(), 0, 0, ILD_NORMAL | INDEXTOOVERLAYMASK(1));
    EXPECT_EQ(Red, s.At(0, 0));
    EXPECT_EQ(Green, s.At(1, 0));
    // Removing an image before the overlay keeps the overlay on the same picture.
    ImageList_Remove(list, 1);
    TTestSurface t(2, 1);
    ImageList_Draw(list, 0, t.dc(), 0, 0, ILD_NORMAL | INDEXTOOVERLAYMASK(1));
    EXPECT_EQ(Green, t.At(1, 0));
}

// The list starts as red, green, blue, white. The swap makes it blue, green, red, white; the
// replacement turns index 1 black; removing index 0 leaves black, red, white.
TEST_F(ImageListTest, ReplaceRemoveAndSwapKeepTheRestInOrder) {
    HIMAGELIST list = List(1, 1, ILC_COLOR24);
    const DWORD colours[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    ImageList_Add(list, Bitmap(4, 1, [&](int x, int) { return colours[x]; }), nullptr);
    auto colourOf = [&](int i) {
        // The surface starts in a dark grey that no image uses, so a draw that does nothing can't
        // pass for one of the expected colours.
        TTestSurface s(1, 1, RGB(9, 9, 9));
        ImageList_Draw(list, i, s.dc(), 0, 0, ILD_NORMAL);
        return s.At(0, 0);
    };
    EXPECT_TRUE(ImageList_Copy(list, 0, list, 2, ILCF_SWAP));
    EXPECT_EQ(Blue, colourOf(0));
    EXPECT_EQ(Red, colourOf(2));
    EXPECT_TRUE(ImageList_Replace(list, 1, Solid(1, 1, 0x000000), nullptr));
    EXPECT_EQ(Black, colourOf(1));
    EXPECT_TRUE(ImageList_Remove(list, 0));
    EXPECT_EQ(3, ImageList_GetImageCount(list));
    EXPECT_EQ(Black, colourOf(0));

    // Indexes outside the list are refused and change nothing.
    EXPECT_FALSE(ImageList_Remove(list, 3));
    EXPECT_FALSE(ImageList_Replace(list, -2, Solid(1, 1, 0), nullptr));
    EXPECT_FALSE(ImageList_Copy(list, 0, list, 7, ILCF_MOVE));
    // Three images remain, so index 3 is the first one past the end. The call must fail on the
    // index, as there is no device context to draw on either.
    EXPECT_FALSE(ImageList_DrawEx(list, 3, nullptr, 0, 0, 0, 0, CLR_NONE, CLR_NONE, 0));
    EXPECT_EQ(3, ImageList_GetImageCount(list));
    // Index -1 means every image, unlike the other indexes outside the list.
    EXPECT_TRUE(ImageList_Remove(list, -1));
    EXPECT_EQ(0, ImageList_GetImageCount(list));
}

TEST_F(ImageListTest, HandlesAreRefusedOnceDestroyedAndBadSizesAreRefused) {
    // Created directly and not through List, because the test destroys it itself and TearDown
    // would otherwise destroy it once more.
    HIMAGELIST list = ImageList_Create(8, 8, ILC_COLOR32, 1, 1);
    ASSERT_NE(nullptr, list);
    EXPECT_TRUE(ImageList_Destroy(list));
    EXPECT_FALSE(ImageList_Destroy(list));
    // Add reports failure as -1, since 0 is a valid index for the first image.
    EXPECT_EQ(-1, ImageList_Add(list, Solid(8, 8, 0), nullptr));
    EXPECT_EQ(nullptr, ImageList_Create(0, 8, ILC_COLOR32, 1, 1));
    EXPECT_EQ(nullptr, ImageList_Create(8, -1, ILC_COLOR32, 1, 1));
    EXPECT_EQ(nullptr, ImageList_Create(100000, 8, ILC_COLOR32, 1, 1));
}

// Round trip through the stream format, and every truncation of it.
TEST_F(ImageListTest, WriteThenReadGivesTheSameImagesAndBrokenStreamsGiveNothing) {
    HIMAGELIST list = List(3, 2, ILC_COLOR32 | ILC_MASK);
    // Red grows with the column, up to 5 * 40 = 200, and blue with the row, so columns or rows
    // that change places in the stream would show. Six columns make two images of three.
    ImageList_Add(list, Bitmap(6, 2, [](int x, int y) { return 0x80000000u | DWORD(x * 40) << 16 | DWORD(y * 90); }),
                  nullptr);
    // The middle column matches the key colour and becomes mask. This is image 2, which also
    // serves as the overlay in slot 3.
    ImageList_AddMasked(list, Bitmap(3, 2, [](int x, int) { return x == 1 ? 0xFF00FFu : 0x123456u; }), RGB(255, 0, 255));
    ImageList_SetBkColor(list, RGB(7, 8, 9));
    ImageList_SetOverlayImage(list, 2, 3);

    TMemoryStream memory;
    {
        // The adapter works on memory without taking it over: it is released at the end of this
        // block, and the bytes are still read afterwards.
        TInterfacePtr<IStream> stream(new TStreamAdapter(&memory));
        ASSERT_TRUE(ImageList_Write(list, stream.Get()));
    }
    // Reads a list from the first size bytes only. The position is set back to the start because
    // writing left it at the end, and part is declared before the adapter so that it outlives it.
    auto read = [&](Int64 size) {
        TMemoryStream part;
        part.Write(memory.Memory(), static_cast<Integer>(size));
        part.SetPosition(0);
        TInterfacePtr<IStream> stream(new TStreamAdapter(&part));
        return ImageList_Read(stream.Get());
    };
    HIMAGELIST copy = lists_.emplace_back(read(memory.Size()));
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(3, ImageList_GetImageCount(copy));
    EXPECT_EQ(RGB(7, 8, 9), ImageList_GetBkColor(copy));
    // The three styles compare the colours, the masks and the overlay assignment, each by drawing
    // the original and the copy and matching all 3 * 2 pixels.
    for (int i = 0; i < 3; ++i)
        for (UINT style : {ILD_NORMAL, ILD_MASK, ILD_TRANSPARENT | INDEXTOOVERLAYMASK(3)}) {
            TTestSurface a(3, 2), b(3, 2);
            ImageList_Draw(list, i, a.dc(), 0, 0, style);
            ImageList_Draw(copy, i, b.dc(), 0, 0, style);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 3; ++x) EXPECT_EQ(a.At(x, y), b.At(x, y)) << i << " " << style;
        }
    // Every length short of the full one is tried, so a cut inside the header, between parts or
    // one byte before the end must each give no list at all.
    for (Int64 size = 0; size < memory.Size(); ++size) EXPECT_EQ(nullptr, read(size)) << size;
}

TEST_F(ImageListTest, ReadRefusesHeadersThatAskForTooMuchOrNameMissingOverlays) {
    // Writes a header with no image data behind it: a four-byte tag, seven 4-byte values and
    // fifteen overlay slots, 92 bytes together. Only slot 1 varies, and 0xFFFFFFFF marks a slot as
    // unused.
    auto header = [](DWORD cx, DWORD cy, DWORD count, DWORD overlay) {
        TMemoryStream* m = new TMemoryStream;
        m->Write("QVIL", 4);
        for (DWORD v : {1u, cx, cy, ILC_COLOR32, 4u, CLR_NONE, count}) m->Write(&v, 4);
        for (int o = 1; o <= 15; ++o) {
            DWORD v = o == 1 ? overlay : 0xFFFFFFFFu;
            m->Write(&v, 4);
        }
        m->SetPosition(0);
        // With soOwned the adapter frees the memory stream when it is released. The temporary
        // returned to the caller lives until the end of the whole expression, so the pointer from
        // Get stays valid during the read.
        return TInterfacePtr<IStream>(new TStreamAdapter(m, soOwned));
    };
    EXPECT_EQ(nullptr, ImageList_Read(header(0, 16, 0, 0xFFFFFFFF).Get()));
    // 0x80000000 turns negative when taken as a signed int, so a check for zero alone would not
    // catch it.
    EXPECT_EQ(nullptr, ImageList_Read(header(16, 0x80000000u, 0, 0xFFFFFFFF).Get()));
    // One 4096 by 4096 image at four bytes a pixel is already 64 MiB, so the count has to be
    // refused instead of being multiplied into an allocation.
    EXPECT_EQ(nullptr, ImageList_Read(header(4096, 4096, 0x7FFFFFFF, 0xFFFFFFFF).Get()));
    EXPECT_EQ(nullptr, ImageList_Read(header(16, 16, 0, 0).Get()));  // overlay names image 0 of none
    // The same header with acceptable values is read, which shows that the refusals above come
    // from the one field changed in each.
    HIMAGELIST empty = lists_.emplace_back(ImageList_Read(header(16, 16, 0, 0xFFFFFFFF).Get()));
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(0, ImageList_GetImageCount(empty));
}

TEST_F(ImageListTest, TheDragImageFollowsThePointerInALayeredTopLevelWindow) {
    HIMAGELIST list = List(8, 6, ILC_COLOR24);
    ImageList_Add(list, Solid(8, 6, 0xFF0000), nullptr);
    ASSERT_TRUE(ImageList_BeginDrag(list, 0, 2, 3));
    EXPECT_EQ(nullptr, ImageList_DragWindow());  // not entered yet
    ASSERT_TRUE(ImageList_DragEnter(nullptr, 100, 50));
    HWND window = ImageList_DragWindow();
    ASSERT_NE(nullptr, window);
    EXPECT_TRUE(GetWindowLong(window, GWL_EXSTYLE) & WS_EX_LAYERED);
    EXPECT_EQ(nullptr, GetParent(window));
    TRect r;
    GetWindowRect(window, &r);
    // The window sits at the pointer less the hotspot: 100 - 2 = 98 and 50 - 3 = 47. It is as
    // large as the image, so it ends at 106 and 53.
    EXPECT_EQ(Rect(98, 47, 106, 53), r);

    ImageList_DragMove(120, 60);
    GetWindowRect(window, &r);
    EXPECT_EQ(Rect(118, 57, 126, 63), r);
    // Hiding keeps the window and its handle, so the same handle can be shown again below.
    ImageList_DragShowNolock(FALSE);
    EXPECT_FALSE(IsWindowVisible(window));
    ImageList_DragShowNolock(TRUE);
    EXPECT_TRUE(IsWindowVisible(window));

    TPoint position, hotspot;
    EXPECT_NE(nullptr, ImageList_GetDragImage(&position, &hotspot));
    // The position reported is the pointer's, 120, and not the window's left edge at 118.
    EXPECT_EQ(120, position.X);
    EXPECT_EQ(3, hotspot.Y);
    // Ending the drag destroys the window and forgets the image, so later queries and moves fail.
    ImageList_EndDrag();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(nullptr, ImageList_GetDragImage(nullptr, nullptr));
    EXPECT_FALSE(ImageList_DragMove(1, 1));
}

TEST_F(ImageListTest, TheLibraryReportsVersionSixByName) {
    HMODULE module = LoadLibrary(u"comctl32.dll");
    ASSERT_NE(nullptr, module);
    // GetProcAddress returns an untyped function pointer, so the signature in the cast has to
    // match the export exactly; the compiler can't check it.
    auto getVersion = reinterpret_cast<HRESULT (*)(DLLVERSIONINFO*)>(GetProcAddress(module, "DllGetVersion"));
    ASSERT_NE(nullptr, getVersion);
    DLLVERSIONINFO info;
    EXPECT_EQ(S_OK, getVersion(&info));
    EXPECT_EQ(6u, info.dwMajorVersion);
    EXPECT_EQ(0u, info.dwMinorVersion);
    FreeLibrary(module);
}

}  // namespace

namespace {

// The shell's lists gain icons on its fetch threads while the views draw them.
TEST_F(ImageListTest, AListGrowingOnAnotherThreadCanBeDrawnMeanwhile) {
    HIMAGELIST list = List(16, 16, ILC_COLOR32 | ILC_MASK);
    HBITMAP red = Solid(16, 16, 0xFFFF0000);
    ImageList_Add(list, red, nullptr);
    constexpr int Added = 400;
    // The thread uses list and red by reference, so it must be joined before they go out of scope.
    std::thread adder([&] {
        for (int i = 0; i < Added; ++i) ImageList_Add(list, red, nullptr);
    });
    TTestSurface s(16, 16);
    int drawn = 0;
    // The count goes from 1 to 401, so the loop ends once all 400 additions are in.
    while (ImageList_GetImageCount(list) <= Added) {
        // The count may grow right after it is read, but images are only appended here, so this
        // index stays valid.
        int last = ImageList_GetImageCount(list) - 1;
        drawn += ImageList_Draw(list, last, s.dc(), 0, 0, ILD_NORMAL) ? 1 : 0;
        // Each image is the same opaque red, so whichever one is last, the middle pixel must be
        // red; another colour would mean an image was drawn before its pixels were in place.
        EXPECT_EQ(RGB(255, 0, 0), s.At(8, 8));
        // Bounds the drawing if the other thread is slow. The final count is still checked, after
        // the join.
        if (drawn > 100000) break;
    }
    adder.join();
    EXPECT_EQ(Added + 1, ImageList_GetImageCount(list));
}

}  // namespace

namespace {

TEST_F(ImageListTest, ImagesBecomeIconsWithTheirMaskAndOverlayAndIconsBecomeImages) {
    // Taken before any icon is made and compared at the end, so an icon left behind by a
    // conversion shows up as a difference.
    std::size_t iconsBefore = IconCount();
    HIMAGELIST list = List(4, 4, ILC_COLOR24 | ILC_MASK);
    // Red, its left half masked; a blue overlay covering the top row only.
    ImageList_Add(list, Solid(4, 4, 0xFF0000), Bitmap(4, 4, [](int x, int) { return x < 2 ? 0xFFFFFFu : 0u; }));
    ImageList_Add(list, Solid(4, 4, 0x0000FF), Bitmap(4, 4, [](int, int y) { return y > 0 ? 0xFFFFFFu : 0u; }));
    ASSERT_TRUE(ImageList_SetOverlayImage(list, 1, 1));
    // Returns the colour and mask of one icon pixel: mask 0 is opaque and 0xFFFFFF see-through.
    // GetIconInfo hands out bitmaps that the caller owns, so both are deleted after reading.
    auto look = [](HICON icon, int x, int y) {
        ICONINFO info;
        EXPECT_TRUE(GetIconInfo(icon, &info));
        DWORD colour = GdiFind<TGdiBitmap>(info.hbmColor)->Pixel(x, y);
        DWORD mask = GdiFind<TGdiBitmap>(info.hbmMask)->Pixel(x, y) & 0xFFFFFF;
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        return std::pair{colour, mask};
    };
    HICON plain = ImageList_GetIcon(list, 0, ILD_NORMAL);
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ((std::pair<DWORD, DWORD>{0xFFFF0000, 0}), look(plain, 3, 2));
    EXPECT_EQ((std::pair<DWORD, DWORD>{0, 0xFFFFFF}), look(plain, 0, 2));  // see-through
    HICON overlaid = ImageList_GetIcon(list, 0, INDEXTOOVERLAYMASK(1));
    // The base image is masked at (0, 0) but the overlay is not, so the icon's mask must combine
    // the two and become opaque here.
    EXPECT_EQ((std::pair<DWORD, DWORD>{0xFF0000FF, 0}), look(overlaid, 0, 0));  // the overlay over clear
    EXPECT_EQ((std::pair<DWORD, DWORD>{0xFF0000FF, 0}), look(overlaid, 3, 0));
    EXPECT_EQ((std::pair<DWORD, DWORD>{0xFFFF0000, 0}), look(overlaid, 3, 1));
    EXPECT_EQ(nullptr, ImageList_GetIcon(list, 2, ILD_NORMAL));

    // Back into a list of another size: scaled, the mask kept.
    HIMAGELIST bigger = List(8, 8, ILC_COLOR24 | ILC_MASK);
    // Index -1 appends and returns the new index. The next call replaces index 0 in place, which
    // is why the count stays at 1.
    EXPECT_EQ(0, ImageList_ReplaceIcon(bigger, -1, plain));
    EXPECT_EQ(0, ImageList_ReplaceIcon(bigger, 0, overlaid));
    EXPECT_EQ(1, ImageList_GetImageCount(bigger));
    EXPECT_EQ(-1, ImageList_ReplaceIcon(bigger, 5, plain));
    EXPECT_EQ(-1, ImageList_ReplaceIcon(bigger, -1, reinterpret_cast<HICON>(0x42)));
    TTestSurface s(8, 8);
    ImageList_Draw(bigger, 0, s.dc(), 0, 0, ILD_NORMAL);
    // Scaling from 4 to 8 turns each pixel into a 2 by 2 block: (1, 0) comes from the overlay's
    // row at (0, 0), (7, 7) from the red at (3, 3) and (0, 7) from the masked (0, 3).
    EXPECT_EQ(RGB(0, 0, 255), s.At(1, 0));
    EXPECT_EQ(RGB(255, 0, 0), s.At(7, 7));
    EXPECT_EQ(RGB(255, 255, 255), s.At(0, 7));  // masked: the surface shows
    EXPECT_TRUE(DestroyIcon(plain));
    EXPECT_TRUE(DestroyIcon(overlaid));
    EXPECT_EQ(iconsBefore, IconCount());
}

}  // namespace
