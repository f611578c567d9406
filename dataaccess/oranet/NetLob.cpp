/*
 * Carries out large-object calls against an Oracle server over its wire protocol and formats row
 * ids as text. A typical call fills the fields of a TNetLobOperation, then runs Send(), SendData()
 * when there is data to write, and ReadReply(), in that order on one connection. A locator that
 * holds its own value is read straight from its bytes, with no read request. ReadPosition links
 * the calls of a piecewise read: it is the next 1-based position, or 0 when no such read is under
 * way. Exceptions become status codes through ReportError, while Trim and the length query that
 * opens a piecewise read raise.
 */
#include "dataaccess/oranet/NetLob.h"

#include "dataaccess/oranet/NetErrors.h"
#include "dataaccess/oranet/NetSession.h"
#include "dataaccess/oranet/NetStatement.h"
#include "dataaccess/oranet/TNSConnection.h"

#include "dataaccess/oracle/OraError.h"

#include "platform/rtl/CodePage.h"

#include <algorithm>
#include <cstring>

namespace {

const char RowidDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// value as digits base-64 digits, most significant first.
void AppendBase64(AnsiString& text, Cardinal value, Integer digits) {
    // Each digit takes six bits, so value 64 in three digits gives "ABA". A shift of 32 or more on
    // a 32-bit value is undefined in C++, hence the test that yields a zero digit instead. Bits
    // above the requested digits are dropped.
    for (Integer k = digits - 1; k >= 0; --k)
        text.push_back(RowidDigits[(k * 6 >= 32 ? 0 : (value >> (k * 6))) & 63]);
}

void AppendHex(AnsiString& text, Cardinal value, Integer digits) {
    static const char hex[] = "0123456789ABCDEF";
    // Four bits per digit with leading zeros kept: 31 in four digits gives "001F". At most eight
    // digits may be asked for, since a ninth would shift by 32.
    for (Integer k = digits - 1; k >= 0; --k)
        text.push_back(hex[(value >> (k * 4)) & 15]);
}

}  // namespace

AnsiString TNetRowidDescriptor::ToString() const {
    AnsiString text;
    // An object number selects the extended form, 6+3+6+3 base-64 digits. Without one the
    // restricted form is built, block.row.file in hexadecimal with the file last. Both come out 18
    // characters long, so a caller's buffer can be sized the same for either.
    if (ObjectNumber != 0) {
        AppendBase64(text, ObjectNumber, 6);
        AppendBase64(text, FileNumber, 3);
        AppendBase64(text, BlockNumber, 6);
        AppendBase64(text, RowNumber, 3);
        return text;
    }
    AppendHex(text, BlockNumber, 8);
    text.push_back('.');
    AppendHex(text, RowNumber, 4);
    text.push_back('.');
    AppendHex(text, FileNumber, 4);
    return text;
}

Integer TNetLobLocator::SetAttrBuffer(void* buffer, Cardinal size, TNetErrorHandle* error, Integer attribute) {
    if (attribute != 45)
        return TNetDescriptor::SetAttrBuffer(buffer, size, error, attribute);
    // Attribute 45 is kept here and the others go to the base class. A null buffer stores zero;
    // otherwise the buffer must hold at least sizeof EmptyLobValue bytes, because that many are
    // copied whatever size says.
    EmptyLobValue = 0;
    if (buffer)
        std::memcpy(&EmptyLobValue, buffer, sizeof EmptyLobValue);
    return 0;
}

Integer TNetLobLocator::SetAttr(Cardinal value, Cardinal size, TNetErrorHandle* error, Integer attribute) {
    if (attribute != 45)
        return TNetDescriptor::SetAttr(value, size, error, attribute);
    // The same attribute passed by value instead of through a buffer; both routes end in
    // EmptyLobValue.
    EmptyLobValue = value;
    return 0;
}

// --- LOB operations --------------------------------------------------------------------------

