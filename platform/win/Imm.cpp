/*
 * Keeps input-method contexts in one process-wide state behind a mutex and carries composed text
 * to windows. InjectImeResult queues a text in the target's context and posts the composition
 * messages; ImmGetCompositionString reads the front of that queue while the message is handled,
 * and ImeDispatched removes the entry afterwards. A window whose context is missing or closed gets
 * plain characters instead. Functions ending in Locked, and Context, expect the caller to hold the
 * lock, which cannot be taken twice by one thread.
 */
#include "platform/win/Imm.h"

#include "platform/win/WindowsInternal.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

using namespace WinInternal;

namespace {

struct TImeContext {
    bool open = true;
    // Composed texts posted to windows of this context and not yet dispatched, oldest first,
    // with their windows: the front is the one WM_IME_COMPOSITION reports while it is handled.
    std::deque<std::pair<HWND, String>> results;
    String composing;
};

struct TImeState {
    std::mutex lock;
    std::map<std::uintptr_t, TImeContext> contexts;  // by handle value
    std::map<Cardinal, std::uintptr_t> threadContexts;
    // An entry of 0 differs from no entry: without one the window uses its thread's context.
    std::map<HWND, std::uintptr_t> windowContexts;   // 0: the window has none
    // Starts at 1 because 0 stands for no context and becomes the null handle.
    std::uintptr_t next = 1;
    bool available = false;
    // Emptied when it is taken to be run, so it runs at most once for each time it is set.
    std::function<bool()> opener;  // run by the first ImmIsIME that finds none available
};

TImeState& State() {
    static auto& state = *new TImeState;  // never destroyed: exit handlers may still use it
    return state;
}

// A handle is just the context's number in pointer form and must never be dereferenced. A stale
// one simply fails the lookup in Context.
HIMC Handle(std::uintptr_t id) { return reinterpret_cast<HIMC>(id); }
std::uintptr_t Id(HIMC himc) { return reinterpret_cast<std::uintptr_t>(himc); }

std::uintptr_t NewContextLocked(TImeState& s) {
    std::uintptr_t id = s.next++;
    // Indexing alone creates the entry, open and with nothing queued.
    s.contexts[id];
    return id;
}

// The context of a window (its own, else its thread's, made on first use); 0 for none.
std::uintptr_t ContextOfLocked(TImeState& s, const PWindow& w) {
    if (auto own = s.windowContexts.find(w->handle); own != s.windowContexts.end()) return own->second;
    // Indexing adds a 0 for a thread seen for the first time. The reference stays good while
    // NewContextLocked works, since that changes another map.
    auto& id = s.threadContexts[w->thread];
    if (!id) id = NewContextLocked(s);
    return id;
}

// The pointer is good only while the lock is held, as ImmDestroyContext may erase the context on
// another thread.
TImeContext* Context(TImeState& s, HIMC himc) {
    auto it = s.contexts.find(Id(himc));
    return it == s.contexts.end() ? nullptr : &it->second;
}

// Posts one message per UTF-16 unit, so a character outside the basic plane arrives as two. The 1
// is the repeat count.
void PostChars(HWND target, const String& text) {
    for (Char c : text) PostMessage(target, WM_CHAR, c, 1);
}

}  // namespace

HIMC ImmGetContext(HWND hwnd) {
    auto w = Peek(hwnd);
    if (!w) return nullptr;
    auto& s = State();
    std::lock_guard guard(s.lock);
    return Handle(ContextOfLocked(s, w));
}

// Nothing is counted when a context is fetched, so there is nothing to give back; only the
// arguments are checked.
BOOL ImmReleaseContext(HWND hwnd, HIMC himc) { return Peek(hwnd) && himc ? TRUE : FALSE; }

HIMC ImmAssociateContext(HWND hwnd, HIMC himc) {
    auto w = Peek(hwnd);
    if (!w) return nullptr;
    auto& s = State();
    std::lock_guard guard(s.lock);
    std::uintptr_t before = ContextOfLocked(s, w);
    // An unknown handle leaves the window's setting alone. Null passes this test and is stored as
    // 0, which switches input methods off for the window.
    if (himc && !Context(s, himc)) return Handle(before);
    s.windowContexts[hwnd] = Id(himc);
    return Handle(before);
}

