/*
 * Plays the client's side of a database session: calls go out field by field, and replies are read
 * as a stream of messages told apart by their leading byte. Connect, Negotiate and Logon must run
 * in that order, which Open does. Negotiate stores the TTC version, and later calls consult it
 * because several layouts gain or lose fields with it. The calls share one connection, so a reply
 * has to be read to its end before the next call is written. Server errors come back as TtcStatus
 * codes, while an unexpected message raises runtime_error.
 */
#include "TtcScriptClient.h"

#include "dataaccess/oranet/NetNumber.h"
#include "dataaccess/oranet/NetSocketTransport.h"
#include "dataaccess/oranet/OraCrypt.h"

#include "platform/rtl/FormatSettings.h"

#include <stdexcept>

namespace {

const char* const kTypeTableHex =
    "0101010002020A00080801000C0C0A001717010018180100191901001A1A01001B1B01001C1C01001D1D01001E1E0100"
    "1F1F010020200100212101000A0A01000B0B010022220100232301002424010025250100262601002828010029290100"
    "2A2A01002B2B01002C2C01002D2D01002E2E01002F2F0100303001003131010032320100333301003434010035350100"
    "363601003737010038380100393901003A3A01003B3B01003C3C01003D3D01003E3E01003F3F01004040010041410100"
    "42420100434301004747010048480100494901004B4B01004D4D01004E4E01004F4F0100505001005151010052520100"
    "5353010054540100555501005656010057570100595901005A5A01005C5C01005D5D0100626201006363010067670100"
    "6B6B010075750100787801007C7C01007D7D01007E7E01007F7F01008080010081810100828201008383010084840100"
    "85850100868601008787010088880100898901008A8A01008B8B01008C8C01008D8D01008E8E01008F8F010090900100"
    "91910100949401009595010096960100979701009D9D01009E9E01009F9F0100A0A00100A1A10100A2A20100A3A30100"
    "A4A40100A5A50100A6A60100A7A70100A8A80100A9A90100AAAA0100ABAB0100ADAD0100AEAE0100AFAF0100B0B00100"
    "B1B10100B4B40100B5B50100B6B60100B7B70100E7E7010003020A0004020A000501010006020A0007020A0009010100"
    "0D000E000F17010010001100120013001400150016002778015D012601003A0044020A00450046004A004C0058005B02"
    "0A005E0101005F17010060600100616001006400650066660100680069006A6A01006B006C6D01006D6D01006E6F0100"
    "6F6F010070700100717101007272010073730100746601007600770079007A007B00880092920100930098020A009902"
    "0A009A020A009B0101009C0C0A00AC020A00AE0000"
    ;

AnsiString Text(const std::vector<Byte>& bytes) { return AnsiString(bytes.begin(), bytes.end()); }

// Stands in for a status when the server answers with the bare message 9, which carries no fields:
// code, row count and the rest keep their zero defaults, so a caller testing code sees success.
TtcStatus DoneMessage() {
    TtcStatus s;
    s.message = 9;
    return s;
}

// Raises rather than recording a test failure, because after an unexpected byte the position in
// the stream is unknown and further reads would misinterpret what follows.
void Check(bool condition, const std::string& what) {
    if (!condition) throw std::runtime_error("script client: " + what);
}

}  // namespace

// The hex text is decoded on the first call and kept in a function-local static, so the returned
// reference stays valid and later negotiations reuse the same bytes.
const std::vector<Byte>& ClientTypeTable() {
    static const std::vector<Byte> table = [] {
        TBytes bytes = HexDecode(kTypeTableHex);
        return std::vector<Byte>(bytes.begin(), bytes.end());
    }();
    return table;
}

// An empty text has no bytes and leaves maxLength at 0, so it equals what Null() builds and goes
// out as NULL.
TtcBind TtcBind::Text(const std::string& text) { return TtcBind{1, {text.begin(), text.end()}, 0}; }

// The maximum of 22 is fixed instead of following the encoded length, so the descriptor stays the
// same whatever number is bound.
TtcBind TtcBind::Number(Int64 value) {
    TBytes n = TNetNumber::FromInt(value);
    return TtcBind{2, {n.begin(), n.end()}, 22};
}

