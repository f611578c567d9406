// A SQL command freed while its statement still runs on the connection's worker thread: the
// end of the execution (the connection given back, the auto-commit) still happens.
#include "tests/dataaccess/oracle/OraDirectSupport.h"

#include "dataaccess/oracle/OraConnectionPool.h"
#include "dataaccess/oracle/OraSQL.h"
#include "dataaccess/oracle/OraSession.h"
#include "platform/rtl/Strings.h"

namespace {

using TSessionPtr = std::unique_ptr<TOraSession, TFreeDeleter>;

constexpr Integer CommandRounds = 5;

class CommandWorkerThreads : public OraDirectTest {
protected:
    static void SetUpTestSuite() {
        OraDirectTest::SetUpTestSuite();
        engine->CreateTable("SCOTT", TableDef{"ENTRIES", {{"N", OraType::Number, 6, 0}}});
    }
    void SetUp() override {
        OraDirectTest::SetUp();
        StartListener();
    }
    void TearDown() override {
        TOraConnectionPoolManager::Clear();
        OraDirectTest::TearDown();
    }
    TSessionPtr ConnectedSession() {
        TSessionPtr session(new TOraSession(nullptr));
        session->SetLoginPrompt(false);
        session->SetUsername(u"SCOTT");
        session->SetPassword(u"tiger");
        session->SetServer(Here());
        session->Options()->SetDirect(true);
        session->Connect();
        return session;
    }
};

TEST_F(CommandWorkerThreads, CommandFreedWhileItsWorkerRuns) {
    TSessionPtr session = ConnectedSession();
    TSessionPtr reader = ConnectedSession();
    const Integer uses = session->ConnectCount();
    for (Integer round = 1; round <= CommandRounds; ++round) {
        auto* sql = new TOraSQL(nullptr);
        sql->SetSession(session.get());
        sql->SetNonBlocking(true);
        sql->SQL()->SetText(u"INSERT INTO ENTRIES VALUES (" + IntToStr(round) + u")");
        sql->Execute();
        // This thread pumps no message, so the worker's end has not been delivered yet.
        ASSERT_TRUE(sql->Executing());
        sql->Free();
        EXPECT_EQ(session->ConnectCount(), uses) << "the command still holds the session";
        EXPECT_FALSE(session->InTransaction()) << "the auto-commit was skipped";
        EXPECT_EQ(QueryTexts(reader->OCIConnection(), u"SELECT N FROM ENTRIES").size(), std::size_t(round));
    }
}

}  // namespace
