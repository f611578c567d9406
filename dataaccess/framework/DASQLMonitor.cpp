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

#include <memory>
#include <typeinfo>

// Null until something assigns it. ShowDebug and TraceEvent both test it first, so with no hook
// assigned the dialog output is skipped and the event's text is not made for it.
TShowDebugProc ShowDebugProc;

// --- TDBMonitorOptions -------------------------------------------------------------------------

String TDBMonitorOptions::Host() const {
    // The string is copied while the lock is held, so a reader gets either the old host or the new
    // one, even when another thread sets it at that moment.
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
        // Assigning to itself must stop here: the next line would otherwise lock the same
        // non-recursive mutex twice.
        if (target == this) return;
        // Both locks are taken as one step with deadlock avoidance, so two threads assigning A to
        // B and B to A cannot block each other. The four fields arrive as one consistent set.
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

// The events whose text is SQL and whose Params are reported. The other kinds get one finished
// description and no parameter items.
bool IsStatementEvent(const TDAMonitorEvent& Event) {
    return Event.EventType == metPrepare || Event.EventType == metUnprepare || Event.EventType == metExecute;
}

// Savepoints, errors, custom, destroy and pool messages are reported on every call; the
// other events only before the traced operation.
bool ReportedEachTime(const TDAMonitorEvent& Event) {
    return Event.EventType == metTransactSavepoint || Event.EventType == metMessage ||
           Event.EventType == metObjectDestroyed || Event.EventType == metPool;
}

// Compares the characters, not the pointers, so an entry point matches whichever literal it came
// from.
bool Is(const TDAMonitorEvent& Event, const Char* EntryPoint) { return String(Event.EntryPoint) == EntryPoint; }

String Address(const void* Obj) { return IntToHex(static_cast<Int64>(reinterpret_cast<uintptr_t>(Obj)), 8); }

// The wire carries 32-bit ids; both halves of the address go into one.
Cardinal FoldAddress(const void* Obj) {
    // For example 0x0000000212345678 becomes 0x12345678 xor 0x00000002 = 0x1234567A. An address
    // that fits in 32 bits keeps its value. Two addresses may fold to the same id, so an id is not
    // proof of identity.
    const auto value = static_cast<UInt64>(reinterpret_cast<uintptr_t>(Obj));
    return static_cast<Cardinal>(value ^ (value >> 32));
}

// What the monitor asks of an object's class. A traced event asks it of its object and the
// object's connection and of every parameter, and the casts that answer it cost more than the
// rest of the event's message, so each thread remembers the answers for the last few classes
// it saw.
struct TObjectKind {
    // Null marks a slot not filled yet; it equals no type's address, so KindOf cannot match such a
    // slot.
    const std::type_info* Type = nullptr;
    Integer MonitorType = motOther;
    bool Component = false;
    bool DAParam = false;
};

// GetObjectConnection and SendToDBMonitor cast with static_cast on the strength of this answer, so
// a code must be given only to objects of the class tested for it. motPool stands for two
// unrelated classes and therefore permits no such cast.
Integer MonitorTypeOf(TObject* Obj) {
    if (dynamic_cast<TCustomDAConnection*>(Obj)) return motConnection;
    if (dynamic_cast<TDATransaction*>(Obj)) return motTransaction;
    if (dynamic_cast<TCustomDASQL*>(Obj)) return motSQL;
    if (dynamic_cast<TCustomDADataSet*>(Obj)) return motDataSet;
    if (dynamic_cast<TCRConnectionPool*>(Obj) || dynamic_cast<TCRConnectionPoolManager*>(Obj)) return motPool;
    return motOther;
}

// Obj must not be null, since typeid of a null object throws; callers check first. The reference
// points into this thread's table and holds only until a later call reuses the slot, so read the
// wanted field at once.
const TObjectKind& KindOf(TObject* Obj) {
    constexpr std::size_t remembered = 4;
    thread_local TObjectKind kinds[remembered];
    thread_local std::size_t next = 0;
    const std::type_info* type = &typeid(*Obj);
    for (const TObjectKind& kind : kinds)
        if (kind.Type == type) return kind;
    TObjectKind& kind = kinds[next];
    // Slots are reused in turn: with four classes remembered, a fifth replaces the first one
    // stored, whether or not that one was used recently.
    next = (next + 1) % remembered;
    kind.Type = type;
    kind.MonitorType = MonitorTypeOf(Obj);
    kind.Component = dynamic_cast<TComponent*>(Obj) != nullptr;
    kind.DAParam = dynamic_cast<TDAParam*>(Obj) != nullptr;
    return kind;
}

// A null object gives an empty text. A component gives its Name, which may be empty too, and any
// other object gives its class name.
String ComponentName(TObject* Obj) {
    if (!Obj) return String();
    if (KindOf(Obj).Component) return static_cast<TComponent*>(Obj)->Name();
    return Obj->ClassName();
}

// A named component is shown by its name. Anything else is shown by class and address, as in
// TSomeClass ($00401000), because the class alone would not tell two such objects apart. Null
// gives an empty text.
String DestroyedObjectName(TObject* Obj) {
    auto* component = dynamic_cast<TComponent*>(Obj);
    if (component && !component->Name().empty()) return component->Name();
    return Obj ? Obj->ClassName() + u" ($" + Address(Obj) + u")" : String();
}

// Only a connection has a user and a server to show; for any other object, or null, this part of
// the event's text stays blank.
String UserAtServer(TObject* Obj) {
    auto* connection = dynamic_cast<TCustomDAConnection*>(Obj);
    return connection ? connection->Username() + u"@" + connection->Server() : String();
}

bool IsStringType(TFieldType Type) {
    return Type == ftString || Type == ftFixedChar || Type == ftWideString || Type == ftFixedWideChar;
}

// TakeParamValue, TakeParamNullAndSize and ParamValueText all go by this list. A type added here
// no longer has its value captured, so ParamValueText shows it by size, or by a fixed word as for
// a cursor.
bool IsValueless(TFieldType Type) {
    switch (Type) {
        case ftBytes:
        case ftVarBytes:
        case ftBlob:
        case ftMemo:
        case ftOraBlob:
        case ftOraClob:
        case ftWideMemo:
        case ftCursor: return true;
        default: return false;
    }
}

bool IsBytesType(TFieldType Type) { return Type == ftBytes || Type == ftVarBytes; }

// A parameter's value as the parameter's own text conversions see it.
bool VariantIsNull(const Variant& Value) { return VarIsClear(Value) || VarIsNull(Value); }
String VariantText(const Variant& Value) { return VariantIsNull(Value) ? String() : VarToStr(Value); }
// A clear or null value becomes 0.0 instead of reaching the conversion. ParamValueText has by then
// handled parameters that read as null, so this covers one that reads as not null while its
// variant holds nothing.
TDateTime VariantDateTime(const Variant& Value) { return VariantIsNull(Value) ? 0.0 : VarToDateTime(Value); }

// What the base's texts of one parameter read of it.
struct TMonitorParamCapture {
    TFieldType DataType = ftUnknown;
    Variant Value;
    // The parameter reads as null.
    bool Null = false;
    // The bytes of a byte-array or large-object value.
    Integer Size = 0;
};

// The type and the value, where a text reads the value (a large or byte-array value is shown by
// its size alone, and is not copied).
void TakeParamValue(TParam* Param, TMonitorParamCapture& Capture) {
    // The type comes first because the next line decides by it. TakeParamNullAndSize also reads it
    // from the capture, so it has to run after this function.
    Capture.DataType = Param->DataType();
    if (!IsValueless(Capture.DataType)) Capture.Value = Param->Value();
}

// Param as one of the framework's parameters, or nil.
TDAParam* AsDAParam(TParam* Param) { return KindOf(Param).DAParam ? static_cast<TDAParam*>(Param) : nullptr; }

void TakeParamNullAndSize(TParam* Param, TMonitorParamCapture& Capture) {
    TDAParam* daParam = AsDAParam(Param);
    Capture.Null = daParam ? daParam->IsNull() : Param->IsNull();
    if (Capture.Null) return;
    // A variant array's size comes from its upper bound: bounds 0 to 9 give 9 + 1 = 10 bytes. A
    // null parameter has returned already, so neither branch asks for the size of a missing value.
    if (IsBytesType(Capture.DataType))
        Capture.Size = daParam ? static_cast<Integer>(daParam->AsBytes().size()) : VarArrayHighBound(Param->Value(), 1) + 1;
    else if (IsValueless(Capture.DataType) && Capture.DataType != ftCursor)
        Capture.Size = daParam ? static_cast<Integer>(daParam->AsBlob().size()) : Param->GetDataSize();
}

String ParamDataTypeText(const TMonitorParamCapture& Capture) {
    String text = FieldTypeName(Capture.DataType);
    // The length is that of the current value, not a declared maximum: the value Smith adds [5],
    // and a null string adds [0].
    if (IsStringType(Capture.DataType))
        text += u"[" + IntToStr(static_cast<Integer>(VariantText(Capture.Value).size())) + u"]";
    return text;
}

// An unlisted direction gives an empty text, and ParamsText then leaves out the comma in front of
// it as well.
String ParamTypeText(TParamType Type) {
    switch (Type) {
        case ptInput: return u"IN";
        case ptOutput: return u"OUT";
        case ptInputOutput: return u"IN/OUT";
        case ptResult: return u"RESULT";
        default: return String();
    }
}

String ParamValueText(const TMonitorParamCapture& Capture) {
    // The order of the tests matters. Null wins over every type, so a null cursor reads <NULL>.
    // The cursor test must precede the valueless one, which also covers ftCursor and would show it
    // as <BLOB:0>.
    if (Capture.Null) return u"<NULL>";
    if (Capture.DataType == ftCursor) return u"<CURSOR>";
    if (IsValueless(Capture.DataType)) return u"<BLOB:" + IntToStr(Capture.Size) + u">";
    if (Capture.DataType == ftDate) return DateToStr(VariantDateTime(Capture.Value));
    if (Capture.DataType == ftDateTime) return DateTimeToStr(VariantDateTime(Capture.Value));
    if (IsStringType(Capture.DataType)) return u"'" + VariantText(Capture.Value) + u"'";
    return VariantText(Capture.Value);
}

// Meant for statement events only: any type other than prepare and unprepare falls into the
// execute case.
const Char* StatementHead(TDAMonitorEventType Type) {
    switch (Type) {
        case metPrepare: return u"SQL Prepare";
        case metUnprepare: return u"SQL Unprepare";
        default: return u"SQL Execute";
    }
}

// What a traced event's external-monitor messages are made of: the traced thread takes the
// pieces as they stand, the parameters' items made by the monitor's own text operations, and
// the sender thread joins the texts from them (Make).
struct TTracedParts {
    // Statement events: the description is the head, the handle suffix, ": " and the SQL, then
    // the parameter lines when ParamsInDescription. Other events: Description as made.
    const Char* StatementHead = nullptr;
    String Suffix;
    String Description;
    bool ParamsInDescription = false;
    String SQL;
    TMsgSQLParams Params;

    // Called once: the items move to the message.
    void Make(String& description, TMsgSQLParams& items) {
        // Moved first, because the parameter lines below are built from items. The message gets
        // its items even when ParamsInDescription is false; that flag affects only the
        // description.
        items = std::move(Params);
        // A null head marks an event that is not a statement. Its description was finished on the
        // traced thread and is passed on unchanged.
        if (!StatementHead) {
            description = Description;
            return;
        }
        description = StatementHead + Suffix + u": " + SQL;
        if (ParamsInDescription) {
            // ParamsText is static and reads nothing but the items, so the sender thread can call
            // it without touching the monitor component, which may have been freed since the event
            // was traced.
            const String params = TCustomDASQLMonitor::ParamsText(items);
            if (!params.empty()) description += u"\r\n" + params;
        }
    }
};

// Gives back value's memory at once.
template <typename T>
void FreeNow(T& value) {
    // Clearing a container may keep its capacity. Swapping with a fresh temporary hands the
    // storage to that temporary, which frees it at the end of the statement.
    T().swap(value);
}

// Start message filled in two stages: the traced thread sets Parts, the ids and the class
// references, then Complete derives the texts from them. Keeping classes rather than objects lets
// the type names be asked for late, when the object itself may be gone.
class TTracedStartMessage : public TEventStartMessage {
public:
    TTracedParts Parts;
    TClass ObjectClass = nullptr;
    TClass ParentClass = nullptr;

    void Complete() override {
        Parts.Make(Description, Params);
        SQL = Parts.SQL;
        if (ObjectClass) ObjectTypeName = ObjectClass->ClassName();
        if (ParentClass) ParentTypeName = ParentClass->ClassName();
    }
    // Drops the joined texts as soon as they are no longer needed, even if something still holds
    // the shared message.
    void Sent() override {
        FreeNow(Description);
        FreeNow(Params);
        FreeNow(SQL);
        FreeNow(ObjectTypeName);
        FreeNow(ParentTypeName);
    }
};

// Complete fills only Description and Params here; the separate SQL text and the type names belong
// to the start message.
class TTracedEndMessage : public TEventEndMessage {
public:
    TTracedParts Parts;

    void Complete() override { Parts.Make(Description, Params); }
    void Sent() override {
        FreeNow(Description);
        FreeNow(Params);
    }
};

// The answer for a null object, or for one that is neither a dataset nor a command, is false.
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
    // SetActive merely stores a value that arrives during streaming. Here it takes effect, once
    // the other streamed properties have been read.
    ApplyStreamedActive();
}

