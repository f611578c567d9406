// What a program asks the grid about its columns: whether a dataset field is shown,
// whether some footer uses a kind of value, and a column's width fitted to its texts.
#include "DBGridEhGridFixture.h"

namespace {

// Each test opens the fixture's table, changes the grid's columns or footers and asks again, so an
// answer remembered from before the change would fail. Field indexes, footer kinds and widths are
// read through the same column collection that the test alters.
class ColumnQueriesTest : public DBGridEhGridFixture {};

TEST_F(ColumnQueriesTest, AFieldIndexIsValidWhileAColumnShowsThatField) {
    Open(3, 3);
    grid->Columns()->Clear();
    grid->Columns()->Add()->SetFieldName(u"AMOUNT");
    grid->Columns()->Add()->SetFieldName(u"ID");
    grid->Columns()->Add();  // no field
    struct Case {
        Integer fieldIndex;
        bool valid;
    };
    // The index is the field's place in the dataset, not the column's place in the grid. AMOUNT
    // (2) and ID (0) have columns, NAME (1) has none, and 3 and -1 match no shown field.
    const Case cases[] = {{0, true}, {1, false}, {2, true}, {3, false}, {-1, false}};
    for (const Case& c : cases) EXPECT_EQ(grid->ValidFieldIndex(c.fieldIndex), c.valid) << c.fieldIndex;
    grid->Columns()->Items(1)->SetFieldName(u"NAME");
    EXPECT_FALSE(grid->ValidFieldIndex(0)) << "ID is no longer shown";
    EXPECT_TRUE(grid->ValidFieldIndex(1));
}

TEST_F(ColumnQueriesTest, AFooterValueTypeExistsWhileSomeColumnsFooterUsesIt) {
    Open(3, 3);
    EXPECT_TRUE(grid->Columns()->ExistFooterValueType(fvtNon));
    EXPECT_FALSE(grid->Columns()->ExistFooterValueType(fvtSum));
    grid->Columns()->Items(2)->Footer()->SetValueType(fvtSum);
    grid->Columns()->Items(0)->Footer()->SetValueType(fvtCount);
    struct Case {
        TFooterValueType type;
        bool exists;
    };
    // fvtNon stays true because column 1's footer was left alone.
    const Case cases[] = {{fvtSum, true}, {fvtCount, true}, {fvtNon, true}, {fvtAvg, false}, {fvtStaticText, false}};
    for (const Case& c : cases) EXPECT_EQ(grid->Columns()->ExistFooterValueType(c.type), c.exists) << c.type;
}

TEST_F(ColumnQueriesTest, OptimizeWidthFitsOneColumnToItsTexts) {
    Open(5, 5);
    TColumnEh* name = grid->Columns()->Items(1);
    TColumnEh* amount = grid->Columns()->Items(2);
    name->SetWidth(200);
    amount->SetWidth(150);
    grid->Canvas()->Font()->Assign(name->Font());
    // The title competes with the row texts and the wider one wins, plus 4 pixels. The canvas
    // takes the column's font first, or TextWidth would measure with another.
    const Integer expected = std::max(grid->Canvas()->TextWidth(u"row5"), grid->Canvas()->TextWidth(u"NAME")) + 4;
    name->OptimizeWidth();
    EXPECT_EQ(name->Width(), expected);
    EXPECT_EQ(amount->Width(), 150) << "the other columns keep their widths";
}

}  // namespace
