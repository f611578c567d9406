// The panel and the status bar: borders, client areas, alignment, painting, enabled state,
// size grip.

#include "panels/RzPanel.h"

#include "PanelsFixture.h"

#include <functional>
#include <utility>

namespace {

class RzPanelTest : public PanelsFormTest {
protected:
    // The form owns every control made here, whichever control is its parent, so tests may leave
    // them for TearDown.
    template <typename T>
    T* Make(TWinControl* parent, TRect r) {
        auto* c = new T(form);
        c->SetBounds(r.Left, r.Top, r.Width(), r.Height());
        c->SetParent(parent);
        return c;
    }
};

TEST_F(RzPanelTest, ClientAreaLeavesTheBordersOnTheirSides) {
    auto* p = Make<TRzPanel>(form, Bounds(10, 10, 100, 50));
    EXPECT_EQ(p->BorderOuter(), fsRaised);
    // The raised frame is 2 pixels wide, which turns 100 by 50 into 2 to 98 and 2 to 48.
    EXPECT_EQ(p->ClientRect(), Rect(2, 2, 98, 48));
    struct Case {
        TFrameStyleEx outer, inner;
        TSides sides;
        Integer bevel;
        TRect client;
    } cases[] = {
        {fsNone, fsNone, sdAllSides, 1, Rect(0, 0, 100, 50)},
        {fsFlat, fsNone, TSides{sdLeft}, 1, Rect(1, 0, 100, 50)},
        {fsFlatBold, fsFlat, TSides{sdTop, sdBottom}, 1, Rect(0, 3, 100, 47)},
        {fsStatus, fsPopup, sdAllSides, 3, Rect(6, 6, 94, 44)},
    };
    // The inset is the outer width plus the inner one, on the chosen sides only. Bold and flat
    // give 2 + 1 = 3 at top and bottom, and the last row gives 3 + 3 = 6 all round with a bevel of
    // 3.
    for (const auto& c : cases) {
        p->SetBorderOuter(c.outer);
        p->SetBorderInner(c.inner);
        p->SetBorderSides(c.sides);
        p->SetBevelWidth(c.bevel);
        EXPECT_EQ(p->ClientRect(), c.client) << c.outer << "/" << c.inner;
    }
    // Children align inside the border and the border width.
    p->SetBorderWidth(2);
    auto* child = Make<TRzPanel>(p, Bounds(0, 0, 10, 10));
    child->SetAlign(alClient);
    // The last case left an inset of 6. The border width of 2 makes it 8, so the child runs from 8
    // to 92 and from 8 to 42.
    EXPECT_EQ(child->BoundsRect(), Rect(8, 8, 92, 42));
}

TEST_F(RzPanelTest, PaintsBorderFillAndGrid) {
    auto* p = Make<TRzPanel>(form, Bounds(10, 10, 100, 50));
    p->SetBorderOuter(fsFlat);
    p->SetFlatColor(clRed);
    p->SetFlatColorAdjustment(0);
    p->SetColor(clLime);
    p->SetShowGrid(true);
    p->SetGridColor(clBlue);
    p->SetGridSize(10, 0);
    p->SetGridStyle(gsSolidLines);
    ShowAndPaint();
    // The panel starts at 10 and is 100 wide, so its one-pixel border lies at x 10 and x 109.
    EXPECT_EQ(Pixel(10, 30), clRed);
    EXPECT_EQ(Pixel(109, 30), clRed);
    EXPECT_EQ(Pixel(15, 30), clLime);
    EXPECT_EQ(Pixel(10 + 1 + 9, 30), clBlue) << "vertical grid line at Left + GridXSize - 1";
    EXPECT_EQ(Pixel(15, 10 + 1 + 9), clLime) << "GridYSize 0 draws no horizontal lines";

    // Dots stand where both spacings meet, so a zero in either direction leaves none.
    p->SetGridSize(0, 10);
    p->SetGridStyle(gsDots);
    UpdateWindow(form->Handle());
    EXPECT_EQ(Pixel(20, 30), clLime) << "GridXSize 0 draws no dots";

    p->SetShowGrid(false);
    p->SetVisualStyle(vsGradient);
    p->SetGradientColorStyle(gcsCustom);
    p->SetGradientColorStart(clRed);
    p->SetGradientColorStop(clBlue);
    // Without a border the gradient reaches the panel's first row, y 10, where the start colour is
    // expected unmixed.
    p->SetBorderOuter(fsNone);
    UpdateWindow(form->Handle());
    EXPECT_EQ(Pixel(50, 10), clRed) << "horizontal end gradient starts at the top";
    EXPECT_NE(Pixel(50, 58), clRed);
}

TEST_F(RzPanelTest, CaptionFollowsVerticalAlignmentAndEnabledState) {
    auto* p = Make<TRzPanel>(form, Bounds(0, 0, 200, 60));
    p->SetBorderOuter(fsNone);
    p->SetColor(clWhite);
    p->Font()->SetColor(clBlack);
    p->SetCaption(u"Hola");
    auto inkRows = [&] {
        // Finds the first and last row with any pixel that is not white. The panel is white and
        // has no border, so these rows bound the caption; both stay -1 when nothing was drawn.
        int first = -1, last = -1;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 200; ++x)
                if (Pixel(x, y) != clWhite) {
                    if (first < 0) first = y;
                    last = y;
                    break;
                }
        return std::pair{first, last};
    };
    ShowAndPaint();
    // The vertical alignment is not set before this, so the panel's initial one is the reference
    // for the other two.
    auto centre = inkRows();
    ASSERT_GE(centre.first, 0) << "the caption is drawn";
    p->SetAlignmentVertical(avTop);
    UpdateWindow(form->Handle());
    auto top = inkRows();
    p->SetAlignmentVertical(avBottom);
    UpdateWindow(form->Handle());
    auto bottom = inkRows();
    EXPECT_LT(top.first, centre.first);
    EXPECT_GT(bottom.first, centre.first);
    EXPECT_LT(top.first, 5);
    EXPECT_GT(bottom.second, 50);
    p->SetEnabled(false);
    UpdateWindow(form->Handle());
    bool gray = false;
    for (int y = 0; y < 60 && !gray; ++y)
        for (int x = 0; x < 200; ++x)
            if (Pixel(x, y) == ColorToRGB(clGrayText)) gray = true;
    EXPECT_TRUE(gray) << "a disabled panel writes in the grey-text colour";
}

