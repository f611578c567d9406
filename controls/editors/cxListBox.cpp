// The owner-drawn list box: items, geometry, painting, keyboard, incremental search, mouse and
// hot tracking.

#include "controls/editors/cxListBox.h"

#include "controls/core/cxGraphics.h"
#include "controls/core/dxCore.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Threads.h"
#include "platform/rtl/TypeInfo.h"

#include <algorithm>

// ---- TdxCustomListBoxItem

Integer TdxCustomListBoxItem::Index() const { return FOwner ? FOwner->IndexOf(const_cast<TdxCustomListBoxItem*>(this)) : -1; }

// An item built without an owner can be edited freely, since there is then no list to tell.
void TdxCustomListBoxItem::Changed() {
    if (FOwner) FOwner->Changed();
}

void TdxCustomListBoxItem::SetCaption(const String& Value) {
    if (FCaption == Value) return;
    FCaption = Value;
    Changed();
}

void TdxCustomListBoxItem::SetHasSeparator(bool Value) {
    if (FHasSeparator == Value) return;
    FHasSeparator = Value;
    Changed();
}

void TdxCustomListBoxItem::SetImageIndex(Integer Value) {
    if (FImageIndex == Value) return;
    FImageIndex = Value;
    Changed();
}

// ---- TdxCustomListBoxItems

namespace {

// Compares with String's own < and returns -1, 0 or 1. Add and SetSorted both go through it, so a
// later insert searches by the same order the sort produced; changing one side alone would break
// the binary search in Add.
Integer CompareCaptions(const String& A, const String& B) { return A < B ? -1 : (B < A ? 1 : 0); }

}  // namespace

// The cast gives null when the owner is not a list box; the items then work as a plain list and
// Changed does nothing.
TdxCustomListBoxItems::TdxCustomListBoxItems(TObject* AOwnerControl)
    : FOwnerControl(dynamic_cast<TdxCustomListBox*>(AOwnerControl)) {}

// The one gate between the items and the control. While the lock count is above zero the request
// is dropped, not queued, which is why EndUpdate calls here itself.
void TdxCustomListBoxItems::Changed() {
    if (!IsLocked() && FOwnerControl) FOwnerControl->LayoutChanged();
}

// Calls may nest: with two BeginUpdate calls, the first EndUpdate leaves the count at 1 and
// Changed does nothing, and the second reaches 0 and lays the control out once, even if no item
// changed.
void TdxCustomListBoxItems::EndUpdate() {
    --FLockCount;
    Changed();
}

// The base class handles the change first, so the layout that follows already sees the new list.
void TdxCustomListBoxItems::Notify(Pointer item, TListNotification action) {
    TcxObjectList::Notify(item, action);
    Changed();
}

void TdxCustomListBoxItems::Clear() {
    // One recalculation for the whole list, after every item is gone.
    BeginUpdate();
    ThenClosing([this] { TcxObjectList::Clear(); }, [this] { EndUpdate(); });
}

TdxCustomListBoxItem* TdxCustomListBoxItems::Add(const String& ACaption, Integer AImageIndex, bool AHasSeparator,
                                                 TObject* AData) {
    Integer index = Count();
    // A sorted list is searched for the first item not less than the caption, which needs the
    // items to be in CompareCaptions order already. Adding "c" to "a", "c", "e": middle 1 is not
    // less, so high = 1; middle 0 is less, so low = 1. The new "c" goes in at 1, ahead of the
    // equal one. An unsorted list appends at Count.
    if (FSorted) {
        Integer low = 0, high = Count();
        while (low < high) {
            Integer middle = (low + high) / 2;
            if (CompareCaptions(Items(middle)->Caption(), ACaption) < 0) low = middle + 1;
            else high = middle;
        }
        index = low;
    }
    // Insert takes its arguments in another order than Add: separator and data come before the
    // image index.
    return Insert(index, ACaption, AHasSeparator, AData, AImageIndex);
}

TdxCustomListBoxItem* TdxCustomListBoxItems::AddObject(const String& ACaption, TObject* AData) {
    return Add(ACaption, -1, false, AData);
}

TdxCustomListBoxItem* TdxCustomListBoxItems::AddSeparator() {
    if (Count() == 0) return nullptr;
    TdxCustomListBoxItem* item = Items(Count() - 1);
    item->SetHasSeparator(true);
    return item;
}

