#pragma once
// The application on a private X server, with a second connection that plays the user: its
// clicks and keys go in through the server (XTest) and reach the windows through the display,
// not through the platform's own input queue.

#include "platform/display/Display.h"
#include "platform/display/X11Link.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "tests/platform/display/XvfbServer.h"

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

    // Gives the application back its headless screen, what it drew flushed to the server first.
    void Close() {
        if (probe_) X11Link::Close(probe_);
        probe_ = nullptr;
        if (!display_) return;
        display_->Present();
        if (Application->Display() == display_.get()) Application->SetDisplay(nullptr);
        display_.reset();
    }

    // Runs the application's and the display's loops until Done holds, Tries times 10 ms at most.
    bool Until(const std::function<bool()>& Done, int Tries = 200) {
        for (int i = 0; i < Tries && !Done(); ++i) {
            Application->ProcessMessages();
            display_->ProcessEvents();
            display_->Present();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return Done();
    }
    // Until the server shows the window.
    bool Mapped(HWND Window, int Tries = 200) {
        return Until([&] { return DisplayWindowOf(display_.get(), Window) != 0; }, Tries);
    }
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