void TCustomDASQLMonitor::SetActive(bool Value) {
    // The lock is recursive because ApplyStreamedActive, called below, takes it again on the same
    // thread.
    std::lock_guard<std::recursive_mutex> lock(FStateLock);
    FStreamedActive = Value;
    const TComponent* owner = Owner();
    // While this component or its owner is still being read, Options and the monitor settings may
    // not have arrived, so starting the outputs now could use the wrong ones. The stored value is
    // applied later by Loaded or by the next TraceEvent.
    if (ComponentState().Contains(csReading) || ComponentState().Contains(csLoading) ||
        (owner && owner->ComponentState().Contains(csReading)))
        return;
    ApplyStreamedActive();
}

void TCustomDASQLMonitor::ApplyStreamedActive() {
    std::lock_guard<std::recursive_mutex> lock(FStateLock);
    // Makes repeated calls harmless: TraceEvent calls this for each event, and the outputs start
    // or stop only when the wanted state differs from the current one.
    if (FStreamedActive == FActive) return;
    FActive = FStreamedActive;
    if (FActive)
        StartOutputs(FOptions);
    else
        StopOutputs(FOptions);
}

void TCustomDASQLMonitor::SetOptions(TMonitorOptions Value) {
    std::lock_guard<std::recursive_mutex> lock(FStateLock);
    // Both differences need the old set, so they are taken before FOptions changes. Going from
    // {moDialog, moDBMonitor} to {moDBMonitor, moSQLMonitor} adds moSQLMonitor and removes
    // moDialog; moDBMonitor is in neither set and keeps running undisturbed.
    const TMonitorOptions added = Value - FOptions;
    const TMonitorOptions removed = FOptions - Value;
    FOptions = Value;
    if (!FActive) return;
    StopOutputs(removed);
    StartOutputs(added);
}

