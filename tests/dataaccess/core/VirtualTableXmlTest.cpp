// The in-memory table reading XML rowsets: the service's own documents round trip, documents
// written elsewhere (aliases, line-broken hexadecimal, time zones, byte-order mark), and
// malformed or corrupt rowsets refused with their texts.
#include "dataaccess/core/MemDS.h"
#include "dataaccess/core/VirtualTable.h"

#include "platform/rtl/Bcd.h"
#include "platform/rtl/Strings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Builds XML rowsets as strings, loads them into an in-memory table and checks the resulting
// fields, values and error texts. Doc joins Head, the column declarations from Column and the rows
// into one document; Load passes its bytes to the table through a stream, and SaveXml goes the
// other way, from a table to text. Loading defines the fields unless told otherwise, and a table
// that was closed stays closed after a successful load, so the tests open it before they read
// values.
const std::string Head =
    "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882' "
    "xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'><s:Schema id='RowsetSchema'>"
    "<s:ElementType name='row' content='eltOnly'>";

// A document with the given column declarations and rows.
std::string Doc(const std::string& columns, const std::string& rows) {
    // Head leaves the xml, Schema and ElementType elements open, and this tail closes them around
    // the rows. Head plus columns without the tail is therefore a document whose schema never
    // ends, which the malformed cases use.
    return Head + columns + "</s:ElementType></s:Schema><rs:data>" + rows + "</rs:data></xml>";
}

// The second argument is pasted in as raw attribute text, so a caller can leave out dt:type, add
// rs: attributes or give bad values. Nothing is escaped: a single quote inside the name would end
// the attribute.
std::string Column(const std::string& name, const std::string& datatype) {
    return "<s:AttributeType name='" + name + "'><s:datatype " + datatype + "/></s:AttributeType>";
}

// With loadFields true the document defines the table's fields; with false the table keeps its own
// and takes only matching columns.
void Load(TVirtualTable& t, const std::string& doc, bool loadFields = true) {
    // The stream lives only for this call, so the load has to finish reading before it returns.
    // The text is copied byte by byte, which lets a byte-order mark or a broken document reach the
    // reader unchanged.
    TBytesStream s(TBytes(doc.begin(), doc.end()));
    t.LoadFromStream(&s, loadFields);
}

std::string SaveXml(TMemDataSet& ds) {
    TMemoryStream s;
    ds.DataSetService()->SaveToXML(&s);
    // Built from pointer and size, because the stream's memory carries no promise of a terminating
    // zero.
    return std::string(static_cast<const char*>(s.Memory()), static_cast<std::size_t>(s.Size()));
}

