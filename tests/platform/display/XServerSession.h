#pragma once
// The application on a private X server, with a second connection that plays the user: its
// clicks and keys go in through the server (XTest) and reach the windows through the display,
// not through the platform's own input queue.

#include "platform/display/Display.h"
#include "platform/display/X11Link.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "tests/platform/display/XvfbServer.h"
#include "tests/support/AwaitCondition.h"
#include "tests/support/AwaitMessage.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class XServerSession {
public:
    XServerSession() {
        if (!server_.Ready()) return;
        display_ = OpenDisplay(server_.Name());
        if (!display_) return;
        probe_ = X11Link::Open(server_.Name());
        if (probe_) Application->SetDisplay(display_.get());
    }
    ~XServerSession() { Close(); }
    XServerSession(const XServerSession&) = delete;
    XServerSession& operator=(const XServerSession&) = delete;

    // False when this machine has no Xvfb: the caller skips.
    bool ServerStarted() const { return server_.Ready(); }
    // The application draws on the server and the user's connection is open.
    bool Ready() const { return probe_ != nullptr; }
    TDisplayLink* Display() const { return display_.get(); }
    // The server's name, for other clients, and the user's connection.
    const char* Name() const { return server_.Name(); }
    void* Probe() const { return probe_; }

    // Gives the application back its headless screen, what it drew flushed to the server first.
    void Close() {
        if (probe_) X11Link::Close(probe_);
        probe_ = nullptr;
        if (!display_) return;
        display_->Present();
        if (Application->Display() == display_.get()) Application->SetDisplay(nullptr);
        display_.reset();
    }

    // Runs the application's and the display's loops until Done holds; false, with a failure
    // naming What, only past the safety net of a hang.
    bool Until(const std::function<bool()>& Done, const std::string& What = "the server to show the change") {
        const ::testing::AssertionResult done = qv::test::AwaitCondition(What, Done, [this] {
            Application->ProcessMessages();
            display_->ProcessEvents();
            display_->Present();
            qv::test::AwaitNextMessage();
        });
        if (!done) ADD_FAILURE() << done.message();
        return bool(done);
    }
    // Until the server shows the window.
    bool Mapped(HWND Window) {
        return Until([&] { return DisplayWindowOf(display_.get(), Window) != 0; }, "the server to show the window");
    }
    // Callers that still give a number of tries: the wait is for the condition all the same.
    bool Until(const std::function<bool()>& Done, int /*Tries*/) { return Until(Done); }
    bool Mapped(HWND Window, int /*Tries*/) { return Mapped(Window); }
    bool ClickAt(TPoint Screen) { return X11Link::SendClick(probe_, Screen.X, Screen.Y); }
    // A click in the middle of the control.
    bool Click(TControl* Control) {
        return Control && ClickAt(Control->ClientToScreen(TPoint{Control->Width() / 2, Control->Height() / 2}));
    }
    bool Key(unsigned long KeySym) { return X11Link::SendKey(probe_, KeySym, false); }
    // Latin-1 characters are their own key symbols.
    bool Type(const std::string& Text) {
        for (char c : Text)
            if (!Key(static_cast<unsigned long>(static_cast<unsigned char>(c)))) return false;
        return true;
    }

private:
    XvfbServer server_;
    std::unique_ptr<TDisplayLink> display_;
    void* probe_ = nullptr;
};
