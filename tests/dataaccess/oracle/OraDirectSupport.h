#pragma once
// Connections of the server-access layer in direct mode against the stand-in server on a
// loopback port, and what the tests read back from it: the statements each session sent.

#include "dataaccess/oracle/OraClasses.h"
#include "dataaccess/oracle/OraError.h"
#include "dataaccess/oranet/NetDirect.h"
#include "testserver/OraListener.h"
#include "testserver/SampleProcedures.h"

#include "platform/rtl/CodePage.h"
#include "tests/dataaccess/oracle/OraApplicationErrors.h"
#include "tests/support/AwaitCondition.h"
#include "tests/support/AwaitMessage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <string>
#include <vector>

using TConnectionPtr = std::unique_ptr<TOCIConnection, TFreeDeleter>;
using TCommandPtr = std::unique_ptr<TOCICommand, TFreeDeleter>;

class OraDirectTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        engine = new OraEngine;
        engine->CreateSchema("SCOTT", "tiger");
        engine->CreateSchema("HR", "hr");
        engine->CreateTable("SCOTT", TableDef{"DEPT",
                                              {{"DEPTNO", OraType::Number, 2, 0},
                                               {"DNAME", OraType::Varchar2, 14},
                                               {"LOC", OraType::Varchar2, 13}}});
        OraTableWriter w(*engine, "SCOTT", "DEPT");
        w.Append({OraValue::Integer(10), OraValue::String("ACCOUNTING"), OraValue::String("NEW YORK")});
        w.Append({OraValue::Integer(20), OraValue::String("RESEARCH"), OraValue::String("DALLAS")});
        w.Append({OraValue::Integer(30), OraValue::String("SALES"), OraValue::String("CHICAGO")});
    }
    static void TearDownTestSuite() {
        delete engine;
        engine = nullptr;
    }
    void SetUp() override { RegisterDirectOCIClient(); }
    void TearDown() override {
        connections.clear();
        listener.reset();
        if (IsDirectMode()) UninstallDirectOCI();
        ResetOCIEntries();
        RegisterDirectOCI(nullptr, nullptr);
        OCIUnicode = false;
        EXPECT_EQ(ActiveConnectionCount.load(), 0);
    }

    void StartListener(OraServerOptions options = {}) {
        listener = std::make_unique<OraListener>(*engine, std::move(options));
        listener->Start();
    }
    String Here() const { return Utf8ToString("127.0.0.1:" + std::to_string(listener->Port()) + ":ORCL"); }

    // A direct connection to the stand-in, not yet connected; owned by the test.
    TOCIConnection* NewConnection(const String& user = u"SCOTT", const String& password = u"tiger") {
        connections.emplace_back(new TOCIConnection());
        TOCIConnection* c = connections.back().get();
        c->SetProp(prDirect, true);
        c->SetUsername(user);
        c->SetPassword(password);
        c->SetServer(Here());
        return c;
    }
    TOCIConnection* Connected() {
        TOCIConnection* c = NewConnection();
        c->Connect(String());
        return c;
    }
    TCommandPtr NewCommand(TOCIConnection* c, const String& sql) {
        TCommandPtr command(c->CreateCommand());
        command->SetSQL(sql);
        return command;
    }

    // Everything the sessions sent so far, in order.
    std::vector<std::string> Statements() const {
        std::vector<std::string> all;
        for (const OraSessionRecord& s : listener->Sessions())
            all.insert(all.end(), s.statements.begin(), s.statements.end());
        return all;
    }
    // Every execution the sessions asked for so far, in order, re-executions included.
    std::vector<std::string> Executions() const {
        std::vector<std::string> all;
        for (const OraSessionRecord& s : listener->Sessions())
            all.insert(all.end(), s.executions.begin(), s.executions.end());
        return all;
    }
    bool Sent(const std::string& sql) const {
        for (const std::string& s : Statements())
            if (s == sql) return true;
        return false;
    }
    // The server sleeps in a block: a break sent now reaches the running call.
    ::testing::AssertionResult AwaitServerSleeping() const {
        return qv::test::AwaitCondition("the server to sleep in the block", [this] {
            for (const OraSessionRecord& s : listener->Sessions())
                if (s.sleeps > 0) return true;
            return false;
        });
    }
    // A non-blocking block that sleeps at the server, broken from this thread once the server
    // sleeps in it: the call fails (left to run out it would succeed), the application hears
    // the cancel (ORA-01013), and the session goes on.
    void ExpectABreakEndsASlowCall(TOCIConnection* c);
    // Starts that sleeping block in cmd without blocking, each end of its execution adding its
    // result to results, and waits for the server to sleep in it.
    ::testing::AssertionResult StartASlowCall(TOCIConnection* c, std::vector<bool>& results, TCommandPtr& cmd);

    // A table of SCOTT with one ID column holding 1 to rows, in that order.
    static void CreateTableOfIds(const char* table, Integer rows) {
        engine->CreateTable("SCOTT", TableDef{table, {{"ID", OraType::Number, 6, 0}}});
        OraTableWriter writer(*engine, "SCOTT", table);
        for (Integer n = 1; n <= rows; ++n) writer.Append({OraValue::Integer(n)});
    }

    inline static OraEngine* engine = nullptr;
    std::unique_ptr<OraListener> listener;
    std::vector<TConnectionPtr> connections;
};

