// Detail datasets following a master over a driver fixture: through parameters named after
// master fields, through MasterFields/DetailFields (a WHERE condition, or a local filter of
// the fetched rows), the delayed refresh, the circular-link check, the link fields reported to
// the host and the master values copied into a new detail record.
#include "tests/dataaccess/framework/ComponentSuite.h"

#include "dataaccess/core/Win32Timer.h"
#include "dataaccess/framework/REZevivoConnection.h"
#include "dataaccess/framework/REZevivoDataSet.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Forms.h"
#include "platform/win/Timers.h"
#include "platform/win/Windows.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Builds a master table M and a detail table D for each test and leaves the master dataset closed,
// so that a test can choose when it opens relative to the detail. Source is the link that details
// are attached to.
class MasterDetail : public TComponentSuite {
protected:
    void SetUp() override {
        // F and Owner come from the base fixture, so its setup has to run before the tables and
        // components are made.
        TComponentSuite::SetUp();
        F->ExecRaw(u"CREATE TABLE M (ID INTEGER PRIMARY KEY, KIND INTEGER, NAME VARCHAR(20))");
        F->ExecRaw(u"INSERT INTO M VALUES (1, 10, 'one'), (2, 20, 'two'), (3, NULL, 'three'), (4, 20, 'four')");
        F->ExecRaw(u"CREATE TABLE D (DID INTEGER PRIMARY KEY, MID INTEGER, MKIND INTEGER, VAL VARCHAR(20))");
        // Two rows tell the kinds of link apart. Row 'e' has MID 2 but MKIND 99, so it matches
        // master 2 by ID alone but not by ID and KIND. Row 'd' has a null MKIND, like the null
        // KIND of master 3.
        F->ExecRaw(u"INSERT INTO D VALUES (1, 1, 10, 'a'), (2, 1, 10, 'b'), (3, 2, 20, 'c'), (4, 3, NULL, 'd'), "
                   u"(5, 2, 99, 'e'), (6, 4, 20, 'f')");
        Connection = NewConnection();
        Master = NewDataSet(u"SELECT * FROM M ORDER BY ID");
        // Components created here belong to Owner, which frees them; no test deletes them.
        Source = new TDataSource(Owner.get());
        Source->SetDataSet(Master);
    }
    // The dataset comes back closed, with its SQL set and on the shared connection, so that links
    // and options can be set before the first open.
    TCustomDADataSet* NewDataSet(const String& SQL) {
        TCustomDADataSet* ds = F->CreateDataSet(Owner.get());
        ds->SetConnection(Connection);
        ds->SQL()->SetText(SQL);
        return ds;
    }
    // The VAL column of every detail row, in order.
    static String Values(TCustomDADataSet* Detail) {
        String text;
        Detail->First();
        while (!Detail->Eof()) {
            text += Detail->FieldByName(u"VAL")->AsString();
            Detail->Next();
        }
        Detail->First();
        return text;
    }

    TCustomDAConnection* Connection = nullptr;
    TCustomDADataSet* Master = nullptr;
    TDataSource* Source = nullptr;
};

TEST_P(MasterDetail, ParametersFollowTheMasterAndTheSameKeyRefreshesNothing) {
    // The parameter is named after the master's field ID, and that name is the whole link: no
    // field lists are set.
    TCustomDADataSet* detail = NewDataSet(u"SELECT * FROM D WHERE MID = :ID ORDER BY DID");
    detail->SetMasterSource(Source);
    Master->Open();
    detail->Open();
    EXPECT_EQ(Values(detail), u"ab");
    Master->Next();
    EXPECT_EQ(Values(detail), u"ce");
    EXPECT_EQ(detail->ParamByName(u"ID")->ParamType(), ptInput);
    // Another master record with the same key value changes no parameter, so nothing is re-read.
    Master->Close();
    // The extra SELECT puts a second 2 among the keys, which then run 1, 2, 2, 3, 4. MoveBy(1)
    // stops on the first 2 and the next move lands on the other.
    Master->SQL()->SetText(u"SELECT ID FROM M UNION ALL SELECT 2 ORDER BY 1");
    Master->Open();
    Master->MoveBy(1);
    ASSERT_EQ(Master->FieldByName(u"ID")->AsInteger(), 2);
    EXPECT_EQ(Values(detail), u"ce");
    // Taken after the detail has been read for key 2, so a statement caused by the coming move
    // would show as a difference.
    const Integer statements = F->StatementCount();
    Master->Next();
    ASSERT_EQ(Master->FieldByName(u"ID")->AsInteger(), 2);
    EXPECT_EQ(F->StatementCount(), statements);
}

