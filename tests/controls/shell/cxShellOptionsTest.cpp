// The shell views' settings: options with their file masks and change messages, thumbnail
// sizes, the root folder resolved over the tree on disk, and the drag-and-drop rules.
#include "ShellTreeFixture.h"

#include "controls/editors/cxEdit.h"
#include "controls/shell/cxShellControls.h"
#include "controls/shell/cxShellDlgs.h"
#include "platform/ui/Forms.h"

#include <filesystem>
#include <functional>

namespace {

// Stands in for a shell view as the options' owner: it counts the reload messages that reach its
// window procedure, then passes each message on to the base class as usual.
class TReloadCountingView : public TWinControl {
public:
    using TWinControl::TWinControl;
    int reloads = 0;

protected:
    void WndProc(TMessage& Message) override {
        if (Message.Msg == WM_CXSHELL_RELOAD) ++reloads;
        TWinControl::WndProc(Message);
    }
};

// The form owns the view, so the fixture keeps plain pointers and frees both through the form.
// Options built on view_ are locals of the test body and are gone before TearDown deletes their
// owner.
class ShellOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        form_ = new TForm(nullptr);
        view_ = new TReloadCountingView(form_);
        view_->SetParent(form_);
        // Creates the window now. Without a handle the options have nothing to send the reload
        // message to and the counts below would stay at zero.
        view_->HandleNeeded();
    }
    void TearDown() override { delete form_; }

    TForm* form_ = nullptr;
    TReloadCountingView* view_ = nullptr;
};

// The mask is a list split at semicolons, and a name is valid when one entry matches the whole of
// it. An empty mask, or an empty entry as in "a;;b", accepts any name, and "*.*" also accepts
// names without a dot. "*a?c" against "axcabc" needs a retry: the star first stops at "axc", which
// leaves "abc" over, so it has to move on to the second "a".
TEST(ShellMaskTest, MasksMatchNamesWithoutCase) {
    struct Case {
        const char16_t* mask;
        const char16_t* name;
        bool valid;
    } cases[] = {
        {u"*.txt;*.doc", u"A.TXT", true},
        {u"*.txt;*.doc", u"b.Doc", true},
        {u"*.txt;*.doc", u"c.txt.bak", false},
        {u"*.txt;*", u"anything.bin", true},
        {u"", u"anything.bin", true},
        {u"a;;b", u"zzz", true},
        {u"*.*;x", u"noext", true},
        {u"*.txt", u"a.txtt", false},
        {u"*a?c", u"axcabc", true},
        {u"a?", u"a", false},
        {u"a?", u"ab", true},
        {u"a**b", u"ab", true},
        {u"a*b*c", u"aXXbYYc", true},
        {u"a*b*c", u"aXXbYYcd", false},
        {u"*.txt ", u"a.txt", false},  // entries are taken as they stand, blanks included
        {u"?", u"", false},
        {u"\u00e9*", u"\u00c9t\u00e9", true},
    };
    for (const Case& c : cases) {
        // A fresh object for each case keeps one mask from affecting the next; with a null owner
        // there is nobody to tell about the change.
        TcxShellOptions options(nullptr);
        options.SetFileMask(c.mask);
        EXPECT_EQ(c.valid, options.IsFileNameValid(c.name)) << StringToUtf8(c.mask) << " / " << StringToUtf8(c.name);
    }
}

