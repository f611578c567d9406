/*
 * Binds an edit, a combo box and a check box to dataset fields. Each control owns a
 * TFieldDataLinkEh, which keeps the source, the field names and the edit state and reports changes
 * through single-handler events; the control keeps its own look and value state beside it. The
 * combo box derives from the edit and works by overriding its protected hooks, while the check box
 * is a button control that shares just the link. A grid can host the edit in a cell: it drives the
 * editor through IInplaceEditorEh, and the editor asks back through IInplaceEditHolderEh. Settings
 * objects are owned by their control, and their property setters copy into them rather than taking
 * over the object passed in.
 */
#pragma once
// The grid library's data-aware controls: the field data link they share, the edit with its
// buttons, image, recently-used list and in-place mode, the combo box with its items and key
// values, and the three-state check box. Without a data source and a field name each control
// keeps a value of its own.

#include "grid/DataSetRoutinesEh.h"
#include "grid/DropDownListEh.h"
#include "grid/EditButtonsEh.h"

#include "platform/ui/ImgList.h"
#include "platform/ui/Mask.h"
#include "platform/ui/StdCtrls.h"

#include <memory>
#include <vector>

// Sent to the edit when its image settings change: the window is made again.
constexpr UINT WM_RECREATEEDIT = WM_USER + 101;

// ---- The field data link

class TFieldDataLinkEh : public TDataLink {
    // A default-built link is data-independent, has no fields, is neither editing nor modified and
    // holds Null as its own value. The flags are the link's own record of its state, so a change
    // to how one is set also changes what the controls read from it.
    QV_CLASS(TFieldDataLinkEh, TDataLink)
    TFieldDataLinkEh() = default;

    // Starts editing; answers whether the link edits afterwards.
    bool Edit();
    // Marks the value as changed by the control.
    void Modified() { FModified = true; }
    bool IsModified() const { return FModified; }
    // Changes the flag alone: it starts no editing and writes nothing to the field. Modified() can
    // just set it, so this is the call that can also take the mark away again.
    void SetModified(bool Value) { FModified = Value; }
    void SetText(const String& Text);
    void SetValue(const Variant& Value);
    // Reloads the field's value into the control.
    void Reset();
    // Runs Post; when it fails the control shows the field's value again and the error goes on.
    void PostOrReset(const std::function<void()>& Post);
    // Overridable, unlike DataIndepended(), which answers from the stored flag without calling
    // this method. A descendant that decides the mode differently therefore has to see that the
    // flag is brought up to date as well.
    virtual bool IsDataIndepended();

    // The data link's own, followed by the re-evaluation of data-independent mode.
    void SetDataSource(TDataSource* Value);
    bool Active();
    bool CanModify();
    TComponent* Control() const { return FControl; }
    void SetControl(TComponent* Value) { FControl = Value; }
    bool DataIndepended() const { return FDataIndepended; }
    bool DataSetActive();
    // Answers from the link's own flag and does not ask the dataset.
    bool Editing() const { return FEditing; }
    // The first linked field, or null while none is linked, so callers have to check. With several
    // fields linked the others are reached by index through Fields().
    TField* Field() const { return FFields.empty() ? nullptr : FFields[0]; }
    // Index counts from 0 to FieldsCount() - 1. The cast turns -1 into the largest std::size_t, so
    // a negative index reaches at() as a position past the end and not as one before the start.
    // With no fields linked no index is valid, whereas Field() then answers null.
    TField* Fields(Integer Index) const { return FFields.at(static_cast<std::size_t>(Index)); }
    Integer FieldsCount() const { return static_cast<Integer>(FFields.size()); }
    const String& FieldName() const { return FFieldName; }
    void SetFieldName(const String& Value);
    bool MultiFields() const { return FMultiFields; }
    void SetMultiFields(bool Value);
    const TNotifyEvent& OnActiveChange() const { return FOnActiveChange; }
    // Each event holds one handler, taken by value and moved into place. A new handler displaces
    // the former one, so code that sets an event on the link of a control takes the place of
    // whatever handler was there. The other event setters of the link work the same way.
    void SetOnActiveChange(TNotifyEvent Value) { FOnActiveChange = std::move(Value); }
    const TNotifyEvent& OnDataChange() const { return FOnDataChange; }
    void SetOnDataChange(TNotifyEvent Value) { FOnDataChange = std::move(Value); }
    const TNotifyEvent& OnEditingChange() const { return FOnEditingChange; }
    void SetOnEditingChange(TNotifyEvent Value) { FOnEditingChange = std::move(Value); }
    const TNotifyEvent& OnUpdateData() const { return FOnUpdateData; }
    void SetOnUpdateData(TNotifyEvent Value) { FOnUpdateData = std::move(Value); }

    // The value a control works with while no field stands behind it. It starts as Null, the
    // database's "no value". Being a plain member, it can be assigned without raising an event or
    // touching FModified; code that assigns it directly has to tell the control itself.
    Variant DataIndependentValue = Null();

protected:
    virtual void UpdateField();
    void ActiveChanged() override;
    void EditingChanged() override;
    void FocusControl(TFieldRef Field) override;
    void LayoutChanged() override;
    void RecordChanged(TField* Field) override;
    void UpdateData() override;
    void DataEvent(TDataEvent Event, NativeInt Info) override;

private:
    void SetEditing(bool Value);
    void UpdateDataIndepended();
    bool IsLinkField(TField* Field) const;

