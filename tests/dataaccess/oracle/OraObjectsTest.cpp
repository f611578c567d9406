// Named types and object values on the client-library double's object cache: type layouts
// read against the double's own, the type cache and its clearing, attributes by path,
// references, XML values, arrays and nested tables.
#include "OCIDoubleSupport.h"

#include "dataaccess/core/CLRClasses.h"
#include "dataaccess/oracle/OraError.h"
#include "dataaccess/oracle/OraObjects.h"
#include "platform/rtl/DateTime.h"

#include <cstring>

namespace {

using TObjectConnectionPtr = std::unique_ptr<TOCIConnection, TFreeDeleter>;

// Runs the callable and hands back the message of the Exception it throws. A call that does not
// throw gives "(no error)", so a comparison with an expected message fails with readable text;
// exceptions of other kinds pass through to the test framework.
template <typename F>
String ObjectErrorText(F f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return u"(no error)";
}

// Gives a test a session on the double plus two lists that own the types and values the test
// makes. Helpers return plain pointers borrowed from those lists, so a pointer is good until its
// list is cleared or Close runs.
class OraObjectsTest : public OraClientTest {
protected:
    // The base fixture has to be set up before the double is initialised. Client 10.2 is the
    // default; a test that needs another one calls Close and then Open itself.
    void SetUp() override {
        OraClientTest::SetUp();
        Open(10, 2);
    }
    // Loads the double as client major.minor.0.patch and connects a fresh session as SCOTT, which
    // is why unqualified type names in the tests resolve to that schema.
    void Open(int major, int minor, int patch = 1) {
        InitDouble(major, minor, 0, patch);
        connection.reset(new TOCIConnection());
        connection->SetUsername(u"SCOTT");
        connection->SetPassword(u"tiger");
        connection->SetServer(u"srv");
        connection->Connect(String());
        svc = connection->GetSvcCtx();
        // Connecting makes client calls of its own. Clearing the log here lets a test count calls
        // from its own first line.
        Cache().ClearCallLog();
    }
    void TearDown() override {
        // The session and the library go before the base fixture is torn down, the reverse of
        // SetUp.
        Close();
        OraClientTest::TearDown();
    }
    // Values and types go before the session they belong to; the client is unloaded.
    void Close() {
        // A value holds a reference on its type and an instance in the session's object cache, so
        // values are released first, then types, and the session is disconnected last.
        values.clear();
        types.clear();
        if (connection) connection->Disconnect();
        connection.reset();
        // The double's state is reset while the library is still loaded; a later Open starts from
        // an empty object cache.
        TOCIDouble::Instance().Reset();
        FreeOCILibrary();
    }
    TOCIDouble& Cache() { return TOCIDouble::Instance(); }

    // Makes a new type object on each call, even for a name used before, and keeps it in the list.
    // A constructor that throws adds nothing to the list.
    TOraType* Type(const String& name) {
        types.emplace_back(new TOraType(svc, name));
        return types.back().get();
    }
    // Builds a value of class T over a type made for it, without an instance in the object cache.
    // If T refuses the type, the exception leaves the type in its list and adds no value.
    template <typename T = TOraObject>
    T* Value(const String& typeName) {
        auto* value = new T(Type(typeName));
        values.emplace_back(value);
        return value;
    }
    // Like Value, but with an instance. The value is already in the list when AllocObject runs, so
    // it is still released at the end if the allocation throws.
    template <typename T = TOraObject>
    T* Allocated(const String& typeName) {
        T* value = Value<T>(typeName);
        value->AllocObject();
        return value;
    }
    // Reads a text attribute through the generic access, which hands out a buffer the caller must
    // free. A null attribute gives no buffer and comes back as "(null)". The bytes are read as a
    // zero-terminated string, so the path has to name a text attribute.
    String Text(TOraObject* value, const String& path) {
        Pointer buffer = nullptr;
        bool blank = false, native = true;
        value->GetAttributeValue(path, buffer, blank, native);
        if (!buffer) return u"(null)";
        const String text = AnsiToString(static_cast<const char*>(buffer));
        Marshal::FreeHGlobal(buffer);
        return text;
    }

    TObjectConnectionPtr connection;
    // Borrowed from the connection and not released here. It is stale between Close and the next
    // Open.
    pOCISvcCtx svc = nullptr;
    std::vector<TValuePtr<TOraType>> types;
    // Declared after the types, so that plain member destruction would also release values before
    // the types they refer to.
    std::vector<TValuePtr<TOraObject>> values;
};

// --- types -----------------------------------------------------------------------------------------

TEST_F(OraObjectsTest, PointerHeldAttributesTakeEightBytesOnEightByteBoundaries) {
    TOraType* abc = Type(u"scott.abc_t");
    ASSERT_EQ(abc->AttributeCount(), 3);
    EXPECT_EQ(abc->Name(), u"\"SCOTT\".\"ABC_T\"");
    // A is a 22-byte number at 0. B is held through a pointer, so its start is rounded up from 22
    // to 24; it takes 8 bytes, which puts C at 32, and C's 8 bytes bring the size to 40.
    const int offsets[] = {0, 24, 32};
    // Indicators are two bytes wide, and the first one belongs to the object as a whole. The three
    // attributes therefore start at 2, 4 and 6, and the structure takes 2 * (1 + 3) = 8 bytes.
    const int indicators[] = {2, 4, 6};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(abc->Attributes(k)->Offset(), offsets[k]) << k;
        EXPECT_EQ(abc->Attributes(k)->IndicatorOffset(), indicators[k]) << k;
    }
    EXPECT_EQ(abc->DataSize(), 40);
    EXPECT_EQ(abc->IndicatorSize(), 8);
    EXPECT_TRUE(abc->AlignNeeded());
}

TEST_F(OraObjectsTest, EveryLayoutMatchesTheObjectCache) {
    // The offsets computed by the type are checked against those the double uses for the same
    // attribute. The last argument chooses the data structure (false) or the indicator structure
    // (true); a difference in either would make reads and writes land on a neighbouring attribute.
    for (const char* name : {"SCOTT.PERSON_T", "SCOTT.NODE_T", "SCOTT.WIDE_T", "SCOTT.CHAIN1", "SCOTT.ADDR_N"}) {
        TOraType* type = Type(Utf8ToString(name));
        for (int k = 0; k < type->AttributeCount(); ++k) {
            EXPECT_EQ(type->Attributes(k)->Offset(), Cache().AttributeOffset(name, k, false)) << name << " " << k;
            EXPECT_EQ(type->Attributes(k)->IndicatorOffset(), Cache().AttributeOffset(name, k, true)) << name << " " << k;
        }
    }
}

TEST_F(OraObjectsTest, AttributeTypesMapFromTheServerTypes) {
    TOraType* person = Type(u"PERSON_T");
    // Size is what the attribute takes in a record, dataSize what it takes in the instance. NAME
    // of length 20 needs 21 bytes in a record, with the terminator, but an 8-byte pointer in the
    // instance; CODE is a 4-byte integer in a record and a 22-byte number in the instance.
    struct Case {
        const char16_t* name;
        Word dataType, subType, length, scale;
        Cardinal size;
        Word dataSize;
    };
    const Case cases[] = {
        {u"NAME", dcAnsiString, dcUnknown, 20, 0, 21, 8},
        {u"CODE", dcInt32, dcUnknown, 5, 0, 4, 22},
        {u"RATE", dcFloat, dcUnknown, 10, 0, 8, 22},
        {u"AMOUNT", dcFloat, dcUnknown, 0, 127, 8, 22},
        {u"SCORE", dcFloat, dcOraBinaryFloat, 0, 0, 8, 4},
        {u"RATIO", dcFloat, dcOraBinaryDouble, 0, 0, 8, 8},
        {u"BORN", dcDateTime, dcUnknown, 0, 0, 8, 8},
        {u"WORK", dcObject, dcUnknown, 0, 0, 4, 8},
        {u"PHONES", dcArray, dcUnknown, 0, 0, 4, 8},
        {u"ITEMS", dcTable, dcUnknown, 0, 0, 4, 8},
    };
    for (const Case& c : cases) {
        TAttribute* a = person->AttributeByName(c.name);
        EXPECT_EQ(a->DataType(), c.dataType) << StringToUtf8(c.name);
        EXPECT_EQ(a->SubDataType(), c.subType) << StringToUtf8(c.name);
        EXPECT_EQ(a->Length(), c.length) << StringToUtf8(c.name);
        EXPECT_EQ(a->Scale(), c.scale) << StringToUtf8(c.name);
        EXPECT_EQ(a->Size(), c.size) << StringToUtf8(c.name);
        EXPECT_EQ(a->DataSize(), c.dataSize) << StringToUtf8(c.name);
    }
    // The final address is stored inline with its whole indicator structure.
    TAttribute* home = person->AttributeByName(u"HOME");
    // An inline object takes the whole data size of its type instead of a pointer's 8 bytes. WORK
    // comes right after HOME, so its indicator is displaced by the complete indicator structure of
    // the address and not by two bytes.
    auto* address = static_cast<TOraType*>(home->ObjectType());
    EXPECT_TRUE(address->Final());
    EXPECT_EQ(home->DataSize(), address->DataSize());
    EXPECT_EQ(person->AttributeByName(u"WORK")->IndicatorOffset(), home->IndicatorOffset() + address->IndicatorSize());
    // WORK's type is not final, so its instance is held through a pointer; that is the 8 bytes in
    // the table above.
    EXPECT_FALSE(static_cast<TOraType*>(person->AttributeByName(u"WORK")->ObjectType())->Final());
}