// Just these two outputs hold something that must be started and stopped. The other options, such
// as moDialog, are simply tested when an event is traced.
void TCustomDASQLMonitor::StartOutputs(TMonitorOptions Outputs) {
    if (Outputs.Contains(moSQLMonitor)) RegisterSQLMonitor();
    if (Outputs.Contains(moDBMonitor)) StartDBMonitor();
}

void TCustomDASQLMonitor::StopOutputs(TMonitorOptions Outputs) {
    if (Outputs.Contains(moSQLMonitor)) UnRegisterSQLMonitor();
    if (Outputs.Contains(moDBMonitor)) StopDBMonitor();
}

void TCustomDASQLMonitor::RegisterSQLMonitor() {
    // An existing client is kept, which makes a second call a no-op. Of several monitors, only the
    // one ActiveMonitor names for this class registers with the tool.
    if (FSMClient || ActiveMonitor(ClassType()) != this) return;
    // The tool is optional: whatever fails here leaves the other outputs working.
    try {
        // Each successful CoInitialize, including one that finds COM already initialized on the
        // thread, needs a matching CoUninitialize; a failed one must have none. The flag records
        // which case applies.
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
        // At design time the program name would be that of the development environment, so the
        // caption is added to tell the monitored project apart.
        if (ComponentState().Contains(csDesigning)) name += u": " + GetCaption();
        // The callback replaces FTraceFlags as a whole. TraceEvent tests those flags ahead of
        // every output, so a choice made in the tool also affects the dialog, the external monitor
        // and OnSQL.
        FSMClient->RegisterClient(StringToAnsi(name), this,
                                  [this](Word Flags) { FTraceFlags = TDATraceFlags::FromBits(Flags); });
    } catch (...) {
    }
}

