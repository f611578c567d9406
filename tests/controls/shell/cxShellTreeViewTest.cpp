// The shell tree view over the folder tree on disk, on a headless form with input injected:
// which folders it lists and when their buttons go, lazy loading through links and loops,
// navigation by path and re-rooting, renaming, and following changes on disk through the
// real notification, waiting a bounded real time while pumping messages.
#include "ShellTreeFixture.h"

#include "tests/support/ReferenceImage.h"

#include "controls/shell/cxShellListView.h"
#include "controls/shell/cxShellTreeView.h"
#include "platform/rtl/CodePage.h"
#include "platform/shell/Ole.h"
#include "platform/ui/AppEvnts.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/win/Input.h"
#include "platform/win/Sync.h"
#include "platform/win/Timers.h"
#include "platform/win/Windows.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <vector>

namespace {

std::vector<String> ChildNames(TTreeNode* ANode) {
    std::vector<String> names;
    if (!ANode) return names;
    for (Integer i = 0; i < ANode->Count(); ++i) names.push_back(ANode->Item(i)->Text());
    return names;
}

class ShellTreeViewTest : public ShellTreeTest {
protected:
    static void SetUpTestSuite() {
        ShellTreeTest::SetUpTestSuite();
        // Folders of this suite: accented names (one in Latin-1 bytes) and a nested area.
        std::filesystem::create_directories(ShellTree::Path("accents/d\xC3\xA9j\xC3\xA0 vu/inside"));
        std::filesystem::create_directories(ShellTree::Path(std::string("accents/latin-") + char(0xE9) + "-dir"));
    }

    void SetUp() override {
        std::filesystem::create_directories(ShellTree::Path("work/a/b"));
        std::filesystem::create_directories(ShellTree::Path("work/c"));
        form_ = new TForm(nullptr);
        form_->SetBounds(0, 0, 400, 700);
        tree_ = NewTree();
        tree_->SetParent(form_);
        tree_->SetBounds(0, 0, 320, 660);
        tree_->Options()->SetShowNonFolders(false);
        tree_->Root()->SetCustomPath(TreeText(""));
        tree_->Root()->SetBrowseFolder(bfCustomPath);
    }
    void TearDown() override {
        delete form_;
        Application->ProcessMessages();
        std::filesystem::remove_all(ShellTree::Path("work"));
        ShellTreeTest::TearDown();
    }
    virtual TcxShellTreeView* NewTree() { return new TcxShellTreeView(form_); }
    void Show() {
        form_->Show();
        Application->ProcessMessages();
    }
    TcxInnerShellTreeView* Inner() const { return tree_->InnerTreeView(); }
    TTreeNode* Node(const std::string& relative) { return Inner()->FindNodeByPidl(TreePidl(relative)); }
    TTreeNode* RootNode() const { return Inner()->Items()->GetFirstNode(); }
    // Expands a node as the user does: selected, then the right arrow.
    void ExpandByKey(TTreeNode* ANode) {
        ASSERT_NE(nullptr, ANode);
        Inner()->SetSelected(ANode);
        Inner()->SetFocus();
        Application->ProcessMessages();
        InjectKeyStroke(VK_RIGHT);
        Application->ProcessMessages();
    }
    // Lets the fetch thread complete every item on view and the idle hand-back show it.
    void FetchVisible() {
        Inner()->RequestVisibleItems();
        ASSERT_TRUE(PumpUntil([this] {
            TList* queue = Inner()->ItemsInfoGatherer()->FetchQueue()->LockList();
            const bool waiting = queue->Count() > 0;
            Inner()->ItemsInfoGatherer()->FetchQueue()->UnlockList();
            TList* processed = Inner()->ItemsInfoGatherer()->ProcessedItems()->LockList();
            const bool handing = processed->Count() > 0;
            Inner()->ItemsInfoGatherer()->ProcessedItems()->UnlockList();
            return !waiting && !handing && AllVisibleProcessed();
        }));
    }
    bool AllVisibleProcessed() {
        for (TTreeNode* node = RootNode(); node; node = node->GetNext()) {
            auto* producer = static_cast<TcxShellTreeItemProducer*>(node->Data());
            if (!node->Parent() || !node->IsVisible() || !producer || !producer->ShellItemInfo()) continue;
            if (!producer->ShellItemInfo()->Processed()) return false;
        }
        return true;
    }

