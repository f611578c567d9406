// The browse-for-folder dialog over the folder tree on disk, shown modally with input
// injected while it runs: its layout and texts, the keyboard-only walk, what Execute answers
// for OK, Cancel and folders without a path, a root it cannot resolve, and its picture.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "ShellTreeFixture.h"

#include "controls/editors/cxButtonEdit.h"
#include "controls/shell/cxShellBrowserDialog.h"
#include "platform/rtl/CodePage.h"
#include "platform/ui/AppEvnts.h"
#include "platform/ui/Forms.h"
#include "platform/shell/Ole.h"
#include "platform/rtl/PathBytes.h"
#include "platform/win/Clipboard.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/Windows.h"
#include "tests/platform/display/XServerSession.h"
#include "tests/support/ReferenceImage.h"

#include <filesystem>
#include <functional>
#include <thread>

namespace {

std::string Utf8(const String& AText) { return std::string(StringToUtf8(AText)); }

// Runs a script inside the modal window once it is active and the loop first goes idle (the
// focus is placed by then); a script that leaves the window open has it closed with mrAbort,
// so a failing check never hangs the loop.
class TScriptedBrowserDialog : public TcxShellBrowserDialog {
public:
    explicit TScriptedBrowserDialog(TComponent* AOwner) : TcxShellBrowserDialog(AOwner), idle_(nullptr) {
        idle_.SetOnIdle([this](TObject*, bool&) { RunScript(); });
    }
    std::function<void(TcxShellBrowserDlg*)> script;

protected:
    TcxShellBrowserDlg* CreateDialog() override {
        TcxShellBrowserDlg* dlg = TcxShellBrowserDialog::CreateDialog();
        ran_ = false;
        dlg->SetOnActivate([this, dlg](TObject*) { active_ = dlg; });
        return dlg;
    }

private:
    void RunScript() {
        TcxShellBrowserDlg* dlg = active_;
        if (ran_ || !dlg || dlg != Dlg()) return;
        ran_ = true;
        active_ = nullptr;
        if (script) script(dlg);
        if (dlg->ModalResult() == mrNone) dlg->SetModalResult(mrAbort);
        PostMessage(dlg->Handle(), WM_NULL, 0, 0);  // wakes the modal loop to see the result
    }

    TApplicationEvents idle_;
    TcxShellBrowserDlg* active_ = nullptr;
    bool ran_ = false;
};

// Which of the window's four tab stops holds the focus.
std::string FocusedStop(TcxShellBrowserDlg* ADlg) {
    const std::pair<TWinControl*, const char*> stops[] = {
        {ADlg->cxStv, "tree"}, {ADlg->cxTeFolder, "path"}, {ADlg->cxButton1, "ok"}, {ADlg->cxButton2, "cancel"}};
    HWND focus = GetFocus();
    for (const auto& [control, name] : stops)
        if (control->HandleAllocated() && (focus == control->Handle() || IsChild(control->Handle(), focus))) return name;
    return "elsewhere";
}

void Key(WORD AKey) {
    InjectKeyStroke(AKey);
    Application->ProcessMessages();
}
void ShiftKey(WORD AKey) {
    InjectKey(VK_SHIFT, true);
    InjectKeyStroke(AKey);
    InjectKey(VK_SHIFT, false);
    Application->ProcessMessages();
}
void Type(const char* AText) {
    for (const char* c = AText; *c; ++c)
        InjectKeyStroke(static_cast<WORD>(*c >= 'a' && *c <= 'z' ? *c - 'a' + 'A' : *c));
    Application->ProcessMessages();
}
// The first file on the clipboard, empty when there is none.
String ClipboardFile() {
    if (!OpenClipboard(nullptr)) return {};
    auto close = Finally([] { CloseClipboard(); });
    auto drop = static_cast<HDROP>(GetClipboardData(CF_HDROP));
    if (!drop) return {};
    Char name[1024] = {};
    return DragQueryFileW(drop, 0, name, 1024) ? String(name) : String();
}
String SelectedText(TcxShellBrowserDlg* ADlg) {
    TTreeNode* node = ADlg->cxStv->InnerTreeView()->Selected();
    return node ? node->Text() : String(u"(none)");
}

class ShellBrowserDialogTest : public ShellTreeTest {
protected:
    void SetUp() override {
        std::filesystem::create_directories(ShellTree::Path("work/deep/folder/with/a/rather/long/path/inside"));
        dialog_ = new TScriptedBrowserDialog(nullptr);
    }
    void TearDown() override {
        delete dialog_;
        Application->ProcessMessages();
        std::filesystem::remove_all(ShellTree::Path("work"));
        ShellTreeTest::TearDown();
    }
    // The folder tree's root as the dialog's root.
    void RootAtTree() {
        dialog_->Root()->SetBrowseFolder(bfCustomPath);
        dialog_->Root()->SetCustomPath(TreeText(""));
    }

