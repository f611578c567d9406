// The shell list view over the folder tree on disk, on a headless form with input injected:
// ten thousand rows at once, the report columns, type-ahead, opening and navigating, a tree
// and a list following each other, and files appearing and going through the real
// notification while messages are pumped for a bounded real time.
#include "ShellTreeFixture.h"

#include "controls/shell/cxShellListView.h"
#include "controls/shell/cxShellTreeView.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Strings.h"
#include "platform/shell/ShellIcons.h"
#include "platform/ui/AppEvnts.h"
#include "platform/ui/Forms.h"
#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/Png.h"
#include "platform/win/SysColors.h"
#include "platform/win/Sync.h"
#include "platform/win/Windows.h"

#include "tests/support/ReferenceImage.h"
#include "tests/support/ScopedFormatSettings.h"
#include "tests/support/ScopedTimeZone.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/time.h>
#include <vector>

namespace {

class ShellListViewTest : public ShellTreeTest {
protected:
    void SetUp() override {
        std::filesystem::create_directories(ShellTree::Path("work/folder"));
        for (const char* name : {"abc.txt", "ABD.TXT", "zz.txt"}) ShellTree::Write(ShellTree::Path(std::string("work/") + name), "w");
        form_ = new TForm(nullptr);
        form_->SetBounds(0, 0, 700, 500);
        list_ = NewList();
        list_->SetParent(form_);
        list_->SetBounds(0, 0, 640, 460);
    }
    virtual TcxShellListView* NewList() { return new TcxShellListView(form_); }
    void TearDown() override {
        SetShellLauncher(nullptr);
        delete form_;
        Application->ProcessMessages();
        std::filesystem::remove_all(ShellTree::Path("work"));
        ShellTreeTest::TearDown();
    }
    void Show() {
        form_->Show();
        Application->ProcessMessages();
    }
    TcxInnerShellListView* Inner() const { return list_->InnerListView(); }
    Integer RowOf(const String& AName) {
        for (Integer i = 0; i < Inner()->Items()->Count(); ++i)
            if (Inner()->Items()->Item(i)->Caption() == AName) return i;
        return -1;
    }
    void SelectRow(Integer AIndex) {
        TListItem* item = Inner()->Items()->Item(AIndex);
        item->SetSelected(true);
        item->SetFocused(true);
        Inner()->SetFocus();
        Application->ProcessMessages();
    }
    // F2 on the row until its label edit begins: a reading of the folder the shell's change
    // notifications ask for (the test's own earlier changes, told late on a busy machine) may
    // make the list again between the selection and the key. Not for a test that sets the
    // application's own exception handler: the wait's idle handler takes the application's
    // events over.
    void BeginRowEdit(Integer AIndex) {
        ASSERT_TRUE(PumpUntil([&] {
            SelectRow(AIndex);
            InjectKeyStroke(VK_F2);
            Application->ProcessMessages();
            return Inner()->IsEditing();
        }));
    }
    // The row's label edited by keys: F2, the keys, Enter.
    void EditRowByKeys(Integer AIndex, const std::vector<WORD>& AKeys) {
        BeginRowEdit(AIndex);
        for (WORD key : AKeys) InjectKeyStroke(key);
        InjectKeyStroke(VK_RETURN);
        Application->ProcessMessages();
    }
    // The names in the folder as bytes.
    static std::vector<std::string> NamesIn(const std::string& ARelative) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(ShellTree::Path(ARelative)))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // A search that looks at AStart first (the window's start is the row before it).
    Integer Find(const String& AText, Integer AStart, UINT AFlags) {
        LVFINDINFOW find;
        find.flags = AFlags;
        find.psz = AText.c_str();
        return static_cast<Integer>(SendMessage(Inner()->Handle(), LVM_FINDITEMW, WPARAM(AStart - 1), reinterpret_cast<LPARAM>(&find)));
    }

    TForm* form_ = nullptr;
    TcxShellListView* list_ = nullptr;
};

TEST_F(ShellListViewTest, TenThousandRowsComeAtOnceAndOnlyRowsOnViewAreCompleted) {
    // A short list: each finished row is drawn again, and drawing here is slow.
    list_->SetBounds(0, 0, 300, 160);
    list_->SetListViewStyle(lvsList);
    list_->SetAbsolutePath(TreeText("many"));
    Show();
    EXPECT_EQ(TreeText("many"), list_->AbsolutePath());
    ASSERT_EQ(ShellTreeManyFiles, list_->FolderCount());
    form_->Repaint();
    Application->ProcessMessages();
    // The rows on view were asked for; the thread completes them and idle time draws them.
    ASSERT_TRUE(PumpUntil([this] {
        TList* processed = Inner()->ItemsInfoGatherer()->ProcessedItems()->LockList();
        const bool handing = processed->Count() > 0;
        Inner()->ItemsInfoGatherer()->ProcessedItems()->UnlockList();
        TList* queue = Inner()->ItemsInfoGatherer()->FetchQueue()->LockList();
        const bool waiting = queue->Count() > 0;
        Inner()->ItemsInfoGatherer()->FetchQueue()->UnlockList();
        return !handing && !waiting;
    }));
    Integer updated = 0;
    TList* items = Inner()->ItemProducer()->Items();
    for (Integer i = 0; i < items->Count(); ++i)
        if (static_cast<TcxShellItemInfo*>(items->Items(i))->Updated()) ++updated;
    EXPECT_GT(updated, 0);
    EXPECT_LT(updated, 500) << "rows off the view are not read";
    auto* first = static_cast<TcxShellItemInfo*>(items->Items(0));
    EXPECT_EQ(u"f100000.txt", first->Name());
    EXPECT_TRUE(first->Updated());
}

// The rows as the list shows them, top to bottom.
std::vector<String> RowNames(TcxInnerShellListView* AList) {
    std::vector<String> names;
    for (Integer i = 0; i < AList->Items()->Count(); ++i) names.push_back(AList->Items()->Item(i)->Caption());
    return names;
}

void SetModifiedTime(const std::string& APath, time_t AWhen) {
    struct timeval times[2] = {{AWhen, 0}, {AWhen, 0}};
    ASSERT_EQ(0, ::utimes(APath.c_str(), times));
}

TEST_F(ShellListViewTest, RowsSortByEachColumnBothWaysWithFoldersFirstWhenAscending) {
    // Names, sizes, types and times that each give another order.
    const struct {
        const char* name;
        std::size_t size;  // a file's
        time_t modified;
    } entries[] = {{"dir-a", 0, 600}, {"dir-b", 0, 500}, {"a.txt", 100, 3000}, {"b.png", 300, 1000}, {"c.txt", 200, 2000}};
    for (const auto& e : entries) {
        const std::string path = ShellTree::Path(std::string("work/sorted/") + e.name);
        if (e.size == 0) std::filesystem::create_directories(path);
        else ShellTree::Write(path, std::string(e.size, 'x'));
    }
    for (const auto& e : entries) SetModifiedTime(ShellTree::Path(std::string("work/sorted/") + e.name), e.modified);
    list_->SetListViewStyle(lvsReport);
    list_->SetAbsolutePath(TreeText("work/sorted"));
    Show();
    // A new folder shows by name, folders first (a list that never sorts keeps the
    // enumeration's order).
    EXPECT_EQ((std::vector<String>{u"dir-a", u"dir-b", u"a.txt", u"b.png", u"c.txt"}), RowNames(Inner()));
    const struct {
        Integer column;
        std::vector<String> ascending;
    } cases[] = {
        {0, {u"dir-a", u"dir-b", u"a.txt", u"b.png", u"c.txt"}},
        {1, {u"dir-a", u"dir-b", u"a.txt", u"c.txt", u"b.png"}},
        // "image/png" (no description in the test's database) before "plain text".
        {2, {u"dir-a", u"dir-b", u"b.png", u"a.txt", u"c.txt"}},
        {3, {u"dir-b", u"dir-a", u"b.png", u"c.txt", u"a.txt"}},
    };
    for (const auto& c : cases) {
        for (bool descending : {false, true}) {
            SCOPED_TRACE("column " + std::to_string(c.column) + (descending ? " descending" : " ascending"));
            Inner()->ItemProducer()->SetSortColumn(c.column);
            Inner()->ItemProducer()->SetSortDescending(descending);
            Inner()->Resort();
            std::vector<String> expected = c.ascending;
            // Descending turns the whole order round, folders included.
            if (descending) std::reverse(expected.begin(), expected.end());
            EXPECT_EQ(expected, RowNames(Inner()));
        }
    }
    // A compare event of the control's own decides alone, with the control as sender.
    list_->SetOnCompare([this](TObject* Sender, TcxShellFolder* A, TcxShellFolder* B, Integer& Result) {
        EXPECT_EQ(list_, Sender);
        Result = -AnsiCompareText(A->DisplayName(), B->DisplayName());
    });
    Inner()->Resort();
    EXPECT_EQ((std::vector<String>{u"dir-b", u"dir-a", u"c.txt", u"b.png", u"a.txt"}), RowNames(Inner()));
    list_->SetOnCompare(nullptr);
    Inner()->ItemProducer()->SetSortColumn(0);
    Inner()->ItemProducer()->SetSortDescending(false);
    Inner()->Resort();
    EXPECT_EQ(cases[0].ascending, RowNames(Inner()));
}

using TLayoutFailingList = TLayoutFailingView<TcxShellListView>;

class ShellListFailingStepTest : public ShellListViewTest {
protected:
    TcxShellListView* NewList() override { return new TLayoutFailingList(form_); }
    TLayoutFailingList* List() const { return static_cast<TLayoutFailingList*>(list_); }
};

