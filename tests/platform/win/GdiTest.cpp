/*
 * Checks basic drawing, block transfers, clipping, coordinate mapping and bitmaps by working on
 * tiny memory surfaces and comparing pixels. TTestSurface supplies a DC with a bitmap selected
 * into it. A test sets a brush, clip or mapping on that DC, draws, and reads the result as letters
 * taken from the bits or with GetPixel, which respects the clip. Such settings stay on the DC
 * until they are reset, so several tests depend on the order of their calls.
 */
#include "platform/win/Gdi.h"

#include "GdiTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

using TestColors::White;
using TestColors::Black;
using TestColors::Red;
using TestColors::Blue;

using Surface = TTestSurface;

TEST(GdiTest, LinesLeaveOutTheirEndPixel) {
    struct Case { TPoint from, to; const char* picture; };
    const Case cases[] = {
        {{0, 0}, {4, 0}, "####.\n.....\n.....\n"},
        {{4, 2}, {0, 2}, ".....\n.....\n.####\n"},
        {{0, 0}, {3, 3}, "#....\n.#...\n..#..\n"},
        {{2, 0}, {2, 0}, ".....\n.....\n.....\n"},  // a zero-length line draws nothing
    };
    for (const auto& c : cases) {
        Surface s(5, 3);
        MoveToEx(s.dc(), c.from.X, c.from.Y, nullptr);
        LineTo(s.dc(), c.to.X, c.to.Y);
        EXPECT_EQ(s.Picture(), c.picture);
        TPoint pos;
        // MoveToEx returns the old position, so this reads where LineTo stopped: on the end point,
        // although that pixel was not painted. A line continued from there paints it once.
        MoveToEx(s.dc(), 0, 0, &pos);
        EXPECT_EQ(pos, c.to);
    }
}

TEST(GdiTest, RectangleFillsInsideItsOutline) {
    Surface s(6, 5);
    SelectObject(s.dc(), s.Own(CreateSolidBrush(Red)));
    Rectangle(s.dc(), 1, 1, 5, 5);
    EXPECT_EQ(s.Picture(), "......\n.####.\n.#rr#.\n.#rr#.\n.####.\n");
    // Without a pen the filled area loses the last row and column too.
    Surface t(6, 5);
    SelectObject(t.dc(), GetStockObject(NULL_PEN));
    SelectObject(t.dc(), t.Own(CreateSolidBrush(Blue)));
    Rectangle(t.dc(), 1, 1, 5, 5);
    EXPECT_EQ(t.Picture(), "......\n.bbb..\n.bbb..\n.bbb..\n......\n");
    Surface u(4, 4);
    TRect r = Rect(0, 0, 4, 4);
    FrameRect(u.dc(), &r, u.Own(CreateSolidBrush(Black)));
    EXPECT_EQ(u.Picture(), "####\n#..#\n#..#\n####\n");
}

TEST(GdiTest, InvertingTwiceRestoresTheSurface) {
    Surface s(8, 8);
    SelectObject(s.dc(), s.Own(CreateSolidBrush(Red)));
    Rectangle(s.dc(), 0, 0, 6, 6);
    std::string before = s.Picture();
    TRect r = Rect(2, 2, 8, 8);
    InvertRect(s.dc(), &r);
    EXPECT_NE(s.Picture(), before);
    EXPECT_EQ(GetPixel(s.dc(), 7, 7), Black);
    InvertRect(s.dc(), &r);
    EXPECT_EQ(s.Picture(), before);
}

