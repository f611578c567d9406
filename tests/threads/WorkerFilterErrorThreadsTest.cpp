// A record handler that raises while the fetch-all worker judges the rows it links: the error
// is shown to the user by the user-interface thread (the application's exception handler runs
// there, never on the worker), and the record it was judging is accepted.
#include "tests/dataaccess/oracle/OraQuerySupport.h"

#include "platform/ui/Forms.h"

#include <thread>
#include <vector>

namespace {

constexpr Integer JudgedRows = 30;
constexpr Integer JudgedBlockRows = 5;
// Hidden by the handler's rule, and fetched by the worker (not in the first block).
constexpr Integer RaisingId = 12;

class WorkerFilterErrorThreads : public OraQueryTest {
protected:
    static void SetUpTestSuite() {
        OraQueryTest::SetUpTestSuite();
        CreateTableOfIds("JUDGED_ON_THE_WORKER", JudgedRows);
    }
    void SetUp() override {
        OraQueryTest::SetUp();
        Application->SetOnException([this](TObject*, const std::exception& e) {
            const auto* ours = dynamic_cast<const Exception*>(&e);
            errors.push_back(ours ? ours->Message() : String(u"?"));
            handledOn.push_back(std::this_thread::get_id());
        });
    }
    void TearDown() override {
        OraQueryTest::TearDown();
        Application->SetOnException(nullptr);
    }

    std::vector<String> errors;
    std::vector<std::thread::id> handledOn;
};

TEST_F(WorkerFilterErrorThreads, TheErrorReachesTheApplicationOnItsThreadAndTheRecordIsAccepted) {
    TOraQuery* q = Query(u"SELECT ID FROM JUDGED_ON_THE_WORKER ORDER BY ID");
    q->SetFetchRows(JudgedBlockRows);
    q->SetNonBlocking(true);
    bool raised = false;
    q->SetOnFilterRecord([&raised](TDataSet* ds, bool& accept) {
        const Integer id = ds->FieldByName(u"ID")->AsInteger();
        if (id == RaisingId && !raised) {
            raised = true;
            throw Exception(u"lookup dataset is not open");
        }
        accept = id % 3 != 0;
    });
    q->SetFiltered(true);
    TOCIRecordSet* rs = nullptr;
    std::vector<bool> fetchAllResults;
    ASSERT_TRUE(OpenedWithFirstBlock(q, rs, fetchAllResults));
    rs->FetchAll();
    ASSERT_TRUE(PumpUntil("the fetch-all to report", [&] { return !fetchAllResults.empty(); }));
    // The application's own loop hands it the error.
    ASSERT_TRUE(qv::test::AwaitCondition("the error to reach the application", [&] { return !errors.empty(); }, [] {
        Application->ProcessMessages();
        qv::test::AwaitNextMessage();
    }));

    EXPECT_EQ(fetchAllResults, std::vector<bool>{true});
    EXPECT_EQ(errors, std::vector<String>{u"lookup dataset is not open"});
    EXPECT_EQ(handledOn, std::vector<std::thread::id>{std::this_thread::get_id()});
    std::vector<Integer> expected;
    for (Integer id = 1; id <= JudgedRows; ++id)
        if (id % 3 != 0 || id == RaisingId) expected.push_back(id);
    EXPECT_EQ(IdsWalkedForwards(q), expected);
    EXPECT_EQ(q->RecordCount(), Integer(expected.size()));
    q->Close();
}

}  // namespace
