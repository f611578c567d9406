/*
 * Drives TCanvas through real drawing calls and checks the outcome in the pixels of the surface,
 * in the objects selected into the device context and in the canvas's own state set. The fixture
 * cases draw on a fresh 60 x 40 bitmap, while the handle and lock cases build a bare TCanvas to
 * see what it does with no context or with a foreign one. Pens, brushes and fonts reach the
 * context only when a drawing call needs them, so a property change shows after the next draw.
 * Within a case the steps build on each other: later pixel checks rely on what earlier calls
 * painted or left alone.
 */
#include "platform/ui/Graphics.h"
#include "platform/win/Text.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// A canvas over a 32-bit bitmap filled white.
class CanvasTest : public ::testing::Test {
protected:
    CanvasTest() {
        // Four bytes per pixel; the ScanLine arithmetic in the first test (column 50 at byte 200)
        // depends on this format.
        bitmap.SetPixelFormat(pf32bit);
        bitmap.SetSize(60, 40);
        // Fetched once and used for the whole test, even after the bitmap is resized, so the
        // bitmap has to keep the same canvas object throughout.
        canvas = bitmap.Canvas();
    }
    // Asks the canvas for its handle on each call, so after a resize it reads the new surface and
    // not a context that is gone. The result is a COLORREF with red in the low byte.
    COLORREF At(int x, int y) { return GetPixel(canvas->Handle(), x, y); }
    // Reports what the context holds at this moment. Compared with the handle of the canvas's pen,
    // brush or font, it tells whether that object has been selected yet.
    HGDIOBJ Selected(UINT kind) { return GetCurrentObject(canvas->Handle(), kind); }

    TBitmap bitmap;
    TCanvas* canvas;
};

TEST_F(CanvasTest, DrawingReachesTheBitmapPixels) {
    EXPECT_EQ(At(59, 39), RGB(255, 255, 255)) << "a new bitmap takes the brush colour";

    // A system colour on purpose: the fill below must come out as the resolved grey 192, 192, 192.
    canvas->Brush()->SetColor(clBtnFace);
    canvas->Pen()->SetColor(clBlue);
    canvas->Rectangle(10, 10, 20, 20);
    // The rectangle covers 10 to 19 both ways. The one-pixel pen takes columns and rows 10 and 19,
    // and the brush fills 11 to 18.
    EXPECT_EQ(At(10, 10), RGB(0, 0, 255));
    EXPECT_EQ(At(19, 15), RGB(0, 0, 255));
    EXPECT_EQ(At(15, 15), RGB(192, 192, 192));
    EXPECT_EQ(At(20, 15), RGB(255, 255, 255)) << "right edge is outside";

    canvas->Brush()->SetColor(clRed);
    // FillRect uses the brush without a pen outline and leaves out the right and bottom edges, so
    // 39,4 is the last red pixel.
    canvas->FillRect(Rect(30, 0, 40, 5));
    EXPECT_EQ(At(30, 0), RGB(255, 0, 0));
    EXPECT_EQ(At(39, 4), RGB(255, 0, 0));

    canvas->Pen()->SetColor(clGreen);
    canvas->MoveTo(0, 30);
    canvas->LineTo(10, 30);
    EXPECT_EQ(At(0, 30), RGB(0, 128, 0));
    EXPECT_EQ(At(9, 30), RGB(0, 128, 0));
    EXPECT_EQ(At(10, 30), RGB(255, 255, 255)) << "the end point is left out";
    EXPECT_EQ(canvas->PenPos(), Point(10, 30));

    // Written as a TColor and read back as one, then compared with raw memory: navy is 0, 0, 128,
    // so the blue byte that comes first holds 0x80.
    canvas->SetPixels(50, 35, clNavy);
    EXPECT_EQ(canvas->Pixels(50, 35), clNavy);
    // The same pixel through the bitmap's memory, blue-green-red.
    const Byte* row = static_cast<const Byte*>(bitmap.ScanLine(35)) + 50 * 4;
    EXPECT_EQ(row[0], 0x80);
    EXPECT_EQ(row[1], 0);
    EXPECT_EQ(row[2], 0);

    canvas->Brush()->SetColor(clYellow);
    // Without an outline the ellipse is pure brush colour. Its centre 50,20 is filled, while the
    // corner 40,10 of its bounding box lies outside the curve and stays white.
    canvas->Pen()->SetStyle(psClear);
    canvas->Ellipse(40, 10, 60, 30);
    EXPECT_EQ(At(50, 20), RGB(255, 255, 0));
    EXPECT_EQ(At(40, 10), RGB(255, 255, 255));
}