// Follows one running reload count. The three content switches give 3, the first mask change gives
// 4, tool tips, context menus and change tracking add nothing, and two changes inside an update
// add a single reload at its end, giving 5.
TEST_F(ShellOptionsTest, ContentSettingsTellTheOwnerToReload) {
    TcxShellOptions options(view_);
    options.SetShowFolders(true);  // unchanged values still reload
    options.SetShowHidden(false);
    options.SetShowNonFolders(false);
    EXPECT_EQ(3, view_->reloads);

    options.SetFileMask(u"*.txt");
    options.SetFileMask(u"*.txt");  // unchanged: nothing
    EXPECT_EQ(4, view_->reloads);

    int toolTipChanges = 0;
    // Tool tips have an event of their own in place of a reload. It compares values first: the
    // second call with false is not told, so the count is 1.
    options.SetOnShowToolTipChanged([&](TObject*) { ++toolTipChanges; });
    options.SetShowToolTip(false);
    options.SetShowToolTip(false);
    options.SetContextMenus(false);
    options.SetTrackShellChanges(false);
    EXPECT_EQ(1, toolTipChanges);
    EXPECT_EQ(4, view_->reloads);

    // Changes made inside an update are only remembered; EndUpdate sends one message for both of
    // them.
    options.BeginUpdate();
    options.SetShowHidden(true);
    options.SetShowFolders(false);
    EXPECT_EQ(4, view_->reloads);
    options.EndUpdate();
    EXPECT_EQ(5, view_->reloads);

    // This view gets neither a parent nor a HandleNeeded call, so it has no window. The form owns
    // it and frees it in TearDown.
    TcxShellOptions windowless(new TReloadCountingView(form_));
    windowless.SetShowHidden(true);  // an owner without a window hears nothing
    EXPECT_EQ(0, static_cast<TReloadCountingView*>(windowless.Owner())->reloads);
}

// Each of the three switches adds its own flag independently of the others, so turning off both
// folders and non-folders with hidden items excluded leaves 0.
TEST(ShellOptionsFlagsTest, EnumerationFlagsFollowTheSettings) {
    struct Case {
        bool folders, nonFolders, hidden;
        DWORD flags;
    } cases[] = {
        {true, true, false, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS},
        {false, false, false, 0},
        {true, false, true, SHCONTF_FOLDERS | SHCONTF_INCLUDEHIDDEN},
        {false, true, true, SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN},
    };
    for (const Case& c : cases) {
        TcxShellOptions options(nullptr);
        options.SetShowFolders(c.folders);
        options.SetShowNonFolders(c.nonFolders);
        options.SetShowHidden(c.hidden);
        EXPECT_EQ(c.flags, options.GetEnumFlags());
    }
}

// The source has no owner, so the reloads counted here come from the target alone. Settings are
// changed away from their defaults first, as a setting that Assign forgot would otherwise go
// unnoticed.
TEST_F(ShellOptionsTest, AssignCopiesEverySettingAndTheListOptionsOwnToo) {
    TcxShellListViewOptions source(nullptr);
    source.SetAutoExecute(false);
    source.SetAutoNavigate(false);
    source.SetFileMask(u"*.doc");
    source.SetShowHidden(true);
    source.SetShowToolTip(false);
    source.SetContextMenus(false);
    source.SetTrackShellChanges(false);

    TcxShellListViewOptions target(view_);
    // The target is not held in an update while it takes the settings, so its setters tell the
    // view one by one. The folder and non-folder switches are told even though both sides hold the
    // same values.
    target.Assign(&source);
    EXPECT_FALSE(target.AutoExecute());
    EXPECT_FALSE(target.AutoNavigate());
    EXPECT_EQ(u"*.doc", target.FileMask());
    EXPECT_TRUE(target.ShowHidden());
    EXPECT_FALSE(target.ShowToolTip());
    EXPECT_FALSE(target.ContextMenus());
    EXPECT_FALSE(target.TrackShellChanges());
    // Checks that the copied mask is really in use for matching and was not copied as text alone.
    EXPECT_FALSE(target.IsFileNameValid(u"a.txt"));
    // The mask and the three content switches each told the view.
    EXPECT_EQ(4, view_->reloads);

    TcxShellOptions plain(nullptr);
    plain.Assign(&source);  // plain options take the shared settings only
    EXPECT_EQ(u"*.doc", plain.FileMask());
    // A source of an unrelated class is refused with a conversion error, the usual answer of
    // Assign to a type it does not know.
    TPersistent unrelated;
    EXPECT_THROW(plain.Assign(&unrelated), EConvertError);
}

// Unlike the content switches of the shell options, a thumbnail setter stays silent when the value
// is the same. Width 96 is the default and adds nothing; 120 and the thumbnail switch make 2; the
// height and width set in one update add a single change, making 3.
TEST(ShellThumbnailOptionsTest, ChangesAreToldOnceAnUpdateEnds) {
    TcxShellThumbnailOptions options(nullptr);
    int changes = 0;
    options.SetOnChange([&](TObject*) { ++changes; });
    options.SetWidth(96);  // unchanged
    options.SetWidth(120);
    options.SetShowThumbnails(true);
    EXPECT_EQ(2, changes);
    options.BeginUpdate();
    options.SetHeight(40);
    options.SetWidth(40);
    EXPECT_EQ(2, changes);
    options.EndUpdate();
    EXPECT_EQ(3, changes);

    TcxShellThumbnailOptions copy(nullptr);
    copy.Assign(&options);
    EXPECT_EQ(40, copy.Width());
    EXPECT_EQ(40, copy.Height());
    EXPECT_TRUE(copy.ShowThumbnails());
}

