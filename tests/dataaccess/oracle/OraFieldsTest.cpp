/*
 * Checks how Oracle column types become dataset fields: the maps between data type codes and field
 * types, the choice of field class for a type, and how field objects behave with no dataset behind
 * them. The tests build fields with a null owner, so reads give null or empty results and edits
 * are refused. The streaming tests pass a field through StreamedBack, which registers the classes,
 * writes the field to memory and has the reader create a new object from it. Separator settings
 * and the class registry are process-wide: the number test puts the separators back, while
 * registration may be repeated.
 */
#include "dataaccess/oracle/OraFields.h"

#include "OCIDoubleSupport.h"

#include "platform/rtl/Filer.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Streams.h"

#include <gtest/gtest.h>

namespace {

// One table drives both directions, so a row belongs here only if its pair is the sole answer
// either way. A code that shares its field type with another row would fail on the way back.
TEST(OraDataTypesMap, FieldTypesAndDataTypesMapBothWays) {
    TOraDataTypesMap map;
    const struct {
        Word dataType;
        TFieldType fieldType;
    } twoWay[] = {
        {dcOraTimeStamp, ftTimeStamp},       {dcOraBFile, ftBFile},
        {dcOraLabel, ftLabel},               {dcOraIntervalYM, ftIntervalYM},
        {dcOraIntervalDS, ftIntervalDS},     {dcOraTimeStampTZ, ftTimeStampTZ},
        {dcOraTimeStampLTZ, ftTimeStampLTZ}, {dcOraNumber, ftNumber},
        {dcOraXML, ftXML},                   {dcOraBlob, ftOraBlob},
        {dcOraClob, ftOraClob},              {dcFixedChar, ftFixedChar},
        {dcFixedWideChar, ftFixedWideChar},  {dcAnsiString, ftString},
        {dcFloat, ftFloat},                  {dcDateTime, ftDateTime},
    };
    for (const auto& row : twoWay) {
        EXPECT_EQ(map.GetFieldType(row.dataType), row.fieldType) << row.dataType;
        EXPECT_EQ(map.GetDataType(row.fieldType), row.dataType) << row.dataType;
    }
    // Two codes share ftOraClob, and ftOraClob maps back to dcOraClob in the table above. The wide
    // code is therefore checked in this direction alone.
    EXPECT_EQ(map.GetFieldType(dcOraWideClob), ftOraClob);
}

// This map is not symmetric, hence two tables. For example ftOraTimeStamp gives dcOraTimeStamp,
// but dcOraTimeStamp gives ftUnknown, and ftTimeStamp pairs with dcSQLTimeStamp where
// TOraDataTypesMap pairs it with dcOraTimeStamp.
TEST(CustomOraDataTypesMap, OracleEntriesDifferFromTheFrameworkTable) {
    TCustomOraDataTypesMap map;
    const struct {
        TFieldType fieldType;
        Integer dataType;
    } toData[] = {
        {ftSmallint, dcInt32},     {ftWord, dcInt32},         {ftShortint, dcInt32},
        {ftByte, dcInt32},         {ftCurrency, dcFloat},     {ftBCD, dcUnknown},
        {ftAutoInc, dcUnknown},    {ftVariant, dcUnknown},    {ftGuid, dcUnknown},
        {ftDate, dcDateTime},      {ftTime, dcDateTime},      {ftFixedChar, dcFixedChar},
        {ftOraBlob, dcOraBlob},    {ftOraClob, dcOraClob},    {ftTimeStamp, dcSQLTimeStamp},
        {ftFixedWideChar, dcFixedWideChar}, {ftOraTimeStamp, dcOraTimeStamp}, {ftLongWord, dcInt64},
        {ftString, dcAnsiString},  {ftInteger, dcInt32},      {ftFloat, dcFloat},
    };
    for (const auto& row : toData)
        EXPECT_EQ(map.GetDataType(row.fieldType), row.dataType) << StringToUtf8(FieldTypeName(row.fieldType));

    // Several Oracle codes that TOraDataTypesMap knows, such as dcOraNumber and dcOraXML, must
    // come out as ftUnknown here. Adding them to this map would change what its callers get.
    const struct {
        Word dataType;
        TFieldType fieldType;
    } toField[] = {
        {dcSQLTimeStamp, ftTimeStamp}, {dcOraBlob, ftOraBlob},       {dcOraClob, ftOraClob},
        {dcOraWideClob, ftOraClob},    {dcFixedChar, ftFixedChar},   {dcFixedWideChar, ftFixedWideChar},
        {dcOraBFile, ftUnknown},       {dcOraLabel, ftUnknown},      {dcOraTimeStamp, ftUnknown},
        {dcOraIntervalDS, ftUnknown},  {dcOraNumber, ftUnknown},     {dcOraXML, ftUnknown},
        {dcInt32, ftInteger},          {dcWideString, ftWideString},
    };
    for (const auto& row : toField) EXPECT_EQ(map.GetFieldType(row.dataType), row.fieldType) << row.dataType;
}

// Related types share a class: the three time stamp types use one and the two interval types
// another, so the exact type has to be kept in the field itself. Plain types such as ftString
// still get the general field classes.
TEST(OraFieldClass, EachOracleTypeHasItsClass) {
    const struct {
        TFieldType type;
        TClass cls;
    } cases[] = {
        {ftTimeStamp, TOraTimeStampField::StaticClass()},   {ftTimeStampTZ, TOraTimeStampField::StaticClass()},
        {ftTimeStampLTZ, TOraTimeStampField::StaticClass()}, {ftBFile, TBFileField::StaticClass()},
        {ftLabel, TLabelField::StaticClass()},               {ftIntervalYM, TOraIntervalField::StaticClass()},
        {ftIntervalDS, TOraIntervalField::StaticClass()},    {ftNumber, TOraNumberField::StaticClass()},
        {ftCursor, TCursorField::StaticClass()},             {ftDataSet, TOraDataSetField::StaticClass()},
        {ftReference, TOraReferenceField::StaticClass()},    {ftString, TStringField::StaticClass()},
        {ftFloat, TFloatField::StaticClass()},
    };
    for (const auto& c : cases) EXPECT_EQ(OraFieldClass(c.type), c.cls) << int(c.type);
}

TEST(OraNumberField, AcceptsOnlyNumberCharacters) {
    TFormatSettings& fs = FormatSettings();
    const Char decimal = fs.DecimalSeparator, thousand = fs.ThousandSeparator;
    // The separators are global settings, so they are put back on scope exit, even when an
    // exception leaves the test early. Without this later tests would format numbers with the last
    // pair tried.
    auto restore = Finally([&] {
        fs.DecimalSeparator = decimal;
        fs.ThousandSeparator = thousand;
    });
    std::unique_ptr<TOraNumberField> field(new TOraNumberField(nullptr));
    // The two pairs swap comma and point. Both characters occur in the accepted string, so each is
    // tried once as the decimal and once as the thousand separator.
    for (auto [dec, thou] : {std::pair{u',', u'.'}, {u'.', u','}}) {
        fs.DecimalSeparator = dec;
        fs.ThousandSeparator = thou;
        for (Char c : String(u"1,5E-3+e.0123456789")) EXPECT_TRUE(field->IsValidChar(c)) << char(c);
        for (Char c : String(u"xX /;")) EXPECT_FALSE(field->IsValidChar(c)) << char(c);
    }
    EXPECT_EQ(field->DataType(), ftNumber);
    EXPECT_EQ(field->DisplayWidth(), 38);
}

// A variant is refused by its kind, before the lack of a dataset matters. Even an Int64 or a
// Currency is refused by the number field, although both hold numbers.
TEST(OraObjectValueFields, VariantsOfTheWrongKindAreRefused) {
    std::unique_ptr<TOraTimeStampField> ts(new TOraTimeStampField(nullptr));
    std::unique_ptr<TOraIntervalField> interval(new TOraIntervalField(nullptr));
    std::unique_ptr<TOraNumberField> number(new TOraNumberField(nullptr));
    const struct {
        TField* field;
        Variant value;
    } refused[] = {
        {ts.get(), Variant(true)},          {ts.get(), Variant(Integer(5))},
        {interval.get(), Variant(true)},    {interval.get(), Variant(Double(1.5))},
        {number.get(), Variant(true)},      {number.get(), Variant(Int64(5))},
        {number.get(), Variant(Currency(1))},
    };
    for (const auto& c : refused) {
        try {
            c.field->SetAsVariant(c.value);
            // Reached only if the assignment was accepted. ADD_FAILURE does not throw, so the
            // remaining rows are still tried.
            ADD_FAILURE() << StringToUtf8(c.field->ClassName());
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), u"Cannot convert type");
        }
    }
}

