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
#include "tests/dataaccess/framework/UtilsOperationCases.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The flag starts as the owner's design state, is cleared by Loaded and can afterwards be set by
// hand. A source without an owner starts with it off.
TEST(CRDataSource, DesignCreationFlagFollowsTheOwnerAndLoading) {
    struct TCase {
        bool Designing;
        bool Expected;
    };
    for (TCase c : {TCase{true, true}, TCase{false, false}}) {
        TComponent owner(nullptr);
        // The owner gets its state before the source is created, since the flag is read right
        // after construction.
        owner.SetDesigning(c.Designing);
        // Freed by the owner, which leaves scope at the end of each pass, so there is no delete
        // here.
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

// Assigning to a plain data source carries over the dataset and both switches; assigning to an
// unrelated class raises a conversion error.
TEST(CRDataSource, AssignsToDataSourcesOnly) {
    TDataSet data(nullptr);
    TCRDataSource source(nullptr);
    source.SetDataSet(&data);
    // Both switches are turned against the target's starting values, which are asserted to be true
    // below, so an Assign that copied nothing would be noticed.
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
    // Caught by hand because the message matters as well as the type: it names the source's class
    // first and the target's second.
    try {
        other.Assign(&source);
        FAIL() << "assigning a data source to a string list must fail";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), u"Cannot assign a TCRDataSource to a TStringList");
    }
    // Both sources let go of the dataset while all of them still exist. The locals are then
    // destroyed in reverse order, the dataset last.
    target.SetDataSet(nullptr);
    source.SetDataSet(nullptr);
}

TEST(REZevivoUtils, ParameterAndMacroAccessForwards) {
    TDAParams params(nullptr);
    // The list owns the item it adds, so the pointer is only borrowed.
    auto* p = static_cast<TDAParam*>(params.Add());
    EXPECT_FALSE(TREZevivoUtils::GetNational(p));
    p->SetNational(true);
    EXPECT_TRUE(TREZevivoUtils::GetNational(p));
    // The loop compares the answer with the parameter's own for several types. The two fixed
    // expectations after it, true for ftBlob and false for ftInteger, keep a constant answer from
    // passing.
    for (TFieldType t : {ftBlob, ftMemo, ftCursor, ftInteger, ftString})
        EXPECT_EQ(TREZevivoUtils::IsObjectDataType(p, t), p->IsObjectDataType(t)) << int(t);
    EXPECT_TRUE(TREZevivoUtils::IsObjectDataType(p, ftBlob));
    EXPECT_FALSE(TREZevivoUtils::IsObjectDataType(p, ftInteger));
}

// A connect dialog with a registry root of its own, for the history it writes.
class TUtilsTestDialog : public TCustomConnectDialog {
    QV_CLASS(TUtilsTestDialog, TCustomConnectDialog)

    explicit TUtilsTestDialog(TComponent* Owner) : TCustomConnectDialog(Owner) {}
    // The dialog row below deletes this same key, written there without the closing backslash, so
    // the two paths have to be changed together.
    String GetKeyPath() override { return u"\\SOFTWARE\\QuilvaroUtilsTest\\"; }
};

// Components over the SQLite test driver: a connected connection, a dataset and a stand-alone
// command on it, a transaction of their own, a metadata component, an update-SQL component
// and a connect dialog. Table T holds the rows 1 and 2.
struct TUtilsComponents {
    std::unique_ptr<TDAComponentFixture> F = MakeSQLiteFixture();
    // Owns every component below; the plain pointers that follow are borrowed and get their values
    // in the constructor.
    std::unique_ptr<TComponent> Owner = std::make_unique<TComponent>(nullptr);
    TCustomDAConnection* Connection;
    TCustomDADataSet* DataSet;
    TCustomDASQL* Command;
    TDATransaction* Transaction;
    TCustomDAUpdateSQL* UpdateSQL;
    TUtilsTestDialog* Dialog;

    // The shared rows read these constants as C::Table, C::Key and so on. They have to match the
    // table the constructor creates: key ID, column NAME, two rows.
    static constexpr const Char* Table = u"T";
    static constexpr const Char* Key = u"ID";
    static constexpr const Char* DataField = u"NAME";
    static constexpr Integer RowCount = 2;
    static constexpr TLockMode OtherLockMode = lmOptimistic;
    static TClass RecordSetClass() { return TSQLiteRecordSet::StaticClass(); }
    static TClass CommandClass() { return TSQLiteCommand::StaticClass(); }
    // The framework's own parameter list class, while the record set and command classes above are
    // the driver's.
    static TClass ParamsClass() { return TDAParams::StaticClass(); }

    // The table is created and filled through the fixture before any component exists, and the
    // connection is opened at once because rows expect to find it connected.
    TUtilsComponents() {
        F->ExecRaw(u"CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME VARCHAR(10))");
        F->ExecRaw(u"INSERT INTO T VALUES (1, 'a'), (2, 'b')");
        Connection = F->CreateConnection(Owner.get());
        Connection->SetConnected(true);
        DataSet = F->CreateDataSet(Owner.get());
        DataSet->SetConnection(Connection);
        // The dataset is left closed: the QuickOpen row expects to find it inactive and to have it
        // closed again by Restore.
        DataSet->SQL()->SetText(u"SELECT ID, NAME FROM T");
        Command = new TCustomDASQL(Owner.get());
        Command->SetConnection(Connection);
        // The Disconnect row prepares this statement, so it has to name the real table and
        // columns.
        Command->SQL()->SetText(u"UPDATE T SET NAME = :NAME WHERE ID = :ID");
        // Tied to the connection but not assigned to the dataset or the command, since the
        // transaction rows first check that those two answer with the connection's transaction.
        Transaction = F->CreateTransaction(Owner.get());
        Transaction->SetDefaultConnection(Connection);
        UpdateSQL = new TCustomDAUpdateSQL(Owner.get());
        Dialog = new TUtilsTestDialog(Owner.get());
    }
    ~TUtilsComponents() {
        // The components go before the fixture that created the connection and dataset they work
        // with.
        Owner.reset();
        F.reset();
    }
};