void TCustomDASQLMonitor::UnRegisterSQLMonitor() {
    // Must be read before Reset empties the pointer. The interface is then released before
    // CoUninitialize, since COM has to be up while its objects are released.
    const bool registered = FSMClient != nullptr;
    FSMClient.Reset();
    if (registered && FCOMInitialized) CoUninitialize();
    FCOMInitialized = false;
}

// The caption, address and timeouts are handed over before Startup, so the start-up message
// already goes out under the current settings.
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
    // Set even when nothing listens yet: a connection may come up later, and StopDBMonitor sends
    // the finishing message only if this flag is set.
    FDBMonitorStarted = true;
}

void TCustomDASQLMonitor::StopDBMonitor() {
    // Together with clearing the flag on the next line, this limits each start to one finishing
    // message at most.
    if (!FDBMonitorStarted) return;
    FDBMonitorStarted = false;
    // The finishing message only goes out over a standing connection.
    TDBMonitor& monitor = GetDBMonitor();
    if (monitor.AcceptsEvents()) monitor.Finish();
}

// --- parameters --------------------------------------------------------------------------------

String TCustomDASQLMonitor::GetParamDataType(TParam* Param) {
    TMonitorParamCapture capture;
    TakeParamValue(Param, capture);
    return ParamDataTypeText(capture);
}

