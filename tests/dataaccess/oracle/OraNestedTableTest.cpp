// The nested-table dataset on the client-library double: as the detail of a query's
// nested-table and REF columns, following the query's current record and marking it changed,
// and standalone over a collection the test builds.
#include "OCIDoubleSupport.h"

#include "dataaccess/oracle/OraDataSet.h"
#include "dataaccess/oracle/OraNestedTable.h"
#include "dataaccess/oracle/OraSession.h"

namespace {

using TNestedSessionPtr = std::unique_ptr<TOraSession, TFreeDeleter>;
using TNestedQueryPtr = std::unique_ptr<TOraQuery, TFreeDeleter>;
using TNestedTablePtr = std::unique_ptr<TOraNestedTable, TFreeDeleter>;

constexpr int NestedNamedColumn = 108;
constexpr int NestedRefColumn = 110;

class OraNestedTableTest : public OraClientTest {
protected:
    void SetUp() override {
        OraClientTest::SetUp();
        InitDouble(10, 2, 0, 1);
        session.reset(NewDoubleSession<TOraSession>());
        session->Connect();
        // Each person: a number, the items (a nested table of ABC_T), the node a REF names and
        // an object.
        Double().AddColumn("ID", 2, 22, 4, 0, 0, 1, 0, 0);
        Double().AddNamedColumn("ITEMS", NestedNamedColumn, "SCOTT", "ABC_TAB");
        Double().AddNamedColumn("NODE", NestedRefColumn, "SCOTT", "NODE_T");
        Double().AddNamedColumn("OBJ", NestedNamedColumn, "SCOTT", "ABC_T");
        parent.reset(new TOraQuery(nullptr));
        parent->SetSession(session.get());
        parent->SQL()->SetText(u"SELECT ID, ITEMS, NODE, OBJ FROM PEOPLE");
        parent->SetObjectView(true);
        parent->SetLocalUpdate(true);
        nested.reset(new TOraNestedTable(nullptr));
    }
    void TearDown() override {
        nested.reset();
        parent.reset();
        values.clear();
        session.reset();
        OraClientTest::TearDown();
    }
    TOCIDouble& Double() { return TOCIDouble::Instance(); }

    template <typename T = TOraObject>
    T* Scripted(const String& typeName) {
        auto* type = new TOraType(session->OCIConnection()->GetSvcCtx(), typeName);
        auto* value = new T(type);
        type->Release();
        values.emplace_back(value);
        value->AllocObject();
        return value;
    }
    // Items whose A attributes are the given numbers.
    TOraNestTable* Items(std::initializer_list<Integer> as) {
        auto* items = Scripted<TOraNestTable>(u"ABC_TAB");
        Integer k = 0;
        for (Integer a : as) items->ItemAsObject(k++)->SetAttrAsInteger(u"A", a);
        return items;
    }
    // A REF to a kept node whose ID is Id.
    void* NodeRef(Integer id) {
        void* node = Double().KeepObject("SCOTT.NODE_T");
        auto* type = new TOraType(session->OCIConnection()->GetSvcCtx(), u"NODE_T");
        auto* pinned = new TOraRef(type);
        type->Release();
        values.emplace_back(pinned);
        pinned->SetOCIRef(static_cast<pOCIRef>(Double().RefTo(node)));
        pinned->Pin();
        pinned->SetAttrAsInteger(u"ID", id);
        return Double().RefTo(node);
    }
    // Two people: the first with items 1 and 2, the second with item 10.
    void OpenParent() {
        Double().AddColumnValue(2, Items({1, 2})->Instance());
        Double().AddColumnValue(2, Items({10})->Instance());
        Double().AddColumnValue(3, NodeRef(7));
        Double().AddColumnValue(3, NodeRef(8));
        Double().QueueFetchAnswer(OCI_NO_DATA, 2);
        parent->Open();
    }
    std::vector<Integer> NestedAs() {
        std::vector<Integer> as;
        for (nested->First(); !nested->Eof(); nested->Next()) as.push_back(nested->FieldByName(u"A")->AsInteger());
        return as;
    }
    TOraDataSetField* ItemsField() { return static_cast<TOraDataSetField*>(parent->FieldByName(u"ITEMS")); }

