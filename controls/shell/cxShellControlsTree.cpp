// The shell tree view: nodes loaded level by level through one producer per node, completed
// by the background fetch at idle, rebuilt with their state kept after shell changes.

#include "controls/shell/cxShellControls.h"

#include "platform/rtl/Files.h"
#include "platform/win/Timers.h"
#include "platform/win/Windows.h"

#include <algorithm>

namespace {

constexpr UINT NodeInfoFlags = SHGFI_SYSICONINDEX | SHGFI_DISPLAYNAME | SHGFI_PIDL;  // 0x4208
constexpr UINT NodeOpenIconFlags = SHGFI_SYSICONINDEX | SHGFI_PIDL | SHGFI_OPENICON;  // 0x400A
constexpr UINT_PTR RefreshTimerId = 0xB141;
constexpr UINT_PTR TreeChangeBatchTimerId = 0xB146;
// The shell finishes a drop before the folder it dropped into is read again.
constexpr UINT RefreshDelay = 100;

TcxShellItemInfo* ItemAt(TcxCustomItemProducer* AProducer, Integer AIndex) {
    TList* items = AProducer ? AProducer->Items() : nullptr;
    if (!items || AIndex < 0 || AIndex >= items->Count()) return nullptr;
    return static_cast<TcxShellItemInfo*>(items->Items(AIndex));
}

TInterfacePtr<IShellFolder> BindFolder(IShellFolder* AParent, LPCITEMIDLIST APidl) {
    void* bound = nullptr;
    if (!AParent || !Succeeded(AParent->BindToObject(APidl, nullptr, IShellFolder::IID, &bound)) || !bound) return nullptr;
    return TInterfacePtr<IShellFolder>::Adopt(static_cast<IShellFolder*>(bound));
}

// A copy of the item's identifier and its folder, taken under the item lock and used without
// it: a menu or drag runs a loop of its own, in which a rebuild may wait for the fetch, which
// may wait for that lock. The copy is freed by the caller.
TInterfacePtr<IShellFolder> CopyItemForModalLoop(TcxShellTreeItemProducer* AParent, TcxShellItemInfo* AItem,
                                                 TList& APidls) {
    TcxItemProducerLock lock(AParent, false);
    APidls.Add(PidlCopy(AItem->pidl()));
    return AParent->ShellFolder();
}

// Whether the folder can be listed at all.
bool CanEnumerate(IShellFolder* AFolder, HWND AWindow, DWORD AFlags) {
    IEnumIDList* enumerator = nullptr;
    if (!AFolder || !Succeeded(AFolder->EnumObjects(AWindow, AFlags, &enumerator)) || !enumerator) return false;
    TInterfacePtr<IEnumIDList>::Adopt(enumerator);
    return true;
}

}  // namespace

// ---- TcxShellTreeViewOptions

void TcxShellTreeViewOptions::NotifyChanged() {
    if (auto* tree = dynamic_cast<TcxCustomInnerShellTreeView*>(Owner())) tree->UpdateContent();
}

// ---- TcxShellTreeItemProducer

TcxShellTreeItemProducer::TcxShellTreeItemProducer(TcxCustomInnerShellTreeView* AOwner)
    : TcxCustomItemProducer(AOwner), FTreeView(AOwner) {
    FTreeView->ItemProducersList()->Add(this);
}

TcxShellTreeItemProducer::~TcxShellTreeItemProducer() {
    if (FOnDestroy) FOnDestroy(this);
    FTreeView->ItemProducersList()->Remove(this);
    ReleaseResources();
}

TcxShellItemsInfoGatherer* TcxShellTreeItemProducer::ReadItemsInfoGatherer() { return FTreeView->ItemsInfoGatherer(); }

DWORD TcxShellTreeItemProducer::GetEnumFlags() { return FTreeView->Options()->GetEnumFlags(); }

bool TcxShellTreeItemProducer::GetShowInfoTip() { return FTreeView->ShowInfoTips(); }

bool TcxShellTreeItemProducer::CanAddFolder(TcxShellFolder* AFolder) {
    return ShellViewCanAddFolder(FTreeView, FTreeView->Options(), FTreeView->OnAddFolder(), AFolder);
}

void TcxShellTreeItemProducer::InitializeItem(TcxShellItemInfo* AItem) {
    TcxCustomItemProducer::InitializeItem(AItem);
    ItemInitialized(AItem);
}

void TcxShellTreeItemProducer::ItemInitialized(TcxShellItemInfo* AItem) {
    if (!AItem->IsRemovable()) AItem->CheckSubitems(ShellFolder(), GetEnumFlags());
}

void TcxShellTreeItemProducer::SendToTree(UINT AMessage, WPARAM AParam) {
    if (FNode && FTreeView->HandleAllocated())
        SendMessage(FTreeView->Handle(), AMessage, AParam, reinterpret_cast<LPARAM>(FNode));
}

void TcxShellTreeItemProducer::SetItemsCount(Integer Count) { SendToTree(WM_CXSHELL_SETITEMSCOUNT, WPARAM(Count)); }

void TcxShellTreeItemProducer::NotifyRemoveItem(Integer Index) { SendToTree(WM_CXSHELL_REMOVEITEM, WPARAM(Index)); }

void TcxShellTreeItemProducer::NotifyAddItem(Integer Index) { SendToTree(WM_CXSHELL_ADDITEM, WPARAM(Index)); }

void TcxShellTreeItemProducer::ProcessItems(IShellFolder* AIFolder, PItemIDList APIDL, Integer APreloadItemCount,
                                            TTreeNode* ANode) {
    FNode = ANode;
    SHFILEINFOW info;
    if (LockedGetFileInfo(APIDL, 0, info, sizeof info, NodeInfoFlags)) {
        ANode->SetImageIndex(info.iIcon);
        if (!FShellItemInfo) {
            ANode->SetText(info.szDisplayName);
        } else if (TcxCustomItemProducer* parent = FShellItemInfo->ItemProducer(); parent && parent->ShellFolder()) {
            String name = GetItemDisplayName(parent->ShellFolder(), PidlLast(APIDL));
            if (!name.empty()) ANode->SetText(name);
        }
    }
    SHFILEINFOW openInfo;
    if (LockedGetFileInfo(APIDL, 0, openInfo, sizeof openInfo, NodeOpenIconFlags)) ANode->SetSelectedIndex(openInfo.iIcon);
    TcxCustomItemProducer::ProcessItems(AIFolder, APIDL, APreloadItemCount);
}

