// SQL command component: the SQL text with its parameters and macros, and the final text handed
// to the driver command.
#include "dataaccess/framework/REZevivoCommand.h"

#include "dataaccess/framework/REZevivo.h"
#include "dataaccess/framework/REZevivoConnectDialog.h"
#include "dataaccess/framework/REZevivoConnection.h"
#include "dataaccess/framework/REZevivoDataSet.h"
#include "dataaccess/framework/REZevivoMacros.h"
#include "dataaccess/framework/REZevivoMonitor.h"
#include "dataaccess/framework/REZevivoParams.h"
#include "dataaccess/framework/REZevivoTransaction.h"
#include "dataaccess/framework/REZevivoUtils.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TypeInfo.h"
#include "platform/win/Messages.h"

#include <thread>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

// The text is stored in form streams; parameters, macros and the stored procedure follow it as
// defined properties, so they are read after the text has been scanned.
[[maybe_unused]] const bool commandPublished = PublishProperties(TCustomDASQL::StaticClass(), {
    PublishedPropertyOf<TCustomDASQL>(u"SQL", &TCustomDASQL::SQL),
});

}  // namespace

// --- TCustomDASQL -------------------------------------------------------------------------------

TCustomDASQL::TCustomDASQL(TComponent* Owner)
    : TComponent(Owner),
      FSQL(std::make_unique<TStringList>()),
      FParams(std::make_unique<TDAParams>(this)),
      FMacros(std::make_unique<TMacros>(this)) {
    // Hooked up in the body, when FParams and FMacros exist, because SQLChanged rescans both of
    // them.
    FSQL->SetOnChange([this](TObject*) { SQLChanged(); });
    FDesignCreate = ComponentState().Contains(csDesigning);
}

void TCustomDASQL::Loaded() {
    TComponent::Loaded();
    FDesignCreate = false;
}

// Each copy is listed with the reference it was created with, and this gives that reference back.
// Call it when the driver no longer needs the values of the last run.
void TCustomDASQL::ReleaseEOLCopies() {
    for (TBlob* copy : FEOLCopies) copy->Release();
    FEOLCopies.clear();
}

TCustomDASQL::~TCustomDASQL() {
    // Declared first so that it runs last: UnPrepare comes before it, and until then the driver's
    // descriptors may still refer to the copies.
    auto release = Finally([this] { ReleaseEOLCopies(); });
    // From here on a change of the text must not start a scan on an object that is being taken
    // apart.
    FSQL->SetOnChange(nullptr);
    if (FConnection) {
        try {
            UnPrepare();
        } catch (...) {
            // A component being freed cannot report a server that has gone.
        }
        if (FRegistered) FConnection->UnRegisterClient(this);
        FConnection->RemoveFreeNotification(this);
    }
    if (FTransaction) FTransaction->RemoveFreeNotification(this);
}

void TCustomDASQL::SetSQL(TStrings* Value) {
    // The same text again would close and unprepare the dataset for nothing.
    if (Value && FSQL->Text() == Value->Text()) return;
    FSQL->Assign(Value);
}

void TCustomDASQL::SetParamCheck(bool Value) {
    if (Value == FParamCheck) return;
    FParamCheck = Value;
    // Texts set while the check was off were not scanned, because ScanParams returns at once then,
    // so the list is brought up to date here.
    if (Value) ScanParams();
}

String TCustomDASQL::ReadFinalSQL() {
    String text = FSQL->Text();
    // Trailing blanks and line breaks mean nothing to a server, and some reject them.
    while (!text.empty() && text.back() < 33) text.pop_back();
    // Expansion comes after the trimming, so blanks that a macro's value puts at the end of the
    // text are kept.
    if (FMacros->Count() > 0) FMacros->Expand(text);
    return text;
}

// The order matters: macros are scanned before parameters, because ScanParams reads the text with
// the macros already expanded. SetProcCallText holds FLockScanParams while it stores a call, which
// keeps both the parameter list and the procedure name.
void TCustomDASQL::SQLChanged() {
    if (FDataSet) FDataSet->SQLChanged();
    if (!FLockMacros) ScanMacros();
    if (!FLockScanParams) ScanParams();
    // A new text is no longer the call built for the procedure.
    if (!FLockScanParams && !FStoredProcName.empty()) {
        FStoredProcName.clear();
        if (FICommand) FICommand->SetProp(prIsStoredProc, false);
    }
}

void TCustomDASQL::ScanMacros() { FMacros->Scan(FSQL->Text()); }

// Params is rebuilt from nothing: CreateParams clears it and copies each descriptor, so the local
// descs may go away on return.
void TCustomDASQL::ParseSQLParams(const String& SQL, TDAParams* Params, String& NewSQL, const String& RenamePrefix) {
    Assert(FICommand != nullptr, u"ParseSQLParams without a driver command");
    TParamDescs descs;
    NewSQL = FICommand->ParseSQL(SQL, &descs, false, RenamePrefix);
    CreateParams(Params, &descs);
}

