// The editor control: change events on EditValue with and without comparing properties, the
// change-event and value locks, the click and clear keys, repository items, streaming of an
// auto-sized editor, and in-place activation by key and by mouse.

#include "controls/editors/cxEdit.h"
#include "controls/editors/cxEditConsts.h"
#include "platform/rtl/ResStrings.h"
#include "platform/rtl/Filer.h"
#include "controls/editors/cxTextEditProperties.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "tests/controls/editors/FormStreamBytes.h"
#include "tests/controls/editors/TestEditor.h"
#include "tests/controls/lookandfeel/ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using TEvents = std::vector<std::string>;

// Adds an editor factory and an event log to the form fixture. Events are recorded in the order
// they fire, and Take returns those gathered since the last call and empties the log, so each
// check sees only the steps just before it.
class cxEditControlTest : public TControlsFormTest {
protected:
    TTestEdit* AddEdit(bool AInplace = false) {
        // The form owns the editor, so tests leave it to the form unless they free it themselves.
        auto* edit = new TTestEdit(form, AInplace);
        edit->SetBounds(10, 10, 120, 24);
        edit->SetParent(form);
        return edit;
    }
    TEditEventLog log;
};

TEST_F(cxEditControlTest, EditValueFiresValueChangedThenChangeOnlyWhenItDiffers) {
    auto* edit = AddEdit();
    log.Watch(edit->Properties());
    edit->SetEditValue(Variant(u"a"));
    EXPECT_EQ(log.Take(), (TEvents{"value", "change"}));
    edit->SetEditValue(Variant(u"a"));
    EXPECT_EQ(log.Take(), TEvents{});
    // Both numeric: equal across variant types.
    edit->SetEditValue(Variant(Integer(3)));
    // Throws away the events of the step from "a" to 3, which is a real change, so that the next
    // check covers 3 against 3.0 alone.
    log.Take();
    edit->SetEditValue(Variant(3.0));
    EXPECT_EQ(log.Take(), TEvents{});
    // As 3.0 equals the stored 3, the assignment has no visible effect on the text. Assigning from
    // code doesn't mark the editor as modified either.
    EXPECT_EQ(edit->text, u"3");
    EXPECT_FALSE(edit->EditModified());
}

// Without a way to compare, the editor can't tell whether a value differs, so it stays silent even
// from "a" to "b". The value itself is still stored.
TEST_F(cxEditControlTest, TheBaseEditorCannotCompareValuesAndFiresNothing) {
    auto* edit = new TcxCustomEdit(form);
    edit->SetParent(form);
    log.Watch(edit->Properties());
    edit->SetEditValue(Variant(u"a"));
    edit->SetEditValue(Variant(u"b"));
    EXPECT_EQ(log.Take(), TEvents{});
    EXPECT_EQ(VarToStr(edit->EditValue()), u"b");
}

// The locks nest: after two locks the first unlock leaves a depth of 1 and nothing fires. The
// second reaches 0, and the two assignments made meanwhile arrive as one pair of events.
TEST_F(cxEditControlTest, LockedChangeEventsFireOnceAtTheUnlockOrNotAtAll) {
    auto* edit = AddEdit();
    log.Watch(edit->Properties());
    edit->LockChangeEvents(true);
    edit->LockChangeEvents(true);
    edit->SetEditValue(Variant(u"a"));
    edit->SetEditValue(Variant(u"b"));
    edit->LockChangeEvents(false);
    EXPECT_EQ(log.Take(), TEvents{}) << "still locked once";
    edit->LockChangeEvents(false, true);
    // The order is the reverse of an unlocked assignment, which fires "value" before "change".
    // Handlers that depend on the order see this difference after a lock.
    EXPECT_EQ(log.Take(), (TEvents{"change", "value"}));
    edit->LockChangeEvents(true);
    edit->SetEditValue(Variant(u"c"));
    // A false second argument drops the events held back by the lock, so the change to "c" is
    // never announced.
    edit->LockChangeEvents(false, false);
    EXPECT_EQ(log.Take(), TEvents{});
    // Unlocking at depth 0 does nothing.
    edit->LockChangeEvents(false);
    EXPECT_FALSE(edit->AreChangeEventsLocked());
}

