// The views' registration for changes on disk, read back from the real notification as the
// message loop delivers it, and the linking of views that follow each other.
#include "ShellTreeFixture.h"

#include "controls/shell/cxShellControls.h"
#include "platform/ui/Forms.h"

#include <filesystem>
#include <functional>

namespace {

// A view that keeps the shell's notifications it receives as read events and lists, and the
// linking messages with their parameters.
class TNotifiedView : public TWinControl, public IcxShellRoot, public IcxShellDependedControls {
public:
    explicit TNotifiedView(TComponent* AOwner) : TWinControl(AOwner), root(this, nullptr) {}
    // Unregistering also runs for views that never registered, since most views in these tests
    // only take part in linking; it must therefore accept a record with handle 0 and no list.
    ~TNotifiedView() override { UnregisterShellChangeNotify(data); }

    // Holds the path as text because the identifier lists of a notification are freed before
    // WndProc returns. Only the first list's path is kept.
    struct Change {
        LONG event;
        String path1;
    };
    std::vector<Change> changes;
    // The WPARAM is stored as a bare number and never followed, so a test can compare it with the
    // address it expects even when the object behind it is gone.
    std::vector<std::pair<UINT, WPARAM>> linkMessages;
    TcxShellChangeNotifierData data;
    TcxShellDependedControls dependents;
    TcxShellListRoot root;
    // ChangeLinkedShellView writes this field itself: it is passed in as the current partner and
    // holds the new one, or null, after the call.
    TWinControl* partner = nullptr;

    TcxCustomShellRoot* GetRoot() override { return &root; }
    TcxShellDependedControls* GetDependedControls() override { return &dependents; }

protected:
    void WndProc(TMessage& Message) override {
        if (Message.Msg == WM_CXSHELL_CHANGENOTIFY) {
            // Both lists start as null and a failed read leaves them null, so the two PidlFree
            // calls below can run whatever the read returned.
            LONG event = 0;
            PItemIDList pidl1 = nullptr, pidl2 = nullptr;
            // The path has to be taken here, while pidl1 is still allocated.
            if (ReadShellChangeNotification(Message, event, pidl1, pidl2)) changes.push_back({event, PidlToPath(pidl1)});
            PidlFree(pidl1);
            PidlFree(pidl2);
            return;
        }
        // Linking messages are only noted and then go on to TWinControl, unlike the change
        // notification, which ends above.
        if (Message.Msg == WM_CXSHELL_NAVIGATE || Message.Msg == WM_CXSHELL_SYNCHRONIZEROOT)
            linkMessages.push_back({Message.Msg, Message.WParam});
        TWinControl::WndProc(Message);
    }
    // Runs when a component this view watches is being freed. Passing null as the new partner
    // clears the field and the dependents entry, so no pointer to the freed view stays behind.
    void Notification(TComponent* AComponent, TOperation Operation) override {
        TWinControl::Notification(AComponent, Operation);
        if (Operation == opRemove && AComponent == partner) ChangeLinkedShellView(this, partner, nullptr);
    }
};

class ShellChangeNotifyTest : public ShellTreeTest {
protected:
    void SetUp() override {
        // The form has no owner, so TearDown deletes it. It owns the views made by NewView, and
        // they go with it.
        form_ = new TForm(nullptr);
        view_ = NewView();
        std::filesystem::create_directories(ShellTree::Path("watched/below"));
    }
    void TearDown() override {
        // The form goes before the folder: the view's destructor ends its registration first, so
        // removing the watched tree is not reported to a view that is half gone.
        delete form_;
        std::filesystem::remove_all(ShellTree::Path("watched"));
        ShellTreeTest::TearDown();
    }
    TNotifiedView* NewView() {
        auto* view = new TNotifiedView(form_);
        view->SetParent(form_);
        // The window is made at once because registrations and linking messages are addressed to a
        // window handle.
        view->HandleNeeded();
        return view;
    }
    // Every call passes the same record, view_->data, so a second call in a test meets the state
    // the first one left. The tests on repeated and failed registration depend on that.
    void Register(const std::string& relative, bool recursive) {
        RegisterShellChangeNotify(TreePidl(relative), view_->Handle(), WM_CXSHELL_CHANGENOTIFY, view_->data, recursive);
    }
    // Runs the message loop until the view has n changes.
    void WaitForChanges(std::size_t n) {
        ASSERT_TRUE(PumpUntil([&] { return view_->changes.size() >= n; }));
    }

