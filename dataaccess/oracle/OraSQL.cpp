#include "dataaccess/oracle/OraSQL.h"

#include "dataaccess/framework/REZevivoCommand.h"
#include "dataaccess/framework/REZevivoConnection.h"
#include "dataaccess/framework/REZevivoParams.h"
#include "dataaccess/oracle/OraDataSet.h"
#include "dataaccess/oracle/OraError.h"
#include "dataaccess/oracle/OraParser.h"
#include "dataaccess/oracle/OraSession.h"
#include "platform/rtl/Strings.h"

namespace {

constexpr Integer OraCompileErrorCode = 24344;

// A BLOB, CLOB or file parameter: its value lives in its LOB object.
bool OraSQLLobParam(TOraParam* Param) {
    const TFieldType t = Param->DataType();
    return t == ftOraBlob || t == ftOraClob || t == ftBFile;
}

// The size a parameter binds with. A text value whose parameter declares no size binds at its
// own length on every execute: the kind its first value gave the bind stays, so a size of 0
// would send a reopened query's text empty and a fixed first length would cut a longer one.
// Room an output string without a declared size gets: the longest string SQL holds, so a value
// coming back is not cut to the size of nothing.
constexpr Integer OraSQLOutputStringSize = 4000;

Integer BindSizeOfParam(TOraParam* Param) {
    if (Param->Size() > 0 || Param->IsArrayValue()) return Param->Size();
    if (Param->IsNull()) {
        const TFieldType type = Param->DataType();
        const bool text = type == ftString || type == ftFixedChar || type == ftWideString || type == ftFixedWideChar;
        return text && Param->ParamType() != ptInput ? OraSQLOutputStringSize : Param->Size();
    }
    const Variant value = Param->Value();
    if (VarType(value) == varString) return Integer(value.AsAnsiString().size());
    if (VarIsStr(value)) return Integer(value.AsString().size());
    return Param->Size();
}

}  // namespace

void RaiseOraExecuteError(const EOraError& E, TOraSession* Session, const String& SQL, bool KeepServerText) {
    String message = E.Message();
    if (E.ErrorCode() == OraCompileErrorCode && Session) {
        const String errors = Session->GetCompileErrors(SQL);
        message = KeepServerText ? message + errors : errors;
    }
    EOraError error(E.ErrorCode(), E.Component(), message);
    throw error;
}

TOraSQL::TOraSQL(TComponent* Owner) : TCustomDASQL(Owner) {
    ReplaceParams(std::unique_ptr<TDAParams>(TOraSQL::CreateParamsObject()));
    Macros()->SetParserClass(TOraParser::StaticClass());
}

void TOraSQL::BeforeDestruction() {
    if (auto* command = QvObjectAs<TOCICommand>(ICommand()))
        if (TExecThread* worker = command->ExecThread()) CompleteOraWorkerNow(worker);
    TCustomDASQL::BeforeDestruction();
}

TOraSession* TOraSQL::Session() {
    if (auto* own = dynamic_cast<TOraSession*>(Connection())) return own;
    return DataSet() ? dynamic_cast<TOraSession*>(DataSet()->Connection()) : nullptr;
}

void TOraSQL::SetSession(TOraSession* Value) { SetConnection(Value); }

TCustomDAConnection* TOraSQL::UsedConnection() {
    if (TCustomDAConnection* connection = TCustomDASQL::UsedConnection()) return connection;
    return UseDefaultSession ? DefaultSession : nullptr;
}

void TOraSQL::BeginConnection(bool Internal) {
    TCustomDASQL::BeginConnection(Internal);
    if (ICommand() != FPassedTo) PassCommandValues();
}

void TOraSQL::PassCommandValues() {
    FPassedTo = ICommand();
    if (!ICommand()) return;
    ICommand()->SetProp(prNonBlocking, FNonBlocking);
    ICommand()->SetProp(prStatementCache, FStatementCache);
    ICommand()->SetProp(prTemporaryLobUpdate, FTemporaryLobUpdate);
}

void TOraSQL::SetNonBlocking(bool Value) {
    FNonBlocking = Value;
    TCustomDASQL::SetNonBlocking(Value);
    if (ICommand()) ICommand()->SetProp(prNonBlocking, Value);
}

