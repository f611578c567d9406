// MemDS: the dataset service's XML rowset export (schema, column types, rows).
#include "dataaccess/core/MemDS.h"

#include "dataaccess/core/CLRClasses.h"
#include "dataaccess/core/CRXml.h"
#include "platform/rtl/Bcd.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Strings.h"

#include <cmath>
#include <set>

namespace {

const Char* const SDataTypeNotSupported = u"Data type is not supported";
// The largest signed 32-bit value, declared as the maximum length of blobs and memos in place of
// the descriptor's length.
const String MaxLongLength = u"2147483647";

// Settings with "." as decimal separator: rowset numbers do not follow the locale.
const TFormatSettings& XmlNumberSettings() {
    // One copy per thread, so threads do not overwrite each other's settings. It is refreshed from
    // the current settings on each call, and the returned reference stays valid for the life of
    // the thread.
    static thread_local TFormatSettings settings;
    settings = FormatSettings();
    settings.DecimalSeparator = u'.';
    // Set as well, because a locale that groups thousands with "." would otherwise make both
    // separators equal.
    settings.ThousandSeparator = u',';
    return settings;
}

// A name that can stand as an attribute name as it is: ASCII letters and "_", digits after
// the first character.
bool IsPlainXmlName(const String& Name) {
    // "A1" passes, while "1A" and "Order No" do not. Letters outside ASCII also fail, so such
    // fields get an alias in the export.
    for (std::size_t i = 0; i < Name.size(); ++i) {
        const Char c = Name[i];
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
        const bool digit = c >= u'0' && c <= u'9';
        if (!letter && !(digit && i > 0)) return false;
    }
    return true;
}

// Writes two upper-case digits for each byte, high half first, so byte 47 becomes "2F". A count of
// zero gives an empty string.
String HexOf(const Byte* Bytes, std::size_t Count) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    String text(Count * 2, u'0');
    for (std::size_t i = 0; i < Count; ++i) {
        text[2 * i] = static_cast<Char>(Digits[Bytes[i] >> 4]);
        text[2 * i + 1] = static_cast<Char>(Digits[Bytes[i] & 15]);
    }
    return text;
}

// The general 15-digit text, unless that does not read back to the same double: then the
// fewest further digits that do, so an exported value is never altered on its way back.
String FloatXmlText(Double Value) {
    const TFormatSettings& fs = XmlNumberSettings();
    String text = FloatToStrF(Value, ffGeneral, 15, 0, fs);
    // Infinities and NaN skip the read-back test; NaN never compares equal, even to itself.
    if (!std::isfinite(Value)) return text;
    // Each pass tests the text made before it and only then adds a digit. 0.1 stops at once with
    // 15 digits, while the sum 0.1 + 0.2 ends at 17 as 0.30000000000000004. The 17-digit text
    // needs no test, because 17 significant digits identify any double.
    for (Integer precision = 16; precision <= 17; ++precision) {
        Double back = 0;
        if (TextToFloat(text, back, fs) && back == Value) break;
        text = FloatToStrF(Value, ffGeneral, precision, 0, fs);
    }
    return text;
}

String Padded(Word Value, Integer Digits) {
    String text = IntToStr(Integer(Value));
    // Only short numbers are filled: 7 with two digits becomes "07", and a number already longer
    // is left whole. The size test also keeps the unsigned subtraction from wrapping around.
    if (static_cast<Integer>(text.size()) < Digits) text.insert(0, static_cast<std::size_t>(Digits) - text.size(), u'0');
    return text;
}

// Pairs a field with its descriptor for the length of one export. It owns neither, and AttrName
// returns a reference into the field or this entry, so both must outlive its use.
struct TXmlColumn {
    TField* Field;
    TFieldDesc* Desc;
    String Alias;  // empty: the field's name is used as it is
    const String& AttrName() const { return Alias.empty() ? Field->FieldName() : Alias; }
};

}  // namespace

