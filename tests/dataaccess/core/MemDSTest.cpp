// The dataset base through the host framework's surface, over the in-memory table: type map,
// buffers and navigation, editing, filters, sorting, bookmarks, cached updates, blob streams,
// locate and lookup.
#include "dataaccess/core/MemDS.h"
#include "dataaccess/core/VirtualTable.h"

#include "platform/rtl/Strings.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A pair of internal code and host type, read in one direction by the first test below and in the
// other by the second.
struct TypeCase {
    Word code;
    TFieldType type;
};

TEST(DataTypesMap, InternalCodesToHostTypes) {
    TDataTypesMap map;
    // Several codes share a host type: the Ref forms map like their plain forms, and both small
    // integer codes give ftSmallint. The way back therefore cannot restore the code a field
    // started from.
    const TypeCase cases[] = {{dcUnknown, ftUnknown}, {dcAnsiString, ftString}, {dcAnsiStringRef, ftString},
                              {dcInt8, ftSmallint},   {dcInt16, ftSmallint},    {dcInt32, ftInteger},
                              {dcUInt32, ftLargeint}, {dcInt64, ftLargeint},    {dcDateTime, ftDateTime},
                              {dcVarBytesRef, ftVarBytes}, {dcWideStringRef, ftWideString}, {dcBCD, ftBCD},
                              {dcFMTBCD, ftFMTBcd},   {dcWideMemo, ftWideMemo}, {dcCursor, ftCursor}};
    for (const auto& c : cases) EXPECT_EQ(map.GetFieldType(c.code), c.type) << c.code;
    // A code without a host type raises instead of falling back to ftUnknown.
    EXPECT_THROW(map.GetFieldType(dcSQLTimeStamp), EAssertionFailed);
    EXPECT_THROW(map.GetFieldType(33), EAssertionFailed);
}

TEST(DataTypesMap, HostTypesToInternalCodes) {
    TDataTypesMap map;
    // Host types the map has no code for, such as ftGraphic and ftTimeStamp, give 0 and do not
    // raise, unlike unknown codes in the other direction.
    const TypeCase cases[] = {{4, ftAutoInc},  {1, ftFixedChar}, {0, ftGraphic},   {3, ftSmallint}, {3, ftByte},
                              {2, ftShortint}, {24, ftLongWord}, {25, ftFixedWideChar}, {5, ftSingle}, {5, ftExtended},
                              {32, ftCursor},  {0, ftTimeStamp}, {28, ftFMTBcd}};
    for (const auto& c : cases) EXPECT_EQ(map.GetDataType(c.type), c.code) << Integer(c.type);
}

// A small table: ID integer, NAME string(10), AMOUNT float, NOTE memo.
class MemDataSetTest : public ::testing::Test {
protected:
    // Fields are defined while the table is closed, and the tests start on an open table without
    // records.
    void SetUp() override {
        t = std::make_unique<TVirtualTable>();
        t->AddField(u"ID", ftInteger);
        t->AddField(u"NAME", ftString, 10);
        t->AddField(u"AMOUNT", ftFloat);
        t->AddField(u"NOTE", ftMemo);
        t->Open();
    }
    // Appends and posts one row. NOTE is not assigned and so stays null, which the blob test
    // counts on.
    void Add(Integer id, const String& name, Double amount) {
        t->Append();
        t->FieldByName(u"ID")->SetAsInteger(id);
        t->FieldByName(u"NAME")->SetAsString(name);
        t->FieldByName(u"AMOUNT")->SetAsFloat(amount);
        t->Post();
    }
    // Walks from the first record to the end and returns the IDs in the order shown, under
    // whatever filter and index are set. It moves the cursor, so a test that needs a certain
    // record must go there again afterwards.
    std::vector<Integer> Ids() {
        std::vector<Integer> ids;
        t->First();
        while (!t->Eof()) {
            ids.push_back(t->FieldByName(u"ID")->AsInteger());
            t->Next();
        }
        return ids;
    }
    std::unique_ptr<TVirtualTable> t;
};