TEST_F(CanvasTest, ObjectsAreSelectedOnDemandAndGiveWayWhenTheyChange) {
    // Asking for the handle creates the context but selects nothing, hence a valid handle with no
    // valid pen.
    HDC dc = canvas->Handle();
    EXPECT_TRUE(canvas->State().Contains(csHandleValid));
    EXPECT_FALSE(canvas->State().Contains(csPenValid));

    canvas->Rectangle(0, 0, 5, 5);
    // Kept so that the test can later prove this very handle was destroyed.
    HPEN pen = canvas->Pen()->Handle();
    EXPECT_EQ(Selected(OBJ_PEN), pen);
    EXPECT_EQ(Selected(OBJ_BRUSH), canvas->Brush()->Handle());
    EXPECT_FALSE(canvas->State().Contains(csFontValid)) << "shapes do not need the font";

    // A changed pen is taken out before its handle goes, and the new one comes with the next call.
    canvas->Pen()->SetWidth(2);
    EXPECT_FALSE(canvas->State().Contains(csPenValid));
    // GDI does not delete an object while it is selected, so the stock pen has to take its place
    // before the old handle can go.
    EXPECT_EQ(Selected(OBJ_PEN), GetStockObject(BLACK_PEN));
    canvas->LineTo(10, 10);
    EXPECT_NE(canvas->Pen()->Handle(), pen);
    // GetObjectType returns 0 for a handle that no longer names an object, so the old pen was
    // deleted and did not leak.
    EXPECT_EQ(GetObjectType(pen), 0u);
    EXPECT_EQ(Selected(OBJ_PEN), canvas->Pen()->Handle());

    canvas->Font()->SetColor(clMaroon);
    canvas->TextOut(0, 0, u"x");
    EXPECT_EQ(Selected(OBJ_FONT), canvas->Font()->Handle());
    EXPECT_EQ(GetTextColor(dc), RGB(128, 0, 0));
    // The same rule as for the pen: changing the font puts the stock font back at once, before any
    // further text is drawn.
    canvas->Font()->SetSize(14);
    EXPECT_EQ(Selected(OBJ_FONT), GetStockFont(SYSTEM_FONT));

    // Pen mode and brush style reach the DC's raster operation and background mode.
    canvas->Pen()->SetMode(pmXor);
    canvas->Brush()->SetStyle(bsClear);
    canvas->LineTo(20, 10);
    EXPECT_EQ(GetROP2(dc), R2_XORPEN);
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    // Giving the clear brush a colour is enough to make it paint again, and the next fill switches
    // the background mode back to opaque.
    canvas->Brush()->SetColor(clWhite);
    canvas->FillRect(Rect(0, 0, 1, 1));
    EXPECT_EQ(GetBkMode(dc), OPAQUE);

    // Refresh swaps in the stock objects but keeps the context, so the handle flag is the one
    // state left and the next draw selects everything anew.
    canvas->Refresh();
    EXPECT_EQ(Selected(OBJ_PEN), GetStockObject(BLACK_PEN));
    EXPECT_EQ(Selected(OBJ_BRUSH), GetStockObject(HOLLOW_BRUSH));
    EXPECT_EQ(canvas->State(), TCanvasStates{csHandleValid});
}

TEST_F(CanvasTest, XorPenDrawnTwiceLeavesThePixelsAsTheyWere) {
    // White XOR white gives black, and black XOR white gives white again. The second line must
    // start from the same point, because LineTo left the pen position at 20,5.
    canvas->Pen()->SetMode(pmXor);
    canvas->Pen()->SetColor(clWhite);
    canvas->MoveTo(0, 5);
    canvas->LineTo(20, 5);
    EXPECT_EQ(At(5, 5), RGB(0, 0, 0));
    canvas->MoveTo(0, 5);
    canvas->LineTo(20, 5);
    EXPECT_EQ(At(5, 5), RGB(255, 255, 255));
}

