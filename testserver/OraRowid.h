#pragma once
// Row addresses: the 18-character extended ROWID text the server shows and takes back,
// made from a table's object number and the row's SQLite rowid, and the fields the status
// message carries.

#include "platform/rtl/Types.h"

#include <string>
#include <vector>

struct OraRowid {
    Cardinal objectId = 0;
    Word file = 0;
    Cardinal block = 0;
    Word row = 0;

    // Rows of a table live in file 1; the SQLite rowid is split over the block (its high
    // bits) and the row number (its low 16 bits), so rowids below 2^48 are kept whole.
    static OraRowid Of(Cardinal objectId, Int64 rowid);
    Int64 SqliteRowid() const { return (Int64(block) << 16) | row; }
    bool IsNull() const { return objectId == 0 && block == 0 && row == 0; }
    std::string ToText() const;
    // The 13 bytes a column defined as ROWID (type 11) receives, as a cursor data area keeps a
    // row address: object number at 0, file at 4, a zero byte, block at 7, row at 11, each
    // little-endian.
    std::vector<Byte> ToBinary() const;
    bool operator==(const OraRowid&) const = default;
};

// Raises ORA-01410 for a text that is no extended ROWID.
OraRowid ParseRowid(const std::string& text);
