// TComboBox over the system combo box: items through the window and across a new one,
// events from the box's notifications, key events and completion of typed text in the edit,
// type-ahead of the list style on the tick clock, and owner drawing on the control's canvas.

#include "platform/rtl/Strings.h"
#include "platform/rtl/Threads.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/Timers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Fixture with a shown form that holds a combo box and a second edit for the focus to move to. The
// handlers append to one list, so a test can compare both which events came and in what order.
// Time comes from a test clock and from the ticks member, never from the machine.
class ComboBoxControl : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWindowSystem();
        UseTestClock(1000);
        // The source reads the member on each call, so a test moves time by adding to ticks. The
        // lambda holds this fixture, which is why TearDown takes the source away again.
        SetTickCountSource([this] { return ticks; });
        form = new TForm(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(100, 100, 400, 300);
        form->Show();
        combo = new TComboBox(form);
        combo->SetBounds(10, 10, 150, 21);
        combo->SetParent(form);
        other = new TEdit(form);
        other->SetBounds(200, 10, 80, 21);
        other->SetParent(form);
        // The index and the text are read inside the handlers, so the recorded entries also show
        // that the box already had its new state when the event came.
        combo->SetOnClick([this](TObject*) { events.push_back("click " + std::to_string(combo->ItemIndex())); });
        combo->SetOnChange([this](TObject*) { events.push_back("change " + StringToUtf8(combo->Text())); });
        combo->SetOnDropDown([this](TObject*) { events.push_back("dropdown"); });
        combo->SetOnCloseUp([this](TObject*) { events.push_back("closeup"); });
    }
    void TearDown() override {
        // The form owns both controls and frees them with it. The window count is taken before the
        // reset, so it tells what the form itself left behind.
        form->Free();
        EXPECT_EQ(WindowCount(), 0u);
        ResetWindowSystem();
        SetTickCountSource(nullptr);
        UseSystemClock();
    }
    void Pump() { Application->ProcessMessages(); }
    void AddMonths() {
        for (auto* t : {u"Enero", u"Febrero", u"Marzo", u"Abril", u"Mayo", u"Junio"}) combo->Items()->Add(t);
    }
    void Key(WORD vk) {
        InjectKeyStroke(vk);
        Pump();
    }
    void Type(const char* text, UInt64 pauseMs = 10) {
        for (; *text; ++text) {
            // Time moves before the key goes in, so pauseMs is the gap between this key and the
            // one before it.
            ticks += pauseMs;
            char c = *text;
            // Virtual key codes of letters are the capital ASCII codes: 'a' is 97, and 97 - 32 =
            // 65 is the A key. Without Shift the key still types a small letter.
            InjectKeyStroke(static_cast<WORD>(c >= 'a' && c <= 'z' ? c - 32 : c));
            Pump();
        }
    }
    // Reading also empties the list, so each expectation covers just the events since the last
    // call.
    std::string Events() {
        std::string all;
        for (auto& e : events) all += (all.empty() ? "" : ",") + e;
        events.clear();
        return all;
    }
    String Items() {
        String all;
        for (Integer i = 0; i < combo->Items()->Count(); ++i) all += (i ? u"," : u"") + combo->Items()->Get(i);
        return all;
    }

    TForm* form = nullptr;
    TComboBox* combo = nullptr;
    TEdit* other = nullptr;
    std::vector<std::string> events;
    UInt64 ticks = 50000;
};

TEST_F(ComboBoxControl, ItemsAndTextSurviveANewWindow) {
    TObject tag;
    combo->Items()->Add(u"pera");
    combo->Items()->AddObject(u"kiwi", &tag);
    combo->Items()->Add(u"uva");
    combo->SetText(u"kiwi");
    EXPECT_EQ(combo->ItemIndex(), 1);  // the text names an item
    EXPECT_EQ(combo->Items()->IndexOf(u"UVA"), 2);
    EXPECT_THROW(combo->Items()->Get(3), EListError);
    EXPECT_THROW(combo->Items()->Objects(-1), EListError);
    // Sorting is a creation style of the system box, so the control has to build a new window; the
    // old handle is kept to prove that it did.
    HWND before = combo->Handle();
    combo->SetSorted(true);
    EXPECT_NE(combo->Handle(), before);
    EXPECT_EQ(Items(), u"kiwi,pera,uva");
    // The object travels with its string: "kiwi" moves from index 1 to 0 and still carries the
    // tag.
    EXPECT_EQ(combo->Items()->Objects(0), &tag);
    EXPECT_EQ(combo->Text(), u"kiwi");
    // The list style shows only items: its text is the selected one's.
    combo->SetStyle(csDropDownList);
    // The text was "kiwi", which sorting put at index 0, so the change of style keeps it as the
    // selection.
    EXPECT_EQ(combo->ItemIndex(), 0);
    EXPECT_EQ(combo->EditHandle(), nullptr);
    combo->SetItemIndex(2);
    EXPECT_EQ(combo->Text(), u"uva");
    combo->SetText(u"fresa");  // no such item: nothing changes
    EXPECT_EQ(combo->Text(), u"uva");
    // Code raises no events.
    EXPECT_EQ(Events(), "");
    combo->Clear();
    EXPECT_EQ(combo->Items()->Count(), 0);
    EXPECT_EQ(combo->ItemIndex(), -1);
}

