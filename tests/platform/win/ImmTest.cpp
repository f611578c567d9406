// Composed text from an input method: the composition messages in order with the text they
// report, its way into plain edits through the default handling, and windows without an open
// context taking it as characters.

#include "EditTestSupport.h"
#include "WindowsTestSupport.h"
#include "platform/win/Imm.h"

namespace {

using ImeMessages = WindowsTest;

// What a window saw of a composition message, and the result its context reported then.
struct TSeen {
    UINT message;
    WPARAM wParam;
    String result;
};

TEST_F(ImeMessages, ComposedTextArrivesAsCompositionThenCharactersInTheOrderOfTheOtherKeys) {
    HWND top = Top(0, 0, 100, 100);
    SetFocus(top);
    std::vector<TSeen> seen;
    Handler = [&](HWND h, UINT m, WPARAM w, LPARAM, LRESULT&) {
        if (h != top) return false;
        if (m != WM_IME_STARTCOMPOSITION && m != WM_IME_COMPOSITION && m != WM_IME_ENDCOMPOSITION &&
            m != WM_IME_CHAR && m != WM_CHAR)
            return false;
        String result;
        if (m == WM_IME_COMPOSITION) {
            HIMC himc = ImmGetContext(h);
            LONG bytes = ImmGetCompositionString(himc, GCS_RESULTSTR, nullptr, 0);
            result.resize(static_cast<std::size_t>(bytes) / sizeof(Char));
            ImmGetCompositionString(himc, GCS_RESULTSTR, result.data(), static_cast<DWORD>(bytes));
            ImmReleaseContext(h, himc);
        }
        seen.push_back({m, w, result});
        return false;
    };
    // Two compositions queued around a typed key before any is handled: each reports its own text.
    InjectImeResult(u"\u00E9");
    InjectKeyStroke('A');
    InjectImeResult(u"\u65E5\u672C");
    Pump();
    std::vector<std::tuple<UINT, WPARAM, String>> got;
    for (auto& s : seen) got.emplace_back(s.message, s.wParam, s.result);
    std::vector<std::tuple<UINT, WPARAM, String>> want{
        {WM_IME_STARTCOMPOSITION, 0, u""},
        {WM_IME_COMPOSITION, 0x00E9, u"\u00E9"},
        {WM_IME_CHAR, 0x00E9, u""},
        {WM_CHAR, 0x00E9, u""},
        {WM_IME_ENDCOMPOSITION, 0, u""},
        {WM_CHAR, 'a', u""},
        {WM_IME_STARTCOMPOSITION, 0, u""},
        {WM_IME_COMPOSITION, 0x672C, u"\u65E5\u672C"},
        {WM_IME_CHAR, 0x65E5, u""},
        {WM_CHAR, 0x65E5, u""},
        {WM_IME_CHAR, 0x672C, u""},
        {WM_CHAR, 0x672C, u""},
        {WM_IME_ENDCOMPOSITION, 0, u""},
    };
    EXPECT_EQ(got, want);
    // Once delivered, the context has no result left.
    HIMC himc = ImmGetContext(top);
    EXPECT_EQ(ImmGetCompositionString(himc, GCS_RESULTSTR, nullptr, 0), 0);
}

TEST_F(ImeMessages, ACompositionForAWindowDestroyedBeforeItsTurnIsNotReportedToTheNext) {
    HWND gone = Top(0, 0, 100, 100);
    HWND next = Top(0, 0, 100, 100);
    SetFocus(gone);
    InjectImeResult(u"old");
    DestroyWindow(gone);
    SetFocus(next);
    String reported;
    Handler = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT&) {
        if (h != next || m != WM_IME_COMPOSITION) return false;
        HIMC himc = ImmGetContext(h);
        Char buffer[16] = {};
        LONG bytes = ImmGetCompositionString(himc, GCS_RESULTSTR, buffer, sizeof buffer);
        reported.assign(buffer, static_cast<std::size_t>(bytes) / sizeof(Char));
        return false;
    };
    InjectImeResult(u"new");
    Pump();
    EXPECT_EQ(reported, u"new");
}

