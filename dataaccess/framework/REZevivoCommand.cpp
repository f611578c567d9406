// SQL command component: the SQL text with its parameters and macros, and the final text handed
// to the driver command.
#include "dataaccess/framework/REZevivoCommand.h"

#include "dataaccess/framework/REZevivo.h"
#include "dataaccess/framework/REZevivoConnection.h"
#include "dataaccess/framework/REZevivoDataSet.h"
#include "dataaccess/framework/REZevivoMacros.h"
#include "dataaccess/framework/REZevivoMonitor.h"
#include "dataaccess/framework/REZevivoParams.h"
#include "dataaccess/framework/REZevivoTransaction.h"
#include "dataaccess/framework/REZevivoUtils.h"
#include "platform/rtl/Strings.h"
#include "platform/win/Messages.h"

#include <thread>

#include <algorithm>
#include <unordered_map>

// --- TCustomDASQL -------------------------------------------------------------------------------

TCustomDASQL::TCustomDASQL(TComponent* Owner)
    : TComponent(Owner),
      FSQL(std::make_unique<TStringList>()),
      FParams(std::make_unique<TDAParams>(this)),
      FMacros(std::make_unique<TMacros>(this)) {
    FSQL->SetOnChange([this](TObject*) { SQLChanged(); });
    FDesignCreate = ComponentState().Contains(csDesigning);
}

void TCustomDASQL::Loaded() {
    TComponent::Loaded();
    FDesignCreate = false;
}

TCustomDASQL::~TCustomDASQL() {
    FSQL->SetOnChange(nullptr);
    if (FConnection) {
        try {
            UnPrepare();
        } catch (...) {
            // A component being freed cannot report a server that has gone.
        }
        if (FRegistered) FConnection->UnRegisterClient(this);
        FConnection->RemoveFreeNotification(this);
    }
    if (FTransaction) FTransaction->RemoveFreeNotification(this);
}

void TCustomDASQL::SetSQL(TStrings* Value) {
    // The same text again would close and unprepare the dataset for nothing.
    if (Value && FSQL->Text() == Value->Text()) return;
    FSQL->Assign(Value);
}

void TCustomDASQL::SetParamCheck(bool Value) {
    if (Value == FParamCheck) return;
    FParamCheck = Value;
    if (Value) ScanParams();
}

String TCustomDASQL::FinalSQL() {
    String text = FSQL->Text();
    // Trailing blanks and line breaks mean nothing to a server, and some reject them.
    while (!text.empty() && text.back() < 33) text.pop_back();
    if (FMacros->Count() > 0) FMacros->Expand(text);
    return text;
}

void TCustomDASQL::SQLChanged() {
    if (FDataSet) FDataSet->SQLChanged();
    if (!FLockMacros) FMacros->Scan(FSQL->Text());
    if (!FLockScanParams) ScanParams();
}

void TCustomDASQL::ParseSQLParams(const String& SQL, TDAParams* Params, String& NewSQL, const String& RenamePrefix) {
    Assert(FICommand != nullptr, u"ParseSQLParams without a driver command");
    TParamDescs descs;
    NewSQL = FICommand->ParseSQL(SQL, &descs, false, RenamePrefix);
    Params->BeginUpdate();
    auto end = Finally([Params] { Params->EndUpdate(); });
    Params->Clear();
    for (Integer i = 0; i < descs.Count(); ++i) Params->CreateParam(ftUnknown, descs.Items(i)->GetName(), ptUnknown);
}

