// Dataset actions through the data-aware controls and the data grid: each control offers an
// action its own handling leaves to its data link, which runs it on the link's source, and the
// routing brings an action without a handler to the focused control.

#include "DBCtrlsEhTestSupport.h"

#include "grid/DBGridEh.h"
#include "platform/ui/DBActns.h"

namespace {

class DBCtrlsActionsTest : public DataControlsTest {
protected:
    void SetUp() override {
        DataControlsTest::SetUp();
        list = new TActionList(form);
        first = NewAction<TDataSetFirst>();
        next = NewAction<TDataSetNext>();
        edit = NewAction<TDataSetEdit>();
    }
    template <typename T>
    T* NewAction() {
        auto* action = new T(form);
        action->SetActionList(list);
        return action;
    }
    TWinControl* Bound(int kind) {
        switch (kind) {
            case 0: {
                auto* e = new TDBEditEh(form);
                e->SetBounds(10, 10, 120, 21);
                e->SetParent(form);
                e->SetDataSource(source);
                e->SetDataField(u"NAME");
                return e;
            }
            case 1: {
                auto* box = new TDBCheckBoxEh(form);
                box->SetBounds(10, 40, 90, 17);
                box->SetParent(form);
                box->SetDataSource(source);
                box->SetDataField(u"PAID");
                return box;
            }
            default: {
                auto* grid = new TDBGridEh(form);
                grid->SetBounds(10, 70, 300, 150);
                grid->SetParent(form);
                grid->SetDataSource(source);
                return grid;
            }
        }
    }

    TActionList* list = nullptr;
    TDataSetFirst* first = nullptr;
    TDataSetNext* next = nullptr;
    TDataSetEdit* edit = nullptr;
};

TEST_F(DBCtrlsActionsTest, EachDataControlPassesDatasetActionsToItsSource) {
    const char* names[] = {"the data-aware edit", "the data-aware check box", "the data grid"};
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(names[kind]);
        table->First();
        TWinControl* control = Bound(kind);
        EXPECT_TRUE(control->UpdateAction(first));
        EXPECT_FALSE(first->Enabled()) << "already on the first record";
        EXPECT_TRUE(control->ExecuteAction(next));
        EXPECT_EQ(table->FieldByName(u"NAME")->AsString(), u"dos");
        EXPECT_TRUE(control->UpdateAction(first));
        EXPECT_TRUE(first->Enabled());
        EXPECT_TRUE(control->ExecuteAction(edit));
        EXPECT_EQ(table->State(), dsEdit);
        EXPECT_TRUE(control->UpdateAction(edit));
        EXPECT_FALSE(edit->Enabled()) << "already editing";
        table->Cancel();

        // An action kept to another source is not this control's.
        auto* elsewhere = new TDataSource(form);
        elsewhere->SetDataSet(table);
        next->SetDataSource(elsewhere);
        EXPECT_FALSE(control->ExecuteAction(next));
        next->SetDataSource(nullptr);
        elsewhere->Free();
        control->Free();
    }
}

TEST_F(DBCtrlsActionsTest, TheFocusedEditTakesBothEditAndDatasetActionsThroughTheRouting) {
    auto* name = static_cast<TDBEditEh*>(Bound(0));
    auto* selectAll = NewAction<TEditSelectAll>();
    Show();
    name->SetFocus();
    Pump();
    name->SetSelLength(0);

    // The edit's own handling comes first: the standard edit action runs on it.
    EXPECT_TRUE(selectAll->Execute());
    EXPECT_EQ(name->SelLength(), 3);
    // A dataset action goes on to its data link.
    next->Update();
    EXPECT_TRUE(next->Enabled());
    EXPECT_TRUE(next->Execute());
    EXPECT_EQ(name->Text(), u"dos");
    first->Update();
    EXPECT_TRUE(first->Enabled());
}

}  // namespace
