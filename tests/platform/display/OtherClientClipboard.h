#pragma once
// Another program on the X server: a second client that copies text (owns the CLIPBOARD
// selection and answers requests for it on its own thread) or reads what the application
// copied, as a program beside ours would.

#include "platform/display/X11Link.h"
#include "tests/support/AwaitCondition.h"
#include "tests/support/HangLimit.h"

#include <atomic>
#include <poll.h>
#include <string>
#include <thread>

class OtherClientCopy {
public:
    OtherClientCopy(const std::string& Display, std::string Text) : text_(std::move(Text)) {
        thread_ = std::thread([this, Display] { Serve(Display); });
        ready_ = bool(qv::test::AwaitCondition("the other client to take the clipboard", [this] { return tried_.load(); }));
    }
    ~OtherClientCopy() {
        stop_ = true;
        thread_.join();
    }
    OtherClientCopy(const OtherClientCopy&) = delete;
    OtherClientCopy& operator=(const OtherClientCopy&) = delete;
    // The other client owns the clipboard now.
    bool Owns() const { return ready_ && owned_; }

private:
    void Serve(const std::string& Display) {
        void* d = X11Link::Open(Display.c_str());
        if (!d) {
            tried_ = true;
            return;
        }
        unsigned long w = X11Link::CreateHiddenWindow(d);
        owned_ = X11Link::OwnClipboard(d, w);
        tried_ = true;
        while (!stop_) {
            X11Link::TEvent e;
            while (X11Link::NextEvent(d, &e))
                if (e.Kind == X11Link::TEvent::EvSelectionRequest) X11Link::AnswerSelectionRequest(d, e, text_);
            // Until the server has the next request; the slice only looks at the stop flag.
            pollfd request{X11Link::ConnectionFd(d), POLLIN, 0};
            ::poll(&request, 1, 10);
        }
        X11Link::Close(d);
    }

    std::string text_;
    std::thread thread_;
    std::atomic<bool> owned_{false}, tried_{false}, stop_{false};
    bool ready_ = false;
};

// Reads the clipboard as another client on its own thread; Done() once it has an answer.
class OtherClientPaste {
public:
    explicit OtherClientPaste(const std::string& Display) {
        thread_ = std::thread([this, Display] {
            void* d = X11Link::Open(Display.c_str());
            if (d) {
                unsigned long w = X11Link::CreateHiddenWindow(d);
                // The application answers when its loop comes round to it.
                X11Link::ReadClipboard(d, w, text_, qv::test::HangLimitMs());
                X11Link::Close(d);
            }
            done_ = true;
        });
    }
    ~OtherClientPaste() { thread_.join(); }
    OtherClientPaste(const OtherClientPaste&) = delete;
    OtherClientPaste& operator=(const OtherClientPaste&) = delete;
    bool Done() const { return done_; }
    // What it read; valid once Done().
    const std::string& Text() const { return text_; }

private:
    std::string text_;
    std::thread thread_;
    std::atomic<bool> done_{false};
};