// Puts the item exactly at AIndex, also in a sorted list; choosing a position that keeps the order
// is left to Add.
TdxCustomListBoxItem* TdxCustomListBoxItems::Insert(Integer AIndex, const String& ACaption, bool AHasSeparator,
                                                    TObject* AData, Integer AImageIndex) {
    auto* item = new TdxCustomListBoxItem(this);
    // The fields are written directly because the setters would call Changed, and so lay out the
    // control, for an item that is not in the list yet.
    item->FCaption = ACaption;
    item->FHasSeparator = AHasSeparator;
    item->FData = AData;
    item->FImageIndex = AImageIndex;
    try {
        TcxObjectList::Insert(AIndex, item);
    } catch (...) {
        delete item;
        throw;
    }
    return item;
}

// A linear search that returns the first match. The case-insensitive form uses AnsiCompareText, so
// it can match captions that CompareCaptions keeps apart.
Integer TdxCustomListBoxItems::IndexOfCaption(const String& ACaption, bool ACaseSensitive) const {
    for (Integer i = 0; i < Count(); ++i) {
        const String& caption = Items(i)->Caption();
        if (ACaseSensitive ? caption == ACaption : AnsiCompareText(caption, ACaption) == 0) return i;
    }
    return -1;
}

Integer TdxCustomListBoxItems::IndexOfObject(TObject* AObject) const {
    for (Integer i = 0; i < Count(); ++i)
        if (Items(i)->Data() == AObject) return i;
    return -1;
}

// Replaces the whole content. The outer lock spans both the clearing and the adding, so Clear's
// own EndUpdate does not lay out an empty list in between.
void TdxCustomListBoxItems::LoadFromStrings(TStrings* AStrings) {
    BeginUpdate();
    ThenClosing(
        [&] {
            Clear();
            // A null source is accepted and leaves the list empty.
            if (!AStrings) return;
            // Adding goes through Add, so a sorted list takes the strings in caption order, not in
            // their source order.
            for (Integer i = 0; i < AStrings->Count(); ++i) AddObject(AStrings->Strings(i), AStrings->Objects(i));
        },
        [this] { EndUpdate(); });
}

void TdxCustomListBoxItems::SetSorted(bool Value) {
    if (FSorted == Value) return;
    FSorted = Value;
    // Turning sorting off keeps the present order; only later additions are affected, as they are
    // appended.
    if (!Value) return;
    // A stable order for equal captions: the list's own sort is not stable.
    std::vector<TdxCustomListBoxItem*> items;
    for (Integer i = 0; i < Count(); ++i) items.push_back(Items(i));
    std::stable_sort(items.begin(), items.end(), [](TdxCustomListBoxItem* a, TdxCustomListBoxItem* b) {
        return CompareCaptions(a->Caption(), b->Caption()) < 0;
    });
    BeginUpdate();
    ThenClosing(
        [&] {
            // Positions 0 to i - 1 are already final, so the next item is found at i or later and
            // moved forward. From c, a, b: a moves from 1 to 0 giving a, c, b, then b moves from 2
            // to 1 giving a, b, c. Moving the existing pointers keeps the item objects alive for
            // code that holds them.
            for (Integer i = 0; i < Count(); ++i) TList::Move(IndexOf(items[static_cast<std::size_t>(i)]), i);
        },
        [this] { EndUpdate(); });
}

// ---- TdxCustomListBoxHintHelper

TcxControl* TdxCustomListBoxHintHelper::GetServedControl() { return FOwnerControl; }

bool TdxCustomListBoxHintHelper::IsPointInHintArea(const TPoint& P) {
    TRect r = FOwnerControl->ClientBounds();
    return PtInRect(&r, P) != FALSE;
}

// ---- TdxCustomListBox

TdxCustomListBox::TdxCustomListBox(TComponent* AOwner) : TcxControl(AOwner) {
    FItems.reset(GetItemsClass()->Create<TdxCustomListBoxItems>(this));
    SetBorderStyle(cxcbsDefault);
    SetParentColor(false);
    SetColor(clWindow);
    SetKeys(TcxKeys{kArrows, kChars});
    SetScrollBars(ssVertical);
    SetDoubleBuffered(!IsWin7);
    // The list clicks on each press itself; a second click on the release would repeat it.
    controlStyle_.Exclude(csClickEvents);
    FChangeLink = std::make_unique<TChangeLink>();
    // A changed image list needs just a repaint: row heights come from FItemHeight, and the image
    // column's width is computed anew on each use. Under a lock even that is skipped, because
    // EndUpdate repaints.
    FChangeLink->SetOnChange([this](TObject*) {
        if (!FItems->IsLocked()) Invalidate();
    });
    FHintHelper = std::make_unique<TdxCustomListBoxHintHelper>(this);
}

