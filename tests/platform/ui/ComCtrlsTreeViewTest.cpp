/*
 * Drives a tree view through node calls, window messages and injected mouse moves, and checks that
 * its node objects and the native items stay in step. The fixture creates the tree without a
 * parent, so a test decides whether nodes, colours and states are set before or after Show gives
 * it a window. Fill builds one small hierarchy whose node pointers the tests compare, and the
 * deletion and change events write to a shared log that tests clear before the step they measure.
 * Time comes from a test clock, so hint pauses pass when a test advances it and pumps messages.
 */
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/win/Input.h"
#include "platform/win/Timers.h"
#include "platform/win/Windows.h"

#include "tests/platform/ui/ComCtrlsTestSupport.h"
#include "tests/platform/win/GdiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

class TreeViewControl : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWindowSystem();
        UseTestClock(1000);
        form = new TForm(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, 300, 300);
        tree = new TTreeView(form);
        tree->SetBounds(0, 0, 200, 200);
        // The node's text is still readable while OnDeletion runs, so the log can tell which node
        // went. OnChange may bring a null node, which is why the next handler checks it first.
        tree->SetOnDeletion([this](TObject*, TTreeNode* node) { log.push_back("delete " + Narrow(node->Text())); });
        tree->SetOnChange([this](TObject*, TTreeNode* node) { log.push_back("change " + Narrow(node ? node->Text() : u"")); });
    }
    void TearDown() override {
        // The form owns the tree, so this frees both. Deletion events may still write to the log
        // here, which works because TearDown runs before the fixture's members are destroyed.
        form->Free();
        ResetWindowSystem();
        UseSystemClock();
    }
    // Documents { Letters, Reports { 2025 } }, Music
    void Fill() {
        // Add takes a sibling and AddChild a parent: a null sibling makes a top-level node, and
        // Music, added beside docs, becomes the second one. Depth first the order is Documents 0,
        // Letters 1, Reports 2, 2025 3, Music 4.
        docs = tree->Items()->Add(nullptr, u"Documents");
        letters = tree->Items()->AddChild(docs, u"Letters");
        reports = tree->Items()->AddChild(docs, u"Reports");
        // The address of marker is the node's data, by which the recreation test checks that data
        // survives a new window.
        year = tree->Items()->AddChildObject(reports, u"2025", &marker);
        music = tree->Items()->Add(docs, u"Music");
    }
    // HandleNeeded makes sure the window exists on return, so callers can use item ids and send
    // messages at once. The colour test calls this again on a tree that is already shown.
    void Show() {
        tree->SetParent(form);
        form->Show();
        tree->HandleNeeded();
    }

    TForm* form = nullptr;
    TTreeView* tree = nullptr;
    TTreeNode *docs = nullptr, *letters = nullptr, *reports = nullptr, *year = nullptr, *music = nullptr;
    int marker = 0;
    std::vector<std::string> log;
};

TEST_F(TreeViewControl, NodesMadeBeforeTheWindowBecomeItsItemsWithTheirStates) {
    Fill();
    docs->SetExpanded(true);
    tree->SetSelected(reports);
    EXPECT_EQ(5, tree->Items()->Count());
    // Without a window a node has no native item, yet it already keeps its expansion and selection
    // for the item made later.
    EXPECT_EQ(nullptr, docs->ItemId());
    Show();
    ASSERT_NE(nullptr, docs->ItemId());
    EXPECT_TRUE(docs->Expanded());
    EXPECT_FALSE(reports->Expanded());
    EXPECT_EQ(reports, tree->Selected());
    // GetNode goes the other way, from the native item back to its node object.
    EXPECT_EQ(docs, tree->Items()->GetNode(docs->ItemId()));
    EXPECT_EQ(u"2025", tree->Items()->Item(3)->Text());
    EXPECT_EQ(3, year->AbsoluteIndex());
    EXPECT_EQ(2, year->Level());
    // GetNext walks depth first and also enters collapsed nodes: Reports is not expanded, yet its
    // next node is 2025, and Music follows that.
    EXPECT_EQ(music, reports->GetNext()->GetNext());
    EXPECT_TRUE(log.empty());  // restoring fires no events
    // Documents has two children, at indexes 0 and 1, so 2 is the first index out of range.
    EXPECT_THROW(docs->Item(2), ERangeError);
}

