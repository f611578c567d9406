/*
 * Runs one SQL statement over the direct client's connection, from scanning its text to fetching
 * its rows. Prepare works locally: it scans the text, may rewrite it, and makes one bind per
 * placeholder found. Execute then takes the service context's connection, opens a cursor if none
 * is held, sends the call and describes a query's columns; Fetch reuses the same call with the
 * defines. Each request is written whole and its reply read up to the closing status, because the
 * connection is shared with the session's other statements. The cursor number is kept with the
 * number of the session that gave it, and closing it is owed to the connection rather than done at
 * once.
 */
#include "dataaccess/oranet/NetStatement.h"

#include "dataaccess/oranet/NetLob.h"
#include "dataaccess/oranet/NetSession.h"

#include "dataaccess/oracle/OraParser.h"

#include "platform/rtl/CodePage.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Bits of the options word that CallAll puts together. The first execute of a query with two binds
// sends 0x01 + 0x08 + 0x20 + 0x8000 = 0x8029; a fetch into defines sends 0x10 + 0x40 + 0x8000 =
// 0x8050.
constexpr Cardinal OptParse = 0x01;
constexpr Cardinal OptBinds = 0x08;
constexpr Cardinal OptDefines = 0x10;
constexpr Cardinal OptExecute = 0x20;
constexpr Cardinal OptFetch = 0x40;
constexpr Cardinal OptBlock = 0x400;
constexpr Cardinal OptNotBlock = 0x8000;

// Tested in Execute's mode argument. The commit it asks for is a call of its own, made by
// CommitAfter once the statement and its describes have succeeded.
constexpr Cardinal ModeCommitOnSuccess = 0x20;

// Compared with the command type in the server's status, not with the type ScanStatement guesses
// from the first keyword.
constexpr Word SqlCommandSelect = 3;
constexpr Word SqlCommandPlsql = 47;

// Pairs of SQL command type and function code, searched in order: {3, 4} answers 4 for a query. A
// command that is not listed gives 0.
constexpr std::array<std::pair<Word, Word>, 25> FunctionCodes{{
    {2, 3},   {3, 4},   {6, 5},   {7, 9},   {17, 28}, {18, 29}, {26, 35}, {28, 37}, {29, 38},
    {30, 39}, {31, 40}, {44, 54}, {45, 55}, {46, 56}, {47, 34}, {48, 33}, {51, 27}, {55, 2},
    {62, 62}, {63, 63}, {64, 64}, {79, 79}, {85, 85}, {86, 86}, {170, 170},
}};

bool IsBlockType(Word type) { return type == NetStmtBlock || type == NetStmtDeclare; }
bool IsCharacterBind(Word type) { return type == 1 || type == 5 || type == 96 || type == 97; }
// The value buffer of such a bind holds a pointer to a statement handle, which
// DescribeBoundCursors reads from it.
bool IsCursorType(Word type) { return type == 102 || type == 116; }

// Only the first keyword decides. WITH counts as a query; a keyword not listed, such as MERGE,
// gives the unknown type, which CallAll sends like any other statement that is not a block.
Word TypeOfKeyword(Integer code) {
    switch (code) {
        case lxSELECT:
        case lxWITH: return NetStmtQuery;
        case lxUPDATE: return NetStmtUpdate;
        case lxDELETE: return NetStmtDelete;
        case lxINSERT: return NetStmtInsert;
        case lxBEGIN: return NetStmtBlock;
        case lxDECLARE: return NetStmtDeclare;
        case lxEXPLAIN: return NetStmtExplain;
        default: return NetStmtUnknown;
    }
}

// Decides whether the token after a colon is a bind name. :id, :1 and :date pass, the last as a
// keyword that starts with a letter; the equals sign of an assignment := does not.
bool NamesPlaceholder(Integer code, const String& lexem) {
    if (code == lcIdent || code == lcNumber)
        return true;
    // A keyword: a word the keyword table knows.
    const auto letter = [](Char c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); };
    return code > 0 && !lexem.empty() && letter(lexem[0]);
}

// Folds only the letters a to z, so ID equals id, while accented letters have to match exactly.
bool SameName(const String& a, const String& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
        auto up = [](Char c) { return c >= u'a' && c <= u'z' ? Char(c - 32) : c; };
        if (up(a[k]) != up(b[k]))
            return false;
    }
    return true;
}

template <typename T>
void StoreOut(void* buffer, T value) {
    std::memcpy(buffer, &value, sizeof value);
}

}  // namespace

Word SqlCommandFunctionCode(Word sqlCommandType) {
    for (const auto& [command, function] : FunctionCodes)
        if (command == sqlCommandType)
            return function;
    return 0;
}

// Works in two passes: the first finds the statement type and wraps an update or insert that has
// RETURNING, the second collects placeholders from the text as it will be sent. The type, the text
// and the placeholder list therefore describe the same final statement.
TNetStatementScan ScanStatement(const String& sql) {
    TNetStatementScan scan;
    scan.Text = sql;
    {
        TOraParser parser(sql);
        parser.SetDecSeparator(u".");
        String lexem;
        Integer code = parser.GetNext(lexem);
        // A query may open with parentheses, as in (select 1 from dual) union ..., and the keyword
        // that gives the type comes after them.
        while (code == lcSymbol && lexem == u"(")
            code = parser.GetNext(lexem);
        scan.StatementType = TypeOfKeyword(code);
        if (scan.StatementType == NetStmtUpdate || scan.StatementType == NetStmtInsert) {
            // Looks for RETURNING through the whole statement. The word inside a quoted literal
            // does not count, since the parser gives a literal the code lcString.
            while (code != lcEnd && code != lxRETURNING)
                code = parser.GetNext(lexem);
            if (code == lxRETURNING) {
                // As a block the statement hands its returned values back through binds: update t
                // set a = :a returning b into :b becomes begin update ... into :b; end; and from
                // here on is treated as a block everywhere, including in the type that GetAttr
                // reports.
                scan.Text = u"begin " + sql + u"; end;";
                scan.StatementType = NetStmtBlock;
            }
        }
    }
    const bool block = IsBlockType(scan.StatementType);
    // A fresh parser, because the first has moved on and the text may have been wrapped since.
    TOraParser parser(scan.Text);
    parser.SetDecSeparator(u".");
    String lexem;
    bool first = true;
    bool afterName = false;
    for (Integer code = parser.GetNext(lexem); code != lcEnd; code = parser.GetNext(lexem)) {
        // Colons in a trigger's body, such as :new.id, are not binds, so collecting stops here.
        // Placeholders found before this point are kept.
        if (code == lxTRIGGER || (code == lxCREATE && (first || afterName)))
            break;
        first = false;
        afterName = false;
        // A literal may consist of just a colon, so the token's code is looked at as well as its
        // text.
        if (code == lcString || lexem != u":")
            continue;
        code = parser.GetNext(lexem);
        if (code == lcEnd)
            break;
        if (!NamesPlaceholder(code, lexem))
            continue;
        afterName = true;
        // In a block a name is one bind however often it occurs. In plain SQL each occurrence is a
        // bind of its own: a = :x or b = :x gives two entries, and BindByName later fills both.
        if (block && std::any_of(scan.Placeholders.begin(), scan.Placeholders.end(),
                                 [&](const String& name) { return SameName(name, lexem); }))
            continue;
        scan.Placeholders.push_back(lexem);
    }
    return scan;
}