TEST_F(OraObjectsTest, CollectionsHaveOneElementAttribute) {
    TOraType* phones = Type(u"PHONES_T");
    EXPECT_EQ(phones->DataType(), dcArray);
    EXPECT_EQ(phones->TypeCode(), 122);
    // For a varray, Size is the declared maximum number of elements, 5 here; a value of the type
    // reports the same number as MaxSize.
    EXPECT_EQ(phones->Size(), 5);
    ASSERT_EQ(phones->AttributeCount(), 1);
    EXPECT_EQ(phones->Attributes(0)->Name(), u"ELEMENT");
    EXPECT_EQ(phones->Attributes(0)->DataType(), dcAnsiString);
    // A nested table is described the same way: the single attribute carries the element's type,
    // here an object type with its full name.
    TOraType* items = Type(u"ABC_TAB");
    EXPECT_EQ(items->DataType(), dcTable);
    EXPECT_EQ(items->Attributes(0)->DataType(), dcObject);
    EXPECT_EQ(items->Attributes(0)->ObjectType()->Name(), u"\"SCOTT\".\"ABC_T\"");
}

TEST_F(OraObjectsTest, XmlTypeIsOpaqueAndReadsAsXmlFromClient92) {
    TOraType* xml = Type(u"sys.xmltype");
    EXPECT_EQ(xml->TypeCode(), 58);
    EXPECT_EQ(xml->DataType(), dcOraXML);
    // With no attributes there is nothing to reach by path, so the content has to go through
    // TOraXML as text.
    EXPECT_EQ(xml->AttributeCount(), 0);
}

TEST_F(OraObjectsTest, TheCacheFindsTypesBySessionAndNormalisedName) {
    TOraType* abc = Type(u"ABC_T");
    TObjectTypes* cache = TObjectTypes::Instance();
    ASSERT_NE(cache, nullptr);
    // The lookup ignores case but does not add the schema, so a type described as ABC_T is not
    // found under its qualified name even though Name() reports one.
    EXPECT_EQ(cache->FindType(svc, u"scott.abc_t"), nullptr);  // described without a schema
    {
        // The caller gets a reference of its own.
        TValuePtr<TOraType> found(cache->FindType(svc, u"abc_t"));
        EXPECT_EQ(found.get(), abc);
        // One reference belongs to the fixture's list and one to the pointer FindType returned.
        // The latter is given back when the block ends, so a caller that drops the result without
        // releasing it would leak a reference.
        EXPECT_EQ(abc->RefCount(), 2);
    }
    EXPECT_EQ(abc->RefCount(), 1);
    // The session is part of the key. The address of a local variable stands for a session under
    // which no type was described.
    int other = 0;
    EXPECT_EQ(cache->FindType(&other, u"abc_t"), nullptr);
    // A REF to its own type finds the type listed and holds no reference on it.
    TOraType* node = Type(u"scott.node_t");
    EXPECT_EQ(node->AttributeByName(u"NEXT")->ObjectType(), node);
    EXPECT_EQ(node->AttributeByName(u"NEXT")->DataType(), dcReference);
    // A counted reference from the type to itself would form a cycle, and the count could not
    // reach zero when the owner lets go.
    EXPECT_EQ(node->RefCount(), 1);
    // Attribute types found in the cache are not described again.
    Cache().ClearCallLog();
    Type(u"PERSON_T");
    // PERSON_T needs ADDR_F for its HOME attribute. The first description asks the server for it
    // once; the second person type finds it listed, because the first is still held in the
    // fixture's list.
    EXPECT_EQ(Cache().LogCount("OCIDescribeAny \"SCOTT\".\"ADDR_F\""), 1);
    Cache().ClearCallLog();
    Type(u"PERSON_T");
    EXPECT_EQ(Cache().LogCount("OCIDescribeAny \"SCOTT\".\"ADDR_F\""), 0);
}

TEST_F(OraObjectsTest, UnknownTypesAndMissingSessionsAreRefused) {
    // The new type goes straight into a temporary smart pointer, so it would be released at once
    // if the constructor did not throw.
    EXPECT_EQ(ObjectErrorText([&] { TValuePtr<TOraType>(new TOraType(svc, u"NO_SUCH_T")); }),
              u"ORA-04043: object SCOTT.NO_SUCH_T does not exist");
    // TOraType can be built from a connection as well as from a service context. The cast makes
    // the null a service context and so selects that constructor.
    EXPECT_EQ(ObjectErrorText([&] { TValuePtr<TOraType>(new TOraType(pOCISvcCtx(nullptr), u"ABC_T")); }),
              u"OCISvcCtx is not defined");
    // The constructor that failed above must not leave an entry behind, or a later lookup would
    // hand out a type without a description.
    EXPECT_EQ(TObjectTypes::Instance()->FindType(svc, u"NO_SUCH_T"), nullptr);
}

// Describing a type reports on the error handle of its session, or on one of its own: the
// process-wide handle, whose record may be another thread's, is left as it was.
TEST_F(OraObjectsTest, DescribingATypeLeavesTheProcessErrorHandleAlone) {
    // Plants a recognisable error on the shared handle. Anything the type code wrote there would
    // replace it.
    Cache().SetHandleError(GlobalOCIError, 1, u"ORA-00001: another thread's error");
    for (bool ofConnection : {false, true}) {
        SCOPED_TRACE(ofConnection ? "type of a connection" : "type of a service context");
        // Both constructors are tried, since they come to their error handle by different routes.
        // Each must report the failure with its own message and then still describe an existing
        // type.
        auto make = [&](const String& name) {
            return ofConnection ? new TOraType(connection.get(), name) : new TOraType(svc, name);
        };
        EXPECT_EQ(ObjectErrorText([&] { TValuePtr<TOraType>(make(u"NO_SUCH_T")); }),
                  u"ORA-04043: object SCOTT.NO_SUCH_T does not exist");
        TValuePtr<TOraType> person(make(u"PERSON_T"));
        EXPECT_TRUE(person->Valid());
    }
    sb4 code = 0;
    OraText text[200] = {};
    // Reads record 1 back from the shared handle. Code 1 is the planted ORA-00001; the failed
    // lookups would have left 4043.
    OCIErrorGet(GlobalOCIError, 1, nullptr, &code, text, sizeof text, OCI_HTYPE_ERROR);
    EXPECT_EQ(code, 1);
}

TEST_F(OraObjectsTest, ClearingTypesLeftInTheCacheInvalidatesThemForReattaching) {
    TOraType* person = Type(u"PERSON_T");
    TOraObject* value = Allocated(u"ABC_T");
    // The count is taken after both values exist, so it includes the attribute types that
    // describing PERSON_T brought in.
    const Integer count = TObjectTypes::Instance()->Count();
    // With true, the types stay listed and keep their objects, but are marked invalid. Holders
    // keep their pointers and can describe the same object again on a session.
    TObjectTypes::Instance()->ClearTypes(svc, true);
    EXPECT_EQ(TObjectTypes::Instance()->Count(), count);
    EXPECT_FALSE(person->Valid());
    EXPECT_FALSE(value->ObjectType()->Valid());
    // Types reached through attributes are invalidated too. FindType hands out a reference, which
    // the temporary releases.
    EXPECT_FALSE(TValuePtr<TOraType>(TObjectTypes::Instance()->FindType(svc, u"scott.addr_f"))->Valid());
    Cache().ClearCallLog();
    // Describing an invalidated type again looks it up by name once but asks for no attribute
    // description. What was read the first time is kept, so the same object is valid again with
    // its 11 attributes.
    person->Describe(svc);
    EXPECT_TRUE(person->Valid());
    EXPECT_EQ(Cache().LogCount("OCITypeByName SCOTT.PERSON_T"), 1);
    EXPECT_EQ(Cache().CallLog().find("OCIDescribeAny"), std::string::npos);
    EXPECT_EQ(person->AttributeCount(), 11);
}

