#pragma once
// A borderless 400 x 300 form shown on a private Xvfb server, with a second connection that
// reads back what the server shows and sends it clicks. Tests skip when Xvfb is missing.

#include "platform/display/Display.h"
#include "platform/display/X11Link.h"
#include "platform/ui/Forms.h"
#include "tests/platform/display/XvfbServer.h"
#include "tests/support/AwaitCondition.h"
#include "tests/support/AwaitMessage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

// A colour as the server's pixels hold it (red in the high byte).
inline std::uint32_t ServerRgb(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

class FormOnX : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server.Ready()) GTEST_SKIP() << "Xvfb is not available";
        display = OpenDisplay(server.Name());
        ASSERT_NE(display, nullptr);
        Application->SetDisplay(display.get());
        probe = X11Link::Open(server.Name());
        ASSERT_NE(probe, nullptr);
        form = new TForm(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(40, 40, 400, 300);
        form->Show();
    }
    void TearDown() override {
        if (!display) return;
        if (form) form->Free();
        if (probe) X11Link::Close(probe);
        display->Present();
        Application->SetDisplay(nullptr);
        display.reset();
    }
    // Runs the loop at least once, then until the condition holds; fails only past the safety
    // net of a hang.
    ::testing::AssertionResult RunUntil(const std::function<bool()>& done,
                                        std::string what = "the server to show the change") {
        RunOnce();
        return qv::test::AwaitCondition(std::move(what), done, [this] {
            qv::test::AwaitNextMessage();
            RunOnce();
        });
    }
    void RunOnce() {
        Application->ProcessMessages();
        display->ProcessEvents();
        display->Present();
    }
    // A pixel of the X window that shows hwnd, once the server has it.
    ::testing::AssertionResult PixelBecomes(HWND hwnd, int x, int y, std::uint32_t expected) {
        return RunUntil(
            [&] {
                unsigned long xw = DisplayWindowOf(display.get(), hwnd);
                return xw && X11Link::WindowPixel(probe, xw, x, y) == expected;
            },
            "a pixel of the window to take its colour on the server");
    }
    XvfbServer server;
    std::unique_ptr<TDisplayLink> display;
    void* probe = nullptr;
    TForm* form = nullptr;
};