// --- The handle ----------------------------------------------------------------------------

TNetStmtHandle::TNetStmtHandle(TNetHandle* parent)
    : TNetHandle(parent), connectionRef_(TTNSConnectionRef::Create(nullptr)) {}

// The order matters: OweCursorClose reaches the connection through connectionRef_, so the
// reference is released last.
TNetStmtHandle::~TNetStmtHandle() {
    // No call from here: a statement is freed where nothing may wait on the server (a
    // logoff, a destructor), and the close goes out ahead of the session's next call.
    OweCursorClose();
    FreeValueHandles();
    connectionRef_->Release();
}

// The lists of plain pointers are emptied before the vectors that own the handles, so they never
// point at freed ones. Clearing parsed_ makes the next execute send the text again, while cursor_
// is kept and serves the new text.
void TNetStmtHandle::FreeValueHandles() {
    defineList_.clear();
    bindList_.clear();
    defines_.clear();
    binds_.clear();
    describe_.clear();
    parsed_ = false;
}

// Attribute 19 is the row address from the last call's status, copied field by field into the
// caller's descriptor. The buffer must be a rowid descriptor handle; another kind gives -2.
Integer TNetStmtHandle::GetAttrBuffer(void* buffer, Cardinal* size, TNetErrorHandle* error, Integer attribute) {
    if (attribute != 19)
        return TNetHandle::GetAttrBuffer(buffer, size, error, attribute);
    auto* rowid = NetHandleAs<TNetRowidDescriptor>(buffer);
    if (!rowid)
        return -2;
    rowid->Kind = call_.RowidKind;
    rowid->ObjectNumber = call_.RowidObject;
    rowid->FileNumber = call_.RowidFile;
    rowid->BlockNumber = call_.RowidBlock;
    rowid->RowNumber = call_.RowidRow;
    return 0;
}

// Answers from what the last scan and calls left behind, without asking the server. Attribute 24
// is the type after scanning, so an update with RETURNING shows as a block; attribute 18 is 0
// until a describe has filled the column list.
Integer TNetStmtHandle::GetAttr(Cardinal& value, Cardinal* size, TNetErrorHandle* error, Integer attribute) {
    switch (attribute) {
        case 9: value = Cardinal(rowCount_); break;
        case 10: value = SqlCommandFunctionCode(call_.SqlCommandType); break;
        case 18: value = Cardinal(describe_.size()); break;
        case 24: value = statementType_; break;
        case 129: value = Cardinal(call_.ParseErrorOffset); break;
        case 182: value = state_; break;
        default: return TNetHandle::GetAttr(value, size, error, attribute);
    }
    return 0;
}

// Attributes 11 and 13 are accepted and have no effect, so a caller that sets them gets success.
Integer TNetStmtHandle::SetAttr(Cardinal value, Cardinal size, TNetErrorHandle* error, Integer attribute) {
    if (attribute == 11 || attribute == 13)
        return 0;
    return TNetHandle::SetAttr(value, size, error, attribute);
}

// Positions start at 1. One past the last column answers 100 rather than an error, so a caller can
// walk the columns until then. The statement owns the handle it gives out, and the next describe
// or prepare frees it.
Integer TNetStmtHandle::GetParam(TNetHandle*& param, TNetErrorHandle*, Integer position) {
    param = nullptr;
    if (position < 1 || std::size_t(position) > describe_.size())
        return 100;
    param = describe_[std::size_t(position) - 1].get();
    return 0;
}

// --- Connection and status ---------------------------------------------------------------

void TNetStmtHandle::SetServiceContext(TNetSvcCtxHandle* svc) {
    svc_ = svc;
    // The weak reference lets ForgetFreedContext learn that the context is gone without touching
    // the freed object.
    svcLifetime_ = svc ? svc->Lifetime() : std::weak_ptr<const void>();
}

// Drops only the pointer to the context. The connection reference is counted separately and stays
// usable, for instance by the destructor.
void TNetStmtHandle::ForgetFreedContext() {
    if (svc_ && svcLifetime_.expired())
        svc_ = nullptr;
}

// Puts the statement on its service context's connection, or raises 12571 when it has no context.
// The cursor number is left as it is: Execute and DescribeOnly call ForgetCursorOfEarlierSession
// straight afterwards, which compares it with the session of the connection taken here.
void TNetStmtHandle::ShareConnection() {
    if (!svc_)
        RaiseNetError(12571);
    TTNSConnectionRef* shared = svc_->ConnectionRef();
    if (shared != connectionRef_) {
        // Executed on another session's context: the cursor it had on the one it leaves is
        // closed there, and it takes one of the new session's.
        OweCursorClose();
        shared->AddRef();
        connectionRef_->Release();
        connectionRef_ = shared;
    }
    svc_->Connection();
}

// Goes by the connection reference alone and raises 12571 when that holds no connection. It may
// clear svc_ on the way, if the context has been freed.
TTNSConnection& TNetStmtHandle::Net() {
    ForgetFreedContext();
    if (!connectionRef_->HasConnection())
        RaiseNetError(12571);
    return *connectionRef_->Connection();
}

