#pragma once
// Standard controls over the system's windows: buttons, check boxes and radio buttons over
// "Button", edits and memos over "Edit", list boxes over "ListBox"; and the group box.

#include "platform/rtl/StringList.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/Controls.h"
#include "platform/win/Button.h"

// The first item of that text and object; -1 for none. A rebuilt sorted list finds its
// selected item again so.
Integer FindItem(TStrings* Items, const String& Text, TObject* Object);

// The base of the controls over "Button": their check state and the system's colours.
class TButtonControl : public TWinControl {
    QV_CLASS(TButtonControl, TWinControl)
    explicit TButtonControl(TComponent* AOwner);

    bool Checked() { return GetChecked(); }
    void SetChecked(bool Value) { SetCheckedValue(Value); }

protected:
    virtual bool GetChecked() { return false; }
    virtual void SetCheckedValue(bool /*Value*/) {}
    void Dispatch(TMessage& Message) override;
    virtual void CNCommand(TMessage& /*Message*/) {}
    // While set, a check set from code raises no OnClick.
    bool ClicksDisabled() const { return clicksDisabled_; }
    void SetClicksDisabled(bool Value) { clicksDisabled_ = Value; }

private:
    bool clicksDisabled_ = false;
};

class TCustomButton;

// Links a button to an action: the button shows the action's caption, enabled state, hint,
// visibility and help context while they agree with its own, and a click without an OnClick
// of its own runs it.
class TButtonActionLink : public TWinControlActionLink {
    QV_CLASS(TButtonActionLink, TWinControlActionLink)
    explicit TButtonActionLink(TObject* AClient);

protected:
    TCustomButton* FClient;
};

// A push button: BS_DEFPUSHBUTTON while Enter would click it, else BS_PUSHBUTTON.
class TCustomButton : public TButtonControl {
    QV_CLASS(TCustomButton, TButtonControl)
    explicit TCustomButton(TComponent* AOwner);

    // Enter clicks the default button unless another button has the focus.
    bool Default() const { return default_; }
    void SetDefault(bool Value);
    // Escape clicks a cancel button.
    bool Cancel() const { return cancel_; }
    void SetCancel(bool Value) { cancel_ = Value; }
    // Given to the button's form when the button is clicked (ending a modal loop).
    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult Value) { modalResult_ = Value; }
    // Whether Enter clicks this button now.
    bool Active() const { return active_; }

    // The note under a command link's caption, handed to the window as BCM_SETNOTE.
    const String& CommandLinkHint() const { return commandLinkHint_; }
    void SetCommandLinkHint(const String& Value);

    void Click() override;

protected:
    TClass GetActionLinkClass() override;
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void CNCommand(TMessage& Message) override;
    void CMDialogChar(TMessage& Message) override;
    void CMDialogKey(TMessage& Message) override;
    void CMFocusChanged(TMessage& Message) override;
    // Shows whether Enter clicks it (BM_SETSTYLE).
    virtual void SetButtonStyle(bool ADefault);

private:
    bool default_ = false;
    bool cancel_ = false;
    bool active_ = false;
    TModalResult modalResult_ = mrNone;
    String commandLinkHint_;
};

class TButton : public TCustomButton {
    QV_CLASS(TButton, TCustomButton)
    explicit TButton(TComponent* AOwner) : TCustomButton(AOwner) {}
};

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };
QV_ENUM_NAMES(TCheckBoxState, u"cbUnchecked", u"cbChecked", u"cbGrayed")

// A check box: a click steps through unchecked, checked and (with AllowGrayed) grayed.
class TCustomCheckBox : public TButtonControl {
    QV_CLASS(TCustomCheckBox, TButtonControl)
    explicit TCustomCheckBox(TComponent* AOwner);

    TCheckBoxState State() const { return state_; }
    void SetState(TCheckBoxState Value);
    bool AllowGrayed() const { return allowGrayed_; }
    void SetAllowGrayed(bool Value) { allowGrayed_ = Value; }
    // taRightJustify: the caption right of the box (the usual place).
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment Value);

