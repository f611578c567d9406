/*
 * Runs an edit control in a real parent window and feeds it input through the message queue. SetUp
 * builds the window system, parent and font; a test then calls MakeEdit, which stores the window
 * in edit_, and Play, which posts or injects input to whichever window has the focus and pumps the
 * queue after each step. What the edit reports comes back through the parent's window procedure
 * and the beep handler into static members, while Text and Selection ask the control itself.
 * MakeEdit has to come before those two.
 */
#pragma once
// A fixture for edit-control tests: a parent window that counts the notifications its edit
// sends, a monospaced font so that columns are predictable, beeps counted, and a small
// notation for key sequences: plain characters are typed, <Key> presses a key, with S- and
// C- for Shift and Ctrl (<S-Home>, <C-z>, <C-S-Right>), and <lt> types '<'.

#include "platform/win/Caret.h"
#include "platform/win/Clipboard.h"
#include "platform/win/Edit.h"
#include "platform/win/Focus.h"
#include "platform/win/Font.h"
#include "platform/win/GlobalMemory.h"
#include "platform/win/Input.h"
#include "platform/win/Paint.h"
#include "platform/win/ScrollInfo.h"
#include "platform/win/SysColors.h"
#include "platform/win/Text.h"
#include "platform/win/Timers.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

// Codes and Beeps are static because the callbacks that fill them are plain function pointers,
// with no fixture to point to. SetUp clears both so that one test does not see what another left.
class EditTest : public ::testing::Test {
public:
    static inline std::vector<WORD> Codes;  // EN_* in the order they came
    static inline int Beeps = 0;

    // An edit notifies with WM_COMMAND, its id in the low word of wParam and the EN_* code in the
    // high word. The id test keeps other commands out of Codes, and the message still goes on to
    // DefWindowProc.
    static LRESULT ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
        if (m == WM_COMMAND && LOWORD(w) == EditId) Codes.push_back(HIWORD(w));
        return DefWindowProc(h, m, w, l);
    }
    static void CountBeep(UINT) { ++Beeps; }

    // Handed over in the menu argument when MakeEdit creates the child, which is how it returns in
    // WM_COMMAND.
    static constexpr int EditId = 7;

