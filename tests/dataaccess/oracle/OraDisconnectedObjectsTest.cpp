// Queries with an object column on a session in disconnected mode, on the client-library
// double: the connect an edit of such a record holds is the one its end gives back, so the
// session stays connected for another query that still fetches.
#include "OCIDoubleSupport.h"

#include "dataaccess/oracle/OraDataSet.h"
#include "dataaccess/oracle/OraSession.h"

#include <ostream>
#include <string>

namespace {

using TObjectsSessionPtr = std::unique_ptr<TOraSession, TFreeDeleter>;
using TObjectsQueryPtr = std::unique_ptr<TOraQuery, TFreeDeleter>;

constexpr int ObjectColumn = 108;

// How a record of the query ends.
struct TEndedRecord {
    const char* name;
    void (*step)(TOraQuery*);
};
void PrintTo(const TEndedRecord& Record, std::ostream* Out) { *Out << Record.name; }

class OraDisconnectedObjectsTest : public OraClientTest, public ::testing::WithParamInterface<TEndedRecord> {
protected:
    void SetUp() override {
        OraClientTest::SetUp();
        InitDouble(10, 2, 0, 1);
        session.reset(NewDoubleSession<TOraSession>());
        session->Options()->SetDisconnectedMode(true);
        Double().AddColumn("ID", 2, 22, 4, 0, 0, 1, 0, 0);
        Double().AddNamedColumn("OBJ", ObjectColumn, "SCOTT", "ABC_T");
    }
    void TearDown() override {
        queries.clear();
        session.reset();
        OraClientTest::TearDown();
    }
    TOCIDouble& Double() { return TOCIDouble::Instance(); }

    TOraQuery* Query(Integer FetchRows) {
        queries.emplace_back(new TOraQuery(nullptr));
        TOraQuery* q = queries.back().get();
        q->SetSession(session.get());
        q->SQL()->SetText(u"SELECT ID, OBJ FROM PEOPLE");
        q->SetFetchRows(FetchRows);
        return q;
    }
    static Integer RowsWalked(TOraQuery* q) {
        Integer rows = 0;
        for (q->First(); !q->Eof(); q->Next()) ++rows;
        return rows;
    }

    TObjectsSessionPtr session;
    std::vector<TObjectsQueryPtr> queries;
};

// A record of one query entered and ended leaves the connection to another query that has rows
// still to fetch: it walks all three of them. (An edit took its connect before as well.)
TEST_P(OraDisconnectedObjectsTest, AnEndedRecordGivesBackOnlyTheConnectItTook) {
    TOraQuery* fetching = Query(1);
    Double().QueueFetchAnswer(OCI_SUCCESS, 1);
    fetching->Open();
    TOraQuery* entering = Query(25);
    Double().QueueFetchAnswer(OCI_NO_DATA, 2);
    entering->Open();
    ASSERT_TRUE(session->Connected()) << "the first query holds the connection while it fetches";
    GetParam().step(entering);
    EXPECT_TRUE(session->Connected());
    Double().QueueFetchAnswer(OCI_SUCCESS, 1);
    Double().QueueFetchAnswer(OCI_NO_DATA, 1);
    EXPECT_EQ(RowsWalked(fetching), 3);
    EXPECT_FALSE(session->Connected()) << "nothing holds the connection once the rows are in";
}

INSTANTIATE_TEST_SUITE_P(
    Records, OraDisconnectedObjectsTest,
    ::testing::Values(TEndedRecord{"AppendedAndCancelled",
                                   [](TOraQuery* q) {
                                       q->Append();
                                       q->Cancel();
                                   }},
                      TEndedRecord{"InsertedAndCancelled",
                                   [](TOraQuery* q) {
                                       q->Insert();
                                       q->Cancel();
                                   }},
                      TEndedRecord{"AppendedAndPostedLocally",
                                   [](TOraQuery* q) {
                                       q->SetLocalUpdate(true);
                                       q->Append();
                                       q->FieldByName(u"ID")->SetAsInteger(7);
                                       q->Post();
                                   }},
                      TEndedRecord{"EditedAndCancelled",
                                   [](TOraQuery* q) {
                                       q->Edit();
                                       q->Cancel();
                                   }},
                      TEndedRecord{"EditedAndPostedLocally",
                                   [](TOraQuery* q) {
                                       q->SetLocalUpdate(true);
                                       q->Edit();
                                       q->FieldByName(u"ID")->SetAsInteger(7);
                                       q->Post();
                                   }}),
    [](const ::testing::TestParamInfo<TEndedRecord>& info) { return std::string(info.param.name); });

}  // namespace
