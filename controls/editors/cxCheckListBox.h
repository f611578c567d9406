#pragma once
// The check list box: a container hosting an owner-drawn list whose every item has a check,
// an optional image and a caption. The items' states together form one edit value in one of
// the check-state value formats (or through two events), exchanged with a data binding.

#include "controls/editors/cxCheckBox.h"
#include "controls/editors/cxContainer.h"
#include "controls/editors/cxDataUtils.h"
#include "controls/editors/cxEdit.h"
#include "controls/editors/cxExtEditConsts.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/StdCtrls.h"

#include <functional>
#include <memory>

class TcxCustomCheckListBox;
class TcxCustomInnerCheckListBox;

// ==== Items

class TcxCheckListBoxItem : public TcxCaptionItem {
    QV_CLASS(TcxCheckListBoxItem, TcxCaptionItem)
    explicit TcxCheckListBoxItem(TCollection* Collection) : TcxCaptionItem(Collection) {}

    void Assign(TPersistent* Source) override;

    bool Checked() const { return FState == cbsChecked; }
    void SetChecked(bool Value) { SetState(Value ? cbsChecked : cbsUnchecked); }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    Integer ImageIndex() const { return FImageIndex; }
    void SetImageIndex(Integer Value);
    // Not owned.
    TObject* ItemObject() const { return FItemObject; }
    void SetItemObject(TObject* Value) { FItemObject = Value; }
    TcxCheckBoxState State() const { return FState; }
    // Grayed becomes unchecked while the list box keeps its value as an integer.
    void SetState(TcxCheckBoxState Value);
    const String& Text() const { return Caption(); }
    void SetText(const String& Value) { SetCaption(Value); }

protected:
    String GetDisplayName() override;

private:
    TcxCustomInnerCheckListBox* CheckListBox() const;

    bool FEnabled = true;
    Integer FImageIndex = -1;
    TObject* FItemObject = nullptr;
    TcxCheckBoxState FState = cbsUnchecked;
};

class TcxCheckListBoxItems : public TcxCaptionItems {
    QV_CLASS(TcxCheckListBoxItems, TcxCaptionItems)
    explicit TcxCheckListBoxItems(TcxCustomInnerCheckListBox* AOwner);
    ~TcxCheckListBoxItems() override;

    // Refused before anything changes when a further item breaks the 64-item limit of the
    // integer value.
    TcxCheckListBoxItem* Add() override;
    TcxCheckListBoxItem* Insert(Integer Index);
    // Refused before anything changes when the source's items break the 64-item limit.
    void Assign(TPersistent* Source) override;
    TcxCheckListBoxItem* Items(Integer AIndex) const {
        return static_cast<TcxCheckListBoxItem*>(TCollection::Items(AIndex));
    }
    TcxCheckListBoxItem* operator[](Integer AIndex) const { return Items(AIndex); }
    TObject* Objects(Integer AIndex) const { return Items(AIndex)->ItemObject(); }
    // Case ignored; -1 when none.
    Integer IndexOf(const String& S) const;
    Integer IndexOfObject(TObject* AObject) const;
    // AStrings gets the items' texts, in order, in place of what it held.
    void LoadStrings(TStrings* AStrings) const;
    void LockChangeNotification(bool ALock, bool AInvokeChanged = true);
    bool IsChangeNotificationLocked() const { return FChangedLockCount > 0; }
    TcxCustomInnerCheckListBox* CheckListBox() const { return FCheckListBox; }

protected:
    void Update(TCollectionItem* Item) override;

private:
    friend class TcxCustomInnerCheckListBox;
    friend class TcxCustomCheckListBox;
    void CheckCountFor(Integer ACount);

    Integer FChangedLockCount = 0;
    TcxCustomInnerCheckListBox* FCheckListBox;
};

// ==== Inner list box

struct TcxCheckListBoxMetrics {
    Integer CheckFrameWidth = 1;
    Integer ContentOffset = 0;
    Integer ImageFrameWidth = 1;
    Integer TextAreaOffset = 1;
    Integer TextOffset = 2;
    Integer TextWidthCorrection = 3;
};

using TcxClickCheckEvent =
    std::function<void(TObject* Sender, Integer AIndex, TcxCheckBoxState APrevState, TcxCheckBoxState ANewState)>;

class TcxCustomInnerCheckListBox : public TcxCustomInnerListBox {
    QV_CLASS(TcxCustomInnerCheckListBox, TcxCustomInnerListBox)
    explicit TcxCustomInnerCheckListBox(TComponent* AOwner);
    ~TcxCustomInnerCheckListBox() override;