TEST_F(ImeMessages, WindowsWithoutAnOpenContextTakeTheTextAsCharacters) {
    struct TCase {
        const char* name;
        std::function<void(HWND)> prepare;
    };
    const std::vector<TCase> cases{
        {"closed context", [](HWND h) { ImmSetOpenStatus(ImmGetContext(h), FALSE); }},
        {"no context", [](HWND h) { ImmAssociateContext(h, nullptr); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HWND top = Top(0, 0, 100, 100);
        SetFocus(top);
        c.prepare(top);
        Log.clear();
        InjectImeResult(u"\u00E9x");
        Pump();
        EXPECT_EQ(Only({WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION, WM_IME_ENDCOMPOSITION, WM_CHAR}, top),
                  (std::vector<UINT>{WM_CHAR, WM_CHAR}));
        DestroyWindow(top);
    }
}

TEST_F(ImeMessages, ContextsFollowTheirWindowsAndTheirOpenStatus) {
    HWND a = Top(0, 0, 100, 100);
    HWND b = Top(0, 0, 100, 100);
    HIMC shared = ImmGetContext(a);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(ImmGetContext(b), shared);  // one context for the thread's windows
    EXPECT_TRUE(ImmGetOpenStatus(shared));
    HIMC own = ImmCreateContext();
    EXPECT_EQ(ImmAssociateContext(b, own), shared);
    EXPECT_EQ(ImmGetContext(b), own);
    EXPECT_TRUE(ImmSetOpenStatus(own, FALSE));
    EXPECT_FALSE(ImmGetOpenStatus(own));
    EXPECT_TRUE(ImmGetOpenStatus(shared));
    EXPECT_FALSE(ImmDestroyContext(shared));  // the thread's own stays
    EXPECT_TRUE(ImmDestroyContext(own));
    EXPECT_EQ(ImmGetContext(b), nullptr);
    EXPECT_EQ(ImmGetContext(nullptr), nullptr);
    EXPECT_EQ(ImmGetCompositionString(nullptr, GCS_RESULTSTR, nullptr, 0), IMM_ERROR_GENERAL);
}

TEST_F(ImeMessages, AShortBufferGetsWholeCharactersOnly) {
    HWND top = Top(0, 0, 100, 100);
    SetFocus(top);
    std::vector<LONG> lengths;
    Char buffer[8] = {};
    Handler = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT& r) {
        if (h != top || m != WM_IME_COMPOSITION) return false;
        HIMC himc = ImmGetContext(h);
        lengths.push_back(ImmGetCompositionString(himc, GCS_RESULTSTR, nullptr, 0));
        lengths.push_back(ImmGetCompositionString(himc, GCS_RESULTSTR, buffer, 3));
        lengths.push_back(ImmGetCompositionString(himc, GCS_COMPSTR, buffer + 4, sizeof(Char)));
        r = 0;
        return true;
    };
    InjectImeResult(u"\u00E9\u00E8");
    Pump();
    EXPECT_EQ(lengths, (std::vector<LONG>{4, 2, 0}));
    EXPECT_EQ(buffer[0], u'\u00E9');
    EXPECT_EQ(buffer[1], u'\0');
}

// The display opens its input method only when first asked (or at the first key): ImmIsIME
// runs its opener once and keeps the answer, and a reset forgets the opener.
TEST_F(ImeMessages, TheInputMethodIsOpenedWhenFirstAskedForAndOnlyOnce) {
    struct TCase {
        const char* name;
        bool opens;
    };
    for (const TCase& c : {TCase{"an input method to be had", true}, TCase{"none to be had", false}}) {
        SCOPED_TRACE(c.name);
        ResetWindowSystem();
        int runs = 0;
        SetImeOpener([&] {
            ++runs;
            return c.opens;
        });
        EXPECT_EQ(runs, 0) << "nothing is opened before it is asked for";
        EXPECT_EQ(ImmIsIME(nullptr), c.opens ? TRUE : FALSE);
        EXPECT_EQ(ImmIsIME(nullptr), c.opens ? TRUE : FALSE);
        EXPECT_EQ(runs, 1);
    }
    // The opener may announce its answer itself (the display does), and a reset forgets it.
    ResetWindowSystem();
    SetImeOpener([] {
        SetImeAvailable(true);
        return true;
    });
    EXPECT_TRUE(ImmIsIME(nullptr));
    ResetWindowSystem();
    int runs = 0;
    SetImeOpener([&] { return ++runs > 0; });
    ResetWindowSystem();
    EXPECT_FALSE(ImmIsIME(nullptr));
    EXPECT_EQ(runs, 0);
}

using ImeEdit = EditTest;

TEST_F(ImeEdit, ComposedTextIsTypedIntoTheEditAtTheCaret) {
    HWND edit = MakeEdit(0, u"ab");
    SendMessage(edit, EM_SETSEL, 1, 1);
    InjectImeResult(u"\u00F1\u00E9");
    Pump();
    EXPECT_EQ(Text(), u"a\u00F1\u00E9b");
}

}  // namespace