TEST(GdiTest, TernaryRasterOperations) {
    // Destination red, source blue, pattern (brush) green.
    struct Case { DWORD rop; COLORREF expected; };
    // Each input owns one channel: red the destination, blue the source, green the pattern.
    // NOTSRCCOPY turns 0,0,255 into 255,255,0; PATINVERT is green XOR red, again 255,255,0;
    // MERGECOPY is source AND pattern, which share no bits, so black.
    const Case cases[] = {
        {SRCCOPY, Blue},
        {SRCPAINT, RGB(255, 0, 255)},
        {SRCAND, Black},
        {SRCINVERT, RGB(255, 0, 255)},
        {NOTSRCCOPY, RGB(255, 255, 0)},
        {DSTINVERT, RGB(0, 255, 255)},
        {PATCOPY, RGB(0, 255, 0)},
        {PATINVERT, RGB(255, 255, 0)},
        {MERGECOPY, Black},
        {BLACKNESS, Black},
        {WHITENESS, White},
    };
    for (const auto& c : cases) {
        Surface dst(2, 2), src(2, 2);
        dst.Fill(Red);
        src.Fill(Blue);
        SelectObject(dst.dc(), dst.Own(CreateSolidBrush(RGB(0, 255, 0))));
        BitBlt(dst.dc(), 0, 0, 2, 2, src.dc(), 0, 0, c.rop);
        EXPECT_EQ(GetPixel(dst.dc(), 1, 1), c.expected) << std::hex << c.rop;
    }
}

// The plain copy writes whole rows; the same operation under another code (0x00CC0000, the
// source alone) goes pixel by pixel, and both must leave the same pixels: through a clip
// region, from a source partly off its bitmap, onto a destination partly off its own.
TEST(GdiTest, APlainCopyLeavesWhatTheSameOperationPixelByPixelLeaves) {
    struct TCase {
        const char* name;
        // In the second case the source starts at column -3, so target columns 2 to 4 have no
        // source pixel, and the source rows from 8 on do not exist either.
        int x, y, width, height, srcX, srcY;
        bool clipped;
    } cases[] = {
        {"whole", 0, 0, 12, 8, 0, 0, false},
        {"source partly off", 2, 1, 12, 8, -3, 4, false},
        {"destination partly off", -4, 5, 12, 8, 1, 0, false},
        {"through a clip region", 1, 1, 10, 6, 2, 1, true},
    };
    constexpr DWORD sourceAlone = 0x00CC0000;
    for (const TCase& c : cases) {
        Surface from(12, 8), plain(12, 8), perPixel(12, 8);
        // Red grows by 20 a column and green by 30 a row, so a copy shifted by one pixel shows.
        // Red stops at 220, so no source pixel equals the red background.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 12; ++x) SetPixel(from.dc(), x, y, RGB(x * 20, y * 30, (x + y) % 2 ? 255 : 0));
        for (Surface* to : {&plain, &perPixel}) {
            // Filled before the clip is set, because Fill itself is clipped.
            to->Fill(Red);
            if (c.clipped) {
                // Two separate blocks split rows 2 to 4 into two runs, so whole rows cannot be
                // copied in one piece. SelectClipRgn keeps its own copy, which is why both regions
                // can be deleted straight away.
                HRGN region = CreateRectRgn(3, 2, 7, 5);
                HRGN other = CreateRectRgn(8, 0, 10, 8);
                CombineRgn(region, region, other, RGN_OR);
                SelectClipRgn(to->dc(), region);
                DeleteObject(other);
                DeleteObject(region);
            }
        }
        EXPECT_TRUE(BitBlt(plain.dc(), c.x, c.y, c.width, c.height, from.dc(), c.srcX, c.srcY, SRCCOPY));
        EXPECT_TRUE(BitBlt(perPixel.dc(), c.x, c.y, c.width, c.height, from.dc(), c.srcX, c.srcY, sourceAlone));
        EXPECT_EQ(plain.Picture(), perPixel.Picture()) << c.name;
        // Picture shows a mixed colour just as '?', so exact values are compared too. Outside the
        // clip GetPixel gives CLR_INVALID for both surfaces; there it is Picture that sees the
        // real bits.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 12; ++x)
                ASSERT_EQ(GetPixel(plain.dc(), x, y), GetPixel(perPixel.dc(), x, y)) << c.name << " at " << x << "," << y;
    }
}

