// TVirtualTable: reading an XML rowset (the dataset service's export) into the table: the
// schema becomes field definitions, every "z:row" a record.
#include "dataaccess/core/VirtualTable.h"

#include "dataaccess/core/CRXml.h"
#include "dataaccess/core/MemUtils.h"
#include "platform/rtl/Bcd.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Strings.h"

#include <cmath>
#include <map>
#include <set>

const Char* const SInvalidXMLDocument = u"Invalid XML document";
const Char* const SXMLDataTypeNotSupported = u"Data type is not supported";

namespace {

// The most digits a BCD value of the framework holds.
constexpr Integer MaxXmlBcdDigits = 64;
// Lengths of inline columns are 16-bit in every descriptor.
constexpr Integer MaxXmlColumnLength = 65535;
// Marks a "dt:type" / "rs:dbtype" pair with no matching type; LoadFromXML turns it into
// SXMLDataTypeNotSupported.
constexpr Word NoXmlType = 0xFFFF;

// The attributes of the current element: names in upper case (they are compared without
// regard to case), values as read.
struct TXmlAttributes {
    // Kept in document order and searched from the front, so the first of two names that differ
    // only in case wins.
    std::vector<std::pair<String, String>> Items;

    // Moves Reader off the element and onto its attributes, after which Reader.Name() gives an
    // attribute's name. Take the element's name before constructing this.
    explicit TXmlAttributes(XmlTextReader& Reader) {
        for (Integer i = 0; i < Reader.AttributeCount(); ++i) {
            Reader.MoveToAttribute(i);
            Items.emplace_back(UpperCase(Reader.Name()), Reader.Value());
        }
    }
    // UpperName must already be in upper case. The result points into Items and lives only as long
    // as this object; null means the attribute is absent, which callers tell apart from an empty
    // value.
    const String* Find(const Char* UpperName) const {
        for (const auto& a : Items)
            if (a.first == UpperName) return &a.second;
        return nullptr;
    }
    // An absent attribute and every text other than "true" (in any case) count as false, so "1" is
    // false too.
    bool IsTrue(const Char* UpperName) const {
        const String* v = Find(UpperName);
        return v && LowerCase(*v) == u"true";
    }
};

// One column of the schema as declared.
struct TXmlColumnDef {
    String Name;     // the attribute name the rows use ("name")
    String RsName;   // the column's own name ("rs:name"), when given
    // Stays ftUnknown until the column's S:DATATYPE has been read.
    TFieldType FieldType = ftUnknown;
    // The length for strings and bytes, but the scale for ftBCD and ftFMTBcd.
    Integer Size = 0;
    Integer Precision = 0;
    bool Required = false;
    bool Fixed = false;
};

// The internal type of a "dt:type" / "rs:dbtype" pair; NoXmlType when there is none.
Word XmlInternalType(const String& dt, const String* dbText, bool isLong, bool fixed) {
    const bool none = dbText == nullptr;
    const String db = none ? String() : LowerCase(*dbText);
    if (dt == u"i8" && none) return dcInt64;
    if (dt == u"bin.hex" && none) return isLong ? dcBlob : dcBytes;
    if (dt == u"boolean" && none) return dcBoolean;
    if (dt == u"string" && db == u"variant") return dcVariant;
    if (dt == u"string" && none) return isLong ? dcWideMemo : dcWideString;
    if (dt == u"string" && (db == u"str" || db == u"string")) return isLong ? dcMemo : dcAnsiString;
    if ((dt == u"i8" || dt == u"number") && db == u"currency") return dcCurrency;
    if (dt == u"datetime" && db == u"variantdate") return dcDateTime;
    if (dt == u"date" && none) return dcDate;
    if (dt == u"time" && none) return dcTime;
    if (dt == u"datetime" && db == u"timestamp") return dcDateTime;
    if (dt == u"number" && db == u"decimal") return dcCurrency;
    if (dt == u"float" && none) return dcFloat;
    if (dt == u"uuid" && none && fixed) return dcGuid;
    if (dt == u"int" && none) return dcInt32;
    if (dt == u"number" && db == u"numeric") return dcFMTBCD;
    // The types below are accepted only without a dbtype: "r4" alone is dcFloat, while "r4" with
    // any dbtype is unsupported.
    if (!none) return NoXmlType;
    if (dt == u"r4") return dcFloat;
    if (dt == u"i2") return dcInt16;
    if (dt == u"i1") return dcInt8;
    if (dt == u"ui8") return dcInt64;
    if (dt == u"ui4") return dcUInt32;
    if (dt == u"ui2" || dt == u"ui1") return dcUInt16;
    return NoXmlType;
}

// The settings are copied afresh on each call, so later changes to FormatSettings() are picked up.
// The reference is to one object per thread, which the next call on that thread overwrites.
const TFormatSettings& DotSettings() {
    static thread_local TFormatSettings settings;
    settings = FormatSettings();
    settings.DecimalSeparator = u'.';
    // Set as well because a locale may group digits with a point, which would then clash with the
    // decimal separator.
    settings.ThousandSeparator = u',';
    return settings;
}

// A length, precision or scale: a number rounded to the nearest integer, halves to even.
// Anything that is not a number between 0 and Max is refused.
bool XmlCount(const String& Text, Integer Max, Integer& Value) {
    Double d = 0;
    if (!TextToFloat(Text, d, DotSettings()) || !std::isfinite(d)) return false;
    d = std::nearbyint(d);
    if (d < 0 || d > Max) return false;
    Value = static_cast<Integer>(d);
    return true;
}

// Types for which "dt:maxLength" is read into Size. For ftBCD and ftFMTBcd that number is later
// replaced by the scale, and for ftGuid by a fixed length.
bool SizedType(TFieldType t) {
    switch (t) {
        case ftString:
        case ftBCD:
        case ftBytes:
        case ftVarBytes:
        case ftBlob:
        case ftMemo:
        case ftFixedChar:
        case ftWideString:
        case ftGuid:
        case ftTimeStamp:
        case ftFMTBcd:
        case ftWideMemo: return true;
        default: return false;
    }
}

// Types that take "rs:precision" as it stands. The BCD types are missing because the schema loop
// checks their precision together with their scale.
bool PrecisionType(TFieldType t) {
    switch (t) {
        case ftSmallint:
        case ftInteger:
        case ftFloat:
        case ftCurrency:
        case ftDate:
        case ftTime:
        case ftDateTime:
        case ftLargeint: return true;
        default: return false;
    }
}

bool IsDigitChar(Char c) { return c >= u'0' && c <= u'9'; }

}  // namespace