TEST_F(cxEditControlTest, LockedValueChangingIgnoresAssignments) {
    auto* edit = AddEdit();
    edit->SetEditValue(Variant(u"kept"));
    edit->LockEditValueChanging(true);
    edit->SetEditValue(Variant(u"lost"));
    edit->SetInternalEditValue(Variant(u"lost"));
    EXPECT_EQ(VarToStr(edit->EditValue()), u"kept");
    edit->LockEditValueChanging(false);
    // One unlock more than there were locks. It must not upset the count, as the assignment that
    // follows has to be accepted.
    edit->LockEditValueChanging(false);
    edit->SetEditValue(Variant(u"new"));
    EXPECT_EQ(VarToStr(edit->EditValue()), u"new");
}

TEST_F(cxEditControlTest, SettingEditValueFromCodeNeverClicks) {
    auto* edit = AddEdit();
    Integer clicks = 0;
    edit->SetOnClick([&](TObject*) { ++clicks; });
    edit->SetEditValue(Variant(u"a"));
    EXPECT_EQ(clicks, 0);
    // Stands in for a user's change: it marks the editor as modified and fires OnClick, which a
    // plain assignment doesn't do. Under LockClick the same call leaves the click count at 1.
    edit->MarkModifiedAndClick();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(edit->ModifiedAfterEnter());
    edit->LockClick(true);
    edit->MarkModifiedAndClick();
    EXPECT_EQ(clicks, 1);
}

TEST_F(cxEditControlTest, CtrlEnterClicksAnEnabledDefaultButtonOnceAndDropsItsCharacter) {
    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        auto* edit = AddEdit();
        TcxEditButton* button = edit->Properties()->Buttons()->Add();
        // The default button is the second one, so a reported index of 1 proves that Default
        // picked the button and not merely the first position.
        edit->Properties()->Buttons()->Add()->SetDefault(true);
        edit->Properties()->Buttons()->Items(1)->SetEnabled(enabled);
        (void)button;
        std::vector<Integer> clicked;
        edit->Properties()->SetOnButtonClick([&](TObject*, Integer AIndex) { clicked.push_back(AIndex); });
        Integer chars = 0;
        edit->SetOnKeyPress([&](TObject*, Char&) { ++chars; });
        ShowForm();
        edit->SetFocus();
        Pump();
        // Ctrl has to be down for the whole Return stroke and released afterwards, or the next
        // pass of the loop would start with the key still held.
        InjectKey(VK_CONTROL, true);
        InjectKeyStroke(VK_RETURN);
        InjectKey(VK_CONTROL, false);
        Pump();
        EXPECT_EQ(clicked, enabled ? std::vector<Integer>{1} : std::vector<Integer>{});
        // When the button takes the key, its character must not reach OnKeyPress as well. With a
        // disabled button nobody takes it, so the character arrives once.
        EXPECT_EQ(chars, enabled ? 0 : 1);
        // Freed inside the loop because the handlers refer to locals of this pass, and because the
        // next pass adds an editor at the same place.
        edit->Free();
    }
}

TEST_F(cxEditControlTest, TheClearKeyWithImmediatePostPostsNull) {
    auto* edit = AddEdit();
    edit->Properties()->SetClearKey(ShortCut(VK_DELETE, {}));
    edit->Properties()->SetImmediatePost(true);
    log.Watch(edit->Properties());
    ShowForm();
    edit->SetEditValue(Variant(u"value"));
    log.Take();
    edit->SetFocus();
    Pump();
    InjectKeyStroke(VK_DELETE);
    Pump();
    EXPECT_TRUE(VarIsNull(edit->EditValue()));
    // Only the clear posts: had the assignment of "value" from code posted too, there would be two
    // entries. The check is an ASSERT because the next line reads the first entry.
    ASSERT_EQ(edit->TestBinding()->stored.size(), 1u);
    EXPECT_TRUE(VarIsNull(edit->TestBinding()->stored[0]));
    EXPECT_TRUE(edit->IsEditValidatedNow());
    // The change events wait for the end of the clear and fire once.
    EXPECT_EQ(log.Take(), (TEvents{"change", "value"}));
}

