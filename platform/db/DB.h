#pragma once
// The host dataset framework: the dataset with its state machine and ring of record buffers,
// fields and field definitions, data sources and data links, parameters and connections.
//
// A dataset descendant supplies the storage: it allocates record buffers, fills them in
// GetRecord, moves its cursor in the Internal* steps and moves field values between a record
// buffer and a field in GetFieldData/SetFieldData. This class keeps the buffers, the state,
// the events and the notifications, and calls the descendant's steps in the host's order.
//
// Record buffers are byte blocks (TRecordBuffer) of the descendant's layout; bookmarks are
// byte arrays (TBookmark) of BookmarkSize bytes.
//
// Field value buffers: a field moves its value through a buffer of DataSize bytes in the
// native format of its type: strings are NUL-terminated (8-bit text in the ANSI code page for
// ftString, UTF-16 for ftWideString), ftSmallint/ftWord/ftBoolean 2 bytes (Boolean as a
// 16-bit flag), ftInteger/ftAutoInc/ftLongWord 4, ftLargeint 8, ftFloat and ftCurrency a
// Double, ftBCD and ftFMTBcd a TBcd, ftDate 4 bytes (days since 0001-01-01 counted from 1),
// ftTime 4 bytes (milliseconds of the day), ftDateTime a Double (milliseconds since
// 0001-01-01), ftTimeStamp a TSQLTimeStamp, ftBytes Size bytes, ftVarBytes a 16-bit length and
// Size bytes, ftGuid 38 characters and a NUL in 8-bit text, ftVariant a live Variant object.
// The non-native forms, which fields ask for with NativeFormat false, are a TDateTime for the
// three date and time types and a Currency for ftBCD; DataConvert turns one into the other.
//
// Destruction: closing runs the descendant's InternalClose and FreeRecordBuffer, which a base
// destructor can no longer reach. Free() closes the dataset while it is whole; a descendant
// that may be deleted directly calls Close() (or Destroying() and Close()) in its own
// destructor.

#include "platform/rtl/Bcd.h"
#include "platform/rtl/Collection.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SqlTimeStamp.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Types.h"
#include "platform/rtl/TypeInfo.h"
#include "platform/rtl/Variant.h"

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

class TDataSet;
class TField;
class TFields;
class TFieldDef;
class TFieldDefs;
class TObjectField;
class TBlobField;
class TDataSource;
class TDataLink;
class TParam;
class TParams;
class TCustomConnection;

// Tells each listener of `listeners` as the list stands now, skipping one that an earlier
// listener's handler took off the list meanwhile (and not telling one it added). Events come
// for every value written and every scroll, so a lone listener is told without a copy of the
// list and the usual few are copied to the stack, not the heap.
template <typename TListener, typename Tell>
void TellListeners(const std::vector<TListener*>& listeners, Tell tell) {
    const std::size_t count = listeners.size();
    if (count == 0) return;
    if (count == 1) {
        // Nobody else to tell once its handlers have run, whatever they did to the list.
        tell(listeners.front());
        return;
    }
    TListener* few[4];
    std::vector<TListener*> many;
    TListener* const* snapshot = few;
    if (count <= std::size(few)) {
        std::copy(listeners.begin(), listeners.end(), few);
    } else {
        many = listeners;
        snapshot = many.data();
    }
    for (std::size_t i = 0; i < count; ++i)
        if (std::find(listeners.begin(), listeners.end(), snapshot[i]) != listeners.end()) tell(snapshot[i]);
}

// --- Errors -------------------------------------------------------------------------------

QV_DECLARE_EXCEPTION(EDatabaseError, Exception);

// Raises EDatabaseError; with a named component the text is "<name>: <message>".
[[noreturn]] void DatabaseError(const String& Message, TComponent* Component = nullptr);
[[noreturn]] void DatabaseErrorFmt(const String& Message, std::initializer_list<TVarRec> Args,
                                   TComponent* Component = nullptr);

// The host's message texts, for descendants that raise the same errors.
inline constexpr const Char* SFieldNotFound = u"Field '%s' not found";
inline constexpr const Char* SDataSetClosed = u"Cannot perform this operation on a closed dataset";
inline constexpr const Char* SDataSetOpen = u"Cannot perform this operation on an open dataset";
inline constexpr const Char* SDataSetEmpty = u"Cannot perform this operation on an empty dataset";
inline constexpr const Char* SDataSetReadOnly = u"Cannot modify a read-only dataset";
inline constexpr const Char* SNotEditing = u"Dataset not in edit or insert mode";
inline constexpr const Char* SFieldReadOnly = u"Field '%s' cannot be modified";
inline constexpr const Char* SFieldRequired = u"Field '%s' must have a value";
inline constexpr const Char* SRecordNotFound = u"Record not found";
inline constexpr const Char* SFieldNameMissing = u"Field name missing";
inline constexpr const Char* SDuplicateFieldName = u"Duplicate field name '%s'";
inline constexpr const Char* SDuplicateName = u"Duplicate name '%s' in %s";
inline constexpr const Char* SFieldTypeMismatch = u"Type mismatch for field '%s', expecting: %s actual: %s";
inline constexpr const Char* SFieldAccessError = u"Cannot access field '%s' as type %s";
inline constexpr const Char* SFieldRangeError = u"%s is not a valid value for field '%s'. The allowed range is %s to %s";
inline constexpr const Char* SInvalidIntegerValue = u"'%s' is not a valid integer value for field '%s'";
inline constexpr const Char* SInvalidFloatValue = u"'%s' is not a valid floating point value for field '%s'";
inline constexpr const Char* SInvalidBoolValue = u"'%s' is not a valid boolean value for field '%s'";
inline constexpr const Char* SInvalidBcdValue = u"'%s' is not a valid BCD value for field '%s'";
inline constexpr const Char* SFieldValueError = u"Invalid value for field '%s'";
inline constexpr const Char* SDataSetMissing = u"Field '%s' has no dataset";
inline constexpr const Char* SUnknownFieldType = u"Field '%s' is of an unknown type";
inline constexpr const Char* SFieldSizeError = u"Invalid size for field '%s'";
inline constexpr const Char* SLookupInfoError = u"Lookup information for field '%s' is incomplete";
inline constexpr const Char* SCircularDataLink = u"Circular datalinks are not allowed";
inline constexpr const Char* SDataSourceChange = u"DataSource cannot be changed";
inline constexpr const Char* SParameterNotFound = u"Parameter '%s' not found";
inline constexpr const Char* SInvalidFieldKind = u"Invalid FieldKind";
inline constexpr const Char* SNotReplicatable = u"Operation not supported";
inline constexpr const Char* SProviderSQLNotSupported = u"SQL not supported: %s";
inline constexpr const Char* SProviderExecuteNotSupported = u"Execute not supported: %s";
inline constexpr const Char* SBcdOverflow = u"BCD overflow";

// --- Enumerations -------------------------------------------------------------------------

// The host's ordinals; the Oracle layer adds its own kinds from 100 up as TFieldType values.
enum TFieldType : Byte {
    ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD,
    ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic,
    ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString,
    ftLargeint, ftADT, ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob, ftVariant,
    ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd, ftFixedWideChar, ftWideMemo,
    ftOraTimeStamp, ftOraInterval, ftLongWord, ftShortint, ftByte, ftExtended, ftConnection,
    ftParams, ftStream, ftTimeStampOffset, ftObject, ftSingle
};
using TFieldTypes = TSet<TFieldType, 256>;
constexpr Integer FieldTypeCount = ftSingle + 1;

// "String", "SmallInt", ... as the host names the types in messages; "Unknown" beyond them.
String FieldTypeName(TFieldType Type);
// Bytes of the value buffer of a fixed-size kind (integers, floats, dates, BCD, time stamps);
// 0 for kinds whose size depends on the value or the definition (text, bytes, blobs).
Integer FixedFieldDataSize(TFieldType Type);

extern const TFieldTypes ObjectFieldTypes;  // ftADT, ftArray, ftReference, ftDataSet
extern const TFieldTypes BlobFieldTypes;    // ftBlob .. ftTypedBinary, ftOraBlob, ftOraClob, ftWideMemo
extern const TFieldTypes StringFieldTypes;  // ftString, ftFixedChar, ftWideString, ftFixedWideChar, ftGuid

enum TDataSetState : Byte {
    dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter, dsNewValue,
    dsOldValue, dsCurValue, dsBlockRead, dsInternalCalc, dsOpening
};
using TDataSetStates = TSet<TDataSetState, 16>;
extern const TDataSetStates dsEditModes;   // edit, insert, set-key
extern const TDataSetStates dsWriteModes;  // the edit modes, calc-fields, filter, new value, internal calc

enum TDataEvent : Byte {
    deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll, deLayoutChange,
    deUpdateRecord, deUpdateState, deCheckBrowseMode, dePropertyChange, deFieldListChange,
    deFocusControl, deParentScroll, deConnectChange, deReconcileError, deDisabledStateChange
};

enum TFieldKind : Byte { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };
using TFieldKinds = TSet<TFieldKind, 8>;

enum TGetMode : Byte { gmCurrent, gmNext, gmPrior };
enum TGetResult : Byte { grOK, grBOF, grEOF, grError };
enum TBookmarkFlag : Byte { bfCurrent, bfBOF, bfEOF, bfInserted };
enum TResyncModeItem : Byte { rmExact, rmCenter };
using TResyncMode = TSet<TResyncModeItem, 8>;
enum TDataAction : Byte { daFail, daAbort, daRetry };
enum TUpdateAction : Byte { uaFail, uaAbort, uaSkip, uaRetry, uaApplied };
enum TUpdateKind : Byte { ukModify, ukInsert, ukDelete };
enum TUpdateStatus : Byte { usUnmodified, usModified, usInserted, usDeleted };
using TUpdateStatusSet = TSet<TUpdateStatus, 8>;
enum TLocateOption : Byte { loCaseInsensitive, loPartialKey };
using TLocateOptions = TSet<TLocateOption, 8>;
enum TFilterOption : Byte { foCaseInsensitive, foNoPartialCompare };
using TFilterOptions = TSet<TFilterOption, 8>;
enum TBlobStreamMode : Byte { bmRead, bmWrite, bmReadWrite };
enum TFieldAttribute : Byte { faHiddenCol, faReadonly, faRequired, faLink, faUnNamed, faFixed };
using TFieldAttributes = TSet<TFieldAttribute, 8>;
enum TProviderFlag : Byte { pfInUpdate, pfInWhere, pfInKey, pfHidden, pfRefreshOnInsert, pfRefreshOnUpdate };
using TProviderFlags = TSet<TProviderFlag, 8>;
enum TAutoRefreshFlag : Byte { arNone, arAutoInc, arDefault };
QV_ENUM_NAMES(TFieldKind, u"fkData", u"fkCalculated", u"fkLookup", u"fkInternalCalc", u"fkAggregate")
QV_ENUM_NAMES(TProviderFlag, u"pfInUpdate", u"pfInWhere", u"pfInKey", u"pfHidden", u"pfRefreshOnInsert",
              u"pfRefreshOnUpdate")
QV_ENUM_NAMES(TAutoRefreshFlag, u"arNone", u"arAutoInc", u"arDefault")
enum TParamType : Byte { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };
using TParamTypes = TSet<TParamType, 8>;

using TRecordBuffer = Byte*;
using TBookmark = TBytes;
// A field handed to FocusControl: a link that takes the focus clears it.
using TFieldRef = TField**;

// --- Events -------------------------------------------------------------------------------

using TDataSetNotifyEvent = std::function<void(TDataSet* DataSet)>;

// Listeners a library adds to a dataset's events beside the application's own handler,
// which stays untouched: each runs just before or just after that handler, in the order
// the listeners were added. Several libraries may listen to one dataset, and each leaves
// whenever it likes, also after the dataset is gone.
enum TDataSetListenedEvent {
    dleAfterOpen, dleAfterClose, dleAfterInsert, dleAfterEdit, dleAfterPost, dleAfterCancel, dleBeforeDelete,
    dleAfterScroll
};
enum TDataSetListenerOrder { dloBeforeHandler, dloAfterHandler };
class TDataSetEventListeners;

