// Column footers over an in-memory table: sums, averages and counts kept by the grid's
// sum list and formatted for their field, field values, fixed texts, the footer used
// for rows without one of their own, and summary items that follow the value type.
#include "grid/DBGridEh.h"

#include "dataaccess/core/VirtualTable.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Forms.h"
#include "platform/win/Timers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Gives each test three records, a grid with an active sum list and two footer rows, and the
// columns ID, NAME and AMOUNT at indexes 0 to 2. The form owns the table, the source and the grid.
class DBGridEhFootersTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseTestClock(1000);
        // The format settings are global, so they are kept for TearDown to put back. Fixed
        // separators make texts such as 6,001.50 the same on every machine.
        saved = FormatSettings();
        FormatSettings().DecimalSeparator = u'.';
        FormatSettings().ThousandSeparator = u',';
        form = new TForm(nullptr);
        table = new TVirtualTable(form);
        table->AddField(u"ID", ftInteger);
        table->AddField(u"NAME", ftString, 20);
        table->AddField(u"AMOUNT", ftFloat);
        table->Open();
        // The IDs add up to 7 and average 7 / 3 = 2.33, which shows as 2, so sum, average and the
        // count of 3 all differ.
        const Integer ids[] = {1, 2, 4};
        // The amounts are 1000.25, 2000.5 and 3000.75, together 6001.5.
        for (Integer i = 0; i < 3; ++i) table->AppendRecord({ids[i], u"n" + IntToStr(i), 1000.25 * (i + 1)});
        table->First();
        auto* source = new TDataSource(form);
        source->SetDataSet(table);
        grid = new TDBGridEh(form);
        grid->SetParent(form);
        grid->SetDataSource(source);
        grid->SumList()->SetActive(true);
        grid->SetFooterRowCount(2);
        for (const char16_t* name : {u"ID", u"NAME", u"AMOUNT"}) grid->Columns()->Add()->SetFieldName(name);
    }
    void TearDown() override {
        // Frees the table, the source and the grid along with the form. This comes before the
        // window system and the clock are reset, while the controls can still rely on them.
        form->Free();
        FormatSettings() = saved;
        ResetWindowSystem();
        UseSystemClock();
    }
    TColumnEh* Column(Integer Index) { return grid->Columns()->Items(Index); }

    TFormatSettings saved;
    TForm* form = nullptr;
    TVirtualTable* table = nullptr;
    TDBGridEh* grid = nullptr;
};

TEST_F(DBGridEhFootersTest, FooterTextFollowsTheValueTypeAndTheField) {
    struct Case {
        const char* what;
        Integer column;
        TFooterValueType type;
        const char16_t* format;
        const char16_t* text;
    } cases[] = {
        {"sum of integers", 0, fvtSum, u"", u"7"},
        {"average of integers, rounded", 0, fvtAvg, u"", u"2"},
        {"sum of a text field", 1, fvtSum, u"", u"0"},
        {"sum of floats", 2, fvtSum, u"", u"6001.5"},
        {"sum with the footer's format", 2, fvtSum, u"###,###,##0.00", u"6,001.50"},
        {"count of records", 1, fvtCount, u"", u"3"},
        {"value of the current record", 2, fvtFieldValue, u"0.0", u"1000.3"},
        {"nothing", 1, fvtNon, u"", u""},
    };
    // The cases reuse the footers of the same columns, so each sets both type and format. The
    // field value comes from the first record, where 1000.25 under "0.0" reads 1000.3.
    for (const Case& c : cases) {
        TColumnFooterEh* footer = Column(c.column)->Footer();
        footer->SetValueType(c.type);
        footer->SetDisplayFormat(c.format);
        // Just this type is given a field name here. The sums and averages leave it empty and so
        // work on the column's own field; the name is cleared again below for the next case.
        if (c.type == fvtFieldValue) footer->SetFieldName(u"AMOUNT");
        grid->SumList()->RecalcAll();
        EXPECT_EQ(grid->GetFooterValue(0, Column(c.column)), String(c.text)) << c.what;
        footer->SetFieldName(String());
    }
    TColumnFooterEh* ownFormat = Column(2)->Footer();
    ownFormat->SetValueType(fvtSum);
    // With the footer's format empty, the format set on the field decides, so 6001.5 becomes
    // 6001.500.
    ownFormat->SetDisplayFormat(String());
    static_cast<TFloatField*>(table->FieldByName(u"AMOUNT"))->SetDisplayFormat(u"0.000");
    EXPECT_EQ(grid->GetFooterValue(0, Column(2)), u"6001.500") << "the field's own format comes next";
}

