// PL/SQL blocks through the Oracle components in direct mode against the stand-in: stored
// procedure calls the statement component and the query build from the server's description,
// and the blocks cached updates are applied in when they go in batches.
#include "dataaccess/oracle/OraDataSet.h"
#include "dataaccess/oracle/OraSQL.h"

#include "OraQuerySupport.h"

#include "platform/rtl/Strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

class OraComponentPlsqlTest : public OraQueryTest {
protected:
    static void SetUpTestSuite() {
        OraQueryTest::SetUpTestSuite();
        CreateSampleProcedures(*engine, "SCOTT");
    }
    void SetUp() override {
        engine->CreateTable("SCOTT", TableDef{"ITEMS",
                                              {{"ID", OraType::Number, 6, 0},
                                               {"NAME", OraType::Varchar2, 20},
                                               {"QTY", OraType::Number, 6, 0}},
                                              {{"ITEMS_PK", 'P', {"ID"}}}});
        OraTableWriter w(*engine, "SCOTT", "ITEMS");
        for (Integer id = 1; id <= 4; ++id)
            w.Append({OraValue::Integer(id), OraValue::String("item " + std::to_string(id)), OraValue::Integer(id * 10)});
        OraQueryTest::SetUp();
    }
    void TearDown() override {
        statements.clear();
        OraQueryTest::TearDown();
        engine->DropTable("SCOTT", "ITEMS");
    }
    TOraSQL* Statement() {
        statements.emplace_back(new TOraSQL(nullptr));
        statements.back()->SetSession(session);
        return statements.back().get();
    }
    // The text as the stand-in records it: each line break arrives as one LF, the last one
    // not at all.
    static std::string AsSent(const String& text) {
        std::string sent;
        const std::string utf8 = StringToUtf8(text);
        for (std::size_t k = 0; k < utf8.size(); ++k) {
            if (utf8[k] == '\r' && k + 1 < utf8.size() && utf8[k + 1] == '\n') continue;
            sent += utf8[k] == '\r' ? '\n' : utf8[k];
        }
        while (!sent.empty() && sent.back() == '\n') sent.pop_back();
        return sent;
    }
    std::vector<std::unique_ptr<TOraSQL>> statements;
};