TEST_F(MemDataSetTest, BufferLayoutFollowsTheRecordCache) {
    // The parts of a record buffer follow each other without gaps: the stored record, the
    // calculated fields, 7 bytes of record information, then the bookmark. An offset that drifts
    // would make one part overwrite the next.
    EXPECT_EQ(t->RecInfoOfs(), t->Data()->RecordSize() + t->CalcFieldsSize());
    EXPECT_EQ(t->BookmarkOfs(), t->RecInfoOfs() + 7);
    EXPECT_EQ(t->RecBufSize(), t->BookmarkOfs() + static_cast<Integer>(sizeof(TRecBookmark)));
    EXPECT_EQ(t->BookmarkSize(), static_cast<Integer>(sizeof(TRecBookmark)));
}

TEST_F(MemDataSetTest, AppendWalkAndRecordNumbers) {
    // With a null buffer GetData only answers whether there is a value.
    EXPECT_FALSE(t->FieldByName(u"ID")->GetData(nullptr));  // empty dataset in browse state
    for (Integer i = 1; i <= 25; ++i) Add(i, u"N" + IntToStr(i), i * 1.5);
    EXPECT_EQ(t->RecordCount(), 25);
    EXPECT_EQ(Ids().size(), 25u);
    // Record numbers count from 1, and the rows were added in ID order, so number 10 holds ID 10.
    t->SetRecNo(10);
    EXPECT_EQ(t->FieldByName(u"ID")->AsInteger(), 10);
    EXPECT_EQ(t->RecNo(), 10);
    t->Last();
    EXPECT_EQ(t->RecNo(), 25);
    EXPECT_EQ(t->FieldByName(u"AMOUNT")->AsFloat(), 37.5);
    t->Prior();
    EXPECT_EQ(t->FieldByName(u"NAME")->AsString(), u"N24");
}

TEST_F(MemDataSetTest, InsertEditCancelDelete) {
    Add(1, u"a", 1);
    Add(3, u"c", 3);
    t->First();
    t->Next();
    // Insert puts the new row before the current one. The cursor is on ID 3, so ID 2 lands between
    // the two.
    t->Insert();
    t->FieldByName(u"ID")->SetAsInteger(2);
    t->Post();
    EXPECT_EQ(Ids(), (std::vector<Integer>{1, 2, 3}));

    t->First();
    t->Edit();
    t->FieldByName(u"NAME")->SetAsString(u"changed");
    // Cancel drops the edit buffer, so the field reads as it was last posted.
    t->Cancel();
    EXPECT_EQ(t->FieldByName(u"NAME")->AsString(), u"a");
    t->Edit();
    t->FieldByName(u"NAME")->SetAsString(u"0123456789ABC");  // cut to the field's size
    t->Post();
    EXPECT_EQ(t->FieldByName(u"NAME")->AsString(), u"0123456789");

    // The cursor is still on the first row, since neither the cancelled nor the posted edit moved
    // it.
    t->Delete();
    EXPECT_EQ(Ids(), (std::vector<Integer>{2, 3}));
    EXPECT_THROW(t->FieldByName(u"ID")->SetAsInteger(5), EDatabaseError);  // browse state
}

// Whether an empty text is a null is the record cache's rule, not the field's: with empty
// strings off (the data-access datasets) an empty text assigned to a string field makes it
// null; the in-memory table keeps them on, and an empty text is an empty value there.
TEST(MemDataSetEmptyText, IsNullOnlyWhereTheRecordCacheTurnsEmptyStringsOff) {
    // The three ways to assign a text to a field; each must leave the decision on empty text to
    // the record cache.
    const struct {
        const char* road;
        std::function<void(TField*)> assign;
    } roads[] = {
        {"AsString", [](TField* F) { F->SetAsString(u""); }},
        {"Text", [](TField* F) { F->SetText(u""); }},
        {"Value", [](TField* F) { F->SetValue(Variant(String())); }},
    };
    for (bool enableEmptyStrings : {false, true})
        for (const auto& road : roads)
            for (TFieldType type : {ftString, ftWideString}) {
                SCOPED_TRACE(std::string(road.road) + (type == ftString ? " 8-bit" : " wide") +
                             (enableEmptyStrings ? ", empty strings on" : ", empty strings off"));
                TVirtualTable t;
                t.AddField(u"S", type, 10);
                t.Open();
                // The setting belongs to the record cache, which is reached through the open
                // table, so it is changed after Open and before the first row.
                t.Data()->SetEnableEmptyStrings(enableEmptyStrings);
                t.Append();
                // The field first gets a real value, so a null seen below comes from the empty
                // assignment and not from a field that was never set.
                t.FieldByName(u"S")->SetAsString(u"x");
                road.assign(t.FieldByName(u"S"));
                EXPECT_EQ(!enableEmptyStrings, t.FieldByName(u"S")->IsNull());
                t.Post();
                // Checked again after Post, because the value then comes from the stored record
                // and no longer from the edit buffer.
                EXPECT_EQ(!enableEmptyStrings, t.FieldByName(u"S")->IsNull());
                EXPECT_EQ(u"", t.FieldByName(u"S")->AsString());
            }
}

