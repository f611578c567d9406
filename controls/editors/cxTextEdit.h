/*
 * Splits a single-line text editor into three cooperating objects: the editor control, the native
 * edit window it hosts, and a helper that presents that window as interfaces. Requests from the
 * editor go down through IcxInnerTextEdit, while the window reports back up through its pointer to
 * the editor. The lookup data reaches the editor by a third route, IcxTextEditControl, to ask for
 * text, properties, colours and popup state. Much of the private state is flags marking an
 * operation under way, because one change to the text can set off further notifications.
 * Descendants adapt the editor by overriding the protected virtual methods, to which several
 * public setters forward.
 */
#pragma once
// The single-line text editor: the native edit window it hosts (the inner edit, which does the
// typing, caret, selection, clipboard and undo and asks the editor first about every key and
// every change), the editor control that keeps the edit value, the display value and the
// window text in step, and its keyboard: list navigation and incremental search over the
// properties' lookup items.

#include "controls/editors/cxEdit.h"
#include "controls/editors/cxTextEditProperties.h"
#include "controls/core/cxFormatController.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Ime.h"
#include "platform/ui/StdCtrls.h"

// Declared ahead because the helper points to the window class and the window points to the editor
// class, each before the other side is defined.
class TcxCustomTextEdit;
class TcxCustomInnerTextEdit;

// ==== Inner edit interfaces

class IcxInnerTextEdit : public virtual IcxCustomInnerEdit {
    // The base is inherited virtually, and C++ does not allow a static_cast from a virtual base
    // down to a derived class. That is why InnerTextEdit() uses dynamic_cast, which also gives
    // null when the hosted edit does not implement this interface.
    QV_INTERFACE(IcxInnerTextEdit, "{263EBB8D-1EA9-4CAC-8367-ADD74D2A9651}")
public:
    virtual void ClearSelection() = 0;
    virtual void CopyToClipboard() = 0;
    virtual TAlignment GetAlignment() = 0;
    virtual bool GetAutoSelect() = 0;
    virtual TEditCharCase GetCharCase() = 0;
    virtual TcxEditEchoMode GetEchoMode() = 0;
    virtual Integer GetFirstVisibleCharIndex() = 0;
    virtual bool GetHideSelection() = 0;
    virtual Char GetImeLastChar() = 0;
    virtual TImeMode GetImeMode() = 0;
    virtual TImeName GetImeName() = 0;
    virtual bool GetInternalUpdating() = 0;
    virtual Integer GetMaxLength() = 0;
    virtual bool GetMultiLine() = 0;
    virtual bool GetOEMConvert() = 0;
    virtual TNotifyEvent GetOnSelChange() = 0;
    virtual Char GetPasswordChar() = 0;
    virtual Integer GetSelLength() = 0;
    virtual Integer GetSelStart() = 0;
    virtual String GetSelText() = 0;
    virtual bool GetUseLeftAlignmentOnEditing() = 0;
    virtual void SelectAll() = 0;
    virtual void SetAlignment(TAlignment Value) = 0;
    virtual void SetAutoSelect(bool Value) = 0;
    virtual void SetCharCase(TEditCharCase Value) = 0;
    virtual void SetEchoMode(TcxEditEchoMode Value) = 0;
    virtual void SetHideSelection(bool Value) = 0;
    virtual void SetInternalUpdating(bool Value) = 0;
    virtual void SetImeMode(TImeMode Value) = 0;
    virtual void SetImeName(const TImeName& Value) = 0;
    virtual void SetMaxLength(Integer Value) = 0;
    virtual void SetOEMConvert(bool Value) = 0;
    virtual void SetOnSelChange(TNotifyEvent Value) = 0;
    virtual void SetPasswordChar(Char Value) = 0;
    virtual void SetSelLength(Integer Value) = 0;
    virtual void SetSelStart(Integer Value) = 0;
    virtual void SetSelText(const String& Value) = 0;
    virtual void SetUseLeftAlignmentOnEditing(bool Value) = 0;
    virtual String GetTextHint() = 0;
    virtual void SetTextHint(const String& Value) = 0;
};

// Through which an editor reaches the helper of the inner edit it hosts.
class IcxInnerEditHelperProvider : public virtual IInterface {
    QV_INTERFACE(IcxInnerEditHelperProvider, "{35667555-6DC8-40D5-B705-B08D5697C621}")
public:
    virtual IcxCustomInnerEdit* GetInnerEditHelper() = 0;
};

