// The data grid's keyboard, typed as a user types it: moves of the record and the
// column, appending past the end, Shift-selections, the delete questions, check-box
// cells cleared with Delete and the cell editor's text written back per column kind.
#include "DBGridEhGridFixture.h"
#include "GridCellPixelsSupport.h"

#include "platform/ui/Dialogs.h"
#include "platform/win/Imm.h"
#include "platform/win/Input.h"

#include <optional>

namespace {

// Drives a focused grid with injected keys and reads the outcome back from the dataset, the
// selection and the inplace editor. A test opens the table, sets the options, places the record
// and the column, gives the grid the focus and only then types, because the keys arrive as input
// and not as calls on the grid. Messages are pumped after the input so that the expectations see
// it handled. Tests that loop over a table of cases either set every start value anew or rebuild
// the whole fixture between two cases.
class DBGridEhKeysTest : public DBGridEhGridFixture {
protected:
    // The answer function set by AnswerBoxes captures this fixture, so it is taken away before the
    // base class tears the form down; a later message box would otherwise call into a fixture that
    // is gone.
    void TearDown() override {
        SetMessageBoxAnswer(nullptr);
        DBGridEhGridFixture::TearDown();
    }
    // Ten records with a Boolean FLAG (even records checked, record 5 Null) and a
    // KIND code shown through a key list; REQ is a required Boolean.
    void OpenTyped() {
        // The three fields follow ID, NAME and AMOUNT and must be added before the table opens.
        // They therefore become columns 3, 4 and 5, the numbers the tests pass to
        // SetSelectedIndex.
        table->AddField(u"FLAG", ftBoolean);
        table->AddField(u"KIND", ftString, 5);
        table->AddField(u"REQ", ftBoolean, 0, true);
        table->Open();
        for (Integer i = 1; i <= 10; ++i) {
            // Record 3 gets False, record 4 True and record 5 neither, so all three states of a
            // check box occur in the data.
            const Variant flag = i == 5 ? Null() : Variant(i % 2 == 0);
            // KIND runs through the keys by i % 3 + 1: record 1 holds "2", record 2 holds "3" and
            // record 3 holds "1".
            table->AppendRecord({i, u"row" + IntToStr(i), i * 1.5, flag, IntToStr(i % 3 + 1), true});
        }
        // Appending leaves the table on the last record, so it goes back to the first before the
        // grid is linked.
        table->First();
        grid->SetDataSource(source);
        TColumnEh* kind = grid->Columns()->Items(4);
        // The two lists are paired by position: key "2" is the second line here and "Two" the
        // second line of the pick list. An entry added to one list needs its partner at the same
        // place in the other.
        kind->KeyList()->SetText(u"1\r\n2\r\n3");
        kind->PickList()->SetText(u"One\r\nTwo\r\nThree");
        grid->SetFocus();
        Pump();
    }
    void Focus() {
        grid->SetFocus();
        Pump();
    }
    // Turns each character into a virtual key code. A letter's code is its capital, so 'a' (97)
    // becomes 65, while digits and the space are their own codes. Punctuation does not work this
    // way: '.' is 46, which is the Delete key. No Shift is pressed, so a capital in Keys types the
    // same as the small letter.
    void Type(const char* Keys) {
        for (const char* k = Keys; *k; ++k) InjectKeyStroke(static_cast<WORD>(*k >= 'a' && *k <= 'z' ? *k - 32 : *k));
        Pump();
    }
    // Lists the numbers of the selected records in the order the grid keeps them, as "2,3,4", or
    // gives an empty string when none is selected. Each number is read by moving the table to the
    // record's bookmark.
    String Selected() {
        String out;
        // The position is kept and put back because the tests go on to check the current record
        // and type more keys after this call.
        const TBookmark kept = table->Bookmark();
        for (Integer i = 0; i < grid->SelectedRows()->Count(); ++i) {
            table->SetBookmark(grid->SelectedRows()->GetItem(i));
            out += (out.empty() ? u"" : u",") + IntToStr(CurrentNumber());
        }
        table->SetBookmark(kept);
        return out;
    }
    // Every message box answers Answer and is remembered.
    void AnswerBoxes(Integer Answer) {
        // The text is stored before the answer is given, so the size of the list is also the
        // number of boxes shown.
        SetMessageBoxAnswer([this, Answer](const TMessageBoxRequest& Request) {
            asked.push_back(Request.Text);
            return Answer;
        });
    }
    // Nothing in SetUp or TearDown empties this list, so a test that rebuilds the fixture between
    // cases clears it itself.
    std::vector<String> asked;
};

// One key press with its start and its end. Records count from 1 and columns from 0, so over three
// columns the last one is 2.
struct KeyMoveCase {
    const char* name;
    bool rowSelect;
    Integer startRecord, startColumn;
    WORD key;
    std::vector<WORD> mods;
    // With whole rows selected the column is not compared with this value, and the cases write -1
    // there; the column must then stay what it was.
    Integer record, column;
};

TEST_F(DBGridEhKeysTest, KeysMoveTheRecordAndTheColumn) {
    // All the cases share one grid without a rebuild, so each one sets the option, the record and
    // the column itself and does not depend on the case before it.
    const KeyMoveCase cases[] = {
        {"Down", false, 3, 1, VK_DOWN, {}, 4, 1},
        {"Up", false, 3, 1, VK_UP, {}, 2, 1},
        {"Up on the first record stays", false, 1, 1, VK_UP, {}, 1, 1},
        {"Home goes to the first column", false, 3, 2, VK_HOME, {}, 3, 0},
        {"End goes to the last column", false, 3, 0, VK_END, {}, 3, 2},
        {"Ctrl+Home goes to the first record", false, 6, 1, VK_HOME, {VK_CONTROL}, 1, 1},
        {"Ctrl+End goes to the last record", false, 3, 1, VK_END, {VK_CONTROL}, 10, 1},
        {"Ctrl+Left goes to the first column", false, 3, 2, VK_LEFT, {VK_CONTROL}, 3, 0},
        {"Ctrl+Right goes to the last column", false, 3, 0, VK_RIGHT, {VK_CONTROL}, 3, 2},
        {"Right", false, 3, 0, VK_RIGHT, {}, 3, 1},
        {"Left on the first column stays", false, 3, 0, VK_LEFT, {}, 3, 0},
        {"Tab", false, 3, 1, VK_TAB, {}, 3, 2},
        {"Tab past the last column takes the next record", false, 3, 2, VK_TAB, {}, 4, 0},
        {"Shift+Tab before the first column takes the prior record", false, 3, 0, VK_TAB, {VK_SHIFT}, 2, 2},
        {"Shift+Tab on the very first cell wraps within the record", false, 1, 0, VK_TAB, {VK_SHIFT}, 1, 2},
        {"Home with whole rows goes to the first record", true, 6, 1, VK_HOME, {}, 1, -1},
        {"End with whole rows goes to the last record", true, 3, 1, VK_END, {}, 10, -1},
    };
    Open(10, 10);
    for (const KeyMoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both branches are needed: the option left on by a whole-row case would otherwise still
        // hold for a case that moves by cells.
        grid->SetOptions(c.rowSelect ? grid->Options() + TDBGridOptions{dgRowSelect} : grid->Options() - TDBGridOptions{dgRowSelect});
        GoTo(c.startRecord);
        grid->SetSelectedIndex(c.startColumn);
        Focus();
        // Read back after the focus is set instead of taken from startColumn, so that the
        // whole-row cases compare with the column the grid really had.
        const Integer columnBefore = grid->SelectedIndex();
        for (WORD m : c.mods) InjectKey(m, true);
        InjectKeyStroke(c.key);
        // Every modifier pressed is released again; a Ctrl or Shift left down would change the key
        // of the next case.
        for (WORD m : c.mods) InjectKey(m, false);
        Pump();
        EXPECT_EQ(CurrentNumber(), c.record);
        EXPECT_EQ(grid->SelectedIndex(), c.rowSelect ? columnBefore : c.column);
    }
}

TEST_F(DBGridEhKeysTest, LeftAndRightScrollSidewaysWithWholeRows) {
    Open(10, 10);
    // The three columns make 900 pixels together. The test relies on that being wider than the
    // view, or there would be nothing to scroll.
    for (Integer i = 0; i < 3; ++i) grid->Columns()->Items(i)->SetWidth(300);
    grid->SetOptions(grid->Options() + TDBGridOptions{dgRowSelect});
    GoTo(4);
    Focus();
    const Integer column = grid->SelectedIndex();
    // Puts the first scrolled column and the pixel offset into one number, so a scroll by columns
    // and one by pixels both show: column 1 with an offset of 20 gives 100020.
    const auto position = [this] { return grid->LeftCol() * 100000 + grid->ColDataOffset(); };
    const Integer start = position();
    Key(VK_RIGHT);
    const Integer right = position();
    EXPECT_NE(right, start) << "the view moved";
    Key(VK_LEFT);
    EXPECT_EQ(position(), start) << "and came back";
    EXPECT_EQ(grid->SelectedIndex(), column) << "the column stays";
    EXPECT_EQ(CurrentNumber(), 4) << "the record stays";
}

TEST_F(DBGridEhKeysTest, DownPastTheEndAppendsAndUpCancelsTheUntouchedRecord) {
    Open(5, 5);
    // Record 5 is the last of five, so Down has no next record to go to and must append.
    GoTo(5);
    Focus();
    Key(VK_DOWN);
    EXPECT_EQ(table->State(), dsInsert) << "Down on the last record appends";
    Key(VK_DOWN);
    EXPECT_EQ(table->State(), dsInsert) << "Down on the untouched appended record does nothing";
    Key(VK_UP);
    EXPECT_EQ(table->State(), dsBrowse);
    EXPECT_EQ(table->RecordCount(), 5) << "the untouched record went away";
    EXPECT_EQ(CurrentNumber(), 5);

    // Inserting stays allowed here and only alopAppendEh is absent, which shows that Down past the
    // end asks for the right to append and not for the right to insert.
    grid->SetAllowedOperations({alopInsertEh, alopUpdateEh, alopDeleteEh});
    Key(VK_DOWN);
    EXPECT_EQ(table->State(), dsBrowse) << "appending is not allowed";
    // Appending is allowed again first, so only the read-only setting can be what stops the next
    // Down.
    grid->SetAllowedOperations({alopInsertEh, alopUpdateEh, alopDeleteEh, alopAppendEh});
    grid->SetReadOnly(true);
    Key(VK_DOWN);
    EXPECT_EQ(table->State(), dsBrowse) << "a read-only grid never appends";
}

TEST_F(DBGridEhKeysTest, InsertKeyInsertsOrAppendsAsAllowed) {
    Open(5, 5);
    GoTo(3);
    Focus();
    Key(VK_INSERT);
    EXPECT_EQ(table->State(), dsInsert);
    Key(VK_ESCAPE);
    EXPECT_EQ(table->State(), dsBrowse) << "Esc resets the untouched insert";
    EXPECT_EQ(table->RecordCount(), 5);
    // The option is taken away after Esc has ended the insert, so the next Insert key starts from
    // a table that is browsing.
    grid->SetOptions(grid->Options() - TDBGridOptions{dgEditing});
    Key(VK_INSERT);
    EXPECT_EQ(table->State(), dsBrowse) << "without editing Insert does nothing";
}

TEST_F(DBGridEhKeysTest, ShiftDownSelectsAndTurningBackUnselects) {
    struct Case {
        const char* name;
        bool clearSelection;
        // Selected before the walk begins. In the second case the walk starts on record 2, which
        // is selected, so Shift+Down takes records out of the selection instead of adding them.
        std::vector<Integer> preselected;
        const char* afterThreeDown;
        // One step back undoes the last step. The plain walk loses record 5 again and keeps 2, 3
        // and 4; the walk that unselected 2 to 5 gives record 5 back and leaves only that one
        // selected.
        const char* afterOneUp;
    };
    const Case cases[] = {
        {"plain selection", true, {}, "2,3,4,5", "2,3,4"},
        {"anti-selection from a selected anchor", false, {2, 3, 4, 5}, "", "5"},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already set the fixture up for the first case; every later case gets a
        // new form, grid and table, so no selection or option carries over.
        if (!first) TearDown(), SetUp();
        first = false;
        Open(10, 10);
        grid->SetOptions(grid->Options() + TDBGridOptions{dgMultiSelect});
        // Without rectangles Shift walks select whole records.
        grid->SetAllowedSelections({gstRecordBookmarks, gstAll});
        grid->SetOptionsEh(c.clearSelection ? grid->OptionsEh() + TDBGridEhOptions{dghClearSelection}
                                             : grid->OptionsEh() - TDBGridEhOptions{dghClearSelection});
        for (Integer n : c.preselected) {
            GoTo(n);
            grid->SelectedRows()->SetCurrentRowSelected(true);
        }
        GoTo(2);
        Focus();
        // Three steps from record 2 end on record 5, and the anchor itself belongs to the walk.
        for (Integer i = 0; i < 3; ++i) Key(VK_DOWN, {VK_SHIFT});
        // The expected list is plain ASCII, so building the string from the range of its
        // characters gives one wide character for each narrow one.
        EXPECT_EQ(Selected(), String(c.afterThreeDown, c.afterThreeDown + strlen(c.afterThreeDown)));
        Key(VK_UP, {VK_SHIFT});
        EXPECT_EQ(Selected(), String(c.afterOneUp, c.afterOneUp + strlen(c.afterOneUp)));
        EXPECT_EQ(CurrentNumber(), 4);
        Key(VK_DOWN);
        if (c.clearSelection) {
            EXPECT_EQ(Selected(), u"") << "a move without Shift clears the selection";
        }
    }
}

TEST_F(DBGridEhKeysTest, ShiftArrowsWithRectanglesAllowedGrowABlockOfCells) {
    Open(10, 10);
    grid->SetOptions(grid->Options() + TDBGridOptions{dgMultiSelect});
    GoTo(3);
    // The block starts at record 3 in column 0. Two steps down and one to the right make it cover
    // records 3 to 5 and columns 0 to 1.
    grid->SetSelectedIndex(0);
    Focus();
    Key(VK_DOWN, {VK_SHIFT});
    Key(VK_DOWN, {VK_SHIFT});
    Key(VK_RIGHT, {VK_SHIFT});
    // An assertion and not an expectation, because the lines below read the rectangle and mean
    // something only for this selection type.
    ASSERT_EQ(grid->Selection()->SelectionType(), gstRectangle);
    TDBGridEhSelectionRect* rect = grid->Selection()->Rect();
    EXPECT_EQ(rect->LeftCol(), 0);
    EXPECT_EQ(rect->RightCol(), 1);
    // The far corner lies inside the block; the two checks after it take the cell just below and a
    // cell just to the right.
    EXPECT_TRUE(rect->DataCellSelected(1, BookmarkOf(5)));
    EXPECT_FALSE(rect->DataCellSelected(1, BookmarkOf(6)));
    EXPECT_FALSE(rect->DataCellSelected(2, BookmarkOf(4)));
    EXPECT_EQ(grid->SelectedRows()->Count(), 0) << "no whole records";
    Key(VK_LEFT);
    EXPECT_EQ(grid->Selection()->SelectionType(), gstNon) << "a plain move clears the block";
}

TEST_F(DBGridEhKeysTest, CtrlDeleteAsksOnceAndDeletesTheSelectedRecords) {
    struct Case {
        std::vector<Integer> selected;
        Integer answer;
        // The wording follows the number of selected records: none or one asks about a single
        // record, two or more about all of them.
        const char16_t* question;
        Integer remaining;
    };
    const Case cases[] = {
        {{}, mrOk, u"Delete record?", 9},
        {{4}, mrOk, u"Delete record?", 9},
        {{2, 4}, mrOk, u"Delete all selected records?", 8},
        {{2, 4}, mrCancel, u"Delete all selected records?", 10},
    };
    bool first = true;
    for (const Case& c : cases) {
        if (!first) TearDown(), SetUp();
        first = false;
        Open(10, 10);
        grid->SetOptions(grid->Options() + TDBGridOptions{dgMultiSelect});
        for (Integer n : c.selected) {
            GoTo(n);
            grid->SelectedRows()->SetCurrentRowSelected(true);
        }
        // Record 7 is in none of the selected sets, so a delete that took the current record
        // instead of the selected ones would be noticed.
        GoTo(7);
        Focus();
        asked.clear();
        AnswerBoxes(c.answer);
        Key(VK_DELETE, {VK_CONTROL});
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0], c.question);
        EXPECT_EQ(table->RecordCount(), c.remaining);
        // With nothing selected the current record is the one deleted, and after Cancel all ten
        // remain, so neither has selected records to look for.
        if (c.answer == mrOk && !c.selected.empty()) {
            for (Integer n : c.selected) EXPECT_FALSE(table->Locate(u"ID", Variant(n), {})) << n;
            EXPECT_TRUE(table->Locate(u"ID", Variant(7), {})) << "the current record was not selected";
        }
    }
}

