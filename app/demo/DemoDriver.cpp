#include "app/demo/DemoDriver.h"

#include "platform/rtl/CodePage.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/win/Focus.h"
#include "platform/win/Gdi.h"
#include "platform/win/SysColors.h"
#include "platform/win/Input.h"
#include "platform/win/Menus.h"
#include "platform/win/Png.h"
#include "platform/win/Timers.h"
#include "platform/win/WindowCapture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include <unistd.h>

namespace {

TDemoDriver* running = nullptr;

void OnDemoTimer(HWND, UINT, UINT_PTR, DWORD) {
    if (running) running->Tick();
}

// The step's window gets this long to paint and settle before a step acts on it.
constexpr auto kSettle = std::chrono::milliseconds(250);

// The key and shift state that types a character on a US keyboard (the platform's key map);
// 0 for a character no key gives.
struct TKeyOf {
    WORD key = 0;
    bool shift = false;
};

TKeyOf KeyOf(char c) {
    if (c >= 'a' && c <= 'z') return {static_cast<WORD>(c - 'a' + 'A'), false};
    if (c >= 'A' && c <= 'Z') return {static_cast<WORD>(c), true};
    if (c >= '0' && c <= '9') return {static_cast<WORD>(c), false};
    switch (c) {
    case ' ': return {VK_SPACE, false};
    case '-': return {VK_OEM_MINUS, false};
    case '_': return {VK_OEM_MINUS, true};
    case '.': return {VK_OEM_PERIOD, false};
    case ',': return {VK_OEM_COMMA, false};
    case '/': return {VK_OEM_2, false};
    case ':': return {VK_OEM_1, true};
    case ';': return {VK_OEM_1, false};
    case '=': return {VK_OEM_PLUS, false};
    case '+': return {VK_OEM_PLUS, true};
    case '@': return {static_cast<WORD>('2'), true};
    default: return {};
    }
}

}  // namespace

TDemoDriver::TDemoDriver(std::string folder, std::chrono::seconds limit)
    : folder_(std::move(folder)), deadline_(std::chrono::steady_clock::now() + limit) {
    std::ofstream(folder_ + "/demo.log", std::ios::trunc);
}

TDemoDriver::~TDemoDriver() { Uninstall(); }

void TDemoDriver::Note(const std::string& line) {
    std::cout << "demo: " << line << std::endl;
    std::ofstream(folder_ + "/demo.log", std::ios::app) << line << '\n';
}

void TDemoDriver::Install() {
    running = this;
    // The timer cannot end a run whose loop is stuck in a call that never returns; this does,
    // a little after the run's own limit.
    watchdog_ = std::thread([this] {
        std::unique_lock<std::mutex> lock(watchMutex_);
        if (watchStop_.wait_until(lock, deadline_ + std::chrono::seconds(15), [this] { return watchDone_; })) return;
        std::cerr << "demo: FAILED: the application stopped responding (last step: " << lastStep_ << ")" << std::endl;
        std::_Exit(3);
    });
    stepSince_ = std::chrono::steady_clock::now();
    previousBoxAnswer_ = SetMessageBoxAnswer([this](const TMessageBoxRequest& r) { return AnswerBox(r); });
    timer_ = SetTimer(nullptr, 0, 50, OnDemoTimer);
}

void TDemoDriver::Uninstall() {
    if (running != this) return;
    {
        std::lock_guard<std::mutex> lock(watchMutex_);
        watchDone_ = true;
    }
    watchStop_.notify_all();
    watchdog_.join();
    if (timer_) KillTimer(nullptr, timer_);
    timer_ = 0;
    SetMessageBoxAnswer(previousBoxAnswer_);
    SetSaveDialogAnswer(nullptr);
    running = nullptr;
}

int TDemoDriver::Result() const {
    if (!finished_) {
        std::cerr << "demo: the application ended before the run was done (at step "
                  << (next_ < steps_.size() ? steps_[next_].what : std::string("?")) << ")\n";
        return 1;
    }
    for (const std::string& e : errors_) std::cerr << "demo: error box: " << e << '\n';
    return errors_.empty() ? 0 : 1;
}

void TDemoDriver::Fail(const std::string& why) {
    std::ofstream(folder_ + "/demo.log", std::ios::app) << "FAILED: " << why << '\n';
    std::cerr << "demo: FAILED: " << why << std::endl;
    // Nothing of the application can be trusted to unwind from here (a modal loop may be
    // waiting for the input that did not come): the script stops the listener and the X server.
    std::_Exit(2);
}

int TDemoDriver::AnswerBox(const TMessageBoxRequest& r) {
    const std::string text = StringToUtf8(r.Text);
    Note("  message box: \"" + text + "\"");
    boxes_.push_back(text);
    if (r.Kind == mtError) errors_.push_back(text);
    // The button a user who reads it presses: the default one.
    if (r.DefaultButton) return r.DefaultButton;
    return r.Buttons.empty() ? IDOK : r.Buttons.front();
}

