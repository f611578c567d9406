/*
 * Edits LOB data held as whole strings and packs LOB values into two byte layouts, cells for
 * SQLite and locators for clients. The editing functions return a new string and leave their input
 * alone; for text they first turn character positions into byte offsets with Utf8Offset. Both
 * layouts embed the same 26-byte place, written by PutPlace and read by GetPlace, so these two
 * must change together. Reading a cell or a locator checks its size before the place is touched.
 */
#include "testserver/OraLob.h"

#include "testserver/OraError.h"

#include <string_view>

namespace {

constexpr Byte kLocatorMarker = 0x51;
constexpr Byte kLocatorTemporary = 0x01;
// Kind, object, row, column, temporary and session: 27 bytes, after which the data starts.
constexpr size_t kCellHeader = 1 + 4 + 8 + 2 + 8 + 4;

// These codes are stored in cells and locators, and KindOfCode must undo them. Every type other
// than Blob and Clob gets 3.
Byte KindCode(OraType kind) { return kind == OraType::Blob ? 1 : kind == OraType::Clob ? 2 : 3; }

bool KindOfCode(Byte code, OraType& kind) {
    switch (code) {
        case 1: kind = OraType::Blob; return true;
        case 2: kind = OraType::Clob; return true;
        case 3: kind = OraType::NClob; return true;
        default: return false;
    }
}

bool IsText(OraType kind) { return kind != OraType::Blob; }

// Byte offset of the character at 0-based index of UTF-8 text (the size when past the end).
size_t Utf8Offset(std::string_view text, Int64 index) {
    // Each round steps over one lead byte and the continuation bytes (10xxxxxx) after it. In
    // "aéb", index 2 passes one byte and then two, giving offset 3. An index of 0 or less gives 0.
    size_t at = 0;
    for (Int64 k = 0; k < index && at < text.size(); ++k) {
        ++at;
        while (at < text.size() && (Byte(text[at]) & 0xC0) == 0x80) ++at;
    }
    return at;
}

// Highest byte first: 258 in 2 bytes is 1, 2. Bits above the given width are dropped, and out must
// already be long enough.
void PutBig(std::vector<Byte>& out, size_t at, UInt64 value, int bytes) {
    for (int k = 0; k < bytes; ++k) out[at + size_t(k)] = Byte(value >> (8 * (bytes - 1 - k)));
}


// The place a locator and a cell both record: object, row, column, temporary, session.
void PutPlace(std::vector<Byte>& out, size_t at, const OraLobRef& where) {
    PutBig(out, at, where.objectId, 4);
    PutBig(out, at + 4, UInt64(where.rowid), 8);
    PutBig(out, at + 12, UInt64(where.column), 2);
    PutBig(out, at + 14, UInt64(where.temporary), 8);
    PutBig(out, at + 22, UInt64(where.session), 4);
}

// Checks no length: the caller must have made sure that 26 bytes follow in.
OraLobRef GetPlace(const Byte* in) {
    OraLobRef where;
    where.objectId = Cardinal(ReadBigEndian(in, 4));
    where.rowid = Int64(ReadBigEndian(in + 4, 8));
    where.column = int(ReadBigEndian(in + 12, 2));
    where.temporary = Int64(ReadBigEndian(in + 14, 8));
    where.session = int(ReadBigEndian(in + 22, 4));
    return where;
}

}  // namespace

Int64 LobLength(OraType kind, const std::string& data) {
    if (!IsText(kind)) return Int64(data.size());
    Int64 n = 0;
    // Counts the bytes that begin a character, skipping continuation bytes.
    for (char c : data) n += (Byte(c) & 0xC0) != 0x80;
    return n;
}

std::string LobSlice(OraType kind, const std::string& data, Int64 offset, Int64 amount) {
    if (offset < 1) RaiseOra(kOraArgumentOutOfRange, "argument 2 is null, invalid, or out of range");
    if (amount <= 0) return {};
    if (!IsText(kind)) {
        if (UInt64(offset - 1) >= data.size()) return {};
        // The count may reach past the end, where substr stops: of 10 bytes, offset 8 with amount
        // 100 gives the last 3.
        return data.substr(size_t(offset - 1), size_t(std::min<Int64>(amount, Int64(data.size()))));
    }
    size_t from = Utf8Offset(data, offset - 1);
    // The second search starts at from, so amount counts characters from there. Past the end both
    // offsets equal the size and the slice is empty.
    size_t to = from + Utf8Offset(std::string_view(data).substr(from), amount);
    return data.substr(from, to - from);
}

std::string LobWritten(OraType kind, const std::string& data, Int64 offset, const std::string& piece) {
    if (offset < 1) RaiseOra(kOraArgumentOutOfRange, "argument 2 is null, invalid, or out of range");
    const Int64 length = LobLength(kind, data);
    std::string out = data;
    // With 3 characters and offset 6, two fillers put the piece at position 6; offset 4 appends
    // without a gap. A blank is one byte in UTF-8, so the number of characters missing is also the
    // number of bytes.
    if (offset - 1 > length) out.append(size_t(offset - 1 - length), IsText(kind) ? ' ' : '\0');
    if (!IsText(kind)) {
        size_t at = size_t(offset - 1);
        // Grown first, so that the replacement below finds piece.size() bytes to overwrite.
        if (out.size() < at + piece.size()) out.resize(at + piece.size());
        out.replace(at, piece.size(), piece);
        return out;
    }
    size_t from = Utf8Offset(out, offset - 1);
    // Text is overwritten character for character, not byte for byte: "é" written at offset 1 of
    // "abc" replaces just the "a", and the result is one byte longer.
    size_t to = from + Utf8Offset(std::string_view(out).substr(from), LobLength(kind, piece));
    out.replace(from, to - from, piece);
    return out;
}