// Turns an exception into a status and an error record; the public calls end here when something
// was thrown. Without a service context it fills the record itself and answers -1.
Integer TNetStmtHandle::Report(const std::exception& failure, TNetErrorHandle* error) {
    ForgetFreedContext();
    if (!svc_) {
        if (error) {
            error->Code = -1;
            NetFailureText(failure, error->Code, error->Text);
        }
        return -1;
    }
    call_.Cursor = cursor_;
    const Integer status = svc_->ReportError(failure, error, &call_);
    // End of data can also arrive as an exception. The count is held between 0 and the rows really
    // stored: a reported 12 with 10 stored gives 10.
    if (status == 100)
        rowCount_ = std::clamp(call_.RowCount, 0, rowsStored_);
    return status;
}

// Reads the closing status into call_, where the row count, the command type and the parse offset
// are picked up later. A cursor number that the status changed is taken over together with its
// session.
Integer TNetStmtHandle::ReadStatus(TNetErrorHandle* error) {
    // The status names the cursor only for a statement that has none yet.
    call_.Cursor = cursor_;
    const Integer status = ReadNetStatus(Net(), svc_ ? svc_->ClientCharsetId() : 0, error, &call_);
    if (call_.Cursor != cursor_) {
        cursor_ = call_.Cursor;
        NoteCursorSession();
    }
    return status;
}

// Copied anew for each call, as the statement may have moved to another session since the last
// one. It needs a service context, from which all but the connection and the UTF16 flag are read.
void TNetStmtHandle::TakeConnectionSettings(TNetValueContext& c) {
    c.Connection = &Net();
    c.ClientCharsetId = svc_->ClientCharsetId();
    c.ServerCharsetId = svc_->ServerCharsetId();
    c.ServerNCharsetId = svc_->ServerNCharsetId();
    c.ServerVersionNumber = svc_->ServerVersionNumber();
    c.ServerTTCVersion = svc_->ServerTTCVersion();
    c.MaxStringSize = svc_->MaxStringSize();
    c.UTF16 = UTF16();
}

// Builds the callbacks through which values reach cursor and LOB handles. Each checks the kind of
// handle first and raises if it is wrong. SetCursor holds this statement's pointer, so the context
// must not outlive the statement.
TNetValueContext TNetStmtHandle::ValueContext() {
    TNetValueContext c;
    TakeConnectionSettings(c);
    c.CursorOf = [](void* statement) {
        auto* stmt = NetHandleAs<TNetStmtHandle>(statement);
        if (!stmt)
            RaiseNetMessage("NET: a cursor value needs a statement handle");
        return stmt->Cursor();
    };
    // The service context of the call under way.
    c.SetCursor = [this](void* statement, Integer cursor) {
        auto* stmt = NetHandleAs<TNetStmtHandle>(statement);
        if (!stmt)
            RaiseNetMessage("NET: a cursor value needs a statement handle");
        stmt->AdoptCursor(svc_, cursor);
    };
    c.LocatorBytes = [](void* locator) {
        auto* lob = NetHandleAs<TNetLobLocator>(locator);
        if (!lob)
            RaiseNetMessage("NET: a LOB value needs a LOB locator");
        return lob->Locator;
    };
    // Besides storing the new locator bytes it sets the read position back to 0 and the temporary
    // mark to false, because the handle now stands for another LOB.
    c.SetLocator = [](void* locator, const TBytes& bytes, Word dataType, Byte form) {
        auto* lob = NetHandleAs<TNetLobLocator>(locator);
        if (!lob)
            RaiseNetMessage("NET: a LOB value needs a LOB locator");
        lob->Locator = bytes;
        lob->DataType = dataType;
        lob->CharsetForm = form;
        lob->ReadPosition = 0;
        lob->Temporary = false;
    };
    return c;
}

// Gives the cached context to an outermost call and the caller's own to a call made while another
// is under way on this handle. Sharing one would let the inner call overwrite the outer one's row
// index, bind iteration and kept failure. The reference may point to own, which must live as long
// as the call.
TNetValueContext& TNetStmtHandle::CallContext(TNetValueContext& own) {
    if (inCall_) {
        own = ValueContext();
        return own;
    }
    if (!callContextMade_) {
        callContext_ = ValueContext();
        callContextMade_ = true;
    }
    TNetValueContext& c = callContext_;
    // The callbacks stay from the first call; the connection settings and the counters start
    // afresh, or a row index from the last fetch would carry over.
    TakeConnectionSettings(c);
    c.BindIteration = 0;
    c.RowIndex = 0;
    c.DeferValueFailures = false;
    c.ValueFailure = nullptr;
    return c;
}

// A cursor number means something only within the session that gave it, so each place that sets
// cursor_ calls this next.
void TNetStmtHandle::NoteCursorSession() {
    if (cursor_ != 0 && connectionRef_->HasConnection())
        cursorSession_ = connectionRef_->Connection()->SessionNumber();
}

// Example: cursor 5 came from session 1 and the connection now holds session 2, where 5 may belong
// to another statement. The number is dropped without a close.
void TNetStmtHandle::ForgetCursorOfEarlierSession() {
    if (cursor_ == 0 || !connectionRef_->HasConnection() ||
        cursorSession_ == connectionRef_->Connection()->SessionNumber())
        return;
    // The server that held it has ended its session with it; the text is parsed again on a
    // cursor of the session now held.
    cursor_ = 0;
    parsed_ = false;
}

// Only notes the close on the connection; nothing is sent. The session number goes with the
// cursor, and cursor_ itself is left for the caller to replace. Nothing may escape, since the
// destructor calls this.
void TNetStmtHandle::OweCursorClose() {
    if (cursor_ == 0 || !connectionRef_->HasConnection() || !connectionRef_->Connection()->Connected())
        return;
    try {
        connectionRef_->Connection()->OweCursorClose(cursor_, cursorSession_);
    } catch (...) {
        // Out of memory: the cursor stays open until the session ends.
    }
}