// One listener's place: resetting or destroying it removes the listener.
class TDataSetEventSubscription {
public:
    TDataSetEventSubscription() = default;
    TDataSetEventSubscription(std::weak_ptr<TDataSetEventListeners> Listeners, Integer Id)
        : FListeners(std::move(Listeners)), FId(Id) {}
    ~TDataSetEventSubscription() { Reset(); }
    TDataSetEventSubscription(TDataSetEventSubscription&& Other) noexcept
        : FListeners(std::move(Other.FListeners)), FId(Other.FId) {
        Other.FId = 0;
    }
    TDataSetEventSubscription& operator=(TDataSetEventSubscription&& Other) noexcept;
    TDataSetEventSubscription(const TDataSetEventSubscription&) = delete;
    TDataSetEventSubscription& operator=(const TDataSetEventSubscription&) = delete;
    void Reset();
    // Still listening: subscribed and the dataset still there.
    bool Listening() const;

private:
    std::weak_ptr<TDataSetEventListeners> FListeners;
    Integer FId = 0;
};
using TDataSetErrorEvent = std::function<void(TDataSet* DataSet, EDatabaseError& E, TDataAction& Action)>;
using TFilterRecordEvent = std::function<void(TDataSet* DataSet, bool& Accept)>;
using TFieldNotifyEvent = std::function<void(TField* Sender)>;
using TFieldGetTextEvent = std::function<void(TField* Sender, String& Text, bool DisplayText)>;
using TFieldSetTextEvent = std::function<void(TField* Sender, const String& Text)>;
using TDataChangeEvent = std::function<void(TObject* Sender, TField* Field)>;
using TUpdateErrorEvent =
    std::function<void(TDataSet* DataSet, EDatabaseError& E, TUpdateKind UpdateKind, TUpdateAction& UpdateAction)>;
using TUpdateRecordEvent = std::function<void(TDataSet* DataSet, TUpdateKind UpdateKind, TUpdateAction& UpdateAction)>;
using TLoginEvent = std::function<void(TObject* Sender, const String& Username, const String& Password)>;
using TConnectChangeEvent = std::function<void(TObject* Sender, bool Connecting)>;

// --- Field and parameter names ------------------------------------------------------------

// The next name of a ';'-separated list from Pos (1-based), trimmed; Pos moves past the ';'.
String ExtractFieldName(const String& Fields, Integer& Pos);

// --- Field definitions --------------------------------------------------------------------

// A collection item with a name that is unique in its collection.
class TNamedItem : public TCollectionItem {
    QV_CLASS(TNamedItem, TCollectionItem)

    explicit TNamedItem(TCollection* Collection) : TCollectionItem(Collection) {}
    const String& Name() const { return name_; }
    // PlainNameKey(Name()), kept with the name: fields made from a definition at every open
    // take it instead of working it out again.
    std::uint64_t NameKey() const { return nameKey_; }
    // EDatabaseError "Duplicate name '%s' in %s" when another item has that name.
    virtual void SetName(const String& Value);
    String GetNamePath() override;

protected:
    String GetDisplayName() override { return name_; }

private:
    String name_;
    std::uint64_t nameKey_ = PlainNameKeyOfEmpty();
    static std::uint64_t PlainNameKeyOfEmpty();
};

// A collection of named items that knows when its contents were last brought up to date.
class TDefCollection : public TOwnedCollection {
    QV_CLASS(TDefCollection, TOwnedCollection)

    TDefCollection(TPersistent* AOwner, TClass ItemClass) : TOwnedCollection(AOwner, ItemClass) {}
    TDataSet* DataSet() const { return dataSet_; }
    bool Updated() const { return updated_; }
    void SetUpdated(bool Value) { updated_ = Value; }
    // The item of that name (case-insensitive), null when absent.
    TNamedItem* Find(const String& AName) const;
    Integer IndexOf(const String& AName) const;
    void GetItemNames(TStrings* List) const;

protected:
    void SetDataSet(TDataSet* Value) { dataSet_ = Value; }
    void Update(TCollectionItem* Item) override;

private:
    TDataSet* dataSet_ = nullptr;
    bool updated_ = false;
};

class TFieldDefs;

class TFieldDef : public TNamedItem {
    QV_CLASS(TFieldDef, TNamedItem)

    explicit TFieldDef(TCollection* Collection);
    ~TFieldDef() override;

    void Assign(TPersistent* Source) override;
    // Creates the field of this definition (and of its children for object fields) owned by
    // Owner; FieldName overrides the name (the dotted name of a flattened child).
    TField* CreateField(TComponent* Owner, TObjectField* ParentField = nullptr, const String& FieldName = String(),
                        bool CreateChildren = true);
    TFieldDef* AddChild();
    bool HasChildDefs() const;
    TFieldDefs* ChildDefs();
    TFieldDef* ParentDef() const;
    TFieldDefs* FieldDefs() const;
    TDataSet* DataSet() const;

    TFieldAttributes Attributes() const { return attributes_; }
    void SetAttributes(TFieldAttributes Value);
    TFieldType DataType() const { return dataType_; }
    void SetDataType(TFieldType Value);
    // The field class of the data type (the dataset's answer, else the default class).
    TClass FieldClass() const;
    Integer FieldNo() const { return fieldNo_ > 0 ? fieldNo_ : Index() + 1; }
    void SetFieldNo(Integer Value) { fieldNo_ = Value; }
    bool InternalCalcField() const { return internalCalcField_; }
    void SetInternalCalcField(bool Value) { internalCalcField_ = Value; }
    Integer Precision() const { return precision_; }
    void SetPrecision(Integer Value);
    bool Required() const { return attributes_.Contains(faRequired); }
    void SetRequired(bool Value);
    Integer Size() const { return size_; }
    void SetSize(Integer Value);

private:
    TFieldType dataType_ = ftUnknown;
    Integer fieldNo_ = 0;
    Integer precision_ = 0;
    Integer size_ = 0;
    bool internalCalcField_ = false;
    TFieldAttributes attributes_;
    TFieldDefs* childDefs_ = nullptr;
};

class TFieldDefs : public TDefCollection {
    QV_CLASS(TFieldDefs, TDefCollection)

    // The owner is the dataset, or the parent definition of child definitions.
    explicit TFieldDefs(TPersistent* AOwner);

    TFieldDef* Items(Integer Index) const { return static_cast<TFieldDef*>(TCollection::Items(Index)); }
    TFieldDef* AddFieldDef();
    using TDefCollection::Add;
    TFieldDef* Add(const String& Name, TFieldType DataType, Integer Size = 0, bool Required = false);
    // EDatabaseError "Field '%s' not found" when absent.
    TFieldDef* Find(const String& Name) const;
    TFieldDef* ParentDef() const { return parentDef_; }
    bool HiddenFields() const { return hiddenFields_; }
    void SetHiddenFields(bool Value) { hiddenFields_ = Value; }
    // Brings the definitions up to date from the dataset (InitFieldDefs) unless they are.
    void Update();
    // Every definition, children after their parent, with its dotted full name.
    void GetFlatList(std::vector<std::pair<String, TFieldDef*>>& List) const;

protected:
    void Update(TCollectionItem* Item) override;

private:
    TFieldDef* parentDef_ = nullptr;
    bool hiddenFields_ = false;
};

// --- Fields -------------------------------------------------------------------------------

// A set of the characters a field accepts while typing. Characters above U+00FF are accepted
// unless the set is restricted to its listed characters (as numeric fields are).
class TFieldChars {
public:
    static TFieldChars All();
    static TFieldChars Of(std::u16string_view chars);
    bool Contains(Char c) const { return c < 256 ? bits_.test(c) : wide_; }
    TFieldChars& Include(Char c);
    TFieldChars& Exclude(Char c);
    bool AcceptsWide() const { return wide_; }
    void SetAcceptsWide(bool Value) { wide_ = Value; }
    bool operator==(const TFieldChars&) const = default;

private:
    std::bitset<256> bits_;
    bool wide_ = false;
};

// The cached key/value pairs of a lookup field.
class TLookupList {
public:
    void Add(const Variant& AKey, const Variant& AValue);
    void Clear() { items_.clear(); }
    Integer Count() const { return static_cast<Integer>(items_.size()); }
    // Null when no key matches.
    Variant ValueOfKey(const Variant& AKey) const;

private:
    std::vector<std::pair<Variant, Variant>> items_;
};

class TField : public TComponent {
    QV_CLASS(TField, TComponent)

    explicit TField(TComponent* AOwner);
    ~TField() override;

    void Assign(TPersistent* Source) override;
    // Copies the value of a field of any kind (Null for a null one).
    void AssignValue(const Variant& Value) { SetAsVariant(Value); }
    // Writes the null value.
    virtual void Clear();
    // Asks the dataset's controls to put the focus on this field.
    void FocusControl();
    // Reads the value into Buffer (DataSize bytes; null Buffer only tests for a value) and
    // answers whether there is one. While OnValidate runs it reads the value being validated.
    bool GetData(void* Buffer, bool NativeFormat = true);
    // Writes Buffer (null writes the null value) through the dataset.
    void SetData(const void* Buffer, bool NativeFormat = true);
    virtual bool IsValidChar(Char InputChar);
    // Runs OnValidate with Buffer as the value being written.
    void Validate(const void* Buffer);
    void RefreshLookupList();
    // Used by field definitions; kinds that carry several types accept them.
    virtual void SetFieldType(TFieldType Value);

    // --- value access ---
    String AsString() { return GetAsString(); }
    virtual void SetAsString(const String& Value);
    AnsiString AsAnsiString() { return GetAsAnsiString(); }
    virtual void SetAsAnsiString(const AnsiString& Value);
    WideString AsWideString() { return GetAsString(); }
    void SetAsWideString(const WideString& Value) { SetAsString(Value); }
    Integer AsInteger() { return GetAsInteger(); }
    virtual void SetAsInteger(Integer Value);
    Int64 AsLargeInt() { return GetAsLargeInt(); }
    virtual void SetAsLargeInt(Int64 Value);
    Double AsFloat() { return GetAsFloat(); }
    virtual void SetAsFloat(Double Value);
    Currency AsCurrency() { return GetAsCurrency(); }
    virtual void SetAsCurrency(Currency Value);
    bool AsBoolean() { return GetAsBoolean(); }
    virtual void SetAsBoolean(bool Value);
    TDateTime AsDateTime() { return GetAsDateTime(); }
    virtual void SetAsDateTime(TDateTime Value);
    TBcd AsBCD() { return GetAsBCD(); }
    virtual void SetAsBCD(const TBcd& Value);
    TSQLTimeStamp AsSQLTimeStamp() { return GetAsSQLTimeStamp(); }
    virtual void SetAsSQLTimeStamp(const TSQLTimeStamp& Value);
    TBytes AsBytes() { return GetAsBytes(); }
    virtual void SetAsBytes(const TBytes& Value);
    Variant AsVariant() { return GetAsVariant(); }
    // Null and Empty clear the field.
    void SetAsVariant(const Variant& Value);
    Variant Value() { return GetAsVariant(); }
    void SetValue(const Variant& Value) { SetAsVariant(Value); }
    Variant OldValue();
    Variant CurValue();
    Variant NewValue();
    void SetNewValue(const Variant& Value);
    bool IsNull();

    // Text for editing (EditFormat, OnGetText with DisplayText false) and for display.
    String Text();
    // Through OnSetText when assigned, else DoSetText.
    void SetText(const String& Value);
    String DisplayText();
    // What the field's class is, for places that show a value without a text of its own:
    // "(Kind)", upper-cased while the field holds a value.
    String ClassDesc() { return GetClassDesc(); }
    // The same into Text, reusing its storage: for callers that read value after value.
    void GetDisplayText(String& Text);