String TCustomDASQLMonitor::GetParamParamType(TParam* Param) { return ParamTypeText(Param->ParamType()); }

String TCustomDASQLMonitor::GetParamValue(TParam* Param) {
    TMonitorParamCapture capture;
    TakeParamValue(Param, capture);
    // Needs the data type that TakeParamValue has just stored, so these two calls cannot be
    // swapped.
    TakeParamNullAndSize(Param, capture);
    return ParamValueText(capture);
}

String TCustomDASQLMonitor::GetParams(TParams* Params) {
    TMsgSQLParams unused;
    return GetParams(Params, unused);
}

// Each item is built through GetParamDataType, GetParamParamType and GetParamValue, so a change to
// one of them shows in every text made from the items. Old items are dropped first, and null
// Params leaves the list empty.
void TCustomDASQLMonitor::GetMsgParams(TParams* Params, TMsgSQLParams& MsgParams) {
    MsgParams.clear();
    if (!Params) return;
    MsgParams.reserve(std::size_t(Params->Count()));
    for (Integer i = 0; i < Params->Count(); ++i) {
        TParam* param = Params->Items(i);
        MsgParams.push_back({param->Name(), GetParamDataType(param), GetParamParamType(param), GetParamValue(param)});
    }
}

// Two items give, for example, :ID(Integer,IN)=5 followed by a blank, a line break and
// :NAME(String[5],IN)='Smith'. It must stay independent of any monitor instance, because messages
// are completed on the sender thread.
String TCustomDASQLMonitor::ParamsText(const TMsgSQLParams& Items) {
    String text;
    for (std::size_t i = 0; i < Items.size(); ++i) {
        const TMsgSQLParam& item = Items[i];
        String kinds = item.DataType;
        // The comma appears only between two non-empty parts: type and direction give
        // (Integer,IN), a direction alone gives (IN).
        if (!item.ParamType.empty()) kinds += (kinds.empty() ? u"" : u",") + item.ParamType;
        String line = u":" + item.Name + u"(" + kinds + u")";
        // An empty value text drops the equals sign too. An empty string parameter still shows
        // one, since its value text is a pair of quotes.
        if (!item.Value.empty()) line += u"=" + item.Value;
        if (i > 0) text += u" \r\n";
        text += line;
    }
    // Separators go before an item, never after the last, so this trims only blanks that end the
    // last item's own text.
    return TrimRight(text);
}

String TCustomDASQLMonitor::GetParams(TParams* Params, TMsgSQLParams& MsgParams) {
    GetMsgParams(Params, MsgParams);
    return ParamsText(MsgParams);
}

