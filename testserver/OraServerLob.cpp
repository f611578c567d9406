// LOBs on the wire: locators in rows and binds, the LOB operation call, and the character
// data of CLOBs in the character set the client expects for each LOB.
#include "testserver/OraServerConnection.h"

#include "testserver/OraLob.h"

namespace {

constexpr Cardinal kLobGetLength = 1;
constexpr Cardinal kLobRead = 2;
constexpr Cardinal kLobWrite = 64;
constexpr Cardinal kLobCreateTemporary = 272;
constexpr Cardinal kLobFreeTemporary = 273;
// The longest locator a client can hold: one that carries 65,535 bytes of its value.
constexpr Cardinal kMaxLocator = Cardinal(kLobInlineHeader) + 0xFFFF;

bool IsLobWire(Byte wireType) { return wireType >= 112 && wireType <= 114; }

}  // namespace

// Stored and temporary LOBs can differ in character set, and which way depends on queriedVersion_:
// 8174 / 100 gives 81, 9204 / 1000 gives 9. An NCLOB uses ncharsetId, except a temporary one under
// 81, which uses the client's set. A CLOB uses charsetId when temporary under 9 or stored under
// 81, and the client's set otherwise.
int OraServerConnection::LobCharset(OraType kind, bool temporary) const {
    const OraServerOptions& o = host_.Options();
    const bool release81 = queriedVersion_ / 100 == 81;
    const bool release9 = queriedVersion_ / 1000 == 9;
    if (kind == OraType::NClob) return !temporary || !release81 ? o.ncharsetId : clientCharset_;
    if ((temporary && release9) || (!temporary && release81)) return o.charsetId;
    return clientCharset_;
}

// A BLOB goes out as it stands, text in the set LobCharset picks. LobText is the way back: both
// must pass the same kind and temporary flag, or text is decoded in another set than it is sent
// in.
std::vector<Byte> OraServerConnection::LobBytes(const OraValue& lob) {
    const std::string& data = lob.LobData();
    if (lob.Type() == OraType::Blob) return {data.begin(), data.end()};
    return EncodeIn(LobCharset(lob.Type(), lob.LobRef().IsTemporary()), data);
}

std::string OraServerConnection::LobText(const std::vector<Byte>& bytes, OraType kind, bool temporary) const {
    if (kind == OraType::Blob) return {bytes.begin(), bytes.end()};
    return DecodeIn(LobCharset(kind, temporary), bytes);
}

// A LOB computed by the statement becomes a temporary LOB of the session, as on the server.
std::vector<Byte> OraServerConnection::LocatorOf(const OraValue& value) {
    OraValue lob = value;
    // A locator needs a place to point to, so a value held in neither a table nor the session is
    // stored first. LobBytes must come after this, since its character set depends on whether the
    // LOB is temporary.
    if (!lob.LobRef().InTable() && !lob.LobRef().IsTemporary())
        lob = session_->CreateTemporaryLob(lob.Type(), lob.LobData());
    const int limit = host_.Options().inlineLobLimit;
    if (limit > 0 && lob.LobLoaded()) {
        std::vector<Byte> bytes = LobBytes(lob);
        // The limit counts encoded bytes, not characters, and is capped: 100,000 still inlines at
        // most 65,535 bytes. Empty, unloaded and longer values get a plain locator, as does every
        // value when the limit is 0 or less.
        if (!bytes.empty() && bytes.size() <= size_t(std::min(limit, 0xFFFF)))
            return MakeInlineLobLocator(lob.Type(), lob.LobRef(), bytes);
    }
    return MakeLobLocator(lob.Type(), lob.LobRef());
}

void OraServerConnection::WriteValue(OraTtcWriter& writer, const OraValue& value, const Descriptor& d) {
    if (WriteFittingText(writer, value, d) || WriteFittingNumber(writer, value, d)) return;
    int returnCode = 0;
    std::vector<Byte> bytes = EncodeValue(value, d, returnCode);
    // When ttc_ is 6 or more, a LOB has its byte count in front of the value. An empty one is a
    // zero count and -1, with no value part between.
    if (IsLobWire(d.wireType) && ttc_ >= 6) {
        if (bytes.empty()) {
            writer.UB4(0);
            writer.UB2(-1);
            return;
        }
        writer.UB4(Integer(bytes.size()));
    }
    writer.Value(bytes);
    writer.UB2(returnCode);
}

// The client's locator: checked, and its data left to be read where the LOB lives when a
// statement uses it.
OraValue OraServerConnection::ReadLocatorValue(const Descriptor& d) {
    // The same count that WriteValue puts in front; it has to match the value that follows.
    const Cardinal announced = ttc_ >= 6 ? reader_.ReadUB4() : 0;
    const std::vector<Byte> bytes = reader_.ReadValue(kMaxLocator);
    if (ttc_ >= 6 && announced != bytes.size()) RaiseOra(kOraInvalidLobLocator);
    if (bytes.empty()) return OraValue::Null();
    const OraLobLocator locator = ParseLobLocator(bytes);
    // Only BLOB against character data is compared, so an NCLOB locator passes where a CLOB is
    // expected.
    if ((locator.kind == OraType::Blob) != (d.wireType == 113))
        RaiseOra(kOraInconsistentTypes, std::string("inconsistent datatypes: expected ") +
                                            (d.wireType == 113 ? "BLOB" : "CLOB") + " got " + OraTypeName(locator.kind));
    return OraValue::Lob(locator.kind, {}, locator.where, false);
}