    // --- properties ---
    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* ADataSet);
    const String& FieldName() const { return fieldName_; }
    void SetFieldName(const String& Value);
    // "Parent.Child" for the children of object fields.
    String FullName() const;
    Integer FieldNo() const { return fieldNo_; }
    TFieldKind FieldKind() const { return fieldKind_; }
    void SetFieldKind(TFieldKind Value);
    TFieldType DataType() const { return dataType_; }
    virtual Integer DataSize() const;
    Integer Size() const { return size_; }
    void SetSize(Integer Value);
    Integer Offset() const { return offset_; }
    bool Calculated() const { return fieldKind_ == fkCalculated; }
    void SetCalculated(bool Value);
    bool Lookup() const { return fieldKind_ == fkLookup; }
    void SetLookup(bool Value);
    virtual bool IsBlob() const { return false; }
    bool CanModify();
    Integer Index() const;
    void SetIndex(Integer Value);
    TObjectField* ParentField() const { return parentField_; }
    void SetParentField(TObjectField* Value);
    // The field itself when it is an object field (a blob field), else null: the dataset asks
    // this of every field at every post, where a dynamic_cast would cost more than the post.
    TObjectField* ObjectFieldOrNull() const { return asObjectField_; }
    TBlobField* BlobFieldOrNull() const { return asBlobField_; }

    String DisplayLabel() const { return displayLabel_.empty() ? fieldName_ : displayLabel_; }
    void SetDisplayLabel(const String& Value);
    // A label or width of the field's own, not the one it shows by default.
    bool IsDisplayLabelStored() const { return !displayLabel_.empty(); }
    bool IsDisplayWidthStored() const { return displayWidth_ > 0; }
    String DisplayName() const { return DisplayLabel(); }
    Integer DisplayWidth() { return displayWidth_ > 0 ? displayWidth_ : GetDefaultWidth(); }
    void SetDisplayWidth(Integer Value);
    const String& EditMask() const { return editMask_; }
    void SetEditMask(const String& Value);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment Value);
    bool Visible() const { return visible_; }
    void SetVisible(bool Value);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool Value);
    bool Required() const { return required_; }
    void SetRequired(bool Value) { required_ = Value; }
    const String& Origin() const { return origin_; }
    void SetOrigin(const String& Value) { origin_ = Value; }
    TProviderFlags ProviderFlags() const { return providerFlags_; }
    void SetProviderFlags(TProviderFlags Value) { providerFlags_ = Value; }
    const String& DefaultExpression() const { return defaultExpression_; }
    void SetDefaultExpression(const String& Value) { defaultExpression_ = Value; }
    TAutoRefreshFlag AutoGenerateValue() const { return autoGenerateValue_; }
    void SetAutoGenerateValue(TAutoRefreshFlag Value) { autoGenerateValue_ = Value; }
    const String& CustomConstraint() const { return customConstraint_; }
    void SetCustomConstraint(const String& Value) { customConstraint_ = Value; }
    const String& ConstraintErrorMessage() const { return constraintErrorMessage_; }
    void SetConstraintErrorMessage(const String& Value) { constraintErrorMessage_ = Value; }
    const TFieldChars& ValidChars() const { return validChars_; }
    void SetValidChars(const TFieldChars& Value) { validChars_ = Value; }
    bool IsIndexField() const { return isIndexField_; }
    void SetIsIndexField(bool Value) { isIndexField_ = Value; }

    // Lookup settings.
    TDataSet* LookupDataSet() const { return lookupDataSet_; }
    void SetLookupDataSet(TDataSet* Value);
    const String& LookupKeyFields() const { return lookupKeyFields_; }
    void SetLookupKeyFields(const String& Value);
    const String& LookupResultField() const { return lookupResultField_; }
    void SetLookupResultField(const String& Value);
    const String& KeyFields() const { return keyFields_; }
    void SetKeyFields(const String& Value);
    bool LookupCache() const { return lookupCache_; }
    void SetLookupCache(bool Value);
    TLookupList* LookupList();

    // Events.
    const TFieldNotifyEvent& OnChange() const { return onChange_; }
    void SetOnChange(TFieldNotifyEvent Value) { onChange_ = std::move(Value); }
    const TFieldNotifyEvent& OnValidate() const { return onValidate_; }
    void SetOnValidate(TFieldNotifyEvent Value) { onValidate_ = std::move(Value); }
    const TFieldGetTextEvent& OnGetText() const { return onGetText_; }
    void SetOnGetText(TFieldGetTextEvent Value) { onGetText_ = std::move(Value); }
    const TFieldSetTextEvent& OnSetText() const { return onSetText_; }
    void SetOnSetText(TFieldSetTextEvent Value) { onSetText_ = std::move(Value); }

protected:
    friend class TDataSet;
    friend class TFields;
    friend class TFieldDef;
    friend class TObjectField;
    friend class TBlobField;
    // SetFieldName for a name whose PlainNameKey the caller already has (a field definition
    // keeps its own): the key is trusted, so only the friends that hold one may pass it.
    void SetFieldName(const String& Value, std::uint64_t Key);

    // Raises EDatabaseError "Cannot access field '%s' as type %s".
    [[noreturn]] void AccessError(const String& TypeName);
    // Raises the range error with the value and limits as text.
    [[noreturn]] void RangeError(const String& Value, const String& Min, const String& Max);
    void CheckInactive();
    // Runs OnChange; the dataset calls it when the field's value changed.
    virtual void Change();
    void CalcLookupValue();
    virtual Integer GetDefaultWidth() { return 10; }
    virtual String GetClassDesc();
    virtual bool GetIsNull();

    virtual String GetAsString();
    virtual AnsiString GetAsAnsiString();
    virtual Integer GetAsInteger();
    virtual Int64 GetAsLargeInt();
    virtual Double GetAsFloat();
    virtual Currency GetAsCurrency();
    virtual bool GetAsBoolean();
    virtual TDateTime GetAsDateTime();
    virtual TBcd GetAsBCD();
    virtual TSQLTimeStamp GetAsSQLTimeStamp();
    virtual TBytes GetAsBytes();
    virtual Variant GetAsVariant();
    // Writes a value that is neither Null nor Empty.
    virtual void SetVarValue(const Variant& Value);
    virtual void GetText(String& Text, bool DisplayText);
    virtual void DoSetText(const String& Value) { SetAsString(Value); }
    virtual void Bind(bool Binding);
    void SetDataType(TFieldType Value) { dataType_ = Value; }
    // Sets the size without the checks of SetSize (constructors of the kinds).
    void SetSizeValue(Integer Value) { size_ = Value; }
    // Final: a field without a lookup dataset hears its siblings only through the base, which
    // lets its owner skip it (see SetNoticesOnlyThroughBase).
    void Notification(TComponent* AComponent, TOperation Operation) final;
    // The kind's own check of a new size (string fields accept 1 and more, ...).
    virtual void CheckTypeSize(Integer Value);

    TFieldChars validChars_ = TFieldChars::All();

private:
    TDataSet* dataSet_ = nullptr;
    TObjectField* parentField_ = nullptr;
    TObjectField* asObjectField_ = nullptr;
    TBlobField* asBlobField_ = nullptr;
    String fieldName_;
    // PlainNameKey of the name, so a field list matches names without the collator; 0 (a
    // name always compared through the collator) until the name is set.
    std::uint64_t nameKey_ = 0;
    String displayLabel_;
    String editMask_;
    String origin_;
    String defaultExpression_;
    String customConstraint_;
    String constraintErrorMessage_;
    String lookupKeyFields_;
    String lookupResultField_;
    String keyFields_;
    TDataSet* lookupDataSet_ = nullptr;
    std::unique_ptr<TLookupList> lookupList_;
    bool lookupCache_ = false;
    TFieldType dataType_ = ftUnknown;
    TFieldKind fieldKind_ = fkData;
    Integer fieldNo_ = 0;
    Integer size_ = 0;
    Integer offset_ = 0;
    Integer displayWidth_ = 0;
    TAlignment alignment_ = taLeftJustify;
    bool visible_ = true;
    bool readOnly_ = false;
    bool required_ = false;
    bool isIndexField_ = false;
    TProviderFlags providerFlags_{pfInUpdate, pfInWhere};
    TAutoRefreshFlag autoGenerateValue_ = arNone;
    // The value being validated (see Validate) and whether a validation is running.
    const void* validateBuffer_ = nullptr;
    bool validating_ = false;
    TFieldNotifyEvent onChange_;
    TFieldNotifyEvent onValidate_;
    TFieldGetTextEvent onGetText_;
    TFieldSetTextEvent onSetText_;
};

// 8-bit text of at most Size bytes; longer values are cut to Size.
class TStringField : public TField {
    QV_CLASS(TStringField, TField)

    explicit TStringField(TComponent* AOwner);
    Integer DataSize() const override { return Size() + 1; }
    bool FixedChar() const { return fixedChar_; }
    void SetFixedChar(bool Value) { fixedChar_ = Value; }
    bool Transliterate() const { return transliterate_; }
    void SetTransliterate(bool Value) { transliterate_ = Value; }
    void SetAsString(const String& Value) override;
    void SetAsAnsiString(const AnsiString& Value) override;
    void SetAsInteger(Integer Value) override;
    void SetAsLargeInt(Int64 Value) override;
    void SetAsFloat(Double Value) override;
    void SetAsBoolean(bool Value) override;
    void SetAsDateTime(TDateTime Value) override;
    void SetAsCurrency(Currency Value) override { SetAsFloat(Value.ToDouble()); }
    // The stored value as it is, without text conversion; false when null.
    virtual bool GetValue(AnsiString& Value);

protected:
    String GetAsString() override;
    AnsiString GetAsAnsiString() override;
    Integer GetAsInteger() override;
    Int64 GetAsLargeInt() override;
    Double GetAsFloat() override;
    bool GetAsBoolean() override;
    TDateTime GetAsDateTime() override;
    Currency GetAsCurrency() override { return Currency(GetAsFloat()); }
    Variant GetAsVariant() override;
    void GetText(String& Text, bool DisplayText) override;
    void SetVarValue(const Variant& Value) override { SetAsString(VarToStr(Value)); }
    Integer GetDefaultWidth() override { return Size(); }
    void CheckTypeSize(Integer Value) override;

private:
    bool fixedChar_ = false;
    bool transliterate_ = true;
};

// UTF-16 text of at most Size characters.
class TWideStringField : public TStringField {
    QV_CLASS(TWideStringField, TStringField)

    explicit TWideStringField(TComponent* AOwner);
    Integer DataSize() const override { return (Size() + 1) * static_cast<Integer>(sizeof(Char)); }
    void SetAsString(const String& Value) override;
    void SetAsAnsiString(const AnsiString& Value) override;
    bool GetValue(AnsiString& Value) override;
    bool GetValue(String& Value);

protected:
    String GetAsString() override;
    AnsiString GetAsAnsiString() override;
    Variant GetAsVariant() override;
    void GetText(String& Text, bool DisplayText) override;
};

// A GUID as its 38-character text "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}".
class TGuidField : public TStringField {
    QV_CLASS(TGuidField, TStringField)

    explicit TGuidField(TComponent* AOwner);
    TGUID AsGuid();
    void SetAsGuid(const TGUID& Value);
    // EDatabaseError "Invalid value for field '%s'" for text that is not a GUID.
    void SetAsString(const String& Value) override;

protected:
    void CheckTypeSize(Integer Value) override;
};

// Numbers: right-aligned, with display and edit formats (FormatFloat pictures).
class TNumericField : public TField {
    QV_CLASS(TNumericField, TField)

    explicit TNumericField(TComponent* AOwner);
    const String& DisplayFormat() const { return displayFormat_; }
    void SetDisplayFormat(const String& Value);
    const String& EditFormat() const { return editFormat_; }
    void SetEditFormat(const String& Value);

protected:
    // The picture for the text kind asked for ("" when none).
    const String& FormatFor(bool DisplayText) const;

private:
    String displayFormat_;
    String editFormat_;
};

// 32-bit integers (ftInteger) and the base of the smaller integer kinds.
class TIntegerField : public TNumericField {
    QV_CLASS(TIntegerField, TNumericField)