// The footer under a record deleted in the middle of an edit shows the sum of the records left,
// read back from the table, not one that took off the value typed into the record.
TEST_F(DBGridEhFootersTest, ASumStaysRightWhenARecordIsDeletedWhileEdited) {
    Column(2)->Footer()->SetValueType(fvtSum);
    grid->SumList()->RecalcAll();
    ASSERT_EQ(grid->GetFooterValue(0, Column(2)), u"6001.5");
    table->First();
    table->Next();
    table->Edit();
    // The second record holds 2000.5 in the table and 99.75 only in the edit. Deleting it must
    // leave 1000.25 + 3000.75 = 4001; taking off the typed value would give 5901.75.
    table->FieldByName(u"AMOUNT")->SetAsFloat(99.75);
    table->Delete();
    double left = 0;
    for (table->First(); !table->Eof(); table->Next()) left += table->FieldByName(u"AMOUNT")->AsFloat();
    EXPECT_EQ(grid->GetFooterValue(0, Column(2)), FloatToStr(left));
}

// A recalculation walks the records and posts the one being edited or inserted as it leaves
// it: the sum counts that record's value once, as read back from the table.
TEST_F(DBGridEhFootersTest, ASumRecalculatedWhileARecordIsEditedCountsItOnce) {
    // The four passes work on one table and their changes stay: edits overwrite the first amount
    // and inserts add records. The expected sum is therefore read from the table in each pass and
    // not written as a number.
    for (const bool insert : {false, true})
        for (const bool byValueType : {false, true}) {
            SCOPED_TRACE(std::string(insert ? "a record inserted" : "a record edited") +
                         (byValueType ? ", the footer's value type set" : ", RecalcAll"));
            // When the value type is to be the trigger, the footer starts without one, so that
            // setting fvtSum during the edit is what makes the sum.
            Column(2)->Footer()->SetValueType(byValueType ? fvtNon : fvtSum);
            grid->SumList()->RecalcAll();
            table->First();
            if (insert)
                table->Append();
            else
                table->Edit();
            table->FieldByName(u"AMOUNT")->SetAsFloat(99.75);
            if (byValueType)
                Column(2)->Footer()->SetValueType(fvtSum);
            else
                grid->SumList()->RecalcAll();
            // Ends an edit that might still be open, so that the loop below reads stored values
            // only.
            table->CheckBrowseMode();
            double stored = 0;
            for (table->First(); !table->Eof(); table->Next()) stored += table->FieldByName(u"AMOUNT")->AsFloat();
            EXPECT_EQ(grid->GetFooterValue(0, Column(2)), FloatToStr(stored));
        }
}

TEST_F(DBGridEhFootersTest, RowsWithoutTheirOwnFooterUseTheSingleOne) {
    TColumnEh* column = Column(1);
    column->Footer()->SetValueType(fvtStaticText);
    column->Footer()->SetValue(u"single");
    TColumnFooterEh* first = column->Footers()->Add();
    first->SetValueType(fvtStaticText);
    first->SetValue(u"first");
    EXPECT_EQ(column->UsedFooter(0), first);
    // The column has a single entry in Footers, for row 0. Row 1 has none there and falls back to
    // the column's own footer.
    EXPECT_EQ(column->UsedFooter(1), column->Footer());
    EXPECT_EQ(grid->GetFooterValue(0, column), u"first");
    EXPECT_EQ(grid->GetFooterValue(1, column), u"single");
}