// Implements the inner edit's interfaces on its behalf.
class TcxCustomInnerTextEditHelper : public TcxInterfacedPersistent, public IcxInnerTextEdit {
    // Holds almost no state of its own: the getters and setters speak for the window in FEdit. As
    // a friend of the window class it can reach members that other code cannot.
    QV_CLASS(TcxCustomInnerTextEditHelper, TcxInterfacedPersistent)
    explicit TcxCustomInnerTextEditHelper(TcxCustomInnerTextEdit* AEdit);

    TcxCustomInnerTextEdit* Edit() const { return FEdit; }

    // IcxContainerInnerControl
    TWinControl* GetControl() override;
    TcxContainer* GetControlContainer() override;
    // IcxCustomInnerEdit
    LRESULT CallDefWndProc(UINT AMsg, WPARAM WParam, LPARAM LParam) override;
    // A fixed answer, so nobody may rely on this helper to take over clipboard messages.
    bool CanProcessClipboardMessages() override { return false; }
    Variant GetEditValue() override;
    TNotifyEvent GetOnChange() override;
    bool GetReadOnly() override;
    void LockBounds(bool ALock) override;
    void SafelySetFocus() override;
    void SetEditValue(const Variant& AValue) override;
    void SetParent(TWinControl* AParent) override;
    void SetOnChange(TNotifyEvent AValue) override;
    void SetReadOnly(bool AValue) override;
    // IcxInnerTextEdit
    void ClearSelection() override;
    void CopyToClipboard() override;
    TAlignment GetAlignment() override;
    bool GetAutoSelect() override;
    TEditCharCase GetCharCase() override;
    TcxEditEchoMode GetEchoMode() override;
    Integer GetFirstVisibleCharIndex() override;
    bool GetHideSelection() override;
    Char GetImeLastChar() override;
    TImeMode GetImeMode() override;
    TImeName GetImeName() override;
    bool GetInternalUpdating() override;
    Integer GetMaxLength() override;
    // Constant because the window this helper speaks for holds a single line.
    bool GetMultiLine() override { return false; }
    bool GetOEMConvert() override;
    TNotifyEvent GetOnSelChange() override;
    Char GetPasswordChar() override;
    Integer GetSelLength() override;
    Integer GetSelStart() override;
    String GetSelText() override;
    bool GetUseLeftAlignmentOnEditing() override;
    void SelectAll() override;
    void SetAlignment(TAlignment Value) override;
    void SetAutoSelect(bool Value) override;
    void SetCharCase(TEditCharCase Value) override;
    void SetEchoMode(TcxEditEchoMode Value) override;
    void SetHideSelection(bool Value) override;
    void SetInternalUpdating(bool Value) override;
    void SetImeMode(TImeMode Value) override;
    void SetImeName(const TImeName& Value) override;
    void SetMaxLength(Integer Value) override;
    void SetOEMConvert(bool Value) override;
    void SetOnSelChange(TNotifyEvent Value) override;
    void SetPasswordChar(Char Value) override;
    void SetSelLength(Integer Value) override;
    void SetSelStart(Integer Value) override;
    void SetSelText(const String& Value) override;
    void SetUseLeftAlignmentOnEditing(bool Value) override;
    String GetTextHint() override;
    void SetTextHint(const String& Value) override;

private:
    // A borrowed back pointer. The window owns the helper through a unique_ptr, so the helper must
    // never delete the window and does not outlive it.
    TcxCustomInnerTextEdit* FEdit;
    // A selection kept while IME characters are pending (never, for the Unicode windows here).
    Integer FSelLength = 0;
    Integer FSelStart = 0;
};

// The inner edit of a text editor before a key is processed, to tell whether the key changed it.
struct TcxCustomInnerTextEditPrevState {
    // Tells a snapshot not yet taken from one taken of an empty edit, since PrevText is an empty
    // string in both cases.
    bool IsPrevTextSaved = false;
    String PrevText;
    // The selection is kept beside the text because a key can change it alone. With "abc" and the
    // caret at 1, the Right key moves the start from 1 to 2 while the text stays the same.
    Integer PrevSelLength = 0;
    Integer PrevSelStart = 0;
};

// ==== Inner edit