bool TcxShellTreeItemProducer::CheckUpdates() {
    TCursorGuard hourglass;
    TcxShellItemsInfoGatherer* gatherer = ReadItemsInfoGatherer();
    // Items may be freed here: the fetch thread must not hold one. It is stopped before the
    // item lock is taken, since it may be waiting for that lock itself.
    if (gatherer) gatherer->StopFetch();
    auto resume = Finally([gatherer] {
        if (gatherer) gatherer->ResumeFetch();
    });
    TcxItemProducerLock lock(this, true);
    IShellFolder* folder = ShellFolder();
    HWND window = FTreeView->HandleAllocated() ? FTreeView->Handle() : nullptr;
    if (!folder || !CanEnumerate(folder, window, GetEnumFlags())) return false;
    TcxShellTreeItemProducer fresh(FTreeView);
    fresh.TcxCustomItemProducer::ProcessItems(folder, FolderPidl(), 0);
    if (gatherer) gatherer->ClearFetchQueue(&fresh);
    auto sameItem = [folder](TcxShellItemInfo* A, TcxShellItemInfo* B) {
        return static_cast<SmallInt>(static_cast<Word>(static_cast<Cardinal>(folder->CompareIDs(0, A->pidl(), B->pidl())) &
                                                       0xFFFF)) == 0;
    };
    for (Integer i = Items()->Count() - 1; i >= 0; --i) {
        auto* item = static_cast<TcxShellItemInfo*>(Items()->Items(i));
        bool found = false;
        for (Integer j = 0; j < fresh.Items()->Count() && !found; ++j)
            found = sameItem(item, static_cast<TcxShellItemInfo*>(fresh.Items()->Items(j)));
        if (found) continue;
        NotifyRemoveItem(i);
        Items()->Delete(i);
        delete item;
    }
    for (Integer j = 0; j < fresh.Items()->Count(); ++j) {
        auto* freshItem = static_cast<TcxShellItemInfo*>(fresh.Items()->Items(j));
        bool present = false;
        for (Integer i = 0; i < Items()->Count() && !present; ++i)
            present = sameItem(static_cast<TcxShellItemInfo*>(Items()->Items(i)), freshItem);
        if (present) continue;
        // The fresh reading let only items its filter accepts through.
        auto* item = new TcxShellItemInfo(this, freshItem->pidl(), FolderPidl(), folder);
        Items()->Add(item);
        NotifyAddItem(Items()->Count() - 1);
    }
    if (FShellItemInfo) FShellItemInfo->SetUpdated(false);
    return true;
}

// ---- TcxShellTreeDropTarget

// The tree's side of dropping: the node under the pointer decides, and the node dropped on
// reads its children again once the shell is done.
class TcxShellTreeDropTarget : public TcxShellDropTarget {
    QV_CLASS(TcxShellTreeDropTarget, TcxShellDropTarget)
    explicit TcxShellTreeDropTarget(TcxCustomInnerShellTreeView* ATree) : FTree(ATree) {}
    void Detach() override { FTree = nullptr; }

protected:
    const TcxDragDropSettings* DragDropSettings() const override { return FTree ? FTree->DragDropSettings() : nullptr; }
    const void* ItemAtPoint(TPoint AScreenPoint) override {
        if (!FTree || !FTree->HandleAllocated()) return nullptr;
        const TPoint p = FTree->ScreenToClient(AScreenPoint);
        return FTree->GetNodeAt(p.X, p.Y);
    }
    TInterfacePtr<IDropTarget> ItemDropTarget(const void* AItem) override;
    void HighlightItem(const void* AItem) override {
        if (FTree) FTree->SetDropTarget(static_cast<TTreeNode*>(const_cast<void*>(AItem)));
    }
    void DropDone(const void* AItem) override {
        if (FTree && FTree->HandleAllocated() && AItem)
            PostMessage(FTree->Handle(), WM_CXSHELL_CHANGE, reinterpret_cast<WPARAM>(AItem), 0);
    }

private:
    TcxCustomInnerShellTreeView* FTree;
};

TInterfacePtr<IDropTarget> TcxShellTreeDropTarget::ItemDropTarget(const void* AItem) {
    auto* node = static_cast<TTreeNode*>(const_cast<void*>(AItem));
    if (!FTree || !node) return nullptr;
    HWND window = FTree->Handle();
    void* target = nullptr;
    if (FTree->IsRootNode(node)) {
        IShellFolder* root = FTree->Root()->ShellFolder();
        if (!root || !Succeeded(root->CreateViewObject(window, IDropTarget::IID, &target))) target = nullptr;
    } else if (TcxShellTreeItemProducer* parent = FTree->ParentProducerOf(node)) {
        TcxItemProducerLock lock(parent, false);
        TcxShellTreeItemProducer* own = FTree->ProducerOf(node);
        TcxShellItemInfo* item = own ? own->ShellItemInfo() : nullptr;
        if (item && parent->ShellFolder()) {
            if (item->IsFolder()) {
                TInterfacePtr<IShellFolder> folder = BindFolder(parent->ShellFolder(), item->pidl());
                if (!folder || !Succeeded(folder->CreateViewObject(window, IDropTarget::IID, &target))) target = nullptr;
            } else {
                LPCITEMIDLIST pidl = item->pidl();
                if (!Succeeded(parent->ShellFolder()->GetUIObjectOf(window, 1, &pidl, IDropTarget::IID, nullptr, &target)))
                    target = nullptr;
            }
        }
    }
    return target ? TInterfacePtr<IDropTarget>::Adopt(static_cast<IDropTarget*>(target)) : nullptr;
}

// ---- TcxCustomInnerShellTreeView