protected:
    void SetUp() override {
        ResetWindowSystem();
        UseTestClock(100000);
        Codes.clear();
        Beeps = 0;
        // Kept so that TearDown can put the earlier handler back.
        previousBeep_ = SetBeepHandler(CountBeep);
        WNDCLASSEX wc;
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = u"EditTestParent";
        wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        RegisterClassEx(&wc);
        parent_ = CreateWindowEx(0, u"EditTestParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 320, 240, nullptr, nullptr,
                                 nullptr, nullptr);
        LOGFONT lf;
        // A negative height asks for a character height of 12 without the internal leading; a
        // positive one would mean the whole cell.
        lf.lfHeight = -12;
        std::u16string face = u"Liberation Mono";
        std::copy(face.begin(), face.end(), lf.lfFaceName);
        font_ = CreateFontIndirect(&lf);
    }
    void TearDown() override {
        // The reset comes before the class and the font are released: Win32 refuses to unregister
        // a class that still has windows, and the edit was given the font by WM_SETFONT without
        // owning it.
        ResetWindowSystem();
        UnregisterClass(u"EditTestParent", nullptr);
        DeleteObject(font_);
        SetBeepHandler(previousBeep_);
        UseSystemClock();
    }

    // An edit in the parent, with the monospaced font, focused, its creation's
    // notifications forgotten.
    HWND MakeEdit(DWORD style, const Char* text = u"", int width = 200, int height = 24, bool focus = true) {
        // A second call replaces edit_, so Text and Selection then refer to the newer control.
        edit_ = CreateWindowEx(0, u"edit", text, WS_CHILD | WS_VISIBLE | style, 10, 10, width, height, parent_,
                               reinterpret_cast<HMENU>(NativeUInt(EditId)), nullptr, nullptr);
        SendMessage(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
        // Play sends to the focused window, so an edit made with focus false gets no keys until
        // the test focuses it.
        if (focus) SetFocus(edit_);
        // Pumping comes before the clear, so that notifications caused by messages still in the
        // queue are dropped too.
        Pump();
        Codes.clear();
        return edit_;
    }

    // One letter is enough to give the column width, since font_ is monospaced.
    int CharWidth() {
        HDC dc = CreateCompatibleDC(nullptr);
        SelectObject(dc, font_);
        TSize size;
        GetTextExtentPoint32(dc, u"x", 1, &size);
        DeleteDC(dc);
        return size.cx;
    }

    // Dispatches until the queue is empty and returns how many messages went out. The limit of
    // 10000 ends the loop if handling a message keeps posting another.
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

    // Plays a key sequence into the focused window, calling afterStep after each character
    // or key.
    void Play(const std::string& keys, const std::function<void(const std::string&)>& afterStep = nullptr) {
        static const std::map<std::string, WORD> named = {
            {"Left", VK_LEFT}, {"Right", VK_RIGHT}, {"Up", VK_UP},       {"Down", VK_DOWN},     {"Home", VK_HOME},
            {"End", VK_END},   {"PgUp", VK_PRIOR},  {"PgDn", VK_NEXT},   {"Del", VK_DELETE},    {"Ins", VK_INSERT},
            {"BS", VK_BACK},   {"Enter", VK_RETURN}, {"Tab", VK_TAB},   {"Esc", VK_ESCAPE}};
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] != '<') {
                // Typed characters arrive as WM_CHAR with no key-down before them. The Byte cast
                // keeps a char above 127 from being sign-extended into a huge wParam. The focus is
                // read again for each step, so a key that moves it redirects the rest.
                PostMessage(GetFocus(), WM_CHAR, static_cast<Byte>(keys[i]), 1);
                Pump();
                if (afterStep) afterStep(std::string(1, keys[i]));
                continue;
            }
            std::size_t close = keys.find('>', i);
            ASSERT_NE(close, std::string::npos) << keys;
            // For "<S-Home>" at i = 0, close is 7 and the token is the 6 characters "S-Home".
            // Setting i to close lets the loop's increment step past the '>'.
            std::string token = keys.substr(i + 1, close - i - 1);
            i = close;
            if (token == "lt") {
                PostMessage(GetFocus(), WM_CHAR, '<', 1);
                Pump();
                if (afterStep) afterStep(token);
                continue;
            }
            // Kept with its prefixes, because the loop below strips them and afterStep should get
            // the step as written.
            std::string step = token;
            bool shift = false, ctrl = false;
            // "C-S-Right" loses "C-", then "S-", and leaves "Right". Prefixes may come in either
            // order.
            while (token.size() > 2 && token[1] == '-') {
                if (token[0] == 'S') shift = true;
                if (token[0] == 'C') ctrl = true;
                token = token.substr(2);
            }
            WORD vk = 0;
            // Virtual-key codes of letters and digits equal their upper-case ASCII codes, so "z"
            // becomes 'Z'.
            if (token.size() == 1) vk = static_cast<WORD>(std::toupper(static_cast<unsigned char>(token[0])));
            else if (named.count(token)) vk = named.at(token);
            // A failed ASSERT leaves Play, not the calling test, which runs on with the rest of
            // the keys unplayed.
            ASSERT_NE(vk, 0) << "unknown key " << token;
            // The modifiers are held around the stroke and released in reverse order, so none
            // stays down for the next step.
            if (shift) InjectKey(VK_SHIFT, true);
            if (ctrl) InjectKey(VK_CONTROL, true);
            InjectKeyStroke(vk);
            if (ctrl) InjectKey(VK_CONTROL, false);
            if (shift) InjectKey(VK_SHIFT, false);
            Pump();
            if (afterStep) afterStep(step);
        }
    }

    String Text() {
        int n = GetWindowTextLength(edit_);
        // The extra character is room for the terminator; the resize to the copied count drops it
        // again.
        String s(static_cast<std::size_t>(n) + 1, u'\0');
        s.resize(static_cast<std::size_t>(GetWindowText(edit_, s.data(), n + 1)));
        return s;
    }

    // The active end is where the caret is drawn; the anchor is the other end.
    void Selection(int& anchor, int& caret) {
        DWORD start = 0, end = 0;
        SendMessage(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        TPoint p;
        GetCaretPos(&p);
        // EM_GETSEL orders its two ends and says nothing of direction, so the caret's position is
        // turned back into a character index, found in the low word. With 2 to 5 selected and the
        // caret at 2, caret is 2 and anchor 5; with the caret at 5 they swap. The edit must own
        // the caret for this to hold.
        auto at = static_cast<int>(LOWORD(SendMessage(edit_, EM_CHARFROMPOS, 0, MAKELPARAM(p.X, p.Y + 1))));
        caret = at == static_cast<int>(start) ? static_cast<int>(start) : static_cast<int>(end);
        anchor = caret == static_cast<int>(start) && start != end ? static_cast<int>(end) : static_cast<int>(start);
        if (start == end) anchor = caret = static_cast<int>(start);
    }

    int Count(WORD code) { return static_cast<int>(std::count(Codes.begin(), Codes.end(), code)); }

    static void PutClipboard(const String& text) {
        OpenClipboard(nullptr);
        EmptyClipboard();
        // CF_UNICODETEXT data has to end in a null character, hence one more than the text. After
        // SetClipboardData the block belongs to the clipboard, so it is not freed here.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(Char));
        auto* p = static_cast<Char*>(GlobalLock(block));
        std::copy(text.begin(), text.end(), p);
        p[text.size()] = 0;
        GlobalUnlock(block);
        SetClipboardData(CF_UNICODETEXT, block);
        CloseClipboard();
    }
    static String ClipboardText() {
        String s;
        if (!OpenClipboard(nullptr)) return s;
        if (HGLOBAL block = GetClipboardData(CF_UNICODETEXT)) {
            // The text is copied out before the clipboard closes. The handle stays the
            // clipboard's, so it is unlocked but not freed; without Unicode text the result is
            // empty.
            s = static_cast<const Char*>(GlobalLock(block));
            GlobalUnlock(block);
        }
        CloseClipboard();
        return s;
    }

    HWND parent_ = nullptr;
    HWND edit_ = nullptr;
    HFONT font_ = nullptr;

private:
    TBeepHandler previousBeep_ = nullptr;
};
