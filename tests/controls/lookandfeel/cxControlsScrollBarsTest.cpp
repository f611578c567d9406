// The base control's own scroll bars: which bars a range shows, where the bars and the grip go,
// the settling of a layout that would flip a bar back and forth, locked updates, the thickness
// re-check, the bars' scroll requests (a page larger than the 16-bit step) and the drawn bars'
// manager.

#include "ControlsTestSupport.h"

#include "tests/support/ReferenceImage.h"

#include <vector>

namespace {

// One recorded HandleScroll call. pos is copied on entry, so it is the position the bar proposed.
struct TScrollBarCall {
    TScrollBarKind kind;
    WORD code;
    Integer pos;
};

// Content of a given size scrolled by lines of one pixel; the page is the client extent.
class TContentControl : public TcxControl {
    QV_CLASS(TContentControl, TcxControl)
    explicit TContentControl(TComponent* AOwner) : TcxControl(AOwner) { SetBorderStyle(cxcbsNone); }

    // A page of -1 means "use the client extent". The positions change only when a test writes
    // them, and take effect with the next UpdateScrollBars.
    Integer contentWidth = 0, contentHeight = 0, pageH = -1, pageV = -1, posH = 0, posV = 0;
    bool allowHide = true;
    // When set, the content height follows the client width seen at the last bounds change:
    // wide gives a taller content than narrow (a row that only fits when wide).
    bool widthDependentHeight = false;
    // Remembered from the last bounds change rather than read live, so the content height lags one
    // layout behind the bars. That lag is what can make a bar flip.
    Integer layoutWidth = 0;
    int calculations = 0, boundsChanges = 0, vVisibilityChanges = 0;
    std::vector<TScrollBarCall> scrolls;