// The statement component describes the procedure, makes a parameter of each argument (the
// function's result, arguments with defaults), and the block it builds runs on the server.
TEST_F(OraComponentPlsqlTest, StatementComponentCallsStoredProceduresItDescribes) {
    struct Expect {
        const char16_t* name;
        TParamType type;
        bool hasDefault, isResult;
    };
    struct Case {
        const char16_t* procedure;
        Integer overload;
        std::vector<Expect> params;
        std::function<void(TOraSQL*)> set;
        std::function<void(TOraSQL*)> check;
    };
    const Case cases[] = {
        {u"RATE_OF",
         0,
         {{u"RESULT", ptOutput, false, true}, {u"P_CODE", ptInput, false, false}},
         [](TOraSQL* s) { s->ParamByName(u"P_CODE")->SetAsString(u"IVA"); },
         [](TOraSQL* s) { EXPECT_EQ(s->ParamByName(u"RESULT")->AsInteger(), 21); }},
        // The argument with a default is left out of the call: the server's default applies.
        {u"RATES_SET",
         0,
         {{u"P_CODE", ptInput, false, false}, {u"P_RATE", ptInput, true, false}, {u"P_OLD", ptOutput, false, false}},
         [](TOraSQL* s) { s->ParamByName(u"P_CODE")->SetAsString(u"RE"); },
         [](TOraSQL* s) {
             EXPECT_EQ(s->ParamByName(u"P_OLD")->AsInteger(), 21);
             EXPECT_EQ(AsSent(s->Text()), "begin\n  RATES_SET(P_CODE => :P_CODE, P_OLD => :P_OLD);\nend;");
         }},
        {u"EMP_API.FIND",
         2,
         {{u"P_NAME", ptInput, false, false}, {u"P_ID", ptOutput, false, false}},
         [](TOraSQL* s) { s->ParamByName(u"P_NAME")->SetAsString(u"EMP 7"); },
         [](TOraSQL* s) { EXPECT_EQ(s->ParamByName(u"P_ID")->AsInteger(), 7); }},
        {u"TOUCH", 0, {}, [](TOraSQL*) {}, [](TOraSQL*) {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(StringToUtf8(k.procedure));
        TOraSQL* s = Statement();
        s->CreateProcCall(k.procedure, k.overload);
        ASSERT_EQ(s->Params()->Count(), Integer(k.params.size()));
        for (Integer n = 0; n < s->Params()->Count(); ++n) {
            const Expect& e = k.params[std::size_t(n)];
            TOraParam* p = s->Params()->Items(n);
            SCOPED_TRACE(StringToUtf8(e.name));
            EXPECT_EQ(p->Name(), String(e.name));
            EXPECT_EQ(int(p->ParamType()), int(e.type));
            EXPECT_EQ(p->HasDefault(), e.hasDefault);
            EXPECT_EQ(p->IsResult(), e.isResult);
        }
        k.set(s);
        s->Execute();
        k.check(s);
        EXPECT_TRUE(Sent(AsSent(s->Text()))) << AsSent(s->Text());
    }
}

// The query builds the call too and runs it with ExecSQL; an IN OUT argument comes back, the
// step left to its default.
TEST_F(OraComponentPlsqlTest, QueryCallsAStoredProcedure) {
    TOraQuery* q = Query(u"");
    q->CreateProcCall(u"BUMP");
    q->ParamByName(u"P_VALUE")->SetAsFloat(41);
    EXPECT_EQ(int(q->ParamByName(u"P_VALUE")->ParamType()), int(ptInputOutput));
    EXPECT_TRUE(q->ParamByName(u"P_STEP")->HasDefault());
    q->ExecSQL();
    EXPECT_EQ(q->ParamByName(u"P_VALUE")->AsInteger(), 42);
    q->Prepare();
    EXPECT_TRUE(q->IsPLSQL());
    EXPECT_EQ(LastSent("begin"), "begin\n  BUMP(:P_VALUE);\nend;");
}

// An argument with a default that gets a value after the call was built is passed: the call is
// built again with it when the statement runs, from the query and from the statement
// component, also for a query prepared before the value came.
TEST_F(OraComponentPlsqlTest, ADefaultedArgumentSetAfterTheCallWasBuiltIsPassed) {
    for (int road = 0; road < 3; ++road) {
        SCOPED_TRACE(road == 0 ? "query" : road == 1 ? "prepared query" : "statement");
        TOraParams* params = nullptr;
        std::function<void()> run;
        TOraQuery* q = nullptr;
        TOraSQL* s = nullptr;
        if (road < 2) {
            q = Query(u"");
            q->CreateProcCall(u"BUMP");
            params = q->Params();
            run = [q] { q->ExecSQL(); };
        } else {
            s = Statement();
            s->CreateProcCall(u"BUMP");
            params = s->Params();
            run = [s] { s->Execute(); };
        }
        params->ParamByName(u"P_VALUE")->SetAsFloat(41);
        if (road == 1) q->Prepare();
        params->ParamByName(u"P_STEP")->SetAsFloat(5);
        try {
            run();
        } catch (const Exception& e) {
            ADD_FAILURE() << StringToUtf8(e.Message());
            continue;
        }
        EXPECT_EQ(params->ParamByName(u"P_VALUE")->AsInteger(), 46);
        EXPECT_EQ(LastSent("begin"), "begin\n  BUMP(:P_VALUE, :P_STEP);\nend;");
    }
}

// The session runs blocks and stored procedures on its own statement component: a function's
// result comes back as the answer, the values go to the arguments after it, in order or by
// name, and an argument left without a value takes its default.
TEST_F(OraComponentPlsqlTest, SessionRunsBlocksAndProceduresAndAnswersTheResult) {
    EXPECT_EQ(VarToStr(session->ExecSQL(u"begin :Result := :A || '-' || :B; end;",
                                        {Variant(), Variant(String(u"x")), Variant(String(u"y"))})),
              u"x-y");
    EXPECT_EQ(VarToStr(session->ExecProc(u"RATE_OF", {Variant(String(u"IVA"))})), u"21");
    EXPECT_EQ(VarToStr(session->ExecProcEx(u"RATE_OF", {Variant(String(u"P_CODE")), Variant(String(u"XX"))})), u"0");
    session->ExecProc(u"RATES_SET", {Variant(String(u"RE"))});
    EXPECT_EQ(session->ParamByName(u"P_OLD")->AsInteger(), 21);
    EXPECT_EQ(LastSent("begin\n"), "begin\n  RATES_SET(P_CODE => :P_CODE, P_OLD => :P_OLD);\nend;");
    try {
        session->ExecProc(u"TOUCH", {Variant(Integer(1))});
        ADD_FAILURE() << "a value without an argument";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), u"Too many parameters for TOUCH");
    }
}

