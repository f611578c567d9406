// The text editor driven as a user drives it: the file form's name (MaxLength 40) and telephone
// (MaxLength 9) fields typed into, selected with Shift+arrows and the mouse, edited through the
// clipboard, undo, Delete and Backspace; Enter, Esc and validation; the insertion rule under
// MaxLength; list positions; the window-text messages and the password rules.

#include "controls/editors/cxTextEdit.h"
#include "tests/controls/editors/TextEditTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>

namespace {

using TEvents = std::vector<std::string>;

// Puts two editors on one shown form, so that a test can type into one and leave it for the other,
// which is what makes an editor post or validate its text. Tests drive the editors through the
// form fixture's input helpers and read back text, selection and the log of watched events.
// TakeEvents empties that log, so a later Count or TakeEvents sees only what came after it.
class cxTextEditTest : public TTextEditFormTest {
protected:
    void SetUp() override {
        TTextEditFormTest::SetUp();
        // The second argument is the maximum length; the native edit reports the same 40 through
        // EM_GETLIMITTEXT.
        name = AddEdit(10, 40);
        phone = AddEdit(40, 9);
        ShowForm();
    }
    // The inner edit's client point of the left edge of character AIndex.
    TPoint CharPoint(TcxTextEdit* AEdit, Integer AIndex) {
        // AIndex must name an existing character: past the last one EM_POSFROMCHAR answers -1,
        // which unpacks to a point outside the text.
        TWinControl* inner = AEdit->InnerControl();
        const LRESULT pos = SendMessage(inner->Handle(), EM_POSFROMCHAR, WPARAM(AIndex), 0);
        // The answer packs x in the low word and y in the high word. The SHORT casts keep the
        // sign, as a character scrolled out to the left has a negative x. The 2 added to y puts
        // the point inside the line instead of on its top edge.
        return TPoint{SHORT(LOWORD(pos)), SHORT(HIWORD(pos)) + 2};
    }

