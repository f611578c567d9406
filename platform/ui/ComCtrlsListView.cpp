// TListView, its items and columns over the list view control. Items live in the component
// (or, with OwnerData, only their count); the window asks for their text through
// LVN_GETDISPINFOW, so nothing is copied into it.

#include "platform/ui/ComCtrls.h"
#include "platform/ui/ComCtrlsDispatch.h"

#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Strings.h"
#include "platform/win/Windows.h"

#include <algorithm>

// ---- TListColumn

Integer TListColumn::Index() const {
    // A column stores no position of its own: the search gives its current place even after others
    // were inserted or deleted, and -1 once the view no longer holds it.
    for (Integer i = 0; i < owner_->ColumnCount(); ++i)
        if (owner_->Column(i) == this) return i;
    return -1;
}

// The stored copy is what InsertColumnItem reads when the window is made later; Send does nothing
// while there is none.
void TListColumn::SetCaption(const String& Value) {
    caption_ = Value;
    LVCOLUMNW c;
    c.mask = LVCF_TEXT;
    c.pszText = caption_.data();
    owner_->Send(LVM_SETCOLUMNW, static_cast<WPARAM>(Index()), reinterpret_cast<LPARAM>(&c));
}

Integer TListColumn::Width() {
    // In report view the user can drag a divider, so the window's width is the true one and
    // refreshes width_. In the other views, or without a window, the last known width is returned.
    if (owner_->HandleAllocated() && owner_->ViewStyle() == vsReport)
        width_ = static_cast<Integer>(owner_->Send(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(Index()), 0));
    return width_;
}

void TListColumn::SetWidth(Integer Value) {
    width_ = Value;
    // The clamp keeps -1 and -2 away from this message, where the control would read them as
    // requests to size the column automatically. The high word of the packed value stays 0.
    if (owner_->ViewStyle() == vsReport)
        owner_->Send(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(Index()), MAKELPARAM(std::max(Value, 0), 0));
}

void TListColumn::SetAlignment(TAlignment Value) {
    if (Value == alignment_) return;
    alignment_ = Value;
    if (!owner_->HandleAllocated()) return;
    // The window keeps a column's format from its insertion: this column goes in again, and
    // the window (with the columns and items made from it) stays.
    const Integer index = Index();
    // The delete must come before the insert at the same index, or the window would show the
    // column twice. The TListColumn stays in columns_ throughout, so pointers to it stay valid.
    owner_->Send(LVM_DELETECOLUMN, static_cast<WPARAM>(index), 0);
    owner_->InsertColumnItem(index);
}

void TListColumn::SetImageIndex(Integer Value) {
    if (Value == imageIndex_) return;
    imageIndex_ = Value;
    if (!owner_->HandleAllocated()) return;
    if (HWND header = reinterpret_cast<HWND>(owner_->Send(LVM_GETHEADER, 0, 0))) InvalidateRect(header, nullptr, TRUE);
}

// ---- TListItem

TStrings* TListItem::SubItems() {
    // The list is made at first use. CNNotify reads subItems_ directly instead of calling this, so
    // drawing an item without subitems allocates nothing for it.
    if (!subItems_) subItems_ = std::make_unique<TStringList>();
    return subItems_.get();
}

// No text goes to the window: the repaint makes it ask again, and CNNotify answers from caption_.
void TListItem::SetCaption(const String& Value) {
    caption_ = Value;
    Update();
}

void TListItem::SetImageIndex(Integer Value) {
    imageIndex_ = Value;
    Update();
}

void TListItem::Update() {
    TCustomListView* view = owner_->Owner();
    // An owner-data item is the view's snapshot of the owner's data, filled while the view
    // draws: redrawing for it would only ask for it again.
    if (view->OwnerData()) return;
    // The whole client area is invalidated, not just this row. An item with a negative index has
    // no row to redraw.
    if (index_ >= 0 && view->HandleAllocated()) InvalidateRect(view->Handle(), nullptr, TRUE);
}

bool TListItem::GetState(UINT Bit) const {
    // Selection, focus and similar bits are kept by the window alone, so every bit reads as false
    // while there is none.
    return (owner_->Owner()->Send(LVM_GETITEMSTATE, static_cast<WPARAM>(index_), Bit) & Bit) != 0;
}

// stateMask limits the change to Bit, leaving the item's other states as they were. The window
// reports the change before Send returns, so OnChange and OnSelectItem can run inside this call.
void TListItem::SetState(UINT Bit, bool On) {
    LVITEMW item;
    item.stateMask = Bit;
    item.state = On ? Bit : 0;
    owner_->Owner()->Send(LVM_SETITEMSTATE, static_cast<WPARAM>(index_), reinterpret_cast<LPARAM>(&item));
}

