// Status panes: automatic width, frame and text placement, blinking on the shared timer.

#include "panels/RzStatus.h"

#include "PanelsFixture.h"

namespace {

// Each test gets a white status bar on the fixture's form. Panes are owned by the form but
// parented to the bar, so their bounds are relative to the bar, and its white shows through a
// transparent pane.
class RzStatusTest : public PanelsFormTest {
protected:
    void SetUp() override {
        PanelsFormTest::SetUp();
        bar = new TRzStatusBar(form);
        bar->SetParent(form);
        bar->SetColor(clWhite);
    }
    TRzStatusPane* Pane(TRect r) {
        auto* p = new TRzStatusPane(form);
        p->SetBounds(r.Left, r.Top, r.Width(), r.Height());
        p->SetParent(bar);
        return p;
    }
    // Surface coordinates of a point of the bar.
    TPoint OnBar(int x, int y) { return {bar->Left() + x, bar->Top() + y}; }
    TRzStatusBar* bar = nullptr;
};

TEST_F(RzStatusTest, DefaultsAndTheApplicationsLayout) {
    auto* conn = Pane(Bounds(0, 0, 100, 19));
    conn->SetAlign(alClient);
    conn->SetCaption(u"No conectado");
    auto* version = Pane(Bounds(0, 0, 175, 19));
    version->SetAlign(alRight);
    EXPECT_EQ(version->Width(), 175);
    // The 175-pixel pane therefore starts at 226, in a bar 400 pixels wide.
    EXPECT_EQ(version->Left() + version->Width(), 401) << "panes reach one pixel past the bar's edge";
    EXPECT_EQ(conn->Caption(), u"No conectado");
    EXPECT_TRUE(conn->Transparent());
    EXPECT_TRUE(conn->ParentColor());
    EXPECT_EQ(conn->BorderWidth(), 1);
    EXPECT_EQ(conn->FrameStyle(), fsFlat);
    EXPECT_EQ(conn->BlinkIntervalOn(), 500);
    conn->SetCaption(u"Conectado a ORCL");
    EXPECT_EQ(conn->Caption(), u"Conectado a ORCL");
}

TEST_F(RzStatusTest, AutoSizeMeasuresTheCaption) {
    auto* p = Pane(Bounds(0, 0, 100, 19));
    p->SetAutoSize(true);
    EXPECT_EQ(p->Width(), 40) << "an empty caption takes DefaultWidth";
    p->SetDefaultWidth(55);
    EXPECT_EQ(p->Width(), 55);
    p->SetCaption(u"ABC");
    // The expected width is measured with the pane's own font, so it holds whatever font is
    // installed; a one-pixel bitmap is enough to supply a canvas. The sum is the border width of 1
    // on both sides, the text, the caption offset of 2 and a fixed 6. Raising the offset to 5
    // widens the pane by 3.
    TBitmap measure(1, 1);
    measure.Canvas()->Font()->Assign(p->Font());
    Integer text = measure.Canvas()->TextWidth(u"ABC");
    EXPECT_EQ(p->Width(), 2 * 1 + text + 2 + 6);
    p->SetCaptionOffset(5);
    EXPECT_EQ(p->Width(), 2 * 1 + text + 5 + 6);
    p->SetAutoSize(false);
    p->SetCaption(u"a much longer caption than before");
    EXPECT_EQ(p->Width(), 2 * 1 + text + 5 + 6) << "without AutoSize the width stays";
}

TEST_F(RzStatusTest, FrameAndRightAlignedText) {
    auto* p = Pane(Bounds(10, 0, 120, 19));
    p->SetAlignment(taRightJustify);
    p->SetFlatColor(clRed);
    p->SetFlatColorAdjustment(0);
    p->Font()->SetColor(clBlack);
    p->SetCaption(u"MMM");
    ShowAndPaint();
    TPoint o = OnBar(p->Left(), p->Top());
    EXPECT_EQ(Pixel(o.X + 1, o.Y + 5), clRed) << "left line inside the border width";
    EXPECT_EQ(Pixel(o.X + 1, o.Y + 1), clWhite) << "corners stay open";
    EXPECT_EQ(Pixel(o.X + 118, o.Y + 5), clRed);
    // The low byte of a TColor is red, so black text reads as dark while the white background and
    // the clRed frame both read 0xFF and are not counted. Rows 3 to 15 stay clear of the frame's
    // top and bottom lines.
    int rightmost = -1;
    for (int x = 0; x < 120; ++x)
        for (int y = 3; y < 16; ++y)
            if ((Pixel(o.X + x, o.Y + y) & 0xFF) < 0x80 && x < 117) rightmost = std::max(rightmost, x);
    // Text ends at width - BorderWidth - frame - CaptionOffset - 1 = 120 - 1 - 1 - 2 - 1.
    EXPECT_LE(rightmost, 115 - 1);
    // The lower bound allows for blank columns at the right of the last glyph. It also catches
    // text that was never drawn, since rightmost would still be -1 and pass the upper bound.
    EXPECT_GE(rightmost, 115 - 3);

    // An opaque pane fills with its own colour.
    p->SetTransparent(false);
    p->SetParentColor(false);
    p->SetColor(clYellow);
    p->SetFillColor(clYellow);
    // UpdateWindow delivers a pending WM_PAINT at once, so the pixel is read after the repaint.
    // The point lies inside the frame and well left of the right-aligned text.
    UpdateWindow(form->Handle());
    EXPECT_EQ(Pixel(o.X + 5, o.Y + 5), clYellow);
}

TEST_F(RzStatusTest, BlinkingPanesShareOneTimer) {
    auto* a = Pane(Bounds(0, 0, 100, 19));
    auto* b = Pane(Bounds(100, 0, 100, 19));
    ASSERT_NE(BlinkingControls, nullptr);
    // Panes join the list when they are created, before either of them blinks.
    EXPECT_EQ(BlinkingControls->Count(), 2);
    a->SetBlinkColor(clRed);
    b->SetBlinkColor(clRed);
    a->SetBlinking(true);
    b->SetBlinking(true);
    ShowAndPaint();
    TColor normal = a->Font()->Color();
    // Added up, the steps check at 499, 500, 1000, 1500 and 2000 ms. The colour is still normal at
    // 500 and first turns red at 1000, then alternates, so the loop ends in a highlighted phase.
    struct Step {
        UInt64 advance;
        TColor expected;
    } steps[] = {{499, normal}, {1, normal}, {500, clRed}, {500, normal}, {500, clRed}};
    for (const auto& s : steps) {
        AdvanceTestClock(s.advance);
        Pump();
        EXPECT_EQ(a->CurrentColor(), s.expected) << s.advance;
        EXPECT_EQ(b->CurrentColor(), a->CurrentColor()) << "both change together";
    }
    // A longer highlighted phase on one pane applies to all.
    b->SetBlinkIntervalOn(1000);
    // The longer interval was set while the panes were red, yet that phase still ends after 500
    // ms. The next one starts 500 ms later and is the first to last 1000 ms.
    AdvanceTestClock(500);
    Pump();
    EXPECT_EQ(a->CurrentColor(), normal);
    AdvanceTestClock(500);
    Pump();
    EXPECT_EQ(a->CurrentColor(), clRed);
    AdvanceTestClock(500);
    Pump();
    EXPECT_EQ(a->CurrentColor(), clRed) << "still in the 1000 ms highlighted phase";
    // Stopping one leaves the other blinking.
    a->SetBlinking(false);
    // The normal colour returns at once, without a clock step, although the shared highlighted
    // phase is still running for the other pane.
    EXPECT_EQ(a->CurrentColor(), normal);
    AdvanceTestClock(500);
    Pump();
    EXPECT_EQ(b->CurrentColor(), normal);
    AdvanceTestClock(500);
    Pump();
    EXPECT_EQ(b->CurrentColor(), clRed);
    EXPECT_EQ(a->CurrentColor(), normal);
    // The list and its timer go with the last pane.
    a->Free();
    EXPECT_NE(BlinkingControls, nullptr);
    b->Free();
    EXPECT_EQ(BlinkingControls, nullptr);
}

TEST_F(RzStatusTest, BlinkMessagesAnswerOnlyWhileBlinking) {
    auto* p = Pane(Bounds(0, 0, 100, 19));
    EXPECT_EQ(p->Perform(WM_BLINK), 0);
    p->Perform(WM_CHANGESTATE, 1);
    EXPECT_EQ(p->BlinkState(), bsOff) << "a pane that does not blink ignores the phase";
    p->SetBlinking(true);
    EXPECT_EQ(p->Perform(WM_BLINK), 1);
    // Perform hands the message straight to the control, so the phase changes here without the
    // timer or a visible form.
    p->Perform(WM_CHANGESTATE, 1);
    EXPECT_EQ(p->BlinkState(), bsOn);
    EXPECT_EQ(p->CurrentColor(), p->BlinkColor());
}

TEST_F(RzStatusTest, FrameControllerAndTextRect) {
    auto* p = Pane(Bounds(0, 0, 100, 19));
    TRect r;
    p->GetTextRect(r);
    // Each side loses 2 pixels, 1 for the border width and 1 for the flat frame: 100 - 2 = 98 and
    // 19 - 2 = 17. The lowered frame below takes one pixel more per side.
    EXPECT_EQ(r, Rect(2, 2, 98, 17));
    p->SetFrameStyle(fsLowered);
    p->GetTextRect(r);
    EXPECT_EQ(r, Rect(3, 3, 97, 16));
    TRzFrameController fc(nullptr);
    fc.SetFrameVisible(true);
    fc.SetFrameStyle(fsBump);
    fc.SetColor(clYellow);
    p->SetFrameController(&fc);
    // The controller's style replaces the pane's own fsLowered, and its Color arrives as the
    // pane's FillColor, which stops following the parent.
    EXPECT_EQ(p->FrameStyle(), fsBump);
    EXPECT_EQ(p->FillColor(), clYellow);
    EXPECT_FALSE(p->ParentFillColor());
}

}  // namespace