// The scroll bars follow the content after an event's handler, and may fail doing it. The
// failure is raised or reported once, and the list goes on: the next event is handled and told.
TEST_F(ShellListFailingStepTest, AFailingLayoutAfterAnEventIsReportedAndTheListGoesOn) {
    list_->SetAbsolutePath(TreeText("work"));
    Show();
    int reported = 0;
    Application->SetOnException([&](TObject*, const std::exception&) { ++reported; });
    // The event whose handler arms the failure, for its first call only: one action may tell
    // several events.
    std::string armedBy;
    int told = 0;
    auto layoutAfter = [&](const std::string& AEvent) {
        ++told;
        if (armedBy != AEvent) return;
        List()->failNextLayout = true;
        armedBy.clear();
    };
    list_->SetOnCurrentFolderChanged([&](TcxCustomShellListView*) { layoutAfter("folder"); });
    list_->SetOnChange([&](TObject*, TListItem*, TItemChange) { layoutAfter("item"); });
    list_->SetOnEdited([&](TObject*, TListItem*, String&) { layoutAfter("edited"); });
    auto rename = [&](const String& AFrom, WORD ATyped) {
        SelectRow(RowOf(AFrom));
        InjectKeyStroke(VK_F2);
        Application->ProcessMessages();
        ASSERT_TRUE(Inner()->IsEditing());
        InjectKeyStroke(ATyped);
        InjectKeyStroke(VK_RETURN);
    };
    struct Case {
        std::string event;
        std::function<void()> act;
        std::function<void()> actAgain;
    };
    const Case cases[] = {
        {"folder", [&] { list_->SetAbsolutePath(TreeText("work/folder")); },
         [&] { list_->SetAbsolutePath(TreeText("work")); }},
        {"item", [&] { SelectRow(RowOf(u"abc.txt")); }, [&] { SelectRow(RowOf(u"zz.txt")); }},
        // The failure comes before the rename, which is then not done: the file is renamed
        // again, now through.
        {"edited", [&] { rename(u"zz.txt", 'Y'); }, [&] { rename(u"zz.txt", 'X'); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        reported = 0;
        armedBy = c.event;
        int raised = 0;
        try {
            c.act();
            Application->ProcessMessages();
        } catch (const Exception&) {
            ++raised;
        }
        EXPECT_EQ(1, raised + reported);
        EXPECT_TRUE(armedBy.empty()) << "the handler was told";
        armedBy.clear();
        List()->failNextLayout = false;
        told = 0;
        reported = 0;
        c.actAgain();
        Application->ProcessMessages();
        EXPECT_GT(told, 0);
        EXPECT_EQ(0, reported);
    }
    Application->SetOnException(nullptr);
    list_->SetOnCurrentFolderChanged(nullptr);
    list_->SetOnChange(nullptr);
    list_->SetOnEdited(nullptr);
    EXPECT_FALSE(std::filesystem::exists(ShellTree::Path("work/y")));
    EXPECT_TRUE(std::filesystem::exists(ShellTree::Path("work/x"))) << "the list still renames";
}

TEST_F(ShellListViewTest, TheReportShowsTheFolderColumnsWithTheRowDetails) {
    list_->SetAbsolutePath(TreeText(""));
    list_->SetListViewStyle(lvsReport);
    Show();
    ASSERT_GE(Inner()->ColumnCount(), 4);
    EXPECT_EQ(u"Name", Inner()->Column(0)->Caption());
    EXPECT_EQ(taRightJustify, Inner()->Column(1)->Alignment()) << "the size column";
    const Integer kb = RowOf(u"kb.txt");
    ASSERT_GE(kb, 0);
    TListItem* row = Inner()->Items()->Item(kb);
    ASSERT_GE(row->SubItems()->Count(), 3);
    EXPECT_NE(String::npos, row->SubItems()->Strings(0).find(u"2 KB"));
    // Back to icons: the columns go.
    list_->SetListViewStyle(lvsIcon);
    EXPECT_EQ(0, Inner()->ColumnCount());
}

TEST_F(ShellListViewTest, TypeAheadFindsAPartialNameWithoutCaseAndWrapsWhenAsked) {
    list_->SetAbsolutePath(TreeText("work"));
    Show();
    const Integer abc = RowOf(u"abc.txt");
    const Integer abd = RowOf(u"ABD.TXT");
    ASSERT_GE(abc, 0);
    ASSERT_GE(abd, 0);
    const Integer last = std::max(abc, abd);
    struct Case {
        String text;
        Integer start;
        UINT flags;
        Integer expected;
    } cases[] = {
        {u"ab", 0, LVFI_PARTIAL, std::min(abc, abd)},
        {u"AB", last, LVFI_PARTIAL, last},
        {u"ab", last + 1, LVFI_PARTIAL, -1},
        {u"ab", last + 1, LVFI_PARTIAL | LVFI_WRAP, std::min(abc, abd)},
        {u"abd.txt", 0, LVFI_STRING, abd},
        {u"abd", 0, LVFI_STRING, -1},
        {u"zz", 0, LVFI_SUBSTRING, RowOf(u"zz.txt")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Find(c.text, c.start, c.flags)) << StringToUtf8(c.text) << " from " << c.start;
}

TEST_F(ShellListViewTest, EnterOpensFoldersAndBackspaceGoesBackWithNavigationEventsOnce) {
    std::vector<String> before, after;
    Inner()->SetBeforeNavigation([&](TcxCustomInnerShellListView*, PItemIDList, const String& AName) { before.push_back(AName); });
    Inner()->SetAfterNavigation([&](TcxCustomInnerShellListView*, PItemIDList, const String& AName) { after.push_back(AName); });
    list_->SetAbsolutePath(TreeText("work"));
    Show();
    SelectRow(RowOf(u"folder"));
    InjectKeyStroke(VK_RETURN);
    Application->ProcessMessages();
    EXPECT_EQ(TreeText("work/folder"), list_->AbsolutePath());
    InjectKeyStroke(VK_BACK);
    Application->ProcessMessages();
    EXPECT_EQ(TreeText("work"), list_->AbsolutePath());
    EXPECT_EQ((std::vector<String>{TreeText("work/folder"), TreeText("work")}), before);
    EXPECT_EQ(before, after);
    // The folder already shown: nothing happens.
    PItemIDList same = Keep(list_->AbsolutePIDL());
    Inner()->Navigate(same);
    EXPECT_EQ(2u, before.size());
}

// An OnAddFolder handler that raises while the list reads a folder ends the step: the error
// reaches the caller, the list holds no row it cannot show (no row count left over from the
// folder before, no item read so far, nothing leaked), and once the handler lets every item
// through the folder reads whole.
TEST_F(ShellListViewTest, AnAddFolderHandlerThatRaisesEndsTheReadWithNoRowLeftOver) {
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) ShellTree::Write(ShellTree::Path(std::string("work/folder/") + name), "w");
    list_->SetAbsolutePath(TreeText("work"));
    Show();
    ASSERT_EQ(RowNames(Inner()), (std::vector<String>{u"folder", u"abc.txt", u"ABD.TXT", u"zz.txt"}));
    bool raise = true;
    list_->SetOnAddFolder([&raise](TObject*, TcxShellFolder* AFolder, bool&) {
        if (raise && AFolder->DisplayName() == u"b.txt") throw Exception(u"refused by the handler");
    });
    int reported = 0;
    Application->SetOnException([&](TObject*, const std::exception&) { ++reported; });
    int raised = 0;
    try {
        list_->SetAbsolutePath(TreeText("work/folder"));
        Application->ProcessMessages();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"refused by the handler");
        ++raised;
    }
    EXPECT_EQ(1, raised + reported) << "the error is told once";
    EXPECT_EQ(Inner()->Items()->Count(), Inner()->ItemProducer()->Items()->Count());
    for (const String& row : RowNames(Inner())) EXPECT_FALSE(row.empty()) << "a row with no item";
    raise = false;
    list_->SetAbsolutePath(TreeText("work"));
    list_->SetAbsolutePath(TreeText("work/folder"));
    Application->ProcessMessages();
    Application->SetOnException(nullptr);
    EXPECT_EQ(RowNames(Inner()), (std::vector<String>{u"a.txt", u"b.txt", u"c.txt"}));
}

TEST_F(ShellListViewTest, BackspaceOnTheDesktopStaysThere) {
    Show();
    ASSERT_EQ(0, PidlSize(Inner()->Root()->Pidl()));
    Inner()->SetFocus();
    InjectKeyStroke(VK_BACK);
    Application->ProcessMessages();
    EXPECT_EQ(0, PidlSize(Inner()->Root()->Pidl()));
    EXPECT_GT(list_->FolderCount(), 0);
}

TEST_F(ShellListViewTest, FilesRunOnlyWithAutoNavigateAndAHandlerMayTakeThemOver) {
    std::vector<std::vector<std::string>> launched;
    SetShellLauncher([&](const std::vector<std::string>& argv) {
        launched.push_back(argv);
        return true;
    });
    list_->SetAbsolutePath(TreeText("work"));
    Show();
    struct Case {
        bool autoNavigate, handled;
        std::size_t launches, handlerCalls;
    } cases[] = {
        {false, false, 0, 0},
        {true, true, 0, 1},
        {true, false, 1, 1},
    };
    for (const Case& c : cases) {
        launched.clear();
        std::size_t calls = 0;
        list_->Options()->SetAutoNavigate(c.autoNavigate);
        list_->SetOnExecuteItem([&](TObject*, PItemIDList APidl, bool& AHandled) {
            ++calls;
            EXPECT_EQ(TreeText("work/zz.txt"), PidlToPath(APidl));
            AHandled = c.handled;
        });
        SelectRow(RowOf(u"zz.txt"));
        InjectKeyStroke(VK_RETURN);
        Application->ProcessMessages();
        EXPECT_EQ(c.launches, launched.size()) << c.autoNavigate << c.handled;
        EXPECT_EQ(c.handlerCalls, calls) << c.autoNavigate << c.handled;
        EXPECT_EQ(TreeText("work"), list_->AbsolutePath());
    }
}

TEST_F(ShellListViewTest, RenamingARowRenamesTheFileOrKeepsItsNameWhenRefused) {
    list_->SetAbsolutePath(TreeText("work"));
    Show();
    struct Case {
        const char* from;
        const char* typed;
        const char* shown;
        bool renamed;
    } cases[] = {
        {"zz.txt", "yy", "yy", true},
        {"yy", "abc.txt", "yy", false},  // taken: the shell refuses
    };
    for (const Case& c : cases) {
        const Integer row = RowOf(Utf8ToString(c.from));
        ASSERT_GE(row, 0) << c.from;
        BeginRowEdit(row);
        for (char ch : std::string(c.typed))
            InjectKeyStroke(ch == '.' ? VK_OEM_PERIOD : static_cast<WORD>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch));
        InjectKeyStroke(VK_RETURN);
        Application->ProcessMessages();
        EXPECT_EQ(c.renamed, std::filesystem::exists(ShellTree::Path(std::string("work/") + c.typed)) &&
                                 !std::filesystem::exists(ShellTree::Path(std::string("work/") + c.from)))
            << c.from;
        EXPECT_GE(RowOf(Utf8ToString(c.shown)), 0) << c.from;
    }
    EXPECT_TRUE(std::filesystem::exists(ShellTree::Path("work/abc.txt")));
    // The renamed item answers with its new identifier.
    const Integer row = RowOf(u"yy");
    PItemIDList full = Keep(list_->GetItemAbsolutePIDL(row));
    EXPECT_EQ(TreeText("work/yy"), PidlToPath(full));
}