TcxCustomInnerShellTreeView::TcxCustomInnerShellTreeView(TComponent* AOwner)
    : TcxBaseInnerTreeView(AOwner),
      FChangeBatch(this, TreeChangeBatchTimerId, [this](const std::vector<TcxShellChange>& AChanges) { HandleShellChanges(AChanges); }) {
    FDependedControls = std::make_unique<TcxShellDependedControls>();
    FItemProducersList = std::make_unique<TThreadList>();
    FItemsInfoGatherer = std::make_unique<TcxShellItemsInfoGatherer>(this);
    FRoot = std::make_unique<TcxShellTreeRoot>(this, nullptr);
    FRoot->SetOnFolderChanged([this](TObject*, TcxCustomShellRoot*) { RootFolderChanged(); });
    FRoot->SetOnSettingsChanged([this](TObject*) { RootSettingsChanged(); });
    FDragDropSettings = std::make_unique<TcxDragDropSettings>();
    FDragDropSettings->SetOnChange([this](TObject*) { DragDropSettingsChanged(); });
    FOptions = std::make_unique<TcxShellTreeViewOptions>(this);
    FOptions->SetOnShowToolTipChanged([this](TObject*) {
        SetToolTips(FOptions->ShowToolTip());
        UpdateToolTipStyle();
    });
    FSmallImages = NewSystemSmallImages();
    FSmallImages->SetBkColor(clNone);
    FDropTarget = std::make_unique<TcxShellDropTargetLink>([this] { return new TcxShellTreeDropTarget(this); });
    SetDoubleBuffered(true);
    SetRightClickSelect(true);
    FAppEvents = std::make_unique<TApplicationEvents>(nullptr);
    FAppEvents->SetOnIdle([this](TObject*, bool& Done) { Idle(Done); });
}

TcxCustomInnerShellTreeView::~TcxCustomInnerShellTreeView() {
    FAppEvents.reset();
    UnregisterShellChangeNotify(FShellChangeNotifierData);
    if (HandleAllocated()) {
        if (FRefreshTimer) KillTimer(Handle(), RefreshTimerId);
        RevokeDragDrop(Handle());
    }
    SetListView(nullptr);
    // Nodes (and their producers) go while the gatherer and the options still stand.
    Items()->Clear();
    SetImages(nullptr);
    for (PItemIDList pidl : FPendingSelections) PidlFree(pidl);
    FPendingSelections.clear();
    FDropTarget.reset();
}

bool TcxCustomInnerShellTreeView::IsRootNode(TTreeNode* ANode) const { return ANode && !ANode->Parent(); }

TcxShellTreeItemProducer* TcxCustomInnerShellTreeView::ProducerOf(TTreeNode* ANode) const {
    return ANode ? static_cast<TcxShellTreeItemProducer*>(ANode->Data()) : nullptr;
}

TcxShellTreeItemProducer* TcxCustomInnerShellTreeView::ParentProducerOf(TTreeNode* ANode) const {
    return ANode ? ProducerOf(ANode->Parent()) : nullptr;
}

bool TcxCustomInnerShellTreeView::IsLoading() { return ComponentState().Contains(csLoading); }

bool TcxCustomInnerShellTreeView::IsDragAllowed() { return FDragDropSettings->AllowDragObjects(); }

void TcxCustomInnerShellTreeView::DragDropSettingsChanged() {
    if (!HandleAllocated()) return;
    auto style = static_cast<DWORD>(GetWindowLong(Handle(), GWL_STYLE));
    style = IsDragAllowed() ? (style & ~TVS_DISABLEDRAGDROP) : (style | TVS_DISABLEDRAGDROP);
    SetWindowLong(Handle(), GWL_STYLE, static_cast<LONG>(style));
}

void TcxCustomInnerShellTreeView::SetShowInfoTips(bool Value) {
    if (FShowInfoTips == Value) return;
    FShowInfoTips = Value;
    UpdateToolTipStyle();
}

void TcxCustomInnerShellTreeView::UpdateToolTipStyle() {
    if (!HandleAllocated()) return;
    auto style = static_cast<DWORD>(GetWindowLong(Handle(), GWL_STYLE));
    style = (style & ~TVS_INFOTIP) | TVS_NOTOOLTIPS;
    if (FShowInfoTips || FOptions->ShowToolTip()) style &= ~(TVS_INFOTIP | TVS_NOTOOLTIPS);
    if (FShowInfoTips) style |= TVS_INFOTIP;
    SetWindowLong(Handle(), GWL_STYLE, static_cast<LONG>(style));
}

void TcxCustomInnerShellTreeView::CreateParams(TCreateParams& Params) {
    TcxBaseInnerTreeView::CreateParams(Params);
    if (FShowInfoTips) Params.Style = (Params.Style | TVS_INFOTIP) & ~TVS_NOTOOLTIPS;
    if (IsDragAllowed()) Params.Style &= ~TVS_DISABLEDRAGDROP;
    else Params.Style |= TVS_DISABLEDRAGDROP;
}

void TcxCustomInnerShellTreeView::CreateWnd() {
    TcxBaseInnerTreeView::CreateWnd();
    SetImages(FSmallImages.get());
    FRoot->SetParentWindow(Handle());
    if (!IsLoading()) {
        if (!FRoot->Pidl()) FRoot->CheckRoot();
        UpdateNode(nullptr, false);
    }
    FDropTarget->Register(Handle());
}

void TcxCustomInnerShellTreeView::DestroyWnd() {
    // The nodes go with the window, and the selection they hand on as they go is no folder the
    // linked views are sent to; the change notification goes after, as the selection's moves
    // register it again.
    ClearNodes();
    UnregisterShellChangeNotify(FShellChangeNotifierData);
    FChangeBatch.WindowDestroyed();
    RevokeDragDrop(Handle());
    if (FRefreshTimer) {
        KillTimer(Handle(), RefreshTimerId);
        FRefreshTimer = 0;
    }
    FRefreshNode = nullptr;
    // The nodes are built again from the root with the next window.
    SetCreateWndRestores(false);
    TcxBaseInnerTreeView::DestroyWnd();
}

void TcxCustomInnerShellTreeView::Loaded() {
    TcxBaseInnerTreeView::Loaded();
    if (!FRoot->Pidl()) FRoot->CheckRoot();
    UpdateNode(nullptr, false);
}

void TcxCustomInnerShellTreeView::Notification(TComponent* AComponent, TOperation Operation) {
    TcxBaseInnerTreeView::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FListView) SetListView(nullptr);
}

void TcxCustomInnerShellTreeView::SetListView(TWinControl* Value) {
    if (Value == FListView) return;
    ChangeLinkedShellView(this, FListView, Value);
    if (!FListView || !HandleAllocated()) return;
    if (TTreeNode* selected = Selected()) {
        PItemIDList pidl = GetNodeAbsolutePIDL(selected);
        FDependedControls->Navigate(pidl);
        PidlFree(pidl);
    }
}