    // An empty list is the "nothing linked" state that Field() turns into null. Field() and
    // Fields() hand the stored pointers out as they are, so a caller should fetch them anew rather
    // than keep them once the link may have changed its fields.
    TFieldsArrEh FFields;
    String FFieldName;
    // A plain pointer back. The controls below hold their link in a unique_ptr, so ownership runs
    // from control to link, and the link must not free what it points to here.
    TComponent* FControl = nullptr;
    TNotifyEvent FOnDataChange, FOnEditingChange, FOnUpdateData, FOnActiveChange;
    bool FMultiFields = false;
    // Starts true because a new link has neither a data source nor a field name. Whatever changes
    // one of these has to re-evaluate the flag, or DataIndepended() goes on answering for the
    // former setting.
    bool FDataIndepended = true;
    bool FEditing = false;
    bool FModified = false;
};

// ---- Contracts between a grid and the editors it hosts

class IInplaceEditHolderEh : public virtual IInterface {
    // The holder's side of in-place editing. The calls name the editor they come from, so one
    // holder can serve several editors and tell them apart.
    QV_INTERFACE(IInplaceEditHolderEh, "{4BE708F1-4EA2-4AC7-BA64-89D7D2B83E09}")
public:
    virtual bool CanEditorModify(TWinControl* Editor) = 0;
    // The holder's last mouse press: screen position and message time.
    virtual void GetEditorMouseDownInfo(TPoint& Pos, Cardinal& Time) = 0;
    // A non-zero Message.Result ends the editor's handling of the message.
    virtual void HandleEditorMessage(TWinControl* Editor, TMessage& Message) = 0;
    // Key comes by reference, so the holder sees it and may replace it or set it to 0, the usual
    // way for a key handler to swallow a key. EditorKeyPress and EditorKeyUp pass theirs in the
    // same way.
    virtual void EditorKeyDown(TWinControl* Editor, Word& Key, TShiftState Shift) = 0;
    virtual void EditorKeyPress(TWinControl* Editor, Char& Key) = 0;
    virtual void EditorKeyUp(TWinControl* Editor, Word& Key, TShiftState Shift) = 0;
};

class IInplaceEditorEh : public virtual IInterface {
    // The editor's side of in-place editing: a holder can dress and attach an editor through these
    // calls without knowing its class. An editor of another kind becomes usable to such a holder
    // by implementing them.
    QV_INTERFACE(IInplaceEditorEh, "{81F0C558-B001-4477-BAA6-2DC373FCDF88}")
public:
    virtual TFont* GetEditorFont() = 0;
    // The holder comes as a window control, but it must also implement IInplaceEditHolderEh. The
    // edit keeps both views of it, the control and the interface.
    virtual void SetInplaceEditHolder(TWinControl* Holder) = 0;
    virtual void SetEditorBorderStyle(TBorderStyle Value) = 0;
    virtual void SetEditorFont(TFont* Value) = 0;
    virtual void SetEditorColor(TColor Value) = 0;
    virtual void SetEditorOnKeyPress(TKeyPressEvent Value) = 0;
    virtual void SetEditorOnExit(TNotifyEvent Value) = 0;
};

// ---- Settings objects of the edit and the combo box

class TCustomDBEditEh;

// The image at the edit's left.
class TEditImageEh : public TPersistent {
    // Belongs to the edit, which holds it in a unique_ptr; FEditControl is the plain pointer back.
    // Unlike those of TDropDownBoxEh, its setters are not bare assignments, since a changed image
    // affects the edit's window.
    QV_CLASS(TEditImageEh, TPersistent)
    explicit TEditImageEh(TCustomDBEditEh* EditControl) : FEditControl(EditControl) {}

    void Assign(TPersistent* Source) override;
    Integer ImageIndex() const { return FImageIndex; }
    void SetImageIndex(Integer Value);
    TCustomImageList* Images() const { return FImages; }
    // The image list is referenced and not owned: the class declares no destructor and keeps a
    // plain pointer, so the list has to outlive its use here or be detached first.
    void SetImages(TCustomImageList* Value);
    bool UseImageHeight() const { return FUseImageHeight; }
    void SetUseImageHeight(bool Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    // 0: the image list's width.
    Integer Width() const { return FWidth; }
    void SetWidth(Integer Value);

private:
    void RecreateEdit();

    TCustomDBEditEh* FEditControl;
    // Image lists count from 0, so -1 stands for no image.
    Integer FImageIndex = -1;
    TCustomImageList* FImages = nullptr;
    bool FUseImageHeight = true;
    bool FVisible = false;
    Integer FWidth = 0;
};

class TDropDownBoxEh : public TPersistent {
    // Plain settings for the combo box's list. The setters store the value and do nothing else, so
    // a change made while the list is open has no effect of its own and counts when the settings
    // are next read.
    QV_CLASS(TDropDownBoxEh, TPersistent)
    TDropDownBoxEh() = default;

