#pragma once
// Drop-down lists of the grid library's editors: placing any drop-down window on the work
// area, the drop-down list box with type-ahead, images and virtual items, and the list of
// recently used texts.

#include "grid/DropDownIntfEh.h"
#include "grid/SizeGripEh.h"

#include "platform/rtl/StringList.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/ScrollBar.h"
#include "platform/ui/StdCtrls.h"

#include <memory>

enum TDropDownAlign { daLeft, daRight, daCenter };
QV_ENUM_NAMES(TDropDownAlign, u"daLeft", u"daRight", u"daCenter")

// Sizes Control to fit the work area of the monitor nearest to EditorRect (screen
// coordinates), answers the top-left screen point it goes to, and tells Control the sides it
// extends to (WM_SIZEGRIPPOSITION: the vertical side first, then the horizontal one).
void PlaceDropDownWindow(const TRect& EditorRect, TWinControl* Control, TDropDownAlign Align, TPoint& P);
void PlaceDropDownUnderEdit(TWinControl* Edit, TWinControl* Control, TDropDownAlign Align, TPoint& P);

// Draws image Index centred in Rect, clipped to it when it does not fit.
void DrawImageCentredClipped(HDC DC, const TRect& Rect, TCustomImageList* Images, Integer Index, bool Selected);
void DrawImageListItem(HDC DC, TCustomImageList* Images, Integer X, Integer Y, Integer Index, bool Selected);

using TListGetImageIndexEventEh = std::function<void(TObject* Sender, Integer ItemIndex, Integer& ImageIndex)>;

class TPopupListboxEh : public TCustomListBox {
    QV_CLASS(TPopupListboxEh, TCustomListBox)
    explicit TPopupListboxEh(TComponent* AOwner);
    ~TPopupListboxEh() override;

    // Keeps the height to whole rows.
    void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;
    bool CanFocus() override { return false; }
    // The height of the list's font.
    Integer GetTextHeight();
    virtual void DrawBorder();
    virtual String GetExtItemData(Integer Index);

    bool Ctl3D() const { return FCtl3D; }
    void SetCtl3D(bool Value);
    TCustomImageList* ImageList() const { return FImageList; }
    void SetImageList(TCustomImageList* Value);
    Integer RowCount() const { return FRowCount; }
    void SetRowCount(Integer Value);
    TStrings* ExtItems() const { return FExtItems; }
    // Switches the list to virtual items read from Value (not owned); null switches back.
    void SetExtItems(TStrings* Value);
    TSizeGripEh* SizeGrip() const { return FSizeGrip; }
    bool SizeGripResized() const { return FSizeGripResized; }
    void SetSizeGripResized(bool Value) { FSizeGripResized = Value; }
    const TListGetImageIndexEventEh& OnGetImageIndex() const { return FOnGetImageIndex; }
    void SetOnGetImageIndex(TListGetImageIndexEventEh Value) { FOnGetImageIndex = std::move(Value); }
    // The text typed so far for the search (tests and owners look at it).
    String SearchText() const { return FSearchText; }
    // The frame the window style and the 3-D border add to the rows' height.
    Integer FrameHeight();

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void Dispatch(TMessage& Message) override;
    void KeyPress(Char& Key) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) override;
    void DrawItem(Integer Index, const TRect& Rect, TOwnerDrawState State) override;
    Integer RowHeight();

    Integer FBorderWidth = 2;
    bool FCtl3D = true;
    TSizeGripEh* FSizeGrip = nullptr;

private:
    TCustomImageList* FImageList = nullptr;
    Integer FRowCount = 0;
    TStrings* FExtItems = nullptr;
    bool FSizeGripResized = false;
    TListGetImageIndexEventEh FOnGetImageIndex;
    TPoint FMousePos{-1, -1};
    String FSearchText;
    Cardinal FSearchTickCount = 0;
};

// The list box of recently used texts: its own scroll bar runs along the right edge, beside
// the size grip, instead of the list's.
class TMRUListboxEh : public TPopupListboxEh {
    QV_CLASS(TMRUListboxEh, TPopupListboxEh)
    explicit TMRUListboxEh(TComponent* AOwner);

