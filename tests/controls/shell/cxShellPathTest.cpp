// Folders typed as text, resolved over the tree on disk against a root in it, and the table of
// the user's special folders.
#include "ShellTreeFixture.h"

#include "controls/shell/cxShellControls.h"
#include "controls/shell/cxShellListView.h"
#include "platform/rtl/Strings.h"
#include "platform/shell/ShlObj.h"

#include <filesystem>

namespace {

// Typed text is resolved against a list root placed on the test tree, and the resulting item list
// is compared with the one for the place the text should name. The special folder table is shared
// by the whole process, so the suite hooks rebuild it around the tests, while each test gets a
// root of its own.
class ShellPathTest : public ShellTreeTest {
protected:
    static void SetUpTestSuite() {
        ShellTreeTest::SetUpTestSuite();
        // The table reflects the user's folders as they are when it is built.
        FreeSpecialFolderTable();
        BuildSpecialFolderTable();
    }
    static void TearDownTestSuite() {
        FreeSpecialFolderTable();
        // One test creates this folder and leaves it behind. remove_all does nothing when the
        // folder is absent, so the cleanup works whichever test ran last.
        std::filesystem::remove_all(ShellTree::Home() + "/Documents");
        ShellTreeTest::TearDownTestSuite();
        // Building comes last so that the table is left filled, not freed, and matches the disk as
        // it is after the cleanup.
        BuildSpecialFolderTable();
    }
    void SetUp() override {
        root_ = std::make_unique<TcxShellListRoot>(nullptr, nullptr);
        root_->SetCustomPath(Text(ShellTree::Root()));
        root_->SetBrowseFolder(bfCustomPath);
        // A fatal failure in SetUp keeps the test body from running, so no text is resolved
        // against an unusable root.
        ASSERT_TRUE(root_->IsValid());
    }
    void TearDown() override {
        root_.reset();
        ShellTreeTest::TearDown();
    }
    static String Text(const std::string& utf8) { return Utf8ToString(utf8); }
    // The defaults accept files and folders but not hidden items, and let a path lead outside the
    // root. The result goes through Keep, so the tests do not free it themselves.
    PItemIDList Resolve(const String& AText, Integer AFilter = ShellPathAcceptFolders | ShellPathAcceptNonFolders,
                        bool AStayUnderRoot = false) {
        return Keep(ResolveShellPath(AText, root_.get(), AFilter, AStayUnderRoot));
    }
    // The in-folder name the desktop shows for the home folder.
    static String HomeDisplayName() {
        PItemIDList home = ILFromPath(ShellTree::Home());
        STRRET name;
        String text;
        // A STRRET may refer to text inside the item list, so the list is passed to the conversion
        // and freed after it. If the desktop gives no name the text stays empty, which the caller
        // has to check.
        if (GetDesktopFolder()->GetDisplayNameOf(home, SHGDN_INFOLDER, &name) == S_OK) text = StrRetToText(name, home);
        PidlFree(home);
        return text;
    }