    TForm* form_ = nullptr;
    TNotifiedView* view_ = nullptr;
};

TEST_F(ShellChangeNotifyTest, ACreatedAndARemovedFileReachTheRegisteredView) {
    Register("watched", false);
    ASSERT_NE(0u, view_->data.Handle);
    ShellTree::Write(ShellTree::Path("watched/new.txt"), "n");
    WaitForChanges(1);
    EXPECT_EQ(SHCNE_CREATE, view_->changes[0].event);
    EXPECT_EQ(Utf8ToString(ShellTree::Path("watched/new.txt")), view_->changes[0].path1);

    // Without this the create entry would still be counted, and WaitForChanges(1) would return
    // before the removal had been delivered.
    view_->changes.clear();
    std::filesystem::remove(ShellTree::Path("watched/new.txt"));
    WaitForChanges(1);
    EXPECT_EQ(SHCNE_DELETE, view_->changes.back().event);
}

TEST_F(ShellChangeNotifyTest, ARecursiveRegistrationHearsChangesBelowTheFolder) {
    Register("watched", true);
    // The new folder lies two levels under "watched", so a registration for the direct entries of
    // "watched" alone would not cover it.
    std::filesystem::create_directory(ShellTree::Path("watched/below/made"));
    WaitForChanges(1);
    EXPECT_EQ(SHCNE_MKDIR, view_->changes[0].event);
    EXPECT_EQ(Utf8ToString(ShellTree::Path("watched/below/made")), view_->changes[0].path1);
}

TEST_F(ShellChangeNotifyTest, TheSameFolderKeepsItsRegistrationAndAnotherRegistersAnew) {
    Register("watched", false);
    const ULONG first = view_->data.Handle;
    ASSERT_NE(0u, first);
    // An equal handle shows that the existing registration was left in place, not ended and made
    // again.
    Register("watched", false);
    EXPECT_EQ(first, view_->data.Handle);
    // The record holds one registration at a time, so another folder replaces both the handle and
    // the list.
    Register("watched/below", false);
    EXPECT_NE(0u, view_->data.Handle);
    EXPECT_NE(first, view_->data.Handle);
    EXPECT_TRUE(PidlEqual(TreePidl("watched/below"), view_->data.PIDL));
    // Handle and list are reset, which lets the view's destructor unregister the same record a
    // second time.
    UnregisterShellChangeNotify(view_->data);
    EXPECT_EQ(0u, view_->data.Handle);
    EXPECT_EQ(nullptr, view_->data.PIDL);
}

TEST_F(ShellChangeNotifyTest, AFailedRegistrationIsNotRetriedAndFreesItsListAtTheEnd) {
    Register("watched/not yet", false);
    EXPECT_EQ(0u, view_->data.Handle);
    // The list is kept although the handle is 0. It is what the next call compares its folder
    // with, and so how a failed folder is recognised.
    ASSERT_NE(nullptr, view_->data.PIDL);
    // Now the folder exists and a new attempt could succeed, so a handle that stays 0 proves that
    // none was made.
    std::filesystem::create_directory(ShellTree::Path("watched/not yet"));
    Register("watched/not yet", false);
    EXPECT_EQ(0u, view_->data.Handle) << "the same folder is not tried again";
    Register("watched", false);
    EXPECT_NE(0u, view_->data.Handle);
    // The list copied for the failed registration is freed with it (the leak checker watches).
}

TEST_F(ShellChangeNotifyTest, AMessageWithoutAPendingChangeReadsAsNone) {
    TMessage message{};
    message.Msg = WM_CXSHELL_CHANGENOTIFY;
    message.WParam = 12345;
    // The outputs start with values other than the expected ones, so the checks show that the call
    // resets them and does not merely leave them alone.
    LONG event = -1;
    PItemIDList pidl1 = TreePidl("sub"), pidl2 = TreePidl("sub");
    EXPECT_FALSE(ReadShellChangeNotification(message, event, pidl1, pidl2));
    EXPECT_EQ(0, event);
    EXPECT_EQ(nullptr, pidl1);
    EXPECT_EQ(nullptr, pidl2);
}

TEST_F(ShellChangeNotifyTest, DependentsFollowNavigationAndRootSettings) {
    // The three dependents cover the three states Navigate meets: with a window, with a parent but
    // no window yet, and with neither.
    TNotifiedView* shown = NewView();
    auto* windowless = new TNotifiedView(form_);
    windowless->SetParent(form_);
    auto* orphan = new TNotifiedView(form_);
    TcxShellDependedControls dependents;
    dependents.Add(shown);
    dependents.Add(windowless);
    dependents.Add(orphan);
    dependents.Remove(NewView());  // not in the list: no error

    PItemIDList folder = TreePidl("sub");
    dependents.Navigate(folder);
    ASSERT_EQ(1u, shown->linkMessages.size());
    // The parameter is the caller's own list pointer, not a copy, so the message is only
    // meaningful while that list lives.
    EXPECT_EQ(std::make_pair(WM_CXSHELL_NAVIGATE, reinterpret_cast<WPARAM>(folder)), shown->linkMessages[0]);
    EXPECT_TRUE(windowless->HandleAllocated()) << "a dependent with a parent gets its window";
    EXPECT_EQ(1u, windowless->linkMessages.size());
    // With no parent the view gets no window, and so no message.
    EXPECT_TRUE(orphan->linkMessages.empty());

    // Added after the navigation so that it still has no window. SynchronizeRoot passes such a
    // view over, where Navigate would have made its window.
    auto* late = new TNotifiedView(form_);
    late->SetParent(form_);
    dependents.Add(late);
    TcxShellListRoot root(nullptr, nullptr);
    dependents.SynchronizeRoot(&root);
    EXPECT_EQ(std::make_pair(WM_CXSHELL_SYNCHRONIZEROOT, reinterpret_cast<WPARAM>(&root)), shown->linkMessages.back());
    EXPECT_TRUE(late->linkMessages.empty()) << "only views with a window take the root";
}

// A partner that sends its dependents to a folder as its own window goes, as a tree's nodes
// going with its window once did.
class TNavigatingAsItsWindowGoes : public TWinControl {
public:
    using TWinControl::TWinControl;
    std::function<void()> onWindowGoing;

protected:
    void DestroyWnd() override {
        // The callback runs before the base class destroys the window, so the partner navigates
        // while its own window still exists.
        if (onWindowGoing) onWindowGoing();
        TWinControl::DestroyWnd();
    }
};

// A dependent on a form that goes gets no window again from a partner that navigates while the
// form's windows go, whether the form is freed with Free() or deleted: its window went first,
// and one made now would outlive the form's.
TEST_F(ShellChangeNotifyTest, ADependentWhoseFormGoesGetsNoWindowAgain) {
    for (const bool withFree : {true, false}) {
        SCOPED_TRACE(withFree ? "freed with Free()" : "freed with delete");
        auto* form = new TForm(nullptr);
        auto* dependent = new TNotifiedView(form);
        dependent->SetParent(form);
        // The list and the flag below are declared outside the form's lifetime, because the
        // callback uses both by reference while the form is being destroyed.
        TcxShellDependedControls dependents;
        dependents.Add(dependent);
        auto* partner = new TNavigatingAsItsWindowGoes(form);
        partner->SetParent(form);
        bool remade = false;
        partner->onWindowGoing = [&] {
            dependents.Navigate(TreePidl("sub"));
            // Read inside the callback, since the dependent itself no longer exists once the form
            // is freed.
            remade = dependent->HandleAllocated();
        };
        // Both windows must exist beforehand: the dependent needs one to lose, and DestroyWnd runs
        // only for a partner that has one.
        dependent->HandleNeeded();
        partner->HandleNeeded();
        if (withFree)
            form->Free();
        else
            delete form;
        EXPECT_FALSE(remade);
    }
}

TEST_F(ShellChangeNotifyTest, LinkingPairsTwoViewsAndAFreedPartnerUnlinks) {
    TNotifiedView* tree = view_;
    TNotifiedView* list = NewView();
    TNotifiedView* other = NewView();

    // One call sets up both directions: each view enters the other's dependents, and the new
    // partner is sent the root of the first view.
    ChangeLinkedShellView(tree, tree->partner, list);
    EXPECT_EQ(list, tree->partner);
    EXPECT_EQ(1, tree->dependents.Count());
    EXPECT_EQ(tree, list->dependents.Controls(0));
    ASSERT_EQ(1u, list->linkMessages.size());
    EXPECT_EQ(std::make_pair(WM_CXSHELL_SYNCHRONIZEROOT, reinterpret_cast<WPARAM>(&tree->root)), list->linkMessages[0]);

    ChangeLinkedShellView(tree, tree->partner, list);  // the current partner: nothing
    EXPECT_EQ(1, tree->dependents.Count());
    EXPECT_EQ(1u, list->linkMessages.size());

    // Changing partners first undoes the old pair. The former partner loses its entry, and the
    // tree's count stays at 1 instead of growing to 2.
    ChangeLinkedShellView(tree, tree->partner, other);
    EXPECT_EQ(0, list->dependents.Count());
    ASSERT_EQ(1, tree->dependents.Count());
    EXPECT_EQ(other, tree->dependents.Controls(0));

    delete other;  // the free notification unlinks the tree
    EXPECT_EQ(nullptr, tree->partner);
    EXPECT_EQ(0, tree->dependents.Count());
}

}  // namespace