    TForm* form_ = nullptr;
    TcxShellTreeView* tree_ = nullptr;
};

// ---- What the tree lists

TEST_F(ShellTreeViewTest, TheRootListsItsFoldersAndHiddenOnesOnlyWithShowHidden) {
    struct Case {
        bool showHidden;
        bool showNonFolders;
        std::vector<const char16_t*> present;
        std::vector<const char16_t*> absent;
    } cases[] = {
        {false, false, {u"sub", u"link-dir", u"locked", u"onlyfiles", u"up", u"work"}, {u".hiddendir", u"plain.txt", u".hidden"}},
        {true, false, {u".hiddendir", u"sub", u"onlyhidden"}, {u"plain.txt", u".hidden"}},
        {true, true, {u".hiddendir", u".hidden", u"plain.txt", u"with space \u00E9.txt"}, {}},
    };
    Show();
    ASSERT_NE(nullptr, RootNode());
    EXPECT_EQ(u"tree", RootNode()->Text());
    for (const Case& c : cases) {
        tree_->Options()->BeginUpdate();
        tree_->Options()->SetShowHidden(c.showHidden);
        tree_->Options()->SetShowNonFolders(c.showNonFolders);
        tree_->Options()->EndUpdate();
        Application->ProcessMessages();
        std::vector<String> names = ChildNames(RootNode());
        std::set<String> shown(names.begin(), names.end());
        EXPECT_EQ(names.size(), shown.size()) << "each item once";
        for (const char16_t* name : c.present) EXPECT_EQ(1u, shown.count(name)) << StringToUtf8(name) << c.showHidden;
        for (const char16_t* name : c.absent) EXPECT_EQ(0u, shown.count(name)) << StringToUtf8(name) << c.showHidden;
        // Folders come first.
        bool file = false;
        for (Integer i = 0; i < RootNode()->Count(); ++i) {
            auto* item = static_cast<TcxShellTreeItemProducer*>(RootNode()->Item(i)->Data())->ShellItemInfo();
            if (!item->IsFolder()) file = true;
            else EXPECT_FALSE(file) << StringToUtf8(item->Name());
        }
    }
}

TEST_F(ShellTreeViewTest, TheDesktopIsTheDefaultRootAndLeadsToTheTree) {
    // The browse dialog's tree: the desktop as root, folders only.
    auto* desktop = new TcxShellTreeView(form_);
    desktop->SetParent(form_);
    desktop->SetBounds(0, 0, 300, 400);
    desktop->Options()->SetShowNonFolders(false);
    delete tree_;
    tree_ = desktop;
    Show();
    ASSERT_NE(nullptr, RootNode());
    EXPECT_EQ(0, PidlSize(tree_->Root()->Pidl()));
    EXPECT_GT(RootNode()->Count(), 0);
    EXPECT_EQ(u"", tree_->AbsolutePath()) << "nothing selected yet";
    tree_->SetAbsolutePath(TreeText("onlyfolders/f1"));
    Application->ProcessMessages();
    EXPECT_EQ(TreeText("onlyfolders/f1"), tree_->AbsolutePath());
    EXPECT_TRUE(Inner()->Selected()->Parent()->Expanded());
}

TEST_F(ShellTreeViewTest, AccentedAndLatin1NamesAreShownAndFoundAgain) {
    Show();
    ExpandByKey(Node("accents"));
    std::vector<String> names = ChildNames(Node("accents"));
    ASSERT_EQ(2u, names.size());
    EXPECT_EQ(1, std::count(names.begin(), names.end(), String(u"d\u00E9j\u00E0 vu")));
    const std::string latinFolder = std::string("accents/latin-") + char(0xE9) + "-dir";
    TTreeNode* latin = Node(latinFolder);
    ASSERT_NE(nullptr, latin) << "the Latin-1 folder is found by its own identifier";
    EXPECT_FALSE(latin->Text().empty());
    EXPECT_EQ(GetItemDisplayName(FolderOf(TreePidl("accents")).Get(), ChildPidl(latinFolder)), latin->Text());
    // Selecting each leads back to its own identifier, so the real folder is reached.
    for (const std::string& folder : {std::string("accents/d\xC3\xA9j\xC3\xA0 vu"), latinFolder}) {
        Inner()->SetSelected(Node(folder));
        PItemIDList selected = Keep(tree_->AbsolutePIDL());
        EXPECT_TRUE(PidlEqual(TreePidl(folder), selected)) << folder;
    }
    ExpandByKey(Node("accents/d\xC3\xA9j\xC3\xA0 vu"));
    EXPECT_EQ(std::vector<String>{u"inside"}, ChildNames(Node("accents/d\xC3\xA9j\xC3\xA0 vu")));
}

TEST_F(ShellTreeViewTest, LinkedFoldersAndLoopsLoadOneLevelPerExpansion) {
    tree_->Options()->SetShowNonFolders(true);
    Show();
    TTreeNode* linkDir = Node("link-dir");
    ASSERT_NE(nullptr, linkDir);
    EXPECT_TRUE(linkDir->HasChildren());
    EXPECT_EQ(0, linkDir->Count()) << "nothing is read before the expansion";
    ExpandByKey(linkDir);
    EXPECT_EQ(std::vector<String>{u"inner.txt"}, ChildNames(linkDir));

    // "up" leads back to the folder holding the tree: each expansion reads one level only.
    TTreeNode* node = Node("up");
    for (int level = 0; level < 4; ++level) {
        ASSERT_NE(nullptr, node) << level;
        const Integer before = Inner()->FolderCount();
        ExpandByKey(node);
        ASSERT_GT(node->Count(), 0) << level;
        EXPECT_EQ(before + node->Count(), Inner()->FolderCount()) << "only the children were added, level " << level;
        for (Integer i = 0; i < node->Count(); ++i) EXPECT_EQ(0, node->Item(i)->Count());
        // Down again: from the folder above into "tree", from "tree" into "up".
        TTreeNode* next = nullptr;
        for (Integer i = 0; i < node->Count(); ++i)
            if (node->Item(i)->Text() == (level % 2 == 0 ? u"tree" : u"up")) next = node->Item(i);
        node = next;
    }
    // A link loop is no folder: it has no button and nothing to expand.
    TTreeNode* loop = Node("loop-a");
    ASSERT_NE(nullptr, loop);
    ExpandByKey(loop);
    EXPECT_FALSE(loop->HasChildren());
    EXPECT_EQ(0, loop->Count());
}

TEST_F(ShellTreeViewTest, FoldersWithoutFoldersLoseTheirButtonAndOthersKeepIt) {
    Show();
    struct Case {
        const char* folder;
        bool keepsButton;
        std::vector<String> children;
    } cases[] = {
        {"onlyfiles", false, {}},
        {"emptyfolder", false, {}},
        {"onlyhidden", false, {}},
        {"onlyfolders", true, {u"f1", u"f2"}},
    };
    for (const Case& c : cases) {
        TTreeNode* node = Node(c.folder);
        ASSERT_NE(nullptr, node) << c.folder;
        EXPECT_TRUE(node->HasChildren()) << c.folder << ": a folder offers its button until it is read";
        ExpandByKey(node);
        EXPECT_EQ(c.keepsButton, node->HasChildren()) << c.folder;
        EXPECT_EQ(c.children, ChildNames(node)) << c.folder;
    }
    // The background fetch finds out without expanding, too.
    tree_->UpdateContent();
    Application->ProcessMessages();
    FetchVisible();
    EXPECT_FALSE(Node("onlyfiles")->HasChildren());
    EXPECT_TRUE(Node("onlyfolders")->HasChildren());
}

TEST_F(ShellTreeViewTest, TheUnreadableFolderHasNoButton) {
    // Checked as a user who may not read it (root reads every folder), in a child process
    // with a tree (and fetch thread) of its own.
    delete tree_;
    tree_ = nullptr;
    EXPECT_TRUE(RunUnprivileged([this] {
        tree_ = new TcxShellTreeView(form_);
        tree_->SetParent(form_);
        tree_->SetBounds(0, 0, 320, 660);
        tree_->Options()->SetShowNonFolders(false);
        tree_->Root()->SetCustomPath(TreeText(""));
        tree_->Root()->SetBrowseFolder(bfCustomPath);
        Show();
        TTreeNode* locked = Node("locked");
        if (!locked || !locked->HasChildren()) return false;  // a folder offers its button at first
        RootNode()->Expand(false);
        FetchVisible();
        if (locked->HasChildren()) return false;
        ExpandByKey(locked);
        return !locked->HasChildren() && locked->Count() == 0 && !locked->Expanded();
    }));
}

// ---- Navigation

TEST_F(ShellTreeViewTest, AbsolutePathSelectsTheFolderThroughTheLevelsAndKeepsItUnderTheRoot) {
    Show();
    struct Case {
        String path;
        const char* expected;
    } cases[] = {
        {TreeText("onlyfolders/f2"), "onlyfolders/f2"},
        {TreeText("work/a/b"), "work/a/b"},
        {TreeText("nowhere/at/all"), "work/a/b"},  // unresolvable: nothing changes
        {Utf8ToString(ShellTree::Home()), "work/a/b"},  // above the root: ignored
        {TreeText("plain.txt"), "work/a/b"},            // not a folder the tree shows
        {TreeText(""), ""},
        {TreeText("sub"), "sub"},
    };
    for (const Case& c : cases) {
        tree_->SetAbsolutePath(c.path);
        Application->ProcessMessages();
        EXPECT_EQ(TreeText(c.expected), tree_->AbsolutePath()) << StringToUtf8(c.path);
        TTreeNode* selected = Inner()->Selected();
        ASSERT_NE(nullptr, selected);
        for (TTreeNode* p = selected->Parent(); p; p = p->Parent()) EXPECT_TRUE(p->Expanded()) << StringToUtf8(p->Text());
    }
}

TEST_F(ShellTreeViewTest, AFolderSetBeforeTheWindowIsSelectedWhenItComes) {
    tree_->SetAbsolutePath(TreeText("work/c"));
    EXPECT_EQ(TreeText("work/c"), tree_->AbsolutePath()) << "kept while there is no window";
    Show();
    EXPECT_EQ(TreeText("work/c"), tree_->AbsolutePath());
    EXPECT_EQ(u"c", Inner()->Selected()->Text());
}

TEST_F(ShellTreeViewTest, NavigatingAboveTheRootReRootsTheTreeThere) {
    Show();
    int rootChanges = 0;
    Inner()->SetOnRootChanged([&](TObject*, TcxCustomShellRoot*) { ++rootChanges; });
    PItemIDList home = Keep(ILFromPath(ShellTree::Home()));
    SendMessage(tree_->Handle(), WM_CXSHELL_NAVIGATE, reinterpret_cast<WPARAM>(home), 0);
    Application->ProcessMessages();
    EXPECT_TRUE(PidlEqual(home, tree_->Root()->Pidl()));
    EXPECT_GE(rootChanges, 1);
    ASSERT_NE(nullptr, Inner()->Selected());
    EXPECT_EQ(RootNode(), Inner()->Selected());
    EXPECT_EQ(Utf8ToString(ShellTree::Home()), tree_->AbsolutePath());
    // Below the new root the old root is an ordinary folder now.
    tree_->SetAbsolutePath(TreeText("sub"));
    Application->ProcessMessages();
    EXPECT_EQ(TreeText("sub"), tree_->AbsolutePath());
}

// ---- Renaming

class ShellTreeRenameTest : public ShellTreeViewTest {
protected:
    // Edits the node's label through the keyboard: F2, the keys, Enter.
    void EditByKeys(TTreeNode* ANode, const std::vector<WORD>& AKeys) {
        ASSERT_NE(nullptr, ANode);
        Inner()->SetSelected(ANode);
        Inner()->SetFocus();
        Application->ProcessMessages();
        InjectKeyStroke(VK_F2);
        Application->ProcessMessages();
        ASSERT_TRUE(Inner()->IsEditing());
        for (WORD key : AKeys) InjectKeyStroke(key);
        InjectKeyStroke(VK_RETURN);
        Application->ProcessMessages();
    }
    // Renames the node through the keyboard: F2, the new name typed, Enter.
    void RenameByKeys(TTreeNode* ANode, const std::string& ANewName) {
        std::vector<WORD> keys;
        for (char ch : ANewName) keys.push_back(static_cast<WORD>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch));
        EditByKeys(ANode, keys);
    }
};