// Options whose owner's rebuild fails, as a tree view's does when its folder cannot be read.
class TRebuildFailingOptions : public TcxShellOptions {
public:
    using TcxShellOptions::TcxShellOptions;
    // Switched on by the test after the set-up changes are made, so those go through without an
    // error.
    bool fail = false;
    int told = 0;

protected:
    // Counts before throwing, so a failed notification is counted as well.
    void NotifyChanged() override {
        ++told;
        if (fail) throw Exception(u"rebuild failed");
    }
};

// Assigning holds the source in an update, and the update's end tells the source's listeners.
// Their error reaches the caller after every setting was taken, and the source is out of its
// update: its next change is told.
TEST_F(ShellOptionsTest, AFailingListenerOfTheSourceRaisesFromAssignAfterEverySettingIsTaken) {
    // The lambdas in the table below capture these locals by reference, so the locals are declared
    // ahead of it and outlive it.
    TRebuildFailingOptions options(view_);
    options.SetFileMask(u"*.doc");
    TcxShellThumbnailOptions thumbnails(nullptr);
    thumbnails.SetWidth(40);
    bool failThumbnails = false;
    int thumbnailsTold = 0;
    thumbnails.SetOnChange([&](TObject*) {
        ++thumbnailsTold;
        if (failThumbnails) throw Exception(u"listener failed");
    });
    TcxShellOptions optionsCopy(nullptr);
    TcxShellThumbnailOptions thumbnailsCopy(nullptr);
    // Lets both option classes run through the same steps: fail switches the listener's error on
    // or off, assign copies source to target, taken looks at the target, and toldAfterAChange
    // makes one more change to the source and returns how often that was told.
    struct Case {
        const char* what;
        std::function<void(bool)> fail;
        std::function<void()> assign;
        std::function<bool()> taken;
        std::function<int()> toldAfterAChange;
    };
    const Case cases[] = {
        {"shell options", [&](bool f) { options.fail = f; }, [&] { optionsCopy.Assign(&options); },
         [&] { return optionsCopy.FileMask() == u"*.doc"; },
         [&] {
             // The count is reset because the set-up and the failed Assign have already added to
             // it.
             options.told = 0;
             options.SetShowHidden(true);
             return options.told;
         }},
        {"thumbnail options", [&](bool f) { failThumbnails = f; }, [&] { thumbnailsCopy.Assign(&thumbnails); },
         [&] { return thumbnailsCopy.Width() == 40; },
         [&] {
             thumbnailsTold = 0;
             // The height has to differ from the present one, since thumbnail options do not tell
             // an unchanged value.
             thumbnails.SetHeight(50);
             return thumbnailsTold;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.fail(true);
        EXPECT_THROW(c.assign(), Exception);
        EXPECT_TRUE(c.taken());
        c.fail(false);
        // If the exception had left the source inside its update, this change would be held back
        // and the count would be 0 instead of 1.
        EXPECT_EQ(1, c.toldAfterAChange());
    }
}

// Dialog settings start out showing visible folders only, with the desktop as root and no custom
// path.
TEST(ShellDialogSettingsTest, DefaultsOfThePlainDialogSettings) {
    TcxDlgShellOptions options;
    EXPECT_TRUE(options.ShowFolders());
    EXPECT_FALSE(options.ShowNonFolders());
    EXPECT_FALSE(options.ShowHidden());
    TcxDlgShellRoot root;
    EXPECT_EQ(bfDesktop, root.BrowseFolder());
    EXPECT_EQ(u"", root.CustomPath());
}

// A custom path has no special folder behind it and answers -1. The mapping is not one to one:
// both start-up values give 7, so a browse folder cannot be told from its number alone.
TEST(ShellBrowseFolderTest, EachBrowseFolderStandsForItsSpecialFolder) {
    struct Case {
        TcxBrowseFolder folder;
        Integer csidl;
    } cases[] = {{bfCustomPath, -1}, {bfAltStartup, 7},   {bfStartUp, 7},     {bfDesktop, 0},   {bfDrives, 17},
                 {bfMyDocuments, 5}, {bfProfile, 40},      {bfNetwork, 18},    {bfCommonDocuments, 46},
                 {bfHistory, 34},    {bfCommonTemplates, 45}, {bfBitBucket, 10}};
    for (const Case& c : cases) EXPECT_EQ(c.csidl, BrowseFolderCSIDL(c.folder)) << int(c.folder);
}

// ---- Root

class ShellRootTest : public ShellTreeTest {
protected:
    void SetUp() override {
        // The handlers are attached after root_ is assigned, because the folder handler compares
        // root_ with the root it is given.
        root_ = std::make_unique<TcxShellTreeRoot>(nullptr, nullptr);
        root_->SetOnFolderChanged([this](TObject*, TcxCustomShellRoot* root) {
            ++folderChanges_;
            EXPECT_EQ(root_.get(), root);
        });
        root_->SetOnSettingsChanged([this](TObject*) { ++settingsChanges_; });
    }
    void TearDown() override {
        // The root is released before the base fixture takes down its own state.
        root_.reset();
        ShellTreeTest::TearDown();
    }
    // Turns a path relative to the test tree into the String form that the custom path setting
    // takes.
    static String TreeText(const std::string& relative) { return Utf8ToString(ShellTree::Path(relative)); }

    std::unique_ptr<TcxShellTreeRoot> root_;
    int folderChanges_ = 0;
    int settingsChanges_ = 0;
};

TEST_F(ShellRootTest, TheDesktopIsTheDefaultAndAnEmptyCustomPathMeansIt) {
    // The root is resolved on demand: this call turns the default browse folder into an item list
    // and raises the first folder event. The desktop's list is the empty one, hence size 0.
    root_->CheckRoot();
    EXPECT_TRUE(root_->IsValid());
    EXPECT_EQ(0, PidlSize(root_->Pidl()));
    EXPECT_EQ(SFGAO_FILESYSTEM, root_->Attributes());
    ASSERT_NE(nullptr, root_->Folder());
    EXPECT_EQ(1, folderChanges_);

    // The settings event fires although the root still ends up at the desktop, because the browse
    // folder itself has changed.
    root_->SetBrowseFolder(bfCustomPath);
    EXPECT_TRUE(root_->IsValid());
    EXPECT_EQ(0, PidlSize(root_->Pidl()));
    EXPECT_EQ(1, settingsChanges_);
}

// Storing the path counts as a settings change but not as a folder change. Switching the browse
// folder then adds one to both, which gives 2 and 2 at the end, with CheckRoot having supplied the
// first folder change.
TEST_F(ShellRootTest, ACustomPathResolvesWhenTheRootUsesIt) {
    root_->CheckRoot();
    PItemIDList desktop = root_->Pidl();
    root_->SetCustomPath(TreeText("sub"));
    // Compares the pointers, not the contents: the same list object shows that nothing was
    // resolved again.
    EXPECT_EQ(desktop, root_->Pidl()) << "the path is only stored while another folder is the root";
    EXPECT_EQ(1, folderChanges_);

    root_->SetBrowseFolder(bfCustomPath);
    ASSERT_TRUE(root_->IsValid());
    EXPECT_TRUE(PidlEqual(TreePidl("sub"), root_->Pidl()));
    EXPECT_EQ(TreeText("sub"), root_->CurrentPath());
    EXPECT_NE(nullptr, root_->ShellFolder());
    EXPECT_TRUE(root_->Attributes() & SFGAO_FOLDER);
    EXPECT_EQ(2, folderChanges_);
    EXPECT_EQ(2, settingsChanges_);
}

// The first call sets the value the root already has, yet it must resolve because there is no item
// list so far. The second finds a list and does nothing. Neither changes a setting, so the
// settings count stays at 0.
TEST_F(ShellRootTest, TheSameBrowseFolderResolvesAgainOnlyWithoutAList) {
    root_->SetBrowseFolder(bfDesktop);  // nothing resolved yet: resolves
    EXPECT_EQ(1, folderChanges_);
    root_->SetBrowseFolder(bfDesktop);
    EXPECT_EQ(1, folderChanges_);
    EXPECT_EQ(0, settingsChanges_);
}

// Three setters fail in turn: an unknown path, an unavailable special folder and an Assign from a
// root whose folder is gone. After each the former settings are back, and the settings event is
// not raised for any of them.
TEST_F(ShellRootTest, AFailingSetterRaisesAndPutsTheFormerRootBack) {
    root_->SetCustomPath(TreeText("sub"));
    root_->SetBrowseFolder(bfCustomPath);
    ASSERT_TRUE(root_->IsValid());
    const int changesBefore = settingsChanges_;

    // Written as try and catch instead of EXPECT_THROW so that the message can be checked too.
    try {
        root_->SetCustomPath(TreeText("no such folder"));
        FAIL() << "no exception";
    } catch (const EcxEditError& e) {
        EXPECT_FALSE(e.Message().empty());
    }
    EXPECT_EQ(TreeText("sub"), root_->CustomPath());
    EXPECT_TRUE(root_->IsValid());
    EXPECT_TRUE(PidlEqual(TreePidl("sub"), root_->Pidl()));

    // A special folder this machine has not got.
    EXPECT_THROW(root_->SetBrowseFolder(bfMyMusic), EcxEditError);
    EXPECT_EQ(bfCustomPath, root_->BrowseFolder());
    EXPECT_TRUE(root_->IsValid());

    // A root naming a folder removed since it was resolved.
    ShellTree::Write(ShellTree::Path("gone/x.txt"), "x");
    // The other root must resolve while the folder still exists, or its own setter would raise. It
    // is also of another root class, so Assign has to work across the two.
    TcxShellListRoot other(nullptr, nullptr);
    other.SetCustomPath(TreeText("gone"));
    other.SetBrowseFolder(bfCustomPath);
    std::filesystem::remove_all(ShellTree::Path("gone"));
    EXPECT_THROW(root_->Assign(&other), EcxEditError);
    EXPECT_EQ(TreeText("sub"), root_->CustomPath());
    EXPECT_EQ(changesBefore, settingsChanges_);
}

// CheckRoot handles a missing folder differently from the setters: it does not raise or return to
// a former root, but leaves the root invalid with folder and path cleared, and tells the folder
// change once.
TEST_F(ShellRootTest, AFolderRemovedBeforeACheckLeavesTheRootInvalidWithoutRaising) {
    ShellTree::Write(ShellTree::Path("vanishing/x.txt"), "x");
    root_->SetCustomPath(TreeText("vanishing"));
    root_->SetBrowseFolder(bfCustomPath);
    ASSERT_TRUE(root_->IsValid());
    std::filesystem::remove_all(ShellTree::Path("vanishing"));
    const int before = folderChanges_;
    EXPECT_NO_THROW(root_->CheckRoot());
    EXPECT_FALSE(root_->IsValid());
    EXPECT_EQ(nullptr, root_->Folder());
    EXPECT_EQ(u"", root_->CurrentPath());
    EXPECT_EQ(before + 1, folderChanges_);
}

// An item list that does not lead to a folder must make the root invalid, not quietly fall back to
// the desktop. SetPidl reports this through IsValid and does not raise.
TEST_F(ShellRootTest, OnlyTheEmptyListMakesTheDesktopTheRoot) {
    struct Case {
        const char* name;
        std::string relative;  // "-" for the empty list
        bool valid;
    } cases[] = {
        {"a folder", "sub", true},
        {"the desktop", "-", true},
        {"a file", "plain.txt", false},
        {"a removed folder", "removed-folder", false},
    };
    for (const Case& c : cases) {
        PItemIDList pidl = c.relative == "-" ? Keep(PidlEmpty()) : TreePidl(c.relative);
        root_->SetPidl(pidl);
        EXPECT_EQ(c.valid, root_->IsValid()) << c.name;
        if (c.valid) {
            EXPECT_TRUE(PidlEqual(pidl, root_->Pidl())) << c.name;
            // Equal contents under a different pointer: the caller's list and the root's list have
            // separate lives.
            EXPECT_NE(pidl, root_->Pidl()) << c.name << ": the root keeps a copy";
        } else {
            // The file case follows a valid desktop root, so a null folder here also shows that
            // the former root was dropped.
            EXPECT_EQ(nullptr, root_->ShellFolder()) << c.name;
        }
    }
    const int before = folderChanges_;
    // A null list is ignored and is not the same as the empty list, which means the desktop: no
    // folder event follows.
    root_->SetPidl(nullptr);
    EXPECT_EQ(before, folderChanges_);
}

// Each root's settings handler updates the other, as two linked controls would. Update copies the
// settings and the resolved folder without raising the receiver's settings event; if it did, the
// two handlers would call each other back.
TEST_F(ShellRootTest, LinkedRootsCopyEachOtherWithoutEcho) {
    TcxShellListRoot other(nullptr, nullptr);
    int echoes = 0;
    other.SetOnSettingsChanged([&](TObject*) {
        ++echoes;
        root_->Update(&other);
    });
    // Replaces the counting handler from SetUp, so settingsChanges_ does not move in this test.
    root_->SetOnSettingsChanged([&](TObject*) { other.Update(root_.get()); });
    root_->SetCustomPath(TreeText("sub"));
    root_->SetBrowseFolder(bfCustomPath);
    EXPECT_EQ(bfCustomPath, other.BrowseFolder());
    EXPECT_EQ(TreeText("sub"), other.CustomPath());
    EXPECT_TRUE(PidlEqual(root_->Pidl(), other.Pidl()));
    EXPECT_EQ(0, echoes);
}

// ---- Drag and drop

TEST(ShellDragSettingsTest, EffectsAsOleBitsAndTheDefaultWithoutModifiers) {
    TcxDragDropSettings settings;
    EXPECT_EQ(DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, settings.DropEffectAPI());
    EXPECT_EQ(DROPEFFECT_MOVE, settings.DefaultDropEffectAPI());
    settings.SetDropEffect({deLink});
    settings.SetDefaultDropEffect(deCopy);
    EXPECT_EQ(DROPEFFECT_LINK, settings.DropEffectAPI());
    EXPECT_EQ(DROPEFFECT_COPY, settings.DefaultDropEffectAPI());

    // Of the three calls only the last changes a value, so one change is told.
    int changes = 0;
    settings.SetOnChange([&](TObject*) { ++changes; });
    settings.SetAllowDragObjects(true);
    settings.SetScroll(true);
    settings.SetAllowDragObjects(false);
    EXPECT_EQ(1, changes);

    // The default effect, set to copy above, replaces the proposed link only when no modifier key
    // and no right button is down. Keys of 0 count as a plain drag, because the left button is
    // already up at the moment of the drop.
    struct Case {
        DWORD keys;
        DWORD effect;
    } cases[] = {
        {MK_LBUTTON, DROPEFFECT_COPY},
        {0, DROPEFFECT_COPY},
        {MK_LBUTTON | MK_SHIFT, DROPEFFECT_LINK},
        {MK_LBUTTON | MK_CONTROL, DROPEFFECT_LINK},
        {MK_LBUTTON | MK_ALT, DROPEFFECT_LINK},
        {MK_RBUTTON, DROPEFFECT_LINK},
    };
    for (const Case& c : cases) {
        DWORD effect = DROPEFFECT_LINK;  // what the system proposed
        ApplyDefaultDropEffect(c.keys, &settings, effect);
        EXPECT_EQ(c.effect, effect) << c.keys;
    }
}

// Escape wins even with a button still held. Otherwise the left or right button keeps the drag
// going, and its release means a drop; Shift alone is not a button and drops as well.
TEST(ShellDropSourceTest, TheDragGoesOnWhileAButtonIsDown) {
    TInterfacePtr<IDropSource> source(new TcxDropSource(nullptr));
    struct Case {
        BOOL escape;
        DWORD keys;
        HRESULT answer;
    } cases[] = {
        {TRUE, MK_LBUTTON, DRAGDROP_S_CANCEL},
        {FALSE, MK_LBUTTON, S_OK},
        {FALSE, MK_RBUTTON, S_OK},
        {FALSE, MK_SHIFT, DRAGDROP_S_DROP},
        {FALSE, 0, DRAGDROP_S_DROP},
    };
    for (const Case& c : cases) EXPECT_EQ(c.answer, source->QueryContinueDrag(c.escape, c.keys)) << c.keys;
    // This answer leaves drawing the drag cursor to OLE.
    EXPECT_EQ(DRAGDROP_S_USEDEFAULTCURSORS, source->GiveFeedback(DROPEFFECT_MOVE));
}

// An item's own drop target that writes what it is told into a shared log.
class TLoggingItemTarget : public TInterfacedObject, public IDropTarget {
public:
    // The log is held by reference, so the vector has to outlive the target.
    TLoggingItemTarget(std::string AName, std::vector<std::string>& ALog) : name_(std::move(AName)), log_(ALog) {}
    // Both bases bring these three methods along. The overrides forward to TInterfacedObject so
    // that references taken through either base share one count.
    HRESULT QueryInterface(const TGUID& IID, void** Obj) override { return TInterfacedObject::QueryInterface(IID, Obj); }
    Integer _AddRef() override { return TInterfacedObject::_AddRef(); }
    Integer _Release() override { return TInterfacedObject::_Release(); }
    // Leaves the effect as it came in, so the caller sees the value that the view worked out. A
    // null data object is logged too but answered with an error.
    HRESULT DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
        return Log("enter", *effect, data ? S_OK : E_INVALIDARG);
    }
    HRESULT DragOver(DWORD, POINTL, DWORD* effect) override { return Log("over", *effect, S_OK); }
    HRESULT DragLeave() override { return Log("leave", 0, S_OK); }
    HRESULT Drop(IDataObject*, DWORD, POINTL, DWORD* effect) override { return Log("drop", *effect, S_OK); }

private:
    // The effect is added only when it is not 0. A move over "a" reads "a enter 2", all three
    // effects together read 7 (1 + 2 + 4), and leaving reads just "a leave".
    HRESULT Log(const char* what, DWORD effect, HRESULT answer) {
        log_.push_back(name_ + " " + what + (effect ? " " + std::to_string(effect) : std::string()));
        return answer;
    }
    std::string name_;
    std::vector<std::string>& log_;
};

// A view of two items side by side: "a" left of x = 50, "b" up to 100, nothing beyond.
class TTwoItemDropTarget : public TcxShellDropTarget {
public:
    explicit TTwoItemDropTarget(TcxDragDropSettings* ASettings) : settings_(ASettings) {}
    std::vector<std::string> log;
    const void* highlighted = nullptr;
    const void* dropped = nullptr;
    // The addresses of these two serve as item identities, while their characters become the names
    // in the log.
    static inline const char itemA = 'a', itemB = 'b';

protected:
    const TcxDragDropSettings* DragDropSettings() const override { return settings_; }
    const void* ItemAtPoint(TPoint AScreenPoint) override {
        // The y coordinate plays no part. x = 50 already belongs to "b", and x = 100 to no item.
        if (AScreenPoint.X < 50) return &itemA;
        return AScreenPoint.X < 100 ? &itemB : nullptr;
    }
    TInterfacePtr<IDropTarget> ItemDropTarget(const void* AItem) override {
        // Makes a new target on every call, so a repeated "enter" in the log would show that the
        // view had asked again for the same item.
        return TInterfacePtr<IDropTarget>(new TLoggingItemTarget(std::string(1, *static_cast<const char*>(AItem)), log));
    }
    void HighlightItem(const void* AItem) override { highlighted = AItem; }
    void DropDone(const void* AItem) override { dropped = AItem; }

private:
    TcxDragDropSettings* settings_;
};

class ShellDropTargetTest : public ::testing::Test {
protected:
    // Declared ahead of target_, which keeps its address: members are destroyed in reverse order,
    // so the settings outlast the fixture's hold on the target.
    TcxDragDropSettings settings_;
    TInterfacePtr<TTwoItemDropTarget> target_{new TTwoItemDropTarget(&settings_)};
    TInterfacePtr<IDataObject> data_ = TInterfacePtr<IDataObject>::Adopt(NewDataObject());
    // The effect is passed in and overwritten with the answer, so the tests set it back to this
    // value, 7, before a new call.
    static constexpr DWORD proposed = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;

    HRESULT Enter(LONG x, DWORD keys, DWORD& effect) { return target_->DragEnter(data_.Get(), keys, POINTL{x, 5}, &effect); }
    HRESULT Over(LONG x, DWORD keys, DWORD& effect) { return target_->DragOver(keys, POINTL{x, 5}, &effect); }
    HRESULT Drop(LONG x, DWORD keys, DWORD& effect) { return target_->Drop(data_.Get(), keys, POINTL{x, 5}, &effect); }
};

// Crossing from x = 20 to x = 60 must leave "a" before entering "b", and the entry is followed at
// once by an "over" for the same move. The drop ends the drag without a "leave", yet highlight,
// current target and dragged object are all cleared.
TEST_F(ShellDropTargetTest, MovingOverItemsHandsTheDragFromTargetToTarget) {
    DWORD effect = proposed;
    EXPECT_EQ(S_OK, Enter(10, MK_LBUTTON, effect));
    EXPECT_EQ(DROPEFFECT_MOVE, effect);
    EXPECT_EQ(&TTwoItemDropTarget::itemA, target_->highlighted);

    effect = proposed;
    EXPECT_EQ(S_OK, Over(20, MK_LBUTTON | MK_SHIFT, effect));  // Shift keeps what the system proposed
    effect = proposed;
    EXPECT_EQ(S_OK, Over(60, MK_LBUTTON, effect));
    EXPECT_EQ(&TTwoItemDropTarget::itemB, target_->highlighted);
    effect = proposed;
    EXPECT_EQ(S_OK, Drop(70, 0, effect));
    EXPECT_EQ(nullptr, target_->highlighted);
    EXPECT_EQ(&TTwoItemDropTarget::itemB, target_->dropped);
    EXPECT_EQ(nullptr, target_->CurrentDropTarget());
    EXPECT_EQ(nullptr, target_->DraggedObject());

    const std::vector<std::string> expected = {"a enter 2", "a over 7", "a leave", "b enter 2", "b over 2", "b drop 2"};
    EXPECT_EQ(expected, target_->log);
}

// The drop arrives with no keys, which for a left-button drag would give the default move, 2. It
// stays at 7 here, so the target has to remember from the earlier calls that the right button
// began the drag.
TEST_F(ShellDropTargetTest, ARightButtonDragLeavesTheEffectToTheDropMenu) {
    DWORD effect = proposed;
    Enter(10, MK_RBUTTON, effect);
    effect = proposed;
    Over(10, MK_RBUTTON, effect);
    effect = proposed;
    Drop(10, 0, effect);
    const std::vector<std::string> expected = {"a enter 7", "a over 7", "a drop 7"};
    EXPECT_EQ(expected, target_->log);
}

// Refusal is shown by an effect of none, while the call itself still returns S_OK. A drag that
// enters beside the items is not lost: moving to x = 10 logs "a enter 2" and then "a over 2".
TEST_F(ShellDropTargetTest, NoItemOrNoDraggingRefusesTheDrop) {
    DWORD effect = proposed;
    EXPECT_EQ(S_OK, Enter(150, MK_LBUTTON, effect));
    EXPECT_EQ(DROPEFFECT_NONE, effect);
    effect = proposed;
    EXPECT_EQ(S_OK, Over(10, MK_LBUTTON, effect));
    EXPECT_EQ(DROPEFFECT_MOVE, effect);
    EXPECT_EQ(S_OK, target_->DragLeave());
    EXPECT_EQ(nullptr, target_->highlighted);

    // The target reads the settings through its pointer, so the switch takes effect on the next
    // drag. From here on no item target is called, and the log still ends with "a leave".
    settings_.SetAllowDragObjects(false);
    effect = proposed;
    EXPECT_EQ(S_OK, Enter(10, MK_LBUTTON, effect));
    EXPECT_EQ(DROPEFFECT_NONE, effect);
    effect = proposed;
    EXPECT_EQ(S_OK, Drop(10, 0, effect));
    EXPECT_EQ(DROPEFFECT_NONE, effect);
    EXPECT_EQ(nullptr, target_->dropped);
    const std::vector<std::string> expected = {"a enter 2", "a over 2", "a leave"};
    EXPECT_EQ(expected, target_->log);
}

}  // namespace