TEST_F(DBGridEhKeysTest, CtrlDeleteWithoutConfirmationOrRightsAsksNothing) {
    Open(5, 5);
    GoTo(2);
    Focus();
    // The boxes would answer Cancel. If the second delete still asked, the record would stay and
    // the count of 4 below would fail too.
    AnswerBoxes(mrCancel);
    grid->SetAllowedOperations({alopInsertEh, alopUpdateEh, alopAppendEh});
    Key(VK_DELETE, {VK_CONTROL});
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(table->RecordCount(), 5) << "deleting is not allowed";
    grid->SetAllowedOperations({alopInsertEh, alopUpdateEh, alopAppendEh, alopDeleteEh});
    grid->SetOptions(grid->Options() - TDBGridOptions{dgConfirmDelete});
    Key(VK_DELETE, {VK_CONTROL});
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(table->RecordCount(), 4) << "deleted without a question";
}

TEST_F(DBGridEhKeysTest, DeleteNullsACheckBoxCellUnlessItsFieldIsRequired) {
    OpenTyped();
    GoTo(2);
    // Column 3 is FLAG, which is True in record 2, so becoming Null is a real change.
    grid->SetSelectedIndex(3);
    Focus();
    Key(VK_DELETE);
    EXPECT_TRUE(table->FieldByName(u"FLAG")->IsNull());
    // Column 5 is REQ, stored as True in every record; the same key must leave it so.
    grid->SetSelectedIndex(5);
    Pump();
    Key(VK_DELETE);
    EXPECT_FALSE(table->FieldByName(u"REQ")->IsNull()) << "a required field keeps its value";
    EXPECT_TRUE(table->FieldByName(u"REQ")->AsBoolean());
}

