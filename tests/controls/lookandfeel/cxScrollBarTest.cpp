// The library scroll bar: the geometry of its parts for ranges up to the whole 32-bit scale,
// the range checks, part states, scroll steps, presses and thumb drags on the bar without a
// window; then the windowed control with injected input on the test clock (auto-repeat, the
// drag that snaps back), its properties, messages and its look against a reference.
#include "controls/lookandfeel/cxScrollBar.h"

#include "../../support/ReferenceImage.h"
#include "PainterTestSupport.h"

#include "platform/rtl/Filer.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/TypeInfo.h"
#include "platform/ui/Forms.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/Timers.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Rectangles are compared as text, so a failed expectation prints all four edges as
// (left,top,right,bottom).
std::string RectText(const TRect& R) {
    return "(" + std::to_string(R.Left) + "," + std::to_string(R.Top) + "," + std::to_string(R.Right) + "," +
           std::to_string(R.Bottom) + ")";
}

// An owner without a window: enough for layout, steps and presses.
class TWindowlessScrollBarOwner : public TcxIUnknownObject, public IcxScrollBarOwner {
public:
    // The owner keeps the look-and-feel alive and GetOwnerLookAndFeel() hands out a bare pointer
    // to it, so an owner has to outlive the helper that was built on it.
    std::unique_ptr<TcxLookAndFeel> lookAndFeel = std::make_unique<TcxLookAndFeel>(nullptr);
    TWinControl* GetOwnerControl() override { return nullptr; }
    TcxLookAndFeel* GetOwnerLookAndFeel() override { return lookAndFeel.get(); }
};

// A painter that hot-tracks, to see the states a hot-tracking look shows.
class THotTrackingScrollBarPainter : public TcxScrollBarPainter {
    QV_CLASS(THotTrackingScrollBarPainter, TcxScrollBarPainter)
    using TCreateArg = TcxScrollBarHelper;
    explicit THotTrackingScrollBarPainter(TcxScrollBarHelper* AScrollBar) : TcxScrollBarPainter(AScrollBar) {}
    // Without hot tracking the thumb stays cxbsNormal even while it is hot or pressed, so the
    // state table needs this painter for its hot and pressed thumb rows.
    bool IsButtonHotTrack() override { return true; }
};

class THotTrackingScrollBarHelper : public TcxScrollBarHelper {
    QV_CLASS(THotTrackingScrollBarHelper, TcxScrollBarHelper)
    using TCreateArg = TObject;
    explicit THotTrackingScrollBarHelper(TObject* AOwner) : TcxScrollBarHelper(AOwner) {}
    // The look is exchanged through the painter class the helper names; the layout, hit test and
    // press logic stay those of TcxScrollBarHelper.
    TClass GetPainterClass() override { return THotTrackingScrollBarPainter::StaticClass(); }
};

// A look whose arrows and thumb fade, as a native or skinned look's do.
class TFadingScrollBarPainter : public THotTrackingScrollBarPainter {
    // It builds on the hot-tracking painter because a thumb that stays normal under the pointer
    // would have no change of state to fade.
    QV_CLASS(TFadingScrollBarPainter, THotTrackingScrollBarPainter)
    using TCreateArg = TcxScrollBarHelper;
    explicit TFadingScrollBarPainter(TcxScrollBarHelper* AScrollBar) : THotTrackingScrollBarPainter(AScrollBar) {}
    bool CanFadeParts() override { return true; }
};

class TFadingScrollBarHelper : public TcxScrollBarHelper {
    QV_CLASS(TFadingScrollBarHelper, TcxScrollBarHelper)
    using TCreateArg = TObject;
    explicit TFadingScrollBarHelper(TObject* AOwner) : TcxScrollBarHelper(AOwner) {}
    TClass GetPainterClass() override { return TFadingScrollBarPainter::StaticClass(); }
};

struct ScrollBarHelper : ::testing::Test {
    // The order of these members matters: bar takes the address of owner when it is built, and
    // members are destroyed in reverse, so the owner is still there while the bar goes.
    TWindowlessScrollBarOwner owner;
    TcxScrollBarHelper bar{&owner};
    std::vector<std::string> log;

