// The inner list box in a container on a headless form, input injected on the test clock:
// type-ahead, keys kept from the list, drags from a multiple selection, the library scroll
// bars over the list's system bars, and the container's own bars over its inner control.

#include "controls/editors/cxContainer.h"
#include "tests/controls/lookandfeel/ControlsTestSupport.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/ImgList.h"
#include "platform/win/Gdi.h"
#include "platform/win/Paint.h"
#include "platform/win/Windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An inner list with drag images of its own.
class TImagedInnerListBox : public TcxCustomInnerListBox {
    QV_CLASS(TImagedInnerListBox, TcxCustomInnerListBox)
    explicit TImagedInnerListBox(TComponent* AOwner) : TcxCustomInnerListBox(AOwner) {}
    // Null by default, which stands for a list without drag images. A test that points this at an
    // object of its own keeps the ownership and must set it back before that object goes.
    TDragImageList* GetDragImages() override { return images; }
    TDragImageList* images = nullptr;
};

// A control to drag over the list.
class TDragSource : public TCustomControl {
    QV_CLASS(TDragSource, TCustomControl)
    explicit TDragSource(TComponent* AOwner) : TCustomControl(AOwner) {}
};

// The container and its list are tied both ways: the list is told its container and placed in it,
// and the container is told which control is its inner one. The list is also owned by the
// container, so it is freed with it and tests hold it as a plain pointer.
class TListContainer : public TcxContainer {
    QV_CLASS(TListContainer, TcxContainer)
    explicit TListContainer(TComponent* AOwner) : TcxContainer(AOwner) {
        list = new TImagedInnerListBox(this);
        list->SetContainer(this);
        list->SetParent(this);
        SetInnerControl(list);
    }
    // Answers from a field, so a test can switch the container to bars of its own. Changing the
    // field alone does nothing to an existing window; the test that uses it recreates the window
    // afterwards.
    bool UsesScrollBars() override { return libraryBars; }
    using TcxContainer::HScrollBar;
    using TcxContainer::VScrollBar;

    TImagedInnerListBox* list = nullptr;
    bool libraryBars = false;
};

class cxInnerListBoxTest : public TControlsFormTest {
protected:
    void SetUp() override {
        TControlsFormTest::SetUp();
        container = Child<TListContainer>(form, Bounds(10, 10, 200, 120));
        list = container->list;
        // The offset of 2 on both axes is what the drag test relies on: a point (10, 10) in the
        // list is (12, 12) in the container.
        list->SetBounds(2, 2, 196, 116);
        ShowForm();
    }
    // Adds to whatever the list already holds. The pump afterwards lets the scroll state settle
    // before a test reads the bars or item places.
    void Fill(Integer ACount) {
        for (Integer i = 0; i < ACount; ++i) list->Items()->Add(u"Item " + IntToStr(i));
        Pump();
    }
    void Type(WORD AKey) {
        InjectKeyStroke(AKey);
        Pump();
    }
    // The rectangle comes back in screen coordinates, so it has to go through ToClient before it
    // can be compared with the bounds of a library bar, which are relative to its parent.
    static TRect SystemBar(HWND AWnd, LONG AObject) {
        SCROLLBARINFO info;
        EXPECT_TRUE(GetScrollBarInfo(AWnd, AObject, &info));
        return info.rcScrollBar;
    }
    // Converting one corner is enough, because going from screen to client terms is a plain shift:
    // width and height stay as they are.
    static TRect ToClient(TControl* AControl, const TRect& AScreen) {
        const TPoint topLeft = AControl->ScreenToClient(AScreen.TopLeft());
        return Bounds(topLeft.X, topLeft.Y, AScreen.Width(), AScreen.Height());
    }

