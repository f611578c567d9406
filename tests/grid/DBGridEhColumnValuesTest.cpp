// A column's values over an in-memory table with text, number, Boolean, date,
// key-list and lookup columns: shown text and images, check-box states, stepping to
// the next value, edit styles, accepted input, writing values and row heights.
#include "tests/grid/DBGridEhTestSupport.h"

#include "dataaccess/core/VirtualTable.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Forms.h"
#include "platform/win/SysMetrics.h"
#include "platform/win/Timers.h"

#include <gtest/gtest.h>

namespace {

// Checks how a grid column turns the current record's field into text, an image index, a check-box
// state or an edit style, and how it writes values back. The fixture holds one record. Most tests
// add the columns they need with Column, store a value with SetField and then ask the column, so
// the value has to be posted before the question. Tests that write through SetCheckboxState or
// UpdateDataValues call Edit first, whereas SetNextFieldValue opens the edit by itself. The lookup
// test builds its own form and tables, and the last test carries columns through a stream into a
// second grid.
class DBGridEhColumnValuesTest : public DBGridEhFormTest {
protected:
    void SetUp() override {
        MakeFormAndGrid(600, 400, 500, 300);
        table = new TVirtualTable(form);
        table->AddField(u"ID", ftInteger);
        table->AddField(u"NAME", ftString, 40);
        table->AddField(u"AMOUNT", ftFloat);
        table->AddField(u"DONE", ftBoolean);
        table->AddField(u"FLAG", ftString, 5);
        table->AddField(u"WHEN", ftDate);
        table->AddField(u"NOTE", ftMemo);
        source = new TDataSource(form);
        source->SetDataSet(table);
        table->Open();
        // Several tests rely on these values without setting them again: NAME "first", AMOUNT 1.5,
        // DONE true. The date is a day number, and 45000 falls in 2023, which the "yyyy" format
        // test expects.
        table->AppendRecord({1, u"first", 1.5, true, u"Y", 45000.0, Null()});
        table->First();
        grid->SetDataSource(source);
        Show();
    }
    TColumnEh* Column(const String& FieldName) {
        TColumnEh* column = grid->Columns()->Add();
        column->SetFieldName(FieldName);
        return column;
    }
    // Posts at once, so the table is back in browse state and a later change of state can only
    // come from the column under test. Anything still pending in the record is posted along with
    // it.
    void SetField(const String& Name, const Variant& Value) {
        table->Edit();
        table->FieldByName(Name)->SetAsVariant(Value);
        table->Post();
    }
    // Replaces the whole list, so a test can call it again on the same list without old lines
    // staying behind.
    static void Lines(TStrings* List, std::initializer_list<String> Items) {
        List->Clear();
        for (const String& item : Items) List->Add(item);
    }

