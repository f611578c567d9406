// TOCICommand over the OCI 7 calls: the cursor opened and parsed on the session's login data
// area, binds by name, execute with LONG values exchanged in pieces, define and fetch, and what
// the cursor data area reports (function code, rows, parse-error offset, row id).
#include "dataaccess/oracle/OraClasses.h"

#include "dataaccess/oracle/OraCallCDA.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <cstring>

namespace {

// Runs statements through the OCI 7 cursor calls. A cursor is opened on the connection's logon
// area, parsed, bound by name, executed and fetched, and its data area is read afterwards for the
// outcome, such as rows processed or the parse-error offset. LONG values take several rounds:
// InternalExecute7 hands back a need-piece status, and ExchangeLongPieces7 answers by setting a
// piece and executing again, inputs before outputs, until the library stops asking. GetPI and
// SetPI serve the OCI 8 style as well.
TOCI7CDA* CDAOf(TOraCursor* Cursor) { return static_cast<TOCI7CDA*>(Cursor->CDA()); }

bool IsLongType(Word DataType) { return DataType == dcBlob || DataType == dcMemo || DataType == dcWideMemo; }

// The piece codes of the piecewise calls.
constexpr ub1 OCI7OnePiece = 0;
constexpr ub1 OCI7FirstPiece = 1;
constexpr ub1 OCI7NextPiece = 2;
constexpr ub1 OCI7LastPiece = 3;

// What an empty piece points at: the library may read or write a byte or two of it.
Byte EmptyPieceBuffer[101];

}  // namespace

// --- Prepare ----------------------------------------------------------------------------------

void TOCICommand::InternalOpen() {
    if (FOCICallStyle != OCI73) RaiseError(u"Need Oracle 7.3 Call Interface");
    std::lock_guard busy(hBusy);
    {
        TOCIBusyGuard busy(FConnection);
        Check(oopen(FCursor->CDA(), FConnection->GetLDA(), nullptr, -1, -1, nullptr, -1));
    }
    FCursor->SetState(csOpen);
}

// Leaves the cursor in csParsed on success. On failure the cursor is closed and marked inactive
// before the error is raised, so another attempt has to open it first.
void TOCICommand::InternalParse() {
    if (FOCICallStyle != OCI73) RaiseError(u"Need Oracle 7.3 Call Interface");
    std::lock_guard busy(hBusy);
    FSentText = MakeStatementText(FSQL, false);
    AnsiString text = StringToAnsi(FSentText.Text);
    TOCI7CDA* cda = CDAOf(FCursor);
    sword status;
    {
        TOCIBusyGuard busy(FConnection);
        // The length counts the terminator; language flag 2 asks for version 7 behaviour.
        status = oparse(cda, reinterpret_cast<OraText*>(text.data()), sb4(text.size() + 1), 0, 2);
    }
    // Copied out before the failure branch closes the cursor whose data area holds it.
    FErrorOffset = cda->ParseErrorOffset;
    if (status != OCI_SUCCESS) {
        oclose(cda);
        FCursor->SetState(csInactive);
        Check(status);
    }
    FSQLType = cda->FunctionType;
    FLastSQLType = FSQLType;
    // Both warning bits must be set. The statement itself succeeded, so the compilation warning is
    // kept as the connection's last error, 24344, and nothing is raised.
    if ((cda->WarningFlags & OCI7WarningAny) && (cda->WarningFlags & OCI7WarningCompilation))
        FConnection->SetLastError(24344);
    FCursor->SetState(csParsed);
}

void TOCICommand::InternalClose() {
    if (Cursor()->OCICallStyle() != OCI73) RaiseError(u"Need Oracle 7.3 Call Interface");
    std::lock_guard busy(hBusy);
    TOCI7CDA* cda = CDAOf(FCursorRef);
    // The state changes before the result of the close is checked: if oclose fails, the exception
    // leaves a cursor already marked inactive.
    Cursor()->SetState(csInactive);
    Check(oclose(cda));
}

// --- Binding ----------------------------------------------------------------------------------

