// The edit view info: hit tests and part bounds, hints cut at the bar, the error kinds and
// their icons, no re-entry into button painting, and repainting only the border ring when
// only the border colour changed.

#include "controls/editors/cxEdit.h"
#include "platform/win/Paint.h"
#include "platform/win/Region.h"
#include "tests/controls/editors/TestEditor.h"
#include "tests/controls/lookandfeel/ControlsTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Border (0, 0, 100, 20) less one pixel, an error icon at the left and a button overlapping it.
class cxEditViewInfoTest : public ::testing::Test {
protected:
    // The geometry is written in directly and no Calculate runs, so these tests depend on nothing
    // but the values below. Button 0 covers 15 to 30 and the icon area 0 to 19, which makes x = 15
    // to 18 belong to both.
    cxEditViewInfoTest() {
        viewInfo.Bounds = TRect{0, 0, 100, 20};
        viewInfo.BorderRect = TRect{1, 1, 99, 19};
        viewInfo.SetErrorBounds(TRect{0, 0, 19, 20});
        viewInfo.SetButtonCount(2);
        viewInfo.Buttons(0)->Bounds = TRect{15, 1, 30, 19};
        viewInfo.Buttons(0)->Data.LeftAlignment = true;
        // Rightmost on the left button and Leftmost on the right one mark the buttons that face
        // the text; their inner edges, 30 and 80, are the limits expected for the edit area.
        viewInfo.Buttons(0)->Data.Rightmost = true;
        viewInfo.Buttons(0)->Data.Hint = u"Open|Opens the file";
        viewInfo.Buttons(1)->Bounds = TRect{80, 1, 99, 19};
        viewInfo.Buttons(1)->Data.Leftmost = true;
        viewInfo.ErrorData()->SetErrorType(eetError);
        viewInfo.ErrorData()->SetErrorText(u"Wrong|Long explanation");
    }
    TcxCustomEditViewInfo viewInfo;
};

// The answer is either a button index or one of the ecp constants, so one Integer covers both.
// Right and bottom edges are exclusive: y = 19 is already outside a border rectangle that ends at
// 19.
TEST_F(cxEditViewInfoTest, HitTestsAnswerButtonsFirstThenIconThenEditArea) {
    struct THitCase {
        TPoint point;
        Integer part;
    };
    const THitCase cases[] = {
        {{16, 5}, 0},              // a button over the icon area
        {{5, 5}, ecpErrorIcon},    // the icon
        {{50, 5}, ecpEditArea},    // inside the border
        {{85, 5}, 1},              // the right button
        {{50, 19}, ecpNone},       // on the border ring, outside the icon
        {{120, 5}, ecpNone},       // outside
    };
    for (const THitCase& c : cases) EXPECT_EQ(viewInfo.GetPartAtPoint(c.point), c.part) << c.point.X << "," << c.point.Y;
    // The icon rectangle remains set, but without an error it no longer counts, and the point
    // falls through to the edit area because it is inside the border rectangle.
    viewInfo.ErrorData()->SetErrorType(eetNone);
    EXPECT_EQ(viewInfo.GetPartAtPoint({5, 5}), ecpEditArea);
}

TEST_F(cxEditViewInfoTest, PartBoundsNarrowTheEditAreaToTheText) {
    EXPECT_EQ(viewInfo.GetPartBounds(ecpErrorIcon), (TRect{0, 0, 19, 20}));
    EXPECT_EQ(viewInfo.GetPartBounds(ecpEditArea), (TRect{30, 1, 80, 19}));
    EXPECT_EQ(viewInfo.GetPartBounds(1), (TRect{80, 1, 99, 19}));
    EXPECT_EQ(viewInfo.GetPartBounds(ecpNone), TRect{});
    // An index past the two existing buttons yields an empty rectangle instead of reaching into
    // the list.
    EXPECT_EQ(viewInfo.GetPartBounds(5), TRect{});
}