    TcxCustomCheckListBox* Container() const;
    TcxCheckListBoxItems* CheckItems() const { return FCheckItems.get(); }
    const TcxCheckListBoxMetrics& Metrics() const { return FMetrics; }

    bool AllowGrayed() const { return FAllowGrayed; }
    void SetAllowGrayed(bool Value) { FAllowGrayed = Value; }
    bool AllowDblClickToggle() const { return FAllowDblClickToggle; }
    void SetAllowDblClickToggle(bool Value) { FAllowDblClickToggle = Value; }
    Integer CapturedCheckIndex() const { return FCapturedCheckIndex; }
    Integer HotCheckIndex() const { return FHotCheckIndex; }
    Integer PressedCheckIndex() const { return FPressedCheckIndex; }
    const TcxClickCheckEvent& OnClickCheck() const { return FOnClickCheck; }
    void SetOnClickCheck(TcxClickCheckEvent Value) { FOnClickCheck = std::move(Value); }

    // The check mark's size and the check box's size around it.
    TSize CheckMarkSize();
    TSize CheckBoxSize();
    // In the list's client coordinates; empty without checks.
    TRect GetCheckRect(const TRect& AItemRect);
    TRect GetImageRect(const TRect& AItemRect);
    // Right-to-left reading of the check list box: every horizontal rule of an item counts
    // from its right edge.
    bool IsItemLayoutMirrored();
    // R mirrored inside AItemRect when the layout is.
    TRect MirrorInItem(const TRect& R, const TRect& AItemRect);
    // The item whose check holds the point, else -1.
    Integer GetCheckAt(Integer X, Integer Y);
    // Nothing for an index outside the items, a disabled item or a binding refusing edits.
    void ToggleItemState(Integer AIndex);
    // The item height, the scroll bars and the picture after a change of what sizes items.
    void Recalculate();

    virtual Integer GetCheckAreaWidth();
    virtual TcxCheckListBoxMetrics GetMetrics();
    virtual Integer GetItemHeightForContent();
    virtual void InvalidateList();
    virtual void InvalidateItem(Integer AIndex);
    virtual void DoClickCheck(Integer AIndex, TcxCheckBoxState APrevState, TcxCheckBoxState ANewState);

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void CNDrawItem(TMessage& Message) override;
    void MeasureItem(Integer Index, Integer& Height) override;
    void Click() override;
    void DblClick() override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseLeave() override;
    void WndProc(TMessage& Message) override;
    void CMColorChanged(TMessage& Message) override;

private:
    void InvalidateCheck(Integer AIndex);
    void SetHotCheck(Integer AIndex);
    void SetPressedCheck(Integer AIndex);
    void UpdateHotAndPressed(Integer X, Integer Y, bool AButtonDown);
    void RecomputeHotFromCursor();
    bool ItemEnabled(Integer AIndex) const;

    bool FAllowGrayed = false;
    bool FAllowDblClickToggle = true;
    Integer FCapturedCheckIndex = -1;
    std::unique_ptr<TcxCheckListBoxItems> FCheckItems;
    Integer FHotCheckIndex = -1;
    TcxCheckListBoxMetrics FMetrics;
    Integer FNewPressedCheckIndex = -1;
    bool FNewPressedCheckItemFullyVisible = false;
    Integer FPressedCheckIndex = -1;
    TcxClickCheckEvent FOnClickCheck;
};

// ==== Control

enum TcxCheckListBoxImageLayout { ilBeforeChecks, ilAfterChecks };
QV_ENUM_NAMES(TcxCheckListBoxImageLayout, u"ilBeforeChecks", u"ilAfterChecks")

using TcxCheckStatesToEditValueEvent =
    std::function<void(TObject* Sender, const TcxCheckStates& ACheckStates, Variant& AEditValue)>;
using TcxEditValueToCheckStatesEvent =
    std::function<void(TObject* Sender, const Variant& AEditValue, TcxCheckStates& ACheckStates)>;

class TcxCustomCheckListBox : public TcxCustomEditContainer {
    QV_CLASS(TcxCustomCheckListBox, TcxCustomEditContainer)
    explicit TcxCustomCheckListBox(TComponent* AOwner);
    ~TcxCustomCheckListBox() override;

    void AddItem(const String& AItem);
    void Clear() { FInnerCheckListBox->CheckItems()->Clear(); }
    void Sort() { FInnerCheckListBox->CheckItems()->SortCollectionItems(); }
    void CopySelection(TcxCustomCheckListBox* ADestination);
    void DeleteSelected();
    void MoveSelection(TcxCustomCheckListBox* ADestination);
    // In the control's coordinates.
    Integer CheckAtPos(const TPoint& APos);
    Integer ItemAtPos(const TPoint& APos, bool AExisting);
    TRect ItemRect(Integer Index);
    Integer GetBestFitWidth();

