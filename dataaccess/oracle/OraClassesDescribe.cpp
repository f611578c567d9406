// TOCICommand: the describe of a query's columns into field descriptors, in both call styles,
// and the numeric limits that choose a NUMBER column's field type.
#include "dataaccess/oracle/OraClasses.h"

#include "dataaccess/oracle/OraError.h"
#include "platform/rtl/Strings.h"

#include <cmath>
#include <cstdlib>

// Turns what the client library reports about a query column into a field descriptor: data type,
// subtype, length, scale, slot size and required flag. GetFieldDesc picks the routine for the call
// style; the OCI80 one passes text, numbers and date-time kinds on to helpers that finish the
// descriptor, while the OCI73 one settles its cases in one switch. The "as string" switches of the
// command turn numbers, dates and raw data into text columns. Otherwise the precision limits,
// taken from the command or else from its connection, choose the field type of a NUMBER under
// OCI80.
bool NumberNoScaleAsScaleZero = false;

namespace {

// Slots holding a handle, a pointer or a heap reference take a native pointer.
constexpr Cardinal DescribePointerSlot = sizeof(void*);

// Decimal digits of a binary precision (FLOAT(n)).
Integer DecimalDigitsOfBinary(Integer BinaryPrecision) { return Integer(std::ceil(BinaryPrecision * 0.30103)); }

// The text lies in the slot itself, so the size is in bytes and includes the terminator: 18
// characters take 19 bytes as ANSI and 38 as wide text.
void SetTextLayout(TFieldDesc* Field, bool Unicode, Integer Length) {
    Field->SetDataType(Unicode ? dcWideString : dcAnsiString);
    Field->SetLength(Word(Length));
    Field->SetSize(Unicode ? Cardinal(Length) * 2 + 2 : Cardinal(Length) + 1);
}

// Covers the three wide forms that ChooseTextStorage can pick, so a national subtype can follow
// the storage already chosen.
bool IsWideKind(Word DataType) {
    return DataType == dcWideString || DataType == dcWideStringRef || DataType == dcWideMemo;
}

// Leaves length, scale and subtype alone; both describe routines reset those three before they
// call it.
void SetSlotLayout(TFieldDesc* Field, Word DataType, Cardinal Size) {
    Field->SetDataType(DataType);
    Field->SetSize(Size);
}

// A row id is handled as 18 characters of text, and the subtype is what tells it from an ordinary
// string.
void SetRowIdLayout(TFieldDesc* Field, bool Unicode) {
    SetTextLayout(Field, Unicode, 18);
    Field->SetSubDataType(dcOraRowId);
}

// Text of Length characters: a memo when long strings are off and it is 256 or more, inline
// when short or flat buffers are on, else in the string heap.
void ChooseTextStorage(TFieldDesc* Field, bool Unicode, Integer Length, bool FlatBuffers, bool LongStrings) {
    // The memo test comes first, so with long strings off even flat buffers do not keep 256 or
    // more characters inline; 255 characters still go on to the next tests.
    if (Length >= 256 && !LongStrings) {
        SetSlotLayout(Field, Unicode ? dcWideMemo : dcMemo, DescribePointerSlot);
        // The subtype records that the memo stands for a string column: GetOraType8 then gives
        // external type 5 instead of the 8 of a plain memo.
        Field->SetSubDataType(Unicode ? dcWideString : dcAnsiString);
    } else if (Length < 32 || FlatBuffers) {
        // Inline text needs room for the terminator: 20 characters take 21 bytes as ANSI and 42 as
        // wide text.
        SetSlotLayout(Field, Unicode ? dcWideString : dcAnsiString,
                      Unicode ? Cardinal(Length) * 2 + 2 : Cardinal(Length) + 1);
    } else {
        // The slot holds just a pointer, so a 100-character column adds only the size of a pointer
        // to the record.
        SetSlotLayout(Field, Unicode ? dcWideStringRef : dcAnsiStringRef, DescribePointerSlot);
    }
    // Set for all three forms, so the character length survives even where the slot size says
    // nothing about it.
    Field->SetLength(Word(Length));
}

}  // namespace

// --- Limits -----------------------------------------------------------------------------------

Integer TOCICommand::GetSmallintPrecision() const {
    // -1 stands for "not set on the command" and hands the choice to the connection; without a
    // connection the -1 itself is returned. The other limits below follow the same rule.
    return FSmallintPrecision != -1 || !FConnection ? FSmallintPrecision : FConnection->SmallintPrecision();
}