void TListItem::MakeVisible(bool) { owner_->Owner()->Send(LVM_ENSUREVISIBLE, static_cast<WPARAM>(index_), 0); }

// With stored items, this object is destroyed before the call returns, so nothing may use it
// afterwards. With OwnerData the call removes nothing.
void TListItem::Delete() { owner_->Delete(index_); }

// The window sends LVN_BEGINLABELEDITW from within this message, so a read-only view or a refusal
// by CanEdit comes back here as false.
bool TListItem::EditCaption() { return owner_->Owner()->Send(LVM_EDITLABELW, static_cast<WPARAM>(index_), 0) != 0; }

void TListItem::CancelEdit() { owner_->Owner()->Send(LVM_CANCELEDITLABEL, 0, 0); }

// ---- TListItems

TListItems::TListItems(TCustomListView* AOwner) : owner_(AOwner) {}
TListItems::~TListItems() = default;

Integer TListItems::Count() const {
    // With OwnerData items_ stays empty and only ownerCount_ tells the number of rows; otherwise
    // the vector is the sole source.
    return owner_->OwnerData() ? ownerCount_ : static_cast<Integer>(items_.size());
}

void TListItems::SetCount(Integer Value) {
    if (!owner_->OwnerData()) return;
    // New data: the items handed out for the old rows describe none of the new ones. They stay
    // (a program may still hold one) until the pool hands them out again for a new row.
    for (const auto& [index, place] : byIndex_) pool_[place].Indexed = false;
    byIndex_.clear();
    // The count is stored before the window hears of it, because the window may ask for rows
    // during the message and CNNotify checks them against Count. A negative Value becomes 0.
    ownerCount_ = std::clamp(Value, 0, ListViewMaxItems);
    owner_->Send(LVM_SETITEMCOUNT, static_cast<WPARAM>(ownerCount_), 0);
}

TListItem* TListItems::Item(Integer Index) {
    if (Index < 0 || Index >= Count()) throw ERangeError(Format(u"List index out of bounds (%d)", {Index}));
    // A stored item keeps its address until it is deleted. An owner-data item comes from the pool
    // instead: each call runs OnData again, and the same object may later be refilled for another
    // row.
    if (!owner_->OwnerData()) return items_[static_cast<std::size_t>(Index)].get();
    TListItem* item = OwnerDataItem(Index);
    FetchInto(*item, Index);
    return item;
}

TListItem* TListItems::OwnerDataItem(Integer Index) {
    // The view asks on its own (at every change of selection or focus): an item handed out
    // earlier, for this index or another, must outlive those questions.
    std::size_t place;
    // handedOrder_ lists the pool's places from the longest unused to the latest handed out. With
    // places 0, 1, 2 in a full pool, asking again for the row in place 0 gives the order 1, 2, 0,
    // so the next new row takes over place 1.
    if (auto found = byIndex_.find(Index); found != byIndex_.end()) {
        place = found->second;
    } else if (pool_.size() < OwnerDataPoolSize) {
        place = pool_.size();
        // The place goes to the end of the order, and its list iterator is kept as Turn for later
        // moves. The item sits behind a unique_ptr, so its address survives the growth of pool_.
        pool_.push_back({std::make_unique<TListItem>(this), handedOrder_.insert(handedOrder_.end(), place)});
    } else {
        place = handedOrder_.front();
        // The item's index_ must still be the key it was filed under. Item ensures this by calling
        // FetchInto right after this method, which sets index_ before the owner is asked. A place
        // freed by SetCount has no entry to erase.
        if (pool_[place].Indexed) byIndex_.erase(pool_[place].Item->index_);
        pool_[place].Indexed = false;
    }
    TPooledItem& pooled = pool_[place];
    // The splice moves the place's own node to the end without copying it, so Turn stays valid and
    // the cost does not depend on the pool's size.
    handedOrder_.splice(handedOrder_.end(), handedOrder_, pooled.Turn);
    if (!pooled.Indexed) {
        byIndex_[Index] = place;
        pooled.Indexed = true;
    }
    return pooled.Item.get();
}