// The label shows the display name, in which a byte that is not UTF-8 shows as a replacement
// character: confirming it unchanged renames nothing, and an edit keeps that byte.
TEST_F(ShellTreeRenameTest, ALabelEditOfANameThatIsNotUtf8KeepsTheBytesItDidNotTouch) {
    const std::string latin = std::string("work/latin") + char(0xE9);
    std::filesystem::create_directories(ShellTree::Path(latin));
    Show();
    ExpandByKey(Node("work"));
    EditByKeys(Node(latin), {});
    EXPECT_TRUE(std::filesystem::is_directory(ShellTree::Path(latin)));
    EXPECT_FALSE(std::filesystem::exists(ShellTree::Path("work/latin\xEF\xBF\xBD")));
    EditByKeys(Node(latin), {VK_END, 'X'});
    EXPECT_FALSE(std::filesystem::exists(ShellTree::Path(latin)));
    EXPECT_TRUE(std::filesystem::is_directory(ShellTree::Path(latin + "x")));
    ASSERT_NE(nullptr, Node(latin + "x"));
    EXPECT_EQ(Utf8ToString("latin\xEF\xBF\xBDx"), Node(latin + "x")->Text());
}

TEST_F(ShellTreeRenameTest, ARefusedNameShowsTheFormerOneAgain) {
    Show();
    ExpandByKey(Node("work"));
    RenameByKeys(Node("work/a"), "c");  // "c" exists
    EXPECT_TRUE(std::filesystem::is_directory(ShellTree::Path("work/a")));
    ASSERT_NE(nullptr, Node("work/a"));
    EXPECT_EQ(u"a", Node("work/a")->Text());
    EXPECT_EQ(u"c", Node("work/c")->Text());
}

TEST_F(ShellTreeRenameTest, AnAcceptedNameRenamesTheFolderWhichStillExpands) {
    Show();
    ExpandByKey(Node("work"));
    ExpandByKey(Node("work/a"));  // read under its former name
    RenameByKeys(Node("work/a"), "moved");
    EXPECT_FALSE(std::filesystem::exists(ShellTree::Path("work/a")));
    ASSERT_TRUE(std::filesystem::is_directory(ShellTree::Path("work/moved/b")));
    TTreeNode* moved = Node("work/moved");
    ASSERT_NE(nullptr, moved);
    EXPECT_EQ(u"moved", moved->Text());
    EXPECT_TRUE(moved->HasChildren());
    ExpandByKey(moved);
    EXPECT_EQ(std::vector<String>{u"b"}, ChildNames(moved));
    ASSERT_NE(nullptr, Node("work/moved/b"));
    Inner()->SetSelected(Node("work/moved/b"));
    EXPECT_EQ(TreeText("work/moved/b"), tree_->AbsolutePath());
}

TEST_F(ShellTreeRenameTest, TheRootCannotBeRenamed) {
    Show();
    Inner()->SetSelected(RootNode());
    Inner()->SetFocus();
    Application->ProcessMessages();
    InjectKeyStroke(VK_F2);
    Application->ProcessMessages();
    EXPECT_FALSE(Inner()->IsEditing());
}

// ---- Changes on disk

class ShellTreeChangeTest : public ShellTreeViewTest {
protected:
    struct Change {
        Cardinal event;
        String path;
    };
    void Record() {
        tree_->SetOnShellChange([this](TObject* Sender, Cardinal Event, PItemIDList Pidl1, PItemIDList) {
            EXPECT_EQ(tree_, Sender);
            changes_.push_back({Event, PidlToPath(Pidl1)});
        });
    }
    std::vector<Change> changes_;
};

using TLayoutFailingTree = TLayoutFailingView<TcxShellTreeView>;

class ShellTreeFailingStepTest : public ShellTreeChangeTest {
protected:
    TcxShellTreeView* NewTree() override { return new TLayoutFailingTree(form_); }
    TLayoutFailingTree* Tree() const { return static_cast<TLayoutFailingTree*>(tree_); }
};

