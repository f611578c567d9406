// The X11 display under a private Xvfb server: a form's window appears on the server with
// its pixels, and a click made through the server arrives as a mouse message.

#include "platform/display/Display.h"
#include "platform/display/X11Link.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "tests/platform/display/XvfbServer.h"

#include "tests/support/AwaitCondition.h"
#include "tests/support/AwaitMessage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <thread>
#include <string>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(DisplayTest, HeadlessWithoutADisplay) { EXPECT_EQ(OpenDisplay(""), nullptr); }

TEST(DisplayTest, AFormShowsOnTheServerAndAClickArrives) {
    XvfbServer server;
    if (!server.Ready()) GTEST_SKIP() << "Xvfb is not available";
    auto display = OpenDisplay(server.Name());
    ASSERT_NE(display, nullptr);
    // The application's loop reads the server's events through the display.
    Application->SetDisplay(display.get());

    auto* form = new TForm(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(50, 60, 200, 100);
    form->SetColor(clRed);
    int clicks = 0;
    TPoint at;
    form->SetOnMouseDown([&](TObject*, TMouseButton b, TShiftState, Integer x, Integer y) {
        if (b == mbLeft) ++clicks;
        at = {x, y};
    });
    form->Show();
    UpdateWindow(form->Handle());
    display->Present();
    unsigned long xw = DisplayWindowOf(display.get(), form->Handle());
    ASSERT_NE(xw, 0u);

    // A second connection looks at the server as another program would.
    void* probe = X11Link::Open(server.Name());
    ASSERT_NE(probe, nullptr);
    EXPECT_TRUE(qv::test::AwaitCondition(
        "the form's red background on the server", [&] { return X11Link::WindowPixel(probe, xw, 20, 20) == 0xFF0000u; },
        [&] {
            display->ProcessEvents();
            display->Present();
            qv::test::AwaitNextMessage();
        }));

    ASSERT_TRUE(X11Link::SendClick(probe, 50 + 30, 60 + 40));
    EXPECT_TRUE(qv::test::AwaitCondition("the click to arrive", [&] { return clicks > 0; }, [] {
        Application->ProcessMessages();
        qv::test::AwaitNextMessage();
    }));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(at, Point(30, 40));
    X11Link::Close(probe);
    form->Free();
    display->Present();  // the X window goes with the form's
    EXPECT_EQ(DisplayWindowOf(display.get(), nullptr), 0u);
    Application->SetDisplay(nullptr);
    display.reset();
    ResetWindowSystem();
}

// Pumps the application until the condition holds; fails only past the safety net of a hang.
::testing::AssertionResult PumpUntil(std::string what, const std::function<bool()>& done) {
    return qv::test::AwaitCondition(std::move(what), done, [] {
        Application->ProcessMessages();
        qv::test::AwaitNextMessage();
    });
}

TEST(DisplayTest, TypingIntoAnEditAndSharingTheClipboardWithAnotherClient) {
    XvfbServer server;
    if (!server.Ready()) GTEST_SKIP() << "Xvfb is not available";
    auto display = OpenDisplay(server.Name());
    ASSERT_NE(display, nullptr);
    Application->SetDisplay(display.get());
    auto* form = new TForm(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(50, 60, 300, 80);
    auto* edit = new TEdit(form);
    edit->SetBounds(10, 10, 200, 24);
    edit->SetParent(form);
    form->Show();
    UpdateWindow(form->Handle());
    display->Present();

    void* probe = X11Link::Open(server.Name());
    ASSERT_NE(probe, nullptr);
    ASSERT_TRUE(X11Link::SendClick(probe, 50 + 20, 60 + 20));
    ASSERT_TRUE(PumpUntil("the click to focus the edit", [&] { return edit->Focused(); }));
    // Latin-1 key symbols are the characters' codes.
    for (char c : std::string("abc")) ASSERT_TRUE(X11Link::SendKey(probe, static_cast<unsigned long>(c), false));
    EXPECT_TRUE(PumpUntil("the keys typed through the server", [&] { return edit->Text() == u"abc"; }));

    // Another program copies: its text comes in as the clipboard's.
    std::atomic<bool> owned{false}, tried{false}, stop{false};
    std::string name = server.Name();
    std::thread other([&] {
        void* d = X11Link::Open(name.c_str());
        unsigned long w = X11Link::CreateHiddenWindow(d);
        owned = X11Link::OwnClipboard(d, w);
        tried = true;
        while (!stop) {
            X11Link::TEvent e;
            while (X11Link::NextEvent(d, &e))
                if (e.Kind == X11Link::TEvent::EvSelectionRequest) X11Link::AnswerSelectionRequest(d, e, " pegado \xC3\xB1");
            // Until the server has the next request; the slice only looks at the stop flag.
            pollfd request{X11Link::ConnectionFd(d), POLLIN, 0};
            ::poll(&request, 1, 10);
        }
        X11Link::Close(d);
    });
    ASSERT_TRUE(qv::test::AwaitCondition("the other client to take the clipboard", [&] { return tried.load(); }));
    ASSERT_TRUE(owned);
    ASSERT_TRUE(X11Link::SendKey(probe, 'v', true));
    EXPECT_TRUE(PumpUntil("the paste from the other client", [&] { return edit->Text() == u"abc pegado \u00f1"; }));
    stop = true;
    other.join();

    // And the other way: what the edit copies, another program reads.
    ASSERT_TRUE(X11Link::SendKey(probe, 'a', true));
    ASSERT_TRUE(X11Link::SendKey(probe, 'c', true));
    EXPECT_TRUE(PumpUntil("the edit's copy to own the clipboard", [&] { return X11Link::ClipboardOwner(probe) != 0; }));
    std::string got;
    std::atomic<bool> read{false};
    std::thread reader([&] {
        void* d = X11Link::Open(name.c_str());
        unsigned long w = X11Link::CreateHiddenWindow(d);
        // The edit answers when the application's loop comes round to it.
        X11Link::ReadClipboard(d, w, got, qv::test::HangLimitMs());
        X11Link::Close(d);
        read = true;
    });
    EXPECT_TRUE(PumpUntil("the other client to read the clipboard", [&] { return read.load(); }));
    reader.join();
    EXPECT_EQ(got, "abc pegado \xC3\xB1");

    X11Link::Close(probe);
    form->Free();
    Application->SetDisplay(nullptr);
    display.reset();
    ResetWindowSystem();
}

}  // namespace