TEST_F(OraObjectsTest, ClearingTypesForGoodLeavesValuesTheirOwnReference) {
    TOraObject* value = Allocated(u"PERSON_T");
    // Puts text into the inline address, so that releasing the value later has attribute data to
    // deal with after its type has been emptied.
    value->SetAttrAsAnsiString(u"HOME.CITY", "Sevilla");
    TOraType* type = value->ObjectType();
    types.clear();  // only the value holds the person type now
    // With false, the cache gives up its types for good: it ends empty, and a type that someone
    // still holds loses its validity and its attributes.
    TObjectTypes::Instance()->ClearTypes(svc, false);
    EXPECT_EQ(TObjectTypes::Instance()->Count(), 0);
    // The raw pointer may still be read because the value's reference, now the last one, keeps the
    // type object alive.
    EXPECT_EQ(type->RefCount(), 1);
    EXPECT_FALSE(type->Valid());
    EXPECT_EQ(type->AttributeCount(), 0);
    // The value still holds it and lets go of it without touching freed memory.
    values.clear();
    EXPECT_TRUE(TObjectTypes::Instance()->FindType(svc, u"PERSON_T") == nullptr);
}

// --- objects and attributes ----------------------------------------------------------------------------

TEST_F(OraObjectsTest, ANewObjectIsNullUntilAnAttributeIsSet) {
    TOraObject* abc = Allocated(u"ABC_T");
    EXPECT_TRUE(abc->NativeInstance());
    EXPECT_TRUE(abc->IsNull());
    // Setting an attribute clears both its own indicator and the one of the whole object. B and C
    // keep theirs and stay null. The name is looked up without regard to case.
    abc->SetAttrAsInteger(u"a", 42);
    EXPECT_FALSE(abc->IsNull());
    EXPECT_FALSE(abc->AttrIsNull(u"A"));
    EXPECT_TRUE(abc->AttrIsNull(u"B"));
    EXPECT_TRUE(abc->AttrIsNull(u"C"));
    EXPECT_EQ(abc->AttrAsInteger(u"A"), 42);
    // The code's offsets read the cache's memory: B's string pointer sits at offset 24.
    abc->SetAttrAsAnsiString(u"B", "hola");
    // Reads the pointer straight from the instance, past the attribute code, and compares it with
    // the accessor. This ties the computed offset to the memory the object cache laid out.
    const auto* bytes = static_cast<const Byte*>(abc->Instance());
    pOCIString at24 = nullptr;
    std::memcpy(&at24, bytes + 24, sizeof at24);
    EXPECT_EQ(at24, abc->AttrAsOCIString(u"B"));
    EXPECT_EQ(Text(abc, u"B"), u"hola");
    // Nulling the object as a whole makes A read as null too, although it was set to 42.
    abc->SetIsNull(true);
    EXPECT_TRUE(abc->IsNull());
    EXPECT_TRUE(abc->AttrIsNull(u"A"));
}

TEST_F(OraObjectsTest, AttributesRoundTripByType) {
    TOraObject* person = Allocated(u"PERSON_T");
    person->SetAttrAsInteger(u"CODE", 12345);
    person->SetAttrAsLargeInt(u"RATE", 9876543210LL);
    person->SetAttrAsFloat(u"AMOUNT", 1234.5);
    person->SetAttrAsFloat(u"RATIO", 0.125);
    // An Oracle DATE has whole seconds. The 999 milliseconds given here are dropped, not rounded
    // up, so second 40 comes back as 40.
    person->SetAttrAsDateTime(u"BORN", EncodeDateTime(1969, 7, 20, 20, 17, 40, 999));
    person->SetAttrAsWideString(u"NAME", u"Ana Núñez");
    EXPECT_EQ(person->AttrAsInteger(u"CODE"), 12345);
    EXPECT_EQ(person->AttrAsLargeInt(u"RATE"), 9876543210LL);
    EXPECT_DOUBLE_EQ(person->AttrAsFloat(u"AMOUNT"), 1234.5);
    EXPECT_DOUBLE_EQ(person->AttrAsFloat(u"RATIO"), 0.125);
    EXPECT_EQ(person->AttrAsDateTime(u"BORN"), EncodeDateTime(1969, 7, 20, 20, 17, 40, 0));
    const OCIDate date = person->AttrAsOCIDate(u"BORN");
    EXPECT_EQ(date.OCIDateYYYY, 1969);
    EXPECT_EQ(date.OCIDateTime.OCITimeSS, 40);
    // The attribute holds text in the ANSI code page. The expected value goes through the same
    // conversion, so the test does not depend on that page having every letter.
    EXPECT_EQ(Text(person, u"NAME"), AnsiToString(StringToAnsi(u"Ana Núñez")));
    // A BINARY_FLOAT keeps an integer as a float and reads back truncated.
    person->SetAttrAsInteger(u"SCORE", 16777217);
    EXPECT_EQ(person->AttrAsLargeInt(u"SCORE"), 16777216);
    person->SetAttrAsFloat(u"SCORE", 2.75);
    EXPECT_EQ(person->AttrAsLargeInt(u"SCORE"), 2);
    EXPECT_FLOAT_EQ(float(person->AttrAsFloat(u"SCORE")), 2.75f);
}

TEST_F(OraObjectsTest, WrongTypesAndNamesAreRefused) {
    TOraObject* abc = Allocated(u"ABC_T");
    // A null number reads as 0 before its type is looked at.
    EXPECT_EQ(abc->AttrAsInteger(u"B"), 0);
    // The same holds for a date read from a number: while A is null it gives 0 and no error. A
    // wrong accessor shows up only once the attribute has a value.
    EXPECT_EQ(abc->AttrAsDateTime(u"A"), 0);
    struct Case {
        const char* what;
        std::function<void()> call;
        const char16_t* message;
    };
    // The calls run in the loop below, not here. Access by path reports an unknown name and an
    // unclosed index with the same message, while SetAttributeValue names the attribute it could
    // not find. None of the refused calls may change abc, which the cases share.
    const Case cases[] = {
        {"number into text", [&] { abc->SetAttrAsInteger(u"B", 1); }, u"Cannot convert type to OCINumber"},
        {"date into number", [&] { abc->SetAttrAsDateTime(u"A", 1); }, u"Cannot convert type to OCIDate"},
        {"text into date", [&] { abc->SetAttrAsAnsiString(u"C", "x"); }, u"Cannot convert type to OCIString"},
        {"number as object", [&] { abc->AttrAsObject(u"A"); }, u"Cannot convert type to Object"},
        {"object as LOB", [&] { Allocated(u"PERSON_T")->AttrAsLob(u"HOME"); }, u"Cannot convert type to Lob"},
        {"unknown name", [&] { abc->SetAttrAsInteger(u"Z", 1); }, u"Invalid attribute name"},
        {"unknown name read", [&] { abc->AttrIsNull(u"Z"); }, u"Invalid attribute name"},
        {"unclosed index", [&] { Allocated(u"PERSON_T")->AttrIsNull(u"PHONES[1"); }, u"Invalid attribute name"},
        {"typed unknown", [&] { abc->SetAttributeValue(u"Z", nullptr); }, u"Attribute Z not found"},
        {"no type", [&] { TValuePtr<TOraObject>(new TOraObject())->AllocObject(); },
         u"Type of object must be defined"},
    };
    for (const Case& c : cases) EXPECT_EQ(ObjectErrorText(c.call), c.message) << c.what;
    Type(u"ABC_T");
    // Built directly, without Allocated, so that it has a type but no instance.
    TValuePtr<TOraObject> unallocated(new TOraObject(types.back().get()));
    // Without automatic creation, a write to a value that has no instance is refused instead of
    // allocating one.
    unallocated->SetAutoCreate(false);
    EXPECT_EQ(ObjectErrorText([&] { unallocated->SetAttrAsInteger(u"A", 1); }), u"Object is not allocated");
    // Takes the session away before creation is allowed again. The type is still defined, so the
    // error that follows comes from the missing session alone.
    unallocated->SetOCISvcCtx(nullptr);
    unallocated->SetAutoCreate(true);
    EXPECT_EQ(ObjectErrorText([&] { unallocated->AllocObject(); }), u"OCISvcCtx is not defined");
}

