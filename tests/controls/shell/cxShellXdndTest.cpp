// Dragging files between the shell views and another program on a private X server: a
// second X client drops a file list on the tree's folder, and takes a file dragged out of the
// list, each side speaking the drag-and-drop protocol of X through the server.
#include "ShellTreeFixture.h"

#include <gtest/gtest.h>

#include "controls/shell/cxShellListView.h"
#include "controls/shell/cxShellTreeView.h"
#include "platform/display/X11Link.h"
#include "tests/platform/display/XServerSession.h"
#include "tests/support/HangLimit.h"

#include <atomic>
#include <filesystem>
#include <poll.h>
#include <thread>

namespace {

// The other program: its own connection, served on a thread until its part is done.
class OtherProgram {
public:
    // The thread starts in the constructor body because done_ is declared after thread_ and must
    // be initialized before the thread can set it. The connection is opened, used and closed on
    // that thread alone. done_ is set even when the display can't be opened, so a test waiting on
    // Done() goes on to its expectations and fails there.
    explicit OtherProgram(std::function<void(void*)> Part, const std::string& Display) {
        thread_ = std::thread([this, Part = std::move(Part), Display] {
            void* d = X11Link::Open(Display.c_str());
            if (d) {
                Part(d);
                X11Link::Close(d);
            }
            done_ = true;
        });
    }
    // Blocks until Part has returned. The tests declare the variables that Part captures by
    // reference before the OtherProgram object, so they are still alive during this join.
    ~OtherProgram() { thread_.join(); }
    bool Done() const { return done_; }

    // The next event of the connection, waiting for it; false past the safety net.
    static bool Next(void* d, X11Link::TEvent& e) {
        // The queue is tried before each poll, because an event already read from the socket would
        // not make the descriptor readable again. A wake-up need not bring a whole event, hence
        // the loop.
        for (;;) {
            if (X11Link::NextEvent(d, &e)) return true;
            pollfd p{X11Link::ConnectionFd(d), POLLIN, 0};
            // The limit covers one wait, not the whole loop. A timeout (0) and a poll error (-1)
            // both end as false.
            if (::poll(&p, 1, qv::test::HangLimitMs()) <= 0) return false;
        }
    }

private:
    std::thread thread_;
    std::atomic<bool> done_{false};
};

// Shows a list and a tree side by side over the same "work" folder, while the file to be dropped
// lies in "outside", beyond both views.
class ShellXdndTest : public ShellTreeTest {
protected:
    void SetUp() override {
        // A server that can't be started skips the test, while one that started but isn't ready
        // fails it. TearDown runs in either case, with form_ still null.
        if (!session_.ServerStarted()) GTEST_SKIP() << "Xvfb is not available";
        ASSERT_TRUE(session_.Ready());
        namespace fs = std::filesystem;
        fs::create_directories(ShellTree::Path("work/folder"));
        fs::create_directories(ShellTree::Path("outside"));
        ShellTree::Write(ShellTree::Path("work/zz.txt"), "w");
        ShellTree::Write(ShellTree::Path("outside/dropped file.txt"), "d");
        form_ = new TForm(nullptr);
        form_->SetBorderStyle(bsNone);
        // The form covers x 0 to 700, which leaves the screen to its right free for the other
        // program's window.
        form_->SetBounds(0, 0, 700, 500);
        list_ = new TcxShellListView(form_);
        list_->SetParent(form_);
        list_->SetBounds(0, 0, 300, 460);
        list_->SetListViewStyle(lvsReport);
        list_->SetAbsolutePath(TreeText("work"));
        tree_ = new TcxShellTreeView(form_);
        tree_->SetParent(form_);
        tree_->SetBounds(320, 0, 360, 460);
        tree_->Options()->SetTrackShellChanges(false);
        // The path is set before the switch to bfCustomPath, so the root already has its folder
        // when it changes over.
        tree_->Root()->SetCustomPath(TreeText("work"));
        tree_->Root()->SetBrowseFolder(bfCustomPath);
        form_->Show();
        // The root has to be expanded before FolderPoint can find a visible node for work/folder.
        tree_->InnerTreeView()->Items()->GetFirstNode()->Expand(false);
        Application->ProcessMessages();
        ASSERT_TRUE(session_.Mapped(form_->Handle()));
    }
    void TearDown() override {
        // The form owns both views, so this frees them too. It goes before the session closes and
        // before the folders they show are removed.
        if (form_) delete form_;
        session_.Close();
        Application->ProcessMessages();
        std::filesystem::remove_all(ShellTree::Path("work"));
        std::filesystem::remove_all(ShellTree::Path("outside"));
        ShellTreeTest::TearDown();
    }
    // Gives the screen point at the middle of the node's text: a text from x 20 to 80 gives 50
    // before conversion. A missing node is reported as a failure and yields the tree's own corner,
    // so nothing dereferences null.
    TPoint FolderPoint() {
        TTreeNode* node = tree_->InnerTreeView()->FindNodeByPidl(TreePidl("work/folder"));
        EXPECT_NE(node, nullptr);
        const TRect n = node ? node->DisplayRect(true) : TRect{};
        return tree_->InnerTreeView()->ClientToScreen(TPoint{(n.Left + n.Right) / 2, (n.Top + n.Bottom) / 2});
    }
    TPoint RowPoint(const String& AName) {
        TcxInnerShellListView* inner = list_->InnerListView();
        for (Integer i = 0; i < inner->Items()->Count(); ++i) {
            if (inner->Items()->Item(i)->Caption() != AName) continue;
            TRect r{};
            // LVM_GETITEMRECT reads the wanted part of the item from Left and then overwrites the
            // whole rectangle, so this must be set before the call.
            r.Left = LVIR_BOUNDS;
            SendMessage(inner->Handle(), LVM_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&r));
            // Takes a point 20 pixels in from the row's left edge, since the bounds in report
            // style span all columns and their middle could miss the name.
            return inner->ClientToScreen(TPoint{r.Left + 20, (r.Top + r.Bottom) / 2});
        }
        ADD_FAILURE() << "no row " << StringToUtf8(AName);
        return TPoint{};
    }