// Parses with the invariant format settings, so the decimal separator in a test's text does not
// depend on the machine's locale.
TtcBind TtcBind::NumberText(const std::string& decimal) {
    TBytes n = TNetNumber::Parse(decimal, TFormatSettings::Invariant());
    return TtcBind{2, {n.begin(), n.end()}, 22};
}

TtcScriptClient::TtcScriptClient()
    : connection_(std::make_unique<TTNSConnection>(std::make_unique<TNetSocketTransport>())) {}

TtcScriptClient::~TtcScriptClient() = default;

// Representation flags outlive a connection attempt, and Negotiate changes them. They are put back
// first so that a new handshake starts in the plain form; FlagCounted stays 0 until Negotiate
// raises it to 2 in the middle of its data-type message.
void TtcScriptClient::Connect(int port, const std::string& sid, Integer timeoutMs) {
    connection_->ResetRepresentationFlags();
    connection_->SetRepresentationFlag(TTNSConnection::FlagCounted, 0);
    connection_->Connect("127.0.0.1", port, timeoutMs, sid);
}

// Runs two exchanges, protocol then data types. What the first one yields (ttc_, the banner and
// the charsets) shapes the second, and the representation flags are switched to their session
// values only after both replies are consumed.
int TtcScriptClient::Negotiate(std::vector<Byte> offered) {
    TTNSConnection& c = *connection_;
    c.WriteUB1(1);
    // A zero ends the version list, so the default goes out as 6, 5, 4, 0. The parameter is taken
    // by value, which keeps this append away from the caller's vector.
    offered.push_back(0);
    c.WriteRaw(offered);
    const std::string product = "NET_TTC-8.1.0";
    // The extra byte is the string's terminating NUL, which data() guarantees to be there.
    c.WriteRaw(std::span<const Byte>(reinterpret_cast<const Byte*>(product.data()), product.size() + 1));
    Check(c.ReadUB1() == 1, "protocol reply expected");
    ttc_ = c.ReadUB1();
    c.ReadUB1();
    banner_ = c.ReadNulText(50);
    serverCharset_ = c.ReadUB2();
    c.ReadUB1();
    Integer n = c.ReadUB2();
    // Elements of five bytes that the client has no use for; they still have to be taken off the
    // stream, or the next field would be read from inside them.
    if (n) c.ReadRaw(5 * n);
    if (ttc_ > 4) {
        // This length is read with the integer flag at 0 whatever form is in force, and the flag
        // is restored at once so that the following fields are read as before.
        Byte saved = c.RepresentationFlag(TTNSConnection::FlagIntegers);
        c.SetRepresentationFlag(TTNSConnection::FlagIntegers, 0);
        Integer length = c.ReadUB2();
        c.SetRepresentationFlag(TTNSConnection::FlagIntegers, saved);
        TBytes block = c.ReadRaw(length);
        Check(block.size() > 6, "national charset block too short");
        // The block holds two parts of variable size whose lengths are in bytes 5 and 6, and the
        // charset id follows them, high byte first. With lengths 1 and 2, p is 12, so the block
        // needs at least 14 bytes. The check above makes reading bytes 5 and 6 possible; the one
        // below covers p and p + 1.
        size_t p = size_t(block[5]) + block[6] + 9;
        Check(p + 1 < block.size(), "national charset block too short");
        serverNCharset_ = block[p] * 256 + block[p + 1];
    }
    // Two more blocks, each led by its own length byte, are skipped for TTC versions above 5.
    if (ttc_ > 5)
        for (int k = 0; k < 2; ++k) c.ReadRaw(c.ReadUB1());

    c.WriteUB1(2);
    // The server's own charset is sent back in both places, so client and server work in the same
    // one; ValueContext reports the same pair.
    c.WriteUB2(Word(serverCharset_));
    c.WriteUB2(Word(serverCharset_));
    c.SetRepresentationFlag(TTNSConnection::FlagCounted, 2);
    c.WriteUB1(2);
    if (ttc_ > 5) {
        std::vector<Byte> compile(21, 0);
        compile[17] = 3;
        c.WriteUB1(21);
        c.WriteRaw(compile);
        c.WriteUB1(1);
        c.WriteUB1(2);
    }
    c.WriteRaw(ClientTypeTable());
    Check(c.ReadUB1() == 2, "data-type reply expected");
    // Skips the server's table up to the first two zero bytes in a row. Starting previous at 1
    // keeps a zero in first place from counting as a pair: for 0, 5, 0, 0 the loop ends on the
    // fourth byte.
    for (Byte previous = 1;;) {
        Byte b = c.ReadUB1();
        if (b == 0 && previous == 0) break;
        previous = b;
    }
    // From here on both directions use the session's representation. Setting these flags any
    // earlier would change how the bytes of the negotiation itself are written and read.
    c.SetRepresentationFlag(0, 0);
    c.SetRepresentationFlag(1, 1);
    c.SetRepresentationFlag(2, 1);
    c.SetRepresentationFlag(3, 1);
    return ttc_;
}