// The native single-line edit window inside a text editor. Its owner is the editor; every key,
// mouse step, focus change and change request goes to the editor first.
class TcxCustomInnerTextEdit : public TCustomEdit, public IcxContainerInnerControl, public IcxInnerEditHelperProvider {
    QV_CLASS(TcxCustomInnerTextEdit, TCustomEdit)
    explicit TcxCustomInnerTextEdit(TComponent* AOwner);
    ~TcxCustomInnerTextEdit() override;

    // The edit's own handling of an action first (the standard edit actions), then the
    // editor's data binding.
    bool ExecuteAction(TBasicAction* Action) override;
    bool UpdateAction(TBasicAction* Action) override;
    bool CanFocus() override;
    // In the VCL message scheme a message passes WndProc first and comes here last, if no handler
    // has consumed it on the way. Work that must precede the native processing therefore belongs
    // before the inherited call.
    void DefaultHandler(TMessage& Message) override;
    void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;
    void DragOver(TObject* Source, Integer X, Integer Y, TDragState State, bool& Accept) override;
    void DragDrop(TObject* Source, Integer X, Integer Y) override;

    // The editor that owns this edit; nil once it is being destroyed.
    TcxCustomTextEdit* Container() const { return FEdit; }
    // The pointer stays owned by the window. Don't delete it or keep it after the window has gone.
    TcxCustomInnerTextEditHelper* Helper() const { return FHelper.get(); }
    // The caret's character index.
    Integer CursorPos();
    // The text of the window, read directly: a password edit answers WM_GETTEXT with nothing.
    String WindowText();

    TAlignment Alignment() const { return FAlignment; }
    TcxEditEchoMode EchoMode() const { return FEchoMode; }
    Char PasswordChar() const { return FPasswordChar; }
    bool InternalUpdating() const { return FInternalUpdating; }
    void SetInternalUpdating(bool Value) { FInternalUpdating = Value; }
    bool UseLeftAlignmentOnEditing() const { return FUseLeftAlignmentOnEditing; }
    Integer LockBoundsCount() const { return FLockBoundsCount; }
    const TNotifyEvent& OnSelChange() const { return FOnSelChange; }
    void SetOnSelChange(TNotifyEvent Value) { FOnSelChange = std::move(Value); }

    // IcxContainerInnerControl
    TWinControl* GetControl() override { return this; }
    TcxContainer* GetControlContainer() override;
    // IcxInnerEditHelperProvider
    IcxCustomInnerEdit* GetInnerEditHelper() override;

protected:
    // The friends need the protected Store methods and the private fields. Other code reads
    // alignment, echo mode and password character through the public getters and asks for changes
    // through IcxInnerTextEdit.
    friend class TcxCustomInnerTextEditHelper;
    friend class TcxCustomTextEdit;

    virtual void UpdateMargins();
    // Does nothing here; it is a hook for descendants that react to the mouse entering.
    virtual void HandleMouseEnterControl(TControl*) {}
    virtual void HandleMouseLeaveControl(TControl* AControl);

    String GetText() override;
    // In the VCL scheme CreateHandle calls CreateWnd, which fills Params here and then passes them
    // to CreateWindowHandle. A style written into Params takes effect only when a window is
    // created, so changing one that is fixed at creation needs a new handle.
    void CreateParams(TCreateParams& Params) override;
    void CreateWindowHandle(const TCreateParams& Params) override;
    void CreateHandle() override;
    void CreateWnd() override;
    void WndProc(TMessage& Message) override;
    // Key is a reference because, by VCL convention, a handler sets it to 0 to consume the key.
    // Code that runs after a handler must look at Key again and not at a copy made earlier.
    void KeyDown(Word& Key, TShiftState Shift) override;
    void KeyPress(Char& Key) override;
    void KeyUp(Word& Key, TShiftState Shift) override;
    void Click() override;
    void DblClick() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    // Reports the wheel as not handled, so the inner window never acts on it itself. The editor
    // has its own DoMouseWheel override.
    bool DoMouseWheel(TShiftState, Integer, TPoint) override { return false; }

