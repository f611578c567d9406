#pragma once
// The option and root classes of the shell list and tree views.

#include "controls/shell/cxShellChangeBatch.h"
#include "controls/shell/cxShellCommon.h"
#include "controls/shell/cxListView.h"
#include "controls/shell/cxTreeView.h"
#include "platform/ui/AppEvnts.h"

#include <vector>

class TcxShellListViewOptions : public TcxShellOptions {
    QV_CLASS(TcxShellListViewOptions, TcxShellOptions)

    using TcxShellOptions::TcxShellOptions;
    void Assign(TPersistent* Source) override;

    // Double click or Enter on a file opens it.
    bool AutoExecute() const { return FAutoExecute; }
    void SetAutoExecute(bool Value) { FAutoExecute = Value; }
    // Double click or Enter on a folder opens it; Backspace goes to the parent.
    bool AutoNavigate() const { return FAutoNavigate; }
    void SetAutoNavigate(bool Value) { FAutoNavigate = Value; }

private:
    bool FAutoExecute = true;
    bool FAutoNavigate = true;
};

class TcxShellListRoot : public TcxCustomShellRoot {
    QV_CLASS(TcxShellListRoot, TcxCustomShellRoot)
    using TcxCustomShellRoot::TcxCustomShellRoot;
};

class TcxShellTreeRoot : public TcxCustomShellRoot {
    QV_CLASS(TcxShellTreeRoot, TcxCustomShellRoot)
    using TcxCustomShellRoot::TcxCustomShellRoot;
};

// ---- Change notification and linked views

// One view's registration: the handle (0 when none stands) and its own copy of the folder's
// list, kept after a failed registration so the same folder is not tried again.
struct TcxShellChangeNotifierData {
    ULONG Handle = 0;
    PItemIDList PIDL = nullptr;
};

inline constexpr int ShellChangeNotifySources = SHCNRF_InterruptLevel | SHCNRF_ShellLevel | SHCNRF_NewDelivery;
inline constexpr LONG ShellChangeNotifyEvents = SHCNE_RENAMEITEM | SHCNE_CREATE | SHCNE_DELETE | SHCNE_MKDIR | SHCNE_RMDIR |
                                                SHCNE_ATTRIBUTES | SHCNE_UPDATEDIR | SHCNE_UPDATEITEM |
                                                SHCNE_UPDATEIMAGE | SHCNE_RENAMEFOLDER;

// Registers the window for changes in the folder (and below it when recursive); asking again
// for the folder already registered leaves the registration as it stands.
void RegisterShellChangeNotify(LPCITEMIDLIST APidl, HWND AWindow, UINT AMessage, TcxShellChangeNotifierData& AData,
                               bool ARecursive);
void UnregisterShellChangeNotify(TcxShellChangeNotifierData& AData);
// Reads the change a WM_CXSHELL_CHANGENOTIFY message carries: copies of its two lists (freed
// by the caller with PidlFree). False when the message holds no pending change.
bool ReadShellChangeNotification(const TMessage& AMessage, LONG& AEvent, PItemIDList& APidl1, PItemIDList& APidl2);

class TcxShellDependedControls;

// What a linkable view offers its partners: its root, and the views that follow it.
class IcxShellRoot : public virtual IInterface {
    QV_INTERFACE(IcxShellRoot, "{C819D99E-4368-400C-B4C4-0021E6B5C260}")
public:
    virtual TcxCustomShellRoot* GetRoot() = 0;
};

class IcxShellDependedControls : public virtual IInterface {
    QV_INTERFACE(IcxShellDependedControls, "{93CE18BE-90F7-4CD1-B6DF-B578E2776DCA}")
public:
    virtual TcxShellDependedControls* GetDependedControls() = 0;
};

// The views that follow a view, borrowed, in the order they were added.
class TcxShellDependedControls : public TList {
    QV_CLASS(TcxShellDependedControls, TList)

    void Add(TWinControl* AControl) { TList::Add(AControl); }
    // Removes the first occurrence; a control not in the list is no error.
    void Remove(TWinControl* AControl) { TList::Remove(AControl); }
    TWinControl* Controls(Integer AIndex) const { return static_cast<TWinControl*>(Items(AIndex)); }
    // Every dependent with a parent shows the folder (its window made when it has none).
    void Navigate(LPCITEMIDLIST AItem);
    // Every dependent with a window takes the root's settings.
    void SynchronizeRoot(TcxCustomShellRoot* ARoot);
};

