/*
 * Sets up columns and two rows through the ordinary field calls, then turns a dataset into bytes
 * either as XML through its service object or as the table's own binary stream. FillSampleTable
 * comes first, on a table that is not yet open and lacks these columns. Either writer can follow,
 * and each leaves its result in a string that outlives the local stream.
 */
#pragma once
// An in-memory table with a column of every kind it stores and two rows, one of them all
// nulls: the seed of the table readers' targets.
#include "dataaccess/core/MemDS.h"
#include "dataaccess/core/VirtualTable.h"

#include "platform/rtl/Bcd.h"
#include "platform/rtl/DateTime.h"

#include <climits>
#include <string>

inline void FillSampleTable(TVirtualTable& t) {
    const struct {
        const Char* name;
        TFieldType type;
        Integer size;
    } columns[] = {{u"S", ftSmallint, 0},    {u"I", ftInteger, 0},   {u"W", ftWord, 0},      {u"B", ftBoolean, 0},
                   {u"L", ftLargeint, 0},    {u"F", ftFloat, 0},     {u"C", ftCurrency, 0},  {u"BC", ftBCD, 2},
                   {u"FB", ftFMTBcd, 3},     {u"D", ftDate, 0},      {u"T", ftTime, 0},      {u"DT", ftDateTime, 0},
                   {u"STR", ftString, 20},   {u"WS", ftWideString, 8}, {u"M", ftMemo, 0},    {u"WM", ftWideMemo, 0},
                   {u"BL", ftBlob, 0},       {u"BY", ftBytes, 3},    {u"VB", ftVarBytes, 5}, {u"G", ftGuid, 0},
                   {u"V", ftVariant, 0}};
    // Columns are declared before Open, and the rows go in after it. Where a size is given it
    // bounds the value: FB has 3 and gets 123.456, BY has 3 and gets three bytes.
    for (const auto& c : columns) t.AddField(c.name, c.type, c.size);
    t.Open();
    t.Append();
    t.FieldByName(u"S")->SetAsInteger(-300);
    t.FieldByName(u"I")->SetAsInteger(-2000000000);
    t.FieldByName(u"W")->SetAsInteger(65535);
    t.FieldByName(u"B")->SetAsBoolean(true);
    // The lowest 64-bit value has no positive counterpart in the type, so a writer that negates
    // before printing digits would overflow.
    t.FieldByName(u"L")->SetAsLargeInt(INT64_MIN);
    t.FieldByName(u"F")->SetAsFloat(-1.5e-7);
    t.FieldByName(u"C")->SetAsCurrency(Currency(12.5));
    t.FieldByName(u"BC")->SetAsCurrency(Currency(3.25));
    t.FieldByName(u"FB")->SetAsString(u"123.456");
    t.FieldByName(u"D")->SetAsDateTime(EncodeDate(2026, 12, 12));
    // Times are fractions of a day: 0.25 is 06:00, and the 0.5 added below is noon.
    t.FieldByName(u"T")->SetAsDateTime(0.25);
    t.FieldByName(u"DT")->SetAsDateTime(EncodeDate(1999, 2, 28) + 0.5);
    t.FieldByName(u"STR")->SetAsString(u"Declaraci\u00f3n <347> & 'x'");
    t.FieldByName(u"WS")->SetAsString(u"a\u00f1o\u20ac");
    t.FieldByName(u"M")->SetAsString(u"memo\r\ntext");
    t.FieldByName(u"WM")->SetAsString(u"wide memo \u00f1");
    t.FieldByName(u"BL")->SetAsBytes(TBytes{0, 1, 0xFE, 0xFF});
    t.FieldByName(u"BY")->SetAsBytes(TBytes{1, 2, 3});
    t.FieldByName(u"VB")->SetAsBytes(TBytes{9, 8});
    t.FieldByName(u"G")->SetAsString(u"{00112233-4455-6677-8899-AABBCCDDEEFF}");
    t.FieldByName(u"V")->SetValue(Variant(u"var"));
    t.Post();
    t.Append();
    t.Post();
}

inline std::string TableXml(TMemDataSet& ds) {
    TMemoryStream s;
    ds.DataSetService()->SaveToXML(&s);
    // The length comes from the stream, so zero bytes inside the data do not cut the string short.
    return std::string(static_cast<const char*>(s.Memory()), static_cast<std::size_t>(s.Size()));
}

inline std::string TableBinary(TVirtualTable& t) {
    TMemoryStream s;
    t.SaveToStream(&s, true);
    return std::string(static_cast<const char*>(s.Memory()), static_cast<std::size_t>(s.Size()));
}
