// The filter row's model: texts typed into a column's filter cell and the conditions
// read from them, keys looked up for a column filtered through a list, the commands of
// a filter cell's list, and applying the filter through the grid's handler.
#include "DBGridEhGridFixture.h"

#include "grid/EditButtonsEh.h"
#include "platform/win/Input.h"
#include "platform/win/Paint.h"
#include "platform/win/SysMetrics.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

// Opens the base fixture's grid with its filter row shown. The tests here work on three data
// columns: typing goes through a column filter's SetExpressionStr, which parses the text into an
// expression, and nothing reaches the table until ApplyFilter raises the grid's handler. A test
// that expects fewer records therefore has to set a handler first.
class FilterRowTest : public DBGridEhGridFixture {
protected:
    void SetUp() override {
        DBGridEhGridFixture::SetUp();
        // The record counts below rest on this table: with no filter set, Records() has to find
        // six.
        Open(6, 6);
        grid->STFilter()->SetVisible(true);
    }
    // DataCol counts data columns from 0 and leaves out the indicator; column 1 is NAME and column
    // 2 is AMOUNT. Cell geometry uses raw columns instead, which come from DataToRawColumn.
    TSTColumnFilterEh* Filter(Integer DataCol) { return grid->Columns()->Items(DataCol)->STFilter(); }
    // A list of names to choose from in NAME's filter cell.
    void GiveNameAList(std::initializer_list<const char16_t*> values = {u"row1"}) {
        // The table and its source get the form as their owner, so the tests that call this do not
        // free them.
        auto* names = new TVirtualTable(form);
        names->AddField(u"NAME", ftString, 20);
        names->Open();
        for (const char16_t* value : values) names->AppendRecord({String(value)});
        auto* namesSource = new TDataSource(form);
        namesSource->SetDataSet(names);
        // Neither a key field nor a list field is set. The names table has a single field, NAME,
        // which is also the name of the column's own field.
        Filter(1)->SetListSource(namesSource);
    }
    // Filters the table by the AMOUNT column's first condition, as an application's handler.
    void FilterByAmount() {
        const TSTFilterExpressionEh& e = Filter(2)->Expression();
        // foNon means the column holds no condition. This branch brings the left-out records back
        // when the filter is applied after a clear.
        if (e.Operator1 == foNon) return table->SetFiltered(false);
        // The helper builds only a "greater than" filter, so another operator fails the test. A
        // failed ASSERT returns from this function alone, leaving the table's filter as it was;
        // the calling test goes on.
        ASSERT_EQ(e.Operator1, foGreaterThan);
        // The operand is a Variant and goes through double before it becomes text, so "> 4" typed
        // in the cell gives "AMOUNT > 4". A second condition in the expression is not looked at.
        table->SetFilter(u"AMOUNT > " + FloatToStr(static_cast<double>(e.Operand1)));
        table->SetFiltered(true);
    }
    // Counts by walking the table, so only records that pass the current filter are seen. The walk
    // leaves the table at its end, so a test that depends on the current record has to position it
    // again afterwards.
    Integer Records() {
        Integer n = 0;
        for (table->First(); !table->Eof(); table->Next()) ++n;
        return n;
    }
};

TEST_F(FilterRowTest, ATypedConditionIsAppliedThroughTheHandler) {
    Integer applied = 0;
    grid->SetOnApplyFilter([&](TObject* Sender) {
        EXPECT_EQ(Sender, grid);
        ++applied;
        FilterByAmount();
    });
    // AMOUNT is a number column, so the text is read as one condition with a numeric operand: type
    // botNumber, operator foGreaterThan, operand 4.0.
    Filter(2)->SetExpressionStr(u"> 4");
    EXPECT_EQ(Filter(2)->Expression().ExpressionType, botNumber);
    EXPECT_EQ(Filter(2)->Expression().Operator1, foGreaterThan);
    EXPECT_EQ(static_cast<double>(Filter(2)->Expression().Operand1), 4.0);
    EXPECT_EQ(Records(), 6) << "typing alone filters nothing";
    grid->ApplyFilter();
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(Records(), 4) << "1.5 and 3 are left out";
    // Clearing empties the column's text and condition. The ApplyFilter that follows runs the
    // handler again, which then finds foNon and switches the table's filter off, giving six
    // records.
    grid->ClearFilter();
    EXPECT_EQ(Filter(2)->ExpressionStr(), u"");
    grid->ApplyFilter();
    EXPECT_EQ(Records(), 6);
}

TEST_F(FilterRowTest, ARefusedTextRaisesItsMessageAndKeepsTheFilter) {
    Integer applied = 0;
    grid->SetOnApplyFilter([&](TObject*) {
        ++applied;
        FilterByAmount();
    });
    Filter(2)->SetExpressionStr(u"> 4");
    // Three ways to be refused on a number column: a second condition that compares with Null, a
    // word where a number belongs, and a quote that is never closed.
    for (const char16_t* bad : {u"> 5 OR > Null", u"> many", u"= 'open"}) {
        // The message shows the first four characters, narrowed to plain char; the shortest of the
        // texts has six, so the range stays inside the string.
        EXPECT_THROW(Filter(2)->SetExpressionStr(bad), Exception) << std::string(bad, bad + 4);
        EXPECT_EQ(Filter(2)->ExpressionStr(), u"> 4");
        EXPECT_EQ(Filter(2)->Expression().Operator1, foGreaterThan);
        // In "> 5 OR > Null" the first half reads well and only the second fails. An empty
        // Relation shows that no part of the refused text was stored over "> 4".
        EXPECT_EQ(Filter(2)->Expression().Relation, foNon);
    }
    EXPECT_EQ(applied, 0) << "a refused text applies nothing";
    EXPECT_EQ(Records(), 6);
}

TEST_F(FilterRowTest, WithoutHandlerNothingIsFilteredButAnActiveSumListRecalculates) {
    // No OnApplyFilter handler is set in this test, so the active sum list is the only thing that
    // ApplyFilter can be seen to act on.
    grid->SumList()->SetActive(true);
    Integer recalcs = 0;
    grid->SetOnSumListRecalcAll([&](TObject*) { ++recalcs; });
    Filter(2)->SetExpressionStr(u"> 4");
    grid->ApplyFilter();
    // One recalculation in total: setting the text adds none, and the apply adds exactly one while
    // the table keeps its six records.
    EXPECT_EQ(recalcs, 1);
    EXPECT_EQ(Records(), 6);
}