// --- Column types -----------------------------------------------------------------------------

void TDataSetService::WriteFieldXMLDataType(TField* Field, TFieldDesc* FieldDesc, XmlTextWriter* Writer,
                                            const String&) {
    // Adds attributes to the datatype element the caller has just started, so it must run before
    // that element gets content or is closed. The types declared here have to agree with the text
    // GetFieldXMLValue produces for the same descriptor type.
    const Word type = FieldDesc->DataType();
    const String size = IntToStr(Int64(FieldDesc->Size()));
    const String length = IntToStr(Integer(FieldDesc->Length()));
    const String scale = IntToStr(Integer(FieldDesc->Scale()));
    auto attr = [&](const Char* name, const String& value) { Writer->WriteAttributeString(name, value); };
    // Only a blob field whose descriptor is not fixed-length is marked as long data.
    const bool longValue = Field->IsBlob() && !FieldDesc->Fixed();
    switch (type) {
        case dcUnknown:
        case dcVariant: attr(u"dt:type", u"string"); break;
        case dcInt8:
            attr(u"dt:type", u"i1");
            attr(u"dt:maxLength", size);
            attr(u"rs:precision", length);
            break;
        case dcInt16:
            attr(u"dt:type", u"i2");
            attr(u"dt:maxLength", size);
            // Five digits cover 32767; likewise 10 cover the 32-bit maximum and 19 the 64-bit one,
            // so these cases do not depend on the descriptor's length.
            attr(u"rs:precision", u"5");
            break;
        case dcInt32:
            attr(u"dt:type", u"int");
            attr(u"dt:maxLength", size);
            attr(u"rs:precision", u"10");
            break;
        case dcFloat:
            // Single precision carries about seven decimal digits. A length of 7 is therefore
            // declared as r4 with 4 bytes, and a length of 15 as float with the descriptor's size.
            if (FieldDesc->Length() > 7) {
                attr(u"dt:type", u"float");
                attr(u"dt:maxLength", size);
            } else {
                attr(u"dt:type", u"r4");
                attr(u"dt:maxLength", u"4");
            }
            attr(u"rs:precision", length);
            break;
        case dcDate:
        case dcTime:
            attr(u"dt:type", type == dcDate ? u"date" : u"time");
            attr(u"dt:maxLength", size);
            attr(u"rs:scale", scale);
            attr(u"rs:precision", length);
            break;
        case dcDateTime:
            attr(u"dt:type", u"datetime");
            attr(u"rs:dbtype", u"variantdate");
            attr(u"dt:maxLength", size);
            attr(u"rs:scale", scale);
            attr(u"rs:precision", length);
            break;
        case dcUInt16:
            attr(u"dt:type", u"ui2");
            attr(u"dt:maxLength", size);
            attr(u"rs:precision", length);
            break;
        case dcBoolean:
            attr(u"dt:type", u"boolean");
            attr(u"dt:maxLength", size);
            break;
        case dcInt64:
            attr(u"dt:type", u"i8");
            attr(u"dt:maxLength", size);
            attr(u"rs:precision", u"19");
            break;
        // Both types are declared as currency because both have their values written through
        // AsCurrency.
        case dcCurrency:
        case dcBCD:
            attr(u"dt:type", u"number");
            attr(u"rs:dbtype", u"currency");
            attr(u"dt:maxLength", size);
            attr(u"rs:precision", length);
            break;
        case dcBlob:
        case dcBytes:
        case dcVarBytes:
        case dcVarBytesRef:
            attr(u"dt:type", u"bin.hex");
            attr(u"dt:maxLength", type == dcBlob ? MaxLongLength : length);
            if (longValue) attr(u"rs:long", u"true");
            break;
        case dcUInt32:
            attr(u"dt:type", u"ui4");
            attr(u"dt:maxLength", size);
            attr(u"rs:precision", length);
            break;
        case dcFMTBCD:
            attr(u"dt:type", u"number");
            attr(u"rs:dbtype", u"numeric");
            attr(u"dt:maxLength", size);
            attr(u"rs:scale", scale);
            attr(u"rs:precision", length);
            break;
        case dcGuid:
            attr(u"dt:type", u"uuid");
            attr(u"dt:maxLength", u"16");
            break;
        case dcAnsiString:
        case dcMemo:
        case dcAnsiStringRef:
        case dcWideString:
        case dcWideStringRef:
        case dcWideMemo: {
            const bool memo = type == dcMemo || type == dcWideMemo;
            const bool wide = type == dcWideString || type == dcWideStringRef || type == dcWideMemo;
            attr(u"dt:type", u"string");
            attr(u"dt:maxLength", memo ? MaxLongLength : length);
            // Marks the non-wide strings and memos; wide ones carry the plain string type alone.
            if (!wide) attr(u"rs:dbtype", u"str");
            if (longValue) attr(u"rs:long", u"true");
            break;
        }
        // Objects, references, arrays, nested tables and cursors end up here. As this happens
        // while the schema is being written, one such column ends the export before any row.
        default: DatabaseError(SDataTypeNotSupported);
    }
    // A GUID is fixed-length whatever the dataset's descriptor says: without the mark the
    // rowset reads back as another type.
    if (type != dcUnknown && type != dcVariant && (FieldDesc->Fixed() || type == dcGuid))
        attr(u"rs:fixedlength", u"true");
    // Complements rs:nullable in the attribute type: a writable field gets one mark or the other
    // depending on Required, and a read-only field gets neither.
    if (Field->Required() && !Field->ReadOnly()) attr(u"rs:maybenull", u"false");
}

