// The data-aware combo box over a real in-memory table: texts mapped to key values, stepping
// through items, completion of typed text, the drop-down list's width and size, and the keys
// and wheel that change the value.

#include "DBCtrlsEhTestSupport.h"

#include "platform/rtl/Strings.h"
#include "platform/win/Edit.h"
#include "platform/win/Gdi.h"
#include "platform/win/Text.h"

namespace {

// Fixture for the combo tests. The form, table, data source and the `other` control that takes the
// focus away come from the base class; the helpers here add only what a combo needs.
class DBComboTest : public DataControlsTest {
protected:
    // Items and keys pair up by position, so the first key belongs to the first text. Without keys
    // the combo works on plain text. The form owns the combo, so a test need not free it.
    TDBComboBoxEh* Combo(const String& field, std::initializer_list<const char16_t*> items,
                         std::initializer_list<const char16_t*> keys = {}) {
        auto* combo = new TDBComboBoxEh(form);
        combo->SetBounds(10, 10, 150, 21);
        combo->SetParent(form);
        for (const char16_t* s : items) combo->Items()->Add(s);
        for (const char16_t* s : keys) combo->KeyItems()->Add(s);
        // An empty field name leaves the combo unbound, holding its own text and index.
        if (!field.empty()) {
            combo->SetDataSource(source);
            combo->SetDataField(field);
        }
        return combo;
    }
    // Tests also move the focus to `other` with this, because leaving the combo is what brings its
    // pending text or key into the field.
    void Focus(TWinControl* c) {
        c->SetFocus();
        Pump();
    }
    // The record must be in edit state before the field accepts a value, and Post ends that state
    // so the next call starts afresh.
    void SetQty(const Variant& value) {
        table->Edit();
        table->FieldByName(u"QTY")->SetValue(value);
        table->Post();
    }
    // The pair is the first selected position and the one after the last: (1, 3) in "Abc" means
    // "bc" is selected.
    std::pair<Integer, Integer> Selection(TWinControl* c) {
        DWORD start = 0, end = 0;
        SendMessage(c->Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return {static_cast<Integer>(start), static_cast<Integer>(end)};
    }
};

TEST_F(DBComboTest, KeysShowTheirTextsAndKeysWithoutAUsableTextShowNothing) {
    TDBComboBoxEh* combo = Combo(u"QTY", {u"siete", u"doce"}, {u"7", u"12", u"99"});
    EXPECT_TRUE(combo->KeyBased());
    struct Case {
        Variant qty;
        const char16_t* text;
        Integer index;
    };
    const Case cases[] = {
        {Variant(7), u"siete", 0},
        {Variant(12), u"doce", 1},
        {Variant(99), u"", -1},  // a key beyond the texts
        {Variant(5), u"", -1},   // a key not listed
        {Null(), u"", -1},
    };
    // All cases write to the same record, so each also proves that the previous text is gone: 99
    // comes right after 12 and must not leave "doce" showing.
    for (const Case& c : cases) {
        SetQty(c.qty);
        EXPECT_EQ(combo->Text(), c.text) << DBCtrlsUtf8(VarToStrDef(c.qty, u"null"));
        EXPECT_EQ(combo->ItemIndex(), c.index);
    }
    // Choosing an item writes its key.
    combo->SetItemIndex(1);
    table->Post();
    // The last case left QTY null, so 12 can only come from the key of item 1.
    EXPECT_EQ(table->FieldByName(u"QTY")->AsInteger(), 12);
    EXPECT_TRUE(VarSameValue(combo->Value(), Variant(String(u"12"))));
    // Text that names no item is ignored; an item's text (any case) chooses it.
    combo->SetText(u"ocho");
    EXPECT_EQ(combo->Text(), u"doce");
    combo->SetText(u"SIETE");
    table->Post();
    // "SIETE" matches item 0, whose key is 7.
    EXPECT_EQ(table->FieldByName(u"QTY")->AsInteger(), 7);
}

TEST_F(DBComboTest, SelectNextValueStepsAndStopsAtTheEnds) {
    TDBComboBoxEh* combo = Combo(String(), {u"a", u"b", u"c"});
    struct Case {
        Integer from;
        bool prior;
        Integer to;
    };
    // With nothing chosen (-1), stepping back lands on the last item, 2, and stepping forward on
    // the first, 0. At either end the index stays put instead of wrapping round.
    const Case cases[] = {{-1, true, 2}, {0, true, 0}, {2, true, 1}, {-1, false, 0}, {1, false, 2}, {2, false, 2}};
    for (const Case& c : cases) {
        combo->SetItemIndex(c.from);
        combo->SelectNextValue(c.prior);
        EXPECT_EQ(combo->ItemIndex(), c.to) << c.from << (c.prior ? " prior" : " next");
        EXPECT_EQ(combo->Text(), c.to >= 0 ? combo->Items()->Strings(c.to) : String());
    }
}

TEST_F(DBComboTest, TypingCompletesTheFirstItemWithTheTypedPrefix) {
    for (bool bound : {false, true}) {
        SCOPED_TRACE(bound ? "bound" : "data-independent");
        TDBComboBoxEh* combo = Combo(bound ? String(u"NAME") : String(), {u"Abc", u"abd"});
        Show();
        Focus(combo);
        // The bound combo starts with the record's NAME, so that text is cleared before the typing
        // begins.
        Key(VK_BACK);
        Key('A');
        EXPECT_EQ(combo->Text(), u"Abc");
        // One letter was typed and "bc" was filled in. The filled part stays selected so that the
        // next key replaces it.
        EXPECT_EQ(Selection(combo), std::make_pair(1, 3));
        Key('B');
        EXPECT_EQ(combo->Text(), u"Abc");
        // The typed prefix "ab" fits both items, ignoring case; the first in list order wins, so
        // "abd" is not offered.
        EXPECT_EQ(Selection(combo), std::make_pair(2, 3)) << "the last letter selected";
        EXPECT_EQ(combo->ItemIndex(), 0);
        // A letter that leaves the items behind keeps what was typed.
        Key('X');
        // The X replaces the selected "c" after "Ab", whose capital came from the completed item.
        EXPECT_EQ(combo->Text(), u"Abx");
        EXPECT_EQ(combo->ItemIndex(), -1);
        Focus(other);
        if (bound) {
            EXPECT_EQ(table->FieldByName(u"NAME")->AsString(), u"Abx");
        }
        // The next pass puts its combo at the same place on the same form, so this one has to go
        // first.
        combo->Free();
    }
}

TEST_F(DBComboTest, KeyBasedTypingSearchesTheTextsAndBackspaceWidensTheSearch) {
    TDBComboBoxEh* combo = Combo(u"QTY", {u"siete", u"doce", u"dieciocho"}, {u"7", u"12", u"18"});
    Show();
    Focus(combo);
    Key('D');
    // Both "doce" and "dieciocho" begin with D; the earlier item is taken.
    EXPECT_EQ(combo->Text(), u"doce");
    Key('I');
    EXPECT_EQ(combo->Text(), u"dieciocho");
    EXPECT_EQ(Selection(combo), std::make_pair(2, 9));
    Key('Z');
    EXPECT_EQ(combo->Text(), u"dieciocho") << "no text begins so: the item stays";
    Key(VK_BACK);
    // Backspace shortens the search from "di" to "d" but does not search again: the selection
    // still ends at 9, the length of "dieciocho", where "doce" would end at 4.
    EXPECT_EQ(Selection(combo), std::make_pair(1, 9));
    Focus(other);
    EXPECT_EQ(table->FieldByName(u"QTY")->AsInteger(), 18);
}

TEST_F(DBComboTest, TheWidestItemSetsTheListWidthButNeverBelowTheEditor) {
    TDBComboBoxEh* combo = Combo(String(), {u"a", u"b"});
    // A width of -1 asks for a list sized to its widest item.
    combo->DropDownBox()->SetWidth(-1);
    Show();
    combo->DropDown();
    ASSERT_TRUE(combo->ListVisible());
    EXPECT_EQ(combo->PopupListbox()->Width(), combo->Width());
    combo->CloseUp(false);
    const String wide = u"un elemento bastante mas ancho que el propio editor";
    // Added after the first opening, so the second DropDown has to measure the items again.
    combo->Items()->Add(wide);
    combo->DropDown();
    HDC dc = GetDC(nullptr);
    // The text must be measured in the combo's own font, as a fresh screen DC has another one
    // selected. The old font goes back before the DC is released.
    HGDIOBJ old = SelectObject(dc, combo->Font()->Handle());
    SIZE size{};
    GetTextExtentPoint32(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // The client width is compared because the list's borders are not part of the measured text.
    EXPECT_EQ(combo->PopupListbox()->ClientWidth(), size.cx + 5);
    EXPECT_GT(combo->PopupListbox()->Width(), combo->Width());
    EXPECT_EQ(combo->PopupListbox()->RowCount(), 3) << "fewer items than rows";
}

TEST_F(DBComboTest, AListResizedByTheUserReopensAtItsNewSize) {
    TDBComboBoxEh* combo = Combo(String(), {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"10"});
    combo->DropDownBox()->SetSizable(true);
    Show();
    combo->DropDown();
    TPopupListboxEh* list = combo->PopupListbox();
    // Ten items, but the list shows seven rows until told otherwise.
    EXPECT_EQ(list->RowCount(), 7);
    EXPECT_TRUE(list->SizeGrip()->Visible());
    // What the size grip does when dragged.
    list->SetSizeGripResized(true);
    // Makes the list two items shorter. The resulting row count is read back from the list and not
    // assumed.
    list->SetBounds(list->Left(), list->Top(), 260, list->Height() - 2 * list->ItemHeight());
    const Integer rows = list->RowCount();
    combo->CloseUp(false);
    // Closing copies the dragged size into DropDownBox, which the next opening reads.
    EXPECT_EQ(combo->DropDownBox()->Width(), 260);
    EXPECT_EQ(combo->DropDownBox()->Rows(), rows);
    combo->DropDown();
    EXPECT_EQ(list->Width(), 260);
    EXPECT_EQ(list->RowCount(), rows);
    // Unresized, the next close keeps the settings.
    combo->CloseUp(false);
    EXPECT_EQ(combo->DropDownBox()->Width(), 260);
}

TEST_F(DBComboTest, DeleteClearsAKeyUnlessTheFieldIsRequired) {
    TDBComboBoxEh* qty = Combo(u"QTY", {u"siete", u"doce"}, {u"7", u"12"});
    // Built by hand because Combo() places every combo at the same spot; this one sits below it.
    auto* name = new TDBComboBoxEh(form);
    name->SetBounds(10, 40, 150, 21);
    name->SetParent(form);
    name->Items()->Add(u"Uno");
    name->KeyItems()->Add(u"uno");
    name->SetDataSource(source);
    name->SetDataField(u"NAME");
    Show();
    EXPECT_EQ(name->Text(), u"Uno");
    Focus(name);
    Key(VK_DELETE);
    EXPECT_EQ(name->Text(), u"Uno") << "NAME is required";
    Focus(qty);
    Key(VK_DELETE);
    EXPECT_EQ(qty->Text(), u"");
    // Delete removes the whole key, not one letter, and the value is null even before the focus
    // leaves.
    EXPECT_TRUE(VarIsNull(qty->Value()));
    Focus(other);
    EXPECT_TRUE(table->FieldByName(u"QTY")->IsNull());
}

TEST_F(DBComboTest, TheWheelAndArrowsStepItemsAndTheListTakesArrowsWhileOpen) {
    TDBComboBoxEh* combo = Combo(u"QTY", {u"siete", u"doce", u"trece"}, {u"7", u"12", u"13"});
    Show();
    Focus(combo);
    const TPoint over = combo->ClientToScreen({20, 5});
    InjectMouseMove(over);
    // A wheel turn of -120 is one notch towards the user and steps to the next item; +120 steps
    // back.
    InjectMouseWheel(-120, over);
    Pump();
    EXPECT_EQ(combo->Text(), u"doce");
    InjectMouseWheel(120, over);
    Pump();
    EXPECT_EQ(combo->Text(), u"siete");
    Key(VK_DOWN);
    EXPECT_EQ(combo->Text(), u"doce");
    // Alt+Down opens the list, where Down alone would step the value.
    Chord(VK_MENU, VK_DOWN);
    ASSERT_TRUE(combo->ListVisible());
    EXPECT_EQ(combo->PopupListbox()->ItemIndex(), 1);
    Key(VK_DOWN);
    EXPECT_EQ(combo->PopupListbox()->ItemIndex(), 2);
    EXPECT_EQ(combo->Text(), u"doce") << "moving in the list chooses nothing yet";
    // Return takes the list's item 2, "trece", whose key 13 reaches the field once the focus
    // leaves.
    Key(VK_RETURN);
    EXPECT_FALSE(combo->ListVisible());
    EXPECT_EQ(combo->Text(), u"trece");
    Focus(other);
    EXPECT_EQ(table->FieldByName(u"QTY")->AsInteger(), 13);
}

}  // namespace

namespace {

TEST_F(DBComboTest, TheMouseOpensClosesAndChoosesFromTheList) {
    TDBComboBoxEh* combo = Combo(u"QTY", {u"siete", u"doce", u"trece"}, {u"7", u"12", u"13"});
    Show();
    TControl* button = combo->EditButtonControlList()[0].ButtonControl;
    Click(button, button->Width() / 2, button->Height() / 2);
    EXPECT_TRUE(combo->ListVisible());
    Click(button, button->Width() / 2, button->Height() / 2);
    EXPECT_FALSE(combo->ListVisible()) << "a second click on the button closes";
    // Key-based, a press on the text opens the list; a click in the list chooses.
    Click(combo, 10, 5);
    ASSERT_TRUE(combo->ListVisible());
    TPopupListboxEh* list = combo->PopupListbox();
    // Aims at the middle of the third row: with rows 16 pixels high, y is 32 + 8 = 40.
    Click(list, 10, list->ItemHeight() * 2 + list->ItemHeight() / 2);
    EXPECT_FALSE(combo->ListVisible());
    EXPECT_EQ(combo->Text(), u"trece");
    EXPECT_TRUE(VarSameValue(combo->Value(), Variant(String(u"13"))));
}

}  // namespace

namespace {

TEST_F(DBComboTest, SpinHalvesStepAutoDropOpensAndTextNotInTheListIsReported) {
    TDBComboBoxEh* combo = Combo(u"NAME", {u"uno", u"dos", u"tres"});
    std::vector<String> notInList;
    // The handler only records the text and leaves the bool argument as it came, so the default
    // handling goes on.
    combo->SetOnNotInList([&](TObject*, const String& text, bool&) { notInList.push_back(text); });
    combo->EditButton()->SetStyle(ebsUpDownEh);
    Show();
    EXPECT_EQ(combo->ItemIndex(), 0);
    TControl* spin = combo->EditButtonControlList()[0].ButtonControl;
    // Two pixels from the bottom hits the lower half, which steps forward; two from the top hits
    // the upper half, which steps back.
    Click(spin, spin->Width() / 2, spin->Height() - 2);
    EXPECT_EQ(combo->Text(), u"dos");
    Click(spin, spin->Width() / 2, 2);
    EXPECT_EQ(combo->Text(), u"uno");
    EXPECT_FALSE(combo->ListVisible()) << "a spin button never drops the list";
    combo->DropDownBox()->SetAutoDrop(true);
    Key('Z');
    EXPECT_TRUE(combo->ListVisible());
    Key(VK_ESCAPE);
    EXPECT_FALSE(combo->ListVisible());
    // Escape closes the list but keeps the typed text.
    EXPECT_EQ(combo->Text(), u"z");
    other->SetFocus();
    Pump();
    // Reported once, although the text was also typed with the list open; it still goes into the
    // field, since this combo has no keys.
    EXPECT_EQ(notInList, std::vector<String>{u"z"});
    EXPECT_EQ(table->FieldByName(u"NAME")->AsString(), u"z");
}

}  // namespace