// Fills one row with awkward values and one with nulls, saves, loads into a second table, compares
// field by field, then saves again. The last step catches differences that the getters would hide.
TEST(RowsetLoad, ServiceDocumentRoundTrip) {
    TVirtualTable t;
    // One list drives the adding of fields, the check of their definitions and the comparison of
    // values, so a new type needs a line here and a value below. A size of 0 marks a type declared
    // without one.
    const struct {
        const Char* name;
        TFieldType type;
        Integer size;
    } columns[] = {{u"S", ftSmallint, 0},     {u"I", ftInteger, 0},  {u"W", ftWord, 0},       {u"B", ftBoolean, 0},
                   {u"L", ftLargeint, 0},     {u"F", ftFloat, 0},    {u"C", ftCurrency, 0},   {u"FB", ftFMTBcd, 3},
                   {u"D", ftDate, 0},         {u"T", ftTime, 0},     {u"DT", ftDateTime, 0},  {u"STR", ftString, 20},
                   {u"WS", ftWideString, 8},  {u"M", ftMemo, 0},     {u"WM", ftWideMemo, 0},  {u"BL", ftBlob, 0},
                   {u"BY", ftBytes, 3},       {u"VB", ftVarBytes, 5}, {u"G", ftGuid, 0},      {u"V", ftVariant, 0}};
    for (const auto& c : columns) t.AddField(c.name, c.type, c.size);
    t.Open();
    t.Append();
    t.FieldByName(u"S")->SetAsInteger(-300);
    t.FieldByName(u"I")->SetAsInteger(-2000000000);
    // The largest value of an unsigned 16-bit field; read as a signed 16-bit number it would come
    // back as -1.
    t.FieldByName(u"W")->SetAsInteger(65535);
    t.FieldByName(u"B")->SetAsBoolean(false);
    // INT64_MIN has no positive counterpart in 64 bits, so parsing the digits first and negating
    // afterwards would overflow.
    t.FieldByName(u"L")->SetAsLargeInt(INT64_MIN);
    // One third has no finite decimal form. The text must carry enough digits, up to 17 for a
    // double, to give back the same bits.
    t.FieldByName(u"F")->SetAsFloat(1.0 / 3.0);
    t.FieldByName(u"C")->SetAsCurrency(StrToCurr(u"-12345678901.2345"));
    t.FieldByName(u"FB")->SetAsBCD(StrToBcd(u"123456789.125"));
    t.FieldByName(u"D")->SetAsDateTime(EncodeDate(2024, 2, 29));
    t.FieldByName(u"T")->SetAsDateTime(EncodeTime(23, 59, 58, 0));
    t.FieldByName(u"DT")->SetAsDateTime(EncodeDateTime(1815, 6, 18, 11, 30, 0, 0));
    // Holds the characters that XML attribute values must escape, both kinds of quote included,
    // beside letters outside ASCII.
    t.FieldByName(u"STR")->SetAsString(u"Peñíscola <&> \"'");
    t.FieldByName(u"WS")->SetAsString(u"Ωμέγα");
    // XML attribute normalization turns raw line breaks and tabs into blanks, so these survive a
    // conforming reader only if they are written as character references.
    t.FieldByName(u"M")->SetAsString(u"line one\r\nline two\ttab");
    t.FieldByName(u"WM")->SetAsString(u"日本語 text");
    // The explicit length is needed because the first byte is zero and would end a C string at
    // once.
    t.FieldByName(u"BL")->SetAsAnsiString(AnsiString("\x00\x01\xff\x10", 4));
    t.FieldByName(u"BY")->SetAsBytes(TBytes{0, 0x7f, 0x80});
    // One byte in a column of up to five, whereas the value of BY fills its three bytes exactly.
    t.FieldByName(u"VB")->SetAsBytes(TBytes{9});
    t.FieldByName(u"G")->SetAsString(u"{00112233-4455-6677-8899-AABBCCDDEEFF}");
    t.FieldByName(u"V")->SetValue(Variant(u"var"));
    t.Post();
    t.Append();  // a row of nulls, with one empty string
    t.FieldByName(u"STR")->SetAsString(u"");
    t.Post();

    const std::string doc = SaveXml(t);
    TVirtualTable u;
    Load(u, doc);
    EXPECT_FALSE(u.Active());
    u.Open();
    // Counted first, since the loop below looks only for the expected names and would not notice
    // an extra column.
    ASSERT_EQ(u.FieldDefs()->Count(), static_cast<Integer>(std::size(columns)));
    for (const auto& c : columns) {
        const TFieldDef* def = u.FieldDefs()->Find(c.name);
        EXPECT_EQ(def->DataType(), c.type) << StringToUtf8(c.name);
        // Sizes are compared only for the types that were declared with one; for FB the size of 3
        // is the number of decimals.
        if (c.type == ftString || c.type == ftWideString || c.type == ftBytes || c.type == ftVarBytes ||
            c.type == ftFMTBcd) {
            EXPECT_EQ(def->Size(), c.size) << StringToUtf8(c.name);
        }
    }
    ASSERT_EQ(u.RecordCount(), 2);
    u.First();
    // Appending left this table on its second row, so both cursors are moved to the first before
    // values are compared.
    t.First();
    for (const auto& c : columns)
        EXPECT_EQ(u.FieldByName(c.name)->AsString(), t.FieldByName(c.name)->AsString()) << StringToUtf8(c.name);
    // Equal display text could hide lost digits, so the sensitive types are compared again through
    // their own getters.
    EXPECT_EQ(u.FieldByName(u"F")->AsFloat(), 1.0 / 3.0);
    EXPECT_EQ(u.FieldByName(u"L")->AsLargeInt(), INT64_MIN);
    EXPECT_EQ(u.FieldByName(u"T")->AsDateTime(), EncodeTime(23, 59, 58, 0));
    EXPECT_EQ(u.FieldByName(u"BL")->AsAnsiString(), AnsiString("\x00\x01\xff\x10", 4));
    u.Next();
    // An empty string and a null must stay distinct in the document: the first is written as a
    // value, the second must read back as null.
    EXPECT_FALSE(u.FieldByName(u"STR")->IsNull());
    EXPECT_EQ(u.FieldByName(u"STR")->AsString(), u"");
    for (const auto& c : columns)
        if (String(c.name) != u"STR") {
            EXPECT_TRUE(u.FieldByName(c.name)->IsNull()) << StringToUtf8(c.name);
        }
    // Written again, the table gives the same document.
    EXPECT_EQ(SaveXml(u), doc);
}