TEST_F(CanvasTest, TextUsesFontColourAndBrushBackground) {
    canvas->Font()->SetColor(clBlack);
    canvas->Font()->SetSize(14);
    TSize extent = canvas->TextExtent(u"Hg");
    EXPECT_GT(extent.cx, 0);
    EXPECT_GT(extent.cy, 10);
    EXPECT_EQ(canvas->TextWidth(u"Hg"), extent.cx);
    EXPECT_EQ(canvas->TextHeight(u"Hg"), extent.cy);

    // Counts the pixels of exactly one colour; right and bottom are exclusive, as in the drawing
    // calls. The checks ask for more than five and not for an exact number, since the glyph shapes
    // depend on the installed font.
    auto count = [&](COLORREF color, TRect r) {
        int n = 0;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x) n += At(x, y) == color;
        return n;
    };
    // Bounds takes a position and a size, so this box is the measured extent of the text moved to
    // where it is drawn.
    TRect box = Bounds(2, 2, extent.cx, extent.cy);
    canvas->Brush()->SetColor(clAqua);
    canvas->TextOut(2, 2, u"Hg");
    EXPECT_GT(count(RGB(0, 0, 0), box), 5);
    EXPECT_GT(count(RGB(0, 255, 255), box), 5) << "opaque background in the brush colour";
    // TextOut leaves the pen at the right end of the text, at the same height, so that a following
    // call can carry on from there.
    EXPECT_EQ(canvas->PenPos(), Point(2 + extent.cx, 2));

    TRect clear = Bounds(32, 2, extent.cx, extent.cy);
    canvas->Brush()->SetStyle(bsClear);
    canvas->TextOut(32, 2, u"Hg");
    EXPECT_GT(count(RGB(0, 0, 0), clear), 5);
    EXPECT_EQ(count(RGB(0, 255, 255), clear), 0) << "a clear brush leaves the background";

    // TextRect clips to its rectangle.
    canvas->Brush()->SetColor(clWhite);
    // Wipes out the earlier text; its black pixels would otherwise be counted in the clipping
    // checks below.
    canvas->FillRect(Rect(0, 0, 60, 40));
    // The rectangle is four pixels wide, far less than four letters need. Black has to appear in
    // columns 30 to 33 and nowhere from 34 on.
    canvas->TextRect(Rect(30, 0, 34, 40), 30, 2, u"HHHH");
    EXPECT_GT(count(RGB(0, 0, 0), Rect(30, 0, 34, 40)), 0);
    EXPECT_EQ(count(RGB(0, 0, 0), Rect(34, 0, 60, 40)), 0);
}

TEST_F(CanvasTest, EveryDrawingCallIsBracketedByChangingAndChanged) {
    std::vector<std::string> events;
    canvas->SetOnChanging([&](TObject*) { events.push_back("changing"); });
    canvas->SetOnChange([&](TObject*) { events.push_back("change"); });
    canvas->FillRect(Rect(0, 0, 2, 2));
    canvas->TextExtent(u"a");  // measuring changes nothing
    canvas->MoveTo(1, 1);
    // Exactly one pair, in this order: the fill raises both events, and neither measuring nor
    // moving the pen adds one.
    EXPECT_EQ(events, (std::vector<std::string>{"changing", "change"}));
}

TEST_F(CanvasTest, BitmapDrawingNotifiesTheBitmap) {
    int changes = 0;
    bitmap.SetOnChange([&](TObject*) { ++changes; });
    canvas->FillRect(Rect(0, 0, 2, 2));
    EXPECT_EQ(changes, 1);
    // Resizing replaces the surface: the canvas gets a new context on its next use.
    HDC before = canvas->Handle();
    bitmap.SetSize(10, 10);
    // The context is dropped by the resize itself and not at the next draw, and the check after it
    // shows that the old handle is really gone.
    EXPECT_FALSE(canvas->HandleAllocated());
    EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(before)), 0u);
    canvas->Brush()->SetColor(clRed);
    canvas->FillRect(Rect(0, 0, 10, 10));
    EXPECT_EQ(At(9, 9), RGB(255, 0, 0));
    // The clip rectangle follows the new size, so the fill reached the last pixel, 9,9.
    EXPECT_EQ(canvas->ClipRect(), Rect(0, 0, 10, 10));
}