// Takes over a cursor that the server opened, such as a REF CURSOR returned by a block. The old
// cursor has to be owed before the connection reference changes, or its close would go to the
// wrong connection.
void TNetStmtHandle::AdoptCursor(TNetSvcCtxHandle* svc, Integer cursor) {
    // The cursor the handle held is nobody's once the new one takes its place (a REF CURSOR
    // bound again into the same handle): it is closed ahead of the session's next call, on
    // the connection it lives on. The server may hand the same cursor back, which stays.
    if (cursor != cursor_)
        OweCursorClose();
    SetServiceContext(svc);
    cursor_ = cursor;
    if (svc) {
        TTNSConnectionRef* shared = svc->ConnectionRef();
        if (shared != connectionRef_) {
            shared->AddRef();
            connectionRef_->Release();
            connectionRef_ = shared;
        }
    }
    NoteCursorSession();
    // The server parsed and executed it: the next call only fetches.
    describe_.clear();
    // With parsed_ set, an execute on this handle would send no text. A cursor of 0 leaves the
    // handle unparsed and its state unchanged.
    parsed_ = cursor != 0;
    // The row counts start again, since Fetch limits what it reports by the rows stored from this
    // cursor.
    rowsStored_ = 0;
    rowCount_ = 0;
    if (cursor != 0)
        state_ = NetStmtExecuted;
}

// --- Prepare, binds and defines ------------------------------------------------------------

Integer TNetStmtHandle::Prepare(TNetErrorHandle* error, const AnsiString& sql) {
    try {
        FreeValueHandles();
        const bool utf16 = UTF16();
        // On a UTF16 handle the text arrives as UTF-8, otherwise in the ANSI code page. It is
        // scanned as a String and stored back in the encoding it came in, with any RETURNING
        // wrapper included.
        const TNetStatementScan scan = ScanStatement(utf16 ? Utf8ToString(sql) : AnsiToString(sql));
        statementType_ = scan.StatementType;
        sql_ = utf16 ? AnsiString(StringToUtf8(scan.Text)) : StringToAnsi(scan.Text);
        // The binds are made in scan order, so BindByPos counts placeholders as they stand in the
        // text, and a repeated name in plain SQL takes several positions.
        for (const String& name : scan.Placeholders) {
            auto bind = std::make_unique<TNetBindHandle>(this);
            bind->UTF16 = utf16;
            bind->Name = utf16 ? AnsiString(StringToUtf8(name)) : StringToAnsi(name);
            // Room first, so that the two lists never part.
            bindList_.reserve(bindList_.size() + 1);
            binds_.push_back(std::move(bind));
            bindList_.push_back(binds_.back().get());
        }
        return 0;
    } catch (const std::exception& e) {
        return Report(e, error);
    }
}

namespace {

// Keeps only the addresses. The buffers are read when the statement is executed, so the caller
// must keep them alive and in place until then.
void SetBindValue(TNetBindHandle& bind, void* value, Integer valueSize, Word dataType, void* indicator, Word* length,
                  Cardinal maxArrayLength, Cardinal* currentCount) {
    bind.DataType = dataType;
    bind.ValuePointer = static_cast<Byte*>(value);
    bind.ValueSize = valueSize;
    bind.IndicatorPointer = static_cast<SmallInt*>(indicator);
    bind.LengthPointer = length;
    bind.MaxArrayLength = maxArrayLength;
    bind.CurrentCountPointer = currentCount;
}

// 1036 is Oracle's code for a bind name or number that the statement does not have. The text stays
// empty, and error may be null.
void BindNotFound(TNetErrorHandle* error) {
    if (error) {
        error->Code = 1036;
        error->Text.clear();
    }
}

}  // namespace

// The name may come with or without its colon and in either case, so :ID finds id.
Integer TNetStmtHandle::BindByName(TNetBindHandle*& bind, TNetErrorHandle* error, const AnsiString& name, void* value,
                                   Integer valueSize, Word dataType, void* indicator, Word* length,
                                   Cardinal maxArrayLength, Cardinal* currentCount) {
    const bool utf16 = UTF16();
    auto decode = [&](const AnsiString& s) { return utf16 ? Utf8ToString(s) : AnsiToString(s); };
    String wanted = decode(name);
    if (!wanted.empty() && wanted[0] == u':')
        wanted.erase(0, 1);
    bind = nullptr;
    // The search does not stop at the first hit: every placeholder of that name gets the same
    // buffers, or a name used twice in plain SQL would be sent with one value missing. The handle
    // answered is the first of them.
    for (auto& b : binds_) {
        if (!SameName(decode(b->Name), wanted))
            continue;
        SetBindValue(*b, value, valueSize, dataType, indicator, length, maxArrayLength, currentCount);
        if (!bind)
            bind = b.get();
    }
    if (bind)
        return 0;
    BindNotFound(error);
    return -1;
}

// Positions start at 1, and unlike BindByName this sets a single occurrence. One out of range
// leaves bind null and reports 1036.
Integer TNetStmtHandle::BindByPos(TNetBindHandle*& bind, TNetErrorHandle* error, Cardinal position, void* value,
                                  Integer valueSize, Word dataType, void* indicator, Word* length,
                                  Cardinal maxArrayLength, Cardinal* currentCount) {
    bind = nullptr;
    if (position < 1 || position > binds_.size()) {
        BindNotFound(error);
        return -1;
    }
    bind = binds_[position - 1].get();
    SetBindValue(*bind, value, valueSize, dataType, indicator, length, maxArrayLength, currentCount);
    return 0;
}

// Positions may be defined in any order. Defining 3 first also creates 1 and 2 without buffers,
// because a fetch describes the defines to the server as one gapless list. Handles given out
// earlier stay valid while the list grows, as each is allocated on its own.
Integer TNetStmtHandle::DefineByPos(TNetDefineHandle*& define, TNetErrorHandle*, Cardinal position, void* value,
                                    Integer valueSize, Word dataType, void* indicator, Word* length) {
    define = nullptr;
    if (position < 1)
        return -1;
    while (defines_.size() < position) {
        defineList_.reserve(defineList_.size() + 1);
        defines_.push_back(std::make_unique<TNetDefineHandle>(this));
        defines_.back()->UTF16 = UTF16();
        defineList_.push_back(defines_.back().get());
    }
    define = defines_[position - 1].get();
    define->DataType = dataType;
    define->ValuePointer = static_cast<Byte*>(value);
    define->ValueSize = valueSize;
    define->IndicatorPointer = static_cast<SmallInt*>(indicator);
    define->LengthPointer = length;
    return 0;
}

// --- Cursors ---------------------------------------------------------------------------------

