#pragma once
// The text editors' settings and how they turn a value into the text shown (formats, null
// text, thousand separators, letter case, password echo); the lookup items behind a text
// editor as a list of choices, with the list box a drop-down shows them in; and the text
// editor's view data and view info, which lay the text out in rows and paint it where no
// inner edit shows it (fixed lists, grid cells).

#include "controls/core/cxFormatController.h"
#include "controls/core/cxTextRows.h"
#include "controls/editors/cxContainer.h"
#include "controls/editors/cxEdit.h"
#include "controls/editors/cxFilterControlUtils.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Ime.h"
#include "platform/ui/StdCtrls.h"

#include <bitset>
#include <functional>
#include <memory>

class TcxCustomTextEditProperties;
class TcxCustomEditListBox;

enum TcxEditEchoMode { eemNormal, eemPassword };
enum TcxTextEditViewStyle { vsNormal, vsHideCursor, vsButtonsOnly, vsButtonsAutoWidth };
enum TcxEditEditingStyle { esEdit, esEditList, esFixedList, esNoEdit };
// Steps through lookup items.
enum TcxEditLookupDataGoDirection { egdBegin, egdEnd, egdNext, egdPrev, egdPageUp, egdPageDown };
QV_ENUM_NAMES(TcxEditEchoMode, u"eemNormal", u"eemPassword")
QV_ENUM_NAMES(TcxTextEditViewStyle, u"vsNormal", u"vsHideCursor", u"vsButtonsOnly", u"vsButtonsAutoWidth")

// Characters by their 8-bit code.
using TcxTextEditChars = std::bitset<256>;

using TcxNewLookupDisplayTextEvent = std::function<void(TObject* Sender, const String& AText)>;

// ==== The control as the text classes see it

// What the properties, the lookup data and the view data ask of a text editor control. The
// text editor implements it; a grid cell has no control and none of these are asked.
class IcxTextEditControl : public virtual IInterface {
    QV_INTERFACE(IcxTextEditControl, "{6B0A9E3C-2F4D-4C1B-9A57-3E8D1C2B7F40}")
public:
    // The properties in force (the repository item's when the editor has one).
    virtual TcxCustomTextEditProperties* GetActiveTextProperties() = 0;
    // The editor's Text.
    virtual String GetControlText() = 0;
    // The editor is entering edit mode (the lookup data then leaves the list alone).
    virtual bool IsEditModeSetting() = 0;
    // While set, a properties change does not tell the lookup data that the text changed.
    virtual bool IsLookupDataTextChangedLocked() = 0;
    virtual void SetLookupDataTextChangedLocked(bool ALocked) = 0;
    // A popup of the editor is open.
    virtual bool IsPopupOpen() = 0;
    // The colour and font a list inside the editor's popup takes.
    virtual TColor GetListBackgroundColor() = 0;
    virtual TFont* GetListFont() = 0;
};

// The text editor control class the properties name (GetContainerClass) and filter values
// are edited with; the unit that defines the control registers it at start-up. Nil before.
void RegisterTextEditContainerClass(TClass AClass);
TClass TextEditContainerClass();

// ==== Properties

// Which of DisplayFormat, EditFormat and MaxLength (besides the bounds and ReadOnly) the
// properties hold assigned.
class TcxTextEditPropertiesValues : public TcxCustomEditPropertiesValues {
    QV_CLASS(TcxTextEditPropertiesValues, TcxCustomEditPropertiesValues)
    explicit TcxTextEditPropertiesValues(TPersistent* AOwner) : TcxCustomEditPropertiesValues(AOwner) {}

    void Assign(TPersistent* Source) override;
    void RestoreDefaults() override;

    bool DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(bool Value);
    bool EditFormat() const { return FEditFormat; }
    void SetEditFormat(bool Value);
    bool MaxLength() const { return FMaxLength; }
    void SetMaxLength(bool Value);
    // Form storage: a flag is written only when set while its text is empty and the owner
    // publishes the format.
    bool IsDisplayFormatStored();
    bool IsEditFormatStored();

private:
    friend class TcxCustomTextEditProperties;
    TcxCustomTextEditProperties* TextProperties();

    bool FDisplayFormat = false;
    bool FEditFormat = false;
    bool FMaxLength = false;
};