TEST(CanvasHandleTest, ACanvasWithoutContextRefusesToDraw) {
    // No bitmap stands behind this canvas and no handle was set, so it has nothing to draw on and
    // must throw instead of drawing nowhere.
    TCanvas canvas;
    EXPECT_FALSE(canvas.HandleAllocated());
    try {
        canvas.Rectangle(0, 0, 1, 1);
        FAIL() << "no exception";
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), u"Canvas does not allow drawing");
    }
}

TEST(CanvasHandleTest, AGivenContextIsGivenBackWithStockObjects) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP surface = CreateCompatibleBitmap(dc, 8, 8);
    SelectObject(dc, surface);
    // Counted after the context and its surface exist, so any difference at the end comes from the
    // canvas's own font, pen and brush.
    std::size_t objects = GdiObjectCount();
    {
        // The inner scope ends the canvas while the context lives on; its destructor has to put
        // the stock objects back and must not delete a context it was given.
        TCanvas canvas;
        canvas.SetHandle(dc);
        canvas.Brush()->SetColor(clRed);
        canvas.Rectangle(0, 0, 4, 4);
        canvas.TextOut(0, 0, u"a");
        EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), canvas.Brush()->Handle());
    }
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(HOLLOW_BRUSH));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), GetStockFont(SYSTEM_FONT));
    EXPECT_EQ(GetPixel(dc, 2, 2), RGB(255, 0, 0));
    EXPECT_EQ(GdiObjectCount(), objects) << "font, pen and brush handles went with the canvas";
    // The context goes first, because the surface is still selected into it and could not be
    // deleted before.
    DeleteDC(dc);
    DeleteObject(surface);
}

TEST(CanvasLockTest, LocksNestAndKeepOtherThreadsOut) {
    TCanvas canvas;
    canvas.Lock();
    canvas.Lock();
    EXPECT_EQ(canvas.LockCount(), 2);
    // Starts as true so that the false checked below can only come from TryLock having run in the
    // other thread.
    bool otherGotIt = true;
    std::thread([&] { otherGotIt = canvas.TryLock(); }).join();
    EXPECT_FALSE(otherGotIt);
    EXPECT_FALSE(canvas.TryLock()) << "TryLock takes only a free canvas";
    canvas.Unlock();
    EXPECT_EQ(canvas.LockCount(), 1);
    canvas.Unlock();
    EXPECT_EQ(canvas.LockCount(), 0);
    // An unlock without a matching lock throws and does not take the count below zero.
    EXPECT_THROW(canvas.Unlock(), EInvalidOperation);
    // Locked again so that the other thread's Unlock fails because of who holds the lock and not
    // because the count is zero.
    canvas.Lock();
    bool refused = false;
    std::thread([&] {
        // Caught inside the thread, since an exception that leaves a thread function ends the
        // whole program.
        try {
            canvas.Unlock();
        } catch (const EInvalidOperation& e) {
            refused = e.Message() == u"Canvas is not locked";
        }
    }).join();
    EXPECT_TRUE(refused) << "only the holder unlocks";
    canvas.Unlock();

    std::thread([&] {
        otherGotIt = canvas.TryLock();
        // The thread that took the lock must also release it, as the step above has shown.
        if (otherGotIt) canvas.Unlock();
    }).join();
    EXPECT_TRUE(otherGotIt);
    EXPECT_EQ(canvas.LockCount(), 0);
}

