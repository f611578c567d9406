// The in-memory table: the application's result table, persistent rows, structure changes,
// clearing, copying, and its binary stream both ways, corrupt streams included.
#include "dataaccess/core/VirtualTable.h"

#include "platform/rtl/Bcd.h"
#include "platform/rtl/Strings.h"
#include "tests/support/TestDataSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// The application's result table: fifteen persistent fields.
struct Datos {
    // The owner is declared before the table because members are initialised in declaration order
    // and the table's initialiser calls owner.get(). The table and each field are created with
    // this owner, so the struct has no delete of its own.
    std::unique_ptr<TComponent> owner = std::make_unique<TComponent>(nullptr);
    TVirtualTable* table = new TVirtualTable(owner.get());

    // The fields are created as components and attached to the table instead of being added with
    // AddField, so the table has fields but no definitions until it opens. They add up to fifteen:
    // one integer, seven strings, six floats and the closing one-character string.
    // ResultTableShape checks that number for both fields and definitions.
    Datos() {
        // Name and size are set before SetDataSet, so the table receives a field that is already
        // fully described. The size is the limit that ResultTableShape later sees text cut to.
        auto str = [&](const Char* name, Integer size) {
            auto* f = new TStringField(owner.get());
            f->SetFieldName(name);
            f->SetSize(size);
            f->SetDataSet(table);
        };
        auto* linea = new TIntegerField(owner.get());
        linea->SetFieldName(u"LINEA");
        linea->SetDataSet(table);
        str(u"CODIGO", 11);
        str(u"DESCRIPCION", 45);
        str(u"DOMICILIO", 50);
        str(u"POBLACION", 50);
        str(u"PROVINCIA", 50);
        str(u"CP", 8);
        str(u"CIF", 20);
        for (const Char* name : {u"SUMA", u"SUMA_CONTADO", u"SUMA_PRIMER_TRIMESTRE", u"SUMA_SEGUNDO_TRIMESTRE",
                                 u"SUMA_TERCER_TRIMESTRE", u"SUMA_CUARTO_TRIMESTRE"}) {
            auto* f = new TFloatField(owner.get());
            f->SetFieldName(name);
            f->SetDataSet(table);
        }
        str(u"TIPO_NUMFAC", 1);
    }
    void Add(Integer line, const String& cif, Double sum, const String& kind) {
        table->Append();
        table->FieldByName(u"LINEA")->SetAsInteger(line);
        table->FieldByName(u"CODIGO")->SetAsString(u"C" + IntToStr(line));
        table->FieldByName(u"DESCRIPCION")->SetAsString(u"Proveedor número " + IntToStr(line));
        table->FieldByName(u"CP")->SetAsString(u"28001");
        table->FieldByName(u"CIF")->SetAsString(cif);
        table->FieldByName(u"SUMA")->SetAsFloat(sum);
        table->FieldByName(u"SUMA_PRIMER_TRIMESTRE")->SetAsFloat(sum / 4);
        table->FieldByName(u"TIPO_NUMFAC")->SetAsString(kind);
        table->Post();
    }
};

// Two rows come from Add and a third is built by hand with over-long text. The checks right after
// its Post read that third row, since posting leaves it current; SUMA was not assigned there and
// must be null, not zero.
TEST(VirtualTable, ResultTableShape) {
    Datos d;
    TVirtualTable* t = d.table;
    t->Open();
    EXPECT_EQ(t->FieldCount(), 15);
    EXPECT_EQ(t->FieldDefs()->Count(), 15);
    d.Add(1, u"B12345678", 3005.06, u"R");
    d.Add(2, u"A87654321", 10000, u"E");
    t->Append();
    t->FieldByName(u"TIPO_NUMFAC")->SetAsString(u"RE");  // cut to one character
    // Sixty characters go into a column of fifty, and the first fifty are expected back without an
    // exception.
    t->FieldByName(u"DOMICILIO")->SetAsString(String(60, u'x'));
    t->Post();
    EXPECT_EQ(t->FieldByName(u"TIPO_NUMFAC")->AsString(), u"R");
    EXPECT_EQ(t->FieldByName(u"DOMICILIO")->AsString().size(), 50u);
    EXPECT_TRUE(t->FieldByName(u"SUMA")->IsNull());
    t->First();
    EXPECT_EQ(t->FieldByName(u"DESCRIPCION")->AsString(), u"Proveedor número 1");
    // Exact comparison of doubles is fine here: the stored value and the expected one come from
    // the same literal, and no arithmetic is done on SUMA.
    EXPECT_EQ(t->FieldByName(u"SUMA")->AsFloat(), 3005.06);
    EXPECT_EQ(t->RecordCount(), 3);
    // The form description of the application's table holds no rows.
    Datos empty;
    TMemoryStream s;
    empty.table->SaveToStream(&s, false);
    EXPECT_EQ(s.Size(), 10);  // definitions are derived from the fields only when it opens
}

