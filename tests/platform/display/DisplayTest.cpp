// The X11 display under a private Xvfb server: a form's window appears on the server with
// its pixels, and a click made through the server arrives as a mouse message.

#include "platform/display/Display.h"
#include "platform/display/X11Link.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "tests/platform/display/XvfbServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <thread>
#include <string>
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
    std::uint32_t pixel = 0;
    for (int i = 0; i < 50 && pixel != 0xFF0000u; ++i) {
        display->ProcessEvents();
        display->Present();
        pixel = X11Link::WindowPixel(probe, xw, 20, 20);
        if (pixel != 0xFF0000u) usleep(20000);
    }
    EXPECT_EQ(pixel, 0xFF0000u) << "the form's red background on the server";

    ASSERT_TRUE(X11Link::SendClick(probe, 50 + 30, 60 + 40));
    for (int i = 0; i < 100 && clicks == 0; ++i) {
        Application->ProcessMessages();
        if (clicks == 0) usleep(20000);
    }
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

// Pumps the application until the condition holds, at most about five seconds.
bool PumpUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 250; ++i) {
        Application->ProcessMessages();
        if (done()) return true;
        usleep(20000);
    }
    return done();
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
    ASSERT_TRUE(PumpUntil([&] { return edit->Focused(); }));
    // Latin-1 key symbols are the characters' codes.
    for (char c : std::string("abc")) ASSERT_TRUE(X11Link::SendKey(probe, static_cast<unsigned long>(c), false));
    EXPECT_TRUE(PumpUntil([&] { return edit->Text() == u"abc"; })) << "typed through the server";

    // Another program copies: its text comes in as the clipboard's.
    std::atomic<bool> owned{false}, stop{false};
    std::string name = server.Name();
    std::thread other([&] {
        void* d = X11Link::Open(name.c_str());
        unsigned long w = X11Link::CreateHiddenWindow(d);
        owned = X11Link::OwnClipboard(d, w);
        while (!stop) {
            X11Link::TEvent e;
            while (X11Link::NextEvent(d, &e))
                if (e.Kind == X11Link::TEvent::EvSelectionRequest) X11Link::AnswerSelectionRequest(d, e, " pegado \xC3\xB1");
            usleep(5000);
        }
        X11Link::Close(d);
    });
    for (int i = 0; i < 200 && !owned; ++i) usleep(10000);
    ASSERT_TRUE(owned);
    ASSERT_TRUE(X11Link::SendKey(probe, 'v', true));
    EXPECT_TRUE(PumpUntil([&] { return edit->Text() == u"abc pegado \u00f1"; })) << "pasted from the other client";
    stop = true;
    other.join();

    // And the other way: what the edit copies, another program reads.
    ASSERT_TRUE(X11Link::SendKey(probe, 'a', true));
    ASSERT_TRUE(X11Link::SendKey(probe, 'c', true));
    EXPECT_TRUE(PumpUntil([&] { return X11Link::ClipboardOwner(probe) != 0; }));
    std::string got;
    std::atomic<bool> read{false};
    std::thread reader([&] {
        void* d = X11Link::Open(name.c_str());
        unsigned long w = X11Link::CreateHiddenWindow(d);
        X11Link::ReadClipboard(d, w, got, 4000);
        X11Link::Close(d);
        read = true;
    });
    PumpUntil([&] { return read.load(); });
    reader.join();
    EXPECT_EQ(got, "abc pegado \xC3\xB1");

    X11Link::Close(probe);
    form->Free();
    Application->SetDisplay(nullptr);
    display.reset();
    ResetWindowSystem();
}

}  // namespace
