// Data-access errors and the failover bracket.
#include "dataaccess/framework/REZevivo.h"

#include "platform/rtl/Format.h"

// FOperationsStackLen is the count, while the vector's size is the room. The first push grows it
// from 0 to 50 entries, the 51st to 100. Popped entries stay in the vector and are overwritten by
// later pushes.
Integer TFailOverStack::BeginFailoverOperation(TConnLostCause Operation, bool AllowFailOver) {
    if (FOperationsStackLen == Capacity()) FOperationsStack.resize(FOperationsStack.size() + GrowBy);
    FOperationsStack[static_cast<std::size_t>(FOperationsStackLen)] = {Operation, AllowFailOver};
    return FOperationsStackLen++;
}

void TFailOverStack::EndFailoverOperation() noexcept {
    // An unbalanced end must not drive the count negative and corrupt the next push.
    if (FOperationsStackLen > 0) --FOperationsStackLen;
}

const TFailOverOperation& TFailOverStack::Items(Integer Index) const {
    if (Index < 0 || Index >= FOperationsStackLen)
        throw EListError(Format(u"List index out of bounds (%d)", {Index}));
    return FOperationsStack[static_cast<std::size_t>(Index)];
}

// Walks from the innermost operation outwards and keeps the highest-ranked one, so the declaration
// order of TConnLostCause decides the answer. On a tie the inner entry stays, together with its
// AllowFailOver.
TConnLostCause TFailOverStack::FindLostOperation(bool CountsConnects, Integer& ConnectCount, bool ShouldShowPrompt,
                                                 bool CanFailover) const {
    TConnLostCause result = clUnknown;
    bool allow = true;
    for (Integer i = FOperationsStackLen - 1; i >= 0; --i) {
        const TFailOverOperation& entry = FOperationsStack[static_cast<std::size_t>(i)];
        if (entry.Operation > result) {
            result = entry.Operation;
            allow = entry.AllowFailOver;
        }
        if ((result == clExecute || result == clOpen) && CountsConnects) ++ConnectCount;
        // Operations outside a connect are not looked at once the connect is the answer.
        if (result == clConnect) {
            if (ShouldShowPrompt) result = clUnknown;
            break;
        }
    }
    // The permission is that of the winning entry; a refusal by an entry that was outranked has no
    // effect.
    if (!allow) result = clUnknown;
    if ((result == clExecute || result == clOpen || result == clServiceQuery || result == clTransStart) &&
        !CanFailover)
        result = clUnknown;
    return result;
}

TRetryMode DefaultRetryMode(TConnLostCause ConnLostCause) {
    return ConnLostCause != clUnknown && ConnLostCause != clExecute ? rmReconnectExecute : rmRaise;
}

void ApplyRetryMode(TRetryMode RetryMode, TConnLostCause ConnLostCause, bool& Reconnect, bool& Reexecute,
                    bool& Fail) {
    // With rmReconnect a lost clOpen gives Reconnect true, Reexecute false and Fail true, while a
    // lost clConnect gives Reexecute true and Fail false.
    Reconnect = RetryMode != rmRaise;
    // A lost connect completes by reconnecting, whatever else was asked.
    Reexecute = (RetryMode == rmReconnectExecute && ConnLostCause != clUnknown) ||
                (ConnLostCause == clConnect && RetryMode != rmRaise);
    Fail = !Reexecute;
}

bool RepeatOnAnyCause(TConnLostCause) { return true; }

TFailOverRepeatFunc RepeatOnCause(TConnLostCause Cause) {
    return [Cause](TConnLostCause ConnLostCause) { return ConnLostCause == Cause; };
}

void RunFailoverOperation(const std::function<void()>& Begin, const std::function<void()>& End,
                          const TFailOverRepeatFunc& Repeat, const std::function<void()>& Restore,
                          const std::function<void()>& Operation) {
    for (;;) {
        bool again = false;
        if (Begin) Begin();
        {
            // Created after Begin has returned, so a Begin that throws gets no End. On a repeat
            // the order is Restore, End, then the next Begin, because Restore runs inside this
            // guard's scope.
            auto end = Finally([&] {
                if (End) End();
            });
            try {
                Operation();
            } catch (EFailOver& E) {
                // There is no limit on repeats here: the loop goes on for as long as Operation
                // raises a cause that Repeat accepts.
                if (!Repeat || !Repeat(E.ConnLostCause())) throw;
                if (Restore) Restore();
                again = true;
            }
        }
        if (!again) return;
    }
}
