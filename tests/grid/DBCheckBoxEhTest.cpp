// The data-aware check box over a real in-memory table: field values read into states by the
// two lists of texts, states written back, the Space cycle, and its painting.

#include "DBCtrlsEhTestSupport.h"

#include "../support/ReferenceImage.h"

#include "platform/win/Gdi.h"
#include "platform/win/Imm.h"

namespace {

class DBCheckBoxTest : public DataControlsTest {
protected:
    // Creates a box owned by the form, which therefore frees it. An empty field name leaves it
    // unbound, keeping its own value; otherwise it is tied to the fixture's table through source.
    TDBCheckBoxEh* Box(const String& field, Integer left = 10, Integer top = 10) {
        auto* box = new TDBCheckBoxEh(form);
        box->SetBounds(left, top, 90, 17);
        box->SetParent(form);
        if (!field.empty()) {
            box->SetDataSource(source);
            box->SetDataField(field);
        }
        return box;
    }
    // Changes the current record and posts it, so the table is no longer in edit mode when a test
    // goes on to read the box.
    void SetField(const String& name, const Variant& value) {
        table->Edit();
        table->FieldByName(name)->SetValue(value);
        table->Post();
    }
};

TEST_F(DBCheckBoxTest, FieldValuesMapToStatesByTheirTexts) {
    struct Case {
        const char16_t* field;
        const char16_t* checked;
        const char16_t* unchecked;
        Variant value;
        TCheckBoxState state;
    };
    // For a text field each list is split at ';', blanks around a text are dropped and case is
    // ignored, so " Y ; S" matches "s". A value found in neither list, such as "x", reads as
    // grayed, and so does Null unless a list contains the empty text.
    const Case cases[] = {
        {u"PAID", u"True", u"False", Variant(true), cbChecked},
        {u"PAID", u"True", u"False", Variant(false), cbUnchecked},
        {u"PAID", u"True", u"False", Null(), cbGrayed},
        // Other texts do not change how a Boolean field reads.
        {u"PAID", u"Y;S", u"N", Variant(true), cbChecked},
        {u"PAID", u"Y;S", u"N", Variant(false), cbUnchecked},
        {u"PAID", u"Y;S", u"N", Null(), cbGrayed},
        {u"FLAG", u"Y;S;", u"N", Variant(String(u"y")), cbChecked},
        {u"FLAG", u"Y;S;", u"N", Variant(String(u"S")), cbChecked},
        {u"FLAG", u"Y;S;", u"N", Null(), cbChecked},  // the trailing ';' takes the empty text
        {u"FLAG", u"Y;S;", u"N", Variant(String(u"n")), cbUnchecked},
        {u"FLAG", u"Y;S;", u"N", Variant(String(u"x")), cbGrayed},
        {u"FLAG", u" Y ; S", u"N", Variant(String(u"s")), cbChecked},
        {u"FLAG", u"True", u"False", Null(), cbGrayed},
        {u"FLAG", u"True", u"False;Off", Variant(String(u"OFF")), cbUnchecked},
    };
    // A single box goes through all the cases, so each one also checks that a new field and new
    // lists replace the previous ones completely.
    TDBCheckBoxEh* box = Box(String());
    EXPECT_EQ(box->State(), cbUnchecked) << "no field: its own False";
    box->SetDataSource(source);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << DBCtrlsUtf8(c.field) << " " << DBCtrlsUtf8(c.checked) << " " << DBCtrlsUtf8(VarToStrDef(c.value, u"null")));
        box->SetDataField(c.field);
        box->SetValueChecked(c.checked);
        box->SetValueUnchecked(c.unchecked);
        SetField(c.field, c.value);
        EXPECT_EQ(box->State(), c.state);
        // Taking a state from the field must not count as a change made by the user.
        EXPECT_FALSE(box->Modified());
    }
}

TEST_F(DBCheckBoxTest, StatesAreWrittenAsTheFirstTextOrAsABoolean) {
    TDBCheckBoxEh* flag = Box(u"FLAG");
    flag->SetValueChecked(u"Y;S;");
    flag->SetValueUnchecked(u"N;No");
    // Only the first text of a list is ever written: "Y" out of "Y;S;" and "N" out of "N;No".
    // Grayed has no text and is stored as Null.
    const std::pair<TCheckBoxState, Variant> texts[] = {
        {cbChecked, Variant(String(u"Y"))}, {cbUnchecked, Variant(String(u"N"))}, {cbGrayed, Null()}};
    for (const auto& [state, stored] : texts) {
        flag->SetState(state);
        // Setting the state is enough to put the table into edit mode; the test does not call Edit
        // itself.
        EXPECT_EQ(table->State(), dsEdit);
        table->Post();
        EXPECT_TRUE(VarSameValue(table->FieldByName(u"FLAG")->Value(), stored)) << state;
    }
}

TEST_F(DBCheckBoxTest, ABooleanFieldWithOtherTextsReadsBackWhatWasWritten) {
    TDBCheckBoxEh* paid = Box(u"PAID");
    paid->SetValueChecked(u"Y;S");
    paid->SetValueUnchecked(u"N");
    // Moving to another record and back makes the box read the field afresh instead of showing the
    // state just set. The round ends on checked, which is why the field must hold true afterwards.
    for (TCheckBoxState state : {cbChecked, cbUnchecked, cbGrayed, cbChecked}) {
        paid->SetState(state);
        table->Post();
        table->Next();
        table->Prior();
        EXPECT_EQ(paid->State(), state) << "read back after a move";
    }
    EXPECT_EQ(table->FieldByName(u"PAID")->AsBoolean(), true);
}

