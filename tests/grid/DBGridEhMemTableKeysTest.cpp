// Keys of the grid over a table that offers the in-memory table services: Page Down asks
// the table for the rows missing below the shown ones before it moves a page, and the
// numeric pad opens and closes tree nodes where typed characters change nothing.
#include "MemTableGridFixture.h"

#include "grid/DBGridEh.h"

#include "platform/rtl/Strings.h"
#include "platform/ui/Forms.h"
#include "platform/win/Input.h"
#include "platform/win/Timers.h"
#include "platform/win/Windows.h"
#include "tests/grid/GridKeysSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Remembers every count the grid asks the table for.
class TFetchCountingTableEh : public TMemTableDoubleEh {
public:
    using TMemTableDoubleEh::TMemTableDoubleEh;
    // The count is recorded before the call is passed on, so the grid still gets the double's own
    // answer and a test can read the requests in the order they came.
    Integer MemTableFetchRecords(Integer Count) override {
        Asked.push_back(Count);
        return TMemTableDoubleEh::MemTableFetchRecords(Count);
    }
    std::vector<Integer> Asked;
};

class DBGridEhMemTableKeysTest : public TMemTableGridFixture<TFetchCountingTableEh> {
protected:
    // IDs run from 1 without gaps, so the ID field also tells the position of the current record;
    // the Page Down test relies on this.
    void Open(Integer Count) {
        table->Open();
        for (Integer i = 1; i <= Count; ++i) table->AddNode(i, 0, u"row" + IntToStr(i), i * 1.5);
        ShowTable();
    }
};

TEST_F(DBGridEhMemTableKeysTest, PageDownAsksForTheRowsMissingFromTheNextPage) {
    struct Case {
        const char* name;
        Integer records;
    };
    const Case cases[] = {{"a short table", 10}, {"a table longer than two pages", 60}};
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework runs SetUp and TearDown once around the whole test, not around each pass
        // of the loop, so later passes rebuild the fixture by hand. Without that the second case
        // would add its records to the table of the first.
        if (!first) TearDown(), SetUp();
        first = false;
        Open(c.records);
        const Integer page = grid->VisibleRowCount();
        // RowCount and TopRow both count the title rows, which therefore cancel out. The result is
        // negative when the view is taller than the table, hence the later max with 0.
        const Integer below = grid->RowCount() - (grid->TopRow() + page);
        // Binding and laying out the grid may ask for records too; only requests made by the key
        // stroke are to count.
        table->Asked.clear();
        InjectKeyStroke(VK_NEXT);
        Application->ProcessMessages();
        if (below < page) {
            ASSERT_FALSE(table->Asked.empty());
            // With a page of 8 and 2 rows below, the first request must be for 6.
            EXPECT_EQ(table->Asked.front(), page - std::max(0, below));
        } else {
            EXPECT_TRUE(table->Asked.empty()) << "rows enough below: nothing asked";
        }
        // The move starts at record 1 and stops at the last one: with 10 records, a page of 8 ends
        // on 9 and a page of 12 on 10.
        EXPECT_EQ(table->FieldByName(u"ID")->AsInteger(), std::min(c.records, 1 + page));
    }
}

TEST_F(DBGridEhMemTableKeysTest, TheNumericPadOpensNodesAndTypedSignsDoNothing) {
    table->Open();
    table->AddNode(1, 0, u"Europe");
    table->AddNode(2, 1, u"Spain");
    table->AddNode(3, 0, u"Asia");
    table->SetTreeList(true);
    grid->SetDataSource(source);
    grid->LayoutChanged();
    grid->SetFocus();
    Application->ProcessMessages();
    ASSERT_TRUE(grid->MemTableTreeView());
    ASSERT_FALSE(table->NodeExpanded(1));
    for (Char typed : {u'+', u'*'}) {
        // WM_CHAR is sent without a key press, so just the handling of typed characters runs here;
        // the pad keys below arrive as injected key strokes.
        SendMessage(grid->Handle(), WM_CHAR, typed, 0);
        Application->ProcessMessages();
        EXPECT_FALSE(table->NodeExpanded(1)) << "a typed sign is no tree key";
        EXPECT_FALSE(grid->EditorVisible()) << "nor does it open the editor";
    }
    InjectKeyStroke(VK_ADD);
    Application->ProcessMessages();
    EXPECT_TRUE(table->NodeExpanded(1));
    InjectKeyStroke(VK_SUBTRACT);
    Application->ProcessMessages();
    EXPECT_FALSE(table->NodeExpanded(1));
    // The node was closed by the minus key just before, so the toggling star has to open it.
    InjectKeyStroke(VK_MULTIPLY);
    Application->ProcessMessages();
    EXPECT_TRUE(table->NodeExpanded(1));
}

}  // namespace