TEST_F(FilterRowTest, ConditionsAreWrittenBackAsText) {
    // A text to type, the data column that takes it, and the text expected once the parsed
    // expression has been set back.
    struct Case {
        const char16_t* typed;
        Integer column;
        const char16_t* written;
    };
    // The columns are chosen for their types: the list of numbers goes to column 0 and the amounts
    // to column 2. On NAME the bare word ro comes back quoted, so the written form can differ from
    // the typed one.
    const Case cases[] = {
        {u"> 4", 2, u"> 4"},
        {u"=Null", 2, u"=Null"},
        {u"<>Null", 1, u"<>Null"},
        {u"In (1,2)", 0, u"In (1,2)"},
        {u"~ ro", 1, u"~ 'ro'"},
        {u">= 2 AND < 5", 2, u">= 2 AND < 5"},
    };
    for (const Case& k : cases) {
        Filter(k.column)->SetExpressionStr(k.typed);
        // Held by value, so that SetExpression is not handed a reference into the filter it is
        // about to change.
        const TSTFilterExpressionEh read = Filter(k.column)->Expression();
        // Setting the expression makes the filter write its text anew from the operators and
        // operands. Without this step ExpressionStr would just return what was typed, and "~ ro"
        // would show no quotes.
        Filter(k.column)->SetExpression(read);
        // Three characters is the longest prefix that each row can give, since "> 4" has no more.
        EXPECT_EQ(Filter(k.column)->ExpressionStr(), String(k.written)) << std::string(k.typed, k.typed + 3);
    }
}

TEST_F(FilterRowTest, PickListTextsFilterByTheirKeys) {
    TColumnEh* column = grid->Columns()->Items(1);
    // Keys and shown texts pair up by position: "Second" is the second line of the pick list, so
    // it stands for the second key, "row2". The operand holds the key while the cell's text keeps
    // the word.
    column->KeyList()->SetText(u"row1\nrow2");
    column->PickList()->SetText(u"First\nSecond");
    Filter(1)->SetExpressionStr(u"= Second");
    EXPECT_EQ(VarToStr(Filter(1)->Expression().Operand1), u"row2");
    EXPECT_EQ(Filter(1)->ExpressionStr(), u"= Second") << "the text stays as typed";
}

TEST_F(FilterRowTest, AValueOutsideTheListFiltersForNoKey) {
    auto* cities = new TVirtualTable(form);
    cities->AddField(u"CODE", ftInteger);
    cities->AddField(u"CITY", ftString, 20);
    cities->Open();
    cities->AppendRecord({46, String(u"Valencia")});
    cities->AppendRecord({28, String(u"Madrid")});
    auto* citySource = new TDataSource(form);
    citySource->SetDataSet(cities);
    TSTColumnFilterEh* filter = Filter(1);
    // The list source goes in before the field names here, while BindList below sets the names
    // first and joins the table last. The lookup has to work in either order.
    filter->SetListSource(citySource);
    filter->SetKeyField(u"CODE");
    filter->SetListField(u"CITY");
    // A text without an operator is looked up in CITY and becomes an foIn condition on the
    // record's CODE. "Madrid" stands in the second record, so the key is 28 and not the first
    // record's 46.
    filter->SetExpressionStr(u"Madrid");
    EXPECT_EQ(filter->Expression().Operator1, foIn);
    EXPECT_EQ(static_cast<Integer>(filter->KeyValues()), 28);
    EXPECT_EQ(static_cast<Integer>(filter->GetOperand1()), 28) << "the key is what a filter compares";
    filter->SetExpressionStr(u"Teruel");
    // A text that no record carries still counts as a condition: the operator is foNull with a
    // null key, unlike the empty text below, which gives foNon and so no condition.
    EXPECT_EQ(filter->Expression().Operator1, foNull);
    EXPECT_TRUE(VarIsNull(filter->KeyValues()));
    filter->SetExpressionStr(u"");
    EXPECT_EQ(filter->Expression().Operator1, foNon);
    // The list only supplies keys. The field to be filtered remains the column's own, not the
    // list's CODE.
    EXPECT_EQ(filter->GetFilterFieldName(), u"NAME");
}

TEST_F(FilterRowTest, ListEntriesAndCommands) {
    // Turns the entries of a column's filter list into "text:code" strings, so that texts, codes
    // and order are compared in one go. Characters are narrowed one by one, which suits the plain
    // ASCII entries used here.
    auto texts = [&](Integer DataCol) {
        std::vector<std::string> out;
        for (const auto& item : grid->FilterListItems(DataCol))
            out.push_back(std::string(item.Text.begin(), item.Text.end()) + ":" + std::to_string(item.Code));
        return out;
    };
    const std::vector<std::string> commands{"(Empty):1", "(Not empty):2", "(All):3", "(Clear filter):4"};
    EXPECT_EQ(texts(1), commands);
    // Automatic sort marking alone must not add the ordering commands; they appear once the
    // column's title is a button as well.
    grid->SetOptionsEh(grid->OptionsEh() + TDBGridEhOptions{dghAutoSortMarking});
    EXPECT_EQ(texts(1), commands) << "ordering needs a title button too";
    grid->Columns()->Items(1)->Title()->SetTitleButton(true);
    std::vector<std::string> withOrder = commands;
    for (const char* extra : {"-:5", "(Order by ascending):6", "(Order by descending):7"}) withOrder.push_back(extra);
    EXPECT_EQ(texts(1), withOrder);

    Integer applied = 0, sorts = 0;
    grid->SetOnApplyFilter([&](TObject*) { ++applied; });
    grid->SetOnSortMarkingChanged([&](TObject*) { ++sorts; });
    // The arguments are the data column and the command's code as listed above. The result tells
    // whether the filter was applied: codes 1 and 2 set the condition but return false while the
    // centre's setting is off.
    EXPECT_FALSE(grid->FilterListCommand(2, 1));
    EXPECT_EQ(Filter(2)->Expression().Operator1, foNull);
    EXPECT_FALSE(grid->FilterListCommand(2, 2));
    EXPECT_EQ(Filter(2)->Expression().Operator1, foNotNull);
    EXPECT_EQ(applied, 0) << "the centre does not apply on close-up";
    // The default centre is shared and outlives this grid, so the setting is put back right after
    // the single call that needs it. Left on, it would change what later tests see.
    DBGridEhDefaultCenter()->SetFilterEditCloseUpApplyFilter(true);
    EXPECT_TRUE(grid->FilterListCommand(2, 3));
    DBGridEhDefaultCenter()->SetFilterEditCloseUpApplyFilter(false);
    EXPECT_EQ(Filter(2)->ExpressionStr(), u"");
    EXPECT_EQ(applied, 1);
    // Gives another column a condition, so that code 4 called on column 2 can be told from code 3:
    // it has to empty column 0 as well. It also applies the filter although the centre's setting
    // is off again.
    Filter(0)->SetExpressionStr(u"> 1");
    EXPECT_TRUE(grid->FilterListCommand(2, 4));
    EXPECT_EQ(Filter(0)->ExpressionStr(), u"") << "the whole filter is cleared";
    EXPECT_EQ(applied, 2);

    // A marker set from code on another column. The descending command must remove it, and since
    // sorts ends at 1, setting it here must not raise the event itself.
    grid->Columns()->Items(0)->Title()->SetSortMarker(smDownEh);
    grid->FilterListCommand(1, 7);
    EXPECT_EQ(grid->Columns()->Items(0)->Title()->SortMarker(), smNoneEh);
    // Code 7 orders descending, and the marker that goes with it is smUpEh, not smDownEh.
    EXPECT_EQ(grid->Columns()->Items(1)->Title()->SortMarker(), smUpEh);
    ASSERT_EQ(grid->SortMarkedColumns()->Count(), 1);
    EXPECT_EQ(grid->SortMarkedColumns()->Items(0), grid->Columns()->Items(1));
    EXPECT_EQ(sorts, 1);
}