void TcxCustomInnerShellTreeView::RootFolderChanged() {
    ClearNodes();
    UpdateNode(nullptr, false);
    if (FOnRootChanged) FOnRootChanged(this, FRoot.get());
}

void TcxCustomInnerShellTreeView::RootSettingsChanged() {
    if (IsShellViewParentLoading(this)) return;
    FDependedControls->SynchronizeRoot(FRoot.get());
}

// ---- Nodes

void TcxCustomInnerShellTreeView::UpdateNode(TTreeNode* ANode, bool AFast) {
    if (IsLoading() || !HandleAllocated() || !FRoot->IsValid()) return;
    if (!ANode) {
        TTreeNode* first = Items()->GetFirstNode();
        if (first && first->Data()) {
            Items()->Clear();
            first = nullptr;
        }
        ANode = first ? first : Items()->Add(nullptr, u"");
        auto* producer = new TcxShellTreeItemProducer(this);
        producer->SetNode(ANode);
        ANode->SetData(producer);
    }
    if (AFast && ANode->Parent()) {
        RefreshExpandButton(ANode);
    } else {
        ANode->SetHasChildren(true);
        if (!CanExpand(ANode)) RefreshExpandButton(ANode);
    }
    CreateChangeNotification(ANode);
}

void TcxCustomInnerShellTreeView::RefreshExpandButton(TTreeNode* ANode) {
    TcxShellTreeItemProducer* parent = ParentProducerOf(ANode);
    TcxShellTreeItemProducer* own = ProducerOf(ANode);
    if (!parent || !own || !own->ShellItemInfo()) return;
    PItemIDList list;
    IShellFolder* folder;
    {
        TcxItemProducerLock lock(parent, false);
        list = PidlConcat(parent->FolderPidl(), own->ShellItemInfo()->pidl());
        folder = parent->ShellFolder();
    }
    auto freeList = Finally([&list] { PidlFree(list); });
    ANode->SetHasChildren(folder && ItemHasSubfolders(folder, list, parent->GetEnumFlags()));
}

bool TcxCustomInnerShellTreeView::CanExpand(TTreeNode* Node) {
    bool result = Node->Count() > 0 || LoadChildren(Node);
    return result && TcxBaseInnerTreeView::CanExpand(Node);
}

bool TcxCustomInnerShellTreeView::LoadChildren(TTreeNode* ANode) {
    TcxShellTreeItemProducer* producer = ProducerOf(ANode);
    if (!producer) return false;
    TInterfacePtr<IShellFolder> folder;
    PItemIDList list = nullptr;
    if (IsRootNode(ANode)) {
        folder = FRoot->ShellFolder();
        list = PidlCopy(FRoot->Pidl());
    } else {
        TcxShellTreeItemProducer* parent = ParentProducerOf(ANode);
        TcxShellItemInfo* item = producer->ShellItemInfo();
        if (!parent || !item) return false;
        TcxItemProducerLock lock(parent, false);
        ANode->SetHasChildren(item->IsFolder());
        if (!item->IsFolder()) return false;
        folder = BindFolder(parent->ShellFolder(), item->pidl());
        if (!folder) return false;
        list = PidlConcat(parent->FolderPidl(), item->pidl());
    }
    auto freeList = Finally([&list] { PidlFree(list); });
    if (!folder) return false;
    const Integer preload =
        FOptions->ShowNonFolders() ? 0 : static_cast<Integer>(SendMessage(Handle(), TVM_GETVISIBLECOUNT, 0, 0));
    // Items left from a former reading (a node whose children were deleted) go first.
    if (producer->Items()->Count() > 0 || producer->FolderPidl()) producer->ClearItems();
    producer->ProcessItems(folder.Get(), list, preload, ANode);
    return ANode->Count() > 0;
}

TTreeNode* TcxCustomInnerShellTreeView::AddChildNode(TTreeNode* ANode, TcxShellItemInfo* AItem) {
    auto* producer = new TcxShellTreeItemProducer(this);
    producer->SetShellItemInfo(AItem);
    TTreeNode* child = Items()->AddChildObject(ANode, AItem->Name(), producer);
    producer->SetNode(child);
    AItem->SetData(child);
    child->SetImageIndex(AItem->IconIndex());
    child->SetSelectedIndex(AItem->OpenIconIndex());
    child->SetHasChildren(AItem->HasSubfolder());
    child->SetCut(AItem->IsGhosted());
    child->SetOverlayIndex(AItem->OverlayIndex());
    return child;
}

void TcxCustomInnerShellTreeView::UpdateChildNode(TTreeNode* ANode, TcxShellItemInfo* AItem) {
    ANode->SetImageIndex(AItem->IconIndex());
    ANode->SetSelectedIndex(AItem->OpenIconIndex());
    ANode->SetText(AItem->Name());
    // A node whose children were read knows better than the item's first guess.
    if (ANode->Count() == 0) ANode->SetHasChildren(AItem->HasSubfolder());
    ANode->SetCut(AItem->IsGhosted());
    ANode->SetOverlayIndex(AItem->OverlayIndex());
}

void TcxCustomInnerShellTreeView::SetChildCount(TTreeNode* ANode, Integer ACount) {
    if (ACount <= 0) {
        ANode->DeleteChildren();
        ANode->SetHasChildren(false);
        return;
    }
    TcxShellTreeItemProducer* producer = ProducerOf(ANode);
    TcxItemProducerLock lock(producer, false);
    Items()->BeginUpdate();
    auto endUpdate = Finally([this] { Items()->EndUpdate(); });
    for (Integer i = 0; i < producer->Items()->Count(); ++i) AddChildNode(ANode, ItemAt(producer, i));
    if (ANode->Count() == 0) ANode->SetHasChildren(false);
}

void TcxCustomInnerShellTreeView::Delete(TTreeNode* Node) {
    if (TcxShellTreeItemProducer* producer = ProducerOf(Node)) {
        if (TcxShellItemInfo* item = producer->ShellItemInfo()) item->SetData(nullptr);
        Node->SetData(nullptr);
        delete producer;
    }
    if (FTopNode == Node) FTopNode = nullptr;
    if (FDragSourceNode == Node) FDragSourceNode = nullptr;
    if (FDragSourceNodeParent == Node) FDragSourceNodeParent = nullptr;
    if (FRefreshNode == Node) FRefreshNode = nullptr;
    TcxBaseInnerTreeView::Delete(Node);
}