// DescribeField7 uses this limit too, and it is the only one that style consults.
Integer TOCICommand::GetIntegerPrecision() const {
    return FIntegerPrecision != -1 || !FConnection ? FIntegerPrecision : FConnection->IntegerPrecision();
}

Integer TOCICommand::GetLargeintPrecision() const {
    const Integer value =
        FLargeIntPrecision != -1 || !FConnection ? FLargeIntPrecision : FConnection->LargeIntPrecision();
    // A resolved limit of 0 becomes 18 when the connection enables large integers, because every
    // 18-digit number fits an Int64 while some of 19 digits do not. A limit such as 10 is returned
    // as it is.
    return value == 0 && FConnection && FConnection->EnableLargeint() ? 18 : value;
}

Integer TOCICommand::GetFloatPrecision() const {
    return FFloatPrecision != -1 || !FConnection ? FFloatPrecision : FConnection->FloatPrecision();
}

Integer TOCICommand::GetBCDPrecision() const {
    return FBCDPrecision != -1 || !FConnection ? FBCDPrecision : FConnection->BCDPrecision();
}

Integer TOCICommand::GetBCDScale() const {
    // The precision decides here, not the scale: both values come from the same place, so a
    // command's scale is never paired with the connection's precision.
    return FBCDPrecision != -1 || !FConnection ? FBCDScale : FConnection->BCDScale();
}

Integer TOCICommand::GetFmtBCDPrecision() const {
    return FFmtBCDPrecision != -1 || !FConnection ? FFmtBCDPrecision : FConnection->FmtBCDPrecision();
}

Integer TOCICommand::GetFmtBCDScale() const {
    // Paired with its precision in the same way as the BCD scale.
    return FFmtBCDPrecision != -1 || !FConnection ? FFmtBCDScale : FConnection->FmtBCDScale();
}

// --- Entry ------------------------------------------------------------------------------------

bool TOCICommand::GetFieldDesc(Integer FieldNo, TFieldDesc* Field, bool FlatBuffers, bool LongStrings) {
    // Each style describes through its own client calls, so a command whose style has not been
    // settled cannot be described and throws.
    switch (FOCICallStyle) {
        case OCI73: return DescribeField7(FieldNo, Field, FlatBuffers, LongStrings);
        case OCI80: return DescribeField8(FieldNo, Field, FlatBuffers, LongStrings);
        default: throw Exception(u"OCI is not inizialized");
    }
}

// Sizes a date shown as text from the session's format string, then widens it for elements whose
// output is longer than their name in the format.
void TOCICommand::DateFieldTextSize(Integer FormatIndex, TFieldDesc* Field, bool Unicode) {
    // An empty entry makes the connection read its session parameters, after which the value is
    // looked up again.
    if (FConnection->NlsParam(FormatIndex).Value.empty()) FConnection->GetSessionParameters();
    // Upper case lets the searches below match a format written in any case.
    const String format = UpperCase(FConnection->NlsParam(FormatIndex).Value);
    Integer length = Integer(format.size());
    // MONTH grows from 5 to 12 characters, so DD-MONTH-YYYY goes from 13 to 20.
    if (format.find(u"MONTH") != String::npos) length += 7;
    // DAY grows from 3 to 12 characters; a format with both elements gets both additions.
    if (format.find(u"DAY") != String::npos) length += 9;
    // SSXFF grows from 5 to 9 characters, room for two digits of seconds, a separator and six
    // digits of fraction. The plain date format is left out.
    if ((FormatIndex == nlsTimeStampFormat || FormatIndex == nlsTimeStampTZFormat) &&
        format.find(u"SSXFF") != String::npos)
        length += 4;
    SetTextLayout(Field, Unicode, length);
}

// --- Style OCI80 ------------------------------------------------------------------------------

// Attributes are read into a zeroed 32-bit cell: clients write 1, 2 or 4 bytes of it.
Cardinal TOCICommand::ParamNumber(void* Param, ub4 Attribute) {
    Cardinal value = 0;
    Check(OCIAttrGet1(Param, OCI_DTYPE_PARAM, &value, nullptr, Attribute, hOCIError));
    return value;
}

