// The masked editor's settings and what the control makes of them: a mask of blanks is no
// mask, a mask cancels MaxLength, switching the kind clears or keeps the mask, the letter case
// forces case-insensitivity, a data field lends its mask, the unfocused display, a pattern
// that does not compile is refused with the previous mask kept, validation of incomplete
// texts, the clipboard characters, and the filter helper.

#include "controls/editors/cxMaskEdit.h"
#include "controls/editors/cxDataStorage.h"
#include "controls/editors/cxEditConsts.h"
#include "tests/controls/editors/MaskEditTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A data field whose edit mask is "000".
class TMaskedFieldProvider : public TcxCustomEditDefaultValuesProvider {
    QV_CLASS(TMaskedFieldProvider, TcxCustomEditDefaultValuesProvider)
    explicit TMaskedFieldProvider(TPersistent* AOwner) : TcxCustomEditDefaultValuesProvider(AOwner) {}
    String DefaultEditMask() override { return u"000"; }
};

class TMaskedFieldBinding : public TcxEditDataBinding {
    QV_CLASS(TMaskedFieldBinding, TcxEditDataBinding)
    explicit TMaskedFieldBinding(TcxCustomEdit* AEdit) : TcxEditDataBinding(AEdit) {}
    TClass GetDefaultValuesProviderClass() override { return TMaskedFieldProvider::StaticClass(); }
};

class TMaskedFieldEdit : public TcxMaskEdit {
    QV_CLASS(TMaskedFieldEdit, TcxMaskEdit)
    explicit TMaskedFieldEdit(TComponent* AOwner) : TcxMaskEdit(AOwner) { InitializeEdit(); }

protected:
    TClass GetDataBindingClass() override { return TMaskedFieldBinding::StaticClass(); }
};

class cxMaskEditPropertiesTest : public TMaskEditFormTest {};

TEST_F(cxMaskEditPropertiesTest, AMaskOfBlanksIsNoMaskYetTheEditorLosesAutoHeight) {
    TcxMaskEditProperties properties(nullptr);
    EXPECT_TRUE(properties.GetSupportedOperations().Contains(esoEditingAutoHeight));
    // A picture mask of blanks reads as none at all.
    properties.SetEditMask(u" \t ");
    EXPECT_EQ(properties.EditMask(), String());
    EXPECT_FALSE(properties.IsMasked());
    EXPECT_TRUE(properties.GetSupportedOperations().Contains(esoEditingAutoHeight));
    // A pattern of blanks is kept as written: no mask, yet no automatic height either.
    properties.SetMaskKind(emkRegExpr);
    properties.SetEditMask(u" \r\n ");
    EXPECT_EQ(properties.EditMask(), u" \r\n ");
    EXPECT_FALSE(properties.IsMasked());
    EXPECT_FALSE(properties.GetSupportedOperations().Contains(esoEditingAutoHeight));
    properties.SetMaskKind(emkStandard);
    properties.SetEditMask(u"000");
    EXPECT_TRUE(properties.IsMasked());

    // An editor with the blank mask takes any text as the text editor does.
    TcxMaskEdit* edit = AddMaskEdit(emkStandard, u"   ");
    ShowForm();
    Focus(edit);
    Keys(edit, u"ab1");
    EXPECT_EQ(edit->Text(), u"ab1");
}

TEST_F(cxMaskEditPropertiesTest, AMaskCancelsMaxLengthUntilItIsRemoved) {
    TcxMaskEdit* edit = AddMaskEdit(emkStandard, u"0000");
    TcxMaskEditProperties* properties = edit->Properties();
    properties->SetMaxLength(10);
    EXPECT_EQ(properties->MaxLength(), 0);
    properties->SetEditMask(String());
    properties->SetMaxLength(2);
    EXPECT_EQ(properties->MaxLength(), 2);
    ShowForm();
    Focus(edit);
    Keys(edit, u"abc");
    EXPECT_EQ(edit->Text(), u"ab");
    // A mask set on a limited editor takes the limit away.
    properties->SetEditMask(u"0000");
    EXPECT_FALSE(properties->AssignedValues()->MaxLength());
    EXPECT_EQ(properties->MaxLength(), 0);
    Keys(edit, u"{Home}1234");
    EXPECT_EQ(edit->Text(), u"1234");
}

