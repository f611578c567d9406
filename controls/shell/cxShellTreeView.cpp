// The shell tree view control: the inner tree's folder while it has no window, and the
// container that hands the tree's events on as its own.

#include "controls/shell/cxShellTreeView.h"

#include "controls/shell/cxShellListView.h"
#include "platform/win/Windows.h"

// ---- TcxInnerShellTreeView

TcxInnerShellTreeView::~TcxInnerShellTreeView() {
    // The tree owns the kept list: it is either a copy made in SetAbsolutePIDL or the new list
    // taken over in DestroyWnd, so it has to be freed here.
    PidlFree(FAbsolutePIDL);
    FAbsolutePIDL = nullptr;
}

// Both sides must agree. A container of another class, or no container at all, has no say, and the
// inherited answer stands alone.
bool TcxInnerShellTreeView::IsDragAllowed() {
    auto* container = dynamic_cast<TcxCustomShellTreeView*>(FContainer);
    return TcxCustomInnerShellTreeView::IsDragAllowed() && (!container || container->IsDragAllowed());
}

// With a container, its loading state is the one that counts, because the container is the
// component whose properties are published for the form stream.
bool TcxInnerShellTreeView::IsLoading() {
    return FContainer ? FContainer->ComponentState().Contains(csLoading) : TcxCustomInnerShellTreeView::IsLoading();
}

// A negative FIndent means no indent has been set or saved yet, so the inherited value is used.
// After SetIndent(24) without a window this returns 24; once there is a window, the live control
// answers.
Integer TcxInnerShellTreeView::Indent() { return HandleAllocated() || FIndent < 0 ? TcxCustomInnerShellTreeView::Indent() : FIndent; }

void TcxInnerShellTreeView::SetIndent(Integer Value) {
    // Kept only while there is no window. With one, the control holds the current value and
    // DestroyWnd reads it back.
    if (!HandleAllocated()) FIndent = Value;
    TcxCustomInnerShellTreeView::SetIndent(Value);
}

// While the window exists the selection is the only source and the kept list plays no part. The
// caller gets a list of its own either way, so it can free the result without asking which case
// applied.
PItemIDList TcxInnerShellTreeView::AbsolutePIDL() {
    if (!HandleAllocated()) return PidlCopy(FAbsolutePIDL);
    TTreeNode* selected = Selected();
    return selected ? GetNodeAbsolutePIDL(selected) : nullptr;
}

void TcxInnerShellTreeView::SetAbsolutePIDL(LPCITEMIDLIST Value) {
    if (!HandleAllocated()) {
        // Copied before the old list is freed, so a caller may even pass a list that shares memory
        // with the kept one. Nothing is checked against the root here; that happens when CreateWnd
        // passes the list in again.
        PItemIDList copy = PidlCopy(Value);
        PidlFree(FAbsolutePIDL);
        FAbsolutePIDL = copy;
        return;
    }
    // The root may not have been resolved yet. If it still has no list after the check, there is
    // nothing to compare the target with and the call ends below.
    if (!Root()->Pidl()) Root()->CheckRoot();
    LPCITEMIDLIST target = Value ? Value : Root()->Pidl();
    if (!target || !Root()->Pidl()) return;
    if (!PidlEqual(Root()->Pidl(), target) && !PidlIsParent(Root()->Pidl(), target)) return;
    SHFILEINFOW info;
    // The icon data is not used afterwards; the call only tests whether the shell recognises the
    // item before the tree is sent there.
    if (!LockedGetFileInfo(target, 0, info, sizeof info, SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON)) return;
    // Sent, not posted: the caller's list is passed as a bare pointer and must stay alive until
    // the message is handled, and the selection read next has to be the one after navigation.
    SendMessage(Handle(), WM_CXSHELL_NAVIGATE, reinterpret_cast<WPARAM>(target), 0);
    // The linked controls follow the node that really got selected, not the requested target, so
    // they agree with the tree even if navigation ended elsewhere. The node's list is a new one,
    // freed here after use.
    if (TTreeNode* selected = Selected()) {
        PItemIDList pidl = GetNodeAbsolutePIDL(selected);
        DependedControls()->Navigate(pidl);
        PidlFree(pidl);
    }
}

String TcxInnerShellTreeView::AbsolutePath() { return TakePidlPath(AbsolutePIDL()); }