BOOL ImmAssociateContextEx(HWND hwnd, HIMC himc, DWORD flags) {
    auto w = Peek(hwnd);
    if (!w) return FALSE;
    auto& s = State();
    std::lock_guard guard(s.lock);
    // Tested first, so himc is ignored here. Erasing the entry is what sends the window back to
    // its thread's context; storing 0 would leave it with none.
    if (flags & IACE_DEFAULT) {
        s.windowContexts.erase(hwnd);
        return TRUE;
    }
    if (himc && !Context(s, himc)) return FALSE;
    s.windowContexts[hwnd] = Id(himc);
    return TRUE;
}

HIMC ImmCreateContext() {
    auto& s = State();
    std::lock_guard guard(s.lock);
    return Handle(NewContextLocked(s));
}

BOOL ImmDestroyContext(HIMC himc) {
    auto& s = State();
    std::lock_guard guard(s.lock);
    if (!Context(s, himc)) return FALSE;
    // A thread's own context lasts as long as the thread's windows.
    for (auto& [thread, id] : s.threadContexts)
        if (id == Id(himc)) return FALSE;
    s.contexts.erase(Id(himc));
    // Windows that were given this context end up with none rather than with their thread's,
    // because their entries stay and become 0.
    for (auto& [hwnd, id] : s.windowContexts)
        if (id == Id(himc)) id = 0;
    return TRUE;
}

BOOL ImmGetOpenStatus(HIMC himc) {
    auto& s = State();
    std::lock_guard guard(s.lock);
    auto* c = Context(s, himc);
    return c && c->open ? TRUE : FALSE;
}

BOOL ImmSetOpenStatus(HIMC himc, BOOL open) {
    auto& s = State();
    std::lock_guard guard(s.lock);
    auto* c = Context(s, himc);
    if (!c) return FALSE;
    c->open = open != FALSE;
    return TRUE;
}

LONG ImmGetCompositionString(HIMC himc, DWORD index, void* buffer, DWORD bufferLength) {
    auto& s = State();
    std::lock_guard guard(s.lock);
    auto* c = Context(s, himc);
    if (!c) return IMM_ERROR_GENERAL;
    String text;
    switch (index) {
    case GCS_RESULTSTR:
    case GCS_RESULTREADSTR:
        if (!c->results.empty()) text = c->results.front().second;
        break;
    case GCS_COMPSTR:
    case GCS_COMPREADSTR: text = c->composing; break;
    // Counted in characters, unlike the strings, whose sizes are in bytes.
    case GCS_CURSORPOS: return static_cast<LONG>(c->composing.size());
    default: return IMM_ERROR_NODATA;
    }
    auto bytes = static_cast<DWORD>(text.size() * sizeof(Char));
    if (!buffer || bufferLength == 0) return static_cast<LONG>(bytes);
    // Whole characters only: a buffer with room for part of one gets none of it.
    DWORD fits = std::min(bytes, bufferLength - bufferLength % static_cast<DWORD>(sizeof(Char)));
    std::memcpy(buffer, text.data(), fits);
    return static_cast<LONG>(fits);
}

BOOL ImmIsIME(void*) {
    auto& s = State();
    std::function<bool()> opener;
    {
        std::lock_guard guard(s.lock);
        if (s.available || !s.opener) return s.available ? TRUE : FALSE;
        // Taken out under the lock, so two threads cannot both run it; one that asks meanwhile is
        // answered FALSE.
        opener = std::move(s.opener);
        // A moved-from std::function may still hold something, so it is cleared explicitly.
        s.opener = nullptr;
    }
    // Outside the lock: the opener tells its answer through SetImeAvailable too.
    const bool available = opener();
    std::lock_guard guard(s.lock);
    // Combined with the old value, so a true that SetImeAvailable stored while the opener ran is
    // not lost.
    s.available = s.available || available;
    return s.available ? TRUE : FALSE;
}

void SetImeAvailable(bool available) {
    auto& s = State();
    std::lock_guard guard(s.lock);
    s.available = available;
}

void SetImeOpener(std::function<bool()> opener) {
    auto& s = State();
    std::lock_guard guard(s.lock);
    s.opener = std::move(opener);
}