    XServerSession session_;
    TForm* form_ = nullptr;
    TcxShellListView* list_ = nullptr;
    TcxShellTreeView* tree_ = nullptr;
};

TEST_F(ShellXdndTest, AFileListAnotherProgramDropsLandsInTheFolderUnderThePointer) {
    // Worked out before the thread starts, so that only the main thread touches the controls.
    const TPoint at = FolderPoint();
    // The list has a comment line to be skipped and an escaped space to be decoded:
    // dropped%20file.txt must arrive as "dropped file.txt".
    const std::string uris = "# dragged\r\nfile://" + ShellTree::Path("outside/dropped%20file.txt") + "\r\n";
    std::atomic<bool> accepted{false}, finished{false};
    OtherProgram other(
        [&](void* d) {
            const unsigned long source = X11Link::CreateHiddenWindow(d);
            // Selection ownership comes first, because the target asks the owner for the file
            // list. An early return leaves accepted and finished false, which the expectations
            // below report.
            if (!X11Link::OwnDndSelection(d, source)) return;
            const unsigned long target = X11Link::DndWindowAt(d, at.X, at.Y);
            if (!target) return;
            X11Link::DndEnter(d, target, source);
            X11Link::DndPosition(d, target, source, at.X, at.Y, X11Link::DndCopy);
            X11Link::TEvent e;
            // Requests for the data are answered in the same loop as the protocol messages, since
            // the target can't finish the drop until it has the list.
            while (OtherProgram::Next(d, e)) {
                if (e.Kind == X11Link::TEvent::EvSelectionRequest && X11Link::IsDndRequest(d, e))
                    X11Link::AnswerDndRequest(d, e, uris);
                // The drop is sent only after the target has accepted the position. A refusal ends
                // the exchange with a leave, and finished stays false.
                if (e.Kind == X11Link::TEvent::EvDndStatus) {
                    accepted = e.DndAccept;
                    if (!e.DndAccept) return X11Link::DndLeave(d, target, source);
                    X11Link::DndDrop(d, target, source);
                }
                if (e.Kind == X11Link::TEvent::EvDndFinished) {
                    finished = e.DndAccept;
                    return;
                }
            }
        },
        session_.Name());
    ASSERT_TRUE(session_.Until([&] { return other.Done(); }, "the other program's drop to finish"));
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(finished);
    EXPECT_TRUE(std::filesystem::exists(ShellTree::Path("work/folder/dropped file.txt")));
}

