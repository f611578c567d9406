// The shell list view: one folder's items as owner-data rows, filled as they are drawn, with
// navigation, opening, renaming, dragging and dropping, and reloading on shell changes.

#include "controls/shell/cxShellControls.h"

#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"
#include "platform/win/Windows.h"

#include <algorithm>

namespace {

// A list is following a tree's navigation: it does not send the folder back.
bool treeNavigationInProgress = false;

constexpr Integer ListPreloadCount = 10;
// Opens the item by its identifier list with the item's own verbs.
constexpr ULONG SeeMaskInvokeIdList = 0x0000000C;

void RedrawRow(HWND AWindow, Integer AIndex) {
    TRect r{};
    r.Left = LVIR_BOUNDS;
    if (SendMessage(AWindow, LVM_GETITEMRECT, WPARAM(AIndex), reinterpret_cast<LPARAM>(&r))) InvalidateRect(AWindow, &r, FALSE);
}

String ParsingName(LPCITEMIDLIST APidl) {
    STRRET name;
    if (!Succeeded(GetDesktopFolder()->GetDisplayNameOf(APidl, SHGDN_FORPARSING, &name))) return String();
    return StrRetToText(name, APidl);
}

}  // namespace

// ---- TcxShellListViewProducer

TcxShellListViewProducer::TcxShellListViewProducer(TcxCustomInnerShellListView* AOwner)
    : TcxCustomItemProducer(AOwner), FListView(AOwner) {}

TcxShellListViewProducer::~TcxShellListViewProducer() { ReleaseResources(); }

TcxShellItemsInfoGatherer* TcxShellListViewProducer::ReadItemsInfoGatherer() { return FListView->ItemsInfoGatherer(); }

DWORD TcxShellListViewProducer::GetEnumFlags() { return FListView->Options()->GetEnumFlags(); }

bool TcxShellListViewProducer::GetShowInfoTip() { return FListView->Options()->ShowToolTip(); }

bool TcxShellListViewProducer::DoCompare(TcxShellFolder* AFolder1, TcxShellFolder* AFolder2, Integer& AResult) {
    return FListView->DoCompare(AFolder1, AFolder2, AResult);
}

bool TcxShellListViewProducer::CanAddFolder(TcxShellFolder* AFolder) {
    bool canAdd = AFolder->IsFolder() || FListView->Options()->IsFileNameValid(ExtractFileName(AFolder->PathName()));
    if (FListView->OnAddFolder()) FListView->OnAddFolder()(FListView, AFolder, canAdd);
    return canAdd;
}

void TcxShellListViewProducer::ProcessDetails(IShellFolder* AShellFolder, Integer) {
    Integer charWidth = 6;
    if (FListView->HandleAllocated()) {
        HDC dc = GetDC(FListView->Handle());
        TCanvas canvas;
        canvas.SetHandle(dc);
        canvas.Font()->Assign(FListView->Font());
        charWidth = std::max(1, canvas.TextWidth(u"X"));
        canvas.SetHandle(nullptr);
        ReleaseDC(FListView->Handle(), dc);
    }
    TcxCustomItemProducer::ProcessDetails(AShellFolder, charWidth);
    if (FListView->ListViewStyle() != lvsReport) return;
    // The columns of the folder shown, rebuilt in one go.
    while (FListView->ColumnCount() > 0) FListView->DeleteColumn(FListView->ColumnCount() - 1);
    for (Integer i = 0; i < Details()->Count(); ++i) {
        PcxDetailItem detail = Details()->Items(i);
        TListColumn* column = FListView->AddColumn();
        column->SetCaption(detail->Text);
        column->SetAlignment(detail->Alignment);
        column->SetWidth(detail->Width);
    }
}

// ---- TcxShellListDropTarget