// The steps after an event's handler (the scroll bars following the content, the shell change
// handler after a rebuild) may fail. The failure is raised or reported once, and the tree goes on:
// the next event is handled and told.
TEST_F(ShellTreeFailingStepTest, AFailingStepAfterAnEventIsReportedAndTheTreeGoesOn) {
    Show();
    int reported = 0;
    Application->SetOnException([&](TObject*, const std::exception&) { ++reported; });
    bool failShellChange = false;
    int told = 0;
    tree_->SetOnShellChange([&](TObject*, Cardinal, PItemIDList, PItemIDList) {
        ++told;
        if (failShellChange) throw Exception(u"handler failed");
    });
    bool armLayout = false;
    // Armed for the first handler of an action only: one action may tell several events.
    auto layoutAfterHandler = [&] {
        ++told;
        if (armLayout) Tree()->failNextLayout = true;
        armLayout = false;
    };
    tree_->SetOnExpanded([&](TObject*, TTreeNode*) { layoutAfterHandler(); });
    tree_->SetOnChange([&](TObject*, TTreeNode*) { layoutAfterHandler(); });
    struct Case {
        const char* what;
        std::function<void(bool)> arm;
        std::function<void()> act;
        std::function<void()> actAgain;
    };
    const Case cases[] = {
        {"the shell change handler after a rebuild", [&](bool a) { failShellChange = a; },
         [&] { Inner()->UpdateContent(); }, [&] { Inner()->UpdateContent(); }},
        {"the scroll bars after an expansion", [&](bool a) { armLayout = a; }, [&] { Node("work")->Expand(false); },
         [&] { Node("work/a")->Expand(false); }},
        {"the scroll bars after a selection", [&](bool a) { armLayout = a; },
         [&] { Inner()->SetSelected(Node("work/c")); }, [&] { Inner()->SetSelected(Node("work/a")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reported = 0;
        told = 0;
        c.arm(true);
        int raised = 0;
        try {
            c.act();
            Application->ProcessMessages();
        } catch (const Exception&) {
            ++raised;
        }
        EXPECT_EQ(1, raised + reported);
        EXPECT_GT(told, 0);
        c.arm(false);
        Tree()->failNextLayout = false;
        told = 0;
        reported = 0;
        c.actAgain();
        Application->ProcessMessages();
        EXPECT_GT(told, 0);
        EXPECT_EQ(0, reported);
    }
    Application->SetOnException(nullptr);
    tree_->SetOnShellChange(nullptr);
    tree_->SetOnExpanded(nullptr);
    tree_->SetOnChange(nullptr);
    EXPECT_NE(nullptr, Node("work/a/b")) << "the tree still reads its folders";
}

TEST_F(ShellTreeChangeTest, AFolderMadeBelowTheSelectionAppearsWithTheExpansionKept) {
    Record();
    Show();
    ExpandByKey(Node("work"));
    ExpandByKey(Node("work/a"));
    Inner()->SetSelected(Node("work"));
    Application->ProcessMessages();
    ASSERT_NE(0u, Inner()->ShellChangeNotifierData().Handle);
    EXPECT_TRUE(PidlEqual(TreePidl("work"), Inner()->ShellChangeNotifierData().PIDL));

    std::filesystem::create_directory(ShellTree::Path("work/a/made"));
    ASSERT_TRUE(PumpUntil([this] { return Node("work/a/made") != nullptr; }));
    ASSERT_FALSE(changes_.empty());
    EXPECT_EQ(Cardinal(SHCNE_MKDIR), changes_[0].event);
    EXPECT_EQ(TreeText("work/a/made"), changes_[0].path);
    EXPECT_TRUE(Node("work")->Expanded());
    EXPECT_TRUE(Node("work/a")->Expanded());
    ASSERT_TRUE(PumpUntil([this] { return Inner()->Selected() == Node("work"); }));
}

TEST_F(ShellTreeChangeTest, ARebuildSelectsTheDeepestFolderLeftOfTheFormerSelection) {
    Record();
    tree_->Options()->SetTrackShellChanges(false);
    Show();
    tree_->SetAbsolutePath(TreeText("work/a/b"));
    Application->ProcessMessages();
    ASSERT_EQ(TreeText("work/a/b"), tree_->AbsolutePath());
    std::filesystem::remove_all(ShellTree::Path("work/a"));
    Inner()->SetFocus();
    InjectKeyStroke(VK_F5);
    ASSERT_TRUE(PumpUntil([this] { return tree_->AbsolutePath() == TreeText("work"); }));
    EXPECT_EQ(nullptr, Node("work/a"));
    ASSERT_EQ(1u, changes_.size()) << "F5 rebuilds as a change does";
    EXPECT_EQ(0u, changes_[0].event);
}

TEST_F(ShellTreeChangeTest, TwoRebuildsInARowKeepTheUsersFolderInTheTreeAndTheLinkedList) {
    tree_->Options()->SetTrackShellChanges(false);
    auto* list = new TcxShellListView(form_);
    list->SetParent(form_);
    list->SetBounds(0, 0, 60, 60);
    tree_->SetShellListView(list);
    Show();
    tree_->SetAbsolutePath(TreeText("work/a/b"));
    Application->ProcessMessages();
    ASSERT_EQ(TreeText("work/a/b"), tree_->AbsolutePath());
    // The second rebuild comes before the first one's restore was handled.
    Inner()->UpdateContent();
    Inner()->UpdateContent();
    Application->ProcessMessages();
    Application->ProcessMessages();
    EXPECT_EQ(TreeText("work/a/b"), tree_->AbsolutePath());
    EXPECT_EQ(TreeText("work/a/b"), list->AbsolutePath());
}

// A list linked to the tree, and every folder it is sent to or shows while the tree is rebuilt
// or given another root: the list goes straight to the folder it must show, never through the
// tree's root (a rebuild keeps a selection that still exists) nor through the desktop.
class ShellTreeLinkedListPathTest : public ShellTreeChangeTest {
protected:
    void SetUp() override {
        ShellTreeChangeTest::SetUp();
        tree_->Options()->SetTrackShellChanges(false);
        list_ = new TcxShellListView(form_);
        list_->SetParent(form_);
        list_->SetBounds(330, 0, 60, 60);
        tree_->SetShellListView(list_);
        Show();
    }
    // The folders from now on: sent to the list, shown by the list, and the tree's roots.
    void StartRecording() {
        listTap_.emplace(list_->InnerListView(), [this](const TMessage& AMessage) {
            if (AMessage.Msg == WM_CXSHELL_NAVIGATE) visits_.push_back(u"sent " + Shown(reinterpret_cast<LPCITEMIDLIST>(AMessage.WParam)));
        });
        treeTap_.emplace(Inner(), [this](const TMessage& AMessage) {
            if (AMessage.Msg == WM_CXSHELL_RESTORESELECTION) ++restores_;
        });
        list_->InnerListView()->SetOnRootChanged(
            [this](TObject*, TcxCustomShellRoot* ARoot) { visits_.push_back(u"shown " + Shown(ARoot->Pidl())); });
        Inner()->SetOnRootChanged(
            [this](TObject*, TcxCustomShellRoot* ARoot) { treeRoots_.push_back(u"tree root " + Shown(ARoot->Pidl())); });
    }
    void StopRecording() {
        list_->InnerListView()->SetOnRootChanged(nullptr);
        Inner()->SetOnRootChanged(nullptr);
        listTap_.reset();
        treeTap_.reset();
    }
    void TearDown() override {
        StopRecording();
        ShellTreeChangeTest::TearDown();
    }
    static String Shown(LPCITEMIDLIST APidl) {
        if (!APidl) return u"(none)";
        return PidlSize(APidl) == 0 ? String(u"(desktop)") : PidlToPath(APidl);
    }
    // Every record names the folder, or the view went elsewhere on the way.
    static ::testing::AssertionResult OnlyVisited(const std::vector<String>& AVisits, const String& AFolder) {
        for (const String& visit : AVisits) {
            if (!visit.ends_with(u" " + AFolder)) {
                std::string all;
                for (const String& v : AVisits) all += StringToUtf8(v) + "\n";
                return ::testing::AssertionFailure() << "went through: " << StringToUtf8(visit) << "\nall:\n" << all;
            }
        }
        return ::testing::AssertionSuccess();
    }

    TcxShellListView* list_ = nullptr;
    std::optional<ShellViewMessageTap> listTap_, treeTap_;
    std::vector<String> visits_, treeRoots_;
    int restores_ = 0;
};

TEST_F(ShellTreeLinkedListPathTest, ARebuildLeavesTheListOnTheSelectedFolderThatStillExists) {
    enum class Trigger { Call, RefreshKey, ChangeOnDisk };
    for (const Trigger trigger : {Trigger::Call, Trigger::RefreshKey, Trigger::ChangeOnDisk}) {
        SCOPED_TRACE(trigger == Trigger::Call ? "UpdateContent" : trigger == Trigger::RefreshKey ? "F5" : "a folder made");
        // The selected folder is watched from its selection on.
        tree_->Options()->SetTrackShellChanges(trigger == Trigger::ChangeOnDisk);
        tree_->SetAbsolutePath(TreeText("work/a/b"));
        ASSERT_TRUE(PumpUntil([&] { return list_->AbsolutePath() == TreeText("work/a/b"); }));
        StartRecording();
        switch (trigger) {
            case Trigger::Call: Inner()->UpdateContent(); break;
            case Trigger::RefreshKey:
                Inner()->SetFocus();
                InjectKeyStroke(VK_F5);
                break;
            case Trigger::ChangeOnDisk: std::filesystem::create_directory(ShellTree::Path("work/a/b/made")); break;
        }
        ASSERT_TRUE(PumpUntil([&] { return restores_ > 0; }));
        Application->ProcessMessages();
        StopRecording();
        EXPECT_EQ(TreeText("work/a/b"), tree_->AbsolutePath());
        EXPECT_EQ(TreeText("work/a/b"), list_->AbsolutePath());
        EXPECT_TRUE(OnlyVisited(visits_, TreeText("work/a/b")));
        EXPECT_TRUE(OnlyVisited(treeRoots_, TreeText("")));
        visits_.clear();
        treeRoots_.clear();
        restores_ = 0;
    }
}

TEST_F(ShellTreeLinkedListPathTest, AReplacedRootTakesTheTreeAndListStraightToTheNewRoot) {
    tree_->SetAbsolutePath(TreeText("work/a/b"));
    ASSERT_TRUE(PumpUntil([&] { return list_->AbsolutePath() == TreeText("work/a/b"); }));
    StartRecording();
    tree_->Root()->SetCustomPath(TreeText("work/c"));
    ASSERT_TRUE(PumpUntil([&] { return list_->AbsolutePath() == TreeText("work/c"); }));
    Application->ProcessMessages();
    StopRecording();
    EXPECT_TRUE(OnlyVisited(visits_, TreeText("work/c")));
    EXPECT_TRUE(OnlyVisited(treeRoots_, TreeText("work/c")));
}

// Another program renames, moves or removes the selected folder or a folder above it: the tree
// selects the folder under its new name when it can see the rename (in a folder it watches),
// and otherwise the nearest parent that still exists.
TEST_F(ShellTreeChangeTest, TheSelectedFolderOrOneAboveItChangedByAnotherProgramIsFollowedOrLeftForTheNearestExistingParent) {
    // Each case in a folder of its own, all made before the tree reads them.
    const struct {
        const char* what;
        std::vector<std::string> command;
        const char* selected;
    } cases[] = {
        // The folder selected first is "work/N/up/down/shown", N the case's number.
        {"the selected folder renamed", {"mv", ShellTree::Path("work/1/up/down/shown"), ShellTree::Path("work/1/up/down/moved")},
         "work/1/up/down/moved"},
        {"its parent renamed", {"mv", ShellTree::Path("work/2/up/down"), ShellTree::Path("work/2/up/lower")},
         "work/2/up/lower/shown"},
        {"a folder two levels up renamed", {"mv", ShellTree::Path("work/3/up"), ShellTree::Path("work/3/renamed")},
         "work/3/renamed/down/shown"},
        {"a folder above moved into a folder not watched", {"mv", ShellTree::Path("work/4/up"), ShellTree::Path("work/c/up")},
         "work/4"},
        {"the selected folder removed", {"rmdir", ShellTree::Path("work/5/up/down/shown")}, "work/5/up/down"},
    };
    for (const char* number : {"1", "2", "3", "4", "5"})
        std::filesystem::create_directories(ShellTree::Path(std::string("work/") + number + "/up/down/shown"));
    Show();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::string shown = "work/" + std::to_string(i + 1) + "/up/down/shown";
        tree_->SetAbsolutePath(TreeText(shown));
        ASSERT_TRUE(PumpUntil([&] { return tree_->AbsolutePath() == TreeText(shown); }));
        ASSERT_TRUE(RunOtherProgram(c.command));
        ASSERT_TRUE(PumpUntil([&] { return tree_->AbsolutePath() == TreeText(c.selected); }));
        EXPECT_NE(nullptr, Node(c.selected));
    }
}

// The tree's root folder removed or renamed by another program, with a list linked to the
// tree: both go to the folder under its new name, or to the nearest parent that still exists,
// together; the tree's root is that folder, not a blank node that still reads the old one.
TEST_F(ShellTreeChangeTest, TheRootFolderChangedByAnotherProgramTakesTheTreeAndItsListToTheSameExistingFolder) {
    const struct {
        const char* what;
        const char* selected;
        std::vector<std::string> command;
        const char* root;
        const char* shown;
    } cases[] = {
        {"the root removed while selected", "work/top", {"rmdir", ShellTree::Path("work/top")}, "work", "work"},
        {"the root removed with the folder selected in it", "work/top/inner", {"rm", "-r", ShellTree::Path("work/top")}, "work",
         "work"},
        {"the root renamed", "work/top/inner", {"mv", ShellTree::Path("work/top"), ShellTree::Path("work/renamed")}, "work/renamed",
         "work/renamed/inner"},
        {"the folder above the root renamed", "work/top", {"mv", ShellTree::Path("work"), ShellTree::Path("work-renamed")},
         "work-renamed/top", "work-renamed/top"},
    };
    auto* list = new TcxShellListView(form_);
    list->SetParent(form_);
    list->SetBounds(330, 0, 60, 60);
    tree_->SetShellListView(list);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* made : {"work/top", "work/renamed", "work-renamed"}) std::filesystem::remove_all(ShellTree::Path(made));
        std::filesystem::create_directories(ShellTree::Path(c.selected));
        tree_->Root()->SetCustomPath(TreeText("work/top"));
        Show();
        tree_->SetAbsolutePath(TreeText(c.selected));
        auto bothShow = [&](const char* AFolder) {
            return tree_->AbsolutePath() == TreeText(AFolder) && list->AbsolutePath() == TreeText(AFolder);
        };
        ASSERT_TRUE(PumpUntil([&] { return bothShow(c.selected); }));
        ASSERT_TRUE(RunOtherProgram(c.command));
        ASSERT_TRUE(PumpUntil([&] { return bothShow(c.shown); }));
        EXPECT_EQ(TreeText(c.root), PidlToPath(Inner()->Root()->Pidl()));
        ASSERT_NE(nullptr, RootNode());
        EXPECT_EQ(Utf8ToString(std::filesystem::path(ShellTree::Path(c.root)).filename().string()), RootNode()->Text());
    }
    // The fixture removes "work" after the test.
    std::error_code ignored;
    std::filesystem::rename(ShellTree::Path("work-renamed"), ShellTree::Path("work"), ignored);
}