TdxCustomListBox::~TdxCustomListBox() {
    // This lock has no matching EndUpdate. It keeps SetImages below from laying out a control that
    // is going away.
    FItems->BeginUpdate();
    // Must come before FChangeLink is released, as SetImages passes that link on to be detached.
    SetImages(nullptr);
    EndMouseTracking(this);
    FChangeLink.reset();
    FHintHelper.reset();
    // Items go first: freeing one must not reach a half-destroyed control.
    FItems->FOwnerControl = nullptr;
    FItems.reset();
}

TClass TdxCustomListBox::GetItemsClass() { return TdxCustomListBoxItems::StaticClass(); }

void TdxCustomListBox::CreateParams(TCreateParams& Params) {
    TcxControl::CreateParams(Params);
    // Without these two styles Windows does not invalidate the whole window on a resize;
    // BoundsChanged asks for the repaint through LayoutChanged instead.
    Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

Integer TdxCustomListBox::AddItem(const String& ACaption, TObject* AObject, Integer AImageIndex) {
    // The index is read back from the item because in a sorted list it need not be the last one.
    return FItems->Add(ACaption, AImageIndex, false, AObject)->Index();
}

// Dropping the selection raises Click if an item was selected. That happens after the items are
// gone but before the lock ends, so a click handler sees an empty list and index -1.
void TdxCustomListBox::Clear() {
    BeginUpdate();
    ThenClosing(
        [this] {
            FItems->Clear();
            SetItemIndex(-1);
        },
        [this] { EndUpdate(); });
}

// The layout brings the selected index back into range without a Click: with five items and index
// 4 selected, removing one leaves index 3 selected.
void TdxCustomListBox::Remove(TdxCustomListBoxItem* AObject) {
    FItems->FreeAndRemove(AObject);
    LayoutChanged();
}

void TdxCustomListBox::SetImages(TCustomImageList* Value) {
    if (FImages == Value) return;
    // FChangeLink and this control are handed over together with the list, so that image changes
    // and the list's own removal can be reported here.
    SetImageListLink(Value, FImages, FChangeLink.get(), this);
    if (!FItems->IsLocked()) LayoutChanged();
}

void TdxCustomListBox::Notification(TComponent* AComponent, TOperation Operation) {
    TcxControl::Notification(AComponent, Operation);
    // The image list is being destroyed elsewhere, so the pointer is dropped before the layout
    // could use it.
    if (Operation == opRemove && AComponent == FImages) {
        FImages = nullptr;
        LayoutChanged();
    }
}

void TdxCustomListBox::SetItemHeight(Integer Value) {
    Value = std::max(Value, 0);
    if (FItemHeight == Value) return;
    FItemHeight = Value;
    LayoutChanged();
}

// Every change of selection, from code, keyboard, search or mouse, ends in a Click; asking for the
// current index does nothing. The old item is invalidated before the index changes and the new one
// after it, since each is found through FItemIndex. Click comes last so that a handler sees the
// final index and scroll position.
void TdxCustomListBox::SetItemIndex(Integer Value) {
    // Kept inside the list whatever is asked: an empty list has no selection.
    Value = std::clamp(Value, -1, Count() - 1);
    if (FItemIndex == Value) return;
    InvalidateItem(FItemIndex);
    FItemIndex = Value;
    InvalidateItem(FItemIndex);
    if (FItemIndex != -1) MakeVisible(FItemIndex);
    Click();
}

// The stored value can be past the end while the items are locked. The empty list is tested first
// because std::clamp needs its lower bound not to exceed the upper one, which would be -1.
Integer TdxCustomListBox::TopIndex() const { return Count() == 0 ? 0 : std::clamp(FTopIndex, 0, Count() - 1); }

// Only the lower bound is applied here. LayoutChanged cuts a value that is too large back to
// MaxTopIndex through CheckTopIndex; under a lock this waits for the layout after it.
void TdxCustomListBox::SetTopIndex(Integer Value) {
    Value = std::max(Value, 0);
    if (FTopIndex == Value) return;
    FTopIndex = Value;
    LayoutChanged();
}

// ---- Geometry

Integer TdxCustomListBox::BorderWidth() {
    return BorderStyle() == cxcbsDefault ? LookAndFeel()->Painter()->BorderSize() : 0;
}

// Adds the separator's height to the row. Which item is last depends on Count, so appending an
// item makes a former last item with a separator taller and moves what follows it. An invalid
// index leaves the height as it is.
void TdxCustomListBox::AdjustItemHeight(Integer AIndex, Integer& AHeight) {
    TdxCustomListBoxItem* item = FItems->IsValidIndex(AIndex) ? FItems->Items(AIndex) : nullptr;
    // The last item never shows its separator.
    if (item && item->HasSeparator() && AIndex != Count() - 1)
        AHeight += LookAndFeel()->Painter()->DropDownListBoxSeparatorSize();
}

Integer TdxCustomListBox::ItemHeightOf(Integer AIndex) {
    Integer height = FItemHeight;
    AdjustItemHeight(AIndex, height);
    return height;
}

// Rows can differ in height, so the top is summed up from TopIndex rather than multiplied. With
// height 16, a separator of 3 under item 2 and TopIndex 2, item 4 starts at 19 + 16 = 35 and ends
// at 51. An invalid index or an item scrolled off above gives a rectangle of zero height at the
// client's top; an item below the client still gets its true position.
TRect TdxCustomListBox::ItemRect(Integer AIndex) {
    TRect client = ClientBounds();
    Integer top = TopIndex();
    if (AIndex < top || !FItems->IsValidIndex(AIndex)) return TRect{client.Left, client.Top, client.Right, client.Top};
    Integer y = client.Top;
    for (Integer i = top; i < AIndex; ++i) y += ItemHeightOf(i);
    return TRect{client.Left, y, client.Right, y + ItemHeightOf(AIndex)};
}

TRect TdxCustomListBox::ContentRect(const TRect& AItemRect, Integer AIndex) {
    TRect r = AItemRect;
    // Extra height is taken to be the separator. An override of AdjustItemHeight that enlarges a
    // row for another reason would lose the same separator size here.
    if (ItemHeightOf(AIndex) > FItemHeight) r.Bottom -= LookAndFeel()->Painter()->DropDownListBoxSeparatorSize();
    return r;
}

// Returns an all-zero rectangle for a row without a separator, which DrawItemSeparator recognises
// as nothing to draw.
TRect TdxCustomListBox::SeparatorRect(const TRect& AItemRect, Integer AIndex) {
    TRect content = ContentRect(AItemRect, AIndex);
    if (content.Bottom == AItemRect.Bottom) return TRect{0, 0, 0, 0};
    return TRect{AItemRect.Left, content.Bottom, AItemRect.Right, AItemRect.Bottom};
}

TSize TdxCustomListBox::GetImageSize() { return FImages ? GetGlyphOrImageSize(nullptr, FImages, 0) : TSize{0, 0}; }

// The column is at least as wide as a row is high. With margins of 2 and row height 16, an image 8
// wide needs 12 and gets 16, while one 16 wide gets 20. Without an image list the text starts at
// the left edge.
Integer TdxCustomListBox::ImageAreaWidth() {
    if (!FImages) return 0;
    TRect margins = GetImageMargins();
    return std::max(FItemHeight, margins.Left + margins.Right + FImages->Width());
}

TRect TdxCustomListBox::ImageRect(const TRect& AContentRect) {
    TRect client = ClientBounds();
    TRect margins = GetImageMargins();
    return TRect{client.Left + margins.Left, AContentRect.Top + margins.Top,
                 client.Left + ImageAreaWidth() - margins.Right, AContentRect.Bottom - margins.Bottom};
}

TRect TdxCustomListBox::TextRect(const TRect& AContentRect) {
    TRect client = ClientBounds();
    TRect margins = GetTextMargins();
    return TRect{client.Left + ImageAreaWidth() + margins.Left, AContentRect.Top + margins.Top,
                 client.Right - margins.Right, AContentRect.Bottom - margins.Bottom};
}

// Counts the rows that fit completely; one cut off at the bottom does not count. The minimum of 1
// keeps page scrolling and MakeVisible moving even in a control lower than one row.
Integer TdxCustomListBox::VisibleCount() {
    TRect client = ClientBounds();
    Integer count = 0;
    Integer y = client.Top;
    for (Integer i = TopIndex(); i < Count(); ++i) {
        y += ItemHeightOf(i);
        if (y > client.Bottom) break;
        ++count;
    }
    return std::max(count, 1);
}

// Walks up from the last item to find the first row from which everything to the end fits. Ten
// rows of 16 in a height of 100: six rows take 96 and a seventh would make 112, so the answer is
// 4. If not even the last row fits, it is the last index. An empty list gives -1, which
// CheckTopIndex raises to 0.
Integer TdxCustomListBox::MaxTopIndex() {
    Integer height = ClientBounds().Height();
    Integer result = Count();
    Integer sum = 0;
    for (Integer i = Count() - 1; i >= 0; --i) {
        sum += ItemHeightOf(i);
        if (sum > height) break;
        result = i;
    }
    return std::min(result, Count() - 1);
}

// Outside the client area the answer is -1. Inside it, a point on a separator or below the last
// item hits nothing, which gives -1 with AExistOnly and Count without it.
Integer TdxCustomListBox::ItemAtPos(const TPoint& APoint, bool AExistOnly) {
    TRect client = ClientBounds();
    if (!PtInRect(&client, APoint)) return -1;
    for (Integer i = TopIndex(); i < Count(); ++i) {
        TRect r = ItemRect(i);
        if (r.Top >= client.Bottom) break;
        TRect content = ContentRect(r, i);
        if (PtInRect(&content, APoint)) return i;
    }
    return AExistOnly ? -1 : Count();
}

// Both rectangles are filled in only for a valid index. Text exactly as wide as its area counts as
// fitting.
bool TdxCustomListBox::IsItemTextClipped(Integer AIndex, TRect& AItemRect, TRect& ATextRect) {
    if (!FItems->IsValidIndex(AIndex)) return false;
    AItemRect = ItemRect(AIndex);
    ATextRect = TextRect(ContentRect(AItemRect, AIndex));
    TcxScreenCanvas* canvas = GetScreenCanvas();
    canvas->Font()->Assign(Font());
    Integer width = canvas->TextWidth(FItems->Items(AIndex)->Caption());
    canvas->Dormant();
    return width > ATextRect.Width();
}

// Returns a height without storing it; SetItemHeight does that. Text is measured in bold, and the
// taller of text and image wins: a font height of 13 gives 17 with margins of 2, an image of 16
// gives 20, so the result is 20.
Integer TdxCustomListBox::CalculateItemHeight() {
    TcxScreenCanvas* canvas = GetScreenCanvas();
    canvas->Font()->Assign(Font());
    canvas->Font()->SetStyle(TFontStyles(canvas->Font()->Style()).Include(fsBold));
    TEXTMETRIC tm;
    GetTextMetrics(canvas->Handle(), &tm);
    canvas->Dormant();
    TRect text = GetTextMargins(), image = GetImageMargins();
    return std::max(text.Top + text.Bottom + tm.tmHeight, image.Top + image.Bottom + GetImageSize().cy);
}

// The width covers the captions of all items, including those beyond AMaxVisibleItemsCount, so
// scrolling does not bring up a wider one. Room for the vertical scroll bar is included even when
// the items would fit. The height sums just the first AMaxVisibleItemsCount rows, and the border
// is added on both sides.
TSize TdxCustomListBox::CalculateContentSize(Integer AMaxVisibleItemsCount) {
    TcxScreenCanvas* canvas = GetScreenCanvas();
    canvas->Font()->Assign(Font());
    canvas->Font()->SetStyle(TFontStyles(canvas->Font()->Style()).Include(fsBold));
    Integer widest = 0;
    for (Integer i = 0; i < Count(); ++i) widest = std::max(widest, canvas->TextWidth(FItems->Items(i)->Caption()));
    canvas->Dormant();
    TRect margins = GetTextMargins();
    TSize size{widest + margins.Left + margins.Right + GetSystemMetrics(SM_CXVSCROLL) + ImageAreaWidth(), 0};
    for (Integer i = 0; i < std::min(Count(), AMaxVisibleItemsCount); ++i) size.cy += ItemHeightOf(i);
    size.cx += 2 * BorderWidth();
    size.cy += 2 * BorderWidth();
    return size;
}

// ---- Layout

void TdxCustomListBox::CheckItemIndex() {
    if (FItemIndex >= Count()) FItemIndex = Count() - 1;
    if (FItemIndex < -1) FItemIndex = -1;
}

void TdxCustomListBox::CheckTopIndex() {
    FTopIndex = std::max(0, std::min(FTopIndex, MaxTopIndex()));
    UpdateScrollBars();
}

void TdxCustomListBox::CalculateLayout() {
    // The top index is settled before the scroll bar and hot item are worked out, because both
    // depend on it. The hot item is looked up again since rows may have moved under a resting
    // mouse.
    CheckTopIndex();
    CheckItemIndex();
    UpdateScrollBars();
    UpdateHotTrack();
}

void TdxCustomListBox::LayoutChanged() {
    // FItems is null while the destructor frees the items. Under a lock the work is left to
    // EndUpdate.
    if (!FItems || FItems->IsLocked()) return;
    CalculateLayout();
    Invalidate();
}

void TdxCustomListBox::BoundsChanged() {
    TcxControl::BoundsChanged();
    LayoutChanged();
}

void TdxCustomListBox::FontChanged() {
    TcxControl::FontChanged();
    LayoutChanged();
}

void TdxCustomListBox::LookAndFeelChanged(TcxLookAndFeel* Sender, TcxLookAndFeelValues AChangedValues) {
    TcxControl::LookAndFeelChanged(Sender, AChangedValues);
    LayoutChanged();
}

// Scrolls no further than needed. With six rows fitting and TopIndex 0, index 8 makes 3 the new
// top, so rows 3 to 8 show. An item above the top becomes the top one.
void TdxCustomListBox::MakeVisible(Integer AIndex) {
    if (!FItems->IsValidIndex(AIndex)) return;
    if (AIndex < TopIndex()) SetTopIndex(AIndex);
    else if (AIndex >= TopIndex() + VisibleCount()) SetTopIndex(AIndex + 1 - VisibleCount());
}

// Index -1, meaning no selected or hot item, is let through by callers and ignored here.
void TdxCustomListBox::InvalidateItem(Integer AIndex) {
    if (!FItems->IsValidIndex(AIndex) || !HandleAllocated()) return;
    InvalidateRect(ItemRect(AIndex), false);
}

void TdxCustomListBox::ComputeScrollBarsParameters() {
    // Scroll positions are item indexes, not pixels.
    SetScrollBarInfo(sbVertical, 0, Count() - 1, 1, VisibleCount(), TopIndex(), true, true);
}

void TdxCustomListBox::HandleScroll(TScrollBarKind AKind, WORD AScrollCode, Integer& AScrollPos) {
    if (AKind != sbVertical) {
        TcxControl::HandleScroll(AKind, AScrollCode, AScrollPos);
        return;
    }
    if (FItems->IsLocked() || AScrollCode == SB_ENDSCROLL) return;
    Integer top = TopIndex();
    switch (AScrollCode) {
    case SB_LINEUP: --top; break;
    case SB_LINEDOWN: ++top; break;
    case SB_PAGEUP: top -= VisibleCount(); break;
    case SB_PAGEDOWN: top += VisibleCount(); break;
    case SB_THUMBTRACK: top = AScrollPos; break;
    case SB_TOP: top = 0; break;
    case SB_BOTTOM: top = Count() - VisibleCount(); break;
    default: return;
    }
    // The switch may produce a negative or too large index. SetTopIndex and the layout bring it
    // into range, and the corrected value goes back through AScrollPos so that the thumb matches
    // the list. Update paints at once, which keeps the rows following a dragged thumb.
    SetTopIndex(top);
    LayoutChanged();
    AScrollPos = TopIndex();
    Update();
}

// ---- Painting

TcxButtonState TdxCustomListBox::GetItemState(Integer AIndex) {
    // Selection wins over hot tracking when one item is both.
    if (AIndex == FItemIndex) return cxbsPressed;
    if (AIndex == FHotIndex) return cxbsHot;
    return cxbsNormal;
}

TColor TdxCustomListBox::GetItemTextColor(TdxCustomListBoxItem*, TcxButtonState AState) {
    // A font colour other than clWindowText is used as it is, even on the selected item; the
    // painter's colours apply only to the default one.
    if (Font()->Color() != clWindowText) return Font()->Color();
    TcxCustomLookAndFeelPainter* painter = LookAndFeel()->Painter();
    if (AState == cxbsPressed) return painter->DefaultSelectionTextColor();
    return painter->DefaultEditorTextColor(AState == cxbsDisabled);
}

void TdxCustomListBox::AdjustItemFont(TFont*, TdxCustomListBoxItem*, TcxButtonState) {}

void TdxCustomListBox::DrawBackground() {
    TcxCanvas* canvas = Canvas();
    if (BorderStyle() == cxcbsDefault) LookAndFeel()->Painter()->DrawBorder(canvas, Bounds());
    canvas->FillRect(ClientBounds(), LookAndFeel()->Painter()->DefaultEditorBackgroundColor(!Enabled()));
}

void TdxCustomListBox::DrawItemBackground(const TRect& R, TdxCustomListBoxItem*, TcxButtonState AState) {
    // Other states need no fill, as DrawBackground has already painted the client area.
    if (AState == cxbsPressed) Canvas()->FillRect(R, LookAndFeel()->Painter()->DefaultSelectionColor());
}

void TdxCustomListBox::DrawItemImage(const TRect& R, TdxCustomListBoxItem* AItem, TcxButtonState) {
    if (!HasImageInList(FImages, AItem->ImageIndex())) return;
    TRect area = ImageRect(R);
    TSize size = GetImageSize();
    // Centres the image in its area: 10 wide in 16 leaves 3 on the left.
    TRect image = ::Bounds(area.Left + (area.Width() - size.cx) / 2, area.Top + (area.Height() - size.cy) / 2, size.cx,
                         size.cy);
    DrawGlyphOrImage(Canvas()->Handle(), image, area, nullptr, FImages, AItem->ImageIndex());
}

void TdxCustomListBox::DrawItemText(const TRect& R, TdxCustomListBoxItem* AItem, TcxButtonState AState) {
    TcxCanvas* canvas = Canvas();
    // The font is set afresh for each item, so what AdjustItemFont did to one does not carry over
    // to the next. The adjustment comes after the colour and can therefore replace it.
    canvas->Font()->Assign(Font());
    canvas->Font()->SetColor(GetItemTextColor(AItem, AState));
    AdjustItemFont(canvas->Font(), AItem, AState);
    canvas->DrawTexT(AItem->Caption(), TextRect(R), GetItemTextFlags());
}

void TdxCustomListBox::DrawItemSeparator(const TRect& R) {
    if (R.Right <= R.Left || R.Bottom <= R.Top) return;
    TRect client = ClientBounds();
    TRect gutter{client.Left, R.Top, client.Left + ImageAreaWidth(), R.Bottom};
    LookAndFeel()->Painter()->DrawDropDownListBoxSeparator(Canvas(), R, gutter);
}

// Background, image and text get just the content part, so the selection colour stops above the
// separator. SeparatorRect needs the full row to find what is left.
void TdxCustomListBox::DrawItem(const TRect& R, TdxCustomListBoxItem* AItem, TcxButtonState AState) {
    Integer index = AItem->Index();
    TRect content = ContentRect(R, index);
    DrawItemBackground(content, AItem, AState);
    DrawItemImage(content, AItem, AState);
    DrawItemText(content, AItem, AState);
    DrawItemSeparator(SeparatorRect(R, index));
}

void TdxCustomListBox::DrawControl() {
    TcxCanvas* canvas = Canvas();
    DrawScrollBars(canvas);
    // Paints the border, which lies outside the client area, so it has to run before the clipping
    // below.
    DrawBackground();
    TRect client = ClientBounds();
    canvas->SaveClipRegion();
    canvas->IntersectClipRect(client);
    canvas->Font()->Assign(Font());
    canvas->Brush()->SetStyle(bsClear);
    for (Integer i = TopIndex(); i < Count(); ++i) {
        TRect r = ItemRect(i);
        // Rows outside the region being repainted are skipped, which is what makes InvalidateItem
        // cheap. The loop ends after the first row that reaches the bottom edge.
        if (canvas->RectVisible(r)) DrawItem(r, FItems->Items(i), GetItemState(i));
        if (r.Bottom >= client.Bottom) break;
    }
    canvas->RestoreClipRegion();
    UpdateScrollBarControls();
}

// ---- Keyboard

bool TdxCustomListBox::ProcessNavigationKey(Word AKey, TShiftState AShift) {
    Integer index = FItemIndex;
    bool ctrl = AShift.Contains(ssCtrl);
    switch (AKey) {
    case VK_UP:
        --index;
        if (index < 0) index = FLoopedNavigation ? Count() - 1 : 0;
        break;
    case VK_DOWN:
        ++index;
        if (index > Count() - 1) index = FLoopedNavigation ? 0 : Count() - 1;
        break;
    case VK_HOME: index = 0; break;
    case VK_END: index = Count() - 1; break;
    case VK_PRIOR:
        if (ctrl) index = 0;
        else index = index - VisibleCount() >= 0 ? index - VisibleCount() : 0;
        break;
    case VK_NEXT:
        if (ctrl) index = Count() - 1;
        else index += VisibleCount();
        break;
    default: return false;
    }
    SetItemIndex(index);
    return true;
}

void TdxCustomListBox::KeyDown(Word& Key, TShiftState Shift) {
    TcxControl::KeyDown(Key, Shift);
    // A key already set to 0 by the base class counts as used. Moving by key also ends the search
    // in progress, so the next character typed starts a new one.
    if (Key != 0 && ProcessNavigationKey(Key, Shift)) {
        ResetIncrementalSearch();
        Key = 0;
    }
}

bool TdxCustomListBox::DoIncrementalSearch(Char& AKey) {
    Cardinal now = GetTickCount();
    // A pause of more than 1000 ms starts a new search text. The unsigned subtraction stays right
    // when the tick count wraps to 0.
    if (now - FStartIncrementalSearch > 1000) ResetIncrementalSearch();
    FStartIncrementalSearch = now;
    FSearchText += AKey;
    auto matches = [this](Integer i) {
        const String& caption = FItems->Items(i)->Caption();
        return caption.size() >= FSearchText.size() &&
               AnsiCompareText(std::u16string_view(caption).substr(0, FSearchText.size()), FSearchText) == 0;
    };
    Integer found = -1;
    // The search runs from the item after the selection to the end, then from the top down to the
    // selection, which is tried last. With six items and index 3 selected the order is 4, 5, 0, 1,
    // 2, 3. With no selection the first loop covers the whole list.
    for (Integer i = FItemIndex + 1; i < Count() && found < 0; ++i)
        if (matches(i)) found = i;
    for (Integer i = 0; i <= FItemIndex && i < Count() && found < 0; ++i)
        if (matches(i)) found = i;
    if (found < 0) return false;
    SetItemIndex(found);
    return true;
}

bool TdxCustomListBox::ProcessIncrementalSearchKey(Char& AKey) {
    // The tests run left to right, so DoIncrementalSearch, which changes the search text, is
    // reached only for an acceptable character in a list that has items.
    return FIncrementalSearch && Count() > 0 && IsIncrementalSearchChar(AKey) && DoIncrementalSearch(AKey);
}

void TdxCustomListBox::KeyPress(Char& Key) {
    TcxControl::KeyPress(Key);
    // A character that found nothing keeps its value, so it is not marked as used.
    if (Key != 0 && ProcessIncrementalSearchKey(Key)) Key = 0;
}

// ---- Mouse and hot tracking

void TdxCustomListBox::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    TcxControl::MouseDown(Button, Shift, X, Y);
    FHintHelper->MouseDown();
    TRect client = ClientBounds();
    TPoint p{X, Y};
    // A left press inside the client area but on no item, such as on a separator or the blank
    // space below, clears the selection.
    if (Button == mbLeft && PtInRect(&client, p)) SetItemIndex(ItemAtPos(p, true));
    Click();
}

