#pragma once
// The data grid's cell editor: the base grid's in-place editor with what a bound column
// adds around it. Edit buttons at its edge (the main one follows the column's edit style,
// the column's extra buttons beside it), a drop-down of each style (pick list, lookup data
// list, month calendar, calculator), the recently used texts, completion of typed and
// pasted text against pick lists and lookup lists, the column's image and the mark of an
// empty required field.
//
// The editor never writes a field itself: it keeps the grid's edit text and, for lookup
// columns, the grid's key value up to date; the grid writes them when it posts. Only the
// calendar and the up-down buttons write through the column's value operations.

#include "grid/DBGridEhLookup.h"

class TPopupMonthCalendarEh;

class TDBGridInplaceEdit : public TInplaceEdit, public IDropDownCloseUpEh {
    QV_CLASS(TDBGridInplaceEdit, TInplaceEdit)
    explicit TDBGridInplaceEdit(TComponent* AOwner);
    ~TDBGridInplaceEdit() override;

    // Opens the drop-down of the current edit style, when it has one and none is shown.
    virtual void DropDown();
    void CloseUp(bool Accept) override;

    // The grid's column at SelectedIndex, or none.
    TColumnEh* Column();
    TCustomDBGridEh* DBGrid() const;
    TEditStyle EditStyle() const { return FEditStyle; }
    // The drop-down of the current style, or none.
    TWinControl* ActiveList() const { return FActiveList; }
    bool ListVisible() const { return FListVisible; }
    bool DroppedDown() const { return FDroppedDown; }
    TPopupListboxEh* PickList() const { return FPickList; }
    // The calendar drop-down, made on first use.
    TWinControl* PopupMonthCalendar() const;
    TWinControl* PopupCalculator() const { return FPopupCalculator; }
    TPopupDataGridEh* DataList() const { return FDataList; }
    TMRUListboxEh* MRUListControl() const { return FMRUListControl; }
    // The current column's recently used texts; the drop-down shows while MRUShown.
    TMRUListEh* MRUList();
    bool MRUShown() const { return FMRUShown; }
    // Entry 0 is the main button, then the column's extra buttons in order.
    const TEditButtonControlList& EditButtonControlList() const { return FEditButtonControlList; }
    Integer ButtonsWidth() const { return FButtonsWidth; }
    Integer ButtonHeight() const { return FButtonHeight; }
    Integer ImageIndex() const { return FImageIndex; }
    bool WordWrap() const { return FWordWrap; }
    // While set, closing the list only releases the main button (the grid re-places the
    // editor meanwhile).
    bool LockCloseList() const { return FLockCloseList; }
    void SetLockCloseList(bool Value) { FLockCloseList = Value; }
    // The text area: the client without the buttons, the image and the tree area.
    virtual TRect CalcTextRect();
    // The recently used texts that begin with the editor's text, under the text area.
    void ShowMRUList();
    void CloseMRUList(bool Accept);

protected:
    // A cell shown: style, buttons, font, colour, text, mask and limits.
    void LoadCellContents() override;
    // After every move or resize: the buttons and the text area.
    void AdjustTextRect() override;
    virtual void UpdateImageIndex();
    virtual TEditButtonControlEh* CreateEditButtonControl();
    // The recently-used texts' drop-down, made on its first showing; the editor sets it up.
    virtual TMRUListboxEh* CreateMRUListControl();
    virtual TWinControl* CreatePopupCalculator();
    virtual void EditButtonDown(bool BottomButton);
    // Completion of one typed character; an empty Text drops it.
    virtual void ProcessTypedText(String& Text);
    virtual void EditButtonClick(TObject* Sender);
    virtual void EditButtonMouseDown(TObject* Sender, bool TopButton, bool& AutoRepeat, bool& Handled);
    virtual void EditButtonMouseMove(TObject* Sender, TShiftState Shift, Integer X, Integer Y);
    virtual void EditButtonMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
    virtual void FilterMRUItem(const String& Item, bool& Accept);
    virtual void MRUListResized();
    virtual void DrawRequiredMark(HDC DC);
    virtual void UserTextChanged();

