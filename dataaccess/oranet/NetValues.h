#pragma once
// Bind and define values of the direct client on the wire: the value handles that the bind
// and define entry points hand out, the value descriptor that tells the server each bind's
// or define's type and size, the row-data message that carries bind values, and the reading
// of returned rows and out-binds straight into the caller's buffers, with the conversions of
// character data, NUMBER, dates, intervals, LOB locators, cursors and LONG pieces.
//
// The statement handle drives these inside its function-71 calls; what belongs to the
// statement and the service context (negotiated character sets and versions, the bind
// iteration and row index, cursor and locator objects) reaches them through
// TNetValueContext.

#include "dataaccess/oranet/NetHandles.h"
#include "dataaccess/oranet/TNSConnection.h"

#include "platform/rtl/Types.h"

#include <exception>
#include <functional>
#include <span>
#include <vector>

// Pieces of dynamic binds and defines.
constexpr Byte OCI_ONE_PIECE = 0;
constexpr Byte OCI_FIRST_PIECE = 1;
constexpr Byte OCI_NEXT_PIECE = 2;
constexpr Byte OCI_LAST_PIECE = 3;

// Supplies the pieces of a LONG bind: the callee points buffer at the piece, sets its length,
// may point indicator at a 16-bit indicator (non-zero: the piece is skipped) and reports
// OCI_LAST_PIECE (or OCI_ONE_PIECE) with the last piece.
using TNetInCallback = Integer (*)(void* context, void* bind, Cardinal iteration, Cardinal index, void** buffer,
                                   Cardinal* length, Byte* piece, void** indicator);
// Takes the pieces of a LONG value: the callee gives a buffer and a pointer to its capacity,
// which receives the count delivered, and where the indicator and return code go.
// The shape of a define's callback (its third argument is the row). A bind's out-callback has
// the iteration and the index both (TNetOutBindCallback); the handle keeps either in
// OutCallback and calls it in its own shape.
using TNetOutCallback = Integer (*)(void* context, void* handle, Cardinal index, void** buffer, Cardinal** length,
                                    Byte* piece, void** indicator, Word** returnCode);

using TNetOutBindCallback = Integer (*)(void* context, void* handle, Cardinal iteration, Cardinal index, void** buffer,
                                       Cardinal** length, Byte* piece, void** indicator, Word** returnCode);

// Character-set id of caller data in UTF-16.
constexpr Word NetCharsetUTF16 = 1000;
constexpr Integer NetCharsetUTF8 = 871;
constexpr Integer NetCharsetAL32UTF8 = 873;

class TNetValueHandle : public TNetHandle {
public:
    using TNetHandle::TNetHandle;

    virtual bool IsDefine() const { return false; }

    AnsiString Name;
    Word DataType = 0;
    Word DataSize = 0;
    Word Precision = 0;
    Word Scale = 0;
    Word FractionalPrecision = 0;
    Word Nullable = 0;
    Byte* ValuePointer = nullptr;
    Integer ValueSize = 0;
    SmallInt* IndicatorPointer = nullptr;
    Word* LengthPointer = nullptr;
    // Bytes between rows of an array of structures; 0 means packed (the value size, or 2 for
    // indicators and lengths).
    Cardinal ValueSkip = 0;
    Cardinal IndicatorSkip = 0;
    Cardinal LengthSkip = 0;
    void* InContext = nullptr;
    TNetInCallback InCallback = nullptr;
    void* OutContext = nullptr;
    TNetOutCallback OutCallback = nullptr;
    Cardinal MaxArrayLength = 0;
    Cardinal* CurrentCountPointer = nullptr;
    Word CharsetId = 0;
    Byte CharsetForm = 0;
    // The environment's UTF-16 flag: the name is then kept UTF-8 and handed out as UTF-16.
    bool UTF16 = false;

    Integer GetAttrBuffer(void* buffer, Cardinal* size, TNetErrorHandle* error, Integer attribute) override;
    Integer GetAttr(Cardinal& value, Cardinal* size, TNetErrorHandle* error, Integer attribute) override;
    Integer SetAttr(Cardinal value, Cardinal size, TNetErrorHandle* error, Integer attribute) override;

    Byte* ValueAddress(Cardinal position) const;
    SmallInt* IndicatorAddress(Cardinal position) const;
    Word* LengthAddress(Cardinal position) const;

private:
    String nameText_;  // the UTF-16 form that attribute 4 hands out
};

class TNetBindHandle : public TNetValueHandle {
public:
    using TNetValueHandle::TNetValueHandle;
};

class TNetDefineHandle : public TNetValueHandle {
public:
    using TNetValueHandle::TNetValueHandle;
    bool IsDefine() const override { return true; }
};

class TNetParamHandle : public TNetValueHandle {
public:
    using TNetValueHandle::TNetValueHandle;
};

// What the statement and its service context lend to the value operations.
struct TNetValueContext {
    TTNSConnection* Connection = nullptr;
    Integer ClientCharsetId = 0;
    Integer ServerCharsetId = 0;
    Integer ServerNCharsetId = 0;
    Integer ServerVersionNumber = 8100;
    Byte ServerTTCVersion = 6;
    Integer MaxStringSize = 4000;
    bool UTF16 = false;
    Cardinal BindIteration = 0;
    Cardinal RowIndex = 0;
    // The cursor number of the statement object a cursor bind points to.
    std::function<Integer(void* statement)> CursorOf;
    // A returned cursor: the statement object takes the number (0 for none), this service
    // context, and state 2 when it has a cursor.
    std::function<void(void* statement, Integer cursor)> SetCursor;
    // The bytes of the LOB locator object a LOB bind points to, and filling one from a row.
    std::function<TBytes(void* locator)> LocatorBytes;
    std::function<void(void* locator, const TBytes& bytes, Word dataType, Byte form)> SetLocator;
    // Set, a value that cannot be stored (an integer too large for its buffer, a cursor of
    // another form) does not stop the reading: the first such failure waits here, the rest of
    // the row is read, and the caller raises it once the reply is over.
    bool DeferValueFailures = false;
    std::exception_ptr ValueFailure;
    // The bytes of the value being read: a reply's values are read one after another into the
    // one buffer, which keeps its room from value to value.
    TBytes ElementBytes;
};

// The server type, flags and maximum length a bind or define is described with.
void ValueDescriptorOf(const TNetValueContext& context, const TNetValueHandle& handle, Byte& wireType, Byte& flags,
                       Cardinal& maxLength);
void WriteValueDescriptor(TNetValueContext& context, const TNetValueHandle& handle);
// Message 7. With an I/O vector (one direction byte per bind) only the binds the server
// wants (0x20) are written; an empty vector means all.
void WriteRowData(TNetValueContext& context, std::span<TNetValueHandle* const> binds,
                  std::span<const Byte> ioVector = {});
void WriteLongPieces(TNetValueContext& context, TNetValueHandle& bind);
// One row (defines) or the returned out-binds (0x10 in the I/O vector); the row index goes
// up by 1 afterwards.
void ReadRowData(TNetValueContext& context, std::span<TNetValueHandle* const> handles,
                 std::span<const Byte> ioVector = {});
