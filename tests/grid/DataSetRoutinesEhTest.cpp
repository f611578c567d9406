// The selected-bookmarks list, the forwarding data link, distinct field values
// and field lists by name, all over a real in-memory table.
#include "grid/DataSetRoutinesEh.h"

#include "dataaccess/core/VirtualTable.h"
#include "platform/rtl/Strings.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// An in-memory table with an integer ID and a text NAME, which the tests fill and then hand to the
// code they exercise. The table's cursor is shared state: At moves it, and the list's current-row
// calls act on the record where it stands, so the move has to come first. Selection builds on this
// with six rows and a bookmark list over the same table.
struct Table {
    // Must stay declared before table, whose initializer already uses it. The table and both
    // fields are given this owner, and nothing here deletes them directly.
    std::unique_ptr<TComponent> owner = std::make_unique<TComponent>(nullptr);
    TVirtualTable* table = new TVirtualTable(owner.get());

    Table() {
        auto* id = new TIntegerField(owner.get());
        id->SetFieldName(u"ID");
        id->SetDataSet(table);
        auto* name = new TStringField(owner.get());
        name->SetFieldName(u"NAME");
        name->SetSize(20);
        name->SetDataSet(table);
        table->Open();
    }
    void Add(Integer id, const String& name) {
        table->Append();
        table->FieldByName(u"ID")->SetAsInteger(id);
        table->FieldByName(u"NAME")->SetAsString(name);
        table->Post();
    }
    // Goes to the record with that ID.
    TBookmark At(Integer id) {
        // A linear scan that stops on the match, so besides giving the bookmark it leaves the
        // cursor on that record. Select and Selected rely on this and ignore the returned value.
        for (table->First(); !table->Eof(); table->Next())
            if (table->FieldByName(u"ID")->AsInteger() == id) return table->Bookmark();
        // ADD_FAILURE marks the test as failed without stopping it, so the caller goes on with an
        // empty bookmark and the table at its end.
        ADD_FAILURE() << "no record " << id;
        return {};
    }
};

// Gives the list its dataset through ReadDataSet and counts the ListChanged notifications, so that
// a test can tell whether an operation reported a change.
class TTableBMList : public TBMListEh {
public:
    explicit TTableBMList(TDataSet* DataSet) : dataSet_(DataSet) {}
    int listChanged = 0;

protected:
    TDataSet* ReadDataSet() override { return dataSet_; }
    void ListChanged() override { ++listChanged; }

private:
    TDataSet* dataSet_;
};

struct Selection : Table {
    // The Table base is constructed before this member, so table is already open here; on
    // destruction the list goes first.
    TTableBMList list{table};
    Selection() {
        for (Integer id = 1; id <= 6; ++id) Add(id, u"n" + IntToStr(id));
        list.LinkActive(true);
    }
    void Select(std::initializer_list<Integer> ids) {
        // Adds to whatever is selected already and leaves the cursor on the last ID given.
        for (Integer id : ids) {
            At(id);
            list.SetCurrentRowSelected(true);
        }
    }
    bool Selected(Integer id) {
        At(id);
        return list.CurrentRowSelected();
    }
};

// Turns an Exception into its message, so that the text can be compared. Other exception types
// pass through to the test framework.
std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Exception& e) {
        return StringToUtf8(e.Message());
    }
    return "no error";
}

}  // namespace

TEST(BMListEhTest, SelectingTwiceKeepsOneEntryAndDeselectingAnUnselectedRowChangesNothing) {
    Selection s;
    s.Select({3, 1, 3});
    EXPECT_EQ(s.list.Count(), 2);
    // Kept in the dataset's bookmark order whatever the order of selecting.
    EXPECT_EQ(s.table->CompareBookmarks(s.list.GetItem(0), s.At(1)), 0);
    EXPECT_EQ(s.table->CompareBookmarks(s.list.GetItem(1), s.At(3)), 0);
    // Row 2 was never selected, so deselecting it must leave both entries alone.
    s.At(2);
    s.list.SetCurrentRowSelected(false);
    EXPECT_EQ(s.list.Count(), 2);
    EXPECT_TRUE(s.Selected(3));
    EXPECT_FALSE(s.Selected(2));
    // The Selected(2) check above moved the cursor, so it has to return to row 3 before the
    // deselection.
    s.At(3);
    s.list.SetCurrentRowSelected(false);
    EXPECT_EQ(s.list.Count(), 1);
    EXPECT_FALSE(s.Selected(3));
}