    LRESULT CallDefaultProc(UINT AMsg, WPARAM WParam, LPARAM LParam);
    // Half of a pair: fill the record before the key is processed, then pass the same record to
    // StateChanged afterwards. Taken after the key, the snapshot would already hold the new state
    // and no difference could show.
    void SaveState(TcxCustomInnerTextEditPrevState& AState);
    bool StateChanged(const TcxCustomInnerTextEditPrevState& AState);
    void PaintAlignedText(TMessage& Message);
    bool IsPasswordWindow();
    void StoreAlignment(TAlignment Value);
    void StoreEchoMode(TcxEditEchoMode Value);
    void StorePasswordChar(Char Value);
    void StoreUseLeftAlignmentOnEditing(bool Value);
    void WriteEditValue(const Variant& AValue);

private:
    TAlignment FAlignment = taLeftJustify;
    TcxEditEchoMode FEchoMode = eemNormal;
    // Created for this window and destroyed with it. Interface pointers obtained from the helper
    // are valid only for as long as the window exists.
    std::unique_ptr<TcxCustomInnerTextEditHelper> FHelper;
    Integer FImeCharCount = 0;
    Char FImeLastChar = 0;
    TImeMode FImeMode{};
    TImeName FImeName;
    bool FInternalUpdating = false;
    bool FIsCreating = false;
    // A count, unlike a bool, can record nested locks. After two locks it stands at 2, and one
    // release leaves 1, which is still locked.
    Integer FLockBoundsCount = 0;
    // 0 means no masking: a native edit control whose password character is 0 shows the characters
    // as typed.
    Char FPasswordChar = 0;
    bool FUseLeftAlignmentOnEditing = true;
    TNotifyEvent FOnSelChange;
    // Not owned. Windows can still send messages while the window is being torn down, so code that
    // forwards to the editor has to allow for null here.
    TcxCustomTextEdit* FEdit = nullptr;
};

// ==== Text editor control