void TNetLobOperation::Send() {
    TTNSConnection& n = connection_;
    // Has to come before the first byte of this call, or whatever it writes would land in the
    // middle of the request.
    CloseOwedCursors(n, svc_.ClientCharsetId());
    const Cardinal sourceLength = SourceLocator ? Cardinal(SourceLocator->size()) : 0;
    n.WriteUB1(3);
    n.WriteUB1(TTC_LOB_OPERATION);
    n.WriteUB1(0);
    if (SourceLocator) {
        // The header only announces which optional parts exist; the parts themselves follow at the
        // end as locator, charset, amount. A flag here and its matching write below must change
        // together, or the server reads the rest of the message out of step.
        n.WritePointer(sourceLength > 0);
        n.WriteUB4(sourceLength);
    } else {
        n.WritePointer(false);
        n.WriteUB1(0);
    }
    // This client never names a destination locator, only (for create) its length.
    n.WritePointer(false);
    n.WriteUB4(DestinationLength);
    // For a create call the two offset fields carry other values, the charset form and the type
    // code, as CreateTemporary sets them.
    n.WriteUB4(SourceOffset);
    n.WriteUB4(DestinationOffset);
    n.WritePointer(CharsetId != 0);
    n.WritePointer(SendAmount);
    n.WritePointer(SendNullFlag);
    n.WriteUB4(Operation);
    n.WriteBool(false);
    n.WriteUB1(0);
    // An empty locator is announced as absent above, and writing its zero bytes here adds nothing,
    // so the layout still agrees.
    if (SourceLocator)
        n.WriteRaw(*SourceLocator);
    if (CharsetId != 0)
        n.WriteUB4(CharsetId);
    if (SendAmount)
        n.WriteUB4(Cardinal(Amount));
}

void TNetLobOperation::SendData() {
    // Follows Send() in the same request and precedes ReadReply(). Code 14 marks LOB data in this
    // direction just as it does in the reply.
    connection_.WriteUB1(14);
    connection_.WriteChunked(WriteData, 0, Integer(WriteCount));
}

Integer TNetLobOperation::ReadReply(TNetErrorHandle* error) {
    TTNSConnection& n = connection_;
    // A reply is a series of messages, each led by a code byte. Data (14) and returned parameters
    // (8) are absorbed and the loop goes on; only a status (4) or an end of call (9) finishes it,
    // which leaves the connection ready for the next request.
    for (;;) {
        switch (n.ReadUB1()) {
            case 4: return ReadNetStatus(n, svc_.ClientCharsetId(), error, nullptr);
            case 9: n.EndCall(); return 0;
            case 8: {
                // The returned parameters carry no flags of their own, so the fields set before
                // Send() decide what is read, in the order locator, charset, amount, null flag.
                // Changing them between Send() and ReadReply() would misalign the stream. The
                // locator comes back at the length it was sent with and replaces the caller's
                // copy.
                if (SourceLocator && !SourceLocator->empty()) {
                    const TBytes back = n.ReadRaw(Integer(SourceLocator->size()));
                    *SourceLocator = back;
                }
                // Read only to move past it; the value is not used.
                if (CharsetId != 0)
                    n.ReadUB2();
                if (SendAmount)
                    Amount = n.ReadVarInt();
                if (SendNullFlag)
                    NullResult = n.ReadUB2();
                break;
            }
            case 14:
                // With a ReadBuffer the bytes go directly to the caller's memory, bounded by
                // ReadCapacity. Without one they are collected in Data, which is what Read relies
                // on when text must be decoded first.
                if (ReadBuffer)
                    ReadCount = Cardinal(n.ReadChunkedInto(ReadBuffer, 0, Integer(ReadCapacity), ReadLimit));
                else {
                    Integer count = 0;
                    Data = n.ReadCountedChunked(count, ReadLimit);
                    ReadCount = Cardinal(Data.size());
                }
                break;
            default: n.RefuseReply(1);
        }
    }
}

// --- Locators ---------------------------------------------------------------------------------

namespace {

// Versions are compared as four- or five-digit numbers: 8170 / 100 is 81 and 9200 / 1000 is 9,
// while 10200 / 1000 is 10 and matches neither test.
bool Server81(Integer version) { return version / 100 == 81; }
bool Server9(Integer version) { return version / 1000 == 9; }

// Bytes per character of the LOB's data on the wire: 1 or 2 for CLOBs, 1 otherwise.
Integer LobWidth(const TNetLobLocator& lob, TNetSvcCtxHandle& svc) {
    // The lower bound of 1 matters because Read divides buffer and byte counts by this width.
    return lob.IsClob() ? std::max<Integer>(CharsetIsMultiByte(svc.ServerCharsetId()), 1) : 1;
}

}  // namespace

