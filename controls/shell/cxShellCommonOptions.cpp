// The settings objects the shell views publish: options with the file-mask filter, thumbnail
// size, the root folder and the drag-and-drop rules with the drop-target side the views share.
#include "controls/shell/cxShellCommon.h"

#include "controls/editors/cxEdit.h"
#include "platform/rtl/Strings.h"
#include "platform/win/Messages.h"
#include "platform/win/Windows.h"

namespace {

// Holds the settings shell views publish and passes on changes to them: the options by a reload
// message to the owner's window, the others through events. A root turns its browse folder or
// custom path into an item list, binds the shell folder for it, rebuilds its folder object and
// raises the change event; if a setter fails on the way, the former settings come back. On the
// drop side, a view's target forwards the OLE calls to the drop target of the item under the
// mouse, and keeps both between calls until a leave or a drop.
constexpr Integer ShellBrowseFolderCSIDLs[] = {
    -1, 7, 10, 25, 46, 31, 23, 22, 24, 45, 3, 0, 16, 17, 4, 6, 20, 34, 13, 39, 19, 40, 38, 2, 8, 11, 7, 21, 5, 18,
};
// The table is indexed by TcxBrowseFolder, so a value inserted into the enumeration needs an entry
// at the same place here. The assertion catches a wrong length, but not two entries swapped.
static_assert(std::size(ShellBrowseFolderCSIDLs) == bfNetwork + 1);

// "*.*" is listed because it has to let through names without a dot, such as "README", which
// ShellMaskMatches would turn down.
bool IsEveryNameMask(const String& AMask) { return AMask.empty() || AMask == u"*" || AMask == u"*.*"; }

}  // namespace

// ---- Options

TcxShellOptions::TcxShellOptions(TWinControl* AOwner) : FOwner(AOwner), FMasks(std::make_unique<TStringList>()) {}

TcxShellOptions::~TcxShellOptions() = default;

void TcxShellOptions::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TcxShellOptions*>(Source);
    if (!source) {
        TPersistent::Assign(Source);
        return;
    }
    // The source is held, while this side is told of each change through its setters.
    source->BeginUpdate();
    ThenClosing(
        [&] {
            // FContextMenus and FTrackShellChanges are copied straight into the fields and so tell
            // nobody; the values between them go through setters that do.
            FContextMenus = source->ContextMenus();
            SetFileMask(source->FileMask());
            SetShowFolders(source->ShowFolders());
            SetShowHidden(source->ShowHidden());
            SetShowNonFolders(source->ShowNonFolders());
            SetShowToolTip(source->ShowToolTip());
            FTrackShellChanges = source->TrackShellChanges();
        },
        [&] { source->EndUpdate(); });
}

// Notifies whether or not a value changed in the meantime. With nested updates only the outermost
// call gets through: FLock going from 2 to 1 is silent, from 1 to 0 sends the reload.
void TcxShellOptions::EndUpdate() {
    --FLock;
    Notify();
}

// Before the owner has a window a change is just stored. HandleAllocated is asked first because
// reading Handle() of a VCL-style control creates the window.
void TcxShellOptions::Notify() {
    if (FLock > 0 || !FOwner || !FOwner->HandleAllocated()) return;
    NotifyChanged();
}

// SendMessage returns only after the window procedure has handled the message, so the reload runs
// inside the setter that caused it.
void TcxShellOptions::NotifyChanged() { SendMessage(FOwner->Handle(), WM_CXSHELL_RELOAD, 0, 0); }

// Builds the filter for IShellFolder::EnumObjects. Folders and files without hidden items, for
// example, give 0x20 | 0x40 = 0x60.
DWORD TcxShellOptions::GetEnumFlags() const {
    DWORD flags = 0;
    if (FShowFolders) flags |= SHCONTF_FOLDERS;
    if (FShowNonFolders) flags |= SHCONTF_NONFOLDERS;
    if (FShowHidden) flags |= SHCONTF_INCLUDEHIDDEN;
    return flags;
}

void TcxShellOptions::SetShowFolders(bool Value) {
    FShowFolders = Value;
    Notify();
}

void TcxShellOptions::SetShowNonFolders(bool Value) {
    FShowNonFolders = Value;
    Notify();
}

void TcxShellOptions::SetShowHidden(bool Value) {
    FShowHidden = Value;
    Notify();
}