// With no dataset there is no record to read. The typed getters must then answer zero or an empty
// string instead of raising.
TEST(OraObjectValueFields, WithoutARecordTheyAreNullAndEmpty) {
    std::unique_ptr<TOraTimeStampField> ts(new TOraTimeStampField(nullptr));
    std::unique_ptr<TOraIntervalField> interval(new TOraIntervalField(nullptr));
    std::unique_ptr<TOraNumberField> number(new TOraNumberField(nullptr));
    std::unique_ptr<TLabelField> label(new TLabelField(nullptr));
    for (TField* f : std::initializer_list<TField*>{ts.get(), interval.get(), number.get(), label.get()}) {
        EXPECT_TRUE(f->IsNull()) << StringToUtf8(f->ClassName());
        EXPECT_TRUE(VarIsNull(f->AsVariant())) << StringToUtf8(f->ClassName());
        EXPECT_EQ(f->AsString(), u"") << StringToUtf8(f->ClassName());
    }
    EXPECT_EQ(ts->AsDateTime(), 0);
    EXPECT_EQ(number->AsInteger(), 0);
}

TEST(BFileField, NullOnlyWhenDirectoryAndNameAreEmptyAndReadOnly) {
    std::unique_ptr<TBFileField> field(new TBFileField(nullptr));
    EXPECT_EQ(field->DataType(), ftBFile);
    EXPECT_EQ(field->BlobType(), ftBlob);
    // The blob type can be changed, but the field's data type must stay ftBFile whatever is set.
    field->SetBlobType(ftMemo);
    EXPECT_EQ(field->DataType(), ftBFile);
    EXPECT_TRUE(field->IsNull());
    EXPECT_EQ(field->Text(), u"(BFile)");
    try {
        // Setting the name counts as an edit of the record, so a field without a dataset in edit
        // or insert mode raises and the value stays as it was.
        field->SetFileName(u"a.txt");
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), u"Dataset not in edit or insert mode");
    }
}