// The list's side of dropping: the row under the pointer, else the folder itself.
class TcxShellListDropTarget : public TcxShellDropTarget {
    QV_CLASS(TcxShellListDropTarget, TcxShellDropTarget)
    explicit TcxShellListDropTarget(TcxCustomInnerShellListView* AList) : FList(AList) {}
    void Detach() { FList = nullptr; }

protected:
    const TcxDragDropSettings* DragDropSettings() const override { return FList ? FList->DragDropSettings() : nullptr; }
    // Rows are keyed by index + 1, so the folder (no row) is a key of its own.
    const void* ItemAtPoint(TPoint AScreenPoint) override {
        if (!FList || !FList->HandleAllocated()) return nullptr;
        const TPoint p = FList->ScreenToClient(AScreenPoint);
        TListItem* item = FList->GetItemAt(p.X, p.Y);
        return reinterpret_cast<const void*>(static_cast<std::intptr_t>(item ? item->Index() + 2 : 1));
    }
    TInterfacePtr<IDropTarget> ItemDropTarget(const void* AItem) override {
        if (!FList) return nullptr;
        const auto key = reinterpret_cast<std::intptr_t>(AItem);
        TcxShellListViewProducer* producer = FList->ItemProducer();
        TcxItemProducerLock lock(producer, false);
        IShellFolder* folder = producer->ShellFolder();
        void* target = nullptr;
        if (!folder) return nullptr;
        if (key == 1) {
            if (!Succeeded(folder->CreateViewObject(FList->Handle(), IDropTarget::IID, &target))) target = nullptr;
        } else if (TcxShellItemInfo* item = FList->ItemAt(static_cast<Integer>(key - 2))) {
            LPCITEMIDLIST pidl = item->pidl();
            if (!Succeeded(folder->GetUIObjectOf(FList->Handle(), 1, &pidl, IDropTarget::IID, nullptr, &target)))
                target = nullptr;
        }
        return target ? TInterfacePtr<IDropTarget>::Adopt(static_cast<IDropTarget*>(target)) : nullptr;
    }
    void HighlightItem(const void* AItem) override {
        if (!FList || !FList->HandleAllocated()) return;
        const auto key = reinterpret_cast<std::intptr_t>(AItem);
        LVITEMW state;
        state.stateMask = LVIS_DROPHILITED;
        state.state = 0;
        SendMessage(FList->Handle(), LVM_SETITEMSTATE, WPARAM(-1), reinterpret_cast<LPARAM>(&state));
        if (key < 2) return;
        state.state = LVIS_DROPHILITED;
        SendMessage(FList->Handle(), LVM_SETITEMSTATE, WPARAM(key - 2), reinterpret_cast<LPARAM>(&state));
    }

private:
    TcxCustomInnerShellListView* FList;
};

// ---- TcxCustomInnerShellListView

TcxCustomInnerShellListView::TcxCustomInnerShellListView(TComponent* AOwner) : TcxBaseInnerListView(AOwner) {
    FDependedControls = std::make_unique<TcxShellDependedControls>();
    FDragDropSettings = std::make_unique<TcxDragDropSettings>();
    FLargeImages = std::make_unique<TCustomImageList>(nullptr);
    FLargeImages->SetShareImages(true);
    FSmallImages = std::make_unique<TCustomImageList>(nullptr);
    FSmallImages->SetShareImages(true);
    SHFILEINFOW info;
    if (auto small = reinterpret_cast<HIMAGELIST>(
            SHGetFileInfoW(u"/", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON)))
        FSmallImages->SetHandle(small);
    UpdateLargeImages();
    FItemsInfoGatherer = std::make_unique<TcxShellItemsInfoGatherer>(this);
    FItemProducer = std::make_unique<TcxShellListViewProducer>(this);
    FOptions = std::make_unique<TcxShellListViewOptions>(this);
    FThumbnailOptions = std::make_unique<TcxShellThumbnailOptions>(this);
    FThumbnailOptions->SetOnChange([this](TObject*) { Reload(); });
    FRoot = std::make_unique<TcxShellListRoot>(this, nullptr);
    FRoot->SetOnFolderChanged([this](TObject*, TcxCustomShellRoot*) { RootFolderChanged(); });
    FRoot->SetOnSettingsChanged([this](TObject*) { RootSettingsChanged(); });
    SetLargeImages(FLargeImages.get());
    SetSmallImages(FSmallImages.get());
    SetDragMode(dmManual);
    SetOwnerData(true);
    FAppEvents = std::make_unique<TApplicationEvents>(nullptr);
    FAppEvents->SetOnIdle([this](TObject*, bool& Done) { Idle(Done); });
}