void TCustomDASQL::ScanParams() {
    if (!FParamCheck) return;
    const String text = FDataSet ? FDataSet->FinalSQL() : FinalSQL();
    std::unique_ptr<TSQLParser> parser(FMacros->ParserClass()->Create<TSQLParser>());
    parser->SetText(text);
    parser->SetOmitBlank(false);
    parser->SetOmitComment(true);
    parser->ToBegin();
    std::vector<String> names;
    while (parser->ToLexem(u":")) {
        String lexem;
        const Integer code = parser->GetNext(lexem);
        const TLexemList* keywords = parser->KeywordLexems();
        const bool isKeyword = code > 0 && keywords && keywords->IndexOf(lexem) >= 0;
        if (code != lcIdent && code != lcNumber && !isKeyword) continue;
        if (lexem.size() >= 2 && lexem.front() == u'"' && lexem.back() == u'"') lexem = lexem.substr(1, lexem.size() - 2);
        if (std::none_of(names.begin(), names.end(), [&](const String& n) { return AnsiSameText(n, lexem); }))
            names.push_back(lexem);
    }
    // Values of names still in the text survive the rebuild.
    TDAParams old(nullptr);
    old.Assign(FParams.get());
    FParams->SetNeedsUpdateItem(false);
    auto restore = Finally([this] { FParams->SetNeedsUpdateItem(true); });
    FParams->Clear();
    for (const String& name : names) {
        TDAParam* param = FParams->CreateParam(ftUnknown, name, ptUnknown);
        if (TDAParam* kept = old.FindParam(name)) param->Assign(kept);
    }
}

void TCustomDASQL::WriteParams(bool WriteValue) {
    if (!FICommand) return;
    // Batches carry hundreds of parameters: look them up by name once.
    std::unordered_map<String, TDAParam*> byName;
    byName.reserve(static_cast<std::size_t>(FParams->Count()));
    for (Integer i = 0; i < FParams->Count(); ++i)
        byName.emplace(AnsiUpperCase(FParams->Items(i)->Name()), FParams->Items(i));
    for (Integer i = 0; i < FICommand->GetParamCount(); ++i) {
        TParamDesc* desc = FICommand->GetParam(i);
        const auto found = byName.find(AnsiUpperCase(desc->GetName()));
        TDAParam* param = found == byName.end() ? nullptr : found->second;
        if (!param) {
            desc->SetNull(true);
            continue;
        }
        desc->SetParamType(static_cast<TParamDirection>(param->ParamType()));
        desc->SetSize(param->Size());
        if (!WriteValue) continue;
        if (param->IsNull()) {
            desc->SetValue(Null());
            desc->SetNull(true);
        } else {
            desc->SetValue(param->IsBlob() ? Variant(param->AsString()) : param->Value());
        }
    }
}

void TCustomDASQL::SendSQL() {
    if (!FICommand) return;
    const String text = FDataSet ? FDataSet->FinalSQL() : FinalSQL();
    if (text == FICommand->UserSQL()) return;
    // A statement prepared for the old text must not run for the new one.
    if (FICommand->GetPrepared()) FICommand->Unprepare();
    FICommand->SetSQL(text);
}

bool TCustomDASQL::MacrosOwnerIsOpenDataSet() { return FDataSet && FDataSet->Active(); }

String TCustomDASQL::MacrosOwnerSQLText() { return FSQL->Text(); }

void TCustomDASQL::MacrosChanged() {
    if (FDataSet) FDataSet->MacrosChanged();
    if (!FLockScanParams) ScanParams();
}


// --- running a statement on its own ---------------------------------------------------------------

void TCustomDASQL::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent == FConnection) {
        try {
            UnPrepare();
        } catch (...) {
            // The connection is going; what it cannot close goes with it.
        }
        FConnection = nullptr;
        FRegistered = false;
        FOwnICommand.reset();
        FICommand = nullptr;
    }
    if (AComponent == FTransaction) FTransaction = nullptr;
}

void TCustomDASQL::SetConnection(TCustomDAConnection* Value) {
    if (Value == FConnection) return;
    if (FConnection) {
        UnPrepare();
        if (FRegistered) FConnection->UnRegisterClient(this);
        FConnection->RemoveFreeNotification(this);
    }
    FRegistered = false;
    FConnection = Value;
    if (Value) {
        Value->FreeNotification(this);
        Value->RegisterClient(this, [this](TObject* Sender, bool Connecting) { ConnectionChanged(Sender, Connecting); });
        FRegistered = true;
    }
    if (FICommand && !FDataSet)
        FICommand->SetConnection(Value ? TREZevivoUtils::GetIConnection(Value) : nullptr);
}

