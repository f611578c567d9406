#pragma once
// Data-access errors and failover: the framework's exception class, and the pieces with which
// a connection survives the loss of its server session - the stack of operations in progress,
// the choice of what to report as lost, the retry modes offered to the user and the bracket
// that runs one operation and repeats it when the driver asks for it with EFailOver.
//
// The connection component keeps one TFailOverStack and wires these pieces into its error
// handler; they are kept apart from it so that every operation (open, execute, refresh,
// apply, service queries, transaction start, connect) brackets itself the same way.
//
// Further down: macros (TMacro, TMacros), the WHERE and ORDER BY rewriting the dataset's
// clause operations use, and the SQL generator that writes a record's update statements.

#include "dataaccess/core/MemDS.h"
#include "dataaccess/framework/CRAccess.h"
#include "dataaccess/framework/CRServerEnumerator.h"
#include "dataaccess/framework/DASQLMonitor.h"
#include "dataaccess/framework/DBMonitorMessages.h"
#include "platform/db/DB.h"
#include "platform/rtl/Collection.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Registry.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Threads.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/Types.h"
#include "platform/rtl/TypeInfo.h"

#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

// An error of the server or the driver, with its code and the component at work.
class EDAError : public EDatabaseError {
public:
    EDAError(Integer ErrorCode, const String& Msg) : EDatabaseError(Msg), FErrorCode(ErrorCode) {}
    String ClassName() const override { return u"EDAError"; }

    // The session is lost; a driver's error class answers from its code.
    virtual bool IsFatalError() const { return false; }
    // A unique or primary key was violated.
    virtual bool IsKeyViolation() const { return false; }

    Integer ErrorCode() const { return FErrorCode; }
    TComponent* Component() const { return FComponent; }
    void SetComponent(TComponent* Value) { FComponent = Value; }

protected:
    Integer FErrorCode;
    TComponent* FComponent = nullptr;
};

// The user's answer to a lost session: give up, reconnect and raise, or reconnect and repeat.
enum TRetryMode { rmRaise, rmReconnect, rmReconnectExecute };

// One operation in progress on a connection.
struct TFailOverOperation {
    TConnLostCause Operation = clUnknown;
    bool AllowFailOver = false;
};
using TOperationsStack = std::vector<TFailOverOperation>;

// Events of the connection component.
using TDAConnectionErrorEvent = std::function<void(TObject* Sender, EDAError& E, bool& Fail)>;
using TConnectionLostEvent = std::function<void(TObject* Sender, TComponent* Component,
                                                TConnLostCause ConnLostCause, TRetryMode& RetryMode)>;

// The operations in progress on one connection, innermost last. Not locked: a connection's
// operations run on the thread that uses it.
class TFailOverStack {
public:
    // Entries are added in steps of this many.
    static constexpr Integer GrowBy = 50;

    // Pushes an entry and answers its position.
    Integer BeginFailoverOperation(TConnLostCause Operation, bool AllowFailOver);
    // Pops the innermost entry (nothing when empty).
    void EndFailoverOperation();

    Integer Count() const { return FOperationsStackLen; }
    Integer Capacity() const { return static_cast<Integer>(FOperationsStack.size()); }
    // EListError "List index out of bounds (%d)" outside 0..Count-1.
    const TFailOverOperation& Items(Integer Index) const;

    // The operation to report as lost. CountsConnects: the failing component is a command or
    // a dataset that is not a query, whose counted disconnects must not close the restored
    // session - every entry visited while an execute or an open is the answer adds one to
    // ConnectCount. ShouldShowPrompt: a lost connect would show the login prompt, so it is
    // not repeated. CanFailover: the transactions can be restored after a reconnect.
    TConnLostCause FindLostOperation(bool CountsConnects, Integer& ConnectCount, bool ShouldShowPrompt,
                                     bool CanFailover) const;

private:
    TOperationsStack FOperationsStack;
    Integer FOperationsStackLen = 0;
};

// The answer offered to OnConnectionLost before it is called: repeat what can be repeated
// silently (anything but an unknown operation or an execute, which may have changed data).
TRetryMode DefaultRetryMode(TConnLostCause ConnLostCause);

// What the driver's reconnect loop is told for the user's answer.
void ApplyRetryMode(TRetryMode RetryMode, TConnLostCause ConnLostCause, bool& Reconnect, bool& Reexecute,
                    bool& Fail);

// Whether an operation repeats on an EFailOver of that cause.
using TFailOverRepeatFunc = std::function<bool(TConnLostCause ConnLostCause)>;
// Open, refresh and the connection's apply repeat on any cause.
bool RepeatOnAnyCause(TConnLostCause ConnLostCause);
// Execute repeats only on clExecute, a dataset's apply only on clApply.
TFailOverRepeatFunc RepeatOnCause(TConnLostCause Cause);

// Runs Operation inside a failover bracket: Begin before each try and End after it, on
// error too. When Operation raises EFailOver and Repeat accepts its cause, Restore runs (the
// transactions are restarted) and Operation is tried again; every other exception, and an
// EFailOver that Repeat refuses, propagates unchanged. Begin and End may be empty.
void RunFailoverOperation(const std::function<void()>& Begin, const std::function<void()>& End,
                          const TFailOverRepeatFunc& Repeat, const std::function<void()>& Restore,
                          const std::function<void()>& Operation);

// =================================================================================================
// Macros: named pieces of SQL text substituted into a statement before it is prepared, where a
// bind parameter cannot stand (table names, schema prefixes, whole IN lists). A reference is
// the macro character followed by the macro's name ("&TABLA_IVA", "&PREF.CONFIG").
// =================================================================================================

class TFiler;
class TStream;
class TMacros;

// The character that starts a macro reference; one for the process.
extern Char MacroChar;

class TMacro : public TCollectionItem {
    QV_CLASS(TMacro, TCollectionItem)
    using TCreateArg = TCollection;

    explicit TMacro(TCollection* Collection);

    // Matched without regard to case.
    const String& Name() const { return FName; }
    void SetName(const String& Value) { FName = Value; }
    // The text substituted verbatim. A different text tells the owner.
    const String& Value() const { return FValue; }
    void SetValue(const String& Value);
    // An inactive macro expands to nothing. A different state tells the owner.
    bool Active() const { return FActive; }
    void SetActive(bool Value);

    // Typed views of Value. AsString reads the text trimmed and without one enclosing pair of
    // apostrophes, and writes it between apostrophes (inner ones not doubled).
    String AsString() const;
    void SetAsString(const String& Value);
    // Conversion errors of the host propagate.
    Integer AsInteger() const;
    void SetAsInteger(Integer Value);
    Double AsFloat() const;
    void SetAsFloat(Double Value);
    TDateTime AsDateTime() const;
    void SetAsDateTime(TDateTime Value);

    TMacros* Macros() const;

protected:
    // Copies Name, then Value and Active through their setters so that the owner hears of it.
    void AssignTo(TPersistent* Dest) override;
    String GetDisplayName() override;

private:
    String FName;
    String FValue;
    bool FActive = true;
};

// What a component that holds macros does when one changes. Command and dataset components
// implement it; a collection whose owner does not is never heard.
class IMacrosOwner {
public:
    virtual ~IMacrosOwner() = default;
    // An open dataset reacts only to macros its text names; a command or a closed dataset to
    // every change.
    virtual bool MacrosOwnerIsOpenDataSet() = 0;
    // The owner's SQL text as the user wrote it (references unexpanded).
    virtual String MacrosOwnerSQLText() = 0;
    // The owner's handling of a changed text: a command unprepares and parses its parameters
    // again from the newly expanded text, keeping its macros; a dataset closes and unprepares.
    virtual void MacrosChanged() = 0;
};

class TMacros : public TCollection {
    QV_CLASS(TMacros, TCollection)

    // Owner: the command or dataset component holding the collection; may be null.
    explicit TMacros(TPersistent* Owner = nullptr);

    TMacro* Items(Integer Index) const { return static_cast<TMacro*>(TCollection::Items(Index)); }
    TMacro* Add() { return static_cast<TMacro*>(TCollection::Add()); }

    // Rebuilds the collection from the references in SQL, in order of first appearance; the
    // values of names still referenced are kept. When nothing changes the items keep their
    // identities and nobody is told.
    void Scan(const String& SQL);
    // Replaces every reference in SQL with its macro's expansion; references to unknown names
    // are dropped. SQL changes only when the whole text was read.
    void Expand(String& SQL);
    // The first macro of that name (case-insensitive), or null.
    TMacro* FindMacro(const String& Name) const;
    // FindMacro, or EDatabaseError "Macro %s not found" on behalf of the owner component.
    TMacro* MacroByName(const String& Name) const;
    // Each macro of Source that this collection also holds gives it its name, value and state.
    void AssignValues(TMacros* Source);
    // The same names, values (with case) and states in the same order.
    bool IsEqual(TMacros* Other) const;

    // The lexer class that finds references (a TSQLParser descendant).
    TClass ParserClass() const { return FParserClass; }
    void SetParserClass(TClass Value);

    // The expansion of one macro: its value when active, empty text otherwise.
    virtual String GetMacroValue(TMacro* Macro);

    // The binary "Data" of older forms, read and never written.
    void DefineProperties(TFiler* Filer) override;
    // Reads that binary: a format byte ('d': one ignored byte follows and every entry ends
    // with an active byte), then for each macro already held: name (1-byte length, 8-bit
    // text), value (16-bit little-endian length, 8-bit text) and, with 'd', the active byte.
    void ReadBinaryData(TStream* Stream);

    TPersistent* GetOwner() override { return FOwner; }

protected:
    void AssignTo(TPersistent* Dest) override;
    void Update(TCollectionItem* Item) override;

private:
    friend class TMacro;
    void NotifyOwner(TMacro* Item);
    std::unique_ptr<TSQLParser> CreateParser(const String& SQL) const;

    TPersistent* FOwner;
    TClass FParserClass;
};

// Streams a component's macros as its "MacroData" collection property; a component calls it
// from DefineProperties. Written when there are macros, or, against an ancestor, when they
// differ from AncestorMacros.
void DefineMacroDataProperty(TFiler* Filer, TMacros* Macros, TMacros* AncestorMacros = nullptr);

// =================================================================================================
// Statement kinds shared by the generator, the updater and the update-SQL component.
// =================================================================================================

enum TStatementType {
    stQuery,
    stInsert,
    stUpdate,
    stDelete,
    stLock,
    stRefresh,
    stCustom,
    stRefreshQuick,
    stRefreshCheckDeleted,
    stBatchUpdate
};
using TStatementTypes = TSet<TStatementType, 16>;

// =================================================================================================
// Clause rewriting: splices WHERE and ORDER BY into a SELECT with the driver's lexer, without a
// full parse. ParserClass is a TSQLParser descendant. A text without SELECT comes back as it
// was (GetOrderByClause answers empty text). Only the top level of the first SELECT counts:
// WHERE and ORDER BY inside parentheses belong to subqueries.
// =================================================================================================

// Adds Condition to the WHERE of the statement (the old condition is put in parentheses and
// joined with AND), or adds a WHERE. A blank Condition changes nothing. OmitComment is the
// lexer's comment setting during the scan.
String AddWhereCondition(const String& SQL, const String& Condition, TClass ParserClass, bool OmitComment = true);
// Replaces the WHERE condition; an empty Condition removes the WHERE clause.
String SetWhereCondition(const String& SQL, const String& Condition, TClass ParserClass);
// Replaces the ORDER BY list (";" in Fields stands for ","); empty Fields remove the clause.
String SetOrderByClause(const String& SQL, const String& Fields, TClass ParserClass);
// The ORDER BY list, trimmed.
String GetOrderByClause(const String& SQL, TClass ParserClass);
// Modify, insert and delete; any other value fails an assertion.
TStatementType UpdateKindToStatementType(TUpdateKind UpdateKind);

// =================================================================================================
// SQL generator: the statements that apply one record's changes to the server, with their
// parameters. One belongs to each dataset service; the Oracle components derive their own.
// =================================================================================================

class TField;
class TParams;

// The key and data columns of the updating table, as the dataset service collects them.
struct TKeyAndDataFields {
    std::vector<TCRFieldDesc*> KeyFieldDescs;
    std::vector<TCRFieldDesc*> DataFieldDescs;
};

// What the generator reads of its dataset service and the dataset behind it. The service
// implements it.
class ISQLGeneratorHost {
public:
    virtual ~ISQLGeneratorHost() = default;
    // The dataset component, on whose behalf errors are raised.
    virtual TComponent* GeneratorDataSet() = 0;
    virtual bool DataSetActive() = 0;
    virtual bool DataSetDesigning() = 0;
    // The driver record set: field list, null tests and comparisons.
    virtual TMemData* GeneratorRecordSet() = 0;
    // The SQL info of the dataset's driver command, which is created when missing.
    virtual TSQLInfo* GeneratorSQLInfo() = 0;
    virtual bool QuoteNames() = 0;
    virtual bool FullRefresh() = 0;
    virtual bool ReadOnly() = 0;
    virtual bool CachedUpdates() = 0;
    // Cached updates are being applied now.
    virtual bool InCacheProcessing() = 0;
    // The dataset has parameters of its own.
    virtual bool HasDataSetParams() = 0;
    // The old values: the deferred-post old buffer during a deferred post, the old cached
    // buffer while cached updates are applied, otherwise the dataset's old-values buffer.
    virtual void* OldRecBuf() = 0;
    // The new values: the new cached buffer while cached updates are applied, otherwise the
    // dataset's active buffer.
    virtual void* NewRecBuf() = 0;
    // The dataset field of a descriptor (null when none).
    virtual TField* FieldOfDesc(TFieldDesc* FieldDesc) = 0;
    // The dataset field reports a modified blob.
    virtual bool FieldBlobModified(TFieldDesc* FieldDesc) = 0;
    // -1 when the dataset updates no table.
    virtual Integer UpdatingTableIndex() = 0;
    virtual TCRTableInfo* UpdatingTableInfo() = 0;
    // The updating table was named by the user rather than read from the SQL text.
    virtual bool UpdatingTableIsArtificial() = 0;
    // The dataset's SQL reads from more than one table.
    virtual bool SQLReadsManyTables() = 0;
    virtual void GetKeyAndDataFields(TKeyAndDataFields& KeyAndDataFields, bool ForceUseAllFields) = 0;
    virtual TCRFieldDesc* IdentityField() = 0;
    // A field name quoted as the service quotes it.
    virtual String QuoteFieldName(const String& Name) = 0;
    virtual String FinalSQL() = 0;
    virtual String BaseSQL() = 0;
    virtual String BuildSQLWithWhere(const String& SQL, const String& Condition) = 0;
    virtual String ExtractFromClause(const String& SQL) = 0;
    virtual String ExtractWhereClause(const String& SQL) = 0;
};

class TDAParamInfo : public TCollectionItem {
    QV_CLASS(TDAParamInfo, TCollectionItem)
    using TCreateArg = TCollection;

    explicit TDAParamInfo(TCollection* Collection) : TCollectionItem(Collection) {}

    // The dataset field of the column (may be null).
    TField* Field = nullptr;
    // The parameter carries the old value.
    bool Old = false;
    // The batch member, -1 when none.
    Integer ParamIndex = -1;
};

class TDAParamsInfo : public TCollection {
    QV_CLASS(TDAParamsInfo, TCollection)

    explicit TDAParamsInfo(TClass ItemClass = TDAParamInfo::StaticClass()) : TCollection(ItemClass) {}
    TDAParamInfo* Items(Integer Index) const { return static_cast<TDAParamInfo*>(TCollection::Items(Index)); }
};

class TDASQLGenerator : public TObject {
    QV_CLASS(TDASQLGenerator, TObject)

    // Owner is required (assertion otherwise).
    explicit TDASQLGenerator(ISQLGeneratorHost* Owner);
    ~TDASQLGenerator() override;

    virtual void Clear();
    virtual String AssembleSQL(TStatementType StatementType);
    virtual bool IsBlobDataType(Word DataType);
    virtual bool IsObjectDataType(Word DataType);
    virtual bool FieldIsNull(TFieldDesc* FieldDesc, bool Old, TData* RecordSet, void* NewBuf, void* OldBuf);
    bool FieldIsNull(TFieldDesc* FieldDesc, bool Old);
    virtual bool FieldModified(TFieldDesc* FieldDesc, TMemData* Data, void* NewBuf, void* OldBuf);
    bool FieldModified(TFieldDesc* FieldDesc);
    virtual String GetActualFieldName(TCRFieldDesc* FieldDesc, bool ForRefresh);
    virtual String GetFieldAlias(const String& Text);
    // The record-set field index of an alias "_n"; -1 for anything else.
    virtual Integer FieldIndexFromAlias(const String& Alias);
    virtual Integer MaxParamNameLength();
    virtual bool UsePositionalParams();

