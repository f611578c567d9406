/*
 * Keeps a list of item objects and the control that shows them. An edit travels from the item to
 * its list and from there to the control's LayoutChanged, which corrects the top and selected
 * indexes, refreshes the scroll bar and hot item, and repaints. A lock count in the list holds
 * this back between BeginUpdate and EndUpdate, so bulk changes cost one layout. Painting, hit
 * testing and scrolling all derive row positions from TopIndex and ItemHeightOf, so a change to
 * row height has to go through AdjustItemHeight to keep them in agreement. The control owns the
 * list, while images and attached objects belong to others.
 */
#pragma once
// A lightweight list box drawn entirely by itself on the base control: items with a caption,
// an optional image and attached object and an optional separator under the item; single
// selection, hot tracking, incremental search by typing, keyboard navigation with optional
// wrap-around, a vertical scroll bar and hints for captions that do not fit.

#include "controls/core/cxClasses.h"
#include "controls/editors/dxCustomHint.h"
#include "controls/lookandfeel/cxControls.h"
#include "platform/rtl/StringList.h"

class TdxCustomListBox;
class TdxCustomListBoxItems;

// One row's data. The setters for what is drawn skip equal values and otherwise report to the
// owner; new items get their fields straight from the list's Insert.
class TdxCustomListBoxItem : public TObject {
    QV_CLASS(TdxCustomListBoxItem, TObject)
    explicit TdxCustomListBoxItem(TdxCustomListBoxItems* AOwner) : FOwner(AOwner) {}

    const String& Caption() const { return FCaption; }
    void SetCaption(const String& Value);
    TObject* Data() const { return FData; }
    // Reports no change, as the attached object is not drawn.
    void SetData(TObject* Value) { FData = Value; }
    bool HasSeparator() const { return FHasSeparator; }
    void SetHasSeparator(bool Value);
    Integer ImageIndex() const { return FImageIndex; }
    void SetImageIndex(Integer Value);
    // The position in the owner's list, -1 without an owner.
    Integer Index() const;
    TdxCustomListBoxItems* Owner() const { return FOwner; }

private:
    friend class TdxCustomListBoxItems;
    void Changed();

    String FCaption;
    TObject* FData = nullptr;  // not owned
    Integer FImageIndex = -1;
    bool FHasSeparator = false;
    TdxCustomListBoxItems* FOwner;
};

// The items; each change of the list makes the owner control recalculate.
class TdxCustomListBoxItems : public TcxObjectList {
    QV_CLASS(TdxCustomListBoxItems, TcxObjectList)
    using TCreateArg = TObject;
    // AOwnerControl is the list box (the class's creating function passes it as an object).
    explicit TdxCustomListBoxItems(TObject* AOwnerControl);

    void Clear() override;

    TdxCustomListBoxItem* Add(const String& ACaption, Integer AImageIndex = -1, bool AHasSeparator = false,
                              TObject* AData = nullptr);
    TdxCustomListBoxItem* AddObject(const String& ACaption, TObject* AData);
    // Marks the last item; nil for an empty list.
    TdxCustomListBoxItem* AddSeparator();
    TdxCustomListBoxItem* Insert(Integer AIndex, const String& ACaption, bool AHasSeparator = false,
                                 TObject* AData = nullptr, Integer AImageIndex = -1);
    // Needs a matching EndUpdate or CancelUpdate; until the count is back at zero the control
    // ignores changes.
    void BeginUpdate() { ++FLockCount; }
    void EndUpdate();
    // Gives up the lock without a layout, so after real changes the caller has to call
    // LayoutChanged itself.
    void CancelUpdate() { --FLockCount; }
    bool IsLocked() const { return FLockCount > 0; }
    Integer IndexOfCaption(const String& ACaption, bool ACaseSensitive = true) const;
    Integer IndexOfObject(TObject* AObject) const;
    bool IsValidIndex(Integer AIndex) const { return AIndex >= 0 && AIndex < Count(); }
    void LoadFromStrings(TStrings* AStrings);
    // The cast is unchecked: the list must hold nothing but TdxCustomListBoxItem objects.
    TdxCustomListBoxItem* Items(Integer AIndex) const {
        return static_cast<TdxCustomListBoxItem*>(TcxObjectList::Items(AIndex));
    }
    bool Sorted() const { return FSorted; }
    // Turning it on sorts the present items once and makes Add pick sorted positions from then on.
    void SetSorted(bool Value);
    TdxCustomListBox* OwnerControl() const { return FOwnerControl; }

protected:
    friend class TdxCustomListBoxItem;
    // The control clears FOwnerControl in its destructor, before it frees the list.
    friend class TdxCustomListBox;
    void Notify(Pointer item, TListNotification action) override;
    void Changed();

private:
    // Counts nested locks; zero means that changes reach the control.
    Integer FLockCount = 0;
    // Not owned; null when the owner is not a list box, or once the control is being destroyed.
    TdxCustomListBox* FOwnerControl;
    bool FSorted = false;
};