// Describes the column in the element the caller has started, and must finish before the datatype
// child begins, since attributes belong to the start tag.
void TDataSetService::WriteFieldXMLAttributeType(TField* Field, TFieldDesc* FieldDesc, XmlTextWriter* Writer,
                                                 const String& AliasName) {
    // The schema names the column as the rows do: by the field's name, or its alias.
    if (!AliasName.empty()) {
        // With an alias the real field name survives in rs:name: a field "Order No" might appear
        // as name='c1' with rs:name='Order No'.
        Writer->WriteAttributeString(u"name", AliasName);
        Writer->WriteAttributeString(u"rs:name", Field->FieldName());
    } else {
        Writer->WriteAttributeString(u"name", Field->FieldName());
    }
    // The number comes from the descriptor, not from the position among the exported columns.
    Writer->WriteAttributeString(u"rs:number", IntToStr(Integer(FieldDesc->FieldNo())));
    if (!Field->Required() && !Field->ReadOnly()) Writer->WriteAttributeString(u"rs:nullable", u"true");
    if (!Field->ReadOnly()) Writer->WriteAttributeString(u"rs:writeunknown", u"true");
    if (!FieldDesc->ActualName().empty()) Writer->WriteAttributeString(u"rs:basecolumn", FieldDesc->ActualName());
    if (FieldDesc->IsKey()) Writer->WriteAttributeString(u"rs:keycolumn", u"true");
    if (Field->AutoGenerateValue() == arAutoInc) Writer->WriteAttributeString(u"rs:autoincrement", u"true");
}

// --- Values ----------------------------------------------------------------------------------