class TcxCustomTextEditProperties : public TcxCustomEditProperties, public IcxFormatControllerListener {
    QV_CLASS(TcxCustomTextEditProperties, TcxCustomEditProperties)
    explicit TcxCustomTextEditProperties(TPersistent* AOwner);
    ~TcxCustomTextEditProperties() override;

    // ---- Edit properties slots
    bool IsValidationSupported() override { return true; }
    TClass GetEditViewDataClass() override;
    bool UsesDisplayValue() override { return true; }
    bool CanCompareEditValue() override { return true; }
    TClass GetContainerClass() override;
    TClass GetViewInfoClass() override;
    bool CompareDisplayValues(const Variant& AEditValue1, const Variant& AEditValue2) override;
    String GetDisplayText(const Variant& AEditValue, bool AFullText = false, bool AIsInplace = true) override;
    TcxEditSupportedOperations GetSupportedOperations() override;
    bool IsEditValueValid(Variant& AEditValue, bool AEditFocused) override;
    bool IsResetEditClass() override;
    void PrepareDisplayValue(const Variant& AEditValue, Variant& DisplayValue, bool AEditFocused) override;
    void ValidateDisplayValue(Variant& ADisplayValue, String& AErrorText, bool& AError, TcxCustomEdit* AEdit) override;
    TcxDataEditValueSource GetEditValueSource(bool) override { return evsText; }

    // IcxFormatControllerListener: a locale change is reported as a change of the properties.
    void FormatChanged() override;

    // ---- Text rules (the text editors call them)
    // The text as shown: password characters, or the letter case forced.
    virtual void DisplayValueToDisplayText(String& AText);
    // An empty text is valid; in list styles with lookup data only a lookup item (any case)
    // is. A valid text is written back in the forced letter case.
    virtual bool IsDisplayValueValid(Variant& ADisplayValue, bool AEditFocused);
    // The display value of an edit value; a value the properties do not accept gives its plain
    // text (dates their default date-time text).
    void PrepareDisplayValueOrText(const Variant& AEditValue, bool AEditFocused, Variant& ADisplayValue);
    virtual Variant GetReplacementDisplayValue() { return Variant(String()); }
    virtual bool IsLookupText(const String& AText);
    virtual Integer GetLookupPageSize() { return 8; }
    virtual TcxEditEditingStyle ResolveEditingStyle() { return FHideCursor ? esNoEdit : esEdit; }
    // The lookup data class an editor makes for these properties; nil for none.
    virtual TClass GetTextLookupDataClass();
    virtual bool UsesDigitGrouping(bool) { return false; }
    virtual void ResolveEditFormat(bool& AIsCurrency, bool& AIsOnGetTextAssigned, String& AFormat,
                                   TcxCustomEdit* AEdit);
    bool HasLookupData() { return GetTextLookupDataClass() != nullptr; }
    virtual bool IsNullEditValue(const Variant& AValue) { return VarIsNull(AValue); }
    virtual bool IsNumericFormatting() { return false; }
    virtual bool IsLookupListInPopup() { return false; }
    virtual bool IsWrappingSuppressed() { return false; }
    virtual bool IsKeyForLookupList(Word, TShiftState) { return false; }
    virtual bool HasValueBounds();
    // Sets both bounds as assigned with one change.
    void SetMinMaxValues(Double AMaxValue, Double AMinValue) { AssignValueBounds(AMaxValue, AMinValue); }