// Ties hints to the list box: the control decides when to show one in SetHotIndex, and this class
// tells the base which control and which area the hint belongs to.
class TdxCustomListBoxHintHelper : public TcxControlHintHelper {
    QV_CLASS(TdxCustomListBoxHintHelper, TcxControlHintHelper)
    explicit TdxCustomListBoxHintHelper(TdxCustomListBox* AOwnerControl) : FOwnerControl(AOwnerControl) {}

protected:
    TcxControl* GetServedControl() override;
    bool IsPointInHintArea(const TPoint& P) override;

private:
    // Not owned; the list box owns this helper and releases it in its own destructor.
    TdxCustomListBox* FOwnerControl;
};

// Selection, scrolling and hot tracking are kept as item indexes, not item pointers, so they must
// be checked again whenever the list changes; CalculateLayout does that.
class TdxCustomListBox : public TcxControl, public IcxMouseTrackingArea {
    QV_CLASS(TdxCustomListBox, TcxControl)
    explicit TdxCustomListBox(TComponent* AOwner);
    ~TdxCustomListBox() override;

    Integer Add(const String& ACaption, Integer AImageIndex = -1) { return AddItem(ACaption, nullptr, AImageIndex); }
    Integer AddItem(const String& ACaption, TObject* AObject, Integer AImageIndex = -1);
    // Shares the list's lock count, so locks taken on the control and on its items nest.
    void BeginUpdate() { FItems->BeginUpdate(); }
    void EndUpdate() { FItems->EndUpdate(); }
    void Clear();
    // Removes and frees the item object.
    void Remove(TdxCustomListBoxItem* AObject);
    TRect ItemRect(Integer AIndex);
    void MakeVisible(Integer AIndex);
    void LayoutChanged();
    // Without AExistOnly, a point inside the client area that hits no item returns Count, so
    // callers must not use the result as an index unchecked.
    virtual Integer ItemAtPos(const TPoint& APoint, bool AExistOnly = false);
    virtual TSize CalculateContentSize(Integer AMaxVisibleItemsCount);
    virtual Integer CalculateItemHeight();
    // The number of items from TopIndex that fit, at least 1.
    Integer VisibleCount();

    // Tolerates a missing list, as is the case while the destructor frees it.
    Integer Count() const { return FItems ? FItems->Count() : 0; }
    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* Value);
    bool IncrementalSearch() const { return FIncrementalSearch; }
    void SetIncrementalSearch(bool Value) { FIncrementalSearch = Value; }
    Integer ItemHeight() const { return FItemHeight; }
    // Negative heights become 0.
    void SetItemHeight(Integer Value);
    Integer ItemIndex() const { return FItemIndex; }
    // Kept to -1 .. Count - 1.
    void SetItemIndex(Integer Value);
    TdxCustomListBoxItems* Items() const { return FItems.get(); }
    bool LoopedNavigation() const { return FLoopedNavigation; }
    void SetLoopedNavigation(bool Value) { FLoopedNavigation = Value; }
    // Reading keeps the stored value to 0 .. Count - 1 (0 for an empty list).
    Integer TopIndex() const;
    void SetTopIndex(Integer Value);
    bool Sorted() const { return FItems->Sorted(); }
    void SetSorted(bool Value) { FItems->SetSorted(Value); }
    Integer HotIndex() const { return FHotIndex; }
    // Holds what was typed so far, including characters that found no match, until a pause, a
    // navigation key or a new search clears it.
    const String& SearchText() const { return FSearchText; }
    TdxCustomListBoxHintHelper* HintHelper() const { return FHintHelper.get(); }

    // IcxMouseTrackingArea
    void MouseLeftArea() override;
    bool IsPointInCaller(const TPoint& APoint) override;

