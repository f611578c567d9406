// TOCICommand: define and fetch of a query's columns, and the external types of the client
// library for the layer's data types.
#include "dataaccess/oracle/OraClasses.h"

#include "dataaccess/oracle/OraCallCDA.h"
#include "dataaccess/oracle/OraError.h"

#include <optional>

namespace {

// Maps the layer's data types to the external types of the client library, ties column buffers to
// a statement, and runs the fetches that fill them. DefineData and DefineArrayData both end in
// DefineArrayColumns, which works out the buffer size for each type; long values fetched in pieces
// are defined without a buffer. Both call styles share the same entry points, and the OCI80 client
// calls made here run under a TOCIBusyGuard on the connection. Defines and fetches need an active
// command. A fetch moves the cursor state on, and the end of the data leads to InternalCancel,
// which sets csFetched.
[[noreturn]] void NotSupported() { throw Exception(u"Data type is not supported"); }

// The national subtype counts as well, since DescribeText8 may put it in place of the plain one.
bool IsAnsiSub(Word t) { return t == dcAnsiString || t == dcOraNChar; }
bool IsWideSub(Word t) { return t == dcWideString || t == dcOraNWideChar; }

}  // namespace

// --- External types ---------------------------------------------------------------------------

Word TOCICommand::GetOraType8(Word DataType, Word SubDataType, Word ClientVersion, Word ServerVersion) {
    // Tested only in the cases that need it, so an older client still gets an answer for all other
    // types.
    const bool dateTimeKinds = ClientVersion >= 9000;
    switch (DataType) {
        case dcInt16:
        case dcInt32:
        case dcBoolean: return 3;
        case dcFloat:
            // Both sides must be at 10000 or above; otherwise the value travels as an ordinary
            // float under type 4.
            if ((SubDataType == dcOraBinaryFloat || SubDataType == dcOraBinaryDouble) && ClientVersion >= 10000 &&
                ServerVersion >= 10000)
                return 22;
            return 4;
        case dcDateTime: return 12;
        // Large integers and decimals share one external type, for which DefineArrayColumns uses a
        // fixed cell of 22 bytes.
        case dcInt64:
        case dcBCD:
        case dcFMTBCD:
        case dcOraNumber: return 6;
        case dcBlob: return 24;
        case dcMemo:
        // A memo that stands for a string column carries a text subtype and is read as a string,
        // not as a long value.
        case dcWideMemo: return IsAnsiSub(SubDataType) || IsWideSub(SubDataType) ? 5 : 8;
        case dcAnsiString:
        case dcAnsiStringRef:
        case dcWideString:
        case dcWideStringRef: return 5;
        case dcReference: return 110;
        case dcVarBytes:
        case dcVarBytesRef:
        case dcBytes: return 23;
        case dcSQLTimeStamp:
        case dcOraTimeStamp:
            if (!dateTimeKinds) NotSupported();
            return 187;
        case dcOraTimeStampTZ:
            if (!dateTimeKinds) NotSupported();
            return 188;
        case dcOraTimeStampLTZ:
            if (!dateTimeKinds) NotSupported();
            // With the switch off, a local time stamp is requested under the same type as a plain
            // one.
            return UseTimeStampLTZ ? 232 : 187;
        case dcOraIntervalYM:
            if (!dateTimeKinds) NotSupported();
            return 189;
        case dcOraIntervalDS:
            if (!dateTimeKinds) NotSupported();
            return 190;
        case dcCursor: return 116;
        case dcOraRowId: return 104;
        case dcOraBlob: return 113;
        case dcOraClob:
        case dcOraWideClob: return 112;
        case dcOraBFile: return 114;
        case dcOraCFile: return 115;
        case dcOraLabel: return 106;
        case dcFixedChar:
        case dcFixedWideChar: return 97;
        case dcOraUndefined: return 1;
        case dcOraXML:
            // This kind asks for a later client than the date-time kinds do.
            if (ClientVersion < 9200) NotSupported();
            return 108;
        case dcObject:
        case dcArray:
        case dcTable: return 108;
        default: NotSupported();
    }
}

