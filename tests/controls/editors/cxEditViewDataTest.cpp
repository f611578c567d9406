// The edit view data: the error-icon area with and without an editor, the button layout
// (order, stretching, hiding), button states under a held mouse button, size constraints,
// and the button and popup border styles chosen for each border style and look.

#include "controls/editors/cxEdit.h"
#include "tests/controls/editors/TestEditor.h"
#include "tests/controls/lookandfeel/ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Drives the edit view data without a window: properties and a style are filled in by hand, a view
// data object is created from them, and its Calculate writes the layout into a view info that the
// expectations read. The style has neither a border nor a transparent border, so expected
// rectangles start straight from the bounds passed in. Properties, style and view info live as
// long as one test, so what one calculation or table row leaves behind is still there for the
// next. Some tests skip the calculation and ask the view data directly for a resolved style,
// offsets or constraints. The form tests at the end use a real editor, where validation, refreshes
// and mouse messages bring the view info up to date.
class cxEditViewDataTest : public ::testing::Test {
protected:
    cxEditViewDataTest() : properties(nullptr), style(nullptr, false) {
        style.SetBorderStyle(cbsNone);
        style.SetTransparentBorder(false);
    }
    // The button stays in the properties' collection; the returned pointer is for further setup
    // and must not be used after the collection is cleared.
    TcxEditButton* AddButton(Integer AWidth, bool ALeft = false) {
        TcxEditButton* button = properties.Buttons()->Add();
        button->SetWidth(AWidth);
        button->SetLeftAlignment(ALeft);
        return button;
    }
    // CreateViewData hands back a raw pointer that the caller has to delete, hence the unique_ptr.
    // The object is given the address of the fixture's style, so it must not outlive the fixture.
    std::unique_ptr<TcxCustomEditViewData> ViewData(bool AInplace = false) {
        return std::unique_ptr<TcxCustomEditViewData>(properties.CreateViewData(&style, AInplace));
    }
    // The default point (-1, -1) lies outside bounds that start at (0, 0), so a call without a
    // point computes an editor the mouse is not over. All calls write into the one viewInfo
    // member.
    void Calculate(TcxCustomEditViewData* AViewData, TRect ABounds, TPoint P = {-1, -1},
                   TcxMouseButton AButton = cxmbNone, TShiftState AShift = {}, bool AMouse = false) {
        AViewData->Calculate(&canvas, ABounds, P, AButton, AShift, &viewInfo, AMouse);
    }

    TcxCustomEditProperties properties;
    TcxCustomEditStyle style;
    TcxCustomEditViewInfo viewInfo;
    TcxScreenCanvas canvas;
};

TEST_F(cxEditViewDataTest, ButtonLayoutTable) {
    struct TLayoutCase {
        const char* name;
        std::vector<Integer> widths;
        TcxEditButtonsViewStyle viewStyle;
        // Expected rectangles stand in collection order, the order in which Buttons(i) is read,
        // not in the order of layout.
        std::vector<TRect> bounds;
    };
    const TLayoutCase cases[] = {
        // The last button of the collection is laid out first, at the right edge.
        {"two right-aligned", {15, 20}, bvsNormal, {{65, 0, 80, 24}, {80, 0, 100, 24}}},
        // 30 free pixels over widths 10 and 20: the second (visited first) takes 20, the first the rest.
        {"buttons only", {10, 20}, bvsButtonsOnly, {{0, 0, 20, 24}, {20, 0, 60, 24}}},
    };
    for (const TLayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The collection is shared by the rows, so the buttons of the previous row have to go
        // first.
        properties.Buttons()->Clear();
        for (Integer width : c.widths) AddButton(width);
        properties.SetButtonsViewStyle(c.viewStyle);
        auto viewData = ViewData();
        // A width of 60 leaves 60 - (10 + 20) = 30 free pixels to share out in the stretching row;
        // the normal row needs no exact fit and uses 100.
        const Integer right = c.viewStyle == bvsButtonsOnly ? 60 : 100;
        Calculate(viewData.get(), TRect{0, 0, right, 24});
        // Stops on a wrong count, because the loop below indexes the expected bounds by button
        // number.
        ASSERT_EQ(viewInfo.ButtonCount(), Integer(c.bounds.size()));
        for (Integer i = 0; i < viewInfo.ButtonCount(); ++i) EXPECT_EQ(viewInfo.Buttons(i)->Bounds, c.bounds[i]) << i;
    }
}