PItemIDList TcxCustomInnerShellTreeView::GetNodeAbsolutePIDL(TTreeNode* ANode) {
    TcxShellTreeItemProducer* producer = ProducerOf(ANode);
    if (!producer) return nullptr;
    {
        TcxItemProducerLock lock(producer, false);
        if (producer->FolderPidl()) return PidlCopy(producer->FolderPidl());
    }
    if (!FRoot->Pidl()) FRoot->CheckRoot();
    if (IsRootNode(ANode)) return PidlCopy(FRoot->Pidl());
    TcxShellTreeItemProducer* parent = ParentProducerOf(ANode);
    TcxItemProducerLock lock(parent, false);
    return producer->ShellItemInfo() ? PidlCopy(producer->ShellItemInfo()->FullPIDL()) : nullptr;
}

TTreeNode* TcxCustomInnerShellTreeView::FindNodeByPidl(LPCITEMIDLIST APidl) {
    TTreeNode* node = Items()->GetFirstNode();
    if (!node || !APidl || !FRoot->Pidl()) return nullptr;
    if (PidlEqual(APidl, FRoot->Pidl())) return node;
    if (!PidlIsParent(FRoot->Pidl(), APidl)) return nullptr;
    LPCITEMIDLIST rest = APidl;
    for (Integer i = PidlCount(FRoot->Pidl()); i > 0 && rest; --i) rest = PidlNext(rest);
    while (rest && PidlSize(rest) > 0) {
        PItemIDList single = PidlFirst(rest);
        const Integer index = ProducerOf(node)->GetItemIndexByPidl(single);
        PidlFree(single);
        if (index < 0 || index >= node->Count()) return nullptr;
        node = node->Item(index);
        rest = PidlNext(rest);
    }
    return node;
}

// ---- Selection, expansion and the background fetch

void TcxCustomInnerShellTreeView::Change(TTreeNode* Node) {
    TcxBaseInnerTreeView::Change(Node);
    TTreeNode* selected = Selected();
    if (selected) UpdateNode(selected, !FNavigation);
    TopNodeCheck();
    if (FNavigation || FClearingNodes || !selected) return;
    PItemIDList pidl = GetNodeAbsolutePIDL(selected);
    FDependedControls->Navigate(pidl);
    PidlFree(pidl);
}

void TcxCustomInnerShellTreeView::Expand(TTreeNode* Node) {
    TcxBaseInnerTreeView::Expand(Node);
    RequestVisibleItems();
}

void TcxCustomInnerShellTreeView::TopNodeCheck() {
    if (!HandleAllocated()) return;
    TTreeNode* top = TopItem();
    if (top == FTopNode) return;
    FTopNode = top;
    RequestVisibleItems();
}

void TcxCustomInnerShellTreeView::RequestVisibleItems() {
    if (FLockVisibleUpdate > 0 || !HandleAllocated()) return;
    TList items;
    const Integer visible = static_cast<Integer>(SendMessage(Handle(), TVM_GETVISIBLECOUNT, 0, 0)) + 1;
    TTreeNode* node = TopItem();
    for (Integer i = 0; node && i < visible; ++i) {
        if (node->Parent()) {
            TcxShellTreeItemProducer* parent = ParentProducerOf(node);
            TcxShellTreeItemProducer* own = ProducerOf(node);
            if (parent && own && own->ShellItemInfo()) {
                TcxItemProducerLock lock(parent, false);
                TcxShellItemInfo* item = own->ShellItemInfo();
                if (!item->Updated() || !item->Processed()) items.Add(item);
            }
        }
        node = Items()->GetNode(
            reinterpret_cast<HTREEITEM>(SendMessage(Handle(), TVM_GETNEXTITEM, TVGN_NEXTVISIBLE,
                                                    reinterpret_cast<LPARAM>(node->ItemId()))));
    }
    FItemsInfoGatherer->ClearVisibleItems();
    FItemsInfoGatherer->RequestItems(&items);
}

void TcxCustomInnerShellTreeView::Idle(bool& Done) {
    bool more = false;
    TcxShellItemInfo* item = FItemsInfoGatherer->TakeProcessedItem(more);
    if (more) Done = false;
    if (!item) return;
    TcxCustomItemProducer* producer = item->ItemProducer();
    TcxItemProducerLock lock(producer, false);
    if (auto* node = static_cast<TTreeNode*>(item->Data())) UpdateChildNode(node, item);
    item->SetProcessed(true);
}

// ---- Navigation

void TcxCustomInnerShellTreeView::Navigate(LPCITEMIDLIST APidl) {
    if (!APidl || !HandleAllocated()) return;
    try {
        GetDesktopFolder();
    } catch (const Exception&) {
        return;
    }
    FNavigation = true;
    Items()->BeginUpdate();
    auto done = Finally([this] {
        Items()->EndUpdate();
        FNavigation = false;
        if (TTreeNode* selected = Selected())
            PostMessage(Handle(), TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(selected->ItemId()));
    });
    if (FRoot->Pidl() && PidlCount(APidl) < PidlCount(FRoot->Pidl())) {
        FRoot->SetPidl(APidl);
        if (TTreeNode* first = Items()->GetFirstNode()) SetSelected(first);
        return;
    }
    TTreeNode* node = Items()->GetFirstNode();
    if (!node) return;
    SetSelected(node);
    LPCITEMIDLIST rest = APidl;
    for (Integer i = FRoot->Pidl() ? PidlCount(FRoot->Pidl()) : 0; i > 0 && rest; --i) rest = PidlNext(rest);
    while (rest && PidlSize(rest) > 0) {
        TTreeNode* selected = Selected();
        if (!selected) break;
        if (selected->Count() == 0) LoadChildren(selected);
        PItemIDList single = PidlFirst(rest);
        const Integer index = ProducerOf(selected)->GetItemIndexByPidl(single);
        PidlFree(single);
        if (index < 0 || index >= selected->Count()) break;
        SetSelected(selected->Item(index));
        rest = PidlNext(rest);
    }
}

