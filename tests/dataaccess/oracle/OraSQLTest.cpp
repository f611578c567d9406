/*
 * Runs statements through the Oracle statement and query components and checks the values, row
 * counts and errors that come back. The first fixture works on a connected session over the test
 * engine: tests create components that the fixture frees, and those that change rows roll them
 * back. The second goes through a double of the client library, whose answers must be scripted
 * before the statement runs. The engine and the double are shared between tests, so tables and
 * scripted answers have to be removed again.
 */
#include "dataaccess/oracle/OraDataSet.h"
#include "dataaccess/oracle/OraSQL.h"
#include "platform/rtl/Strings.h"

#include "OCIDoubleSupport.h"
#include "OraSessionSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class OraSQLTest : public OraSessionTest {
protected:
    void SetUp() override {
        OraSessionTest::SetUp();
        session = ConnectedSession();
    }
    void TearDown() override {
        // The components may refer to a session, so they are freed before the base's teardown.
        components.clear();
        OraSessionTest::TearDown();
    }
    template <typename T>
    T* Make() {
        // Created without an owner, so the list is what frees it. The caller gets a borrowed
        // pointer, valid until the test ends.
        auto* component = new T(nullptr);
        components.emplace_back(component);
        return component;
    }
    TOraSession* session = nullptr;
    std::vector<std::unique_ptr<TComponent>> components;
};

TEST_F(OraSQLTest, AStatementOfADataSetReportsTheDataSetsSession) {
    TOraQuery* q = Make<TOraQuery>();
    TOraSession* other = NewSession();
    q->SetSession(other);
    EXPECT_EQ(q->OraCommand()->Session(), other);
    EXPECT_EQ(q->OraCommand()->DataSet(), q);

    TOraSQL* own = Make<TOraSQL>();
    EXPECT_EQ(own->Session(), nullptr);
    // With no session of its own the component reports none, yet it would work over the default
    // session: the fallback shows in UsedConnection and not in Session.
    EXPECT_EQ(own->UsedConnection(), DefaultSession);
    own->SetSession(other);
    EXPECT_EQ(own->Session(), other);
}

TEST_F(OraSQLTest, ExecutesStatementsWithParametersAndCounts) {
    TOraSQL* sql = Make<TOraSQL>();
    sql->SetSession(session);
    sql->SetText(u"INSERT INTO PAYMENTS (N) VALUES (:N)");
    sql->ParamByName(u"N")->SetAsInteger(7);
    sql->Execute();
    EXPECT_EQ(sql->RowsProcessed(), 1);
    EXPECT_EQ(RowsSeenBy(session), 1u);
    sql->SetText(u"begin\n  :R := :N * 6;\nend;");
    // The text has been replaced since N was first set, so the value is given again; 7 * 6 makes
    // the 42 expected in R.
    sql->ParamByName(u"N")->SetAsInteger(7);
    sql->ParamByName(u"R")->SetParamType(ptOutput);
    sql->ParamByName(u"R")->SetDataType(ftInteger);
    // The type is 0 although an INSERT has just run on this component: a new text clears it, and
    // it is known again only after the prepare.
    EXPECT_EQ(sql->SQLType(), 0);
    sql->Prepare();
    EXPECT_EQ(sql->SQLType(), 34);
    sql->Execute();
    EXPECT_EQ(sql->ParamByName(u"R")->AsInteger(), 42);
    // A block counts as one execution, whatever rows it touched, the empty one too.
    EXPECT_EQ(sql->RowsProcessed(), 1);
    sql->SetText(u"begin null; end;");
    sql->Execute();
    EXPECT_EQ(sql->RowsProcessed(), 1);
    sql->SetText(u"begin DELETE FROM PAYMENTS; end;");
    sql->Execute();
    EXPECT_EQ(sql->RowsProcessed(), 1);
    // The count of 1 above says nothing about the rows, so the empty table is what proves that the
    // DELETE inside the block ran.
    EXPECT_EQ(RowsSeenBy(session), 0u);
    session->Rollback();
}