void TListItems::FetchInto(TListItem& AItem, Integer Index) {
    // Every question gets the owner's answer of now, as a new item would.
    AItem.index_ = Index;
    // Everything is reset first, so a handler that fills in only the caption leaves no image, data
    // or subitems from the row the object held before. Without a handler the item stays blank.
    AItem.caption_.clear();
    AItem.imageIndex_ = -1;
    AItem.data_ = nullptr;
    // The list is emptied, not freed: a pointer obtained earlier from SubItems() stays usable.
    if (AItem.subItems_) AItem.subItems_->Clear();
    owner_->OwnerDataFetch(&AItem);
}

void TListItems::Reindex(Integer From) {
    // Items before From are left alone, so callers pass the first place whose index may have
    // changed: the point of an insertion or deletion, or 0 after a sort.
    for (std::size_t i = static_cast<std::size_t>(std::max(From, 0)); i < items_.size(); ++i)
        items_[i]->index_ = static_cast<Integer>(i);
}

TListItem* TListItems::Add() { return Insert(Count()); }

TListItem* TListItems::Insert(Integer Index) {
    if (owner_->OwnerData()) throw EInvalidOperation(u"Operation not allowed on an owner-data list view");
    // Positions outside the list are moved to its ends instead of raising an error: with 3 items,
    // -5 inserts at 0 and 10 appends at 3.
    Index = std::clamp(Index, 0, Count());
    // The item enters the vector before the window is told, so any question the window asks during
    // LVM_INSERTITEMW finds the new row there and all indexes up to date.
    items_.insert(items_.begin() + Index, std::make_unique<TListItem>(this));
    Reindex(Index);
    LVITEMW item;
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = Index;
    item.pszText = LPSTR_TEXTCALLBACKW;
    item.iImage = I_IMAGECALLBACK;
    // Without a window this does nothing; CreateWnd inserts a row for every stored item later.
    owner_->Send(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    return items_[static_cast<std::size_t>(Index)].get();
}

void TListItems::Delete(Integer Index) {
    if (Index < 0 || Index >= Count()) throw ERangeError(Format(u"List index out of bounds (%d)", {Index}));
    if (owner_->OwnerData()) return;
    if (owner_->HandleAllocated()) {
        // LVM_DELETEITEM makes the window send LVN_DELETEITEM, and CNNotify then runs OnDeletion,
        // erases the item and reindexes. Erasing here as well would remove a second item.
        owner_->Send(LVM_DELETEITEM, static_cast<WPARAM>(Index), 0);  // the report deletes the item
        return;
    }
    // With no window to report the deletion, the same steps are done here in the same order:
    // OnDeletion sees the item while it still exists, then it is erased.
    owner_->Delete(items_[static_cast<std::size_t>(Index)].get());
    items_.erase(items_.begin() + Index);
    Reindex(Index);
}

// Stored items go from the last to the first, so no remaining item has to be moved or renumbered,
// and OnDeletion runs for each. With OwnerData only the count is dropped.
void TListItems::Clear() {
    if (owner_->OwnerData()) {
        SetCount(0);
        return;
    }
    while (Count() > 0) Delete(Count() - 1);
}

// ---- TCustomListView

TCustomListView::TCustomListView(TComponent* AOwner)
    : TWinControl(AOwner), items_(std::make_unique<TListItems>(this)), iconOptions_(std::make_unique<TIconOptions>(this)) {
    SetBounds(Left(), Top(), 250, 150);
    SetTabStop(true);
    largeLink_.SetOnChange([this](TObject* s) { ImageListChange(s); });
    smallLink_.SetOnChange([this](TObject* s) { ImageListChange(s); });
}

TCustomListView::~TCustomListView() {
    // This must come before destroyingWnd_ is set. With a window, Delete depends on both Send and
    // LVN_DELETEITEM, which the flag silences; the count would then never fall and Clear would not
    // end.
    items_->Clear();
    destroyingWnd_ = true;
    // Releasing the image lists takes the view's links out of them, since a list may outlive the
    // view. With the flag set, no message goes to the window for it.
    SetLargeImages(nullptr);
    SetSmallImages(nullptr);
}

LRESULT TCustomListView::Send(UINT Msg, WPARAM W, LPARAM L) {
    // Messages to the view's own window pass through here, so properties can be set before the
    // window exists: they are stored, and the 0 returned means nothing was sent.
    return HandleAllocated() && !destroyingWnd_ ? SendMessage(Handle(), Msg, W, L) : 0;
}

TListColumn* TCustomListView::Column(Integer Index) const {
    if (Index < 0 || Index >= ColumnCount()) throw ERangeError(Format(u"List index out of bounds (%d)", {Index}));
    return columns_[static_cast<std::size_t>(Index)].get();
}

void TCustomListView::InsertColumnItem(Integer Index) {
    TListColumn* column = columns_[static_cast<std::size_t>(Index)].get();
    LVCOLUMNW c;
    c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
    // AddColumn, CreateWnd and SetAlignment all insert through here, so the column's stored fields
    // must be current beforehand.
    c.pszText = column->caption_.data();
    c.cx = column->width_;
    c.fmt = column->alignment_ == taRightJustify ? LVCFMT_RIGHT : column->alignment_ == taCenter ? LVCFMT_CENTER : LVCFMT_LEFT;
    // This ties the column to a subitem: 0 is the item's caption, and 2 makes the window ask for
    // subitem 2, which CNNotify answers with SubItems()->Strings(1).
    c.iSubItem = Index;
    Send(LVM_INSERTCOLUMNW, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&c));
}