    // ---- Properties
    TcxTextEditPropertiesValues* AssignedValues() const {
        return static_cast<TcxTextEditPropertiesValues*>(TcxCustomEditProperties::AssignedValues());
    }
    void SetAssignedValues(TcxTextEditPropertiesValues* Value) { AssignedValues()->Assign(Value); }
    TEditCharCase CharCase() const { return FCharCase; }
    void SetCharCase(TEditCharCase Value) { WriteCharCase(Value); }
    String DisplayFormat();
    void SetDisplayFormat(const String& Value);
    TcxEditEchoMode EchoMode() const { return FEchoMode; }
    void SetEchoMode(TcxEditEchoMode Value) { WriteTextSetting(FEchoMode, Value); }
    String EditFormat();
    void SetEditFormat(const String& Value);
    bool FixedListSelection() const { return FFixedListSelection; }
    void SetFixedListSelection(bool Value);
    bool FormatChanging() const { return FFormatChanging; }
    bool HideCursor() const { return FHideCursor; }
    void SetHideCursor(bool Value) { WriteTextSetting(FHideCursor, Value); }
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool Value) { WriteTextSetting(FHideSelection, Value); }
    TImeMode ImeMode() const { return FImeMode; }
    void SetImeMode(TImeMode Value) { WriteTextSetting(FImeMode, Value); }
    const TImeName& ImeName() const { return FImeName; }
    void SetImeName(const TImeName& Value) { WriteTextSetting(FImeName, Value); }
    bool ImmediateUpdateText() const { return FImmediateUpdateText; }
    void SetImmediateUpdateText(bool Value) { WriteTextSetting(FImmediateUpdateText, Value); }
    bool IncrementalSearch() const { return FIncrementalSearch; }
    void SetIncrementalSearch(bool Value) { WriteTextSetting(FIncrementalSearch, Value); }
    TStringList* LookupItems() const { return FLookupItems.get(); }
    void SetLookupItems(TStrings* Value) { FLookupItems->Assign(Value); }
    bool LookupItemsSorted() const { return FLookupItems->Sorted(); }
    void SetLookupItemsSorted(bool Value) { FLookupItems->SetSorted(Value); }
    Integer MaxLength();
    // A negative length is taken as 0 (no limit) and still marks the length assigned.
    void SetMaxLength(Integer Value);
    bool MRUMode() const { return FMRUMode; }
    void SetMRUMode(bool Value) { WriteTextSetting(FMRUMode, Value); }
    const String& Nullstring() const { return FNullstring; }
    void SetNullstring(const String& Value) { WriteTextSetting(FNullstring, Value); }
    bool OEMConvert() const { return FOEMConvert; }
    void SetOEMConvert(bool Value) { WriteTextSetting(FOEMConvert, Value); }
    Char PasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(Char Value) { WriteTextSetting(FPasswordChar, Value); }
    bool UseDisplayFormatWhenEditing() const { return FUseDisplayFormatWhenEditing; }
    void SetUseDisplayFormatWhenEditing(bool Value) { WriteTextSetting(FUseDisplayFormatWhenEditing, Value); }
    bool UseNullString() const { return FUseNullString; }
    void SetUseNullString(bool Value) { WriteTextSetting(FUseNullString, Value); }
    const TcxTextEditChars& ValidChars() const { return FValidChars; }
    void SetValidChars(const TcxTextEditChars& Value) { WriteTextSetting(FValidChars, Value); }
    TcxTextEditViewStyle ViewStyle();
    void SetViewStyle(TcxTextEditViewStyle Value);
    const TcxNewLookupDisplayTextEvent& OnNewLookupDisplayText() const { return FOnNewLookupDisplayText; }
    void SetOnNewLookupDisplayText(TcxNewLookupDisplayTextEvent Value) { FOnNewLookupDisplayText = std::move(Value); }

    // Form storage rules.
    bool IsDisplayFormatStored() { return AssignedValues()->DisplayFormat(); }
    bool IsEditFormatStored() { return AssignedValues()->EditFormat(); }
    bool IsMaxLengthStored() { return AssignedValues()->MaxLength(); }

    // Called by the assigned-values object when the MaxLength flag changes.
    virtual void HandleMaxLengthChanged() { Changed(); }
    virtual void HandleLookupDataChanged() { Changed(); }

protected:
    void HandleAlignmentChanged(TObject* Sender) override;
    void WriteAlignment(TcxEditAlignment* Value) override;
    void CopyFromProperties(TcxCustomEditProperties* AProperties) override;
    TClass GetPropertiesValuesClass() override { return TcxTextEditPropertiesValues::StaticClass(); }
    TcxEditVertAlignment GetDefaultVertAlignment() override { return taVCenter; }
    TcxEditDisplayFormatOptions QueryDisplayFormatOptions() override { return {dfoSupports}; }
    String GetDefaultValidationErrorText(Integer AErrorKind) override;
    void DefineProperties(TFiler* Filer) override;

    virtual void CheckEditValueBounds(const Variant& AValue, String& AErrorText, TcxCustomEdit* AEdit, bool& AError);
    virtual void ValidateDisplayValueBounds(Variant& ADisplayValue, String& AErrorText, TcxCustomEdit* AEdit,
                                            bool& AError);
    virtual void DoPrepareDisplayValue(const Variant& AEditValue, Variant& ADisplayValue, bool AEditFocused);
    virtual String GetDefaultDisplayFormat() { return String(); }
    virtual Integer GetDefaultMaxLength();
    virtual void WriteCharCase(TEditCharCase Value) { WriteTextSetting(FCharCase, Value); }
    virtual bool IsValueBoundDefined(bool AIsMax);

    // Whether these properties are being designed (their owning component is).
    bool IsDesigning();