// A label edit shows the display name, in which bytes that are not UTF-8 show as one
// replacement character: confirming it unchanged renames nothing, and an edit keeps the
// bytes it did not touch.
TEST_F(ShellListViewTest, ALabelEditOfANameThatIsNotUtf8KeepsTheBytesItDidNotTouch) {
    const struct {
        const char* name;
        std::string from;
        std::vector<WORD> keys;
        std::string to;
    } cases[] = {
        {"confirmed unchanged", "latin\xE9.txt", {}, "latin\xE9.txt"},
        {"the end edited", "latin\xE9.txt", {VK_END, VK_BACK, VK_BACK, VK_BACK, 'C', 'S', 'V'}, "latin\xE9.csv"},
        {"the start edited", "latin\xE9.txt", {VK_HOME, VK_DELETE, 'M'}, "matin\xE9.txt"},
        {"between two", "a\xE9" "b\xFC.txt", {VK_HOME, VK_RIGHT, VK_RIGHT, VK_DELETE, 'C'}, "a\xE9" "c\xFC.txt"},
        {"a truncated sequence", "x\xE2\x82.txt", {VK_HOME, VK_DELETE, 'Y'}, "y\xE2\x82.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = "work/odd" + std::to_string(&c - cases);
        std::filesystem::create_directories(ShellTree::Path(folder));
        ShellTree::Write(ShellTree::Path(folder + "/" + c.from), "odd");
        list_->SetAbsolutePath(TreeText(folder));
        Show();
        ASSERT_EQ(1, Inner()->Items()->Count());
        EditRowByKeys(0, c.keys);
        EXPECT_EQ(std::vector<std::string>{c.to}, NamesIn(folder));
    }
}

// A folder of forty files: an item the program holds outlives the questions the list asks on
// its own at each change of selection or focus, and a click hands the handlers valid items.
class ShellListFortyFilesTest : public ShellListViewTest {
protected:
    void SetUp() override {
        ShellListViewTest::SetUp();
        std::filesystem::create_directories(ShellTree::Path("work/forty"));
        for (int i = 0; i < 40; ++i)
            ShellTree::Write(ShellTree::Path("work/forty/f" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".txt"), "f");
        list_->SetListViewStyle(lvsReport);
        list_->SetAbsolutePath(TreeText("work/forty"));
        Show();
        ASSERT_EQ(40, list_->FolderCount());
    }
    TListItem* ItemOf(const String& AName) {
        const Integer row = RowOf(AName);
        return row >= 0 ? Inner()->Items()->Item(row) : nullptr;
    }
};

TEST_F(ShellListFortyFilesTest, TheSelectedSetterWithAnotherRowSelectedSelectsTheItemHeld) {
    SelectRow(RowOf(u"f05.txt"));
    TListItem* held = ItemOf(u"f30.txt");
    ASSERT_NE(nullptr, held);
    Inner()->SetSelected(held);
    EXPECT_EQ(u"f30.txt", held->Caption());
    ASSERT_NE(nullptr, Inner()->Selected());
    EXPECT_EQ(u"f30.txt", Inner()->Selected()->Caption());
    EXPECT_EQ(1, Inner()->SelCount());
}

TEST_F(ShellListFortyFilesTest, AnItemTakenAndSelectedIsStillTheRowAfterwards) {
    const struct {
        const char* then;
        std::function<void(TListItem*)> step;
    } cases[] = {
        {"made visible", [](TListItem* item) { item->MakeVisible(false); }},
        {"caption read", [](TListItem* item) { EXPECT_EQ(u"f35.txt", item->Caption()); }},
        {"focused", [](TListItem* item) { item->SetFocused(true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.then);
        Inner()->SetSelected(nullptr);
        TListItem* item = ItemOf(u"f35.txt");
        ASSERT_NE(nullptr, item);
        item->SetSelected(true);
        c.step(item);
        EXPECT_TRUE(item->Selected());
        EXPECT_EQ(u"f35.txt", item->Caption());
        EXPECT_EQ(u"f35.txt", Inner()->Selected()->Caption());
    }
}

TEST_F(ShellListFortyFilesTest, AClickHandsOnChangeAndOnSelectItemTheirRowsWhileOnChangeReadsTheSelection) {
    std::vector<std::string> log;
    list_->SetOnChange([&](TObject*, TListItem* item, TItemChange) {
        TListItem* selected = Inner()->Selected();
        log.push_back("change " + StringToUtf8(item->Caption()) + " with " +
                      (selected ? StringToUtf8(selected->Caption()) : std::string("none")));
    });
    list_->SetOnSelectItem([&](TObject*, TListItem* item, bool selected) {
        log.push_back((selected ? "select " : "unselect ") + StringToUtf8(item->Caption()));
    });
    auto click = [&](const String& AName) {
        TRect r;
        r.Left = LVIR_LABEL;
        ASSERT_TRUE(SendMessage(Inner()->Handle(), LVM_GETITEMRECT, WPARAM(RowOf(AName)), reinterpret_cast<LPARAM>(&r)));
        const TPoint at = Inner()->ClientToScreen(TPoint{r.Left + 4, (r.Top + r.Bottom) / 2});
        InjectMouseMove(at);
        InjectMouseButton(VK_LBUTTON, true, at);
        InjectMouseButton(VK_LBUTTON, false, at);
        Application->ProcessMessages();
    };
    click(u"f02.txt");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ("select f02.txt", log.back());
    log.clear();
    click(u"f04.txt");
    EXPECT_NE(log.end(), std::find(log.begin(), log.end(), "unselect f02.txt"));
    EXPECT_EQ("select f04.txt", log.back());
    EXPECT_NE(log.end(), std::find(log.begin(), log.end(), "change f04.txt with f04.txt"));
    list_->SetOnChange(nullptr);
    list_->SetOnSelectItem(nullptr);
}

TEST_F(ShellListViewTest, ALinkedTreeAndListFollowEachOtherWithoutEcho) {
    auto* tree = new TcxShellTreeView(form_);
    tree->SetParent(form_);
    tree->SetBounds(640, 0, 60, 460);
    tree->Options()->SetShowNonFolders(false);
    tree->Root()->SetCustomPath(TreeText(""));
    tree->Root()->SetBrowseFolder(bfCustomPath);
    Show();
    int navigations = 0;
    Inner()->SetBeforeNavigation([&](TcxCustomInnerShellListView*, PItemIDList, const String&) { ++navigations; });
    tree->SetShellListView(list_);
    EXPECT_EQ(list_, tree->ShellListView());
    Application->ProcessMessages();
    EXPECT_TRUE(PidlEqual(tree->Root()->Pidl(), list_->Root()->Pidl())) << "the list takes the tree's root";

    tree->SetAbsolutePath(TreeText("work"));
    Application->ProcessMessages();
    EXPECT_EQ(TreeText("work"), list_->AbsolutePath());
    EXPECT_EQ(0, navigations) << "following the tree is no navigation of the list's own";

    SelectRow(RowOf(u"folder"));
    InjectKeyStroke(VK_RETURN);
    Application->ProcessMessages();
    EXPECT_EQ(TreeText("work/folder"), list_->AbsolutePath());
    EXPECT_EQ(TreeText("work/folder"), tree->AbsolutePath()) << "the tree selects the list's folder";
    EXPECT_EQ(1, navigations);

    delete list_;
    list_ = nullptr;
    EXPECT_EQ(nullptr, tree->ShellListView());
}

TEST_F(ShellListViewTest, AFileMadeInTheFolderAppearsAfterOneReloadAndGoesWhenRemoved) {
    struct Change {
        Cardinal event;
        String path;
        Integer rows;  // after the reload the change made
    };
    std::vector<Change> changes;
    list_->SetOnShellChange([&](TObject* Sender, Cardinal Event, PItemIDList Pidl1, PItemIDList) {
        EXPECT_EQ(list_, Sender);
        changes.push_back({Event, PidlToPath(Pidl1), list_->FolderCount()});
    });
    list_->SetAbsolutePath(TreeText("work"));
    Show();
    const Integer before = list_->FolderCount();
    ASSERT_NE(0u, Inner()->ShellChangeNotifierData().Handle);
    ShellTree::Write(ShellTree::Path("work/new.txt"), "n");
    ASSERT_TRUE(PumpUntil([&] { return RowOf(u"new.txt") >= 0; }));
    EXPECT_EQ(before + 1, list_->FolderCount());
    // Writing the file is its creation and then its update: the first reload shows it.
    ASSERT_GE(changes.size(), 1u);
    EXPECT_EQ(Cardinal(SHCNE_CREATE), changes[0].event);
    EXPECT_EQ(TreeText("work/new.txt"), changes[0].path);
    EXPECT_EQ(before + 1, changes[0].rows);

    std::filesystem::remove(ShellTree::Path("work/new.txt"));
    ASSERT_TRUE(PumpUntil([&] { return RowOf(u"new.txt") < 0; }));
    EXPECT_EQ(before, list_->FolderCount());
    EXPECT_EQ(Cardinal(SHCNE_DELETE), changes.back().event);
}

// ---- Shell changes during the view's own loops, and bursts of changes

// A folder of many files, so that the background fetch is still at work when a loop starts.
void MakeBusyFolder(const std::string& ARelative) {
    for (int i = 0; i < 80; ++i) ShellTree::Write(ShellTree::Path(ARelative + "/f" + std::to_string(1000 + i) + ".txt"), "b");
}

TEST_F(ShellListViewTest, ChangesArrivingWhileTheContextMenuIsOpenNeverHang) {
    MakeBusyFolder("work/busy");
    // A small window: every reading draws the rows on view again, and drawing here is slow.
    list_->SetBounds(0, 0, 200, 120);
    for (bool thumbnails : {false, true}) {
        list_->ThumbnailOptions()->SetShowThumbnails(thumbnails);
        list_->SetAbsolutePath(TreeText("work/busy"));
        Show();
        for (int run = 0; run < 20; ++run) {
            SCOPED_TRACE(std::string(thumbnails ? "thumbnails, run " : "no thumbnails, run ") + std::to_string(run));
            // Each run of both passes changes files of its own.
            const int k = (thumbnails ? 20 : 0) + run;
            const std::string n = std::to_string(k);
            const std::string renamed = "f" + std::to_string(1000 + k) + ".txt", removed = "f" + std::to_string(1040 + k) + ".txt";
            // Every row waits for the thread when the menu opens, the first one selected.
            Inner()->ItemsInfoGatherer()->RequestItems(Inner()->ItemProducer()->Items());
            SelectRow(0);
            // Created, renamed and removed before the menu: the shell tells of them while
            // the menu's own loop runs, and the menu closes once the window gathering them
            // has closed.
            ShellTree::Write(ShellTree::Path("work/busy/made-" + n + ".txt"), "m");
            std::filesystem::rename(ShellTree::Path("work/busy/" + renamed), ShellTree::Path("work/busy/renamed-" + n + ".txt"));
            std::filesystem::remove(ShellTree::Path("work/busy/" + removed));
            int notifiedInMenu = 0;
            bool notified = false;
            ShellViewMessageTap tap(Inner(), [this, &notifiedInMenu, &notified](const TMessage& AMessage) {
                if (AMessage.Msg == WM_CXSHELL_CHANGENOTIFY) notified = true;
                if (notified && AMessage.Msg == WM_TIMER && AMessage.WParam == Inner()->ChangeBatch().TimerId() &&
                    EndMenu())
                    ++notifiedInMenu;
            });
            {
                ShellHangWatchdog watchdog("the list's context menu with shell changes arriving");
                SendMessage(Inner()->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Inner()->Handle()), MAKELPARAM(20, 20));
            }
            EXPECT_EQ(1, notifiedInMenu);
            ASSERT_TRUE(PumpUntil([&] {
                return RowOf(Utf8ToString("made-" + n + ".txt")) >= 0 && RowOf(Utf8ToString("renamed-" + n + ".txt")) >= 0 &&
                       RowOf(Utf8ToString(renamed)) < 0 && RowOf(Utf8ToString(removed)) < 0;
            }));
        }
    }
}

TEST_F(ShellListViewTest, ChangesArrivingWhileAnOpenedFileIsHandledNeverHang) {
    MakeBusyFolder("work/busy");
    list_->SetBounds(0, 0, 200, 120);
    list_->SetAbsolutePath(TreeText("work/busy"));
    Show();
    ShellViewMessageTap tap(Inner());
    // The windows gathering changes that closed.
    const TWndMethod tapped = Inner()->WindowProc();
    int batchWindows = 0;
    Inner()->SetWindowProc([&](TMessage& Message) {
        tapped(Message);
        if (Message.Msg == WM_TIMER && Message.WParam == Inner()->ChangeBatch().TimerId()) ++batchWindows;
    });
    auto untap = Finally([&] { Inner()->SetWindowProc(tapped); });
    int opened = 0;
    std::string appearing;
    list_->SetOnExecuteItem([&](TObject*, PItemIDList, bool& AHandled) {
        // The handler runs a loop of its own (a window of its own, say) while a file appears,
        // until the window gathering the change has closed.
        ++opened;
        const int before = tap.notifications, windowsBefore = batchWindows;
        ShellTree::Write(ShellTree::Path("work/busy/" + appearing), "o");
        ASSERT_TRUE(PumpUntil([&] { return tap.notifications > before && batchWindows > windowsBefore; }));
        AHandled = true;
    });
    // The key and the double click open the file the same way.
    const struct {
        const char* how;
        std::function<void(const TRect&)> open;
    } cases[] = {
        {"Enter", [](const TRect&) {
             InjectKeyStroke(VK_RETURN);
             Application->ProcessMessages();
         }},
        {"double click", [this](const TRect& ARow) {
             const LPARAM point = MAKELPARAM(ARow.Left + 20, (ARow.Top + ARow.Bottom) / 2);
             SendMessage(Inner()->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, point);
             Application->ProcessMessages();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        appearing = std::string("while-open-") + c.how + ".txt";
        opened = 0;
        Inner()->ItemsInfoGatherer()->RequestItems(Inner()->ItemProducer()->Items());
        const Integer row = RowOf(u"f1000.txt");
        ASSERT_GE(row, 0);
        SelectRow(row);
        TRect r{};
        r.Left = LVIR_LABEL;
        SendMessage(Inner()->Handle(), LVM_GETITEMRECT, WPARAM(row), reinterpret_cast<LPARAM>(&r));
        {
            ShellHangWatchdog watchdog("a file opened with shell changes arriving");
            c.open(r);
        }
        EXPECT_EQ(1, opened);
        ASSERT_TRUE(PumpUntil([&] { return RowOf(Utf8ToString(appearing)) >= 0; }));
    }
}

// In the report style the column header answers for itself: a point over it is not the list's.
TEST_F(ShellListViewTest, APointOverTheReportHeaderIsNotTheListsOwn) {
    const struct {
        TcxListViewStyle style;
        bool headerPointIsTheLists;
    } cases[] = {{lvsReport, false}, {lvsList, true}, {lvsIcon, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.style));
        list_->SetListViewStyle(lvsReport);
        list_->SetAbsolutePath(TreeText("work"));
        Show();
        HWND header = Inner()->HeaderHandle();
        ASSERT_NE(nullptr, header);
        TRect bounds{};
        GetWindowRect(header, &bounds);
        const TPoint middle{(bounds.Left + bounds.Right) / 2, (bounds.Top + bounds.Bottom) / 2};
        const TPoint overHeader = list_->ScreenToClient(middle);
        const TPoint belowHeader{overHeader.X, overHeader.Y + (bounds.Bottom - bounds.Top) * 3};
        list_->SetListViewStyle(c.style);
        Application->ProcessMessages();
        EXPECT_EQ(c.headerPointIsTheLists, list_->Perform(CM_HITTEST, 0, PointToLParam(overHeader)) == HTCLIENT);
        EXPECT_EQ(HTCLIENT, list_->Perform(CM_HITTEST, 0, PointToLParam(belowHeader)));
    }
}

TEST_F(ShellListViewTest, ABurstOfChangesReloadsOnceAndOneNewFileOnce) {
    std::filesystem::create_directories(ShellTree::Path("work/burst"));
    list_->SetBounds(0, 0, 200, 120);
    list_->SetListViewStyle(lvsList);
    list_->SetAbsolutePath(TreeText("work/burst"));
    Show();
    std::vector<Cardinal> events;
    list_->SetOnShellChange([&](TObject*, Cardinal Event, PItemIDList, PItemIDList) { events.push_back(Event); });
    struct Case {
        const char* what;
        int files;
    } cases[] = {{"one new file", 1}, {"500 new files", 500}};
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        ShellViewMessageTap tap(Inner());
        for (int i = 0; i < c.files; ++i) ShellTree::Write(ShellTree::Path("work/burst/n" + std::to_string(made++) + ".txt"), "n");
        ASSERT_TRUE(PumpUntil([&] { return list_->FolderCount() == made && Inner()->ChangeBatch().PendingCount() == 0 && !events.empty(); }));
        // Each file is created and then written: every change is told, one reading shows them.
        EXPECT_EQ(1, tap.fills);
        EXPECT_EQ(std::size_t(2 * c.files), events.size());
        EXPECT_GE(RowOf(Utf8ToString("n" + std::to_string(made - 1) + ".txt")), 0);
    }
}

// Another program renames, moves or removes the shown folder or a folder above it: the list
// follows a rename it can see (the new name is in a folder it watches), and otherwise gives way
// to the nearest parent that still exists, instead of naming a folder that is no more.
TEST_F(ShellListViewTest, TheShownFolderOrOneAboveItChangedByAnotherProgramIsFollowedOrLeftForTheNearestExistingParent) {
    const struct {
        const char* what;
        std::vector<std::string> command;
        const char* shown;
        bool followed;
    } cases[] = {
        {"the shown folder renamed", {"mv", ShellTree::Path("work/up/down/shown"), ShellTree::Path("work/up/down/moved")},
         "work/up/down/moved", true},
        {"its parent renamed", {"mv", ShellTree::Path("work/up/down"), ShellTree::Path("work/up/lower")}, "work/up/lower/shown",
         true},
        {"a folder two levels up renamed", {"mv", ShellTree::Path("work/up"), ShellTree::Path("work/renamed")},
         "work/renamed/down/shown", true},
        {"a folder above moved into a folder not watched", {"mv", ShellTree::Path("work/up"), ShellTree::Path("work/folder/up")},
         "work", false},
        {"the shown folder removed with its parent", {"rm", "-r", ShellTree::Path("work/up/down")}, "work/up", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* made : {"work/up", "work/renamed", "work/folder/up"}) std::filesystem::remove_all(ShellTree::Path(made));
        ShellTree::Write(ShellTree::Path("work/up/down/shown/inside.txt"), "i");
        list_->SetAbsolutePath(TreeText("work/up/down/shown"));
        Show();
        ASSERT_EQ(TreeText("work/up/down/shown"), list_->AbsolutePath());
        ASSERT_GE(RowOf(u"inside.txt"), 0);
        ASSERT_TRUE(RunOtherProgram(c.command));
        ASSERT_TRUE(PumpUntil([&] { return list_->AbsolutePath() == TreeText(c.shown); }));
        EXPECT_EQ(c.followed, RowOf(u"inside.txt") >= 0);
    }
}

// A change already waits in the list's batch when another program renames a folder above the
// shown one, and the batch is handled before the message loop reads the notifications again:
// the list still learns of the rename first and follows it, instead of taking the folder it
// shows for removed and giving it up for its parent.
TEST_F(ShellListViewTest, ARenameNotYetReadWhenTheBatchIsHandledIsStillFollowed) {
    ShellTree::Write(ShellTree::Path("work/up/shown/inside.txt"), "i");
    list_->SetAbsolutePath(TreeText("work/up/shown"));
    Show();
    ASSERT_EQ(TreeText("work/up/shown"), list_->AbsolutePath());
    TcxShellChangeRecord waiting;
    waiting.PIDL1 = TreePidl("work/up/shown/inside.txt");
    SendMessage(Inner()->Handle(), WM_CXSHELL_CHANGE, reinterpret_cast<WPARAM>(&waiting), SHCNE_UPDATEITEM);
    ASSERT_EQ(1u, Inner()->ChangeBatch().PendingCount());
    ASSERT_TRUE(RunOtherProgram({"mv", ShellTree::Path("work/up"), ShellTree::Path("work/renamed")}));
    // The batch's window closes with no message read in between.
    SendMessage(Inner()->Handle(), WM_TIMER, Inner()->ChangeBatch().TimerId(), 0);
    EXPECT_EQ(TreeText("work/renamed/shown"), list_->AbsolutePath());
    EXPECT_GE(RowOf(u"inside.txt"), 0);
}

// ---- Thumbnails, icon sizes, overlays, the header

// A picture of one colour written as a PNG file.
void WritePicture(const std::string& APath, int AWidth, int AHeight, COLORREF AColour) {
    BITMAPINFO info;
    info.bmiHeader.biWidth = AWidth;
    info.bmiHeader.biHeight = -AHeight;
    void* bits = nullptr;
    HBITMAP picture = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, picture);
    const TRect all = Rect(0, 0, AWidth, AHeight);
    HBRUSH brush = CreateSolidBrush(AColour);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    SelectObject(dc, old);
    DeleteDC(dc);
    SavePngToFile(picture, APath);
    DeleteObject(picture);
}

COLORREF PixelAt(HBITMAP AImage, TPoint APoint) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, AImage);
    const COLORREF colour = GetPixel(dc, APoint.X, APoint.Y);
    SelectObject(dc, old);
    DeleteDC(dc);
    return colour;
}