// Rebuilds the parameter list from the names that follow ":" in the final text. Names are compared
// without regard to case and listed once, in order of first appearance: "a = :id AND b = :ID"
// gives the single parameter id.
void TCustomDASQL::ScanParams() {
    if (!FParamCheck) return;
    const String text = FDataSet ? FDataSet->FinalSQL() : FinalSQL();
    std::unique_ptr<TSQLParser> parser(FMacros->ParserClass()->Create<TSQLParser>());
    parser->SetText(text);
    // Blanks must come back as lexems: in ": name" the lexem after the colon is then a blank, and
    // no parameter is made of it.
    parser->SetOmitBlank(false);
    parser->SetOmitComment(true);
    parser->ToBegin();
    std::vector<String> names;
    while (parser->ToLexem(u":")) {
        String lexem;
        const Integer code = parser->GetNext(lexem);
        const TLexemList* keywords = parser->KeywordLexems();
        // A name that happens to be a keyword is accepted, as in ":ORDER", and so is a number, as
        // in ":1". Anything else after a colon is passed over.
        const bool isKeyword = code > 0 && keywords && keywords->IndexOf(lexem) >= 0;
        if (code != lcIdent && code != lcNumber && !isKeyword) continue;
        // The quotes are not part of the name: :"My Id" is listed as My Id.
        if (lexem.size() >= 2 && lexem.front() == u'"' && lexem.back() == u'"') lexem = lexem.substr(1, lexem.size() - 2);
        if (std::none_of(names.begin(), names.end(), [&](const String& n) { return AnsiSameText(n, lexem); }))
            names.push_back(lexem);
    }
    // Values of names still in the text survive the rebuild.
    std::unique_ptr<TDAParams> old(CreateParamsObject());
    old->Assign(FParams.get());
    // Switched off for the rebuild, and back on by the guard even when an Assign throws.
    FParams->SetNeedsUpdateItem(false);
    auto restore = Finally([this] { FParams->SetNeedsUpdateItem(true); });
    FParams->Clear();
    for (const String& name : names) {
        TDAParam* param = FParams->CreateParam(ftUnknown, name, ptUnknown);
        // A name that was there before gets its old parameter back through Assign; a new one stays
        // with unknown type and direction.
        if (TDAParam* kept = old->FindParam(name)) param->Assign(kept);
    }
}

// Brings the driver's descriptors in line with FParams by position: existing ones are reused,
// missing ones added and surplus ones deleted from the end. With three parameters and five
// descriptors, three are rewritten and two deleted.
void TCustomDASQL::WriteParams(bool WithValues) {
    if (!FICommand) return;
    // Copies from the previous run are dropped only when new values replace them; a call that
    // writes descriptions alone leaves the old values, and so the copies, in use.
    if (WithValues) ReleaseEOLCopies();
    for (Integer i = 0; i < FParams->Count(); ++i) {
        TDAParam* param = FParams->Items(i);
        TParamDesc* desc = i < FICommand->GetParamCount() ? FICommand->GetParam(i) : FICommand->AddParam();
        WriteParamDesc(desc, param);
        if (WithValues) WriteParamValue(desc, param);
    }
    while (FICommand->GetParamCount() > FParams->Count()) FICommand->DeleteParam(FICommand->GetParamCount() - 1);
}

namespace {

// The types whose descriptor needs a length; WriteParamDesc works one out for them when the
// parameter has none.
bool IsSizedTextType(TFieldType Type) {
    return Type == ftString || Type == ftFixedChar || Type == ftBytes || Type == ftVarBytes || Type == ftWideString ||
           Type == ftFixedWideChar;
}

bool IsMemoType(TFieldType Type) { return Type == ftMemo || Type == ftWideMemo || Type == ftFmtMemo; }

}  // namespace

bool TCustomDASQL::ConvertsEOL() {
    TCustomDAConnection* connection = UsedConnection();
    return connection && connection->ConvertEOL();
}

void TCustomDASQL::WriteParamDesc(TParamDesc* ParamDesc, TDAParam* Param) {
    ParamDesc->SetName(Param->Name());
    std::unique_ptr<TDataTypesMap> map(GetDataTypesMap()->Create<TDataTypesMap>());
    ParamDesc->SetDataType(static_cast<Word>(map->GetDataType(Param->DataType())));
    ParamDesc->SetSubDataType(Param->SubDataType());
    ParamDesc->SetNational(Param->National());
    // The direction is carried over by number, here and back in ReadParamDesc, so TParamType and
    // TParamDirection must keep matching values.
    ParamDesc->SetParamType(static_cast<TParamDirection>(Param->ParamType()));
    ParamDesc->SetIsBound(Param->Bound());
    // A size set on the parameter wins. Otherwise a sized type takes the length of its value, and
    // failing that the driver's longest string; if the driver gives no answer the size stays 0.
    Integer size = Param->Size();
    if (size == 0 && IsSizedTextType(Param->DataType())) {
        const TParamType direction = Param->ParamType();
        // Only a value going to the server tells the room it needs.
        if (direction == ptInput || direction == ptInputOutput || (direction == ptUnknown && !IsUnknownParamOutput())) {
            // An array with bounds 0 to 15 gives 16, and a string counts its ANSI bytes, so "abc"
            // gives 3. A null or empty value leaves 0 and falls through to the driver's limit.
            const Variant value = Param->Value();
            if (VarIsArray(value))
                size = VarArrayHighBound(value, 1) + 1;
            else if (VarIsStr(value))
                size = static_cast<Integer>(value.AsAnsiString().size());
        }
        if (size == 0 && FICommand && FICommand->GetConnection()) {
            Variant maxSize;
            if (FICommand->GetConnection()->GetProp(prMaxStringSize, maxSize)) size = maxSize.AsInteger();
        }
    }
    ParamDesc->SetSize(size);
}