private:
    friend class TcxTextEditPropertiesValues;
    template <typename T>
    void WriteTextSetting(T& AField, const T& AValue) {
        if (AField == AValue) return;
        AField = AValue;
        Changed();
    }
    // The numeric text of a value for the focused editor.
    String FocusedNumericText(const Variant& AEditValue);
    void ReadIsDisplayFormatAssigned(TReader* Reader);

    TEditCharCase FCharCase = ecNormal;
    String FDisplayFormat;
    TcxEditEchoMode FEchoMode = eemNormal;
    String FEditFormat;
    bool FFixedListSelection = true;
    bool FFormatChanging = false;
    bool FHideCursor = false;
    bool FHideSelection = true;
    TImeMode FImeMode = imDontCare;
    TImeName FImeName;
    bool FImmediateUpdateText = false;
    bool FIncrementalSearch = true;
    std::unique_ptr<TStringList> FLookupItems;
    Integer FMaxLength = 0;
    bool FMRUMode = false;
    String FNullstring;
    bool FOEMConvert = false;
    Char FPasswordChar = 0;
    bool FUseDisplayFormatWhenEditing = false;
    bool FUseNullString = false;
    TcxTextEditChars FValidChars;
    TcxNewLookupDisplayTextEvent FOnNewLookupDisplayText;
};

// The text editor's properties as forms store them.
class TcxTextEditProperties : public TcxCustomTextEditProperties {
    QV_CLASS(TcxTextEditProperties, TcxCustomTextEditProperties)
    explicit TcxTextEditProperties(TPersistent* AOwner) : TcxCustomTextEditProperties(AOwner) {}
};

// Filter values of text columns are edited in a plain text editor.
class TcxFilterTextEditHelper : public TcxCustomFilterEditHelper {
    QV_CLASS(TcxFilterTextEditHelper, TcxCustomFilterEditHelper)
    TcxFilterTextEditHelper() = default;

    TClass GetFilterEditClass() override { return TextEditContainerClass(); }
    void InitializeProperties(TcxCustomEditProperties* AProperties, TcxCustomEditProperties* AEditProperties,
                              bool AHasButtons) override;
    void SetFilterValue(TcxCustomEdit* AEdit, TcxCustomEditProperties* AEditProperties,
                        const Variant& AValue) override;
};

// ---- Numeric text helpers

// Groups the digits before the decimal separator with the locale's thousand separator; blanks
// around the text and an exponent stay as they are, separators already there are regrouped.
void InsertThousandSeparators(String& S);
// The text without any of the locale's thousand separators.
String RemoveThousandSeparators(const String& S);
// Without its thousand separators the text is not empty and reads as a floating-point number.
bool IsNumericText(const String& S);

// ==== Lookup data