TListColumn* TCustomListView::AddColumn() {
    columns_.push_back(std::make_unique<TListColumn>(this));
    InsertColumnItem(ColumnCount() - 1);
    return columns_.back().get();
}

void TCustomListView::DeleteColumn(Integer Index) {
    if (Index < 0 || Index >= ColumnCount()) throw ERangeError(Format(u"List index out of bounds (%d)", {Index}));
    // This destroys the TListColumn, so pointers to it are dead from here on.
    columns_.erase(columns_.begin() + Index);
    Send(LVM_DELETECOLUMN, static_cast<WPARAM>(Index), 0);
}

DWORD TCustomListView::StyleBits() const {
    // The table is indexed by the TViewStyle value: its order must match the enumeration, and a
    // new view style needs an entry here.
    static const DWORD views[] = {LVS_ICON, LVS_SMALLICON, LVS_LIST, LVS_REPORT};
    // LVS_SHAREIMAGELISTS keeps the control from destroying the image lists with its window; they
    // belong to the TCustomImageList components.
    DWORD style = views[viewStyle_] | LVS_SHAREIMAGELISTS;
    if (ownerData_) style |= LVS_OWNERDATA;
    if (!showColumnHeaders_) style |= LVS_NOCOLUMNHEADER;
    if (!columnClick_) style |= LVS_NOSORTHEADER;
    if (!multiSelect_) style |= LVS_SINGLESEL;
    if (!readOnly_) style |= LVS_EDITLABELS;
    if (iconOptions_->Arrangement() == iaLeft) style |= LVS_ALIGNLEFT;
    if (iconOptions_->AutoArrange()) style |= LVS_AUTOARRANGE;
    if (!iconOptions_->WrapText()) style |= LVS_NOLABELWRAP;
    return style;
}

void TCustomListView::UpdateStyle() {
    if (!HandleAllocated()) return;
    // Only these bits are replaced on a live window. LVS_OWNERDATA is absent because the control
    // takes it only at creation, which is why SetOwnerData recreates the window.
    DWORD mask = LVS_TYPEMASK | LVS_NOCOLUMNHEADER | LVS_NOSORTHEADER | LVS_SINGLESEL | LVS_EDITLABELS | LVS_ALIGNLEFT |
                 LVS_AUTOARRANGE | LVS_NOLABELWRAP;
    // The masked bits are cleared before the new ones go in. Going from LVS_LIST (3) to LVS_REPORT
    // (1) without that would give 3 | 1 = 3, still the list view. Bits outside the mask, such as
    // WS_VISIBLE, are kept.
    DWORD style = (static_cast<DWORD>(GetWindowLong(Handle(), GWL_STYLE)) & ~mask) | (StyleBits() & mask);
    SetWindowLong(Handle(), GWL_STYLE, static_cast<LONG>(style));
}

void TIconOptions::SetArrangement(TIconArrangement Value) {
    // The icon options live here and StyleBits reads them back, so the field must be set before
    // UpdateStyle. Without a window the value waits for CreateParams.
    arrangement_ = Value;
    owner_->UpdateStyle();
}

void TIconOptions::SetAutoArrange(bool Value) {
    autoArrange_ = Value;
    owner_->UpdateStyle();
}

void TIconOptions::SetWrapText(bool Value) {
    wrapText_ = Value;
    owner_->UpdateStyle();
}

void TCustomListView::SetViewStyle(TViewStyle Value) {
    if (Value == viewStyle_) return;
    viewStyle_ = Value;
    UpdateStyle();
}