TEST_F(MemDataSetTest, BookmarksSurviveInsertsAndSorting) {
    // Names run against the IDs: 1 gets e, 2 gets d, up to 5 with a. Sorting by NAME therefore
    // reverses the rows and leaves the later z at the end.
    for (Integer i = 1; i <= 5; ++i) Add(i, String(1, Char(u'e' - i + 1)), i);
    t->SetRecNo(3);
    TBookmark mark = t->GetBookmark();
    Add(6, u"z", 6);
    t->SetIndexFieldNames(u"NAME");
    EXPECT_EQ(Ids(), (std::vector<Integer>{5, 4, 3, 2, 1, 6}));
    EXPECT_TRUE(t->BookmarkValid(mark));
    t->GotoBookmark(mark);
    EXPECT_EQ(t->FieldByName(u"ID")->AsInteger(), 3);
    t->First();
    // Bookmarks compare by their place in the current order. Under NAME the first row is ID 5,
    // which stands before the marked ID 3 although it was added later.
    EXPECT_EQ(t->CompareBookmarks(t->GetBookmark(), mark), -1);
    t->SetIndexFieldNames(u"AMOUNT DESC");
    EXPECT_EQ(Ids(), (std::vector<Integer>{6, 5, 4, 3, 2, 1}));
    // Three bytes are shorter than a bookmark, and must be refused rather than read as one.
    EXPECT_FALSE(t->BookmarkValid(TBookmark{1, 2, 3}));
}

// A table short of memory gives back what its last sort keeps and still shows that order.
TEST_F(MemDataSetTest, ReleasingTheSortMemoryKeepsTheOrder) {
    // The names come out as f, d, b, g, e, c for IDs 1 to 6: for ID 1, 5 % 7 = 5 gives f. Sorted,
    // b to g belong to 3, 6, 2, 5, 1, 4, an order that cannot be mistaken for the order of entry.
    for (Integer i = 1; i <= 6; ++i) Add(i, String(1, Char(u'a' + (i * 5) % 7)), i);
    t->SetIndexFieldNames(u"NAME");
    const std::vector<Integer> sorted = Ids();
    auto* data = dynamic_cast<TMemData*>(t->Data());
    ASSERT_NE(data, nullptr);
    // The sort has to hold memory first, or the zero after the release would prove nothing.
    EXPECT_GT(data->SortMemoryBytes(), 0u);
    t->ReleaseSortMemory();
    EXPECT_EQ(data->SortMemoryBytes(), 0u);
    EXPECT_EQ(Ids(), sorted);
    EXPECT_EQ(sorted, (std::vector<Integer>{3, 6, 2, 5, 1, 4}));
}

TEST_F(MemDataSetTest, BookmarkOfADeletedRecordIsNoLongerValid) {
    for (Integer i = 1; i <= 4; ++i) Add(i, u"x", i);
    t->SetRecNo(2);
    const TBookmark deleted = t->GetBookmark();
    t->SetRecNo(3);
    const TBookmark kept = t->GetBookmark();
    t->SetRecNo(2);
    t->Delete();
    // Its record number now belongs to the next record; the bookmark must not pass for it.
    EXPECT_FALSE(t->BookmarkValid(deleted));
    EXPECT_TRUE(t->BookmarkValid(kept));
    // The kept record has moved from number 3 to number 2. Landing on ID 3 shows that the bookmark
    // follows the record and not its number.
    t->GotoBookmark(kept);
    EXPECT_EQ(t->FieldByName(u"ID")->AsInteger(), 3);
}