// A persistent field written to a form stream and read back through the class registry.
template <typename T>
std::unique_ptr<TComponent> StreamedBack(T* field) {
    // The reader finds the class by the name in the stream, so registration has to come before the
    // read.
    RegisterOraFieldClasses();
    TMemoryStream stream;
    WriteComponentToStream(stream, field);
    // Writing leaves the position at the end, and reading from there would find nothing.
    stream.SetPosition(0);
    // With no root passed in, the reader creates the component itself, and the caller owns the
    // result.
    return std::unique_ptr<TComponent>(ReadComponentFromStream(stream, nullptr));
}

TEST(OraFieldStreaming, EachFieldKeepsItsDataTypeAndSettings) {
    for (TFieldType type : {ftTimeStamp, ftTimeStampTZ, ftTimeStampLTZ}) {
        std::unique_ptr<TOraTimeStampField> ts(new TOraTimeStampField(nullptr));
        ts->SetName(u"TS");
        // One class serves three types, so a type lost in the stream would come back as the
        // class's default. Running all three shows that the type is really stored.
        ts->SetFieldType(type);
        ts->SetFormat(u"DD.MM.YYYY");
        auto back = StreamedBack(ts.get());
        auto* read = dynamic_cast<TOraTimeStampField*>(back.get());
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->DataType(), type);
        EXPECT_EQ(read->Format(), u"DD.MM.YYYY");
    }
    for (TFieldType type : {ftIntervalYM, ftIntervalDS}) {
        std::unique_ptr<TOraIntervalField> iv(new TOraIntervalField(nullptr));
        iv->SetName(u"IV");
        iv->SetFieldType(type);
        iv->SetLeadPrecision(4);
        auto back = StreamedBack(iv.get());
        auto* read = dynamic_cast<TOraIntervalField*>(back.get());
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->DataType(), type);
        EXPECT_EQ(read->LeadPrecision(), 4);
        // The fractional precision was not set before writing, so 6 is the default that a new
        // field starts with. The lead precision of 4 differs from its default and has to travel in
        // the stream.
        EXPECT_EQ(read->FracPrecision(), 6);
    }
    std::unique_ptr<TOraNumberField> number(new TOraNumberField(nullptr));
    number->SetName(u"N");
    auto back = StreamedBack(number.get());
    auto* read = dynamic_cast<TOraNumberField*>(back.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->DataType(), ftNumber);
}

