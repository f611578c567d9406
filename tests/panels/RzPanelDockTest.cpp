// The panels as dock sites: captioned grabbers placed and painted by the panel's and the size
// panel's dock managers, the site's repaint on an activating click, and the size panel's own
// bar cursors.

#include "panels/RzSplit.h"

#include "PanelsFixture.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/win/Cursors.h"
#include "platform/win/Input.h"
#include "tests/support/ReferenceImage.h"

namespace {

class RzPanelDockTest : public PanelsFormTest {
protected:
    // A plain panel docked into Site, with Caption as its grabber's text.
    TPanel* Client(TWinControl* Site, const String& Caption) {
        // The form owns the client, so a client the test does not delete goes with the form.
        auto* c = new TPanel(form);
        c->SetCaption(Caption);
        c->SetParent(form);
        c->SetColor(clWhite);
        // The client starts as a child of the form and is moved into the site by docking. A
        // refused dock is reported here, while the test goes on.
        EXPECT_TRUE(c->ManualDock(Site));
        return c;
    }
    // Makes a docking panel of type T at one edge of the form. Size goes to the dimension that the
    // alignment leaves free: height at the top or bottom, width otherwise.
    template <typename T>
    T* Site(TAlign Align, Integer Size) {
        auto* p = new T(form);
        p->SetParent(form);
        p->SetAlign(Align);
        if (Align == alTop || Align == alBottom)
            p->SetHeight(Size);
        else
            p->SetWidth(Size);
        p->SetDockSite(true);
        p->SetUseDockManager(true);
        return p;
    }
};

TEST_F(RzPanelDockTest, ClientsGiveUpAFourteenPixelGrabberOnTopOrAtTheLeft) {
    struct TCase {
        const char* name;
        TAlign align;
        bool onTop;
    } cases[] = {
        {"left-aligned: grabbers on top", alLeft, true},
        {"top-aligned: grabbers at the left", alTop, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* panel = Site<TRzPanel>(c.align, 120);
        // Switching on the dock manager must have given the panel its own kind of manager, not a
        // general one.
        ASSERT_NE(dynamic_cast<TRzPanelDockManager*>(panel->DockManager()), nullptr);
        EXPECT_TRUE(panel->DoubleBuffered());
        TPanel* log = Client(panel, u"Log");
        TRect area = panel->ClientRect();
        TRzCustomPanel* asRz = panel;
        // Takes the panel's borders off its client area, leaving the room that clients are docked
        // into. The grabber's 14 pixels then come off the top of a left-aligned site or off the
        // left of a top-aligned one.
        asRz->AdjustRectForBorders(area, false);
        const TRect expected = c.onTop ? TRect{area.Left, area.Top + 14, area.Right, area.Bottom}
                                       : TRect{area.Left + 14, area.Top, area.Right, area.Bottom};
        EXPECT_EQ(log->BoundsRect(), expected);
        delete log;
        // The site goes too, so that the next case's panel has the form's edge to itself.
        delete panel;
    }
}

TEST_F(RzPanelDockTest, CaptionGrabbersMatchTheirReferences) {
    struct TCase {
        TAlign align;
        const char* reference;
    } cases[] = {
        {alLeft, "panels/references/dock-grabbers-top.png"},
        {alTop, "panels/references/dock-grabbers-left.png"},
    };
    for (const TCase& c : cases) {
        auto* panel = Site<TRzPanel>(c.align, 160);
        // Without a border the grabber begins at the panel's very edge, so 7 is the middle of its
        // 14 pixels when the colour is read below.
        panel->SetBorderOuter(fsNone);
        Client(panel, u"Log");
        Client(panel, u"Print");
        ShowAndPaint();
        panel->Repaint();
        HBITMAP shot = CaptureWindow(panel->Handle());
        EXPECT_TRUE(MatchesReference(shot, c.reference)) << c.reference;
        DeleteObject(shot);
        // Not focused, a windowed client's grabber takes the inactive caption colour.
        const TPoint band = c.align == alLeft ? TPoint{panel->Width() - 30, 7} : TPoint{7, panel->Height() / 2 - 10};
        // Pixel reads the form's surface, so the point on the panel has to be converted first.
        const TPoint onForm = panel->ClientToParent(band);
        EXPECT_EQ(Pixel(onForm.X, onForm.Y), ColorToRGB(clInactiveCaption)) << c.reference;
        delete panel;
    }
}

TEST_F(RzPanelDockTest, AnActivatingClickRepaintsTheSiteWhileTheManagerHooksIt) {
    auto* panel = Site<TRzPanel>(alLeft, 120);
    Client(panel, u"Log");
    ShowAndPaint();
    struct TCase {
        const char* name;
        UINT msg;
        bool invalidates;
    } cases[] = {
        {"mouse activation", WM_MOUSEACTIVATE, true},
        {"a command", WM_COMMAND, true},
        {"a plain move", WM_MOUSEMOVE, false},
    };
    for (const TCase& c : cases) {
        // Paints whatever is still invalid, so that an update area found after the message can
        // only come from that message.
        UpdateWindow(panel->Handle());
        panel->Perform(c.msg, 0, 0);
        TRect dirty{};
        EXPECT_EQ(GetUpdateRect(panel->Handle(), &dirty, FALSE) != FALSE, c.invalidates) << c.name;
    }
    // Without its manager the site must ignore the same activation message that invalidated it
    // above.
    panel->SetUseDockManager(false);
    UpdateWindow(panel->Handle());
    panel->Perform(WM_MOUSEACTIVATE, 0, 0);
    TRect dirty{};
    EXPECT_FALSE(GetUpdateRect(panel->Handle(), &dirty, FALSE)) << "the site's own procedure is back";
}

TEST_F(RzPanelDockTest, TheSizePanelsClientsLiePastItsBarAndACollapsedPanelPaintsNoGrabbers) {
    auto* panel = Site<TRzSizePanel>(alRight, 150);
    // The docked panel's bar is 7 + 1 = 8 pixels wide and cut off its client area, which therefore
    // starts at 8. The client docked inside starts another 7 further in, at 15, and 14 down.
    panel->SetSizeBarWidth(7);
    panel->SetHotSpotVisible(true);
    TPanel* log = Client(panel, u"Log");
    ShowAndPaint();
    TRect bar;
    panel->GetSizeBarRect(bar);
    EXPECT_EQ(bar, (TRect{0, 0, 8, 300})) << "a dock site's bar keeps one more pixel";
    EXPECT_EQ(panel->ClientRect(), (TRect{8, 0, 150, 300}));
    EXPECT_EQ(log->BoundsRect(), (TRect{15, 14, 150, 300})) << "past the grabber and the bar";

    // The site's painting over a blank surface: the bar and the grabber, or nothing at all.
    auto paintedPixels = [&] {
        // The manager paints straight onto a separate white bitmap, so the form's own painting
        // plays no part. Every second pixel of every second row is looked at, and the result is
        // how many of these are no longer white.
        TBitmap surface;
        surface.SetSize(150, 300);
        surface.Canvas()->Brush()->SetColor(clWhite);
        surface.Canvas()->FillRect(TRect{0, 0, 150, 300});
        panel->DockManager()->PaintSite(surface.Canvas()->Handle());
        Integer count = 0;
        for (Integer y = 0; y < 300; y += 2)
            for (Integer x = 0; x < 150; x += 2)
                if (surface.Canvas()->Pixels(x, y) != clWhite) ++count;
        return count;
    };
    EXPECT_GT(paintedPixels(), 0);
    // Closing the hot spot collapses the panel, after which the same call must leave the surface
    // untouched.
    panel->CloseHotSpot();
    EXPECT_EQ(paintedPixels(), 0);
}

TEST_F(RzPanelDockTest, TheBarShowsTheProgramsOwnSplitCursors) {
    struct TCase {
        const char* name;
        TAlign align;
        TPoint at;  // a client point on the bar
        // The hot spot is in the middle of the bar: y 150 of the form's 300 for the left panel, x
        // 200 of its 400 for the bottom one. The other points, at 20, lie near the end of the bar.
        bool hotSpot;
        bool vertical;  // the "VERT" kind: the bar lies across the panel
        DWORD hotX, hotY;
    } cases[] = {
        {"left panel, bar end", alLeft, {196, 20}, false, false, 8, 8},
        {"left panel, hot spot", alLeft, {196, 150}, true, false, 0, 0},
        {"bottom panel, bar end", alBottom, {20, 3}, false, true, 8, 8},
        {"bottom panel, hot spot", alBottom, {200, 3}, true, true, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* p = new TRzSizePanel(form);
        p->SetParent(form);
        p->SetAlign(c.align);
        if (c.align == alLeft) p->SetWidth(200); else p->SetHeight(130);
        p->SetHotSpotVisible(true);
        ShowAndPaint();
        // The pointer has to be on the bar before the cursor is asked for, since the same message
        // yields a different cursor on the hot spot.
        InjectMouseMove(p->ClientToScreen(c.at));
        Pump();
        p->Perform(WM_SETCURSOR, reinterpret_cast<WPARAM>(p->Handle()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        const HCURSOR expected = c.vertical ? (c.hotSpot ? p->VertCursorHotSpot() : p->VertCursor())
                                            : (c.hotSpot ? p->HorzCursorHotSpot() : p->HorzCursor());
        // Checked first, because a missing cursor could otherwise equal an empty GetCursor.
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(GetCursor(), expected);
        ICONINFO info;
        ASSERT_TRUE(GetIconInfo(expected, &info));
        EXPECT_EQ(info.xHotspot, c.hotX);
        EXPECT_EQ(info.yHotspot, c.hotY);
        // GetIconInfo hands out bitmaps that the caller must delete. The colour bitmap is null for
        // a monochrome cursor.
        DeleteObject(info.hbmMask);
        if (info.hbmColor) DeleteObject(info.hbmColor);
        // Puts the arrow back, so the next case cannot pass on a cursor left over from this one.
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
        delete p;
    }
}

}  // namespace
