#pragma once
// Shared thread hooks: the library's parts add hook procedures to one process-wide controller,
// which keeps a single system hook per kind for the user-interface thread and calls every
// registered procedure for each hooked event.

#include "platform/rtl/Object.h"
#include "platform/win/Hooks.h"

#include <array>
#include <memory>
#include <vector>

enum TdxHookType { htKeyboard, htMouse, htWndProc, htGetMessage, htCBT };

// AHookResult comes in as the result the procedures before this one left (0 at first); 0
// leaves the decision to the next hook of the system chain.
using TdxHookProc = void (*)(Integer ACode, WPARAM wParam, LPARAM lParam, LRESULT& AHookResult);

class TdxSystemHook : public TObject {
    QV_CLASS(TdxSystemHook, TObject)

    explicit TdxSystemHook(TdxHookType AHookType) : hookType_(AHookType) {}
    ~TdxSystemHook() override = default;

    // The first procedure installs the system hook; a procedure listed already is an
    // assertion failure (EAssertionFailed).
    void Add(TdxHookProc AProc);
    // Answers whether the procedure was listed; the last one out removes the system hook.
    bool Remove(TdxHookProc AProc);
    // Runs the procedures from the last registered to the first, then the system chain.
    LRESULT Dispatch(Integer ACode, WPARAM wParam, LPARAM lParam);

    TdxHookType HookType() const { return hookType_; }
    HHOOK Handle() const { return handle_; }
    Integer Count() const { return static_cast<Integer>(hooks_.size()); }
    bool InUse() const { return handle_ || !hooks_.empty(); }

private:
    void Install();
    void Uninstall();

    TdxHookType hookType_;
    HHOOK handle_ = nullptr;
    std::vector<TdxHookProc> hooks_;
};

class TdxHookController : public TObject {
    QV_CLASS(TdxHookController, TObject)

    TdxHookController();
    ~TdxHookController() override;

    void SetHook(TdxHookType AHookType, TdxHookProc AHookProc);
    void ReleaseHook(TdxHookProc AHookProc);
    TdxSystemHook* Hooks(TdxHookType AHookType) const { return hooks_[AHookType].get(); }

private:
    std::array<std::unique_ptr<TdxSystemHook>, 5> hooks_;
};

// The process-wide controller between the unit's start-up and shut-down, else nil.
TdxHookController* dxHookController();
void InstallThreadHook(TdxHookType AHookType, TdxHookProc AHookProc);
// Removes the procedure from every type that lists it.
void RemoveThreadHook(TdxHookProc AHookProc);

// The shut-down raises EAssertionFailed (and keeps the controller) while a procedure is
// still registered.
void dxHooksInitialization();
void dxHooksFinalization();