TEST_F(MemDataSetTest, FiltersByTextAndByEvent) {
    for (Integer i = 1; i <= 6; ++i) Add(i, i % 2 ? u"odd" : u"even", i);
    t->SetFilter(u"NAME = 'odd'");
    t->SetFiltered(true);
    EXPECT_EQ(Ids(), (std::vector<Integer>{1, 3, 5}));
    EXPECT_EQ(t->RecordCount(), 3);
    // Text and event must both accept: the text leaves 1, 3 and 5, and the event then refuses 1.
    t->SetOnFilterRecord([](TDataSet* ds, bool& accept) { accept = ds->FieldByName(u"ID")->AsInteger() > 2; });
    EXPECT_EQ(Ids(), (std::vector<Integer>{3, 5}));
    t->SetFiltered(false);
    EXPECT_EQ(Ids().size(), 6u);
    // FindNext filters temporarily while the dataset is not filtered.
    t->SetOnFilterRecord(nullptr);
    t->SetFilter(u"NAME = 'even'");
    EXPECT_TRUE(t->FindFirst());
    EXPECT_EQ(t->FieldByName(u"ID")->AsInteger(), 2);
    EXPECT_TRUE(t->FindNext());
    EXPECT_EQ(t->FieldByName(u"ID")->AsInteger(), 4);
    // The full count shows that the searches took their temporary filter away again.
    EXPECT_EQ(t->RecordCount(), 6);
}

// A search whose temporary filter cannot judge a row (NAME > 5 with a NAME of 'abc') reports the
// error and takes the filter away: every row shows and is counted again, and a search the filter
// can judge finds its row.
TEST_F(MemDataSetTest, ASearchWhoseTemporaryFilterRaisesLeavesNoFilterBehind) {
    // FindPrior starts from the last row, because from the first there would be nothing before it
    // to search.
    const struct {
        const char* Name;
        bool (TDataSet::*Find)();
        bool FromLast;
    } cases[] = {
        {"FindFirst", &TDataSet::FindFirst, false},
        {"FindLast", &TDataSet::FindLast, false},
        {"FindNext", &TDataSet::FindNext, false},
        {"FindPrior", &TDataSet::FindPrior, true},
    };
    // The texts 7, 9 and 1 can be compared with the number 5, while abc cannot. It stands in the
    // second row, so a search from either end can run into it.
    const char16_t* const names[] = {u"7", u"abc", u"9", u"1"};
    for (Integer i = 0; i < 4; ++i) Add(i + 1, names[i], i);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        t->SetFilter(u"NAME > 5");
        c.FromLast ? t->Last() : t->First();
        EXPECT_THROW((t.get()->*c.Find)(), Exception);
        EXPECT_FALSE(t->Filtered());
        EXPECT_EQ(t->RecordCount(), 4);
        EXPECT_EQ(Ids(), (std::vector<Integer>{1, 2, 3, 4}));
        // Moving to the end and reading the record number checks that navigation, too, sees all
        // four rows.
        t->Last();
        EXPECT_EQ(t->RecNo(), 4);
        // Only ID 3 matches, and it is neither the first nor the last row, so FindNext and
        // FindPrior both have to move to reach it.
        t->SetFilter(u"NAME = '9'");
        c.FromLast ? t->Last() : t->First();
        EXPECT_TRUE((t.get()->*c.Find)());
        EXPECT_EQ(t->FieldByName(u"ID")->AsInteger(), 3);
        EXPECT_EQ(t->RecordCount(), 4);
    }
}