    void Assign(TPersistent* Source) override;
    TDropDownAlign Align() const { return FAlign; }
    void SetAlign(TDropDownAlign Value) { FAlign = Value; }
    bool AutoDrop() const { return FAutoDrop; }
    void SetAutoDrop(bool Value) { FAutoDrop = Value; }
    Integer Rows() const { return FRows; }
    void SetRows(Integer Value) { FRows = Value; }
    bool Sizable() const { return FSizable; }
    void SetSizable(bool Value) { FSizable = Value; }
    // 0: the editor's width; -1: the widest item's.
    Integer Width() const { return FWidth; }
    void SetWidth(Integer Value) { FWidth = Value; }

private:
    TDropDownAlign FAlign = daLeft;
    bool FAutoDrop = false;
    Integer FRows = 7;
    bool FSizable = false;
    Integer FWidth = 0;
};

// A hint window that measures its text in the font handed over as hint data.
class TToolTipsWindow : public THintWindow {
    QV_CLASS(TToolTipsWindow, THintWindow)
    explicit TToolTipsWindow(TComponent* AOwner) : THintWindow(AOwner) {}
    // AData is the font as an untyped pointer. This call and ActivateHintData have to get the same
    // one: text measured in a small font and shown in a larger one would not fit its window.
    TRect CalcHintRect(Integer MaxWidth, const String& AHint, void* AData) override;
    // Shows the text in the font handed over, the one it was measured in.
    void ActivateHintData(const TRect& Rect, const String& AHint, void* AData) override;
};

// One button of the edit with the line that parts it from its neighbour.
struct TEditButtonControlLineRec {
    // The record owns neither control. Removing an entry from the list frees nothing, so the
    // button and its line have to be released, or left to an owner component, separately.
    TEditButtonControlEh* ButtonControl = nullptr;
    TShape* EditButtonLine = nullptr;
};
using TEditButtonControlList = std::vector<TEditButtonControlLineRec>;

// Names the properties that can be unset as well as set. While a member is missing from
// FAssignedValues there is no value of the edit's own, and DefaultAlignment or DefaultEditMask is
// there to supply one.
enum TDBEditEhValue { evAlignmentEh, evEditMaskEh };
using TDBEditEhValues = TSet<TDBEditEhValue>;

using TUpdateDataEventEh = std::function<void(TObject* Sender, bool& Handled)>;
using TOnCheckDrawRequiredStateEventEh = std::function<void(TObject* Sender, bool& DrawState)>;
using TGetImageIndexEventEh = std::function<void(TObject* Sender, Integer& ImageIndex)>;

// ---- The data-aware edit

class TCustomDBEditEh : public TCustomMaskEdit, public IDropDownCloseUpEh, public IInplaceEditorEh {
    // The public methods for field name, data source and value are thin and forward to protected
    // virtual methods. Descendants change behaviour in those, and callers that know just this
    // class still reach the changed behaviour. IDropDownCloseUpEh lets a drop-down close itself
    // through the edit without knowing which control opened it.
    QV_CLASS(TCustomDBEditEh, TCustomMaskEdit)
    explicit TCustomDBEditEh(TComponent* AOwner);
    ~TCustomDBEditEh() override;

    // The characters of the last key press.
    String GetCompleteKeyPress() const { return FCompleteKeyPress; }
    bool UseRightToLeftAlignment();
    void Clear();
    // Selection start 0x7FFFFFFF, end -1.
    void Deselect();
    void Hide();
    void Move(const TRect& Loc);
    void Reset();
    void SetFocus() override;
    void Undo();
    virtual void UpdateData();
    void UpdateLoc(const TRect& Loc);
    virtual void DropDown();
    // Accept tells whether the choice made in the drop-down is to be taken or dropped. Both ways
    // of closing come through here, so an override has to handle false too.
    void CloseUp(bool Accept) override;
    virtual void UpdateImageIndex();

    TAlignment Alignment();
    void SetAlignment(TAlignment Value);
    // Asks whether an alignment was assigned, not whether it differs from a default. FAlignment
    // starts as taLeftJustify, so the field alone cannot tell "left was chosen" from "nothing was
    // chosen"; membership in the set can.
    bool IsAlignmentStored() const { return FAssignedValues.Contains(evAlignmentEh); }
    bool AlwaysShowBorder() const { return FAlwaysShowBorder; }
    void SetAlwaysShowBorder(bool Value);
    // A descendant that keeps the field name elsewhere overrides ReadDataField and WriteDataField
    // together. Overriding one of them would let this method report another name than the one that
    // was set.
    String DataField() { return ReadDataField(); }
    void SetDataField(const String& Value) { WriteDataField(Value); }
    TDataSource* DataSource() { return ReadDataSource(); }
    void SetDataSource(TDataSource* Value) { WriteDataSource(Value); }
    String DisplayTextForPaintCopy() { return ReadDisplayTextForPaintCopy(); }
    String EditMask();
    void SetEditMask(const String& Value);
    bool IsEditMaskStored() const { return FAssignedValues.Contains(evEditMaskEh); }
    // The main button, the extra buttons and the image are made by their (overridable)
    // factories on first use, once the edit is whole: a constructor could only reach this
    // class's factories.
    TEditButtonEh* EditButton();
    // Copies the settings into the edit's own button, which is made now if this is its first use.
    // Value stays with the caller, and later changes to it do not follow. SetEditButtons works
    // alike.
    void SetEditButton(TEditButtonEh* Value) { EditButton()->Assign(Value); }
    TEditButtonsEh* EditButtons();
    void SetEditButtons(TEditButtonsEh* Value) { EditButtons()->Assign(Value); }
    TEditImageEh* EditImage();
    TField* Field() { return FDataLink->Field(); }
    TFieldDataLinkEh* DataLink() const { return FDataLink.get(); }
    // The edit's own handling of an action first (the standard edit actions), then the data
    // link's (the dataset actions on its source).
    bool ExecuteAction(TBasicAction* Action) override;
    // Has to ask in the same order as ExecuteAction. Otherwise an action could be enabled on
    // behalf of one target and then be carried out by the other.
    bool UpdateAction(TBasicAction* Action) override;
    bool Flat() const { return FFlat; }
    void SetFlat(bool Value);
    bool HighlightRequired() const { return FHighlightRequired; }
    void SetHighlightRequired(bool Value);
    TMRUListEh* MRUList() const { return FMRUList.get(); }
    void SetMRUList(TMRUListEh* Value) { FMRUList->Assign(Value); }
    TMRUListboxEh* MRUListControl() const { return FMRUListControl; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool Value);
    // Sets the text as typed by code: the field takes it at once.
    void SetText(const String& Value);
    bool IsTextStored();
    bool Tooltips() const { return FTooltips; }
    void SetTooltips(bool Value);
    // Reads through the virtual InternalGetValue, so a combo box reached through a pointer to this
    // class still answers with its own kind of value, which need not be the text it shows.
    Variant Value() { return InternalGetValue(); }
    void SetValue(const Variant& Value);
    bool IsValueStored();
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    bool WantReturns() const { return FWantReturns; }
    void SetWantReturns(bool Value) { FWantReturns = Value; }
    bool WantTabs() const { return FWantTabs; }
    void SetWantTabs(bool Value) { FWantTabs = Value; }
    bool InplaceMode() const { return FInplaceMode; }
    bool DroppedDown() const { return FDroppedDown; }
    // In in-place mode the window's visibility.
    bool Visible();
    void SetVisible(bool Value);