void TcxCustomInnerShellTreeView::RestoreSelection(PItemIDList APidl) {
    const bool autoExpand = AutoExpand();
    SetAutoExpand(false);
    {
        auto restore = Finally([&] { SetAutoExpand(autoExpand); });
        SendMessage(Handle(), WM_CXSHELL_NAVIGATE, reinterpret_cast<WPARAM>(APidl), 0);
    }
    PidlFree(APidl);
    if (TTreeNode* selected = Selected()) {
        PItemIDList pidl = GetNodeAbsolutePIDL(selected);
        FDependedControls->Navigate(pidl);
        PidlFree(pidl);
    }
}

// ---- Shell changes

void TcxCustomInnerShellTreeView::CreateChangeNotification(TTreeNode* ANode) {
    if (FIsChangeNotificationCreationLocked || !HandleAllocated()) return;
    FShellChangeNotificationCreation = true;
    auto done = Finally([this] { FShellChangeNotificationCreation = false; });
    TTreeNode* node = ANode ? ANode : Selected();
    if (!node) node = Items()->GetFirstNode();
    if (FOptions->TrackShellChanges() && node) {
        PItemIDList pidl = GetNodeAbsolutePIDL(node);
        RegisterShellChangeNotify(pidl, Handle(), WM_CXSHELL_CHANGENOTIFY, FShellChangeNotifierData, true);
        PidlFree(pidl);
    } else {
        UnregisterShellChangeNotify(FShellChangeNotifierData);
    }
}

bool TcxCustomInnerShellTreeView::IsTreeChange(LONG AEvent, LPCITEMIDLIST APidl1) {
    return AEvent != SHCNE_UPDATEITEM || FindNodeByPidl(APidl1);
}

void TcxCustomInnerShellTreeView::HandleShellChange(LONG AEvent, PItemIDList APidl1, PItemIDList APidl2) {
    if (FShellChangeNotificationCreation || FIsUpdating) return;
    FChangeBatch.Add(AEvent, APidl1, APidl2);
}

void TcxCustomInnerShellTreeView::HandleShellChanges(const std::vector<TcxShellChange>& AChanges) {
    if (FIsUpdating) return;
    std::vector<const TcxShellChange*> handled;
    for (const TcxShellChange& change : AChanges)
        if (IsTreeChange(change.Event, change.Pidl1)) handled.push_back(&change);
    if (handled.empty()) return;
    // One rebuild answers every change of the batch.
    ThenClosing([&] { RebuildTree(AChanges); },
                [&] {
                    if (FOnShellChange)
                        for (const TcxShellChange* change : handled)
                            FOnShellChange(this, static_cast<Cardinal>(change->Event), change->Pidl1, change->Pidl2);
                });
}

void TcxCustomInnerShellTreeView::RebuildTree(const std::vector<TcxShellChange>& AChanges) {
    // A drop under way still reads the nodes it is over.
    if (FIsDragging || (FDropTarget->Target() && FDropTarget->Target()->DraggedObject())) return;
    if (!HandleAllocated()) return;
    FIsUpdating = true;
    Items()->BeginUpdate();
    HWND parentWindow = Parent() && Parent()->HandleAllocated() ? Parent()->Handle() : nullptr;
    if (parentWindow) SendMessage(parentWindow, WM_SETREDRAW, 0, 0);
    std::vector<PItemIDList> expanded;
    PItemIDList current = nullptr;
    auto done = Finally([&] {
        for (PItemIDList pidl : expanded) PidlFree(pidl);
        PidlFree(current);
        if (parentWindow) {
            SendMessage(parentWindow, WM_SETREDRAW, 1, 0);
            InvalidateRect(parentWindow, nullptr, TRUE);
        }
        Items()->EndUpdate();
        FIsUpdating = false;
    });
    Integer topIndex = TopItem() ? TopItem()->AbsoluteIndex() : -1;
    for (TTreeNode* node = Items()->GetFirstNode(); node; node = node->GetNext())
        if (node->Expanded()) expanded.push_back(IsRootNode(node) ? nullptr : GetNodeAbsolutePIDL(node));
    // A selection still to be restored after a former rebuild is the user's folder; the
    // selection now is whatever the clearing left (the root).
    if (!FPendingSelections.empty()) current = PidlCopy(FPendingSelections.back());
    else if (TTreeNode* selected = Selected()) current = GetNodeAbsolutePIDL(selected);
    else current = PidlCopy(FRoot->Pidl());
    // The restores still posted are replaced by this rebuild's own: their messages find
    // nothing pending and are dropped.
    for (PItemIDList pidl : FPendingSelections) PidlFree(pidl);
    FPendingSelections.clear();
    // Folders another program renamed (or moved a folder above) are restored under their new
    // names.
    for (PItemIDList& pidl : expanded) FollowRename(pidl, AChanges);
    FollowRename(current, AChanges);

    ClearNodes();
    // A root that went takes the tree to where it went, or to its nearest existing parent.
    if (PItemIDList root = ShellFolderAfterChanges(FRoot->Pidl(), AChanges)) {
        auto freeRoot = Finally([&root] { PidlFree(root); });
        FRoot->SetPidl(root);
    } else {
        UpdateNode(nullptr, false);
    }

    for (PItemIDList pidl : expanded)
        if (TTreeNode* node = FindNodeByPidl(pidl ? pidl : FRoot->Pidl())) node->Expand(false);
    if (topIndex >= 0 && topIndex < Items()->Count()) SetTopItem(Items()->Item(topIndex));
    if (current) {
        PItemIDList target = PidlCopy(current);
        while (!FindNodeByPidl(target) && PidlSize(target) > 0) {
            PItemIDList parent = PidlParent(target);
            PidlFree(target);
            target = parent;
        }
        FPendingSelections.push_back(target);
        PostMessage(Handle(), WM_CXSHELL_RESTORESELECTION, reinterpret_cast<WPARAM>(target), 0);
    }
}

void TcxCustomInnerShellTreeView::ClearNodes() {
    const bool clearing = FClearingNodes;
    FClearingNodes = true;
    auto done = Finally([this, clearing] { FClearingNodes = clearing; });
    Items()->Clear();
}

void TcxCustomInnerShellTreeView::FollowRename(PItemIDList& APidl, const std::vector<TcxShellChange>& AChanges) {
    if (PItemIDList renamed = RenamedShellFolder(APidl, AChanges)) {
        PidlFree(APidl);
        APidl = renamed;
    }
}

void TcxCustomInnerShellTreeView::UpdateContent() {
    if (!HandleAllocated()) return;
    if (!FRoot->ShellFolder()) FRoot->CheckRoot();
    TcxShellChangeRecord change;
    change.PIDL1 = FRoot->Pidl();
    SendMessage(Handle(), WM_CXSHELL_TREECHANGE, reinterpret_cast<WPARAM>(&change), 0);
}