TEST_F(FilterRowTest, ListValuesComeFromTheListSource) {
    // Out of order and with a repeat on purpose: "b", "a", "b" has to come out as "a", "b", so the
    // commands start at index 2 with code 1.
    GiveNameAList({u"b", u"a", u"b"});
    const auto items = grid->FilterListItems(1);
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items[0].Text, u"a");
    EXPECT_EQ(items[1].Text, u"b");
    EXPECT_EQ(items[2].Code, 1) << "each value once, then the commands";
}

// A list of countries by code: CODE 10, 20, 30 for "Spain", "France", "Japan".
class FilterListTest : public FilterRowTest {
protected:
    // Builds the list table but leaves the source without a dataset, so that BindList decides when
    // the two are joined.
    void SetUp() override {
        FilterRowTest::SetUp();
        countries = new TVirtualTable(form);
        countries->AddField(u"CODE", ftInteger);
        countries->AddField(u"COUNTRY", ftString, 20);
        countries->Open();
        countries->AppendRecord({10, u"Spain"});
        countries->AppendRecord({20, u"France"});
        countries->AppendRecord({30, u"Japan"});
        // Leaves the table on Japan, so that a test can tell whether filling the list moves it
        // back to the first record.
        countries->Last();
        countriesSource = new TDataSource(form);
    }
    // Binds column 0's filter to the countries. The already open table is joined to the source
    // last, so the filter has to fill its list when its source gains a dataset, not only when the
    // source is assigned.
    TSTColumnFilterEh* BindList() {
        TSTColumnFilterEh* filter = Filter(0);
        filter->SetKeyField(u"CODE");
        filter->SetListField(u"COUNTRY");
        filter->SetListSource(countriesSource);
        countriesSource->SetDataSet(countries);
        return filter;
    }
    // Both belong to the form. A test that frees the source early also sets this pointer to null.
    TVirtualTable* countries = nullptr;
    TDataSource* countriesSource = nullptr;
};

TEST_F(FilterListTest, AnOpenedListGivesItsTextsAndKeysOnceAndStandsOnItsFirstRecord) {
    TSTColumnFilterEh* filter = BindList();
    EXPECT_EQ(filter->List()->CommaText(), u"Spain,France,Japan");
    EXPECT_EQ(filter->Keys()->CommaText(), u"10,20,30");
    // SetUp left the table on its last record, CODE 30; reading 10 shows that filling the list
    // ended on the first one.
    EXPECT_EQ(countries->FieldByName(u"CODE")->AsInteger(), 10);
    // Closing and opening makes the filter read the table a second time. If the earlier entries
    // were not dropped first, the count would be 6.
    countries->Close();
    countries->Open();
    EXPECT_EQ(filter->List()->Count(), 3) << "opened again, read again rather than repeated";
}

TEST_F(FilterListTest, ChosenListTextsFilterByTheirKeys) {
    TSTColumnFilterEh* filter = BindList();
    TStringList chosen;
    chosen.Add(u"France");
    chosen.Add(u"Atlantis");
    chosen.Add(u"Japan");
    // The texts are looked up one at a time: France gives 20, Atlantis has no record and is passed
    // over, Japan gives 30. The keys close up, so index 1 holds 30 rather than a gap, and the
    // cell's text names only the two that were found.
    filter->SetKeysFromListValues(&chosen);
    const Variant keys = filter->KeyValues();
    ASSERT_TRUE(VarIsArray(keys));
    EXPECT_EQ(VarToStr(VarArrayGet(keys, {0})), u"20");
    EXPECT_EQ(VarToStr(VarArrayGet(keys, {1})), u"30");
    EXPECT_EQ(filter->Expression().ExpressionType, botString);
    EXPECT_EQ(filter->Expression().Operator1, foIn);
    EXPECT_EQ(filter->ExpressionStr(), u"'France','Japan'") << "a text without a record has no key";
    // A null key outweighs the text passed with it: "whatever" is dropped and the cell ends up
    // empty.
    filter->SetKeyListValues(u"whatever", Null());
    EXPECT_TRUE(VarIsNull(filter->KeyValues()));
    EXPECT_EQ(filter->ExpressionStr(), u"");
}

TEST_F(FilterListTest, AFreedListSourceLeavesNoListBehind) {
    TSTColumnFilterEh* filter = BindList();
    // The filter still refers to the source when it is freed, so it has to let go of its pointer
    // at that moment; the checks below would otherwise find a pointer to a destroyed object.
    countriesSource->Free();
    countriesSource = nullptr;
    EXPECT_EQ(filter->ListSource(), nullptr);
    EXPECT_EQ(filter->CurrentListDataSet(), nullptr);
}

}  // namespace