TEST_F(cxMaskEditPropertiesTest, SwitchingTheKindClearsOrKeepsTheMask) {
    TcxMaskEdit* edit = AddMaskEdit(emkStandard, u"000");
    TcxMaskEditProperties* properties = edit->Properties();
    // A picture mask is no pattern.
    properties->SetMaskKind(emkRegExpr);
    EXPECT_EQ(properties->EditMask(), String());
    EXPECT_EQ(edit->Mode()->GetMaskKind(), emkRegExpr);
    properties->SetEditMask(u"\\d+");
    // Between the two pattern kinds the pattern stays.
    properties->SetMaskKind(emkRegExprEx);
    EXPECT_EQ(properties->EditMask(), u"\\d+");
    EXPECT_EQ(edit->Mode()->GetMaskKind(), emkRegExprEx);
    EXPECT_EQ(edit->Mode()->EditMask(), u"\\d+");
    // A kind and a mask set in one update both take effect.
    properties->BeginUpdate();
    properties->SetMaskKind(emkStandard);
    properties->SetEditMask(u"00/00");
    properties->EndUpdate();
    EXPECT_EQ(properties->EditMask(), u"00/00");
    EXPECT_EQ(edit->Mode()->GetMaskKind(), emkStandard);
    EXPECT_EQ(edit->Mode()->EditMask(), u"00/00");
}

TEST_F(cxMaskEditPropertiesTest, AForcedLetterCaseForcesCaseInsensitivity) {
    TcxMaskEditProperties properties(nullptr);
    EXPECT_TRUE(properties.CaseInsensitive());
    properties.SetCaseInsensitive(false);
    EXPECT_FALSE(properties.CaseInsensitive());
    properties.SetCharCase(ecUpperCase);
    EXPECT_TRUE(properties.CaseInsensitive());
    properties.SetCaseInsensitive(false);
    EXPECT_TRUE(properties.CaseInsensitive());
    properties.SetCharCase(ecNormal);
    properties.SetCaseInsensitive(false);
    EXPECT_FALSE(properties.CaseInsensitive());
}

TEST_F(cxMaskEditPropertiesTest, ADataFieldLendsItsMaskToTheStandardKindOnly) {
    auto* edit = AddEdit<TMaskedFieldEdit>(10);
    TcxMaskEditProperties* properties = edit->Properties();
    EXPECT_EQ(properties->EditMask(), u"000");
    EXPECT_TRUE(properties->IsMasked());
    // Its own mask wins, and is never written over by the field's.
    properties->SetEditMask(u"00");
    EXPECT_EQ(properties->EditMask(), u"00");
    properties->SetEditMask(String());
    EXPECT_EQ(properties->EditMask(), u"000");
    ShowForm();
    Focus(edit);
    Keys(edit, u"{Home}12x3");
    EXPECT_EQ(edit->Text(), u"123");
    properties->SetMaskKind(emkRegExpr);
    EXPECT_EQ(properties->EditMask(), String());
}

TEST_F(cxMaskEditPropertiesTest, AnUnfocusedStandardEditorShowsTheEditValueUnlessAskedForThePicture) {
    TcxMaskEdit* edit = AddMaskEdit(emkStandard, u"(999)000-0000;0;_");
    TcxMaskEdit* other = AddEdit<TcxMaskEdit>(40);
    ShowForm();
    Focus(other);
    edit->SetEditValue(Variant(String(u"5551234567")));
    EXPECT_EQ(edit->Text(), u"5551234567");
    edit->Properties()->SetAlwaysShowBlanksAndLiterals(true);
    EXPECT_EQ(edit->Text(), u"(555)123-4567");
    // Focused, the picture shows whatever the setting.
    edit->Properties()->SetAlwaysShowBlanksAndLiterals(false);
    Focus(edit);
    EXPECT_EQ(edit->Text(), u"(555)123-4567");
    EXPECT_EQ(VarToStr(edit->EditValue()), u"5551234567");
}

