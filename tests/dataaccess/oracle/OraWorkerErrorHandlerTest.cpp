// A non-blocking execution or fetch whose worker fails hands the error to the session's OnError
// handler on the user-interface thread. A handler that leaves the fail flag set lets the error
// reach the application once; one that clears it has dealt with the error, which then ends as
// the silent abort: the application is told nothing.
#include "OraApplicationErrors.h"
#include "OraQuerySupport.h"

#include "dataaccess/oracle/OraSQL.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

class OraWorkerErrorHandlerTest : public OraQueryTest {
protected:
    void SetUp() override {
        // The third name is no number: a conversion of the names fails on that row.
        engine->CreateTable("SCOTT", TableDef{"WORKER_ERRORS",
                                              {{"ID", OraType::Number, 6, 0}, {"NAME", OraType::Varchar2, 20}}});
        OraTableWriter w(*engine, "SCOTT", "WORKER_ERRORS");
        w.Append({OraValue::Integer(1), OraValue::String("1")});
        w.Append({OraValue::Integer(2), OraValue::String("2")});
        w.Append({OraValue::Integer(3), OraValue::String("three")});
        OraQueryTest::SetUp();
    }
    void TearDown() override {
        session->SetOnError(nullptr);
        OraQueryTest::TearDown();
        engine->DropTable("SCOTT", "WORKER_ERRORS");
    }

    // A non-blocking open whose worker fails as it fetches (all rows, or the first block).
    std::function<void()> FailingOpen(bool FetchAll) {
        return [this, FetchAll] {
            TOraQuery* q = Query(u"SELECT ID, TO_NUMBER(NAME) AS N FROM WORKER_ERRORS ORDER BY ID");
            q->SetNonBlocking(true);
            q->SetFetchAll(FetchAll);
            q->SetFetchRows(1);
            q->Open();
        };
    }
    // A non-blocking command whose worker fails.
    std::function<void()> FailingCommand() {
        return [this] {
            command.reset(new TOraSQL(nullptr));
            command->SetSession(session);
            command->SetNonBlocking(true);
            command->SQL()->SetText(u"UPDATE WORKER_ERRORS SET ID = TO_NUMBER(NAME)");
            command->Execute();
        };
    }

    std::unique_ptr<TOraSQL, TFreeDeleter> command;
};

TEST_F(OraWorkerErrorHandlerTest, AnErrorTheHandlerClearedIsNotShown) {
    const struct {
        const char* name;
        std::function<void()> run;
    } roads[] = {{"open fetching all", FailingOpen(true)},
                 {"open fetching on demand", FailingOpen(false)},
                 {"command", FailingCommand()}};
    for (const auto& road : roads) {
        for (const bool clear : {false, true}) {
            SCOPED_TRACE(std::string(road.name) + (clear ? ", cleared" : ", kept"));
            TApplicationErrors errors;
            std::vector<Integer> toldToSession;
            session->SetOnError([&](TObject*, EDAError& E, bool& Fail) {
                toldToSession.push_back(E.ErrorCode());
                if (clear) Fail = false;
            });
            road.run();
            ASSERT_TRUE(PumpUntil("the session's handler", [&] { return !toldToSession.empty(); }));
            // The completion that told the handler has ended; nothing more is on its way.
            ProcessOraUtilMessages();
            EXPECT_EQ(toldToSession, std::vector<Integer>{1722});
            if (clear)
                EXPECT_EQ(errors.codes, std::vector<Integer>{});
            else
                EXPECT_EQ(errors.codes, std::vector<Integer>{1722});
            queries.clear();
            command.reset();
        }
    }
}

}  // namespace
