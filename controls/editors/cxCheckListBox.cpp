// The check list box: items whose states form one edit value, the owner-drawn inner list
// with its checks, and the control around it.

#include "controls/editors/cxCheckListBox.h"
#include "controls/editors/cxEditUnitLife.h"

#include "controls/core/cxGraphics.h"
#include "controls/core/dxCore.h"
#include "controls/core/dxThemeManager.h"
#include "controls/editors/cxEditConsts.h"
#include "controls/editors/cxExtEditUtils.h"
#include "controls/lookandfeel/cxLookAndFeelPainters.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/TypeInfo.h"
#include "platform/rtl/Strings.h"
#include "platform/win/DrawControls.h"
#include "platform/win/DrawText.h"
#include "platform/win/Gdi.h"
#include "platform/win/GdiBrush.h"
#include "platform/win/Input.h"
#include "platform/win/ListBox.h"
#include "platform/win/Paint.h"
#include "platform/win/Windows.h"

#include <algorithm>
#include <cmath>

// ==== Items

TcxCustomInnerCheckListBox* TcxCheckListBoxItem::CheckListBox() const {
    // The cast is unchecked, so these items may live only in a TcxCheckListBoxItems. An item
    // without a collection gets null, and the setters that need the list must allow for that.
    auto* items = static_cast<TcxCheckListBoxItems*>(Collection());
    return items ? items->CheckListBox() : nullptr;
}

void TcxCheckListBoxItem::Assign(TPersistent* Source) {
    if (auto* item = dynamic_cast<TcxCheckListBoxItem*>(Source)) {
        // The values go through the setters, so the target's own rules apply: a grayed state
        // copied into a list with the integer format arrives as unchecked. Caption and tag follow
        // through the inherited Assign, which also deals with a source of another class.
        SetEnabled(item->Enabled());
        SetImageIndex(item->ImageIndex());
        SetItemObject(item->ItemObject());
        SetState(item->State());
    }
    TcxCaptionItem::Assign(Source);
}

void TcxCheckListBoxItem::SetEnabled(bool Value) {
    if (FEnabled == Value) return;
    FEnabled = Value;
    // False means that this item alone changed. That leads to the single-row branch of the
    // collection's Update, as long as the row count still fits.
    Changed(false);
}

void TcxCheckListBoxItem::SetImageIndex(Integer Value) {
    if (FImageIndex == Value) return;
    FImageIndex = Value;
    Changed(false);
}

void TcxCheckListBoxItem::SetState(TcxCheckBoxState Value) {
    TcxCustomInnerCheckListBox* list = CheckListBox();
    // A loose item has no format to respect and no value to keep in step, so the state is simply
    // stored.
    if (!list) {
        FState = Value;
        return;
    }
    TcxCustomCheckListBox* control = list->Container();
    // With the integer format an item is checked or unchecked, nothing else. Grayed is turned into
    // unchecked before the comparison below, so graying an unchecked item counts as no change.
    if (Value == cbsGrayed && control && control->EditValueFormat() == cvfInteger) Value = cbsUnchecked;
    if (FState == Value) return;
    FState = Value;
    // The state is not part of the list's strings, so the row is just repainted; the collection's
    // Update is not involved.
    list->InvalidateItem(Index());
    // The edit value is rebuilt from all the states after each single change. The lock suspends
    // this while the states are themselves being filled from the edit value.
    if (control && !static_cast<TcxCheckListBoxItems*>(Collection())->IsChangeNotificationLocked())
        control->StatesToEditValue();
}

String TcxCheckListBoxItem::GetDisplayName() {
    return Text().empty() ? TcxCaptionItem::GetDisplayName() : Text();
}

TcxCheckListBoxItems::TcxCheckListBoxItems(TcxCustomInnerCheckListBox* AOwner)
    : TcxCaptionItems(AOwner, TcxCheckListBoxItem::StaticClass()), FCheckListBox(AOwner) {}

TcxCheckListBoxItems::~TcxCheckListBoxItems() { FCheckListBox = nullptr; }

void TcxCheckListBoxItems::CheckCountFor(Integer ACount) {
    // An item collection whose list has no control yet is not limited in size.
    if (FCheckListBox && FCheckListBox->Container())
        FCheckListBox->Container()->CheckItemCount(ACount, FCheckListBox->Container()->EffectiveEditValueFormat());
}

// The collection reports an insertion from inside the item's construction; the update
// bracket holds the report back until the item is whole.
// Ending the update tells the control, which may raise: not from a destructor.
TcxCheckListBoxItem* TcxCheckListBoxItems::Add() {
    // Asks about the count as it will be, before anything is created: with the integer format and
    // 64 items, the check for 65 raises and the collection stays as it was.
    CheckCountFor(Count() + 1);
    TCollectionItem* item = nullptr;
    BeginUpdate();
    ThenClosing([&] { item = TcxCaptionItems::Add(); }, [this] { EndUpdate(); });
    return static_cast<TcxCheckListBoxItem*>(item);
}

TcxCheckListBoxItem* TcxCheckListBoxItems::Insert(Integer Index) {
    // As in Add, a refusal comes before the collection is touched.
    CheckCountFor(Count() + 1);
    TCollectionItem* item = nullptr;
    BeginUpdate();
    ThenClosing([&] { item = TcxCaptionItems::Insert(Index); }, [this] { EndUpdate(); });
    return static_cast<TcxCheckListBoxItem*>(item);
}

void TcxCheckListBoxItems::Assign(TPersistent* Source) {
    // The source's size is checked first, since Assign replaces the present items: a source that
    // is too large must not cost the list its content.
    if (auto* collection = dynamic_cast<TCollection*>(Source)) CheckCountFor(collection->Count());
    TcxCaptionItems::Assign(Source);
}

// The comparison ignores case and the first match wins; -1 means no item has the text.
// HandleDataChange uses this to turn the data's text into a selection when the checks are hidden.
Integer TcxCheckListBoxItems::IndexOf(const String& S) const {
    for (Integer i = 0; i < Count(); ++i)
        if (AnsiCompareText(Items(i)->Text(), S) == 0) return i;
    return -1;
}

// Objects are compared by identity. Passing null finds the first item that has no object.
Integer TcxCheckListBoxItems::IndexOfObject(TObject* AObject) const {
    for (Integer i = 0; i < Count(); ++i)
        if (Items(i)->ItemObject() == AObject) return i;
    return -1;
}

// The previous content of AStrings is discarded; afterwards its order matches the items.
void TcxCheckListBoxItems::LoadStrings(TStrings* AStrings) const {
    AStrings->BeginUpdate();
    AStrings->Clear();
    for (Integer i = 0; i < Count(); ++i) AStrings->Add(Items(i)->Text());
    AStrings->EndUpdate();
}

// Locks nest, and SetState looks at the counter before it rebuilds the edit value. After two
// locks, the first unlock leaves 1 and stays silent; the second reaches 0 and calls Changed if
// asked to.
void TcxCheckListBoxItems::LockChangeNotification(bool ALock, bool AInvokeChanged) {
    if (ALock) {
        ++FChangedLockCount;
        return;
    }
    // An unlock without a lock is ignored, so the counter cannot go below zero.
    if (FChangedLockCount == 0) return;
    if (--FChangedLockCount == 0 && AInvokeChanged) Changed();
}

// Carries the items over into the strings of the Windows list box, then brings the edit value and
// the states back in step. The strings hold just the texts; state, image and enabled flag are read
// from the items when a row is drawn.
void TcxCheckListBoxItems::Update(TCollectionItem* Item) {
    TcxCaptionItems::Update(Item);
    if (!FCheckListBox) return;
    TStrings* strings = FCheckListBox->Items();
    // One row can be replaced in place only when the two sides have the same number of rows. After
    // an insertion or a deletion they differ, and the strings are rebuilt from scratch.
    if (Item && strings->Count() == Count()) {
        strings->Put(Item->Index(), static_cast<TcxCheckListBoxItem*>(Item)->Text());
        FCheckListBox->InvalidateItem(Item->Index());
    } else {
        // Clearing the strings loses the selection and the scroll position, so both are noted
        // first and put back afterwards.
        const Integer itemIndex = FCheckListBox->ItemIndex();
        const Integer topIndex = FCheckListBox->TopIndex();
        strings->BeginUpdate();
        strings->Clear();
        for (Integer i = 0; i < Count(); ++i) strings->Add(Items(i)->Text());
        strings->EndUpdate();
        FCheckListBox->SetTopIndex(topIndex);
        // The selection is cut to the last row: with row 4 selected and 4 items left it becomes
        // row 3. With no items left the result is -1, which is no selection.
        FCheckListBox->SetItemIndex(std::min(itemIndex, Count() - 1));
    }
    if (TcxCustomCheckListBox* control = FCheckListBox->Container()) {
        // Whichever side was set last leads. Once the states have been changed, the value is
        // computed from them again; otherwise the value is decoded again, so items added after a
        // value was assigned still receive the states it holds.
        if (control->IsModified())
            control->StatesToEditValue();
        else
            control->EditValueToStates();
    }
}

