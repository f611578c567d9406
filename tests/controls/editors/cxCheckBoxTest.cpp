// The check box: the state of a value and the refused values, toggling by clicks, Space and
// the accelerator with its events in order, ImmediatePost, the application's streamed
// settings and a state streamed before the properties.

#include "controls/editors/cxCheckBox.h"
#include "platform/rtl/Filer.h"
#include "tests/controls/editors/FormStreamBytes.h"
#include "tests/controls/editors/TestEditor.h"
#include "tests/controls/lookandfeel/ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using TEvents = std::vector<std::string>;

// A form with check boxes on it and one list of what their events reported. A test sets its check
// box up, calls Watch, acts, and compares what Take returns; events fired before Watch are not
// recorded.
class cxCheckBoxTest : public TControlsFormTest {
protected:
    // AutoSize is left as it is, so the control may adjust the height. The ampersand in the
    // default caption makes R its accelerator.
    TcxCheckBox* AddCheckBox(TRect R = TRect{10, 10, 130, 31}, const String& ACaption = u"&Received") {
        auto* checkBox = new TcxCheckBox(form);
        checkBox->SetBounds(R.Left, R.Top, R.Width(), R.Height());
        checkBox->SetCaption(ACaption);
        checkBox->SetParent(form);
        return checkBox;
    }
    // Every event of the check box, in the order they come.
    void Watch(TcxCheckBox* ACheckBox) {
        // The handlers capture the fixture, and all of them add to the same list. Two watched
        // check boxes could not be told apart in it.
        ACheckBox->Properties()->SetOnChange([this](TObject*) { events.push_back("change"); });
        ACheckBox->Properties()->SetOnEditValueChanged([this](TObject*) { events.push_back("value"); });
        ACheckBox->SetOnClick([this](TObject*) { events.push_back("click"); });
    }
    // Swapping with an empty list returns the events and clears them in one step, so each
    // comparison sees just what happened since the last one.
    TEvents Take() {
        TEvents result;
        result.swap(events);
        return result;
    }
    TEvents events;
};

// A value equal to the checked or the unchecked value gives that state, and whatever matches
// neither is grayed. This is why the integer 1 is not checked, although the text "True" is.
TEST_F(cxCheckBoxTest, AValueIsCheckedUncheckedOrElseGrayed) {
    auto* checkBox = AddCheckBox();
    TcxCustomCheckBoxProperties* properties = checkBox->Properties();
    struct TCase {
        const char* name;
        Variant value;
        TcxCheckBoxState state;
    } cases[] = {
        {"Boolean True", Variant(true), cbsChecked},
        {"Boolean False", Variant(false), cbsUnchecked},
        {"the text True, compared as text", Variant(u"True"), cbsChecked},
        {"the text False, compared as text", Variant(u"False"), cbsUnchecked},
        {"the integer 1", Variant(Integer(1)), cbsGrayed},
        {"Null", Null(), cbsGrayed},
        {"other text", Variant(u"yes"), cbsGrayed},
    };
    for (const TCase& c : cases) {
        // The same value is tried twice: through the properties, which work the state out without
        // a control, and through the control's edit value.
        EXPECT_EQ(properties->GetState(c.value), c.state) << c.name;
        checkBox->SetEditValue(c.value);
        EXPECT_EQ(checkBox->State(), c.state) << c.name;
        // Checked is true for cbsChecked alone; a grayed check box answers false.
        EXPECT_EQ(checkBox->Checked(), c.state == cbsChecked) << c.name;
    }
    EXPECT_EQ(properties->GetDisplayText(Variant(true)), u"True");
    EXPECT_EQ(properties->GetDisplayText(Variant(false)), u"False");
    // The display text follows the state, and the grayed state has an empty text unless one is
    // set.
    EXPECT_EQ(properties->GetDisplayText(Null()), u"");
}

