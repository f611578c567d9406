// The inner tree view in its container on a headless form, input injected: keys and mouse go
// to the container first, Tab stays out of the host tree, Ctrl+Tab stays with the dialog, and
// the container's library scroll bars follow the tree.
#include "controls/shell/cxTreeView.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Forms.h"
#include "platform/win/Input.h"
#include "platform/win/Windows.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Holds one container on a shown form. inner_ is borrowed from the container, which the form owns,
// so deleting the form ends all three.
class TreeViewContainerTest : public ::testing::Test {
protected:
    void SetUp() override {
        form_ = new TForm(nullptr);
        form_->SetBounds(0, 0, 300, 300);
        container_ = new TcxTreeViewContainer(form_);
        container_->SetParent(form_);
        container_->SetBounds(20, 30, 200, 150);
        inner_ = container_->InnerTreeView();
        form_->Show();
        Application->ProcessMessages();
    }
    void TearDown() override {
        delete form_;
        Application->ProcessMessages();
    }
    TForm* form_ = nullptr;
    TcxTreeViewContainer* container_ = nullptr;
    TcxBaseInnerTreeView* inner_ = nullptr;
};

TEST_F(TreeViewContainerTest, TheInnerTreeLivesInTheContainerAndAnswersForIt) {
    EXPECT_EQ(container_, inner_->Parent());
    EXPECT_EQ(inner_, container_->InnerControl());
    EXPECT_EQ(static_cast<TcxContainer*>(container_), inner_->GetControlContainer());
    EXPECT_FALSE(inner_->ParentShowHint());
    EXPECT_TRUE(inner_->ControlStyle().Contains(csDoubleClicks));
    // Only the container is disabled and enabled here, so the inner tree's answer has to come from
    // the container's state.
    container_->SetEnabled(false);
    EXPECT_FALSE(inner_->CanFocus()) << "focusable exactly when the container is";
    container_->SetEnabled(true);
    EXPECT_TRUE(inner_->CanFocus());
    // Settings reach the inner tree.
    container_->SetReadOnly(true);
    EXPECT_TRUE(inner_->ReadOnly());
    container_->SetShowLines(false);
    EXPECT_FALSE(inner_->ShowLines());
}

TEST_F(TreeViewContainerTest, TabNeverReachesTheHostTreeAndEnterOnlyTheContainer) {
    std::vector<Char> containerKeys, treeKeys;
    container_->SetOnKeyPress([&](TObject*, Char& Key) { containerKeys.push_back(Key); });
    inner_->SetOnKeyPress([&](TObject*, Char& Key) { treeKeys.push_back(Key); });
    // WM_CHAR is sent straight to the tree's window, past any dialog key handling. Of the three
    // characters, Tab should show up in neither list, Enter in the container's only, and x in
    // both.
    for (Char key : {Char(VK_TAB), Char(VK_RETURN), Char(u'x')}) SendMessage(inner_->Handle(), WM_CHAR, key, 0);
    EXPECT_EQ((std::vector<Char>{VK_RETURN, u'x'}), containerKeys);
    EXPECT_EQ(std::vector<Char>{u'x'}, treeKeys);
}

TEST_F(TreeViewContainerTest, TheTreeClaimsTabAndCharactersButNotCtrlTab) {
    // WM_GETDLGCODE is how a dialog asks a control which keys it wants for itself. Without
    // DLGC_WANTTAB, the dialog uses Tab for its own navigation.
    const auto plain = SendMessage(inner_->Handle(), WM_GETDLGCODE, 0, 0);
    EXPECT_TRUE(plain & DLGC_WANTTAB);
    EXPECT_TRUE(plain & DLGC_WANTCHARS);
    InjectKey(VK_CONTROL, true);
    // The key state a thread sees changes only as it takes the input messages from its queue, so
    // the injected Ctrl has to be processed before the question is asked again.
    Application->ProcessMessages();
    const auto withCtrl = SendMessage(inner_->Handle(), WM_GETDLGCODE, 0, 0);
    // Ctrl is released before the expectations, so a failing one can't leave the key held for
    // later tests.
    InjectKey(VK_CONTROL, false);
    Application->ProcessMessages();
    EXPECT_FALSE(withCtrl & DLGC_WANTTAB);
    EXPECT_TRUE(withCtrl & DLGC_WANTCHARS);
}

TEST_F(TreeViewContainerTest, TabAndShiftTabLeaveTheTreeForTheNextControl) {
    auto* next = new TcxTreeViewContainer(form_);
    next->SetParent(form_);
    next->SetBounds(20, 200, 200, 60);
    // The explicit tab order makes next the neighbour of container_ in both directions: Tab goes
    // from 0 to 1, Shift+Tab from 1 back to 0.
    container_->SetTabOrder(0);
    next->SetTabOrder(1);
    Application->ProcessMessages();
    inner_->SetFocus();
    Application->ProcessMessages();
    // Focus is compared by the inner trees' handles, because they take the keyboard and not the
    // containers. If it isn't here at the start, the strokes below prove nothing.
    ASSERT_EQ(inner_->Handle(), GetFocus());
    InjectKeyStroke(VK_TAB);
    Application->ProcessMessages();
    EXPECT_EQ(next->InnerTreeView()->Handle(), GetFocus());
    // Shift is held around the stroke, and the three inputs are processed in the order they were
    // injected.
    InjectKey(VK_SHIFT, true);
    InjectKeyStroke(VK_TAB);
    InjectKey(VK_SHIFT, false);
    Application->ProcessMessages();
    EXPECT_EQ(inner_->Handle(), GetFocus());
}