// The first column is written by hand because it has an alias: rows address it by name, as c1,
// while the field takes its rs:name. The row tags also differ in case, Z:ROW and z:row, and both
// must be read.
TEST(RowsetLoad, DocumentWrittenElsewhere) {
    const std::string doc =
        "\xEF\xBB\xBF<?xml version='1.0'?>\r\n" +
        Doc("<s:AttributeType name='c1' rs:name='Nº cuenta'><s:datatype dt:type='int' dt:maxLength='4' "
            "rs:maybenull='false'/></s:AttributeType>" +
                Column("WHEN", "dt:type='dateTime' rs:dbtype='timestamp' dt:maxLength='16'") +
                Column("AT", "dt:type='time' dt:maxLength='8'") +
                Column("BIN", "dt:type='bin.hex' dt:maxLength='8' rs:fixedlength='true'") +
                Column("AMOUNT", "dt:type='number' rs:dbtype='decimal' dt:maxLength='19' rs:precision='10'") +
                Column("NUM", "dt:type='number' rs:dbtype='numeric' dt:maxLength='19' rs:precision='6' rs:scale='2'") +
                Column("TXT", "dt:type='string' dt:maxLength='6'") + Column("ANY", "dt:type='string'"),
            "<Z:ROW c1='7' WHEN='-2019-12-31T23:59:59.997+01:00' AT='08:15:00Z' BIN='0a0B\r\n0c\t0D' "
            "AMOUNT='12.3456' NUM='1.005' TXT='Ça va' ANY='x' />"
            "<z:row c1='8' WHEN='2020-01-01Z' />");
    TVirtualTable t;
    Load(t, doc);
    // Comes from rs:maybenull='false' in the declaration.
    EXPECT_TRUE(t.FieldDefs()->Find(u"Nº cuenta")->Required());
    EXPECT_EQ(t.FieldDefs()->Find(u"WHEN")->DataType(), ftDateTime);
    EXPECT_EQ(t.FieldDefs()->Find(u"BIN")->DataType(), ftBytes);
    // AMOUNT, a decimal of precision 10 with no scale, becomes a currency field; NUM, a numeric
    // with scale 2, becomes BCD, whose Size holds the scale.
    EXPECT_EQ(t.FieldDefs()->Find(u"AMOUNT")->DataType(), ftCurrency);
    EXPECT_EQ(t.FieldDefs()->Find(u"AMOUNT")->Precision(), 10);
    EXPECT_EQ(t.FieldDefs()->Find(u"NUM")->DataType(), ftFMTBcd);
    EXPECT_EQ(t.FieldDefs()->Find(u"NUM")->Size(), 2);
    EXPECT_EQ(t.FieldDefs()->Find(u"NUM")->Precision(), 6);
    // A string column with a maxLength becomes a wide string; ANY, declared without one, becomes a
    // variant.
    EXPECT_EQ(t.FieldDefs()->Find(u"TXT")->DataType(), ftWideString);
    EXPECT_EQ(t.FieldDefs()->Find(u"ANY")->DataType(), ftVariant);
    t.Open();
    ASSERT_EQ(t.RecordCount(), 2);
    EXPECT_EQ(t.FieldByName(u"Nº cuenta")->AsInteger(), 7);
    // The leading minus, the fraction .997 and the zone +01:00 are all accepted and dropped. The
    // clock time is kept as written: no shift by an hour and no rounding up into 2020.
    EXPECT_EQ(t.FieldByName(u"WHEN")->AsDateTime(), EncodeDateTime(2019, 12, 31, 23, 59, 59, 0));
    EXPECT_EQ(t.FieldByName(u"AT")->AsDateTime(), EncodeTime(8, 15, 0, 0));
    // The line break and the tab stand between whole bytes and are skipped. Eight digits give four
    // bytes, and the fixed length of 8 is filled up with zeros.
    EXPECT_EQ(t.FieldByName(u"BIN")->AsBytes(), (TBytes{0x0a, 0x0b, 0x0c, 0x0d, 0, 0, 0, 0}));
    EXPECT_EQ(t.FieldByName(u"AMOUNT")->AsCurrency(), StrToCurr(u"12.3456"));
    // The half rounds up. A detour through a double would give 1.00, because the nearest double to
    // 1.005 lies slightly below it.
    EXPECT_EQ(BcdToStr(t.FieldByName(u"NUM")->AsBCD()), u"1.01");  // to the column's scale
    EXPECT_EQ(t.FieldByName(u"TXT")->AsString(), u"Ça va");
    EXPECT_EQ(t.FieldByName(u"ANY")->AsString(), u"x");
    t.Next();
    // A date may carry a zone without a time; the result is midnight. Columns the row doesn't
    // mention, such as AT, are null.
    EXPECT_EQ(t.FieldByName(u"WHEN")->AsDateTime(), EncodeDate(2020, 1, 1));
    EXPECT_TRUE(t.FieldByName(u"AT")->IsNull());
}