class TcxCustomTextEdit : public TcxCustomEdit,
                          public IcxFormatControllerListener,
                          public IcxTextEditControl {
    // Plays three parts at once: an editor to the framework, a listener for changes of the format
    // settings, and the control that the lookup data calls back. The edit value, display value and
    // window text are three forms of one value, so a change to one method that writes any of them
    // has to be checked against the methods that write the others.
    QV_CLASS(TcxCustomTextEdit, TcxCustomEdit)
    explicit TcxCustomTextEdit(TComponent* AOwner);
    TcxCustomTextEdit(TComponent* AOwner, bool AIsInplace);
    ~TcxCustomTextEdit() override;

    TClass GetPropertiesClass() override { return TcxCustomTextEditProperties::StaticClass(); }
    // Hides the base accessor to give a narrower type. The static_cast is unchecked and rests on
    // GetPropertiesClass: a descendant that names another class there must derive it from
    // TcxCustomTextEditProperties.
    TcxCustomTextEditProperties* ActiveProperties() {
        return static_cast<TcxCustomTextEditProperties*>(TcxCustomEdit::ActiveProperties());
    }
    TcxCustomTextEditProperties* Properties() const {
        return static_cast<TcxCustomTextEditProperties*>(TcxCustomEdit::Properties());
    }
    void SetProperties(TcxCustomTextEditProperties* Value) { TcxCustomEdit::SetProperties(Value); }

    // ---- Public operations
    void CopyToClipboard() override;
    void CutToClipboard() override;
    void PasteFromClipboard() override;
    void SelectAll() override;
    bool IsEditClass() override;
    void PrepareEditValue(const Variant& ADisplayValue, Variant& AEditValue, bool AEditFocused) override;
    Integer GetTextBaseLine() override;
    bool HasTextBaseLine() override { return true; }
    bool IsChildWindow(HWND AWnd) override { return TcxCustomEdit::IsChildWindow(AWnd); }
    virtual void ClearSelection();
    virtual void Undo();
    // Takes both parts together, which avoids an ordering trap. In a VCL edit, setting the start
    // collapses the selection, so separate calls must set the start first. For start 2 and length
    // 3, setting the length first would end with the caret at 2 and nothing selected.
    void SetSelection(Integer ASelStart, Integer ASelLength);

    // ---- Properties
    bool BeepOnEnter() const { return FBeepOnEnter; }
    void SetBeepOnEnter(bool Value) { FBeepOnEnter = Value; }
    Integer CursorPos();
    String EditingText() { return GetText(); }
    // A fixed public entry to the virtual WriteEditingText. Descendants change what writing does
    // by overriding that method, and callers of this setter get the new behaviour.
    void SetEditingText(const String& Value) { WriteEditingText(Value); }
    bool FindSelection() const { return FFindSelection; }
    void SetFindSelection(bool Value);
    IcxTextEditLookupData* ILookupData() const;
    // Borrowed: FLookupData keeps ownership, so a caller must not delete the object or hold it
    // beyond the editor's life. HasLookupData answers whether there is one.
    TcxCustomTextEditLookupData* LookupData() const { return FLookupData.get(); }
    Integer SelLength();
    void SetSelLength(Integer Value);
    Integer SelStart();
    void SetSelStart(Integer Value);
    String SelText();
    // Forwards to the virtual WriteSelText, so an override there also governs this setter.
    void SetSelText(const String& Value) { WriteSelText(Value); }
    String TextHint();
    void SetTextHint(const String& Value);
    bool IsPopupWindowJustClosed() const { return FIsPopupWindowJustClosed; }
    void SetIsPopupWindowJustClosed(bool Value) { FIsPopupWindowJustClosed = Value; }
    bool IsLookupItemsScrolling() const { return FLookupItemsScrolling; }
    // The inner edit's interface; nil without one.
    IcxInnerTextEdit* InnerTextEdit() const { return dynamic_cast<IcxInnerTextEdit*>(FInnerEdit); }
    TcxCustomInnerTextEdit* InnerEditControl() const;

    // IcxFormatControllerListener
    void FormatChanged() override;
    // IcxTextEditControl
    TcxCustomTextEditProperties* GetActiveTextProperties() override { return ActiveProperties(); }
    String GetControlText() override { return GetText(); }
    // While the editor asks for edit mode, the lookup data leaves the text it may change alone.
    bool IsEditModeSetting() override { return EditModeSetting(); }
    bool IsLookupDataTextChangedLocked() override { return FLookupDataTextChangedLocked; }
    // The editor merely stores the switch for the lookup data to query. Being a plain bool it does
    // not nest: if two callers lock, the first to unlock ends the lock for both. A nested caller
    // should read the old value and put that back.
    void SetLookupDataTextChangedLocked(bool ALocked) override { FLookupDataTextChangedLocked = ALocked; }
    bool IsPopupOpen() override { return HasPopupWindow(); }
    TColor GetListBackgroundColor() override { return GetBackgroundColor(); }
    TFont* GetListFont() override { return GetContainerVisibleFont(); }

    void PropertiesChanged(TObject* Sender) override;
    void SetInnerEditValue(const Variant& AValue) override;
    void SyncDisplayValue() override;
    String GetInnerEditText() override;
    // The caption of a text editor is its text.
    bool TakesActionCaption() const override { return false; }

protected:
    // Friendship lets the inner window pass its keys, focus changes and text changes to the
    // protected handlers below, which stay closed to other code.
    friend class TcxCustomInnerTextEdit;
    friend class TcxCustomInnerTextEditHelper;

    // ---- Overrides of the editor and container
    void InitializeEdit() override;
    void CreateInnerEdit() override;
    // Names the class of window to host. A descendant that needs a different inner edit overrides
    // this and must derive its class from TcxCustomInnerTextEdit if InnerEditControl is to return
    // it.
    TClass GetInnerEditClass() override { return TcxCustomInnerTextEdit::StaticClass(); }
    String GetText() override;
    void DefaultHandler(TMessage& Message) override;
    void WndProc(TMessage& Message) override;
    bool DoInnerControlDefaultHandler(TMessage& Message) override;
    void Loaded() override;
    void ApplyContainerStyle(TObject* AStyle) override;
    bool RefreshViewState(const TPoint& P, TcxMouseButton AButton, bool AIsMouseEvent, TShiftState AShift) override;
    void GetInnerControlBounds(const TRect& R, TControl* AControl, TcxContainerInnerControlBounds& ABounds) override;
    void AdjustInnerEditPosition() override;
    void HandleInnerEditChange(TObject* Sender) override;
    void DoFocusChanged() override;
    void FocusAndSelect() override;
    TcxEditSizeProperties GetEditSizeProperties() override;
    bool IsEditable() override;
    Variant GetEditingValueFromText() override;
    // Takes the current window text and hands it to the Variant overload, which is the one to
    // override. Overriding only one overload hides the other by name in that descendant's scope,
    // though calls through this class still find both.
    void StoreDisplayValue() override { StoreDisplayValue(Variant(GetInnerEditText())); }
    virtual void StoreDisplayValue(const Variant& AValue);
    void RunDisplayValueValidation(Variant& ADisplayValue, String& AErrorText, bool& AError) override;
    void CommitDisplayValue(const Variant& ADisplayValue) override;
    bool SetDisplayTextChecked(const String& AText) override;
    void SyncEditValueFromText() override;
    void UpdateDrawValue() override;
    bool HandlesNavigationKeys() override { return true; }
    void HandleLinkedWindowMessage(TMessage& Message) override;
    void RemoveWindowProcHook() override;
    bool IsSpecialKey(Word Key, TShiftState Shift) override;
    bool IsSpecialChar(Char AChar) override;
    bool IsValidCharForProvider(Char AChar) override;
    // One key press can arrive twice: here as a virtual key with the shift state, then in
    // DoEditKeyPress as a character. The two number ranges overlap and must not be mixed: 46 is
    // the Delete key here but a full stop there.
    void DoEditKeyDown(Word& Key, TShiftState Shift) override;
    void DoEditKeyPress(Char& Key) override;
    void KeyPress(Char& Key) override;
    bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) override;

    // The exit of the base, then the incremental-search highlight off.
    void DoExit() override;

    // ---- New slots
    virtual bool CanSpellCheckText();
    virtual void ApplyViewInfoToInnerEdit();
    virtual bool BuildInsertedText(const String& AInsertText, String& ANewText, Integer& ANewCursorPos);
    // The default answer is the argument itself, so an item found by the search counts only while
    // the find selection is on. A descendant can override this to decide otherwise.
    virtual bool CanSelectFoundItemOnEnter(bool AFindSelection) { return AFindSelection; }
    virtual void ApplyValueBounds();
    // Empty, so a plain text value has no bounds applied by this step. It is the place for a
    // descendant whose values have limits.
    virtual void DoApplyValueBounds() {}
    virtual void FireNewLookupDisplayText(const String& AText);
    virtual Integer GetInnerEditHeight();
    virtual Integer ReadItemIndex();
    virtual TObject* ReadItemObject();
    // Refuses for either argument, so stepping through lookup items by keyboard is something a
    // descendant has to switch on.
    virtual bool CanNavigateLookupItems(bool) { return false; }
    virtual void HandleLookupSelectItem(TObject* Sender);
    // Reads and writes of the window text value are a pair. A descendant that changes the form on
    // one side needs the matching change on the other, or text read here could not be written back
    // unchanged.
    virtual String GetWindowTextValue() { return GetInnerEditText(); }
    virtual bool SetWindowTextValue(const String& AText) { return SetDisplayTextChecked(AText); }
    // By default the key is the item's position itself, so index 3 gives key 3 and -1 gives -1. A
    // descendant with other keys must override LookupKeyToItemIndex too, as the two conversions
    // have to undo each other.
    virtual void ItemIndexToLookupKey(Integer AIndex, Variant& AKey) { AKey = Variant(AIndex); }
    virtual void LookupKeyToEditValue(const Variant& AKey, Variant& AEditValue);
    virtual Integer LookupKeyToItemIndex(const Variant& AKey);
    virtual bool IsUnboundStandalone();
    virtual void ResetFindSelection();
    // Empty hook for descendants that follow the caret or the selection.
    virtual void HandleInnerSelChange(TObject*) {}
    virtual void WriteEditingText(const String& AText);
    virtual void WriteItemIndex(Integer AIndex);
    virtual void WriteSelText(const String& AText);
    // Empty hook: nothing beyond the undo itself is done for a plain text editor.
    virtual void HandleInnerEditUndo() {}
    virtual void RevalidateListText();

    // ItemIndex and ItemObject are the combo box's to publish.
    Integer ItemIndex() { return ReadItemIndex(); }
    // Goes through the virtual WriteItemIndex, as the reader above goes through ReadItemIndex, so
    // a descendant overrides those and leaves these two alone.
    void SetItemIndex(Integer Value) { WriteItemIndex(Value); }
    TObject* ItemObject() { return ReadItemObject(); }
    void SetItemObject(TObject* AObject);

    // The editing style of the active properties.
    TcxEditEditingStyle EditingStyle() { return ActiveProperties()->ResolveEditingStyle(); }
    // Whether typed characters search the lookup items in this editing style.
    bool AllowsIncrementalSearch();
    bool HasLookupData();
    void SetInnerInternalUpdating(bool Value);
    bool InnerInternalUpdating();
    // Gives the same answer as IsPopupOpen, which serves the lookup data; both ask HasPopupWindow
    // and so cannot disagree.
    bool HasPopupOpen() { return HasPopupWindow(); }

    bool FIsPopupWindowJustClosed = false;

