/*
 * These tests cover what depends on the screen, on windows and on device contexts: scaling by
 * resolution, descriptions of GDI objects, update regions, cursor extents, image list links, the
 * painting of a parent's picture behind a control, and the shared paint canvas. The parent image
 * tests use controls that fill themselves with known colours and count their paints, so a pixel
 * tells who drew it and a counter tells whether a control was painted at all. Resolution, current
 * cursor and the started graphics unit belong to the whole process; a test that changes one of
 * them puts it back at its end.
 */
#include "controls/core/cxGraphics.h"
#include "controls/core/cxImageList.h"

#include "platform/ui/Forms.h"
#include "platform/win/Cursors.h"
#include "platform/win/GdiBlt.h"
#include "platform/win/GdiBrush.h"
#include "platform/win/Text.h"
#include "platform/win/Paint.h"
#include "platform/win/SysMetrics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// A control that fills its client with one colour, or hands its painting to a callback.
class TPaintedControl : public TCustomControl {
public:
    TPaintedControl(TComponent* AOwner, TColor AColor) : TCustomControl(AOwner), color(AColor) {}
    TColor color;
    Integer paints = 0;
    std::function<void(TPaintedControl*)> onPaint;

protected:
    void Paint() override {
        // Counted before the callback runs, so a paint that starts another one from inside is
        // included. A callback replaces the fill completely and must draw the colour itself if a
        // test wants to see it.
        ++paints;
        if (onPaint) {
            onPaint(this);
            return;
        }
        Canvas()->Brush()->SetColor(color);
        Canvas()->FillRect(ClientRect());
    }
};

// A parent that paints its left half red and its right half blue.
class THalvesControl : public TPaintedControl {
public:
    explicit THalvesControl(TComponent* AOwner) : TPaintedControl(AOwner, clRed) {}

protected:
    // Replaces the inherited painting altogether: onPaint is not called here and the colour given
    // to the constructor is not used. At a width of 100, red covers x 0 to 49 and blue 50 to 99.
    void Paint() override {
        ++paints;
        const TRect r = ClientRect();
        Canvas()->Brush()->SetColor(clRed);
        Canvas()->FillRect(Rect(0, 0, r.Right / 2, r.Bottom));
        Canvas()->Brush()->SetColor(clBlue);
        Canvas()->FillRect(Rect(r.Right / 2, 0, r.Right, r.Bottom));
    }
};

// The graphics unit again from the start, reading the screen afresh.
void RestartGraphicsUnit() {
    // The order matters: start-up is when the resolution is read, so a running unit has to be
    // stopped first. Between the two calls GetPaintCanvas returns null.
    cxGraphicsFinalization();
    cxGraphicsInitialization();
}

}  // namespace

TEST(cxScreen, ScalingFollowsTheScreenResolutionReadAtStartUp) {
    // The factor is dpi / 96 and halves round up: at 120 dpi 10 becomes 12.5 and then 13, and 30
    // becomes 37.5 and then 38. Edges are scaled one by one, not as origin plus size.
    struct Case {
        int dpi;
        Integer sixteen;
        TRect rect;
    } cases[] = {{96, 16, {10, 20, 30, 40}}, {120, 20, {13, 25, 38, 50}}, {144, 24, {15, 30, 45, 60}}};
    for (const auto& c : cases) {
        // Set before the restart; done the other way round, the unit would keep the previous
        // resolution.
        SetDisplayPixelsPerInchForTest(c.dpi);
        RestartGraphicsUnit();
        EXPECT_EQ(GetScreenDPI(), c.dpi);
        EXPECT_EQ(GetScreenResolution(), (TSize{c.dpi, c.dpi}));
        EXPECT_EQ(ScaleByCurrentDPI(16), c.sixteen) << c.dpi;
        EXPECT_EQ(ScaleRectByCurrentDPI(TRect{10, 20, 30, 40}), c.rect) << c.dpi;
    }
    // Zero takes the test value away, and the restart makes the unit read the display again, so
    // later tests do not inherit 144 dpi.
    SetDisplayPixelsPerInchForTest(0);
    RestartGraphicsUnit();
    EXPECT_EQ(ScaleByCurrentDPI(16), 16);
}

