// The metadata component over a driver fixture: kinds and restrictions, what closes it, how it
// uses the connection (counted connects, disconnected mode, a lost session), and the
// connection's name lists read through it.
#include "tests/dataaccess/framework/ComponentSuite.h"

#include "dataaccess/framework/REZevivoConnection.h"
#include "dataaccess/framework/REZevivoMetaData.h"
#include "dataaccess/framework/REZevivoTransaction.h"
#include "dataaccess/framework/REZevivoUtils.h"
#include "platform/rtl/StringList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Gives each test two tables and one index to list, plus helpers that turn datasets and string
// lists into vectors, so that one comparison covers content, order and count.
class MetaDataComponent : public TComponentSuite {
protected:
    void SetUp() override {
        TComponentSuite::SetUp();
        F->ExecRaw(u"CREATE TABLE DEPT (ID INTEGER PRIMARY KEY, NAME VARCHAR(20))");
        F->ExecRaw(u"CREATE TABLE EMP (ID INTEGER, DEPT INTEGER, NAME VARCHAR(20))");
        // The index lists DEPT before ID, the reverse of the table, so a result in table order
        // would be noticed.
        F->ExecRaw(u"CREATE UNIQUE INDEX EMP_KEY ON EMP (DEPT, ID)");
    }
    // Without a connection given, the component gets a new one of its own. Nothing is opened here,
    // which lets tests add restrictions first.
    TDAMetaData* NewMetaData(const String& Kind, TCustomDAConnection* Connection = nullptr) {
        auto* metaData = new TDAMetaData(Owner.get());
        metaData->SetConnection(Connection ? Connection : NewConnection());
        metaData->SetMetaDataKind(Kind);
        return metaData;
    }
    // The values of one column over all rows.
    static std::vector<String> Column(TDataSet* DataSet, const String& Name) {
        // Starts from the first row each time, so the dataset may stand anywhere, but it is left
        // at the end.
        std::vector<String> values;
        for (DataSet->First(); !DataSet->Eof(); DataSet->Next()) values.push_back(DataSet->FieldByName(Name)->AsString());
        return values;
    }
    static std::vector<String> Lines(TStrings* List) {
        std::vector<String> lines;
        for (Integer i = 0; i < List->Count(); ++i) lines.push_back(List->Strings(i));
        return lines;
    }
};

TEST_P(MetaDataComponent, KindsAndRestrictions) {
    struct TKindCase {
        const Char* Kind;
        std::vector<String> Restrictions;
        const Char* Column;
        std::vector<String> Values;
    };
    // Kinds match without regard to case, as "tables" and "Tables" show, and each restriction is a
    // NAME=value line. The procedures case expects an empty list, not an error.
    const std::vector<TKindCase> cases = {
        {u"tables", {}, u"TABLE_NAME", {u"DEPT", u"EMP"}},
        {u"Tables", {u"TABLE_NAME=EMP"}, u"TABLE_NAME", {u"EMP"}},
        {u"columns", {u"TABLE_NAME=EMP"}, u"COLUMN_NAME", {u"ID", u"DEPT", u"NAME"}},
        {u"indexcolumns", {u"TABLE_NAME=EMP", u"INDEX_NAME=EMP_KEY"}, u"COLUMN_NAME", {u"DEPT", u"ID"}},
        {u"procedures", {}, u"PROCEDURE_NAME", {}},
    };
    // One connection serves all the cases, while each case has its own component, so restrictions
    // do not carry over from one to the next.
    TCustomDAConnection* connection = NewConnection();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(StringToAnsi(c.Kind)));
        TDAMetaData* metaData = NewMetaData(c.Kind, connection);
        for (const String& line : c.Restrictions) metaData->Restrictions()->Add(line);
        metaData->Open();
        EXPECT_EQ(Column(metaData, c.Column), c.Values);
        EXPECT_TRUE(metaData->FieldByName(c.Column)->ReadOnly() || !metaData->CanModify());
    }

    TDAMetaData* unknown = NewMetaData(u"nonsense", connection);
    // An unknown kind is accepted when it is set and raises only on opening, after which the
    // component must still be closed.
    EXPECT_THROW(unknown->Open(), Exception);
    EXPECT_FALSE(unknown->Active());

    TStringList kinds, restrictions;
    // The lists of kinds and restrictions do not depend on the component's own kind, so the
    // component that failed to open can still supply them.
    unknown->GetMetaDataKinds(&kinds);
    EXPECT_GE(kinds.IndexOf(u"Tables"), 0);
    EXPECT_GE(kinds.IndexOf(u"IndexColumns"), 0);
    unknown->GetRestrictions(&restrictions, u"tables");
    EXPECT_GE(restrictions.IndexOf(u"TABLE_NAME"), 0);
}

TEST_P(MetaDataComponent, ChangingWhatIsListedCloses) {
    TCustomDAConnection* connection = NewConnection();
    TDAMetaData* metaData = NewMetaData(u"tables", connection);
    struct TChange {
        const char* Name;
        std::function<void()> Change;
        bool Closes;
    };
    // The changes build on one another: after the first three, the component lists the columns of
    // DEPT.
    const std::vector<TChange> changes = {
        {"the same kind", [&] { metaData->SetMetaDataKind(u"tables"); }, false},
        {"another kind", [&] { metaData->SetMetaDataKind(u"columns"); }, true},
        {"a restriction", [&] { metaData->Restrictions()->Add(u"TABLE_NAME=DEPT"); }, true},
        {"another connection", [&] { metaData->SetConnection(NewConnection()); }, true},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.Name);
        // Each round starts open, because a change that closes the list leaves it closed for the
        // next one.
        metaData->Open();
        c.Change();
        EXPECT_EQ(metaData->Active(), !c.Closes);
    }
    // The new connection has replaced only the link: the kind and the restriction are still in
    // force, so the columns of DEPT come back.
    metaData->Open();
    EXPECT_EQ(Column(metaData, u"COLUMN_NAME"), (std::vector<String>{u"ID", u"NAME"}));
}