TEST_F(OraObjectsTest, NestedPathsCreateWhatIsMissing) {
    TOraObject* person = Allocated(u"PERSON_T");
    // Final: the inline address becomes not null; its other attribute stays null.
    person->SetAttrAsAnsiString(u"home.city", "Cadiz");
    EXPECT_FALSE(person->AttrIsNull(u"HOME"));
    EXPECT_TRUE(person->AttrIsNull(u"HOME.STREET"));
    EXPECT_EQ(Text(person, u"HOME.CITY"), u"Cadiz");
    // Non-final: reading finds nothing; writing creates an instance held through the pointer.
    EXPECT_TRUE(person->AttrIsNull(u"WORK.CITY"));
    // Counts cache objects before the write. The test asks for growth and not for an exact number,
    // since the write has to provide the address instance as well as its text.
    const int live = Cache().LiveObjects();
    person->SetAttrAsAnsiString(u"WORK.CITY", "Huelva");
    EXPECT_GT(Cache().LiveObjects(), live);
    EXPECT_FALSE(person->AttrIsNull(u"WORK"));
    EXPECT_TRUE(person->AttrIsNull(u"WORK.STREET"));
    EXPECT_EQ(Text(person, u"WORK.CITY"), u"Huelva");
    TOraObject* work = person->AttrAsObject(u"WORK");
    // The child value is made once per attribute and handed out again, whatever the case of the
    // name. It works on the parent's data, so Huelva, written through the parent, is read through
    // it. The parent keeps it; the caller does not free it.
    EXPECT_EQ(person->AttrAsObject(u"work"), work);
    EXPECT_EQ(Text(work, u"CITY"), u"Huelva");
    EXPECT_EQ(person->AttrAsObject(u"HOME"), person->AttrAsObject(u"HOME"));
}

TEST_F(OraObjectsTest, ElementPathsGrowTheCollection) {
    TOraObject* person = Allocated(u"PERSON_T");
    // Indexes in paths start at 0. Writing into a collection that is still null creates its first
    // element and makes the collection not null.
    person->SetAttrAsAnsiString(u"PHONES[0]", "555-0100");
    auto* phones = static_cast<TOraArray*>(person->AttrAsObject(u"PHONES"));
    ASSERT_EQ(phones->Size(), 1);
    // Reading beyond the end finds no element and creates none.
    EXPECT_TRUE(person->AttrIsNull(u"PHONES[3]"));
    EXPECT_EQ(person->AttrAsOCIString(u"PHONES[3]"), nullptr);
    EXPECT_EQ(phones->Size(), 1);
    // Writing index 3 to an array of one element appends up to it: the size becomes 4 and the
    // skipped elements 1 and 2 are null.
    person->SetAttrAsAnsiString(u"PHONES[3]", "555-0199");
    EXPECT_EQ(phones->Size(), 4);
    for (int k = 1; k <= 2; ++k) EXPECT_TRUE(phones->ItemIsNull(k)) << k;
    EXPECT_EQ(phones->ItemAsAnsiString(3), "555-0199");
    EXPECT_EQ(phones->ItemAsAnsiString(0), "555-0100");
    // Elements of objects in a nested table, by path.
    person->SetAttrAsInteger(u"ITEMS[1].A", 7);
    auto* items = static_cast<TOraNestTable*>(person->AttrAsObject(u"ITEMS"));
    EXPECT_EQ(items->Size(), 2);
    EXPECT_EQ(person->AttrAsInteger(u"ITEMS[1].A"), 7);
    EXPECT_TRUE(person->AttrIsNull(u"ITEMS[0]"));
    EXPECT_EQ(items->ItemAsObject(1)->AttrAsInteger(u"A"), 7);
}

TEST_F(OraObjectsTest, ElementsOfSixtyAttributesAppendFullyNull) {
    auto* wide = Allocated<TOraNestTable>(u"WIDE_TAB");
    // Sixty attributes and the object's own indicator, two bytes apiece, make 2 * (1 + 60) = 122
    // bytes.
    ASSERT_EQ(static_cast<TOraType*>(wide->ObjectType()->Attributes(0)->ObjectType())->IndicatorSize(), 122);
    // Asking for element 1 of an empty table creates elements 0 and 1. The variable is therefore
    // the second element, not the first.
    TOraObject* first = wide->ItemAsObject(1);
    EXPECT_EQ(wide->Size(), 2);
    // The names are taken from the start, the middle and the end. If the null indicators of a new
    // element covered less than the whole structure, the later attributes could read as not null.
    for (const char16_t* name : {u"N1", u"N50", u"N51", u"N60"}) EXPECT_TRUE(first->AttrIsNull(name)) << StringToUtf8(name);
    first->SetAttrAsInteger(u"N60", 60);
    EXPECT_EQ(wide->ItemAsObject(1)->AttrAsInteger(u"N60"), 60);
    // Elements have separate indicators, so the write to element 1 leaves element 0 null.
    EXPECT_TRUE(wide->ItemAsObject(0)->AttrIsNull(u"N60"));
}

TEST_F(OraObjectsTest, AStoreThroughThirtyThreeNamesReachesTheEnd) {
    TOraObject* chain = Allocated(u"CHAIN1");
    String path;
    // Adds "NEXT." 32 times; with the final "V" the path has 33 names.
    for (int k = 1; k < 33; ++k) path += u"NEXT.";
    path += u"V";
    OCINumber number{};
    const Integer value = 33;
    // The 4 is the size of the integer in bytes. StoreAttribute takes the attribute in its native
    // form, so the value has to be turned into an OCINumber first.
    ASSERT_EQ(OCINumberFromInt(GlobalOCIError, &value, 4, 2, &number), 0);
    chain->StoreAttribute(path, &number, false);
    // The path goes to the object cache in one call carrying 33 names, and not in one call per
    // level.
    EXPECT_EQ(Cache().LogCount("OCIObjectSetAttr 33"), 1);
    EXPECT_FALSE(chain->IsNull());
    EXPECT_EQ(chain->AttrAsInteger(path), 33);
    // Storing with the null flag needs no data. The number written before no longer counts once
    // the indicator is null.
    chain->StoreAttribute(path, nullptr, true);
    EXPECT_TRUE(chain->AttrIsNull(path));
}

TEST_F(OraObjectsTest, AStoreEntersNonFinalObjectsAndElements) {
    TOraObject* person = Allocated(u"PERSON_T");
    pOCIString text = nullptr;
    const char city[] = "Jaen";
    // The length is given as 4 bytes, so the terminator of the array is not part of the string.
    ASSERT_EQ(OCIStringAssignText(GlobalOCIEnv, GlobalOCIError, reinterpret_cast<const OraText*>(city), 4, &text), 0);
    // WORK is null and held through a pointer. The store has to create the address before it can
    // set CITY, and the new address keeps its other attribute null.
    person->StoreAttribute(u"WORK.CITY", text, false);
    EXPECT_FALSE(person->AttrIsNull(u"WORK"));
    EXPECT_TRUE(person->AttrIsNull(u"WORK.STREET"));
    EXPECT_EQ(Text(person, u"WORK.CITY"), u"Jaen");
    person->StoreAttribute(u"PHONES[2]", text, false);
    EXPECT_EQ(static_cast<TOraArray*>(person->AttrAsObject(u"PHONES"))->Size(), 3);
    EXPECT_EQ(ObjectErrorText([&] { person->StoreAttribute(u"WORK.ZIP", text, false); }), u"Invalid attribute name");
    // The string was stored twice, yet it still belongs to the test, which frees it here after the
    // last use.
    OCIObjectFree(GlobalOCIEnv, GlobalOCIError, text, 1);
}

