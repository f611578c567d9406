// The data-aware edit driven as a user would, over a real in-memory table: typing, Escape,
// focus, the main button's shortcut, the recently-used list, errors of the field, the
// in-place mode, and its layout and painting.

#include "DBCtrlsEhTestSupport.h"

#include "../support/ReferenceImage.h"

#include "platform/rtl/Strings.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/TypeInfo.h"
#include "platform/ui/Menus.h"
#include "platform/win/Edit.h"
#include "platform/win/Gdi.h"
#include "platform/win/Paint.h"
#include "platform/win/SysMetrics.h"

#include <cmath>
#include <functional>

// ---- Shared support

ClientPixels::ClientPixels(TWinControl* c) {
    bitmap = CaptureWindow(c->Handle());
    TRect window, client;
    GetWindowRect(c->Handle(), &window);
    GetClientRect(c->Handle(), &client);
    TPoint origin{0, 0};
    ClientToScreen(c->Handle(), &origin);
    // The bitmap covers the whole window, frame included, while callers count from the client
    // area. A window at 110 whose client area starts at 112 gives an offset of 2, so At(0, 0)
    // reads bitmap pixel 2.
    dx = origin.X - window.Left;
    dy = origin.Y - window.Top;
    width = client.Width();
    height = client.Height();
    dc = CreateCompatibleDC(nullptr);
    // GetPixel needs the bitmap selected into a device context. The object it displaces is kept
    // because the destructor has to put it back.
    old = SelectObject(dc, bitmap);
}