// A shorter table than GetOraType8: wide text, dcInt16, dcInt64 and the time stamps have no entry
// and throw, in step with DescribeField7, which never describes a column as one of them.
Word TOCICommand::GetOraType7(Word DataType, Word SubDataType) {
    switch (DataType) {
        case dcInt32:
        case dcBoolean: return 3;
        case dcFloat: return 4;
        case dcDateTime: return 12;
        case dcBlob: return 24;
        case dcMemo: return IsAnsiSub(SubDataType) ? 5 : 8;
        case dcAnsiString:
        case dcAnsiStringRef: return 5;
        case dcVarBytes:
        case dcVarBytesRef:
        case dcBytes: return 23;
        // Cursors, like row ids below, have a different number in this style than in the other.
        case dcCursor: return 102;
        case dcOraRowId: return 11;
        case dcOraLabel: return 106;
        case dcFixedChar: return 97;
        default: NotSupported();
    }
}

Word TOCICommand::GetOraType(Word DataType, Word SubDataType) {
    if (FOCICallStyle == OCI73) return GetOraType7(DataType, SubDataType);
    // Only the binary float kinds depend on the server, whose version may take a statement.
    const bool binary = DataType == dcFloat && (SubDataType == dcOraBinaryFloat || SubDataType == dcOraBinaryDouble);
    // 0 stands for an unknown server; GetOraType8 then falls back to the ordinary float type
    // instead of failing.
    const Word server =
        binary && FConnection && FConnection->GetConnected() ? FConnection->GetOracleVersion() : 0;
    return GetOraType8(DataType, SubDataType, OCIVersion, server);
}

// --- Define -----------------------------------------------------------------------------------

void TOCICommand::DefineData(Integer Position, Word DataType, Word SubDataType, Integer Length, void* Buf, sb2* Ind,
                             ub2* Len) {
    // Strides of 0 mean a single cell, so no array layout is set up for the define.
    DefineArrayData(Position, DataType, SubDataType, Length, Buf, Ind, Len, 0, 0);
}

void TOCICommand::DefineArrayData(Integer Position, Word DataType, Word SubDataType, Integer Length, void* Buf,
                                  sb2* Ind, ub2* Len, Integer IndSkip, Integer BufSkip) {
    // The one-element span points at this local, which lives until the call returns.
    const TArrayDefine column{Position, DataType, SubDataType, Length, Buf, Ind, Len, IndSkip, BufSkip};
    DefineArrayColumns({&column, 1});
}

