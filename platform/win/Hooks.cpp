/*
 * Keeps one process-wide chain of hooks, newest first, and runs them by kind for the calling
 * thread. CallHooks starts only the first matching hook; later ones run only if each procedure
 * passes on through CallNextHookEx, which finds its place by handle. Lookups hold the lock, but
 * procedures run after it is released, kept alive by a shared reference.
 */
#include "platform/win/WindowsInternal.h"

#include "platform/rtl/Threads.h"

#include <algorithm>
#include <mutex>

using namespace WinInternal;

namespace {

struct THook {
    HHOOK handle = nullptr;
    int kind = 0;
    HOOKPROC proc = nullptr;
    DWORD thread = 0;  // 0: every thread
    bool removed = false;
};

struct THooks {
    std::recursive_mutex lock;
    std::vector<std::shared_ptr<THook>> chain;  // newest first
    NativeUInt next = 0x30000;
};

THooks& Hooks() {
    static auto& hooks = *new THooks;  // never destroyed: exit handlers may still use it
    return hooks;
}

// The accepted kinds are all non-zero, which lets CallNextHookEx use 0 for a handle it did not
// find.
bool KnownKind(int kind) {
    switch (kind) {
    case WH_GETMESSAGE:
    case WH_CALLWNDPROC:
    case WH_CBT:
    case WH_MOUSE:
    case WH_KEYBOARD:
    case WH_CALLWNDPROCRET: return true;
    default: return false;
    }
}

bool AppliesHere(const THook& h, int kind) {
    return !h.removed && h.kind == kind && (h.thread == 0 || h.thread == GetCurrentThreadId());
}

// The hooks of a kind that apply to this thread, after the given one (from the start with null).
std::shared_ptr<THook> NextHook(int kind, HHOOK after) {
    auto& hooks = Hooks();
    std::lock_guard guard(hooks.lock);
    // With handles C, B, A in the chain, starting after C skips C and tests B first. A handle that
    // is not in the chain never sets passed, so the result is null.
    bool passed = after == nullptr;
    for (auto& h : hooks.chain) {
        if (!passed) {
            if (h->handle == after) passed = true;
            continue;
        }
        if (AppliesHere(*h, kind)) return h;
    }
    return nullptr;
}

}  // namespace

HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE, DWORD threadId) {
    if (!KnownKind(idHook)) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_HOOK_FILTER));
        return nullptr;
    }
    if (!proc) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_FILTER_PROC));
        return nullptr;
    }
    auto& hooks = Hooks();
    std::lock_guard guard(hooks.lock);
    auto hook = std::make_shared<THook>();
    hook->handle = reinterpret_cast<HHOOK>(hooks.next);
    hooks.next += 4;
    hook->kind = idHook;
    hook->proc = proc;
    hook->thread = threadId;
    // Inserting at the front makes the newest hook run first.
    hooks.chain.insert(hooks.chain.begin(), hook);
    return hook->handle;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
    auto& hooks = Hooks();
    std::lock_guard guard(hooks.lock);
    auto it = std::find_if(hooks.chain.begin(), hooks.chain.end(), [&](auto& h) { return h->handle == hook; });
    if (it == hooks.chain.end()) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_HOOK_HANDLE));
        return FALSE;
    }
    // A chain running now holds its own reference and sees the hook as removed.
    (*it)->removed = true;
    hooks.chain.erase(it);
    return TRUE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
    int kind = 0;
    {
        auto& hooks = Hooks();
        std::lock_guard guard(hooks.lock);
        for (auto& h : hooks.chain)
            if (h->handle == hook) kind = h->kind;
    }
    if (!kind) return 0;
    auto next = NextHook(kind, hook);
    // The lock is already released here, so a slow procedure does not block other threads from
    // using the chain.
    return next ? next->proc(code, wParam, lParam) : 0;
}

namespace WinInternal {

// Counts only hooks that apply to the calling thread, so the answer can differ between threads.
bool HasHooks(int kind) { return NextHook(kind, nullptr) != nullptr; }

LRESULT CallHooks(int kind, int code, WPARAM wParam, LPARAM lParam) {
    auto first = NextHook(kind, nullptr);
    return first ? first->proc(code, wParam, lParam) : 0;
}

void ResetHooks() {
    auto& hooks = Hooks();
    std::lock_guard guard(hooks.lock);
    // Marked as well as dropped, because a running call may still hold a reference. The handle
    // counter is not reset, so old handles never match later hooks.
    for (auto& h : hooks.chain) h->removed = true;
    hooks.chain.clear();
}

}  // namespace WinInternal