Integer TNetStmtHandle::OpenCursor(TNetErrorHandle* error) {
    // Has to come before the first byte of this call is written, because the owed closes go out
    // ahead of it.
    CloseOwedCursors();
    TTNSConnection& n = Net();
    n.WriteUB1(3);
    n.WriteUB1(TTC_OPEN_CURSOR);
    n.WriteUB1(0);
    n.WritePointer(true);
    n.WriteUB4(0);
    // The cursor number in message 8 does not end the reply. Reading goes on to the status (4) or
    // the end of call (9); stopping sooner would leave bytes for the next call to misread.
    for (;;) {
        switch (n.ReadUB1()) {
            case 4: return ReadStatus(error);
            case 8:
                cursor_ = n.ReadUB4();
                NoteCursorSession();
                break;
            case 9: n.EndCall(); return 0;
            default: n.RefuseReply(1);
        }
    }
}

void TNetStmtHandle::CloseOwedCursors() { ::CloseOwedCursors(Net(), svc_ ? svc_->ClientCharsetId() : 0); }

// --- The function-71 call ----------------------------------------------------------------------

void TNetStmtHandle::SendAllHeader(Cardinal options, const AnsiString& sql, Cardinal defineCount, Cardinal bindCount) {
    CloseOwedCursors();
    TTNSConnection& n = Net();
    AnsiString text = sql;
    // The text sent must be in the client character set. A UTF16 handle already holds UTF-8, so
    // only ANSI text is converted, and that before its size is taken, as the header gives the
    // length in bytes.
    if (svc_->ClientCharsetId() == NetCharsetUTF8 && !UTF16())
        text = StringToUtf8(AnsiToString(sql));
    n.WriteUB1(3);
    n.WriteUB1(TTC_ALL);
    n.WriteUB1(0);
    n.WriteUB4(options);
    n.WriteUB4(Cardinal(cursor_));
    n.WritePointer(!text.empty());
    n.WriteUB4(Cardinal(text.size()));
    n.WritePointer(false);
    n.WriteUB4(0);
    n.WritePointer(true);
    n.WriteUB4(7);
    n.WriteBool(true);
    n.WriteUB4(2);
    n.WriteBool(false);
    n.WritePointer(defineCount != 0);
    n.WriteUB4(defineCount);
    n.WritePointer(bindCount != 0);
    n.WriteUB4(bindCount);
    n.WriteText(text);
    const bool fetching = options & OptFetch;
    // The second element means rows in a fetch and iterations otherwise: fetching 100 rows sends
    // {1, 100, 0, ...}, a single execute {1, 1, 0, ...}.
    const Cardinal optionsArray[7] = {1, fetching ? fetchRows_ : iterations_, 0, 0, 0, 0, 0};
    n.WriteUB4Array(optionsArray);
}

// Makes one full round trip of parse, execute or fetch, as the options say. The caller must have
// set iterations_ or fetchRows_ before. The option bits and counts are settled first because the
// header carries them, ahead of the value descriptors and rows they announce.
Integer TNetStmtHandle::CallAll(TNetErrorHandle* error, Cardinal options, const AnsiString& sql, bool withBinds,
                                bool withDefines) {
    const bool block = IsBlockType(statementType_);
    if (block) {
        if (options & OptExecute)
            options |= OptBlock;
    } else
        options |= OptNotBlock;
    // Defines are counted only in a fetch and binds only in an execute, so a parse alone announces
    // neither.
    const Cardinal defineCount = (options & OptFetch) && withDefines ? Cardinal(defines_.size()) : 0;
    if (defineCount)
        options |= OptDefines;
    // The binds of an EXPLAIN are neither counted nor described to the server.
    const bool sendsBinds = withBinds && statementType_ != NetStmtExplain;
    const Cardinal bindCount = (options & OptExecute) && sendsBinds ? Cardinal(binds_.size()) : 0;
    if (bindCount)
        options |= OptBinds;
    SendAllHeader(options, sql, defineCount, bindCount);

    TNetValueContext own;
    TNetValueContext& context = CallContext(own);
    const bool outer = !inCall_;
    inCall_ = true;
    // Runs on an exception too; otherwise inCall_ would stay set and later calls would all be
    // taken for nested ones. Only the outermost call resets it.
    auto endCall = Finally([this, outer] {
        if (!outer)
            return;
        inCall_ = false;
        callContext_.ValueFailure = nullptr;
    });
    // A value that cannot be stored must not stop the reading halfway, as the rest of the reply
    // would be left on the connection. The failure is kept, and ReadAllReply raises it after the
    // status.
    context.DeferValueFailures = true;
    if (withDefines)
        for (TNetValueHandle* d : DefineList())
            WriteValueDescriptor(context, *d);
    const std::vector<TNetValueHandle*>& binds = BindList();
    if (sendsBinds) {
        for (TNetValueHandle* b : binds)
            WriteValueDescriptor(context, *b);
        // Plain SQL sends its values at once, one row per iteration. A block sends none here: the
        // server first answers with a direction for each bind, and ReadAllReply sends the values
        // then.
        if (bindCount != 0 && !block) {
            context.BindIteration = 0;
            for (Cardinal k = 0; k < iterations_; ++k)
                WriteRowData(context, binds);
        }
    }
    const Integer status = ReadAllReply(error, context, withDefines, sendsBinds);
    if (status == 0 && (options & OptExecute))
        state_ = NetStmtExecuted;
    return status;
}

