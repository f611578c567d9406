// TListBox over the system list box: items through the window, clicks from the list's
// notifications, settings that rebuild the window, owner drawing on the control's canvas,
// the virtual styles' data events and type-ahead on the tick clock.

#include "platform/rtl/Strings.h"
#include "platform/rtl/Threads.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/win/Input.h"
#include "platform/win/Timers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class ListBoxControl : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWindowSystem();
        UseTestClock(1000);
        SetTickCountSource([this] { return ticks; });
        form = new TForm(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(100, 100, 400, 300);
        form->Show();
        list = new TListBox(form);
        list->SetBounds(10, 10, 120, 84);
        list->SetParent(form);
        list->SetOnClick([this](TObject*) { clicks.push_back(list->ItemIndex()); });
    }
    void TearDown() override {
        form->Free();
        EXPECT_EQ(WindowCount(), 0u);
        ResetWindowSystem();
        SetTickCountSource(nullptr);
        UseSystemClock();
    }
    void Pump() { Application->ProcessMessages(); }
    void Type(const String& text, UInt64 pauseMs = 10) {
        for (Char ch : text) {
            ticks += pauseMs;
            PostMessage(list->Handle(), WM_CHAR, ch, 1);
            Pump();
        }
    }
    String Joined() {
        String all;
        for (Integer i = 0; i < list->Items()->Count(); ++i) all += (i ? u"," : u"") + list->Items()->Get(i);
        return all;
    }

    TForm* form = nullptr;
    TListBox* list = nullptr;
    std::vector<Integer> clicks;
    UInt64 ticks = 50000;
};

TEST_F(ListBoxControl, ItemsLiveInTheWindowAndSurviveANewOne) {
    TObject tag;
    list->Items()->Add(u"uno");
    list->Items()->AddObject(u"dos", &tag);
    list->Items()->Add(u"tres");
    EXPECT_EQ(list->Items()->Count(), 3);
    EXPECT_EQ(list->Items()->IndexOf(u"DOS"), 1);
    EXPECT_EQ(list->Items()->Objects(1), &tag);
    list->SetItemIndex(2);
    // Setting the selection from code is no click.
    EXPECT_TRUE(clicks.empty());
    HWND before = list->Handle();
    list->SetSorted(true);
    EXPECT_NE(list->Handle(), before);
    EXPECT_EQ(Joined(), u"dos,tres,uno");
    EXPECT_EQ(list->ItemIndex(), 1);  // "tres" stays selected in its new place
    EXPECT_EQ(list->Items()->Objects(0), &tag);
    list->Items()->Add(u"cuatro");
    EXPECT_EQ(Joined(), u"cuatro,dos,tres,uno");
    // Replacing an item keeps its place, sorted or not.
    list->Items()->Put(0, u"zeta");
    EXPECT_EQ(Joined(), u"zeta,dos,tres,uno");
    list->Items()->Delete(0);
    EXPECT_THROW(list->Items()->Get(3), EListError);
    EXPECT_THROW(list->Selected(7), EListError);
    EXPECT_THROW(list->SetSelected(-1, true), EListError);
    EXPECT_THROW(list->SetCount(10), EInvalidOperation);
    list->Clear();
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(list->ItemIndex(), -1);
}