    // Empty when the dataset updates no table.
    virtual String GenerateSQL(TStatementType StatementType, bool ModifiedFieldsOnly, TParams* Params,
                               Integer Index = -1);
    // EDatabaseError "TableInfo name must be provided", "Bad statement type", "Key fields not
    // found". Params may be null: then placeholders are always named.
    virtual String GenerateSQLforUpdTable(TCRTableInfo* TableInfo, const TKeyAndDataFields& KeyAndDataFields,
                                          TStatementType StatementType, bool ModifiedFieldsOnly, TParams* Params,
                                          Integer Index = -1);
    virtual String GenerateTableSQL(const String& TableName, const String& OrderFields);
    virtual String GenerateSelectValues(const String& ValuesList);

    // One entry per parameter added, of the class GetParamInfoClass answers.
    TDAParamsInfo* ParamsInfo();
    // Design-time generation without data: key conditions never use IS NULL.
    bool DesignMode() const { return FDesignMode; }
    void SetDesignMode(bool Value) { FDesignMode = Value; }

protected:
    virtual void AddParamPlaceholder(String& Builder, TCRFieldDesc* FieldDesc, bool Old, Integer Index,
                                     TParamType ParamType, TStatementType StatementType);
    virtual void AddFieldToInsert(TCRFieldDesc* FieldDesc, Integer Index);
    virtual void AddFieldToUpdate(TCRFieldDesc* FieldDesc, Integer Index);
    virtual void AddFieldToRefresh(TCRFieldDesc* FieldDesc);
    virtual void AddFieldToCondition(String& Builder, TCRFieldDesc* FieldDesc, Integer Index,
                                     TStatementType StatementType);
    virtual void BuildInsertStatement(const TKeyAndDataFields& KeyAndDataFields, bool ModifiedFieldsOnly, Integer Index);
    virtual void BuildUpdateStatement(const TKeyAndDataFields& KeyAndDataFields, bool ModifiedFieldsOnly, Integer Index);
    virtual void BuildDeleteStatement(const TKeyAndDataFields& KeyAndDataFields, bool ModifiedFieldsOnly, Integer Index);
    // No lock statement here; drivers write their own.
    virtual void BuildLockStatement(const TKeyAndDataFields& KeyAndDataFields, Integer Index);
    virtual void BuildRefreshFieldList(const TKeyAndDataFields& KeyAndDataFields);
    virtual void BuildRefreshFrom();
    virtual void BuildRefreshStatement(const TKeyAndDataFields& KeyAndDataFields, bool ModifiedFieldsOnly);
    virtual void BuildRefreshQuickStatement(const TKeyAndDataFields& KeyAndDataFields);
    virtual void BuildRefreshCheckDeletedStatement(const std::vector<TCRFieldDesc*>& KeyFieldDescs);
    virtual void BuildKeyCondition(String& Builder, TStatementType StatementType, Integer Index,
                                   const TKeyAndDataFields& KeyAndDataFields, bool ModifiedFieldsOnly);
    virtual TClass GetParamInfoClass();

    void AddParam(String& Builder, TCRFieldDesc* FieldDesc, bool Old, Integer Index, TStatementType StatementType);
    TSQLInfo* GetSQLInfo() { return FDataSetService->GeneratorSQLInfo(); }
    String NormalizedName(const String& Name);
    void* OldBuf();
    void* NewBuf();

    ISQLGeneratorHost* FDataSetService;
    TComponent* FDataSet;
    String FHeaderSB, FFldSB, FMiddleSB, FFldParamSB, FCondSB, FFooterSB;
    void* FOldRecBuf = nullptr;
    void* FNewRecBuf = nullptr;
    bool FBuffersKnown = false;
    TParams* FParams = nullptr;
    std::unique_ptr<TDAParamsInfo> FParamsInfo;
    TCRTableInfo* FTableInfo = nullptr;
    bool FDesignMode = false;
};

// =================================================================================================
// Parameters: the framework's statement parameters. Besides the host parameter's value a
// parameter holds a value object for large values (a TBlob for blob and memo types), a size,
// a driver subtype and a national-character flag. The typed setters fix the data type when the
// value is bound, so parameters declared with an unknown type take the type of their first
// assignment. Driver layers derive their own parameter class and widen the value kinds.
// =================================================================================================

class TBlob;
class TSharedObject;
class TStrings;
class TDAParams;

class TDAParam : public TParam {
    QV_CLASS(TDAParam, TParam)
    using TCreateArg = TCollection;

    explicit TDAParam(TCollection* Collection);
    ~TDAParam() override;

    TDAParams* Params() const;

    // From a TDAParam: type, value, name, direction (only when this one's is unknown), size,
    // subtype, value object (shared) and National. From a host TParam: type, value, name and
    // direction when unknown here. From a TField: AssignField. From TStrings: AsMemo := text.
    void Assign(TPersistent* Source) override;
    // The type from the field (fixed-length text gives the fixed kinds, a memo of 256 or more
    // the plain text kinds), then the value; Null clears.
    virtual void AssignFieldValue(TField* Field, const Variant& Value);
    void AssignField(TField* Field);

    // The value object: a blob for blob types, a cursor or a server object in driver classes.
    // Setting releases the old one and keeps the new one with a reference of its own.
    virtual TSharedObject* GetParamObject() const { return FParamObject; }
    virtual void SetParamObject(TSharedObject* Value);
    // Whether values of a type live in the value object rather than in the variant.
    virtual bool IsObjectDataType(TFieldType DataType) const;
    virtual bool IsBlobDataType(TFieldType DataType) const;
    bool IsObjectDataType() const { return IsObjectDataType(DataType()); }
    bool IsBlob() const { return IsBlobDataType(DataType()); }

    // A different type releases the value object of the old type, clears the subtype and
    // creates the value object of the new one.
    virtual void SetDataType(TFieldType Value);
    virtual Integer Size() const { return FSize; }
    virtual void SetSize(Integer Value);
    Word SubDataType() const { return FSubDataType; }
    void SetSubDataType(Word Value) { FSubDataType = Value; }
    bool National() const { return FNational; }
    virtual void SetNational(bool Value) { FNational = Value; }

    // A blob-type parameter is null when its blob holds nothing.
    bool IsNull() const { return ReadIsNull(); }
    virtual void Clear();

    // Blob types read and write the blob; Value of a blob parameter is its text (Null when it
    // holds nothing) and writing it stores byte arrays as bytes and anything else as text.
    virtual Variant Value() const;
    virtual void SetValue(const Variant& Value);
    virtual String AsString() const;
    // Fixes the type to ftWideString (ftFixedWideChar stays).
    virtual void SetAsString(const String& Value);
    // Date and date-time parameters read as formatted text.
    virtual AnsiString AsAnsiString() const;
    // Fixes the type to ftString (ftFixedChar stays); a wide-text parameter keeps its type and
    // receives the text converted.
    virtual void SetAsAnsiString(const AnsiString& Value);
    virtual WideString AsWideString() const;
    virtual void SetAsWideString(const WideString& Value);
    virtual TBytes AsBytes() const;
    virtual void SetAsBytes(const TBytes& Value);
    virtual String Text() const;
    virtual void SetText(const String& Value);
    virtual Integer AsInteger() const { return TParam::AsInteger(); }
    virtual void SetAsInteger(Integer Value);
    virtual Integer AsSmallInt() const { return TParam::AsSmallInt(); }
    virtual void SetAsSmallInt(Integer Value);
    virtual Integer AsWord() const { return TParam::AsWord(); }
    virtual void SetAsWord(Integer Value);
    virtual Integer AsShortInt() const { return TParam::AsInteger(); }
    virtual void SetAsShortInt(Integer Value);
    virtual Integer AsByte() const { return TParam::AsInteger(); }
    virtual void SetAsByte(Integer Value);
    virtual Double AsFloat() const { return TParam::AsFloat(); }
    virtual void SetAsFloat(Double Value);
    virtual Int64 AsLargeInt() const { return TParam::AsLargeInt(); }
    virtual void SetAsLargeInt(Int64 Value);
    virtual TSQLTimeStamp AsSQLTimeStamp() const { return TParam::AsSQLTimeStamp(); }
    virtual void SetAsSQLTimeStamp(const TSQLTimeStamp& Value);
    // The blob's bytes; writing makes the type ftBlob.
    virtual AnsiString AsBlob() const;
    virtual void SetAsBlob(const AnsiString& Value);
    // The blob's text; writing makes the type ftMemo.
    virtual String AsMemo() const;
    virtual void SetAsMemo(const String& Value);
    // The blob itself (an unknown type becomes ftBlob first; nil when the type keeps none).
    TBlob* AsBlobRef();
    // Writing shares Value and sets ftBlob, or ftWideMemo for a Unicode blob.
    void SetAsBlobRef(TBlob* Value);
    // As AsBlobRef; an unknown type becomes ftWideMemo over an existing Unicode blob, else ftMemo.
    TBlob* AsMemoRef();
    // Writing shares Value and sets ftMemo, or ftWideMemo for a Unicode blob.
    void SetAsMemoRef(TBlob* Value);
    // The command component's cursor access: an unknown type becomes ftCursor; the value
    // object of an ftCursor parameter, nil otherwise.
    TSharedObject* AsCursor();
    // The command component's null: Null, or an empty string when AsEmptyString.
    void SetNullValue(bool AsEmptyString);

    // EDatabaseError "Data type is not supported" unless BlobType is ftBlob, ftMemo, ftOraBlob,
    // ftOraClob or ftWideMemo.
    virtual void LoadFromStream(TStream* Stream, TFieldType BlobType);
    void LoadFromFile(const String& FileName, TFieldType BlobType);
    // AsBlob := a copy of Size bytes.
    void SetBlobData(const void* Buffer, Integer Size);
    // Type ftBlob, value := the zero-terminated 8-bit text at Buffer.
    void SetBlobData(const char* Buffer);

    // "ExtDataType" for types beyond the host's, and "Value" when bound and not an array.
    void DefineProperties(TFiler* Filer) override;
    // Published "DataType" is stored only for the host's types.
    bool DataTypeStored() const;
    Integer ExtDataType() const { return static_cast<Integer>(DataType()); }

protected:
    void AssignTo(TPersistent* Dest) override;
    virtual bool ReadIsNull() const;
    virtual void CreateValueObject();
    virtual void FreeObject();
    // The host value with the data type left as it is.
    void SetHostValue(const Variant& Value);
    TBlob* Blob() const;

    Integer FSize = 0;
    Word FSubDataType = 0;
    TSharedObject* FParamObject = nullptr;
    bool FNational = false;

private:
    void SetDataTypeKeepObject(TFieldType Value);
    void ReadStoredValue(TReader* Reader);
    void WriteStoredValue(TWriter* Writer);
};

class TDAParams : public TParams {
    QV_CLASS(TDAParams, TParams)

    explicit TDAParams(TPersistent* Owner = nullptr);
    // A driver's collection of its own parameter class.
    TDAParams(TPersistent* Owner, TClass ItemClass) : TParams(Owner, ItemClass) {}

    TDAParam* Items(Integer Index) const { return static_cast<TDAParam*>(TParams::Items(Index)); }
    TDAParam* operator[](Integer Index) const { return Items(Index); }
    TDAParam* FindParam(const String& Value) const { return static_cast<TDAParam*>(TParams::FindParam(Value)); }
    TDAParam* ParamByName(const String& Value) const { return static_cast<TDAParam*>(TParams::ParamByName(Value)); }
    // The item starts with an unknown type and then takes FldType through SetDataType, so
    // blob types get their value object.
    TDAParam* CreateParam(TFieldType FldType, const String& ParamName, TParamType ParamType);
    // Every value object drops its server link.
    void DisconnectObjects();

    // While false, item changes do not reach the owner (bulk rebuilding of the collection).
    bool NeedsUpdateItem() const { return FNeedsUpdateItem; }
    void SetNeedsUpdateItem(bool Value) { FNeedsUpdateItem = Value; }

protected:
    void Update(TCollectionItem* Item) override;

private:
    bool FNeedsUpdateItem = true;
};

// Streams a component's parameters as its "ParamData" collection property; a component calls
// it from DefineProperties. Written when there are parameters, or, against an ancestor, when
// they differ from AncestorParams.
void DefineParamDataProperty(TFiler* Filer, TDAParams* Params, TDAParams* AncestorParams = nullptr);

// =================================================================================================
// Master/detail through parameters: a detail dataset whose parameters are named after master
// fields follows the master's current record.
// =================================================================================================

// Copies the master's current field values into the detail parameters named after master
// fields (all of them get direction input) and answers whether any value changed. A value
// that already equals the master's does not count, so moving to a record with the same key
// does not refresh the detail. Blob-type master fields hand over the master record's blob
// itself. Nothing happens while the master is inactive. DetailActive: the detail is open (a
// closed detail always takes the values).
bool SetDAMasterParams(TDAParams* Params, TDataSet* Master, bool DetailActive);

// A cursor column: the record holds a reference to the server layer's cursor object.
class TDACursorField : public TField {
    QV_CLASS(TDACursorField, TField)

    explicit TDACursorField(TComponent* AOwner);
    Integer DataSize() const override { return sizeof(Pointer); }
    // The cursor of the current record; nil when the value is null.
    TCRCursor* AsCursor();

protected:
    bool GetIsNull() override { return !GetData(nullptr); }
};

// What the detail link asks of the detail dataset component.
class IDADetailDataSet {
public:
    virtual ~IDADetailDataSet() = default;
    // The master record or its link changed.
    virtual void MasterChanged() = 0;
};

// The link from a detail dataset to its master's data source.
class TDADetailDataLink : public TDetailDataLink {
    QV_CLASS(TDADetailDataLink, TDetailDataLink)

    // DataSet is the detail dataset, Owner its master-change handler (usually the same object).
    TDADetailDataLink(TDataSet* DataSet, IDADetailDataSet* Owner);

    TDataSet* DetailDataSet() override { return FDataSet; }
    TDataSet* GetDetailDataSet() { return FDataSet; }

protected:
    void ActiveChanged() override;
    void RecordChanged(TField* Field) override;
    // Posts pending detail edits before the master moves.
    void CheckBrowseMode() override;

private:
    TDataSet* FDataSet;
    IDADetailDataSet* FOwner;
};

// --- Data source and controlled access to component internals -------------------------------

// The framework's data-source component. FDesignCreate says it was dropped on a designer
// rather than read from a form, which editors use to apply first-time defaults; reading the
// form (Loaded) clears it.
class TDAMetaData;

class TCRDataSource : public TDataSource {
    QV_CLASS(TCRDataSource, TDataSource)

    explicit TCRDataSource(TComponent* Owner);
    void Loaded() override;

protected:
    // Another data source receives DataSet, AutoEdit and Enabled; anything else is the
    // host's assignment error.
    void AssignTo(TPersistent* Dest) override;

private:
    friend class TREZevivoUtils;
    bool FDesignCreate = false;
};

class TCustomDAConnection;
class TDATransaction;
class TDAConnectionOptions;
class TCustomDADataSet;
class TDADataSetService;
class TDADataSetUpdater;
class TCustomDAUpdateSQL;
class TCustomDASQL;

// Class-level operations that let drivers, the monitor and editors reach component internals
// without seeing them. Only the components this build has are covered.
class TREZevivoUtils {
public:
    TREZevivoUtils() = delete;

    static TClass GetParserClass(TMacros* Obj);
    static bool IsObjectDataType(TDAParam* Obj, TFieldType DataType);
    static bool GetNational(TDAParam* Obj);
    static TSharedObject* GetAsCursor(TDAParam* Obj);
    static bool GetDesignCreate(TCRDataSource* Obj);
    static void SetDesignCreate(TCRDataSource* Obj, bool Value);

    // Metadata component.
    static TCustomDAConnection* UsedConnection(TDAMetaData* Obj);
    static TDATransaction* GetTransaction(TDAMetaData* Obj);
    static void SetTransaction(TDAMetaData* Obj, TDATransaction* Value);
    // Its own transaction field, whether or not the connection would use it.
    static TDATransaction* GetFTransaction(TDAMetaData* Obj);
    static bool GetDesignCreate(TDAMetaData* Obj);
    static void SetDesignCreate(TDAMetaData* Obj, bool Value);