    TNestedSessionPtr session;
    TNestedQueryPtr parent;
    TNestedTablePtr nested;
    std::vector<TValuePtr<TOraObject>> values;
};

TEST_F(OraNestedTableTest, FollowsTheParentsCurrentRecord) {
    OpenParent();
    ASSERT_NE(dynamic_cast<TOraDataSetField*>(parent->FieldByName(u"ITEMS")), nullptr);
    nested->SetDataSetField(ItemsField());
    nested->Open();
    EXPECT_EQ(nested->ParentOraDataSet(), parent.get());
    EXPECT_EQ(ItemsField()->NestedDataSet(), nested.get());
    EXPECT_EQ(NestedAs(), (std::vector<Integer>{1, 2}));
    // The element object is left out: its attributes are the fields, numbered after it.
    EXPECT_EQ(nested->FindField(u"ITEMS"), nullptr);
    EXPECT_EQ(nested->FieldByName(u"A")->FieldNo(), 2);
    EXPECT_EQ(nested->FieldByName(u"B")->FieldNo(), 3);
    parent->Next();
    EXPECT_EQ(NestedAs(), (std::vector<Integer>{10}));
    parent->First();
    EXPECT_EQ(NestedAs(), (std::vector<Integer>{1, 2}));
    // Closing the detail gives the collection back to the record.
    nested->Close();
    EXPECT_EQ(nested->Table(), nullptr);
}

TEST_F(OraNestedTableTest, OpeningOverAnInactiveParentReadsItsFirstRecord) {
    auto* items = new TOraDataSetField(parent.get());
    items->SetFieldName(u"ITEMS");
    items->SetDataSet(parent.get());
    nested->SetDataSetField(items);
    Double().AddColumnValue(2, Items({4, 5, 6})->Instance());
    Double().AddColumnValue(2, Items({9})->Instance());
    Double().QueueFetchAnswer(OCI_NO_DATA, 2);
    ASSERT_FALSE(parent->Active());
    nested->Open();
    EXPECT_TRUE(parent->Active());
    EXPECT_EQ(NestedAs(), (std::vector<Integer>{4, 5, 6}));
}

// A persistent field stays when its dataset closes; the change mark of the closed records
// must not carry over to the next open.
TEST_F(OraNestedTableTest, ClosingTheParentClearsAPersistentFieldsChangeMark) {
    auto* items = new TOraDataSetField(parent.get());
    items->SetFieldName(u"ITEMS");
    items->SetDataSet(parent.get());
    nested->SetDataSetField(items);
    Double().AddColumnValue(2, Items({4, 5})->Instance());
    Double().QueueFetchAnswer(OCI_NO_DATA, 1);
    nested->Open();
    nested->Delete();
    ASSERT_TRUE(items->Modified());
    parent->Cancel();
    parent->Close();
    EXPECT_FALSE(items->Modified());
}

// The detail closes with its parent, whose records held what it showed; it opens again over
// the parent's first record when asked.
TEST_F(OraNestedTableTest, ClosingTheParentClosesTheDetail) {
    for (bool persistent : {false, true}) {
        SCOPED_TRACE(persistent ? "persistent field" : "default field");
        TNestedQueryPtr master(new TOraQuery(nullptr));
        master->SetSession(session.get());
        master->SQL()->SetText(u"SELECT ID, ITEMS, NODE, OBJ FROM PEOPLE");
        master->SetObjectView(true);
        TOraDataSetField* items = nullptr;
        if (persistent) {
            items = new TOraDataSetField(master.get());
            items->SetFieldName(u"ITEMS");
            items->SetDataSet(master.get());
        }
        Double().AddColumnValue(2, Items({4, 5})->Instance());
        Double().QueueFetchAnswer(OCI_NO_DATA, 1);
        master->Open();
        if (!persistent) items = static_cast<TOraDataSetField*>(master->FieldByName(u"ITEMS"));
        TNestedTablePtr detail(new TOraNestedTable(nullptr));
        detail->SetDataSetField(items);
        detail->Open();
        ASSERT_EQ(detail->RecordCount(), 2);
        master->Close();
        EXPECT_FALSE(detail->Active());
        EXPECT_EQ(detail->Table(), nullptr);
        if (!persistent) continue;
        Double().QueueFetchAnswer(OCI_NO_DATA, 1);
        detail->Open();
        EXPECT_TRUE(master->Active());
        EXPECT_EQ(detail->RecordCount(), 2);
    }
}

// The object values of a query report on their session's error handle, and so do the values
// read out of them: the process-wide one, whose record may be another thread's, is left as it
// was.
TEST_F(OraNestedTableTest, ValuesOfAQueryReportOnTheirSessionsErrorHandle) {
    OpenParent();
    Double().SetHandleError(GlobalOCIError, 1, u"ORA-00001: another thread's error");
    TOraNestTable* items = parent->GetTable(u"ITEMS");
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->OCIError(), session->OCIConnection()->OCIError());
    EXPECT_THROW(items->DeleteItem(7), Exception);
    TOraObject* element = items->ItemAsObject(0);
    EXPECT_EQ(element->OCIError(), session->OCIConnection()->OCIError());
    nested->SetDataSetField(ItemsField());
    nested->Open();
    EXPECT_EQ(NestedAs(), (std::vector<Integer>{1, 2}));
    sb4 code = 0;
    OraText text[200] = {};
    OCIErrorGet(GlobalOCIError, 1, nullptr, &code, text, sizeof text, OCI_HTYPE_ERROR);
    EXPECT_EQ(code, 1);
}

