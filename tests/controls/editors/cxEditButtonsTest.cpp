// Edit buttons: defaults, captions with hot-key markers, change notifications, the Default
// button, widths, actions and their hints, copying and the view info's update region.

#include "controls/editors/cxEdit.h"
#include "platform/ui/Menus.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Each test gets its own empty collection, built without an owner, and a counter that goes up by
// one for each OnChange call. A test that wants to count only the effect of a later step sets
// changes back to 0 first, because Add notifies as well.
class cxEditButtonsTest : public ::testing::Test {
protected:
    void SetUp() override {
        buttons = std::make_unique<TcxEditButtons>(nullptr);
        buttons->SetOnChange([this](TObject*) { ++changes; });
    }
    std::unique_ptr<TcxEditButtons> buttons;
    Integer changes = 0;
};

TEST_F(cxEditButtonsTest, ANewButtonHasTheDocumentedDefaults) {
    TcxEditButton* button = buttons->Add();
    EXPECT_EQ(button->Kind(), bkDown);
    EXPECT_EQ(button->ContentAlignment(), taCenter);
    EXPECT_TRUE(button->Enabled());
    EXPECT_TRUE(button->Visible());
    EXPECT_TRUE(button->Stretchable());
    EXPECT_EQ(button->ImageIndex(), -1);
    EXPECT_EQ(button->Width(), 0);
    EXPECT_EQ(button->TextColor(), clBtnText);
    EXPECT_FALSE(button->Default());
    EXPECT_FALSE(button->LeftAlignment());
    EXPECT_FALSE(button->HasGlyph());
    EXPECT_EQ(button->Action(), nullptr);
    EXPECT_EQ(changes, 1) << "one notification for the added button";
    EXPECT_EQ(buttons->VisibleCount(), 1);
}

// A single & is dropped, && becomes one &, and a lone & at the end turns into an underscore. In
// "&&&x" the first two give a literal & and the third marks x as the hot key, which leaves "&x".
TEST_F(cxEditButtonsTest, HotKeyMarkersLeaveTheVisibleCaption) {
    struct TCase {
        const char16_t* caption;
        const char16_t* visible;
    };
    const TCase cases[] = {
        {u"&Open", u"Open"},         {u"Save && Close", u"Save & Close"}, {u"Trailing&", u"Trailing_"},
        {u"&&&x", u"&x"},            {u"plain", u"plain"},                 {u"", u""},
        {u"a&&", u"a&"},
    };
    TcxEditButton* button = buttons->Add();
    for (const TCase& c : cases) {
        button->SetCaption(c.caption);
        // A failure prints the length of the caption, not its text: 13 stands for "Save && Close",
        // while 5 fits both "&Open" and "plain".
        EXPECT_EQ(button->VisibleCaption(), c.visible) << String(c.caption).size();
    }
}

// The rows run in order on one button and nothing resets it between them, so what the table leaves
// behind is part of the test: the checks after the loop rely on the Visible and Width rows having
// run.
TEST_F(cxEditButtonsTest, EachSetterNotifiesOnlyWhenTheValueChanges) {
    TcxEditButton* button = buttons->Add();
    struct TCase {
        const char* name;
        std::function<void()> change;
    };
    // Each value must differ from the one a new button has, or the first call of the row would not
    // notify and the expected count of 1 would fail.
    const TCase cases[] = {
        {"Caption", [&] { button->SetCaption(u"x"); }},
        {"ContentAlignment", [&] { button->SetContentAlignment(taLeftJustify); }},
        {"Enabled", [&] { button->SetEnabled(false); }},
        {"Hint", [&] { button->SetHint(u"h"); }},
        {"ImageIndex", [&] { button->SetImageIndex(3); }},
        {"Kind", [&] { button->SetKind(bkEllipsis); }},
        {"LeftAlignment", [&] { button->SetLeftAlignment(true); }},
        {"Stretchable", [&] { button->SetStretchable(false); }},
        {"Tag", [&] { button->SetTag(7); }},
        {"TextColor", [&] { button->SetTextColor(clRed); }},
        {"Visible", [&] { button->SetVisible(false); }},
        {"Width", [&] { button->SetWidth(20); }},
    };
    for (const TCase& c : cases) {
        changes = 0;
        c.change();
        EXPECT_EQ(changes, 1) << c.name;
        // The counter isn't reset between the two calls, so a total that is still 1 shows that
        // setting the same value again stayed silent.
        c.change();
        EXPECT_EQ(changes, 1) << c.name << " again: no notification";
    }
    changes = 0;
    // The width is still 20 from the last row of the table, which is the value a rejected -5 has
    // to leave in place.
    button->SetWidth(-5);
    EXPECT_EQ(button->Width(), 20) << "a negative width is ignored";
    EXPECT_EQ(changes, 0);
    // The Visible row hid the only button, so the count drops from 1 to 0.
    EXPECT_EQ(buttons->VisibleCount(), 0);
}

