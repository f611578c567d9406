/*
 * Drives a TListView both through its items and through the window messages behind them, and
 * checks that the two agree. Text, selection, sorting and deletion are covered for a list that
 * stores its rows, and fetching, searching and the lifetime of items for one whose rows come from
 * OnData. Handlers write to a shared log, so the tests can compare the order of events as well as
 * the result. The window system and the clock are reset around each test, and time moves only when
 * a test advances it.
 */
#include "platform/rtl/StringList.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/win/Input.h"
#include "platform/win/Timers.h"
#include "platform/win/Windows.h"
#include "tests/platform/win/GdiTestSupport.h"

#include "tests/platform/ui/ComCtrlsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// SetUp builds a two-column report list but gives it no parent. Each test calls Show when it wants
// the window, so it can set handlers, owner data or items before or after the window exists.
class ListViewControl : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWindowSystem();
        UseTestClock(1000);
        form = new TForm(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, 300, 300);
        list = new TListView(form);
        list->SetBounds(0, 0, 250, 150);
        list->SetViewStyle(vsReport);
        list->AddColumn()->SetCaption(u"Name");
        list->AddColumn()->SetCaption(u"Size");
    }
    void TearDown() override {
        form->Free();
        ResetWindowSystem();
        UseSystemClock();
    }
    void Show() {
        list->SetParent(form);
        form->Show();
        list->HandleNeeded();
    }
    // Reads the text from the window instead of from the item, so a test can tell whether the
    // control shows what the item holds. The buffer takes 63 characters and a terminator; longer
    // text would be cut.
    String WindowText(Integer index, int subItem = 0) {
        Char buffer[64] = {};
        LVITEMW item;
        item.iSubItem = subItem;
        item.pszText = buffer;
        item.cchTextMax = 64;
        SendMessage(list->Handle(), LVM_GETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        return buffer;
    }
    TForm* form = nullptr;
    TListView* list = nullptr;
    std::vector<std::string> log;  // outlives the view, whose handlers write to it
};

TEST_F(ListViewControl, OwnerDataAsksOnDataOnlyForTheRowsDrawnAndFindsThroughOnDataFind) {
    list->SetOwnerData(true);
    std::set<Integer> fetched;
    // Noting the index here shows which rows were asked for, while the caption built from it lets
    // a test recognise the row.
    list->SetOnData([&](TObject*, TListItem* item) {
        fetched.insert(item->Index());
        item->SetCaption(u"Row " + IntToStr(item->Index()));
        item->SubItems()->Add(u"1 KB");
    });
    Show();
    list->Items()->SetCount(1000000);
    EXPECT_EQ(1000000, list->Items()->Count());
    TTestSurface s(250, 150);
    // The message draws the list into the test surface before it returns, so the set of fetched
    // rows is ready for the next check.
    SendMessage(list->Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(s.dc()), 0);
    ASSERT_FALSE(fetched.empty());
    // The set is ordered, so its last element is the highest row fetched. The bound leaves room
    // for one partly visible row: with a count of 8, rows 0 to 7 and also row 8 would pass.
    EXPECT_LE(*fetched.rbegin(), list->VisibleRowCount());
    // This row is far below those drawn, so its text has to be fetched for this very question.
    EXPECT_EQ(u"Row 999999", WindowText(999999));
    EXPECT_EQ(u"1 KB", WindowText(5, 1));

    Integer askedFrom = -1;
    String asked;
    list->SetOnDataFind([&](TObject*, TItemFind find, const String& text, const TPoint&, void*, Integer start,
                            TSearchDirection, bool wrap, Integer& index) {
        EXPECT_EQ(ifPartialString, find);
        EXPECT_TRUE(wrap);
        asked = text;
        askedFrom = start;
        index = 777777;
    });
    // With nothing selected the search for a typed letter starts at row 0. The handler's answer,
    // 777777, becomes the selected row although it was never drawn, and its item is filled through
    // OnData.
    SendMessage(list->Handle(), WM_CHAR, u'r', 0);
    EXPECT_EQ(u"r", asked);
    EXPECT_EQ(0, askedFrom);
    ASSERT_NE(nullptr, list->Selected());
    EXPECT_EQ(777777, list->Selected()->Index());
    EXPECT_EQ(u"Row 777777", list->Selected()->Caption());
}

