// Window-procedure chains in front of a control or a plain window (order, removal in any order,
// a chain ending under someone else's procedure) and the messages controller (pending
// messages, locked messages, the one-shot block).

#include "ControlsTestSupport.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

// Drives window-procedure chains and the messages controller against two real windows, a form's
// child control and a plain popup, and judges them by string logs and return values. A test sends
// WM_PROBE; chain elements append their names and pass it on through DefaultProc until a recorder
// appends "initial" and returns 42, so the log gives the order and 42 proves arrival. The fixture
// makes both windows anew for each test. The controllers come from free functions instead, so the
// tests undo their locks and use up their blocks.
constexpr UINT WM_PROBE = WM_APP + 21;
constexpr UINT WM_OTHER = WM_APP + 22;

// A WNDPROC has no object behind it, so the plain window finds the current fixture's log here.
// Null outside SetUp to TearDown.
std::vector<std::string>* gPlainWindowLog = nullptr;

LRESULT RecordingPlainWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PROBE) {
        if (gPlainWindowLog) gPlainWindowLog->push_back("initial");
        // 42 differs from the 0 that DefWindowProc gives an unknown message and from the 1 that a
        // swallowed message returns in the block tests.
        return 42;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

class TRecordingControl : public TWinControl {
    QV_CLASS(TRecordingControl, TWinControl)
    explicit TRecordingControl(TComponent* AOwner) : TWinControl(AOwner) {}
    std::vector<std::string> log;

protected:
    // Dispatch is the end of a control's WindowProc path, so elements put in front of WindowProc
    // log before this does.
    void Dispatch(TMessage& Message) override {
        if (Message.Msg == WM_PROBE) {
            log.push_back("initial");
            Message.Result = 42;
            return;
        }
        TWinControl::Dispatch(Message);
    }
};

class cxWindowProcChainTest : public TControlsFormTest {
protected:
    void SetUp() override {
        TControlsFormTest::SetUp();
        control = Child<TRecordingControl>(form, Bounds(0, 0, 50, 50));
        ShowForm();
        WNDCLASSEX wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = &RecordingPlainWndProc;
        wc.lpszClassName = u"cxChainTestWindow";
        // The result is not checked: if an earlier test has already registered the class, its name
        // and procedure are the same and CreateWindowEx can use it.
        RegisterClassEx(&wc);
        plain = CreateWindowEx(0, u"cxChainTestWindow", nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                               nullptr);
        gPlainWindowLog = &plainLog;
    }
    void TearDown() override {
        // Detached first, because DestroyWindow still sends messages to the procedure and plainLog
        // dies with the fixture.
        gPlainWindowLog = nullptr;
        DestroyWindow(plain);
        TControlsFormTest::TearDown();
    }
    // A procedure that logs its name and passes the message on through its own element.
    TWndMethod Logging(std::vector<std::string>& log, std::string name, TcxWindowProcLinkedObject*& self) {
        // self is captured by reference because the element does not exist until Add returns; the
        // caller stores it in the same variable, and the procedure reads it when a message
        // arrives. That variable and the log must outlive the element, and no message may come
        // before the assignment.
        return [&log, name, &self](TMessage& Message) {
            if (Message.Msg == WM_PROBE) log.push_back(name);
            self->DefaultProc(Message);
        };
    }

    TRecordingControl* control = nullptr;
    HWND plain = nullptr;
    std::vector<std::string> plainLog;
};

TEST_F(cxWindowProcChainTest, TheLastAddedRunsFirstAndRemovalInAnyOrderRestoresTheInitial) {
    TcxWindowProcController* controller = GetWindowProcController();
    ASSERT_NE(controller, nullptr);
    // next_permutation visits all six orders only when it starts from the ascending one; with two
    // targets this makes twelve rounds.
    std::array<int, 3> order{0, 1, 2};
    do {
        for (bool onHandle : {false, true}) {
            SCOPED_TRACE(std::string(onHandle ? "handle" : "control") + " removal " + std::to_string(order[0]) +
                         std::to_string(order[1]) + std::to_string(order[2]));
            std::vector<std::string>& log = onHandle ? plainLog : control->log;
            auto send = [&] {
                log.clear();
                return onHandle ? SendMessage(plain, WM_PROBE, 0, 0) : control->Perform(WM_PROBE, 0, 0);
            };
            // Taken before the first Add, so the check at the end of the round shows that removal
            // put the window's own procedure back.
            LONG_PTR initialProc = GetWindowLongPtr(plain, GWL_WNDPROC);
            std::array<TcxWindowProcLinkedObject*, 3> items{};
            for (int i = 0; i < 3; ++i) {
                TWndMethod proc = Logging(log, "P" + std::to_string(i + 1), items[i]);
                items[i] = onHandle ? controller->Add(plain, proc) : controller->Add(control, proc);
            }
            EXPECT_EQ(controller->ChainCount(), 1) << "one chain per window";
            EXPECT_EQ(send(), 42);
            EXPECT_EQ(log, (std::vector<std::string>{"P3", "P2", "P1", "initial"}));
            std::vector<std::string> expected{"P3", "P2", "P1"};
            for (int k = 0; k < 3; ++k) {
                int index = order[k];
                controller->Remove(items[index]);
                EXPECT_EQ(items[index], nullptr);
                // Example with order 1, 0, 2: P2 goes first and leaves P3, P1, initial; then P3,
                // initial; then initial alone.
                std::erase(expected, "P" + std::to_string(index + 1));
                std::vector<std::string> withInitial = expected;
                withInitial.push_back("initial");
                EXPECT_EQ(send(), 42);
                EXPECT_EQ(log, withInitial);
            }
            EXPECT_EQ(controller->ChainCount(), 0);
            if (onHandle) { EXPECT_EQ(GetWindowLongPtr(plain, GWL_WNDPROC), initialProc); }
        }
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(cxWindowProcChainTest, NilTargetsAndNilElementsAreRefused) {
    TcxWindowProcController* controller = GetWindowProcController();
    EXPECT_EQ(controller->Add(static_cast<TControl*>(nullptr), [](TMessage&) {}), nullptr);
    EXPECT_EQ(controller->Add(static_cast<HWND>(nullptr), [](TMessage&) {}), nullptr);
    TcxWindowProcLinkedObject* none = nullptr;
    controller->Remove(none);
    EXPECT_EQ(controller->ChainCount(), 0);
}

TEST_F(cxWindowProcChainTest, AChainEndingUnderSomeoneElsesProcedureKeepsTheirHookWorking) {
    TcxWindowProcController* controller = GetWindowProcController();
    // On a control: they replace WindowProc after the chain and call what they found.
    TcxWindowProcLinkedObject* ours = nullptr;
    ours = controller->Add(control, Logging(control->log, "ours", ours));
    TWndMethod saved = control->WindowProc();
    control->SetWindowProc([this, saved](TMessage& Message) {
        if (Message.Msg == WM_PROBE) control->log.push_back("theirs");
        saved(Message);
    });
    // WindowProc is theirs by now, so putting the initial procedure back would drop their hook.
    // Their saved procedure still leads into our chain, which must therefore stay callable and
    // pass messages on without an element.
    controller->Remove(ours);
    control->log.clear();
    EXPECT_EQ(control->Perform(WM_PROBE, 0, 0), 42);
    EXPECT_EQ(control->log, (std::vector<std::string>{"theirs", "initial"}))
        << "their hook stays in place and still reaches the initial procedure";

    // On a plain window: the same with window procedures.
    TcxWindowProcLinkedObject* oursOnHandle = nullptr;
    oursOnHandle = controller->Add(plain, Logging(plainLog, "ours", oursOnHandle));
    // Static because a lambda turned into a WNDPROC cannot capture anything.
    static WNDPROC theirSaved = nullptr;
    theirSaved = SetWindowProcedure(plain, [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_PROBE && gPlainWindowLog) gPlainWindowLog->push_back("theirs");
        return CallWindowProc(theirSaved, h, m, w, l);
    });
    controller->Remove(oursOnHandle);
    plainLog.clear();
    EXPECT_EQ(SendMessage(plain, WM_PROBE, 0, 0), 42);
    EXPECT_EQ(plainLog, (std::vector<std::string>{"theirs", "initial"}));
    EXPECT_EQ(controller->ChainCount(), 2) << "both emptied chains pass messages on";

    // Once their windows are gone, the emptied chains are dropped: a new control in the same
    // place starts a chain of its own.
    control->Free();
    control = Child<TRecordingControl>(form, Bounds(0, 0, 50, 50));
    TcxWindowProcLinkedObject* fresh = nullptr;
    fresh = controller->Add(control, Logging(control->log, "fresh", fresh));
    EXPECT_EQ(control->Perform(WM_PROBE, 0, 0), 42);
    EXPECT_EQ(control->log, (std::vector<std::string>{"fresh", "initial"}));
    controller->Remove(fresh);
    // Two before: the old control's chain went with it, and the fresh one came and went.
    EXPECT_EQ(controller->ChainCount(), 1) << "the plain window's chain stays while the window lives";
}

// ---- Messages controller

TEST_F(cxWindowProcChainTest, KillMessagesRemovesOneOrAllOfARangeButNeverTheQuit) {
    TdxMessagesController* messages = GetMessagesController();
    ASSERT_NE(messages, nullptr);
    HWND h = control->Handle();
    for (int i = 0; i < 3; ++i) PostMessage(h, WM_PROBE, 0, 0);
    PostMessage(h, WM_OTHER, 0, 0);
    EXPECT_TRUE(messages->IsMessageInQueue(h, WM_PROBE));
    // An upper bound of 0 stands for the lower one alone. The last argument chooses between one
    // message and all matches: three become two here, then none.
    EXPECT_TRUE(messages->KillMessages(h, WM_PROBE, 0, false)) << "one of them";
    EXPECT_TRUE(messages->IsMessageInQueue(h, WM_PROBE));
    EXPECT_TRUE(messages->KillMessages(h, WM_PROBE, 0, true)) << "the other two";
    EXPECT_FALSE(messages->IsMessageInQueue(h, WM_PROBE));
    EXPECT_TRUE(messages->IsMessageInQueue(h, WM_OTHER)) << "outside the one-message range";
    EXPECT_FALSE(messages->IsMessageInQueue(plain, WM_OTHER)) << "another window's queue entry";
    EXPECT_TRUE(messages->KillMessages(h, WM_PROBE, WM_OTHER, true)) << "a range";
    EXPECT_FALSE(messages->IsMessageInQueue(h, WM_OTHER));
    EXPECT_FALSE(messages->KillMessages(h, WM_PROBE, WM_OTHER, true)) << "nothing left";

    PostQuitMessage(3);
    EXPECT_FALSE(messages->KillMessages(nullptr, 0, 0xFFFF, true)) << "a quit is not counted";
    MSG msg{};
    // Taking the quit off the queue also keeps it from ending a later message loop on this thread.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "and is still pending";
    EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(cxWindowProcChainTest, ABlockSwallowsExactlyTheNextMessage) {
    TdxMessagesController* messages = GetMessagesController();
    HWND h = control->Handle();
    messages->BlockMessage(h);
    try {
        messages->BlockMessage(plain);
        ADD_FAILURE() << "a second block while one is pending";
    } catch (const EdxException& e) {
        EXPECT_EQ(e.Message(), u"dxLockMessage fails");
    }
    // 1 instead of 42 marks a swallowed message, and the block is used up by it.
    EXPECT_EQ(SendMessage(h, WM_PROBE, 0, 0), 1);
    EXPECT_TRUE(control->log.empty());
    EXPECT_EQ(SendMessage(plain, WM_PROBE, 0, 0), 42) << "the refused block changed nothing";
    EXPECT_EQ(SendMessage(h, WM_PROBE, 0, 0), 42);
    EXPECT_EQ(control->log, (std::vector<std::string>{"initial"}));
    EXPECT_FALSE(messages->IsBlocking());
}

TEST_F(cxWindowProcChainTest, ALockedMessageBecomesNullAndItsDeliveryIsSwallowed) {
    TdxMessagesController* messages = GetMessagesController();
    HWND h = control->Handle();
    // Locks are counted per entry, repeats in the list included: 2 here, 1 after the unlock below.
    messages->LockMessages({WM_PROBE, WM_PROBE});
    messages->UnlockMessages({WM_PROBE});
    EXPECT_TRUE(messages->IsMessageLocked(WM_PROBE)) << "locked twice, unlocked once";
    UINT message = WM_OTHER;
    messages->BlockLockedMessage(h, message);
    EXPECT_EQ(message, WM_OTHER);
    EXPECT_FALSE(messages->IsBlocking());
    message = WM_PROBE;
    // For a locked message the variable becomes WM_NULL and the window gets a one-shot block,
    // which swallows the WM_NULL that the caller then delivers.
    messages->BlockLockedMessage(h, message);
    EXPECT_EQ(message, static_cast<UINT>(WM_NULL));
    EXPECT_EQ(SendMessage(h, message, 0, 0), 1);
    // WM_PROBE is still locked but arrives: the lock acts through BlockLockedMessage and not on
    // SendMessage itself.
    EXPECT_EQ(SendMessage(h, WM_PROBE, 0, 0), 42);
    messages->UnlockMessages({WM_PROBE});
    EXPECT_FALSE(messages->IsMessageLocked(WM_PROBE));
}

// Operation 0 replaces the value, 1 adds bits and 2 clears them; the former value is returned. The
// last argument selects the extended style with 1 and the style with 0. With WS_EX_TOPMOST as 0x08
// and WS_EX_TOOLWINDOW as 0x80, operation 1 turns 0x08 into 0x88 and operation 2 turns 0x88 back
// into 0x08.
TEST_F(cxWindowProcChainTest, ModifyWindowLongSetsAddsAndClearsBits) {
    struct TCase {
        Integer operation;
        LONG_PTR value, before, after;
    };
    const TCase cases[] = {{0, WS_EX_TOOLWINDOW, WS_EX_TOPMOST, WS_EX_TOOLWINDOW},
                           {1, WS_EX_TOOLWINDOW, WS_EX_TOPMOST, WS_EX_TOPMOST | WS_EX_TOOLWINDOW},
                           {2, WS_EX_TOOLWINDOW, WS_EX_TOPMOST | WS_EX_TOOLWINDOW, WS_EX_TOPMOST}};
    for (const TCase& tc : cases) {
        SetWindowLongPtr(plain, GWL_EXSTYLE, tc.before);
        EXPECT_EQ(ModifyWindowLong(plain, tc.value, tc.operation, 1), tc.before) << tc.operation;
        EXPECT_EQ(GetWindowLongPtr(plain, GWL_EXSTYLE) & (WS_EX_TOPMOST | WS_EX_TOOLWINDOW), tc.after)
            << tc.operation;
    }
    LONG_PTR style = GetWindowLongPtr(plain, GWL_STYLE);
    ModifyWindowLong(plain, WS_DISABLED, 1, 0);
    EXPECT_EQ(GetWindowLongPtr(plain, GWL_STYLE), style | WS_DISABLED);
}

}  // namespace
