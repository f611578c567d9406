/*
 * Turns the parameters of Oracle statements into the type and value texts a SQL monitor shows, and
 * keeps one monitor registered for the process. Both text methods start from a plain TParam and
 * use the helpers above them to cast it to the Oracle or data-access class, or its object to the
 * LOB, file or array class. A failed cast falls back to a neutral text or number, so a parameter
 * of another class can still be reported. Values without an Oracle form of their own go to the
 * inherited monitor.
 */
#include "dataaccess/oracle/OraSQLMonitor.h"

#include "dataaccess/framework/REZevivoMonitor.h"
#include "dataaccess/framework/REZevivoParams.h"
#include "dataaccess/oracle/OraClasses.h"
#include "dataaccess/oracle/OraFields.h"
#include "dataaccess/oracle/OraObjects.h"
#include "dataaccess/oracle/OraParams.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Strings.h"


namespace {

// The names of the host's types up to ftFMTBcd that have no text of their own below; the
// types left empty are reported without a type.
String MonitorTypeName(TFieldType Type) {
    switch (Type) {
        case ftUnknown: return u"Unknown";
        case ftInteger:
        case ftLargeint: return u"INTEGER";
        case ftBoolean: return u"BOOLEAN";
        case ftFloat: return u"FLOAT";
        case ftDate:
        case ftDateTime: return u"DATE";
        case ftTime: return u"TIME";
        case ftVariant: return u"VARIANT";
        case ftInterface: return u"INTERFACE";
        case ftIDispatch: return u"DISPATCH";
        default: return String();
    }
}

TOraParam* AsOraParam(TParam* Param) { return dynamic_cast<TOraParam*>(Param); }

// A parameter that is not a TOraParam counts as one element, so the callers treat it as a single
// value and not as an array.
Integer MonitorParamLength(TParam* Param) {
    TOraParam* param = AsOraParam(Param);
    return param ? param->Length() : 1;
}

// Null covers three cases alike: another parameter class, no object, or an object that is not a
// TDBObject. Callers need only one test.
TDBObject* MonitorParamObject(TParam* Param) {
    auto* param = dynamic_cast<TDAParam*>(Param);
    return param ? dynamic_cast<TDBObject*>(param->GetParamObject()) : nullptr;
}

// ":" and the object type's name, ":unknown" without an object or a type.
String TypeSuffix(TParam* Param) {
    TDBObject* object = MonitorParamObject(Param);
    if (!object || !object->ObjectType()) return u":unknown";
    return u":" + object->ObjectType()->Name();
}

// "[size]" for an array with a size, "[characters]" for a single value.
String LengthSuffix(TParam* Param) {
    // An array shows its declared size and a single value its current text length: five elements
    // of size 20 give "[20]", the single value "abc" gives "[3]" and a null gives "[0]".
    if (MonitorParamLength(Param) > 1) {
        auto* param = dynamic_cast<TDAParam*>(Param);
        const Integer size = param ? param->Size() : 0;
        return size > 0 ? u"[" + IntToStr(size) + u"]" : String();
    }
    return u"[" + IntToStr(static_cast<Integer>(Param->IsNull() ? 0 : Param->AsString().size())) + u"]";
}

Integer ElementCount(TParam* Param) {
    auto* array = dynamic_cast<TOraArray*>(MonitorParamObject(Param));
    return array ? array->Size() : 0;
}

// Asks the blob object for its size when there is one, and reads the whole value through AsBlob
// only without it.
Cardinal BlobByteCount(TParam* Param) {
    auto* param = dynamic_cast<TDAParam*>(Param);
    if (!param) return Param->GetDataSize();
    if (auto* blob = dynamic_cast<TBlob*>(param->GetParamObject())) return blob->Size();
    return static_cast<Cardinal>(param->AsBlob().size());
}

Cardinal LobSize(TParam* Param) {
    auto* param = dynamic_cast<TDAParam*>(Param);
    auto* lob = param ? dynamic_cast<TOraLob*>(param->GetParamObject()) : nullptr;
    return lob ? lob->Size() : 0;
}

String BFileText(TParam* Param) {
    auto* param = dynamic_cast<TDAParam*>(Param);
    auto* file = param ? dynamic_cast<TOraFile*>(param->GetParamObject()) : nullptr;
    if (!file) return u"<BFileName('' ,'')>";
    return u"<BFileName('" + file->FileDir() + u"' ,'" + file->FileName() + u"')>";
}

// ftDateTime is quoted here, while ftDate is written without quotes by GetParamValue before this
// test is reached.
bool IsQuotedType(TFieldType Type) {
    return Type == ftString || Type == ftDateTime || Type == ftFixedChar || Type == ftWideString ||
           Type == ftFixedWideChar;
}

}  // namespace

