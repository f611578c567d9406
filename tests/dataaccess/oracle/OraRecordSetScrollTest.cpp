// The Oracle record set's row-by-row road on the client-library double, where direct mode
// cannot go: a scrollable cursor's window of rows, its bookmarks inside, just outside and far
// outside the window, going to the end and back to the start, and OCI 7 LONG columns fetched
// in pieces.
#include "OCIDoubleSupport.h"

#include "dataaccess/oracle/OraError.h"
#include "platform/rtl/CodePage.h"

#include <string>
#include <vector>

namespace {

using TScrollRecordSetPtr = std::unique_ptr<TOCIRecordSet, TFreeDeleter>;

constexpr int ScrollRows = 100;
constexpr int WindowRows = 10;
constexpr int NumberColumn = 2;
constexpr int LongColumn = 8;

// Lines of the call log that fetched, in order ("fetch rows <n> from <first>").
std::vector<std::string> FetchLines(const std::string& log) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while ((at = log.find("fetch rows ", at)) != std::string::npos) {
        const std::size_t end = log.find('\n', at);
        lines.push_back(log.substr(at, end - at));
        at = end;
    }
    return lines;
}

}  // namespace

class OraRecordSetScrollTest : public OraDoubleSessionTest {
protected:
    void SetUp() override {
        OraDoubleSessionTest::SetUp();
        Double().AddColumn("ID", NumberColumn, 22, 9, 0, 1, 0, 0, 0);
        Double().SetRowSource(ScrollRows);
    }
    void TearDown() override {
        if (buf) rs->FreeRecBuf(buf);
        rs.reset();
        if (connection) connection->Disconnect();
        OraDoubleSessionTest::TearDown();
    }
    TOCIRecordSet* NewRecordSet(bool scrollable, const String& sql = u"SELECT ID FROM NUMBERS") {
        rs.reset(new TOCIRecordSet());
        rs->SetConnection(connection.get());
        rs->SetSQL(sql);
        rs->SetProp(prFetchRows, WindowRows);
        rs->OraCommand()->SetProp(prScrollableCursor, scrollable);
        return rs.get();
    }
    TOCIRecordSet* OpenScrollable() {
        NewRecordSet(true)->Open();
        return rs.get();
    }
    // The ID of the current row after moving on (or back).
    // A record buffer, made once the record set has its fields.
    void* Buf() {
        if (!buf) rs->AllocRecBuf(buf);
        return buf;
    }
    int Next() {
        rs->GetNextRecord(Buf());
        return Current();
    }
    int Prior() {
        rs->GetPriorRecord(Buf());
        return Current();
    }
    int Current() {
        if (rs->Eof() || rs->Bof()) return -1;
        rs->GetRecord(Buf());
        Variant v;
        rs->GetFieldAsVariant(1, Buf(), v);
        return v.AsInteger();
    }
    // The rows the window holds, first to last.
    std::vector<int> Window() {
        std::vector<int> ids;
        void* row = nullptr;
        rs->AllocRecBuf(row);
        for (PItemHeader item = rs->FirstItem(); item; item = item->Next) {
            rs->BlockMan().GetRecord(item, row);
            Variant v;
            rs->GetFieldAsVariant(1, row, v);
            ids.push_back(v.AsInteger());
        }
        rs->FreeRecBuf(row);
        return ids;
    }
    static std::vector<int> Range(int from, int to) {
        std::vector<int> ids;
        for (int k = from; k <= to; ++k) ids.push_back(k);
        return ids;
    }
    // From the start, row by row up to row Last.
    void WalkFromStart(int Last) {
        rs->SetToBegin();
        for (int k = 1; k <= Last; ++k) ASSERT_EQ(Next(), k);
    }
    TRecBookmark BookmarkAt(int id) {
        rs->SetToBegin();
        while (Next() != id && !rs->Eof()) {
        }
        TRecBookmark bookmark{};
        rs->GetBookmark(&bookmark);
        return bookmark;
    }
    TOCIDouble& Double() { return TOCIDouble::Instance(); }

    TScrollRecordSetPtr rs;
    void* buf = nullptr;
};