TEST_F(OraSQLTest, ArrayLengthMakesEveryParameterAnArrayAndInsertsEachRow) {
    TOraSQL* sql = Make<TOraSQL>();
    sql->SetSession(session);
    sql->SetText(u"INSERT INTO PAYMENTS (N) VALUES (:A + :B)");
    // Has to follow the text, which creates A and B, because the length is applied to the
    // parameters present.
    sql->SetArrayLength(10);
    for (const char16_t* name : {u"A", u"B"}) {
        EXPECT_EQ(sql->ParamByName(name)->Length(), 10) << StringToUtf8(name);
        EXPECT_TRUE(sql->ParamByName(name)->IsArrayValue());
    }
    for (Integer i = 1; i <= 10; ++i) {
        sql->ParamByName(u"A")->SetItemValue(i, i);
        sql->ParamByName(u"B")->SetItemValue(i, 100);
    }
    // Ten iterations match the array length, and each takes one element of A and one of B for its
    // row.
    sql->Execute(10);
    EXPECT_EQ(RowsSeenBy(session), 10u);
    // The rows hold 101 to 110: the numbers 1 to 10 sum to 55, and ten times 100 adds 1000, which
    // gives 1055.
    EXPECT_EQ(QueryTexts(session->OCIConnection(), u"SELECT SUM(N) FROM PAYMENTS"), std::vector<String>{u"1055"});
    session->Rollback();
}