TEST_F(cxEditViewDataTest, ButtonsOnlyStretchingPushesTheButtonsOfTheSameSide) {
    AddButton(10, true);
    AddButton(10, true);
    properties.SetButtonsViewStyle(bvsButtonsOnly);
    auto viewData = ViewData();
    Calculate(viewData.get(), TRect{0, 0, 40, 20});
    // Laid out from the last: the second button takes the left edge. Both stretchable and 10
    // wide, each takes half of the 20 free pixels, and the grown second one pushes the first.
    EXPECT_EQ(viewInfo.Buttons(1)->Bounds, (TRect{0, 0, 20, 20}));
    EXPECT_EQ(viewInfo.Buttons(0)->Bounds, (TRect{20, 0, 40, 20}));
    // Buttons-only mode leaves no button left-aligned afterwards.
    EXPECT_FALSE(viewInfo.Buttons(0)->Data.LeftAlignment);
}

// Leftmost and Rightmost are counted within one side, not across the editor. Button 0 is alone on
// the left at 0 to 10 and so carries both flags; buttons 1 and 2 share the right side at 80 to 90
// and 90 to 100, and each marks one end of it.
TEST_F(cxEditViewDataTest, EdgeFlagsMarkTheOuterButtonsOfEachSide) {
    AddButton(10, true);
    AddButton(10);
    AddButton(10);
    auto viewData = ViewData();
    Calculate(viewData.get(), TRect{0, 0, 100, 20});
    EXPECT_TRUE(viewInfo.Buttons(0)->Data.Leftmost);
    EXPECT_TRUE(viewInfo.Buttons(0)->Data.Rightmost);
    EXPECT_TRUE(viewInfo.Buttons(1)->Data.Leftmost);
    EXPECT_FALSE(viewInfo.Buttons(1)->Data.Rightmost);
    EXPECT_TRUE(viewInfo.Buttons(2)->Data.Rightmost);
    // The client area lies between the two groups.
    EXPECT_EQ(viewInfo.ClientRect, (TRect{10, 0, 80, 20}));
    EXPECT_EQ(viewInfo.GetPartBounds(ecpEditArea), (TRect{10, 0, 80, 20}));
}

// Hiding works through the count: hidden buttons are left out of the view info altogether, so
// ButtonCount is 0 rather than 2. For ebtHideInactive only focus brings them back, and being hot
// is not enough; for ebtHideUnselected being hot suffices.
TEST_F(cxEditViewDataTest, HiddenButtonTransparenciesShowNoButtonsUntilTheEditorIsActiveOrHot) {
    struct TTransparencyCase {
        TcxEditButtonTransparency transparency;
        bool focused, hot;
        Integer count;
    };
    const TTransparencyCase cases[] = {
        {ebtHideInactive, false, false, 0}, {ebtHideInactive, false, true, 0}, {ebtHideInactive, true, false, 2},
        {ebtHideUnselected, false, false, 0}, {ebtHideUnselected, false, true, 2}, {ebtNone, false, false, 2},
    };
    AddButton(10);
    AddButton(10);
    for (const TTransparencyCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.transparency << " focused " << c.focused << " hot " << c.hot);
        style.SetButtonTransparency(c.transparency);
        auto viewData = ViewData();
        // Focus is a plain input of the calculation here, since no editor exists to supply it; it
        // has to be set before Calculate.
        viewData->Focused = c.focused;
        // The hot point (50, 10) is over the body of the editor, away from the buttons at 80 to
        // 100: it is the editor being hot that matters, not a button.
        Calculate(viewData.get(), TRect{0, 0, 100, 20}, c.hot ? TPoint{50, 10} : TPoint{-1, -1});
        EXPECT_EQ(viewInfo.ButtonCount(), c.count);
    }
}