TEST_F(TreeViewContainerTest, KeysAndMouseReachTheContainerFirstInItsCoordinates) {
    std::vector<Word> containerDowns, treeDowns;
    container_->SetOnKeyDown([&](TObject*, Word& Key, TShiftState) {
        containerDowns.push_back(Key);
        // A key set to 0 counts as handled and goes no further. It is recorded first, so Delete
        // appears in the container's list but not in the tree's, while Down appears in both.
        if (Key == VK_DELETE) Key = 0;  // the container keeps this one
    });
    inner_->SetOnKeyDown([&](TObject*, Word& Key, TShiftState) { treeDowns.push_back(Key); });
    inner_->SetFocus();
    Application->ProcessMessages();
    InjectKeyStroke(VK_DELETE);
    InjectKeyStroke(VK_DOWN);
    Application->ProcessMessages();
    EXPECT_EQ((std::vector<Word>{VK_DELETE, VK_DOWN}), containerDowns);
    EXPECT_EQ(std::vector<Word>{VK_DOWN}, treeDowns);

    std::vector<TPoint> downs;
    bool innerDownSeen = false;
    container_->SetOnMouseDown([&](TObject*, TMouseButton, TShiftState, Integer X, Integer Y) {
        downs.push_back(TPoint{X, Y});
        // Read inside the handler, because the flag is expected to hold only while the inner
        // tree's press is being handled. It must be false again once press and release are
        // processed.
        innerDownSeen = container_->InnerControlMouseDown();
    });
    const TPoint at{15, 12};
    // Injected mouse input takes screen coordinates, so the tree's point is converted first.
    InjectMouseButton(VK_LBUTTON, true, inner_->ClientToScreen(at));
    InjectMouseButton(VK_LBUTTON, false, inner_->ClientToScreen(at));
    Application->ProcessMessages();
    ASSERT_EQ(1u, downs.size());
    // The container reports the point in its own coordinates. With the tree at (2, 2) inside it,
    // for example, (15, 12) would become (17, 14).
    EXPECT_EQ((TPoint{at.X + inner_->Left(), at.Y + inner_->Top()}), downs[0]);
    EXPECT_TRUE(innerDownSeen);
    EXPECT_FALSE(container_->InnerControlMouseDown());
}

TEST_F(TreeViewContainerTest, TheEventSeesEveryMessageFirstAndMayKeepIt) {
    std::vector<UINT> seen;
    container_->SetOnInnerTreeViewWndProc([&](TTreeView* ATree, TMessage& Message, bool& ADone) {
        EXPECT_EQ(inner_, ATree);
        // The handler also gets the window's other messages, so only characters are recorded, and
        // ADone is left alone for the rest.
        if (Message.Msg == WM_CHAR) {
            seen.push_back(Message.Msg);
            // Setting ADone keeps the message from the tree. Both characters are counted in seen,
            // but only m gets through to the key handler.
            ADone = Message.WParam == u'k';
        }
    });
    std::vector<Char> treeKeys;
    inner_->SetOnKeyPress([&](TObject*, Char& Key) { treeKeys.push_back(Key); });
    SendMessage(inner_->Handle(), WM_CHAR, u'k', 0);
    SendMessage(inner_->Handle(), WM_CHAR, u'm', 0);
    EXPECT_EQ(2u, seen.size());
    EXPECT_EQ(std::vector<Char>{u'm'}, treeKeys);
}

TEST_F(TreeViewContainerTest, TheLibraryScrollBarsFollowTheTree) {
    TTreeNode* parent = inner_->Items()->Add(nullptr, u"parent");
    // With the parent there are 41 rows in a container 150 pixels high. They would fit only at
    // under 4 pixels each, so the bar has to appear.
    for (int i = 0; i < 40; ++i) inner_->Items()->AddChild(parent, u"child " + IntToStr(i));
    parent->Expand(false);
    Application->ProcessMessages();
    IcxControlScrollBar* bar = container_->VScrollBar();
    ASSERT_NE(nullptr, bar);
    ASSERT_TRUE(bar->GetVisible()) << "forty rows do not fit";
    EXPECT_EQ(0, bar->GetPosition());
    // Scrolling through the library bar scrolls the tree, and the bar follows it.
    SendMessage(inner_->Handle(), WM_VSCROLL, SB_PAGEDOWN, 0);
    Application->ProcessMessages();
    EXPECT_EQ(GetScrollPos(inner_->Handle(), SB_VERT), bar->GetPosition());
    // Rules out the case where both positions agree merely because nothing scrolled.
    EXPECT_GT(bar->GetPosition(), 0);
    // Collapsing leaves the parent as the only row, so there is nothing to scroll and the bar has
    // to disappear.
    parent->Collapse(false);
    Application->ProcessMessages();
    EXPECT_FALSE(bar->GetVisible());
}

}  // namespace
