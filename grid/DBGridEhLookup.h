#pragma once
// Lookup grids: a data grid used as a list from which one key value is chosen, and its drop-down
// form.

#include "grid/DBGridEh.h"

#include <functional>
#include <memory>

class TDBLookupGridEh;

// The special row's text, colour and font in one column; the special row's own until assigned.
class TGridColumnSpecCellEh : public TPersistent {
    QV_CLASS(TGridColumnSpecCellEh, TPersistent)
    explicit TGridColumnSpecCellEh(TColumnEh* Owner);
    ~TGridColumnSpecCellEh() override;
    void Assign(TPersistent* Source) override;
    TPersistent* GetOwner() override { return FOwner; }
    TColor Color();
    void SetColor(TColor Value);
    TFont* Font();
    void SetFont(TFont* Value) { FFont->Assign(Value); }
    String Text();
    void SetText(const String& Value);
    bool ColorAssigned() const { return FColorAssigned; }
    bool FontAssigned() const { return FFontAssigned; }
    bool TextAssigned() const { return FTextAssigned; }

private:
    // The special row of the lookup grid that holds the column, or null.
    TSpecRowEh* GridSpecRow();
    void Changed();
    TColumnEh* FOwner;
    std::unique_ptr<TFont> FFont;
    TColor FColor = clWindow;
    String FText;
    bool FColorAssigned = false, FFontAssigned = false, FTextAssigned = false;
    bool FFontSilent = false;
};

class TDBLookupGridColumnEh : public TColumnEh {
    QV_CLASS(TDBLookupGridColumnEh, TColumnEh)
    explicit TDBLookupGridColumnEh(TCollection* Collection);
    ~TDBLookupGridColumnEh() override;
    void Assign(TPersistent* Source) override;
    TGridColumnSpecCellEh* SpecCell() const { return FSpecCell.get(); }
    void SetSpecCell(TGridColumnSpecCellEh* Value) { FSpecCell->Assign(Value); }
    bool IsDefaultColumn() const override { return !FWidthSetting && TColumnEh::IsDefaultColumn(); }

protected:
    // A default column's width set by the user is kept as its own while it is set.
    void WriteWidth(Integer Value) override;
    void SetIndex(Integer Value) override;

private:
    std::unique_ptr<TGridColumnSpecCellEh> FSpecCell;
    bool FWidthSetting = false;
};

class TDBLookupGridColumnDefValuesEh : public TColumnDefValuesEh {
    QV_CLASS(TDBLookupGridColumnDefValuesEh, TColumnDefValuesEh)
    using TColumnDefValuesEh::TColumnDefValuesEh;
};

// The lookup grid's link to the dataset whose field receives the chosen key.
class TLookupGridDataLinkEh : public TDataLink {
    QV_CLASS(TLookupGridDataLinkEh, TDataLink)
    explicit TLookupGridDataLinkEh(TDBLookupGridEh* Grid) : FDBLookupGrid(Grid) {}

protected:
    void ActiveChanged() override;
    void LayoutChanged() override;
    void RecordChanged(TField* Field) override;
    void FocusControl(TFieldRef Field) override;

private:
    TDBLookupGridEh* FDBLookupGrid;
};

class TDBLookupGridEh : public TCustomDBGridEh {
    QV_CLASS(TDBLookupGridEh, TCustomDBGridEh)
    explicit TDBLookupGridEh(TComponent* AOwner);
    ~TDBLookupGridEh() override;

