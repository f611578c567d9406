// A break asked from the user-interface thread while a worker executes: the break reads the
// command's cursor state, which the worker changes meanwhile, also when it takes up the REF
// CURSOR of a PL/SQL block as the cursor its rows come from.
#include "tests/dataaccess/oracle/OraApplicationErrors.h"
#include "tests/dataaccess/oracle/OraDirectSupport.h"

#include "tests/support/HangLimit.h"
#include "tests/support/HeldRows.h"

#include <memory>
#include <vector>

namespace {

using TRecordSetPtr = std::unique_ptr<TOCIRecordSet, TFreeDeleter>;

constexpr Integer CursorRows = 40;

class BreakExecThreads : public OraDirectTest {
protected:
    static void SetUpTestSuite() {
        OraDirectTest::SetUpTestSuite();
        CreateTableOfIds("BREAK_ROWS", CursorRows);
    }
    void SetUp() override {
        OraDirectTest::SetUp();
        StartListener();
        c = Connected();
    }
    TOCIConnection* c = nullptr;
};

// The server sleeps in the block until the break reaches it; the call then fails with the
// cancel and the session goes on.
TEST_F(BreakExecThreads, ABreakFromThisThreadEndsTheWorkersCall) { ExpectABreakEndsASlowCall(c); }

// The worker executes the block and fetches through its REF CURSOR, which it makes the
// command's cursor, while this thread keeps asking the command's state as a break does.
TEST_F(BreakExecThreads, TheStateIsReadWhileTheWorkerTakesUpARefCursor) {
    TApplicationErrors errors;
    OraFaults faults;
    faults.replyDelayMs = 5;
    listener->SetFaults(faults);
    TRecordSetPtr rs(new TOCIRecordSet());
    rs->SetConnection(c);
    rs->SetSQL(u"begin open :a for SELECT ID FROM BREAK_ROWS ORDER BY ID; end;");
    TOraParamDesc* a = rs->OraCommand()->FindParam(u"a");
    ASSERT_NE(a, nullptr);
    a->SetParamType(pdOutput);
    a->SetDataType(dcCursor);
    rs->OraCommand()->SetProp(prNonBlocking, true);
    std::vector<bool> results;
    rs->AfterExecFetch = [&](bool ok) { results.push_back(ok); };
    rs->Open();
    Integer reads = 0;
    auto stateRead = [&] {
        const TCursorState state = rs->OraCommand()->GetCursorState();
        EXPECT_GE(state, csInactive);
        EXPECT_LE(state, csFetched);
        ++reads;
    };
    stateRead();
    ASSERT_TRUE(PumpUntil("the execution to complete", [&] {
        stateRead();
        return !results.empty();
    }));
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_GE(reads, 2);
    EXPECT_TRUE(errors.codes.empty());
    std::vector<Integer> expected;
    for (Integer n = 1; n <= CursorRows; ++n) expected.push_back(n);
    EXPECT_EQ(QvHeldIds(rs.get()), expected);
    rs->Close();
}

}  // namespace
