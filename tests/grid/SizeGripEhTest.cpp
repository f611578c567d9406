// The size grip in each corner, dragged with injected mouse input, clipped at the work area,
// and its look against a reference.

#include "../support/ReferenceImage.h"
#include "grid/SizeGripEh.h"

#include "platform/ui/Forms.h"
#include "platform/win/Input.h"
#include "platform/win/Region.h"
#include "platform/win/SysMetrics.h"
#include "platform/win/Timers.h"

#include <gtest/gtest.h>

namespace {

// Each test gets its own borderless form with one grip on it. The grip's resize callback only
// counts its calls in resized, so a test can tell whether a drag reported anything.
class SizeGripTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseTestClock(1000);
        form = new TForm(nullptr);
        form->SetBorderStyle(bsNone);
        // The form is the grip's owner as well as its parent, which is why TearDown frees the form
        // alone.
        grip = new TSizeGripEh(form);
        grip->SetParent(form);
        grip->SetOnParentResized([this](TObject*) { ++resized; });
    }
    // The form goes first, while the window system it lives in still stands; the system clock
    // returns last.
    void TearDown() override {
        form->Free();
        ResetWindowSystem();
        UseSystemClock();
    }
    void ShowAt(Integer l, Integer t, Integer w, Integer h) {
        form->SetBounds(l, t, w, h);
        form->Show();
        // The form has new bounds by now, so the grip is placed again for the new client size
        // before the pending messages are handled.
        grip->UpdatePosition();
        Application->ProcessMessages();
    }
    // Presses in the middle of the grip's corner triangle and drags by (dx, dy).
    void Drag(Integer dx, Integer dy) {
        const Integer w = grip->Width(), h = grip->Height();
        TPoint inside;
        // The grip may be cut to a triangle that fills only the half of its square next to the
        // form's corner. The press therefore lands 2 pixels from a near edge or 3 from a far one,
        // well inside that half.
        switch (grip->Position()) {
        case sgpBottomRight: inside = {w - 3, h - 3}; break;
        case sgpBottomLeft: inside = {2, h - 3}; break;
        case sgpTopRight: inside = {w - 3, 2}; break;
        case sgpTopLeft: inside = {2, 2}; break;
        }
        TPoint start = grip->ClientToScreen(inside);
        InjectMouseMove(start);
        InjectMouseButton(VK_LBUTTON, true, start);
        Application->ProcessMessages();
        // Half the way first, then the whole way, with the queue emptied between, so the grip
        // handles two separate moves. Each target is counted from start, so the rounding of dx / 2
        // does not reach the final position.
        InjectMouseMove({start.X + dx / 2, start.Y + dy / 2});
        Application->ProcessMessages();
        InjectMouseMove({start.X + dx, start.Y + dy});
        Application->ProcessMessages();
        InjectMouseButton(VK_LBUTTON, false, {start.X + dx, start.Y + dy});
        Application->ProcessMessages();
    }
    TForm* form = nullptr;
    TSizeGripEh* grip = nullptr;
    int resized = 0;
};

TEST_F(SizeGripTest, CornersMirrorTowardsTheNewSide) {
    // The same order as the columns of expected, since index i picks from both.
    const TSizeGripPostion all[] = {sgpTopLeft, sgpTopRight, sgpBottomRight, sgpBottomLeft};
    struct Case {
        TSizeGripChangePosition change;
        TSizeGripPostion expected[4];  // from top-left, top-right, bottom-right, bottom-left
    };
    const Case cases[] = {
        {sgcpToLeft, {sgpTopLeft, sgpTopLeft, sgpBottomLeft, sgpBottomLeft}},
        {sgcpToRight, {sgpTopRight, sgpTopRight, sgpBottomRight, sgpBottomRight}},
        {sgcpToTop, {sgpTopLeft, sgpTopRight, sgpTopRight, sgpTopLeft}},
        {sgcpToBottom, {sgpBottomLeft, sgpBottomRight, sgpBottomRight, sgpBottomLeft}},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 4; ++i) {
            grip->SetPosition(all[i]);
            // A change moves the grip across one axis only: to the left, top-right becomes
            // top-left and bottom-right becomes bottom-left, while a grip already on the left
            // stays where it is.
            grip->ChangePosition(c.change);
            EXPECT_EQ(grip->Position(), c.expected[i]) << "change " << c.change << " from " << i;
        }
    }
}