TEST_F(OraObjectsTest, LobAttributesAreWrittenAsTemporariesBeforeBinding) {
    TOraObject* doc = Allocated(u"DOC_T");
    doc->SetAttrAsInteger(u"ID", 1);
    EXPECT_EQ(doc->ObjectType()->AttributeByName(u"BODY")->DataType(), dcOraClob);
    // As with objects, the LOB value is made once per attribute and returned again. Asking for it
    // does not make the attribute not null.
    TOraLob* body = doc->AttrAsLob(u"BODY");
    EXPECT_EQ(doc->AttrAsLob(u"body"), body);
    EXPECT_TRUE(doc->AttrIsNull(u"BODY"));
    const std::string text = "the body of the document";
    // Writes into the LOB value; the attribute in the instance is still null until WriteLobs runs.
    body->Write(0, Cardinal(text.size()), text.data());
    Cache().ClearCallLog();
    doc->WriteLobs();
    // The order matters: the temporary must exist before its locator can be set into the
    // attribute. Binding the object without WriteLobs would send a null BODY.
    EXPECT_TRUE(Cache().LogHasInOrder({"OCILobCreateTemporary 2", "OCIObjectSetAttr 1"})) << Cache().CallLog();
    EXPECT_FALSE(doc->AttrIsNull(u"BODY"));
    // The attribute now holds the temporary's locator.
    pOCILobLocator stored = nullptr;
    // Takes the locator from the instance's memory at the attribute's offset, to show that the
    // object refers to the very locator the LOB value holds.
    std::memcpy(&stored, static_cast<Byte*>(doc->Instance()) + doc->ObjectType()->AttributeByName(u"BODY")->Offset(),
                sizeof stored);
    EXPECT_EQ(stored, body->OCILobLocator());
    EXPECT_EQ(body->Size(), text.size());
}

TEST_F(OraObjectsTest, PinningAPlainObjectUsesAReferenceOfItsOwn) {
    TOraObject* abc = Allocated(u"ABC_T");
    abc->SetAttrAsInteger(u"A", 5);
    void* instance = abc->Instance();
    const int live = Cache().LiveObjects();
    abc->Pin();
    EXPECT_EQ(abc->Instance(), instance);
    // The log runs from the end of Open, so a count of one also shows that allocating the object
    // pins nothing.
    EXPECT_EQ(Cache().LogCount("OCIObjectPin"), 1);
    EXPECT_EQ(Cache().LiveObjects(), live);  // the REF is freed after the pin
    EXPECT_EQ(abc->AttrAsInteger(u"A"), 5);
}

TEST_F(OraObjectsTest, CacheOperationsReachTheCacheUnlessTheValueIsCached) {
    TOraObject* abc = Allocated(u"ABC_T");
    abc->Lock();
    abc->Flush();
    abc->Refresh();
    abc->MarkDelete();
    abc->MarkUpdate();
    abc->Unmark();
    abc->Unpin();
    EXPECT_TRUE(abc->Exists());
    EXPECT_FALSE(abc->IsLocked());
    EXPECT_FALSE(abc->IsDirty());
    // Each operation above has to make its own client call, in the order in which the test made
    // them.
    EXPECT_TRUE(Cache().LogHasInOrder({"OCIObjectLock", "OCIObjectFlush", "OCIObjectRefresh", "OCIObjectMarkDelete",
                                        "OCIObjectMarkUpdate", "OCIObjectUnmark", "OCIObjectUnpin", "OCIObjectExists",
                                        "OCIObjectIsLocked", "OCIObjectIsDirty"}));
    // From here on the value counts as cached: Lock and Pin are refused with a message, while
    // IsDirty answers false without an error.
    abc->CacheObject();
    EXPECT_EQ(ObjectErrorText([&] { abc->Lock(); }), u"Object is cached");
    EXPECT_EQ(ObjectErrorText([&] { abc->Pin(); }), u"Object is cached");
    EXPECT_FALSE(abc->IsDirty());
}

TEST_F(OraObjectsTest, AssignCopiesDeeply) {
    TOraObject* source = Allocated(u"PERSON_T");
    source->SetAttrAsAnsiString(u"NAME", "Luis");
    // Writing index 2 creates three elements, so the copy has to carry over two null elements as
    // well as the one with data.
    source->SetAttrAsInteger(u"ITEMS[2].A", 3);
    TOraObject* copy = Allocated(u"PERSON_T");
    copy->Assign(source);
    EXPECT_EQ(Text(copy, u"NAME"), u"Luis");
    EXPECT_EQ(copy->AttrAsInteger(u"ITEMS[2].A"), 3);
    // Changes the copy in a nested element and in a text. If the two shared the collection or the
    // string, the source would show 4 and Eva.
    copy->SetAttrAsInteger(u"ITEMS[2].A", 4);
    copy->SetAttrAsAnsiString(u"NAME", "Eva");
    EXPECT_EQ(source->AttrAsInteger(u"ITEMS[2].A"), 3);
    EXPECT_EQ(Text(source, u"NAME"), u"Luis");
    // A source without an instance changes nothing.
    Type(u"PERSON_T");
    TValuePtr<TOraObject> empty(new TOraObject(types.back().get()));
    copy->Assign(empty.get());
    EXPECT_EQ(Text(copy, u"NAME"), u"Eva");
}

TEST_F(OraObjectsTest, GenericAccessFillsAndStoresRecordForms) {
    TOraObject* abc = Allocated(u"ABC_T");
    // The record form of a date is a Double counting milliseconds, so the date is converted to
    // that before it is passed by address.
    const Double msecs = Double(TimeStampToMSecs(DateTimeToTimeStamp(EncodeDateTime(2024, 2, 29, 10, 0, 0, 0))));
    abc->SetAttributeValue(u"C", &msecs);
    // Twelve letters go into an attribute of length 10; the last two are lost without an error.
    abc->SetAttributeValue(u"B", "abcdefghijkl");
    const Double a = 2.5;
    abc->SetAttributeValue(u"A", &a);
    EXPECT_EQ(abc->AttrAsDateTime(u"C"), EncodeDateTime(2024, 2, 29, 10, 0, 0, 0));
    // The text is cut to the attribute's length in the record form.
    EXPECT_EQ(Text(abc, u"B"), u"abcdefghij");
    Pointer buffer = nullptr;
    // Both flags start as the opposite of what is expected, so the checks prove that the call sets
    // them.
    bool blank = true, native = true;
    abc->GetAttributeValue(u"A", buffer, blank, native);
    ASSERT_NE(buffer, nullptr);
    EXPECT_FALSE(blank);
    EXPECT_FALSE(native);
    EXPECT_DOUBLE_EQ(*static_cast<Double*>(buffer), 2.5);
    // The buffer belongs to the caller and must be freed after each successful read. The next read
    // replaces the pointer, and for a null attribute it sets it to null.
    Marshal::FreeHGlobal(buffer);
    // A null data pointer stores null; there is no separate flag for it.
    abc->SetAttributeValue(u"A", nullptr);
    abc->GetAttributeValue(u"A", buffer, blank, native);
    EXPECT_TRUE(blank);
    EXPECT_EQ(buffer, nullptr);
    // Object attributes hand out their child value, null or not.
    TOraObject* person = Allocated(u"PERSON_T");
    person->GetAttributeValue(u"WORK", buffer, blank, native);
    EXPECT_TRUE(blank);
    ASSERT_NE(buffer, nullptr);
    // The buffer holds a pointer to the child value, not the value itself. Freeing the buffer
    // leaves the child with its parent.
    EXPECT_EQ(*static_cast<TOraObject**>(buffer), person->AttrAsObject(u"WORK"));
    Marshal::FreeHGlobal(buffer);
}

// --- references --------------------------------------------------------------------------------------