TEST_F(cxEditControlTest, AnUnacceptableRepositoryItemRaisesAndLeavesTheItem) {
    auto* edit = AddEdit();
    TcxEditRepository repository(nullptr);
    auto* good = static_cast<TTestEditRepositoryItem*>(repository.CreateItem(TTestEditRepositoryItem::StaticClass()));
    auto* wrong = repository.CreateItem(TcxEditRepositoryItem::StaticClass());
    edit->SetRepositoryItem(good);
    // Caught by hand rather than with EXPECT_THROW, since the message is checked too, once against
    // the resource string and once against its literal text.
    try {
        edit->SetRepositoryItem(wrong);
        ADD_FAILURE() << "no exception";
    } catch (const EcxEditError& e) {
        EXPECT_EQ(e.Message(), LoadResString(&cxSEditInvalidRepositoryItem));
        EXPECT_EQ(e.Message(), u"The repository item is not acceptable");
    }
    EXPECT_EQ(edit->RepositoryItem(), good);
    EXPECT_EQ(edit->ActiveProperties(), good->Properties());
    // The repository is a local and goes before the form's editor does, so the editor lets go of
    // the item here.
    edit->SetRepositoryItem(nullptr);
}

TEST_F(cxEditControlTest, ARemovedRepositoryItemFallsBackToTheOwnProperties) {
    auto* edit = AddEdit();
    TcxEditRepository repository(nullptr);
    auto* item = repository.CreateItem(TTestEditRepositoryItem::StaticClass());
    log.Watch(item->Properties(), "item ");
    // The two prefixes share one log, which makes the order between the editor's own properties
    // and those of the item visible.
    log.Watch(edit->Properties(), "own ");
    edit->SetRepositoryItem(item);
    EXPECT_EQ(edit->ActiveProperties(), item->Properties());
    // The item's properties receive the editor's provider while they are active.
    EXPECT_EQ(item->Properties()->IDefaultValuesProvider(), edit->DataBinding()->IDefaultValuesProvider());
    EXPECT_EQ(edit->Properties()->IDefaultValuesProvider(), nullptr);
    edit->SetEditValue(Variant(u"x"));
    // Own properties still fire while an item is active, and for each event they come before the
    // item's: both "value" events first, then both "change" events.
    EXPECT_EQ(log.Take(), (TEvents{"own value", "item value", "own change", "item change"}));
    // Deleting the item is the only step taken; the editor has to notice it, drop the reference,
    // return to its own properties and give them the provider back.
    delete item;
    EXPECT_EQ(edit->RepositoryItem(), nullptr);
    EXPECT_EQ(edit->ActiveProperties(), edit->Properties());
    EXPECT_EQ(edit->Properties()->IDefaultValuesProvider(), edit->DataBinding()->IDefaultValuesProvider());
    edit->SetEditValue(Variant(u"y"));
    EXPECT_EQ(log.Take(), (TEvents{"own value", "own change"}));
}

TEST_F(cxEditControlTest, TheHeightOfAnAutoSizedEditorIsNotWritten) {
    for (bool autoSize : {true, false}) {
        SCOPED_TRACE(autoSize ? "auto size" : "fixed");
        auto* edit = new TcxCustomEdit(nullptr);
        edit->SetAutoSize(autoSize);
        edit->SetBounds(0, 0, 90, 30);
        TMemoryStream stream;
        WriteComponentToStream(stream, edit);
        const std::string bytes = FormStreamBytes(stream);
        // The name Height must be in the stream exactly when auto-size is off. Width is expected
        // both times, which also shows that the search finds names at all.
        EXPECT_EQ(bytes.find(FormStreamName("Height")) != std::string::npos, !autoSize);
        EXPECT_NE(bytes.find(FormStreamName("Width")), std::string::npos);
        edit->Free();
    }
}

TEST_F(cxEditControlTest, InplaceActivationByKeySendsTheCharacterAgain) {
    auto* edit = AddEdit(true);
    edit->SetVisible(false);
    ShowForm();
    std::vector<Char> chars;
    edit->SetOnKeyPress([&](TObject*, Char& Key) { chars.push_back(Key); });
    TcxCustomEditData* data = nullptr;
    // The editor starts hidden, so the activation must show and focus it before the character can
    // go to it. The character reaches OnKeyPress once the messages are pumped, and by itself
    // doesn't mark the editor as modified.
    edit->ActivateByKey(u'q', data);
    Pump();
    EXPECT_TRUE(edit->Visible());
    EXPECT_TRUE(edit->Focused());
    EXPECT_EQ(chars, std::vector<Char>{u'q'});
    EXPECT_FALSE(edit->EditModified());
}