// Takes the reply message by message until the status (4) ends it. Row headers (6) and bind
// directions (11) permit rows (7) to follow; the rows go to the defines in a fetch and to the
// binds otherwise. An unexpected message is refused, since the position in the stream would no
// longer be known.
Integer TNetStmtHandle::ReadAllReply(TNetErrorHandle* error, TNetValueContext& context, bool withDefines,
                                     bool withBinds) {
    TTNSConnection& n = Net();
    using TList = std::span<TNetValueHandle* const>;
    const TList defines = withDefines ? TList(DefineList()) : TList();
    const TList binds = withBinds ? TList(BindList()) : TList();
    const bool newer = svc_->ServerVersionNumber() >= 8000;
    context.RowIndex = 0;
    context.BindIteration = 0;
    bool rowsMayFollow = false;
    bool returnParameters = false;
    // Row headers since the last row: a sound reply puts one before its rows; a server that
    // sends nothing but headers would hold the call for ever.
    Integer headersWithoutRow = 0;
    TBytes directions;
    // The status code is needed below to recognise the end of data, so the handle's own record
    // stands in when the caller passed none.
    TNetErrorHandle* statusError = error ? error : &ownError_;
    // Returned values go to the bind rows of the iterations in turn, never past the last.
    Cardinal returned = 0;
    auto readReturned = [&] {
        if (returned >= iterations_)
            n.RefuseReply(1);
        context.BindIteration = returned++;
        ReadRowData(context, binds, directions);
    };
    for (;;) {
        switch (n.ReadUB1()) {
            case 4: {
                Integer status = ReadStatus(statusError);
                // A value that could not be stored fails the call, now that the reply is read.
                if (context.ValueFailure)
                    std::rethrow_exception(context.ValueFailure);
                // 1403 is Oracle's "no data found". For a query it is the normal end and becomes
                // 100; for a block it is an exception the block let out, and remains a failure.
                if (status == -1 && statusError->Code == 1403 && !IsBlockType(statementType_))
                    status = 100;
                return status;
            }
            case 6: {
                if (++headersWithoutRow > NetMaxHeadersWithoutRow)
                    n.FailProtocol();
                // The two server generations send these fields with different widths. The values
                // are not used, but they have to be read at the right width to reach the next
                // message.
                if (newer) {
                    n.ReadUB1();
                    n.ReadUB2();
                    n.ReadUB2();
                    n.ReadUB2();
                } else {
                    n.ReadUB1();
                    n.ReadUB1();
                    n.ReadUB2();
                    n.ReadUB2();
                }
                if (n.ReadUB2() != 0)
                    n.RefuseReply(40);
                rowsMayFollow = true;
                break;
            }
            case 7: {
                if (!rowsMayFollow)
                    n.RefuseReply(1);
                headersWithoutRow = 0;
                if (!defines.empty()) {
                    // A row past the ones asked for has no place in the caller's arrays.
                    if (context.RowIndex >= fetchRows_)
                        n.RefuseReply(1);
                    ReadRowData(context, defines);
                    ++rowsStored_;
                } else
                    readReturned();
                break;
            }
            case 8: {
                if (returnParameters)
                    n.RefuseReply(1);
                returnParameters = true;
                const Integer count = n.ReadUB2();
                for (Integer k = 0; k < count; ++k)
                    n.ReadUB4();
                break;
            }
            case 11: {
                n.ReadUB1();
                const Integer count = newer ? n.ReadUB2() : n.ReadUB1();
                n.ReadUB2();
                n.ReadUB2();
                n.ReadUB2();
                // One direction byte per bind, or values would land in another bind's buffers.
                if (count != Integer(binds.size()))
                    n.RefuseReply(1);
                directions = n.ReadRaw(count);
                bool wanted = false;
                for (Byte d : directions) {
                    if (d == 0)
                        n.RefuseReply(1);
                    wanted = wanted || (d & 0x20);
                }
                rowsMayFollow = true;
                // Bit 0x20 in a direction marks a bind whose value the server waits for. One such
                // bind is enough for the rows of all iterations to be sent, and the loop then
                // reads on. With none, nothing is sent and the returned values must follow at once
                // as message 7.
                if (wanted) {
                    context.BindIteration = 0;
                    for (Cardinal k = 0; k < iterations_; ++k)
                        WriteRowData(context, binds, directions);
                } else {
                    if (n.ReadUB1() != 7)
                        n.RefuseReply(1);
                    readReturned();
                }
                break;
            }
            default: n.RefuseReply(1);
        }
    }
}

// Works out how many bytes each character bind may need, which is sent with its descriptor. Wide
// text is measured as UTF-8, since it can grow: two euro signs take 4 bytes in the buffer but 6 in
// UTF-8, and with one more for the end the size is 7. The largest value of all iterations counts.
void TNetStmtHandle::SizeCharacterBinds(Cardinal iterations) {
    for (auto& b : binds_) {
        if (!IsCharacterBind(b->DataType))
            continue;
        Integer size = std::max(b->ValueSize, 0);
        if (svc_->ClientCharsetId() == NetCharsetUTF8 && b->CharsetId == NetCharsetUTF16 && b->MaxArrayLength == 0) {
            for (Cardinal k = 0; k < iterations; ++k) {
                const SmallInt* ind = b->IndicatorAddress(k);
                const Byte* p = b->ValueAddress(k);
                // A null or missing value has nothing to measure. In a single execute the size is
                // still at least 2; with several iterations the other rows decide.
                if ((ind && *ind != 0) || !p) {
                    if (iterations == 1)
                        size = std::max(size, 2);
                    continue;
                }
                const std::size_t chars = std::size_t(std::max(b->ValueSize, 0)) / 2;
                String text(chars, u'\0');
                if (chars)
                    std::memcpy(text.data(), p, chars * 2);
                // The text ends at the first zero character. Without one find answers npos, and
                // min turns that into the full length.
                text.resize(std::min(text.find(u'\0'), text.size()));
                size = std::max<Integer>(size, Integer(StringToUtf8(text).size()) + 1);
            }
        }
        // DataSize has 16 bits, so a larger size is capped at 65535 instead of wrapping round to a
        // small one.
        b->DataSize = Word(std::min(size, 0xFFFF));
    }
}

// --- Execute, fetch, describe ----------------------------------------------------------------

Integer TNetStmtHandle::Execute(TNetErrorHandle* error, Cardinal iterations, Cardinal mode) {
    try {
        // The connection is settled first, because the next step compares the cursor's session
        // with that connection's. A cursor dropped there is then opened anew.
        ShareConnection();
        ForgetCursorOfEarlierSession();
        if (cursor_ == 0) {
            const Integer status = OpenCursor(error);
            if (status != 0)
                return status;
        }
        // 0 iterations, as a query may be executed with, still counts as one.
        iterations_ = iterations == 0 ? 1 : iterations;
        SizeCharacterBinds(iterations_);
        rowsStored_ = 0;
        // The text is sent only until the statement has been parsed; later executes send the
        // cursor number and new values. Prepare, or a change of session, makes it go again.
        const Integer status = parsed_ ? CallAll(error, OptExecute, AnsiString(), true, false)
                                       : CallAll(error, OptExecute | OptParse, sql_, true, false);
        parsed_ = true;
        rowCount_ = call_.RowCount;
        if (status != 0)
            return status;
        // The columns are described once and kept for later executes. The text is empty because
        // the cursor already holds the parsed statement.
        if (call_.SqlCommandType == SqlCommandSelect && describe_.empty()) {
            const Integer described = Describe(error, AnsiString());
            if (described != 0)
                return described;
        }
        // A block may have put open cursors into statement handles bound to it. Their columns are
        // described now, so the caller can define and fetch from them straight away.
        if (call_.SqlCommandType == SqlCommandPlsql) {
            const Integer described = DescribeBoundCursors(error);
            if (described != 0)
                return described;
        }
        if (mode & ModeCommitOnSuccess)
            return CommitAfter(error);
        return 0;
    } catch (const std::exception& e) {
        return Report(e, error);
    }
}