    explicit TIntegerField(TComponent* AOwner);
    Integer MinValue() const { return minValue_; }
    void SetMinValue(Integer Value) { minValue_ = Value; }
    Integer MaxValue() const { return maxValue_; }
    void SetMaxValue(Integer Value) { maxValue_ = Value; }
    Integer DataSize() const override;
    void SetAsString(const String& Value) override;
    void SetAsInteger(Integer Value) override;
    void SetAsLargeInt(Int64 Value) override;
    void SetAsFloat(Double Value) override;
    void SetAsCurrency(Currency Value) override;
    void SetAsBCD(const TBcd& Value) override { SetAsLargeInt(BcdToInt64(Value)); }
    // The stored value; false when null.
    bool GetValue(Int64& Value);

protected:
    String GetAsString() override;
    Integer GetAsInteger() override;
    Int64 GetAsLargeInt() override;
    Double GetAsFloat() override;
    Currency GetAsCurrency() override;
    TBcd GetAsBCD() override;
    Variant GetAsVariant() override;
    void SetVarValue(const Variant& Value) override;
    void GetText(String& Text, bool DisplayText) override;
    Integer GetDefaultWidth() override { return 11; }
    // The range of the storage kind, narrowed by MinValue/MaxValue when either is set.
    void CheckRange(Int64 Value);
    Int64 kindMin_ = INT32_MIN;
    Int64 kindMax_ = INT32_MAX;

private:
    Integer minValue_ = 0;
    Integer maxValue_ = 0;
};

class TSmallintField : public TIntegerField {
    QV_CLASS(TSmallintField, TIntegerField)
    explicit TSmallintField(TComponent* AOwner);
protected:
    Integer GetDefaultWidth() override { return 6; }
};

class TShortintField : public TIntegerField {
    QV_CLASS(TShortintField, TIntegerField)
    explicit TShortintField(TComponent* AOwner);
protected:
    Integer GetDefaultWidth() override { return 4; }
};

class TByteField : public TIntegerField {
    QV_CLASS(TByteField, TIntegerField)
    explicit TByteField(TComponent* AOwner);
protected:
    Integer GetDefaultWidth() override { return 3; }
};

class TWordField : public TIntegerField {
    QV_CLASS(TWordField, TIntegerField)
    explicit TWordField(TComponent* AOwner);
protected:
    Integer GetDefaultWidth() override { return 5; }
};

class TLongWordField : public TIntegerField {
    QV_CLASS(TLongWordField, TIntegerField)
    explicit TLongWordField(TComponent* AOwner);
protected:
    Integer GetDefaultWidth() override { return 10; }
};

// An integer that the server generates: read-only-looking but writable by the dataset.
class TAutoIncField : public TIntegerField {
    QV_CLASS(TAutoIncField, TIntegerField)
    explicit TAutoIncField(TComponent* AOwner);
};

class TLargeintField : public TIntegerField {
    QV_CLASS(TLargeintField, TIntegerField)
    explicit TLargeintField(TComponent* AOwner);
    Int64 LargeMinValue() const { return largeMin_; }
    void SetLargeMinValue(Int64 Value) { largeMin_ = Value; }
    Int64 LargeMaxValue() const { return largeMax_; }
    void SetLargeMaxValue(Int64 Value) { largeMax_ = Value; }
    void SetAsLargeInt(Int64 Value) override;
protected:
    Integer GetAsInteger() override;
    Variant GetAsVariant() override;
    Integer GetDefaultWidth() override { return 15; }
private:
    Int64 largeMin_ = 0;
    Int64 largeMax_ = 0;
};

// Doubles (ftFloat); with Currency set they are shown as money.
class TFloatField : public TNumericField {
    QV_CLASS(TFloatField, TNumericField)

    explicit TFloatField(TComponent* AOwner);
    Integer DataSize() const override { return sizeof(Double); }
    bool IsCurrency() const { return currency_; }
    void SetCurrency(bool Value);
    Integer Precision() const { return precision_; }
    void SetPrecision(Integer Value);
    Double MinValue() const { return minValue_; }
    void SetMinValue(Double Value) { minValue_ = Value; }
    Double MaxValue() const { return maxValue_; }
    void SetMaxValue(Double Value) { maxValue_ = Value; }
    void SetAsString(const String& Value) override;
    void SetAsFloat(Double Value) override;
    void SetAsInteger(Integer Value) override { SetAsFloat(Value); }
    void SetAsLargeInt(Int64 Value) override { SetAsFloat(static_cast<Double>(Value)); }
    void SetAsCurrency(Currency Value) override { SetAsFloat(Value.ToDouble()); }
    void SetAsBCD(const TBcd& Value) override { SetAsFloat(BcdToDouble(Value)); }

protected:
    String GetAsString() override;
    Integer GetAsInteger() override;
    Int64 GetAsLargeInt() override;
    Double GetAsFloat() override;
    Currency GetAsCurrency() override;
    TBcd GetAsBCD() override;
    Variant GetAsVariant() override;
    void SetVarValue(const Variant& Value) override { SetAsFloat(Value.AsDouble()); }
    void GetText(String& Text, bool DisplayText) override;
    Integer GetDefaultWidth() override { return precision_ + 1; }

private:
    bool currency_ = false;
    Integer precision_ = 15;
    Double minValue_ = 0;
    Double maxValue_ = 0;
};

class TCurrencyField : public TFloatField {
    QV_CLASS(TCurrencyField, TFloatField)
    explicit TCurrencyField(TComponent* AOwner);
};

// Fixed-point values of at most 4 decimals (Size), read and written as Currency.
class TBCDField : public TNumericField {
    QV_CLASS(TBCDField, TNumericField)

    explicit TBCDField(TComponent* AOwner);
    Integer DataSize() const override { return sizeof(TBcd); }
    bool IsCurrency() const { return currency_; }
    void SetCurrency(bool Value);
    Integer Precision() const { return precision_; }
    void SetPrecision(Integer Value);
    Currency MinValue() const { return minValue_; }
    void SetMinValue(Currency Value) { minValue_ = Value; }
    Currency MaxValue() const { return maxValue_; }
    void SetMaxValue(Currency Value) { maxValue_ = Value; }
    void SetAsString(const String& Value) override;
    void SetAsCurrency(Currency Value) override;
    void SetAsFloat(Double Value) override { SetAsCurrency(Currency(Value)); }
    void SetAsInteger(Integer Value) override { SetAsCurrency(Currency(Value)); }
    void SetAsLargeInt(Int64 Value) override { SetAsCurrency(Currency(Value)); }
    void SetAsBCD(const TBcd& Value) override;

protected:
    String GetAsString() override;
    Integer GetAsInteger() override;
    Int64 GetAsLargeInt() override;
    Double GetAsFloat() override;
    Currency GetAsCurrency() override;
    TBcd GetAsBCD() override;
    Variant GetAsVariant() override;
    void SetVarValue(const Variant& Value) override { SetAsCurrency(Value.AsCurrency()); }
    void GetText(String& Text, bool DisplayText) override;
    void CheckTypeSize(Integer Value) override;
    Integer GetDefaultWidth() override { return precision_ > 0 ? precision_ + 2 : 10; }

private:
    bool GetCurrencyValue(Currency& Value);
    bool currency_ = false;
    Integer precision_ = 0;
    Currency minValue_;
    Currency maxValue_;
};

// Exact decimals of up to 64 digits, Size of them after the point.
class TFMTBCDField : public TNumericField {
    QV_CLASS(TFMTBCDField, TNumericField)

    explicit TFMTBCDField(TComponent* AOwner);
    Integer DataSize() const override { return sizeof(TBcd); }
    bool IsCurrency() const { return currency_; }
    void SetCurrency(bool Value);
    Integer Precision() const { return precision_; }
    void SetPrecision(Integer Value);
    const String& MinValue() const { return minValue_; }
    void SetMinValue(const String& Value) { minValue_ = Value; }
    const String& MaxValue() const { return maxValue_; }
    void SetMaxValue(const String& Value) { maxValue_ = Value; }
    void SetAsString(const String& Value) override;
    void SetAsBCD(const TBcd& Value) override;
    void SetAsCurrency(Currency Value) override;
    void SetAsFloat(Double Value) override { SetAsBCD(DoubleToBcd(Value)); }
    void SetAsInteger(Integer Value) override { SetAsBCD(IntegerToBcd(Value)); }
    void SetAsLargeInt(Int64 Value) override { SetAsBCD(Int64ToBcd(Value)); }

protected:
    String GetAsString() override;
    Integer GetAsInteger() override;
    Int64 GetAsLargeInt() override;
    Double GetAsFloat() override;
    Currency GetAsCurrency() override;
    TBcd GetAsBCD() override;
    Variant GetAsVariant() override;
    void SetVarValue(const Variant& Value) override { SetAsBCD(VarToBcd(Value)); }
    void GetText(String& Text, bool DisplayText) override;
    void CheckTypeSize(Integer Value) override;
    Integer GetDefaultWidth() override { return precision_ > 0 ? precision_ + 2 : 17; }

private:
    bool currency_ = false;
    Integer precision_ = 15;
    String minValue_;
    String maxValue_;
};

class TBooleanField : public TField {
    QV_CLASS(TBooleanField, TField)

    explicit TBooleanField(TComponent* AOwner);
    Integer DataSize() const override { return sizeof(Word); }
    // "True text;False text" (default "True;False").
    const String& DisplayValues() const { return displayValues_; }
    void SetDisplayValues(const String& Value);
    void SetAsBoolean(bool Value) override;
    // Any leading part of either text, ignoring case; "" clears.
    void SetAsString(const String& Value) override;
    void SetAsInteger(Integer Value) override { SetAsBoolean(Value != 0); }

protected:
    bool GetAsBoolean() override;
    String GetAsString() override;
    Integer GetAsInteger() override;
    Variant GetAsVariant() override;
    void SetVarValue(const Variant& Value) override { SetAsBoolean(Value.AsBoolean()); }
    Integer GetDefaultWidth() override;

private:
    String displayValues_;
    String textValues_[2];  // [false], [true]
};

// Date and time (ftDateTime), and the base of the date-only and time-only kinds.
class TDateTimeField : public TField {
    QV_CLASS(TDateTimeField, TField)

    explicit TDateTimeField(TComponent* AOwner);
    Integer DataSize() const override;
    const String& DisplayFormat() const { return displayFormat_; }
    void SetDisplayFormat(const String& Value);
    void SetAsDateTime(TDateTime Value) override;
    void SetAsString(const String& Value) override;
    void SetAsFloat(Double Value) override { SetAsDateTime(Value); }
    void SetAsSQLTimeStamp(const TSQLTimeStamp& Value) override { SetAsDateTime(SQLTimeStampToDateTime(Value)); }
    bool GetValue(TDateTime& Value);

protected:
    TDateTime GetAsDateTime() override;
    Double GetAsFloat() override;
    String GetAsString() override;
    TSQLTimeStamp GetAsSQLTimeStamp() override;
    Variant GetAsVariant() override;
    void SetVarValue(const Variant& Value) override { SetAsDateTime(VarToDateTime(Value)); }
    void GetText(String& Text, bool DisplayText) override;
    Integer GetDefaultWidth() override;

private:
    String displayFormat_;
};

class TDateField : public TDateTimeField {
    QV_CLASS(TDateField, TDateTimeField)
    explicit TDateField(TComponent* AOwner);
};

class TTimeField : public TDateTimeField {
    QV_CLASS(TTimeField, TDateTimeField)
    explicit TTimeField(TComponent* AOwner);
};

class TSQLTimeStampField : public TField {
    QV_CLASS(TSQLTimeStampField, TField)

    explicit TSQLTimeStampField(TComponent* AOwner);
    Integer DataSize() const override { return sizeof(TSQLTimeStamp); }
    const String& DisplayFormat() const { return displayFormat_; }
    void SetDisplayFormat(const String& Value);
    void SetAsSQLTimeStamp(const TSQLTimeStamp& Value) override;
    void SetAsDateTime(TDateTime Value) override { SetAsSQLTimeStamp(DateTimeToSQLTimeStamp(Value)); }
    void SetAsString(const String& Value) override;

protected:
    TSQLTimeStamp GetAsSQLTimeStamp() override;
    TDateTime GetAsDateTime() override;
    Double GetAsFloat() override { return GetAsDateTime(); }
    String GetAsString() override;
    Variant GetAsVariant() override;
    void SetVarValue(const Variant& Value) override;
    void GetText(String& Text, bool DisplayText) override;
    Integer GetDefaultWidth() override { return 20; }

private:
    String displayFormat_;
};