// With nothing defined, the stream is only its frame: a 16-bit version, a 16-bit definition count,
// a 16-bit field count and a 32-bit record count, so 2 + 2 + 2 + 4 = 10 bytes. The version is 3,
// low byte first, and the counts are zero.
TEST(VirtualTable, EmptyTableIsTenBytes) {
    TVirtualTable t;
    TMemoryStream s;
    t.SaveToStream(&s, false);
    // This must stop the test on a mismatch, because memcmp below reads ten bytes from the
    // stream's memory whatever its size.
    ASSERT_EQ(s.Size(), 10);
    const Byte expected[10] = {3, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(s.Memory(), expected, 10), 0);
}

// Each test starts with an open, empty table of an integer and a ten-character string. The name is
// passed to Add as a Variant so that a test can store Null as well as an empty string.
class TableTest : public ::testing::Test {
protected:
    void SetUp() override {
        t.AddField(u"ID", ftInteger);
        t.AddField(u"NAME", ftString, 10);
        t.Open();
    }
    void Add(Integer id, const Variant& name) {
        t.Append();
        t.FieldByName(u"ID")->SetAsInteger(id);
        t.FieldByName(u"NAME")->SetValue(name);
        t.Post();
    }
    TVirtualTable t;
};

// Rows outlive a close under the default options. Once the options hold voStored alone, the next
// open still finds both rows, because the earlier close had kept them; it is the following close
// that drops them. The option therefore counts when the table closes, not when it is set.
TEST_F(TableTest, PersistentDataAcrossCloseAndOpen) {
    Add(1, u"a");
    Add(2, u"b");
    t.Close();
    t.Open();
    EXPECT_EQ(t.RecordCount(), 2);
    t.Close();
    t.SetOptions(TVirtualTableOptions{voStored});
    t.Open();
    EXPECT_EQ(t.RecordCount(), 2);
    t.Close();
    t.Open();
    EXPECT_EQ(t.RecordCount(), 0);
}

// Adding or deleting a column on an open table rebuilds it in place: it stays active, keeps its
// rows, and the new column is null in them. Later checks move with Last or First before reading,
// so they don't depend on where the rebuild leaves the cursor.
TEST_F(TableTest, StructureChangesKeepRows) {
    Add(1, u"a");
    Add(2, u"b");
    // A column of unknown type is taken as a string of twenty characters, as the definition read
    // back below shows.
    t.AddField(u"EXTRA", ftUnknown);
    EXPECT_TRUE(t.Active());
    EXPECT_EQ(t.FieldDefs()->Find(u"EXTRA")->DataType(), ftString);
    EXPECT_EQ(t.FieldDefs()->Find(u"EXTRA")->Size(), 20);
    EXPECT_EQ(t.RecordCount(), 2);
    t.Last();
    EXPECT_EQ(t.FieldByName(u"NAME")->AsString(), u"b");
    EXPECT_TRUE(t.FieldByName(u"EXTRA")->IsNull());
    t.DeleteField(u"NAME");
    EXPECT_EQ(t.RecordCount(), 2);
    EXPECT_EQ(t.FindField(u"NAME"), nullptr);
    t.First();
    EXPECT_EQ(t.FieldByName(u"ID")->AsInteger(), 1);
    // These two types are refused by AddField itself, while the table is open, and not at some
    // later open.
    EXPECT_THROW(t.AddField(u"X", ftTimeStamp), EDatabaseError);
    EXPECT_THROW(t.AddField(u"X", ftFixedChar), EDatabaseError);
}

// The table hears of a definition added bare only once it is whole, and reads it then.
TEST(VirtualTable, BareDefinitionIsHeardOfWhenWhole) {
    TVirtualTable t;
    t.AddField(u"ID", ftInteger);
    // Until told otherwise, a bare definition is a string of size 20. Opening with that default
    // would make LATER a text column, so the type has to be changed before Open.
    TFieldDef* bare = t.FieldDefs()->AddFieldDef();
    EXPECT_EQ(bare->DataType(), ftString);
    EXPECT_EQ(bare->Size(), 20);
    bare->SetName(u"LATER");
    bare->SetDataType(ftInteger);
    t.Open();
    // AppendRecord assigns by position, so the second value reaches LATER only if the table has
    // both definitions in order.
    t.AppendRecord({Variant(1), Variant(2)});
    EXPECT_EQ(t.FieldByName(u"LATER")->AsInteger(), 2);
}

