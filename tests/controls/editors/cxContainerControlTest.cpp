// The container control on a headless form: state and border per state, border extent and
// visible bounds, stale view info, invalidation, Tab, long captions, the shadow region, fonts
// set from code and the drawn borders.

#include "controls/editors/cxContainer.h"
#include "tests/controls/lookandfeel/ControlsTestSupport.h"
#include "tests/support/ReferenceImage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/win/Paint.h"
#include "platform/win/Region.h"

#include <gtest/gtest.h>

namespace {

// The overrides put a hook in front of the real container: forced focus, a switch for Tab, a
// nested refresh request and a style refusal. Unless one of them is armed, each refresh, style
// change and focus question goes on to TcxContainer, so the cases run the real control.
class TTestContainer : public TcxContainer {
    QV_CLASS(TTestContainer, TcxContainer)
    explicit TTestContainer(TComponent* AOwner) : TcxContainer(AOwner) {}

    // The flag can add focus but not take it away: when it is false the real focus still decides.
    bool Focused() override { return forceFocused || TcxContainer::Focused(); }
    bool HandlesTabKey() override { return handlesTab; }
    // The count goes up before anything else, so a request that ends up here is counted even while
    // another refresh is running.
    bool RefreshViewState(const TPoint& P, TcxMouseButton AButton, bool AIsMouseEvent, TShiftState AShift) override {
        ++refreshes;
        // What a window-position message sent while the inner control moves does.
        if (requestDuringRefresh) {
            // Disarmed before the nested call, so a request that came back into this override
            // would not ask again without end.
            requestDuringRefresh = false;
            ShortRefreshContainer(false);
        }
        return TcxContainer::RefreshViewState(P, AButton, AIsMouseEvent, AShift);
    }
    // Refuses once after being armed, as an application's reaction to a style change may.
    void ApplyContainerStyle(TObject* AStyle) override {
        // A refused change is counted too, so a test that wants to count later changes must read
        // the counter after the refusal.
        ++stylesApplied;
        if (refuseStyle) {
            // Disarmed before the throw, so the next style change gets through to the base class.
            refuseStyle = false;
            throw Exception(u"refused by the application");
        }
        TcxContainer::ApplyContainerStyle(AStyle);
    }
    using TcxContainer::SetDesigning;