// Values travel in two ways. An object type hands its shared object to the descriptor, so an
// answer can arrive in that same object; any other type passes a Variant, which ReadParamValue
// later takes back from the descriptor.
void TCustomDASQL::WriteParamValue(TParamDesc* ParamDesc, TDAParam* Param) {
    const TParamType direction = Param->ParamType();
    if (Param->IsObjectDataType()) {
        TSharedObject* object = Param->GetParamObject();
        auto* blob = dynamic_cast<TBlob*>(object);
        if (direction == ptOutput || direction == ptResult) {
            // Emptied before the run, so that content left from an earlier one is not taken for
            // the server's answer.
            if (blob) blob->Clear();
        } else if (blob && ConvertsEOL() && (IsMemoType(Param->DataType()) || ConvertEOLForBlobParams())) {
            // The server keeps bare LF line ends. A value going to the server is converted in a
            // copy, so the user's parameter keeps its text (an answer into the copy is taken
            // back when read); an input-output one is converted in place and gets its CR back
            // when read.
            if (direction == ptInput || direction == ptUnknown) {
                auto* copy = new TBlob(blob->IsUnicode());
                // Listed before Assign, so that a copy whose Assign throws is still released by
                // ReleaseEOLCopies.
                FEOLCopies.push_back(copy);
                copy->Assign(blob);
                blob = copy;
                object = copy;
            }
            // Rollback is off only while the line ends are rewritten; the guard puts the earlier
            // setting back even when RemoveCR throws.
            const bool rollback = blob->RollbackEnabled();
            blob->SetRollbackEnabled(false);
            auto restore = Finally([&] { blob->SetRollbackEnabled(rollback); });
            blob->RemoveCR();
        }
        ParamDesc->SetObject(object);
        ParamDesc->SetNull(Param->IsNull());
        return;
    }
    // Values of output and result parameters come only from the server.
    if (direction == ptOutput || direction == ptResult) return;
    // The line ends of a plain value are not touched here; the descriptor only carries the flag.
    ParamDesc->SetConvertEOL(ConvertsEOL());
    if (Param->IsNull()) {
        ParamDesc->SetValue(Null());
        ParamDesc->SetNull(true);
        return;
    }
    Variant value = Param->Value();
    // A fractional number for a word parameter is rounded to the nearest integer, halves away from
    // zero: 2.4 becomes 2 and 2.5 becomes 3.
    if (Param->DataType() == ftWord && (VarType(value) == varDouble || VarType(value) == varSingle ||
                                        VarType(value) == varCurrency))
        value = static_cast<Integer>(std::lround(value.AsDouble()));
    const Word dataType = ParamDesc->GetDataType();
    // Text given for a binary parameter is passed as its raw ANSI bytes, one per character: "AB"
    // becomes the two bytes 0x41 and 0x42. WriteParamDesc measures the size from the same ANSI
    // form.
    if ((dataType == dcBytes || dataType == dcVarBytes) && VarIsStr(value)) {
        const AnsiString bytes = value.AsAnsiString();
        value = Variant(TBytes(bytes.begin(), bytes.end()));
    }
    ParamDesc->SetValue(value);
}

// What the descriptor does not know leaves the parameter's own setting alone: an unknown
// direction, type or subtype, or a size of 0, changes nothing. The name and the national flag are
// taken over in every case.
void TCustomDASQL::ReadParamDesc(TDAParam* Param, TParamDesc* ParamDesc) {
    Param->SetName(ParamDesc->GetName());
    if (ParamDesc->GetParamType() != pdUnknown) Param->SetParamType(static_cast<TParamType>(ParamDesc->GetParamType()));
    if (ParamDesc->GetDataType() != dcUnknown) {
        std::unique_ptr<TDataTypesMap> map(GetDataTypesMap()->Create<TDataTypesMap>());
        const TFieldType type = map->GetFieldType(ParamDesc->GetDataType());
        if (type != ftUnknown && type != Param->DataType()) Param->SetDataType(type);
    }
    if (ParamDesc->GetSize() > 0) Param->SetSize(ParamDesc->GetSize());
    if (ParamDesc->GetSubDataType() != dcUnknown) Param->SetSubDataType(ParamDesc->GetSubDataType());
    Param->SetNational(ParamDesc->GetNational());
}

void TCustomDASQL::ReadParamValue(TDAParam* Param, TParamDesc* ParamDesc) {
    if (Param->IsObjectDataType()) {
        auto* blob = dynamic_cast<TBlob*>(Param->GetParamObject());
        if (!blob) return;
        // When the driver worked on the copy made in WriteParamValue, the answer is in that copy
        // and is brought back into the user's blob. When both are the same object there is nothing
        // to move.
        if (!ParamDesc->GetNull() && ParamDesc->Value().VType() == varByRef)
            if (auto* answered = dynamic_cast<TBlob*>(ParamDesc->GetObject()); answered && answered != blob)
                blob->Assign(answered);
        if (ParamDesc->GetNull()) {
            blob->Clear();
            return;
        }
        // This test has to match the one in WriteParamValue, or a blob that lost its CRs on the
        // way out would not get them back. It must also run once per answer, which ReadOutParams
        // ensures by clearing prOutParamsReady.
        if (ConvertsEOL() && (IsMemoType(Param->DataType()) || ConvertEOLForBlobParams())) {
            const bool rollback = blob->RollbackEnabled();
            blob->SetRollbackEnabled(false);
            auto restore = Finally([&] { blob->SetRollbackEnabled(rollback); });
            blob->AddCR();
        }
        return;
    }
    if (ParamDesc->GetNull())
        Param->Clear();
    else
        Param->SetValue(ParamDesc->GetValue());
}

