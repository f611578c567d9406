// TOCICommand: prepare, bind and execute; the statement text sent to the server and the scan
// of its parameters.
#include "dataaccess/oracle/OraClasses.h"
#include "dataaccess/oracle/OraObjects.h"

#include "dataaccess/oracle/OraCallCDA.h"

#include "dataaccess/oracle/OraError.h"
#include "dataaccess/oracle/OraParser.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <cstring>
#include <chrono>
#include <set>
#include <thread>

// Takes one Oracle statement from SQL text to results: the text is normalised, prepared, its
// parameters bound, the statement executed, and LOBs and null flags carried back into the
// parameters. Execute runs DoExecute, either on the calling thread or on a worker when
// FNonBlocking is set, and DoExecute calls Prepare, BindParams and Exec in that order. The
// cursor's state records how far the statement has come, and Finish returns it to csInactive.
// Threads meet at two locks, hBusy for the state and TOCIBusyGuard for the connection, and hBusy
// is taken first. LONG values travel during the execute itself, through two callbacks that leave
// their exceptions in FCallbackError for Exec to rethrow.
bool ConvertLiteralLineBreaks = false;

namespace {

// Counts every code up to the space as blank, control characters included. It decides only what is
// trimmed from the end of a statement.
bool IsBlankChar(Char c) { return c <= u' '; }

// The closing delimiter of a q-quoted literal: an opening bracket closes with its partner, any
// other character with itself. So q'[it's]' ends at ]' and q'!it's!' ends at !'.
Char ClosingQuoteDelimiter(Char open) {
    switch (open) {
        case u'(': return u')';
        case u'<': return u'>';
        case u'[': return u']';
        case u'{': return u'}';
        default: return open;
    }
}

// Only the text is folded to upper case, so word must be given in capitals. The match says nothing
// about the characters around the word; the caller checks those.
bool MatchesWordAt(const String& s, std::size_t at, std::u16string_view word) {
    if (at + word.size() > s.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k) {
        Char c = s[at + k];
        if (c >= u'a' && c <= u'z') c = Char(c - 32);
        if (c != word[k]) return false;
    }
    return true;
}

// The lexer's keyword codes follow the symbol codes (1-28).
bool IsKeywordCode(Integer code) { return code > 28; }

}  // namespace

// --- Statement text ---------------------------------------------------------------------------

Integer TOraStatementText::SourcePosition(Integer SentPosition) const {
    // Maps a position in the sent text back to the text the user wrote. A negative position counts
    // as 0 and one past the end takes the last entry. For "a\r\nb" the sent text is "a\nb" with
    // offsets 0, 1, 3, 4, so position 2 gives 3.
    if (SourceOffsets.empty()) return 0;
    if (SentPosition < 0) SentPosition = 0;
    const std::size_t at = std::min<std::size_t>(std::size_t(SentPosition), SourceOffsets.size() - 1);
    return SourceOffsets[at];
}

// One pass with a small state machine, which exists to tell line breaks inside literals from those
// outside. Outside, CR and CRLF become a single LF; inside they stay unless
// ConvertLiteralLineBreaks is set. Each character sent records the index it came from, so
// SourceOffsets ends up one entry longer than Text.
TOraStatementText MakeStatementText(const String& SQL, bool AppendBlankAfterN) {
    // Trailing blanks are cut by shortening the length, not the string, so the look-ahead tests
    // below compare with length. A text of nothing but blanks ends at 0.
    std::size_t length = SQL.size();
    while (length > 0 && IsBlankChar(SQL[length - 1])) --length;
    TOraStatementText result;
    // Room for the blank that may be appended, and in the offsets for the closing entry as well.
    result.Text.reserve(length + 1);
    result.SourceOffsets.reserve(length + 2);
    auto put = [&](Char c, std::size_t from) {
        result.Text += c;
        result.SourceOffsets.push_back(Integer(from));
    };
    // Wrapped has no way out: from that word to the end of the text quotes and comment marks mean
    // nothing, and each CR is turned into an LF.
    enum { Plain, Literal, LineComment, BlockComment, Wrapped } state = Plain;
    Char literalEnd = u'\'';
    for (std::size_t i = 0; i < length; ++i) {
        const Char c = SQL[i];
        if (c == u'\r') {
            const bool keep = state == Literal && !ConvertLiteralLineBreaks;
            if (keep) {
                // The CR goes out unchanged, and an LF after it follows as an ordinary character
                // on the next round, so a CRLF inside a literal keeps both.
                put(c, i);
                continue;
            }
            put(u'\n', i);
            // The LF of a CRLF is swallowed, and the one LF sent keeps the offset of the CR.
            if (i + 1 < length && SQL[i + 1] == u'\n') ++i;
            // The LF test of the LineComment case does not see this break, since the loop
            // continues here. Without this line a comment ended by a CR would run on and hide the
            // literals after it.
            if (state == LineComment) state = Plain;
            continue;
        }
        switch (state) {
            case Plain:
                if (c == u'\'') {
                    state = Literal;
                    literalEnd = u'\'';
                } else if ((c == u'q' || c == u'Q') && i + 2 < length && SQL[i + 1] == u'\'') {
                    // The q, the quote and the opening delimiter go out in one step. Otherwise a
                    // delimiter that closes itself, as in q'!a!', could be taken for the end of
                    // the literal it opens.
                    put(c, i);
                    put(SQL[i + 1], i + 1);
                    put(SQL[i + 2], i + 2);
                    literalEnd = ClosingQuoteDelimiter(SQL[i + 2]);
                    state = Literal;
                    i += 2;
                    continue;
                } else if (c == u'-' && i + 1 < length && SQL[i + 1] == u'-') {
                    state = LineComment;
                } else if (c == u'/' && i + 1 < length && SQL[i + 1] == u'*') {
                    put(c, i);
                    put(SQL[i + 1], i + 1);
                    ++i;
                    state = BlockComment;
                    continue;
                } else if ((c == u'w' || c == u'W') && MatchesWordAt(SQL, i, u"WRAPPED") && i > 0 &&
                           (SQL[i - 1] == u'\n' || SQL[i - 1] == u' ' || SQL[i - 1] == u'/' || SQL[i - 1] == u'\r')) {
                    // MatchesWordAt compares against the untrimmed size, but the cut tail holds no
                    // letters, so after is at most length and the characters below are read only
                    // when it is smaller.
                    const std::size_t after = i + 7;
                    if (after == length || SQL[after] == u'\r' || SQL[after] == u'\n' || SQL[after] == u' ' ||
                        SQL[after] == u'/')
                        state = Wrapped;
                }
                break;
            case Literal:
                // A doubled quote needs no case of its own: in 'it''s' the first quote closes the
                // literal and the second opens it again at the very next character.
                if (literalEnd == u'\'' && c == u'\'') {
                    state = Plain;
                } else if (literalEnd != u'\'' && c == literalEnd && i + 1 < length && SQL[i + 1] == u'\'') {
                    // The quote is taken along with the delimiter; left for the next round it
                    // would be read in the Plain state as the start of a new literal.
                    put(c, i);
                    put(SQL[i + 1], i + 1);
                    ++i;
                    state = Plain;
                    continue;
                }
                break;
            case LineComment:
                if (c == u'\n') state = Plain;
                break;
            case BlockComment:
                if (c == u'*' && i + 1 < length && SQL[i + 1] == u'/') {
                    put(c, i);
                    put(SQL[i + 1], i + 1);
                    ++i;
                    state = Plain;
                    continue;
                }
                break;
            case Wrapped: break;
        }
        put(c, i);
    }
    // The text sent is at least one character long: an empty statement becomes a single blank.
    // With the flag set, a text ending in a small n gets a blank after it, mapped to the position
    // just past the last kept character.
    if (result.Text.empty()) put(u' ', 0);
    else if (AppendBlankAfterN && result.Text.back() == u'n') put(u' ', length);
    // The closing entry lets an error reported just past the end map to the end of the trimmed
    // source: "ab  " gives the offsets 0, 1, 2.
    result.SourceOffsets.push_back(Integer(length));
    return result;
}

// --- Construction -----------------------------------------------------------------------------

TOCICommand::TOCICommand() : FCursor(new TOraCursor()), FCursorRef(FCursor), FOCICallStyle(::OCICallStyle) {
    // FCursorRef starts out at the command's own FCursor without a second reference, which is why
    // the code that releases cursors compares the two first. This flag takes effect only together
    // with the connection's own AutoCommit.
    FAutoCommit = true;
}

