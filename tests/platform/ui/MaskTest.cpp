// Edit masks: parsing, laying text into the positions and back, and typing into a masked
// edit control.

#include "platform/rtl/FormatSettings.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Mask.h"
#include "platform/win/Edit.h"

#include <gtest/gtest.h>

namespace {

// Tests edit masks from two sides: TEditMaskEh called directly over tables of masks and texts, and
// a real TCustomMaskEdit driven by window messages. Parse reads the mask, Format lays a text into
// its positions, and Strip turns that edit text back into the stored value; Complete and
// FirstMissing judge the edit text with its blanks still in it. The fixture gives a masked edit on
// a form to the tests that type, select and validate. The date separator is shared state, so the
// table tests set it before they parse a date mask.
TEST(EditMaskTest, FormatAndStripTable) {
    FormatSettings().DateSeparator = u'/';
    struct Case {
        String mask, text, edit, stripped;
    };
    // The field after the first semicolon decides whether literals are stored. With 1, "1" is
    // shown as "1_/__/____" and stored as "1 /  /": blanks turn into spaces and those at the end
    // are dropped. With 0, "(555) 123-4567" is stored as its ten digits.
    const Case cases[] = {
        {u"00/00/0000;1;_", u"12/03/2026", u"12/03/2026", u"12/03/2026"},
        {u"00/00/0000;1;_", u"1", u"1_/__/____", u"1 /  /"},
        {u"(000) 000-0000;0;_", u"5551234567", u"(555) 123-4567", u"5551234567"},
        {u"(000) 000-0000;0;*", u"555", u"(555) ***-****", u"555"},
        {u">LL<ll", u"abCD", u"ABcd", u"ABcd"},
        {u"\\A-00", u"A-12", u"A-12", u"A-12"},
        {u"!9999;0;_", u"12", u"12__", u"12"},
        {u"LL", u"1a", u"_a", u" a"},  // a digit cannot stand for a letter
        {u"##", u"-5", u"-5", u"-5"},
    };
    for (const Case& c : cases) {
        TEditMaskEh mask = TEditMaskEh::Parse(c.mask);
        String edit = mask.Format(c.text);
        EXPECT_TRUE(edit == c.edit) << std::string(c.mask.begin(), c.mask.end());
        String stripped = mask.Strip(edit);
        EXPECT_TRUE(stripped == c.stripped) << std::string(c.mask.begin(), c.mask.end()) << " gives "
                                            << std::string(stripped.begin(), stripped.end());
    }
    TEditMaskEh date = TEditMaskEh::Parse(u"00/00/0000;1;_");
    EXPECT_TRUE(date.Complete(u"12/03/2026"));
    EXPECT_FALSE(date.Complete(u"12/03/20_6"));
    EXPECT_TRUE(TEditMaskEh::Parse(u"").Empty());
    EXPECT_TRUE(TEditMaskEh::Parse(u"99;0;_").Complete(u"__"));  // optional positions only
}

class MaskedEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = new TForm(nullptr);
        // The form owns the edit, so freeing the form in TearDown frees both.
        edit = new TCustomMaskEdit(form);
        edit->SetParent(form);
        edit->HandleNeeded();
    }
    void TearDown() override {
        form->Free();
        ResetWindowSystem();
    }
    // SendMessage returns after the key is handled, so the text can be checked at once without
    // pumping a queue.
    void Type(const std::u16string& keys) {
        for (Char k : keys) SendMessage(edit->Handle(), WM_CHAR, k, 0);
    }
    TForm* form = nullptr;
    TCustomMaskEdit* edit = nullptr;
};

