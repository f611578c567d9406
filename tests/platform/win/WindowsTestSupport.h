#pragma once
// A fixture for window-system tests: a clean window system on a test clock, a class whose
// procedure records every message before the default processing, and a message pump.

#include "platform/win/Cursors.h"
#include "platform/win/Focus.h"
#include "platform/win/Hooks.h"
#include "platform/win/Input.h"
#include "platform/win/Paint.h"
#include "platform/win/ScrollInfo.h"
#include "platform/win/Timers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

struct TLogged {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class WindowsTest : public ::testing::Test {
public:
    // Answers a message instead of the default processing when it returns true.
    using THandler = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)>;

    static inline std::vector<TLogged> Log;
    static inline THandler Handler;

    static LRESULT CALLBACK_Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        Log.push_back({h, m, w, l});
        LRESULT result = 0;
        if (Handler && Handler(h, m, w, l, result)) return result;
        return DefWindowProc(h, m, w, l);
    }

protected:
    void SetUp() override {
        ResetWindowSystem();
        UseTestClock(100000);
        Log.clear();
        Handler = nullptr;
        Register(u"TestWindow", 0, nullptr);
        Register(u"TestDblClk", CS_DBLCLKS, nullptr);
    }
    void TearDown() override {
        // The handlers refer to the test's locals, which are gone by now.
        Handler = nullptr;
        ResetWindowSystem();
        UseSystemClock();
        for (auto& name : classes_) UnregisterClass(name.c_str(), nullptr);
        Handler = nullptr;
        Log.clear();
    }

    void Register(const String& name, UINT style, HBRUSH background, HCURSOR cursor = LoadCursor(nullptr, IDC_ARROW)) {
        WNDCLASSEX wc;
        wc.style = style;
        wc.lpfnWndProc = CALLBACK_Proc;
        wc.lpszClassName = name.c_str();
        wc.hbrBackground = background;
        wc.hCursor = cursor;
        ASSERT_NE(RegisterClassEx(&wc), 0) << "class registration";
        classes_.push_back(name);
    }

    HWND Top(int x, int y, int w, int h, DWORD style = WS_POPUP | WS_VISIBLE, DWORD exStyle = 0,
             const Char* cls = u"TestWindow") {
        return CreateWindowEx(exStyle, cls, u"top", style, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
    }
    HWND Child(HWND parent, int x, int y, int w, int h, DWORD style = WS_CHILD | WS_VISIBLE, DWORD exStyle = 0,
               const Char* cls = u"TestWindow") {
        return CreateWindowEx(exStyle, cls, u"child", style, x, y, w, h, parent, nullptr, nullptr, nullptr);
    }

    // Retrieves and dispatches until the queue (posted, paint, due timers) is empty.
    static int Pump() {
        MSG msg;
        int count = 0;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE) && count < 10000) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
            ++count;
        }
        return count;
    }

    // The messages of the log (for one window when given), in order.
    static std::vector<UINT> Messages(HWND only = nullptr) {
        std::vector<UINT> out;
        for (auto& m : Log)
            if (!only || m.hwnd == only) out.push_back(m.message);
        return out;
    }
    static std::vector<UINT> Only(const std::vector<UINT>& wanted, HWND only = nullptr) {
        std::vector<UINT> out;
        for (auto m : Messages(only))
            if (std::find(wanted.begin(), wanted.end(), m) != wanted.end()) out.push_back(m);
        return out;
    }

private:
    std::vector<String> classes_;
};