void TCustomListView::SetOwnerData(bool Value) {
    if (Value == ownerData_) return;
    // The rows are cleared under the old mode, because Clear and Count choose their branch by
    // ownerData_. With the flag changed first, Clear would only set the count to 0 and leave the
    // stored items behind.
    items_->Clear();
    ownerData_ = Value;
    if (HandleAllocated()) RecreateWnd();
}

void TCustomListView::SetShowColumnHeaders(bool Value) {
    showColumnHeaders_ = Value;
    UpdateStyle();
}

void TCustomListView::SetColumnClick(bool Value) {
    columnClick_ = Value;
    UpdateStyle();
}

void TCustomListView::SetReadOnly(bool Value) {
    readOnly_ = Value;
    UpdateStyle();
}

bool TCustomListView::IsEditing() { return Send(LVM_GETEDITCONTROL, 0, 0) != 0; }

bool TCustomListView::CanEdit(TListItem* Item) {
    // Editing is allowed unless the handler says otherwise; the read-only check is made by the
    // caller in CNNotify.
    bool allow = true;
    if (onEditing_) onEditing_(this, Item, allow);
    return allow;
}

void TCustomListView::Edit(const LVITEMW& Item) {
    // The control passes a null pszText when the user cancels the edit, so OnEdited does not run
    // then.
    if (!Item.pszText || Item.iItem < 0 || Item.iItem >= items_->Count()) return;
    TListItem* item = items_->Item(Item.iItem);
    String text(Item.pszText);
    if (onEdited_) onEdited_(this, item, text);
    // With OwnerData the text is the owner's to store in OnEdited; a caption set here would be
    // overwritten by the next fetch.
    if (!ownerData_) item->SetCaption(text);
}

namespace {

// The order a sort found, handed to the window so that its states follow their items.
int ComparePositions(LPARAM a, LPARAM b, LPARAM positions) {
    // LVM_SORTITEMSEX passes the items' current window indexes, not their lParam, and positions
    // gives each one's new place. Both places are small and not negative, so the difference cannot
    // overflow.
    const auto& at = *reinterpret_cast<const std::vector<int>*>(positions);
    return at[static_cast<std::size_t>(a)] - at[static_cast<std::size_t>(b)];
}

}  // namespace

bool TCustomListView::CustomSort(TLVCompare SortProc, LPARAM lParam) {
    if (ownerData_) return false;
    auto& items = items_->items_;
    // The first source present decides: SortProc, then OnCompare, then the built-in order.
    // SortProc receives TListItem pointers cast to LPARAM.
    auto before = [&](const std::unique_ptr<TListItem>& a, const std::unique_ptr<TListItem>& b) {
        Integer order = 0;
        if (SortProc) {
            order = SortProc(reinterpret_cast<LPARAM>(a.get()), reinterpret_cast<LPARAM>(b.get()), lParam);
        } else if (onCompare_) {
            onCompare_(this, a.get(), b.get(), static_cast<Integer>(lParam), order);
        } else {
            // stData skips the captions, and stBoth uses the data only to separate equal captions.
            // Data is compared by pointer value, not by what it points to.
            if (sortType_ != stData) order = AnsiCompareText(a->Caption(), b->Caption());
            if (order == 0 && (sortType_ == stData || sortType_ == stBoth))
                order = a->Data() < b->Data() ? -1 : a->Data() > b->Data() ? 1 : 0;
        }
        return order < 0;
    };
    // Equal items keep their order. While this runs, slots of the vector may be empty because
    // their items are being moved, so a compare handler must use only the two items it is given
    // and not reach into the list.
    std::stable_sort(items.begin(), items.end(), before);
    // Each item still knows its old index: that is where the window has it.
    std::vector<int> positions(items.size());
    // If B, A, C become A, B, C, their old indexes now read 1, 0, 2, which gives positions {1, 0,
    // 2}: the window's row 0 goes to place 1. Reindex must wait until this is done, since it
    // overwrites those old indexes.
    for (std::size_t k = 0; k < items.size(); ++k) positions[static_cast<std::size_t>(items[k]->index_)] = static_cast<int>(k);
    items_->Reindex(0);
    // The message is synchronous, so the local vector outlives its use. Without a window only the
    // component's order changes, and CreateWnd inserts the rows in that order.
    Send(LVM_SORTITEMSEX, reinterpret_cast<WPARAM>(&positions), reinterpret_cast<LPARAM>(&ComparePositions));
    return true;
}

bool TCustomListView::AlphaSort() { return CustomSort(nullptr, 0); }

