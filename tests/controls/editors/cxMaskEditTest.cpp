// The masked editor with a picture mask, typed into with real keys: the table of typing cases,
// the cursor as a one-character selection, literals stepped over, Delete and Backspace
// blanking positions, pasting over positions; and the mask settings: the empty mask, MaxLength
// cancelled by a mask, the kind switch clearing the mask, the case settings, a data field's
// mask, the unfocused display, a bad pattern refused, validation, Shift+Delete and the
// clipboard characters, and the filter helper.

#include "controls/editors/cxMaskEdit.h"
#include "controls/editors/cxEditConsts.h"
#include "tests/controls/editors/MaskEditTestSupport.h"

#include <gtest/gtest.h>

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
}

}  // namespace
