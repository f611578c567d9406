/*
 * Binds the framework's SQL dataset to an Oracle record set and command. Option and property
 * setters keep a value and also forward it, and SetIRecordSet and PassServiceValues send the kept
 * values again when a record set or service is assigned, so properties may be set before either
 * exists. Field access and parameter assignment hand out or copy the value objects held in a
 * record's buffer, which is why nested tables close before the cursor does. Change notifications
 * take a separate path: ReflectChanges matches table names, then patches single cached rows by
 * ROWID or refreshes everything. TOraQuery adds a gate in front of insert, edit and delete.
 */
#include "dataaccess/oracle/OraDataSet.h"

#include "dataaccess/core/CLRClasses.h"
#include "dataaccess/framework/REZevivoClauses.h"
#include "dataaccess/framework/REZevivoCommand.h"
#include "dataaccess/framework/REZevivoConnection.h"
#include "dataaccess/framework/REZevivoDataSet.h"
#include "dataaccess/framework/REZevivoParams.h"
#include "dataaccess/framework/REZevivoUtils.h"
#include "dataaccess/oracle/OraChangeNotification.h"
#include "dataaccess/oracle/OraDataSetService.h"
#include "dataaccess/oracle/OraError.h"
#include "dataaccess/oracle/OraMetaData.h"
#include "dataaccess/oracle/OraNestedTable.h"
#include "dataaccess/oracle/OraObjects.h"
#include "dataaccess/oracle/OraParser.h"
#include "dataaccess/oracle/OraSession.h"
#include "platform/rtl/Strings.h"

bool OraQueryCompatibilityMode = false;
TOraProviderHook OraProviderHook;

namespace {

constexpr Integer OraPLSQLBlockType = 34;

// Field types whose kinds must agree exactly between a persistent field and its definition.
bool OraStrictFieldType(TFieldType t) {
    const Integer code = static_cast<Integer>(t);
    return code == ftBFile || code == ftLabel || code == ftIntervalYM || code == ftIntervalDS ||
           code == ftTimeStampTZ || code == ftTimeStampLTZ || code == ftNumber || code == ftXML;
}

[[noreturn]] void OraDataSetCannotConvert() { throw EConvertError(u"Cannot convert type"); }

}  // namespace

// --- Options -------------------------------------------------------------------------------------

void TOraDataSetOptionsDS::DriverValue(Integer Prop, bool Value) {
    // Options without an owner just store the value. This route carries the options that
    // SetIRecordSet gives to the record set itself, auto close and deferred LOB read; the others
    // travel through CommandValue. A new option needs the same choice of target in both places.
    if (FOwner) FOwner->DriverProp(Prop, Value);
}

void TOraDataSetOptionsDS::CommandValue(Integer Prop, const Variant& Value) {
    if (FOwner) FOwner->CommandProp(Prop, Value);
}

void TOraDataSetOptionsDS::SetAutoClose(bool Value) {
    FAutoClose = Value;
    DriverValue(prAutoClose, Value);
}

void TOraDataSetOptionsDS::SetFieldsAsString(bool Value) {
    FFieldsAsString = Value;
    CommandValue(prFieldsAsString, Value);
}

void TOraDataSetOptionsDS::SetDeferredLobRead(bool Value) {
    FDeferredLobRead = Value;
    DriverValue(prDeferredLobRead, Value);
}

void TOraDataSetOptionsDS::SetCacheLobs(bool Value) {
    // The comparison comes before the check for a closed owner, so writing the current value to an
    // open dataset does nothing. SetScrollableCursor keeps the same order.
    if (Value == FCacheLobs) return;
    OwnerInactive();
    FCacheLobs = Value;
    CommandValue(prCacheLobs, Value);
}

void TOraDataSetOptionsDS::SetScrollableCursor(bool Value) {
    if (Value == FScrollableCursor) return;
    OwnerInactive();
    FScrollableCursor = Value;
    CommandValue(prScrollableCursor, Value);
    // The dataset service needs this value as well as the command. PassServiceValues reads it back
    // from the options, so the field must be stored before this call. The cast is needed because
    // the owner is held as the framework's dataset class.
    if (auto* dataSet = dynamic_cast<TOraDataSet*>(FOwner)) dataSet->PassServiceValues();
}

void TOraDataSetOptionsDS::SetRawAsString(bool Value) {
    FRawAsString = Value;
    CommandValue(prRawAsString, Value);
}

void TOraDataSetOptionsDS::Assign(TPersistent* Source) {
    TDADataSetOptions::Assign(Source);
    auto* source = dynamic_cast<TOraDataSetOptionsDS*>(Source);
    if (!source) return;
    // Copying goes through the setters rather than the fields so that each value is also forwarded
    // to this object's own owner. An owner that is open can take the copy only while CacheLobs and
    // ScrollableCursor already agree with the source, since a difference in either demands a
    // closed dataset.
    SetAutoClose(source->FAutoClose);
    SetFieldsOrigin(source->FieldsOrigin());
    SetDefaultValues(source->DefaultValues());
    SetFieldsAsString(source->FFieldsAsString);
    SetCacheLobs(source->FCacheLobs);
    SetRawAsString(source->FRawAsString);
    SetDeferredLobRead(source->FDeferredLobRead);
    SetScrollableCursor(source->FScrollableCursor);
}