void TcxInnerShellTreeView::SetAbsolutePath(const String& Value) {
    // Hidden items are always accepted, while folders and other items depend on the tree's
    // options. With ShowFolders on and ShowNonFolders off, only the hidden and folder flags are
    // passed.
    Integer filter = ShellPathAcceptHidden;
    if (Options()->ShowFolders()) filter |= ShellPathAcceptFolders;
    if (Options()->ShowNonFolders()) filter |= ShellPathAcceptNonFolders;
    PItemIDList pidl = ResolveShellPath(Value, Root(), filter, true);
    if (!pidl) return;
    SetAbsolutePIDL(pidl);
    // The resolved list still belongs to this method: SetAbsolutePIDL either copies it or uses it
    // only during the call.
    PidlFree(pidl);
}

void TcxInnerShellTreeView::CreateWnd() {
    TcxCustomInnerShellTreeView::CreateWnd();
    // Runs after the inherited call because the indent is now applied to a real window. At -1
    // nothing was chosen and the control keeps its own.
    if (FIndent >= 0) TcxCustomInnerShellTreeView::SetIndent(FIndent);
    if (FAbsolutePIDL) {
        // The list is moved out of the field first, so it has one owner and is freed exactly once.
        // As the handle now exists, SetAbsolutePIDL takes its navigating branch and no longer
        // stores the list.
        PItemIDList pidl = FAbsolutePIDL;
        FAbsolutePIDL = nullptr;
        SetAbsolutePIDL(pidl);
        PidlFree(pidl);
    }
    if (FContainer) FContainer->InnerScrollBarsChanged();
}

void TcxInnerShellTreeView::DestroyWnd() {
    // Selection and indent are saved before the inherited call, since they can only be read while
    // the window is there. CreateWnd puts both back, which carries them across a window
    // recreation.
    if (TTreeNode* selected = Selected()) {
        PItemIDList pidl = GetNodeAbsolutePIDL(selected);
        PidlFree(FAbsolutePIDL);
        FAbsolutePIDL = pidl;
    }
    FIndent = TcxCustomInnerShellTreeView::Indent();
    TcxCustomInnerShellTreeView::DestroyWnd();
}

void TcxInnerShellTreeView::WndProc(TMessage& Message) {
    TcxCustomInnerShellTreeView::WndProc(Message);
    // Making a node visible can scroll others into view as well, so the request follows the
    // inherited handling, when the new position is in place.
    if (Message.Msg == TVM_ENSUREVISIBLE) RequestVisibleItems();
}

// ---- TcxCustomShellTreeView

namespace {

// Passed to the base constructor so that the inner view is of the shell class. The static_cast in
// InnerTreeView() relies on this.
TcxBaseInnerTreeView* CreateInnerShellTreeView(TComponent* AOwner) { return new TcxInnerShellTreeView(AOwner); }

}  // namespace

TcxCustomShellTreeView::TcxCustomShellTreeView(TComponent* AOwner)
    : TcxTreeViewContainer(AOwner, CreateInnerShellTreeView) {
    // The binding's callbacks capture this container, so it must not outlive it. Both a data
    // change and a data set change end in DataChange, while UpdateData goes the other way.
    FDataBinding = std::make_unique<TcxDataBinding>(this, this);
    FDataBinding->SetOnDataChange([this] { DataChange(); });
    FDataBinding->SetOnDataSetChange([this] { DataChange(); });
    FDataBinding->SetOnUpdateData([this] { UpdateData(); });
    if (IcxControlScrollBar* bar = HScrollBar()) bar->SetSmallChange(1);
    if (IcxControlScrollBar* bar = VScrollBar()) bar->SetSmallChange(1);
    SetBounds(Left(), Top(), 121, 97);
    WireInnerEvents();
}

// Released explicitly so that the binding goes while the event members are still alive. They are
// declared after it and would otherwise be destroyed first.
TcxCustomShellTreeView::~TcxCustomShellTreeView() { FDataBinding.reset(); }

// Used for events that come after a change in the tree, where the number or width of the rows may
// differ and the container's bars need recalculating.
void TcxCustomShellTreeView::ScrollBarsAfter(const std::function<void()>& AEvent) {
    ThenClosing(AEvent, [this] { InnerScrollBarsChanged(); });
}