TRect RowPart(HWND AList, Integer ARow, int APart) {
    TRect r{};
    r.Left = APart;
    SendMessage(AList, LVM_GETITEMRECT, WPARAM(ARow), reinterpret_cast<LPARAM>(&r));
    return r;
}

class ShellListThumbnailTest : public ShellListViewTest {
protected:
    void SetUp() override {
        ShellListViewTest::SetUp();
        std::filesystem::create_directories(ShellTree::Path("work/pics"));
        WritePicture(ShellTree::Path("work/pics/red.png"), 40, 20, RGB(255, 0, 0));
        ShellTree::Write(ShellTree::Path("work/pics/note.txt"), "n");
        list_->SetBounds(0, 0, 400, 300);
        list_->ThumbnailOptions()->BeginUpdate();
        list_->ThumbnailOptions()->SetWidth(64);
        list_->ThumbnailOptions()->SetHeight(48);
        list_->ThumbnailOptions()->EndUpdate();
        list_->SetAbsolutePath(TreeText("work/pics"));
    }
    TcxShellItemInfo* Item(Integer ARow) {
        return static_cast<TcxShellItemInfo*>(Inner()->ItemProducer()->Items()->Items(ARow));
    }
    // Pumps until the fetch thread has been asked about every row and the view's idle time has
    // taken every finished row back, then paints what that invalidated. A row the thread
    // finished is drawn again only by the idle handler: repainting the form does not reach the
    // list's own window, and a first paint may have come before the pictures.
    bool AllRowsFetched() {
        const bool done = PumpUntil([this] {
            {
                TcxItemProducerLock lock(Inner()->ItemProducer(), false);
                for (Integer i = 0; i < Inner()->ItemProducer()->Items()->Count(); ++i)
                    if (!Item(i)->ThumbnailUpdated()) return false;
            }
            TList* processed = Inner()->ItemsInfoGatherer()->ProcessedItems()->LockList();
            const bool handing = processed->Count() > 0;
            Inner()->ItemsInfoGatherer()->ProcessedItems()->UnlockList();
            return !handing;
        });
        Inner()->Update();
        Application->ProcessMessages();
        return done;
    }
    Integer ThumbnailOf(Integer ARow) {
        TcxItemProducerLock lock(Inner()->ItemProducer(), false);
        return Item(ARow)->ThumbnailIndex();
    }
    HIMAGELIST NormalImages() {
        return reinterpret_cast<HIMAGELIST>(SendMessage(Inner()->Handle(), LVM_GETIMAGELIST, LVSIL_NORMAL, 0));
    }
};

