// The grid's edit commands: when paste may run, the host's standard edit actions and the
// indicator title's menu running the clipboard commands, the previous record's value
// copied with Ctrl+' and column widths fitted to titles, records and footers.
#include "DBGridEhGridFixture.h"

#include "platform/ui/ActnList.h"
#include "platform/ui/Clipbrd.h"

#include <algorithm>

namespace {

// Adds keyboard focus and text measuring to the shared grid fixture, for the commands that depend
// on the focused grid or on the width of its texts.
class DBGridEhEditCommandsTest : public DBGridEhGridFixture {
protected:
    void Focus() {
        grid->SetFocus();
        Pump();
    }
    // The widest of the texts in Font on the grid's canvas.
    Integer Widest(TFont* Font, std::initializer_list<String> Texts) {
        // TextWidth measures with the font the canvas holds at that moment, so the font is
        // assigned first. It stays on the canvas afterwards.
        grid->Canvas()->Font()->Assign(Font);
        // Starting from zero also makes an empty list of texts give a width of 0.
        Integer widest = 0;
        for (const String& t : Texts) widest = std::max(widest, grid->Canvas()->TextWidth(t));
        return widest;
    }
};

// Pasting into an existing record changes it and needs the update right. A record being inserted
// is already open for writing, so there the missing right does not matter.
TEST_F(DBGridEhEditCommandsTest, PasteNeedsUpdatingUnlessTheRecordIsBeingInserted) {
    Open(3, 3);
    // Something to paste is there for the whole table, so a refusal comes from the rights and not
    // from the clipboard.
    Clipboard()->SetAsText(u"7\tpasted\t1");
    struct Case {
        const char* name;
        TDBGridEhAllowedOperations allowed;
        bool inserting;
        bool readOnly;
        bool expected;
    };
    const Case cases[] = {
        {"updating allowed", {alopUpdateEh}, false, false, true},
        {"no updating", {alopInsertEh, alopAppendEh, alopDeleteEh}, false, false, false},
        {"no updating but inserting", {alopInsertEh, alopAppendEh}, true, false, true},
        {"read-only grid", {alopUpdateEh}, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid->SetAllowedOperations(c.allowed);
        grid->SetReadOnly(c.readOnly);
        // Puts the table into insert state for this row; the Cancel below drops the new record
        // before the next row starts.
        if (c.inserting) table->Insert();
        EXPECT_EQ(grid->CheckPasteAction(), c.expected);
        if (c.inserting) table->Cancel();
    }
    // Gives back the rights that passed in the first row, which leaves the empty clipboard as the
    // one reason to refuse.
    grid->SetReadOnly(false);
    grid->SetAllowedOperations({alopUpdateEh});
    Clipboard()->Clear();
    EXPECT_FALSE(grid->CheckPasteAction()) << "nothing to paste";
}

// The same delete command has two meanings: with selected records it removes them and needs the
// delete right, with a rectangle of cells it empties them and needs updating.
TEST_F(DBGridEhEditCommandsTest, CopyNeedsASelectionAndDeleteTheRightOperation) {
    Open(5, 5);
    // Selecting records by bookmark depends on this option.
    grid->SetOptions(grid->Options() + TDBGridOptions{dgMultiSelect});
    EXPECT_FALSE(grid->CheckCopyAction()) << "nothing selected";
    EXPECT_FALSE(grid->CheckDeleteAction());
    EXPECT_TRUE(grid->CheckSelectAllAction());
    grid->SelectedRows()->SetCurrentRowSelected(true);
    EXPECT_TRUE(grid->CheckCopyAction());
    EXPECT_TRUE(grid->CheckDeleteAction());
    EXPECT_TRUE(grid->CheckCutAction());
    grid->SetAllowedOperations({alopUpdateEh});
    EXPECT_FALSE(grid->CheckDeleteAction()) << "records need the delete operation";
    grid->Selection()->Clear();
    // The first call anchors the rectangle at column 0 and the second extends it to column 1, both
    // on the current record, which makes a range one row high and two columns wide.
    grid->Selection()->Rect()->Select(0, table->Bookmark(), false);
    grid->Selection()->Rect()->Select(1, table->Bookmark(), true);
    ASSERT_EQ(grid->Selection()->SelectionType(), gstRectangle);
    EXPECT_TRUE(grid->CheckDeleteAction()) << "clearing cells needs only updating";
    // The set leaves out selecting the whole grid, so that command is refused although the grid
    // has records.
    grid->SetAllowedSelections({gstRecordBookmarks, gstRectangle});
    EXPECT_FALSE(grid->CheckSelectAllAction());
}

// The return value says whether the grid takes the action as its own. Whether the command can run
// at the moment is shown separately, in the action's Enabled state.
TEST_F(DBGridEhEditCommandsTest, StandardEditActionsRunOnlyWhatEditActionsHold) {
    Open(5, 5);
    grid->SetOptions(grid->Options() + TDBGridOptions{dgMultiSelect});
    GoTo(2);
    grid->SelectedRows()->SetCurrentRowSelected(true);
    Focus();
    auto* copy = new TEditCopy(form);
    auto* selectAll = new TEditSelectAll(form);
    auto* other = new TAction(form);
    Clipboard()->SetAsText(u"before");

    ASSERT_TRUE(grid->EditActions().Empty());
    EXPECT_FALSE(grid->ExecuteAction(copy)) << "an empty EditActions handles nothing";
    EXPECT_FALSE(grid->UpdateAction(copy));
    EXPECT_EQ(Clipboard()->AsText(), u"before");

    grid->SetEditActions({geaCopyEh, geaSelectAllEh});
    // Disabled by hand first, so that finding it enabled afterwards proves that UpdateAction did
    // it.
    copy->SetEnabled(false);
    EXPECT_TRUE(grid->UpdateAction(copy));
    EXPECT_TRUE(copy->Enabled());
    EXPECT_TRUE(grid->ExecuteAction(copy));
    EXPECT_NE(Clipboard()->AsText().find(u"row2"), String::npos);
    EXPECT_FALSE(grid->ExecuteAction(other)) << "other actions are not the grid's";
    EXPECT_TRUE(grid->ExecuteAction(selectAll));
    EXPECT_EQ(grid->Selection()->SelectionType(), gstAll);

    grid->Selection()->Clear();
    // Still true without a selection: the grid handles the action and answers by disabling it.
    EXPECT_TRUE(grid->UpdateAction(copy));
    EXPECT_FALSE(copy->Enabled()) << "nothing selected: copy is disabled";
}

// The menu follows the same edit actions as the host's actions. Items outside the set are present
// but disabled.
TEST_F(DBGridEhEditCommandsTest, TheIndicatorTitleMenuRunsTheClipboardCommands) {
    Open(5, 5);
    grid->SetOptions(grid->Options() + TDBGridOptions{dgMultiSelect});
    grid->SetEditActions({geaCopyEh, geaDeleteEh});
    GoTo(3);
    grid->SelectedRows()->SetCurrentRowSelected(true);
    // Passed in as null and filled by the grid.
    TPopupMenu* menu = nullptr;
    grid->DefaultBuildIndicatorTitleMenu(menu);
    ASSERT_NE(menu, nullptr);
    TMenuItem* copyItem = menu->Items()->Find(u"Copy");
    TMenuItem* deleteItem = menu->Items()->Find(u"Delete");
    TMenuItem* cutItem = menu->Items()->Find(u"Cut");
    ASSERT_TRUE(copyItem && deleteItem && cutItem);
    EXPECT_FALSE(cutItem->Enabled()) << "cutting is not among the edit actions";
    Clipboard()->SetAsText(u"before");
    copyItem->Click();
    EXPECT_NE(Clipboard()->AsText().find(u"row3"), String::npos);
    // Without this the delete would ask for confirmation and wait for an answer.
    grid->SetOptions(grid->Options() - TDBGridOptions{dgConfirmDelete});
    deleteItem->Click();
    // Five records less the selected one leaves 4, and the lookup below shows that it was number 3
    // that went.
    EXPECT_EQ(table->RecordCount(), 4);
    EXPECT_FALSE(table->Locate(u"ID", Variant(3), {}));
}

// The source of the copy is the record shown just above, and the target is the selected column of
// the current one.
TEST_F(DBGridEhEditCommandsTest, CtrlQuoteCopiesThePreviousShownRecordsValue) {
    Open(5, 5);
    grid->SetSelectedIndex(1);
    GoTo(1);
    Focus();
    // Key code 222 with control held is Ctrl+'. On the first record it must not even start an
    // edit, hence the check for browse state.
    Key(222, {VK_CONTROL});
    EXPECT_EQ(table->State(), dsBrowse) << "the first shown record has no previous one";
    EXPECT_EQ(table->FieldByName(u"NAME")->AsString(), u"row1");

    GoTo(3);
    Focus();
    Key(222, {VK_CONTROL});
    // Record 3 held row3 until the key was pressed and now shows the text of record 2, whose four
    // characters are the selection length checked below.
    EXPECT_EQ(table->FieldByName(u"NAME")->AsString(), u"row2");
    EXPECT_TRUE(grid->EditorVisible());
    EXPECT_EQ(grid->InplaceEditor()->SelLength(), 4) << "the editor selects the copied text";
    table->Post();
    EXPECT_EQ(CurrentNumber(), 3) << "the current record stays";

    grid->SetSelectedIndex(2);
    grid->SetReadOnly(true);
    GoTo(4);
    Key(222, {VK_CONTROL});
    // The value is still record 4's own amount.
    EXPECT_DOUBLE_EQ(table->FieldByName(u"AMOUNT")->AsFloat(), 6.0) << "a read-only grid copies nothing";
}

// The widest text comes from a different place in each column: the title for ID, a record for NAME
// and the footer for AMOUNT. Measuring one source alone would leave two columns wrong.
TEST_F(DBGridEhEditCommandsTest, OptimalWidthsFitTitleRecordsAndFooters) {
    Open(4, 4);
    // The long name goes into the last record, so the measuring has to reach the end of the data
    // to find it.
    table->Last();
    table->Edit();
    table->FieldByName(u"NAME")->SetAsString(u"a longer record name");
    table->Post();
    grid->SetFooterRowCount(1);
    TColumnEh* id = grid->Columns()->Items(0);
    TColumnEh* name = grid->Columns()->Items(1);
    TColumnEh* amount = grid->Columns()->Items(2);
    id->Title()->SetCaption(u"A title much wider than the numbers");
    amount->Footer()->SetValueType(fvtStaticText);
    amount->Footer()->SetValue(u"the footer is the widest of all");
    TColumnsEhList columns;
    for (TColumnEh* c : {id, name, amount}) columns.Add(c);
    // Has to hold before the call, or the same check after it would prove nothing. Widest uses
    // this canvas too, so it is called after both checks.
    ASSERT_FALSE(grid->Canvas()->HandleAllocated());
    grid->OptimizeColsWidth(&columns);
    EXPECT_FALSE(grid->Canvas()->HandleAllocated()) << "measuring keeps no context of the grid's window";
    EXPECT_EQ(id->Width(), Widest(id->Title()->Font(), {u"A title much wider than the numbers"}) + 4);
    EXPECT_EQ(name->Width(), Widest(name->Font(), {u"a longer record name"}) + 4);
    EXPECT_EQ(amount->Width(), Widest(grid->FooterFont(), {u"the footer is the widest of all"}) + 5);
    // The table stood on the last record when measuring began and must be there again, although
    // the records were read in between.
    EXPECT_EQ(CurrentNumber(), 4) << "the position is restored";
}

// No Open call is made, so there are no records to measure. The caption alone must not change the
// width either, and the 17 set by hand stays.
TEST_F(DBGridEhEditCommandsTest, OptimalWidthsOfAClosedDatasetSetNothing) {
    grid->SetDataSource(source);
    TColumnEh* column = grid->Columns()->Add();
    column->Title()->SetCaption(u"Some caption");
    column->SetWidth(17);
    TColumnsEhList columns;
    columns.Add(column);
    grid->OptimizeColsWidth(&columns);
    EXPECT_EQ(column->Width(), 17);
}

}  // namespace
