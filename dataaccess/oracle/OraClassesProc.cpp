// TOCICommand: stored procedures described through the server's dbms_describe package.
#include "dataaccess/oracle/OraClasses.h"

#include "dataaccess/oracle/OraError.h"
#include "platform/rtl/Strings.h"

namespace {

constexpr const Char* DescribeBlock =
    u"begin sys.dbms_describe.describe_procedure(:object_name, null, null, :overload, :position, :level, "
    u":argument, :datatype, :default, :in_out, :length, :precision, :scale, :radix, :spare);end;";

[[noreturn]] void Unsupported(Word Code) {
    throw Exception(u"Unsupported data type [" + IntToStr(Integer(Code)) + u"]");
}

}  // namespace

void TOCICommand::SetProcParamType(TOraParamDesc* Param, const TProcArgumentRow& Row) {
    const bool unicode = FConnection && FConnection->UseUnicode();
    const bool integers = FConnection ? FConnection->EnableIntegers() : true;
    const Integer integerPrecision =
        FIntegerPrecision >= 0 ? FIntegerPrecision : (FConnection ? FConnection->IntegerPrecision() : 9);
    switch (Row.DataType) {
        case 1:
        case 96:
            Param->SetDataType(Row.DataType == 1 ? (unicode ? dcWideString : dcAnsiString)
                                                 : (unicode ? dcFixedWideChar : dcFixedChar));
            if (Row.Length > 0) Param->SetSize(Row.Length);
            break;
        case 2:
            if (integers && Row.Scale == 0)
                Param->SetDataType(integerPrecision < Row.Precision ? dcFloat
                                   : Row.Precision != 0            ? dcInt32
                                                                   : dcFloat);
            else
                Param->SetDataType(dcFloat);
            break;
        case 3: Param->SetDataType(dcInt32); break;
        case 8: Param->SetDataType(unicode ? dcWideMemo : dcMemo); break;
        case 11:
            Param->SetDataType(dcAnsiString);
            Param->SetSize(19);
            break;
        case 12: Param->SetDataType(dcDateTime); break;
        case 23:
            Param->SetDataType(dcVarBytes);
            if (Row.Length > 0) Param->SetSize(Row.Length);
            break;
        case 24: Param->SetDataType(dcBlob); break;
        case 102:
        case 116: Param->SetDataType(dcCursor); break;
        case 108: Param->SetDataType(dcObject); break;
        case 110: Param->SetDataType(dcReference); break;
        case 112: Param->SetDataType(dcOraClob); break;
        case 113: Param->SetDataType(dcOraBlob); break;
        case 114: Param->SetDataType(dcOraBFile); break;
        case 115: Param->SetDataType(dcOraCFile); break;
        case 122: Param->SetDataType(dcTable); break;
        case 123: Param->SetDataType(dcArray); break;
        case 187:
        case 188:
        case 232: {
            const bool sql = FConnection && FConnection->EnableSQLTimeStamp();
            Param->SetDataType(sql                 ? dcSQLTimeStamp
                               : Row.DataType == 187 ? dcOraTimeStamp
                               : Row.DataType == 188 ? dcOraTimeStampTZ
                                                     : dcOraTimeStampLTZ);
            break;
        }
        case 189: Param->SetDataType(dcOraIntervalYM); break;
        case 190: Param->SetDataType(dcOraIntervalDS); break;
        case 250: break;  // a PL/SQL record has no type of its own
        case 252: Param->SetDataType(dcBoolean); break;
        default: Unsupported(Row.DataType);
    }
}

void TOCICommand::LoadProcParams(const std::vector<TProcArgumentRow>& Rows, Integer Overload) {
    Assert(Integer(Rows.size()) < MaxProcArgumentRows, u"Too many procedure arguments");
    FParams.Clear();
    if (!Rows.empty() && Rows[0].Overload > 0 && Overload == 0) Overload = 1;
    TOraParamDesc* current = nullptr;
    bool awaitingElement = false;
    for (const TProcArgumentRow& row : Rows) {
        if (row.DataType == 0 || row.Overload != Word(Overload)) continue;
        if (row.Level == 0) {
            current = static_cast<TOraParamDesc*>(AddParam());
            if (row.Position == 0) {
                current->SetName(u"RESULT");
                current->SetParamType(pdResult);
            } else {
                current->SetName(row.Name);
                current->SetParamType(row.Mode == 1 ? pdOutput : row.Mode == 2 ? pdInputOutput : pdInput);
                current->SetHasDefault(row.Default != 0);
            }
            awaitingElement = row.DataType == 251;
            if (!awaitingElement) SetProcParamType(current, row);
        } else if (current && awaitingElement) {
            SetProcParamType(current, row);
            current->SetTable(true);
            current->SetLength(1);
            awaitingElement = false;
        }
    }
    for (Integer k = 0; k < FParams.Count(); ++k) GetParam(k)->AllocBuffer();
}

void TOCICommand::InitProcParams(const String& Name, Integer Overload) {
    CheckSession();
    // Direct mode and any client go through the package: the OCI 7 describe entry is not
    // available in direct mode and the object describe is a client-library service.
    std::unique_ptr<TOCICommand, TFreeDeleter> describe(FConnection->CreateCommand());
    describe->SetProp(prAutoCommit, false);
    describe->SetSQL(DescribeBlock);
    struct Column {
        const Char* name;
        Word type;
        Integer size;
    } columns[] = {{u"overload", dcInt32, 0}, {u"position", dcInt32, 0}, {u"level", dcInt32, 0},
                   {u"argument", dcAnsiString, 30}, {u"datatype", dcInt32, 0}, {u"default", dcInt32, 0},
                   {u"in_out", dcInt32, 0}, {u"length", dcInt32, 0}, {u"precision", dcInt32, 0},
                   {u"scale", dcInt32, 0}, {u"radix", dcInt32, 0}, {u"spare", dcInt32, 0}};
    TOraParamDesc* object = describe->FindParam(u"object_name");
    object->SetParamType(pdInput);
    object->SetDataType(dcAnsiString);
    object->SetSize(Integer(Name.size()));
    object->SetItemAsWideString(1, Name);
    for (const Column& column : columns) {
        TOraParamDesc* p = describe->FindParam(column.name);
        p->SetParamType(pdOutput);
        p->SetDataType(column.type);
        if (column.size) p->SetSize(column.size);
        p->SetTable(true);
        p->SetLength(MaxProcArgumentRows);
    }
    describe->Execute(1);
    auto item = [&](const Char* name, Integer k) { return describe->FindParam(name)->GetItemAsInteger(k); };
    const Integer count = Integer(*describe->FindParam(u"overload")->ActualLengthPtr());
    std::vector<TProcArgumentRow> rows;
    for (Integer k = 1; k <= std::min(count, MaxProcArgumentRows); ++k) {
        TProcArgumentRow row;
        row.Overload = Word(item(u"overload", k));
        row.Position = Word(item(u"position", k));
        row.Level = Word(item(u"level", k));
        row.Name = describe->FindParam(u"argument")->GetItemAsWideString(k);
        row.DataType = Word(item(u"datatype", k));
        row.Default = Byte(item(u"default", k));
        row.Mode = Byte(item(u"in_out", k));
        row.Length = item(u"length", k);
        row.Precision = SmallInt(item(u"precision", k));
        row.Scale = SmallInt(item(u"scale", k));
        rows.push_back(row);
    }
    LoadProcParams(rows, Overload);
}