    // Armed by a test, cleared by the override that uses it; a test can read it afterwards to see
    // that the refusal really took place.
    bool refuseStyle = false;
    Integer stylesApplied = 0;
    bool forceFocused = false;
    bool handlesTab = true;
    // Works once per arming, like refuseStyle.
    bool requestDuringRefresh = false;
    Integer refreshes = 0;
};

class cxContainerTest : public TControlsFormTest {
protected:
    TTestContainer* AddContainer(TRect r) { return Child<TTestContainer>(form, r); }
};

// Enabled and design state are decided first, then focus and mouse. The style asks for cbsFlat
// throughout, so a cbs3D result comes from the selected hot state and not from the style.
TEST_F(cxContainerTest, StateHotStateAndBorderStyleFollowEnabledDesignFocusAndMouse) {
    struct TStateCase {
        const char* name;
        bool enabled, designing, focused, hot, hotTrack;
        TcxContainerState state;
        TcxContainerHotState hotState;
        TcxContainerBorderStyle borderStyle;
    };
    // The disabled and designing rows also set focus and mouse, to show that both are ignored
    // there. Without hot tracking the mouse leaves no csHotTrack in the state, while focus still
    // gives csActive; in both rows the border stays flat.
    const TStateCase cases[] = {
        {"normal", true, false, false, false, true, {csNormal}, chsNormal, cbsFlat},
        {"disabled", false, false, true, true, true, {csDisabled}, chsNormal, cbsFlat},
        {"designing", true, true, true, true, true, {csNormal}, chsNormal, cbsFlat},
        {"focused", true, false, true, false, true, {csActive}, chsSelected, cbs3D},
        {"hot", true, false, false, true, true, {csNormal, csHotTrack}, chsSelected, cbs3D},
        {"focused and hot", true, false, true, true, true, {csActive, csHotTrack}, chsSelected, cbs3D},
        {"hot without hot tracking", true, false, false, true, false, {csNormal}, chsNoHotTrack, cbsFlat},
        {"focused without hot tracking", true, false, true, false, false, {csActive}, chsNoHotTrack, cbsFlat},
    };
    ShowForm();
    for (const TStateCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round uses a new container at the same place and frees it at the end, so no state
        // passes from one row to the next.
        auto* container = AddContainer(Bounds(10, 10, 100, 30));
        container->Style()->SetBorderStyle(cbsFlat);
        container->Style()->SetHotTrack(c.hotTrack);
        container->SetEnabled(c.enabled);
        container->SetDesigning(c.designing);
        container->forceFocused = c.focused;
        // Messages caused by the setters are handled here, before the refresh below sets the state
        // that is checked.
        Pump();
        // The mouse is simulated by the arguments alone: (50, 15) is the middle of the 100 by 30
        // container and (-1, -1) lies outside it.
        if (c.hot)
            container->RefreshContainer({50, 15}, cxmbNone, true, {});
        else
            container->RefreshContainer({-1, -1}, cxmbNone, false, {});
        EXPECT_EQ(container->ViewInfo()->ContainerState, c.state);
        EXPECT_EQ(container->ViewInfo()->HotState, c.hotState);
        EXPECT_EQ(container->ViewInfo()->BorderStyle, c.borderStyle);
        container->Free();
    }
}

TEST_F(cxContainerTest, MouseOverTheContainerMakesItHotAndLeavingEndsIt) {
    auto* container = AddContainer(Bounds(10, 10, 100, 30));
    ShowForm();
    MoveTo(container, {50, 15});
    EXPECT_TRUE(container->ViewInfo()->ContainerState.Contains(csHotTrack));
    // (300, 200) is well outside the container, which covers 10 to 110 across and 10 to 40 down on
    // the form.
    MoveTo(form, {300, 200});
    // The end of the hot state is expected after this wait; nothing is claimed about the moment
    // right after the move.
    Tick(500);
    EXPECT_FALSE(container->ViewInfo()->ContainerState.Contains(csHotTrack));
}

// A transparent border reserves 2 pixels on each side whatever the style, and the visible bounds
// reach out from there by the width of the border. An opaque border takes just its own width. A
// shadow takes 3 more pixels on the right and bottom.
TEST_F(cxContainerTest, BorderExtentAndVisibleBoundsForEachBorderStyle) {
    struct TExtentCase {
        TcxContainerBorderStyle style;
        bool shadow, transparent;
        TcxBorders edges;
        TRect clientRect, visibleBounds;
    };
    const TcxBorders all{bLeft, bTop, bRight, bBottom};
    // Example for a 100 by 40 container with cbsSingle, transparent, with shadow: the client area
    // is inset by 2 and loses 3 on the right and bottom, giving (2, 2, 95, 35). The one pixel
    // border around it gives visible bounds of (1, 1, 96, 36). A side without an edge gets no
    // border: with left and top alone, the visible right stays at the client's 98, and an opaque
    // thick border leaves the right at 100.
    const TExtentCase cases[] = {
        {cbsNone, false, true, all, {2, 2, 98, 38}, {2, 2, 98, 38}},
        {cbsSingle, false, true, all, {2, 2, 98, 38}, {1, 1, 99, 39}},
        {cbsThick, false, true, all, {2, 2, 98, 38}, {0, 0, 100, 40}},
        {cbsFlat, false, true, all, {2, 2, 98, 38}, {0, 0, 100, 40}},
        {cbs3D, false, true, all, {2, 2, 98, 38}, {0, 0, 100, 40}},
        {cbsUltraFlat, false, true, all, {2, 2, 98, 38}, {1, 1, 99, 39}},
        {cbsOffice11, false, true, all, {2, 2, 98, 38}, {1, 1, 99, 39}},
        {cbsSingle, true, true, all, {2, 2, 95, 35}, {1, 1, 96, 36}},
        {cbs3D, true, true, all, {2, 2, 95, 35}, {0, 0, 97, 37}},
        {cbsSingle, false, true, {bLeft, bTop}, {2, 2, 98, 38}, {1, 1, 98, 38}},
        {cbsNone, false, false, all, {0, 0, 100, 40}, {0, 0, 100, 40}},
        {cbsSingle, false, false, all, {1, 1, 99, 39}, {0, 0, 100, 40}},
        {cbsOffice11, false, false, all, {1, 1, 99, 39}, {0, 0, 100, 40}},
        {cbs3D, false, false, all, {2, 2, 98, 38}, {0, 0, 100, 40}},
        {cbs3D, true, false, all, {2, 2, 95, 35}, {0, 0, 97, 37}},
        {cbsThick, false, false, {bLeft, bTop}, {2, 2, 100, 40}, {0, 0, 100, 40}},
    };
    ShowForm();
    for (const TExtentCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " shadow " << c.shadow << " transparent "
                                        << c.transparent << " edges " << c.edges.Bits());
        auto* container = AddContainer(Bounds(10, 10, 100, 40));
        container->Style()->SetBorderStyle(c.style);
        container->Style()->SetShadow(c.shadow);
        container->Style()->SetTransparentBorder(c.transparent);
        container->Style()->SetEdges(c.edges);
        Pump();
        EXPECT_EQ(container->ViewInfo()->ClientRect, c.clientRect);
        // ClientBounds and the view info must agree, since the inner control is laid out to the
        // same rectangle.
        EXPECT_EQ(container->ClientBounds(), c.clientRect);
        EXPECT_EQ(container->VisibleBounds(), c.visibleBounds);
        EXPECT_EQ(container->ViewInfo()->Shadow, c.shadow);
        container->Free();
    }
}