// Rows come one a fetch and the window keeps the last FetchRows of them, numbered by their
// place on the server; going back fetches the rows before the window at their absolute places.
TEST_F(OraRecordSetScrollTest, TheWindowHoldsTheLastRowsAndFetchesBackByPlace) {
    ConnectSession(false);
    OpenScrollable();
    EXPECT_TRUE(rs->PieceFetch());
    EXPECT_TRUE(rs->CanFetchBack());
    EXPECT_NE(Double().CallLog().find("OCIStmtExecute 0 8"), std::string::npos) << "scrollable execute mode";
    WalkFromStart(25);
    EXPECT_EQ(Window(), Range(16, 25));
    EXPECT_EQ(rs->FetchStart(), 15);
    EXPECT_EQ(rs->FetchEnd(), 25);
    EXPECT_EQ(rs->RecordNo(), 25);
    for (int k = 24; k >= 16; --k) ASSERT_EQ(Prior(), k);
    Double().ClearCallLog();
    EXPECT_EQ(Prior(), 15);
    EXPECT_EQ(Prior(), 14);
    EXPECT_EQ(FetchLines(Double().CallLog()), (std::vector<std::string>{"fetch rows 1 from 15", "fetch rows 1 from 14"}));
    EXPECT_EQ(Window(), Range(14, 23));
    // Forward again after going back: the next row is asked for by its place.
    for (int k = 15; k <= 23; ++k) ASSERT_EQ(Next(), k);
    Double().ClearCallLog();
    EXPECT_EQ(Next(), 24);
    EXPECT_EQ(Next(), 25);
    EXPECT_EQ(FetchLines(Double().CallLog()), (std::vector<std::string>{"fetch rows 1 from 24", "fetch rows 1 from 25"}));
    EXPECT_EQ(Window(), Range(16, 25));
}

// A bookmark inside the window goes to its item; one just outside fetches row by row towards
// it; one far outside drops the window and fetches from the bookmarked row, and the window
// grows from there either way.
TEST_F(OraRecordSetScrollTest, BookmarksInsideJustOutsideAndFarOutsideTheWindow) {
    ConnectSession(false);
    OpenScrollable();
    TRecBookmark at3 = BookmarkAt(3), at22 = BookmarkAt(22), at30 = BookmarkAt(30), at60 = BookmarkAt(60);
    TRecBookmark at34 = BookmarkAt(34);
    ASSERT_EQ(Window(), Range(25, 34));
    EXPECT_TRUE(rs->BookmarkValid(&at3));
    const struct {
        const char* name;
        TRecBookmark* bookmark;
        int id;
        std::vector<int> window;
        std::vector<std::string> fetches;
    } steps[] = {
        {"inside", &at30, 30, Range(25, 34), {}},
        {"just before", &at22, 22, Range(22, 31),
         {"fetch rows 1 from 24", "fetch rows 1 from 23", "fetch rows 1 from 22"}},
        {"just after", &at34, 34, Range(25, 34),
         {"fetch rows 1 from 32", "fetch rows 1 from 33", "fetch rows 1 from 34"}},
        {"far before", &at3, 3, Range(3, 3), {"fetch rows 1 from 3"}},
        {"far after", &at60, 60, Range(60, 60), {"fetch rows 1 from 60"}},
    };
    for (const auto& step : steps) {
        Double().ClearCallLog();
        rs->SetToBookmark(step.bookmark);
        EXPECT_EQ(Current(), step.id) << step.name;
        EXPECT_EQ(Window(), step.window) << step.name;
        EXPECT_EQ(FetchLines(Double().CallLog()), step.fetches) << step.name;
    }
    EXPECT_EQ(Next(), 61);
    EXPECT_EQ(Prior(), 60);
    EXPECT_EQ(Prior(), 59);
    EXPECT_EQ(Window(), Range(59, 61));
}

// The end is found from the server's last row: the window then starts behind it, the rows are
// read backwards from there, and the count is the server's. Going to the start drops a window
// that does not begin at the first row and fetches from row 1 again, and keeps one that does.
TEST_F(OraRecordSetScrollTest, SetToEndAndSetToBegin) {
    ConnectSession(false);
    OpenScrollable();
    WalkFromStart(3);
    Double().ClearCallLog();
    rs->SetToBegin();
    EXPECT_EQ(Next(), 1);
    EXPECT_TRUE(FetchLines(Double().CallLog()).empty()) << "a window from row 1 stays";

    rs->SetToEnd();
    EXPECT_TRUE(rs->NoData());
    EXPECT_EQ(rs->RecordCount(), ScrollRows);
    EXPECT_TRUE(rs->Eof());
    EXPECT_EQ(rs->FirstItem(), nullptr);
    EXPECT_EQ(Prior(), 100);
    EXPECT_EQ(Prior(), 99);
    EXPECT_EQ(rs->RecordNo(), 99);
    EXPECT_EQ(Next(), 100);
    EXPECT_EQ(Next(), -1);
    EXPECT_TRUE(rs->Eof());

    Double().ClearCallLog();
    rs->SetToBegin();
    EXPECT_EQ(rs->FirstItem(), nullptr);
    EXPECT_EQ(Next(), 1);
    EXPECT_EQ(FetchLines(Double().CallLog()), std::vector<std::string>{"fetch rows 1 from 1"});
    EXPECT_EQ(Prior(), -1);
    EXPECT_TRUE(rs->Bof());
}

