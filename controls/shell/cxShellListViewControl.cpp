// The shell list view control: the inner list's folder while it has no window, and the
// container that hands the list's events on as its own.

#include "controls/shell/cxShellListView.h"

#include "platform/win/Windows.h"

// ---- TcxInnerShellListView

TcxInnerShellListView::~TcxInnerShellListView() {
    PidlFree(FAbsolutePIDL);
    FAbsolutePIDL = nullptr;
}

PItemIDList TcxInnerShellListView::AbsolutePIDL() {
    // Without a window the answer is the list last set, or the one DestroyWnd kept. With a window
    // the root is the folder shown.
    if (!HandleAllocated()) return PidlCopy(FAbsolutePIDL);
    if (!Root()->Pidl()) Root()->CheckRoot();
    return PidlCopy(Root()->Pidl());
}

void TcxInnerShellListView::SetAbsolutePIDL(LPCITEMIDLIST Value) {
    if (!HandleAllocated()) {
        // The copy is made before the old list is freed, since Value may be the kept list itself.
        PItemIDList copy = PidlCopy(Value);
        PidlFree(FAbsolutePIDL);
        FAbsolutePIDL = copy;
        return;
    }
    LPCITEMIDLIST target = Value ? Value : Root()->Pidl();
    if (!target) return;
    SHFILEINFOW info;
    // The file information is not used; the call only tests whether the shell knows the list.
    if (!LockedGetFileInfo(target, 0, info, sizeof info, SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON)) return;
    // The target may be the root's own list, and navigating can replace that list while it is
    // still being read, so a copy is passed.
    PItemIDList copy = PidlCopy(target);
    ProcessTreeViewNavigate(copy);
    PidlFree(copy);
    // The dependent controls are sent the root's list as it stands after navigation, not the list
    // that was asked for.
    DependedControls()->Navigate(Root()->Pidl());
}

String TcxInnerShellListView::AbsolutePath() { return TakePidlPath(AbsolutePIDL()); }

void TcxInnerShellListView::SetAbsolutePath(const String& Value) {
    // Relative names are looked up in Root(), even while a different folder is kept for a missing
    // window. A text that resolves to nothing leaves the current folder as it is.
    PItemIDList pidl = ResolveShellPath(Value, Root(), ShellPathAcceptFolders | ShellPathAcceptHidden, false);
    if (!pidl) return;
    SetAbsolutePIDL(pidl);
    // SetAbsolutePIDL works on its own copy with or without a window, so the resolved list is
    // still ours to free.
    PidlFree(pidl);
}

void TcxInnerShellListView::Navigate(LPCITEMIDLIST APidl) {
    TcxCustomInnerShellListView::Navigate(APidl);
    if (!HandleAllocated()) return;
    // A new folder starts at its first row and column instead of at the scroll position of the
    // previous one.
    SendMessage(Handle(), WM_HSCROLL, SB_TOP, 0);
    SendMessage(Handle(), WM_VSCROLL, SB_TOP, 0);
}

void TcxInnerShellListView::CreateParams(TCreateParams& Params) {
    TcxCustomInnerShellListView::CreateParams(Params);
    // The container can be missing or of another class, in which case the inherited style stands.
    // The two settings are read here as the window is created.
    auto* container = dynamic_cast<TcxCustomShellListView*>(FContainer);
    if (!container) return;
    if (container->IconOptions()->AutoArrange()) Params.Style |= LVS_AUTOARRANGE;
    if (!container->ShowColumnHeaders()) Params.Style |= LVS_NOCOLUMNHEADER;
}

bool TcxInnerShellListView::ExecuteAction(TBasicAction* Action) {
    if (TcxCustomInnerShellListView::ExecuteAction(Action)) return true;
    // The data binding is asked only when the inherited handling has declined the action. Without
    // a shell list container the answer is false.
    auto* container = dynamic_cast<TcxCustomShellListView*>(FContainer);
    return container && container->DataBinding()->ExecuteAction(Action);
}

