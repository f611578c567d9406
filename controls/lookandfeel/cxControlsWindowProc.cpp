// Chains of extra window procedures in front of a control's or a window's own, and the
// controller of locked, pending and swallowed messages.

#include "controls/lookandfeel/cxControls.h"

#include <algorithm>
#include <unordered_map>

// ---- Chain elements

void TcxWindowProcLinkedObject::DefaultProc(TMessage& Message) {
    // Hands the message one link back, toward the initial procedure. A link without a procedure of
    // its own is skipped through its own DefaultProc. With links initial, A and B, a DefaultProc
    // call from B runs A and one from A runs initial; on the first link there is nothing before it
    // and the message stays as it is.
    if (auto* previous = static_cast<TcxWindowProcLinkedObject*>(Prev())) {
        if (previous->FWindowProc)
            previous->FWindowProc(Message);
        else
            previous->DefaultProc(Message);
    }
}

// ---- Framework control subclassing

namespace {

// The chain's procedure as set into a control's WindowProc, marked with the helper that set it.
struct TcxChainWndMethod {
    TWndMethod proc;
    // Holds the address of the helper that installed the procedure. IsInstalled recovers this
    // struct by type and compares the tag, which tells this chain's procedure from another
    // chain's.
    const void* installer;
    void operator()(TMessage& Message) const { proc(Message); }
};

}  // namespace

// The control can be freed before its chain. The watcher then clears FControl, after which
// IsInstalled answers false and RestoreWindowProc does nothing.
TcxVCLSubclassingHelper::TcxVCLSubclassingHelper(TControl* AControl) : FControl(AControl) {
    FControlWatcher = std::make_unique<TcxFreeNotificator>(nullptr);
    FControlWatcher->SetOnFreeNotification([this](TComponent*) { FControl = nullptr; });
    FControlWatcher->AddSender(AControl);
}

TcxVCLSubclassingHelper::~TcxVCLSubclassingHelper() {
    if (FControl) FControlWatcher->RemoveSender(FControl);
}

TcxWindowProcLinkedObject* TcxVCLSubclassingHelper::NewLinkedObject() {
    // The link keeps its target, because the controller's Remove finds the chain again through the
    // link's Control or Handle.
    return new TcxWindowProcLinkedObject(FControl);
}

// True only while this helper's procedure is the outermost one; a procedure set over it later
// makes the answer false although the chain still works underneath.
bool TcxVCLSubclassingHelper::IsInstalled() {
    if (!FControl) return false;
    TWndMethod current = FControl->WindowProc();
    const auto* installed = current.target<TcxChainWndMethod>();
    return installed && installed->installer == this;
}

void TcxVCLSubclassingHelper::ReplaceWindowProc(TWndMethod AProc) {
    // Must be read before the next line replaces it, or the default would be the chain itself and
    // a message would circle forever. FControl has to be alive here.
    FDefaultWindowProc = FControl->WindowProc();
    FControl->SetWindowProc(TcxChainWndMethod{std::move(AProc), this});
}

void TcxVCLSubclassingHelper::RestoreWindowProc() {
    // Restoring while another procedure sits on top would cut that one out, so the chain then
    // stays where it is.
    if (IsInstalled()) FControl->SetWindowProc(FDefaultWindowProc);
}

// ---- Plain window subclassing

namespace {

std::unordered_map<HWND, TcxWin32SubclassingHelper*>& SubclassedWindows() {
    // Built on first call, so it does not depend on the order in which globals are initialised. A
    // window has at most one entry.
    static std::unordered_map<HWND, TcxWin32SubclassingHelper*> windows;
    return windows;
}

// Windows whose chain ended while someone else's procedure sat over it: that procedure still
// calls ours, which passes the messages on to the initial one.
std::unordered_map<HWND, WNDPROC>& OrphanedChainWindows() {
    static std::unordered_map<HWND, WNDPROC> windows;
    return windows;
}

LRESULT cxChainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto found = SubclassedWindows().find(hwnd);
    if (found == SubclassedWindows().end()) {
        // No live chain. An orphaned window goes on to the procedure it had before the chain, any
        // other to the system's default.
        auto orphan = OrphanedChainWindows().find(hwnd);
        if (orphan != OrphanedChainWindows().end())
            return CallWindowProc(orphan->second, hwnd, message, wParam, lParam);
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    // Starts zeroed, so a message that no link answers returns 0.
    TMessage m{};
    m.Msg = message;
    m.WParam = wParam;
    m.LParam = lParam;
    found->second->APIWndProc()(m);
    return m.Result;
}

}  // namespace

