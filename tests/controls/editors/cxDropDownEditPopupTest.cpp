// The editor popup window on a headless form beside a stand-in drop-down editor, input
// injected on the test clock: its place and grip corner, its size from the editor's settings,
// the room its content may take, hit tests, sizing with the mouse (through a frame and live),
// the close button, modal results, forwarded characters and its drawing.

#include "controls/editors/cxDropDownEdit.h"
#include "controls/core/dxCore.h"
#include "tests/controls/lookandfeel/ControlsTestSupport.h"
#include "tests/support/ReferenceImage.h"
#include "platform/win/Focus.h"
#include "platform/win/Paint.h"
#include "platform/win/Windows.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A list that snaps its height to whole rows and stops at the room it is given, and notes
// the limits the popup passed.
class TRowLookupData : public TcxCustomTextEditLookupData {
    QV_CLASS(TRowLookupData, TcxCustomTextEditLookupData)
    TRowLookupData() : TcxCustomTextEditLookupData(nullptr) {}
    // NewSize comes in as the wish and goes out as the answer. The height is capped before it is
    // rounded down to whole rows, so the result cannot exceed the limit: a limit of 726 gives 726
    // / 16 * 16 = 720. The width is only capped. Both limits are noted before the refusal check,
    // so a test can read them even when the list refuses.
    bool CanResizeVisualArea(TSize& NewSize, Integer AMaxHeight, Integer AMaxWidth) override {
        maxHeight = AMaxHeight;
        maxWidth = AMaxWidth;
        if (refuse) return false;
        NewSize.cy = std::min(NewSize.cy, AMaxHeight) / rowHeight * rowHeight;
        NewSize.cx = std::min(NewSize.cx, AMaxWidth);
        return true;
    }
    // Used as a divisor when the height is snapped, so it must stay above zero.
    Integer rowHeight = 16;
    Integer maxHeight = 0, maxWidth = 0;
    bool refuse = false;
};

// What the popup asks of a drop-down editor, answered from settings and written to a log.
class TStandInEditor : public TcxContainer, public IcxDropDownEditPopupOwner {
    QV_CLASS(TStandInEditor, TcxContainer)
    explicit TStandInEditor(TComponent* AOwner) : TcxContainer(AOwner) {}

    bool AreVisualStylesUsed() override { return visualStyles || TcxContainer::AreVisualStylesUsed(); }
    // The reason's numeric value indexes the name table, so the names must keep the order of the
    // enum. After logging, the call goes back to the popup's own CloseUp, which is what really
    // hides the window; without it a popup closed through the editor would stay visible.
    void CloseUp(TcxEditCloseUpReason AReason) override {
        static const char* const names[] = {"crUnknown", "crTab", "crClose", "crCancel", "crEnter"};
        log.push_back(std::string("CloseUp ") + names[AReason]);
        if (popup) popup->CloseUp();
    }
    void DoFinalizePopup() override { log.push_back("DoFinalizePopup"); }
    // A listWidth of 0 selects the fixed preferred size. Any other value makes the answer depend
    // on the room the popup reports, which needs popup to be set.
    void GetPopupContentPreferredSize(TSize& ASize) override {
        if (listWidth == 0) {
            ASize = preferred;
            return;
        }
        // A list of fixed rows as wide as its widest item, which gains a horizontal bar when
        // the popup cannot give it that width.
        TRect extent;
        popup->ViewInfo()->GetClientExtent(extent);
        // The limit decides both dimensions. With listWidth 1200 and 8 rows, a limit of 1918 gives
        // 1200 by 128, while a limit of 870 would give 870 by 144, because the horizontal bar adds
        // 16 to the height.
        const TSize limit = popup->GetMaxVisualAreaSize();
        ASize = TSize{std::min(listWidth, limit.cx), rows * 16 + (limit.cx < listWidth ? 16 : 0)};
    }
    // These are the editor's bounds inside the form. The fixture puts the form at 0, 0, so the
    // expected values can read them as screen positions: an editor at top 300 with height 22 has
    // the popup below it at 322.
    TRect GetPopupOwnerRect() override { return BoundsRect(); }
    IcxTextEditLookupData* GetPopupLookupData() override { return lookupData; }
    void PositionPopupContent(const TRect& AClientRect) override {
        contentRect = AClientRect;
        log.push_back("PositionPopupContent");
    }
    bool PopupWindowAdjustedToWorkArea() override { return adjustedToWorkArea; }
    void SetPopupSizeChanged(bool Value) override { popupSizeChanged = Value; }
    void StorePopupSize() override { log.push_back("StorePopupSize"); }

    // Not owned: the fixture holds the popup in a unique_ptr and sets this pointer once the popup
    // has been built.
    TcxCustomEditPopupWindow* popup = nullptr;
    TSize preferred{120, 80};
    Integer listWidth = 0, rows = 0;
    IcxTextEditLookupData* lookupData = nullptr;
    bool adjustedToWorkArea = true;
    bool visualStyles = false;
    bool popupSizeChanged = false;
    TRect contentRect;
    // Records the calls in order and is not cleared between steps, so tests compare the whole
    // sequence or look at its first or last entry.
    std::vector<std::string> log;
};