TEST_F(OraObjectsTest, AReferencePinsTheObjectItNames) {
    // Creates an object that the double keeps by itself, as a stored row object would be, until
    // DropObject removes it.
    void* node = Cache().KeepObject("SCOTT.NODE_T");
    auto* ref = Value<TOraRef>(u"NODE_T");
    EXPECT_TRUE(ref->IsNull());
    EXPECT_EQ(ref->AsHex(), u"");
    // Without a REF there is nothing to pin, so this is an error, unlike the REF to a vanished
    // object further down.
    EXPECT_EQ(ObjectErrorText([&] { ref->Pin(); }), u"OCIRef is not assigned");
    ref->SetOCIRef(Cache().RefTo(node));
    EXPECT_FALSE(ref->IsNull());
    EXPECT_FALSE(ref->AsHex().empty());
    ref->Pin();
    EXPECT_EQ(ref->Instance(), node);
    ref->SetAttrAsInteger(u"ID", 17);
    // Another REF to the same object sees the change.
    auto* other = Value<TOraRef>(u"NODE_T");
    other->Assign(ref);
    // Assign gives the second value a REF of its own instead of sharing the first one's, so the
    // two can be released independently.
    EXPECT_NE(other->OCIRef(), ref->OCIRef());
    other->Pin();
    EXPECT_EQ(other->AttrAsInteger(u"ID"), 17);
    // Unpinning gives up the instance but not the REF; the value could be pinned again.
    other->Unpin();
    EXPECT_EQ(other->Instance(), nullptr);
    // A REF whose object is gone reads as null instead of failing.
    Cache().DropObject(node);
    auto* dangling = Value<TOraRef>(u"NODE_T");
    dangling->Assign(ref);
    // Pin does not throw here. It records the failure, which InvalidObject reports, and IsNull
    // then answers true although a REF is assigned.
    dangling->Pin();
    EXPECT_TRUE(dangling->InvalidObject());
    EXPECT_TRUE(dangling->IsNull());
}

TEST_F(OraObjectsTest, AssigningReferences) {
    void* node = Cache().KeepObject("SCOTT.NODE_T");
    auto* target = Value<TOraRef>(u"NODE_T");
    target->SetOCIRef(Cache().RefTo(node));
    auto* empty = Value<TOraRef>(u"NODE_T");
    // Assigning an unassigned reference drops the REF held so far and leaves the target null.
    target->Assign(empty);
    EXPECT_TRUE(target->IsNull());
    EXPECT_EQ(target->OCIRef(), nullptr);
    // A plain object assigned to a pinned REF value is copied into the object.
    target->SetOCIRef(Cache().RefTo(node));
    // The copy needs an instance to go into, so the target is pinned before the plain object is
    // assigned.
    target->Pin();
    TOraObject* plain = Allocated(u"NODE_T");
    plain->SetAttrAsInteger(u"ID", 99);
    target->Assign(plain);
    EXPECT_EQ(target->AttrAsInteger(u"ID"), 99);
}

// Assigning one REF after another to the same value reuses the REF it holds: the object cache
// does not grow with every assignment, and what was pinned through the old REF is let go.
TEST_F(OraObjectsTest, ReassigningAReferenceKeepsOneRef) {
    void* first = Cache().KeepObject("SCOTT.NODE_T");
    void* second = Cache().KeepObject("SCOTT.NODE_T");
    auto* one = Value<TOraRef>(u"NODE_T");
    one->SetOCIRef(Cache().RefTo(first));
    auto* two = Value<TOraRef>(u"NODE_T");
    two->SetOCIRef(Cache().RefTo(second));
    auto* target = Value<TOraRef>(u"NODE_T");
    // The target gets its own REF before the live objects are counted, so the loop below starts
    // from the state it has to keep.
    target->Assign(one);
    const int live = Cache().LiveObjects();
    for (int k = 0; k < 10; ++k) {
        // Even rounds take two and odd rounds take one. As the target starts with one, each round
        // really changes the object it names.
        TOraRef* source = k % 2 ? one : two;
        target->Pin();
        target->Assign(source);
        // The target was pinned just before the assignment. If the old instance stayed, the value
        // would pair the new REF with the previous object's data.
        EXPECT_EQ(target->Instance(), nullptr) << k;
        target->Pin();
        EXPECT_EQ(target->Instance(), source == one ? first : second) << k;
        target->Unpin();
    }
    EXPECT_EQ(Cache().LiveObjects(), live);
}

TEST_F(OraObjectsTest, AReferenceAttributeIsPinnedWhenAskedFor) {
    void* next = Cache().KeepObject("SCOTT.NODE_T");
    TOraObject* node = Allocated(u"NODE_T");
    node->StoreAttribute(u"NEXT", Cache().RefTo(next), false);
    // Asking for the attribute's value also pins it, so the instance is there without a call to
    // Pin. The dynamic cast checks that the child is really a TOraRef.
    auto* ref = dynamic_cast<TOraRef*>(node->AttrAsObject(u"NEXT"));
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->Instance(), next);
    ref->SetAttrAsInteger(u"ID", 2);
    // A path goes through the REF to the pinned object. The path and the child value work on the
    // same memory, so a change made through one is seen through the other, in both directions.
    EXPECT_EQ(node->AttrAsInteger(u"NEXT.ID"), 2);
    node->SetAttrAsInteger(u"next.id", 3);
    EXPECT_EQ(ref->AttrAsInteger(u"ID"), 3);
    // A null REF attribute gives a null REF value, not pinned.
    TOraObject* lone = Allocated(u"NODE_T");
    auto* none = static_cast<TOraRef*>(lone->AttrAsObject(u"NEXT"));
    EXPECT_TRUE(none->IsNull());
    EXPECT_EQ(none->Instance(), nullptr);
}

// --- XML values ----------------------------------------------------------------------------------------

TEST_F(OraObjectsTest, XmlTextIsBuiltIntoAnInstanceAndReadBack) {
    // Up to 4000 bytes through a client-library string, beyond through a temporary CLOB; what
    // the value went through is freed once the instance is built.
    const std::pair<int, const char*> cases[] = {{4000, "string"}, {4001, "CLOB"}};
    for (const auto& [bytes, source] : cases) {
        auto* xml = Value<TOraXML>(u"SYS.XMLTYPE");
        EXPECT_TRUE(xml->IsNull());
        // The tags <a> and </a> take 3 + 4 = 7 bytes, so the text is exactly as long as the case
        // says: 4000 is the last length that goes through a string and 4001 the first that needs a
        // CLOB.
        const String text = u"<a>" + String(std::size_t(bytes - 7), u'x') + u"</a>";
        xml->SetAsString(text);
        EXPECT_FALSE(xml->IsNull());
        // Counted after the text is set, which creates no instance; the text stays in the value
        // until AllocObject builds from it.
        const int live = Cache().LiveObjects();
        Cache().ClearCallLog();
        xml->AllocObject();
        EXPECT_NE(xml->Instance(), nullptr);
        EXPECT_EQ(Cache().LogCount(std::string("OCIXMLTypeCreateFromSrc ") + source), 1) << bytes;
        EXPECT_EQ(Cache().LogCount("OCILobFreeTemporary"), bytes > 4000 ? 1 : 0) << bytes;
        // Exactly one object more: the XML instance. The string or temporary CLOB used as its
        // source must be gone already.
        EXPECT_EQ(Cache().LiveObjects(), live + 1) << bytes;
        // Zero in the indicator means not null.
        EXPECT_EQ(*static_cast<sb2*>(*xml->IndicatorPtr()), 0);
        // Takes the text back out of the instance and frees the instance, so the count of live
        // objects returns to what it was.
        xml->ReadXML();
        EXPECT_EQ(xml->AsString(), text);
        EXPECT_EQ(xml->Instance(), nullptr);
        EXPECT_EQ(Cache().LiveObjects(), live);
    }
    // The first value made by the loop, with the 4000-byte text.
    auto* xml = static_cast<TOraXML*>(values.front().get());
    const String text = xml->AsString();
    // Copies and streams keep the text.
    auto* copy = Value<TOraXML>(u"SYS.XMLTYPE");
    copy->Assign(xml);
    EXPECT_EQ(copy->AsString(), text);
    // Nothing in the test rewinds the stream between saving and loading.
    TMemoryStream stream;
    copy->SaveToStream(&stream);
    auto* loaded = Value<TOraXML>(u"SYS.XMLTYPE");
    loaded->LoadFromStream(&stream);
    EXPECT_EQ(loaded->AsString(), text);
    loaded->SetIsNull(true);
    EXPECT_TRUE(loaded->IsNull());
    // The class is checked when the value is built, and again when a value that already exists is
    // allocated for another type by name.
    EXPECT_EQ(ObjectErrorText([&] { Value<TOraXML>(u"ABC_T"); }), u"Type of object must be XML");
    EXPECT_EQ(ObjectErrorText([&] { loaded->AllocObject(svc, u"ABC_T"); }), u"Type of object must be XML");
}