// Links a view to a new partner (nil unlinks): the two drop each other from their dependents
// and free notifications, then the new pair add each other and the view's dependents take its
// root. Nothing happens when the partner is the current one.
void ChangeLinkedShellView(TWinControl* AView, TWinControl*& APartner, TWinControl* ANewPartner);

// ---- What the shell tree and list views share

using TcxShellAddFolderEvent = std::function<void(TObject* Sender, TcxShellFolder* AFolder, bool& ACanAdd)>;
using TcxShellChangeHandler = std::function<void(LONG AEvent, PItemIDList APidl1, PItemIDList APidl2)>;

// A folder is listed; anything else when the options' mask accepts its file name. The view's
// OnAddFolder, with the view as sender, may change the answer.
bool ShellViewCanAddFolder(TWinControl* AView, TcxShellOptions* AOptions, const TcxShellAddFolderEvent& AOnAddFolder,
                           TcxShellFolder* AFolder);
// Where a folder a view shows is once the changes are done: null while it still stands (or is
// the desktop, or has no path to check); else the folder under its new name when a rename of
// it or of a folder above it is among the changes and that folder exists; else its nearest
// existing parent. A new list.
PItemIDList ShellFolderAfterChanges(LPCITEMIDLIST AFolder, const std::vector<TcxShellChange>& AChanges);
// The folder under its new name when a rename among the changes moved it (or a folder above
// it) and that folder exists; null otherwise. A new list.
PItemIDList RenamedShellFolder(LPCITEMIDLIST AFolder, const std::vector<TcxShellChange>& AChanges);
// The system's small icons as an image list that shares them.
std::unique_ptr<TCustomImageList> NewSystemSmallImages();
// Whether the view's parent is still being read: linked views are not told of it meanwhile.
bool IsShellViewParentLoading(TWinControl* AView);
// The messages both views answer alike: the shell's change notification (read, handed on, its
// lists freed), a change given as a record (message AChangeMessage) and a linked view's root
// (taken unless the parent is loading). False for any other message.
bool HandleShellViewMessage(TMessage& Message, UINT AChangeMessage, TWinControl* AView, TcxCustomShellRoot* ARoot,
                            const TcxShellChangeHandler& AHandleChange);

// The view's drop target: made with its first window, registered with each window and
// detached from the view when it goes (a drag under way may still hold it).
class TcxShellDropTargetLink {
public:
    explicit TcxShellDropTargetLink(std::function<TcxShellDropTarget*()> AFactory) : FFactory(std::move(AFactory)) {}
    ~TcxShellDropTargetLink();
    TcxShellDropTargetLink(const TcxShellDropTargetLink&) = delete;
    TcxShellDropTargetLink& operator=(const TcxShellDropTargetLink&) = delete;
    void Register(HWND AWindow);
    // Null until the first window.
    TcxShellDropTarget* Target() const { return FTarget; }

private:
    std::function<TcxShellDropTarget*()> FFactory;
    TcxShellDropTarget* FTarget = nullptr;  // counted reference
};

// What the list and tree containers share: the shell view messages are the inner view's
// (false for any other message), and leaving the container first writes its data source
// (once at a time, never while it is destroyed), taking the focus back should that fail.
bool ForwardShellViewMessage(TMessage& Message, TWinControl* AInner);
// The path of a list the caller hands over (freed here); empty for none or a virtual folder.
String TakePidlPath(PItemIDList APidl);
void ShellContainerExit(TWinControl* AContainer, TcxDataBinding* ADataBinding, bool& AIsExitProcessing,
                        const std::function<void()>& AInheritedExit);

// ---- Shell tree view

class TcxCustomInnerShellTreeView;

// The tree's options: a change that alters the content rebuilds the tree.
class TcxShellTreeViewOptions : public TcxShellOptions {
    QV_CLASS(TcxShellTreeViewOptions, TcxShellOptions)
    using TcxShellOptions::TcxShellOptions;

protected:
    void NotifyChanged() override;
};

// A change given as its two lists (message WM_CXSHELL_TREECHANGE).
struct TcxShellChangeRecord {
    PItemIDList PIDL1 = nullptr;
    PItemIDList PIDL2 = nullptr;
};

using TcxShellChangeEvent =
    std::function<void(TObject* Sender, Cardinal AEventID, PItemIDList APIDL1, PItemIDList APIDL2)>;

