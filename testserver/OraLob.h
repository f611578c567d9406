#pragma once
// LOB values of the stand-in: what the LOB operations do to a value's data (CLOB offsets and
// amounts count characters, BLOB ones bytes), how a LOB value travels through SQLite inside
// a statement, and the locator bytes the server hands to clients.
//
// A locator is the server's own: 86 bytes whose first two (big-endian) plus 2 give its
// length, a marker byte, the LOB's kind and where it lives (a table's object number, the
// row and the column, or a session's temporary LOB). A locator may also carry a small value
// itself: byte 101 is then 1, bytes 94-95 hold the value's length and the value follows
// from byte 102. Every locator a client sends back is checked before it is believed.

#include "testserver/OraValue.h"

#include "platform/rtl/Types.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

inline constexpr size_t kLobLocatorSize = 86;
// Bytes before an inline value.
inline constexpr size_t kLobInlineHeader = 102;

// Characters of a CLOB, bytes of a BLOB.
Int64 LobLength(OraType kind, const std::string& data);
// amount characters or bytes from the 1-based offset (fewer at the end, none past it).
// ORA-21560 for an offset below 1.
std::string LobSlice(OraType kind, const std::string& data, Int64 offset, Int64 amount);
// The data with piece written at the 1-based offset; a gap after the end is filled with
// blanks (CLOB) or zero bytes (BLOB).
std::string LobWritten(OraType kind, const std::string& data, Int64 offset, const std::string& piece);
// The first newLength characters or bytes; ORA-22926 when newLength is past the end.
std::string LobTrimmed(OraType kind, const std::string& data, Int64 newLength);

// A LOB value inside SQLite: one BLOB holding its kind, its place and its data, so a value
// keeps where it lives through the statement that selects it.
std::string LobCell(const OraValue& lob);
// A cell made by LobCell read back as a value of the column's kind; ORA-00600 for bytes
// that are no cell. Given the bytes of its data (kept by the engine), the value shares them
// instead of copying the cell's.
OraValue LobFromCell(OraType kind, const void* bytes, size_t size, std::shared_ptr<const std::string> data = nullptr);
// Where the LOB of a cell lives; nowhere for bytes too short to be a cell.
OraLobRef LobCellPlace(const void* bytes, size_t size);

// What a locator says. A locator that holds its value carries those bytes too.
struct OraLobLocator {
    OraType kind = OraType::Blob;
    OraLobRef where;
    bool holdsValue = false;
    std::vector<Byte> value;
};

// The locator of a LOB value; with inlineBytes it holds those bytes as its value.
std::vector<Byte> MakeLobLocator(OraType kind, const OraLobRef& where);
std::vector<Byte> MakeInlineLobLocator(OraType kind, const OraLobRef& where, std::span<const Byte> inlineBytes);
// ORA-22275 for bytes that are no locator of this server.
OraLobLocator ParseLobLocator(std::span<const Byte> bytes);
