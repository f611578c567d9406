// Object, REF, VARRAY and nested-table columns of a record set on the client-library double:
// their describe through the type cache, the child fields of objects and arrays, the values
// fetched into each record, and the life of those values with the record.
#include "OCIDoubleSupport.h"

#include "dataaccess/oracle/OraObjects.h"

namespace {

using TObjectsConnectionPtr = std::unique_ptr<TOCIConnection, TFreeDeleter>;
using TObjectsRecordSetPtr = std::unique_ptr<TOCIRecordSet, TFreeDeleter>;

constexpr int NamedTypeColumn = 108;
constexpr int RefColumn = 110;

// Holds a session on the double, the record set opened over it and the scripted values. SetUp
// scripts the query's four columns in select order, so OBJ, NODE, ITEMS and PHONES are columns 1
// to 4 when a test calls AddColumnValue, and a column added later becomes the fifth.
class OraRecordSetObjectsTest : public OraClientTest {
protected:
    void SetUp() override {
        OraClientTest::SetUp();
        Connect(10, 2);
        // The scripted query: an object, a REF, a nested table of objects and a VARRAY.
        Double().AddNamedColumn("OBJ", NamedTypeColumn, "SCOTT", "ABC_T");
        Double().AddNamedColumn("NODE", RefColumn, "SCOTT", "NODE_T");
        Double().AddNamedColumn("ITEMS", NamedTypeColumn, "SCOTT", "ABC_TAB");
        Double().AddNamedColumn("PHONES", NamedTypeColumn, "SCOTT", "PHONES_T");
    }
    void TearDown() override {
        Disconnect();
        OraClientTest::TearDown();
    }
    void Connect(int major, int minor) {
        InitDouble(major, minor, 0, 1);
        connection.reset(new TOCIConnection());
        connection->SetUsername(u"SCOTT");
        connection->SetPassword(u"tiger");
        connection->SetServer(u"srv");
        connection->Connect(String());
    }
    // The record set and the scripted values go while the session is still connected, since both
    // were made on it. The check on the connection lets this run again when it is already gone.
    void Disconnect() {
        rs.reset();
        values.clear();
        if (connection) connection->Disconnect();
        connection.reset();
    }
    TOCIDouble& Double() { return TOCIDouble::Instance(); }

    // The server has Rows rows, which the first fetch brings.
    TOCIRecordSet* Open(unsigned rows = 0) {
        // The answer is queued before Open, which triggers the fetch. OCI_NO_DATA together with a
        // row count means the rows and their end arrive in one answer; with 0 rows the query still
        // opens, and its fields can be inspected.
        Double().QueueFetchAnswer(OCI_NO_DATA, rows);
        rs.reset(new TOCIRecordSet());
        rs->SetConnection(connection.get());
        rs->SetSQL(u"SELECT OBJ, NODE, ITEMS, PHONES FROM PEOPLE");
        // Five is more than the three rows a test scripts at most, so a single fetch covers them.
        rs->SetProp(prFetchRows, 5);
        rs->Open();
        return rs.get();
    }
    template <typename T = TOraObject>
    T* Scripted(const String& typeName) {
        auto* type = new TOraType(connection->GetSvcCtx(), typeName);
        auto* value = new T(type);
        // The value keeps its own hold on the type, so the reference from new is given back here.
        type->Release();
        // Stored before AllocObject, so the value has an owner even if the allocation throws.
        values.emplace_back(value);
        value->AllocObject();
        return value;
    }
    // A REF to a kept object whose ID is Id.
    void* RefToNode(Integer Id) {
        void* node = Double().KeepObject("SCOTT.NODE_T");
        void* ref = Double().RefTo(node);
        auto* type = new TOraType(connection->GetSvcCtx(), u"NODE_T");
        auto* pinned = new TOraRef(type);
        type->Release();
        values.emplace_back(pinned);
        // The helper's own TOraRef takes a second REF to the same node, and the first is returned
        // for the script. Pinning reaches the kept object itself, so the ID written here is what a
        // fetched REF reads later.
        pinned->SetOCIRef(static_cast<pOCIRef>(Double().RefTo(node)));
        pinned->Pin();
        pinned->SetAttrAsInteger(u"ID", Id);
        return ref;
    }
    Variant Value(const String& name, void* buf) {
        Variant v;
        rs->GetFieldAsVariant(rs->FieldByName(name)->FieldNo(), buf, v);
        return v;
    }
    // For an object, REF or collection the record stores a pointer at the field's offset, and this
    // copies that pointer out. The value still belongs to the record: callers must not free it. T
    // is not checked, so it has to match the column's kind.
    template <typename T>
    T* ValueAt(const String& name, void* buf) {
        T* value;
        std::memcpy(&value, static_cast<Byte*>(buf) + rs->FieldByName(name)->Offset(), sizeof value);
        return value;
    }