// The producer of one node: its items are the node's children, and an item's Data is its
// child node.
class TcxShellTreeItemProducer : public TcxCustomItemProducer {
    QV_CLASS(TcxShellTreeItemProducer, TcxCustomItemProducer)
    explicit TcxShellTreeItemProducer(TcxCustomInnerShellTreeView* AOwner);
    ~TcxShellTreeItemProducer() override;

    using TcxCustomItemProducer::ProcessItems;
    void ProcessItems(IShellFolder* AIFolder, PItemIDList APIDL, Integer APreloadItemCount, TTreeNode* ANode);
    // Merges the folder's current content: gone items are announced and freed, new ones
    // appended and announced. False when the folder cannot be read.
    bool CheckUpdates();

    TTreeNode* Node() const { return FNode; }
    void SetNode(TTreeNode* Value) { FNode = Value; }
    TcxShellItemInfo* ShellItemInfo() const { return FShellItemInfo; }
    void SetShellItemInfo(TcxShellItemInfo* Value) { FShellItemInfo = Value; }
    const TNotifyEvent& OnDestroy() const { return FOnDestroy; }
    void SetOnDestroy(TNotifyEvent Value) { FOnDestroy = std::move(Value); }

    bool CanAddFolder(TcxShellFolder* AFolder) override;
    void FetchItemInfo(TcxShellItemInfo* AItem) override { InitializeItem(AItem); }
    DWORD GetEnumFlags() override;
    bool GetShowInfoTip() override;
    void InitializeItem(TcxShellItemInfo* AItem) override;
    void ItemInitialized(TcxShellItemInfo* AItem) override;
    bool IsItemFetched(TcxShellItemInfo* AItem) override { return AItem->Updated(); }
    void SetItemsCount(Integer Count) override;
    void NotifyRemoveItem(Integer Index) override;
    void NotifyAddItem(Integer Index) override;

protected:
    TcxShellItemsInfoGatherer* ReadItemsInfoGatherer() override;

private:
    void SendToTree(UINT AMessage, WPARAM AParam);

    TcxCustomInnerShellTreeView* FTreeView;
    TTreeNode* FNode = nullptr;
    TcxShellItemInfo* FShellItemInfo = nullptr;
    TNotifyEvent FOnDestroy;
};

class TcxShellTreeDropTarget;

// The tree of shell folders below a root: levels load as they expand, icons and attributes
// arrive from the background fetch, shell changes rebuild it with its state kept.
class TcxCustomInnerShellTreeView : public TcxBaseInnerTreeView, public IcxShellRoot, public IcxShellDependedControls {
    QV_CLASS(TcxCustomInnerShellTreeView, TcxBaseInnerTreeView)
    explicit TcxCustomInnerShellTreeView(TComponent* AOwner);
    ~TcxCustomInnerShellTreeView() override;

    // Rebuilds the tree from the root as after a shell change (also F5).
    void UpdateContent();
    // Builds the root (without a node) or refreshes a node; fast only refreshes its button.
    void UpdateNode(TTreeNode* ANode, bool AFast);
    // A new list (freed by the caller) of the node's folder; null without a node.
    PItemIDList GetNodeAbsolutePIDL(TTreeNode* ANode);
    // The node showing the folder, among the nodes loaded so far; null when none does.
    TTreeNode* FindNodeByPidl(LPCITEMIDLIST APidl);
    // Asks the fetch thread for the rows on view that are not complete yet.
    void RequestVisibleItems();

    TcxShellTreeRoot* Root() const { return FRoot.get(); }
    TcxShellTreeViewOptions* Options() const { return FOptions.get(); }
    TcxDragDropSettings* DragDropSettings() const { return FDragDropSettings.get(); }
    bool ShowInfoTips() const { return FShowInfoTips; }
    void SetShowInfoTips(bool Value);
    TcxShellDependedControls* DependedControls() const { return FDependedControls.get(); }
    // The linked view (a shell list); nil unlinks.
    TWinControl* ListView() const { return FListView; }
    void SetListView(TWinControl* Value);
    TcxShellItemsInfoGatherer* ItemsInfoGatherer() const { return FItemsInfoGatherer.get(); }
    TThreadList* ItemProducersList() const { return FItemProducersList.get(); }
    Integer FolderCount() const { return Items()->Count(); }
    const TcxShellChangeNotifierData& ShellChangeNotifierData() const { return FShellChangeNotifierData; }
    // The shell changes waiting to be handled together.
    const TcxShellChangeBatch& ChangeBatch() const { return FChangeBatch; }

