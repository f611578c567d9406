/*
 * Takes an in-memory table through its life: opening, moving, editing, deleting, bookmarks,
 * errors, block reading and freeing. The people fixture opens an empty table with three fields,
 * and Fill adds numbered rows without logging them. Tests then compare the order of logged steps,
 * the ID under the cursor and the dataset's state. The log is shared and keeps growing, so a test
 * clears it just before the steps it wants to see. The tests with links also follow the ring of
 * record buffers, whose size comes from the links.
 */
#include "tests/support/TestDataSet.h"

#include "platform/rtl/Strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using Steps = std::vector<std::string>;

// A table of people: ID integer (required), NAME string(10), AMOUNT float.
struct PeopleTable : ::testing::Test {
    std::unique_ptr<TArrayDataSet> ds = std::make_unique<TArrayDataSet>();

    void SetUp() override {
        // The name matters to the error tests, which expect "People: " in front of some of the
        // messages.
        ds->SetName(u"People");
        ds->FieldDefs()->Add(u"ID", ftInteger, 0, true);
        ds->FieldDefs()->Add(u"NAME", ftString, 10);
        ds->FieldDefs()->Add(u"AMOUNT", ftFloat);
        ds->Open();
    }
    // Row i holds i, "N" and i, and i * 1.5, so row 2 is 2, "N2", 3.0. Logging is off during the
    // appends and the log is emptied at the end, which leaves the cursor on the last row and a
    // clean log for the test.
    void Fill(Integer n) {
        ds->LogSteps = false;
        for (Integer i = 1; i <= n; ++i) ds->AppendRecord({Variant(i), Variant(String(u"N") + IntToStr(i)), Variant(i * 1.5)});
        ds->LogSteps = true;
        ds->Log.clear();
    }
    Integer Id() { return ds->FieldByName(u"ID")->AsInteger(); }
    // Ids from the current record to the end.
    std::vector<Integer> IdsForward() {
        std::vector<Integer> ids;
        // Moves the dataset's own cursor, so the caller is at Eof afterwards and has to move back
        // before reading a record again.
        for (; !ds->Eof(); ds->Next()) ids.push_back(Id());
        return ids;
    }
};

TEST_F(PeopleTable, OpenCreatesDefaultFieldsFromDefinitions) {
    ASSERT_EQ(ds->FieldCount(), 3);
    EXPECT_TRUE(ds->DefaultFields());
    EXPECT_EQ(ds->Fields()->Fields(0)->ClassName(), u"TIntegerField");
    EXPECT_EQ(ds->Fields()->Fields(1)->ClassName(), u"TStringField");
    EXPECT_EQ(ds->Fields()->Fields(1)->Size(), 10);
    // FieldNo counts from 1 while the index of Fields counts from 0, so the field at index 2 has
    // number 3.
    EXPECT_EQ(ds->Fields()->Fields(2)->FieldNo(), 3);
    EXPECT_TRUE(ds->Fields()->Fields(0)->Required());
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_TRUE(ds->IsEmpty());
    // With no rows the dataset is at its start and its end at once.
    EXPECT_TRUE(ds->Bof());
    EXPECT_TRUE(ds->Eof());
    ds->Close();
    // Default fields go with the cursor.
    EXPECT_EQ(ds->FieldCount(), 0);
    EXPECT_EQ(ds->State(), dsInactive);
}

TEST_F(PeopleTable, OpenAndCloseRunStepsInOrder) {
    ds->Close();
    ds->Log.clear();
    ds->Open();
    EXPECT_EQ(ds->Log, (Steps{"BeforeOpen", "InternalOpen", "AfterOpen"}));
    Fill(2);
    ds->Close();
    ds->Open();
    // With two rows the open ends in AfterScroll, because it lands on a record; the open of the
    // empty table above did not log that step.
    EXPECT_EQ(ds->Log, (Steps{"BeforeClose", "InternalClose", "AfterClose", "BeforeOpen", "InternalOpen",
                              "AfterOpen", "AfterScroll"}));
}

