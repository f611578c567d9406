// Incremental search driven by typed keys on the test clock: the text that gathers,
// the records it moves to, the time-out on timer 2 and the keys that end or repeat it,
// and the search text painted over the current cell.
#include "DBGridEhGridFixture.h"
#include "tests/grid/DBGridEhTestSupport.h"

#include "platform/ui/Clipbrd.h"
#include "platform/win/Input.h"
#include "tests/support/ReferenceImage.h"

#include <initializer_list>

namespace {

// Each test loads a short list of names through OpenNames, sends keys to the focused grid, and
// then compares the search text, the mode flag and the record the table stands on. Type and Wait
// pump messages after they act, so the grid has handled the keys or the due timer before the next
// expectation runs. Time passes through AdvanceTestClock, which lets the time-out limits be
// checked to the millisecond. The paint test at the end builds its own table and grid and compares
// a captured window with a stored image.
class IncSearchTest : public DBGridEhGridFixture {
protected:
    // Names in this order; the NAME column is the current one.
    void OpenNames(std::initializer_list<const char16_t*> Names, TDBGridEhOptions Extra) {
        // The table must be closed and empty on entry, since the records are appended after
        // whatever it already holds and the IDs restart at 1. The cursor goes back to the first
        // record before the grid is attached, so searches begin from the first name.
        table->Open();
        Integer id = 1;
        for (const char16_t* name : Names) {
            table->AppendRecord({id, String(name), id * 10.0});
            ++id;
        }
        table->First();
        grid->SetDataSource(source);
        grid->SetOptionsEh(grid->OptionsEh() + Extra);
        grid->SetSelectedIndex(1);
        grid->SetFocus();
        Pump();
    }
    void Type(const char* Keys) {
        // Virtual key codes of letters equal their upper-case ASCII codes, so 'a' (97) is sent as
        // 65. An upper-case letter in Keys gives the same keystroke, so the case written in a test
        // has no effect.
        for (const char* k = Keys; *k; ++k) InjectKeyStroke(static_cast<WORD>(*k >= 'a' && *k <= 'z' ? *k - 32 : *k));
        Pump();
    }
    void Wait(UInt64 ms) {
        // Moving the clock only makes the timer due; the pump afterwards lets the grid act on it.
        AdvanceTestClock(ms);
        Pump();
    }
    String Name() { return table->FieldByName(u"NAME")->AsString(); }
};

constexpr TDBGridEhOptions kPreferSearch{dghIncSearch, dghPreferIncSearch};

// "ab" finds ABC and the text becomes "AB". Adding d no longer fits ABC, so the search moves on to
// Abd and all three letters are taken from that name, not just the new one.
TEST_F(IncSearchTest, TypedTextTakesTheCaseOfTheMatchedRecord) {
    OpenNames({u"Delta", u"ABC", u"Abd", u"xyz"}, kPreferSearch);
    Type("ab");
    EXPECT_TRUE(grid->InplaceSearching());
    EXPECT_EQ(grid->InplaceSearchText(), u"AB");
    EXPECT_EQ(Name(), u"ABC");
    Type("d");
    EXPECT_EQ(grid->InplaceSearchText(), u"Abd") << "the next match's own letters";
    EXPECT_EQ(Name(), u"Abd");
}

TEST_F(IncSearchTest, AnUnmatchedCharacterKeepsPlaceAndTextAndRestartsTheTimeOut) {
    OpenNames({u"Delta", u"ABC", u"xyz"}, kPreferSearch);
    Type("a");
    ASSERT_EQ(Name(), u"ABC");
    Wait(1000);
    Type("q");
    EXPECT_EQ(grid->InplaceSearchText(), u"A");
    EXPECT_EQ(Name(), u"ABC");
    EXPECT_TRUE(grid->InplaceSearchTimerActive());
    // This is 2,000 ms after the "a" but only 1,000 ms after the "q", so the mode survives only
    // because the rejected key restarted the count. The next 600 ms bring it to 1,600 and past the
    // limit.
    Wait(1000);
    EXPECT_TRUE(grid->InplaceSearching()) << "1,000 ms after the last key the mode goes on";
    Wait(600);
    EXPECT_FALSE(grid->InplaceSearching());
    EXPECT_EQ(grid->InplaceSearchText(), u"");
    EXPECT_FALSE(grid->InplaceSearchTimerActive());
}

TEST_F(IncSearchTest, TypingTimesOutAfterFifteenHundredMilliseconds) {
    OpenNames({u"Delta", u"ABC"}, kPreferSearch);
    Type("d");
    EXPECT_EQ(grid->InplaceSearchTimeOut(), 1500);
    // One millisecond short of the limit the mode must still be on; the single millisecond after
    // it must end it.
    Wait(1499);
    EXPECT_TRUE(grid->InplaceSearching());
    Wait(1);
    EXPECT_FALSE(grid->InplaceSearching());
}

TEST_F(IncSearchTest, CtrlFStartsASearchWithoutTimeOutThatEnterEnds) {
    OpenNames({u"Delta", u"ABC", u"xyz"}, TDBGridEhOptions{dghIncSearch});
    // With a read-only grid and without dghPreferIncSearch, a typed letter neither edits the cell
    // nor starts a search, which leaves Ctrl+F as the way in.
    grid->SetReadOnly(true);
    Type("x");
    EXPECT_FALSE(grid->InplaceSearching()) << "a cell that cannot be edited ignores typing until Ctrl+F";
    EXPECT_EQ(Name(), u"Delta");
    Key('F', {VK_CONTROL});
    EXPECT_TRUE(grid->InplaceSearching());
    EXPECT_EQ(grid->InplaceSearchText(), u"");
    // A negative time-out stands for no limit, and the timer is then not started at all.
    EXPECT_LT(grid->InplaceSearchTimeOut(), 0);
    EXPECT_FALSE(grid->InplaceSearchTimerActive());
    Type("x");
    EXPECT_EQ(Name(), u"xyz");
    Wait(10000);
    EXPECT_TRUE(grid->InplaceSearching()) << "no time-out";
    Key(VK_RETURN);
    EXPECT_FALSE(grid->InplaceSearching());
    EXPECT_EQ(Name(), u"xyz");
}

TEST_F(IncSearchTest, EndingKeysTable) {
    for (WORD key : {WORD(VK_RETURN), WORD(VK_ESCAPE), WORD(VK_F2)}) {
        // OpenNames opens and fills the table anew for each key, so the previous round's records
        // have to go first.
        table->Close();
        table->Clear();
        OpenNames({u"Delta", u"ABC"}, kPreferSearch);
        Type("a");
        ASSERT_TRUE(grid->InplaceSearching());
        Key(key);
        EXPECT_FALSE(grid->InplaceSearching()) << "key " << key;
        // Escape, like the other two keys, leaves the cursor on the match and does not return to
        // Delta, where the search began.
        EXPECT_EQ(Name(), u"ABC") << "key " << key;
    }
}

TEST_F(IncSearchTest, BackspaceToEmptyKeepsTheModeAndDoesNotSearchAgain) {
    OpenNames({u"Delta", u"ABC", u"Abd"}, kPreferSearch);
    Type("abd");
    ASSERT_EQ(Name(), u"Abd");
    Wait(1000);
    Key(VK_BACK);
    EXPECT_EQ(grid->InplaceSearchText(), u"Ab");
    // "Ab" also fits ABC, an earlier record, so staying on Abd shows that shortening the text does
    // not move the cursor.
    EXPECT_EQ(Name(), u"Abd") << "no new search";
    Key(VK_BACK);
    Key(VK_BACK);
    EXPECT_TRUE(grid->InplaceSearching());
    EXPECT_EQ(grid->InplaceSearchText(), u"");
    // By now 2,000 ms have passed since the last typed letter, more than the limit, so only the
    // Backspace keys can have kept the mode alive. The final 500 ms complete 1,500 after them.
    Wait(1000);
    EXPECT_TRUE(grid->InplaceSearching()) << "Backspace restarted the time-out";
    Wait(500);
    EXPECT_FALSE(grid->InplaceSearching());
}

// The names starting with "a" are records 1, 3 and 5. Each repeat steps to the neighbouring match,
// and at the last one the cursor stays put instead of wrapping round to record 1.
TEST_F(IncSearchTest, CtrlEnterSearchesOnAndCtrlShiftEnterBack) {
    OpenNames({u"Ann", u"Bob", u"Anna", u"Cid", u"Andrew"}, kPreferSearch);
    Type("a");
    ASSERT_EQ(CurrentNumber(), 1);
    Key(VK_RETURN, {VK_CONTROL});
    EXPECT_EQ(CurrentNumber(), 3);
    Key(VK_RETURN, {VK_CONTROL});
    EXPECT_EQ(CurrentNumber(), 5);
    Key(VK_RETURN, {VK_CONTROL});
    EXPECT_EQ(CurrentNumber(), 5) << "nothing further down";
    Key(VK_RETURN, {VK_CONTROL, VK_SHIFT});
    EXPECT_EQ(CurrentNumber(), 3);
    EXPECT_TRUE(grid->InplaceSearching());
}

// After "a" the cursor is on Andrew. The pasted "nn" makes "Ann", which Andrew no longer fits, so
// the search goes on to Anna.
TEST_F(IncSearchTest, PastingAppendsTheClipboardText) {
    OpenNames({u"Delta", u"Andrew", u"Anna"}, kPreferSearch);
    Type("a");
    Clipboard()->SetAsText(u"nn");
    Key('V', {VK_CONTROL});
    EXPECT_EQ(grid->InplaceSearchText(), u"Ann");
    EXPECT_EQ(Name(), u"Anna");
}

TEST_F(IncSearchTest, AnotherRecordOrColumnEndsTheSearch) {
    OpenNames({u"Delta", u"ABC", u"xyz"}, kPreferSearch);
    Type("a");
    ASSERT_TRUE(grid->InplaceSearching());
    // The record changes through the dataset, not through a grid key, and the search must end all
    // the same.
    table->Next();
    Pump();
    EXPECT_FALSE(grid->InplaceSearching());
    Type("x");
    ASSERT_TRUE(grid->InplaceSearching());
    Key(VK_RIGHT);
    EXPECT_FALSE(grid->InplaceSearching());
}

TEST_F(IncSearchTest, AnEditableCellWithTheEditorAlwaysShownEditsUnlessCtrlFStartedTheMode) {
    OpenNames({u"Delta", u"ABC"}, kPreferSearch);
    grid->SetOptions(grid->Options() + TDBGridOptions{dgEditing, dgAlwaysShowEditor});
    grid->SetSelectedIndex(1);
    Pump();
    Type("a");
    EXPECT_FALSE(grid->InplaceSearching());
    EXPECT_EQ(table->State(), dsEdit) << "the character went to the cell";
    EXPECT_EQ(grid->InplaceEditor()->Text(), u"a");
    // Cancelling discards the typed "a" and leaves edit state, so Ctrl+F starts from an unchanged
    // record.
    table->Cancel();
    Pump();
    Key('F', {VK_CONTROL});
    ASSERT_TRUE(grid->InplaceSearching());
    Type("a");
    EXPECT_EQ(Name(), u"ABC");
    EXPECT_FALSE(grid->EditorVisible()) << "the editor stays hidden while searching";
    Key(VK_RETURN);
    EXPECT_FALSE(grid->InplaceSearching());
    EXPECT_TRUE(grid->EditorVisible()) << "and comes back at the end";
}

// The paint tests' form: a grid filling it, captured without other windows around.
class IncSearchPaintTest : public DBGridEhFormTest {};

TEST_F(IncSearchPaintTest, TheSearchTextIsHighlightedOverTheCurrentCell) {
    MakeFormAndGrid(330, 130, 320, 120);
    auto* table = new TVirtualTable(form);
    table->AddField(u"NAME", ftString, 20);
    table->AddField(u"CITY", ftString, 20);
    table->Open();
    for (const char16_t* name : {u"Delta", u"Andrew", u"Anna", u"Bob"}) table->AppendRecord({String(name), String(u"Teruel")});
    table->First();
    auto* source = new TDataSource(form);
    source->SetDataSet(table);
    grid->SetDataSource(source);
    grid->SetReadOnly(true);
    grid->SetOptionsEh(grid->OptionsEh() + kPreferSearch);
    grid->Columns()->Items(0)->SetWidth(90);
    grid->Columns()->Items(1)->SetWidth(110);
    grid->Columns()->Items(1)->SetAlignment(taRightJustify);
    Show();
    grid->SetFocus();
    grid->StartInplaceSearch(u"an", 1500, ltdAllEh);
    Application->ProcessMessages();
    // These checks stop the test before the capture if the search landed elsewhere, so an image
    // mismatch points to the painting and not to the search.
    ASSERT_EQ(grid->InplaceSearchText(), u"An");
    ASSERT_EQ(table->FieldByName(u"NAME")->AsString(), u"Andrew");
    HBITMAP shot = CaptureWindow(form->Handle());
    // An expectation, not an assertion: on a mismatch the test still goes on to release the
    // bitmap, which it owns.
    EXPECT_TRUE(MatchesReference(shot, "grid/references/dbgrid-incsearch.png"));
    DeleteObject(shot);
}

}  // namespace
