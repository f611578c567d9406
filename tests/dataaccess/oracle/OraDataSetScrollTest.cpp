// Queries in direct mode that fetch row by row: a scrollable cursor, which the direct client
// cannot move backwards on the server, and the row-by-row road of the lite client. Each must
// give every row once, in order, however many rows a fetch asks for.
#include "OraQuerySupport.h"

#include "dataaccess/oracle/OraCall.h"
#include "dataaccess/oracle/OraDataSet.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr Integer TableRows = 30;

// Queries of the first Rows rows, fetched FetchRows at a time: windows wider than the rows,
// of one row, and several windows' worth.
struct TFetchCase {
    Integer rows;
    Integer fetchRows;
};
constexpr TFetchCase FetchCases[] = {{3, 1}, {3, 2}, {3, 25}, {TableRows, 7}};

// The IDs of the first Rows rows, in order (the table holds 1, 2, ...).
std::vector<Integer> IdsUpTo(Integer Rows) {
    std::vector<Integer> ids;
    for (Integer n = 1; n <= Rows; ++n) ids.push_back(n);
    return ids;
}

std::vector<Integer> Reversed(std::vector<Integer> ids) {
    std::reverse(ids.begin(), ids.end());
    return ids;
}

std::vector<Integer> WalkBackwards(TOraQuery* q) {
    std::vector<Integer> ids;
    for (q->Last(); !q->Bof(); q->Prior()) ids.push_back(q->FieldByName(u"ID")->AsInteger());
    return ids;
}

class OraDataSetScrollTest : public OraQueryTest {
protected:
    static void SetUpTestSuite() {
        OraQueryTest::SetUpTestSuite();
        CreateTableOfIds("SCROLL_IDS", TableRows);
    }
    static void TearDownTestSuite() {
        engine->DropTable("SCOTT", "SCROLL_IDS");
        OraQueryTest::TearDownTestSuite();
    }
    TOraQuery* QueryOf(const TFetchCase& c, bool scrollable) {
        TOraQuery* q =
            Query(u"SELECT ID FROM SCROLL_IDS WHERE ID <= " + IntToStr(c.rows) + u" ORDER BY ID");
        q->SetFetchRows(c.fetchRows);
        q->Options()->SetScrollableCursor(scrollable);
        return q;
    }
    static std::string Trace(const TFetchCase& c) {
        return std::to_string(c.rows) + " rows, " + std::to_string(c.fetchRows) + " a fetch";
    }
    // Each case's query walked from First to Eof gives every row once, in order.
    void ExpectEveryRowWalkedForwards(bool scrollable) {
        for (const TFetchCase& c : FetchCases) {
            SCOPED_TRACE(Trace(c));
            TOraQuery* q = QueryOf(c, scrollable);
            ASSERT_NO_THROW(q->Open());
            std::vector<Integer> ids;
            ASSERT_NO_THROW(ids = IdsWalkedForwards(q));
            EXPECT_EQ(ids, IdsUpTo(c.rows));
            EXPECT_EQ(q->RecordCount(), c.rows);
            q->Close();
        }
    }
};

TEST_F(OraDataSetScrollTest, AScrollableQueryWalksEveryRowForwards) { ExpectEveryRowWalkedForwards(true); }

// The direct client has no backward fetch on the server: the rows already read serve the moves
// back, and the end is reached by reading on.
TEST_F(OraDataSetScrollTest, AScrollableQueryGoesToTheEndAndBackFromTheRowsRead) {
    for (const TFetchCase& c : FetchCases) {
        SCOPED_TRACE(Trace(c));
        TOraQuery* q = QueryOf(c, true);
        ASSERT_NO_THROW(q->Open());
        std::vector<Integer> ids;
        ASSERT_NO_THROW(ids = WalkBackwards(q));
        EXPECT_EQ(ids, Reversed(IdsUpTo(c.rows)));
        ASSERT_NO_THROW(ids = IdsWalkedForwards(q));
        EXPECT_EQ(ids, IdsUpTo(c.rows));
        ASSERT_NO_THROW(q->Last());
        EXPECT_EQ(q->FieldByName(u"ID")->AsInteger(), c.rows);
        EXPECT_EQ(q->RecNo(), c.rows);
        EXPECT_EQ(q->RecordCount(), c.rows);
        q->Close();
    }
}

// With the lite client every query is fetched a row at a time; the direct client hands the
// last row together with the end of the rows.
TEST_F(OraDataSetScrollTest, TheRowByRowRoadOfTheLiteClientKeepsTheLastRow) {
    OCILiteServer = true;
    TScopeGuard restore([] { OCILiteServer = false; });
    ExpectEveryRowWalkedForwards(false);
}

}  // namespace