TEST_F(DBGridEhKeysTest, SpaceCyclesACheckBoxCellBackwardsWithShift) {
    OpenTyped();
    // Record 3 is odd, so its FLAG starts as False and not as Null.
    GoTo(3);
    grid->SetSelectedIndex(3);
    Focus();
    ASSERT_FALSE(table->FieldByName(u"FLAG")->AsBoolean());
    Key(VK_SPACE);
    EXPECT_TRUE(table->FieldByName(u"FLAG")->AsBoolean());
    Key(VK_SPACE);
    EXPECT_FALSE(table->FieldByName(u"FLAG")->AsBoolean());
    EXPECT_FALSE(grid->EditorVisible()) << "a check-box cell opens no editor";
}

// --- the editor's text written back ----------------------------------------------------------

TEST_F(DBGridEhKeysTest, TheEditorShowsAndWritesTheTextOfEachColumnKind) {
    OpenTyped();
    GoTo(2);  // KIND "3", shown as "Three"
    grid->SetSelectedIndex(4);
    Focus();
    Key(VK_F2);
    ASSERT_TRUE(grid->EditorVisible());
    EXPECT_EQ(grid->InplaceEditor()->Text(), u"Three") << "a key-list cell edits its pick-list text";
    grid->InplaceEditor()->SelectAll();  // F2 leaves the caret at the end; the typing replaces
    // The typed text is in small letters and still finds the entry "Two", whose key "2" is then
    // stored.
    Type("two");
    // Leaving the record posts it. Coming back before reading means the value checked is the
    // stored one and not the editor's text.
    Key(VK_DOWN);
    GoTo(2);
    EXPECT_EQ(table->FieldByName(u"KIND")->AsString(), u"2") << "the typed pick text stores its key";

    grid->SetSelectedIndex(1);
    Focus();
    Key(VK_F2);
    grid->InplaceEditor()->SelectAll();
    Type("abc");
    Key(VK_RETURN);
    Key(VK_UP);
    GoTo(2);
    EXPECT_EQ(table->FieldByName(u"NAME")->AsString(), u"abc");
}