void TOraSQL::SetStatementCache(bool Value) {
    FStatementCache = Value;
    if (ICommand()) ICommand()->SetProp(prStatementCache, Value);
}

void TOraSQL::SetTemporaryLobUpdate(bool Value) {
    FTemporaryLobUpdate = Value;
    if (ICommand()) ICommand()->SetProp(prTemporaryLobUpdate, Value);
}

Integer TOraSQL::RowsProcessed() {
    Variant value;
    if (!ICommand() || !ICommand()->GetProp(prRowsProcessed, value)) return 0;
    return value.AsInteger();
}

Integer TOraSQL::SQLType() {
    auto* command = QvObjectAs<TOCICommand>(ICommand());
    return command ? command->GetSQLType() : 0;
}

Integer TOraSQL::ErrorOffset() {
    Variant value;
    if (!ICommand() || !ICommand()->GetProp(prErrorOffset, value)) return 0;
    return value.AsInteger();
}

void TOraSQL::SetArrayLength(Integer Value) {
    for (Integer i = 0; i < Params()->Count(); ++i) Params()->Items(i)->SetLength(Value);
}

void TOraSQL::CreateProcCall(const String& Name, Integer Overload) {
    TCustomDASQL::CreateProcCall(Overload ? Name + u":" + IntToStr(Overload) : Name, true, false);
}

TDAParams* TOraSQL::CreateParamsObject() { return new TOraParams(this); }

TClass TOraSQL::GetDataTypesMap() { return TOraDataTypesMap::StaticClass(); }

TDAParam* TOraSQL::FindResultParam() { return Params()->FindParam(u"Result"); }

void TOraSQL::ReadParamDesc(TDAParam* Param, TParamDesc* Desc) {
    auto* param = QvObjectAs<TOraParam>(Param);
    auto* desc = dynamic_cast<TOraParamDesc*>(Desc);
    if (!param || !desc) return;
    // The kind the argument is declared with: an output value is read back as it, and an
    // argument whose default is left out is not bound, so the call built without it runs.
    TOraDataTypesMap typesMap;
    const TFieldType type = typesMap.GetFieldType(desc->GetDataType());
    if (type != ftUnknown) param->SetDataType(type);
    if (desc->GetSize() > 0 && (type == ftString || type == ftWideString)) param->SetSize(desc->GetSize());
    if (desc->GetTable()) {
        param->SetTable(true);
        param->SetLength(desc->GetLength());
    }
    if (desc->GetNational()) param->SetNational(true);
    param->SetHasDefault(desc->GetHasDefault());
    param->SetIsResult(desc->GetIsResult() || desc->GetParamType() == pdResult);
}

void TOraSQL::BreakExec() {
    if (ICommand()) ICommand()->BreakExec();
}

void TOraSQL::Execute(Integer Iters) {
    try {
        TCustomDASQL::Execute(Iters);
    } catch (const EOraError& e) {
        RaiseOraExecuteError(e, dynamic_cast<TOraSession*>(UsedConnection()), FinalSQL(), true);
    }
}

void TOraSQL::WriteParams(bool WithValues) {
    auto* command = QvObjectAs<TOCICommand>(ICommand());
    if (!command) {
        TCustomDASQL::WriteParams(WithValues);
        return;
    }
    // The driver parsed the text into one descriptor per name, in its own order: parameters
    // are matched by name, and a descriptor no parameter names binds null.
    for (Integer i = 0; i < command->GetParamCount(); ++i) {
        TParamDesc* desc = command->GetParam(i);
        TOraParam* param = Params()->FindParam(desc->GetName());
        if (!param) {
            desc->SetNull(true);
            continue;
        }
        WriteParamDesc(desc, param);
        if (WithValues) WriteParamValue(desc, param);
    }
}