// A definition added bare to an open table with rows cannot be built into the table yet: the
// rows stay, and the table takes the definition in once it has its name.
TEST_F(TableTest, BareDefinitionOnAnOpenTableKeepsTheRows) {
    Add(1, u"a");
    Add(2, u"b");
    TFieldDef* bare = t.FieldDefs()->AddFieldDef();
    EXPECT_TRUE(t.Active());
    EXPECT_EQ(t.RecordCount(), 2);
    t.Last();
    EXPECT_EQ(t.FieldByName(u"NAME")->AsString(), u"b");
    // Naming the definition is what lets the open table take it in. Its type is left at the
    // default, and the two existing rows get null in the new column.
    bare->SetName(u"LATER");
    EXPECT_TRUE(t.Active());
    EXPECT_EQ(t.RecordCount(), 2);
    t.First();
    EXPECT_EQ(t.FieldByName(u"ID")->AsInteger(), 1);
    EXPECT_EQ(t.FieldByName(u"NAME")->AsString(), u"a");
    // FindField returns null for an absent column, so the test stops here instead of going on to
    // read a field that was not built.
    ASSERT_NE(t.FindField(u"LATER"), nullptr);
    EXPECT_TRUE(t.FieldByName(u"LATER")->IsNull());
}

// Clear is called with an edit pending. It must abandon the edit and the rows together, leaving
// the table open in browse state; the Add afterwards shows that rows can still be posted and that
// the count restarts from zero.
TEST_F(TableTest, ClearDuringEditLeavesOpenEmptyBrowsing) {
    Add(1, u"a");
    t.Edit();
    t.FieldByName(u"NAME")->SetAsString(u"z");
    t.Clear();
    EXPECT_TRUE(t.Active());
    EXPECT_EQ(t.State(), dsBrowse);
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_EQ(t.RecordCount(), 0);
    Add(5, u"e");
    EXPECT_EQ(t.RecordCount(), 1);
}

// An empty string and a null have no characters to tell them apart, so the stream has to record
// the difference. The three rows cover empty, null and ordinary text, and the last one also shows
// that reading stays aligned after the two without text.
TEST_F(TableTest, StreamRoundTripKeepsEmptyNullAndText) {
    Add(1, u"");
    Add(2, Null());
    Add(3, u"text");
    TMemoryStream s;
    t.SaveToStream(&s);
    TVirtualTable copy;
    // Saving leaves the stream positioned after the last byte written, so it has to go back to the
    // start before loading.
    s.SetPosition(0);
    copy.LoadFromStream(&s);
    EXPECT_FALSE(copy.Active());  // loaded closed, rows kept
    copy.Open();
    ASSERT_EQ(copy.RecordCount(), 3);
    copy.First();
    EXPECT_FALSE(copy.FieldByName(u"NAME")->IsNull());
    EXPECT_EQ(copy.FieldByName(u"NAME")->AsString(), u"");
    copy.Next();
    EXPECT_TRUE(copy.FieldByName(u"NAME")->IsNull());
    copy.Next();
    EXPECT_EQ(copy.FieldByName(u"NAME")->AsString(), u"text");
    EXPECT_EQ(copy.FieldByName(u"ID")->AsInteger(), 3);
}