TEST_F(cxEditViewInfoTest, HintsAreCutAtTheBarAndNoneOutsideTheParts) {
    // Hint points include the origin, so it has to be subtracted: (116, 55) becomes (16, 5), on
    // button 0, and (105, 55) becomes (5, 5), on the icon.
    viewInfo.SetOrigin({100, 50});
    TRect textRect;
    // Starts as true so that the false expected below proves the call wrote it.
    bool multiLine = true;
    String text;
    EXPECT_TRUE(viewInfo.NeedShowHint(nullptr, {116, 55}, textRect, multiLine, text));
    EXPECT_EQ(text, u"Open");
    EXPECT_FALSE(multiLine);
    EXPECT_FALSE(IsRectEmpty(&textRect));
    EXPECT_TRUE(viewInfo.NeedShowHint(nullptr, {105, 55}, textRect, multiLine, text));
    EXPECT_EQ(text, u"Wrong");
    // Local point (50, 19) is on the border ring. The outputs still hold the icon's hint from the
    // call before, so this also shows that a refusal clears the text and the rectangle.
    EXPECT_FALSE(viewInfo.NeedShowHint(nullptr, {150, 69}, textRect, multiLine, text));
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(textRect, TRect{});
    // The edit area has no hint of its own.
    EXPECT_FALSE(viewInfo.NeedShowHint(nullptr, {150, 55}, textRect, multiLine, text));
}

TEST(cxEditValidateInfoTest, ErrorKindsLoadTheirIconOnlyWhenTheKindChanges) {
    TcxEditValidateInfo info;
    EXPECT_FALSE(info.IsError());
    EXPECT_TRUE(info.ErrorIcon()->Empty());
    info.SetErrorType(eetWarning);
    EXPECT_TRUE(info.IsError());
    EXPECT_EQ(info.ErrorIcon()->Width(), 16);
    EXPECT_TRUE(info.ErrorIcon()->Compare(cxEditErrorGlyph(eetWarning)));
    // A custom icon put in after the first load stays through a second set of the same kind.
    TdxSmartImage custom(8, 8, 0xFF00FF00);
    info.SetErrorIcon(&custom);
    info.SetErrorType(eetWarning);
    EXPECT_EQ(info.ErrorIcon()->Width(), 8);
    // A real change of kind does replace the custom icon, and the move on to eetCustom keeps
    // showing the error glyph.
    info.SetErrorType(eetError);
    EXPECT_TRUE(info.ErrorIcon()->Compare(cxEditErrorGlyph(eetError)));
    info.SetErrorType(eetCustom);
    EXPECT_TRUE(info.ErrorIcon()->Compare(cxEditErrorGlyph(eetError)));
    info.SetErrorText(u"text");
    info.Reset();
    EXPECT_EQ(info.ErrorType(), eetNone);
    EXPECT_TRUE(info.ErrorText().empty());
    EXPECT_TRUE(info.ErrorIcon()->Empty());
}

TEST(cxEditValidateInfoTest, TheThreeGlyphsAreOwnSixteenPixelImagesThatDiffer) {
    for (TcxEditErrorType type : {eetError, eetWarning, eetInfo}) {
        // Stops before the size is read through a null pointer; eetNone, checked at the end, is a
        // kind that has no glyph.
        ASSERT_NE(cxEditErrorGlyph(type), nullptr);
        EXPECT_EQ(cxEditErrorGlyph(type)->Size().cx, 16);
        EXPECT_EQ(cxEditErrorGlyph(type)->Size().cy, 16);
    }
    EXPECT_FALSE(cxEditErrorGlyph(eetError)->Compare(cxEditErrorGlyph(eetWarning)));
    EXPECT_FALSE(cxEditErrorGlyph(eetError)->Compare(cxEditErrorGlyph(eetInfo)));
    EXPECT_EQ(cxEditErrorGlyph(eetNone), nullptr);
}