// Raises its own event instead of the reload message: the flag takes no part in GetEnumFlags, so
// the list of items stays as it is.
void TcxShellOptions::SetShowToolTip(bool Value) {
    if (FShowToolTip == Value) return;
    FShowToolTip = Value;
    if (FOnShowToolTipChanged) FOnShowToolTipChanged(this);
}

// FFileMask keeps the text as given, while FMasks gets one line for each pattern: "*.txt;*.doc"
// becomes two entries.
void TcxShellOptions::SetFileMask(const String& Value) {
    if (FFileMask == Value) return;
    FFileMask = Value;
    String lines = Value;
    for (Char& c : lines)
        if (c == u';') c = u'\n';
    FMasks->SetText(lines);
    // A single pattern that accepts every name makes the others pointless, so the list is emptied,
    // which IsFileNameValid reads as no filter. "*.txt;*" therefore ends with an empty FMasks.
    for (Integer i = 0; i < FMasks->Count(); ++i)
        if (IsEveryNameMask(FMasks->Strings(i))) {
            FMasks->Clear();
            break;
        }
    Notify();
}

bool TcxShellOptions::IsFileNameValid(const String& AName) const {
    if (FMasks->Count() == 0) return true;
    for (Integer i = 0; i < FMasks->Count(); ++i)
        if (ShellMaskMatches(FMasks->Strings(i), AName)) return true;
    return false;
}

// Ignores case by upper-casing both sides, then walks them with one index each. "?" takes exactly
// one character and "*" a run of any length, even none. It is enough to go back to the last "*",
// since a longer run for an earlier one could not open a match that the last one misses.
bool ShellMaskMatches(const String& AMask, const String& AName) {
    const String mask = AnsiUpperCase(AMask);
    const String name = AnsiUpperCase(AName);
    Integer m = 0, n = 0;
    const auto maskEnd = static_cast<Integer>(mask.size());
    const auto nameEnd = static_cast<Integer>(name.size());
    // The last "*" met: where its mask continues and the name position it has swallowed up to.
    std::optional<TParseState> resume;
    while (n < nameEnd) {
        if (m < maskEnd && mask[m] == u'*') {
            while (m < maskEnd && mask[m] == u'*') ++m;
            // The star first counts as an empty run: n stays where it is and moves on only when
            // the rest of the mask fails.
            resume.emplace(true, m, n);
        } else if (m < maskEnd && (mask[m] == u'?' || mask[m] == name[n])) {
            ++m;
            ++n;
        } else if (resume) {
            // The run after the "*" is tried one character further on.
            m = resume->MaskPos;
            // With "*.TXT" and "A.B.TXT" the dot matches at position 1, then "T" fails against
            // "B". The mask returns to its dot and the name to position 2, where the dot fails as
            // well; from position 3 ".TXT" runs to the end.
            n = ++resume->NamePos;
        } else {
            return false;
        }
    }
    while (m < maskEnd && mask[m] == u'*') ++m;
    // The name is used up, so the mask may have had nothing but stars left. "A*" matches "A", but
    // "A?" does not, as its "?" finds no character.
    return m == maskEnd;
}

// ---- Thumbnail options

void TcxShellThumbnailOptions::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TcxShellThumbnailOptions*>(Source);
    if (!source) {
        TPersistent::Assign(Source);
        return;
    }
    // Only the source is locked. This object still raises FOnChange for each value that differs,
    // unless it is inside an update of its own.
    source->BeginUpdate();
    ThenClosing(
        [&] {
            SetHeight(source->Height());
            SetWidth(source->Width());
            SetShowThumbnails(source->ShowThumbnails());
        },
        [&] { source->EndUpdate(); });
}

void TcxShellThumbnailOptions::EndUpdate() {
    --FLock;
    Changed();
}

// While an update is open the event is held back; the last EndUpdate then raises it once, even if
// no value changed.
void TcxShellThumbnailOptions::Changed() {
    if (FLock <= 0 && FOnChange) FOnChange(this);
}

void TcxShellThumbnailOptions::SetWidth(Integer Value) {
    if (FWidth == Value) return;
    FWidth = Value;
    Changed();
}

void TcxShellThumbnailOptions::SetHeight(Integer Value) {
    if (FHeight == Value) return;
    FHeight = Value;
    Changed();
}

void TcxShellThumbnailOptions::SetShowThumbnails(bool Value) {
    if (FShowThumbnails == Value) return;
    FShowThumbnails = Value;
    Changed();
}

// ---- Root

Integer BrowseFolderCSIDL(TcxBrowseFolder AFolder) { return ShellBrowseFolderCSIDLs[AFolder]; }