void TOCICommand::BindParam7(TOraParamDesc* Param, Word OraType, Byte* Value, Integer Size, Integer ElementSize,
                             ub2* ActualLength) {
    // A quoted parameter named Id is bound as :"Id", an unquoted one as :Id, to match the
    // placeholder as it is spelled in the statement text.
    const String bindName = Param->QuotedName() ? u":\"" + Param->GetName() + u"\"" : u":" + Param->GetName();
    AnsiString name = StringToAnsi(bindName);
    auto* nameText = reinterpret_cast<OraText*>(name.data());
    const sword nameLength = sword(name.size());
    pCda cda = FCursor->CDA();
    // For a PL/SQL table the parameter's length goes in twice: as the largest element count and,
    // through ActualLengthPtr, as the current one. The library can write a new count back there,
    // which is why this branch returns before the plain value 1 is stored at the end.
    if (Param->GetTable()) {
        *Param->ActualLengthPtr() = ub4(Param->GetLength());
        Check(obindps(cda, 1, nameText, nameLength, Value, Size, OraType, 0, Param->IndicatorPtr(), ActualLength,
                      nullptr, ElementSize, 2, ActualLength ? ElementSize : 0, 0, ub4(Param->GetLength()),
                      Param->ActualLengthPtr(), nullptr, 0, 0));
        return;
    }
    // Each iteration reads the next element: a shorter parameter would be read past its end.
    if (FIterCount > 1 && Param->GetLength() < FIterCount)
        RaiseError(Param->GetName() + u" parameter must be array with length " + IntToStr(FIterCount));
    // Four ways to bind follow, and their order matters. Several iterations need the skip
    // distances of obindps, with indicators 2 bytes apart. A single LONG is bound with opcode 0
    // and no buffer, so its data is asked for in pieces during execution. Otherwise obndra is used
    // where an actual length is exchanged, and obndrv where it is not.
    if (FIterCount > 1) {
        // The elements lie a whole element apart, whatever the bound size was capped to.
        Check(obindps(cda, 1, nameText, nameLength, Value, Size, OraType, 0, Param->IndicatorPtr(), ActualLength,
                      nullptr, ElementSize, 2, ActualLength ? ElementSize : 0, 0, 0, nullptr, nullptr, 0, 0));
    } else if (IsLongType(Param->GetDataType()))
        Check(obindps(cda, 0, nameText, nameLength, nullptr, LongMaxSize, OraType, 0, Param->IndicatorPtr(), nullptr,
                      nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, 0, 0));
    else if (ActualLength)
        Check(obndra(cda, nameText, nameLength, Value, Size, OraType, -1, Param->IndicatorPtr(), ActualLength,
                     nullptr, 0, nullptr, nullptr, -1, -1));
    else
        Check(obndrv(cda, nameText, nameLength, Value, Size, OraType, -1, Param->IndicatorPtr(), nullptr, -1, -1));
    *Param->ActualLengthPtr() = 1;
}

// --- Execute ----------------------------------------------------------------------------------

sword TOCICommand::InternalExecute7() {
    TOCI7CDA* cda = CDAOf(FCursorRef);
    sword status;
    {
        TOCIBusyGuard busy(FConnection);
        status = oexn(cda, FIterCount, 0);
    }
    // The row count is taken over on success alone; a need-piece or would-block status is returned
    // to the caller as unfinished work, and anything else is raised with its parse-error offset.
    if (status == OCI_SUCCESS) {
        FRowsProcessed = Integer(cda->RowsProcessed);
        return status;
    }
    if (status == OCI7NeedInputPiece || status == OCI7NeedOutputPiece || status == OCI7WouldBlock) return status;
    FErrorOffset = cda->ParseErrorOffset;
    Check(status);
    return status;
}

namespace {

// The piece the library asks for next through the piece information of an OCI 7 cursor.
ub1 WantedPiece7(TOCICommand* Command) {
    void* handle = nullptr;
    void* context = nullptr;
    ub1 piece = 0, direction = 0;
    ub4 index = 0, iteration = 0;
    Command->GetPI(handle, piece, direction, index, iteration, context);
    return piece;
}

// One direction of the exchange: the LONG parameters it covers, the status under which the
// library asks for their pieces, the texts of the two mismatches, and the scratch piece
// that answers requests no parameter is left for.
struct TLongPhase7 {
    bool Output;
    sword Wanted;
    const Char* TooMany;
    const Char* NotEnough;
    ub4 ScratchLength;
    ub1 ScratchPiece;
};

// The order is the order of the exchange: inputs are sent before outputs are received. A surplus
// input request is answered with an empty last piece, which ends that value; surplus output is
// read away in portions of up to 100 bytes, which fit the 101-byte scratch buffer.
constexpr TLongPhase7 LongPhases7[] = {
    {false, OCI7NeedInputPiece, u"Too many Input params", u"Not enough Input params", 0, OCI7LastPiece},
    {true, OCI7NeedOutputPiece, u"Too many Output params", u"Not enough Output params", 100, OCI7NextPiece},
};

}  // namespace