// Bytes (ftBytes: Size bytes) and variable bytes (ftVarBytes: up to Size bytes).
class TBinaryField : public TField {
    QV_CLASS(TBinaryField, TField)

    explicit TBinaryField(TComponent* AOwner);
    void SetAsBytes(const TBytes& Value) override;
    // Each character is one byte (characters above U+00FF are not bytes: EDatabaseError).
    void SetAsString(const String& Value) override;

protected:
    TBytes GetAsBytes() override;
    String GetAsString() override;
    Variant GetAsVariant() override;
    void SetVarValue(const Variant& Value) override;
    void GetText(String& Text, bool DisplayText) override;
    void CheckTypeSize(Integer Value) override;
};

class TBytesField : public TBinaryField {
    QV_CLASS(TBytesField, TBinaryField)
    explicit TBytesField(TComponent* AOwner);
    Integer DataSize() const override { return Size(); }
};

class TVarBytesField : public TBinaryField {
    QV_CLASS(TVarBytesField, TBinaryField)
    explicit TVarBytesField(TComponent* AOwner);
    Integer DataSize() const override { return Size() + 2; }
};

// Large values kept outside the record and reached through the dataset's blob streams.
class TBlobField : public TField {
    QV_CLASS(TBlobField, TField)

    explicit TBlobField(TComponent* AOwner);
    Integer DataSize() const override { return 0; }
    bool IsBlob() const override { return true; }
    TFieldType BlobType() const { return DataType(); }
    void SetBlobType(TFieldType Value);
    bool Modified() const { return modified_; }
    void SetModified(bool Value) { modified_ = Value; }
    Integer BlobSize();
    void Clear() override;
    void LoadFromStream(TStream* Stream);
    void SaveToStream(TStream* Stream);
    void LoadFromFile(const String& FileName);
    void SaveToFile(const String& FileName);
    void SetAsBytes(const TBytes& Value) override;
    void SetAsString(const String& Value) override;
    void SetAsAnsiString(const AnsiString& Value) override;
    void SetFieldType(TFieldType Value) override;

protected:
    TBytes GetAsBytes() override;
    String GetAsString() override;
    AnsiString GetAsAnsiString() override;
    Variant GetAsVariant() override;
    void SetVarValue(const Variant& Value) override;
    bool GetIsNull() override;
    // "(Memo)" when null, "(MEMO)" with a value, after the type's name.
    void GetText(String& Text, bool DisplayText) override;
    void CheckTypeSize(Integer /*Value*/) override {}
    // The whole blob; false when the dataset has no stream for it.
    bool ReadAll(TBytes& Bytes);
    void WriteAll(const void* Data, Integer Count);

private:
    bool modified_ = false;
};

// 8-bit text in the ANSI code page.
class TMemoField : public TBlobField {
    QV_CLASS(TMemoField, TBlobField)
    explicit TMemoField(TComponent* AOwner);
};

// UTF-16 text.
class TWideMemoField : public TBlobField {
    QV_CLASS(TWideMemoField, TBlobField)
    explicit TWideMemoField(TComponent* AOwner);
    void SetAsString(const String& Value) override;
protected:
    String GetAsString() override;
    Variant GetAsVariant() override;
};

class TGraphicField : public TBlobField {
    QV_CLASS(TGraphicField, TBlobField)
    explicit TGraphicField(TComponent* AOwner);
};

// Any Variant; the value buffer is a live Variant object.
class TVariantField : public TField {
    QV_CLASS(TVariantField, TField)

    explicit TVariantField(TComponent* AOwner);
    Integer DataSize() const override { return sizeof(Variant); }
    void SetAsString(const String& Value) override { SetVarValue(Value); }
    void SetAsInteger(Integer Value) override { SetVarValue(Value); }
    void SetAsLargeInt(Int64 Value) override { SetVarValue(Value); }
    void SetAsFloat(Double Value) override { SetVarValue(Value); }
    void SetAsCurrency(Currency Value) override { SetVarValue(Value); }
    void SetAsBoolean(bool Value) override { SetVarValue(Value); }
    void SetAsDateTime(TDateTime Value) override { SetVarValue(VarFromDateTime(Value)); }
    void SetAsBCD(const TBcd& Value) override { SetVarValue(VarFMTBcdCreate(Value)); }

protected:
    Variant GetAsVariant() override;
    void SetVarValue(const Variant& Value) override;
    String GetAsString() override { return VarToStr(GetAsVariant()); }
    Integer GetAsInteger() override;
    Int64 GetAsLargeInt() override;
    Double GetAsFloat() override;
    Currency GetAsCurrency() override;
    bool GetAsBoolean() override;
    TDateTime GetAsDateTime() override;
    TBcd GetAsBCD() override;
};

// A field made of child fields: objects (ftADT), arrays (ftArray), nested datasets
// (ftDataSet) and references (ftReference). Its value is the array of the children's values.
class TObjectField : public TField {
    QV_CLASS(TObjectField, TField)

    explicit TObjectField(TComponent* AOwner);
    ~TObjectField() override;
    TFields* Fields() const { return fields_.get(); }
    Integer FieldCount() const;
    const String& ObjectType() const { return objectType_; }
    void SetObjectType(const String& Value) { objectType_ = Value; }
    Integer DataSize() const override { return 0; }
    void Clear() override;

protected:
    Variant GetAsVariant() override;
    void SetVarValue(const Variant& Value) override;
    String GetAsString() override;
    bool GetIsNull() override;
    void Bind(bool Binding) override;
    void CheckTypeSize(Integer /*Value*/) override {}

private:
    std::unique_ptr<TFields> fields_;
    String objectType_;
};

class TADTField : public TObjectField {
    QV_CLASS(TADTField, TObjectField)
    explicit TADTField(TComponent* AOwner);
};

class TArrayField : public TObjectField {
    QV_CLASS(TArrayField, TObjectField)
    explicit TArrayField(TComponent* AOwner);
};

class TReferenceField : public TObjectField {
    QV_CLASS(TReferenceField, TObjectField)
    explicit TReferenceField(TComponent* AOwner);
    const String& ReferenceTableName() const { return referenceTableName_; }
    void SetReferenceTableName(const String& Value) { referenceTableName_ = Value; }
    Integer DataSize() const override { return sizeof(Pointer); }
protected:
    Variant GetAsVariant() override;
    void SetVarValue(const Variant& Value) override;
    String GetAsString() override;
    bool GetIsNull() override { return !GetData(nullptr); }
private:
    String referenceTableName_;
};

class TDataSetField : public TObjectField {
    QV_CLASS(TDataSetField, TObjectField)
    explicit TDataSetField(TComponent* AOwner);
    // The dataset that shows the nested rows (set by that dataset).
    TDataSet* NestedDataSet() const { return nestedDataSet_; }
    void SetNestedDataSet(TDataSet* Value) { nestedDataSet_ = Value; }
private:
    TDataSet* nestedDataSet_ = nullptr;
};

// The default field class of a type; null for types without one.
TClass DefaultFieldClass(TFieldType Type);

// The ordered fields of a dataset (or of an object field). The list does not own the fields
// (their owner component does) but Clear frees them, as destroying default fields does.
class TFields : public TObject {
    QV_CLASS(TFields, TObject)

    explicit TFields(TDataSet* ADataSet) : dataSet_(ADataSet) {}
    ~TFields() override;

    Integer Count() const { return static_cast<Integer>(list_.size()); }
    // EListError "List index out of bounds (%d)" for a bad index.
    // Inline: every pass over a dataset's fields (each post checks and fills them) asks for them.
    TField* Fields(Integer Index) const {
        if (Index < 0 || Index >= Count()) [[unlikely]]
            IndexOutOfBounds(Index);
        return list_[static_cast<size_t>(Index)];
    }
    TField* operator[](Integer Index) const { return Fields(Index); }
    void Add(TField* Field);
    void Remove(TField* Field);
    void Clear();
    Integer IndexOf(TField* Field) const;
    TField* FindField(const String& FieldName) const;
    // EDatabaseError "<dataset>: Field '%s' not found".
    TField* FieldByName(const String& FieldName) const;
    TField* FieldByNumber(Integer FieldNo) const;
    // The fields in order, for walking them without an index check per field.
    std::vector<TField*>::const_iterator begin() const { return list_.begin(); }
    std::vector<TField*>::const_iterator end() const { return list_.end(); }
    // EDatabaseError "Field name missing" or "Duplicate field name '%s'".
    void CheckFieldName(const String& FieldName) const;
    void CheckFieldNames(const String& FieldNames) const;
    void GetFieldNames(TStrings* List) const;
    TDataSet* DataSet() const { return dataSet_; }
    TObjectField* ParentField() const { return parentField_; }

protected:
    friend class TField;
    friend class TObjectField;
    void Changed();
    void SetFieldIndex(TField* Field, Integer Value);

private:
    [[noreturn]] static void IndexOutOfBounds(Integer Index);
    // The first field whose name is the same text as Name ignoring case in the locale; Key is
    // PlainNameKey(Name), passed by callers that already have it.
    TField* FindSameName(const String& Name) const;
    TField* FindSameName(const String& Name, std::uint64_t Key) const;
    // CheckFieldName for a name whose PlainNameKey the caller has.
    void CheckNewName(const String& FieldName, std::uint64_t Key) const;

    TDataSet* dataSet_;
    TObjectField* parentField_ = nullptr;
    std::vector<TField*> list_;
};

// --- The dataset --------------------------------------------------------------------------

class TDataSet : public TComponent {
    QV_CLASS(TDataSet, TComponent)

    explicit TDataSet(TComponent* AOwner);
    ~TDataSet() override;
    void BeforeDestruction() override;

    // --- opening and closing ---
    bool Active() const { return state_ != dsInactive && state_ != dsOpening; }
    virtual void SetActive(bool Value);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    void CheckActive();
    void CheckInactive();
    bool DefaultFields() const { return defaultFields_; }
    // The state the calling thread sees the dataset in: the dataset's own, unless a handler
    // runs for it on this thread under a state of this thread alone (TThreadTempState).
    TDataSetState State() const {
        if (threadTempStates_) [[unlikely]]
            return ThreadState();
        return state_;
    }
    bool Modified() const { return modified_; }
    void SetModified(bool Value) { modified_ = Value; }
    bool AutoCalcFields() const { return autoCalcFields_; }
    void SetAutoCalcFields(bool Value) { autoCalcFields_ = Value; }
    bool ObjectView() const { return objectView_; }
    void SetObjectView(bool Value);
    bool SparseArrays() const { return sparseArrays_; }
    virtual void SetSparseArrays(bool Value);
    Integer BlockReadSize() const { return blockReadSize_; }
    virtual void SetBlockReadSize(Integer Value);
    bool IsUniDirectional() const { return isUniDirectional_; }