// ==== Inner list box

TcxCustomInnerCheckListBox::TcxCustomInnerCheckListBox(TComponent* AOwner) : TcxCustomInnerListBox(AOwner) {
    // The items get the list as their owner while it has no control yet. InitializeCheckListBox
    // supplies the control later, and until then the code here has to cope with a null
    // Container().
    FCheckItems = std::make_unique<TcxCheckListBoxItems>(this);
    FMetrics = GetMetrics();
    // With owner-drawn rows of one fixed height, a single height message in Recalculate sets them
    // all.
    SetStyle(lbOwnerDrawFixed);
}

TcxCustomInnerCheckListBox::~TcxCustomInnerCheckListBox() { FCheckItems.reset(); }

TcxCustomCheckListBox* TcxCustomInnerCheckListBox::Container() const {
    return static_cast<TcxCustomCheckListBox*>(FContainer);
}

TcxCheckListBoxMetrics TcxCustomInnerCheckListBox::GetMetrics() { return TcxCheckListBoxMetrics{}; }

// An index out of range counts as disabled. ToggleItemState relies on this when the space bar is
// pressed with no row selected and the index is -1.
bool TcxCustomInnerCheckListBox::ItemEnabled(Integer AIndex) const {
    return AIndex >= 0 && AIndex < FCheckItems->Count() && FCheckItems->Items(AIndex)->Enabled();
}

TSize TcxCustomInnerCheckListBox::CheckMarkSize() {
    TSize size{0, 0};
    TcxCustomCheckListBox* control = Container();
    if (!control) return size;
    // HasGlyph is asked first because Glyph() creates a bitmap when there is none.
    TBitmap* glyph = control->HasGlyph() ? control->Glyph() : nullptr;
    TcxLookAndFeel* lookAndFeel = control->Style()->LookAndFeel();
    MeasureEditCheck(cxCanvas(), control->NativeCheckStyle(), glyph, lookAndFeel->SkinPainter(), control->GlyphCount(),
                     size);
    return size;
}

// The area a check takes in a row and reacts to the mouse in: the mark plus a frame on both sides,
// less the border offset on both sides, raised to the touch minimum. With a mark of 13, a frame
// width of 1 and an offset of 0 that is 13 + 2 - 0 = 15 pixels before the touch minimum.
TSize TcxCustomInnerCheckListBox::CheckBoxSize() {
    TcxCustomCheckListBox* control = Container();
    const TSize mark = CheckMarkSize();
    if (!control) return mark;
    TBitmap* glyph = control->HasGlyph() ? control->Glyph() : nullptr;
    const Integer offset = CheckBorderOffsetFor(control->CheckBorderStyle(), control->NativeCheckStyle(),
                                                IsCheckGlyphUsable(glyph, control->GlyphCount()),
                                                control->Style()->LookAndFeel()->SkinPainter());
    const TPoint size = CheckTouchModeMinSizeXY(TPoint{mark.cx + 2 * FMetrics.CheckFrameWidth - 2 * offset,
                                                       mark.cy + 2 * FMetrics.CheckFrameWidth - 2 * offset});
    return TSize{size.X, size.Y};
}

// The width in front of the text. CNDrawItem cuts it off the row and DrawItem adds it back, so
// both must get the same result within one paint; a setting that affects it needs a repaint of the
// whole list.
Integer TcxCustomInnerCheckListBox::GetCheckAreaWidth() {
    TcxCustomCheckListBox* control = Container();
    Integer width = FMetrics.ContentOffset;
    if (!control) return width;
    // The gap before the text is added once, even when a row has both a check and an image.
    if (control->ShowChecks() || control->Images()) width += FMetrics.TextAreaOffset;
    if (control->ShowChecks()) width += CheckBoxSize().cx;
    if (control->Images()) width += control->Images()->Width() + 2 * FMetrics.ImageFrameWidth;
    return width;
}

// Follows the control's reading order once there is a control, and the list's own until then.
bool TcxCustomInnerCheckListBox::IsItemLayoutMirrored() {
    TcxCustomCheckListBox* control = Container();
    return control ? control->UseRightToLeftReading() : UseRightToLeftReading();
}

// Reflects a rectangle within its row when the reading order is right to left. In a row from 0 to
// 200, a check from 10 to 23 moves to 177 to 190 and keeps its width. An empty rectangle is passed
// through, so that "no check" and "no image" stay recognisable.
TRect TcxCustomInnerCheckListBox::MirrorInItem(const TRect& R, const TRect& AItemRect) {
    if (!IsItemLayoutMirrored() || IsRectEmpty(&R)) return R;
    return TRect{AItemRect.Left + AItemRect.Right - R.Right, R.Top, AItemRect.Left + AItemRect.Right - R.Left, R.Bottom};
}

// The rectangle is computed left to right and mirrored as the last step. Without checks it is
// empty, which no point lies in, so GetCheckAt then reports no hit anywhere.
TRect TcxCustomInnerCheckListBox::GetCheckRect(const TRect& AItemRect) {
    TcxCustomCheckListBox* control = Container();
    if (!control || !control->ShowChecks()) return TRect{};
    const TSize size = CheckBoxSize();
    Integer left = AItemRect.Left + FMetrics.ContentOffset;
    // When the image comes first, the check starts behind it and its frame on both sides, which is
    // the same width that GetCheckAreaWidth counts for the image.
    if (control->ImageLayout() == ilBeforeChecks && control->Images())
        left += control->Images()->Width() + 2 * FMetrics.ImageFrameWidth;
    // Centred vertically: a box of 13 in a row of 16 starts (16 - 13) / 2 = 1 pixel down.
    const Integer top = AItemRect.Top + (AItemRect.Height() - size.cy) / 2;
    return MirrorInItem(::Bounds(left, top, size.cx, size.cy), AItemRect);
}

TRect TcxCustomInnerCheckListBox::GetImageRect(const TRect& AItemRect) {
    TcxCustomCheckListBox* control = Container();
    if (!control || !control->Images()) return TRect{};
    TCustomImageList* images = control->Images();
    Integer left = AItemRect.Left + FMetrics.ContentOffset + FMetrics.ImageFrameWidth;
    // With the image after the checks, the start moves on by the full box size, not just by the
    // mark, in line with GetCheckAreaWidth.
    if (control->ShowChecks() && control->ImageLayout() == ilAfterChecks) left += CheckBoxSize().cx;
    const Integer top = AItemRect.Top + (AItemRect.Height() - images->Height()) / 2;
    return MirrorInItem(::Bounds(left, top, images->Width(), images->Height()), AItemRect);
}

// The row is as high as its tallest part: the font, the check box or the image with its frame. The
// touch minimum is applied last. The canvas's font is replaced on the way, so a caller must not
// count on the one it set before.
Integer TcxCustomInnerCheckListBox::GetItemHeightForContent() {
    TcxCustomCheckListBox* control = Container();
    Canvas()->Font()->Assign(control ? control->GetContainerVisibleFont() : Font());
    Integer height = cxCanvas()->FontHeight(Canvas()->Font());
    if (control && control->ShowChecks()) height = std::max(height, CheckBoxSize().cy);
    if (control && control->Images()) height = std::max(height, control->Images()->Height() + 2 * FMetrics.ImageFrameWidth);
    return CheckTouchModeMinSizeXY(TPoint{0, height}).Y;
}

// Gives -1 both for a point outside the rows and for one on a row but beside its check.
// Coordinates are those of the inner list; CheckAtPos converts from the control's.
Integer TcxCustomInnerCheckListBox::GetCheckAt(Integer X, Integer Y) {
    const Integer index = ItemAtPos(TPoint{X, Y}, true);
    if (index < 0) return -1;
    const TRect check = GetCheckRect(ItemRect(index));
    return PtInRect(&check, TPoint{X, Y}) ? index : -1;
}

void TcxCustomInnerCheckListBox::InvalidateList() {
    if (HandleAllocated()) Invalidate();
}

void TcxCustomInnerCheckListBox::InvalidateItem(Integer AIndex) {
    // The limit is the number of strings, not of items, because an item can change before Update
    // has given it a row. The test also lets callers pass -1 for no row.
    if (!HandleAllocated() || AIndex < 0 || AIndex >= Items()->Count()) return;
    const TRect r = ItemRect(AIndex);
    InvalidateRect(Handle(), &r, FALSE);
}

// Repaints the check alone, so moving the mouse across the list does not redraw the texts.
void TcxCustomInnerCheckListBox::InvalidateCheck(Integer AIndex) {
    if (!HandleAllocated() || AIndex < 0 || AIndex >= Items()->Count()) return;
    const TRect r = GetCheckRect(ItemRect(AIndex));
    InvalidateRect(Handle(), &r, FALSE);
}

