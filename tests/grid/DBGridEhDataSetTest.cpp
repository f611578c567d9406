// The data grid over the data-access dataset component on the SQLite test driver:
// opening builds the columns, reopening binds the new field objects.
#include "dataaccess/framework/REZevivoDataSet.h"
#include "grid/DBGridEh.h"
#include "platform/ui/Forms.h"
#include "tests/support/DAComponentFixture.h"

#include <gtest/gtest.h>

namespace {

// The grid and its footer sum are wired up while the dataset is still closed, so the three
// columns, their fields and the total come from the Open call. The second half closes and opens
// again to check that the columns do not keep the earlier field objects.
TEST(DBGridEhDataSet, OpenBuildsColumnsAndReopenRebinds) {
    auto fixture = MakeSQLiteFixture();
    fixture->ExecRaw(u"CREATE TABLE RESULT (ID INTEGER PRIMARY KEY, NAME VARCHAR(20), AMOUNT DOUBLE)");
    fixture->ExecRaw(u"INSERT INTO RESULT VALUES (1, 'one', 1.5), (2, 'two', 2.25), (3, 'three', NULL)");
    {
        // The inner block destroys the owner, and with it the connection, dataset and grid, before
        // the fixture that made the database goes away.
        TComponent owner(nullptr);
        TCustomDADataSet* dataSet = fixture->CreateDataSet(&owner);
        dataSet->SetConnection(fixture->CreateConnection(&owner));
        dataSet->SQL()->SetText(u"SELECT ID, NAME, AMOUNT FROM RESULT ORDER BY ID");
        auto* source = new TDataSource(&owner);
        source->SetDataSet(dataSet);
        auto* grid = new TDBGridEh(&owner);
        TDBSum* sum = grid->SumList()->SumCollection()->Add();
        sum->SetFieldName(u"AMOUNT");
        grid->SetDataSource(source);
        grid->SumList()->SetActive(true);
        dataSet->Open();

        ASSERT_EQ(grid->Columns()->Count(), 3);
        EXPECT_EQ(grid->Columns()->State(), csDefault);
        EXPECT_EQ(grid->Columns()->Items(1)->Field(), dataSet->FieldByName(u"NAME"));
        EXPECT_EQ(grid->DataLink()->FieldCount(), 3);
        // The raw value is the sum times 10000: 1.5 + 2.25 = 3.75 gives 37500. The NULL amount of
        // the third row adds nothing.
        EXPECT_EQ(sum->SumValue.Raw(), 37500) << "the footer sum follows the opened rows";

        dataSet->Close();
        dataSet->Open();
        ASSERT_EQ(grid->Columns()->Count(), 3);
        EXPECT_EQ(grid->Columns()->Items(0)->Field(), dataSet->FieldByName(u"ID")) << "bound to the new field objects";
        EXPECT_EQ(grid->Columns()->Items(2)->Title()->Caption(), u"AMOUNT");
    }
}

}  // namespace