void TCustomDASQL::ReadParamsFromCommand() {
    if (FICommand) CreateParams(FParams.get(), &FICommand->Params());
}

// Replaces the whole list, so values set earlier are lost. ApplyDescribedParams is the variant
// that keeps the existing parameter objects.
void TCustomDASQL::CreateParams(TDAParams* Params, TParamDescs* Descs) {
    Params->BeginUpdate();
    auto end = Finally([Params] { Params->EndUpdate(); });
    Params->Clear();
    for (Integer i = 0; i < Descs->Count(); ++i) {
        TParamDesc* desc = Descs->Items(i);
        TDAParam* param = Params->CreateParam(ftUnknown, desc->GetName(), static_cast<TParamType>(desc->GetParamType()));
        ReadParamDesc(param, desc);
    }
}

// Takes over what the driver learned about the parameters while preparing. Parameters are updated
// in place by position, so values already set stay; missing ones are created and those beyond the
// driver's count are deleted. Nothing changes unless the driver reports that it described them.
void TCustomDASQL::ApplyDescribedParams() {
    if (!FICommand) return;
    Variant described;
    if (!FICommand->GetProp(prParamsDescribed, described) || !described.AsBoolean()) return;
    FParams->BeginUpdate();
    auto end = Finally([this] { FParams->EndUpdate(); });
    const Integer count = FICommand->GetParamCount();
    for (Integer i = 0; i < count; ++i) {
        TParamDesc* desc = FICommand->GetParam(i);
        TDAParam* param = i < FParams->Count()
                              ? FParams->Items(i)
                              : FParams->CreateParam(ftUnknown, desc->GetName(),
                                                     static_cast<TParamType>(desc->GetParamType()));
        ReadParamDesc(param, desc);
    }
    while (FParams->Count() > count) FParams->Delete(FParams->Count() - 1);
}

// An unchanged text returns early and leaves the statement prepared, which is what lets a prepared
// command run repeatedly without being prepared again.
void TCustomDASQL::SendSQL() {
    if (!FICommand) return;
    const String text = FDataSet ? FDataSet->FinalSQL() : FinalSQL();
    if (SameStr(text, FICommand->UserSQL())) return;
    // A statement prepared for the old text must not run for the new one.
    if (FICommand->GetPrepared()) FICommand->Unprepare();
    FICommand->SetSQL(text);
}

bool TCustomDASQL::MacrosOwnerIsOpenDataSet() { return FDataSet && FDataSet->Active(); }

String TCustomDASQL::MacrosOwnerSQLText() { return FSQL->Text(); }

// A macro's value can bring in or take away parameter names while the SQL text itself stays the
// same, so SQLChanged does not run and the parameters are rescanned from here.
void TCustomDASQL::MacrosChanged() {
    if (FDataSet) FDataSet->MacrosChanged();
    if (!FLockScanParams) ScanParams();
}


// --- running a statement on its own ---------------------------------------------------------------

void TCustomDASQL::Notification(TComponent* AComponent, TOperation Operation) {
    // Pointers to a freed connection or transaction are cleared here; FreeNotification in the two
    // setters is what makes this call arrive.
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent == FConnection) {
        try {
            UnPrepare();
        } catch (...) {
            // The connection is going; what it cannot close goes with it.
        }
        FConnection = nullptr;
        FRegistered = false;
        // The driver command was made for the connection that is going. CheckICommand creates
        // another when a new connection is used.
        FOwnICommand.reset();
        FICommand = nullptr;
    }
    if (AComponent == FTransaction) FTransaction = nullptr;
}

// UnPrepare has to come while FConnection is still the old connection: the use held for the
// prepared statement is given back through UsedConnection and must go to the connection it was
// taken from.
void TCustomDASQL::SetConnection(TCustomDAConnection* Value) {
    if (Value == FConnection) return;
    if (FConnection) {
        UnPrepare();
        if (FRegistered) FConnection->UnRegisterClient(this);
        FConnection->RemoveFreeNotification(this);
    }
    // Set again only after RegisterClient has returned, so a registration that throws is not
    // undone later by the destructor.
    FRegistered = false;
    FConnection = Value;
    if (Value) {
        Value->FreeNotification(this);
        Value->RegisterClient(this, [this](TObject* Sender, bool Connecting) { ConnectionChanged(Sender, Connecting); });
        FRegistered = true;
    }
    if (FICommand && !FDataSet)
        FICommand->SetConnection(Value ? TREZevivoUtils::GetIConnection(Value) : nullptr);
}

void TCustomDASQL::SetTransaction(TDATransaction* Value) {
    if (Value == FTransaction) return;
    if (FTransaction) FTransaction->RemoveFreeNotification(this);
    FTransaction = Value;
    if (Value) Value->FreeNotification(this);
}

TCustomDAConnection* TCustomDASQL::UsedConnection() {
    if (FConnection) return FConnection;
    return FDataSet ? FDataSet->UsedConnection() : nullptr;
}

// With a connection that supports several transactions, the command's own comes first, then the
// dataset's, then the connection's default. With any other connection the first two are ignored.
// Null means that there is no connection, or that it has no transaction to offer.
TDATransaction* TCustomDASQL::UsedTransaction() {
    TCustomDAConnection* connection = UsedConnection();
    if (!connection) return nullptr;
    TDATransaction* transaction = nullptr;
    if (TREZevivoUtils::IsMultipleTransactionsSupported(connection))
        transaction = FTransaction ? FTransaction : (FDataSet ? FDataSet->Transaction() : nullptr);
    return transaction ? transaction : connection->UsedTransaction();
}