    TcxTextEdit* name = nullptr;
    TcxTextEdit* phone = nullptr;
};

// Each accepted character raises one change and a refused one raises none: ten digits typed into
// the telephone give nine changes and nine characters.
TEST_F(cxTextEditTest, TypingChangesOncePerCharacterUpToTheMaximumLength) {
    // The prefixes keep the two editors apart in the one event log.
    Watch(name, "name.");
    Watch(phone, "phone.");
    Focus(name);
    Type(u"Ana Perez");
    EXPECT_EQ(name->Text(), u"Ana Perez");
    // Nine counts the space between the words too.
    EXPECT_EQ(Count("name.change"), 9);
    EXPECT_EQ(Count("name.click"), 0);
    EXPECT_TRUE(name->ModifiedAfterEnter());
    TakeEvents();
    Focus(phone);
    Type(u"6001234567");
    EXPECT_EQ(phone->Text(), u"600123456") << "the tenth digit does not fit";
    EXPECT_EQ(Count("phone.change"), 9);
    // Leaving the name posted it: its value is the text.
    EXPECT_EQ(VarToStr(name->EditValue()), u"Ana Perez");
}

// The first key typed asks for edit mode; while it does (and only then) the editor says so, so
// that its lookup data leaves the text alone.
TEST_F(cxTextEditTest, TheEditorSaysSoWhileItAsksForEditMode) {
    std::vector<bool> asking;
    // The flag is sampled inside the handler, the one moment it should be true; outside the call
    // the test reads it directly and expects false.
    name->SetOnEditing([&](TObject*, bool&) { asking.push_back(name->IsEditModeSetting()); });
    EXPECT_FALSE(name->IsEditModeSetting());
    Focus(name);
    Type(u"A");
    ASSERT_FALSE(asking.empty()) << "the typed key asked for edit mode";
    // Compared with a vector of the same length holding only true, so the number of requests is
    // left open while each one must have seen the flag set.
    EXPECT_EQ(asking, std::vector<bool>(asking.size(), true));
    EXPECT_FALSE(name->IsEditModeSetting()) << "the request is over";
    asking.clear();
    EXPECT_TRUE(name->DoEditing());
    EXPECT_EQ(asking, std::vector<bool>(asking.size(), true));
    EXPECT_FALSE(name->IsEditModeSetting());
}

// Code may set the value or the text; both count as a change, but neither as a click nor as a
// user's modification.
TEST_F(cxTextEditTest, ValuesSetFromCodeChangeButNeverClick) {
    Watch(name);
    name->SetEditValue(Variant(u"Luis"));
    name->SetText(u"Marta");
    // The telephone is not watched, so this adds nothing to the log: the two changes counted below
    // are "Luis" and "Marta".
    phone->SetEditValue(Variant(u"912345678"));
    EXPECT_EQ(name->Text(), u"Marta");
    EXPECT_EQ(Count("click"), 0);
    EXPECT_EQ(Count("change"), 2);
    EXPECT_FALSE(name->EditModified());
}

// The end where the selection began stays put while the caret moves. From 6, two steps left put
// the caret at 4, so the selection starts at 4 with length 2; Shift+Home then takes the caret to 0
// and the length to 6. CursorPos reports the moving end, here the left one.
TEST_F(cxTextEditTest, ShiftArrowsSelectFromTheCaretAndCursorPosFollows) {
    Focus(name);
    Type(u"abcdef");
    EXPECT_EQ(name->CursorPos(), 6);
    Stroke(VK_LEFT, {ssShift});
    Stroke(VK_LEFT, {ssShift});
    EXPECT_EQ(name->SelStart(), 4);
    EXPECT_EQ(name->SelLength(), 2);
    EXPECT_EQ(name->SelText(), u"ef");
    EXPECT_EQ(name->CursorPos(), 4);
    Stroke(VK_HOME, {ssShift});
    EXPECT_EQ(name->SelStart(), 0);
    EXPECT_EQ(name->SelLength(), 6);
    EXPECT_EQ(name->CursorPos(), 0);
}

TEST_F(cxTextEditTest, ADragOverTheTextSelectsIt) {
    name->SetText(u"hello world");
    // The focus starts elsewhere, so the press must bring it to the name as well as begin the
    // selection.
    Focus(phone);
    TWinControl* inner = name->InnerControl();
    Press(inner, CharPoint(name, 6));
    // The point is the left edge of character 9, so the selection ends before it: characters 6, 7
    // and 8, "wor".
    MoveTo(inner, CharPoint(name, 9));
    Release(inner, CharPoint(name, 9));
    EXPECT_TRUE(name->Focused());
    EXPECT_EQ(name->SelStart(), 6);
    EXPECT_EQ(name->SelLength(), 3);
    EXPECT_EQ(name->SelText(), u"wor");
}

// The log is emptied after each step, so every comparison covers one command alone, and an extra
// change from a caret move or a copy would show up.
TEST_F(cxTextEditTest, ClipboardUndoDeleteAndBackspaceChangeTheTextOnceEach) {
    Watch(name);
    Focus(name);
    Type(u"Gomez Ruiz");
    TakeEvents();
    // Ctrl+C: "Ruiz" to the clipboard, nothing changes.
    for (int i = 0; i < 4; ++i) Stroke(VK_LEFT, {ssShift});
    Stroke('C', {ssCtrl});
    EXPECT_EQ(ClipboardText(), u"Ruiz");
    EXPECT_EQ(TakeEvents(), TEvents{});
    // Ctrl+X cuts it.
    Stroke('X', {ssCtrl});
    // Only the four selected letters go; the space before them stays and is still there for the
    // steps below.
    EXPECT_EQ(name->Text(), u"Gomez ");
    EXPECT_EQ(TakeEvents(), TEvents{"change"});
    // Ctrl+V at the start.
    Stroke(VK_HOME);
    Stroke('V', {ssCtrl});
    EXPECT_EQ(name->Text(), u"RuizGomez ");
    // The caret ends up behind the pasted text: 0 plus the four letters of "Ruiz".
    EXPECT_EQ(name->SelStart(), 4);
    EXPECT_EQ(TakeEvents(), TEvents{"change"});
    // Ctrl+Z takes the paste back.
    Stroke('Z', {ssCtrl});
    EXPECT_EQ(name->Text(), u"Gomez ");
    EXPECT_EQ(TakeEvents(), TEvents{"change"});
    // Delete after the caret, Backspace before it.
    Stroke(VK_HOME);
    Stroke(VK_DELETE);
    EXPECT_EQ(name->Text(), u"omez ");
    Stroke(VK_END);
    Stroke(VK_BACK);
    EXPECT_EQ(name->Text(), u"omez");
    // Home and End moved the caret without a change, so the two entries belong to Delete and
    // Backspace.
    EXPECT_EQ(TakeEvents(), (TEvents{"change", "change"}));
    EXPECT_EQ(Count("click"), 0);
}

// The insertion is what gives way, never the text already there. At 9 of 9 characters nothing goes
// in and no change is raised; at 7 of 9 only "AB" of "ABCD" fits, and the caret stops behind it at
// 2 + 2 = 4.
TEST_F(cxTextEditTest, APasteIntoAFullEditorIsRefusedAndKeepsItsTail) {
    Watch(phone);
    phone->SetText(u"123456789");
    Focus(phone);
    TakeEvents();
    PutClipboard(u"XY");
    phone->SetSelection(3, 0);
    Stroke('V', {ssCtrl});
    EXPECT_EQ(phone->Text(), u"123456789");
    EXPECT_EQ(TakeEvents(), TEvents{});
    // With room for two, two go in before the tail, which stays whole.
    phone->SetText(u"1234567");
    TakeEvents();
    PutClipboard(u"ABCD");
    phone->SetSelection(2, 0);
    Stroke('V', {ssCtrl});
    EXPECT_EQ(phone->Text(), u"12AB34567");
    EXPECT_EQ(phone->SelStart(), 4);
}

TEST_F(cxTextEditTest, AMegabyteOfClipboardTextLeavesTheMaximumLength) {
    // 1 << 20 is 1,048,576 characters, far over the limit of 40, so the paste has to be cut to the
    // room left and not refused as a whole.
    PutClipboard(String(1 << 20, u'x'));
    Focus(name);
    Stroke('V', {ssCtrl});
    EXPECT_EQ(name->Text().size(), 40u);
    // With text already there, the paste fills the room left.
    name->SetText(u"abc");
    name->SetSelection(3, 0);
    Stroke('V', {ssCtrl});
    // Three characters were there, so 37 of the pasted ones fit.
    EXPECT_EQ(name->Text().size(), 40u);
    EXPECT_EQ(name->Text().substr(0, 4), u"abcx");
}

TEST_F(cxTextEditTest, AReadOnlyEditorCopiesButTakesNoChange) {
    Watch(name);
    name->SetText(u"fixed");
    name->Properties()->SetReadOnly(true);
    Focus(name);
    // Drops the change raised by SetText above, so the final check sees only what the refused
    // edits raised.
    TakeEvents();
    PutClipboard(u"pasted");
    Stroke(VK_END);
    Type(u"x");
    Stroke(VK_BACK);
    // Selecting everything gives the paste, cut and delete that follow something to replace or
    // remove, so a refusal is not mistaken for having nothing to do.
    Stroke('A', {ssCtrl});
    Stroke('V', {ssCtrl});
    Stroke('X', {ssCtrl});
    Stroke(VK_DELETE);
    EXPECT_EQ(name->Text(), u"fixed");
    EXPECT_EQ(ClipboardText(), u"pasted") << "a refused cut copies nothing either";
    // Relies on the selection made by Ctrl+A having survived the refused edits.
    Stroke('C', {ssCtrl});
    EXPECT_EQ(ClipboardText(), u"fixed");
    EXPECT_EQ(TakeEvents(), TEvents{});
    EXPECT_FALSE(name->ModifiedAfterEnter());
}

// ---- Enter, Esc and validation

TEST_F(cxTextEditTest, EnterPostsWithValidateOnEnterAndEscRestoresTheEntryValue) {
    name->Properties()->SetValidateOnEnter(true);
    // The value the editor has when it is entered; the form gave it the focus when shown.
    Focus(phone);
    name->SetEditValue(Variant(u"start"));
    Watch(name);
    Focus(name);
    // Moves the caret behind the text and drops any selection, so that "ed" is appended to give
    // "started" and does not replace "start".
    Stroke(VK_END);
    Type(u"ed");
    EXPECT_EQ(VarToStr(name->EditValue()), u"start") << "typing alone does not post";
    Stroke(VK_RETURN);
    EXPECT_EQ(VarToStr(name->EditValue()), u"started");
    // One value event in all: the two typed letters raised none and Enter raised one.
    EXPECT_EQ(Count("value"), 1);
    TakeEvents();
    // Esc after more typing brings back the value the editor had when entered.
    Type(u"xx");
    EXPECT_EQ(name->Text(), u"startedxx");
    Stroke(VK_ESCAPE);
    // Enter posted "started", yet Esc goes back past it to "start": posting does not move the
    // point that Esc returns to.
    EXPECT_EQ(name->Text(), u"start");
    EXPECT_EQ(TextEditTesting::beeps, 0);
}

TEST_F(cxTextEditTest, EnterWithoutBeepOnEnterNeverReachesTheNativeEdit) {
    IcxInnerTextEdit* inner = name->InnerTextEdit();
    for (bool beepOnEnter : {false, true}) {
        SCOPED_TRACE(beepOnEnter ? "BeepOnEnter" : "silent");
        name->SetBeepOnEnter(beepOnEnter);
        Integer characters = 0;
        // The comparison counts as 1 for Enter and 0 for other keys, so the total is the number of
        // Enter characters the editor's own handler saw.
        name->SetOnKeyPress([&](TObject*, Char& Key) { characters += Key == VK_RETURN; });
        name->SetText(u"ab");
        Focus(name);
        // Press and release are injected apart, because GetInternalUpdating has to be read while
        // the key is still down.
        InjectKey(VK_RETURN, true);
        Pump();
        EXPECT_EQ(characters, 1) << "the editor sees the key either way";
        // Consumed by the editor (swallowed) or handed to the native edit; the key's release
        // starts the next key afresh.
        EXPECT_EQ(inner->GetInternalUpdating(), !beepOnEnter);
        InjectKey(VK_RETURN, false);
        Pump();
        EXPECT_EQ(name->Text(), u"ab");
        EXPECT_EQ(TextEditTesting::beeps, 0);
    }
}

TEST_F(cxTextEditTest, AValidationErrorRaisesItsTextAndKeepsTheFocus) {
    // The handler refuses through its reference parameters: Error blocks the exit and ErrorText is
    // what gets reported. Texts other than "bad" leave both as they came.
    name->Properties()->SetOnValidate([](TObject*, Variant& V, String& ErrorText, bool& Error) {
        if (VarToStr(V) == u"bad") {
            Error = true;
            ErrorText = u"Not a name";
        }
    });
    Focus(name);
    Type(u"bad");
    // The focus is asked for directly, and the editor is expected to take it back once validation
    // fails.
    phone->SetFocus();
    Pump();
    EXPECT_EQ(reported, std::vector<String>{u"Not a name"});
    EXPECT_TRUE(name->Focused());
    EXPECT_EQ(name->Text(), u"bad");
    // A good text leaves.
    Stroke('A', {ssCtrl});
    // Replaces the selected "bad" as it is typed, leaving "Eva", which the handler accepts.
    Type(u"Eva");
    phone->SetFocus();
    Pump();
    EXPECT_TRUE(phone->Focused());
    EXPECT_EQ(VarToStr(name->EditValue()), u"Eva");
}

// SetEditingText is called from code but counts as typing: it marks the editor modified and can be
// undone, unlike SetText and SetEditValue, which leave EditModified false.
TEST_F(cxTextEditTest, EditingTextIsAUsersChangeAndUndoTakesItBack) {
    // With the focus elsewhere, "Rosa" is in place before the name is entered, so it is the text
    // that Undo has to come back to.
    Focus(phone);
    name->SetEditValue(Variant(u"Rosa"));
    Focus(name);
    name->SetEditingText(u"Rosalia");
    EXPECT_EQ(name->Text(), u"Rosalia");
    EXPECT_TRUE(name->ModifiedAfterEnter());
    EXPECT_EQ(VarToStr(name->EditingValue()), u"Rosalia");
    name->Undo();
    EXPECT_EQ(name->Text(), u"Rosa");
    Focus(phone);
    EXPECT_EQ(VarToStr(name->EditValue()), u"Rosa");
}

// ---- The insertion rule under MaxLength

struct TInsertCase {
    // Describes the case and also becomes part of the test's name, so it must stay distinct once
    // its punctuation and spaces are replaced.
    const char* name;
    const char16_t* text;
    // Both are in UTF-16 units, as is the limit, so one character outside the basic plane counts
    // as two.
    Integer selStart, selLength;
    const char16_t* inserted;
    // True focuses the editor before inserting, which makes the limit apply; false inserts as code
    // does, without a limit.
    bool asUser;
    const char16_t* result;
    // Where SelStart must stand after the insertion: behind the part that went in.
    Integer caret;
};

// The room is 5 less the text that stays. "abcde" with two selected keeps three, so "XY" of "XYZ"
// fits and the result is "abXYe" with the caret at 4. "abc" leaves room for two, but "X" and a
// surrogate pair need three; cutting at two would leave half a pair, so only "X" goes in. From
// code the same limit lets "abcde" grow to seven.
const TInsertCase insertCases[] = {
    {"a full editor refuses", u"abcde", 2, 0, u"XY", true, u"abcde", 2},
    {"only what fits goes in", u"abc", 1, 0, u"XYZ", true, u"aXYbc", 3},
    {"a replaced selection makes room", u"abcde", 2, 2, u"XYZ", true, u"abXYe", 4},
    {"deleting in a full editor", u"abcde", 1, 3, u"", true, u"ae", 1},
    {"a surrogate pair is not split", u"abc", 3, 0, u"X\U0001F600", true, u"abcX", 4},
    {"code is not limited", u"abcde", 2, 0, u"XY", false, u"abXYcde", 4},
};

class cxTextEditInsertTest : public cxTextEditTest, public ::testing::WithParamInterface<TInsertCase> {};

// Runs each case through SetSelText and then, where a user could do the same, through a paste, so
// both ways in must cut the insertion alike.
TEST_P(cxTextEditInsertTest, SelTextKeepsTheTextAndCutsTheInsertion) {
    const TInsertCase& c = GetParam();
    auto* edit = AddEdit(70, 5);
    edit->SetText(c.text);
    if (c.asUser) Focus(edit);
    edit->SetSelection(c.selStart, c.selLength);
    edit->SetSelText(c.inserted);
    EXPECT_EQ(edit->Text(), String(c.result));
    EXPECT_EQ(edit->SelStart(), c.caret);
    // The same insertion pasted by the user.
    if (!c.asUser || String(c.inserted).empty()) return;
    // The first insertion changed text and selection, so both are set up again. Cases made by code
    // or with nothing to insert have already returned; the rest still have the focus that Ctrl+V
    // needs.
    edit->SetText(c.text);
    edit->SetSelection(c.selStart, c.selLength);
    PutClipboard(c.inserted);
    Stroke('V', {ssCtrl});
    EXPECT_EQ(edit->Text(), String(c.result));
}

// Test names may hold only letters, digits and underscores, so every other character is replaced:
// "code is not limited" becomes "code_is_not_limited". The cast to unsigned char matters because
// isalnum is undefined for negative values.
INSTANTIATE_TEST_SUITE_P(MaxLength5, cxTextEditInsertTest, ::testing::ValuesIn(insertCases), [](const auto& info) {
    std::string n = info.param.name;
    for (auto& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

// ---- The control's own rules

TEST_F(cxTextEditTest, CutWithoutASelectionDoesNothing) {
    PutClipboard(u"kept");
    name->SetText(u"text");
    for (bool focused : {false, true}) {
        if (focused) Focus(name);
        // Set again on each pass, so that whatever selection the focus change leaves does not
        // decide the result.
        name->SetSelection(2, 0);
        name->CutToClipboard();
        EXPECT_EQ(name->Text(), u"text");
        EXPECT_EQ(ClipboardText(), u"kept");
    }
}

TEST_F(cxTextEditTest, WindowTextAnswersWithinTheBufferGiven) {
    name->SetText(u"hello");
    // The filler shows which characters the message wrote: a buffer left alone still starts with
    // '#'.
    Char buffer[8] = {u'#', u'#', u'#', u'#', u'#', u'#', u'#', u'#'};
    EXPECT_EQ(SendMessage(name->Handle(), WM_GETTEXT, 0, reinterpret_cast<LPARAM>(buffer)), 0);
    EXPECT_EQ(buffer[0], u'#') << "a buffer of 0 is not written";
    EXPECT_EQ(SendMessage(name->Handle(), WM_GETTEXT, 1, reinterpret_cast<LPARAM>(buffer)), 0);
    EXPECT_EQ(buffer[0], 0);
    // The size given counts the terminator, so 4 has room for "hel" and the closing zero, and the
    // answer is the 3 characters copied. With size 1 only the terminator fits and the answer is 0.
    EXPECT_EQ(SendMessage(name->Handle(), WM_GETTEXT, 4, reinterpret_cast<LPARAM>(buffer)), 3);
    EXPECT_EQ(String(buffer), u"hel");
    EXPECT_EQ(SendMessage(name->Handle(), WM_GETTEXTLENGTH, 0, 0), 5);
    // WM_SETTEXT goes through the editor's text check.
    EXPECT_EQ(SendMessage(name->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"new")), 1);
    EXPECT_EQ(name->Text(), u"new");
}

TEST_F(cxTextEditTest, APasswordAnswersNoWindowAndNeverReachesTheClipboard) {
    name->Properties()->SetEchoMode(eemPassword);
    Pump();
    Focus(name);
    Type(u"secret");
    EXPECT_EQ(name->Text(), u"secret");
    // The program itself still reads the plain text through Text and EditingText; the refusals
    // below concern window messages and the clipboard.
    EXPECT_EQ(name->EditingText(), u"secret");
    Char buffer[16] = {};
    EXPECT_EQ(SendMessage(name->Handle(), WM_GETTEXT, 16, reinterpret_cast<LPARAM>(buffer)), 0);
    EXPECT_EQ(SendMessage(name->Handle(), WM_GETTEXTLENGTH, 0, 0), 0);
    HWND inner = name->InnerControl()->Handle();
    EXPECT_NE(GetWindowLong(inner, GWL_STYLE) & ES_PASSWORD, 0);
    EXPECT_EQ(SendMessage(inner, WM_GETTEXT, 16, reinterpret_cast<LPARAM>(buffer)), 0);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(SendMessage(inner, WM_GETTEXTLENGTH, 0, 0), 0);
    // Asked line by line, the inner window answers nothing either.
    Char line[16] = {};
    const WORD room = 16;
    // EM_GETLINE takes the buffer's size from its first word, so the size is copied into the
    // buffer before the message is sent.
    std::memcpy(line, &room, sizeof room);
    EXPECT_EQ(SendMessage(inner, EM_GETLINE, 0, reinterpret_cast<LPARAM>(line)), 0);
    EXPECT_EQ(String(line, 6).find(u"secret"), String::npos);
    EXPECT_EQ(SendMessage(inner, EM_GETPASSWORDCHAR, 0, 0), u'*');
    // Selected and copied or cut: the clipboard keeps what it had and the text stays.
    PutClipboard(u"before");
    Stroke('A', {ssCtrl});
    Stroke('C', {ssCtrl});
    Stroke('X', {ssCtrl});
    // Sent straight to the inner window, this does not pass through the key handling that Ctrl+C
    // goes through.
    SendMessage(inner, WM_COPY, 0, 0);
    EXPECT_EQ(ClipboardText(), u"before");
    EXPECT_EQ(name->Text(), u"secret");
    // Unfocused, a cut from code neither copies nor drops the text.
    Focus(phone);
    name->SetSelection(0, 3);
    name->CutToClipboard();
    name->CopyToClipboard();
    EXPECT_EQ(ClipboardText(), u"before");
    EXPECT_EQ(name->Text(), u"secret");
    // A new password character recreates the window; the text survives it.
    name->Properties()->SetPasswordChar(u'#');
    Pump();
    EXPECT_EQ(name->Text(), u"secret");
    // The handle is fetched again, since the one held in inner belongs to the window that was
    // replaced.
    EXPECT_EQ(SendMessage(name->InnerControl()->Handle(), EM_GETPASSWORDCHAR, 0, 0), u'#');
    // Back to normal echo, the windows answer again.
    name->Properties()->SetEchoMode(eemNormal);
    Pump();
    EXPECT_EQ(SendMessage(name->Handle(), WM_GETTEXTLENGTH, 0, 0), 6);
}

// Every way a selected password could leave the editor, by key or by message to either window:
// the clipboard keeps what it had, the text stays, and line reads answer nothing.
TEST_F(cxTextEditTest, ASelectedPasswordLeavesByNoKeyOrMessage) {
    name->Properties()->SetEchoMode(eemPassword);
    Pump();
    Focus(name);
    Type(u"secret");
    // True when the window gives no line away. The first character of the buffer holds the size
    // that was sent in, so the search starts at the second and looks for "ecret", the password
    // without its first letter.
    const auto line = [](HWND AWindow) {
        Char buffer[16] = {};
        const WORD room = 16;
        std::memcpy(buffer, &room, sizeof room);
        const LRESULT got = SendMessage(AWindow, EM_GETLINE, 0, reinterpret_cast<LPARAM>(buffer));
        return got == 0 && String(buffer + 1, 6).find(u"ecret") == String::npos;
    };
    struct TCase {
        const char* way;
        std::function<void()> act;
    };
    // The handles are looked up inside the lambdas, when a case runs, and not when the table is
    // built.
    const TCase cases[] = {
        {"Ctrl+C", [&] { Stroke('C', {ssCtrl}); }},
        {"Ctrl+X", [&] { Stroke('X', {ssCtrl}); }},
        {"Ctrl+Insert", [&] { Stroke(VK_INSERT, {ssCtrl}); }},
        {"Shift+Delete", [&] { Stroke(VK_DELETE, {ssShift}); }},
        {"WM_COPY to the inner edit", [&] { SendMessage(name->InnerControl()->Handle(), WM_COPY, 0, 0); }},
        {"WM_CUT to the inner edit", [&] { SendMessage(name->InnerControl()->Handle(), WM_CUT, 0, 0); }},
        {"WM_COPY to the editor", [&] { SendMessage(name->Handle(), WM_COPY, 0, 0); }},
        {"WM_CUT to the editor", [&] { SendMessage(name->Handle(), WM_CUT, 0, 0); }},
        {"CopyToClipboard", [&] { name->CopyToClipboard(); }},
        {"CutToClipboard", [&] { name->CutToClipboard(); }},
    };
    for (const TCase& c : cases) {
        // Each case starts from the same state: focused, everything selected, known clipboard
        // text. The clipboard is filled last, so only the action under test can change it, and one
        // failing way does not spoil the next.
        Focus(name);
        Stroke('A', {ssCtrl});
        PutClipboard(u"before");
        c.act();
        Pump();
        EXPECT_EQ(ClipboardText(), u"before") << c.way;
        EXPECT_EQ(name->Text(), u"secret") << c.way;
    }
    EXPECT_TRUE(line(name->InnerControl()->Handle())) << "EM_GETLINE to the inner edit";
    EXPECT_TRUE(line(name->Handle())) << "EM_GETLINE to the editor";
}

TEST_F(cxTextEditTest, ItemIndexClicksOnlyForANewItemAndChangesOnlyForANewText) {
    auto* edit = AddEdit<TListEdit>(70);
    // Items 0 and 2 have the same text, which separates a move to another item from a change of
    // text.
    edit->ActiveProperties()->LookupItems()->SetText(u"Madrid\nMalaga\nMadrid");
    Watch(edit);
    edit->SetItemIndex(0);
    EXPECT_EQ(edit->Text(), u"Madrid");
    // Going to the first item changes the text, posts the value and then clicks, in that order.
    EXPECT_EQ(TakeEvents(), (TEvents{"change", "value", "click"}));
    edit->SetItemIndex(0);
    EXPECT_EQ(TakeEvents(), TEvents{}) << "the same item";
    edit->SetItemIndex(2);
    // From 0 to 2 the text stays "Madrid", so neither change nor value is raised, only the click.
    EXPECT_EQ(TakeEvents(), TEvents{"click"}) << "another item with the same text";
    EXPECT_EQ(edit->ItemIndex(), 2);
    edit->SetItemIndex(1);
    EXPECT_EQ(edit->Text(), u"Malaga");
    EXPECT_EQ(Count("click"), 1);
    EXPECT_FALSE(edit->EditModified());
}

TEST_F(cxTextEditTest, AFixedListReadsNoSelectionUntilAnItemIsFound) {
    auto* edit = AddEdit<TListEdit>(70);
    edit->ActiveProperties()->LookupItems()->SetText(u"Alpha\nBeta");
    edit->ListProperties()->SetStyle(esFixedList);
    edit->SetItemIndex(1);
    Focus(edit);
    // The selection is put into the inner edit directly, from 1 with length 2. The editor must
    // still answer 0, 0 and an empty text, as no item has been found by typing.
    edit->InnerTextEdit()->SetSelStart(1);
    edit->InnerTextEdit()->SetSelLength(2);
    EXPECT_FALSE(edit->FindSelection());
    EXPECT_EQ(edit->SelStart(), 0);
    EXPECT_EQ(edit->SelLength(), 0);
    EXPECT_EQ(edit->SelText(), u"");
    EXPECT_FALSE(edit->IsEditClass());
    // Typing "b" finds "Beta", though it was already the item shown. The one letter typed is the
    // found part, so the selection covers the rest, "eta" from 1.
    Type(u"b");
    EXPECT_TRUE(edit->FindSelection());
    EXPECT_EQ(edit->Text(), u"Beta");
    EXPECT_EQ(edit->SelStart(), 1);
    EXPECT_EQ(edit->SelText(), u"eta");
}

// The check against the items depends on the moment: switching to the list style and entering the
// editor drop a foreign text, while a value set from code without the focus is shown as it came.
TEST_F(cxTextEditTest, AListEditorKeepsOnlyTextsOfItsItems) {
    auto* edit = AddEdit<TListEdit>(70);
    edit->ActiveProperties()->LookupItems()->SetText(u"Alpha\nBeta");
    edit->SetText(u"Gamma");
    EXPECT_EQ(VarToStr(edit->EditValue()), u"Gamma");
    // Made a list, the editor drops the text that is no item, and its value follows.
    edit->ListProperties()->SetStyle(esEditList);
    EXPECT_EQ(edit->Text(), u"");
    EXPECT_EQ(VarToStr(edit->EditValue()), u"");
    // A value from code outside the items shows as it is while unfocused, not while focused.
    edit->SetEditValue(Variant(u"Delta"));
    EXPECT_EQ(edit->Text(), u"Delta");
    Focus(edit);
    EXPECT_EQ(edit->Text(), u"");
    // An item in another case is an item.
    edit->SetEditValue(Variant(u"beta"));
    EXPECT_EQ(edit->Text(), u"beta");
    // The window text too goes through the check: no item, no change.
    EXPECT_EQ(SendMessage(edit->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"Omega")), 0);
    EXPECT_EQ(edit->Text(), u"beta");
    // Letter case is ignored when matching but kept in the text, so "ALPHA" is accepted for the
    // item "Alpha" and shown as sent. The answer is 1 for an accepted text and 0 for a refused
    // one.
    EXPECT_EQ(SendMessage(edit->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"ALPHA")), 1);
    EXPECT_EQ(edit->Text(), u"ALPHA");
}

// ---- The inner edit

TEST_F(cxTextEditTest, AKeyThatChangesNothingReachesOnAfterKeyDown) {
    std::vector<Word> after;
    name->SetOnAfterKeyDown([&](TObject*, Word& Key, TShiftState) { after.push_back(Key); });
    name->SetText(u"ab");
    Focus(name);
    Stroke(VK_HOME);
    // Forgets whatever Home reported, so the list starts with the first Left.
    after.clear();
    Stroke(VK_LEFT);
    EXPECT_EQ(after, std::vector<Word>{VK_LEFT}) << "Left at the start moves nothing";
    Stroke(VK_RIGHT);
    EXPECT_EQ(after, std::vector<Word>{VK_LEFT}) << "Right moves the caret";
    Stroke(VK_UP);
    EXPECT_EQ(after, (std::vector<Word>{VK_LEFT, VK_UP})) << "the editor keeps Up from the caret";
    // A native single-line edit treats Up like Left, which would have moved the caret from 1 to 0;
    // it stays because the editor held the key back.
    EXPECT_EQ(name->CursorPos(), 1);
}

TEST_F(cxTextEditTest, TheInnerEditTakesTheEditorsTextSettings) {
    name->Properties()->SetCharCase(ecUpperCase);
    name->Properties()->SetHideSelection(false);
    name->SetTextHint(u"Name");
    Pump();
    // Taken only after the settings are made and the messages pumped, so the styles read are those
    // of the window now in use.
    HWND inner = name->InnerControl()->Handle();
    const DWORD style = DWORD(GetWindowLong(inner, GWL_STYLE));
    EXPECT_NE(style & ES_UPPERCASE, 0u);
    EXPECT_NE(style & ES_NOHIDESEL, 0u);
    EXPECT_NE(style & ES_AUTOHSCROLL, 0u);
    EXPECT_EQ(GetWindowLong(inner, GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);
    EXPECT_EQ(SendMessage(inner, EM_GETLIMITTEXT, 0, 0), 40);
    EXPECT_EQ(name->TextHint(), u"Name");
    Focus(name);
    Type(u"abc");
    EXPECT_EQ(name->Text(), u"ABC");
    // The value set from code takes the case too.
    name->SetEditValue(Variant(u"mixed Case"));
    EXPECT_EQ(name->Text(), u"MIXED CASE");
}

TEST_F(cxTextEditTest, OnlyAnInPlaceEditorWantsTabsAndEveryKey) {
    // The second argument makes the editor an in-place one. The form is its owner and so frees it.
    auto* inplace = new TcxTextEdit(form, true);
    inplace->SetBounds(10, 70, 100, 20);
    inplace->SetParent(form);
    Pump();
    // WM_GETDLGCODE is how a control tells dialog navigation which keys it wants. The standalone
    // editor asks for characters but leaves Tab to move the focus; the in-place one asks for Tab
    // and all keys, so they reach it first.
    const LRESULT standalone = SendMessage(name->InnerControl()->Handle(), WM_GETDLGCODE, 0, 0);
    const LRESULT inCell = SendMessage(inplace->InnerControl()->Handle(), WM_GETDLGCODE, 0, 0);
    EXPECT_NE(standalone & DLGC_WANTCHARS, 0);
    EXPECT_EQ(standalone & (DLGC_WANTTAB | DLGC_WANTALLKEYS), 0);
    EXPECT_NE(inCell & DLGC_WANTTAB, 0);
    EXPECT_NE(inCell & DLGC_WANTALLKEYS, 0);
}

TEST_F(cxTextEditTest, APressOnTheTextStartsTheEditorsAutomaticDrag) {
    name->SetText(u"drag me");
    name->SetDragMode(dmAutomatic);
    Focus(phone);
    Press(name->InnerControl(), {5, 5});
    EXPECT_TRUE(name->Dragging());
    EXPECT_EQ(name->SelLength(), 0) << "the press starts no selection";
    // Ends the first drag, so the second press starts from an idle editor.
    Release(name->InnerControl(), {5, 5});
    // A password is not carried away by a drag: the press only places the caret.
    name->Properties()->SetEchoMode(eemPassword);
    Pump();
    Press(name->InnerControl(), {5, 5});
    EXPECT_FALSE(name->Dragging());
    Release(name->InnerControl(), {5, 5});
}

TEST_F(cxTextEditTest, LockedBoundsKeepTheInnerEditWhereItIs) {
    TWinControl* inner = name->InnerControl();
    IcxInnerTextEdit* helper = name->InnerTextEdit();
    const TRect before = inner->BoundsRect();
    helper->LockBounds(true);
    inner->SetBounds(0, 0, 20, 5);
    EXPECT_EQ(inner->BoundsRect(), before);
    // Unlocked twice after one lock: the count must stop at 0 and not go negative, and the bounds
    // set next must take effect.
    helper->LockBounds(false);
    helper->LockBounds(false);
    EXPECT_EQ(name->InnerEditControl()->LockBoundsCount(), 0);
    inner->SetBounds(1, 1, 30, 10);
    EXPECT_EQ(inner->Width(), 30);
}

TEST_F(cxTextEditTest, ARightAlignedEditorKeepsItsInnerEditFullWidth) {
    TWinControl* inner = name->InnerControl();
    const TRect leftAligned = inner->BoundsRect();
    name->Properties()->Alignment()->SetHorz(taRightJustify);
    Pump();
    // Fetched again after the alignment change, so the test does not depend on the same inner
    // control being kept.
    inner = name->InnerControl();
    EXPECT_EQ(inner->BoundsRect(), leftAligned);
    // Guards against both rectangles being equal only because both are too narrow.
    EXPECT_GT(inner->Width(), name->Width() / 2);
    // Kept left-aligned while editing: the window has no right-alignment style.
    EXPECT_EQ(GetWindowLong(inner->Handle(), GWL_STYLE) & ES_RIGHT, 0);
}

}  // namespace

namespace {

// Notes what the process-wide editor and keyboard listeners are told, in order.
class TRecordingEditorListener : public TcxIUnknownObject, public IcxEditorListener, public IcxKeyboardListener {
public:
    std::vector<std::string> Notes;
    // Filled by the test before any event is expected. A control missing here is noted with an
    // empty name, because the lookup adds an empty entry for it.
    std::map<TWinControl*, std::string> Names;