// A window that already ends at the server's last row needs no fetch to find the end; a
// fetch-all of a scrollable cursor holds just the last row.
TEST_F(OraRecordSetScrollTest, TheEndOfAWindowAtTheLastRowAndFetchAll) {
    Double().SetRowSource(8);
    ConnectSession(false);
    OpenScrollable();
    WalkFromStart(8);
    EXPECT_EQ(Next(), -1);
    ASSERT_TRUE(rs->NoData());
    Double().ClearCallLog();
    rs->SetToEnd();
    EXPECT_TRUE(FetchLines(Double().CallLog()).empty());
    EXPECT_EQ(rs->RecordCount(), 8);
    EXPECT_EQ(Prior(), 8);

    Double().SetRowSource(ScrollRows);
    OpenScrollable();
    rs->FetchAll();
    EXPECT_EQ(Window(), Range(100, 100));
    EXPECT_EQ(rs->RecordCount(), ScrollRows);
    EXPECT_EQ(rs->OraCommand()->GetCursorState(), csFetching);
}

// A fetch that fails keeps the window as it was, full or not, and the next move fetches the
// row again by its place.
TEST_F(OraRecordSetScrollTest, AFailedFetchKeepsTheWindow) {
    ConnectSession(false);
    OpenScrollable();
    WalkFromStart(12);
    const int handles = Double().LiveHandles();
    const struct {
        const char* name;
        int failRow;
        bool backwards;
    } cases[] = {{"forwards", 13, false}, {"backwards", 2, true}};
    for (const auto& c : cases) {
        if (c.backwards)
            while (Current() != 3) Prior();
        const std::vector<int> before = Window();
        Double().FailSourceRow(unsigned(c.failRow));
        EXPECT_THROW(c.backwards ? Prior() : Next(), EOraError) << c.name;
        EXPECT_EQ(Window(), before) << c.name;
        EXPECT_EQ(Double().LiveHandles(), handles) << c.name;
        Double().FailSourceRow(0);
        Double().ClearCallLog();
        EXPECT_EQ(c.backwards ? Prior() : Next(), c.failRow) << c.name;
        EXPECT_EQ(FetchLines(Double().CallLog()),
                  std::vector<std::string>{"fetch rows 1 from " + std::to_string(c.failRow)})
            << c.name;
    }
}

// A window of one row, the smallest: every move fetches, and the row held is the current one.
TEST_F(OraRecordSetScrollTest, AWindowOfOneRowStillMovesBothWays) {
    ConnectSession(false);
    NewRecordSet(true);
    rs->SetProp(prFetchRows, 1);
    rs->Open();
    WalkFromStart(4);
    EXPECT_EQ(Window(), Range(4, 4));
    EXPECT_EQ(Prior(), 3);
    EXPECT_EQ(Prior(), 2);
    EXPECT_EQ(Next(), 3);
    EXPECT_EQ(Window(), Range(3, 3));
}

TEST_F(OraRecordSetScrollTest, AScrollableCursorNeedsANinthClient) {
    FreeOCILibrary();
    InitDouble(8, 1, 0, 1);
    ConnectSession(false);
    NewRecordSet(true);
    try {
        rs->Open();
        FAIL() << "opened";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Need Oracle 9 Call Interface");
    }
}

// OCI 7 hands LONG values out in pieces: such a query is fetched a row at a time, every piece
// of a row's value going into its blob, and the other columns as on the block road.
TEST_F(OraRecordSetScrollTest, OCI7LongColumnsComeRowByRowInPieces) {
    std::string longText;
    for (int k = 0; longText.size() < 150000; ++k) longText += "piece " + std::to_string(k) + ";";
    Double().AddColumn("BODY", LongColumn, 0, 0, 0, 1, 0, 0, 0);
    Double().SetRowSource(5, longText.c_str());
    ConnectSession(true);
    ASSERT_EQ(connection->GetOCICallStyle(), OCI73);
    NewRecordSet(false, u"SELECT ID, BODY FROM NOTES")->Open();
    EXPECT_TRUE(rs->PieceFetch());
    rs->SetToBegin();
    for (int k = 1; k <= 5; ++k) {
        ASSERT_EQ(Next(), k);
        Variant body;
        rs->GetFieldAsVariant(2, Buf(), body);
        EXPECT_EQ(body.AsString(), Utf8ToString(longText + std::to_string(k))) << k;
    }
    EXPECT_EQ(Next(), -1);
    EXPECT_EQ(rs->RecordCount(), 5);
    EXPECT_TRUE(rs->NoData());
    const std::string log = Double().CallLog();
    EXPECT_NE(log.find("ofen 1"), std::string::npos);
    EXPECT_EQ(log.find("ofen 10"), std::string::npos) << "no block fetch";
    EXPECT_NE(log.find("osetpi 2"), std::string::npos) << "later pieces of one value";
}