protected:
    friend class TdxCustomListBoxItems;

    // Called for each drawn item after font and colour are set; does nothing here and exists for
    // derived classes. Measuring does not go through it.
    virtual void AdjustItemFont(TFont* AFont, TdxCustomListBoxItem* AItem, TcxButtonState AState);
    virtual bool IsItemTextClipped(Integer AIndex, TRect& AItemRect, TRect& ATextRect);
    virtual void CheckItemIndex();
    virtual void CheckTopIndex();
    virtual void CalculateLayout();
    virtual TClass GetItemsClass();
    // Leaves out control characters such as Backspace (8) and Enter (13), which then stay
    // available to others.
    virtual bool IsIncrementalSearchChar(Char AChar) { return AChar > 31; }
    virtual bool IsSearchSpaceChar(Char AChar) { return AChar > 32; }
    // The place to change a row's height: drawing, hit testing, scrolling and content size all get
    // theirs through it.
    virtual void AdjustItemHeight(Integer AIndex, Integer& AHeight);
    virtual bool ProcessIncrementalSearchKey(Char& AKey);
    virtual bool ProcessNavigationKey(Word AKey, TShiftState AShift);
    // The four values are distances from the edges, not a position. Row height, column width and
    // drawing all read them.
    virtual TRect GetImageMargins() { return TRect{2, 2, 2, 2}; }
    virtual TSize GetImageSize();
    virtual TcxButtonState GetItemState(Integer AIndex);
    virtual TColor GetItemTextColor(TdxCustomListBoxItem* AItem, TcxButtonState AState);
    virtual Integer GetItemTextFlags() { return 0x861; }
    virtual TRect GetTextMargins() { return TRect{2, 2, 2, 2}; }
    virtual void DrawBackground();
    virtual void DrawItem(const TRect& R, TdxCustomListBoxItem* AItem, TcxButtonState AState);
    virtual void DrawItemBackground(const TRect& R, TdxCustomListBoxItem* AItem, TcxButtonState AState);
    virtual void DrawItemImage(const TRect& R, TdxCustomListBoxItem* AItem, TcxButtonState AState);
    virtual void DrawItemText(const TRect& R, TdxCustomListBoxItem* AItem, TcxButtonState AState);
    virtual void DrawItemSeparator(const TRect& R);
    // Called when a pause ends the search and after a handled navigation key.
    virtual void ResetIncrementalSearch() { FSearchText.clear(); }
    virtual bool DoIncrementalSearch(Char& AKey);

    // The parts of an item's rectangle: content (above a separator), separator, image and text.
    Integer ItemHeightOf(Integer AIndex);
    TRect ContentRect(const TRect& AItemRect, Integer AIndex);
    TRect SeparatorRect(const TRect& AItemRect, Integer AIndex);
    Integer ImageAreaWidth();
    TRect ImageRect(const TRect& AContentRect);
    TRect TextRect(const TRect& AContentRect);
    Integer MaxTopIndex();
    Integer BorderWidth();
    void UpdateHotTrack();
    void SetHotIndex(Integer Value);
    void InvalidateItem(Integer AIndex);

    // Base-control overrides.
    void DrawControl() override;
    // Left empty because DrawControl fills the client area itself; erasing first would only paint
    // it twice.
    void EraseBackgroundOnDC(HDC) override {}
    void DrawControlBackground(TcxCanvas*, const TRect&) override {}
    void ComputeScrollBarsParameters() override;
    void HandleScroll(TScrollBarKind AKind, WORD AScrollCode, Integer& AScrollPos) override;
    void BoundsChanged() override;
    void FontChanged() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void CreateParams(TCreateParams& Params) override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    void KeyPress(Char& Key) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void DoMouseEnter(TControl* AControl) override;
    void DoMouseLeave(TControl* AControl) override;
    void LookAndFeelChanged(TcxLookAndFeel* Sender, TcxLookAndFeelValues AChangedValues) override;

private:
    // Must outlive the connection to the image list, so the destructor detaches the images first.
    std::unique_ptr<TChangeLink> FChangeLink;
    std::unique_ptr<TdxCustomListBoxHintHelper> FHintHelper;
    // The item under the mouse, or -1; change it through SetHotIndex so that the repaint and the
    // hint follow.
    Integer FHotIndex = -1;
    // Not owned; Notification sets it to null when the list is destroyed.
    TCustomImageList* FImages = nullptr;
    bool FIncrementalSearch = true;
    // Height of a row without its separator. It does not follow the font or the images by itself;
    // CalculateItemHeight gives a fitting value.
    Integer FItemHeight = 16;
    Integer FItemIndex = -1;
    std::unique_ptr<TdxCustomListBoxItems> FItems;
    bool FLoopedNavigation = false;
    String FSearchText;
    // Tick count of the last searched character, renewed with each one, so the time limit applies
    // between keystrokes and not to the whole word.
    Cardinal FStartIncrementalSearch = 0;
    // May lie outside the list for a while; read it through TopIndex.
    Integer FTopIndex = 0;
};

// Registers the list box class for streaming (counted) and removes it again.
void cxListBoxInitialization();
// Calls have to balance those of cxListBoxInitialization; the class stays registered until the
// last one.
void cxListBoxFinalization();