Integer TNetStmtHandle::DescribeBoundCursors(TNetErrorHandle* error) {
    for (auto& b : binds_) {
        // The buffer has to be large enough for a pointer. Only its first element is looked at, so
        // the further cursors of an array bind are not described here.
        if (!IsCursorType(b->DataType) || !b->ValuePointer || b->ValueSize < Integer(sizeof(void*)))
            continue;
        void* handle = nullptr;
        // Copied rather than read through a cast, as the caller's buffer need not be aligned for a
        // pointer.
        std::memcpy(&handle, b->ValuePointer, sizeof handle);
        auto* stmt = NetHandleAs<TNetStmtHandle>(handle);
        if (!stmt || stmt->Cursor() == 0)
            continue;
        const Integer status = stmt->DescribeOnly(error);
        if (status != 0)
            return status;
    }
    return 0;
}

Integer TNetStmtHandle::CommitAfter(TNetErrorHandle* error) {
    CloseOwedCursors();
    TTNSConnection& n = Net();
    n.WriteUB1(3);
    n.WriteUB1(TTC_COMMIT);
    n.WriteUB1(0);
    switch (n.ReadUB1()) {
        // No call record is passed, so the commit's status cannot overwrite the row count and
        // command type of the statement just executed.
        case 4: return ReadNetStatus(n, svc_->ClientCharsetId(), error, nullptr);
        case 9: n.EndCall(); return 0;
        default: n.RefuseReply(1);
    }
}

// Fetches up to rows rows into the defines. Both counts run on over the cursor's life: with 14
// rows fetched 10 at a time, the first call leaves the count at 10 and the second at 14 with
// status 100. The caller gets the new rows by subtracting.
Integer TNetStmtHandle::Fetch(TNetErrorHandle* error, Cardinal rows) {
    try {
        // A cursor of an earlier session is none: the server answers that it has no such
        // cursor, where the number might name another statement's now.
        ForgetCursorOfEarlierSession();
        fetchRows_ = rows;
        const Integer status = CallAll(error, OptFetch, AnsiString(), false, true);
        // The status counts the rows of the cursor. A count below nothing is no count at all;
        // one beyond the rows that came is what a server sends that also counts the rows it
        // dropped after a break, or the rows a REF CURSOR gave before it came here: the
        // caller is never told of more rows than were stored.
        if (call_.RowCount < 0)
            Net().FailProtocol();
        rowCount_ = std::min(call_.RowCount, rowsStored_);
        if (status == 100)
            state_ = NetStmtEndOfFetch;
        return status;
    } catch (const std::exception& e) {
        // Set before reporting, so after any failure the statement counts as fetched out.
        state_ = NetStmtEndOfFetch;
        return Report(e, error);
    }
}

// Describes without executing. The text goes along, so a statement that has never been executed
// can be described as well.
Integer TNetStmtHandle::DescribeOnly(TNetErrorHandle* error) {
    try {
        ShareConnection();
        ForgetCursorOfEarlierSession();
        return Describe(error, sql_);
    } catch (const std::exception& e) {
        return Report(e, error);
    }
}

// Fills the column list in one of two ways. From version 8000 on, one call takes the cursor or the
// text and answers all columns. An older server needs an open cursor and a parse of its own, and
// then gives the columns range by range.
Integer TNetStmtHandle::Describe(TNetErrorHandle* error, const AnsiString& sql) {
    describe_.clear();
    if (svc_->ServerVersionNumber() >= 8000) {
        SendDescribe(sql);
        return ReadDescribe(error);
    }
    if (cursor_ == 0) {
        const Integer status = OpenCursor(error);
        if (status != 0)
            return status;
    }
    if (!sql.empty()) {
        const Integer status = CallAll(error, OptParse, sql, false, false);
        if (status != 0)
            return status;
        parsed_ = true;
    }
    Cardinal position = 1;
    // ReadDescribeRange moves position to the next column to ask for and sets it to 0 after the
    // last, which ends the loop.
    do {
        SendDescribeRange(position);
        const Integer status = ReadDescribeRange(error, position);
        if (status != 0)
            return status;
    } while (position != 0);
    return 0;
}

// With a text the cursor number may still be 0. Without one the cursor must hold a parsed
// statement, as it does after Execute.
void TNetStmtHandle::SendDescribe(const AnsiString& sql) {
    CloseOwedCursors();
    TTNSConnection& n = Net();
    n.WriteUB1(3);
    n.WriteUB1(TTC_DESCRIBE);
    n.WriteUB1(0);
    n.WriteUB1(7);
    n.WriteUB4(Cardinal(cursor_));
    n.WritePointer(!sql.empty());
    n.WriteUB4(Cardinal(sql.size()));
    n.WriteUB4(2);
    n.WriteBool(true);
    n.WriteBool(true);
    n.WriteText(sql);
}

// Names arrive in the client character set and leave in the handle's own encoding: UTF-8 for a
// UTF16 handle, ANSI otherwise.
AnsiString TNetStmtHandle::NameOf(const TBytes& bytes) const {
    const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const String name = svc_->ClientCharsetId() == NetCharsetUTF8 ? Utf8ToString(raw) : AnsiToString(raw);
    return UTF16() ? AnsiString(StringToUtf8(name)) : StringToAnsi(name);
}