// At a height of 3, the usual inset of 2 from top and bottom would put the top at 2 and the bottom
// at 1. Both must come out as 0 instead of a rectangle with its bottom above its top.
TEST_F(cxContainerTest, VisibleBoundsNeverTurnUpsideDown) {
    auto* container = AddContainer(Bounds(10, 10, 100, 3));
    container->Style()->SetBorderStyle(cbsNone);
    // Keeps focus or the mouse from replacing the border style through hot tracking.
    container->Style()->SetHotTrack(false);
    ShowForm();
    const TRect visible = container->VisibleBounds();
    EXPECT_EQ(visible.Top, 0);
    EXPECT_EQ(visible.Bottom, 0);
}

// The nested request does not run a second refresh inside the first. It marks the view info as out
// of date, and the next paint brings it up to date.
TEST_F(cxContainerTest, ARefreshAskedDuringARefreshLeavesTheViewStaleUntilTheNextPaint) {
    auto* container = AddContainer(Bounds(10, 10, 100, 30));
    ShowForm();
    EXPECT_TRUE(container->IsViewInfoCalculated());
    container->requestDuringRefresh = true;
    // Read after the form is shown, because the checks below count from here and showing may
    // refresh as well.
    const Integer before = container->refreshes;
    container->ShortRefreshContainer(false);
    EXPECT_EQ(container->refreshes, before + 1) << "the nested request does not refresh";
    EXPECT_FALSE(container->IsViewInfoCalculated());
    container->Repaint();
    EXPECT_EQ(container->refreshes, before + 2) << "painting recalculates first";
    EXPECT_TRUE(container->IsViewInfoCalculated());
}

// Both containers get the same refresh, and the one without an inner control shows what a full
// invalidation looks like. The inner control covers the client area, so the host needs to redraw
// just the strips around it.
TEST_F(cxContainerTest, WithAnInnerControlOnlyTheBorderStripsAreInvalidated) {
    auto* bare = AddContainer(Bounds(10, 10, 100, 40));
    auto* host = AddContainer(Bounds(10, 60, 100, 40));
    auto* inner = new TCustomControl(form);
    inner->SetParent(host);
    host->SetInnerControl(inner);
    ShowForm();
    EXPECT_EQ(inner->BoundsRect(), host->ViewInfo()->ClientRect) << "the inner control fills the client area";
    for (TTestContainer* container : {bare, host}) {
        container->ShortRefreshContainer(false);
        // GetUpdateRgn copies into a region that must already exist, hence the empty one.
        HRGN update = CreateRectRgn(0, 0, 0, 0);
        // Read before the queue is pumped, since painting would empty the update region.
        GetUpdateRgn(container->Handle(), update, FALSE);
        EXPECT_TRUE(PtInRegion(update, 0, 0)) << "the border";
        // The last pixel of a 100 by 40 window; the far edges of a rectangle are exclusive.
        EXPECT_TRUE(PtInRegion(update, 99, 39));
        // Expected inside for the bare container and outside for the host.
        EXPECT_EQ(PtInRegion(update, 50, 20) != FALSE, container == bare) << "the middle";
        DeleteObject(update);
        Pump();
    }
}