void TcxCustomInnerCheckListBox::DoClickCheck(Integer AIndex, TcxCheckBoxState APrevState,
                                              TcxCheckBoxState ANewState) {
    // The handler gets the control as its sender, not this inner list.
    if (FOnClickCheck) FOnClickCheck(Container(), AIndex, APrevState, ANewState);
}

void TcxCustomInnerCheckListBox::ToggleItemState(Integer AIndex) {
    TcxCustomCheckListBox* control = Container();
    // A disabled item or an index out of range ends the toggle before the data is asked to go into
    // edit mode.
    if (!control || !ItemEnabled(AIndex)) return;
    // If the data refuses editing, neither the state nor the click event follows.
    if (!control->DataBinding()->SetEditMode()) return;
    TcxCheckListBoxItem* item = FCheckItems->Items(AIndex);
    const TcxCheckBoxState prev = item->State();
    TcxCheckBoxState next = cbsChecked;
    // With grayed allowed the cycle is unchecked, grayed, checked, unchecked; otherwise it
    // alternates between unchecked and checked. The integer format skips grayed even when it is
    // allowed, since SetState would turn it back into unchecked and the click would have no
    // effect.
    switch (prev) {
        case cbsUnchecked:
            next = FAllowGrayed && control->EditValueFormat() != cvfInteger ? cbsGrayed : cbsChecked;
            break;
        case cbsChecked: next = cbsUnchecked; break;
        case cbsGrayed: next = cbsChecked; break;
    }
    // The state is set before the event is raised, so the handler already finds the new state and
    // the edit value built from it.
    item->SetState(next);
    DoClickCheck(AIndex, prev, next);
}

// To be called after anything that affects the row height or the width of the check area: font,
// glyph, images, look or visible checks. Without a window it does nothing, and CreateWnd sends the
// height once there is one.
void TcxCustomInnerCheckListBox::Recalculate() {
    if (!HandleAllocated()) return;
    // For rows of one fixed height the index has to be 0, and the height applies to all of them.
    Send(LB_SETITEMHEIGHT, 0, GetItemHeightForContent());
    SetExternalScrollBarsParameters();
    InvalidateList();
}

void TcxCustomInnerCheckListBox::CreateParams(TCreateParams& Params) {
    TcxCustomInnerListBox::CreateParams(Params);
    // Without an owner-draw style Windows would paint the strings itself and ask for no drawing,
    // and neither checks nor images would appear.
    if (!(Params.Style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE))) Params.Style |= LBS_OWNERDRAWFIXED;
}

void TcxCustomInnerCheckListBox::CreateWnd() {
    TcxCustomInnerListBox::CreateWnd();
    // A newly created window knows nothing of the height sent to its predecessor, so it is sent
    // again each time.
    Send(LB_SETITEMHEIGHT, 0, GetItemHeightForContent());
}

void TcxCustomInnerCheckListBox::CMColorChanged(TMessage& Message) {
    TcxCustomInnerListBox::CMColorChanged(Message);
    InvalidateList();
}

// The row number is ignored because all rows have the same height.
void TcxCustomInnerCheckListBox::MeasureItem(Integer, Integer& Height) { Height = GetItemHeightForContent(); }

void TcxCustomInnerCheckListBox::CNDrawItem(TMessage& Message) {
    // TRUE tells Windows that the message has been dealt with.
    Message.Result = TRUE;
    if (Items()->Count() == 0) return;
    auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(Message.LParam);
    TOwnerDrawState state;
    if (dis->itemState & ODS_SELECTED) state.Include(odSelected);
    if (dis->itemState & ODS_GRAYED) state.Include(odGrayed);
    if (dis->itemState & ODS_DISABLED) state.Include(odDisabled);
    if (dis->itemState & ODS_CHECKED) state.Include(odChecked);
    if (dis->itemState & ODS_FOCUS) state.Include(odFocused);
    const auto index = static_cast<Integer>(dis->itemID);
    // The canvas borrows the device context for this one message. The guard takes it away again
    // even if a draw handler throws, since the handle belongs to Windows.
    Canvas()->SetHandle(dis->hDC);
    TScopeGuard release([this] { Canvas()->SetHandle(nullptr); });
    TRect r = dis->rcItem;
    // Leaves only the text part of the row, with the check area cut off on the side where the
    // reading order starts. DrawItem expects exactly this rectangle and works out the full row
    // from it.
    if (IsItemLayoutMirrored())
        r.Right -= GetCheckAreaWidth();
    else
        r.Left += GetCheckAreaWidth();
    // The strings and the items can differ in number during an update, so a row without an item is
    // not drawn.
    if (index >= 0 && index < FCheckItems->Count() && Container()) Container()->DrawItem(index, r, state);
}

// ---- Mouse and keys

void TcxCustomInnerCheckListBox::WndProc(TMessage& Message) {
    TcxCustomCheckListBox* control = Container();
    switch (Message.Msg) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            if (!control) break;
            const Integer x = GET_X_LPARAM(Message.LParam), y = GET_Y_LPARAM(Message.LParam);
            // With the checks hidden the selected row is itself the data. If the data refuses
            // editing, the press must not reach Windows, which would move the selection; the list
            // just takes the focus and reports the mouse press.
            if (!control->ShowChecks() && !control->DataBinding()->SetEditMode()) {
                if (CanFocus() && !Focused()) SetFocus();
                MouseDown(mbLeft, KeysToShiftState(static_cast<Word>(Message.WParam)), x, y);
                return;
            }
            // Noted before the message is passed on, because the inherited handling leads to
            // MouseDown, which picks the index up. A press beside the checks takes the ordinary
            // route below.
            FNewPressedCheckIndex = GetCheckAt(x, y);
            if (FNewPressedCheckIndex < 0) break;
            // Measured before the click is handled: selecting a row cut off at the bottom can
            // scroll it into view and move its check from under the mouse. MouseDown toggles such
            // a row at once instead of waiting for the release.
            FNewPressedCheckItemFullyVisible = ItemRect(FNewPressedCheckIndex).Bottom <= ClientHeight();
            const TDragMode dragMode = control->DragMode();
            // Dragging is set to manual for the length of this message, so a press on a check does
            // not start a drag. MouseDown therefore asks the control for its drag mode, not the
            // list, and the guard puts the mode back even after an exception.
            SetDragMode(dmManual);
            TScopeGuard restore([this, dragMode] { SetDragMode(dragMode); });
            TcxCustomInnerListBox::WndProc(Message);
            return;
        }
        case WM_HSCROLL:
        case WM_VSCROLL:
        case WM_MOUSEWHEEL:
            TcxCustomInnerListBox::WndProc(Message);
            // Scrolling moves the rows under a mouse that stays still, so the hot check has to be
            // worked out anew.
            RecomputeHotFromCursor();
            return;
        default: break;
    }
    TcxCustomInnerListBox::WndProc(Message);
}

void TcxCustomInnerCheckListBox::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    TcxCustomInnerListBox::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || !Container()) return;
    const Integer index = FNewPressedCheckIndex;
    // The index serves one press only; clearing it keeps a later press beside the checks from
    // acting on an old row.
    FNewPressedCheckIndex = -1;
    if (index < 0) return;
    // Two cases toggle on the press: automatic dragging, and a row that was not fully visible.
    // Otherwise the check is captured and MouseUp decides. A disabled item also goes the second
    // way, where MouseUp refuses it.
    if ((Container()->DragMode() == dmAutomatic || !FNewPressedCheckItemFullyVisible) && ItemEnabled(index)) {
        FCapturedCheckIndex = -1;
        ToggleItemState(index);
    } else {
        FCapturedCheckIndex = index;
        SetPressedCheck(index);
    }
}

// While a check is captured nothing is hot, and the captured check looks pressed only as long as
// the mouse is over it. Without a capture the hot check follows the mouse, but stays as it is
// while a button is held.
void TcxCustomInnerCheckListBox::UpdateHotAndPressed(Integer X, Integer Y, bool AButtonDown) {
    const Integer check = GetCheckAt(X, Y);
    if (FCapturedCheckIndex < 0) {
        if (!AButtonDown) SetHotCheck(check);
    } else {
        SetHotCheck(-1);
        SetPressedCheck(check == FCapturedCheckIndex ? check : -1);
    }
}

void TcxCustomInnerCheckListBox::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    TcxCustomInnerListBox::MouseMove(Shift, X, Y);
    // When dragging is automatic and the list no longer has the mouse capture, a check still held
    // from an earlier press is given up.
    if (Container() && Container()->DragMode() == dmAutomatic && GetCapture() != Handle()) {
        FCapturedCheckIndex = -1;
        SetPressedCheck(-1);
    }
    UpdateHotAndPressed(X, Y, Shift.Contains(ssLeft) || Shift.Contains(ssRight) || Shift.Contains(ssMiddle));
}

