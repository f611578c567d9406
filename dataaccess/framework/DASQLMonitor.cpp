// The SQL monitor component's life cycle and outputs: the debug window, the outside tool's
// COM client, the external monitor client and OnSQL.
#include "dataaccess/framework/CRConnectionPool.h"
#include "dataaccess/framework/DBMonitorClient.h"
#include "dataaccess/framework/REZevivoCommand.h"
#include "dataaccess/framework/REZevivoConnection.h"
#include "dataaccess/framework/REZevivoDataSet.h"
#include "dataaccess/framework/REZevivoMonitor.h"
#include "dataaccess/framework/REZevivoParams.h"
#include "dataaccess/framework/REZevivoTransaction.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "platform/win/ComBase.h"

TShowDebugProc ShowDebugProc;

// --- TDBMonitorOptions -------------------------------------------------------------------------

String TDBMonitorOptions::Host() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FHost;
}
void TDBMonitorOptions::SetHost(const String& Value) {
    std::lock_guard<std::mutex> lock(FLock);
    FHost = Value;
}
Integer TDBMonitorOptions::Port() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FPort;
}
void TDBMonitorOptions::SetPort(Integer Value) {
    std::lock_guard<std::mutex> lock(FLock);
    FPort = Value;
}
Integer TDBMonitorOptions::ReconnectTimeout() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FReconnectTimeout;
}
void TDBMonitorOptions::SetReconnectTimeout(Integer Value) {
    std::lock_guard<std::mutex> lock(FLock);
    FReconnectTimeout = Value;
}
Integer TDBMonitorOptions::SendTimeout() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FSendTimeout;
}
void TDBMonitorOptions::SetSendTimeout(Integer Value) {
    std::lock_guard<std::mutex> lock(FLock);
    FSendTimeout = Value;
}

void TDBMonitorOptions::AssignTo(TPersistent* Dest) {
    if (auto* target = dynamic_cast<TDBMonitorOptions*>(Dest)) {
        if (target == this) return;
        std::scoped_lock lock(FLock, target->FLock);
        target->FHost = FHost;
        target->FPort = FPort;
        target->FReconnectTimeout = FReconnectTimeout;
        target->FSendTimeout = FSendTimeout;
        return;
    }
    TPersistent::AssignTo(Dest);
}

namespace {

bool IsStatementEvent(const TDAMonitorEvent& Event) {
    return Event.EventType == metPrepare || Event.EventType == metUnprepare || Event.EventType == metExecute;
}

// Savepoints, errors, custom, destroy and pool messages are reported on every call; the
// other events only before the traced operation.
bool ReportedEachTime(const TDAMonitorEvent& Event) {
    return Event.EventType == metTransactSavepoint || Event.EventType == metMessage ||
           Event.EventType == metObjectDestroyed || Event.EventType == metPool;
}

bool Is(const TDAMonitorEvent& Event, const Char* EntryPoint) { return String(Event.EntryPoint) == EntryPoint; }

String Address(const void* Obj) { return IntToHex(static_cast<Int64>(reinterpret_cast<uintptr_t>(Obj)), 8); }

// The wire carries 32-bit ids; both halves of the address go into one.
Cardinal FoldAddress(const void* Obj) {
    const auto value = static_cast<UInt64>(reinterpret_cast<uintptr_t>(Obj));
    return static_cast<Cardinal>(value ^ (value >> 32));
}

String ComponentName(TObject* Obj) {
    if (auto* component = dynamic_cast<TComponent*>(Obj)) return component->Name();
    return Obj ? Obj->ClassName() : String();
}

String DestroyedObjectName(TObject* Obj) {
    auto* component = dynamic_cast<TComponent*>(Obj);
    if (component && !component->Name().empty()) return component->Name();
    return Obj ? Obj->ClassName() + u" ($" + Address(Obj) + u")" : String();
}

String UserAtServer(TObject* Obj) {
    auto* connection = dynamic_cast<TCustomDAConnection*>(Obj);
    return connection ? connection->Username() + u"@" + connection->Server() : String();
}

bool IsStringType(TFieldType Type) {
    return Type == ftString || Type == ftFixedChar || Type == ftWideString || Type == ftFixedWideChar;
}

bool HasDebugOption(TObject* Obj) {
    if (auto* dataSet = dynamic_cast<TCustomDADataSet*>(Obj)) return dataSet->Debug();
    // A dataset's command answers for its dataset; a stand-alone command for itself.
    if (auto* command = dynamic_cast<TCustomDASQL*>(Obj))
        return command->Debug() || (command->DataSet() && command->DataSet()->Debug());
    return false;
}

}  // namespace