protected:
    bool GetChecked() override { return state_ == cbChecked; }
    void SetCheckedValue(bool Value) override { SetState(Value ? cbChecked : cbUnchecked); }
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void CNCommand(TMessage& Message) override;
    void CMDialogChar(TMessage& Message) override;
    virtual void Toggle();

private:
    TCheckBoxState state_ = cbUnchecked;
    bool allowGrayed_ = false;
    TAlignment alignment_ = taRightJustify;
};

class TCheckBox : public TCustomCheckBox {
    QV_CLASS(TCheckBox, TCustomCheckBox)
    explicit TCheckBox(TComponent* AOwner) : TCustomCheckBox(AOwner) {}
};

// A radio button: checking it clears the other radio buttons of the same parent.
class TRadioButton : public TButtonControl {
    QV_CLASS(TRadioButton, TButtonControl)
    explicit TRadioButton(TComponent* AOwner);

    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment Value);

protected:
    bool GetChecked() override { return checked_; }
    void SetCheckedValue(bool Value) override;
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void CNCommand(TMessage& Message) override;
    void CMDialogChar(TMessage& Message) override;

private:
    bool checked_ = false;
    TAlignment alignment_ = taRightJustify;
};

// A frame with a caption that holds other controls.
class TCustomGroupBox : public TCustomControl {
    QV_CLASS(TCustomGroupBox, TCustomControl)
    explicit TCustomGroupBox(TComponent* AOwner);

protected:
    void AdjustClientRect(TRect& Rect) override;
    void Paint() override;
    void CMTextChanged(TMessage& Message) override;
    void CMFontChanged(TMessage& Message) override;
};

class TGroupBox : public TCustomGroupBox {
    QV_CLASS(TGroupBox, TCustomGroupBox)
    explicit TGroupBox(TComponent* AOwner) : TCustomGroupBox(AOwner) {}
};

// ---- Edits: controls over the system's "Edit" window, which does the typing, caret,
// selection, clipboard and undo; the control keeps the settings and hears of changes.

#include "platform/rtl/StringList.h"
#include "platform/win/Edit.h"

enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
QV_ENUM_NAMES(TEditCharCase, u"ecNormal", u"ecUpperCase", u"ecLowerCase")
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
QV_ENUM_NAMES(TScrollStyle, u"ssNone", u"ssHorizontal", u"ssVertical", u"ssBoth")

class TCustomEdit : public TWinControl {
    QV_CLASS(TCustomEdit, TWinControl)
    explicit TCustomEdit(TComponent* AOwner);

    // Selecting everything when the control is entered (single-line only).
    bool AutoSelect() const { return autoSelect_; }
    void SetAutoSelect(bool Value) { autoSelect_ = Value; }
    // The height follows the font.
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool Value);
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle Value);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment Value);
    TEditCharCase CharCase() const { return charCase_; }
    void SetCharCase(TEditCharCase Value);
    bool HideSelection() const { return hideSelection_; }
    void SetHideSelection(bool Value);
    // 0: no limit of the control's own.
    Integer MaxLength() const { return maxLength_; }
    void SetMaxLength(Integer Value);
    bool NumbersOnly() const { return numbersOnly_; }
    void SetNumbersOnly(bool Value);
    bool OEMConvert() const { return oemConvert_; }
    void SetOEMConvert(bool Value);
    // #0: the text shows as typed.
    Char PasswordChar() const { return passwordChar_; }
    void SetPasswordChar(Char Value);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool Value);
    String TextHint() const { return textHint_; }
    void SetTextHint(const String& Value);

    bool Modified();
    void SetModified(bool Value);
    bool CanUndo();
    Integer SelStart();
    void SetSelStart(Integer Value);
    Integer SelLength();
    void SetSelLength(Integer Value);
    String SelText();
    // Replaces the selection (undoable, as typing over it would be).
    void SetSelText(const String& Value);

    void Clear();
    void ClearSelection();
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    void SelectAll();
    void Undo();
    void ClearUndo();

    const TNotifyEvent& OnChange() const { return onChange_; }
    void SetOnChange(TNotifyEvent Value) { onChange_ = std::move(Value); }

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void Dispatch(TMessage& Message) override;
    virtual void Change();
    void CMEnter(TMessage& Message) override;
    void CMFontChanged(TMessage& Message) override;
    void CMTextChanged(TMessage& Message) override;
    // The window's alignment style follows a mirrored alignment: it is made again.
    void CMBiDiModeChanged(TMessage& Message) override;
    virtual void CNCommand(TMessage& Message);
    virtual void WMSetFont(TMessage& Message);
    void AdjustHeight();
    bool Creating() const { return creating_; }