TEST(GdiTest, OverlappingBlitWithinOneSurface) {
    Surface s(5, 1);
    for (int x = 0; x < 3; ++x) SetPixel(s.dc(), x, 0, x % 2 ? Black : Red);
    // Pixels 0, 1 and 2 go to 2, 3 and 4, so pixel 2 is both source and target. The result has to
    // match the row as it was before the call.
    BitBlt(s.dc(), 2, 0, 3, 1, s.dc(), 0, 0, SRCCOPY);
    EXPECT_EQ(s.Picture(), "r#r#r\n");
}

TEST(GdiTest, ClippingAndSavedStates) {
    Surface s(6, 3);
    HRGN clip = s.Own(CreateRectRgn(1, 0, 3, 3));
    EXPECT_EQ(SelectClipRgn(s.dc(), clip), SIMPLEREGION);
    int saved = SaveDC(s.dc());
    // Cuts pixel (2,1) out of the clip after the save, so that the restore has a change to undo.
    ExcludeClipRect(s.dc(), 2, 1, 3, 2);
    s.Fill(Black);
    EXPECT_EQ(s.Picture(), ".##...\n.#....\n.##...\n");
    EXPECT_EQ(GetPixel(s.dc(), 0, 0), CLR_INVALID);  // outside the clip
    EXPECT_TRUE(RestoreDC(s.dc(), saved));
    s.Fill(Red);
    EXPECT_EQ(s.Picture(), ".rr...\n.rr...\n.rr...\n");
    SelectClipRgn(s.dc(), nullptr);
    TRect box;
    EXPECT_EQ(GetClipBox(s.dc(), &box), SIMPLEREGION);
    EXPECT_EQ(box, Rect(0, 0, 6, 3));
    EXPECT_FALSE(RestoreDC(s.dc(), 1));  // nothing saved any more
}

TEST(GdiTest, DibSectionsExposeTheirRowsInOrder) {
    for (LONG height : {2, -2}) {
        BITMAPINFO info{};
        info.bmiHeader.biWidth = 3;
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biBitCount = 24;
        void* bits = nullptr;
        HBITMAP bmp = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(bmp, nullptr);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bmp);
        SetPixel(dc, 0, 0, RGB(1, 2, 3));
        BITMAP b;
        ASSERT_EQ(GetObject(bmp, sizeof b, &b), static_cast<int>(sizeof b));
        EXPECT_EQ(b.bmWidthBytes, 12);  // 9 bytes padded to 4
        auto* bytes = static_cast<Byte*>(bits);
        std::size_t row0 = height < 0 ? 0 : 12;  // bottom-up keeps the top row last
        // Pixels are stored blue, green, red, so RGB(1, 2, 3) puts 3 first and 1 third.
        EXPECT_EQ(bytes[row0 + 0], 3);
        EXPECT_EQ(bytes[row0 + 2], 1);
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bmp);
    }
}

TEST(GdiTest, BadInputDrawsNothingAndNeverCrashes) {
    // Counted before the inner block, whose end destroys the surface and all that it owns. The
    // last check then finds any object left behind.
    std::size_t before = GdiObjectCount();
    {
        Surface s(4, 4);
        std::string blank = s.Picture();
        TRect huge = Rect(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
        EXPECT_EQ(FillRect(s.dc(), &huge, s.Own(CreateSolidBrush(Black))), 1);
        EXPECT_EQ(s.Picture(), "####\n####\n####\n####\n");
        s.Fill(White);
        // A line with far-away ends draws only what shows, quickly.
        MoveToEx(s.dc(), -2000000000, -2000000000, nullptr);
        // The ends are four billion pixels apart, more than an int holds and too many to step
        // through. The visible part must still pass exactly through (0,0).
        LineTo(s.dc(), 2000000000, 2000000000);
        EXPECT_EQ(s.Picture(), "#...\n.#..\n..#.\n...#\n");
        s.Fill(White);
        // The right edge, INT_MAX - 1 + 100, does not fit an int.
        EXPECT_TRUE(PatBlt(s.dc(), INT_MAX - 1, INT_MAX - 1, 100, 100, BLACKNESS));
        EXPECT_TRUE(BitBlt(s.dc(), -5, -5, INT_MAX, INT_MAX, s.dc(), 0, 0, SRCCOPY));
        EXPECT_EQ(s.Picture(), blank);
        HBRUSH stale = CreateSolidBrush(Red);
        DeleteObject(stale);
        EXPECT_EQ(SelectObject(s.dc(), stale), nullptr);
        EXPECT_EQ(CreateCompatibleBitmap(s.dc(), -1, 10), nullptr);
        EXPECT_EQ(CreateCompatibleBitmap(s.dc(), 1 << 20, 1 << 20), nullptr);
    }
    HDC gone = CreateCompatibleDC(nullptr);
    DeleteDC(gone);
    EXPECT_FALSE(DeleteDC(gone));
    EXPECT_EQ(SetPixel(gone, 0, 0, Black), CLR_INVALID);
    EXPECT_EQ(GdiObjectCount(), before);
}

}  // namespace

