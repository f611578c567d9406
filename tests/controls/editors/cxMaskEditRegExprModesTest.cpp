// The regular-expression masks typed into with real keys: the table of typing cases for both
// kinds (beeps only for a refused character or deletion, never for a change the mode made
// itself), the forced characters of the extended kind with the cursor stepping over them,
// texts the pattern refuses put in from code, formatting and validity of the modes without
// an editor, and the compile errors a bad pattern raises.

#include "controls/editors/cxMaskEdit.h"
#include "controls/editors/cxEditConsts.h"
#include "tests/controls/editors/MaskEditTestSupport.h"

#include <gtest/gtest.h>

namespace {

// ==== The table of regular-expression rows

const TMaskEditRow regExprRows[] = {
    // kind, mask, keys, text, valid, beeps, IgnoreMaskBlank, CaseInsensitive
    {"refused first character", emkRegExpr, u"\\d+", u"a", u"", true, 1},
    {"typed in front", emkRegExpr, u"\\d+", u"12{Home}3", u"312", true, 0},
    {"refused in the middle", emkRegExpr, u"\\d+", u"123{Home}{Right}x", u"123", true, 1},
    {"delete drops a tail that no longer fits", emkRegExpr, u"[a-c]\\d", u"a1{Home}{Delete}", u"", true, 0},
    {"backspace drops a tail that no longer fits", emkRegExpr, u"\\d[a-z]", u"1a{Left}{Back}", u"", true, 0},
    {"selection replaced, tail dropped", emkRegExpr, u"a\\d|b[a-z]", u"a1{Home}{Shift+Right}b", u"b", false, 0},
    {"selection deleted, tail dropped", emkRegExpr, u"[a-c]\\d", u"a1{Home}{Shift+Right}{Back}", u"", true, 0},
    {"selection deleted, tail kept", emkRegExpr, u"\\d+", u"123{Home}{Shift+Right}{Delete}", u"23", true, 0},
    {"case taken from the pattern", emkRegExpr, u"X\\d", u"x", u"X", false, 0},
    {"case-sensitive refusal", emkRegExpr, u"X\\d", u"x", u"", true, 1, false, false},
    {"exact case kept over a range", emkRegExpr, u"[A-Z]+|abc", u"Abc", u"Abc", true, 0},
    {"incomplete with IgnoreMaskBlank", emkRegExpr, u"\\d\\d", u"1", u"1", true, 0, true},
    {"incomplete without IgnoreMaskBlank", emkRegExpr, u"\\d\\d", u"1", u"1", false, 0},
    {"end and more", emkRegExpr, u"\\d\\d", u"1{Home}{End}2", u"12", true, 0},
    {"full text refuses more", emkRegExpr, u"\\d\\d", u"123", u"12", true, 1},

    {"separator forced after two digits", emkRegExprEx, u"\\d\\d/\\d\\d", u"12", u"12/", false, 0},
    {"backspace takes the separator with the digit", emkRegExprEx, u"\\d\\d/\\d\\d", u"12{Back}", u"1", false, 0},
    {"complete date", emkRegExprEx, u"\\d\\d/\\d\\d", u"1234", u"12/34", true, 0},
    {"separator typed over", emkRegExprEx, u"\\d\\d/\\d\\d", u"12/", u"12/", false, 1},
    {"forced prefix shown untouched", emkRegExprEx, u"'ID-'\\d+", u"", u"ID-", true, 0},
    {"forced prefix kept by backspace", emkRegExprEx, u"'ID-'\\d+", u"{End}{Back}", u"ID-", true, 1},
    {"forced prefix kept by delete", emkRegExprEx, u"'ID-'\\d+", u"{Home}{Delete}", u"ID-", true, 1},
    {"digits after the prefix", emkRegExprEx, u"'ID-'\\d+", u"{End}42", u"ID-42", true, 0},
    {"digit deleted after the prefix", emkRegExprEx, u"'ID-'\\d+", u"{End}42{Back}{Back}{Back}", u"ID-", true, 1},
    {"extended IgnoreMaskBlank", emkRegExprEx, u"\\d\\d/\\d\\d", u"12", u"12/", true, 0, true},
};

class cxMaskEditRegExprRowsTest : public TMaskEditFormTest, public ::testing::WithParamInterface<TMaskEditRow> {};

TEST_P(cxMaskEditRegExprRowsTest, TypingGivesTheExpectedText) { RunRow(GetParam()); }

INSTANTIATE_TEST_SUITE_P(RegExpr, cxMaskEditRegExprRowsTest, ::testing::ValuesIn(regExprRows));

// ==== Key by key

class cxMaskEditRegExprTest : public TMaskEditFormTest {
protected:
    void Start(TcxEditMaskKind AKind, const String& AMask) {
        edit = AddMaskEdit(AKind, AMask);
        ShowForm();
        Focus(edit);
        TextEditTesting::beeps = 0;
    }
    void ExpectShown(const String& AText, Integer ASelStart, Integer ASelLength = 0) {
        EXPECT_EQ(edit->Text(), AText);
        EXPECT_EQ(edit->SelStart(), ASelStart);
        EXPECT_EQ(edit->SelLength(), ASelLength);
    }
    TcxMaskEditRegExprMode* Mode() { return dynamic_cast<TcxMaskEditRegExprMode*>(edit->Mode()); }
    // Puts a text into the inner edit past the mask, as code working on the window would.
    void PutPastTheMask(const String& AText) {
        SetWindowText(edit->InnerEditControl()->Handle(), AText.c_str());
        Pump();
    }
    TcxMaskEdit* edit = nullptr;
};

TEST_F(cxMaskEditRegExprTest, TheSplitAtTheCursorFollowsKeysAndClicks) {
    Start(emkRegExpr, u"[a-z]+\\d*");
    Keys(edit, u"abc12");
    ExpectShown(u"abc12", 5);
    EXPECT_EQ(Mode()->Head(), u"abc12");
    // In front of the letters a digit is refused; a letter is accepted because the rest still
    // fits behind it.
    Keys(edit, u"{Click:0}");
    Keys(edit, u"5x");
    ExpectShown(u"xabc12", 1);
    EXPECT_EQ(TextEditTesting::beeps, 1);
    EXPECT_EQ(Mode()->Head(), u"x");
    EXPECT_EQ(Mode()->Tail(), u"abc12");
    // After the digits only digits fit.
    Keys(edit, u"{End}z");
    ExpectShown(u"xabc12", 6);
    EXPECT_EQ(TextEditTesting::beeps, 2);
}

TEST_F(cxMaskEditRegExprTest, ForcedCharactersAreSkippedByTheCursorKeys) {
    Start(emkRegExprEx, u"\\d\\d/\\d\\d");
    Keys(edit, u"1234");
    ExpectShown(u"12/34", 5);
    // Left over "3" lands after "/"; the next Left takes "/" and "2" together.
    Keys(edit, u"{Left}{Left}");
    ExpectShown(u"12/34", 3);
    Keys(edit, u"{Left}");
    ExpectShown(u"12/34", 1);
    // Right passes "2" and the forced "/" after it.
    Keys(edit, u"{Right}");
    ExpectShown(u"12/34", 3);
    EXPECT_EQ(Mode()->Head(), u"12/");
    EXPECT_EQ(Mode()->Tail(), u"34");
    EXPECT_EQ(TextEditTesting::beeps, 0);
}

TEST_F(cxMaskEditRegExprTest, TheForcedSeparatorIsTheLocales) {
    FormatSettings().DateSeparator = u'.';
    Start(emkRegExprEx, u"\\d\\d/\\d\\d");
    Keys(edit, u"1234");
    EXPECT_EQ(edit->Text(), u"12.34");
    EXPECT_TRUE(edit->Mode()->IsFullValidText(u"12.34"));
    EXPECT_FALSE(edit->Mode()->IsFullValidText(u"12/34"));
}

TEST_F(cxMaskEditRegExprTest, ForcedCharactersOfACompletedTailAreAppended) {
    // Typing the first digit in front of "2" completes the pair, so the forced "/" follows.
    Start(emkRegExprEx, u"\\d\\d/\\d\\d");
    Keys(edit, u"2{Home}1");
    ExpectShown(u"12/", 1);
    Keys(edit, u"{End}3");
    ExpectShown(u"12/3", 4);
    EXPECT_EQ(TextEditTesting::beeps, 0);
}

TEST_F(cxMaskEditRegExprTest, ExtendedDeleteTakesTheForcedCharactersAfterTheDigit) {
    Start(emkRegExprEx, u"\\d\\d/\\d\\d");
    Keys(edit, u"1234{Home}{Right}{Delete}");
    // "2" goes with the "/" forced after it; "34" cannot follow "1" without a separator, so
    // the rest is dropped.
    EXPECT_EQ(edit->Text(), u"1");
    EXPECT_EQ(TextEditTesting::beeps, 0);
}

TEST_F(cxMaskEditRegExprTest, ExtendedTypingOverTheForcedPrefixKeepsIt) {
    Start(emkRegExprEx, u"'ID-'\\d+");
    Keys(edit, u"{End}42{Home}{Shift+End}7");
    EXPECT_EQ(edit->Text(), u"ID-7");
    EXPECT_EQ(TextEditTesting::beeps, 0);
}

TEST_F(cxMaskEditRegExprTest, LeftSkipsTheForcedPrefixInOneStep) {
    Start(emkRegExprEx, u"'ID-'\\d+");
    Keys(edit, u"{End}42{Left}");
    ExpectShown(u"ID-42", 4);
    Keys(edit, u"{Left}");
    ExpectShown(u"ID-42", 3);
    Keys(edit, u"{Left}");
    ExpectShown(u"ID-42", 0);
    EXPECT_EQ(Mode()->Tail(), u"ID-42");
    // From the start, Right passes the whole prefix again.
    Keys(edit, u"{Right}");
    ExpectShown(u"ID-42", 3);
    EXPECT_EQ(TextEditTesting::beeps, 0);
}

TEST_F(cxMaskEditRegExprTest, TypingAfterAPasteChecksFromTheEndOfThePastedText) {
    Start(emkRegExpr, u"[a-z]+\\d*");
    Keys(edit, u"ab1{Left}");
    PutClipboard(u"cd");
    edit->PasteFromClipboard();
    Pump();
    ExpectShown(u"abcd1", 4);
    // A digit after "abcd" keeps "1" behind it; checked from after "ab" it would drop "cd1".
    Keys(edit, u"5");
    ExpectShown(u"abcd51", 5);
    // A pasted text that the pattern refuses leaves the text alone.
    PutClipboard(u"-");
    edit->PasteFromClipboard();
    Pump();
    EXPECT_EQ(edit->Text(), u"abcd51");
    EXPECT_EQ(TextEditTesting::beeps, 0);
}

// A text the pattern refuses that reaches the inner edit past the mask: rebuilding the split
// from it, moving over it, selecting and deleting in it end, stay inside the text and leave the
// editor usable.
TEST_F(cxMaskEditRegExprTest, ARefusedTextFromCodeNeitherOverrunsNorHangs) {
    struct TCase {
        TcxEditMaskKind kind;
        const char16_t* mask;
        const char16_t* text;
    };
    const TCase cases[] = {
        {emkRegExprEx, u"\\d\\d/\\d\\d", u"12"},        // the forced "/" is missing at the end
        {emkRegExprEx, u"\\d\\d/\\d\\d", u"1234567"},   // no separator, too long
        {emkRegExprEx, u"'ID-'\\d+", u"I"},             // a prefix cut short
        {emkRegExprEx, u"'ID-'\\d+", u"xy12"},          // no prefix at all
        {emkRegExpr, u"\\d\\d", u"ab1"},
    };
    const char16_t* sequences[] = {
        u"{Click:1}{Right}{Right}{Right}{Right}{Right}{Right}{Right}{Right}",
        u"{End}{Left}{Left}{Left}{Left}{Left}{Left}{Left}{Left}",
        u"{Click:2}{Shift+End}{Back}",
        u"{Click:1}{Shift+Right}{Shift+Right}5",
        u"{End}{Back}{Back}{Back}{Back}{Back}{Back}{Back}{Back}",
        u"{Home}{Delete}{Delete}{Delete}{Delete}{Delete}{Delete}{Delete}{Delete}",
        u"{Click:3}9",
    };
    for (const TCase& c : cases)
        for (const char16_t* keys : sequences) {
            SCOPED_TRACE(::testing::PrintToString(String(c.text)) + " " + ::testing::PrintToString(String(keys)));
            Start(c.kind, c.mask);
            PutPastTheMask(c.text);
            ASSERT_EQ(edit->Text(), String(c.text));
            Keys(edit, keys);
            const String text = edit->Text();
            EXPECT_LE(edit->SelStart() + edit->SelLength(), Integer(text.size()));
            // After End the whole text is before the cursor.
            Keys(edit, u"{End}");
            EXPECT_EQ(Mode()->Head(), edit->Text());
            EXPECT_EQ(Mode()->Tail(), u"");
            // A selection set through the public setters is rebuilt over the refused text.
            edit->SetSelStart(1);
            edit->SetSelLength(Integer(text.size()));
            Keys(edit, u"{Right}{Shift+Left}{Delete}");
            EXPECT_LE(edit->SelStart() + edit->SelLength(), Integer(edit->Text().size()));
            EXPECT_EQ(reported, std::vector<String>{});
            reported.clear();
            delete edit;
            edit = nullptr;
        }
}

// ==== Modes without an editor

TEST(cxMaskEditRegExprModeTest, FormatsAndValidatesWithoutAnEditor) {
    TcxMaskEditProperties properties(nullptr);
    struct TCase {
        TcxEditMaskKind kind;
        const char16_t* mask;
        bool ignoreMaskBlank;
        const char16_t* text;
        const char16_t* formatted;
        bool valid;
    };
    const TCase cases[] = {
        // refused characters are dropped, the case is the pattern's
        {emkRegExpr, u"X\\d+", false, u"xa12b3", u"X123", false},
        {emkRegExpr, u"X\\d+", false, u"X123", u"X123", true},
        {emkRegExpr, u"\\d\\d", false, u"", u"", true},
        {emkRegExpr, u"\\d\\d", false, u"1", u"1", false},
        {emkRegExpr, u"\\d\\d", true, u"1", u"1", true},
        {emkRegExpr, u"\\d\\d", true, u"1a", u"1", false},
        // the extended kind appends what the accepted text forces
        {emkRegExprEx, u"\\d\\d/\\d\\d", false, u"12", u"12/", false},
        {emkRegExprEx, u"\\d\\d/\\d\\d", false, u"12/34", u"12/34", true},
        {emkRegExprEx, u"'ID-'\\d+", false, u"", u"ID-", false},
        {emkRegExprEx, u"'ID-'\\d+", false, u"ID-", u"ID-", true},
        {emkRegExprEx, u"'ID-'\\d+", false, u"ID-7", u"ID-7", true},
        {emkRegExprEx, u"'ID-'\\d+", false, u"ID", u"ID-", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(String(c.mask)) + " " + ::testing::PrintToString(String(c.text)));
        properties.SetIgnoreMaskBlank(c.ignoreMaskBlank);
        auto mode = TcxMaskEditCustomMode::CreateOfClass(properties.GetModeClass(c.kind), nullptr, &properties);
        mode->Compile(c.mask);
        EXPECT_EQ(mode->GetFormattedText(c.text), String(c.formatted));
        EXPECT_EQ(mode->IsFullValidText(c.text), c.valid);
        EXPECT_EQ(mode->GetUpdatedText(c.text), String(c.text));
    }
}

TEST(cxMaskEditRegExprModeTest, TheExtendedEmptyTextIsTheForcedPrefix) {
    TcxMaskEditProperties properties(nullptr);
    TcxMaskEditRegExprExMode mode(nullptr, &properties);
    mode.Compile(u"'ID-'\\d+");
    EXPECT_EQ(mode.GetEmptyString(), u"ID-");
    EXPECT_TRUE(mode.NeedUpdateEditValue());
    mode.Compile(u"\\d'-'");
    EXPECT_EQ(mode.GetEmptyString(), u"");
    TcxMaskEditRegExprMode plain(nullptr, &properties);
    plain.Compile(u"'ID-'\\d+");
    EXPECT_EQ(plain.GetEmptyString(), u"");
    EXPECT_FALSE(plain.NeedUpdateEditValue());
}

TEST(cxMaskEditRegExprModeTest, ABadPatternRaisesEveryMessage) {
    TcxMaskEditProperties properties(nullptr);
    for (TcxEditMaskKind kind : {emkRegExpr, emkRegExprEx}) {
        auto mode = TcxMaskEditCustomMode::CreateOfClass(properties.GetModeClass(kind), nullptr, &properties);
        // The expected lines are the engine's own, so the mode adds only the heading.
        TcxRegExpr engine;
        const UTF8String utf8 = StringToUtf8(u"(a");
        TBytesStream stream(TBytes(utf8.begin(), utf8.end()));
        String expected = u"Regular expression errors:";
        try {
            engine.Compile(&stream);
            FAIL() << "the pattern compiled";
        } catch (const EcxRegExprError& E) {
            ASSERT_GE(E.Errors()->Count(), 1);
            for (Integer i = 0; i < E.Errors()->Count(); ++i) expected += u"\r\n" + E.Errors()->Items(i)->FullMessage();
        }
        EXPECT_NE(expected.find(u"Missing ')'"), String::npos);
        try {
            mode->Compile(u"(a");
            ADD_FAILURE() << "no error";
        } catch (const EcxMaskEditError& E) {
            EXPECT_EQ(E.Message(), expected);
        }
        EXPECT_EQ(mode->EditMask(), u"(a");
        // Nothing compiled: nothing is formatted nor valid but the empty text.
        EXPECT_EQ(mode->GetFormattedText(u"a"), u"");
        EXPECT_FALSE(mode->IsFullValidText(u"a"));
    }
}

}  // namespace