// A checked value equal to the unchecked one, or Null for either of them, is ignored without an
// error or a notification. The grayed value may be Null.
TEST_F(cxCheckBoxTest, ValuesThatWouldMakeTwoStatesAlikeAreRefused) {
    auto* checkBox = AddCheckBox();
    TcxCustomCheckBoxProperties* properties = checkBox->Properties();
    Integer changes = 0;
    checkBox->Properties()->SetOnPropertiesChanged([&](TObject*) { ++changes; });
    properties->SetValueChecked(Variant(false));
    // The exact type is compared because the text "True" would also match the Boolean when
    // compared as text.
    EXPECT_TRUE(VarEqualsExactType(properties->ValueChecked(), Variant(true))) << "the unchecked value";
    properties->SetValueChecked(Null());
    EXPECT_TRUE(VarEqualsExactType(properties->ValueChecked(), Variant(true))) << "Null";
    properties->SetValueUnchecked(Null());
    EXPECT_TRUE(VarEqualsExactType(properties->ValueUnchecked(), Variant(false)));
    // The three refused values above must not have been announced as changes.
    EXPECT_EQ(changes, 0);
    properties->SetValueGrayed(Variant(u"?"));
    EXPECT_EQ(VarToStr(properties->ValueGrayed()), u"?");
    properties->SetValueGrayed(Null());
    EXPECT_TRUE(VarIsNull(properties->ValueGrayed())) << "Null is a grayed value";
    properties->SetValueChecked(Variant(u"Y"));
    properties->SetValueUnchecked(Variant(u"N"));
    // Four values were accepted: "?" and Null as the grayed value, "Y" as the checked and "N" as
    // the unchecked one.
    EXPECT_EQ(changes, 4);
    // The text "Y" is no longer a match for Boolean True.
    checkBox->SetEditValue(Variant(u"Y"));
    EXPECT_TRUE(checkBox->Checked());
    checkBox->SetEditValue(Variant(true));
    // True now matches neither "Y" nor "N", so it falls through to grayed.
    EXPECT_EQ(checkBox->State(), cbsGrayed);
}

TEST_F(cxCheckBoxTest, DisplayTextsAreStoredOnlyWhenTheyDifferFromTheirDefaults) {
    auto* checkBox = AddCheckBox();
    TcxCustomCheckBoxProperties* properties = checkBox->Properties();
    properties->SetDisplayChecked(u"True");
    // Setting a text equal to the default does not count as a change, so nothing would be written
    // to the form's stream.
    EXPECT_FALSE(properties->IsDisplayCheckedStored());
    properties->SetDisplayChecked(u"Yes");
    EXPECT_TRUE(properties->IsDisplayCheckedStored());
    EXPECT_EQ(properties->GetDisplayText(Variant(true)), u"Yes");
    properties->SetDisplayChecked(u"True");
    // Going back to the default text also takes the mark of being stored away again.
    EXPECT_FALSE(properties->IsDisplayCheckedStored());
    properties->SetDisplayGrayed(u"-");
    // The integer 7 equals neither the checked nor the unchecked value, so it takes the grayed
    // text.
    EXPECT_EQ(properties->GetDisplayText(Variant(Integer(7))), u"-");
    EXPECT_EQ(properties->DisplayUnchecked(), u"False");
}

// From unchecked, the order is grayed, checked, unchecked when grayed is allowed, and just
// checked, unchecked when it is not. The last state in each list shows that the round starts
// again.
TEST_F(cxCheckBoxTest, ToggleRunsThroughTheStatesTheSettingsAllow) {
    auto* checkBox = AddCheckBox();
    struct TCase {
        bool allowGrayed;
        std::vector<TcxCheckBoxState> states;
    } cases[] = {
        {true, {cbsGrayed, cbsChecked, cbsUnchecked, cbsGrayed}},
        {false, {cbsChecked, cbsUnchecked, cbsChecked}},
    };
    for (const TCase& c : cases) {
        checkBox->Properties()->SetAllowGrayed(c.allowGrayed);
        // Both rounds begin at unchecked, whatever state the round before ended in.
        checkBox->SetChecked(false);
        for (TcxCheckBoxState state : c.states) {
            checkBox->Toggle();
            EXPECT_EQ(checkBox->State(), state) << "AllowGrayed " << c.allowGrayed;
        }
    }
    // AllowGrayed is off after the last case, so it limits what Toggle reaches, not what code may
    // set.
    checkBox->SetState(cbsGrayed);
    EXPECT_FALSE(checkBox->Checked());
    checkBox->SetChecked(true);
    EXPECT_EQ(checkBox->State(), cbsChecked);
    checkBox->Clear();
    EXPECT_EQ(checkBox->State(), cbsUnchecked);
}