void TcxCustomInnerShellTreeView::RefreshNodeChildren(TTreeNode* ANode) {
    TcxShellTreeItemProducer* producer = ProducerOf(ANode);
    if (!producer) return;
    ++FLockVisibleUpdate;
    {
        auto unlock = Finally([this] {
            if (FLockVisibleUpdate > 0) --FLockVisibleUpdate;
        });
        TCursorGuard hourglass;
        FItemsInfoGatherer->ClearFetchQueue(producer);
        if (!producer->CheckUpdates()) UpdateNode(ANode, false);
    }
    RequestVisibleItems();
}

void TcxCustomInnerShellTreeView::RefreshTimer() {
    KillTimer(Handle(), RefreshTimerId);
    FRefreshTimer = 0;
    TTreeNode* node = FRefreshNode;
    FRefreshNode = nullptr;
    if (node) RefreshNodeChildren(node);
    if (auto* container = dynamic_cast<TcxTreeViewContainer*>(FContainer)) container->InnerScrollBarsChanged();
}

// ---- Renaming

bool TcxCustomInnerShellTreeView::CanEdit(TTreeNode* Node) {
    TcxShellTreeItemProducer* parent = ParentProducerOf(Node);
    TcxShellTreeItemProducer* own = ProducerOf(Node);
    if (!parent || !own || !own->ShellItemInfo()) return false;
    bool canRename;
    {
        TcxItemProducerLock lock(parent, true);
        TcxShellItemInfo* item = own->ShellItemInfo();
        if (!item->Updated()) item->CheckUpdate(parent->ShellFolder(), parent->FolderPidl());
        canRename = item->CanRename();
    }
    return canRename && TcxBaseInnerTreeView::CanEdit(Node);
}

void TcxCustomInnerShellTreeView::Edit(const TVITEMW& Item) {
    TTreeNode* node = Items()->GetNode(Item.hItem);
    const String former = node ? node->Text() : String();
    TcxBaseInnerTreeView::Edit(Item);
    if (!node || !node->Parent() || node->Text() == former) return;
    TcxShellTreeItemProducer* parent = ParentProducerOf(node);
    TcxShellTreeItemProducer* own = ProducerOf(node);
    if (!parent || !own || !own->ShellItemInfo() || !parent->ShellFolder()) {
        node->SetText(former);
        return;
    }
    String name;
    {
        TcxItemProducerLock lock(parent, false);
        name = ShellLabelEditName(parent->ShellFolder(), own->ShellItemInfo()->pidl(), former, node->Text());
    }
    if (name.empty()) {
        node->SetText(former);
        return;
    }
    UnregisterShellChangeNotify(FShellChangeNotifierData);
    PItemIDList renamed = nullptr;
    HRESULT hr;
    {
        TcxItemProducerLock lock(parent, false);
        hr = parent->ShellFolder()->SetNameOf(Handle(), own->ShellItemInfo()->pidl(), name.c_str(),
                                              SHGDN_INFOLDER | SHGDN_FORPARSING, &renamed);
    }
    if (!Succeeded(hr) || !renamed) {
        PidlFree(renamed);
        node->SetText(former);
        CreateChangeNotification(nullptr);
        return;
    }
    {
        // The fetch thread may be reading the identifier being replaced.
        TcxItemProducerLock lock(parent, true);
        own->ShellItemInfo()->SetNewPidl(parent->ShellFolder(), parent->FolderPidl(), renamed);
    }
    PidlFree(renamed);
    // What was read below the former name belongs to a folder that no longer exists: the
    // node is read afresh when it next expands.
    if (node->Expanded()) node->Collapse(false);
    node->DeleteChildren();
    FItemsInfoGatherer->ClearFetchQueue(own);
    own->ClearItems();
    UpdateNode(node, true);
}

// ---- Context menu and dragging