// Three containers in a column, starting from the middle one, so that Tab and Shift+Tab each have
// a neighbour to go to.
TEST_F(cxContainerTest, TabAndShiftTabMoveTheFocusAndCtrlTabDoesNot) {
    TTestContainer* containers[3];
    for (Integer i = 0; i < 3; ++i) {
        containers[i] = AddContainer(Bounds(10, 10 + 40 * i, 100, 30));
        // Asks for Tab as a key of the control, so the stroke comes to the container and its own
        // Tab handling is what gets tested.
        containers[i]->SetKeys({kTab});
    }
    ShowForm();
    containers[1]->SetFocus();
    Pump();
    ASSERT_TRUE(containers[1]->Focused());

    InjectKeyStroke(VK_TAB);
    Pump();
    EXPECT_TRUE(containers[2]->Focused()) << "Tab";

    // Shift goes down before the stroke and up again after it, so it applies to this Tab and does
    // not stay pressed for the next steps.
    InjectKey(VK_SHIFT, true);
    InjectKeyStroke(VK_TAB);
    InjectKey(VK_SHIFT, false);
    Pump();
    EXPECT_TRUE(containers[1]->Focused()) << "Shift+Tab";

    InjectKey(VK_CONTROL, true);
    InjectKeyStroke(VK_TAB);
    InjectKey(VK_CONTROL, false);
    Pump();
    EXPECT_TRUE(containers[1]->Focused()) << "Ctrl+Tab";

    // With HandlesTabKey false the container does not pass the focus on, although Tab is still
    // among its keys.
    containers[1]->handlesTab = false;
    InjectKeyStroke(VK_TAB);
    Pump();
    EXPECT_TRUE(containers[1]->Focused()) << "a container that keeps Tab for itself";
}

// 70000 is more than 16 bits can hold: a length cut to 16 bits would come back as 70000 - 65536 =
// 4464.
TEST_F(cxContainerTest, ACaptionOfSeventyThousandCharactersReachesTheWindow) {
    auto* container = AddContainer(Bounds(10, 10, 100, 30));
    const String caption(70000, u'x');
    container->SetCaption(caption);
    ShowForm();
    ASSERT_TRUE(container->HandleAllocated());
    EXPECT_EQ(GetWindowTextLength(container->Handle()), 70000);
    EXPECT_EQ(container->Caption(), caption);
}

// With a transparent border the window is cut to what is visible: the border box, joined with the
// same box moved by the shadow. An opaque border without a shadow needs no region.
TEST_F(cxContainerTest, ShadowAndTransparentBorderShapeTheWindowRegion) {
    auto* shadowed = AddContainer(Bounds(10, 10, 100, 40));
    shadowed->Style()->SetBorderStyle(cbsSingle);
    shadowed->Style()->SetShadow(true);
    shadowed->Style()->SetHotTrack(false);  // the focused border stays single
    auto* plain = AddContainer(Bounds(10, 60, 100, 40));
    plain->Style()->SetBorderStyle(cbsSingle);
    auto* opaque = AddContainer(Bounds(10, 110, 100, 40));
    opaque->Style()->SetTransparentBorder(false);
    ShowForm();

    HRGN region = CreateRectRgn(0, 0, 0, 0);
    // GetWindowRgn returns ERROR when the window has no region, so this also checks that one was
    // set.
    ASSERT_NE(GetWindowRgn(shadowed->Handle(), region), ERROR);
    struct TPointCase {
        TPoint p;
        bool inside;
    };
    // The border box (1, 1, 96, 36) and the same box moved by (3, 3).
    const TPointCase points[] = {{{0, 0}, false}, {{1, 1}, true},  {{95, 35}, true},  {{98, 38}, true},
                                 {{99, 39}, false}, {{98, 2}, false}, {{2, 38}, false}, {{4, 38}, true}};
    // The moved box is (4, 4, 99, 39). (98, 2) is right of the first box and above the second, and
    // (2, 38) is below the first and left of the second, so both corners stay outside.
    for (const TPointCase& c : points)
        EXPECT_EQ(PtInRegion(region, c.p.X, c.p.Y) != FALSE, c.inside) << c.p.X << "," << c.p.Y;

    ASSERT_NE(GetWindowRgn(plain->Handle(), region), ERROR);
    RECT box;
    GetRgnBox(region, &box);
    EXPECT_EQ(box, (TRect{1, 1, 99, 39})) << "the transparent margin is cut away";
    // ERROR is the expected answer here, unlike in the two calls above.
    EXPECT_EQ(GetWindowRgn(opaque->Handle(), region), ERROR) << "no region without a transparent border";
    DeleteObject(region);
}

