/*
 * Checks the metadata that describes columns and object types: type codes, attribute paths, field
 * lookup, renaming of duplicate columns and expansion of object columns into child fields. The
 * tests build small type trees and descriptor lists, run one operation and compare names, order
 * and reference counts. Object types are reference counted and shared between attributes,
 * descriptors and the tests, so the exact counts show who holds a type. The fixture's nested types
 * feed both the path lookups and the expansion tests.
 */
#include "dataaccess/core/MemData.h"
#include "platform/rtl/Strings.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Releases the types a test made when it ends, so counts can be checked before that.
struct TTypes {
    // Each entry stands for the reference its type was created with, so a type made here counts at
    // least 1 until the test ends.
    std::vector<TObjectType*> made;
    ~TTypes() {
        for (auto* t : made) t->Release();
    }
    TObjectType* Make(const String& name, Word dataType, Integer size = 0) {
        auto* t = new TObjectType;
        t->SetName(name);
        t->SetDataType(dataType);
        t->SetSize(size);
        made.push_back(t);
        return t;
    }
};

// The attribute joins its type before its object type is set, so it already has an owner by then.
// That matters when both are the same type, because such a reference is not counted. Sizes are
// nominal: 4 for dcInt32 and 8 for the rest, with a length of 20 for dcAnsiString alone.
TAttribute* AddAttr(TObjectType* type, const String& name, Word dataType, TObjectType* attrType = nullptr) {
    auto* a = type->AddAttribute(new TAttribute);
    a->SetName(name);
    a->SetDataType(dataType);
    a->SetSize(dataType == dcInt32 ? 4 : 8);
    a->SetLength(dataType == dcAnsiString ? 20 : 0);
    a->SetObjectType(attrType);
    return a;
}

TEST(DataTypeCodes, KeepTheirValues) {
    const std::pair<Word, Word> codes[] = {
        {dcAnsiString, 1}, {dcInt8, 2},     {dcInt16, 3},          {dcInt32, 4},        {dcFloat, 5},
        {dcDate, 6},       {dcTime, 7},     {dcDateTime, 8},       {dcUInt16, 9},       {dcBoolean, 10},
        {dcInt64, 11},     {dcCurrency, 12}, {dcBlob, 13},         {dcMemo, 14},        {dcObject, 15},
        {dcReference, 16}, {dcArray, 17},   {dcTable, 18},         {dcVariant, 19},     {dcAnsiStringRef, 20},
        {dcBytes, 21},     {dcVarBytes, 22}, {dcVarBytesRef, 23},  {dcUInt32, 24},      {dcWideString, 25},
        {dcWideStringRef, 26}, {dcBCD, 27}, {dcFMTBCD, 28},        {dcGuid, 29},        {dcWideMemo, 30},
        {dcSQLTimeStamp, 31}, {dcCursor, 32},
    };
    for (auto [code, value] : codes) EXPECT_EQ(code, value);
    // The loop runs one past each end of the table, 0 and 33, so both unknown codes must be
    // refused too. The object codes are the closed range 15 to 18.
    for (Word w = 0; w <= 33; ++w) EXPECT_EQ(IsObjectDataType(w), w >= 15 && w <= 18) << w;
}

// --- Object types and attribute paths -------------------------------------------------------

class ObjectTypeTest : public ::testing::Test {
protected:
    // Built from the inside out, since an attribute needs its type to exist: person holds addr,
    // which holds the five-element array lines. This leaves counts of 2 for lines, 2 for addr and
    // 1 for person, the starting point for the count checks below.
    void SetUp() override {
        lines = types.Make(u"T_LINES", dcArray, 5);
        AddAttr(lines, u"ELEMENT", dcAnsiString);
        addr = types.Make(u"T_ADDR", dcObject);
        AddAttr(addr, u"Street", dcAnsiString);
        AddAttr(addr, u"LINES", dcArray, lines);
        person = types.Make(u"T_PERSON", dcObject);
        AddAttr(person, u"ID", dcInt32);
        AddAttr(person, u"ADDR", dcObject, addr);
    }
    TTypes types;
    TObjectType *lines = nullptr, *addr = nullptr, *person = nullptr;
};