    // --- navigation ---
    void First();
    void Last();
    void Next();
    void Prior();
    Integer MoveBy(Integer Distance);
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }
    bool IsEmpty() const { return activeRecord_ >= recordCount_; }
    virtual Integer RecNo() { return -1; }
    virtual void SetRecNo(Integer /*Value*/) {}
    virtual Integer RecordCount() { return -1; }
    Integer RecordSize() { return GetRecordSize(); }
    virtual bool IsSequenced() { return true; }
    void Refresh();
    virtual void Resync(TResyncMode Mode);
    bool FindFirst() { return FindRecord(true, true); }
    bool FindLast() { return FindRecord(true, false); }
    bool FindNext() { return FindRecord(false, true); }
    bool FindPrior() { return FindRecord(false, false); }
    bool Found() const { return found_; }

    // --- editing ---
    void Edit();
    void Insert();
    void Append();
    virtual void Post();
    virtual void Cancel();
    virtual void Delete();
    void CheckBrowseMode();
    void UpdateRecord();
    void ClearFields();
    bool CanModify() { return GetCanModify(); }
    // Append or Insert, then the values in field order (Empty skips a field, Null clears it), then Post.
    void AppendRecord(const std::vector<Variant>& Values);
    void InsertRecord(const std::vector<Variant>& Values);
    void SetFields(const std::vector<Variant>& Values);
    virtual TUpdateStatus UpdateStatus() { return usUnmodified; }
    // The cached-updates surface of datasets that keep changes until applied.
    virtual bool CachedUpdates() { return false; }
    virtual bool UpdatesPending() { return false; }

    // --- bookmarks ---
    TBookmark Bookmark() { return GetBookmark(); }
    void SetBookmark(const TBookmark& Value) { GotoBookmark(Value); }
    virtual TBookmark GetBookmark();
    void GotoBookmark(const TBookmark& Bookmark);
    bool BookmarkAvailable();
    virtual bool BookmarkValid(const TBookmark& /*Bookmark*/) { return false; }
    virtual Integer CompareBookmarks(const TBookmark& /*Bookmark1*/, const TBookmark& /*Bookmark2*/) { return 0; }
    Integer BookmarkSize() const { return bookmarkSize_; }

    // --- fields ---
    TFields* Fields() const { return fields_.get(); }
    Integer FieldCount() const { return fields_->Count(); }
    TFieldDefs* FieldDefs() const { return fieldDefs_.get(); }
    void SetFieldDefs(TFieldDefs* Value);
    // Every field, the children of object fields included.
    std::vector<TField*> FieldList() const;
    // Calls Visit(TField*) for each field in the order of FieldList without making the list,
    // for walks that neither add nor remove fields.
    template <class TVisit>
    void ForEachField(TVisit&& Visit) const {
        VisitFields(*fields_, Visit);
    }
    TField* FindField(const String& FieldName) const;
    // EDatabaseError "<name>: Field '<field>' not found" when absent.
    TField* FieldByName(const String& FieldName) const;
    TField* FieldByNumber(Integer FieldNo) const { return fields_->FieldByNumber(FieldNo); }
    // The fields of a ';'-separated list (each must exist).
    void GetFieldList(std::vector<TField*>& List, const String& FieldNames) const;
    void GetFieldNames(TStrings* List) const;
    // One value, or a Variant array for a ';'-separated list.
    Variant FieldValues(const String& FieldName) const;
    void SetFieldValues(const String& FieldName, const Variant& Value);
    void InitFieldDefs();
    void InitFieldDefsFromFields();
    virtual TClass GetFieldClass(TFieldType FieldType);
    Integer CalcFieldsSize() const { return calcFieldsSize_; }
    // Inline: every value read or written asks for it.
    TRecordBuffer ActiveBuffer() const {
        if (activeRecord_ < 0 || static_cast<size_t>(activeRecord_) >= buffers_.size()) return nullptr;
        return buffers_[static_cast<size_t>(activeRecord_)];
    }
    TRecordBuffer CalcBuffer() const {
        if (threadTempStates_) [[unlikely]]
            return ThreadCalcBuffer();
        return calcBuffer_;
    }

    // --- field data (the descendant's storage) ---
    // Null Buffer only tests whether a value is there.
    virtual bool GetFieldData(TField* Field, void* Buffer);
    virtual bool GetFieldData(Integer FieldNo, void* Buffer);
    // With NativeFormat false the value goes through DataConvert.
    virtual bool GetFieldData(TField* Field, void* Buffer, bool NativeFormat);
    virtual void SetFieldData(TField* Field, const void* Buffer);
    virtual void SetFieldData(TField* Field, const void* Buffer, bool NativeFormat);
    virtual TStream* CreateBlobStream(TField* Field, TBlobStreamMode Mode);
    virtual bool GetCurrentRecord(TRecordBuffer /*Buffer*/) { return false; }

    // --- locate and lookup (descendants search) ---
    virtual bool Locate(const String& KeyFields, const Variant& KeyValues, TLocateOptions Options);
    virtual Variant Lookup(const String& KeyFields, const Variant& KeyValues, const String& ResultFields);

    // --- filters ---
    const String& Filter() const { return filterText_; }
    void SetFilter(const String& Value) { SetFilterText(Value); }
    bool Filtered() const { return filtered_; }
    virtual void SetFiltered(bool Value);
    TFilterOptions FilterOptions() const { return filterOptions_; }
    virtual void SetFilterOptions(TFilterOptions Value);
    const TFilterRecordEvent& OnFilterRecord() const { return onFilterRecord_; }
    virtual void SetOnFilterRecord(const TFilterRecordEvent& Value);
    virtual void SetFilterText(const String& Value);

    // --- controls ---
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ != 0; }
    virtual void DataEvent(TDataEvent Event, NativeInt Info);
    // The data source this dataset takes master values from (none here).
    virtual TDataSource* DataSource() { return nullptr; }
    bool IsLinkedTo(TDataSource* ADataSource);
    // The pairs of master and detail fields of a master/detail link.
    virtual void GetDetailLinkFields(std::vector<TField*>& MasterFields, std::vector<TField*>& DetailFields);
    void GetDetailDataSets(std::vector<TDataSet*>& List);

    // --- events ---
    const TDataSetNotifyEvent& BeforeOpen() const { return beforeOpen_; }
    void SetBeforeOpen(TDataSetNotifyEvent V) { beforeOpen_ = std::move(V); }
    const TDataSetNotifyEvent& AfterOpen() const { return afterOpen_; }
    void SetAfterOpen(TDataSetNotifyEvent V) { afterOpen_ = std::move(V); }
    const TDataSetNotifyEvent& BeforeClose() const { return beforeClose_; }
    void SetBeforeClose(TDataSetNotifyEvent V) { beforeClose_ = std::move(V); }
    const TDataSetNotifyEvent& AfterClose() const { return afterClose_; }
    void SetAfterClose(TDataSetNotifyEvent V) { afterClose_ = std::move(V); }
    const TDataSetNotifyEvent& BeforeInsert() const { return beforeInsert_; }
    void SetBeforeInsert(TDataSetNotifyEvent V) { beforeInsert_ = std::move(V); }
    const TDataSetNotifyEvent& AfterInsert() const { return afterInsert_; }
    void SetAfterInsert(TDataSetNotifyEvent V) { afterInsert_ = std::move(V); }
    const TDataSetNotifyEvent& BeforeEdit() const { return beforeEdit_; }
    void SetBeforeEdit(TDataSetNotifyEvent V) { beforeEdit_ = std::move(V); }
    const TDataSetNotifyEvent& AfterEdit() const { return afterEdit_; }
    void SetAfterEdit(TDataSetNotifyEvent V) { afterEdit_ = std::move(V); }
    const TDataSetNotifyEvent& BeforePost() const { return beforePost_; }
    void SetBeforePost(TDataSetNotifyEvent V) { beforePost_ = std::move(V); }
    const TDataSetNotifyEvent& AfterPost() const { return afterPost_; }
    void SetAfterPost(TDataSetNotifyEvent V) { afterPost_ = std::move(V); }
    const TDataSetNotifyEvent& BeforeCancel() const { return beforeCancel_; }
    void SetBeforeCancel(TDataSetNotifyEvent V) { beforeCancel_ = std::move(V); }
    const TDataSetNotifyEvent& AfterCancel() const { return afterCancel_; }
    void SetAfterCancel(TDataSetNotifyEvent V) { afterCancel_ = std::move(V); }
    const TDataSetNotifyEvent& BeforeDelete() const { return beforeDelete_; }
    void SetBeforeDelete(TDataSetNotifyEvent V) { beforeDelete_ = std::move(V); }
    const TDataSetNotifyEvent& AfterDelete() const { return afterDelete_; }
    void SetAfterDelete(TDataSetNotifyEvent V) { afterDelete_ = std::move(V); }
    const TDataSetNotifyEvent& BeforeScroll() const { return beforeScroll_; }
    void SetBeforeScroll(TDataSetNotifyEvent V) { beforeScroll_ = std::move(V); }
    const TDataSetNotifyEvent& AfterScroll() const { return afterScroll_; }
    void SetAfterScroll(TDataSetNotifyEvent V) { afterScroll_ = std::move(V); }
    // Adds a listener to Event beside its handler (see TDataSetListenedEvent); it listens
    // until the answer is reset or destroyed.
    [[nodiscard]] TDataSetEventSubscription ListenEvent(TDataSetListenedEvent Event, TDataSetListenerOrder Order,
                                                        TDataSetNotifyEvent Listener);
    const TDataSetNotifyEvent& BeforeRefresh() const { return beforeRefresh_; }
    void SetBeforeRefresh(TDataSetNotifyEvent V) { beforeRefresh_ = std::move(V); }
    const TDataSetNotifyEvent& AfterRefresh() const { return afterRefresh_; }
    void SetAfterRefresh(TDataSetNotifyEvent V) { afterRefresh_ = std::move(V); }
    const TDataSetNotifyEvent& OnCalcFields() const { return onCalcFields_; }
    void SetOnCalcFields(TDataSetNotifyEvent V) { onCalcFields_ = std::move(V); }
    const TDataSetNotifyEvent& OnNewRecord() const { return onNewRecord_; }
    void SetOnNewRecord(TDataSetNotifyEvent V) { onNewRecord_ = std::move(V); }
    const TDataSetErrorEvent& OnEditError() const { return onEditError_; }
    void SetOnEditError(TDataSetErrorEvent V) { onEditError_ = std::move(V); }
    const TDataSetErrorEvent& OnPostError() const { return onPostError_; }
    void SetOnPostError(TDataSetErrorEvent V) { onPostError_ = std::move(V); }
    const TDataSetErrorEvent& OnDeleteError() const { return onDeleteError_; }
    void SetOnDeleteError(TDataSetErrorEvent V) { onDeleteError_ = std::move(V); }

    // --- provider support: what a data provider asks of a dataset ---
    virtual String ProviderGetTableName() { return String(); }
    // The fields flagged pfInKey, joined with ';'.
    virtual String ProviderGetKeyFields();
    virtual String ProviderGetDefaultOrder() { return String(); }
    virtual bool ProviderInTransaction() { return false; }
    virtual void ProviderStartTransaction() {}
    virtual void ProviderEndTransaction(bool /*Commit*/) {}
    // EDatabaseError "SQL not supported: <sql>" here.
    virtual Integer ProviderExecuteStatement(const String& ASQL, TParams* AParams, TDataSet** ResultSet = nullptr);
    // EDatabaseError "Execute not supported: <name>" here.
    virtual void ProviderExecute();
    virtual TParams* ProviderGetParams() { return nullptr; }
    virtual void ProviderSetParams(TParams* /*AParams*/) {}
    virtual void ProviderSetCommandText(const String& /*CommandText*/) {}
    virtual String ProviderGetQuoteChar() { return u"\""; }
    virtual bool ProviderIsSQLBased() { return false; }
    virtual bool ProviderIsSQLSupported() { return false; }
    virtual void ProviderReset() {}
    virtual bool ProviderUpdateRecord(TUpdateKind /*UpdateKind*/, TDataSet* /*Delta*/) { return false; }