TEST_F(PeopleTable, NavigationVisitsEveryRowAndSetsBofEof) {
    Fill(5);
    ds->First();
    EXPECT_TRUE(ds->Bof());
    EXPECT_EQ(IdsForward(), (std::vector<Integer>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(ds->Eof());
    ds->Last();
    // Last sets Eof while the cursor is on record 5, so no failing Next is needed first; the
    // backward loop relies on Bof, which appears only once Prior finds nothing more.
    EXPECT_TRUE(ds->Eof());
    EXPECT_EQ(Id(), 5);
    std::vector<Integer> back;
    for (; !ds->Bof(); ds->Prior()) back.push_back(Id());
    EXPECT_EQ(back, (std::vector<Integer>{5, 4, 3, 2, 1}));
    ds->First();
    // MoveBy answers how far it really went: from 1 to 4 is 3, from 4 a wish for 10 ends at 5 and
    // gives 1, and from 5 a wish for -10 ends at 1 and gives -4.
    EXPECT_EQ(ds->MoveBy(3), 3);
    EXPECT_EQ(Id(), 4);
    EXPECT_EQ(ds->MoveBy(10), 1);  // only one more record
    EXPECT_TRUE(ds->Eof());
    EXPECT_EQ(ds->MoveBy(-10), -4);
    EXPECT_TRUE(ds->Bof());
    EXPECT_EQ(ds->RecordCount(), 5);
    ds->SetRecNo(3);
    EXPECT_EQ(ds->RecNo(), 3);
    EXPECT_EQ(Id(), 3);
}

TEST_F(PeopleTable, ScrollStepsSurroundTheMove) {
    Fill(3);
    ds->First();
    ds->Log.clear();
    ds->Next();
    EXPECT_EQ(ds->Log, (Steps{"BeforeScroll", "AfterScroll"}));
}

TEST_F(PeopleTable, BufferRingFollowsLargestLinkAndKeepsActiveRecord) {
    Fill(20);
    TDataSource src(nullptr);
    src.SetDataSet(ds.get());
    struct Link : TDataLink {};
    Link link;
    link.SetBufferCount(5);
    link.SetDataSource(&src);
    ds->First();
    EXPECT_EQ(ds->BufferCount(), 5);
    EXPECT_EQ(ds->RecordCountInBuffers(), 5);
    EXPECT_EQ(ds->ActiveRecord(), 0);
    // From record 1 this goes to 8. The ring of five then holds 4 to 8, so the cursor sits in its
    // last place, 4.
    ds->MoveBy(7);
    EXPECT_EQ(Id(), 8);
    EXPECT_EQ(ds->ActiveRecord(), 4);  // the window scrolled with the cursor
    EXPECT_EQ(link.ActiveRecord(), 4);
    // Reading another record of the window through the link, then back.
    link.SetActiveRecord(0);
    EXPECT_EQ(Id(), 4);
    // SetActiveRecord only chooses which buffered record is read and does not move the cursor. It
    // has to be set back to 4 before Prior, which then goes from 8 to 7 inside the same window.
    link.SetActiveRecord(4);
    ds->Prior();
    EXPECT_EQ(ds->ActiveRecord(), 3);
    EXPECT_EQ(Id(), 7);
    // Shrinking the ring keeps the active record in it.
    link.SetBufferCount(2);
    EXPECT_EQ(ds->BufferCount(), 2);
    EXPECT_EQ(Id(), 7);
    EXPECT_LT(ds->ActiveRecord(), 2);
    link.SetDataSource(nullptr);
    // With no link left to ask for more, the ring falls back to a single buffer, the one with the
    // current record.
    EXPECT_EQ(ds->BufferCount(), 1);
    EXPECT_EQ(Id(), 7);
}

TEST_F(PeopleTable, ResyncCentresTheRecordInTheRing) {
    Fill(20);
    TDataSource src(nullptr);
    src.SetDataSet(ds.get());
    TDataLink link;
    link.SetBufferCount(5);
    link.SetDataSource(&src);
    // A jump re-reads the ring around the record found, so ID 10 gets two records on either side
    // and the ring holds 8 to 12.
    ASSERT_TRUE(ds->Locate(u"ID", 10, {}));
    EXPECT_EQ(Id(), 10);
    EXPECT_EQ(ds->ActiveRecord(), 2);  // (5 - 1) / 2 records before it
    EXPECT_EQ(ds->RecordCountInBuffers(), 5);
    ds->Log.clear();
    ds->Refresh();  // re-reads around the cursor without centring: the position in the ring stays
    EXPECT_EQ(ds->Log, (Steps{"InternalRefresh"}));
    EXPECT_EQ(ds->ActiveRecord(), 2);
    EXPECT_EQ(Id(), 10);
}

TEST_F(PeopleTable, AppendPostStoresTheRecordInOrder) {
    Fill(2);
    ds->Append();
    EXPECT_EQ(ds->State(), dsInsert);
    ds->FieldByName(u"ID")->SetAsInteger(3);
    ds->FieldByName(u"NAME")->SetAsString(u"Tres");
    EXPECT_TRUE(ds->Modified());
    ds->Post();
    // OnNewRecord runs after the insert has begun but before AfterInsert, so defaults set there
    // are in place when AfterInsert is called.
    EXPECT_EQ(ds->Log, (Steps{"BeforeInsert", "InternalInitRecord", "InternalInsert", "OnNewRecord", "AfterInsert",
                              "BeforePost", "InternalPost", "AfterPost"}));
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(Id(), 3);
    EXPECT_EQ(ds->FieldByName(u"NAME")->AsString(), u"Tres");
    ds->First();
    EXPECT_EQ(IdsForward(), (std::vector<Integer>{1, 2, 3}));
}

TEST_F(PeopleTable, InsertGoesBeforeTheCurrentRecord) {
    Fill(3);
    ds->First();
    ds->Next();
    // The cursor is on ID 2, so the new row goes between 1 and 2, and it is the current one after
    // the post.
    ds->Insert();
    ds->FieldByName(u"ID")->SetAsInteger(9);
    ds->Post();
    EXPECT_EQ(Id(), 9);
    ds->First();
    EXPECT_EQ(IdsForward(), (std::vector<Integer>{1, 9, 2, 3}));
}

TEST_F(PeopleTable, EditPostAndCancelKeepOrRestoreValues) {
    Fill(2);
    ds->First();
    ds->Log.clear();
    ds->Edit();
    EXPECT_EQ(ds->Log, (Steps{"BeforeEdit", "InternalEdit", "AfterEdit"}));
    ds->FieldByName(u"NAME")->SetAsString(u"Changed");
    ds->Log.clear();
    ds->Cancel();
    EXPECT_EQ(ds->Log, (Steps{"BeforeCancel", "InternalCancel", "AfterCancel"}));
    EXPECT_EQ(ds->FieldByName(u"NAME")->AsString(), u"N1");
    ds->Edit();
    ds->FieldByName(u"NAME")->SetAsString(u"Kept");
    // While the edit is still open, OldValue gives the value from before it; the field itself
    // already reads "Kept".
    EXPECT_EQ(ds->FieldByName(u"NAME")->OldValue().AsString(), u"N1");
    ds->Next();  // leaving the record posts it
    ds->First();
    EXPECT_EQ(ds->FieldByName(u"NAME")->AsString(), u"Kept");
}

TEST_F(PeopleTable, CancelOfAnInsertScrollsBack) {
    Fill(2);
    ds->Last();
    ds->Insert();
    ds->Log.clear();
    ds->Cancel();
    // Dropping an inserted record changes the current one, hence the scroll steps, which the
    // cancel of a plain edit does not log.
    EXPECT_EQ(ds->Log, (Steps{"BeforeCancel", "BeforeScroll", "InternalCancel", "AfterCancel", "AfterScroll"}));
    EXPECT_EQ(Id(), 2);
    EXPECT_EQ(ds->StoredRowCount(), 2);
}

TEST_F(PeopleTable, CheckBrowseModeCancelsAnUnmodifiedInsert) {
    Fill(1);
    ds->Append();
    // Nothing was set in the new record, and posting it would fail on the required ID; browse
    // state with one stored row shows that it was dropped instead.
    ds->CheckBrowseMode();
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(ds->StoredRowCount(), 1);
}

TEST_F(PeopleTable, DeleteRemovesAndMovesToTheNextRecord) {
    Fill(3);
    ds->First();
    ds->Next();
    ds->Log.clear();
    // The cursor is on 2 of 1, 2, 3. This delete moves on to 3, the next one finds nothing after 3
    // and goes back to 1, and the third leaves the table empty, so a fourth raises.
    ds->Delete();
    EXPECT_EQ(ds->Log, (Steps{"BeforeDelete", "BeforeScroll", "InternalDelete", "AfterDelete", "AfterScroll"}));
    EXPECT_EQ(Id(), 3);
    ds->Delete();
    EXPECT_EQ(Id(), 1);  // the last one gone: back to the one before
    ds->Delete();
    EXPECT_TRUE(ds->IsEmpty());
    EXPECT_THROW(ds->Delete(), EDatabaseError);
}

TEST_F(PeopleTable, BookmarksReturnToTheirRecord) {
    Fill(6);
    ds->First();
    ds->MoveBy(2);
    TBookmark b3 = ds->Bookmark();
    // From ID 1, two steps on is ID 3, which b3 remembers; b4 is taken one record later, so b3
    // compares as smaller.
    ASSERT_EQ(b3.size(), static_cast<size_t>(ds->BookmarkSize()));
    ds->Next();
    TBookmark b4 = ds->GetBookmark();
    EXPECT_LT(ds->CompareBookmarks(b3, b4), 0);
    EXPECT_GT(ds->CompareBookmarks(b4, b3), 0);
    EXPECT_EQ(ds->CompareBookmarks(b3, b3), 0);
    ds->Last();
    ds->GotoBookmark(b3);
    EXPECT_EQ(Id(), 3);
    EXPECT_TRUE(ds->BookmarkValid(b4));
    ds->SetBookmark(b4);
    // Removes the record b4 stands for. The bookmark can still be asked about, but going to it
    // raises.
    ds->Delete();
    EXPECT_FALSE(ds->BookmarkValid(b4));
    EXPECT_THROW(ds->GotoBookmark(b4), EDatabaseError);
    // No bookmark while inserting: the new record has none yet.
    ds->Append();
    EXPECT_TRUE(ds->GetBookmark().empty());
    ds->Cancel();
}

TEST_F(PeopleTable, ErrorsCarryTheHostTexts) {
    Fill(1);
    try {
        ds->FieldByName(u"MISSING");
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), u"People: Field 'MISSING' not found");
    }
    // FindField answers null for an unknown name where FieldByName raises, and it does not mind
    // the case of the letters, as "name" finds NAME.
    EXPECT_EQ(ds->FindField(u"missing"), nullptr);
    EXPECT_EQ(ds->FindField(u"name"), ds->FieldByName(u"NAME"));

    ds->Append();
    // Gives the record a value but leaves the required ID empty, so the post itself has to refuse
    // it.
    ds->FieldByName(u"NAME")->SetAsString(u"x");
    try {
        ds->Post();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), u"Field 'ID' must have a value");
    }
    EXPECT_EQ(ds->State(), dsInsert);  // the record stays for the user to finish
    ds->Cancel();

    ds->ReadOnlyData = true;
    try {
        ds->Edit();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), u"People: Cannot modify a read-only dataset");
    }
    EXPECT_THROW(ds->Append(), EDatabaseError);
    // Lifted before the field checks; otherwise the Edit further down would fail on the dataset
    // and never reach the read-only field.
    ds->ReadOnlyData = false;

    try {
        ds->FieldByName(u"NAME")->SetAsString(u"y");
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), u"People: Dataset not in edit or insert mode");
    }
    ds->FieldByName(u"ID")->SetReadOnly(true);
    // The dataset itself may be edited now, so the refusal that follows comes from the ID field
    // alone.
    ds->Edit();
    try {
        ds->FieldByName(u"ID")->SetAsInteger(5);
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), u"Field 'ID' cannot be modified");
    }
    ds->Cancel();
    ds->Close();
    EXPECT_THROW(ds->First(), EDatabaseError);
}