namespace {

TEST(GdiMappingTest, MirroredAnisotropicMapping) {
    Surface s(6, 2);
    HDC dc = s.dc();
    EXPECT_EQ(SetMapMode(dc, MM_ANISOTROPIC), MM_TEXT);
    SetWindowExtEx(dc, 1, 1, nullptr);
    SetViewportExtEx(dc, -1, 1, nullptr);
    SetViewportOrgEx(dc, 6, 0, nullptr);
    // Device x is 6 minus logical x, so the span 0 to 2 lands on 6 to 4 and fills columns 4 and 5.
    TRect r = Rect(0, 0, 2, 1);
    FillRect(dc, &r, s.Own(CreateSolidBrush(Black)));
    SetPixel(dc, 4, 1, Red);  // device x = 6 - 4 = 2
    SetMapMode(dc, MM_TEXT);
    // The viewport origin is separate from the map mode, so it is reset by hand; the conversions
    // below count on zero.
    SetViewportOrgEx(dc, 0, 0, nullptr);
    EXPECT_EQ(s.Picture(), "....##\n..r...\n");
    TPoint p[] = {{1, 1}};
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 2, 2, nullptr);
    SetViewportExtEx(dc, 4, 6, nullptr);
    SetWindowOrgEx(dc, 1, 1, nullptr);
    LPtoDP(dc, p, 1);
    EXPECT_EQ(p[0], Point(0, 0));  // the window origin lands on the viewport origin
    TPoint q[] = {{3, 2}};
    // The scale is 4/2 across and 6/2 down: (3 - 1) * 2 = 4 and (2 - 1) * 3 = 3.
    LPtoDP(dc, q, 1);
    EXPECT_EQ(q[0], Point(4, 3));
    DPtoLP(dc, q, 1);
    EXPECT_EQ(q[0], Point(3, 2));
    // A zero extent would leave the scale dividing by zero. The refused call must keep the extent
    // at 2x2, which the isotropic case below uses.
    EXPECT_FALSE(SetWindowExtEx(dc, 0, 5, nullptr));
    SetMapMode(dc, MM_ISOTROPIC);
    SetViewportExtEx(dc, 10, -4, nullptr);
    TSize ext;
    GetViewportExtEx(dc, &ext);
    EXPECT_EQ(ext, (TSize{4, -4}));  // window extent 2x2: the smaller scale (2) on both axes
}

TEST(GdiMappingTest, WindowOriginShiftsDrawingAndClipBoxIsLogical) {
    Surface s(4, 2);
    SetWindowOrgEx(s.dc(), 2, 0, nullptr);
    TRect r = Rect(2, 0, 3, 2);
    FillRect(s.dc(), &r, s.Own(CreateSolidBrush(Black)));
    TRect box;
    GetClipBox(s.dc(), &box);
    EXPECT_EQ(box, Rect(2, 0, 6, 2));
    SetWindowOrgEx(s.dc(), 0, 0, nullptr);
    EXPECT_EQ(s.Picture(), "#...\n#...\n");
}

}  // namespace