    // Layout, read by the hosting grid and by tests.
    Integer ButtonWidth() const { return FButtonWidth; }
    Integer ButtonHeight() const { return FButtonHeight; }
    Integer ImageWidth() const { return FImageWidth; }
    // The live list and not a copy. Entry 0 belongs to the main button, as MainButtonControl()
    // relies on. Do not keep references or iterators into it across a new layout of the buttons,
    // which may change the list.
    const TEditButtonControlList& EditButtonControlList() const { return FEditButtonControlList; }
    bool BorderActive() const { return FBorderActive; }
    TRect GetButtonsRect();
    TRect GetImageRect();
    TRect GetTextPaintRect();
    virtual TRect GetEditingRect();
    void LayoutEditButtons();
    void UpdateEditButtonsState();
    void UpdateEditRect();
    void UpdateBorderActive();
    // Whether the mark under an empty required value is due now.
    bool RequiredMarkDue();

    const TButtonClickEventEh& OnButtonClick() const { return FOnButtonClick; }
    void SetOnButtonClick(TButtonClickEventEh Value) { FOnButtonClick = std::move(Value); }
    const TButtonDownEventEh& OnButtonDown() const { return FOnButtonDown; }
    void SetOnButtonDown(TButtonDownEventEh Value) { FOnButtonDown = std::move(Value); }
    const TOnCheckDrawRequiredStateEventEh& OnCheckDrawRequiredState() const { return FOnCheckDrawRequiredState; }
    // DrawState reaches the handler by reference, so the handler can overrule the answer as well
    // as look at it.
    void SetOnCheckDrawRequiredState(TOnCheckDrawRequiredStateEventEh Value) {
        FOnCheckDrawRequiredState = std::move(Value);
    }
    const TGetImageIndexEventEh& OnGetImageIndex() const { return FOnGetImageIndex; }
    void SetOnGetImageIndex(TGetImageIndexEventEh Value) { FOnGetImageIndex = std::move(Value); }
    const TUpdateDataEventEh& OnUpdateData() const { return FOnUpdateData; }
    // Handled is passed by reference, so the handler can report that it has dealt with the value
    // itself.
    void SetOnUpdateData(TUpdateDataEventEh Value) { FOnUpdateData = std::move(Value); }

    // IInplaceEditorEh
    TFont* GetEditorFont() override { return Font(); }
    // Exception "InplaceEditHolder have to support IInplaceEditHolderEh interface" for a
    // holder without that interface.
    void SetInplaceEditHolder(TWinControl* Holder) override;
    // This and the other SetEditor calls here forward to the edit's ordinary properties. A holder
    // and code that sets the property directly write the same state, and the later call wins.
    void SetEditorBorderStyle(TBorderStyle Value) override { SetBorderStyle(Value); }
    // Copies the settings into the edit's own Font. The holder keeps its font object, and must
    // call again when that font changes, because the copy does not follow it.
    void SetEditorFont(TFont* Value) override { Font()->Assign(Value); }
    void SetEditorColor(TColor Value) override { SetColor(Value); }
    // Takes the single OnKeyPress slot of the edit, so a handler set there before is replaced and
    // not chained. SetEditorOnExit does the same to OnExit.
    void SetEditorOnKeyPress(TKeyPressEvent Value) override { SetOnKeyPress(std::move(Value)); }
    void SetEditorOnExit(TNotifyEvent Value) override { SetOnExit(std::move(Value)); }

protected:
    virtual bool ButtonsEnabled();
    // The unique_ptr passes ownership to the edit. Field() dereferences FDataLink directly,
    // without making it on first use as EditButton() does for its object, so the link has to exist
    // before anything asks for the field.
    virtual std::unique_ptr<TFieldDataLinkEh> CreateDataLink();
    virtual std::unique_ptr<TEditButtonEh> CreateEditButton();
    // Returns a plain pointer, unlike the neighbouring factories that return a unique_ptr. An
    // override therefore has to give the new control an owner that will free it, since the button
    // list does not.
    virtual TEditButtonControlEh* CreateEditButtonControl();
    virtual std::unique_ptr<TEditButtonsEh> CreateEditButtons();
    virtual std::unique_ptr<TEditImageEh> CreateEditImage();
    // The recently-used list's drop-down, made on its first showing; the edit sets it up.
    virtual TMRUListboxEh* CreateMRUListControl();
    virtual bool DataIndependent();
    virtual TAlignment DefaultAlignment();
    virtual String DefaultEditMask();
    // No image unless a descendant supplies one; the combo box overrides this.
    virtual Integer DefaultImageIndex() { return -1; }
    virtual String ReadDataField();
    virtual TDataSource* ReadDataSource();
    virtual String ReadDisplayTextForPaintCopy();
    virtual Variant InternalGetValue();
    virtual bool IsValidFieldChar(Char Key);
    // Deliberately empty here, so an override has no inherited work to call.
    virtual void DataLinkActiveChanged() {}
    virtual void UpdateHeight();
    virtual void DefaultEditButtonDown(bool& AutoRepeat, bool& Handled);
    virtual void DataChanged();
    virtual void HandleEditButtonClick(TObject* Sender, bool& Handled);
    // AutoRepeat and Handled are results as much as inputs. They travel by reference, so what one
    // step of the press handling decides is seen by the next, and an override must not reset them
    // without a reason.
    virtual void HandleEditButtonDown(TObject* Sender, bool TopButton, bool& AutoRepeat, bool& Handled);
    virtual void HandleEditButtonMouseMove(TObject* Sender, TShiftState Shift, Integer X, Integer Y);
    virtual void HandleEditButtonMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
    virtual void EditingStateChanged();
    virtual void FilterMRUItem(const String& AText, bool& Accept);
    virtual void InternalSetText(const String& AText);
    virtual void InternalSetValue(const Variant& AValue);
    virtual void PostTextToLink();
    virtual void MRUListControlResized();
    virtual void PaintRequiredMark(HDC DC);
    virtual void ResetFieldMaxLength();
    virtual void WriteDataField(const String& Value);
    virtual void WriteDataSource(TDataSource* Value);
    virtual void ChangeFocused(bool Focused);
    // Sets the value from code: the dataset goes into edit state and the field takes it.
    virtual void ApplyValue(const std::function<void()>& SetIt);
    virtual void UpdateReadOnlyState();
    virtual void UpdateAutoHeight();
    virtual void UpdateShowHint();
    virtual void HandleUserTextChange();
    virtual void DoExitPosting();

