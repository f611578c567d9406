// The masked editor with a picture mask, typed into with real keys: the table of typing cases,
// the cursor as a one-character selection, literals stepped over, Delete and Backspace
// blanking positions, pasting over positions; and the mask settings: the empty mask, MaxLength
// cancelled by a mask, the kind switch clearing the mask, the case settings, a data field's
// mask, the unfocused display, a bad pattern refused, validation, Shift+Delete and the
// clipboard characters, and the filter helper.

#include "controls/editors/cxMaskEdit.h"
#include "controls/editors/cxEditConsts.h"
#include "tests/controls/editors/MaskEditTestSupport.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Filer.h"
#include "tests/controls/editors/FormStreamBytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// ==== The table of standard rows

const TMaskEditRow standardRows[] = {
    {"full telephone", emkStandard, u"(999)000-0000", u"{Home}5551234567", u"(555)123-4567", true, 0},
    {"refused letter", emkStandard, u"(999)000-0000", u"{Home}5x", u"(5__)___-____", false, 0},
    {"typed on a literal", emkStandard, u"00/00", u"{Click:2}3", u"__/3_", false, 0},
    {"forced case", emkStandard, u">LL<ll", u"{Home}abCD", u"ABcd", true, 0},
    {"untouched with IgnoreMaskBlank", emkStandard, u"000", u"", u"___", true, 0, true},
    {"untouched without IgnoreMaskBlank", emkStandard, u"000", u"", u"___", false, 0},
    {"partly typed with IgnoreMaskBlank", emkStandard, u"000", u"{Home}1", u"1__", false, 0, true},
    {"date separator follows the locale", emkStandard, u"!99/99/0000;1;_", u"{Home}01022024", u"01/02/2024", true, 0},
};

class cxMaskEditRowsTest : public TMaskEditFormTest, public ::testing::WithParamInterface<TMaskEditRow> {};