// Writes either logon step: function 0x52 for the first, 0x51 for the second. The message has two
// halves, first presence marks and lengths, then the texts themselves, so a text added or moved in
// one half must be added or moved in the other.
void TtcScriptClient::WriteLogon(const std::string& user, const std::string& passwordData, bool first) {
    TTNSConnection& c = *connection_;
    const AnsiString terminal = "qvterm", machine = "qvdomain\\qvhost", osUser = "tester", process = "4242:1",
                     program = "testserver_tests";
    SendCall(first ? 0x52 : 0x51);
    c.WritePointer(!user.empty());
    c.WriteUB4(Cardinal(user.size()));
    c.WritePointer(!passwordData.empty());
    c.WriteUB4(Cardinal(passwordData.size()));
    c.WriteUB4(0);
    c.WriteUB4(0);
    c.WriteUB4(0);
    c.WriteBool(false);
    for (const AnsiString* t : {&terminal, &machine, &osUser}) {
        c.WritePointer(!t->empty());
        c.WriteUB4(Cardinal(t->size()));
    }
    c.WriteUB4(4096);
    for (const AnsiString* t : {&process, &program}) {
        c.WritePointer(!t->empty());
        c.WriteUB4(Cardinal(t->size()));
    }
    c.WriteUB2(0);
    c.WriteUB4(0);
    c.WriteBool(false);
    c.WriteUB4(0);
    c.WriteBool(first);
    c.WriteUB4(16);
    c.WriteBool(first);
    // The contents follow in the order in which their lengths were announced: user, password data,
    // terminal, machine, osUser, process, program.
    c.WriteText(user);
    c.WriteChunked(std::span<const Byte>(reinterpret_cast<const Byte*>(passwordData.data()), passwordData.size()));
    for (const AnsiString* t : {&terminal, &machine, &osUser, &process, &program}) c.WriteText(*t);
}

// The first step sends the user without a password and collects a session key from message 8
// before the status arrives. The second step proves the password: its hash decrypts the session
// key, and that key encrypts the password, so the clear text is not sent.
TtcStatus TtcScriptClient::Logon(const std::string& user, const std::string& password) {
    TTNSConnection& c = *connection_;
    WriteLogon(user, {}, true);
    AnsiString key;
    for (;;) {
        Byte m = c.ReadUB1();
        if (m == 8) {
            c.ReadUB2();
            key = Text(c.ReadShortText(16));
            continue;
        }
        Check(m == 4, "logon reply expected");
        TtcStatus s = ReadStatusBody();
        // Without a key there is nothing to encrypt with, so even a status of code 0 ends the
        // logon here and is handed to the caller.
        if (s.code != 0 || key.empty()) return s;
        break;
    }
    Check(key.size() == 16, "session key of 16 digits expected");
    TBytes hash = OraPasswordHash(user, password);
    TBytes sessionKey = OraDecrypt(hash, key);
    TBytes padded(password.begin(), password.end());
    // The password is filled with zero bytes to a multiple of 8, and the number added is appended
    // to the hex text as one digit. Five characters get pad 3 and end in '3'; eight characters get
    // pad 0, because the outer % 8 turns 8 into 0.
    size_t pad = (8 - padded.size() % 8) % 8;
    padded.resize(padded.size() + pad, 0);
    TBytes cipher = OraEncrypt(sessionKey, padded);
    std::string data = HexEncode(cipher) + char('0' + pad);
    WriteLogon(user, data, false);
    return ReadStatusMessage();
}