TEST(BMListEhTest, IndexOfAnUnselectedRowIsMinusOneWhileFindGivesTheInsertionPoint) {
    Selection s;
    s.Select({2, 4, 6});
    struct Case {
        Integer id;
        bool found;
        Integer index;
    };
    // Rows 2, 4 and 6 hold indexes 0, 1 and 2. For ID 3 one entry lies before it, so Find reports
    // false with index 1, the place where it would go; for ID 5 two entries do, giving 2.
    const Case cases[] = {{1, false, 0}, {2, true, 0}, {3, false, 1}, {4, true, 1}, {5, false, 2}, {6, true, 2}};
    for (const Case& c : cases) {
        const TBookmark mark = s.At(c.id);
        // The value -7 is no possible answer, so the check below proves that Find sets the index
        // even when it finds nothing.
        Integer index = -7;
        EXPECT_EQ(s.list.Find(mark, index), c.found) << c.id;
        EXPECT_EQ(index, c.index) << c.id;
        EXPECT_EQ(s.list.IndexOf(mark), c.found ? c.index : -1) << c.id;
    }
}

TEST(BMListEhTest, ReusedBookmarkStorageDoesNotFoolTheCache) {
    Selection s;
    s.Select({1});
    TBookmark mark = s.At(1);
    Integer index = 0;
    EXPECT_TRUE(s.list.Find(mark, index));
    // The same storage now holds another record's bookmark.
    const TBookmark other = s.At(2);
    // Equal sizes let the copy overwrite the bytes in place, without mark getting new storage.
    ASSERT_EQ(other.size(), mark.size());
    std::copy(other.begin(), other.end(), mark.begin());
    // A lookup that recognised the last bookmark by its address or length would still answer true
    // here; the contents have to be compared.
    EXPECT_FALSE(s.list.Find(mark, index));
    EXPECT_EQ(s.list.IndexOf(mark), -1);
}