// Makes CloseByModalResult and CreateParams public, so that tests can call them directly instead
// of reaching them through a running modal loop or a window being created.
class TTestEditPopup : public TcxCustomEditPopupWindow {
    QV_CLASS(TTestEditPopup, TcxCustomEditPopupWindow)
    explicit TTestEditPopup(TWinControl* AOwner) : TcxCustomEditPopupWindow(AOwner) {}
    using TcxCustomEditPopupWindow::CloseByModalResult;
    using TcxCustomEditPopupWindow::CreateParams;
};

// A control inside the popup that notes the characters it is sent.
class TCharTaker : public TCustomControl {
    QV_CLASS(TCharTaker, TCustomControl)
    explicit TCharTaker(TComponent* AOwner) : TCustomControl(AOwner) { SetTabStop(true); }
    String chars;

protected:
    // Appends rather than replaces, so a character delivered twice would show up in the
    // comparison.
    void KeyPress(Char& Key) override { chars += Key; }
};

// Each test starts with a form as large as the expected work area, an editor at 300, 300 and a
// closed popup attached to it. The form is not shown yet: a test places the editor if it needs
// another position, calls ShowForm and then opens the popup.
class cxEditPopupWindowTest : public TControlsFormTest {
protected:
    void SetUp() override {
        TControlsFormTest::SetUp();
        form->SetBounds(0, 0, 1920, 1050);
        editor = Child<TStandInEditor>(form, Bounds(300, 300, 150, 22));
        popup = std::make_unique<TTestEditPopup>(editor);
        editor->popup = popup.get();
        // Modal mode and focus capture are off, so Popup returns to the test and input can be
        // injected afterwards. The forwarded-character test switches the capture on again.
        popup->SetModalMode(false);
        popup->SetCaptureFocus(false);
    }
    void TearDown() override {
        // The popup was built on the editor, so it is released while the form and the editor are
        // still there, before the base class tears them down.
        popup.reset();
        TControlsFormTest::TearDown();
    }
    void PlaceEditor(TRect r) { editor->SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
    // Recalculates the view info after opening, so that tests can read its rectangles at once, and
    // then lets the pending messages run.
    void Open() {
        popup->Popup(nullptr);
        popup->CalculateViewInfo();
        Pump();
    }
    TPoint ScreenOf(TPoint client) { return popup->ClientToScreen(client); }
    // Moves to the start, presses, and moves to the target, leaving the left button down; the
    // caller has to release it. The start is in the popup's client coordinates but the target in
    // screen coordinates, because the popup itself may move or grow during the drag.
    void Drag(TPoint fromClient, TPoint toScreen) {
        const TPoint from = ScreenOf(fromClient);
        InjectMouseMove(from);
        InjectMouseButton(VK_LBUTTON, true, from);
        Pump();
        InjectMouseMove(toScreen);
        Pump();
    }

    TStandInEditor* editor = nullptr;
    std::unique_ptr<TTestEditPopup> popup;
};

TEST_F(cxEditPopupWindowTest, PlaceAndGripCornerFollowTheSideItOpensOn) {
    // The positions below are computed from this work area, so a different one stops the test here
    // instead of failing every case.
    ASSERT_EQ(Screen->WorkAreaRect(), Rect(0, 0, 1920, 1050));
    struct TCase {
        const char* what;
        TRect editorBounds;
        TcxPopupAlignHorz horz;
        bool shadow;
        TRect expected;
        TdxCorner grip;
    };
    const TCase cases[] = {
        {"below, left edges aligned", Bounds(300, 300, 150, 22), pahLeft, false, Bounds(300, 322, 120, 80),
         coBottomRight},
        {"below, right edges aligned", Bounds(300, 300, 150, 22), pahRight, false, Bounds(330, 322, 120, 80),
         coBottomLeft},
        {"above (no room below)", Bounds(300, 1000, 150, 22), pahLeft, false, Bounds(300, 920, 120, 80), coTopRight},
        {"above with a shadow: 3 pixels lower", Bounds(300, 1000, 150, 22), pahLeft, true,
         Bounds(300, 1000 - 83 + 3, 123, 83), coTopRight},
        {"pushed left by the work area's right edge", Bounds(1850, 300, 40, 22), pahLeft, false,
         Bounds(1800, 322, 120, 80), coBottomLeft},
        {"above and pushed left", Bounds(1850, 1000, 40, 22), pahLeft, false, Bounds(1800, 920, 120, 80),
         coTopLeft},
    };
    // The grip sits at the corner away from the editor. Right alignment gives a left of 300 + 150
    // - 120 = 330. An editor at 1000 has only 28 pixels under it, so the popup of 80 goes above,
    // to 920. At 1850 a width of 120 would end at 1970, so the popup moves left to 1800 and the
    // grip changes to the left side. A shadow adds 3 to both dimensions and may lie over the
    // editor.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        PlaceEditor(c.editorBounds);
        ShowForm();
        popup->SetAlignHorz(c.horz);
        popup->SetShadow(c.shadow);
        popup->SetPopupAutoSize(true);
        editor->preferred = TSize{120, 80};
        Open();
        EXPECT_TRUE(popup->IsVisible());
        EXPECT_EQ(popup->BoundsRect(), c.expected);
        EXPECT_EQ(popup->ViewInfo()->SizeGripCorner, c.grip);
        // Closing puts the popup back to its starting state, so the next case is placed afresh for
        // its own editor bounds.
        popup->CloseUp();
    }
}

