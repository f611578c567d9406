#pragma once
// The shell list view as a control (its inner view keeps the folder to show while it has no
// window), and folders typed as text: absolute paths, names in the view's root folder (or of a special
// folder), and anchor paths that walk display names below the root or the desktop. Paths
// follow the POSIX rules: "/" starts an absolute path and separates names, names compare
// exactly, and there are no drives.

#include "controls/shell/cxShellCommon.h"
#include "controls/shell/cxShellControls.h"

// What ResolveShellPath accepts, combined as bits.
inline constexpr Integer ShellPathAcceptNonFolders = 1;
inline constexpr Integer ShellPathAcceptFolders = 2;
inline constexpr Integer ShellPathAcceptHidden = 4;

// The kinds ClassifyShellPath tells apart. There are no drive-relative or UNC texts here: the
// numbers keep their places so every kind reads the same wherever it is stored.
inline constexpr Integer ShellPathAbsolute = 0;
inline constexpr Integer ShellPathRelative = 1;
inline constexpr Integer ShellPathUNC = 2;
inline constexpr Integer ShellPathClassId = 3;
inline constexpr Integer ShellPathBelowRoot = 4;
inline constexpr Integer ShellPathBelowDesktop = 5;
inline constexpr Integer ShellPathInvalid = 6;

// Anchors that start a path of display names below the view's root or below the desktop.
inline constexpr char16_t ShellPathRootAnchor[] = u"::{9C211B58-E6F1-456A-9F22-7B3B418A7BB1}";
inline constexpr char16_t ShellPathDesktopAnchor[] = u"::{63BE9ADB-E4B5-4623-96AA-57440B4EF5A8}";

struct TcxShellSpecialFolderInfoTableItem {
    ULONG Attributes = 0;  // SFGAO_FOLDER and SFGAO_HIDDEN only
    PItemIDList PIDL = nullptr;
    String PIDLDisplayName;
    String PIDLName;  // the file-system path
    String PIDLUpperCaseDisplayName;
};

inline constexpr Integer ShellSpecialFolderCount = 35;

// A new list for the text (to be freed with PidlFree), or null when it names nothing the
// filter accepts, or lies outside the root while AStayUnderRoot is asked. An empty text is
// the root itself.
PItemIDList ResolveShellPath(const String& AText, TcxCustomShellRoot* ARoot, Integer AFilter, bool AStayUnderRoot);
// The kind of a typed path; a trailing "/" is taken off the text (except from "/").
Integer ClassifyShellPath(String& AText, const String& ACurrentFolderPath, bool AAllowRelative);

// The special folders of the user (CSIDL 0 to 34) as they are when built: at start-up, and
// again after FreeSpecialFolderTable. A folder missing on this machine has a cleared entry.
void BuildSpecialFolderTable();
void FreeSpecialFolderTable();
const TcxShellSpecialFolderInfoTableItem& ShellSpecialFolderInfo(Integer ACSIDL);

// ---- The shell list view control

class TcxInnerShellListView : public TcxCustomInnerShellListView {
    QV_CLASS(TcxInnerShellListView, TcxCustomInnerShellListView)
    explicit TcxInnerShellListView(TComponent* AOwner) : TcxCustomInnerShellListView(AOwner) {}
    ~TcxInnerShellListView() override;

    // A new list (freed by the caller): the folder shown, or without a window the one kept.
    PItemIDList AbsolutePIDL();
    // Without a window the folder is kept; a null list is the root; a list the shell does not
    // know is ignored.
    void SetAbsolutePIDL(LPCITEMIDLIST Value);
    String AbsolutePath();
    // Resolved as folders and hidden items, anywhere (not only below the root).
    void SetAbsolutePath(const String& Value);
    void Navigate(LPCITEMIDLIST APidl) override;
    void SetOnChange(TLVChangeEvent Value) { FOnChange = std::move(Value); }
    // The component's own handling of an action, then the container's data binding.
    bool ExecuteAction(TBasicAction* Action) override;
    bool UpdateAction(TBasicAction* Action) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void Change(TListItem* Item, TItemChange AChange) override;
    bool IsScrollBarsUpdateMessage(const TMessage& Message) override;
    void WndProc(TMessage& Message) override;

private:
    PItemIDList FAbsolutePIDL = nullptr;
    TLVChangeEvent FOnChange;
};

