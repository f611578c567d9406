#pragma once
// Data-access errors and failover: the framework's exception class, and the pieces with which
// a connection survives the loss of its server session - the stack of operations in progress,
// the choice of what to report as lost, the retry modes offered to the user and the bracket
// that runs one operation and repeats it when the driver asks for it with EFailOver.
//
// The connection component keeps one TFailOverStack and wires these pieces into its error
// handler; they are kept apart from it so that every operation (open, execute, refresh,
// apply, service queries, transaction start, connect) brackets itself the same way.

#include "dataaccess/framework/CRAccess.h"
#include "platform/db/DB.h"
#include "platform/rtl/Component.h"

#include <functional>
#include <vector>

// An error of the server or the driver, with its code and the component at work.
class EDAError : public EDatabaseError {
public:
    EDAError(Integer ErrorCode, const String& Msg) : EDatabaseError(Msg), FErrorCode(ErrorCode) {}
    String ClassName() const override { return u"EDAError"; }

    // The session is lost; a driver's error class answers from its code.
    virtual bool IsFatalError() const { return false; }
    // A unique or primary key was violated.
    virtual bool IsKeyViolation() const { return false; }

    Integer ErrorCode() const { return FErrorCode; }
    TComponent* Component() const { return FComponent; }
    void SetComponent(TComponent* Value) { FComponent = Value; }

protected:
    Integer FErrorCode;
    TComponent* FComponent = nullptr;
};

// The user's answer to a lost session: give up, reconnect and raise, or reconnect and repeat.
enum TRetryMode { rmRaise, rmReconnect, rmReconnectExecute };

// One operation in progress on a connection.
struct TFailOverOperation {
    TConnLostCause Operation = clUnknown;
    bool AllowFailOver = false;
};
using TOperationsStack = std::vector<TFailOverOperation>;

// Events of the connection component.
using TDAConnectionErrorEvent = std::function<void(TObject* Sender, EDAError& E, bool& Fail)>;
using TConnectionLostEvent = std::function<void(TObject* Sender, TComponent* Component,
                                                TConnLostCause ConnLostCause, TRetryMode& RetryMode)>;

// The operations in progress on one connection, innermost last. Not locked: a connection's
// operations run on the thread that uses it.
class TFailOverStack {
public:
    // Entries are added in steps of this many.
    static constexpr Integer GrowBy = 50;

    // Pushes an entry and answers its position.
    Integer BeginFailoverOperation(TConnLostCause Operation, bool AllowFailOver);
    // Pops the innermost entry (nothing when empty).
    void EndFailoverOperation() noexcept;

    Integer Count() const { return FOperationsStackLen; }
    Integer Capacity() const { return static_cast<Integer>(FOperationsStack.size()); }
    // EListError "List index out of bounds (%d)" outside 0..Count-1.
    const TFailOverOperation& Items(Integer Index) const;

    // The operation to report as lost. CountsConnects: the failing component is a command or
    // a dataset that is not a query, whose counted disconnects must not close the restored
    // session - every entry visited while an execute or an open is the answer adds one to
    // ConnectCount. ShouldShowPrompt: a lost connect would show the login prompt, so it is
    // not repeated. CanFailover: the transactions can be restored after a reconnect.
    TConnLostCause FindLostOperation(bool CountsConnects, Integer& ConnectCount, bool ShouldShowPrompt,
                                     bool CanFailover) const;

private:
    TOperationsStack FOperationsStack;
    Integer FOperationsStackLen = 0;
};

// The answer offered to OnConnectionLost before it is called: repeat what can be repeated
// silently (anything but an unknown operation or an execute, which may have changed data).
TRetryMode DefaultRetryMode(TConnLostCause ConnLostCause);

// What the driver's reconnect loop is told for the user's answer.
void ApplyRetryMode(TRetryMode RetryMode, TConnLostCause ConnLostCause, bool& Reconnect, bool& Reexecute,
                    bool& Fail);

// Whether an operation repeats on an EFailOver of that cause.
using TFailOverRepeatFunc = std::function<bool(TConnLostCause ConnLostCause)>;
// Open, refresh and the connection's apply repeat on any cause.
bool RepeatOnAnyCause(TConnLostCause ConnLostCause);
// Execute repeats only on clExecute, a dataset's apply only on clApply.
TFailOverRepeatFunc RepeatOnCause(TConnLostCause Cause);

// Runs Operation inside a failover bracket: Begin before each try and End after it, on
// error too. When Operation raises EFailOver and Repeat accepts its cause, Restore runs (the
// transactions are restarted) and Operation is tried again; every other exception, and an
// EFailOver that Repeat refuses, propagates unchanged. Begin and End may be empty.
void RunFailoverOperation(const std::function<void()>& Begin, const std::function<void()>& End,
                          const TFailOverRepeatFunc& Repeat, const std::function<void()>& Restore,
                          const std::function<void()>& Operation);