private:
    bool autoSelect_ = true;
    bool autoSize_ = true;
    TBorderStyle borderStyle_ = bsSingle;
    TAlignment alignment_ = taLeftJustify;
    TEditCharCase charCase_ = ecNormal;
    bool hideSelection_ = true;
    Integer maxLength_ = 0;
    bool numbersOnly_ = false;
    bool oemConvert_ = false;
    Char passwordChar_ = 0;
    bool readOnly_ = false;
    String textHint_;
    bool creating_ = false;
    bool savedModified_ = false;
    TNotifyEvent onChange_;
};

class TEdit : public TCustomEdit {
    QV_CLASS(TEdit, TCustomEdit)
    explicit TEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}
};

class TCustomMemo;

// A memo's lines, read from and written to its window: with word wrap on, the lines are the
// wrapped lines the control shows.
class TMemoStrings : public TStrings {
    QV_CLASS(TMemoStrings, TStrings)
    explicit TMemoStrings(TCustomMemo* Memo) : memo_(Memo) {}

    Integer Count() const override;
    String Get(Integer Index) const override;
    void Put(Integer Index, const String& S) override;
    void Insert(Integer Index, const String& S) override;
    void Delete(Integer Index) override;
    void Clear() override;
    String Text() const override;
    void SetText(const String& Value) override;

protected:
    void SetUpdateState(bool Updating) override;

private:
    TCustomMemo* memo_;
};

class TCustomMemo : public TCustomEdit {
    QV_CLASS(TCustomMemo, TCustomEdit)
    explicit TCustomMemo(TComponent* AOwner);
    ~TCustomMemo() override;

    TStrings* Lines() const { return lines_.get(); }
    void SetLines(TStrings* Value) { lines_->Assign(Value); }
    TScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle Value);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool Value);
    bool WantReturns() const { return wantReturns_; }
    void SetWantReturns(bool Value) { wantReturns_ = Value; }
    bool WantTabs() const { return wantTabs_; }
    void SetWantTabs(bool Value) { wantTabs_ = Value; }
    // The caret as column and line.
    TPoint CaretPos();

protected:
    void CreateParams(TCreateParams& Params) override;
    void Dispatch(TMessage& Message) override;
    void KeyPress(Char& Key) override;

private:
    std::unique_ptr<TMemoStrings> lines_;
    TScrollStyle scrollBars_ = ssNone;
    bool wordWrap_ = true;
    bool wantReturns_ = true;
    bool wantTabs_ = false;
};

class TMemo : public TCustomMemo {
    QV_CLASS(TMemo, TCustomMemo)
    explicit TMemo(TComponent* AOwner) : TCustomMemo(AOwner) {}
};

// ---- List boxes: controls over the system's "ListBox" window, which keeps the items and the
// selection; the control keeps the settings, draws owner-drawn items on its canvas and, in
// the virtual styles, asks its events for the items it does not store.

#include "platform/win/ListBox.h"

enum TOwnerDrawStateItem {
    odSelected, odGrayed, odDisabled, odChecked, odFocused, odDefault, odHotLight, odInactive, odNoAccel,
    odNoFocusRect, odReserved1, odReserved2, odComboBoxEdit
};
using TOwnerDrawState = TSet<TOwnerDrawStateItem>;

enum TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable, lbVirtual, lbVirtualOwnerDraw };
QV_ENUM_NAMES(TListBoxStyle, u"lbStandard", u"lbOwnerDrawFixed", u"lbOwnerDrawVariable", u"lbVirtual",
              u"lbVirtualOwnerDraw")

