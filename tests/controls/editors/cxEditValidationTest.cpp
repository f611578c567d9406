// Validation and posting: the failure table (raise, silent abort, losing the focus, forced
// validation, a failing store, beeps), the default error text, a handler's changed text,
// exit without modification, PostEditValue focused and not, Esc, and recovery after a raise.

#include "controls/editors/cxEdit.h"
#include "controls/editors/cxEditConsts.h"
#include "platform/rtl/ResStrings.h"
#include "tests/controls/editors/TestEditor.h"
#include "tests/controls/lookandfeel/ControlsTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Drives a test editor through validation, posting and Esc, and checks the state it is left in
// after success, refusal and exceptions. The fixture puts two editors on a shown form: text goes
// into one, and moving the focus to the other makes the first run its exit processing. Beeps are
// counted and errors that reach the application are collected, so a test can compare both. The
// last tests turn to data binding: a source that refuses digits, the base binding, and edit data
// that outlives its editor.
Integer validationBeeps = 0;

// A plain function, so its count has to live outside the fixture; SetUp sets it back to zero for
// each test.
void CountValidationBeep(UINT) { ++validationBeeps; }

class cxEditValidationTest : public TControlsFormTest {
protected:
    void SetUp() override {
        // Comes first because the base class provides the form that the editors below are created
        // on.
        TControlsFormTest::SetUp();
        validationBeeps = 0;
        // The earlier handler is kept so that TearDown can put it back.
        previousBeep = SetBeepHandler(CountValidationBeep);
        // A failure inside a focus message reaches the application, which would show a box.
        Application->SetOnException([this](TObject*, const std::exception& E) {
            const auto* error = dynamic_cast<const Exception*>(&E);
            // An exception that is not of the library's own type is recorded as a question mark,
            // so it still shows up in the comparison.
            reported.push_back(error ? error->Message() : String(u"?"));
        });
        edit = new TTestEdit(form);
        edit->SetBounds(10, 10, 120, 24);
        edit->SetParent(form);
        other = new TTestEdit(form);
        other->SetBounds(10, 50, 120, 24);
        other->SetParent(form);
        // Comes after both editors have their parent, as a control can take the focus only on a
        // visible form.
        ShowForm();
    }
    void TearDown() override {
        // The handler captures the fixture, so it is removed before the base class takes the form
        // down.
        Application->SetOnException(nullptr);
        SetBeepHandler(previousBeep);
        TControlsFormTest::TearDown();
    }
    // A handler that rejects every text but "ok".
    void RejectAllButOk(const String& AErrorText = String()) {
        // The text is captured by value because the handler outlives this call. With no text
        // given, ErrorText stays as it came in and the editor's default message is used.
        edit->Properties()->SetOnValidate([AErrorText](TObject*, Variant& V, String& ErrorText, bool& Error) {
            Error = VarToStr(V) != u"ok";
            if (!AErrorText.empty()) ErrorText = AErrorText;
        });
    }
    void FocusAndType(const String& AText) {
        edit->SetFocus();
        // Lets the focus messages be handled first, so that the typing happens in an editor that
        // has been entered.
        Pump();
        edit->TypeText(AText);
    }

    TTestEdit* edit = nullptr;
    TTestEdit* other = nullptr;
    TBeepHandler previousBeep = nullptr;
    std::vector<String> reported;
};