// The button occupies 80 to 100, so x = 90 and x = 88 are on it and x = 10 is off it. The steps
// form one sequence on the same view info, each starting from the result of the one before, so
// they cannot be reordered freely.
TEST_F(cxEditViewDataTest, StatesOfAButtonUnderTheMouse) {
    AddButton(20);
    auto viewData = ViewData();
    const TRect bounds{0, 0, 100, 20};
    Calculate(viewData.get(), bounds, {90, 10});
    EXPECT_EQ(viewInfo.Buttons(0)->Data.State, ebsSelected);
    EXPECT_EQ(viewInfo.SelectedButton, 0);
    Calculate(viewData.get(), bounds, {90, 10}, cxmbLeft, {ssLeft}, true);
    EXPECT_EQ(viewInfo.Buttons(0)->Data.State, ebsPressed);
    EXPECT_EQ(viewInfo.PressedButton, 0);
    EXPECT_TRUE(viewInfo.IsButtonReallyPressed);
    // Held on the button without a new press: still pressed.
    Calculate(viewData.get(), bounds, {88, 10}, cxmbNone, {ssLeft}, true);
    EXPECT_EQ(viewInfo.Buttons(0)->Data.State, ebsPressed);
    Calculate(viewData.get(), bounds, {10, 10}, cxmbNone, {ssLeft}, true);
    EXPECT_EQ(viewInfo.Buttons(0)->Data.State, ebsNormal);
    // A disabled editor overrides the mouse: the same point that gave ebsSelected at the start now
    // gives ebsDisabled.
    viewData->Enabled = false;
    Calculate(viewData.get(), bounds, {90, 10});
    EXPECT_EQ(viewInfo.Buttons(0)->Data.State, ebsDisabled);
}

TEST_F(cxEditViewDataTest, ErrorIconAreaWithoutAnEditorStartsAPixelIn) {
    properties.SetValidationOptions({evoShowErrorIcon});
    auto viewData = ViewData();
    // With no editor to validate a value, the error kind is put into the view info by hand.
    viewInfo.ErrorData()->SetErrorType(eetError);
    Calculate(viewData.get(), TRect{0, 0, 100, 20});
    // The icon area is 19 pixels wide, from 1 to 20, and the editor begins where it ends. With an
    // editor attached the same width starts at 0, as the form test below shows.
    EXPECT_EQ(viewInfo.ErrorBounds(), (TRect{1, 0, 20, 20}));
    EXPECT_EQ(viewInfo.EditorBounds().Left, 20);
    // The error kind is still eetError here, so the missing option alone is what removes the area
    // and gives the editor its full width back.
    properties.SetValidationOptions({});
    Calculate(viewData.get(), TRect{0, 0, 100, 20});
    EXPECT_EQ(viewInfo.ErrorBounds(), TRect{});
    EXPECT_EQ(viewInfo.EditorBounds().Left, 0);
}

