#pragma once
// The cursor data area of the OCI 7 interface: 64 bytes that the client library fills after
// every call on a cursor (and, as the login data area, on a session). The layer reads the
// statement's function code, the rows processed, the parse-error offset, the warning flags and
// the row id of the last row from it. The client-library test double writes the same layout,
// so this header holds the one definition both sides use; it needs nothing but fixed-size
// integers.

#include <cstdint>

// The row id of the last row a statement touched, as the area carries it.
struct TOCI7RowId {
    struct {
        std::uint32_t ObjectNo;
        std::uint16_t FileNo;
        std::uint8_t Reserved;
    } Head;
    std::uint32_t BlockNo;
    std::uint16_t RowNo;
};

// The named part of the area; the rest up to 64 bytes belongs to the library.
struct TOCI7CDAHead {
    std::int16_t V2ReturnCode;
    std::uint16_t FunctionType;  // SQL function code of the parsed statement (4 SELECT, 5 UPDATE...)
    std::uint32_t RowsProcessed;  // running count: rows affected, or rows fetched so far
    std::uint16_t ParseErrorOffset;
    std::uint8_t OCIFunction;
    std::uint8_t Reserved1;
    std::uint16_t ReturnCode;  // the error code of the last call
    std::uint8_t WarningFlags;
    std::uint8_t Reserved2;
    std::int32_t Reserved3;
    TOCI7RowId RowId;
    std::int32_t OSError;
    std::uint8_t Check;
    void* ReservedArea;
};

struct TOCI7CDA : TOCI7CDAHead {
    std::uint8_t Filler[64 - sizeof(TOCI7CDAHead)];
};
static_assert(sizeof(TOCI7CDA) == 64, "the cursor data area is 64 bytes");

// Warning flags: any warning, and a stored unit compiled with errors.
constexpr std::uint8_t OCI7WarningAny = 1;
constexpr std::uint8_t OCI7WarningCompilation = 32;

// Statuses of the OCI 7 calls that are not failures: the next input piece of a LONG is
// wanted, a buffer for the next output piece is wanted, the call would block; and the end of
// the rows of a fetch.
constexpr int OCI7NeedInputPiece = -3129;
constexpr int OCI7NeedOutputPiece = -3130;
constexpr int OCI7WouldBlock = -3123;
constexpr int OCI7NoMoreRows = 4;