void TtcScriptClient::Open(int port, const std::string& user, const std::string& password) {
    Connect(port);
    Negotiate();
    TtcStatus s = Logon(user, password);
    Check(s.code == 0, "logon failed: " + s.text);
}

void TtcScriptClient::SendCall(Byte function) {
    connection_->WriteUB1(3);
    connection_->WriteUB1(function);
    connection_->WriteUB1(0);
}

// A warning (message 15) is much shorter than a status and has its own layout, so it fills only
// message, code and text; the other fields stay 0.
TtcStatus TtcScriptClient::ReadStatusMessage() {
    Byte m = connection_->ReadUB1();
    if (m == 15) {
        TtcStatus s;
        s.message = 15;
        s.code = connection_->ReadUB2();
        connection_->ReadUB2();
        connection_->ReadUB2();
        if (s.code) s.text = Text(connection_->ReadCLR());
        return s;
    }
    Check(m == 4, "status expected, got message " + std::to_string(m));
    return ReadStatusBody();
}

// Expects the message byte 4 to be consumed already. The reads follow the wire order, and those
// whose result is dropped are needed to keep the later fields aligned.
TtcStatus TtcScriptClient::ReadStatusBody() {
    TTNSConnection& c = *connection_;
    TtcStatus s;
    s.message = 4;
    s.rowCount = c.ReadUB4();
    s.code = c.ReadUB2();
    c.ReadUB2();
    c.ReadUB2();
    s.cursor = c.ReadUB2();
    s.errorPosition = c.ReadUB2();
    s.commandType = c.ReadUB1();
    c.ReadUB1();
    c.ReadUB2();
    c.ReadUB2();
    c.ReadUB1();
    c.ReadUB1();
    s.rowidObject = Cardinal(c.ReadUB4());
    s.rowidFile = c.ReadUB2();
    c.ReadUB1();
    s.rowidBlock = Cardinal(c.ReadUB4());
    s.rowidRow = c.ReadUB2();
    c.ReadUB4();
    c.ReadUB1();
    c.ReadUB1();
    c.ReadUB2();
    s.iterations = Cardinal(c.ReadUB4());
    // The text is on the wire only with a nonzero code; reading it after a success would consume
    // bytes of the next reply or wait for bytes that do not come.
    if (s.code) s.text = Text(c.ReadCLR());
    return s;
}

// The cursor number arrives in message 8 and the call is finished by message 9, so the number is
// held until then. A status in place of these is raised as an exception, since the return value
// has no room for an error.
Cardinal TtcScriptClient::OpenCursor() {
    TTNSConnection& c = *connection_;
    SendCall(2);
    c.WritePointer(true);
    c.WriteUB4(0);
    Cardinal cursor = 0;
    for (;;) {
        Byte m = c.ReadUB1();
        if (m == 8) cursor = Cardinal(c.ReadUB4());
        else if (m == 9) return cursor;
        else if (m == 4) throw std::runtime_error("open cursor failed: " + ReadStatusBody().text);
        else throw std::runtime_error("unexpected message " + std::to_string(m));
    }
}

TtcStatus TtcScriptClient::CloseCursor(Cardinal cursor) {
    SendCall(8);
    connection_->WriteUB4(cursor);
    Byte m = connection_->ReadUB1();
    if (m == 9) return DoneMessage();
    Check(m == 4, "close reply expected");
    return ReadStatusBody();
}

// For calls without arguments: the header is the whole request, and the answer is either the bare
// message 9 or a full status.
TtcStatus TtcScriptClient::SimpleCall(Byte function) {
    SendCall(function);
    Byte m = connection_->ReadUB1();
    if (m == 9) return DoneMessage();
    Check(m == 4, "call reply expected");
    return ReadStatusBody();
}

void TtcScriptClient::Disconnect() { connection_->Disconnect(); }

// Describes one bind or define. The four trailing fields exist only above TTC 4; sending them to a
// TTC 4 server would shift whatever follows.
void TtcScriptClient::WriteDescriptor(Byte wireType, Cardinal maxLength) {
    TTNSConnection& c = *connection_;
    c.WriteUB1(wireType);
    c.WriteUB1(1);
    c.WriteUB1(0);
    c.WriteUB1(0);
    c.WriteUB4(maxLength);
    c.WriteUB4(0);
    c.WriteUB4(0);
    if (Newer()) {
        c.WriteArrayLength(0);
        c.WriteUB2(0);
        c.WriteUB4(0);
        c.WriteUB1(1);
    }
}