TEST_F(ShellTreeChangeTest, AnItemUpdateRebuildsOnlyForAnItemTheTreeShows) {
    Record();
    Show();
    ExpandByKey(Node("work"));
    TTreeNode* before = Node("work/a");
    TcxShellChangeRecord unseen;
    unseen.PIDL1 = TreePidl("many/f100000.txt");
    SendMessage(tree_->Handle(), WM_CXSHELL_TREECHANGE, reinterpret_cast<WPARAM>(&unseen), SHCNE_UPDATEITEM);
    EXPECT_TRUE(changes_.empty());
    EXPECT_EQ(before, Node("work/a")) << "the nodes stand";

    TcxShellChangeRecord seen;
    seen.PIDL1 = TreePidl("work/a");
    SendMessage(tree_->Handle(), WM_CXSHELL_TREECHANGE, reinterpret_cast<WPARAM>(&seen), SHCNE_UPDATEITEM);
    ASSERT_EQ(1u, changes_.size());
    EXPECT_EQ(Cardinal(SHCNE_UPDATEITEM), changes_[0].event);
    ASSERT_NE(nullptr, Node("work/a"));
    EXPECT_TRUE(Node("work")->Expanded());
}

TEST_F(ShellTreeChangeTest, SwitchingTrackingOffUnregistersAtTheNextSelection) {
    Show();
    Inner()->SetSelected(Node("work"));
    Application->ProcessMessages();
    ASSERT_NE(0u, Inner()->ShellChangeNotifierData().Handle);
    tree_->Options()->SetTrackShellChanges(false);
    EXPECT_NE(0u, Inner()->ShellChangeNotifierData().Handle) << "kept until the selection changes";
    Inner()->SetSelected(Node("sub"));
    Application->ProcessMessages();
    EXPECT_EQ(0u, Inner()->ShellChangeNotifierData().Handle);
    EXPECT_EQ(nullptr, Inner()->ShellChangeNotifierData().PIDL);
}