TEST_P(MasterDetail, FieldListsBecomeAConditionAndSettingsReopen) {
    TCustomDADataSet* detail = NewDataSet(u"SELECT * FROM D ORDER BY DID");
    Master->Open();
    detail->Open();
    EXPECT_EQ(Values(detail), u"abcdef");
    detail->SetMasterSource(Source);
    detail->SetMasterFields(u"ID");
    detail->SetDetailFields(u"MID");
    EXPECT_TRUE(detail->Active()) << "an open detail reopens with the condition";
    EXPECT_EQ(Values(detail), u"ab");
    // The lists are set one after the other, so for a moment two master fields face one detail
    // field. Only the state after both calls is checked.
    detail->SetMasterFields(u"ID;KIND");
    detail->SetDetailFields(u"MID;MKIND");
    // Master 2 has KIND 20. Rows 'c' and 'e' both have MID 2, but the second pair leaves only 'c'.
    Master->Next();
    EXPECT_EQ(Values(detail), u"c") << "MKIND 99 does not match";
    detail->SetDetailFields(String());
    EXPECT_EQ(Values(detail), u"abcdef") << "without a detail list the link is gone";
}

TEST_P(MasterDetail, LocalLinksFilterFetchedRows) {
    TCustomDADataSet* detail = NewDataSet(u"SELECT * FROM D ORDER BY DID");
    // With this option the detail's query runs without a condition, and the links pick among the
    // fetched rows.
    detail->Options()->SetLocalMasterDetail(true);
    detail->SetMasterSource(Source);
    detail->SetMasterFields(u"ID;KIND");
    detail->SetDetailFields(u"MID;MKIND");
    Master->Open();
    detail->Open();
    EXPECT_EQ(Values(detail), u"ab");
    ASSERT_EQ(detail->LocalMDLinks().size(), 2u);
    // Counted once both datasets are open; the two master moves below must not add to it.
    const Integer statements = F->StatementCount();
    Master->Next();
    EXPECT_EQ(Values(detail), u"c");
    // A null master value matches only null detail values.
    Master->Next();
    // Index 1 is the KIND pair. An SQL comparison with null would let no row through, whereas the
    // local filter pairs null with null and finds 'd'.
    EXPECT_TRUE(detail->LocalMDLinks()[1].IsNull);
    EXPECT_EQ(Values(detail), u"d");
    EXPECT_EQ(F->StatementCount(), statements) << "the rows were filtered, not fetched again";
    // A master without records lets nothing through.
    Master->Close();
    Master->SQL()->SetText(u"SELECT * FROM M WHERE ID > 100");
    Master->Open();
    detail->Close();
    detail->Open();
    EXPECT_TRUE(detail->IsEmpty());
    // A pair naming a field one side lacks is skipped.
    Master->Close();
    Master->SQL()->SetText(u"SELECT * FROM M ORDER BY ID");
    Master->Open();
    detail->Close();
    // NOSUCH is paired with MKIND and falls away, which leaves ID with MID. The master stands on
    // record 1 again, hence 'a' and 'b'.
    detail->SetMasterFields(u"ID;NOSUCH");
    detail->Open();
    EXPECT_EQ(detail->LocalMDLinks().size(), 1u);
    EXPECT_EQ(Values(detail), u"ab");
}

TEST_P(MasterDetail, DetailDelayRefreshesAfterTheLastMasterMove) {
    UseTestClock(1000);
    // Puts the system clock back when the test ends, also when an ASSERT returns early.
    struct TClockGuard {
        ~TClockGuard() { UseSystemClock(); }
    } clock;
    TCustomDADataSet* detail = NewDataSet(u"SELECT * FROM D WHERE MID = :ID ORDER BY DID");
    detail->SetMasterSource(Source);
    detail->Options()->SetDetailDelay(500);
    Master->Open();
    detail->Open();
    ASSERT_NE(detail->DetailRefreshTimer(), nullptr);
    EXPECT_EQ(detail->DetailRefreshTimer()->Interval(), 500u);
    EXPECT_EQ(Values(detail), u"ab");
    // Moving the clock is not enough: the timer's handler runs only when messages are processed,
    // so both are done together.
    auto pass = [](UInt64 ms) {
        AdvanceTestClock(ms);
        Application->ProcessMessages();
    };
    // The moves come at 0 and 300 ms, and the second starts the 500 ms delay again. At 600 ms only
    // 300 have passed since then, so the old rows stay; at 850 ms it is 550, and the detail is
    // read once for master 3.
    Master->Next();
    pass(300);
    Master->Next();
    pass(300);
    EXPECT_EQ(Values(detail), u"ab") << "600 ms after the first move, 300 after the last";
    pass(250);
    EXPECT_EQ(Values(detail), u"d") << "refreshed for the record the master stands on";
    // The timer stops itself after the refresh and would otherwise fire again every 500 ms.
    EXPECT_FALSE(detail->DetailRefreshTimer()->Enabled());
}

