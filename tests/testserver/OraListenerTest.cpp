// The listener over loopback TCP, driven by the scripted client.
#include "TtcScriptClient.h"

#include "testserver/OraListener.h"

#include "dataaccess/oranet/NetNumber.h"
#include "dataaccess/oranet/OraCrypt.h"

#include "platform/net/WinSocket.h"
#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

namespace {

// A small schema with every column kind a describe distinguishes.
void CreateScott(OraEngine& engine) {
    engine.CreateSchema("SCOTT", "tiger");
    TableDef emp{"EMP",
                 {{"EMPNO", OraType::Number, 4, 0},
                  {"ENAME", OraType::Varchar2, 10},
                  {"SAL", OraType::Number, 7, 2},
                  {"HIREDATE", OraType::Date},
                  {"COMM", OraType::Number}}};
    engine.CreateTable("SCOTT", emp);
    OraTableWriter w(engine, "SCOTT", "EMP");
    const char* names[] = {"SMITH", "ALLEN", "WARD", "JONES", "MARTIN", "BLAKE", "CLARK"};
    for (int k = 0; k < 7; ++k)
        w.Append({OraValue::Integer(7369 + k), OraValue::String(names[k]), OraValue::Float(800.5 + 100 * k),
                  OraValue::Date(OraDate::FromParts(1981, 1 + k, 2 + k, 9, 30, 15)),
                  k % 2 ? OraValue::Null() : OraValue::Integer(k * 10)});
}

class ListenerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        engine = new OraEngine;
        CreateScott(*engine);
    }
    static void TearDownTestSuite() {
        delete engine;
        engine = nullptr;
    }

    void StartListener(OraServerOptions options = {}) {
        listener = std::make_unique<OraListener>(*engine, std::move(options));
        listener->Start();
    }
    void SetUp() override { StartListener(); }
    void TearDown() override { listener.reset(); }

    static OraEngine* engine;
    std::unique_ptr<OraListener> listener;
};

OraEngine* ListenerTest::engine = nullptr;

const std::string kEmpQuery = "SELECT EMPNO, ENAME FROM EMP ORDER BY EMPNO";

TEST_F(ListenerTest, LogonRightAndWrong) {
    struct Case {
        const char* user;
        const char* password;
        int code;
    } cases[] = {
        {"scott", "tiger", 0},
        {"SCOTT", "TIGER", 0},  // the hash and the check ignore letter case
        {"scott", "lion", 1017},
        {"nobody", "tiger", 1017},
    };
    for (const Case& c : cases) {
        TtcScriptClient client;
        client.Connect(listener->Port());
        EXPECT_EQ(client.Negotiate(), 6);
        TtcStatus s = client.Logon(c.user, c.password);
        EXPECT_EQ(s.code, c.code) << c.user << "/" << c.password << " " << s.text;
        if (c.code) {
            EXPECT_EQ(s.text, "ORA-01017: invalid username/password; logon denied");
        }
        client.Disconnect();
    }
    listener->Stop();
    auto sessions = listener->Sessions();
    ASSERT_EQ(sessions.size(), 4u);
    EXPECT_TRUE(sessions[0].logons.at(0).accepted);
    EXPECT_EQ(sessions[0].logons.at(0).user, "SCOTT");
    EXPECT_FALSE(sessions[2].logons.at(0).accepted);
    EXPECT_EQ(sessions[3].logons.at(0).user, "NOBODY");
    for (const auto& s : sessions) EXPECT_TRUE(s.ended);
}

TEST_F(ListenerTest, QueryFetchedInParts) {
    TtcScriptClient client;
    client.Open(listener->Port(), "scott", "tiger");
    Cardinal cursor = client.OpenCursor();
    TtcStatus s = client.Execute(cursor, kEmpQuery);
    ASSERT_EQ(s.code, 0) << s.text;
    EXPECT_EQ(s.commandType, 3);
    std::vector<TtcDefine> defines{{1, 40}, {1, 40}};
    std::vector<TtcRow> rows;
    s = client.Fetch(cursor, defines, 3, rows);
    EXPECT_EQ(s.code, 0);
    EXPECT_EQ(s.rowCount, 3);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][0].Text(), "7369");
    EXPECT_EQ(rows[2][1].Text(), "WARD");
    s = client.Fetch(cursor, defines, 3, rows);
    EXPECT_EQ(s.code, 0);
    EXPECT_EQ(s.rowCount, 6);
    // One row is left: it comes with the end of the data.
    s = client.Fetch(cursor, defines, 3, rows);
    EXPECT_EQ(s.code, 1403);
    EXPECT_EQ(s.rowCount, 7);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[6][1].Text(), "CLARK");
    s = client.Fetch(cursor, defines, 3, rows);
    EXPECT_EQ(s.code, 1403);
    EXPECT_EQ(rows.size(), 7u);
    EXPECT_EQ(client.CloseCursor(cursor).message, 9);
    EXPECT_EQ(client.SimpleCall(9).message, 9);
    client.Disconnect();
    listener->Stop();
    auto sessions = listener->Sessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].statements, std::vector<std::string>{kEmpQuery});
}

}  // namespace