bool TOCICommand::DescribeField8(Integer FieldNo, TFieldDesc* Field, bool FlatBuffers, bool LongStrings) {
    // Columns count from 1, and false tells the caller that it has gone past the last one. The
    // count is read from the statement at each call.
    if (FieldNo > ColumnCount()) return false;
    void* param = nullptr;
    Check(OCIParamGet(Cursor()->OCIStmt(), OCI_HTYPE_STMT, hOCIError, &param, ub4(FieldNo)));
    // Set up as soon as the descriptor is held, so that each later way out, the raise for an
    // unsupported type included, frees it.
    auto free = Finally([&] { OCIDescriptorFree(param, OCI_DTYPE_PARAM); });

    void* nameText = nullptr;
    ub4 nameSize = 0;
    Check(OCIAttrGet1(param, OCI_DTYPE_PARAM, &nameText, &nameSize, 4, hOCIError));
    // The name is taken by its reported size, not up to a terminator, and while the descriptor it
    // came from is still held.
    Field->SetName(OCITextToStringLen(nameText, Integer(nameSize), Cursor()->FUnicodeEnv));
    Field->SetActualFieldNo(Word(FieldNo));
    // Cleared before the switch because kinds such as LOBs and cursors set only type and size; a
    // descriptor used before would otherwise keep old values.
    Field->SetLength(0);
    Field->SetScale(0);
    Field->SetSubDataType(dcUnknown);
    const Word oraType = Word(ParamNumber(param, 2));
    const Integer dataSize = Integer(ParamNumber(param, 1) & 0xFFFF);
    const bool unicode = FConnection->UseUnicode();

    switch (oraType) {
        case 1:
        case 96: DescribeText8(param, oraType, dataSize, Field, FlatBuffers, LongStrings); break;
        case 2:
            // The casts bring back the signs: a scale byte of 0x81 becomes -127, the value
            // DescribeNumber8 tests for.
            DescribeNumber8(SmallInt(ParamNumber(param, 5) & 0xFFFF), ShortInt(ParamNumber(param, 6) & 0xFF), Field);
            break;
        // The subtype stays dcUnknown here, which keeps this memo apart from the string memos of
        // ChooseTextStorage when its external type is chosen.
        case 8: SetSlotLayout(Field, unicode ? dcWideMemo : dcMemo, DescribePointerSlot); break;
        case 11: SetRowIdLayout(Field, unicode); break;
        case 12:
            if (FFieldsAsString)
                DateFieldTextSize(nlsDateFormat, Field, unicode);
            else
                SetSlotLayout(Field, dcDateTime, 7);
            break;
        case 23:
            if (FFieldsAsString || FRawAsString) {
                SetTextLayout(Field, unicode, unicode ? dataSize * 4 : dataSize * 2);
            } else if (dataSize < 32 || FlatBuffers) {
                Field->SetDataType(dcVarBytes);
                Field->SetLength(Word(dataSize));
                // The two extra bytes hold the length word, which DefineArrayColumns expects ahead
                // of the data.
                Field->SetSize(Cardinal(dataSize) + 2);
            } else {
                Field->SetDataType(dcVarBytesRef);
                Field->SetLength(Word(dataSize));
                Field->SetSize(DescribePointerSlot);
            }
            break;
        case 24:
            Field->SetDataType(dcBlob);
            Field->SetSize(DescribePointerSlot);
            break;
        case 25:
            Field->SetDataType(dcOraUndefined);
            Field->SetSize(Cardinal(dataSize));
            break;
        case 100:
        case 101:
            Field->SetDataType(dcFloat);
            // With this subtype GetOraType8 can choose the binary float type when client and
            // server both support it.
            Field->SetSubDataType(oraType == 100 ? dcOraBinaryFloat : dcOraBinaryDouble);
            Field->SetLength(38);
            // The same scale that DescribeNumber8 gives a NUMBER declared with a binary precision.
            Field->SetScale(127);
            Field->SetSize(8);
            break;
        case 104:
            if (dataSize < 5) {
                SetTextLayout(Field, unicode, 18);
                Field->SetSubDataType(dcOraRowId);
            } else {
                // The text form needs more characters than the column has bytes: 10 bytes give
                // 13.4, rounded up to 14.
                SetTextLayout(Field, unicode, Integer(std::ceil(dataSize * 1.34)));
                Field->SetSubDataType(dcOraURowId);
            }
            break;
        case 106:
            Field->SetDataType(dcOraLabel);
            Field->SetSize(Cardinal(dataSize));
            break;
        case 112:
            // Wide text needs both Unicode on the connection and its wide CLOB option; either one
            // alone gives dcOraClob.
            Field->SetDataType(unicode && FConnection->EnableWideOraClob() ? dcOraWideClob : dcOraClob);
            // DefineArrayColumns looks for this subtype to read the text in the national character
            // set.
            if (ParamNumber(param, OCI_ATTR_CHARSET_FORM) == 2) Field->SetSubDataType(dcOraNClob);
            Field->SetSize(DescribePointerSlot);
            break;
        case 113:
        case 114:
        case 115:
        case 116:
            Field->SetDataType(oraType == 113   ? dcOraBlob
                               : oraType == 114 ? dcOraBFile
                               : oraType == 115 ? dcOraCFile
                                                : dcCursor);
            Field->SetSize(DescribePointerSlot);
            break;
        case 187:
        case 188:
        case 189:
        case 190:
        case 232: DescribeDateTime8(param, oraType, Field); break;
        case 108:
        case 110: DescribeNamedType8(param, oraType, Field); break;
        default: RaiseError(u"Data type is not supported");
    }
    // A column is required when the client reports that it takes no nulls, but one named ROWID is
    // never marked so.
    Field->SetRequired(ParamNumber(param, 7) == 0 && Field->Name() != u"ROWID");
    return true;
}