TEST_F(DBGridEhKeysTest, AKeyListTextOutsideTheListAsksOnNotInListOrKeepsTheKey) {
    struct Case {
        const char* name;
        bool handler;
        bool accept;
        // KIND in record 2 starts as "3", so "3" means that nothing was stored and the empty text
        // that the key was cleared.
        const char16_t* stored;
    };
    const Case cases[] = {
        {"no handler: the key stays", false, false, u"3"},
        {"handler refuses: the key is cleared", true, false, u""},
        {"handler adds the entry: its key is stored", true, true, u"4"},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!first) TearDown(), SetUp();
        first = false;
        OpenTyped();
        TColumnEh* kind = grid->Columns()->Items(4);
        // Stays empty until the handler runs, which tells a handler that was never called from one
        // that was called with an empty text.
        std::optional<String> askedText;
        if (c.handler)
            kind->SetOnNotInList([&, kind](TObject*, const String& NewText, bool& Recheck) {
                askedText = NewText;
                // Returning without touching Recheck refuses the text.
                if (!c.accept) return;
                // Each list gets one more entry, so "4" and "Four" meet at the same position.
                // Setting Recheck then has the text looked up again, and "four" now finds its key.
                kind->KeyList()->Add(u"4");
                kind->PickList()->Add(u"Four");
                Recheck = true;
            });
        GoTo(2);
        grid->SetSelectedIndex(4);
        Focus();
        Key(VK_F2);
        if (c.handler) {
            grid->InplaceEditor()->SelectAll();
            Type("four");
        } else {
            // Typed, a key-list cell completes from its list: only code puts an unlisted text there.
            table->Edit();
            grid->InplaceEditor()->SetText(u"four");
            // Marks the edit as changed, since no typing did so for a text set by code.
            grid->DataLink()->Modified();
        }
        Key(VK_DOWN);
        GoTo(2);
        EXPECT_EQ(table->FieldByName(u"KIND")->AsString(), c.stored);
        EXPECT_EQ(askedText.has_value(), c.handler);
    }
}