void TDemoDriver::Tick() {
    if (busy_ || finished_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now > deadline_)
        Fail("out of time waiting for: " + (next_ < steps_.size() ? steps_[next_].what : std::string("the end")));
    // An error box means the road is broken: going on would only wait for what cannot come.
    if (!errors_.empty()) Fail("error box during \"" + lastStep_ + "\": " + errors_.front());
    if (now - stepSince_ < kSettle) return;
    if (next_ >= steps_.size()) return;
    TDemoStep& step = steps_[next_];
    busy_ = true;
    bool ready = !step.ready || step.ready();
    if (ready) {
        Note(step.what);
        {
            std::lock_guard<std::mutex> lock(watchMutex_);
            lastStep_ = step.what;
        }
        ++next_;
        if (step.act) step.act();
        stepSince_ = std::chrono::steady_clock::now();
        if (next_ == steps_.size()) finished_ = true;
    }
    busy_ = false;
}

// ---- What the steps see and do

TCustomForm* TDemoDriver::MainForm() { return Application->MainForm(); }

TCustomForm* TDemoDriver::VisibleFormOf(const char16_t* className) {
    for (Integer i = 0; i < Screen->FormCount(); ++i) {
        TCustomForm* form = Screen->Forms(i);
        if (form->ClassName() == className && form->Visible()) return form;
    }
    return nullptr;
}

TCustomForm* TDemoDriver::ActiveFormOf(const char16_t* className) {
    TCustomForm* form = VisibleFormOf(className);
    return form && form->Active() ? form : nullptr;
}

TControl* TDemoDriver::ControlOf(TComponent* form, const char16_t* name) {
    auto* control = form ? dynamic_cast<TControl*>(form->FindComponent(name)) : nullptr;
    if (!control)
        Fail("no control " + StringToUtf8(name) + (form ? " on the form " + StringToUtf8(form->ClassName()) : " without a form"));
    return control;
}

void TDemoDriver::Click(TControl* control, bool right) {
    const TPoint at = control->ClientToScreen(TPoint{control->Width() / 2, control->Height() / 2});
    const WORD button = right ? VK_RBUTTON : VK_LBUTTON;
    InjectMouseMove(at);
    InjectMouseButton(button, true, at);
    InjectMouseButton(button, false, at);
}

void TDemoDriver::Type(const std::string& text) {
    for (char c : text) {
        const TKeyOf k = KeyOf(c);
        if (!k.key) Fail(std::string("no key types '") + c + "'");
        if (k.shift) InjectKey(VK_SHIFT, true);
        InjectKeyStroke(k.key);
        if (k.shift) InjectKey(VK_SHIFT, false);
    }
}

void TDemoDriver::ClearAndType(TControl* control, const std::string& text) {
    Click(control);
    // Keys go to the window that has the focus when they are injected: the click must have
    // moved it first.
    Application->ProcessMessages();
    // Home, Shift+End and Delete empty it whatever it held.
    InjectKeyStroke(VK_HOME);
    InjectKey(VK_SHIFT, true);
    InjectKeyStroke(VK_END);
    InjectKey(VK_SHIFT, false);
    InjectKeyStroke(VK_DELETE);
    Type(text);
}

void TDemoDriver::Screenshot(const std::string& name) {
    // What the screen shows: every visible top-level window (a dialog over its owner, a list
    // dropped from a combo box, a menu) where it stands, the topmost last, cut to their extent.
    std::vector<HWND> windows;
    EnumWindows(
        [](HWND hwnd, LPARAM list) {
            if (IsWindowVisible(hwnd)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    if (windows.empty()) Fail("no window to capture for " + name);
    TRect extent;
    GetWindowRect(windows.front(), &extent);
    for (HWND hwnd : windows) {
        TRect r;
        GetWindowRect(hwnd, &r);
        extent = TRect{std::min(extent.Left, r.Left), std::min(extent.Top, r.Top), std::max(extent.Right, r.Right),
                       std::max(extent.Bottom, r.Bottom)};
    }
    HBITMAP screen = CreateBitmap(extent.Width(), extent.Height(), 1, 32, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, screen);
    const TRect all{0, 0, extent.Width(), extent.Height()};
    HBRUSH desktop = CreateSolidBrush(GetSysColor(COLOR_BACKGROUND));
    FillRect(dc, &all, desktop);
    DeleteObject(desktop);
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        TRect r;
        GetWindowRect(*it, &r);
        HBITMAP shot = CaptureWindow(*it);
        HDC source = CreateCompatibleDC(nullptr);
        HGDIOBJ previous = SelectObject(source, shot);
        BitBlt(dc, r.Left - extent.Left, r.Top - extent.Top, r.Width(), r.Height(), source, 0, 0, SRCCOPY);
        SelectObject(source, previous);
        DeleteDC(source);
        DeleteObject(shot);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    try {
        SavePngToFile(screen, folder_ + "/" + name);
    } catch (const Exception& e) {
        DeleteObject(screen);
        Fail("cannot write " + name + ": " + StringToUtf8(e.Message()));
    }
    DeleteObject(screen);
    Note("  screenshot " + name);
}

void TDemoDriver::WriteText(const std::string& name, const String& text) {
    std::ofstream out(folder_ + "/" + name, std::ios::binary | std::ios::trunc);
    out << StringToUtf8(text);
    if (!out) Fail("cannot write " + name);
    Note("  wrote " + name);
}