TEST_F(RzPanelTest, DisablingRemembersTheChildrensEnabledState) {
    auto* p = Make<TRzPanel>(form, Bounds(0, 0, 200, 100));
    auto* a = Make<TRzPanel>(p, Bounds(0, 0, 10, 10));
    auto* b = Make<TRzPanel>(p, Bounds(20, 0, 10, 10));
    // One child is disabled before the panel is, so the remembered states differ: a on, b off.
    b->SetEnabled(false);
    p->SetEnabled(false);
    EXPECT_FALSE(a->Enabled());
    EXPECT_FALSE(b->Enabled());
    ASSERT_EQ(p->EnabledList()->Count(), 2);
    // Added after the list was made, so the panel has no remembered state for it. It is switched
    // on with the panel even though it was switched off itself.
    auto* c = Make<TRzPanel>(p, Bounds(40, 0, 10, 10));
    c->SetEnabled(false);
    p->SetEnabled(true);
    EXPECT_TRUE(a->Enabled());
    EXPECT_FALSE(b->Enabled()) << "was disabled before";
    EXPECT_TRUE(c->Enabled()) << "added while disabled: enabled";
}

TEST_F(RzPanelTest, EdgeAlignedPanelsGrowAwayFromTheirEdge) {
    auto* p = Make<TRzPanel>(form, Bounds(0, 0, 100, 50));
    p->SetAlign(alBottom);
    EXPECT_EQ(p->BoundsRect(), Rect(0, 250, 400, 300));
    p->SetHeight(80);
    // Growing by 30 moves the top from 250 to 220, while the bottom stays on the form's edge at
    // 300.
    EXPECT_EQ(p->BoundsRect(), Rect(0, 220, 400, 300));
    auto* r = Make<TRzPanel>(form, Bounds(0, 0, 60, 50));
    r->SetAlign(alRight);
    r->SetWidth(90);
    // Likewise the right edge stays at the form's 400 and the left edge gives way.
    EXPECT_EQ(r->Left() + r->Width(), 400);
    EXPECT_EQ(r->Width(), 90);
}

TEST_F(RzPanelTest, StatusBarDefaultsAndAutoStyle) {
    auto* bar = new TRzStatusBar(form);
    bar->SetParent(form);
    EXPECT_EQ(bar->Align(), alBottom);
    EXPECT_EQ(bar->Height(), 19);
    EXPECT_EQ(bar->Top(), 300 - 19);
    EXPECT_EQ(bar->BorderOuter(), fsNone);
    EXPECT_EQ(bar->Color(), clBtnFace);
    EXPECT_TRUE(bar->AutoStyle());
    // The client area is wider than the bar by a pixel on each side and shifted down by one, so
    // panes aligned in it pass the bar's own edges.
    EXPECT_EQ(bar->ClientRect(), Rect(-1, 1, 401, 20));

    bar->SetBorderOuter(fsLowered);
    // Choosing a border switches the automatic style off, and that is what keeps Loaded from
    // resetting the choice.
    EXPECT_FALSE(bar->AutoStyle()) << "a chosen border survives loading";
    bar->Loaded();
    EXPECT_EQ(bar->BorderOuter(), fsLowered);
    bar->SetAutoStyle(true);
    bar->SetHeight(30);
    // With the automatic style on again, Loaded puts back both the border and the height of 19.
    bar->Loaded();
    EXPECT_EQ(bar->BorderOuter(), fsNone);
    EXPECT_EQ(bar->Height(), 19);
    EXPECT_TRUE(bar->AutoStyle());
}