TEST_F(cxEditControlTest, InplaceActivationByMouseMakesASecondClickWithinTheIntervalADoubleClick) {
    auto* edit = AddEdit(true);
    ShowForm();
    Integer doubleClicks = 0;
    edit->SetOnDblClick([&](TObject*) { ++doubleClicks; });
    TcxCustomEditData* data = nullptr;
    // The editor sits at (10, 10), so (30, 15) is the point (20, 5) inside it, where the presses
    // below land. The activating click counts as the first half, and a single press then completes
    // the double click.
    edit->ActivateByMouse({}, 30, 15, data);
    Pump();
    Press(edit, {20, 5});
    Release(edit, {20, 5});
    EXPECT_EQ(doubleClicks, 1);
    edit->ActivateByMouse({}, 30, 15, data);
    // Lets 50 ms more than the double-click interval pass, so the next press is an ordinary click
    // and the count stays at 1.
    Tick(GetDoubleClickTime() + 50);
    Press(edit, {20, 5});
    Release(edit, {20, 5});
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_TRUE(edit->Deactivate());
}

// An in-place editor counts as modified while its change handlers run and gets its earlier state
// back afterwards. The restore, like the release of the locks, has to happen on the exception path
// too.
TEST_F(cxEditControlTest, AnInplaceEditorRestoresItsModifiedStateAroundARaisingChangeHandler) {
    auto* edit = AddEdit(true);
    bool modifiedSeen = false;
    edit->Properties()->SetOnChange([&](TObject*) {
        modifiedSeen = edit->EditModified() && edit->ModifiedAfterEnter();
        throw EcxEditError(u"handler failed");
    });
    EXPECT_THROW(edit->SetEditValue(Variant(u"a")), EcxEditError);
    EXPECT_TRUE(modifiedSeen);
    EXPECT_FALSE(edit->EditModified());
    EXPECT_FALSE(edit->ModifiedAfterEnter());
    EXPECT_FALSE(edit->IsClickLocked());
    EXPECT_FALSE(edit->AreChangeEventsLocked());
    // A raise inside a locked section leaves no lock behind either.
    edit->SetModifiedAfterEnter(true);
    edit->Properties()->SetClearKey(ShortCut(VK_DELETE, {}));
    ShowForm();
    edit->SetFocus();
    Pump();
    Word key = VK_DELETE;
    // Perform calls the window procedure directly, so the exception comes back to the test. A key
    // sent through the message queue would raise inside the message loop instead.
    EXPECT_THROW(edit->Perform(WM_KEYDOWN, key, 0), EcxEditError);
    EXPECT_FALSE(edit->AreChangeEventsLocked());
    EXPECT_FALSE(edit->IsClickLocked());
}

TEST_F(cxEditControlTest, TabMovesToTheNextControlAndCtrlTabDoesNot) {
    auto* edit = AddEdit();
    auto* next = AddEdit();
    // Moves the second editor below the first, as AddEdit puts both at the same place.
    next->SetTop(50);
    ShowForm();
    edit->SetFocus();
    Pump();
    InjectKey(VK_CONTROL, true);
    InjectKeyStroke(VK_TAB);
    InjectKey(VK_CONTROL, false);
    Pump();
    EXPECT_TRUE(edit->Focused());
    InjectKeyStroke(VK_TAB);
    Pump();
    EXPECT_TRUE(next->Focused());
}

TEST_F(cxEditControlTest, HintsComeFromThePartUnderTheCursor) {
    auto* edit = AddEdit();
    edit->Properties()->Buttons()->Add()->SetHint(u"Pick|Picks a value");
    edit->SetHint(u"Own hint");
    edit->SetShowHint(true);
    ShowForm();
    // Read once the form is shown, and used both to choose a point inside the button and as the
    // expected hint rectangle.
    const TRect button = edit->ViewInfo()->Buttons(0)->Bounds;
    THintInfo info;
    info.CursorPos = TPoint{button.Left + 2, 5};
    // A result of 0 lets the hint appear and any other value refuses it. Of "Pick|Picks a value"
    // only the part before the bar is the pop-up text.
    EXPECT_EQ(edit->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)), 0);
    EXPECT_EQ(info.HintStr, u"Pick");
    EXPECT_EQ(info.CursorRect, button);
    info.CursorPos = TPoint{20, 5};
    EXPECT_EQ(edit->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)), 0);
    EXPECT_EQ(info.HintStr, u"Own hint");
    info.CursorPos = TPoint{-5, -5};
    EXPECT_NE(edit->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)), 0) << "outside every part";
}