private:
    void InitializeTextEdit();
    // Must be called with false before the editor is gone, since a listener still on the
    // controller's list would be notified after its destruction.
    void RegisterFormatListener(bool ARegister);
    bool LocateLookupText(String& AText);
    void MoveLookupItem(Word Key, TShiftState Shift);
    void StepLookupItem(TcxEditLookupDataGoDirection ADirection);
    void RegroupDigits();
    void PrepareSelectionToPaint();
    void HandleGetText(TMessage& Message);
    void HandleSetText(TMessage& Message);
    bool CanSearchHere();
    // Runs a step with FIsUserAction set to AValue, then puts back what was there before.
    // Restoring the saved value instead of writing false is what lets calls nest: inside an outer
    // call with true, an inner call with false runs its step as false and leaves true for the rest
    // of the outer step.
    template <typename F>
    void AsUserAction(bool AValue, F AStep) {
        const bool saved = FIsUserAction;
        FIsUserAction = AValue;
        // Declared before the step runs so that its destructor restores the flag on a normal
        // return and when an exception unwinds. It captures this, so the step must leave the
        // editor alive.
        TScopeGuard restore([this, saved] { FIsUserAction = saved; });
        AStep();
    }

    bool FBeepOnEnter = true;
    bool FDisableRefresh = false;
    bool FFindSelection = false;
    // A native single-line edit sends a change notification when its text is set by program, not
    // only when the user types. Without a mark the editor could not tell its own write from
    // typing.
    bool FInternalTextSetting = false;
    // Covers the direction from value to displayed text, while FEditValueFromTextSynchronizing
    // covers text to value. Each direction can trigger the other, so separate flags are needed to
    // know which one started.
    bool FIsDisplayValueSynchronizing = false;
    // The native edit control sends no notification for a caret or selection move, so such moves
    // can be noticed only by comparing the present values with remembered ones like these three.
    Integer FLastFirstVisibleCharIndex = 0;
    Integer FLastSelLength = 0;
    Integer FLastSelPosition = 0;
    bool FLookupItemsScrolling = false;
    // The answer to text requests once FTextKept is set. The inner window may be gone by then, so
    // the text has to be copied here before that flag is raised.
    String FText;
    bool FInnerEditPositionAdjusting = false;
    // Owned by the editor and freed with it. The object calls back into the editor through
    // IcxTextEditControl, so it must not be used after the editor's destruction has begun.
    std::unique_ptr<TcxCustomTextEditLookupData> FLookupData;
    bool FLookupDataTextChangedLocked = false;
    bool FIsChangeBySpellChecker = false;
    bool FFormatListenerRegistered = false;
    // Set once the destructor kept the text: the window text answers FText from then on.
    bool FTextKept = false;
    bool FEditValueFromTextSynchronizing = false;
};

