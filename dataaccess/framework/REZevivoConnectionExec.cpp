// Connection component: statements and stored procedures run on its own command, and the
// command and dataset components it creates.
#include "dataaccess/framework/REZevivoCommand.h"
#include "dataaccess/framework/REZevivoConnection.h"
#include "dataaccess/framework/REZevivoDataSet.h"
#include "dataaccess/framework/REZevivoParams.h"
#include "platform/rtl/Strings.h"

namespace {

constexpr const Char* InvalidPairs =
    u"Invalid Params array. Valid format: <Name1>,<Value1>[,<Name2>,<Value2>[...]]";

bool IsText(const Variant& Value) {
    const TVarType type = Value.VType();
    return type == varString || type == varUString || type == varOleStr;
}

// Checks a name, value array; false for the lone Null that stands for "no parameters".
bool CheckPairs(const std::vector<Variant>& Params) {
    if (Params.size() == 1 && VarIsNull(Params.front())) return false;
    if (Params.size() % 2 != 0) DatabaseError(InvalidPairs);
    for (std::size_t i = 0; i < Params.size(); i += 2)
        if (!IsText(Params[i])) DatabaseError(InvalidPairs);
    return !Params.empty();
}

}  // namespace

TCustomDASQL* TCustomDAConnection::CreateSQL() {
    auto* command = new TCustomDASQL(nullptr);
    command->SetConnection(this);
    return command;
}

TCustomDADataSet* TCustomDAConnection::CreateDataSet() {
    auto* dataSet = new TCustomDADataSet(nullptr);
    dataSet->SetConnection(this);
    return dataSet;
}

TCustomDASQL* TCustomDAConnection::InternalCommand() {
    if (!FCommand) FCommand.reset(CreateSQL());
    FCommand->SetDebug(FDebug);
    return FCommand.get();
}

Variant TCustomDAConnection::ExecSQL(const String& Text, const std::vector<Variant>& Params) {
    TCustomDASQL* command = InternalCommand();
    command->SQL()->Clear();
    command->SQL()->SetText(Text);
    for (std::size_t i = 0; i < Params.size(); ++i)
        command->Params()->Items(static_cast<Integer>(i))->SetValue(Params[i]);
    TDAParam* result = command->FindResultParam();
    if (result && result->DataType() == ftUnknown) result->SetDataType(ftString);
    command->Execute();
    return result ? result->Value() : Variant(Null());
}

Variant TCustomDAConnection::ExecSQLEx(const String& Text, const std::vector<Variant>& Params) {
    const bool pairs = CheckPairs(Params);
    TCustomDASQL* command = InternalCommand();
    command->SQL()->Clear();
    command->SQL()->SetText(Text);
    if (pairs)
        for (std::size_t i = 0; i < Params.size(); i += 2)
            command->ParamByName(Params[i].AsString())->SetValue(Params[i + 1]);
    TDAParam* result = command->FindResultParam();
    if (result && result->DataType() == ftUnknown) result->SetDataType(ftString);
    command->Execute();
    return result ? result->Value() : Variant();
}

Variant TCustomDAConnection::ExecProc(const String& Name, const std::vector<Variant>& Params) {
    TCustomDASQL* command = InternalCommand();
    command->CreateProcCall(Name, true, false);
    TDAParam* result = command->FindResultParam();
    std::size_t next = 0;
    for (Integer i = 0; i < command->ParamCount(); ++i) {
        TDAParam* param = command->Params()->Items(i);
        if (param == result || param->ParamType() == ptResult) continue;
        if (next < Params.size()) {
            param->SetValue(Params[next++]);
        } else if (param->ParamType() == ptInput) {
            param->SetBound(false);
        }
    }
    // A value beyond the procedure's parameters has nowhere to go.
    if (next < Params.size()) DatabaseError(Format(u"Too many parameters for %s", {Name}), command);
    command->Execute();
    return result ? result->Value() : Variant();
}

Variant TCustomDAConnection::ExecProcEx(const String& Name, const std::vector<Variant>& Params) {
    const bool pairs = CheckPairs(Params);
    TCustomDASQL* command = InternalCommand();
    command->CreateProcCall(Name, true, false);
    for (Integer i = 0; i < command->ParamCount(); ++i)
        if (command->Params()->Items(i)->ParamType() == ptInput) command->Params()->Items(i)->SetBound(false);
    if (pairs)
        for (std::size_t i = 0; i < Params.size(); i += 2)
            command->ParamByName(Params[i].AsString())->SetValue(Params[i + 1]);
    command->Execute();
    TDAParam* result = command->FindResultParam();
    return result ? result->Value() : Variant();
}