TEST_F(CanvasTest, CopyRectAndDrawCopyPixelsWithTheCopyMode) {
    TBitmap source(4, 4);
    source.Canvas()->Brush()->SetColor(clRed);
    source.Canvas()->FillRect(Rect(0, 0, 4, 4));
    source.Canvas()->SetPixels(0, 0, clBlue);

    // The 4 x 4 source covers 10 to 13, so 13,13 is its last pixel and 14,14 is untouched.
    canvas->Draw(10, 10, &source);
    EXPECT_EQ(At(10, 10), RGB(0, 0, 255));
    EXPECT_EQ(At(13, 13), RGB(255, 0, 0));
    EXPECT_EQ(At(14, 14), RGB(255, 255, 255));

    // Twice the size: source pixel 0,0 becomes the block 20 to 21 by 0 to 1.
    canvas->StretchDraw(Rect(20, 0, 28, 8), &source);
    EXPECT_EQ(At(21, 1), RGB(0, 0, 255)) << "the corner pixel doubled";
    EXPECT_EQ(At(27, 7), RGB(255, 0, 0));

    // This mode writes the inverted source: blue 0, 0, 255 arrives as 255, 255, 0 and red as 0,
    // 255, 255.
    canvas->SetCopyMode(cmNotSrcCopy);
    canvas->CopyRect(Rect(40, 0, 44, 4), source.Canvas(), Rect(0, 0, 4, 4));
    EXPECT_EQ(At(40, 0), RGB(255, 255, 0));
    EXPECT_EQ(At(43, 3), RGB(0, 255, 255));

    // Neither a null graphic nor a bitmap of size zero may throw; reaching the end of the test is
    // the check.
    canvas->Draw(0, 0, nullptr);  // nothing to draw
    TBitmap empty;
    canvas->Draw(0, 0, &empty);
}