// The toggle happens on the release, and only when the button comes up over the control. The
// caption counts as much as the check itself.
TEST_F(cxCheckBoxTest, OneClickTogglesOnceAndAReleaseOffTheCheckDoesNot) {
    auto* checkBox = AddCheckBox();
    ShowForm();
    Watch(checkBox);
    MoveTo(checkBox, {8, 10});
    Press(checkBox, {8, 10});
    // Looked at while the button is still down: the press shows at once, but no event has been
    // fired yet.
    EXPECT_EQ(checkBox->ViewInfo()->CheckBoxState, ecsPressed);
    EXPECT_TRUE(checkBox->Focused());
    Release(checkBox, {8, 10});
    // The order is part of the contract: the click first, then the change, then the new edit
    // value.
    EXPECT_EQ(Take(), (TEvents{"click", "change", "value"}));
    EXPECT_TRUE(checkBox->Checked());
    // The mouse is still over the control after the release, so the check goes back to hot and not
    // to normal.
    EXPECT_EQ(checkBox->ViewInfo()->CheckBoxState, ecsHot);
    // Pressed on the caption, dragged off the control and released there.
    Tick(1000);
    Press(checkBox, {60, 10});
    MoveTo(checkBox, {200, 60});
    // The button is still held here, but with the mouse off the control the check no longer looks
    // pressed.
    EXPECT_EQ(checkBox->ViewInfo()->CheckBoxState, ecsNormal);
    Release(checkBox, {200, 60});
    EXPECT_EQ(Take(), TEvents{});
    EXPECT_TRUE(checkBox->Checked());
    // Back in, a press and release on the caption toggles too.
    Tick(1000);
    MoveTo(checkBox, {60, 10});
    Press(checkBox, {60, 10});
    Release(checkBox, {60, 10});
    EXPECT_EQ(Take(), (TEvents{"click", "change", "value"}));
    EXPECT_FALSE(checkBox->Checked());
}

// The key going down only presses the check, and the key coming up toggles it. The second control
// is there to take the focus between the two.
TEST_F(cxCheckBoxTest, SpaceDownAndUpTogglesOnceButNotAfterTheFocusLeft) {
    auto* checkBox = AddCheckBox();
    auto* other = AddCheckBox(TRect{10, 40, 130, 61}, u"Issued");
    ShowForm();
    checkBox->SetFocus();
    // Focus changes and injected keys arrive as messages, so they take effect only once the queue
    // has been pumped.
    Pump();
    Watch(checkBox);
    InjectKey(VK_SPACE, true);
    Pump();
    EXPECT_TRUE(checkBox->IsCheckPressed());
    EXPECT_EQ(checkBox->ViewInfo()->CheckBoxState, ecsPressed);
    EXPECT_EQ(Take(), TEvents{}) << "nothing before the key comes up";
    InjectKey(VK_SPACE, false);
    Pump();
    EXPECT_EQ(Take(), (TEvents{"click", "change", "value"}));
    EXPECT_TRUE(checkBox->Checked());
    EXPECT_FALSE(checkBox->IsCheckPressed());

    InjectKey(VK_SPACE, true);
    Pump();
    other->SetFocus();
    Pump();
    // Losing the focus cancels the press, so nothing is left waiting for the key to come up.
    EXPECT_FALSE(checkBox->IsCheckPressed());
    // This key-up goes to the other check box, which saw no key-down of its own and so must not
    // toggle either.
    InjectKey(VK_SPACE, false);
    Pump();
    EXPECT_EQ(Take(), TEvents{});
    EXPECT_TRUE(checkBox->Checked());
    EXPECT_FALSE(other->Checked()) << "its own Space never went down";
}

TEST_F(cxCheckBoxTest, InPlaceATypedSpaceToggles) {
    // The second argument makes this an in-place editor.
    auto* checkBox = new TcxCheckBox(form, true);
    checkBox->SetBounds(10, 10, 60, 20);
    checkBox->SetParent(form);
    ShowForm();
    Watch(checkBox);
    // In place a single character message is enough. It is sent straight to the control, without
    // the key-down and key-up pair the ordinary check box waits for.
    checkBox->Perform(WM_CHAR, WPARAM(u' '), 0);
    EXPECT_TRUE(checkBox->Checked());
    EXPECT_EQ(Take(), (TEvents{"click", "change", "value"}));
    checkBox->SetEnabled(false);
    checkBox->Perform(WM_CHAR, WPARAM(u' '), 0);
    // The check stays as the first space left it, so checked here means that the second one did
    // nothing.
    EXPECT_TRUE(checkBox->Checked()) << "a disabled check is not toggled";
}