    const TcxShellAddFolderEvent& OnAddFolder() const { return FOnAddFolder; }
    void SetOnAddFolder(TcxShellAddFolderEvent Value) { FOnAddFolder = std::move(Value); }
    const TcxRootChangedEvent& OnRootChanged() const { return FOnRootChanged; }
    void SetOnRootChanged(TcxRootChangedEvent Value) { FOnRootChanged = std::move(Value); }
    const TcxShellChangeEvent& OnShellChange() const { return FOnShellChange; }
    void SetOnShellChange(TcxShellChangeEvent Value) { FOnShellChange = std::move(Value); }

    virtual void DragDropSettingsChanged();
    virtual bool IsDragAllowed();
    virtual bool IsLoading();

    // IcxShellRoot, IcxShellDependedControls
    TcxCustomShellRoot* GetRoot() override { return FRoot.get(); }
    TcxShellDependedControls* GetDependedControls() override { return FDependedControls.get(); }

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    bool CanExpand(TTreeNode* Node) override;
    void Expand(TTreeNode* Node) override;
    void Change(TTreeNode* Node) override;
    bool CanEdit(TTreeNode* Node) override;
    void Edit(const TVITEMW& Item) override;
    void Delete(TTreeNode* Node) override;
    void CNNotify(TMessage& Message) override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    void WndProc(TMessage& Message) override;

    // Selects the folder of the list, loading the levels on the way (message
    // WM_CXSHELL_NAVIGATE); a list above the root re-roots the tree there.
    void Navigate(LPCITEMIDLIST APidl);
    void RefreshNodeChildren(TTreeNode* ANode);

private:
    friend class TcxShellTreeItemProducer;
    friend class TcxShellTreeDropTarget;
    TcxShellTreeItemProducer* ProducerOf(TTreeNode* ANode) const;
    TcxShellTreeItemProducer* ParentProducerOf(TTreeNode* ANode) const;
    bool IsRootNode(TTreeNode* ANode) const;
    bool LoadChildren(TTreeNode* ANode);
    void RefreshExpandButton(TTreeNode* ANode);
    void SetChildCount(TTreeNode* ANode, Integer ACount);
    TTreeNode* AddChildNode(TTreeNode* ANode, TcxShellItemInfo* AItem);
    void UpdateChildNode(TTreeNode* ANode, TcxShellItemInfo* AItem);
    void CreateChangeNotification(TTreeNode* ANode);
    void HandleShellChange(LONG AEvent, PItemIDList APidl1, PItemIDList APidl2);
    // Rebuilds the nodes after the changes, which may have renamed or removed the root, the
    // selected folder or the expanded ones.
    void RebuildTree(const std::vector<TcxShellChange>& AChanges);
    // A list a rename among the changes moved becomes the list of its new name.
    static void FollowRename(PItemIDList& APidl, const std::vector<TcxShellChange>& AChanges);
    void ClearNodes();
    void RestoreSelection(PItemIDList APidl);
    void HandleShellChanges(const std::vector<TcxShellChange>& AChanges);
    // Whether the tree rebuilds for the change: an item update only for an item it shows.
    bool IsTreeChange(LONG AEvent, LPCITEMIDLIST APidl1);
    void ShowContextMenu(TMessage& Message);
    void StartNodeDrag(TTreeNode* ANode);
    void UpdateToolTipStyle();
    void RootFolderChanged();
    void RootSettingsChanged();
    void Idle(bool& Done);
    void TopNodeCheck();
    void RefreshTimer();