void TOCICommand::DescribeText8(void* Param, Word OraType, Integer DataSize, TFieldDesc* Field, bool FlatBuffers,
                                bool LongStrings) {
    const bool unicode = FConnection->UseUnicode();
    Integer length = DataSize;
    // With Unicode on a client of 9000 or later, the length comes from an attribute of its own
    // instead of the data size.
    if (OCIVersion >= 9000 && unicode) length = Integer(ParamNumber(Param, 286) & 0xFFFF);
    // Line ends may grow on conversion, so half as much again is added: 200 characters become 300,
    // which can push the column over the 256 limit into a memo.
    if (FConnection->ConvertEOL()) length = length * 3 / 2;
    ChooseTextStorage(Field, unicode, length, FlatBuffers, LongStrings);
    Field->SetFixed(OraType == 96);
    // Must follow ChooseTextStorage, whose data type decides between the two subtypes and whose
    // memo subtype is replaced. The national ones still count as text in GetOraType8, so such a
    // memo keeps external type 5.
    if (ParamNumber(Param, OCI_ATTR_CHARSET_FORM) == 2)
        Field->SetSubDataType(IsWideKind(Field->DataType()) ? dcOraNWideChar : dcOraNChar);
}

// A column becomes text, or takes the first field type whose limits hold it, tried from the
// narrowest integer upwards. Scale -127 with a positive precision means that the precision counts
// binary digits.
void TOCICommand::DescribeNumber8(Integer Precision, Integer Scale, TFieldDesc* Field) {
    const bool unicode = FConnection->UseUnicode();
    if (FFieldsAsString || FNumberAsString) {
        Integer length, size;
        if (Precision < 1) {
            length = 132;
            size = 133;
        } else if (Scale == -127) {
            length = DecimalDigitsOfBinary(Precision);
            size = 255;
        } else {
            // Leaves room for a sign and a decimal point, and the size adds a terminator:
            // NUMBER(10,2) gives 12 characters and 13 bytes, or 26 with Unicode.
            length = Precision + 2;
            size = Precision + 3;
        }
        Field->SetDataType(unicode ? dcWideString : dcAnsiString);
        Field->SetSubDataType(dcOraNumber);
        Field->SetLength(Word(length));
        Field->SetScale(Word(std::abs(Scale)));
        Field->SetSize(Cardinal(unicode ? size * 2 : size));
        return;
    }
    Integer length;
    Integer fieldScale;
    Integer choiceScale = Scale;
    if (Scale == -127 && Precision > 0) {
        // 126 binary digits times 0.30103 is 37.93, hence 38 decimal digits. choiceScale stays
        // -127, which keeps such a column out of the integer and BCD types below.
        length = DecimalDigitsOfBinary(Precision);
        fieldScale = 127;
    } else {
        length = Precision == 0 ? 38 : Precision;
        // The field shows the scale without its sign, while choiceScale keeps it: NUMBER(5,-2)
        // reports scale 2 but fails the tests for integers and BCD.
        fieldScale = Scale == -127 ? 0 : std::abs(Scale);
        // With the flag on, a NUMBER declared without precision or scale counts as a whole number
        // of 38 digits and may take any type whose limit reaches 38.
        if (Scale == -127 && NumberNoScaleAsScaleZero) choiceScale = 0;
    }
    // The default data types switch integers on whatever the connection says, and rule out both
    // BCD types and dcOraNumber further down.
    const bool integers = FUseDefaultDataTypes || FConnection->EnableIntegers();
    const bool bcd = FConnection->EnableBCD() || FEnableBCD;
    const bool fmtBcd = FConnection->EnableFMTBCD() || FEnableFMTBCD;
    Word dataType;
    Cardinal size = 8;
    // Limits are tried from narrow to wide: with 4, 9 and 18, NUMBER(4) becomes dcInt16, NUMBER(9)
    // dcInt32 and NUMBER(10) dcInt64.
    if (integers && choiceScale == 0 && GetSmallintPrecision() >= length) {
        dataType = dcInt16;
        size = 2;
    } else if (integers && choiceScale == 0 && GetIntegerPrecision() >= length) {
        dataType = dcInt32;
        size = 4;
    } else if (integers && choiceScale == 0 && GetLargeintPrecision() >= length) {
        dataType = dcInt64;
    } else if (!FUseDefaultDataTypes && bcd && GetBCDPrecision() >= length && choiceScale >= 0 &&
               GetBCDScale() >= choiceScale) {
        dataType = dcBCD;
        // The descriptor is held to 18 digits and four decimals, even when the configured limits
        // let in more.
        length = std::min(length, 18);
        fieldScale = std::min(fieldScale, 4);
    } else if (GetFloatPrecision() < length) {
        // Reached only when the length exceeds the float limit: with a limit of 15, NUMBER(10,2)
        // that is not BCD becomes dcFloat, while NUMBER(20,2) may become dcFMTBCD.
        if (!FUseDefaultDataTypes && fmtBcd && GetFmtBCDPrecision() >= length && choiceScale >= 0 &&
            GetFmtBCDScale() >= choiceScale) {
            dataType = dcFMTBCD;
            size = sizeof(TBcd);
            length = std::min(length, 32);
            // Comes after the cut of the length, so that the scale never exceeds it.
            fieldScale = std::min(fieldScale, length);
        } else if (FUseDefaultDataTypes || !FConnection->EnableNumbers()) {
            dataType = dcFloat;
        } else {
            dataType = dcOraNumber;
            // The slot points to a number object, which TOCIRecordSet reads and compares.
            size = DescribePointerSlot;
        }
    } else {
        dataType = dcFloat;
    }
    Field->SetDataType(dataType);
    Field->SetLength(Word(length));
    Field->SetScale(Word(fieldScale));
    Field->SetSize(size);
}