// A numeric column keeps every digit its precision allows, up to 64 whatever its scale (a
// column wider than 33 digits also has a record slot wider than the value it stores: storing
// copies the value, not the slot). The value reads back equal from a document written
// elsewhere and again from the table's own document; one digit more than the column holds is
// refused.
TEST(RowsetLoad, WideNumericColumnsKeepEveryDigit) {
    // The fourth case fills all 64 digits with 62 before the point and 2 after, the last with 34
    // and 30. The second has fewer decimals than its scale and must read back as .5, without a
    // padding zero.
    const struct {
        const char* precision;
        const char* scale;
        const char* value;
    } cases[] = {
        {"38", "2", "-1234567890123456789012345678901234.56"},
        {"64", "2", "9876543210987654321098765432109876.5"},
        {"40", "0", "1234567890123456789012345678901234567890"},
        {"64", "2", "-12345678901234567890123456789012345678901234567890123456789012.25"},
        {"64", "0", "9999999999999999999999999999999999999999999999999999999999999999"},
        {"64", "30", "1234567890123456789012345678901234.123456789012345678901234567891"},
    };
    auto column = [](const char* precision, const char* scale) {
        return Column("N", std::string("dt:type='number' rs:dbtype='numeric' rs:scale='") + scale + "' rs:precision='" +
                               precision + "'");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        TVirtualTable t;
        Load(t, Doc(column(c.precision, c.scale), std::string("<z:row N='") + c.value + "' />"));
        t.Open();
        EXPECT_EQ(t.FieldDefs()->Find(u"N")->Precision(), std::stoi(c.precision));
        EXPECT_EQ(StringToUtf8(BcdToStr(t.FieldByName(u"N")->AsBCD())), c.value);
        TVirtualTable again;
        // The second pass goes through the table's own writer, so precision and scale must survive
        // saving as well as loading.
        Load(again, SaveXml(t));
        again.Open();
        EXPECT_EQ(StringToUtf8(BcdToStr(again.FieldByName(u"N")->AsBCD())), c.value);
    }
    TVirtualTable narrow;
    // Caught by hand rather than with EXPECT_THROW, because the message is checked too. The value
    // has 41 digits for a precision of 40.
    try {
        Load(narrow, Doc(column("40", "0"), "<z:row N='12345678901234567890123456789012345678901' />"));
        ADD_FAILURE() << "a 41-digit number loaded into a 40-digit column";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), u"Invalid value for field 'N'");
    }
}