TEST(cxScreen, DrawingObjectsDescribeThemselves) {
    HBITMAP bitmap = CreateBitmap(7, 5, 1, 32, nullptr);
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    HPEN pen = CreatePen(PS_DASH, 1, RGB(4, 5, 6));
    LOGFONT lf{};
    lf.lfHeight = -13;
    HFONT font = CreateFontIndirect(&lf);
    BITMAP b;
    LOGBRUSH lb;
    LOGPEN lp;
    LOGFONTW lfw;
    // Stops the test on failure, because the structures are not initialised and their fields would
    // mean nothing.
    ASSERT_TRUE(ReadBitmapDescription(bitmap, b));
    EXPECT_EQ(b.bmWidth, 7);
    ASSERT_TRUE(ReadBrushDescription(brush, lb));
    EXPECT_EQ(lb.lbColor, RGB(1, 2, 3));
    ASSERT_TRUE(ReadPenDescription(pen, lp));
    EXPECT_EQ(lp.lopnStyle, UINT(PS_DASH));
    ASSERT_TRUE(ReadFontDescription(font, lfw));
    EXPECT_EQ(lfw.lfHeight, -13);
    // None of these objects was selected into a device context, so they can be deleted directly.
    for (HGDIOBJ o : {HGDIOBJ(bitmap), HGDIOBJ(brush), HGDIOBJ(pen), HGDIOBJ(font)}) DeleteObject(o);
    EXPECT_FALSE(ReadBitmapDescription(bitmap, b)) << "deleted";
    EXPECT_FALSE(ReadBrushDescription(nullptr, lb));
    // This handle is wrong twice over: it names a brush, not a font, and it has already been
    // deleted.
    EXPECT_FALSE(ReadFontDescription(HFONT(brush), lfw));
    EXPECT_TRUE(IsComCtl6Available());
}