class TcxCustomShellListView;
using TcxBeforeNavigationEvent = std::function<void(TcxCustomShellListView* Sender, PItemIDList ANewAbsolutePIDL)>;
using TcxCurrentFolderChangedEvent = std::function<void(TcxCustomShellListView* Sender)>;

class TcxShellIconOptions : public TcxIconOptions {
    QV_CLASS(TcxShellIconOptions, TcxIconOptions)
    explicit TcxShellIconOptions(TcxListViewContainer* AOwner) : TcxIconOptions(AOwner) {}
    void Assign(TPersistent* Source) override;
    TcxShellIconSize Size() const;
    void SetSize(TcxShellIconSize Value);
};

class TcxCustomShellListView : public TcxListViewContainer, public IcxShellRoot, public IcxShellDependedControls {
    QV_CLASS(TcxCustomShellListView, TcxListViewContainer)
    explicit TcxCustomShellListView(TComponent* AOwner);
    ~TcxCustomShellListView() override;

    void SetFocus() override;
    void BrowseParent() { InnerListView()->BrowseParent(); }
    // A new list (freed by the caller): the folder's list and the row's identifier.
    PItemIDList GetItemAbsolutePIDL(Integer AIndex);
    void ProcessTreeViewNavigate(LPCITEMIDLIST APidl) { InnerListView()->ProcessTreeViewNavigate(APidl); }
    void Sort() { InnerListView()->Sort(); }
    void UpdateContent() { InnerListView()->UpdateContent(); }

    TcxInnerShellListView* InnerListView() const { return static_cast<TcxInnerShellListView*>(FInnerListView); }
    PItemIDList AbsolutePIDL() { return InnerListView()->AbsolutePIDL(); }
    void SetAbsolutePIDL(LPCITEMIDLIST Value) { InnerListView()->SetAbsolutePIDL(Value); }
    String AbsolutePath() { return InnerListView()->AbsolutePath(); }
    void SetAbsolutePath(const String& Value) { InnerListView()->SetAbsolutePath(Value); }
    String Path() { return AbsolutePath(); }
    void SetPath(const String& Value) { SetAbsolutePath(Value); }
    Integer FolderCount() { return InnerListView()->FolderCount(); }
    // Setting one of the settings objects copies the given settings into the list's own
    // object, which the list keeps owning.
    TcxShellListViewOptions* Options() const { return InnerListView()->Options(); }
    void SetOptions(TcxShellListViewOptions* Value) { Options()->Assign(Value); }
    TcxShellListRoot* Root() const { return InnerListView()->Root(); }
    void SetRoot(TcxShellListRoot* Value) { Root()->Assign(Value); }
    TcxShellThumbnailOptions* ThumbnailOptions() const { return InnerListView()->ThumbnailOptions(); }
    void SetThumbnailOptions(TcxShellThumbnailOptions* Value) { ThumbnailOptions()->Assign(Value); }
    TcxDragDropSettings* DragDropSettings() const { return InnerListView()->DragDropSettings(); }
    void SetDragDropSettings(TcxDragDropSettings* Value) { DragDropSettings()->Assign(Value); }
    TcxShellIconOptions* IconOptions() const { return static_cast<TcxShellIconOptions*>(FIconOptions.get()); }
    void SetIconOptions(TcxShellIconOptions* Value) { IconOptions()->Assign(Value); }
    TcxListViewStyle ListViewStyle() const { return InnerListView()->ListViewStyle(); }
    void SetListViewStyle(TcxListViewStyle Value);
    // The report style's column header; off, the rows start at the top.
    bool ShowColumnHeaders() const { return FShowColumnHeaders; }
    void SetShowColumnHeaders(bool Value);
    TcxDataBinding* DataBinding() const { return FDataBinding.get(); }