TcxWin32SubclassingHelper::TcxWin32SubclassingHelper(HWND AHandle) : FHandle(AHandle) {}

TcxWin32SubclassingHelper::~TcxWin32SubclassingHelper() {
    auto found = SubclassedWindows().find(FHandle);
    // After a successful RestoreWindowProc the entry is already gone and nothing is left to do. An
    // entry that remains means the chain was covered by another procedure, which still calls
    // cxChainWindowProc.
    if (found == SubclassedWindows().end() || found->second != this) return;
    SubclassedWindows().erase(found);
    if (IsWindow(FHandle) && FAPIDefaultWndProc) OrphanedChainWindows()[FHandle] = FAPIDefaultWndProc;
}

TcxWindowProcLinkedObject* TcxWin32SubclassingHelper::NewLinkedObject() {
    return new TcxWindowProcLinkedObject(FHandle);
}

bool TcxWin32SubclassingHelper::IsInstalled() {
    return IsWindow(FHandle) &&
           GetWindowLongPtr(FHandle, GWL_WNDPROC) == reinterpret_cast<LONG_PTR>(&cxChainWindowProc);
}

void TcxWin32SubclassingHelper::ReplaceWindowProc(TWndMethod AProc) {
    FAPIWndProc = std::move(AProc);
    // Registered before the procedure is installed, so that cxChainWindowProc finds this helper
    // from the first message on.
    SubclassedWindows()[FHandle] = this;
    OrphanedChainWindows().erase(FHandle);
    FAPIDefaultWndProc = SetWindowProcedure(FHandle, &cxChainWindowProc);
    // The lambda holds this, so it may be called only while the helper lives.
    FDefaultWindowProc = [this](TMessage& Message) {
        Message.Result = CallWindowProc(FAPIDefaultWndProc, FHandle, Message.Msg, Message.WParam, Message.LParam);
    };
}

void TcxWin32SubclassingHelper::RestoreWindowProc() {
    // When covered, the map entry stays and the destructor turns it into an orphan.
    if (!IsInstalled()) return;
    SetWindowProcedure(FHandle, FAPIDefaultWndProc);
    SubclassedWindows().erase(FHandle);
}

// ---- Chains

TcxWindowProcLinkedObjectList::TcxWindowProcLinkedObjectList(TControl* AControl) : FControl(AControl) {
    FHelper = std::make_unique<TcxVCLSubclassingHelper>(AControl);
    SubclassWindow();
}

TcxWindowProcLinkedObjectList::TcxWindowProcLinkedObjectList(HWND AHandle) : FHandle(AHandle) {
    FHelper = std::make_unique<TcxWin32SubclassingHelper>(AHandle);
    SubclassWindow();
}

TcxWindowProcLinkedObjectList::~TcxWindowProcLinkedObjectList() {
    // The order matters: first messages stop arriving, then the helper goes and, if covered,
    // leaves its orphan entry, and only then are the links freed that Dispatch would walk.
    FHelper->RestoreWindowProc();
    FHelper.reset();
    Clear();
}

void TcxWindowProcLinkedObjectList::SubclassWindow() {
    // Replacing comes first because DefaultWindowProc is known only afterwards; the initial link
    // then wraps it as the end of the chain.
    FHelper->ReplaceWindowProc([this](TMessage& Message) { Dispatch(Message); });
    auto* initial = static_cast<TcxWindowProcLinkedObject*>(Add());
    initial->SetWindowProc(FHelper->DefaultWindowProc());
}