TEST_F(cxEditPopupWindowTest, SizeComesFromTheContentTheSettingsOrTheEditor) {
    ShowForm();
    struct TCase {
        const char* what;
        bool autoSize, sizeable, panel;
        Integer popupWidth, popupHeight, minWidth, minHeight;
        TSize expected;
    };
    // Border epbsSingle (1) and client edge (2) make an extent of 3 on every side.
    const TCase cases[] = {
        {"to the content", true, false, false, 0, 0, 0, 0, {126, 86}},
        {"as wide as the editor", false, false, false, 0, 50, 0, 0, {150, 50}},
        {"asked width and height", false, false, false, 200, 70, 0, 0, {200, 70}},
        {"no height: the minimum height", false, false, false, 200, 0, 0, 40, {200, 40}},
        {"minimums count while sizeable", false, true, false, 60, 30, 90, 45, {90, 45}},
        {"minimums ignored while fixed", false, false, false, 60, 30, 90, 45, {60, 30}},
        {"negative sizes clamp to the extent", false, false, false, -50, -20, 0, 0, {6, 6}},
        {"content under the panel", true, true, true, 0, 0, 0, 0, {126, 86 + 21}},
    };
    // With no minimum asked for, the panel has the height the look gives it, which the last case
    // counts as 21.
    popup->SetMinSysPanelHeight(0);
    // The content size of 120 by 80 grows by the extent on both sides, to 126 by 86, and the panel
    // adds 21 to the height. Negative sizes end at the two extents alone, 3 + 3 = 6. With a width
    // of 60 and a minimum of 90, the sizeable popup becomes 90 wide and the fixed one stays at 60.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        popup->SetBorderStyle(epbsSingle);
        popup->SetClientEdge(true);
        popup->SetPopupAutoSize(c.autoSize);
        popup->SetSizeable(c.sizeable);
        popup->SetSysPanelStyle(c.panel);
        popup->SetCloseButton(c.panel);
        popup->SetPopupWidth(c.popupWidth);
        popup->SetPopupHeight(c.popupHeight);
        popup->SetMinWidth(c.minWidth);
        popup->SetMinHeight(c.minHeight);
        Open();
        EXPECT_EQ(popup->Width(), c.expected.cx);
        EXPECT_EQ(popup->Height(), c.expected.cy);
        TRect client = popup->ViewInfo()->ClientRect;
        EXPECT_EQ(client.Left, 3);
        EXPECT_EQ(popup->Height() - client.Bottom, 3 + (c.panel ? popup->ViewInfo()->Painter->PopupPanelSize() : 0))
            << "panel at the bottom";
        popup->CloseUp();
    }
    // A panel is at least as high as asked.
    popup->SetMinSysPanelHeight(40);
    // The settings of the last case still hold, so the content again asks for 86 and the panel now
    // takes 40 instead of 21.
    Open();
    EXPECT_EQ(popup->Height(), 86 + 40);
    EXPECT_EQ(popup->ViewInfo()->SysPanelBounds.Height(), 40);
}

// A border the application draws gives its own width to the extent; one it declines leaves
// the look's border.
TEST_F(cxEditPopupWindowTest, CustomBorderGivesItsWidthToTheExtent) {
    ShowForm();
    popup->SetBorderStyle(epbsFrame3D);  // 4 by the look
    popup->SetPopupWidth(100);
    popup->SetPopupHeight(60);
    bool handles = true;
    Integer drawn = 0;
    // The handler is used both for measuring and for painting. A call without a canvas only wants
    // the width, so drawing has to be guarded. AWidth is set to 5 even when the handler declines,
    // which shows that AHandled alone decides whether that width counts.
    popup->ViewInfo()->SetOnCustomDrawBorder(
        [&](TcxCustomEditPopupWindowViewInfo*, TcxCanvas* ACanvas, const TRect& R, bool& AHandled, Integer& AWidth) {
            AHandled = handles;
            AWidth = 5;
            if (ACanvas && handles) {
                ACanvas->FillRect(R, clRed);
                ++drawn;
            }
        });
    Open();
    EXPECT_EQ(popup->ViewInfo()->ClientRect, Rect(5, 5, 95, 55));
    popup->Invalidate();
    Pump();
    EXPECT_GT(drawn, 0);
    // The point 2, 2 lies inside the 5-pixel border, so red there proves that the handler's paint
    // reached the window.
    EXPECT_EQ(GetWindowSurfacePixel(popup->Handle(), 2, 2), COLORREF(ColorToRGB(clRed)));
    popup->CloseUp();
    handles = false;
    Open();
    // The handler still reports 5 but declines, so the client area starts at 4, the width of the
    // look's own border.
    EXPECT_EQ(popup->ViewInfo()->ClientRect, Rect(4, 4, 96, 56));
}