TcxCustomInnerShellListView::~TcxCustomInnerShellListView() {
    FAppEvents.reset();
    UnregisterShellChangeNotify(FShellChangeNotifierData);
    if (HandleAllocated()) RevokeDragDrop(Handle());
    // The items go while the gatherer still stands.
    FItemProducer.reset();
    SetLargeImages(nullptr);
    SetSmallImages(nullptr);
    if (FDropTarget) {
        FDropTarget->Detach();
        FDropTarget->_Release();
        FDropTarget = nullptr;
    }
}

bool TcxCustomInnerShellListView::IsLoading() { return ComponentState().Contains(csLoading); }

void TcxCustomInnerShellListView::UpdateLargeImages() {
    // The system offers one large size here: the extra-large and jumbo sizes take it too.
    SHFILEINFOW info;
    if (auto large = reinterpret_cast<HIMAGELIST>(SHGetFileInfoW(u"/", 0, &info, sizeof info, SHGFI_SYSICONINDEX)))
        FLargeImages->SetHandle(large);
}

void TcxCustomInnerShellListView::SetLargeIconSize(TcxShellIconSize Value) {
    if (Value == FLargeIconSize) return;
    FLargeIconSize = Value;
    UpdateLargeImages();
    Reload();
}

TViewStyle TcxCustomInnerShellListView::HostViewStyle() const {
    static const TViewStyle styles[] = {vsIcon, vsSmallIcon, vsList, vsReport};
    return styles[FListViewStyle];
}

void TcxCustomInnerShellListView::SetListViewStyle(TcxListViewStyle Value) {
    if (Value == FListViewStyle) return;
    FListViewStyle = Value;
    SetViewStyle(HostViewStyle());
    if (Value != lvsReport)
        while (ColumnCount() > 0) DeleteColumn(ColumnCount() - 1);
    Reload();
}

TcxShellItemInfo* TcxCustomInnerShellListView::ItemAt(Integer AIndex) const {
    TList* items = FItemProducer->Items();
    if (!items || AIndex < 0 || AIndex >= items->Count()) return nullptr;
    return static_cast<TcxShellItemInfo*>(items->Items(AIndex));
}

void TcxCustomInnerShellListView::CreateWnd() {
    TcxBaseInnerListView::CreateWnd();
    FRoot->SetParentWindow(Handle());
    SendMessage(Handle(), LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(FSmallImages->Handle()));
    if (!FDropTarget) {
        FDropTarget = new TcxShellListDropTarget(this);
        FDropTarget->_AddRef();
    }
    RegisterDragDrop(Handle(), FDropTarget);
    if (FRoot->Pidl()) Reload();
    else FRoot->CheckRoot();
}

void TcxCustomInnerShellListView::DestroyWnd() {
    UnregisterShellChangeNotify(FShellChangeNotifierData);
    while (ColumnCount() > 0) DeleteColumn(ColumnCount() - 1);
    RevokeDragDrop(Handle());
    TcxBaseInnerListView::DestroyWnd();
}

void TcxCustomInnerShellListView::Reload() {
    FItemProducer->ClearItems();
    if (HandleAllocated()) {
        if (FRoot->IsValid() && FRoot->ShellFolder()) {
            FItemProducer->ProcessItems(FRoot->ShellFolder(), FRoot->Pidl(), ListPreloadCount);
        } else {
            Items()->SetCount(0);
        }
        if (FOptions->TrackShellChanges())
            RegisterShellChangeNotify(FItemProducer->FolderPidl(), Handle(), WM_CXSHELL_CHANGENOTIFY,
                                      FShellChangeNotifierData, false);
        else
            UnregisterShellChangeNotify(FShellChangeNotifierData);
    }
    Invalidate();
}