// Changing which value means checked can change the state while the edit value stays the same.
TEST_F(cxCheckBoxTest, NewValuesThatChangeTheStateClickAndNotify) {
    auto* checkBox = AddCheckBox();
    checkBox->SetChecked(true);
    Watch(checkBox);
    // True is no longer the checked value: the check box shows grayed and says so.
    checkBox->Properties()->SetValueChecked(Variant(u"Y"));
    EXPECT_EQ(checkBox->State(), cbsGrayed);
    // The view info must follow as well, or the control would go on painting the old state.
    EXPECT_EQ(checkBox->ViewInfo()->State, cbsGrayed);
    // There is no "value" event, because the edit value is still True; only its meaning has
    // changed.
    EXPECT_EQ(Take(), (TEvents{"click", "change"}));
    checkBox->Properties()->SetDisplayChecked(u"Yes");
    EXPECT_EQ(Take(), TEvents{}) << "the state did not change";
    // A caption given through the properties (the old way) becomes the control's.
    checkBox->Properties()->SetCaption(u"Old way");
    EXPECT_EQ(checkBox->Caption(), u"Old way");
    // The caption is moved and not copied: afterwards the properties no longer hold one.
    EXPECT_FALSE(checkBox->Properties()->IsCaptionAssigned());
}

// The accelerator acts like a click on the check box: it takes the focus, toggles and fires the
// same events in the same order.
TEST_F(cxCheckBoxTest, TheCaptionsAcceleratorFocusesAndToggles) {
    auto* other = AddCheckBox(TRect{10, 40, 130, 61}, u"Issued");
    auto* checkBox = AddCheckBox();
    ShowForm();
    other->SetFocus();
    Pump();
    Watch(checkBox);
    // The lower-case r matches the capital after the ampersand. The result 1 says that the
    // character was used, and 0 lets the search go on to other controls.
    EXPECT_EQ(checkBox->Perform(CM_DIALOGCHAR, WPARAM(u'r'), 0), 1);
    EXPECT_TRUE(checkBox->Focused());
    EXPECT_TRUE(checkBox->Checked());
    EXPECT_EQ(Take(), (TEvents{"click", "change", "value"}));
    EXPECT_EQ(checkBox->Perform(CM_DIALOGCHAR, WPARAM(u'x'), 0), 0) << "not its accelerator";
    checkBox->SetEnabled(false);
    // The same character that worked before is refused once the control is disabled, and the state
    // stays as it was.
    EXPECT_EQ(checkBox->Perform(CM_DIALOGCHAR, WPARAM(u'r'), 0), 0) << "cannot take the focus";
    EXPECT_TRUE(checkBox->Checked());
}

// A check box whose binding records what is posted to it.
class TPostingCheckBox : public TcxCheckBox {
    QV_CLASS(TPostingCheckBox, TcxCheckBox)
    explicit TPostingCheckBox(TComponent* AOwner) : TcxCheckBox(AOwner) { InitializeEdit(); }
    // The cast holds because GetDataBindingClass below names this very class for the binding.
    TTestEditDataBinding* Binding() const { return static_cast<TTestEditDataBinding*>(DataBinding()); }

protected:
    // The constructor above calls InitializeEdit itself because a virtual call made in a base
    // class constructor would not reach this override. Called from this class's own constructor,
    // it does.
    TClass GetDataBindingClass() override { return TTestEditDataBinding::StaticClass(); }
};