    // Connection component.
    static TCRConnection* GetIConnection(TCustomDAConnection* Obj);
    static void CreateIConnection(TCustomDAConnection* Obj);
    // A new driver record set of the connection's class.
    static TCRRecordSet* CreateIRecordSet(TCustomDAConnection* Obj);
    static bool GetStreamedConnected(TCustomDAConnection* Obj);
    static void Loaded(TCustomDAConnection* Obj);
    static TClass SQLMonitorClass(TCustomDAConnection* Obj);
    static TClass ConnectDialogClass(TCustomDAConnection* Obj);
    static void SetLockLoginPrompt(TCustomDAConnection* Obj, bool Value);
    static bool GetAutoCommit(TCustomDAConnection* Obj);
    static void RegisterClient(TCustomDAConnection* Obj, TObject* Client, TConnectChangeEvent Event = nullptr);
    static void UnRegisterClient(TCustomDAConnection* Obj, TObject* Client);
    static void InternalConnect(TCustomDAConnection* Obj);
    static void InternalDisconnect(TCustomDAConnection* Obj);
    static void DisconnectTransaction(TCustomDAConnection* Obj);
    static void SuppressAutoCommit(TCustomDAConnection* Obj);
    static void RestoreAutoCommit(TCustomDAConnection* Obj);
    static bool IsMultipleTransactionsSupported(TCustomDAConnection* Obj);
    static TDATransaction* UsedTransaction(TCustomDAConnection* Obj);
    // The default transaction, else the internal one.
    static TDATransaction* GetDefaultTransaction(TCustomDAConnection* Obj);
    static void SetDefaultTransaction(TCustomDAConnection* Obj, TDATransaction* Value);
    // The user's default transaction alone (nil when none was set).
    static TDATransaction* GetFDefaultTransaction(TCustomDAConnection* Obj);
    static TCustomDAConnection* FOwner(TDAConnectionOptions* Obj);

    // Transaction component.
    static TCRTransaction* GetITransaction(TDATransaction* Obj);
    static Integer GetConnectionCount(TDATransaction* Obj);
    static TCustomDAConnection* GetConnection(TDATransaction* Obj, Integer Index);
    static void Savepoint(TDATransaction* Obj, const String& Name);
    static void RollbackToSavepoint(TDATransaction* Obj, const String& Name);
    static void ReleaseSavepoint(TDATransaction* Obj, const String& Name);
    static void CommitRetaining(TDATransaction* Obj);
    static void RollbackRetaining(TDATransaction* Obj);
    static void GainTransaction(TDATransaction* Obj);
    static void ReleaseTransaction(TDATransaction* Obj);
    // What a dataset or command does with its transaction when it starts using its
    // connection: a counted use gains the transaction, an uncounted one starts it if needed.
    static void UseTransaction(TCustomDAConnection* Connection, TDATransaction* Transaction, bool Counted);
    // Gives back what a counted use took: the transaction (where several are supported) and
    // the connect.
    static void EndCountedUse(TCustomDAConnection* Connection, TDATransaction* Transaction);
    static void AutoCommitTransaction(TDATransaction* Obj, bool NeedCommit);
    // A lock statement that changed nothing does not count as uncommitted work.
    static void ForgetUncommittedStatement(TDATransaction* Obj);

    // Command or dataset component (anything else is a programming error).
    static void SetSQLText(TComponent* Obj, const String& SQLText, bool LockMacros, bool LockScanParams);
    static void Execute(TComponent* Obj);
    static bool GetLockDebug(TComponent* Obj);
    static void SetLockDebug(TComponent* Obj, bool Value);
    static TStrings* GetSQL(TComponent* Obj);
    static TDAParams* GetParams(TComponent* Obj);
    static Integer GetRowsAffected(TComponent* Obj);
    // Dataset component.
    static TDADataSetService* GetDataSetService(TCustomDADataSet* Obj);
    static TDADataSetUpdater* GetUpdater(TCustomDADataSet* Obj);
    static TDASQLGenerator* SQLGenerator(TCustomDADataSet* Obj);
    static TComponent* GetUpdateQuery(TCustomDADataSet* Obj);
    static TCRRecordSet* GetIRecordSet(TCustomDADataSet* Obj);
    static TCRCommand* GetICommand(TCustomDADataSet* Obj);
    static Int64 GetLastInsertId(TCustomDADataSet* Obj);
    static String QuoteName(TCustomDADataSet* Obj, const String& Name);
    // The statement list of a kind: none when the update object has a component for it, else
    // the update object's list, else the dataset's own.
    static TStrings* GetUpdateSQLIndex(TCustomDADataSet* Obj, TStatementType StatementType);
    // Update-SQL component.
    static TClass GetDataSetClass(TCustomDAUpdateSQL* Obj);
    static TClass GetSQLClass(TCustomDAUpdateSQL* Obj);
};

// =================================================================================================
// SQL monitor: the class-level entry points through which connections, transactions and pools
// report what they do. Each entry point finds the active instance of the monitor class it is
// called with and does nothing when there is none; a driver's monitor class makes its first
// instance the active one.
// =================================================================================================

class TCustomDAConnection;
class TDATransaction;

enum TDATraceFlag {
    tfQPrepare,
    tfQExecute,
    tfQFetch,
    tfError,
    tfStmt,
    tfConnect,
    tfTransact,
    tfBlob,
    tfService,
    tfMisc,
    tfParams,
    tfObjDestroy,
    tfPool
};
using TDATraceFlags = TSet<TDATraceFlag, 16>;

// The event numbers the external monitor knows (metConnect ... metMessage come with its
// messages); the transaction events under the names the entry points use.
using TDAMonitorEventType = Integer;
inline constexpr TDAMonitorEventType metTransactStart = metTransactionStart;
inline constexpr TDAMonitorEventType metTransactCommit = metCommit;
inline constexpr TDAMonitorEventType metTransactRollback = metRollback;
inline constexpr TDAMonitorEventType metTransactSavepoint = metSavepoint;

enum TMonitorOption { moDialog, moSQLMonitor, moDBMonitor, moCustom, moHandled };
using TMonitorOptions = TSet<TMonitorOption, 8>;

using TOnSQLEvent = std::function<void(TObject* Sender, const String& Text, TDATraceFlag Flag)>;

// One event handed to the active monitor instance.
struct TDAMonitorEvent {
    TDATraceFlag Flag = tfMisc;
    TDAMonitorEventType EventType = metMessage;
    // The entry point's name ("DBConnect", "TRCommitRetaining", ...).
    const Char* EntryPoint = u"";
    TObject* Obj = nullptr;
    // Savepoint name, message text.
    String Text;
    bool BeforeEvent = true;
    // The caller's event id: a before-event stores the new id, the after-event reads it.
    Integer* MessageID = nullptr;
    EDAError* Error = nullptr;
    bool WithCount = false;
    bool WithParams = false;
    // Statement events: the statement's parameters and the caption of the operation.
    TParams* Params = nullptr;
    String Caption;
};

class TCustomDASQLMonitor : public TComponent {
    QV_CLASS(TCustomDASQLMonitor, TComponent)

    static constexpr Word DefaultTraceFlags = 1643;  // prepare, execute, error, connect, transact, misc, params
    static constexpr Byte DefaultOptions = 15;       // dialog, SQL monitor, DB monitor, custom

    // Created inactive with the streamed Active on: it activates at once unless its owner is
    // being read, else when loading completes.
    explicit TCustomDASQLMonitor(TComponent* Owner);
    ~TCustomDASQLMonitor() override;
    // Leaves the table of active monitors before any destructor runs, and waits for the
    // traces running in this instance (on other threads) to end.
    void BeforeDestruction() override;
    void Loaded() override;

    // The active instance of MonitorClass, or nil.
    static TCustomDASQLMonitor* ActiveMonitor(TClass MonitorClass);
    static bool HasMonitor(TClass MonitorClass) { return ActiveMonitor(MonitorClass) != nullptr; }

    static void DBConnect(TClass MonitorClass, TCustomDAConnection* Connection, Integer& MessageID, bool BeforeEvent);
    static void DBDisconnect(TClass MonitorClass, TCustomDAConnection* Connection, Integer& MessageID,
                             bool BeforeEvent);
    static void TRStart(TClass MonitorClass, TObject* Obj, Integer& MessageID, bool BeforeEvent);
    static void TRCommit(TClass MonitorClass, TObject* Obj, Integer& MessageID, bool BeforeEvent);
    static void TRRollback(TClass MonitorClass, TObject* Obj, Integer& MessageID, bool BeforeEvent);
    static void TRCommitRetaining(TClass MonitorClass, TObject* Obj, Integer& MessageID, bool BeforeEvent);
    static void TRRollbackRetaining(TClass MonitorClass, TObject* Obj, Integer& MessageID, bool BeforeEvent);
    static void TRSavepoint(TClass MonitorClass, TObject* Obj, const String& Savepoint, bool BeforeEvent,
                            Integer& MessageID);
    static void TRRollbackToSavepoint(TClass MonitorClass, TObject* Obj, const String& Savepoint, bool BeforeEvent,
                                      Integer& MessageID);
    static void TRReleaseSavepoint(TClass MonitorClass, TObject* Obj, const String& Savepoint, bool BeforeEvent,
                                   Integer& MessageID);
    static void DBError(TClass MonitorClass, EDAError& E);
    // Statement events of commands and datasets: the text is the SQL as sent.
    static void SQLPrepare(TClass MonitorClass, TObject* Obj, const String& SQL, TParams* Params, Integer& MessageID,
                           bool BeforeEvent);
    static void SQLUnprepare(TClass MonitorClass, TObject* Obj, const String& SQL, TParams* Params,
                             Integer& MessageID, bool BeforeEvent);
    static void SQLExecute(TClass MonitorClass, TObject* Obj, const String& SQL, TParams* Params,
                           const String& Caption, Integer& MessageID, bool BeforeEvent);
    static void CustomMessage(TClass MonitorClass, TObject* Obj, const String& Msg);
    static void ObjectDestroyed(TClass MonitorClass, TObject* Obj);
    static void PoolMessage(TClass MonitorClass, TObject* Pool, const String& Msg, bool WithCount, bool WithParams);
    // Calls the debug-window hook when one is installed.
    static void ShowDebug(TObject* Obj, const String& SQL, const String& Caption, TParams* Params);

    // "DataAccess" here; a driver's monitor names its product.
    virtual String GetCaption() { return u"DataAccess"; }
    // The texts of one parameter: the field-type name (strings with "[length]"), the
    // direction ("IN", "OUT", "IN/OUT", "RESULT" or empty) and the value.
    virtual String GetParamDataType(TParam* Param);
    virtual String GetParamParamType(TParam* Param);
    virtual String GetParamValue(TParam* Param);
    // The parameter lines ":NAME(String[3],IN)='abc'" joined by " \r\n", trailing blanks
    // trimmed; the second form also fills the message array of the external monitor.
    String GetParams(TParams* Params);
    String GetParams(TParams* Params, TMsgSQLParams& MsgParams);
    // The connection an object reports under (nil when none) and its type code (1 connection,
    // 2 transaction, 3 command, 4 dataset, 5 pool, 0 other).
    virtual TComponent* GetObjectConnection(TObject* Obj);
    virtual Integer GetObjectType(TObject* Obj);

    bool Active() const { return FActive; }
    void SetActive(bool Value);
    TDATraceFlags TraceFlags() const { return FTraceFlags; }
    // Both are read by traces from any thread, so they change under the monitor's lock.
    void SetTraceFlags(TDATraceFlags Value);
    TMonitorOptions Options() const { return FOptions; }
    void SetOptions(TMonitorOptions Value);
    TDBMonitorOptions* DBMonitorOptions() const { return FDBMonitorOptions.get(); }
    void SetDBMonitorOptions(TDBMonitorOptions* Value) { FDBMonitorOptions->Assign(Value); }
    const TOnSQLEvent& OnSQL() const { return FOnSQL; }
    void SetOnSQL(TOnSQLEvent Value);
    // The outside tool's client is registered (its class was found and took this component).
    bool SQLMonitorRegistered() const { return FSMClient != nullptr; }

protected:
    // Makes Instance the active monitor of MonitorClass (nil: none). Freeing the instance
    // clears it.
    static void SetActiveMonitor(TClass MonitorClass, TCustomDASQLMonitor* Instance);
    // What the active instance does with an event: the debug window, the outside tool, the
    // external monitor and OnSQL, as Options and TraceFlags allow.
    virtual void TraceEvent(TDAMonitorEvent& Event);
    // Registration with the outside tool; failures are ignored.
    virtual void RegisterSQLMonitor();
    virtual void UnRegisterSQLMonitor();

private:
    static void Dispatch(TClass MonitorClass, TDAMonitorEvent& Event);
    // Takes this instance out of the table of active monitors and waits until no trace runs
    // in it, but those of the calling thread.
    void Unregister();
    void ApplyStreamedActive();
    void StartOutputs(TMonitorOptions Outputs);
    void StopOutputs(TMonitorOptions Outputs);
    void StartDBMonitor();
    void StopDBMonitor();
    // The event's texts for the outside tool and the external monitor, and for OnSQL.
    String EventText(const TDAMonitorEvent& Event, bool ForSQLMonitor);
    String OnSQLText(const TDAMonitorEvent& Event);
    String ObjectSuffix(TObject* Obj);
    void ShowDialog(const TDAMonitorEvent& Event);
    void SendToSQLMonitor(const TDAMonitorEvent& Event);
    void SendToDBMonitor(const TDAMonitorEvent& Event);
    void SendStatement(const String& Text);

    bool FActive = false;
    bool FStreamedActive = true;
    TDATraceFlags FTraceFlags = TDATraceFlags::FromBits(DefaultTraceFlags);
    TMonitorOptions FOptions = TMonitorOptions::FromBits(DefaultOptions);
    std::unique_ptr<TDBMonitorOptions> FDBMonitorOptions;
    TOnSQLEvent FOnSQL;
    TInterfacePtr<ISMClient> FSMClient;
    bool FCOMInitialized = false;
    bool FDBMonitorStarted = false;
    // Traces arrive from pool threads too; activation and the outputs are serialised.
    std::recursive_mutex FStateLock;
    // Traces running in this instance; guarded by the lock of the table of active monitors.
    Integer FTracesRunning = 0;
};

// =================================================================================================
// Metadata component: a read-only dataset listing server metadata of a named kind ("tables",
// "columns", "indexcolumns", ...) through the driver's metadata object, narrowed by
// restrictions given as NAME=VALUE lines.
// =================================================================================================

class TDAMetaData : public TMemDataSet {
    QV_CLASS(TDAMetaData, TMemDataSet)

    explicit TDAMetaData(TComponent* Owner);
    ~TDAMetaData() override;

    TCustomDAConnection* Connection() const { return FConnection; }
    // A different connection closes the dataset.
    void SetConnection(TCustomDAConnection* Value);
    TDATransaction* Transaction() const { return FTransaction; }
    void SetTransaction(TDATransaction* Value);
    const String& MetaDataKind() const { return FMetaDataKind; }
    // A different text closes the dataset (not while it is being loaded).
    void SetMetaDataKind(const String& Value);
    // Any change closes the dataset (not while it is being loaded).
    TStrings* Restrictions() const { return FRestrictions.get(); }
    void SetRestrictions(TStrings* Value);

    // The kinds the driver knows, and the restrictions of one kind.
    void GetMetaDataKinds(TStrings* List);
    void GetRestrictions(TStrings* List, const String& MetaDataKind);

    virtual TCustomDAConnection* UsedConnection() { return FConnection; }
    // With several transactions its own; otherwise, or without one, the connection's default.
    virtual TDATransaction* UsedTransaction();
    TCRMetaData* IMetaData() const { return FIMetaData.get(); }
    void Loaded() override;

protected:
    bool GetCanModify() override { return false; }
    void OpenCursor(bool InfoQuery = false) override;
    void CloseCursor() override;
    // The answer belongs to the driver metadata object: the dataset never frees it.
    void SetData(TData* Value) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // The driver metadata object of the connection's class. Assertion without a connection.
    void CheckIMetaData();
    // The nested connect and the transaction for one read; EDatabaseError "Connection is not
    // defined", "Transaction not assigned".
    void BeginConnection();
    void EndConnection();
    // The connection's client callback.
    void ConnectChange(TObject* Sender, bool Connecting);

private:
    friend class TREZevivoUtils;
    void RestrictionsChanged();
    void ReadMetaData();
    void CloseUnlessLoading();