TEST_F(cxEditPopupWindowTest, MinimumSizeOfAPanelPopupHoldsCloseButtonGripAndTenPixels) {
    popup->SetBorderStyle(epbsSingle);
    popup->SetSysPanelStyle(true);
    popup->SetCloseButton(true);
    // Without sizing, the minimum is just the border on both sides, 1 + 1 = 2, with the panel
    // added to the height; the close button does not count yet.
    const TSize plain = popup->MinSize();
    EXPECT_EQ(plain.cx, 2);
    EXPECT_EQ(plain.cy, 2 + popup->ViewInfo()->Painter->PopupPanelSize());
    popup->SetSizeable(true);
    popup->SetBounds(0, 0, 200, 100);
    const TSize sizeable = popup->MinSize();
    const TcxCustomEditPopupWindowViewInfo* info = popup->ViewInfo();
    // The expected width is a sum of these two rectangles, so they are checked first: were both
    // empty, the sum would still add up and prove nothing.
    EXPECT_GT(info->CloseButtonRect.Width(), 0);
    EXPECT_GT(info->SizeGripSizingRect.Width(), 0);
    EXPECT_EQ(sizeable.cx, 2 + info->CloseButtonRect.Width() + info->SizeGripSizingRect.Width() + 10);
    EXPECT_EQ(sizeable.cy, plain.cy);
}

// The content may take the whole work area across the direction it opens in, and the larger
// of the two rooms on either side of the editor along it.
TEST_F(cxEditPopupWindowTest, GreatestContentSizeIsTheLargerRoomBesideTheEditorAlongItsDirection) {
    ShowForm();
    popup->SetBorderStyle(epbsSingle);  // extent 1 on every side
    struct TCase {
        const char* what;
        TRect editorBounds;
        TcxPopupDirection direction;
        bool shadow;
        TSize expected;
    };
    const TCase cases[] = {
        {"below: more room under the editor", Bounds(300, 300, 150, 22), pdVertical, false, {1920 - 2, 1050 - 322 - 2}},
        {"below: more room over the editor", Bounds(300, 800, 150, 22), pdVertical, false, {1920 - 2, 800 - 2}},
        {"below with a shadow", Bounds(300, 800, 150, 22), pdVertical, true, {1920 - 5, 803 - 5}},
        {"beside: more room right", Bounds(300, 300, 150, 22), pdHorizontal, false, {1920 - 450 + 1 - 2, 1050 - 2}},
        {"beside: more room left", Bounds(1500, 300, 150, 22), pdHorizontal, false, {1500 + 1 - 2, 1050 - 2}},
        {"beside with a shadow", Bounds(1500, 300, 150, 22), pdHorizontal, true, {1503 + 1 - 5, 1050 - 5}},
    };
    // Under an editor at 300 there are 1050 - 322 = 728 pixels, less 2 for the border. At 800 the
    // room above, 800, beats the 228 below. A shadow raises the extent from 2 to 5 but may overlap
    // the editor by 3, hence 803 - 5. Beside the editor one pixel of overlap is added: 1920 - 450
    // + 1 - 2 = 1469.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        PlaceEditor(c.editorBounds);
        popup->SetDirection(c.direction);
        popup->SetShadow(c.shadow);
        // The popup is not opened here: the limit comes from the editor's bounds and the current
        // settings alone.
        const TSize size = popup->GetMaxVisualAreaSize();
        EXPECT_EQ(size.cx, c.expected.cx);
        EXPECT_EQ(size.cy, c.expected.cy);
    }
}

// A list wider than the room beside the editor, yet narrower than the work area, opens at its
// full width with no horizontal bar, so no taller than its rows.
TEST_F(cxEditPopupWindowTest, AListWiderThanTheRoomBesideTheEditorKeepsItsRowsHeight) {
    PlaceEditor(Bounds(900, 300, 150, 22));  // 900 left, 870 right of it
    ShowForm();
    popup->SetBorderStyle(epbsSingle);
    popup->SetPopupAutoSize(true);
    // The width of 1200 is more than either side of the editor offers, but less than the 1918 that
    // a popup opening downwards may use. Were the room beside the editor taken as the limit, the
    // list would add its bar and the height would be 16 too large.
    editor->listWidth = 1200;
    editor->rows = 8;
    Open();
    EXPECT_EQ(popup->Width(), 1200 + 2);
    EXPECT_EQ(popup->Height(), 8 * 16 + 2);
    EXPECT_EQ(popup->Left(), 1920 - 1202) << "kept inside the work area";
}