// Writes the part that executes, fetches and blocks have in common. The caller must follow it with
// exactly as many descriptors as the defines and binds counts announce, and then with the bind
// rows if its options call for them.
void TtcScriptClient::SendAllHeader(Cardinal options, Cardinal cursor, const std::string& sql, Cardinal defines,
                                    Cardinal binds, Cardinal arrayValue) {
    TTNSConnection& c = *connection_;
    SendCall(71);
    c.WriteUB4(options);
    c.WriteUB4(cursor);
    c.WritePointer(!sql.empty());
    c.WriteUB4(Cardinal(sql.size()));
    c.WritePointer(false);
    c.WriteUB4(0);
    c.WritePointer(true);
    c.WriteUB4(7);
    c.WriteBool(true);
    c.WriteUB4(2);
    c.WriteBool(false);
    c.WritePointer(defines != 0);
    c.WriteUB4(defines);
    c.WritePointer(binds != 0);
    c.WriteUB4(binds);
    c.WriteText(sql);
    // Seven elements, matching the 7 announced above. The second carries the caller's amount: 1
    // for a single execution, the number of bind rows in ExecuteRows, the rows wanted in a fetch.
    const Cardinal array[7] = {1, arrayValue, 0, 0, 0, 0, 0};
    c.WriteUB4Array(array);
}

TtcStatus TtcScriptClient::Execute(Cardinal cursor, const std::string& sql, const std::vector<TtcBind>& binds,
                                   Cardinal options) {
    SendExecute(cursor, sql, binds, options);
    return ReadStatusMessage();
}

void TtcScriptClient::SendExecute(Cardinal cursor, const std::string& sql, const std::vector<TtcBind>& binds,
                                  Cardinal options) {
    TTNSConnection& c = *connection_;
    // Bit 8 tells that binds follow, so it is set only when there are some. The default 0x21 with
    // one bind becomes 0x8029. The statement text is sent only with bit 1, so executing again with
    // 0x20 sends an empty one even if the caller passes sql.
    options |= 0x8000;
    if (!binds.empty()) options |= 8;
    SendAllHeader(options, cursor, (options & 1) ? sql : std::string(), 0, Cardinal(binds.size()), 1);
    // A length of 0 is never announced: a NULL text bind has neither bytes nor a maximum and is
    // described with length 1.
    for (const TtcBind& b : binds)
        WriteDescriptor(b.wireType, b.maxLength ? b.maxLength : std::max<Cardinal>(1, Cardinal(b.bytes.size())));
    if (!binds.empty()) {
        c.WriteUB1(7);
        for (const TtcBind& b : binds) c.WriteChunked(b.bytes.data(), 0, Integer(b.bytes.size()));
    }
}

// One set of descriptors serves all the rows, so the rows must be as wide as the first and agree
// with its wire types.
TtcStatus TtcScriptClient::ExecuteRows(Cardinal cursor, const std::string& sql,
                                       const std::vector<std::vector<TtcBind>>& rows) {
    TTNSConnection& c = *connection_;
    Check(!rows.empty() && !rows[0].empty(), "bind rows expected");
    SendAllHeader(0x21 | 0x8000 | 8, cursor, sql, 0, Cardinal(rows[0].size()), Cardinal(rows.size()));
    for (size_t k = 0; k < rows[0].size(); ++k) {
        // The column's descriptor has to cover its longest value: texts of 3 and 7 bytes give 7,
        // and numbers give 22 through their maxLength. Starting at 1 covers a column of NULL
        // texts.
        Cardinal longest = 1;
        for (const auto& row : rows) longest = std::max(longest, std::max(row[k].maxLength, Cardinal(row[k].bytes.size())));
        WriteDescriptor(rows[0][k].wireType, longest);
    }
    for (const auto& row : rows) {
        c.WriteUB1(7);
        for (const TtcBind& b : row) c.WriteChunked(b.bytes.data(), 0, Integer(b.bytes.size()));
    }
    return ReadStatusMessage();
}

TtcStatus TtcScriptClient::Fetch(Cardinal cursor, const std::vector<TtcDefine>& defines, Cardinal rows,
                                 std::vector<TtcRow>& out) {
    SendFetch(cursor, defines, rows);
    return ReadFetchReply(defines.size(), out);
}