void TcxCustomInnerCheckListBox::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    TcxCustomInnerListBox::MouseUp(Button, Shift, X, Y);
    if (Button != mbLeft || !Container()) return;
    const Integer check = GetCheckAt(X, Y);
    // A click counts when the button is released over the same check it was pressed on: pressing
    // row 2 and releasing over row 3 changes nothing. Automatic dragging is left out because
    // MouseDown has already toggled there.
    if (Container()->DragMode() != dmAutomatic && check >= 0 && check == FCapturedCheckIndex && ItemEnabled(check))
        ToggleItemState(check);
    // Cleared after the comparison above, which still needs it, and before the next mouse move,
    // which would otherwise treat the check as held.
    FCapturedCheckIndex = -1;
    SetPressedCheck(-1);
    // The hot look returns when no other button is still down, in line with UpdateHotAndPressed.
    if (!Shift.Contains(ssLeft) && !Shift.Contains(ssRight) && !Shift.Contains(ssMiddle)) SetHotCheck(check);
}

// The captured index is kept: if the mouse comes back with the button still held,
// UpdateHotAndPressed shows the check as pressed again.
void TcxCustomInnerCheckListBox::MouseLeave() {
    TcxCustomInnerListBox::MouseLeave();
    SetHotCheck(-1);
    SetPressedCheck(-1);
}

// Reads the mouse position from the system, since scroll messages carry none that fits. While a
// check is captured the hot one is left alone.
void TcxCustomInnerCheckListBox::RecomputeHotFromCursor() {
    if (!HandleAllocated()) return;
    TPoint p;
    GetCursorPos(&p);
    p = ScreenToClient(p);
    const Integer check = GetCheckAt(p.X, p.Y);
    if (FCapturedCheckIndex < 0) SetHotCheck(check);
}

// Repaints the old and the new check. Either may be -1, which InvalidateCheck ignores.
void TcxCustomInnerCheckListBox::SetHotCheck(Integer AIndex) {
    if (FHotCheckIndex == AIndex) return;
    InvalidateCheck(FHotCheckIndex);
    FHotCheckIndex = AIndex;
    InvalidateCheck(FHotCheckIndex);
}

void TcxCustomInnerCheckListBox::SetPressedCheck(Integer AIndex) {
    if (FPressedCheckIndex == AIndex) return;
    InvalidateCheck(FPressedCheckIndex);
    FPressedCheckIndex = AIndex;
    InvalidateCheck(FPressedCheckIndex);
}

void TcxCustomInnerCheckListBox::DblClick() {
    TcxCustomInnerListBox::DblClick();
    // A double click acts on the selected row, and not at all when there is none or its item is
    // disabled.
    const Integer index = ItemIndex();
    if (index < 0 || !ItemEnabled(index)) return;
    TPoint p;
    GetCursorPos(&p);
    p = ScreenToClient(p);
    // A double click on the selected row's check toggles it regardless of the setting; elsewhere
    // on the list it needs FAllowDblClickToggle.
    if (GetCheckAt(p.X, p.Y) == index || FAllowDblClickToggle) ToggleItemState(index);
}

void TcxCustomInnerCheckListBox::Click() {
    TcxCustomCheckListBox* control = Container();
    // With the checks hidden a click stands for choosing a value, so it is not reported when the
    // data refuses to be edited.
    if (control && !control->ShowChecks() && !control->DataBinding()->SetEditMode()) return;
    TcxCustomInnerListBox::Click();
}

void TcxCustomInnerCheckListBox::KeyDown(Word& Key, TShiftState Shift) {
    // The space bar toggles the selected row. ToggleItemState ignores the key when no row is
    // selected, and the key still goes on to the inherited handling.
    if (Key == VK_SPACE) ToggleItemState(ItemIndex());
    TcxCustomInnerListBox::KeyDown(Key, Shift);
}

// ==== Control

TcxCustomCheckListBox::TcxCustomCheckListBox(TComponent* AOwner) : TcxCustomEditContainer(AOwner) {
    // The value starts as a 64-bit integer zero. Since values are compared by type as well,
    // assigning a zero of another type later can count as a change.
    FEditValue = Variant(static_cast<long long>(0));
    InitializeCheckListBox();
    SetBounds(Left(), Top(), 121, 97);
    CalculateCheckStyle();
    FImagesChangeLink = std::make_unique<TChangeLink>();
    // The inner list is looked up when the images change, not when the link is made, so the
    // handler still fits after InitializeCheckListBox has replaced the list.
    FImagesChangeLink->SetOnChange([this](TObject*) { FInnerCheckListBox->Recalculate(); });
}

// A constructor sees only its own class's slots: a descendant with a binding or inner list
// class of its own calls this again in its own constructor.
void TcxCustomCheckListBox::InitializeCheckListBox() {
    // On a repeated call the old list is detached first: as the inner control, then from the item
    // notifications, and only then deleted. In another order the deletion could still report to a
    // control that is being rebuilt.
    if (FInnerCheckListBox) {
        SetInnerControl(nullptr);
        FInnerCheckListBox->CheckItems()->SetOnChange(nullptr);
        delete FInnerCheckListBox;
        FInnerCheckListBox = nullptr;
    }
    // The binding is replaced too, so its three callbacks have to be hooked up again on each call.
    FDataBinding.reset(CreateDataBinding());
    FDataBinding->SetOnDataChange([this] { HandleDataChange(); });
    FDataBinding->SetOnDataSetChange([this] { HandleDataChange(); });
    FDataBinding->SetOnUpdateData([this] { HandleUpdateData(); });
    FInnerCheckListBox = CreateInnerCheckListBox();
    // Set before the list gets its parent: sizes and drawing go through Container(), and without
    // it a row is measured without checks and images.
    FInnerCheckListBox->SetContainer(this);
    FInnerCheckListBox->SetBorderStyle(bsNone);
    FInnerCheckListBox->SetParent(this);
    FInnerCheckListBox->LookAndFeel()->SetMasterLookAndFeel(Style()->LookAndFeel());
    // Each change of the items is measured against the limit of the format in force at that
    // moment, which covers changes that do not pass through Add, Insert or Assign.
    FInnerCheckListBox->CheckItems()->SetOnChange([this](TObject*, TCollectionItem*) {
        CheckItemCount(Items()->Count(), EffectiveEditValueFormat());
    });
    SetInnerControl(FInnerCheckListBox);
    FDataBinding->SetVisualControl(this);
}

TcxCustomCheckListBox::~TcxCustomCheckListBox() {
    // The images may outlive the control, so they must drop the link before it is destroyed along
    // with the members.
    if (FImages) FImages->UnRegisterChanges(FImagesChangeLink.get());
    // The items' notifications reach back here: they end before the rest goes.
    FInnerCheckListBox->CheckItems()->SetOnChange(nullptr);
    // With the pointer gone, Update stops after its inherited part and no longer looks for the
    // control.
    FInnerCheckListBox->CheckItems()->FCheckListBox = nullptr;
}

// The caller owns the result; InitializeCheckListBox puts it into FDataBinding.
TcxCustomDataBinding* TcxCustomCheckListBox::CreateDataBinding() { return new TcxCustomDataBinding(this, this); }

TcxCustomInnerCheckListBox* TcxCustomCheckListBox::CreateInnerCheckListBox() {
    return new TcxCustomInnerCheckListBox(this);
}

// The format counts as custom only when both conversion events are assigned. With just one of them
// FEditValueFormat stays in force, and so does its limit on the number of items.
TcxCheckStatesValueFormat TcxCustomCheckListBox::EffectiveEditValueFormat() const {
    return FOnEditValueToCheckStates && FOnCheckStatesToEditValue ? cvfCustom : FEditValueFormat;
}

void TcxCustomCheckListBox::CheckItemCount(Integer ACount, TcxCheckStatesValueFormat AFormat) {
    // A form stream holds the items before the conversion events that let more of them be
    // kept: the count is checked once loading is over, with the format the stream ends with.
    if (ComponentState().Contains(csLoading)) return;
    // 64 items pass with the integer format and 65 raise; the other formats have no limit here.
    if (AFormat == cvfInteger && ACount > 64) throw EdxException(LoadResString(&cxSCheckControlIncorrectItemCount));
}

void TcxCustomCheckListBox::AddItem(const String& AItem) { Items()->Add()->SetText(AItem); }

// Only the text is copied; state, image and object stay behind. Without a selection nothing
// happens.
void TcxCustomCheckListBox::CopySelection(TcxCustomCheckListBox* ADestination) {
    const Integer index = ItemIndex();
    if (index < 0 || !ADestination) return;
    ADestination->AddItem(Items()->Items(index)->Text());
}