TEST_F(cxEditValidationTest, LeavingWithAnInvalidValueRaisesAbortsOrLetsGoByTheOptions) {
    // What one set of options must lead to when the text is refused: whether the error is raised,
    // whether the focus stays, and which value the editor holds afterwards.
    struct TFailureCase {
        const char* name;
        TcxEditValidationOptions options;
        bool beep;
        bool raises, focusStays;
        const char* editValue;
    };
    // Without evoAllowLoseFocus the focus stays and the value remains "start", whether the refusal
    // is raised or aborts silently. With it, even the refused "bad" becomes the value.
    const TFailureCase cases[] = {
        {"raise with the text", {evoRaiseException}, false, true, true, "start"},
        {"silent abort", {}, false, false, true, "start"},
        {"lose focus commits", {evoAllowLoseFocus}, false, false, false, "bad"},
        {"lose focus keeps the icon", {evoAllowLoseFocus, evoShowErrorIcon}, true, false, false, "bad"},
        {"raise beeps first", {evoRaiseException}, true, true, true, "start"},
    };
    for (const TFailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the value back, since a case that lets the focus go leaves "bad" behind.
        edit->SetEditValue(Variant(u"start"));
        RejectAllButOk(u"Not ok");
        edit->Properties()->SetValidationOptions(c.options);
        edit->Properties()->SetBeepOnError(c.beep);
        validationBeeps = 0;
        FocusAndType(u"bad");
        bool raised = false;
        // The silent refusal also travels as an exception, EAbort, so both kinds are caught here
        // and only the first counts as raised. An EAbort in a case that should raise is a failure.
        try {
            edit->ValidateWithPropertiesOptions(false);
        } catch (const EcxEditValidationError& e) {
            raised = true;
            EXPECT_EQ(e.Message(), u"Not ok");
        } catch (const EAbort&) {
            EXPECT_FALSE(c.raises);
        }
        EXPECT_EQ(raised, c.raises);
        EXPECT_EQ(validationBeeps, c.beep ? 1 : 0);
        EXPECT_EQ(VarToStr(edit->EditValue()), String(c.editValue, c.editValue + strlen(c.editValue)));
        EXPECT_TRUE(edit->ValidationError());
        EXPECT_FALSE(edit->IsEditValidating());
        // Leaving the editor runs the same validation; the focus stays where it must and a
        // raise reaches the application with its text.
        edit->TypeText(u"bad");
        // Drops anything reported earlier, so the comparison covers only the focus change that
        // follows.
        reported.clear();
        other->SetFocus();
        Pump();
        EXPECT_EQ(edit->Focused(), c.focusStays);
        EXPECT_EQ(reported, c.raises ? std::vector<String>{u"Not ok"} : std::vector<String>{});
        EXPECT_FALSE(edit->IsHiding());
        EXPECT_FALSE(edit->IsEditValidating());
        // Clean-up for the next case: with no handler the validation succeeds, which clears the
        // error and lets the focus move away from the editor.
        edit->Properties()->SetOnValidate(nullptr);
        edit->ValidateEdit(false);
        other->SetFocus();
        Pump();
    }
}

TEST_F(cxEditValidationTest, ForcedValidationWithoutRaiseAnswersFalseAndWithRaiseUsesTheDefaultText) {
    RejectAllButOk();
    edit->text = u"bad";
    EXPECT_FALSE(edit->ValidateEdit(false));
    try {
        edit->ValidateEdit(true);
        // Without this line a call that returns normally would skip the catch block and the test
        // would pass.
        ADD_FAILURE() << "no exception";
    } catch (const EcxEditValidationError& e) {
        EXPECT_EQ(e.Message(), LoadResString(&cxSEditValidateErrorText));
        // The line above ties the message to the resource, and this one pins the wording itself.
        EXPECT_EQ(e.Message(), u"Invalid input value. Use escape key to abandon changes");
    }
    EXPECT_FALSE(edit->IsEditValidating());
    edit->text = u"ok";
    EXPECT_TRUE(edit->ValidateEdit(true));
    EXPECT_FALSE(edit->ValidationError());
    EXPECT_EQ(VarToStr(edit->EditValue()), u"ok");
}

TEST_F(cxEditValidationTest, AfterARaiseTheEditorIsNotValidatingAndTheNextValidationRuns) {
    Integer runs = 0;
    edit->Properties()->SetOnValidate([&](TObject*, Variant&, String&, bool& Error) {
        ++runs;
        Error = true;
    });
    edit->text = u"x";
    EXPECT_THROW(edit->ValidateEdit(true), EcxEditValidationError);
    EXPECT_FALSE(edit->IsEditValidating());
    // The second call has to reach the handler again. Had the first raise left the editor marked
    // as validating, the count below could not be relied on to become 2.
    EXPECT_THROW(edit->ValidateEdit(true), EcxEditValidationError);
    EXPECT_EQ(runs, 2);
}