TEST_F(RzPanelTest, SimpleStatusHidesThePanesAndShowsItsCaption) {
    auto* bar = Make<TRzStatusBar>(form, Bounds(0, 0, 400, 19));
    auto* pane = Make<TRzPanel>(bar, Bounds(0, 0, 50, 10));
    bar->SetSimpleStatus(true);
    EXPECT_FALSE(pane->Visible());
    EXPECT_EQ(bar->ClientRect().Top, 2);
    bar->SetSimpleCaption(u"Listo");
    bar->Font()->SetColor(clBlack);
    ShowAndPaint();
    int ink = 0;
    // The bar fills the bottom 19 rows of the 300. Only the low byte, red, is compared, which is
    // enough to tell dark text from the bar's lighter face.
    for (int y = 281; y < 300; ++y)
        for (int x = 0; x < 60; ++x)
            if ((Pixel(x, y) & 0xFF) < 0x60) ++ink;
    EXPECT_GT(ink, 10);
    bar->SetSimpleStatus(false);
    EXPECT_TRUE(pane->Visible());
}

TEST_F(RzPanelTest, SizeGripResizesOnlySizeableForms) {
    form->SetBorderStyle(bsSizeable);
    auto* bar = Make<TRzStatusBar>(form, Bounds(0, 0, 400, 19));
    std::vector<WPARAM> commands;
    // The form's own procedure is kept and given every message but the recorded one, so the form
    // otherwise works as usual.
    TWndMethod old = form->WindowProc();
    form->SetWindowProc([&](TMessage& m) {
        if (m.Msg == WM_SYSCOMMAND) {
            commands.push_back(m.WParam);
            return;  // the test only records the request
        }
        old(m);
    });
    int downs = 0;
    bar->SetOnMouseDown([&](TObject*, TMouseButton, TShiftState, Integer, Integer) { ++downs; });
    ShowAndPaint();
    EXPECT_TRUE(bar->SizeGripValid());
    // Four pixels in from the right end, within the grip.
    TPoint corner = bar->ClientToScreen({bar->Width() - 4, 10});
    InjectMouseButton(VK_LBUTTON, true, corner);
    InjectMouseButton(VK_LBUTTON, false, corner);
    Pump();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0], WPARAM(0xF008));
    // The bar must turn the press into the form's system command instead of reporting it as a
    // click on itself.
    EXPECT_EQ(downs, 0) << "the press goes no further";
    // The grip's dots are drawn in the corner.
    HWND top = form->Handle();
    bool dark = false;
    TRect window;
    GetWindowRect(top, &window);  // surface pixels count from the window's corner, frame included
    // The bar's origin is taken to the screen and then made relative to the window's corner,
    // because a sizeable form has a frame that client coordinates leave out.
    TPoint origin = bar->ClientToScreen({0, 0});
    origin = Point(origin.X - window.Left, origin.Y - window.Top);
    for (int y = 0; y < 19; ++y)
        for (int x = bar->Width() - 15; x < bar->Width(); ++x)
            if (GetWindowSurfacePixel(top, origin.X + x, origin.Y + y) == COLORREF(ColorToRGB(clBtnShadow))) dark = true;
    EXPECT_TRUE(dark);

    // A maximised form has no grip: the press reaches the bar.
    form->SetWindowState(wsMaximized);
    // The new size must have been dealt with before the corner is worked out again, since the bar
    // has moved with the form.
    Pump();
    corner = bar->ClientToScreen({bar->Width() - 4, 10});
    InjectMouseButton(VK_LBUTTON, true, corner);
    InjectMouseButton(VK_LBUTTON, false, corner);
    Pump();
    // The count of commands stays at the earlier press's one, while the handler now sees its first
    // press.
    EXPECT_EQ(commands.size(), 1u);
    EXPECT_EQ(downs, 1);
    EXPECT_FALSE(bar->SizeGripValid());
    // The handler refers to variables of this test, and TearDown frees the form after they are
    // gone, so it has to come off here.
    form->SetWindowProc(nullptr);
}

