// The framework's data source and the class-level access to component internals.
#include "dataaccess/framework/REZevivoCommand.h"
#include "dataaccess/framework/REZevivoConnectDialog.h"
#include "dataaccess/framework/REZevivoParams.h"
#include "dataaccess/framework/REZevivoSQLGenerator.h"
#include "dataaccess/framework/REZevivoUpdateSQL.h"
#include "dataaccess/framework/REZevivoUtils.h"
#include "platform/rtl/Registry.h"
#include "platform/rtl/StringList.h"
#include "tests/support/DAComponentFixture.h"
#include "tests/support/TestDAComponents.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

TEST(CRDataSource, DesignCreationFlagFollowsTheOwnerAndLoading) {
    struct TCase {
        bool Designing;
        bool Expected;
    };
    for (TCase c : {TCase{true, true}, TCase{false, false}}) {
        TComponent owner(nullptr);
        owner.SetDesigning(c.Designing);
        auto* ds = new TCRDataSource(&owner);
        EXPECT_EQ(TREZevivoUtils::GetDesignCreate(ds), c.Expected);
        ds->Loaded();
        EXPECT_FALSE(TREZevivoUtils::GetDesignCreate(ds));
        TREZevivoUtils::SetDesignCreate(ds, true);
        EXPECT_TRUE(TREZevivoUtils::GetDesignCreate(ds));
    }
    TCRDataSource orphan(nullptr);
    EXPECT_FALSE(TREZevivoUtils::GetDesignCreate(&orphan));
}

TEST(CRDataSource, AssignsToDataSourcesOnly) {
    TDataSet data(nullptr);
    TCRDataSource source(nullptr);
    source.SetDataSet(&data);
    source.SetAutoEdit(false);
    source.SetEnabled(false);
    TDataSource target(nullptr);
    ASSERT_TRUE(target.AutoEdit());
    ASSERT_TRUE(target.Enabled());
    target.Assign(&source);
    EXPECT_EQ(target.DataSet(), &data);
    EXPECT_FALSE(target.AutoEdit());
    EXPECT_FALSE(target.Enabled());

    TStringList other;
    try {
        other.Assign(&source);
        FAIL() << "assigning a data source to a string list must fail";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), u"Cannot assign a TCRDataSource to a TStringList");
    }
    target.SetDataSet(nullptr);
    source.SetDataSet(nullptr);
}

TEST(REZevivoUtils, ParameterAndMacroAccessForwards) {
    TDAParams params(nullptr);
    auto* p = static_cast<TDAParam*>(params.Add());
    EXPECT_FALSE(TREZevivoUtils::GetNational(p));
    p->SetNational(true);
    EXPECT_TRUE(TREZevivoUtils::GetNational(p));
    for (TFieldType t : {ftBlob, ftMemo, ftCursor, ftInteger, ftString})
        EXPECT_EQ(TREZevivoUtils::IsObjectDataType(p, t), p->IsObjectDataType(t)) << int(t);
    EXPECT_TRUE(TREZevivoUtils::IsObjectDataType(p, ftBlob));
    EXPECT_FALSE(TREZevivoUtils::IsObjectDataType(p, ftInteger));
}

// A connect dialog with a registry root of its own, for the history it writes.
class TUtilsTestDialog : public TCustomConnectDialog {
    QV_CLASS(TUtilsTestDialog, TCustomConnectDialog)

    explicit TUtilsTestDialog(TComponent* Owner) : TCustomConnectDialog(Owner) {}
    String GetKeyPath() override { return u"\\SOFTWARE\\QuilvaroUtilsTest\\"; }
};

// Components over the SQLite test driver: a connected connection, a dataset and a stand-alone
// command on it, a transaction of their own, a metadata component, an update-SQL component
// and a connect dialog. Table T holds the rows 1 and 2.
struct TUtilsComponents {
    std::unique_ptr<TDAComponentFixture> F = MakeSQLiteFixture();
    std::unique_ptr<TComponent> Owner = std::make_unique<TComponent>(nullptr);
    TCustomDAConnection* Connection;
    TCustomDADataSet* DataSet;
    TCustomDASQL* Command;
    TDATransaction* Transaction;
    TCustomDAUpdateSQL* UpdateSQL;
    TUtilsTestDialog* Dialog;