void TcxCustomInnerShellListView::UpdateContent() {
    PItemIDList selected = nullptr;
    if (!MultiSelect())
        if (TListItem* item = Selected()) {
            TcxItemProducerLock lock(FItemProducer.get(), false);
            if (TcxShellItemInfo* info = ItemAt(item->Index())) selected = PidlCopy(info->pidl());
        }
    auto freeSelected = Finally([&selected] { PidlFree(selected); });
    Reload();
    if (!selected) return;
    const Integer index = FItemProducer->GetItemIndexByPidl(selected);
    if (index >= 0) {
        // Each owner-data item answers one question: the row is asked for anew.
        Items()->Item(index)->SetSelected(true);
        Items()->Item(index)->SetFocused(true);
    }
}

bool TcxCustomInnerShellListView::DoCompare(TcxShellFolder* AFolder1, TcxShellFolder* AFolder2, Integer& AResult) {
    if (!FOnCompare) return false;
    FOnCompare(this, AFolder1, AFolder2, AResult);
    return true;
}

void TcxCustomInnerShellListView::Sort() { FItemProducer->Sort(); }

void TcxCustomInnerShellListView::Resort() {
    Sort();
    Invalidate();
    InvalidateHeader();
}

void TcxCustomInnerShellListView::RootFolderChanged() {
    Reload();
    FItemProducer->SetSortColumn(0);
    FItemProducer->SetSortDescending(false);
    Resort();
    if (FOnRootChanged) FOnRootChanged(this, FRoot.get());
}

void TcxCustomInnerShellListView::RootSettingsChanged() {
    TWinControl* parent = Parent();
    if (parent && parent->ComponentState().Contains(csLoading)) return;
    FDependedControls->SynchronizeRoot(FRoot.get());
}

// ---- Rows

bool TcxCustomInnerShellListView::OwnerDataFetch(TListItem* Item) {
    {
        TcxItemProducerLock lock(FItemProducer.get(), false);
        TcxShellItemInfo* item = ItemAt(Item->Index());
        if (!item) return false;
        item->CheckUpdate(FItemProducer->ShellFolder(), FItemProducer->FolderPidl());
        Item->SetCaption(item->Name());
        Item->SetImageIndex(item->IconIndex());
        if (!item->ThumbnailUpdated()) FItemsInfoGatherer->RequestItemInfo(item);
        Item->SubItems()->Clear();
        if (FListViewStyle == lvsReport) {
            if (item->Details()->Count() == 0)
                item->FetchDetails(Handle(), FItemProducer->ShellFolder(), FItemProducer->Details());
            for (Integer i = 0; i < item->Details()->Count(); ++i) Item->SubItems()->Add(item->Details()->Strings(i));
        }
    }
    TcxBaseInnerListView::OwnerDataFetch(Item);
    return true;
}

Integer TcxCustomInnerShellListView::FindRow(const String& AText, Integer AStart, bool APartial, bool AWrap) {
    TcxItemProducerLock lock(FItemProducer.get(), false);
    const Integer count = FItemProducer->Items()->Count();
    const String wanted = AnsiUpperCase(AText);
    auto matches = [&](Integer i) {
        String name = AnsiUpperCase(ItemAt(i)->Name());
        return APartial ? name.compare(0, wanted.size(), wanted) == 0 && name.size() >= wanted.size() : name == wanted;
    };
    const Integer start = std::clamp(AStart, 0, std::max(count, 0));
    for (Integer i = start; i < count; ++i)
        if (matches(i)) return i;
    if (AWrap)
        for (Integer i = 0; i < std::min(start, count); ++i)
            if (matches(i)) return i;
    return -1;
}