TcxCustomShellRoot::TcxCustomShellRoot(TPersistent* AOwner, HWND AParentWindow)
    : FOwner(AOwner), FParentWindow(AParentWindow) {}

// FFolder was built from FPidl, so it goes before that list is freed.
TcxCustomShellRoot::~TcxCustomShellRoot() {
    FFolder.reset();
    ReleaseRoot();
}

// Returns to the unresolved state, in which FValid, FShellFolder and FPidl are reset together.
// FFolder is not touched: RootChanged has to follow to bring it in line.
void TcxCustomShellRoot::ReleaseRoot() {
    FValid = false;
    FShellFolder = nullptr;
    PidlFree(FPidl);
    FPidl = nullptr;
}

// Resolves the settings into a bound root. FIsRootChecking makes a nested call return at once, for
// example one from a folder-changed handler, which would otherwise release the root being built.
void TcxCustomShellRoot::CheckRoot() {
    if (FIsRootChecking) return;
    ReleaseRoot();
    TcxBrowseFolder folder = FBrowseFolder;
    // A custom path that is still empty shows the desktop. Only the local copy changes, so
    // FBrowseFolder keeps reading bfCustomPath.
    if (folder == bfCustomPath && FCustomPath.empty()) folder = bfDesktop;
    FIsRootChecking = true;
    PItemIDList found = nullptr;
    // Runs on return and on throw alike. The list can be freed here because both branches below
    // store a copy of it.
    auto done = Finally([&] {
        FIsRootChecking = false;
        PidlFree(found);
    });
    TInterfacePtr<IShellFolder> desktop = GetDesktopFolder();
    try {
        if (folder == bfCustomPath) {
            ULONG eaten = 0;
            OleCheck(desktop->ParseDisplayName(FParentWindow, nullptr, FCustomPath.c_str(), &eaten, &found, nullptr));
        } else {
            OleCheck(GetSpecialFolderPidl(FParentWindow, BrowseFolderCSIDL(folder), found));
        }
    } catch (const Exception& e) {
        // During a settings change the error goes up to ChangeRootSettings, which restores the old
        // values. Otherwise the root stays invalid, and RootChanged reports it with a null
        // FFolder.
        if (FRootChangingCount > 0) throw EcxEditError(e.Message());
        RootChanged();
        return;
    }
    if (folder == bfDesktop) {
        FShellFolder = desktop;
        FPidl = PidlCopy(found);
        FValid = true;
        FAttributes = SFGAO_FILESYSTEM;
        RootChanged();
    } else {
        SetPidl(found);
    }
}

void TcxCustomShellRoot::SetPidl(LPCITEMIDLIST Value) {
    if (!Value) return;
    ReleaseRoot();
    TInterfacePtr<IShellFolder> desktop = GetDesktopFolder();
    // An empty item list names the desktop itself, which is the folder already at hand, so there
    // is nothing to bind.
    if (PidlSize(Value) == 0) {
        FShellFolder = desktop;
        FPidl = PidlCopy(Value);
        FValid = true;
        FAttributes = SFGAO_FILESYSTEM;
    } else {
        // A list that names no folder (removed, or a file) leaves the root invalid rather
        // than quietly showing the desktop in its place.
        void* bound = nullptr;
        if (Succeeded(desktop->BindToObject(Value, nullptr, IShellFolder::IID, &bound)) && bound) {
            // BindToObject hands over a counted reference; Adopt takes it without counting again.
            FShellFolder = TInterfacePtr<IShellFolder>::Adopt(static_cast<IShellFolder*>(bound));
            FPidl = PidlCopy(Value);
            FValid = true;
            ULONG attributes = 0;
            LPCITEMIDLIST item = FPidl;
            FAttributes = Succeeded(desktop->GetAttributesOf(1, &item, &attributes)) ? attributes : 0;
        }
    }
    RootChanged();
}

// Also runs after a failed resolve, so handlers must expect a root without a folder. FFolder is
// replaced before the event, which lets a handler read the new one.
void TcxCustomShellRoot::RootChanged() {
    FFolder.reset(FPidl ? new TcxShellFolder(FPidl) : nullptr);
    if (FOnFolderChanged) FOnFolderChanged(FOwner, this);
}

String TcxCustomShellRoot::CurrentPath() const {
    if (!FPidl) return {};
    STRRET name;
    if (!Succeeded(GetDesktopFolder()->GetDisplayNameOf(FPidl, SHGDN_FORPARSING, &name))) return {};
    // A STRRET may hold just an offset into the item list instead of text, so the list is needed
    // to read it.
    return StrRetToText(name, FPidl);
}

