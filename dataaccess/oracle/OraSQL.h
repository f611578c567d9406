#pragma once
// The statement component of the Oracle components: statements that return no rows (DML,
// DDL, PL/SQL blocks, procedure calls) on a session, with Oracle parameters and "&" macros;
// and the Oracle update-SQL component.

#include "dataaccess/framework/REZevivoCommand.h"
#include "dataaccess/framework/REZevivoConnection.h"
#include "dataaccess/framework/REZevivoParams.h"
#include "dataaccess/framework/REZevivoUpdateSQL.h"
#include "dataaccess/oracle/OraClasses.h"
#include "dataaccess/oracle/OraParams.h"

class TOraSession;

class TOraSQL : public TCustomDASQL {
    QV_CLASS(TOraSQL, TCustomDASQL)

    explicit TOraSQL(TComponent* Owner);
    // A statement still running on the connection's worker thread ends here, while the whole
    // component is alive: its end gives the session back and runs the auto-commit, which a
    // completion arriving after the free could not.
    void BeforeDestruction() override;

    // The own session, else the owning dataset's.
    TOraSession* Session();
    void SetSession(TOraSession* Value);
    // Own or dataset's connection, else the default session while UseDefaultSession is on.
    TCustomDAConnection* UsedConnection() override;

    TOraParams* Params() const { return static_cast<TOraParams*>(TCustomDASQL::Params()); }
    TOraParam* FindParam(const String& Name) const { return Params()->FindParam(Name); }
    TOraParam* ParamByName(const String& Name) const { return Params()->ParamByName(Name); }

    bool NonBlocking() const { return FNonBlocking; }
    void SetNonBlocking(bool Value);
    bool StatementCache() const { return FStatementCache; }
    void SetStatementCache(bool Value);
    bool TemporaryLobUpdate() const { return FTemporaryLobUpdate; }
    void SetTemporaryLobUpdate(bool Value);

    // The driver command's counts and state; 0 without a command.
    Integer RowsProcessed();
    Integer SQLType();
    Integer ErrorOffset();
    // Every parameter becomes an array of Value elements.
    void SetArrayLength(Integer Value);
    // The SQL lines as one text.
    String Text() const { return SQL()->Text(); }
    void SetText(const String& Value) { SQL()->SetText(Value); }

    // The call of a stored procedure; an overload number is appended to the name after ":".
    void CreateProcCall(const String& Name, Integer Overload = 0);
    // A function's result is the parameter named "Result".
    TDAParam* FindResultParam() override;
    // A described argument's kind, PL/SQL-table length, national flag, default and result flag.
    void ReadParamDesc(TDAParam* Param, TParamDesc* Desc) override;
    void BreakExec();

    // Errors of the server come back as EOraError with the same code; a unit compiled with
    // errors (24344) also carries the unit's error lines after the server's text.
    void Execute(Integer Iters) override;
    using TCustomDASQL::Execute;

    // A driver command made for the statement receives NonBlocking, StatementCache and
    // TemporaryLobUpdate, in this order.
    void BeginConnection(bool Internal) override;
    // The driver's descriptors, one per name, each take the parameter of their name.
    void WriteParams(bool WithValues) override;
    // Direction, national flag, the declared kind of a parameter without a value, the bind
    // size, the PL/SQL-table flag and length, and the default and result flags.
    void WriteParamDesc(TParamDesc* ParamDesc, TDAParam* Param) override;
    // A PL/SQL table's or DML array's elements, value objects by reference (LOBs, time
    // stamps, intervals, numbers, objects), plain values otherwise.
    void WriteParamValue(TParamDesc* ParamDesc, TDAParam* Param) override;
    // The base's reading; a CLOB filled on a Unicode session is marked as UTF-16 text.
    void ReadParamValue(TDAParam* Param, TParamDesc* ParamDesc) override;
    void ReadOutParams() override;
    // Oracle parameters: a copy the base makes while it rescans the text keeps their
    // PL/SQL-table flag, elements, defaults and value objects.
    TDAParams* CreateParamsObject() override;
    TClass GetDataTypesMap() override;
    // The call text of a stored procedure follows the descriptors the driver holds, which a
    // new description (for instance after a reconnect) may have changed.
    bool NeedRecreateProcCall() override { return true; }

protected:
    void AssignTo(TPersistent* Dest) override;

private:
    void PassCommandValues();

    bool FNonBlocking = false;
    bool FStatementCache = false;
    bool FTemporaryLobUpdate = false;
    TCRCommand* FPassedTo = nullptr;
};

// The update-SQL component of Oracle datasets: its statements run as TOraSQL components.
class TOraUpdateSQL : public TCustomDAUpdateSQL {
    QV_CLASS(TOraUpdateSQL, TCustomDAUpdateSQL)

    explicit TOraUpdateSQL(TComponent* Owner) : TCustomDAUpdateSQL(Owner) {}

protected:
    TClass GetDataSetClass() override;
    TClass GetSQLClass() override { return TOraSQL::StaticClass(); }
};

// Re-raises an Oracle error of a component's execution as a new EOraError with the same code
// and component. For 24344 the message becomes the compile errors of the unit SQL creates,
// after the server's text when KeepServerText.
[[noreturn]] void RaiseOraExecuteError(const EOraError& E, TOraSession* Session, const String& SQL,
                                       bool KeepServerText);