TEST_F(OraObjectsTest, XmlOperationsOnAnInstance) {
    auto* xml = Value<TOraXML>(u"SYS.XMLTYPE");
    xml->SetAsString(u"<r><v>1</v></r>");
    auto* part = Value<TOraXML>(u"SYS.XMLTYPE");
    // No AllocObject was called: the operation builds the instance it needs from the text. The
    // result is placed into the value passed in, which then has an instance of its own.
    xml->Extract(part, u"/r/v");
    EXPECT_NE(part->Instance(), nullptr);
    EXPECT_TRUE(xml->Validate(u"http://x"));
    EXPECT_FALSE(xml->IsSchemaBased());
    EXPECT_TRUE(Cache().LogHasInOrder({"OCIXMLTypeExtract", "OCIXMLTypeValidate", "OCIXMLTypeIsSchemaBased"}));
    EXPECT_EQ(ObjectErrorText([&] { xml->Exists(u"/r"); }), u"Function not supported");
    // The instances made for the operations go back to the cache with their values.
    const int live = Cache().LiveObjects();
    values.clear();
    // Two instances go: the one built for xml and the one Extract gave to part.
    EXPECT_EQ(Cache().LiveObjects(), live - 2);
}

TEST_F(OraObjectsTest, XmlExistsAsksTheServerOnlyWhereTheClientCan) {
    for (int patch : {0, 1}) {
        Close();
        Open(9, 2, patch);
        auto* xml = Value<TOraXML>(u"SYS.XMLTYPE");
        xml->SetAsString(u"<r/>");
        if (patch == 1) {
            EXPECT_EQ(ObjectErrorText([&] { xml->Exists(u"/r"); }), u"Function not supported");
        } else {
            // False is the double's answer; the logged call shows that it came from the client
            // library and not from a shortcut.
            EXPECT_FALSE(xml->Exists(u"/r"));
            EXPECT_EQ(Cache().LogCount("OCIXMLTypeExists"), 1);
        }
    }
}

// --- arrays and nested tables --------------------------------------------------------------------------

TEST_F(OraObjectsTest, ArraysGrowAndTrim) {
    auto* phones = Allocated<TOraArray>(u"PHONES_T");
    EXPECT_EQ(phones->MaxSize(), 5);
    EXPECT_EQ(phones->ItemType(), dcAnsiString);
    // Inserting at index 2 of an empty array makes three null elements; inserting at an index that
    // exists changes nothing.
    phones->InsertItem(2);
    EXPECT_EQ(phones->Size(), 3);
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(phones->ItemIsNull(k)) << k;
    phones->InsertItem(0);
    EXPECT_EQ(phones->Size(), 3);
    // Shrinking trims elements from the end, and growing again adds null ones, up to the maximum
    // of 5.
    phones->SetSize(1);
    EXPECT_EQ(phones->Size(), 1);
    phones->SetSize(5);
    EXPECT_EQ(phones->Size(), 5);
    EXPECT_TRUE(phones->ItemIsNull(4));
    EXPECT_FALSE(phones->ItemIsNull(9));  // a missing element is not null
    // The array is full, so the sixth element would get index 5. The client library's own range
    // error reaches the caller.
    EXPECT_EQ(ObjectErrorText([&] { phones->AppendItem(); }),
              u"ORA-22165: given index [5] must be in the range of [0] to [4]");
    phones->Clear();
    EXPECT_EQ(phones->Size(), 0);
}

TEST_F(OraObjectsTest, ArrayElementsByType) {
    auto* phones = Allocated<TOraArray>(u"PHONES_T");
    phones->SetItemAsAnsiString(0, "");
    EXPECT_FALSE(phones->ItemIsNull(0));  // an empty text is one zero byte, not null
    phones->SetItemAsWideString(1, u"año");
    EXPECT_EQ(phones->ItemAsWideString(1), u"año");
    EXPECT_FALSE(phones->IsNull());
    phones->SetItemIsNull(1, true);
    EXPECT_TRUE(phones->ItemIsNull(1));
    // A null element reads as an empty text, just like element 0, which was set to one. ItemIsNull
    // is what tells them apart.
    EXPECT_EQ(phones->ItemAsAnsiString(1), "");
    // Elements are not converted between types. Element 0 has a value here, and each accessor for
    // another type refuses it with the name of the type it wanted.
    EXPECT_EQ(ObjectErrorText([&] { phones->ItemAsInteger(0); }), u"Cannot convert type to Integer");
    EXPECT_EQ(ObjectErrorText([&] { phones->SetItemAsFloat(0, 1); }), u"Cannot convert type to Float");
    EXPECT_EQ(ObjectErrorText([&] { phones->SetItemAsDateTime(0, 1); }), u"Cannot convert type to Date");
    EXPECT_EQ(ObjectErrorText([&] { phones->ItemAsObject(0); }), u"Cannot convert type to Object");
    EXPECT_EQ(ObjectErrorText([&] { phones->ItemAsRef(0); }), u"Cannot convert type to Reference");
    // The class of the value has to match the kind of collection: an object type is no array, and
    // a varray is no nested table.
    EXPECT_EQ(ObjectErrorText([&] { Allocated<TOraArray>(u"ABC_T"); }), u"Type of object must be Array");
    EXPECT_EQ(ObjectErrorText([&] { Allocated<TOraNestTable>(u"PHONES_T"); }), u"Type of object must be Table");
    auto* names = Allocated<TOraNestTable>(u"NAME_TAB");
    names->SetItemAsAnsiString(2, "tres");
    EXPECT_EQ(names->ItemAsAnsiString(2), "tres");
    EXPECT_TRUE(names->ItemIsNull(0));
}

TEST_F(OraObjectsTest, NestedTablesSkipDeletedElements) {
    auto* items = Allocated<TOraNestTable>(u"ABC_TAB");
    for (int k = 0; k < 3; ++k) items->ItemAsObject(k)->SetAttrAsInteger(u"A", k * 10);
    // Deleting leaves a gap: the size falls to 2, but the last element keeps index 2. Size is then
    // no upper bound for indexes, so a loop from 0 to Size - 1 would miss it.
    items->DeleteItem(1);
    EXPECT_EQ(items->Size(), 2);
    EXPECT_EQ(items->ItemAsObject(2)->AttrAsInteger(u"A"), 20);
    EXPECT_EQ(ObjectErrorText([&] { items->DeleteItem(1); }), u"ORA-22160: element at index [1] does not exist");
    // Assigning a table copies it element by element.
    auto* copy = Allocated<TOraNestTable>(u"ABC_TAB");
    copy->Assign(items);
    // The copy keeps the gap too, so index 2 still holds 20.
    EXPECT_EQ(copy->Size(), 2);
    EXPECT_EQ(copy->ItemAsObject(0)->AttrAsInteger(u"A"), 0);
    EXPECT_EQ(copy->ItemAsObject(2)->AttrAsInteger(u"A"), 20);
    // An object written into an element is copied there.
    TOraObject* abc = Allocated(u"ABC_T");
    abc->SetAttrAsInteger(u"A", 5);
    // Index 3 is one past the last element, so the table grows. The element gets its own copy of
    // the object.
    copy->SetItemAsObject(3, abc);
    EXPECT_EQ(copy->ItemAsObject(3)->AttrAsInteger(u"A"), 5);
}

TEST_F(OraObjectsTest, NumberAndDateElements) {
    auto* person = Allocated(u"PERSON_T");
    // Makes the person itself not null, so the checks below concern ITEMS alone.
    person->SetAttrAsAnsiString(u"NAME", "x");
    // A null collection still gives a value to work with, and asking for it leaves the attribute
    // null. Writing an element through that value makes the attribute in the person not null.
    auto* items = static_cast<TOraNestTable*>(person->AttrAsObject(u"ITEMS"));
    EXPECT_TRUE(person->AttrIsNull(u"ITEMS"));
    items->ItemAsObject(0)->SetAttrAsDateTime(u"C", EncodeDate(2001, 9, 11));
    EXPECT_EQ(person->AttrAsDateTime(u"ITEMS[0].C"), EncodeDate(2001, 9, 11));
    EXPECT_FALSE(person->AttrIsNull(u"ITEMS"));
}

// --- record sets over nested data -----------------------------------------------------------------------

// A record buffer of a record set, freed with its complex values.
class TNestedRecord {
public:
    // Allocates the buffer and then initialises it, as the record set expects before a read or a
    // PutField. The data set must outlive the record, because the destructor hands the buffer back
    // to it; in the tests the record is declared after it.
    explicit TNestedRecord(TData& data) : data_(data) {
        data_.AllocRecBuf(buffer_);
        data_.InitRecord(buffer_);
    }
    ~TNestedRecord() { data_.FreeRecBuf(buffer_); }
    void* Get() const { return buffer_; }

private:
    TData& data_;
    void* buffer_ = nullptr;
};