    // The edit value recomputed from the states; the states from the edit value.
    void StatesToEditValue();
    void EditValueToStates();
    // Raises the 64-item error when ACount items cannot be held in AFormat (the custom form
    // when both conversion events are assigned).
    void CheckItemCount(Integer ACount, TcxCheckStatesValueFormat AFormat);

    // ---- Properties
    TcxCustomInnerCheckListBox* InnerCheckListBox() const { return FInnerCheckListBox; }
    TcxCustomDataBinding* DataBinding() const { return FDataBinding.get(); }
    Integer Count() { return FInnerCheckListBox->Items()->Count(); }
    // Only a virtual list style takes a count (EInvalidOperation otherwise).
    void SetCount(Integer Value) { FInnerCheckListBox->SetCount(Value); }
    bool IsModified() const { return FIsModified; }
    Integer ItemIndex() { return FInnerCheckListBox->ItemIndex(); }
    void SetItemIndex(Integer Value) { FInnerCheckListBox->SetItemIndex(Value); }
    Integer TopIndex() { return FInnerCheckListBox->TopIndex(); }
    void SetTopIndex(Integer Value) { FInnerCheckListBox->SetTopIndex(Value); }
    TcxCheckListBoxItems* Items() const { return FInnerCheckListBox->CheckItems(); }
    void SetItems(TcxCheckListBoxItems* Value);
    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* Value);
    TcxCheckListBoxImageLayout ImageLayout() const { return FImageLayout; }
    void SetImageLayout(TcxCheckListBoxImageLayout Value);
    bool IntegralHeight() const { return FIntegralHeight; }
    void SetIntegralHeight(bool Value);
    bool ShowChecks() const { return FShowChecks; }
    void SetShowChecks(bool Value);
    bool Sorted() const { return Items()->Sorted(); }
    void SetSorted(bool Value);
    bool AllowGrayed() const { return FInnerCheckListBox->AllowGrayed(); }
    void SetAllowGrayed(bool Value) { FInnerCheckListBox->SetAllowGrayed(Value); }
    bool AllowDblClickToggle() const { return FInnerCheckListBox->AllowDblClickToggle(); }
    void SetAllowDblClickToggle(bool Value) { FInnerCheckListBox->SetAllowDblClickToggle(Value); }
    bool AutoComplete() const { return FInnerCheckListBox->AutoComplete(); }
    void SetAutoComplete(bool Value) { FInnerCheckListBox->SetAutoComplete(Value); }
    Cardinal AutoCompleteDelay() const { return FInnerCheckListBox->AutoCompleteDelay(); }
    void SetAutoCompleteDelay(Cardinal Value) { FInnerCheckListBox->SetAutoCompleteDelay(Value); }
    Integer Columns() const { return FInnerCheckListBox->Columns(); }
    void SetColumns(Integer Value) { FInnerCheckListBox->SetColumns(Value); }
    // The items' compare event, which orders a sorted list.
    const TcxCollectionCompareEvent& OnCompare() const { return Items()->OnCompare(); }
    void SetOnCompare(TcxCollectionCompareEvent Value) { Items()->SetOnCompare(std::move(Value)); }
    Integer TabWidth() const { return FInnerCheckListBox->TabWidth(); }
    void SetTabWidth(Integer Value) { FInnerCheckListBox->SetTabWidth(Value); }
    Integer ScrollWidth() { return FInnerCheckListBox->ScrollWidth(); }
    void SetScrollWidth(Integer Value) { FInnerCheckListBox->SetScrollWidth(Value); }
    const Variant& EditValue() const { return FEditValue; }
    void SetEditValue(const Variant& Value) { WriteEditValue(Value); }
    TcxCheckStatesValueFormat EditValueFormat() const { return FEditValueFormat; }
    void SetEditValueFormat(TcxCheckStatesValueFormat Value);
    // The custom form when both conversion events are assigned, else EditValueFormat.
    TcxCheckStatesValueFormat EffectiveEditValueFormat() const;
    // Created on first read.
    TBitmap* Glyph();
    // Nil frees the glyph; anything else is copied into it.
    void SetGlyph(TBitmap* Value);
    bool HasGlyph() const { return FGlyph != nullptr; }
    Integer GlyphCount() const { return FGlyphCount; }
    void SetGlyphCount(Integer Value);
    bool ReadOnly() { return FDataBinding->ReadOnly(); }
    void SetReadOnly(bool Value) { FDataBinding->SetReadOnly(Value); }
    bool NativeCheckStyle() const { return FNativeStyle; }
    TcxEditBorderStyle CheckBorderStyle() const { return FCheckBorderStyle; }

    const TcxCheckStatesToEditValueEvent& OnCheckStatesToEditValue() const { return FOnCheckStatesToEditValue; }
    void SetOnCheckStatesToEditValue(TcxCheckStatesToEditValueEvent Value) {
        FOnCheckStatesToEditValue = std::move(Value);
    }
    const TcxEditValueToCheckStatesEvent& OnEditValueToCheckStates() const { return FOnEditValueToCheckStates; }
    void SetOnEditValueToCheckStates(TcxEditValueToCheckStatesEvent Value) {
        FOnEditValueToCheckStates = std::move(Value);
    }
    const TNotifyEvent& OnEditValueChanged() const { return FOnEditValueChanged; }
    void SetOnEditValueChanged(TNotifyEvent Value) { FOnEditValueChanged = std::move(Value); }
    const TcxClickCheckEvent& OnClickCheck() const { return FInnerCheckListBox->OnClickCheck(); }
    void SetOnClickCheck(TcxClickCheckEvent Value) { FInnerCheckListBox->SetOnClickCheck(std::move(Value)); }
    const TDrawItemEvent& OnDrawItem() const { return FOnDrawItem; }
    void SetOnDrawItem(TDrawItemEvent Value) { FOnDrawItem = std::move(Value); }
    const TMeasureItemEvent& OnMeasureItem() const { return FOnMeasureItem; }
    void SetOnMeasureItem(TMeasureItemEvent Value) { FOnMeasureItem = std::move(Value); }

    // Draws one item: ARect is the item's rectangle after the check area was cut off.
    void DrawItem(Integer AIndex, const TRect& ARect, TOwnerDrawState AState);