    // X and Y count from the top left of the whole window, frame included. A client device context
    // would not do, as the corner between the bars lies outside the client area.
    COLORREF CornerPixel(int X, int Y) {
        HDC dc = GetWindowDC(list->Handle());
        const COLORREF pixel = GetPixel(dc, X, Y);
        ReleaseDC(list->Handle(), dc);
        return pixel;
    }

    TListContainer* container = nullptr;
    TImagedInnerListBox* list = nullptr;
};

// A drag over the inner list reaches the container at the point in the container's terms,
// and the container's drop follows; the container shows its inner list's drag images.
TEST_F(cxInnerListBoxTest, DragsOverTheListAreTheContainersAndItsImagesTheLists) {
    Fill(3);
    auto* source = Child<TDragSource>(form, Bounds(250, 10, 40, 40));
    // With the automatic mode a press on the source begins the drag by itself, so the test needs
    // to inject mouse input and nothing else.
    source->SetDragMode(dmAutomatic);
    Pump();
    std::vector<std::string> heard;
    // Entering and leaving are left out of the record, so its first entry is the first move over
    // the list. Accept must be true for the source, since a drop is delivered just to a target
    // that accepts the drag.
    container->SetOnDragOver([&](TObject*, TObject* Source, Integer X, Integer Y, TDragState State, bool& Accept) {
        if (State == dsDragMove) heard.push_back("over " + std::to_string(X) + "," + std::to_string(Y));
        Accept = Source == source;
    });
    container->SetOnDragDrop([&](TObject*, TObject*, Integer X, Integer Y) {
        heard.push_back("drop " + std::to_string(X) + "," + std::to_string(Y));
    });
    MoveTo(source, {20, 20});
    Press(source, {20, 20});
    MoveTo(list, {10, 10});
    MoveTo(list, {30, 40});
    Release(list, {30, 40});
    // Calling back() or front() on an empty vector is undefined, so the test has to stop here if
    // no event arrived.
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), "drop 32,42") << "the list's point moved by its place in the container";
    EXPECT_EQ(heard.front(), "over 12,12");

    TDragImageList images(nullptr);
    list->images = &images;
    EXPECT_EQ(container->GetDragImages(), &images);
    // The images are a local object and the list outlives this scope, so the pointer is cleared
    // before it could dangle. The same step shows that the container asks the list each time and
    // passes on a null.
    list->images = nullptr;
    EXPECT_EQ(container->GetDragImages(), nullptr);
}

TEST_F(cxInnerListBoxTest, TypeAheadSelectsTheFirstItemBeginningWithWhatWasTypedInTime) {
    // The order matters: "abacus" (1) stands before "abc" (3), so typing "ab" has to give 1, and 3
    // is reached by the third letter alone.
    for (const char16_t* item : {u"apple", u"abacus", u"banana", u"abc", u"bread"}) list->Items()->Add(item);
    list->SetAutoCompleteDelay(500);
    list->SetFocus();
    Pump();
    struct TStep {
        WORD key;
        UInt64 pauseBefore;
        Integer expectedIndex;
        const char16_t* expectedFilter;
    };
    // With a delay of 500, pauses of 100 extend the filter, and the pause of 600 starts it anew,
    // so the second B gives "b" and banana (2) instead of "abcb". Backspace shortens "br" to "b"
    // and goes back from bread (4) to banana. An emptied filter gives item 0, and a further
    // Backspace leaves it so. Z matches nothing: the filter becomes "z" and the index stays 0.
    const TStep steps[] = {
        {'A', 0, 0, u"a"},   {'B', 100, 1, u"ab"},          {'C', 100, 3, u"abc"},
        {'B', 600, 2, u"b"}, {'R', 100, 4, u"br"},          {VK_BACK, 100, 2, u"b"},
        {VK_BACK, 100, 0, u""}, {VK_BACK, 100, 0, u""},     {'Z', 100, 0, u"z"},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(testing::Message() << "key " << step.key << " after " << step.pauseBefore << " ms");
        // The clock moves before the key, so the pause counts as the time since the previous key.
        // Ticking after it would shift each pause to the following step.
        Tick(step.pauseBefore);
        Type(step.key);
        EXPECT_EQ(list->ItemIndex(), step.expectedIndex);
        EXPECT_EQ(list->AutoCompleteFilter(), step.expectedFilter);
    }
}