    // The mask edit asks this before it lets the user's input change the text. Answering false
    // keeps the old text, so this is the place where a field that cannot be edited stops a
    // keystroke.
    bool EditCanModify() override;
    // Value goes with the form as the kind of value it is (Text as text).
    void DefineProperties(TFiler* Filer) override;
    // Runs with CreateWnd for every new window handle, not once per object. What the two set up
    // must come from the object's fields, which survive when the window is made again; anything
    // kept in the old window alone is lost.
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    // One of three stages a message passes: WndProc sees it first, Dispatch routes it to its
    // handler, and DefaultHandler gives what is left to the window's own procedure. Moving code
    // between them changes what has already happened to the message when the code runs.
    void Dispatch(TMessage& Message) override;
    void WndProc(TMessage& Message) override;
    void DefaultHandler(TMessage& Message) override;
    void Change() override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    void KeyUp(Word& Key, TShiftState Shift) override;
    void KeyPress(Char& Key) override;
    // Brings word of components being removed. That matters here because the edit keeps plain
    // pointers to components it does not own, such as its in-place holder, and these do not become
    // null by themselves.
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void PaintWindow(HDC DC) override;
    void CMEnter(TMessage& Message) override;
    void CMExit(TMessage& Message) override;
    void CMFontChanged(TMessage& Message) override;
    void CMMouseEnter(TMessage& Message) override;
    void CMMouseLeave(TMessage& Message) override;
    void CMHintShow(TMessage& Message) override;
    void CMEnabledChanged(TMessage& Message) override;
    void CMColorChanged(TMessage& Message) override;
    void WMSize(TMessage& Message) override;
    void WMSetCursor(TMessage& Message) override;
    void WMKillFocus(TMessage& Message) override;
    void CMParentShowHintChanged(TMessage& Message) override;

    // Whether anything of the edit's own is dropped down (the MRU list aside).
    bool OwnDroppedDown() const { return FDroppedDown && !FMRUList->DroppedDown(); }
    // Answers from the FFocused flag and does not ask the system which window has the focus.
    bool Focused_() const { return FFocused; }
    bool Designing() const { return ComponentState().Contains(csDesigning); }
    // Null until the list has been filled, so callers have to check before using the button.
    TEditButtonControlEh* MainButtonControl() const {
        return FEditButtonControlList.empty() ? nullptr : FEditButtonControlList[0].ButtonControl;
    }
    void PaintFlatBorder(HDC DC);
    void HandleMRUDropDown(TObject* Sender);
    void HandleMRUCloseUp(TObject* Sender, bool Accept);
    TMRUListboxEh* EnsureMRUListControl();
    bool ShowingEdit();
    // The selection as start and end.
    std::pair<Integer, Integer> GetSel();
    void SetSel(Integer Start, Integer End);
    bool MouseOverButtonsOrImage(TPoint Client);
    void SetMouseAboveControl(bool Value);