    std::unique_ptr<TcxShellDependedControls> FDependedControls;
    std::unique_ptr<TcxShellItemsInfoGatherer> FItemsInfoGatherer;
    std::unique_ptr<TThreadList> FItemProducersList;
    std::unique_ptr<TcxShellTreeRoot> FRoot;
    std::unique_ptr<TcxShellTreeViewOptions> FOptions;
    std::unique_ptr<TcxDragDropSettings> FDragDropSettings;
    std::unique_ptr<TCustomImageList> FSmallImages;
    std::unique_ptr<TApplicationEvents> FAppEvents;
    std::unique_ptr<TcxShellDropTargetLink> FDropTarget;
    bool FShowInfoTips = false;
    TWinControl* FListView = nullptr;
    TcxShellChangeNotifierData FShellChangeNotifierData;
    TcxShellChangeBatch FChangeBatch;
    bool FShellChangeNotificationCreation = false;
    bool FIsChangeNotificationCreationLocked = false;
    bool FIsUpdating = false;
    bool FNavigation = false;
    // Set while the nodes are cleared for a rebuild, for a new root or with the window: the
    // selection the clearing drags from node to node is no folder the user chose, and linked
    // views are not sent there.
    bool FClearingNodes = false;
    Integer FLockVisibleUpdate = 0;
    TTreeNode* FTopNode = nullptr;
    TTreeNode* FDragSourceNode = nullptr;
    TTreeNode* FDragSourceNodeParent = nullptr;
    bool FIsDragging = false;
    // The node whose children are read again once the drop onto it has settled.
    TTreeNode* FRefreshNode = nullptr;
    UINT_PTR FRefreshTimer = 0;
    // Selections to restore after a rebuild, posted and owned until handled.
    std::vector<PItemIDList> FPendingSelections;
    TcxShellAddFolderEvent FOnAddFolder;
    TcxRootChangedEvent FOnRootChanged;
    TcxShellChangeEvent FOnShellChange;
};

// ---- Shell list view

class TcxCustomInnerShellListView;

enum TcxListViewStyle { lvsIcon, lvsSmallIcon, lvsList, lvsReport };
enum TcxShellIconSize { isDefault, isExtraLarge, isJumbo };
QV_ENUM_NAMES(TcxListViewStyle, u"lvsIcon", u"lvsSmallIcon", u"lvsList", u"lvsReport")
QV_ENUM_NAMES(TcxShellIconSize, u"isDefault", u"isExtraLarge", u"isJumbo")

using TcxNavigationEvent =
    std::function<void(TcxCustomInnerShellListView* Sender, PItemIDList APIDL, const String& ADisplayName)>;
using TcxShellCompareEvent =
    std::function<void(TObject* Sender, TcxShellFolder* AItem1, TcxShellFolder* AItem2, Integer& ACompare)>;
using TcxShellExecuteItemEvent = std::function<void(TObject* Sender, PItemIDList APIDL, bool& AHandled)>;

// The producer of the list: the items of the folder shown, one per row.
class TcxShellListViewProducer : public TcxCustomItemProducer {
    QV_CLASS(TcxShellListViewProducer, TcxCustomItemProducer)
    explicit TcxShellListViewProducer(TcxCustomInnerShellListView* AOwner);
    ~TcxShellListViewProducer() override;

    // Starts a new thumbnail list of the view's thumbnail size, then lists the folder.
    void ProcessItems(IShellFolder* AIFolder, PItemIDList AFolderPIDL, Integer APreloadItemCount) override;
    void ProcessDetails(IShellFolder* AShellFolder, Integer ACharWidth) override;
    bool CanAddFolder(TcxShellFolder* AFolder) override;
    void FetchItemInfo(TcxShellItemInfo* AItem) override { AItem->UpdateThumbnail(); }
    bool DoCompare(TcxShellFolder* AFolder1, TcxShellFolder* AFolder2, Integer& AResult) override;
    DWORD GetEnumFlags() override;
    bool GetShowInfoTip() override;
    // Runs on the fetch thread: the item's picture centred on a cell of the thumbnail size,
    // added to the thumbnail list; -1 outside the thumbnail view or without a picture.
    Integer GetThumbnailIndex(TcxShellItemInfo* AItem) override;
    bool IsItemFetched(TcxShellItemInfo* AItem) override { return AItem->ThumbnailUpdated(); }

    // The thumbnails of the folder listed; read and drawn under the item lock.
    HIMAGELIST Thumbnails() const { return FThumbnails; }

protected:
    TcxShellItemsInfoGatherer* ReadItemsInfoGatherer() override;
    void ReleaseResources() override;

private:
    void FreeThumbnails();

    TcxCustomInnerShellListView* FListView;
    // Fixed at each listing, so the fetch thread never reads the view's settings.
    HIMAGELIST FThumbnails = nullptr;
    TSize FThumbnailSize{};
    bool FMakeThumbnails = false;
};

class TcxShellListDropTarget;

