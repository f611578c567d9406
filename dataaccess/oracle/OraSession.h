#pragma once
// The Oracle session component: one database session of an application, through the direct
// network client or the client library, with its option groups, the process-wide list of
// sessions and the default session, and the rule that all sessions of a process share one
// mode (connecting a session of the other mode closes the rest).

#include "dataaccess/framework/REZevivoCommand.h"
#include "dataaccess/framework/REZevivoConnectDialog.h"
#include "dataaccess/framework/REZevivoConnection.h"
#include "dataaccess/framework/REZevivoDataSet.h"
#include "dataaccess/framework/REZevivoMetaData.h"
#include "dataaccess/framework/REZevivoParams.h"
#include "dataaccess/framework/REZevivoTransaction.h"
#include "dataaccess/oracle/OraClasses.h"
#include "dataaccess/oracle/OraError.h"
#include "platform/rtl/Lists.h"

#include <atomic>

class TOraSession;
class TOraTrace;
class TOraTransaction;
class TOraChangeNotification;

enum TOraPoolingType : Byte { optLocal, optOCI, optMTS };
// The client homes a session may choose: the default one, or the first to sixth listed.
enum TOraHome : Byte { ohDefault, ohHome0, ohHome1, ohHome2, ohHome3, ohHome4, ohHome5 };
// Anything the client library reports outside the known codes is kept as 255.
enum TFailoverState : Byte { fsEnd, fsAbort, fsReauth, fsBegin, fsError, fsUnknownState = 255 };
enum TFailoverType : Byte { ftNone, ftSession, ftSelect, ftTransaction, ftUnknownType = 255 };
// The session's isolation levels; scoped, since the framework's levels share the first name.
enum class TOraIsolationLevel : Byte { ilReadCommitted, ilSerializable, ilReadOnly };

// The stored unit a CREATE [OR REPLACE] [FORCE] or ALTER statement compiles: its name as the
// dictionary keeps it and its type in upper case ("PACKAGE BODY" for a body). False for any
// other statement.
bool CompiledObjectOf(const String& SQL, String& Name, String& Type);

TFailoverState FailoverStateOf(Cardinal Code);
TFailoverType FailoverTypeOf(Cardinal Code);

class TOraSessionOptions : public TDAConnectionOptions {
    QV_CLASS(TOraSessionOptions, TDAConnectionOptions)

    explicit TOraSessionOptions(TCustomDAConnection* Owner);

    // Copies the Oracle options through this object's setters, then the framework's.
    void Assign(TPersistent* Source) override;

    Integer CharLength() const { return FCharLength; }
    void SetCharLength(Integer Value);
    const String& Charset() const { return FCharset; }
    // Trimmed first; a name the driver rejects leaves the driver's current one.
    void SetCharset(const String& Value);
    bool UseUnicode() const { return FUseUnicode; }
    void SetUseUnicode(bool Value);
    bool ConvertEOL() const;
    void SetConvertEOL(bool Value);
    // Read from the driver while one exists.
    String DateFormat();
    void SetDateFormat(const String& Value);
    String DateLanguage();
    void SetDateLanguage(const String& Value);
    bool DateFormatStored() const { return FDateFormatStored; }
    bool DateLanguageStored() const { return FDateLanguageStored; }
    bool EnableIntegers() const { return FEnableIntegers; }
    void SetEnableIntegers(bool Value);
    bool EnableLargeint() const { return FEnableLargeint; }
    void SetEnableLargeint(bool Value);
    bool EnableNumbers() const { return FEnableNumbers; }
    void SetEnableNumbers(bool Value);
    bool EnableOraTimestamp() const { return FEnableOraTimestamp; }
    void SetEnableOraTimestamp(bool Value);
    bool NeverConnect() const { return !KeepDesignConnected(); }
    void SetNeverConnect(bool Value) { SetKeepDesignConnected(!Value); }
    bool UseOCI7() const { return FUseOCI7; }
    void SetUseOCI7(bool Value);
    TOptimizerMode OptimizerMode() const { return FOptimizerMode; }
    void SetOptimizerMode(TOptimizerMode Value);
    Integer ConnectionTimeout() const { return FConnectionTimeout; }
    void SetConnectionTimeout(Integer Value);
    bool StatementCache() const { return FStatementCache; }
    void SetStatementCache(bool Value);
    Integer StatementCacheSize() const { return FStatementCacheSize; }
    void SetStatementCacheSize(Integer Value);
    const String& ClientIdentifier() const { return FClientIdentifier; }
    void SetClientIdentifier(const String& Value);
    bool Direct() const { return FDirect; }
    void SetDirect(bool Value);
    bool Net() const { return FDirect; }
    void SetNet(bool Value) { SetDirect(Value); }

private:
    friend class TOraSession;
    TOraSession* Session() const;
    // The owner's driver connection, or nil.
    TOCIConnection* Driver() const;
    void Pass(Integer Prop, const Variant& Value);
    // After a change of the type mapping the datasets describe their columns again.
    void FieldDefsOutOfDate();