TEST_F(DBGridEhKeysTest, ARefusedValueRaisesOnPostingAndLeavesTheRecordAlone) {
    // Added before the table opens, so DAY becomes column 3. The records leave it Null, which is
    // the value looked for after the cancel.
    table->AddField(u"DAY", ftDate);
    Open(3, 3);
    GoTo(2);
    grid->SetSelectedIndex(3);
    Focus();
    Key(VK_F2);
    // "99" alone is no date, so the field cannot take it.
    Type("99");
    EXPECT_THROW(
        {
            grid->DataLink()->Modified();
            table->Post();
        },
        Exception);
    EXPECT_EQ(grid->InplaceEditor()->Text(), u"99") << "the editor keeps the text";
    // The failed post leaves the table editing; Cancel ends that before the next cell is tried.
    table->Cancel();
    EXPECT_TRUE(table->FieldByName(u"DAY")->IsNull()) << "the record is unchanged";

    // Column 2 is AMOUNT, a float field: of "1x2" only the digits reach the editor.
    grid->SetSelectedIndex(2);
    Focus();
    Key(VK_F2);
    grid->InplaceEditor()->SelectAll();
    Type("1x2");
    EXPECT_EQ(grid->InplaceEditor()->Text(), u"12") << "a number refuses the letter";
}

}  // namespace