    // The field (";"-separated names) of DataSource's dataset that receives the key.
    const String& DataField() const { return FDataFieldName; }
    void SetDataField(const String& Value);
    TDataSource* DataSource() const { return FDataLink->DataSource(); }
    void SetDataSource(TDataSource* Value);
    TField* Field() const { return FDataFields.empty() ? nullptr : FDataFields.front(); }
    // Empty in lookup mode, where the lookup field names the keys.
    String KeyField() const { return FLookupMode ? String() : FKeyFieldName; }
    void SetKeyField(const String& Value);
    const Variant& KeyValue() const { return FKeyValue; }
    void SetKeyValue(const Variant& Value);
    bool ListActive() const { return FListActive; }
    const String& ListField() const { return FListFieldName; }
    void SetListField(const String& Value);
    Integer ListFieldIndex() const { return FListFieldIndex; }
    void SetListFieldIndex(Integer Value) { FListFieldIndex = Value; }
    const std::vector<TField*>& ListFields() const { return FListFields; }
    TGridDataLinkEh* ListLink() const { return TCustomDBGridEh::DataLink(); }
    // None in lookup mode, where the grid lists the lookup field's dataset.
    TDataSource* ListSource() const { return FLookupMode ? nullptr : TCustomDBGridEh::DataSource(); }
    void SetListSource(TDataSource* Value);
    using TCustomDBGridEh::SetOptions;
    TDBLookupGridEhOptions Options() const { return FOptions; }
    void SetOptions(TDBLookupGridEhOptions Value);
    // The link's read-only flag: the key cannot be changed through the grid.
    bool ReadOnly() const { return FDataLink->ReadOnly(); }
    void SetReadOnly(bool Value) { FDataLink->SetReadOnly(Value); }
    // The data rows shown, 1 .. 100; the window's height follows.
    Integer RowCount() const { return FRowCount; }
    void SetRowCount(Integer Value);
    const String& SearchText() const { return FSearchText; }
    void SetSearchText(const String& Value) { FSearchText = Value; }
    const String& SelectedItem() const { return FSelectedItem; }
    bool ShowTitles() const { return TCustomDBGridEh::Options().Contains(dgTitles); }
    void SetShowTitles(bool Value);
    TSpecRowEh* SpecRow() const { return FSpecRow.get(); }
    void SetSpecRow(TSpecRowEh* Value) { FSpecRow->Assign(Value); }
    bool UseMultiTitle() const { return TCustomDBGridEh::UseMultiTitle(); }
    void SetUseMultiTitle(bool Value);
    bool AutoFitColWidths() const { return FLGAutoFitColWidths; }
    void SetAutoFitColWidths(bool Value);
    bool LookupMode() const { return FLookupMode; }
    // The link to DataSource; a control grid fixes its data source.
    TLookupGridDataLinkEh* FieldDataLink() const { return FDataLink.get(); }
    // The sum of the visible columns' widths (their initial widths while auto-fitting),
    // a line for each with dgColLines.
    Integer GetColumnsWidthToFit();
    // The key value of the list's current record, Null without a list.
    Variant ListKeyValue();

    virtual bool CanModifyKey();
    virtual bool KeyFieldsMatch(const Variant& /*Value*/) { return true; }
    virtual Integer BorderHeight();
    virtual Integer SpecRowHeight();
    virtual Integer DataRowHeight() { return SpecRowHeight(); }
    virtual void KeyValueChanged();
    virtual void ListPositionChanged();
    // Type-ahead through the list field for editors that forward typed characters.
    virtual void ProcessSearchKey(Char Key);
    virtual void SelectKeyValue(const Variant& Value);
    virtual void SpecRowChanged();
    virtual void AdjustColumnsAndHeight();
    virtual void UpdateDataFields();
    virtual void UpdateListFields();
    virtual bool LocateKey();
    // The data link's record changed: the master fields' value becomes the key.
    void DataChanged(TField* Field);