// A LONG and a LONG RAW parameter go as what they are, in pieces: a text longer than a string
// bind takes and bytes with zeros in them reach their columns whole.
TEST_F(OraSQLTest, LongParametersReachTheirColumnsWhole) {
    engine->CreateTable("SCOTT", TableDef{"LONG_TEXTS", {{"ID", OraType::Number, 6, 0}, {"DATA", OraType::Long}}});
    engine->CreateTable("SCOTT", TableDef{"LONG_BYTES", {{"ID", OraType::Number, 6, 0}, {"DATA", OraType::LongRaw}}});
    // Runs on every way out of the test, and after the rollback below in the normal case, so the
    // shared engine does not keep the tables.
    auto drop = Finally([] {
        engine->DropTable("SCOTT", "LONG_TEXTS");
        engine->DropTable("SCOTT", "LONG_BYTES");
    });
    String text;
    // Every piece carries its own number, so a part that is lost, repeated or out of order changes
    // the text.
    for (Integer k = 0; text.size() < 70000; ++k) text += u"line " + IntToStr(k) + u" ";
    AnsiString bytes;
    // Every seventh byte is zero and the others follow k % 251, so the pattern repeats only after
    // 7 * 251 = 1757 bytes. A piece put in the wrong place therefore shows up, as does a value cut
    // at a zero.
    for (Integer k = 0; k < 9000; ++k) bytes += char(k % 7 == 0 ? 0 : k % 251);
    struct Case {
        const Char* table;
        std::function<void(TOraParam*)> set;
        std::function<void(TField*)> check;
    };
    // The checks compare inside EXPECT_TRUE so that a failure prints the size received and not the
    // whole value.
    const Case cases[] = {
        {u"LONG_TEXTS", [&](TOraParam* p) { p->SetAsMemo(text); },
         [&](TField* f) { EXPECT_TRUE(f->AsString() == text) << f->AsString().size(); }},
        {u"LONG_BYTES", [&](TOraParam* p) { p->SetAsBlob(bytes); },
         [&](TField* f) { EXPECT_TRUE(f->AsAnsiString() == bytes) << f->AsAnsiString().size(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(StringToUtf8(c.table));
        TOraSQL* sql = Make<TOraSQL>();
        sql->SetSession(session);
        sql->SetText(u"INSERT INTO " + String(c.table) + u" (ID, DATA) VALUES (1, :D)");
        c.set(sql->ParamByName(u"D"));
        try {
            sql->Execute();
        } catch (const Exception& e) {
            // A failed insert is recorded and the loop goes on, so the other table is still
            // tested.
            ADD_FAILURE() << StringToUtf8(e.Message());
            continue;
        }
        TOraQuery* q = Make<TOraQuery>();
        q->SetSession(session);
        q->SQL()->SetText(u"SELECT DATA FROM " + String(c.table));
        // Reads through the same session, which sees its own row although nothing has been
        // committed.
        q->Open();
        c.check(q->Fields()->Fields(0));
    }
    session->Rollback();
}

TEST_F(OraSQLTest, CommandValuesReachTheDriverWhenItExists) {
    TOraSQL* sql = Make<TOraSQL>();
    sql->SetSession(session);
    sql->SetStatementCache(true);
    // Set before there is a driver command to receive it, so the value has to be kept and handed
    // over later. The second change below is made when the command exists and must reach it
    // directly.
    sql->SetTemporaryLobUpdate(true);
    sql->SetText(u"begin null; end;");
    sql->Execute();
    Variant value;
    ASSERT_TRUE(sql->ICommand()->GetProp(prTemporaryLobUpdate, value));
    EXPECT_TRUE(value.AsBoolean());
    sql->SetTemporaryLobUpdate(false);
    ASSERT_TRUE(sql->ICommand()->GetProp(prTemporaryLobUpdate, value));
    EXPECT_FALSE(value.AsBoolean());

    TOraSQL* copy = Make<TOraSQL>();
    // Switched on only after the last run, so it is there for Assign to copy and affects no
    // execution.
    sql->SetNonBlocking(true);
    copy->Assign(sql);
    EXPECT_TRUE(copy->NonBlocking());
    EXPECT_EQ(copy->Text(), sql->Text());
}

// Through the client library: the double answers the CREATE with a compilation warning and
// the dictionary lookup with the unit's error lines.
class OraCompileErrorTest : public OraClientTest {
protected:
    void SetUp() override {
        OraClientTest::SetUp();
        InitDouble(10, 2, 0, 1);
        session.reset(NewDoubleSession<TOraSession>());
        session->Connect();
    }
    void TearDown() override {
        // The double is one object for the whole process, so an error record or bind answer left
        // in it would reach the next test.
        TOCIDouble::Instance().ClearErrorRecord();
        TOCIDouble::Instance().SetBindAnswer(":Res", nullptr);
        session.reset();
        OraClientTest::TearDown();
    }
    // The next execute ends with the warning of a unit compiled with errors.
    void ScriptCompilationError() {
        // An answer of 1 is the client library's success with information, so the statement counts
        // as done but carries the warning set in the next line.
        TOCIDouble::Instance().QueueExecuteAnswer(1);
        TOCIDouble::Instance().SetErrorRecord(1, 24344, u"ORA-24344: success with compilation error");
        // The lookup of the unit's errors returns its text through the bind :Res, and this is the
        // text it will get.
        TOCIDouble::Instance().SetBindAnswer(":Res", u"1/28    PLS-00103: Encountered the symbol \"END\"\r");
    }
    std::unique_ptr<TOraSession, TFreeDeleter> session;
};

// The assignment lacks its expression, as a broken unit would. The double does not compile it, so
// the outcome depends on the script and not on this text.
const char16_t* const BrokenProcedure = u"CREATE OR REPLACE PROCEDURE P AS BEGIN X := ; END;";

TEST_F(OraCompileErrorTest, StatementComponentAddsTheErrorLinesToTheServersText) {
    std::unique_ptr<TOraSQL> sql(new TOraSQL(nullptr));
    sql->SetSession(session.get());
    sql->SetName(u"Compiler");
    sql->SetText(BrokenProcedure);
    ScriptCompilationError();
    try {
        sql->Execute();
        // Reached only if Execute returns normally, which would mean that the warning was
        // swallowed.
        ADD_FAILURE();
    } catch (const EOraError& e) {
        EXPECT_EQ(e.ErrorCode(), 24344);
        // The driver's text of the warning, then the unit's lines as the dictionary gave them.
        EXPECT_EQ(e.Message(), u"OCI_SUCCESS_WITH_INFO1/28    PLS-00103: Encountered the symbol \"END\"\r");
    }
    // Shows that the lines were really fetched: the query on All_Errors comes first, then its two
    // binds, then its execution.
    EXPECT_TRUE(TOCIDouble::Instance().LogHasInOrder({"FROM All_Errors", "OCIBindByName :Name 4 5 0",
                                                      "OCIBindByName :Res 8002 5 0", "OCIStmtExecute 1 0"}))
        << TOCIDouble::Instance().CallLog();
}

// With the same script the query component raises the unit's lines without the driver's text in
// front, unlike the statement component above. The error code is the same in both.
TEST_F(OraCompileErrorTest, QueryRaisesTheErrorLinesAlone) {
    std::unique_ptr<TOraQuery> q(new TOraQuery(nullptr));
    q->SetSession(session.get());
    q->SQL()->SetText(BrokenProcedure);
    ScriptCompilationError();
    try {
        q->ExecSQL();
        ADD_FAILURE();
    } catch (const EOraError& e) {
        EXPECT_EQ(e.ErrorCode(), 24344);
        EXPECT_EQ(e.Message(), u"1/28    PLS-00103: Encountered the symbol \"END\"\r");
    }
}

TEST_F(OraCompileErrorTest, OtherErrorsKeepTheirText) {
    std::unique_ptr<TOraSQL> sql(new TOraSQL(nullptr));
    sql->SetSession(session.get());
    sql->SetText(u"DROP TABLE T");
    // An answer of -1 is a plain error and not a warning. No lines are scripted for it, and the
    // message must arrive exactly as the error record gives it.
    TOCIDouble::Instance().QueueExecuteAnswer(-1);
    TOCIDouble::Instance().SetErrorRecord(-1, 942, u"ORA-00942: table or view does not exist");
    try {
        sql->Execute();
        ADD_FAILURE();
    } catch (const EOraError& e) {
        EXPECT_EQ(e.ErrorCode(), 942);
        EXPECT_EQ(e.Message(), u"ORA-00942: table or view does not exist");
    }
}

}  // namespace