TEST_F(OraObjectsTest, ATableDataShowsTheElementsLeftAfterADelete) {
    auto* items = Allocated<TOraNestTable>(u"ABC_TAB");
    for (int k = 0; k < 3; ++k) items->ItemAsObject(k)->SetAttrAsInteger(u"A", k * 10);
    items->DeleteItem(1);
    TTableData data;
    data.SetTable(items);
    data.Open();
    // For a table of objects, the element itself is a hidden field that holds a pointer, and the
    // attributes of the object are the visible fields.
    EXPECT_TRUE(data.FieldByName(u"ELEMENT")->Hidden());
    EXPECT_EQ(data.FieldByName(u"ELEMENT")->Size(), sizeof(void*));
    const Word a = data.FieldByName(u"A")->FieldNo();
    TNestedRecord record(data);
    std::vector<std::pair<Integer, Double>> seen;
    // The first call moves to the first record. Eof turns true when a call finds no further
    // record, so it is tested after the read and before the buffer is used.
    for (data.GetNextRecord(record.Get()); !data.Eof(); data.GetNextRecord(record.Get())) {
        Double value = -1;
        bool blank = true;
        data.GetField(a, record.Get(), &value, blank);
        EXPECT_FALSE(blank);
        seen.emplace_back(data.RecordIndex(record.Get()), value);
    }
    // RecordIndex gives the element's index in the table, not the record's position: the second
    // record has index 2, because element 1 was deleted.
    EXPECT_EQ(seen, (std::vector<std::pair<Integer, Double>>{{0, 0}, {2, 20}}));
    // The deleted element is no record.
    EXPECT_EQ(data.RecordCount(), 2);
    data.Close();
}

TEST_F(OraObjectsTest, ATableDataEditsTheElementsOfItsRecords) {
    auto* names = Allocated<TOraNestTable>(u"NAME_TAB");
    names->SetItemAsAnsiString(0, "uno");
    names->SetItemAsAnsiString(2, "tres-y-mas-de-veinte-letras");
    TTableData data;
    data.SetTable(names);
    data.Open();
    // The element type holds 20 characters, and the terminator makes 21. The 27 letters written
    // above are cut to 20 in the record.
    EXPECT_EQ(data.FieldByName(u"ELEMENT")->Size(), 21u);
    TNestedRecord record(data);
    std::vector<std::string> seen;
    // ELEMENT is the one field here and lies at the start of the buffer, so the buffer can be read
    // as its text. A null element is a record like the others, with its null flag set.
    for (data.GetNextRecord(record.Get()); !data.Eof(); data.GetNextRecord(record.Get()))
        seen.push_back(data.GetNull(1, record.Get()) ? "(null)" : static_cast<const char*>(record.Get()));
    EXPECT_EQ(seen, (std::vector<std::string>{"uno", "(null)", "tres-y-mas-de-veinte"}));
    // A new record becomes a new element at the end.
    TNestedRecord fresh(data);
    data.PutField(1, fresh.Get(), "cuatro");
    data.AppendRecord(fresh.Get());
    EXPECT_EQ(names->Size(), 4);
    EXPECT_EQ(names->ItemAsAnsiString(3), "cuatro");
    // An edited record writes its element; a deleted one deletes it.
    data.SetToBegin();
    data.GetNextRecord(record.Get());
    data.PutField(1, record.Get(), "one");
    data.UpdateRecord(record.Get());
    EXPECT_EQ(names->ItemAsAnsiString(0), "one");
    data.DeleteRecord();
    // Elements 1, 2 and 3 are left, with their indexes unchanged.
    EXPECT_EQ(names->Size(), 3);
    EXPECT_FALSE(names->ItemIsNull(0));
    EXPECT_EQ(names->ItemAsAnsiString(0), "");  // deleted: no element there any more
    data.Close();
}

TEST_F(OraObjectsTest, ARefDataShowsTheNamedObjectOrNothing) {
    TRefData without;
    EXPECT_EQ(ObjectErrorText([&] { without.Prepare(); }), u"Reference is not defined");
    auto* ref = Value<TOraRef>(u"scott.node_t");
    TRefData data;
    data.SetRef(ref);
    // Preparing needs the type of the reference, not an object. An unassigned REF therefore opens
    // as an empty set.
    data.Prepare();
    data.Open();
    TNestedRecord record(data);
    data.GetNextRecord(record.Get());
    EXPECT_TRUE(data.Eof());
    data.Close();
    void* node = Cache().KeepObject("SCOTT.NODE_T");
    ref->SetOCIRef(Cache().RefTo(node));
    ref->Pin();
    ref->SetAttrAsInteger(u"ID", 8);
    // The set is opened again without a new Prepare, and the record buffer from before is reused.
    // The object must be pinned by now, since its ID was set through the instance.
    data.Open();
    data.GetNextRecord(record.Get());
    ASSERT_FALSE(data.Eof());
    Integer id = 0;
    bool blank = true;
    data.GetField(data.FieldByName(u"ID")->FieldNo(), record.Get(), &id, blank);
    EXPECT_FALSE(blank);
    EXPECT_EQ(id, 8);
    data.GetNextRecord(record.Get());
    // A reference gives at most one record, so the second read reaches the end; stepping back from
    // there finds the record again.
    EXPECT_TRUE(data.Eof());
    data.GetPriorRecord(record.Get());
    EXPECT_FALSE(data.Bof());
    data.Close();
}

// --- parameters -------------------------------------------------------------------------------------------

TEST_F(OraObjectsTest, NamedTypeParametersBindTheirValues) {
    std::unique_ptr<TOCICommand, TFreeDeleter> command(connection->CreateCommand());
    command->SetSQL(u"begin keep(:obj, :ref, :doc, :tab); end;");
    TOraObject* abc = Value(u"ABC_T");  // not allocated yet: binding allocates it
    void* node = Cache().KeepObject("SCOTT.NODE_T");
    auto* ref = Value<TOraRef>(u"scott.node_t");
    ref->SetOCIRef(Cache().RefTo(node));
    auto* doc = Value<TOraXML>(u"SYS.XMLTYPE");
    doc->SetAsString(u"<a/>");
    auto* items = Value<TOraNestTable>(u"ABC_TAB");
    const std::pair<const char16_t*, Word> params[] = {
        {u"obj", dcObject}, {u"ref", dcReference}, {u"doc", dcOraXML}, {u"tab", dcTable}};
    // The order matches the names in params. The local array hides the fixture's list of the same
    // name, so Value, which fills that list, is called before this point.
    TOraObject* values[] = {abc, ref, doc, items};
    for (int k = 0; k < 4; ++k) {
        TOraParamDesc* p = static_cast<TOraParamDesc*>(command->FindParam(params[k].first));
        ASSERT_NE(p, nullptr);
        p->SetDataType(params[k].second);
        p->SetParamType(pdInput);
        p->SetObject(values[k]);
    }
    command->Execute(1);
    // A plain object, XML and a table are bound alike, with 108, and the REF with 110. The object
    // and the table are allocated by the binding and have had nothing set, so they go as null,
    // with indicator -1; the XML value has text and goes with 0.
    EXPECT_TRUE(Cache().LogHasInOrder({"OCIBindByName :obj 0 108 0", "OCIBindObject SCOTT.ABC_T instance -1",
                                       "OCIBindByName :ref 0 110 0", "OCIBindObject SCOTT.NODE_T ref",
                                       "OCIBindByName :doc 0 108 0", "OCIBindObject SYS.XMLTYPE instance 0 <a/>",
                                       "OCIBindByName :tab 0 108 0", "OCIBindObject SCOTT.ABC_TAB instance -1",
                                       "OCIStmtExecute 1 0"}))
        << Cache().CallLog();
    EXPECT_NE(abc->Instance(), nullptr);
    // A parameter of a named type without a value is refused.
    std::unique_ptr<TOCICommand, TFreeDeleter> bare(connection->CreateCommand());
    bare->SetSQL(u"begin keep(:obj); end;");
    bare->FindParam(u"obj")->SetDataType(dcObject);
    // An output parameter needs a value object as well, for the result to be placed into.
    bare->FindParam(u"obj")->SetParamType(pdOutput);
    EXPECT_EQ(ObjectErrorText([&] { bare->Execute(1); }), u"Unknown data type of parameter obj");
}

}  // namespace