void TOraDataSetOptions::SetTemporaryLobUpdate(bool Value) {
    FTemporaryLobUpdate = Value;
    CommandValue(prTemporaryLobUpdate, Value);
}

void TOraDataSetOptions::SetStatementCache(bool Value) {
    FStatementCache = Value;
    CommandValue(prStatementCache, Value);
}

void TOraDataSetOptions::SetPrefetchRows(Integer Value) {
    FPrefetchRows = Value;
    CommandValue(prPrefetchRows, Value);
}

void TOraDataSetOptions::Assign(TPersistent* Source) {
    TOraDataSetOptionsDS::Assign(Source);
    auto* source = dynamic_cast<TOraDataSetOptions*>(Source);
    // A source that is only a TOraDataSetOptionsDS has supplied the shared options by now, and the
    // four options of this class keep their present values.
    if (!source) return;
    SetTemporaryLobUpdate(source->FTemporaryLobUpdate);
    SetStatementCache(source->FStatementCache);
    SetReflectChangeNotify(source->FReflectChangeNotify);
    SetPrefetchRows(source->FPrefetchRows);
}

// --- TOraDataSet: factories ----------------------------------------------------------------------

TOraDataSet::TOraDataSet(TComponent* Owner) : TCustomDADataSet(Owner) { RecreateCommandAndOptions(); }

TOraDataSet::~TOraDataSet() {
    // The notification component is not owned here, but it was given this dataset's pointer by
    // SetChangeNotification. Removing it here keeps that component from holding a pointer to a
    // destroyed dataset.
    if (FChangeNotification) FChangeNotification->RemoveDataSet(this);
}

// The constructor of TOraDataSet calls RecreateCommandAndOptions in its own body because virtual
// calls made during the base constructor cannot reach overrides of this class. Params and
// OraCommand cast without a check, so the command made here has to stay a TOraSQL or a descendant.
TCustomDASQL* TOraDataSet::CreateCommand() {
    auto* command = new TOraSQL(nullptr);
    command->SetDataSet(this);
    return command;
}

TDADataSetOptions* TOraDataSet::CreateOptions() { return new TOraDataSetOptions(this); }

TCustomDAConnection* TOraDataSet::UsedConnection() {
    // A connection assigned to the dataset wins over the default session. With neither, the answer
    // is null, and CreateIRecordSet then makes no record set. Code that needs the effective
    // session asks here, because Session() sees only the assigned one.
    if (TCustomDAConnection* own = TCustomDADataSet::UsedConnection()) return own;
    return UseDefaultSession ? DefaultSession : nullptr;
}

TClass TOraDataSet::GetDataSetServiceClass() { return TOraDataSetService::StaticClass(); }

void TOraDataSet::SetCheckMode(TCheckMode Value) {
    FCheckMode = Value;
    // The mode is stored first, so a service that reads CheckMode while handling this call sees
    // the new value. A service of another class is not told.
    if (auto* service = dynamic_cast<TOraDataSetService*>(DataSetService())) service->CheckModeChanged();
}

TClass TOraDataSet::GetFieldClass(TFieldType FieldType) {
    // This type is settled by the framework before OraFieldClass is asked. For other types the
    // Oracle class comes first and the framework's class is the fallback.
    if (FieldType == ftOraClob) return TCustomDADataSet::GetFieldClass(FieldType);
    const TClass oracle = OraFieldClass(FieldType);
    return oracle ? oracle : TCustomDADataSet::GetFieldClass(FieldType);
}

void TOraDataSet::SetDataSetService(TDataSetService* Service) {
    TCustomDADataSet::SetDataSetService(Service);
    PassServiceValues();
}

void TOraDataSet::PassServiceValues() {
    auto* service = dynamic_cast<TCustomOraDataSetService*>(DataSetService());
    // Without an Oracle service nothing is lost: the values stay in the dataset's fields and
    // options, and SetDataSetService calls this method again when a service arrives. All three
    // values are sent each time, so any setter can call it without knowing which one changed.
    if (!service) return;
    service->SetProp(prKeySequence, FKeySequence);
    service->SetProp(prSequenceMode, static_cast<Integer>(FSequenceMode));
    service->SetProp(prScrollableCursor, Options()->ScrollableCursor());
}

TCRRecordSet* TOraDataSet::CreateIRecordSet() {
    if (!UsedConnection()) return nullptr;
    return new TOCIRecordSet();
}