void TCustomDASQL::SetAutoCommit(bool Value) {
    FAutoCommit = Value;
    if (FICommand) FICommand->SetProp(prAutoCommit, Value);
}

// Makes sure the command's own driver command fits the connection in use. One of exactly the
// connection's command class is kept with its state; for another class it is dropped and created
// anew.
void TCustomDASQL::CheckICommand() {
    // A dataset's record set brings the driver command of a dataset's command.
    if (FDataSet) return;
    TCustomDAConnection* connection = UsedConnection();
    if (!connection) return;
    if (FOwnICommand && FOwnICommand->ClassType() == connection->GetICommandClass()) return;
    // FICommand may point to the object about to be destroyed, so it is cleared first.
    if (FICommand == FOwnICommand.get()) FICommand = nullptr;
    FOwnICommand.reset();
    CreateICommand();
}

// FOwnICommand owns the object, while FICommand is the pointer the rest of the class works through
// and may also refer to a command that a dataset supplied.
void TCustomDASQL::CreateICommand() {
    TCustomDAConnection* connection = UsedConnection();
    if (!connection) {
        SetICommand(nullptr);
        return;
    }
    FOwnICommand.reset(connection->GetICommandClass()->Create<TCRCommand>());
    SetICommand(FOwnICommand.get());
}

// Brings a new driver command up to date with what the component has stored, since setters such as
// SetAutoCommit and SetStoredProcName have nowhere to send their value while there is no command.
// It also connects the two callbacks through which the driver reports the end of a run and output
// values.
void TCustomDASQL::SetICommand(TCRCommand* Value) {
    FICommand = Value;
    FSQLSent.clear();
    if (!Value) return;
    if (!FDataSet) {
        Value->SetConnection(FConnection ? TREZevivoUtils::GetIConnection(FConnection) : nullptr);
        Value->SetTransaction(FTransaction ? FTransaction->ITransaction() : nullptr);
    }
    Value->SetProp(prAutoCommit, FAutoCommit);
    Value->SetAfterExecute([this](bool Result) { DoAfterExecute(Result); });
    // The component the driver is told about is the dataset when there is one, then a connection
    // that owns this command, and otherwise the command itself.
    TObject* owner = FDataSet ? static_cast<TObject*>(FDataSet) : nullptr;
    if (!owner && dynamic_cast<TCustomDAConnection*>(Owner())) owner = Owner();
    Value->SetComponent(owner ? owner : this);
    Value->SetProp(prParamCheck, FParamCheck);
    Value->SetProp(prIsStoredProc, !FStoredProcName.empty());
    Value->SetReadParams([this] { ReadOutParams(); });
    // The text goes last, when prParamCheck and prIsStoredProc are already set for it.
    if (!FDataSet) SendSQL();
}

TDAParams* TCustomDASQL::CreateParamsObject() { return new TDAParams(this); }

TClass TCustomDASQL::GetDataTypesMap() { return TDataTypesMap::StaticClass(); }

void TCustomDASQL::Disconnected() {
    if (FDataSet) {
        FDataSet->DisconnectData(true);
        return;
    }
    UnPrepare();
    FParams->DisconnectObjects();
}

// Only the loss of the connection matters here; on connecting, the next BeginConnection does what
// is needed.
void TCustomDASQL::ConnectionChanged(TObject*, bool Connecting) {
    if (!Connecting) Disconnected();
}

// Records the name and marks the driver command, but builds no call text; that is done by
// InternalCreateProcCall and, before a run, by CheckSQL.
void TCustomDASQL::SetStoredProcName(const String& Value) {
    FStoredProcName = Value;
    if (FICommand) FICommand->SetProp(prIsStoredProc, !Value.empty());
}

// Readies connection, transaction and driver command for work. With Internal the connection is
// taken through InternalConnect, and a successful call must be matched by one EndConnection;
// without it the connection is simply opened if it is closed.
void TCustomDASQL::BeginConnection(bool Internal) {
    TCustomDAConnection* connection = UsedConnection();
    if (!connection) DatabaseError(u"Connection is not defined", this);
    if (Internal)
        TREZevivoUtils::InternalConnect(connection);
    else if (!connection->Connected())
        connection->Connect();
    // If a later step fails, the use taken above is given back here, since the caller sees an
    // exception and will not call EndConnection.
    try {
        TDATransaction* transaction = UsedTransaction();
        if (!transaction) DatabaseError(u"Transaction not assigned", this);
        CheckICommand();
        TREZevivoUtils::UseTransaction(connection, transaction, Internal);
        if (FICommand) {
            // Set on each use: SetTransaction only stores its value, and the transaction in use
            // can also change through the dataset or the connection.
            FICommand->SetConnection(TREZevivoUtils::GetIConnection(connection));
            FICommand->SetTransaction(transaction->ITransaction());
        }
    } catch (...) {
        if (Internal) TREZevivoUtils::InternalDisconnectAfterError(connection);
        throw;
    }
}

void TCustomDASQL::EndConnection() {
    // The loss is kept for a release that ends a step which went through.
    if (TCustomDAConnection* connection = UsedConnection())
        FLostInRelease = TREZevivoUtils::EndCountedUse(connection, UsedTransaction());
}