// Sends one parameter's blob piece by piece and returns the status of the last execute.
// OCI7NeedInputPiece on return means that the library has moved on to another parameter. A missing
// or empty blob is sent as one last piece of length 0.
sword TOCICommand::SendLongPieces7(TOraParamDesc* Param) {
    auto* blob = dynamic_cast<TBlob*>(Param->GetObject());
    PPieceHeader piece = blob ? blob->FirstPiece() : nullptr;
    WantedPiece7(this);
    if (!piece) {
        ub4 length = 0;
        SetPI(nullptr, 5, Param->IndicatorPtr(), &length, EmptyPieceBuffer, OCI7LastPiece);
        return InternalExecute(0);
    }
    sword status = OCI7NeedInputPiece;
    for (bool first = true; piece; first = false) {
        ub4 length = piece->Used;
        // Three pieces go out as first, next, last. A single piece has no successor and goes out
        // as last straight away.
        const ub1 kind = !piece->Next ? OCI7LastPiece : first ? OCI7FirstPiece : OCI7NextPiece;
        SetPI(nullptr, 5, Param->IndicatorPtr(), &length, PieceDataPtr(piece), kind);
        status = InternalExecute(0);
        piece = piece->Next;
        if (status != OCI7NeedInputPiece) break;
        const ub1 wanted = WantedPiece7(this);
        // A request for a first or only piece starts another value, so the rest of this blob must
        // not be sent into it.
        if (wanted == OCI7FirstPiece || wanted == OCI7OnePiece) break;
    }
    return status;
}

// Fills one parameter's blob from the pieces the library delivers, replacing what the blob held.
// The returned status tells the caller whether the library wants an output piece for a further
// parameter.
sword TOCICommand::ReceiveLongPieces7(TOraParamDesc* Param) {
    auto* blob = dynamic_cast<TBlob*>(Param->GetObject());
    if (!blob) {
        blob = new TBlob(Param->GetDataType() == dcWideMemo);
        // The parameter's reference has to keep the blob alive from here on: the creating
        // reference is released next, while the blob is still filled below.
        Param->SetObject(blob);
        blob->Release();
    }
    blob->Clear();
    sword status = OCI7NeedOutputPiece;
    for (ub1 wanted = WantedPiece7(this);;) {
        PPieceHeader piece = nullptr;
        blob->AllocPiece(piece, blob->PieceSize());
        // Goes in as the room in the piece and comes back as the number of bytes written, so it
        // must stay alive until the execute has returned.
        ub4 length = piece->Size;
        try {
            SetPI(nullptr, 5, Param->IndicatorPtr(), &length, PieceDataPtr(piece), wanted);
            status = InternalExecute(0);
        } catch (...) {
            blob->FreePiece(piece);
            throw;
        }
        piece->Used = std::min<ub4>(length, piece->Size);
        // An empty delivery adds nothing to the blob; its piece is freed here because the blob was
        // never given it.
        if (piece->Used == 0) {
            blob->FreePiece(piece);
        } else {
            blob->CompressPiece(piece);
            blob->AppendPiece(piece);
        }
        if (status != OCI7NeedOutputPiece) break;
        wanted = WantedPiece7(this);
        if (wanted == OCI7FirstPiece || wanted == OCI7OnePiece) break;
    }
    return status;
}

// Takes the status of an execute and returns it untouched unless a piece is wanted. Otherwise it
// walks the LONG parameters in index order, once for input and once for output, carrying the
// status from one parameter to the next.
sword TOCICommand::ExchangeLongPieces7(sword Status) {
    if (Status != OCI7NeedInputPiece && Status != OCI7NeedOutputPiece) return Status;
    // The first mismatch is raised, but only once the library has had every piece it asks
    // for: a half-finished exchange would leave the cursor unusable.
    String mismatch;
    auto note = [&](const Char* text) {
        if (mismatch.empty()) mismatch = text;
    };
    for (const TLongPhase7& phase : LongPhases7) {
        for (Integer k = 0; k < FParams.Count(); ++k) {
            TOraParamDesc* param = GetParam(k);
            if (!IsLongType(param->GetDataType())) continue;
            const TParamDirection d = param->GetParamType();
            if (phase.Output ? !(d == pdOutput || d == pdInputOutput || d == pdResult)
                             : !(d == pdInput || d == pdInputOutput))
                continue;
            // A null or unbound input is not asked for.
            if (!phase.Output && (!NeedBindParam(param) || *param->IndicatorPtr() < 0)) continue;
            // With two non-null input LONGs and a library that asks for one, the second arrives
            // here with another status and "Too many Input params" is noted.
            if (Status != phase.Wanted) {
                note(phase.TooMany);
                break;
            }
            Status = phase.Output ? ReceiveLongPieces7(param) : SendLongPieces7(param);
        }
        if (Status == phase.Wanted) note(phase.NotEnough);
        // Runs after the parameters are used up: each further request is met from the scratch
        // buffer until the status changes.
        while (Status == phase.Wanted) {
            ub4 length = phase.ScratchLength;
            SetPI(nullptr, 5, nullptr, &length, EmptyPieceBuffer, phase.ScratchPiece);
            Status = InternalExecute(0);
        }
    }
    ub4 length = 0;
    SetPI(nullptr, 5, nullptr, &length, EmptyPieceBuffer, OCI7LastPiece);
    if (!mismatch.empty()) RaiseError(mismatch);
    return Status;
}