TEST_F(cxEditPopupWindowTest, HitTestsFindCloseButtonGripAndTheEdgesAwayFromTheEditor) {
    popup->SetBorderStyle(epbsFlat);  // 2-pixel border
    popup->SetBounds(0, 0, 200, 100);
    struct TCase {
        const char* what;
        bool sizeable, panel;
        TdxCorner corner;
        TPoint point;
        Integer expected;
    };
    const TCase cases[] = {
        {"not sizeable: border", false, false, coBottomRight, {199, 50}, htNone},
        {"bottom-right grip square", true, false, coBottomRight, {191, 99}, htGripNWSE},
        {"bottom-left grip square", true, false, coBottomLeft, {0, 91}, htGripNESW},
        {"top-right grip square", true, false, coTopRight, {199, 8}, htGripNESW},
        {"top-left grip square", true, false, coTopLeft, {8, 1}, htGripNWSE},
        {"grip square inside the client area", true, false, coBottomRight, {195, 95}, htNone},
        {"bottom edge", true, false, coBottomRight, {100, 99}, htEdgeNS},
        {"top edge with a bottom grip", true, false, coBottomRight, {100, 0}, htNone},
        {"top edge with a top grip", true, false, coTopLeft, {100, 0}, htEdgeNS},
        {"right edge", true, false, coBottomRight, {199, 50}, htEdgeWE},
        {"left edge with a right grip", true, false, coBottomRight, {0, 50}, htNone},
        {"left edge with a left grip", true, false, coBottomLeft, {0, 50}, htEdgeWE},
        {"client area", true, false, coBottomRight, {100, 50}, htNone},
        {"outside", true, false, coBottomRight, {250, 50}, htNone},
        {"panel: border is not sizing", true, true, coBottomRight, {199, 50}, htNone},
        {"panel: border beside the grip", true, true, coBottomRight, {199, 99}, htNone},
        {"panel: grip stretched to the panel's corner", true, true, coBottomRight, {197, 97}, htGripNWSE},
    };
    // The window covers 0 to 199 by 0 to 99 and its border is 2 pixels wide, so only points such
    // as x 198 or 199 lie on the right edge. The point 195, 95 is near the corner but inside the
    // client area, so it does not size. With a panel the border stops sizing altogether, and the
    // grip reaches up to 197, 97, the last pixel before the border.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        popup->SetSizeable(c.sizeable);
        popup->SetSysPanelStyle(c.panel);
        popup->SetCloseButton(c.panel);
        // The popup is not opened, so no placement chooses the corner. It is set by hand, and
        // before CalculateViewInfo, so that the rectangles are laid out for it.
        popup->ViewInfo()->SizeGripCorner = c.corner;
        popup->CalculateViewInfo();
        EXPECT_EQ(popup->GetHitTest(c.point), c.expected);
    }
    // The close button and the grip's sizing area, which reaches the panel's corner.
    const TcxCustomEditPopupWindowViewInfo* info = popup->ViewInfo();
    // The popup is still sizeable with a panel and a close button from the last case, which the
    // checks below depend on.
    popup->ViewInfo()->SizeGripCorner = coBottomRight;
    popup->CalculateViewInfo();
    EXPECT_EQ(popup->GetHitTest(info->CloseButtonRect.TopLeft()), htCloseButton);
    EXPECT_EQ(info->SizeGripSizingRect.Right, info->SysPanelBounds.Right);
    EXPECT_EQ(info->SizeGripSizingRect.Bottom, info->SysPanelBounds.Bottom);
    EXPECT_EQ(info->SizeGripSizingRect.TopLeft(), info->SizeGripRect.TopLeft());
}

TEST_F(cxEditPopupWindowTest, DraggingTheLeftEdgeThroughAFrameKeepsTheRightEdgeAndTheOverlap) {
    PlaceEditor(Bounds(1800, 300, 100, 22));
    ShowForm();
    popup->SetBorderStyle(epbsSingle);
    popup->SetSizeable(true);
    popup->SetPopupWidth(200);
    popup->SetPopupHeight(100);
    Open();
    ASSERT_EQ(popup->ViewInfo()->SizeGripCorner, coBottomLeft);
    const TRect before = popup->BoundsRect();
    // A left edge at the editor's 1800 would put the right edge at 2000, so the popup is moved to
    // 1720 and its free edge for sizing is the left one.
    ASSERT_EQ(before, Bounds(1720, 322, 200, 100)) << "pushed left by the work area";
    InjectMouseMove(ScreenOf({0, 50}));
    Pump();
    EXPECT_EQ(popup->Cursor(), crSizeWE);
    InjectMouseMove(ScreenOf({100, 50}));
    Pump();
    EXPECT_EQ(popup->Cursor(), crDefault);
    // Left edge dragged 50 pixels further left: only the frame moves.
    Drag({0, 50}, ScreenOf({-50, 50}));
    EXPECT_TRUE(popup->SizingCapture());
    ASSERT_TRUE(popup->SizeFrame());
    EXPECT_EQ(popup->BoundsRect(), before);
    // The left edge follows the mouse from 1720 to 1670 while the right edge stays at 1920. Top
    // and height are unchanged, because a side edge sizes in one direction only.
    EXPECT_EQ(popup->SizeFrame()->BoundsRect(), Rect(1670, 322, 1920, 422));
    // Dragged right past the editor's right edge: one pixel of overlap stays.
    InjectMouseMove(TPoint{1910, 372});
    Pump();
    EXPECT_EQ(popup->SizeFrame()->BoundsRect(), Rect(1899, 322, 1920, 422));
    // Back to 80 pixels narrower, released: the last frame is applied.
    InjectMouseMove(TPoint{1800, 372});
    InjectMouseButton(VK_LBUTTON, false, TPoint{1800, 372});
    Pump();
    EXPECT_FALSE(popup->SizingCapture());
    EXPECT_EQ(popup->BoundsRect(), Rect(1800, 322, 1920, 422));
    EXPECT_TRUE(editor->popupSizeChanged);
    // The content is placed in its new rectangle before the size is stored, each once, on release.
    // The moves of the frame in between must leave no entry.
    EXPECT_EQ(editor->log, (std::vector<std::string>{"PositionPopupContent", "StorePopupSize"}));
    EXPECT_EQ(editor->contentRect, popup->ViewInfo()->ClientRect);
}