// --- life cycle --------------------------------------------------------------------------------

void TCustomDASQLMonitor::Loaded() {
    TComponent::Loaded();
    ApplyStreamedActive();
}

void TCustomDASQLMonitor::SetActive(bool Value) {
    std::lock_guard<std::recursive_mutex> lock(FStateLock);
    FStreamedActive = Value;
    const TComponent* owner = Owner();
    if (ComponentState().Contains(csReading) || ComponentState().Contains(csLoading) ||
        (owner && owner->ComponentState().Contains(csReading)))
        return;
    ApplyStreamedActive();
}

void TCustomDASQLMonitor::ApplyStreamedActive() {
    std::lock_guard<std::recursive_mutex> lock(FStateLock);
    if (FStreamedActive == FActive) return;
    FActive = FStreamedActive;
    if (FActive)
        StartOutputs(FOptions);
    else
        StopOutputs(FOptions);
}

void TCustomDASQLMonitor::SetOptions(TMonitorOptions Value) {
    std::lock_guard<std::recursive_mutex> lock(FStateLock);
    const TMonitorOptions added = Value - FOptions;
    const TMonitorOptions removed = FOptions - Value;
    FOptions = Value;
    if (!FActive) return;
    StopOutputs(removed);
    StartOutputs(added);
}

void TCustomDASQLMonitor::StartOutputs(TMonitorOptions Outputs) {
    if (Outputs.Contains(moSQLMonitor)) RegisterSQLMonitor();
    if (Outputs.Contains(moDBMonitor)) StartDBMonitor();
}

void TCustomDASQLMonitor::StopOutputs(TMonitorOptions Outputs) {
    if (Outputs.Contains(moSQLMonitor)) UnRegisterSQLMonitor();
    if (Outputs.Contains(moDBMonitor)) StopDBMonitor();
}

void TCustomDASQLMonitor::RegisterSQLMonitor() {
    if (FSMClient || ActiveMonitor(ClassType()) != this) return;
    // The tool is optional: whatever fails here leaves the other outputs working.
    try {
        FCOMInitialized = Succeeded(CoInitialize(nullptr));
        void* client = nullptr;
        const HRESULT result = CoCreateInstance(CLASS_SMClient, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                                ISMClient::IID, &client);
        if (!Succeeded(result) || !client) {
            if (FCOMInitialized) CoUninitialize();
            FCOMInitialized = false;
            return;
        }
        FSMClient = TInterfacePtr<ISMClient>::Adopt(static_cast<ISMClient*>(client));
        String name = ExtractFileName(ParamStr(0));
        if (ComponentState().Contains(csDesigning)) name += u": " + GetCaption();
        FSMClient->RegisterClient(StringToAnsi(name), this,
                                  [this](Word Flags) { FTraceFlags = TDATraceFlags::FromBits(Flags); });
    } catch (...) {
    }
}

void TCustomDASQLMonitor::UnRegisterSQLMonitor() {
    const bool registered = FSMClient != nullptr;
    FSMClient.Reset();
    if (registered && FCOMInitialized) CoUninitialize();
    FCOMInitialized = false;
}

void TCustomDASQLMonitor::StartDBMonitor() {
    TDBMonitor& monitor = GetDBMonitor();
    monitor.SetCaption(GetCaption());
    monitor.SetHost(FDBMonitorOptions->Host());
    monitor.SetPort(FDBMonitorOptions->Port());
    monitor.SetReconnectTimeout(FDBMonitorOptions->ReconnectTimeout());
    monitor.SetSendTimeout(FDBMonitorOptions->SendTimeout());
    // While nothing listens the start-up message would be dropped; a later connection
    // begins with it anyway.
    if (monitor.AcceptsEvents()) monitor.Startup();
    FDBMonitorStarted = true;
}

void TCustomDASQLMonitor::StopDBMonitor() {
    if (!FDBMonitorStarted) return;
    FDBMonitorStarted = false;
    // The finishing message only goes out over a standing connection.
    TDBMonitor& monitor = GetDBMonitor();
    if (monitor.AcceptsEvents()) monitor.Finish();
}

// --- parameters --------------------------------------------------------------------------------

String TCustomDASQLMonitor::GetParamDataType(TParam* Param) {
    String text = FieldTypeName(Param->DataType());
    if (IsStringType(Param->DataType()))
        text += u"[" + IntToStr(static_cast<Integer>(Param->IsNull() ? 0 : Param->AsString().size())) + u"]";
    return text;
}