void TcxWindowProcLinkedObjectList::Dispatch(TMessage& Message) {
    // The link added last sees a message first and decides whether the earlier ones see it, by
    // calling DefaultProc or not.
    auto* last = static_cast<TcxWindowProcLinkedObject*>(Last());
    if (!last) return;
    if (last->WindowProc())
        last->WindowProc()(Message);
    else
        last->DefaultProc(Message);
}

// ---- Controller

TcxWindowProcController::TcxWindowProcController() = default;

TcxWindowProcController::~TcxWindowProcController() { FWindowProcObjects.clear(); }

void TcxWindowProcController::DropDeadChains() {
    std::erase_if(FWindowProcObjects, [](const auto& chain) { return !chain->Helper()->IsTargetAlive(); });
}

TcxWindowProcLinkedObjectList* TcxWindowProcController::FindChain(TControl* AControl, HWND AHandle) {
    // A control or window freed with a chain still in front may leave its address to a new one.
    DropDeadChains();
    // A handle matches only chains made for a bare window, so a control's chain is not returned
    // for its window handle.
    for (auto& chain : FWindowProcObjects)
        if (AControl ? chain->Control() == AControl : (!chain->Control() && chain->Handle() == AHandle))
            return chain.get();
    return nullptr;
}

TcxWindowProcLinkedObject* TcxWindowProcController::AddToChain(TcxWindowProcLinkedObjectList* AChain,
                                                               TWndMethod AWndProc) {
    auto* item = static_cast<TcxWindowProcLinkedObject*>(AChain->Add());
    item->SetWindowProc(std::move(AWndProc));
    return item;
}

TcxWindowProcLinkedObject* TcxWindowProcController::Add(TControl* AControl, TWndMethod AWndProc) {
    if (!AControl) return nullptr;
    TcxWindowProcLinkedObjectList* chain = FindChain(AControl, nullptr);
    if (!chain) {
        // The new chain already holds its initial link, so after the first Add it counts two.
        FWindowProcObjects.push_back(std::make_unique<TcxWindowProcLinkedObjectList>(AControl));
        chain = FWindowProcObjects.back().get();
    }
    return AddToChain(chain, std::move(AWndProc));
}

TcxWindowProcLinkedObject* TcxWindowProcController::Add(HWND AHandle, TWndMethod AWndProc) {
    if (!AHandle) return nullptr;
    TcxWindowProcLinkedObjectList* chain = FindChain(nullptr, AHandle);
    if (!chain) {
        FWindowProcObjects.push_back(std::make_unique<TcxWindowProcLinkedObjectList>(AHandle));
        chain = FWindowProcObjects.back().get();
    }
    return AddToChain(chain, std::move(AWndProc));
}

void TcxWindowProcController::Remove(TcxWindowProcLinkedObject*& AWndProcObject) {
    if (!AWndProcObject) return;
    TcxWindowProcLinkedObjectList* chain =
        FindChain(AWndProcObject->Control(), AWndProcObject->Control() ? nullptr : AWndProcObject->Handle());
    // The initial procedure is the chain's own; nobody removes it from outside.
    if (!chain || AWndProcObject == chain->First()) {
        AWndProcObject = nullptr;
        return;
    }
    TcxDoublyLinkedObject* item = AWndProcObject;
    chain->Remove(item);
    AWndProcObject = nullptr;
    // A count of 1 means only the initial link is left. The chain is freed then, but only while it
    // is outermost; a covered one stays and keeps passing messages to the initial procedure.
    if (chain->Count() > 1 || !chain->Helper()->IsInstalled()) return;
    std::erase_if(FWindowProcObjects, [chain](const auto& c) { return c.get() == chain; });
}

// ---- Messages controller

TdxMessagesController::TdxMessagesController() = default;

TdxMessagesController::~TdxMessagesController() {
    // A block still waiting for its message is undone, unless the window has gone meanwhile.
    if (FOldWndProc && IsWindow(FBlockedWnd)) SetWindowProcedure(FBlockedWnd, FOldWndProc);
}