std::shared_ptr<const TNetEncoding> LobTextEncoding(const TNetLobLocator& lob, TNetSvcCtxHandle& svc, Byte form,
                                                    bool& convert) {
    // This locator flag overrides the charset choice below: the text is always converted, and the
    // server version alone picks the encoding. The size test keeps index 6 inside a short or empty
    // locator.
    if (lob.Locator.size() > 6 && (lob.Locator[6] & 0x80)) {
        convert = true;
        const Integer version = svc.ServerVersion();
        if (version / 10 == 816 || version / 10 == 817)
            return std::make_shared<TNetUnicodeEncoding>();
        return std::make_shared<TNetCodePageEncoding>();
    }
    // The client charset is the default, and the branches below replace it by form, server release
    // and whether the LOB is temporary. For example, a persistent LOB of form 1 is in the server
    // charset on release 8170 but in the client charset on 9200, where convert then comes out
    // false and the bytes can pass through unchanged.
    Integer charset = svc.ClientCharsetId();
    if (form == 2) {
        // National text uses the server's national charset, except for a temporary LOB on an 8.1
        // server, which stays with the client charset.
        if (!lob.Temporary || !Server81(svc.ServerVersion()))
            charset = svc.ServerNCharsetId();
    } else if ((lob.Temporary && Server9(svc.ServerVersion())) || (!lob.Temporary && Server81(svc.ServerVersion())))
        charset = svc.ServerCharsetId();
    convert = charset != svc.ClientCharsetId();
    return GetCharsetEncoding(charset, svc.ClientCharsetId());
}

Integer TNetLobLocator::GetLength(TNetSvcCtxHandle& svc, TNetErrorHandle* error, Cardinal& length) {
    try {
        TNetLobOperation op(svc.Connection(), svc);
        op.Operation = NetLobOpGetLength;
        op.SourceLocator = &Locator;
        // The length comes back in the amount field, so the amount has to be part of the request
        // even though its sent value carries no input. On a nonzero status length is left as the
        // caller had it.
        op.SendAmount = true;
        op.Send();
        const Integer status = op.ReadReply(error);
        if (status == 0)
            length = Cardinal(op.Amount);
        return status;
    } catch (const std::exception& e) {
        return svc.ReportError(e, error);
    }
}

Integer TNetLobLocator::ReadInline(Cardinal& amount, Cardinal start, bool streaming, void* buffer,
                                   Cardinal bufferLength) {
    // The value's length is two bytes, high byte first: 1 and 44 give 300. The caller must have
    // checked HoldsValue() first, since these bytes are read before any size test.
    const Cardinal length = Cardinal(Locator[94]) * 256 + Locator[95];
    // The value lies from byte 102 on; a length that runs past the locator is no value.
    if (102 + std::size_t(length) > Locator.size() || start < 1 || start > length)
        RaiseNetUnknownError(1);
    const Cardinal available = length - start + 1;
    const Cardinal n = std::min({amount, available, buffer ? bufferLength : 0});
    // Positions are 1-based, so start 1 maps to byte 102. A null buffer makes n zero and skips the
    // copy.
    if (n)
        std::memcpy(buffer, Locator.data() + 101 + start, n);
    amount = n;
    const Cardinal next = start + n;
    // With a 300-byte value and a 200-byte buffer, the first streaming call copies 200, stores
    // position 201 and returns 99 for more to come. The second copies 100, reaches 301, resets the
    // position and returns 0.
    if (next > length || n == 0) {
        ReadPosition = 0;
        return 0;
    }
    ReadPosition = next;
    return streaming ? 99 : 0;
}

Integer TNetLobLocator::ReadInlineText(Cardinal& amount, Cardinal start, bool streaming, void* buffer,
                                       Cardinal bufferLength, const TNetEncoding& encoding, bool wideCaller) {
    const Cardinal length = Cardinal(Locator[94]) * 256 + Locator[95];
    if (102 + std::size_t(length) > Locator.size())
        RaiseNetUnknownError(1);
    // The whole value is decoded before the piece is cut out, because start and amount count
    // characters while the stored length counts bytes.
    const String text = encoding.GetWideString(std::span<const Byte>(Locator.data() + 102, length));
    const Cardinal characters = Cardinal(text.size());
    if (start < 1 || start > characters)
        RaiseNetUnknownError(1);
    const Cardinal available = characters - start + 1;
    Cardinal n = 0;
    if (wideCaller) {
        // A UTF-16 character unit fills two bytes, so a buffer of 9 bytes takes 4 of them and the
        // odd byte stays untouched.
        n = std::min({amount, available, buffer ? bufferLength / 2 : 0});
        if (n)
            std::memcpy(buffer, text.data() + start - 1, std::size_t(n) * 2);
    } else {
        // Characters that become more than one byte in the code page count as what they fill.
        const AnsiString ansi = StringToAnsi(text.substr(start - 1, std::min(amount, available)));
        n = std::min<Cardinal>(Cardinal(ansi.size()), buffer ? bufferLength : 0);
        if (n)
            std::memcpy(buffer, ansi.data(), n);
    }
    amount = n;
    const Cardinal next = start + n;
    if (next > characters || n == 0) {
        ReadPosition = 0;
        return 0;
    }
    ReadPosition = next;
    return streaming ? 99 : 0;
}