// A change made through the control's font is written to the style's font, but it does not count
// as assigning one. The test goes through this with svFont clear and again with it set, and the
// bit must keep its value both times.
TEST_F(cxContainerTest, AFontSetFromCodeLandsInTheNormalStyleWithItsFontBitUnchanged) {
    auto* container = AddContainer(Bounds(10, 10, 100, 30));
    ShowForm();
    ASSERT_FALSE(container->Style()->AssignedValues().Contains(svFont));
    container->Font()->SetName(u"Courier New");
    EXPECT_EQ(container->Style()->Font()->Name(), u"Courier New");
    EXPECT_FALSE(container->Style()->AssignedValues().Contains(svFont));

    TFont bold;
    bold.Assign(container->Style()->Font());
    bold.SetStyle({fsBold});
    // Setting the font on the style itself is what assigns it; it then replaces the control's font
    // and ends ParentFont.
    container->Style()->SetFont(&bold);
    ASSERT_TRUE(container->Style()->AssignedValues().Contains(svFont));
    EXPECT_EQ(container->Font()->Style(), TFontStyles{fsBold}) << "the style's font reaches the control";
    EXPECT_FALSE(container->ParentFont());
    container->Font()->SetName(u"DejaVu Sans");
    EXPECT_EQ(container->Style()->Font()->Name(), u"DejaVu Sans");
    EXPECT_TRUE(container->Style()->AssignedValues().Contains(svFont));
}

// The style tells the font it took from the control once its update is over: a refusal
// reaches the code that set the font, and the style tells its next change again.
TEST_F(cxContainerTest, ARefusedStyleChangeAfterAFontSetFromCodeReachesTheCallerAndLaterChangesApply) {
    auto* container = AddContainer(Bounds(10, 10, 100, 30));
    ShowForm();
    container->refuseStyle = true;
    // The exception has to come out of the font setter, not be swallowed on the way through the
    // style.
    EXPECT_THROW(container->Font()->SetName(u"Courier New"), Exception);
    EXPECT_FALSE(container->refuseStyle);
    // The name was already stored in the style when the refusal came, and it stays there.
    EXPECT_EQ(container->Style()->Font()->Name(), u"Courier New");
    EXPECT_FALSE(container->Style()->AssignedValues().Contains(svFont));
    const Integer before = container->stylesApplied;
    container->Style()->SetColor(clYellow);
    // Exactly one more application shows that the style is not stuck inside an unfinished update,
    // which would hold back later changes.
    EXPECT_EQ(container->stylesApplied, before + 1);
    EXPECT_EQ(container->Color(), clYellow);
}

// Unlike a font, a colour set on the control does count as assigned in the normal style.
TEST_F(cxContainerTest, AColourSetFromCodeIsTheNormalStyleColour) {
    auto* container = AddContainer(Bounds(10, 10, 100, 30));
    ShowForm();
    container->SetColor(clYellow);
    EXPECT_EQ(container->Style()->Color(), clYellow);
    EXPECT_TRUE(container->Style()->AssignedValues().Contains(svColor));
    EXPECT_EQ(container->ViewInfo()->BackgroundColor(), clYellow);
    container->StyleFocused()->SetColor(clAqua);
    container->forceFocused = true;
    // Setting the flag sends no message, so the view info learns of the focus through this
    // refresh.
    container->ShortRefreshContainer(false);
    EXPECT_EQ(container->ViewInfo()->BackgroundColor(), clAqua) << "the focused style's own colour";
}