// One row with a column of each type listed goes through the stream. The values are picked to
// expose a wrong width or sign: 65000 does not fit a signed 16-bit number, -1234567890123 does not
// fit 32 bits, and the text includes characters outside ASCII.
TEST(VirtualTableStream, AllKindsRoundTrip) {
    TVirtualTable t;
    t.AddField(u"S", ftSmallint);
    t.AddField(u"W", ftWord);
    t.AddField(u"B", ftBoolean);
    t.AddField(u"L", ftLargeint);
    t.AddField(u"C", ftCurrency);
    t.AddField(u"BC", ftBCD, 2);
    t.AddField(u"D", ftDate);
    t.AddField(u"DT", ftDateTime);
    t.AddField(u"WS", ftWideString, 5);
    t.AddField(u"M", ftMemo);
    t.AddField(u"WM", ftWideMemo);
    t.AddField(u"BY", ftBytes, 3);
    t.AddField(u"VB", ftVarBytes, 4);
    t.AddField(u"V", ftVariant);
    t.AddField(u"G", ftGuid);
    t.Open();
    t.Append();
    t.FieldByName(u"S")->SetAsInteger(-7);
    t.FieldByName(u"W")->SetAsInteger(65000);
    t.FieldByName(u"B")->SetAsBoolean(true);
    t.FieldByName(u"L")->SetAsLargeInt(-1234567890123LL);
    t.FieldByName(u"C")->SetAsFloat(12.5);
    t.FieldByName(u"BC")->SetAsCurrency(Currency(3.25));
    t.FieldByName(u"D")->SetAsDateTime(EncodeDate(2015, 3, 31));
    // Half a day is added so that the time part is noon; a column stored as a bare date would lose
    // it.
    t.FieldByName(u"DT")->SetAsDateTime(EncodeDate(2015, 3, 31) + 0.5);
    t.FieldByName(u"WS")->SetAsString(u"añoé");
    t.FieldByName(u"M")->SetAsString(u"memo text");
    t.FieldByName(u"WM")->SetAsString(u"wide memo ñ");
    t.FieldByName(u"BY")->SetAsBytes(TBytes{1, 2, 3});
    // Two bytes in a column of at most four: the value must come back with its own length, not
    // padded to the column's size.
    t.FieldByName(u"VB")->SetAsBytes(TBytes{9, 8});
    t.FieldByName(u"V")->SetValue(Variant(u"var"));
    t.FieldByName(u"G")->SetAsString(u"{00112233-4455-6677-8899-AABBCCDDEEFF}");
    t.Post();
    TMemoryStream s;
    t.SaveToStream(&s);
    TVirtualTable u;
    s.SetPosition(0);
    u.LoadFromStream(&s);
    u.Open();
    ASSERT_EQ(u.RecordCount(), 1);
    EXPECT_EQ(u.FieldByName(u"S")->AsInteger(), -7);
    EXPECT_EQ(u.FieldByName(u"W")->AsInteger(), 65000);
    EXPECT_TRUE(u.FieldByName(u"B")->AsBoolean());
    EXPECT_EQ(u.FieldByName(u"L")->AsLargeInt(), -1234567890123LL);
    EXPECT_EQ(u.FieldByName(u"C")->AsFloat(), 12.5);
    EXPECT_EQ(u.FieldByName(u"BC")->AsCurrency(), Currency(3.25));
    EXPECT_EQ(u.FieldByName(u"D")->AsDateTime(), EncodeDate(2015, 3, 31));
    EXPECT_EQ(u.FieldByName(u"DT")->AsDateTime(), EncodeDate(2015, 3, 31) + 0.5);
    EXPECT_EQ(u.FieldByName(u"WS")->AsString(), u"añoé");
    EXPECT_EQ(u.FieldByName(u"M")->AsString(), u"memo text");
    EXPECT_EQ(u.FieldByName(u"WM")->AsString(), u"wide memo ñ");
    EXPECT_EQ(u.FieldByName(u"BY")->AsBytes(), (TBytes{1, 2, 3}));
    EXPECT_EQ(u.FieldByName(u"VB")->AsBytes(), (TBytes{9, 8}));
    EXPECT_EQ(u.FieldByName(u"V")->AsString(), u"var");
    EXPECT_EQ(u.FieldByName(u"G")->AsString(), u"{00112233-4455-6677-8899-AABBCCDDEEFF}");
}

// Builds streams by hand, as another writer would.
struct Writer {
    // Values are appended at the current position, so a test has to set the position back to zero
    // before loading from here.
    TMemoryStream s;
    template <typename T>
    Writer& put(T v) {
        // The bytes of v are written as they lie in memory, so T alone decides the width. Callers
        // name it explicitly, as in put<Word>(3), because a plain literal would be deduced as int
        // and take four bytes instead of two.
        s.WriteBuffer(&v, sizeof v);
        return *this;
    }
    // A name is a 16-bit length in bytes followed by the characters, with no terminating zero.
    Writer& name(const char* n) {
        put<Word>(static_cast<Word>(std::strlen(n)));
        s.WriteBuffer(n, static_cast<Integer>(std::strlen(n)));
        return *this;
    }
};