ClientPixels::~ClientPixels() {
    // The order matters: GDI does not delete a bitmap while it is selected into a device context,
    // so the old object goes back first, then the context is deleted, then the bitmap.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

COLORREF ClientPixels::At(Integer x, Integer y) const { return GetPixel(dc, x + dx, y + dy); }

// Walks the columns from left to right and stops in each at the first matching pixel, so first is
// set once and last keeps moving. The right bound is exclusive; tests pass the editing area's
// right edge to keep the ink of the buttons out of the answer. Without a match both stay at -1.
std::pair<Integer, Integer> ClientPixels::ColumnsOf(COLORREF color, Integer right) const {
    Integer first = -1, last = -1;
    for (Integer x = 0; x < std::min(width, right); ++x)
        for (Integer y = 0; y < height; ++y)
            if (At(x, y) == color) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

std::string DBCtrlsUtf8(const String& s) { return StringToUtf8(s); }

namespace {

constexpr COLORREF kDBEditInk = RGB(0, 0, 0);
constexpr COLORREF kDBEditMarkRed = RGB(255, 0, 0);

class DBEditTest : public DataControlsTest {
protected:
    // An empty field name leaves the edit unbound, which the tests call data-independent. The form
    // owns the edit, so a test frees it itself just when it needs the place again.
    TDBEditEh* Edit(const String& field, Integer top = 10) {
        auto* edit = new TDBEditEh(form);
        edit->SetBounds(10, top, 200, 21);
        edit->SetParent(form);
        if (!field.empty()) {
            edit->SetDataSource(source);
            edit->SetDataField(field);
        }
        return edit;
    }
    void Focus(TWinControl* c) {
        c->SetFocus();
        Pump();
    }
    // Returns the start and the end in characters; equal numbers mean a caret with nothing
    // selected. For "uno" fully selected the answer is (0, 3).
    std::pair<Integer, Integer> Selection(TWinControl* c) {
        DWORD start = 0, end = 0;
        SendMessage(c->Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return {static_cast<Integer>(start), static_cast<Integer>(end)};
    }
};

TEST_F(DBEditTest, TheFirstTypedCharacterStartsEditingAndEscapeBringsTheFieldBack) {
    TDBEditEh* edit = Edit(u"NAME");
    Show();
    Focus(edit);
    EXPECT_EQ(table->State(), dsBrowse);
    // 'X' is a key code, not a character: pressed without Shift it types a small x. It replaces
    // the whole "uno", since the edit then holds nothing but that letter.
    Key('X');
    EXPECT_EQ(table->State(), dsEdit);
    EXPECT_EQ(edit->Text(), u"x");
    EXPECT_EQ(table->FieldByName(u"NAME")->AsString(), u"uno") << "nothing posted while typing";
    Key(VK_ESCAPE);
    EXPECT_EQ(edit->Text(), u"uno");
    EXPECT_EQ(Selection(edit), std::make_pair(0, 3));
    // Typing again and leaving posts the text into the field.
    Type("tres");
    // Moving the focus is what makes the edit write its text into the field; until then the field
    // keeps its old value, as checked above after the first key.
    Focus(other);
    EXPECT_EQ(table->FieldByName(u"NAME")->AsString(), u"tres");
}

TEST_F(DBEditTest, FocusedShowsTheEditTextAndUnfocusedTheDisplayText) {
    TDBEditEh* edit = Edit(u"PRICE");
    Show();
    // The field has two formats and 2.5 shows which one is in use: "0.00 'EUR'" gives 2.50 EUR,
    // while "0.##" drops the needless zero and gives 2.5.
    EXPECT_EQ(edit->Text(), u"2.50 EUR");
    Focus(edit);
    EXPECT_EQ(edit->Text(), u"2.5");
    Focus(other);
    EXPECT_EQ(edit->Text(), u"2.50 EUR");
    table->Next();
    EXPECT_EQ(edit->Text(), u"10.00 EUR") << "the edit follows the record";
}

TEST_F(DBEditTest, AltDownPressesTheMainButtonWhichDropsDown) {
    TDBEditEh* edit = Edit(u"NAME");
    int downs = 0;
    edit->SetOnButtonDown([&](TObject*, bool, bool&, bool&) { ++downs; });
    Show();
    Focus(edit);
    // Alt is held while Down is struck, then released, and the messages are pumped once at the
    // end. The handler counts the presses and leaves its reference arguments alone, so the button
    // goes on to its usual drop-down.
    Chord(VK_MENU, VK_DOWN);
    EXPECT_EQ(downs, 1);
    EXPECT_TRUE(edit->EditButtonControlList()[0].ButtonControl->AlwaysDown()) << "dropped down";
    // A shortcut of an extra button presses that button, not the main one.
    TEditButtonEh* extra = edit->EditButtons()->Add();
    int extraDowns = 0;
    extra->SetShortCut(ShortCut(VK_F4, {}));
    extra->SetOnDown([&](TObject*, bool, bool&, bool&) { ++extraDowns; });
    Key(VK_F4);
    EXPECT_EQ(extraDowns, 1);
    EXPECT_EQ(downs, 1);
}

// An edit of the program's own that makes its extra buttons, its image and its drop-down of
// recently used texts with classes of its own: each factory the edit calls is the override.
class TMarkedButtonsEh : public TEditButtonsEh {
    QV_CLASS(TMarkedButtonsEh, TEditButtonsEh)
    explicit TMarkedButtonsEh(TPersistent* Owner) : TEditButtonsEh(Owner, TVisibleEditButtonEh::StaticClass()) {}
};

class TMarkedImageEh : public TEditImageEh {
    QV_CLASS(TMarkedImageEh, TEditImageEh)
    explicit TMarkedImageEh(TCustomDBEditEh* Edit) : TEditImageEh(Edit) {}
};

class TMarkedMRUListboxEh : public TMRUListboxEh {
    QV_CLASS(TMarkedMRUListboxEh, TMRUListboxEh)
    explicit TMarkedMRUListboxEh(TComponent* AOwner) : TMRUListboxEh(AOwner) {}
};

class TMarkedEditEh : public TDBEditEh {
    QV_CLASS(TMarkedEditEh, TDBEditEh)
    explicit TMarkedEditEh(TComponent* AOwner) : TDBEditEh(AOwner) {}

protected:
    // The buttons and the image are handed over as unique pointers, so the edit that calls the
    // factory owns them. The list is a raw pointer and gets this edit as its component owner
    // instead.
    std::unique_ptr<TEditButtonsEh> CreateEditButtons() override { return std::make_unique<TMarkedButtonsEh>(this); }
    std::unique_ptr<TEditImageEh> CreateEditImage() override { return std::make_unique<TMarkedImageEh>(this); }
    TMRUListboxEh* CreateMRUListControl() override { return new TMarkedMRUListboxEh(this); }
};

TEST_F(DBEditTest, ADescendantsOwnButtonsImageAndRecentTextsListAreTheOnesMade) {
    auto* edit = new TMarkedEditEh(form);
    edit->SetBounds(10, 10, 200, 21);
    edit->SetParent(form);
    EXPECT_NE(dynamic_cast<TMarkedButtonsEh*>(edit->EditButtons()), nullptr);
    EXPECT_NE(dynamic_cast<TMarkedImageEh*>(edit->EditImage()), nullptr);
    // The made parts work as the edit's own: an extra button is laid out beside the main one.
    edit->EditButtons()->Add();
    edit->MRUList()->SetActive(true);
    // Both texts start with "ab", so typing those letters below must leave two items in the list.
    for (const char16_t* s : {u"abc", u"abd"}) edit->MRUList()->Items()->Add(s);
    Show();
    EXPECT_EQ(edit->EditButtonControlList().size(), 2u);
    Focus(edit);
    Type("ab");
    // The list control is examined after the drop-down is confirmed; the assertion ends the test
    // here if it failed, before the pointer is used.
    ASSERT_TRUE(edit->MRUList()->DroppedDown());
    EXPECT_NE(dynamic_cast<TMarkedMRUListboxEh*>(edit->MRUListControl()), nullptr);
    EXPECT_EQ(edit->MRUListControl()->Items()->Count(), 2);
}

// A main button of the program's own: an ellipsis of its own width instead of the arrow.
class TMarkedMainButtonEh : public TVisibleEditButtonEh {
    QV_CLASS(TMarkedMainButtonEh, TVisibleEditButtonEh)
    explicit TMarkedMainButtonEh(TWinControl* EditControl) : TVisibleEditButtonEh(EditControl) {
        // The style and the width are both set so that the test can recognise this button on
        // screen, not just by its class: it later looks for an ellipsis exactly 25 wide.
        SetStyle(ebsEllipsisEh);
        SetWidth(25);
    }
};

class TMarkedMainButtonEditEh : public TDBEditEh {
    QV_CLASS(TMarkedMainButtonEditEh, TDBEditEh)
    explicit TMarkedMainButtonEditEh(TComponent* AOwner) : TDBEditEh(AOwner) {}

protected:
    std::unique_ptr<TEditButtonEh> CreateEditButton() override { return std::make_unique<TMarkedMainButtonEh>(this); }
};

class TMarkedMainButtonComboEh : public TDBComboBoxEh {
    QV_CLASS(TMarkedMainButtonComboEh, TDBComboBoxEh)
    explicit TMarkedMainButtonComboEh(TComponent* AOwner) : TDBComboBoxEh(AOwner) {}

protected:
    std::unique_ptr<TEditButtonEh> CreateEditButton() override { return std::make_unique<TMarkedMainButtonEh>(this); }
};

// The main button a descendant makes is the one the edit holds, lays out and presses: the
// library's own classes must not have made theirs for good while the descendant was not yet
// whole.
TEST_F(DBEditTest, ADescendantsOwnMainButtonIsTheOneShownAndPressed) {
    struct Case {
        const char* name;
        // Both descendants are returned as their common base, so one loop body can test the edit
        // and the combo box alike.
        std::function<TCustomDBEditEh*(TComponent*)> make;
    };
    const Case cases[] = {
        {"edit", [](TComponent* Owner) -> TCustomDBEditEh* { return new TMarkedMainButtonEditEh(Owner); }},
        {"combo box", [](TComponent* Owner) -> TCustomDBEditEh* { return new TMarkedMainButtonComboEh(Owner); }},
    };
    Integer top = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCustomDBEditEh* edit = c.make(form);
        edit->SetBounds(10, top, 200, 21);
        edit->SetParent(form);
        // The edits of both passes stay on the form, so the second is placed 30 lower, at 40,
        // clear of the first one's 21 pixels of height.
        top += 30;
        int downs = 0;
        edit->SetOnButtonDown([&](TObject*, bool, bool&, bool&) { ++downs; });
        EXPECT_NE(dynamic_cast<TMarkedMainButtonEh*>(edit->EditButton()), nullptr);
        Show();
        // One entry means that the descendant's button took the place of the default one and was
        // not added beside it. The assertion also guards the indexing on the next line.
        ASSERT_EQ(edit->EditButtonControlList().size(), 1u);
        TEditButtonControlEh* shown = edit->EditButtonControlList()[0].ButtonControl;
        EXPECT_TRUE(shown->Visible());
        EXPECT_EQ(shown->Style(), ebsEllipsisEh);
        EXPECT_EQ(shown->Width(), 25);
        EXPECT_EQ(shown->Left() + shown->Width(), edit->ClientWidth()) << "at the right edge of the edit";
        // The button's shortcut (Alt+Down, kept from the visible button) presses it.
        Focus(edit);
        Chord(VK_MENU, VK_DOWN);
        EXPECT_EQ(downs, 1);
        // The handler refers to downs, a local of this pass, but the edit lives on until TearDown.
        // It is detached here so that no later press writes to a variable that is gone.
        edit->SetOnButtonDown(nullptr);
    }
}

TEST_F(DBEditTest, RecentlyUsedTextsDropWhileTypingAndBackspaceInAnEmptyEditShowsThemAll) {
    TDBEditEh* edit = Edit(String());
    edit->MRUList()->SetActive(true);
    // "xab" contains the typed letters but does not start with them. Typing "ab" must therefore
    // leave "abc" and "abd", in the order they were added, which shows that the match is on the
    // beginning of the text.
    for (const char16_t* s : {u"abc", u"xab", u"abd"}) edit->MRUList()->Items()->Add(s);
    Show();
    Focus(edit);
    Type("ab");
    ASSERT_NE(edit->MRUListControl(), nullptr);
    TMRUListboxEh* list = edit->MRUListControl();
    EXPECT_TRUE(edit->MRUList()->DroppedDown());
    EXPECT_TRUE(IsWindowVisible(list->Handle()));
    ASSERT_EQ(list->Items()->Count(), 2);
    EXPECT_EQ(list->Items()->Strings(0), u"abc");
    EXPECT_EQ(list->Items()->Strings(1), u"abd");
    // The first Backspace turns "ab" into "a" and the second empties the edit, which closes the
    // list. The third finds nothing to delete and opens it with all three texts.
    Key(VK_BACK);
    Key(VK_BACK);
    EXPECT_EQ(edit->Text(), u"");
    EXPECT_FALSE(edit->MRUList()->DroppedDown()) << "clearing the text closes the list";
    EXPECT_FALSE(IsWindowVisible(list->Handle()));
    Key(VK_BACK);
    EXPECT_TRUE(edit->MRUList()->DroppedDown());
    EXPECT_EQ(list->Items()->Count(), 3);
    // Down moves in the list, Enter takes the item.
    Key(VK_DOWN);
    Key(VK_RETURN);
    EXPECT_FALSE(edit->MRUList()->DroppedDown());
    EXPECT_EQ(edit->Text(), u"abc");
}

TEST_F(DBEditTest, TextOnAReadOnlyFieldRaisesAndShowsTheFieldsValueAgain) {
    TDBEditEh* edit = Edit(u"CODE");
    // The fixture's records leave CODE empty, which would make a restored value hard to tell from
    // a cleared one. The read-only flag is lifted just long enough to store "K1" and is set again
    // before the edit is tried.
    table->Edit();
    table->FieldByName(u"CODE")->SetReadOnly(false);
    table->FieldByName(u"CODE")->SetAsString(u"K1");
    table->Post();
    table->FieldByName(u"CODE")->SetReadOnly(true);
    Show();
    EXPECT_EQ(edit->Text(), u"K1");
    EXPECT_THROW(edit->SetText(u"zz"), Exception);
    EXPECT_EQ(edit->Text(), u"K1");
    EXPECT_EQ(table->FieldByName(u"CODE")->AsString(), u"K1");
}

TEST_F(DBEditTest, BadInputReachesTheUserAsTheFieldsErrorAndLeavesNothingHalfWritten) {
    TDBEditEh* edit = Edit(u"DUE");
    const String before = table->FieldByName(u"DUE")->DisplayText();
    Show();
    // Set from code: the field's own error, the link reset.
    try {
        // 31 cannot be a month whether the day or the month comes first, so the text fails under
        // either order. The ADD_FAILURE after it catches the case where no exception comes.
        edit->SetText(u"31/31/2020");
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message().find(u"31/31/2020"), String::npos) << DBCtrlsUtf8(e.Message());
    }
    EXPECT_EQ(edit->Text(), before);
    EXPECT_EQ(table->FieldByName(u"DUE")->DisplayText(), before);

    // Typed and left: the error is reported, the focus stays and the text is selected.
    CatchErrors();
    Focus(edit);
    Type("99");
    Focus(other);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(u"99"), String::npos) << DBCtrlsUtf8(errors[0]);
    EXPECT_EQ(GetFocus(), edit->Handle());
    // After a failed exit the wrong text stays for the user to correct, unlike the failed SetText
    // above, which put the old value back. The selection (0, 2) covers both typed digits, so the
    // next key would replace them.
    EXPECT_EQ(edit->Text(), u"99");
    EXPECT_EQ(Selection(edit), std::make_pair(0, 2));
    // Escape gives up the typed text and Cancel then takes the table out of editing; the field
    // must read as it did before the test began.
    Key(VK_ESCAPE);
    table->Cancel();
    EXPECT_EQ(table->FieldByName(u"DUE")->DisplayText(), before);
}

// A mask of five required digits: two typed digits are refused when the edit is left and
// when the record is posted; the focus and the field stay as they were until the mask is filled.
TEST_F(DBEditTest, AMaskLeftHalfFilledIsRefusedOnLeavingAndOnPosting) {
    const String refused = u"Invalid input value. Use escape key to abandon changes";
    TDBEditEh* edit = Edit(u"NAME");
    edit->SetEditMask(u"00000");
    Show();
    CatchErrors();
    Focus(edit);
    Focus(other);
    EXPECT_TRUE(errors.empty()) << "a text the user did not touch is not checked";

    Focus(edit);
    Type("12");
    // The underscores stand for mask positions still to be filled: two of the five are typed, so
    // three remain. EditText shows them, which makes it the text to check here.
    ASSERT_EQ(edit->EditText(), u"12___");
    Focus(other);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], refused);
    EXPECT_EQ(GetFocus(), edit->Handle()) << "the user stays in the edit";
    EXPECT_EQ(Selection(edit), std::make_pair(2, 2)) << "the caret waits at the first empty position";
    EXPECT_EQ(table->FieldByName(u"NAME")->AsString(), u"uno");

    try {
        // Post is called directly, so its exception arrives here and not in errors, which keeps
        // its single entry. The table must remain in dsEdit, or the digits typed next would have
        // no open record to complete.
        table->Post();
        ADD_FAILURE() << "posted";
    } catch (const EDBEditError& e) {
        EXPECT_EQ(e.Message(), refused);
    }
    EXPECT_EQ(table->State(), dsEdit);
    EXPECT_EQ(table->FieldByName(u"NAME")->AsString(), u"uno");

    // The focus never left the edit and the caret stands at position 2, so these digits carry on
    // from "12" without a new Focus() and complete "12345". The error count stays at 1 because
    // this exit is accepted.
    Type("345");
    Focus(other);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(table->FieldByName(u"NAME")->AsString(), u"12345");
}

