// Two threads, each with an editable query of its own on one thread-safe session: every open
// reads the table's unique keys through the session's key lookup, which the two threads'
// opens run at the same time. Each lookup must answer its own key, and no open may meet the
// other thread's lookup statement (the thread sanitizer watches them).
#include "tests/dataaccess/oracle/OraQuerySupport.h"
#include "tests/threads/ThreadsSupport.h"

#include <string>

namespace {

constexpr int LookupThreads = 2;
constexpr int LookupRounds = 200;
constexpr Integer KeyedRows = 3;

class KeyLookupThreads : public OraQueryTest {
protected:
    static void SetUpTestSuite() {
        OraQueryTest::SetUpTestSuite();
        engine->CreateTable("SCOTT", TableDef{"KEYED_ROWS",
                                              {{"ID", OraType::Number, 6, 0}, {"NAME", OraType::Varchar2, 10}},
                                              {{"KEYED_ROWS_PK", 'P', {"ID"}}}});
        OraTableWriter writer(*engine, "SCOTT", "KEYED_ROWS");
        for (Integer id = 1; id <= KeyedRows; ++id)
            writer.Append({OraValue::Integer(id), OraValue::String("n" + std::to_string(id))});
    }
    static void TearDownTestSuite() {
        engine->DropTable("SCOTT", "KEYED_ROWS");
        OraQueryTest::TearDownTestSuite();
    }
};

// Opens the query Rounds times; empty when every open read all rows and every lookup the key.
std::string OpenRounds(TOraQuery* Q) {
    for (int round = 0; round < LookupRounds; ++round) {
        const std::string at = "round " + std::to_string(round) + ": ";
        try {
            Q->Open();
            Integer rows = 0;
            for (Q->First(); !Q->Eof(); Q->Next()) ++rows;
            if (rows != KeyedRows) return at + std::to_string(rows) + " rows";
            const String key = Q->GetKeyList(u"KEYED_ROWS");
            if (key != u"ID") return at + "the key read as '" + StringToUtf8(key) + "'";
            Q->Close();
        } catch (const Exception& e) {
            return at + StringToUtf8(e.Message());
        }
    }
    return std::string();
}

}  // namespace

TEST_F(KeyLookupThreads, TwoThreadsOpeningEditableQueriesOnOneSessionEachReadTheKey) {
    ASSERT_TRUE(session->ThreadSafety());
    std::vector<TOraQuery*> queries;
    for (int t = 0; t < LookupThreads; ++t) queries.push_back(Query(u"SELECT ID, NAME FROM KEYED_ROWS"));
    const std::vector<std::string> reports =
        RunTogether(LookupThreads, [&](int thread) { return OpenRounds(queries[std::size_t(thread)]); });
    EXPECT_EQ(Failures(reports), "");
}