bool TcxInnerShellListView::UpdateAction(TBasicAction* Action) {
    if (TcxCustomInnerShellListView::UpdateAction(Action)) return true;
    auto* container = dynamic_cast<TcxCustomShellListView*>(FContainer);
    return container && container->DataBinding()->UpdateAction(Action);
}

void TcxInnerShellListView::CreateWnd() {
    // The kept list moves out of the field, because from here on the root holds the folder. It
    // stays this method's own and is freed after the window has been created.
    PItemIDList kept = FAbsolutePIDL;
    FAbsolutePIDL = nullptr;
    // The kept folder is the root before the window first reads one.
    if (kept) Root()->SetPidl(kept);
    TcxCustomInnerShellListView::CreateWnd();
    PidlFree(kept);
    if (FContainer) FContainer->InnerScrollBarsChanged();
}

void TcxInnerShellListView::DestroyWnd() {
    // The root's list is copied before the window goes, so AbsolutePIDL still answers with the
    // folder last shown and the next CreateWnd returns to it.
    PItemIDList current = PidlCopy(Root()->Pidl());
    PidlFree(FAbsolutePIDL);
    FAbsolutePIDL = current;
    TcxCustomInnerShellListView::DestroyWnd();
}

void TcxInnerShellListView::Change(TListItem* Item, TItemChange AChange) {
    TcxCustomInnerShellListView::Change(Item, AChange);
    ThenClosing(
        [&] {
            if (FOnChange) FOnChange(this, Item, AChange);
        },
        [&] {
            // The handler is called even with a null Item, but the scroll bars are updated only
            // for a change to an actual item.
            if (FContainer && Item) FContainer->InnerScrollBarsChanged();
        });
}

bool TcxInnerShellListView::IsScrollBarsUpdateMessage(const TMessage& Message) {
    if (Message.Msg == WM_CXSHELL_RELOAD || Message.Msg == WM_CXSHELL_UPDATEITEM) return true;
    // Only switching redraw on again counts, as rows may have changed while it was off.
    if (Message.Msg == WM_SETREDRAW && Message.WParam != 0) return true;
    return TcxCustomInnerShellListView::IsScrollBarsUpdateMessage(Message);
}

void TcxInnerShellListView::WndProc(TMessage& Message) {
    // With the container's automatic dragging a press drags the whole control.
    if ((Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK) && FContainer &&
        FContainer->DragMode() == dmAutomatic && !FContainer->ComponentState().Contains(csDesigning)) {
        // The press is not passed on to the inherited handling, so it does not also act on the
        // list's rows. At design time the message takes the normal way.
        FContainer->BeginDrag(false);
        return;
    }
    TcxCustomInnerShellListView::WndProc(Message);
    // The inherited handling comes first, so the scroll bars are measured after it has dealt with
    // the change.
    if (Message.Msg == WM_CXSHELL_CHANGE && FContainer) FContainer->InnerScrollBarsChanged();
}

// ---- TcxShellIconOptions

void TcxShellIconOptions::Assign(TPersistent* Source) {
    TcxIconOptions::Assign(Source);
    // Options of the plain base class have no size to copy, so the present size is kept when the
    // source is one of those.
    if (auto* source = dynamic_cast<TcxShellIconOptions*>(Source)) SetSize(source->Size());
}

// The size is not stored here but in the inner view, so the two cannot differ. The casts need the
// owner to be a TcxCustomShellListView with its inner view already created.
TcxShellIconSize TcxShellIconOptions::Size() const {
    return static_cast<TcxCustomShellListView*>(ListViewContainer())->InnerListView()->LargeIconSize();
}

void TcxShellIconOptions::SetSize(TcxShellIconSize Value) {
    static_cast<TcxCustomShellListView*>(ListViewContainer())->InnerListView()->SetLargeIconSize(Value);
}

// ---- TcxCustomShellListView