TEST_F(MaskedEditTest, TypingFillsPositionsAndSkipsLiterals) {
    edit->SetEditMask(u"(000) 000-0000;0;_");
    EXPECT_EQ(edit->EditText(), u"(___) ___-____");
    // The caret stands before the "(" literal, so the first digit has to step over it.
    SendMessage(edit->Handle(), EM_SETSEL, 0, 0);
    Type(u"555x1234567");  // the letter is refused
    EXPECT_EQ(edit->EditText(), u"(555) 123-4567");
    EXPECT_EQ(edit->Text(), u"5551234567");
    EXPECT_TRUE(edit->IsInputComplete());
    SendMessage(edit->Handle(), EM_SETSEL, 6, 6);  // after "(555) "
    Type(u"\b");  // over the literals to the last digit before them
    EXPECT_EQ(edit->EditText(), u"(55_) 123-4567");
    EXPECT_FALSE(edit->IsInputComplete());
    // Characters 6 to 8 are "123". Deleting them leaves blanks and "-4567" keeps its place, where
    // a plain edit would close the gap.
    SendMessage(edit->Handle(), EM_SETSEL, 6, 9);
    SendMessage(edit->Handle(), WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_EQ(edit->EditText(), u"(55_) ___-4567");
    edit->SetText(u"9998887777");
    EXPECT_EQ(edit->EditText(), u"(999) 888-7777");
}

TEST_F(MaskedEditTest, CaseConversionAndNoMask) {
    edit->SetEditMask(u">L<l;1;_");
    SendMessage(edit->Handle(), EM_SETSEL, 0, 0);
    Type(u"aB");
    EXPECT_EQ(edit->EditText(), u"Ab");
    edit->SetEditMask(u"");
    EXPECT_FALSE(edit->IsMasked());
    edit->SetText(u"free text");
    Type(u"!");
    // "free text" has nine characters and the typed one makes ten, wherever the caret was.
    EXPECT_EQ(edit->Text().size(), 10u);
}

// The index counts from zero over the whole edit text, literals included: in "12/0_/2026" the
// blank is at 4. A result of npos means that no required position is blank.
TEST(EditMaskTest, FirstMissingIsTheFirstRequiredBlank) {
    FormatSettings().DateSeparator = u'/';
    struct Case {
        String mask, edit;
        std::size_t missing;
    };
    const Case cases[] = {
        {u"00000", u"12___", 2},
        {u"00000", u"12345", String::npos},
        {u"00000", u"_____", 0},
        {u"00/00/0000;1;_", u"12/0_/2026", 4},       // literals are never missing
        {u"99900", u"__1__", 3},                     // optional positions may stay blank
        {u"LLaa;1;*", u"AB**", String::npos},        // another blank character
        {u"LLaa;1;*", u"A***", 1},
        {u"CC", u"a", 1},                            // a short text misses its end
    };
    for (const Case& c : cases) {
        const std::size_t missing = TEditMaskEh::Parse(c.mask).FirstMissing(c.edit);
        EXPECT_EQ(missing, c.missing) << std::string(c.mask.begin(), c.mask.end()) << " over "
                                      << std::string(c.edit.begin(), c.edit.end());
    }
}

TEST_F(MaskedEditTest, AChangedTextThatLeavesARequiredBlankIsRefused) {
    edit->SetEditMask(u"00000");
    edit->SetText(u"12");
    EXPECT_NO_THROW(edit->ValidateEdit()) << "a text set from code is not the user's";
    SendMessage(edit->Handle(), EM_SETSEL, 2, 2);
    Type(u"3");
    EXPECT_EQ(edit->EditText(), u"123__");
    try {
        edit->ValidateEdit();
        ADD_FAILURE() << "accepted";
    } catch (const EDBEditError& e) {
        EXPECT_EQ(e.Message(), u"Invalid input value. Use escape key to abandon changes");
    }
    EXPECT_EQ(edit->SelStart(), 3) << "the caret waits at the first blank";
    EXPECT_THROW(edit->Perform(CM_EXIT), EDBEditError) << "leaving checks it too";
    // No selection is set here: the digits go in at 3, where the refusals left the caret, and
    // complete "12345".
    Type(u"45");
    EXPECT_NO_THROW(edit->ValidateEdit());
    EXPECT_NO_THROW(edit->Perform(CM_EXIT));
}

}  // namespace