void TOraDataSet::SetIRecordSet(TCRRecordSet* Value) {
    // The base call has to come first, because the lines below ask ICommand() for the command that
    // goes with the record set just assigned. A new option that the driver must know belongs in
    // this list too, or it would be lost when the record set is replaced.
    TCustomDADataSet::SetIRecordSet(Value);
    if (!Value || !ICommand()) return;
    TOraDataSetOptions* options = Options();
    Value->SetProp(prAutoClose, options->AutoClose());
    ICommand()->SetProp(prFieldsAsString, options->FieldsAsString());
    Value->SetProp(prDeferredLobRead, options->DeferredLobRead());
    ICommand()->SetProp(prCacheLobs, options->CacheLobs());
    ICommand()->SetProp(prScrollableCursor, options->ScrollableCursor());
    ICommand()->SetProp(prRawAsString, options->RawAsString());
    ICommand()->SetProp(prTemporaryLobUpdate, options->TemporaryLobUpdate());
    ICommand()->SetProp(prStatementCache, options->StatementCache());
    ICommand()->SetProp(prPrefetchRows, options->PrefetchRows());
    ICommand()->SetProp(prNonBlocking, FOraNonBlocking);
    LinkChangeNotification();
}

// --- Properties ----------------------------------------------------------------------------------

TOraSession* TOraDataSet::Session() const { return dynamic_cast<TOraSession*>(Connection()); }

void TOraDataSet::SetSession(TOraSession* Value) {
    SetConnection(Value);
    // The effective connection is passed instead of Value: with Value null and UseDefaultSession
    // on, the notification is attached to the default session.
    if (FChangeNotification) FChangeNotification->AttachToSession(dynamic_cast<TOraSession*>(UsedConnection()));
}

void TOraDataSet::SetChangeNotification(TOraChangeNotification* Value) {
    if (Value == FChangeNotification) return;
    // The old component drops the dataset before the pointer is replaced. The command is then
    // relinked even for a null Value, which clears its former subscription, and only a real
    // component goes on to be attached to the session and given this dataset.
    if (FChangeNotification) FChangeNotification->RemoveDataSet(this);
    FChangeNotification = Value;
    LinkChangeNotification();
    if (!Value) return;
    Value->AttachToSession(dynamic_cast<TOraSession*>(UsedConnection()));
    Value->AddDataSet(this);
}

void TOraDataSet::LinkChangeNotification() {
    // Without an OCI command there is nothing to link yet. SetIRecordSet calls this again once a
    // command exists, so a notification assigned early still reaches it.
    if (TOCICommand* command = OCICommand())
        command->SetChangeNotification(FChangeNotification ? FChangeNotification->OCIChangeNotification() : nullptr);
}

void TOraDataSet::SetNonBlocking(bool Value) {
    FOraNonBlocking = Value;
    TCustomDADataSet::SetNonBlocking(Value);
    CommandProp(prNonBlocking, Value);
}

void TOraDataSet::SetSequenceMode(TSequenceMode Value) {
    FSequenceMode = Value;
    PassServiceValues();
}

void TOraDataSet::SetKeySequence(const String& Value) {
    FKeySequence = Trim(Value);
    PassServiceValues();
}

TRefreshMode TOraDataSet::RefreshMode() const {
    const TRefreshOptions options = RefreshOptions();
    // The two options become bits 1 and 2, matching the order of TRefreshMode. With both set the
    // result is 1 | 2 = 3, which is rmAlways; with only roAfterUpdate it is 2, rmAfterUpdate.
    // Reordering the enumeration would break this cast.
    return static_cast<TRefreshMode>((options.Contains(roAfterInsert) ? 1 : 0) |
                                     (options.Contains(roAfterUpdate) ? 2 : 0));
}

void TOraDataSet::SetRefreshMode(TRefreshMode Value) {
    TRefreshOptions options = RefreshOptions();
    // Only these two options are cleared and set again. Other members of RefreshOptions pass
    // through unchanged.
    options.Exclude(roAfterInsert);
    options.Exclude(roAfterUpdate);
    if (Value == rmAfterInsert || Value == rmAlways) options.Include(roAfterInsert);
    if (Value == rmAfterUpdate || Value == rmAlways) options.Include(roAfterUpdate);
    SetRefreshOptions(options);
}

// --- Execution -----------------------------------------------------------------------------------

void TOraDataSet::BreakExec() {
    if (!IRecordSet()) return;
    // A statement may still be running, or its rows may still be arriving, so both the command and
    // the record set are told to stop. The command may be missing even when a record set exists.
    if (ICommand()) ICommand()->BreakExec();
    IRecordSet()->BreakFetch();
}

Integer TOraDataSet::RowsProcessed() {
    Variant value;
    if (!ICommand() || !ICommand()->GetProp(prRowsProcessed, value)) return 0;
    // The record set prepares its command again after a statement ran, which clears the
    // command's count: the count taken when the statement ended stands in.
    if (value.AsInteger() == 0 && RowsAffected() > 0) return RowsAffected();
    return value.AsInteger();
}

Integer TOraDataSet::SQLType() {
    TOCICommand* command = OCICommand();
    return command ? command->GetSQLType() : 0;
}