TEST_F(ShellTreeChangeTest, ADropNodeReadsItsChildrenAgainAfterTheShellSettled) {
    UseTestClock(1000);
    tree_->Options()->SetTrackShellChanges(false);
    Show();
    ExpandByKey(Node("work"));
    TTreeNode* work = Node("work");
    TTreeNode* kept = Node("work/c");
    std::filesystem::create_directory(ShellTree::Path("work/dropped"));
    std::filesystem::remove_all(ShellTree::Path("work/a"));
    PostMessage(tree_->Handle(), WM_CXSHELL_CHANGE, reinterpret_cast<WPARAM>(work), 0);
    Application->ProcessMessages();
    AdvanceTestClock(99);
    Application->ProcessMessages();
    EXPECT_EQ(nullptr, Node("work/dropped"));
    AdvanceTestClock(1);
    Application->ProcessMessages();
    EXPECT_NE(nullptr, Node("work/dropped"));
    EXPECT_EQ(nullptr, Node("work/a"));
    EXPECT_EQ(kept, Node("work/c")) << "a folder still there keeps its node";
    UseSystemClock();
}

// ---- Tips, linking

TEST_F(ShellTreeViewTest, ADeepNameWiderThanTheTreeIsReachedBySidewaysScrolling) {
    const std::string deep = "work/a/b/" + std::string(30, 'w') + "/a-rather-long-folder-name-at-the-end";
    std::filesystem::create_directories(ShellTree::Path(deep));
    form_->SetBorderStyle(bsNone);
    form_->SetBounds(0, 0, 180, 200);
    tree_->SetBounds(0, 0, 180, 200);
    Show();
    tree_->SetAbsolutePath(TreeText(deep));
    Application->ProcessMessages();
    ASSERT_EQ(TreeText(deep), tree_->AbsolutePath());
    HWND window = Inner()->Handle();
    SCROLLINFO before;
    before.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(window, SB_HORZ, &before));
    EXPECT_GT(before.nMax + 1, static_cast<int>(before.nPage)) << "the rows are wider than the window";
    EXPECT_EQ(0, before.nPos);
    SendMessage(window, WM_HSCROLL, SB_RIGHT, 0);
    Application->ProcessMessages();
    SCROLLINFO after;
    after.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(window, SB_HORZ, &after));
    EXPECT_EQ(after.nMax + 1 - static_cast<int>(after.nPage), after.nPos);
    // The selected folder's name now ends inside the window.
    TRect label{};
    *reinterpret_cast<HTREEITEM*>(&label) = Inner()->Selected()->ItemId();
    ASSERT_TRUE(SendMessage(window, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&label)));
    TRect client{};
    GetClientRect(window, &client);
    EXPECT_LE(label.Right, client.Right);
    form_->Repaint();
    Application->ProcessMessages();
    HBITMAP image = CaptureWindow(form_->Handle());
    EXPECT_TRUE(MatchesReference(image, "controls/shell/references/tree-scrolled-sideways.png"));
    DeleteObject(image);
}

// The label under the pointer turns the hot-light colour with TreeHotTrack on, and only then.
TEST_F(ShellTreeViewTest, TreeHotTrackDrawsTheLabelUnderThePointerHot) {
    for (const bool hotTrack : {true, false}) {
        SCOPED_TRACE(hotTrack ? "TreeHotTrack on" : "TreeHotTrack off");
        tree_->SetTreeHotTrack(hotTrack);
        EXPECT_EQ(hotTrack, tree_->TreeHotTrack());
        Show();
        tree_->SetAbsolutePath(TreeText("work/a/b"));
        Application->ProcessMessages();
        TTreeNode* work = Node("work");
        ASSERT_NE(nullptr, work);
        HWND window = Inner()->Handle();
        TRect label{};
        *reinterpret_cast<HTREEITEM*>(&label) = work->ItemId();
        ASSERT_TRUE(SendMessage(window, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&label)));
        const int x = (label.Left + label.Right) / 2, y = (label.Top + label.Bottom) / 2;
        SendMessage(window, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
        form_->Repaint();
        Application->ProcessMessages();
        const int hotPixels = CountWindowPixels(window, label, GetSysColor(COLOR_HOTLIGHT));
        if (hotTrack) EXPECT_GT(hotPixels, label.Right - label.Left - 8) << "the label is drawn hot and underlined";
        else EXPECT_EQ(0, hotPixels);
        SendMessage(window, WM_MOUSELEAVE, 0, 0);
        Application->ProcessMessages();
    }
}