TEST_P(cxMaskEditRowsTest, TypingGivesTheExpectedText) { RunRow(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Standard, cxMaskEditRowsTest, ::testing::ValuesIn(standardRows));

// ==== The standard mode key by key

class cxMaskEditStandardTest : public TMaskEditFormTest {
protected:
    void Start(const String& AMask) {
        edit = AddMaskEdit(emkStandard, AMask);
        ShowForm();
        Focus(edit);
        TextEditTesting::beeps = 0;
    }
    void ExpectShown(const String& AText, Integer ASelStart, Integer ASelLength) {
        EXPECT_EQ(edit->Text(), AText);
        EXPECT_EQ(edit->SelStart(), ASelStart);
        EXPECT_EQ(edit->SelLength(), ASelLength);
    }
    TcxMaskEdit* edit = nullptr;
};

TEST_F(cxMaskEditStandardTest, TheCursorIsAOneCharacterSelectionThatSkipsLiterals) {
    Start(u"(999)000-0000");
    EXPECT_EQ(edit->Text(), u"(___)___-____");
    // Home goes past the leading literal.
    Keys(edit, u"{Home}");
    ExpectShown(u"(___)___-____", 1, 1);
    Keys(edit, u"5");
    ExpectShown(u"(5__)___-____", 2, 1);
    Keys(edit, u"x");
    ExpectShown(u"(5__)___-____", 2, 1);
    // Typing the last digit before a literal steps over it.
    Keys(edit, u"55");
    ExpectShown(u"(555)___-____", 5, 1);
    Keys(edit, u"{Left}");
    ExpectShown(u"(555)___-____", 3, 1);
    Keys(edit, u"{Right}");
    ExpectShown(u"(555)___-____", 5, 1);
    Keys(edit, u"{End}");
    EXPECT_EQ(edit->SelStart(), 13);
    EXPECT_EQ(TextEditTesting::beeps, 0);
}

TEST_F(cxMaskEditStandardTest, BackspaceMovesLeftAndBlanks) {
    Start(u"(999)000-0000");
    Keys(edit, u"{Home}5");
    ExpectShown(u"(5__)___-____", 2, 1);
    Keys(edit, u"{Back}");
    ExpectShown(u"(___)___-____", 1, 1);
    // Nothing but a literal lies left of position 1: Backspace blanks where it stands.
    Keys(edit, u"7{Left}{Back}");
    ExpectShown(u"(___)___-____", 1, 1);
}

TEST_F(cxMaskEditStandardTest, DeleteBlanksInputPositionsAndLeavesLiterals) {
    Start(u"(999)000-0000");
    Keys(edit, u"{Home}555");
    // On the literal ")" Delete changes nothing.
    edit->SetSelStart(4);
    ExpectShown(u"(555)___-____", 4, 1);
    Keys(edit, u"{Delete}");
    ExpectShown(u"(555)___-____", 4, 1);
    // Over "(55" only the digits are blanked.
    edit->SetSelStart(0);
    edit->SetSelLength(3);
    Keys(edit, u"{Delete}");
    EXPECT_EQ(edit->Text(), u"(__5)___-____");
}

// Delete tells its blanking as one change once it is done; an OnChange that refuses it is
// reported, the blanking stays, and the next change is told again.
TEST_F(cxMaskEditStandardTest, AnOnChangeRefusingDeleteIsReportedAndLaterChangesAreTold) {
    Start(u"000");
    Keys(edit, u"{Home}123");
    edit->SetSelStart(0);
    edit->SetSelLength(2);
    Integer changes = 0;
    bool refuse = true;
    edit->Properties()->SetOnChange([&](TObject*) {
        ++changes;
        if (!refuse) return;
        refuse = false;
        throw Exception(u"refused by the application");
    });
    Keys(edit, u"{Delete}");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(reported, std::vector<String>{u"refused by the application"});
    EXPECT_EQ(edit->Text(), u"__3");
    Keys(edit, u"{Home}4");
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(edit->Text(), u"4_3");
}

TEST_F(cxMaskEditStandardTest, TypingOverASelectionBlanksItFirst) {
    Start(u"000-000");
    Keys(edit, u"{Home}123456");
    ExpectShown(u"123-456", 7, 0);
    edit->SetSelStart(1);
    edit->SetSelLength(5);
    Keys(edit, u"9");
    ExpectShown(u"19_-__6", 2, 1);
}

TEST_F(cxMaskEditStandardTest, PastingOverwritesPositions) {
    Start(u"000");
    Keys(edit, u"{Home}");
    PutClipboard(u"12");
    edit->PasteFromClipboard();
    Pump();
    ExpectShown(u"12_", 2, 1);
}

TEST_F(cxMaskEditStandardTest, ShiftDeleteWithoutSelectionActsAsBackspace) {
    Start(u"000");
    Keys(edit, u"{Home}123");
    // Past the last position nothing is selected.
    ExpectShown(u"123", 3, 0);
    Keys(edit, u"{Shift+Delete}");
    ExpectShown(u"12_", 2, 1);
    // With a selection it cuts, and the picture keeps its positions.
    PutClipboard(String());
    edit->SetSelStart(0);
    edit->SetSelLength(2);
    Keys(edit, u"{Shift+Delete}");
    EXPECT_EQ(ClipboardText(), u"12");
    EXPECT_EQ(edit->Text(), u"___");
}


// A masked editor that refuses a character at position 3, turns "7" into nothing and "5" into
// "6", and keeps the positions it was asked about.
class THookedMaskEdit : public TcxMaskEdit {
    QV_CLASS(THookedMaskEdit, TcxMaskEdit)
    explicit THookedMaskEdit(TComponent* AOwner) : TcxMaskEdit(AOwner) { InitializeEdit(); }
    std::vector<Integer> positions;

protected:
    bool ValidateMaskSymbol(Char& ASymbol, Integer APosition) override {
        positions.push_back(APosition);
        if (APosition == 3) return false;
        if (ASymbol == u'7') ASymbol = 0;
        if (ASymbol == u'5') ASymbol = u'6';
        return true;
    }
};

TEST_F(cxMaskEditStandardTest, TheCharacterHookVetoesReplacesOrBeeps) {
    auto* hooked = AddEdit<THookedMaskEdit>(40);
    hooked->Properties()->SetBeepOnError(true);
    hooked->Properties()->SetEditMask(u"000");
    ShowForm();
    Focus(hooked);
    TextEditTesting::beeps = 0;
    Keys(hooked, u"{Home}5");
    EXPECT_EQ(hooked->Text(), u"6__");
    // Turned into nothing: a beep, and the cursor stays.
    Keys(hooked, u"7");
    EXPECT_EQ(hooked->Text(), u"6__");
    EXPECT_EQ(hooked->SelStart(), 1);
    EXPECT_EQ(TextEditTesting::beeps, 1);
    // Vetoed at the third position: silently.
    Keys(hooked, u"{Right}1");
    EXPECT_EQ(hooked->Text(), u"6__");
    EXPECT_EQ(TextEditTesting::beeps, 1);
    // A character the position refuses never reaches the hook.
    Keys(hooked, u"x");
    EXPECT_EQ(hooked->positions, (std::vector<Integer>{1, 2, 3}));
}

TEST_F(cxMaskEditStandardTest, KeysThatCannotMoveReportTheirKeyDownAfterwards) {
    Start(u"(999)000");
    std::vector<Word> after;
    edit->SetOnAfterKeyDown([&after](TObject*, Word& Key, TShiftState) { after.push_back(Key); });
    Keys(edit, u"{Home}");
    EXPECT_TRUE(after.empty());
    // Only the literal "(" lies to the left.
    Keys(edit, u"{Left}");
    EXPECT_EQ(edit->SelStart(), 1);
    Stroke(VK_UP);
    Stroke(VK_DOWN);
    EXPECT_EQ(after, (std::vector<Word>{VK_LEFT, VK_UP, VK_DOWN}));
    Keys(edit, u"{Ctrl+Right}");
    EXPECT_EQ(edit->SelStart(), 8);
    Keys(edit, u"{Ctrl+Left}");
    EXPECT_EQ(edit->SelStart(), 1);
}

TEST_F(cxMaskEditStandardTest, TheModesOwnKeysFireNoKeyEvents) {
    Start(u"000");
    Keys(edit, u"{Home}{Right}");
    ExpectShown(u"___", 1, 1);
    std::vector<Word> downs;
    edit->SetOnKeyDown([&downs](TObject*, Word& Key, TShiftState) { downs.push_back(Key); });
    // Shift+Left turns the one-character cursor into a selection with keys of the mode's own.
    Keys(edit, u"{Shift+Left}");
    EXPECT_EQ(downs, (std::vector<Word>{VK_SHIFT, VK_LEFT}));
    EXPECT_GE(edit->SelLength(), 1);
    EXPECT_EQ(edit->SelStart(), 0);
}

TEST_F(cxMaskEditStandardTest, AForcedEditorCaseKeepsTheMasksCaseOutOfTheValue) {
    Start(u"<LL");
    TcxMaskEditCustomMode* mode = edit->Mode();
    EXPECT_EQ(mode->GetFormattedText(u"AB"), u"ab");
    EXPECT_EQ(mode->GetUpdatedText(u"AB"), u"ab");
    edit->Properties()->SetCharCase(ecUpperCase);
    EXPECT_EQ(edit->Mode()->GetUpdatedText(u"AB"), u"AB");
}

TEST_F(cxMaskEditStandardTest, EditTextLaysATextIntoThePositions) {
    Start(u"(999)000-0000;0;_");
    edit->SetEditText(u"5551234567");
    EXPECT_EQ(edit->EditText(), u"(555)123-4567");
    // Literals are not saved with this mask: the value holds the digits only.
    EXPECT_EQ(VarToStr(edit->EditValue()), u"5551234567");
    edit->SetEditText(u"55x12");
    EXPECT_EQ(edit->EditText(), u"(551)2__-____");
}

TEST_F(cxMaskEditStandardTest, AnInplaceEditorActivatedByAKeyTypesItIntoThePicture) {
    auto* inplace = new TcxMaskEdit(form, true);
    inplace->SetBounds(10, 40, 200, 21);
    inplace->SetParent(form);
    inplace->Properties()->SetEditMask(u"000");
    inplace->SetVisible(false);
    ShowForm();
    std::vector<Char> chars;
    inplace->SetOnKeyPress([&chars](TObject*, Char& Key) { chars.push_back(Key); });
    TcxCustomEditData* data = nullptr;
    inplace->ActivateByKey(u'5', data);
    Pump();
    EXPECT_TRUE(inplace->Focused());
    EXPECT_EQ(chars, std::vector<Char>{u'5'});
    EXPECT_EQ(inplace->Text(), u"5__");
    EXPECT_EQ(inplace->SelStart(), 1);
}

// Masked properties kept in a repository item, as forms store them.
class TMaskItem : public TcxEditRepositoryItem {
    QV_CLASS(TMaskItem, TcxEditRepositoryItem)
    explicit TMaskItem(TComponent* AOwner) : TcxEditRepositoryItem(AOwner) { CreateProperties(); }
    TClass GetEditPropertiesClass() override { return TcxMaskEditProperties::StaticClass(); }
    TcxMaskEditProperties* MaskProperties() const { return static_cast<TcxMaskEditProperties*>(Properties()); }
};

TEST(cxMaskEditPropertiesStreamTest, FormsStoreTheMaskSettingsAndReadThemBack) {
    TMemoryStream stream;
    {
        TMaskItem source(nullptr);
        TcxMaskEditProperties* properties = source.MaskProperties();
        properties->SetMaskKind(emkRegExpr);
        properties->SetEditMask(u"\\d+");
        properties->SetIgnoreMaskBlank(true);
        properties->SetAlwaysShowBlanksAndLiterals(true);
        WriteComponentToStream(stream, &source);
    }
    const std::string bytes = FormStreamBytes(stream);
    for (const char* stored : {"Properties.MaskKind", "Properties.EditMask", "Properties.IgnoreMaskBlank",
                               "Properties.AlwaysShowBlanksAndLiterals"})
        EXPECT_NE(bytes.find(FormStreamName(stored)), std::string::npos) << stored;
    EXPECT_EQ(bytes.find(FormStreamName("Properties.CaseInsensitive")), std::string::npos);
    stream.SetPosition(0);
    TMaskItem copy(nullptr);
    ReadComponentFromStream(stream, &copy);
    TcxMaskEditProperties* properties = copy.MaskProperties();
    EXPECT_EQ(properties->MaskKind(), emkRegExpr);
    EXPECT_EQ(properties->EditMask(), u"\\d+");
    EXPECT_TRUE(properties->IgnoreMaskBlank());
    EXPECT_TRUE(properties->AlwaysShowBlanksAndLiterals());
    EXPECT_TRUE(properties->CaseInsensitive());
}

}  // namespace