TEST_F(ShellXdndTest, AFileDraggedOutOfTheListReachesAnotherProgram) {
    const TPoint from = RowPoint(u"zz.txt");
    // Lies inside the other program's window, which spans x 900 to 1100 and y 100 to 300.
    const TPoint to{1000, 200};
    std::atomic<bool> ready{false};
    std::atomic<unsigned long> window{0};
    // A plain string is enough: the thread writes it before done_ is set, and the test reads it
    // only after Done() is true.
    std::string received;
    OtherProgram other(
        [&](void* d) {
            const unsigned long w = X11Link::CreateWindow(d, 900, 100, 200, 200, "other");
            X11Link::SetDndAware(d, w);
            // Stored before ready, so whoever sees ready true also sees the real window id.
            window = w;
            ready = true;
            X11Link::TEvent e;
            while (OtherProgram::Next(d, e)) {
                // A drag source waits for a status before it goes on, so every position is
                // answered, here with acceptance as a copy.
                if (e.Kind == X11Link::TEvent::EvDndPosition) X11Link::DndStatus(d, e.DndPeer, w, true, X11Link::DndCopy);
                if (e.Kind == X11Link::TEvent::EvDndLeave) return;
                if (e.Kind == X11Link::TEvent::EvDndDrop) {
                    // The data is read before DndFinished, because the source may give it up once
                    // it is told the drop is finished.
                    X11Link::ReadDndFiles(d, w, received, qv::test::HangLimitMs());
                    X11Link::DndFinished(d, e.DndPeer, w, true, X11Link::DndCopy);
                    return;
                }
            }
        },
        session_.Name());
    // ready is tested first: until it is set, window is 0, which would equal the result for a
    // point with no drop window.
    ASSERT_TRUE(session_.Until(
        [&] { return ready && X11Link::DndWindowAt(session_.Probe(), to.X, to.Y) == window; }, "the other program's window"));
    ASSERT_TRUE(X11Link::SendMotion(session_.Probe(), from.X, from.Y));
    ASSERT_TRUE(X11Link::SendButton(session_.Probe(), true));
    // The small move with the button held takes the pointer far enough from the press to start a
    // drag.
    ASSERT_TRUE(X11Link::SendMotion(session_.Probe(), from.X + 12, from.Y + 4));
    ASSERT_TRUE(X11Link::SendMotion(session_.Probe(), (from.X + to.X) / 2, to.Y));
    ASSERT_TRUE(X11Link::SendMotion(session_.Probe(), to.X, to.Y));
    // One more pixel, still inside the window, gives the drag another motion over the target
    // before the release.
    ASSERT_TRUE(X11Link::SendMotion(session_.Probe(), to.X + 1, to.Y));
    ASSERT_TRUE(X11Link::SendButton(session_.Probe(), false));
    ASSERT_TRUE(session_.Until([&] { return other.Done(); }, "the other program to take the drop"));
    EXPECT_EQ(received, "file://" + ShellTree::Path("work/zz.txt") + "\r\n");
    EXPECT_TRUE(std::filesystem::exists(ShellTree::Path("work/zz.txt"))) << "copied, not moved";
}

}  // namespace