// For a standalone editor with hot tracking the border style picks the button style: cbs3D gives
// bts3D although the look is lfFlat. Without hot tracking, or in place, the rows follow the look
// instead: in place, the same cbs3D border gives bts3D under lfStandard but btsOffice11 under
// lfOffice11.
TEST_F(cxEditViewDataTest, ResolveButtonsStyleByBorderStyleAndLook) {
    struct TStyleCase {
        TcxContainerBorderStyle border;
        bool hotTrack, inplace;
        TcxLookAndFeelKind kind;
        TcxEditButtonStyle expected;
    };
    const TStyleCase cases[] = {
        {cbsNone, true, false, lfStandard, btsSimple},       {cbsSingle, true, false, lfStandard, btsHotFlat},
        {cbsThick, true, false, lfFlat, bts3D},              {cbsFlat, true, false, lfStandard, btsFlat},
        {cbs3D, true, false, lfFlat, bts3D},                 {cbsUltraFlat, true, false, lfStandard, btsUltraFlat},
        {cbsOffice11, true, false, lfStandard, btsOffice11}, {cbsNone, false, false, lfUltraFlat, btsUltraFlat},
        {cbsSingle, true, true, lfFlat, btsFlat},            {cbs3D, true, true, lfStandard, bts3D},
        {cbs3D, true, true, lfOffice11, btsOffice11},
    };
    for (const TStyleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "border " << c.border << " inplace " << c.inplace << " kind " << c.kind);
        style.SetBorderStyle(c.border);
        style.SetHotTrack(c.hotTrack);
        style.LookAndFeel()->SetKind(c.kind);
        EXPECT_EQ(ViewData(c.inplace)->ResolveButtonsStyle(), c.expected);
    }
    // A button style set explicitly is returned as it is, ahead of the border and look that the
    // last row left in the style.
    style.SetButtonStyle(btsFlat);
    EXPECT_EQ(ViewData()->ResolveButtonsStyle(), btsFlat);
}

// Standalone rows follow the border, with cbs3D giving a single line. In place the look decides:
// one cbs3D border resolves to flat, 3D frame or single under lfFlat, lfStandard and lfUltraFlat.
TEST_F(cxEditViewDataTest, PopupBorderStyleByBorderStyleAndLook) {
    struct TPopupCase {
        TcxContainerBorderStyle border;
        bool inplace, withButton;
        TcxLookAndFeelKind kind;
        TcxEditPopupBorderStyle expected;
    };
    const TPopupCase cases[] = {
        {cbsNone, false, false, lfStandard, epbsFlat},    {cbsSingle, false, true, lfStandard, epbsSingle},
        {cbsFlat, false, true, lfStandard, epbsFlat},     {cbs3D, false, true, lfFlat, epbsSingle},
        {cbs3D, true, true, lfFlat, epbsFlat},            {cbs3D, true, true, lfStandard, epbsFrame3D},
        {cbs3D, true, true, lfUltraFlat, epbsSingle},     {cbsNone, false, true, lfStandard, epbsFlat},
    };
    // The editor needs no parent or window, as the view data only has to have one attached. It is
    // declared outside the loop so that it outlives the view data that refers to it.
    std::unique_ptr<TTestEdit> edit(new TTestEdit(nullptr));
    for (const TPopupCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "border " << c.border << " inplace " << c.inplace << " kind " << c.kind);
        properties.Buttons()->Clear();
        if (c.withButton) AddButton(10);
        style.SetBorderStyle(c.border);
        style.SetHotTrack(true);
        style.LookAndFeel()->SetKind(c.kind);
        auto viewData = ViewData(c.inplace);
        viewData->SetEdit(edit.get());
        EXPECT_EQ(viewData->ResolvePopupBorderStyle(), c.expected);
    }
    // Without an editor the default stays.
    EXPECT_EQ(ViewData()->ResolvePopupBorderStyle(), epbsDefault);
}

// The offsets are left, top, right, bottom; in place only the bottom one differs, 1 instead of 3.
// The standalone height correction of 4 is top plus bottom, 1 + 3, while the width correction of 3
// is one more than left plus right.
TEST_F(cxEditViewDataTest, ContentOffsetsAndSizeCorrection) {
    auto standalone = ViewData(false);
    EXPECT_EQ(standalone->EditContentParams.Offsets, (TRect{1, 1, 1, 3}));
    EXPECT_EQ(standalone->GetEditContentSizeCorrection().cx, 3);
    EXPECT_EQ(standalone->GetEditContentSizeCorrection().cy, 4);
    auto inplace = ViewData(true);
    EXPECT_EQ(inplace->EditContentParams.Offsets, (TRect{1, 1, 1, 1}));
    EXPECT_TRUE(inplace->EditContentParams.Options.Contains(ecoOffsetButtonContent));
}