    Integer FCharLength = 1;
    String FCharset;
    bool FUseUnicode = false;
    String FDateFormat;
    String FDateLanguage;
    bool FDateFormatStored = false;
    bool FDateLanguageStored = false;
    bool FEnableIntegers = true;
    bool FEnableLargeint = false;
    bool FEnableNumbers = false;
    bool FEnableOraTimestamp = true;
    bool FUseOCI7 = false;
    TOptimizerMode FOptimizerMode = omDefault;
    Integer FConnectionTimeout = 0;
    bool FStatementCache = false;
    Integer FStatementCacheSize = 20;
    String FClientIdentifier;
    // Read by sessions created on other threads, which take the first listed session's mode.
    std::atomic<bool> FDirect{false};
};

class TOraPoolingOptions : public TPoolingOptions {
    QV_CLASS(TOraPoolingOptions, TPoolingOptions)

    explicit TOraPoolingOptions(TCustomDAConnection* Owner) : TPoolingOptions(Owner) {}

    void Assign(TPersistent* Source) override;

    TOraPoolingType PoolType() const { return FPoolType; }
    void SetPoolType(TOraPoolingType Value);
    const String& ProxyUsername() const { return FProxyUsername; }
    void SetProxyUsername(const String& Value);
    const String& ProxyPassword() const { return FProxyPassword; }
    void SetProxyPassword(const String& Value);

private:
    TOraPoolingType FPoolType = optLocal;
    String FProxyUsername;
    String FProxyPassword;
};

using TConnectChangeEventOra = std::function<void(TObject* Sender, bool Connected)>;
using TFailoverEvent =
    std::function<void(TObject* Sender, TFailoverState FailoverState, TFailoverType FailoverType, bool& Retry)>;
using TInfoMessageEvent = std::function<void(TObject* Sender, EOraError& Error)>;

// The process-wide list of sessions; Count locks it for the read.
class TSessionList : public TThreadList {
    QV_CLASS(TSessionList, TThreadList)

    Integer Count();
};

// The list (nil once the unit is finalised), the default session and the switch that lets
// components without a session use it.
TSessionList* OraSessions();
extern TOraSession* DefaultSession;
extern bool UseDefaultSession;

class TOraSession : public TCustomDAConnection {
    QV_CLASS(TOraSession, TCustomDAConnection)

    explicit TOraSession(TComponent* Owner);
    ~TOraSession() override;
    void BeforeDestruction() override;

    TClass GetIConnectionClass() override { return TOCIConnection::StaticClass(); }
    TClass GetICommandClass() override { return TOCICommand::StaticClass(); }
    TClass GetIRecordSetClass() override { return TOCIRecordSet::StaticClass(); }
    TClass GetIMetaDataClass() override { return TOCIMetaData::StaticClass(); }
    TClass SQLMonitorClass() override;
    TDAMetaData* CreateMetaData() override;
    // New Oracle statement and query components bound to this session (the caller frees them).
    TCustomDASQL* CreateSQL() override;
    TCustomDADataSet* CreateDataSet() override;
    // The class the user-interface layer installed, or nil: then it connects without a prompt.
    TClass ConnectDialogClass() override { return DefConnectDialogClassProc ? DefConnectDialogClassProc() : nullptr; }
    void CreateIConnection() override;
    TDAConnectionOptions* CreateOptions() override { return new TOraSessionOptions(this); }
    TPoolingOptions* CreatePoolingOptions() override { return new TOraPoolingOptions(this); }
    TDATransaction* CreateTransaction() override;
    String ReadConnectString() override;
    void WriteConnectString(const String& Value) override;
    void AssignConnectParams(TCustomDAConnection* Source) override;
    void AssignTo(TPersistent* Dest) override;

    void StartTransaction() override;
    void StartTransaction(TOraIsolationLevel IsolationLevel, const String& RollbackSegment = String(),
                          const String& Name = String());
    // "Begin Null; End;" where the client's ping is not to be had (direct mode, or a client or
    // server before 10.2), else the client's ping.
    void Ping();
    // "Operation is not allowed when the connection is closed" while disconnected.
    void ClearStatementCache();
    void ChangePassword(const String& NewPassword);
    // The server's compile errors of the unit a statement created or altered, one line each,
    // or "No errors"; empty for a statement that compiles no unit.
    String GetCompileErrors(const String& SQL);
    // A parameter of the statement ExecSQL ran last.
    TDAParam* ParamByName(const String& Name) { return InternalCommand()->ParamByName(Name); }

