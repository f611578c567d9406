#pragma once
// LOB locators and ROWIDs of the direct client. A locator keeps the bytes the server sent in
// a row or an out-bind; a ROWID descriptor keeps the row address of a statement's last status
// message and renders it as ROWID text.

#include "dataaccess/oranet/NetCharset.h"
#include "dataaccess/oranet/NetHandles.h"

#include "platform/rtl/Types.h"

#include <memory>

class TNetSvcCtxHandle;
class TNetErrorHandle;
class TTNSConnection;

constexpr Byte TTC_LOB_OPERATION = 96;

// LOB operation codes of function 96.
constexpr Cardinal NetLobOpGetLength = 1;
constexpr Cardinal NetLobOpRead = 2;
constexpr Cardinal NetLobOpWrite = 64;
constexpr Cardinal NetLobOpCreateTemporary = 272;
constexpr Cardinal NetLobOpFreeTemporary = 273;

class TNetRowidDescriptor : public TNetDescriptor {
public:
    using TNetDescriptor::TNetDescriptor;

    Byte Kind = 0;
    Cardinal ObjectNumber = 0;
    Word FileNumber = 0;
    Cardinal BlockNumber = 0;
    Word RowNumber = 0;

    // With an object number the 18-character extended form (6 + 3 + 6 + 3 base-64 digits),
    // else the restricted form block.row.file in hexadecimal.
    AnsiString ToString() const;
};

class TNetLobLocator : public TNetDescriptor {
public:
    using TNetDescriptor::TNetDescriptor;

    TBytes Locator;
    Word DataType = 113;
    Cardinal EmptyLobValue = 0;
    Cardinal ReadPosition = 0;
    bool Temporary = false;
    Byte CharsetForm = 1;
    Cardinal Length = 0;

    // 45: the empty-LOB value.
    Integer SetAttrBuffer(void* buffer, Cardinal size, TNetErrorHandle* error, Integer attribute) override;
    Integer SetAttr(Cardinal value, Cardinal size, TNetErrorHandle* error, Integer attribute) override;

    bool IsClob() const { return DataType == 112; }
    // A locator longer than 101 bytes whose byte 101 is 1 carries the value itself.
    bool HoldsValue() const { return Locator.size() > 102 && Locator[101] == 1; }

    Integer GetLength(TNetSvcCtxHandle& svc, TNetErrorHandle* error, Cardinal& length);
    // amount: characters of CLOB data (bytes with character set id 1000 is not meant: then
    // characters too), bytes otherwise; 0 reads on from where the last streaming read
    // stopped and answers 99 until the end. Never writes past bufferLength bytes.
    Integer Read(TNetSvcCtxHandle& svc, TNetErrorHandle* error, Cardinal& amount, Cardinal offset, void* buffer,
                 Cardinal bufferLength, Word charsetId, Byte form);
    Integer Write(TNetSvcCtxHandle& svc, TNetErrorHandle* error, Cardinal& amount, Cardinal offset, const void* buffer,
                  Cardinal bufferLength, Word charsetId, Byte form);
    // A failing status raises the server-access layer's error.
    Integer Trim(TNetSvcCtxHandle& svc, TNetErrorHandle* error, Cardinal newLength);
    Integer CreateTemporary(TNetSvcCtxHandle& svc, TNetErrorHandle* error, Word charsetId, Byte form, Byte lobType);
    Integer OCILobFreeTemporary(TNetSvcCtxHandle& svc, TNetErrorHandle* error);

private:
    Integer ReadInline(Cardinal& amount, Cardinal start, bool streaming, void* buffer, Cardinal bufferLength);
    // The same for CLOB text that must be decoded, as a read from the server decodes it:
    // amount and start count characters; a wide caller gets UTF-16, any other the system code
    // page.
    Integer ReadInlineText(Cardinal& amount, Cardinal start, bool streaming, void* buffer, Cardinal bufferLength,
                           const TNetEncoding& encoding, bool wideCaller);
};

// The encoder of a LOB's character data, and whether the client's data needs converting.
std::shared_ptr<const TNetEncoding> LobTextEncoding(const TNetLobLocator& locator, TNetSvcCtxHandle& svc, Byte form,
                                                    bool& convert);

// One function-96 exchange on the locator's own bytes, which replies update in place.
class TNetLobOperation {
public:
    TNetLobOperation(TTNSConnection& connection, TNetSvcCtxHandle& svc) : connection_(connection), svc_(svc) {}

    Cardinal Operation = 0;
    TBytes* SourceLocator = nullptr;
    Cardinal DestinationLength = 0;
    Cardinal SourceOffset = 0;
    Cardinal DestinationOffset = 0;
    Word CharsetId = 0;
    bool SendAmount = false;
    bool SendNullFlag = false;
    Int64 Amount = 0;
    Word NullResult = 0;
    // Data to write, or the caller's buffer for data read (null: Data receives it).
    const Byte* WriteData = nullptr;
    Cardinal WriteCount = 0;
    Byte* ReadBuffer = nullptr;
    Cardinal ReadCapacity = 0;
    // The most bytes the data of a read may take: what was asked for at its widest.
    Integer ReadLimit = 0x7FFFFFFF;
    Cardinal ReadCount = 0;
    TBytes Data;

    void Send();
    void SendData();
    Integer ReadReply(TNetErrorHandle* error);

private:
    TTNSConnection& connection_;
    TNetSvcCtxHandle& svc_;
};