TEST_F(cxInnerListBoxTest, EnterAndTabNeverReachTheListsKeyPressButEnterReachesTheContainer) {
    Fill(3);
    std::vector<Char> listKeys, containerKeys;
    list->SetOnKeyPress([&](TObject*, Char& Key) { listKeys.push_back(Key); });
    container->SetOnKeyPress([&](TObject*, Char& Key) { containerKeys.push_back(Key); });
    list->SetFocus();
    Pump();
    Type(VK_RETURN);
    Type(VK_TAB);
    // Tab may have moved the focus away, so the list takes it again; otherwise the X could go to
    // another control.
    list->SetFocus();
    Pump();
    Type('X');
    EXPECT_EQ(listKeys, std::vector<Char>{u'x'});
    // The extra parentheses keep the macro from splitting the initializer at its comma. Tab is
    // missing from both records, while Enter is in the container's alone.
    EXPECT_EQ(containerKeys, (std::vector<Char>{Char(VK_RETURN), u'x'}));
}

TEST_F(cxInnerListBoxTest, APressOnASelectedItemOfAMultipleSelectionStartsTheContainersDrag) {
    Fill(5);
    list->SetMultiSelect(true);
    list->SetDragMode(dmAutomatic);
    list->SetSelected(1, true);
    list->SetSelected(3, true);
    const TRect second = list->ItemRect(1);
    // Item 1 is already selected. In a plain multiple selection list a press would reduce the
    // selection to that item, so item 3 staying selected shows that the press was taken for a
    // drag.
    Press(list, {second.Left + 5, second.Top + 2});
    EXPECT_EQ(container->DragAndDropState(), ddsStarting);
    EXPECT_TRUE(list->Selected(1));
    EXPECT_TRUE(list->Selected(3)) << "the selection stays";
    EXPECT_EQ(list->DragMode(), dmAutomatic) << "restored after the press";
    Release(list, {second.Left + 5, second.Top + 2});
    // The state is put back by hand, so that the starting state checked after the second press
    // comes from that press and is not left over from the first.
    container->SetDragAndDropState(ddsNone);

    const TRect fifth = list->ItemRect(4);
    Press(list, {fifth.Left + 5, fifth.Top + 2});
    EXPECT_TRUE(list->Selected(4)) << "a press on another item is the list's";
    EXPECT_EQ(container->DragAndDropState(), ddsStarting);
    Release(list, {fifth.Left + 5, fifth.Top + 2});
}

TEST_F(cxInnerListBoxTest, LibraryBarsTakeTheSystemBarsPlaceRangeAndPositionAndScrollTheList) {
    Fill(40);
    TcxScrollBar* bar = list->VScrollBar();
    ASSERT_TRUE(bar->Visible());
    EXPECT_EQ(bar->Parent(), container);
    // Both rectangles are in the container's client terms, which makes this an exact check that
    // the library bar covers the system bar.
    EXPECT_EQ(bar->BoundsRect(), ToClient(container, SystemBar(list->Handle(), OBJID_VSCROLL)));
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(list->Handle(), SB_VERT, &info));
    EXPECT_EQ(bar->Min(), info.nMin);
    EXPECT_EQ(bar->Max(), info.nMax);
    EXPECT_EQ(bar->PageSize(), Integer(info.nPage));
    EXPECT_FALSE(list->HScrollBar()->Visible());

    list->SetTopIndex(5);
    Pump();
    EXPECT_EQ(bar->Position(), 5) << "the bar follows the list";

    // Five pixels above the lower end lies in the arrow button, and a line is one item, so the top
    // index goes from 5 to 6.
    Press(bar, {bar->Width() / 2, bar->Height() - 5});
    Release(bar, {bar->Width() / 2, bar->Height() - 5});
    EXPECT_EQ(list->TopIndex(), 6) << "a click on the down arrow scrolls the list a line";
    // Thirty pixels above the end is past the arrow and, with the list still near its top, below
    // the thumb. The length of a page depends on the row height, so the check asks just for more
    // than 6.
    Press(bar, {bar->Width() / 2, bar->Height() - 30});
    Release(bar, {bar->Width() / 2, bar->Height() - 30});
    EXPECT_GT(list->TopIndex(), 6) << "a click below the thumb scrolls a page";
    EXPECT_EQ(bar->Position(), list->TopIndex());
}