void TOraSQL::WriteParamDesc(TParamDesc* ParamDesc, TDAParam* Param) {
    auto* param = QvObjectAs<TOraParam>(Param);
    auto* desc = QvObjectAs<TOraParamDesc>(ParamDesc);
    if (!param || !desc) {
        TCustomDASQL::WriteParamDesc(ParamDesc, Param);
        return;
    }
    desc->SetParamType(static_cast<TParamDirection>(param->ParamType()));
    desc->SetNational(param->National());
    // An output parameter has no value to tell its kind: the declared type binds it. An input
    // value binds as its own kind.
    const bool valueless = param->IsNull() || param->ParamType() == ptOutput || param->ParamType() == ptResult;
    TOraDataTypesMap typesMap;
    if (valueless && param->DataType() != ftUnknown)
        if (const Integer dataType = typesMap.GetDataType(param->DataType())) desc->SetDataType(static_cast<Word>(dataType));
    desc->SetSize(BindSizeOfParam(param));
    desc->SetTable(param->Table());
    desc->SetHasDefault(param->HasDefault());
    desc->SetIsResult(param->IsResult());
    if (param->IsArrayValue()) desc->SetLength(param->Length());
}

void TOraSQL::WriteParamValue(TParamDesc* ParamDesc, TDAParam* Param) {
    auto* param = QvObjectAs<TOraParam>(Param);
    auto* desc = QvObjectAs<TOraParamDesc>(ParamDesc);
    if (!param || !desc) {
        TCustomDASQL::WriteParamValue(ParamDesc, Param);
        return;
    }
    if (param->IsArrayValue()) {
        param->WriteToParamDesc(desc);
        return;
    }
    if (param->IsNull()) {
        desc->SetValue(Null());
        desc->SetNull(true);
        return;
    }
    const bool lob = OraSQLLobParam(param);
    if (param->IsBlob() && !lob) {
        // A LONG or LONG RAW value goes as its blob, in pieces: as a string it would be cut to
        // what a string bind takes, and bytes would go through a text conversion.
        TOraDataTypesMap typesMap;
        if (const Integer dataType = typesMap.GetDataType(param->DataType()))
            desc->SetDataType(static_cast<Word>(dataType));
        TCustomDASQL::WriteParamValue(ParamDesc, Param);
        return;
    }
    if ((param->IsObjectDataType() && !param->IsBlob()) || param->IsOraValueType() || lob)
        if (TSharedObject* object = param->GetParamObject()) {
            // A time stamp, interval, number or LOB binds its value object, with its own kind:
            // a LOB's contents go to the locator the statement hands back.
            TOraDataTypesMap typesMap;
            if (param->IsOraValueType() || lob)
                if (const Integer dataType = typesMap.GetDataType(param->DataType()))
                    desc->SetDataType(static_cast<Word>(dataType));
            desc->SetObject(object);
            return;
        }
    desc->SetValue(param->IsBlob() ? Variant(param->AsString()) : param->Value());
}

void TOraSQL::ReadParamValue(TDAParam* Param, TParamDesc* ParamDesc) {
    TCustomDASQL::ReadParamValue(Param, ParamDesc);
    auto* param = QvObjectAs<TOraParam>(Param);
    if (!param || param->DataType() != ftOraClob) return;
    // A CLOB the server filled on a Unicode session holds UTF-16 text.
    if (TOraLob* lob = param->AsOraClob()) {
        auto* session = dynamic_cast<TOraSession*>(UsedConnection());
        if (session && session->Options()->UseUnicode() && lob->Size() == 0) lob->SetIsUnicode(true);
    }
}

void TOraSQL::ReadOutParams() {
    auto* command = QvObjectAs<TOCICommand>(ICommand());
    TCustomDASQL::ReadOutParams();
    if (!command) return;
    // Every parameter the driver described learns whether its argument has a default and is a
    // function's result, input ones too.
    for (Integer i = 0; i < Params()->Count(); ++i) {
        TOraParam* param = Params()->Items(i);
        auto* desc = dynamic_cast<TOraParamDesc*>(command->FindParam(param->Name()));
        if (!desc) continue;
        param->SetHasDefault(desc->GetHasDefault());
        param->SetIsResult(desc->GetIsResult());
    }
}

void TOraSQL::AssignTo(TPersistent* Dest) {
    TCustomDASQL::AssignTo(Dest);
    if (auto* dest = dynamic_cast<TOraSQL*>(Dest)) dest->SetNonBlocking(FNonBlocking);
}

TClass TOraUpdateSQL::GetDataSetClass() { return TOraDataSet::StaticClass(); }