TEST_F(DBCheckBoxTest, SpaceStepsThroughTheStatesAndGrayedOnlyWhenAllowed) {
    TDBCheckBoxEh* box = Box(u"FLAG");
    box->SetValueChecked(u"Y");
    box->SetValueUnchecked(u"N");
    SetField(u"FLAG", Variant(String(u"N")));
    Show();
    box->SetFocus();
    Pump();
    // The field starts at "N", so the first Space checks the box. While grayed is not allowed, the
    // cycle has just two states.
    const std::vector<TCheckBoxState> plain{cbChecked, cbUnchecked, cbChecked};
    for (TCheckBoxState expected : plain) {
        Key(VK_SPACE);
        EXPECT_EQ(box->State(), expected);
    }
    EXPECT_EQ(table->State(), dsEdit);
    box->SetAllowGrayed(true);
    // Continues from the checked state left by the loop above. The full cycle is checked,
    // unchecked, grayed and checked again; it stops on unchecked, so "N" is the text that leaving
    // the box must store.
    const std::vector<TCheckBoxState> grayed{cbUnchecked, cbGrayed, cbChecked, cbUnchecked};
    for (TCheckBoxState expected : grayed) {
        Key(VK_SPACE);
        EXPECT_EQ(box->State(), expected);
    }
    // Leaving posts the state into the field.
    other->SetFocus();
    Pump();
    EXPECT_EQ(table->FieldByName(u"FLAG")->AsString(), u"N");
    // A click on an unfocused box takes the focus and toggles once.
    Click(box, 5, 8);
    EXPECT_EQ(GetFocus(), box->Handle());
    EXPECT_EQ(box->State(), cbGrayed);
    Key(VK_ESCAPE);
    EXPECT_EQ(box->State(), cbUnchecked) << "Escape reads the field again";
}

// A check box takes no typed text: while it has the focus its window has no input method,
// and the edit it leaves the focus to has one again.
TEST_F(DBCheckBoxTest, TheFocusedBoxHasNoInputMethod) {
    TDBCheckBoxEh* box = Box(u"FLAG");
    EXPECT_EQ(box->ImeMode(), imDisable);
    Show();
    box->SetFocus();
    Pump();
    ASSERT_EQ(GetFocus(), box->Handle());
    // ImmGetContext returns null when a window has no input context associated with it. The same
    // call after the focus has moved must return one again.
    EXPECT_EQ(ImmGetContext(box->Handle()), nullptr);
    other->SetFocus();
    Pump();
    HIMC context = ImmGetContext(box->Handle());
    EXPECT_NE(context, nullptr) << "the window shares the thread's input method again";
    // A context obtained from ImmGetContext has to be released for the same window.
    if (context) ImmReleaseContext(box->Handle(), context);
}

// The field holds "Y" throughout; only the lists change, and each setter must re-evaluate the
// state. The lower-case "y" in the unchecked list still matches, as case is ignored.
TEST_F(DBCheckBoxTest, ChangedTextsReadTheFieldAgainAtOnce) {
    TDBCheckBoxEh* box = Box(u"FLAG");
    EXPECT_EQ(box->State(), cbGrayed) << "\"Y\" is neither True nor False";
    box->SetValueChecked(u"Y");
    EXPECT_EQ(box->State(), cbChecked);
    box->SetValueChecked(u"S");
    EXPECT_EQ(box->State(), cbGrayed);
    box->SetValueUnchecked(u"y");
    EXPECT_EQ(box->State(), cbUnchecked);
}

// Without a field the state lives in the data link's DataIndependentValue as true, false or Null.
// Unchecked is the default, so IsStateStored is false both at the start and after the box is
// unchecked again.
TEST_F(DBCheckBoxTest, ADataIndependentBoxKeepsItsOwnValue) {
    TDBCheckBoxEh* box = Box(String());
    EXPECT_FALSE(box->IsStateStored());
    box->SetState(cbChecked);
    EXPECT_TRUE(VarSameValue(box->DataLink()->DataIndependentValue, Variant(true)));
    EXPECT_TRUE(box->IsStateStored());
    box->SetState(cbGrayed);
    EXPECT_TRUE(VarIsNull(box->DataLink()->DataIndependentValue));
    box->SetChecked(false);
    EXPECT_TRUE(VarSameValue(box->DataLink()->DataIndependentValue, Variant(false)));
    EXPECT_FALSE(box->IsStateStored());
}

TEST_F(DBCheckBoxTest, FlatAndRaisedBoxesInThreeStatesMatchTheirReference) {
    form->SetBounds(100, 100, 300, 44);
    const TCheckBoxState states[] = {cbUnchecked, cbChecked, cbGrayed};
    // Row 0 holds the raised boxes and row 1 the flat ones, with the three states from left to
    // right. The columns start at 4, 102 and 200; with boxes 90 wide and 17 high the last ends at
    // 290 by 41, inside the 300 by 44 form.
    for (Integer row = 0; row < 2; ++row)
        for (Integer i = 0; i < 3; ++i) {
            TDBCheckBoxEh* box = Box(String(), 4 + i * 98, 4 + row * 20);
            box->SetFlat(row == 1);
            box->SetCaption(row == 1 ? u"Plano" : u"Relieve");
            box->SetState(states[i]);
        }
    Show();
    HBITMAP shot = CaptureWindow(form->Handle());
    EXPECT_TRUE(MatchesReference(shot, "grid/references/dbcheckbox.png"));
    DeleteObject(shot);
}

}  // namespace