TEST_F(PeopleTable, ErrorEventsMayRetryOrAbortAStep) {
    Fill(1);
    ds->Append();
    Integer calls = 0;
    ds->SetOnPostError([&](TDataSet* d, EDatabaseError&, TDataAction& action) {
        ++calls;
        d->FieldByName(u"ID")->SetAsInteger(7);  // mend the record and try again
        action = daRetry;
    });
    // The first try fails because ID is empty; the handler sets 7 and asks for a retry, which
    // succeeds. So the handler ran once.
    ds->Post();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Id(), 7);
    ds->Append();
    ds->SetOnPostError([](TDataSet*, EDatabaseError&, TDataAction& action) { action = daAbort; });
    // An abort reaches the caller as EAbort and not as the database error that the handler was
    // given.
    EXPECT_THROW(ds->Post(), EAbort);
    ds->Cancel();
}

TEST_F(PeopleTable, NewRecordEventFailureLeavesBrowseState) {
    Fill(2);
    ds->SetOnNewRecord([](TDataSet*) { throw EDatabaseError(u"no"); });
    ds->Last();
    // The raise comes in the middle of the append, so the started insert has to be undone: browse
    // state again, on record 2 as before.
    EXPECT_THROW(ds->Append(), EDatabaseError);
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(Id(), 2);
}

