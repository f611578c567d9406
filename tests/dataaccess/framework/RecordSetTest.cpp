// The driver record set: executing, fetching on demand in both directions, fetch control
// and its property codes.
#include "TestDriver.h"

#include <memory>

namespace {

using TRS = std::unique_ptr<TTestRecordSet>;

// Builds an unopened record set whose rows hold 10, 20 and so on up to rows * 10, so a value tells
// its own position: MakeRecordSet(7, 3) holds 10 to 70 and fetches three at a time. It is typed as
// a cursor; a test that needs a plain statement overrides that.
TRS MakeRecordSet(Integer rows, Integer fetchRows) {
    TRS rs = std::make_unique<TTestRecordSet>();
    for (Integer i = 1; i <= rows; ++i) rs->Rows.push_back(i * 10);
    rs->SetProp(prFetchRows, fetchRows);
    rs->SetCommandType(ctCursor);
    return rs;
}

// Starts before the first row, so the first step lands on it, and tests Eof after each step, so an
// empty set gives an empty vector. Stepping past the held rows makes the set fetch more, and the
// set is left at Eof.
std::vector<Integer> ReadForward(TTestRecordSet& rs) {
    std::vector<Integer> values;
    rs.SetToBegin();
    for (rs.GetNextRecord(nullptr); !rs.Eof(); rs.GetNextRecord(nullptr)) values.push_back(rs.Current());
    return values;
}

TEST(RecordSet, OpensAndFetchesBlocksOnDemand) {
    TRS rs = MakeRecordSet(7, 3);
    rs->Open();
    EXPECT_EQ(rs->Cmd()->Executions, 1);
    EXPECT_EQ(rs->FieldCount(), 1);
    EXPECT_EQ(rs->Held(), (std::vector<Integer>{10, 20, 30}));  // one block after open
    EXPECT_EQ(rs->Cmd()->GetCursorState(), csFetching);
    // Four of the seven rows are still to come from the cursor, so the connection can't be let go
    // yet.
    EXPECT_FALSE(rs->CanDisconnect());
    EXPECT_EQ(ReadForward(*rs), (std::vector<Integer>{10, 20, 30, 40, 50, 60, 70}));
    EXPECT_EQ(rs->Held().size(), 7u);
    EXPECT_EQ(rs->Cmd()->GetCursorState(), csFetched);
    EXPECT_TRUE(rs->CanDisconnect());
    // Backward over what is held, with no fetch.
    const Integer calls = rs->FetchCalls;
    // This stands after the last row, so a single step back lands on 70.
    rs->SetToEnd();
    rs->GetPriorRecord(nullptr);
    EXPECT_EQ(rs->Current(), 70);
    EXPECT_EQ(rs->FetchCalls, calls);
}

TEST(RecordSet, FetchAllAndProps) {
    TRS rs = MakeRecordSet(5, 2);
    rs->SetProp(prFetchAll, true);
    Variant v;
    rs->GetProp(prFetchAll, v);
    EXPECT_TRUE(v.AsBoolean());
    rs->Open();
    // FetchAll overrides the block size of 2: all five rows are held straight after the open.
    EXPECT_EQ(rs->Held().size(), 5u);
    rs->Close();

    // Forward-only never fetches all; turning it on clears FetchAll.
    rs->SetProp(prUniDirectional, true);
    EXPECT_FALSE(rs->FetchAllRows());
    rs->SetProp(prFetchAll, true);
    EXPECT_FALSE(rs->FetchAllRows());
    // Forward-only must be off before the lock is tested, as it alone would keep FetchAll false.
    rs->SetProp(prUniDirectional, false);
    // A locked FetchAll keeps its value.
    rs->SetProp(prLockFetchAll, true);
    rs->SetProp(prFetchAll, true);
    EXPECT_FALSE(rs->FetchAllRows());
    rs->SetProp(prLockFetchAll, false);
    rs->SetProp(prFetchAll, true);
    EXPECT_TRUE(rs->FetchAllRows());

    rs->SetProp(prLongStrings, false);
    rs->SetProp(prFlatBuffers, false);
    rs->SetProp(prEnableEmptyStrings, true);
    rs->SetProp(prCompressBlobMode, Integer(cbClient));
    rs->SetProp(prReadOnly, true);
    for (Integer code : {prExtendedFieldsInfo, prDefaultValues, prFieldsOrigin}) {
        rs->SetProp(code, true);
        rs->GetProp(code, v);
        EXPECT_TRUE(v.AsBoolean()) << code;
    }
    EXPECT_FALSE(rs->LongStrings());
    EXPECT_FALSE(rs->FlatBuffers());
    EXPECT_TRUE(rs->EnableEmptyStrings());
    EXPECT_EQ(rs->Cmd()->CompressBlob(), cbClient);
    for (Integer code : {5, 23, 24, 28, 50}) EXPECT_UNKNOWN_PROP(rs->SetProp(code, true), code);
    for (Integer code : {20, 21, 25, 29, 47}) EXPECT_UNKNOWN_PROP(rs->GetProp(code, v), code);
}

TEST(RecordSet, ForwardOnlyKeepsOneBlockAndCannotGoBack) {
    TRS rs = MakeRecordSet(5, 2);
    rs->SetProp(prUniDirectional, true);
    rs->Open();
    std::vector<Integer> seen;
    rs->SetToBegin();
    for (rs->GetNextRecord(nullptr); !rs->Eof(); rs->GetNextRecord(nullptr)) {
        seen.push_back(rs->Current());
        // Earlier rows are dropped as the next block arrives. The bound is an upper one because
        // five rows in blocks of two leave a last block of one.
        EXPECT_LE(rs->Held().size(), 2u);
    }
    EXPECT_EQ(seen, (std::vector<Integer>{10, 20, 30, 40, 50}));
    rs->GetPriorRecord(nullptr);
    EXPECT_TRUE(rs->Bof());
}

TEST(RecordSet, BackwardCursorFetchesEarlierWindows) {
    TRS rs = MakeRecordSet(6, 2);
    rs->FetchBack = true;
    rs->Open();
    rs->SetToBegin();
    rs->GetNextRecord(nullptr);
    rs->GetNextRecord(nullptr);
    rs->GetNextRecord(nullptr);
    rs->GetNextRecord(nullptr);
    EXPECT_EQ(rs->Current(), 40);
    // The third step left the window 10, 20 and fetched 30, 40 in its place, so the step back to
    // 30 needs no fetch but the one to 20 does.
    EXPECT_EQ(rs->Held(), (std::vector<Integer>{30, 40}));
    rs->GetPriorRecord(nullptr);
    EXPECT_EQ(rs->Current(), 30);
    rs->GetPriorRecord(nullptr);  // the window before
    EXPECT_EQ(rs->Current(), 20);
    EXPECT_EQ(rs->Held(), (std::vector<Integer>{10, 20}));
    rs->GetPriorRecord(nullptr);
    EXPECT_EQ(rs->Current(), 10);
    rs->GetPriorRecord(nullptr);
    EXPECT_TRUE(rs->Bof());
}

TEST(RecordSet, BreakingFetchAllContinuesBlockWise) {
    TRS rs = MakeRecordSet(3, 1);
    bool cancel = false;
    // The set is never opened here: the state is put in place by hand to stand for a fetch of all
    // rows under way.
    rs->Cmd()->SetCursorState(csFetchingAll);
    rs->BreakFetch();
    // The pending break request becomes a cancel, and the state drops from fetching all to plain
    // fetching, so the remaining rows can still come block by block.
    rs->NotifyBeforeFetch(cancel);
    EXPECT_TRUE(cancel);
    EXPECT_EQ(rs->Cmd()->GetCursorState(), csFetching);

    rs->Cmd()->SetCursorState(csFetchingAll);
    rs->ExecCommand();  // a new execution clears the break request
    EXPECT_FALSE(rs->WaitForFetchBreak());
    rs->Cmd()->SetCursorState(csFetchingAll);
    // The second way to stop: the handler asks for the cancel itself, with no break request
    // pending, and the state drops the same way.
    rs->OnBeforeFetch = [](bool& Cancel) { Cancel = true; };
    rs->NotifyBeforeFetch(cancel);
    EXPECT_TRUE(cancel);
    EXPECT_EQ(rs->Cmd()->GetCursorState(), csFetching);

    Integer after = 0;
    rs->OnAfterFetch = [&] { ++after; };
    rs->NotifyAfterFetch();
    EXPECT_EQ(after, 1);
}

TEST(RecordSet, PrepareDescribesOnlyRowReturningStatements) {
    TRS rs = MakeRecordSet(2, 5);
    rs->Prepare();
    EXPECT_TRUE(rs->Prepared());
    EXPECT_EQ(rs->InitFieldsCalls, 1);
    EXPECT_EQ(rs->Cmd()->GetCursorState(), csPrepared);
    rs->Open();
    EXPECT_EQ(rs->InitFieldsCalls, 1);  // prepared: described already
    rs->Close();
    // Added by hand so that UnPrepare has table information to clear.
    rs->TablesInfo()->Add()->SetTableName(u"T");
    rs->UnPrepare();
    EXPECT_FALSE(rs->Prepared());
    EXPECT_EQ(rs->TablesInfo()->Count(), 0);
    EXPECT_EQ(rs->Cmd()->GetCursorState(), csInactive);

    TRS statement = MakeRecordSet(0, 5);
    statement->SetCommandType(ctStatement);
    statement->Prepare();
    EXPECT_TRUE(statement->Prepared());
    EXPECT_EQ(statement->InitFieldsCalls, 0);
    EXPECT_FALSE(statement->RowsReturn());
}

TEST(RecordSet, FailedOpenLeavesCommandInactive) {
    TRS rs = MakeRecordSet(2, 5);
    rs->Cmd()->FailExecute = true;
    // Starting from csPrepared shows that the failed open itself resets the state, rather than
    // leaving it untouched.
    rs->Cmd()->SetCursorState(csPrepared);
    EXPECT_THROW(rs->Open(), Exception);
    EXPECT_FALSE(rs->Active());
    EXPECT_EQ(rs->Cmd()->GetCursorState(), csInactive);

    // An execution that succeeds but whose describe fails is set back from csExecuted.
    struct TBadDescribe : TTestRecordSet {
        void InternalInitFields() override { throw Exception(u"describe failed"); }
    };
    std::unique_ptr<TBadDescribe> bad = std::make_unique<TBadDescribe>();
    bad->Rows = {1};
    EXPECT_THROW(bad->Open(), Exception);
    EXPECT_EQ(bad->Cmd()->GetCursorState(), csInactive);
}

TEST(RecordSet, DisconnectKeepsRowsAndConnectionOptionsReachTheCache) {
    TRS rs = MakeRecordSet(3, 5);
    std::unique_ptr<TTestConnection, TFreeDeleter> conn(new TTestConnection);
    conn->SetProp(prConvertEOL, true);
    conn->SetProp(prDefaultSortType, Integer(stCaseInsensitive));
    rs->SetConnection(conn.get());
    rs->SetSQL(u"SELECT ID FROM T WHERE ID > :min");
    // The named parameter reaches the command as a positional marker.
    EXPECT_EQ(rs->Cmd()->SQL(), u"SELECT ID FROM T WHERE ID > ?");
    rs->Prepare();
    rs->Open();
    // The block size of 5 exceeds the three rows, so the open already fetched them all and the
    // disconnect loses none.
    rs->Disconnect();
    EXPECT_FALSE(rs->Prepared());
    EXPECT_EQ(rs->Held().size(), 3u);

    rs->SetProp(prIndexFieldNames, String(u"ID DESC"));
    ASSERT_EQ(rs->IndexFields().Count(), 1);
    // "ID DESC" names no sort type, so the connection's default applies.
    EXPECT_EQ(rs->IndexFields().Items(0)->SortType, stCaseInsensitive);
    EXPECT_EQ(ReadForward(*rs), (std::vector<Integer>{30, 20, 10}));
}

TEST(RecordSet, SortingFetchesTheRemainingRowsFirst) {
    TRS rs = MakeRecordSet(6, 2);
    rs->Open();
    EXPECT_EQ(rs->Held().size(), 2u);
    // Sorting only the held 10 and 20 would put 20 first and miss 60, so the other four rows have
    // to be fetched before the order is settled.
    rs->SetIndexFieldNames(u"ID DESC");
    EXPECT_EQ(rs->Held(), (std::vector<Integer>{60, 50, 40, 30, 20, 10}));
}

TEST(RecordSet, FilterUpdateWhileFetchingLeavesRowsToCome) {
    TRS rs = MakeRecordSet(4, 2);
    rs->Open();
    // Reads the row's value from the start of the record buffer. The largest value is 40, so the
    // filter would hide the unfetched rows as well.
    rs->SetFilterFunc([&](void* buf) {
        Integer v;
        std::memcpy(&v, buf, sizeof v);
        return v > 100;  // hides every row fetched so far
    });
    rs->FilterUpdated();
    // Two rows are still unfetched and might pass the filter, so having no visible row among the
    // held ones must not count as the end.
    EXPECT_FALSE(rs->Eof());
    rs->SetFilterFunc(nullptr);
    rs->FilterUpdated();
    // Hidden rows were only skipped, not dropped: without the filter all four come back in order.
    EXPECT_EQ(ReadForward(*rs), (std::vector<Integer>{10, 20, 30, 40}));
}

TEST(CRFieldDesc, QuotedNamesAreCached) {
    TTestCommand cmd;
    TSQLInfo* info = cmd.SQLInfo();
    TCRFieldDesc field;
    field.SetActualName(u"Order Date");
    EXPECT_EQ(field.ActualNameQuoted(info, false), u"\"Order Date\"");
    field.SetActualName(u"ID");
    // True forces quotes even on a plain name; with false, only a name that needs them, such as
    // one with a space, is quoted.
    EXPECT_EQ(field.ActualNameQuoted(info, true), u"\"ID\"");
    // Each flag value has its own cached text, and a rename doesn't clear it. The forced form was
    // first asked for after the rename and so shows ID, while the other still shows the old name
    // until ClearQuotedNames is called.
    EXPECT_EQ(field.ActualNameQuoted(info, false), u"\"Order Date\"");  // cached
    field.ClearQuotedNames();
    EXPECT_EQ(field.ActualNameQuoted(info, false), u"ID");
    EXPECT_FALSE(field.IsNational());
}

}  // namespace
