#pragma once
// SQL monitor: the class-level entry points through which connections, transactions and pools
// report what they do. Each entry point finds the active instance of the monitor class it is
// called with and does nothing when there is none; a driver's monitor class makes its first
// instance the active one.

#include "dataaccess/framework/DASQLMonitor.h"
#include "dataaccess/framework/DBMonitorMessages.h"
#include "platform/db/DB.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/Interfaces.h"

#include <functional>
#include <memory>
#include <mutex>

class EDAError;

class TCustomDAConnection;
class TDATransaction;

enum TDATraceFlag {
    tfQPrepare,
    tfQExecute,
    tfQFetch,
    tfError,
    tfStmt,
    tfConnect,
    tfTransact,
    tfBlob,
    tfService,
    tfMisc,
    tfParams,
    tfObjDestroy,
    tfPool
};
using TDATraceFlags = TSet<TDATraceFlag, 16>;

// The event numbers the external monitor knows (metConnect ... metMessage come with its
// messages); the transaction events under the names the entry points use.
using TDAMonitorEventType = Integer;
inline constexpr TDAMonitorEventType metTransactStart = metTransactionStart;
inline constexpr TDAMonitorEventType metTransactCommit = metCommit;
inline constexpr TDAMonitorEventType metTransactRollback = metRollback;
inline constexpr TDAMonitorEventType metTransactSavepoint = metSavepoint;

enum TMonitorOption { moDialog, moSQLMonitor, moDBMonitor, moCustom, moHandled };
using TMonitorOptions = TSet<TMonitorOption, 8>;

using TOnSQLEvent = std::function<void(TObject* Sender, const String& Text, TDATraceFlag Flag)>;

// One event handed to the active monitor instance.
struct TDAMonitorEvent {
    TDATraceFlag Flag = tfMisc;
    TDAMonitorEventType EventType = metMessage;
    // The entry point's name ("DBConnect", "TRCommitRetaining", ...).
    const Char* EntryPoint = u"";
    TObject* Obj = nullptr;
    // Savepoint name, message text, statement text.
    String Text;
    // A statement's text may be left to be made here: the active monitor makes it (ResolveText)
    // only when one of its outputs shows it, so a trace that reaches nobody does not build the
    // final SQL.
    std::function<String()> TextSource;
    // Makes Text from TextSource, once.
    void ResolveText() {
        if (!TextSource) return;
        Text = TextSource();
        TextSource = nullptr;
    }
    bool BeforeEvent = true;
    // The caller's event id: a before-event stores the new id, the after-event reads it.
    Integer* MessageID = nullptr;
    EDAError* Error = nullptr;
    bool WithCount = false;
    bool WithParams = false;
    // Statement events: the statement's parameters and the caption of the operation.
    TParams* Params = nullptr;
    String Caption;
};

class TCustomDASQLMonitor : public TComponent {
    QV_CLASS(TCustomDASQLMonitor, TComponent)

    static constexpr Word DefaultTraceFlags = 1643;  // prepare, execute, error, connect, transact, misc, params
    static constexpr Byte DefaultOptions = 15;       // dialog, SQL monitor, DB monitor, custom

    // Created inactive with the streamed Active on. One read with its owner's form activates
    // when loading completes; one created in code at its first trace (or when Active is
    // written), so its outputs start only once something is traced.
    explicit TCustomDASQLMonitor(TComponent* Owner);
    ~TCustomDASQLMonitor() override;
    // Leaves the table of active monitors before any destructor runs, and waits for the
    // traces running in this instance (on other threads) to end.
    void BeforeDestruction() override;
    void Loaded() override;

    // The active instance of MonitorClass, or nil.
    static TCustomDASQLMonitor* ActiveMonitor(TClass MonitorClass);
    static bool HasMonitor(TClass MonitorClass) { return ActiveMonitor(MonitorClass) != nullptr; }

