// The class-level access to component internals, exercised on the Oracle components in direct
// mode against the stand-in: what each operation answers is what the Oracle component holds,
// and what it sets the Oracle component then shows.
#include "dataaccess/framework/REZevivoUtils.h"
#include "dataaccess/oracle/OraDataSet.h"
#include "dataaccess/oracle/OraSQL.h"

#include "OraQuerySupport.h"

#include "platform/rtl/StringList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

class OraUtilsTest : public OraQueryTest {
protected:
    static void SetUpTestSuite() {
        OraQueryTest::SetUpTestSuite();
        CreateSampleProcedures(*engine, "SCOTT");
    }
};

// A query over DEPT, a stand-alone statement, a transaction and an update-SQL component, all on
// the test's connected session and owned by Owner.
struct TOraUtilsComponents {
    std::unique_ptr<TComponent> Owner = std::make_unique<TComponent>(nullptr);
    TOraSession* Session;
    TOraQuery* DataSet;
    TOraSQL* Command;
    TOraTransaction* Transaction;
    TOraUpdateSQL* UpdateSQL;

    explicit TOraUtilsComponents(TOraSession* On) : Session(On) {
        DataSet = new TOraQuery(Owner.get());
        DataSet->SetSession(Session);
        DataSet->SQL()->SetText(u"SELECT DEPTNO, DNAME, LOC FROM DEPT");
        Command = new TOraSQL(Owner.get());
        Command->SetSession(Session);
        Command->SetText(u"UPDATE DEPT SET LOC = :LOC WHERE DEPTNO = :DEPTNO");
        Transaction = new TOraTransaction(Owner.get());
        Transaction->SetDefaultConnection(Session);
        UpdateSQL = new TOraUpdateSQL(Owner.get());
    }
};

struct TOraUtilsCase {
    const char* Operations;
    std::function<void(TOraUtilsComponents&)> Check;
};