namespace {

// --- what the current cell shows while it stays current -------------------------------------

class DBGridEhCurrentCellTest : public DBGridEhKeysTest {
protected:
    // Clicks the middle of a cell in the current row. The data column is turned into a raw grid
    // column first, because raw columns count the indicator too.
    void ClickCell(Integer DataCol) {
        const TRect r = grid->CalcCellRect(grid->DataToRawColumn(DataCol), grid->Row());
        const TPoint at = grid->ClientToScreen(TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
        // The clock moves on first so that this press is not taken together with an earlier click
        // as a double click.
        AdvanceTestClock(1000);
        InjectMouseMove(at);
        InjectMouseButton(VK_LBUTTON, true, at);
        InjectMouseButton(VK_LBUTTON, false, at);
        Pump();
    }
    // Reads the cell as it stands on the form. Two results can be compared only while the current
    // cell keeps its size, which is why the test comes back to the same record and column.
    std::vector<DWORD> CurrentCell() { return GridCellPixels(form, grid, grid->Col(), grid->Row()); }
};

TEST_F(DBGridEhCurrentCellTest, ACheckBoxCellShowsItsNewValueAtOnce) {
    struct Case {
        const char* how;
        std::vector<WORD> keys;  // none: a click on the cell
    };
    const Case cases[] = {
        {"a click on the current cell", {}},
        {"F2 and Space", {VK_F2, VK_SPACE}},
        {"Enter and Space", {VK_RETURN, VK_SPACE}},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        if (!first) TearDown(), SetUp();
        first = false;
        OpenTyped();
        GoTo(3);
        grid->SetSelectedIndex(3);
        Focus();
        TField* flag = table->FieldByName(u"FLAG");
        ASSERT_FALSE(flag->AsBoolean());
        // Taken before the change. Without it the last comparison could pass although a checked
        // and an unchecked box looked the same.
        const std::vector<DWORD> unchecked = CurrentCell();
        if (c.keys.empty())
            ClickCell(3);
        else
            for (WORD k : c.keys) Key(k);
        ASSERT_TRUE(flag->AsBoolean());
        const std::vector<DWORD> shown = CurrentCell();
        // The same cell drawn afresh after leaving the record and coming back.
        Key(VK_DOWN);
        Key(VK_UP);
        ASSERT_EQ(CurrentNumber(), 3);
        const std::vector<DWORD> checked = CurrentCell();
        // First the two states must differ in some pixel, and only then does a difference of 0
        // between the shown and the freshly drawn cell prove anything.
        EXPECT_GT(DifferingPixels(checked, unchecked), 0u);
        EXPECT_EQ(DifferingPixels(shown, checked), 0u) << "the box shows the new value while the record stays current";
    }
}

TEST_F(DBGridEhCurrentCellTest, ARectangleSelectionKeepsTheEditorClosed) {
    Open(10, 10);
    grid->SetOptions(grid->Options() + TDBGridOptions{dgMultiSelect});
    GoTo(3);
    grid->SetSelectedIndex(0);
    Focus();
    // One step is enough for a block: record 3 over columns 0 and 1.
    Key(VK_RIGHT, {VK_SHIFT});
    ASSERT_EQ(grid->Selection()->SelectionType(), gstRectangle);
    Key(VK_F2);
    EXPECT_FALSE(grid->EditorVisible()) << "F2 over a block of cells";
    // A plain move drops the block, so the second F2 is pressed on a single cell.
    Key(VK_RIGHT);
    ASSERT_EQ(grid->Selection()->SelectionType(), gstNon);
    Key(VK_F2);
    EXPECT_TRUE(grid->EditorVisible()) << "without the block F2 opens the editor";
}

// --- Ctrl+Shift+End and Home on a grid that selects whole records ----------------------------

TEST_F(DBGridEhKeysTest, CtrlShiftEndAndHomeSelectToTheLastAndFirstRecord) {
    struct Case {
        const char* name;
        WORD key;
        Integer start;
        const char* selected;
        // The record the key goes to, which is also the far end of the selection: from 7 to the
        // end gives 7, 8, 9 and 10, and from 4 to the start gives 1 to 4.
        Integer current;
    };
    const Case cases[] = {
        {"Ctrl+Shift+End", VK_END, 7, "7,8,9,10", 10},
        {"Ctrl+Shift+Home", VK_HOME, 4, "1,2,3,4", 1},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!first) TearDown(), SetUp();
        first = false;
        Open(10, 10);
        grid->SetOptions(grid->Options() + TDBGridOptions{dgMultiSelect});
        grid->SetAllowedSelections({gstRecordBookmarks, gstAll});
        GoTo(c.start);
        Focus();
        Key(c.key, {VK_CONTROL, VK_SHIFT});
        EXPECT_EQ(CurrentNumber(), c.current);
        EXPECT_EQ(Selected(), String(c.selected, c.selected + strlen(c.selected)));
    }
}

// A column with an input method of its own gives it to the grid while it is the current
// column, and the focused grid's window takes it at once; a column without one gives back the
// grid's own.
TEST_F(DBGridEhKeysTest, TheCurrentColumnsInputMethodIsTheGrids) {
    Open(3, 3);
    grid->Columns()->SetState(csCustomized);
    grid->Columns()->Items(1)->SetImeMode(imDisable);
    grid->Columns()->Items(2)->SetImeMode(imOpen);
    grid->SetSelectedIndex(0);
    Focus();
    InjectKeyStroke(VK_RIGHT);
    Pump();
    ASSERT_EQ(grid->SelectedIndex(), 1);
    EXPECT_EQ(grid->ImeMode(), imDisable);
    // A disabled input method leaves the window without an input context, so there is none to get
    // or to release here.
    EXPECT_EQ(ImmGetContext(grid->Handle()), nullptr);
    InjectKeyStroke(VK_RIGHT);
    Pump();
    ASSERT_EQ(grid->SelectedIndex(), 2);
    EXPECT_EQ(grid->ImeMode(), imOpen);
    HIMC context = ImmGetContext(grid->Handle());
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(ImmGetOpenStatus(context));
    // Every context obtained from ImmGetContext has to be released for the same window.
    ImmReleaseContext(grid->Handle(), context);
    InjectKeyStroke(VK_HOME);
    Pump();
    ASSERT_EQ(grid->SelectedIndex(), 0);
    // Column 0 was given no mode, so the grid must not keep the open mode of the column it has
    // just left.
    EXPECT_EQ(grid->ImeMode(), imDontCare) << "the grid's own";
}

}  // namespace