    // Must be set before the edit is used: Field() and other accessors do not test it for null.
    std::unique_ptr<TFieldDataLinkEh> FDataLink;
    // Null until EditButton() makes it, and the same holds for FEditButtons and FEditImage with
    // their accessors. Code inside the class should go through the accessor wherever it cannot
    // cope with null.
    std::unique_ptr<TEditButtonEh> FEditButton;
    std::unique_ptr<TEditButtonsEh> FEditButtons;
    TEditButtonControlList FEditButtonControlList;
    std::unique_ptr<TEditImageEh> FEditImage;
    std::unique_ptr<TMRUListEh> FMRUList;
    // Null until the list is first needed; EnsureMRUListControl() is the way to get one for
    // certain. The pointer owns nothing.
    TMRUListboxEh* FMRUListControl = nullptr;
    TDBEditEhValues FAssignedValues;
    TAlignment FAlignment = taLeftJustify;
    bool FReadOnly = false;
    bool FFlat = false;
    bool FAlwaysShowBorder = false;
    bool FHighlightRequired = false;
    bool FShowHint = false;
    bool FTooltips = false;
    bool FWantReturns = false;
    bool FWantTabs = false;
    bool FWordWrap = false;
    bool FFocused = false;
    bool FDataPosting = false;
    // Covers the recently-used list as well as the edit's own drop-down. OwnDroppedDown() tells
    // them apart: with the flag set and the recently-used list open it answers false.
    bool FDroppedDown = false;
    bool FNoClickCloseUp = false;
    bool FUserTextChanged = false;
    String FCompleteKeyPress;
    bool FInplaceMode = false;
    // This pointer and FIntfInplaceEditHolder are two views of the same object, so they have to be
    // set and cleared together. Neither keeps the holder alive. Read the interface through
    // InplaceHolder(), which also accounts for the mode having ended or the holder going away.
    TWinControl* FInplaceEditHolder = nullptr;
    IInplaceEditHolderEh* FIntfInplaceEditHolder = nullptr;
    Integer FButtonWidth = 0;
    Integer FButtonHeight = 0;
    Integer FImageWidth = 0;
    bool FBorderActive = false;
    bool FMouseAboveControl = false;
    TAlignment FLastFieldAlignment = taLeftJustify;
    std::unique_ptr<TControlCanvas> FCanvas;
    TButtonClickEventEh FOnButtonClick;
    TButtonDownEventEh FOnButtonDown;
    TOnCheckDrawRequiredStateEventEh FOnCheckDrawRequiredState;
    TGetImageIndexEventEh FOnGetImageIndex;
    TUpdateDataEventEh FOnUpdateData;

private:
    // RowHeight goes in and out: what one call leaves there is what the caller sees and can pass
    // on to the next button. AreaHeight is input alone.
    void ConfigureButtonControl(Integer Index, TEditButtonEh* Item, Integer AreaHeight, Integer& RowHeight);
    void ButtonsChanged(TObject* Sender);
    void PaintOwnText(HDC DC);
    void PaintEditImage(HDC DC);
    bool PaintsItsOwnText();
    bool MRUListTakes(const TMessage& Message);
    // The holder while in-place mode lasts and the holder is not going.
    IInplaceEditHolderEh* InplaceHolder() const;
    void PlaceInHolder(const TRect& Loc, bool Redraw);
};

class TDBEditEh : public TCustomDBEditEh {
    // Differs from its base in the main button. The override takes effect because that button is
    // made on first use and not in the base constructor, where this class's version could not be
    // reached yet.
    QV_CLASS(TDBEditEh, TCustomDBEditEh)
    explicit TDBEditEh(TComponent* AOwner);

protected:
    std::unique_ptr<TEditButtonEh> CreateEditButton() override;
};

// ---- The data-aware combo box

using TNotInListEventEh = std::function<void(TObject* Sender, const String& NewText, bool& RecheckInList)>;
using TCloseUpEventEh = std::function<void(TObject* Sender, bool Accept)>;
using TAcceptEventEh = std::function<void(TObject* Sender, bool& Accept)>;

class TCustomDBComboBoxEh : public TCustomDBEditEh {
    // Puts a list of items, and a parallel list of keys matched by position, on top of the edit.
    // When keys are in use the text shown and the value stored are different things, which is why
    // text, value and posting to the field are all overridden here.
    QV_CLASS(TCustomDBComboBoxEh, TCustomDBEditEh)
    explicit TCustomDBComboBoxEh(TComponent* AOwner);
    ~TCustomDBComboBoxEh() override;

    void DropDown() override;
    void CloseUp(bool Accept) override;
    // IsPrior true steps backwards through the items, false forwards.
    void SelectNextValue(bool IsPrior);
    void UpdateData() override;
    void Clear();

    TDropDownBoxEh* DropDownBox() const { return FDropDownBox.get(); }
    void SetDropDownBox(TDropDownBoxEh* Value) { FDropDownBox->Assign(Value); }
    // The combo box keeps no image list of its own and reads the one in the edit's image settings,
    // so a first call also creates those settings.
    TCustomImageList* Images() { return EditImage()->Images(); }
    void SetImages(TCustomImageList* Value);
    // The live list: callers can add or remove items without passing through a setter. The combo
    // box therefore has to learn of changes from the list itself, and ItemsChanged has the shape
    // of a handler for that. KeyItems() works alike.
    TStrings* Items() const { return FItems.get(); }
    void SetItems(TStrings* Value) { FItems->Assign(Value); }
    TStrings* KeyItems() const { return FKeyItems.get(); }
    void SetKeyItems(TStrings* Value) { FKeyItems->Assign(Value); }
    Integer ItemIndex() const { return FItemIndex; }
    void SetItemIndex(Integer Value);
    bool ListVisible() const { return FListVisible; }
    TPopupListboxEh* PopupListbox() const { return FPopupListbox; }
    TClass PopupListboxClass() const { return FPopupListboxClass; }
    // Just stores the class. A list box that already exists in FPopupListbox stays what it is, so
    // set this before the list is first opened.
    void SetPopupListboxClass(TClass Value) { FPopupListboxClass = Value; }
    bool KeyBased() const { return FKeyBased; }
    const TCloseUpEventEh& OnCloseUp() const { return FOnCloseUp; }
    void SetOnCloseUp(TCloseUpEventEh Value) { FOnCloseUp = std::move(Value); }
    const TAcceptEventEh& OnClosingUp() const { return FOnClosingUp; }
    // This handler gets Accept by reference and can still turn an accepted choice into a rejected
    // one, or the reverse. The OnCloseUp handler gets it by value and is merely told the outcome.
    void SetOnClosingUp(TAcceptEventEh Value) { FOnClosingUp = std::move(Value); }
    const TNotifyEvent& OnDropDown() const { return FOnDropDown; }
    void SetOnDropDown(TNotifyEvent Value) { FOnDropDown = std::move(Value); }
    const TListGetImageIndexEventEh& OnGetItemImageIndex() const { return FOnGetItemImageIndex; }
    void SetOnGetItemImageIndex(TListGetImageIndexEventEh Value) { FOnGetItemImageIndex = std::move(Value); }
    const TNotifyEvent& OnGetItemsList() const { return FOnGetItemsList; }
    void SetOnGetItemsList(TNotifyEvent Value) { FOnGetItemsList = std::move(Value); }
    const TNotInListEventEh& OnNotInList() const { return FOnNotInList; }
    // RecheckInList goes back to the caller, so a handler that has added NewText to the items can
    // ask for it to be looked up again.
    void SetOnNotInList(TNotInListEventEh Value) { FOnNotInList = std::move(Value); }

protected:
    virtual bool LocateItem(const String& Text, bool PrefixMode);
    virtual void ProcessSearchStr(const String& Text);
    virtual Integer DoGetItemsList();
    virtual void InternalSetItemIndex(Integer Index);