String TDataSetService::GetFieldXMLValue(TField* Field, TFieldDesc* FieldDesc) {
    // Callers are expected to deal with nulls first, as the row loop in SaveToXML does by leaving
    // the attribute out.
    switch (FieldDesc->DataType()) {
        case dcInt8:
        case dcInt16:
        case dcInt32:
        case dcUInt16:
        case dcInt64:
        case dcUInt32: return Field->AsString();
        case dcFloat: return FloatXmlText(Field->AsFloat());
        case dcDate:
        case dcDateTime:
        case dcTime: {
            Word y, m, d, h, n, s, ms;
            DecodeDateTime(Field->AsDateTime(), y, m, d, h, n, s, ms);
            // Times are written in whole seconds with two-digit parts, such as 07:05:09. The
            // millisecond part is decoded only because the call delivers it.
            const String time = Padded(h, 2) + u":" + Padded(n, 2) + u":" + Padded(s, 2);
            if (FieldDesc->DataType() == dcTime) return time;
            return Padded(y, 4) + u"-" + Padded(m, 2) + u"-" + Padded(d, 2) + u"T" + time;
        }
        case dcBoolean: return Field->AsBoolean() ? u"True" : u"False";
        case dcCurrency:
        case dcBCD: return CurrToStr(Field->AsCurrency(), XmlNumberSettings());
        case dcBlob: {
            TBlob* blob = FDataset->GetBlob(Field);
            // A field without a blob object gives an empty text, the same as a blob of size zero.
            if (!blob) return String();
            const Cardinal size = blob->Size();
            TBytes bytes(size);
            // An empty vector may have a null data pointer, so the read is made only when there
            // are bytes to fetch.
            if (size > 0) blob->Read(0, size, bytes.data());
            return HexOf(bytes.data(), bytes.size());
        }
        case dcBytes:
        case dcVarBytes:
        case dcVarBytesRef: {
            const TBytes bytes = Field->AsBytes();
            return HexOf(bytes.data(), bytes.size());
        }
        // With "." like every other number, so the document reads back under any locale.
        case dcFMTBCD: return BcdToStr(Field->AsBCD(), XmlNumberSettings());
        // Strings, memos, GUIDs and variants use the field's own text; escaping it for XML is left
        // to the writer.
        default: return Field->AsString();
    }
}

// --- The document ----------------------------------------------------------------------------

void TMemDataSet::SaveToXML(TStream* Destination) { DataSetService()->SaveToXML(Destination); }

// fmCreate replaces an existing file of that name. The stream is a local object, so the file is
// closed even when the export throws.
void TMemDataSet::SaveToXML(const String& FileName) {
    TFileStream stream(FileName, fmCreate);
    SaveToXML(&stream);
}