// The handler runs before the value is taken. The refused attempt and the accepted one bring asked
// to 2, and the third leaves it there because the editor is already modified.
TEST_F(cxEditControlTest, UserChangesAskOnEditingFirstAndAReadOnlyEditorRefuses) {
    auto* edit = AddEdit();
    Integer asked = 0;
    bool allow = false;
    edit->SetOnEditing([&](TObject*, bool& CanEdit) {
        ++asked;
        CanEdit = allow;
    });
    edit->SetValidatableEditValue(Variant(u"refused"));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(VarIsNull(edit->EditValue()));
    allow = true;
    edit->SetValidatableEditValue(Variant(u"taken"));
    EXPECT_EQ(VarToStr(edit->EditValue()), u"taken");
    EXPECT_TRUE(edit->ModifiedAfterEnter());
    // Once the binding is modified, no more asking.
    edit->SetValidatableEditValue(Variant(u"again"));
    EXPECT_EQ(asked, 2);
    edit->Properties()->SetReadOnly(true);
    EXPECT_FALSE(edit->ModifiedAfterEnter()) << "a read-only editor forgets its modification";
    // With the base binding nothing stays modified, so a read-only editor refuses.
    auto* plain = new TcxCustomEdit(form);
    plain->SetParent(form);
    plain->Properties()->SetReadOnly(true);
    plain->SetValidatableEditValue(Variant(u"read only"));
    EXPECT_TRUE(VarIsNull(plain->EditValue()));
    plain->Properties()->SetReadOnly(false);
    plain->SetValidatableEditValue(Variant(u"writable"));
    EXPECT_EQ(VarToStr(plain->EditValue()), u"writable");
}

// Forces the horizontal anchor on and makes ChangeScale public, so that the test can reach both.
class TRightAnchoredEdit : public TTestEdit {
    QV_CLASS(TRightAnchoredEdit, TTestEdit)
    explicit TRightAnchoredEdit(TComponent* AOwner) : TTestEdit(AOwner) {}
    using TTestEdit::ChangeScale;

protected:
    bool UsesAnchorX() override { return true; }
};

TEST_F(cxEditControlTest, AnAnchoredEditorStreamsAndScalesItsAnchor) {
    auto* edit = new TRightAnchoredEdit(form);
    edit->SetBounds(10, 10, 100, 24);
    edit->SetParent(form);
    edit->Properties()->SetImmediatePost(true);  // any change re-anchors
    // The anchor is the right edge here, 10 + 100 = 110. Centred, it moves to the middle, 10 + 100
    // / 2 = 60.
    EXPECT_EQ(edit->AnchorX(), 110);
    EXPECT_EQ(edit->AnchorY(), cxMaxInt);
    edit->Properties()->Alignment()->SetHorz(taCenter);
    EXPECT_EQ(edit->AnchorX(), 60);
    TMemoryStream stream;
    WriteComponentToStream(stream, edit);
    const std::string bytes = FormStreamBytes(stream);
    EXPECT_NE(bytes.find(FormStreamName("AnchorX")), std::string::npos);
    // cxMaxInt marks an anchor that isn't in use, so AnchorY is left out of the stream.
    EXPECT_EQ(bytes.find(FormStreamName("AnchorY")), std::string::npos);
    // Scaling by 2/1 takes the anchor from 60 to 120. The unused AnchorY must be skipped, since
    // multiplying cxMaxInt would overflow and lose the marker.
    edit->ChangeScale(2, 1);
    EXPECT_EQ(edit->AnchorX(), 120);
    EXPECT_EQ(edit->AnchorY(), cxMaxInt);
}

