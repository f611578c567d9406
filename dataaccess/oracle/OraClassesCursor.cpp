// TOraCursor: the statement a command, a REF CURSOR parameter or field owns; and the text
// forms of row ids.
#include "dataaccess/oracle/OraClasses.h"

#include "dataaccess/oracle/OraError.h"
#include "platform/rtl/Strings.h"

#include <cstring>

namespace {

constexpr Integer CDASize = 64;
constexpr char Base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Count characters of 6 bits each, most significant first, from the low Bits bits of Value.
String Base64Digits(UInt64 Value, Integer Count) {
    // 'A' stands for zero. Digits are filled from the right: 65 in three characters is "ABB".
    String result(static_cast<std::size_t>(Count), u'A');
    for (Integer k = Count - 1; k >= 0; --k) {
        result[static_cast<std::size_t>(k)] = Char(Base64Alphabet[Value & 0x3F]);
        Value >>= 6;
    }
    return result;
}

// n may be at most 4, or the leading bytes are shifted out of the result.
Cardinal BigEndian(const Byte* p, Integer n) {
    Cardinal v = 0;
    for (Integer k = 0; k < n; ++k) v = (v << 8) | p[k];
    return v;
}

}  // namespace

// Gives 18 characters. Six hold 36 bits and three hold 18, enough for a Cardinal and a Word, so
// nothing is cut off.
String RowIdExtended(Cardinal ObjectNo, Word FileNo, Cardinal BlockNo, Word RowNo) {
    return Base64Digits(ObjectNo, 6) + Base64Digits(FileNo, 3) + Base64Digits(BlockNo, 6) + Base64Digits(RowNo, 3);
}

String RowIdRestricted(Cardinal BlockNo, Word RowNo, Word FileNo) {
    return IntToHex(Integer(BlockNo), 8) + u"." + IntToHex(Integer(RowNo), 4) + u"." + IntToHex(Integer(FileNo), 4);
}

// Encodes the bytes as one bit stream after a "*", without "=" padding. Bits already written stay
// in the buffer, but the mask hides them.
String RowIdUniversal(const Byte* Bytes, Integer Length) {
    String result = u"*";
    UInt64 bits = 0;
    Integer held = 0;
    for (Integer k = 0; k < Length; ++k) {
        bits = (bits << 8) | Bytes[k];
        held += 8;
        while (held >= 6) {
            held -= 6;
            result += Char(Base64Alphabet[(bits >> held) & 0x3F]);
        }
    }
    if (held > 0) result += Char(Base64Alphabet[(bits << (6 - held)) & 0x3F]);
    return result;
}

// Moves a value whose low byte is zero down by one byte, once: 0x1200 becomes 0x12, while 0x1234
// and 0 are unchanged.
Cardinal NormalizeRowIdPart(Cardinal Value) { return Value != 0 && (Value & 0xFF) == 0 ? Value >> 8 : Value; }

String RowIdBytesToString(const Byte* Bytes, Integer Length) {
    if (!Bytes || Length < 1) throw Exception(u"Invalid row id");
    // The universal form has variable length, so it is handled before the check for the 13 bytes
    // of the fixed layout.
    if (Bytes[0] == 2) return RowIdUniversal(Bytes + 1, Length - 1);
    if (Length < 13) throw Exception(u"Invalid row id");
    const Cardinal object = BigEndian(Bytes + 1, 4);
    const Word file = Word(BigEndian(Bytes + 5, 2));
    const Cardinal block = BigEndian(Bytes + 7, 4);
    const Word row = Word(BigEndian(Bytes + 11, 2));
    // Without an object number only the restricted form can be written. The two functions take
    // file, block and row in different orders.
    return object != 0 ? RowIdExtended(object, file, block, row) : RowIdRestricted(block, row, file);
}

// --- TOraCursor -------------------------------------------------------------------------------

TOraCursor::TOraCursor() : phOCIStmt(new pOCIStmt(nullptr)), FOCICallStyle(::OCICallStyle) {}

TOraCursor::~TOraCursor() {
    try {
        FreeCursor();
    } catch (...) {
        // A destructor cannot report; the handle is forgotten either way.
    }
    delete phOCIStmt;
}

// Call this before the statement is allocated, otherwise AllocCursor falls back to the global
// handles. FreeCursor clears the environment and error handles, so a cursor that is used again
// needs them anew.
void TOraCursor::TakeConnection(TOCIConnection* Connection) {
    hOCIEnv = Connection->OCIEnv();
    hOCIError = Connection->OCIError();
    FUnicodeEnv = Connection->UnicodeEnv();
    // Kept whatever the connection's thread safety is now: it may be switched on before the
    // statement is freed, and the free must then take its turn with the other threads' calls.
    FBusy = Connection->hBusy;
}

void TOraCursor::Check(sword Status) {
    if (Status != OCI_SUCCESS) CheckOCIStatusEx(Status, FUnicodeEnv, hOCIError);
}