// Runs a change of FBrowseFolder or FCustomPath so that it either takes effect or is undone. If
// the path goes from "C:\A" to a folder that cannot be parsed, CheckRoot throws, "C:\A" is put
// back and resolved again, the caller gets the exception and no settings event is raised.
template <typename Change>
void TcxCustomShellRoot::ChangeRootSettings(Change AChange) {
    const TcxBrowseFolder oldFolder = FBrowseFolder;
    const String oldPath = FCustomPath;
    ++FRootChangingCount;
    try {
        AChange();
    } catch (...) {
        // The count drops before CheckRoot, so a failure of the old settings is taken quietly and
        // the first exception is the one the caller sees.
        --FRootChangingCount;
        FBrowseFolder = oldFolder;
        FCustomPath = oldPath;
        CheckRoot();
        throw;
    }
    --FRootChangingCount;
    if (FBrowseFolder != oldFolder || FCustomPath != oldPath) SettingsChanged();
}

// Silent during Update, so two roots that mirror each other do not send the same change back and
// forth.
void TcxCustomShellRoot::SettingsChanged() {
    if (!FUpdating && FOnSettingsChanged) FOnSettingsChanged(this);
}

void TcxCustomShellRoot::SetBrowseFolder(TcxBrowseFolder Value) {
    ChangeRootSettings([&] {
        if (Value != FBrowseFolder) {
            FBrowseFolder = Value;
            CheckRoot();
        } else if (!FPidl) {
            // Setting the same folder again resolves it only while there is no root, either
            // because none was asked for yet or because the last try failed.
            CheckRoot();
        }
    });
}

void TcxCustomShellRoot::SetCustomPath(const String& Value) {
    ChangeRootSettings([&] {
        FCustomPath = Value;
        // With another browse folder chosen the path is only stored, and is first tried when
        // bfCustomPath is selected.
        if (FBrowseFolder == bfCustomPath) CheckRoot();
    });
}

void TcxCustomShellRoot::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TcxCustomShellRoot*>(Source);
    if (!source) {
        TPersistent::Assign(Source);
        return;
    }
    ChangeRootSettings([&] {
        FBrowseFolder = source->BrowseFolder();
        FCustomPath = source->CustomPath();
        // Both fields are written before this one check, so the new folder is never resolved with
        // the old path.
        CheckRoot();
    });
}

void TcxCustomShellRoot::Update(TcxCustomShellRoot* ARoot) {
    if (FUpdating) return;
    FUpdating = true;
    auto done = Finally([&] { FUpdating = false; });
    Assign(ARoot);
}

// ---- Drag and drop

void TcxDragDropSettings::SetAllowDragObjects(bool Value) {
    if (FAllowDragObjects == Value) return;
    FAllowDragObjects = Value;
    if (FOnChange) FOnChange(this);
}

// Gives the effects a drag may offer as OLE flags: copy, move and link together are 1 | 2 | 4 = 7.
DWORD TcxDragDropSettings::DropEffectAPI() const {
    DWORD effects = DROPEFFECT_NONE;
    if (FDropEffect.Contains(deCopy)) effects |= DROPEFFECT_COPY;
    if (FDropEffect.Contains(deMove)) effects |= DROPEFFECT_MOVE;
    if (FDropEffect.Contains(deLink)) effects |= DROPEFFECT_LINK;
    return effects;
}

DWORD TcxDragDropSettings::DefaultDropEffectAPI() const {
    switch (FDefaultDropEffect) {
    case deCopy: return DROPEFFECT_COPY;
    case deMove: return DROPEFFECT_MOVE;
    case deLink: return DROPEFFECT_LINK;
    }
    return DROPEFFECT_NONE;
}

// Overrides the effect only for a plain left-button drag. With Shift, Ctrl, Alt or the right
// button down the user is choosing, so AEffect keeps the value it came with.
void ApplyDefaultDropEffect(DWORD AKeyState, const TcxDragDropSettings* ASettings, DWORD& AEffect) {
    if ((AKeyState & (MK_RBUTTON | MK_SHIFT | MK_CONTROL | MK_ALT)) == 0) AEffect = ASettings->DefaultDropEffectAPI();
}

HRESULT TcxDropSource::QueryContinueDrag(BOOL fEscapePressed, DWORD grfKeyState) {
    if (fEscapePressed) return DRAGDROP_S_CANCEL;
    // The drop comes when both buttons are up, so a drag can be carried by either one.
    if ((grfKeyState & (MK_LBUTTON | MK_RBUTTON)) == 0) return DRAGDROP_S_DROP;
    return S_OK;
}