TEST_F(ShellListThumbnailTest, TheIconViewDrawsPicturesInCellsOfTheThumbnailSize) {
    list_->ThumbnailOptions()->SetShowThumbnails(true);
    Show();
    ASSERT_TRUE(Inner()->IsThumbnailView());
    const Integer red = RowOf(u"red.png"), note = RowOf(u"note.txt");
    ASSERT_GE(red, 0);
    ASSERT_GE(note, 0);
    ASSERT_TRUE(AllRowsFetched());
    EXPECT_GE(ThumbnailOf(red), 0);
    EXPECT_EQ(ImageList_GetImageCount(Inner()->ItemProducer()->Thumbnails()),
              (ThumbnailOf(red) >= 0) + (ThumbnailOf(note) >= 0));
    // The cells are laid out for the thumbnail size.
    const TRect icon = RowPart(Inner()->Handle(), red, LVIR_ICON);
    EXPECT_EQ(48, icon.Bottom - icon.Top);
    EXPECT_EQ(64, icon.Right - icon.Left);
    const TRect cell = RowPart(Inner()->Handle(), red, LVIR_BOUNDS);
    EXPECT_GE(cell.Right - cell.Left, 64);
    // The picture's middle is drawn in the middle of its cell; the text file's is not red.
    HBITMAP image = CaptureWindow(Inner()->Handle());
    const TPoint redMiddle{(icon.Left + icon.Right) / 2, (icon.Top + icon.Bottom) / 2};
    const TRect noteIcon = RowPart(Inner()->Handle(), note, LVIR_ICON);
    const TPoint noteMiddle{(noteIcon.Left + noteIcon.Right) / 2, (noteIcon.Top + noteIcon.Bottom) / 2};
    const COLORREF window = GetSysColor(COLOR_WINDOW) & 0xFFFFFF;
    EXPECT_EQ(RGB(255, 0, 0), PixelAt(image, redMiddle) & 0xFFFFFF);
    EXPECT_NE(RGB(255, 0, 0), PixelAt(image, noteMiddle) & 0xFFFFFF);
    // Around a picture or an icon smaller than the cell the view shows through.
    EXPECT_EQ(window, PixelAt(image, TPoint{icon.Left + 1, icon.Top + 1}) & 0xFFFFFF);
    EXPECT_EQ(window, PixelAt(image, TPoint{noteIcon.Left + 1, noteIcon.Top + 1}) & 0xFFFFFF);
    DeleteObject(image);
    // A selected row's label is highlighted while the view has the focus.
    SelectRow(red);
    form_->Repaint();
    Application->ProcessMessages();
    image = CaptureWindow(Inner()->Handle());
    const TRect label = RowPart(Inner()->Handle(), red, LVIR_LABEL);
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT) & 0xFFFFFF, PixelAt(image, TPoint{label.Left + 1, label.Top + 1}) & 0xFFFFFF);
    EXPECT_EQ(window, PixelAt(image, TPoint{(label.Left + label.Right) / 2, label.Bottom + 1}) & 0xFFFFFF);
    DeleteObject(image);
}