TEST_F(DBGridEhFootersTest, SummaryItemsFollowTheValueType) {
    TColumnFooterEh* footer = Column(2)->Footer();
    TDBSumCollection* sums = grid->SumList()->SumCollection();
    // Counts are compared with this starting value, so items the collection already holds do not
    // matter.
    const Integer before = sums->Count();
    footer->SetValueType(fvtSum);
    ASSERT_EQ(sums->Count(), before + 1);
    EXPECT_EQ(footer->DBSum()->FieldName(), u"AMOUNT") << "the column's field when the footer names none";
    EXPECT_EQ(footer->DBSum()->GroupOperation(), goSum);
    // Going from sum to average changes the operation of the existing item; a second item would
    // leave the first behind in the collection.
    footer->SetValueType(fvtAvg);
    EXPECT_EQ(sums->Count(), before + 1) << "one item per footer";
    EXPECT_EQ(footer->DBSum()->GroupOperation(), goAvg);
    footer->SetValueType(fvtStaticText);
    EXPECT_EQ(sums->Count(), before) << "a fixed text needs no summary";
    EXPECT_EQ(footer->DBSum(), nullptr);
    // Counting records needs no field, so the item's field name is empty even though the column
    // has one.
    footer->SetValueType(fvtCount);
    EXPECT_EQ(footer->DBSum()->FieldName(), u"");
    // The footer goes with its column, so its pointer is not used after this line.
    grid->Columns()->Delete(2);
    EXPECT_EQ(sums->Count(), before) << "a column's footers take their items with them";
}

TEST_F(DBGridEhFootersTest, FootersDefaultToTheGridsSettingsUntilAssigned) {
    TColumnFooterEh* footer = Column(2)->Footer();
    EXPECT_EQ(footer->Alignment(), taRightJustify) << "the field's alignment";
    EXPECT_EQ(footer->Color(), grid->FooterColor());
    grid->SetFooterColor(clYellow);
    EXPECT_EQ(footer->Color(), clYellow);
    // From here the footer has a colour of its own, and the grid's change to lime no longer
    // reaches it, as the change to yellow did.
    footer->SetColor(clAqua);
    grid->SetFooterColor(clLime);
    EXPECT_EQ(footer->Color(), clAqua);
    grid->FooterFont()->SetSize(14);
    EXPECT_EQ(footer->Font()->Size(), 14);
    TColumnFooterEh* copy = Column(1)->Footer();
    // Assign carries over which values were set as well as the values: the colour arrives as
    // assigned, while the alignment, never set on the source, stays on its default.
    copy->Assign(footer);
    EXPECT_TRUE(copy->ColorAssigned());
    EXPECT_FALSE(copy->AlignmentAssigned());
    // The colour returns to what the grid has now, lime, and not to the yellow it had when the
    // footer got its own.
    footer->RestoreDefaults();
    EXPECT_EQ(footer->Color(), clLime);
}

}  // namespace