// The flags and lengths come first, then the parts they announce, so the order of these reads is
// the message format. The request is read in full before the try block: a malformed one throws out
// of the method, while a failed operation is answered with a status.
void OraServerConnection::LobOperation() {
    const Byte sourcePresent = reader_.ReadUB1();
    const Cardinal sourceLength = reader_.ReadUB4();
    const Byte destinationPresent = reader_.ReadUB1();
    const Cardinal destinationLength = reader_.ReadUB4();
    const Cardinal sourceOffset = reader_.ReadUB4();
    const Cardinal destinationOffset = reader_.ReadUB4();
    const Byte charsetPresent = reader_.ReadUB1();
    const Byte amountPresent = reader_.ReadUB1();
    const Byte nullPresent = reader_.ReadUB1();
    const Cardinal operation = reader_.ReadUB4();
    reader_.ReadUB1();
    reader_.ReadUB1();
    if ((sourcePresent && sourceLength > kMaxLocator) || (destinationPresent && destinationLength > kMaxLocator))
        throw EOraProtocolError("LOB locator too long");
    const std::vector<Byte> source = sourcePresent ? reader_.ReadRaw(sourceLength) : std::vector<Byte>();
    // The operations below do not use it, but it must be consumed to reach the fields behind it.
    if (destinationPresent) reader_.ReadRaw(destinationLength);
    const Cardinal charset = charsetPresent ? reader_.ReadUB4() : 0;
    const Cardinal amount = amountPresent ? reader_.ReadUB4() : 0;
    std::vector<Byte> data;
    if (operation == kLobWrite) {
        if (reader_.ReadUB1() != 14) throw EOraProtocolError("LOB data expected");
        data = reader_.ReadValue();
    }

    Status status;
    // Collected apart from writer_, so that the data of an operation that fails halfway can be
    // dropped and the status sent alone.
    OraTtcWriter reply;
    std::vector<Byte> locatorBack = source;
    Int64 amountBack = 0;
    bool sendsLocator = true;
    HoldReply();
    try {
        if (!RequireLogon(status)) throw EOraServerError(status.code, status.text);
        host_.WithEngine([&](OraEngine&) {
            if (operation == kLobCreateTemporary) {
                // The new locator takes the place of the client's in the reply, so the one sent
                // must already have that size.
                if (source.size() != kLobLocatorSize) RaiseOra(kOraInvalidLobLocator);
                // For this operation the offsets carry the kind: destination 113 is a BLOB, 112 a
                // CLOB, and 112 with source 2 an NCLOB.
                const OraType kind = destinationOffset == 113 ? OraType::Blob
                                     : destinationOffset != 112 ? OraType::Null
                                     : sourceOffset == 2        ? OraType::NClob
                                                                : OraType::Clob;
                const OraValue lob = session_->CreateTemporaryLob(kind);
                locatorBack = MakeLobLocator(kind, lob.LobRef());
                amountBack = amount;
                return;
            }
            const OraLobLocator locator = ParseLobLocator(source);
            const OraLobRef& where = locator.where;
            if (operation == kLobFreeTemporary) {
                if (!where.IsTemporary()) RaiseOra(kOraInvalidLobLocator);
                session_->FreeTemporaryLob(where);
                sendsLocator = false;
                return;
            }
            // A temporary LOB is read where the session keeps it: a piece costs its own size,
            // not the whole value's.
            OraValue loaded;
            if (!where.IsTemporary()) loaded = session_->LoadLob(OraValue::Lob(locator.kind, {}, where, false));
            const OraValue& lob = where.IsTemporary() ? session_->TemporaryLob(where, locator.kind) : loaded;
            switch (operation) {
                case kLobGetLength: amountBack = LobLength(lob.Type(), lob.LobData()); break;
                case kLobRead: {
                    const Int64 wanted = amountPresent ? Int64(amount) : LobLength(lob.Type(), lob.LobData());
                    const std::string slice = LobSlice(lob.Type(), lob.LobData(), Int64(sourceOffset), wanted);
                    const std::vector<Byte> bytes =
                        lob.Type() == OraType::Blob ? std::vector<Byte>(slice.begin(), slice.end())
                                                    : EncodeIn(LobCharset(lob.Type(), where.IsTemporary()), slice);
                    if (!bytes.empty()) {
                        reply.UB1(14);
                        reply.Value(bytes);
                    }
                    // Measured on the slice before encoding, so the amount does not grow with the
                    // bytes a character takes on the wire.
                    amountBack = LobLength(lob.Type(), slice);
                    break;
                }
                case kLobWrite: {
                    const OraType kind = lob.Type();
                    const std::string piece = LobText(data, kind, where.IsTemporary());
                    session_->WriteLob(where, kind, LobWritten(kind, lob.LobData(), Int64(sourceOffset), piece));
                    amountBack = LobLength(kind, piece);
                    break;
                }
                default: RaiseUnimplemented("LOB operation " + std::to_string(operation));
            }
        });
    } catch (const Exception& e) {
        reply.Bytes().clear();
        WriteStatusOf(e, status);
        sendsLocator = false;
    }
    writer_.Raw(reply.Bytes());
    if (sendsLocator) {
        // The locator goes back in place: exactly as long as the one the client sent.
        writer_.UB1(8);
        writer_.Raw(locatorBack);
        if (charsetPresent) writer_.UB2(Integer(charset));
        // Capped to fit a signed 32-bit value: 3,000,000,000 goes out as 2,147,483,647.
        if (amountPresent) writer_.UB4(Integer(std::min<Int64>(amountBack, 0x7FFFFFFF)));
        if (nullPresent) writer_.UB2(0);
    }
    WriteStatus(status);
    SendReply();
}