// A batch of item changes ends by letting the window draw again; a window procedure that raises
// there, in an application that passes such errors on, reaches the caller with the batch made
// and the items out of their update.
TEST_F(ListBoxControl, AWindowThatRaisesAtTheEndOfABatchReachesTheCallerAndTheItemsGoOn) {
    Application->SetOnException([](TObject*, const std::exception&) { throw; });
    struct Op {
        const char* name;
        std::function<void()> run;
        const char16_t* after;
    };
    const Op ops[] = {
        {"Exchange", [&] { list->Items()->Exchange(0, 2); }, u"c,b,a"},
        {"Move", [&] { list->Items()->Move(0, 2); }, u"b,c,a"},
        {"SetCommaText", [&] { list->Items()->SetCommaText(u"x,y"); }, u"x,y"},
        {"a new window for Sorted", [&] { list->SetSorted(true); }, u"a,b,c"},
    };
    TWndMethod plain = list->WindowProc();
    for (const Op& op : ops) {
        SCOPED_TRACE(op.name);
        list->SetSorted(false);
        list->Items()->SetCommaText(u"b,c,a");
        list->Items()->Move(2, 0);  // a,b,c
        list->SetItemIndex(1);
        bool refuse = true;
        int redraws = 0;
        list->SetWindowProc([&](TMessage& m) {
            if (m.Msg == WM_SETREDRAW && m.WParam) {
                ++redraws;
                if (refuse) throw EInvalidOperation(u"refused");
            }
            plain(m);
        });
        EXPECT_THROW(op.run(), EInvalidOperation);
        EXPECT_EQ(list->Items()->UpdateCount(), 0);
        EXPECT_EQ(Joined(), op.after);
        refuse = false;
        redraws = 0;
        list->Items()->AddStrings(std::vector<String>{u"z"});  // the next batch ends as any other
        EXPECT_EQ(redraws, 1);
        list->SetWindowProc(plain);
    }
    // The new window got its selection back although telling its items failed.
    list->SetSorted(false);
    list->Items()->SetCommaText(u"b,a");
    list->SetItemIndex(0);
    list->SetWindowProc([&](TMessage& m) {
        if (m.Msg == WM_SETREDRAW && m.WParam) throw EInvalidOperation(u"refused");
        plain(m);
    });
    EXPECT_THROW(list->SetSorted(true), EInvalidOperation);
    list->SetWindowProc(plain);
    Application->SetOnException(nullptr);
    EXPECT_EQ(list->ItemIndex(), 1);
}

TEST_F(ListBoxControl, UserSelectionClicksAndMultiSelectKeepsSelection) {
    for (auto* s : {u"a", u"b", u"c", u"d"}) list->Items()->Add(s);
    list->SetFocus();
    SendMessage(list->Handle(), WM_KEYDOWN, VK_DOWN, 0);
    SendMessage(list->Handle(), WM_KEYDOWN, VK_DOWN, 0);
    SendMessage(list->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 3 * list->ItemHeight() + 2));
    SendMessage(list->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 3 * list->ItemHeight() + 2));
    EXPECT_EQ(clicks, (std::vector<Integer>{0, 1, 3}));
    list->SetMultiSelect(true);
    list->SetSelected(0, true);
    list->SetSelected(2, true);
    EXPECT_EQ(list->SelCount(), 2);
    list->DeleteSelected();
    EXPECT_EQ(Joined(), u"b,d");
    list->SelectAll();
    EXPECT_EQ(list->SelCount(), 2);
    list->ClearSelection();
    EXPECT_EQ(list->SelCount(), 0);
}

TEST_F(ListBoxControl, TypeAheadFollowsTheDelay) {
    for (auto* s : {u"Alba", u"Bravo", u"Bueno", u"Carta", u"Cero"}) list->Items()->Add(s);
    std::vector<Char> seen;
    list->SetOnKeyPress([&](TObject*, Char& key) { seen.push_back(key); });
    struct Step {
        String keys;
        UInt64 pause;
        Integer expected;
    };
    const Step steps[] = {
        {u"b", 10, 1},        // the first item with that beginning
        {u"u", 10, 2},        // within the delay: "bu"
        {u"c", 600, 3},       // after the delay: a new search for "c"
        {u"e", 499, 4},       // "ce"
        {u"x", 10, 4},        // "cex" matches nothing: the selection stays
        {u"\b\b\b", 10, 0},   // emptied: the first item
    };
    for (const Step& step : steps) {
        clicks.clear();
        Type(step.keys, step.pause);
        EXPECT_EQ(list->ItemIndex(), step.expected) << StringToUtf8(step.keys);
    }
    // Each key still reached OnKeyPress first.
    EXPECT_EQ(seen.size(), 8u);
    list->SetAutoComplete(false);
    list->SetItemIndex(0);
    Type(u"c");  // the list's own search: the next item beginning with "c"
    EXPECT_EQ(list->ItemIndex(), 3);
}