// Clears the field before the release and empties it afterwards, so the answer belongs to this
// release alone; null means the session was not found lost.
std::exception_ptr TCustomDASQL::EndConnectionFindingLoss() {
    FLostInRelease = nullptr;
    EndConnection();
    return std::exchange(FLostInRelease, nullptr);
}

// The returned function holds a plain pointer, so Command must outlive it. Call it once, to match
// the one BeginConnection made here.
TConnectionRelease TakeConnectionUse(TCustomDASQL* Command) {
    Command->BeginConnection(true);
    return [Command] { return Command->EndConnectionFindingLoss(); };
}

bool TCustomDASQL::CanTrace() {
    if (FLockDebug) return false;
    TCustomDAConnection* connection = UsedConnection();
    return connection && (TCustomDASQLMonitor::HasMonitor(TREZevivoUtils::SQLMonitorClass(connection)) || FDebug);
}

// The caller passes the same MessageID variable before and after the step, which lets the monitor
// pair the two messages. The SQL is passed as a function, so the text is expanded when the monitor
// asks for it.
void TCustomDASQL::Trace(bool Prepare, bool BeforeEvent, Integer& MessageID) {
    if (!CanTrace()) return;
    const TClass monitor = TREZevivoUtils::SQLMonitorClass(UsedConnection());
    const TCustomDASQLMonitor::TSQLTextSource sql = [this] { return FinalSQL(); };
    if (Prepare)
        TCustomDASQLMonitor::SQLPrepare(monitor, this, sql, FParams.get(), MessageID, BeforeEvent);
    else
        TCustomDASQLMonitor::SQLExecute(monitor, this, sql, FParams.get(), String(), MessageID, BeforeEvent);
}

bool TCustomDASQL::Prepared() { return FICommand && FICommand->GetPrepared(); }

void TCustomDASQL::SetPrepared(bool Value) {
    if (Value)
        Prepare();
    else
        UnPrepare();
}

// A prepared statement keeps its use of the connection until UnPrepare gives it back. A dataset's
// command leaves the work to the dataset.
void TCustomDASQL::Prepare() {
    if (FDataSet) {
        FDataSet->Prepare();
        return;
    }
    if (Prepared()) return;
    BeginConnection(true);
    bool prepared = false;
    ThenClosing(
        [&] {
            SendSQL();
            Integer messageID = 0;
            Trace(true, true, messageID);
            InternalPrepare();
            // Set as soon as the driver has prepared: if reading the descriptions or tracing then
            // fails, the statement is still prepared and the use must stay with it for UnPrepare
            // to return.
            prepared = true;
            ApplyDescribedParams();
            Trace(true, false, messageID);
        },
        [&] {
            if (!prepared) EndConnection();
        });
}

void TCustomDASQL::InternalPrepare() {
    // The driver needs names, types and sizes to prepare, but no values yet.
    WriteParams(false);
    FICommand->Prepare();
}

void TCustomDASQL::InternalUnPrepare() { FICommand->Unprepare(); }

void TCustomDASQL::UnPrepare() {
    if (FDataSet) {
        FDataSet->UnPrepare();
        return;
    }
    if (!Prepared()) return;
    // The closing step gives back the use taken in Prepare even when the driver fails to
    // unprepare.
    ThenClosing([this] { InternalUnPrepare(); }, [this] { EndConnection(); });
}

bool TCustomDASQL::Executing() {
    if (!FICommand) return false;
    Variant value;
    FICommand->GetProp(prExecuting, value);
    return value.AsBoolean();
}

// Answers 0 while there is no driver command; otherwise it is the driver's count.
Integer TCustomDASQL::RowsAffected() {
    if (!FICommand) return 0;
    Variant value;
    FICommand->GetProp(prRowsProcessed, value);
    return value.AsInteger();
}

void TCustomDASQL::Execute(Integer Iters) {
    if (FDataSet) {
        FDataSet->Execute();
        return;
    }
    // A call made while an earlier run is still going on, as with a non-blocking one, does nothing
    // and raises no error.
    if (Executing()) return;
    // Before anything is sent, so that a handler may still set parameter values.
    DoBeforeExecute();
    BeginConnection(true);
    // Marks that this run still has a connection use to return. Whoever returns it clears the mark
    // first: DoAfterExecute when the driver reports the end, the handler below on an error, or the
    // check after the run. That way it goes back exactly once.
    FConnectionHeld = true;
    FLostAtExecuteEnd = nullptr;
    // The former value is put back rather than false, so an Execute started from within another
    // one does not clear the outer run's mark.
    const bool running = std::exchange(FRunningExecute, true);
    auto endRun = Finally([&] { FRunningExecute = running; });
    const bool wasPrepared = Prepared();
    // A statement prepared only for this run is not left prepared: a prepared command keeps
    // its connection from being re-established after a loss.
    ThenClosing(
        [&] {
            try {
                Integer messageID = 0;
                Trace(false, true, messageID);
                if (FChangeCursor) {
                    if (FNonBlocking)
                        CallChangeCursorHook(NonBlockingCursor);
                    else
                        CallStartWaitHook();
                }
                // The order is needed: the text first, then the descriptors with their values,
                // then CheckSQL, which may have the driver build a new procedure call from those
                // descriptors.
                SendSQL();
                WriteParams(true);
                CheckSQL(Iters);
                ExecuteWithRetry(Iters);
                Trace(false, false, messageID);
            } catch (...) {
                // DoAfterExecute may already have returned the use before the error arrived; a
                // second EndConnection would return one that was not taken.
                if (FConnectionHeld) {
                    FConnectionHeld = false;
                    EndConnection();
                }
                throw;
            }
            // A driver that never reported the end still gives the use back; one still executing
            // gives it back when its end arrives.
            if (FConnectionHeld && !Executing()) {
                FConnectionHeld = false;
                FLostAtExecuteEnd = EndConnectionFindingLoss();
            }
            // A run that went through and lost the session as it gave the connection back would seem
            // done on a session that is gone.
            if (std::exception_ptr lost = std::exchange(FLostAtExecuteEnd, nullptr)) std::rethrow_exception(lost);
        },
        [&] {
            // The driver command is unprepared directly, not through UnPrepare: the run prepared
            // it without the use that Prepare takes, so there is none to give back. A statement
            // still executing is left alone.
            if (!wasPrepared && FICommand && FICommand->GetPrepared() && !Executing()) FICommand->Unprepare();
        });
}

