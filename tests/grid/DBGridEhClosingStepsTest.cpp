// The grid's steps that hand something back when they end (a dataset's controls, the paint
// lock) do it after their work whichever way it went, and an application's handler that
// raises in that hand-back reaches the caller as an error instead of ending the program;
// the controls and the lock are handed back all the same.
#include "DBGridEhGridFixture.h"
#include "MemTableGridFixture.h"

#include "grid/DBGridEh.h"
#include "grid/DBGridEhImpExp.h"
#include "grid/DBGridEhStyle.h"

#include "platform/rtl/Exceptions.h"

#include <functional>

namespace {

// An application's data source on the dataset whose change handler refuses, once, after
// being armed: the first change it hears after that is the one the dataset tells when its
// controls are enabled again.
class TRefusingWatcherEh {
public:
    TRefusingWatcherEh(TComponent* Owner, TDataSet* DataSet) : FSource(new TDataSource(Owner)) {
        FSource->SetDataSet(DataSet);
        FSource->SetOnDataChange([this](TObject*, TField*) {
            if (!FArmed) return;
            FArmed = false;
            throw Exception(u"refused by the application");
        });
    }
    void Arm() { FArmed = true; }
    bool Armed() const { return FArmed; }

private:
    TDataSource* FSource;
    bool FArmed = false;
};

void ExpectRefusalReachesCaller(const std::function<void()>& Step) {
    try {
        Step();
        ADD_FAILURE() << "the handler's error did not reach the caller";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"refused by the application");
    }
}

class GridControlsHandBackTest : public DBGridEhGridFixture {};

TEST_F(GridControlsHandBackTest, AChangeHandlerRaisingAsControlsComeBackReachesTheCaller) {
    TDBGridEhCenter center;
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::function<void()> step;
    };
    const auto selectTwoRows = [this] {
        GoTo(2);
        grid->SelectedRows()->SetCurrentRowSelected(true);
        GoTo(3);
        grid->SelectedRows()->SetCurrentRowSelected(true);
    };
    // The grid keeps its place before it walks: from the middle of the shown rows it keeps
    // it without moving, so the first change the handler hears is the one at the end.
    const auto keepPlace = [this] { GoTo(3); };
    const Case cases[] = {
        {"the selected rows deleted", selectTwoRows, [this] { grid->SelectedRows()->Delete(); }},
        {"every row selected", nullptr, [this] { grid->SelectedRows()->SelectAll(); }},
        {"the whole grid cleared", keepPlace, [this] { DeleteGridSelection(grid, true); }},
        {"the whole grid copied", nullptr, [this] { CopyGridSelectionToClipboard(grid, true); }},
        {"the columns fitted to their texts", nullptr, [this] { grid->OptimizeColsWidth(grid->VisibleColumns()); }},
        {"a text looked for", keepPlace,
         [this] { grid->LocateText(u"NAME", u"row4", {}, ltdAllEh, ltmWholeEh, lttInAllNodesEh); }},
        {"the rows put back after a move", selectTwoRows,
         [this, &center] {
             grid->SetCenter(&center);
             grid->DefaultMoveDataRows(grid->SelectedRows(), 1, -1, false);
         }},
        {"the footers' sums counted again",
         [this] {
             grid->SetFooterRowCount(1);
             grid->Columns()->Items(2)->Footer()->SetValueType(fvtSum);
             grid->SumList()->SetActive(true);
         },
         [this] { grid->SumList()->RecalcAll(); }},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!first) TearDown(), SetUp();
        first = false;
        Open(6, 6);
        TRefusingWatcherEh watcher(form, table);
        if (c.prepare) c.prepare();
        watcher.Arm();
        ExpectRefusalReachesCaller(c.step);
        EXPECT_FALSE(watcher.Armed()) << "the handler was asked";
        EXPECT_FALSE(table->ControlsDisabled()) << "the controls are enabled again";
        grid->SetCenter(nullptr);
    }
}