// Calling it again while a CDA or statement handle is held keeps that one. A call style still None
// from construction is taken from the global setting now.
void TOraCursor::AllocCursor(bool StatementCache) {
    if (FOCICallStyle == None) FOCICallStyle = ::OCICallStyle;
    switch (FOCICallStyle) {
        case OCI73:
            if (!FCDA) {
                FCDA = std::make_unique<Byte[]>(CDASize);
                std::memset(FCDA.get(), 0, CDASize);
            }
            break;
        case OCI80: {
            if (*phOCIStmt) return;
            if (!hOCIError) hOCIError = GlobalOCIError;
            if (!hOCIEnv) {
                hOCIEnv = GlobalOCIEnv;
                // The Unicode flag describes the environment, so it changes together with it.
                FUnicodeEnv = OCIUnicode;
            }
            FStatementCache = StatementCache;
            // A cached statement gets no handle here: the slot stays null until one is stored in
            // it, and FreeCursor later releases it instead of freeing it.
            if (StatementCache) return;
            void* handle = nullptr;
            Check(OCIHandleAlloc(hOCIEnv, &handle, OCI_HTYPE_STMT, 0, nullptr));
            StoreOCIStmt(handle);
            break;
        }
        default: throw Exception(SOCINotInitialized);
    }
}

// Puts the handle in the slot without freeing an earlier one, then applies the remembered prefetch
// setting. Null just empties the slot.
void TOraCursor::StoreOCIStmt(pOCIStmt Value) {
    *phOCIStmt = Value;
    if (!Value) return;
    WritePrefetchRows(FPrefetchRows != 0 && OCIVersion >= 9000 ? FPrefetchRows : 0);
}

// Frees whatever the cursor holds and does nothing when it is empty. The call style must still be
// the one the resource was allocated under.
void TOraCursor::FreeCursor() {
    if (FCDA) {
        if (FOCICallStyle != OCI73) throw Exception(u"Need Oracle 7.3 Call Interface");
        FCDA.reset();
    }
    if (*phOCIStmt) {
        if (FOCICallStyle != OCI80) throw Exception(u"Need Oracle 8 Call Interface");
        pOCIStmt handle = *phOCIStmt;
        *phOCIStmt = nullptr;
        // The fields are copied and cleared before the call that may throw, so a failed free
        // leaves an empty cursor and the handle is not freed twice.
        const pOCIError error = hOCIError;
        const bool cached = FStatementCache;
        const bool hasEnv = hOCIEnv != nullptr;
        hOCIError = nullptr;
        hOCIEnv = nullptr;
        FStatementCache = false;
        // Freeing a statement leaves its cursor to the connection to close: it takes its turn
        // with the calls of other threads on the connection.
        TOCIBusyGuard busy(this);
        // A statement from the cache goes back to it through OCIStmtRelease; OCIHandleFree is for
        // handles that were allocated directly.
        if (cached)
            CheckOCIStatusEx(OCIStmtRelease(handle, error, nullptr, 0, 0), FUnicodeEnv, error);
        else if (hasEnv || IsDirectMode())
            CheckOCIStatusEx(OCIHandleFree(handle, OCI_HTYPE_STMT), FUnicodeEnv, error);
    }
}

// Allocates on first use. The cursor keeps ownership, so the pointer is valid only until
// FreeCursor.
pCda TOraCursor::CDA() {
    if (FOCICallStyle != OCI73) throw Exception(u"Need Oracle 7.3 Call Interface");
    if (!FCDA) AllocCursor();
    return FCDA.get();
}

pOCIStmt TOraCursor::OCIStmt() {
    if (FOCICallStyle != OCI80) throw Exception(u"Need Oracle 8 Call Interface");
    if (!*phOCIStmt) AllocCursor();
    return *phOCIStmt;
}

// Hands out the address of the slot so that a call can write the handle itself. With statement
// caching the slot may therefore still be null.
pOCIStmt* TOraCursor::OCIStmtPtr() {
    if (FOCICallStyle != OCI80) throw Exception(u"Need Oracle 8 Call Interface");
    if (!*phOCIStmt && !FStatementCache) AllocCursor();
    return phOCIStmt;
}

void TOraCursor::SetOCICallStyle(TOCICallStyle Value) {
    if (Value == FOCICallStyle) return;
    // Must come before the style changes, because FreeCursor refuses a resource that does not
    // match the current style.
    FreeCursor();
    FOCICallStyle = Value;
}

// Without a handle the value is only remembered; StoreOCIStmt uses it once one arrives.
void TOraCursor::SetPrefetchRows(Integer Value) {
    if (Value == FPrefetchRows) return;
    FPrefetchRows = Value;
    if (*phOCIStmt) WritePrefetchRows(Value);
}

void TOraCursor::WritePrefetchRows(Integer Value) {
    // The integer division leaves out versions 8160 to 8169.
    if (FOCICallStyle != OCI80 || !*phOCIStmt || OCIVersion / 10 == 816) return;
    Integer rows = Value;
    Check(OCIAttrSet2(*phOCIStmt, OCI_HTYPE_STMT, &rows, 0, OCI_ATTR_PREFETCH_ROWS, hOCIError));
    // Zero rows alone would leave prefetching governed by the memory attribute, so both are set to
    // zero to turn it off.
    if (Value == 0) {
        Integer memory = 0;
        Check(OCIAttrSet2(*phOCIStmt, OCI_HTYPE_STMT, &memory, 0, OCI_ATTR_PREFETCH_MEMORY, hOCIError));
    }
}