TEST_F(cxMaskEditPropertiesTest, ABadPatternIsRefusedAndThePreviousMaskStays) {
    TcxMaskEdit* edit = AddMaskEdit(emkRegExpr, u"\\d+");
    TcxMaskEditProperties* properties = edit->Properties();
    try {
        properties->SetEditMask(u"(a");
        FAIL() << "a pattern without its ')' was taken";
    } catch (const EcxMaskEditError& E) {
        const String message = E.Message();
        const String head = LoadResString(&scxMaskEditRegExprError) + u"\r\n";
        EXPECT_EQ(message.substr(0, head.size()), head);
        const String missing = u"Missing ')'";
        ASSERT_GE(message.size(), missing.size());
        EXPECT_EQ(message.substr(message.size() - missing.size()), missing);
        EXPECT_EQ(message.find(u"\r\n", head.size()), String::npos) << "one error, one line";
    }
    EXPECT_EQ(properties->EditMask(), u"\\d+");
    EXPECT_EQ(edit->Mode()->EditMask(), u"\\d+");
}

TEST_F(cxMaskEditPropertiesTest, AnIncompleteTextIsInvalid) {
    TcxMaskEdit* edit = AddMaskEdit(emkStandard, u"000");
    edit->Properties()->SetValidationOptions({});
    ShowForm();
    Focus(edit);
    Keys(edit, u"{Home}12");
    EXPECT_FALSE(edit->ValidateEdit(false));
    EXPECT_EQ(edit->ValidationErrorText(), LoadResString(&scxMaskEditInvalidEditValue));
    // The refusal selected the whole text.
    EXPECT_EQ(edit->SelLength(), 3);
    edit->SetSelStart(2);
    Keys(edit, u"3");
    EXPECT_EQ(edit->Text(), u"123");
    EXPECT_TRUE(edit->ValidateEdit(false));
    // IgnoreMaskBlank lets the untouched picture through, not a partly typed one.
    edit->Properties()->SetIgnoreMaskBlank(true);
    edit->SetEditValue(Variant(String()));
    EXPECT_EQ(edit->Text(), u"___");
    EXPECT_TRUE(edit->ValidateEdit(false));
}

TEST_F(cxMaskEditPropertiesTest, ClipboardCharactersReachTheClipboardWhileMasked) {
    TcxMaskEdit* edit = AddMaskEdit(emkStandard, u"000");
    ShowForm();
    Focus(edit);
    Keys(edit, u"{Home}");
    PutClipboard(u"45");
    PostMessage(GetFocus(), WM_CHAR, WPARAM(22), 1);
    Pump();
    EXPECT_EQ(edit->Text(), u"45_");
    edit->SetSelStart(0);
    edit->SetSelLength(2);
    PostMessage(GetFocus(), WM_CHAR, WPARAM(3), 1);
    Pump();
    EXPECT_EQ(ClipboardText(), u"45");
    // A cut blanks the positions it takes.
    PutClipboard(String());
    edit->SetSelStart(0);
    edit->SetSelLength(2);
    PostMessage(GetFocus(), WM_CHAR, WPARAM(24), 1);
    Pump();
    EXPECT_EQ(ClipboardText(), u"45");
    EXPECT_EQ(edit->Text(), u"___");
}

TEST_F(cxMaskEditPropertiesTest, TheFilterHelperTypesPatternsWithTheirForcedCharacters) {
    TcxFilterMaskEditHelper helper;
    TcxMaskEditProperties source(nullptr);
    source.SetMaskKind(emkRegExpr);
    TcxMaskEditProperties filter(nullptr);
    helper.InitializeProperties(&filter, &source, false);
    EXPECT_EQ(filter.MaskKind(), emkRegExprEx);
    EXPECT_TRUE(filter.AutoSelect());

    TcxMaskEditProperties masked(nullptr);
    masked.SetEditMask(u"000");
    const TcxFilterControlOperators unmaskedOps =
        helper.GetSupportedFilterOperators(&filter, cxValueTypeClass<TcxStringValueType>(), false);
    EXPECT_TRUE(unmaskedOps.Contains(fcoLike));
    EXPECT_FALSE(unmaskedOps.Contains(fcoBetween));
    const TcxFilterControlOperators maskedOps =
        helper.GetSupportedFilterOperators(&masked, cxValueTypeClass<TcxStringValueType>(), true);
    EXPECT_FALSE(maskedOps.Contains(fcoLike));
    EXPECT_TRUE(maskedOps.Contains(fcoEqual));
    EXPECT_TRUE(maskedOps.Contains(fcoInList));
    EXPECT_EQ(helper.GetFilterEditClass(), TcxMaskEdit::StaticClass());
}

}  // namespace