void TcxCustomInnerShellListView::CNNotify(TMessage& Message) {
    auto* hdr = reinterpret_cast<NMHDR*>(Message.LParam);
    if (!hdr) return TcxBaseInnerListView::CNNotify(Message);
    switch (hdr->code) {
        case LVN_ODFINDITEMW: {
            auto* find = reinterpret_cast<NMLVFINDITEMW*>(hdr);
            if (find->lvfi.flags & LVFI_SUBSTRING) find->lvfi.flags |= LVFI_PARTIAL;
            TcxBaseInnerListView::CNNotify(Message);
            if (Message.Result != -1 || !find->lvfi.psz || !(find->lvfi.flags & (LVFI_STRING | LVFI_PARTIAL))) return;
            Message.Result = FindRow(find->lvfi.psz, find->iStart, (find->lvfi.flags & LVFI_PARTIAL) != 0,
                                     (find->lvfi.flags & LVFI_WRAP) != 0);
            return;
        }
        case LVN_GETINFOTIPW: {
            auto* tip = reinterpret_cast<NMLVGETINFOTIPW*>(hdr);
            FItemProducer->DoGetInfoTip(Handle(), tip->iItem, tip->cchTextMax, tip->pszText);
            Message.Result = 0;
            return;
        }
        case LVN_BEGINDRAG:
        case LVN_BEGINRDRAG:
            if (FDragDropSettings->AllowDragObjects()) {
                if (SelCount() > 0) StartDrag();
                Message.Result = 0;
                return;
            }
            break;
        default: break;
    }
    TcxBaseInnerListView::CNNotify(Message);
}

void TcxCustomInnerShellListView::Idle(bool& Done) {
    TcxShellItemInfo* item = nullptr;
    bool more = false;
    {
        TList* processed = FItemsInfoGatherer->ProcessedItems()->LockList();
        if (processed->Count() > 0) {
            item = static_cast<TcxShellItemInfo*>(processed->Items(0));
            processed->Delete(0);
        }
        more = processed->Count() > 0;
        FItemsInfoGatherer->ProcessedItems()->UnlockList();
    }
    if (more) Done = false;
    if (!item || !HandleAllocated()) return;
    const Integer index = [&] {
        TcxItemProducerLock lock(FItemProducer.get(), false);
        return item->ItemIndex();
    }();
    if (index >= 0) RedrawRow(Handle(), index);
}

// ---- Navigation and opening

void TcxCustomInnerShellListView::Navigate(LPCITEMIDLIST APidl) {
    if (!APidl || PidlEqual(APidl, FItemProducer->FolderPidl())) return;
    SendMessage(Handle(), WM_SETREDRAW, FALSE, 0);
    auto endUpdate = Finally([this] {
        SendMessage(Handle(), WM_SETREDRAW, TRUE, 0);
        Invalidate();
    });
    PItemIDList target = PidlCopy(APidl);
    auto freeTarget = Finally([&target] { PidlFree(target); });
    if (FBeforeNavigation) FBeforeNavigation(this, target, ParsingName(target));
    FRoot->SetPidl(target);
    if (!treeNavigationInProgress) {
        PItemIDList root = PidlCopy(FRoot->Pidl());
        FDependedControls->Navigate(root);
        PidlFree(root);
    }
    if (FAfterNavigation) FAfterNavigation(this, FRoot->Pidl(), FRoot->CurrentPath());
}

void TcxCustomInnerShellListView::BrowseParent() {
    PItemIDList parent = PidlParent(FItemProducer->FolderPidl());
    Navigate(parent);
    PidlFree(parent);
}

void TcxCustomInnerShellListView::ProcessTreeViewNavigate(LPCITEMIDLIST APidl) {
    if (!APidl) return;
    treeNavigationInProgress = true;
    auto done = Finally([] { treeNavigationInProgress = false; });
    SHFILEINFOW info;
    info.dwAttributes = SFGAO_FOLDER;
    PItemIDList folder = PidlCopy(APidl);
    auto freeFolder = Finally([&folder] { PidlFree(folder); });
    if (LockedGetFileInfo(APidl, 0, info, sizeof info, SHGFI_ATTRIBUTES | SHGFI_PIDL | SHGFI_ATTR_SPECIFIED) &&
        !(info.dwAttributes & SFGAO_FOLDER)) {
        PItemIDList parent = PidlParent(folder);
        PidlFree(folder);
        folder = parent;
    }
    if (!PidlEqual(folder, FRoot->Pidl())) FRoot->SetPidl(folder);
}