TEST_F(cxCheckBoxTest, ImmediatePostPostsEachToggle) {
    auto* checkBox = new TPostingCheckBox(form);
    checkBox->SetBounds(10, 10, 120, 21);
    checkBox->SetParent(form);
    ShowForm();
    Watch(checkBox);
    // Each click toggles the check box, so the state at any point follows from the number of
    // clicks so far.
    auto click = [&] {
        Tick(1000);
        MoveTo(checkBox, {8, 10});
        Press(checkBox, {8, 10});
        Release(checkBox, {8, 10});
    };
    click();
    EXPECT_TRUE(checkBox->Binding()->stored.empty()) << "without ImmediatePost nothing is posted";
    checkBox->Properties()->SetImmediatePost(true);
    // Drops the events of the first click, so that the comparison below sees those of the second
    // alone.
    Take();
    click();
    // An assertion that ends the test, since the next line reads the first entry and must not do
    // so on an empty list.
    ASSERT_EQ(checkBox->Binding()->stored.size(), 1u);
    // The first value posted is False because the click without ImmediatePost had already checked
    // the box.
    EXPECT_TRUE(VarEqualsExactType(checkBox->Binding()->stored[0], Variant(false)));
    EXPECT_EQ(Take(), (TEvents{"click", "change", "value"}));
    click();
    ASSERT_EQ(checkBox->Binding()->stored.size(), 2u);
    EXPECT_TRUE(VarEqualsExactType(checkBox->Binding()->stored[1], Variant(true)));
    Take();
    // Set from code it is no user action: nothing is posted, and the value's events come
    // before the click.
    checkBox->SetChecked(false);
    EXPECT_EQ(checkBox->Binding()->stored.size(), 2u);
    EXPECT_EQ(Take(), (TEvents{"value", "click", "change"}));
}

// A handler that refuses the edit stops the whole toggle, so even the click event is not fired.
TEST_F(cxCheckBoxTest, EditingRefusedLeavesTheStateAsItWas) {
    auto* checkBox = AddCheckBox();
    ShowForm();
    checkBox->SetOnEditing([](TObject*, bool& CanEdit) { CanEdit = false; });
    Watch(checkBox);
    MoveTo(checkBox, {8, 10});
    Press(checkBox, {8, 10});
    Release(checkBox, {8, 10});
    EXPECT_FALSE(checkBox->Checked());
    EXPECT_EQ(Take(), TEvents{});
}

// Writes a check box, looks at the raw bytes to see which properties were stored, then reads them
// into a second one and compares.
TEST_F(cxCheckBoxTest, TheApplicationsSettingsStreamAndComeBack) {
    auto* checkBox = AddCheckBox();
    checkBox->SetName(u"cbReceived");
    checkBox->Properties()->SetNullStyle(nssUnchecked);
    checkBox->SetChecked(true);
    TMemoryStream stream;
    WriteComponentToStream(stream, checkBox);
    const std::string bytes = FormStreamBytes(stream);
    EXPECT_NE(bytes.find(FormStreamName("NullStyle")), std::string::npos);
    EXPECT_NE(bytes.find(FormStreamName("nssUnchecked")), std::string::npos);
    EXPECT_NE(bytes.find(FormStreamName("State")), std::string::npos);
    EXPECT_EQ(bytes.find(FormStreamName("ValueChecked")), std::string::npos) << "the default True is not stored";
    const std::string checked = FormStreamName("Checked");
    const std::size_t first = bytes.find(checked);
    // Needed before the next search: with nothing found, first + 1 would wrap round to 0 and
    // search from the beginning again.
    ASSERT_NE(first, std::string::npos);
    // The text "Checked" also occurs within longer names, so a second hit would mean that Checked
    // or a property whose name contains it was written along with State.
    EXPECT_EQ(bytes.find(checked, first + 1), std::string::npos) << "only the state's cbsChecked carries it";
    EXPECT_NE(bytes.find(FormStreamName("cbsChecked")), std::string::npos);
    // The stream carries the name cbReceived, and one owner cannot hold two components of the same
    // name, so the original gives its name up before the copy is read.
    checkBox->SetName(u"cbOriginal");

    // Writing left the position at the end of the stream, so reading has to start again from 0.
    stream.SetPosition(0);
    auto* copy = new TcxCheckBox(form);
    copy->SetParent(form);
    // The handlers are attached before the reading, or events fired while loading would go
    // unnoticed.
    Watch(copy);
    ReadComponentFromStream(stream, copy);
    EXPECT_TRUE(copy->Checked());
    EXPECT_EQ(copy->Properties()->NullStyle(), nssUnchecked);
    // The ampersand is part of the stored caption, so the accelerator survives as well.
    EXPECT_EQ(copy->Caption(), u"&Received");
    EXPECT_EQ(Take(), TEvents{}) << "loading fires nothing";
}