TEST_F(PeopleTable, BlockReadWalksWithoutScrollEventsOrControls) {
    Fill(4);
    TDataSource src(nullptr);
    src.SetDataSet(ds.get());
    Integer changes = 0;
    src.SetOnDataChange([&](TObject*, TField*) { ++changes; });
    ds->First();
    // Setting up and First may have told the source already; counting and logging start afresh for
    // the block read.
    changes = 0;
    ds->Log.clear();
    ds->SetBlockReadSize(10);
    EXPECT_EQ(ds->State(), dsBlockRead);
    std::vector<Integer> ids;
    for (; !ds->Eof(); ds->Next()) ids.push_back(Id());
    EXPECT_EQ(ids, (std::vector<Integer>{1, 2, 3, 4}));
    EXPECT_TRUE(ds->Log.empty());
    EXPECT_EQ(changes, 0);
    // A size of zero ends block reading and brings browse state back.
    ds->SetBlockReadSize(0);
    EXPECT_EQ(ds->State(), dsBrowse);
    ds->Close();
    EXPECT_EQ(ds->BlockReadSize(), 0);
}

TEST(DataSetLifetime, FreeClosesAnOpenDatasetAndItsFields) {
    auto* owner = new TComponent(nullptr);
    auto* ds = new TArrayDataSet(owner);
    ds->FieldDefs()->Add(u"A", ftInteger);
    ds->Open();
    ds->AppendRecord({Variant(1)});
    TDataSource* src = new TDataSource(owner);
    src->SetDataSet(ds);
    // Freed while its owner and the source are still there: the source drops its pointer, and the
    // owner forgets the dataset, so freeing the owner afterwards does not free it twice.
    ds->Free();
    EXPECT_EQ(src->DataSet(), nullptr);
    EXPECT_EQ(src->State(), dsInactive);
    owner->Free();
}