using TDrawItemEvent = std::function<void(TWinControl* Control, Integer Index, const TRect& Rect, TOwnerDrawState State)>;
using TMeasureItemEvent = std::function<void(TWinControl* Control, Integer Index, Integer& Height)>;
using TLBGetDataEvent = std::function<void(TWinControl* Control, Integer Index, String& Data)>;
using TLBGetDataObjectEvent = std::function<void(TWinControl* Control, Integer Index, TObject*& DataObject)>;
// Index: the item found for FindString, -1 when none.
using TLBFindDataEvent = std::function<void(TWinControl* Control, const String& FindString, Integer& Index)>;

class TCustomListBox;

// A list box's items, read from and written to its window (in the virtual styles, read
// through the list box's data events).
class TListBoxStrings : public TStrings {
    QV_CLASS(TListBoxStrings, TStrings)
    explicit TListBoxStrings(TCustomListBox* ListBox) : listBox_(ListBox) {}

    Integer Count() const override;
    String Get(Integer Index) const override;
    TObject* GetObject(Integer Index) const override;
    void Put(Integer Index, const String& S) override;
    void PutObject(Integer Index, TObject* AObject) override;
    void Insert(Integer Index, const String& S) override;
    Integer Add(const String& S) override;
    void Delete(Integer Index) override;
    void Clear() override;
    Integer IndexOf(const String& S) const override;
    void Exchange(Integer Index1, Integer Index2) override;
    void Move(Integer CurIndex, Integer NewIndex) override;

protected:
    void SetUpdateState(bool Updating) override;

private:
    TCustomListBox* listBox_;
};

class TCustomListBox : public TWinControl {
    QV_CLASS(TCustomListBox, TWinControl)
    explicit TCustomListBox(TComponent* AOwner);
    ~TCustomListBox() override;

    TStrings* Items() const { return items_.get(); }
    void SetItems(TStrings* Value) { items_->Assign(Value); }
    TCanvas* Canvas() const { return canvas_.get(); }

    // Typing selects the first item that begins with what was typed within
    // AutoCompleteDelay milliseconds of the previous key.
    bool AutoComplete() const { return autoComplete_; }
    void SetAutoComplete(bool Value) { autoComplete_ = Value; }
    Cardinal AutoCompleteDelay() const { return autoCompleteDelay_; }
    void SetAutoCompleteDelay(Cardinal Value) { autoCompleteDelay_ = Value; }
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle Value);
    Integer Columns() const { return columns_; }
    void SetColumns(Integer Value);
    bool ExtendedSelect() const { return extendedSelect_; }
    void SetExtendedSelect(bool Value);
    bool IntegralHeight() const { return integralHeight_; }
    void SetIntegralHeight(bool Value);
    // The owner-drawn styles' row height (a standard list's rows follow its font).
    Integer ItemHeight();
    void SetItemHeight(Integer Value);
    bool MultiSelect() const { return multiSelect_; }
    void SetMultiSelect(bool Value);
    bool Sorted() const { return sorted_; }
    void SetSorted(bool Value);
    TListBoxStyle Style() const { return style_; }
    void SetStyle(TListBoxStyle Value);
    Integer TabWidth() const { return tabWidth_; }
    void SetTabWidth(Integer Value);
    Integer ScrollWidth();
    void SetScrollWidth(Integer Value);

    // The number of items; only the virtual styles may set it (EInvalidOperation otherwise).
    Integer Count();
    void SetCount(Integer Value);
    // The selected item (the caret item of a multiple-selection list); -1 for none.
    Integer ItemIndex();
    void SetItemIndex(Integer Value);
    Integer SelCount();
    // EListError "List index out of bounds (%d)" for a bad index.
    bool Selected(Integer Index);
    void SetSelected(Integer Index, bool Value);
    Integer TopIndex();
    void SetTopIndex(Integer Value);

    void AddItem(const String& Item, TObject* AObject);
    void Clear();
    void ClearSelection();
    void DeleteSelected();
    void SelectAll();
    // The item under a client point; with Existing, -1 past the last item, otherwise the
    // count there.
    Integer ItemAtPos(TPoint Pos, bool Existing);
    TRect ItemRect(Integer Index);

    const TDrawItemEvent& OnDrawItem() const { return onDrawItem_; }
    void SetOnDrawItem(TDrawItemEvent Value) { onDrawItem_ = std::move(Value); }
    const TMeasureItemEvent& OnMeasureItem() const { return onMeasureItem_; }
    void SetOnMeasureItem(TMeasureItemEvent Value) { onMeasureItem_ = std::move(Value); }
    const TLBGetDataEvent& OnData() const { return onData_; }
    void SetOnData(TLBGetDataEvent Value) { onData_ = std::move(Value); }
    const TLBGetDataObjectEvent& OnDataObject() const { return onDataObject_; }
    void SetOnDataObject(TLBGetDataObjectEvent Value) { onDataObject_ = std::move(Value); }
    const TLBFindDataEvent& OnDataFind() const { return onDataFind_; }
    void SetOnDataFind(TLBFindDataEvent Value) { onDataFind_ = std::move(Value); }

    bool IsVirtual() const { return style_ == lbVirtual || style_ == lbVirtualOwnerDraw; }