// --- objects -----------------------------------------------------------------------------------

TComponent* TCustomDASQLMonitor::GetObjectConnection(TObject* Obj) {
    if (!Obj) return nullptr;
    // The casts below are unchecked and rely on MonitorTypeOf having tested the same class.
    // Connections, pools and all other objects have no parent here and give null.
    switch (KindOf(Obj).MonitorType) {
        case motTransaction: return static_cast<TDATransaction*>(Obj)->DefaultConnection();
        case motDataSet: return static_cast<TCustomDADataSet*>(Obj)->UsedConnection();
        case motSQL: return static_cast<TCustomDASQL*>(Obj)->UsedConnection();
        default: return nullptr;
    }
}

// KindOf cannot take a null object, so null is answered here as motOther.
Integer TCustomDASQLMonitor::GetObjectType(TObject* Obj) { return Obj ? KindOf(Obj).MonitorType : motOther; }

String TCustomDASQLMonitor::ObjectSuffix(TObject* Obj) {
    if (!FOptions.Contains(moHandled) || !Obj) return String();
    // With moHandled on, a dataset gives a text such as [Query1$00402000; Conn1$00401000] with a
    // blank on either side. If it has no connection, the second part reads $00000000 after an
    // empty name.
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
            // Only the tool's text names the caption; the external monitor and OnSQL get the same
            // line without it.
            if (ForSQLMonitor) text += u" [" + Event.Caption + u"]";
            return text + suffix + u": " + Event.Text;
        }
        case metConnect: return u"Connect: " + UserAtServer(Event.Obj) + suffix;
        case metDisconnect: return u"Disconnect: " + UserAtServer(Event.Obj) + suffix;
        case metTransactStart: return u"Start: " + UserAtServer(Event.Obj) + suffix;
        case metTransactCommit:
            // Retaining and plain commits share one event type, so the entry point's name is what
            // tells them apart. Rollbacks below work the same way.
            if (Is(Event, u"TRCommitRetaining")) return u"CommitRetaining: " + suffix;
            return u"Commit: " + UserAtServer(Event.Obj) + suffix;
        case metTransactRollback:
            if (Is(Event, u"TRRollbackRetaining")) return u"RollbackRetaining: " + suffix;
            return u"Rollback: " + UserAtServer(Event.Obj) + suffix;
        case metTransactSavepoint: {
            // An entry point that is neither of the two named ones is reported as setting a
            // savepoint.
            const Char* head = Is(Event, u"TRRollbackToSavepoint") ? u"Rollback to savepoint "
                               : Is(Event, u"TRReleaseSavepoint")  ? u"Release savepoint "
                                                                   : u"Savepoint ";
            return head + Event.Text + u" " + suffix;
        }
        case metObjectDestroyed: return u"Object destroyed: " + DestroyedObjectName(Event.Obj);
        case metPool: {
            String text = Event.Text;
            // The count is read from the pool when the text is made. An event whose object is the
            // pool manager, or no pool at all, adds nothing.
            if (Event.WithCount)
                if (auto* pool = dynamic_cast<TCRConnectionPool*>(Event.Obj))
                    text += Format(u". Pool has %d connection(s)", {pool->TotalConnectionsCount()});
            return text + suffix;
        }
        default:
            // For the remaining event types an error takes over the whole line: neither Event.Text
            // nor the suffix is shown.
            if (Event.Error) return u"Error: " + Event.Error->Message();
            return Event.Text + suffix;
    }
}

// OnSQL receives an executed statement as bare SQL and the other two statement events with a short
// head. None of the three gets the object suffix; every other event reads as it does in the
// external monitor.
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
    // Without moCustom, and outside the designer, every statement is shown. With moCustom, or for
    // a component being designed, only objects whose Debug option is set open the window.
    if ((!FOptions.Contains(moCustom) && !designing) || HasDebugOption(Event.Obj))
        ShowDebug(Event.Obj, Event.Text, Event.Caption, Event.Params);
}

// Requires FSMClient to be set, which TraceEvent checks before it takes this path.
void TCustomDASQLMonitor::SendStatement(const String& Text) {
    const AnsiString text = StringToAnsi(Text);
    FSMClient->AddStatement(text.data(), static_cast<Integer>(text.size()));
}