namespace {

// The base constructor receives these two functions, and they fix the concrete types. The static
// casts in InnerListView and IconOptions rely on that, so a replacement must return the same
// classes or descendants of them.
TcxBaseInnerListView* CreateInnerShellListView(TComponent* AOwner) { return new TcxInnerShellListView(AOwner); }
TcxIconOptions* CreateShellIconOptions(TcxListViewContainer* AOwner) { return new TcxShellIconOptions(AOwner); }

}  // namespace

TcxCustomShellListView::TcxCustomShellListView(TComponent* AOwner)
    : TcxListViewContainer(AOwner, CreateInnerShellListView, CreateShellIconOptions) {
    FDataBinding = std::make_unique<TcxDataBinding>(this, this);
    FDataBinding->SetOnDataChange([this] { DataChange(); });
    FDataBinding->SetOnDataSetChange([this] { DataChange(); });
    FDataBinding->SetOnUpdateData([this] { UpdateData(); });
    // Either bar may be absent, hence the null tests.
    if (IcxControlScrollBar* bar = HScrollBar()) bar->SetSmallChange(1);
    if (IcxControlScrollBar* bar = VScrollBar()) bar->SetSmallChange(1);
    SetBounds(Left(), Top(), 250, 150);
    WireInnerEvents();
}

// As the first member declared, the binding would be destroyed last. Resetting it here ends it
// while the control's handlers and flags still exist.
TcxCustomShellListView::~TcxCustomShellListView() { FDataBinding.reset(); }

// Passes the inner view's events on with this control as the sender. Each lambda reads the
// control's handler when the event fires, so handlers can be set, replaced or cleared later
// without wiring again. ACanAdd, Allow, S and AHandled travel by reference, so a handler's answer
// reaches the inner view. The compare event is left out because SetOnCompare assigns it on demand.
void TcxCustomShellListView::WireInnerEvents() {
    TcxInnerShellListView* inner = InnerListView();
    inner->SetBeforeNavigation([this](TcxCustomInnerShellListView*, PItemIDList APidl, const String&) {
        if (FOnBeforeNavigation) FOnBeforeNavigation(this, APidl);
    });
    inner->SetOnAddFolder([this](TObject*, TcxShellFolder* AFolder, bool& ACanAdd) {
        if (FOnAddFolder) FOnAddFolder(this, AFolder, ACanAdd);
    });
    inner->SetOnChange([this](TObject*, TListItem* Item, TItemChange Change) {
        if (FOnChange) FOnChange(this, Item, Change);
    });
    inner->SetOnEditing([this](TObject*, TListItem* Item, bool& Allow) {
        if (FOnEditing) FOnEditing(this, Item, Allow);
    });
    inner->SetOnEdited([this](TObject*, TListItem* Item, String& S) {
        ThenClosing(
            [&] {
                if (FOnEdited) FOnEdited(this, Item, S);
            },
            [this] { InnerScrollBarsChanged(); });
    });
    inner->SetOnExecuteItem([this](TObject*, PItemIDList APidl, bool& AHandled) {
        if (FOnExecuteItem) FOnExecuteItem(this, APidl, AHandled);
    });
    inner->SetOnSelectItem([this](TObject*, TListItem* Item, bool Selected) {
        if (FOnSelectItem) FOnSelectItem(this, Item, Selected);
    });
    inner->SetOnShellChange([this](TObject*, Cardinal Event, PItemIDList Pidl1, PItemIDList Pidl2) {
        if (FOnShellChange) FOnShellChange(this, Event, Pidl1, Pidl2);
    });
    inner->SetOnRootChanged([this](TObject*, TcxCustomShellRoot*) { FolderChanged(); });
}