bool TOraDataSet::IsPLSQL() {
    // The check has to come before the type is read: SQLType answers 0 when there is no OCI
    // command, which would otherwise look like an ordinary statement that is not PL/SQL.
    CheckPrepared();
    return SQLType() == OraPLSQLBlockType;
}

Integer TOraDataSet::ErrorOffset() {
    Variant value;
    if (!ICommand() || !ICommand()->GetProp(prErrorOffset, value)) return 0;
    return value.AsInteger();
}

void TOraDataSet::GetErrorPos(Integer& Row, Integer& Col) { ErrorPosition(FinalSQL(), ErrorOffset(), Row, Col); }

void TOraDataSet::ErrorPosition(const String& Text, Integer Offset, Integer& Row, Integer& Col) {
    const Integer offset = Offset;
    Row = 0;
    Col = 0;
    if (offset <= 0) return;
    const String& text = Text;
    // The offset is the zero-based index of the reported character, and the scan is capped at the
    // text's length to keep its reads in range. For the text a, CR, LF, b, c and offset 4, the CR
    // at index 1 starts row 2 and the LF is skipped, so lineStart is 3 and the column is 4 - 3 + 1
    // = 2, the letter c.
    const Integer end = std::min<Integer>(offset, static_cast<Integer>(text.size()));
    Row = 1;
    Integer lineStart = 0;
    for (Integer i = 0; i < end; ++i) {
        if (text[i] == u'\r') {
            ++Row;
            // Stepping over the LF makes a CR LF pair count as one line end. Without it the next
            // pass would count the LF as a second one.
            if (i + 1 < end && text[i + 1] == u'\n') ++i;
            lineStart = i + 1;
        } else if (text[i] == u'\n') {
            ++Row;
            lineStart = i + 1;
        }
    }
    Col = offset - lineStart + 1;
}

void TOraDataSet::CreateProcCall(const String& Name, Integer Overload) {
    // An overload number is appended to the name after a colon, so PKG.RUN with overload 2 is
    // passed as PKG.RUN:2. Zero means no particular overload and leaves the name as it is.
    Command()->CreateProcCall(Overload ? Name + u":" + IntToStr(Overload) : Name, true, false);
}

void TOraDataSet::ExecuteIRecordSet() {
    try {
        TCustomDADataSet::ExecuteIRecordSet();
    } catch (const EOraError& e) {
        // Only Oracle errors are raised again with the session and the final SQL text; other
        // exceptions pass through untouched. The session is null when the dataset has no Oracle
        // connection.
        RaiseOraExecuteError(e, dynamic_cast<TOraSession*>(UsedConnection()), FinalSQL(), false);
    }
}

// --- Keys ----------------------------------------------------------------------------------------

String TOraDataSet::GetKeyList(const String& TableName, TStrings* List) {
    // The lookup runs a query of its own, which would look up the keys of the catalogue views
    // it reads in turn: a lookup inside a lookup answers none.
    thread_local bool lookingUp = false;
    // The flag belongs to the thread, so a lookup on one thread does not silence lookups on
    // another. A nested call still honours the contract of returning the list's first entry when
    // the caller's list already has one.
    if (lookingUp) return List && List->Count() > 0 ? List->Strings(0) : String();
    lookingUp = true;
    // The reset also runs when the query raises. Otherwise the flag would stay set and later
    // lookups on this thread would find no keys.
    auto done = Finally([] { lookingUp = false; });
    std::vector<String> keys;
    WithConnectionUse(this, [&] {
        auto* session = static_cast<TOraSession*>(UsedConnection());
        String owner, name;
        const size_t dot = TableName.find(u'.');
        // HR.EMP is split into owner HR and name EMP. A plain EMP takes the session's user name in
        // upper case as its owner, while the table name itself is passed on as written.
        if (dot != String::npos) {
            owner = TableName.substr(0, dot);
            name = TableName.substr(dot + 1);
        } else {
            owner = AnsiUpperCase(session->Username());
            name = TableName;
        }
        // Asked every time: another session's DDL may have changed the keys since the last answer.
        TDATransaction* transaction = UsedTransaction();
        keys = session->OCIConnection()->ReadKeyLists(owner, name, transaction ? transaction->ITransaction() : nullptr);
    });
    // The answer is the list's first entry, which need not be one of these keys.
    if (!List) return keys.empty() ? String() : keys.front();
    // Keys are added behind whatever the list already holds; it is not cleared. A caller that
    // passes a filled list therefore gets back its own first entry.
    for (const String& key : keys) List->Add(key);
    return List->Count() > 0 ? List->Strings(0) : String();
}

// --- Typed value access --------------------------------------------------------------------------

TSharedObject* TOraDataSet::TypedFieldObject(const String& FieldName, std::initializer_list<Word> Types,
                                             const Char* TypeError) {
    TFieldDesc* desc = GetFieldDesc(FieldName);
    // The type is checked before the record is looked at, so a wrong field raises even when there
    // is no current record. The typed getters rely on this check: it is what justifies their
    // static_cast, so a type added to one of their lists must be stored as the class they cast to.
    if (std::find(Types.begin(), Types.end(), desc->DataType()) == Types.end()) DatabaseError(TypeError, this);
    TRecordBuffer buffer = GetActiveRecBuf();
    if (!buffer) return nullptr;
    return OraRecordObject(IRecordSet(), desc, buffer);
}