    TScrollBar* ScrollBar() const { return FScrollBar; }
    void UpdateScrollBar();
    void UpdateScrollBarPos();
    bool ParentCtl3D() const { return FParentCtl3D; }
    void SetParentCtl3D(bool Value) { FParentCtl3D = Value; }

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void Dispatch(TMessage& Message) override;
    bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) override;

private:
    void ScrollBarWndProc(TMessage& Message);

    TScrollBar* FScrollBar = nullptr;
    TWndMethod FScrollBarDefaultProc;
    bool FPlacingScrollBar = false;
    bool FParentCtl3D = true;
};

using TSetCloseUpEventEh = std::function<void(TObject* Sender, bool Accept)>;
using TSetDropDownEventEh = std::function<void(TObject* Sender)>;
using TFilterMRUItemEventEh = std::function<void(TObject* Sender, bool& Accept)>;

// Recently used texts, oldest first.
class TMRUListEh : public TPersistent {
    QV_CLASS(TMRUListEh, TPersistent)
    explicit TMRUListEh(TPersistent* AOwner);
    ~TMRUListEh() override;

    void Add(const String& S);
    // The items that begin with MaskText; false when a waiting key cut the filtering short
    // (FilteredItems keeps what was collected).
    bool FilterItemsTo(TStrings* FilteredItems, const String& MaskText);
    void DropDown();
    void CloseUp(bool Accept);
    void Assign(TPersistent* Source) override;

    bool Active() const { return FActive; }
    void SetActive(bool Value);
    bool AutoAdd() const { return FAutoAdd; }
    void SetAutoAdd(bool Value) { FAutoAdd = Value; }
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool Value) { FCaseSensitive = Value; }
    TStrings* Items() const { return FItems.get(); }
    void SetItems(TStrings* Value) { FItems->Assign(Value); }
    Integer Limit() const { return FLimit; }
    // Lowering the limit drops the oldest items at once.
    void SetLimit(Integer Value);
    Integer Rows() const { return FRows; }
    void SetRows(Integer Value) { FRows = Value; }
    bool DroppedDown() const { return FDroppedDown; }
    void SetDroppedDown(bool Value) { FDroppedDown = Value; }
    Integer Width() const { return FWidth; }
    void SetWidth(Integer Value) { FWidth = Value; }
    bool CancelIfKeyInQueue() const { return FCancelIfKeyInQueue; }
    void SetCancelIfKeyInQueue(bool Value) { FCancelIfKeyInQueue = Value; }
    const TNotifyEvent& OnActiveChanged() const { return FOnActiveChanged; }
    void SetOnActiveChanged(TNotifyEvent Value) { FOnActiveChanged = std::move(Value); }
    const TSetCloseUpEventEh& OnSetCloseUp() const { return FOnSetCloseUp; }
    void SetOnSetCloseUp(TSetCloseUpEventEh Value) { FOnSetCloseUp = std::move(Value); }
    const TSetDropDownEventEh& OnSetDropDown() const { return FOnSetDropDown; }
    void SetOnSetDropDown(TSetDropDownEventEh Value) { FOnSetDropDown = std::move(Value); }
    const TFilterMRUItemEventEh& OnFilterItem() const { return FOnFilterItem; }
    void SetOnFilterItem(TFilterMRUItemEventEh Value) { FOnFilterItem = std::move(Value); }

protected:
    TPersistent* GetOwner() override { return FOwner; }

private:
    void TrimToLimit();
    bool SameText(const String& A, const String& B) const;

    TPersistent* FOwner;
    bool FActive = false;
    bool FAutoAdd = true;
    bool FCaseSensitive = false;
    std::unique_ptr<TStringList> FItems;
    Integer FLimit = 100;
    Integer FRows = 7;
    bool FDroppedDown = false;
    Integer FWidth = 0;
    bool FCancelIfKeyInQueue = true;
    TNotifyEvent FOnActiveChanged;
    TSetCloseUpEventEh FOnSetCloseUp;
    TSetDropDownEventEh FOnSetDropDown;
    TFilterMRUItemEventEh FOnFilterItem;
};