// Exports in two stages, with the schema first and then one z:row element for each record. Both
// walk the same column list, which keeps declared names and row attributes in step. The second
// function given to ThenClosing puts the dataset back as it was found, whether or not the export
// succeeded.
void TDataSetService::SaveToXML(TStream* Destination) {
    TMemDataSet* ds = FDataset;
    // Must be read before Open, because the clean-up uses it to choose between closing the dataset
    // and returning to the old row.
    const bool wasActive = ds->Active();
    // Keeps bound controls from following the cursor through every row. It is paired with
    // EnableControls at the end of the clean-up.
    ds->DisableControls();
    // Declared outside both functions so the clean-up can see it. It stays empty if opening the
    // dataset fails.
    TBookmark mark;
    ThenClosing(
        [&] {
            ds->Open();
            // Taken before First moves the cursor away from the caller's row.
            mark = ds->GetBookmark();

            StreamWriter text(Destination, Encoding::UTF8());
            XmlTextWriter xml(&text);
            xml.SetQuoteChar(u'\'');
            xml.SetFormatting(fmtIndented);
            xml.SetIndentation(2);

            // The columns and the attribute names their rows use. An alias never repeats the name of
            // another column: a row would otherwise carry two values under one attribute name.
            std::vector<TXmlColumn> columns;
            // Holds upper-case names, so an alias differing from a field name only in case also
            // counts as a clash.
            std::set<String> taken;
            for (Integer i = 0; i < ds->FieldCount(); ++i) {
                TField* field = ds->Fields()->Fields(i);
                // Calculated and lookup fields are left out of both schema and rows. Fields
                // without a descriptor are dropped below, since the writing methods dereference
                // it.
                if (field->Calculated() || field->Lookup()) continue;
                TFieldDesc* desc = ds->GetFieldDesc(field);
                if (!desc) continue;
                columns.push_back({field, desc, String()});
                taken.insert(UpperCase(field->FieldName()));
            }
            Integer aliasNo = 0;
            // A second pass, so that every real field name is known before the first alias is
            // chosen.
            for (auto& c : columns) {
                if (IsPlainXmlName(c.Field->FieldName())) continue;
                // The counter runs on across columns. With fields "c1", "Order No" and "Total %",
                // the second finds C1 taken and becomes c2, and the third becomes c3.
                do
                    c.Alias = u"c" + IntToStr(++aliasNo);
                while (taken.count(UpperCase(c.Alias)));
                taken.insert(UpperCase(c.Alias));
            }

            xml.WriteStartElement(u"xml");
            // The prefixes are declared on the root because elements and attributes throughout the
            // document use them. The z namespace refers to the schema by its id, so
            // "#RowsetSchema" must match the id written below.
            xml.WriteAttributeString(u"xmlns:s", u"uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882");
            xml.WriteAttributeString(u"xmlns:dt", u"uuid:C2F41010-65B3-11d1-A29F-00AA00C14882");
            xml.WriteAttributeString(u"xmlns:rs", u"urn:schemas-microsoft-com:rowset");
            xml.WriteAttributeString(u"xmlns:z", u"#RowsetSchema");
            xml.WriteStartElement(u"s:Schema");
            xml.WriteAttributeString(u"id", u"RowsetSchema");
            xml.WriteStartElement(u"s:ElementType");
            // This name is what ties the element type to the z:row elements in the data part.
            xml.WriteAttributeString(u"name", u"row");
            xml.WriteAttributeString(u"content", u"eltOnly");
            xml.WriteAttributeString(u"rs:updatable", u"true");
            for (const auto& c : columns) {
                xml.WriteStartElement(u"s:AttributeType");
                WriteFieldXMLAttributeType(c.Field, c.Desc, &xml, c.Alias);
                // Started only after the column's own attributes are complete; from here on,
                // attributes go to the datatype element.
                xml.WriteStartElement(u"s:datatype");
                WriteFieldXMLDataType(c.Field, c.Desc, &xml, c.Alias);
                xml.WriteEndElement();
                xml.WriteFullEndElement();
            }
            xml.WriteStartElement(u"s:extends");
            xml.WriteAttributeString(u"type", u"rs:rowbase");
            xml.WriteEndElement();
            // Closes the element type, and the next call closes the schema, so that rs:data
            // becomes a sibling of the schema under the root.
            xml.WriteFullEndElement();
            xml.WriteFullEndElement();

            xml.WriteStartElement(u"rs:data");
            // Needed because a dataset that was already open may stand on any row, and the export
            // must cover all from the first.
            ds->First();
            while (!ds->Eof()) {
                xml.WriteStartElement(u"z:row");
                // A null value leaves its attribute out, whereas an empty string is written as an
                // empty attribute, so a reader can tell the two apart.
                for (const auto& c : columns)
                    if (!c.Field->IsNull()) xml.WriteAttributeString(c.AttrName(), GetFieldXMLValue(c.Field, c.Desc));
                xml.WriteEndElement();
                ds->Next();
            }
            xml.WriteFullEndElement();
            xml.WriteFullEndElement();
            xml.Close();
        },
        [&] {
            // Giving the dataset back must not hide the failure that brought us here.
            try {
                // A dataset opened just for the export is closed again. One that was already open
                // goes back to its old row, provided the bookmark was obtained and is still valid.
                if (!wasActive)
                    ds->Close();
                else if (!mark.empty() && ds->BookmarkValid(mark))
                    ds->GotoBookmark(mark);
            } catch (...) {
            }
            // Stands after the try block so that controls are enabled again even when restoring
            // the position fails.
            ds->EnableControls();
        });
}