TEST_F(DBEditTest, ARequiredFieldLeftEmptyIsMarkedAndRefusedByTheDataset) {
    TDBEditEh* edit = Edit(u"NAME");
    edit->SetHighlightRequired(true);
    Show();
    // The appended record has no NAME yet, and the fixture declared that field required; together
    // with the highlight switched on above, this makes the mark due.
    table->Append();
    Pump();
    EXPECT_TRUE(edit->RequiredMarkDue());
    {
        // A capture is a snapshot, so it lives in its own block and is released before the text
        // changes; a second one is taken afterwards. The mark is looked for in the bottom row of
        // the client area, where neighbouring pixels differ: red at 2, white at 3.
        ClientPixels pixels(edit);
        EXPECT_EQ(pixels.At(2, pixels.height - 1), kDBEditMarkRed);
        EXPECT_EQ(pixels.At(3, pixels.height - 1), RGB(255, 255, 255)) << "a dotted line";
    }
    try {
        table->Post();
        ADD_FAILURE() << "posted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Field 'NAME' must have a value");
    }
    edit->SetText(u"cuatro");
    Pump();
    EXPECT_FALSE(edit->RequiredMarkDue());
    ClientPixels pixels(edit);
    EXPECT_FALSE(pixels.Any(kDBEditMarkRed));
}