// The registered fields of one fixed type keep their class, type and settings too.
TEST(OraFieldStreaming, FixedTypeFieldsComeBackAsTheyWent) {
    std::unique_ptr<TBFileField> file(new TBFileField(nullptr));
    // False differs from the default, so it must be written out; the field named defaults, below,
    // covers the unset case.
    file->SetAutoRefresh(false);
    std::unique_ptr<TOraXMLField> xml(new TOraXMLField(nullptr));
    std::unique_ptr<TCursorField> cursor(new TCursorField(nullptr));
    std::unique_ptr<TOraDataSetField> nested(new TOraDataSetField(nullptr));
    std::unique_ptr<TOraReferenceField> reference(new TOraReferenceField(nullptr));
    const struct {
        TField* field;
        TFieldType type;
    } cases[] = {
        {file.get(), ftBFile},     {xml.get(), ftXML},
        {cursor.get(), ftCursor},  {nested.get(), ftDataSet},
        {reference.get(), ftReference},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(StringToUtf8(c.field->ClassName()));
        // The fields can share a name because each goes through a stream of its own and has no
        // owner.
        c.field->SetName(u"F");
        EXPECT_EQ(c.field->DataType(), c.type);
        auto back = StreamedBack(c.field);
        auto* read = dynamic_cast<TField*>(back.get());
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->ClassName(), c.field->ClassName());
        EXPECT_EQ(read->DataType(), c.type);
    }
    std::unique_ptr<TBFileField> defaults(new TBFileField(nullptr));
    defaults->SetName(u"F");
    // The temporary returned by StreamedBack lives to the end of the full expression, so the cast
    // pointer is still valid when AutoRefresh is read.
    EXPECT_FALSE(dynamic_cast<TBFileField*>(StreamedBack(file.get()).get())->AutoRefresh());
    EXPECT_TRUE(dynamic_cast<TBFileField*>(StreamedBack(defaults.get()).get())->AutoRefresh());
}

TEST(OraFieldStreaming, RegistrationKeepsAClassAlreadyRegisteredUnderTheName) {
    // Registration may already have run in this process, since StreamedBack calls it for each
    // field. A further call must leave all eight names resolvable.
    RegisterOraFieldClasses();
    for (const char16_t* name : {u"TCursorField", u"TBFileField", u"TOraDataSetField", u"TOraReferenceField",
                                 u"TOraTimeStampField", u"TOraIntervalField", u"TOraNumberField", u"TOraXMLField"})
        EXPECT_NE(GetClass(name), nullptr) << StringToUtf8(name);
}

}  // namespace