// The worker runs methods of this object, so its end is awaited before anything is freed. Then
// come a call HardBreak gave up, the statement, and last the cursors, since Finish still needs the
// cursor.
TOCICommand::~TOCICommand() {
    if (hExecThread) {
        while (!hExecThread->Finished()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        FConnection->StopThread(hExecThread, true);
    }
    // After HardBreak hExecThread is already null although the call may still be running, so the
    // wait above does not cover it.
    EndGivenUpCall();
    try {
        if (GetCursorState() != csInactive) Finish();
    } catch (...) {
        // A destructor cannot report a failed release of the statement.
    }
    // A lent cursor carries the reference SetCursor took for it; the command's own cursor has just
    // the one released on the next line.
    if (FCursorRef != FCursor) Cursor()->Release();
    FCursor->Release();
}

// Returns at once when no call is inside. Otherwise it asks the server to break and then blocks
// until the last call has left, whether or not the break succeeded.
void TOCICommand::EndGivenUpCall() {
    if (!FCallsInside->Any()) return;
    try {
        if (FConnection) FConnection->BreakExec();
    } catch (...) {
        // A failed break means a lost session, which ends the call as well.
    }
    FCallsInside->WaitNone();
}

void TOCICommand::RaiseError(const String& Msg) { throw Exception(Msg); }

TClass TOCICommand::GetParserClass() { return TOraParser::StaticClass(); }

TParamDesc* TOCICommand::AddParam() {
    auto* param = new TOraParamDesc();
    param->SetOwner(this);
    FParams.Add(param);
    return param;
}

TCursorState TOCICommand::GetCursorState() { return Cursor()->State(); }

// In non-blocking mode a worker and the calling thread can both reach the state, hence the lock.
// InternalExecute, which holds hBusy itself, writes to the cursor directly instead.
void TOCICommand::SetCursorState(TCursorState Value) {
    if (FNonBlocking) {
        std::lock_guard guard(hBusy);
        Cursor()->SetState(Value);
    } else {
        Cursor()->SetState(Value);
    }
}

// The statement is finished while FConnection is still the old connection, because Finish takes
// its turn there. A connection that is not a TOCIConnection leaves FConnection null, and
// CheckSession then refuses the next prepare.
void TOCICommand::SetConnection(TCRConnection* Value) {
    if (Value == FConnection) return;
    if (GetCursorState() != csInactive) Finish();
    FConnection = dynamic_cast<TOCIConnection*>(Value);
    TCRCommand::SetConnection(Value);
}

// Null puts the command's own cursor back. References are counted only for a lent cursor, so the
// own one is neither added to nor released here.
void TOCICommand::SetCursor(TCRCursor* Value) {
    if (Value == FCursorRef) return;
    auto* cursor = !Value ? FCursor : dynamic_cast<TOraCursor*>(Value);
    if (!cursor) RaiseError(u"Invalid cursor");
    // The new cursor is taken and stored before the old one is let go: a refused one leaves
    // the command with the cursor it held, and no reader of the cursor finds one released.
    if (cursor != FCursor) cursor->AddRef();
    if (TOraCursor* old = FCursorRef.exchange(cursor); old != FCursor) old->Release();
    if (cursor == FCursor) return;
    // A lent cursor brings its call style with it. The error handle comes from the connection, or
    // is the global one while there is none, and the row count of the earlier cursor is dropped.
    FOCICallStyle = cursor->OCICallStyle();
    hOCIError = FConnection ? FConnection->OCIError() : GlobalOCIError;
    FFetchedRows = 0;
}

// An open statement is finished first because Finish decides by the cursor's call style how to
// close it; changing the style underneath would close it the wrong way.
void TOCICommand::SetOCICallStyle(TOCICallStyle Value) {
    if (GetCursorState() != csInactive) Finish();
    FOCICallStyle = Value;
    FCursor->SetOCICallStyle(Value);
}

// --- Checks -----------------------------------------------------------------------------------

void TOCICommand::CheckStyle() {
    // Prepare and InternalExecute branch on OCI73 and treat all other values as OCI80, so an unset
    // style has to be stopped here before they choose.
    if (FOCICallStyle != OCI73 && FOCICallStyle != OCI80) RaiseError(SOCINotInitialized);
}

void TOCICommand::CheckSession() {
    if (!FConnection) RaiseError(u"Session is not defined");
    if (!FConnection->GetConnected()) RaiseError(u"Session is not connected");
}

void TOCICommand::CheckActive() {
    if (GetCursorState() == csInactive) RaiseError(u"Cursor must be opened");
}

// Passes anything other than OCI_SUCCESS to the connection as an error. Statuses that are normal
// for a call, such as OCI_NO_DATA or OCI_NEED_DATA, have to be sorted out by the caller first, as
// InternalExecute8 and GetRowId do.
void TOCICommand::Check(sword Status) {
    if (Status == OCI_SUCCESS) return;
    const TCursorState state = GetCursorState();
    // Only a worker's error waits for its end step; a non-blocking open describes its fields
    // on the calling thread, whose error nothing else would hand to the session.
    const bool atOnce = !(FNonBlocking && OnOraWorkerThread() &&
                          (state == csExecuting || state == csFetching || state == csFetchingAll));
    FConnection->OraError(FOCICallStyle, Status, FComponent, atOnce);
}

bool TOCICommand::RowsReturn() {
    // When NativeCursor() is false, a state past csExecuting is enough, whatever FSQLType says.
    // The comparison depends on the order of the TCursorState values.
    return FSQLType == SQL_SELECT || (!NativeCursor() && Cursor()->State() > csExecuting);
}

void TOCICommand::CheckRowsReturn() {
    if (!RowsReturn()) RaiseError(u"SQL statement doesn't return rows");
}

// --- Prepare ----------------------------------------------------------------------------------

void TOCICommand::Prepare() {
    // Any state but csInactive means a statement is already in place, and the call does nothing.
    // To prepare changed SQL the old statement must be finished first.
    if (GetCursorState() != csInactive) return;
    CheckSession();
    // The style and the error handle are taken from the connection at each prepare, replacing what
    // SetCursor or SetOCICallStyle left behind.
    FOCICallStyle = FConnection->GetOCICallStyleCommand();
    hOCIError = FConnection->OCIError();
    FCursor->SetOCICallStyle(FOCICallStyle);
    FCursor->TakeConnection(FConnection);
    FRowsProcessed = 0;
    FErrorOffset = 0;
    try {
        CheckStyle();
        if (FOCICallStyle == OCI73) {
            FCursor->AllocCursor();
            InternalOpen();
            InternalParse();
        } else {
            // The cache is used only when both the connection and this command allow it;
            // PrepareStatement makes the same test and must agree with this one.
            const bool cache = FConnection->StatementCache() && FStatementCache;
            if (cache && IsDirectMode()) RaiseError(u"Statement cache is not supported in Direct mode");
            {
                // The guard covers just the allocation. InternalPrepare takes the connection again
                // itself and afterwards writes the state under hBusy, which must not be requested
                // while the connection is held.
                TOCIBusyGuard busy(FConnection);
                FCursor->AllocCursor(cache);
            }
            InternalPrepare();
        }
    } catch (...) {
        // A failure while freeing is swallowed so that the caller gets the error that stopped the
        // prepare. The state goes back to csInactive, or the next Prepare would return at its
        // first line with nothing prepared.
        try {
            TOCIBusyGuard busy(FConnection);
            FCursor->FreeCursor();
        } catch (...) {
        }
        FCursor->SetState(csInactive);
        throw;
    }
    TCRCommand::Prepare();
}

void TOCICommand::InternalPrepare() {
    // BindParam skips a parameter whose FHandle is set and whose size is unchanged, so bind data
    // of an earlier statement has to go before a new one is prepared.
    for (Integer k = 0; k < FParams.Count(); ++k) GetParam(k)->ClearBindData();
    const bool unicode = FConnection->UnicodeEnv();
    // The converted text is kept in a field because prErrorOffset later needs its offsets. The
    // extra blank applies to a Unicode environment with client versions 10200 to 10999.
    FSentText = MakeStatementText(FSQL, unicode && OCIVersion >= 10200 && OCIVersion <= 10999);
    TOCIText text(FSentText.Text, unicode);
    PrepareStatement(text);
    // The state is written under hBusy, which is always taken before the connection's lock.
    SetCursorState(csPrepared);
}

void TOCICommand::PrepareStatement(const TOCIText& text) {
    TOCIBusyGuard busy(FConnection);
    // With the cache, OCIStmtPrepare2 supplies the statement handle itself, so the cursor has to
    // store the one returned. Without it, the text is prepared on the handle AllocCursor made.
    if (FConnection->StatementCache() && FStatementCache) {
        pOCIStmt stmt = nullptr;
        Check(OCIStmtPrepare2(FConnection->GetSvcCtx(), &stmt, hOCIError, text.Data(), ub4(text.Length()), nullptr, 0,
                              OCI_NTV_SYNTAX, 0));
        FCursor->StoreOCIStmt(stmt);
    } else {
        Check(OCIStmtPrepare(FCursor->OCIStmt(), hOCIError, text.Data(), ub4(text.Length()), OCI_NTV_SYNTAX, 0));
    }
    // 16-bit attributes are read into a zeroed 32-bit cell: the direct client writes 32 bits.
    ub4 type = 0;
    Check(OCIAttrGet1(FCursor->OCIStmt(), OCI_HTYPE_STMT, &type, nullptr, OCI_ATTR_STMT_TYPE, hOCIError));
    MapStatementType(ub2(type));
    // The subscription has to be on the statement before it is executed, so it is attached as part
    // of the prepare.
    if (FChangeNotification && FChangeNotification->Enabled()) {
        pOCISubscription subscription = FChangeNotification->GetSubscriptionHandle(FConnection);
        Check(OCIAttrSet1(FCursor->OCIStmt(), OCI_HTYPE_STMT, subscription, 0, 414, hOCIError));
    }
}

// Two results steer later steps: SQL_NOBIND makes DoExecute skip the binds, and SQL_UNKNOWN makes
// InternalExecute8 ask for a function code after the execute.
void TOCICommand::MapStatementType(ub2 StatementType) {
    switch (StatementType) {
        case 1: FSQLType = SQL_SELECT; break;
        case 2: FSQLType = SQL_UPDATE; break;
        case 3: FSQLType = SQL_DELETE; break;
        case 4: FSQLType = SQL_INSERT; break;
        case 8:
        case 9: FSQLType = SQL_PLSQL; break;
        case 14:
        case 15: FSQLType = SQL_NOBIND; break;
        default: FSQLType = SQL_UNKNOWN; break;
    }
    // Finish sets FSQLType back to SQL_UNKNOWN; this copy is not touched there.
    FLastSQLType = FSQLType;
}

void TOCICommand::Finish() {
    // FCursorRef is read once, so that every step in the block works on the same cursor even if
    // SetCursor exchanges it meanwhile.
    TOraCursor* cursor = FCursorRef;
    {
        // Freeing a statement leaves its cursor to the connection to close: it takes its turn
        // with the calls of other threads on the connection.
        TOCIBusyGuard busy(FConnection);
        // An OCI 7 cursor is closed on the server; its data area stays for the next statement.
        if (cursor->OCICallStyle() == OCI73 && cursor->State() != csInactive) InternalClose();
        // A cursor can be inactive and still hold a statement, so the state alone does not decide
        // whether there is something to free.
        if (cursor->State() != csInactive || cursor->HasStatement()) cursor->FreeCursor();
    }
    // Written after the guard's block has ended: SetCursorState may take hBusy, which comes before
    // the connection's lock.
    SetCursorState(csInactive);
    FSQLType = SQL_UNKNOWN;
}

void TOCICommand::Unprepare() {
    Finish();
    TCRCommand::Unprepare();
}

// --- Parameters -------------------------------------------------------------------------------

String TOCICommand::ParseSQL(const String& SQL, TParamDescs* Params, bool, const String&) {
    // The text comes back unchanged on every path; the result of the scan is the parameter list.
    // With scanning off the list is left as it was, otherwise it is cleared first, so a CREATE
    // statement ends with an empty one.
    if (!FScanParams || !Params) return SQL;
    Params->Clear();
    std::unique_ptr<TSQLParser> parser = CreateParser(SQL);
    // Comments are skipped by the parser, so a colon in one makes no parameter. Names are not
    // folded to capitals, which keeps them as the user wrote them.
    parser->SetOmitBlank(true);
    parser->SetOmitComment(true);
    parser->SetQuotedString(true);
    parser->SetDecSeparator(u".");
    parser->SetUppered(false);
    parser->ToBegin();
    std::set<String> seen;
    String lexem;
    Integer code = parser->GetNext(lexem);
    // DDL and trigger bodies carry no parameters: a leading CREATE or a TRIGGER anywhere ends
    // the scan. Keywords are recognised whatever their case; names keep the case written.
    if (code == lxCREATE) return SQL;
    // Names are only collected during the scan and turned into parameters after it. A TRIGGER met
    // late in the text can therefore still return with the list empty.
    std::vector<std::pair<String, bool>> found;
    while (code != lcEnd) {
        if (code == lxTRIGGER) return SQL;
        // After a colon an identifier, a number as in :1 or a keyword as in :date counts as a
        // name; anything else, such as the = of an assignment, adds nothing. The token just read
        // becomes the current one instead of being skipped, so the loop still examines it.
        if (lexem == u":") {
            String name;
            code = parser->GetNext(name);
            if (code == lcIdent || code == lcNumber || IsKeywordCode(code)) {
                bool quoted = false;
                // The quotes are cut off and remembered as a flag: :"My Name" is stored as My
                // Name, and BindParam puts the quotes back when it binds.
                if (name.size() >= 2 && name.front() == u'"' && name.back() == u'"') {
                    name = name.substr(1, name.size() - 2);
                    quoted = true;
                }
                found.emplace_back(name, quoted);
            }
            lexem = name;
            continue;
        }
        code = parser->GetNext(lexem);
    }
    for (auto& [name, quoted] : found) {
        // A name used twice gives one parameter, compared without regard to case, and the first
        // spelling wins: ":Id + :ID" yields a single parameter Id.
        if (!seen.insert(UpperCase(name)).second) continue;
        auto* param = new TOraParamDesc();
        param->SetOwner(this);
        Params->Add(param);
        param->SetName(name);
        param->SetQuotedName(quoted);
    }
    return SQL;
}

// A null input parameter is left out, unless FCheckParamHasDefault is set and it has no default to
// fall back on. CreateProcCall asks the same question, so the call text and the binds agree on
// which parameters are missing.
bool TOCICommand::NeedBindParam(TOraParamDesc* Param) {
    return !Param->GetNull() || Param->GetParamType() != pdInput || (FCheckParamHasDefault && !Param->GetHasDefault());
}

void TOCICommand::BindParams() {
    // The temporaries come first: a bind takes the locator the LOB holds at that moment.
    if (FTemporaryLobUpdate) WriteTemporaryLobParams();
    {
        // One turn on the connection covers all the binds, because they report through the
        // connection's error handle, which a call of another thread could overwrite.
        TOCIBusyGuard busy(FConnection);
        for (Integer k = 0; k < FParams.Count(); ++k) {
            TOraParamDesc* param = GetParam(k);
            if (NeedBindParam(param)) BindParam(param);
        }
    }
    // The state is written under hBusy, which is always taken before the connection's lock.
    SetCursorState(csBound);
}

void TOCICommand::SetCharsetAttrs(void* Handle, ub4 HandleType, Word DataType, Word SubDataType, bool National) {
    // The form is set before the id: OCI resets the character set id when the form changes, so the
    // other order would lose the id.
    if (National) {
        Integer form = 2;
        Check(OCIAttrSet2(Handle, HandleType, &form, 0, OCI_ATTR_CHARSET_FORM, hOCIError));
    }
    // Zero means no id is set and OCI's default stays. Wide types take 1000 and ANSI types the
    // connection's character set; for LONG data the sub type decides between the two.
    Integer id = 0;
    switch (DataType) {
        case dcAnsiString:
        case dcAnsiStringRef:
        case dcFixedChar: id = FConnection->CharsetId(); break;
        case dcWideString:
        case dcWideStringRef:
        case dcFixedWideChar: id = 1000; break;
        case dcBlob:
        case dcMemo:
        case dcWideMemo:
            if (SubDataType == dcWideString || SubDataType == dcOraNWideChar) id = 1000;
            else if (SubDataType == dcAnsiString || SubDataType == dcOraNChar) id = FConnection->CharsetId();
            break;
        default: break;
    }
    if (id != 0) Check(OCIAttrSet2(Handle, HandleType, &id, 0, OCI_ATTR_CHARSET_ID, hOCIError));
}

// Works in two halves. The switch settles the address, size and length word for the data type;
// what follows binds them by name as a table, as an array for several iterations, in pieces, or as
// a single value. The caller holds the connection's turn.
void TOCICommand::BindParam(TOraParamDesc* Param) {
    CheckActive();
    Param->AllocBuffer();
    const Word dataType = Param->GetDataType();
    Word oraType = 1;
    Byte* value = nullptr;
    Integer size = 0;
    ub2* actualLength = nullptr;
    // A parameter without a type can be sent only as null: it is bound to a one-byte buffer with
    // the indicator at -1.
    if (dataType == dcUnknown) {
        if (!Param->GetNull()) RaiseError(u"Unknown data type of parameter " + Param->GetName());
        value = FNullBuffer;
        size = 1;
        *Param->IndicatorPtr() = -1;
    } else {
        oraType = GetOraType(dataType, Param->GetSubDataType());
        Param->SyncIndicator();
        value = static_cast<Byte*>(Param->ValuePtr());
        size = Param->GetValueSize();
    }
    // Kept before the cases below shrink size, because array binds need the full distance from one
    // element to the next.
    const Integer elementSize = size;
    const bool direct = IsDirectMode();
    const TParamDirection direction = Param->GetParamType();
    // For a query, parameters marked unknown or input/output count as inputs, so their text may be
    // cut to its current length. Real outputs must keep the whole buffer, as the server writes
    // into it.
    const bool inputLike =
        direction == pdInput || (FSQLType == SQL_SELECT && (direction == pdUnknown || direction == pdInputOutput));
    const Integer maxString = FConnection->GetMaxStringSize();
    switch (dataType) {
        case dcAnsiString:
        case dcFixedChar:
            // The value goes whole, a table's elements too (each as long as the parameter's
            // size): a text too long for its target is the server's to refuse.
            if (!Param->GetTable() && inputLike && Param->Len() > 0 && Param->Len() + 1 <= size) {
                // Binds just the text and its terminator: "abc" in a buffer of 4001 bytes goes
                // with size 4 and a zero at index 3.
                size = Param->Len() + 1;
                value[Param->Len()] = 0;
            }
            break;
        case dcWideString:
        case dcFixedWideChar:
            if (inputLike && !Param->GetTable() && Param->Len() > 0 && Param->Len() * 2 + 2 <= size) {
                // The same in two-byte characters: three characters give 3 * 2 + 2 = 8 bytes, with
                // the terminator at byte 6.
                size = Param->Len() * 2 + 2;
                std::memset(value + Param->Len() * 2, 0, 2);
            }
            break;
        case dcBytes:
        case dcVarBytes:
            // The length word leads the element; the data capacity is what follows it, never more.
            actualLength = reinterpret_cast<ub2*>(value);
            // An element of 2002 bytes thus binds 2000 bytes of data behind its length word.
            value += 2;
            size = elementSize - 2;
            break;
        case dcInt64:
        case dcBCD:
        case dcFMTBCD:
        case dcOraNumber:
            // Unless the parameter is a table of two or more elements, the bind points at the 22
            // bytes inside the TOraNumber, so an output value lands in the object without a copy.
            if (!Param->GetTable() || Param->GetLength() < 2) {
                TOraNumber* number = Param->GetAsNumber();
                if (!number) RaiseError(u"Unknown data type of parameter " + Param->GetName());
                value = reinterpret_cast<Byte*>(number->OCINumberPtr());
                size = 22;
            }
            break;
        case dcSQLTimeStamp:
        case dcOraTimeStamp:
        case dcOraTimeStampTZ:
        case dcOraTimeStampLTZ:
            // A single timestamp is bound through the address of its descriptor pointer, hence the
            // pointer size. From two elements on, the parameter's own buffer is bound.
            if (Param->GetLength() < 2) {
                TOraTimeStamp* ts = Param->GetAsTimeStamp();
                if (!ts) RaiseError(u"Unknown data type of parameter " + Param->GetName());
                // The descriptor type must fit the data type: local time zone values get their own
                // descriptor only when UseTimeStampLTZ is set and otherwise go as plain
                // timestamps.
                ub4 descriptor = dataType == dcOraTimeStampTZ ? OCI_DTYPE_TIMESTAMP_TZ
                                 : dataType == dcOraTimeStampLTZ && UseTimeStampLTZ ? OCI_DTYPE_TIMESTAMP_LTZ
                                                                                   : OCI_DTYPE_TIMESTAMP;
                if (ts->DescriptorType() != descriptor) ts->SetDescriptorType(descriptor);
                ts->OCIDateTime();
                value = reinterpret_cast<Byte*>(ts->OCIDateTimePtr());
                size = Integer(sizeof(void*));
            }
            break;
        case dcOraIntervalYM:
        case dcOraIntervalDS:
            if (Param->GetLength() < 2) {
                TOraInterval* iv = Param->GetAsInterval();
                if (!iv) RaiseError(u"Unknown data type of parameter " + Param->GetName());
                iv->OCIInterval();
                value = reinterpret_cast<Byte*>(iv->OCIIntervalPtr());
                size = Integer(sizeof(void*));
            }
            break;
        case dcCursor: {
            TOraCursor* cursor = Param->GetAsCursor();
            if (!cursor) {
                // The parameter holds the new cursor through SetObject, and the Release gives up
                // the creator's reference. LONG and LOB values below follow the same pattern.
                cursor = new TOraCursor();
                Param->SetObject(cursor);
                cursor->Release();
            }
            cursor->SetOCICallStyle(FOCICallStyle);
            cursor->TakeConnection(FConnection);
            // The server opens its result set on this cursor, so it needs an allocated handle
            // before its address can be bound.
            cursor->AllocCursor();
            if (FOCICallStyle == OCI73) {
                value = static_cast<Byte*>(cursor->CDA());
                size = Integer(sizeof(TOCI7CDA));
            } else {
                value = reinterpret_cast<Byte*>(cursor->OCIStmtPtr());
                size = Integer(sizeof(void*));
            }
            break;
        }
        case dcBlob:
        case dcMemo:
        case dcWideMemo: {
            auto* blob = dynamic_cast<TBlob*>(Param->GetObject());
            if (!blob) {
                blob = new TBlob(dataType == dcWideMemo);
                Param->SetObject(blob);
                blob->Release();
            }
            const bool output = direction == pdOutput || direction == pdResult;
            // Old contents go first because LongOutBindCallback appends the pieces that arrive to
            // whatever the blob holds.
            if (output) blob->Clear();
            *Param->IndicatorPtr() = !output && blob->Size() == 0 ? -1 : 0;
            value = nullptr;
            // An input announces its real size, at least 1 for an empty value. For the other
            // directions the length is not known yet, so the largest is announced.
            size = direction == pdInput ? Integer(std::max<Cardinal>(blob->Size(), 1)) : LongMaxSize;
            break;
        }
        case dcOraBlob:
        case dcOraClob:
        case dcOraBFile:
        case dcOraCFile: {
            TOraLob* lob = PrepareLobParam(Param);
            // A value that points at a LOB (a temporary written above) goes as that LOB.
            if (inputLike && !Param->GetNull() && lob->IsInit()) *Param->IndicatorPtr() = 0;
            value = reinterpret_cast<Byte*>(lob->OCILobLocatorPtr());
            size = Integer(sizeof(void*));
            break;
        }
        case dcObject:
        case dcReference:
        case dcArray:
        case dcTable:
        case dcOraXML:
            PrepareObjectParam(Param, FConnection->GetSvcCtx());
            value = nullptr;
            size = 0;
            break;
        case dcUnknown:
        case dcInt32:
        case dcBoolean:
        case dcFloat:
        case dcDateTime: break;
        default: RaiseError(u"Data type is not supported");
    }
    // Reset on each call, ahead of the early return for a reused bind, so that the callbacks begin
    // with the first piece in every execution.
    Param->FBlobPiece = 0;
    Param->FCurrentPiece = nullptr;
    const bool isLong = dataType == dcBlob || dataType == dcMemo || dataType == dcWideMemo;
    // A LONG value goes in pieces, one value for the call: there is no buffer of elements to
    // bind for several iterations.
    if (isLong && FIterCount > 1 && !Param->GetTable())
        RaiseError(Param->GetName() + u" parameter of a LONG type cannot be an array");
    if (FOCICallStyle == OCI73) return BindParam7(Param, oraType, value, size, elementSize, actualLength);
    // A bind from an earlier execute is kept while the size is the same. Input "abc" followed by
    // "xyz" needs 4 bytes both times and reuses it; "abcd" needs 5 and is bound again.
    if (Param->FHandle && Param->FBindBufferSize == size) return;
    const String bindName = Param->QuotedName() ? u":\"" + Param->GetName() + u"\"" : u":" + Param->GetName();
    TOCIText name(bindName, FConnection->UnicodeEnv());
    pOCIBind bind = nullptr;
    const pOCIStmt stmt = FCursor->OCIStmt();
    // A PL/SQL table binds as an array whatever its length: one element is still a table.
    if (Param->GetTable()) {
        *Param->ActualLengthPtr() = ub4(Param->GetLength());
        Check(OCIBindByName(stmt, &bind, hOCIError, name.Data(), name.Length(), value, size, oraType,
                            Param->IndicatorPtr(), actualLength, nullptr, ub4(Param->GetLength()),
                            Param->ActualLengthPtr(), 0));
        // The steps between elements are elementSize for the values and 2 for the indicators.
        // Length words, where there are any, lead each element and so lie elementSize apart too.
        Check(OCIBindArrayOfStruct(bind, hOCIError, ub4(elementSize), 2, actualLength ? ub4(elementSize) : 0, 0));
    } else if (FIterCount > 1) {
        // Each iteration takes one element: 10 iterations with a parameter of length 5 are refused
        // here instead of reading past its buffer.
        if (Param->GetLength() < FIterCount)
            RaiseError(Param->GetName() + u" parameter must be array with length " + IntToStr(FIterCount));
        Check(OCIBindByName(stmt, &bind, hOCIError, name.Data(), name.Length(), value, size, oraType,
                            Param->IndicatorPtr(), actualLength, nullptr, 0, nullptr, 0));
        Check(OCIBindArrayOfStruct(bind, hOCIError, ub4(elementSize), 2, ub4(elementSize), 0));
    } else if (isLong) {
        // No address is given: OCI_DATA_AT_EXEC makes OCI ask for the data during the execute,
        // through the callbacks registered next. Both get this command as their context.
        Check(OCIBindByName(stmt, &bind, hOCIError, name.Data(), name.Length(), nullptr, size, oraType,
                            Param->IndicatorPtr(), nullptr, nullptr, 0, nullptr, OCI_DATA_AT_EXEC));
        Check(OCIBindDynamic(bind, hOCIError, this, reinterpret_cast<void*>(&TOCICommand::LongInBindCallback), this,
                             reinterpret_cast<void*>(&TOCICommand::LongOutBindCallback)));
    } else {
        Check(OCIBindByName(stmt, &bind, hOCIError, name.Data(), name.Length(), value, size, oraType,
                            Param->IndicatorPtr(), actualLength, nullptr, 0, nullptr, 0));
        // A named type takes a second call after the bind by name, which passed a null address and
        // size 0 for it.
        if (IsObjectParamType(dataType)) BindObjectParam(bind, hOCIError, Param, FConnection->UnicodeEnv());
    }
    // Stored once the bind calls have succeeded. The handle serves the reuse test above and lets
    // ParamOfBind find the parameter when a callback arrives.
    Param->FHandle = bind;
    Param->FBindBufferSize = size;
    SetCharsetAttrs(bind, OCI_HTYPE_BIND, dataType, Param->GetSubDataType(), Param->GetNational());
    const bool text = dataType == dcAnsiString || dataType == dcFixedChar || dataType == dcWideString ||
                      dataType == dcFixedWideChar;
    if (text && !direct) {
        const bool wide = dataType == dcWideString || dataType == dcFixedWideChar;
        // The buffer's capacity in characters without the terminator: 4001 bytes of ANSI text give
        // 4000, and 4002 bytes of wide text give 2000.
        Integer maxData = wide ? (elementSize - 2) / 2 : elementSize - 1;
        if (!Param->GetTable() && direction == pdInput) {
            maxData = maxString;
            // Text may grow when it is converted to the server's character set, so an input allows
            // three times its length within the server's limit: 10 characters give 30, and a
            // single wide one gives 3, raised to 4. An empty value keeps the limit itself.
            if (Param->Len() > 0) maxData = std::min(maxData, Param->Len() * 3);
            maxData = std::max(maxData, wide ? 4 : 2);
        }
        Check(OCIAttrSet2(bind, OCI_HTYPE_BIND, &maxData, 0, OCI_ATTR_MAXDATA_SIZE, hOCIError));
    }
}

// --- Execute ----------------------------------------------------------------------------------

void TOCICommand::Execute(Integer Iters) {
    // A call HardBreak gave up still holds the statement and the connection's turn: it ends
    // before the new execution, which would otherwise pass for running while nothing runs.
    if (!hExecThread) EndGivenUpCall();
    // A statement that is still running is left alone, and so is its iteration count.
    if (GetCursorState() == csExecuting) return;
    FIterCount = Iters;
    FExecuting = true;
    if (FNonBlocking) {
        if (!FConnection || !FConnection->ThreadSafety()) {
            std::exception_ptr error;
            try {
                RaiseError(u"Session must be Thread Safety");
            } catch (...) {
                error = std::current_exception();
            }
            EndExecute(error);
            // No worker was made, so no completion will clear the flag.
            FExecuting = false;
            std::rethrow_exception(error);
        }
        // Execute returns while the worker is still busy. Results and errors are ready once
        // EndExecute has run as the completion, which is also what clears FExecuting.
        hExecThread = FConnection->RunCallInside(FCallsInside, [this] { DoExecute(); },
                                                 [this](std::exception_ptr error) { EndExecute(error); });
        return;
    }
    std::exception_ptr error;
    try {
        DoExecute();
    } catch (...) {
        error = std::current_exception();
    }
    // The completion handler runs before the exception reaches the caller, so it is told of
    // failures as well as successes.
    EndExecute(error);
    if (error) std::rethrow_exception(error);
}

void TOCICommand::DoExecute() {
    // Noted before Prepare changes the answer: a statement prepared here is also finished here,
    // while one the caller prepared stays in place for its next execute.
    const bool preparedHere = !GetPrepared();
    // Both settings hold for one execution. They are reset on every way out, so a failed array
    // execute does not leave its iteration count to the next one.
    auto reset = Finally([this] {
        FForceUnprepare = false;
        FIterCount = 1;
    });
    if (preparedHere) Prepare();
    try {
        if (FSQLType != SQL_NOBIND) BindParams();
        Exec();
    } catch (...) {
        // Finish comes before the rethrow, so the caller receives the error with the statement
        // already released.
        if ((preparedHere || FForceUnprepare) && GetCursorState() != csInactive) Finish();
        throw;
    }
    if ((preparedHere || FForceUnprepare) && GetCursorState() != csInactive) Finish();
}

void TOCICommand::EndExecute(std::exception_ptr Error) {
    if (FNonBlocking) {
        // A null thread means the execution was already ended. When HardBreak has done so, the
        // late completion of the given-up worker stops here and FAfterExecute is not called twice.
        if (!hExecThread) return;
        hExecThread = nullptr;
    }
    FExecuting = false;
    if (FAfterExecute) FAfterExecute(Error == nullptr);
    // In blocking mode the error stays with Execute, which rethrows it itself.
    if (!FNonBlocking || !Error || !FConnection) return;
    try {
        // Oracle errors go to the connection's handler; other kinds end in the last catch and show
        // only as the false passed to FAfterExecute. An exception thrown inside the EOraError
        // branch is not caught by the catch beside it and leaves the method.
        std::rethrow_exception(Error);
    } catch (EOraError& e) {
        bool fail = true;
        FConnection->HandleError(e, fail);
        // A handler that clears the flag turns the error into a silent abort.
        if (!fail) throw EAbort(u"");
    } catch (...) {
    }
}

void TOCICommand::HardBreak() {
    BreakExec();
    // A local copy, since EndExecute sets the field to null.
    TExecThread* thread = hExecThread;
    if (!thread) return;
    // Gives the break up to three seconds, in steps of 10 ms. A worker that finishes in time
    // reports through its normal completion, and nothing more is done here.
    for (Integer waited = 0; waited < 3000 && !thread->Finished(); waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (thread->Finished()) return;
    FConnection->StopThread(thread, true);
    std::exception_ptr error;
    try {
        throw Exception(u"HardBreak");
    } catch (...) {
        error = std::current_exception();
    }
    EndExecute(error);
    // While the given-up call still runs, its worker holds the statement: it is left to the
    // worker, which ends the execution as any other would (freeing the command waits for it).
    if (GetCursorState() == csExecuting && !FCallsInside->Any()) {
        try {
            Finish();
        } catch (...) {
            // The statement goes with the broken call.
        }
    }
}

// The order after the execute matters: outstanding LONG pieces are exchanged first, then the row
// id is read, then LOB contents are written, and an explicit commit comes last so that it includes
// them.
void TOCICommand::Exec() {
    // Committing within the execute saves a separate call, but it needs OCI 8 and auto commit on
    // both the command and the connection. When temporary LOBs are used the contents went in
    // before the execute, so the loop below has nothing to check.
    bool commitOnSuccess =
        FOCICallStyle == OCI80 && FSQLType != SQL_SELECT && FAutoCommit && FConnection->AutoCommit();
    for (Integer k = 0; k < FParams.Count() && commitOnSuccess && !FTemporaryLobUpdate; ++k) {
        const Word t = GetParam(k)->GetDataType();
        // The LOB contents go after the execute: the commit has to wait for them.
        if (t == dcOraBlob || t == dcOraClob) commitOnSuccess = false;
    }
    ub4 mode = 0;
    if (FOCICallStyle != OCI80) mode = 0;
    else if (FSQLType == SQL_SELECT && Cursor()->ScrollsOnServer()) mode = OCI_STMT_SCROLLABLE_READONLY;
    else if (commitOnSuccess) mode = OCI_COMMIT_ON_SUCCESS;
    // Cleared so that an error from an earlier execution is not raised for this one.
    FCallbackError = nullptr;
    sword status = InternalExecute(mode, 0);
    // The callbacks cannot throw through OCI's C code; the exception they saved continues from
    // here.
    if (FCallbackError) {
        const std::exception_ptr error = FCallbackError;
        FCallbackError = nullptr;
        std::rethrow_exception(error);
    }
    // Under OCI 7 a status other than success may mean that LONG pieces are still to be moved, and
    // the exchange returns the final status.
    if (FOCICallStyle == OCI73 && status != OCI_SUCCESS) status = ExchangeLongPieces7(status);
    if (FStoreRowId) FRowId = GetRowId();
    else FRowId.clear();
    if (status == OCI_SUCCESS) PostProcessParams();
    NoteSessionWork(commitOnSuccess);
    // The commit for statements that could not use OCI_COMMIT_ON_SUCCESS: those run through OCI 7
    // and those whose LOBs were written after the execute.
    if (status == OCI_SUCCESS && FSQLType != SQL_SELECT && FAutoCommit && FConnection->AutoCommit() &&
        !commitOnSuccess)
        FConnection->GetInternalTransaction()->Commit();
}

namespace {

bool IsIdentifierChar(Char C) {
    return (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z') || (C >= u'0' && C <= u'9') || C == u'_' ||
           C == u'$' || C == u'#';
}

// Whether a query locks the rows it reads ("FOR UPDATE"). A comment or literal holding the
// words only makes a lock of the session more careful (see TCRConnection::WorkDone).
bool LocksRows(const String& SQL) {
    const String text = UpperCase(SQL);
    // Looks for FOR as a whole word, then blanks, then UPDATE as a whole word. "for  update of
    // name" matches; "FORUPDATE" and "FOR UPDATES" do not.
    for (std::size_t at = text.find(u"FOR"); at != String::npos; at = text.find(u"FOR", at + 3)) {
        if (at > 0 && IsIdentifierChar(text[at - 1])) continue;
        std::size_t next = at + 3;
        if (next >= text.size() || IsIdentifierChar(text[next])) continue;
        while (next < text.size() && (text[next] == u' ' || text[next] == u'\t' || text[next] == u'\r' ||
                                      text[next] == u'\n'))
            ++next;
        // When the text ends after FOR, next equals its size; compare accepts that and sees an
        // empty rest, which does not match.
        if (text.compare(next, 6, u"UPDATE") == 0 &&
            (next + 6 >= text.size() || !IsIdentifierChar(text[next + 6])))
            return true;
    }
    return false;
}

}  // namespace

void TOCICommand::NoteSessionWork(bool Committed) {
    // A query reads; any other statement that went through may have changed rows or taken
    // locks, and one committed on success ended the transaction.
    if (FSQLType != SQL_SELECT || LocksRows(FSQL)) FConnection->NoteWork();
    // Comes after NoteWork, so that a statement committed in its own execute does not leave the
    // session marked as having open work.
    if (Committed) FConnection->NoteTransactionEnd();
}

// The parameter's LOB (made when it has none) on this connection, with a locator to bind.
TOraLob* TOCICommand::PrepareLobParam(TOraParamDesc* Param) {
    const Word dataType = Param->GetDataType();
    TOraLob* lob = Param->GetAsOraBlob();
    if (!lob) {
        const bool file = dataType == dcOraBFile || dataType == dcOraCFile;
        lob = file ? new TOraFile(FConnection->GetSvcCtx()) : new TOraLob(FConnection->GetSvcCtx());
        Param->SetObject(lob);
        lob->Release();
    }
    // File LOBs match neither branch and keep the type their constructor gave them.
    if (dataType == dcOraBlob) lob->SetLobType(ltBlob);
    else if (dataType == dcOraClob) lob->SetLobType(Param->GetNational() ? ltNClob : ltClob);
    lob->SetConnection(FConnection);
    lob->SetCharLength(Byte(FConnection->CharLength()));
    lob->AllocLob();
    return lob;
}

void TOCICommand::WriteTemporaryLobParams() {
    for (Integer k = 0; k < FParams.Count(); ++k) {
        TOraParamDesc* param = GetParam(k);
        const Word type = param->GetDataType();
        const TParamDirection direction = param->GetParamType();
        // Only a single, non-null BLOB or CLOB that is sent to the server gets a temporary; arrays
        // and pure outputs are passed over.
        if ((type != dcOraBlob && type != dcOraClob) || param->GetLength() > 1 || param->GetNull() ||
            (direction != pdInput && direction != pdInputOutput))
            continue;
        TOraLob* lob = PrepareLobParam(param);
        if (type == dcOraBlob && BlobsCompressedOnServer()) lob->SetCompressed(true);
        // The temporary must exist before the contents are written, and it takes the character
        // type of the parameter so that national text is stored as NCLOB.
        lob->CreateTemporary(type == dcOraBlob ? ltBlob : param->GetNational() ? ltNClob : ltClob);
        lob->WriteLob();
    }
}

bool TOCICommand::BlobsCompressedOnServer() const {
    return FCompressBlob == cbServer || FCompressBlob == cbClientServer;
}

bool TOCICommand::BlobsCompressedInCache() const {
    return FCompressBlob == cbClient || FCompressBlob == cbClientServer;
}

// After the execute: an input LOB's contents go to the locator the statement returned (unless
// they went in a temporary LOB); an output LOB is read from the server.
void TOCICommand::PostProcessLobParam(TOraParamDesc* Param) {
    TOraLob* lob = Param->GetAsOraBlob();
    if (!lob) return;
    const TParamDirection direction = Param->GetParamType();
    if (FCacheLobs || direction == pdInput) lob->SetCached(true);
    const bool isNull = *Param->IndicatorPtr() < 0;
    // An output is read back at once only when it is cached. An input/output LOB is read back only
    // if it went in as a temporary; without one it ends in the error below.
    const bool readBack = (lob->Cached() && (direction == pdOutput || direction == pdResult)) ||
                          (direction == pdInputOutput && FTemporaryLobUpdate);
    const bool blob = Param->GetDataType() == dcOraBlob;
    // The server may have put another locator in place of the one that was bound, so the LOB is
    // told before anything is read through it.
    if (direction == pdInputOutput) lob->LocatorReplaced();
    if (readBack) {
        if (isNull) {
            lob->Clear();
        } else {
            lob->ReadLob();
            if (blob && BlobsCompressedInCache()) lob->SetCompressed(true);
        }
    } else if (direction == pdInputOutput) {
        RaiseError(u"Lob parameter should be Input or Output");
    } else if (!isNull && direction == pdInput && !FTemporaryLobUpdate && FRowsProcessed > 0) {
        // Without a row there is no locator to write to.
        if (blob && BlobsCompressedOnServer()) lob->SetCompressed(true);
        lob->WriteLob();
    }
}

void TOCICommand::PostProcessParams() {
    for (Integer k = 0; k < FParams.Count(); ++k) {
        TOraParamDesc* param = GetParam(k);
        const Word type = param->GetDataType();
        if ((type == dcOraBlob || type == dcOraClob) && param->GetLength() < 2) {
            PostProcessLobParam(param);
            continue;
        }
        // From here on only arrays with an output side matter. The server reports nulls in the
        // separate indicators, and the loop below copies them into the number, timestamp and
        // interval objects.
        if (param->GetParamType() == pdInput || param->GetLength() < 2) continue;
        const Word t = param->GetDataType();
        // The range test depends on the timestamp and interval codes lying next to each other in
        // that order.
        if (!(t == dcInt64 || t == dcBCD || t == dcFMTBCD || t == dcOraNumber || t == dcSQLTimeStamp ||
              (t >= dcOraTimeStamp && t <= dcOraIntervalDS)))
            continue;
        // Elements and their indicators are counted from 1.
        for (Integer i = 1; i <= param->GetLength(); ++i) {
            TSharedObject* object = param->GetItemAsObject(i);
            const sb2 indicator = param->GetIndicator(i);
            if (auto* n = dynamic_cast<TOraNumber*>(object)) n->SetIsNull(indicator < 0);
            else if (auto* ts = dynamic_cast<TOraTimeStamp*>(object)) ts->SetIsNull(indicator < 0);
            else if (auto* iv = dynamic_cast<TOraInterval*>(object)) iv->SetIsNull(indicator < 0);
        }
    }
}

sword TOCICommand::InternalExecute(ub4 Mode, ub4 Rows) {
    CheckActive();
    // Held for the whole server call and taken before the connection's lock, which
    // InternalExecute8 takes inside it.
    std::lock_guard busy(hBusy);
    const TCursorState previous = GetCursorState();
    Cursor()->SetState(csExecuting);
    sword status = OCI_SUCCESS;
    try {
        CheckStyle();
        if (FOCICallStyle == OCI73) {
            // Modes such as commit on success or scrolling belong to OCI 8, so Exec passes 0 for
            // the older style.
            if (Mode != OCI_DEFAULT) RaiseError(u"Need Oracle 8 Call Interface");
            status = InternalExecute7();
        } else {
            status = InternalExecute8(Mode, Rows);
        }
    } catch (...) {
        // A failed statement returns to the state it had, so it can be executed again without a
        // new prepare. One made inactive in the meantime stays inactive.
        if (Cursor()->State() != csInactive) Cursor()->SetState(previous);
        FFetchedRows = 0;
        throw;
    }
    if (Mode == OCI_DESCRIBE_ONLY) {
        // Describing runs nothing, so the statement stays where it was and can still be executed.
        Cursor()->SetState(previous);
    } else {
        // Cursors returned through parameters are marked as executed together with the statement
        // that opened them.
        Cursor()->SetState(csExecuted);
        for (Integer k = 0; k < FParams.Count(); ++k)
            if (GetParam(k)->GetDataType() == dcCursor)
                if (TOraCursor* cursor = GetParam(k)->GetAsCursor()) cursor->SetState(csExecuted);
    }
    // With no fetched rows, prRowsProcessed reports the count this execution set.
    FFetchedRows = 0;
    return status;
}

sword TOCICommand::InternalExecute8(ub4 Mode, ub4 Rows) {
    const pOCIStmt stmt = Cursor()->OCIStmt();
    // The statement's attributes and the error handle describe this execution only until the
    // next thread's call on the connection: they are read within the same turn.
    TOCIBusyGuard busy(FConnection);
    // For a query this is the number of rows to fetch along with the execute, and 0 just opens it.
    // For other statements it is how many times to run over the bound arrays.
    const ub4 iterations = FSQLType == SQL_SELECT ? Rows : ub4(FIterCount);
    const sword status =
        OCIStmtExecute(FConnection->GetSvcCtx(), stmt, hOCIError, iterations, 0, nullptr, nullptr, Mode);
    // The offset is read before Check can raise, so it is in place when an error handler asks for
    // prErrorOffset. It counts in the sent text; GetProp maps it back to the source.
    if (OCIVersion > 8049) {
        ub4 offset = 0;
        if (OCIAttrGet1(stmt, OCI_HTYPE_STMT, &offset, nullptr, OCIVersion <= 8099 ? 128 : OCI_ATTR_PARSE_ERROR_OFFSET,
                        hOCIError) == OCI_SUCCESS)
            FErrorOffset = Word(offset);
    }
    if (Mode != OCI_DESCRIBE_ONLY) {
        ub4 rows = 0;
        if (OCIAttrGet1(stmt, OCI_HTYPE_STMT, &rows, nullptr, OCI_ATTR_ROW_COUNT, hOCIError) == OCI_SUCCESS)
            FRowsProcessed = Integer(rows);
    }
    // Types MapStatementType did not know take the server's function code here, so FSQLType can
    // hold values outside its list.
    if (FSQLType == SQL_UNKNOWN) {
        ub4 code = 0;
        if (OCIAttrGet1(stmt, OCI_HTYPE_STMT, &code, nullptr, OCI_ATTR_SQLFNCODE, hOCIError) == OCI_SUCCESS)
            FSQLType = Word(code);
    }
    // Missing data is an answer and not an error when pieces are still wanted or when a query
    // finds no rows. From another kind of statement OCI_NO_DATA goes on to Check.
    const bool accepted =
        status == OCI_SUCCESS || status == OCI_NEED_DATA || (status == OCI_NO_DATA && FSQLType == SQL_SELECT);
    if (accepted) return status;
    // Code 3123 is handed back as a status instead of being raised. Exec then sees something other
    // than success and leaves out the LOB work and the commit.
    if (GetOCIErrorCode(status, FConnection->UnicodeEnv(), hOCIError) == 3123) return 3123;
    Check(status);
    return status;
}

String TOCICommand::GetRowId() {
    // Without an open statement there is nothing to ask, so the value stored last is returned.
    if (GetCursorState() == csInactive) return FRowId;
    if (FOCICallStyle == OCI73) return RowIdOfCDA();
    TOCIBusyGuard busy(FConnection);
    void* descriptor = nullptr;
    Check(OCIDescriptorAlloc(FConnection->OCIEnv(), &descriptor, OCI_DTYPE_ROWID, 0, nullptr));
    // Frees the descriptor on every way out, including the exceptions Check raises below.
    auto free = Finally([&] { OCIDescriptorFree(descriptor, OCI_DTYPE_ROWID); });
    const sword status = OCIAttrGet1(Cursor()->OCIStmt(), OCI_HTYPE_STMT, descriptor, nullptr, OCI_ATTR_ROWID,
                                     hOCIError);
    if (status == OCI_NO_DATA) return {};
    Check(status);
    Byte buffer[4000] = {};
    // Goes in as the buffer's capacity and comes back as the length of the text, which is capped
    // again before the conversion.
    ub2 length = sizeof buffer;
    Check(OCIRowidToChar(descriptor, buffer, &length, hOCIError));
    return OCITextToStringLen(buffer, std::min<Integer>(length, sizeof buffer - 1), false);
}

// --- LONG pieces ------------------------------------------------------------------------------

namespace {

constexpr sb4 OCI_CONTINUE = -24200;
constexpr ub1 PieceFirst = 1;
constexpr ub1 PieceNext = 2;
constexpr ub1 PieceLast = 3;

}  // namespace

TOraParamDesc* TOCICommand::ParamOfBind(pOCIBind Bind) {
    // The handle is the only clue OCI gives to the parameter. It matches because BindParam stores
    // FHandle before any execute can reach the callbacks.
    for (Integer k = 0; k < FParams.Count(); ++k)
        if (GetParam(k)->FHandle == Bind) return GetParam(k);
    throw Exception(u"Assertion failure");
}

// OCI calls this during the execute, once for each piece. A blob of three pieces goes out as
// first, next, last, and one of a single piece as last at once. The buffer points into the blob's
// own memory, so the blob must not change until the execute has returned.
sb4 TOCICommand::LongInBindCallback(void* Context, pOCIBind Bind, ub4, ub4, void** Buffer, ub4* Length, ub1* Piece,
                                    void** Indicator) {
    auto* self = static_cast<TOCICommand*>(Context);
    try {
        TOraParamDesc* param = self->ParamOfBind(Bind);
        auto* blob = dynamic_cast<TBlob*>(param->GetObject());
        // Starts again at the head of the blob when OCI asks for a first piece or when BindParam
        // has reset the counter.
        if (*Piece == PieceFirst || param->FBlobPiece == 0) {
            param->FBlobPiece = 0;
            param->FCurrentPiece = blob ? blob->FirstPiece() : nullptr;
        }
        *Indicator = param->IndicatorPtr();
        PPieceHeader piece = param->FCurrentPiece;
        if (!piece) {
            // An empty value: one empty last piece.
            *Buffer = nullptr;
            *Length = 0;
            *Piece = PieceLast;
        } else {
            *Buffer = PieceDataPtr(piece);
            *Length = piece->Used;
            *Piece = !piece->Next ? PieceLast : param->FBlobPiece == 0 ? PieceFirst : PieceNext;
            param->FCurrentPiece = piece->Next;
        }
        ++param->FBlobPiece;
    } catch (...) {
        // The first error is kept, and an empty last piece ends the exchange so that OCI stops
        // asking. Exec raises it after the call.
        if (!self->FCallbackError) self->FCallbackError = std::current_exception();
        *Buffer = nullptr;
        *Length = 0;
        *Piece = PieceLast;
    }
    return OCI_CONTINUE;
}

// Each call appends a new piece to the blob and lends OCI its memory to fill. OCI keeps the
// pointers after the call returns, which is why the return code lives in a field and not on the
// stack.
sb4 TOCICommand::LongOutBindCallback(void* Context, pOCIBind Bind, ub4, ub4, void** Buffer, ub4** Length, ub1* Piece,
                                     void** Indicator, ub2** ReturnCode) {
    auto* self = static_cast<TOCICommand*>(Context);
    self->FPieceReturnCode = 0;
    *ReturnCode = &self->FPieceReturnCode;
    try {
        TOraParamDesc* param = self->ParamOfBind(Bind);
        auto* blob = dynamic_cast<TBlob*>(param->GetObject());
        if (!blob) throw Exception(u"Assertion failure");
        if (param->FBlobPiece == 0) blob->Clear();
        PPieceHeader piece = nullptr;
        blob->AllocPiece(piece, blob->PieceSize());
        // Used goes to OCI as the length cell: it starts as the room available and is overwritten
        // with the bytes delivered, so a last piece that is partly filled ends with the right
        // length.
        piece->Used = piece->Size;
        blob->AppendPiece(piece);
        *Buffer = PieceDataPtr(piece);
        *Length = &piece->Used;
        *Indicator = param->IndicatorPtr();
        *Piece = PieceNext;
        ++param->FBlobPiece;
    } catch (...) {
        if (!self->FCallbackError) self->FCallbackError = std::current_exception();
        *Buffer = nullptr;
        *Length = nullptr;
        *Piece = PieceLast;
    }
    return OCI_CONTINUE;
}

// --- Breaking ---------------------------------------------------------------------------------

void TOCICommand::BreakExec() {
    // Does not ask for hBusy: the executing thread holds it until the server call ends, so waiting
    // for it here would outlast the call that is to be broken.
    if (GetCursorState() != csInactive && FConnection) FConnection->BreakExec();
}

// --- Stored procedures ------------------------------------------------------------------------

String TOCICommand::CreateProcCall(const String& Name, bool NeedDescribe, bool) {
    // Builds an anonymous PL/SQL block around the call and makes it the command's SQL. A function
    // F with result R and input A gives "begin", then ":R := F(:A);", then "end;". The lines are
    // joined with CR, which MakeStatementText turns into LF at the prepare.
    String name = Name;
    Integer overload = 0;
    // A number after the last colon picks an overload: "PKG.P:2" calls PKG.P with overload 2. If
    // what follows is not a number, the name stays whole.
    const std::size_t colon = Name.rfind(u':');
    if (colon != String::npos) {
        Integer number = 0;
        if (TryStrToInt(Name.substr(colon + 1), number)) {
            name = Name.substr(0, colon);
            overload = number;
        }
    }
    if (NeedDescribe) InitProcParams(name, overload);
    TOraParamDesc* result = nullptr;
    for (Integer k = 0; k < FParams.Count() && !result; ++k)
        if (GetParam(k)->GetParamType() == pdResult || GetParam(k)->GetIsResult()) result = GetParam(k);
    // Named notation once a parameter left out comes before one that is given.
    bool named = false;
    bool boundAfter = false;
    // Runs from the last parameter to the first. With A and C given and B left out, C sets
    // boundAfter and B then switches to names: (A => :A, C => :C). If only C is missing the call
    // stays positional.
    for (Integer k = FParams.Count() - 1; k >= 0 && !named; --k) {
        TOraParamDesc* p = GetParam(k);
        if (p == result) continue;
        const bool bound = NeedBindParam(p);
        if (bound) boundAfter = true;
        else if (boundAfter) named = true;
    }
    // A boolean does not go to the call as a bind. The block keeps it in a variable v_NAME and
    // converts it from and to the bound value.
    auto reference = [](TOraParamDesc* p) {
        return p->GetDataType() == dcBoolean ? u"v_" + p->GetName() : u":" + p->GetName();
    };
    String declarations, assignments;
    for (Integer k = 0; k < FParams.Count(); ++k) {
        TOraParamDesc* p = GetParam(k);
        // A boolean that is left out of the call needs no variable either, but the result is
        // declared in any case because the call assigns to it.
        if (p->GetDataType() != dcBoolean || (p != result && !NeedBindParam(p))) continue;
        const TParamDirection d = p->GetParamType();
        // An input/output boolean F is declared as v_F with INT_TO_BOOL(:F) as its start value and
        // copied back with BOOL_TO_INT(v_F) after the call. An unknown direction is handled both
        // ways as well.
        declarations += u"  v_" + p->GetName() + u" boolean";
        if (d == pdUnknown || d == pdInput || d == pdInputOutput)
            declarations += u" := sys.DIUTIL.INT_TO_BOOL(:" + p->GetName() + u");\r";
        else
            declarations += u";\r";
        if (d == pdUnknown || d == pdOutput || d == pdInputOutput || d == pdResult)
            assignments += u"  :" + p->GetName() + u" := sys.DIUTIL.BOOL_TO_INT(v_" + p->GetName() + u");\r";
    }
    String text = u"begin\r  ";
    if (result) text += reference(result) + u" := ";
    text += name;
    bool any = false;
    for (Integer k = 0; k < FParams.Count(); ++k) {
        TOraParamDesc* p = GetParam(k);
        if (p == result || !NeedBindParam(p)) continue;
        // The bracket opens with the first argument, so a call without any has no brackets at all.
        text += any ? u", " : u"(";
        if (named) text += p->GetName() + u" => ";
        text += reference(p);
        any = true;
    }
    if (any) text += u")";
    text += u";\r";
    if (!declarations.empty()) text = u"declare\r" + declarations + text;
    text += assignments + u"end;";
    // The result becomes an ordinary output, and the flag keeps it recognisable: the search at the
    // top accepts either mark, so building the call a second time still finds it.
    if (result && !FUseResultParams) {
        result->SetParamType(pdOutput);
        result->SetIsResult(true);
    }
    FUserSQL = text;
    FSQL = text;
    return text;
}

// --- Properties -------------------------------------------------------------------------------

bool TOCICommand::SetProp(Integer Prop, const Variant& Value) {
    // prScrollableCursor goes to the cursor in use, which may be a lent one, whereas
    // prPrefetchRows goes to the command's own cursor. Properties not listed are left to the base
    // class, whose answer is returned.
    switch (Prop) {
        case prFieldsAsString: FFieldsAsString = Value.AsBoolean(); break;
        case prNonBlocking: FNonBlocking = Value.AsBoolean(); break;
        case prCacheLobs: FCacheLobs = Value.AsBoolean(); break;
        case prScrollableCursor: Cursor()->SetScrollable(Value.AsBoolean()); break;
        case prStoreRowId: FStoreRowId = Value.AsBoolean(); break;
        case prRawAsString: FRawAsString = Value.AsBoolean(); break;
        case prNumberAsString: FNumberAsString = Value.AsBoolean(); break;
        case prIntegerPrecision: FIntegerPrecision = Value.AsInteger(); break;
        case prFloatPrecision: FFloatPrecision = Value.AsInteger(); break;
        case prTemporaryLobUpdate: FTemporaryLobUpdate = Value.AsBoolean(); break;
        case prStatementCache: FStatementCache = Value.AsBoolean(); break;
        case prPrefetchRows: FCursor->SetPrefetchRows(Value.AsInteger()); break;
        case prSmallintPrecision: FSmallintPrecision = Value.AsInteger(); break;
        case prLargeintPrecision: FLargeIntPrecision = Value.AsInteger(); break;
        case prBCDPrecision: ParsePrecision(Value.AsString(), FBCDPrecision, FBCDScale); break;
        case prFmtBCDPrecision: ParsePrecision(Value.AsString(), FFmtBCDPrecision, FFmtBCDScale); break;
        case prCheckParamHasDefault: FCheckParamHasDefault = Value.AsBoolean(); break;
        case prUseResultParams: FUseResultParams = Value.AsBoolean(); break;
        case prUseDefaultDataTypes: FUseDefaultDataTypes = Value.AsBoolean(); break;
        default: return TCRCommand::SetProp(Prop, Value);
    }
    return true;
}

bool TOCICommand::GetProp(Integer Prop, Variant& Value) {
    // Some properties that SetProp handles, such as prNonBlocking and the precisions, are not
    // listed here, so reading them is up to the base class.
    switch (Prop) {
        case prSQLType: Value = Integer(FSQLType); break;
        // Once rows have been fetched their number is reported, before that the count from the
        // execute.
        case prRowsProcessed: Value = FFetchedRows > 0 ? Integer(FFetchedRows) : FRowsProcessed; break;
        case prFieldsAsString: Value = FFieldsAsString; break;
        case prErrorOffset: Value = FSentText.SourcePosition(FErrorOffset); break;
        case prCacheLobs: Value = FCacheLobs; break;
        case prStoreRowId: Value = FStoreRowId; break;
        case prRawAsString: Value = FRawAsString; break;
        case prNumberAsString: Value = FNumberAsString; break;
        case prTemporaryLobUpdate: Value = FTemporaryLobUpdate; break;
        case prPrefetchRows: Value = FCursor->PrefetchRows(); break;
        default: return TCRCommand::GetProp(Prop, Value);
    }
    return true;
}