TOraLob* TOraDataSet::GetLob(const String& FieldName) {
    return static_cast<TOraLob*>(TypedFieldObject(
        FieldName, {dcOraBlob, dcOraClob, dcOraBFile, dcOraCFile, dcOraWideClob}, u"Field type should be CLOB, BLOB or File"));
}

TOraObject* TOraDataSet::GetObject(const String& FieldName) {
    return static_cast<TOraObject*>(
        TypedFieldObject(FieldName, {dcObject, dcReference, dcArray, dcTable}, u"Field type should be Object"));
}

// GetObject accepts four kinds of field, so these getters narrow the result with a checked cast.
// An object of another kind gives null here, where a field that holds no object at all raises.
TOraRef* TOraDataSet::GetRef(const String& FieldName) { return dynamic_cast<TOraRef*>(GetObject(FieldName)); }
TOraArray* TOraDataSet::GetArray(const String& FieldName) { return dynamic_cast<TOraArray*>(GetObject(FieldName)); }
TOraNestTable* TOraDataSet::GetTable(const String& FieldName) {
    return dynamic_cast<TOraNestTable*>(GetObject(FieldName));
}

TOraFile* TOraDataSet::GetFile(const String& FieldName) {
    return static_cast<TOraFile*>(
        TypedFieldObject(FieldName, {dcOraBFile, dcOraCFile}, u"Field type should be CFile or BFile"));
}

TOraTimeStamp* TOraDataSet::GetTimeStamp(const String& FieldName) {
    return static_cast<TOraTimeStamp*>(TypedFieldObject(
        FieldName, {dcOraTimeStamp, dcOraTimeStampTZ, dcOraTimeStampLTZ}, u"Field type should be TimeStamp"));
}

TOraInterval* TOraDataSet::GetInterval(const String& FieldName) {
    return static_cast<TOraInterval*>(
        TypedFieldObject(FieldName, {dcOraIntervalYM, dcOraIntervalDS}, u"Field type should be Interval"));
}

TOraNumber* TOraDataSet::GetNumber(const String& FieldName) {
    return static_cast<TOraNumber*>(TypedFieldObject(FieldName, {dcOraNumber}, u"Field type should be Number"));
}

TStream* TOraDataSet::CreateBlobStream(TField* Field, TBlobStreamMode Mode) {
    if (Field && Field->DataType() == ftBFile) return new TBFileStream(static_cast<TBlobField*>(Field), Mode);
    return TCustomDADataSet::CreateBlobStream(Field, Mode);
}

// --- SQL text ------------------------------------------------------------------------------------

String TOraDataSet::ExtractFromClause(const String& SQL) { return GetFromClause(SQL, TOraParser::StaticClass()); }

String TOraDataSet::ExtractWhereClause(const String& SQL) { return GetWhereClause(SQL, TOraParser::StaticClass()); }

bool TOraDataSet::RowsComeFromFromAndWhere(const String& SQL) {
    // The leading :: selects the free function. The bare name would find this one-argument method
    // first and the call would not compile.
    return ::RowsComeFromFromAndWhere(SQL, TOraParser::StaticClass());
}

String TOraDataSet::BuildSQLWithWhere(const String& SQL, const String& Condition) {
    return AddWhereCondition(SQL, Condition, TOraParser::StaticClass());
}

String TOraDataSet::BuildSQLWithoutWhere(const String& SQL) {
    return SetWhereCondition(SQL, String(), TOraParser::StaticClass());
}

String TOraDataSet::BuildSQLWithOrderBy(const String& SQL, const String& Fields) {
    return SetOrderByClause(SQL, Fields, TOraParser::StaticClass());
}

String TOraDataSet::ExtractOrderByClause(const String& SQL) { return GetOrderByClause(SQL, TOraParser::StaticClass()); }

// --- Fields and values ---------------------------------------------------------------------------

void TOraDataSet::CheckFieldCompatibility(TField* Field, TFieldDef* FieldDef) {
    // One strict type on either side is enough to demand equality. An ftNumber field over a
    // definition of some other type raises here, without the framework being asked whether the two
    // could be converted. Equal strict types are accepted at once.
    if (OraStrictFieldType(Field->DataType()) || OraStrictFieldType(FieldDef->DataType())) {
        if (Field->DataType() != FieldDef->DataType()) {
            auto className = [](TFieldType t) {
                const TClass cls = OraFieldClass(t);
                return cls ? cls->ClassName() : FieldTypeName(t);
            };
            DatabaseErrorFmt(SFieldTypeMismatch,
                             {Field->DisplayName(), className(Field->DataType()), className(FieldDef->DataType())}, this);
        }
        return;
    }
    TCustomDADataSet::CheckFieldCompatibility(Field, FieldDef);
}