void TCustomDASQL::Disconnected() {
    if (FDataSet) {
        FDataSet->DisconnectData(false);
        return;
    }
    UnPrepare();
    FParams->DisconnectObjects();
}

void TCustomDASQL::ConnectionChanged(TObject* Sender, bool Connecting) {
    (void)Sender;
    if (!Connecting) Disconnected();
}

void TCustomDASQL::SetTransaction(TDATransaction* Value) {
    if (Value == FTransaction) return;
    if (FTransaction) FTransaction->RemoveFreeNotification(this);
    FTransaction = Value;
    if (Value) Value->FreeNotification(this);
}

TCustomDAConnection* TCustomDASQL::UsedConnection() {
    if (FConnection) return FConnection;
    return FDataSet ? FDataSet->UsedConnection() : nullptr;
}

TDATransaction* TCustomDASQL::UsedTransaction() {
    TCustomDAConnection* connection = UsedConnection();
    if (!connection) return nullptr;
    TDATransaction* transaction = nullptr;
    if (TREZevivoUtils::IsMultipleTransactionsSupported(connection))
        transaction = FTransaction ? FTransaction : (FDataSet ? FDataSet->Transaction() : nullptr);
    return transaction ? transaction : connection->UsedTransaction();
}

void TCustomDASQL::SetAutoCommit(bool Value) {
    FAutoCommit = Value;
    if (FICommand) FICommand->SetProp(prAutoCommit, Value);
}

void TCustomDASQL::CheckICommand() {
    if (FDataSet) return;
    TCustomDAConnection* connection = UsedConnection();
    if (!connection) return;
    const TClass commandClass = connection->GetICommandClass();
    if (FOwnICommand && FOwnICommand->ClassType() == commandClass) return;
    FOwnICommand.reset(commandClass->Create<TCRCommand>());
    FICommand = FOwnICommand.get();
    FICommand->SetProp(prAutoCommit, FAutoCommit);
    FICommand->SetComponent(this);
    FICommand->SetAfterExecute([this](bool Result) { DoAfterExecute(Result); });
    FSQLSent.clear();
}

void TCustomDASQL::BeginConnection(bool Internal) {
    TCustomDAConnection* connection = UsedConnection();
    if (!connection) DatabaseError(u"Connection is not defined", this);
    if (Internal)
        TREZevivoUtils::InternalConnect(connection);
    else if (!connection->Connected())
        connection->Connect();
    try {
        TDATransaction* transaction = UsedTransaction();
        if (!transaction) DatabaseError(u"Transaction not assigned", this);
        CheckICommand();
        TREZevivoUtils::UseTransaction(connection, transaction, Internal);
        if (FICommand) {
            FICommand->SetConnection(TREZevivoUtils::GetIConnection(connection));
            FICommand->SetTransaction(transaction->ITransaction());
        }
    } catch (...) {
        if (Internal) TREZevivoUtils::InternalDisconnect(connection);
        throw;
    }
}

void TCustomDASQL::EndConnection() {
    if (TCustomDAConnection* connection = UsedConnection())
        TREZevivoUtils::EndCountedUse(connection, UsedTransaction());
}

bool TCustomDASQL::CanTrace() {
    if (FLockDebug) return false;
    TCustomDAConnection* connection = UsedConnection();
    return connection && (TCustomDASQLMonitor::HasMonitor(TREZevivoUtils::SQLMonitorClass(connection)) || FDebug);
}