    void CreateParams(TCreateParams& Params) override;
    void WndProc(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;
    // Presses beside the text area (over the buttons' edge, the image or the tree) are not
    // the text's: they neither move the caret nor select.
    void DefaultHandler(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void PaintWindow(HDC DC) override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    void KeyUp(Word& Key, TShiftState Shift) override;
    void KeyPress(Char& Key) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void Change() override;

private:
    void SetEditStyle(TEditStyle Value);
    // The editor stands in the first visible column of a grid drawn as a tree.
    bool InTreeColumn();
    void PaintTreeArea(HDC DC);
    // The text cursor over the text area, the arrow elsewhere; false for another window's.
    bool SetOwnCursor(const TMessage& Message);
    void UpdateEditButtons();
    void RefreshEditButtonsState();
    // The keys of an open drop-down; true when the message was taken.
    bool DoDropDownKeys(TMessage& Message);
    bool MRUListTakes(TMessage& Message);
    void DropDownPickList();
    void DropDownDataList();
    void CloseUpAccepted(const Variant& Value);
    void EnsurePickList();
    void EnsureMonthCalendar();
    TMRUListboxEh* EnsureMRUListControl();
    bool DeleteKeyDown(TShiftState Shift);
    bool BackspaceKeyDown();
    bool SpecRowShortCut(Word Key, TShiftState Shift);
    bool ExtraButtonShortCut(Word Key, TShiftState Shift);
    void PasteFromClipboardEh();
    // The text without the selection, with the caret where it began.
    void SetTextWithoutSelection(Integer Extra);
    // The grid's key value and text after a change outside the lists (lookup and key lists).
    void SyncEditKeyValue();
    void SelectInShownList();
    // Locates Text in the lookup list's result field; true with the list record current.
    bool LocateInLookupList(const String& Text, bool Partial);
    void SetEditorText(const String& Text, Integer SelStart, Integer SelLength);
    // Text put there by the editor, not typed: the recently used texts do not follow it.
    void SetTextQuiet(const String& Text);
    bool CaretOnLine(bool First);
    bool CalculatorStyle() const;
    bool ListOrChildHas(HWND Wnd) const;
    std::pair<Integer, Integer> GetSel();

    std::unique_ptr<TControlCanvas> FCanvas;
    TWinControl* FActiveList = nullptr;
    Integer FButtonHeight = 0;
    Integer FButtonsWidth = 0;
    String FCharKeyStr;
    TPopupDataGridEh* FDataList = nullptr;
    bool FDroppedDown = false;
    TEditButtonControlList FEditButtonControlList;
    TEditStyle FEditStyle = esSimple;
    bool FListColumnMothed = false;
    bool FListVisible = false;
    bool FLockCloseList = false;
    TDataSource* FLookupSource = nullptr;  // owned as a child component
    // Kept here: a column whose list was shown may be gone by the time it closes.
    bool FMRUShown = false;
    TMRUListboxEh* FMRUListControl = nullptr;
    bool FNoClickCloseUp = false;
    TPopupListboxEh* FPickList = nullptr;
    TWinControl* FPopupCalculator = nullptr;
    TPopupMonthCalendarEh* FPopupMonthCalendar = nullptr;
    bool FReadOnlyStored = false;
    bool FUserTextChanged = false;
    bool FWordWrap = false;
    Integer FImageIndex = -1;
    // Text set by the editor itself: no user change for the recently used texts.
    bool FLoading = false;
    bool FCaretHidden = false;
    // The grid's edit text and key when the list opened: a list closed without accepting
    // gives them back, whatever the text showed meanwhile.
    String FTextBeforeList;
    Variant FKeyBeforeList = Null();
};