// How a text editor treats its lookup items as a list of choices.
class IcxTextEditLookupData : public virtual IInterface {
    QV_INTERFACE(IcxTextEditLookupData, "{F49C5F08-7758-4362-A360-1DF02354E708}")
public:
    virtual bool CanResizeVisualArea(TSize& NewSize, Integer AMaxHeight, Integer AMaxWidth) = 0;
    virtual void CloseUp() = 0;
    virtual void Deinitialize() = 0;
    virtual void DropDown() = 0;
    virtual void DroppedDown(const String& AFindStr) = 0;
    virtual bool Find(const String& AText) = 0;
    virtual TWinControl* GetActiveControl() = 0;
    virtual Variant GetCurrentKey() = 0;
    virtual String GetDisplayText(const Variant& AKey) = 0;
    virtual TNotifyEvent GetOnCurrentKeyChanged() = 0;
    virtual TNotifyEvent GetOnSelectItem() = 0;
    virtual Integer GetListItemIndex() = 0;
    virtual TSize GetVisualAreaPreferredSize(Integer AMaxHeight, Integer AWidth) = 0;
    virtual void Go(TcxEditLookupDataGoDirection ADirection, bool ACircular) = 0;
    virtual void Initialize(TWinControl* AVisualControlsParent) = 0;
    virtual bool IsEmpty() = 0;
    virtual bool IsMouseOverList(const TPoint& P) = 0;
    virtual bool Locate(String& AText, String& ATail, bool ANext) = 0;
    virtual void PositionVisualArea(const TRect& AClientRect) = 0;
    virtual void PropertiesChanged() = 0;
    virtual void SelectItem() = 0;
    virtual void SetCurrentKey(const Variant& AKey) = 0;
    virtual void SetOnCurrentKeyChanged(TNotifyEvent Value) = 0;
    virtual void SetOnSelectItem(TNotifyEvent Value) = 0;
    virtual void SetListItemIndex(Integer AIndex) = 0;
};

// The lookup items of the owning editor's properties as choices: the current item (the key,
// an item index, -1 for none), prefix search, stepping, and a list box for editors that show
// the items in a drop-down. The owner is the text editor (IcxTextEditControl); a bare
// properties object may own it too, which then gives the items and nothing else.
class TcxCustomTextEditLookupData : public TcxInterfacedPersistent, public IcxTextEditLookupData {
    QV_CLASS(TcxCustomTextEditLookupData, TcxInterfacedPersistent)
    explicit TcxCustomTextEditLookupData(TPersistent* AOwner);
    ~TcxCustomTextEditLookupData() override;

    // IcxTextEditLookupData
    bool CanResizeVisualArea(TSize&, Integer, Integer) override { return true; }
    void CloseUp() override;
    void Deinitialize() override {}
    void DropDown() override {}
    void DroppedDown(const String&) override {}
    bool Find(const String& AText) override;
    TWinControl* GetActiveControl() override;
    Variant GetCurrentKey() override { return Variant(FCurrentKey); }
    String GetDisplayText(const Variant& AKey) override;
    TNotifyEvent GetOnCurrentKeyChanged() override { return FOnCurrentKeyChanged; }
    TNotifyEvent GetOnSelectItem() override { return FOnSelectItem; }
    Integer GetListItemIndex() override;
    TSize GetVisualAreaPreferredSize(Integer, Integer) override { return TSize{0, 0}; }
    void Go(TcxEditLookupDataGoDirection ADirection, bool ACircular) override;
    void Initialize(TWinControl* AVisualControlsParent) override;
    bool IsEmpty() override { return GetLookupItemCount() == 0; }
    bool IsMouseOverList(const TPoint& P) override;
    bool Locate(String& AText, String& ATail, bool ANext) override;
    void PositionVisualArea(const TRect& AClientRect) override;
    void PropertiesChanged() override { SyncListItemCount(); }
    void SelectItem() override;
    void SetCurrentKey(const Variant& AKey) override;
    void SetOnCurrentKeyChanged(TNotifyEvent Value) override { FOnCurrentKeyChanged = std::move(Value); }
    void SetOnSelectItem(TNotifyEvent Value) override { FOnSelectItem = std::move(Value); }
    void SetListItemIndex(Integer AIndex) override;

    // The owning editor's text changed: the current item follows an exact match.
    virtual void TextChanged();

    TcxCustomEditListBox* ActiveControl() const { return FList; }
    Variant CurrentKey() { return GetCurrentKey(); }
    // The item highlighted (in the list while it is open; else the current one).
    Integer ItemIndex() const { return FItemIndex; }
    const TNotifyEvent& OnCurrentKeyChanged() const { return FOnCurrentKeyChanged; }
    const TNotifyEvent& OnSelectItem() const { return FOnSelectItem; }

protected:
    virtual String GetItemText(Integer AIndex);
    virtual Integer GetLookupItemCount();
    // The list box class of a drop-down; nil: no list.
    virtual TClass GetListBoxClass() { return nullptr; }
    virtual void HandleListSelectItem(TObject* Sender);
    // The search: the first item from the highlight on (ANext) or from the start that begins
    // with AText (equals it, with AExact in MRU mode). Found items become current.
    virtual bool LocateItem(String& AText, String& ATail, bool ANext, bool AExact);
    virtual void SyncListItemCount();
    virtual void UpdateListHighlight(Integer AIndex);