void TOraDataSet::VariantToFieldValue(const Variant& Value, void*& Buffer, bool ConvertStrings, TFieldDesc* Desc,
                                      Word& ValueType) {
    const Word type = Desc->DataType();
    const bool timeStamp = type == dcOraTimeStamp || type == dcOraTimeStampTZ || type == dcOraTimeStampLTZ;
    const bool interval = type == dcOraIntervalYM || type == dcOraIntervalDS;
    const bool number = type == dcOraNumber;
    if (!timeStamp && !interval && !number) {
        TCustomDADataSet::VariantToFieldValue(Value, Buffer, ConvertStrings, Desc, ValueType);
        return;
    }
    // Null and empty values leave with a null Buffer and the field's own type in ValueType. Both
    // outputs are set before the first return so that the caller gets defined results.
    Buffer = nullptr;
    ValueType = type;
    if (VarIsNullOrEmpty(Value)) return;
    const TVarType vt = VarType(Value);
    if (VarIsStr(Value)) {
        // The text is compared as text against the value object's own.
        TCustomDADataSet::VariantToFieldValue(Value, Buffer, false, Desc, ValueType);
        return;
    }
    // ValueType names what Buffer really holds, not the field's type: the integer 5 for a number
    // field is stored as an Integer tagged dcInt32. The size comes from the type of v, so the
    // argument's type and the tag must be kept in step. The memory comes from AllocHGlobal and is
    // not released here.
    auto store = [&](auto v, Word asType) {
        using T = decltype(v);
        Buffer = Marshal::AllocHGlobal(sizeof(T));
        *static_cast<T*>(Buffer) = v;
        ValueType = asType;
    };
    if (timeStamp && vt == varDate) return store(Value.AsDouble(), dcDateTime);
    if (number && (vt == varSmallint || vt == varInteger || vt == varByte || vt == varWord))
        return store(static_cast<Integer>(Value.AsInteger()), dcInt32);
    if (number && (vt == varSingle || vt == varDouble || vt == varCurrency)) return store(Value.AsDouble(), dcFloat);
    // What is left has no accepted conversion: a date for a number, a number for a time stamp, or
    // anything other than text for an interval.
    OraDataSetCannotConvert();
}

void TOraDataSet::CloseCursor() {
    // The nested tables have to close while the records still exist, because the objects they show
    // live in those records; the base call comes after. Marking the field definitions as not
    // updated makes the next open read them again, as the SQL may have changed in between.
    CloseNestedTables();
    TCustomDADataSet::CloseCursor();
    FieldDefs()->SetUpdated(false);
}

void TOraDataSet::CloseNestedTables() {
    // A nested table over one of this dataset's fields shows an object one of its records holds.
    const std::vector<TMemDataSet*> nested = NestedDataSets();
    // The loop runs over a copy of the list, so closing a table may alter the dataset's own list
    // without disturbing the iteration. Tables that follow another dataset's field are left open.
    for (TMemDataSet* dataSet : nested) {
        auto* table = dynamic_cast<TOraNestedTable*>(dataSet);
        if (table && table->Active() && table->ParentOraDataSet() == this) table->Close();
    }
}

void TOraDataSet::InternalInitRecord(TRecordBuffer Buffer) {
    TOraSession* session = dynamic_cast<TOraSession*>(UsedConnection());
    if (session && session->Options()->DisconnectedMode() && IRecordSet()) {
        Variant hasObjects;
        IRecordSet()->GetProp(prHasObjectFields, hasObjects);
        if (!hasObjects.AsBoolean()) HoldConnectionForNewRecord();
    }
    TCustomDADataSet::InternalInitRecord(Buffer);
}

void TOraDataSet::AssignTo(TPersistent* Dest) {
    TCustomDADataSet::AssignTo(Dest);
    if (auto* dest = dynamic_cast<TOraDataSet*>(Dest)) {
        // The setters are used so that the destination's command and service receive the values as
        // well as its fields.
        dest->SetNonBlocking(FOraNonBlocking);
        dest->SetCheckMode(FCheckMode);
    }
}