// The cell under the pointer is drawn hot, apart from the others and from a selected one;
// moving on hands the hot look to the next cell, and leaving the view takes it away.
TEST_F(ShellListThumbnailTest, TheCellUnderThePointerIsDrawnHot) {
    list_->ThumbnailOptions()->SetShowThumbnails(true);
    Show();
    ASSERT_TRUE(AllRowsFetched());
    const Integer red = RowOf(u"red.png"), note = RowOf(u"note.txt");
    HWND window = Inner()->Handle();
    // A corner of each cell, off its picture and its label.
    const auto corner = [window](Integer ARow) {
        const TRect cell = RowPart(window, ARow, LVIR_BOUNDS);
        return TPoint{cell.Left + 1, cell.Top + 1};
    };
    const COLORREF plain = GetSysColor(COLOR_WINDOW) & 0xFFFFFF;
    const auto colours = [&] {
        Inner()->Update();
        HBITMAP image = CaptureWindow(window);
        std::pair<COLORREF, COLORREF> both{PixelAt(image, corner(red)) & 0xFFFFFF, PixelAt(image, corner(note)) & 0xFFFFFF};
        DeleteObject(image);
        return both;
    };
    const auto over = [&](Integer ARow) {
        const TRect icon = RowPart(window, ARow, LVIR_ICON);
        InjectMouseMove(Inner()->ClientToScreen(TPoint{(icon.Left + icon.Right) / 2, (icon.Top + icon.Bottom) / 2}));
        Application->ProcessMessages();
    };
    over(red);
    EXPECT_EQ(red, Inner()->HotItemIndex());
    auto [redHot, noteCold] = colours();
    EXPECT_NE(plain, redHot) << "the cell under the pointer is hot";
    EXPECT_EQ(plain, noteCold);
    over(note);
    auto [redCold, noteHot] = colours();
    EXPECT_EQ(plain, redCold);
    EXPECT_EQ(redHot, noteHot);
    // Off the view: nothing is hot.
    InjectMouseMove(form_->ClientToScreen(TPoint{list_->Left() + list_->Width() + 20, 20}));
    Application->ProcessMessages();
    EXPECT_EQ(-1, Inner()->HotItemIndex());
    EXPECT_EQ((std::pair<COLORREF, COLORREF>{plain, plain}), colours());
}

TEST_F(ShellListThumbnailTest, OnlyTheIconStyleWithThumbnailsOnMakesThem) {
    struct Case {
        TcxListViewStyle style;
        bool show;
        bool thumbnails;
    } cases[] = {{lvsIcon, false, false}, {lvsSmallIcon, true, false}, {lvsReport, true, false}, {lvsIcon, true, true}};
    Show();
    for (const Case& c : cases) {
        list_->SetListViewStyle(c.style);
        list_->ThumbnailOptions()->SetShowThumbnails(c.show);
        Application->ProcessMessages();
        SCOPED_TRACE(std::to_string(c.style) + (c.show ? " with thumbnails" : ""));
        EXPECT_EQ(c.thumbnails, Inner()->IsThumbnailView());
        // Leaving the thumbnail view gives the icons back their own list.
        if (!c.thumbnails) {
            EXPECT_EQ(Inner()->LargeImageList()->Handle(), NormalImages());
        }
        ASSERT_TRUE(AllRowsFetched());
        EXPECT_EQ(c.thumbnails, ThumbnailOf(RowOf(u"red.png")) >= 0);
    }
}

TEST_F(ShellListThumbnailTest, TheLargeIconSizeChoosesTheSystemListAndWidensTheCells) {
    Show();
    const struct {
        TcxShellIconSize size;
        int side;
    } cases[] = {{isExtraLarge, 48}, {isJumbo, 256}, {isDefault, 32}};
    for (const auto& c : cases) {
        list_->IconOptions()->SetSize(c.size);
        Application->ProcessMessages();
        int cx = 0, cy = 0;
        ASSERT_TRUE(ImageList_GetIconSize(NormalImages(), &cx, &cy));
        EXPECT_EQ(c.side, cx);
        EXPECT_EQ(c.side, cy);
        const TRect cell = RowPart(Inner()->Handle(), 0, LVIR_BOUNDS);
        EXPECT_GT(cell.Right - cell.Left, c.side) << c.side;
    }
    // The thumbnail view keeps its own cell size whatever the icons' size.
    list_->ThumbnailOptions()->SetShowThumbnails(true);
    list_->IconOptions()->SetSize(isJumbo);
    int cx = 0, cy = 0;
    ASSERT_TRUE(ImageList_GetIconSize(NormalImages(), &cx, &cy));
    EXPECT_EQ(64, cx);
    EXPECT_EQ(48, cy);
}

// What the window asks of a row before drawing its icon.
UINT DisplayState(TcxInnerShellListView* AList, Integer ARow) {
    NMLVDISPINFOW request;
    request.hdr.hwndFrom = AList->Handle();
    request.hdr.code = LVN_GETDISPINFOW;
    request.item.mask = LVIF_IMAGE | LVIF_STATE;
    request.item.iItem = ARow;
    request.item.stateMask = LVIS_OVERLAYMASK | LVIS_CUT;
    AList->Perform(CN_NOTIFY, 0, reinterpret_cast<LPARAM>(&request.hdr));
    return request.item.state & request.item.stateMask;
}

TEST_F(ShellListViewTest, LinksCarryTheirOverlayAndHiddenItemsShowCut) {
    list_->Options()->SetShowHidden(true);
    list_->SetAbsolutePath(TreeText(""));
    Show();
    const struct {
        const char16_t* name;
        UINT state;
    } cases[] = {{u"link-file", INDEXTOOVERLAYMASK(ShellLinkOverlay)}, {u".hidden", LVIS_CUT}, {u"plain.txt", 0}};
    for (const auto& c : cases) {
        const Integer row = RowOf(c.name);
        ASSERT_GE(row, 0) << StringToUtf8(c.name);
        EXPECT_EQ(c.state, DisplayState(Inner(), row)) << StringToUtf8(c.name);
    }
}

TEST_F(ShellListViewTest, TheReportHeaderCanBeHiddenFromTheContainer) {
    list_->SetListViewStyle(lvsReport);
    list_->SetAbsolutePath(TreeText("work"));
    Show();
    ASSERT_NE(nullptr, Inner()->HeaderHandle());
    const LONG headerHeight = [this] {
        TRect r{};
        GetWindowRect(Inner()->HeaderHandle(), &r);
        return r.Bottom - r.Top;
    }();
    EXPECT_TRUE(IsWindowVisible(Inner()->HeaderHandle()));
    EXPECT_EQ(headerHeight, RowPart(Inner()->Handle(), 0, LVIR_BOUNDS).Top);
    list_->SetShowColumnHeaders(false);
    EXPECT_FALSE(IsWindowVisible(Inner()->HeaderHandle()));
    EXPECT_EQ(0, RowPart(Inner()->Handle(), 0, LVIR_BOUNDS).Top);
    // A window made again keeps it hidden.
    Inner()->RecreateWnd();
    Application->ProcessMessages();
    EXPECT_TRUE(GetWindowLong(Inner()->Handle(), GWL_STYLE) & LVS_NOCOLUMNHEADER);
    list_->SetShowColumnHeaders(true);
    EXPECT_TRUE(IsWindowVisible(Inner()->HeaderHandle()));
}

TEST_F(ShellListViewTest, WithAutomaticDraggingAPressDragsTheWholeControl) {
    list_->SetAbsolutePath(TreeText("work"));
    list_->SetDragMode(dmAutomatic);
    Show();
    TObject* started = nullptr;
    list_->SetOnStartDrag([&started](TObject* Sender, TDragObject*&) { started = Sender; });
    const TPoint at = Inner()->ClientToScreen(TPoint{10, 10});
    InjectMouseMove(at);
    InjectMouseButton(VK_LBUTTON, true, at);
    Application->ProcessMessages();
    EXPECT_TRUE(list_->Dragging());
    InjectMouseMove(TPoint{at.X + 30, at.Y + 30});
    InjectMouseButton(VK_LBUTTON, false, TPoint{at.X + 30, at.Y + 30});
    Application->ProcessMessages();
    EXPECT_EQ(list_, started);
    EXPECT_FALSE(list_->Dragging());
    EXPECT_EQ(0, Inner()->SelCount()) << "the press selected nothing";
}