    std::unique_ptr<TcxShellListRoot> root_;
};

TEST_F(ShellPathTest, TextsResolveToTheItemsTheyName) {
    // The two filters differ by the hidden flag alone, so the pair of .hiddendir rows shows the
    // effect of that flag.
    const Integer all = ShellPathAcceptFolders | ShellPathAcceptNonFolders | ShellPathAcceptHidden;
    const Integer visible = ShellPathAcceptFolders | ShellPathAcceptNonFolders;
    struct Case {
        const char* name;
        String text;
        Integer filter;
        const char* expected;  // relative to the tree; null for no result
    } cases[] = {
        {"empty text: the root", u"", visible, ""},
        {"absolute folder", Text(ShellTree::Path("sub")), visible, "sub"},
        {"trailing separator", Text(ShellTree::Path("sub")) + u"/", visible, "sub"},
        {"absolute file", Text(ShellTree::Path("sub/inner.txt")), visible, "sub/inner.txt"},
        {"name in the root", u"sub", visible, "sub"},
        {"path in the root", u"sub/inner.txt", visible, "sub/inner.txt"},
        {"names compare exactly", u"SUB", visible, nullptr},
        {"lower-case file", u"a", visible, "a"},
        {"upper-case file", u"A", visible, "A"},
        {"accented name", Text("with space \xC3\xA9.txt"), visible, "with space \xC3\xA9.txt"},
        {"hidden refused", u".hiddendir", visible, nullptr},
        {"hidden accepted", u".hiddendir", all, ".hiddendir"},
        {"file refused to folders only", u"plain.txt", ShellPathAcceptFolders, nullptr},
        {"folder refused to files only", u"sub", ShellPathAcceptNonFolders, nullptr},
        {"no such name", u"nothing here", visible, nullptr},
        {"no such absolute path", Text(ShellTree::Path("nothing/here")), visible, nullptr},
        {"a drive is a plain name", u"C:", visible, nullptr},
        {"class identifier", u"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", visible, nullptr},
    };
    for (const Case& c : cases) {
        PItemIDList result = Resolve(c.text, c.filter);
        if (!c.expected) {
            EXPECT_EQ(nullptr, result) << c.name;
            continue;
        }
        // This has to be fatal, because the next check turns the result into a path for its
        // message. A failure here also ends the table, so later rows are not tried.
        ASSERT_NE(nullptr, result) << c.name;
        EXPECT_TRUE(PidlEqual(TreePidl(c.expected), result)) << c.name << ": " << StringToUtf8(PidlToPath(result));
    }
}

TEST_F(ShellPathTest, StayingUnderTheRootRefusesPathsOutsideIt) {
    const Integer filter = ShellPathAcceptFolders | ShellPathAcceptNonFolders;
    // The same path is resolved with the flag off and then on, which shows that the refusal comes
    // from the flag and not from the path.
    EXPECT_NE(nullptr, Resolve(Text(ShellTree::Home()), filter, false));
    EXPECT_EQ(nullptr, Resolve(Text(ShellTree::Home()), filter, true));
    EXPECT_EQ(nullptr, Resolve(u"/", filter, true));
    EXPECT_NE(nullptr, Resolve(Text(ShellTree::Path("sub")), filter, true));
    EXPECT_NE(nullptr, Resolve(u"", filter, true));
}

TEST_F(ShellPathTest, AnchorPathsWalkDisplayNamesBelowTheRootOrTheDesktop) {
    const Integer filter = ShellPathAcceptFolders | ShellPathAcceptNonFolders;
    const String rootAnchor = ShellPathRootAnchor;
    const String desktopAnchor = ShellPathDesktopAnchor;
    PItemIDList below = Resolve(rootAnchor + u"/sub/inner.txt", filter);
    ASSERT_NE(nullptr, below);
    EXPECT_TRUE(PidlEqual(TreePidl("sub/inner.txt"), below));

    // The name is asked of the desktop because it depends on the home folder of whoever runs the
    // test.
    const String home = HomeDisplayName();
    ASSERT_FALSE(home.empty());
    // The walk starts at the desktop and goes down by display name: the home folder, then tree,
    // then sub. It must end at the same item as a walk from the root.
    PItemIDList fromDesktop = Resolve(desktopAnchor + u"/" + home + u"/tree/sub", filter);
    ASSERT_NE(nullptr, fromDesktop);
    EXPECT_TRUE(PidlEqual(TreePidl("sub"), fromDesktop));

    // Anchors are identifiers: their case does not matter.
    EXPECT_NE(nullptr, Resolve(AnsiLowerCase(rootAnchor) + u"/sub", filter));

    // An anchor alone is its starting folder.
    PItemIDList rootItself = Resolve(rootAnchor, filter);
    ASSERT_NE(nullptr, rootItself);
    EXPECT_TRUE(PidlEqual(root_->Pidl(), rootItself));
    PItemIDList desktop = Resolve(desktopAnchor, filter);
    ASSERT_NE(nullptr, desktop);
    // The desktop is where the namespace starts, so its list is present but holds no items. That
    // is different from a null result, which means nothing was found.
    EXPECT_EQ(0, PidlSize(desktop));

    // Every name must be found, and every one before the last must be a folder.
    EXPECT_EQ(nullptr, Resolve(rootAnchor + u"/nowhere/inner.txt", filter));
    // plain.txt exists but is a file, so the walk cannot go below it. The next case has a good
    // folder and fails on the last name instead.
    EXPECT_EQ(nullptr, Resolve(rootAnchor + u"/plain.txt/inner.txt", filter));
    EXPECT_EQ(nullptr, Resolve(rootAnchor + u"/sub/missing.txt", filter));
}

TEST_F(ShellPathTest, ANameOfASpecialFolderResolvesWhenTheRootHasNoSuchItem) {
    const Integer filter = ShellPathAcceptFolders | ShellPathAcceptNonFolders;
    // The folder must exist before the table is rebuilt, because a build made without it would
    // leave the entry cleared.
    std::filesystem::create_directories(ShellTree::Home() + "/Documents");
    FreeSpecialFolderTable();
    BuildSpecialFolderTable();
    const TcxShellSpecialFolderInfoTableItem& documents = ShellSpecialFolderInfo(5);
    ASSERT_NE(nullptr, documents.PIDL);
    EXPECT_EQ(u"Documents", documents.PIDLDisplayName);
    EXPECT_EQ(u"DOCUMENTS", documents.PIDLUpperCaseDisplayName);
    EXPECT_EQ(Text(ShellTree::Home() + "/Documents"), documents.PIDLName);
    EXPECT_EQ(SFGAO_FOLDER, documents.Attributes);

    PItemIDList found = Resolve(u"Documents", filter);
    ASSERT_NE(nullptr, found);
    EXPECT_TRUE(PidlEqual(documents.PIDL, found));
    // Pointers are compared here, not contents. The caller's list must be separate from the
    // table's, so that releasing one leaves the other intact.
    EXPECT_NE(documents.PIDL, found) << "a copy of the table's list";
    // The filter applies to matches from the table too: Documents is a folder, so a search for
    // files alone refuses it.
    EXPECT_EQ(nullptr, Resolve(u"Documents", ShellPathAcceptNonFolders));
    EXPECT_EQ(nullptr, Resolve(u"Documents", filter, true)) << "outside the root";
}

TEST_F(ShellPathTest, AMissingSpecialFolderLeavesItsEntryClearedInsteadOfRaising) {
    // The folder is removed first, so the result does not depend on whether the test that creates
    // it has already run.
    std::filesystem::remove_all(ShellTree::Home() + "/Documents");
    FreeSpecialFolderTable();
    EXPECT_NO_THROW(BuildSpecialFolderTable());
    EXPECT_EQ(nullptr, ShellSpecialFolderInfo(5).PIDL);
    EXPECT_EQ(u"", ShellSpecialFolderInfo(5).PIDLDisplayName);
    EXPECT_EQ(nullptr, ShellSpecialFolderInfo(13).PIDL) << "a folder this system does not map";
    const TcxShellSpecialFolderInfoTableItem& desktop = ShellSpecialFolderInfo(0);
    // An entry that was found has a list even when that list is empty, so callers must tell a
    // missing folder by the null pointer and not by the size.
    ASSERT_NE(nullptr, desktop.PIDL);
    EXPECT_EQ(0, PidlSize(desktop.PIDL));
    // An index of -1 or 35 gives an entry with a null list, so the caller's usual null check
    // covers these too.
    EXPECT_EQ(nullptr, ShellSpecialFolderInfo(-1).PIDL);
    EXPECT_EQ(nullptr, ShellSpecialFolderInfo(35).PIDL);
}

TEST(ShellPathClassifyTest, KindsOfTypedPaths) {
    struct Case {
        String text;
        Integer kind;
        String after;
    } cases[] = {
        {u"", ShellPathInvalid, u""},
        {u"/", ShellPathAbsolute, u"/"},
        {u"/tmp/", ShellPathAbsolute, u"/tmp"},
        {u"/tmp//", ShellPathAbsolute, u"/tmp/"},
        {u"docs", ShellPathRelative, u"docs"},
        {u"docs/", ShellPathRelative, u"docs"},
        {u"C:", ShellPathRelative, u"C:"},
        {u"C:\\WINDOWS", ShellPathRelative, u"C:\\WINDOWS"},
        {u"\\\\server\\share", ShellPathRelative, u"\\\\server\\share"},
        {String(ShellPathRootAnchor) + u"/a", ShellPathBelowRoot, String(ShellPathRootAnchor) + u"/a"},
        {AnsiLowerCase(String(ShellPathDesktopAnchor)), ShellPathBelowDesktop, AnsiLowerCase(String(ShellPathDesktopAnchor))},
        {u"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", ShellPathClassId, u"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}"},
        {u"::{short}", ShellPathRelative, u"::{short}"},
    };
    for (const Case& c : cases) {
        // The classifier rewrites its argument, so it gets a copy and the table row stays whole
        // for the messages. It drops at most one trailing separator: /tmp// becomes /tmp/, while a
        // lone / is kept.
        String text = c.text;
        EXPECT_EQ(c.kind, ClassifyShellPath(text, u"/home", false)) << StringToUtf8(c.text);
        EXPECT_EQ(c.after, text) << StringToUtf8(c.text);
    }
}

}  // namespace