TEST_F(OraNestedTableTest, OpeningNeedsAFieldOrAnObjectAndTheFieldMustBeACollectionOrARef) {
    try {
        nested->Open();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), u"Missing DataSetField property");
    }
    OpenParent();
    ASSERT_NE(dynamic_cast<TObjectField*>(parent->FieldByName(u"OBJ")), nullptr);
    nested->SetDataSetField(static_cast<TObjectField*>(parent->FieldByName(u"OBJ")));
    try {
        nested->Open();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), u"Field type should be Object");
    }
    EXPECT_FALSE(nested->Active());
}

TEST_F(OraNestedTableTest, PostingANestedRowPutsTheParentInEditAndMarksItsRecordAndField) {
    OpenParent();
    nested->SetDataSetField(ItemsField());
    nested->Open();
    ASSERT_TRUE(nested->CanModify());
    EXPECT_FALSE(ItemsField()->Modified());
    nested->Edit();
    nested->FieldByName(u"A")->SetAsInteger(5);
    EXPECT_EQ(parent->State(), dsBrowse);
    nested->Post();
    EXPECT_EQ(parent->State(), dsEdit);
    EXPECT_TRUE(parent->Modified());
    EXPECT_TRUE(ItemsField()->Modified());
    EXPECT_FALSE(nested->Table()->IsNull());
    EXPECT_EQ(nested->Table()->ItemAsObject(0)->AttrAsInteger(u"A"), 5);
    // The parent's post keeps the changed collection with its record.
    parent->Post();
    EXPECT_EQ(NestedAs(), (std::vector<Integer>{5, 2}));
    // The detail goes with its parent's fields.
    parent->Close();
    EXPECT_FALSE(nested->Active());
}

TEST_F(OraNestedTableTest, DeletingANestedRowMarksTheParentFirstAndCancellingTheParentRestoresTheRows) {
    OpenParent();
    nested->SetDataSetField(ItemsField());
    nested->Open();
    nested->Delete();
    EXPECT_EQ(parent->State(), dsEdit);
    EXPECT_TRUE(ItemsField()->Modified());
    EXPECT_EQ(NestedAs(), (std::vector<Integer>{2}));
    parent->Cancel();
    EXPECT_EQ(NestedAs(), (std::vector<Integer>{1, 2}));
}

TEST_F(OraNestedTableTest, AnInsertIntoTheCollectionOfAnInsertingParentPostsTheParentFirst) {
    OpenParent();
    nested->SetDataSetField(ItemsField());
    nested->Open();
    parent->Append();
    parent->FieldByName(u"ID")->SetAsInteger(3);
    ASSERT_EQ(parent->State(), dsInsert);
    nested->Append();
    EXPECT_EQ(parent->State(), dsBrowse);
    EXPECT_EQ(parent->RecordCount(), 3);
    nested->FieldByName(u"A")->SetAsInteger(30);
    nested->Post();
    EXPECT_EQ(NestedAs(), (std::vector<Integer>{30}));
    EXPECT_EQ(parent->FieldByName(u"ID")->AsInteger(), 3);
}

TEST_F(OraNestedTableTest, ARefDetailShowsTheObjectAndCannotBeModified) {
    OpenParent();
    auto* node = dynamic_cast<TOraReferenceField*>(parent->FieldByName(u"NODE"));
    ASSERT_NE(node, nullptr);
    nested->SetDataSetField(node);
    nested->Open();
    ASSERT_NE(nested->Ref(), nullptr);
    EXPECT_EQ(nested->Table(), nullptr);
    EXPECT_FALSE(nested->CanModify());
    EXPECT_FALSE(nested->IsEmpty());
    EXPECT_EQ(nested->FieldByName(u"ID")->AsInteger(), 7);
    parent->Next();
    EXPECT_EQ(nested->FieldByName(u"ID")->AsInteger(), 8);
}