TEST(BMListEhTest, IndexesOutsideTheListAreRefusedWithTheIndexAndChangeNothing) {
    Selection s;
    s.Select({1, 2, 3, 4, 5});
    ASSERT_EQ(s.list.Count(), 5);
    // Row 6 is left unselected, so that inserting it later adds a new entry.
    const TBookmark six = s.At(6);
    struct Case {
        const char* what;
        std::function<void()> action;
        std::string error;
    };
    const Case cases[] = {
        {"delete 5", [&] { s.list.DeleteItem(5); }, "List index out of bounds (5)"},
        {"delete -1", [&] { s.list.DeleteItem(-1); }, "List index out of bounds (-1)"},
        {"insert 6", [&] { s.list.InsertItem(6, six); }, "List index out of bounds (6)"},
        {"insert -1", [&] { s.list.InsertItem(-1, six); }, "List index out of bounds (-1)"},
        {"item 5", [&] { s.list.GetItem(5); }, "List index out of bounds (5)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorOf(c.action), c.error) << c.what;
        EXPECT_EQ(s.list.Count(), 5) << c.what;
    }
    s.list.InsertItem(5, six);  // the end itself is a place to insert
    EXPECT_EQ(s.list.Count(), 6);
}

TEST(BMListEhTest, RefreshDropsRowsDeletedElsewhere) {
    Selection s;
    s.Select({1, 3, 5});
    s.At(3);
    // The list still holds the bookmark of row 3 after this, until Refresh checks its entries
    // against the table.
    s.table->Delete();  // not through the list
    const int changedBefore = s.list.listChanged;
    EXPECT_TRUE(s.list.Refresh());
    EXPECT_EQ(s.list.Count(), 2);
    EXPECT_GT(s.list.listChanged, changedBefore);
    EXPECT_TRUE(s.Selected(1));
    EXPECT_TRUE(s.Selected(5));
    // The result tells whether something was dropped. The first call removed row 3, so a second
    // one finds nothing to do.
    EXPECT_FALSE(s.list.Refresh());
    EXPECT_EQ(s.list.Count(), 2);
}

TEST(BMListEhTest, ClosedLinkRefusesTheCurrentRowAndClearsTheList) {
    Selection s;
    s.Select({1, 2});
    s.list.LinkActive(false);
    EXPECT_EQ(s.list.Count(), 0);
    EXPECT_EQ(ErrorOf([&] { s.list.CurrentRowSelected(); }), "Cannot perform this operation on a closed dataset");
    EXPECT_EQ(ErrorOf([&] { s.list.SetCurrentRowSelected(true); }),
              "Cannot perform this operation on a closed dataset");
    s.list.SelectAll();  // nothing to select through a closed link
    EXPECT_EQ(s.list.Count(), 0);
}

TEST(BMListEhTest, AListWithoutADataSetRefusesWhatNeedsOne) {
    TBMListEh list;
    Integer index = -1;
    EXPECT_FALSE(list.Find(TBookmark{1}, index));  // nothing to compare against
    EXPECT_EQ(index, 0);
    // With one entry in the list, the next Find has something to compare with and needs the
    // dataset, whereas the empty list could answer without it.
    list.AppendItem(TBookmark{1});
    const std::string closed = "Cannot perform this operation on a closed dataset";
    EXPECT_EQ(ErrorOf([&] { list.Find(TBookmark{2}, index); }), closed);
    EXPECT_EQ(ErrorOf([&] { list.Refresh(); }), closed);
    EXPECT_EQ(ErrorOf([&] { list.Delete(); }), closed);
    // The refused Delete must not have emptied the list.
    EXPECT_EQ(list.Count(), 1);
}

TEST(BMListEhTest, DeleteRemovesTheSelectedRecordsAndSelectAllKeepsThePosition) {
    Selection s;
    // Any row other than the first or last will show that SelectAll brings the cursor back.
    s.At(4);
    s.list.SelectAll();
    EXPECT_EQ(s.list.Count(), 6);
    EXPECT_EQ(s.table->FieldByName(u"ID")->AsInteger(), 4);
    s.list.Clear();
    s.Select({2, 5});
    s.list.Delete();
    EXPECT_EQ(s.list.Count(), 0);
    EXPECT_EQ(s.table->RecordCount(), 4);
    String ids;
    for (s.table->First(); !s.table->Eof(); s.table->Next()) ids += s.table->FieldByName(u"ID")->AsString();
    EXPECT_EQ(ids, u"1346");
}

TEST(BMListEhTest, CustomSortOrdersByTheGivenComparison) {
    Selection s;
    s.Select({1, 2, 3, 4, 5, 6});
    // Descending ID: the comparison reads each entry's record.
    auto idOf = [&](TBMListEh* list, Integer i) {
        // Reading an entry's ID moves the table's cursor, so sorting with this comparison moves it
        // as well.
        s.table->GotoBookmark(list->GetItem(i));
        return s.table->FieldByName(u"ID")->AsInteger();
    };
    s.list.CustomSort(s.table,
                      [&](TBMListEh* list, TDataSet*, Integer a, Integer b) { return idOf(list, b) - idOf(list, a); });
    // For IDs 2 and 5 the comparison gives 5 - 2 = 3, a positive number, so 2 goes after 5. Index
    // 0 therefore ends with ID 6 and index 5 with ID 1.
    for (Integer i = 0; i < 6; ++i) EXPECT_EQ(idOf(&s.list, i), 6 - i);
}

TEST(DataLinkEhTest, ForwardsEveryEventAfterItsOwnHandling) {
    Table t;
    TDataSource source(nullptr);
    source.SetDataSet(t.table);
    TDataLinkEh link;
    std::vector<TDataEvent> events;
    link.SetOnDataEvent([&](TDataEvent e, NativeInt) { events.push_back(e); });
    link.SetDataSource(&source);
    EXPECT_TRUE(link.Active());
    t.Add(1, u"a");
    EXPECT_NE(std::find(events.begin(), events.end(), deUpdateState), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), deDataSetChange), events.end());
    // The handler writes to events, which is declared after link and so destroyed before it.
    // Detaching here happens while events still exists.
    link.SetDataSource(nullptr);
}