// An owner-data list of forty rows, "Row n" each, whose handlers may ask about other rows.
class OwnerDataListView : public ListViewControl {
protected:
    // Owner data and its handler are in place before the window is made, and the count comes last,
    // so the list can already fetch a row when it learns how many there are.
    void SetUp() override {
        ListViewControl::SetUp();
        list->SetOwnerData(true);
        list->SetOnData([](TObject*, TListItem* item) { item->SetCaption(u"Row " + IntToStr(item->Index())); });
        Show();
        list->Items()->SetCount(40);
    }
    // Changes a row by message alone, so that no item is asked for on the way. Mask and state hold
    // the same bits: the given ones are switched on and the others stay as they were.
    void SetRowState(Integer index, UINT bits) {
        LVITEMW item;
        item.stateMask = bits;
        item.state = bits;
        SendMessage(list->Handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    }
    // The message reads which rectangle is wanted from the Left field and then overwrites the
    // whole structure with the answer. The point is centred only vertically; across, it lies 5
    // pixels inside the label, so a click there hits the text area.
    TPoint RowCentre(Integer index) {
        TRect r;
        r.Left = LVIR_LABEL;
        SendMessage(list->Handle(), LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
        return TPoint{r.Left + 5, (r.Top + r.Bottom) / 2};
    }
    void Click(Integer index) {
        const TPoint at = RowCentre(index);
        SendMessage(list->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.X, at.Y));
        SendMessage(list->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(at.X, at.Y));
    }
};

// An item the program holds stays its row while the view is asked about others, and while the
// view asks about them itself at each change of selection or focus.
TEST_F(OwnerDataListView, AnItemHeldOutlivesEveryQuestionAboutAnotherRow) {
    // Each case makes the list look at some row while the caller keeps an item for row 30. An item
    // that was reused for the new question would change its index under the caller.
    const struct {
        const char* name;
        std::function<void(TListItem* held)> ask;
    } cases[] = {
        {"another item", [this](TListItem*) { list->Items()->Item(7); }},
        {"the selection elsewhere",
         [this](TListItem*) {
             SetRowState(7, LVIS_SELECTED);
             EXPECT_EQ(7, list->Selected()->Index());
         }},
        {"the focus elsewhere",
         [this](TListItem*) {
             SetRowState(7, LVIS_FOCUSED);
             EXPECT_EQ(7, list->ItemFocused()->Index());
         }},
        {"the top row", [this](TListItem*) { EXPECT_EQ(0, list->TopItem()->Index()); }},
        {"the row under a point",
         [this](TListItem*) {
             const TPoint at = RowCentre(1);
             EXPECT_EQ(1, list->GetItemAt(at.X, at.Y)->Index());
         }},
        {"another row selected through its item", [this](TListItem*) { list->Items()->Item(7)->SetSelected(true); }},
        // The setter clears the other row's selection first, which the view reports on its own.
        {"the held item selected over another row",
         [this](TListItem* held) {
             SetRowState(7, LVIS_SELECTED);
             list->SetSelected(held);
         }},
        // Selecting the held item makes the view ask about that very row.
        {"the held item selected", [](TListItem* held) { held->SetSelected(true); }},
        {"the held item focused", [](TListItem* held) { held->SetFocused(true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        list->SetSelected(nullptr);
        // Scrolls back to the top, because the round before ended with row 30 in view. The cases
        // for the top row and for the point inside row 1 count on row 0 being the first one shown.
        SendMessage(list->Handle(), LVM_ENSUREVISIBLE, 0, 0);
        TListItem* held = list->Items()->Item(30);
        c.ask(held);
        EXPECT_EQ(30, held->Index());
        EXPECT_EQ(u"Row 30", held->Caption());
        // From here the held item is used to act, not just read. If it had come to stand for row
        // 7, the scrolling, the focus and the selection would all land there, and the checks for
        // 30 would fail.
        held->MakeVisible(false);
        held->SetFocused(true);
        list->SetSelected(held);
        EXPECT_TRUE(held->Selected());
        ASSERT_NE(nullptr, list->Selected());
        EXPECT_EQ(30, list->Selected()->Index());
        EXPECT_EQ(30, list->ItemFocused()->Index());
    }
}

// The user's click: OnChange asks for the selection, and OnSelectItem still gets a valid item
// of the row whose selection changed.
TEST_F(OwnerDataListView, AClickHandsBothHandlersTheirRowWhileOnChangeAsksAboutOthers) {
    // Asking for the selection inside the handler is the point of the test: it makes the list look
    // up an item in the middle of a notification that already carries one. The caption is read
    // after that question, so it shows whether the item is still good.
    list->SetOnChange([&](TObject*, TListItem* item, TItemChange) {
        TListItem* selected = list->Selected();
        log.push_back("change " + Narrow(item->Caption()) + " with " + (selected ? Narrow(selected->Caption()) : "none"));
    });
    list->SetOnSelectItem([&](TObject*, TListItem* item, bool selected) {
        log.push_back((selected ? "select " : "unselect ") + Narrow(item->Caption()));
    });
    Click(2);
    ASSERT_FALSE(log.empty());
    // Only the last entry is fixed, because OnSelectItem is called after OnChange. How many change
    // entries come before it is left open.
    EXPECT_EQ("select Row 2", log.back());
    log.clear();
    Click(4);
    EXPECT_NE(log.end(), std::find(log.begin(), log.end(), "unselect Row 2"));
    EXPECT_EQ("select Row 4", log.back());
    EXPECT_EQ(4, list->Selected()->Index());

    // An owner that reloads its rows from OnChange lets go of the items asked before:
    // OnSelectItem gets the row as it is after the reload.
    list->SetSelected(nullptr);
    list->SetOnChange([&](TObject*, TListItem* item, TItemChange) {
        log.push_back("reload at " + Narrow(item->Caption()));
        list->Items()->SetCount(40);
    });
    // Emptied once the old selection is gone, so that the two entries counted below come from
    // selecting row 6 alone: one OnChange, whose reload sets off no further one, and then one
    // OnSelectItem.
    log.clear();
    list->Items()->Item(6)->SetSelected(true);
    ASSERT_EQ(2u, log.size());
    EXPECT_EQ("reload at Row 6", log[0]);
    EXPECT_EQ("select Row 6", log[1]);
}

// Asking about every row of a huge list keeps no item per row, and an item held stays an item
// of the list through a new count (the owner's data read again), which may refill it but never
// frees it.
TEST_F(OwnerDataListView, AHugeListKeepsNoItemPerRowAndAnItemHeldOutlivesANewCount) {
    list->Items()->SetCount(1000000);
    std::set<TListItem*> distinct;
    // Steps of 5 ask for 200000 rows. Captions are compared just at multiples of 99995, itself a
    // multiple of 5, which gives eleven checks from row 0 to row 999950.
    for (Integer i = 0; i < 1000000; i += 5) {
        TListItem* item = list->Items()->Item(i);
        distinct.insert(item);
        if (i % 99995 == 0) EXPECT_EQ(u"Row " + IntToStr(i), item->Caption());
    }
    // Counts the different addresses handed out. The limit is far below the 200000 rows asked for,
    // so the list must use its items again for other rows.
    EXPECT_LE(distinct.size(), 1000u);

    TListItem* held = list->Items()->Item(30);
    TListItem* selected = list->Items()->Item(31);
    selected->SetSelected(true);
    TListItem* asSelected = list->Selected();
    // The counts 10 and 0 take away rows 30 and 31, which the items stood for, and 40 brings them
    // back. At each step the items must still answer.
    for (Integer count : {10, 0, 40}) {
        SCOPED_TRACE(count);
        list->Items()->SetCount(count);
        for (TListItem* item : {held, selected, asSelected}) {
            EXPECT_EQ(list->Items(), item->Owner());
            const String caption = item->Caption();
            // An item whose row is gone may be blank or may have been refilled for some row, so
            // any caption that starts with "Row " will do. Searching backwards from position 0 can
            // match just at the start.
            EXPECT_TRUE(caption.empty() || caption.rfind(u"Row ", 0) == 0);
        }
    }
    // Asked for anew, because the item held before may by now stand for another row.
    TListItem* again = list->Items()->Item(30);
    EXPECT_EQ(u"Row 30", again->Caption());
    again->SetSelected(true);
    ASSERT_NE(nullptr, list->Selected());
    EXPECT_EQ(30, list->Selected()->Index());
}

TEST_F(ListViewControl, ItemsSelectionColumnClicksAndDeletion) {
    list->SetOnDeletion([&](TObject*, TListItem* item) { log.push_back("delete " + Narrow(item->Caption())); });
    list->SetOnSelectItem([&](TObject*, TListItem* item, bool selected) {
        log.push_back((selected ? "select " : "unselect ") + Narrow(item->Caption()));
    });
    list->SetOnColumnClick([&](TObject*, TListColumn* column) { log.push_back("column " + Narrow(column->Caption())); });
    for (const Char* name : {u"alpha", u"beta", u"gamma"}) {
        TListItem* item = list->Items()->Add();
        item->SetCaption(name);
        item->SubItems()->Add(u"3 KB");
    }
    // The rows were added while the list had no window, so the text checks that follow show that
    // they were passed on when it was created.
    Show();
    EXPECT_EQ(u"beta", WindowText(1));
    EXPECT_EQ(u"3 KB", WindowText(2, 1));
    list->Items()->Item(1)->SetSelected(true);
    EXPECT_EQ(list->Items()->Item(1), list->Selected());
    list->SetSelected(list->Items()->Item(2));
    // Selecting gamma first takes the selection from beta, so the unselect entry must come before
    // the new select entry.
    EXPECT_EQ((std::vector<std::string>{"select beta", "unselect beta", "select gamma"}), log);

    log.clear();
    HWND header = reinterpret_cast<HWND>(SendMessage(list->Handle(), LVM_GETHEADER, 0, 0));
    TRect r;
    // The header is a window of its own, and the rectangle of section 1 is in its coordinates. The
    // press and release 5 pixels inside that section count as a click on the second column.
    SendMessage(header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
    SendMessage(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.Left + 5, 5));
    SendMessage(header, WM_LBUTTONUP, 0, MAKELPARAM(r.Left + 5, 5));
    EXPECT_EQ(std::vector<std::string>{"column Size"}, log);

    // Re-creating the window keeps the items.
    list->RecreateWnd();
    // Makes sure the new window exists before the rows are read back from it.
    list->HandleNeeded();
    EXPECT_EQ(3, list->Items()->Count());
    EXPECT_EQ(u"gamma", WindowText(2));

    log.clear();
    list->Items()->Delete(0);
    EXPECT_EQ(std::vector<std::string>{"delete alpha"}, log);
    EXPECT_EQ(u"beta", WindowText(0));
    EXPECT_EQ(0, list->Items()->Item(0)->Index());
    // Two rows are left after the deletion, with indexes 0 and 1, so asking for 2 is out of range
    // and must throw.
    EXPECT_THROW(list->Items()->Item(2), ERangeError);
}

}  // namespace

namespace {

TEST_F(ListViewControl, CaptionsEditInPlaceThroughOnEditingAndOnEdited) {
    Show();
    for (const Char* name : {u"alpha", u"beta"}) list->Items()->Add()->SetCaption(name);
    bool allow = true;
    // The flag is captured by reference, so the test can switch from allowing to refusing edits
    // later without setting a new handler.
    list->SetOnEditing([&](TObject*, TListItem* item, bool& allowEdit) {
        log.push_back("editing " + Narrow(item->Caption()));
        allowEdit = allow;
    });
    list->SetOnEdited([&](TObject*, TListItem* item, String& s) {
        log.push_back("edited " + Narrow(item->Caption()) + " to " + Narrow(s));
        // The text comes by reference and what the handler leaves in it is stored: "gamma" typed
        // over "beta" ends as "gamma!". While the handler runs the item still has its old caption,
        // as the log shows.
        s += u"!";
    });
    TListItem* beta = list->Items()->Item(1);
    ASSERT_TRUE(beta->EditCaption());
    EXPECT_TRUE(list->IsEditing());
    HWND edit = reinterpret_cast<HWND>(SendMessage(list->Handle(), LVM_GETEDITCONTROL, 0, 0));
    SetWindowText(edit, u"gamma");
    SendMessage(edit, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_FALSE(list->IsEditing());
    EXPECT_EQ((std::vector<std::string>{"editing beta", "edited beta to gamma"}), log);
    EXPECT_EQ(u"gamma!", beta->Caption());
    EXPECT_EQ(u"gamma!", WindowText(1));
    // Cancelled edits and refusals leave the caption alone.
    ASSERT_TRUE(beta->EditCaption());
    beta->CancelEdit();
    EXPECT_EQ(u"gamma!", beta->Caption());
    allow = false;
    EXPECT_FALSE(beta->EditCaption());
    allow = true;
    list->SetReadOnly(true);
    // OnEditing would allow this edit, as the flag is true again, so the refusal comes from the
    // read-only setting alone.
    EXPECT_FALSE(beta->EditCaption());
}

TEST_F(ListViewControl, SortingOrdersItemsAndTheSelectionFollows) {
    Show();
    for (const Char* name : {u"pear", u"Apple", u"fig"}) list->Items()->Add()->SetCaption(name);
    // Small numbers stand in the pointer slot and are never followed. They rank Apple, fig, pear
    // as 1, 2, 3, the same order the captions give.
    list->Items()->Item(0)->SetData(reinterpret_cast<void*>(3));
    list->Items()->Item(1)->SetData(reinterpret_cast<void*>(1));
    list->Items()->Item(2)->SetData(reinterpret_cast<void*>(2));
    list->Items()->Item(0)->SetSelected(true);  // pear
    // Besides collecting the captions, this checks after each sort that every item's index matches
    // its place and that the window shows the same text in that row.
    auto captions = [&] {
        std::vector<std::string> out;
        for (Integer i = 0; i < list->Items()->Count(); ++i) {
            EXPECT_EQ(i, list->Items()->Item(i)->Index());
            EXPECT_EQ(list->Items()->Item(i)->Caption(), WindowText(i));
            out.push_back(Narrow(list->Items()->Item(i)->Caption()));
        }
        return out;
    };
    ASSERT_TRUE(list->AlphaSort());
    EXPECT_EQ((std::vector<std::string>{"Apple", "fig", "pear"}), captions());  // captions without case
    EXPECT_EQ(u"pear", list->Selected()->Caption());
    list->SetSortType(stData);
    EXPECT_EQ((std::vector<std::string>{"Apple", "fig", "pear"}), captions());
    list->SetOnCompare([](TObject*, TListItem* a, TListItem* b, Integer data, Integer& compare) {
        // The caller's number sets the direction. With -1, Apple against pear gives -1 * (5 - 4) =
        // -1, so the longer caption comes first.
        compare = data * (static_cast<Integer>(a->Caption().size()) - static_cast<Integer>(b->Caption().size()));
    });
    ASSERT_TRUE(list->CustomSort(nullptr, -1));  // longest first
    EXPECT_EQ((std::vector<std::string>{"Apple", "pear", "fig"}), captions());
    EXPECT_EQ(u"pear", list->Selected()->Caption());
    ASSERT_TRUE(list->CustomSort(
        [](LPARAM a, LPARAM b, LPARAM) -> Integer {
            // The sort passes the items themselves as LPARAM values. Comparing b with a turns the
            // order round, so pear comes first and Apple last.
            return reinterpret_cast<TListItem*>(b)->Caption().compare(reinterpret_cast<TListItem*>(a)->Caption());
        },
        0));
    EXPECT_EQ((std::vector<std::string>{"pear", "fig", "Apple"}), captions());
    list->SetOwnerData(true);
    // With owner data the rows belong to the program, not to the list, so there is nothing here
    // that it could sort.
    EXPECT_FALSE(list->AlphaSort());
}

}  // namespace

namespace {

// A list whose parent answers LVN_GETINFOTIPW (reflected back as CN_NOTIFY) with a text per
// row and leaves the first row's buffer as it was.
class TTipListView : public TListView {
    QV_CLASS(TTipListView, TListView)
    explicit TTipListView(TComponent* AOwner) : TListView(AOwner) {}
    std::vector<int> asked;

protected:
    void CNNotify(TMessage& Message) override {
        auto* hdr = reinterpret_cast<NMHDR*>(Message.LParam);
        if (hdr->code != LVN_GETINFOTIPW) return inherited::CNNotify(Message);
        auto* request = reinterpret_cast<NMLVGETINFOTIPW*>(hdr);
        // Recorded before the early return, so a row that gets no text still counts as asked.
        asked.push_back(request->iItem);
        if (request->iItem == 0) return;
        String tip = u"Tamaño de la fila " + IntToStr(request->iItem);
        // The length must stay strictly below the buffer size to leave room for the terminator.
        // The tip for row 1 has 19 characters and needs 20.
        ASSERT_LT(static_cast<int>(tip.size()), request->cchTextMax);
        std::copy(tip.begin(), tip.end(), request->pszText);
        request->pszText[tip.size()] = 0;
    }
};

}  // namespace

TEST_F(ListViewControl, InfoTipAsksTheParentForTheRestingItemAndHidesWhenThePointerLeavesIt) {
    // The plain list from SetUp makes way for one that records the requests. The form owns the new
    // one as well, so TearDown needs no change.
    list->Free();
    auto* tips = new TTipListView(form);
    list = tips;
    list->SetBounds(0, 0, 250, 150);
    list->SetViewStyle(vsReport);
    list->AddColumn()->SetCaption(u"Name");
    for (const char16_t* name : {u"uno", u"dos", u"tres"}) list->Items()->Add()->SetCaption(name);
    list->SetShowHint(true);
    // These settings belong to the shared Application and would carry over into other tests, so
    // they are kept here and put back at the end.
    const Integer pause = Application->HintPause(), shortPause = Application->HintShortPause(),
                  hidePause = Application->HintHidePause();
    Application->SetHintPause(500);
    Application->SetHintShortPause(50);
    Application->SetHintHidePause(0);
    Show();
    auto pump = [] { Application->ProcessMessages(); };
    // Moving the clock does not run anything by itself. The messages must be pumped afterwards for
    // a timer that has come due to take effect.
    auto wait = [&](UInt64 ms) {
        AdvanceTestClock(ms);
        pump();
    };
    // The optional shift gives a different point in the same row, so that a later move really
    // moves the pointer.
    auto rowCentre = [&](int index, int right = 0) {
        TRect r;
        r.Left = LVIR_BOUNDS;
        SendMessage(list->Handle(), LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
        return TPoint{r.Left + 20 + right, (r.Top + r.Bottom) / 2};
    };
    auto moveTo = [&](TPoint at) {
        InjectMouseMove(list->ClientToScreen(at));
        pump();
    };
    auto shown = []() -> String {
        THintWindow* window = Application->HintWindow();
        if (!window || !window->Showing() || !window->HandleAllocated() || !IsWindowVisible(window->Handle()))
            return u"";
        return window->Text();
    };

    // Without the extended style the parent is never asked.
    moveTo(rowCentre(1));
    wait(600);
    EXPECT_TRUE(tips->asked.empty());
    EXPECT_EQ(u"", shown());
    // Ends this round, so that the next tip has to wait for the full pause of 500 ms and not for
    // the short one.
    Application->CancelHint();

    // The first value is the mask and the second the new bits, so just this one style changes.
    SendMessage(list->Handle(), LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_INFOTIP, LVS_EX_INFOTIP);
    EXPECT_EQ(LVS_EX_INFOTIP, static_cast<DWORD>(SendMessage(list->Handle(), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0)));
    moveTo(rowCentre(1, 5));
    // After 400 ms the pause of 500 is not over, and after 200 more it is.
    wait(400);
    EXPECT_EQ(u"", shown());  // still resting
    wait(200);
    EXPECT_EQ(std::vector<int>{1}, tips->asked);
    EXPECT_EQ(u"Tamaño de la fila 1", shown());

    // Moving inside the item keeps the tip without asking again.
    moveTo(rowCentre(1, 15));
    wait(600);
    EXPECT_EQ(std::vector<int>{1}, tips->asked);
    EXPECT_EQ(u"Tamaño de la fila 1", shown());

    // Onto another item: the tip hides at once, then that item's tip follows the short pause.
    moveTo(rowCentre(2));
    // Checked before the clock moves, so the old tip has to go with the mouse move itself. The 60
    // ms that follow are just enough for the short pause of 50.
    EXPECT_EQ(u"", shown());
    wait(60);
    EXPECT_EQ((std::vector<int>{1, 2}), tips->asked);
    EXPECT_EQ(u"Tamaño de la fila 2", shown());

    // Off the items into the empty part of the list: hidden, and nothing to ask about.
    moveTo({100, 140});
    EXPECT_EQ(u"", shown());
    wait(600);
    EXPECT_EQ((std::vector<int>{1, 2}), tips->asked);
    EXPECT_EQ(u"", shown());

    // An item whose parent gives no text shows nothing.
    moveTo(rowCentre(0));
    wait(600);
    EXPECT_EQ((std::vector<int>{1, 2, 0}), tips->asked);
    EXPECT_EQ(u"", shown());
    Application->CancelHint();
    Application->SetHintPause(pause);
    Application->SetHintShortPause(shortPause);
    Application->SetHintHidePause(hidePause);
}