String TCustomDASQLMonitor::GetParamParamType(TParam* Param) {
    switch (Param->ParamType()) {
        case ptInput: return u"IN";
        case ptOutput: return u"OUT";
        case ptInputOutput: return u"IN/OUT";
        case ptResult: return u"RESULT";
        default: return String();
    }
}

String TCustomDASQLMonitor::GetParamValue(TParam* Param) {
    auto* daParam = dynamic_cast<TDAParam*>(Param);
    if (daParam ? daParam->IsNull() : Param->IsNull()) return u"<NULL>";
    switch (Param->DataType()) {
        case ftDate: return DateToStr(Param->AsDateTime());
        case ftDateTime: return DateTimeToStr(Param->AsDateTime());
        case ftBytes:
        case ftVarBytes: {
            const Integer count = daParam ? static_cast<Integer>(daParam->AsBytes().size()) : VarArrayHighBound(Param->Value(), 1) + 1;
            return u"<BLOB:" + IntToStr(count) + u">";
        }
        case ftBlob:
        case ftMemo:
        case ftOraBlob:
        case ftOraClob:
        case ftWideMemo: {
            const Integer size = daParam ? static_cast<Integer>(daParam->AsBlob().size()) : Param->GetDataSize();
            return u"<BLOB:" + IntToStr(size) + u">";
        }
        case ftCursor: return u"<CURSOR>";
        default: break;
    }
    if (IsStringType(Param->DataType())) return u"'" + Param->AsString() + u"'";
    return Param->AsString();
}

String TCustomDASQLMonitor::GetParams(TParams* Params) {
    TMsgSQLParams unused;
    return GetParams(Params, unused);
}

void TCustomDASQLMonitor::GetMsgParams(TParams* Params, TMsgSQLParams& MsgParams) {
    MsgParams.clear();
    if (!Params) return;
    MsgParams.reserve(std::size_t(Params->Count()));
    for (Integer i = 0; i < Params->Count(); ++i) {
        TParam* param = Params->Items(i);
        MsgParams.push_back({param->Name(), GetParamDataType(param), GetParamParamType(param), GetParamValue(param)});
    }
}

String TCustomDASQLMonitor::GetParams(TParams* Params, TMsgSQLParams& MsgParams) {
    MsgParams.clear();
    if (!Params) return String();
    MsgParams.reserve(std::size_t(Params->Count()));
    String text;
    for (Integer i = 0; i < Params->Count(); ++i) {
        TParam* param = Params->Items(i);
        TMsgSQLParam item{param->Name(), GetParamDataType(param), GetParamParamType(param), GetParamValue(param)};
        String kinds = item.DataType;
        if (!item.ParamType.empty()) kinds += (kinds.empty() ? u"" : u",") + item.ParamType;
        String line = u":" + item.Name + u"(" + kinds + u")";
        if (!item.Value.empty()) line += u"=" + item.Value;
        if (i > 0) text += u" \r\n";
        text += line;
        MsgParams.push_back(std::move(item));
    }
    return TrimRight(text);
}

// --- objects -----------------------------------------------------------------------------------

TComponent* TCustomDASQLMonitor::GetObjectConnection(TObject* Obj) {
    if (auto* transaction = dynamic_cast<TDATransaction*>(Obj)) return transaction->DefaultConnection();
    if (auto* dataSet = dynamic_cast<TCustomDADataSet*>(Obj)) return dataSet->UsedConnection();
    if (auto* command = dynamic_cast<TCustomDASQL*>(Obj)) return command->UsedConnection();
    return nullptr;
}

Integer TCustomDASQLMonitor::GetObjectType(TObject* Obj) {
    if (dynamic_cast<TCustomDAConnection*>(Obj)) return motConnection;
    if (dynamic_cast<TDATransaction*>(Obj)) return motTransaction;
    if (dynamic_cast<TCustomDASQL*>(Obj)) return motSQL;
    if (dynamic_cast<TCustomDADataSet*>(Obj)) return motDataSet;
    if (dynamic_cast<TCRConnectionPool*>(Obj) || dynamic_cast<TCRConnectionPoolManager*>(Obj)) return motPool;
    return motOther;
}

String TCustomDASQLMonitor::ObjectSuffix(TObject* Obj) {
    if (!FOptions.Contains(moHandled) || !Obj) return String();
    String text = u" [" + ComponentName(Obj) + u"$" + Address(Obj);
    if (dynamic_cast<TCustomDADataSet*>(Obj) || dynamic_cast<TCustomDASQL*>(Obj)) {
        TComponent* connection = GetObjectConnection(Obj);
        text += u"; " + ComponentName(connection) + u"$" + Address(connection);
    }
    return text + u"] ";
}