TEST_F(OraUtilsTest, OperationsForwardToTheOracleComponents) {
    using U = TREZevivoUtils;
    const std::vector<TOraUtilsCase> cases = {
        // Connection.
        {"GetCommand, GetSQLs", [](TOraUtilsComponents& c) {
             EXPECT_EQ(U::GetCommand(c.Session), c.Session->InternalCommand());
             ASSERT_NE(U::GetCommand(c.Session), nullptr);
             EXPECT_TRUE(U::GetCommand(c.Session)->InheritsFrom(TOraSQL::StaticClass()));
             const auto& commands = U::GetSQLs(c.Session);
             EXPECT_NE(std::find(commands.begin(), commands.end(), c.Command), commands.end());
         }},
        // Dataset.
        {"UsedConnection, CheckConnection, CheckIRecordSet (dataset)", [](TOraUtilsComponents& c) {
             EXPECT_EQ(U::UsedConnection(c.DataSet), c.Session);
             c.Session->Disconnect();
             U::CheckConnection(c.DataSet);
             EXPECT_TRUE(c.Session->Connected());
             U::CheckIRecordSet(c.DataSet);
             ASSERT_NE(c.DataSet->IRecordSet(), nullptr);
             EXPECT_TRUE(c.DataSet->IRecordSet()->InheritsFrom(TOCIRecordSet::StaticClass()));
         }},
        {"UsedTransaction, GetTransaction, SetTransaction, GetFTransaction (dataset)", [](TOraUtilsComponents& c) {
             EXPECT_EQ(U::UsedTransaction(c.DataSet), c.Session->UsedTransaction());
             EXPECT_EQ(U::GetFTransaction(c.DataSet), nullptr);
             U::SetTransaction(c.DataSet, c.Transaction);
             EXPECT_EQ(c.DataSet->Transaction(), c.Transaction);
             EXPECT_EQ(U::GetFTransaction(c.DataSet), c.Transaction);
         }},
        {"GetTablesInfo, GetSQLInfo, GetIRecordSet, GetICommand (dataset)", [](TOraUtilsComponents& c) {
             c.DataSet->Open();
             EXPECT_EQ(c.DataSet->RecordCount(), 3);
             ASSERT_NE(U::GetTablesInfo(c.DataSet), nullptr);
             EXPECT_EQ(U::GetTablesInfo(c.DataSet), c.DataSet->IRecordSet()->TablesInfo());
             EXPECT_NE(U::GetSQLInfo(c.DataSet), nullptr);
             EXPECT_EQ(U::GetSQLInfo(c.DataSet), c.DataSet->ICommand()->SQLInfo());
             EXPECT_EQ(U::GetIRecordSet(c.DataSet), c.DataSet->IRecordSet());
             ASSERT_NE(U::GetICommand(c.DataSet), nullptr);
             EXPECT_TRUE(U::GetICommand(c.DataSet)->InheritsFrom(TOCICommand::StaticClass()));
         }},
        {"GetUpdatingTable, SetUpdatingTable, GetKeyFields, SetKeyFields", [](TOraUtilsComponents& c) {
             U::SetUpdatingTable(c.DataSet, u"DEPT");
             EXPECT_EQ(c.DataSet->UpdatingTable(), u"DEPT");
             EXPECT_EQ(U::GetUpdatingTable(c.DataSet), u"DEPT");
             U::SetKeyFields(c.DataSet, u"DEPTNO");
             EXPECT_EQ(c.DataSet->KeyFields(), u"DEPTNO");
             EXPECT_EQ(U::GetKeyFields(c.DataSet), u"DEPTNO");
         }},
        {"GetFetchAll, SetFetchAll, GetLockMode, SetLockMode, GetCursor", [](TOraUtilsComponents& c) {
             U::SetFetchAll(c.DataSet, true);
             EXPECT_TRUE(c.DataSet->FetchAll());
             EXPECT_TRUE(U::GetFetchAll(c.DataSet));
             U::SetLockMode(c.DataSet, lmPessimistic);
             EXPECT_EQ(c.DataSet->LockMode(), lmPessimistic);
             EXPECT_EQ(U::GetLockMode(c.DataSet), lmPessimistic);
             EXPECT_EQ(U::GetCursor(c.DataSet), c.DataSet->GetCursor());
         }},
        {"QuickOpen, Restore", [](TOraUtilsComponents& c) {
             c.DataSet->SetFetchRows(10);
             TQuickOpenInfo info;
             U::QuickOpen(c.DataSet, info);
             EXPECT_TRUE(c.DataSet->Active());
             EXPECT_EQ(c.DataSet->FetchRows(), 1);
             EXPECT_NE(c.DataSet->FindField(u"DNAME"), nullptr);
             EXPECT_EQ(info.OldFetchRows, 10);
             U::Restore(c.DataSet, info);
             EXPECT_FALSE(c.DataSet->Active());
             EXPECT_EQ(c.DataSet->FetchRows(), 10);
         }},
        {"GetUpdatingTableIdx, GetIdentityField, GetKeyAndDataFields, QuoteName", [](TOraUtilsComponents& c) {
             c.DataSet->SetKeyFields(u"DEPTNO");
             c.DataSet->Open();
             EXPECT_EQ(U::GetUpdatingTableIdx(c.DataSet), 0);
             EXPECT_EQ(U::GetIdentityField(c.DataSet), c.DataSet->DADataSetService()->GetIdentityField());
             TKeyAndDataFields fields;
             U::GetKeyAndDataFields(c.DataSet, fields, false);
             ASSERT_EQ(fields.KeyFieldDescs.size(), 1u);
             EXPECT_EQ(fields.KeyFieldDescs[0]->Name(), u"DEPTNO");
             std::vector<String> data;
             for (auto* desc : fields.DataFieldDescs) data.push_back(desc->Name());
             EXPECT_NE(std::find(data.begin(), data.end(), u"DNAME"), data.end());
             EXPECT_NE(std::find(data.begin(), data.end(), u"LOC"), data.end());
             EXPECT_EQ(U::QuoteName(c.DataSet, u"lower"), u"\"lower\"");
         }},
        {"CreateProcCall (dataset, command)", [](TOraUtilsComponents& c) {
             U::CreateProcCall(c.DataSet, u"BUMP", true, false);
             EXPECT_NE(c.DataSet->SQL()->Text().find(u"BUMP("), String::npos) << StringToUtf8(c.DataSet->SQL()->Text());
             EXPECT_NE(c.DataSet->Params()->FindParam(u"P_VALUE"), nullptr);
             U::CreateProcCall(c.Command, u"BUMP", true, false);
             EXPECT_NE(c.Command->Text().find(u"BUMP("), String::npos) << StringToUtf8(c.Command->Text());
             ASSERT_NE(c.Command->FindParam(u"P_VALUE"), nullptr);
             c.Command->ParamByName(u"P_VALUE")->SetAsInteger(1);
             U::Execute(c.Command);
             EXPECT_EQ(c.Command->ParamByName(u"P_VALUE")->AsInteger(), 2);
         }},
        // Command.
        {"UsedConnection, CheckConnection, GetICommand (command)", [](TOraUtilsComponents& c) {
             EXPECT_EQ(U::UsedConnection(c.Command), c.Session);
             c.Session->Disconnect();
             U::CheckConnection(c.Command);
             EXPECT_TRUE(c.Session->Connected());
             ASSERT_NE(U::GetICommand(c.Command), nullptr);
             EXPECT_TRUE(U::GetICommand(c.Command)->InheritsFrom(TOCICommand::StaticClass()));
         }},
        {"GetAutoCommit, SetAutoCommit (command, dataset)", [](TOraUtilsComponents& c) {
             U::SetAutoCommit(c.Command, true);
             EXPECT_TRUE(c.Command->AutoCommit());
             EXPECT_TRUE(U::GetAutoCommit(c.Command));
             U::SetAutoCommit(c.DataSet, false);
             EXPECT_FALSE(c.DataSet->AutoCommit());
             EXPECT_FALSE(U::GetAutoCommit(c.DataSet));
         }},
        {"UsedTransaction, GetTransaction, SetTransaction, GetFTransaction (command)", [](TOraUtilsComponents& c) {
             EXPECT_EQ(U::UsedTransaction(c.Command), c.Session->UsedTransaction());
             U::SetTransaction(c.Command, c.Transaction);
             EXPECT_EQ(c.Command->Transaction(), c.Transaction);
             EXPECT_EQ(U::GetFTransaction(c.Command), c.Transaction);
         }},
        {"Disconnect", [](TOraUtilsComponents& c) {
             c.Command->Prepare();
             ASSERT_TRUE(c.Command->Prepared());
             U::Disconnect(c.Command);
             EXPECT_FALSE(c.Command->Prepared());
             EXPECT_TRUE(c.Session->Connected());
         }},
        {"CreateParamsObject", [](TOraUtilsComponents& c) {
             std::unique_ptr<TDAParams> params(U::CreateParamsObject(c.Command));
             ASSERT_NE(params, nullptr);
             EXPECT_TRUE(params->InheritsFrom(TOraParams::StaticClass()));
             EXPECT_EQ(params->Count(), 0);
             EXPECT_TRUE(params->Add()->InheritsFrom(TOraParam::StaticClass()));
         }},
        {"ParseSQL", [](TOraUtilsComponents& c) {
             U::CheckConnection(c.Command);  // the driver command parses
             std::unique_ptr<TDAParams> params(U::CreateParamsObject(c.Command));
             String result;
             U::ParseSQL(c.Command, u"SELECT :A, :B FROM DUAL", result, u"", params.get());
             ASSERT_EQ(params->Count(), 2);
             EXPECT_EQ(params->Items(0)->Name(), u"A");
             EXPECT_EQ(params->Items(1)->Name(), u"B");
         }},
        // Command or dataset.
        {"SetSQLText, GetParams, Execute, GetRowsAffected, GetSQL", [](TOraUtilsComponents& c) {
             U::SetSQLText(c.Command, u"UPDATE DEPT SET LOC = LOC WHERE DEPTNO >= :LOW", false, false);
             EXPECT_EQ(U::GetSQL(c.Command)->Text(), c.Command->SQL()->Text());
             ASSERT_EQ(U::GetParams(c.Command)->Count(), 1);
             U::GetParams(c.Command)->Items(0)->SetAsInteger(20);
             U::Execute(c.Command);
             EXPECT_EQ(U::GetRowsAffected(c.Command), 2);
         }},
        {"SetSQL", [](TOraUtilsComponents& c) {
             c.DataSet->Open();
             TStringList same;
             same.SetText(c.DataSet->SQL()->Text());
             U::SetSQL(c.DataSet, &same);
             EXPECT_TRUE(c.DataSet->Active()) << "the same text changes nothing";
             TStringList other;
             other.SetText(u"SELECT DEPTNO FROM DEPT");
             U::SetSQL(c.DataSet, &other);
             EXPECT_FALSE(c.DataSet->Active());
             EXPECT_EQ(U::GetSQL(c.DataSet)->Text(), other.Text());
             U::SetSQL(c.Command, &other);
             EXPECT_EQ(c.Command->SQL()->Text(), other.Text());
         }},
        {"Open, GetLockDebug, SetLockDebug", [](TOraUtilsComponents& c) {
             U::SetLockDebug(c.DataSet, true);
             EXPECT_TRUE(U::GetLockDebug(c.DataSet));
             U::SetLockDebug(c.Command, true);
             EXPECT_TRUE(U::GetLockDebug(c.Command));
             U::Open(c.DataSet);
             EXPECT_TRUE(c.DataSet->Active());
             EXPECT_EQ(c.DataSet->RecordCount(), 3);
         }},
        // Update-SQL component.
        {"GetDataSetClass, GetSQLClass", [](TOraUtilsComponents& c) {
             EXPECT_EQ(U::GetDataSetClass(c.UpdateSQL), TOraDataSet::StaticClass());
             EXPECT_EQ(U::GetSQLClass(c.UpdateSQL), TOraSQL::StaticClass());
         }},
    };
    for (const TOraUtilsCase& c : cases) {
        SCOPED_TRACE(c.Operations);
        TOraUtilsComponents components(session);
        c.Check(components);
        if (!session->Connected()) session->Connect();
        session->Rollback();
    }
}

}  // namespace