TEST_F(MemDataSetTest, CachedUpdatesSurface) {
    Add(1, u"a", 1);
    EXPECT_EQ(t->UpdateStatus(), usUnmodified);
    EXPECT_EQ(t->UpdateResult(), uaApplied);  // never went through the cache
    EXPECT_THROW(t->UpdateRecordTypes(), EDatabaseError);
    EXPECT_THROW(t->SetCachedUpdates(true), EDatabaseError);  // only while closed
    // The in-memory table keeps its rows over Close and Open, so row 1 is there to be edited below
    // and counts as unmodified at first.
    t->Close();
    t->SetCachedUpdates(true);
    t->Open();
    t->Edit();
    t->FieldByName(u"NAME")->SetAsString(u"b");
    t->Post();
    Add(2, u"new", 2);
    EXPECT_TRUE(t->UpdatesPending());
    EXPECT_EQ(t->UpdateStatus(), usInserted);
    // Shows only records of the listed kinds: the edited row 1 is hidden and the new row 2
    // remains.
    t->SetUpdateRecordTypes(TUpdateRecordTypes{rtInserted});
    EXPECT_EQ(Ids(), (std::vector<Integer>{2}));
    // All kinds are shown again, so the modified row is back in view before the updates are
    // applied.
    t->SetUpdateRecordTypes(TUpdateRecordTypes{rtModified, rtInserted, rtUnmodified});
    std::vector<TUpdateKind> applied;
    t->SetOnUpdateRecord([&](TDataSet*, TUpdateKind kind, TUpdateAction& action) {
        applied.push_back(kind);
        // The handler stands in for a server and has to report each update as applied itself.
        action = uaApplied;
    });
    t->ApplyUpdates();
    // Applying marks the updates as done; committing then accepts them, after which nothing is
    // pending and the new values are the ones a cancel returns to.
    t->CommitUpdates();
    EXPECT_EQ(applied, (std::vector<TUpdateKind>{ukModify, ukInsert}));
    EXPECT_FALSE(t->UpdatesPending());
    t->First();
    t->Edit();
    t->FieldByName(u"NAME")->SetAsString(u"x");
    t->Post();
    t->CancelUpdates();
    // The cancel goes back to the committed b, not to the a the row had when it was first added.
    EXPECT_EQ(t->FieldByName(u"NAME")->AsString(), u"b");
}

TEST_F(MemDataSetTest, BlobStreamReadsWritesAndKeepsOldValue) {
    Add(1, u"a", 1);
    TField* note = t->FieldByName(u"NOTE");
    EXPECT_TRUE(note->IsNull());
    {
        // The caller owns the stream, so it is held by a smart pointer even where the call is
        // expected to raise.
        std::unique_ptr<TStream> s;
        EXPECT_THROW(s.reset(t->CreateBlobStream(note, bmWrite)), EDatabaseError);  // browse state
    }
    t->Edit();
    note->SetAsString(u"first text");
    t->Post();
    EXPECT_EQ(note->AsString(), u"first text");

    t->Edit();
    {
        // The stream lives in its own block and is gone before the field is read, so the checks
        // see what it has left behind.
        std::unique_ptr<TStream> s(t->CreateBlobStream(note, bmReadWrite));
        s->Seek(20, soBeginning);  // past the end: the gap is filled
        s->WriteBuffer("!", 1);
        // The text has 10 characters. Writing one byte at position 20 makes the size 21, with
        // positions 10 to 19 filled in.
        EXPECT_EQ(s->Size(), 21);
    }
    EXPECT_EQ(note->AsAnsiString().size(), 21u);
    // OldValue is the value from before the edit, which writing through the stream must not touch.
    EXPECT_EQ(note->OldValue().AsString(), u"first text");
    {
        // Nothing is written, yet opening for writing has already emptied the blob, and an empty
        // blob reads as null.
        std::unique_ptr<TStream> s(t->CreateBlobStream(note, bmWrite));  // truncates at once
    }
    EXPECT_TRUE(note->IsNull());
    // Cancel has to bring back a blob changed twice through streams, the second time down to
    // nothing.
    t->Cancel();
    EXPECT_EQ(note->AsString(), u"first text");
    EXPECT_EQ(t->GetBlob(u"NOTE")->Size(), 10u);
    EXPECT_THROW(t->GetBlob(u"NAME"), Exception);
}

TEST_F(MemDataSetTest, DataLinksHearScrollsAndChanges) {
    for (Integer i = 1; i <= 3; ++i) Add(i, u"x", i);
    // Counts the events before handing them to the base class, so the link still behaves like an
    // ordinary one.
    struct Link : TDataLink {
        Integer changes = 0, fieldChanges = 0;
        void DataEvent(TDataEvent Event, NativeInt Info) override {
            if (Event == deFieldChange) ++fieldChanges;
            if (Event == deDataSetChange || Event == deDataSetScroll) ++changes;
            TDataLink::DataEvent(Event, Info);
        }
    } link;
    TDataSource source(nullptr);
    source.SetDataSet(t.get());
    link.SetDataSource(&source);
    t->First();
    t->Next();
    // A lower bound, as attaching the link and moving may send more events than the two moves; the
    // field change below is counted exactly.
    EXPECT_GE(link.changes, 2);
    t->Edit();
    t->FieldByName(u"ID")->SetAsInteger(9);
    EXPECT_EQ(link.fieldChanges, 1);
    t->Post();
    // The link is detached while the source still exists. Locals are destroyed in reverse order,
    // so the source would otherwise go first.
    link.SetDataSource(nullptr);
}