Integer TNetLobLocator::Read(TNetSvcCtxHandle& svc, TNetErrorHandle* error, Cardinal& amount, Cardinal offset,
                             void* buffer, Cardinal bufferLength, Word charsetId, Byte form) {
    // An amount of 0 on entry asks for piecewise reading: the buffer size sets the piece and
    // offset is ignored. The caller repeats the call while it returns 99. This must be noted now,
    // since amount is overwritten just below.
    const bool streaming = amount == 0;
    const bool wideCaller = IsClob() && (charsetId == NetCharsetUTF16 || UTF16());
    Cardinal start = offset;
    if (streaming) {
        const Integer w = LobWidth(*this, svc);
        amount = wideCaller ? bufferLength / 2 : IsClob() ? bufferLength / Cardinal(w) : bufferLength;
        // Position 0 means a new read, so the total length is fetched once and kept in Length;
        // later pieces compare against it to find the end.
        if (ReadPosition == 0) {
            // A failure here is the server-access layer's error, raised to the caller.
            Cardinal length = 0;
            CheckOCIStatus(GetLength(svc, error, length), error ? error->AsHandle() : nullptr);
            Length = length;
            start = 1;
        } else
            start = ReadPosition;
    }
    try {
        // Binary data needs no charset, so it leaves before the encoding is worked out.
        if (HoldsValue() && !IsClob())
            return ReadInline(amount, start, streaming, buffer, bufferLength);
        const Integer w = LobWidth(*this, svc);
        bool convert = false;
        std::shared_ptr<const TNetEncoding> encoding;
        if (IsClob())
            encoding = LobTextEncoding(*this, svc, form == 0 ? CharsetForm : form, convert);
        // Text needs decoding when the wire charset differs from the client's or when the caller
        // wants UTF-16, which the wire bytes are not assumed to be.
        const bool decode = IsClob() && (convert || wideCaller);
        // Text the locator carries itself is decoded as text read from the server would be.
        if (HoldsValue())
            return decode ? ReadInlineText(amount, start, streaming, buffer, bufferLength, *encoding, wideCaller)
                          : ReadInline(amount, start, streaming, buffer, bufferLength);
        // Never ask for more than the caller's buffer holds.
        if (buffer) {
            const Cardinal fits = wideCaller ? bufferLength / 2 : IsClob() ? bufferLength / Cardinal(w) : bufferLength;
            amount = std::min(amount, fits);
        }

        TNetLobOperation op(svc.Connection(), svc);
        op.Operation = NetLobOpRead;
        op.SourceLocator = &Locator;
        op.SourceOffset = start;
        op.SendAmount = true;
        op.Amount = amount;
        // The server sends at most what was asked for; a character takes up to four bytes.
        op.ReadLimit = Integer(std::min<Int64>(std::max<Int64>(Int64(amount) * (IsClob() ? 4 : 1),
                                                               buffer ? bufferLength : 0),
                                               0x7FFFFFFF));
        // Undecoded bytes can go straight into the caller's buffer. Decoded text changes size, so
        // its raw bytes are held in op.Data until they are converted.
        if (!decode) {
            op.ReadBuffer = static_cast<Byte*>(buffer);
            op.ReadCapacity = buffer ? bufferLength : 0;
        }
        op.Send();
        const Integer status = op.ReadReply(error);
        // Nor report more than was asked for and stored, whatever the server claims.
        Cardinal got = Cardinal(std::clamp<Int64>(op.Amount, 0, amount));
        // ReadCount is in bytes and got is in characters for a CLOB, so the stored bytes are
        // divided by the width before the two are compared.
        if (!decode && op.ReadBuffer)
            got = std::min(got, IsClob() ? op.ReadCount / Cardinal(w) : op.ReadCount);
        if (decode && buffer) {
            const String text = encoding->GetWideString(op.Data);
            if (wideCaller) {
                // Clearing the lowest bit of the buffer size keeps half a UTF-16 unit from being
                // written into an odd-sized buffer.
                const std::size_t bytes = std::min<std::size_t>(text.size() * 2, bufferLength & ~Cardinal(1));
                std::memcpy(buffer, text.data(), bytes);
            } else {
                const AnsiString ansi = StringToAnsi(text);
                std::memcpy(buffer, ansi.data(), std::min<std::size_t>(ansi.size(), bufferLength));
            }
        }
        const Cardinal next = start + got;
        Integer result = status;
        if (status == 0 || status == 1) {
            // For a 10-character CLOB read as UTF-16 through an 8-byte buffer, the pieces are 4, 4
            // and 2. The next positions are 5 and 9, both within Length, and then 11, which lies
            // past it and ends the read. A piece of nothing also ends it, so a caller looping on
            // 99 cannot spin forever.
            if (Length < next || got == 0)
                ReadPosition = 0;
            else {
                ReadPosition = next;
                result = streaming ? 99 : 0;
            }
        }
        // Binary and UTF-16 requests get the count as it stands; other CLOB requests get it scaled
        // by the width, so 10 characters at width 2 are reported as 20.
        amount = IsClob() && charsetId != NetCharsetUTF16 ? got * Cardinal(w) : got;
        return result;
    } catch (const std::exception& e) {
        return svc.ReportError(e, error);
    }
}