protected:
    void InitializeCheckListBox();
    virtual TcxCustomDataBinding* CreateDataBinding();
    virtual void DoEditValueChanged();
    virtual TcxCustomInnerCheckListBox* CreateInnerCheckListBox();
    virtual void WriteEditValue(const Variant& Value);
    virtual bool IsValidEditValue(const Variant& AValue, bool AAllowEmpty);
    virtual Integer GetHeight(Integer ARowCount);
    virtual Integer GetItemWidth(Integer AIndex);

    bool IsReadOnlyState() override { return FDataBinding->IsControlReadOnly(); }
    void KeyDown(Word& Key, TShiftState Shift) override;
    void KeyPress(Char& Key) override;
    void DoExit() override;
    void Loaded() override;
    void WndProc(TMessage& Message) override;
    void CMFontChanged(TMessage& Message) override;
    bool CanResize(Integer& NewWidth, Integer& NewHeight) override;
    void LookAndFeelChanged(TcxLookAndFeel* Sender, TcxLookAndFeelValues AChangedValues) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // The inner list's library bars are the control's own.
    bool IsScrollBarControl(TControl* AControl) override;

private:
    friend class TcxCustomInnerCheckListBox;
    friend class TcxCheckListBoxItems;
    void HandleDataChange();
    void HandleUpdateData();
    void CalculateCheckStyle();
    void ApplyIntegralHeight(Integer& AHeight);

    TcxEditBorderStyle FCheckBorderStyle = ebsFlat;
    Variant FEditValue;
    TcxCheckStatesValueFormat FEditValueFormat = cvfInteger;
    std::unique_ptr<TBitmap> FGlyph;
    Integer FGlyphCount = 6;
    TCustomImageList* FImages = nullptr;
    std::unique_ptr<TChangeLink> FImagesChangeLink;
    TcxCheckListBoxImageLayout FImageLayout = ilBeforeChecks;
    TcxCustomInnerCheckListBox* FInnerCheckListBox = nullptr;
    bool FIntegralHeight = false;
    bool FIsExitProcessing = false;
    bool FIsModified = false;
    bool FLoadedSortedValue = false;
    bool FNativeStyle = false;
    bool FShowChecks = true;
    TcxCheckStatesToEditValueEvent FOnCheckStatesToEditValue;
    TDrawItemEvent FOnDrawItem;
    TNotifyEvent FOnEditValueChanged;
    TcxEditValueToCheckStatesEvent FOnEditValueToCheckStates;
    TMeasureItemEvent FOnMeasureItem;
    std::unique_ptr<TcxCustomDataBinding> FDataBinding;
};

class TcxCheckListBox : public TcxCustomCheckListBox {
    QV_CLASS(TcxCheckListBox, TcxCustomCheckListBox)
    explicit TcxCheckListBox(TComponent* AOwner) : TcxCustomCheckListBox(AOwner) {}
};

void cxCheckListBoxInitialization();
void cxCheckListBoxFinalization();