// Focus changes the colour of the ultra flat border from clBtnShadow to clHighlight; cbsSingle
// takes the window frame colour.
TEST_F(cxContainerTest, BorderColoursOfTheOfficeAndUltraFlatBorders) {
    struct TColourCase {
        TcxContainerBorderStyle style;
        bool focused;
        TColor colour;
    };
    const TColourCase cases[] = {{cbsUltraFlat, false, clBtnShadow},
                                 {cbsUltraFlat, true, clHighlight},
                                 {cbsOffice11, false, clBtnShadow},
                                 {cbsSingle, false, clWindowFrame}};
    ShowForm();
    for (const TColourCase& c : cases) {
        SCOPED_TRACE(c.style);
        auto* container = AddContainer(Bounds(10, 10, 100, 30));
        container->Style()->SetBorderStyle(c.style);
        container->forceFocused = c.focused;
        container->ShortRefreshContainer(false);
        EXPECT_EQ(container->ViewInfo()->BorderColor, c.colour);
        // Compared with the style the view info ended up with, which hot tracking may have changed
        // from the one that was set.
        EXPECT_EQ(container->ViewInfo()->BorderWidth, ContainerBorderWidth(container->ViewInfo()->BorderStyle));
        container->Free();
    }
}

// Draws a grid of seven columns, one per style, with the unfocused container above the focused
// one, and compares the whole window with a stored picture. A change to the positions, sizes or
// colours here therefore needs a new picture.
TEST_F(cxContainerTest, SevenBorderStylesFocusedAndNotWithShadow) {
    const TcxContainerBorderStyle styles[] = {cbsNone, cbsSingle, cbsThick, cbsFlat, cbs3D, cbsUltraFlat, cbsOffice11};
    form->SetColor(clWhite);
    Integer left = 10;
    for (TcxContainerBorderStyle style : styles) {
        for (bool focused : {false, true}) {
            auto* container = AddContainer(Bounds(left, 10 + (focused ? 40 : 0), 50, 30));
            container->Style()->SetBorderStyle(style);
            container->Style()->SetShadow(true);
            container->Style()->SetColor(clWindow);
            container->forceFocused = focused;
            container->SetTabStop(false);  // no real focus: only the forced row is focused
        }
        left += 60;
    }
    // After the loop left is 10 + 7 * 60 = 430, so the form is just wide enough for the columns.
    form->SetBounds(100, 100, left, 90);
    ShowForm();
    HBITMAP image = CaptureWindow(form->Handle());
    EXPECT_TRUE(MatchesReference(image, "controls/editors/references/container-borders.png", 0, 0.0));
    DeleteObject(image);
}

}  // namespace

