// TOCICommand: stored procedures described through the server's dbms_describe package or the
// client library's object describe.
#include "dataaccess/oracle/OraClasses.h"

#include "dataaccess/oracle/OraError.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Strings.h"

// Builds a command's parameter list from the declared arguments of a stored procedure, so the
// caller need not declare them. InitProcParams picks one of three describe routes, and each yields
// the same flat vector of TProcArgumentRow. LoadProcParams turns those rows into FParams, calling
// SetProcParamType to map the server's type codes to data types. The array routes return the rows
// of every overload and leave the choice to LoadProcParams, while the object describe picks the
// overload itself. Setting this flag forces an array route even where the object describe could be
// used.
bool UseArrayProcDescribe = false;

namespace {

// InitProcParams looks these placeholders up by name, so its column table and this text must
// change together.
constexpr const Char* DescribeBlock =
    u"begin sys.dbms_describe.describe_procedure(:object_name, null, null, :overload, :position, :level, "
    u":argument, :datatype, :default, :in_out, :length, :precision, :scale, :radix, :spare);end;";

[[noreturn]] void Unsupported(Word Code) {
    throw Exception(u"Unsupported data type [" + IntToStr(Integer(Code)) + u"]");
}

}  // namespace

// Sets the data type, and for some types the size, from one row. Code 251 has no case here and
// would raise, which is why LoadProcParams holds such a row back and passes its element row
// instead.
void TOCICommand::SetProcParamType(TOraParamDesc* Param, const TProcArgumentRow& Row) {
    const bool unicode = FConnection && FConnection->UseUnicode();
    const bool integers = FConnection ? FConnection->EnableIntegers() : true;
    // A negative FIntegerPrecision means the command has no setting of its own: the connection's
    // applies, or 9 without a connection.
    const Integer integerPrecision =
        FIntegerPrecision >= 0 ? FIntegerPrecision : (FConnection ? FConnection->IntegerPrecision() : 9);
    switch (Row.DataType) {
        case 1:
        case 96:
            Param->SetDataType(Row.DataType == 1 ? (unicode ? dcWideString : dcAnsiString)
                                                 : (unicode ? dcFixedWideChar : dcFixedChar));
            // A length of 0 leaves the parameter's size untouched.
            if (Row.Length > 0) Param->SetSize(Row.Length);
            break;
        case 2:
            // With a limit of 9, precision 9 and scale 0 gives dcInt32, while precision 10 gives
            // dcFloat because it is over the limit. Precision 0 also becomes dcFloat, since no
            // declared bound shows that the value fits an integer.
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
            // With SQL time stamps enabled the three codes share one type; otherwise each keeps
            // its own.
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

// Replaces FParams with the parameters of one overload. A level 0 row starts a parameter; a deeper
// row matters only as the element type of a table parameter just started. Rows must therefore
// arrive in describe order, an element directly after its table.
void TOCICommand::LoadProcParams(const std::vector<TProcArgumentRow>& Rows, Integer Overload) {
    Assert(Integer(Rows.size()) < MaxProcArgumentRows, u"Too many procedure arguments");
    FParams.Clear();
    // Overload 0 means the caller did not choose. If the rows are numbered from 1, keeping 0 would
    // match none of them, so the first overload is taken.
    if (!Rows.empty() && Rows[0].Overload > 0 && Overload == 0) Overload = 1;
    TOraParamDesc* current = nullptr;
    bool awaitingElement = false;
    for (const TProcArgumentRow& row : Rows) {
        // Data type 0 describes no argument, so such a row adds no parameter.
        if (row.DataType == 0 || row.Overload != Word(Overload)) continue;
        if (row.Level == 0) {
            current = static_cast<TOraParamDesc*>(AddParam());
            // Position 0 is the function's return value; it comes without a name and gets a fixed
            // one.
            if (row.Position == 0) {
                current->SetName(u"RESULT");
                current->SetParamType(pdResult);
            } else {
                current->SetName(row.Name);
                // Mode 1 is output and 2 is both ways; any other value is treated as input.
                current->SetParamType(row.Mode == 1 ? pdOutput : row.Mode == 2 ? pdInputOutput : pdInput);
                current->SetHasDefault(row.Default != 0);
            }
            // A table row says nothing about what it holds, so its type is set later from the
            // element row.
            awaitingElement = row.DataType == 251;
            if (!awaitingElement) SetProcParamType(current, row);
        } else if (current && awaitingElement) {
            SetProcParamType(current, row);
            current->SetTable(true);
            // The describe gives no element count, so the table starts with length 1.
            current->SetLength(1);
            // Only the first nested row is used; the fields of a record element, for example, are
            // passed over.
            awaitingElement = false;
        }
    }
    // Buffers come last because an element row can still change a parameter's type, size and table
    // flag after it was added.
    for (Integer k = 0; k < FParams.Count(); ++k) GetParam(k)->AllocBuffer();
}

void TOCICommand::InitProcParams(const String& Name, Integer Overload) {
    CheckSession();
    // The object describe is used only when all four conditions are false: an OCI 8 call style, no
    // forced array describe, no direct mode and a server version other than 8050.
    const bool arrays = FConnection->GetOCICallStyleCommand() != OCI80 || UseArrayProcDescribe ||
                        IsDirectMode() || FConnection->GetOracleVersion() == 8050;
    if (!arrays) {
        // The overload was already applied inside the describe and Row sets no overload number, so
        // 0 is passed here.
        LoadProcParams(DescribeProcObject(Name, Overload), 0);
        return;
    }
    if (PossibleOCICallStyles.Contains(OCI73) && !IsDirectMode()) {
        LoadProcParams(DescribeProcArrays7(Name), Overload);
        return;
    }
    // Without the OCI 7 describe entry (direct mode) the array describe runs the server's
    // package.
    std::unique_ptr<TOCICommand, TFreeDeleter> describe(FConnection->CreateCommand());
    // The helper command shares this connection, so its execute should not commit work pending on
    // the session.
    describe->SetProp(prAutoCommit, false);
    describe->SetSQL(DescribeBlock);
    // A size of 0 means that SetSize is not called, since the integer columns need none.
    struct Column {
        const Char* name;
        Word type;
        Integer size;
    } columns[] = {{u"overload", dcInt32, 0}, {u"position", dcInt32, 0}, {u"level", dcInt32, 0},
                   {u"argument", dcAnsiString, 30}, {u"datatype", dcInt32, 0}, {u"default", dcInt32, 0},
                   {u"in_out", dcInt32, 0}, {u"length", dcInt32, 0}, {u"precision", dcInt32, 0},
                   {u"scale", dcInt32, 0}, {u"radix", dcInt32, 0}, {u"spare", dcInt32, 0}};
    // The parameters are found by name, so SetSQL has to come before this.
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
        // Each output is a table with room for the maximum number of rows, one element per
        // described argument.
        p->SetLength(MaxProcArgumentRows);
    }
    describe->Execute(1);
    auto item = [&](const Char* name, Integer k) { return describe->FindParam(name)->GetItemAsInteger(k); };
    // After the execute, the actual length of one output table tells how many rows the server
    // filled in. Elements are numbered from 1.
    const Integer count = Integer(*describe->FindParam(u"overload")->ActualLengthPtr());
    std::vector<TProcArgumentRow> rows;
    // Reading stops at the arrays' capacity. If they came back full, the assertion in
    // LoadProcParams rejects the result, as more rows may have existed.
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

// --- Object describe --------------------------------------------------------------------------

namespace {

constexpr ub4 DescribeKindProcedure = 3;
constexpr ub4 DescribeKindFunction = 4;
constexpr ub4 DescribeKindPackage = 5;
constexpr ub4 DescribeKindType = 6;
constexpr ub4 DescribeKindSynonym = 7;
constexpr ub4 ArgumentListOfFunction = 3;
constexpr ub4 ArgumentListOfTypeFunction = 8;
// LoadProcParams tests the same value as a literal 251; the two must stay equal.
constexpr Word PlsqlTableType = 251;

// Reads the parameter attributes of the object describe; numbers go into a zeroed cell so
// that narrower attributes read right.
class TProcDescriber {
public:
    TProcDescriber(TOCIConnection* Connection, pOCIError Error) : connection_(Connection), error_(Error) {}

    // Returns the whole cell, so callers mask the result to the attribute's width, 8 or 16 bits.
    ub4 Number(void* Param, ub4 Attribute) {
        ub4 value = 0;
        Check(OCIAttrGet1(Param, OCI_DTYPE_PARAM, &value, nullptr, Attribute, error_));
        return value;
    }
    String Text(void* Param, ub4 Attribute) {
        void* value = nullptr;
        ub4 size = 0;
        Check(OCIAttrGet1(Param, OCI_DTYPE_PARAM, &value, &size, Attribute, error_));
        // The text comes as a pointer and a length, and is copied into a String at once because
        // the pointer refers to memory owned by the describe.
        return value ? OCITextToStringLen(value, Integer(size), connection_->UnicodeEnv()) : String();
    }
    void* List(void* Param, ub4 Attribute) {
        void* list = nullptr;
        Check(OCIAttrGet1(Param, OCI_DTYPE_PARAM, &list, nullptr, Attribute, error_));
        return list;
    }
    void* Item(void* List, ub4 Position) {
        void* item = nullptr;
        Check(OCIParamGet(List, OCI_DTYPE_PARAM, error_, &item, Position));
        return item;
    }
    // The argument list's first position and its last: a function's list starts with the
    // result at 0.
    std::pair<ub4, Integer> Bounds(void* List) {
        // For a function with two arguments the count is 3 and the positions are 0 to 2. A list of
        // kind 8 leaves the result out of its count, so 2 gives 0 to 2. Any other list of 2 runs
        // from 1 to 2. Clients up to 8099 are not asked for the kind, and their lists are read as
        // the first form.
        const ub4 kind = OCIVersion <= 8099 ? ArgumentListOfFunction : Number(List, 128) & 0xFFFF;
        const Integer count = Integer(Number(List, 121) & 0xFFFF);
        if (kind == ArgumentListOfFunction) return {0, count - 1};
        if (kind == ArgumentListOfTypeFunction) return {0, count};
        return {1, count};
    }
    TProcArgumentRow Row(void* Argument, ub4 Position, Word Level) {
        TProcArgumentRow row;
        row.Position = Word(Position);
        row.Level = Level;
        row.Name = Text(Argument, 4);
        row.DataType = Word(Number(Argument, 2) & 0xFFFF);
        row.Default = Byte(Number(Argument, 212) & 0xFF);
        row.Mode = Byte(Number(Argument, 171) & 0xFF);
        row.Length = Integer(Number(Argument, 1) & 0xFFFF);
        row.Precision = SmallInt(Number(Argument, 5) & 0xFF);
        // The scale is a signed byte: 254 must become -2, which the cast through ShortInt does.
        // Precision is never negative and needs no such step.
        row.Scale = SmallInt(ShortInt(Number(Argument, 6) & 0xFF));
        return row;
    }
    // Anything but OCI_SUCCESS goes to the connection's error handling, a success with information
    // included.
    void Check(sword Status) {
        if (Status != OCI_SUCCESS) connection_->OraError(OCI80, Status, nullptr, true);
    }

private:
    TOCIConnection* connection_;
    pOCIError error_;
};

[[noreturn]] void RaiseNoObject(const String& Name) { throw EOraError(4043, u"Object " + Name + u" does not exist"); }

}  // namespace

// Resolves the name to one procedure or function, following synonyms and searching packages and
// object types, then lists its arguments. Level 1 rows appear only behind table arguments.
std::vector<TProcArgumentRow> TOCICommand::DescribeProcObject(const String& Name, Integer Overload) {
    TProcDescriber d(FConnection, FConnection->OCIError());
    pOCIDescribe handle = nullptr;
    d.Check(OCIHandleAlloc(FConnection->OCIEnv(), &handle, OCI_HTYPE_DESCRIBE, 0, nullptr));
    // Frees the handle on every way out, exceptions included. The descriptors read below belong to
    // it, so the rows must be complete before returning.
    auto free = Finally([&] { OCIHandleFree(handle, OCI_HTYPE_DESCRIBE); });
    Integer publicObjects = 1;
    d.Check(OCIAttrSet2(handle, OCI_HTYPE_DESCRIBE, &publicObjects, 0, 250, FConnection->OCIError()));
    auto describe = [&](const String& text) {
        TOCIText buffer(text, FConnection->UnicodeEnv());
        // The session is marked busy just for the describe call itself.
        TOCIBusyGuard busy(FConnection);
        return OCIDescribeAny(FConnection->GetSvcCtx(), FConnection->OCIError(), buffer.Data(),
                              ub4(buffer.Length()), 1, 0, 0, handle);
    };
    String full = UpperCase(Name);
    void* param = nullptr;
    // Each pass either finds the subprogram, raises, or replaces the name with a synonym's target.
    // The limit of 32 ends a circular chain of synonyms, which then reports a missing object.
    for (Integer hop = 0; hop < 32 && !param; ++hop) {
        // What to describe and the member it holds: schema.package.member is split at the
        // second dot; a.b is tried whole first, then as package and member.
        const std::size_t firstDot = full.find(u'.');
        const std::size_t secondDot = firstDot == String::npos ? String::npos : full.find(u'.', firstDot + 1);
        // HR.PAY.RAISE describes HR.PAY and looks for RAISE in it. PAY.RAISE has no second dot, so
        // it is first described whole, as schema and procedure, and only on failure as member
        // RAISE of PAY.
        const std::size_t split = secondDot != String::npos ? secondDot : String::npos;
        String object = full.substr(0, split);
        String member = split == String::npos ? String() : full.substr(split + 1);
        sword status = describe(object);
        if (status != OCI_SUCCESS && secondDot == String::npos && firstDot != String::npos) {
            object = full.substr(0, firstDot);
            member = full.substr(firstDot + 1);
            status = describe(object);
        }
        // Checks the last attempt, so the failure of a first try that was repeated is not
        // reported.
        d.Check(status);
        void* described = nullptr;
        d.Check(OCIAttrGet1(handle, OCI_HTYPE_DESCRIBE, &described, nullptr, 124, FConnection->OCIError()));
        const ub4 kind = d.Number(described, 123) & 0xFF;
        if (kind == DescribeKindProcedure || kind == DescribeKindFunction) {
            param = described;
        } else if (kind == DescribeKindPackage || kind == DescribeKindType) {
            const bool package = kind == DescribeKindPackage;
            void* subprograms = d.List(described, package ? 109 : 231);
            // A package's subprogram list is read from position 0, a type's method list from 1.
            const Integer first = package ? 0 : 1;
            const Integer count = Integer(d.Number(subprograms, 121) & 0xFFFF);
            // Overloads 0 and 1 both mean the first subprogram of that name.
            Integer wanted = Overload > 1 ? Overload : 1;
            for (Integer k = first; k < first + count && !param; ++k) {
                void* subprogram = d.Item(subprograms, ub4(k));
                // The countdown runs only on a name match, thanks to the short-circuit. With
                // Overload 2 the first match lowers it to 1 and the second to 0, which selects
                // that one.
                if (CompareText(d.Text(subprogram, 4), member) == 0 && --wanted == 0) param = subprogram;
            }
            if (!param) RaiseNoObject(Name);
        } else if (kind == DescribeKindSynonym) {
            // The member is carried over: if PAY is a synonym for HR.PAYROLL, PAY.RAISE becomes
            // HR.PAYROLL.RAISE and the next pass splits it at the second dot.
            full = d.Text(described, 9) + u"." + d.Text(described, 4) + (member.empty() ? String() : u"." + member);
        } else {
            RaiseNoObject(Name);
        }
    }
    if (!param) RaiseNoObject(Name);
    std::vector<TProcArgumentRow> rows;
    void* arguments = d.List(param, 108);
    const auto [first, last] = d.Bounds(arguments);
    for (Integer k = Integer(first); k <= last; ++k) {
        void* argument = d.Item(arguments, ub4(k));
        rows.push_back(d.Row(argument, ub4(k), 0));
        if (rows.back().DataType != PlsqlTableType) continue;
        void* elements = d.List(argument, 108);
        // The element is always the first item of the nested list, whose starting position depends
        // on the list's kind. It is stored at level 1, right behind its table, as LoadProcParams
        // expects.
        rows.push_back(d.Row(d.Item(elements, d.Bounds(elements).first), 1, 1));
    }
    Assert(Integer(rows.size()) < MaxProcArgumentRows, u"Too many procedure arguments");
    return rows;
}

// --- OCI 7 array describe ---------------------------------------------------------------------

std::vector<TProcArgumentRow> TOCICommand::DescribeProcArrays7(const String& Name) {
    // Describes all overloads in one call into parallel arrays, where index k of each array
    // belongs to the same argument.
    constexpr std::size_t n = MaxProcArgumentRows;
    constexpr std::size_t nameSize = 30;
    ub2 overload[n] = {}, position[n] = {}, level[n] = {}, nameLength[n] = {}, dataType[n] = {};
    ub1 defaults[n] = {}, mode[n] = {}, radix[n] = {};
    ub4 size[n] = {}, spare[n] = {};
    sb2 precision[n] = {}, scale[n] = {};
    char names[n][nameSize] = {};
    // Goes in as the capacity of the arrays and comes back as the number of rows filled.
    ub4 count = n;
    AnsiString object = StringToAnsi(Name);
    sword status;
    {
        // The inner block releases the busy guard before a bad status is raised as an error.
        TOCIBusyGuard busy(FConnection);
        status = odessp(FConnection->GetLDA(), reinterpret_cast<OraText*>(object.data()), object.size(), nullptr, 0,
                        nullptr, 0, overload, position, level, reinterpret_cast<OraText**>(names), nameLength,
                        dataType, defaults, mode, size, precision, scale, radix, spare, &count);
    }
    if (status != OCI_SUCCESS) FConnection->OraError(OCI73, status, FComponent, true);
    // A completely full result is refused too, since it cannot be told from one that was cut
    // short.
    Assert(count < n, u"Too many procedure arguments");
    std::vector<TProcArgumentRow> rows;
    for (std::size_t k = 0; k < count; ++k) {
        TProcArgumentRow row;
        row.Overload = overload[k];
        row.Position = position[k];
        row.Level = level[k];
        // The name cells hold 30 bytes with no terminator, so the reported length bounds the text,
        // and the minimum keeps a longer one from running into the next cell.
        row.Name = AnsiToString(std::string_view(names[k], std::min<std::size_t>(nameLength[k], nameSize)));
        row.DataType = dataType[k];
        row.Default = defaults[k];
        row.Mode = mode[k];
        row.Length = Integer(size[k]);
        row.Precision = precision[k];
        row.Scale = scale[k];
        rows.push_back(row);
    }
    return rows;
}