    void SetUp() override {
        // The entry holds the scroll code and the position proposed to the handler. Both handlers
        // write into one log, which therefore also shows the order of the two events.
        bar.SetOnScroll([this](TObject* Sender, WORD Code, Integer& Pos) {
            EXPECT_EQ(Sender, &bar);
            log.push_back("scroll " + std::to_string(Code) + " " + std::to_string(Pos));
        });
        // This reads the position back from the bar, so the entry shows the value already stored
        // when the change is reported.
        bar.SetOnChange([this](TObject*) { log.push_back("change " + std::to_string(bar.Position())); });
    }
    void Layout(TScrollBarKind AKind, const TRect& ABounds) {
        bar.SetKind(AKind);
        bar.SetBoundsRect(ABounds);
        // There is no window here to trigger a layout, so the part rectangles are calculated
        // explicitly before a test reads them.
        bar.Calculate();
    }
    TRect Part(TcxScrollBarPart APart) { return bar.ViewInfo()->PartBounds(APart); }
    TPoint Middle(TcxScrollBarPart APart) {
        const TRect r = Part(APart);
        return Point((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    }
};

// Each row sets the range, lays the bar out and compares all five part rectangles. Parts that have
// no place, such as the thumb of a disabled bar, are expected as the all-zero rectangle.
TEST_F(ScrollBarHelper, PartsAreLaidOutOnTheSystemMetrics) {
    struct TCase {
        const char* name;
        TScrollBarKind kind;
        TRect bounds;
        Integer min, max, position, page;
        bool enabled;
        TRect lineUp, lineDown, thumb, pageUp, pageDown;
    };
    const TRect none{};
    // With page 0 on 120 pixels the arrows leave a track of 88, the thumb takes 16 and 72 stay
    // free: position 50 of 100 gives 36, so the thumb starts at 16 + 36 = 52. With a page the
    // range counts both ends: 0..99 is 100 values, page 10 on a 200-pixel track gives a thumb of
    // 20, and the last page starts at 99 - 10 + 1 = 90. For 0..999 the same page would give 2
    // pixels, and the minimum of 8 applies.
    const TCase cases[] = {
        {"system thumb at Min", sbHorizontal, {0, 0, 120, 16}, 0, 100, 0, 0, true,
         {0, 0, 16, 16}, {104, 0, 120, 16}, {16, 0, 32, 16}, {16, 0, 16, 16}, {32, 0, 104, 16}},
        {"system thumb halfway", sbHorizontal, {0, 0, 120, 16}, 0, 100, 50, 0, true,
         {0, 0, 16, 16}, {104, 0, 120, 16}, {52, 0, 68, 16}, {16, 0, 52, 16}, {68, 0, 104, 16}},
        {"system thumb at Max touches line-down", sbHorizontal, {0, 0, 120, 16}, 0, 100, 100, 0, true,
         {0, 0, 16, 16}, {104, 0, 120, 16}, {88, 0, 104, 16}, {16, 0, 88, 16}, {104, 0, 104, 16}},
        {"page thumb proportional", sbHorizontal, {0, 0, 232, 16}, 0, 99, 0, 10, true,
         {0, 0, 16, 16}, {216, 0, 232, 16}, {16, 0, 36, 16}, {16, 0, 16, 16}, {36, 0, 216, 16}},
        {"page thumb at the last page", sbHorizontal, {0, 0, 232, 16}, 0, 99, 90, 10, true,
         {0, 0, 16, 16}, {216, 0, 232, 16}, {196, 0, 216, 16}, {16, 0, 196, 16}, {216, 0, 216, 16}},
        {"page thumb beyond the last page", sbHorizontal, {0, 0, 232, 16}, 0, 99, 99, 10, true,
         {0, 0, 16, 16}, {216, 0, 232, 16}, {196, 0, 216, 16}, {16, 0, 196, 16}, {216, 0, 216, 16}},
        {"page thumb never below the painter's minimum", sbHorizontal, {0, 0, 232, 16}, 0, 999, 0, 10, true,
         {0, 0, 16, 16}, {216, 0, 232, 16}, {16, 0, 24, 16}, {16, 0, 16, 16}, {24, 0, 216, 16}},
        {"vertical, placed away from the origin", sbVertical, {10, 5, 26, 125}, 0, 100, 50, 0, true,
         {10, 5, 26, 21}, {10, 109, 26, 125}, {10, 57, 26, 73}, {10, 21, 26, 57}, {10, 73, 26, 109}},
        {"Min equal to Max", sbHorizontal, {0, 0, 120, 16}, 5, 5, 5, 0, true,
         {0, 0, 16, 16}, {104, 0, 120, 16}, none, none, none},
        {"disabled", sbHorizontal, {0, 0, 120, 16}, 0, 100, 50, 0, false,
         {0, 0, 16, 16}, {104, 0, 120, 16}, none, none, none},
        {"arrows share a short bar, no room for a thumb", sbHorizontal, {0, 0, 20, 16}, 0, 100, 0, 0, true,
         {0, 0, 10, 16}, {10, 0, 20, 16}, none, none, none},
        {"whole 32-bit range, middle", sbHorizontal, {0, 0, 120, 16}, INT_MIN, INT_MAX, 0, 0, true,
         {0, 0, 16, 16}, {104, 0, 120, 16}, {52, 0, 68, 16}, {16, 0, 52, 16}, {68, 0, 104, 16}},
        {"whole 32-bit range, half a page at Max", sbHorizontal, {0, 0, 120, 16}, INT_MIN, INT_MAX, INT_MAX, INT_MAX,
         true, {0, 0, 16, 16}, {104, 0, 120, 16}, {60, 0, 104, 16}, {16, 0, 60, 16}, {104, 0, 104, 16}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The enabled state and the range are set before Layout, because the calculation depends
        // on both: a disabled bar or one with Min equal to Max gets no thumb and no page parts.
        bar.SetEnabled(c.enabled);
        bar.SetScrollParams(c.min, c.max, c.position, c.page);
        Layout(c.kind, c.bounds);
        EXPECT_EQ(RectText(Part(sbpLineUp)), RectText(c.lineUp));
        EXPECT_EQ(RectText(Part(sbpLineDown)), RectText(c.lineDown));
        EXPECT_EQ(RectText(Part(sbpThumbnail)), RectText(c.thumb));
        EXPECT_EQ(RectText(Part(sbpPageUp)), RectText(c.pageUp));
        EXPECT_EQ(RectText(Part(sbpPageDown)), RectText(c.pageDown));
        // The bar is shared by all rows, so each one starts from the same plain range and not from
        // the extremes of the row before.
        bar.SetScrollParams(0, 100, 0, 0);
    }
}

// Rectangles include their left and top edges but not the right and bottom ones. Pixel 15 still
// belongs to line-up and 16 to page-up, while x 120 or y 16 is already outside a bar of 120 by 16.
TEST_F(ScrollBarHelper, HitTestTakesTheFirstPartWhoseRectangleHoldsThePoint) {
    bar.SetScrollParams(0, 100, 50, 0);
    Layout(sbHorizontal, {0, 0, 120, 16});
    const std::pair<TPoint, TcxScrollBarPart> cases[] = {
        {{0, 0}, sbpLineUp},      {{15, 15}, sbpLineUp},   {{16, 8}, sbpPageUp},    {{51, 8}, sbpPageUp},
        {{52, 8}, sbpThumbnail},  {{67, 8}, sbpThumbnail}, {{68, 8}, sbpPageDown},  {{103, 8}, sbpPageDown},
        {{104, 8}, sbpLineDown},  {{119, 8}, sbpLineDown}, {{120, 8}, sbpNone},     {{60, 16}, sbpNone},
        {{-1, 8}, sbpNone},
    };
    for (auto [point, part] : cases)
        EXPECT_EQ(bar.ViewInfo()->HitTest(point), part) << point.X << "," << point.Y;
}

// A refused range must leave all four values as they were and raise no event, so the check has to
// come before anything is stored.
TEST_F(ScrollBarHelper, InvalidRangesRaiseAndChangeNothing) {
    bar.SetScrollParams(10, 60, 30, 5);
    // Setting the starting range moved the position from 0 to 30 and logged a change; the log is
    // emptied so that the later check sees just the refused calls.
    log.clear();
    struct TCase {
        Integer min, max, position, page;
    };
    // The rows are a Max below Min, a page of 101 on a span of 100, and a page of 6 on a span of 5
    // at the very bottom of the scale. The largest page accepted is Max - Min.
    const TCase invalid[] = {{10, 9, 10, 0}, {0, 100, 0, 101}, {INT_MIN, INT_MIN + 5, INT_MIN, 6}};
    for (const TCase& c : invalid) {
        try {
            bar.SetScrollParams(c.min, c.max, c.position, c.page);
            // The failure is added by hand, and not through EXPECT_THROW, because the message of
            // the exception is checked as well.
            ADD_FAILURE() << "no error for " << c.min << ".." << c.max << " page " << c.page;
        } catch (const EInvalidOperation& e) {
            EXPECT_EQ(e.Message(), u"Scrollbar property out of range");
        }
    }
    // The range is still 10..60, a span of 50, so a page of 51 is one too many. The next two calls
    // would put Max below Min, from either side.
    EXPECT_THROW(bar.SetPageSize(51), EInvalidOperation);
    EXPECT_THROW(bar.SetMax(5), EInvalidOperation);
    EXPECT_THROW(bar.SetMin(61), EInvalidOperation);
    EXPECT_EQ(bar.Min(), 10);
    EXPECT_EQ(bar.Max(), 60);
    EXPECT_EQ(bar.Position(), 30);
    EXPECT_EQ(bar.PageSize(), 5);
    EXPECT_TRUE(log.empty());

    // The widest range there is holds a page as large as itself less one.
    bar.SetScrollParams(INT_MIN, INT_MAX, 0, INT_MAX);
    // INT_MAX - INT_MIN is 4294967295, which does not fit a 32-bit Integer. The span has to be
    // computed in a wider type, or this valid range would be refused.
    EXPECT_EQ(bar.Max(), INT_MAX);
}

// The position carries over from row to row, so the order of the table matters: a change is
// expected when the clamped result differs from what the previous row left.
TEST_F(ScrollBarHelper, PositionsAreClampedAndOnlyAMovedPositionReportsAChange) {
    struct TCase {
        Integer min, max, position;
        Integer expected;
        bool changes;
    };
    // Traced: 0 goes to 100 (150 clamped), stays 100 twice, drops to 50 because Max is now 50,
    // rises to 60 because Min is now 60, and ends at -10. The fourth row asks for the position the
    // bar already has and still reports a change, since the stored value moves.
    const TCase cases[] = {
        {0, 100, 150, 100, true}, {0, 100, 100, 100, false}, {0, 200, 100, 100, false},
        {0, 50, 100, 50, true},   {60, 80, 0, 60, true},     {-10, 10, -20, -10, true},
    };
    for (const TCase& c : cases) {
        log.clear();
        bar.SetScrollParams(c.min, c.max, c.position, 0);
        EXPECT_EQ(bar.Position(), c.expected);
        EXPECT_EQ(log.size(), c.changes ? 1u : 0u) << c.min << ".." << c.max << " at " << c.position;
    }
}

// Disabled wins over hot and pressed, and pressed wins over hot. While one part is pressed,
// another part under the pointer stays normal.
TEST_F(ScrollBarHelper, PartStatesFollowEnabledHotAndPressed) {
    TWindowlessScrollBarOwner hotOwner;
    THotTrackingScrollBarHelper hotBar(&hotOwner);
    struct TCase {
        bool hotTracking, enabled;
        TcxScrollBarPart hot, pressed, part;
        TcxButtonState expected;
    };
    // The rows without hot tracking differ by part: the thumb stays normal even when pressed, an
    // arrow still shows its press, and a page part still shows hot.
    const TCase cases[] = {
        {true, false, sbpLineUp, sbpLineUp, sbpLineUp, cxbsDisabled},
        {true, true, sbpNone, sbpNone, sbpLineUp, cxbsNormal},
        {true, true, sbpLineUp, sbpNone, sbpLineUp, cxbsHot},
        {true, true, sbpLineUp, sbpLineUp, sbpLineUp, cxbsPressed},
        {true, true, sbpLineDown, sbpLineUp, sbpLineDown, cxbsNormal},
        {true, true, sbpThumbnail, sbpNone, sbpThumbnail, cxbsHot},
        {true, true, sbpThumbnail, sbpThumbnail, sbpThumbnail, cxbsPressed},
        {false, true, sbpThumbnail, sbpThumbnail, sbpThumbnail, cxbsNormal},
        {false, true, sbpThumbnail, sbpNone, sbpThumbnail, cxbsNormal},
        {false, true, sbpLineDown, sbpLineDown, sbpLineDown, cxbsPressed},
        {false, true, sbpPageUp, sbpNone, sbpPageUp, cxbsHot},
        {false, false, sbpPageUp, sbpNone, sbpPageUp, cxbsDisabled},
    };
    for (const TCase& c : cases) {
        TcxScrollBarHelper& helper = c.hotTracking ? hotBar : bar;
        helper.SetEnabled(c.enabled);
        helper.ViewInfo()->SetHotPart(c.hot);
        helper.ViewInfo()->SetPressedPart(c.pressed);
        EXPECT_EQ(helper.ViewInfo()->PartInfo(c.part)->State(), c.expected)
            << c.hotTracking << c.enabled << " hot " << c.hot << " pressed " << c.pressed << " part " << c.part;
        // Both helpers are reused by later rows, so a press left here would still be in force when
        // the next row changes the enabled state and the hot part.
        helper.ViewInfo()->SetPressedPart(sbpNone);
    }
}

// A step computes a proposal, clamps it, passes it to OnScroll by reference, then clamps and
// stores whatever comes back. OnChange follows if the position moved, except for a track step.
TEST_F(ScrollBarHelper, ScrollStepsMoveClampAndLetOnScrollDecide) {
    bar.SetSmallChange(3);
    bar.SetLargeChange(20);
    struct TCase {
        Integer start;
        TScrollCode code;
        Integer forced;  // what OnScroll answers; -1 keeps the proposal
        Integer expected;
        const char* log;
    };
    // With steps of 3 and 20, line-up from 1 would reach -2 and is proposed as 0; page-down from
    // 95 would reach 115 and is proposed as 100. At 0 a line-up still calls OnScroll but has no
    // change to report. An answer of 500 is clamped to 100 after the handler returns.
    const TCase cases[] = {
        {50, scLineUp, -1, 47, "scroll 0 47|change 47"},
        {50, scLineDown, -1, 53, "scroll 1 53|change 53"},
        {50, scPageUp, -1, 30, "scroll 2 30|change 30"},
        {50, scPageDown, -1, 70, "scroll 3 70|change 70"},
        {50, scTop, -1, 0, "scroll 6 0|change 0"},
        {50, scBottom, -1, 100, "scroll 7 100|change 100"},
        {1, scLineUp, -1, 0, "scroll 0 0|change 0"},
        {95, scPageDown, -1, 100, "scroll 3 100|change 100"},
        {0, scLineUp, -1, 0, "scroll 0 0"},
        {50, scEndScroll, -1, 50, "scroll 8 50"},
        {50, scLineDown, 75, 75, "scroll 1 53|change 75"},
        {50, scLineDown, 500, 100, "scroll 1 53|change 100"},
        // A track step stores the position without reporting a change.
        {50, scTrack, 60, 60, "scroll 5 50"},
    };
    for (const TCase& c : cases) {
        bar.SetPosition(c.start);
        // Moving to the start position may itself have logged a change, which is not part of the
        // step under test.
        log.clear();
        // This replaces the fixture's handler. It logs the proposal before overwriting it, so the
        // log tells what the bar asked for and Position() what it made of the answer.
        bar.SetOnScroll([&](TObject*, WORD Code, Integer& Pos) {
            log.push_back("scroll " + std::to_string(Code) + " " + std::to_string(Pos));
            if (c.forced >= 0) Pos = c.forced;
        });
        bar.Controller()->DoScroll(c.code);
        std::string joined;
        for (const std::string& line : log) joined += (joined.empty() ? "" : "|") + line;
        EXPECT_EQ(bar.Position(), c.expected) << c.code << " from " << c.start;
        EXPECT_EQ(joined, c.log) << c.code << " from " << c.start;
    }
}

// A press and release on the thumb without a move must not recompute the position from the thumb's
// pixel, because several positions can share one pixel.
TEST_F(ScrollBarHelper, TouchingTheThumbKeepsThePosition) {
    struct TCase {
        Integer max, position, page;
    };
    // The second pixel of a 72-pixel free track reads back as 1 of 100 although 2 put it
    // there; the last thumb fills its whole track, so no pixel stands for a position.
    const TCase cases[] = {{100, 2, 0}, {100, 67, 0}, {1000, 500, 1000}};
    // In the first row 2 * 72 / 100 = 1.44 puts the thumb one pixel along, and 1 * 100 / 72 = 1.39
    // reads back as 1. In the last row there are no free pixels at all, so the conversion would
    // have nothing to divide by.
    for (const TCase& c : cases) {
        bar.SetScrollParams(0, c.max, c.position, c.page);
        Layout(sbHorizontal, {0, 0, 120, 16});
        // A thumb without width would make the press land on another part, and the checks below
        // would then say nothing about the thumb.
        ASSERT_FALSE(Part(sbpThumbnail).Width() <= 0);
        const TPoint p = Middle(sbpThumbnail);
        log.clear();
        bar.MouseDown(mbLeft, {}, p.X, p.Y);
        bar.MouseUp(mbLeft, {}, p.X, p.Y);
        EXPECT_EQ(bar.Position(), c.position) << c.max << " " << c.position << " " << c.page;
        // The thumb reports a track step on the press, then the final position and the end of
        // scrolling on the release. There is no change entry, as the position did not move.
        EXPECT_EQ(log, (std::vector<std::string>{"scroll 5 " + std::to_string(c.position),
                                                 "scroll 4 " + std::to_string(c.position),
                                                 "scroll 8 " + std::to_string(c.position)}));
    }
}

// Here the track is 121 - 32 = 89 pixels and 73 are free. Two pixels are 10 * 2 / 73 = 0.27 of a
// position, so the position stays 0 while the thumb has visibly moved.
TEST_F(ScrollBarHelper, AThumbMovedByLessThanAPositionAlsoSnapsBack) {
    bar.SetScrollParams(0, 10, 0, 0);
    Layout(sbHorizontal, {0, 0, 121, 16});
    const TPoint thumb = Middle(sbpThumbnail);
    bar.MouseDown(mbLeft, {}, thumb.X, thumb.Y);
    bar.MouseMove({ssLeft}, thumb.X + 2, thumb.Y);
    // During a drag the thumb follows the pointer and not the position, which would put it back at
    // 16.
    EXPECT_EQ(Part(sbpThumbnail).Left, 18);
    EXPECT_EQ(bar.Position(), 0);
    bar.MouseMove({ssLeft}, thumb.X + 2, thumb.Y + 200);
    // The pointer is now far below the bar, so the thumb must return although the position is 0
    // before and after. A snap back that relied on a changed position to lay the parts out again
    // would leave the thumb at 18.
    EXPECT_EQ(Part(sbpThumbnail).Left, 16);
    EXPECT_EQ(Part(sbpPageUp).Width(), 0);
    bar.MouseUp(mbLeft, {}, thumb.X + 2, thumb.Y + 200);
    EXPECT_EQ(bar.Position(), 0);
}

// The test follows one bar through a refused button, a cancelled press, a press ended by
// disabling, and a press beside the parts. Position 51 from the second step is the start of the
// third.
TEST_F(ScrollBarHelper, PressesOnlyTakeTheLeftButtonAndEndWithTheReleaseOrCancel) {
    bar.SetScrollParams(0, 100, 50, 0);
    Layout(sbHorizontal, {0, 0, 120, 16});
    const TPoint lineDown = Middle(sbpLineDown);
    bar.MouseDown(mbRight, {}, lineDown.X, lineDown.Y);
    EXPECT_EQ(bar.Position(), 50);
    EXPECT_EQ(bar.ViewInfo()->PressedPart(), sbpNone);

    bar.MouseDown(mbLeft, {}, lineDown.X, lineDown.Y);
    // The first step happens on the press itself; the timer then waits 400 ms before the first
    // repeat.
    EXPECT_EQ(bar.Position(), 51);
    EXPECT_EQ(bar.ViewInfo()->PressedPart(), sbpLineDown);
    EXPECT_TRUE(bar.Controller()->Timer()->Enabled());
    EXPECT_EQ(bar.Controller()->Timer()->Interval(), 400u);
    bar.CancelMode();
    EXPECT_EQ(bar.ViewInfo()->PressedPart(), sbpNone);
    // Cancelling clears the hot part too, not just the press, and it must stop the timer, or the
    // arrow would go on repeating with no button held.
    EXPECT_EQ(bar.ViewInfo()->HotPart(), sbpNone);
    EXPECT_FALSE(bar.Controller()->Timer()->Enabled());

    // Disabling a pressed bar ends the press.
    const TPoint pageUp = Middle(sbpPageUp);
    bar.MouseDown(mbLeft, {}, pageUp.X, pageUp.Y);
    EXPECT_EQ(bar.Position(), 50);
    EXPECT_EQ(bar.ViewInfo()->PressedPart(), sbpPageUp);
    bar.SetEnabled(false);
    EXPECT_EQ(bar.ViewInfo()->PressedPart(), sbpNone);
    EXPECT_FALSE(bar.Controller()->Timer()->Enabled());

    // A press outside every part does nothing.
    bar.SetEnabled(true);
    // A disabled bar has no thumb or page parts, so the layout is calculated anew once the bar is
    // enabled.
    bar.Calculate();
    log.clear();
    bar.MouseDown(mbLeft, {}, 200, 8);
    EXPECT_EQ(bar.ViewInfo()->PressedPart(), sbpNone);
    // The empty log shows that not even an end-of-scroll is sent for a press that hit no part.
    EXPECT_TRUE(log.empty());
}

// The same bar is painted through a canvas and through a device context handle. Fuchsia serves as
// the mark for pixels that were not painted.
TEST_F(ScrollBarHelper, PaintingIntoADeviceContextDrawsTheBarAtItsPlaceOnly) {
    bar.SetScrollParams(0, 100, 40, 20);
    Layout(sbVertical, {10, 5, 26, 85});
    TPainterSurface direct(40, 100, clFuchsia), buffered(40, 100, clFuchsia);
    bar.Paint(direct.Canvas());
    bar.Paint(buffered.bitmap.Canvas()->Handle());
    EXPECT_EQ(buffered.Map(clFuchsia), direct.Map(clFuchsia));
    // The marked pixels alone would not reveal wrong colours inside the bar, so the colours are
    // sampled on every third row and column.
    for (Integer y = 0; y < 100; y += 3)
        for (Integer x = 0; x < 40; x += 3)
            ASSERT_EQ(buffered.At(x, y), direct.At(x, y)) << x << "," << y;
    // The bar covers 16 * 80 = 1280 of the 4000 pixels and must leave 2720. Painting outside its
    // bounds lowers the count, and a gap inside raises it.
    EXPECT_EQ(buffered.Count(clFuchsia), 40 * 100 - 16 * 80);
}

TEST_F(ScrollBarHelper, HotArrowsAndThumbFadeWhenTheLookFadesParts) {
    TWindowlessScrollBarOwner fadingOwner;
    TFadingScrollBarHelper fadingBar(&fadingOwner);
    fadingBar.SetScrollParams(0, 100, 50, 0);
    fadingBar.Calculate();
    TdxFader* fader = GetFader();
    // The fader comes from GetFader() and not from this bar, so its state is put back at the end
    // of the test.
    fader->SetState(fasEnabled);
    auto fading = [&](TcxScrollBarPart APart) {
        return fader->Contains(fadingBar.ViewInfo()->PartInfo(APart)->FadingHelper());
    };
    // No bounds were set on this bar, so the pointer positions are taken from the calculated parts
    // and not written as numbers.
    const TRect arrow = fadingBar.ViewInfo()->PartBounds(sbpLineUp);
    fadingBar.MouseMove({}, arrow.Left + 2, arrow.Top + 2);
    EXPECT_TRUE(fading(sbpLineUp));
    EXPECT_FALSE(fading(sbpThumbnail));
    const TRect thumb = fadingBar.ViewInfo()->PartBounds(sbpThumbnail);
    fadingBar.MouseMove({}, thumb.Left + 2, thumb.Top + 2);
    EXPECT_TRUE(fading(sbpThumbnail));
    // Leaving the arrow for the thumb has taken the arrow back to normal, so one move changes the
    // state of two parts.
    EXPECT_EQ(fadingBar.ViewInfo()->PartInfo(sbpLineUp)->FadingHelper()->LastState(), cxbsNormal);
    // Page parts never fade.
    EXPECT_EQ(fadingBar.ViewInfo()->PartInfo(sbpPageUp)->FadingHelper(), nullptr);

    TcxBitmap32 *normal = nullptr, *hot = nullptr;
    // The helper creates both images and hands them over; the caller has to delete them. They have
    // the size of the part, not of the whole bar.
    fadingBar.ViewInfo()->PartInfo(sbpThumbnail)->FadingHelper()->PrepareFadingImages(normal, hot);
    ASSERT_TRUE(normal && hot);
    EXPECT_EQ(normal->Width(), thumb.Width());
    EXPECT_EQ(hot->Height(), thumb.Height());
    delete normal;
    delete hot;
    // The fades are ended while fadingBar and its parts still exist, since both go out of scope
    // when the test returns.
    fader->Clear();
    fader->SetState(fasDefault);

    // The built-in looks do not fade.
    EXPECT_FALSE(bar.Painter()->CanFadeParts());
}

// ---- The windowed control

struct ScrollBarControl : ::testing::Test {
    TForm* form = nullptr;
    TcxScrollBar* bar = nullptr;
    std::vector<std::string> log;

    void SetUp() override {
        // The test clock is set before the controls exist, so that their timers run on it from the
        // start and time moves just when a test calls Wait.
        UseTestClock(1000);
        form = new TForm(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(100, 100, 400, 300);
        // The form owns the bar, so deleting the form in TearDown deletes the bar as well.
        bar = new TcxScrollBar(form);
        bar->SetParent(form);
        bar->SetOnScroll([this](TObject* Sender, WORD Code, Integer& Pos) {
            EXPECT_EQ(Sender, bar);
            log.push_back(std::to_string(Code) + ":" + std::to_string(Pos));
        });
        form->Show();
        // The messages from showing the form are handled here, so a test starts with a window that
        // is already up.
        Application->ProcessMessages();
    }
    void TearDown() override {
        // A test may end with the button still down, as the one that loses the capture does. The
        // release keeps that state from reaching the next test.
        InjectMouseButton(VK_LBUTTON, false, {0, 0});
        Application->ProcessMessages();
        ReleaseCapture();
        delete form;
        // What the deleted form left in the queue is handled before the system clock comes back.
        Application->ProcessMessages();
        UseSystemClock();
    }
    // Injected input takes screen coordinates, while the part rectangles are relative to the bar's
    // client area.
    TPoint Screen(TPoint AClient) { return bar->ClientToScreen(AClient); }
    TPoint Middle(TcxScrollBarPart APart) {
        const TRect r = bar->Helper()->ViewInfo()->PartBounds(APart);
        return Point((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    }
    void MoveTo(TPoint AClient) {
        InjectMouseMove(Screen(AClient));
        Application->ProcessMessages();
    }
    void Press(TPoint AClient) {
        // The pointer is moved first, so the part is under it before the button goes down, as with
        // a real mouse.
        MoveTo(AClient);
        InjectMouseButton(VK_LBUTTON, true, Screen(AClient));
        Application->ProcessMessages();
    }
    void Release(TPoint AClient) {
        InjectMouseButton(VK_LBUTTON, false, Screen(AClient));
        Application->ProcessMessages();
    }
    // Advancing the clock only makes a timer due; its handler runs when the messages are
    // processed. One call stands for one pause, so repeats are counted with several calls.
    void Wait(UInt64 AMs) {
        AdvanceTestClock(AMs);
        Application->ProcessMessages();
    }
};

// With 121 pixels the line-down arrow starts at 121 - 16 = 105. The drag tests rely on this
// default size: a track of 89 with 73 pixels free.
TEST_F(ScrollBarControl, ANewControlIsAHorizontalBarOfTheSystemHeight) {
    EXPECT_EQ(bar->Width(), 121);
    EXPECT_EQ(bar->Height(), 16);
    EXPECT_EQ(bar->Kind(), sbHorizontal);
    EXPECT_EQ(bar->Min(), 0);
    EXPECT_EQ(bar->Max(), 100);
    EXPECT_EQ(bar->Position(), 0);
    EXPECT_EQ(bar->ControlStyle(), (TControlStyle{csCaptureMouse, csFramed, csOpaque}));
    EXPECT_EQ(RectText(bar->Helper()->BoundsRect()), "(0,0,121,16)");
    EXPECT_EQ(RectText(bar->Helper()->ViewInfo()->PartBounds(sbpLineDown)), "(105,0,121,16)");
    // The interface has to be found at run time from a base pointer, not just through the static
    // type of the control.
    EXPECT_TRUE(Supports<IcxScrollBarOwner>(static_cast<IInterface*>(static_cast<TComponent*>(bar))));
    TInterfacePtr<IdxSkinSupport> skinSupport;
    ASSERT_TRUE(Supports<IdxSkinSupport>(static_cast<TObject*>(bar), skinSupport));
    EXPECT_TRUE(skinSupport->IsSkinnable());
}

TEST_F(ScrollBarControl, AVerticalKindKeepsTheSizeAndStacksThePartsInside) {
    bar->SetBounds(10, 10, 16, 120);
    bar->SetKind(sbVertical);
    EXPECT_EQ(bar->Width(), 16);
    EXPECT_EQ(bar->Height(), 120);
    EXPECT_EQ(RectText(bar->Helper()->ViewInfo()->PartBounds(sbpLineUp)), "(0,0,16,16)");
    EXPECT_EQ(RectText(bar->Helper()->ViewInfo()->PartBounds(sbpLineDown)), "(0,104,16,120)");
    // Only the kind changes, not the shape: a wide bar turned vertical gets half-height arrows.
    bar->SetBounds(10, 10, 121, 16);
    // The bar is only 16 pixels long in its new direction and two arrows of 16 do not fit, so they
    // share it at 16 / 2 = 8 each.
    EXPECT_EQ(RectText(bar->Helper()->ViewInfo()->PartBounds(sbpLineUp)), "(0,0,121,8)");
    EXPECT_EQ(RectText(bar->Helper()->ViewInfo()->PartBounds(sbpLineDown)), "(0,8,121,16)");
}

TEST_F(ScrollBarControl, PropertiesGoThroughTheRangeCheck) {
    // SetParams takes the position first, then Min and Max: 150 in 0..120 is clamped to 120.
    bar->SetParams(150, 0, 120);
    EXPECT_EQ(bar->Position(), 120);
    bar->SetParams(-5, 0, 50);
    EXPECT_EQ(bar->Position(), 0);
    EXPECT_EQ(bar->Max(), 50);
    bar->SetPageSize(10);
    // The page of 10 no longer fits a span of 5, so lowering Max is refused even though it stays
    // above Min. A page of 60 on a span of 50 fails by the same rule.
    EXPECT_THROW(bar->SetMax(5), EInvalidOperation);
    EXPECT_THROW(bar->SetPageSize(60), EInvalidOperation);
    EXPECT_EQ(bar->Max(), 50);
    EXPECT_EQ(bar->PageSize(), 10);
    bar->SetSmallChange(4);
    bar->SetLargeChange(12);
    bar->SetUnlimitedTracking(true);
    EXPECT_EQ(bar->Helper()->SmallChange(), 4);
    EXPECT_EQ(bar->Helper()->LargeChange(), 12);
    EXPECT_TRUE(bar->Helper()->UnlimitedTracking());
    Integer changes = 0;
    bar->SetOnChange([&](TObject* Sender) {
        EXPECT_EQ(Sender, bar);
        ++changes;
    });
    bar->SetPosition(20);
    // Setting the same position again is not a change, so the counter stays at 1.
    bar->SetPosition(20);
    EXPECT_EQ(changes, 1);
}

TEST_F(ScrollBarControl, AFormStreamRestoresTheBarWhateverOrderItsRangeIsRead) {
    struct TCase {
        Integer min, max, position, page;
    };
    // Read one by one, each of these ranges would at some point be out of range.
    const TCase cases[] = {{-50, -10, -20, 5}, {200, 500, 480, 20}, {0, 5, 3, 0}, {0, 100, 0, 0}};
    // With Min still 0, reading a Max of -10 alone would be refused, and so would a Min of 200
    // while Max is still 100. The loader has to collect the values and apply them together.
    for (const TCase& c : cases) {
        TMemoryStream stream;
        {
            std::unique_ptr<TcxScrollBar> source(new TcxScrollBar(nullptr));
            source->SetScrollParams(c.min, c.max, c.position, c.page);
            source->SetKind(sbVertical);
            // The other properties get values that differ from a new bar's, so a property lost on
            // the way shows up in the copy.
            source->SetSmallChange(2);
            source->SetLargeChange(50);
            source->SetUnlimitedTracking(true);
            source->SetDragKind(dkDock);
            source->LookAndFeel()->SetKind(lfFlat);
            WriteComponentToStream(stream, source.get());
        }
        // Writing leaves the stream at its end; reading starts from the beginning.
        stream.SetPosition(0);
        std::unique_ptr<TcxScrollBar> copy(new TcxScrollBar(nullptr));
        ReadComponentFromStream(stream, copy.get());
        EXPECT_EQ(copy->Min(), c.min);
        EXPECT_EQ(copy->Max(), c.max);
        EXPECT_EQ(copy->Position(), c.position);
        EXPECT_EQ(copy->PageSize(), c.page);
        EXPECT_EQ(copy->Kind(), sbVertical);
        EXPECT_EQ(copy->SmallChange(), 2);
        EXPECT_EQ(copy->LargeChange(), 50);
        EXPECT_TRUE(copy->UnlimitedTracking());
        EXPECT_EQ(copy->DragKind(), dkDock);
        EXPECT_EQ(copy->LookAndFeel()->Kind(), lfFlat);
        // Ctl3D was not touched in the source, so the copy must still follow its parent.
        EXPECT_TRUE(copy->ParentCtl3D());
    }
}

// Whether Ctl3D is written depends on ParentCtl3D, not on the value alone. Setting Ctl3D cuts the
// link to the parent, and SetParentCtl3D(true) restores it together with the parent's value.
TEST_F(ScrollBarControl, Ctl3DIsStoredOnlyWhenItIsNotTheParents) {
    const TPropInfo* ctl3D = GetPropInfo(bar, u"Ctl3D");
    ASSERT_NE(ctl3D, nullptr);
    EXPECT_FALSE(IsStoredProp(bar, ctl3D));
    bar->SetCtl3D(false);
    EXPECT_TRUE(IsStoredProp(bar, ctl3D));
    EXPECT_FALSE(bar->ParentCtl3D());
    bar->SetParentCtl3D(true);
    EXPECT_FALSE(IsStoredProp(bar, ctl3D));
    EXPECT_TRUE(bar->Ctl3D());
    // PageSize does not count as default even on a bar whose page was not set, so a stream carries
    // it explicitly.
    EXPECT_FALSE(IsDefaultPropValue(bar, GetPropInfo(bar, u"PageSize")));
}

TEST_F(ScrollBarControl, ScrollMessagesStepThePosition) {
    bar->SetLargeChange(10);
    // The steps build on one another: 0 + 1 = 1, + 10 = 11, - 1 = 10, then the end at 100, - 10 =
    // 90, then the start at 0.
    const std::pair<WORD, Integer> steps[] = {
        {SB_LINEDOWN, 1}, {SB_PAGEDOWN, 11}, {SB_LINEUP, 10}, {SB_BOTTOM, 100}, {SB_PAGEUP, 90}, {SB_TOP, 0},
    };
    for (auto [code, expected] : steps) {
        bar->Perform(CN_VSCROLL, code);
        EXPECT_EQ(bar->Position(), expected) << code;
    }
    // The bar is horizontal, yet it took the vertical messages above; both messages lead to the
    // same steps whatever the kind.
    bar->Perform(CN_HSCROLL, SB_LINEDOWN);
    EXPECT_EQ(bar->Position(), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"1:1", "3:11", "0:10", "7:100", "2:90", "6:0", "1:1"}));
}

TEST_F(ScrollBarControl, EraseIsAnsweredWithoutPainting) {
    TPainterSurface surface(8, 8, clFuchsia);
    // The answer 1 tells Windows that the background is dealt with. All 8 * 8 = 64 pixels of the
    // surface keep their colour, so nothing was drawn into the given context.
    EXPECT_EQ(SendMessage(bar->Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(surface.bitmap.Canvas()->Handle()), 0),
              1);
    EXPECT_EQ(surface.Count(clFuchsia), 64);
}

// Two values are kept apart here: Ctl3D() is what the program set, WindowCtl3D() is what the
// window shows. A skin suppresses the second and must not lose the first.
TEST_F(ScrollBarControl, ASkinKeepsCtl3DReadingTrueWhileTheWindowShowsNoFrame) {
    ASSERT_TRUE(bar->Ctl3D());
    ASSERT_TRUE(bar->WindowCtl3D());
    bar->LookAndFeel()->SetSkinName(u"Flat");
    ASSERT_NE(bar->LookAndFeel()->SkinPainter(), nullptr);
    EXPECT_TRUE(bar->Ctl3D());
    EXPECT_FALSE(bar->WindowCtl3D());
    // Setting the property under a skin is remembered and ends the link to the parent, but it must
    // not bring the frame back while the skin is active.
    bar->SetCtl3D(true);
    EXPECT_TRUE(bar->Ctl3D());
    EXPECT_FALSE(bar->WindowCtl3D());
    EXPECT_FALSE(bar->ParentCtl3D());
    bar->LookAndFeel()->SetSkinName(u"");
    EXPECT_EQ(bar->LookAndFeel()->SkinPainter(), nullptr);
    EXPECT_TRUE(bar->Ctl3D());
    EXPECT_TRUE(bar->WindowCtl3D());

    // The same round with false shows that the end of a skin restores the value that was set, and
    // does not simply switch the frame on.
    bar->SetCtl3D(false);
    EXPECT_FALSE(bar->Ctl3D());
    bar->LookAndFeel()->SetSkinName(u"UltraFlat");
    EXPECT_FALSE(bar->Ctl3D());
    bar->LookAndFeel()->SetSkinName(u"");
    EXPECT_FALSE(bar->WindowCtl3D());
}

TEST_F(ScrollBarControl, MessagesReachTheHelper) {
    bar->SetEnabled(false);
    EXPECT_FALSE(bar->Helper()->Enabled());
    // A disabled bar has no thumb. Its width returns to 16 below without an explicit layout call,
    // so the control recalculates when the message arrives.
    EXPECT_EQ(bar->Helper()->ViewInfo()->PartBounds(sbpThumbnail).Width(), 0);
    bar->SetEnabled(true);
    EXPECT_TRUE(bar->Helper()->Enabled());
    EXPECT_EQ(bar->Helper()->ViewInfo()->PartBounds(sbpThumbnail).Width(), 16);

    bar->SetVisible(false);
    EXPECT_FALSE(bar->Helper()->Visible());
    bar->SetVisible(true);
    EXPECT_TRUE(bar->Helper()->Visible());

    std::vector<std::string> events;
    bar->SetOnMouseEnter([&](TObject* Sender) { events.push_back(Sender == bar ? "enter bar" : "enter other"); });
    bar->SetOnMouseLeave([&](TObject* Sender) { events.push_back(Sender == bar ? "leave bar" : "leave other"); });
    bar->Perform(CM_MOUSEENTER, 0, 0);
    // The message can carry the control it concerns. An empty parameter or the bar itself raises
    // the event; this one names the form and must be ignored.
    bar->Perform(CM_MOUSEENTER, 0, reinterpret_cast<LPARAM>(static_cast<TControl*>(form)));
    // The cast to TControl* comes first because the receiver reads the parameter as that type, and
    // with several base classes the address can differ from that of the derived object.
    bar->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(static_cast<TControl*>(bar)));
    EXPECT_EQ(events, (std::vector<std::string>{"enter bar", "leave bar"}));

    EXPECT_EQ(bar->Perform(WM_GESTURENOTIFY), 1);
}

TEST_F(ScrollBarControl, SystemColourChangesRepaintThePageAreaPatterns) {
    TBitmap* pattern = cxLookAndFeelPainterPagePattern(0);
    ASSERT_NE(pattern, nullptr);
    for (UINT message : {CM_SYSCOLORCHANGE, CN_CTLCOLORSCROLLBAR}) {
        // Each message gets its own colour, so the second cannot pass on what the first one
        // painted.
        const COLORREF face = message == CM_SYSCOLORCHANGE ? RGB(10, 200, 30) : RGB(40, 50, 220);
        {
            // The changed system colours last for this block. Once they are back, the patterns
            // still hold the test colour, which is why they are repainted after it.
            TSysColorsScope colours({{COLOR_BTNFACE, face}});
            bar->Perform(message);
            EXPECT_EQ(COLORREF(GetPixel(pattern->Canvas()->Handle(), 0, 0)), face) << message;
        }
        RepaintPagePatterns();
    }
}

// The waits stop one millisecond short of each deadline and then cross it, which fixes the first
// delay at 400 and the following ones at 60.
TEST_F(ScrollBarControl, HoldingAnArrowRepeatsAfter400ThenEvery60WhileThePointerStaysOnIt) {
    const TPoint arrow = Middle(sbpLineDown);
    Press(arrow);
    EXPECT_EQ(bar->Position(), 1);
    // The press takes the mouse capture, so the bar also hears about moves and the release outside
    // its window.
    EXPECT_EQ(GetCapture(), bar->Handle());
    Wait(399);
    EXPECT_EQ(bar->Position(), 1);
    Wait(1);
    EXPECT_EQ(bar->Position(), 2);
    Wait(59);
    EXPECT_EQ(bar->Position(), 2);
    Wait(1);
    EXPECT_EQ(bar->Position(), 3);
    Wait(60);
    EXPECT_EQ(bar->Position(), 4);

    // Off the arrow the repeat pauses; back on it, it resumes at the fast pace.
    MoveTo(Middle(sbpPageDown));
    Wait(300);
    EXPECT_EQ(bar->Position(), 4);
    MoveTo(arrow);
    // Sixty milliseconds are enough after the return; starting over with the first delay of 400
    // would leave the position at 4.
    Wait(60);
    EXPECT_EQ(bar->Position(), 5);
    Release(arrow);
    Wait(300);
    EXPECT_EQ(bar->Position(), 5);
    EXPECT_EQ(bar->Helper()->ViewInfo()->PressedPart(), sbpNone);
    // The release ends the press, but the pointer is still over the arrow, so the arrow stays hot.
    EXPECT_EQ(bar->Helper()->ViewInfo()->HotPart(), sbpLineDown);
    EXPECT_EQ(log.back(), "8:5");
}

TEST_F(ScrollBarControl, APageRepeatStopsWhenTheThumbReachesThePointer) {
    bar->SetLargeChange(10);
    // The thumb starts at 16 + 73 * position / 100 and is 16 wide. At 30 it covers 38 to 54, still
    // short of x 60; at 40 it covers 45 to 61 and the pointer is on it, so the paging ends there.
    Press(Point(60, 8));
    Wait(400);
    // Ten separate waits give each repeat its own round of messages, and far more of them than the
    // thumb needs to arrive.
    for (Integer i = 0; i < 10; ++i) Wait(60);
    // The thumb now covers the pointer: the page part moved away from under it.
    const Integer stopped = bar->Position();
    EXPECT_GT(stopped, 0);
    EXPECT_LT(stopped, 100);
    EXPECT_FALSE(bar->Helper()->Controller()->Timer()->Enabled());
    Wait(600);
    EXPECT_EQ(bar->Position(), stopped);
    Release(Point(60, 8));
}

TEST_F(ScrollBarControl, LosingTheCaptureEndsTheRepeat) {
    Press(Middle(sbpLineDown));
    // The button is still down here. The loss of the capture alone has to end the press, since the
    // release might go to another window.
    ReleaseCapture();
    Wait(400);
    EXPECT_EQ(bar->Position(), 1);
    EXPECT_EQ(bar->Helper()->ViewInfo()->PressedPart(), sbpNone);
    EXPECT_FALSE(bar->Helper()->Controller()->Timer()->Enabled());
}

// A drag keeps its starting position until the release. Straying too far shows that position
// again, and coming back within reach resumes the drag without a new press.
TEST_F(ScrollBarControl, ADragFarAcrossTheBarSnapsBackAndResumesWhenThePointerReturns) {
    bar->SetBounds(0, 120, 121, 16);
    Application->ProcessMessages();
    const TPoint thumb = Middle(sbpThumbnail);  // x 24 on a 89-pixel track, 73 of them free
    Press(thumb);
    MoveTo(Point(thumb.X + 36, thumb.Y));
    const Integer dragged = bar->Position();
    EXPECT_EQ(dragged, 49);  // 100 * 36 / 73
    EXPECT_EQ(bar->Helper()->ViewInfo()->PartBounds(sbpThumbnail).Left, 52);

    // The bar ends at y 16 and the pointer is at 8 + 8 + 137 = 153, which is 137 pixels below it
    // and too far. At 130 pixels below, the drag holds again.
    MoveTo(Point(thumb.X + 36, thumb.Y + 8 + 137));
    EXPECT_EQ(bar->Position(), 0);
    EXPECT_EQ(bar->Helper()->ViewInfo()->PartBounds(sbpThumbnail).Left, 16);
    MoveTo(Point(thumb.X + 36, thumb.Y + 8 + 130));
    EXPECT_EQ(bar->Position(), 49);

    // Beyond the ends along the bar the thumb stops at the arrows.
    MoveTo(Point(thumb.X + 500, thumb.Y));
    EXPECT_EQ(bar->Position(), 0);  // more than 34 pixels past the end: snapped back again
    // x is 24 + 120 = 144, only 23 pixels past the end at 121, so the drag stays valid and the
    // thumb is held against the arrow at 105.
    MoveTo(Point(thumb.X + 120, thumb.Y));
    EXPECT_EQ(bar->Position(), 100);
    EXPECT_EQ(bar->Helper()->ViewInfo()->PartBounds(sbpThumbnail).Right, 105);
    Release(Point(thumb.X + 120, thumb.Y));
    EXPECT_EQ(bar->Position(), 100);
    ASSERT_GE(log.size(), 2u);
    // The release reports the final position first and the end of scrolling after it, both with
    // 100.
    EXPECT_EQ(log[log.size() - 2], "4:100");
    EXPECT_EQ(log.back(), "8:100");
}

TEST_F(ScrollBarControl, UnlimitedTrackingNeverSnapsBack) {
    bar->SetUnlimitedTracking(true);
    const TPoint thumb = Middle(sbpThumbnail);
    Press(thumb);
    MoveTo(Point(thumb.X + 36, thumb.Y));
    MoveTo(Point(thumb.X + 40, thumb.Y + 400));
    // 100 * 40 / 73 = 54.8 is rounded to 55. The pointer is 400 pixels below its start, where a
    // limited drag would have gone back to 0.
    EXPECT_EQ(bar->Position(), 55);
    Release(Point(thumb.X + 40, thumb.Y + 400));
    EXPECT_EQ(bar->Position(), 55);
}

// Bars of every built-in look, enabled and disabled, with a pressed arrow, against a reference.
TEST(ScrollBarLook, EveryBuiltInLookAgainstTheReference) {
    std::unique_ptr<TForm> form(new TForm(nullptr));
    form->SetBorderStyle(bsNone);
    form->SetColor(clWhite);
    const TcxLookAndFeelKind kinds[] = {lfStandard, lfFlat, lfUltraFlat, lfOffice11};
    // The names are matched to the kinds above by index, so both lists must keep the same order.
    const char* const kindNames[] = {"standard", "flat", "ultraflat", "office11"};
    // Each look has a column 150 pixels wide; the form is four columns across, and a bar of 121
    // starts 4 pixels into its column.
    form->SetBounds(50, 50, 4 * 150, 150);
    std::vector<TReferenceSheetCell> cells;
    for (Integer k = 0; k < 4; ++k) {
        const Integer left = k * 150 + 4;
        auto add = [&](const std::string& name, TRect bounds, TScrollBarKind kind, bool enabled, Integer position,
                       Integer page, TcxScrollBarPart pressed) {
            auto* bar = new TcxScrollBar(form.get());
            bar->SetParent(form.get());
            bar->LookAndFeel()->SetKind(kinds[k]);
            bar->SetKind(kind);
            bar->SetBoundsRect(bounds);
            bar->SetScrollParams(0, 100, position, page);
            bar->SetEnabled(enabled);
            // The states are set directly in the view info, without a press, so no timer runs and
            // no position moves. It comes after SetEnabled, since disabling a bar ends its press.
            bar->Helper()->ViewInfo()->SetHotPart(pressed);
            bar->Helper()->ViewInfo()->SetPressedPart(pressed);
            cells.push_back({std::string(kindNames[k]) + " " + name, bounds, false});
        };
        add("page", Bounds(left, 4, 121, 16), sbHorizontal, true, 30, 20, sbpNone);
        add("disabled", Bounds(left, 24, 121, 16), sbHorizontal, false, 30, 20, sbpNone);
        add("pressed line-down", Bounds(left, 44, 121, 16), sbHorizontal, true, 70, 0, sbpLineDown);
        add("pressed page-up", Bounds(left, 64, 121, 16), sbHorizontal, true, 70, 10, sbpPageUp);
        add("vertical", Bounds(left, 84, 16, 60), sbVertical, true, 50, 0, sbpNone);
        add("vertical hot thumb", Bounds(left + 30, 84, 16, 60), sbVertical, true, 0, 50, sbpThumbnail);
    }
    form->Show();
    Application->ProcessMessages();
    HBITMAP image = CaptureWindow(form->Handle());
    EXPECT_TRUE(SheetMatchesReference(image, cells, "scrollbars", "controls/lookandfeel/references/scrollbars.png"));
    // The captured bitmap belongs to the test and is not freed by the comparison.
    DeleteObject(image);
}

// A form whose methods handle its scroll bar's events, for the form stream.
class TBarEventsForm : public TForm {
    QV_CLASS(TBarEventsForm, TForm)
    explicit TBarEventsForm(TComponent* AOwner) : TForm(AOwner) {}

    // These handlers stay empty because the test compares which method an event is bound to and
    // never calls it. Their parameters still have to match the event types they are published
    // under.
    void BarChange(TObject*) {}
    void BarScroll(TObject*, WORD, Integer&) {}
    void BarDragDrop(TObject*, TObject*, Integer, Integer) {}
    void BarDragOver(TObject*, TObject*, Integer, Integer, TDragState, bool&) {}
    void BarEndDrag(TObject*, TObject*, Integer, Integer) {}
    void BarStartDock(TObject*, TDragDockObject*&) {}
    void BarStartDrag(TObject*, TDragObject*&) {}
    void BarWheel(TObject*, TShiftState, Integer, TPoint, bool&) {}
    void BarWheelUpDown(TObject*, TShiftState, TPoint, bool&) {}
};

// The initialiser of this constant runs before main, so the names are registered when the first
// test looks one up.
const bool barEventsMethods = PublishMethods(TBarEventsForm::StaticClass(), {
    PublishedMethod<TNotifyEvent>(u"BarChange", &TBarEventsForm::BarChange),
    PublishedMethod<TScrollEvent>(u"BarScroll", &TBarEventsForm::BarScroll),
    PublishedMethod<TDragDropEvent>(u"BarDragDrop", &TBarEventsForm::BarDragDrop),
    PublishedMethod<TDragOverEvent>(u"BarDragOver", &TBarEventsForm::BarDragOver),
    PublishedMethod<TEndDragEvent>(u"BarEndDrag", &TBarEventsForm::BarEndDrag),
    PublishedMethod<TStartDockEvent>(u"BarStartDock", &TBarEventsForm::BarStartDock),
    PublishedMethod<TStartDragEvent>(u"BarStartDrag", &TBarEventsForm::BarStartDrag),
    PublishedMethod<TMouseWheelEvent>(u"BarWheel", &TBarEventsForm::BarWheel),
    PublishedMethod<TMouseWheelUpDownEvent>(u"BarWheelUpDown", &TBarEventsForm::BarWheelUpDown),
});

TEST(ScrollBarStream, ItsDragDockAndWheelEventsRoundTripWithTheForm) {
    RegisterClass(TcxScrollBar::StaticClass());  // as a program that streams the form does
    TBarEventsForm written(nullptr);
    written.SetName(u"Written");
    auto* bar = new TcxScrollBar(&written);
    // The name is what the test finds the bar by in the form that was read.
    bar->SetName(u"Bar");
    bar->SetParent(&written);
    bar->SetOnChange(MethodOf<TNotifyEvent>(&written, u"BarChange"));
    bar->SetOnScroll(MethodOf<TScrollEvent>(&written, u"BarScroll"));
    bar->SetOnDragDrop(MethodOf<TDragDropEvent>(&written, u"BarDragDrop"));
    bar->SetOnDragOver(MethodOf<TDragOverEvent>(&written, u"BarDragOver"));
    // OnEndDock and OnEndDrag share one handler, as the two wheel directions do below, so the
    // stream must keep two events that name the same method.
    bar->SetOnEndDock(MethodOf<TEndDragEvent>(&written, u"BarEndDrag"));
    bar->SetOnEndDrag(MethodOf<TEndDragEvent>(&written, u"BarEndDrag"));
    bar->SetOnStartDock(MethodOf<TStartDockEvent>(&written, u"BarStartDock"));
    bar->SetOnStartDrag(MethodOf<TStartDragEvent>(&written, u"BarStartDrag"));
    bar->SetOnMouseWheel(MethodOf<TMouseWheelEvent>(&written, u"BarWheel"));
    bar->SetOnMouseWheelDown(MethodOf<TMouseWheelUpDownEvent>(&written, u"BarWheelUpDown"));
    bar->SetOnMouseWheelUp(MethodOf<TMouseWheelUpDownEvent>(&written, u"BarWheelUpDown"));
    TMemoryStream stream;
    WriteComponentToStream(stream, &written);

    // The stream is read into a second form while the first still exists, so a handler bound to
    // the wrong instance can be told apart.
    TBarEventsForm read(nullptr);
    stream.SetPosition(0);
    ReadComponentFromStream(stream, &read);
    // The cast gives null both when there is no such component and when it has another class, and
    // the next line stops the test in either case.
    auto* copy = dynamic_cast<TcxScrollBar*>(read.FindComponent(u"Bar"));
    ASSERT_NE(copy, nullptr);
    const struct {
        const char* event;
        TMethod read;
        const char16_t* handler;
    } cases[] = {
        {"OnChange", MethodOfEvent(copy->OnChange()), u"BarChange"},
        {"OnScroll", MethodOfEvent(copy->OnScroll()), u"BarScroll"},
        {"OnDragDrop", MethodOfEvent(copy->OnDragDrop()), u"BarDragDrop"},
        {"OnDragOver", MethodOfEvent(copy->OnDragOver()), u"BarDragOver"},
        {"OnEndDock", MethodOfEvent(copy->OnEndDock()), u"BarEndDrag"},
        {"OnEndDrag", MethodOfEvent(copy->OnEndDrag()), u"BarEndDrag"},
        {"OnStartDock", MethodOfEvent(copy->OnStartDock()), u"BarStartDock"},
        {"OnStartDrag", MethodOfEvent(copy->OnStartDrag()), u"BarStartDrag"},
        {"OnMouseWheel", MethodOfEvent(copy->OnMouseWheel()), u"BarWheel"},
        {"OnMouseWheelDown", MethodOfEvent(copy->OnMouseWheelDown()), u"BarWheelUpDown"},
        {"OnMouseWheelUp", MethodOfEvent(copy->OnMouseWheelUp()), u"BarWheelUpDown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        // Both halves are compared: the method must have the right name and must belong to the
        // form that was read, not to the one that was written.
        EXPECT_EQ(c.read, (TMethod{&read, String(c.handler)}));
    }
}

// A wheel turn goes to OnMouseWheel first; one it leaves unhandled goes to the event of its
// direction.
TEST_F(ScrollBarControl, AWheelTurnOnMouseWheelLeavesGoesToTheEventOfItsDirection) {
    // In the first two rows OnMouseWheel declines, so the event of the direction follows. In the
    // last two it handles the turn and nothing else may be called.
    const struct {
        short delta;
        bool wheelHandles;
        const char* expected;
    } cases[] = {
        {-WHEEL_DELTA, false, "wheel down "},
        {WHEEL_DELTA, false, "wheel up "},
        {-WHEEL_DELTA, true, "wheel "},
        {WHEEL_DELTA, true, "wheel "},
    };
    for (const auto& c : cases) {
        std::string seen;
        bar->SetOnMouseWheel([&](TObject*, TShiftState, Integer, TPoint, bool& Handled) {
            seen += "wheel ";
            Handled = c.wheelHandles;
        });
        bar->SetOnMouseWheelDown([&](TObject*, TShiftState, TPoint, bool& Handled) {
            seen += "down ";
            Handled = true;
        });
        bar->SetOnMouseWheelUp([&](TObject*, TShiftState, TPoint, bool& Handled) {
            seen += "up ";
            Handled = true;
        });
        // The turn travels in the high word; WORD() keeps the bits of a negative delta, so -120 is
        // sent as 65416. A wheel message gives its point in screen coordinates, and (150,150) lies
        // within the form placed at (100,100).
        const LRESULT answer = SendMessage(bar->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(c.delta)), MAKELPARAM(150, 150));
        SCOPED_TRACE(c.delta);
        EXPECT_EQ(seen, c.expected);
        // In each row one of the handlers accepts the turn, so the answer is the same whichever of
        // them did.
        EXPECT_EQ(answer, 1);
    }
}

}  // namespace