    std::unique_ptr<TEditButtonEh> CreateEditButton() override;
    void DefaultEditButtonDown(bool& AutoRepeat, bool& Handled) override;
    void HandleEditButtonDown(TObject* Sender, bool TopButton, bool& AutoRepeat, bool& Handled) override;
    void HandleEditButtonMouseMove(TObject* Sender, TShiftState Shift, Integer X, Integer Y) override;
    void Change() override;
    TAlignment DefaultAlignment() override;
    Variant InternalGetValue() override;
    bool IsValidFieldChar(Char Key) override;
    void DataChanged() override;
    void InternalSetText(const String& AText) override;
    void InternalSetValue(const Variant& AValue) override;
    void PostTextToLink() override;
    void ResetFieldMaxLength() override;
    void UpdateReadOnlyState() override;
    Integer DefaultImageIndex() override;
    void UpdateImageIndex() override;
    String ReadDisplayTextForPaintCopy() override;

    void Dispatch(TMessage& Message) override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    void KeyPress(Char& Key) override;
    // Returning true reports the wheel turn as used up, which keeps it from being offered further.
    bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) override;
    void Click() override;

private:
    // The accessor to use wherever a list box is required, since FPopupListbox is null until one
    // has been made.
    TPopupListboxEh* EnsurePopupListbox();
    void ItemsChanged(TObject* Sender);
    void KeyItemsChanged(TObject* Sender);
    void UpdateKeyBased();
    void UpdateItemIndex();
    void ShowItemText();
    bool CanChangeValue();
    void ListMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
    bool ListTakesKey(const TMessage& Message);
    // CaretBefore has to be read before the key is handled, because typing moves the caret and the
    // earlier position cannot be recovered afterwards.
    void FreeTextCompletion(Char Key, Integer CaretBefore);
    // Hands a press that the editor or its button holds over to the open list under Screen.
    bool PassPressToList(TControl* Holder, TPoint Screen);

    std::unique_ptr<TDropDownBoxEh> FDropDownBox;
    // No item is chosen at first; 0 would already mean the first one.
    Integer FItemIndex = -1;
    std::unique_ptr<TStringList> FItems;
    std::unique_ptr<TStringList> FKeyItems;
    bool FListVisible = false;
    TNotInListEventEh FOnNotInList;
    TPopupListboxEh* FPopupListbox = nullptr;
    TCloseUpEventEh FOnCloseUp;
    TAcceptEventEh FOnClosingUp;
    TNotifyEvent FOnDropDown;
    TListGetImageIndexEventEh FOnGetItemImageIndex;
    TNotifyEvent FOnGetItemsList;
    TClass FPopupListboxClass = nullptr;
    Integer FItemsCount = 0;
    bool FKeyBased = false;
    Variant FVarValue = Null();
    Integer FDefaultItemIndex = -1;
    bool FPressOpenedList = false;
    bool FLastTopButton = false;
};

class TDBComboBoxEh : public TCustomDBComboBoxEh {
    // Adds no behaviour; it is the concrete class over TCustomDBComboBoxEh.
    QV_CLASS(TDBComboBoxEh, TCustomDBComboBoxEh)
    explicit TDBComboBoxEh(TComponent* AOwner) : TCustomDBComboBoxEh(AOwner) {}
};

// ---- The data-aware check box

class TCustomDBCheckBoxEh : public TButtonControl {
    // Keeps a single three-way state in FState, from which the yes-or-no queries are worked out.
    // Since it is no edit, it has its own link, flags and value texts, and a change to the edit's
    // data handling does not reach it.
    QV_CLASS(TCustomDBCheckBoxEh, TButtonControl)
    explicit TCustomDBCheckBoxEh(TComponent* AOwner);
    ~TCustomDBCheckBoxEh() override;