void TtcScriptClient::SendFetch(Cardinal cursor, const std::vector<TtcDefine>& defines, Cardinal rows) {
    SendAllHeader(0x40 | 0x8000 | 0x10, cursor, {}, Cardinal(defines.size()), 0, rows);
    for (const TtcDefine& d : defines) WriteDescriptor(d.wireType, d.maxLength);
}

// Appends rows to out without clearing it, so successive fetches accumulate, and rows that came
// before an error status are kept. A row is accepted only after a header (message 6), whose layout
// depends on the TTC version.
TtcStatus TtcScriptClient::ReadFetchReply(size_t defines, std::vector<TtcRow>& out) {
    TTNSConnection& c = *connection_;
    bool header = false;
    for (;;) {
        Byte m = c.ReadUB1();
        if (m == 4) return ReadStatusBody();
        if (m == 6) {
            if (Newer()) {
                c.ReadUB1();
            } else {
                c.ReadUB1();
                c.ReadUB1();
            }
            c.ReadUB2();
            c.ReadUB2();
            if (Newer()) c.ReadUB2();
            // The loop below takes one value per define in each row, so a reply that announces a
            // bit vector is refused instead of being misread.
            Check(c.ReadUB2() == 0, "bit vector announced");
            header = true;
            continue;
        }
        Check(m == 7 && header, "unexpected message " + std::to_string(m));
        TtcRow row;
        for (size_t k = 0; k < defines; ++k) {
            TtcValue v;
            Integer count = 0;
            TBytes bytes = c.ReadCountedChunked(count);
            v.bytes.assign(bytes.begin(), bytes.end());
            v.returnCode = c.ReadUB2();
            row.push_back(v);
        }
        out.push_back(row);
    }
}

TtcColumn TtcScriptClient::ReadColumnDescription() {
    TTNSConnection& c = *connection_;
    TtcColumn col;
    col.dataType = c.ReadUB1();
    c.ReadUB1();
    col.precision = c.ReadUB1();
    // NUMBER sends its scale in 16 bits, and the cast restores the sign: 65534 becomes -2. Other
    // types send a single unsigned byte.
    col.scale = col.dataType == 2 ? SmallInt(c.ReadUB2()) : c.ReadUB1();
    col.dataSize = c.ReadUB4();
    c.ReadUB4();
    c.ReadUB4();
    if (Newer()) {
        c.ReadLengthAndChunked();
        c.ReadUB2();
        c.ReadUB2();
        col.form = c.ReadUB1();
    }
    return col;
}

// Columns are appended to the caller's vector. The name comes with each column here, unlike in
// DescribeRange, so it is read right after the part that both replies share.
TtcStatus TtcScriptClient::Describe(Cardinal cursor, const std::string& sql, std::vector<TtcColumn>& columns) {
    TTNSConnection& c = *connection_;
    SendCall(98);
    c.WriteUB1(7);
    c.WriteUB4(cursor);
    c.WritePointer(!sql.empty());
    c.WriteUB4(Cardinal(sql.size()));
    c.WriteUB4(2);
    c.WriteBool(true);
    c.WriteBool(true);
    c.WriteText(sql);
    for (;;) {
        Byte m = c.ReadUB1();
        if (m == 4) return ReadStatusBody();
        if (m == 9) return DoneMessage();
        Check(m == 8, "unexpected message " + std::to_string(m));
        Integer n = c.ReadUB2();
        for (Integer k = 0; k < n; ++k) {
            TtcColumn col = ReadColumnDescription();
            c.ReadUB1();
            c.ReadUB1();
            col.name = Text(c.ReadLengthAndChunked());
            c.ReadLengthAndChunked();
            c.ReadLengthAndChunked();
            columns.push_back(col);
        }
    }
}