protected:
    friend class TListBoxStrings;
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void Dispatch(TMessage& Message) override;
    void KeyPress(Char& Key) override;
    virtual void DrawItem(Integer Index, const TRect& Rect, TOwnerDrawState State);
    virtual void MeasureItem(Integer Index, Integer& Height);
    virtual String DoGetData(Integer Index);
    virtual TObject* DoGetDataObject(Integer Index);
    virtual Integer DoFindData(const String& Data);
    virtual void CNCommand(TMessage& Message);
    virtual void CNDrawItem(TMessage& Message);
    virtual void CNMeasureItem(TMessage& Message);
    LRESULT Send(UINT Msg, WPARAM WParam = 0, LPARAM LParam = 0) { return SendMessage(Handle(), Msg, WParam, LParam); }

private:
    void FindTyped(Char& Key);

    std::unique_ptr<TListBoxStrings> items_;
    std::unique_ptr<TControlCanvas> canvas_;
    // What the window held when it was destroyed, given to the next one.
    std::unique_ptr<TStringList> saved_;
    Integer savedItemIndex_ = -1;
    Integer savedTopIndex_ = 0;
    Integer savedCount_ = 0;
    bool autoComplete_ = true;
    Cardinal autoCompleteDelay_ = 500;
    String filter_;
    Cardinal lastKeyTime_ = 0;
    TBorderStyle borderStyle_ = bsSingle;
    Integer columns_ = 0;
    bool extendedSelect_ = true;
    bool integralHeight_ = false;
    Integer itemHeight_ = 16;
    bool multiSelect_ = false;
    bool sorted_ = false;
    TListBoxStyle style_ = lbStandard;
    Integer tabWidth_ = 0;
    Integer scrollWidth_ = 0;
    TDrawItemEvent onDrawItem_;
    TMeasureItemEvent onMeasureItem_;
    TLBGetDataEvent onData_;
    TLBGetDataObjectEvent onDataObject_;
    TLBFindDataEvent onDataFind_;
};

class TListBox : public TCustomListBox {
    QV_CLASS(TListBox, TCustomListBox)
    explicit TListBox(TComponent* AOwner) : TCustomListBox(AOwner) {}
};

// ---- Labels: windowless captions. A label with ShowAccelChar underlines the letter after
// '&'; Alt and that letter focus its FocusControl.

enum TTextLayout { tlTop, tlCenter, tlBottom };
QV_ENUM_NAMES(TTextLayout, u"tlTop", u"tlCenter", u"tlBottom")

class TCustomLabel : public TGraphicControl {
    QV_CLASS(TCustomLabel, TGraphicControl)
    explicit TCustomLabel(TComponent* AOwner);

    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment Value);
    // The size follows the caption (the width too unless WordWrap).
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool Value);
    TWinControl* FocusControl() const { return focusControl_; }
    void SetFocusControl(TWinControl* Value);
    TTextLayout Layout() const { return layout_; }
    void SetLayout(TTextLayout Value);
    bool ShowAccelChar() const { return showAccelChar_; }
    void SetShowAccelChar(bool Value);
    bool Transparent() const { return !controlStyle_.Contains(csOpaque); }
    void SetTransparent(bool Value);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool Value);