TEST(DatasetFieldValueListEhTest, DistinctSortedValuesRebuiltAfterChanges) {
    Table t;
    t.Add(1, u"b");
    t.Add(2, u"a");
    t.Add(3, u"b");
    TInterfacePtr<IMemTableDataFieldValueListEh> holder(new TDatasetFieldValueListEh);
    // The setters belong to the class and not to the interface; holder keeps the reference, and
    // list is only another view of the same object.
    auto* list = dynamic_cast<TDatasetFieldValueListEh*>(holder.Get());
    ASSERT_NE(list, nullptr);
    list->SetDataSet(t.table);
    list->SetFieldName(u"NAME");
    auto texts = [&] {
        String all;
        TStrings* values = holder->GetValues();
        for (Integer i = 0; i < values->Count(); ++i) all += values->Strings(i) + u",";
        return all;
    };
    EXPECT_EQ(texts(), u"a,b,");
    EXPECT_TRUE(t.table->Eof());
    // A row added between two readings must show up in the next one, in its sorted place before
    // the letters.
    t.Add(4, u"0");
    EXPECT_EQ(texts(), u"0,a,b,");
    list->SetFieldName(u"ID");
    EXPECT_EQ(texts(), u"1,2,3,4,");
    // An unknown field gives an empty list here, not an error.
    list->SetFieldName(u"NONE");
    EXPECT_EQ(texts(), u"");
    list->SetFieldName(u"NAME");
    // The field name is valid again, so the empty result now comes from the closed table alone.
    t.table->Close();
    EXPECT_EQ(texts(), u"");
}

TEST(FieldsByNamesTest, FieldsInListOrderAndUnknownNamesRefused) {
    Table t;
    TFieldsArrEh fields;
    // The space after the semicolon is not part of the second name.
    GetFieldsArrayByNames(t.table, nullptr, u"NAME; ID", fields);
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0]->FieldName(), u"NAME");
    EXPECT_EQ(fields[1]->FieldName(), u"ID");
    TComponent grid(nullptr);
    grid.SetName(u"Grid1");
    // The component serves to put its name in front of the message. No list is passed to receive
    // the fields.
    EXPECT_EQ(ErrorOf([&] { GetFieldsListByNames(nullptr, t.table, &grid, u"ID;MISSING"); }),
              "Grid1: Field 'MISSING' not found");
}

TEST(FieldsByNamesTest, SetValuesAssignsSeveralFieldsAndNullClearsThem) {
    Table t;
    t.Add(1, u"a");
    t.table->Edit();
    // Values pair with the names by position: 7 goes to ID and "z" to NAME.
    SetDataSetFieldValues(t.table, u"ID;NAME", VarArrayOf({7, u"z"}));
    EXPECT_EQ(t.table->FieldByName(u"ID")->AsInteger(), 7);
    EXPECT_EQ(t.table->FieldByName(u"NAME")->AsString(), u"z");
    // A single Null in place of an array applies to both named fields.
    SetDataSetFieldValues(t.table, u"ID;NAME", Null());
    EXPECT_TRUE(t.table->FieldByName(u"ID")->IsNull());
    EXPECT_TRUE(t.table->FieldByName(u"NAME")->IsNull());
    t.table->Post();
}