void TcxCustomCheckListBox::DeleteSelected() {
    const Integer index = ItemIndex();
    if (index >= 0) Items()->Delete(index);
}

// The copy comes first because it reads the item that the deletion removes. If the destination
// refuses the item with an exception, it stays in this list.
void TcxCustomCheckListBox::MoveSelection(TcxCustomCheckListBox* ADestination) {
    CopySelection(ADestination);
    DeleteSelected();
}

Integer TcxCustomCheckListBox::CheckAtPos(const TPoint& APos) {
    // The point is given in the control's coordinates and the list sits inside the control's
    // border, so it is converted by way of the screen.
    const TPoint p = FInnerCheckListBox->ScreenToClient(ClientToScreen(APos));
    return FInnerCheckListBox->GetCheckAt(p.X, p.Y);
}

Integer TcxCustomCheckListBox::ItemAtPos(const TPoint& APos, bool AExisting) {
    return FInnerCheckListBox->ItemAtPos(FInnerCheckListBox->ScreenToClient(ClientToScreen(APos)), AExisting);
}

// The opposite direction to CheckAtPos: the corner goes from the list's coordinates to the
// control's, and the size stays as it is.
TRect TcxCustomCheckListBox::ItemRect(Integer Index) {
    const TRect r = FInnerCheckListBox->ItemRect(Index);
    const TPoint topLeft = ScreenToClient(FInnerCheckListBox->ClientToScreen(r.TopLeft()));
    return ::Bounds(topLeft.X, topLeft.Y, r.Width(), r.Height());
}

// Adds borders, check area, a correction and the widest text, measured in the font in which the
// rows are drawn. A list without items gives the width of the fixed parts.
Integer TcxCustomCheckListBox::GetBestFitWidth() {
    const TRect extent = GetBorderExtent();
    TCanvas* canvas = FInnerCheckListBox->Canvas();
    canvas->Font()->Assign(GetContainerVisibleFont());
    Integer widest = 0;
    for (Integer i = 0; i < Items()->Count(); ++i) widest = std::max(widest, canvas->TextWidth(Items()->Items(i)->Text()));
    return extent.Left + extent.Right + FInnerCheckListBox->GetCheckAreaWidth() +
           FInnerCheckListBox->Metrics().TextWidthCorrection + widest;
}

// The same sum as in GetBestFitWidth for a single row. AIndex is used unchecked and has to be an
// existing item.
Integer TcxCustomCheckListBox::GetItemWidth(Integer AIndex) {
    const TRect extent = GetBorderExtent();
    Canvas()->Font()->Assign(GetContainerVisibleFont());
    return extent.Left + extent.Right + FInnerCheckListBox->GetCheckAreaWidth() +
           FInnerCheckListBox->Metrics().TextWidthCorrection + Canvas()->TextWidth(Items()->Items(AIndex)->Text());
}

// The height for the given number of rows with the borders; a horizontal scroll bar is not
// counted, unlike in ApplyIntegralHeight.
Integer TcxCustomCheckListBox::GetHeight(Integer ARowCount) {
    const TRect extent = GetBorderExtent();
    return ARowCount * FInnerCheckListBox->GetItemHeightForContent() + extent.Top + extent.Bottom;
}

// ---- Edit value

void TcxCustomCheckListBox::EditValueToStates() {
    // Sets the states from FEditValue, through the event if there is one and by the format
    // otherwise. It changes neither the value nor the modified flag.
    TcxCheckListBoxItems* items = Items();
    // All entries start as unchecked, so whatever a handler does not fill in ends up unchecked.
    TcxCheckStates states(items->Count(), cbsUnchecked);
    if (FOnEditValueToCheckStates)
        FOnEditValueToCheckStates(this, FEditValue, states);
    else
        DecodeCheckStates(FEditValue, items, FEditValueFormat, states);
    // Without the lock the first SetState would rebuild the edit value from states that are only
    // partly set, overwrite the value being decoded and mark the control as modified.
    items->LockChangeNotification(true, true);
    // Unlocks even after an exception, and without calling Changed: that would lead through Update
    // straight back into this method.
    TScopeGuard unlock([items] { items->LockChangeNotification(false, false); });
    // A handler may hand back a list of another length; items beyond its end become unchecked and
    // surplus entries are ignored.
    for (Integer i = 0; i < items->Count(); ++i)
        items->Items(i)->SetState(i < Integer(states.size()) ? states[i] : cbsUnchecked);
}

// The opposite of EditValueToStates: collects the states in item order and turns them into the
// value, again with the event taking precedence over the format.
void TcxCustomCheckListBox::StatesToEditValue() {
    TcxCheckListBoxItems* items = Items();
    TcxCheckStates states;
    states.reserve(items->Count());
    for (Integer i = 0; i < items->Count(); ++i) states.push_back(items->Items(i)->State());
    Variant value;
    if (FOnCheckStatesToEditValue)
        FOnCheckStatesToEditValue(this, states, value);
    else
        value = EncodeCheckStates(states, items, FEditValueFormat);
    // Decided before the old value is overwritten. Type counts as well as content, so the same
    // number in another type is a change.
    const bool due = FOnEditValueChanged && !VarEqualsExactType(value, FEditValue);
    FEditValue = value;
    // Set even when the value comes out the same: from here on the states lead, and Update and
    // SetEditValueFormat compute the value from them.
    FIsModified = true;
    // Raised last, so that the handler reads the new value.
    if (due) DoEditValueChanged();
}

void TcxCustomCheckListBox::DoEditValueChanged() {
    if (FOnEditValueChanged) FOnEditValueChanged(this);
}

void TcxCustomCheckListBox::WriteEditValue(const Variant& Value) {
    // An assigned value takes the lead again, so later changes to the items decode it anew instead
    // of replacing it.
    FIsModified = false;
    const bool due = FOnEditValueChanged && !VarEqualsExactType(Value, FEditValue);
    FEditValue = Value;
    // Decodes FEditValue, which therefore has to be stored first. The event follows after that,
    // when value and states agree.
    EditValueToStates();
    if (due) DoEditValueChanged();
}

void TcxCustomCheckListBox::SetEditValueFormat(TcxCheckStatesValueFormat Value) {
    if (FEditValueFormat == Value) return;
    // Checked before anything changes, so that a refused format leaves the control as it was.
    const bool custom = FOnEditValueToCheckStates && FOnCheckStatesToEditValue;
    CheckItemCount(Items()->Count(), custom ? cvfCustom : Value);
    FEditValueFormat = Value;
    // After a change to the states these are kept and the value is written in the new format.
    // Otherwise the value is kept and read anew by the new format, which can change the states.
    if (FIsModified) {
        // The integer format knows no grayed items, so they become unchecked first. The lock holds
        // back a rebuild per item; the one below covers them all.
        if (Value == cvfInteger) {
            TcxCheckListBoxItems* items = Items();
            items->LockChangeNotification(true, true);
            TScopeGuard unlock([items] { items->LockChangeNotification(false, false); });
            for (Integer i = 0; i < items->Count(); ++i)
                if (items->Items(i)->State() == cbsGrayed) items->Items(i)->SetState(cbsUnchecked);
        }
        StatesToEditValue();
    } else {
        EditValueToStates();
    }
    CheckItemCount(Items()->Count(), EffectiveEditValueFormat());
}

// Accepts numbers and texts that read as numbers once trimmed: " 12 " passes and "abc" does not.
// Null and empty values depend on AAllowEmpty.
bool TcxCustomCheckListBox::IsValidEditValue(const Variant& AValue, bool AAllowEmpty) {
    if (AAllowEmpty && IsVariantNullOrEmpty(AValue)) return true;
    if (VarIsNumeric(AValue)) return true;
    if (VarIsStr(AValue)) {
        const String text = Trim(VarToStr(AValue));
        return IsIntegerText(text) || IsFloatText(text);
    }
    return false;
}

// ---- Properties

void TcxCustomCheckListBox::SetItems(TcxCheckListBoxItems* Value) {
    Items()->Assign(Value);
    // The new items know nothing of the bound data yet, so it is read again to set their states
    // or, without checks, the selection.
    HandleDataChange();
}

void TcxCustomCheckListBox::SetImages(TCustomImageList* Value) {
    if (FImages == Value) return;
    // The old images are released from both ties, the change link and the notice of their
    // destruction, before the pointer is replaced.
    if (FImages) {
        FImages->UnRegisterChanges(FImagesChangeLink.get());
        FImages->RemoveFreeNotification(this);
    }
    FImages = Value;
    if (FImages) {
        FImages->RegisterChanges(FImagesChangeLink.get());
        // Asks to be told when the images are destroyed; Notification then clears the pointer.
        FImages->FreeNotification(this);
    }
    FInnerCheckListBox->Recalculate();
}