    TScriptedBrowserDialog* dialog_ = nullptr;
};

// ---- The window as it opens

TEST_F(ShellBrowserDialogTest, DefaultsOpenOnTheDesktopWithFoldersOnlyAndTheTreeFocused) {
    dialog_->SetPath(u"/no/such/folder");  // unresolvable: the tree starts at its root
    dialog_->script = [](TcxShellBrowserDlg* dlg) {
        EXPECT_EQ(u"Browse for Folder", dlg->Caption()) << "an empty title leaves the window's own";
        EXPECT_EQ(u"Current Folder", dlg->lblFolder->Caption());
        EXPECT_EQ(u"OK", dlg->cxButton1->Caption());
        EXPECT_EQ(u"Cancel", dlg->cxButton2->Caption());
        EXPECT_TRUE(dlg->cxButton1->Default());
        EXPECT_FALSE(dlg->cxButton2->Cancel()) << "Escape is not the Cancel button's";
        EXPECT_EQ(0x101u, static_cast<DWORD>(GetWindowLong(dlg->Handle(), GWL_EXSTYLE)));
        EXPECT_EQ(0, SendMessage(dlg->Handle(), WM_GETICON, ICON_BIG, 0));
        EXPECT_FALSE(dlg->cxStv->Options()->ShowNonFolders());
        EXPECT_EQ(0, PidlSize(dlg->cxStv->Root()->Pidl())) << "the desktop is the root";
        TTreeNode* root = dlg->cxStv->InnerTreeView()->Items()->GetFirstNode();
        ASSERT_NE(nullptr, root);
        EXPECT_EQ(root, dlg->cxStv->InnerTreeView()->Selected()) << "the root is selected";
        EXPECT_EQ("tree", FocusedStop(dlg));
        // Here the desktop is the user's desktop folder, a folder with a path.
        EXPECT_EQ(Utf8ToString(ShellTree::Home() + "/Desktop"), dlg->cxStv->AbsolutePath());
        EXPECT_TRUE(dlg->cxButton1->Enabled());
        Key(VK_ESCAPE);
        EXPECT_EQ(mrNone, dlg->ModalResult()) << "Escape closes nothing";
        dlg->SetModalResult(mrCancel);
    };
    EXPECT_FALSE(dialog_->Execute());
    EXPECT_EQ(u"/no/such/folder", dialog_->Path()) << "Cancel keeps the path";
    EXPECT_EQ(nullptr, dialog_->Dlg());
    // OK on the root gives its path.
    dialog_->script = [](TcxShellBrowserDlg*) { Key(VK_RETURN); };
    EXPECT_TRUE(dialog_->Execute());
    EXPECT_EQ(Utf8ToString(ShellTree::Home() + "/Desktop"), dialog_->Path());
}

TEST_F(ShellBrowserDialogTest, TitleLabelAndALongPathShortenedInTheFieldAndReturnedInFull) {
    RootAtTree();
    const String deep = TreeText("work/deep/folder/with/a/rather/long/path/inside");
    dialog_->SetTitle(u"Output folder");
    dialog_->SetFolderLabelCaption(u"Folder");
    dialog_->SetPath(deep);
    dialog_->script = [&deep](TcxShellBrowserDlg* dlg) {
        EXPECT_EQ(u"Output folder", dlg->Caption());
        EXPECT_EQ(u"Folder", dlg->lblFolder->Caption());
        EXPECT_EQ(deep, dlg->cxStv->AbsolutePath());
        const String shown = dlg->cxTeFolder->Text();
        EXPECT_LT(shown.size(), deep.size());
        EXPECT_NE(String::npos, shown.find(u"...")) << Utf8(shown);
        EXPECT_EQ(u"/inside", shown.substr(shown.size() - 7));
        // A wider window shows more of it.
        dlg->SetWidth(dlg->Width() + 300);
        Application->ProcessMessages();
        EXPECT_GT(dlg->cxTeFolder->Text().size(), shown.size());
        EXPECT_TRUE(dlg->cxButton1->Enabled());
        Key(VK_RETURN);
    };
    EXPECT_TRUE(dialog_->Execute());
    EXPECT_EQ(deep, dialog_->Path());
}

TEST_F(ShellBrowserDialogTest, TheSizeGripInTheCornerResizesTheWindow) {
    RootAtTree();
    dialog_->script = [](TcxShellBrowserDlg* dlg) {
        const TRect grip = dlg->SizeGripRect();
        const TRect client = dlg->ClientRect();
        ASSERT_FALSE(IsRectEmpty(&grip));
        EXPECT_EQ(client.Right, grip.Right);
        EXPECT_EQ(client.Bottom, grip.Bottom);
        const struct {
            TPoint client;
            bool onGrip;
        } points[] = {{{grip.Right - 2, grip.Bottom - 2}, true}, {{grip.Left - 3, grip.Top - 3}, false}};
        for (const auto& p : points) {
            const TPoint screen = dlg->ClientToScreen(p.client);
            const LRESULT hit = SendMessage(dlg->Handle(), WM_NCHITTEST, 0, MAKELPARAM(screen.X, screen.Y));
            EXPECT_EQ(p.onGrip, hit == HTBOTTOMRIGHT) << p.client.X << "," << p.client.Y;
        }
        dlg->SetModalResult(mrCancel);
    };
    EXPECT_FALSE(dialog_->Execute());
}

// ---- The keyboard alone

// The folder field of the output-file form: Ctrl+Enter presses its button, whose handler
// browses for folders only and takes the chosen path; inside, only keys are used.
TEST_F(ShellBrowserDialogTest, AKeyScriptWalksTheWindowAndEndsInThePath) {
    RootAtTree();
    TForm form(nullptr);
    form.SetBounds(0, 0, 400, 100);
    auto* field = new TcxButtonEdit(&form);
    field->SetParent(&form);
    field->SetBounds(10, 10, 300, 24);
    field->SetText(u"C:\\");
    field->Properties()->SetOnButtonClick([this, field](TObject*, Integer) {
        dialog_->Options()->SetShowFolders(true);
        dialog_->Options()->SetShowNonFolders(false);
        if (dialog_->Execute()) field->SetText(dialog_->Path());
    });
    std::vector<std::string> walk;
    dialog_->script = [&walk](TcxShellBrowserDlg* dlg) {
        auto selected = [&walk, dlg] { walk.push_back(Utf8(SelectedText(dlg))); };
        walk.push_back(FocusedStop(dlg));
        Key(VK_HOME);
        selected();
        Key(VK_RIGHT);  // expands the root
        Type("onlyfo");
        selected();
        Key(VK_RIGHT);
        Key(VK_RIGHT);  // into its first folder
        selected();
        Key(VK_END);
        selected();
        Key(VK_UP);
        selected();
        Key(VK_HOME);
        Type("onlyfo");  // the text typed before was ended by the moves
        selected();
        Key(VK_DOWN);
        Key(VK_DOWN);
        selected();
        Key(VK_F5);  // read again: the selection stays
        selected();
        for (int i = 0; i < 4; ++i) {
            Key(VK_TAB);
            walk.push_back(FocusedStop(dlg));
        }
        for (int i = 0; i < 2; ++i) {
            ShiftKey(VK_TAB);
            walk.push_back(FocusedStop(dlg));
        }
        Key(VK_RETURN);
    };
    form.Show();
    field->SetFocus();
    Application->ProcessMessages();
    InjectKey(VK_CONTROL, true);
    InjectKeyStroke(VK_RETURN);
    InjectKey(VK_CONTROL, false);
    Application->ProcessMessages();
    const std::vector<std::string> expected = {"tree", "tree", "onlyfolders", "f1", "work", "up", "onlyfolders",
                                               "f2", "f2", "path", "ok", "cancel", "tree", "cancel", "ok"};
    EXPECT_EQ(expected, walk);
    EXPECT_EQ(TreeText("onlyfolders/f2"), dialog_->Path());
    EXPECT_EQ(TreeText("onlyfolders/f2"), field->Text());
}

TEST_F(ShellBrowserDialogTest, EnterFirstEndsALabelEditThenTakesOk) {
    RootAtTree();
    std::filesystem::create_directories(ShellTree::Path("work/before"));
    dialog_->SetPath(TreeText("work/before"));
    bool stayedOpen = false;
    dialog_->script = [&stayedOpen](TcxShellBrowserDlg* dlg) {
        Key(VK_F2);
        Type("after");
        Key(VK_RETURN);  // ends the edit: the folder is renamed and the window stays
        stayedOpen = dlg->ModalResult() == mrNone;
        Key(VK_RETURN);
    };
    EXPECT_TRUE(dialog_->Execute());
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(std::filesystem::is_directory(ShellTree::Path("work/after")));
    EXPECT_EQ(TreeText("work/after"), dialog_->Path());
}

// The keys of a menu are queued before the menu opens: its own loop takes them from there.
TEST_F(ShellBrowserDialogTest, EnterFirstClosesAMenuThenTakesOk) {
    RootAtTree();
    std::filesystem::create_directories(ShellTree::Path("work/menu"));
    dialog_->SetPath(TreeText("work/menu"));
    std::vector<bool> stayedOpen;
    String copied;
    dialog_->script = [&stayedOpen, &copied](TcxShellBrowserDlg* dlg) {
        // Escape closes the menu; the window stays.
        InjectKeyStroke(VK_APPS);
        InjectKeyStroke(VK_ESCAPE);
        Application->ProcessMessages();
        stayedOpen.push_back(dlg->ModalResult() == mrNone);
        // Enter on a menu item runs it ("Copy", past "Open" and the separator) and closes
        // the menu; that Enter is the menu's, not the window's.
        InjectKeyStroke(VK_APPS);
        InjectKeyStroke(VK_DOWN);
        InjectKeyStroke(VK_DOWN);
        InjectKeyStroke(VK_RETURN);
        Application->ProcessMessages();
        stayedOpen.push_back(dlg->ModalResult() == mrNone);
        copied = ClipboardFile();
        // Enter with no item highlighted leaves the menu open; Escape then closes it.
        InjectKeyStroke(VK_APPS);
        InjectKeyStroke(VK_RETURN);
        InjectKeyStroke(VK_ESCAPE);
        Application->ProcessMessages();
        stayedOpen.push_back(dlg->ModalResult() == mrNone);
        EXPECT_EQ("tree", FocusedStop(dlg));
        Key(VK_RETURN);
    };
    EXPECT_TRUE(dialog_->Execute());
    EXPECT_EQ((std::vector<bool>{true, true, true}), stayedOpen);
    EXPECT_EQ(TreeText("work/menu"), copied) << "the menu's item ran";
    EXPECT_EQ(TreeText("work/menu"), dialog_->Path());
}

TEST_F(ShellBrowserDialogTest, ChangesBelowAFolderWhoseMenuIsOpenNeverHang) {
    RootAtTree();
    std::filesystem::create_directories(ShellTree::Path("work/menu"));
    dialog_->SetPath(TreeText("work/menu"));
    int notifiedInMenu = 0;
    dialog_->script = [&notifiedInMenu](TcxShellBrowserDlg* dlg) {
        TcxInnerShellTreeView* tree = dlg->cxStv->InnerTreeView();
        // The menu closes once the tree has been told of a change while it was open and the
        // window gathering the changes has closed.
        bool notified = false;
        ShellViewMessageTap tap(tree, [&notifiedInMenu, &notified, tree](const TMessage& AMessage) {
            if (AMessage.Msg == WM_CXSHELL_CHANGENOTIFY) notified = true;
            if (notified && AMessage.Msg == WM_TIMER && AMessage.WParam == tree->ChangeBatch().TimerId() && EndMenu()) {
                notified = false;
                ++notifiedInMenu;
            }
        });
        for (int run = 0; run < 20; ++run) {
            SCOPED_TRACE("run " + std::to_string(run));
            const std::string n = std::to_string(run);
            tree->RequestVisibleItems();
            // Below the folder: one made, the former one renamed, the one before removed.
            std::filesystem::create_directories(ShellTree::Path("work/menu/made-" + n));
            if (run >= 1)
                std::filesystem::rename(ShellTree::Path("work/menu/made-" + std::to_string(run - 1)),
                                        ShellTree::Path("work/menu/renamed-" + std::to_string(run - 1)));
            if (run >= 2) std::filesystem::remove(ShellTree::Path("work/menu/renamed-" + std::to_string(run - 2)));
            {
                ShellHangWatchdog watchdog("the dialog's context menu with shell changes arriving");
                InjectKeyStroke(VK_APPS);
                Application->ProcessMessages();
            }
            ASSERT_TRUE(PumpUntil([&] {
                return tree->ChangeBatch().PendingCount() == 0 && dlg->cxStv->AbsolutePath() == TreeText("work/menu");
            }));
        }
        EXPECT_EQ("tree", FocusedStop(dlg));
        Key(VK_RETURN);
    };
    EXPECT_TRUE(dialog_->Execute());
    EXPECT_EQ(20, notifiedInMenu);
    EXPECT_EQ(TreeText("work/menu"), dialog_->Path());
}

TEST_F(ShellBrowserDialogTest, AFolderAtAPathLongerThan300CharactersIsChosenAndOpens) {
    RootAtTree();
    std::string relative = "work/long";
    while (TreeText(relative).size() <= 320) relative += "/" + std::string(40, 'd');
    std::filesystem::create_directories(ShellTree::Path(relative));
    dialog_->SetPath(TreeText(relative));
    bool okEnabled = false;
    dialog_->script = [&okEnabled](TcxShellBrowserDlg* dlg) {
        okEnabled = dlg->cxButton1->Enabled();
        Key(VK_RETURN);
    };
    EXPECT_TRUE(dialog_->Execute());
    EXPECT_TRUE(okEnabled);
    EXPECT_EQ(TreeText(relative), dialog_->Path());
    EXPECT_TRUE(std::filesystem::is_directory(std::string(StringToUtf8(dialog_->Path()))));
}

TEST_F(ShellBrowserDialogTest, AFolderNamedWithAByteThatIsNotUtf8IsChosenAndOpens) {
    RootAtTree();
    // The Latin-1 byte of "\u00E9" alone, which is no UTF-8.
    const std::string bytes = ShellTree::Path(std::string("work/latin-") + char(0xE9) + "-dir");
    std::filesystem::create_directories(bytes);
    dialog_->SetPath(PathBytesToText(bytes));
    dialog_->script = [](TcxShellBrowserDlg*) { Key(VK_RETURN); };
    EXPECT_TRUE(dialog_->Execute());
    EXPECT_EQ(bytes, PathTextToBytes(dialog_->Path()));
    EXPECT_TRUE(std::filesystem::is_directory(PathTextToBytes(dialog_->Path())));
}

TEST_F(ShellBrowserDialogTest, EnterOnCancelCancelsAndKeepsThePath) {
    RootAtTree();
    dialog_->SetPath(TreeText("sub"));
    dialog_->script = [](TcxShellBrowserDlg* dlg) {
        Key(VK_DOWN);  // another folder, not taken
        for (int i = 0; i < 3; ++i) Key(VK_TAB);
        EXPECT_EQ("cancel", FocusedStop(dlg));
        Key(VK_RETURN);
    };
    EXPECT_FALSE(dialog_->Execute());
    EXPECT_EQ(TreeText("sub"), dialog_->Path());
    // The kept path is where the next showing starts.
    dialog_->script = [](TcxShellBrowserDlg* dlg) {
        EXPECT_EQ(TreeText("sub"), dlg->cxStv->AbsolutePath());
        Key(VK_RETURN);
    };
    EXPECT_TRUE(dialog_->Execute());
    EXPECT_EQ(TreeText("sub"), dialog_->Path());
}

// The keys come from a private X server (XTest), as a user's do, and reach the window through
// the display rather than the platform's own input queue.
TEST_F(ShellBrowserDialogTest, KeysTypedOnTheXServerChooseAFolder) {
    XServerSession x;
    if (!x.ServerStarted()) GTEST_SKIP() << "Xvfb is not available";
    ASSERT_TRUE(x.Ready());
    // Runs both loops until the condition holds, for at most about four seconds.
    auto until = [&x](const std::function<bool()>& done) { return x.Until(done, 400); };
    // X key symbols of the keys used (Latin-1 letters are their own codes).
    constexpr unsigned long XHome = 0xFF50, XRight = 0xFF53, XReturn = 0xFF0D;
    RootAtTree();
    bool typed = false;
    std::vector<std::string> walk;
    dialog_->script = [&](TcxShellBrowserDlg* dlg) {
        if (!x.Mapped(dlg->Handle(), 400)) return;
        // The pointer goes over the window (the label, which takes no focus), so the server
        // sends it the keys; the tree keeps the focus it was given.
        const TPoint label = dlg->lblFolder->ClientToScreen(TPoint{4, 4});
        if (!x.ClickAt(label) || !until([&] { return FocusedStop(dlg) == "tree"; })) return;
        auto key = [&x](unsigned long AKeySym) { return x.Key(AKeySym); };
        typed = key(XHome) && until([&] { return dlg->cxStv->AbsolutePath() == TreeText(""); });
        walk.push_back(Utf8(SelectedText(dlg)));
        typed = typed && key(XRight);  // the root opens
        for (char c : std::string("onlyfo")) typed = typed && key(static_cast<unsigned long>(c));
        typed = typed && until([&] { return SelectedText(dlg) == u"onlyfolders"; });
        walk.push_back(Utf8(SelectedText(dlg)));
        typed = typed && key(XRight) && key(XRight);  // opens it, then into its first folder
        typed = typed && until([&] { return SelectedText(dlg) == u"f1"; });
        walk.push_back(Utf8(SelectedText(dlg)));
        typed = typed && key(XReturn) && until([&] { return dlg->ModalResult() != mrNone; });
    };
    EXPECT_TRUE(dialog_->Execute());
    EXPECT_TRUE(typed) << "the server took the keys";
    EXPECT_EQ((std::vector<std::string>{ShellTree::Root().substr(ShellTree::Root().rfind('/') + 1), "onlyfolders", "f1"}),
              walk);
    EXPECT_EQ(TreeText("onlyfolders/f1"), dialog_->Path());
}

// ---- Folders without a path, roots that cannot be found

// A folder whose path is longer than the system lets a path be has no path to give back, as
// the desktop's virtual folders have none elsewhere. The folder is made from inside its parent,
// since no call can name it whole.
TEST_F(ShellBrowserDialogTest, AFolderWithoutAPathIsNeverReturned) {
    RootAtTree();
    std::string parent = "work/p";
    while (ShellTree::Path(parent).size() < ShellPathMax - 250) parent += "/" + std::string(200, 'p');
    parent.resize(parent.size() - (ShellTree::Path(parent).size() - (ShellPathMax - 250)));
    const std::string child = parent + "/" + std::string(250, 'c');
    std::filesystem::create_directories(ShellTree::Path(parent));
    const int parentDir = ::open(ShellTree::Path(parent).c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(parentDir, 0);
    ASSERT_EQ(0, ::mkdirat(parentDir, std::string(250, 'c').c_str(), 0700));
    // Removed the same way, since a removal by whole path could not reach it.
    struct RemoveChild {
        int dir;
        ~RemoveChild() {
            ::unlinkat(dir, std::string(250, 'c').c_str(), AT_REMOVEDIR);
            ::close(dir);
        }
    } removeChild{parentDir};
    ASSERT_GT(ShellTree::Path(child).size(), static_cast<std::size_t>(ShellPathMax));
    ASSERT_LT(ShellTree::Path(parent).size(), static_cast<std::size_t>(ShellPathMax));
    const String before = TreeText(parent);
    dialog_->SetPath(before);
    std::vector<bool> okEnabled;
    dialog_->script = [&okEnabled](TcxShellBrowserDlg* dlg) {
        okEnabled.push_back(dlg->cxButton1->Enabled());
        Key(VK_RIGHT);
        Key(VK_DOWN);  // the folder without a path
        okEnabled.push_back(dlg->cxButton1->Enabled());
        EXPECT_EQ(u"", dlg->cxStv->AbsolutePath());
        Key(VK_RETURN);
        EXPECT_EQ(mrNone, dlg->ModalResult()) << "Enter does not take a disabled OK";
        Key(VK_UP);
        okEnabled.push_back(dlg->cxButton1->Enabled());
        Key(VK_DOWN);
        // Should the window close with OK anyway, no empty path is given away.
        dlg->SetModalResult(mrOk);
    };
    EXPECT_FALSE(dialog_->Execute());
    EXPECT_EQ((std::vector<bool>{true, false, true}), okEnabled);
    EXPECT_EQ(before, dialog_->Path());
}

TEST_F(ShellBrowserDialogTest, ARootThatCannotBeFoundFreesTheWindowAndRestoresTheCursor) {
    dialog_->Root()->SetBrowseFolder(bfCustomPath);
    dialog_->Root()->SetCustomPath(TreeText("no-such-folder"));
    dialog_->SetPath(TreeText("sub"));
    Screen->SetCursor(crCross);
    const Integer forms = Screen->FormCount();
    bool shown = false;
    dialog_->script = [&shown](TcxShellBrowserDlg*) { shown = true; };
    EXPECT_THROW(dialog_->Execute(), EcxEditError);
    EXPECT_FALSE(shown);
    EXPECT_EQ(forms, Screen->FormCount());
    EXPECT_EQ(nullptr, dialog_->Dlg());
    EXPECT_EQ(crCross, Screen->Cursor());
    EXPECT_EQ(TreeText("sub"), dialog_->Path());
    Screen->SetCursor(crDefault);
}

// ---- The picture

TEST_F(ShellBrowserDialogTest, TheWindowOverTheFolderTree) {
    RootAtTree();
    // A path long enough to be shortened past the suite's temporary folder name.
    dialog_->SetPath(TreeText("work/deep/folder/with/a/rather/long/path/inside"));
    dialog_->script = [](TcxShellBrowserDlg* dlg) {
        EXPECT_EQ(0u, dlg->cxTeFolder->Text().find(u"/.../")) << Utf8(dlg->cxTeFolder->Text());
        // The deep folder opens at the bottom of a full window, its folders above it on view.
        TcxInnerShellTreeView* tree = dlg->cxStv->InnerTreeView();
        const int shown = static_cast<int>(SendMessage(tree->Handle(), TVM_GETVISIBLECOUNT, 0, 0));
        int above = 0;
        for (TTreeNode* node = tree->TopItem(); node && node != tree->Selected(); ++above)
            node = tree->Items()->GetNode(reinterpret_cast<HTREEITEM>(
                SendMessage(tree->Handle(), TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, reinterpret_cast<LPARAM>(node->ItemId()))));
        EXPECT_EQ(shown - 1, above) << "the rows above the chosen folder fill the window";
        dlg->Repaint();
        Application->ProcessMessages();
        HBITMAP image = CaptureWindow(dlg->Handle());
        EXPECT_TRUE(MatchesReference(image, "controls/shell/references/browse-for-folder.png"));
        DeleteObject(image);
        dlg->SetModalResult(mrCancel);
    };
    EXPECT_FALSE(dialog_->Execute());
}

}  // namespace