TEST_F(DBEditTest, ADataIndependentEditHoldsItsValueAndStoresTextOnlyWhenNotEmpty) {
    TDBEditEh* edit = Edit(String());
    // The property is looked up by name, as streaming does, so IsStoredProp answers what would be
    // written to a form file. It must agree with IsValueStored at each stage: empty, filled and
    // bound.
    const TPropInfo* text = GetPropInfo(edit, u"Text");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(edit->DataLink()->DataIndepended());
    EXPECT_FALSE(IsStoredProp(edit, text));
    EXPECT_FALSE(edit->IsValueStored());
    edit->SetText(u"libre");
    EXPECT_EQ(VarToStr(edit->DataLink()->DataIndependentValue), u"libre");
    EXPECT_TRUE(IsStoredProp(edit, text));
    EXPECT_TRUE(edit->IsValueStored());
    // The value goes in as a number and is shown as text, so 42 must read "42" without a field to
    // format it.
    edit->SetValue(Variant(42));
    EXPECT_EQ(edit->Text(), u"42");
    // Bound, it stores nothing of the kind: the field has the value.
    edit->SetDataSource(source);
    edit->SetDataField(u"NAME");
    EXPECT_FALSE(edit->DataLink()->DataIndepended());
    EXPECT_EQ(edit->Text(), u"uno");
    EXPECT_FALSE(IsStoredProp(edit, text));
    EXPECT_FALSE(edit->IsValueStored());
    // Unbound again: a fresh, empty value.
    edit->SetDataSource(nullptr);
    edit->SetDataField(String());
    EXPECT_TRUE(edit->DataLink()->DataIndepended());
    EXPECT_EQ(edit->Text(), u"");
}