void TOCICommand::DescribeDateTime8(void* Param, Word OraType, TFieldDesc* Field) {
    if (OCIVersion < 9000) RaiseError(u"Data type is not supported");
    const bool unicode = FConnection->UseUnicode();
    const bool interval = OraType == 189 || OraType == 190;
    // The interval option affects intervals alone; time stamps turn into text only when all fields
    // do.
    if (FFieldsAsString || (interval && FConnection->IntervalAsString())) {
        if (!interval) {
            DateFieldTextSize(OraType == 188 ? nlsTimeStampTZFormat : nlsTimeStampFormat, Field, unicode);
            return;
        }
        const Integer leading = Integer(ParamNumber(Param, 5) & 0xFF);
        const Integer fraction = Integer(ParamNumber(Param, 6) & 0xFF);
        // Year to month adds a sign, a dash and two digits: leading precision 2 gives 6, as in
        // +02-11. Day to second adds a sign, a space, eight characters of time and a point: 2 and
        // 6 give 19.
        SetTextLayout(Field, unicode, OraType == 189 ? leading + 4 : leading + fraction + 11);
        // The data type is now a string, so the interval kind lives on in the subtype.
        Field->SetSubDataType(OraType == 189 ? dcOraIntervalYM : dcOraIntervalDS);
        return;
    }
    Field->SetLength(Word(ParamNumber(Param, 16) & 0xFF));
    Word dataType;
    if (interval)
        dataType = OraType == 189 ? dcOraIntervalYM : dcOraIntervalDS;
    else if (FConnection->EnableSQLTimeStamp())
        dataType = dcSQLTimeStamp;
    else
        dataType = OraType == 187 ? dcOraTimeStamp : OraType == 188 ? dcOraTimeStampTZ : dcOraTimeStampLTZ;
    Field->SetDataType(dataType);
    // A dcSQLTimeStamp value lies in the record itself; the other kinds keep a pointer to an
    // object there.
    Field->SetSize(dataType == dcSQLTimeStamp ? Cardinal(sizeof(TSQLTimeStamp)) : DescribePointerSlot);
}