TEST_F(CanvasTest, TransparentBitmapsLeaveTheirKeyColourOut) {
    TBitmap glyph(4, 4);
    glyph.Canvas()->Brush()->SetColor(clFuchsia);
    glyph.Canvas()->FillRect(Rect(0, 0, 4, 4));
    glyph.Canvas()->SetPixels(1, 1, clBlack);
    EXPECT_EQ(glyph.TransparentColor(), clFuchsia) << "auto: the bottom-left pixel";
    glyph.SetTransparent(true);
    // The fuchsia pixels are skipped and the white canvas shows; the black one at 1,1 is copied.
    canvas->Draw(0, 0, &glyph);
    EXPECT_EQ(At(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(At(1, 1), RGB(0, 0, 0));

    // Naming a colour switches the mode to fixed by itself. The roles now swap: fuchsia is painted
    // and black is left out.
    glyph.SetTransparentColor(clBlack);
    EXPECT_EQ(glyph.TransparentMode(), tmFixed);
    canvas->Draw(10, 0, &glyph);
    EXPECT_EQ(At(10, 0), RGB(255, 0, 255));
    EXPECT_EQ(At(11, 1), RGB(255, 255, 255));
    // Back in automatic mode the colour is read from the pixel again, and the black set before is
    // forgotten.
    glyph.SetTransparentMode(tmAuto);
    EXPECT_EQ(glyph.TransparentColor(), clFuchsia);
}

TEST_F(CanvasTest, OpacityBlendsAndBrushCopyShowsTheBrushThroughTheKeyColour) {
    canvas->Brush()->SetColor(clBlack);
    canvas->FillRect(Rect(0, 0, 60, 40));
    TBitmap glyph(2, 1);
    glyph.Canvas()->Brush()->SetColor(clWhite);
    glyph.Canvas()->FillRect(Rect(0, 0, 2, 1));
    glyph.Canvas()->SetPixels(1, 0, clRed);
    struct Case {
        Byte opacity;
        COLORREF white;
    } cases[] = {{255, RGB(255, 255, 255)}, {0, RGB(0, 0, 0)}, {128, RGB(128, 128, 128)}};
    int x = 0;
    for (const auto& c : cases) {
        // Over black, white at opacity 128 gives 255 * 128 / 255 = 128. One step of tolerance
        // allows for rounding. The glyph is two pixels wide and x advances by four, so the three
        // draws do not touch.
        canvas->Draw(x, 0, &glyph, c.opacity);
        EXPECT_NEAR(GetRValue(At(x, 0)), GetRValue(c.white), 1) << int(c.opacity);
        EXPECT_NEAR(GetGValue(At(x, 0)), GetGValue(c.white), 1) << int(c.opacity);
        x += 4;
    }
    // With a transparent colour the key stays out at any opacity.
    glyph.SetTransparent(true);
    glyph.SetTransparentColor(clRed);
    canvas->Draw(20, 0, &glyph, 128);
    EXPECT_EQ(At(21, 0), RGB(0, 0, 0));

    canvas->Brush()->SetColor(clLime);
    // The 2 x 1 glyph is stretched to 4 x 2: the white pixel fills columns 30 and 31, and the red
    // key pixel becomes columns 32 and 33, where lime appears instead.
    canvas->BrushCopy(Rect(30, 0, 34, 2), &glyph, Rect(0, 0, 2, 1), clRed);
    EXPECT_EQ(At(30, 0), RGB(255, 255, 255));
    EXPECT_EQ(At(31, 1), RGB(255, 255, 255));
    EXPECT_EQ(At(32, 0), RGB(0, 255, 0)) << "the brush shows through the key colour";
    EXPECT_EQ(At(33, 1), RGB(0, 255, 0));
}

TEST_F(CanvasTest, BrushBitmapTilesItsPattern) {
    TBitmap pattern(2, 2);
    pattern.Canvas()->Brush()->SetColor(clBlack);
    pattern.Canvas()->FillRect(Rect(0, 0, 2, 2));
    pattern.Canvas()->SetPixels(0, 0, clWhite);
    pattern.Canvas()->SetPixels(1, 1, clWhite);
    canvas->Brush()->SetBitmap(&pattern);
    pattern.SetSize(0, 0);  // the brush keeps its own copy
    canvas->FillRect(Rect(0, 0, 6, 6));
    // The pattern is a checkerboard repeated every two pixels from 0,0. So 4,4 repeats pattern
    // pixel 0,0, which is white, and 5,4 repeats 1,0, which is black.
    EXPECT_EQ(At(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(At(1, 0), RGB(0, 0, 0));
    EXPECT_EQ(At(4, 4), RGB(255, 255, 255));
    EXPECT_EQ(At(5, 4), RGB(0, 0, 0));
    // Taking the bitmap away turns the brush back into a plain coloured one; otherwise 1,0 would
    // still show the pattern.
    canvas->Brush()->SetBitmap(nullptr);
    canvas->Brush()->SetColor(clRed);
    canvas->FillRect(Rect(0, 0, 6, 6));
    EXPECT_EQ(At(1, 0), RGB(255, 0, 0));
}

}  // namespace

namespace {

TEST_F(CanvasTest, FloodFillPaintsWithTheBrushByBorderOrSurface) {
    // A blue outline around (10,10)-(20,20) with a red pixel inside it.
    canvas->Pen()->SetColor(clBlue);
    // A hollow brush keeps the inside of the outline white, which the surface fill below needs as
    // its search colour.
    canvas->Brush()->SetStyle(bsClear);
    canvas->Rectangle(10, 10, 20, 20);
    canvas->SetPixels(15, 15, clRed);

    canvas->Brush()->SetColor(clLime);
    // Spreads over connected pixels of the given colour. It starts at 12,12 and reaches 18,18, the
    // last pixel inside the outline at 19.
    canvas->FloodFill(12, 12, clWhite, fsSurface);
    EXPECT_EQ(At(12, 12), RGB(0, 255, 0));
    EXPECT_EQ(At(18, 18), RGB(0, 255, 0));
    EXPECT_EQ(At(15, 15), RGB(255, 0, 0)) << "a surface fill leaves other colours";
    EXPECT_EQ(At(10, 15), RGB(0, 0, 255)) << "nor the outline";
    EXPECT_EQ(At(5, 5), RGB(255, 255, 255)) << "nor what lies outside";

    canvas->Brush()->SetColor(clYellow);
    // Here the colour names the border: the fill runs over lime and red alike and stops at blue.
    canvas->FloodFill(12, 12, clBlue, fsBorder);
    EXPECT_EQ(At(15, 15), RGB(255, 255, 0)) << "a border fill takes every colour up to the border";
    EXPECT_EQ(At(19, 19), RGB(0, 0, 255));
    EXPECT_EQ(At(5, 5), RGB(255, 255, 255));

    // System colours are resolved before the search.
    canvas->Brush()->SetColor(clBtnFace);
    // clWindow has to resolve to white to match the background. The fill starts at 0,0 and flows
    // round the outline to the far corner 59,39.
    canvas->FloodFill(0, 0, clWindow, fsSurface);
    EXPECT_EQ(At(0, 0), RGB(192, 192, 192));
    EXPECT_EQ(At(59, 39), RGB(192, 192, 192));
    EXPECT_EQ(At(15, 15), RGB(255, 255, 0)) << "the enclosed area is not reached";
}

}  // namespace
