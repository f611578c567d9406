// The size panel: dragging its bar through injected input, margins, hot spot, Esc.

#include "panels/RzSplit.h"

#include "PanelsFixture.h"
#include "platform/ui/ExtCtrls.h"
#include "tests/support/ReferenceImage.h"

#include <string>

namespace {

class RzSplitTest : public PanelsFormTest {
protected:
    TRzSizePanel* Panel(TAlign align, Integer size) {
        auto* p = new TRzSizePanel(form);
        p->SetParent(form);
        p->SetAlign(align);
        if (align == alTop || align == alBottom)
            p->SetHeight(size);
        else
            p->SetWidth(size);
        return p;
    }
    // Presses inside the panel at (x, y), moves by (dx, dy) and releases.
    void Drag(TControl* c, TPoint at, TPoint by, bool release = true) {
        TPoint s = c->ClientToScreen(at);
        InjectMouseMove(s);
        InjectMouseButton(VK_LBUTTON, true, s);
        Pump();
        TPoint e{s.X + by.X, s.Y + by.Y};
        InjectMouseMove({s.X + by.X / 2, s.Y + by.Y / 2});
        InjectMouseMove(e);
        Pump();
        if (release) {
            InjectMouseButton(VK_LBUTTON, false, e);
            Pump();
        }
    }
};

TEST_F(RzSplitTest, BottomPanelDraggedUpGrowsUpwards) {
    auto* p = Panel(alBottom, 130);
    p->SetSizeBarStyle(ssBump);
    p->SetSizeBarWidth(7);
    ShowAndPaint();
    ASSERT_EQ(p->BoundsRect(), Rect(0, 170, 400, 300));
    TRect bar;
    p->GetSizeBarRect(bar);
    EXPECT_EQ(bar, Rect(0, 0, 400, 7));
    Drag(p, {200, 3}, {0, -30});
    EXPECT_EQ(p->Height(), 160);
    EXPECT_EQ(p->Top(), 140);
    EXPECT_FALSE(p->Resizing());
}

TEST_F(RzSplitTest, MarginsLimitTheDrag) {
    auto* p = Panel(alLeft, 100);
    p->SetMarginMin(20);
    ShowAndPaint();
    EXPECT_EQ(p->SizeBarWidth(), 4);
    Drag(p, {98, 100}, {-95, 0});
    EXPECT_EQ(p->Width(), 25) << "MarginMin + SizeBarWidth + 1";

    p->SetMarginMax(50);
    Drag(p, {23, 100}, {600, 0});
    EXPECT_EQ(p->Width(), 350) << "the bar stops 50 pixels before the parent's right edge";
    EXPECT_EQ(p->GetMaxExtent(), 400);
    p->SetMarginMax(1000);
    EXPECT_EQ(p->MarginMax(), 380) << "lowered to leave MarginMin";
}

TEST_F(RzSplitTest, DragLineIsInvertedAndEscCancels) {
    auto* p = Panel(alLeft, 100);
    ShowAndPaint();
    // The line covers the bar's width left of the new edge at 150; the checker inverts every
    // other pixel, so one of two neighbours changes.
    TColor before = Pixel(148, 100), beforeNext = Pixel(148, 101);
    Drag(p, {98, 100}, {50, 0}, false);
    EXPECT_TRUE(p->Resizing());
    EXPECT_TRUE(Pixel(148, 100) != before || Pixel(148, 101) != beforeNext)
        << "the drag line shows where the bar will go";
    EXPECT_EQ(p->Width(), 100) << "nothing resizes before the release";
    InjectKeyStroke(VK_ESCAPE);
    Pump();
    EXPECT_FALSE(p->Resizing());
    EXPECT_EQ(Pixel(148, 100), before) << "drawn twice, the line is gone";
    EXPECT_EQ(Pixel(148, 101), beforeNext);
    InjectMouseButton(VK_LBUTTON, false, p->ClientToScreen({148, 100}));
    Pump();
    EXPECT_EQ(p->Width(), 100) << "the release after Esc does nothing";

}

// Dragging the bar sizes the panel to where the bar is let go, live or not: a bar dragged 20
// pixels out grows the panel by 20 pixels on every side it may sit, and live dragging shows
// each size at once, both ways, ending where a drag that is not live ends.
TEST_F(RzSplitTest, LiveAndReleasedDragsSizeThePanelAlike) {
    struct TCase {
        const char* name;
        TAlign align;
        TPoint press;  // on the bar of a 100-pixel panel
        TPoint out, back;  // pointer moves from the press
    } cases[] = {
        {"left-aligned", alLeft, {98, 100}, {20, 0}, {10, 0}},
        {"top-aligned", alTop, {200, 98}, {0, 20}, {0, 10}},
        {"right-aligned", alRight, {1, 100}, {-20, 0}, {-10, 0}},
        {"bottom-aligned", alBottom, {200, 1}, {0, -20}, {0, -10}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto extentOf = [&](TRzSizePanel* p) {
            return c.align == alLeft || c.align == alRight ? p->Width() : p->Height();
        };
        auto* released = Panel(c.align, 100);
        ShowAndPaint();
        Drag(released, c.press, c.out);
        EXPECT_EQ(extentOf(released), 120) << "released 20 pixels out";
        delete released;

        auto* p = Panel(c.align, 100);
        p->SetRealTimeDrag(true);
        ShowAndPaint();
        const TPoint start = p->ClientToScreen(c.press);
        Drag(p, c.press, c.out, false);
        EXPECT_EQ(extentOf(p), 120) << "live dragging resizes at once";
        const TPoint back{start.X + c.back.X, start.Y + c.back.Y};
        InjectMouseMove(back);
        Pump();
        EXPECT_EQ(extentOf(p), 110) << "the bar follows the pointer both ways";
        InjectMouseButton(VK_LBUTTON, false, back);
        Pump();
        EXPECT_EQ(extentOf(p), 110) << "the release adds nothing";
        delete p;
    }
}

// Dragged far past either end, a bar stops where the margins and the parent's room leave it,
// live or not, and stays there while the pointer goes on: the panel is no narrower than the bar
// and a pixel (MarginMin 0 + SizeBarWidth 4 + 1) and no wider than the room that a 60-pixel
// sibling on the opposite side leaves in the 400 x 300 form. A live right or bottom panel moves
// under the pointer as it grows, which must not move its limits with it.
TEST_F(RzSplitTest, DragsStopAtTheSameLimitsLiveOrNot) {
    struct TCase {
        const char* name;
        TAlign align, opposite;
        TPoint grow;  // a pointer step that widens the panel
        Integer room;  // the parent's extent less the sibling's
    } cases[] = {
        {"left-aligned", alLeft, alRight, {1, 0}, 400 - 60},
        {"top-aligned", alTop, alBottom, {0, 1}, 300 - 60},
        {"right-aligned", alRight, alLeft, {-1, 0}, 400 - 60},
        {"bottom-aligned", alBottom, alTop, {0, -1}, 300 - 60},
    };
    const Integer least = 0 + 4 + 1;
    form->SetLeft(600);  // room on the screen for the pointer to go 500 pixels past every edge
    form->SetTop(500);
    for (const TCase& c : cases) {
        for (const bool live : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (live ? ", live" : ", released"));
            auto* sibling = new TPanel(form);
            sibling->SetParent(form);
            sibling->SetAlign(c.opposite);
            sibling->SetWidth(60);
            sibling->SetHeight(60);
            auto* p = Panel(c.align, 100);
            p->SetRealTimeDrag(live);
            ShowAndPaint();
            auto extent = [&] { return c.align == alLeft || c.align == alRight ? p->Width() : p->Height(); };
            auto barPoint = [&] {
                TRect bar;
                p->GetSizeBarRect(bar);
                return p->ClientToScreen({(bar.Left + bar.Right) / 2, (bar.Top + bar.Bottom) / 2});
            };
            // Out in steps of 100 pixels to 500 past the press, then in to 500 the other way.
            for (const Integer direction : {1, -1}) {
                const TPoint start = barPoint();
                InjectMouseMove(start);
                InjectMouseButton(VK_LBUTTON, true, start);
                Pump();
                TPoint at = start;
                for (Integer step = 1; step <= 5; ++step) {
                    at.X = start.X + step * direction * 100 * c.grow.X;
                    at.Y = start.Y + step * direction * 100 * c.grow.Y;
                    InjectMouseMove(at);
                    Pump();
                    if (live && step >= 4) {
                        EXPECT_EQ(extent(), direction > 0 ? c.room : least) << "live, " << step * 100 << " pixels on";
                    }
                }
                InjectMouseButton(VK_LBUTTON, false, at);
                Pump();
                EXPECT_EQ(extent(), direction > 0 ? c.room : least) << (direction > 0 ? "widest" : "narrowest");
            }
            delete p;
            delete sibling;
        }
    }
}

// The form after a live drag to a limit looks as the rule has it: a bump bar at the panel's
// inner edge, the panel filling all the room beside a 60-pixel sibling, or narrowed to its bar
// and one pixel of itself (8 pixels).
TEST_F(RzSplitTest, ALiveDragToALimitLooksAsItShould) {
    struct TCase {
        const char* reference;
        TAlign align, opposite;
        TPoint by;  // the pointer's move from the bar's middle
    } cases[] = {
        {"panels/references/live-drag-right-widest.png", alRight, alLeft, {-450, 0}},
        {"panels/references/live-drag-bottom-narrowest.png", alBottom, alTop, {0, 350}},
    };
    form->SetLeft(600);
    form->SetTop(500);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.reference);
        auto* sibling = new TPanel(form);
        sibling->SetParent(form);
        sibling->SetAlign(c.opposite);
        sibling->SetWidth(60);
        sibling->SetHeight(60);
        sibling->SetCaption(u"Other");
        auto* p = Panel(c.align, 100);
        p->SetRealTimeDrag(true);
        p->SetSizeBarStyle(ssBump);
        p->SetSizeBarWidth(7);
        p->SetColor(TColor(0x00C0FFFF));  // pale yellow against the white form
        p->SetCaption(u"Log");
        ShowAndPaint();
        TRect bar;
        p->GetSizeBarRect(bar);
        Drag(p, {(bar.Left + bar.Right) / 2, (bar.Top + bar.Bottom) / 2}, c.by);
        form->Repaint();
        HBITMAP shot = CaptureWindow(form->Handle());
        EXPECT_TRUE(MatchesReference(shot, c.reference));
        DeleteObject(shot);
        delete p;
        delete sibling;
    }
}