void TCustomDASQL::Trace(bool Prepare, bool BeforeEvent, Integer& MessageID) {
    if (!CanTrace()) return;
    const TClass monitor = TREZevivoUtils::SQLMonitorClass(UsedConnection());
    if (Prepare)
        TCustomDASQLMonitor::SQLPrepare(monitor, this, FinalSQL(), FParams.get(), MessageID, BeforeEvent);
    else
        TCustomDASQLMonitor::SQLExecute(monitor, this, FinalSQL(), FParams.get(), String(), MessageID, BeforeEvent);
}

bool TCustomDASQL::Prepared() { return FICommand && FICommand->GetPrepared(); }

void TCustomDASQL::SetPrepared(bool Value) {
    if (Value)
        Prepare();
    else
        UnPrepare();
}

void TCustomDASQL::Prepare() {
    if (FDataSet) {
        FDataSet->Prepare();
        return;
    }
    if (Prepared()) return;
    BeginConnection(true);
    bool prepared = false;
    auto release = Finally([&] {
        if (!prepared) EndConnection();
    });
    SendSQL();
    Integer messageID = 0;
    Trace(true, true, messageID);
    WriteParams(false);
    FICommand->Prepare();
    prepared = true;
    Trace(true, false, messageID);
}

void TCustomDASQL::UnPrepare() {
    if (FDataSet) {
        FDataSet->UnPrepare();
        return;
    }
    if (!Prepared()) return;
    auto release = Finally([this] { EndConnection(); });
    FICommand->Unprepare();
}

bool TCustomDASQL::Executing() {
    if (!FICommand) return false;
    Variant value;
    FICommand->GetProp(prExecuting, value);
    return value.AsBoolean();
}

Integer TCustomDASQL::RowsAffected() {
    if (!FICommand) return 0;
    Variant value;
    FICommand->GetProp(prRowsProcessed, value);
    return value.AsInteger();
}

void TCustomDASQL::Execute(Integer Iters) {
    if (FDataSet) {
        FDataSet->Execute();
        return;
    }
    if (Executing()) return;
    BeginConnection(true);
    FConnectionHeld = true;
    const bool wasPrepared = Prepared();
    // A statement prepared only for this run is not left prepared: a prepared command keeps
    // its connection from being re-established after a loss.
    auto unprepare = Finally([&] {
        if (!wasPrepared && FICommand && FICommand->GetPrepared() && !Executing()) FICommand->Unprepare();
    });
    try {
        Integer messageID = 0;
        Trace(false, true, messageID);
        if (FChangeCursor) CallStartWaitHook();
        SendSQL();
        WriteParams(true);
        CheckSQL();
        ExecuteWithRetry(Iters);
        Trace(false, false, messageID);
    } catch (...) {
        if (FConnectionHeld) {
            FConnectionHeld = false;
            EndConnection();
        }
        throw;
    }
    // A driver that never reported the end still gives the use back; one still executing
    // gives it back when its end arrives.
    if (FConnectionHeld && !Executing()) {
        FConnectionHeld = false;
        EndConnection();
    }
}

void TCustomDASQL::ExecuteWithRetry(Integer Iters) {
    TCustomDAConnection* connection = UsedConnection();
    RunFailoverOperation([&] { connection->BeginFailoverOperation(clExecute, true); },
                         [&] { connection->EndFailoverOperation(); }, RepeatOnCause(clExecute),
                         [&] { connection->RestoreTransactionsAfterReconnect(); },
                         [&] { FICommand->Execute(Iters); });
}

void TCustomDASQL::DoAfterExecute(bool Result) {
    TCustomDAConnection* connection = UsedConnection();
    if (Result) {
        ReadOutParams();
        if (FICommand && FICommand->GetConnection()) {
            Variant id;
            FICommand->GetConnection()->GetProp(prLastInsertId, id);
            FLastInsertId = id.AsInt64();
        }
    }
    if (connection && TREZevivoUtils::IsMultipleTransactionsSupported(connection))
        if (TDATransaction* transaction = UsedTransaction())
            TREZevivoUtils::AutoCommitTransaction(transaction, connection->AutoCommit() && FAutoCommit);
    if (FConnectionHeld) {
        FConnectionHeld = false;
        EndConnection();
    }
    if (FAfterExecute) FAfterExecute(this, Result);
}