void TdxCustomListBox::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    TcxControl::MouseMove(Shift, X, Y);
    UpdateHotTrack();
}

void TdxCustomListBox::DoMouseEnter(TControl* AControl) {
    TcxControl::DoMouseEnter(AControl);
    if (HandleAllocated()) BeginMouseTracking(this, ClientBounds(), this);
    UpdateHotTrack();
}

void TdxCustomListBox::DoMouseLeave(TControl* AControl) {
    TcxControl::DoMouseLeave(AControl);
    SetHotIndex(-1);
}

void TdxCustomListBox::MouseLeftArea() { SetHotIndex(-1); }

bool TdxCustomListBox::IsPointInCaller(const TPoint& APoint) {
    TRect client = ClientBounds();
    return PtInRect(&client, APoint) != FALSE;
}

// Reads the real cursor position instead of taking coordinates, so the layout can call it without
// a mouse event. An unfocused control or one being dragged has no hot item.
void TdxCustomListBox::UpdateHotTrack() {
    if (HandleAllocated() && IsFocused() && !Dragging())
        SetHotIndex(ItemAtPos(ScreenToClient(SafeGetCursorPos()), true));
    else
        SetHotIndex(-1);
}

// Both the old and the new item are repainted, then the hint follows. The index is used for the
// hint only after IsItemTextClipped has accepted it, which it does not for -1.
void TdxCustomListBox::SetHotIndex(Integer Value) {
    if (FHotIndex == Value) return;
    InvalidateItem(FHotIndex);
    FHotIndex = Value;
    InvalidateItem(FHotIndex);
    // The helper does not exist yet early in the constructor and is gone late in the destructor.
    if (!FHintHelper) return;
    TRect itemRect, textRect;
    if (ShowHint() && IsItemTextClipped(FHotIndex, itemRect, textRect))
        FHintHelper->ShowHint(itemRect, textRect, FItems->Items(FHotIndex)->Caption(), false,
                              FItems->Items(FHotIndex), Font());
    else
        FHintHelper->CancelHint();
}

// ---- Streaming registration

namespace {
Integer listBoxRegistrations = 0;

// The list box hints at a caption that does not fit while its hint switch is on: a form keeps
// the switch and whether it follows the parent's.
[[maybe_unused]] const bool listBoxPublished =
    PublishInherited(TdxCustomListBox::StaticClass(), {u"ParentShowHint", u"ShowHint"});
}  // namespace

void cxListBoxInitialization() {
    // Just the first of several calls registers the class, and the matching last finalization
    // removes it.
    if (listBoxRegistrations++ == 0) RegisterClass(TdxCustomListBox::StaticClass());
}

void cxListBoxFinalization() {
    // An extra call is ignored, so the count cannot go below zero and upset a later registration.
    if (listBoxRegistrations == 0) return;
    if (--listBoxRegistrations == 0) UnRegisterClass(TdxCustomListBox::StaticClass());
}
