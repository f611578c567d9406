/*
 * Lets several procedures share one Windows hook of each kind. InstallThreadHook passes a
 * procedure through the controller to the TdxSystemHook of its type, which installs the Windows
 * hook for its first procedure and removes it after its last. Windows then calls HookEntry, which
 * finds the controller again and has Dispatch run the list. dxHooksInitialization must come first,
 * as installing does nothing without a controller, and every procedure must be removed before
 * dxHooksFinalization.
 */
#include "controls/core/dxHooks.h"

#include "platform/rtl/Threads.h"
#include "platform/ui/Forms.h"

#include <algorithm>

namespace {

std::unique_ptr<TdxHookController>& ControllerHolder() {
    static std::unique_ptr<TdxHookController> holder;
    return holder;
}

int SystemHookKind(TdxHookType AHookType) {
    // Indexed by TdxHookType, so the order must follow that enumeration, as in EntryOf.
    static constexpr int kinds[] = {WH_KEYBOARD, WH_MOUSE, WH_CALLWNDPROC, WH_GETMESSAGE, WH_CBT};
    return kinds[AHookType];
}

// Windows passes no context to a hook procedure, so each type gets its own instance to know which
// list to run.
template <TdxHookType Type>
LRESULT HookEntry(int code, WPARAM wParam, LPARAM lParam) {
    TdxHookController* controller = dxHookController();
    return controller ? controller->Hooks(Type)->Dispatch(code, wParam, lParam) : 0;
}

HOOKPROC EntryOf(TdxHookType AHookType) {
    static constexpr HOOKPROC entries[] = {HookEntry<htKeyboard>, HookEntry<htMouse>, HookEntry<htWndProc>,
                                           HookEntry<htGetMessage>, HookEntry<htCBT>};
    return entries[AHookType];
}

[[noreturn]] void HookAssertion(const Char* AText) { throw EAssertionFailed(String(u"Assertion failed: ") + AText); }

}  // namespace

// ---- TdxSystemHook

void TdxSystemHook::Add(TdxHookProc AProc) {
    if (std::find(hooks_.begin(), hooks_.end(), AProc) != hooks_.end())
        HookAssertion(u"the hook procedure is registered already");
    if (hooks_.empty()) Install();
    hooks_.push_back(AProc);
}

// An unlisted procedure is no error, which lets ReleaseHook simply try every type.
bool TdxSystemHook::Remove(TdxHookProc AProc) {
    auto it = std::find(hooks_.begin(), hooks_.end(), AProc);
    if (it == hooks_.end()) return false;
    hooks_.erase(it);
    if (hooks_.empty()) Uninstall();
    return true;
}

void TdxSystemHook::Install() {
    if (handle_) HookAssertion(u"the system hook is installed already");
    // Covers only the calling thread, so the first Add decides whose events arrive.
    handle_ = SetWindowsHookEx(SystemHookKind(hookType_), EntryOf(hookType_), nullptr, GetCurrentThreadId());
}

void TdxSystemHook::Uninstall() {
    if (!handle_) HookAssertion(u"the system hook is not installed");
    UnhookWindowsHookEx(handle_);
    handle_ = nullptr;
}

LRESULT TdxSystemHook::Dispatch(Integer ACode, WPARAM wParam, LPARAM lParam) {
    // A procedure may remove itself or another (a popup closing on the click it watches):
    // walk a copy and skip those no longer listed. The chain goes on from the hook as it was
    // when the event arrived.
    const HHOOK handle = handle_;
    const std::vector<TdxHookProc> snapshot = hooks_;
    LRESULT hookResult = 0;
    // The newest procedure runs first. All share hookResult, so later ones can see and change it.
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        if (std::find(hooks_.begin(), hooks_.end(), *it) == hooks_.end()) continue;
        // An exception must not escape into Windows, and one failing procedure doesn't stop the
        // others.
        try {
            (*it)(ACode, wParam, lParam, hookResult);
        } catch (...) {
            Application->HandleException(this);
        }
    }
    // The chain continues whatever the procedures did; a nonzero hookResult only replaces its
    // answer.
    const LRESULT nextResult = CallNextHookEx(handle, ACode, wParam, lParam);
    return hookResult != 0 ? hookResult : nextResult;
}

// ---- TdxHookController

TdxHookController::TdxHookController() {
    for (int type = htKeyboard; type <= htCBT; ++type)
        hooks_[type] = std::make_unique<TdxSystemHook>(static_cast<TdxHookType>(type));
}

TdxHookController::~TdxHookController() = default;

void TdxHookController::SetHook(TdxHookType AHookType, TdxHookProc AHookProc) { hooks_[AHookType]->Add(AHookProc); }

void TdxHookController::ReleaseHook(TdxHookProc AHookProc) {
    for (auto& hook : hooks_) hook->Remove(AHookProc);
}

// ---- Process-wide

TdxHookController* dxHookController() { return ControllerHolder().get(); }

void InstallThreadHook(TdxHookType AHookType, TdxHookProc AHookProc) {
    if (TdxHookController* controller = dxHookController()) controller->SetHook(AHookType, AHookProc);
}

void RemoveThreadHook(TdxHookProc AHookProc) {
    if (TdxHookController* controller = dxHookController()) controller->ReleaseHook(AHookProc);
}

void dxHooksInitialization() {
    if (!ControllerHolder()) ControllerHolder() = std::make_unique<TdxHookController>();
}

void dxHooksFinalization() {
    auto& holder = ControllerHolder();
    if (!holder) return;
    // Checked before the reset, so a forgotten procedure raises the assertion while the controller
    // still exists.
    for (int type = htKeyboard; type <= htCBT; ++type)
        if (holder->Hooks(static_cast<TdxHookType>(type))->InUse())
            HookAssertion(u"a system hook is destroyed while in use");
    holder.reset();
}