TEST_F(ShellListViewTest, TheReportWithItsPaintedHeader) {
    TZone utc("UTC");
    TScopedFormatSettings locale(u"en-US");
    // Files of fixed sizes and times, so the detail columns read the same on every run.
    const std::string folder = "work/report";
    std::filesystem::create_directories(ShellTree::Path(folder + "/a folder"));
    ShellTree::Write(ShellTree::Path(folder + "/notes.txt"), std::string(1025, 'n'));
    ShellTree::Write(ShellTree::Path(folder + "/empty.txt"), "");
    ShellTree::Write(ShellTree::Path(folder + "/readme"), std::string(5000, 'r'));
    for (const char* name : {"a folder", "notes.txt", "empty.txt", "readme"}) {
        const struct timeval when[2] = {{1577934240, 0}, {1577934240, 0}};  // 2020-01-02 03:04 UTC
        ASSERT_EQ(0, ::utimes(ShellTree::Path(folder + "/" + name).c_str(), when));
    }
    form_->SetBorderStyle(bsNone);
    form_->SetBounds(0, 0, 560, 140);
    list_->SetBounds(0, 0, 560, 140);
    list_->SetListViewStyle(lvsReport);
    list_->SetAbsolutePath(TreeText(folder));
    Show();
    ASSERT_EQ(4, list_->FolderCount());
    SelectRow(RowOf(u"notes.txt"));
    form_->Repaint();
    Application->ProcessMessages();
    HBITMAP image = CaptureWindow(form_->Handle());
    EXPECT_TRUE(MatchesReference(image, "controls/shell/references/list-report.png"));
    // The right-aligned Size column: the left half of each size cell is bare.
    HWND header = reinterpret_cast<HWND>(SendMessage(Inner()->Handle(), LVM_GETHEADER, 0, 0));
    TRect sizeColumn{};
    SendMessage(header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&sizeColumn));
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    for (const char16_t* name : {u"empty.txt", u"readme"}) {
        TRect row = RowPart(Inner()->Handle(), RowOf(name), LVIR_BOUNDS);
        TPoint corner{sizeColumn.Left, row.Top};
        MapWindowPoints(Inner()->Handle(), form_->Handle(), &corner, 1);
        int inked = 0;
        for (int x = corner.X + 2; x < corner.X + (sizeColumn.Right - sizeColumn.Left) / 2; ++x)
            for (int y = corner.Y + 1; y < corner.Y + (row.Bottom - row.Top) - 1; ++y)
                if (PixelAt(image, TPoint{x, y}) != window) ++inked;
        EXPECT_EQ(0, inked) << StringToUtf8(name) << ": the size is drawn at the column's left";
    }
    DeleteObject(image);
}

// ---- Dragging from the list onto a tree folder

class ShellListDragTest : public ShellListViewTest {
protected:
    void SetUp() override {
        ShellListViewTest::SetUp();
        list_->SetBounds(0, 0, 300, 460);
        list_->SetListViewStyle(lvsReport);
        list_->SetAbsolutePath(TreeText("work"));
        tree_ = new TcxShellTreeView(form_);
        tree_->SetParent(form_);
        tree_->SetBounds(320, 0, 360, 460);
        tree_->Options()->SetTrackShellChanges(false);
        tree_->Root()->SetCustomPath(TreeText("work"));
        tree_->Root()->SetBrowseFolder(bfCustomPath);
        Show();
        tree_->InnerTreeView()->Items()->GetFirstNode()->Expand(false);
        Application->ProcessMessages();
    }
    TTreeNode* FolderNode() {
        return tree_->InnerTreeView()->FindNodeByPidl(TreePidl("work/folder"));
    }
    // Presses on the file's row, drags it onto the folder's node and lets go there, with the
    // given key held at the drop.
    void DragFileOntoFolder(const String& AFile, WORD AKey) {
        const Integer row = RowOf(AFile);
        ASSERT_GE(row, 0);
        TRect r{};
        r.Left = LVIR_BOUNDS;
        SendMessage(Inner()->Handle(), LVM_GETITEMRECT, WPARAM(row), reinterpret_cast<LPARAM>(&r));
        const TPoint from = Inner()->ClientToScreen(TPoint{r.Left + 20, (r.Top + r.Bottom) / 2});
        ASSERT_NE(nullptr, FolderNode());
        const TRect n = FolderNode()->DisplayRect(true);
        const TPoint to = tree_->InnerTreeView()->ClientToScreen(TPoint{(n.Left + n.Right) / 2, (n.Top + n.Bottom) / 2});
        InjectMouseMove(from);
        InjectMouseButton(VK_LBUTTON, true, from);
        InjectMouseMove(TPoint{from.X + 12, from.Y + 4});
        InjectMouseMove(TPoint{(from.X + to.X) / 2, to.Y});
        InjectMouseMove(to);
        if (AKey) InjectKey(AKey, true);
        InjectMouseMove(TPoint{to.X + 1, to.Y});
        InjectMouseButton(VK_LBUTTON, false, TPoint{to.X + 1, to.Y});
        // The drag reads the keys as they are while it runs: the key goes up after it.
        Application->ProcessMessages();
        if (AKey) InjectKey(AKey, false);
        Application->ProcessMessages();
    }

    TcxShellTreeView* tree_ = nullptr;
};

TEST_F(ShellListDragTest, AFileDroppedOnATreeFolderIsMovedCopiedWithCtrlAndLinkedWithAlt) {
    namespace fs = std::filesystem;
    struct Case {
        const char* file;
        WORD key;
        bool sourceStays;
        bool isLink;
    } cases[] = {
        {"zz.txt", 0, false, false},
        {"abc.txt", VK_CONTROL, true, false},
        {"ABD.TXT", VK_MENU, true, true},
    };
    for (const Case& c : cases) {
        const std::string target = ShellTree::Path(std::string("work/folder/") + c.file);
        DragFileOntoFolder(Utf8ToString(c.file), c.key);
        ASSERT_TRUE(PumpUntil([&] { return fs::exists(fs::symlink_status(target)); })) << c.file;
        EXPECT_EQ(c.sourceStays, fs::exists(ShellTree::Path(std::string("work/") + c.file))) << c.file;
        EXPECT_EQ(c.isLink, fs::is_symlink(target)) << c.file;
        // The folder the file went to reads its children again once the drop has settled.
        ASSERT_TRUE(PumpUntil([&] {
            return tree_->InnerTreeView()->FindNodeByPidl(TreePidl(std::string("work/folder/") + c.file)) != nullptr;
        })) << c.file;
    }
}

TEST_F(ShellListDragTest, WithoutAllowDragObjectsTheListDragsNothingAndTheTreeTakesNothing) {
    for (TcxDragDropSettings* settings : {list_->DragDropSettings(), tree_->DragDropSettings()}) {
        list_->DragDropSettings()->SetAllowDragObjects(true);
        tree_->DragDropSettings()->SetAllowDragObjects(true);
        settings->SetAllowDragObjects(false);
        DragFileOntoFolder(u"zz.txt", 0);
        Application->ProcessMessages();
        EXPECT_TRUE(std::filesystem::exists(ShellTree::Path("work/zz.txt")));
        EXPECT_FALSE(std::filesystem::exists(ShellTree::Path("work/folder/zz.txt")));
    }
}

// A drag runs a loop of its own, as the context menu does: changes to the folder told while a
// file is dragged, whose gathering window closes during the drag, with the background fetch at
// work, neither stop the drag nor are lost; the list shows them once the user has cancelled it.
TEST_F(ShellListDragTest, ChangesArrivingWhileAFileIsDraggedNeverHang) {
    MakeBusyFolder("work");
    ASSERT_TRUE(PumpUntil([&] { return RowOf(u"f1079.txt") >= 0; }));
    const TWndMethod former = Inner()->WindowProc();
    bool dragging = false, dragged = false, cancelled = false;
    int notifiedInDrag = 0;
    Inner()->SetWindowProc([&](TMessage& Message) {
        const auto* header = Message.Msg == CN_NOTIFY ? reinterpret_cast<NMHDR*>(Message.LParam) : nullptr;
        if (header && header->code == LVN_BEGINDRAG) {
            // The folder changes once the drag has begun: the shell tells of it inside its loop.
            dragging = dragged = true;
            ShellTree::Write(ShellTree::Path("work/made-in-drag.txt"), "m");
            std::filesystem::rename(ShellTree::Path("work/f1000.txt"), ShellTree::Path("work/renamed-in-drag.txt"));
            std::filesystem::remove(ShellTree::Path("work/f1001.txt"));
            former(Message);
            dragging = false;
            return;
        }
        former(Message);
        if (Message.Msg == WM_CXSHELL_CHANGENOTIFY && dragging) ++notifiedInDrag;
        // The window gathering the changes told during the drag closed while it went on: the
        // user cancels it.
        if (Message.Msg == WM_TIMER && Message.WParam == Inner()->ChangeBatch().TimerId() && dragging &&
            notifiedInDrag > 0 && !cancelled) {
            cancelled = true;
            InjectKey(VK_ESCAPE, true);
        }
    });
    // Every row waits for the thread when the drag starts.
    Inner()->ItemsInfoGatherer()->RequestItems(Inner()->ItemProducer()->Items());
    // A row at the top, on view above the many files.
    const Integer row = RowOf(u"abc.txt");
    ASSERT_GE(row, 0);
    TRect r{};
    r.Left = LVIR_BOUNDS;
    SendMessage(Inner()->Handle(), LVM_GETITEMRECT, WPARAM(row), reinterpret_cast<LPARAM>(&r));
    const TPoint from = Inner()->ClientToScreen(TPoint{r.Left + 20, (r.Top + r.Bottom) / 2});
    {
        ShellHangWatchdog watchdog("a file dragged out of the list with shell changes arriving");
        InjectMouseMove(from);
        InjectMouseButton(VK_LBUTTON, true, from);
        InjectMouseMove(TPoint{from.X + 12, from.Y + 4});
        InjectMouseMove(TPoint{from.X + 30, from.Y + 10});
        ASSERT_TRUE(PumpUntil([&] { return dragged && !dragging; }));
    }
    Inner()->SetWindowProc(former);
    InjectKey(VK_ESCAPE, false);
    InjectMouseButton(VK_LBUTTON, false, from);
    Application->ProcessMessages();
    EXPECT_TRUE(cancelled);
    ASSERT_TRUE(PumpUntil([&] {
        return RowOf(u"made-in-drag.txt") >= 0 && RowOf(u"renamed-in-drag.txt") >= 0 && RowOf(u"f1000.txt") < 0 &&
               RowOf(u"f1001.txt") < 0;
    }));
    EXPECT_TRUE(std::filesystem::exists(ShellTree::Path("work/abc.txt"))) << "the cancelled drag moved nothing";
}