TEST_F(ListBoxControl, OwnerDrawnRowsAreMeasuredAndDrawnOnTheCanvas) {
    list->SetStyle(lbOwnerDrawVariable);
    list->SetOnMeasureItem([](TWinControl*, Integer index, Integer& height) { height = 10 + index * 5; });
    std::vector<std::string> drawn;
    list->SetOnDrawItem([&](TWinControl* c, Integer index, const TRect& r, TOwnerDrawState state) {
        auto* lb = static_cast<TListBox*>(c);
        std::string entry = std::to_string(index) + "@" + std::to_string(r.Top) + "-" + std::to_string(r.Bottom);
        if (state.Contains(odSelected)) entry += " sel";
        if (state.Contains(odFocused)) entry += " focus";
        // The canvas is the item's DC, with the highlight chosen for a selected row.
        if (state.Contains(odSelected)) {
            EXPECT_EQ(lb->Canvas()->Brush()->Color(), clHighlight);
        }
        drawn.push_back(entry);
    });
    for (auto* s : {u"a", u"b", u"c", u"d", u"e"}) list->Items()->Add(s);
    EXPECT_EQ(SendMessage(list->Handle(), LB_GETITEMHEIGHT, 2, 0), 20);
    list->SetItemIndex(1);
    list->SetFocus();
    drawn.clear();
    list->Repaint();
    // 80 pixels of client area: rows of 10, 15, 20, 25 and part of the fifth.
    EXPECT_EQ(drawn, (std::vector<std::string>{"0@0-10", "1@10-25 sel focus", "2@25-45", "3@45-70", "4@70-100"}));
}

TEST_F(ListBoxControl, VirtualListsAskTheirEvents) {
    list->SetStyle(lbVirtual);
    list->SetOnData([](TWinControl*, Integer index, String& data) { data = u"item " + IntToStr(index); });
    TObject marker;
    list->SetOnDataObject([&](TWinControl*, Integer index, TObject*& object) { object = index == 7 ? &marker : nullptr; });
    list->SetOnDataFind([](TWinControl*, const String& text, Integer& index) {
        // Items are "item N": the number typed after the prefix is the index.
        if (text.rfind(u"item ", 0) == 0 && text.size() > 5) index = std::stoi(StringToUtf8(text.substr(5)));
    });
    list->SetCount(100000);
    EXPECT_EQ(list->Count(), 100000);
    EXPECT_EQ(list->Items()->Count(), 100000);
    EXPECT_EQ(list->Items()->Get(99999), u"item 99999");
    EXPECT_EQ(list->Items()->Objects(7), &marker);
    EXPECT_EQ(list->Items()->IndexOf(u"item 42"), 42);
    EXPECT_EQ(list->Items()->Add(u"ignored"), -1);
    EXPECT_EQ(list->Count(), 100000);
    Type(u"item 123");
    EXPECT_EQ(list->ItemIndex(), 123);
    list->SetFocus();
    SendMessage(list->Handle(), WM_KEYDOWN, VK_END, 0);
    EXPECT_EQ(list->ItemIndex(), 99999);
    EXPECT_EQ(list->TopIndex(), 100000 - 80 / list->ItemHeight());
    // The count survives a new window; leaving the virtual styles starts empty.
    list->SetBorderStyle(bsNone);
    EXPECT_EQ(list->Count(), 100000);
    list->SetStyle(lbStandard);
    EXPECT_EQ(list->Count(), 0);
}

}  // namespace