TEST_F(RzSplitTest, HotSpotCollapsesAndRestores) {
    auto* p = Panel(alLeft, 200);
    p->SetSizeBarWidth(7);
    p->SetHotSpotVisible(true);
    int clicks = 0;
    p->SetOnHotSpotClick([&](TObject*) { ++clicks; });
    ShowAndPaint();
    TRect bar;
    p->GetSizeBarRect(bar);
    TRect hot = p->CalcHotSpotRect(bar);
    EXPECT_EQ(hot, Rect(193, 90, 200, 210)) << "40% of the bar, centred";
    Drag(p, {196, 150}, {0, 0});
    EXPECT_EQ(p->Width(), 8);
    EXPECT_TRUE(p->HotSpotClosed());
    EXPECT_EQ(p->HotSpotPosition(), 200);
    EXPECT_EQ(clicks, 1);
    Drag(p, {4, 150}, {0, 0});
    EXPECT_EQ(p->Width(), 200);
    EXPECT_FALSE(p->HotSpotClosed());
    EXPECT_EQ(clicks, 2);

    p->CloseHotSpot();
    EXPECT_EQ(p->Width(), 8);
    p->RestoreHotSpot();
    EXPECT_EQ(p->Width(), 200);
    EXPECT_EQ(clicks, 2) << "the methods do not count as clicks";
}