    // The inner control's part is added only when one is passed, so an entry without it reads just
    // "enter" and the name.
    void EditorEntered(TWinControl* AEditor, TWinControl* AInnerControl) override {
        Notes.push_back("enter " + Names[AEditor] + (AInnerControl ? " inner " + Names[AInnerControl] : ""));
    }
    void EditorKeyPressed(TWinControl* AEditor, Char AKey) override {
        Notes.push_back("press " + Names[AEditor] + " " + std::string(1, char(AKey)));
    }
    void EditorLeft(TWinControl* AEditor) override { Notes.push_back("leave " + Names[AEditor]); }
    // Key is a virtual key code, which for letters is the capital: typing "a" notes "down A" here,
    // while EditorKeyPressed gets the character and notes "a".
    void KeyDown(Word& Key, TShiftState) override { Notes.push_back("down " + std::string(1, char(Key))); }
    void KeyUp(Word& Key, TShiftState) override { Notes.push_back("up " + std::string(1, char(Key))); }
};

class cxEditListenersTest : public TTextEditFormTest {
protected:
    void SetUp() override {
        TTextEditFormTest::SetUp();
        SetcxEditorListener(&listener);
        SetcxKeyboardListener(&listener);
    }
    // The listeners are process-wide but the object is a member of this fixture, so they must be
    // cleared before it dies or later tests would call into a destroyed object. Clearing them
    // first also keeps the base's teardown out of the notes.
    void TearDown() override {
        SetcxEditorListener(nullptr);
        SetcxKeyboardListener(nullptr);
        TTextEditFormTest::TearDown();
    }
    TRecordingEditorListener listener;
};

TEST_F(cxEditListenersTest, InstalledListenersHearEntryKeysExitAndDestruction) {
    auto* first = AddEdit(10);
    auto* second = AddEdit(40);
    // Must come before the form is shown, as showing it can already give an editor the focus and
    // note an entry by name.
    listener.Names = {{first, "first"}, {second, "second"}, {first->InnerControl(), "inner1"},
                      {second->InnerControl(), "inner2"}};
    ShowForm();
    Focus(first);
    Type(u"ab");
    Focus(second);
    // The second editor is freed while it has the focus, and listeners must still hear that it was
    // left.
    second->Free();
    // Each letter gives down, press, up; on a change of focus the old editor is left before the
    // new one is entered. The first editor appears as entered only once, although the form is
    // shown and then focused.
    const std::vector<std::string> expected{
        "enter first inner inner1",
        "down A", "press first a", "up A",
        "down B", "press first b", "up B",
        "leave first", "enter second inner inner2",
        "leave second",
    };
    EXPECT_EQ(listener.Notes, expected);
    EXPECT_EQ(first->Text(), u"ab");
}

TEST_F(cxEditListenersTest, TheGestureManagerIsForwardedToTheInnerEdit) {
    auto* edit = AddEdit(10);
    TWinControl* inner = edit->InnerControl();
    ASSERT_NE(inner, nullptr);
    // Created without an owner, so the test frees it, which is also how the last part checks that
    // neither control keeps a pointer to a destroyed manager.
    auto* manager = new TComponent(nullptr);
    edit->Touch()->SetGestureManager(manager);
    EXPECT_EQ(inner->Touch()->GestureManager(), manager);
    edit->Touch()->SetGestureManager(nullptr);
    EXPECT_EQ(inner->Touch()->GestureManager(), nullptr);
    // A freed manager leaves both.
    edit->Touch()->SetGestureManager(manager);
    manager->Free();
    EXPECT_EQ(edit->Touch()->GestureManager(), nullptr);
    EXPECT_EQ(inner->Touch()->GestureManager(), nullptr);
}

}  // namespace
namespace {

// An alignment that sets the height (left, right, client) holds it only while it lasts: back to
// no alignment, or to one that leaves the height free, the editor takes its content's height.
TEST_F(cxTextEditTest, AutoSizeTakesBackTheHeightWhenTheAlignmentLetsGo) {
    auto* edit = AddEdit(10);
    // Measured before any alignment is set; it is the height the editor has to come back to.
    const Integer autoHeight = edit->Height();
    ASSERT_LT(autoHeight, 40);
    ShowForm();
    struct TCase {
        TAlign align;
        bool fullHeight;
    };
    // The order matters, as each entry starts from the one before. Left is released to none,
    // client to bottom and right to top, so letting go is tried both towards no alignment and
    // towards alignments that fix only the width.
    const TCase cases[] = {{alLeft, true},   {alNone, false},  {alClient, true},
                           {alBottom, false}, {alRight, true}, {alTop, false}, {alNone, false}};
    for (const TCase& c : cases) {
        edit->SetAlign(c.align);
        Pump();
        EXPECT_EQ(edit->Height(), c.fullHeight ? form->ClientHeight() : autoHeight) << "align " << c.align;
    }
}

}  // namespace