void TOCICommand::DefineArrayColumns(std::span<const TArrayDefine> Columns) {
    // An empty list returns before the checks, so it is accepted even on a command that is not
    // active.
    if (Columns.empty()) return;
    CheckActive();
    CheckStyle();
    // Taken at the first column the client is called for, and kept to the last.
    std::optional<TOCIBusyGuard> busy;
    pOCIStmt stmt = nullptr;
    for (const TArrayDefine& column : Columns) {
        const Word DataType = column.DataType;
        const Word SubDataType = column.SubDataType;
        const Integer Length = column.Length;
        // Raised in the middle of the loop, so the columns before this one are already defined by
        // then.
        if (Length < 0) RaiseError(u"Invalid field length");
        const Word oraType = GetOraType(DataType, SubDataType);
        // Bytes the client may write per value. The text tests look at the subtype too, so a memo
        // holding a string is sized as text: 10 characters give 11 bytes as ANSI and 22 as wide
        // text.
        Integer size;
        Byte* value = static_cast<Byte*>(column.Buf);
        ub2* lengthCell = column.Len;
        if (DataType == dcAnsiStringRef || IsAnsiSub(SubDataType) || DataType == dcAnsiString ||
            DataType == dcFixedChar)
            size = Length + 1;
        else if (DataType == dcWideStringRef || IsWideSub(SubDataType) || DataType == dcWideString ||
                 DataType == dcFixedWideChar)
            size = Length * 2 + 2;
        else if (DataType == dcInt64 || DataType == dcBCD || DataType == dcFMTBCD || DataType == dcOraNumber)
            size = 22;
        else if (DataType == dcInt16)
            size = 2;
        else if (DataType == dcInt32 || DataType == dcBoolean)
            size = 4;
        else if (DataType == dcFloat)
            size = 8;
        else if (DataType == dcDateTime)
            size = 7;
        else if (DataType == dcCursor || DataType == dcSQLTimeStamp ||
                 (DataType >= dcOraBlob && DataType <= dcOraCFile) ||
                 (DataType >= dcOraTimeStamp && DataType <= dcOraIntervalDS) || DataType == dcOraWideClob)
            // The client writes through the handle or descriptor the cell holds.
            size = Integer(sizeof(void*));
        else if (DataType == dcVarBytes || DataType == dcVarBytesRef) {
            // The length word leads the buffer, the data follows it.
            lengthCell = reinterpret_cast<ub2*>(value);
            // Steps over the length word, which is why the describe adds two bytes to the slot
            // while the size here is the bare length.
            value += 2;
            size = Length;
        } else
            size = Length;
        // This style leaves the loop body here and so never takes the guard; the last argument
        // tells the helper that the length word sits in the value's own buffer.
        if (FOCICallStyle == OCI73) {
            DefineData7(column.Position, oraType, size, value, column.Ind, lengthCell, column.IndSkip,
                        column.BufSkip, DataType == dcVarBytes || DataType == dcVarBytesRef);
            continue;
        }
        // The statement handle is looked up once, together with the guard, and serves all the
        // remaining columns.
        if (!busy) {
            busy.emplace(FConnection);
            stmt = Cursor()->OCIStmt();
        }
        // Starts as null so that the client supplies a define handle for the position; the calls
        // below use it.
        pOCIDefine define = nullptr;
        Check(OCIDefineByPos(stmt, &define, hOCIError, ub4(column.Position), value, size, oraType, column.Ind,
                             lengthCell, nullptr, 0));
        // An NCLOB's locator keeps the national form, so its text is read in that set.
        SetCharsetAttrs(define, OCI_HTYPE_DEFINE, DataType, SubDataType,
                        SubDataType == dcOraNChar || SubDataType == dcOraNWideChar || SubDataType == dcOraNClob);
        // The client then steps through the rows by these strides: with 120 bytes per row, the
        // third value lies 240 bytes after the first. For byte fields the length word is part of
        // the row, so it moves by BufSkip as well.
        if (column.BufSkip > 0)
            Check(OCIDefineArrayOfStruct(define, hOCIError, ub4(column.BufSkip), ub4(column.IndSkip),
                                         DataType == dcVarBytes || DataType == dcVarBytesRef ? ub4(column.BufSkip) : 0,
                                         0));
    }
}

// Works on the OCI80 statement handle; DescribeField8 calls it for every column to find the end of
// the list.
Integer TOCICommand::ColumnCount() {
    CheckActive();
    TOCIBusyGuard busy(FConnection);
    ub4 count = 0;
    Check(OCIAttrGet1(Cursor()->OCIStmt(), OCI_HTYPE_STMT, &count, nullptr, 18, hOCIError));
    return Integer(count);
}

// --- Fetch ------------------------------------------------------------------------------------

Integer TOCICommand::InternalFetch(Integer Rows, ub2 Orientation, sb4 Offset) {
    CheckActive();
    CheckStyle();
    // Remembered because the fetch changes the state, and a fetch-all must remain one afterwards.
    const TCursorState before = GetCursorState();
    const Integer fetched = FOCICallStyle == OCI73 ? Fetch7(Rows) : Fetch8(Rows, Orientation, Offset);
    // The state is only raised from below csFetching, so one that the fetch has already carried
    // further, such as after the end of the data, is kept.
    if (GetCursorState() < csFetching)
        SetCursorState(before == csFetchingAll || before == csExecuteFetchAll ? csFetchingAll : csFetching);
    return fetched;
}