// Version 1 differs from version 3 in two ways seen here: a definition has no 32-bit precision
// after its size, and the value lengths are 16 bits wide. The precision must then read as 0.
TEST(VirtualTableStream, VersionOneStreamLoads) {
    Writer w;
    w.put<Word>(1).put<Word>(2);
    w.name("ID").put<Word>(ftInteger).put<Word>(0);
    w.name("NAME").put<Word>(ftString).put<Word>(5);
    w.put<Word>(0);    // no fields
    w.put<Integer>(2);  // records, 16-bit lengths
    w.put<Word>(4).put<Integer>(10).put<Word>(3);
    w.s.WriteBuffer("abc", 3);
    // The second row has ID 20 and a name of length zero. In this version a zero length loads as
    // null, whereas the round trip of the current version keeps empty text apart from null.
    w.put<Word>(4).put<Integer>(20).put<Word>(0);
    TVirtualTable t;
    w.s.SetPosition(0);
    t.LoadFromStream(&w.s);
    EXPECT_EQ(t.FieldDefs()->Find(u"NAME")->Precision(), 0);
    t.Open();
    ASSERT_EQ(t.RecordCount(), 2);
    EXPECT_EQ(t.FieldByName(u"NAME")->AsString(), u"abc");
    t.Next();
    EXPECT_EQ(t.FieldByName(u"ID")->AsInteger(), 20);
    EXPECT_TRUE(t.FieldByName(u"NAME")->IsNull());
}

// A stream may describe columns and hold no rows. Loading it takes in the definition, and the
// table, closed beforehand, stays closed.
TEST(VirtualTableStream, DefinitionsWithoutRowsKeepActiveState) {
    Writer w;
    w.put<Word>(3).put<Word>(1).name("ID").put<Word>(ftInteger).put<Word>(0).put<Integer>(0);
    w.put<Word>(0).put<Integer>(0);
    TVirtualTable t;
    w.s.SetPosition(0);
    t.LoadFromStream(&w.s);
    EXPECT_FALSE(t.Active());
    EXPECT_EQ(t.FieldDefs()->Count(), 1);
}

TEST(VirtualTableStream, LoadingWithoutFieldsDropsUnknownColumns) {
    TVirtualTable source;
    source.AddField(u"ID", ftInteger);
    source.AddField(u"GONE", ftString, 4);
    source.Open();
    source.AppendRecord({Variant(7), Variant(u"x")});
    TMemoryStream s;
    source.SaveToStream(&s);
    TVirtualTable target;
    target.AddField(u"ID", ftInteger);
    target.AddField(u"OTHER", ftString, 4);
    s.SetPosition(0);
    // Passing false keeps the target's own columns, and stream values are matched to them by name.
    // ID is filled, OTHER has no counterpart and stays null, and the value of GONE is read past
    // without creating a column.
    target.LoadFromStream(&s, false);
    target.Open();
    ASSERT_EQ(target.RecordCount(), 1);
    EXPECT_EQ(target.FieldByName(u"ID")->AsInteger(), 7);
    EXPECT_TRUE(target.FieldByName(u"OTHER")->IsNull());
    EXPECT_EQ(target.FindField(u"GONE"), nullptr);
}

// A valid one-record stream with a string column, cut or altered at various places.
TBytes GoodStream() {
    // The damage cases rely on this layout, counted from zero: version at 0, definition count at
    // 2, name length at 4, name at 6, type at 10, size at 12, precision at 14, field count at 18,
    // record count at 20, value length at 24 and the three characters at 28. That makes 31 bytes,
    // so a change here moves the offsets used below.
    Writer w;
    w.put<Word>(3).put<Word>(1).name("NAME").put<Word>(ftString).put<Word>(8).put<Integer>(0);
    w.put<Word>(0).put<Integer>(1);
    w.put<Integer>(3);
    w.s.WriteBuffer("abc", 3);
    const Byte* p = static_cast<const Byte*>(w.s.Memory());
    // The bytes are copied out because the memory belongs to the writer's stream, which is
    // destroyed on return.
    return TBytes(p, p + w.s.Size());
}