TEST_F(cxEditValidationTest, AHandlerRaisingInsideOnValidatePropagatesAndLeavesNoFlagRaised) {
    edit->Properties()->SetOnValidate([](TObject*, Variant&, String&, bool&) { throw EConvertError(u"broken"); });
    FocusAndType(u"x");
    // Remembered so that the check can show that a raise inside the handler leaves the modified
    // state as it was.
    const bool modifiedBefore = edit->ModifiedAfterEnter();
    EXPECT_THROW(edit->ValidateWithPropertiesOptions(true), EConvertError);
    EXPECT_FALSE(edit->IsEditValidating());
    EXPECT_EQ(edit->ModifiedAfterEnter(), modifiedBefore);
    // The exit processing meets the same raise: it propagates and every flag comes back.
    EXPECT_THROW(edit->Perform(CM_EXIT, 0, 0), EConvertError);
    EXPECT_FALSE(edit->IsHiding());
    EXPECT_FALSE(edit->IsEditValidating());
    EXPECT_FALSE(edit->AreChangeEventsLocked());
    // The text was never accepted, so the editor still counts as modified after the failed exit.
    EXPECT_TRUE(edit->ModifiedAfterEnter());
}

TEST_F(cxEditValidationTest, AHandlerThatChangesTheTextAndSetsAnErrorKeepsItsText) {
    edit->Properties()->SetOnValidate([](TObject*, Variant& V, String&, bool& Error) {
        // The value is passed by reference, so the handler can replace the text and refuse it in
        // the same call; the replacement is what the editor shows afterwards.
        V = Variant(u"corrected");
        Error = true;
    });
    edit->text = u"typed";
    EXPECT_FALSE(edit->ValidateEdit(false));
    EXPECT_EQ(edit->text, u"corrected");
    // A handler that leaves the text alone keeps the editor's text.
    edit->Properties()->SetOnValidate([](TObject*, Variant&, String&, bool& Error) { Error = true; });
    edit->text = u"mine";
    EXPECT_FALSE(edit->ValidateEdit(false));
    EXPECT_EQ(edit->text, u"mine");
}

TEST_F(cxEditValidationTest, AnUnmodifiedEditorIsNotValidatedOnExit) {
    Integer runs = 0;
    edit->Properties()->SetOnValidate([&](TObject*, Variant&, String&, bool& Error) {
        ++runs;
        // Would refuse any value, so a validation run by mistake would also show in the focus, not
        // only in the count.
        Error = true;
    });
    edit->SetFocus();
    Pump();
    other->SetFocus();
    Pump();
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(other->Focused());
}

TEST_F(cxEditValidationTest, ExitPostsAValidValueToTheBinding) {
    FocusAndType(u"posted");
    other->SetFocus();
    Pump();
    EXPECT_EQ(VarToStr(edit->EditValue()), u"posted");
    // The test binding records each store, so one entry means the exit posted exactly once. The
    // assertion also guards the index on the next line.
    ASSERT_EQ(edit->TestBinding()->stored.size(), 1u);
    EXPECT_EQ(VarToStr(edit->TestBinding()->stored[0]), u"posted");
    EXPECT_FALSE(edit->ModifiedAfterEnter());
    EXPECT_FALSE(edit->IsPosting());
}

TEST_F(cxEditValidationTest, AFailingStoreIsReportedAndPropagated) {
    edit->Properties()->SetBeepOnError(true);
    // Makes the binding's store fail, so the error comes from posting and not from validation.
    edit->TestBinding()->failStore = true;
    FocusAndType(u"value");
    EXPECT_THROW(edit->PostEditValue(), EcxEditError);
    EXPECT_EQ(validationBeeps, 1);
    // The raise must not leave the editor marked as posting, and the focus stays so that the user
    // can try again.
    EXPECT_FALSE(edit->IsPosting());
    EXPECT_TRUE(edit->Focused());
}