namespace {



class FilterEditTest : public FilterRowTest {
protected:
    // Clicks the middle of a column's filter cell with injected input, which takes screen
    // coordinates. The clock is moved on first, so that the press stands apart in time from an
    // earlier one, and Pump lets the grid handle the messages before the test goes on.
    void ClickFilterCell(Integer DataCol) {
        // Raw rows count from 0 with the titles first, so the number of title rows is also the
        // index of the filter row. With one title row the filter cells are in row 1.
        const TRect r = grid->CalcCellRect(grid->DataToRawColumn(DataCol), grid->GetTitleRowCount());
        const TPoint p = grid->ClientToScreen({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
        AdvanceTestClock(1000);
        InjectMouseMove(p);
        InjectMouseButton(VK_LBUTTON, true, p);
        InjectMouseButton(VK_LBUTTON, false, p);
        Pump();
    }
};

TEST_F(FilterEditTest, EnterInTheCellsEditorAppliesTheTypedCondition) {
    grid->SetFocus();
    Pump();
    Integer applied = 0;
    grid->SetOnApplyFilter([&](TObject*) {
        ++applied;
        FilterByAmount();
    });
    ClickFilterCell(2);
    ASSERT_TRUE(grid->FilterEditMode());
    EXPECT_EQ(grid->FilterCol(), 2);
    TInplaceFilterEditEh* editor = grid->FilterEdit();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->Visible());
    const TRect cell = grid->CalcCellRect(grid->DataToRawColumn(2), grid->GetTitleRowCount());
    EXPECT_EQ(editor->Left(), cell.Left + 1) << "one pixel in from the cell's left";
    EXPECT_EQ(editor->Top(), cell.Top);
    editor->SetText(u"> 4");
    // Enter reads the editor's text into the column's filter and applies it, which is why the
    // handler already finds "> 4".
    Key(VK_RETURN);
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(Filter(2)->ExpressionStr(), u"> 4");
    EXPECT_EQ(Records(), 4);
    EXPECT_TRUE(grid->FilterEditMode()) << "Enter applies and stays";
    // Down leaves the filter row for the data below, and the selection lands in the column whose
    // filter was being edited.
    Key(VK_DOWN);
    EXPECT_FALSE(grid->FilterEditMode());
    EXPECT_FALSE(editor->Visible());
    EXPECT_EQ(grid->SelectedIndex(), 2);
}

TEST_F(FilterEditTest, EditorKeysTable) {
    // The Tab cases below need dgTabs, and hiding column 1's filter cell leaves 0 and 2 as the
    // only stops, so each sideways move also has to step over a column.
    grid->SetOptions(grid->Options() + TDBGridOptions{dgTabs});
    grid->Columns()->Items(1)->STFilter()->SetVisible(false);
    grid->SetFocus();
    Pump();
    struct Case {
        WORD key;
        bool shift;
        Integer from;
        Integer to;  // -1: editing ends
    };
    const Case cases[] = {
        {VK_TAB, false, 0, 2},  // the column without a filter cell is skipped
        {VK_TAB, false, 2, 0},  // and the last one wraps round to the first
        {VK_TAB, true, 0, 2},
        {VK_UP, false, 2, 2},   // swallowed
        {VK_RIGHT, false, 0, 2},  // an empty text: the caret is at its end
        {VK_LEFT, false, 2, 0},   // and at its start
        {VK_END, false, 0, 2},
        {VK_HOME, false, 2, 0},
        {VK_DOWN, false, 0, -1},
    };
    // The cases do not build on one another: StartFilterEdit puts the editor in the starting cell
    // again, even after a case that ended editing. No text is typed, so Left, Right, Home and End
    // find the caret at both ends at once and change cell.
    for (const Case& k : cases) {
        grid->StartFilterEdit(k.from);
        Pump();
        if (k.shift)
            Key(k.key, {VK_SHIFT});
        else
            Key(k.key);
        if (k.to < 0) {
            EXPECT_FALSE(grid->FilterEditMode()) << "key " << k.key;
        } else {
            EXPECT_TRUE(grid->FilterEditMode()) << "key " << k.key;
            EXPECT_EQ(grid->FilterCol(), k.to) << "key " << k.key << " from " << k.from;
        }
    }
}

TEST_F(FilterEditTest, ARefusedTextInTheEditorFiltersNothing) {
    Integer applied = 0;
    grid->SetOnApplyFilter([&](TObject*) { ++applied; });
    grid->StartFilterEdit(2);
    grid->FilterEdit()->SetText(u"> many");
    // Setting the text raised nothing; the refusal comes when editing is to end. The handler is
    // not called and the column's filter stays empty.
    EXPECT_THROW(grid->StopFilterEdit(), Exception);
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(Filter(2)->ExpressionStr(), u"");
    EXPECT_EQ(Records(), 6);
}

TEST_F(FilterEditTest, ApplyingFromCodeTakesTheEditorsTextAndReportsARefusedOne) {
    Integer applied = 0;
    grid->SetOnApplyFilter([&](TObject*) { ++applied; });
    grid->StartFilterEdit(2);
    grid->FilterEdit()->SetText(u"> 2");
    // The second text cannot be read, so the filter quietly keeps "> 2" while the editor shows ">
    // many". From here on the two differ.
    grid->FilterEdit()->SetText(u"> many");
    EXPECT_EQ(Filter(2)->ExpressionStr(), u"> 2") << "typing keeps the last text that reads";
    // Applying reads the editor's own text again and raises, instead of applying the older "> 2"
    // that the user no longer sees.
    EXPECT_THROW(grid->ApplyFilter(), Exception);
    EXPECT_EQ(applied, 0) << "not the condition before it";
    grid->FilterEdit()->SetText(u"> 5");
    grid->ApplyFilter();
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(Filter(2)->Expression().Operator1, foGreaterThan);
    EXPECT_TRUE(grid->FilterEdit()->Visible());
}

TEST_F(FilterEditTest, TheCaretKeepsArrowKeysInsideATypedText) {
    grid->SetFocus();
    Pump();
    Filter(0)->SetExpressionStr(u"> 1");
    grid->StartFilterEdit(0);
    // The text "> 1" has three characters. From position 1 the Right key goes to 2, still short of
    // the end, so the cell does not change. The selection is cleared because the text starts out
    // selected when editing begins.
    grid->FilterEdit()->SetSelStart(1);
    grid->FilterEdit()->SetSelLength(0);
    Key(VK_RIGHT);
    EXPECT_EQ(grid->FilterCol(), 0) << "the caret moves inside the text";
    // With Ctrl the caret's place no longer matters. Column 1 has a filter cell in this test, so
    // reaching column 2 shows a jump to the last cell and not a step to the next.
    Key(VK_RIGHT, {VK_CONTROL});
    EXPECT_EQ(grid->FilterCol(), 2) << "Ctrl goes to the last filter cell";
    Key(VK_LEFT, {VK_CONTROL});
    EXPECT_EQ(grid->FilterCol(), 0);
}

TEST_F(FilterEditTest, AListsSizeIsRememberedPerColumn) {
    GiveNameAList();
    grid->SetFocus();
    Pump();
    grid->StartFilterEdit(1);
    TInplaceFilterEditEh* editor = grid->FilterEdit();
    // The size a list has before a user changes it: 100 pixels wide and 17 rows.
    EXPECT_EQ(editor->DropDownBox()->Width(), 100);
    EXPECT_EQ(editor->DropDownBox()->Rows(), 17);
    editor->DropDown();
    Pump();
    // One name from the list source plus the four commands makes five.
    EXPECT_GE(editor->Items()->Count(), 5) << "the value and the commands";
    editor->DropDownBox()->SetWidth(180);
    editor->DropDownBox()->SetRows(9);
    // Closing the list hands the box's new width and row count to the column's filter, which keeps
    // them from then on.
    editor->CloseUp(false);
    EXPECT_EQ(Filter(1)->DropDownListWidth(), 180);
    EXPECT_EQ(Filter(1)->DropDownListRows(), 9);
    // One editor serves all the filter cells, so it is moved to another column and back. The 180
    // and 9 read afterwards then have to come from column 1's filter and not merely be left over
    // in the box.
    grid->StartFilterEdit(2);
    grid->StartFilterEdit(1);
    EXPECT_EQ(editor->DropDownBox()->Width(), 180);
    EXPECT_EQ(editor->DropDownBox()->Rows(), 9);
}

TEST_F(FilterEditTest, UpOnTheFirstRecordGoesIntoTheFilterRow) {
    grid->SetFocus();
    grid->SetSelectedIndex(2);
    // Starts on the second record, where Up has a record to go to. Only from the first one does
    // the same key enter the filter row, in the selected column.
    GoTo(2);
    Pump();
    Key(VK_UP);
    EXPECT_FALSE(grid->FilterEditMode()) << "the second record moves up instead";
    table->First();
    Pump();
    Key(VK_UP);
    EXPECT_TRUE(grid->FilterEditMode());
    EXPECT_EQ(grid->FilterCol(), 2);
    // Leaves the filter row before the next part, which then starts from the fourth record, where
    // plain Up would just move one record up.
    Key(VK_DOWN);
    GoTo(4);
    Pump();
    Key(VK_UP, {VK_CONTROL});
    EXPECT_TRUE(grid->FilterEditMode()) << "Ctrl+Up from any record";
}

TEST_F(FilterEditTest, TheTextIsKeptAsItIsTypedAndAHalfTypedConditionWaits) {
    grid->SetFocus();
    Pump();
    Integer applied = 0;
    grid->SetOnApplyFilter([&](TObject*) { ++applied; });
    grid->StartFilterEdit(2);
    Pump();
    Key(VK_OEM_PERIOD, {VK_SHIFT});  // ">"
    Key(VK_SPACE);
    EXPECT_EQ(Filter(2)->ExpressionStr(), u"") << "\"> \" is not a condition yet and raises nothing";
    // With the digit the text "> 3" reads as a condition, and it is stored at that keystroke
    // without waiting for Enter.
    Key('3');
    EXPECT_EQ(grid->FilterEdit()->Text(), u"> 3");
    EXPECT_EQ(Filter(2)->ExpressionStr(), u"> 3") << "kept without Enter";
    EXPECT_EQ(Filter(2)->Expression().Operator1, foGreaterThan);
    EXPECT_EQ(applied, 0) << "keeping is not applying";
}

TEST_F(FilterEditTest, CharactersWheelAndFocusOfTheGridGoToTheEditor) {
    grid->SetFocus();
    Pump();
    grid->StartFilterEdit(1);
    Pump();
    grid->FilterEdit()->SetText(u"");
    // The message is sent to the grid itself and not to the editor's window, so the text can only
    // change if the grid passes the character on.
    grid->Perform(WM_CHAR, u'r', 0);
    Pump();
    EXPECT_EQ(grid->FilterEdit()->Text(), u"r") << "a character typed on the grid reaches the editor";
    const Integer before = CurrentNumber();
    // The high word carries the wheel's turn; -120 is one notch towards the user, which would
    // normally scroll the grid down. An unchanged record number shows that the grid left it alone.
    grid->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    Pump();
    EXPECT_EQ(CurrentNumber(), before) << "the wheel is the editor's";
    // The focus is taken away first, so that giving it to the grid's window is a real change that
    // the grid can answer by passing it to the editor.
    form->SetFocus();
    ::SetFocus(grid->Handle());
    Pump();
    EXPECT_TRUE(grid->FilterEdit()->Focused()) << "the grid hands its focus on";
}

TEST_F(FilterEditTest, F2PutsTheCaretAtTheEndOfTheText) {
    grid->SetFocus();
    Pump();
    Filter(2)->SetExpressionStr(u">= 12");
    grid->StartFilterEdit(2);
    Pump();
    // ">= 12" is five characters long, and a selection of five means the whole text. F2 drops the
    // selection and leaves the caret behind the last character, at 5, in the same cell.
    ASSERT_EQ(grid->FilterEdit()->SelLength(), 5) << "the text starts selected";
    Key(VK_F2);
    EXPECT_EQ(grid->FilterEdit()->SelStart(), 5);
    EXPECT_EQ(grid->FilterEdit()->SelLength(), 0);
    EXPECT_EQ(grid->FilterCol(), 2);
}

TEST_F(FilterEditTest, HidingTheFilterRowEndsItsEditingAndKeepsTheText) {
    grid->StartFilterEdit(2);
    grid->FilterEdit()->SetText(u"< 3");
    // Hiding the row has to end editing by itself and store the typed text on the way. The editor
    // object remains and is only hidden, so it can still be asked for its state.
    grid->STFilter()->SetVisible(false);
    EXPECT_FALSE(grid->FilterEditMode());
    EXPECT_FALSE(grid->FilterEdit()->Visible());
    EXPECT_EQ(Filter(2)->ExpressionStr(), u"< 3");
    EXPECT_EQ(grid->GetFilterRowCount(), 0);
}

TEST_F(FilterEditTest, WithRowSelectTheFilterCellScrollsIntoViewAndTheColumnStays) {
    grid->SetOptions(grid->Options() + TDBGridOptions{dgRowSelect});
    // Three columns of 220 pixels need 660, more than the grid shows at once. The ASSERT below
    // checks that the last one really is out of view, or the scrolling would prove nothing.
    for (Integer i = 0; i < 3; ++i) grid->Columns()->Items(i)->SetWidth(220);
    Pump();
    const Integer raw = grid->DataToRawColumn(2);
    ASSERT_GE(raw, grid->LeftCol() + grid->VisibleColCount()) << "the last column starts out of view";
    // With row selection the current column must not follow the filter cell, so it is remembered
    // here and compared after the grid has scrolled.
    const Integer col = grid->Col();
    grid->StartFilterEdit(2);
    EXPECT_LT(raw, grid->LeftCol() + grid->VisibleColCount());
    EXPECT_GE(raw, grid->LeftCol());
    EXPECT_EQ(grid->Col(), col);
    // The same in the other direction: column 0 has been scrolled out and must become the leftmost
    // column again.
    grid->StartFilterEdit(0);
    EXPECT_EQ(grid->LeftCol(), grid->DataToRawColumn(0));
}

TEST_F(FilterEditTest, APressInTheDataAreaEndsFilterEditing) {
    grid->SetFocus();
    Pump();
    grid->StartFilterEdit(2);
    grid->FilterEdit()->SetText(u"> 3");
    Pump();
    // TopDataOffset is the raw row of the first record, so two rows further down is the third
    // record, the number checked at the end.
    const TRect cell = grid->CalcCellRect(grid->DataToRawColumn(1), grid->TopDataOffset() + 2);
    const TRect data = grid->DataRect();
    // A point outside the data area would make the press mean something else, so the test stops
    // here if the cell is not in view.
    ASSERT_TRUE(PtInRect(&data, TPoint{cell.Left + 3, cell.Top + 3}));
    const TPoint p = grid->ClientToScreen({cell.Left + 3, cell.Top + 3});
    AdvanceTestClock(1000);
    InjectMouseMove(p);
    InjectMouseButton(VK_LBUTTON, true, p);
    InjectMouseButton(VK_LBUTTON, false, p);
    Pump();
    EXPECT_FALSE(grid->FilterEditMode());
    EXPECT_FALSE(grid->FilterEdit()->Visible());
    EXPECT_EQ(Filter(2)->ExpressionStr(), u"> 3") << "the typed text is kept";
    EXPECT_EQ(grid->SelectedIndex(), 1);
    EXPECT_EQ(CurrentNumber(), 3) << "the pressed record is the current one";
    EXPECT_EQ(GetFocus(), grid->Handle());
}

TEST_F(FilterEditTest, TheEditorFollowsItsCellWhenColumnsChangeOrTheGridScrolls) {
    grid->SetFocus();
    Pump();
    grid->StartFilterEdit(1);
    grid->FilterEdit()->SetText(u"row");
    // Compares the editor with column 1's cell, whose rectangle is worked out afresh at each call,
    // after the change just made. The editor starts one pixel in and is one pixel narrower, so
    // both share the right edge. The text must survive the move.
    auto expectOverCell = [&](const char* What) {
        const TRect cell = grid->CalcCellRect(grid->DataToRawColumn(1), grid->GetTitleRowCount());
        EXPECT_EQ(grid->FilterEdit()->Left(), cell.Left + 1) << What;
        EXPECT_EQ(grid->FilterEdit()->Width(), cell.Width() - 1) << What;
        EXPECT_EQ(grid->FilterEdit()->Text(), u"row") << What;
    };
    grid->Columns()->Items(0)->SetWidth(150);
    Pump();
    expectOverCell("a wider column before it");
    grid->Columns()->Items(1)->SetWidth(90);
    Pump();
    expectOverCell("its own column narrower");
    // 400 and 300 pixels make the columns wider than the grid, which gives the scroll message
    // below something to scroll; the ASSERT after it confirms that column 0 has left the view.
    grid->Columns()->Items(0)->SetWidth(400);
    grid->Columns()->Items(2)->SetWidth(300);
    Pump();
    grid->Perform(WM_HSCROLL, SB_LINERIGHT, 0);
    Pump();
    ASSERT_GT(grid->LeftCol(), grid->DataToRawColumn(0));
    expectOverCell("scrolled sideways");
    EXPECT_TRUE(grid->FilterEditMode());
}

TEST_F(FilterEditTest, TheEditorHidesWhileCellsAreSelected) {
    grid->SetOptions(grid->Options() + TDBGridOptions{dgMultiSelect});
    grid->SetFocus();
    Pump();
    grid->StartFilterEdit(2);
    grid->FilterEdit()->SetText(u"> 2");
    // Selecting cells does not end filter editing, it only hides the editor. Once the selection is
    // cleared the same editor returns with its text, without a new StartFilterEdit.
    grid->Selection()->SelectAll();
    Pump();
    EXPECT_TRUE(grid->FilterEditMode());
    EXPECT_FALSE(grid->FilterEdit()->Visible()) << "a selection takes the editor's place";
    grid->Selection()->Clear();
    Pump();
    EXPECT_TRUE(grid->FilterEdit()->Visible());
    EXPECT_EQ(grid->FilterEdit()->Text(), u"> 2");
}

TEST_F(FilterEditTest, AColumnFilterCopiesItsListSource) {
    auto* list = new TDataSource(form);
    Filter(1)->SetListSource(list);
    Filter(1)->SetKeyField(u"ID");
    Filter(1)->SetListField(u"NAME");
    // Assign copies the reference to the data source, not the source itself, so both columns share
    // one list. The source has no dataset here; the three settings are copied all the same.
    Filter(0)->Assign(Filter(1));
    EXPECT_EQ(Filter(0)->ListSource(), list);
    EXPECT_EQ(Filter(0)->KeyField(), u"ID");
    EXPECT_EQ(Filter(0)->ListField(), u"NAME");
}

}  // namespace

// --- the filter row's cells on the screen ----------------------------------------------------

namespace {

// A pixel of the grid's client area as the form's surface shows it after every pending paint.
COLORREF GridPixel(TForm* Form, TCustomDBGridEh* Grid, Integer X, Integer Y) {
    // The pixel is read from the form's surface, so a point given in the grid's client coordinates
    // first has to be mapped into the form's.
    TPoint p{X, Y};
    MapWindowPoints(Grid->Handle(), Form->Handle(), &p, 1);
    return GetWindowSurfacePixel(Form->Handle(), p.X, p.Y);
}

// Reads the painted cells back as exact colours. A test changes the grid, calls Paint and only
// then reads pixels; without that call it would see the picture from before the change.
class FilterCellPixelsTest : public FilterRowTest {
protected:
    void Paint() {
        Pump();
        // Pump handles what is waiting; UpdateWindow then has a part that is still invalid painted
        // at once, before the pixels are read.
        UpdateWindow(grid->Handle());
    }
    TRect FilterCell(Integer DataCol) {
        return grid->CalcCellRect(grid->DataToRawColumn(DataCol), grid->GetTitleRowCount());
    }
    COLORREF At(Integer X, Integer Y) { return GridPixel(form, grid, X, Y); }
    // Pixels of R that are exactly Colour.
    Integer Count(const TRect& R, COLORREF Colour) {
        // The right and bottom edges are not part of a rectangle, so a fully matching one gives
        // exactly Width times Height, the value the tests compare with.
        Integer n = 0;
        for (Integer y = R.Top; y < R.Bottom; ++y)
            for (Integer x = R.Left; x < R.Right; ++x) n += At(x, y) == Colour ? 1 : 0;
        return n;
    }
};

// The fixed colour (100, 20, 36) brightened by an eighth of each channel, halves to even:
// 100 + 12 (12.5), 20 + 2 (2.5), 36 + 4 (4.5).
constexpr COLORREF kBrightenedFixed = RGB(112, 22, 40);
// The title colour handed to the grid. The brightened colour above is worked out from it by hand,
// so the two constants have to be changed together.
constexpr TColor kFixed = static_cast<TColor>(RGB(100, 20, 36));

TEST_F(FilterCellPixelsTest, AFilterCellWritesItsTextInBlueOnTheBrightenedFixedColour) {
    grid->WriteFixedColor(kFixed);
    // One column without a filter cell serves as the counterexample: its cell in the filter row
    // must keep the plain title colour.
    grid->Columns()->Items(0)->STFilter()->SetVisible(false);
    Filter(2)->SetExpressionStr(u">= 4444");
    Paint();
    const TRect cell = FilterCell(2);
    // Text of any other colour, or another background, leaves the blend of blue over it.
    Integer background = 0, ink = 0, stray = 0;
    for (Integer y = cell.Top; y < cell.Bottom; ++y)
        for (Integer x = cell.Left; x < cell.Right; ++x) {
            // Smoothed text mixes blue (0, 0, 255) into the background (112, 22, 40): red and
            // green can only fall and blue can only rise. An even mix is about (56, 11, 147) and
            // counts as ink, while black text would not raise blue above 40 and would count as
            // stray.
            const COLORREF p = At(x, y);
            if (p == kBrightenedFixed)
                ++background;
            else if (GetRValue(p) <= 112 && GetGValue(p) <= 22 && GetBValue(p) > 40)
                ++ink;
            else
                ++stray;
        }
    EXPECT_EQ(stray, 0) << "pixels neither background nor blue text";
    EXPECT_GT(background, cell.Width() * cell.Height() / 2);
    EXPECT_GT(Count(cell, RGB(0, 0, 255)), 0) << "the strokes of the text are blue";
    EXPECT_GT(ink, 10);
    const TRect cell0 = FilterCell(0);
    // One pixel is left off on each side, since the raised frame is drawn there in other colours.
    const TRect plain{cell0.Left + 1, cell0.Top + 1, cell0.Right - 1, cell0.Bottom - 1};
    EXPECT_EQ(Count(plain, RGB(100, 20, 36)), plain.Width() * plain.Height())
        << "a column without a filter cell shows the title colour inside its raised frame";

    grid->StartFilterEdit(2);
    EXPECT_EQ(ColorToRGB(grid->FilterEdit()->Color()), kBrightenedFixed) << "the editor over it looks the same";
    EXPECT_EQ(ColorToRGB(grid->FilterEdit()->Font()->Color()), RGB(0, 0, 255));
}

TEST_F(FilterCellPixelsTest, AFilterWithAValueListHasADropDownButtonAtTheEditorsHeight) {
    grid->WriteFixedColor(kFixed);
    GiveNameAList();
    Paint();
    // The button is as wide as a vertical scroll bar and as high as the editor's buttons.
    const Integer width = GetSystemMetrics(SM_CXVSCROLL);
    const TRect cell = FilterCell(1);
    // The button is no higher than the cell, so the smaller of the two heights applies. A taller
    // cell shows its own colour below the button, which is checked further down only in that case.
    const Integer height = std::min(grid->InplaceEditorButtonHeight(), cell.Height());
    const TRect button{cell.Right - width, cell.Top, cell.Right, cell.Top + height};
    const COLORREF face = ColorToRGB(clBtnFace), arrow = RGB(0, 0, 0);
    EXPECT_GT(Count(button, face), button.Width() * button.Height() / 2) << "a button face";
    EXPECT_GT(Count(button, arrow), 3) << "with its arrow";
    // Column 1 has a list but no typed text, so everything left of the button has to be background
    // without exception.
    const TRect left{cell.Left, cell.Top, button.Left, cell.Bottom};
    EXPECT_EQ(Count(left, kBrightenedFixed), left.Width() * left.Height()) << "the empty text part";
    if (height < cell.Height()) {
        const TRect below{button.Left, button.Bottom, cell.Right, cell.Bottom};
        EXPECT_EQ(Count(below, kBrightenedFixed), below.Width() * below.Height());
    }
    const TRect other = FilterCell(2);
    EXPECT_EQ(Count(other, kBrightenedFixed), other.Width() * other.Height()) << "no list, no button";

    grid->StartFilterEdit(1);
    EXPECT_TRUE(grid->FilterEdit()->EditButton()->Visible());
    grid->StartFilterEdit(2);
    EXPECT_FALSE(grid->FilterEdit()->EditButton()->Visible()) << "the editor of a cell without a list has none";

    // Editing ends first, so that the editor does not cover the cells whose painting is read next.
    grid->StopFilterEdit();
    grid->WriteFlat(true);
    Paint();
    const TRect flatCell = FilterCell(1);
    const TRect flatButton{flatCell.Right - FlatButtonWidth(), flatCell.Top, flatCell.Right,
                           flatCell.Top + std::min(grid->InplaceEditorButtonHeight(), flatCell.Height())};
    EXPECT_GT(Count(flatButton, arrow), 3) << "a flat grid's narrower button";
    // The button takes the last FlatButtonWidth() pixels before the right edge, which is not
    // itself part of the cell, so the pixel just left of it lies one further in.
    const Integer separator = flatCell.Right - FlatButtonWidth() - 1;
    EXPECT_EQ(At(separator, flatCell.Top + 2), kBrightenedFixed) << "one pixel more, a line in the cell's colour";
}

}  // namespace

// --- the filter row's overridable steps and the grid's data area ---------------------------

namespace {

// A grid of the program's own that watches the filter row's steps and may keep the
// filter editor hidden.
class TFilterWatchGridEh : public TDBGridEh {
    QV_CLASS(TFilterWatchGridEh, TDBGridEh)
    explicit TFilterWatchGridEh(TComponent* AOwner) : TDBGridEh(AOwner) {}
    // What the overrides below record. Each notes its call and then runs the grid's own step, so
    // the behaviour stays that of TDBGridEh and a test can read the lists or clear them between
    // stages.
    Integer Created = 0, CellEditorsShown = 0;
    std::vector<Integer> Initialised, Applied, DrawnFilterCells, FramesAsked;
    // When false, the filter editor stays hidden whatever the grid itself would answer; when true,
    // the grid still decides.
    bool EditorAllowed = true;

protected:
    void CreateFilterEdit() override {
        ++Created;
        TDBGridEh::CreateFilterEdit();
    }
    void InitFilterEdit(Integer DataCol) override {
        Initialised.push_back(DataCol);
        TDBGridEh::InitFilterEdit(DataCol);
    }
    void ApplyFilterEditText(Integer DataCol) override {
        Applied.push_back(DataCol);
        TDBGridEh::ApplyFilterEditText(DataCol);
    }
    bool CanShowFilterEdit() override { return EditorAllowed && TDBGridEh::CanShowFilterEdit(); }
    // Records raw columns, which count the indicator as 0, while the lists filled with DataCol
    // count data columns from 0.
    void DrawSTFilterCell(Integer ACol, Integer ARow, const TRect& ARect, TGridDrawState AState) override {
        DrawnFilterCells.push_back(ACol);
        TDBGridEh::DrawSTFilterCell(ACol, ARow, ARect, AState);
    }

public:
    bool CellUses3DFrame(Integer ACol, Integer ARow, TGridDrawState AState, const TRect& ARect) override {
        // Keeps only the cells of the filter row, whose raw index equals the number of title rows;
        // other rows would drown the answer the test looks for.
        if (ARow == GetTitleRowCount()) FramesAsked.push_back(ACol);
        return TDBGridEh::CellUses3DFrame(ACol, ARow, AState, ARect);
    }
    void ShowCellEditor() override {
        ++CellEditorsShown;
        TDBGridEh::ShowCellEditor();
    }
};

// Puts a watching grid in place of the fixture's own, on the same data source, so a test can
// follow the filter row's steps from inside.
class FilterRowStepsTest : public FilterRowTest {
protected:
    void SetUp() override {
        FilterRowTest::SetUp();
        watched = new TFilterWatchGridEh(form);
        watched->SetBounds(0, 0, 500, 300);
        watched->SetParent(form);
        watched->SetDataSource(source);
        watched->STFilter()->SetVisible(true);
        grid->SetVisible(false);
        // Hiding alone would leave the old grid linked to the source. Unlinked, it can no longer
        // answer when a field asks for the focus, so only the watched grid does.
        grid->SetDataSource(nullptr);
        Pump();
    }
    TFilterWatchGridEh* watched = nullptr;
};

TEST_F(FilterRowStepsTest, TheGridGoesThroughItsOverridableSteps) {
    watched->SetFocus();
    Pump();
    watched->StartFilterEdit(2);
    watched->StartFilterEdit(0);
    EXPECT_EQ(watched->Created, 1) << "one editor, made on first use";
    EXPECT_EQ(watched->Initialised, (std::vector<Integer>{2, 0}));
    // Moving from column 2 to column 0 stores the text of 2 once. Initialised, by contrast, lists
    // both cells in the order they were entered.
    EXPECT_EQ(std::count(watched->Applied.begin(), watched->Applied.end(), 2), 1)
        << "the text of the cell left behind is kept";
    watched->Applied.clear();
    Key('5');
    EXPECT_EQ(watched->Applied, std::vector<Integer>{0}) << "and so is each typed text";
    EXPECT_EQ(watched->Columns()->Items(0)->STFilter()->ExpressionStr(), u"5");

    // Only the showing of the filter editor is refused. The filter cell still becomes current, so
    // the mode is on while the editor is hidden.
    watched->EditorAllowed = false;
    watched->StartFilterEdit(2);
    EXPECT_TRUE(watched->FilterEditMode());
    EXPECT_FALSE(watched->FilterEdit()->Visible()) << "the grid's answer keeps the editor hidden";

    watched->DrawnFilterCells.clear();
    watched->FramesAsked.clear();
    watched->Invalidate();
    Pump();
    UpdateWindow(watched->Handle());
    // The order of painting does not matter and a cell may be painted more than once, so the list
    // is sorted and stripped of repeats before it is compared. Raw columns 1 to 3 are the three
    // data columns, and 0 would be the indicator.
    std::sort(watched->DrawnFilterCells.begin(), watched->DrawnFilterCells.end());
    watched->DrawnFilterCells.erase(std::unique(watched->DrawnFilterCells.begin(), watched->DrawnFilterCells.end()),
                                    watched->DrawnFilterCells.end());
    EXPECT_EQ(watched->DrawnFilterCells, (std::vector<Integer>{1, 2, 3})) << "every filter cell, not the indicator";
    EXPECT_NE(std::find(watched->FramesAsked.begin(), watched->FramesAsked.end(), 0), watched->FramesAsked.end())
        << "the indicator's cell of the filter row asks for its frame";

    // The field's request goes through the data source to the grid, which ends filter editing and
    // opens the cell editor of NAME. EditorAllowed is still false, but it governs only the filter
    // editor.
    table->FieldByName(u"NAME")->FocusControl();
    EXPECT_EQ(watched->CellEditorsShown, 1) << "a field that asks for the focus opens its cell";
    EXPECT_FALSE(watched->FilterEditMode());
    EXPECT_TRUE(watched->EditorVisible());
    EXPECT_EQ(watched->SelectedIndex(), 1);
}

}  // namespace

namespace {

// Six records in three columns: the data area's cells and pixels as the grid's parts come and go.
TEST_F(FilterRowTest, TheDataAreaLeavesOutTheIndicatorTitlesAndFilterRow) {
    struct Case {
        const char* what;
        bool indicator, titles, filterRow;
        // The expected cells as left, top, right and bottom, with the last two included. With
        // indicator, titles and filter row the data starts at column 1 and row 2, so six records
        // reach row 7; without the filter row they take rows 1 to 6.
        TCellRectEh box;
    };
    const Case cases[] = {
        {"indicator, titles and filter row", true, true, true, {1, 2, 3, 7}},
        {"no filter row", true, true, false, {1, 1, 3, 6}},
        {"no indicator", false, true, true, {0, 2, 2, 7}},
        {"data rows only", true, false, false, {1, 0, 3, 5}},
    };
    // The grid carries its options from one case to the next, so each part is set or removed
    // explicitly rather than only added.
    for (const Case& c : cases) {
        TDBGridOptions options = grid->Options();
        options = c.indicator ? options + TDBGridOptions{dgIndicator} : options - TDBGridOptions{dgIndicator};
        options = c.titles ? options + TDBGridOptions{dgTitles} : options - TDBGridOptions{dgTitles};
        grid->SetOptions(options);
        grid->STFilter()->SetVisible(c.filterRow);
        Pump();
        const TCellRectEh box = grid->DataBox();
        EXPECT_EQ(box, c.box) << c.what << ": " << box.Left << "," << box.Top << "," << box.Right << ","
                              << box.Bottom;
        const TRect first = grid->CalcCellRect(c.box.Left, c.box.Top);
        // The box includes its last column and row, so that cell's own right and bottom edges
        // close the data area in pixels.
        const TRect last = grid->CalcCellRect(c.box.Right, c.box.Bottom);
        EXPECT_EQ(grid->DataRect(), (TRect{first.Left, first.Top, last.Right, last.Bottom})) << c.what;
    }
}

TEST_F(FilterRowTest, TheChosenKeysReadAsACommaText) {
    auto* countries = new TVirtualTable(form);
    countries->AddField(u"CODE", ftInteger);
    countries->AddField(u"COUNTRY", ftString, 20);
    countries->Open();
    countries->AppendRecord({10, u"Spain"});
    countries->AppendRecord({20, u"France"});
    countries->AppendRecord({30, u"Japan"});
    auto* countriesSource = new TDataSource(form);
    countriesSource->SetDataSet(countries);
    TSTColumnFilterEh* filter = Filter(1);
    filter->SetKeyField(u"CODE");
    filter->SetListField(u"COUNTRY");
    filter->SetListSource(countriesSource);
    // Returns an owned list, so a step can build one inside a call: the temporary lives until
    // SetKeysFromListValues has returned, and is then freed.
    auto chosen = [](std::initializer_list<const char16_t*> Texts) {
        auto list = std::make_unique<TStringList>();
        for (const char16_t* t : Texts) list->Add(t);
        return list;
    };
    struct Case {
        const char* what;
        std::function<void()> step;
        const char16_t* keys;
    };
    // The steps run in this order on one filter, so each also has to replace what the one before
    // left: "cleared" starts from "30,10". The keys follow the order of the chosen texts, Japan
    // before Spain, not the order of the table's records.
    const Case cases[] = {
        {"one typed text", [&] { filter->SetExpressionStr(u"France"); }, u"20"},
        {"a text without a record", [&] { filter->SetExpressionStr(u"Atlantis"); }, u""},
        {"texts chosen in the list", [&] { filter->SetKeysFromListValues(chosen({u"Japan", u"Spain"}).get()); },
         u"30,10"},
        {"cleared", [&] { filter->Clear(); }, u""},
        {"chosen again, one unknown", [&] { filter->SetKeysFromListValues(chosen({u"Mars", u"France"}).get()); },
         u"20"},
        {"none chosen", [&] { filter->SetKeyListValues(u"", Null()); }, u""},
    };
    for (const Case& c : cases) {
        c.step();
        EXPECT_EQ(filter->KeyCommaText(), String(c.keys)) << c.what;
    }
}

TEST_F(FilterRowTest, ShowingTheCellEditorEndsFilterRowEditing) {
    grid->SetFocus();
    Pump();
    grid->StartFilterEdit(1);
    grid->FilterEdit()->SetText(u"row2");
    // Called directly, without a click or a key. The two editors must not be open together, so
    // showing the cell's editor stores the filter text and hides the filter editor first.
    grid->ShowCellEditor();
    EXPECT_FALSE(grid->FilterEditMode());
    EXPECT_FALSE(grid->FilterEdit()->Visible());
    EXPECT_EQ(Filter(1)->ExpressionStr(), u"row2") << "the filter text is kept";
    EXPECT_TRUE(grid->EditorVisible());
}

}  // namespace