    virtual void UpdateData();
    bool UseRightToLeftAlignment();
    TAlignment GetControlsAlignment();

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    bool AllowGrayed() const { return FAllowGrayed; }
    // Stores the flag without looking at the current state, so a box that is grayed at that moment
    // stays grayed after false is set.
    void SetAllowGrayed(bool Value) { FAllowGrayed = Value; }
    bool AlwaysShowBorder() const { return FAlwaysShowBorder; }
    void SetAlwaysShowBorder(bool Value);
    String DataField() const { return FDataLink->FieldName(); }
    void SetDataField(const String& Value) { FDataLink->SetFieldName(Value); }
    TDataSource* DataSource() const { return FDataLink->DataSource(); }
    void SetDataSource(TDataSource* Value);
    TField* Field() const { return FDataLink->Field(); }
    TFieldDataLinkEh* DataLink() const { return FDataLink.get(); }
    // The control's own handling of an action first, then the data link's.
    bool ExecuteAction(TBasicAction* Action) override;
    bool UpdateAction(TBasicAction* Action) override;
    bool Flat() const { return FFlat; }
    void SetFlat(bool Value);
    // The box's own flag, separate from IsModified() of its link; the one does not imply the
    // other.
    bool Modified() const { return FModified; }
    // Kept in the link alone, where the edit has a read-only flag of its own.
    bool ReadOnly() const { return FDataLink->ReadOnly(); }
    void SetReadOnly(bool Value) { FDataLink->SetReadOnly(Value); }
    TCheckBoxState State() const { return FState; }
    void SetState(TCheckBoxState Value);
    // A grayed box counts as not checked: cbGrayed and cbUnchecked both give false. Use State()
    // where the difference matters.
    bool GetCheckedState() const { return FState == cbChecked; }
    // Cannot produce the grayed state, so reading and writing back loses it: cbGrayed reads as
    // false through GetCheckedState(), and false then sets cbUnchecked.
    void SetCheckedState(bool Value) { SetState(Value ? cbChecked : cbUnchecked); }
    bool IsStateStored();
    // The lists of texts a new box maps to checked and unchecked.
    static constexpr const Char* DefaultValueChecked = u"True";
    static constexpr const Char* DefaultValueUnchecked = u"False";
    const String& ValueChecked() const { return FValueCheck; }
    void SetValueChecked(const String& Value);
    const String& ValueUnchecked() const { return FValueUncheck; }
    void SetValueUnchecked(const String& Value);
    const TUpdateDataEventEh& OnUpdateData() const { return FOnUpdateData; }
    void SetOnUpdateData(TUpdateDataEventEh Value) { FOnUpdateData = std::move(Value); }
    // Paints as the copy of a replicated control would look (the field's state, nothing hot).
    void PaintCopyTo(HDC DC);

protected:
    virtual void Paint();
    virtual bool DataIndependent();
    virtual void DrawCaption(const TRect& ARect, bool AFocused, bool APressed, bool AHot);
    virtual void DrawCheckBox(const TRect& ARect, TCheckBoxState AState, bool APressed, bool AHot, bool AFocused);
    // State and look come in as parameters instead of being read from the members, so a copy can
    // be painted with the field's state and nothing hot while the live control keeps its own.
    // Overrides should draw from the parameters for the same reason.
    virtual void DrawState(TCheckBoxState AState, bool AFocused, bool APressed, bool AHot);
    virtual void InternalSetState(TCheckBoxState Value);
    virtual void UpdateFieldData();
    virtual void Toggle();

    // The base class's view of the box, the same as GetCheckedState(): code that handles button
    // controls in general cannot see the grayed state.
    bool GetChecked() override { return FState == cbChecked; }
    void SetCheckedValue(bool Value) override { SetState(Value ? cbChecked : cbUnchecked); }
    void Click() override;
    void CreateParams(TCreateParams& Params) override;
    void Dispatch(TMessage& Message) override;
    // Windows sends a button's command to its parent, and the parent hands it back here, so the
    // control can deal with its own clicks.
    void CNCommand(TMessage& Message) override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    void KeyUp(Word& Key, TShiftState Shift) override;
    void KeyPress(Char& Key) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void PaintWindow(HDC DC) override;
    void CMExit(TMessage& Message) override;
    void CMMouseEnter(TMessage& Message) override;
    void CMMouseLeave(TMessage& Message) override;
    // Lets the box claim an accelerator key while another control has the focus.
    void CMDialogChar(TMessage& Message) override;
    void DefineProperties(TFiler* Filer) override;

private:
    TCheckBoxState GetFieldState();
    void DataChange(TObject* Sender);
    void TakeFocusFirst(TMessage& Message);
    void NotifyChanged();
    bool Designing() const { return ComponentState().Contains(csDesigning); }

    // For a check box this names the side the caption is on, so the default has the box at the
    // left and its text to the right.
    TAlignment FAlignment = taRightJustify;
    bool FAllowGrayed = false;
    bool FAlwaysShowBorder = false;
    bool FClicksDisabled = false;
    std::unique_ptr<TFieldDataLinkEh> FDataLink;
    bool FFlat = false;
    bool FModified = false;
    bool FMouseAboveControl = false;
    TUpdateDataEventEh FOnUpdateData;
    TCheckBoxState FState = cbUnchecked;
    String FValueCheck = DefaultValueChecked;
    String FValueUncheck = DefaultValueUnchecked;
    std::unique_ptr<TControlCanvas> FCanvas;
    bool FDataPosting = false;
    bool FToggleKeyDown = false;
    bool FLeftPressedHere = false;
    bool FPaintCopy = false;
};

class TDBCheckBoxEh : public TCustomDBCheckBoxEh {
    // Adds no behaviour; it is the concrete class over TCustomDBCheckBoxEh.
    QV_CLASS(TDBCheckBoxEh, TCustomDBCheckBoxEh)
    explicit TDBCheckBoxEh(TComponent* AOwner) : TCustomDBCheckBoxEh(AOwner) {}
};