// Each handler replaces the inner tree with this container as the sender and looks up the
// container's event when it fires, so events assigned or cleared later need no rewiring.
void TcxCustomShellTreeView::WireInnerEvents() {
    TcxInnerShellTreeView* inner = InnerTreeView();
    inner->SetOnChange([this](TObject*, TTreeNode* Node) {
        // The check for a handler sits inside the wrapped call, so the bars are recalculated even
        // when nobody listens.
        ScrollBarsAfter([&] {
            if (FOnChange) FOnChange(this, Node);
        });
    });
    // Allow is passed on by reference, so without a handler it keeps the value the inner tree gave
    // it. The bars are left alone, as nothing has changed yet.
    inner->SetOnChanging([this](TObject*, TTreeNode* Node, bool& Allow) {
        if (FOnChanging) FOnChanging(this, Node, Allow);
    });
    inner->SetOnCollapsed([this](TObject*, TTreeNode* Node) {
        ScrollBarsAfter([&] {
            if (FOnCollapsed) FOnCollapsed(this, Node);
        });
    });
    inner->SetOnCollapsing([this](TObject*, TTreeNode* Node, bool& Allow) {
        if (FOnCollapsing) FOnCollapsing(this, Node, Allow);
    });
    inner->SetOnEdited([this](TObject*, TTreeNode* Node, String& S) {
        ScrollBarsAfter([&] {
            if (FOnEdited) FOnEdited(this, Node, S);
        });
    });
    inner->SetOnEditing([this](TObject*, TTreeNode* Node, bool& Allow) {
        if (FOnEditing) FOnEditing(this, Node, Allow);
    });
    inner->SetOnExpanded([this](TObject*, TTreeNode* Node) {
        ScrollBarsAfter([&] {
            if (FOnExpanded) FOnExpanded(this, Node);
        });
    });
    inner->SetOnExpanding([this](TObject*, TTreeNode* Node, bool& Allow) {
        if (FOnExpanding) FOnExpanding(this, Node, Allow);
    });
    inner->SetOnAddFolder([this](TObject*, TcxShellFolder* Folder, bool& CanAdd) {
        if (FOnAddFolder) FOnAddFolder(this, Folder, CanAdd);
    });
    inner->SetOnShellChange([this](TObject*, Cardinal Event, PItemIDList Pidl1, PItemIDList Pidl2) {
        if (FOnShellChange) FOnShellChange(this, Event, Pidl1, Pidl2);
    });
    inner->SetOnRootChanged([this](TObject*, TcxCustomShellRoot*) { FolderChanged(); });
}

// Undoes the unwrapping in SetShellListView: an inner list is reported as its container, so
// reading the property and writing it back gives the same link. Other views are returned as they
// are.
TWinControl* TcxCustomShellTreeView::ShellListView() const {
    TWinControl* linked = InnerTreeView()->ListView();
    if (linked && dynamic_cast<TcxInnerShellListView*>(linked))
        if (auto* container = dynamic_cast<TcxCustomShellListView*>(linked->Parent())) return container;
    return linked;
}

void TcxCustomShellTreeView::SetShellListView(TWinControl* Value) {
    // The tree links to the inner list, not to the container around it. Any other control, or
    // null, goes through unchanged.
    if (auto* list = dynamic_cast<TcxCustomShellListView*>(Value)) Value = list->InnerListView();
    InnerTreeView()->SetListView(Value);
}

void TcxCustomShellTreeView::FolderChanged() { InnerScrollBarsChanged(); }

void TcxCustomShellTreeView::SetFocus() {
    if (ComponentState().Contains(csDesigning)) return;
    TcxTreeViewContainer::SetFocus();
}

// The inherited exit is handed over as a callback, so it is up to the shared routine when it runs;
// calling it here as well would repeat it.
void TcxCustomShellTreeView::DoExit() {
    ShellContainerExit(this, FDataBinding.get(), FIsExitProcessing, [this] { TcxTreeViewContainer::DoExit(); });
}

void TcxCustomShellTreeView::Loaded() {
    TcxTreeViewContainer::Loaded();
    InnerScrollBarsChanged();
}

// The inherited call scrolls first, so the items requested are those visible at the new position.
void TcxCustomShellTreeView::HandleScroll(TScrollBarKind AScrollBarKind, WORD AScrollCode, Integer& AScrollPos) {
    TcxTreeViewContainer::HandleScroll(AScrollBarKind, AScrollCode, AScrollPos);
    InnerTreeView()->RequestVisibleItems();
}

// A message that was forwarded to the inner tree is finished and does not reach the inherited
// handling.
void TcxCustomShellTreeView::WndProc(TMessage& Message) {
    if (!ForwardShellViewMessage(Message, InnerTreeView())) TcxTreeViewContainer::WndProc(Message);
}

// ---- form streams

