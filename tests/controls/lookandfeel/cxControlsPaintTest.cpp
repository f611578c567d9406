// How the base control paints: the buffer on every control, erasing only into the buffer,
// the geometry under the border and the scroll bars, opaque graphic children, the empty
// paint and the border each painter draws (against a reference picture).

#include "ControlsTestSupport.h"

#include "tests/support/ReferenceImage.h"

#include <vector>

namespace {

// Shows a small control on a real form, makes it paint or erase, and compares message counts,
// rectangles and pixels with what is expected. The probe control answers the base class's virtual
// questions from plain fields, so a test sets a field and the next call sees it. Messages are
// counted in Dispatch and then passed on, so counting changes nothing. The counters run from
// construction, which is why the paint tests show the form first, zero the counters, force one
// paint and only then read them.
class TPaintControl : public TcxControl {
    QV_CLASS(TPaintControl, TcxControl)
    explicit TPaintControl(TComponent* AOwner) : TcxControl(AOwner) {}

    int bufferErases = 0, otherErases = 0, draws = 0, prints = 0;
    bool needsErase = false, doubleBuffered = true, hBar = false, vBar = false;

    bool IsHorzScrollBarVisible() override { return hBar; }
    bool IsVertScrollBarVisible() override { return vBar; }
    using TcxControl::ReadBorderSize;
    using TcxControl::FBounds;

protected:
    bool NeedsEraseBackground() override { return needsErase; }
    // The field can only switch buffering off; when it is true, the base class still has the last
    // word.
    bool IsDoubleBufferedPaint() override { return doubleBuffered && TcxControl::IsDoubleBufferedPaint(); }
    void DrawControl() override {
        ++draws;
        TcxControl::DrawControl();
    }
    void Dispatch(TMessage& Message) override {
        // An erase aimed at the buffer is recognised by both parameters carrying the same value.
        // An erase sent with LParam 0 and a real device context therefore counts as an other
        // erase.
        if (Message.Msg == WM_ERASEBKGND)
            ++(Message.WParam == static_cast<WPARAM>(Message.LParam) ? bufferErases : otherErases);
        if (Message.Msg == WM_PRINTCLIENT) ++prints;
        TcxControl::Dispatch(Message);
    }
};

class TOpaqueBox : public TGraphicControl {
    QV_CLASS(TOpaqueBox, TGraphicControl)
    explicit TOpaqueBox(TComponent* AOwner) : TGraphicControl(AOwner) {
        // csOpaque is a promise that the control fills its whole rectangle, which Paint keeps by
        // filling ClientRect. Without the flag the parent would have no reason to skip its own
        // painting.
        SetControlStyle(ControlStyle() + TControlStyle{csOpaque});
    }

protected:
    void Paint() override {
        Canvas()->Brush()->SetColor(clLime);
        Canvas()->FillRect(ClientRect());
    }
};

class cxControlPaintTest : public TControlsFormTest {
protected:
    // Reads the pixel back from the window's own device context, so it sees what has really been
    // painted, and releases the context before returning. Callers compare with ColorToRGB because
    // a TColor may be a system colour index rather than an RGB value.
    COLORREF PixelOf(TWinControl* c, TPoint client) {
        HDC dc = GetDC(c->Handle());
        COLORREF color = GetPixel(dc, client.X, client.Y);
        ReleaseDC(c->Handle(), dc);
        return color;
    }
};

TEST_F(cxControlPaintTest, EveryControlPaintsThroughABufferWithItsBackground) {
    ASSERT_TRUE(IsWin7OrLater);
    auto* c = Child<TPaintControl>(form, Bounds(10, 10, 100, 60));
    c->SetColor(clRed);
    EXPECT_FALSE(c->DoubleBuffered());
    ShowForm();
    c->Invalidate();
    // Zeroed after Invalidate and before Update, because Update paints synchronously and the
    // counts must cover exactly that one paint.
    c->bufferErases = c->otherErases = c->draws = 0;
    c->Update();
    EXPECT_EQ(c->bufferErases, 1) << "the background is drawn into the buffer";
    EXPECT_EQ(c->draws, 1);
    EXPECT_EQ(PixelOf(c, {50, 30}), static_cast<COLORREF>(ColorToRGB(clRed)));
    EXPECT_NE(PixelOf(c, {0, 0}), static_cast<COLORREF>(ColorToRGB(clRed))) << "the border is drawn over it";
}

TEST_F(cxControlPaintTest, TheSystemsEraseDrawsNothingOnABufferedControl) {
    auto* c = Child<TPaintControl>(form, Bounds(10, 10, 100, 60));
    c->SetColor(clRed);
    ShowForm();
    HDC dc = GetDC(c->Handle());
    TRect all = c->ClientRect();
    HBRUSH blue = CreateSolidBrush(ColorToRGB(clBlue));
    // Blue differs from the control's red, so the pixel at (50, 30) later tells whether an erase
    // has drawn.
    FillRect(dc, &all, blue);
    EXPECT_EQ(c->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 0) << "no erase wanted: 0";
    c->needsErase = true;
    EXPECT_EQ(c->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 1);
    EXPECT_EQ(GetPixel(dc, 50, 30), static_cast<COLORREF>(ColorToRGB(clBlue))) << "answered 1, drew nothing";
    c->doubleBuffered = false;
    EXPECT_EQ(c->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 1);
    EXPECT_EQ(GetPixel(dc, 50, 30), static_cast<COLORREF>(ColorToRGB(clRed))) << "unbuffered, the erase draws";
    DeleteObject(blue);
    ReleaseDC(c->Handle(), dc);
}

TEST_F(cxControlPaintTest, ClientBoundsLoseTheBorderAndTheVisibleBars) {
    auto* c = Child<TPaintControl>(form, Bounds(10, 10, 200, 120));
    const Integer border = c->LookAndFeel()->Painter()->BorderSize();
    ASSERT_GT(border, 0);
    // One metric serves both bars: the vertical bar takes it off the right edge, the horizontal
    // one off the bottom.
    const Integer bar = GetSystemMetrics(SM_CXVSCROLL);
    struct TCase {
        TcxControlBorderStyle style;
        bool hBar, vBar;
        TRect expected;
    };
    const TCase cases[] = {
        {cxcbsDefault, false, false, Rect(border, border, 200 - border, 120 - border)},
        {cxcbsDefault, true, true, Rect(border, border, 200 - border - bar, 120 - border - bar)},
        {cxcbsNone, false, false, Rect(0, 0, 200, 120)},
        {cxcbsNone, true, false, Rect(0, 0, 200, 120 - bar)},
        {cxcbsNone, false, true, Rect(0, 0, 200 - bar, 120)},
    };
    for (const TCase& k : cases) {
        c->SetBorderStyle(k.style);
        c->hBar = k.hBar;
        c->vBar = k.vBar;
        EXPECT_EQ(c->ReadBorderSize(), k.style == cxcbsNone ? 0 : border);
        EXPECT_EQ(c->Bounds(), Rect(0, 0, 200, 120)) << "before the window: the size";
        EXPECT_EQ(c->ClientBounds(), k.expected);
    }
    // The last case left no border and only the vertical bar on, so just the bar's width comes off
    // the imposed right edge: 50 - bar.
    c->FBounds = Rect(5, 5, 50, 40);
    EXPECT_EQ(c->Bounds(), Rect(5, 5, 50, 40)) << "bounds a descendant imposes";
    EXPECT_EQ(c->ClientBounds(), Rect(5, 5, 50 - bar, 40));
}

TEST_F(cxControlPaintTest, AnOpaqueChildOverTheWholeAreaSuppressesTheControlsPaint) {
    auto* c = Child<TPaintControl>(form, Bounds(10, 10, 100, 60));
    auto* box = new TOpaqueBox(form);
    box->SetBounds(0, 0, 100, 60);
    box->SetParent(c);
    ShowForm();
    c->draws = 0;
    c->Invalidate();
    c->Update();
    EXPECT_EQ(c->draws, 0);
    EXPECT_EQ(PixelOf(c, {50, 30}), static_cast<COLORREF>(ColorToRGB(clLime)));
    // The box now covers only columns 0 to 49, so the right half needs the control's own paint
    // again.
    box->SetBounds(0, 0, 50, 60);
    // Lets the repaint caused by the resize finish, so that it isn't counted below.
    Pump();
    c->draws = 0;
    c->Invalidate();
    c->Update();
    EXPECT_EQ(c->draws, 1);
}

TEST_F(cxControlPaintTest, NothingToPaintSendsNothing) {
    auto* c = Child<TPaintControl>(form, Bounds(10, 10, 100, 60));
    ShowForm();
    c->bufferErases = c->otherErases = c->prints = c->draws = 0;
    PaintWindowBuffered(c->Handle(), false);
    PaintWindowDoubleBuffered(c);
    EXPECT_EQ(c->bufferErases + c->otherErases + c->prints + c->draws, 0);
    EXPECT_FALSE(IsControlOnGlass(c));
    EXPECT_FALSE(DrawTextOnGlass(nullptr, u"text", c->Font(), false, 4, 0, clBlack, Rect(0, 0, 10, 10)))
        << "no desktop composition: nothing is drawn";
}

TEST_F(cxControlPaintTest, BordersOfEveryPainter) {
    struct TStyle {
        TcxLookAndFeelKind kind;
        bool native;
    };
    // The order fixes each control's place in the reference picture: the first stands at x = 10,
    // the native one at 10 + 4 * 70 = 290. Reordering, adding or resizing entries needs a new
    // picture.
    const TStyle styles[] = {{lfStandard, false}, {lfFlat, false}, {lfUltraFlat, false}, {lfOffice11, false},
                             {lfStandard, true}};
    form->SetColor(clWhite);
    Integer left = 10;
    for (const TStyle& style : styles) {
        auto* c = Child<TPaintControl>(form, Bounds(left, 10, 60, 40));
        c->SetColor(clWindow);
        c->LookAndFeel()->SetKind(style.kind);
        c->LookAndFeel()->SetNativeStyle(style.native);
        left += 70;
    }
    // After five steps of 70, left is 360, which gives the form a 10 pixel margin after the last
    // control.
    form->SetBounds(100, 100, left, 60);
    ShowForm();
    HBITMAP image = CaptureWindow(form->Handle());
    EXPECT_TRUE(MatchesReference(image, "controls/lookandfeel/references/control-borders.png", 0, 0.0));
    DeleteObject(image);
}

}  // namespace