TEST_F(cxEditButtonsTest, DefaultOnOneButtonClearsTheOthersWithOneNotification) {
    TcxEditButton* first = buttons->Add();
    TcxEditButton* second = buttons->Add();
    TcxEditButton* third = buttons->Add();
    first->SetDefault(true);
    third->SetDefault(true);
    EXPECT_FALSE(first->Default());
    // Third is the default button at this point. The next call therefore alters two buttons,
    // clearing third and setting second, and must still count as one change of the collection.
    changes = 0;
    second->SetDefault(true);
    EXPECT_FALSE(first->Default());
    EXPECT_TRUE(second->Default());
    EXPECT_FALSE(third->Default());
    EXPECT_EQ(changes, 1);
}

TEST_F(cxEditButtonsTest, TheGlyphIsMadeOnDemandCopiedAndFreedByNil) {
    TcxEditButton* button = buttons->Add();
    // The source bitmap lives on the stack and is gone before the fixture frees the collection, so
    // a button that kept this pointer instead of a copy would be left with a dangling one.
    TBitmap source;
    source.SetWidth(8);
    source.SetHeight(6);
    changes = 0;
    button->SetGlyph(&source);
    ASSERT_TRUE(button->HasGlyph());
    EXPECT_EQ(button->Glyph()->Width(), 8);
    EXPECT_NE(button->Glyph(), &source) << "a copy";
    // Only a lower bound is checked, since copying a bitmap may change it in several steps and
    // each may notify. Freeing the glyph further down is held to exactly one.
    EXPECT_GE(changes, 1);
    changes = 0;
    // The width is set on the bitmap itself, past every setter of the button, so the notification
    // has to travel from the bitmap through the button to the collection.
    button->Glyph()->SetWidth(10);
    EXPECT_GE(changes, 1) << "a change of the bitmap is the button's";
    changes = 0;
    button->SetGlyph(nullptr);
    EXPECT_FALSE(button->HasGlyph());
    EXPECT_EQ(changes, 1);
}

TEST_F(cxEditButtonsTest, AssignCopiesEverySettingInOneUpdate) {
    // The settings given to the source differ from those of a new button, so a value that Assign
    // left out would show up as a default in the target.
    TcxEditButton* source = buttons->Add();
    source->SetCaption(u"&Go");
    source->SetKind(bkText);
    source->SetWidth(30);
    source->SetTag(4);
    source->SetHint(u"hint");
    source->SetLeftAlignment(true);
    source->SetStretchable(false);
    source->SetTextColor(clRed);
    source->SetContentAlignment(taRightJustify);
    source->SetImageIndex(2);
    TcxEditButton* target = buttons->Add();
    // Cleared after both buttons are added and the source is filled. The ten differing values
    // copied next must then arrive as a single notification, not one for each setter.
    changes = 0;
    target->Assign(source);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(target->Caption(), u"&Go");
    EXPECT_EQ(target->VisibleCaption(), u"Go");
    EXPECT_EQ(target->Kind(), bkText);
    EXPECT_EQ(target->Width(), 30);
    EXPECT_EQ(target->Tag(), 4);
    EXPECT_EQ(target->Hint(), u"hint");
    EXPECT_TRUE(target->LeftAlignment());
    EXPECT_FALSE(target->Stretchable());
    EXPECT_EQ(target->TextColor(), clRed);
    EXPECT_EQ(target->ContentAlignment(), taRightJustify);
    EXPECT_EQ(target->ImageIndex(), 2);
}