TEST(DataSetLifetime, PersistentFieldsSurviveCloseAndBindByName) {
    TArrayDataSet ds;
    ds.FieldDefs()->Add(u"A", ftInteger);
    ds.FieldDefs()->Add(u"B", ftString, 5);
    // A field that exists before the open keeps default fields from being made, so only B is there
    // although two definitions are.
    auto* b = new TStringField(&ds);
    b->SetFieldName(u"B");
    b->SetSize(5);
    b->SetDataSet(&ds);
    ds.Open();
    EXPECT_FALSE(ds.DefaultFields());
    ASSERT_EQ(ds.FieldCount(), 1);
    // The number follows the definition's place, not the place in the field list: B is the only
    // field but the second definition.
    EXPECT_EQ(b->FieldNo(), 2);
    ds.Close();
    EXPECT_EQ(ds.FieldCount(), 1);
    // A field whose kind does not match its definition is refused at open.
    auto* wrong = new TIntegerField(&ds);
    wrong->SetFieldName(u"X");
    wrong->SetDataSet(&ds);
    ds.FieldDefs()->Add(u"X", ftString, 3);
    try {
        ds.Open();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), u"Type mismatch for field 'X', expecting: Integer actual: String");
    }
    // The refused open leaves the dataset closed, so it can be opened again once the cause is
    // gone.
    EXPECT_FALSE(ds.Active());
    // Fields cannot be added to an open dataset.
    wrong->Free();
    ds.Open();
    auto* late = new TIntegerField(&ds);
    late->SetFieldName(u"Late");
    EXPECT_THROW(late->SetDataSet(&ds), EDatabaseError);
    late->Free();
}

}  // namespace