// A repeat sends the statement again with the values already in the descriptors, after the
// transactions have been restored on the new session. Any loss reported with a cause other than
// clExecute goes to the caller.
void TCustomDASQL::ExecuteWithRetry(Integer Iters) {
    TCustomDAConnection* connection = UsedConnection();
    RunFailoverOperation([&] { connection->BeginFailoverOperation(clExecute, true); },
                         [&] { connection->EndFailoverOperation(); }, RepeatOnCause(clExecute),
                         [&] { connection->RestoreTransactionsAfterReconnect(); },
                         [&] { FICommand->Execute(Iters); });
}

void TCustomDASQL::DoBeforeExecute() {
    if (FBeforeExecute) FBeforeExecute(this);
}


// Stores a call text the driver has built, without having it parsed on either side.
// FLockScanParams keeps SQLChanged from rebuilding the parameters and forgetting the procedure
// name; prDisableParamScan does the same for the driver's own descriptors. FICommand must exist.
void TCustomDASQL::SetProcCallText(const String& Text) {
    FLockScanParams = true;
    {
        auto unlock = Finally([this] { FLockScanParams = false; });
        SQL()->SetText(Text);
    }
    FICommand->SetProp(prDisableParamScan, true);
    auto enable = Finally([this] { FICommand->SetProp(prDisableParamScan, false); });
    FICommand->SetSQL(FinalSQL());
}

// A procedure call may need another text for the present parameters, so it is built again before a
// single run and replaced only if it differs. Runs with Iters other than 1 keep the text they
// have.
void TCustomDASQL::CheckSQL(Integer Iters) {
    if (Iters != 1 || FStoredProcName.empty() || !FICommand || !NeedRecreateProcCall()) return;
    // The driver makes the new text its own at once: the old one is taken first.
    const String before = FICommand->UserSQL();
    const String text = FICommand->CreateProcCall(FStoredProcName, false, FStoredProcIsQuery);
    if (text == before) return;
    const bool wasPrepared = FDataSet ? FDataSet->Prepared() : Prepared();
    // Without a dataset the driver command is unprepared directly, and prepared again the same way
    // below, so the connection use held for the prepared state is neither returned nor taken
    // twice.
    if (wasPrepared) {
        if (FDataSet)
            FDataSet->UnPrepare();
        else
            FICommand->Unprepare();
    }
    // The driver built the call from the descriptors it holds: they are not parsed again.
    SetProcCallText(text);
    if (wasPrepared) {
        if (FDataSet)
            FDataSet->Prepare();
        else
            FICommand->Prepare();
    }
}

// Runs when the driver reports the end of an execute, possibly after Execute itself has returned.
// Results are read first, then the transaction is committed if automatic commit applies, then the
// connection is given back, and only then is the user's handler called.
void TCustomDASQL::DoAfterExecute(bool Result) {
    TCustomDAConnection* connection = UsedConnection();
    if (Result) {
        ReadOutParams();
        if (FICommand && FICommand->GetConnection()) {
            Variant id;
            // Read before the commit and the release below, while the run still holds its
            // connection.
            FICommand->GetConnection()->GetProp(prLastInsertId, id);
            FLastInsertId = id.AsInt64();
        }
    }
    // The non-blocking cursor the execute showed goes with the run.
    if (FNonBlocking && FChangeCursor) CallStopWaitHook();
    // Automatic commit needs both switches on, the connection's and the command's; turning off
    // either one is enough to prevent it.
    if (connection && TREZevivoUtils::IsMultipleTransactionsSupported(connection))
        if (TDATransaction* transaction = UsedTransaction())
            TREZevivoUtils::AutoCommitTransaction(transaction, connection->AutoCommit() && FAutoCommit);
    std::exception_ptr lost;
    if (FConnectionHeld) {
        FConnectionHeld = false;
        lost = EndConnectionFindingLoss();
    }
    if (FAfterExecute) FAfterExecute(this, Result);
    // Told by the Execute that waits for this end, else here, once the run's handler has seen
    // its result.
    if (!lost) return;
    if (FRunningExecute)
        FLostAtExecuteEnd = lost;
    else
        std::rethrow_exception(lost);
}