// The handler calls DrawButtons again from inside the drawing of a button. The nested call has to
// return without drawing, otherwise the two would call each other without end; so two buttons give
// a count of 2.
TEST_F(cxEditViewInfoTest, DrawButtonsIsNotReenteredFromAButtonsDrawing) {
    TBitmap bitmap;
    bitmap.SetSize(100, 20);
    TcxCanvas canvas(bitmap.Canvas());
    Integer drawn = 0;
    viewInfo.OnDrawButton = [&](TcxEditButtonViewInfo*, TcxCanvas* ACanvas, bool& AHandled) {
        ++drawn;
        viewInfo.DrawButtons(ACanvas);
        AHandled = true;
    };
    viewInfo.DrawButtons(&canvas);
    EXPECT_EQ(drawn, 2);
    // The flag must be cleared once painting ends, or the second pass would be taken for a nested
    // one and the count would stay at 2 instead of reaching 4.
    EXPECT_FALSE(viewInfo.State().Contains(evsPaintButtons));
    viewInfo.DrawButtons(&canvas);
    EXPECT_EQ(drawn, 4);
}

TEST_F(cxEditViewInfoTest, AssignCopiesTheLookAndTheButtons) {
    viewInfo.BorderColor = clRed;
    viewInfo.PressedButton = 1;
    TcxCustomEditViewInfo copy;
    copy.Assign(&viewInfo);
    EXPECT_EQ(copy.BorderColor, clRed);
    EXPECT_EQ(copy.ButtonCount(), 2);
    EXPECT_EQ(copy.Buttons(1)->Bounds, viewInfo.Buttons(1)->Bounds);
    EXPECT_EQ(copy.PressedButton, 1);
    // Moving the copy shifts its button rectangles too: (80, 1, 99, 19) by (10, 5) gives (90, 6,
    // 109, 24).
    copy.Offset(10, 5);
    EXPECT_EQ(copy.Buttons(1)->Bounds, (TRect{90, 6, 109, 24}));
}

// ---- Repainting on a window

class cxEditViewInfoRepaintTest : public TControlsFormTest {
protected:
    // Passing FALSE asks for no background erase, and reading does not validate anything. With
    // nothing to update, the rectangle comes back all zeros.
    TRect UpdateBounds(TWinControl* AControl) {
        TRect R{};
        GetUpdateRect(AControl->Handle(), &R, FALSE);
        return R;
    }
    // Tests the exact region, because the bounding rectangle of a ring also covers its untouched
    // middle. GetUpdateRgn fills a region that must already exist, and this copy belongs to the
    // caller, so it is deleted before returning.
    bool IsInUpdate(TWinControl* AControl, TPoint P) {
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        GetUpdateRgn(AControl->Handle(), region, FALSE);
        const bool inside = PtInRegion(region, P.X, P.Y);
        DeleteObject(region);
        return inside;
    }
};

TEST_F(cxEditViewInfoRepaintTest, ABorderColourChangeInvalidatesOnlyTheRing) {
    auto* edit = Child<TTestEdit>(form, Bounds(10, 10, 120, 24));
    edit->Style()->SetBorderStyle(cbsSingle);
    ShowForm();
    Pump();
    // Clears whatever is still pending after the first paint, so that later checks see only what
    // Repaint invalidates.
    ValidateRect(edit->Handle(), nullptr);
    TcxCustomEditViewInfo old;
    // Repaint compares the current state with an earlier one; the copy plays that earlier state
    // and is altered, leaving the editor's own view info as it is.
    old.Assign(edit->ViewInfo());
    old.BorderColor = clLime;
    EXPECT_TRUE(edit->ViewInfo()->Repaint(edit, &old));
    const TRect border = edit->ViewInfo()->BorderRect;
    EXPECT_TRUE(IsInUpdate(edit, {0, 0}));
    // BorderRect.Right is exclusive, so this is the first column of the ring to the right of the
    // inner area.
    EXPECT_TRUE(IsInUpdate(edit, {border.Right, 10}));
    EXPECT_FALSE(IsInUpdate(edit, {border.Left + 5, border.Top + 5}));
    ValidateRect(edit->Handle(), nullptr);
    // Nothing changed: nothing invalidated.
    old.Assign(edit->ViewInfo());
    EXPECT_FALSE(edit->ViewInfo()->Repaint(edit, &old));
    EXPECT_EQ(UpdateBounds(edit), TRect{});
    // A different background repaints the whole editor.
    old.SetBackgroundColor(clLime);
    EXPECT_TRUE(edit->ViewInfo()->Repaint(edit, &old));
    EXPECT_TRUE(IsInUpdate(edit, {border.Left + 5, border.Top + 5}));
}

}  // namespace