protected:
    friend class TField;
    friend class TFields;
    friend class TDataSource;
    friend class TDataLink;
    friend class TFieldDefs;

    // --- the descendant's storage and cursor ---
    virtual TRecordBuffer AllocRecordBuffer() { return nullptr; }
    virtual void FreeRecordBuffer(TRecordBuffer& Buffer) { Buffer = nullptr; }
    virtual TGetResult GetRecord(TRecordBuffer /*Buffer*/, TGetMode /*GetMode*/, bool /*DoCheck*/) { return grError; }
    virtual Integer GetRecordSize() { return 0; }
    virtual void GetBookmarkData(TRecordBuffer /*Buffer*/, TBookmark& /*Data*/) {}
    virtual void SetBookmarkData(TRecordBuffer /*Buffer*/, const TBookmark& /*Data*/) {}
    virtual TBookmarkFlag GetBookmarkFlag(TRecordBuffer /*Buffer*/) { return bfCurrent; }
    virtual void SetBookmarkFlag(TRecordBuffer /*Buffer*/, TBookmarkFlag /*Value*/) {}
    virtual void InternalOpen() {}
    virtual void InternalClose() {}
    virtual bool IsCursorOpen() { return false; }
    virtual void InternalInitFieldDefs() {}
    virtual void InternalFirst() {}
    virtual void InternalLast() {}
    virtual void InternalGotoBookmark(const TBookmark& /*Bookmark*/) {}
    virtual void InternalSetToRecord(TRecordBuffer /*Buffer*/) {}
    virtual void InternalInitRecord(TRecordBuffer /*Buffer*/) {}
    virtual void InternalAddRecord(TRecordBuffer /*Buffer*/, bool /*Append*/) {}
    virtual void InternalEdit() {}
    virtual void InternalInsert() {}
    // Checks the required fields here; descendants store the record after calling it.
    virtual void InternalPost();
    virtual void InternalCancel() {}
    virtual void InternalDelete() {}
    virtual void InternalRefresh() {}
    // Called inside a catch block by steps that report rather than propagate: the host shows
    // the error; without a user interface here it is raised again.
    virtual void InternalHandleException();
    virtual void InitRecord(TRecordBuffer Buffer);
    virtual void ClearCalcFields(TRecordBuffer /*Buffer*/) {}
    virtual void CalculateFields(TRecordBuffer Buffer);
    virtual void DoOnCalcFields();
    void GetCalcFields(TRecordBuffer Buffer);
    virtual bool GetCanModify() { return true; }
    virtual bool FindRecord(bool /*Restart*/, bool /*GoForward*/) { return false; }
    void SetFound(bool Value) { found_ = Value; }
    virtual void DataConvert(TField* Field, const void* Source, void* Dest, bool ToNative);
    virtual Variant GetStateFieldValue(TDataSetState State, TField* Field);
    virtual void SetStateFieldValue(TDataSetState State, TField* Field, const Variant& Value);
    virtual void OpenCursor(bool InfoQuery = false);
    virtual void CloseCursor();
    void OpenCursorComplete();
    void DoInternalOpen();
    virtual void CreateFields();
    virtual void DestroyFields();
    virtual void BindFields(bool Binding);
    virtual void CheckFieldCompatibility(TField* Field, TFieldDef* FieldDef);
    void CheckRequiredFields();
    void CheckCanModify();
    virtual void BlockReadNext();
    virtual void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void SetBookmarkSize(Integer Value) { bookmarkSize_ = Value; }
    void SetUniDirectional(bool Value) { isUniDirectional_ = Value; }
    void SetDefaultFields(bool Value) { defaultFields_ = Value; }
    // Runs a step of the descendant and asks ErrorEvent what to do when it raises EDatabaseError.
    void CheckOperation(const std::function<void()>& Operation, const TDataSetErrorEvent& ErrorEvent);

    // --- the buffer ring ---
    Integer BufferCount() const { return bufferCount_; }
    Integer ActiveRecord() const { return activeRecord_; }
    Integer CurrentRecord() const { return currentRecord_; }
    Integer RecordCountInBuffers() const { return recordCount_; }
    TRecordBuffer Buffers(Integer Index) const { return buffers_.at(static_cast<size_t>(Index)); }
    // The spare buffer after the records (scratch space for the descendant).
    TRecordBuffer TempBuffer() const;
    virtual void SetBufferCount(Integer Value);
    void SetBufListSize(Integer Value);
    void UpdateBufferCount();
    void ClearBuffers();
    void ActivateBuffers();
    void MoveBuffer(Integer CurIndex, Integer NewIndex);
    virtual Integer GetNextRecords();
    virtual bool GetNextRecord();
    virtual Integer GetPriorRecords();
    virtual bool GetPriorRecord();
    void SetCurrentRecord(Integer Index);
    void UpdateCursorPos();
    void CursorPosChanged() { currentRecord_ = -1; }
    virtual void SetState(TDataSetState Value);
    TDataSetState SetTempState(TDataSetState Value);
    void RestoreState(TDataSetState Value);
    // A temporary state that only the calling thread sees the dataset in, while it lives,
    // with the calculated fields' buffer of that thread when it calculates. A handler the
    // dataset runs on a thread other than the one using it (a fetch worker judging the rows it
    // brings) reads the dataset through it: SetTempState would change the state the other
    // thread reads meanwhile, and so the record its reads pick. They nest; CalculateFields,
    // on a thread in one, calculates in one of its own.
    class TThreadTempState {
    public:
        TThreadTempState(const TDataSet* DataSet, TDataSetState State, TRecordBuffer CalcBuffer = nullptr);
        ~TThreadTempState();
        TThreadTempState(const TThreadTempState&) = delete;
        TThreadTempState& operator=(const TThreadTempState&) = delete;

    private:
        friend class TDataSet;
        const TDataSet* dataSet_;
        TDataSetState state_;
        TRecordBuffer calcBuffer_;
        const TThreadTempState* outer_;
    };
    // CalculateFields for a thread other than the one using the dataset, in a state of its own.
    void CalculateFieldsApart(TRecordBuffer Buffer);
    void FreeFieldBuffers();

    // --- event steps ---
    virtual void DoBeforeOpen();
    virtual void DoAfterOpen();
    virtual void DoBeforeClose();
    virtual void DoAfterClose();
    virtual void DoBeforeInsert();
    virtual void DoAfterInsert();
    virtual void DoBeforeEdit();
    virtual void DoAfterEdit();
    virtual void DoBeforePost();
    virtual void DoAfterPost();
    virtual void DoBeforeCancel();
    virtual void DoAfterCancel();
    virtual void DoBeforeDelete();
    virtual void DoAfterDelete();
    virtual void DoBeforeScroll();
    virtual void DoAfterScroll();
    virtual void DoBeforeRefresh();
    virtual void DoAfterRefresh();
    virtual void DoOnNewRecord();

private:
    template <class TVisit>
    static void VisitFields(const TFields& Fields, TVisit& Visit) {
        for (TField* f : Fields) {
            Visit(f);
            if (TObjectField* obj = f->ObjectFieldOrNull()) VisitFields(*obj->Fields(), Visit);
        }
    }
    void BeginInsertAppend();
    void EndInsertAppend();
    void UpdateCalcFields();
    void AddDataSource(TDataSource* DataSource);
    void RemoveDataSource(TDataSource* DataSource);
    void AdjustFirstRecord(Integer Delta);

    std::unique_ptr<TFields> fields_;
    std::unique_ptr<TFieldDefs> fieldDefs_;
    std::vector<TDataSource*> dataSources_;
    std::vector<TRecordBuffer> buffers_;
    Integer bufferCount_ = 0;
    Integer recordCount_ = 0;
    Integer activeRecord_ = 0;
    Integer currentRecord_ = -1;
    TRecordBuffer calcBuffer_ = nullptr;
    Integer calcFieldsSize_ = 0;
    Integer bookmarkSize_ = 0;
    Integer blockReadSize_ = 0;
    Integer disableCount_ = 0;
    TDataSetState state_ = dsInactive;
    // This thread's temporary states, innermost first; none on nearly every thread.
    inline static constinit thread_local const TThreadTempState* threadTempStates_ = nullptr;
    // This thread's innermost temporary state of this dataset, if any.
    const TThreadTempState* ThreadTempState() const;
    TDataSetState ThreadState() const;
    TRecordBuffer ThreadCalcBuffer() const;
    // The calculation itself, in whatever state the caller has put the dataset.
    void CalculateFieldsOf(TRecordBuffer Buffer);
    TDataSetState disableState_ = dsInactive;
    TDataEvent enableEvent_ = deDataSetChange;
    bool bof_ = true;
    bool eof_ = true;
    bool modified_ = false;
    bool found_ = false;
    bool defaultFields_ = false;
    bool autoCalcFields_ = true;
    bool objectView_ = false;
    bool sparseArrays_ = false;
    bool filtered_ = false;
    bool streamedActive_ = false;
    bool internalOpenComplete_ = false;
    bool isUniDirectional_ = false;
    bool hasCalcFields_ = false;
    String filterText_;
    TFilterOptions filterOptions_;
    TFilterRecordEvent onFilterRecord_;
    TDataSetNotifyEvent beforeOpen_, afterOpen_, beforeClose_, afterClose_, beforeInsert_, afterInsert_,
        beforeEdit_, afterEdit_, beforePost_, afterPost_, beforeCancel_, afterCancel_, beforeDelete_,
        afterDelete_, beforeScroll_, afterScroll_, beforeRefresh_, afterRefresh_, onCalcFields_, onNewRecord_;
    TDataSetErrorEvent onEditError_, onPostError_, onDeleteError_;
    std::shared_ptr<TDataSetEventListeners> eventListeners_;
    void FireListeners(TDataSetListenedEvent Event, TDataSetListenerOrder Order);
    // The listeners around one event step: those before the handler, the step, those after.
    template <typename Step>
    void AroundListeners(TDataSetListenedEvent Event, Step&& HandlerStep) {
        FireListeners(Event, dloBeforeHandler);
        HandlerStep();
        FireListeners(Event, dloAfterHandler);
    }
};

// --- Data sources and links ---------------------------------------------------------------

class TDataSource : public TComponent {
    QV_CLASS(TDataSource, TComponent)

    explicit TDataSource(TComponent* AOwner);
    ~TDataSource() override;

    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* ADataSet);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool Value);
    bool AutoEdit() const { return autoEdit_; }
    void SetAutoEdit(bool Value) { autoEdit_ = Value; }
    // The dataset's state while enabled, dsInactive otherwise.
    TDataSetState State() const { return state_; }
    // Puts a browsing dataset into edit state when AutoEdit is on.
    void Edit();
    bool IsLinkedTo(TDataSet* ADataSet);
    Integer DataLinkCount() const { return static_cast<Integer>(dataLinks_.size()); }
    TDataLink* DataLinks(Integer Index) const { return dataLinks_.at(static_cast<size_t>(Index)); }

    const TNotifyEvent& OnStateChange() const { return onStateChange_; }
    void SetOnStateChange(TNotifyEvent V) { onStateChange_ = std::move(V); }
    const TDataChangeEvent& OnDataChange() const { return onDataChange_; }
    void SetOnDataChange(TDataChangeEvent V) { onDataChange_ = std::move(V); }
    const TNotifyEvent& OnUpdateData() const { return onUpdateData_; }
    void SetOnUpdateData(TNotifyEvent V) { onUpdateData_ = std::move(V); }

protected:
    friend class TDataSet;
    friend class TDataLink;
    void DataEvent(TDataEvent Event, NativeInt Info);
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void AddDataLink(TDataLink* DataLink);
    void RemoveDataLink(TDataLink* DataLink);
    void NotifyDataLinks(TDataEvent Event, NativeInt Info);
    void SetState(TDataSetState Value);
    void UpdateState();

    TDataSet* dataSet_ = nullptr;
    std::vector<TDataLink*> dataLinks_;
    bool enabled_ = true;
    bool autoEdit_ = true;
    TDataSetState state_ = dsInactive;
    TNotifyEvent onStateChange_;
    TDataChangeEvent onDataChange_;
    TNotifyEvent onUpdateData_;
};

// What a control (or anything else) learns of a dataset through a data source. A link sees a
// window of BufferCount records of the dataset's buffer ring, starting at its first record.
class TDataLink : public TPersistent {
    QV_CLASS(TDataLink, TPersistent)

    TDataLink();
    ~TDataLink() override;

    TDataSource* DataSource() const { return dataSource_; }
    // EDatabaseError "DataSource cannot be changed" while the source is fixed.
    void SetDataSource(TDataSource* ADataSource);
    TDataSet* DataSet() const;
    bool DataSourceFixed() const { return dataSourceFixed_; }
    void SetDataSourceFixed(bool Value) { dataSourceFixed_ = Value; }
    bool Active() const { return active_; }
    bool Editing() const { return editing_; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool Value);
    // The record of the window that is the dataset's active record (0 in set-key state).
    Integer ActiveRecord() const;
    void SetActiveRecord(Integer Value);
    Integer BufferCount() const { return bufferCount_; }
    void SetBufferCount(Integer Value);
    Integer RecordCount() const;
    bool Bof() const;
    bool Eof() const;
    // Asks the data source to edit; answers whether the link is editing afterwards.
    bool Edit();
    // Lets the link write pending changes (UpdateData) without reporting them back.
    void UpdateRecord();
    virtual Integer MoveBy(Integer Distance);
    // A data-aware control passes on the actions offered to it: an action that handles the
    // link's data source (a dataset action) runs on it, or updates itself from it.
    virtual bool ExecuteAction(TBasicAction* Action);
    virtual bool UpdateAction(TBasicAction* Action);
    // The first record of the window in the dataset's ring.
    Integer FirstRecord() const { return firstRecord_; }

protected:
    friend class TDataSource;
    friend class TDataSet;
    virtual void ActiveChanged() {}
    virtual void CheckBrowseMode() {}
    virtual void DataEvent(TDataEvent Event, NativeInt Info);
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled(Integer /*Distance*/) { DataSetChanged(); }
    virtual void EditingChanged() {}
    virtual void FocusControl(TFieldRef /*Field*/) {}
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void RecordChanged(TField* /*Field*/) {}
    virtual void UpdateData() {}

private:
    void UpdateState();
    void SetActive(bool Value);
    void SetEditing(bool Value);
    void UpdateRange();