Integer TNetLobLocator::Write(TNetSvcCtxHandle& svc, TNetErrorHandle* error, Cardinal& amount, Cardinal offset,
                              const void* buffer, Cardinal bufferLength, Word charsetId, Byte form) {
    try {
        const bool wideCaller = IsClob() && (charsetId == NetCharsetUTF16 || UTF16());
        const Integer w = LobWidth(*this, svc);
        Cardinal bytes = wideCaller ? 2 * amount : amount;
        // Never more than the caller's buffer holds.
        bytes = std::min(bytes, buffer ? bufferLength : 0);
        // A private copy of the input, from which each pass of the loop takes what is still
        // unsent. With a null buffer bytes is 0, the loop never runs, and the call returns status
        // 0 with amount 0 and no request sent.
        const TBytes data(static_cast<const Byte*>(buffer), static_cast<const Byte*>(buffer) + bytes);
        bool convert = false;
        std::shared_ptr<const TNetEncoding> encoding;
        if (IsClob())
            encoding = LobTextEncoding(*this, svc, form == 0 ? CharsetForm : form, convert);
        // Encoding is also forced for a UTF-8 client, even when the LOB's charset matches it.
        const bool encode = IsClob() && (convert || wideCaller || svc.ClientCharsetId() == NetCharsetUTF8);

        Cardinal index = 0;
        // LOB positions start at 1, so an offset of 0 is taken as the beginning.
        Cardinal lobOffset = offset == 0 ? 1 : offset;
        Cardinal written = 0;
        Integer status = 0;
        // Each pass offers everything left and the server answers with how much it took. For 10
        // UTF-16 characters of which 6 are accepted, index moves to byte 12 and lobOffset from 1
        // to 7, and the next pass sends the last 4.
        while (index < bytes) {
            TBytes piece(data.begin() + index, data.end());
            if (encode) {
                String text;
                // Brings the caller's bytes to UTF-16 first: copied as they are for a wide caller,
                // decoded from the caller's charset when one was named, or else from the ANSI code
                // page. The LOB's own encoding is applied afterwards.
                if (wideCaller) {
                    text.resize(piece.size() / 2);
                    std::memcpy(text.data(), piece.data(), text.size() * 2);
                } else if (charsetId != 0) {
                    Integer second = svc.SecondCharsetId();
                    const Integer callerCharset = ResolveSecondCharset(second, svc.ClientCharsetId());
                    text = GetCharsetEncoding(callerCharset, svc.ClientCharsetId())->GetWideString(piece);
                } else
                    text = AnsiToString(std::string_view(reinterpret_cast<const char*>(piece.data()), piece.size()));
                piece = encoding->GetBytes(text);
            }
            TNetLobOperation op(svc.Connection(), svc);
            op.Operation = NetLobOpWrite;
            op.SourceLocator = &Locator;
            op.SourceOffset = lobOffset;
            op.SendAmount = true;
            op.Amount = 0;
            // Zero for binary data, which leaves the charset out of both the request and the
            // expected reply.
            op.CharsetId = IsClob() ? Word(svc.ClientCharsetId()) : 0;
            op.WriteData = piece.data();
            op.WriteCount = Cardinal(piece.size());
            op.Send();
            op.SendData();
            status = op.ReadReply(error);
            const Cardinal count = Cardinal(std::max<Int64>(op.Amount, 0));
            // Stopping on a zero count is what ends the loop when the server accepts nothing;
            // index would otherwise never advance.
            if (status != 0 || count == 0)
                break;
            index += wideCaller ? count * 2 : IsClob() ? count * Cardinal(w) : count;
            lobOffset += count;
            written += count;
        }
        // Set after an early stop as well, so the caller learns how much arrived before a failure
        // status. An exception leaves amount as it was passed in.
        amount = written;
        return status;
    } catch (const std::exception& e) {
        return svc.ReportError(e, error);
    }
}