void TcxCustomShellListView::SetOnCompare(TcxShellCompareEvent Value) {
    FOnCompare = std::move(Value);
    // An inner compare event, once assigned, decides every comparison: it is assigned only
    // while the control's own is, so that without one the producer's order stands.
    if (!FOnCompare) {
        InnerListView()->SetOnCompare(nullptr);
        return;
    }
    // Result goes through by reference, so the handler's verdict is the one the inner view gets.
    InnerListView()->SetOnCompare([this](TObject*, TcxShellFolder* A, TcxShellFolder* B, Integer& Result) {
        if (FOnCompare) FOnCompare(this, A, B, Result);
    });
}

// Reached from the inner view's root change. An override should call this one, or the event and
// the scroll bar update are lost.
void TcxCustomShellListView::FolderChanged() {
    ThenClosing(
        [this] {
            if (FOnCurrentFolderChanged) FOnCurrentFolderChanged(this);
        },
        [this] { InnerScrollBarsChanged(); });
}

PItemIDList TcxCustomShellListView::GetItemAbsolutePIDL(Integer AIndex) {
    TcxInnerShellListView* inner = InnerListView();
    if (!inner->Root()->Pidl()) inner->Root()->CheckRoot();
    TcxShellListViewProducer* producer = inner->ItemProducer();
    // The read lock covers the index test, the row access and the joining of the lists, so the row
    // cannot go away in between. The result is built before the lock is released, and the early
    // return releases it too.
    producer->LockRead();
    auto unlock = Finally([producer] { producer->UnlockRead(); });
    TList* items = producer->Items();
    // With three rows, indexes 0 to 2 are valid; 3, a negative index or a missing item list gives
    // null.
    if (!items || AIndex < 0 || AIndex >= items->Count()) return nullptr;
    return PidlConcat(inner->Root()->Pidl(), static_cast<TcxShellItemInfo*>(items->Items(AIndex))->pidl());
}

void TcxCustomShellListView::SetListViewStyle(TcxListViewStyle Value) {
    InnerListView()->SetListViewStyle(Value);
    InnerScrollBarsChanged();
}

void TcxCustomShellListView::SetShowColumnHeaders(bool Value) {
    if (Value == FShowColumnHeaders) return;
    // The field changes before the inner view is told, so a window created during that call reads
    // the new value in CreateParams.
    FShowColumnHeaders = Value;
    InnerListView()->SetShowColumnHeaders(Value);
    InnerScrollBarsChanged();
}

void TcxCustomShellListView::WriteViewStyle(TViewStyle Value) {
    // The table is indexed by the view style, so its order must follow TViewStyle and Value must
    // lie in 0 to 3. Going through SetListViewStyle keeps both style properties in step: index 3
    // sets lvsReport.
    static const TcxListViewStyle styles[] = {lvsIcon, lvsSmallIcon, lvsList, lvsReport};
    SetListViewStyle(styles[Value]);
}

void TcxCustomShellListView::SetFocus() {
    if (ComponentState().Contains(csDesigning)) return;
    TcxListViewContainer::SetFocus();
}

void TcxCustomShellListView::DoExit() {
    // The inherited exit is handed over as a callable instead of being called here, so
    // ShellContainerExit decides when it runs relative to its work with the binding.
    ShellContainerExit(this, FDataBinding.get(), FIsExitProcessing, [this] { TcxListViewContainer::DoExit(); });
}

void TcxCustomShellListView::Loaded() {
    TcxListViewContainer::Loaded();
    // The streamed properties are in place by now, so the bars are updated for the final settings.
    InnerScrollBarsChanged();
}

void TcxCustomShellListView::WndProc(TMessage& Message) {
    // A message that the forwarding reports as handled does not reach the container's own
    // handling.
    if (!ForwardShellViewMessage(Message, InnerListView())) TcxListViewContainer::WndProc(Message);
}

// ---- form streams