using TUtilsCase = TUtilsCaseOf<TUtilsComponents>;

// Each operation of the access class, exercised on real components: what it answers is what the
// component holds, and what it sets is what the component then shows. The rows every driver
// shares come first; the ones only the SQLite test driver shows follow.
TEST(REZevivoUtils, OperationsForwardToTheComponents) {
    using U = TREZevivoUtils;
    // A copy of the shared table, which is then extended with the rows below.
    std::vector<TUtilsCase> cases = SharedUtilsCases<TUtilsComponents>();
    const std::vector<TUtilsCase> own = {
        // Transaction, dataset, command, update-SQL component: the design-time creation flag.
        {"GetDesignCreate, SetDesignCreate", [](TUtilsComponents& c) {
             // Owns the four components created next and frees them when the callback ends, while
             // the fixture that made two of them is still alive.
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
             // Only the command is told it is loaded, and its flag alone is checked again.
             command->Loaded();
             EXPECT_FALSE(U::GetDesignCreate(command));
             // The components of the set have an owner that is not designing, so their flags start
             // off and the setters below have something to change.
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
        {"GetUpdateSQLStatementTypes", [](TUtilsComponents& c) {
             // Sets are compared as a whole, so an additional statement type would fail as much as
             // a missing one.
             EXPECT_EQ(U::GetUpdateSQLStatementTypes(c.DataSet),
                       (TStatementTypes{stInsert, stUpdate, stDelete, stLock, stRefresh}));
         }},
        {"CreateProcCall (dataset, command)", [](TUtilsComponents& c) {
             U::CreateProcCall(c.DataSet, u"P", false, false);
             // The first seven characters, CALL P( here, cover the keyword, the name and the
             // opening bracket. No procedure is created for the test, so only the generated text
             // is checked.
             EXPECT_EQ(c.DataSet->SQL()->Text().substr(0, 7), u"CALL P(");
             U::CreateProcCall(c.Command, u"Q", false, false);
             EXPECT_EQ(c.Command->SQL()->Text().substr(0, 7), u"CALL Q(");
         }},
        {"FOwner (dataset options)", [](TUtilsComponents& c) {
             // The options object leads back to the dataset it belongs to.
             EXPECT_EQ(U::FOwner(c.DataSet->Options()), c.DataSet);
         }},
        {"SetDesigning", [](TUtilsComponents& c) {
             // Sets the component state itself, not the creation flag tested above; the dataset is
             // switched on and off again.
             U::SetDesigning(c.DataSet, true);
             EXPECT_TRUE(c.DataSet->ComponentState().Contains(csDesigning));
             U::SetDesigning(c.Command, true);
             EXPECT_TRUE(c.Command->ComponentState().Contains(csDesigning));
             U::SetDesigning(c.DataSet, false);
             EXPECT_FALSE(c.DataSet->ComponentState().Contains(csDesigning));
         }},
        {"Open (command)", [](TUtilsComponents& c) {
             try {
                 U::Open(c.Command);
                 // Records the failure without leaving the callback. An exception of another type
                 // is not caught here.
                 ADD_FAILURE() << "a command was opened";
             } catch (const EAssertionFailed& e) {
                 // Only the first fifteen characters are compared, so the rest of the assertion's
                 // text is left open.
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
             // A new dialog starts with this on, so switching it off below is a visible change.
             EXPECT_TRUE(U::GetNeedConnect(c.Dialog));
             U::SetNeedConnect(c.Dialog, false);
             EXPECT_FALSE(c.Dialog->NeedConnect());
             EXPECT_FALSE(U::GetNeedConnect(c.Dialog));
             // Has to follow SetConnection: the first history entry read back is expected to be
             // the server of the connection linked there.
             U::SaveServerListToRegistry(c.Dialog);
             TStringList history;
             c.Dialog->LoadServerListFromRegistry(&history);
             ASSERT_GE(history.Count(), 1);
             EXPECT_EQ(history.Strings(0), c.Connection->Server());
             TRegistry registry;
             // Removes the history just written, so that nothing of it remains in the registry for
             // a later run.
             registry.DeleteKey(u"\\SOFTWARE\\QuilvaroUtilsTest");
             // The connection does not point back at the dialog, so the dialog's link is dropped
             // by hand before the owner frees both.
             U::SetConnection(c.Dialog, nullptr);
         }},
    };
    cases.insert(cases.end(), own.begin(), own.end());
    for (const TUtilsCase& c : cases) {
        SCOPED_TRACE(c.Operations);
        // Built anew for each row, with its own fixture and table, because checks leave
        // connections closed, SQL replaced and flags changed. It is destroyed at the end of the
        // pass, even when an ASSERT ended the check early.
        TUtilsComponents components;
        c.Check(components);
    }
}

}  // namespace