Integer TNetLobLocator::Trim(TNetSvcCtxHandle& svc, TNetErrorHandle* error, Cardinal newLength) {
    void* errorHandle = error ? error->AsHandle() : nullptr;
    Cardinal length = 0;
    CheckOCIStatus(GetLength(svc, error, length), errorHandle);
    // An empty LOB has nothing to cut, so no statement is run.
    if (length == 0)
        return 0;
    // Trimming runs dbms_lob.trim in a PL/SQL block rather than a LOB operation. Every step goes
    // through CheckOCIStatus, so failures are raised and the returned status is 0.
    TNetStmtHandle statement(svc.Parent());
    statement.SetServiceContext(&svc);
    CheckOCIStatus(statement.Prepare(error, "begin dbms_lob.trim(:1,:2); end;"), errorHandle);
    // The binds are given the addresses of self and value, so both must stay alive and in place
    // until Execute has run.
    void* self = AsHandle();
    Integer value = Integer(newLength);
    TNetBindHandle* bind = nullptr;
    CheckOCIStatus(statement.BindByPos(bind, error, 1, &self, sizeof self, DataType, nullptr, nullptr, 0, nullptr),
                   errorHandle);
    CheckOCIStatus(statement.BindByPos(bind, error, 2, &value, sizeof value, 3, nullptr, nullptr, 0, nullptr),
                   errorHandle);
    CheckOCIStatus(statement.Execute(error, 1, 0), errorHandle);
    return 0;
}

Integer TNetLobLocator::CreateTemporary(TNetSvcCtxHandle& svc, TNetErrorHandle* error, Word, Byte form, Byte lobType) {
    try {
        // ReadReply reads back as many bytes as were sent, so this size also fixes the length of
        // the locator the server fills in.
        Locator.assign(86, 0);
        Locator[1] = 84;
        DataType = lobType == 2 || lobType == 3 ? 112 : 113;
        CharsetForm = form == 0 ? 1 : form;
        // Zero marks a binary LOB, which has no charset; the branch below depends on it. Text
        // takes the server's national charset for form 2 and the client's otherwise.
        const Integer charset = lobType == 1 ? 0 : CharsetForm == 2 ? svc.ServerNCharsetId() : svc.ClientCharsetId();
        TNetLobOperation op(svc.Connection(), svc);
        op.Operation = NetLobOpCreateTemporary;
        op.SourceLocator = &Locator;
        op.SendAmount = true;
        op.Amount = 10;
        op.SendNullFlag = true;
        if (charset != 0) {
            op.CharsetId = Word(charset);
            op.DestinationLength = 10;
            // The create call has no positions to send, so the form travels in the source offset
            // and the type code, 112 or 113, in the destination offset.
            op.SourceOffset = CharsetForm;
            op.DestinationOffset = 112;
        } else {
            // Must not be zero: Send() and ReadReply() both treat zero as no charset field, and
            // the create layout here carries one for binary LOBs too.
            op.CharsetId = 1;
            op.DestinationOffset = 113;
        }
        op.Send();
        const Integer status = op.ReadReply(error);
        Temporary = true;
        // Drops any position left from a value this locator read earlier, so the next piecewise
        // read starts from the beginning.
        ReadPosition = 0;
        return status;
    } catch (const std::exception& e) {
        return svc.ReportError(e, error);
    }
}

Integer TNetLobLocator::OCILobFreeTemporary(TNetSvcCtxHandle& svc, TNetErrorHandle* error) {
    try {
        TNetLobOperation op(svc.Connection(), svc);
        op.Operation = NetLobOpFreeTemporary;
        op.SourceLocator = &Locator;
        op.Send();
        const Integer status = op.ReadReply(error);
        // The local state is dropped once a reply has been read, whatever its status. An exception
        // before this point keeps the locator and its Temporary mark.
        Locator.clear();
        Temporary = false;
        ReadPosition = 0;
        return status;
    } catch (const std::exception& e) {
        return svc.ReportError(e, error);
    }
}