TOraSQLMonitor::TOraSQLMonitor(TComponent* Owner) : TCustomDASQLMonitor(Owner) {
    // Registers only when no monitor holds the place yet, so a second instance leaves the first
    // one active.
    if (!ActiveMonitor(StaticClass())) SetActiveMonitor(StaticClass(), this);
}

// Null until a monitor has been registered. The cast is unchecked and relies on the entry for this
// class holding a TOraSQLMonitor, as the constructor stores it.
TOraSQLMonitor* TOraSQLMonitor::GetMonitor() { return static_cast<TOraSQLMonitor*>(ActiveMonitor(StaticClass())); }

String TOraSQLMonitor::GetParamDataType(TParam* Param) {
    const TFieldType type = Param->DataType();
    switch (type) {
        case ftString:
        case ftWideString: return u"VARCHAR" + LengthSuffix(Param);
        case ftFixedChar:
        case ftFixedWideChar: return u"CHAR" + LengthSuffix(Param);
        case ftBlob:
        case ftOraBlob: return u"BLOB";
        case ftOraClob: return u"CLOB";
        case ftMemo:
        case ftWideMemo: return u"LONG";
        case ftCursor: return u"CURSOR";
        case ftADT: return u"OBJECT" + TypeSuffix(Param);
        case ftArray: return u"ARRAY" + TypeSuffix(Param);
        case ftReference: return u"Ref" + TypeSuffix(Param);
        case ftDataSet: return u"TABLE" + TypeSuffix(Param);
        case ftTimeStamp: return u"TIMESTAMP";
        default: break;
    }
    if (type == ftBFile) return u"BFILE";
    if (type == ftLabel) return u"LABEL";
    if (type == ftIntervalYM) return u"INTERVAL_YM";
    if (type == ftIntervalDS) return u"INTERVAL_DS";
    if (type == ftTimeStampTZ) return u"TIMESTAMP_TZ";
    if (type == ftTimeStampLTZ) return u"TIMESTAMP_LTZ";
    if (type == ftNumber) return u"NUMBER";
    if (type == ftXML) return u"XMLTYPE";
    // Only types up to ftFMTBcd are looked up by the host's names; a later type not matched above
    // gives an empty text.
    return type <= ftFMTBcd ? MonitorTypeName(type) : String();
}

String TOraSQLMonitor::GetParamValue(TParam* Param) {
    TOraParam* param = AsOraParam(Param);
    const Integer length = MonitorParamLength(Param);
    // The table test comes before the length test, so a PL/SQL table of one element still shows as
    // "<PL/SQL TABLE[1]>". Both come before the null test, so neither form looks at the values.
    if (param && param->Table()) return u"<PL/SQL TABLE[" + IntToStr(length) + u"]>";
    if (length >= 2) return u"<ARRAY[" + IntToStr(length) + u"]>";
    auto* daParam = dynamic_cast<TDAParam*>(Param);
    if (daParam ? daParam->IsNull() : Param->IsNull()) return u"<NULL>";
    const TFieldType type = Param->DataType();
    switch (type) {
        case ftDate: return DateTimeToStr(Param->AsDateTime());
        case ftBlob:
        case ftMemo:
        case ftWideMemo: return u"<BLOB:" + IntToStr(static_cast<Int64>(BlobByteCount(Param))) + u">";
        case ftOraBlob:
        case ftOraClob: return u"<LOB:" + IntToStr(static_cast<Int64>(LobSize(Param))) + u">";
        case ftCursor: return u"<CURSOR>";
        // TypeSuffix brings its own colon, so an object of type ADDR reads "<OBJECT of :ADDR>".
        case ftADT: return u"<OBJECT of " + TypeSuffix(Param) + u">";
        case ftReference: return u"<REF of " + TypeSuffix(Param) + u">";
        case ftArray: return u"<VARRAY[" + IntToStr(ElementCount(Param)) + u"]>";
        case ftDataSet: return u"<TABLE[" + IntToStr(ElementCount(Param)) + u"]>";
        default: break;
    }
    if (type == ftBFile) return BFileText(Param);
    if (IsQuotedType(type)) return u"'" + Param->AsString() + u"'";
    return TCustomDASQLMonitor::GetParamValue(Param);
}