void TCustomDASQLMonitor::SendToSQLMonitor(const TDAMonitorEvent& Event) {
    // An operation is traced before and after it runs, and the tool normally hears of it once,
    // before. The call after it passes only for unprepare and for the kinds reported each time.
    if (!Event.BeforeEvent && !ReportedEachTime(Event) && Event.EventType != metUnprepare) return;
    try {
        SendStatement(EventText(Event, true));
        if (IsStatementEvent(Event) && FTraceFlags.Contains(tfParams)) {
            // Parameters go to the tool as a second statement, sent only if there are any.
            const String params = GetParams(Event.Params);
            if (!params.empty()) SendStatement(params);
        }
    } catch (...) {
        // The tool's failures never reach the traced work.
    }
}

void TCustomDASQLMonitor::SendToDBMonitor(TDAMonitorEvent& Event, TMsgSQLParams* Items) {
    TDBMonitor& monitor = GetDBMonitor();
    // Nothing listens and no connect is due: the message would be dropped unsent, so it is
    // not built. A start still takes its id, so the ids stay in step once a monitor listens.
    if (!monitor.AcceptsEvents()) {
        // The id rules here mirror the queueing branches at the end of this method and must change
        // with them: an error takes no id, a self-contained event takes one, and otherwise only
        // the call before the operation does.
        if (Event.Error) return;
        if (Event.EventType == metMessage || Event.EventType == metObjectDestroyed || Event.EventType == metPool) {
            monitor.SkipEventStart();
        } else if (Event.BeforeEvent) {
            const Cardinal id = monitor.SkipEventStart();
            if (Event.MessageID) *Event.MessageID = static_cast<Integer>(id);
        }
        return;
    }
    // The traced thread takes the pieces of the messages as they stand (the event's text taken
    // over, the parameters' items, ids and class references); the sender thread joins the texts.
    // The items come from the same operations as OnSQL's lines, so a monitor that hides a value
    // there hides it here too.
    Event.ResolveText();
    TTracedParts parts;
    if (IsStatementEvent(Event)) {
        parts.StatementHead = StatementHead(Event.EventType);
        // Made now because it reads the object's name and connection, and the object may be gone
        // when the sender thread joins the texts.
        parts.Suffix = ObjectSuffix(Event.Obj);
        // Empties the event's text for good, so nothing after this point may read Event.Text.
        parts.SQL = std::move(Event.Text);
        parts.ParamsInDescription = FTraceFlags.Contains(tfParams);
        // Items already built for OnSQL are taken over, which spares a second round of parameter
        // reads for the same event.
        if (Items)
            parts.Params = std::move(*Items);
        else
            GetMsgParams(Event.Params, parts.Params);
    } else {
        parts.Description = EventText(Event, false);
        if (Event.EventType == metConnect || Event.EventType == metDisconnect) {
            if (auto* connection = dynamic_cast<TCustomDAConnection*>(Event.Obj))
                parts.SQL = Format(u"Username=%s\r\nServer=%s", {connection->Username(), connection->Server()});
        } else if (Event.EventType == metPool && Event.WithParams) {
            if (auto* pool = dynamic_cast<TCRConnectionPool*>(Event.Obj))
                parts.SQL = pool->ConnectionParameters()->AsString();
        }
    }
    auto end = [&] {
        auto message = std::make_shared<TTracedEndMessage>();
        message->EventType = Event.EventType;
        if (Event.Error) {
            message->Failed = true;
            message->ErrorText = Event.Error->Message();
        }
        // The number of affected rows exists only once the statement has run, so an end message
        // made before that leaves it unset.
        if (Event.EventType == metExecute && !Event.BeforeEvent && Event.Obj) {
            const Integer type = KindOf(Event.Obj).MonitorType;
            if (type == motDataSet) message->RowsAffected = static_cast<TCustomDADataSet*>(Event.Obj)->RowsAffected();
            if (type == motSQL) message->RowsAffected = static_cast<TCustomDASQL*>(Event.Obj)->RowsAffected();
        }
        return message;
    };
    auto start = [&] {
        auto message = std::make_shared<TTracedStartMessage>();
        message->EventType = Event.EventType;
        if (TObject* obj = Event.Obj) {
            message->ObjectID = FoldAddress(obj);
            message->ObjectName = ComponentName(obj);
            message->ObjectType = GetObjectType(obj);
            message->ObjectClass = obj->ClassType();
            // An object being destroyed is not asked for its connection, since the parts that
            // would answer may already be torn down.
            if (Event.EventType != metObjectDestroyed)
                if (TComponent* parent = GetObjectConnection(obj)) {
                    message->ParentID = FoldAddress(parent);
                    message->ParentName = parent->Name();
                    message->ParentType = GetObjectType(parent);
                    message->ParentClass = parent->ClassType();
                }
        }
        return message;
    };
    // Only EAbort, the silent exception, ends here; any other exception passes on to the caller of
    // TraceEvent.
    try {
        if (Event.Error) {
            // Id 0: the client attaches the error to the most recent event, the failed execute.
            auto message = end();
            message->Parts = std::move(parts);
            monitor.QueueEventEnd(std::move(message), 0);
        } else if (Event.EventType == metMessage || Event.EventType == metObjectDestroyed ||
                   Event.EventType == metPool) {
            // Not a statement: the texts are made, and there are no parameters.
            auto first = start();
            // Copied, not moved, because the end message below needs the same texts. The head
            // stays null, so Make uses the description as it is.
            first->Parts.Description = parts.Description;
            first->Parts.SQL = parts.SQL;
            const Cardinal id = monitor.QueueEventStart(std::move(first));
            auto last = end();
            last->Parts = std::move(parts);
            monitor.QueueEventEnd(std::move(last), id);
        } else if (Event.BeforeEvent) {
            auto message = start();
            message->Parts = std::move(parts);
            const Cardinal id = monitor.QueueEventStart(std::move(message));
            // Handing the id back through MessageID lets the call after the operation name the
            // start message it completes.
            if (Event.MessageID) *Event.MessageID = static_cast<Integer>(id);
        } else {
            auto message = end();
            message->Parts = std::move(parts);
            monitor.QueueEventEnd(std::move(message), Event.MessageID ? static_cast<Cardinal>(*Event.MessageID) : 0);
        }
    } catch (EAbort&) {
    }
}