// Asks for pages until the server's total is covered. With 40 columns sent as 32 and 8, position
// goes 1, 33, 41; reaching total + 1 sets it to 0, which ends the outer loop once the status is
// read. An error status ends it as well.
TtcStatus TtcScriptClient::DescribeRange(Cardinal cursor, std::vector<TtcColumn>& columns, int* calls) {
    TTNSConnection& c = *connection_;
    Cardinal position = 1;
    for (;;) {
        if (calls) ++*calls;
        SendCall(43);
        c.WriteUB4(cursor);
        c.WriteUB4(position);
        c.WritePointer(true);
        c.WritePointer(true);
        c.WriteUB4(32);
        c.WritePointer(true);
        c.WritePointer(true);
        c.WriteUB4(960);
        c.WritePointer(true);
        TtcStatus status;
        for (;;) {
            Byte m = c.ReadUB1();
            if (m == 4) {
                status = ReadStatusBody();
                break;
            }
            Check(m == 8, "unexpected message " + std::to_string(m));
            Integer total = c.ReadUB2();
            Integer n = c.ReadUB2();
            std::vector<Integer> nameLengths;
            for (Integer k = 0; k < n; ++k) {
                columns.push_back(ReadColumnDescription());
                c.ReadUB1();
                nameLengths.push_back(c.ReadUB1());
            }
            Integer length = c.ReadUB2();
            // 960 is the size the request announced for the names, and an empty block is
            // acceptable only when no columns came with it.
            Check(length <= 960 && (length > 0 || n == 0), "names block length");
            Integer count = 0;
            TBytes block = n ? c.ReadCountedChunked(count) : TBytes();
            size_t at = 0;
            for (Integer k = 0; k < n; ++k) {
                // Columns of earlier pages are already in the vector, so this page starts n from
                // its end: with 40 held and 8 just read, the first index is 32.
                size_t index = columns.size() - size_t(n) + size_t(k);
                Check(at + size_t(nameLengths[size_t(k)]) <= block.size(), "names block too short");
                columns[index].name.assign(block.begin() + long(at), block.begin() + long(at) + nameLengths[size_t(k)]);
                // One byte separates the names in the block. Lengths 2 and 4 put the names at
                // offsets 0 and 3, so 7 bytes suffice; the check does not require a separator
                // after the last name.
                at += size_t(nameLengths[size_t(k)]) + 1;
            }
            position += Cardinal(n);
            if (position >= Cardinal(total) + 1) position = 0;
        }
        if (status.code != 0 || position == 0) return status;
    }
}

// Sends no bind values, because an out-bind has none to give. The server answers with message 11,
// one direction byte per bind, and the values follow directly in a message 7. They are appended to
// out, which is not cleared.
TtcStatus TtcScriptClient::RunOutBlock(Cardinal cursor, const std::string& sql, int binds, std::vector<TtcValue>& out) {
    TTNSConnection& c = *connection_;
    SendAllHeader(0x21 | 0x400 | (binds ? 8 : 0), cursor, sql, 0, Cardinal(binds), 1);
    for (int k = 0; k < binds; ++k) WriteDescriptor(9, 4000);
    std::vector<Byte> directions;
    for (;;) {
        Byte m = c.ReadUB1();
        if (m == 4) return ReadStatusBody();
        if (m == 11) {
            c.ReadUB1();
            Integer n = Newer() ? c.ReadUB2() : c.ReadUB1();
            c.ReadUB2();
            c.ReadUB2();
            c.ReadUB2();
            TBytes d = c.ReadRaw(n);
            directions.assign(d.begin(), d.end());
            Check(c.ReadUB1() == 7, "returned values expected");
            for (Byte direction : directions) {
                Check(direction == 0x10, "only out-binds expected");
                TtcValue v;
                Integer count = 0;
                TBytes bytes = c.ReadCountedChunked(count);
                v.bytes.assign(bytes.begin(), bytes.end());
                v.returnCode = c.ReadUB2();
                out.push_back(v);
            }
            continue;
        }
        throw std::runtime_error("unexpected message " + std::to_string(m));
    }
}