TEST(RowsetLoad, NumbersUnderACommaLocale) {
    const TFormatSettings saved = FormatSettings();
    // Restores the global settings however the test ends, so later tests don't inherit the comma.
    // It must be declared after the saved copy: locals are destroyed in reverse order, and the
    // copy has to be alive when this runs.
    auto restore = Finally([&] { FormatSettings() = saved; });
    // Under these settings a parser that follows the locale would take the point in -1.5E3 for a
    // thousand separator. The document's numbers must be read with a point whatever the settings
    // say.
    FormatSettings().DecimalSeparator = u',';
    FormatSettings().ThousandSeparator = u'.';
    TVirtualTable t;
    Load(t, Doc(Column("F", "dt:type='float' dt:maxLength='8'") +
                    Column("C", "dt:type='number' rs:dbtype='currency' dt:maxLength='8'"),
                "<z:row F='-1.5E3' C='0.25' />"));
    t.Open();
    EXPECT_EQ(t.FieldByName(u"F")->AsFloat(), -1500.0);
    EXPECT_EQ(t.FieldByName(u"C")->AsCurrency(), Currency(0.25));
}

TEST(RowsetLoad, RowsetAfterOtherDataInTheStream) {
    const std::string doc = Doc(Column("ID", "dt:type='int' dt:maxLength='4'"), "<z:row ID='5'/>");
    // Another document comes first; reading must start where the stream stands.
    const std::string before = Doc(Column("ID", "dt:type='int' dt:maxLength='4'"), "<z:row ID='99'/>");
    TMemoryStream s;
    s.WriteBuffer(before.data(), static_cast<Integer>(before.size()));
    s.WriteBuffer(doc.data(), static_cast<Integer>(doc.size()));
    // The length of the first document is the offset of the second. A reader that rewound would
    // find ID 99, which the checks on the row count and the value would catch.
    s.SetPosition(static_cast<Int64>(before.size()));
    TVirtualTable t;
    t.LoadFromStream(&s);
    t.Open();
    ASSERT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(t.FieldByName(u"ID")->AsInteger(), 5);
}

// GONE is declared in the document but absent from the table, so its value is skipped without an
// error. That differs from a row attribute that no column declares, which is refused as invalid.
TEST(RowsetLoad, WithoutFieldsOnlyMatchingColumnsAreRead) {
    TVirtualTable t;
    t.AddField(u"ID", ftInteger);
    t.AddField(u"OTHER", ftString, 4);
    t.Open();
    t.AppendRecord({Variant(1), Variant(u"old")});
    Load(t,
         Doc(Column("ID", "dt:type='int' dt:maxLength='4'") + Column("GONE", "dt:type='string' dt:maxLength='4'"),
             "<z:row ID='7' GONE='x'/>"),
         false);
    EXPECT_TRUE(t.Active());
    ASSERT_EQ(t.RecordCount(), 1);  // the rows before were cleared
    EXPECT_EQ(t.FieldByName(u"ID")->AsInteger(), 7);
    EXPECT_TRUE(t.FieldByName(u"OTHER")->IsNull());
    EXPECT_EQ(t.FindField(u"GONE"), nullptr);
}