namespace {

// An inner window that records the keys it is given.
class TRecordingInner : public TCustomControl, public IcxContainerInnerControl {
    QV_CLASS(TRecordingInner, TCustomControl)
    explicit TRecordingInner(TComponent* AOwner) : TCustomControl(AOwner) { SetTabStop(true); }
    TWinControl* GetControl() override { return this; }
    // Gives null when the parent is not a container.
    TcxContainer* GetControlContainer() override { return dynamic_cast<TcxContainer*>(Parent()); }
    // Both key messages stop here and do not reach the base class, so the control neither acts on
    // them nor changes the answer.
    void WndProc(TMessage& Message) override {
        if (Message.Msg == WM_CHAR || Message.Msg == WM_KEYDOWN) {
            keys.push_back(Message.Msg);
            // An arbitrary value, chosen to be recognised when the container hands the answer back
            // to the sender.
            Message.Result = 7;
            return;
        }
        TCustomControl::WndProc(Message);
    }
    // Message numbers in order of arrival; the key itself is not kept.
    std::vector<UINT> keys;
};

// Uses a plain TcxContainer, so focus in these tests is the real window focus and cannot be
// forced.
class cxContainerInnerTest : public TControlsFormTest {
protected:
    void SetUp() override {
        TControlsFormTest::SetUp();
        container = Child<TcxContainer>(form, Bounds(10, 10, 120, 40));
        inner = new TRecordingInner(form);
        // The inner control becomes a child of the container first and is then registered with it
        // as the inner control.
        inner->SetParent(container);
        container->SetInnerControl(inner);
    }
    TcxContainer* container = nullptr;
    TRecordingInner* inner = nullptr;
};

TEST_F(cxContainerInnerTest, FocusGoesOnToTheInnerControlAndCountsForTheContainer) {
    auto* other = Child<TcxContainer>(form, Bounds(10, 60, 120, 40));
    ShowForm();
    // Away from both: a pointer an earlier test left over the container makes it hot.
    MoveTo(form, TPoint{380, 280});
    // Focus is first put elsewhere, so that the SetFocus below is a real change and not a repeat
    // of what showing the form did.
    other->SetFocus();
    Pump();
    ASSERT_FALSE(container->Focused());
    container->SetFocus();
    Pump();
    // The window focus sits on the inner control, yet the container reports itself as focused and
    // active.
    EXPECT_EQ(GetFocus(), inner->Handle());
    EXPECT_TRUE(container->Focused());
    EXPECT_EQ(container->ActiveControl(), inner);
    EXPECT_EQ(container->ViewInfo()->ContainerState, TcxContainerState{csActive});
    EXPECT_EQ(inner->GetControlContainer(), container);
}

// Covers both ways in, a message sent to the window and one performed directly on the control.
// Each is answered before the call returns, so no pumping is needed.
TEST_F(cxContainerInnerTest, KeysSentToTheContainerReachTheInnerControlWithItsAnswer) {
    ShowForm();
    EXPECT_EQ(SendMessage(container->Handle(), WM_CHAR, 'a', 0), 7);
    EXPECT_EQ(container->Perform(WM_KEYDOWN, VK_RIGHT, 0), 7);
    EXPECT_EQ(inner->keys, (std::vector<UINT>{WM_CHAR, WM_KEYDOWN}));
}

// Colour, text colour and cursor are passed down to the inner control. Once that control is freed,
// the container must drop its pointer and become its own active control.
TEST_F(cxContainerInnerTest, TheInnerControlTakesTheStyleAndIsForgottenWhenFreed) {
    container->Style()->SetColor(clYellow);
    container->Style()->SetTextColor(clRed);
    ShowForm();
    EXPECT_EQ(inner->Color(), clYellow);
    EXPECT_EQ(inner->Font()->Color(), clRed);
    container->SetCursor(crHandPoint);
    EXPECT_EQ(inner->Cursor(), crHandPoint);
    inner->Free();
    EXPECT_EQ(container->InnerControl(), nullptr);
    EXPECT_EQ(container->ActiveControl(), container);
    // Has no expectation of its own: the refresh must simply run without touching the freed
    // control.
    container->ShortRefreshContainer(false);
}

TEST_F(cxContainerInnerTest, TheArrowCursorShowsOverTheBorderOnly) {
    container->SetCursor(crIBeam);
    ShowForm();
    // (1, 1) lies in the border strip, outside the inner control, so the container answers for the
    // cursor itself.
    MoveTo(container, {1, 1});
    // The border is drawn inside the window's client area, hence HTCLIENT. The answer 1 says that
    // the cursor was set and default handling should stop.
    EXPECT_EQ(SendMessage(container->Handle(), WM_SETCURSOR, WPARAM(container->Handle()), HTCLIENT), 1);
    // System cursors are shared, so loading the arrow again gives the same handle and the two can
    // be compared.
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_ARROW));
}

}  // namespace