TEST_F(cxEditButtonsTest, AnActionGivesItsValuesAndAFreedActionLeavesTheButton) {
    // Held as a raw pointer because the test deletes the action itself while a button is still
    // linked to it.
    auto* action = new TAction(nullptr);
    action->SetCaption(u"Open");
    action->SetHint(u"Opens a file");
    action->SetImageIndex(5);
    action->SetEnabled(false);
    TcxEditButton* button = buttons->Add();
    TcxEditButton* other = buttons->Add();
    button->SetAction(action);
    other->SetAction(action);
    EXPECT_EQ(button->Action(), action);
    EXPECT_EQ(button->Caption(), u"Open");
    EXPECT_EQ(button->Hint(), u"Opens a file");
    EXPECT_EQ(button->ImageIndex(), 5);
    EXPECT_FALSE(button->Enabled());
    EXPECT_FALSE(button->IsCaptionStored()) << "linked values are not written";
    EXPECT_FALSE(button->IsHintStored());

    action->SetCaption(u"Open again");
    EXPECT_EQ(button->Caption(), u"Open again") << "a linked value follows the action";
    // A caption set on the button replaces the linked one and becomes a stored value, but the link
    // stays. That is why the next caption change of the action overwrites "Mine".
    button->SetCaption(u"Mine");
    EXPECT_TRUE(button->IsCaptionStored());
    action->SetCaption(u"Open once more");
    EXPECT_EQ(button->Caption(), u"Open once more") << "the action's change applies its values again";

    // Unlinks one of the two buttons by hand, so that the delete below meets one released link and
    // one live link.
    other->SetAction(nullptr);
    delete action;
    EXPECT_EQ(button->Action(), nullptr) << "the freed action leaves its button";
    // With no action left to supply the caption, the button has to write its own again, or the
    // text would be lost on streaming.
    EXPECT_TRUE(button->IsCaptionStored());
}

TEST_F(cxEditButtonsTest, TheHintOfAnActionWithAShortcutNamesTheShortcut) {
    auto action = std::make_unique<TAction>(nullptr);
    action->SetHint(u"hint");
    action->SetShortCut(ShortCut('O', {ssCtrl}));
    TcxEditButton* button = buttons->Add();
    button->SetAction(action.get());
    struct TCase {
        const char16_t* hint;
        TShortCut shortCut;
        const char16_t* expected;
    };
    const TCase cases[] = {
        {u"hint", ShortCut('O', {ssCtrl}), u"hint (Ctrl+O)"},
        {u"", ShortCut('O', {ssCtrl}), u""},
        {u"hint", scNone, u"hint"},
    };
    for (const TCase& c : cases) {
        action->SetShortCut(c.shortCut);
        // PrepareHint changes the string it is given, so it works on a copy. With Ctrl+O, "hint"
        // becomes "hint (Ctrl+O)", while an empty hint stays empty and gains no shortcut text.
        String hint = c.hint;
        EXPECT_TRUE(button->ActionLink()->PrepareHint(hint));
        EXPECT_EQ(hint, c.expected);
    }
    // The action is a local and dies before the fixture's buttons, so the link is cut here first.
    button->SetAction(nullptr);
}

TEST_F(cxEditButtonsTest, AButtonViewInfoAsksForRepaintOnlyWhenItsLookChanged) {
    TcxEditButtonViewInfo before, after;
    // Both start with the same rectangle, 17 wide and 18 high, so a non-empty region can only come
    // from the changed data and not from a move.
    before.Bounds = after.Bounds = Rect(10, 2, 27, 20);
    struct TCase {
        const char* what;
        std::function<void(TcxEditButtonViewInfo&)> change;
        bool repaint;
    };
    const TCase cases[] = {
        {"nothing", [](TcxEditButtonViewInfo&) {}, false},
        {"state", [](TcxEditButtonViewInfo& v) { v.Data.State = ebsPressed; }, true},
        {"style", [](TcxEditButtonViewInfo& v) { v.Data.Style = btsFlat; }, true},
        {"background", [](TcxEditButtonViewInfo& v) { v.Data.BackgroundColor = clRed; }, true},
        {"native state", [](TcxEditButtonViewInfo& v) { v.Data.NativeState = 3; }, true},
        {"caption only", [](TcxEditButtonViewInfo& v) { v.Data.Caption = u"x"; }, false},
    };
    for (const TCase& c : cases) {
        // Brings after back to the state of before, caption included, so that a row doesn't
        // inherit the change made by an earlier one.
        after.Assign(&before);
        after.Data.Caption = before.Data.Caption;
        c.change(after);
        // The caller owns the returned region. It is empty when nothing needs painting, and
        // otherwise its bounding box is the whole button and not just a part.
        std::unique_ptr<TcxRegion> region(after.GetUpdateRegion(&before));
        EXPECT_EQ(!region->IsEmpty(), c.repaint) << c.what;
        if (c.repaint) { EXPECT_EQ(region->BoundsRect(), after.Bounds) << c.what; }
    }
}

}  // namespace