TEST_F(RzPanelTest, AutoScalePanesShareTheBarsGrowth) {
    auto* bar = Make<TRzStatusBar>(form, Bounds(0, 0, 400, 19));
    // Taken off the form's edge, the bar can be given any width.
    bar->SetAlign(alNone);
    bar->SetBounds(0, 0, 200, 19);
    bar->SetAutoScalePanes(true);
    auto* a = Make<TRzPanel>(bar, Bounds(0, 0, 100, 10));
    auto* b = Make<TRzPanel>(bar, Bounds(100, 0, 50, 10));
    bar->SetWidth(300);
    // From 200 to 300 is a factor of 1.5, so 100 becomes 150 and 50 becomes 75.
    EXPECT_EQ(a->Width(), 150);
    EXPECT_EQ(b->Width(), 75);
    bar->SetWidth(40);  // too narrow: ignored
    // The narrow width changes no pane, so the sizes reached before are kept.
    EXPECT_EQ(a->Width(), 150);
}

// The status bar lays its panes out again as it ends a change of them, after the change and
// not in a destructor: a pane whose resize handler refuses reaches the caller, with the
// change kept and the bar's alignment on again.
TEST_F(RzPanelTest, APaneRefusingTheLayoutAtTheEndOfAChangeReachesTheCaller) {
    struct Case {
        const char* name;
        TAlign paneAlign;
        // prepare brings the bar to the state before the change, change is the call expected to
        // throw, and expectKept checks that its effect remains.
        std::function<void(TRzStatusBar*)> prepare;
        std::function<void(TRzStatusBar*)> change;
        // Whether the pane refuses a resize from the width it had.
        std::function<bool(Integer, TControl*)> refuses;
        std::function<void(TRzStatusBar*, TControl*)> expectKept;
    } cases[] = {
        // The bar grew while it showed its simple text: its panes come back to the new height.
        {"simple status off", alLeft,
         [](TRzStatusBar* bar) {
             bar->SetSimpleStatus(true);
             bar->SetHeight(30);
         },
         [](TRzStatusBar* bar) { bar->SetSimpleStatus(false); }, [](Integer, TControl*) { return true; },
         [](TRzStatusBar*, TControl* pane) { EXPECT_TRUE(pane->Visible()); }},
        // The panes share the bar's growth, then the pane that fills the rest is narrowed to it.
        {"panes scaled", alClient,
         [](TRzStatusBar* bar) {
             bar->SetAlign(alNone);
             bar->SetBounds(0, 0, 200, 19);
             bar->SetAutoScalePanes(true);
         },
         [](TRzStatusBar* bar) { bar->SetWidth(300); },
         [](Integer Before, TControl* pane) { return pane->Width() < Before; },
         [](TRzStatusBar* bar, TControl*) { EXPECT_EQ(bar->Controls(0)->Width(), 150); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* bar = Make<TRzStatusBar>(form, Bounds(0, 0, 400, 19));
        // The first pane made on the bar, and so the Controls(0) whose scaled width the second
        // case checks.
        Make<TRzPanel>(bar, Bounds(0, 0, 100, 10))->SetAlign(alLeft);
        auto* pane = Make<TRzPanel>(bar, Bounds(100, 0, 50, 10));
        pane->SetAlign(c.paneAlign);
        // Runs before the handler is attached, so the resizes it causes are never refused.
        c.prepare(bar);
        // The handler throws once and then disarms itself, so later resizes in the same case pass.
        bool armed = true;
        Integer width = pane->Width();
        pane->SetOnResize([&](TObject*) {
            // Stores the present width and returns the one before it, on every call, so each
            // resize is compared with the last. In the second case the widening by the scale
            // passes, and only the narrowing that follows is refused.
            const Integer before = std::exchange(width, pane->Width());
            if (!armed || !c.refuses(before, pane)) return;
            armed = false;
            throw Exception(u"refused by the pane");
        });
        try {
            c.change(bar);
            // Reached only if the change returns normally. It reports without leaving the test, so
            // the clean-up below still runs.
            ADD_FAILURE() << "the refusal did not reach the caller";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), u"refused by the pane");
        }
        // Shows that the exception came from the layout at the end of the change, by way of the
        // handler.
        EXPECT_FALSE(armed) << "the pane was laid out";
        // An exception on the way out must not leave alignment switched off, or the bar would stop
        // laying out its panes.
        EXPECT_FALSE(bar->AlignDisabled()) << "the bar aligns its panes again";
        c.expectKept(bar, pane);
        // The handler refers to variables of this loop pass, so it is removed before freeing the
        // bar can resize anything.
        pane->SetOnResize(nullptr);
        // Each case needs the form's bottom edge and a fresh set of panes.
        bar->Free();
    }
}

}  // namespace