// The outputs below make the text themselves, each when it is about to show it.
bool TCustomDASQLMonitor::UsesEventText(const TDAMonitorEvent&) { return false; }

// Runs entirely under the state lock, so events from several threads go out one at a time and no
// output is stopped halfway through an event. The lock being recursive, an OnSQL handler may
// change Active or cause another event on the same thread.
void TCustomDASQLMonitor::TraceEvent(TDAMonitorEvent& Event) {
    std::lock_guard<std::recursive_mutex> lock(FStateLock);
    // Picks up an Active value that was stored during streaming and not yet applied.
    ApplyStreamedActive();
    if (!FActive || !FTraceFlags.Contains(Event.Flag)) return;
    // Without a debug window hook the dialog output has nothing to show. Each output that
    // shows the text makes it, should an output have started listening since Dispatch asked.
    if (FOptions.Contains(moDialog) && ShowDebugProc && Event.BeforeEvent && IsStatementEvent(Event)) {
        Event.ResolveText();
        ShowDialog(Event);
    }
    if (FOptions.Contains(moSQLMonitor) && FSMClient) {
        Event.ResolveText();
        SendToSQLMonitor(Event);
    }
    // OnSQL's text is made first: the external monitor's messages take over the event's text.
    const bool onSQL = FOnSQL && (Event.BeforeEvent || ReportedEachTime(Event));
    String text;
    TMsgSQLParams items;
    // Tells an empty parameter list that was really built from one never made; only in the latter
    // case does SendToDBMonitor build its own.
    bool itemsMade = false;
    if (onSQL) {
        Event.ResolveText();
        text = OnSQLText(Event);
        if (IsStatementEvent(Event) && FTraceFlags.Contains(tfParams)) {
            const String params = GetParams(Event.Params, items);
            itemsMade = true;
            if (!params.empty()) text += u"\r\n" + params;
        }
    }
    if (FOptions.Contains(moDBMonitor)) SendToDBMonitor(Event, itemsMade ? &items : nullptr);
    // Uses the local text, as Event.Text may have been moved away by the call above.
    if (onSQL) FOnSQL(this, text, Event.Flag);
}
