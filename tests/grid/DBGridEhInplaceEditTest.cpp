// The data grid's cell editor over orders with text, number, date-time, key-list and lookup
// columns, typed and clicked as a user does: its drop-downs and their keys, the up-down
// buttons, the ellipsis by the keyboard, Enter as Tab, paste, the recently used texts, the
// completion of a lookup column and a reference picture of an open pick list.
#include "grid/DBGridEhInplaceEdit.h"

#include "dataaccess/core/VirtualTable.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Clipbrd.h"
#include "platform/ui/Forms.h"
#include "platform/win/Caret.h"
#include "platform/win/Imm.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"
#include "platform/win/Timers.h"
#include "platform/win/Windows.h"
#include "tests/grid/GridKeysSupport.h"
#include "tests/support/ReferenceImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

namespace {

// The values are at once the grid's data column numbers and the order in which SetUp adds the
// fields of the orders table. A field put between two others has to be put in the same place here,
// or the tests open the wrong column.
enum : Integer { kId, kName, kAmount, kDay, kKind, kCustId, kCustName };

// Each test gets a new form with two tables in memory and a grid over the orders. The helpers
// inject real mouse and keyboard input and then pump messages, so a test can check the outcome on
// its next line. The injected input depends on the windows being shown, on the focus and on the
// test clock, which is why SetUp shows the form and TearDown resets all of them.
class DBGridEhInplaceEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseTestClock(1000);
        form = new TForm(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, 700, 300);
        customers = new TVirtualTable(form);
        customers->AddField(u"CUST_ID", ftInteger);
        customers->AddField(u"NAME", ftString, 20);
        customers->Open();
        customers->AppendRecord({10, u"Alba"});
        customers->AppendRecord({20, u"Bravo"});
        customers->AppendRecord({30, u"Cerro"});
        customers->AppendRecord({40, u"Delta"});
        customers->First();

        orders = new TVirtualTable(form);
        // The name is set before the field joins the data set. The same pointer comes back, so the
        // callers below may cast it to the class they have just created.
        auto add = [this](TField* Field, const char16_t* Name) {
            Field->SetFieldName(Name);
            Field->SetDataSet(orders);
            return Field;
        };
        add(new TIntegerField(form), u"ID");
        auto* name = static_cast<TStringField*>(add(new TStringField(form), u"NAME"));
        name->SetSize(20);
        add(new TFloatField(form), u"AMOUNT");
        add(new TDateTimeField(form), u"DAY");
        auto* kind = static_cast<TStringField*>(add(new TStringField(form), u"KIND"));
        kind->SetSize(5);
        add(new TIntegerField(form), u"CUST_ID");
        auto* custName = static_cast<TStringField*>(add(new TStringField(form), u"CUSTNAME"));
        // The lookup takes CUST_ID of the current order, finds the customer with that CUST_ID and
        // shows its NAME. Order 1 holds 30 and so shows "Cerro". The text itself is not stored in
        // the order, so tests of this column check CUST_ID as well.
        custName->SetFieldKind(fkLookup);
        custName->SetLookupDataSet(customers);
        custName->SetLookupKeyFields(u"CUST_ID");
        custName->SetLookupResultField(u"NAME");
        custName->SetKeyFields(u"CUST_ID");
        orders->Open();
        // Six values are given for seven fields: CUSTNAME comes last and gets its value from the
        // lookup. Many expectations below rest on these rows, for example 1.5 as the amount and
        // "2" as the kind of order 1.
        orders->AppendRecord({1, u"alpha", 1.5, Null(), u"2", 30});
        orders->AppendRecord({2, u"beta", 3.0, 45000.75, u"1", 10});
        orders->AppendRecord({3, u"gamma", 4.5, Null(), u"3", 20});
        orders->First();
        source = new TDataSource(form);
        source->SetDataSet(orders);

        grid = new TDBGridEh(form);
        grid->SetBounds(0, 0, 690, 200);
        grid->SetParent(form);
        grid->SetDataSource(source);
        TColumnEh* kindColumn = Column(kKind);
        // The two lists are paired line by line: the field stores "2" and the cell shows "Two".
        // Tests that read the field expect the key, and tests that read the editor expect the
        // text.
        kindColumn->KeyList()->SetText(u"1\r\n2\r\n3");
        kindColumn->PickList()->SetText(u"One\r\nTwo\r\nThree");
        // The form is shown last, when the grid already has its data and columns. The pump lets
        // the pending window messages run before a test sends its first key.
        form->Show();
        Pump();
    }
    void TearDown() override {
        // Freeing the form is enough, because the tables, fields, data source and grid were
        // created with it as their owner. It goes first, while the window system and the test
        // clock it was used with are still in place.
        form->Free();
        ResetWindowSystem();
        UseSystemClock();
    }
    void Pump() { Application->ProcessMessages(); }
    TColumnEh* Column(Integer Index) { return grid->Columns()->Items(Index); }
    TDBGridInplaceEdit* Editor() { return grid->DBInplaceEditor(); }
    // The modifiers are held only for this one stroke. Pumping here means the key has been handled
    // when the call returns.
    void Key(WORD vk, std::initializer_list<WORD> mods = {}) {
        InjectKeyWithModifiers(vk, mods);
        Pump();
    }
    // Letters and digits typed on the keyboard (letters arrive in lower case).
    void Type(const char* Keys) {
        // Virtual key codes of letters equal the upper-case ASCII codes, so 'a' (97) is sent as
        // 65; digits are sent as they are. Other characters do not map this way: '.' has the code
        // of VK_DELETE. Tests that need such characters send WM_CHAR or paste instead.
        for (const char* k = Keys; *k; ++k) InjectKeyStroke(static_cast<WORD>(*k >= 'a' && *k <= 'z' ? *k - 32 : *k));
        Pump();
    }
    // The editor opened on data column DataCol of record Number, its text all selected.
    void EditCell(Integer Number, Integer DataCol) {
        // Number counts from 1 in the table's order, so record 3 is reached by MoveBy(2).
        orders->First();
        orders->MoveBy(Number - 1);
        grid->SetSelectedIndex(DataCol);
        // The focus has to be on the grid before F2 is injected, since keys go to the focused
        // window.
        grid->SetFocus();
        Pump();
        Key(VK_F2);
        // ASSERT macros need a function returning void, and a failed one leaves only this helper:
        // the test that called it goes on.
        ASSERT_TRUE(grid->EditorVisible());
        ASSERT_NE(Editor(), nullptr);
        // With the whole text selected, the first character typed or pasted afterwards replaces
        // the old value instead of being added to it.
        Editor()->SelectAll();
    }
    // The order of the conditions matters: a null control or one without a window gives false
    // before its handle is asked for.
    bool Shown(TWinControl* Control) {
        return Control && Control->HandleAllocated() && IsWindowVisible(Control->Handle());
    }
    // A click on the upper (Top) or lower half of the editor's main button.
    void ClickMainButton(bool Top) {
        // Entry 0 of the list is the column's main button; extra buttons of the column follow from
        // entry 1.
        TEditButtonControlEh* button = Editor()->EditButtonControlList().at(0).ButtonControl;
        // The point lies just inside the upper or lower edge, so it falls clearly into one half: a
        // button 17 pixels high is hit at y 2 or y 14. Only an up-down button tells the halves
        // apart; for the others either will do.
        const TPoint p = button->ClientToScreen(TPoint{button->Width() / 2, Top ? 2 : button->Height() - 3});
        // The clock stands still unless it is advanced. Without this step two calls would press
        // the same point at the same time, which Windows takes for a double click.
        AdvanceTestClock(1000);
        InjectMouseMove(p);
        InjectMouseButton(VK_LBUTTON, true, p);
        // The press is handled completely before the release is sent. A drop-down therefore opens
        // on the press, and the release then meets an already open list, which is the case the
        // list tests need.
        Pump();
        InjectMouseButton(VK_LBUTTON, false, p);
        Pump();
    }
    // A click on data column DataCol of the grid's row Row.
    void ClickCell(Integer Row, Integer DataCol) {
        // CalcCellRect counts raw grid columns, so the data column is converted first. Row is a
        // row of the grid, as grid->Row() gives it, and not a record number as in EditCell.
        const TRect r = grid->CalcCellRect(grid->DataToRawColumn(DataCol), Row);
        const TPoint p = grid->ClientToScreen(TPoint{r.Left + 5, r.Top + 5});
        AdvanceTestClock(1000);
        InjectMouseMove(p);
        InjectMouseButton(VK_LBUTTON, true, p);
        InjectMouseButton(VK_LBUTTON, false, p);
        Pump();
    }
    // The value is read by moving the orders cursor to the record and back by bookmark. The tests
    // call this after the edited record was posted or left; for a record still being edited they
    // read orders->FieldByName directly, which moves nothing.
    Variant FieldOf(Integer Number, const char16_t* Field) {
        const TBookmark kept = orders->Bookmark();
        orders->First();
        orders->MoveBy(Number - 1);
        Variant v = orders->FieldByName(Field)->AsVariant();
        orders->SetBookmark(kept);
        return v;
    }

    // The form owns the objects behind the other pointers, so none of them is deleted on its own
    // in TearDown. A test that replaces the grid must also set this member, because the helpers
    // work through it.
    TForm* form = nullptr;
    TVirtualTable* customers = nullptr;
    TVirtualTable* orders = nullptr;
    TDataSource* source = nullptr;
    TDBGridEh* grid = nullptr;
};