    TCustomDAConnection* FConnection = nullptr;
    TDATransaction* FTransaction = nullptr;
    String FMetaDataKind;
    std::unique_ptr<TStringList> FRestrictions;
    std::unique_ptr<TCRMetaData, TFreeDeleter> FIMetaData;
    bool FDesignCreate = false;
};

// =================================================================================================
// Connect dialog: asks the user for user name, password and server through the process-wide
// show slot that the user-interface layer fills. It keeps the last login and a history of
// servers in the current user's registry, and its label texts in eight languages. The driver's
// dialog supplies the server names of its own through an enumerator class.
// =================================================================================================

class TCustomConnectDialog;

// Answers whether the user confirmed (and, with NeedConnect, the connection is connected).
using TShowConnectDialogFunc = std::function<bool(TCustomConnectDialog* Dialog)>;
extern TShowConnectDialogFunc ShowConnectDialog;

enum TLabelSet { lsCustom, lsEnglish, lsFrench, lsGerman, lsItalian, lsPolish, lsPortuguese, lsRussian, lsSpanish };
QV_ENUM_NAMES(TLabelSet, u"lsCustom", u"lsEnglish", u"lsFrench", u"lsGerman", u"lsItalian", u"lsPolish",
              u"lsPortuguese", u"lsRussian", u"lsSpanish")

// The connect dialog class a driver's connection offers for its login prompt; empty until
// the user-interface layer installs it.
using TConnectDialogClassProc = std::function<TClass()>;
extern TConnectDialogClassProc DefConnectDialogClassProc;

// The cursor slot: the SQL arrow (-30) while non-blocking statements run, the SQL-wait
// cursor (crSQLWait, -17), or 0 to go back. Empty until the user-interface layer installs it;
// it acts only while ChangeCursorEnabled is on (from start-up).
using TChangeCursorProc = std::function<void(Integer Cursor)>;
extern TChangeCursorProc ChangeCursorProc;
extern bool ChangeCursorEnabled;

// The application titles that mark a design environment hosting the components: there the
// stored login does not replace a user name already given, and the password is kept.
inline constexpr const Char* ConnectDialogDesignTitles[] = {u"Quilvaro Designer", u"Quilvaro Workbench"};

class TCustomConnectDialog : public TComponent {
    QV_CLASS(TCustomConnectDialog, TComponent)

    explicit TCustomConnectDialog(TComponent* Owner);
    ~TCustomConnectDialog() override;

    // A driver's enumerator class; "Must be overrided" (assertion) here.
    virtual TClass GetServerEnumeratorClass();
    // Frees the old enumerator when Enumerator differs and keeps Enumerator. A driver also
    // passes its session's settings to the enumerator here: it is called before every listing.
    virtual void ChangeServerEnumerator(TCRServerEnumerator* Enumerator);
    virtual void WriteLabelSet(TLabelSet Value);
    // The driver's form class; none here.
    virtual TClass DefDialogClass() { return nullptr; }
    // The registry root of the driver's dialog, ending in "\"; empty here.
    virtual String GetKeyPath() { return String(); }
    virtual String GetServerStoreName() { return u"Server"; }
    virtual String GetServerListKeyPath() { return GetKeyPath() + u"Connect"; }
    // Puts the connection's server first in the history, followed by the other entries.
    virtual void SaveServerListToRegistry();
    // The history, most recent first; List is left alone when no history key exists.
    virtual void LoadServerListFromRegistry(TStrings* List);
    virtual void SaveInfoToRegistry(TRegistry* Registry);
    virtual void LoadInfoFromRegistry(TRegistry* Registry);
    // Shows the dialog; false without the show slot. A refusal puts the connection's user
    // name, password and server back. EDatabaseError "Connection is not defined" without a
    // connection.
    virtual bool Execute();
    // The driver's servers, or the history when it is in use or the driver knows none.
    virtual void GetServerList(TStrings* List);

    TCustomDAConnection* Connection() const { return FConnection; }
    Word Retries() const { return FRetries; }
    void SetRetries(Word Value) { FRetries = Value; }
    const String& DialogClass() const { return FDialogClass; }
    void SetDialogClass(const String& Value) { FDialogClass = Value; }
    bool SavePassword() const { return FSavePassword; }
    void SetSavePassword(bool Value) { FSavePassword = Value; }
    bool StoreLogInfo() const { return FStoreLogInfo; }
    void SetStoreLogInfo(bool Value) { FStoreLogInfo = Value; }
    bool UseServerHistory() const { return FUseServerHistory; }
    void SetUseServerHistory(bool Value) { FUseServerHistory = Value; }
    bool NeedConnect() const { return FNeedConnect; }
    void SetNeedConnect(bool Value) { FNeedConnect = Value; }
    TLabelSet LabelSet() const { return FLabelSet; }
    void SetLabelSet(TLabelSet Value) { WriteLabelSet(Value); }
    // Setting a text other than the one shown (outside loading) makes the set lsCustom.
    const String& Caption() const { return FCaption; }
    void SetCaption(const String& Value) { SetLabelText(FCaption, Value); }
    const String& UsernameLabel() const { return FUsernameLabel; }
    void SetUsernameLabel(const String& Value) { SetLabelText(FUsernameLabel, Value); }
    const String& PasswordLabel() const { return FPasswordLabel; }
    void SetPasswordLabel(const String& Value) { SetLabelText(FPasswordLabel, Value); }
    const String& ServerLabel() const { return FServerLabel; }
    void SetServerLabel(const String& Value) { SetLabelText(FServerLabel, Value); }
    const String& ConnectButton() const { return FConnectButton; }
    void SetConnectButton(const String& Value) { SetLabelText(FConnectButton, Value); }
    const String& CancelButton() const { return FCancelButton; }
    void SetCancelButton(const String& Value) { SetLabelText(FCancelButton, Value); }
    // The enumerator of the last listing, or null.
    TCRServerEnumerator* ServerEnumerator() const { return FServerEnumerator.get(); }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // The login key: key path + "Connect\" + the application's title.
    String GetLoginKeyPath();

private:
    friend class TCustomDAConnection;
    friend class TREZevivoUtils;
    // The connection's side of the link (free-notified).
    void SetConnection(TCustomDAConnection* Value);
    void SetLabelText(String& Field, const String& Value);
    void LoadLabelSet(TLabelSet Value);
    bool IsDesignEnvironment();

    TCustomDAConnection* FConnection = nullptr;
    Word FRetries = 3;
    String FDialogClass;
    bool FSavePassword = false;
    bool FStoreLogInfo = true;
    bool FUseServerHistory = true;
    bool FNeedConnect = true;
    TLabelSet FLabelSet = lsCustom;
    String FCaption, FUsernameLabel, FPasswordLabel, FServerLabel, FConnectButton, FCancelButton;
    bool FLoadingLabels = false;
    std::unique_ptr<TCRServerEnumerator, TFreeDeleter> FServerEnumerator;
};

// =================================================================================================
// Server discovery: the machines of the network, the services on them, and the machines that
// run a service whose name holds given keywords. The service manager and the network browser
// are bound by name at unit start; an entry point that no module supplies raises "function is
// not linked".
// =================================================================================================

enum TCRServiceStatus { ssStopped, ssStartPending, ssStopPending, ssRunning, ssContinuePending, ssPausePending, ssPaused };

struct TCRServiceInfo {
    String ServiceName;
    String DisplayName;
    TCRServiceStatus Status = ssStopped;
};
using TCRServicesInfo = std::vector<TCRServiceInfo>;

class TCRNetManager : public TObject {
    QV_CLASS(TCRNetManager, TObject)

    TCRNetManager();
    // Waits for the host searches still running in the background.
    ~TCRNetManager() override;

    // The workstations and servers of the domain, added in the order the browser gives them.
    // Exception "NetServerEnum error <code>" when the browser fails.
    static void GetServerList(TStrings* List);
    // The hosts that run a service whose lower-cased name or display name contains one of the
    // lines of Keywords. A network scan runs when none ran within CacheTimeout seconds and is
    // waited for up to Timeout seconds; it goes on in the background and fills the cache for
    // later calls. Timeout 0 answers an empty list.
    void GetServerList(TStrings* List, const String& Keywords, Cardinal Timeout, Cardinal CacheTimeout);
    static TCRServicesInfo GetServiceNames(const String& Server);
    static TCRServiceStatus GetServiceStatus(const String& Server, const String& ServiceName);
    // ParamStr is split like a command line into the service's arguments.
    static void ServiceStart(const String& Server, const String& ServiceName, const String& ParamStr = String());
    static void ServiceStop(const String& Server, const String& ServiceName);
    // Forgets the hosts found and the time of the last scan, so the next search scans again.
    void ClearServerCache();
    // Waits until no host search of this manager runs in the background.
    void WaitForServicesThreads();

private:
    friend class TCRServicesThread;
    friend class TCRServiceNamesThread;
    void AddCachedServer(const String& Keywords, const String& Server);
    void ReapFinishedThreads();

    TCriticalSection FServicesCS;
    // Keyword text -> owned sorted, case-insensitive list of hosts; created on first use.
    std::unique_ptr<TStringList> FCachedServerList;
    Cardinal FLastTickCount = 0;
    bool FScanned = false;
    std::mutex FThreadsLock;
    std::vector<TThread*> FServicesThreads;
};

// The process-wide instance, made at unit start.
extern TCRNetManager* CRNetManager;
// Unit start: binds the service manager's and the browser's entry points by name and makes
// the instance. Finalization frees the instance (waiting for its searches) and the modules,
// and puts the raising entries back.
void CRNetManagerInitialization();
void CRNetManagerFinalization();

// =================================================================================================
// Transaction component: one driver transaction over one or more connection components, with
// explicit start, commit and rollback, savepoints, and the counted gain and release through
// which datasets and commands borrow a transaction for one statement.
// =================================================================================================

enum TTransactionType { ttNative, ttMTS };

using TDATransactionErrorEvent = std::function<void(TObject* Sender, EDAError& E, bool& Fail)>;
using TDAConnections = std::vector<TCustomDAConnection*>;

class TDATransaction : public TComponent {
    QV_CLASS(TDATransaction, TComponent)

    explicit TDATransaction(TComponent* Owner);
    ~TDATransaction() override;
    // Closes the transaction and lets go of the connections while overrides still run.
    void BeforeDestruction() override;
    void Loaded() override;

    // TMTSTransaction for ttMTS; a driver's component answers its class for ttNative.
    virtual TClass GetITransactionClass();
    // Frees the old driver transaction (unless shared) and sets up the new one.
    virtual void SetITransaction(TCRTransaction* Value);
    virtual bool GetInTransaction(bool CanActivate);
    // Applies DefaultCloseAction when active; Force swallows the errors.
    virtual void CloseTransaction(bool Force);
    virtual void GainTransaction();
    virtual void AutoCommitTransaction(bool NeedCommit);
    virtual void ReleaseTransaction();
    virtual bool CanAutoCommitExplicit() { return true; }
    virtual TClass SQLMonitorClass();
    virtual TCustomDAConnection* UsedConnection();
    virtual void CommitRetaining();
    virtual void RollbackRetaining();
    virtual void Savepoint(const String& Name);
    virtual void ReleaseSavepoint(const String& Name);
    virtual void RollbackToSavepoint(const String& Name);
    virtual void DoAddConnection(TCustomDAConnection* Connection);
    virtual void DoRemoveConnection(TCustomDAConnection* Connection);
    virtual void StartTransaction();
    virtual void Commit();
    virtual void Rollback();

    bool Active() { return GetInTransaction(false); }
    TCustomDAConnection* DefaultConnection() const { return FDefaultConnection; }
    void SetDefaultConnection(TCustomDAConnection* Value) { ChangeDefaultConnection(Value); }
    TCRTransactionAction DefaultCloseAction() const { return FDefaultCloseAction; }
    void SetDefaultCloseAction(TCRTransactionAction Value) { FDefaultCloseAction = Value; }
    TCRIsolationLevel IsolationLevel() const { return FIsolationLevel; }
    bool ReadOnly() const { return FReadOnly; }
    TTransactionType TransactionType() const { return FTransactionType; }
    void ChangeIsolationLevel(TCRIsolationLevel Value);
    void ChangeReadOnly(bool Value);
    void ChangeTransactionType(TTransactionType Value);

    const TDATransactionErrorEvent& OnError() const { return FOnError; }
    void SetOnError(TDATransactionErrorEvent Value) { FOnError = std::move(Value); }
    const TNotifyEvent& OnStart() const { return FOnStart; }
    void SetOnStart(TNotifyEvent Value) { FOnStart = std::move(Value); }
    const TNotifyEvent& OnCommit() const { return FOnCommit; }
    void SetOnCommit(TNotifyEvent Value) { FOnCommit = std::move(Value); }
    const TNotifyEvent& OnRollback() const { return FOnRollback; }
    void SetOnRollback(TNotifyEvent Value) { FOnRollback = std::move(Value); }

    Integer GetConnectionCount() const { return static_cast<Integer>(FConnections.size()); }
    // EListError "List index out of bounds (%d)" outside 0..Count-1.
    TCustomDAConnection* GetConnection(Integer Index) const;
    void RemoveAllConnections();

    // "Can't perform operation on inactive transaction" / "... on active transaction".
    void CheckActive();
    void CheckInactive();

    TCRTransaction* ITransaction() const { return FITransaction; }
    Integer TrStartCount() const { return FTrStartCount; }
    Integer UnCommitedStatementCount() const { return FUnCommitedStatementCount; }
    bool ExplicitlyStarted() const { return FExplicitlyStarted; }
    bool Prepared() const { return FPrepared; }
    bool ShareTransaction() const { return FShareTransaction; }
    Integer FailOverStatus() const { return FFailOverSatus; }

    // Connects what must be connected (counted for connections in disconnected mode) and
    // binds every driver connection to the driver transaction; CheckOnly only checks.
    void PrepareTransaction(bool CheckOnly);
    // Makes sure the driver transaction is of GetITransactionClass.
    void CheckITransaction();
    void FreeITransaction();
    // After the driver transaction ended: counts cleared, counted connects released.
    void ResetAfterEnd();
    // A lost session: remember what to restart, close what was open.
    void ResetOnLoss();
    void RestoreAfterReconnect();

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // The driver transaction's error handler.
    void DoError(Exception& E, bool& Fail);
    void CreateITransaction();
    void ChangeDefaultConnection(TCustomDAConnection* Value);

private:
    friend class TCustomDAConnection;
    friend class TREZevivoUtils;
    // Ends the driver transaction with Commit or Rollback, tracing and firing the event.
    void EndTransaction(TCRTransactionAction Action);

    bool FDesignCreate = false;
    TCustomDAConnection* FDefaultConnection = nullptr;
    Integer FTrStartCount = 0;
    Integer FUnCommitedStatementCount = 0;
    bool FExplicitlyStarted = false;
    bool FDisconnectedMode = false;
    Integer FFailOverSatus = 0;
    bool FPrepared = false;
    TTransactionType FTransactionType = ttNative;
    TCRTransactionAction FDefaultCloseAction = taRollback;
    TCRIsolationLevel FIsolationLevel = ilReadCommitted;
    bool FReadOnly = false;
    bool FInProcessError = false;
    TDATransactionErrorEvent FOnError;
    TCRTransaction* FITransaction = nullptr;
    bool FShareTransaction = false;
    TDAConnections FConnections;
    TNotifyEvent FOnStart, FOnCommit, FOnRollback;
};

// =================================================================================================
// Connection component: credentials, the driver connection, the transaction components working
// on it, counted connects for disconnected mode, the login prompt and the failover handling.
// =================================================================================================

class TDAConnectionOptions : public TPersistent {
    QV_CLASS(TDAConnectionOptions, TPersistent)

    explicit TDAConnectionOptions(TCustomDAConnection* Owner) : FOwner(Owner) {}

    bool KeepDesignConnected() const { return FKeepDesignConnected; }
    void SetKeepDesignConnected(bool Value) { FKeepDesignConnected = Value; }
    bool DisconnectedMode() const { return FDisconnectedMode; }
    // A change disconnects the owner first.
    void SetDisconnectedMode(bool Value);
    bool LocalFailover() const { return FLocalFailover; }
    void SetLocalFailover(bool Value) { FLocalFailover = Value; }
    TSortType DefaultSortType() const { return FDefaultSortType; }
    void SetDefaultSortType(TSortType Value);
    bool EnableBCD() const { return FEnableBCD; }
    void SetEnableBCD(bool Value);
    bool EnableFMTBCD() const { return FEnableFMTBCD; }
    void SetEnableFMTBCD(bool Value);
    TCustomDAConnection* Owner() const { return FOwner; }

