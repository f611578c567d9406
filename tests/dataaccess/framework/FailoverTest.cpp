// Data-access errors, the stack of operations in progress and the failover bracket.
#include "dataaccess/framework/REZevivo.h"

#include <gtest/gtest.h>

namespace {

TEST(EDAError, CodeComponentAndTests) {
    // Declared outside the try block so that the component is still alive when the handler
    // compares its address.
    TComponent owner(nullptr);
    try {
        EDAError e(1017, u"invalid username/password");
        e.SetComponent(&owner);
        throw e;
    } catch (const EDatabaseError& base) {
        // The cast to a reference throws if the object is not an EDAError, so it also proves that
        // catching by the base class keeps the derived error whole.
        const auto& e = dynamic_cast<const EDAError&>(base);
        EXPECT_EQ(e.ErrorCode(), 1017);
        EXPECT_EQ(e.Message(), u"invalid username/password");
        EXPECT_EQ(e.Component(), &owner);
        EXPECT_FALSE(e.IsFatalError());
        EXPECT_FALSE(e.IsKeyViolation());
        EXPECT_EQ(e.ClassName(), u"EDAError");
    }
    // A driver's error class answers from its code.
    struct ELost : EDAError {
        using EDAError::EDAError;
        bool IsFatalError() const override { return ErrorCode() == 3113; }
        bool IsKeyViolation() const override { return ErrorCode() == 1; }
    };
    const ELost lost(3113, u"end-of-file on communication channel"), key(1, u"unique constraint violated");
    // Asked through base references, so the answers must come from the virtual overrides and not
    // from the defaults checked above.
    const EDAError& a = lost;
    const EDAError& b = key;
    EXPECT_TRUE(a.IsFatalError());
    EXPECT_FALSE(a.IsKeyViolation());
    EXPECT_TRUE(b.IsKeyViolation());
}

// A push returns the index of its entry, and capacity runs ahead of the count: 120 entries leave
// room for 150.
TEST(FailOverStack, PushPopAndGrowth) {
    TFailOverStack stack;
    EXPECT_EQ(stack.Capacity(), 0);
    for (Integer i = 0; i < 120; ++i)
        EXPECT_EQ(stack.BeginFailoverOperation(i % 2 ? clOpen : clExecute, i % 3 == 0), i);
    EXPECT_EQ(stack.Count(), 120);
    EXPECT_EQ(stack.Capacity(), 150);
    // Operation and permission alternate with different periods, so an entry damaged or moved
    // while the stack grew would show up. Index 3 holds clOpen with true, index 4 clExecute with
    // false.
    for (Integer i = 0; i < 120; ++i) {
        EXPECT_EQ(stack.Items(i).Operation, i % 2 ? clOpen : clExecute);
        EXPECT_EQ(stack.Items(i).AllowFailOver, i % 3 == 0);
    }
    // Valid indexes end at 119, even though the capacity is larger.
    EXPECT_THROW(stack.Items(120), EListError);
    for (Integer i = 0; i < 121; ++i) stack.EndFailoverOperation();  // one too many is harmless
    EXPECT_EQ(stack.Count(), 0);
    // Index 0 shows that the surplus end did not push the count below zero.
    EXPECT_EQ(stack.BeginFailoverOperation(clConnect, true), 0);
}

// A stack of operations with the flags of the search, followed by the cause it must return and the
// connects it must count.
struct TLostCase {
    std::vector<TFailOverOperation> Stack;  // outermost first
    bool CountsConnects, Prompt, CanFailover;
    TConnLostCause Expected;
    Integer Counted;
};

TEST(FailOverStack, FindLostOperation) {
    // The count of 1 for a refresh around an open shows that the search runs from the innermost
    // entry outwards: the open is visited first and counted, then the refresh becomes the answer
    // and is not. With an execute around two opens the answer stays clOpen, so all three entries
    // count.
    const TLostCase cases[] = {
        {{}, false, false, true, clUnknown, 0},
        // A refresh that triggers a connect reports the connect.
        {{{clRefresh, true}, {clConnect, true}}, false, false, true, clConnect, 0},
        {{{clRefresh, true}, {clConnect, true}}, false, true, true, clUnknown, 0},
        // The highest cause wins and brings its own permission.
        {{{clApply, false}, {clOpen, true}}, false, false, true, clUnknown, 0},
        {{{clOpen, true}, {clExecute, false}}, false, false, true, clOpen, 0},
        // Entries visited while an open or an execute is the answer count connects.
        {{{clExecute, true}, {clOpen, true}, {clOpen, true}}, true, false, true, clOpen, 3},
        {{{clRefresh, true}, {clOpen, true}}, true, false, true, clRefresh, 1},
        // Without restorable transactions only the connection's apply and refreshes go on.
        {{{clOpen, true}}, false, false, false, clUnknown, 0},
        {{{clTransStart, true}}, false, false, false, clUnknown, 0},
        {{{clServiceQuery, true}}, false, false, false, clUnknown, 0},
        {{{clConnectionApply, true}}, false, false, false, clConnectionApply, 0},
        {{{clRefresh, true}}, false, false, false, clRefresh, 0},
    };
    // The rows have no names, so the index is what identifies a failing one.
    Integer index = 0;
    for (const auto& c : cases) {
        TFailOverStack stack;
        for (const auto& op : c.Stack) stack.BeginFailoverOperation(op.Operation, op.AllowFailOver);
        // Starts at zero for each row, so a row that does not count connects must leave it there.
        Integer counted = 0;
        EXPECT_EQ(stack.FindLostOperation(c.CountsConnects, counted, c.Prompt, c.CanFailover), c.Expected)
            << "case " << index;
        EXPECT_EQ(counted, c.Counted) << "case " << index;
        ++index;
    }
}

// An execute is not repeated by default, unlike the other known operations. An unknown cause
// raises because there is nothing known to repeat.
TEST(RetryMode, DefaultsAndAnswers) {
    EXPECT_EQ(DefaultRetryMode(clUnknown), rmRaise);
    EXPECT_EQ(DefaultRetryMode(clExecute), rmRaise);
    for (TConnLostCause c : {clOpen, clRefresh, clApply, clServiceQuery, clTransStart, clConnectionApply, clConnect})
        EXPECT_EQ(DefaultRetryMode(c), rmReconnectExecute);

    struct TCase {
        TRetryMode Mode;
        TConnLostCause Cause;
        bool Reconnect, Reexecute, Fail;
    };
    // The cause can override the mode in two cases. With clUnknown, rmReconnectExecute still
    // reconnects but fails, as no operation can be repeated; with clConnect, rmReconnect is enough
    // to complete the operation, so it does not fail.
    const TCase cases[] = {
        {rmRaise, clOpen, false, false, true},
        {rmReconnect, clOpen, true, false, true},
        {rmReconnectExecute, clOpen, true, true, false},
        {rmReconnectExecute, clUnknown, true, false, true},
        {rmReconnect, clConnect, true, true, false},
        {rmRaise, clConnect, false, false, true},
    };
    for (const auto& c : cases) {
        // Each output starts as the opposite of its expected value, so one that ApplyRetryMode
        // forgets to write is noticed.
        bool reconnect = !c.Reconnect, reexecute = !c.Reexecute, fail = !c.Fail;
        ApplyRetryMode(c.Mode, c.Cause, reconnect, reexecute, fail);
        EXPECT_EQ(reconnect, c.Reconnect);
        EXPECT_EQ(reexecute, c.Reexecute);
        EXPECT_EQ(fail, c.Fail);
    }
}

// The bracket runs the body between begin and end and repeats it when the body throws EFailOver
// with a cause that the predicate accepts.
TEST(FailoverBracket, RepeatsOnAcceptedCauseOnly) {
    TFailOverStack stack;
    Integer runs = 0, restores = 0, maxDepth = 0;
    auto begin = [&] { stack.BeginFailoverOperation(clOpen, true); };
    auto end = [&] { stack.EndFailoverOperation(); };
    // Runs 1 and 2 throw and run 3 returns, so the restore step is called twice, once before each
    // repeat. A depth of 1 shows that repeats do not pile up entries on the stack.
    RunFailoverOperation(begin, end, RepeatOnAnyCause, [&] { ++restores; }, [&] {
        maxDepth = std::max(maxDepth, stack.Count());
        // The thrown cause differs from the clOpen that begin pushed; RepeatOnAnyCause accepts it
        // all the same.
        if (++runs < 3) throw EFailOver(clRefresh);
    });
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(restores, 2);
    EXPECT_EQ(maxDepth, 1);
    EXPECT_EQ(stack.Count(), 0);

    // Execute repeats only for a lost execute; other causes and other errors pass through,
    // and the bracket is closed either way.
    runs = 0;
    // A cause that is not accepted leaves the bracket as EFailOver after a single run.
    EXPECT_THROW(RunFailoverOperation(begin, end, RepeatOnCause(clExecute), nullptr,
                                      [&] {
                                          ++runs;
                                          throw EFailOver(clOpen);
                                      }),
                 EFailOver);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(stack.Count(), 0);
    runs = 0;
    // The accepted cause repeats the body even though no restore step is given, so a null one has
    // to be skipped.
    RunFailoverOperation(begin, end, RepeatOnCause(clExecute), nullptr, [&] {
        if (++runs == 1) throw EFailOver(clExecute);
    });
    EXPECT_EQ(runs, 2);
    // RepeatOnAnyCause covers the causes of EFailOver only; an ordinary EDAError is not repeated,
    // and end still has to empty the stack.
    EXPECT_THROW(RunFailoverOperation(begin, end, RepeatOnAnyCause, nullptr, [] { throw EDAError(1, u"x"); }),
                 EDAError);
    EXPECT_EQ(stack.Count(), 0);
}

}  // namespace