TEST(RowsetLoad, MalformedRowsetsAreRefused) {
    // These columns are valid by themselves, so a case built on them fails only for the defect it
    // names.
    const std::string id = Column("ID", "dt:type='int' dt:maxLength='4'");
    const std::string bin = Column("B", "dt:type='bin.hex' dt:maxLength='2'");
    const std::string d = Column("D", "dt:type='date' dt:maxLength='8'");
    const String invalid = u"Invalid XML document";
    const String unsupported = u"Data type is not supported";
    struct Case {
        const char* what;
        std::string doc;
        String message;
    };
    // The expected text shows which stage refuses the document. A date such as 2015-0x-01 fails on
    // its form, while 2015-02-30 is well formed and fails only when encoded. Likewise ABC is bad
    // hexadecimal, but 010203 is good and merely one byte too long for the column of two. An
    // unknown rs:dbtype is refused even beside a known dt:type.
    const Case cases[] = {
        {"no schema end", Head + id, invalid},
        {"unterminated tag", Doc(id, "<z:row ID='1'"), invalid},
        {"unterminated value", Doc(id, "<z:row ID='1 />"), invalid},
        {"column without type", Doc("<s:AttributeType name='ID'></s:AttributeType>", ""), invalid},
        {"column without name", Doc("<s:AttributeType><s:datatype dt:type='int'/></s:AttributeType>", ""), invalid},
        {"type without type attributes", Doc(Column("ID", "dt:maxLength='4'"), ""), invalid},
        {"no columns", Doc("", "<z:row/>"), invalid},
        {"two columns under one name", Doc(id + id, ""), invalid},
        {"uuid not fixed-length", Doc(Column("G", "dt:type='uuid' dt:maxLength='16'"), ""), unsupported},
        {"unknown type", Doc(Column("X", "dt:type='int' rs:dbtype='weird'"), ""), unsupported},
        {"unknown dt:type", Doc(Column("X", "dt:type='complex' dt:maxLength='8'"), ""), unsupported},
        {"negative length", Doc(Column("S", "dt:type='string' rs:dbtype='str' dt:maxLength='-1'"), ""), invalid},
        {"huge inline length", Doc(Column("S", "dt:type='string' rs:dbtype='str' dt:maxLength='2147483647'"), ""),
         invalid},
        {"length not a number", Doc(Column("S", "dt:type='string' dt:maxLength='ten'"), ""), invalid},
        {"scale above precision",
         Doc(Column("N", "dt:type='number' rs:dbtype='numeric' dt:maxLength='19' rs:precision='2' rs:scale='3'"), ""),
         invalid},
        {"precision beyond BCD",
         Doc(Column("N", "dt:type='number' rs:dbtype='numeric' dt:maxLength='19' rs:precision='99'"), ""), invalid},
        {"value of no column", Doc(id, "<z:row ID='1' NOPE='2'/>"), invalid},
        {"odd hexadecimal digits", Doc(bin, "<z:row B='ABC'/>"), invalid},
        {"not hexadecimal", Doc(bin, "<z:row B='0G'/>"), invalid},
        {"byte split by a line break", Doc(bin, "<z:row B='0\n1'/>"), invalid},
        {"bytes longer than the column", Doc(bin, "<z:row B='010203'/>"), u"Invalid value for field 'B'"},
        {"letter in a date", Doc(d, "<z:row D='2015-0x-01'/>"), invalid},
        {"date cut short", Doc(d, "<z:row D='2015-03'/>"), invalid},
        {"time cut short", Doc(d, "<z:row D='2015-03-01T12:00'/>"), invalid},
        {"time after a blank", Doc(d, "<z:row D='2015-03-01 12:00:00'/>"), invalid},
        {"bad separator", Doc(d, "<z:row D='2015/03/01'/>"), invalid},
        {"impossible date", Doc(d, "<z:row D='2015-02-30'/>"), u"Invalid argument to date encode"},
        {"impossible time", Doc(Column("T", "dt:type='time' dt:maxLength='8'"), "<z:row T='24:00:00'/>"),
         u"Invalid argument to date encode"},
    };
    for (const auto& c : cases) {
        TVirtualTable t;
        // The base class is caught so that the text is compared whichever derived error is raised.
        // A load that succeeds is recorded as a failure, and the loop goes on to the next case.
        try {
            Load(t, c.doc);
            ADD_FAILURE() << c.what;
        } catch (Exception& e) {
            EXPECT_EQ(e.Message(), c.message) << c.what;
        }
    }
}

// Rows are posted one at a time while reading. The first two are kept, the third fails on its date
// and is cancelled, and the fourth is never reached, hence a count of 2.
TEST(RowsetLoad, RowsBeforeAFailureStay) {
    TVirtualTable t;
    const std::string doc = Doc(Column("ID", "dt:type='int' dt:maxLength='4'") + Column("D", "dt:type='date' dt:maxLength='8'"),
                                "<z:row ID='1'/><z:row ID='2' D='2001-01-01'/><z:row ID='3' D='bad'/><z:row ID='4'/>");
    EXPECT_THROW(Load(t, doc), EDatabaseError);
    // The test never opens the table: the load did, and the failure leaves it open with the rows
    // read so far.
    ASSERT_TRUE(t.Active());
    EXPECT_EQ(t.State(), dsBrowse);  // the failing record was cancelled
    EXPECT_EQ(t.RecordCount(), 2);
    // The error path, too, must leave the controls enabled, or bound controls would stop following
    // the table.
    EXPECT_FALSE(t.ControlsDisabled());
}

}  // namespace