void TcxCustomInnerShellListView::ExecuteItem(TcxShellItemInfo* AItem) {
    PItemIDList full = PidlConcat(FItemProducer->FolderPidl(), AItem->pidl());
    auto freeFull = Finally([&full] { PidlFree(full); });
    bool handled = false;
    if (FOnExecuteItem) FOnExecuteItem(this, full, handled);
    if (handled) return;
    SHELLEXECUTEINFOW info;
    info.fMask = SeeMaskInvokeIdList;
    info.hwnd = Handle();
    info.lpIDList = full;
    info.nShow = SW_SHOW;
    ShellExecuteExW(&info);
}

void TcxCustomInnerShellListView::OpenSelected() {
    TListItem* selected = Selected();
    if (!FOptions->AutoNavigate() || !selected) return;
    PItemIDList folder = nullptr;
    TcxShellItemInfo* file = nullptr;
    {
        TcxItemProducerLock lock(FItemProducer.get(), false);
        TcxShellItemInfo* item = ItemAt(selected->Index());
        if (!item) return;
        if (item->IsFolder()) folder = PidlConcat(FItemProducer->FolderPidl(), item->pidl());
        else if (FOptions->AutoExecute()) file = item;
        if (file) ExecuteItem(file);
    }
    if (folder) {
        Navigate(folder);
        PidlFree(folder);
    }
}

void TcxCustomInnerShellListView::DblClick() {
    OpenSelected();
    TcxBaseInnerListView::DblClick();
}

void TcxCustomInnerShellListView::KeyDown(Word& Key, TShiftState Shift) {
    TcxBaseInnerListView::KeyDown(Key, Shift);
    switch (Key) {
        case VK_RETURN:
            OpenSelected();
            Key = 0;
            break;
        case VK_BACK:
            if (FOptions->AutoNavigate()) BrowseParent();
            Key = 0;
            break;
        case VK_F5:
            UpdateContent();
            Key = 0;
            break;
        default: break;
    }
}

// ---- Renaming

bool TcxCustomInnerShellListView::CanEdit(TListItem* Item) {
    if (!Item) return true;
    bool canRename;
    {
        TcxItemProducerLock lock(FItemProducer.get(), false);
        TcxShellItemInfo* item = ItemAt(Item->Index());
        canRename = item && item->CanRename();
    }
    return canRename && TcxBaseInnerListView::CanEdit(Item);
}

void TcxCustomInnerShellListView::Edit(const LVITEMW& Item) {
    if (!Item.pszText || Item.iItem < 0 || Item.iItem >= Items()->Count()) return;
    // The rows are the producer's: the new name goes to the shell, not into a caption.
    String text(Item.pszText);
    if (OnEdited()) OnEdited()(this, Items()->Item(Item.iItem), text);
    IShellFolder* folder = FItemProducer->ShellFolder();
    TcxShellItemInfo* item = ItemAt(Item.iItem);
    if (!folder || !item) return;
    PItemIDList renamed = nullptr;
    HRESULT hr;
    {
        TcxItemProducerLock lock(FItemProducer.get(), false);
        hr = folder->SetNameOf(Handle(), item->pidl(), text.c_str(), SHGDN_INFOLDER | SHGDN_FORPARSING, &renamed);
    }
    if (Succeeded(hr) && renamed) {
        // The fetch thread may be reading the identifier being replaced.
        TcxItemProducerLock lock(FItemProducer.get(), true);
        item->SetNewPidl(folder, FItemProducer->FolderPidl(), renamed);
    }
    PidlFree(renamed);
    RedrawRow(Handle(), Item.iItem);
}

// ---- Context menu and dragging