TEST_F(DBEditTest, UnknownFieldNamesAreRefusedWithTheFieldError) {
    // Built by hand and not with Edit(), because the expected message starts with the component's
    // name, which that helper does not set, and because the exception would leave the helper
    // before it returned the edit.
    auto* edit = new TDBEditEh(form);
    edit->SetName(u"NameEdit");
    edit->SetDataSource(source);
    try {
        edit->SetDataField(u"NOPE");
        ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"NameEdit: Field 'NOPE' not found");
    }
}

// A grid-like holder of the edit in in-place mode.
class TEditHolderForTest : public TWinControl, public IInplaceEditHolderEh {
    QV_CLASS(TEditHolderForTest, TWinControl)
public:
    explicit TEditHolderForTest(TComponent* AOwner) : TWinControl(AOwner) {}
    bool CanEditorModify(TWinControl*) override { return true; }
    // The edit asks its holder where and when the mouse was last pressed, in screen coordinates.
    // The test fills both values itself to play the first click of a pair.
    void GetEditorMouseDownInfo(TPoint& Pos, Cardinal& Time) override {
        Pos = lastPress;
        Time = lastTime;
    }
    void HandleEditorMessage(TWinControl*, TMessage&) override {}
    void EditorKeyDown(TWinControl*, Word&, TShiftState) override {}
    // Records the character and leaves Key as it is; the parameter is a reference, so a holder
    // could change it here.
    void EditorKeyPress(TWinControl*, Char& Key) override { pressed += Key; }
    void EditorKeyUp(TWinControl*, Word&, TShiftState) override {}
    TPoint lastPress{};
    Cardinal lastTime = 0;
    String pressed;
};

TEST_F(DBEditTest, InPlaceASecondClickSoonAfterTheHoldersIsADoubleClick) {
    auto* holder = new TEditHolderForTest(form);
    holder->SetBounds(0, 50, 300, 100);
    holder->SetParent(form);
    TDBEditEh* edit = Edit(u"NAME");
    edit->SetParent(holder);
    auto* plain = new TWinControl(form);
    // EXPECT_THROW checks just the type of the exception, so the inner try compares the message
    // and throws it again for the macro to see.
    EXPECT_THROW(
        {
            try {
                edit->SetInplaceEditHolder(plain);
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), u"InplaceEditHolder have to support IInplaceEditHolderEh interface");
                throw;
            }
        },
        Exception);
    edit->SetInplaceEditHolder(holder);
    EXPECT_TRUE(edit->InplaceMode());
    int doubleClicks = 0;
    edit->SetOnDblClick([&](TObject*) { ++doubleClicks; });
    Show();
    // The holder must have the focus before Move is called, since the check that follows is that
    // the editor takes the keyboard over from a focused holder.
    holder->SetFocus();
    Pump();
    edit->Move(TRect{10, 10, 150, 30});
    EXPECT_TRUE(edit->Visible());
    EXPECT_EQ(GetFocus(), edit->Handle()) << "the focused holder hands the keyboard to its editor";
    const TPoint at = edit->ClientToScreen({20, 5});
    // The holder's press is set to the very point that is clicked next, with the current message
    // time. The clock moves on by 100, so a single real click in the edit counts as the second
    // half of a double click.
    holder->lastPress = at;
    holder->lastTime = static_cast<Cardinal>(GetMessageTime());
    AdvanceTestClock(100);
    Click(edit, 20, 5);
    EXPECT_EQ(doubleClicks, 1);
    // Long after the holder's press it is a plain click.
    AdvanceTestClock(2000);
    Click(edit, 20, 5);
    EXPECT_EQ(doubleClicks, 1);
    // Keys pass the holder first; an empty rectangle hides the editor.
    EXPECT_EQ(GetFocus(), edit->Handle());
    Key('Q');
    EXPECT_EQ(holder->pressed, u"q");
    edit->Move(TRect{});
    EXPECT_FALSE(edit->Visible());
}

// ---- Layout and painting