// Adds no state to its base. It narrows the properties to TcxTextEditProperties and lets
// CanSpellCheckText decide whether spelling is supported.
class TcxTextEdit : public TcxCustomTextEdit {
    QV_CLASS(TcxTextEdit, TcxCustomTextEdit)
    explicit TcxTextEdit(TComponent* AOwner);
    TcxTextEdit(TComponent* AOwner, bool AIsInplace);

    TClass GetPropertiesClass() override { return TcxTextEditProperties::StaticClass(); }
    // Calls the accessor of TcxCustomEdit directly, since the one in TcxCustomTextEdit only casts
    // the same pointer to a wider type. The cast is valid because GetPropertiesClass above names
    // this properties class.
    TcxTextEditProperties* ActiveProperties() {
        return static_cast<TcxTextEditProperties*>(TcxCustomEdit::ActiveProperties());
    }
    TcxTextEditProperties* Properties() const {
        return static_cast<TcxTextEditProperties*>(TcxCustomEdit::Properties());
    }
    void SetProperties(TcxTextEditProperties* Value) { TcxCustomEdit::SetProperties(Value); }
    bool SupportsSpelling() override { return CanSpellCheckText(); }
};

// Names the text editor as the control of the text properties; the editors' start-up runs it.
void cxTextEditInitialization();
// The shut-down counterpart of cxTextEditInitialization, to be run after the editors are finished
// with.
void cxTextEditFinalization();