    // Declared before the record set and the values so that it is destroyed after them, even if
    // Disconnect has not run.
    TObjectsConnectionPtr connection;
    TObjectsRecordSetPtr rs;
    std::vector<TValuePtr<TOraObject>> values;
};

// Describing needs no rows, so the query opens empty. Attributes are found by a dotted name and
// array elements by a bracketed index counted from 0.
TEST_F(OraRecordSetObjectsTest, NamedColumnsAreDescribedWithTheirTypesAndChildFields) {
    TOCIRecordSet* r = Open();
    struct Case {
        const char16_t* name;
        Word type;
        const char16_t* parent;
    } cases[] = {
        {u"OBJ", dcObject, nullptr},       {u"OBJ.A", dcFloat, u"OBJ"},       {u"OBJ.B", dcAnsiString, u"OBJ"},
        {u"OBJ.C", dcDateTime, u"OBJ"},    {u"NODE", dcReference, nullptr},   {u"ITEMS", dcTable, nullptr},
        {u"PHONES", dcArray, nullptr},     {u"PHONES[0]", dcAnsiString, u"PHONES"},
        {u"PHONES[4]", dcAnsiString, u"PHONES"},
    };
    for (const Case& k : cases) {
        TFieldDesc* field = r->FindField(k.name);
        ASSERT_NE(field, nullptr) << StringToUtf8(String(k.name));
        EXPECT_EQ(field->DataType(), k.type) << StringToUtf8(String(k.name));
        if (!k.parent) {
            EXPECT_FALSE(field->HasParent()) << StringToUtf8(String(k.name));
            // The record keeps just a pointer for such a column, however large the type behind it.
            EXPECT_EQ(field->Size(), sizeof(void*)) << StringToUtf8(String(k.name));
            ASSERT_NE(field->ObjectType(), nullptr) << StringToUtf8(String(k.name));
        } else {
            ASSERT_TRUE(field->HasParent()) << StringToUtf8(String(k.name));
            EXPECT_EQ(field->ParentField()->Name(), String(k.parent)) << StringToUtf8(String(k.name));
        }
    }
    // A VARRAY of five shows five elements; the top-level columns keep their order.
    EXPECT_EQ(r->FindField(u"PHONES[5]"), nullptr);
    // Child fields are numbered in between the columns, so a field number is not the position in
    // the select list. That is why the tests look field numbers up by name, while AddColumnValue
    // takes the select position.
    EXPECT_EQ(r->FieldByName(u"NODE")->FieldNo(), r->FieldByName(u"OBJ.C")->FieldNo() + 1);
    Variant hasObjects;
    ASSERT_TRUE(r->GetProp(prHasObjectFields, hasObjects));
    EXPECT_TRUE(hasObjects.AsBoolean());
}

TEST_F(OraRecordSetObjectsTest, UnknownTypesAndOldClientsForXmlAreRefused) {
    struct Case {
        int major, minor;
        const char* schema;
        const char* type;
        const char16_t* message;  // a part of it
    } cases[] = {
        {9, 0, "SYS", "XMLTYPE", u"Data type is not supported"},
        {10, 2, "SCOTT", "NO_SUCH_T", u"ORA-04043"},
    };
    for (const Case& k : cases) {
        // Each case needs its own client version, so the session from SetUp is closed and the
        // library released before the double is set up again.
        Disconnect();
        TOCIDouble::Instance().Reset();
        FreeOCILibrary();
        Connect(k.major, k.minor);
        Double().AddNamedColumn("DOC", NamedTypeColumn, k.schema, k.type);
        // If Open does not throw, the message stays empty, the search below finds nothing and the
        // case fails.
        String message;
        try {
            Open();
        } catch (const Exception& e) {
            message = e.Message();
        }
        EXPECT_NE(message.find(k.message), String::npos) << k.type << ": " << StringToUtf8(message);
    }
}

TEST_F(OraRecordSetObjectsTest, XmlColumnsReadTheirText) {
    Double().AddNamedColumn("DOC", NamedTypeColumn, "SYS", "XMLTYPE");
    auto* type = new TOraType(connection->GetSvcCtx(), u"SYS.XMLTYPE");
    // Built by hand because the text is set before AllocObject, whereas Scripted allocates at
    // once.
    auto* doc = new TOraXML(type);
    type->Release();
    values.emplace_back(doc);
    doc->SetAsString(u"<a>1</a>");
    doc->AllocObject();
    Double().AddColumnValue(5, doc->Instance());
    // Counted after scripting and before the fetch, so the scripted document is in both counts and
    // a difference at the end comes from what the record set made.
    const int before = Double().LiveObjects();
    // Two rows but one scripted DOC value: the second row reads as null.
    TOCIRecordSet* r = Open(2);
    ASSERT_EQ(r->RecordCount(), 2);
    EXPECT_EQ(r->FieldByName(u"DOC")->DataType(), dcOraXML);
    void* buf = nullptr;
    r->AllocRecBuf(buf);
    r->SetToBegin();
    r->GetNextRecord(buf);
    const Word field = r->FieldByName(u"DOC")->FieldNo();
    EXPECT_FALSE(r->GetNull(field, buf));
    EXPECT_EQ(ValueAt<TOraXML>(u"DOC", buf)->AsString(), u"<a>1</a>");
    r->GetNextRecord(buf);
    EXPECT_TRUE(r->GetNull(field, buf));
    r->FreeRecBuf(buf);
    r->Close();
    EXPECT_EQ(Double().LiveObjects(), before);
}

TEST_F(OraRecordSetObjectsTest, FetchedRowsHoldTheirObjectsReferencesAndCollections) {
    TOraObject* first = Scripted(u"ABC_T");
    first->SetAttrAsInteger(u"A", 7);
    first->SetAttrAsAnsiString(u"B", "seven");
    auto* items = Scripted<TOraNestTable>(u"ABC_TAB");
    for (int k = 0; k < 3; ++k) items->ItemAsObject(k)->SetAttrAsInteger(u"A", 100 + k);
    // Deleting leaves a gap and does not renumber: of items 0, 1 and 2 the size becomes 2, and
    // index 2 still holds 102.
    items->DeleteItem(1);
    auto* phones = Scripted<TOraArray>(u"PHONES_T");
    phones->SetItemAsAnsiString(0, "555-1");
    phones->SetItemAsAnsiString(1, "555-2");
    TOraObject* third = Scripted(u"ABC_T");
    third->SetAttrAsAnsiString(u"B", "three");
    // Row 2 is null in every column; row 3's REF names no object.
    Double().AddColumnValue(1, first->Instance());
    Double().AddColumnValue(1, nullptr);
    Double().AddColumnValue(1, third->Instance());
    Double().AddColumnValue(2, RefToNode(8));
    Double().AddColumnValue(2, nullptr);
    Double().AddColumnValue(2, Double().RefTo(nullptr));
    Double().AddColumnValue(3, items->Instance());
    Double().AddColumnValue(4, phones->Instance());

    TOCIRecordSet* r = Open(3);
    ASSERT_EQ(r->RecordCount(), 3) << Double().CallLog();
    void* buf = nullptr;
    r->AllocRecBuf(buf);
    // A failed ASSERT returns from the test early, and this still frees the buffer while the
    // record set exists.
    auto release = Finally([&] { r->FreeRecBuf(buf); });
    r->SetToBegin();

    r->GetNextRecord(buf);
    EXPECT_FALSE(r->GetNull(r->FieldByName(u"OBJ")->FieldNo(), buf));
    EXPECT_EQ(Value(u"OBJ.A", buf).AsInteger(), 7);
    EXPECT_EQ(Value(u"OBJ.B", buf).AsString(), u"seven");
    EXPECT_TRUE(VarIsNull(Value(u"OBJ.C", buf)));
    auto* node = ValueAt<TOraRef>(u"NODE", buf);
    EXPECT_FALSE(r->GetNull(r->FieldByName(u"NODE")->FieldNo(), buf));
    EXPECT_EQ(node->AttrAsInteger(u"ID"), 8);  // pinned with the row
    auto* table = ValueAt<TOraNestTable>(u"ITEMS", buf);
    EXPECT_EQ(table->Size(), 2);
    EXPECT_EQ(table->ItemAsObject(2)->AttrAsInteger(u"A"), 102);
    EXPECT_EQ(Value(u"PHONES[1]", buf).AsString(), u"555-2");
    // Two numbers were set in a VARRAY of up to five, so the field for index 2 exists but its
    // value is null.
    EXPECT_TRUE(VarIsNull(Value(u"PHONES[2]", buf)));

    r->GetNextRecord(buf);
    for (const char16_t* name : {u"OBJ", u"NODE", u"ITEMS", u"PHONES"})
        EXPECT_TRUE(r->GetNull(r->FieldByName(name)->FieldNo(), buf)) << StringToUtf8(String(name));
    // An attribute of a null object reads as null too.
    EXPECT_TRUE(VarIsNull(Value(u"OBJ.B", buf)));

    r->GetNextRecord(buf);
    EXPECT_EQ(Value(u"OBJ.B", buf).AsString(), u"three");
    EXPECT_TRUE(VarIsNull(Value(u"OBJ.A", buf)));
    // This row did get a REF, but one that names no object counts as null.
    EXPECT_TRUE(r->GetNull(r->FieldByName(u"NODE")->FieldNo(), buf));
}

TEST_F(OraRecordSetObjectsTest, ANestedTableColumnOpensAsATableData) {
    auto* items = Scripted<TOraNestTable>(u"ABC_TAB");
    for (int k = 0; k < 3; ++k) items->ItemAsObject(k)->SetAttrAsInteger(u"A", 10 * k);
    // Leaves 10 and 20 at indexes 1 and 2, so the walk below must step over the gap at the start.
    items->DeleteItem(0);
    Double().AddColumnValue(3, items->Instance());
    TOCIRecordSet* r = Open(1);
    ASSERT_EQ(r->RecordCount(), 1);
    void* buf = nullptr;
    r->AllocRecBuf(buf);
    auto release = Finally([&] { r->FreeRecBuf(buf); });
    r->SetToBegin();
    r->GetNextRecord(buf);
    TTableData data;
    // The table data works on the record's own nested table. Being declared after the release
    // guard, it is destroyed before the buffer is freed.
    data.SetTable(ValueAt<TOraNestTable>(u"ITEMS", buf));
    data.Open();
    std::vector<Integer> seen;
    void* row = nullptr;
    data.AllocRecBuf(row);
    for (data.GetNextRecord(row); !data.Eof(); data.GetNextRecord(row)) {
        Variant a;
        data.GetFieldAsVariant(data.FieldByName(u"A")->FieldNo(), row, a);
        seen.push_back(a.AsInteger());
    }
    data.FreeRecBuf(row);
    data.Close();
    EXPECT_EQ(seen, (std::vector<Integer>{10, 20}));
}

TEST_F(OraRecordSetObjectsTest, RecordsCopyTheirValuesAndNullsAreWrittenThrough) {
    TOraObject* first = Scripted(u"ABC_T");
    first->SetAttrAsInteger(u"A", 1);
    Double().AddColumnValue(1, first->Instance());
    Double().AddColumnValue(2, RefToNode(4));
    const int before = Double().LiveObjects();
    TOCIRecordSet* r = Open(1);
    void* buf = nullptr;
    void* copy = nullptr;
    r->AllocRecBuf(buf);
    r->AllocRecBuf(copy);
    auto release = Finally([&] {
        r->FreeRecBuf(copy);
        r->FreeRecBuf(buf);
    });
    r->SetToBegin();
    r->GetNextRecord(buf);
    // The second buffer was not filled by a fetch, so its value objects must be made before
    // anything can be copied into them.
    r->CreateComplexFields(copy, true);
    r->CopyComplexFields(buf, copy, false);
    // Twice: what the first copy made is given back, not dropped.
    r->CopyComplexFields(buf, copy, false);
    auto* ref = ValueAt<TOraRef>(u"NODE", copy);
    EXPECT_NE(ref->OCIRef(), ValueAt<TOraRef>(u"NODE", buf)->OCIRef());
    // The copied REF is a different handle to the same node, and is pinned here before its
    // attribute is read.
    ref->Pin();
    EXPECT_EQ(ref->AttrAsInteger(u"ID"), 4);
    // The copy is a value of its own: changing the source leaves it.
    ValueAt<TOraObject>(u"OBJ", buf)->SetAttrAsInteger(u"A", 2);
    EXPECT_EQ(ValueAt<TOraObject>(u"OBJ", copy)->AttrAsInteger(u"A"), 1);
    EXPECT_NE(ValueAt<TOraObject>(u"OBJ", copy)->Instance(), ValueAt<TOraObject>(u"OBJ", buf)->Instance());
    const Word obj = r->FieldByName(u"OBJ")->FieldNo();
    r->SetNull(obj, copy, true);
    EXPECT_TRUE(r->GetNull(obj, copy));
    EXPECT_TRUE(ValueAt<TOraObject>(u"OBJ", copy)->IsNull());
    // Frees the value objects made for the copy. The guard frees the two buffers themselves later,
    // after the live count has been compared.
    r->FreeComplexFields(copy, true);
    r->Close();
    EXPECT_EQ(Double().LiveObjects(), before);
}

TEST_F(OraRecordSetObjectsTest, DisconnectedModeMakesObjectFieldsReadOnlyAndNeedsASession) {
    connection->SetProp(prDisconnectedMode, true);
    TOCIRecordSet* r = Open();
    for (const char16_t* name : {u"OBJ", u"NODE", u"ITEMS", u"PHONES"})
        EXPECT_TRUE(r->FieldByName(name)->ReadOnly()) << StringToUtf8(String(name));
    // The record set stays open without its session. Allocating a plain buffer still works;
    // creating the value objects in it is what gets refused.
    connection->Disconnect();
    void* buf = nullptr;
    r->AllocRecBuf(buf);
    String message;
    try {
        r->CreateComplexFields(buf, true);
    } catch (const Exception& e) {
        message = e.Message();
    }
    r->FreeRecBuf(buf);
    EXPECT_EQ(message, u"Unsupported Disconnected mode type");
}

TEST_F(OraRecordSetObjectsTest, ClosingFreesEveryInstanceTheRowsHeld) {
    TOraObject* first = Scripted(u"ABC_T");
    first->SetAttrAsInteger(u"A", 1);
    auto* items = Scripted<TOraNestTable>(u"ABC_TAB");
    items->ItemAsObject(0)->SetAttrAsInteger(u"A", 3);
    for (int row = 0; row < 3; ++row) {
        Double().AddColumnValue(1, first->Instance());
        Double().AddColumnValue(3, items->Instance());
    }
    const int before = Double().LiveObjects();
    TOCIRecordSet* r = Open(3);
    ASSERT_EQ(r->RecordCount(), 3);
    // Shows that the rows hold instances beyond the scripted ones. Without it the equal count
    // after Close would also pass if the fetch had made nothing.
    EXPECT_GT(Double().LiveObjects(), before);
    r->Close();
    EXPECT_EQ(Double().LiveObjects(), before);
}

}  // namespace