void TcxCustomCheckListBox::Notification(TComponent* AComponent, TOperation Operation) {
    TcxCustomEditContainer::Notification(AComponent, Operation);
    // The images are going away, so the pointer is cleared before Recalculate, which would
    // otherwise measure with them.
    if (Operation == opRemove && AComponent == FImages) {
        FImages = nullptr;
        FInnerCheckListBox->Recalculate();
    }
}

// The inner list's scroll bars count as the control's own. The list is tested for null because it
// is absent early in construction and while it is being replaced.
bool TcxCustomCheckListBox::IsScrollBarControl(TControl* AControl) {
    if (AControl && FInnerCheckListBox &&
        (AControl == FInnerCheckListBox->HScrollBar() || AControl == FInnerCheckListBox->VScrollBar()))
        return true;
    return TcxCustomEditContainer::IsScrollBarControl(AControl);
}

void TcxCustomCheckListBox::SetImageLayout(TcxCheckListBoxImageLayout Value) {
    if (FImageLayout == Value) return;
    FImageLayout = Value;
    // The layout only swaps the places of check and image. The width of the area and the row
    // height stay the same, so a repaint is enough.
    FInnerCheckListBox->InvalidateList();
}

void TcxCustomCheckListBox::SetIntegralHeight(bool Value) {
    if (FIntegralHeight == Value) return;
    FIntegralHeight = Value;
    // Setting the present bounds again sends the height through CanResize, where
    // ApplyIntegralHeight rounds it to whole rows.
    SetBounds(Left(), Top(), Width(), Height());
}

void TcxCustomCheckListBox::SetShowChecks(bool Value) {
    if (FShowChecks == Value) return;
    FShowChecks = Value;
    // Both the row height and the room in front of the text depend on the checks.
    FInnerCheckListBox->Recalculate();
    // The setting also decides what is exchanged with the data, the edit value or the selected
    // text, so the data has to be fetched again in the new form.
    FDataBinding->Reset();
}

// During loading the wish is only noted, and Loaded applies it when all items are there.
void TcxCustomCheckListBox::SetSorted(bool Value) {
    if (ComponentState().Contains(csLoading))
        FLoadedSortedValue = Value;
    else
        Items()->SetSorted(Value);
}

// Made on first use. A change to the picture can alter the size of the mark, so it leads to a full
// recalculation and not just a repaint.
TBitmap* TcxCustomCheckListBox::Glyph() {
    if (!FGlyph) {
        FGlyph = std::make_unique<TBitmap>();
        FGlyph->SetOnChange([this](TObject*) { FInnerCheckListBox->Recalculate(); });
    }
    return FGlyph.get();
}

void TcxCustomCheckListBox::SetGlyph(TBitmap* Value) {
    if (Value) {
        Glyph()->Assign(Value);
    } else {
        FGlyph.reset();
        // Without a bitmap there is nobody left to report the change, so the recalculation is
        // started here; in the other branch the bitmap's own handler does it.
        FInnerCheckListBox->Recalculate();
    }
}

void TcxCustomCheckListBox::SetGlyphCount(Integer Value) {
    if (FGlyphCount == Value) return;
    FGlyphCount = Value;
    // The count has no effect on sizes while there is no glyph, and it is used when one is
    // assigned.
    if (FGlyph) FInnerCheckListBox->Recalculate();
}

void TcxCustomCheckListBox::CalculateCheckStyle() {
    TcxLookAndFeel* lookAndFeel = Style()->LookAndFeel();
    // The native look needs both the setting and visual styles for buttons that Windows can
    // actually provide. While it is on, FCheckBorderStyle keeps its former value.
    FNativeStyle = lookAndFeel->NativeStyle() && AreVisualStylesAvailable(totButton);
    if (!FNativeStyle) {
        switch (lookAndFeel->Kind()) {
            case lfFlat: FCheckBorderStyle = ebsFlat; break;
            case lfStandard: FCheckBorderStyle = ebs3D; break;
            case lfUltraFlat: FCheckBorderStyle = ebsUltraFlat; break;
            case lfOffice11: FCheckBorderStyle = ebsOffice11; break;
        }
    }
}

void TcxCustomCheckListBox::LookAndFeelChanged(TcxLookAndFeel* Sender, TcxLookAndFeelValues AChangedValues) {
    TcxCustomEditContainer::LookAndFeelChanged(Sender, AChangedValues);
    // The check style comes first, because the recalculation measures the box with it.
    CalculateCheckStyle();
    // The look can change while there is no inner list, for instance during construction.
    if (FInnerCheckListBox) FInnerCheckListBox->Recalculate();
}

void TcxCustomCheckListBox::CMFontChanged(TMessage& Message) {
    TcxCustomEditContainer::CMFontChanged(Message);
    if (FInnerCheckListBox) {
        FInnerCheckListBox->Recalculate();
        // The row height follows the font, so the inner list is fitted into the control again
        // after the recalculation.
        AlignInnerControl();
    }
}

// ---- Data binding exchange

void TcxCustomCheckListBox::HandleDataChange() {
    // With checks the data holds the edit value, which then sets the states. Without them it holds
    // a text, and the item with that text becomes selected; no match or no live data source clears
    // the selection.
    if (FShowChecks) {
        SetEditValue(FDataBinding->GetStoredValue(evsValue, Focused()));
        return;
    }
    Integer index = -1;
    if (FDataBinding->IsDataSourceLive())
        index = Items()->IndexOf(VarToStr(FDataBinding->GetStoredValue(evsText, Focused())));
    SetItemIndex(index);
}

void TcxCustomCheckListBox::HandleUpdateData() {
    // The counterpart of HandleDataChange: writes the edit value when checks are shown, otherwise
    // the text of the selected row, or an empty text when none is selected.
    if (FShowChecks) {
        FDataBinding->SetStoredValue(evsValue, FEditValue);
        return;
    }
    const Integer index = ItemIndex();
    FDataBinding->SetStoredValue(evsText, index >= 0 ? Variant(Items()->Items(index)->Text()) : Variant(String()));
}

void TcxCustomCheckListBox::DoExit() {
    // The flag stops a second pass while the data is being written: giving the focus back or a
    // message shown on the way can lead to another exit. A control being destroyed writes nothing
    // any more.
    if (!ComponentState().Contains(csDestroying) && !FIsExitProcessing) {
        FIsExitProcessing = true;
        TScopeGuard done([this] { FIsExitProcessing = false; });
        try {
            FDataBinding->UpdateDataSource();
        } catch (...) {
            // When the data refuses the value the focus comes back here, and the exception goes
            // on, so the inherited exit handling is skipped and the user can correct the entry.
            SetFocus();
            throw;
        }
    }
    TcxCustomEditContainer::DoExit();
}

void TcxCustomCheckListBox::Loaded() {
    TcxCustomEditContainer::Loaded();
    // Makes up for the check that CheckItemCount leaves out during loading, now that the format
    // and both events are known.
    CheckItemCount(Items()->Count(), EffectiveEditValueFormat());
    FDataBinding->Reset();
    // Applies what SetSorted noted during loading.
    Items()->SetSorted(FLoadedSortedValue);
    if (FInnerCheckListBox->HandleAllocated()) FInnerCheckListBox->RecreateWnd();
}

// ---- Keys and messages

void TcxCustomCheckListBox::KeyDown(Word& Key, TShiftState Shift) {
    // With the checks hidden, moving the selection changes the data. Page Up and Down, End, Home
    // and the arrow keys, which have consecutive codes, are therefore swallowed when the data
    // refuses editing.
    if (!FShowChecks && Key >= VK_PRIOR && Key <= VK_DOWN && !FDataBinding->SetEditMode()) Key = 0;
    // Escape gives up a pending change: the reset leads to the data being read again.
    if (Key == VK_ESCAPE) FDataBinding->Reset();
    if (Key != 0) TcxCustomEditContainer::KeyDown(Key, Shift);
}

void TcxCustomCheckListBox::KeyPress(Char& Key) {
    // Typed characters can move the selection by type-ahead, so they are subject to the same rule
    // as the arrow keys. Control characters below the space pass.
    if (!FShowChecks && Key >= u' ' && !FDataBinding->SetEditMode()) Key = 0;
    if (Key != 0) TcxCustomEditContainer::KeyPress(Key);
}

void TcxCustomCheckListBox::WndProc(TMessage& Message) {
    // List box messages sent to the control's window are handed to the inner list and its answer
    // is returned, so code that holds only the control's handle can still talk to the list.
    if (Message.Msg >= LB_ADDSTRING && Message.Msg <= 0x01B0 && FInnerCheckListBox &&
        FInnerCheckListBox->HandleAllocated()) {
        Message.Result =
            SendMessage(FInnerCheckListBox->Handle(), Message.Msg, Message.WParam, Message.LParam);
        return;
    }
    // The window handle is compared so that only a notification from the inner list itself updates
    // the scroll bars. The message then continues to the inherited handling.
    if (Message.Msg == WM_COMMAND && HIWORD(Message.WParam) == 1 && FInnerCheckListBox &&
        FInnerCheckListBox->HandleAllocated() && reinterpret_cast<HWND>(Message.LParam) == FInnerCheckListBox->Handle())
        FInnerCheckListBox->SetExternalScrollBarsParameters();
    TcxCustomEditContainer::WndProc(Message);
}