HRESULT TcxDropSource::GiveFeedback(DWORD) { return DRAGDROP_S_USEDEFAULTCURSORS; }

void StartShellDrag(HWND AViewWindow, IShellFolder* AFolder, TList* APidls, const TcxDragDropSettings* ASettings) {
    if (!AFolder || !APidls || APidls->Count() == 0) return;
    PItemIDList* items = PidlArrayFromList(APidls);
    // The array is needed until DoDragDrop returns, and is freed on the early returns too.
    auto freeItems = Finally([&] { PidlArrayFree(items); });
    void* object = nullptr;
    if (!Succeeded(AFolder->GetUIObjectOf(AViewWindow, static_cast<UINT>(APidls->Count()),
                                          const_cast<LPCITEMIDLIST*>(items), IDataObject::IID, nullptr, &object)) ||
        !object)
        return;
    auto data = TInterfacePtr<IDataObject>::Adopt(static_cast<IDataObject*>(object));
    TInterfacePtr<IDropSource> source(new TcxDropSource(FindControl(AViewWindow)));
    DWORD effect = DROPEFFECT_NONE;
    // Blocks in OLE's own message loop until the drop or cancel. The final effect is not passed on
    // to the caller.
    DoDragDrop(data.Get(), source.Get(), ASettings->DropEffectAPI(), &effect);
}

// ---- The views' drop target

bool TcxShellDropTarget::TrackTarget(POINTL APoint) {
    // Without settings, or with dragging turned off, no item is looked up. A current target
    // therefore implies settings, which the callers rely on when they hand them to
    // ApplyDefaultDropEffect.
    const TcxDragDropSettings* settings = DragDropSettings();
    const void* item = settings && settings->AllowDragObjects() ? ItemAtPoint(TPoint{APoint.x, APoint.y}) : nullptr;
    // True tells the caller that the new target, if there is one, still needs its DragEnter.
    if (item == FCurrentItem && (FCurrentDropTarget || !item)) return false;
    if (FCurrentDropTarget) FCurrentDropTarget->DragLeave();
    FCurrentDropTarget = item ? ItemDropTarget(item) : nullptr;
    // An item that accepts no drops is not remembered, so FCurrentItem is set only together with a
    // target and such an item is asked again at the next move.
    FCurrentItem = FCurrentDropTarget ? item : nullptr;
    HighlightItem(FCurrentItem);
    return true;
}

void TcxShellDropTarget::ReleaseTarget() {
    FDraggedObject = nullptr;
    FCurrentDropTarget = nullptr;
    FCurrentItem = nullptr;
    HighlightItem(nullptr);
}

HRESULT TcxShellDropTarget::DragEnter(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) {
    // Kept because DragOver gets no data object, yet has to pass one to the DragEnter of an item
    // reached later.
    FDraggedObject = pDataObj;
    TrackTarget(pt);
    if (!FCurrentDropTarget) {
        *pdwEffect = DROPEFFECT_NONE;
        return S_OK;
    }
    ApplyDefaultDropEffect(grfKeyState, DragDropSettings(), *pdwEffect);
    return FCurrentDropTarget->DragEnter(pDataObj, grfKeyState, pt, pdwEffect);
}

HRESULT TcxShellDropTarget::DragOver(DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) {
    const bool changed = TrackTarget(pt);
    if (!FCurrentDropTarget) {
        *pdwEffect = DROPEFFECT_NONE;
        return S_OK;
    }
    // By the time of the drop the button is up and missing from the key state, so Drop relies on
    // what was noted here.
    FWasMouseRButtonPressed = (grfKeyState & MK_RBUTTON) != 0;
    ApplyDefaultDropEffect(grfKeyState, DragDropSettings(), *pdwEffect);
    if (changed) {
        // OLE sends the view a single DragEnter; one for each item reached on the way has to be
        // made here, before its DragOver.
        HRESULT entered = FCurrentDropTarget->DragEnter(FDraggedObject.Get(), grfKeyState, pt, pdwEffect);
        if (!Succeeded(entered)) return entered;
    }
    return FCurrentDropTarget->DragOver(grfKeyState, pt, pdwEffect);
}

HRESULT TcxShellDropTarget::DragLeave() {
    HRESULT result = FCurrentDropTarget ? FCurrentDropTarget->DragLeave() : S_OK;
    ReleaseTarget();
    return result;
}