void TOraDataSet::AssignFieldValueToParam(TField* Field, TDAParam* Param, bool Old) {
    TFieldDesc* desc = GetFieldDesc(Field);
    auto* param = dynamic_cast<TOraParam*>(Param);
    const Word type = desc ? desc->DataType() : Word(dcUnknown);
    const bool timeStamp = type == dcOraTimeStamp || type == dcOraTimeStampTZ || type == dcOraTimeStampLTZ;
    const bool interval = type == dcOraIntervalYM || type == dcOraIntervalDS;
    const bool lob = type == dcOraBlob || type == dcOraClob || type == dcOraWideClob;
    // A parameter of another class, a field without a descriptor (taken as dcUnknown) and ordinary
    // types are left to the framework. The code below may therefore count on a TOraParam and one
    // of the listed value types.
    if (!param || !(timeStamp || interval || lob || type == dcOraNumber)) {
        TCustomDADataSet::AssignFieldValueToParam(Field, Param, Old);
        return;
    }
    const bool browsing = State() == dsBrowse && !InCacheProcessing();
    // Old values are read only while the record is being changed or cached updates are being
    // processed. In plain browsing a request for old values is answered from NewValuesBuffer.
    TRecordBuffer buffer = Old && !browsing ? OldValuesBuffer() : NewValuesBuffer();
    if (lob) {
        AssignLobFieldToParam(desc, param, buffer);
        return;
    }
    TSharedObject* source = buffer && IRecordSet() ? OraRecordObject(IRecordSet(), desc, buffer) : nullptr;
    // The type is set before the value object is asked for, and also before Clear, so a null value
    // still leaves the parameter with the field's type. AssignTo fills the parameter's own object,
    // so it does not share the record's.
    param->SetDataType(Field->DataType());
    if (timeStamp) {
        auto* value = static_cast<TOraTimeStamp*>(source);
        if (value && !value->IsNull()) value->AssignTo(param->AsTimeStamp());
        else param->Clear();
    } else if (interval) {
        auto* value = static_cast<TOraInterval*>(source);
        if (value && !value->IsNull()) value->AssignTo(param->AsInterval());
        else param->Clear();
    } else {
        auto* value = static_cast<TOraNumber*>(source);
        if (value && !value->IsNull()) value->AssignTo(param->AsNumber());
        else param->Clear();
    }
}

void TOraDataSet::AssignLobFieldToParam(TFieldDesc* Desc, TOraParam* Param, TRecordBuffer Buffer) {
    const bool blob = Desc->DataType() == dcOraBlob;
    Param->SetDataType(blob ? ftOraBlob : ftOraClob);
    if (!blob) Param->SetNational(Desc->SubDataType() == dcOraNClob);
    // The null test comes before the object is fetched. A missing buffer, a missing record set and
    // a null field all leave source null, and the parameter's LOB is then cleared while its data
    // type stays set.
    auto* source = Buffer && IRecordSet() && !IRecordSet()->GetNull(Desc->FieldNo(), Buffer)
                       ? static_cast<TOraLob*>(OraRecordObject(IRecordSet(), Desc, Buffer))
                       : nullptr;
    TOraLob* target = blob ? Param->AsOraBlob() : Param->AsOraClob();
    if (!source) {
        target->Clear();
        return;
    }
    target->Assign(source);
    // The character LOB kind is set after Assign so that it follows the column's national flag,
    // whatever kind the copied LOB brought along.
    if (!blob) target->SetLobType(Param->National() ? ltNClob : ltClob);
}

// --- Providers ---------------------------------------------------------------------------------------

TObject* TOraDataSet::Provider() {
    if (!FProvider) {
        // Nothing is stored when the hook is missing, so a later call succeeds once a hook has
        // been installed. The object made is kept in FProvider and freed with the dataset.
        if (!OraProviderHook) DatabaseError(u"Provider support is not available", this);
        FProvider.reset(OraProviderHook(this));
    }
    return FProvider.get();
}

String TOraDataSet::ProviderGetDefaultOrder() {
    if (Trim(KeyFields()).empty()) return TCustomDADataSet::ProviderGetDefaultOrder();
    if (!Trim(IndexFieldNames()).empty()) return IndexFieldNames();
    return ExtractOrderByClause(FinalSQL());
}

// --- Change notifications ------------------------------------------------------------------------

void TOraDataSet::ReflectChanges(const std::vector<TOraTableChange>& Changes) {
    if (!Active() || !Options()->ReflectChangeNotify() || !IRecordSet()) return;
    TOraSession* session = dynamic_cast<TOraSession*>(UsedConnection());
    const String schema =
        session && session->Connected() ? AnsiUpperCase(session->OCIConnection()->GetCachedSchema()) : String();
    // Query table names are brought to the form used for comparison: upper case, without quotes
    // and with an owner. With the schema HR, emp becomes HR.EMP. Without a connected session the
    // schema is empty, and a name written without an owner stays that way.
    auto qualified = [&](String name) {
        name = AnsiUpperCase(NormalizeObjectName(name));
        name.erase(std::remove(name.begin(), name.end(), u'"'), name.end());
        return name.find(u'.') == String::npos && !schema.empty() ? schema + u"." + name : name;
    };
    TCRTablesInfo* tables = IRecordSet()->TablesInfo();
    const Integer updating = DADataSetService()->UpdatingTableInfoIdx();
    for (const TOraTableChange& change : Changes) {
        const String changed = AnsiUpperCase(change.TableName);
        for (Integer i = 0; tables && i < tables->Count(); ++i) {
            if (qualified(tables->Items(i)->TableName()) != changed) continue;
            // Single rows can be patched only for the table being updated, whose ROWID identifies
            // a cached row. A change in another table of the query, or one reported for the whole
            // table, may touch any row, so everything is read again. The remaining changes are
            // then skipped, as the refresh covers them too.
            if (i != updating || change.AllRows) {
                Refresh();
                return;
            }
            // An edit or insert in progress is discarded before the bookmark is taken, because the
            // loop below moves through the rows.
            if (State() == dsEdit || State() == dsInsert) Cancel();
            const TBookmark position = IsEmpty() ? TBookmark() : GetBookmark();
            // A row changed again since the event was sent may be gone: it leaves the cache.
            const bool strict = Options()->StrictUpdate();
            Options()->SetStrictUpdate(false);
            // Going back to the row and showing the rows again tell the links, which may raise.
            ThenClosing([&] { for (const TOraChangedRow& row : change.Rows) ReflectChangedRow(row); },
                        [&] {
                            // Strictness is restored before the steps that may raise, so the
                            // option cannot stay switched off. The bookmark is checked because the
                            // row it marks may be among those just removed.
                            Options()->SetStrictUpdate(strict);
                            if (!position.empty() && BookmarkValid(position)) GotoBookmark(position);
                            Resync({});
                        });
        }
    }
}