TEST_F(TreeViewControl, EventsCanVetoSelectionExpansionAndEditing) {
    Fill();
    Show();
    bool allowChange = false, allowExpand = false;
    // Both handlers read the flags by reference, so the test switches between refusing and
    // allowing without setting them again.
    tree->SetOnChanging([&](TObject*, TTreeNode*, bool& allow) { allow = allowChange; });
    tree->SetOnExpanding([&](TObject*, TTreeNode*, bool& allow) { allow = allowExpand; });
    tree->SetSelected(music);
    EXPECT_NE(music, tree->Selected());
    allowChange = true;
    tree->SetSelected(music);
    EXPECT_EQ(music, tree->Selected());
    // One entry for two attempts: the refused selection fired no OnChange.
    EXPECT_EQ(std::vector<std::string>{"change Music"}, log);

    docs->Expand(false);
    EXPECT_FALSE(docs->Expanded());
    allowExpand = true;
    docs->Expand(false);
    EXPECT_TRUE(docs->Expanded());

    // The edited text passes OnEdited, which may change it.
    tree->SetOnEdited([](TObject*, TTreeNode*, String& s) { s += u"!"; });
    // EditText opens the in-place editor, and the control hands out its window. Enter sent to that
    // window ends the edit, so "Mail" passes OnEdited and is stored as "Mail!".
    ASSERT_TRUE(letters->EditText());
    HWND edit = reinterpret_cast<HWND>(SendMessage(tree->Handle(), TVM_GETEDITCONTROL, 0, 0));
    SetWindowText(edit, u"Mail");
    SendMessage(edit, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(u"Mail!", letters->Text());
    // Asks the native item for its text as well, because the text OnEdited changed must reach both
    // the node and the control.
    TVITEMW item;
    Char buffer[32];
    item.mask = TVIF_TEXT;
    item.hItem = letters->ItemId();
    item.pszText = buffer;
    item.cchTextMax = 32;
    SendMessage(tree->Handle(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(String(u"Mail!"), String(buffer));

    tree->SetOnEditing([](TObject*, TTreeNode*, bool& allow) { allow = false; });
    EXPECT_FALSE(letters->EditText());
    tree->SetReadOnly(true);
    // With the vetoing handler removed, the refusal that follows can come only from ReadOnly.
    tree->SetOnEditing(nullptr);
    EXPECT_FALSE(letters->EditText());
}

TEST_F(TreeViewControl, DeletingTellsOnDeletionChildrenFirstWithOrWithoutAWindow) {
    for (bool window : {false, true}) {
        SCOPED_TRACE(window ? "with a window" : "without a window");
        log.clear();
        // On the second pass Music is left over from the first. Its deletion is logged here, so
        // the log is cleared again just before the deletion under test.
        tree->Items()->Clear();
        Fill();
        if (window) Show();
        log.clear();
        docs->Delete();
        // Each node is reported after its own children, and siblings in order: 2025 comes before
        // Reports, and Documents last.
        EXPECT_EQ((std::vector<std::string>{"delete Letters", "delete 2025", "delete Reports", "delete Documents"}),
                  log);
        EXPECT_EQ(1, tree->Items()->Count());
        EXPECT_EQ(music, tree->Items()->GetFirstNode());
    }
}

TEST_F(TreeViewControl, RecreatingTheWindowKeepsTheNodesUnlessToldNotTo) {
    Fill();
    Show();
    docs->Expand(false);
    reports->Expand(false);
    tree->SetSelected(year);
    log.clear();
    // Destroys the window, and HandleNeeded then makes sure of a new one. The log must stay empty,
    // so neither the teardown nor the rebuilding may look like deletions or selection changes.
    tree->RecreateWnd();
    tree->HandleNeeded();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(5, tree->Items()->Count());
    EXPECT_EQ(year, tree->Selected());
    EXPECT_TRUE(reports->Expanded());
    EXPECT_EQ(&marker, year->Data());
    // Item ids belong to a window, so the node must be reachable through the id it got from the
    // new one.
    EXPECT_EQ(year, tree->Items()->GetNode(year->ItemId()));

    // Without restoring, the nodes go with the old window: all five are reported deleted and the
    // new tree starts empty.
    tree->SetCreateWndRestores(false);
    log.clear();
    tree->RecreateWnd();
    tree->HandleNeeded();
    // rfind with position 0 tests for a prefix, so other entries, such as a selection change, are
    // not counted.
    EXPECT_EQ(5, std::count_if(log.begin(), log.end(), [](const std::string& s) { return s.rfind("delete", 0) == 0; }));
    EXPECT_EQ(0, tree->Items()->Count());
}

TEST_F(TreeViewControl, FreeingTheViewDeletesEveryNodeThroughOnDeletion) {
    Fill();
    Show();
    tree->Free();
    tree = nullptr;
    EXPECT_EQ(5, std::count_if(log.begin(), log.end(), [](const std::string& s) { return s.rfind("delete", 0) == 0; }));
}

}  // namespace

namespace {

TEST_F(TreeViewControl, TheMouseReachesTheControlAndThenTheMouseEvents) {
    Fill();
    Show();
    int downs = 0;
    tree->SetOnMouseDown([&](TObject*, TMouseButton, TShiftState, Integer, Integer) {
        ++downs;
        EXPECT_TRUE(docs->Expanded());  // the control acted before the event
    });
    TRect row = docs->DisplayRect(false);
    // Half an indent from the left edge, at mid-row, hits the expand button of a top-level node,
    // so the press opens Documents instead of selecting it.
    SendMessage(tree->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(tree->Indent() / 2, (row.Top + row.Bottom) / 2));
    SendMessage(tree->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(tree->Indent() / 2, (row.Top + row.Bottom) / 2));
    EXPECT_TRUE(docs->Expanded());
    EXPECT_EQ(1, downs);
    // Passing true gives the label's rectangle, false the whole row's. Letters has a place on
    // screen only because the first click expanded its parent.
    TRect label = letters->DisplayRect(true);
    SendMessage(tree->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(label.Left + 2, label.Top + 2));
    SendMessage(tree->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(label.Left + 2, label.Top + 2));
    EXPECT_EQ(letters, tree->Selected());
    // The handler refers to the local downs, while the tree lives on until TearDown.
    tree->SetOnMouseDown(nullptr);
}

// A tree whose parent answers TVN_GETINFOTIPW (reflected back as CN_NOTIFY) with the node's text.
class TTipTreeView : public TTreeView {
    QV_CLASS(TTipTreeView, TTreeView)
    explicit TTipTreeView(TComponent* AOwner) : TTreeView(AOwner) {}
    // One entry for each request, so its size shows whether the control asked again or not at all.
    std::vector<HTREEITEM> asked;

protected:
    void CNNotify(TMessage& Message) override {
        auto* hdr = reinterpret_cast<NMHDR*>(Message.LParam);
        // Other notifications go on to the base class, which needs them to keep the nodes and
        // events working.
        if (hdr->code != TVN_GETINFOTIPW) return inherited::CNNotify(Message);
        auto* request = reinterpret_cast<NMTVGETINFOTIPW*>(hdr);
        asked.push_back(request->hItem);
        String tip = u"Carpeta " + Items()->GetNode(request->hItem)->Text();
        // The comparison is strict to leave room for the terminating null: a tip of cchTextMax
        // characters would not fit. On failure the macro returns before anything is written.
        ASSERT_LT(static_cast<int>(tip.size()), request->cchTextMax);
        std::copy(tip.begin(), tip.end(), request->pszText);
        request->pszText[tip.size()] = 0;
    }
};

TEST_F(TreeViewControl, InfoTipAsksTheParentForTheRestingNodeAndHidesWhenThePointerLeavesIt) {
    // Replaces the fixture's tree before Fill and Show, so the nodes and the window belong to the
    // class that answers tip requests. The new tree has no logging handlers.
    tree->Free();
    auto* tips = new TTipTreeView(form);
    tree = tips;
    tree->SetBounds(0, 0, 200, 200);
    tree->SetShowHint(true);
    Fill();
    Show();
    // The pauses belong to the application, which outlives the test, so they are kept here and put
    // back at the end.
    const Integer pause = Application->HintPause(), shortPause = Application->HintShortPause(),
                  hidePause = Application->HintHidePause();
    Application->SetHintPause(500);
    Application->SetHintShortPause(50);
    Application->SetHintHidePause(0);
    HWND window = tree->Handle();
    SetWindowLong(window, GWL_STYLE, GetWindowLong(window, GWL_STYLE) | static_cast<LONG>(TVS_INFOTIP));
    auto pump = [] { Application->ProcessMessages(); };
    // Advances the clock first and then pumps, so that timers now due get delivered. The 600 ms
    // used below exceed the 500 ms hint pause.
    auto wait = [&](UInt64 ms) {
        AdvanceTestClock(ms);
        pump();
    };
    auto moveTo = [&](TPoint at) {
        InjectMouseMove(tree->ClientToScreen(at));
        pump();
    };
    // Gives the text of a hint that is really on screen. HandleAllocated is checked before Handle
    // is used, so the look itself does not depend on a window being there.
    auto shown = []() -> String {
        THintWindow* hint = Application->HintWindow();
        if (!hint || !hint->Showing() || !hint->HandleAllocated() || !IsWindowVisible(hint->Handle())) return u"";
        return hint->Text();
    };
    auto onLabel = [](TTreeNode* node, int right = 0) {
        TRect label = node->DisplayRect(true);
        return TPoint{label.Left + 2 + right, (label.Top + label.Bottom) / 2};
    };

    moveTo(onLabel(music));
    wait(600);
    EXPECT_EQ(std::vector<HTREEITEM>{music->ItemId()}, tips->asked);
    EXPECT_EQ(u"Carpeta Music", shown());
    // Five pixels further is still the same label: the tip stays up and the parent is not asked a
    // second time.
    moveTo(onLabel(music, 5));
    wait(600);
    EXPECT_EQ(1u, tips->asked.size());
    EXPECT_EQ(u"Carpeta Music", shown());

    // Below the last row: hidden at once, and no node to ask about.
    TRect last = music->DisplayRect(false);
    moveTo({20, last.Bottom + 20});
    EXPECT_EQ(u"", shown());
    wait(600);
    EXPECT_EQ(1u, tips->asked.size());
    EXPECT_EQ(u"", shown());

    // With tool tips off the parent is not asked even with the info-tip style.
    tree->SetToolTips(false);
    // The handle is read and the style set again, so the check holds whether or not changing
    // ToolTips replaced the window.
    window = tree->Handle();
    SetWindowLong(window, GWL_STYLE, GetWindowLong(window, GWL_STYLE) | static_cast<LONG>(TVS_INFOTIP));
    moveTo(onLabel(docs));
    wait(600);
    EXPECT_EQ(1u, tips->asked.size());
    EXPECT_EQ(u"", shown());
    Application->CancelHint();
    Application->SetHintPause(pause);
    Application->SetHintShortPause(shortPause);
    Application->SetHintHidePause(hidePause);
}

// The view's colour is the window's background and its font's colour the labels', whether they
// are set before the window is made or while it stands.
TEST_F(TreeViewControl, ColourAndFontColourPaintTheWindow) {
    struct TColourCase {
        const char* when;
        bool beforeWindow;
        TColor background, text;
    };
    // The order matters: both cases use the same tree and nothing takes its window away, so the
    // case without a window has to come first.
    const TColourCase cases[] = {
        {"before the window", true, clYellow, clMaroon},
        {"with the window", false, clAqua, clNavy},
    };
    Fill();
    for (const TColourCase& c : cases) {
        SCOPED_TRACE(c.when);
        if (!c.beforeWindow) Show();
        tree->SetColor(c.background);
        tree->Font()->SetColor(c.text);
        if (c.beforeWindow) Show();
        HWND window = tree->Handle();
        EXPECT_EQ(ColorToRGB(c.background), static_cast<Integer>(SendMessage(window, TVM_GETBKCOLOR, 0, 0)));
        EXPECT_EQ(ColorToRGB(c.text), static_cast<Integer>(SendMessage(window, TVM_GETTEXTCOLOR, 0, 0)));
        // The surface starts in a colour that neither case uses, so a pixel the tree left
        // unpainted cannot pass for its background.
        TTestSurface s(200, 200, RGB(1, 2, 3));
        SendMessage(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(s.dc()), 0);
        EXPECT_EQ(static_cast<COLORREF>(ColorToRGB(c.background)), GetPixel(s.dc(), 150, 190));
        const TRect label = docs->DisplayRect(true);
        // Counts exact matches inside the label. Some pixels must have the font's colour and none
        // the system's text colour, which would show that the font's colour was ignored.
        int inked = 0, systemText = 0;
        for (int y = label.Top; y < label.Bottom; ++y)
            for (int x = label.Left; x < label.Right; ++x) {
                const COLORREF pixel = GetPixel(s.dc(), x, y);
                if (pixel == static_cast<COLORREF>(ColorToRGB(c.text))) ++inked;
                if (pixel == GetSysColor(COLOR_WINDOWTEXT)) ++systemText;
            }
        EXPECT_GT(inked, 0) << "the label is drawn in the font's colour";
        EXPECT_EQ(0, systemText);
    }
}

}  // namespace