TEST_F(cxEditValidationTest, PostEditValueUnfocusedWithoutChangesDoesNothingFocusedItPostsUnvalidated) {
    Integer runs = 0;
    edit->Properties()->SetOnValidate([&](TObject*, Variant&, String&, bool& Error) {
        ++runs;
        Error = true;
    });
    edit->SetEditValue(Variant(u"current"));
    other->SetFocus();
    Pump();
    // Not focused and not modified, so there is nothing to post and the binding stays empty.
    edit->PostEditValue();
    EXPECT_TRUE(edit->TestBinding()->stored.empty());
    edit->SetFocus();
    Pump();
    // With the focus the value is posted although nobody changed it. The handler would refuse it,
    // and runs staying 0 shows that this path skips validation.
    edit->PostEditValue();
    ASSERT_EQ(edit->TestBinding()->stored.size(), 1u);
    EXPECT_EQ(VarToStr(edit->TestBinding()->stored[0]), u"current");
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(edit->ModifiedAfterEnter());
}

TEST_F(cxEditValidationTest, EnterWithValidateOnEnterValidatesAndPosts) {
    edit->Properties()->SetValidateOnEnter(true);
    FocusAndType(u"entered");
    InjectKeyStroke(VK_RETURN);
    Pump();
    EXPECT_EQ(VarToStr(edit->EditValue()), u"entered");
    // The value is stored on Enter alone, while the editor still has the focus.
    ASSERT_EQ(edit->TestBinding()->stored.size(), 1u);
}

TEST_F(cxEditValidationTest, EscRestoresTheValueTheEditorHadOnEntry) {
    other->SetFocus();
    Pump();
    // Set while the other editor has the focus, so "entry" is the value this one holds as it is
    // entered, and the one Esc goes back to.
    edit->SetEditValue(Variant(u"entry"));
    FocusAndType(u"typed");
    Integer chars = 0;
    // Attached after the typing, so only a character produced by Esc itself could raise the count.
    edit->SetOnKeyPress([&](TObject*, Char&) { ++chars; });
    InjectKeyStroke(VK_ESCAPE);
    Pump();
    EXPECT_EQ(edit->text, u"entry");
    EXPECT_FALSE(edit->ModifiedAfterEnter());
    // The two flags part here: Esc ends the modification made since entry, but the editor still
    // remembers having been edited.
    EXPECT_TRUE(edit->EditModified());
    EXPECT_EQ(chars, 0) << "the Esc character is swallowed";
}

TEST_F(cxEditValidationTest, EscWithoutResetLeavesTheText) {
    // With the reset turned off, Esc leaves the typed text in place instead of bringing back the
    // entry value.
    edit->TestProperties()->resetOnEscape = false;
    other->SetFocus();
    Pump();
    edit->SetEditValue(Variant(u"entry"));
    FocusAndType(u"typed");
    InjectKeyStroke(VK_ESCAPE);
    Pump();
    EXPECT_EQ(edit->text, u"typed");
}

// ---- Data binding and edit data

// A source that takes no digits.
class TNoDigitsProvider : public TcxCustomEditDefaultValuesProvider {
    QV_CLASS(TNoDigitsProvider, TcxCustomEditDefaultValuesProvider)
    explicit TNoDigitsProvider(TPersistent* AOwner) : TcxCustomEditDefaultValuesProvider(AOwner) {}
    // Both ends of the range are refused, '0' as well as '9'; letters and other characters pass.
    bool IsValidChar(Char AChar) override { return AChar < u'0' || AChar > u'9'; }
};

// The middle link of a chain: the editor names this binding class, and the binding names the
// provider class that judges characters.
class TNoDigitsBinding : public TTestEditDataBinding {
    QV_CLASS(TNoDigitsBinding, TTestEditDataBinding)
    explicit TNoDigitsBinding(TcxCustomEdit* AEdit) : TTestEditDataBinding(AEdit) {}
    TClass GetDefaultValuesProviderClass() override { return TNoDigitsProvider::StaticClass(); }
};

class TNoDigitsEdit : public TTestEdit {
    QV_CLASS(TNoDigitsEdit, TTestEdit)
    explicit TNoDigitsEdit(TComponent* AOwner) : TTestEdit(AOwner) {
        // Called from this constructor so that GetDataBindingClass below is reached. While the
        // base constructor runs, the object is not yet a TNoDigitsEdit, and a virtual call would
        // find the base version.
        InitializeEdit();
        SetAutoSize(false);
    }

protected:
    TClass GetDataBindingClass() override { return TNoDigitsBinding::StaticClass(); }
};