TEST_F(cxInnerListBoxTest, ABarWhoseSystemBarLiesOutsideIsHiddenWithZeroBounds) {
    Fill(40);
    // A scroll width of 600 is well over the list's 196, which brings up the horizontal bar.
    list->SetScrollWidth(600);
    Pump();
    ASSERT_TRUE(list->HScrollBar()->Visible());
    // The left end of the horizontal bar moves to a negative x in the container. The vertical bar
    // sits at the right end, about 186, and stays inside.
    list->SetBounds(-10, 2, 196, 116);
    Pump();
    EXPECT_FALSE(list->HScrollBar()->Visible()) << "its left end lies before the container's client area";
    EXPECT_EQ(list->HScrollBar()->BoundsRect(), (TRect{0, 0, 0, 0}));
    EXPECT_TRUE(list->VScrollBar()->Visible());
}

TEST_F(cxInnerListBoxTest, TheCornerBetweenBothBarsIsFilledInTheSizeGripColour) {
    Fill(40);
    list->SetScrollWidth(600);
    Pump();
    ASSERT_TRUE(list->HScrollBar()->Visible());
    ASSERT_TRUE(list->VScrollBar()->Visible());
    const TRect grip = list->SizeGripRect();
    ASSERT_FALSE(IsRectEmpty(&grip));
    EXPECT_EQ(grip.Width(), list->VScrollBar()->Width());
    EXPECT_EQ(grip.Height(), list->HScrollBar()->Height());
    const COLORREF expected = COLORREF(ColorToRGB(container->LookAndFeel()->Painter()->DefaultSizeGripAreaColor()));
    // Painting the corner red first, and reading the red back, makes sure that the expected colour
    // found later comes from the message under test and not from an earlier paint.
    auto spoilCorner = [&] {
        HDC dc = GetWindowDC(list->Handle());
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(dc, &grip, red);
        DeleteObject(red);
        ReleaseDC(list->Handle(), dc);
        EXPECT_EQ(CornerPixel(grip.Left + 1, grip.Top + 1), RGB(255, 0, 0));
    };
    spoilCorner();
    // A wParam of 1 asks for the whole frame to be painted, not for an update region.
    SendMessage(list->Handle(), WM_NCPAINT, 1, 0);
    EXPECT_EQ(CornerPixel(grip.Left + 1, grip.Top + 1), expected);
    // Right and Bottom are exclusive, so the last pixel of the grip lies one before them.
    EXPECT_EQ(CornerPixel(grip.Right - 1, grip.Bottom - 1), expected);

    // Printing the frame fills the corner on the window and prints the rest without it.
    spoilCorner();
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    SendMessage(list->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(memory), PRF_NONCLIENT | PRF_CLIENT);
    DeleteDC(memory);
    EXPECT_EQ(CornerPixel(grip.Left + 1, grip.Top + 1), expected);
}

