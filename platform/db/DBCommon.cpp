// Errors, type names and the small helpers the whole framework shares.

#include "platform/db/DB.h"

#include "platform/rtl/Strings.h"

#include <array>

// Both paths throw, so control never comes back to the caller. The name prefix is added only for a
// component that has a name; a null or unnamed one gives the bare message.
void DatabaseError(const String& Message, TComponent* Component) {
    if (Component && !Component->Name().empty())
        throw EDatabaseError(Format(u"%s: %s", {Component->Name(), Message}));
    throw EDatabaseError(Message);
}

void DatabaseErrorFmt(const String& Message, std::initializer_list<TVarRec> Args, TComponent* Component) {
    DatabaseError(Format(Message, Args), Component);
}

namespace {

// Indexed by the TFieldType value, so the entries must stay in the order of that enumeration. A
// missing entry would still compile and leave a null pointer at the end.
const std::array<const Char*, FieldTypeCount> TypeNames = {
    u"Unknown",   u"String",       u"SmallInt",      u"Integer",      u"Word",       u"Boolean",
    u"Float",     u"Currency",     u"BCD",           u"Date",         u"Time",       u"DateTime",
    u"Bytes",     u"VarBytes",     u"AutoInc",       u"Blob",         u"Memo",       u"Graphic",
    u"FmtMemo",   u"ParadoxOle",   u"dBaseOle",      u"TypedBinary",  u"Cursor",     u"FixedChar",
    u"WideString", u"LargeInt",    u"ADT",           u"Array",        u"Reference",  u"DataSet",
    u"OraBlob",   u"OraClob",      u"Variant",       u"Interface",    u"IDispatch",  u"Guid",
    u"TimeStamp", u"FMTBcd",       u"FixedWideChar", u"WideMemo",     u"OraTimeStamp", u"OraInterval",
    u"LongWord",  u"ShortInt",     u"Byte",          u"Extended",     u"Connection", u"Params",
    u"Stream",    u"TimeStampOffset", u"Object",     u"Single"};

}  // namespace

String FieldTypeName(TFieldType Type) {
    return Type < FieldTypeCount ? String(TypeNames[Type]) : String(u"Unknown");
}

const TFieldTypes ObjectFieldTypes{ftADT, ftArray, ftReference, ftDataSet};
const TFieldTypes BlobFieldTypes{ftBlob,      ftMemo,    ftGraphic, ftFmtMemo, ftParadoxOle,
                                 ftDBaseOle,  ftTypedBinary, ftOraBlob, ftOraClob, ftWideMemo};
const TFieldTypes StringFieldTypes{ftString, ftFixedChar, ftWideString, ftFixedWideChar, ftGuid};

const TDataSetStates dsEditModes{dsEdit, dsInsert, dsSetKey};
// Holds all of dsEditModes plus the states in which values are computed rather than typed by a
// user.
const TDataSetStates dsWriteModes{dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter, dsNewValue, dsInternalCalc};

// Pos is 1-based and moves past the separator, so callers can loop until it exceeds the length.
// For "Id; Name" and Pos 1, the scan stops at 3, returns "Id" and leaves Pos at 4; the next call
// returns "Name", trimmed, and leaves Pos at 9. An empty segment gives an empty string but still
// advances Pos.
String ExtractFieldName(const String& Fields, Integer& Pos) {
    Integer i = Pos;
    const Integer len = static_cast<Integer>(Fields.size());
    while (i <= len && Fields[static_cast<size_t>(i - 1)] != u';') ++i;
    String result = Trim(Copy(Fields, Pos, i - Pos));
    if (i <= len && Fields[static_cast<size_t>(i - 1)] == u';') ++i;
    Pos = i;
    return result;
}

// Types not listed, such as ftString and ftBlob, give 0, which means no fixed size here, not an
// empty value.
Integer FixedFieldDataSize(TFieldType Type) {
    switch (Type) {
        case ftShortint:
        case ftByte: return 1;
        case ftBoolean:
        case ftSmallint:
        case ftWord: return 2;
        case ftInteger:
        case ftAutoInc:
        case ftLongWord:
        case ftDate:
        case ftTime: return 4;
        case ftLargeint:
        case ftFloat:
        case ftCurrency:
        case ftDateTime: return 8;
        case ftBCD:
        case ftFMTBcd: return sizeof(TBcd);
        case ftTimeStamp: return sizeof(TSQLTimeStamp);
        default: return 0;
    }
}