TEST(VirtualTableStream, CorruptStreamsFailCleanly) {
    const TBytes good = GoodStream();
    struct Case {
        const char* what;
        std::function<void(TBytes&)> damage;
    };
    // Offsets from the end follow from the 31 bytes. Size minus 7 is 24, the low byte of the value
    // length, which turns 3 into 255. Size minus 4 is 27, its high byte, and size minus 8 is 23,
    // the high byte of the record count; 0xFF there sets the sign bit and makes the number
    // negative.
    const Case cases[] = {
        {"shorter than 5 bytes", [](TBytes& b) { b.resize(3); }},
        {"cut inside the definitions", [](TBytes& b) { b.resize(8); }},
        {"cut inside a value", [](TBytes& b) { b.pop_back(); }},
        {"value longer than the stream", [](TBytes& b) { b[b.size() - 7] = 0xFF; }},
        {"negative value length", [](TBytes& b) { b[b.size() - 4] = 0xFF; }},
        {"negative record count", [](TBytes& b) { b[b.size() - 8] = 0xFF; }},
        {"unknown field type", [](TBytes& b) { b[10] = 200; }},
        {"unsupported field type", [](TBytes& b) { b[10] = ftTimeStamp; }},
        {"name longer than the stream", [](TBytes& b) { b[4] = 0xFF; b[5] = 0xFF; }},
    };
    for (const auto& c : cases) {
        // Each case damages its own copy and loads it into a new table, so one case cannot affect
        // the next.
        TBytes bytes = good;
        c.damage(bytes);
        TBytesStream s(bytes);
        TVirtualTable t;
        EXPECT_ANY_THROW(t.LoadFromStream(&s)) << c.what;
    }
    // The undamaged bytes must load, otherwise the cases above could be throwing for a reason
    // other than their damage.
    TBytesStream ok(good);
    TVirtualTable t;
    t.LoadFromStream(&ok);
    t.Open();
    EXPECT_EQ(t.FieldByName(u"NAME")->AsString(), u"abc");
}

TEST(VirtualTableStream, ErrorTexts) {
    Writer w;
    w.put<Word>(3).put<Word>(1).name("V").put<Word>(ftVariant).put<Word>(0).put<Integer>(0);
    // One record with a variant of two bytes, followed by its kind. The kind comes after the data,
    // and 0x4711 is 18193 in decimal, the number expected in the message.
    w.put<Word>(0).put<Integer>(1).put<Integer>(2).put<Word>(7).put<Word>(0x4711);
    TVirtualTable t;
    w.s.SetPosition(0);
    try {
        t.LoadFromStream(&w.s);
        // Reached only if loading did not throw; without it the test would pass silently when the
        // bad kind is accepted.
        FAIL();
    } catch (Exception& e) {
        EXPECT_EQ(e.Message(), u"Variant subtype is not supported: 18193");
    }
    // Text that starts as XML is refused with a database error; it is not read as binary
    // definitions.
    TBytesStream xml(TBytes{0xEF, 0xBB, 0xBF, '<', '?', 'X', 'M', 'L', ' '});
    EXPECT_THROW(t.LoadFromStream(&xml), EDatabaseError);
    // The version is complete but the definition count has only one of its two bytes, so the read
    // runs out inside the header.
    TBytesStream cut(TBytes{3, 0, 1});
    try {
        t.LoadFromStream(&cut);
        FAIL();
    } catch (EReadError& e) {
        EXPECT_EQ(e.Message(), u"Stream read error");
    }
}

// Narrow precisions of integer definitions once chose 8-bit and unsigned 32-bit codes, so
// comparisons read part of the value and large or negative values wrapped.
TEST(VirtualTable, IntegerColumnsHoldTheirRangeWhateverThePrecision) {
    struct Case {
        TFieldType type;
        Integer precision;
        std::vector<Int64> values;
    };
    // Several values are chosen for what their low part looks like. 300 has the low byte 44, so a
    // comparison of single bytes would sort it before 100 and 200; 256 has a zero low byte and
    // 4294967296 has zero in its lower 32 bits. The negative ones show whether the sign survives.
    const Case cases[] = {
        {ftSmallint, 3, {200, 300, 100}},
        {ftSmallint, 4, {-300, 32767, -32768, 256}},
        {ftSmallint, 0, {1, -2}},
        {ftLargeint, 10, {-1, 5000000000LL, 4294967296LL}},
        {ftLargeint, 1, {-9000000000000000000LL, 7}},
    };
    for (const auto& c : cases) {
        const std::string what = std::to_string(Integer(c.type)) + "/" + std::to_string(c.precision);
        TVirtualTable t;
        // The precision has to be set before Open, when the table builds its record layout from
        // the definitions.
        t.FieldDefs()->Add(u"S", c.type)->SetPrecision(c.precision);
        t.Open();
        for (Int64 v : c.values) t.AppendRecord({Variant(v)});
        t.First();
        for (Int64 v : c.values) {
            EXPECT_EQ(t.FieldByName(u"S")->AsLargeInt(), v) << what;
            t.Next();
        }
        // Locate compares the key with stored values, which tests more than reading the field
        // back: the row found must also hold exactly the value asked for.
        for (Int64 v : c.values) {
            EXPECT_TRUE(t.Locate(u"S", Variant(v), TLocateOptions{})) << what << " " << v;
            EXPECT_EQ(t.FieldByName(u"S")->AsLargeInt(), v) << what;
        }
        // The expected order is computed on full 64-bit numbers, independently of the table's own
        // comparison.
        std::vector<Int64> sorted = c.values;
        std::sort(sorted.begin(), sorted.end());
        t.SetIndexFieldNames(u"S");
        t.First();
        for (Int64 v : sorted) {
            EXPECT_EQ(t.FieldByName(u"S")->AsLargeInt(), v) << what;
            t.Next();
        }
        // Filtering is switched on first, so each new filter text below applies at once. The
        // values within a case are distinct, hence exactly one row has to match, and the index set
        // above stays in force meanwhile.
        t.SetFiltered(true);
        for (Int64 v : c.values) {
            t.SetFilter(u"S = " + IntToStr(v));
            EXPECT_EQ(t.RecordCount(), 1) << what << " " << v;
        }
    }
}

