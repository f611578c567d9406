#pragma once
// Standard controls: the push button, with the default and cancel roles a dialog gives it
// and the modal result it hands to its form.

#include "platform/ui/Controls.h"

class TButtonControl : public TCustomControl {
    QV_CLASS(TButtonControl, TCustomControl)
    explicit TButtonControl(TComponent* AOwner);
};

class TButton : public TButtonControl {
    QV_CLASS(TButton, TButtonControl)
    explicit TButton(TComponent* AOwner);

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

    void Click() override;

protected:
    void Dispatch(TMessage& Message) override;
    void Paint() override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    void KeyUp(Word& Key, TShiftState Shift) override;
    virtual void CMDialogKey(TMessage& Message) override;
    void CMFocusChanged(TMessage& Message) override;
    void WMLButtonDown(TMessage& Message) override;

private:
    bool default_ = false;
    bool cancel_ = false;
    bool active_ = false;
    bool spaceDown_ = false;
    TModalResult modalResult_ = mrNone;
};

// ---- Edits: controls over the system's "Edit" window, which does the typing, caret,
// selection, clipboard and undo; the control keeps the settings and hears of changes.

#include "platform/rtl/StringList.h"
#include "platform/win/Edit.h"

enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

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