TEST_F(ObjectTypeTest, FindAttributeByPath) {
    // Names match without regard to case and leading blanks are skipped. What stands between the
    // brackets is not checked, since an array type has one attribute for its elements, but the
    // closing bracket is required. The owner column names the type in which the path ends, not the
    // one where the search began.
    struct Case {
        const char16_t* path;
        const char16_t* found;  // attribute name, nullptr for none
        TObjectType* owner;
    } cases[] = {
        {u"id", u"ID", person},
        {u"  Addr", u"ADDR", person},
        {u"addr.street", u"Street", addr},
        {u"ADDR.LINES", u"LINES", addr},
        {u"addr.lines[3]", u"ELEMENT", lines},
        {u"addr.lines[ anything ]", u"ELEMENT", lines},
        {u"addr.zip", nullptr, nullptr},
        {u"addr.lines[3", nullptr, nullptr},
        {u"id.x", nullptr, nullptr},  // a dot after a scalar attribute
        {u"", nullptr, nullptr},
        {u"nope", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        TAttribute* a = person->FindAttribute(c.path);
        if (!c.found) {
            EXPECT_EQ(a, nullptr);
            continue;
        }
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->Name(), c.found);
        EXPECT_EQ(a->Owner(), c.owner);
    }
    // A search that starts at the array type itself begins directly with the bracket.
    EXPECT_EQ(lines->FindAttribute(u"[0]")->Name(), u"ELEMENT");
    try {
        person->AttributeByName(u"addr.zip");
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Attribute addr.zip not found");
    }
    // The index counts from 0 and AttributeNo from 1. person has two attributes, so index 2 is the
    // first one out of range.
    EXPECT_EQ(person->Attributes(1)->AttributeNo(), 2);
    EXPECT_THROW(person->Attributes(2), EListError);
}

TEST_F(ObjectTypeTest, AttributeTypesAreCountedExceptTheOwnersOwn) {
    EXPECT_EQ(addr->RefCount(), 2);  // the test's and ADDR's
    TAttribute* a = person->Attributes(1);
    // Replacing the type gives back the old reference and takes a new one: addr drops from 2 to 1,
    // and lines rises from 2 to 3, held by the test, LINES and now ADDR.
    a->SetObjectType(lines);
    EXPECT_EQ(addr->RefCount(), 1);
    EXPECT_EQ(lines->RefCount(), 3);
    a->SetObjectType(lines);  // unchanged: nothing
    EXPECT_EQ(lines->RefCount(), 3);

    // A type holding an attribute of its own type is freed by its last outside release.
    auto* self = new TObjectType;
    self->SetName(u"T_NODE");
    self->SetDataType(dcObject);
    // Were this reference counted, the type would keep itself alive: the count would be 2 here,
    // and the single Release below would leave it at 1.
    AddAttr(self, u"NEXT", dcObject, self);
    EXPECT_EQ(self->RefCount(), 1);
    self->Release();  // the sanitizer reports a leak if this did not free it
}

TEST_F(ObjectTypeTest, DBObjectHoldsItsType) {
    auto* obj = new TDBObject;
    obj->SetObjectType(person);
    EXPECT_EQ(person->RefCount(), 2);
    obj->SetObjectType(addr);
    EXPECT_EQ(person->RefCount(), 1);
    // The pointer is a dummy that the test does not dereference, and both flags start false so
    // that the call has to set them. A plain TDBObject has a type but no values, so the attribute
    // reads as null.
    Pointer buf = reinterpret_cast<Pointer>(1);
    bool blank = false, native = false;
    obj->GetAttributeValue(u"ID", buf, blank, native);
    EXPECT_TRUE(blank);
    EXPECT_TRUE(native);
    EXPECT_TRUE(obj->GetAttrIsNull(u"ID"));
    obj->Release();
    EXPECT_EQ(addr->RefCount(), 2);
}

// --- Field descriptors ------------------------------------------------------------------------