// The content of one shell folder as an owner-data list: the host list knows only the count
// and asks for each row as it draws it.
class TcxCustomInnerShellListView : public TcxBaseInnerListView, public IcxShellRoot, public IcxShellDependedControls {
    QV_CLASS(TcxCustomInnerShellListView, TcxBaseInnerListView)
    explicit TcxCustomInnerShellListView(TComponent* AOwner);
    ~TcxCustomInnerShellListView() override;

    // Shows the folder above the current one (the desktop stays where it is).
    void BrowseParent();
    // A tree selected the folder (message WM_CXSHELL_NAVIGATE): a file is replaced by its
    // folder.
    void ProcessTreeViewNavigate(LPCITEMIDLIST APidl);
    void Sort();
    // Reads the folder again, keeping the selected item when it is still there (also F5).
    void UpdateContent();
    // Reads the folder again; asked for while a reading is under way, once that one has ended.
    void Reload();

    TcxShellListRoot* Root() const { return FRoot.get(); }
    TcxShellListViewOptions* Options() const { return FOptions.get(); }
    TcxShellThumbnailOptions* ThumbnailOptions() const { return FThumbnailOptions.get(); }
    TcxDragDropSettings* DragDropSettings() const { return FDragDropSettings.get(); }
    TcxShellListViewProducer* ItemProducer() const { return FItemProducer.get(); }
    TcxShellItemsInfoGatherer* ItemsInfoGatherer() const { return FItemsInfoGatherer.get(); }
    TcxShellDependedControls* DependedControls() const { return FDependedControls.get(); }
    TcxListViewStyle ListViewStyle() const { return FListViewStyle; }
    void SetListViewStyle(TcxListViewStyle Value);
    TcxShellIconSize LargeIconSize() const { return FLargeIconSize; }
    void SetLargeIconSize(TcxShellIconSize Value);
    Integer FolderCount() { return Items()->Count(); }
    const TcxShellChangeNotifierData& ShellChangeNotifierData() const { return FShellChangeNotifierData; }
    // The shell changes waiting to be handled together.
    const TcxShellChangeBatch& ChangeBatch() const { return FChangeBatch; }
    // Thumbnails are shown in the icon style with ShowThumbnails on: the cells take the
    // thumbnail size and the view draws them itself.
    bool IsThumbnailView() const { return FIsThumbnailView; }
    // The row under the pointer in the thumbnail view, drawn hot; -1 for none.
    Integer HotItemIndex() const { return FHotItemIndex; }
    TCustomImageList* LargeImageList() const { return FLargeImages.get(); }

    const TcxNavigationEvent& BeforeNavigation() const { return FBeforeNavigation; }
    void SetBeforeNavigation(TcxNavigationEvent Value) { FBeforeNavigation = std::move(Value); }
    const TcxNavigationEvent& AfterNavigation() const { return FAfterNavigation; }
    void SetAfterNavigation(TcxNavigationEvent Value) { FAfterNavigation = std::move(Value); }
    const TcxShellAddFolderEvent& OnAddFolder() const { return FOnAddFolder; }
    void SetOnAddFolder(TcxShellAddFolderEvent Value) { FOnAddFolder = std::move(Value); }
    const TcxShellCompareEvent& OnCompare() const { return FOnCompare; }
    void SetOnCompare(TcxShellCompareEvent Value) { FOnCompare = std::move(Value); }
    const TcxShellExecuteItemEvent& OnExecuteItem() const { return FOnExecuteItem; }
    void SetOnExecuteItem(TcxShellExecuteItemEvent Value) { FOnExecuteItem = std::move(Value); }
    const TcxRootChangedEvent& OnRootChanged() const { return FOnRootChanged; }
    void SetOnRootChanged(TcxRootChangedEvent Value) { FOnRootChanged = std::move(Value); }
    const TcxShellChangeEvent& OnShellChange() const { return FOnShellChange; }
    void SetOnShellChange(TcxShellChangeEvent Value) { FOnShellChange = std::move(Value); }

    virtual bool DoCompare(TcxShellFolder* AFolder1, TcxShellFolder* AFolder2, Integer& AResult);
    virtual void ExecuteItem(TcxShellItemInfo* AItem);
    virtual void Navigate(LPCITEMIDLIST APidl);
    virtual void Resort();