Integer TOCICommand::Fetch8(Integer Rows, ub2 Orientation, sb4 Offset) {
    const TCursorState before = GetCursorState();
    sword status;
    bool executeAndFetch = false;
    // One call executes and brings the first block, with Rows as its size.
    if (before < csExecuting && !IsDirectMode()) {
        executeAndFetch = true;
        status = InternalExecute(0, ub4(Rows));
    } else if (before < csExecuting) {
        // The direct client's execute does not fetch: execute, then fetch the block.
        status = InternalExecute(0, 0);
    } else {
        status = OCI_SUCCESS;
    }
    // Holds an error until the guard is gone, so that the cancel runs before the caller sees it.
    std::exception_ptr failure;
    Integer fetched = 0;
    {
        // The row count and the error handle belong to this fetch only within its turn on the
        // connection; the cursor state is written after it (the command's lock comes first).
        TOCIBusyGuard busy(FConnection);
        const pOCIStmt stmt = Cursor()->OCIStmt();
        // Scrolling needs a statement that had been executed before this call; the first block
        // after an execute is read forwards.
        if (before >= csExecuting && Orientation != OCI_FETCH_NEXT)
            status = OCIStmtFetch2(stmt, hOCIError, ub4(Rows), Orientation, Offset, 0);
        else if (!executeAndFetch && status == OCI_SUCCESS)
            status = OCIStmtFetch(stmt, hOCIError, ub4(Rows), OCI_FETCH_NEXT, 0);
        ub4 count = 0;
        OCIAttrGet1(stmt, OCI_HTYPE_STMT, &count, nullptr, OCI_ATTR_ROW_COUNT, hOCIError);
        // The client's count runs over the whole statement, so the difference is this block: 125
        // after 100 gives 25.
        fetched = Integer(count) - Integer(FFetchedRows);
        FFetchedRows = count;
        // The end of the data is no error and is dealt with below. Check runs here because the
        // error handle may serve another command once the guard is released.
        if (status != OCI_SUCCESS && status != OCI_NO_DATA) {
            try {
                Check(status);
            } catch (...) {
                failure = std::current_exception();
            }
        }
    }
    // Success without an end-of-data status means that the block came back full.
    if (executeAndFetch && status == OCI_SUCCESS) fetched = Rows;
    if (status == OCI_NO_DATA) {
        // A cursor that scrolls on the server stays open at the end, since earlier rows can still
        // be asked for.
        if (!Cursor()->ScrollsOnServer()) InternalCancel();
    } else if (status != OCI_SUCCESS) {
        // A lost session's error handler has closed the statement already: its state stays.
        if (GetCursorState() >= csExecuted) InternalCancel();
        if (failure) std::rethrow_exception(failure);
    }
    // After scrolling, the difference need not be positive; the caller then gets 0, not a negative
    // count.
    return std::max(fetched, 0);
}

// Defines a column without a buffer: the value arrives in pieces, and InternalFetchPiece reports
// when one is due.
void TOCICommand::DefinePieceData(Integer Position, Word DataType, Word SubDataType, sb2* Ind) {
    CheckActive();
    CheckStyle();
    // Settled before the turn on the connection starts, as it may ask the server for its version.
    const Word oraType = GetOraType(DataType, SubDataType);
    TOCIBusyGuard busy(FConnection);
    if (FOCICallStyle == OCI73) {
        Check(odefinps(Cursor()->CDA(), 0, Position, nullptr, LongMaxSize, oraType, 0, Ind, nullptr, 0, 0, nullptr,
                       nullptr, 0, 0, 0, 0));
        return;
    }
    pOCIDefine define = nullptr;
    Check(OCIDefineByPos(Cursor()->OCIStmt(), &define, hOCIError, ub4(Position), nullptr, LongMaxSize, oraType, Ind,
                         nullptr, nullptr, OCI_DYNAMIC_FETCH));
}