TEST_F(SizeGripTest, AnUpwardLeftDropDownHasItsGripTopLeftAsATriangle) {
    ShowAt(300, 300, 200, 150);
    // Up and then left ends at top-left from any starting corner, so the test does not depend on
    // where the grip begins.
    grip->ChangePosition(sgcpToTop);
    grip->ChangePosition(sgcpToLeft);
    Application->ProcessMessages();
    EXPECT_EQ(grip->Position(), sgpTopLeft);
    EXPECT_EQ(grip->Left(), 0);
    EXPECT_EQ(grip->Top(), 0);
    EXPECT_EQ(grip->Cursor(), crSizeNWSE);
    // GetWindowRgn copies into a region that must exist already, hence the empty one. It returns
    // ERROR when the window has no region.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(grip->Handle(), region), ERROR);
    const Integer w = grip->Width(), h = grip->Height();
    EXPECT_TRUE(PtInRegion(region, 1, 1));
    EXPECT_FALSE(PtInRegion(region, w - 2, h - 2));
    DeleteObject(region);

    grip->ChangePosition(sgcpToRight);
    EXPECT_EQ(grip->Position(), sgpTopRight);
    EXPECT_EQ(grip->Cursor(), crSizeNESW);
    EXPECT_EQ(grip->Left(), form->ClientWidth() - w);
    grip->SetTriangleWindow(false);
    region = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetWindowRgn(grip->Handle(), region), ERROR);  // rectangular: no region
    DeleteObject(region);
}

TEST_F(SizeGripTest, DraggingResizesTheParentWithinTheWorkArea) {
    // The expected bounds are start plus the drag on the two dragged edges, cut at the work area.
    // In the second case right would be 1900 + 60 = 1960 and stops at 1920, and bottom would be
    // 1090 and stops at 1050.
    struct Case {
        TSizeGripPostion corner;
        TRect start;  // left, top, right, bottom of the form
        Integer dx, dy;
        TRect expected;
    };
    // The pinned work area is (0, 0)-(1920, 1050).
    const Case cases[] = {
        {sgpBottomRight, {100, 100, 300, 250}, 40, 30, {100, 100, 340, 280}},
        {sgpBottomRight, {1800, 950, 1900, 1030}, 60, 60, {1800, 950, 1920, 1050}},
        {sgpTopLeft, {300, 300, 500, 450}, -40, -30, {260, 270, 500, 450}},
        {sgpTopLeft, {30, 100, 230, 250}, -50, -150, {0, 0, 230, 250}},  // far edges stay put
        {sgpBottomLeft, {100, 100, 300, 250}, 20, 10, {120, 100, 300, 260}},
        {sgpTopRight, {100, 100, 300, 250}, 10, 20, {100, 120, 310, 250}},
    };
    for (const Case& c : cases) {
        // The corner is chosen before ShowAt, whose UpdatePosition then places the grip there for
        // this case's size.
        grip->SetPosition(c.corner);
        ShowAt(c.start.Left, c.start.Top, c.start.Width(), c.start.Height());
        // Cleared after ShowAt, so that callbacks from placing the form do not count as the
        // drag's.
        resized = 0;
        Drag(c.dx, c.dy);
        EXPECT_EQ(form->BoundsRect(), c.expected) << "corner " << c.corner << " from " << c.start.Left;
        // One drag sends two moves, so the number of callbacks is left open and only their
        // presence is checked.
        EXPECT_GT(resized, 0);
        // The grip stays in its corner.
        const bool right = c.corner == sgpTopRight || c.corner == sgpBottomRight;
        EXPECT_EQ(grip->Left(), right ? form->ClientWidth() - grip->Width() : 0);
    }
}

TEST_F(SizeGripTest, LooksLikeItsReference) {
    ShowAt(100, 100, 40, 40);
    form->SetColor(clWindow);
    // Without the triangle the grip has no window region, so the picture takes in its whole
    // rectangle.
    grip->SetTriangleWindow(false);
    form->Repaint();
    HBITMAP shot = CaptureWindow(form->Handle());
    EXPECT_TRUE(MatchesReference(shot, "grid/references/size-grip.png"));
    DeleteObject(shot);
}

}  // namespace