std::string LobTrimmed(OraType kind, const std::string& data, Int64 newLength) {
    // Trimming can only shorten; the present length is accepted and changes nothing.
    if (newLength < 0 || newLength > LobLength(kind, data)) RaiseOra(kOraTrimPastEnd);
    return IsText(kind) ? data.substr(0, Utf8Offset(data, newLength)) : data.substr(0, size_t(newLength));
}

std::string LobCell(const OraValue& lob) {
    std::vector<Byte> header(kCellHeader, 0);
    header[0] = KindCode(lob.Type());
    PutPlace(header, 1, lob.LobRef());
    std::string cell(header.begin(), header.end());
    return cell + lob.LobData();
}

OraLobRef LobCellPlace(const void* bytes, size_t size) {
    // Only the size is tested here, not the kind byte.
    return size < kCellHeader ? OraLobRef{} : GetPlace(static_cast<const Byte*>(bytes) + 1);
}

OraValue LobFromCell(OraType kind, const void* bytes, size_t size, std::shared_ptr<const std::string> data) {
    const Byte* b = static_cast<const Byte*>(bytes);
    OraType stored;
    if (size < kCellHeader || !KindOfCode(b[0], stored))
        RaiseOra(kOraInternalError, "internal error code, arguments: [lob cell]");
    // A CLOB value may go into an NCLOB and back; a BLOB stays a BLOB.
    if ((kind == OraType::Blob) != (stored == OraType::Blob))
        RaiseOra(kOraInconsistentTypes, std::string("inconsistent datatypes: expected ") + OraTypeName(kind) + " got " +
                                            OraTypeName(stored));
    // Without shared data the bytes after the header are copied; with it they are ignored. The
    // value takes the requested kind, not the stored one.
    if (!data) data = std::make_shared<const std::string>(reinterpret_cast<const char*>(b + kCellHeader), size - kCellHeader);
    return OraValue::SharedLob(kind, std::move(data), GetPlace(b + 1));
}

std::vector<Byte> MakeLobLocator(OraType kind, const OraLobRef& where) {
    std::vector<Byte> b(kLobLocatorSize, 0);
    // The length field leaves out its own two bytes: 84 for a locator of 86.
    PutBig(b, 0, kLobLocatorSize - 2, 2);
    b[3] = kLocatorMarker;
    b[4] = KindCode(kind);
    // Derived from the place, because ParseLobLocator refuses a flag that disagrees with it.
    b[5] = where.IsTemporary() ? kLocatorTemporary : 0;
    // Fills bytes 8 to 33; the bytes not set here stay zero.
    PutPlace(b, 8, where);
    return b;
}

std::vector<Byte> MakeInlineLobLocator(OraType kind, const OraLobRef& where, std::span<const Byte> inlineBytes) {
    if (inlineBytes.empty() || inlineBytes.size() > 0xFFFF) return MakeLobLocator(kind, where);
    std::vector<Byte> b = MakeLobLocator(kind, where);
    b.resize(kLobInlineHeader + inlineBytes.size(), 0);
    // The length from the plain form is replaced: 10 inline bytes make 112 in all, so 110 goes
    // here and 10 into bytes 94-95.
    PutBig(b, 0, b.size() - 2, 2);
    PutBig(b, 94, inlineBytes.size(), 2);
    b[101] = 1;
    std::copy(inlineBytes.begin(), inlineBytes.end(), b.begin() + long(kLobInlineHeader));
    return b;
}

OraLobLocator ParseLobLocator(std::span<const Byte> b) {
    OraLobLocator locator;
    auto invalid = [] { RaiseOra(kOraInvalidLobLocator); };
    // The size test comes first and stops the rest of the condition, so a short input is never
    // read past its end. The announced length must match the bytes received exactly.
    if (b.size() < kLobLocatorSize || ReadBigEndian(b.data(), 2) + 2 != b.size() || b[3] != kLocatorMarker ||
        !KindOfCode(b[4], locator.kind))
        invalid();
    locator.where = GetPlace(b.data() + 8);
    const bool temporary = (b[5] & kLocatorTemporary) != 0;
    // The flag must agree with the place, and the LOB must live in exactly one of the two: a place
    // that is both temporary and in a table, or neither, is refused.
    if (temporary != locator.where.IsTemporary() || temporary == locator.where.InTable()) invalid();
    if (b.size() > kLobLocatorSize) {
        // Only the inline form is longer: its announced length must fill it exactly.
        if (b.size() <= kLobInlineHeader || b[101] != 1 || ReadBigEndian(b.data() + 94, 2) + kLobInlineHeader != b.size())
            invalid();
        locator.holdsValue = true;
        // The bytes are copied, so the locator does not depend on the caller's buffer.
        locator.value.assign(b.begin() + long(kLobInlineHeader), b.end());
    }
    return locator;
}