    static void DBConnect(TClass MonitorClass, TCustomDAConnection* Connection, Integer& MessageID, bool BeforeEvent);
    static void DBDisconnect(TClass MonitorClass, TCustomDAConnection* Connection, Integer& MessageID,
                             bool BeforeEvent);
    static void TRStart(TClass MonitorClass, TObject* Obj, Integer& MessageID, bool BeforeEvent);
    static void TRCommit(TClass MonitorClass, TObject* Obj, Integer& MessageID, bool BeforeEvent);
    static void TRRollback(TClass MonitorClass, TObject* Obj, Integer& MessageID, bool BeforeEvent);
    static void TRCommitRetaining(TClass MonitorClass, TObject* Obj, Integer& MessageID, bool BeforeEvent);
    static void TRRollbackRetaining(TClass MonitorClass, TObject* Obj, Integer& MessageID, bool BeforeEvent);
    static void TRSavepoint(TClass MonitorClass, TObject* Obj, const String& Savepoint, bool BeforeEvent,
                            Integer& MessageID);
    static void TRRollbackToSavepoint(TClass MonitorClass, TObject* Obj, const String& Savepoint, bool BeforeEvent,
                                      Integer& MessageID);
    static void TRReleaseSavepoint(TClass MonitorClass, TObject* Obj, const String& Savepoint, bool BeforeEvent,
                                   Integer& MessageID);
    static void DBError(TClass MonitorClass, EDAError& E);
    // Statement events of commands and datasets: the text is the SQL as sent.
    static void SQLPrepare(TClass MonitorClass, TObject* Obj, const String& SQL, TParams* Params, Integer& MessageID,
                           bool BeforeEvent);
    static void SQLUnprepare(TClass MonitorClass, TObject* Obj, const String& SQL, TParams* Params,
                             Integer& MessageID, bool BeforeEvent);
    static void SQLExecute(TClass MonitorClass, TObject* Obj, const String& SQL, TParams* Params,
                           const String& Caption, Integer& MessageID, bool BeforeEvent);
    // The same three events with the statement's text made only when an output takes it.
    using TSQLTextSource = std::function<String()>;
    static void SQLPrepare(TClass MonitorClass, TObject* Obj, const TSQLTextSource& SQL, TParams* Params,
                           Integer& MessageID, bool BeforeEvent);
    static void SQLUnprepare(TClass MonitorClass, TObject* Obj, const TSQLTextSource& SQL, TParams* Params,
                             Integer& MessageID, bool BeforeEvent);
    static void SQLExecute(TClass MonitorClass, TObject* Obj, const TSQLTextSource& SQL, TParams* Params,
                           const String& Caption, Integer& MessageID, bool BeforeEvent);
    static void CustomMessage(TClass MonitorClass, TObject* Obj, const String& Msg);
    static void ObjectDestroyed(TClass MonitorClass, TObject* Obj);
    static void PoolMessage(TClass MonitorClass, TObject* Pool, const String& Msg, bool WithCount, bool WithParams);
    // Calls the debug-window hook when one is installed.
    static void ShowDebug(TObject* Obj, const String& SQL, const String& Caption, TParams* Params);

    // "DataAccess" here; a driver's monitor names its product.
    virtual String GetCaption() { return u"DataAccess"; }
    // The texts of one parameter: the field-type name (strings with "[length]"), the
    // direction ("IN", "OUT", "IN/OUT", "RESULT" or empty) and the value.
    virtual String GetParamDataType(TParam* Param);
    virtual String GetParamParamType(TParam* Param);
    virtual String GetParamValue(TParam* Param);
    // The parameter lines ":NAME(String[3],IN)='abc'" joined by " \r\n", trailing blanks
    // trimmed; the second form also fills the message array of the external monitor.
    String GetParams(TParams* Params);
    String GetParams(TParams* Params, TMsgSQLParams& MsgParams);
    // The parameter lines of items, as GetParams makes them.
    static String ParamsText(const TMsgSQLParams& Items);
    // The monitor application's items of Params alone, without the text: the texts of
    // GetParamDataType, GetParamParamType and GetParamValue, as every output shows them.
    void GetMsgParams(TParams* Params, TMsgSQLParams& MsgParams);
    // The connection an object reports under (nil when none) and its type code (1 connection,
    // 2 transaction, 3 command, 4 dataset, 5 pool, 0 other).
    virtual TComponent* GetObjectConnection(TObject* Obj);
    virtual Integer GetObjectType(TObject* Obj);