TEST(cxScreen, WindowsTheirChildrenFramesAndInvalidation) {
    // The form owns the controls created below and frees them with itself, so they are held by
    // plain pointers.
    std::unique_ptr<TForm> form(new TForm(nullptr));
    form->SetBorderStyle(bsNone);
    form->SetBounds(0, 0, 100, 80);
    auto* framed = new TPaintedControl(form.get(), clRed);
    framed->SetParent(form.get());
    framed->SetBounds(0, 0, 40, 40);
    auto* plain = new TPaintedControl(form.get(), clRed);
    plain->SetParent(form.get());
    plain->SetBounds(50, 0, 40, 40);
    auto* grandchild = new TPaintedControl(form.get(), clRed);
    grandchild->SetParent(plain);
    form->Show();
    SetWindowLong(framed->Handle(), GWL_EXSTYLE, GetWindowLong(framed->Handle(), GWL_EXSTYLE) | WS_EX_CLIENTEDGE);
    // A changed frame style takes effect when the window recalculates its client area, which
    // SWP_FRAMECHANGED forces. The other flags keep position, size and order as they are.
    SetWindowPos(framed->Handle(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    EXPECT_TRUE(HasNonClientArea(framed->Handle()));
    EXPECT_FALSE(HasNonClientArea(plain->Handle()));

    TList children;
    // The list receives window handles, not control objects, which is why IndexOf is given
    // Handle().
    ListChildWindows(form->Handle(), &children);
    EXPECT_EQ(children.Count(), 2) << "direct children only";
    EXPECT_NE(children.IndexOf(plain->Handle()), -1);
    EXPECT_EQ(children.IndexOf(grandchild->Handle()), -1);

    // Showing the form leaves areas waiting to be painted. They are cleared first, since
    // GetUpdateRect returns the bounds of everything pending and not just of the last request.
    ValidateRect(plain->Handle(), nullptr);
    InvalidateWindowRect(plain->Handle(), Rect(2, 3, 10, 12));
    TRect update;
    EXPECT_TRUE(GetUpdateRect(plain->Handle(), &update, FALSE));
    EXPECT_EQ(update, Rect(2, 3, 10, 12));
    // No validation is needed before this one, because the whole window includes the smaller
    // rectangle still pending. The next step asks for less than the whole, so it has to validate
    // first.
    InvalidateWholeWindow(plain->Handle());
    GetUpdateRect(plain->Handle(), &update, FALSE);
    EXPECT_EQ(update, Rect(0, 0, 40, 40));
    ValidateRect(plain->Handle(), nullptr);
    RedrawWindowArea(plain->Handle(), Rect(1, 1, 5, 5), true);
    GetUpdateRect(plain->Handle(), &update, FALSE);
    EXPECT_EQ(update, Rect(1, 1, 5, 5));
}

// The extent below the hot spot comes from the AND mask; a cursor whose AND mask is all
// transparent falls back to the half before it, and a mask lower than it is wide keeps the scan
// inside the bytes read.
TEST(cxScreen, CursorExtentsFromTheirMasks) {
    // The extent is the last marked row plus one, less the hot spot. In the first case row 11
    // gives 12 - 1 = 11, in the second row 9 gives 10 - 2 = 8, in the last row 5 gives 6 - 0 = 6.
    // In the third there is no full half before the AND part, so the mark in row 2 does not count
    // and the full 32 is expected.
    struct Case {
        const char* what;
        int width, height;
        std::vector<int> opaqueRows;  // rows with a cleared (opaque) first byte
        std::vector<int> markedRows;  // rows whose first byte is not 0 (the colour half)
        DWORD hotY;
        TSize expected;
    } cases[] = {
        {"AND part decides", 32, 32, {0, 11}, {}, 1, {32, 11}},
        {"all transparent: colour half", 32, 64, {}, {2, 9}, 2, {32, 8}},
        {"all transparent, not twice as high", 32, 40, {}, {2}, 0, {32, 32}},
        {"lower than wide", 32, 8, {5}, {}, 0, {32, 6}},
    };
    for (const auto& c : cases) {
        // Bits per row rounded up to a multiple of 32, then turned into bytes: a width of 32 gives
        // 4.
        const int rowSize = ((c.width + 31) & ~31) / 8;
        std::vector<Byte> rows(std::size_t(rowSize * c.height), 0);
        // The last `width` rows (or all of a lower mask) are the AND part.
        const int andStart = std::max(0, c.height - c.width);
        // A set AND bit means transparent, so this part starts out with nothing visible. It begins
        // at row 0, 32, 8 and 0 in the four cases.
        for (int y = andStart; y < c.height; ++y)
            for (int i = 0; i < rowSize; ++i) rows[std::size_t(y * rowSize + i)] = 0xFF;
        // Opaque rows are counted from the start of the AND part, marked rows from the top of the
        // bitmap. 0x0F clears the four leftmost pixels, 0x80 sets the leftmost one.
        for (int y : c.opaqueRows) rows[std::size_t((andStart + y) * rowSize)] = 0x0F;
        for (int y : c.markedRows) rows[std::size_t(y * rowSize)] = 0x80;
        HBITMAP mask = CreateBitmap(c.width, c.height, 1, 1, rows.data());
        ICONINFO info{FALSE, 0, c.hotY, mask, nullptr};
        HCURSOR cursor = CreateIconIndirect(&info);
        // CreateIconIndirect makes its own copy of the mask, so ours can go at once, even if the
        // creation failed.
        DeleteObject(mask);
        ASSERT_NE(cursor, nullptr) << c.what;
        HCURSOR previous = SetCursor(cursor);
        EXPECT_EQ(GetCursorExtent(), c.expected) << c.what;
        // The previous cursor goes back first, because a cursor must not be destroyed while it is
        // in use.
        SetCursor(previous);
        DestroyIcon(cursor);
    }
    // The standard I-beam: 17 rows from the top, its hot spot at row 8.
    HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_IBEAM));
    EXPECT_EQ(GetCursorExtent(), (TSize{32, 9}));
    SetCursor(nullptr);
    // With no cursor set there is no mask to measure, and the system's cursor size is the answer.
    EXPECT_EQ(GetCursorExtent(), (TSize{GetSystemMetrics(SM_CXCURSOR), GetSystemMetrics(SM_CYCURSOR)}));
    SetCursor(previous);
}