TEST_F(cxEditControlTest, HostsAndSpellCheckersReachTheEditorThroughItsInterfaces) {
    auto* edit = AddEdit();
    IcxEditOwner* owner = edit;
    bool created = false;
    // The caller owns the view data. The flag starts as false, so true must have been set by the
    // call.
    std::unique_ptr<TcxCustomEditViewData> viewData(owner->CreateOwnerViewData(created));
    EXPECT_TRUE(created);
    EXPECT_EQ(viewData->Edit(), edit);
    EXPECT_EQ(viewData->Properties(), edit->ActiveProperties());
    Integer asked = 0;
    edit->SetOnEditing([&](TObject*, bool&) { ++asked; });
    IcxSpellCheckerEdit* speller = edit;
    EXPECT_FALSE(speller->SupportsSpelling());
    // A corrected text is stored without asking OnEditing, unlike a value set through
    // SetValidatableEditValue.
    speller->StoreValueFromSpellChecker(Variant(u"spelt"));
    EXPECT_EQ(VarToStr(edit->EditValue()), u"spelt");
    EXPECT_EQ(asked, 0) << "not a user action";
    speller->WriteIsBarControl(true);
    EXPECT_TRUE(edit->IsBarControl());
    IcxTransparentBackgroundControl* background = edit;
    EXPECT_FALSE(background->HasTransparentBackground());
    edit->SetTransparent(true);
    EXPECT_TRUE(background->HasTransparentBackground());
}

TEST_F(cxEditControlTest, SharedRoutines) {
    EXPECT_TRUE(VarEqualsCompatible(Variant(Integer(2)), Variant(2.0)));
    EXPECT_TRUE(VarEqualsCompatible(Variant(u"a"), Variant(u"a")));
    // Compatible comparison bridges numeric types only, so the text "2" doesn't equal the number
    // 2. The exact form also tells Integer 2 from 2.0.
    EXPECT_FALSE(VarEqualsCompatible(Variant(u"2"), Variant(Integer(2))));
    EXPECT_FALSE(VarEqualsExactType(Variant(Integer(2)), Variant(2.0)));
    EXPECT_TRUE(VarEqualsExactType(Null(), Null()));
    for (Char c : {Char(0), Char(9), Char(10), Char(12), Char(13), Char(u' ')}) EXPECT_TRUE(IsWhiteSpaceChar(c));
    EXPECT_FALSE(IsWhiteSpaceChar(u'a'));
    EXPECT_EQ(ShiftOfCxMouseButton(cxmbRight), TShiftState{ssRight});
    EXPECT_EQ(ShiftOfCxMouseButton(cxmbNone), TShiftState{});
    EXPECT_EQ(ShiftOfMouseButton(mbMiddle), TShiftState{ssMiddle});
    // Lives on the stack although the form is its owner. It is destroyed first and takes itself
    // off the form's list, so it isn't freed twice.
    TcxCustomEdit edit(form);
    EXPECT_EQ(FindOwnerComponent(edit.Properties()->Buttons()), &edit);
}

// An editor shown in place over a host control that is a tab stop itself (a grid, a tree):
// tabbing from the editor moves to the controls around the host, never back into the host
// the editor sits on.
TEST(cxInplaceEditTabOrderTest, TabbingFromAVisibleInPlaceEditorSkipsItsHost) {
    std::unique_ptr<TForm> form(new TForm(nullptr));
    form->SetBounds(0, 0, 400, 300);
    auto* before = new TEdit(form.get());
    before->SetParent(form.get());
    before->SetBounds(8, 8, 100, 21);
    auto* host = new TPanel(form.get());
    host->SetParent(form.get());
    host->SetBounds(8, 40, 200, 100);
    host->SetTabStop(true);
    auto* after = new TEdit(form.get());
    after->SetParent(form.get());
    after->SetBounds(8, 150, 100, 21);
    // Declared after the form and so destroyed before it, while the host and the form are still
    // there.
    TcxInplaceEditList editors(form.get());
    TcxCustomEdit* edit = editors.GetEdit(TcxTextEditProperties::StaticClass());
    edit->SetParent(host);
    edit->SetBounds(2, 2, 120, 21);
    form->Show();
    TcxCustomEditData* data = nullptr;
    edit->Activate(data, true);
    Application->ProcessMessages();
    TWinControl* current = form->ActiveControl();
    // The focus may be on the editor or on an inner control it hosts, so both are accepted. The
    // searches below start from whichever has it.
    ASSERT_TRUE(current == edit || current->Parent() == edit) << "the editor has the focus";
    // The arguments after the control are direction, tab stops only and same parent only. The host
    // is a tab stop itself, yet going back gives before and going forward gives after.
    EXPECT_EQ(form->FindNextControl(current, false, true, false), before);
    EXPECT_EQ(form->FindNextControl(current, true, true, false), after);
    // Hidden again, the editor leaves the host its place in the order.
    edit->SetVisible(false);
    EXPECT_EQ(form->FindNextControl(before, true, true, false), host);
}

}  // namespace