    // Copies all but DefaultSortType, through the setters.
    void Assign(TPersistent* Source) override;

protected:
    TCustomDAConnection* FOwner;
    bool FKeepDesignConnected = true;
    bool FDisconnectedMode = false;
    bool FLocalFailover = false;
    TSortType FDefaultSortType = stCaseSensitive;
    bool FEnableBCD = false;
    bool FEnableFMTBCD = false;
};

class TPoolingOptions : public TPersistent {
    QV_CLASS(TPoolingOptions, TPersistent)

    explicit TPoolingOptions(TCustomDAConnection* Owner) : FOwner(Owner) {}

    Integer MaxPoolSize = 100;
    Integer MinPoolSize = 0;
    // Milliseconds; 0 = unlimited.
    Integer ConnectionLifetime = 0;
    bool Validate = false;

    void Assign(TPersistent* Source) override;

protected:
    TCustomDAConnection* FOwner;
};

class TCustomDADataSet;

class TCustomDAConnection : public TCustomConnection {
    QV_CLASS(TCustomDAConnection, TCustomConnection)

    explicit TCustomDAConnection(TComponent* Owner);
    ~TCustomDAConnection() override;
    // Disconnects and lets go of transactions and the driver connection while overrides
    // still run.
    void BeforeDestruction() override;

    // Driver classes; "Must be overrided" here.
    virtual TClass GetIConnectionClass();
    virtual TClass GetICommandClass();
    virtual TClass GetIRecordSetClass();
    virtual TClass GetIMetaDataClass();
    virtual bool IsMultipleTransactionsSupported() { return false; }
    // Makes and attaches the driver connection; nothing here.
    virtual void CreateIConnection();
    virtual void SetIConnection(TCRConnection* Value);
    virtual TClass SQLMonitorClass();
    virtual TClass ConnectDialogClass();
    virtual void DisconnectTransaction();
    // The counted connect and disconnect that datasets and commands run around each operation.
    virtual void InternalConnect();
    virtual void InternalDisconnect();
    virtual String GetServer() { return FServer; }
    virtual bool ShouldStoreConnected();
    virtual bool NeedLoginPrompt();
    // Failover: a no-op without Options.LocalFailover.
    virtual Integer BeginFailoverOperation(TConnLostCause Operation, bool AllowFailOver);
    virtual void EndFailoverOperation();
    virtual void ResetTransactionsOnLoss();
    virtual void RestoreTransactionsAfterReconnect();
    virtual bool CanFailover();
    virtual TConnLostCause FindLostOperation(TComponent* Component);
    // The driver connection's error handler: decides whether a lost session is reconnected
    // and whether the interrupted operation is repeated.
    virtual void ProcessComponentError(Exception& E, bool& Fail, bool& Reconnect, bool& Reexecute,
                                       Integer ReconnectAttempt, TConnLostCause& ConnLostCause);
    // Empty and ignored here.
    virtual String ReadConnectString() { return String(); }
    virtual void WriteConnectString(const String& Value) { (void)Value; }
    virtual void WriteServer(const String& Value);
    virtual bool CheckInTransaction(bool CanActivate);
    virtual bool ReadInTransaction() { return CheckInTransaction(false); }
    virtual TDATransaction* UsedTransaction();
    virtual void AssignConnectParams(TCustomDAConnection* Source);
    virtual TDAConnectionOptions* CreateOptions();
    virtual TPoolingOptions* CreatePoolingOptions();
    virtual void AddTransaction(TDATransaction* Transaction);
    virtual void RemoveTransaction(TDATransaction* Transaction);
    virtual void CommitRetaining();
    virtual void RollbackRetaining();
    virtual void Savepoint(const String& Name);
    virtual void RollbackToSavepoint(const String& Name);
    virtual void ReleaseSavepoint(const String& Name);
    virtual void StartTransaction();
    virtual void Commit();
    virtual void Rollback();
    // A new transaction component bound to this connection, of the driver's class.
    virtual TDATransaction* CreateTransaction();
    // Applies the cached updates of the given datasets (all client datasets without an
    // argument) in their transactions: all of them or, after a failure, none - what was
    // started here is rolled back and the caches stay for a retry. EDatabaseError "Cannot
    // update, %s is not owned by %s" for a dataset of another connection, before anything runs.
    void ApplyUpdates(const std::vector<TCustomDADataSet*>& DataSets);
    void ApplyUpdates();
    // A new metadata component of the framework's class bound to this connection (the
    // caller frees it); a driver's connection answers its own class.
    virtual TDAMetaData* CreateMetaData();
    // New command and dataset components bound to this connection (the caller frees them).
    virtual TCustomDASQL* CreateSQL();
    virtual TCustomDADataSet* CreateDataSet();

    // Runs Text on the connection's own command; Params go to its parameters in order (more
    // values than parameters: EListError). Answers the result parameter's value, or Null.
    Variant ExecSQL(const String& Text, const std::vector<Variant>& Params = {});
    // Params are name, value pairs. EDatabaseError "Invalid Params array. Valid format:
    // <Name1>,<Value1>[,<Name2>,<Value2>[...]]" for an odd count (other than one Null) or a name
    // that is not text. Answers the result parameter's value, or Unassigned.
    Variant ExecSQLEx(const String& Text, const std::vector<Variant>& Params);
    // Calls a stored procedure described by the server: values in order (the result parameter
    // skipped), or name, value pairs. Answers the result parameter's value, or Unassigned.
    Variant ExecProc(const String& Name, const std::vector<Variant>& Params = {});
    Variant ExecProcEx(const String& Name, const std::vector<Variant>& Params);
    // The command ExecSQL and the procedures run on (created on first use).
    TCustomDASQL* InternalCommand();
    // The command components registered as clients.
    const std::vector<TCustomDASQL*>& Commands() const { return FCommands; }

    // Names read through a metadata component; List is cleared first. Without AllTables
    // (AllProcs) only the user's own objects ("SCOPE=LOCAL") and bare names; with it the
    // names are prefixed by schema and catalog when those are known.
    void GetTableNames(TStrings* List, bool AllTables = false);
    void GetDatabaseNames(TStrings* List);
    void GetStoredProcNames(TStrings* List, bool AllProcs = false);

    void Connect() { SetConnected(true); }
    void Disconnect() { SetConnected(false); }
    // The connect step of the setter and of connect dialogs; Retry skips BeforeConnect.
    void PerformConnect(bool Retry);
    // Shares the driver connection of Source (nil: drops the share). "Operation is not
    // allowed when Pooling is True" when either side pools.
    void AssignConnect(TCustomDAConnection* Source);
    // Flags the driver connection invalid, so that it is closed instead of pooled.
    void RemoveFromPool();
    void MonitorMessage(const String& Msg);

    // The setter of Connected: counts, the login prompt, the disconnect notification.
    void SetConnected(bool Value) override;
    void RegisterClient(TObject* Client, TConnectChangeEvent Event = nullptr) override;
    void UnRegisterClient(TObject* Client) override;
    void Loaded() override;

    const String& Username() const { return FUsername; }
    void SetUsername(const String& Value);
    const String& Password() const { return FPassword; }
    void SetPassword(const String& Value);
    const String& Server() const { return FServer; }
    void SetServer(const String& Value) { WriteServer(Value); }
    bool AutoCommit() const { return FAutoCommit; }
    void SetAutoCommit(bool Value);
    bool ConvertEOL() const { return FConvertEOL; }
    void SetConvertEOL(bool Value);
    bool Debug() const { return FDebug; }
    void SetDebug(bool Value) { FDebug = Value; }
    bool Pooling() const { return FPooling; }
    void SetPooling(bool Value);
    TCustomConnectDialog* ConnectDialog() const { return FConnectDialog; }
    void SetConnectDialog(TCustomConnectDialog* Value);
    // The transport of the driver connection; changing it disconnects.
    TCRIOHandler* IOHandler() const { return FIOHandler; }
    void SetIOHandler(TCRIOHandler* Value);
    TDAConnectionOptions* Options();
    void SetOptions(TDAConnectionOptions* Value) { Options()->Assign(Value); }
    TPoolingOptions* PoolingOptions();
    void SetPoolingOptions(TPoolingOptions* Value) { PoolingOptions()->Assign(Value); }
    bool InTransaction() { return ReadInTransaction(); }
    TDATransaction* DefaultTransaction() const { return FDefaultTransaction; }
    void SetDefaultTransaction(TDATransaction* Value);
    const TDAConnectionErrorEvent& OnError() const { return FOnError; }
    void SetOnError(TDAConnectionErrorEvent Value) { FOnError = std::move(Value); }
    const TConnectionLostEvent& OnConnectionLost() const { return FOnConnectionLost; }
    void SetOnConnectionLost(TConnectionLostEvent Value) { FOnConnectionLost = std::move(Value); }

    // The default transaction, else the internal one.
    TDATransaction* EffectiveTransaction();
    TDATransaction* InternalTransaction();
    Integer TransactionCount() const { return static_cast<Integer>(FTransactions.size()); }
    TDATransaction* Transactions(Integer Index) const;
    // AutoCommit (code 5) off for an explicit transaction, and back.
    void SuppressAutoCommit();
    void RestoreAutoCommit();
    TCRConnection* IConnection() const { return FIConnection; }
    Integer ConnectCount() const { return FConnectCount; }
    const TFailOverStack& OperationsStack() const { return FOperationsStack; }
    bool ShouldShowPrompt() const { return FShouldShowPrompt; }

protected:
    // The host's connect and disconnect steps.
    void DoConnect() override;
    void DoDisconnect() override;
    bool GetConnected() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // Frees the driver connection, or gives it back to its pool.
    void ReleaseIConnection();
    void GiveBackToPool(TCRConnection* Connection);
    // Every transaction component lets go of the driver connection.
    void DetachTransactions();
    // Whether the failing component's counted disconnects must leave a restored session
    // open (a command, or a dataset that is not a query).
    virtual bool CountsConnectsOnLoss(TComponent* Component);

    TCRConnection* FIConnection = nullptr;
    Integer FConnectCount = 0;
    bool FShouldShowPrompt = true;
    bool FLockLoginPrompt = false;

private:
    friend class TDATransaction;
    friend class TREZevivoUtils;
    // Steps of the setter.
    void ConnectWithPrompt();
    void DisconnectNotifyingClients();

    std::vector<TDATransaction*> FTransactions;
    String FUsername;
    bool FAutoCommit = true;
    bool FInProcessError = false;
    TCustomConnectDialog* FConnectDialog = nullptr;
    bool FDebug = false;
    TDAConnectionErrorEvent FOnError;
    bool FConvertEOL = false;
    std::unique_ptr<TDAConnectionOptions> FOptions;
    std::unique_ptr<TPoolingOptions> FPoolingOptions;
    bool FPooling = false;
    TConnectionLostEvent FOnConnectionLost;
    TCriticalSection hRegisterClient;
    TDATransaction* FDefaultTransaction = nullptr;
    TDATransaction* FInternalDefTransaction = nullptr;
    bool FStreamedConnected = false;
    String FServer;
    String FPassword;
    TFailOverStack FOperationsStack;
    TCRIOHandler* FIOHandler = nullptr;
    std::unique_ptr<TCustomDASQL> FCommand;
    std::vector<TCustomDASQL*> FCommands;
};

// =================================================================================================
// Dataset component: an SQL dataset over a driver record set. It owns a command component that
// holds the SQL text, the parameters and the macros, counts its uses of the connection (so a
// connection in disconnected mode is open only while a statement or an unfinished fetch needs
// it), repeats an open or an execute after a reconnect, and follows a master dataset either
// through parameters named after master fields or through MasterFields/DetailFields.
// =================================================================================================

class TCustomDADataSet;
class TWin32Timer;

enum TLockMode { lmNone, lmPessimistic, lmOptimistic };
// What a statement trace reports: a prepare, an unprepare or an execution.
enum TDATraceKind { tkPrepare, tkUnprepare, tkExecute };
enum TRefreshOption { roAfterInsert, roAfterUpdate, roBeforeEdit };
using TRefreshOptions = TSet<TRefreshOption, 8>;

using TAfterExecuteEvent = std::function<void(TObject* Sender, bool Result)>;
using TBeforeFetchEvent = std::function<void(TCustomDADataSet* DataSet, bool& Cancel)>;
using TAfterFetchEvent = std::function<void(TCustomDADataSet* DataSet)>;
using TUpdateExecuteEvent = std::function<void(TDataSet* Sender, TStatementTypes StatementTypes, TParams* Params)>;

// The command component as far as the dataset runs on it: the SQL text with its parameters and
// macros, the final text handed to the driver, and the copy of parameter values into the
// driver's descriptors. Stored procedures, output parameters and executing a command on its
// own belong to the full command component, which extends this class; the two marked hooks
// below are where it plugs in.
class TCustomDASQL : public TComponent, public IMacrosOwner {
    QV_CLASS(TCustomDASQL, TComponent)

    explicit TCustomDASQL(TComponent* Owner);
    ~TCustomDASQL() override;

    // --- running a statement on its own ---
    TCustomDAConnection* Connection() const { return FConnection; }
    void SetConnection(TCustomDAConnection* Value);
    TDATransaction* Transaction() const { return FTransaction; }
    void SetTransaction(TDATransaction* Value);
    // Own connection, else the owning dataset's.
    virtual TCustomDAConnection* UsedConnection();
    // With several transactions its own (or the dataset's), else the connection's default.
    virtual TDATransaction* UsedTransaction();
    // EDatabaseError "Connection is not defined", "Transaction not assigned".
    virtual void BeginConnection(bool Internal);
    virtual void EndConnection();
    void Prepare();
    void UnPrepare();
    bool Prepared();
    void SetPrepared(bool Value);
    // Nothing while a non-blocking execution runs.
    void Execute() { Execute(1); }
    virtual void Execute(Integer Iters);
    void ExecSQL() { Execute(); }
    bool Executing();
    // Pumps the thread's messages (the quit message is kept for the caller's loop) until the
    // execution ends or TimeOut seconds passed (0: no limit); true when it ended.
    bool WaitExecuting(Integer TimeOut = 0);
    Integer RowsAffected();
    Int64 LastInsertId() const { return FLastInsertId; }
    TDAParam* FindParam(const String& Name) const { return FParams->FindParam(Name); }
    TDAParam* ParamByName(const String& Name) const { return FParams->ParamByName(Name); }
    Integer ParamCount() const { return FParams->Count(); }
    TMacro* FindMacro(const String& Name) const { return FMacros->FindMacro(Name); }
    TMacro* MacroByName(const String& Name) const { return FMacros->MacroByName(Name); }
    bool Debug() const { return FDebug; }
    void SetDebug(bool Value) { FDebug = Value; }
    bool AutoCommit() const { return FAutoCommit; }
    void SetAutoCommit(bool Value);
    bool LockDebug() const { return FLockDebug; }
    void SetLockDebug(bool Value) { FLockDebug = Value; }
    bool ChangeCursor() const { return FChangeCursor; }
    void SetChangeCursor(bool Value) { FChangeCursor = Value; }
    // Builds the call of a stored procedure as the SQL text. EDatabaseError "StoredProcName
    // must be defined" for an empty name.
    void CreateProcCall(const String& Name, bool NeedDescribe = true, bool IsQuery = false);
    const String& StoredProcName() const { return FStoredProcName; }
    bool StoredProcIsQuery() const { return FStoredProcIsQuery; }
    const TNotifyEvent& BeforeExecute() const { return FBeforeExecute; }
    void SetBeforeExecute(TNotifyEvent Value) { FBeforeExecute = std::move(Value); }
    const TAfterExecuteEvent& AfterExecute() const { return FAfterExecute; }
    void SetAfterExecute(TAfterExecuteEvent Value) { FAfterExecute = std::move(Value); }