// Waits for a non-blocking run while keeping the thread's messages flowing. TimeOut is in seconds,
// so 5 waits up to 5000 ms; zero or less waits without limit. The answer is false when the time
// ran out first.
bool TCustomDASQL::WaitExecuting(Integer TimeOut) {
    const Cardinal start = GetTickCount();
    bool quit = false;
    int quitCode = 0;
    while (Executing()) {
        // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFF00 to
        // 0x00000100 it gives 512 ms.
        if (TimeOut > 0 && GetTickCount() - start >= static_cast<Cardinal>(TimeOut) * 1000u) break;
        MSG msg{};
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // Yields instead of blocking for a message, because the end of the run and the time
            // limit have to be checked even when no message arrives.
            std::this_thread::yield();
            continue;
        }
        // PM_REMOVE has taken the quit message out of the queue, so its code is kept to post it
        // again after the wait.
        if (msg.message == WM_QUIT) {
            quit = true;
            quitCode = static_cast<int>(msg.wParam);
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    // The program was told to quit during the wait: its own loop must still hear it.
    if (quit) PostQuitMessage(quitCode);
    return !Executing();
}

// Can be reached twice for one run, from the driver's callback and from DoAfterExecute. The ready
// flag lets the first call do the work, and clearing it at the end makes the second return at
// once.
void TCustomDASQL::ReadOutParams() {
    if (!FICommand) return;
    Variant ready;
    FICommand->GetProp(prOutParamsReady, ready);
    if (!ready.AsBoolean()) return;
    for (Integer i = 0; i < FParams->Count(); ++i) {
        TDAParam* param = FParams->Items(i);
        if (param->ParamType() == ptInput || (param->ParamType() == ptUnknown && !IsUnknownParamOutput())) continue;
        // Looked up by name, not by position as in WriteParams; a parameter the driver does not
        // have keeps its value.
        TParamDesc* desc = FICommand->FindParam(param->Name());
        if (desc) ReadParamValue(param, desc);
    }
    FICommand->SetProp(prOutParamsReady, false);
}

TDAParam* TCustomDASQL::FindResultParam() {
    for (Integer i = 0; i < FParams->Count(); ++i)
        if (FParams->Items(i)->ParamType() == ptResult) return FParams->Items(i);
    return nullptr;
}

// Has the driver write the call text for a procedure. With NeedDescribe the driver finds out the
// parameters itself and they replace FParams; without it, the parameters already set are sent
// first and the call is built from them.
void TCustomDASQL::InternalCreateProcCall(const String& Name, bool NeedDescribe, bool IsQuery) {
    if (Name.empty()) DatabaseError(u"StoredProcName must be defined", this);
    String text;
    WithConnectionUse(this, [&] {
        if (!NeedDescribe) WriteParams(false);
        text = FICommand->CreateProcCall(Name, NeedDescribe, IsQuery);
    });
    // The driver keeps the parameters it described: the call text is not parsed again.
    SetProcCallText(text);
    // SetProcCallText has kept the text from being scanned, so the list is filled from the
    // driver's descriptors instead.
    if (NeedDescribe) {
        FParams->SetNeedsUpdateItem(false);
        auto restore = Finally([this] { FParams->SetNeedsUpdateItem(true); });
        ReadParamsFromCommand();
    }
    // Stored at the end, so a call that could not be built leaves the previous name in place.
    FStoredProcName = Name;
    FStoredProcIsQuery = IsQuery;
    if (FICommand) FICommand->SetProp(prIsStoredProc, true);
}

void TCustomDASQL::AssignTo(TPersistent* Dest) {
    auto* target = dynamic_cast<TCustomDASQL*>(Dest);
    if (!target) {
        TComponent::AssignTo(Dest);
        return;
    }
    // The order matters: setting the text makes the target scan its own macros and parameters, and
    // the two Assign calls then bring in the values. The procedure name follows the text because a
    // text change clears it.
    target->SetConnection(FConnection);
    target->SetParamCheck(FParamCheck);
    target->SQL()->SetText(FSQL->Text());
    target->Macros()->Assign(FMacros.get());
    target->Params()->Assign(FParams.get());
    target->SetDebug(FDebug);
    target->SetAutoCommit(FAutoCommit);
    target->FStoredProcName = FStoredProcName;
    target->FStoredProcIsQuery = FStoredProcIsQuery;
}

void TCustomDASQL::DefineProperties(TFiler* Filer) {
    TComponent::DefineProperties(Filer);
    // On an inherited form the ancestor's lists are passed along for comparison; without an
    // ancestor of this class null is passed.
    auto* ancestor = dynamic_cast<TCustomDASQL*>(Filer->Ancestor());
    DefineParamDataProperty(Filer, FParams.get(), ancestor ? ancestor->Params() : nullptr);
    DefineMacroDataProperty(Filer, FMacros.get(), ancestor ? ancestor->Macros() : nullptr);
    DefineCommandStoredProc(Filer, this);
}

// The name is written only when it is not empty and the query flag only when it is true, so an
// ordinary statement adds nothing to the stream. Reading goes through the setters, which also tell
// an existing driver command.
void DefineCommandStoredProc(TFiler* Filer, TCustomDASQL* Command) {
    Filer->DefineProperty(
        u"CommandStoredProcName", [Command](TReader* Reader) { Command->SetStoredProcName(Reader->ReadString()); },
        [Command](TWriter* Writer) { Writer->WriteString(Command->StoredProcName()); },
        !Command->StoredProcName().empty());
    Filer->DefineProperty(
        u"StoredProcIsQuery", [Command](TReader* Reader) { Command->SetStoredProcIsQuery(Reader->ReadBoolean()); },
        [Command](TWriter* Writer) { Writer->WriteBoolean(Command->StoredProcIsQuery()); },
        Command->StoredProcIsQuery());
}