    // The properties whose items these are; nil when the owner gives none.
    TcxCustomTextEditProperties* ActiveProperties();
    // The owning editor, nil when the owner is not one.
    TcxCustomEdit* OwnerEdit() const;
    IcxTextEditControl* OwnerControl() const;
    String OwnerText();
    TcxEditEditingStyle EditingStyle();
    bool OwnerAllowsEditing();

private:
    void InternalSetCurrentKey(Integer AIndex);
    void ClearCurrentKeyByStyle(bool AExact, const String& AText);
    void FireSelectItem();

    Integer FCurrentKey = -1;
    Integer FItemIndex = -1;
    // The list belongs to the window it lives in; its freeing is watched.
    TcxCustomEditListBox* FList = nullptr;
    std::unique_ptr<TcxFreeNotificator> FListFreeNotificator;
    TPersistent* FOwner;
    TNotifyEvent FOnCurrentKeyChanged;
    TNotifyEvent FOnSelectItem;
};

// The list of lookup items inside a drop-down: hot-tracking, one height for every item, the
// library scroll bars kept in step with the highlight.
class TcxCustomEditListBox : public TcxCustomInnerListBox {
    QV_CLASS(TcxCustomEditListBox, TcxCustomInnerListBox)
    explicit TcxCustomEditListBox(TComponent* AOwner);

    virtual Integer GetHeight(Integer ARowCount, Integer AMaxHeight);
    virtual Integer GetItemHeight(Integer AIndex = -1);
    virtual Integer GetItemWidth(Integer AIndex);
    virtual bool IsVisible();
    virtual void SetScrollWidth(Integer AValue);
    virtual String GetItemText(Integer AIndex);
    // Hot-tracking and the scroll bars follow; OnSelectItem fires.
    void SetItemIndex(Integer Value);
    Integer ItemIndex() { return TcxCustomInnerListBox::ItemIndex(); }
    void AdjustItemCount(Integer ACount);
    void RecreateListWindow() { RecreateWnd(); }
    virtual void UpdateListLayout() {}
    // The editor that owns the popup window holding the list; nil outside one.
    TcxCustomEdit* GetOwnerEdit();

    bool HotTrack() const { return FHotTrack; }
    void SetHotTrack(bool Value) { FHotTrack = Value; }
    const TNotifyEvent& OnSelectItem() const { return FOnSelectItem; }
    void SetOnSelectItem(TNotifyEvent Value) { FOnSelectItem = std::move(Value); }

protected:
    // Owner drawing of one item; False lets the default drawing run.
    virtual bool DrawListItem(Integer, const TRect&, TOwnerDrawState) { return false; }
    void Click() override;
    bool DrawsFocusRect() override;
    void DrawItem(Integer Index, const TRect& Rect, TOwnerDrawState State) override;
    void MeasureItem(Integer Index, Integer& Height) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) override;
    void WndProc(TMessage& Message) override;

private:
    void SelectionMoved();

    bool FHotTrack = true;
    TNotifyEvent FOnSelectItem;
};

// ==== View data and view info

using TcxTextEditCustomDrawHandler = std::function<void(TcxCanvas* ACanvas, TRect& ARect)>;

// The laid-out text of one calculation.
struct TcxTextOutData {
    bool ForceEndEllipsis = false;
    bool Initialized = false;
    Integer RowCount = 0;
    Integer SelStart = 0;
    Integer SelLength = 0;
    TColor SelBackgroundColor = clDefault;
    TColor SelTextColor = clDefault;
    TcxTextParams TextParams;
    TRect TextRect;
    TcxTextRows TextRows;
};

class TcxCustomTextEditViewInfo : public TcxCustomEditViewInfo {
    QV_CLASS(TcxCustomTextEditViewInfo, TcxCustomEditViewInfo)
    TcxCustomTextEditViewInfo() = default;
    ~TcxCustomTextEditViewInfo() override;