void InjectImeResult(const String& text) {
    if (text.empty()) return;
    auto& focus = FocusState();
    auto target = Peek(focus.focus);
    if (!target) target = Peek(focus.active);
    if (!target) return;
    {
        auto& s = State();
        std::lock_guard guard(s.lock);
        std::uintptr_t id = ContextOfLocked(s, target);
        auto* c = id ? Context(s, Handle(id)) : nullptr;
        if (c && c->open) {
            // Queued before the messages are posted, so the text is there whenever the window
            // comes to handle WM_IME_COMPOSITION.
            c->results.emplace_back(target->handle, text);
        } else {
            c = nullptr;
        }
        if (!c) {
            // No input method composes for this window: the text comes as typed characters.
            PostChars(target->handle, text);
            return;
        }
    }
    HWND h = target->handle;
    PostMessage(h, WM_IME_STARTCOMPOSITION, 0, 0);
    // The wParam carries only the last unit of the text; the whole of it has to be read from the
    // context. The early return for empty text keeps back() valid.
    PostMessage(h, WM_IME_COMPOSITION, text.back(), static_cast<LPARAM>(GCS_RESULTSTR | GCS_RESULTREADSTR));
    PostMessage(h, WM_IME_ENDCOMPOSITION, 0, 0);
}

void ImeDispatched(const MSG& msg) {
    if (msg.message != WM_IME_COMPOSITION || !(msg.lParam & static_cast<LPARAM>(GCS_RESULTSTR))) return;
    auto w = Peek(msg.hwnd);
    if (!w) return;
    auto& s = State();
    std::lock_guard guard(s.lock);
    std::uintptr_t id = ContextOfLocked(s, w);
    auto* c = id ? Context(s, Handle(id)) : nullptr;
    if (!c) return;
    // The windows of a thread share one queue by default, so this looks for the oldest entry of
    // this very window rather than taking the front.
    auto it = std::find_if(c->results.begin(), c->results.end(), [&](const auto& r) { return r.first == msg.hwnd; });
    if (it != c->results.end()) c->results.erase(it);
}

// Turns a finished composition into characters. Each one is sent to the window's procedure as
// WM_IME_CHAR, and if the window leaves that to the default handling it comes back here and goes
// out as WM_CHAR.
LRESULT DefaultImeMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto w = Peek(hwnd);
    if (!w) return 0;
    if (message == WM_IME_CHAR) return CallProc(w, WM_CHAR, wParam, lParam);
    if (message != WM_IME_COMPOSITION || !(lParam & static_cast<LPARAM>(GCS_RESULTSTR))) return 0;
    HIMC himc = ImmGetContext(hwnd);
    // Asks for the size first and fetches the text below. A window without a context gets a
    // negative error here and so ends at the next test.
    LONG bytes = ImmGetCompositionString(himc, GCS_RESULTSTR, nullptr, 0);
    if (bytes <= 0) return 0;
    // The size is in bytes: 6 of them make 3 characters. The text is copied out before the window
    // is called, so its handlers run without the lock and may use the Imm functions themselves.
    String text(static_cast<std::size_t>(bytes) / sizeof(Char), u'\0');
    ImmGetCompositionString(himc, GCS_RESULTSTR, text.data(), static_cast<DWORD>(bytes));
    ImmReleaseContext(hwnd, himc);
    for (Char c : text) {
        if (!Peek(hwnd)) break;  // a character may close the window
        CallProc(w, WM_IME_CHAR, c, 1);
    }
    return 0;
}

void ImeWindowGone(HWND hwnd) {
    auto& s = State();
    std::lock_guard guard(s.lock);
    s.windowContexts.erase(hwnd);
    // Its compositions still queued go with its messages.
    for (auto& [id, c] : s.contexts)
        std::erase_if(c.results, [hwnd](const auto& r) { return r.first == hwnd; });
}

// Clears the state in place, since the object itself lives until the process ends. Numbering
// starts again at 1, so handles from before must not be used afterwards: they could name new
// contexts.
void ResetIme() {
    auto& s = State();
    std::lock_guard guard(s.lock);
    s.contexts.clear();
    s.threadContexts.clear();
    s.windowContexts.clear();
    s.next = 1;
    s.available = false;
    s.opener = nullptr;
}