TEST_F(DBGridEhInplaceEditTest, TheMainButtonFollowsTheEditStyleAndNarrowsTheText) {
    struct Case {
        const char* name;
        Integer column;
        TColumnButtonStyleEh style;
        bool visible;
        TEditButtonStyleEh face;
        TEditStyle editStyle;
    };
    // With cbsAuto the column itself decides: a date gets the calendar, a key list the pick list,
    // a lookup field the data list and plain text no button. The other styles are set explicitly.
    // The face in the plain text row is not compared, since its button is hidden.
    const Case cases[] = {
        {"plain text", kName, cbsAuto, false, ebsDropDownEh, esSimple},
        {"ellipsis", kName, cbsEllipsis, true, ebsEllipsisEh, esEllipsis},
        {"up-down", kAmount, cbsUpDown, true, ebsUpDownEh, esUpDown},
        {"date: calendar", kDay, cbsAuto, true, ebsDropDownEh, esDateCalendar},
        {"key list: pick list", kKind, cbsAuto, true, ebsDropDownEh, esPickList},
        {"lookup: data list", kCustName, cbsAuto, true, ebsDropDownEh, esDataList},
        {"number drop-down: calculator", kAmount, cbsDropDown, true, ebsDropDownEh, esDropDown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Column(c.column)->SetButtonStyle(c.style);
        EditCell(1, c.column);
        TDBGridInplaceEdit* editor = Editor();
        EXPECT_EQ(editor->EditStyle(), c.editStyle);
        TEditButtonControlEh* main = editor->EditButtonControlList().at(0).ButtonControl;
        EXPECT_EQ(main->Visible(), c.visible);
        if (c.visible) {
            EXPECT_EQ(main->Style(), c.face);
        }
        TRect format{};
        SendMessage(editor->Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
        // The text area ends 2 pixels before the buttons. With a client width of 100 and a button
        // of 17 its right edge would be 81, and 98 without a button.
        EXPECT_EQ(format.Right, editor->ClientWidth() - 2 - editor->ButtonsWidth());
        EXPECT_EQ(editor->ButtonsWidth(), c.visible ? main->Width() : 0);
        // This leans on the order of the TEditStyle values: esPickList and those after it are
        // expected to have a drop-down, with esUpDown as the exception. A new style has to fit
        // that order or be named here.
        EXPECT_EQ(editor->ActiveList() != nullptr, c.editStyle >= esPickList && c.editStyle != esUpDown);
        Key(VK_ESCAPE);
        Column(c.column)->SetButtonStyle(cbsAuto);
    }
}

// A line of the pick list counts only when the key list has a line at the same place, so the
// shorter list sets the length: 3 keys and 5 texts show 3 lines, 4 keys and 2 texts show 2. The
// stored key "2" is the second key in both cases, hence index 1.
TEST_F(DBGridEhInplaceEditTest, APickListOverAKeyListShowsTheLinesBothListsHave) {
    struct Case {
        const char16_t* keys;
        const char16_t* picks;
        Integer shown;
    };
    const Case cases[] = {
        {u"1\r\n2\r\n3", u"One\r\nTwo\r\nThree\r\nFour\r\nFive", 3},
        {u"1\r\n2\r\n3\r\n4", u"One\r\nTwo", 2},
    };
    for (const Case& c : cases) {
        Column(kKind)->KeyList()->SetText(c.keys);
        Column(kKind)->PickList()->SetText(c.picks);
        EditCell(1, kKind);
        Key(VK_DOWN, {VK_MENU});
        ASSERT_TRUE(Editor()->ListVisible());
        ASSERT_TRUE(Shown(Editor()->PickList()));
        EXPECT_EQ(Editor()->PickList()->Items()->Count(), c.shown);
        EXPECT_EQ(Editor()->PickList()->ItemIndex(), 1) << "the line of the stored key";
        Key(VK_ESCAPE);
        EXPECT_FALSE(Editor()->ListVisible());
        // The first Esc was used up by the open list. This one is for the editor, so the next case
        // starts with a new edit under its own lists.
        Key(VK_ESCAPE);
    }
}

// The chosen text passes through three places: the editor's text while the list is open, the
// grid's edit text on acceptance, and the field when the grid leaves the record. Esc on the open
// list goes back to the second, which still holds the old value.
TEST_F(DBGridEhInplaceEditTest, AltDownOpensEnterAcceptsAndEscRestoresTheText) {
    Column(kName)->PickList()->SetText(u"alpha\r\nbeta\r\ngamma\r\ndelta");
    EditCell(1, kName);
    Key(VK_DOWN, {VK_MENU});
    ASSERT_TRUE(Editor()->ListVisible());
    EXPECT_EQ(Editor()->PickList()->ItemIndex(), 0);
    Key(VK_DOWN);
    EXPECT_EQ(Editor()->Text(), u"beta") << "the text follows the list";
    Key(VK_ESCAPE);
    EXPECT_FALSE(Editor()->ListVisible());
    EXPECT_TRUE(grid->EditorVisible()) << "Esc closes the list only";
    EXPECT_EQ(Editor()->Text(), u"alpha") << "the grid's edit text comes back";

    // The list starts again at "alpha", index 0, because Esc undid the earlier move. Two steps
    // down therefore reach "gamma".
    Key(VK_DOWN, {VK_MENU});
    Key(VK_DOWN);
    Key(VK_DOWN);
    Key(VK_RETURN);
    EXPECT_FALSE(Editor()->ListVisible());
    EXPECT_TRUE(grid->EditorVisible()) << "Enter closes the list only";
    EXPECT_EQ(Editor()->Text(), u"gamma");
    EXPECT_EQ(grid->EditText(), u"gamma");
    // With the list closed, Down belongs to the grid again: it moves to the next record, and that
    // writes the edit text to the field.
    Key(VK_DOWN);
    EXPECT_EQ(FieldOf(1, u"NAME").AsString(), u"gamma") << "the grid wrote the accepted text";

    EditCell(2, kName);
    Key(VK_UP, {VK_MENU});
    ASSERT_TRUE(Editor()->ListVisible()) << "Alt+Up opens too";
    Key(VK_DOWN);
    // Record 2 opened on "beta" and one step down chose "gamma". The same stroke that opens a
    // closed list accepts and closes an open one.
    Key(VK_DOWN, {VK_MENU});
    EXPECT_FALSE(Editor()->ListVisible());
    EXPECT_EQ(Editor()->Text(), u"gamma") << "Alt+Down on an open list accepts";
}

// A press on the button opens the list, and the click that the release completes would close it
// again. The first half checks that the release belonging to the opening press is ignored, the
// second that a separate click does close. The button stays drawn as pressed for as long as the
// list is open.
TEST_F(DBGridEhInplaceEditTest, AClickOnTheButtonOpensTheListAndTheNextClickClosesIt) {
    Column(kName)->PickList()->SetText(u"alpha\r\nbeta");
    EditCell(1, kName);
    ClickMainButton(true);
    EXPECT_TRUE(Editor()->ListVisible()) << "the release after the opening press keeps the list";
    EXPECT_TRUE(Editor()->EditButtonControlList().at(0).ButtonControl->AlwaysDown());
    ClickMainButton(true);
    EXPECT_FALSE(Editor()->ListVisible());
    EXPECT_FALSE(Editor()->EditButtonControlList().at(0).ButtonControl->AlwaysDown());
    EXPECT_EQ(Editor()->Text(), u"alpha");
}

TEST_F(DBGridEhInplaceEditTest, AnOpenListStaysOpenWhileTheEditorIsLoadedAgain) {
    Column(kName)->PickList()->SetText(u"alpha\r\nbeta\r\ngamma");
    EditCell(1, kName);
    Key(VK_DOWN, {VK_MENU});
    ASSERT_TRUE(Editor()->ListVisible());
    // The field can be written only while the record is in edit state. The change comes from code
    // and not from the editor, so it reaches the editor through the data set while its list is
    // open.
    orders->Edit();
    orders->FieldByName(u"NAME")->SetAsString(u"gamma");  // the editor reloads its text
    Pump();
    EXPECT_EQ(Editor()->Text(), u"gamma");
    EXPECT_TRUE(Editor()->ListVisible());
    EXPECT_TRUE(Shown(Editor()->PickList()));
    Key(VK_ESCAPE);
    EXPECT_FALSE(Editor()->ListVisible()) << "and closes as usual";
}

// Unlike the pick list, the calendar writes the date to the field as soon as Enter is pressed, so
// the checks read the field without leaving the record. Record 1 has no date and starts on today;
// record 2 starts on its own day.
TEST_F(DBGridEhInplaceEditTest, TheCalendarOpensOnTodayForAnEmptyCellAndWritesADateWithoutTime) {
    EditCell(1, kDay);
    Key(VK_DOWN, {VK_MENU});
    ASSERT_TRUE(Shown(Editor()->PopupMonthCalendar()));
    Key(VK_RETURN);
    EXPECT_FALSE(Shown(Editor()->PopupMonthCalendar()));
    EXPECT_EQ(orders->FieldByName(u"DAY")->AsDateTime(), std::floor(Date())) << "today, at midnight";
    Key(VK_ESCAPE);
    Key(VK_ESCAPE);

    EditCell(2, kDay);  // 45000.75: a date with a time of day
    Key(VK_DOWN, {VK_MENU});
    ASSERT_TRUE(Shown(Editor()->PopupMonthCalendar()));
    Key(VK_RIGHT);
    Key(VK_RIGHT);
    EXPECT_TRUE(Shown(Editor()->PopupMonthCalendar())) << "Left and Right move the day";
    Key(VK_RETURN);
    // Two steps right from 45000.75 reach day 45002. The fraction .75, the time of day, is not
    // carried over, so the field holds exactly 45002.0.
    EXPECT_EQ(orders->FieldByName(u"DAY")->AsDateTime(), 45002.0) << "the chosen day, its time dropped";
    Key(VK_ESCAPE);
    Key(VK_ESCAPE);
    EditCell(2, kDay);
    // The value is read here rather than written as a constant, so this part holds whatever date
    // the steps above have left in the record.
    const Double before = orders->FieldByName(u"DAY")->AsFloat();
    Key(VK_DOWN, {VK_MENU});
    Key(VK_RIGHT);
    Key(VK_ESCAPE);
    EXPECT_FALSE(Shown(Editor()->PopupMonthCalendar()));
    EXPECT_EQ(orders->FieldByName(u"DAY")->AsFloat(), before) << "Esc writes nothing";
}

// The halves work in opposite directions for numbers and keys: the upper one raises a number by
// the increment but goes to the previous key. Each step is written to the field at once, so no
// Enter is needed before reading it.
TEST_F(DBGridEhInplaceEditTest, UpDownStepsByTheIncrementAndTheLowerButtonGoesToTheNextKey) {
    Column(kAmount)->SetButtonStyle(cbsUpDown);
    Column(kAmount)->SetIncrement(0.5);
    EditCell(1, kAmount);  // 1.5
    ClickMainButton(true);
    EXPECT_DOUBLE_EQ(orders->FieldByName(u"AMOUNT")->AsFloat(), 2.0);
    // The amount is at 2.0 after the first step, and two steps of 0.5 down bring it to 1.0.
    ClickMainButton(false);
    ClickMainButton(false);
    EXPECT_DOUBLE_EQ(orders->FieldByName(u"AMOUNT")->AsFloat(), 1.0);
    EXPECT_EQ(Editor()->Text(), u"1") << "the editor shows the stepped value";
    Key(VK_ESCAPE);
    Key(VK_ESCAPE);

    Column(kKind)->SetButtonStyle(cbsUpDown);
    EditCell(1, kKind);  // key "2", shown "Two"
    ClickMainButton(false);
    EXPECT_EQ(orders->FieldByName(u"KIND")->AsString(), u"3") << "the lower button: the next key";
    ClickMainButton(true);
    // The first click on the upper half goes back from "3" to "2", the second on to "1".
    ClickMainButton(true);
    EXPECT_EQ(orders->FieldByName(u"KIND")->AsString(), u"1");
}

// Windows turns Ctrl+Enter into a line feed character, which would land in the text if the editor
// did not take the key for its button. The handler counts clicks at the level of the grid, so the
// key and the mouse are seen to end in the same event.
TEST_F(DBGridEhInplaceEditTest, CtrlEnterOnAnEllipsisColumnClicksTheButtonAndTypesNothing) {
    Integer clicks = 0;
    grid->SetOnEditButtonClick([&](TObject*) { ++clicks; });
    Column(kName)->SetButtonStyle(cbsEllipsis);
    EditCell(1, kName);
    Key(VK_RETURN, {VK_CONTROL});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(Editor()->Text(), u"alpha") << "no line feed typed";
    EXPECT_TRUE(grid->EditorVisible());
    ClickMainButton(true);
    EXPECT_EQ(clicks, 2) << "the button itself clicks the same way";
}

TEST_F(DBGridEhInplaceEditTest, EnterAsTabMovesOnUnlessTheRecentTextsAreShown) {
    // The option is added to the current set, which keeps the grid's other options as they are.
    grid->SetOptionsEh(grid->OptionsEh() + TDBGridEhOptions{dghEnterAsTab});
    TMRUListEh* mru = Column(kName)->MRUList();
    mru->SetActive(true);
    mru->Items()->SetText(u"alpine\r\nalps\r\nbeta");
    EditCell(1, kName);
    // The typed text replaces the selected "alpha". Of the three recent texts "alpine" and "alps"
    // begin with "alp" and "beta" does not, so two are shown.
    Type("alp");
    ASSERT_TRUE(mru->DroppedDown());
    ASSERT_TRUE(Shown(Editor()->MRUListControl()));
    EXPECT_EQ(Editor()->MRUListControl()->Items()->Count(), 2) << "the texts that begin with the typed ones";
    Key(VK_DOWN);
    // The open list has the first claim on Enter: it takes the chosen text, and the cell keeps the
    // focus. Only the next Enter, with the list closed, acts as Tab, moves to the amount column
    // and stores the text in the field.
    Key(VK_RETURN);
    EXPECT_FALSE(mru->DroppedDown());
    EXPECT_EQ(grid->SelectedIndex(), kName) << "Enter chose a text and stayed";
    // The expected text is taken from the list itself, so the check does not depend on the order
    // in which the matching texts are shown.
    EXPECT_EQ(Editor()->Text(), Editor()->MRUListControl()->Items()->Strings(0));
    const String chosen = Editor()->Text();
    Key(VK_RETURN);
    EXPECT_EQ(grid->SelectedIndex(), kAmount) << "Enter moves as Tab";
    EXPECT_EQ(orders->FieldByName(u"NAME")->AsString(), chosen);

    EditCell(1, kName);
    Type("b");
    ASSERT_TRUE(mru->DroppedDown());
    // "b" brought up "beta". Deleting that single letter leaves an empty text, for which no recent
    // texts are offered.
    Key(VK_BACK);
    EXPECT_FALSE(mru->DroppedDown()) << "an empty text closes the list";
}

// A grid of the program's own whose cell editor makes its recently-used drop-down of a class
// of its own: the editor shows that one.
class TOwnMRUListboxEh : public TMRUListboxEh {
    QV_CLASS(TOwnMRUListboxEh, TMRUListboxEh)
    explicit TOwnMRUListboxEh(TComponent* AOwner) : TMRUListboxEh(AOwner) {}
};

// The editor asks a virtual method for its recent texts list, so a descendant can supply its own
// class. The list gets the editor as its owner.
class TOwnInplaceEditEh : public TDBGridInplaceEdit {
    QV_CLASS(TOwnInplaceEditEh, TDBGridInplaceEdit)
    explicit TOwnInplaceEditEh(TComponent* AOwner) : TDBGridInplaceEdit(AOwner) {}

protected:
    TMRUListboxEh* CreateMRUListControl() override { return new TOwnMRUListboxEh(this); }
};

// The second link of the chain: the grid creates its cell editor through a virtual method too.
// Both overrides are needed, since the list class can be replaced only from within an editor
// class.
class TOwnEditorGridEh : public TDBGridEh {
    QV_CLASS(TOwnEditorGridEh, TDBGridEh)
    explicit TOwnEditorGridEh(TComponent* AOwner) : TDBGridEh(AOwner) {}

protected:
    TInplaceEdit* CreateEditor() override { return new TOwnInplaceEditEh(this); }
};

TEST_F(DBGridEhInplaceEditTest, ADescendantEditorsOwnRecentTextsListIsTheOneShown) {
    // The member is pointed at the new grid, so Column, Editor and EditCell work on it. The key
    // list SetUp gave to the kind column went with the old grid; this test uses only the name
    // column.
    grid->Free();
    grid = new TOwnEditorGridEh(form);
    grid->SetBounds(0, 0, 690, 200);
    grid->SetParent(form);
    grid->SetDataSource(source);
    Pump();
    TMRUListEh* mru = Column(kName)->MRUList();
    mru->SetActive(true);
    mru->Items()->SetText(u"alpine\r\nalps\r\nbeta");
    EditCell(1, kName);
    Type("alp");
    ASSERT_TRUE(mru->DroppedDown());
    // The cast succeeds only for the descendant's class. A plain TMRUListboxEh would show the same
    // two texts and pass the checks around this one.
    EXPECT_NE(dynamic_cast<TOwnMRUListboxEh*>(Editor()->MRUListControl()), nullptr);
    EXPECT_TRUE(Shown(Editor()->MRUListControl()));
    EXPECT_EQ(Editor()->MRUListControl()->Items()->Count(), 2);
}

// Pasted text goes through the same rules as typed text. A number column drops what it cannot use,
// so "x7y.5z" becomes "7.5". A column with a list completes the text to the first matching entry
// regardless of case: "th" gives "Three" and "de" gives "Delta".
TEST_F(DBGridEhInplaceEditTest, PasteKeepsWhatTheColumnAcceptsAndCompletesListColumns) {
    struct Case {
        const char* name;
        Integer column;
        const char16_t* clipboard;
        const char16_t* text;
    };
    const Case cases[] = {
        {"number: letters dropped", kAmount, u"x7y.5z", u"7.5"},
        {"text: all kept", kName, u"a1 b", u"a1 b"},
        {"key list: completed", kKind, u"th", u"Three"},
        {"lookup: completed", kCustName, u"de", u"Delta"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditCell(1, c.column);
        Clipboard()->SetAsText(c.clipboard);
        SendMessage(Editor()->Handle(), WM_PASTE, 0, 0);
        EXPECT_EQ(Editor()->Text(), c.text);
        EXPECT_EQ(grid->EditText(), c.text);
        Key(VK_ESCAPE);
        Key(VK_ESCAPE);
    }
    // The cases above end with Esc and so check only the editor and the grid's edit text. This
    // last paste is kept: Down leaves the record, and the field then holds 7.5.
    EditCell(1, kAmount);
    Clipboard()->SetAsText(u"x7y.5z");
    SendMessage(Editor()->Handle(), WM_PASTE, 0, 0);
    Key(VK_DOWN);
    EXPECT_DOUBLE_EQ(FieldOf(1, u"AMOUNT").AsDouble(), 7.5);
}

// Text an input method composed reaches the cell editor as typing: what the column accepts
// is kept and goes to the field.
TEST_F(DBGridEhInplaceEditTest, ComposedTextIsTypedIntoTheCellEditor) {
    struct Case {
        const char* name;
        Integer column;
        const char16_t* composed;
        const char16_t* text;
    };
    const Case cases[] = {
        {"text: all kept", kName, u"\u00F1u\u00E9", u"\u00F1u\u00E9"},
        {"number: letters dropped", kAmount, u"8\u00E9", u"8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditCell(2, c.column);
        InjectImeResult(c.composed);
        Pump();
        EXPECT_EQ(Editor()->Text(), c.text);
        EXPECT_EQ(grid->EditText(), c.text);
        // Down leaves the record and stores the text, unlike an Esc, so the two checks after the
        // loop can read both values. EditCell brings the next case back to record 2.
        Key(VK_DOWN);
    }
    EXPECT_EQ(FieldOf(2, u"NAME").AsString(), u"\u00F1u\u00E9");
    EXPECT_DOUBLE_EQ(FieldOf(2, u"AMOUNT").AsDouble(), 8.0);
}

TEST_F(DBGridEhInplaceEditTest, ALookupCellCompletesTypingAndEnterStoresTheKey) {
    EditCell(1, kCustName);  // customer 30, "Cerro"
    EXPECT_EQ(Editor()->EditStyle(), esDataList);
    // "b" replaces the selected text and is completed to "Bravo". Only "b" counts as typed: the
    // selected "ravo" would be replaced by the next letter. The grid's edit key already becomes 20
    // here, while the field gets it on Enter.
    Type("b");
    EXPECT_EQ(Editor()->Text(), u"Bravo");
    EXPECT_EQ(Editor()->SelText(), u"ravo") << "the completion is selected";
    EXPECT_EQ(grid->EditKeyValue().AsInteger(), 20);
    // "z" would replace the selection and give "Bz", which no customer's name begins with. The
    // letter is refused, and the completed text stays.
    Type("z");
    EXPECT_EQ(Editor()->Text(), u"Bravo") << "a letter that matches nothing is refused";
    Key(VK_RETURN);
    EXPECT_EQ(orders->FieldByName(u"CUST_ID")->AsInteger(), 20);
    orders->Post();
    EXPECT_EQ(FieldOf(1, u"CUSTNAME").AsString(), u"Bravo");

    EditCell(1, kCustName);
    // The caret is put behind the last letter, position 5, so Backspace has one place to go back
    // to, 4. Deleting a single letter would leave a text that is not in the list.
    Editor()->SetSelStart(static_cast<Integer>(Editor()->Text().size()));
    Key(VK_BACK);
    EXPECT_EQ(Editor()->Text(), u"Bravo") << "Backspace only moves the caret";
    EXPECT_EQ(Editor()->SelStart(), 4);
    Editor()->SelectAll();
    // Deleting the whole text is allowed, as an empty cell stands for no customer. The edit key
    // becomes null with it, and Enter passes that on to CUST_ID.
    Key(VK_DELETE);
    EXPECT_EQ(Editor()->Text(), u"");
    EXPECT_TRUE(VarIsNull(grid->EditKeyValue()));
    Key(VK_RETURN);
    EXPECT_TRUE(orders->FieldByName(u"CUST_ID")->IsNull()) << "the emptied cell clears the key";
}

TEST_F(DBGridEhInplaceEditTest, ALookupCellTakesAnUnlistedTextWithOnNotInList) {
    // The handler does nothing: its mere presence lets the cell hold a text that is in no customer
    // record. Such a text has no key, so the edit key is null.
    Column(kCustName)->SetOnNotInList([](TObject*, const String&, bool&) {});
    EditCell(1, kCustName);
    Type("zu");
    EXPECT_EQ(Editor()->Text(), u"zu");
    EXPECT_TRUE(VarIsNull(grid->EditKeyValue()));
    Key(VK_BACK);
    EXPECT_EQ(Editor()->Text(), u"z") << "with the handler Backspace deletes";
}

// The list is positioned by the order's key, 30, and not by the text. One step down is the next
// customer, "Delta" with key 40. Enter puts 40 into the grid's edit key, and leaving the record
// writes it to CUST_ID.
TEST_F(DBGridEhInplaceEditTest, TheDataListOpensOnTheKeyAndEnterStoresTheChosenOne) {
    EditCell(1, kCustName);
    Key(VK_DOWN, {VK_MENU});
    ASSERT_TRUE(Editor()->ListVisible());
    ASSERT_NE(Editor()->DataList(), nullptr);
    EXPECT_EQ(Editor()->DataList()->KeyValue().AsInteger(), 30);
    Key(VK_DOWN);
    EXPECT_EQ(Editor()->Text(), u"Delta");
    Key(VK_RETURN);
    EXPECT_FALSE(Editor()->ListVisible());
    EXPECT_EQ(grid->EditKeyValue().AsInteger(), 40);
    Key(VK_DOWN);
    EXPECT_EQ(FieldOf(1, u"CUST_ID").AsInteger(), 40);
}

TEST_F(DBGridEhInplaceEditTest, TheCalculatorOfANumberColumnTakesTheTypedKeysAndGivesItsResult) {
    Column(kAmount)->SetButtonStyle(cbsDropDown);
    EditCell(1, kAmount);  // 1.5
    Key(VK_DOWN, {VK_MENU});
    ASSERT_TRUE(Editor()->ListVisible());
    ASSERT_TRUE(Shown(Editor()->PopupCalculator()));
    // The characters are sent as WM_CHAR to the editor, which hands them on while the calculator
    // is open. Type cannot be used, as it knows only letters and digits. The cell's 1.5 is the
    // first operand, so "*4=" computes 6.
    for (Char c : {u'*', u'4', u'='}) SendMessage(Editor()->Handle(), WM_CHAR, c, 0);
    EXPECT_TRUE(Editor()->ListVisible()) << "the first = computes";
    EXPECT_EQ(Editor()->Text(), u"1.5") << "the keys went to the calculator, not the text";
    SendMessage(Editor()->Handle(), WM_CHAR, u'=', 0);
    EXPECT_FALSE(Editor()->ListVisible()) << "the second = closes and accepts";
    EXPECT_EQ(Editor()->Text(), u"6");
    EXPECT_EQ(grid->EditText(), u"6");
    Key(VK_DOWN);
    EXPECT_DOUBLE_EQ(FieldOf(1, u"AMOUNT").AsDouble(), 6.0);
}

// A cell mask of five required digits: two typed digits are refused when the focus leaves
// the grid, when another cell is clicked, when the grid moves to another record and when the
// record is posted from code;
// the record keeps its text until the mask is filled.
TEST_F(DBGridEhInplaceEditTest, AMaskLeftHalfFilledIsRefusedOnLeavingAndOnPosting) {
    const String refused = u"Invalid input value. Use escape key to abandon changes";
    std::vector<String> errors;
    // Errors raised while messages are dispatched end in this handler and are collected, so the
    // pump does not throw. A call made directly by the test, such as orders->Post() below, throws
    // to the test instead and adds nothing to the list.
    Application->SetOnException([&](TObject*, const std::exception& e) {
        auto* known = dynamic_cast<const Exception*>(&e);
        errors.push_back(known ? known->Message() : String(u"?"));
    });
    // The handler refers to the local list of errors, so it has to be removed before that list is
    // gone, also when an ASSERT leaves the test early. Being declared after the list, this guard
    // runs first.
    auto forget = Finally([] { Application->SetOnException(nullptr); });
    // The box stands below the grid, which ends at 200, and gives the focus somewhere to go.
    auto* other = new TEdit(form);
    other->SetBounds(0, 250, 100, 21);
    other->SetParent(form);
    Column(kName)->SetEditMask(u"00000");
    EditCell(1, kName);
    other->SetFocus();
    Pump();
    EXPECT_TRUE(errors.empty()) << "a text the user did not touch is not checked";

    EditCell(1, kName);
    Type("12");
    // EditText shows the mask's open positions as underscores. Three of the five required digits
    // are missing, which makes the text invalid.
    ASSERT_EQ(Editor()->EditText(), u"12___");
    other->SetFocus();
    Pump();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], refused);
    EXPECT_EQ(GetFocus(), Editor()->Handle()) << "the user stays in the cell";
    EXPECT_EQ(Editor()->SelStart(), 2) << "the caret waits at the first empty position";

    // The click is in the current row, so only the column would change. That separates this case
    // from the move to another record that follows.
    ClickCell(grid->Row(), kAmount);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(grid->SelectedIndex(), kName) << "a click on another cell leaves the column as it was";
    EXPECT_TRUE(grid->EditorVisible());
    Key(VK_DOWN);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[2], refused);
    EXPECT_EQ(orders->FieldByName(u"ID")->AsInteger(), 1) << "the grid stays on the record";
    EXPECT_EQ(orders->FieldByName(u"NAME")->AsString(), u"alpha");
    // Posting from code is checked as well. The refusal leaves the record in edit state, so the
    // user can go on with the same text.
    EXPECT_THROW(orders->Post(), EDBEditError);
    EXPECT_EQ(orders->State(), dsEdit);

    // The two digits typed earlier are still there, so "345" typed from position 2 completes
    // "12345". The count of errors stays at 3, which shows that the move down was accepted this
    // time.
    Editor()->SetSelStart(2);
    Type("345");
    Key(VK_DOWN);
    EXPECT_EQ(errors.size(), 3u);
    EXPECT_EQ(VarToStr(FieldOf(1, u"NAME")), u"12345");

    EditCell(2, kName);
    Type("9");
    // Hiding the editor does not drop the text: the grid still holds it and has to check it when
    // the record is posted.
    grid->HideEditor();
    EXPECT_THROW(orders->Post(), EDBEditError) << "the text a hidden editor left behind is checked too";
    EXPECT_EQ(orders->FieldByName(u"NAME")->AsString(), u"beta");
    // The record cannot be posted with the unfinished text, so the edit is given up before the
    // fixture is torn down.
    orders->Cancel();
}

TEST_F(DBGridEhInplaceEditTest, AnEmptyRequiredFieldIsMarkedWhileTheRecordIsEdited) {
    orders->FieldByName(u"NAME")->SetRequired(true);
    Column(kName)->SetHighlightRequired(true);
    // The red dots under the text, read from the form's surface.
    auto marked = [this] {
        TDBGridInplaceEdit* editor = Editor();
        // The editor is made to paint at once, so the pixel shows its present state and not an
        // earlier one.
        editor->Invalidate();
        UpdateWindow(editor->Handle());
        const TRect text = editor->CalcTextRect();
        TPoint p{text.Left + 2, editor->ClientHeight() - 1};
        // The point is in the editor's coordinates, but the pixel is read from the form's surface,
        // so it has to be converted first.
        MapWindowPoints(editor->Handle(), form->Handle(), &p, 1);
        return GetWindowSurfacePixel(form->Handle(), p.X, p.Y) == RGB(255, 0, 0);
    };
    EditCell(1, kName);
    EXPECT_FALSE(marked()) << "the field holds a value";
    Editor()->SelectAll();
    Key(VK_DELETE);
    // Deleting changes the text in the editor; the mark depends on the field, so the field is
    // emptied too.
    orders->FieldByName(u"NAME")->Clear();
    Pump();
    EXPECT_TRUE(marked()) << "empty and required while the record is edited";
    Column(kName)->SetHighlightRequired(false);
    EXPECT_FALSE(marked());
}

// Under a right-to-left grid the buttons stand at the editor's left edge, the text area
// follows them and the text is aligned to the right.
TEST_F(DBGridEhInplaceEditTest, ARightToLeftGridMirrorsTheEditorsButtonsAndText) {
    form->SetBounds(0, 0, 240, 110);
    grid->SetBounds(0, 0, 236, 106);
    Column(kName)->SetWidth(110);
    Column(kName)->SetButtonStyle(cbsEllipsis);
    // The column gets a second, visible button, so the test can tell the order of the buttons as
    // well as the side they stand on.
    TEditButtonEh* extra = Column(kName)->EditButtons()->Add();
    extra->SetStyle(ebsPlusEh);
    extra->SetVisible(true);
    struct TCase {
        TBiDiMode mode;
        const char* reference;
    } cases[] = {
        {bdLeftToRight, "grid/references/dbgrid-inplace-ltr.png"},
        {bdRightToLeft, "grid/references/dbgrid-inplace-rtl.png"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.reference);
        grid->SetBiDiMode(c.mode);
        Pump();
        EditCell(2, kName);
        TDBGridInplaceEdit* editor = Editor();
        EXPECT_EQ(editor->BiDiMode(), c.mode) << "the editor follows its grid";
        const bool rtl = c.mode == bdRightToLeft;
        TEditButtonControlEh* main = editor->EditButtonControlList().at(0).ButtonControl;
        TEditButtonControlEh* outer = editor->EditButtonControlList().at(1).ButtonControl;
        const Integer client = editor->ClientWidth();
        // The last extra button outermost, the main button inside it.
        EXPECT_EQ(outer->Left(), rtl ? 0 : client - outer->Width());
        // With a client width of 108 and two buttons of 17, left to right puts the outer button at
        // 91, the main one at 74 and the text from 2 to 72. Right to left gives 0, 17 and 36 to
        // 106.
        EXPECT_EQ(main->Left(), rtl ? outer->Width() : client - outer->Width() - main->Width());
        EXPECT_EQ(editor->ButtonsWidth(), main->Width() + outer->Width());
        TRect format{};
        SendMessage(editor->Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
        EXPECT_EQ(format.Left, rtl ? 2 + editor->ButtonsWidth() : 2);
        EXPECT_EQ(format.Right, rtl ? client - 2 : client - 2 - editor->ButtonsWidth());
        // EditCell selected the whole text; the selection is dropped so that the picture shows the
        // plain text and its alignment.
        editor->Deselect();
        // The blinking caret stays out of the picture.
        HideCaret(editor->Handle());
        editor->Repaint();
        Pump();
        UpdateWindow(editor->Handle());
        HBITMAP shot = CaptureWindow(editor->Handle());
        EXPECT_TRUE(MatchesReference(shot, c.reference));
        // The captured bitmap belongs to the test and is deleted in each round, after the
        // comparison.
        DeleteObject(shot);
        Key(VK_ESCAPE);
    }
}

TEST_F(DBGridEhInplaceEditTest, AnOpenEditorWithItsPickListMatchesItsReference) {
    // A small form: the picture is read pixel by pixel.
    form->SetBounds(0, 0, 240, 110);
    grid->SetBounds(0, 0, 236, 106);
    Column(kName)->PickList()->SetText(u"alpha\r\nbeta\r\ngamma\r\ndelta\r\nepsilon");
    Column(kName)->SetWidth(110);
    Pump();
    EditCell(2, kName);
    Key(VK_DOWN, {VK_MENU});
    ASSERT_TRUE(Shown(Editor()->PickList()));
    Pump();
    UpdateWindow(form->Handle());
    UpdateWindow(Editor()->PickList()->Handle());
    // The form and the list are two windows: one picture holds both where they are.
    TRect formRect{}, listRect{};
    GetWindowRect(form->Handle(), &formRect);
    GetWindowRect(Editor()->PickList()->Handle(), &listRect);
    // The picture uses screen coordinates directly, which works because the form stands at 0, 0.
    // It is at least as large as the form and grows where the list reaches beyond it: a list
    // ending at 130 makes it 130 high.
    const TRect area{0, 0, std::max<Integer>(240, listRect.Right), std::max<Integer>(110, listRect.Bottom)};
    HBITMAP formShot = CaptureWindow(form->Handle());
    HBITMAP listShot = CaptureWindow(Editor()->PickList()->Handle());
    HDC screen = GetDC(nullptr);
    HDC target = CreateCompatibleDC(screen);
    HDC part = CreateCompatibleDC(screen);
    // The bitmap is made compatible with the screen and not with the new memory context. Such a
    // context starts with a monochrome bitmap, and a bitmap compatible with it would lose the
    // colours.
    HBITMAP picture = CreateCompatibleBitmap(screen, area.Width(), area.Height());
    ReleaseDC(nullptr, screen);
    HGDIOBJ oldTarget = SelectObject(target, picture);
    HGDIOBJ oldPart = SelectObject(part, formShot);
    // The form is copied first and the list after it, so the list covers the form where they
    // overlap, as on the screen.
    BitBlt(target, formRect.Left, formRect.Top, formRect.Width(), formRect.Height(), part, 0, 0, SRCCOPY);
    SelectObject(part, listShot);
    BitBlt(target, listRect.Left, listRect.Top, listRect.Width(), listRect.Height(), part, 0, 0, SRCCOPY);
    // The first objects go back into both contexts before these are deleted, because a bitmap
    // still selected into a context cannot be deleted. The one kept for "part" comes from the
    // first selection; the second would only have returned the form's picture.
    SelectObject(part, oldPart);
    SelectObject(target, oldTarget);
    DeleteDC(part);
    DeleteDC(target);
    EXPECT_TRUE(MatchesReference(picture, "grid/references/dbgrid-inplace-picklist.png"));
    DeleteObject(picture);
    DeleteObject(formShot);
    DeleteObject(listShot);
}

// ---- The column's own handlers of the main button and the required mark

TEST_F(DBGridEhInplaceEditTest, TheColumnsButtonDownHandlerSeesTheHalfAndMayStopTheStep) {
    Column(kAmount)->SetButtonStyle(cbsUpDown);
    Column(kAmount)->SetIncrement(0.5);
    struct Down {
        TObject* Sender;
        bool Top;
    };
    std::vector<Down> log;
    bool handle = true;
    // The handler runs on the press, before the value is stepped, and learns which half was hit.
    // It reads "handle" by reference, so the test switches its answer later without setting a new
    // handler.
    Column(kAmount)->SetOnEditButtonDown([&](TObject* Sender, bool TopButton, bool&, bool& Handled) {
        EXPECT_FALSE(Handled) << "the handler starts unhandled";
        log.push_back({Sender, TopButton});
        Handled = handle;
    });
    EditCell(1, kAmount);  // 1.5
    TObject* mainButton = Editor()->EditButtonControlList().at(0).ButtonControl;
    ClickMainButton(true);
    ClickMainButton(false);
    // One press on each half would also end at 1.5 if both were stepped. The press after "handle"
    // is cleared, which gives 2.0, shows that stepping itself works.
    EXPECT_DOUBLE_EQ(orders->FieldByName(u"AMOUNT")->AsFloat(), 1.5) << "a handled press steps nothing";
    EXPECT_EQ(Editor()->Text(), u"1.5");
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].Sender, mainButton);
    EXPECT_TRUE(log[0].Top);
    EXPECT_FALSE(log[1].Top);
    handle = false;
    ClickMainButton(true);
    EXPECT_EQ(log.size(), 3u);
    EXPECT_DOUBLE_EQ(orders->FieldByName(u"AMOUNT")->AsFloat(), 2.0) << "unhandled, the press steps as usual";
}