TEST_F(cxInnerListBoxTest, ItemVisibleAsksForAnyCornerInsideTheList) {
    Fill(40);
    // The division rounds down to the rows that fit whole. With rows of 13, for instance, 116 / 13
    // gives 8: items 0 to 7 fit, item 8 spans 104 to 117 and is cut off, and item 10 starts at
    // 130, outside.
    const Integer rows = list->Height() / list->ItemRect(0).Height();
    EXPECT_TRUE(list->ItemVisible(0));
    EXPECT_TRUE(list->ItemVisible(rows - 1));
    EXPECT_TRUE(list->ItemVisible(rows)) << "the partly shown row";
    EXPECT_FALSE(list->ItemVisible(rows + 2));
}

TEST_F(cxInnerListBoxTest, AFreeStandingListTypesAheadAndLaysItsBarsOnItsParentWithoutAGrip) {
    auto* freeList = Child<TcxCustomInnerListBox>(form, Bounds(220, 10, 150, 100));
    // Thirty items take the indices 0 to 29, so "zebra" gets 30, far enough down that selecting it
    // has to scroll the list.
    for (Integer i = 0; i < 30; ++i) freeList->Items()->Add(i % 2 ? u"odd" : u"even");
    freeList->Items()->Add(u"zebra");
    freeList->SetScrollWidth(500);
    Pump();
    EXPECT_EQ(freeList->VScrollBar()->Parent(), form);
    EXPECT_TRUE(freeList->VScrollBar()->Visible());
    EXPECT_TRUE(freeList->HScrollBar()->Visible());
    const TRect grip = freeList->SizeGripRect();
    EXPECT_TRUE(IsRectEmpty(&grip)) << "the grip is a container's";
    std::vector<Char> keys;
    freeList->SetOnKeyPress([&](TObject*, Char& Key) { keys.push_back(Key); });
    freeList->SetFocus();
    Pump();
    Type('Z');
    EXPECT_EQ(freeList->ItemIndex(), 30);
    EXPECT_EQ(freeList->VScrollBar()->Position(), freeList->TopIndex());
    Type(VK_RETURN);
    EXPECT_EQ(keys, std::vector<Char>{u'z'}) << "Enter is kept from the list's own handler too";
}

TEST_F(cxInnerListBoxTest, TheContainersOwnBarsFollowItsInnerControlsSystemBars) {
    // The flag was false when the window was first made, so the window is made again with it set,
    // before the bars are asked for.
    container->libraryBars = true;
    container->RecreateWnd();
    Pump();
    Fill(40);
    list->SetScrollWidth(600);
    // The container's bars are brought up to date by this call once the list's range has changed;
    // the same call follows when the list is emptied below.
    container->UpdateScrollBarsParameters();
    Pump();
    IcxControlScrollBar* vert = container->VScrollBar();
    IcxControlScrollBar* horz = container->HScrollBar();
    ASSERT_NE(vert, nullptr);
    ASSERT_NE(horz, nullptr);
    EXPECT_TRUE(vert->GetVisible());
    EXPECT_TRUE(horz->GetVisible());
    EXPECT_EQ(vert->GetBoundsRect(), ToClient(container, SystemBar(list->Handle(), OBJID_VSCROLL)));
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    GetScrollInfo(list->Handle(), SB_VERT, &info);
    EXPECT_EQ(vert->GetMax(), info.nMax);
    EXPECT_EQ(vert->GetPageSize(), Integer(info.nPage));
    EXPECT_EQ(vert->GetPosition(), info.nPos);
    EXPECT_TRUE(container->SizeGripData().Visible) << "both bars over an inner control of the library";
    EXPECT_EQ(container->SizeGripData().Bounds.Width(), vert->GetWidth());

    // Both causes of scrolling are taken away, the wide row and the forty items, so neither system
    // bar is left to follow.
    list->SetScrollWidth(0);
    list->Items()->Clear();
    container->UpdateScrollBarsParameters();
    Pump();
    EXPECT_FALSE(vert->GetVisible()) << "no system bar, no library bar";
    EXPECT_FALSE(horz->GetVisible());
    EXPECT_FALSE(container->SizeGripData().Visible);
}

}  // namespace