void TcxCustomInnerShellTreeView::ShowContextMenu(TMessage& Message) {
    TPoint screen{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
    if (Message.LParam == -1) {
        TTreeNode* selected = Selected();
        TRect r = selected ? selected->DisplayRect(true) : TRect{};
        screen = ClientToScreen(TPoint{r.Left, r.Bottom});
    }
    const TPoint client = ScreenToClient(screen);
    TTreeNode* node = GetNodeAt(client.X, client.Y);
    if (Message.LParam == -1) node = Selected();
    if (!FOptions->ContextMenus() || !node) {
        TcxBaseInnerTreeView::WndProc(Message);
        return;
    }
    Message.Result = 0;
    TcxShellTreeItemProducer* parent = ParentProducerOf(node);
    TcxShellTreeItemProducer* own = ProducerOf(node);
    if (!parent || !own || !own->ShellItemInfo()) return;
    // The menu runs a loop of its own, in which shell changes arrive: it works on a copy and
    // the folder held here, without the item lock (a rebuild would wait for the fetch, which
    // may wait for that lock), and the changes wait until the menu ends.
    TcxShellModalScope modal(FChangeBatch);
    TList pidls;
    TInterfacePtr<IShellFolder> folder = CopyItemForModalLoop(parent, own->ShellItemInfo(), pidls);
    auto freeItem = Finally([&pidls] { PidlFree(static_cast<PItemIDList>(pidls.Items(0))); });
    CreateChangeNotification(node);
    FIsChangeNotificationCreationLocked = true;
    auto done = Finally([this] { FIsChangeNotificationCreationLocked = false; });
    ShowShellContextMenu(Handle(), folder.Get(), &pidls, screen);
}

void TcxCustomInnerShellTreeView::StartNodeDrag(TTreeNode* ANode) {
    if (!ANode || IsRootNode(ANode) || !IsDragAllowed()) return;
    SetSelected(ANode);
    TcxShellTreeItemProducer* parent = ParentProducerOf(ANode);
    TcxShellTreeItemProducer* own = ProducerOf(ANode);
    if (!parent || !own || !own->ShellItemInfo()) return;
    FDragSourceNode = ANode;
    FDragSourceNodeParent = ANode->Parent();
    {
        // As the menu: a copy, the folder held, no item lock, changes held back.
        TcxShellModalScope modal(FChangeBatch);
        TList pidls;
        TInterfacePtr<IShellFolder> folder = CopyItemForModalLoop(parent, own->ShellItemInfo(), pidls);
        auto freeItem = Finally([&pidls] { PidlFree(static_cast<PItemIDList>(pidls.Items(0))); });
        FIsDragging = true;
        auto done = Finally([this] { FIsDragging = false; });
        StartShellDrag(Handle(), folder.Get(), &pidls, FDragDropSettings.get());
    }
    TTreeNode* sourceParent = FDragSourceNode ? FDragSourceNodeParent : nullptr;
    FDragSourceNode = nullptr;
    FDragSourceNodeParent = nullptr;
    if (sourceParent) RefreshNodeChildren(sourceParent);
}

void TcxCustomInnerShellTreeView::CNNotify(TMessage& Message) {
    auto* hdr = reinterpret_cast<NMHDR*>(Message.LParam);
    if (hdr && (hdr->code == TVN_BEGINDRAGW || hdr->code == TVN_BEGINRDRAGW)) {
        auto* nm = reinterpret_cast<NMTREEVIEWW*>(hdr);
        Message.Result = 0;
        StartNodeDrag(Items()->GetNode(nm->itemNew.hItem));
        return;
    }
    if (hdr && hdr->code == TVN_GETINFOTIPW) {
        auto* tip = reinterpret_cast<NMTVGETINFOTIPW*>(hdr);
        TTreeNode* node = Items()->GetNode(tip->hItem);
        Message.Result = 0;
        if (node && node->Parent())
            if (TcxShellTreeItemProducer* parent = ParentProducerOf(node))
                parent->DoGetInfoTip(Handle(), node->Index(), tip->cchTextMax, tip->pszText);
        return;
    }
    TcxBaseInnerTreeView::CNNotify(Message);
}

void TcxCustomInnerShellTreeView::KeyDown(Word& Key, TShiftState Shift) {
    TcxBaseInnerTreeView::KeyDown(Key, Shift);
    if (Key == VK_F5) {
        UpdateContent();
        Key = 0;
    }
}

// ---- Messages

void TcxCustomInnerShellTreeView::WndProc(TMessage& Message) {
    if (Message.Msg == WM_CXSHELL_TREECHANGE && !FChangeBatch.InModal()) {
        // Asked for by the tree itself (F5, a content update): at once, not batched.
        auto* change = reinterpret_cast<TcxShellChangeRecord*>(Message.WParam);
        if (FShellChangeNotificationCreation || FIsUpdating) return;
        const LONG event = static_cast<LONG>(Message.LParam);
        TcxShellChange now{event, change ? change->PIDL1 : nullptr, change ? change->PIDL2 : nullptr};
        HandleShellChanges({now});
        return;
    }
    if (HandleShellViewMessage(Message, WM_CXSHELL_TREECHANGE, this, FRoot.get(),
                               [this](LONG AEvent, PItemIDList APidl1, PItemIDList APidl2) {
                                   HandleShellChange(AEvent, APidl1, APidl2);
                               }))
        return;
    auto nodeOf = [](LPARAM AParam) { return reinterpret_cast<TTreeNode*>(AParam); };
    switch (Message.Msg) {
        case WM_CXSHELL_SETITEMSCOUNT:
            SetChildCount(nodeOf(Message.LParam), static_cast<Integer>(Message.WParam));
            return;
        case WM_CXSHELL_UPDATEITEM: {
            TTreeNode* node = nodeOf(Message.LParam);
            const auto index = static_cast<Integer>(Message.WParam);
            TcxShellTreeItemProducer* producer = ProducerOf(node);
            if (!producer || index < 0 || index >= node->Count()) return;
            TcxItemProducerLock lock(producer, false);
            if (TcxShellItemInfo* item = ItemAt(producer, index)) UpdateChildNode(node->Item(index), item);
            return;
        }
        case WM_CXSHELL_REMOVEITEM: {
            TTreeNode* node = nodeOf(Message.LParam);
            const auto index = static_cast<Integer>(Message.WParam);
            if (node && index >= 0 && index < node->Count()) node->Item(index)->Delete();
            return;
        }
        case WM_CXSHELL_ADDITEM: {
            TTreeNode* node = nodeOf(Message.LParam);
            TcxShellTreeItemProducer* producer = ProducerOf(node);
            TcxItemProducerLock lock(producer, false);
            if (TcxShellItemInfo* item = ItemAt(producer, static_cast<Integer>(Message.WParam))) AddChildNode(node, item);
            return;
        }
        case WM_CXSHELL_RELOAD:
            if (!IsLoading()) UpdateContent();
            return;
        case WM_CXSHELL_CHANGE: {
            // The node may have gone while the message waited.
            TTreeNode* target = nodeOf(static_cast<LPARAM>(Message.WParam));
            TTreeNode* node = Items()->GetFirstNode();
            while (node && node != target) node = node->GetNext();
            if (!node) return;
            FRefreshNode = node;
            FRefreshTimer = SetTimer(Handle(), RefreshTimerId, RefreshDelay, nullptr);
            return;
        }
        case WM_TIMER:
            if (Message.WParam == RefreshTimerId) {
                RefreshTimer();
                return;
            }
            if (FChangeBatch.HandleTimer(Message.WParam)) return;
            break;
        case WM_CXSHELL_NAVIGATE:
            Navigate(reinterpret_cast<LPCITEMIDLIST>(Message.WParam));
            return;
        case WM_CXSHELL_RESTORESELECTION: {
            auto pidl = reinterpret_cast<PItemIDList>(Message.WParam);
            auto pending = std::find(FPendingSelections.begin(), FPendingSelections.end(), pidl);
            if (pending == FPendingSelections.end()) return;
            if (FIsChangeNotificationCreationLocked) {
                PostMessage(Handle(), Message.Msg, Message.WParam, Message.LParam);
                return;
            }
            FPendingSelections.erase(pending);
            RestoreSelection(pidl);
            return;
        }
        case WM_CONTEXTMENU:
            ShowContextMenu(Message);
            return;
        default: break;
    }
    TcxBaseInnerTreeView::WndProc(Message);
    switch (Message.Msg) {
        case WM_SIZE: RequestVisibleItems(); break;
        case WM_VSCROLL:
        case WM_MOUSEWHEEL:
        case TVM_ENSUREVISIBLE: TopNodeCheck(); break;
        default: break;
    }
}