namespace {

TEST(GdiClipTest, ReadCombineAndOffsetTheClip) {
    Surface s(6, 2);
    HRGN probe = s.Own(CreateRectRgn(0, 0, 0, 0));
    // GetClipRgn copies the clip into an existing region, so probe has to be created first. It
    // answers 1 with a clip, 0 without one and -1 on failure.
    EXPECT_EQ(GetClipRgn(s.dc(), probe), 0);  // no clip yet
    HRGN left = s.Own(CreateRectRgn(0, 0, 3, 2));
    HRGN middle = s.Own(CreateRectRgn(2, 0, 4, 2));
    SelectClipRgn(s.dc(), left);
    EXPECT_EQ(ExtSelectClipRgn(s.dc(), middle, RGN_AND), SIMPLEREGION);
    EXPECT_EQ(GetClipRgn(s.dc(), probe), 1);
    TRect box;
    GetRgnBox(probe, &box);
    EXPECT_EQ(box, Rect(2, 0, 3, 2));
    EXPECT_EQ(OffsetClipRgn(s.dc(), 2, 0), SIMPLEREGION);
    s.Fill(Black);
    EXPECT_EQ(s.Picture(), "....#.\n....#.\n");
    EXPECT_EQ(ExtSelectClipRgn(s.dc(), nullptr, RGN_COPY), SIMPLEREGION);
    EXPECT_EQ(GetClipRgn(s.dc(), probe), 0);
    EXPECT_EQ(GetClipRgn(s.dc(), nullptr), -1);
    EXPECT_EQ(ExtSelectClipRgn(s.dc(), middle, 42), ERROR);
}

}  // namespace

TEST(GdiMonochrome, MonochromeBitmapsKeepOneBitPerPixelHighestFirst) {
    // Rows padded to 16 bits, as the system takes them: 0b1010'0000 then a pad byte.
    const Byte rows[4] = {0xA0, 0, 0x01, 0x80};
    HBITMAP bitmap = CreateBitmap(9, 2, 1, 1, rows);
    ASSERT_NE(bitmap, nullptr);
    BITMAP info;
    ASSERT_EQ(GetObject(bitmap, sizeof info, &info), int(sizeof info));
    EXPECT_EQ(info.bmBitsPixel, 1);
    // The bitmap reports rows padded to 4 bytes, while GetBitmapBits below hands out rows of 2.
    EXPECT_EQ(info.bmWidthBytes, 4);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    struct Case {
        int x, y;
        COLORREF expected;
    } cases[] = {{0, 0, RGB(255, 255, 255)}, {1, 0, 0}, {2, 0, RGB(255, 255, 255)}, {7, 1, RGB(255, 255, 255)},
                 {8, 1, RGB(255, 255, 255)}, {6, 1, 0}};
    for (const auto& c : cases) EXPECT_EQ(GetPixel(dc, c.x, c.y), c.expected) << c.x << "," << c.y;
    SetPixel(dc, 1, 0, RGB(200, 200, 200));  // light: set
    SetPixel(dc, 0, 0, RGB(100, 100, 100));  // dark: cleared
    Byte back[8] = {};
    EXPECT_EQ(GetBitmapBits(bitmap, sizeof back, back), 4) << "two rows of two bytes";
    // 0xA0 is 1010 0000; setting pixel 1 and clearing pixel 0 gives 0110 0000, which is 0x60.
    EXPECT_EQ(back[0], 0x60);
    EXPECT_EQ(back[2], 0x01);
    EXPECT_EQ(back[3], 0x80);
    Byte part[3] = {};
    EXPECT_EQ(GetBitmapBits(bitmap, 3, part), 3) << "never more than asked";
    EXPECT_EQ(GetBitmapBits(nullptr, 5, part), 0);
    EXPECT_EQ(CreateBitmap(4, 4, 1, 8, nullptr), nullptr);
    BITMAPINFO layout;
    layout.bmiHeader.biWidth = 8;
    layout.bmiHeader.biHeight = 8;
    layout.bmiHeader.biBitCount = 1;
    void* sectionBits = nullptr;
    EXPECT_EQ(CreateDIBSection(nullptr, &layout, DIB_RGB_COLORS, &sectionBits, nullptr, 0), nullptr)
        << "no monochrome sections: they would need a colour table";
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
}
