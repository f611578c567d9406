// The control unit's routines: key and character classification, shift-state conversions,
// the drag threshold, work-area placement, popup menus, window tests, the designer
// notification and the child component of a library control.

#include "ControlsTestSupport.h"

#include "platform/rtl/FormatSettings.h"

#include <vector>

namespace {

// Calls the control unit's free functions with tables of inputs and expected answers, then goes on
// to menus, windows, child components and the designer hook on a live form. Several tests change
// state shared by the whole process: the decimal separator, the drag threshold, the injected key
// state and the designer callback. They put it back by hand at the end, and since their checks are
// EXPECTs, which don't leave the test on failure, that clean-up is still reached.
TEST(cxControlsRoutines, NonTextKeys) {
    struct TCase {
        Word key;
        bool nonText;
    };
    // Most samples sit in pairs on either side of a change in the answer: 20/21, 32/33, 47/48,
    // 90/91, 145/146, 159/160, 165/166, 228/229, 245/246 and 254/255. The values 256 and 0x1FF
    // check that codes beyond one byte answer false.
    const TCase cases[] = {
        {3, true},    {8, true},    {9, true},    {12, true},   {13, true},   {16, true},   {20, true},
        {21, false},  {27, true},   {32, false},  {33, true},   {47, true},   {48, false},  {65, false},
        {90, false},  {91, true},   {145, true},  {146, false}, {159, false}, {160, true},  {165, true},
        {166, false}, {228, false}, {229, true},  {245, false}, {246, true},  {254, true},  {255, false},
        {256, false}, {0x1FF, false}, {1, false},
    };
    for (const TCase& c : cases) EXPECT_EQ(IsNonTextKey(c.key), c.nonText) << c.key;
}

TEST(cxControlsRoutines, NumericInputFollowsTheLocaleSeparatorAndTheKind) {
    struct TCase {
        Char separator;
        Char ch;
        Integer kind;
        bool accepted;
    };
    // Kind 0 takes digits and signs, kind 1 adds the decimal separator, and kind 2 adds the
    // separator and the exponent letter in either case; kind 3 takes a sign but no separator. Only
    // the current separator counts, so a full stop is refused while the comma is set. The last row
    // is a digit outside ASCII and is accepted too.
    const TCase cases[] = {
        {u'.', u'5', 0, true},  {u'.', u'-', 0, true},  {u'.', u'+', 3, true},  {u'.', u'.', 0, false},
        {u'.', u'.', 1, true},  {u'.', u',', 1, false}, {u'.', u'.', 2, true},  {u'.', u'e', 2, true},
        {u'.', u'E', 2, true},  {u'.', u'e', 1, false}, {u'.', u'.', 3, false}, {u',', u',', 1, true},
        {u',', u'.', 1, false}, {u',', u',', 2, true},  {u',', u'a', 2, false}, {u',', u'\x0663', 0, true},
    };
    const Char saved = FormatSettings().DecimalSeparator;
    for (const TCase& c : cases) {
        // Set again for each row, because the function reads the separator from the shared
        // settings at the time of the call.
        FormatSettings().DecimalSeparator = c.separator;
        EXPECT_EQ(IsNumericInputChar(c.ch, c.kind), c.accepted)
            << "separator " << char(c.separator) << ", char " << int(c.ch) << ", kind " << c.kind;
    }
    FormatSettings().DecimalSeparator = saved;
    EXPECT_TRUE(IsNonControlChar(u'a'));
    EXPECT_FALSE(IsNonControlChar(u'\t'));
}

TEST(cxControlsRoutines, ShiftStateConversions) {
    struct TCase {
        TShiftState shift;
        WPARAM keys;
        bool empty;
        bool leftOnly;
        bool leftOnlyWithDouble;
    };
    // Alt and double-click have no mouse key flag, so they convert to 0 although the state isn't
    // empty; a zero result therefore doesn't mean an empty state. A double-click is tolerated
    // beside the left button only when the second argument is true, while any other key or button
    // always spoils it.
    const TCase cases[] = {
        {{}, 0, true, false, false},
        {{ssLeft}, MK_LBUTTON, false, true, true},
        {{ssLeft, ssDouble}, MK_LBUTTON, false, false, true},
        {{ssLeft, ssShift}, MK_LBUTTON | MK_SHIFT, false, false, false},
        {{ssLeft, ssRight}, MK_LBUTTON | MK_RBUTTON, false, false, false},
        {{ssCtrl, ssMiddle}, MK_CONTROL | MK_MBUTTON, false, false, false},
        {{ssAlt}, 0, false, false, false},
        {{ssDouble}, 0, false, false, false},
        {{ssLeft, ssAlt}, MK_LBUTTON, false, false, false},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(ShiftStateToMouseKeys(c.shift), c.keys);
        EXPECT_EQ(ShiftStateIsEmpty(c.shift), c.empty);
        EXPECT_EQ(IsLeftButtonOnly(c.shift, false), c.leftOnly);
        EXPECT_EQ(IsLeftButtonOnly(c.shift, true), c.leftOnlyWithDouble);
    }
}

TEST(cxControlsRoutines, TheDragThresholdIsStrict) {
    const Integer saved = Mouse()->DragThreshold();
    Mouse()->SetDragThreshold(4);
    // Both distances are 3, below the threshold of 4, and direction doesn't matter: 13 is to the
    // right, 7 is above.
    EXPECT_TRUE(IsInDragThreshold({10, 10}, 13, 7));
    EXPECT_FALSE(IsInDragThreshold({10, 10}, 14, 10)) << "a move of exactly the threshold leaves it";
    EXPECT_FALSE(IsInDragThreshold({10, 10}, 10, 6));
    Mouse()->SetDragThreshold(saved);
    // Confirms the restore, and also that the starting value was 5; a test that left another
    // threshold behind would fail here.
    EXPECT_EQ(Mouse()->DragThreshold(), 5);
}

TEST(cxControlsRoutines, AsyncKeysFollowInjectedInput) {
    InjectKey(VK_CONTROL, true);
    InjectMouseButton(VK_RBUTTON, true, {5, 5});
    EXPECT_TRUE(IsCtrlKeyDown());
    EXPECT_EQ(GetAsyncMouseKeys(), static_cast<WPARAM>(MK_CONTROL | MK_RBUTTON));
    // Key and button are released before the second round of checks, which also keeps later tests
    // from seeing them held down.
    InjectMouseButton(VK_RBUTTON, false, {5, 5});
    InjectKey(VK_CONTROL, false);
    Application->ProcessMessages();
    EXPECT_FALSE(IsCtrlKeyDown());
    EXPECT_EQ(GetAsyncMouseKeys(), 0u);
    EXPECT_EQ(GetDoubleClickInterval(), GetDoubleClickTime());
    EXPECT_EQ(TranslateEditKey(VK_F4), VK_F4);
}

TEST(cxControlsRoutines, RectanglesMoveIntoTheWorkArea) {
    const TRect area = Screen->WorkAreaRect();
    ASSERT_EQ(area, Rect(0, 0, 1920, 1050));
    struct TCase {
        TRect r;
        TRect expected;
    };
    // The right and bottom edges are fitted first, then the left and top, which win. Rect(1800,
    // ..., 2000) moves left by 80. Rect(1000, ..., 3000) is 2000 wide and would start at 1920 -
    // 2000 = -80, so it is put at 0 and runs past the right edge. The size never changes.
    const TCase cases[] = {
        {Rect(100, 100, 300, 200), Rect(100, 100, 300, 200)},
        {Rect(1800, 100, 2000, 200), Rect(1720, 100, 1920, 200)},
        {Rect(100, 1000, 300, 1100), Rect(100, 950, 300, 1050)},
        {Rect(-50, -20, 150, 80), Rect(0, 0, 200, 100)},
        {Rect(1000, 0, 3000, 100), Rect(0, 0, 2000, 100)},
        {Rect(0, 900, 100, 2100), Rect(0, 0, 100, 1200)},
    };
    for (const TCase& c : cases) {
        TRect r = c.r;
        // The rectangle is moved in place, so each case works on a copy.
        MoveRectIntoWorkArea(r, {r.Left, r.Top});
        EXPECT_EQ(r, c.expected);
    }
    // A point beyond the screen and a null monitor both fall back to the same work area.
    EXPECT_EQ(GetMonitorWorkAreaAtPoint({5000, 5000}), area);
    EXPECT_EQ(WorkAreaOfMonitor(nullptr), area);
}

// Builds a menu of identical items. AOwner owns the menu and the menu owns its items, so callers
// don't delete anything.
TRecordingPopupMenu* MenuWithItems(TComponent* AOwner, Integer ACount) {
    auto* menu = new TRecordingPopupMenu(AOwner);
    for (Integer i = 0; i < ACount; ++i) {
        auto* item = new TMenuItem(menu);
        item->SetCaption(u"Item");
        menu->Items()->Add(item);
    }
    return menu;
}

using cxControlsPopupMenus = TControlsFormTest;

TEST_F(cxControlsPopupMenus, MenuHeightCountsVisibleItemsAndTheTallestColumn) {
    // The expected height has to be measured in the menu font, so the font is assigned before
    // TextHeight is called.
    GetScreenCanvas()->Font()->Assign(Screen->MenuFont());
    const Integer itemHeight = GetScreenCanvas()->TextHeight(u"Qg") + 4;
    auto* menu = MenuWithItems(form, 4);
    // Each item adds its text height plus 4, and the menu adds 4 once.
    EXPECT_EQ(CalculatePopupMenuHeight(menu), 4 * itemHeight + 4);
    menu->Items()->Items(3)->SetVisible(false);
    EXPECT_EQ(CalculatePopupMenuHeight(menu), 3 * itemHeight + 4);
    // Item 3 is hidden and item 1 starts a new column, which leaves item 0 alone and items 1 and 2
    // together; the taller column decides.
    menu->Items()->Items(1)->SetBreak(mbBreak);
    EXPECT_EQ(CalculatePopupMenuHeight(menu), 2 * itemHeight + 4) << "columns of 1 and 2 items";
    menu->SetOwnerDraw(true);
    // Only item 2 has a handler, so its column becomes one normal item plus 100, still the taller
    // of the two.
    menu->Items()->Items(2)->SetOnMeasureItem(
        [](TObject*, TCanvas*, Integer&, Integer& Height) { Height = 100; });
    EXPECT_EQ(CalculatePopupMenuHeight(menu), itemHeight + 100 + 4);
}

TEST_F(cxControlsPopupMenus, DropDownMenusOpenBelowOrAboveTheButton) {
    auto* menu = MenuWithItems(form, 3);
    const Integer height = CalculatePopupMenuHeight(menu);
    auto* button = Child<TcxControl>(form, Bounds(10, 10, 80, 20));
    EXPECT_TRUE(ShowDropDownMenu(button, menu, Rect(100, 200, 180, 220), paLeft));
    EXPECT_TRUE(ShowDropDownMenu(button, menu, Rect(100, 200, 180, 220), paRight));
    EXPECT_TRUE(ShowDropDownMenu(button, menu, Rect(100, 200, 180, 220), paCenter));
    // The button ends at 1045, 5 pixels above the end of the work area, so the menu opens upwards:
    // its top is the button's top less the menu height and a gap of 2.
    EXPECT_TRUE(ShowDropDownMenu(button, menu, Rect(100, 1030, 180, 1045), paLeft));
    EXPECT_TRUE(ShowDropDownMenu(button, menu, Rect(-40, 200, 0, 220), paLeft));
    EXPECT_TRUE(ShowDropDownMenu(button, menu, Rect(1900, 200, 1920, 220), paRight));
    const std::vector<TPoint> expected{{100, 220}, {180, 220}, {140, 220}, {100, 1030 - height - 2},
                                       {-40, 220}, {1920, 220}};
    EXPECT_EQ(menu->popups, expected);
    EXPECT_EQ(menu->alignments, (std::vector<TPopupAlignment>{paLeft, paRight, paCenter, paLeft, paRight, paLeft}));
    // Each call sets the alignment for its own popup only. The recorded list shows what was in
    // force while the menu was open.
    EXPECT_EQ(menu->Alignment(), paLeft) << "the menu's own alignment is restored";
    EXPECT_EQ(menu->PopupComponent(), button);

    // With AutoPopup off, both routines refuse and return false.
    menu->SetAutoPopup(false);
    EXPECT_FALSE(ShowDropDownMenu(button, menu, Rect(100, 200, 180, 220), paLeft));
    EXPECT_FALSE(ShowPopupMenuAt(button, menu, 1, 2));
    EXPECT_FALSE(ShowPopupMenuAt(button, form, 1, 2)) << "a component that is no menu";
    EXPECT_FALSE(SupportsPopupMenu(form));
    EXPECT_TRUE(SupportsPopupMenu(menu));
}

using cxControlsWindowRoutines = TControlsFormTest;

TEST_F(cxControlsWindowRoutines, WindowsAndHandles) {
    auto* outer = Child<TcxControl>(form, Bounds(10, 10, 200, 100));
    auto* inner = Child<TcxControl>(outer, Bounds(10, 10, 50, 50));
    // It has neither owner nor parent, so there is no window its handle could be created in.
    TcxControl loose(nullptr);
    EXPECT_FALSE(CanAllocateControlHandle(nullptr));
    EXPECT_FALSE(CanAllocateControlHandle(&loose)) << "no parent, no form";
    // Asked before the form is shown: the answer tells whether a handle could be made, not whether
    // one exists.
    EXPECT_TRUE(CanAllocateControlHandle(inner)) << "its parents can make theirs";
    EXPECT_TRUE(CanAllocateControlHandle(form));
    ShowForm();
    EXPECT_TRUE(CanAllocateControlHandle(inner));

    EXPECT_TRUE(HasChildWindowStyle(inner->Handle()));
    EXPECT_FALSE(HasChildWindowStyle(form->Handle()));
    EXPECT_TRUE(IsSameOrChildWindow(outer->Handle(), outer->Handle()));
    EXPECT_TRUE(IsSameOrChildWindow(form->Handle(), inner->Handle()));
    EXPECT_FALSE(IsSameOrChildWindow(inner->Handle(), outer->Handle()));
    // Two null handles are equal, yet the answer is false, so null has to be ruled out before the
    // comparison.
    EXPECT_FALSE(IsSameOrChildWindow(nullptr, nullptr));
    EXPECT_EQ(FindFrameworkControl(inner->Handle()), inner);
    EXPECT_EQ(FindComponentOfClass(form, TcxControl::StaticClass()), outer);
    // The search covers the components the form owns, not the form itself.
    EXPECT_EQ(FindComponentOfClass(form, TForm::StaticClass()), nullptr);
    // The offsets of both levels add up: 1 + 10 + 10 = 21 and 2 + 10 + 10 = 22.
    EXPECT_EQ(ControlClientToParent(inner, {1, 2}, form), Point(21, 22));

    EXPECT_TRUE(IsWindowChainEnabled(inner->Handle()));
    outer->SetEnabled(false);
    // The system keeps the disabled flag per window, so the inner one still reports enabled; only
    // a walk up the parents finds the disabled one.
    EXPECT_TRUE(IsWindowEnabled(inner->Handle()));
    EXPECT_FALSE(IsWindowChainEnabled(inner->Handle())) << "a disabled parent disables the chain";
    EXPECT_FALSE(IsThemingActive());
}

// A child component that counts its creation hook.
class TTestChildComponent : public TcxControlChildComponent {
    QV_CLASS(TTestChildComponent, TcxControlChildComponent)
    explicit TTestChildComponent(TComponent* AOwner) : TcxControlChildComponent(AOwner) {}
};

using cxControlsChildComponents = TControlsFormTest;

TEST_F(cxControlsChildComponents, ChildrenFollowTheirControl) {
    auto* control = Child<TcxControl>(form, Bounds(0, 0, 50, 50));
    // The last argument decides the owner: with true it is the control's form, which then frees
    // the component, with false there is none.
    TcxControlChildComponent* owned =
        TcxControlChildComponent::CreateEx(TTestChildComponent::StaticClass(), control, true);
    EXPECT_EQ(owned->ClassType(), TTestChildComponent::StaticClass());
    EXPECT_EQ(owned->Owner(), form);
    EXPECT_EQ(owned->Control(), control);
    EXPECT_TRUE(owned->HasParent());
    EXPECT_EQ(owned->GetParentComponent(), control);

    // Nothing owns this one, so the smart pointer has to delete it. Being a child of the control
    // is a separate link and frees nothing.
    std::unique_ptr<TcxControlChildComponent> loose(
        TcxControlChildComponent::CreateEx(TcxControlChildComponent::StaticClass(), control, false));
    EXPECT_EQ(loose->Owner(), nullptr) << "no form owns it";
    EXPECT_EQ(loose->Control(), control) << "the control still finds it as its child";

    TcxControlChildComponent streamed(nullptr);
    EXPECT_FALSE(streamed.HasParent());
    streamed.SetParentComponent(control);
    EXPECT_EQ(streamed.Control(), control);
    // Removing the child clears the link on its side as well, so it doesn't keep a pointer to a
    // control that no longer lists it.
    control->RemoveChildComponent(&streamed);
    EXPECT_EQ(streamed.Control(), nullptr);
    EXPECT_EQ(FindClass(u"TcxControlChildComponent"), TcxControlChildComponent::StaticClass());

    // Both children are still alive here, one through the form and one through the smart pointer.
    // The control pointer is dead from now on, so only the children are read.
    control->Free();
    EXPECT_EQ(owned->Control(), nullptr) << "a child that outlives its control forgets it";
    EXPECT_EQ(loose->Control(), nullptr);
}

// Makes the notification method public, so that the test can go through the control as well as
// through the free function.
class TDesignedControl : public TcxControl {
    QV_CLASS(TDesignedControl, TcxControl)
    explicit TDesignedControl(TComponent* AOwner) : TcxControl(AOwner) {}
    using TcxControl::NotifyDesignerModified;
};

using cxControlsDesigner = TControlsFormTest;

TEST_F(cxControlsDesigner, OnlyADesignedFormAtRestIsToldOfChanges) {
    std::vector<TComponent*> told;
    // The callback is shared by the whole process and refers to a local vector, so it must be
    // cleared before the test returns.
    SetDesignerModifiedProc([&](TComponent* root) { told.push_back(root); });
    auto* control = Child<TDesignedControl>(form, Bounds(0, 0, 50, 50));
    NotifyDesignerOfChange(control);
    EXPECT_TRUE(told.empty()) << "run time";

    form->SetDesigning(true);
    control->NotifyDesignerModified();
    // What is reported is the form as the root, not the control that changed.
    EXPECT_EQ(told, std::vector<TComponent*>{form});
    // The flag is set on the form only, yet the control's change goes unreported, so the check has
    // to look at the parents too.
    form->SetComponentStateFlag(csLoading, true);
    NotifyDesignerOfChange(control);
    EXPECT_EQ(told.size(), 1u) << "a parent is loading";
    form->SetComponentStateFlag(csLoading, false);
    control->SetComponentStateFlag(csWriting, true);
    NotifyDesignerOfChange(control);
    EXPECT_EQ(told.size(), 1u) << "the control is being written";
    control->SetComponentStateFlag(csWriting, false);
    form->SetDesigning(false);
    SetDesignerModifiedProc(nullptr);
}

}  // namespace