    TVirtualTable* table = nullptr;
    TDataSource* source = nullptr;
};

TEST_F(DBGridEhColumnValuesTest, KeyListShowsThePickLineOfTheStoredValue) {
    TColumnEh* column = Column(u"ID");
    Lines(column->KeyList(), {u"1", u"2"});
    Lines(column->PickList(), {u"One", u"Two"});
    struct Case {
        Integer stored;
        Integer notInKeyList;
        const char16_t* text;
        Integer image;
    } cases[] = {
        {2, -1, u"Two", 1},
        {1, -1, u"One", 0},
        {3, 0, u"One", 0},
        {3, -1, u"", -1},
        {3, 5, u"", 5},
    };
    for (const Case& c : cases) {
        SetField(u"ID", c.stored);
        column->SetNotInKeyListIndex(c.notInKeyList);
        EXPECT_EQ(column->DisplayText(), String(c.text)) << c.stored << " / " << c.notInKeyList;
        EXPECT_EQ(column->GetImageIndex(), c.image) << c.stored << " / " << c.notInKeyList;
    }
    EXPECT_EQ(column->GetColumnType(), ctKeyPickList);
}

TEST_F(DBGridEhColumnValuesTest, ColumnTypeFollowsItsListsAndField) {
    // The steps build on one another: each setting stays on the column while the next is added, so
    // the order shows which one wins.
    TColumnEh* column = Column(u"NAME");
    EXPECT_EQ(column->GetColumnType(), ctCommon);
    Lines(column->PickList(), {u"a"});
    EXPECT_EQ(column->GetColumnType(), ctPickList);
    TImageList images(nullptr);
    column->SetImageList(&images);
    EXPECT_EQ(column->GetColumnType(), ctPickList) << "a pick list without keys wins over images";
    Lines(column->KeyList(), {u"k"});
    EXPECT_EQ(column->GetColumnType(), ctKeyImageList);
    EXPECT_FALSE(column->TextEditing()) << "image cells have no text to edit";
    EXPECT_EQ(column->DisplayText(), String());
    column->SetShowImageAndText(true);
    EXPECT_EQ(column->GetColumnType(), ctKeyPickList);
    // The image list is a local of this test while the grid lives until the fixture is torn down,
    // so it is detached here and the column does not keep a pointer to it.
    column->SetImageList(nullptr);
    column->SetCheckboxes(true);
    // The key and pick lists are still filled at this point, so check boxes win over both.
    EXPECT_EQ(column->GetColumnType(), ctCheckboxes);
    EXPECT_FALSE(column->TextEditing());
    EXPECT_EQ(Column(u"DONE")->GetColumnType(), ctCheckboxes) << "Boolean fields show check boxes";
}

TEST_F(DBGridEhColumnValuesTest, TextCheckBoxMatchesTheItemsOfItsKeyLines) {
    TColumnEh* column = Column(u"FLAG");
    column->SetCheckboxes(true);
    // The first key line holds the checked values and the second the unchecked ones, with
    // semicolons between alternatives. Case is ignored: "y" and "s" match the first line, "n" the
    // second, and "x" matches neither and is grayed.
    Lines(column->KeyList(), {u"Y;S;", u"N"});
    struct Case {
        const char16_t* text;
        TCheckBoxState state;
    } cases[] = {{u"y", cbChecked}, {u"s", cbChecked}, {u"", cbChecked}, {u"n", cbUnchecked}, {u"x", cbGrayed}};
    for (const Case& c : cases) {
        SetField(u"FLAG", String(c.text));
        EXPECT_EQ(column->CheckboxState(), c.state) << StringToUtf8(c.text);
    }
    table->Edit();
    // Writing takes the first alternative of the line, so "Y;S;" stores Y and never S. Graying
    // stores Null rather than a key.
    column->SetCheckboxState(cbChecked);
    EXPECT_EQ(table->FieldByName(u"FLAG")->AsString(), u"Y");
    column->SetCheckboxState(cbUnchecked);
    EXPECT_EQ(table->FieldByName(u"FLAG")->AsString(), u"N");
    column->SetCheckboxState(cbGrayed);
    EXPECT_TRUE(table->FieldByName(u"FLAG")->IsNull());
    Lines(column->KeyList(), {u"Y"});
    column->SetCheckboxState(cbUnchecked);
    EXPECT_EQ(table->FieldByName(u"FLAG")->AsString(), u"") << "no second line: unchecking writes empty text";
}

TEST_F(DBGridEhColumnValuesTest, NumberAndBooleanCheckBoxesReadOneAndTrue) {
    TColumnEh* number = Column(u"AMOUNT");
    number->SetCheckboxes(true);
    TColumnEh* boolean = Column(u"DONE");
    // Only 1 counts as checked. The 2 is unchecked, not grayed as an unmatched text would be; for
    // numbers, grayed is kept for Null.
    struct Case {
        const char* what;
        Variant amount;
        TCheckBoxState state;
    } cases[] = {{"1", 1, cbChecked}, {"0", 0, cbUnchecked}, {"2", 2, cbUnchecked}, {"Null", Null(), cbGrayed}};
    for (const Case& c : cases) {
        SetField(u"AMOUNT", c.amount);
        EXPECT_EQ(number->CheckboxState(), c.state) << c.what;
    }
    SetField(u"DONE", false);
    EXPECT_EQ(boolean->CheckboxState(), cbUnchecked);
    SetField(u"DONE", Null());
    EXPECT_EQ(boolean->CheckboxState(), cbGrayed);
    // The last SetField posted, so the record has to be opened again before the two boxes are
    // written.
    table->Edit();
    number->SetCheckboxState(cbChecked);
    boolean->SetCheckboxState(cbChecked);
    EXPECT_EQ(table->FieldByName(u"AMOUNT")->AsFloat(), 1.0);
    EXPECT_TRUE(table->FieldByName(u"DONE")->AsBoolean());
    Lines(number->KeyList(), {u"5"});
    number->SetCheckboxState(cbUnchecked);
    EXPECT_EQ(table->FieldByName(u"AMOUNT")->AsFloat(), 0.0) << "numbers write 0 whatever the key list says";
}

TEST_F(DBGridEhColumnValuesTest, NextValueStepsByTheSignAndWrapsBothWays) {
    TColumnEh* keyed = Column(u"ID");
    Lines(keyed->KeyList(), {u"1", u"2", u"3"});
    Lines(keyed->PickList(), {u"One", u"Two", u"Three"});
    TColumnEh* amount = Column(u"AMOUNT");
    // The increment is set to show that SetNextFieldValue does not use it: 1.5 with step -1 gives
    // 0.5, where one increment down would give 1.0.
    amount->SetIncrement(0.5);
    TColumnEh* picked = Column(u"NAME");
    Lines(picked->PickList(), {u"a", u"b", u"c"});
    struct Case {
        TColumnEh* column;
        const char16_t* field;
        Variant before;
        Extended step;
        Variant after;
    } cases[] = {
        {keyed, u"ID", 3, 1, 1},            {keyed, u"ID", 1, -1, 3},         {keyed, u"ID", 1, 2, 2},
        {keyed, u"ID", 2, 0.5, 3},          {keyed, u"ID", 2, -2, 1},         {keyed, u"ID", 7, 1, 1},
        {amount, u"AMOUNT", 1.5, 0.5, 2.0}, {amount, u"AMOUNT", 1.5, -1, 0.5}, {amount, u"AMOUNT", Null(), 1, 0.0},
        {amount, u"AMOUNT", Null(), -1, 0.0}, {picked, u"NAME", u"c", 1, u"a"}, {picked, u"NAME", u"a", -1, u"c"},
        {picked, u"NAME", u"a", 1, u"b"},   {picked, u"NAME", u"x", -1, u"c"},
    };
    // For columns with lists only the step's sign counts: key 1 with step 2 goes to 2, and key 2
    // with step 0.5 goes to 3. Ends wrap, so 3 goes on to 1. A value outside the list starts from
    // an end: 7 forward gives 1, "x" backward gives "c". A plain number adds the step itself, and
    // Null becomes 0 in either direction.
    for (const Case& c : cases) {
        SetField(c.field, c.before);
        c.column->SetNextFieldValue(c.step);
        const Variant now = table->FieldByName(c.field)->AsVariant();
        EXPECT_TRUE(VarSameValue(now, c.after))
            << StringToUtf8(c.field) << " " << StringToUtf8(VarToStr(c.before)) << " step " << c.step << " gave "
            << StringToUtf8(VarToStr(now));
        // The step leaves the record in edit state. Without the cancel, the next SetField would
        // post the stepped value together with its own.
        table->Cancel();
    }
    TColumnEh* check = Column(u"DONE");
    SetField(u"DONE", Null());
    check->SetNextFieldValue(1);
    EXPECT_TRUE(table->FieldByName(u"DONE")->AsBoolean()) << "a grayed box steps to checked";
    // The True from the first step is not posted yet, so this step has to read the pending value
    // in order to turn it back.
    check->SetNextFieldValue(1);
    EXPECT_FALSE(table->FieldByName(u"DONE")->AsBoolean());
}

TEST_F(DBGridEhColumnValuesTest, AFailedNumberStepReachesTheCallerAndKeepsTheValue) {
    // The limit equals the value stored below, so 5 itself is accepted and the step to 6 is the
    // first one refused. The field's error has to pass through SetNextFieldValue uncaught.
    static_cast<TIntegerField*>(table->FieldByName(u"ID"))->SetMaxValue(5);
    TColumnEh* column = Column(u"ID");
    SetField(u"ID", 5);
    EXPECT_THROW(column->SetNextFieldValue(1), EDatabaseError);
    EXPECT_EQ(table->FieldByName(u"ID")->AsInteger(), 5);
}

TEST_F(DBGridEhColumnValuesTest, NothingStepsOrWritesWhereTheColumnMayNotChange) {
    TColumnEh* column = Column(u"AMOUNT");
    SetField(u"AMOUNT", 1);
    struct Case {
        const char* what;
        std::function<void()> arrange;
    } cases[] = {
        {"read-only grid", [&] { grid->SetReadOnly(true); }},
        {"read-only column", [&] { column->SetReadOnly(true); }},
        {"no update allowed", [&] { grid->SetAllowedOperations({alopInsertEh, alopAppendEh}); }},
        {"read-only field", [&] { table->FieldByName(u"AMOUNT")->SetReadOnly(true); }},
    };
    for (const Case& c : cases) {
        // Each case puts up one barrier alone, and the resets at the end of the loop body take it
        // down again; otherwise a later case could pass because of an earlier one.
        c.arrange();
        // With true, the call also starts an edit where one is allowed, as the end of this test
        // shows. A refusal has to leave the table in browse state.
        EXPECT_FALSE(column->CanModify(true)) << c.what;
        column->SetNextFieldValue(1);
        EXPECT_EQ(table->State(), dsBrowse) << c.what;
        EXPECT_EQ(table->FieldByName(u"AMOUNT")->AsFloat(), 1.0) << c.what;
        grid->SetReadOnly(false);
        column->SetReadOnly(false);
        grid->SetAllowedOperations({alopInsertEh, alopUpdateEh, alopDeleteEh, alopAppendEh});
        table->FieldByName(u"AMOUNT")->SetReadOnly(false);
    }
    EXPECT_TRUE(column->CanModify(true));
    EXPECT_EQ(table->State(), dsEdit) << "trying to edit puts the dataset into edit state";
    EXPECT_TRUE(grid->DataLink()->IsModified());
}

TEST_F(DBGridEhColumnValuesTest, MemoColumnsWriteAsShownTextOnlyWhenTheGridShowsIt) {
    TColumnEh* note = Column(u"NOTE");
    // Passing false asks the question without starting an edit, so the SetField below begins from
    // browse state.
    EXPECT_FALSE(note->CanModify(false)) << "a blob without a text handler";
    grid->SetDrawMemoText(true);
    EXPECT_TRUE(note->CanModify(false));
    SetField(u"NOTE", u"some words");
    EXPECT_EQ(note->DisplayText(), u"some words");
    table->Edit();
    note->UpdateDataValues(u"new words", Variant(u"new words"), true);
    EXPECT_EQ(table->FieldByName(u"NOTE")->AsString(), u"new words");
}

TEST_F(DBGridEhColumnValuesTest, EditStyleFollowsButtonStyleListsAndDates) {
    TColumnEh* name = Column(u"NAME");
    TColumnEh* when = Column(u"WHEN");
    EXPECT_EQ(name->GetEditStyle(), esSimple);
    EXPECT_EQ(when->GetEditStyle(), esDateCalendar);
    when->SetReadOnly(true);
    EXPECT_EQ(when->GetEditStyle(), esSimple);
    Lines(name->PickList(), {u"a"});
    EXPECT_EQ(name->GetEditStyle(), esPickList);
    name->SetReadOnly(true);
    EXPECT_EQ(name->GetEditStyle(), esSimple);
    // The name column is still read-only and still has its pick list here, so these cases also
    // show that an explicit button style wins over both.
    const std::pair<TColumnButtonStyleEh, TEditStyle> explicitStyles[] = {
        {cbsEllipsis, esEllipsis}, {cbsUpDown, esUpDown}, {cbsDropDown, esDropDown}, {cbsNone, esSimple}};
    for (auto [button, style] : explicitStyles) {
        name->SetButtonStyle(button);
        EXPECT_EQ(name->GetEditStyle(), style) << button;
    }
}

TEST_F(DBGridEhColumnValuesTest, ButtonsWidthAddsTheMainButtonAndVisibleExtras) {
    TColumnEh* column = Column(u"NAME");
    const Integer bar = GetSystemMetrics(SM_CXVSCROLL);
    EXPECT_EQ(column->EditButtonsWidth(), 0);
    column->SetButtonStyle(cbsEllipsis);
    EXPECT_EQ(column->EditButtonsWidth(), bar);
    column->EditButtons()->Add()->SetWidth(10);
    column->EditButtons()->Add();
    auto* hidden = column->EditButtons()->Add();
    hidden->SetVisible(false);
    // The second extra button has no width of its own and counts as a scroll bar's width; the
    // hidden one adds nothing. With a bar of 17 pixels the sum is 17 + 10 + 17 = 44.
    EXPECT_EQ(column->EditButtonsWidth(), bar + 10 + bar);
    grid->WriteFlat(true);
    const Integer flat = FlatButtonWidth();
    // In a flat grid each visible button takes one more pixel, and the flat width replaces the
    // scroll bar's. The explicit width of 10 is kept.
    EXPECT_EQ(column->EditButtonsWidth(), (flat + 1) + (10 + 1) + (flat + 1));
}

TEST_F(DBGridEhColumnValuesTest, AcceptableTextKeepsOnlyWhatTheColumnAccepts) {
    TColumnEh* amount = Column(u"AMOUNT");
    EXPECT_EQ(amount->GetAcceptableEditText(u"1a2.5x"), u"12.5");
    Lines(amount->KeyList(), {u"1"});
    EXPECT_EQ(amount->GetAcceptableEditText(u"1a2"), u"1a2") << "a key list takes any text";
    TColumnEh* unbound = grid->Columns()->Add();
    // This column has no field, so there is nothing to check the text against and none is
    // accepted. An update handler changes that by being there: the one set next does nothing, yet
    // the text then passes unchanged.
    EXPECT_EQ(unbound->GetAcceptableEditText(u"abc"), u"");
    unbound->SetOnUpdateData([](TObject*, String&, Variant&, bool&, bool&) {});
    EXPECT_EQ(unbound->GetAcceptableEditText(u"abc"), u"abc");
}

TEST_F(DBGridEhColumnValuesTest, UpdateDataHandlerMayWriteItselfOrChangeTheValue) {
    TColumnEh* column = Column(u"NAME");
    String seen;
    bool handle = true;
    // The arguments are references, so what the handler assigns goes back to UpdateDataValues. It
    // captures handle by reference too, which lets one handler serve both halves of the test.
    column->SetOnUpdateData([&](TObject*, String& Text, Variant& Value, bool& UseText, bool& Handled) {
        seen = Text;
        Handled = handle;
        Text = u"changed";
        Value = u"changed";
        UseText = false;
    });
    table->Edit();
    column->UpdateDataValues(u"typed", Variant(u"typed"), true);
    EXPECT_EQ(seen, u"typed");
    EXPECT_EQ(table->FieldByName(u"NAME")->AsString(), u"first") << "handled: the field is left alone";
    handle = false;
    // The handled call wrote nothing and left the record in edit state, so no second Edit is
    // needed. This time the handler's value is written in place of "typed".
    column->UpdateDataValues(u"typed", Variant(u"typed"), true);
    EXPECT_EQ(table->FieldByName(u"NAME")->AsString(), u"changed");
}

TEST_F(DBGridEhColumnValuesTest, DisplayFormatAppliesToNumbersAndDates) {
    TColumnEh* amount = Column(u"AMOUNT");
    TColumnEh* when = Column(u"WHEN");
    TColumnEh* name = Column(u"NAME");
    amount->SetDisplayFormat(u"0.000");
    when->SetDisplayFormat(u"yyyy");
    name->SetDisplayFormat(u"0.0");
    EXPECT_EQ(amount->DisplayText(), u"1.500");
    EXPECT_EQ(when->DisplayText(), u"2023");
    EXPECT_EQ(name->DisplayText(), u"") << "a format on a text field shows nothing";
    SetField(u"AMOUNT", Null());
    EXPECT_EQ(amount->DisplayText(), u"");
}

TEST_F(DBGridEhColumnValuesTest, CellParametersCarryTheColumnsValuesThroughItsEvent) {
    TColumnEh* column = Column(u"DONE");
    TColCellParamsEh params;
    // No cell is being drawn, so Col stays -1. The box is checked because SetUp stored true in
    // DONE.
    column->FillColCellParams(&params);
    EXPECT_EQ(params.Col, -1);
    EXPECT_EQ(params.CheckboxState, cbChecked);
    EXPECT_EQ(params.Font, grid->DummiFont());
    EXPECT_FALSE(params.TextEditing);
    EXPECT_FALSE(column->CellTextEditing());
    // The handler acts only when EditMode is false, so the true result below also shows that
    // CellTextEditing runs this event outside edit mode.
    column->SetOnGetCellParams([](TObject*, bool EditMode, TColCellParamsEh* Params) {
        if (!EditMode) Params->TextEditing = true;
    });
    EXPECT_TRUE(column->CellTextEditing()) << "the column's event has the last word";
}

TEST_F(DBGridEhColumnValuesTest, RowHeightGrowsWithWrappedText) {
    TColumnEh* column = Column(u"NAME");
    // Narrow enough that the text stored next needs several lines; at a wide column the height
    // checks would prove nothing.
    column->SetWidth(60);
    SetField(u"NAME", u"many short words wrap over lines");
    const Integer standard = grid->DefaultRowHeight();
    EXPECT_EQ(column->CalcRowHeight(), standard) << "rows fit text only with the option";
    {
        TDBGridEhOptions options = grid->OptionsEh();
        options.Include(dghAutoFitRowHeight);
        grid->SetOptionsEh(options);
    }
    // Nothing above turned wrapping on for the column. It is asserted because the heights compared
    // below mean something only if the text wraps.
    ASSERT_TRUE(column->WordWrap());
    const Integer wrapped = column->CalcRowHeight();
    // A font height given as a negative number is the character height in pixels, so -11 would
    // make a line of 11 + 2 = 13.
    const Integer lineHeight = -column->Font()->Height() + 2;
    EXPECT_GT(wrapped, 2 * standard);
    EXPECT_GT(wrapped, 3 * lineHeight);
    column->SetWordWrap(false);
    EXPECT_LE(column->CalcRowHeight(), standard);
    // WordWrap was just turned off, yet the answer still depends on the number passed in.
    EXPECT_TRUE(column->CurLineWordWrap(100));
    EXPECT_FALSE(column->CurLineWordWrap(10));
}

TEST(DBGridEhColumnLookup, DataListStyleOnlyWhileGridAndLinkAreWritable) {
    // The form owns the tables, fields, source and grid made with new below, and frees them when
    // it goes out of scope.
    TForm form(nullptr);
    auto* lookup = new TVirtualTable(&form);
    lookup->AddField(u"K", ftInteger);
    lookup->AddField(u"TEXT", ftString, 10);
    lookup->Open();
    for (int k = 1; k <= 3; ++k) lookup->AppendRecord({k, u"t" + IntToStr(k)});
    auto* table = new TVirtualTable(&form);
    // The fields are made by hand before Open because LK is a lookup field: ID is searched for in
    // K and the matching TEXT is shown, so ID 3 reads "t3".
    auto* id = new TIntegerField(&form);
    id->SetFieldName(u"ID");
    id->SetDataSet(table);
    auto* lk = new TStringField(&form);
    lk->SetFieldName(u"LK");
    lk->SetFieldKind(fkLookup);
    lk->SetLookupDataSet(lookup);
    lk->SetLookupKeyFields(u"K");
    lk->SetLookupResultField(u"TEXT");
    lk->SetKeyFields(u"ID");
    lk->SetDataSet(table);
    table->Open();
    table->AppendRecord({3});
    auto* source = new TDataSource(&form);
    source->SetDataSet(table);
    auto* grid = new TDBGridEh(&form);
    grid->SetParent(&form);
    grid->SetDataSource(source);
    TColumnEh* column = grid->Columns()->Add();
    column->SetFieldName(u"LK");
    EXPECT_EQ(column->GetColumnType(), ctLookupField);
    EXPECT_EQ(column->GetEditStyle(), esDataList);
    EXPECT_EQ(column->DisplayText(), u"t3");
    grid->SetReadOnly(true);
    EXPECT_EQ(column->GetEditStyle(), esSimple);
    grid->SetReadOnly(false);
    grid->DataLink()->SetReadOnly(true);
    EXPECT_EQ(column->GetEditStyle(), esSimple);
    grid->DataLink()->SetReadOnly(false);
    // LK stores nothing itself. Choosing from its list writes ID, so a read-only ID takes the list
    // away even though LK is writable.
    id->SetReadOnly(true);
    EXPECT_EQ(column->GetEditStyle(), esSimple) << "a key field that cannot change";
    id->SetReadOnly(false);

    // The step moves through the lookup table's records and writes the key to ID, and LK follows.
    // ID goes from 3 to 1, then back to 3 and on to 2. ID had to be made writable again first.
    column->SetNextFieldValue(1);
    EXPECT_EQ(id->AsInteger(), 1) << "past the last list record wraps to the first";
    EXPECT_EQ(lk->Text(), u"t1");
    column->SetNextFieldValue(-1);
    EXPECT_EQ(id->AsInteger(), 3);
    column->SetNextFieldValue(-1);
    EXPECT_EQ(id->AsInteger(), 2);

    column->DropDownSpecRow()->SetCellsText(u"(none)");
    column->DropDownSpecRow()->SetValue(Null());
    column->DropDownSpecRow()->SetVisible(true);
    // The steps above left the record in edit state, so Null can be written directly. It equals
    // the special row's value, and that row's text is shown instead of a lookup result.
    id->SetAsVariant(Null());
    EXPECT_EQ(column->DisplayText(), u"(none)") << "the special row stands for its value";
    table->Cancel();
}

}  // namespace

namespace {

TEST_F(DBGridEhColumnValuesTest, TextEditingAndDropDownBoxTravelWithTheColumns) {
    TColumnEh* column = Column(u"NAME");
    column->SetTextEditing(false);
    column->DropDownBox()->SetUseMultiTitle(true);
    column->DropDownBox()->SetAutoFitColWidths(false);
    TMemoryStream stream;
    grid->Columns()->SaveToStream(&stream);
    // This grid has no data source, so what its column holds after loading comes from the stream.
    auto* other = new TDBGridEh(form);
    // Saving leaves the position at the end of the stream; without going back to 0 the load would
    // find nothing to read.
    stream.SetPosition(0);
    other->Columns()->LoadFromStream(&stream);
    ASSERT_EQ(other->Columns()->Count(), 1);
    TColumnEh* copy = other->Columns()->Items(0);
    EXPECT_FALSE(copy->TextEditing());
    // The assigned mark has to travel with the value. It tells a false set on the column from one
    // that is only the default.
    EXPECT_TRUE(copy->AssignedValues().Contains(cvTextEditing));
    EXPECT_TRUE(copy->DropDownBox()->UseMultiTitle());
    EXPECT_FALSE(copy->DropDownBox()->AutoFitColWidths());
}

}  // namespace