TEST_F(DBEditTest, ButtonsRunFromTheRightEdgeWithSeparatorsWhenFlat) {
    // Each pass frees its edit at the end because the next one is created at the same place on the
    // same form.
    for (bool flat : {true, false}) {
        TDBEditEh* edit = Edit(u"NAME");
        edit->SetFlat(flat);
        edit->EditButtons()->Add();
        edit->EditButtons()->Add();
        Show();
        const TEditButtonControlList& list = edit->EditButtonControlList();
        ASSERT_EQ(list.size(), 3u);
        const Integer area = edit->ClientHeight();
        const Integer w = flat ? FlatButtonWidth() : GetSystemMetrics(SM_CXVSCROLL);
        // The button is cut to a calculated height only if one and a half times its width is less
        // than the room available. With a width of 17, 25.5 rounds to 26; in an area 17 high that
        // does not fit, so the button fills the area.
        const Integer h = std::lround(w * 1.5) < area ? CalcEditButtonHeight(w, flat) : area;
        const Integer line = flat ? 1 : 0;
        // Index 2 is the rightmost button, so the walk goes backwards and right moves left past a
        // button and then its line. In a flat edit with a client width of 196 and buttons 11 wide,
        // button 2 starts at 185 and its line at 184, where the next button ends. Three such pairs
        // take 36, so the editing area ends at 160.
        Integer right = edit->ClientWidth();
        for (std::size_t n : {2u, 1u, 0u}) {
            SCOPED_TRACE(testing::Message() << "flat " << flat << " button " << n);
            TControl* button = list[n].ButtonControl;
            EXPECT_EQ(button->Left() + button->Width(), right);
            EXPECT_EQ(button->Width(), w);
            EXPECT_EQ(button->Height(), h);
            right -= w;
            EXPECT_EQ(list[n].EditButtonLine->Visible(), flat);
            EXPECT_EQ(list[n].EditButtonLine->Width(), line);
            EXPECT_EQ(list[n].EditButtonLine->Left() + line, right);
            right -= line;
        }
        EXPECT_EQ(edit->ButtonWidth(), 3 * (w + line));
        TRect editing = edit->GetEditingRect();
        EXPECT_EQ(editing.Right, edit->ClientWidth() - edit->ButtonWidth());
        edit->Free();
    }
}

TEST_F(DBEditTest, AutoHeightFollowsTheFontOrATallerImage) {
    HDC dc = GetDC(nullptr);
    // Measures the font on a screen device context and puts the previous font back before
    // returning, so the edit's font is not left selected when the test changes it.
    auto fontHeight = [&](TFont* f) {
        HGDIOBJ old = SelectObject(dc, f->Handle());
        TEXTMETRIC tm{};
        GetTextMetrics(dc, &tm);
        SelectObject(dc, old);
        return static_cast<Integer>(tm.tmHeight);
    };
    TDBEditEh* edit = Edit(u"NAME");
    const Integer border = GetSystemMetrics(SM_CYBORDER);
    // The text height gets eight border widths in the normal style and six when flat: a font 15
    // high with a border of 1 gives 23 and then 21.
    EXPECT_EQ(edit->Height(), fontHeight(edit->Font()) + 8 * border);
    edit->SetFlat(true);
    EXPECT_EQ(edit->Height(), fontHeight(edit->Font()) + 6 * border);
    edit->Font()->SetSize(20);
    EXPECT_EQ(edit->Height(), fontHeight(edit->Font()) + 6 * border);
    edit->Font()->SetSize(8);
    auto* images = new TImageList(form);
    images->SetHeight(40);
    edit->EditImage()->SetImages(images);
    // The font size is changed after each change to the image, so the height is checked once a
    // font change has followed. The image's 40 exceeds the text height here and gives 40 plus the
    // six borders; with UseImageHeight off, the font decides again.
    edit->Font()->SetSize(9);
    EXPECT_EQ(edit->Height(), 40 + 6 * border);
    edit->EditImage()->SetUseImageHeight(false);
    edit->Font()->SetSize(8);
    EXPECT_EQ(edit->Height(), fontHeight(edit->Font()) + 6 * border);
    ReleaseDC(nullptr, dc);
}

TEST_F(DBEditTest, RightAlignedTextIsPaintedRightWhenUnfocusedAndLeftWhileFocused) {
    TDBEditEh* edit = Edit(u"QTY");
    EXPECT_EQ(edit->Alignment(), taRightJustify);
    Show();
    // The ink search stops at this edge, because the button's arrow further right could be black
    // too. The single digit 7 of the first record is narrow enough to lie wholly in one half of
    // the area.
    const Integer textRight = edit->GetEditingRect().Right;
    {
        ClientPixels pixels(edit);
        auto [first, last] = pixels.ColumnsOf(kDBEditInk, textRight);
        ASSERT_GE(first, 0);
        EXPECT_GT(first, textRight / 2) << "right-aligned while unfocused";
        EXPECT_GT(last, textRight - 10);
    }
    Focus(edit);
    {
        ClientPixels pixels(edit);
        auto [first, last] = pixels.ColumnsOf(kDBEditInk, textRight);
        ASSERT_GE(first, 0);
        EXPECT_LT(last, textRight / 2) << "the window's own left-aligned text while focused";
    }
    // Word wrap lets the window align it itself.
    edit->SetWordWrap(true);
    EXPECT_TRUE(GetWindowLong(edit->Handle(), GWL_STYLE) & ES_RIGHT);
    Pump();
    ClientPixels pixels(edit);
    EXPECT_GT(pixels.ColumnsOf(kDBEditInk, textRight).first, textRight / 2);
}