// Reads one column in the order of the wire. Fields nobody needs are read and dropped, since
// leaving one out would shift all that follow.
void TNetStmtHandle::ReadColumnDescription(TNetParamHandle& p) {
    TTNSConnection& n = Net();
    Word type = n.ReadUB1();
    // These five codes are replaced by the ones used on the client side, 180 by 187 for instance.
    // The tests below go by the replaced code.
    switch (type) {
        case 180: type = 187; break;
        case 181: type = 188; break;
        case 182: type = 189; break;
        case 183: type = 190; break;
        case 231: type = 232; break;
        default: break;
    }
    p.DataType = type;
    n.ReadUB1();
    p.Precision = n.ReadUB1();
    // The scale takes two bytes for type 2 and one for the others.
    p.Scale = type == 2 ? n.ReadUB2() : n.ReadUB1();
    const bool fractional = type == 187 || type == 188 || type == 190 || type == 232;
    // The extra byte is present only when the scale byte is not 0. A type 187 column with scale
    // byte 6 has one more byte, which becomes its precision; with scale byte 0 nothing more is
    // read and both end as 0.
    p.FractionalPrecision = fractional && p.Scale != 0 ? n.ReadUB1() : 0;
    // The scale of a timestamp or an interval is its fractional precision.
    if (fractional)
        p.Scale = p.FractionalPrecision;
    p.DataSize = Word(n.ReadUB4());
    n.ReadUB4();
    n.ReadUB4();
    // An older server does not send these fields, and reading them would swallow the start of the
    // next column.
    if (svc_->ServerVersionNumber() >= 8000) {
        n.ReadLengthAndChunked();
        n.ReadUB2();
        n.ReadUB2();
        p.CharsetForm = n.ReadUB1();
    }
}

Integer TNetStmtHandle::ReadColumnCount(Integer described) {
    // Read signed: a 16-bit count with the sign bit of the variable form is no count at all.
    const Integer count = Net().ReadUniversal(2);
    // Compares with the room left instead of adding up, so a huge count cannot overflow the sum.
    // The count is checked before any column is read or allocated.
    if (count < 0 || count > NetMaxSelectColumns - described)
        Net().FailProtocol();
    return count;
}

// Appends the columns to describe_ as they come, until the status or the end of the call. Describe
// has emptied the list before.
Integer TNetStmtHandle::ReadDescribe(TNetErrorHandle* error) {
    TTNSConnection& n = Net();
    for (;;) {
        switch (n.ReadUB1()) {
            case 4: return ReadStatus(error);
            case 9: n.EndCall(); return 0;
            case 8: {
                // Over every column message of the reply: a server that sends more of them
                // does not get past the select list's limit either.
                const Integer count = ReadColumnCount(Integer(describe_.size()));
                for (Integer k = 0; k < count; ++k) {
                    auto param = std::make_unique<TNetParamHandle>(this);
                    param->UTF16 = UTF16();
                    ReadColumnDescription(*param);
                    param->Nullable = n.ReadUB1();
                    n.ReadUB1();
                    param->Name = NameOf(n.ReadLengthAndChunked(NetMaxNameBytes));
                    // Its schema and its type's name.
                    n.ReadLengthAndChunked(NetMaxNameBytes);
                    n.ReadLengthAndChunked(NetMaxNameBytes);
                    describe_.push_back(std::move(param));
                }
                break;
            }
            default: n.RefuseReply(1);
        }
    }
}

void TNetStmtHandle::SendDescribeRange(Cardinal position) {
    CloseOwedCursors();
    TTNSConnection& n = Net();
    n.WriteUB1(3);
    n.WriteUB1(TTC_DESCRIBE_RANGE);
    n.WriteUB1(0);
    n.WriteUB4(Cardinal(cursor_));
    n.WriteUB4(position);
    n.WritePointer(true);
    n.WritePointer(true);
    n.WriteUB4(32);
    n.WritePointer(true);
    n.WritePointer(true);
    // The same limit to which ReadDescribeRange holds the length of the name block.
    n.WriteUB4(960);
    n.WritePointer(true);
}

// Reads one range: the total, the number of columns in this reply, their descriptions, and then
// all their names in a single block.
Integer TNetStmtHandle::ReadDescribeRange(TNetErrorHandle* error, Cardinal& position) {
    TTNSConnection& n = Net();
    for (;;) {
        switch (n.ReadUB1()) {
            case 4: return ReadStatus(error);
            case 9: n.EndCall(); return 0;
            case 8: {
                const Integer total = ReadColumnCount(0);
                const Integer count = ReadColumnCount(Integer(describe_.size()));
                // Kept apart until the names have been checked, so a refused reply adds none of
                // its columns to describe_.
                std::vector<std::unique_ptr<TNetParamHandle>> got;
                for (Integer k = 0; k < count; ++k) {
                    auto param = std::make_unique<TNetParamHandle>(this);
                    param->UTF16 = UTF16();
                    ReadColumnDescription(*param);
                    param->Nullable = n.ReadUB1();
                    n.ReadUB1();
                    got.push_back(std::move(param));
                }
                const Integer length = n.ReadUB2();
                if (length > 960)
                    n.RefuseReply(107);
                if (length == 0 && count > 0)
                    n.RefuseReply(112);
                std::vector<TBytes> names;
                if (length > 0) {
                    Integer read = 0;
                    const TBytes block = n.ReadCountedChunked(read);
                    if (block.empty())
                        n.RefuseReply(210);
                    // Each name ends with one separator byte.
                    std::size_t start = 0;
                    // The bytes ID 0 NAME 0 give two names, ID and NAME. A last name without its
                    // separator is picked up after the loop.
                    for (std::size_t k = 0; k < block.size(); ++k)
                        if (block[k] == 0) {
                            names.emplace_back(block.begin() + std::ptrdiff_t(start),
                                               block.begin() + std::ptrdiff_t(k));
                            start = k + 1;
                        }
                    if (start < block.size())
                        names.emplace_back(block.begin() + std::ptrdiff_t(start), block.end());
                }
                // More names than columns would name descriptions that do not exist.
                if (names.size() > got.size())
                    n.RefuseReply(1);
                for (const TBytes& name : names)
                    if (Integer(name.size()) > NetMaxNameBytes)
                        n.FailProtocol();
                // Names belong to columns by position. If fewer names came than columns, the
                // remaining columns are still added, without a name being set.
                for (std::size_t k = 0; k < got.size(); ++k) {
                    if (k < names.size())
                        got[k]->Name = NameOf(names[k]);
                    describe_.push_back(std::move(got[k]));
                }
                position += Cardinal(count);
                // With 40 columns of which 32 came, position goes from 1 to 33, which is below 41,
                // so another range is asked for; 8 more make it 41 and it becomes 0. A reply
                // without columns ends it too, or the same range would be asked for again for
                // ever.
                if (Integer(position) >= total + 1 || count == 0)
                    position = 0;
                break;
            }
            default: n.RefuseReply(1);
        }
    }
}