// An FMTBcd precision is the width of every record: one beyond what the type holds is
// refused before anything is allocated.
TEST(VirtualTableStream, FMTBcdPrecisionBeyondTheTypeIsDamage) {
    auto bytes = [](const char* hex) {
        TBytes b;
        // Each pair of hexadecimal digits gives one byte. Testing p[0] and then p[1] ends the loop
        // at the terminating zero, and an odd last digit would be ignored.
        for (const char* p = hex; p[0] && p[1]; p += 2) b.push_back(static_cast<Byte>(std::stoi(std::string(p, 2), nullptr, 16)));
        return b;
    };
    // Version 3, one definition "FB" of type FMTBcd, scale 0, precision INT_MAX and 2^30.
    for (const char* hex : {"030001000200464225000000ffffff7f000001000000", "03000100020046422500000000000040000000000000"}) {
        TBytesStream s(bytes(hex));
        TVirtualTable t;
        EXPECT_THROW(t.LoadFromStream(&s, true), EReadError) << hex;
        EXPECT_FALSE(t.Active());
    }
    // The widest precision the type holds still loads; a definition asking for more is refused.
    Writer w;
    w.put<Word>(3).put<Word>(1).name("FB").put<Word>(ftFMTBcd).put<Word>(2).put<Integer>(64);
    w.put<Word>(0).put<Integer>(0);
    TVirtualTable t;
    w.s.SetPosition(0);
    t.LoadFromStream(&w.s, true);
    t.Open();
    t.Append();
    // Thirty-six digits before the point and two after it make 38, well within the precision of
    // 64, and the scale of 2 keeps both decimals. Comparing as text shows any digit lost.
    t.FieldByName(u"FB")->SetAsBCD(StrToBcd(u"-123456789012345678901234567890123456.25"));
    t.Post();
    EXPECT_EQ(BcdToStr(t.FieldByName(u"FB")->AsBCD()), u"-123456789012345678901234567890123456.25");
    TVirtualTable wide;
    // One more than the widest precision is accepted when set and refused only when the table
    // opens.
    wide.FieldDefs()->Add(u"FB", ftFMTBcd, 2)->SetPrecision(65);
    EXPECT_THROW(wide.Open(), EDatabaseError);
}

// Rows loaded without fields into a table that lacks a variant column: the value is passed
// over, and one whose length does not fit its kind is damage.
TEST(VirtualTableStream, DamagedVariantOfAColumnTheTableLacks) {
    // Builds a one-row stream with ID 5 and a variant GONE of the given length and kind. The data
    // bytes are all 1, since only their number matters. The writer is returned in a unique_ptr
    // because it holds the stream the caller loads from.
    auto stream = [](Integer length, Word kind) {
        auto w = std::make_unique<Writer>();
        w->put<Word>(3).put<Word>(2);
        w->name("ID").put<Word>(ftInteger).put<Word>(0).put<Integer>(0);
        w->name("GONE").put<Word>(ftVariant).put<Word>(0).put<Integer>(0);
        w->put<Word>(0).put<Integer>(1);
        w->put<Integer>(4).put<Integer>(5);
        w->put<Integer>(length);
        for (Integer i = 0; i < length; ++i) w->put<Byte>(1);
        w->put<Word>(kind);
        w->s.SetPosition(0);
        return w;
    };
    // A kind of fixed width must come with exactly that many bytes: 4 for varInteger, 2 for
    // varSmallint and varWord, 1 for varShortInt and 8 for varInt64. The bad cases are one byte
    // short, except varShortInt, which has one too many.
    const struct {
        Integer length;
        Word kind;
        bool damaged;
    } cases[] = {{4, varInteger, false}, {3, varInteger, true}, {1, varSmallint, true},
                 {2, varShortInt, true}, {7, varInt64, true},  {2, varWord, false}};
    for (const auto& c : cases) {
        TVirtualTable t;
        t.AddField(u"ID", ftInteger);
        auto w = stream(c.length, c.kind);
        if (c.damaged) {
            EXPECT_THROW(t.LoadFromStream(&w->s, false), EReadError) << c.length << " " << c.kind;
            continue;
        }
        t.LoadFromStream(&w->s, false);
        t.Open();
        EXPECT_EQ(t.FieldByName(u"ID")->AsInteger(), 5);
    }
}