TEST_F(DBGridEhInplaceEditTest, TheColumnsButtonClickHandlerMayKeepTheListOpen) {
    Column(kName)->PickList()->SetText(u"alpha\r\nbeta");
    std::vector<TObject*> clicks;
    bool handle = true;
    Column(kName)->SetOnEditButtonClick([&](TObject* Sender, bool& Handled) {
        EXPECT_FALSE(Handled);
        clicks.push_back(Sender);
        Handled = handle;
    });
    TEditButtonEh* extra = Column(kName)->EditButtons()->Add();
    extra->SetVisible(true);
    Integer extraClicks = 0;
    extra->SetOnClick([&](TObject*, bool&) { ++extraClicks; });
    EditCell(1, kName);
    // This click also reaches the handler, as its first entry. The list opens on the press, so a
    // handled click does not prevent that.
    ClickMainButton(true);  // the press opens the list
    ASSERT_TRUE(Editor()->ListVisible());
    ClickMainButton(true);
    EXPECT_TRUE(Editor()->ListVisible()) << "a handled click does not close the list";
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[1], Editor()->EditButtonControlList().at(0).ButtonControl);
    // The handler now leaves the click unhandled, and the editor's own action, closing the open
    // list, takes place.
    handle = false;
    ClickMainButton(true);
    EXPECT_FALSE(Editor()->ListVisible()) << "unhandled, the click closes it as usual";
    EXPECT_EQ(clicks.size(), 3u);

    // An extra button has its own click: the column's handler is the main button's only.
    TEditButtonControlEh* other = Editor()->EditButtonControlList().at(1).ButtonControl;
    // A button without width would make the point below meaningless, so the test stops here in
    // that case.
    ASSERT_GT(other->Width(), 0);
    const TPoint p = other->ClientToScreen(TPoint{other->Width() / 2, other->Height() / 2});
    AdvanceTestClock(1000);
    InjectMouseMove(p);
    InjectMouseButton(VK_LBUTTON, true, p);
    Pump();
    InjectMouseButton(VK_LBUTTON, false, p);
    Pump();
    EXPECT_EQ(extraClicks, 1);
    EXPECT_EQ(clicks.size(), 3u);
}