    using TcxControl::CalculateScrollBars;
    using TcxControl::SetScrollBars;
    using TcxControl::UpdateScrollBars;

protected:
    // Ranges are inclusive, so 300 pixels of content become 0..299. The client is read on each
    // call, so a bar that takes 16 pixels also shrinks the page of the other axis.
    void ComputeScrollBarsParameters() override {
        TRect client = ClientBounds();
        // In a control 100 pixels high, 110 needs a vertical bar and 90 does not. With the bar
        // shown the client is 184 wide, below 200, and the height falls to 90.
        Integer height = widthDependentHeight ? (layoutWidth >= 200 ? 110 : 90) : contentHeight;
        SetScrollBarInfo(sbHorizontal, 0, contentWidth - 1, 1, pageH >= 0 ? pageH : client.Width(), posH, true,
                         allowHide);
        SetScrollBarInfo(sbVertical, 0, height - 1, 1, pageV >= 0 ? pageV : client.Height(), posV, true, allowHide);
    }
    // Counts real calculations, not requests, which lets the lock test tell a deferred update from
    // one that ran.
    void CalculateScrollBars() override {
        ++calculations;
        TcxControl::CalculateScrollBars();
    }
    void BoundsChanged() override {
        ++boundsChanges;
        // Compares with the last seen state, so repeated layouts with the same visibility count as
        // no change. The bar may not exist yet, hence the null check.
        if (VScrollBar() && VScrollBar()->GetVisible() != lastV) {
            lastV = VScrollBar()->GetVisible();
            ++vVisibilityChanges;
        }
        // Stored before the base call, so any calculation made within it already works with the
        // new width.
        if (HandleAllocated()) layoutWidth = ClientBounds().Width();
        TcxControl::BoundsChanged();
    }
    // Records the request without touching Pos or posH and posV. The thumb therefore stays where
    // it was, and each later click starts from the same position.
    void HandleScroll(TScrollBarKind Kind, WORD Code, Integer& Pos) override { scrolls.push_back({Kind, Code, Pos}); }

private:
    bool lastV = false;
};

class cxControlScrollBarsTest : public TControlsFormTest {
protected:
    // Sizes are set before the form is shown, and the explicit update plus Pump lets the layout
    // settle before the test looks at it. Fields changed afterwards need another UpdateScrollBars.
    TContentControl* Make(Integer contentWidth, Integer contentHeight, TRect bounds = Bounds(10, 10, 200, 100)) {
        auto* c = Child<TContentControl>(form, bounds);
        c->contentWidth = contentWidth;
        c->contentHeight = contentHeight;
        ShowForm();
        c->UpdateScrollBars();
        Pump();
        return c;
    }
    // The cast is unchecked: it holds only for controls whose main bars are the windowed kind. A
    // null result stays null, which the caller can assert on.
    static TcxControlWindowedScrollBars* Bars(TcxControl* c) {
        return static_cast<TcxControlWindowedScrollBars*>(c->MainScrollBars());
    }
};

TEST_F(cxControlScrollBarsTest, RangesDecideWhichBarsShowAndWhere) {
    struct TCase {
        const char* name;
        TScrollStyle style;
        Integer width, height;
        bool allowHide;
        // The enabled flags are compared only for a bar that is expected to be visible; for a
        // hidden bar they are just placeholders.
        bool hVisible, hEnabled, vVisible, vEnabled;
    };
    // A 200 x 100 control without border; bars are 16 pixels thick.
    const TCase cases[] = {
        {"everything fits", ssBoth, 200, 100, true, false, false, false, false},
        // Shown, the bars take 16 pixels; the content still fits the rest.
        {"fits, hiding not allowed: shown disabled", ssBoth, 150, 50, false, true, false, true, false},
        {"too tall only", ssBoth, 150, 300, true, false, false, true, true},
        {"too wide only", ssBoth, 300, 50, true, true, true, false, false},
        // Fits alone; the horizontal bar's 16 pixels leave 84 rows for 90.
        {"the other bar takes the room", ssBoth, 300, 90, true, true, true, true, true},
        {"vertical only never shows the horizontal bar", ssVertical, 300, 300, true, false, false, true, true},
        {"horizontal only", ssHorizontal, 300, 300, true, true, true, false, false},
        {"no bars allowed", ssNone, 300, 300, true, false, false, false, false},
    };
    for (const TCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        auto* c = Child<TContentControl>(form, Bounds(10, 10, 200, 100));
        c->contentWidth = tc.width;
        c->contentHeight = tc.height;
        c->allowHide = tc.allowHide;
        // Style and hiding rule are set before the form is shown, so the first layout already uses
        // them.
        c->SetScrollBars(tc.style);
        ShowForm();
        c->UpdateScrollBars();
        Pump();
        TcxControlWindowedScrollBars* bars = Bars(c);
        ASSERT_NE(bars, nullptr);
        EXPECT_EQ(c->IsHorzScrollBarVisible(), tc.hVisible);
        EXPECT_EQ(c->IsVertScrollBarVisible(), tc.vVisible);
        if (tc.hVisible) { EXPECT_EQ(bars->HScrollBarControl()->Enabled(), tc.hEnabled); }
        if (tc.vVisible) { EXPECT_EQ(bars->VScrollBarControl()->Enabled(), tc.vEnabled); }
        EXPECT_EQ(bars->SizeGripControl()->Visible(), tc.hVisible && tc.vVisible);
        // Each visible bar takes its 16 pixels from the opposite axis: with both shown the client
        // is 184 x 84.
        Integer clientW = 200 - (tc.vVisible ? 16 : 0), clientH = 100 - (tc.hVisible ? 16 : 0);
        EXPECT_EQ(c->ClientBounds(), Rect(0, 0, clientW, clientH));
        // Each bar ends where the other begins, so with both shown the corner 184..200 by 84..100
        // is left for the grip.
        if (tc.hVisible) { EXPECT_EQ(bars->HScrollBarControl()->BoundsRect(), Rect(0, clientH, clientW, 100)); }
        if (tc.vVisible) { EXPECT_EQ(bars->VScrollBarControl()->BoundsRect(), Rect(clientW, 0, 200, clientH)); }
        if (tc.hVisible && tc.vVisible) {
            EXPECT_EQ(bars->SizeGripControl()->BoundsRect(), Rect(clientW, clientH, 200, 100));
        }
        // The next case puts its control at the same place on the same form, so this one must be
        // gone first.
        c->Free();
    }
}

TEST_F(cxControlScrollBarsTest, ValidRangesReachTheBarWithTheirPositionAndSteps) {
    TContentControl* c = Make(1000, 50);
    // 300 plus a page of 200 stays within 1000, so the position should arrive unchanged.
    c->posH = 300;
    c->UpdateScrollBars();
    TcxControlScrollBar* h = Bars(c)->HScrollBarControl();
    EXPECT_EQ(h->Min(), 0);
    // The last position of an inclusive range: 1000 pixels run from 0 to 999. The page is the full
    // 200 because 50 rows need no vertical bar.
    EXPECT_EQ(h->Max(), 999);
    EXPECT_EQ(h->PageSize(), 200);
    EXPECT_EQ(h->Position(), 300);
    EXPECT_EQ(h->SmallChange(), 1);
    EXPECT_EQ(h->LargeChange(), 200);
}

TEST_F(cxControlScrollBarsTest, ALayoutThatWouldFlipABarSettlesWithTheBarShownDisabled) {
    TContentControl* c = Make(100, 50);
    ASSERT_FALSE(c->IsVertScrollBarVisible());
    c->widthDependentHeight = true;
    // Starts from the wide layout, whose height of 110 exceeds the 100 rows, so the first
    // calculation wants the bar. The counter is cleared next so that only the changes from here on
    // count.
    c->layoutWidth = 200;
    c->vVisibilityChanges = 0;
    c->UpdateScrollBars();
    Pump();
    // Shown for the wide layout, the bar narrows it, the narrow layout fits, and hiding the bar
    // would widen it again: the bar stays, disabled, after a single change.
    EXPECT_TRUE(c->IsVertScrollBarVisible());
    // The narrow layout's 90 rows fit the page of 100, so there is nothing to scroll although the
    // bar stays.
    EXPECT_FALSE(Bars(c)->VScrollBarControl()->Enabled());
    EXPECT_EQ(c->vVisibilityChanges, 1);
    EXPECT_FALSE(c->IsHorzScrollBarVisible());
}

TEST_F(cxControlScrollBarsTest, BothBarsThatOnlyNeedEachOthersRoomGoTogetherWhenThePageMayGrow) {
    class TExpandingControl : public TContentControl {
    public:
        using TContentControl::TContentControl;

    protected:
        // Lets the page grow on both axes, which is what allows the two bars to be dropped
        // together.
        bool CanExpandScrollPage(TScrollBarKind) override { return true; }
    };
    auto* c = Child<TExpandingControl>(form, Bounds(10, 10, 200, 100));
    // One pixel wider and taller than the room both bars leave, smaller than the whole control.
    c->contentWidth = 190;
    c->contentHeight = 90;
    // 190 exceeds 185 and 90 exceeds 85, so each range taken alone asks for a bar, though 190 x 90
    // fits the bare 200 x 100 control.
    c->pageH = 185;  // as if the vertical bar were already there
    c->pageV = 85;
    ShowForm();
    c->UpdateScrollBars();
    Pump();
    EXPECT_FALSE(c->IsHorzScrollBarVisible());
    EXPECT_FALSE(c->IsVertScrollBarVisible());
}

TEST_F(cxControlScrollBarsTest, UpdatesWhileLockedRunOnceAtTheLastUnlock) {
    TContentControl* c = Make(300, 300);
    // Make has already calculated, so counting starts again here.
    c->calculations = 0;
    c->LockScrollBars();
    c->LockScrollBars();
    c->UpdateScrollBars();
    c->SetBounds(10, 10, 220, 120);  // a resize asks again
    // Two locks need two unlocks: this one only lowers the count to one, and both requests stay
    // pending.
    c->UnlockScrollBars();
    EXPECT_EQ(c->calculations, 0);
    c->UnlockScrollBars();
    EXPECT_EQ(c->calculations, 1);
    // The content is 300 wide against 220, so the horizontal bar still takes 16 of the 120 rows.
    EXPECT_EQ(Bars(c)->VScrollBarControl()->Height(), 120 - 16) << "the bars follow the new size";
    // If the count went to -1, the next lock would only bring it back to zero and would hold
    // nothing off.
    c->UnlockScrollBars();  // below zero: ignored
    EXPECT_EQ(c->ScrollBarsLockCount(), 0);
    c->LockScrollBars();
    c->UnlockScrollBars();
    EXPECT_EQ(c->calculations, 1) << "a lock without a request updates nothing";
}

TEST_F(cxControlScrollBarsTest, ANonClientRecalculationPostsTheThicknessRecheckThatRestoresTheBars) {
    TContentControl* c = Make(300, 300);
    Pump();
    TcxControlScrollBar* v = Bars(c)->VScrollBarControl();
    TcxControlScrollBar* h = Bars(c)->HScrollBarControl();
    // Gives both bars a wrong thickness, so that the re-check has something to put right.
    v->SetWidth(30);
    h->SetHeight(5);
    // SWP_FRAMECHANGED makes the system recalculate the non-client area even though the other
    // flags keep size, place and order as they are.
    SetWindowPos(c->Handle(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    MSG msg;
    // The filter admits just this message, and PM_NOREMOVE leaves it queued, so the Pump below
    // still delivers it.
    EXPECT_TRUE(PeekMessage(&msg, c->Handle(), DXM_RECALCSCROLLBARS, DXM_RECALCSCROLLBARS, PM_NOREMOVE));
    c->boundsChanges = 0;
    Pump();
    EXPECT_EQ(v->Width(), 16);
    EXPECT_EQ(h->Height(), 16);
    EXPECT_GE(c->boundsChanges, 1) << "the control is laid out again";
    EXPECT_EQ(v->BoundsRect(), Rect(184, 0, 200, 84));

    c->boundsChanges = 0;
    // Perform calls the handler directly, without the queue. Both bars are already 16 thick, so
    // the handler has no reason to lay out again.
    c->Perform(DXM_RECALCSCROLLBARS, 0, 0);
    EXPECT_EQ(c->boundsChanges, 0) << "nothing changed, nothing laid out";
}

TEST_F(cxControlScrollBarsTest, ClicksOnTheBarsBecomeScrollRequestsOfTheControl) {
    TContentControl* c = Make(1000, 1000);
    c->SetTabStop(true);
    struct TCase {
        const char* name;
        TPoint point;  // client point of the control
        TScrollBarKind kind;
        // The codes are the same for both axes: on the horizontal bar scLineDown means right, so
        // kind and code have to be checked together.
        WORD code;
    };
    // 200 x 100: the vertical bar is x 184..200 over y 0..84, the horizontal one y 84..100.
    const TCase cases[] = {
        {"down arrow", {192, 78}, sbVertical, scLineDown},
        {"up arrow", {192, 4}, sbVertical, scLineUp},
        {"right arrow", {178, 92}, sbHorizontal, scLineDown},
        {"page right", {150, 92}, sbHorizontal, scPageDown},
    };
    for (const TCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        c->scrolls.clear();
        Press(c, tc.point);
        Release(c, tc.point);
        // Only the first request is compared; whatever else the same click produces is left open.
        ASSERT_FALSE(c->scrolls.empty());
        EXPECT_EQ(c->scrolls.front().kind, tc.kind);
        EXPECT_EQ(c->scrolls.front().code, tc.code);
    }
    EXPECT_TRUE(c->Focused()) << "a press on a bar focuses the control";
}

TEST_F(cxControlScrollBarsTest, APageOfFortyThousandStillPagesDown) {
    TContentControl* c = Make(100, 100000);
    c->pageV = 40000;
    c->UpdateScrollBars();
    TcxControlScrollBar* v = Bars(c)->VScrollBarControl();
    // The step is cut to the largest signed 16-bit value. Merely truncated, 40000 would become
    // 40000 - 65536 = -25536.
    EXPECT_EQ(v->LargeChange(), 32767);
    // The 100 pixels of width fit beside the vertical bar, so there is no horizontal one and this
    // bar runs the full 100 rows.
    c->scrolls.clear();
    // Below the thumb, above the down arrow.
    Press(c, {192, 70});
    Release(c, {192, 70});
    ASSERT_FALSE(c->scrolls.empty());
    EXPECT_EQ(c->scrolls.front().code, scPageDown);
    // From position 0, one page down proposes 0 + 32767.
    EXPECT_EQ(c->scrolls.front().pos, 32767) << "a wrapped page would have scrolled up";
}

TEST_F(cxControlScrollBarsTest, StepsAreKeptToTheBarsSixteenBitRange) {
    TContentControl* c = Make(100, 100);
    struct TCase {
        Integer step, page;
        TScrollBarInc smallChange, largeChange;
    };
    // Zero and negative steps rise to 1, and 32767 passes unchanged. Truncated to 16 bits, 65536
    // would turn into 0 and 32768 into a negative step.
    const TCase cases[] = {{1, 50, 1, 50}, {0, 0, 1, 1}, {-5, -5, 1, 1}, {70000, 32767, 32767, 32767},
                           {32768, 65536, 32767, 32767}};
    for (const TCase& tc : cases) {
        // Sets the range directly instead of through ComputeScrollBarsParameters, so the bar's
        // data can be read at once.
        c->SetScrollBarInfo(sbVertical, 0, 200000, tc.step, tc.page, 0, true, true);
        EXPECT_EQ(c->VScrollBar()->GetData()->FSmallChange, tc.smallChange) << tc.step;
        EXPECT_EQ(c->VScrollBar()->GetData()->FLargeChange, tc.largeChange) << tc.page;
    }
}

TEST_F(cxControlScrollBarsTest, BarsAndGripOfEveryPainterLookAsExpected) {
    const TcxLookAndFeelKind kinds[] = {lfStandard, lfFlat, lfUltraFlat, lfOffice11};
    form->SetColor(clWhite);
    Integer left = 10;
    for (TcxLookAndFeelKind kind : kinds) {
        auto* c = Child<TContentControl>(form, Bounds(left, 10, 80, 60));
        // Undoes the borderless style from the constructor, so the picture includes each painter's
        // border too.
        c->SetBorderStyle(cxcbsDefault);
        c->SetColor(clWindow);
        c->LookAndFeel()->SetKind(kind);
        c->contentWidth = 500;
        c->contentHeight = 500;
        // Controls 80 wide every 90 pixels leave gaps of 10. After four of them left is 370, which
        // becomes the width of the form.
        left += 90;
    }
    form->SetBounds(100, 100, left, 80);
    ShowForm();
    // The cast in the loop relies on the form holding only the controls created above.
    for (Integer i = 0; i < form->ControlCount(); ++i)
        static_cast<TContentControl*>(form->Controls(i))->UpdateScrollBars();
    Pump();
    form->Repaint();
    Pump();
    HBITMAP image = CaptureWindow(form->Handle());
    // An expectation rather than an assertion, so a mismatch still reaches the DeleteObject that
    // releases the bitmap.
    EXPECT_TRUE(MatchesReference(image, "controls/lookandfeel/references/control-scroll-bars.png", 0, 0.0));
    DeleteObject(image);
}

TEST_F(cxControlScrollBarsTest, AControlWithoutScrollBarsHasNone) {
    class TBarlessControl : public TcxControl {
    public:
        explicit TBarlessControl(TComponent* AOwner) : TcxControl(AOwner) {}

    protected:
        // Without main bars the accessors give null, the visibility query still answers false, and
        // no bar windows appear among the child controls.
        bool UsesScrollBars() override { return false; }
    };
    auto* c = Child<TBarlessControl>(form, Bounds(10, 10, 100, 100));
    ShowForm();
    EXPECT_EQ(c->MainScrollBars(), nullptr);
    EXPECT_EQ(c->HScrollBar(), nullptr);
    EXPECT_FALSE(c->IsVertScrollBarVisible());
    EXPECT_EQ(c->ControlCount(), 0);
}

// ---- Drawn bars

class TDrawnBarsControl : public TcxControl {
    QV_CLASS(TDrawnBarsControl, TcxControl)
    explicit TDrawnBarsControl(TComponent* AOwner) : TcxControl(AOwner) {
        SetBorderStyle(cxcbsNone);
        // The bar is fully configured and calculated before it is registered, so the manager does
        // not see a half-built one. Its rectangle is the right 16 pixels of a 100 x 100 control,
        // the size the test uses.
        bar = std::make_unique<TcxControlScrollBarHelper>(this);
        bar->SetKind(sbVertical);
        bar->SetBoundsRect(Rect(84, 0, 100, 100));
        bar->SetScrollParams(0, 99, 0, 10, false);
        bar->SetVisible(true);
        bar->Calculate();
        // The handler captures this, which works because the control owns the bar and outlives it.
        bar->SetOnScroll([this](TObject*, WORD Code, Integer&) { codes.push_back(Code); });
        ScrollBarsManager()->RegisterScrollBar(bar.get());
    }
    // The destructor body runs before the members are destroyed, so the manager lets go of the
    // pointer while the bar still exists.
    ~TDrawnBarsControl() override { ScrollBarsManager()->UnRegisterScrollBar(bar.get()); }

    std::unique_ptr<TcxControlScrollBarHelper> bar;
    std::vector<WORD> codes;
    int mouseDowns = 0;
    using TcxControl::IsPointOnScrollBars;

protected:
    // Turns off the control's own bars, leaving the registered one as the only bar the mouse can
    // meet.
    bool UsesScrollBars() override { return false; }
    // Counts the presses that reach the control itself, which shows whether the manager kept one
    // for the bar.
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override {
        ++mouseDowns;
        TcxControl::MouseDown(Button, Shift, X, Y);
    }
};

TEST_F(cxControlScrollBarsTest, TheManagerRoutesTheMouseToADrawnBar) {
    auto* c = Child<TDrawnBarsControl>(form, Bounds(10, 10, 100, 100));
    ShowForm();
    TcxControlScrollBarsManager* manager = c->ScrollBarsManager();
    EXPECT_TRUE(c->IsPointOnScrollBars({90, 50}));
    EXPECT_FALSE(c->IsPointOnScrollBars({50, 50}));

    MoveTo(c, {90, 50});
    EXPECT_EQ(manager->HotScrollBar(), c->bar.get());
    Press(c, {90, 95});  // the down arrow
    // The drawn bar has no window of its own, so the capture during the press is held by the
    // control's window.
    EXPECT_TRUE(manager->IsCapture());
    EXPECT_EQ(GetCapture(), c->Handle());
    Release(c, {90, 95});
    EXPECT_FALSE(manager->IsCapture());
    ASSERT_FALSE(c->codes.empty());
    EXPECT_EQ(c->codes.front(), scLineDown);
    EXPECT_EQ(c->mouseDowns, 0) << "the press went to the bar, not to the control";

    // Leaving the bar must clear the hot bar, and the press that follows then reaches the control
    // as its first.
    MoveTo(c, {40, 50});
    EXPECT_EQ(manager->HotScrollBar(), nullptr);
    Press(c, {40, 50});
    Release(c, {40, 50});
    EXPECT_EQ(c->mouseDowns, 1);
}

}  // namespace