TEST_F(cxCheckBoxTest, AGlyphStripStreamsAndComesBackAndNoGlyphWritesNone) {
    const TColor cells[] = {clRed, clLime, clBlue, clYellow};
    TBitmap strip;
    strip.SetPixelFormat(pf24bit);
    strip.SetSize(13 * 4, 13);
    for (Integer i = 0; i < 4; ++i) {
        strip.Canvas()->Brush()->SetColor(cells[i]);
        strip.Canvas()->FillRect(Bounds(13 * i, 0, 13, 13));
    }
    auto* checkBox = AddCheckBox();
    checkBox->Properties()->SetGlyph(&strip);
    checkBox->Properties()->SetGlyphCount(4);
    TMemoryStream stream;
    WriteComponentToStream(stream, checkBox);
    EXPECT_NE(FormStreamBytes(stream).find(FormStreamName("Properties.Glyph.")), std::string::npos);

    stream.SetPosition(0);
    auto* copy = new TcxCheckBox(form);
    copy->SetParent(form);
    ReadComponentFromStream(stream, copy);
    // Checked first so that the pointer fetched below is known to stand for a picture that was
    // loaded.
    ASSERT_TRUE(copy->Properties()->HasGlyph());
    TBitmap* glyph = copy->Properties()->Glyph();
    EXPECT_EQ(glyph->Width(), 13 * 4);
    EXPECT_EQ(glyph->Height(), 13);
    for (Integer i = 0; i < 4; ++i)
        EXPECT_EQ(ColorToRGB(glyph->Canvas()->Pixels(13 * i + 6, 6)), ColorToRGB(cells[i])) << "cell " << i;
    EXPECT_EQ(copy->Properties()->GlyphCount(), 4);

    // Writing a check box without a picture neither stores one nor makes an empty one.
    auto* plain = AddCheckBox();
    TMemoryStream plainStream;
    WriteComponentToStream(plainStream, plain);
    EXPECT_EQ(FormStreamBytes(plainStream).find(FormStreamName("Properties.Glyph.")), std::string::npos);
    // Asked after the writing, since the writer looking at the glyph must not create one on the
    // way.
    EXPECT_FALSE(plain->Properties()->HasGlyph());
}

// State is read while the copy still has its default values, so the value that belongs to it is
// not known yet. The state has to be kept and turned into an edit value once everything has been
// loaded.
TEST_F(cxCheckBoxTest, AStateStreamedBeforeItsValueIsAppliedAfterLoading) {
    for (TcxCheckBoxState state : {cbsChecked, cbsGrayed}) {
        auto* checkBox = AddCheckBox();
        // None of the three values is a default, so a state applied too early would leave a value
        // behind that matches none of them.
        checkBox->Properties()->SetValueChecked(Variant(u"S"));
        checkBox->Properties()->SetValueUnchecked(Variant(u"N"));
        checkBox->Properties()->SetValueGrayed(Variant(Integer(2)));
        checkBox->SetState(state);
        TMemoryStream stream;
        WriteComponentToStream(stream, checkBox);
        const std::string bytes = FormStreamBytes(stream);
        ASSERT_LT(bytes.find(FormStreamName("State")), bytes.find(FormStreamName("ValueChecked")))
            << "the state comes first in the stream";

        stream.SetPosition(0);
        auto* copy = new TcxCheckBox(form);
        copy->SetParent(form);
        Watch(copy);
        ReadComponentFromStream(stream, copy);
        EXPECT_EQ(copy->State(), state);
        EXPECT_EQ(VarToStr(copy->Properties()->ValueChecked()), u"S");
        EXPECT_TRUE(VarEqualsExactType(copy->Properties()->ValueGrayed(), Variant(Integer(2))));
        if (state == cbsChecked) {
            // The edit value is the streamed "S" and not the default True that stood for checked
            // when State was read.
            EXPECT_EQ(VarToStr(copy->EditValue()), u"S");
        }
        EXPECT_EQ(Take(), TEvents{}) << "loading fires nothing";
    }

    // Nothing streamed: unchecked after loading, whatever the value was before.
    auto* plain = AddCheckBox();
    TMemoryStream plainStream;
    WriteComponentToStream(plainStream, plain);
    plainStream.SetPosition(0);
    auto* loaded = new TcxCheckBox(form);
    loaded->SetParent(form);
    // Null makes the check box grayed beforehand, so the unchecked state found below must come
    // from the loading.
    loaded->SetEditValue(Null());
    ReadComponentFromStream(plainStream, loaded);
    EXPECT_EQ(loaded->State(), cbsUnchecked);
    EXPECT_TRUE(VarEqualsExactType(loaded->EditValue(), Variant(false)));
}