TEST_F(cxEditPopupWindowTest, EscapeDuringAFrameDragLeavesTheSize) {
    ShowForm();
    popup->SetBorderStyle(epbsSingle);
    popup->SetSizeable(true);
    popup->SetPopupWidth(200);
    popup->SetPopupHeight(100);
    Open();
    const TRect before = popup->BoundsRect();
    // The drag goes from 199, 99 to 261, 151, so the frame grows by 62 and 52.
    Drag({199, 99}, ScreenOf({261, 151}));
    ASSERT_TRUE(popup->SizingCapture());
    EXPECT_EQ(popup->SizeFrame()->BoundsRect(), Rect(before.Left, before.Top, before.Right + 62, before.Bottom + 52));
    SendMessage(popup->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    Pump();
    EXPECT_FALSE(popup->SizingCapture());
    // The button is still down after Escape. Its release must not apply the abandoned frame, which
    // the unchanged bounds and the empty log confirm.
    InjectMouseButton(VK_LBUTTON, false, ScreenOf({260, 150}));
    Pump();
    EXPECT_EQ(popup->BoundsRect(), before);
    EXPECT_TRUE(editor->log.empty());
    // Closing ends a drag too, and hides its frame.
    Drag({199, 99}, ScreenOf({261, 151}));
    ASSERT_TRUE(popup->SizingCapture());
    popup->CloseUp();
    EXPECT_FALSE(popup->SizingCapture());
    EXPECT_FALSE(popup->SizeFrame()->IsVisible());
    // Closing ended the drag but not the injected press, so the button is released here to leave
    // the input state as it was.
    InjectMouseButton(VK_LBUTTON, false, ScreenOf({261, 151}));
    Pump();
}

TEST_F(cxEditPopupWindowTest, LiveSizingFollowsTheMouseFromWhereTheDragStarted) {
    ShowForm();
    popup->SetBorderStyle(epbsSingle);
    popup->SetSizeable(true);
    popup->SetShowContentWhileResize(true);
    popup->SetPopupWidth(200);
    popup->SetPopupHeight(100);
    Open();
    const TRect before = popup->BoundsRect();
    Drag({199, 99}, ScreenOf({219, 119}));
    EXPECT_EQ(popup->BoundsRect(), Rect(before.Left, before.Top, before.Right + 20, before.Bottom + 20));
    // The growth is measured from the start of the drag, not from the previous move: 229 - 199 =
    // 30 and 109 - 99 = 10. Adding up the steps wrongly would show here, since the height shrinks
    // again from 20 to 10.
    InjectMouseMove(TPoint{before.Left + 229, before.Top + 109});
    Pump();
    EXPECT_EQ(popup->BoundsRect(), Rect(before.Left, before.Top, before.Right + 30, before.Bottom + 10));
    InjectMouseButton(VK_LBUTTON, false, TPoint{before.Left + 229, before.Top + 109});
    Pump();
    EXPECT_EQ(popup->BoundsRect().Width(), 230);
    EXPECT_EQ(popup->SizeFrame(), nullptr) << "no frame while the content follows";
}

// The list's answer limits the drag: whole rows, and no taller than the larger room above or
// below the editor.
TEST_F(cxEditPopupWindowTest, DraggingASizeableListStopsAtTheLargerRoomAboveOrBelow) {
    TRowLookupData list;
    editor->lookupData = &list;
    ShowForm();
    popup->SetBorderStyle(epbsSingle);
    popup->SetSizeable(true);
    popup->SetShowContentWhileResize(true);
    popup->SetPopupWidth(200);
    // Six rows of 16 and the border of 2 make 98, so the list starts at a height it can accept as
    // it is.
    popup->SetPopupHeight(16 * 6 + 2);
    Open();
    const TRect before = popup->BoundsRect();
    ASSERT_EQ(before.Top, 322);
    // The content would be 96 + 9 = 105 high, which still holds only six rows.
    Drag({199, before.Height() - 1}, ScreenOf({199, before.Height() - 1 + 9}));
    EXPECT_EQ(popup->Height(), before.Height()) << "half a row does not add a row";
    // Now 96 + 17 = 113 holds seven rows, so the height grows by exactly one row of 16.
    InjectMouseMove(TPoint{before.Right - 1, before.Bottom - 1 + 17});
    Pump();
    EXPECT_EQ(popup->Height(), before.Height() + 16);
    // The mouse goes below the work area's bottom at 1050, so the limit counts and not the mouse.
    // The room of 726 holds 45 rows, 720 pixels, which makes the popup 722 high and ends it at
    // 1044.
    InjectMouseMove(TPoint{before.Right - 2, 1079});
    Pump();
    EXPECT_EQ(list.maxHeight, 1050 - 322 - 2) << "the room below, the larger";
    EXPECT_EQ(list.maxWidth, 1920 - 2);
    EXPECT_EQ(popup->Height(), (1050 - 322 - 2) / 16 * 16 + 2);
    EXPECT_LE(popup->BoundsRect().Bottom, 1050);
    InjectMouseButton(VK_LBUTTON, false, TPoint{before.Right - 2, 1079});
    Pump();
    // A list that refuses keeps the size.
    list.refuse = true;
    const TRect sized = popup->BoundsRect();
    // The list is asked on a plain SetBounds too, not only during a drag, and its refusal leaves
    // all the bounds as they were.
    popup->SetBounds(sized.Left, sized.Top, 300, 200);
    EXPECT_EQ(popup->BoundsRect(), sized);
}

TEST_F(cxEditPopupWindowTest, CloseButtonAndModalResultsCloseThroughTheEditor) {
    ShowForm();
    popup->SetBorderStyle(epbsSingle);
    popup->SetSysPanelStyle(true);
    popup->SetCloseButton(true);
    popup->SetPopupWidth(200);
    popup->SetPopupHeight(100);
    bool canClose = false;
    // The handler reads canClose by reference, so the test can change the answer between two
    // clicks without setting a new handler.
    popup->SetOnCloseQuery([&](TObject*, bool& CanClose) { CanClose = canClose; });
    Open();
    const TRect closeRect = popup->ViewInfo()->CloseButtonRect;
    const TPoint button{(closeRect.Left + closeRect.Right) / 2, (closeRect.Top + closeRect.Bottom) / 2};
    InjectMouseMove(ScreenOf(button));
    Pump();
    EXPECT_EQ(popup->ViewInfo()->CloseButtonState, cxbsHot);
    InjectMouseButton(VK_LBUTTON, true, ScreenOf(button));
    Pump();
    EXPECT_EQ(popup->ViewInfo()->CloseButtonState, cxbsPressed);
    InjectMouseButton(VK_LBUTTON, false, ScreenOf(button));
    Pump();
    EXPECT_TRUE(popup->IsVisible()) << "the close query refused";
    // The pointer is still over the button, so a press and a release are enough for the second
    // click, which the query now lets through.
    canClose = true;
    InjectMouseButton(VK_LBUTTON, true, ScreenOf(button));
    InjectMouseButton(VK_LBUTTON, false, ScreenOf(button));
    Pump();
    EXPECT_FALSE(popup->IsVisible());
    struct TCase {
        TModalResult result;
        const char* logged;
    };
    const TCase cases[] = {{mrOk, "CloseUp crEnter"}, {mrCancel, "CloseUp crCancel"}, {mrAbort, "CloseUp crUnknown"},
                           {mrYes, "CloseUp crUnknown"}};
    // The popup is already hidden; only the translation of the result into a close-up reason is
    // checked. mrOk becomes crEnter, mrCancel becomes crCancel, and the other two become
    // crUnknown.
    for (const TCase& c : cases) {
        popup->SetModalResult(c.result);
        popup->CloseByModalResult();
        EXPECT_EQ(editor->log.back(), c.logged);
    }
    EXPECT_EQ(editor->log.front(), "CloseUp crUnknown") << "the close button";
}

TEST_F(cxEditPopupWindowTest, AForwardedCharacterReachesTheFocusedControlOfAnOpenPopup) {
    ShowForm();
    popup->SetCaptureFocus(true);
    auto* taker = new TCharTaker(popup.get());
    taker->SetParent(popup.get());
    taker->SetBounds(0, 0, 50, 20);
    PostMessage(popup->Handle(), CM_POPUPFORWARDCHAR, 'k', 0);
    Pump();
    EXPECT_EQ(taker->chars, u"") << "closed: nothing is forwarded";
    // The taker is passed as the control to focus, since a forwarded character goes to whatever
    // has the focus in the popup.
    popup->Popup(taker);
    Pump();
    ASSERT_TRUE(popup->IsVisible());
    PostMessage(popup->Handle(), CM_POPUPFORWARDCHAR, 'k', 0);
    Pump();
    EXPECT_EQ(taker->chars, u"k");
}

TEST_F(cxEditPopupWindowTest, AnEditorThatIsNotShownEndsThePopupCycleWithoutOpening) {
    // ShowForm has deliberately not been called. The attempt must still finish its cycle, so the
    // editor hears DoFinalizePopup once and no CloseUp.
    popup->Popup(nullptr);
    EXPECT_FALSE(popup->IsVisible());
    EXPECT_EQ(editor->log, std::vector<std::string>{"DoFinalizePopup"});
}

TEST_F(cxEditPopupWindowTest, WorkAreaClipsThePopupOnlyWhenTheEditorAsks) {
    PlaceEditor(Bounds(300, 300, 150, 22));
    ShowForm();
    popup->SetPopupWidth(200);
    popup->SetPopupHeight(900);  // more than either room
    // Neither the 728 pixels below nor the 300 above can hold 900. When adjusted, the popup keeps
    // its top at 322 and is cut to 728; otherwise it keeps its full height and runs past the work
    // area's bottom.
    for (bool adjusted : {true, false}) {
        SCOPED_TRACE(adjusted);
        editor->adjustedToWorkArea = adjusted;
        Open();
        EXPECT_EQ(popup->Top(), 322);
        EXPECT_EQ(popup->Height(), adjusted ? 1050 - 322 : 900);
        popup->CloseUp();
    }
}

// Opened above the editor, the popup's shadow leaves out the strip over the editor, so the
// editor is not shaded by it.
TEST_F(cxEditPopupWindowTest, ShadowRegionLeavesTheEditorAloneWhenOpenedAbove) {
    PlaceEditor(Bounds(300, 1000, 150, 22));
    ShowForm();
    popup->SetShadow(true);
    popup->SetPopupWidth(200);
    popup->SetPopupHeight(100);
    Open();
    popup->RefreshShadowRegion();  // as the editor does once it has placed the popup
    ASSERT_EQ(popup->ViewInfo()->SizeGripCorner, coTopRight);
    // GetWindowRgn copies into a region that must already exist, so an empty one is created first,
    // and the test has to delete it.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(popup->Handle(), region), ERROR);
    EXPECT_TRUE(PtInRegion(region, 10, 10)) << "the window";
    EXPECT_FALSE(PtInRegion(region, 199, 1)) << "the shadow's top-right notch";
    EXPECT_TRUE(PtInRegion(region, 199, 50)) << "the right shadow";
    // The popup's top is 1000 - 100 + 3 = 903, so its row 98 is at 1001, inside the editor. The
    // editor is 150 wide from the same left edge, so the strip is left out at x 100 but is back at
    // 149, past 150 - 3 = 147.
    EXPECT_FALSE(PtInRegion(region, 100, 98)) << "the bottom shadow over the editor";
    EXPECT_TRUE(PtInRegion(region, 149, 98)) << "the bottom shadow past the editor's right edge less 3";
    DeleteObject(region);
    popup->CloseUp();
    // Below the editor the whole shadow is kept.
    PlaceEditor(Bounds(300, 300, 150, 22));
    Open();
    popup->RefreshShadowRegion();
    region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(popup->Handle(), region), ERROR);
    // This is the same point that was left out above; here the bottom shadow lies away from the
    // editor.
    EXPECT_TRUE(PtInRegion(region, 100, 98));
    DeleteObject(region);
}