namespace {

using TShellList = TcxCustomShellListView;

[[maybe_unused]] const bool shellIconOptionsPublished = PublishProperties(
    TcxShellIconOptions::StaticClass(),
    {PublishedProperty(u"Size", &TcxShellIconOptions::Size, &TcxShellIconOptions::SetSize).Default(isDefault)});

// The accessors belong to the custom class but are published for TcxShellListView, so another
// descendant of the custom class has to publish its own choice.
[[maybe_unused]] const bool shellListViewPublished = PublishProperties(TcxShellListView::StaticClass(), {
    PublishedPropertyOf<TShellList>(u"DragDropSettings", &TShellList::DragDropSettings, &TShellList::SetDragDropSettings),
    PublishedPropertyOf<TShellList>(u"IconOptions", &TShellList::IconOptions, &TShellList::SetIconOptions),
    PublishedPropertyOf<TShellList>(u"ListViewStyle", &TShellList::ListViewStyle, &TShellList::SetListViewStyle).Default(lvsIcon),
    PublishedPropertyOf<TShellList>(u"Options", &TShellList::Options, &TShellList::SetOptions),
    PublishedPropertyOf<TShellList>(u"ReadOnly", &TShellList::ReadOnly, &TShellList::SetReadOnly).Default(false),
    PublishedPropertyOf<TShellList>(u"Root", &TShellList::Root, &TShellList::SetRoot),
    PublishedPropertyOf<TShellList>(u"ShowColumnHeaders", &TShellList::ShowColumnHeaders, &TShellList::SetShowColumnHeaders)
        .Default(true),
    PublishedPropertyOf<TShellList>(u"ThumbnailOptions", &TShellList::ThumbnailOptions, &TShellList::SetThumbnailOptions),
    PublishedPropertyOf<TShellList>(u"OnAddFolder", &TShellList::OnAddFolder, &TShellList::SetOnAddFolder),
    PublishedPropertyOf<TShellList>(u"OnBeforeNavigation", &TShellList::OnBeforeNavigation, &TShellList::SetOnBeforeNavigation),
    PublishedPropertyOf<TShellList>(u"OnChange", &TShellList::OnChange, &TShellList::SetOnChange),
    PublishedPropertyOf<TShellList>(u"OnCompare", &TShellList::OnCompare, &TShellList::SetOnCompare),
    PublishedPropertyOf<TShellList>(u"OnCurrentFolderChanged", &TShellList::OnCurrentFolderChanged,
                               &TShellList::SetOnCurrentFolderChanged),
    PublishedPropertyOf<TShellList>(u"OnEdited", &TShellList::OnEdited, &TShellList::SetOnEdited),
    PublishedPropertyOf<TShellList>(u"OnEditing", &TShellList::OnEditing, &TShellList::SetOnEditing),
    PublishedPropertyOf<TShellList>(u"OnExecuteItem", &TShellList::OnExecuteItem, &TShellList::SetOnExecuteItem),
    PublishedPropertyOf<TShellList>(u"OnSelectItem", &TShellList::OnSelectItem, &TShellList::SetOnSelectItem),
    PublishedPropertyOf<TShellList>(u"OnShellChange", &TShellList::OnShellChange, &TShellList::SetOnShellChange),
});

// Constants in one unit are initialised from top to bottom, so the class has its own and its
// inherited properties published before it is registered below. Keep this order.
const bool shellListViewInherited = PublishShellViewControlProperties(TcxShellListView::StaticClass());

// The comma expression runs the registration for its effect and gives the constant its value.
const bool shellListViewRegistered = (RegisterClass(TcxShellListView::StaticClass()), true);

}  // namespace

bool PublishShellViewControlProperties(TClass ViewClass) {
    // The two defaults given here replace the inherited ones for this view class only: ParentColor
    // is false and TabStop true.
    PublishInherited(ViewClass, {u"Anchors", u"Constraints", u"Enabled", TInheritedProperty(u"ParentColor").Default(false),
                                 u"ParentFont", u"ParentShowHint", u"PopupMenu", u"ShowHint", u"TabOrder",
                                 TInheritedProperty(u"TabStop").Default(true), u"Visible"});
    return UnpublishInherited(ViewClass, {u"OnContextPopup", u"OnMouseEnter", u"OnMouseLeave", u"OnResize"});
}