protected:
    void Dispatch(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void Paint() override;
    virtual void AdjustBounds();
    // DT_* flags of the caption as the settings ask.
    UINT TextFlags() const;

private:
    TAlignment alignment_ = taLeftJustify;
    bool autoSize_ = true;
    TWinControl* focusControl_ = nullptr;
    TTextLayout layout_ = tlTop;
    bool showAccelChar_ = true;
    bool wordWrap_ = false;
};

class TLabel : public TCustomLabel {
    QV_CLASS(TLabel, TCustomLabel)
    explicit TLabel(TComponent* AOwner) : TCustomLabel(AOwner) {}
};

// ---- Combo boxes: controls over the system's "ComboBox" window, which keeps the items, the
// selection and the edit's text and runs the drop-down list; the control keeps the settings,
// draws owner-drawn items on its canvas and turns the box's notifications into events.

#include "platform/win/ComboBox.h"

// The owner-draw styles have no edit, as the drop-down list style.
enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };
QV_ENUM_NAMES(TComboBoxStyle, u"csDropDown", u"csSimple", u"csDropDownList", u"csOwnerDrawFixed",
              u"csOwnerDrawVariable")

class TCustomComboBox;

// A combo box's items, read from and written to its window.
class TComboBoxStrings : public TStrings {
    QV_CLASS(TComboBoxStrings, TStrings)
    explicit TComboBoxStrings(TCustomComboBox* ComboBox) : comboBox_(ComboBox) {}

    Integer Count() const override;
    String Get(Integer Index) const override;
    TObject* GetObject(Integer Index) const override;
    void Put(Integer Index, const String& S) override;
    void PutObject(Integer Index, TObject* AObject) override;
    void Insert(Integer Index, const String& S) override;
    Integer Add(const String& S) override;
    void Delete(Integer Index) override;
    void Clear() override;
    Integer IndexOf(const String& S) const override;

protected:
    void SetUpdateState(bool Updating) override;

private:
    TCustomComboBox* comboBox_;
};

class TCustomComboBox : public TWinControl {
    QV_CLASS(TCustomComboBox, TWinControl)
    explicit TCustomComboBox(TComponent* AOwner);
    ~TCustomComboBox() override;

    TStrings* Items() const { return items_.get(); }
    void SetItems(TStrings* Value) { items_->Assign(Value); }
    TCanvas* Canvas() const { return canvas_.get(); }

    // The editable style completes typed text with the first item it begins; the list style
    // selects the first item that begins with what was typed within AutoCompleteDelay ms.
    bool AutoComplete() const { return autoComplete_; }
    void SetAutoComplete(bool Value) { autoComplete_ = Value; }
    Cardinal AutoCompleteDelay() const { return autoCompleteDelay_; }
    void SetAutoCompleteDelay(Cardinal Value) { autoCompleteDelay_ = Value; }
    // Typing opens the list.
    bool AutoDropDown() const { return autoDropDown_; }
    void SetAutoDropDown(bool Value) { autoDropDown_ = Value; }
    // Completed text that names an item closes the list.
    bool AutoCloseUp() const { return autoCloseUp_; }
    void SetAutoCloseUp(bool Value) { autoCloseUp_ = Value; }
    TEditCharCase CharCase() const { return charCase_; }
    void SetCharCase(TEditCharCase Value);
    // Rows the open list shows at most.
    Integer DropDownCount() const { return dropDownCount_; }
    void SetDropDownCount(Integer Value);
    bool DroppedDown();
    void SetDroppedDown(bool Value);
    // The owner-drawn styles' row height (the others follow the font).
    Integer ItemHeight();
    void SetItemHeight(Integer Value);
    // The selected item; -1 for none. Setting it shows the item's text and raises no event.
    Integer ItemIndex();
    void SetItemIndex(Integer Value);
    // 0: no limit.
    Integer MaxLength() const { return maxLength_; }
    void SetMaxLength(Integer Value);
    bool Sorted() const { return sorted_; }
    void SetSorted(bool Value);
    TComboBoxStyle Style() const { return style_; }
    void SetStyle(TComboBoxStyle Value);
    Integer SelStart();
    void SetSelStart(Integer Value);
    Integer SelLength();
    void SetSelLength(Integer Value);
    String SelText();
    void SetSelText(const String& Value);
    // The edit child of the editable styles (null otherwise or without a window).
    HWND EditHandle();
    bool HasEdit() const { return style_ == csDropDown || style_ == csSimple; }