// The system casts the window's shadow only for an editor drawn by the platform theme.
TEST_F(cxEditPopupWindowTest, SystemShadowOnlyForThemedEditors) {
    ASSERT_TRUE(IsWinVistaOrLater);
    for (bool themed : {false, true}) {
        SCOPED_TRACE(themed);
        editor->visualStyles = themed;
        // Fresh parameters in each round, so a shadow flag from one cannot carry over to the next.
        TCreateParams params;
        popup->CreateParams(params);
        EXPECT_EQ((params.WindowClass.style & CS_DROPSHADOW) != 0, themed);
    }
}

TEST_F(cxEditPopupWindowTest, ChildrenArePlacedInsideBorderPanelAndShadow) {
    ShowForm();
    popup->SetBorderStyle(epbsFrame3D);  // 4
    popup->SetClientEdge(true);          // 2
    popup->SetShadow(true);
    popup->SetSysPanelStyle(true);
    popup->SetSizeable(true);
    popup->SetPopupWidth(200);
    popup->SetPopupHeight(150);
    auto* child = new TCharTaker(popup.get());
    child->SetParent(popup.get());
    child->SetAlign(alClient);
    Open();
    const Integer panel = popup->ViewInfo()->Painter->PopupPanelSize();
    // The border of 4 and the client edge of 2 put the child at 6, 6. On the right and at the
    // bottom the shadow takes 3 more, which gives a right edge of 191, and the panel comes off the
    // bottom because the popup opens below the editor.
    EXPECT_EQ(child->BoundsRect(), Rect(6, 6, 200 - 6 - 3, 150 - 6 - 3 - panel));
    EXPECT_EQ(child->BoundsRect(), popup->ViewInfo()->ClientRect);
}

TEST_F(cxEditPopupWindowTest, SizeablePopupWithPanelAndGrip) {
    ShowForm();
    popup->SetBorderStyle(epbsSingle);
    popup->SetClientEdge(true);
    popup->SetShadow(true);
    popup->SetSysPanelStyle(true);
    popup->SetSizeable(true);
    popup->SetCloseButton(true);
    popup->SetPopupWidth(160);
    popup->SetPopupHeight(110);
    // The pointer is moved away from the popup before it opens, because a pointer over the close
    // button would draw it hot and change the image.
    InjectMouseMove(TPoint{5, 5});  // nothing hot
    Open();
    ASSERT_EQ(popup->ViewInfo()->CloseButtonState, cxbsNormal);
    // Forces a complete repaint with the final state and lets it run before the window is
    // captured.
    popup->Invalidate();
    Pump();
    HBITMAP image = CaptureWindow(popup->Handle());
    // The image depends on every setting above, from the border and shadow to the size of 160 by
    // 110, so changing one of them calls for a new reference image.
    EXPECT_TRUE(MatchesReference(image, "controls/editors/references/edit-popup-sizeable.png", 8, 0.0));
    DeleteObject(image);
}

}  // namespace