// --- Pieces -----------------------------------------------------------------------------------

sword TOCICommand::GetPI(void*& Handle, ub1& Piece, ub1& Direction, ub4& Index, ub4& Iteration, void*& Buf) {
    CheckActive();
    CheckStyle();
    TOCIBusyGuard busy(FConnection);
    // The OCI 7 branch reports no handle and direction 0, so only the piece code, the buffer and
    // the two counters carry information there.
    if (FOCICallStyle == OCI73) {
        Handle = nullptr;
        Direction = 0;
        const sword status = ogetpi(Cursor()->CDA(), &Piece, &Buf, &Iteration, &Index);
        Check(status);
        return status;
    }
    ub4 type = 0;
    ub1 inOut = 0;
    const sword status =
        OCIStmtGetPieceInfo(Cursor()->OCIStmt(), hOCIError, &Handle, &type, &inOut, &Iteration, &Index, &Piece);
    Check(status);
    Direction = inOut == 1 ? 1 : inOut == 2 ? 2 : 0;
    Buf = nullptr;
    return status;
}

sword TOCICommand::SetPI(void* Handle, ub4 HType, sb2* Ind, ub4* BufLen, void* Buf, ub1 Piece) {
    CheckActive();
    CheckStyle();
    TOCIBusyGuard busy(FConnection);
    // The OCI 7 call has no place for the handle, its type or the indicator; they take effect in
    // the OCI 8 branch alone.
    const sword status = FOCICallStyle == OCI73 ? osetpi(Cursor()->CDA(), Piece, Buf, BufLen)
                                                : OCIStmtSetPieceInfo(Handle, HType, hOCIError, Buf, BufLen, Piece,
                                                                      Ind, nullptr);
    Check(status);
    return status;
}

// --- Define and fetch -------------------------------------------------------------------------

void TOCICommand::DefineData7(Integer Position, Word OraType, Integer Size, Byte* Value, sb2* Ind, ub2* Len,
                              Integer IndSkip, Integer BufSkip, bool SplitLength) {
    TOCIBusyGuard busy(FConnection);
    pCda cda = Cursor()->CDA();
    // A positive BufSkip means that rows lie in records: values are BufSkip bytes apart and
    // indicators IndSkip bytes apart. Lengths step by BufSkip too when SplitLength is set, else by
    // 0. Without BufSkip a plain define is made.
    if (BufSkip > 0)
        Check(odefinps(cda, 1, Position, Value, Size, OraType, 0, Ind, nullptr, 0, 0, Len, nullptr, BufSkip, IndSkip,
                       SplitLength ? BufSkip : 0, 0));
    else
        Check(odefin(cda, Position, Value, Size, OraType, -1, Ind, nullptr, -1, -1, Len, nullptr));
}

Integer TOCICommand::Fetch7(Integer Rows) {
    TOCI7CDA* cda = CDAOf(FCursorRef);
    // The cursor counts rows over all its fetches, so one fetch is a difference: 100 before and
    // 120 after gives 20, while FFetchedRows keeps the 120.
    const ub4 before = cda->RowsProcessed;
    sword status;
    {
        TOCIBusyGuard busy(FConnection);
        status = ofen(cda, Rows);
    }
    const ub4 now = cda->RowsProcessed;
    const Integer fetched = now > before ? Integer(now - before) : 0;
    FFetchedRows = now;
    // The end of the data may come with the last rows, as when 50 are asked for and 20 arrive. The
    // cursor is cancelled, and those 20 are still returned.
    if (status == OCI7NoMoreRows || (status == OCI_SUCCESS && fetched == 0)) InternalCancel();
    else if (status != OCI_SUCCESS) Check(status);
    return fetched;
}

// --- Row id -----------------------------------------------------------------------------------

String TOCICommand::RowIdOfCDA() {
    const TOCI7RowId& id = CDAOf(FCursorRef)->RowId;
    // A nonzero object number selects the extended row id format; with 0 the restricted form is
    // built, which takes block and row ahead of the file.
    if (id.Head.ObjectNo != 0) return RowIdExtended(id.Head.ObjectNo, id.Head.FileNo, id.BlockNo, id.RowNo);
    return RowIdRestricted(id.BlockNo, id.RowNo, id.Head.FileNo);
}