TEST_P(MasterDetail, CircularLinksAreRefused) {
    TCustomDADataSet* detail = NewDataSet(u"SELECT * FROM D");
    auto* detailSource = new TDataSource(Owner.get());
    detailSource->SetDataSet(detail);
    detail->SetMasterSource(Source);
    // The first round gives the master a source that reads from its own detail, a loop of two
    // datasets. The second gives the master its own source, a loop of one.
    for (TDataSource* source : {detailSource, Source}) {
        TCustomDADataSet* target = source == detailSource ? Master : detail;
        TDataSource* before = target->MasterSource();
        if (source == Source) {
            // The master's own source, given to the master.
            target = Master;
            before = Master->MasterSource();
        }
        try {
            target->SetMasterSource(source);
            ADD_FAILURE() << "a circular link was accepted";
        } catch (EDatabaseError& E) {
            EXPECT_EQ(E.Message(), u"Circular datalinks are not allowed");
        }
        // A refused link must leave the property as it was, not cleared or half set.
        EXPECT_EQ(target->MasterSource(), before);
    }
}

TEST_P(MasterDetail, LinkFieldsAndNewDetailRecords) {
    TCustomDADataSet* byParams = NewDataSet(u"SELECT * FROM D WHERE MID = :ID AND MKIND = :KIND");
    byParams->SetMasterSource(Source);
    Master->Open();
    byParams->Open();
    std::vector<TField*> masterFields, detailFields;
    // With parameters, the master fields are those the parameters are named after. D has neither
    // ID nor KIND, so the detail side stays empty.
    byParams->GetDetailLinkFields(masterFields, detailFields);
    ASSERT_EQ(masterFields.size(), 2u);
    EXPECT_EQ(masterFields[0], Master->FieldByName(u"ID"));
    EXPECT_EQ(masterFields[1], Master->FieldByName(u"KIND"));
    EXPECT_TRUE(detailFields.empty()) << "the detail has no fields of those names";

    TCustomDADataSet* byLists = NewDataSet(u"SELECT * FROM D");
    byLists->SetMasterSource(Source);
    byLists->SetMasterFields(u"ID;KIND");
    byLists->SetDetailFields(u"MID;MKIND");
    byLists->Open();
    // The vectors still hold the results of the first call; a size of exactly 2 shows what this
    // call reports.
    byLists->GetDetailLinkFields(masterFields, detailFields);
    ASSERT_EQ(detailFields.size(), 2u);
    EXPECT_EQ(detailFields[0], byLists->FieldByName(u"MID"));
    EXPECT_EQ(detailFields[1], byLists->FieldByName(u"MKIND"));

    Master->Next();
    // Append fills the link fields from the current master record, here 2 and 20, so that the new
    // row belongs to it. Cancel then discards the row, so the table is not touched.
    byLists->Append();
    EXPECT_EQ(byLists->FieldByName(u"MID")->AsInteger(), 2);
    EXPECT_EQ(byLists->FieldByName(u"MKIND")->AsInteger(), 20);
    byLists->Cancel();
    // Without a master record nothing is copied.
    Master->Close();
    byLists->Close();
    byLists->SetMasterSource(nullptr);
    byLists->Open();
    byLists->Append();
    EXPECT_TRUE(byLists->FieldByName(u"MID")->IsNull());
    byLists->Cancel();
}

// A posted detail whose link field now names another master no longer belongs here.
TEST_P(MasterDetail, DetailMovedToAnotherMasterLeavesTheDetail) {
    TCustomDADataSet* detail = NewDataSet(u"SELECT DID, MID, VAL FROM D ORDER BY DID");
    detail->SetKeyFields(u"DID");
    detail->SetMasterSource(Source);
    detail->SetMasterFields(u"ID");
    detail->SetDetailFields(u"MID");
    Master->Open();
    detail->Open();
    EXPECT_EQ(Values(detail), u"ab");
    detail->Edit();
    detail->FieldByName(u"VAL")->SetAsString(u"a2");
    detail->Post();
    EXPECT_EQ(Values(detail), u"a2b") << "a change within the master stays";
    // Values has returned to the first row, so this edits the record with DID 1 once more.
    detail->Edit();
    detail->FieldByName(u"MID")->SetAsInteger(2);
    detail->Post();
    EXPECT_EQ(Values(detail), u"b");
    // Reads the table directly: the row left the detail's view but is still stored, now under
    // master 2. Moving the master there shows it again, as "a2ce".
    EXPECT_EQ(F->QueryRaw(u"SELECT MID FROM D WHERE DID = 1").AsInteger(), 2);
    Master->Next();
    EXPECT_EQ(Values(detail), u"a2ce");
    // With cached updates the record cannot be dropped.
    detail->Close();
    // Set while the dataset is closed. The same move of a row to another master is now refused at
    // Post, with an error.
    detail->SetCachedUpdates(true);
    detail->Open();
    detail->Edit();
    detail->FieldByName(u"MID")->SetAsInteger(1);
    try {
        detail->Post();
        ADD_FAILURE() << "posted";
    } catch (EDatabaseError& E) {
        EXPECT_EQ(E.Message(), u"Can not use Master/Detail with CachedUpdates");
    }
}

// The tests see the driver only through the fixture made by this factory; another driver would
// join by adding its own factory to the list.
INSTANTIATE_TEST_SUITE_P(SQLite, MasterDetail, ::testing::Values(TDAComponentFixtureFactory(MakeSQLiteFixture)));

}  // namespace