    // The text; a change rescans parameters (when ParamCheck) and macros, and closes and
    // unprepares the dataset the command belongs to.
    TStrings* SQL() const { return FSQL.get(); }
    void SetSQL(TStrings* Value);
    TDAParams* Params() const { return FParams.get(); }
    TMacros* Macros() const { return FMacros.get(); }
    bool ParamCheck() const { return FParamCheck; }
    void SetParamCheck(bool Value);
    // The text with macros expanded.
    String FinalSQL();
    TCRCommand* ICommand() const { return FICommand; }
    void SetICommand(TCRCommand* Value) { FICommand = Value; }
    TCustomDADataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TCustomDADataSet* Value) { FDataSet = Value; }

    // Parameters (re)built from the ":name" markers of the text; values of names still used
    // are kept.
    void ScanParams();
    // Copies the parameters into the driver command's descriptors by name: type, direction
    // and, with WriteValue, the value (blob parameters their text).
    virtual void WriteParams(bool WriteValue);
    // Output, input-output, result and unknown-direction parameters take the driver's values
    // after an execution that reported them ready.
    virtual void ReadOutParams();
    // Hook of the full command component: the stored-procedure call text is checked.
    virtual void CheckSQL() {}
    // The parameter that carries a function's result: the first of direction ptResult; a
    // driver may mark it otherwise.
    virtual TDAParam* FindResultParam();
    // What a described stored-procedure argument tells of a parameter made for it beyond its
    // name and direction (nothing here; drivers add their kinds and flags).
    virtual void ReadParamDesc(TDAParam* /*Param*/, TParamDesc* /*Desc*/) {}
    // The driver command receives the text again before its next use.
    void ResetSQLState() { FSQLSent.clear(); }
    // ParamCheck switched without rescanning (an update command run with the user's values).
    void SetParamCheckQuietly(bool Value) { FParamCheck = Value; }
    // Parses SQL into fresh parameters (renamed with RenamePrefix when given) through the
    // driver command; NewSQL is the text with the renamed markers.
    void ParseSQLParams(const String& SQL, TDAParams* Params, String& NewSQL, const String& RenamePrefix);
    // While set, a text change does not rescan macros, or parameters.
    bool LockMacros() const { return FLockMacros; }
    void SetLockMacros(bool Value) { FLockMacros = Value; }
    bool LockScanParams() const { return FLockScanParams; }
    void SetLockScanParams(bool Value) { FLockScanParams = Value; }
    // Hands the final text to the driver command when it changed since it was last sent.
    void SendSQL();

    // IMacrosOwner
    bool MacrosOwnerIsOpenDataSet() override;
    String MacrosOwnerSQLText() override;
    void MacrosChanged() override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // Another command receives connection, ParamCheck, text, macros, parameters, Debug,
    // AutoCommit and the stored procedure; anything else is the host's assignment error.
    void AssignTo(TPersistent* Dest) override;
    // A driver's command puts its own parameter collection in place (from its constructor).
    void ReplaceParams(std::unique_ptr<TDAParams> Value) { FParams = std::move(Value); }
    // The driver command of the connection's class for a command of its own.
    void CheckICommand();
    void ExecuteWithRetry(Integer Iters);
    void DoAfterExecute(bool Result);
    void Trace(bool Prepare, bool BeforeEvent, Integer& MessageID);
    bool CanTrace();

private:
    void SQLChanged();

    TCustomDAConnection* FConnection = nullptr;
    TDATransaction* FTransaction = nullptr;
    std::unique_ptr<TCRCommand, TFreeDeleter> FOwnICommand;
    bool FDebug = false;
    bool FAutoCommit = false;
    bool FLockDebug = false;
    bool FChangeCursor = true;
    bool FRegistered = false;
    bool FConnectionHeld = false;
    String FStoredProcName;
    bool FStoredProcIsQuery = false;
    Int64 FLastInsertId = 0;
    TNotifyEvent FBeforeExecute;
    TAfterExecuteEvent FAfterExecute;
    std::unique_ptr<TStringList> FSQL;
    std::unique_ptr<TDAParams> FParams;
    std::unique_ptr<TMacros> FMacros;
    bool FParamCheck = true;
    bool FLockMacros = false;
    bool FLockScanParams = false;
    TCRCommand* FICommand = nullptr;
    TCustomDADataSet* FDataSet = nullptr;
    String FSQLSent;
};

// =================================================================================================
// Dataset updater: carries a dataset's changes to the server. For each posted insert, update or
// delete, each record lock and each record refresh it picks the statement (the update object's,
// the user's, or the generator's), binds the record's values, runs it on an internal update
// command, checks the rows it touched and copies what the server returned into the record.
// =================================================================================================

class TDADataSetService;
class TCustomDAUpdateSQL;

// Who started the transaction a lock pinned.
enum TLockTrStarted { ltsNone, ltsOnLock, ltsOnLockCachedUpdates, ltsBeforeLockCachedUpdates };

// Process-wide switches, never set by the program: a REFRESH text beginning with WHERE attaches
// to the base SQL instead of the final SQL; cached-updates datasets never lock.
extern bool RefreshSQLWhereUsesBaseSQL;
extern bool NoLockForCachedUpdates;

class TDADataSetUpdater : public TDataSetUpdater {
    QV_CLASS(TDADataSetUpdater, TDataSetUpdater)

    // AOwner is the dataset's service (assertion otherwise).
    explicit TDADataSetUpdater(TDataSetService* AOwner);
    ~TDADataSetUpdater() override;

    bool PerformAppend() override;
    bool PerformDelete() override;
    bool PerformUpdate() override;
    bool PerformCacheChanged() override;
    bool PerformCacheApplied() override;
    bool PerformCacheCanceled() override;
    bool IsBatchUpdate() override;
    bool CanFlushBatch() override;
    void FlushBatch() override;

    virtual bool UseOutParams() { return false; }
    virtual bool NeedReturnValues();
    virtual bool ReturnValuesAsResultSet() { return false; }
    virtual bool NeedsSeparateRefresh();
    // A driver that answers true holds a counted connect from the start of an insert or edit
    // until the record is posted or cancelled.
    virtual bool NeedConnectionForInsert() { return false; }
    virtual bool NeedConnectionForEdit() { return false; }
    virtual bool NeedConnectionForState();
    virtual bool CanRefreshByLock();
    virtual bool GetIdentityFieldValue(Variant& Value) {
        (void)Value;
        return false;
    }
    virtual bool CanUseSavepoint() { return true; }
    virtual void BeginLockTransaction(const String& SavepointName, bool ForCachedUpdates);
    virtual void EndLockTransaction(const String& SavepointName, bool ForCachedUpdates);
    // The field a parameter name stands for: "OLD_" marks the old value, a number the field of
    // that number; nil when none. ParamName loses its prefixes.
    virtual TField* FindFieldForParam(String& ParamName, bool& Old, Integer& FieldNo);
    virtual String GetUserUpdateSQL(TStatementType StatementType);
    virtual void PrepareUpdateCommand(TStatementType StatementType);
    virtual void InitUpdateCommand(TStatementType StatementType) { (void)StatementType; }
    // Picks the update command and its text; ParamsInfo is the generator's information when it
    // filled the parameters, nil otherwise.
    virtual void SetupUpdateStatement(const String& SQL, TStatementTypes StatementTypes, bool AllowGenerate,
                                      TDAParamsInfo*& ParamsInfo);
    virtual void ExecuteUpdateCommand(TStatementTypes StatementTypes);
    virtual bool IsRefreshQuickField(TFieldDesc* FieldDesc) {
        (void)FieldDesc;
        return false;
    }
    virtual void SaveRefreshQuickValue(TFieldDesc* FieldDesc, const Variant& Value) {
        (void)FieldDesc;
        (void)Value;
    }
    // Drivers give a new record its generated key here.
    virtual void PrepareNewRecord() {}
    virtual void PerformLockOnEdit();
    virtual void PerformLockOnDelete();
    virtual void PerformUnLockOnCancel();
    virtual void BeginCachedUpdatesLock();
    virtual void ResetCachedUpdatesLock();
    virtual void EndCachedUpdatesLock();
    virtual void EndCachedUpdatesLockIfChanged();
    virtual bool LockRecord();
    virtual bool UnlockRecord();
    virtual bool ExecuteRefreshRecord();
    virtual bool RefreshRecordInUpdate();
    virtual bool PerformRefreshQuick(bool CheckDeleted);
    virtual String PrepareBatchSQL(const String& Text) { return Text; }
    // Equal as variants; dates and time stamps less than about a millisecond apart too.
    virtual bool ValuesEqual(const Variant& A, const Variant& B);
    virtual bool GetDefaultExpressionValue(const String& DefExpr, Variant& Value) {
        (void)DefExpr;
        (void)Value;
        return false;
    }
    // Runs one update statement (empty SQL: looked up or generated); false when there is no
    // statement to run.
    virtual bool PerformSQL(const String& SQL, TStatementTypes StatementTypes);

    // Runs SQL as a query on the custom update command and answers its first value.
    Variant SelectDbValue(const String& OperationName, const String& SQL);
    // One record of a provider's change set through the user's or the update object's statement;
    // false when there is none.
    bool PerformPSUpdateRecord(TUpdateKind UpdateKind, TDataSet* Delta);
    // The update command of one statement kind (nil until used).
    TComponent* UpdateComponent(TStatementType StatementType) const { return FUpdateComponents[StatementType]; }
    TComponent* UpdateQuery() const { return FUpdateQuery; }
    bool CheckOnLock() const { return FCheckOnLock; }
    void SetCheckOnLock(bool Value) { FCheckOnLock = Value; }
    TDATransaction* FixedTransaction() const { return FFixedTransaction; }
    TLockTrStarted LockTrStarted() const { return FLockTrStarted; }
    // The dataset was unprepared: so are the internal update datasets.
    void UnprepareUpdateObjects();
    // "LOCK_" or "LOCK_CU_" and the dataset's name, cut to 30 characters.
    String LockSavepointName(bool ForCachedUpdates) const;

protected:
    TCustomDADataSet* DADataSet() const;
    // The cached-updates state that lets a record be locked.
    bool LockableRecord();
    // The current record's cached change was applied already.
    bool CachedChangeApplied();
    bool LockSwitchedOff();
    // The statement kind a set stands for.
    static TStatementType StatementTypeOf(TStatementTypes StatementTypes);
    // The record that values are read from and copied into.
    void* RecordBuffer();
    void BindParams(TStatementTypes StatementTypes, TDAParamsInfo* ParamsInfo);
    void CopyRecord(TCRRecordSet* Source, void* SourceBuf, TStatementTypes StatementTypes);
    void ReadBackParams(TDAParams* Params, TDAParamsInfo* ParamsInfo);
    void CheckDeletedRecords(TCustomDADataSet* Command);
    void MergeQuickRefresh(TCustomDADataSet* Command);
    void ReadFetchedRow(TCustomDADataSet* Command, TStatementTypes StatementTypes);
    void ClearBatch();
    // Ends the lock a failed statement had begun; errors of the clean-up are swallowed.
    void UnlockAfterFailure(bool CachedLock);
    void EndUpdateLock(bool Performed);
    TDAParams* UpdateParams() const;
    // The parameters of a command or a dataset component.
    static TDAParams* ParamsOf(TComponent* Component);
    static String SQLTextOf(TComponent* Component);

    TCustomDADataSet* FDataSet;
    TDADataSetService* FDataSetService;
    TDATransaction* FFixedTransaction = nullptr;
    TLockTrStarted FLockTrStarted = ltsNone;
    TComponent* FUpdateComponents[10] = {};
    bool FOwnsComponent[10] = {};
    TComponent* FUpdateQuery = nullptr;
    String FBatchSQLs;
    std::unique_ptr<TDAParams> FBatchParams;
    Integer FBatchStatements = 0;
    bool FRefreshInUpdate = false;
    bool FCheckOnLock = true;
    // The user's statement text (not generated): its parameters bind by name.
    bool FStatementGenerated = false;
};

// =================================================================================================
// Dataset service: which table a dataset updates, its key, the fields that may be written, where
// each field comes from and which the server fills. Owns the SQL generator and the updater.
// =================================================================================================

// Process-wide switch, never set by the program: without SetFieldsReadOnly the descriptors'
// read-only and required flags are left alone.
extern bool KeepFieldDescFlagsWithoutSetFieldsReadOnly;

class TDADataSetService : public TDataSetService, public ISQLGeneratorHost {
    QV_CLASS(TDADataSetService, TDataSetService)
    using TCreateArg = TMemDataSet;

    explicit TDADataSetService(TMemDataSet* AOwner);
    ~TDADataSetService() override;
    TCustomDADataSet* DADataSet() const;

    void MakeDataSetUpdater() override;
    void WriteDataSetUpdater(TDataSetUpdater* Value) override;
    void InitExtendedFieldInfo() override;
    void WriteFieldXMLAttributeType(TField* Field, TFieldDesc* FieldDesc, XmlTextWriter* Writer,
                                    const String& AliasName) override;

    virtual TDADataSetUpdater* CreateUpdater() { return new TDADataSetUpdater(this); }
    virtual void CreateSQLGenerator();
    void SetSQLGenerator(TDASQLGenerator* Value);
    // After the dataset's fields exist.
    virtual void InitFieldsProperties();
    virtual void DetectUpdatingTable();
    virtual void InitUpdatingTableFields();
    virtual void RefreshFieldsInfo();
    virtual void SetFieldOrigin(TField* Field, TCRFieldDesc* FieldDesc);
    virtual void FillDefaultExpressions();
    virtual void SetFieldDescsReadOnly();
    // Whether the driver already told each field's table (no column matching needed).
    virtual bool FieldsOriginKnown() { return true; }
    virtual void RequestFieldsInfo(TExtTablesInfo& ExtTablesInfo, TColumnsInfo* ColumnsInfo) {
        (void)ExtTablesInfo;
        (void)ColumnsInfo;
    }
    virtual TCRFieldDesc* DetectIdentityField() { return nullptr; }
    virtual TField* DetectKeyGeneratorField() { return nullptr; }
    virtual std::vector<TField*> GetHiddenFields() { return {}; }
    virtual bool IsWritable();
    virtual bool KeyFieldsCanUseAllTables() { return false; }
    virtual bool IsIdentityFieldUpdatable() { return false; }
    // EDatabaseError "%s: Key field '%s' not found" for a KeyFields name that is not selected.
    virtual void DetectKeyFieldDescs(std::vector<TCRFieldDesc*>& Descs, bool ForceUseAllFields);
    virtual void DetectDataFieldDescs(std::vector<TCRFieldDesc*>& Descs, bool ForceUseAllFields);
    // The number of rows the statement will return, found without fetching them; 0 here.
    virtual Integer GetRecCount() { return 0; }
    virtual String GetCurrentSchema() { return String(); }
    virtual bool GetPSKeyFields(String& KeyFields) {
        (void)KeyFields;
        return false;
    }
    virtual void ClearFieldDescRefs();
    // The columns of the table's first unique index, joined with ";".
    virtual String GetDBKeyList(const String& TableName);
    // Exception "Operation is not supported by the database".
    virtual bool OpenNext();
    virtual bool NeedParamValuesOnPrepare() { return false; }

    void GetKeyFieldDescs(std::vector<TCRFieldDesc*>& KeyFieldDescs, bool ForceUseAllFields = false);
    // The key as host descriptors (the dataset's key lookups use these).
    void GetKeyFieldDescs(std::vector<TFieldDesc*>& KeyFieldDescs);
    void GetDataFieldDescs(std::vector<TCRFieldDesc*>& DataFieldDescs, bool ForceUseAllFields = false);
    void ClearCachedKeyFieldDescs();
    void ClearCachedDataFieldDescs();
    // KeyFields changed.
    void ClearKeyFieldDescs() { ClearCachedKeyFieldDescs(); }
    String QuoteName(const String& Name);
    // A statement selecting the given expressions.
    String SelectValuesSQL(const String& ValuesList) { return SQLGenerator()->GenerateSelectValues(ValuesList); }
    // A default expression the updater can compute itself.
    bool ComputeDefaultLocally(TField* Field, const String& Expression);

    TDADataSetUpdater* Updater() const { return FUpdater; }
    TDASQLGenerator* SQLGenerator() const { return FSQLGenerator.get(); }
    // The field information is completed first when a refetch dropped it.
    Integer UpdatingTableInfoIdx();
    TCRTableInfo* GetUpdatingTableInfo();
    TCRFieldDesc* GetIdentityField() const { return FIdentityField; }
    TField* KeyGeneratorField() const { return FKeyGeneratorField; }
    bool IsAnyFieldCanBeModified() const { return FIsAnyFieldCanBeModified; }
    bool FieldsExtInited() const { return FFieldsExtInited; }