void TcxCustomInnerShellListView::ShowContextMenu(TMessage& Message) {
    if (!FOptions->ContextMenus() || SelCount() == 0) {
        TcxBaseInnerListView::WndProc(Message);
        return;
    }
    Message.Result = 0;
    TPoint screen{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
    TcxItemProducerLock lock(FItemProducer.get(), false);
    TList pidls;
    for (Integer i = 0; i < Items()->Count(); ++i)
        if (SendMessage(Handle(), LVM_GETITEMSTATE, WPARAM(i), LVIS_SELECTED) & LVIS_SELECTED)
            if (TcxShellItemInfo* item = ItemAt(i)) pidls.Add(PidlCopy(item->pidl()));
    auto freePidls = Finally([&pidls] {
        for (Integer i = 0; i < pidls.Count(); ++i) PidlFree(static_cast<PItemIDList>(pidls.Items(i)));
    });
    ShowShellContextMenu(Handle(), FItemProducer->ShellFolder(), &pidls, screen);
}

void TcxCustomInnerShellListView::StartDrag() {
    TcxItemProducerLock lock(FItemProducer.get(), false);
    TList pidls;
    for (Integer i = 0; i < Items()->Count(); ++i)
        if (SendMessage(Handle(), LVM_GETITEMSTATE, WPARAM(i), LVIS_SELECTED) & LVIS_SELECTED)
            if (TcxShellItemInfo* item = ItemAt(i)) pidls.Add(item->pidl());
    StartShellDrag(Handle(), FItemProducer->ShellFolder(), &pidls, FDragDropSettings.get());
}

// ---- Shell changes and messages

void TcxCustomInnerShellListView::HandleShellChange(LONG AEvent, PItemIDList APidl1, PItemIDList APidl2) {
    if (FNotificationLock) return;
    FNotificationLock = true;
    auto unlock = Finally([this] { FNotificationLock = false; });
    Reload();
    if (FOnShellChange) FOnShellChange(this, static_cast<Cardinal>(AEvent), APidl1, APidl2);
}

void TcxCustomInnerShellListView::WndProc(TMessage& Message) {
    switch (Message.Msg) {
        case WM_CXSHELL_SETITEMSCOUNT:
            Items()->SetCount(static_cast<Integer>(Message.WParam));
            SendMessage(Handle(), LVM_SETITEMSTATE, WPARAM(-1), [] {
                static LVITEMW clear;
                clear.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
                clear.state = 0;
                return reinterpret_cast<LPARAM>(&clear);
            }());
            return;
        case WM_CXSHELL_UPDATEITEM:
            RedrawRow(Handle(), static_cast<Integer>(Message.WParam));
            return;
        case WM_CXSHELL_RELOAD:
            if (!IsLoading()) Reload();
            return;
        case WM_CXSHELL_CHANGE: {
            auto* change = reinterpret_cast<TcxShellChangeRecord*>(Message.WParam);
            HandleShellChange(static_cast<LONG>(Message.LParam), change ? change->PIDL1 : nullptr,
                              change ? change->PIDL2 : nullptr);
            return;
        }
        case WM_CXSHELL_CHANGENOTIFY: {
            LONG event = 0;
            PItemIDList pidl1 = nullptr, pidl2 = nullptr;
            if (!ReadShellChangeNotification(Message, event, pidl1, pidl2)) return;
            auto free = Finally([&] {
                PidlFree(pidl1);
                PidlFree(pidl2);
            });
            HandleShellChange(event, pidl1, pidl2);
            return;
        }
        case WM_CXSHELL_NAVIGATE:
            ProcessTreeViewNavigate(reinterpret_cast<LPCITEMIDLIST>(Message.WParam));
            return;
        case WM_CXSHELL_SYNCHRONIZEROOT: {
            TWinControl* parent = Parent();
            if (!(parent && parent->ComponentState().Contains(csLoading)))
                FRoot->Update(reinterpret_cast<TcxCustomShellRoot*>(Message.WParam));
            return;
        }
        case WM_CONTEXTMENU: ShowContextMenu(Message); return;
        default: break;
    }
    TcxBaseInnerListView::WndProc(Message);
}