class LocateTest : public MemDataSetTest {
protected:
    void SetUp() override {
        MemDataSetTest::SetUp();
        // ID 3 appears twice, with the names c and c2, so a search can show which of the equal
        // rows it takes. AMOUNT is ten times the ID, and the row added last has neither NAME nor
        // AMOUNT.
        const Integer ids[] = {5, 3, 9, 3, 7, 1};
        const Char* names[] = {u"e", u"c", u"i", u"c2", u"g", u"a"};
        for (Integer i = 0; i < 6; ++i) Add(ids[i], names[i], ids[i] * 10);
        t->Append();
        t->FieldByName(u"ID")->SetAsInteger(4);
        t->Post();  // NAME null
    }
};

TEST_F(LocateTest, ScanAndBinarySearchAgree) {
    // The same checks run unsorted, where rows have to be scanned, and sorted by ID, where a
    // search on ID can halve the range. Both must find the same row, and a failed search must
    // leave the cursor where it was.
    for (const Char* index : {u"", u"ID"}) {
        t->SetIndexFieldNames(index);
        EXPECT_TRUE(t->Locate(u"ID", Variant(3), {}));
        EXPECT_EQ(t->FieldByName(u"NAME")->AsString(), u"c") ;  // first of the equal run
        EXPECT_TRUE(t->Locate(u"ID;NAME", VarArrayOf({Variant(3), Variant(u"c2")}), {}));
        EXPECT_EQ(t->FieldByName(u"NAME")->AsString(), u"c2");
        EXPECT_FALSE(t->Locate(u"ID", Variant(8), {}));
        EXPECT_EQ(t->FieldByName(u"NAME")->AsString(), u"c2");  // not moved
        EXPECT_TRUE(t->Locate(u"NAME", Null(), {}));
        EXPECT_EQ(t->FieldByName(u"ID")->AsInteger(), 4);
        EXPECT_TRUE(t->Locate(u"ID", Variant(u"7"), {}));  // a string key is converted
        EXPECT_EQ(t->FieldByName(u"NAME")->AsString(), u"g");
        // A key that cannot be converted to the field's type matches no row; the answer is false
        // and no error is raised.
        EXPECT_FALSE(t->Locate(u"ID", Variant(u"abc"), {}));
        EXPECT_FALSE(t->Locate(u"", Variant(1), {}));
    }
}

TEST_F(LocateTest, OptionsNextUpNearestAndPartial) {
    t->SetIndexFieldNames(u"ID");
    // In ID order the rows are 1, 3, 3, 4, 5, 7, 9. Searching upwards meets the second 3 before
    // the first.
    EXPECT_TRUE(t->LocateEx(u"ID", Variant(3), TLocateExOptions{lxUp}));
    EXPECT_EQ(t->FieldByName(u"NAME")->AsString(), u"c2");  // last of the run going up
    EXPECT_TRUE(t->Locate(u"NAME", Variant(u"C"), TLocateOptions{loCaseInsensitive, loPartialKey}));
    EXPECT_EQ(t->FieldByName(u"ID")->AsInteger(), 3);
    // There is no 6, so the search settles on the next higher ID, 7, and still answers true.
    EXPECT_TRUE(t->LocateEx(u"ID", Variant(6), TLocateExOptions{lxNearest}));
    EXPECT_EQ(t->FieldByName(u"ID")->AsInteger(), 7);
    EXPECT_TRUE(t->LocateEx(u"ID", Variant(100), TLocateExOptions{lxNearest}));  // past the end
    t->First();
    EXPECT_TRUE(t->LocateEx(u"NAME", Variant(u"c"), TLocateExOptions{lxPartialKey}));
    // lxNext starts behind the current row. The cursor stands on c, so the next name beginning
    // with c is c2; without the option the search would find c again.
    EXPECT_TRUE(t->LocateEx(u"NAME", Variant(u"c"), TLocateExOptions{lxPartialKey, lxNext}));
    EXPECT_EQ(t->FieldByName(u"NAME")->AsString(), u"c2");
    // An unknown field name is an error, while an empty list of names, as tested above, just finds
    // nothing.
    EXPECT_THROW(t->Locate(u"MISSING", Variant(1), {}), Exception);
}