namespace {

// WindowLeadsTo holds when the first window is an ancestor of the second at any depth, as the form
// is for the inner window. A window does not lead to itself, and null on either side gives false.
TEST_F(cxContainerInnerTest, WindowChainsAndControlWindows) {
    auto* other = Child<TcxContainer>(form, Bounds(10, 60, 120, 40));
    ShowForm();
    HWND outer = container->Handle(), child = inner->Handle();
    struct TLeadCase {
        HWND a, b;
        bool leads;
    };
    const TLeadCase cases[] = {{nullptr, child, false}, {outer, nullptr, false}, {outer, outer, false},
                               {outer, child, true},    {form->Handle(), child, true}, {child, outer, false},
                               {other->Handle(), child, false}};
    for (const TLeadCase& c : cases) EXPECT_EQ(WindowLeadsTo(c.a, c.b), c.leads) << c.a << " " << c.b;
    EXPECT_TRUE(ControlHasWindow(container, outer, false));
    EXPECT_FALSE(ControlHasWindow(container, child, false));
    // The last argument widens the question from the control's own window to the windows inside
    // it.
    EXPECT_TRUE(ControlHasWindow(container, child, true));
    EXPECT_FALSE(ControlHasWindow(nullptr, child, true));
}

// The form's colour passes through the container to the inner control and the view info, but
// svColor stays clear, in contrast to a colour set on the container directly.
TEST_F(cxContainerInnerTest, ParentColourChangesReachAContainerThatFollowsItsParent) {
    container->SetParentColor(true);
    ShowForm();
    form->SetColor(clAqua);
    EXPECT_EQ(container->Color(), clAqua);
    EXPECT_FALSE(container->Style()->AssignedValues().Contains(svColor)) << "a colour from the parent is not assigned";
    EXPECT_EQ(container->ViewInfo()->BackgroundColor(), clAqua);
    EXPECT_EQ(inner->Color(), clAqua);
}

TEST_F(cxContainerInnerTest, RescalingScalesAnAssignedStyleFontOnly) {
    ShowForm();
    TFont font;
    font.Assign(container->Style()->Font());
    font.SetSize(10);
    // Assigning the font sets svFont, which makes it the style's own font and so one that
    // rescaling has to change.
    container->Style()->SetFont(&font);
    // The new density comes first, then the old one: 10 * 144 / 96 = 15.
    container->HandleRescale(144, 96);
    EXPECT_EQ(container->Style()->Font()->Size(), 15);
    container->HandleRescale(96, 96);
    EXPECT_EQ(container->Style()->Font()->Size(), 15) << "same density: unchanged";
}

TEST(cxContainerRoutinesTest, ShrinkingByBordersAndShadowRegions) {
    // The sides named in the set stay where they are and the others move in. Here left and top
    // stay at 0, while right and bottom go from 10 to 8; with an empty set all four sides move.
    EXPECT_EQ(ShrinkRectByBorders(TRect{0, 0, 10, 10}, 2, {bLeft, bTop}), (TRect{0, 0, 8, 8}));
    EXPECT_EQ(ShrinkRectByBorders(TRect{0, 0, 10, 10}, 1, {}), (TRect{1, 1, 9, 9}));
    // Without a shadow, or with native borders, there is no region and the result is null, so a
    // caller must check for it.
    EXPECT_EQ(CreateShadowRegion(TRect{0, 0, 10, 10}, TRect{}, TRect{}, false, false), nullptr);
    EXPECT_EQ(CreateShadowRegion(TRect{0, 0, 10, 10}, TRect{}, TRect{}, true, true), nullptr) << "native borders";
    // The caller owns the returned region. The shadow is the box moved by 3, (3, 3, 13, 13), less
    // the cut-out: (12, 12) is inside, (5, 5) falls in the cut-out, and (11, 1) is above the
    // shadow and right of the box.
    std::unique_ptr<TcxRegion> region(CreateShadowRegion(TRect{0, 0, 10, 10}, TRect{}, TRect{4, 4, 6, 6}, true, false));
    ASSERT_TRUE(region);
    EXPECT_TRUE(region->PtInRegion(12, 12));
    EXPECT_FALSE(region->PtInRegion(5, 5)) << "the cut-out";
    EXPECT_FALSE(region->PtInRegion(11, 1));
    EXPECT_EQ(ContainerBorderWidth(cbsOffice11), 1);
    EXPECT_EQ(ContainerBorderWidth(cbsThick), 2);
}

}  // namespace