TEST_F(GridControlsHandBackTest, AListHandlerRaisingAsTheFilterListIsReadReachesTheCaller) {
    Open(6, 6);
    grid->STFilter()->SetVisible(true);
    auto* names = new TVirtualTable(form);
    names->AddField(u"ID", ftInteger);
    names->AddField(u"NAME", ftString, 20);
    names->Open();
    names->AppendRecord({1, u"row1"});
    names->AppendRecord({2, u"row2"});
    auto* namesSource = new TDataSource(form);
    namesSource->SetDataSet(names);
    TSTColumnFilterEh* filter = grid->Columns()->Items(1)->STFilter();
    filter->SetListSource(namesSource);
    filter->SetListField(u"NAME");
    filter->SetKeyField(u"ID");
    TRefusingWatcherEh watcher(form, names);
    watcher.Arm();
    ExpectRefusalReachesCaller([&] { filter->ListLinkActiveChanged(); });
    EXPECT_FALSE(watcher.Armed());
    EXPECT_FALSE(names->ControlsDisabled());
}

// A handler that raises in the paint lock's end: the editor, always shown, reads its text
// again when the lock that scrolled the records ends.
TEST_F(GridControlsHandBackTest, AFieldHandlerRaisingAsThePaintLockEndsReachesTheCallerAndTheLockIsEnded) {
    // Far more records than the window shows: the move below scrolls them under the lock.
    Open(60, 4);
    grid->SetOptions(grid->Options() + TDBGridOptions{dgEditing, dgAlwaysShowEditor});
    grid->SetSelectedIndex(1);
    grid->SetFocus();
    Pump();
    // A first move settles the size the grid keeps from its window.
    grid->MoveBySelecting(false, 1, true, false);
    bool armed = false;
    Integer asked = 0;
    table->FieldByName(u"NAME")->SetOnGetText([&](TField* Sender, String& Text, bool) {
        Text = Sender->AsString();
        // Only once the lock is ended: the editor reads its text under the lock as well.
        if (!armed || grid->UpdateLock() > 0) return;
        armed = false;
        ++asked;
        throw Exception(u"refused by the application");
    });
    GoTo(1);
    Pump();
    armed = true;
    ExpectRefusalReachesCaller([&] { grid->MoveBySelecting(false, 20, true, false); });
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(CurrentNumber(), 21) << "the move is kept";
    EXPECT_EQ(grid->UpdateLock(), 0) << "the paint lock is ended";
    EXPECT_FALSE(grid->RepaintAfterUpdatePending());
    table->FieldByName(u"NAME")->SetOnGetText(nullptr);
}

// ---- the tree of a table that offers the in-memory table services

class MemTableHandBackTest : public TMemTableGridFixture<TMemTableDoubleEh> {
protected:
    void SetUp() override {
        TMemTableGridFixture::SetUp();
        // 1 (2 (3), 4), 5: every node closed.
        table->Open();
        table->AddNode(1, 0, u"Europe");
        table->AddNode(2, 1, u"Spain");
        table->AddNode(3, 2, u"Madrid");
        table->AddNode(4, 1, u"France");
        table->AddNode(5, 0, u"Asia");
        table->SetTreeList(true);
        ShowTable();
    }
};

TEST_F(MemTableHandBackTest, AChangeHandlerRaisingAsANodeOpensReachesTheCaller) {
    TRefusingWatcherEh watcher(form, table);
    // The tree's button of record 1, in the first visible column's first 18 pixels.
    const Integer col = grid->DataToRawColumn(grid->VisibleColumns()->Items(0)->Index());
    const TRect cell = grid->CalcCellRect(col, grid->TopDataOffset());
    watcher.Arm();
    ExpectRefusalReachesCaller([&] { grid->CheckTreeNodeClick(cell.Left + 9, cell.Top + 3, false); });
    EXPECT_FALSE(watcher.Armed());
    EXPECT_TRUE(table->NodeExpanded(1)) << "the node opened before the handler was told";
    EXPECT_FALSE(table->ControlsDisabled());
}

TEST_F(MemTableHandBackTest, AChangeHandlerRaisingAsAKeyOpensANodeReachesTheApplication) {
    std::vector<String> errors;
    Application->SetOnException([&](TObject*, const std::exception& e) {
        auto* known = dynamic_cast<const Exception*>(&e);
        errors.push_back(known ? known->Message() : String(u"?"));
    });
    TRefusingWatcherEh watcher(form, table);
    watcher.Arm();
    InjectKeyWithModifiers(VK_ADD, {});
    Application->ProcessMessages();
    EXPECT_EQ(errors, (std::vector<String>{u"refused by the application"}));
    EXPECT_TRUE(table->NodeExpanded(1));
    EXPECT_FALSE(table->ControlsDisabled());
}

}  // namespace