// One forward reader serves both halves: it stops at the schema's end tag, the columns are added
// to Defs, the table is opened, and the same reader goes on to the rows. The schema therefore has
// to come before the rows. Defs is only added to here, not cleared first. WasActive decides
// whether the table may be closed again at the end.
void TVirtualTable::LoadFromXML(const AnsiString& Text, TFieldDefs* Defs, bool WasActive) {
    // Must leave by an exception: the code after its calls indexes strings and uses variables that
    // are only valid when the check has passed.
    auto invalid = [this]() { DatabaseError(SInvalidXMLDocument, this); };

    // --- values -------------------------------------------------------------------------
    auto digits = [&](const String& s, std::size_t at, Integer count) -> Word {
        Integer v = 0;
        for (Integer i = 0; i < count; ++i) {
            const std::size_t p = at + static_cast<std::size_t>(i);
            if (p >= s.size() || !IsDigitChar(s[p])) invalid();
            v = v * 10 + (s[p] - u'0');
        }
        return static_cast<Word>(v);
    };
    auto expect = [&](const String& s, std::size_t at, Char c) {
        if (at >= s.size() || s[at] != c) invalid();
    };
    // "hh:mm:ss" at At; fractions of a second and a time zone after it are ignored.
    auto timeOfDay = [&](const String& s, std::size_t at, Word& h, Word& n, Word& sec) {
        // Only the shape is checked here: "25:99:00" yields 25 and 99, which go on to
        // EncodeDateTimeChecked.
        if (s.size() < at + 8) invalid();
        h = digits(s, at, 2);
        expect(s, at + 2, u':');
        n = digits(s, at + 3, 2);
        expect(s, at + 5, u':');
        sec = digits(s, at + 6, 2);
    };
    // For "2024-03-05T10:20:30" the year is read at 0, the month at 5 and the day at 8; p then
    // becomes 10, where the "T" sends the time to be read from 11. A date alone, or one followed
    // directly by a time zone, gets midnight.
    auto dateValue = [&](const String& s) -> TDateTime {
        std::size_t p = !s.empty() && s[0] == u'-' ? 1 : 0;
        const Word y = digits(s, p, 4);
        expect(s, p + 4, u'-');
        const Word m = digits(s, p + 5, 2);
        expect(s, p + 7, u'-');
        const Word d = digits(s, p + 8, 2);
        p += 10;
        Word h = 0, n = 0, sec = 0;
        if (p < s.size()) {
            if (s[p] == u'T')
                timeOfDay(s, p + 1, h, n, sec);
            else if (s[p] != u'Z' && s[p] != u'+' && s[p] != u'-')
                invalid();  // anything but a time zone would be a value silently cut short
        }
        return EncodeDateTimeChecked(y, m, d, h, n, sec, 0);
    };
    // Joins pairs of hex digits into bytes: in "4A" the 4 waits in pending, then 4 * 16 + 10 gives
    // 74. Line breaks and tabs may stand between bytes; a space is invalid. Empty text gives no
    // bytes.
    auto hexBytes = [&](const String& s) -> AnsiString {
        AnsiString bytes;
        bytes.reserve(s.size() / 2);
        // The high half of the byte being read, or -1 between bytes.
        Integer pending = -1;
        for (Char c : s) {
            if (c == u'\r' || c == u'\n' || c == u'\t') {
                if (pending >= 0) invalid();  // a byte split by a line break
                continue;
            }
            Integer v;
            if (c >= u'0' && c <= u'9')
                v = c - u'0';
            else if (c >= u'A' && c <= u'F')
                v = c - u'A' + 10;
            else if (c >= u'a' && c <= u'f')
                v = c - u'a' + 10;
            else
                invalid();
            if (pending < 0) {
                pending = v;
            } else {
                bytes.push_back(static_cast<char>(pending * 16 + v));
                pending = -1;
            }
        }
        // An odd number of digits leaves half a byte over.
        if (pending >= 0) invalid();
        return bytes;
    };
    // The rowset writes a decimal point, while the conversions used below are given text in the
    // current locale: where the separator is a comma, "1.5" becomes "1,5". Works on its own copy
    // of the string.
    auto withLocaleSeparator = [](String s) {
        for (Char& c : s)
            if (c == u'.') c = FormatSettings().DecimalSeparator;
        return s;
    };
    // Chooses the conversion by the descriptor's storage type, so desc must not be null; target()
    // below ensures that. The record must be open for editing, and a failed conversion leaves by
    // an exception that makes the row loop cancel the record.
    auto putValue = [&](TField* field, TFieldDesc* desc, const String& value) {
        switch (desc->DataType()) {
            case dcInt8:
            case dcInt16:
            case dcInt32:
            case dcUInt16:
            case dcInt64:
            case dcUInt32: field->SetText(value); break;
            case dcFloat: field->SetAsFloat(static_cast<Double>(StrToFloat(withLocaleSeparator(value)))); break;
            case dcDate:
            case dcDateTime: field->SetAsDateTime(dateValue(value)); break;
            case dcTime: {
                Word h, n, sec;
                timeOfDay(value, 0, h, n, sec);
                // The text has no date, so 1 January 1000 fills the date part needed to encode a
                // TDateTime.
                field->SetAsDateTime(EncodeDateTimeChecked(1000, 1, 1, h, n, sec, 0));
                break;
            }
            case dcBoolean: field->SetAsBoolean(StrToBool(value)); break;
            case dcCurrency:
            case dcBCD: field->SetAsCurrency(StrToCurr(withLocaleSeparator(value))); break;
            case dcFMTBCD: {
                const TBcd bcd = StrToBcd(withLocaleSeparator(value));
                const Integer scale = desc->Scale();
                // For this type the descriptor's length holds the precision. A column declared
                // without one arrives with 0 and gets 64.
                Integer precision = desc->Length();
                // The column's own precision (at most 64 digits, never below its scale) bounds the
                // value, whatever the scale: a value the column holds is never refused.
                if (precision <= 0 || precision > MaxXmlBcdDigits) precision = MaxXmlBcdDigits;
                // A precision of 5 with a scale of 8 becomes 8.
                precision = std::max(precision, scale);
                TBcd normal;
                if (!NormalizeBcd(bcd, normal, static_cast<Word>(precision), static_cast<Word>(scale)))
                    DatabaseErrorFmt(SFieldValueError, {field->DisplayName()});
                field->SetAsBCD(normal);
                break;
            }
            case dcBlob:
            case dcBytes:
            case dcVarBytes:
            case dcVarBytesRef: {
                const AnsiString bytes = hexBytes(value);
                // A value longer than its column would be cut: refused rather than lost.
                if (desc->DataType() != dcBlob && static_cast<Integer>(bytes.size()) > field->Size())
                    DatabaseErrorFmt(SFieldValueError, {field->DisplayName()});
                if (field->IsBlob())
                    field->SetAsAnsiString(bytes);
                else
                    field->SetAsBytes(TBytes(bytes.begin(), bytes.end()));
                break;
            }
            default: field->SetAsString(value); break;
        }
    };

    try {
        XmlTextReader reader(Text);

        // --- schema ---------------------------------------------------------------------
        std::vector<TXmlColumnDef> columns;
        // True from an S:ATTRIBUTETYPE until its S:DATATYPE; while it is true, columns.back() is
        // the column still to be typed.
        bool awaitingType = false;
        // Tells a schema that was closed properly from input that ran out.
        bool schemaEnded = false;
        while (reader.Read()) {
            if (reader.NodeType() == ntEndElement && UpperCase(reader.Name()) == u"S:SCHEMA") {
                schemaEnded = true;
                break;
            }
            if (reader.NodeType() != ntElement) continue;
            const String element = UpperCase(reader.Name());
            if (element == u"S:ATTRIBUTETYPE") {
                if (awaitingType) invalid();  // the previous column has no type
                const TXmlAttributes attrs(reader);
                TXmlColumnDef c;
                if (const String* n = attrs.Find(u"NAME")) c.Name = *n;
                if (const String* r = attrs.Find(u"RS:NAME")) c.RsName = *r;
                if (!attrs.Find(u"NAME") && !attrs.Find(u"RS:NAME")) invalid();
                // Rows refer to a column by "name"; without one, "rs:name" has to serve for both.
                if (!attrs.Find(u"NAME")) c.Name = c.RsName;
                columns.push_back(c);
                awaitingType = true;
            } else if (element == u"S:DATATYPE") {
                if (!awaitingType) continue;  // a type outside a column describes nothing here
                awaitingType = false;
                const TXmlAttributes attrs(reader);
                const String* dt = attrs.Find(u"DT:TYPE");
                const String* db = attrs.Find(u"RS:DBTYPE");
                if (!dt && !db) invalid();
                const String* maxLength = attrs.Find(u"DT:MAXLENGTH");
                static const String variantText = u"variant";
                // With neither a dbtype nor a maximum length the column is taken as a variant, and
                // only "string" has a pair for that. So "int" with a maxLength of 4 is dcInt32,
                // while "int" with neither attribute is refused as unsupported. The text is static
                // so that db can point to it.
                if (!db && !maxLength) db = &variantText;
                const bool isLong = attrs.IsTrue(u"RS:LONG");
                const bool fixed = attrs.IsTrue(u"RS:FIXEDLENGTH");
                const Word internal = XmlInternalType(dt ? LowerCase(*dt) : String(), db, isLong, fixed);
                if (internal == NoXmlType) DatabaseError(SXMLDataTypeNotSupported, this);
                TXmlColumnDef& c = columns.back();
                c.FieldType = DataTypesMap()->GetFieldType(internal);
                c.Fixed = fixed;
                // Without the attribute the column stays optional.
                if (const String* maybeNull = attrs.Find(u"RS:MAYBENULL"))
                    c.Required = LowerCase(*maybeNull) == u"false";
                // Long columns keep a Size of 0. For an inline column "50" gives 50, while "70000"
                // makes the document invalid.
                if (SizedType(c.FieldType) && !isLong && maxLength) {
                    const bool inline_ = c.FieldType == ftString || c.FieldType == ftWideString ||
                                         c.FieldType == ftBytes || c.FieldType == ftVarBytes;
                    // An inline column's length is 16-bit; a larger or negative one is no length.
                    if (!XmlCount(*maxLength, inline_ ? MaxXmlColumnLength : INT32_MAX, c.Size)) invalid();
                }
                if (c.FieldType == ftGuid) c.Size = 38;
                // Has to come after the length check above, which covers both byte types.
                if (c.FieldType == ftBytes && !fixed) c.FieldType = ftVarBytes;
                const String* precision = attrs.Find(u"RS:PRECISION");
                const String* scale = attrs.Find(u"RS:SCALE");
                if (c.FieldType == ftBCD || c.FieldType == ftFMTBcd) {
                    // Size means the scale from here on, so a length taken from "dt:maxLength"
                    // must be dropped first. Precision 10 with scale 2 is stored as such, and
                    // precision 2 with scale 5 is invalid. A scale without a precision is
                    // accepted; putValue then allows 64 digits.
                    c.Precision = 0;
                    c.Size = 0;
                    if (precision && !XmlCount(*precision, MaxXmlBcdDigits, c.Precision)) invalid();
                    if (scale && !XmlCount(*scale, MaxXmlBcdDigits, c.Size)) invalid();
                    if (c.Precision > 0 && c.Size > c.Precision) invalid();
                } else if (PrecisionType(c.FieldType) && precision) {
                    if (!XmlCount(*precision, MaxXmlColumnLength, c.Precision)) invalid();
                }
                // A variant column holds values of any size.
                if (c.FieldType == ftVariant) c.Size = 0;
            }
        }
        // Refuses input that ended inside the schema, a last column without a type, and a schema
        // without columns.
        if (!schemaEnded || awaitingType || columns.empty()) invalid();

        // Row attribute names: a column's "name", mapped to its own name when they differ.
        std::map<String, String> aliases;
        // The names rows may use, compared with regard to case. The row loop needs them to tell a
        // declared column without a field from an unknown attribute.
        std::set<String> declared;
        for (const auto& c : columns) {
            // With "name" c0 and "rs:name" Order ID, the field is called Order ID and aliases maps
            // c0 to it.
            const String& own = c.RsName.empty() ? c.Name : c.RsName;
            if (!declared.insert(c.Name).second) invalid();  // two columns under one name
            if (c.Name != own) aliases[c.Name] = own;
            TFieldDef* def = Defs->AddFieldDef();
            if (own.empty()) DatabaseError(SFieldNameMissing, this);
            def->SetName(own);
            def->SetDataType(c.FieldType);
            def->SetSize(c.Size);
            def->SetPrecision(c.Precision);
            TFieldAttributes attrs;
            if (c.Required) attrs.Include(faRequired);
            if (c.Fixed) attrs.Include(faFixed);
            def->SetAttributes(attrs);
        }

        // --- rows -----------------------------------------------------------------------
        DisableControls();
        ThenClosing(
            [&] {
                // Comes after all definitions have been added, since the rows look up fields and
                // their descriptors.
                Open();
                // Attribute name to field; nil for a declared column the table has no field for
                // (loading without fields), whose values are dropped.
                std::map<String, TField*> targets;
                // Each attribute name is resolved once and remembered, nil included, so later rows
                // skip the search. An undeclared name is invalid only if no data field is found
                // for it.
                auto target = [&](const String& name) -> TField* {
                    auto at = targets.find(name);
                    if (at != targets.end()) return at->second;
                    const auto alias = aliases.find(name);
                    TField* field = FindField(alias != aliases.end() ? alias->second : name);
                    // Fields of another kind, or without a descriptor, hold no stored value;
                    // treating them as absent also keeps putValue from getting a null descriptor.
                    if (field && (field->FieldKind() != fkData || !GetFieldDesc(field))) field = nullptr;
                    if (!field && !declared.count(name)) invalid();  // a value of no column
                    targets.emplace(name, field);
                    return field;
                };
                while (reader.Read()) {
                    if (reader.NodeType() != ntElement || UpperCase(reader.Name()) != u"Z:ROW") continue;
                    // The row's attributes are copied out before the table is touched. A column
                    // missing from the row gets no putValue call and keeps what Append gave it.
                    std::vector<std::pair<String, String>> values;
                    for (Integer i = 0; i < reader.AttributeCount(); ++i) {
                        reader.MoveToAttribute(i);
                        values.emplace_back(reader.Name(), reader.Value());
                    }
                    // One record per row. If a value or Post fails, the unfinished record is
                    // cancelled and the error passed on; rows already posted are not taken back
                    // here.
                    Append();
                    try {
                        for (const auto& v : values)
                            if (TField* field = target(v.first)) putValue(field, GetFieldDesc(field), v.second);
                        Post();
                    } catch (...) {
                        Cancel();
                        throw;
                    }
                }
                // A table that was closed before the load is closed again only with
                // voPersistentData; otherwise it stays open with the loaded rows.
                if (!WasActive && FOptions.Contains(voPersistentData)) Close();
            },
            [&] {
                // The table may be closed by now, hence the test. An error from First is swallowed
                // so that EnableControls still runs and balances DisableControls.
                try {
                    if (Active()) First();
                } catch (...) {
                }
                EnableControls();
            });
    } catch (XmlException&) {
        invalid();
    }
}