TEST_F(cxEditValidationTest, ACharacterTheSourceRejectsBeepsAndIsDropped) {
    // Hides the fixture's editor of the same name for the rest of this test.
    auto* edit = new TNoDigitsEdit(form);
    edit->SetBounds(10, 90, 120, 24);
    edit->SetParent(form);
    // Confirms that the chain from editor to binding to provider is in place before any key is
    // sent.
    EXPECT_EQ(edit->Properties()->IDefaultValuesProvider()->GetInstance()->ClassType(), TNoDigitsProvider::StaticClass());
    std::vector<Char> passed;
    edit->SetOnKeyPress([&](TObject*, Char& Key) { passed.push_back(Key); });
    edit->SetFocus();
    Pump();
    InjectKeyStroke('7');
    InjectKeyStroke('A');
    Pump();
    // One beep for '7' and none for 'A'.
    EXPECT_EQ(validationBeeps, 1);
    ASSERT_EQ(passed.size(), 2u);  // OnKeyPress sees both; the editor drops the digit after it
    Char digit = u'7';
    // Sends the character without a key press before it. It is refused in the same way, which
    // brings the count to 2.
    edit->Perform(WM_CHAR, digit, 0);
    EXPECT_EQ(validationBeeps, 2);
}

TEST_F(cxEditValidationTest, TheBaseBindingAlwaysHasDataAndStoresNothing) {
    TcxCustomEdit plain(form);
    TcxEditDataBinding* binding = plain.DataBinding();
    EXPECT_TRUE(binding->IsDataAvailable());
    EXPECT_FALSE(binding->IsDataUnavailable());
    EXPECT_TRUE(binding->CanModify());
    EXPECT_EQ(binding->GetOwner(), &plain);
    plain.SetEditValue(Variant(u"v"));
    EXPECT_EQ(VarToStr(binding->StoredValue()), u"v");
    binding->SetStoredValue(Variant(u"other"));
    // The base binding accepts the call and ignores it, so the editor keeps "v".
    EXPECT_EQ(VarToStr(plain.EditValue()), u"v");
    EXPECT_FALSE(binding->Modified());
    EXPECT_TRUE(binding->SetEditMode());
    // Entering edit mode through the binding marks the editor as modified, and the binding's own
    // Modified follows that state.
    EXPECT_TRUE(plain.ModifiedAfterEnter());
    EXPECT_TRUE(binding->Modified());
    plain.PostEditValue();
    EXPECT_FALSE(plain.IsPosting());
    EXPECT_EQ(VarToStr(plain.EditValue()), u"v");
}

TEST_F(cxEditValidationTest, EditDataForgetsAFreedEditorAndClearsThroughAnActiveOne) {
    // Counts how often the edit data asks its editor to react to being cleared.
    class TClearCountingEdit : public TTestEdit {
    public:
        using TTestEdit::TTestEdit;
        void HandleEditDataCleared() override { ++cleared; }
        Integer cleared = 0;
    };
    auto* inplace = new TClearCountingEdit(form, true);
    inplace->SetParent(form);
    // Held by the test and not by the editor, so it is still there after the editor is deleted
    // below.
    auto data = std::make_unique<TcxCustomEditData>(inplace);
    EXPECT_TRUE(data->Cleared());
    TcxCustomEditData* given = data.get();
    // The data is new and still marked as cleared, so activation makes the editor handle that once
    // and takes the mark away.
    inplace->Activate(given, false);
    EXPECT_EQ(inplace->cleared, 1);
    EXPECT_FALSE(data->Cleared());
    // With an active editor the clearing goes straight to it: the count rises to 2 and no mark is
    // left for later.
    data->Clear();
    EXPECT_EQ(inplace->cleared, 2);
    EXPECT_FALSE(data->Cleared());
    // Deleting the editor has to reset the pointer inside the data, or the next Clear would call
    // into freed memory.
    delete inplace;
    EXPECT_EQ(data->Edit(), nullptr);
    // No editor is left to tell, so the data keeps the mark itself.
    data->Clear();
    EXPECT_TRUE(data->Cleared());
}

}  // namespace