namespace {

using TTree = TcxCustomShellTreeView;

// The constant exists so that its initialiser runs at program start. A property equal to its
// default is left out of the stream: a ChangeDelay of 0 is not written, one of 200 is.
const bool shellTreeViewPublished = PublishProperties(TcxShellTreeView::StaticClass(), {
    PublishedPropertyOf<TTree>(u"AutoExpand", &TTree::AutoExpand, &TTree::SetAutoExpand).Default(false),
    PublishedPropertyOf<TTree>(u"ChangeDelay", &TTree::ChangeDelay, &TTree::SetChangeDelay).Default(0),
    PublishedPropertyOf<TTree>(u"DragDropSettings", &TTree::DragDropSettings, &TTree::SetDragDropSettings),
    PublishedPropertyOf<TTree>(u"HideSelection", &TTree::HideSelection, &TTree::SetHideSelection).Default(true),
    PublishedPropertyOf<TTree>(u"Indent", &TTree::Indent, &TTree::SetIndent),
    PublishedPropertyOf<TTree>(u"Options", &TTree::Options, &TTree::SetOptions),
    PublishedPropertyOf<TTree>(u"ReadOnly", &TTree::ReadOnly, &TTree::SetReadOnly).Default(false),
    // Always written: a new tree starts with it on, so a stream default of False would drop a
    // tree the user switched off and read it back on.
    PublishedPropertyOf<TTree>(u"RightClickSelect", &TTree::RightClickSelect, &TTree::SetRightClickSelect)
        .NoDefault(),
    PublishedPropertyOf<TTree>(u"Root", &TTree::Root, &TTree::SetRoot),
    PublishedPropertyOf<TTree>(u"ShellListView", &TTree::ShellListView, &TTree::SetShellListView),
    PublishedPropertyOf<TTree>(u"ShowButtons", &TTree::ShowButtons, &TTree::SetShowButtons).Default(true),
    PublishedPropertyOf<TTree>(u"ShowInfoTips", &TTree::ShowInfoTips, &TTree::SetShowInfoTips).Default(false),
    PublishedPropertyOf<TTree>(u"ShowLines", &TTree::ShowLines, &TTree::SetShowLines).Default(true),
    PublishedPropertyOf<TTree>(u"ShowRoot", &TTree::ShowRoot, &TTree::SetShowRoot).Default(true),
    PublishedPropertyOf<TTree>(u"StateImages", &TTree::StateImages, &TTree::SetStateImages),
    PublishedPropertyOf<TTree>(u"Style", &TTree::Style, &TTree::SetStyle),
    PublishedPropertyOf<TTree>(u"StyleDisabled", &TTree::StyleDisabled, &TTree::SetStyleDisabled),
    PublishedPropertyOf<TTree>(u"StyleFocused", &TTree::StyleFocused, &TTree::SetStyleFocused),
    PublishedPropertyOf<TTree>(u"StyleHot", &TTree::StyleHot, &TTree::SetStyleHot),
    PublishedPropertyOf<TTree>(u"TreeHotTrack", &TTree::TreeHotTrack, &TTree::SetTreeHotTrack).Default(false),
    PublishedPropertyOf<TTree>(u"OnAddFolder", &TTree::OnAddFolder, &TTree::SetOnAddFolder),
    PublishedPropertyOf<TTree>(u"OnChange", &TTree::OnChange, &TTree::SetOnChange),
    PublishedPropertyOf<TTree>(u"OnChanging", &TTree::OnChanging, &TTree::SetOnChanging),
    PublishedPropertyOf<TTree>(u"OnCollapsed", &TTree::OnCollapsed, &TTree::SetOnCollapsed),
    PublishedPropertyOf<TTree>(u"OnCollapsing", &TTree::OnCollapsing, &TTree::SetOnCollapsing),
    PublishedPropertyOf<TTree>(u"OnEdited", &TTree::OnEdited, &TTree::SetOnEdited),
    PublishedPropertyOf<TTree>(u"OnEditing", &TTree::OnEditing, &TTree::SetOnEditing),
    PublishedPropertyOf<TTree>(u"OnExpanded", &TTree::OnExpanded, &TTree::SetOnExpanded),
    PublishedPropertyOf<TTree>(u"OnExpanding", &TTree::OnExpanding, &TTree::SetOnExpanding),
    PublishedPropertyOf<TTree>(u"OnShellChange", &TTree::OnShellChange, &TTree::SetOnShellChange),
});

const bool shellTreeViewInherited = PublishShellViewControlProperties(TcxShellTreeView::StaticClass());

// The comma operator runs the registration and then yields true for the constant, again only to
// have it done during static initialisation.
const bool shellTreeViewRegistered = (RegisterClass(TcxShellTreeView::StaticClass()), true);

}  // namespace