bool TdxMessagesController::IsMessageInQueue(HWND AWnd, UINT AMessage) {
    MSG msg{};
    // PeekMessage also reports messages of child windows, and WM_QUIT whatever the filter;
    // comparing the handle rules both out.
    return PeekMessage(&msg, AWnd, AMessage, AMessage, PM_NOREMOVE) && msg.hwnd == AWnd;
}

bool TdxMessagesController::KillMessages(HWND AWnd, UINT AMsgFilterMin, UINT AMsgFilterMax, bool AKillAllMessages) {
    // A maximum of 0 means the single message AMsgFilterMin.
    UINT filterMax = AMsgFilterMax == 0 ? AMsgFilterMin : AMsgFilterMax;
    bool removed = false;
    MSG msg{};
    while (PeekMessage(&msg, AWnd, AMsgFilterMin, filterMax, PM_REMOVE)) {
        // WM_QUIT passes every filter. It is posted again so that the program still ends, and the
        // loop stops, since it would otherwise fetch the same message without end.
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        removed = true;
        if (!AKillAllMessages) break;
    }
    return removed;
}

void TdxMessagesController::LockMessages(std::initializer_list<UINT> AMessages) {
    // Duplicates are kept and act as a count: locked twice and unlocked once, a message is still
    // locked.
    FLockedMessages.insert(FLockedMessages.end(), AMessages.begin(), AMessages.end());
}

void TdxMessagesController::UnlockMessages(std::initializer_list<UINT> AMessages) {
    for (UINT message : AMessages) {
        auto found = std::find(FLockedMessages.begin(), FLockedMessages.end(), message);
        if (found != FLockedMessages.end()) FLockedMessages.erase(found);
    }
}

bool TdxMessagesController::IsMessageLocked(UINT AMessage) {
    return std::find(FLockedMessages.begin(), FLockedMessages.end(), AMessage) != FLockedMessages.end();
}

// Swallows the one message after a block, whatever it is, and gives the window its procedure back.
LRESULT dxBlockingWndProc(HWND hwnd, UINT, WPARAM, LPARAM) {
    TdxMessagesController* controller = GetMessagesController();
    if (controller && controller->FOldWndProc) {
        // The old procedure returns before the message is dropped, so the next one is handled as
        // usual; this one never reaches it.
        SetWindowProcedure(hwnd, controller->FOldWndProc);
        controller->FOldWndProc = nullptr;
        controller->FBlockedWnd = nullptr;
    }
    return 1;
}

void TdxMessagesController::BlockMessage(HWND AHandle) {
    // FOldWndProc doubles as the flag of a pending block, and there is room for one window at a
    // time.
    if (FOldWndProc) throw EdxException(u"dxLockMessage fails");
    FBlockedWnd = AHandle;
    FOldWndProc = SetWindowProcedure(AHandle, &dxBlockingWndProc);
}

void TdxMessagesController::BlockLockedMessage(HWND AHandle, UINT& AMessage) {
    if (!IsMessageLocked(AMessage)) return;
    BlockMessage(AHandle);
    // The caller's own message is neutralised as well, so it has nothing left to handle.
    AMessage = WM_NULL;
}

// ---- Window-long routines

WNDPROC SetWindowProcedure(HWND AWindow, WNDPROC AProcedure) {
    return reinterpret_cast<WNDPROC>(SetWindowLongPtr(AWindow, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(AProcedure)));
}

// Index 0 is the style, any other the extended style. With a current value of 5 and AValue 4,
// operation 0 writes 4, operation 1 writes 5 and operation 2 writes 1; any other writes the value
// back. The result is the value before the change.
LONG_PTR ModifyWindowLong(HWND AWindow, LONG_PTR AValue, Integer AOperation, Integer AIndex) {
    int index = AIndex == 0 ? GWL_STYLE : GWL_EXSTYLE;
    LONG_PTR value = GetWindowLongPtr(AWindow, index);
    switch (AOperation) {
    case 0: value = AValue; break;
    case 1: value |= AValue; break;
    case 2: value &= ~AValue; break;
    default: break;
    }
    return SetWindowLongPtr(AWindow, index, value);
}