// Collapsed to its bar, the panel keeps one pixel of its own area beside the bar, and its
// caption is drawn there clipped to that strip; the bar itself shows no text.
TEST_F(RzSplitTest, ACollapsedPanelShowsAOnePixelStripOfItsCaption) {
    struct TCase {
        const char* name;
        TAlign align;
        bool column;  // the strip and the bar run down the panel, else across it
        Integer strip, bar;  // the strip's and a bar line's place in the panel
    } cases[] = {
        {"left-aligned", alLeft, true, 0, 4},
        {"top-aligned", alTop, false, 0, 4},
        {"right-aligned", alRight, true, 7, 3},
        {"bottom-aligned", alBottom, false, 7, 3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* p = Panel(c.align, 200);
        p->SetSizeBarWidth(7);
        p->SetColor(clWhite);
        p->Font()->SetColor(clBlack);
        p->Font()->SetSize(20);
        p->SetCaption(u"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
        p->CloseHotSpot();
        ShowAndPaint();
        p->Repaint();
        ASSERT_EQ(c.column ? p->Width() : p->Height(), 8);
        auto darkAlong = [&](Integer at) {
            Integer dark = 0;
            const Integer length = c.column ? p->Height() : p->Width();
            for (Integer i = 0; i < length; ++i) {
                const TColor px = c.column ? Pixel(p->Left() + at, p->Top() + i) : Pixel(p->Left() + i, p->Top() + at);
                if ((px & 0xFF) < 0x80) ++dark;
            }
            return dark;
        };
        EXPECT_GT(darkAlong(c.strip), 0) << "the caption's strip";
        EXPECT_EQ(darkAlong(c.bar), 0) << "no text on the bar";
        delete p;
    }
}

TEST_F(RzSplitTest, LockedBarStillTogglesTheHotSpot) {
    auto* p = Panel(alLeft, 200);
    p->SetHotSpotVisible(true);
    p->SetLockBar(true);
    ShowAndPaint();
    Drag(p, {197, 20}, {-50, 0});
    EXPECT_EQ(p->Width(), 200) << "a locked bar does not drag";
    Drag(p, {197, 150}, {0, 0});
    EXPECT_TRUE(p->HotSpotClosed());
}

TEST_F(RzSplitTest, StylesWidenTheBarAndPaintIt) {
    auto* p = Panel(alLeft, 100);
    p->SetSizeBarStyle(ssBump);
    EXPECT_EQ(p->SizeBarWidth(), 6);
    p->SetHotSpotVisible(true);
    EXPECT_EQ(p->SizeBarWidth(), 7);
    p->SetHotSpotVisible(false);
    p->SetSizeBarWidth(0);
    EXPECT_EQ(p->SizeBarWidth(), 1);
    p->SetSizeBarWidth(6);
    p->SetColor(clWhite);
    ShowAndPaint();
    // Two raised 3-pixel lines through the bar's middle: highlight left, shadow right.
    EXPECT_EQ(Pixel(94, 50), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(Pixel(96, 50), ColorToRGB(clBtnShadow));
    EXPECT_EQ(p->ClientRect().Right, 100 - 7);
}

TEST_F(RzSplitTest, NoParentMeansNoAvailableRoom) {
    TRzSizePanel p(nullptr);
    TRect r;
    try {
        p.GetAvailableRect(r);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"No parent specified");
    }
    EXPECT_THROW(p.SetMarginMax(10), Exception);
}

}  // namespace