// --- texts -------------------------------------------------------------------------------------

String TCustomDASQLMonitor::EventText(const TDAMonitorEvent& Event, bool ForSQLMonitor) {
    const String suffix = ObjectSuffix(Event.Obj);
    switch (Event.EventType) {
        case metPrepare: return u"SQL Prepare" + suffix + u": " + Event.Text;
        case metUnprepare: return u"SQL Unprepare" + suffix + u": " + Event.Text;
        case metExecute: {
            String text = u"SQL Execute";
            if (ForSQLMonitor) text += u" [" + Event.Caption + u"]";
            return text + suffix + u": " + Event.Text;
        }
        case metConnect: return u"Connect: " + UserAtServer(Event.Obj) + suffix;
        case metDisconnect: return u"Disconnect: " + UserAtServer(Event.Obj) + suffix;
        case metTransactStart: return u"Start: " + UserAtServer(Event.Obj) + suffix;
        case metTransactCommit:
            if (Is(Event, u"TRCommitRetaining")) return u"CommitRetaining: " + suffix;
            return u"Commit: " + UserAtServer(Event.Obj) + suffix;
        case metTransactRollback:
            if (Is(Event, u"TRRollbackRetaining")) return u"RollbackRetaining: " + suffix;
            return u"Rollback: " + UserAtServer(Event.Obj) + suffix;
        case metTransactSavepoint: {
            const Char* head = Is(Event, u"TRRollbackToSavepoint") ? u"Rollback to savepoint "
                               : Is(Event, u"TRReleaseSavepoint")  ? u"Release savepoint "
                                                                   : u"Savepoint ";
            return head + Event.Text + u" " + suffix;
        }
        case metObjectDestroyed: return u"Object destroyed: " + DestroyedObjectName(Event.Obj);
        case metPool: {
            String text = Event.Text;
            if (Event.WithCount)
                if (auto* pool = dynamic_cast<TCRConnectionPool*>(Event.Obj))
                    text += Format(u". Pool has %d connection(s)", {pool->TotalConnectionsCount()});
            return text + suffix;
        }
        default:
            if (Event.Error) return u"Error: " + Event.Error->Message();
            return Event.Text + suffix;
    }
}

String TCustomDASQLMonitor::OnSQLText(const TDAMonitorEvent& Event) {
    switch (Event.EventType) {
        case metPrepare: return u"Prepare: " + Event.Text;
        case metUnprepare: return u"Unprepare: " + Event.Text;
        case metExecute: return Event.Text;
        default: return EventText(Event, false);
    }
}

// --- outputs -----------------------------------------------------------------------------------

void TCustomDASQLMonitor::ShowDebug(TObject* Obj, const String& SQL, const String& Caption, TParams* Params) {
    if (ShowDebugProc) ShowDebugProc(Obj, SQL, Caption, Params);
}

void TCustomDASQLMonitor::ShowDialog(const TDAMonitorEvent& Event) {
    auto* component = dynamic_cast<TComponent*>(Event.Obj);
    const bool designing = component && component->ComponentState().Contains(csDesigning);
    if ((!FOptions.Contains(moCustom) && !designing) || HasDebugOption(Event.Obj))
        ShowDebug(Event.Obj, Event.Text, Event.Caption, Event.Params);
}

void TCustomDASQLMonitor::SendStatement(const String& Text) {
    const AnsiString text = StringToAnsi(Text);
    FSMClient->AddStatement(text.data(), static_cast<Integer>(text.size()));
}

void TCustomDASQLMonitor::SendToSQLMonitor(const TDAMonitorEvent& Event) {
    if (!Event.BeforeEvent && !ReportedEachTime(Event) && Event.EventType != metUnprepare) return;
    try {
        SendStatement(EventText(Event, true));
        if (IsStatementEvent(Event) && FTraceFlags.Contains(tfParams)) {
            const String params = GetParams(Event.Params);
            if (!params.empty()) SendStatement(params);
        }
    } catch (...) {
        // The tool's failures never reach the traced work.
    }
}