TEST_F(LocateTest, LookupDoesNotMove) {
    t->First();
    const TBookmark before = t->GetBookmark();
    EXPECT_EQ(t->Lookup(u"ID", Variant(9), u"NAME").AsString(), u"i");
    // One result field gives its plain value; several give an array in the order they were asked
    // for. A key that is not found gives null.
    Variant both = t->Lookup(u"ID", Variant(7), u"NAME;AMOUNT");
    EXPECT_EQ(both[0].AsString(), u"g");
    EXPECT_EQ(both[1].AsDouble(), 70.0);
    EXPECT_TRUE(VarIsNull(t->Lookup(u"ID", Variant(42), u"NAME")));
    EXPECT_EQ(t->CompareBookmarks(t->GetBookmark(), before), 0);
}

// A nested dataset names its master when its cursor opens, as the server layers' nested tables do.
class TNestedTable : public TVirtualTable {
public:
    // Not owned. It has to be set before Open, which is when the link is made.
    TMemDataSet* Master = nullptr;

protected:
    void OpenCursor(bool InfoQuery) override {
        // The link is made at each opening, because closing the nested dataset drops it.
        SetParentDataSet(Master);
        TVirtualTable::OpenCursor(InfoQuery);
    }
};

class NestedDataSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        master = std::make_unique<TVirtualTable>();
        master->AddField(u"ID", ftInteger);
        master->Open();
        for (Integer id : {1, 2, 3}) master->AppendRecord({Variant(id)});
        master->First();
        detail.Master = master.get();
        detail.AddField(u"N", ftInteger);
        detail.Open();
        // Values are given in field order. Three rows let a test tell the first, 10, from the
        // last, 30.
        for (Integer n : {10, 20, 30}) detail.AppendRecord({Variant(n)});
    }
    Integer DetailN() { return detail.FieldByName(u"N")->AsInteger(); }

    std::unique_ptr<TVirtualTable> master;
    TNestedTable detail;
};

TEST_F(NestedDataSetTest, MasterScrollsRewindTheNestedDataSet) {
    ASSERT_EQ(detail.ParentDataSet(), master.get());
    master->Next();
    // Moving to the last row first makes a rewind visible: 30 means the nested dataset was left
    // alone, 10 that it went back.
    detail.Last();
    master->Resync(TResyncMode{});  // the master stays on its record: the nested one stays too
    EXPECT_EQ(DetailN(), 30);
    master->Next();
    EXPECT_EQ(DetailN(), 10);
    detail.Last();
    master->DisableControls();
    // While its controls are disabled the master holds its events back, so the nested dataset
    // keeps its place until EnableControls.
    master->Prior();
    EXPECT_EQ(DetailN(), 30);  // heard of once the master's controls are enabled again
    master->EnableControls();
    EXPECT_EQ(DetailN(), 10);
}

TEST_F(NestedDataSetTest, MasterOpeningAndEmptyMasterRewind) {
    master->Close();
    detail.Last();
    // The link outlasts the master's closing, so opening the master again reaches the nested
    // dataset and rewinds it.
    master->Open();
    EXPECT_EQ(DetailN(), 10);
    master->Clear();  // no master record: always back to the first
    detail.Last();
    master->Resync(TResyncMode{});
    EXPECT_EQ(DetailN(), 10);
    // A second round with the same empty master: having no record does not count as staying on the
    // same one, so the rewind happens again.
    detail.Last();
    master->Resync(TResyncMode{});
    EXPECT_EQ(DetailN(), 10);
}

TEST_F(NestedDataSetTest, ClosingOrFreeingEndsTheLink) {
    detail.Close();
    EXPECT_EQ(detail.ParentDataSet(), nullptr);
    // Opening names the master anew, so there is a link again for the next step to break.
    detail.Open();
    detail.Last();
    // The master goes first here. It must clear the nested dataset's reference to it, or the Close
    // below would work with a freed object.
    master.reset();
    EXPECT_EQ(detail.ParentDataSet(), nullptr);
    detail.Close();
}

}  // namespace