    bool Active() const { return FActive; }
    void SetActive(bool Value);
    TDATraceFlags TraceFlags() const { return FTraceFlags; }
    // Both are read by traces from any thread, so they change under the monitor's lock.
    void SetTraceFlags(TDATraceFlags Value);
    TMonitorOptions Options() const { return FOptions; }
    void SetOptions(TMonitorOptions Value);
    TDBMonitorOptions* DBMonitorOptions() const { return FDBMonitorOptions.get(); }
    void SetDBMonitorOptions(TDBMonitorOptions* Value) { FDBMonitorOptions->Assign(Value); }
    const TOnSQLEvent& OnSQL() const { return FOnSQL; }
    void SetOnSQL(TOnSQLEvent Value);
    // The outside tool's client is registered (its class was found and took this component).
    bool SQLMonitorRegistered() const { return FSMClient != nullptr; }

protected:
    // Makes Instance the active monitor of MonitorClass (nil: none). Freeing the instance
    // clears it.
    static void SetActiveMonitor(TClass MonitorClass, TCustomDASQLMonitor* Instance);
    // What the active instance does with an event: the debug window, the outside tool, the
    // external monitor and OnSQL, as Options and TraceFlags allow. The external monitor's
    // messages take over the event's text.
    virtual void TraceEvent(TDAMonitorEvent& Event);
    // Whether the event's text must be made before TraceEvent runs. The outputs of this class
    // make it themselves when they show it, so a trace that reaches none of them (an active
    // monitor nothing listens to) never builds it; a descendant whose TraceEvent reads the
    // text answers true.
    virtual bool UsesEventText(const TDAMonitorEvent& Event);
    // Registration with the outside tool; failures are ignored.
    virtual void RegisterSQLMonitor();
    virtual void UnRegisterSQLMonitor();

private:
    static void Dispatch(TClass MonitorClass, TDAMonitorEvent& Event);
    // A statement event, its text given as it stands or made on demand; an execute's has a
    // caption.
    template <typename TText>
    static void DispatchStatement(TClass MonitorClass, TDATraceFlag Flag, TDAMonitorEventType Type,
                                  const Char* EntryPoint, TObject* Obj, const TText& SQL, TParams* Params,
                                  const String* Caption, Integer& MessageID, bool BeforeEvent);
    // Takes this instance out of the table of active monitors and waits until no trace runs
    // in it, but those of the calling thread.
    void Unregister();
    void ApplyStreamedActive();
    void StartOutputs(TMonitorOptions Outputs);
    void StopOutputs(TMonitorOptions Outputs);
    void StartDBMonitor();
    void StopDBMonitor();
    // The event's texts for the outside tool and the external monitor, and for OnSQL.
    String EventText(const TDAMonitorEvent& Event, bool ForSQLMonitor);
    String OnSQLText(const TDAMonitorEvent& Event);
    String ObjectSuffix(TObject* Obj);
    void ShowDialog(const TDAMonitorEvent& Event);
    void SendToSQLMonitor(const TDAMonitorEvent& Event);
    // Takes over the event's text: the external monitor's messages are the last output to read it.
    // Items: the parameters' items when OnSQL's text already made them, else nil.
    void SendToDBMonitor(TDAMonitorEvent& Event, TMsgSQLParams* Items);
    void SendStatement(const String& Text);

    bool FActive = false;
    bool FStreamedActive = true;
    TDATraceFlags FTraceFlags = TDATraceFlags::FromBits(DefaultTraceFlags);
    TMonitorOptions FOptions = TMonitorOptions::FromBits(DefaultOptions);
    std::unique_ptr<TDBMonitorOptions> FDBMonitorOptions;
    TOnSQLEvent FOnSQL;
    TInterfacePtr<ISMClient> FSMClient;
    bool FCOMInitialized = false;
    bool FDBMonitorStarted = false;
    // Traces arrive from pool threads too; activation and the outputs are serialised.
    std::recursive_mutex FStateLock;
    // Traces running in this instance; guarded by the lock of the table of active monitors.
    Integer FTracesRunning = 0;
};