void TOraDataSet::ReflectChangedRow(const TOraChangedRow& Row) {
    // Locate also moves to the row, and both removal and refresh then act on that position. An
    // insert whose row is already cached is simply refreshed, so a repeated event adds no
    // duplicate.
    const bool cached = Locate(u"ROWID", Variant(Row.RowId), {});
    if (Row.Change == rcDelete) {
        if (!cached) return;
        // The record set's own cursor is brought to the active row first, because RemoveRecord
        // works directly on the record set. The row leaves the cache without the dataset's Delete
        // being called, and Resync then rebuilds what is shown.
        UpdateCursorPos();
        IRecordSet()->RemoveRecord();
        Resync({});
        return;
    }
    if (!cached) {
        // An update to a row that is not cached is ignored. Only an insert may add a row, and it
        // too is dropped when the append fails.
        if (Row.Change != rcInsert || !AppendCachedRow(Row.RowId)) return;
    }
    RefreshRecord();
}

bool TOraDataSet::AppendCachedRow(const String& RowId) {
    TCRRecordSet* records = IRecordSet();
    TFieldDesc* rowIdDesc = records->FindField(u"ROWID");
    // Without a ROWID column the new row could be neither found again nor refreshed, so the insert
    // is not reflected.
    if (!rowIdDesc) return false;
    void* buffer = nullptr;
    records->AllocRecBuf(buffer);
    auto release = Finally([&] { records->FreeRecBuf(buffer); });
    records->InitRecord(buffer);
    records->PutFieldAsVariant(rowIdDesc->FieldNo(), buffer, Variant(RowId));
    {
        // A row another session added is no change of this dataset's own to write back.
        auto onAppend = std::move(records->OnAppend);
        // A moved-from handler has unspecified content, so it is emptied explicitly. The guard
        // puts it back even when AppendRecord raises, and before Resync runs.
        records->OnAppend = nullptr;
        auto back = Finally([&] { records->OnAppend = std::move(onAppend); });
        records->AppendRecord(buffer);
    }
    Resync({});
    // The refresh statement fills the rest of the row by its ROWID.
    return Locate(u"ROWID", Variant(RowId), {});
}

// --- TOraQuery -----------------------------------------------------------------------------------

void TOraQuery::DoBeforeInsert() {
    // An insert is let through if there is an insert statement, local updating, an update object,
    // or an OnUpdateRecord handler together with cached updates. Abort raises the silent
    // exception, so the operation ends without a message and before the inherited step runs.
    if (OraQueryCompatibilityMode && SQLInsert()->Text().empty() && !LocalUpdate() &&
        !(CachedUpdates() && OnUpdateRecord()) && !UpdateObject())
        Abort();
    TCustomOraQuery::DoBeforeInsert();
}

void TOraQuery::DoBeforeEdit() {
    // A row inserted under cached updates and not yet applied exists only in the cache. Editing it
    // changes what the pending insert will write, so an insert statement is enough and no update
    // statement is required.
    const bool insertedInCache = CachedUpdates() && UpdateStatus() == usInserted && !SQLInsert()->Text().empty();
    if (OraQueryCompatibilityMode && SQLUpdate()->Text().empty() && !LocalUpdate() &&
        !(CachedUpdates() && OnUpdateRecord()) && !UpdateObject() && !insertedInCache)
        Abort();
    TCustomOraQuery::DoBeforeEdit();
}

void TOraQuery::DoBeforeDelete() {
    // Deleting a row whose insert is still pending needs no delete statement, because the database
    // has never received that row. Rows that came from the database still need one of the other
    // ways to write the deletion.
    const bool insertedInCache = CachedUpdates() && UpdateStatus() == usInserted && !SQLInsert()->Text().empty();
    if (OraQueryCompatibilityMode && SQLDelete()->Text().empty() && !LocalUpdate() &&
        !(CachedUpdates() && OnUpdateRecord()) && !UpdateObject() && !insertedInCache)
        Abort();
    TCustomOraQuery::DoBeforeDelete();
}
