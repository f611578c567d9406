/*
 * Carries shell changes, folder selections and root settings to the shell views as window
 * messages, and works out where a shown folder went. RegisterShellChangeNotify keeps one folder
 * per TcxShellChangeNotifierData; HandleShellViewMessage later reads the notification, passes
 * copies of its lists to the view's handler and frees them. Linked views are reached by
 * SendMessage, so the list or root pointer in such a message is only lent for the call. The path
 * helpers apply a batch of changes in order, trying renames before falling back to a parent.
 */
#include "controls/shell/cxShellControls.h"

#include "platform/rtl/Files.h"
#include "platform/shell/ShellChangeNotify.h"
#include "platform/shell/ShlObj.h"
#include "platform/win/Windows.h"

#include <optional>
#include <string>
#include <unistd.h>

void TcxShellListViewOptions::Assign(TPersistent* Source) {
    // Null or a source of another class leaves both flags alone and still goes on to the base
    // Assign.
    if (auto* source = dynamic_cast<TcxShellListViewOptions*>(Source)) {
        FAutoExecute = source->AutoExecute();
        FAutoNavigate = source->AutoNavigate();
    }
    TcxShellOptions::Assign(Source);
}

namespace {

// The constant only gives the call a place to run during static initialisation. The defaults
// repeat the initial values of FAutoExecute and FAutoNavigate, so change both together.
[[maybe_unused]] const bool shellListViewOptionsPublished = PublishProperties(
    TcxShellListViewOptions::StaticClass(),
    {PublishedProperty(u"AutoExecute", &TcxShellListViewOptions::AutoExecute, &TcxShellListViewOptions::SetAutoExecute)
         .Default(true),
     PublishedProperty(u"AutoNavigate", &TcxShellListViewOptions::AutoNavigate,
                       &TcxShellListViewOptions::SetAutoNavigate)
         .Default(true),
     PublishedProperty(u"FileMask", &TcxShellOptions::FileMask, &TcxShellOptions::SetFileMask)});

[[maybe_unused]] const bool shellTreeViewOptionsPublished = PublishProperties(
    TcxShellTreeViewOptions::StaticClass(),
    {PublishedPropertyOf<TcxShellTreeViewOptions>(u"FileMask", &TcxShellOptions::FileMask, &TcxShellOptions::SetFileMask)});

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
    // Only the folder is compared: to change the window, message or recursion for the same folder,
    // unregister first.
    if (AData.PIDL && APidl && PidlEqual(AData.PIDL, APidl)) return;
    // Comes before the null test, so a null folder simply ends the registration that stands.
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
    // With SHCNRF_NewDelivery the message carries a handle and a process id, not the lists. They
    // may be read only between lock and unlock, hence the copies below.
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

namespace {

// A control that goes, or whose form goes: no window may be made for it any more (one made now
// would never be destroyed, nor its drop-target registration revoked).
bool IsBeingDestroyed(TControl* AControl) {
    for (TControl* control = AControl; control; control = control->Parent())
        if (control->ComponentState().Contains(csDestroying)) return true;
    return false;
}

}  // namespace

void TcxShellDependedControls::Navigate(LPCITEMIDLIST AItem) {
    // Count() is read on each pass because SendMessage runs the receiver's handler before it
    // returns, and that may change the list.
    for (Integer i = 0; i < Count(); ++i) {
        TWinControl* control = Controls(i);
        if (!control->Parent() || IsBeingDestroyed(control)) continue;
        // Creates the window if needed, so it must stay behind the check for a parent and for
        // destruction.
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
    // A cross cast from control to interface: a control that does not implement it gives null, and
    // callers then skip that side of the link.
    IcxShellDependedControls* provider = dynamic_cast<IcxShellDependedControls*>(AControl);
    return provider ? provider->GetDependedControls() : nullptr;
}

}  // namespace

void ChangeLinkedShellView(TWinControl* AView, TWinControl*& APartner, TWinControl* ANewPartner) {
    if (APartner == ANewPartner) return;
    if (APartner) {
        if (TcxShellDependedControls* partners = DependedControlsOf(APartner)) partners->Remove(AView);
        if (TcxShellDependedControls* own = DependedControlsOf(AView)) own->Remove(APartner);
        // Pairs with the FreeNotification below, through which the view hears that its partner is
        // being freed.
        APartner->RemoveFreeNotification(AView);
    }
    APartner = ANewPartner;
    if (!ANewPartner) return;
    ANewPartner->FreeNotification(AView);
    TcxShellDependedControls* own = DependedControlsOf(AView);
    if (own) own->Add(ANewPartner);
    if (TcxShellDependedControls* partners = DependedControlsOf(ANewPartner)) partners->Add(AView);
    auto* rootProvider = dynamic_cast<IcxShellRoot*>(AView);
    // The settings flow from the view to its partner, not back, and reach the view's other
    // dependents as well.
    if (own && rootProvider) own->SynchronizeRoot(rootProvider->GetRoot());
}

// ---- What the shell tree and list views share

bool ShellViewCanAddFolder(TWinControl* AView, TcxShellOptions* AOptions, const TcxShellAddFolderEvent& AOnAddFolder,
                           TcxShellFolder* AFolder) {
    // Folders never meet the mask, so one that rejects every name still leaves them listed.
    bool canAdd = AFolder->IsFolder() || AOptions->IsFileNameValid(ExtractFileName(AFolder->PathName()));
    if (AOnAddFolder) AOnAddFolder(AView, AFolder, canAdd);
    return canAdd;
}

namespace {

// access follows symbolic links, so a dangling link counts as missing, as does a path below a
// folder that may not be searched.
bool PathExists(const std::string& APath) { return access(APath.c_str(), F_OK) == 0; }

// The path of a folder that has one and is not the desktop itself.
std::optional<std::string> CheckedFolderPath(LPCITEMIDLIST AFolder) {
    if (!AFolder || PidlSize(AFolder) == 0) return std::nullopt;
    std::optional<std::string> path = ILToPath(AFolder);
    if (!path || path->empty()) return std::nullopt;
    return path;
}

// The path after the changes' folder renames, in their order, of it or of a folder above it.
std::string PathAfterRenames(std::string APath, const std::vector<TcxShellChange>& AChanges) {
    // Each rename works on the result of the one before. For /a/b/c, renaming /a/b to /a/x gives
    // /a/x/c, and then /a to /z gives /z/x/c. The added slash keeps /a/bc from matching /a/b.
    for (const TcxShellChange& change : AChanges) {
        if (change.Event != SHCNE_RENAMEFOLDER || !change.Pidl1 || !change.Pidl2) continue;
        const std::optional<std::string> from = ILToPath(change.Pidl1);
        const std::optional<std::string> to = ILToPath(change.Pidl2);
        // An empty old path would turn the prefix into a bare slash, which matches every absolute
        // path.
        if (!from || !to || from->empty()) continue;
        if (APath == *from) APath = *to;
        else if (APath.starts_with(*from + "/")) APath = *to + APath.substr(from->size());
    }
    return APath;
}

}  // namespace

PItemIDList RenamedShellFolder(LPCITEMIDLIST AFolder, const std::vector<TcxShellChange>& AChanges) {
    const std::optional<std::string> path = CheckedFolderPath(AFolder);
    if (!path) return nullptr;
    const std::string renamed = PathAfterRenames(*path, AChanges);
    return renamed != *path && PathExists(renamed) ? ILFromPath(renamed) : nullptr;
}

PItemIDList ShellFolderAfterChanges(LPCITEMIDLIST AFolder, const std::vector<TcxShellChange>& AChanges) {
    const std::optional<std::string> path = CheckedFolderPath(AFolder);
    // A path that exists wins over any rename in the batch, for instance when a new folder has
    // taken the old name.
    if (!path || PathExists(*path)) return nullptr;
    if (PItemIDList renamed = RenamedShellFolder(AFolder, AChanges)) return renamed;
    PItemIDList target = PidlCopy(AFolder);
    // Climbs one level per pass, freeing the child once its parent is made. If /a/b/c and /a/b are
    // gone, /a is tried next; the desktop or a parent without a path also ends the climb.
    for (;;) {
        PItemIDList parent = PidlParent(target);
        PidlFree(target);
        target = parent;
        const std::optional<std::string> parentPath = ILToPath(target);
        if (PidlSize(target) == 0 || !parentPath || PathExists(*parentPath)) return target;
    }
}

std::unique_ptr<TCustomImageList> NewSystemSmallImages() {
    auto images = std::make_unique<TCustomImageList>(nullptr);
    // The handle belongs to the system, so sharing keeps the image list from destroying it.
    images->SetShareImages(true);
    SHFILEINFOW info;
    if (auto system = reinterpret_cast<HIMAGELIST>(
            SHGetFileInfoW(u"/", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON)))
        images->SetHandle(system);
    return images;
}

bool IsShellViewParentLoading(TWinControl* AView) {
    TWinControl* parent = AView->Parent();
    return parent && parent->ComponentState().Contains(csLoading);
}

bool HandleShellViewMessage(TMessage& Message, UINT AChangeMessage, TWinControl* AView, TcxCustomShellRoot* ARoot,
                            const TcxShellChangeHandler& AHandleChange) {
    if (Message.Msg == AChangeMessage) {
        auto* change = reinterpret_cast<TcxShellChangeRecord*>(Message.WParam);
        // The record's lists stay the sender's and are not freed here, unlike those read from a
        // notification below.
        AHandleChange(static_cast<LONG>(Message.LParam), change ? change->PIDL1 : nullptr, change ? change->PIDL2 : nullptr);
        return true;
    }
    switch (Message.Msg) {
        case WM_CXSHELL_CHANGENOTIFY: {
            LONG event = 0;
            PItemIDList pidl1 = nullptr, pidl2 = nullptr;
            if (!ReadShellChangeNotification(Message, event, pidl1, pidl2)) return true;
            // The lists are freed even if the handler throws; a handler that needs them longer
            // must copy them.
            auto free = Finally([&] {
                PidlFree(pidl1);
                PidlFree(pidl2);
            });
            AHandleChange(event, pidl1, pidl2);
            return true;
        }
        case WM_CXSHELL_SYNCHRONIZEROOT:
            if (!IsShellViewParentLoading(AView)) ARoot->Update(reinterpret_cast<TcxCustomShellRoot*>(Message.WParam));
            return true;
        default: return false;
    }
}

TcxShellDropTargetLink::~TcxShellDropTargetLink() {
    if (!FTarget) return;
    // Detaching comes first because the release may delete the target, while a drag that holds its
    // own reference may keep it alive after the view.
    FTarget->Detach();
    FTarget->_Release();
}

void TcxShellDropTargetLink::Register(HWND AWindow) {
    // The factory runs once; later windows register the same target, and the count taken here
    // lasts until the destructor.
    if (!FTarget) {
        FTarget = FFactory();
        FTarget->_AddRef();
    }
    RegisterDragDrop(AWindow, FTarget);
}

bool ForwardShellViewMessage(TMessage& Message, TWinControl* AInner) {
    // Relies on the numeric order of the message constants: a new view message must lie within
    // this range to be forwarded. Without an inner window the message still counts as handled and
    // Result is untouched.
    if (Message.Msg < WM_CXSHELL_SETITEMSCOUNT || Message.Msg > WM_CXSHELL_CHANGENOTIFY) return false;
    if (AInner->HandleAllocated())
        Message.Result = SendMessage(AInner->Handle(), Message.Msg, Message.WParam, Message.LParam);
    return true;
}

void ShellContainerExit(TWinControl* AContainer, TcxDataBinding* ADataBinding, bool& AIsExitProcessing,
                        const std::function<void()>& AInheritedExit) {
    if (AContainer->ComponentState().Contains(csDestroying) || AIsExitProcessing) return;
    // Writing the data or moving the focus can bring on another exit; the flag makes that one
    // return at once. It is cleared after the inherited exit or a throw.
    AIsExitProcessing = true;
    auto done = Finally([&AIsExitProcessing] { AIsExitProcessing = false; });
    try {
        ADataBinding->UpdateDataSource();
    } catch (...) {
        // Rethrowing skips the inherited exit, so the container keeps the focus and the caller
        // sees the error.
        AContainer->SetFocus();
        throw;
    }
    AInheritedExit();
}

String TakePidlPath(PItemIDList APidl) {
    // The path is read before the list is freed; the caller must not use the list afterwards.
    String path = PidlToPath(APidl);
    PidlFree(APidl);
    return path;
}