namespace {

TEST_F(DBGridEhFootersTest, TheGridPassesTheSumListsRecalculationOnWithTheListAsSender) {
    std::vector<std::string> fired;
    grid->SetOnSumListRecalcAll([&](TObject* Sender) {
        EXPECT_EQ(Sender, grid->SumList());
        fired.push_back("recalc");
    });
    grid->SetOnSumListAfterRecalcAll([&](TObject* Sender) {
        EXPECT_EQ(Sender, grid->SumList());
        fired.push_back("after");
    });
    Column(2)->Footer()->SetValueType(fvtSum);
    // Setting the value type can start a recalculation of its own, so what was noted up to here is
    // dropped and only the explicit RecalcAll is checked.
    fired.clear();
    grid->SumList()->RecalcAll();
    EXPECT_EQ(fired, (std::vector<std::string>{"recalc", "after"}));
}

TEST_F(DBGridEhFootersTest, FooterToolTipsFollowTheGridDefaultUntilAssigned) {
    TColumnFooterEh* footer = Column(0)->Footer();
    EXPECT_FALSE(footer->ToolTips());
    grid->ColumnDefValues()->Footer()->SetToolTips(true);
    EXPECT_TRUE(footer->ToolTips());
    // False is set while the grid's default is true, so an assigned false can be told from a value
    // that was never set.
    footer->SetToolTips(false);
    EXPECT_FALSE(footer->ToolTips());
    EXPECT_TRUE(footer->ToolTipsAssigned());
    TColumnFooterEh* copy = Column(1)->Footers()->Add();
    copy->Assign(footer);
    // An unassigned footer would read the default, true, so false can only have come from the
    // copy.
    EXPECT_FALSE(copy->ToolTips()) << "an assigned value is copied";
    footer->RestoreDefaults();
    EXPECT_TRUE(footer->ToolTips());
}

TEST_F(DBGridEhFootersTest, FooterColourAndFontTakeTheGridOffItsParents) {
    // Both parent settings are turned on first, so that finding them off later shows that the
    // footer's colour and font switched them off.
    grid->SetParentColor(true);
    grid->SetParentFont(true);
    grid->SetFooterColor(clYellow);
    EXPECT_EQ(grid->FooterColor(), clYellow);
    EXPECT_FALSE(grid->ParentColor());
    EXPECT_EQ(Column(0)->Footer()->Color(), clYellow);
    grid->FooterFont()->SetSize(14);
    EXPECT_FALSE(grid->ParentFont());
    EXPECT_EQ(Column(0)->Footer()->Font()->Size(), 14);
}

// A footer's sum read by code outside the grid: a currency value while it fits, and past the
// currency range the exact figure, never 0 for a sum too large to show.
TEST(DBGridEhFooterSumValueTest, ASumPastTheCurrencyRangeReadsItsExactFigure) {
    // Currency holds up to about 922 trillion. Two times 2000000000 is 4e9 and fits; two times
    // 6e14 is 1.2e15 and does not, so the sum keeps its integer or double type. Two times 1e308 is
    // more than a double can hold, and Null is expected.
    const struct {
        const char* what;
        TFieldType type;
        TFooterValueType footer;
        Variant value;  // in each of two records
        TVarType expectedType;
        double expected;
    } cases[] = {
        {"integer sum", ftInteger, fvtSum, 2000000000, varCurrency, 4e9},
        {"large integer sum past the currency range", ftLargeint, fvtSum, Variant(600000000000000LL), varInt64, 1.2e15},
        {"float sum past the currency range", ftFloat, fvtSum, 6e14, varDouble, 1.2e15},
        {"float average past the currency range", ftFloat, fvtAvg, 1e15, varDouble, 1e15},
        {"float sum past a double's range", ftFloat, fvtSum, 1e308, varNull, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case builds its own form, and the unique_ptr frees it with the table, source and
        // grid at the end of the pass.
        std::unique_ptr<TForm> form(new TForm(nullptr));
        auto* numbers = new TVirtualTable(form.get());
        numbers->AddField(u"V", c.type);
        numbers->Open();
        numbers->AppendRecord({c.value});
        numbers->AppendRecord({c.value});
        auto* source = new TDataSource(form.get());
        source->SetDataSet(numbers);
        auto* grid = new TDBGridEh(form.get());
        grid->SetParent(form.get());
        grid->SetDataSource(source);
        grid->SetFooterRowCount(1);
        grid->SumList()->SetActive(true);
        // No column is added here; the grid has made one for the table's single field.
        TColumnEh* column = grid->Columns()->Items(0);
        column->Footer()->SetValueType(c.footer);
        const Variant sum = column->Footer()->SumValue();
        EXPECT_EQ(VarType(sum), c.expectedType);
        // Null has no number to compare, so for that case the check of the type is the whole test.
        if (c.expectedType != varNull) EXPECT_DOUBLE_EQ(sum.AsDouble(), c.expected);
    }
}

}  // namespace