    TOraSessionOptions* Options() { return static_cast<TOraSessionOptions*>(TCustomDAConnection::Options()); }
    void SetOptions(TOraSessionOptions* Value) { Options()->Assign(Value); }
    TOraPoolingOptions* PoolingOptions() {
        return static_cast<TOraPoolingOptions*>(TCustomDAConnection::PoolingOptions());
    }
    void SetPoolingOptions(TOraPoolingOptions* Value) { PoolingOptions()->Assign(Value); }
    TOCIConnection* OCIConnection() const { return static_cast<TOCIConnection*>(IConnection()); }

    String ConnectString() { return ReadConnectString(); }
    void SetConnectString(const String& Value) { WriteConnectString(Value); }
    bool ConnectPrompt() const { return LoginPrompt(); }
    void SetConnectPrompt(bool Value) { SetLoginPrompt(Value); }
    bool ThreadSafety() const { return FThreadSafety; }
    void SetThreadSafety(bool Value);
    TConnectMode ConnectMode() const { return FConnectMode; }
    void SetConnectMode(TConnectMode Value);
    const String& InternalName() const { return FInternalName; }
    void SetInternalName(const String& Value);
    // The server's current schema while connected, else the stored name.
    String Schema();
    void SetSchema(const String& Value);
    const String& HomeName() const { return FHomeName; }
    void SetHomeName(const String& Value);
    TOraHome Home();
    void SetHome(TOraHome Value);
    TOCICallStyle OCICallStyle();
    void SetOCICallStyle(TOCICallStyle Value);
    TOraSession* ProxySession() const { return FProxySession; }
    void SetProxySession(TOraSession* Value);
    pOCISvcCtx OCISvcCtx();
    void SetOCISvcCtx(pOCISvcCtx Value);
    pLda LDA();
    // The sequences of the session's schema, or of every schema ("SCHEMA.NAME") with All.
    void GetSequenceNames(TStrings* List, bool AllSequences = false);
    Integer LastError();
    void SetLastError(Integer Value);
    String OracleVersion();

    // The server trace that follows this session's connects (nil when none).
    TOraTrace* Trace() const { return FTrace; }
    void SetTrace(TOraTrace* Value);

    const TConnectChangeEventOra& OnConnectChange() const { return FOnConnectChange; }
    void SetOnConnectChange(TConnectChangeEventOra Value) { FOnConnectChange = std::move(Value); }
    const TFailoverEvent& OnFailover() const { return FOnFailover; }
    void SetOnFailover(TFailoverEvent Value) { FOnFailover = std::move(Value); }
    const TInfoMessageEvent& OnInfoMessage() const { return FOnInfoMessage; }
    void SetOnInfoMessage(TInfoMessageEvent Value) { FOnInfoMessage = std::move(Value); }

    // The driver's failover report: codes mapped, datasets re-parsed after a failover inside a
    // transaction, OnFailover asked whether to retry.
    void DoFailover(Cardinal FailoverState, Cardinal FailoverType, bool& Retry);

    // Disconnects every session of the process (failures swallowed) and empties the pools.
    static void DisconnectAllSessions();

    // The change-notification components attached to this session (not owned).
    std::vector<TOraChangeNotification*>& ChangeNotifications() { return FChangeNotifications; }

protected:
    void DoConnect() override;
    void DoDisconnect() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TOraSessionOptions;
    TOCIConnection* CreatePooledConnection();
    TOCIConnection* CreateOwnConnection();
    // The values every new driver connection receives, pooled or not.
    void PassCommonValues(TOCIConnection* Connection);
    void SwitchDirectMode();
    void LinkProxy();
    void ConnectChanged(bool Connected);
    void Pass(Integer Prop, const Variant& Value);
    void StorePassword(const String& Value);

    // Unregisters the active ones and detaches them all.
    void ReleaseChangeNotifications();

    std::vector<TOraChangeNotification*> FChangeNotifications;
    bool FThreadSafety = true;
    TConnectMode FConnectMode = cmNormal;
    String FHomeName;
    String FSchema;
    String FInternalName;
    TOCICallStyle FOCICallStyle = None;
    TOraSession* FProxySession = nullptr;
    TOraTrace* FTrace = nullptr;
    TConnectChangeEventOra FOnConnectChange;
    TFailoverEvent FOnFailover;
    TInfoMessageEvent FOnInfoMessage;
};