// ---- With an editor on a form

class cxEditViewDataFormTest : public TControlsFormTest {};

TEST_F(cxEditViewDataFormTest, ErrorIconMovesTheEditorBoundsNineteenPixelsRight) {
    auto* edit = Child<TTestEdit>(form, Bounds(10, 10, 120, 24));
    edit->Properties()->SetValidationOptions({evoShowErrorIcon});
    // The handler rejects whatever it is given, so ValidateEdit must fail and leave an error
    // behind for the icon.
    edit->Properties()->SetOnValidate([](TObject*, Variant&, String&, bool& Error) { Error = true; });
    ShowForm();
    EXPECT_FALSE(edit->ValidateEdit(false));
    // The bounds are read only after a refresh, both here and after the option is cleared below.
    edit->ShortRefreshContainer(false);
    EXPECT_EQ(edit->ViewInfo()->ErrorData()->ErrorType(), eetError);
    EXPECT_EQ(edit->ViewInfo()->ErrorBounds(), (TRect{0, 0, 19, 24}));
    EXPECT_EQ(edit->ViewInfo()->EditorBounds().Left, 19);
    edit->Properties()->SetValidationOptions({});
    edit->ShortRefreshContainer(false);
    EXPECT_EQ(edit->ViewInfo()->EditorBounds().Left, 0);
}

TEST_F(cxEditViewDataFormTest, APressedButtonIsNormalWhileTheMouseIsOffItAndPressedOnReturn) {
    auto* edit = Child<TTestEdit>(form, Bounds(10, 10, 120, 24));
    edit->Properties()->Buttons()->Add()->SetKind(bkEllipsis);
    ShowForm();
    // A copy of the rectangle, so the points derived from it stay put while the mouse steps
    // recalculate the view info.
    const TRect button = edit->ViewInfo()->Buttons(0)->Bounds;
    const TPoint on{button.Left + 3, 10}, off{20, 10};
    MoveTo(edit, on);
    Press(edit, on);
    EXPECT_EQ(edit->ViewInfo()->Buttons(0)->Data.State, ebsPressed);
    MoveTo(edit, off);
    EXPECT_EQ(edit->ViewInfo()->Buttons(0)->Data.State, ebsNormal);
    MoveTo(edit, on);
    EXPECT_EQ(edit->ViewInfo()->Buttons(0)->Data.State, ebsPressed);
    Release(edit, on);
    // The mouse is still over the button when it is released, so the state falls back to
    // ebsSelected, not ebsNormal.
    EXPECT_EQ(edit->ViewInfo()->Buttons(0)->Data.State, ebsSelected);
}

// The height limits contradict each other on purpose, a maximum of 20 against a minimum of 30. The
// minimum has the last word, so 25 ends at 30; applied the other way round, those limits would
// give 20. The width has only a maximum, which cuts 80 to 50.
TEST_F(cxEditViewDataFormTest, SizeConstraintsApplyTheMaximumThenTheMinimum) {
    auto* edit = Child<TTestEdit>(form, Bounds(10, 10, 120, 24));
    edit->Constraints()->SetMaxHeight(20);
    edit->Constraints()->SetMinHeight(30);
    edit->Constraints()->SetMaxWidth(50);
    std::unique_ptr<TcxCustomEditViewData> viewData(edit->CreateEditViewData());
    TSize size{80, 25};
    viewData->ApplySizeConstraints(size);
    EXPECT_EQ(size.cy, 30);
    EXPECT_EQ(size.cx, 50);
}

}  // namespace