// A session on a stand-in whose schema holds the sample stored procedures.
class OraSampleProceduresTest : public OraDirectTest {
protected:
    static void SetUpTestSuite() {
        OraDirectTest::SetUpTestSuite();
        CreateSampleProcedures(*engine, "SCOTT");
    }
    void SetUp() override {
        OraDirectTest::SetUp();
        StartListener();
        c = Connected();
    }
    TOCIConnection* c = nullptr;
};

// The parameter of that name, given a direction, a data type and, when not 0, a size.
inline TOraParamDesc* Param(TOCICommand* c, const String& name, Word dataType, TParamDirection direction,
                            Integer size = 0) {
    TOraParamDesc* p = c->FindParam(name);
    EXPECT_NE(p, nullptr) << StringToUtf8(name);
    p->SetParamType(direction);
    p->SetDataType(dataType);
    if (size) p->SetSize(size);
    return p;
}

// The first column of every row of a query, as text.
inline std::vector<String> QueryTexts(TOCIConnection* c, const String& sql) {
    TCommandPtr command(c->CreateCommand());
    command->SetSQL(sql);
    command->Prepare();
    command->Execute(1);
    char buffer[201] = {};
    sb2 indicator = 0;
    command->DefineData(1, dcAnsiString, dcUnknown, 200, buffer, &indicator);
    std::vector<String> rows;
    while (command->InternalFetch(1) == 1) rows.push_back(indicator < 0 ? String(u"<null>") : AnsiToString(buffer));
    return rows;
}

// Pumps the utility window's messages, as the user-interface thread does, until done() holds;
// What names it in the report of a hang.
template <typename F>
::testing::AssertionResult PumpUntil(std::string What, F done) {
    return qv::test::AwaitCondition(std::move(What), done, [] {
        ProcessOraUtilMessages();
        qv::test::AwaitNextMessage();
    });
}

inline ::testing::AssertionResult OraDirectTest::StartASlowCall(TOCIConnection* c, std::vector<bool>& results,
                                                               TCommandPtr& cmd) {
    cmd = NewCommand(c, u"begin DBMS_LOCK.SLEEP(20); end;");
    cmd->SetProp(prNonBlocking, true);
    cmd->SetAfterExecute([&results](bool ok) { results.push_back(ok); });
    cmd->Execute(1);
    return AwaitServerSleeping();
}

inline void OraDirectTest::ExpectABreakEndsASlowCall(TOCIConnection* c) {
    TApplicationErrors errors;
    std::vector<bool> results;
    TCommandPtr cmd;
    ASSERT_TRUE(StartASlowCall(c, results, cmd));
    cmd->BreakExec();
    ASSERT_TRUE(PumpUntil("the broken execution to complete", [&] { return !results.empty(); }));
    EXPECT_EQ(results, std::vector<bool>{false});
    ASSERT_TRUE(PumpUntil("the cancel to reach the application", [&] { return !errors.codes.empty(); }));
    EXPECT_EQ(errors.codes, std::vector<Integer>{1013});
    EXPECT_EQ(QueryTexts(c, u"SELECT 1 FROM dual"), std::vector<String>{u"1"});
}