// Variant values come back from the stream as the kind they were, with their sign.
TEST(VirtualTableStream, VariantsKeepTheirKindAndSign) {
    // Some values differ only in kind: -5 as a ShortInt and 251 as a Byte are the same eight bits.
    // Others need the full width or the unsigned reading, such as 4000000000, which is beyond a
    // signed 32-bit number. Three kinds of string are included because each must come back as
    // itself.
    const Variant values[] = {Variant(static_cast<ShortInt>(-5)), Variant(static_cast<Byte>(251)),
                              Variant(static_cast<SmallInt>(-2)), Variant(static_cast<Word>(65535)),
                              Variant(static_cast<Integer>(-70000)), Variant(static_cast<Cardinal>(4000000000u)),
                              Variant(static_cast<Int64>(-5000000000LL)), Variant(2.5),
                              Variant(Currency(-1.25)), Variant(true),
                              Variant(AnsiString("ansi")), Variant(String(u"wide ñ")),
                              Variant::FromOleStr(u"ole")};
    TVirtualTable t;
    t.AddField(u"V", ftVariant);
    t.Open();
    for (const Variant& v : values) t.AppendRecord({v});
    TMemoryStream s;
    t.SaveToStream(&s);
    s.SetPosition(0);
    TVirtualTable u;
    u.LoadFromStream(&s);
    u.Open();
    ASSERT_EQ(u.RecordCount(), static_cast<Integer>(std::size(values)));
    for (const Variant& v : values) {
        const Variant back = u.FieldByName(u"V")->AsVariant();
        // The kind is compared as well as the text, because a value that came back under another
        // kind could still print the same.
        EXPECT_EQ(back.VType(), v.VType()) << StringToUtf8(v.AsString());
        EXPECT_EQ(back.AsString(), v.AsString());
        u.Next();
    }
}

// The first source is a dataset of another class, the second a virtual table. In both cases the
// source stands on its last row when assigned, so a copy of two rows shows that Assign takes all
// of them and not just those from the current row on. The definitions come along too, including
// the required flag of T.
TEST(VirtualTable, AssignFromAnotherTableAndFromAnyDataSet) {
    TArrayDataSet source;
    source.FieldDefs()->Add(u"K", ftInteger);
    source.FieldDefs()->Add(u"T", ftString, 6, true);
    source.Open();
    source.AppendRecord({Variant(1), Variant(u"one")});
    source.AppendRecord({Variant(2), Variant(u"two")});
    source.Last();

    TVirtualTable t;
    t.Assign(&source);
    EXPECT_TRUE(t.FieldDefs()->Find(u"T")->Required());
    t.Open();
    ASSERT_EQ(t.RecordCount(), 2);
    t.Last();
    EXPECT_EQ(t.FieldByName(u"T")->AsString(), u"two");
    EXPECT_EQ(source.FieldByName(u"K")->AsInteger(), 2);  // the source is back where it was

    TVirtualTable copy;
    copy.Assign(&t);
    copy.Open();
    EXPECT_EQ(copy.RecordCount(), 2);
    copy.First();
    EXPECT_EQ(copy.FieldByName(u"K")->AsInteger(), 1);
}

TEST(VirtualTable, FilesRoundTrip) {
    // The process number in the name keeps test processes running at the same time from writing to
    // each other's file.
    const String path = u"/tmp/qv_vt_" + IntToStr(Integer(getpid())) + u".dat";
    TVirtualTable t;
    t.AddField(u"ID", ftInteger);
    t.Open();
    t.AppendRecord({Variant(42)});
    t.SaveToFile(path);
    TVirtualTable u;
    u.LoadFromFile(path);
    u.Open();
    EXPECT_EQ(u.FieldByName(u"ID")->AsInteger(), 42);
    std::remove(StringToAnsi(path).c_str());
}

}  // namespace
