#include "controls/shell/cxShellControls.h"

#include "platform/win/Windows.h"

void TcxShellListViewOptions::Assign(TPersistent* Source) {
    if (auto* source = dynamic_cast<TcxShellListViewOptions*>(Source)) {
        FAutoExecute = source->AutoExecute();
        FAutoNavigate = source->AutoNavigate();
    }
    TcxShellOptions::Assign(Source);
}

namespace {

[[maybe_unused]] const bool shellListViewOptionsPublished = PublishProperties(
    TcxShellListViewOptions::StaticClass(),
    {PublishedProperty(u"AutoExecute", &TcxShellListViewOptions::AutoExecute, &TcxShellListViewOptions::SetAutoExecute)
         .Default(true),
     PublishedProperty(u"AutoNavigate", &TcxShellListViewOptions::AutoNavigate,
                       &TcxShellListViewOptions::SetAutoNavigate)
         .Default(true),
     PublishedProperty(u"FileMask", &TcxShellOptions::FileMask, &TcxShellOptions::SetFileMask)});

}  // namespace

// ---- Change notification

void UnregisterShellChangeNotify(TcxShellChangeNotifierData& AData) {
    if (AData.Handle != 0) {
        cxSHChangeNotifyDeregister(AData.Handle);
        AData.Handle = 0;
    }
    // Freed with or without a handle: a failed registration keeps its copy until here.
    PidlFree(AData.PIDL);
    AData.PIDL = nullptr;
}

void RegisterShellChangeNotify(LPCITEMIDLIST APidl, HWND AWindow, UINT AMessage, TcxShellChangeNotifierData& AData,
                               bool ARecursive) {
    if (AData.PIDL && APidl && PidlEqual(AData.PIDL, APidl)) return;
    UnregisterShellChangeNotify(AData);
    if (!APidl) return;
    AData.PIDL = PidlCopy(APidl);
    SHChangeNotifyEntry entry;
    entry.pidl = AData.PIDL;
    entry.fRecursive = ARecursive ? -1 : FALSE;
    AData.Handle = cxSHChangeNotifyRegister(AWindow, ShellChangeNotifySources, ShellChangeNotifyEvents, AMessage, 1, &entry);
}

bool ReadShellChangeNotification(const TMessage& AMessage, LONG& AEvent, PItemIDList& APidl1, PItemIDList& APidl2) {
    AEvent = 0;
    APidl1 = nullptr;
    APidl2 = nullptr;
    LPITEMIDLIST* pidls = nullptr;
    HANDLE lock = cxSHChangeNotificationLock(reinterpret_cast<HANDLE>(AMessage.WParam),
                                             static_cast<DWORD>(AMessage.LParam), &pidls, &AEvent);
    if (!lock) return false;
    auto unlock = Finally([&] { cxSHChangeNotificationUnlock(lock); });
    if (pidls) {
        APidl1 = PidlCopy(pidls[0]);
        APidl2 = PidlCopy(pidls[1]);
    }
    return true;
}

// ---- Linked views

void TcxShellDependedControls::Navigate(LPCITEMIDLIST AItem) {
    for (Integer i = 0; i < Count(); ++i) {
        TWinControl* control = Controls(i);
        if (!control->Parent()) continue;
        control->HandleNeeded();
        SendMessage(control->Handle(), WM_CXSHELL_NAVIGATE, reinterpret_cast<WPARAM>(AItem), 0);
    }
}

void TcxShellDependedControls::SynchronizeRoot(TcxCustomShellRoot* ARoot) {
    for (Integer i = 0; i < Count(); ++i) {
        TWinControl* control = Controls(i);
        if (control->HandleAllocated())
            SendMessage(control->Handle(), WM_CXSHELL_SYNCHRONIZEROOT, reinterpret_cast<WPARAM>(ARoot), 0);
    }
}

namespace {

TcxShellDependedControls* DependedControlsOf(TWinControl* AControl) {
    IcxShellDependedControls* provider = dynamic_cast<IcxShellDependedControls*>(AControl);
    return provider ? provider->GetDependedControls() : nullptr;
}

}  // namespace

void ChangeLinkedShellView(TWinControl* AView, TWinControl*& APartner, TWinControl* ANewPartner) {
    if (APartner == ANewPartner) return;
    if (APartner) {
        if (TcxShellDependedControls* partners = DependedControlsOf(APartner)) partners->Remove(AView);
        if (TcxShellDependedControls* own = DependedControlsOf(AView)) own->Remove(APartner);
        APartner->RemoveFreeNotification(AView);
    }
    APartner = ANewPartner;
    if (!ANewPartner) return;
    ANewPartner->FreeNotification(AView);
    TcxShellDependedControls* own = DependedControlsOf(AView);
    if (own) own->Add(ANewPartner);
    if (TcxShellDependedControls* partners = DependedControlsOf(ANewPartner)) partners->Add(AView);
    auto* rootProvider = dynamic_cast<IcxShellRoot*>(AView);
    if (own && rootProvider) own->SynchronizeRoot(rootProvider->GetRoot());
}