HRESULT TcxShellDropTarget::Drop(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) {
    const bool changed = TrackTarget(pt);
    // Saved now because ReleaseTarget clears FCurrentItem before DropDone needs it.
    const void* dropItem = FCurrentItem;
    HRESULT result = S_OK;
    if (FCurrentDropTarget) {
        // After a right-button drag the shell's drop menu chooses the effect.
        if (!FWasMouseRButtonPressed) ApplyDefaultDropEffect(grfKeyState, DragDropSettings(), *pdwEffect);
        if (changed) result = FCurrentDropTarget->DragEnter(pDataObj, grfKeyState, pt, pdwEffect);
        if (Succeeded(result)) result = FCurrentDropTarget->Drop(pDataObj, grfKeyState, pt, pdwEffect);
    } else {
        *pdwEffect = DROPEFFECT_NONE;
    }
    // The drop ended the target's session: it hears no DragLeave after it.
    ReleaseTarget();
    // Comes last, with the highlight and target already gone, and whatever result the drop had.
    if (dropItem) DropDone(dropItem);
    return result;
}

// ---- Published properties

namespace {

// These constants exist for their initialisers, which register the properties at program start;
// nothing reads the values.
[[maybe_unused]] const bool shellOptionsPublished = PublishProperties(
    TcxShellOptions::StaticClass(),
    {PublishedProperty(u"ContextMenus", &TcxShellOptions::ContextMenus, &TcxShellOptions::SetContextMenus).Default(true),
     PublishedProperty(u"ShowFolders", &TcxShellOptions::ShowFolders, &TcxShellOptions::SetShowFolders).Default(true),
     PublishedProperty(u"ShowHidden", &TcxShellOptions::ShowHidden, &TcxShellOptions::SetShowHidden).Default(false),
     PublishedProperty(u"ShowNonFolders", &TcxShellOptions::ShowNonFolders, &TcxShellOptions::SetShowNonFolders)
         .Default(true),
     PublishedProperty(u"ShowToolTip", &TcxShellOptions::ShowToolTip, &TcxShellOptions::SetShowToolTip).Default(true),
     PublishedProperty(u"TrackShellChanges", &TcxShellOptions::TrackShellChanges,
                       &TcxShellOptions::SetTrackShellChanges)
         .Default(true)});

[[maybe_unused]] const bool shellThumbnailOptionsPublished = PublishProperties(
    TcxShellThumbnailOptions::StaticClass(),
    {PublishedProperty(u"Height", &TcxShellThumbnailOptions::Height, &TcxShellThumbnailOptions::SetHeight).Default(96),
     PublishedProperty(u"ShowThumbnails", &TcxShellThumbnailOptions::ShowThumbnails,
                       &TcxShellThumbnailOptions::SetShowThumbnails)
         .Default(false),
     PublishedProperty(u"Width", &TcxShellThumbnailOptions::Width, &TcxShellThumbnailOptions::SetWidth).Default(96)});

[[maybe_unused]] const bool shellRootPublished = PublishProperties(
    TcxCustomShellRoot::StaticClass(),
    {PublishedProperty(u"BrowseFolder", &TcxCustomShellRoot::BrowseFolder, &TcxCustomShellRoot::SetBrowseFolder)
         .Default(bfDesktop),
     PublishedProperty(u"CustomPath", &TcxCustomShellRoot::CustomPath, &TcxCustomShellRoot::SetCustomPath)});

// DropEffect is a set, so its default is given as the bit mask of the set with copy, move and
// link.
[[maybe_unused]] const bool dragDropSettingsPublished = PublishProperties(
    TcxDragDropSettings::StaticClass(),
    {PublishedProperty(u"AllowDragObjects", &TcxDragDropSettings::AllowDragObjects,
                       &TcxDragDropSettings::SetAllowDragObjects)
         .Default(true),
     PublishedProperty(u"DefaultDropEffect", &TcxDragDropSettings::DefaultDropEffect,
                       &TcxDragDropSettings::SetDefaultDropEffect)
         .Default(deMove),
     PublishedProperty(u"DropEffect", &TcxDragDropSettings::DropEffect, &TcxDragDropSettings::SetDropEffect)
         .Default(Int64(TcxDropEffectSet{deCopy, deMove, deLink}.Bits())),
     PublishedProperty(u"Scroll", &TcxDragDropSettings::Scroll, &TcxDragDropSettings::SetScroll)});

}  // namespace