    // ISQLGeneratorHost
    TComponent* GeneratorDataSet() override;
    bool DataSetActive() override;
    bool DataSetDesigning() override;
    TMemData* GeneratorRecordSet() override;
    TSQLInfo* GeneratorSQLInfo() override;
    bool QuoteNames() override;
    bool FullRefresh() override;
    bool ReadOnly() override;
    bool CachedUpdates() override;
    bool InCacheProcessing() override;
    bool HasDataSetParams() override;
    void* OldRecBuf() override;
    void* NewRecBuf() override;
    TField* FieldOfDesc(TFieldDesc* FieldDesc) override;
    bool FieldBlobModified(TFieldDesc* FieldDesc) override;
    Integer UpdatingTableIndex() override { return UpdatingTableInfoIdx(); }
    TCRTableInfo* UpdatingTableInfo() override { return GetUpdatingTableInfo(); }
    bool UpdatingTableIsArtificial() override { return FUpdTableIsArtificial; }
    bool SQLReadsManyTables() override;
    void GetKeyAndDataFields(TKeyAndDataFields& KeyAndDataFields, bool ForceUseAllFields) override;
    TCRFieldDesc* IdentityField() override { return FIdentityField; }
    String QuoteFieldName(const String& Name) override { return QuoteName(Name); }
    String FinalSQL() override;
    String BaseSQL() override;
    String BuildSQLWithWhere(const String& SQL, const String& Condition) override;
    String ExtractFromClause(const String& SQL) override;
    String ExtractWhereClause(const String& SQL) override;

protected:
    void ApplySetFieldsReadOnly();
    void MatchColumns();
    TCRRecordSet* RecordSet() const;

    TDADataSetUpdater* FUpdater = nullptr;
    std::unique_ptr<TDASQLGenerator> FSQLGenerator;
    Integer FUpdatingTableInfoIdx = -1;
    bool FUpdTableIsArtificial = false;
    bool FFieldsExtInited = false;
    TCRFieldDesc* FIdentityField = nullptr;
    TField* FKeyGeneratorField = nullptr;
    bool FIsAnyFieldCanBeModified = false;
    std::vector<TCRFieldDesc*> FCachedKeyFieldDescs[2];
    std::vector<TCRFieldDesc*> FCachedDataFieldDescs[2];
    bool FKeyFieldDescsIsCached[2] = {};
    bool FDataFieldDescsIsCached[2] = {};
};

// =================================================================================================
// Update-SQL component: the user's own statements, or ready-made components, for the changes of
// a dataset that links it as its UpdateObject.
// =================================================================================================

class TCustomDAUpdateSQL : public TComponent {
    QV_CLASS(TCustomDAUpdateSQL, TComponent)

    explicit TCustomDAUpdateSQL(TComponent* Owner);
    ~TCustomDAUpdateSQL() override;
    void Loaded() override;

    // The list of a statement kind (nil for kinds without one: only insert, update, delete,
    // lock and refresh have lists).
    TStrings* SQLText(TStatementType StatementType) const;
    void SetSQLText(TStatementType StatementType, TStrings* Value);
    TComponent* UpdateObject(TStatementType StatementType) const;
    // Plain exceptions "Only %s and %s objects are allowed in update properties" and "Circular
    // references are not allowed between TCustomDADataset and TCustomDAUpdateSQL objects"; the
    // old value stays.
    void SetUpdateObject(TStatementType StatementType, TComponent* Value);

    TStrings* InsertSQL() const { return SQLText(stInsert); }
    TStrings* ModifySQL() const { return SQLText(stUpdate); }
    TStrings* DeleteSQL() const { return SQLText(stDelete); }
    TStrings* LockSQL() const { return SQLText(stLock); }
    TStrings* RefreshSQL() const { return SQLText(stRefresh); }
    void SetInsertSQL(TStrings* Value) { SetSQLText(stInsert, Value); }
    void SetModifySQL(TStrings* Value) { SetSQLText(stUpdate, Value); }
    void SetDeleteSQL(TStrings* Value) { SetSQLText(stDelete, Value); }
    void SetLockSQL(TStrings* Value) { SetSQLText(stLock, Value); }
    void SetRefreshSQL(TStrings* Value) { SetSQLText(stRefresh, Value); }
    TComponent* InsertObject() const { return UpdateObject(stInsert); }
    TComponent* ModifyObject() const { return UpdateObject(stUpdate); }
    TComponent* DeleteObject() const { return UpdateObject(stDelete); }
    TComponent* LockObject() const { return UpdateObject(stLock); }
    TComponent* RefreshObject() const { return UpdateObject(stRefresh); }
    void SetInsertObject(TComponent* Value) { SetUpdateObject(stInsert, Value); }
    void SetModifyObject(TComponent* Value) { SetUpdateObject(stUpdate, Value); }
    void SetDeleteObject(TComponent* Value) { SetUpdateObject(stDelete, Value); }
    void SetLockObject(TComponent* Value) { SetUpdateObject(stLock, Value); }
    void SetRefreshObject(TComponent* Value) { SetUpdateObject(stRefresh, Value); }

    // The list of an update kind's statement type.
    virtual TStrings* GetSQL(TUpdateKind UpdateKind);
    virtual TCustomDADataSet* ReadDataSet() { return FDataSet; }
    virtual void WriteDataSet(TCustomDADataSet* Value) { FDataSet = Value; }
    TCustomDADataSet* DataSet() { return ReadDataSet(); }
    void SetDataSet(TCustomDADataSet* Value) { WriteDataSet(Value); }
    virtual TClass GetDataSetClass();
    virtual TClass GetSQLClass();
    // The dataset's updater runs the kind's statement.
    void ExecSQL(TUpdateKind UpdateKind);
    virtual void Apply(TUpdateKind UpdateKind) { ExecSQL(UpdateKind); }

protected:
    void AssignTo(TPersistent* Dest) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TREZevivoUtils;
    TCustomDADataSet* FDataSet = nullptr;
    std::unique_ptr<TStringList> FSQLText[10];
    TComponent* FUpdateObject[10] = {};
    bool FDesignCreate = false;
};

class TDADataSetOptions : public TPersistent {
    QV_CLASS(TDADataSetOptions, TPersistent)

    explicit TDADataSetOptions(TCustomDADataSet* Owner) : FOwner(Owner) {}

    bool SetFieldsReadOnly() const { return FSetFieldsReadOnly; }
    void SetSetFieldsReadOnly(bool Value) { FSetFieldsReadOnly = Value; }
    bool RequiredFields() const { return FRequiredFields; }
    void SetRequiredFields(bool Value);
    bool StrictUpdate() const { return FStrictUpdate; }
    void SetStrictUpdate(bool Value) { FStrictUpdate = Value; }
    bool NumberRange() const { return FNumberRange; }
    void SetNumberRange(bool Value);
    bool QueryRecCount() const { return FQueryRecCount; }
    void SetQueryRecCount(bool Value) { FQueryRecCount = Value; }
    bool AutoPrepare() const { return FAutoPrepare; }
    void SetAutoPrepare(bool Value);
    bool ReturnParams() const { return FReturnParams; }
    void SetReturnParams(bool Value) { FReturnParams = Value; }
    bool TrimFixedChar() const { return FTrimFixedChar; }
    void SetTrimFixedChar(bool Value);
    bool TrimVarChar() const { return FTrimVarChar; }
    void SetTrimVarChar(bool Value);
    bool LongStrings() const { return FLongStrings; }
    void SetLongStrings(bool Value);
    bool RemoveOnRefresh() const { return FRemoveOnRefresh; }
    void SetRemoveOnRefresh(bool Value) { FRemoveOnRefresh = Value; }
    bool FlatBuffers() const { return FFlatBuffers; }
    void SetFlatBuffers(bool Value);
    bool QuoteNames() const { return FQuoteNames; }
    void SetQuoteNames(bool Value);
    // Milliseconds between the last master move and the detail refresh; 0: at once.
    Integer DetailDelay() const { return FDetailDelay; }
    void SetDetailDelay(Integer Value);
    TCompressBlobMode CompressBlobMode() const { return FCompressBlobMode; }
    void SetCompressBlobMode(TCompressBlobMode Value);
    bool FullRefresh() const { return FFullRefresh; }
    void SetFullRefresh(bool Value) { FFullRefresh = Value; }
    // Master/detail by field lists filtered locally instead of by a WHERE condition.
    bool LocalMasterDetail() const { return FLocalMasterDetail; }
    void SetLocalMasterDetail(bool Value);
    bool FieldsOrigin() const { return FFieldsOrigin; }
    void SetFieldsOrigin(bool Value);
    bool DefaultValues() const { return FDefaultValues; }
    void SetDefaultValues(bool Value);
    bool ExtendedFieldsInfo() const { return FExtendedFieldsInfo; }
    void SetExtendedFieldsInfo(bool Value);
    Integer UpdateBatchSize() const { return FUpdateBatchSize; }
    void SetUpdateBatchSize(Integer Value) { FUpdateBatchSize = Value; }
    bool UpdateAllFields() const { return FUpdateAllFields; }
    void SetUpdateAllFields(bool Value) { FUpdateAllFields = Value; }
    bool PrepareUpdateSQL() const { return FPrepareUpdateSQL; }
    void SetPrepareUpdateSQL(bool Value) { FPrepareUpdateSQL = Value; }
    bool EnableBCD() const { return FEnableBCD; }
    void SetEnableBCD(bool Value);
    bool EnableFMTBCD() const { return FEnableFMTBCD; }
    void SetEnableFMTBCD(bool Value);
    TCustomDADataSet* Owner() const { return FOwner; }

    void Assign(TPersistent* Source) override;

protected:
    // The owner's inactive check; false (value left alone) when it refuses.
    bool OwnerInactive();

    TCustomDADataSet* FOwner;
    bool FSetFieldsReadOnly = true;
    bool FRequiredFields = true;
    bool FStrictUpdate = true;
    bool FNumberRange = false;
    bool FQueryRecCount = false;
    bool FAutoPrepare = false;
    bool FReturnParams = false;
    bool FTrimFixedChar = true;
    bool FTrimVarChar = false;
    bool FLongStrings = true;
    bool FRemoveOnRefresh = true;
    bool FFlatBuffers = false;
    bool FQuoteNames = false;
    Integer FDetailDelay = 0;
    TCompressBlobMode FCompressBlobMode = cbNone;
    bool FFullRefresh = false;
    bool FLocalMasterDetail = false;
    bool FFieldsOrigin = false;
    bool FDefaultValues = false;
    bool FExtendedFieldsInfo = false;
    Integer FUpdateBatchSize = 1;
    bool FUpdateAllFields = false;
    bool FPrepareUpdateSQL = false;
    bool FEnableBCD = false;
    bool FEnableFMTBCD = false;
};

// One local master/detail pair: the detail field and the master's value to match.
struct TQuickOpenInfo {
    bool OldActive = false;
    bool OldDebug = false;
    bool OldFetchAll = false;
    Integer OldFetchRows = 0;
};

struct TLocalMDLink {
    Integer DetailFieldNo = 0;
    bool IsNull = true;
    Variant Value;
};

class TCustomDADataSet : public TMemDataSet, public IDADetailDataSet, public IMacrosOwner {
    QV_CLASS(TCustomDADataSet, TMemDataSet)

    explicit TCustomDADataSet(TComponent* Owner);
    ~TCustomDADataSet() override;

    // --- overridable parts ---
    virtual TCustomDASQL* CreateCommand();
    virtual TDADataSetOptions* CreateOptions();
    virtual TCustomDAConnection* UsedConnection() { return FConnection; }
    virtual TDATransaction* UsedTransaction();
    virtual TDATransaction* UsedUpdateTransaction();
    void CheckConnection() { BeginConnection(false); }
    // Takes the connection (counted with UseConnectCount) and its transaction for one use.
    // EDatabaseError "Connection is not defined", "Transaction not assigned".
    virtual void BeginConnection(bool UseConnectCount = true);
    virtual void EndConnection();
    virtual void DisconnectData(bool NeedClose);
    virtual void ConnectChange(TObject* Sender, bool Connecting);
    virtual void BeforeOpenCursor(bool InfoQuery) { (void)InfoQuery; }
    virtual void AfterOpenCursor(bool InfoQuery) { (void)InfoQuery; }
    virtual void ExecuteIRecordSet();
    virtual bool ReadIsQuery();
    TClass GetDataSetServiceClass() override { return TDADataSetService::StaticClass(); }
    TDADataSetService* DADataSetService() { return static_cast<TDADataSetService*>(DataSetService()); }

    // --- preparing, opening and executing ---
    void Prepare() override;
    void UnPrepare() override;
    virtual void Execute();
    void ExecSQL() { Execute(); }
    bool Executing();
    bool Fetching();
    bool FetchingAll();
    virtual bool Fetched();
    void SetActive(bool Value) override;
    void Loaded() override;
    Integer RecordCount() override;
    void Resync(TResyncMode Mode) override;

    // Opens the dataset cheaply (one row, no trace) to learn its fields; a failure puts the
    // settings back and is swallowed. Restore puts them back, with RestoreActive also the
    // open state.
    void QuickOpen(TQuickOpenInfo& Info, bool Refresh = false);
    void Restore(const TQuickOpenInfo& Info, bool RestoreActive = true);
    // The driver command's cursor; setting another one reopens the dataset over it.
    TCRCursor* GetCursor() { return FICommand ? FICommand->GetCursor() : nullptr; }
    void SetCursor(TCRCursor* Value);

    // --- provider support ---
    // The statement's '?' placeholders (not those in literals or comments) become :1, :2, ...
    // and take AParams in order; with ResultSet a new dataset of this class is handed back.
    // Answers RowsAffected.
    Integer ProviderExecuteStatement(const String& ASQL, TParams* AParams, TDataSet** ResultSet = nullptr) override;
    bool ProviderInTransaction() override;
    void ProviderStartTransaction() override;
    void ProviderEndTransaction(bool Commit) override;
    void ProviderExecute() override { Execute(); }
    TParams* ProviderGetParams() override { return Params(); }
    void ProviderSetParams(TParams* AParams) override;
    void ProviderSetCommandText(const String& CommandText) override;
    String ProviderGetQuoteChar() override { return u"\""; }
    bool ProviderIsSQLBased() override { return true; }
    bool ProviderIsSQLSupported() override { return true; }
    void ProviderReset() override;

    // Switching the filter on an open dataset stays on the record with the same key.
    void SetFiltered(bool Value) override;

    // Cached updates applied inside the update transaction, repeated after a reconnect.
    using TMemDataSet::ApplyUpdates;
    void ApplyUpdates(TUpdateRecKinds UpdateRecKinds) override;

    // --- editing, refresh and locking ---
    // Re-reads the current record; one the server no longer has is removed (RemoveOnRefresh).
    void RefreshRecord();
    // Locks the current record on the server, or releases the lock.
    void Lock();
    void UnLock();
    // Re-reads the records changed on the server since they were fetched (and, with
    // CheckDeleted, drops those deleted there).
    void RefreshChangedRecords(bool CheckDeleted = false);
    bool ProviderUpdateRecord(TUpdateKind UpdateKind, TDataSet* Delta) override;
    TLockMode LockMode() const { return FLockMode; }
    void SetLockMode(TLockMode Value) { FLockMode = Value; }
    bool DMLRefresh() const { return FDMLRefresh; }
    void SetDMLRefresh(bool Value) { FDMLRefresh = Value; }
    const String& UpdatingTable() const { return FUpdatingTable; }
    void SetUpdatingTable(const String& Value);
    TCustomDAUpdateSQL* UpdateObject() const { return FUpdateObject; }
    // Takes the update-SQL component from any other dataset that used it.
    void SetUpdateObject(TCustomDAUpdateSQL* Value);
    // The user's statement text of a kind (insert, update, delete, lock, refresh).
    TStrings* UpdateSQL(TStatementType StatementType) const;
    void SetUpdateSQL(TStatementType StatementType, TStrings* Value);
    TStrings* SQLInsert() const { return UpdateSQL(stInsert); }
    TStrings* SQLUpdate() const { return UpdateSQL(stUpdate); }
    TStrings* SQLDelete() const { return UpdateSQL(stDelete); }
    TStrings* SQLLock() const { return UpdateSQL(stLock); }
    TStrings* SQLRefresh() const { return UpdateSQL(stRefresh); }
    void SetSQLInsert(TStrings* Value) { SetUpdateSQL(stInsert, Value); }
    void SetSQLUpdate(TStrings* Value) { SetUpdateSQL(stUpdate, Value); }
    void SetSQLDelete(TStrings* Value) { SetUpdateSQL(stDelete, Value); }
    void SetSQLLock(TStrings* Value) { SetUpdateSQL(stLock, Value); }
    void SetSQLRefresh(TStrings* Value) { SetUpdateSQL(stRefresh, Value); }
    const TUpdateExecuteEvent& BeforeUpdateExecute() const { return FBeforeUpdateExecute; }
    void SetBeforeUpdateExecute(TUpdateExecuteEvent Value) { FBeforeUpdateExecute = std::move(Value); }
    const TUpdateExecuteEvent& AfterUpdateExecute() const { return FAfterUpdateExecute; }
    void SetAfterUpdateExecute(TUpdateExecuteEvent Value) { FAfterUpdateExecute = std::move(Value); }
    // A field's value (old or new) into an update parameter.
    virtual void AssignFieldValueToParam(TField* Field, TDAParam* Param, bool Old);
    // Whether a statement runs without SQL of its own (a stored-procedure dataset).
    virtual bool ProvidesStatementWithoutSQL() { return false; }
    TDADataSetUpdater* Updater() { return DADataSetService()->Updater(); }
    // The record buffers the updater reads: old values and new values of the record at work.
    TRecordBuffer OldValuesBuffer();
    TRecordBuffer NewValuesBuffer();
    bool InDeferredPost() const { return FInDeferredPost; }
    String OldTableName() const { return FOldTableName; }
    const String& OldKeyFields() const { return FOldKeyFields; }
    void SetOldKeyFields(const String& Value) { FOldKeyFields = Value; }
    String ProviderGetTableName() override;
    String ProviderGetKeyFields() override;
    // The shared object of an object-type field in the current record; nil without a record.
    // "Field %s not found" without a record set, EDatabaseError "Field is not BLOB" for a field
    // whose values are not objects.
    TSharedObject* GetFieldObject(const String& FieldName);
    // Text of memo fields is held with the server's line feeds; on a connection with ConvertEOL
    // a stream that reads it sees CR LF line ends.
    TStream* CreateBlobStream(TField* Field, TBlobStreamMode Mode) override;
    // Another framework dataset receives the connection, transactions, master link, SQL and
    // update statements, filter, macros, parameters and settings.
    void Assign(TPersistent* Source) override;
    bool LockDebug() const { return FLockDebug; }
    void SetLockDebug(bool Value) { FLockDebug = Value; }