// Inked pixels (anything but the window colour) of an area of a captured window.
int InkedPixels(HBITMAP AImage, const TRect& AArea) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, AImage);
    int inked = 0;
    for (int y = AArea.Top; y < AArea.Bottom; ++y)
        for (int x = AArea.Left; x < AArea.Right; ++x)
            if (GetPixel(dc, x, y) != GetSysColor(COLOR_WINDOW)) ++inked;
    SelectObject(dc, old);
    DeleteDC(dc);
    return inked;
}

TRect LabelRect(HWND ATree, TTreeNode* ANode) {
    TRect label{};
    *reinterpret_cast<HTREEITEM*>(&label) = ANode->ItemId();
    SendMessage(ATree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&label));
    return label;
}

// The window is looked at while a paint is half done: a row asks its parent whether it has
// children, after the background went down and before the rows below it are drawn. A
// tree that draws on its window directly shows those rows blank at that moment (it flickers);
// one that draws off screen still shows its former picture whole.
TEST_F(ShellTreeViewTest, APaintNeverShowsTheWindowHalfDrawn) {
    Show();
    tree_->SetAbsolutePath(TreeText("work/c"));
    Application->ProcessMessages();
    FetchVisible();
    TTreeNode* last = Node("work/c");
    ASSERT_NE(nullptr, last);
    // A folded folder above it: a folder whose children were read answers for itself.
    TTreeNode* asked = RootNode()->getFirstChild();
    ASSERT_NE(nullptr, asked);
    ASSERT_FALSE(asked->Expanded());
    HWND window = Inner()->Handle();
    Inner()->Repaint();
    const TRect label = LabelRect(window, last);
    HBITMAP before = CaptureWindow(window);
    const int inkedBefore = InkedPixels(before, label);
    DeleteObject(before);
    ASSERT_GT(inkedBefore, 0);
    // That row leaves its button to the parent's answer, asked during the paint.
    TVITEMW item{};
    item.mask = TVIF_HANDLE | TVIF_CHILDREN;
    item.hItem = asked->ItemId();
    item.cChildren = I_CHILDRENCALLBACK;
    SendMessage(window, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    int midway = -1;
    const auto former = Inner()->WindowProc();
    Inner()->SetWindowProc([&](TMessage& Message) {
        if (Message.Msg == CN_NOTIFY && midway < 0 &&
            reinterpret_cast<NMHDR*>(Message.LParam)->code == TVN_GETDISPINFOW) {
            HBITMAP now = CaptureWindow(window);
            midway = InkedPixels(now, label);
            DeleteObject(now);
        }
        former(Message);
    });
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    Inner()->SetWindowProc(former);
    ASSERT_GE(midway, 0) << "the paint asked about the folded folder";
    EXPECT_EQ(inkedBefore, midway) << "the last row's label while a row above it was being drawn";
    HBITMAP after = CaptureWindow(window);
    EXPECT_EQ(inkedBefore, InkedPixels(after, label));
    DeleteObject(after);
}

// With automatic dragging a press on a node drags the tree with that node selected, so the
// target reads the folder from the tree; a press beside the nodes, or manual dragging, leaves
// the press to the tree; docking drags the tree from anywhere.
TEST_F(ShellTreeViewTest, AutomaticDraggingStartsFromANodeAndCarriesIt) {
    TPanel* target = new TPanel(form_);
    target->SetParent(form_);
    target->SetBounds(330, 0, 60, 200);
    TObject* dropped = nullptr;
    String droppedPath;
    target->SetOnDragOver([](TObject*, TObject*, Integer, Integer, TDragState, bool& Accept) { Accept = true; });
    // The library's controls drag an object of their own, which names the control.
    target->SetOnDragDrop([&](TObject*, TObject* Source, Integer, Integer) {
        auto* object = dynamic_cast<TBaseDragControlObject*>(Source);
        dropped = object ? object->Control() : Source;
        if (auto* tree = dynamic_cast<TcxShellTreeView*>(dropped)) droppedPath = tree->Path();
    });
    const struct {
        const char* name;
        TDragMode mode;
        TDragKind kind;
        bool onNode;
        bool drags;
    } cases[] = {
        {"automatic, on a node", dmAutomatic, dkDrag, true, true},
        {"automatic, beside the nodes", dmAutomatic, dkDrag, false, false},
        {"manual, on a node", dmManual, dkDrag, true, false},
        {"docking, beside the nodes", dmAutomatic, dkDock, false, true},
    };
    Show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tree_->SetDragMode(c.mode);
        tree_->SetDragKind(c.kind);
        tree_->SetAbsolutePath(TreeText("work/a"));
        Application->ProcessMessages();
        TTreeNode* node = Node("work/c");
        ASSERT_NE(nullptr, node);
        const TRect label = LabelRect(Inner()->Handle(), node);
        const TPoint local = c.onNode ? TPoint{(label.Left + label.Right) / 2, (label.Top + label.Bottom) / 2}
                                      : TPoint{label.Right + 60, label.Bottom + 400};
        const TPoint at = Inner()->ClientToScreen(local);
        dropped = nullptr;
        droppedPath.clear();
        InjectMouseMove(at);
        InjectMouseButton(VK_LBUTTON, true, at);
        Application->ProcessMessages();
        EXPECT_EQ(c.drags, tree_->Dragging());
        if (c.drags && c.kind == dkDrag) {
            const TPoint over = target->ClientToScreen(TPoint{20, 20});
            InjectMouseMove(TPoint{at.X + 10, at.Y});
            InjectMouseMove(over);
            InjectMouseButton(VK_LBUTTON, false, over);
            Application->ProcessMessages();
            EXPECT_EQ(tree_, dropped);
            EXPECT_EQ(TreeText("work/c"), droppedPath);
        } else {
            InjectMouseButton(VK_LBUTTON, false, at);
            Application->ProcessMessages();
            if (tree_->Dragging()) tree_->EndDrag(false);
            EXPECT_EQ(nullptr, dropped);
        }
        if (!c.drags && c.onNode) EXPECT_EQ(TreeText("work/c"), tree_->Path()) << "the tree's own press selects";
        EXPECT_FALSE(tree_->Dragging());
    }
}

TEST_F(ShellTreeViewTest, ToolTipsFollowBothSettings) {
    struct Case {
        bool infoTips, toolTip;
        bool noToolTips, infoTipStyle;
    } cases[] = {
        {false, false, true, false},
        {false, true, false, false},
        {true, false, false, true},
        {true, true, false, true},
    };
    Show();
    for (const Case& c : cases) {
        tree_->SetShowInfoTips(c.infoTips);
        tree_->Options()->SetShowToolTip(c.toolTip);
        auto style = static_cast<DWORD>(GetWindowLong(Inner()->Handle(), GWL_STYLE));
        EXPECT_EQ(c.noToolTips, (style & TVS_NOTOOLTIPS) != 0) << c.infoTips << c.toolTip;
        EXPECT_EQ(c.infoTipStyle, (style & TVS_INFOTIP) != 0) << c.infoTips << c.toolTip;
    }
}

