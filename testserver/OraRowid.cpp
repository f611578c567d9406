/*
 * Splits an integer row number into block and row parts beside an object id, and writes the result
 * as 18 base-64 characters or 13 bytes. ParseRowid reads the text form back, raising
 * kOraInvalidRowid on malformed input. ToText and ParseRowid must keep the same field order and
 * widths, 6, 3, 6 and 3 digits.
 */
#include "testserver/OraRowid.h"

#include "testserver/OraError.h"

namespace {

constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void Append(std::string& out, UInt64 value, int digits) {
    for (int k = digits - 1; k >= 0; --k) out += kDigits[(value >> (6 * k)) & 63];
}

int DigitValue(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Six digits carry 36 bits and three carry 18, so limit rejects values that the 32-bit or 16-bit
// member would silently truncate.
UInt64 Field(const std::string& text, size_t at, int digits, UInt64 limit) {
    UInt64 value = 0;
    for (int k = 0; k < digits; ++k) {
        int d = DigitValue(text[at + size_t(k)]);
        if (d < 0) RaiseOra(kOraInvalidRowid);
        value = value << 6 | UInt64(d);
    }
    if (value > limit) RaiseOra(kOraInvalidRowid);
    return value;
}

}  // namespace

OraRowid OraRowid::Of(Cardinal objectId, Int64 rowid) {
    OraRowid r;
    r.objectId = objectId;
    // The file is fixed; only block and row vary with the number: 65538 gives block 1, row 2,
    // ending the text in AABAAAAABAAC.
    r.file = 1;
    r.block = Cardinal(UInt64(rowid) >> 16);
    r.row = Word(rowid & 0xFFFF);
    return r;
}

std::string OraRowid::ToText() const {
    std::string out;
    Append(out, objectId, 6);
    Append(out, file, 3);
    Append(out, block, 6);
    Append(out, row, 3);
    return out;
}

std::vector<Byte> OraRowid::ToBinary() const {
    std::vector<Byte> out;
    out.reserve(13);
    auto put = [&out](UInt64 value, int bytes) {
        // Low byte first, whatever the host's byte order.
        for (int k = 0; k < bytes; ++k) out.push_back(Byte(value >> (8 * k)));
    };
    put(objectId, 4);
    put(file, 2);
    put(0, 1);
    put(block, 4);
    put(row, 2);
    return out;
}

OraRowid ParseRowid(const std::string& text) {
    // Checked first, because Field indexes the text without bounds checks.
    if (text.size() != 18) RaiseOra(kOraInvalidRowid);
    OraRowid r;
    r.objectId = Cardinal(Field(text, 0, 6, 0xFFFFFFFF));
    r.file = Word(Field(text, 6, 3, 0xFFFF));
    r.block = Cardinal(Field(text, 9, 6, 0xFFFFFFFF));
    r.row = Word(Field(text, 15, 3, 0xFFFF));
    return r;
}