TEST_F(ComboBoxControl, UserChoicesRaiseEvents) {
    combo->SetStyle(csDropDownList);
    AddMonths();
    combo->SetFocus();
    Pump();
    EXPECT_TRUE(combo->Focused());
    EXPECT_EQ(form->ActiveControl(), combo);
    Key(VK_DOWN);
    // With nothing selected, Down takes the first item. The click comes before the change.
    EXPECT_EQ(Events(), "click 0,change Enero");
    // With OnSelect, a choice is a selection rather than a change.
    combo->SetOnSelect([this](TObject*) { events.push_back("select " + StringToUtf8(combo->Text())); });
    Key(VK_F4);
    EXPECT_TRUE(combo->DroppedDown());
    // The open list has eight rows at most by default.
    TRect list;
    SendMessage(combo->Handle(), CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&list));
    // Six items are below the limit, so the list is only as high as its rows.
    EXPECT_EQ(list.Height(), 6 * combo->ItemHeight() + 2);
    for (int i = 0; i < 4; ++i) combo->Items()->Add(u"x" + IntToStr(i));
    EXPECT_EQ(combo->DropDownCount(), 8);
    Key(VK_DOWN);
    Key(VK_RETURN);
    // F4 opens the list without choosing anything, Down goes from item 0 to 1, and Return closes
    // it. No "change" appears now that OnSelect is set.
    EXPECT_EQ(Events(), "dropdown,click 1,select Febrero,closeup");
    // Opening from code does raise OnDropDown, unlike a selection made from code.
    combo->SetDroppedDown(true);
    SendMessage(combo->Handle(), CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&list));
    // Ten items are in the box by now, so the limit of eight rows sets the height.
    EXPECT_EQ(list.Height(), 8 * combo->ItemHeight() + 2);
    // Losing the focus closes the list and raises OnCloseUp, with no click or selection.
    other->SetFocus();
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_EQ(Events(), "dropdown,closeup");
}

TEST_F(ComboBoxControl, TypingCompletesFromTheItems) {
    AddMonths();
    std::string keys;
    combo->SetOnKeyPress([&](TObject*, Char& key) { keys += static_cast<char>(key); });
    combo->SetFocus();
    Pump();
    EXPECT_TRUE(combo->Focused());
    EXPECT_EQ(form->ActiveControl(), combo);
    struct Step {
        const char* typed;
        const Char* text;
        Integer selStart;
        Integer selLength;
    };
    // The steps build on each other. After "m" the tail "arzo" is selected, so the "a" replaces it
    // and the search runs for "ma"; then "may" no longer fits Marzo and finds Mayo.
    const Step steps[] = {
        {"m", u"marzo", 1, 4},  // the typed letter keeps its case, the rest is the item's
        {"a", u"marzo", 2, 3},
        {"y", u"mayo", 3, 1},
        {"x", u"mayx", 4, 0},  // nothing begins so: typed as is
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.typed);
        Type(step.typed);
        EXPECT_EQ(combo->Text(), step.text);
        EXPECT_EQ(combo->SelStart(), step.selStart);
        EXPECT_EQ(combo->SelLength(), step.selLength);
    }
    EXPECT_EQ(keys, "mayx");  // every key reached the control's event first
    // There is one change for each key, even for the "a" that leaves the text as it was.
    EXPECT_EQ(Events(), "change marzo,change marzo,change mayo,change mayx");
    // Without completion the edit takes keys as they come.
    combo->SetAutoComplete(false);
    combo->SetText(u"");
    Type("ju");
    // With completion on, this would have become "junio".
    EXPECT_EQ(combo->Text(), u"ju");
    EXPECT_EQ(combo->ItemIndex(), -1);
    // A key handler can swallow a key.
    combo->SetOnKeyPress([](TObject*, Char& key) { key = 0; });
    Type("n");
    EXPECT_EQ(combo->Text(), u"ju");
}

TEST_F(ComboBoxControl, ListStyleTypeAheadWaitsForTheDelay) {
    combo->SetStyle(csDropDownList);
    AddMonths();
    combo->SetFocus();
    Pump();
    Type("ma", 100);
    EXPECT_EQ(combo->Text(), u"Marzo");
    Type("y", 100);
    EXPECT_EQ(combo->Text(), u"Mayo");
    // After the delay a new search starts.
    Type("a", 600);
    EXPECT_EQ(combo->Text(), u"Abril");
    // Four keys give three choices: the "a" after "m" still finds Marzo, so the selection stays
    // and nothing is raised.
    EXPECT_EQ(Events(), "click 2,change Marzo,click 4,change Mayo,click 3,change Abril");
}

TEST_F(ComboBoxControl, OwnerDrawnStylesDrawOnTheCanvas) {
    combo->SetStyle(csOwnerDrawVariable);
    std::vector<std::string> drawn;
    // Set before the items are added, because a box with variable heights asks for the height of
    // an item as it comes in. Item 1 gets 20 + 1 = 21.
    combo->SetOnMeasureItem([](TWinControl*, Integer index, Integer& height) { height = 20 + index; });
    combo->SetOnDrawItem([&](TWinControl* control, Integer index, const TRect& rect, TOwnerDrawState state) {
        auto* box = static_cast<TComboBox*>(control);
        box->Canvas()->FillRect(rect);
        std::string entry = std::to_string(index);
        if (state.Contains(odComboBoxEdit)) entry += " field";
        if (state.Contains(odSelected)) entry += " sel";
        drawn.push_back(entry);
    });
    combo->Items()->Add(u"uno");
    combo->Items()->Add(u"dos");
    EXPECT_EQ(SendMessage(combo->Handle(), CB_GETITEMHEIGHT, 1, 0), 21);
    combo->SetItemIndex(1);
    combo->SetFocus();
    Pump();
    // Drops the entries from the selection and focus changes, leaving those of the repaint.
    drawn.clear();
    combo->Repaint();
    ASSERT_FALSE(drawn.empty());
    // Only the last entry is compared, as the number of draws is not what matters. The closed box
    // draws item 1 in its field, highlighted because it has the focus.
    EXPECT_EQ(drawn.back(), "1 field sel");
}

}  // namespace