// Bind values are held back until message 11 tells the directions: bit 0x20 asks for a value, bit
// 0x10 promises one. For 0x20, 0x10, 0x30 the client sends the first and third and later reads the
// second and third.
TtcStatus TtcScriptClient::RunBlock(Cardinal cursor, const std::string& sql, const std::vector<TtcBind>& binds,
                                    std::vector<TtcValue>& out, std::vector<Byte>* directions) {
    TTNSConnection& c = *connection_;
    SendAllHeader(0x21 | 0x400 | (binds.empty() ? 0 : 8), cursor, sql, 0, Cardinal(binds.size()), 1);
    // At least 4000 is announced even for short values, so that a returned value may be longer
    // than the one sent in.
    for (const TtcBind& b : binds) WriteDescriptor(b.wireType, std::max<Cardinal>(b.maxLength, 4000));
    out.assign(binds.size(), TtcValue{});
    std::vector<Byte> vector;
    for (;;) {
        Byte m = c.ReadUB1();
        if (m == 4) return ReadStatusBody();
        if (m == 11) {
            c.ReadUB1();
            Integer n = Newer() ? c.ReadUB2() : c.ReadUB1();
            c.ReadUB2();
            c.ReadUB2();
            c.ReadUB2();
            TBytes d = c.ReadRaw(n);
            vector.assign(d.begin(), d.end());
            Check(vector.size() == binds.size(), "one direction per bind expected");
            if (directions) *directions = vector;
            // The message byte 7 is written only if some bind is asked for; with out-binds alone
            // the client writes nothing and goes on reading.
            bool wanted = false;
            for (Byte direction : vector) wanted = wanted || (direction & 0x20);
            if (wanted) {
                c.WriteUB1(7);
                for (size_t k = 0; k < binds.size(); ++k)
                    if (vector[k] & 0x20) c.WriteChunked(binds[k].bytes.data(), 0, Integer(binds[k].bytes.size()));
            }
            continue;
        }
        // The direction bytes decide which binds have a value in this message, so returned values
        // cannot be read before message 11 has arrived.
        Check(m == 7 && !vector.empty(), "unexpected message " + std::to_string(m));
        for (size_t k = 0; k < binds.size(); ++k) {
            if (!(vector[k] & 0x10)) continue;
            Integer count = 0;
            TBytes bytes = c.ReadCountedChunked(count);
            out[k].bytes.assign(bytes.begin(), bytes.end());
            out[k].returnCode = c.ReadUB2();
        }
    }
}

// Call it after Negotiate, whose results it copies. The context holds a plain pointer to this
// client's connection and must not be used after the client is gone.
TNetValueContext TtcScriptClient::ValueContext() {
    TNetValueContext context;
    context.Connection = connection_.get();
    context.ClientCharsetId = serverCharset_;
    context.ServerCharsetId = serverCharset_;
    context.ServerNCharsetId = serverNCharset_;
    context.ServerTTCVersion = Byte(ttc_);
    context.ServerVersionNumber = ttc_ == 4 ? 7230 : ttc_ == 5 ? 8030 : 8100;
    context.MaxStringSize = ttc_ == 4 ? 2000 : 4000;
    return context;
}

// The handles stay the caller's. Descriptors and row data are written from the same list in the
// same order, so that values meet their descriptions.
TtcStatus TtcScriptClient::ExecuteHandles(Cardinal cursor, const std::string& sql,
                                          std::vector<TNetValueHandle*> binds) {
    TNetValueContext context = ValueContext();
    SendAllHeader(0x21 | 0x8000 | (binds.empty() ? 0 : 8), cursor, sql, 0, Cardinal(binds.size()), 1);
    for (TNetValueHandle* b : binds) WriteValueDescriptor(context, *b);
    if (!binds.empty()) WriteRowData(context, binds);
    return ReadStatusMessage();
}

TtcStatus TtcScriptClient::FetchHandles(Cardinal cursor, std::vector<TNetValueHandle*> defines, Cardinal rows,
                                        TNetValueContext& context) {
    TTNSConnection& c = *connection_;
    SendAllHeader(0x40 | 0x8000 | 0x10, cursor, {}, Cardinal(defines.size()), 0, rows);
    for (TNetValueHandle* d : defines) WriteValueDescriptor(context, *d);
    for (;;) {
        Byte m = c.ReadUB1();
        if (m == 4) return ReadStatusBody();
        if (m == 6) {
            c.ReadUB1();
            c.ReadUB2();
            c.ReadUB2();
            c.ReadUB2();
            Check(c.ReadUB2() == 0, "bit vector announced");
            continue;
        }
        Check(m == 7, "unexpected message " + std::to_string(m));
        // Each row message is read into the same handles, so how many rows they can hold must fit
        // the rows requested by the caller.
        ReadRowData(context, defines);
    }
}