void TCustomListView::SetSortType(TSortType Value) {
    if (Value == sortType_) return;
    sortType_ = Value;
    // The items are sorted once, at the change; Insert still places new ones at the index it is
    // given.
    if (sortType_ != stNone) AlphaSort();
}

void TCustomListView::SetMultiSelect(bool Value) {
    multiSelect_ = Value;
    UpdateStyle();
}

void TCustomListView::CreateParams(TCreateParams& Params) {
    inherited::CreateParams(Params);
    CreateSubClass(Params, WC_LISTVIEWW);
    // Properties set before the window existed take effect here, as StyleBits reads the stored
    // fields.
    Params.Style |= StyleBits() | WS_TABSTOP;
}

void TCustomListView::CreateWnd() {
    inherited::CreateWnd();
    // Columns, image lists and rows are all put back from the component, so a recreated window
    // shows the same content.
    for (Integer i = 0; i < ColumnCount(); ++i) InsertColumnItem(i);
    ImageListChange(nullptr);
    if (ownerData_) {
        Send(LVM_SETITEMCOUNT, static_cast<WPARAM>(items_->ownerCount_), 0);
        return;
    }
    // The items are the component's: the window gets one callback item for each.
    for (std::size_t i = 0; i < items_->items_.size(); ++i) {
        LVITEMW item;
        item.mask = LVIF_TEXT | LVIF_IMAGE;
        item.iItem = static_cast<int>(i);
        item.pszText = LPSTR_TEXTCALLBACKW;
        item.iImage = I_IMAGECALLBACK;
        // Rows go in by rising index, so each one's place in the window equals the item's index_,
        // which later messages rely on.
        Send(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
}

void TCustomListView::DestroyWnd() {
    // A list view reports its rows as deleted while its window goes away. The flag makes CNNotify
    // ignore that; otherwise the stored items would be erased and a later CreateWnd would find
    // none.
    destroyingWnd_ = true;
    inherited::DestroyWnd();
    destroyingWnd_ = false;
}

void TCustomListView::SetLargeImages(TCustomImageList* Value) {
    if (Value == largeImages_) return;
    // The old list must drop both the change link and the free notification, or its later changes
    // and its destruction would still reach this view.
    if (largeImages_) {
        largeImages_->UnRegisterChanges(&largeLink_);
        largeImages_->RemoveFreeNotification(this);
    }
    largeImages_ = Value;
    if (largeImages_) {
        largeImages_->RegisterChanges(&largeLink_);
        // When the list is freed, Notification receives opRemove and sets the property to null, so
        // largeImages_ is not left dangling.
        largeImages_->FreeNotification(this);
    }
    ImageListChange(largeImages_);
}

void TCustomListView::SetSmallImages(TCustomImageList* Value) {
    if (Value == smallImages_) return;
    if (smallImages_) {
        smallImages_->UnRegisterChanges(&smallLink_);
        smallImages_->RemoveFreeNotification(this);
    }
    smallImages_ = Value;
    if (smallImages_) {
        smallImages_->RegisterChanges(&smallLink_);
        smallImages_->FreeNotification(this);
    }
    ImageListChange(smallImages_);
}

void TCustomListView::ImageListChange(TObject*) {
    // Both lists are sent whichever one changed, which lets the two links, the two setters and
    // CreateWnd share this method. A null handle takes the list away from the control.
    Send(LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(largeImages_ ? largeImages_->Handle() : nullptr));
    Send(LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(smallImages_ ? smallImages_->Handle() : nullptr));
}

void TCustomListView::Notification(TComponent* AComponent, TOperation Operation) {
    inherited::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    // Two separate tests, because one component may serve as both the large and the small list.
    if (AComponent == largeImages_) SetLargeImages(nullptr);
    if (AComponent == smallImages_) SetSmallImages(nullptr);
}

TListItem* TCustomListView::Selected() {
    // Starting at -1 searches from the first row, so with several rows selected the one with the
    // lowest index is returned. A result of -1 means there is none and gives null.
    auto i = static_cast<Integer>(Send(LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    return i >= 0 && i < items_->Count() ? items_->Item(i) : nullptr;
}

void TCustomListView::SetSelected(TListItem* Value) {
    LVITEMW clear;
    clear.stateMask = LVIS_SELECTED;
    // An index of -1 applies the message to all items at once.
    Send(LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&clear));
    if (Value) Value->SetSelected(true);
}

TListItem* TCustomListView::ItemFocused() {
    auto i = static_cast<Integer>(Send(LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
    return i >= 0 && i < items_->Count() ? items_->Item(i) : nullptr;
}

TListItem* TCustomListView::GetItemAt(Integer X, Integer Y) {
    LVHITTESTINFO hit;
    hit.pt = {X, Y};
    auto i = static_cast<Integer>(Send(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    return i >= 0 && i < items_->Count() ? items_->Item(i) : nullptr;
}

Integer TCustomListView::SelCount() { return static_cast<Integer>(Send(LVM_GETSELECTEDCOUNT, 0, 0)); }

TListItem* TCustomListView::TopItem() {
    auto i = static_cast<Integer>(Send(LVM_GETTOPINDEX, 0, 0));
    return i >= 0 && i < items_->Count() ? items_->Item(i) : nullptr;
}

// In the list and report views this counts the rows that fit completely; in the icon views the
// control answers with the total number of items.
Integer TCustomListView::VisibleRowCount() { return static_cast<Integer>(Send(LVM_GETCOUNTPERPAGE, 0, 0)); }

void TCustomListView::Change(TListItem* Item, TItemChange Change) {
    if (onChange_) onChange_(this, Item, Change);
}

void TCustomListView::ColClick(TListColumn* Column) {
    if (onColumnClick_) onColumnClick_(this, Column);
}

void TCustomListView::Delete(TListItem* Item) {
    // This only announces the deletion; the callers erase the item afterwards, so the handler may
    // still read it.
    if (onDeletion_) onDeletion_(this, Item);
}

bool TCustomListView::OwnerDataFetch(TListItem* Item) {
    if (!onData_) return false;
    onData_(this, Item);
    return true;
}

void TCustomListView::Dispatch(TMessage& Message) {
    DispatchViewMessage(
        this, Message, [this](TMessage& M) { CNNotify(M); }, [this](TMessage& M) { inherited::Dispatch(M); });
}

void TCustomListView::CMHintShow(TMessage& Message) {
    // The inherited handler runs first, so what it put into the hint stays whenever one of the
    // returns below is taken.
    inherited::CMHintShow(Message);
    auto* info = reinterpret_cast<THintInfo*>(Message.LParam);
    if (!info || !HandleAllocated() || !(Send(LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_INFOTIP)) return;
    // Off the items any move starts a new rest; on one, the tip lasts while the pointer stays.
    TPoint at = info->CursorPos;
    info->CursorRect = Rect(at.X, at.Y, at.X + 1, at.Y + 1);
    LVHITTESTINFO hit;
    hit.pt = at;
    int index = static_cast<int>(Send(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    TRect bounds;
    // On input the Left field tells LVM_GETITEMRECT which part of the item is wanted; the answer
    // overwrites it with the real coordinate.
    bounds.Left = LVIR_BOUNDS;
    if (index < 0 || !Send(LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&bounds))) return;
    info->CursorRect = bounds;
    HWND parent = GetParent(Handle());
    if (!parent) return;
    LVITEMW item;
    item.mask = LVIF_PARAM;
    item.iItem = index;
    Send(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    // The parent may leave the buffer as it was: it starts empty and always ends terminated.
    constexpr int TipSize = 1024;
    Char tip[TipSize] = {};
    NMLVGETINFOTIPW request;
    request.hdr.hwndFrom = Handle();
    request.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(Handle()));
    request.hdr.code = LVN_GETINFOTIPW;
    request.pszText = tip;
    request.cchTextMax = TipSize;
    request.iItem = index;
    request.lParam = item.lParam;
    // The request goes straight to the parent, as the control's own would. The call is
    // synchronous, so the buffer on the stack is valid until the parent has answered.
    SendMessage(parent, WM_NOTIFY, request.hdr.idFrom, reinterpret_cast<LPARAM>(&request));
    tip[TipSize - 1] = 0;
    // An empty answer leaves the hint text as the inherited handler set it.
    if (tip[0]) info->HintStr = tip;
}

void TCustomListView::CNNotify(TMessage& Message) {
    auto* hdr = reinterpret_cast<NMHDR*>(Message.LParam);
    Message.Result = 0;
    // During destruction the rows' reports must not touch the items: DestroyWnd keeps them for the
    // next window, and the destructor has already cleared them.
    if (!hdr || destroyingWnd_) return;
    auto* nm = reinterpret_cast<NMLISTVIEW*>(hdr);
    switch (hdr->code) {
    case LVN_GETDISPINFOW: {
        auto& item = reinterpret_cast<NMLVDISPINFOW*>(hdr)->item;
        if (item.iItem < 0 || item.iItem >= items_->Count()) break;
        // With OwnerData, drawing fills this local item instead of taking one from the pool.
        // Painting many rows would otherwise push out items the program still holds.
        TListItem scratch(items_.get());
        if (ownerData_) items_->FetchInto(scratch, item.iItem);
        TListItem* source = ownerData_ ? &scratch : items_->Item(item.iItem);
        String text = item.iSubItem == 0 ? source->Caption()
                      : (source->subItems_ && item.iSubItem - 1 < source->subItems_->Count())
                          ? source->subItems_->Strings(item.iSubItem - 1)
                          : String();
        if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
            // Room is kept for the terminator: 300 characters into a buffer of 260 copy 259 and
            // put the 0 at index 259. The test for cchTextMax > 0 matters, since 0 - 1 would wrap
            // to a huge unsigned size.
            std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(item.cchTextMax) - 1);
            std::copy_n(text.data(), n, item.pszText);
            item.pszText[n] = 0;
        }
        if (item.mask & LVIF_IMAGE) item.iImage = source->ImageIndex();
        break;
    }
    case LVN_ODFINDITEMW: {
        auto* find = reinterpret_cast<NMLVFINDITEMW*>(hdr);
        // -1 tells the window that nothing was found; it stands when there is no handler, or when
        // the handler leaves index alone.
        Message.Result = -1;
        if (!onDataFind_) break;
        // The first match wins, and a partial search can carry both string flags: LVFI_STRING (2)
        // with LVFI_PARTIAL (8) is 10. Testing LVFI_STRING first would turn it into an exact
        // search.
        TItemFind kind = (find->lvfi.flags & LVFI_PARAM)     ? ifData
                         : (find->lvfi.flags & LVFI_PARTIAL) ? ifPartialString
                         : (find->lvfi.flags & LVFI_STRING)  ? ifExactString
                                                             : ifNearest;
        Integer index = -1;
        onDataFind_(this, kind, find->lvfi.psz ? String(find->lvfi.psz) : String(), find->lvfi.pt,
                    reinterpret_cast<void*>(find->lvfi.lParam), find->iStart, sdAll, (find->lvfi.flags & LVFI_WRAP) != 0,
                    index);
        Message.Result = index;
        break;
    }
    case LVN_ITEMCHANGED: {
        // The XOR below finds the bits that changed. From 0 to focused and selected (3), 3 &
        // LVIS_SELECTED (2) is not 0 and OnSelectItem runs; gaining only the focus (1) gives 0, so
        // just OnChange runs.
        if (nm->iItem < 0 || nm->iItem >= items_->Count() || !(nm->uChanged & LVIF_STATE)) break;
        Change(items_->Item(nm->iItem), ctState);
        // OnChange may have changed the rows (an owner that sets its count anew lets go of
        // every item asked before): OnSelectItem is handed the row as it is now.
        if (((nm->uOldState ^ nm->uNewState) & LVIS_SELECTED) && onSelectItem_ && nm->iItem < items_->Count())
            onSelectItem_(this, items_->Item(nm->iItem), (nm->uNewState & LVIS_SELECTED) != 0);
        break;
    }
    case LVN_DELETEITEM: {
        // This is the one place where a stored item leaves the list while a window exists, whether
        // TListItems::Delete or the window itself began it. The control sends this before dropping
        // its row, so iItem still matches the vector.
        if (ownerData_ || nm->iItem < 0 || nm->iItem >= static_cast<int>(items_->items_.size())) break;
        Delete(items_->items_[static_cast<std::size_t>(nm->iItem)].get());
        items_->items_.erase(items_->items_.begin() + nm->iItem);
        items_->Reindex(nm->iItem);
        break;
    }
    case LVN_COLUMNCLICK:
        if (nm->iSubItem >= 0 && nm->iSubItem < ColumnCount()) ColClick(Column(nm->iSubItem));
        break;
    case LVN_BEGINLABELEDITW: {
        const LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(hdr)->item;
        bool valid = item.iItem >= 0 && item.iItem < items_->Count();
        // The control reads the result the other way round: 0 lets the edit begin and 1 refuses
        // it. CanEdit comes last, so OnEditing runs only for a valid row in a view that is not
        // read-only.
        Message.Result = valid && !readOnly_ && CanEdit(items_->Item(item.iItem)) ? 0 : 1;
        break;
    }
    case LVN_ENDLABELEDITW:
        // The item takes the (possibly changed) text as its caption; the window asks for it.
        Edit(reinterpret_cast<NMLVDISPINFOW*>(hdr)->item);
        break;
    default: break;
    }
}