// --- Style OCI73 ------------------------------------------------------------------------------

bool TOCICommand::DescribeField7(Integer FieldNo, TFieldDesc* Field, bool FlatBuffers, bool LongStrings) {
    sb4 dbSize = 0;
    sb2 dbType = 0;
    sb1 name[51] = {};
    // On entry the room for the name, on return its length; one byte of the array is left over as
    // a terminator.
    sb4 nameLength = 50;
    sb4 displaySize = 0;
    sb2 precision = 0;
    sb2 scale = 0;
    sb2 nullOk = 0;
    const sword status = odescr(Cursor()->CDA(), sword(FieldNo), &dbSize, &dbType, name, &nameLength, &displaySize,
                                &precision, &scale, &nullOk);
    // Treated as the end of the columns, like a FieldNo above ColumnCount in the other style.
    if (status == -303) return false;
    if (status != 0) FConnection->OraError(OCI73, status, FComponent, true);
    // The clamp keeps a reported length outside 0 to 50 from reading beyond the array.
    Field->SetName(AnsiToString(AnsiString(reinterpret_cast<const char*>(name),
                                           std::size_t(std::clamp<sb4>(nameLength, 0, 50)))));
    Field->SetActualFieldNo(Word(FieldNo));
    Field->SetLength(0);
    Field->SetScale(0);
    Field->SetSubDataType(dcUnknown);
    const Integer size = dbSize;
    switch (dbType) {
        case 1:
        case 96:
            // Text in this style is ANSI throughout, whatever the connection's Unicode setting.
            ChooseTextStorage(Field, false, size, FlatBuffers, LongStrings);
            Field->SetFixed(dbType == 96);
            break;
        case 2:
            if (FFieldsAsString || FNumberAsString) {
                const Integer length = precision < 1 ? 38 : precision;
                SetTextLayout(Field, false, length);
                // Replaces the size SetTextLayout has just set, so it must come after it: 38
                // digits get 41 bytes, leaving room for sign, point and terminator.
                Field->SetSize(Cardinal(length) + 3);
                Field->SetSubDataType(dcOraNumber);
            } else {
                Field->SetLength(Word(precision));
                // A precision of 0 would pass the limit test, so it is excluded by name. dcInt32
                // is the only integer type offered because GetOraType7 knows no dcInt16 or
                // dcInt64.
                const bool integer =
                    FConnection->EnableIntegers() && scale == 0 && GetIntegerPrecision() >= precision && precision != 0;
                Field->SetDataType(integer ? dcInt32 : dcFloat);
                Field->SetSize(integer ? 4 : 8);
            }
            Field->SetScale(Word(std::abs(scale)));
            break;
        case 8: SetSlotLayout(Field, dcMemo, DescribePointerSlot); break;
        case 11: SetRowIdLayout(Field, false); break;
        case 12:
            if (FFieldsAsString)
                DateFieldTextSize(nlsDateFormat, Field, false);
            else
                SetSlotLayout(Field, dcDateTime, 7);
            break;
        case 23:
            if (FFieldsAsString || FRawAsString) {
                SetTextLayout(Field, false, size * 2);
            } else {
                // Raw data stays inline here at any length, with two bytes for the length word;
                // there is no heap form as in the other style.
                Field->SetDataType(dcVarBytes);
                Field->SetLength(Word(size));
                Field->SetSize(Cardinal(size) + 2);
            }
            break;
        case 24:
            Field->SetDataType(dcBlob);
            Field->SetSize(DescribePointerSlot);
            break;
        case 106:
            Field->SetDataType(dcOraLabel);
            Field->SetSize(Cardinal(size));
            break;
        default: Field->SetDataType(dcUnknown); RaiseError(u"Data type is not supported");
    }
    Field->SetRequired(nullOk == 0);
    return true;
}