    void Offset(Integer DX, Integer DY) override;
    TcxEditBackgroundPaintingStyle ReadBackgroundPaintingStyle() override;
    using TcxCustomEditViewInfo::NeedShowHint;
    bool NeedShowHint(TcxCanvas* ACanvas, const TPoint& P, TRect& ATextRect, bool& AIsMultiLine, String& AText,
                      const TRect& AVisibleBounds) override;
    // Lays the text out once per calculation and draws it with its selection highlighted.
    virtual void DrawText(TcxCanvas* ACanvas);
    // The baseline of the text's first row by the vertical alignment.
    virtual Integer GetTextBaseLine();

    bool ComboBoxStyle = false;
    TcxTextEditCustomDrawHandler CustomDrawHandler;
    bool DrawSelectionBar = false;
    Cardinal DrawTextFlags = 0;
    TcxEditEditingStyle EditingStyle = esEdit;
    bool HasPopupWindow = false;
    bool IsEditClass = false;
    bool IsOwnerDrawing = false;
    Integer MaxLineCount = 0;
    Integer SelStart = 0;
    Integer SelLength = 0;
    TColor SelTextColor = clDefault;
    TColor SelBackgroundColor = clDefault;
    String Text;
    TcxTextOutData TextOutData;
    TRect TextRect;

protected:
    void PaintContent(TcxCanvas* ACanvas) override;
};

class TcxCustomTextEditViewData : public TcxCustomEditViewData {
    QV_CLASS(TcxCustomTextEditViewData, TcxCustomEditViewData)
    explicit TcxCustomTextEditViewData(TcxCustomEditProperties* AProperties) : TcxCustomEditViewData(AProperties) {}

    void Calculate(TcxCanvas* ACanvas, const TRect& ABounds, const TPoint& P, TcxMouseButton Button,
                   TShiftState Shift, TcxCustomEditViewInfo* AViewInfo, bool AIsMouseEvent) override;
    Variant EditValueToDrawValue(const Variant& AEditValue, TcxCustomEditViewInfo* AViewInfo) override;
    TRect GetClientExtent(TcxCanvas* ACanvas, TcxCustomEditViewInfo* AViewInfo) override;

    virtual bool IsEditorEditClass();
    virtual Integer GetMaxLineCount() { return MaxLineCount; }
    virtual bool IsComboBoxStyle() { return false; }
    virtual void CalculateDrawTextFlags(TcxCanvas* ACanvas, TcxCustomTextEditViewInfo* AViewInfo);
    virtual void DisplayValueToDrawValue(const Variant& ADisplayValue, TcxCustomTextEditViewInfo* AViewInfo);
    virtual Cardinal GetDrawTextFlags();
    virtual TRect GetDrawTextOffset();
    // The view data's selection and its colours into the view info.
    void PrepareSelection(TcxCustomTextEditViewInfo* AViewInfo);

    TcxCustomTextEditProperties* Properties() const {
        return static_cast<TcxCustomTextEditProperties*>(TcxCustomEditViewData::Properties());
    }
    bool IsValueFormatted() const { return FIsValueFormatted; }

protected:
    void UpdateButtonNativePart(HTHEME ATheme, TcxEditButtonViewInfo* AButtonViewInfo) override;
    void CacheProperties() override;
    void ConvertEditValueToText(const Variant& AEditValue, String& AText) override;
    void CalculateContentSize(TcxCanvas* ACanvas, const Variant& AEditValue, TSize& ASize,
                              const TcxEditSizeProperties& AEditSizeProperties) override;
    // The size of a text laid out with AFlags under the size properties.
    TSize GetTextSize(TcxCanvas* ACanvas, const String& AText, Cardinal AFlags,
                      const TcxEditSizeProperties& AEditSizeProperties);
    // A standalone editor in a fixed-list or no-edit style keeps its text a pixel off its
    // frame.
    bool HasExtraTextOffset();

private:
    void CalculateMultiRowFlags(TcxCanvas* ACanvas, TcxCustomTextEditViewInfo* AViewInfo);

    bool FIsValueFormatted = false;
};

// ---- Unit life

// Registers the text editor with the editor registry and its filter helper.
void cxTextEditPropertiesInitialization();
void cxTextEditPropertiesFinalization();