TEST_F(DBEditTest, APasswordEditIsSingleLineAndPaintsMaskCharacters) {
    TDBEditEh* edit = Edit(String());
    edit->SetText(u"secret");
    EXPECT_TRUE(GetWindowLong(edit->Handle(), GWL_STYLE) & ES_MULTILINE);
    // Windows supports password characters in single-line edit controls, so setting one must take
    // ES_MULTILINE away. Right alignment is asked for afterwards to check that it does not bring
    // the style back.
    edit->SetPasswordChar(u'*');
    edit->SetAlignment(taRightJustify);
    EXPECT_FALSE(GetWindowLong(edit->Handle(), GWL_STYLE) & ES_MULTILINE);
    Show();
    // The lambda is called at once, so its capture is released before the password character is
    // removed. It keeps the distance between the first and last inked columns, which differs
    // between six asterisks and "secret".
    const Integer painted = [&] {
        ClientPixels pixels(edit);
        auto [first, last] = pixels.ColumnsOf(kDBEditInk);
        return last - first;
    }();
    edit->SetPasswordChar(0);
    Pump();
    ClientPixels pixels(edit);
    auto [first, last] = pixels.ColumnsOf(kDBEditInk);
    EXPECT_NE(last - first, painted) << "the masked text is not the text";
}

TEST_F(DBEditTest, ATextThatDoesNotFitShowsItWholeInATooltip) {
    TDBEditEh* edit = Edit(String());
    edit->SetTooltips(true);
    Show();
    // Sends the message with which the application asks a control about its hint. The result works
    // in reverse: 0 lets the hint appear and any other value refuses it.
    auto ask = [&](THintInfo& info) { return edit->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)); };
    edit->SetText(u"corto");
    THintInfo info;
    info.HintControl = edit;
    EXPECT_NE(ask(info), 0) << "fits, and ShowHint is off";
    const String longText = u"un texto mucho mas largo de lo que cabe en el control";
    edit->SetText(longText);
    THintInfo longInfo;
    longInfo.HintControl = edit;
    EXPECT_EQ(ask(longInfo), 0);
    EXPECT_EQ(longInfo.HintStr, longText);
    EXPECT_EQ(longInfo.HintWindowClass, TToolTipsWindow::StaticClass());
    // The tooltip is placed at the lower left corner of the edit. Left and Top are relative to the
    // form, so it is the form that converts them to screen coordinates.
    EXPECT_EQ(longInfo.HintPos, form->ClientToScreen({edit->Left(), edit->Top() + edit->Height()}));
    EXPECT_TRUE(edit->TControl::ShowHint());
}

TEST_F(DBEditTest, FlatEditWithImageAndTwoButtonsMatchesItsReference) {
    auto* images = new TImageList(form);
    images->SetWidth(16);
    images->SetHeight(16);
    TBitmap glyph;
    // Two plain colours make any shift or scaling visible in the comparison: a green square of 16
    // by 16 with a yellow one of 8 by 8 in its middle, from 4 to 12.
    glyph.SetWidth(16);
    glyph.SetHeight(16);
    glyph.Canvas()->Brush()->SetColor(clGreen);
    glyph.Canvas()->FillRect(TRect{0, 0, 16, 16});
    glyph.Canvas()->Brush()->SetColor(clYellow);
    glyph.Canvas()->FillRect(TRect{4, 4, 12, 12});
    images->Add(&glyph, nullptr);
    TDBEditEh* edit = Edit(u"NAME");
    edit->SetFlat(true);
    edit->EditImage()->SetImages(images);
    edit->EditImage()->SetVisible(true);
    edit->SetOnGetImageIndex([](TObject*, Integer& index) { index = 0; });
    edit->EditButtons()->Add()->SetStyle(ebsEllipsisEh);
    Show();
    // The index comes from the handler, so it is asked for again explicitly before the picture is
    // taken. The handler answers 0, the one image in the list.
    edit->UpdateImageIndex();
    Pump();
    // The image is 16 wide and takes 20 in the edit, so the text must start at 20, leaving four
    // pixels beyond the picture itself.
    EXPECT_EQ(edit->ImageWidth(), 20);
    EXPECT_EQ(edit->GetEditingRect().Left, 20);
    HBITMAP shot = CaptureWindow(edit->Handle());
    EXPECT_TRUE(MatchesReference(shot, "grid/references/dbedit-flat.png"));
    DeleteObject(shot);
}

}  // namespace

namespace {

TEST_F(DBEditTest, AFlatBorderIsSunkenWhileFocusedOrHoveredAndPlainOtherwise) {
    TDBEditEh* edit = Edit(u"NAME");
    edit->SetFlat(true);
    TDBEditEh* plain = Edit(u"QTY", 40);
    Show();
    // Reads the whole window's bitmap directly, because the border lies in the frame that
    // ClientPixels skips. The pixels (0, 0) and (1, 1) belong to the outer and inner rings, and
    // only the outer one is expected to change colour.
    auto corner = [&] {
        HBITMAP shot = CaptureWindow(edit->Handle());
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, shot);
        const COLORREF outer = GetPixel(dc, 0, 0);
        const COLORREF inner = GetPixel(dc, 1, 1);
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(shot);
        return std::make_pair(outer, inner);
    };
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    EXPECT_FALSE(edit->BorderActive());
    EXPECT_EQ(corner(), std::make_pair(face, face));
    Focus(edit);
    EXPECT_TRUE(edit->BorderActive());
    EXPECT_EQ(corner(), std::make_pair(GetSysColor(COLOR_BTNSHADOW), face));
    EXPECT_TRUE(edit->EditButtonControlList()[0].ButtonControl->Active());
    // The second edit is there to take the focus away; the pointer is not over the first one
    // either, so both reasons for an active border are gone.
    Focus(plain);
    EXPECT_FALSE(edit->BorderActive());
    EXPECT_EQ(corner(), std::make_pair(face, face));
    // The pointer over the edit activates it as well; AlwaysShowBorder keeps it so.
    InjectMouseMove(edit->ClientToScreen({5, 5}));
    Pump();
    EXPECT_TRUE(edit->BorderActive());
    // This point is bare form: both edits end at 210 across and 61 down, and the plain edit of the
    // fixture starts at 250 down.
    InjectMouseMove(form->ClientToScreen({300, 200}));
    Pump();
    EXPECT_FALSE(edit->BorderActive());
    edit->SetAlwaysShowBorder(true);
    EXPECT_TRUE(edit->BorderActive());
}

}  // namespace