TEST_P(MetaDataComponent, ConnectionUse) {
    // In disconnected mode the read connects for itself and lets go afterwards; the rows stay.
    TCustomDAConnection* connection = NewConnection();
    connection->Options()->SetDisconnectedMode(true);
    TDAMetaData* metaData = NewMetaData(u"tables", connection);
    metaData->Open();
    EXPECT_FALSE(connection->Connected());
    EXPECT_EQ(F->ConnectCount(), 1);
    // The session is gone by now, so these rows can only come from what the component has already
    // fetched.
    EXPECT_EQ(Column(metaData, u"TABLE_NAME"), (std::vector<String>{u"DEPT", u"EMP"}));

    // Otherwise the connection stays open, and its disconnect closes the list.
    TCustomDAConnection* plain = NewConnection();
    TDAMetaData* other = NewMetaData(u"tables", plain);
    other->Open();
    EXPECT_TRUE(plain->Connected());
    plain->Disconnect();
    EXPECT_FALSE(other->Active());

    // Created directly because NewMetaData would supply a connection.
    TDAMetaData* orphan = new TDAMetaData(Owner.get());
    orphan->SetMetaDataKind(u"tables");
    try {
        orphan->Open();
        FAIL() << "opened without a connection";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), u"Connection is not defined");
    }
    // Each operation begun on the connection must also have ended; an entry left here would mean
    // the read did not close its own.
    EXPECT_EQ(connection->OperationsStack().Count(), 0);
}

TEST_P(MetaDataComponent, OwnTransactionCountsOnlyWithSeveralTransactions) {
    TCustomDAConnection* connection = NewConnection();
    TDAMetaData* metaData = NewMetaData(u"tables", connection);
    TDATransaction* own = F->CreateTransaction(Owner.get());
    TREZevivoUtils::SetTransaction(metaData, own);
    // GetFTransaction gives the transaction assigned to the component, GetTransaction the one it
    // really uses. The two differ when the connection supports only one transaction, since the
    // connection's own is then used.
    EXPECT_EQ(TREZevivoUtils::GetFTransaction(metaData), own);
    EXPECT_EQ(TREZevivoUtils::UsedConnection(metaData), connection);
    TDATransaction* used = TREZevivoUtils::GetTransaction(metaData);
    if (TREZevivoUtils::IsMultipleTransactionsSupported(connection))
        EXPECT_EQ(used, own);
    else
        EXPECT_EQ(used, TREZevivoUtils::UsedTransaction(connection));
    // Freeing the transaction must clear the component's reference, or it would point to a
    // destroyed object.
    own->Free();
    EXPECT_EQ(TREZevivoUtils::GetFTransaction(metaData), nullptr) << "free-notified";
}

TEST_P(MetaDataComponent, LostSessionRepeatsTheRead) {
    TCustomDAConnection* connection = NewConnection();
    connection->Options()->SetLocalFailover(true);
    // Connects ahead of time so that there is a session to break. This is the first connect of the
    // two counted below; the second is made during Open.
    connection->Connect();
    TDAMetaData* metaData = NewMetaData(u"tables", connection);
    F->BreakSessions();
    metaData->Open();
    EXPECT_EQ(Column(metaData, u"TABLE_NAME"), (std::vector<String>{u"DEPT", u"EMP"}));
    EXPECT_EQ(F->ConnectCount(), 2) << "one reconnect";
    EXPECT_EQ(connection->OperationsStack().Count(), 0);
}

TEST_P(MetaDataComponent, FreedConnectionLeavesNoDanglingLink) {
    TCustomDAConnection* connection = NewConnection();
    TDAMetaData* metaData = NewMetaData(u"tables", connection);
    metaData->Open();
    // The list is open when its connection goes: the component must both close and forget the
    // pointer.
    connection->Free();
    EXPECT_EQ(metaData->Connection(), nullptr);
    EXPECT_FALSE(metaData->Active());
}

TEST_P(MetaDataComponent, ConnectionNameLists) {
    TCustomDAConnection* connection = NewConnection();
    TStringList list;
    // Each call replaces the list's contents; this entry would show up in the first comparison if
    // names were merely added.
    list.Add(u"stale");
    connection->GetTableNames(&list);
    EXPECT_EQ(Lines(&list), (std::vector<String>{u"DEPT", u"EMP"}));
    // With the flag set, names carry their database in front; SQLite calls its primary database
    // main.
    connection->GetTableNames(&list, true);
    EXPECT_EQ(Lines(&list), (std::vector<String>{u"main.DEPT", u"main.EMP"}));
    connection->GetDatabaseNames(&list);
    EXPECT_EQ(Lines(&list), std::vector<String>{u"main"});
    connection->GetStoredProcNames(&list);
    EXPECT_TRUE(Lines(&list).empty());
    // The component has no owner, so the caller must free it, here through the deleter. It is
    // already linked to the connection that made it.
    std::unique_ptr<TDAMetaData, TFreeDeleter> created(connection->CreateMetaData());
    EXPECT_EQ(created->Connection(), connection);
}

INSTANTIATE_TEST_SUITE_P(SQLite, MetaDataComponent, ::testing::Values(TDAComponentFixtureFactory(MakeSQLiteFixture)));

}  // namespace