// Cached updates applied in batches go to the server as blocks of the generated statements,
// each statement's parameters named apart; what they wrote is what another session reads.
TEST_F(OraComponentPlsqlTest, CachedUpdatesGoInBatchBlocks) {
    TOraQuery* q = Query(u"SELECT T.ROWID, T.* FROM ITEMS T ORDER BY ID");
    q->SetCachedUpdates(true);
    q->Options()->SetUpdateBatchSize(2);
    q->Open();
    ASSERT_TRUE(q->Locate(u"ID", Variant(Integer(2)), {}));
    q->Edit();
    q->FieldByName(u"NAME")->SetAsString(u"two");
    q->Post();
    ASSERT_TRUE(q->Locate(u"ID", Variant(Integer(3)), {}));
    q->Delete();
    q->Append();
    q->FieldByName(u"ID")->SetAsInteger(5);
    q->FieldByName(u"NAME")->SetAsString(u"five");
    q->Post();
    const std::size_t mark = Statements().size();
    q->ApplyUpdates();
    q->CommitUpdates();
    session->Commit();

    std::vector<std::string> blocks;
    for (const std::string& s : SentSince(mark))
        if (s.rfind("BEGIN\n", 0) == 0) blocks.push_back(s);
    // Two statements to a block: the third goes in a block of its own.
    ASSERT_EQ(blocks.size(), 2u) << testing::PrintToString(SentSince(mark));
    EXPECT_EQ(blocks[0].substr(blocks[0].size() - 5), "\nEND;");
    EXPECT_NE(blocks[0].find("UPDATE ITEMS"), std::string::npos) << blocks[0];
    EXPECT_NE(blocks[0].find("DELETE FROM ITEMS"), std::string::npos) << blocks[0];
    EXPECT_NE(blocks[1].find("INSERT INTO ITEMS"), std::string::npos) << blocks[1];

    TOraSession* other = ConnectedSession();
    EXPECT_EQ(QueryTexts(other->OCIConnection(), u"SELECT ID || ' ' || NAME FROM ITEMS ORDER BY ID"),
              (std::vector<String>{u"1 item 1", u"2 two", u"4 item 4", u"5 five"}));
}

// The parameters of a batch block are Oracle ones: a national LOB keeps its national flag and
// a time stamp binds as its value object, as they do in a statement of their own (a plain
// list failed with "Unknown data type of parameter P_0_T", and without the time stamp wrote
// the edited NCLOB as null).
TEST_F(OraComponentPlsqlTest, BatchParametersKeepTheOracleKinds) {
    Statement()->SetText(u"CREATE TABLE NOTES (ID NUMBER(6) PRIMARY KEY, N NCLOB, T TIMESTAMP(6))");
    statements.back()->Execute();
    auto drop = Finally([] { engine->DropTable("SCOTT", "NOTES"); });
    Statement()->SetText(u"INSERT INTO NOTES VALUES (1, 'old', TIMESTAMP '2024-01-02 03:04:05')");
    statements.back()->Execute();
    session->Commit();

    TOraQuery* q = Query(u"SELECT T.ROWID, T.* FROM NOTES T");
    q->SetCachedUpdates(true);
    q->Options()->SetUpdateBatchSize(2);
    q->Open();
    struct TSeen {
        bool National = false;
        TFieldType DataType = ftUnknown;
    };
    std::map<String, TSeen> seen;
    q->SetBeforeUpdateExecute([&](TDataSet*, TStatementTypes Types, TParams* Params) {
        if (!Types.Contains(stBatchUpdate)) return;
        for (Integer i = 0; i < Params->Count(); ++i) {
            auto* param = dynamic_cast<TDAParam*>(Params->Items(i));
            ASSERT_NE(param, nullptr);
            seen[param->Name()] = {param->National(), param->DataType()};
        }
    });
    q->Edit();
    q->FieldByName(u"N")->SetAsString(u"new text");
    q->FieldByName(u"T")->SetAsDateTime(EncodeDateTime(2025, 6, 7, 8, 9, 10, 0));
    q->Post();
    q->ApplyUpdates();
    q->CommitUpdates();
    session->Commit();

    auto find = [&](const String& column) -> TSeen {
        for (const auto& [name, value] : seen)
            if (name.size() > column.size() && name.substr(name.size() - column.size() - 1) == u"_" + column)
                return value;
        ADD_FAILURE() << "no batch parameter for " << StringToUtf8(column) << " in " << seen.size();
        return {};
    };
    const TSeen n = find(u"N");
    EXPECT_TRUE(n.National);
    EXPECT_EQ(int(n.DataType), int(ftOraClob));
    EXPECT_EQ(int(find(u"T").DataType), int(q->FieldByName(u"T")->DataType()));
    TOraSession* other = ConnectedSession();
    EXPECT_EQ(QueryTexts(other->OCIConnection(), u"SELECT N FROM NOTES"), (std::vector<String>{u"new text"}));
}

}  // namespace
