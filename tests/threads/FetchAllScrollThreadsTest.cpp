// A grid scrolls a non-blocking query while its fetch-all worker brings the rest of the rows:
// the worker runs the dataset's before-fetch step for each block it asks for, the
// user-interface thread the dataset's scroll steps, and what the one tells the other goes
// between the threads safely (the thread sanitizer watches them meet).
#include "tests/dataaccess/oracle/OraQuerySupport.h"

#include <vector>

namespace {

// The first block comes with the open, the other two from the worker.
constexpr Integer ScrolledRows = 25;
constexpr Integer ScrolledBlockRows = 10;

class FetchAllScrollThreads : public OraQueryTest {
protected:
    static void SetUpTestSuite() {
        OraQueryTest::SetUpTestSuite();
        CreateTableOfIds("SCROLLED_ROWS", ScrolledRows);
    }

    // Non-blocking, in blocks of ScrolledBlockRows; open, with its first block there.
    ::testing::AssertionResult Opened() {
        q = Query(u"SELECT ID FROM SCROLLED_ROWS ORDER BY ID");
        q->SetFetchRows(ScrolledBlockRows);
        q->SetNonBlocking(true);
        q->Open();
        rs = dynamic_cast<TOCIRecordSet*>(q->IRecordSet());
        if (!rs) return ::testing::AssertionFailure() << "the query has no Oracle record set";
        rs->AfterFetchAll = [this](bool ok) { fetchAllResults.push_back(ok); };
        return PumpUntil("the first block to come", [this] { return !rs->ExecuteFetching(); });
    }
    // Walks the rows held from the first, as a grid scrolling down does: they are the IDs from
    // 1 on, in order, and at least the first block.
    void ScrollDown() {
        Integer expected = 1;
        for (q->First(); !q->Eof(); q->Next(), ++expected)
            if (const Integer id = q->FieldByName(u"ID")->AsInteger(); id != expected) wrongIds.push_back(id);
        if (expected <= ScrolledBlockRows) wrongIds.push_back(-expected);
    }

    TOraQuery* q = nullptr;
    TOCIRecordSet* rs = nullptr;
    std::vector<bool> fetchAllResults;
    std::vector<Integer> wrongIds;
};

TEST_F(FetchAllScrollThreads, ScrollingWhileTheWorkerFetchesSeesTheRowsInOrder) {
    ASSERT_TRUE(Opened());
    rs->FetchAll();
    ASSERT_TRUE(PumpUntil("the fetch-all to report", [&] {
        ScrollDown();
        return !fetchAllResults.empty();
    }));
    EXPECT_EQ(fetchAllResults, std::vector<bool>{true});
    EXPECT_EQ(wrongIds, std::vector<Integer>{});
    EXPECT_EQ(q->RecordCount(), ScrolledRows);
    q->Last();
    EXPECT_EQ(q->FieldByName(u"ID")->AsInteger(), ScrolledRows);
    q->Close();
}

}  // namespace