    // IcxShellRoot, IcxShellDependedControls
    TcxCustomShellRoot* GetRoot() override { return FRoot.get(); }
    TcxShellDependedControls* GetDependedControls() override { return FDependedControls.get(); }

protected:
    void CreateWnd() override;
    void DestroyWnd() override;
    void CNNotify(TMessage& Message) override;
    bool OwnerDataFetch(TListItem* Item) override;
    bool CanEdit(TListItem* Item) override;
    void Edit(const LVITEMW& Item) override;
    void DblClick() override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    void WndProc(TMessage& Message) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseLeaveHook() override;
    virtual bool IsLoading();

private:
    friend class TcxShellListDropTarget;
    void SetHotItemIndex(Integer AIndex);
    TcxShellItemInfo* ItemAt(Integer AIndex) const;
    void OpenSelected();
    Integer FindRow(const String& AText, Integer AStart, bool APartial, bool AWrap);
    // Remembers the item at the row whose label edit begins; ForgetEditedItem lets it go.
    void RememberEditedItem(Integer AIndex);
    void ForgetEditedItem();
    // The row of the item the label edit began on in the folder shown now, -1 when it has gone.
    Integer EditedItemRow();
    // Renames the item at the row to the text, unless the shell refuses or the text is unchanged.
    void RenameRow(Integer ARow, const String& AShown, const String& AText);
    void HandleShellChange(LONG AEvent, PItemIDList APidl1, PItemIDList APidl2);
    void HandleShellChanges(const std::vector<TcxShellChange>& AChanges);
    Cardinal Listing() const { return FListing; }
    // The shown folder is gone (removed or renamed, itself or a folder above it): the folder
    // under its new name, or else its nearest existing parent, is shown.
    bool LeaveVanishedFolder(const std::vector<TcxShellChange>& AChanges);
    // Copies of the selected rows' identifiers, read under the item lock.
    void SelectedPidls(TList& APidls);
    void ShowContextMenu(TMessage& Message);
    void StartDrag();
    void RootFolderChanged();
    void RootSettingsChanged();
    void Idle(bool& Done);
    void UpdateLargeImages();
    void UpdateThumbnailView();
    void ThumbnailOptionsChanged();
    LRESULT CustomDraw(NMLVCUSTOMDRAW* ADraw);
    void DrawThumbnailCell(HDC ADC, Integer AIndex, const TRect& ABounds, UINT AState);
    TViewStyle HostViewStyle() const;
    void ReadFolder();

    std::unique_ptr<TcxShellDependedControls> FDependedControls;
    std::unique_ptr<TcxShellItemsInfoGatherer> FItemsInfoGatherer;
    std::unique_ptr<TcxShellListViewProducer> FItemProducer;
    std::unique_ptr<TcxShellListRoot> FRoot;
    std::unique_ptr<TcxShellListViewOptions> FOptions;
    std::unique_ptr<TcxShellThumbnailOptions> FThumbnailOptions;
    std::unique_ptr<TcxDragDropSettings> FDragDropSettings;
    std::unique_ptr<TCustomImageList> FLargeImages;
    std::unique_ptr<TCustomImageList> FSmallImages;
    std::unique_ptr<TCustomImageList> FFakeThumbnailImages;
    std::unique_ptr<TApplicationEvents> FAppEvents;
    std::unique_ptr<TcxShellDropTargetLink> FDropTarget;
    // The item whose name is being edited, as the folder and the item's identifier when the
    // edit began: the folder may be read again while the user types, and the row the edit
    // began on may then hold another file.
    PItemIDList FEditedFolder = nullptr;
    PItemIDList FEditedItem = nullptr;
    // Counts the readings of the folder: a row index means a file only within one reading.
    Cardinal FListing = 0;
    // A reading under way, and a reading asked for meanwhile (by a handler it called that let
    // messages run), which is made after it.
    bool FReading = false;
    bool FReadAgain = false;
    bool FIsThumbnailView = false;
    Integer FHotItemIndex = -1;
    TcxListViewStyle FListViewStyle = lvsIcon;
    TcxShellIconSize FLargeIconSize = isDefault;
    TcxShellChangeNotifierData FShellChangeNotifierData;
    bool FNotificationLock = false;
    TcxShellChangeBatch FChangeBatch;
    TcxNavigationEvent FBeforeNavigation;
    TcxNavigationEvent FAfterNavigation;
    TcxShellAddFolderEvent FOnAddFolder;
    TcxShellCompareEvent FOnCompare;
    TcxShellExecuteItemEvent FOnExecuteItem;
    TcxRootChangedEvent FOnRootChanged;
    TcxShellChangeEvent FOnShellChange;
};