TEST(cxScreen, ImageListLinksMoveBetweenLists) {
    TcxImageList first(nullptr), second(nullptr);
    TComponent owner(nullptr);
    TChangeLink link;
    Integer changes = 0;
    link.SetOnChange([&](TObject*) { ++changes; });
    TCustomImageList* field = nullptr;

    // Linking updates the field and calls the link's handler once by itself, so the owner of the
    // field hears about the new list without any change inside it.
    SetImageListLink(&first, field, &link, &owner);
    EXPECT_EQ(field, &first);
    EXPECT_EQ(changes, 1);
    SetImageListLink(&first, field, &link, &owner);
    EXPECT_EQ(changes, 1) << "the same list: nothing";
    SetImageListLink(&second, field, &link, &owner);
    EXPECT_EQ(link.Sender(), &second);
    EXPECT_EQ(changes, 2);
    first.Clear();
    EXPECT_EQ(changes, 2) << "the old list no longer reaches the link";
    // The list is empty, yet Clear still notifies, which makes it a handy way to see whom a list
    // reaches.
    second.Clear();
    EXPECT_EQ(changes, 3);
    SetImageListLink(nullptr, field, &link, &owner);
    EXPECT_EQ(field, nullptr);
    EXPECT_EQ(changes, 4) << "cleared, and still told";

    Integer a = 1, b = 2;
    SwapIntegers(a, b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
}

// ---- Parent images

class cxParentImage : public ::testing::Test {
protected:
    void SetUp() override {
        form = new TForm(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, 120, 60);
        // The control covers x 40 to 59 and y 10 to 29 of this parent, so the meeting of the
        // halves at 50 is x 10 in the control. The sibling, from (55, 25), overlaps the control's
        // last five columns and rows, 15 to 19. It is created later and therefore starts out above
        // the control.
        parent = new THalvesControl(form);
        parent->SetParent(form);
        parent->SetBounds(0, 0, 100, 50);
        control = new TPaintedControl(form, clYellow);
        control->SetParent(parent);
        control->SetBounds(40, 10, 20, 20);
        sibling = new TPaintedControl(form, clLime);
        sibling->SetParent(parent);
        sibling->SetBounds(55, 25, 10, 10);
        form->Show();
        UpdateWindow(form->Handle());
        target.SetSize(20, 20);
        // No control here paints white, so a white pixel means nothing was drawn there. The brush
        // stays white afterwards, and the tests rely on that when they clear the target with
        // FillRect alone.
        target.Canvas()->Brush()->SetColor(clWhite);
        target.Canvas()->FillRect(Rect(0, 0, 20, 20));
    }
    // Freeing the form also frees the parent, the control and the sibling, which it owns.
    void TearDown() override { form->Free(); }
    TColor At(Integer x, Integer y) { return target.Canvas()->Pixels(x, y); }

    TForm* form = nullptr;
    THalvesControl* parent = nullptr;
    TPaintedControl* control = nullptr;
    TPaintedControl* sibling = nullptr;
    TcxBitmap32 target;
};

TEST_F(cxParentImage, TheParentsPixelsUnderTheControlLandInTheCanvas) {
    PaintParentImage(control, target.Canvas(), Rect(0, 0, 20, 20), false);
    // The control covers x 40..60 of the parent, whose halves meet at 50.
    EXPECT_EQ(At(0, 0), clRed);
    EXPECT_EQ(At(9, 19), clRed);
    EXPECT_EQ(At(10, 0), clBlue);
    EXPECT_EQ(At(19, 19), clBlue);
    EXPECT_EQ(At(17, 17), clBlue) << "without children the sibling is not drawn";
    TPoint origin;
    // For the parent to paint in its own coordinates the canvas has to be shifted by the control's
    // position; a shift left behind would displace whatever is drawn next.
    GetWindowOrgEx(target.Canvas()->Handle(), &origin);
    EXPECT_EQ(origin, (TPoint{0, 0}));

    // A part of the control only: R maps to the same part of the parent.
    target.Canvas()->FillRect(Rect(0, 0, 20, 20));
    // x 8 to 11 of the control is 48 to 51 of the parent, so the colours still change at 10 and
    // the result is not moved to the canvas's corner. The right edge, 12, is exclusive.
    PaintParentImage(control, target.Canvas(), Rect(8, 0, 12, 4), false);
    EXPECT_EQ(At(9, 1), clRed);
    EXPECT_EQ(At(10, 1), clBlue);
    EXPECT_EQ(At(12, 1), clWhite) << "nothing outside R";
}

TEST_F(cxParentImage, ChildrenArePaintedButNotTheControlItself) {
    const Integer controlPaints = control->paints;
    PaintParentImage(control, target.Canvas(), Rect(0, 0, 20, 20), true);
    // The sibling sits at (55, 25) of the parent: (15, 15) of the control.
    EXPECT_EQ(At(16, 16), clLime);
    EXPECT_EQ(At(14, 14), clBlue);
    EXPECT_EQ(At(5, 5), clRed);
    EXPECT_EQ(control->paints, controlPaints) << "the control being painted is skipped";
}

TEST_F(cxParentImage, AControlPaintingItsParentsImageDoesNotRecurse) {
    Integer nested = 0;
    control->onPaint = [&](TPaintedControl* self) {
        // Painting the parent again from inside the parent's painting does nothing.
        ++nested;
        // Ends a runaway recursion after a few rounds, so that a broken guard shows up as a failed
        // check below instead of an exhausted stack.
        if (nested > 3) return;
        PaintParentImage(self, self->Canvas(), self->ClientRect(), true);
    };
    const Integer parentPaints = parent->paints;
    // The sibling's place overlaps the control, so painting the parent with its children can reach
    // the control's callback, which asks for the same parent again. The parent's counter may rise
    // by one only.
    PaintParentImage(sibling, target.Canvas(), Rect(0, 0, 10, 10), true);
    EXPECT_LE(nested, 1);
    EXPECT_EQ(parent->paints, parentPaints + 1);
    // Neither call has a parent to paint: one has no control, the other a top-level form. The
    // counter must stay where the first call left it.
    PaintParentImage(nullptr, target.Canvas(), Rect(0, 0, 10, 10), true);
    PaintParentImage(form, target.Canvas(), Rect(0, 0, 10, 10), true);  // no parent
    EXPECT_EQ(parent->paints, parentPaints + 1);
}

// Beneath the control: the parent and the siblings lower in the order; one above it is not
// beneath; from a source point the canvas gets that part of the control's place.
TEST_F(cxParentImage, TheBackgroundUnderAControlHoldsTheParentAndTheSiblingsBelowIt) {
    struct TCase {
        const char* name;
        bool siblingBelow;
        bool paintSiblings;
        TColor siblingsCorner;  // at (16, 16): the sibling's place when drawn, else the parent's blue
    } const cases[] = {
        {"a sibling below", true, true, clLime},
        {"a sibling below, siblings not asked for", true, false, clBlue},
        {"a sibling above", false, true, clBlue},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The order is set anew in every case, as the previous case may have left it the other way
        // round.
        if (c.siblingBelow)
            control->BringToFront();
        else
            sibling->BringToFront();
        target.Canvas()->FillRect(Rect(0, 0, 20, 20));
        const Integer controlPaints = control->paints;
        PaintBackgroundUnderControl(control, target.Canvas(), Rect(0, 0, 20, 20), c.paintSiblings);
        EXPECT_EQ(At(5, 5), clRed);
        EXPECT_EQ(At(14, 14), clBlue);
        EXPECT_EQ(At(16, 16), c.siblingsCorner);
        EXPECT_EQ(control->paints, controlPaints) << "the control itself is not drawn";
    }
    // From a source point: the control's part from (8, 0), 4 pixels square, at the canvas's
    // (0, 0); the parent's halves meet at the control's x 10.
    target.Canvas()->FillRect(Rect(0, 0, 20, 20));
    // The source point is subtracted: control x 10 lands at canvas x 10 - 8 = 2. This differs from
    // PaintParentImage above, where the rectangle keeps its place.
    PaintBackgroundUnderControl(control, target.Canvas(), Rect(0, 0, 4, 4), true, TPoint{8, 0});
    EXPECT_EQ(At(1, 1), clRed);
    EXPECT_EQ(At(2, 1), clBlue);
    EXPECT_EQ(At(4, 1), clWhite) << "nothing outside R";
    // Without a parent, nothing.
    target.Canvas()->FillRect(Rect(0, 0, 20, 20));
    PaintBackgroundUnderControl(form, target.Canvas(), Rect(0, 0, 20, 20));
    EXPECT_EQ(At(5, 5), clWhite);
}

TEST_F(cxParentImage, AControlAskingForItsBackgroundWhileDrawingItGetsNothingTheSecondTime) {
    Integer nested = 0;
    TColor inner = clNone;
    sibling->onPaint = [&](TPaintedControl* self) {
        // Drawing the sibling beneath asks for the control's background again.
        if (++nested > 3) return;
        // A separate white bitmap for the nested request, so its outcome cannot be confused with
        // the outer drawing. Were the request carried out, (1, 1) would show the parent's red.
        TcxBitmap32 again(4, 4);
        again.Canvas()->Brush()->SetColor(clWhite);
        again.Canvas()->FillRect(Rect(0, 0, 4, 4));
        PaintBackgroundUnderControl(control, again.Canvas(), Rect(0, 0, 4, 4));
        inner = again.Canvas()->Pixels(1, 1);
        // The callback stands in for the normal fill, so it has to draw the sibling's lime itself;
        // the last check of the test depends on it.
        self->Canvas()->Brush()->SetColor(self->color);
        self->Canvas()->FillRect(self->ClientRect());
    };
    // Puts the sibling beneath the control; otherwise it would not be drawn and the callback would
    // not run.
    control->BringToFront();
    PaintBackgroundUnderControl(control, target.Canvas(), Rect(0, 0, 20, 20));
    ASSERT_GE(nested, 1) << "the sibling beneath was drawn";
    EXPECT_EQ(inner, clWhite) << "the nested call drew nothing";
    EXPECT_EQ(At(16, 16), clLime);
}

// ---- The shared paint canvas

TEST(cxPaintCanvas, NestedLevelsGiveBackWhatTheyBorrowed) {
    TcxPaintCanvas* canvas = GetPaintCanvas();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(GetPaintCanvas(), canvas) << "one shared canvas";
    TcxBitmap32 first(8, 8), second(8, 8);
    HDC dc = second.Canvas()->Handle();
    // The DC's own objects and modes, which the borrowed canvas takes over.
    LOGFONT lf{};
    lf.lfHeight = -17;
    lf.lfWeight = FW_BOLD;
    lf.lfItalic = 1;
    std::u16string face = u"DejaVu Sans";
    // No terminator is copied; the zero after the name comes from the cleared structure.
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    HFONT font = CreateFontIndirect(&lf);
    HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(1, 2, 3));
    HPEN pen = CreatePen(PS_DOT, 1, RGB(4, 5, 6));
    HGDIOBJ oldFont = SelectObject(dc, font), oldBrush = SelectObject(dc, hatch), oldPen = SelectObject(dc, pen);
    SetTextColor(dc, RGB(7, 8, 9));
    SetROP2(dc, R2_XORPEN);

    // The two levels differ in kind: the first is given a canvas and hands out that same one, the
    // second is given a bare device context and needs a canvas of its own around it.
    canvas->BeginPaint(first.Canvas());
    EXPECT_EQ(canvas->Canvas(), first.Canvas());
    canvas->BeginPaint(dc);
    EXPECT_EQ(canvas->Counter(), 2);
    TCanvas* own = canvas->Canvas();
    ASSERT_NE(own, first.Canvas());
    // The canvas must take its font, brush and pen from what is selected in the context: the text
    // colour becomes the font's colour, the cross hatch bsCross, the dotted pen psDot and the XOR
    // drawing mode pmXor.
    EXPECT_EQ(own->Font()->Height(), -17);
    EXPECT_TRUE(own->Font()->Style().Contains(fsBold));
    EXPECT_TRUE(own->Font()->Style().Contains(fsItalic));
    EXPECT_EQ(own->Font()->Name(), face);
    EXPECT_EQ(own->Font()->Color(), TColor(RGB(7, 8, 9)));
    EXPECT_EQ(own->Brush()->Style(), bsCross);
    EXPECT_EQ(own->Brush()->Color(), TColor(RGB(1, 2, 3)));
    EXPECT_EQ(own->Pen()->Style(), psDot);
    EXPECT_EQ(own->Pen()->Mode(), pmXor);
    // Drawing through the level changes the DC's state only until it ends.
    SetBkMode(own->Handle(), OPAQUE);
    // Changed on purpose to something other than XOR, so that the check after EndPaint can tell a
    // restored state from an untouched one.
    SetROP2(own->Handle(), R2_COPYPEN);
    canvas->EndPaint();
    EXPECT_EQ(GetROP2(dc), R2_XORPEN) << "the DC's state restored";
    EXPECT_EQ(canvas->Canvas(), first.Canvas());
    canvas->EndPaint();
    EXPECT_EQ(canvas->Canvas(), nullptr);
    // One call more than was begun must not take the counter below zero, or the next BeginPaint
    // would start from a wrong level.
    canvas->EndPaint();  // none open: nothing
    EXPECT_EQ(canvas->Counter(), 0);

    // The original objects go back in before the deletion, since GDI objects must not be deleted
    // while they are selected into a device context.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    for (HGDIOBJ o : {HGDIOBJ(font), HGDIOBJ(hatch), HGDIOBJ(pen)}) DeleteObject(o);
}

TEST(cxPaintCanvas, NoSharedCanvasesAreMadeOnceTheUnitHasStopped) {
    cxGraphicsFinalization();
    // A stopped unit must answer null and not create a canvas on demand, as nothing would be left
    // to free it.
    EXPECT_EQ(GetPaintCanvas(), nullptr);
    EXPECT_EQ(GetScreenCanvas(), nullptr);
    // Started again for the tests that follow, which expect a canvas from GetPaintCanvas.
    cxGraphicsInitialization();
    EXPECT_NE(GetPaintCanvas(), nullptr);
}