TEST_F(OraNestedTableTest, StandaloneOverACollectionThatChanges) {
    TOraNestTable* items = Items({1, 2, 3});
    nested->SetTable(items);
    EXPECT_TRUE(nested->CanModify());
    nested->Open();
    EXPECT_EQ(NestedAs(), (std::vector<Integer>{1, 2, 3}));
    // The same collection again, changed meanwhile, is read again.
    items->DeleteItem(1);
    nested->SetTable(items);
    EXPECT_EQ(NestedAs(), (std::vector<Integer>{1, 3}));
    // Another collection reopens over it.
    nested->SetTable(Items({8}));
    EXPECT_TRUE(nested->Active());
    EXPECT_EQ(NestedAs(), (std::vector<Integer>{8}));
    // Rows appended standalone become elements of the collection.
    nested->Append();
    nested->FieldByName(u"A")->SetAsInteger(9);
    nested->Post();
    EXPECT_EQ(nested->Table()->Size(), 2);
    try {
        nested->GetObject(u"A");
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), u"Field type should be Object");
    }
    // A standalone REF is read-only; a nil one closes the dataset.
    auto* type = new TOraType(session->OCIConnection()->GetSvcCtx(), u"NODE_T");
    TValuePtr<TOraRef> ref(new TOraRef(type));
    type->Release();
    ref->SetOCIRef(static_cast<pOCIRef>(NodeRef(4)));
    ref->Pin();
    nested->SetRef(ref.get());
    EXPECT_EQ(nested->Table(), nullptr);
    EXPECT_FALSE(nested->CanModify());
    nested->Open();
    EXPECT_EQ(nested->FieldByName(u"ID")->AsInteger(), 4);
    nested->SetRef(nullptr);
    EXPECT_FALSE(nested->Active());
}

TEST_F(OraNestedTableTest, AScalarCollectionShowsItsElementAsTheFirstField) {
    TOraNestTable* names = Scripted<TOraNestTable>(u"NAME_TAB");
    names->SetItemAsAnsiString(0, "ann");
    names->SetItemAsAnsiString(1, "bob");
    nested->SetTable(names);
    nested->Open();
    ASSERT_EQ(nested->FieldCount(), 1);
    EXPECT_EQ(nested->Fields()->Fields(0)->FieldNo(), 1);
    EXPECT_EQ(nested->RecordCount(), 2);
    nested->Last();
    EXPECT_EQ(nested->Fields()->Fields(0)->AsString(), u"bob");
}

}  // namespace

namespace {

// The parent and its fields go first: the detail closes and forgets the field.
TEST_F(OraNestedTableTest, ADetailOutlivesItsParent) {
    OpenParent();
    nested->SetDataSetField(ItemsField());
    nested->Open();
    parent.reset();
    EXPECT_FALSE(nested->Active());
    EXPECT_EQ(nested->DataSetField(), nullptr);
    EXPECT_EQ(nested->ParentOraDataSet(), nullptr);
    try {
        nested->Open();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), u"Missing DataSetField property");
    }
}

}  // namespace

namespace {

// A REF column shows its kind, or, with the unit-wide switch on, the REF's hexadecimal text
// (empty for a null one).
TEST_F(OraNestedTableTest, ReferenceFieldsShowTheirKindOrTheirHexText) {
    Double().AddColumnValue(3, NodeRef(7));
    Double().AddColumnValue(3, nullptr);
    Double().QueueFetchAnswer(OCI_NO_DATA, 2);
    parent->Open();
    auto* node = dynamic_cast<TOraReferenceField*>(parent->FieldByName(u"NODE"));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->AsString(), u"(REFERENCE)");
    const String hex = parent->GetRef(u"NODE")->AsHex();
    EXPECT_FALSE(hex.empty());
    RefAsHex = true;
    auto restore = Finally([] { RefAsHex = false; });
    EXPECT_EQ(node->AsString(), hex);
    parent->Next();
    EXPECT_TRUE(node->IsNull());
    EXPECT_EQ(node->AsString(), u"");
    RefAsHex = false;
    EXPECT_EQ(node->AsString(), u"(Reference)");
}

}  // namespace
