// The class-level access to component internals, exercised on the Oracle components in direct
// mode against the stand-in: what each operation answers is what the Oracle component holds,
// and what it sets the Oracle component then shows.
#include "dataaccess/framework/REZevivoUtils.h"
#include "dataaccess/oracle/OraDataSet.h"
#include "dataaccess/oracle/OraSQL.h"

#include "OraQuerySupport.h"

#include "tests/dataaccess/framework/UtilsOperationCases.h"

#include "platform/rtl/StringList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Runs a table of cases, each calling TREZevivoUtils operations on a set of Oracle components and
// checking the answer or the changed component. Cases shared between drivers come first, followed
// by the Oracle ones. Each case gets new components, but all use one session, which is reconnected
// if needed and rolled back after every case.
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
    // Not owned, unlike the components below. Connection is the same object seen through its base
    // class.
    TOraSession* Session;
    TCustomDAConnection* Connection;
    TOraQuery* DataSet;
    TOraSQL* Command;
    TOraTransaction* Transaction;
    TOraUpdateSQL* UpdateSQL;

    // The shared cases are instantiated on this struct, so these static names, values and classes
    // are open to them. Key and DataField have to remain columns of the query set in the
    // constructor.
    static constexpr const Char* Table = u"DEPT";
    static constexpr const Char* Key = u"DEPTNO";
    static constexpr const Char* DataField = u"DNAME";
    static constexpr Integer RowCount = 3;
    static constexpr TLockMode OtherLockMode = lmPessimistic;
    static TClass RecordSetClass() { return TOCIRecordSet::StaticClass(); }
    static TClass CommandClass() { return TOCICommand::StaticClass(); }
    static TClass ParamsClass() { return TOraParams::StaticClass(); }

    explicit TOraUtilsComponents(TOraSession* On) : Session(On), Connection(On) {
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

using TOraUtilsCase = TUtilsCaseOf<TOraUtilsComponents>;

// The rows every driver shares, then the ones the Oracle components show on their own.
TEST_F(OraUtilsTest, OperationsForwardToTheOracleComponents) {
    using U = TREZevivoUtils;
    std::vector<TOraUtilsCase> cases = SharedUtilsCases<TOraUtilsComponents>();
    const std::vector<TOraUtilsCase> own = {
        {"QuoteName", [](TOraUtilsComponents& c) {
             // A lower-case name has to be quoted, since Oracle would otherwise read it as LOWER.
             EXPECT_EQ(U::QuoteName(c.DataSet, u"lower"), u"\"lower\"");
         }},
        {"CreateProcCall (dataset, command)", [](TOraUtilsComponents& c) {
             // The dataset is checked only for the generated text and its parameter. The command
             // is also executed, and P_VALUE goes in as 1 and comes back as 2.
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
        // Command or dataset.
        {"SetSQLText, GetParams, Execute, GetRowsAffected, GetSQL", [](TOraUtilsComponents& c) {
             // Setting LOC to itself counts rows without altering data. The :LOW marker yields the
             // single parameter, and with 20 in it two of the three DEPT rows match.
             U::SetSQLText(c.Command, u"UPDATE DEPT SET LOC = LOC WHERE DEPTNO >= :LOW", false, false);
             EXPECT_EQ(U::GetSQL(c.Command)->Text(), c.Command->SQL()->Text());
             ASSERT_EQ(U::GetParams(c.Command)->Count(), 1);
             U::GetParams(c.Command)->Items(0)->SetAsInteger(20);
             U::Execute(c.Command);
             EXPECT_EQ(U::GetRowsAffected(c.Command), 2);
         }},
        // Update-SQL component.
        {"GetDataSetClass, GetSQLClass", [](TOraUtilsComponents& c) {
             // The update component has been linked to no dataset, and the answer is the general
             // TOraDataSet class, not TOraQuery.
             EXPECT_EQ(U::GetDataSetClass(c.UpdateSQL), TOraDataSet::StaticClass());
             EXPECT_EQ(U::GetSQLClass(c.UpdateSQL), TOraSQL::StaticClass());
         }},
    };
    cases.insert(cases.end(), own.begin(), own.end());
    for (const TOraUtilsCase& c : cases) {
        SCOPED_TRACE(c.Operations);
        TOraUtilsComponents components(session);
        // A fatal assertion in a case returns from its lambda only, so the clean-up below still
        // runs and the next case follows.
        c.Check(components);
        // A case may leave the session closed, and the rollback needs it open. The rollback then
        // undoes uncommitted changes to DEPT, so the next case finds the same rows.
        if (!session->Connected()) session->Connect();
        session->Rollback();
    }
}

}  // namespace