TEST_F(DBGridEhInplaceEditTest, TheColumnsRequiredStateHandlerOverrulesTheEditorsMark) {
    orders->FieldByName(u"NAME")->SetRequired(true);
    Column(kName)->SetHighlightRequired(true);
    auto redAt = [this](Integer X) {
        TDBGridInplaceEdit* editor = Editor();
        editor->Invalidate();
        UpdateWindow(editor->Handle());
        TPoint p{X, editor->ClientHeight() - 1};
        MapWindowPoints(editor->Handle(), form->Handle(), &p, 1);
        return GetWindowSurfacePixel(form->Handle(), p.X, p.Y) == RGB(255, 0, 0);
    };
    TObject* sender = nullptr;
    String seen;
    bool initial = false;
    // The handler is called while the editor paints, so the three variables hold what the latest
    // painting passed in. DrawState comes in with the editor's own decision and goes out with the
    // handler's, which here is the opposite of it in both cases.
    Column(kName)->SetOnCheckDrawRequiredState([&](TObject* Sender, const String& Text, bool& DrawState) {
        sender = Sender;
        seen = Text;
        initial = DrawState;
        DrawState = Text == u"alpha";  // the handler's own rule
    });
    EditCell(1, kName);
    const TRect text = Editor()->CalcTextRect();
    // The mark is a dotted line: pixels 2 and 4 from the text's left edge are red and the one
    // between them is not.
    EXPECT_TRUE(redAt(text.Left + 2)) << "a filled field marked by the handler";
    EXPECT_FALSE(redAt(text.Left + 3)) << "dotted";
    EXPECT_TRUE(redAt(text.Left + 4));
    EXPECT_EQ(sender, Editor());
    EXPECT_EQ(seen, u"alpha");
    EXPECT_FALSE(initial) << "asked also when the field would show no mark";

    Editor()->SelectAll();
    Key(VK_DELETE);
    // The field is now empty and required, so the editor itself would draw the mark, and the
    // handler receives true. The text is no longer "alpha", so the handler turns the mark off.
    orders->FieldByName(u"NAME")->Clear();
    Pump();
    EXPECT_FALSE(redAt(text.Left + 2)) << "an empty required field the handler leaves unmarked";
    EXPECT_TRUE(initial);
    EXPECT_EQ(seen, u"");
}