TEST_F(ShellTreeViewTest, LinkedTreesFollowEachOthersSelectionAndRootWithoutEcho) {
    auto* other = new TcxShellTreeView(form_);
    other->SetParent(form_);
    other->SetBounds(330, 0, 60, 600);
    other->Options()->SetShowNonFolders(false);
    Show();
    tree_->SetShellListView(other->InnerTreeView());
    // The partner takes the tree's root and then its selection.
    Application->ProcessMessages();
    EXPECT_TRUE(PidlEqual(tree_->Root()->Pidl(), other->Root()->Pidl()));
    int otherChanges = 0, treeChanges = 0;
    other->SetOnChange([&](TObject*, TTreeNode*) { ++otherChanges; });
    tree_->SetOnChange([&](TObject*, TTreeNode*) { ++treeChanges; });
    tree_->SetAbsolutePath(TreeText("onlyfolders/f1"));
    Application->ProcessMessages();
    EXPECT_EQ(TreeText("onlyfolders/f1"), other->AbsolutePath());
    Inner()->SetSelected(Node("work"));
    Application->ProcessMessages();
    EXPECT_EQ(TreeText("work"), other->AbsolutePath());
    // The follower's own selection changes do not come back.
    EXPECT_EQ(TreeText("work"), tree_->AbsolutePath());
    EXPECT_GT(otherChanges, 0);

    other->SetOnChange(nullptr);
    tree_->SetOnChange(nullptr);
    delete other;  // the free notification unlinks
    EXPECT_EQ(nullptr, tree_->ShellListView());
    Inner()->SetSelected(Node("sub"));
    Application->ProcessMessages();
    EXPECT_EQ(TreeText("sub"), tree_->AbsolutePath());
}

// A list linked to a tree, freed with their form whichever of them was made first, and whether
// the form is freed with Free() or a plain delete (as the folder dialog frees its own): nothing
// makes a window for either while they go (the tree's selection changes as its nodes go), so
// every window, and the list's drop-target registration with it, goes with the form.
TEST_F(ShellTreeViewTest, ALinkedListAndTreeFreedWithTheirFormLeaveNoWindowBehind) {
    // Windows are numbered in the order they are made: a window made and destroyed at once
    // marks where the numbers stand.
    WNDCLASSEX mark;
    mark.lpfnWndProc = DefWindowProc;
    mark.lpszClassName = u"ShellLeakMark";
    RegisterClassEx(&mark);
    auto Mark = [] {
        HWND h = CreateWindowEx(0, u"ShellLeakMark", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        DestroyWindow(h);
        return reinterpret_cast<NativeUInt>(h);
    };
    for (const bool listFirst : {true, false})
    for (const bool withFree : {true, false}) {
        SCOPED_TRACE(listFirst ? "the list made first" : "the tree made first");
        SCOPED_TRACE(withFree ? "freed with Free()" : "freed with delete");
        const std::size_t windows = WindowCount();
        const NativeUInt first = Mark();
        auto* form = new TForm(nullptr);
        form->SetBounds(0, 0, 400, 700);
        TcxShellListView* list = nullptr;
        auto makeList = [&] {
            list = new TcxShellListView(form);
            list->SetParent(form);
            list->SetBounds(330, 0, 60, 60);
        };
        if (listFirst) makeList();
        auto* tree = new TcxShellTreeView(form);
        tree->SetParent(form);
        tree->SetBounds(0, 0, 320, 660);
        tree->Options()->SetShowNonFolders(false);
        tree->Root()->SetCustomPath(TreeText(""));
        tree->Root()->SetBrowseFolder(bfCustomPath);
        if (!listFirst) makeList();
        tree->SetShellListView(list);
        form->Show();
        Application->ProcessMessages();
        tree->SetAbsolutePath(TreeText("work/a/b"));
        ASSERT_TRUE(PumpUntil([&] { return list->AbsolutePath() == TreeText("work/a/b"); }));
        if (withFree)
            form->Free();
        else
            delete form;
        Application->ProcessMessages();
        EXPECT_EQ(WindowCount(), windows);
        // No window made meanwhile kept a drop target registered.
        const NativeUInt last = Mark();
        for (NativeUInt h = first + 1; h < last; ++h)
            EXPECT_NE(RevokeDragDrop(reinterpret_cast<HWND>(h)), S_OK) << "window " << h;
    }
    UnregisterClass(u"ShellLeakMark", nullptr);
}

// A list on a form of its own follows a tree until the tree goes: freeing the tree, or its
// form, or taking it off its form destroys the tree's window and its nodes with it, and the
// selection the dying nodes hand on is no folder the list is sent to. The list stays where
// it was.
TEST_F(ShellTreeViewTest, ATreeWhoseWindowGoesLeavesItsLinkedListWhereItWas) {
    struct TCase {
        const char* what;
        std::function<void(TForm* AForm, TcxShellTreeView* ATree)> end;
        bool formGoes;
    } cases[] = {
        {"the tree freed", [](TForm*, TcxShellTreeView* ATree) { ATree->Free(); }, false},
        {"its form freed with Free()", [](TForm* AForm, TcxShellTreeView*) { AForm->Free(); }, true},
        {"its form freed with delete", [](TForm* AForm, TcxShellTreeView*) { delete AForm; }, true},
        {"the tree taken off its form", [](TForm*, TcxShellTreeView* ATree) { ATree->SetParent(nullptr); }, false},
    };
    auto* list = new TcxShellListView(form_);
    list->SetParent(form_);
    list->SetBounds(330, 0, 60, 60);
    std::vector<String> shown;
    list->SetOnCurrentFolderChanged([&shown](TcxCustomShellListView* ASender) { shown.push_back(ASender->AbsolutePath()); });
    Show();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto* form = new TForm(nullptr);
        form->SetBounds(0, 0, 400, 700);
        auto* tree = new TcxShellTreeView(form);
        tree->SetParent(form);
        tree->SetBounds(0, 0, 320, 660);
        tree->Options()->SetShowNonFolders(false);
        tree->Root()->SetCustomPath(TreeText(""));
        tree->Root()->SetBrowseFolder(bfCustomPath);
        tree->SetShellListView(list);
        form->Show();
        Application->ProcessMessages();
        tree->SetAbsolutePath(TreeText("work/a/b"));
        ASSERT_TRUE(PumpUntil([&] { return list->AbsolutePath() == TreeText("work/a/b"); }));
        shown.clear();
        c.end(form, tree);
        Application->ProcessMessages();
        EXPECT_EQ(list->AbsolutePath(), TreeText("work/a/b"));
        EXPECT_TRUE(shown.empty()) << "the list was sent to " << shown.size() << " folders, the first "
                                   << StringToUtf8(shown.empty() ? String() : shown.front());
        if (!c.formGoes) delete form;
    }
}

}  // namespace