    void AddItem(const String& Item, TObject* AObject);
    void Clear();
    void ClearSelection();
    void DeleteSelected();
    void SelectAll();
    bool Focused() override;

    const TNotifyEvent& OnChange() const { return onChange_; }
    void SetOnChange(TNotifyEvent Value) { onChange_ = std::move(Value); }
    const TNotifyEvent& OnSelect() const { return onSelect_; }
    void SetOnSelect(TNotifyEvent Value) { onSelect_ = std::move(Value); }
    const TNotifyEvent& OnDropDown() const { return onDropDown_; }
    void SetOnDropDown(TNotifyEvent Value) { onDropDown_ = std::move(Value); }
    const TNotifyEvent& OnCloseUp() const { return onCloseUp_; }
    void SetOnCloseUp(TNotifyEvent Value) { onCloseUp_ = std::move(Value); }
    const TDrawItemEvent& OnDrawItem() const { return onDrawItem_; }
    void SetOnDrawItem(TDrawItemEvent Value) { onDrawItem_ = std::move(Value); }
    const TMeasureItemEvent& OnMeasureItem() const { return onMeasureItem_; }
    void SetOnMeasureItem(TMeasureItemEvent Value) { onMeasureItem_ = std::move(Value); }

protected:
    friend class TComboBoxStrings;
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void Dispatch(TMessage& Message) override;
    void KeyPress(Char& Key) override;
    virtual void Change();
    // The user chose an item: OnSelect, or OnChange without one.
    virtual void Select();
    virtual void DropDown();
    virtual void CloseUp();
    virtual void DrawItem(Integer Index, const TRect& Rect, TOwnerDrawState State);
    virtual void MeasureItem(Integer Index, Integer& Height);
    virtual void CNCommand(TMessage& Message);
    virtual void CNDrawItem(TMessage& Message);
    virtual void CNMeasureItem(TMessage& Message);
    // Keys typed in the edit child reach the control's key events first.
    virtual LRESULT EditWndProc(UINT Msg, WPARAM WParam, LPARAM LParam);
    LRESULT Send(UINT Msg, WPARAM WParam = 0, LPARAM LParam = 0) { return SendMessage(Handle(), Msg, WParam, LParam); }

private:
    static LRESULT EditHook(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void CompleteText(Char& Key);
    void SelectTyped(Char& Key);

    std::unique_ptr<TComboBoxStrings> items_;
    std::unique_ptr<TControlCanvas> canvas_;
    std::unique_ptr<TStringList> saved_;  // what the window held when it was destroyed
    Integer savedItemIndex_ = -1;
    HWND edit_ = nullptr;
    WNDPROC editProc_ = nullptr;
    bool autoComplete_ = true;
    Cardinal autoCompleteDelay_ = 500;
    bool autoDropDown_ = false;
    bool autoCloseUp_ = false;
    String filter_;
    Cardinal lastKeyTime_ = 0;
    TEditCharCase charCase_ = ecNormal;
    Integer dropDownCount_ = 8;
    Integer itemHeight_ = 16;
    Integer maxLength_ = 0;
    bool sorted_ = false;
    TComboBoxStyle style_ = csDropDown;
    TNotifyEvent onChange_;
    TNotifyEvent onSelect_;
    TNotifyEvent onDropDown_;
    TNotifyEvent onCloseUp_;
    TDrawItemEvent onDrawItem_;
    TMeasureItemEvent onMeasureItem_;
};

class TComboBox : public TCustomComboBox {
    QV_CLASS(TComboBox, TCustomComboBox)
    explicit TComboBox(TComponent* AOwner) : TCustomComboBox(AOwner) {}
};