bool TCustomDASQL::WaitExecuting(Integer TimeOut) {
    const Cardinal start = GetTickCount();
    bool quit = false;
    int quitCode = 0;
    while (Executing()) {
        if (TimeOut > 0 && GetTickCount() - start >= static_cast<Cardinal>(TimeOut) * 1000u) break;
        MSG msg{};
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            std::this_thread::yield();
            continue;
        }
        if (msg.message == WM_QUIT) {
            quit = true;
            quitCode = static_cast<int>(msg.wParam);
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    // The program was told to quit during the wait: its own loop must still hear it.
    if (quit) PostQuitMessage(quitCode);
    return !Executing();
}

void TCustomDASQL::ReadOutParams() {
    if (!FICommand) return;
    Variant ready;
    FICommand->GetProp(prOutParamsReady, ready);
    if (!ready.AsBoolean()) return;
    for (Integer i = 0; i < FParams->Count(); ++i) {
        TDAParam* param = FParams->Items(i);
        if (param->ParamType() == ptInput) continue;
        TParamDesc* desc = FICommand->FindParam(param->Name());
        if (!desc) continue;
        if (desc->GetNull())
            param->Clear();
        else
            param->SetValue(desc->GetValue());
    }
    FICommand->SetProp(prOutParamsReady, false);
}

TDAParam* TCustomDASQL::FindResultParam() {
    for (Integer i = 0; i < FParams->Count(); ++i)
        if (FParams->Items(i)->ParamType() == ptResult) return FParams->Items(i);
    return nullptr;
}

void TCustomDASQL::CreateProcCall(const String& Name, bool NeedDescribe, bool IsQuery) {
    if (Name.empty()) DatabaseError(u"StoredProcName must be defined", this);
    BeginConnection(true);
    String text;
    {
        auto release = Finally([this] { EndConnection(); });
        if (!NeedDescribe) WriteParams(false);
        text = FICommand->CreateProcCall(Name, NeedDescribe, IsQuery);
    }
    // The driver keeps the parameters it described: the call text is not parsed again.
    FLockScanParams = true;
    {
        auto unlock = Finally([this] { FLockScanParams = false; });
        SQL()->SetText(text);
    }
    FICommand->SetProp(prDisableParamScan, true);
    {
        auto enable = Finally([this] { FICommand->SetProp(prDisableParamScan, false); });
        FICommand->SetSQL(FinalSQL());
    }
    if (NeedDescribe) {
        FParams->SetNeedsUpdateItem(false);
        auto restore = Finally([this] { FParams->SetNeedsUpdateItem(true); });
        FParams->Clear();
        for (Integer i = 0; i < FICommand->GetParamCount(); ++i) {
            TParamDesc* desc = FICommand->GetParam(i);
            ReadParamDesc(FParams->CreateParam(ftUnknown, desc->GetName(), static_cast<TParamType>(desc->GetParamType())),
                          desc);
        }
    }
    FStoredProcName = Name;
    FStoredProcIsQuery = IsQuery;
    if (FICommand) FICommand->SetProp(prIsStoredProc, true);
}

void TCustomDASQL::AssignTo(TPersistent* Dest) {
    auto* target = dynamic_cast<TCustomDASQL*>(Dest);
    if (!target) {
        TComponent::AssignTo(Dest);
        return;
    }
    target->SetConnection(FConnection);
    target->SetParamCheck(FParamCheck);
    target->SQL()->SetText(FSQL->Text());
    target->Macros()->Assign(FMacros.get());
    target->Params()->Assign(FParams.get());
    target->SetDebug(FDebug);
    target->SetAutoCommit(FAutoCommit);
    target->FStoredProcName = FStoredProcName;
    target->FStoredProcIsQuery = FStoredProcIsQuery;
}