    // --- keys ---
    const String& KeyFields() const { return FKeyFields; }
    void SetKeyFields(const String& Value);
    // Locates the record with these key values (fewer values than keys: the rest Unassigned).
    // EDatabaseError "Key fields required to call FindKey or FindNearest" without key fields,
    // "Invalid value for field '%s'" (the constant's index) for a value of another kind.
    bool FindKey(std::span<const TVarRec> KeyValues);
    void FindNearest(std::span<const TVarRec> KeyValues);
    // Moves to the record DataSet stands on, found by its key fields; First when not found.
    void GotoCurrent(TCustomDADataSet* DataSet);
    // The key fields of the current record and their values (Unassigned without a record):
    // the key, else every data field a condition can compare.
    void GetCurrentKeys(std::vector<TFieldDesc*>& KeyFieldDescs, Variant& Values);

    // --- properties ---
    TCustomDAConnection* Connection() const { return FConnection; }
    void SetConnection(TCustomDAConnection* Value);
    TDATransaction* Transaction() const { return FTransaction; }
    void SetTransaction(TDATransaction* Value);
    TDATransaction* UpdateTransaction() const { return FUpdateTransaction; }
    void SetUpdateTransaction(TDATransaction* Value);
    TStrings* SQL() const { return FCommand->SQL(); }
    void SetSQL(TStrings* Value) { FCommand->SetSQL(Value); }
    TDAParams* Params() const { return FCommand->Params(); }
    void SetParams(TDAParams* Value);
    Integer ParamCount() const { return Params()->Count(); }
    bool ParamCheck() const { return FCommand->ParamCheck(); }
    void SetParamCheck(bool Value) { FCommand->SetParamCheck(Value); }
    TMacros* Macros() const { return FCommand->Macros(); }
    Integer MacroCount() const { return Macros()->Count(); }
    TDAParam* FindParam(const String& Name) const { return Params()->FindParam(Name); }
    TDAParam* ParamByName(const String& Name) const { return Params()->ParamByName(Name); }
    TMacro* FindMacro(const String& Name) const { return Macros()->FindMacro(Name); }
    TMacro* MacroByName(const String& Name) const { return Macros()->MacroByName(Name); }
    Integer FetchRows() const { return FFetchRows; }
    // EDatabaseError "FetchRows must be 1..10000"; the dataset must be inactive.
    void SetFetchRows(Integer Value);
    bool FetchAll() const { return FFetchAll; }
    void SetFetchAll(bool Value);
    bool UniDirectional() const { return FUniDirectional; }
    void SetUniDirectional(bool Value);
    bool AutoCommit() const { return FAutoCommit; }
    void SetAutoCommit(bool Value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    bool Debug() const { return FDebug; }
    void SetDebug(bool Value) { FDebug = Value; }
    bool Disconnected() const { return FDisconnected; }
    void SetDisconnected(bool Value) { FDisconnected = Value; }
    bool NonBlocking() const { return FNonBlocking; }
    TDADataSetOptions* Options() const { return FOptions.get(); }
    void SetOptions(TDADataSetOptions* Value) { FOptions->Assign(Value); }
    TRefreshOptions RefreshOptions() const { return FRefreshOptions; }
    void SetRefreshOptions(TRefreshOptions Value) { FRefreshOptions = Value; }
    const String& FilterSQL() const { return FFilterSQL; }
    // A condition added to the final SQL's WHERE; a change reopens an open dataset, and a
    // condition the server rejects is taken back before the error propagates.
    void SetFilterSQL(const String& Value);
    Integer RowsAffected() const { return FRowsAffected; }
    Int64 LastInsertId() const { return FLastInsertId; }
    bool IsQuery() { return ReadIsQuery(); }
    String BaseSQL();
    String FinalSQL() { return ReadFinalSQL(); }
    TCustomDASQL* Command() const { return FCommand.get(); }
    TCRRecordSet* IRecordSet() const { return FIRecordSet; }
    TCRCommand* ICommand() const { return FICommand; }

    // Data type and descriptor of a column by name; "Field %s not found" without a record set.
    Word GetDataType(const String& FieldName);
    TFieldDesc* GetFieldDesc(const String& FieldName);
    // Descriptor n-1 of the record set; nil below 1, beyond the fields or without a record set.
    TFieldDesc* GetFieldDesc(Integer FieldNo);
    TFieldDesc* GetFieldDesc(TField* Field) override { return TMemDataSet::GetFieldDesc(Field); }
    // The field whose number is the descriptor's; nil when none.
    TField* GetField(TFieldDesc* FieldDesc);
    Integer GetFieldPrecision(const String& FieldName);
    Integer GetFieldScale(const String& FieldName);

    // --- events ---
    const TDataSetNotifyEvent& BeforeExecute() const { return FBeforeExecute; }
    void SetBeforeExecute(TDataSetNotifyEvent Value) { FBeforeExecute = std::move(Value); }
    const TAfterExecuteEvent& AfterExecute() const { return FAfterExecute; }
    void SetAfterExecute(TAfterExecuteEvent Value) { FAfterExecute = std::move(Value); }
    const TBeforeFetchEvent& BeforeFetch() const { return FBeforeFetch; }
    void SetBeforeFetch(TBeforeFetchEvent Value) { FBeforeFetch = std::move(Value); }
    const TAfterFetchEvent& AfterFetch() const { return FAfterFetch; }
    void SetAfterFetch(TAfterFetchEvent Value) { FAfterFetch = std::move(Value); }

    // --- master/detail ---
    TDataSource* MasterSource() const;
    // EDatabaseError "Circular datalinks are not allowed" for a source that leads back here.
    void SetMasterSource(TDataSource* Value);
    const String& MasterFields() const { return FMasterFields; }
    void SetMasterFields(const String& Value);
    const String& DetailFields() const { return FDetailFields; }
    void SetDetailFields(const String& Value);
    TDataSource* DataSource() override { return MasterSource(); }
    void GetDetailLinkFields(std::vector<TField*>& MasterFields, std::vector<TField*>& DetailFields) override;
    // The master's values go to the parameters (or, locally, to the links); true when one changed.
    virtual bool SetMasterParams(TDAParams* Params);
    void MasterChanged() override;
    // Re-reads the detail for the present master record (the delay timer's handler too).
    void RefreshDetail(TObject* Sender = nullptr);
    TWin32Timer* DetailRefreshTimer() const { return FDetailRefreshTimer; }
    // Called by the options when DetailDelay changes.
    void SetDetailDelay(Integer Value);
    const std::vector<TLocalMDLink>& LocalMDLinks() const { return FLocalMDLinks; }

    // IMacrosOwner: the dataset's text and its reaction to a changed macro.
    bool MacrosOwnerIsOpenDataSet() override { return Active(); }
    String MacrosOwnerSQLText() override;
    void MacrosChanged() override;

    // Called by the command when its text changes.
    void SQLChanged();
    // Called by the options.
    void SetLocalMasterDetailFilter(bool Value);
    void DriverProp(Integer Prop, const Variant& Value);
    void CommandProp(Integer Prop, const Variant& Value);

    // Clause builders; empty here, a driver's dataset writes them.
    virtual String ExtractFromClause(const String& SQL) { return EmptyClause(SQL); }
    virtual String BuildSQLWithWhere(const String& SQL, const String& Condition) { return EmptyClause(SQL, Condition); }
    virtual String BuildSQLWithoutWhere(const String& SQL) { return EmptyClause(SQL); }
    virtual String ExtractWhereClause(const String& SQL) { return EmptyClause(SQL); }
    virtual String BuildSQLWithOrderBy(const String& SQL, const String& Fields) { return EmptyClause(SQL, Fields); }
    virtual String ExtractOrderByClause(const String& SQL) { return EmptyClause(SQL); }
    // Called before each clause operation.
    virtual void PrepareSQLEdit() {}

    // --- clause operations on SQL; the text before the first change is kept as BaseSQL ---
    void AddWhere(const String& Condition);
    void DeleteWhere();
    // ";" in Fields stands for ",".
    void SetOrderBy(const String& Fields);
    String GetOrderBy();
    void SaveSQL() { FBaseSQL = SQL()->Text(); }
    void RestoreSQL();
    bool SQLSaved() const { return !FBaseSQL.empty(); }

    // The ORDER BY as an index: the items that name fields or give 1-based column numbers,
    // joined with ";", and those followed by DESC; nothing without an ORDER BY.
    struct TOrderIndex {
        String Fields;
        String DescFields;
    };
    bool GetDefaultOrderIndex(TOrderIndex& Index);

protected:
    // --- steps of the dataset base and the host ---
    void InternalEdit() override;
    void InternalInsert() override;
    void InternalDelete() override;
    void InternalCancel() override;
    void InternalPost() override;
    bool GetCanModify() override;
    // The first scroll after a fetch that BeforeFetch cancelled resynchronises once.
    void DoAfterScroll() override;
    // A 64-bit integer data field takes an old or new value as a 64-bit integer, never through
    // a floating-point conversion; other kinds of such fields are left alone.
    void SetStateFieldValue(TDataSetState State, TField* Field, const Variant& Value) override;
    void DoAfterOpen() override;
    void OpenCursor(bool InfoQuery = false) override;
    void InternalOpen() override;
    // Re-executes inside a failover bracket and stays on the record with the same key.
    void InternalRefresh() override;
    void CloseCursor() override;
    void DoOnNewRecord() override;
    // Literal defaults set directly; the other expressions fetched with one server query.
    void ApplyDefaultExpressions() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

    virtual String ReadFinalSQL();
    virtual void DoBeforeExecute();
    virtual void DoAfterExecute(bool Result);
    virtual void DoBeforeFetch(bool& Cancel);
    virtual void DoAfterFetch();
    // The record set of the connection's class, or nil without a connection.
    virtual TCRRecordSet* CreateIRecordSet();
    virtual void SetIRecordSet(TCRRecordSet* Value);
    void CheckIRecordSet();
    void FreeIRecordSet();
    // A driver's dataset puts its own command and options in place from its constructor, where
    // the base constructor could not reach the driver's factories.
    void RecreateCommandAndOptions();
    // The final text goes to the driver command before prepare and execute.
    void SendSQLToDriver();
    // Trace of the statement to the connection's monitor (nothing while FLockDebug).
    void TraceSQL(TDATraceKind Kind, bool BeforeEvent, Integer& MessageID, const String& Caption = String());
    bool CanTrace();
    void ChangeConnection(TCustomDAConnection* Value);

private:
    friend class TDADataSetOptions;
    friend class TDADataSetUpdater;
    friend class TDADataSetService;
    void CheckUpdateLists();
    // Removes a posted detail record that no longer belongs to the current master.
    void DropDetailOfOtherMaster();
    void OpenCursorWithRetry(bool InfoQuery);
    void ExecuteOnce();
    void TakeMasterParams();
    void LocalFilterUpdated();
    bool LocalMDFilter(void* RecBuf);
    // Whether a field-list master/detail link is in force (source and both lists set).
    bool HasFieldListLink() const;
    void ApplyMasterDetailChange(const std::function<void()>& Change);
    static String EmptyClause(const String& SQL, const String& Arg = String()) {
        (void)SQL;
        (void)Arg;
        return String();
    }
    // Puts a rewritten text into SQL when it differs, saving the first text as BaseSQL.
    void ReplaceSQL(const String& Text);
    void ReleaseFetchConnection();
    void ReleaseExecuteConnection();
    // Re-executes and refetches, holding the connection while rows remain to fetch.
    void Refetch();
    void StopDetailTimer();

    TCustomDAConnection* FConnection = nullptr;
    TDATransaction* FTransaction = nullptr;
    TDATransaction* FUpdateTransaction = nullptr;
    Integer FFetchRows = 25;
    std::unique_ptr<TDADetailDataLink> FDataLink;
    bool FDebug = false;
    bool FReadOnly = false;
    bool FUniDirectional = false;
    bool FAutoCommit = true;
    TRefreshOptions FRefreshOptions;
    std::unique_ptr<TDADataSetOptions> FOptions;
    String FBaseSQL;
    TWin32Timer* FDetailRefreshTimer = nullptr;
    std::vector<TLocalMDLink> FLocalMDLinks;
    bool FDisconnected = false;
    TDataSetNotifyEvent FBeforeExecute;
    TAfterExecuteEvent FAfterExecute;
    TBeforeFetchEvent FBeforeFetch;
    TAfterFetchEvent FAfterFetch;
    Integer FRowsAffected = -1;
    TCRRecordSet* FIRecordSet = nullptr;
    TCRCommand* FICommand = nullptr;
    std::unique_ptr<TCustomDASQL> FCommand;
    String FFilterSQL;
    String FKeyFields;
    TLocateExOptions FFindKeyOptions;
    String FMasterFields;
    String FDetailFields;
    bool FDesignCreate = false;
    bool FNonBlocking = false;
    bool FLockDebug = false;
    Integer FRecordCount = 0;
    Int64 FLastInsertId = 0;
    bool FFetchAll = false;
    bool FFetchCanceled = false;
    bool FStreamedOpen = false;
    // The counted connect an open holds until its rows are all fetched or it closes.
    bool FFetchConnectionHeld = false;
    // The counted connect an execution holds until the driver reports it done.
    bool FExecuteConnectionHeld = false;
    // The connection counted this dataset among its clients.
    bool FRegistered = false;
    // A connection the dataset found rather than was given (a driver's default session) and
    // registered with: it is told when the dataset goes, and tells the dataset when it goes.
    TCustomDAConnection* FFoundConnection = nullptr;
    void ForgetFoundConnection();
    TLockMode FLockMode = lmNone;
    bool FDMLRefresh = false;
    String FUpdatingTable;
    String FOldTableName;
    String FOldKeyFields;
    TCustomDAUpdateSQL* FUpdateObject = nullptr;
    std::unique_ptr<TStringList> FUpdateSQL[10];
    TUpdateExecuteEvent FBeforeUpdateExecute;
    TUpdateExecuteEvent FAfterUpdateExecute;
};

// Whether a client dataset of the connection withdraws a reconnect after a lost session: one
// that is prepared or open with rows still to fetch (unless the lost operation is a refresh of
// Component itself).
bool DataSetsBlockReconnect(TCustomDAConnection* Connection, TConnLostCause ConnLostCause, TComponent* Component);
// Whether Component's counted disconnects must leave a re-established session open: a command
// component, or a dataset that returns no rows.
bool ComponentCountsConnects(TComponent* Component);