// The client calls Proc, with Owner as its context, for the memory of each piece. Only the OCI80
// style has this, and the define handle is returned for further settings.
pOCIDefine TOCICommand::DefineDynamic(Integer Position, Word DataType, Word SubDataType, void* Owner, Integer CharsetId,
                                      void* Proc) {
    CheckActive();
    CheckStyle();
    if (FOCICallStyle != OCI80) RaiseError(u"Need Oracle 8 Call Interface");
    const Word oraType = GetOraType(DataType, SubDataType);
    TOCIBusyGuard busy(FConnection);
    pOCIDefine define = nullptr;
    Check(OCIDefineByPos(Cursor()->OCIStmt(), &define, hOCIError, ub4(Position), nullptr, LongMaxSize, oraType,
                         nullptr, nullptr, nullptr, OCI_DYNAMIC_FETCH));
    Check(OCIDefineDynamic(define, hOCIError, Owner, Proc));
    // An id of 0 or less leaves the character set as the client has it.
    if (CharsetId > 0) {
        Integer id = CharsetId;
        Check(OCIAttrSet2(define, OCI_HTYPE_DEFINE, &id, 0, OCI_ATTR_CHARSET_ID, hOCIError));
    }
    return define;
}

// Fetches a single row and returns the raw status, which tells the caller whether a piece is due,
// the row is complete or the data has ended.
sword TOCICommand::InternalFetchPiece(ub2 Orientation, sb4 Offset) {
    CheckActive();
    CheckStyle();
    sword status;
    bool end = false;
    {
        TOCIBusyGuard busy(FConnection);
        if (FOCICallStyle == OCI73)
            status = ofen(Cursor()->CDA(), 1);
        else if (Orientation == OCI_FETCH_NEXT)
            status = OCIStmtFetch(Cursor()->OCIStmt(), hOCIError, 1, OCI_FETCH_NEXT, 0);
        else
            status = OCIStmtFetch2(Cursor()->OCIStmt(), hOCIError, 1, Orientation, Offset, 0);
        if (FOCICallStyle == OCI80) {
            // The running row count: a scrollable cursor's highest row reached.
            ub4 count = 0;
            // A failed read of the count is passed over, and FFetchedRows keeps its last value.
            if (OCIAttrGet1(Cursor()->OCIStmt(), OCI_HTYPE_STMT, &count, nullptr, OCI_ATTR_ROW_COUNT,
                            hOCIError) == OCI_SUCCESS)
                FFetchedRows = count;
        }
        end = FOCICallStyle == OCI73 ? status == OCI7NoMoreRows : status == OCI_NO_DATA;
        // A piece that is due counts as a normal result, so it must not reach Check as an error.
        const bool piece = FOCICallStyle == OCI73 ? status == OCI7NeedOutputPiece : status == OCI_NEED_DATA;
        if (!end && status != OCI_SUCCESS && !piece) Check(status);
    }
    // The OCI73 style cancels at every end of data; the other keeps a cursor open that scrolls on
    // the server.
    if (end && (FOCICallStyle == OCI73 || !Cursor()->ScrollsOnServer())) InternalCancel();
    if (GetCursorState() < csFetching) SetCursorState(csFetching);
    return status;
}

// Only the OCI73 style calls the client here, and only for a cursor that is not inactive; in the
// other style just the state changes.
void TOCICommand::InternalCancel() {
    if (Cursor()->OCICallStyle() == OCI73 && Cursor()->State() != csInactive) {
        TOCIBusyGuard busy(FConnection);
        Check(ocan(Cursor()->CDA()));
    }
    // Written last, so an error raised by the cancel above leaves the state as it was.
    SetCursorState(csFetched);
}