    void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;
    void LinkActive(bool Value) override;
    void LayoutChanged() override;
    void AutoFitIfNeeded() override;
    void RecordChanged(Integer Distance) override;
    void UpdateVertScrollBar() override;
    void TimerScroll() override;
    bool ShouldDrawRowFocusRect() override { return FKeyRowVisible; }
    bool HighlightDataCellColor(Integer DataCol, Integer DataRow, const String& Value, TGridDrawState AState,
                                TColor& AColor, TFont* AFont) override;
    void GetDataSetFieldList(std::vector<TField*>& List) override;
    std::unique_ptr<TDBGridColumnsEh> CreateColumns() override;
    std::unique_ptr<TColumnDefValuesEh> CreateColumnDefValues() override;
    Integer GetFilterRowCount() override { return FSpecRow && FSpecRow->Visible() ? 1 : 0; }
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // A default column moved with the mouse: the special row's texts, ListFieldIndex and
    // ListField follow it.
    void LookupColumnMoved(Integer FromIndex, Integer ToIndex);

protected:
    void UpdateActive() override;
    void CreateWnd() override;
    void ColWidthsChanged() override;
    void DrawTitleCell(Integer ACol, Integer ARow, Integer AreaCol, Integer AreaRow, const TRect& ARect,
                       TGridDrawState AState, const TCellAreaEh& CellType) override;
    // The special row's cell, in the place of a filter cell.
    void DrawSTFilterCell(Integer ACol, Integer ARow, const TRect& ARect, TGridDrawState AState) override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
    bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;
    void Dispatch(TMessage& Message) override;
    // Whether Y lies in the special row, and the rows above the first data row.
    bool InSpecRow(Integer Y);
    void SelectRowAt(Integer X, Integer Y);
    void SelectCurrent();
    void SelectSpecRow();
    bool Tracking() const { return FTracking; }
    void StopTracking();
    bool FPopup = false;

private:
    void CheckNotCircular();
    void CheckNotLookup();
    void SetLookupMode(bool Value);
    void ResolveListFields();
    TField* ChooseListField();
    void ListVertScroll(WORD Code, Integer Pos);
    // Moves the list by Distance records and takes the record reached.
    void MoveListAndTake(Integer Distance);
    // The buffered row that holds KeyValue, -1 none.
    Integer KeyBufferRow();
    bool ListAtBeginning();
    Integer TitleAreaHeight();

    String FDataFieldName;
    std::vector<TField*> FDataFields;
    std::unique_ptr<TLookupGridDataLinkEh> FDataLink;
    bool FHasFocus = false;
    String FKeyFieldName;
    std::vector<TField*> FKeyFields;
    bool FKeyRowVisible = false;
    bool FKeySelected = false;
    Variant FKeyValue = Null();
    bool FListActive = false;
    TField* FListField = nullptr;
    Integer FListFieldIndex = 0;
    String FListFieldName;
    std::vector<TField*> FListFields;
    bool FLockPosition = false;
    bool FLookupMode = false;
    TDataSource* FLookupSource = nullptr;  // owned as a child component
    String FMasterFieldNames;
    std::vector<TField*> FMasterFields;
    Integer FMousePos = 0;
    Integer FRecordCount = 0;
    Integer FRecordIndex = 0;
    Integer FRowCount = 0;
    String FSearchText;
    String FSelectedItem;
    std::unique_ptr<TSpecRowEh> FSpecRow;
    TDBLookupGridEhOptions FOptions{dlgColLinesEh};
    Integer FSpecRowHeight = 0;
    bool FLGAutoFitColWidths = false;
    bool FInternalWidthSetting = false, FInternalHeightSetting = false;
    bool FTracking = false;
    bool FAdjusting = false;
    SCROLLINFO FLastVertInfo{};
    bool FVertInfoSet = false;
};

// The lookup grid as a drop-down window: it never takes the focus, follows the mouse
// without a button pressed, and reports a click that chooses a row or misses the window.
class TPopupDataGridEh : public TDBLookupGridEh {
    QV_CLASS(TPopupDataGridEh, TDBLookupGridEh)
    explicit TPopupDataGridEh(TComponent* AOwner);
    ~TPopupDataGridEh() override;

    bool CanFocus() override { return false; }
    const TCloseUpEventEh& OnMouseCloseUp() const { return FOnMouseCloseUp; }
    void SetOnMouseCloseUp(TCloseUpEventEh Value) { FOnMouseCloseUp = std::move(Value); }
    const TNotifyEvent& OnUserKeyValueChange() const { return FOnUserKeyValueChange; }
    void SetOnUserKeyValueChange(TNotifyEvent Value) { FOnUserKeyValueChange = std::move(Value); }
    TSizeGripEh* SizeGrip() const { return FSizeGrip; }
    bool SizeGripResized() const { return FSizeGripResized; }
    void SetSizeGripResized(bool Value) { FSizeGripResized = Value; }
    void KeyValueChanged() override;
    void PaintFlatBorder() override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void Dispatch(TMessage& Message) override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

private:
    TCloseUpEventEh FOnMouseCloseUp;
    TNotifyEvent FOnUserKeyValueChange;
    TSizeGripEh* FSizeGrip = nullptr;  // owned as a child component
    bool FSizeGripResized = false;
    bool FUserKeyValueChanged = false;
    bool FKeySelection = false;
};