    TUtilsComponents() {
        F->ExecRaw(u"CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME VARCHAR(10))");
        F->ExecRaw(u"INSERT INTO T VALUES (1, 'a'), (2, 'b')");
        Connection = F->CreateConnection(Owner.get());
        Connection->SetConnected(true);
        DataSet = F->CreateDataSet(Owner.get());
        DataSet->SetConnection(Connection);
        DataSet->SQL()->SetText(u"SELECT ID, NAME FROM T");
        Command = new TCustomDASQL(Owner.get());
        Command->SetConnection(Connection);
        Command->SQL()->SetText(u"UPDATE T SET NAME = :NAME WHERE ID = :ID");
        Transaction = F->CreateTransaction(Owner.get());
        Transaction->SetDefaultConnection(Connection);
        UpdateSQL = new TCustomDAUpdateSQL(Owner.get());
        Dialog = new TUtilsTestDialog(Owner.get());
    }
    ~TUtilsComponents() {
        Owner.reset();
        F.reset();
    }
};

struct TUtilsCase {
    const char* Operations;
    std::function<void(TUtilsComponents&)> Check;
};

// Each operation of the access class, exercised on real components: what it answers is what the
// component holds, and what it sets is what the component then shows.
TEST(REZevivoUtils, OperationsForwardToTheComponents) {
    using U = TREZevivoUtils;
    const std::vector<TUtilsCase> cases = {
        // Connection.
        {"GetCommand", [](TUtilsComponents& c) {
             EXPECT_EQ(U::GetCommand(c.Connection), c.Connection->InternalCommand());
             EXPECT_NE(U::GetCommand(c.Connection), nullptr);
         }},
        {"GetSQLs", [](TUtilsComponents& c) {
             const auto& commands = U::GetSQLs(c.Connection);
             EXPECT_NE(std::find(commands.begin(), commands.end(), c.Command), commands.end());
         }},
        // Transaction, dataset, command, update-SQL component: the design-time creation flag.
        {"GetDesignCreate, SetDesignCreate", [](TUtilsComponents& c) {
             TComponent designer(nullptr);
             designer.SetDesigning(true);
             auto* transaction = c.F->CreateTransaction(&designer);
             auto* dataSet = c.F->CreateDataSet(&designer);
             auto* command = new TCustomDASQL(&designer);
             auto* updateSQL = new TCustomDAUpdateSQL(&designer);
             EXPECT_TRUE(U::GetDesignCreate(transaction));
             EXPECT_TRUE(U::GetDesignCreate(dataSet));
             EXPECT_TRUE(U::GetDesignCreate(command));
             EXPECT_TRUE(U::GetDesignCreate(updateSQL));
             command->Loaded();
             EXPECT_FALSE(U::GetDesignCreate(command));
             EXPECT_FALSE(U::GetDesignCreate(c.Transaction));
             EXPECT_FALSE(U::GetDesignCreate(c.DataSet));
             EXPECT_FALSE(U::GetDesignCreate(c.Command));
             EXPECT_FALSE(U::GetDesignCreate(c.UpdateSQL));
             U::SetDesignCreate(c.Transaction, true);
             U::SetDesignCreate(c.DataSet, true);
             U::SetDesignCreate(c.Command, true);
             U::SetDesignCreate(c.UpdateSQL, true);
             EXPECT_TRUE(U::GetDesignCreate(c.Transaction));
             EXPECT_TRUE(U::GetDesignCreate(c.DataSet));
             EXPECT_TRUE(U::GetDesignCreate(c.Command));
             EXPECT_TRUE(U::GetDesignCreate(c.UpdateSQL));
         }},
        // Dataset.
        {"UsedConnection, CheckConnection (dataset)", [](TUtilsComponents& c) {
             EXPECT_EQ(U::UsedConnection(c.DataSet), c.Connection);
             c.Connection->Disconnect();
             U::CheckConnection(c.DataSet);
             EXPECT_TRUE(c.Connection->Connected());
             EXPECT_NE(c.DataSet->IRecordSet(), nullptr);
         }},
        {"UsedTransaction, GetTransaction, SetTransaction, GetFTransaction (dataset)", [](TUtilsComponents& c) {
             EXPECT_EQ(U::UsedTransaction(c.DataSet), c.Connection->UsedTransaction());
             EXPECT_EQ(U::GetTransaction(c.DataSet), c.Connection->UsedTransaction());
             EXPECT_EQ(U::GetFTransaction(c.DataSet), nullptr);
             U::SetTransaction(c.DataSet, c.Transaction);
             EXPECT_EQ(c.DataSet->Transaction(), c.Transaction);
             EXPECT_EQ(U::GetFTransaction(c.DataSet), c.Transaction);
         }},
        {"CheckIRecordSet, GetTablesInfo, GetSQLInfo", [](TUtilsComponents& c) {
             U::CheckIRecordSet(c.DataSet);
             ASSERT_NE(c.DataSet->IRecordSet(), nullptr);
             EXPECT_TRUE(c.DataSet->IRecordSet()->InheritsFrom(TSQLiteRecordSet::StaticClass()));
             c.DataSet->Open();
             ASSERT_NE(U::GetTablesInfo(c.DataSet), nullptr);
             EXPECT_EQ(U::GetTablesInfo(c.DataSet), c.DataSet->IRecordSet()->TablesInfo());
             EXPECT_EQ(U::GetSQLInfo(c.DataSet), c.DataSet->ICommand()->SQLInfo());
             EXPECT_NE(U::GetSQLInfo(c.DataSet), nullptr);
         }},
        {"GetUpdatingTable, SetUpdatingTable, GetKeyFields, SetKeyFields", [](TUtilsComponents& c) {
             U::SetUpdatingTable(c.DataSet, u"T");
             EXPECT_EQ(c.DataSet->UpdatingTable(), u"T");
             EXPECT_EQ(U::GetUpdatingTable(c.DataSet), u"T");
             U::SetKeyFields(c.DataSet, u"ID");
             EXPECT_EQ(c.DataSet->KeyFields(), u"ID");
             EXPECT_EQ(U::GetKeyFields(c.DataSet), u"ID");
         }},
        {"GetFetchAll, SetFetchAll, GetLockMode, SetLockMode, GetCursor", [](TUtilsComponents& c) {
             U::SetFetchAll(c.DataSet, true);
             EXPECT_TRUE(c.DataSet->FetchAll());
             EXPECT_TRUE(U::GetFetchAll(c.DataSet));
             U::SetLockMode(c.DataSet, lmOptimistic);
             EXPECT_EQ(c.DataSet->LockMode(), lmOptimistic);
             EXPECT_EQ(U::GetLockMode(c.DataSet), lmOptimistic);
             EXPECT_EQ(U::GetCursor(c.DataSet), c.DataSet->GetCursor());
         }},
        {"QuickOpen, Restore", [](TUtilsComponents& c) {
             c.DataSet->SetFetchRows(10);
             c.DataSet->SetDebug(true);
             TQuickOpenInfo info;
             U::QuickOpen(c.DataSet, info);
             EXPECT_TRUE(c.DataSet->Active());
             EXPECT_EQ(c.DataSet->FetchRows(), 1);
             EXPECT_FALSE(c.DataSet->Debug());
             EXPECT_NE(c.DataSet->FindField(u"NAME"), nullptr);
             EXPECT_FALSE(info.OldActive);
             EXPECT_EQ(info.OldFetchRows, 10);
             U::Restore(c.DataSet, info);
             EXPECT_FALSE(c.DataSet->Active());
             EXPECT_EQ(c.DataSet->FetchRows(), 10);
             EXPECT_TRUE(c.DataSet->Debug());
         }},
        {"GetUpdateSQLStatementTypes", [](TUtilsComponents& c) {
             EXPECT_EQ(U::GetUpdateSQLStatementTypes(c.DataSet),
                       (TStatementTypes{stInsert, stUpdate, stDelete, stLock, stRefresh}));
         }},
        {"GetUpdatingTableIdx, GetIdentityField, GetKeyAndDataFields", [](TUtilsComponents& c) {
             c.DataSet->SetKeyFields(u"ID");
             c.DataSet->Open();
             EXPECT_EQ(U::GetUpdatingTableIdx(c.DataSet), c.DataSet->DADataSetService()->UpdatingTableInfoIdx());
             EXPECT_EQ(U::GetUpdatingTableIdx(c.DataSet), 0);
             EXPECT_EQ(U::GetIdentityField(c.DataSet), c.DataSet->DADataSetService()->GetIdentityField());
             TKeyAndDataFields fields;
             U::GetKeyAndDataFields(c.DataSet, fields, false);
             ASSERT_EQ(fields.KeyFieldDescs.size(), 1u);
             EXPECT_EQ(fields.KeyFieldDescs[0]->Name(), u"ID");
             EXPECT_FALSE(fields.DataFieldDescs.empty());
         }},
        {"CreateProcCall (dataset, command)", [](TUtilsComponents& c) {
             U::CreateProcCall(c.DataSet, u"P", false, false);
             EXPECT_EQ(c.DataSet->SQL()->Text().substr(0, 7), u"CALL P(");
             U::CreateProcCall(c.Command, u"Q", false, false);
             EXPECT_EQ(c.Command->SQL()->Text().substr(0, 7), u"CALL Q(");
         }},
        {"FOwner (dataset options)", [](TUtilsComponents& c) {
             EXPECT_EQ(U::FOwner(c.DataSet->Options()), c.DataSet);
         }},
        // Command.
        {"UsedConnection, CheckConnection, GetICommand (command)", [](TUtilsComponents& c) {
             EXPECT_EQ(U::UsedConnection(c.Command), c.Connection);
             c.Connection->Disconnect();
             U::CheckConnection(c.Command);
             EXPECT_TRUE(c.Connection->Connected());
             ASSERT_NE(U::GetICommand(c.Command), nullptr);
             EXPECT_EQ(U::GetICommand(c.Command), c.Command->ICommand());
         }},
        {"GetAutoCommit, SetAutoCommit (command, dataset)", [](TUtilsComponents& c) {
             U::SetAutoCommit(c.Command, true);
             EXPECT_TRUE(c.Command->AutoCommit());
             EXPECT_TRUE(U::GetAutoCommit(c.Command));
             U::SetAutoCommit(c.DataSet, false);
             EXPECT_FALSE(c.DataSet->AutoCommit());
             EXPECT_FALSE(U::GetAutoCommit(c.DataSet));
         }},
        {"UsedTransaction, GetTransaction, SetTransaction, GetFTransaction (command)", [](TUtilsComponents& c) {
             EXPECT_EQ(U::UsedTransaction(c.Command), c.Connection->UsedTransaction());
             EXPECT_EQ(U::GetTransaction(c.Command), c.Connection->UsedTransaction());
             U::SetTransaction(c.Command, c.Transaction);
             EXPECT_EQ(c.Command->Transaction(), c.Transaction);
             EXPECT_EQ(U::GetFTransaction(c.Command), c.Transaction);
         }},
        {"Disconnect", [](TUtilsComponents& c) {
             c.Command->Prepare();
             ASSERT_TRUE(c.Command->Prepared());
             U::Disconnect(c.Command);
             EXPECT_FALSE(c.Command->Prepared());
             EXPECT_TRUE(c.Connection->Connected());
         }},
        {"CreateParamsObject", [](TUtilsComponents& c) {
             std::unique_ptr<TDAParams> params(U::CreateParamsObject(c.Command));
             ASSERT_NE(params, nullptr);
             EXPECT_TRUE(params->InheritsFrom(TDAParams::StaticClass()));
             EXPECT_EQ(params->Count(), 0);
             EXPECT_NE(params.get(), c.Command->Params()) << "a new list";
         }},
        {"ParseSQL", [](TUtilsComponents& c) {
             TDAParams params(nullptr);
             String result;
             U::CheckConnection(c.Command);  // the driver command parses
             U::ParseSQL(c.Command, u"SELECT :A, :B FROM T", result, u"", &params);
             ASSERT_EQ(params.Count(), 2);
             EXPECT_EQ(params.Items(0)->Name(), u"A");
             EXPECT_EQ(params.Items(1)->Name(), u"B");
         }},
        // Command or dataset.
        {"SetSQL", [](TUtilsComponents& c) {
             c.DataSet->Open();
             TStringList same;
             same.SetText(c.DataSet->SQL()->Text());
             U::SetSQL(c.DataSet, &same);
             EXPECT_TRUE(c.DataSet->Active()) << "the same text changes nothing";
             TStringList other;
             other.SetText(u"SELECT ID FROM T");
             U::SetSQL(c.DataSet, &other);
             EXPECT_FALSE(c.DataSet->Active());
             EXPECT_EQ(U::GetSQL(c.DataSet)->Text(), other.Text());
             U::SetSQL(c.Command, &other);
             EXPECT_EQ(c.Command->SQL()->Text(), other.Text());
         }},
        {"SetDesigning", [](TUtilsComponents& c) {
             U::SetDesigning(c.DataSet, true);
             EXPECT_TRUE(c.DataSet->ComponentState().Contains(csDesigning));
             U::SetDesigning(c.Command, true);
             EXPECT_TRUE(c.Command->ComponentState().Contains(csDesigning));
             U::SetDesigning(c.DataSet, false);
             EXPECT_FALSE(c.DataSet->ComponentState().Contains(csDesigning));
         }},
        {"Open", [](TUtilsComponents& c) {
             U::Open(c.DataSet);
             EXPECT_TRUE(c.DataSet->Active());
             EXPECT_EQ(c.DataSet->RecordCount(), 2);
             try {
                 U::Open(c.Command);
                 ADD_FAILURE() << "a command was opened";
             } catch (const EAssertionFailed& e) {
                 EXPECT_EQ(e.Message().substr(0, 15), u"Obj is TCustomD");
             }
         }},
        // Connect dialog.
        {"SetConnection, SetUseServerHistory, GetNeedConnect, SetNeedConnect, SaveServerListToRegistry",
         [](TUtilsComponents& c) {
             U::SetConnection(c.Dialog, c.Connection);
             EXPECT_EQ(c.Dialog->Connection(), c.Connection);
             EXPECT_EQ(c.Connection->ConnectDialog(), nullptr) << "only the dialog's field is set";
             U::SetUseServerHistory(c.Dialog, false);
             EXPECT_FALSE(c.Dialog->UseServerHistory());
             EXPECT_TRUE(U::GetNeedConnect(c.Dialog));
             U::SetNeedConnect(c.Dialog, false);
             EXPECT_FALSE(c.Dialog->NeedConnect());
             EXPECT_FALSE(U::GetNeedConnect(c.Dialog));
             U::SaveServerListToRegistry(c.Dialog);
             TStringList history;
             c.Dialog->LoadServerListFromRegistry(&history);
             ASSERT_GE(history.Count(), 1);
             EXPECT_EQ(history.Strings(0), c.Connection->Server());
             TRegistry registry;
             registry.DeleteKey(u"\\SOFTWARE\\QuilvaroUtilsTest");
             U::SetConnection(c.Dialog, nullptr);
         }},
    };
    for (const TUtilsCase& c : cases) {
        SCOPED_TRACE(c.Operations);
        TUtilsComponents components;
        c.Check(components);
    }
}

}  // namespace