    const TcxShellAddFolderEvent& OnAddFolder() const { return FOnAddFolder; }
    const TcxBeforeNavigationEvent& OnBeforeNavigation() const { return FOnBeforeNavigation; }
    const TLVChangeEvent& OnChange() const { return FOnChange; }
    const TcxCurrentFolderChangedEvent& OnCurrentFolderChanged() const { return FOnCurrentFolderChanged; }
    const TcxShellCompareEvent& OnCompare() const { return FOnCompare; }
    const TLVEditedEvent& OnEdited() const { return FOnEdited; }
    const TLVEditingEvent& OnEditing() const { return FOnEditing; }
    const TcxShellExecuteItemEvent& OnExecuteItem() const { return FOnExecuteItem; }
    const TLVSelectItemEvent& OnSelectItem() const { return FOnSelectItem; }
    const TcxShellChangeEvent& OnShellChange() const { return FOnShellChange; }
    void SetOnAddFolder(TcxShellAddFolderEvent Value) { FOnAddFolder = std::move(Value); }
    void SetOnBeforeNavigation(TcxBeforeNavigationEvent Value) { FOnBeforeNavigation = std::move(Value); }
    void SetOnChange(TLVChangeEvent Value) { FOnChange = std::move(Value); }
    void SetOnCurrentFolderChanged(TcxCurrentFolderChangedEvent Value) { FOnCurrentFolderChanged = std::move(Value); }
    void SetOnCompare(TcxShellCompareEvent Value);
    void SetOnEdited(TLVEditedEvent Value) { FOnEdited = std::move(Value); }
    void SetOnEditing(TLVEditingEvent Value) { FOnEditing = std::move(Value); }
    void SetOnExecuteItem(TcxShellExecuteItemEvent Value) { FOnExecuteItem = std::move(Value); }
    void SetOnSelectItem(TLVSelectItemEvent Value) { FOnSelectItem = std::move(Value); }
    void SetOnShellChange(TcxShellChangeEvent Value) { FOnShellChange = std::move(Value); }

    // IcxShellRoot, IcxShellDependedControls
    TcxCustomShellRoot* GetRoot() override { return Root(); }
    TcxShellDependedControls* GetDependedControls() override { return InnerListView()->DependedControls(); }

protected:
    virtual void FolderChanged();
    virtual TClass GetDataBindingClass() { return TcxDataBinding::StaticClass(); }
    void DoExit() override;
    void Loaded() override;
    void WndProc(TMessage& Message) override;
    void WriteViewStyle(TViewStyle Value) override;

private:
    void WireInnerEvents();

    std::unique_ptr<TcxDataBinding> FDataBinding;
    bool FIsExitProcessing = false;
    bool FShowColumnHeaders = true;
    TcxShellAddFolderEvent FOnAddFolder;
    TcxBeforeNavigationEvent FOnBeforeNavigation;
    TLVChangeEvent FOnChange;
    TcxCurrentFolderChangedEvent FOnCurrentFolderChanged;
    TcxShellCompareEvent FOnCompare;
    TLVEditedEvent FOnEdited;
    TLVEditingEvent FOnEditing;
    TcxShellExecuteItemEvent FOnExecuteItem;
    TLVSelectItemEvent FOnSelectItem;
    TcxShellChangeEvent FOnShellChange;
};

class TcxShellListView : public TcxCustomShellListView {
    QV_CLASS(TcxShellListView, TcxCustomShellListView)
    explicit TcxShellListView(TComponent* AOwner) : TcxCustomShellListView(AOwner) {}
};

// Shows on a shell view (the list, the tree) the control properties both show: their colour is
// their own and they are tab stops; hides the help context and the resize, context-menu and
// mouse-enter and -leave handlers neither keeps. Answers true, for a registration at start-up.
bool PublishShellViewControlProperties(TClass ViewClass);