// The column's image stands left of the text area: over it the pointer is the arrow, and a
// press there neither moves the caret nor drops the selection; in the text both are the text's.
TEST_F(DBGridEhInplaceEditTest, OnlyTheTextAreaTakesTheTextCursorAndPresses) {
    TImageList images(nullptr);
    images.SetWidth(16);
    images.SetHeight(16);
    TColumnEh* name = Column(kName);
    name->SetImageList(&images);
    name->SetShowImageAndText(true);
    name->SetWidth(150);
    EditCell(1, kName);
    TDBGridInplaceEdit* editor = Editor();
    ASSERT_EQ(editor->Text(), u"alpha");
    const TRect text = editor->CalcTextRect();
    // The text begins at 23: 2 pixels of margin, 16 of image and 5 more between image and text. A
    // point at x 8 is therefore on the image.
    ASSERT_EQ(text.Left, 2 + 16 + 5);
    struct Case {
        const char* Name;
        Integer X;
        LPCWSTR Cursor;
        Integer SelLengthAfterClick;
    };
    // The selection length tells whether the press reached the text: all 5 letters of "alpha" stay
    // selected after a press on the image, and a press in the text sets the caret and leaves 0.
    const Case cases[] = {
        {"image", 8, IDC_ARROW, 5},
        {"text", text.Left + 30, IDC_IBEAM, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        editor->SelectAll();
        const TPoint p = editor->ClientToScreen({c.X, editor->Height() / 2});
        AdvanceTestClock(1000);
        InjectMouseMove(p);
        Pump();
        // The message is sent directly, as Windows would do after a mouse move over the client
        // area, so the cursor is certain to have been chosen for this position before it is
        // compared.
        SendMessage(editor->Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(editor->Handle()), HTCLIENT);
        EXPECT_EQ(GetCursor(), LoadCursor(nullptr, c.Cursor));
        InjectMouseButton(VK_LBUTTON, true, p);
        InjectMouseButton(VK_LBUTTON, false, p);
        Pump();
        ASSERT_TRUE(grid->EditorVisible());
        EXPECT_EQ(editor->SelLength(), c.SelLengthAfterClick);
    }
}

}  // namespace