// ---- Integral height

bool TcxCustomCheckListBox::CanResize(Integer& NewWidth, Integer& NewHeight) {
    // The inherited rules come first, and rounding starts from the height they leave. A refused
    // size is not rounded.
    const bool result = TcxCustomEditContainer::CanResize(NewWidth, NewHeight);
    if (result) ApplyIntegralHeight(NewHeight);
    return result;
}

void TcxCustomCheckListBox::ApplyIntegralHeight(Integer& AHeight) {
    if (!FIntegralHeight || ComponentState().Contains(csLoading)) return;
    // With these alignments the parent dictates the height, so it is left alone.
    if (Align() == alLeft || Align() == alRight || Align() == alClient) return;
    const TRect extent = GetBorderExtent();
    const Integer itemHeight = FInnerCheckListBox->GetItemHeightForContent();
    // Without a positive row height the search below would never reach the requested height.
    if (itemHeight <= 0) return;
    const Integer count = Items()->Count();
    const Integer scrollWidth = ScrollWidth();
    // The control's height for k rows. With fewer rows than items the vertical scroll bar takes
    // some of the width, and if the remaining width is less than the scroll width plus 4, the
    // horizontal bar adds its height.
    auto rowsHeight = [&](Integer k) {
        Integer h = extent.Top + extent.Bottom + k * itemHeight;
        Integer textWidth = Width() - extent.Left - extent.Right;
        if (k < count) textWidth -= GetSystemMetrics(SM_CXVSCROLL);
        if (textWidth < (scrollWidth > 0 ? scrollWidth + 4 : 0)) h += GetSystemMetrics(SM_CYHSCROLL);
        return h;
    };
    // At least one row stays visible, so a smaller request is raised to that height.
    if (rowsHeight(1) >= AHeight) {
        AHeight = rowsHeight(1);
        return;
    }
    // The heights grow with k, so the first one reaching the request ends the walk.
    for (Integer k = 2;; ++k) {
        const Integer h = rowsHeight(k);
        if (h == AHeight) return;
        // Rounds down to the last height that fits. With borders of 2 in all, rows of 16 and no
        // horizontal bar the heights are 18, 34, 50, 66, 82, 98; a request of 97 passes 82, meets
        // 98 and becomes 82.
        if (h > AHeight) {
            AHeight = rowsHeight(k - 1);
            return;
        }
    }
}

// ---- Drawing

void TcxCustomCheckListBox::DrawItem(Integer AIndex, const TRect& ARect, TOwnerDrawState AState) {
    // Paints one row from back to front: check area, check, image, text background, text, focus
    // frame. The sizes come from the inner list's methods that also serve the mouse, so what is
    // drawn and what reacts to a click coincide.
    TcxCustomInnerCheckListBox* list = FInnerCheckListBox;
    TCanvas* canvas = list->Canvas();
    TcxCanvas* cxCanvas = list->cxCanvas();
    TcxCheckListBoxItem* item = Items()->Items(AIndex);
    TcxCustomLookAndFeelPainter* painter = Style()->LookAndFeel()->Painter();
    canvas->Font()->Assign(GetContainerVisibleFont());
    const bool enabled = Enabled() && item->Enabled();
    const bool mirrored = list->IsItemLayoutMirrored();
    TRect itemRect = ARect;
    TRect checkArea = ARect;
    // ARect covers the text part only, so the full row is recovered by adding the check area. With
    // an area of 20, a text part from 20 to 200 gives a row from 0 to 200 and a check area from 0
    // to 20; mirrored, a text part from 0 to 180 gives a check area from 180 to 200.
    if (mirrored) {
        itemRect.Right += list->GetCheckAreaWidth();
        checkArea.Left = ARect.Right;
        checkArea.Right = itemRect.Right;
    } else {
        itemRect.Left -= list->GetCheckAreaWidth();
        checkArea.Right = ARect.Left;
        checkArea.Left = itemRect.Left;
    }
    // The check area keeps the list's own colour whatever the item's state.
    canvas->Brush()->SetColor(list->Color());
    canvas->FillRect(checkArea);
    if (FShowChecks && itemRect.Top >= 0) {
        TcxEditCheckState checkState = ecsNormal;
        // The order ranks the states: disabled comes before hot, and hot before pressed. Disabled
        // covers both the whole control and the single item.
        if (!enabled)
            checkState = ecsDisabled;
        else if (AIndex == list->HotCheckIndex())
            checkState = ecsHot;
        else if (AIndex == list->PressedCheckIndex())
            checkState = ecsPressed;
        TcxEditBorderStyle borderStyle = FCheckBorderStyle;
        // A flat check gets a raised border while it is hot or pressed. Only the local copy
        // changes, and the offset below is computed from it.
        if (borderStyle == ebsFlat && !FNativeStyle && (checkState == ecsHot || checkState == ecsPressed))
            borderStyle = ebs3D;
        TBitmap* glyph = FGlyph ? FGlyph.get() : nullptr;
        const TRect checkRect = list->GetCheckRect(itemRect);
        const TSize mark = list->CheckMarkSize();
        // The mark is centred in the larger box and then grown by the border offset on each side:
        // a mark of 13 in a box of 15 starts 1 pixel in, and an offset of 1 makes it 15 wide.
        TRect drawRect = ::Bounds(checkRect.Left + (checkRect.Width() - mark.cx) / 2,
                                checkRect.Top + (checkRect.Height() - mark.cy) / 2, mark.cx, mark.cy);
        const Integer offset = CheckBorderOffsetFor(borderStyle, FNativeStyle, IsCheckGlyphUsable(glyph, FGlyphCount),
                                                    Style()->LookAndFeel()->SkinPainter());
        InflateRect(&drawRect, offset, offset);
        // Only a skin draws the check through its painter; every other look draws the box itself.
        PaintEditCheck(cxCanvas, drawRect, item->State(), checkState, glyph, FGlyphCount, borderStyle, FNativeStyle,
                       clBtnText, list->Color(), false, ComponentState().Contains(csDesigning), false, true,
                       Style()->LookAndFeel()->SkinPainter());
    }
    // An index outside the image list draws nothing, but the space stays reserved, because
    // GetCheckAreaWidth goes by the image list and not by the item. The texts thus stay aligned.
    if (FImages && item->ImageIndex() >= 0 && item->ImageIndex() < FImages->Count()) {
        const TRect imageRect = list->GetImageRect(itemRect);
        DrawGlyphOrImage(canvas->Handle(), imageRect, imageRect, nullptr, FImages, item->ImageIndex(),
                         enabled ? idmNormal : idmDisabled);
    }
    // In the form designer no row is shown as selected.
    const bool selected = AState.Contains(odSelected) && !ComponentState().Contains(csDesigning);
    TColor brushColor = ViewInfo()->BackgroundColor();
    TColor textColor = GetContainerVisibleFont()->Color();
    // Selection colours win over the disabled ones, so a disabled item that is selected is drawn
    // like any other selected row.
    if (selected) {
        textColor = painter->DefaultSelectionTextColor();
        brushColor = painter->DefaultSelectionColor();
    } else if (!enabled) {
        textColor = painter->DefaultEditorTextColor(true);
        // A text colour set in the disabled style takes precedence over the painter's, and it also
        // steps in when the painter has no colour of its own to offer.
        if (StyleDisabled()->IsValueAssigned(svTextColor) || textColor == clDefault)
            textColor = StyleDisabled()->TextColor();
    }
    canvas->Brush()->SetColor(brushColor);
    canvas->Font()->SetColor(textColor);
    canvas->FillRect(ARect);
    TRect textRect = ARect;
    // Vertical centring works for single-line text only, hence both flags. Without the prefix flag
    // an ampersand in an item would be swallowed and underline the next letter.
    UINT flags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
    if (mirrored) {
        textRect.Right -= list->Metrics().TextOffset;
        flags |= DT_RIGHT;
    } else {
        textRect.Left += list->Metrics().TextOffset;
    }
    DRAWTEXTPARAMS params{};
    params.cbSize = sizeof(params);
    // Tabs are expanded only with a width of at least 1; the length is counted in average
    // character widths and reaches Windows through the parameter block.
    if (list->TabWidth() >= 1) {
        flags |= DT_EXPANDTABS | DT_TABSTOP;
        params.iTabLength = list->TabWidth();
    }
    // Drawn straight into the context: the canvas's font and colour are put there first.
    HDC dc = canvas->Handle();
    HGDIOBJ oldFont = SelectObject(dc, canvas->Font()->Handle());
    const COLORREF oldColor = SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(textColor)));
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    // A local copy, because DrawTextEx takes a buffer it may write to.
    String text = item->Text();
    DrawTextEx(dc, text.data(), static_cast<int>(text.size()), &textRect, flags, &params);
    // Mode, colour and font go back into the context as they were, since it is on loan for this
    // one row and a draw handler may use it next.
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldColor);
    SelectObject(dc, oldFont);
    // The focus frame surrounds the text part and leaves out the checks.
    if (AState.Contains(odFocused)) DrawFocusRect(canvas->Handle(), &ARect);
    // The handler runs last and can draw over the finished row. It gets the inner list as its
    // sender and the text rectangle, not the full row.
    if (FOnDrawItem) FOnDrawItem(list, AIndex, ARect, AState);
}