// ---- The folder changed by another program while the list is in use

// The keys that type a name of lower-case letters, digits, '.' and '-'.
std::vector<WORD> KeysOf(const std::string& AText) {
    std::vector<WORD> keys;
    for (char ch : AText)
        keys.push_back(ch == '.'                  ? VK_OEM_PERIOD
                       : ch == '-'                ? VK_OEM_MINUS
                       : ch >= 'a' && ch <= 'z' ? static_cast<WORD>(ch - 'a' + 'A')
                                                  : static_cast<WORD>(ch));
    return keys;
}

// F2 on c.txt and a new name typed; meanwhile another program changes the folder, before,
// at or after c.txt in the order of the rows, or a handler of the edit's end lets messages run
// while it does. Enter then renames c.txt, or nothing when c.txt is gone; never the file that
// the reading of the folder since has put in c.txt's row.
TEST_F(ShellListViewTest, ALabelEditRenamesTheFileItBeganOnWhateverAnotherProgramDoesMeanwhile) {
    std::string folder;
    auto at = [&folder](const char* AName) { return ShellTree::Path(folder + "/" + AName); };
    const struct {
        const char* name;
        std::function<void()> change;  // by another program, while the user types
        bool inHandler;                // made from the edit's end handler, which then lets messages run
        Integer rows;                  // once the list has read the change
        std::vector<std::string> after;
    } cases[] = {
        {"a file made before it", [&] { ShellTree::Write(at("0-new.txt"), "n"); }, false, 5,
         {"0-new.txt", "a.txt", "b.txt", "chosen.txt", "d.txt"}},
        {"a file made after it", [&] { ShellTree::Write(at("z.txt"), "n"); }, false, 5,
         {"a.txt", "b.txt", "chosen.txt", "d.txt", "z.txt"}},
        {"a file before it removed", [&] { std::filesystem::remove(at("a.txt")); }, false, 3, {"b.txt", "chosen.txt", "d.txt"}},
        {"a file after it removed", [&] { std::filesystem::remove(at("d.txt")); }, false, 3, {"a.txt", "b.txt", "chosen.txt"}},
        {"the file itself removed", [&] { std::filesystem::remove(at("c.txt")); }, false, 3, {"a.txt", "b.txt", "d.txt"}},
        {"the file itself renamed", [&] { std::filesystem::rename(at("c.txt"), at("x.txt")); }, false, 4,
         {"a.txt", "b.txt", "d.txt", "x.txt"}},
        {"a file made before it while the end's handler lets messages run", [&] { ShellTree::Write(at("0-new.txt"), "n"); },
         true, 5, {"0-new.txt", "a.txt", "b.txt", "chosen.txt", "d.txt"}},
        {"a file before it removed while the end's handler lets messages run", [&] { std::filesystem::remove(at("a.txt")); },
         true, 3, {"b.txt", "chosen.txt", "d.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        folder = "work/edit" + std::to_string(&c - cases);
        std::filesystem::create_directories(ShellTree::Path(folder));
        for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) ShellTree::Write(at(name), "x");
        list_->SetAbsolutePath(TreeText(folder));
        Show();
        ASSERT_TRUE(PumpUntil([&] { return list_->FolderCount() == 4; }));
        list_->SetOnEdited([&](TObject*, TListItem*, String&) {
            if (!c.inHandler) return;
            c.change();
            PumpUntil([&] { return list_->FolderCount() == c.rows; });
        });
        SelectRow(RowOf(u"c.txt"));
        InjectKeyStroke(VK_F2);
        Application->ProcessMessages();
        ASSERT_TRUE(Inner()->IsEditing());
        for (WORD key : KeysOf("chosen.txt")) InjectKeyStroke(key);
        if (!c.inHandler) {
            c.change();
            ASSERT_TRUE(PumpUntil([&] { return list_->FolderCount() == c.rows; }));
        }
        if (Inner()->IsEditing()) InjectKeyStroke(VK_RETURN);
        Application->ProcessMessages();
        list_->SetOnEdited(nullptr);
        EXPECT_EQ(c.after, NamesIn(folder));
        // The rows come to show what is on disk.
        std::vector<std::string> shown;
        ASSERT_TRUE(PumpUntil([&] {
            shown.clear();
            for (const String& name : RowNames(Inner())) shown.push_back(StringToUtf8(name));
            std::sort(shown.begin(), shown.end());
            return shown == c.after;
        }));
    }
}

// A reading of the folder (UpdateContent, F5, a change another program makes) never frees an
// item the list handed out: the program holding it may still read it, and use it again.
TEST_F(ShellListFortyFilesTest, AnItemHandedOutStaysAnItemThroughEveryReadingOfTheFolder) {
    const struct {
        const char* how;
        std::function<TListItem*()> take;
    } takes[] = {
        {"by index", [&] { return Inner()->Items()->Item(5); }},
        {"selected",
         [&] {
             SelectRow(5);
             return Inner()->Selected();
         }},
        {"focused",
         [&] {
             SelectRow(5);
             return Inner()->ItemFocused();
         }},
        {"at a point",
         [&] {
             TRect r;
             r.Left = LVIR_LABEL;
             SendMessage(Inner()->Handle(), LVM_GETITEMRECT, 5, reinterpret_cast<LPARAM>(&r));
             return Inner()->GetItemAt(r.Left + 4, (r.Top + r.Bottom) / 2);
         }},
    };
    Integer files = 40;
    const struct {
        const char* what;
        std::function<void()> read;
    } readings[] = {
        {"UpdateContent", [&] { list_->UpdateContent(); }},
        {"F5",
         [&] {
             Inner()->SetFocus();
             InjectKeyStroke(VK_F5);
             Application->ProcessMessages();
         }},
        {"a file another program writes, with messages let run",
         [&] {
             ShellTree::Write(ShellTree::Path("work/forty/a" + std::to_string(files) + ".txt"), "n");
             ++files;
             ASSERT_TRUE(PumpUntil([&] { return list_->FolderCount() == files; }));
         }},
    };
    for (const auto& take : takes)
        for (const auto& reading : readings) {
            SCOPED_TRACE(std::string(take.how) + ", then " + reading.what);
            TListItem* held = take.take();
            ASSERT_NE(nullptr, held);
            reading.read();
            // Still an item of this list: it reads, and the list takes it back.
            EXPECT_EQ(Inner()->Items(), held->Owner());
            const std::string caption = StringToUtf8(held->Caption());
            EXPECT_TRUE(caption.empty() || std::filesystem::exists(ShellTree::Path("work/forty/" + caption))) << caption;
            Inner()->SetSelected(nullptr);
            TListItem* again = Inner()->Items()->Item(7);
            again->SetSelected(true);
            ASSERT_NE(nullptr, Inner()->Selected());
            EXPECT_EQ(again->Caption(), Inner()->Selected()->Caption());
        }
}

// A handler of the list's change that lets messages run while another program changes the
// folder during a reading (F5): the change is read after the reading, which is never broken
// off, and the rows end as the folder is.
TEST_F(ShellListViewTest, ChangesArrivingWhileAReadingsHandlerLetsMessagesRunAreReadAfterIt) {
    MakeBusyFolder("work/busy");
    list_->SetAbsolutePath(TreeText("work/busy"));
    Show();
    ASSERT_TRUE(PumpUntil([&] { return list_->FolderCount() == 80; }));
    int reported = 0;
    Application->SetOnException([&](TObject*, const std::exception&) { ++reported; });
    bool written = true;
    list_->SetOnChange([&](TObject*, TListItem*, TItemChange) {
        if (written) return;
        written = true;
        ShellTree::Write(ShellTree::Path("work/busy/late.txt"), "l");
        // The change arrives, and the batch's window passes, while the handler pumps.
        PumpUntil([&] { return Inner()->ChangeBatch().PendingCount() > 0 || list_->FolderCount() == 81; });
        Sleep(2 * TcxShellChangeBatch::Window);
        Application->ProcessMessages();
    });
    SelectRow(3);
    written = false;
    InjectKeyStroke(VK_F5);
    Application->ProcessMessages();
    EXPECT_TRUE(written);
    EXPECT_TRUE(PumpUntil([&] { return list_->FolderCount() == 81 && RowOf(u"late.txt") >= 0; }));
    EXPECT_EQ(0, reported);
    list_->SetOnChange(nullptr);
    Application->SetOnException(nullptr);
}
}  // namespace