TFieldDesc* AddField(TFieldDescs& fields, const String& name, Word dataType = dcInt32, TFieldDesc* parent = nullptr) {
    // The list takes over the descriptor, so callers keep plain pointers that are valid as long as
    // the list holds them. The actual name is the dotted path from the top, such as "A.B", while
    // the name is just the last part. Field numbers start at 1.
    auto* f = new TFieldDesc;
    f->SetName(name);
    f->SetActualName(parent ? parent->ActualName() + u"." + name : name);
    f->SetDataType(dataType);
    f->SetParentField(parent);
    f->SetFieldNo(static_cast<Word>(fields.Count() + 1));
    fields.Add(f);
    return f;
}

TEST(FieldDescs, FindFieldPrefersTopLevelNamesThenPaths) {
    TFieldDescs fields;
    TFieldDesc* a = AddField(fields, u"A", dcObject);
    TFieldDesc* childB = AddField(fields, u"B", dcInt32, a);
    TFieldDesc* b = AddField(fields, u"B");
    TFieldDesc* childC = AddField(fields, u"C", dcInt32, a);
    // The child B comes before the top-level B in the list, yet "b" must give the top-level one;
    // the child is reached as "a.b". With no top-level C, a bare "c" falls back to the child.
    struct Case {
        const char16_t* name;
        TFieldDesc* expected;
    } cases[] = {{u"b", b}, {u"a.b", childB}, {u"A.C", childC}, {u"c", childC}, {u"a", a}, {u"x", nullptr}, {u"a.x", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        EXPECT_EQ(fields.FindField(c.name), c.expected);
    }
    try {
        fields.FieldByName(u"x");
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Field x not found");
    }
    EXPECT_EQ(fields.Items(2), b);
}

// Quoted names may differ only in case: the field named exactly as asked wins over an earlier
// one that is the same text to the locale's case-blind comparison, which still finds the rest.
TEST(FieldDescs, FindFieldPrefersTheNameAsWritten) {
    TFieldDescs fields;
    TFieldDesc* mixed = AddField(fields, u"Name");
    TFieldDesc* upper = AddField(fields, u"NAME");
    TFieldDesc* accented = AddField(fields, u"A\u00F1o");
    struct Case {
        const char16_t* name;
        TFieldDesc* expected;
    } cases[] = {{u"Name", mixed}, {u"NAME", upper}, {u"name", mixed}, {u"nAME", mixed},
                 {u"A\u00F1o", accented}, {u"A\u00D1O", accented}, {u"Ano", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        EXPECT_EQ(fields.FindField(c.name), c.expected);
    }
}

TEST(FieldDescs, NamesAreMadeUnique) {
    // An empty name becomes "_" and its index from 0. The first of several alike names stays, and
    // later ones take _1, _2 and so on, keeping their own case. Such a name can clash with an
    // existing column, which then moves on: in "A_1", "A", "A" the third column becomes "A_1", so
    // the first has to become "A_1_1".
    struct Case {
        std::vector<String> names;
        std::vector<String> expected;
    } cases[] = {
        {{u"ID", u"id", u"ID"}, {u"ID", u"id_1", u"ID_2"}},
        {{u"", u""}, {u"_0", u"_1"}},
        {{u"", u"A", u"A"}, {u"_0", u"A", u"A_1"}},
        {{u"B", u"A", u"B", u"A"}, {u"B", u"A", u"B_1", u"A_1"}},
        {{u"ID", u"ID", u"ID_1"}, {u"ID", u"ID_1", u"ID_1_1"}},
        {{u"X", u"Y"}, {u"X", u"Y"}},
        // A column already named as a suffixed one is renamed in its turn, wherever it stands.
        {{u"A_1", u"A", u"A"}, {u"A_1_1", u"A", u"A_1"}},
        {{u"A", u"a_1", u"A"}, {u"A", u"a_1_1", u"A_1"}},
        {{u"A", u"A", u"A_1", u"A_1_1"}, {u"A", u"A_1", u"A_1_1", u"A_1_1_1"}},
        {{u"A", u"A", u"A", u"A_2"}, {u"A", u"A_1", u"A_2", u"A_2_1"}},
        {{u"", u"_0"}, {u"_0", u"_0_1"}},
        {{u"b", u"B", u"a", u"A", u"b"}, {u"b", u"B_1", u"a", u"A_1", u"b_2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        TFieldDescs fields;
        for (const auto& n : c.names) AddField(fields, n);
        fields.MakeNamesUnique();
        std::vector<String> got;
        for (Integer i = 0; i < fields.Count(); ++i) got.push_back(fields.Items(i)->Name());
        EXPECT_EQ(got, c.expected);
    }
    // Reserved marks each column of a clashing group, even "K", which keeps its name; "L" clashes
    // with nothing and stays unmarked.
    TFieldDescs fields;
    AddField(fields, u"K");
    AddField(fields, u"k");
    AddField(fields, u"L");
    fields.MakeNamesUnique();
    EXPECT_TRUE(fields.Items(0)->Reserved());
    EXPECT_TRUE(fields.Items(1)->Reserved());
    EXPECT_FALSE(fields.Items(2)->Reserved());
}

// A server may describe hundreds of columns under one long name, beside columns already named
// as the renaming names them.
TEST(FieldDescs, ManyAlikeNamesTakeTheirSuffixesInColumnOrder) {
    const String name(128, u'N');
    const String lower(128, u'n');
    TFieldDescs fields;
    AddField(fields, name + u"_5");
    AddField(fields, lower + u"_1");
    constexpr Integer Alike = 300;
    // The first of the 300 keeps the plain name and the others take _1 to _299. The sixth one
    // therefore claims "_5" and the second "_1", which pushes the two columns added earlier to
    // "_5_1" and "_1_1". The second clash is case-blind, as that column is in lower case.
    for (Integer i = 0; i < Alike; ++i) AddField(fields, name);
    fields.MakeNamesUnique();
    EXPECT_EQ(fields.Items(0)->Name(), name + u"_5_1");
    EXPECT_EQ(fields.Items(1)->Name(), lower + u"_1_1");
    EXPECT_EQ(fields.Items(2)->Name(), name);
    // The offset of 2 skips the two columns added before the alike ones.
    for (Integer i = 1; i < Alike; ++i) EXPECT_EQ(fields.Items(2 + i)->Name(), name + u"_" + IntToStr(i)) << i;
}

TEST(FieldDescs, AssignCopiesOnlyTheLayoutFields) {
    // Declared before the descriptors, so it is destroyed after them and the type outlives its
    // users.
    TTypes types;
    TObjectType* t = types.Make(u"T", dcObject);
    TFieldDesc source, target;
    source.SetName(u"N");
    source.SetActualName(u"AN");
    source.SetDataType(dcFloat);
    source.SetLength(10);
    source.SetScale(2);
    source.SetSize(8);
    source.SetOffset(12);
    source.SetRequired(true);
    source.SetFieldNo(3);
    source.SetSubDataType(dcWideString);
    source.SetFixed(true);
    // The target gets a subtype and an object type of its own beforehand, so that an Assign which
    // overwrote them would show. The count of 2 below is the test's reference and the target's.
    target.SetSubDataType(dcAnsiString);
    target.SetObjectType(t);
    target.Assign(&source);
    EXPECT_EQ(target.Name(), u"N");
    EXPECT_EQ(target.ActualName(), u"AN");
    EXPECT_EQ(target.DataType(), dcFloat);
    EXPECT_EQ(target.Length(), 10);
    EXPECT_EQ(target.Scale(), 2);
    EXPECT_EQ(target.Size(), 8u);
    EXPECT_EQ(target.Offset(), 12);
    EXPECT_TRUE(target.Required());
    EXPECT_EQ(target.FieldNo(), 3);
    EXPECT_EQ(target.SubDataType(), dcAnsiString);
    EXPECT_FALSE(target.Fixed());
    EXPECT_EQ(target.ObjectType(), t);
    EXPECT_EQ(target.ParentField(), nullptr);
    EXPECT_EQ(t->RefCount(), 2);
    target.SetObjectType(nullptr);
    EXPECT_EQ(t->RefCount(), 1);
}

// Adds no behaviour; its class name lets a test see that the expansion creates descriptors of the
// class it was given.
class TMyFieldDesc : public TFieldDesc {
    QV_CLASS(TMyFieldDesc, TFieldDesc)
};

class ChildFields : public ObjectTypeTest {};

TEST_F(ChildFields, ObjectColumnsExpandIntoPathsAndArrayElements) {
    TFieldDescs fields;
    TFieldDesc* column = AddField(fields, u"P", dcObject);
    column->SetObjectType(person);
    column->SetReadOnly(true);
    // Expansion goes depth first: P.ADDR is followed at once by its own children, and the array of
    // size 5 yields [0] to [4], nine new descriptors in all. Read-only is handed down from the
    // column.
    fields.CreateObjectFields(person, column, TMyFieldDesc::StaticClass(), false, nullptr);
    std::vector<String> actual;
    // Item 0 is the column itself, so the children start at 1.
    for (Integer i = 1; i < fields.Count(); ++i) {
        TFieldDesc* f = fields.Items(i);
        actual.push_back(f->ActualName());
        EXPECT_EQ(f->FieldNo(), i + 1);
        EXPECT_TRUE(f->ReadOnly());
        EXPECT_EQ(f->ClassName(), u"TMyFieldDesc");
    }
    EXPECT_EQ(actual, (std::vector<String>{u"P.ID", u"P.ADDR", u"P.ADDR.Street", u"P.ADDR.LINES", u"P.ADDR.LINES[0]",
                                           u"P.ADDR.LINES[1]", u"P.ADDR.LINES[2]", u"P.ADDR.LINES[3]",
                                           u"P.ADDR.LINES[4]"}));
    // A child's name is just its last part, here "[2]", while the lookup goes by the full path.
    EXPECT_EQ(fields.FindField(u"p.addr.lines[2]")->Name(), u"[2]");
    EXPECT_EQ(fields.FindField(u"street")->ParentField()->Name(), u"ADDR");
    EXPECT_EQ(addr->RefCount(), 3);  // the test's, the attribute's and the child descriptor's
    // Clearing the list gives back the references its descriptors held: addr returns to the test's
    // and the attribute's, person to the test's alone.
    fields.Clear();
    EXPECT_EQ(addr->RefCount(), 2);
    EXPECT_EQ(person->RefCount(), 1);
}

TEST_F(ChildFields, ArraysAreCappedOrSparse) {
    TObjectType* big = types.Make(u"T_BIG", dcArray, 500);
    AddAttr(big, u"ELEMENT", dcInt32);
    // Of 500 elements a normal expansion describes the first 100, [0] to [99], and a sparse one
    // just [0]. Without a parent the actual names start at the bracket.
    struct Case {
        bool sparse;
        Integer expected;
    } cases[] = {{false, 100}, {true, 1}};
    for (const auto& c : cases) {
        TFieldDescs fields;
        fields.CreateObjectFields(big, nullptr, nullptr, c.sparse, nullptr);
        ASSERT_EQ(fields.Count(), c.expected);
        EXPECT_EQ(fields.Items(0)->ActualName(), u"[0]");
        EXPECT_EQ(fields.Items(c.expected - 1)->Name(), u"[" + std::u16string(c.expected == 100 ? u"99" : u"0") + u"]");
    }
    TFieldDescs named;
    // The callback replaces the bracketed index with its own text: index 0 gives "(a)" and index 4
    // gives "(e)".
    named.CreateObjectFields(lines, nullptr, nullptr, false,
                             [](TObjectType*, Integer i) { return u"(" + std::u16string(1, static_cast<char16_t>(u'a' + i)) + u")"; });
    EXPECT_EQ(named.Items(4)->Name(), u"(e)");
    // The class passed in must descend from TFieldDesc; another class is refused with a cast
    // error.
    EXPECT_THROW(named.CreateObjectFields(lines, nullptr, TObjectType::StaticClass(), false, nullptr), EInvalidCast);
}

TEST_F(ChildFields, SelfContainingTypesDoNotExpandForever) {
    auto* node = types.Make(u"T_NODE", dcObject);
    AddAttr(node, u"V", dcInt32);
    AddAttr(node, u"NEXT", dcObject, node);
    TFieldDescs fields;
    // NEXT gets a descriptor, but its type is the one being expanded, so the expansion stops there
    // with two fields instead of going on to NEXT.V and NEXT.NEXT.
    fields.CreateObjectFields(node, nullptr, nullptr, false, nullptr);
    ASSERT_EQ(fields.Count(), 2);
    EXPECT_EQ(fields.Items(1)->ActualName(), u"NEXT");
}

}  // namespace