namespace {

TEST_F(DBEditTest, ALinkOverSeveralFieldsSetsThemAllOrClearsThemAll) {
    // The link is a local without an owner, so it is destroyed at the end of the test, before
    // TearDown frees the source it is attached to.
    TFieldDataLinkEh link;
    link.SetMultiFields(true);
    link.SetDataSource(source);
    link.SetFieldName(u"NAME;QTY");
    ASSERT_EQ(link.FieldsCount(), 2);
    EXPECT_EQ(link.Field(), table->FieldByName(u"NAME"));
    table->Edit();
    // The array holds one value per field, in the order of the names: "seis" goes to NAME and 6 to
    // QTY. A single Null, not an array, clears both.
    link.SetValue(VarArrayOf({Variant(String(u"seis")), Variant(6)}));
    EXPECT_EQ(table->FieldByName(u"NAME")->AsString(), u"seis");
    EXPECT_EQ(table->FieldByName(u"QTY")->AsInteger(), 6);
    link.SetValue(Null());
    EXPECT_TRUE(table->FieldByName(u"NAME")->IsNull());
    EXPECT_TRUE(table->FieldByName(u"QTY")->IsNull());
    // NAME is required and is now null, so the record could not be posted; cancelling drops the
    // changes before the next check.
    table->Cancel();
    // NAME exists and NOPE does not. The list must end up empty, not holding the one field that
    // was found.
    EXPECT_THROW(link.SetFieldName(u"NAME;NOPE"), EDatabaseError);
    EXPECT_EQ(link.FieldsCount(), 0);
}

TEST_F(DBEditTest, FocusingAFieldFocusesItsEditAndTheEditAnswersForItsLink) {
    TDBEditEh* edit = Edit(u"QTY");
    Show();
    table->FieldByName(u"QTY")->FocusControl();
    Pump();
    EXPECT_EQ(GetFocus(), edit->Handle());
    // A message result is a plain integer, so the edit returns the address of its link and the
    // test casts it back to compare it.
    EXPECT_EQ(reinterpret_cast<TFieldDataLinkEh*>(edit->Perform(CM_GETDATALINK, 0, 0)), edit->DataLink());
}

}  // namespace

namespace {

// Property names are stored in UTF-16.
std::string Utf16Name(const char* name) {
    std::string out;
    // Appends a zero byte after each character, which is UTF-16 in little-endian order for ASCII:
    // "Text" becomes eight bytes. The two-character string is built from a list because a lone
    // '\0' in a literal would end it.
    for (const char* c = name; *c; ++c) out += std::string{*c, '\0'};
    return out;
}

std::string StoredDBEdit(TComponent* c) {
    TBytesStream s;
    WriteComponentToStream(s, c);
    TBytes b = s.Bytes();
    // The stream's buffer can be longer than what was written, so it is cut at Size(). A
    // std::string can hold the zero bytes among the data and offers find() for the searches below.
    return std::string(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(s.Size()));
}

TEST_F(DBEditTest, ADataIndependentEditStreamsTextAndValueOnlyWhenNotEmpty) {
    TDBEditEh* edit = Edit(String());
    edit->SetName(u"Libre");
    std::string bytes = StoredDBEdit(edit);
    EXPECT_EQ(bytes.find(Utf16Name("Text")), std::string::npos);
    EXPECT_EQ(bytes.find(Utf16Name("Value")), std::string::npos);
    edit->SetValue(Variant(42));
    bytes = StoredDBEdit(edit);
    EXPECT_NE(bytes.find(Utf16Name("Text")), std::string::npos);
    EXPECT_NE(bytes.find(Utf16Name("Value")), std::string::npos);
    // The copy has no owner, so the unique pointer frees it.
    auto copy = std::make_unique<TDBEditEh>(nullptr);
    TBytes raw(bytes.begin(), bytes.end());
    TBytesStream in(raw);
    ReadComponentFromStream(in, copy.get());
    EXPECT_EQ(copy->Text(), u"42");
    // The value went in as the number 42 but is compared with the string "42": once read back, it
    // must match the text form that the edit shows.
    EXPECT_TRUE(VarSameValue(copy->Value(), Variant(String(u"42"))));
    // Bound, the field holds the value and nothing of it is stored.
    edit->SetDataSource(source);
    edit->SetDataField(u"NAME");
    bytes = StoredDBEdit(edit);
    EXPECT_EQ(bytes.find(Utf16Name("Value")), std::string::npos);
}

}  // namespace
