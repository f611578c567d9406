#pragma once
// The shell tree view as a control: the inner tree with the folder it selects while it has no
// window, and the container that draws the frame and the library scroll bars around it.

#include "controls/shell/cxShellControls.h"

#include <memory>

class TcxInnerShellTreeView : public TcxCustomInnerShellTreeView {
    QV_CLASS(TcxInnerShellTreeView, TcxCustomInnerShellTreeView)
    explicit TcxInnerShellTreeView(TComponent* AOwner) : TcxCustomInnerShellTreeView(AOwner) {}
    ~TcxInnerShellTreeView() override;

    // A new list (freed by the caller): the selected folder, or without a window the one
    // kept for it; null when nothing is selected.
    PItemIDList AbsolutePIDL();
    // Without a window the folder is kept until there is one. A null list is the root; a list
    // outside the root or unknown to the shell is ignored.
    void SetAbsolutePIDL(LPCITEMIDLIST Value);
    // The file-system path of the selected folder; empty for a folder without one.
    String AbsolutePath();
    // Resolved with the tree's filters, staying under the root; a text naming nothing the
    // tree could show is ignored.
    void SetAbsolutePath(const String& Value);
    Integer Indent();
    void SetIndent(Integer Value);

    bool IsDragAllowed() override;
    bool IsLoading() override;

protected:
    void CreateWnd() override;
    void DestroyWnd() override;
    void WndProc(TMessage& Message) override;

private:
    PItemIDList FAbsolutePIDL = nullptr;
    Integer FIndent = -1;
};

class TcxCustomShellTreeView : public TcxTreeViewContainer, public IcxShellRoot, public IcxShellDependedControls {
    QV_CLASS(TcxCustomShellTreeView, TcxTreeViewContainer)
    explicit TcxCustomShellTreeView(TComponent* AOwner);
    ~TcxCustomShellTreeView() override;

    void SetFocus() override;
    void UpdateContent() { InnerTreeView()->UpdateContent(); }
    PItemIDList GetNodeAbsolutePIDL(TTreeNode* ANode) { return InnerTreeView()->GetNodeAbsolutePIDL(ANode); }

    TcxInnerShellTreeView* InnerTreeView() const { return static_cast<TcxInnerShellTreeView*>(FInnerTreeView); }
    PItemIDList AbsolutePIDL() { return InnerTreeView()->AbsolutePIDL(); }
    void SetAbsolutePIDL(LPCITEMIDLIST Value) { InnerTreeView()->SetAbsolutePIDL(Value); }
    String AbsolutePath() { return InnerTreeView()->AbsolutePath(); }
    void SetAbsolutePath(const String& Value) { InnerTreeView()->SetAbsolutePath(Value); }
    String Path() { return AbsolutePath(); }
    void SetPath(const String& Value) { SetAbsolutePath(Value); }
    Integer FolderCount() const { return InnerTreeView()->FolderCount(); }
    TcxDataBinding* DataBinding() const { return FDataBinding.get(); }

    TcxShellTreeViewOptions* Options() const { return InnerTreeView()->Options(); }
    // Setting copies the given settings into the tree's own objects.
    void SetOptions(TcxShellTreeViewOptions* Value) { Options()->Assign(Value); }
    TcxShellTreeRoot* Root() const { return InnerTreeView()->Root(); }
    void SetRoot(TcxShellTreeRoot* Value) { Root()->Assign(Value); }
    TcxDragDropSettings* DragDropSettings() const { return InnerTreeView()->DragDropSettings(); }
    void SetDragDropSettings(TcxDragDropSettings* Value) { DragDropSettings()->Assign(Value); }
    bool ShowInfoTips() const { return InnerTreeView()->ShowInfoTips(); }
    void SetShowInfoTips(bool Value) { InnerTreeView()->SetShowInfoTips(Value); }
    Integer Indent() { return InnerTreeView()->Indent(); }
    void SetIndent(Integer Value) { InnerTreeView()->SetIndent(Value); }
    // The linked view: a shell list view (its container), or any view that follows a tree;
    // nil unlinks.
    TWinControl* ShellListView() const;
    void SetShellListView(TWinControl* Value);

    const TcxShellAddFolderEvent& OnAddFolder() const { return FOnAddFolder; }
    const TTVChangedEvent& OnChange() const { return FOnChange; }
    const TTVChangingEvent& OnChanging() const { return FOnChanging; }
    const TTVExpandedEvent& OnCollapsed() const { return FOnCollapsed; }
    const TTVCollapsingEvent& OnCollapsing() const { return FOnCollapsing; }
    const TTVEditedEvent& OnEdited() const { return FOnEdited; }
    const TTVEditingEvent& OnEditing() const { return FOnEditing; }
    const TTVExpandedEvent& OnExpanded() const { return FOnExpanded; }
    const TTVExpandingEvent& OnExpanding() const { return FOnExpanding; }
    const TcxShellChangeEvent& OnShellChange() const { return FOnShellChange; }
    void SetOnAddFolder(TcxShellAddFolderEvent Value) { FOnAddFolder = std::move(Value); }
    void SetOnChange(TTVChangedEvent Value) { FOnChange = std::move(Value); }
    void SetOnChanging(TTVChangingEvent Value) { FOnChanging = std::move(Value); }
    void SetOnCollapsed(TTVExpandedEvent Value) { FOnCollapsed = std::move(Value); }
    void SetOnCollapsing(TTVCollapsingEvent Value) { FOnCollapsing = std::move(Value); }
    void SetOnEdited(TTVEditedEvent Value) { FOnEdited = std::move(Value); }
    void SetOnEditing(TTVEditingEvent Value) { FOnEditing = std::move(Value); }
    void SetOnExpanded(TTVExpandedEvent Value) { FOnExpanded = std::move(Value); }
    void SetOnExpanding(TTVExpandingEvent Value) { FOnExpanding = std::move(Value); }
    void SetOnShellChange(TcxShellChangeEvent Value) { FOnShellChange = std::move(Value); }

    virtual bool IsDragAllowed() { return true; }

    // IcxShellRoot, IcxShellDependedControls
    TcxCustomShellRoot* GetRoot() override { return Root(); }
    TcxShellDependedControls* GetDependedControls() override { return InnerTreeView()->DependedControls(); }

protected:
    virtual void FolderChanged();
    virtual TClass GetDataBindingClass() { return TcxDataBinding::StaticClass(); }
    void DoExit() override;
    void Loaded() override;
    void HandleScroll(TScrollBarKind AScrollBarKind, WORD AScrollCode, Integer& AScrollPos) override;
    void WndProc(TMessage& Message) override;

private:
    void WireInnerEvents();
    void ScrollBarsAfter(const std::function<void()>& AEvent);

    std::unique_ptr<TcxDataBinding> FDataBinding;
    bool FIsExitProcessing = false;
    TcxShellAddFolderEvent FOnAddFolder;
    TTVChangedEvent FOnChange;
    TTVChangingEvent FOnChanging;
    TTVExpandedEvent FOnCollapsed;
    TTVCollapsingEvent FOnCollapsing;
    TTVEditedEvent FOnEdited;
    TTVEditingEvent FOnEditing;
    TTVExpandedEvent FOnExpanded;
    TTVExpandingEvent FOnExpanding;
    TcxShellChangeEvent FOnShellChange;
};

class TcxShellTreeView : public TcxCustomShellTreeView {
    QV_CLASS(TcxShellTreeView, TcxCustomShellTreeView)
    explicit TcxShellTreeView(TComponent* AOwner) : TcxCustomShellTreeView(AOwner) {}
};