    TDataSource* dataSource_ = nullptr;
    Integer firstRecord_ = 0;
    Integer bufferCount_ = 1;
    bool active_ = false;
    bool editing_ = false;
    bool readOnly_ = false;
    bool updating_ = false;
    bool dataSourceFixed_ = false;
};

// A link through which a detail dataset follows its master.
class TDetailDataLink : public TDataLink {
    QV_CLASS(TDetailDataLink, TDataLink)
    TDetailDataLink() = default;
    virtual TDataSet* DetailDataSet() { return nullptr; }
};

// The master side of a master/detail link: tells the detail dataset when the master record
// or its link fields change (OnMasterChange) and when the link stops working (OnMasterDisable).
class TMasterDataLink : public TDetailDataLink {
    QV_CLASS(TMasterDataLink, TDetailDataLink)

    explicit TMasterDataLink(TDataSet* ADataSet);
    TDataSet* DetailDataSet() override { return dataSet_; }
    const String& FieldNames() const { return fieldNames_; }
    void SetFieldNames(const String& Value);
    const std::vector<TField*>& Fields() const { return fields_; }
    const TNotifyEvent& OnMasterChange() const { return onMasterChange_; }
    void SetOnMasterChange(TNotifyEvent V) { onMasterChange_ = std::move(V); }
    const TNotifyEvent& OnMasterDisable() const { return onMasterDisable_; }
    void SetOnMasterDisable(TNotifyEvent V) { onMasterDisable_ = std::move(V); }

protected:
    void ActiveChanged() override;
    void CheckBrowseMode() override;
    void LayoutChanged() override { ActiveChanged(); }
    void RecordChanged(TField* Field) override;

private:
    TDataSet* dataSet_;
    String fieldNames_;
    std::vector<TField*> fields_;
    TNotifyEvent onMasterChange_;
    TNotifyEvent onMasterDisable_;
};

// --- Parameters ---------------------------------------------------------------------------

class TParam : public TCollectionItem {
    QV_CLASS(TParam, TCollectionItem)

    explicit TParam(TCollection* ACollection);
    TParam(TParams* AParams, TParamType AParamType);

    void Assign(TPersistent* Source) override;
    // Takes the field's name, type, size and value.
    void AssignField(TField* Field);
    // Takes the field's type and the given value.
    void AssignFieldValue(TField* Field, const Variant& Value);
    void Clear();
    // Copies the value into Buffer in the field-buffer format of DataType (GetDataSize bytes).
    void GetData(void* Buffer);
    Integer GetDataSize();
    // Sets the value from a field-buffer format buffer of DataType.
    void SetData(const void* Buffer);
    void SetBlobData(const void* Buffer, Integer Size);
    void LoadFromStream(TStream* Stream, TFieldType BlobType);
    void LoadFromFile(const String& FileName, TFieldType BlobType);
    bool IsEqual(TParam* Value);
    TParams* Params() const;

    const String& Name() const { return name_; }
    void SetName(const String& Value) { name_ = Value; }
    TFieldType DataType() const { return dataType_; }
    void SetDataType(TFieldType Value);
    TParamType ParamType() const { return paramType_; }
    void SetParamType(TParamType Value) { paramType_ = Value; }
    bool Bound() const { return bound_; }
    void SetBound(bool Value) { bound_ = Value; }
    Integer Size() const { return size_; }
    void SetSize(Integer Value) { size_ = Value; }
    Byte Precision() const { return precision_; }
    void SetPrecision(Byte Value) { precision_ = Value; }
    Byte NumericScale() const { return numericScale_; }
    void SetNumericScale(Byte Value) { numericScale_ = Value; }
    bool IsNull() const { return VarIsClear(data_) || VarIsNull(data_); }

    Variant Value() const { return data_; }
    // A parameter of unknown type takes its type from the value.
    void SetValue(const Variant& Value);
    String Text() const { return AsString(); }
    void SetText(const String& Value) { SetValue(Value); }

    // The typed setters fix the data type.
    String AsString() const;
    void SetAsString(const String& Value);
    WideString AsWideString() const { return AsString(); }
    void SetAsWideString(const WideString& Value);
    String AsMemo() const { return AsString(); }
    void SetAsMemo(const String& Value);
    AnsiString AsBlob() const;
    void SetAsBlob(const AnsiString& Value);
    TBytes AsBytes() const;
    void SetAsBytes(const TBytes& Value);
    Integer AsInteger() const;
    void SetAsInteger(Integer Value);
    Integer AsSmallInt() const { return AsInteger(); }
    void SetAsSmallInt(Integer Value);
    Integer AsWord() const { return AsInteger(); }
    void SetAsWord(Integer Value);
    Int64 AsLargeInt() const;
    void SetAsLargeInt(Int64 Value);
    Double AsFloat() const;
    void SetAsFloat(Double Value);
    Currency AsCurrency() const;
    void SetAsCurrency(Currency Value);
    TBcd AsBCD() const;
    void SetAsBCD(Currency Value);
    TBcd AsFMTBCD() const { return AsBCD(); }
    void SetAsFMTBCD(const TBcd& Value);
    bool AsBoolean() const;
    void SetAsBoolean(bool Value);
    TDateTime AsDate() const { return AsDateTime(); }
    void SetAsDate(TDateTime Value);
    TDateTime AsTime() const { return AsDateTime(); }
    void SetAsTime(TDateTime Value);
    TDateTime AsDateTime() const;
    void SetAsDateTime(TDateTime Value);
    TSQLTimeStamp AsSQLTimeStamp() const;
    void SetAsSQLTimeStamp(const TSQLTimeStamp& Value);

protected:
    String GetDisplayName() override { return name_.empty() ? TCollectionItem::GetDisplayName() : name_; }
    // The value as held, for descendants that only look at it.
    const Variant& StoredValue() const { return data_; }

private:
    String name_;
    Variant data_;
    TFieldType dataType_ = ftUnknown;
    TParamType paramType_ = ptUnknown;
    bool bound_ = false;
    Integer size_ = 0;
    Byte precision_ = 0;
    Byte numericScale_ = 0;
};

class TParams : public TCollection {
    QV_CLASS(TParams, TCollection)

    explicit TParams(TPersistent* AOwner = nullptr);
    TParams(TPersistent* AOwner, TClass ItemClass);

    TParam* Items(Integer Index) const { return static_cast<TParam*>(TCollection::Items(Index)); }
    TParam* operator[](Integer Index) const { return Items(Index); }
    TParam* AddParameter();
    void AddParam(TParam* Value);
    void RemoveParam(TParam* Value);
    TParam* CreateParam(TFieldType FldType, const String& ParamName, TParamType ParamType);
    TParam* FindParam(const String& Value) const;
    // EDatabaseError "Parameter '%s' not found" (prefixed by the owning component's name).
    TParam* ParamByName(const String& Value) const;
    void GetParamList(std::vector<TParam*>& List, const String& ParamNames) const;
    // Copies the values of same-named parameters of Value (the others stay as they are).
    void AssignValues(TParams* Value);
    bool IsEqual(TParams* Value) const;
    // Replaces every ":name" marker outside quotes by "?" and, with DoCreate, adds a parameter
    // per marker. "::" stands for a colon; ':"a b"' names a parameter with blanks.
    String ParseSQL(const String& SQL, bool DoCreate);
    Variant ParamValues(const String& ParamName) const;
    void SetParamValues(const String& ParamName, const Variant& Value);
    TPersistent* GetOwner() override { return owner_; }

private:
    TPersistent* owner_;
};

// --- Connections --------------------------------------------------------------------------

class TCustomConnection : public TComponent {
    QV_CLASS(TCustomConnection, TComponent)

    explicit TCustomConnection(TComponent* AOwner);
    ~TCustomConnection() override;

    void Open() { SetConnected(true); }
    void Close() { SetConnected(false); }
    bool Connected() { return GetConnected(); }
    // Before/after events around DoConnect and DoDisconnect, clients told in between.
    // While the component is being read the value is kept until Loaded.
    virtual void SetConnected(bool Value);
    bool LoginPrompt() const { return loginPrompt_; }
    void SetLoginPrompt(bool Value) { loginPrompt_ = Value; }
    virtual Integer DataSetCount() { return static_cast<Integer>(dataSets_.size()); }
    virtual TDataSet* DataSets(Integer Index);

    const TNotifyEvent& AfterConnect() const { return afterConnect_; }
    void SetAfterConnect(TNotifyEvent V) { afterConnect_ = std::move(V); }
    const TNotifyEvent& BeforeConnect() const { return beforeConnect_; }
    void SetBeforeConnect(TNotifyEvent V) { beforeConnect_ = std::move(V); }
    const TNotifyEvent& AfterDisconnect() const { return afterDisconnect_; }
    void SetAfterDisconnect(TNotifyEvent V) { afterDisconnect_ = std::move(V); }
    const TNotifyEvent& BeforeDisconnect() const { return beforeDisconnect_; }
    void SetBeforeDisconnect(TNotifyEvent V) { beforeDisconnect_ = std::move(V); }
    const TLoginEvent& OnLogin() const { return onLogin_; }
    void SetOnLogin(TLoginEvent V) { onLogin_ = std::move(V); }

    // Clients (datasets and others) that want to hear of connects and disconnects.
    virtual void RegisterClient(TObject* Client, TConnectChangeEvent Event = nullptr);
    virtual void UnRegisterClient(TObject* Client);

protected:
    virtual void DoConnect() {}
    virtual void DoDisconnect() {}
    virtual bool GetConnected() { return false; }
    void Loaded() override;
    void SendConnectEvent(bool Connecting);
    bool StreamedConnected() const { return streamedConnected_; }
    void SetStreamedConnected(bool Value) { streamedConnected_ = Value; }

private:
    struct Client_ {
        TObject* object;
        TConnectChangeEvent event;
    };
    std::vector<Client_> clients_;
    std::vector<TDataSet*> dataSets_;
    bool loginPrompt_ = false;
    bool streamedConnected_ = false;
    TNotifyEvent afterConnect_, beforeConnect_, afterDisconnect_, beforeDisconnect_;
    TLoginEvent onLogin_;
};

// Names of the field and parameter types, so published properties store them as identifiers.
QV_ENUM_NAMES(TParamType, u"ptUnknown", u"ptInput", u"ptOutput", u"ptInputOutput", u"ptResult")
QV_ENUM_NAMES(TFieldType, u"ftUnknown", u"ftString", u"ftSmallint", u"ftInteger", u"ftWord", u"ftBoolean",
              u"ftFloat", u"ftCurrency", u"ftBCD", u"ftDate", u"ftTime", u"ftDateTime", u"ftBytes", u"ftVarBytes",
              u"ftAutoInc", u"ftBlob", u"ftMemo", u"ftGraphic", u"ftFmtMemo", u"ftParadoxOle", u"ftDBaseOle",
              u"ftTypedBinary", u"ftCursor", u"ftFixedChar", u"ftWideString", u"ftLargeint", u"ftADT", u"ftArray",
              u"ftReference", u"ftDataSet", u"ftOraBlob", u"ftOraClob", u"ftVariant", u"ftInterface",
              u"ftIDispatch", u"ftGuid", u"ftTimeStamp", u"ftFMTBcd", u"ftFixedWideChar", u"ftWideMemo",
              u"ftOraTimeStamp", u"ftOraInterval", u"ftLongWord", u"ftShortint", u"ftByte", u"ftExtended",
              u"ftConnection", u"ftParams", u"ftStream", u"ftTimeStampOffset", u"ftObject", u"ftSingle")