TEST_F(cxCheckBoxTest, TheCheckBoxIsRegisteredAndFollowsItsParentsColour) {
    auto* checkBox = AddCheckBox();
    EXPECT_TRUE(checkBox->ParentColor());
    EXPECT_EQ(checkBox->Width(), 120);
    auto* fresh = new TcxCheckBox(form);
    EXPECT_EQ(fresh->Width(), 121);
    // Without this style the VCL treats a double click as another ordinary click, so fast clicks
    // each count.
    EXPECT_FALSE(fresh->ControlStyle().Contains(csDoubleClicks));
    EXPECT_FALSE(fresh->Checked());
    // A new check box holds the Boolean False, not Null, and so starts unchecked and not grayed.
    EXPECT_TRUE(VarEqualsExactType(fresh->EditValue(), Variant(false)));
    TcxRegisteredClasses* registry = GetEditPropertiesRegistry();
    bool found = false;
    for (Integer i = 0; i < registry->Count(); ++i)
        if (registry->Items(i) == TcxCheckBoxProperties::StaticClass()) {
            found = true;
            EXPECT_EQ(registry->Descriptions(i), u"CheckBox");
        }
    EXPECT_TRUE(found);
    // The way back from the properties to the control: a container given only the properties'
    // class learns which editor to create.
    EXPECT_EQ(TcxCustomEditProperties::ContainerClassOf(TcxCheckBoxProperties::StaticClass()), TcxCheckBox::StaticClass());
}

// Needs no form, as the items stand alone. One list is taken through copying, use as a list of
// captions, and sorting.
TEST(cxCaptionItemsTest, ItemsCopyAndSortByCaptionAndServeTheValueForms) {
    TcxCaptionItems items(nullptr);
    for (const char16_t* caption : {u"kiwi", u"Apple", u"fig"}) {
        auto* item = static_cast<TcxCaptionItem*>(items.Add());
        item->SetCaption(caption);
    }
    items.Items(1)->SetTag(7);
    TcxCaptionItem copy(nullptr);
    copy.Assign(items.Items(1));
    EXPECT_EQ(copy.Caption(), u"Apple");
    EXPECT_EQ(copy.Tag(), 7);
    // A tag of zero is the default and is not stored; only the item given 7 has one to store.
    EXPECT_FALSE(items.Items(0)->IsTagStored());
    EXPECT_TRUE(items.Items(1)->IsTagStored());

    // The interface points to the list on the stack and does not own it.
    IcxCaptionItemList* list = &items;
    EXPECT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->GetCaption(2), u"fig");
    const Variant value = EncodeCheckStates({cbsChecked, cbsGrayed, cbsUnchecked}, list, cvfCaptions);
    // Each caption is preceded by its length, 5 for Apple and 4 for kiwi. The unchecked fig is
    // left out, and the grayed Apple comes before the checked kiwi although kiwi is first in the
    // list.
    EXPECT_EQ(VarToStr(value), u"5:Apple;4:kiwi");

    // Sorted, the items follow their captions without regard to case, also when one changes.
    items.SetSorted(true);
    EXPECT_EQ(items.Items(0)->Caption(), u"Apple");
    EXPECT_EQ(items.Items(1)->Caption(), u"fig");
    EXPECT_EQ(items.Items(2)->Caption(), u"kiwi");
    // Renaming Apple to plum moves it behind fig and kiwi, from index 0 to index 2, without
    // another call to sort.
    items.Items(0)->SetCaption(u"plum");
    EXPECT_EQ(items.Items(2)->Caption(), u"plum");
    // The tag came along, so it is the item itself that moved and not just its caption.
    EXPECT_EQ(items.Items(2)->Tag(), 7);
}

}  // namespace