// ==== Unit life

namespace {
// Shared by the two functions at the end, which register and remove the class only when it answers
// true.
TcxUnitStarts checkListBoxUnitStarts;

// An item keeps its text, state, picture and switch; its caption is its text under the name
// the list gives it.
[[maybe_unused]] const bool checkListBoxItemPublished =
    PublishProperties(
        TcxCheckListBoxItem::StaticClass(),
        {PublishedProperty(u"Enabled", &TcxCheckListBoxItem::Enabled, &TcxCheckListBoxItem::SetEnabled).Default(true),
         PublishedProperty(u"ImageIndex", &TcxCheckListBoxItem::ImageIndex, &TcxCheckListBoxItem::SetImageIndex)
             .Default(-1),
         PublishedProperty(u"State", &TcxCheckListBoxItem::State, &TcxCheckListBoxItem::SetState)
             .Default(cbsUnchecked),
         PublishedProperty(u"Text", &TcxCheckListBoxItem::Text, &TcxCheckListBoxItem::SetText)}) &&
    UnpublishInherited(TcxCheckListBoxItem::StaticClass(), {u"Caption"});

// The reading order and the drag kind the check list box stores in forms.
[[maybe_unused]] const bool checkListBoxPublished = PublishProperties(TcxCheckListBox::StaticClass(), {
    PublishedPropertyOf<TControl>(u"BiDiMode", &TControl::BiDiMode, &TControl::SetBiDiMode)
        .NoDefault()
        .Stored(&TControl::IsBiDiModeStored),
    PublishedPropertyOf<TControl>(u"ParentBiDiMode", &TControl::ParentBiDiMode, &TControl::SetParentBiDiMode)
        .Default(true),
    PublishedPropertyOf<TcxContainer>(u"DragKind", &TControl::DragKind, &TcxContainer::WriteDragKind).Default(dkDrag),
    // The list's settings and its images before the items, the items before the value.
    PublishedProperty(u"AllowDblClickToggle", &TcxCheckListBox::AllowDblClickToggle,
                      &TcxCheckListBox::SetAllowDblClickToggle).Default(true),
    PublishedProperty(u"AllowGrayed", &TcxCheckListBox::AllowGrayed, &TcxCheckListBox::SetAllowGrayed).Default(false),
    PublishedProperty(u"AutoComplete", &TcxCheckListBox::AutoComplete, &TcxCheckListBox::SetAutoComplete).Default(true),
    PublishedProperty(u"AutoCompleteDelay", &TcxCheckListBox::AutoCompleteDelay, &TcxCheckListBox::SetAutoCompleteDelay)
        .Default(500),
    PublishedProperty(u"Columns", &TcxCheckListBox::Columns, &TcxCheckListBox::SetColumns).Default(0),
    PublishedProperty(u"EditValueFormat", &TcxCheckListBox::EditValueFormat, &TcxCheckListBox::SetEditValueFormat)
        .Default(cvfInteger),
    StoredWhen<TcxCheckListBox>(PublishedProperty(u"Glyph", &TcxCheckListBox::Glyph, &TcxCheckListBox::SetGlyph),
                                [](TcxCheckListBox* L) { return L->HasGlyph() && !L->Glyph()->Empty(); }),
    PublishedProperty(u"GlyphCount", &TcxCheckListBox::GlyphCount, &TcxCheckListBox::SetGlyphCount).Default(6),
    PublishedProperty(u"Images", &TcxCheckListBox::Images, &TcxCheckListBox::SetImages),
    PublishedProperty(u"ImageLayout", &TcxCheckListBox::ImageLayout, &TcxCheckListBox::SetImageLayout)
        .Default(ilBeforeChecks),
    PublishedProperty(u"IntegralHeight", &TcxCheckListBox::IntegralHeight, &TcxCheckListBox::SetIntegralHeight)
        .Default(false),
    PublishedProperty(u"ReadOnly", &TcxCheckListBox::ReadOnly, &TcxCheckListBox::SetReadOnly).Default(false),
    PublishedProperty(u"ScrollWidth", &TcxCheckListBox::ScrollWidth, &TcxCheckListBox::SetScrollWidth).Default(0),
    PublishedProperty(u"ShowChecks", &TcxCheckListBox::ShowChecks, &TcxCheckListBox::SetShowChecks).Default(true),
    PublishedProperty(u"Sorted", &TcxCheckListBox::Sorted, &TcxCheckListBox::SetSorted).Default(false),
    PublishedProperty(u"TabWidth", &TcxCheckListBox::TabWidth, &TcxCheckListBox::SetTabWidth).Default(0),
    PublishedProperty(u"Items", &TcxCheckListBox::Items, &TcxCheckListBox::SetItems),
    PublishedProperty(u"EditValue", &TcxCheckListBox::EditValue, &TcxCheckListBox::SetEditValue),
    PublishedPropertyOf<TcxContainer>(u"Style", &TcxContainer::Style, &TcxContainer::SetStyle),
    PublishedPropertyOf<TcxContainer>(u"StyleDisabled", &TcxContainer::StyleDisabled,
                                       &TcxContainer::SetStyleDisabled),
    PublishedPropertyOf<TcxContainer>(u"StyleFocused", &TcxContainer::StyleFocused,
                                       &TcxContainer::SetStyleFocused),
    PublishedPropertyOf<TcxContainer>(u"StyleHot", &TcxContainer::StyleHot, &TcxContainer::SetStyleHot),
    PublishedProperty(u"OnCheckStatesToEditValue", &TcxCheckListBox::OnCheckStatesToEditValue,
                      &TcxCheckListBox::SetOnCheckStatesToEditValue),
    PublishedProperty(u"OnClickCheck", &TcxCheckListBox::OnClickCheck, &TcxCheckListBox::SetOnClickCheck),
    PublishedProperty(u"OnCompare", &TcxCheckListBox::OnCompare, &TcxCheckListBox::SetOnCompare),
    PublishedProperty(u"OnDrawItem", &TcxCheckListBox::OnDrawItem, &TcxCheckListBox::SetOnDrawItem),
    PublishedProperty(u"OnEditValueChanged", &TcxCheckListBox::OnEditValueChanged,
                      &TcxCheckListBox::SetOnEditValueChanged),
    PublishedProperty(u"OnEditValueToCheckStates", &TcxCheckListBox::OnEditValueToCheckStates,
                      &TcxCheckListBox::SetOnEditValueToCheckStates),
    PublishedProperty(u"OnMeasureItem", &TcxCheckListBox::OnMeasureItem, &TcxCheckListBox::SetOnMeasureItem),
}) && PublishInherited(TcxCheckListBox::StaticClass(), {
    u"Anchors", u"Constraints", u"DragCursor", u"DragMode", u"Enabled", u"ImeMode", u"ImeName",
    TInheritedProperty(u"ParentColor").Default(false), u"ParentFont", u"ParentShowHint", u"PopupMenu", u"ShowHint",
    u"TabOrder", TInheritedProperty(u"TabStop").Default(true), u"Visible", u"OnDragDrop", u"OnDragOver",
    u"OnEndDock", u"OnEndDrag", u"OnStartDock", u"OnStartDrag",
}) && UnpublishInherited(TcxCheckListBox::StaticClass(), {
    // A list reports the mouse through its items, not entering and leaving.
    u"OnMouseEnter", u"OnMouseLeave", u"OnResize",
});
}  // namespace

// Form streams create components by class name, so the class has to be registered before a form
// with a check list box is read.
void cxCheckListBoxInitialization() {
    if (!checkListBoxUnitStarts.Start()) return;
    RegisterClass(TcxCheckListBox::StaticClass());
}

// The counterpart of cxCheckListBoxInitialization; each call to that function should be matched by
// one here.
void cxCheckListBoxFinalization() {
    if (!checkListBoxUnitStarts.Finish()) return;
    UnRegisterClass(TcxCheckListBox::StaticClass());
}