void TCustomDASQLMonitor::SendToDBMonitor(const TDAMonitorEvent& Event) {
    TDBMonitor& monitor = GetDBMonitor();
    // Nothing listens and no connect is due: the message would be dropped unsent, so it is
    // not built. A start still takes its id, so the ids stay in step once a monitor listens.
    if (!monitor.AcceptsEvents()) {
        if (Event.Error) return;
        if (Event.EventType == metMessage || Event.EventType == metObjectDestroyed || Event.EventType == metPool) {
            monitor.SkipEventStart();
        } else if (Event.BeforeEvent) {
            const Cardinal id = monitor.SkipEventStart();
            if (Event.MessageID) *Event.MessageID = static_cast<Integer>(id);
        }
        return;
    }
    TMonitorEvent message;
    message.EventType = Event.EventType;
    const bool statement = IsStatementEvent(Event);
    message.Description = EventText(Event, false);
    if (statement) {
        message.SQL = Event.Text;
        // The parameters' text is built only for a description that shows it.
        if (FTraceFlags.Contains(tfParams)) {
            const String params = GetParams(Event.Params, message.Params);
            if (!params.empty()) message.Description += u"\r\n" + params;
        } else {
            GetMsgParams(Event.Params, message.Params);
        }
    } else if (Event.EventType == metConnect || Event.EventType == metDisconnect) {
        if (auto* connection = dynamic_cast<TCustomDAConnection*>(Event.Obj))
            message.SQL = Format(u"Username=%s\r\nServer=%s", {connection->Username(), connection->Server()});
    } else if (Event.EventType == metPool && Event.WithParams) {
        if (auto* pool = dynamic_cast<TCRConnectionPool*>(Event.Obj))
            message.SQL = pool->ConnectionParameters()->AsString();
    }
    if (Event.Error) {
        message.Failed = true;
        message.ErrorText = Event.Error->Message();
    }
    const bool startEvent = Event.BeforeEvent && !Event.Error;
    if (startEvent && Event.Obj) {
        message.ObjectID = FoldAddress(Event.Obj);
        message.ObjectName = ComponentName(Event.Obj);
        message.ObjectType = GetObjectType(Event.Obj);
        message.ObjectTypeName = Event.Obj->ClassName();
        if (Event.EventType != metObjectDestroyed)
            if (TComponent* parent = GetObjectConnection(Event.Obj)) {
                message.ParentID = FoldAddress(parent);
                message.ParentName = parent->Name();
                message.ParentType = GetObjectType(parent);
                message.ParentTypeName = parent->ClassName();
            }
    }
    if (Event.EventType == metExecute && !Event.BeforeEvent)
    {
        if (auto* dataSet = dynamic_cast<TCustomDADataSet*>(Event.Obj)) message.RowsAffected = dataSet->RowsAffected();
        if (auto* command = dynamic_cast<TCustomDASQL*>(Event.Obj)) message.RowsAffected = command->RowsAffected();
    }
    try {
        // The message takes over the event's texts: nothing is copied again.
        if (Event.Error) {
            // Id 0: the client attaches the error to the most recent event, the failed execute.
            monitor.SendEventEnd(std::move(message));
        } else if (Event.EventType == metMessage || Event.EventType == metObjectDestroyed ||
                   Event.EventType == metPool) {
            monitor.SendEvent(std::move(message));
        } else if (Event.BeforeEvent) {
            const Cardinal id = monitor.SendEventStart(std::move(message));
            if (Event.MessageID) *Event.MessageID = static_cast<Integer>(id);
        } else {
            message.EventID = Event.MessageID ? static_cast<Cardinal>(*Event.MessageID) : 0;
            monitor.SendEventEnd(std::move(message));
        }
    } catch (EAbort&) {
    }
}

void TCustomDASQLMonitor::TraceEvent(TDAMonitorEvent& Event) {
    std::lock_guard<std::recursive_mutex> lock(FStateLock);
    ApplyStreamedActive();
    if (!FActive || !FTraceFlags.Contains(Event.Flag)) return;
    if (FOptions.Contains(moDialog) && Event.BeforeEvent && IsStatementEvent(Event)) ShowDialog(Event);
    if (FOptions.Contains(moSQLMonitor) && FSMClient) SendToSQLMonitor(Event);
    if (FOptions.Contains(moDBMonitor)) SendToDBMonitor(Event);
    if (FOnSQL && (Event.BeforeEvent || ReportedEachTime(Event))) {
        String text = OnSQLText(Event);
        if (IsStatementEvent(Event) && FTraceFlags.Contains(tfParams)) {
            const String params = GetParams(Event.Params);
            if (!params.empty()) text += u"\r\n" + params;
        }
        FOnSQL(this, text, Event.Flag);
    }
}
