/*
 * Checks the byte forms in which TTNSConnection sends and receives integers, raw bytes and
 * length-prefixed or chunked strings, working against an in-memory transport. Writer tests run a
 * lambda on a fresh connection and compare the flushed payload with literal bytes; reader tests
 * feed literal bytes as a DATA packet and check both the value and how much of the packet was
 * consumed. Several encodings depend on the connection's representation flags, so the flags are
 * set before a value is written or read. Some tests close the loop by feeding written bytes back
 * to the readers, also across packet boundaries.
 */
#include "MemoryTransport.h"

#include "dataaccess/oranet/TNSConnection.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Flags during the negotiation (after the reset at connect) and after the data-type message.
void Early(TTNSConnection& c) { c.ResetRepresentationFlags(); }
// Replaces the state left by a reset with the one most tests use. Flag 2 governs 32-bit integers
// and flag 4 decides whether ReadShortText takes its count from the stream, so changing a value
// here changes the expected bytes throughout.
void Late(TTNSConnection& c) {
    c.SetRepresentationFlag(0, 0);
    c.SetRepresentationFlag(1, 1);
    c.SetRepresentationFlag(2, 1);
    c.SetRepresentationFlag(3, 1);
    c.SetRepresentationFlag(4, 2);
}

// Each call builds its own connection, so neither flags nor unsent bytes carry over from one
// expectation to the next. The result is the payload alone, without packet headers.
TBytes Written(const std::function<void(TTNSConnection&)>& setup, const std::function<void(TTNSConnection&)>& write) {
    TConnectedFixture f;
    setup(*f.C);
    write(*f.C);
    return f.Flushed();
}

// A connection whose next DATA packet holds the bytes.
struct Reader : TConnectedFixture {
    explicit Reader(const TBytes& bytes, bool late = true) {
        if (late)
            Late(*C);
        else
            Early(*C);
        T->Feed(TnsData(bytes));
    }
    // Bytes of the current packet not yet consumed. Zero after a read shows that the reader also
    // took the terminator or last length byte; a correct value alone would not show that.
    Integer Unread() const { return C->PacketLength() - C->ReadPosition(); }
};

// Gives -1 when nothing is thrown, which cannot be confused with the expected code 1. An exception
// of an unrelated type is not caught here and fails the test by itself.
Integer UnknownCode(const std::function<void()>& f) {
    try {
        f();
    } catch (const ENetUnknownError& e) {
        return e.Code();
    }
    return -1;
}

TEST(TTCWriters, Integers) {
    struct Case {
        Cardinal v;
        TBytes ub4;
    };
    // The form is a count byte, then that many significant bytes, high byte first. 300 is 0x012C
    // and gives 2, 0x01, 0x2C. Only leading zero bytes are dropped: 0x10000 keeps its two low zero
    // bytes and gives 3, 1, 0, 0.
    const Case cases[] = {
        {0, {0}},
        {1, {1, 1}},
        {255, {1, 0xFF}},
        {300, {2, 0x01, 0x2C}},
        {0xFFFF, {2, 0xFF, 0xFF}},
        {0x10000, {3, 1, 0, 0}},
        {0x12345678, {4, 0x12, 0x34, 0x56, 0x78}},
        {Cardinal(-1), {4, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        // The 32-bit writer does not depend on the flags.
        for (auto setup : {Early, Late})
            EXPECT_EQ(Written(setup, [&](TTNSConnection& t) { t.WriteUB4(c.v); }), c.ub4) << c.v;
    }
    // A negative number goes out as its four two's complement bytes. The writer does not use the
    // sign bit in the count byte, although the readers accept it.
    EXPECT_EQ(Written(Late, [](TTNSConnection& t) { t.WriteUB4(Cardinal(Integer(-2))); }),
              (TBytes{4, 0xFF, 0xFF, 0xFF, 0xFE}));
}

// A 16-bit value goes out in the form the reader takes under the same flags: during the
// negotiation two bytes, low byte first; afterwards a length byte and the significant bytes,
// high byte first, with 0 as the single byte 0. 256 must not start with the zero byte that
// reads as the value 0.
TEST(TTCWriters, UB2ReadsBackAsItself) {
    struct Case {
        Word v;
        TBytes early, late;
    };
    const Case cases[] = {
        {0, {0, 0}, {0}},
        {1, {1, 0}, {1, 1}},
        {255, {0xFF, 0}, {1, 0xFF}},
        {256, {0, 1}, {2, 1, 0}},
        {300, {0x2C, 0x01}, {2, 0x01, 0x2C}},
        {65535, {0xFF, 0xFF}, {2, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        for (const bool late : {false, true}) {
            SCOPED_TRACE(std::to_string(c.v) + (late ? " after the negotiation" : " during the negotiation"));
            const TBytes bytes = Written(late ? Late : Early, [&](TTNSConnection& t) { t.WriteUB2(c.v); });
            EXPECT_EQ(bytes, late ? c.late : c.early);
            // Feeds the bytes to a second connection under the same flags. The Unread check
            // matters for a case like 256: a reader that stopped early would leave bytes behind
            // for the next value.
            Reader r(bytes, late);
            EXPECT_EQ(r.C->ReadUB2(), c.v);
            EXPECT_EQ(r.Unread(), 0);
        }
    }
}

TEST(TTCWriters, SmallForms) {
    // The expected bytes in order: 0x7F; 1, 0 for the booleans; 1, 0 for the pointers; 0 and 2, 1,
    // 0x2C for the array lengths; then 0, then 1, 5, then 2, 1, 0 for the array, whose element
    // count is not written; nothing for the empty raw value; and 9, 8 without a length.
    EXPECT_EQ(Written(Late,
                      [](TTNSConnection& t) {
                          t.WriteUB1(0x7F);
                          t.WriteBool(true);
                          t.WriteBool(false);
                          t.WritePointer(true);
                          t.WritePointer(false);
                          t.WriteArrayLength(0);
                          t.WriteArrayLength(300);
                          const Cardinal v[] = {0, 5, 256};
                          t.WriteUB4Array(v);
                          t.WriteRaw({});
                          const Byte raw[] = {9, 8};
                          t.WriteRaw(raw);
                      }),
              (TBytes{0x7F, 1, 0, 1, 0, 0, 2, 1, 0x2C, 0, 1, 5, 2, 1, 0, 9, 8}));
}

// Consecutive byte values make a lost, repeated or misplaced byte visible. The longest series here
// ends at 130, so the cast does not wrap.
TBytes Series(Byte first, Integer n) {
    TBytes b;
    for (Integer i = 0; i < n; ++i)
        b.push_back(Byte(first + i));
    return b;
}

TEST(TTCWriters, ChunkedStrings) {
    // The sizes sit around the chunk limit of 64. Up to 64 bytes need one length byte; a longer
    // value starts with 254, is cut into chunks of at most 64 bytes, each with its own length, and
    // ends with a zero length. So 130 bytes become chunks of 64, 64 and 2.
    const TBytes s64 = Series(1, 64), s65 = Series(1, 65), s130 = Series(1, 130);
    TBytes want64 = {64};
    want64.insert(want64.end(), s64.begin(), s64.end());
    EXPECT_EQ(Written(Late, [&](TTNSConnection& t) { t.WriteChunked(s64); }), want64);

    TBytes want65 = {254, 64};
    want65.insert(want65.end(), s65.begin(), s65.begin() + 64);
    want65.insert(want65.end(), {1, 65, 0});
    EXPECT_EQ(Written(Late, [&](TTNSConnection& t) { t.WriteChunked(s65); }), want65);

    TBytes want130 = {254, 64};
    want130.insert(want130.end(), s130.begin(), s130.begin() + 64);
    want130.push_back(64);
    want130.insert(want130.end(), s130.begin() + 64, s130.begin() + 128);
    want130.insert(want130.end(), {2, 129, 130, 0});
    EXPECT_EQ(Written(Late, [&](TTNSConnection& t) { t.WriteChunked(s130); }), want130);

    // Before the data-type message short strings go without their length byte.
    EXPECT_EQ(Written(Early, [](TTNSConnection& t) { t.WriteText("abc"); }), TnsText("abc"));
    // The long form is the same under both flag settings, because its chunk lengths are needed to
    // find the end.
    EXPECT_EQ(Written(Early, [&](TTNSConnection& t) { t.WriteChunked(s65); }), want65);

    // Empty values: nothing for a text or whole array, one zero byte for the counted form.
    EXPECT_EQ(Written(Late, [](TTNSConnection& t) { t.WriteText(""); }), TBytes{});
    EXPECT_EQ(Written(Late, [](TTNSConnection& t) { t.WriteChunked(TBytes{}); }), TBytes{});
    EXPECT_EQ(Written(Late, [](TTNSConnection& t) { t.WriteChunked(nullptr, 0, 0); }), TBytes{0});
    const Byte abc[] = {'x', 'a', 'b', 'c'};
    // The arguments after the pointer are offset and count: offset 1 skips the 'x', and count 2
    // stops before the 'c'.
    EXPECT_EQ(Written(Late, [&](TTNSConnection& t) { t.WriteChunked(abc, 1, 2); }), (TBytes{2, 'a', 'b'}));
}

TEST(TTCWriters, SingleBytesCrossPacketBoundaries) {
    TConnectedFixture f;
    Late(*f.C);
    // The pattern repeats after 256 bytes, so one byte dropped or doubled at a packet boundary
    // would shift what follows and fail the comparison.
    for (Integer i = 0; i < 5000; ++i)
        f.C->WriteUB1(Byte(i));
    TBytes out = f.Flushed();
    ASSERT_EQ(out.size(), 5000u);
    for (Integer i = 0; i < 5000; ++i)
        ASSERT_EQ(out[std::size_t(i)], Byte(i));
}

// Numbers of every length written one after another straddle the packet boundaries at every
// offset; read back from the very packets sent, each is the number written.
TEST(TTCWriters, NumbersCrossPacketBoundaries) {
    TConnectedFixture f;
    Late(*f.C);
    std::vector<Cardinal> values;
    // Each fifth value is 0, a single byte on the wire. The others are scattered by a
    // multiplication that wraps at 32 bits, then shifted right by 0, 8, 16 or 24 bits to vary
    // their length. For i = 1 the product 0x9E3779B1 is shifted by 8 and goes out as 3, 0x9E,
    // 0x37, 0x79.
    for (Cardinal i = 0; i < 4000; ++i) values.push_back(i % 5 == 0 ? 0 : (i * 2654435761u) >> ((i % 4) * 8));
    for (Cardinal v : values) f.C->WriteUB4(v);
    // Sends the last, partly filled packet; without it the final values would be missing when read
    // back.
    f.C->FlushData(0);
    const std::vector<TBytes> packets = f.T->Sent;
    // At least three packets are needed, or the test would hardly exercise a boundary.
    ASSERT_GT(packets.size(), 2u);
    for (const TBytes& packet : packets) {
        EXPECT_LE(Integer(packet.size()), f.C->SendPacketSize());
        f.T->Feed(packet);
    }
    // ReadUB4 returns a signed Integer, so values with the top bit set come back negative; the
    // cast restores the number written.
    for (std::size_t i = 0; i < values.size(); ++i) ASSERT_EQ(Cardinal(f.C->ReadUB4()), values[i]) << i;
}

TEST(TTCReaders, Universal) {
    struct Case {
        bool late;
        Integer size;
        TBytes bytes;
        Integer value;
    };
    // With the late flags the low bits of the first byte are the count and 0x80 is the sign: 0x82,
    // 0x01, 0x00 is minus 0x0100, or -256. Short values are not sign-extended, so 1, 0xFF is 255,
    // while four 0xFF bytes fill the Integer and read as -1. With the early flags there is no
    // count byte and the size alone says how many bytes to take.
    const Case cases[] = {
        {true, 2, {0}, 0},
        {true, 2, {1, 0x7F}, 127},
        {true, 2, {2, 0x01, 0x2C}, 300},
        {true, 4, {0x82, 0x01, 0x00}, -256},
        {true, 4, {4, 0x7F, 0xFF, 0xFF, 0xFF}, 0x7FFFFFFF},
        {true, 4, {4, 0xFF, 0xFF, 0xFF, 0xFF}, -1},
        {true, 4, {0x80}, 0},
        {true, 4, {1, 0xFF}, 255},
        {true, 4, {0x81, 0x05}, -5},
        {false, 2, {0x00, 0x00}, 0},
        {false, 2, {0x2C, 0x01}, 300},              // fixed, low byte first
        {false, 4, {0x00, 0x00, 0x01, 0x2C}, 300},  // fixed, high byte first
        {false, 4, {0x00, 0x00, 0x00, 0x01}, 1},
    };
    // Through the general reader and through the UB2 and UB4 readers alike.
    for (const Case& c : cases) {
        for (bool sized : {false, true}) {
            Reader r(c.bytes, c.late);
            const Integer got = !sized ? r.C->ReadUniversal(c.size)
                                : c.size == 2 ? Integer(r.C->ReadUB2())
                                              : r.C->ReadUB4();
            EXPECT_EQ(got, c.value) << c.value << (sized ? " sized" : "");
            EXPECT_EQ(r.Unread(), 0);
        }
    }
    // The 16-bit result stays unsigned: 0xFFFE is 65534, not -2.
    Reader r({2, 0xFF, 0xFE});
    EXPECT_EQ(r.C->ReadUB2(), 0xFFFE);
    Reader le({4, 0x2C, 0x01, 0, 0}, true);
    // The count byte 4 is still read first; only the order of the bytes after it changes, giving
    // 0x2C + 0x01 * 256 = 300.
    le.C->SetRepresentationFlag(2, 3);  // 32-bit little-endian
    EXPECT_EQ(le.C->ReadUB4(), 300);
}

TEST(TTCReaders, UniversalRefusesOverlongCounts) {
    // A 32-bit value has at most four bytes. 0x85 is a count of 5 with the sign bit set, so the
    // limit has to apply after the sign is removed.
    for (Byte l : {Byte(5), Byte(0x7F), Byte(0x85)}) {
        Reader r({l, 1, 2, 3, 4, 5, 6, 7, 8});
        EXPECT_EQ(UnknownCode([&] { r.C->ReadUB4(); }), 1) << int(l);
    }
    Reader r({1});
    // Sizes other than the 2 and 4 used above are not all accepted: 3 is refused with code 1.
    EXPECT_EQ(UnknownCode([&] { r.C->ReadUniversal(3); }), 1);
}

TEST(TTCReaders, VarInt) {
    struct Case {
        TBytes bytes;
        Int64 value;
    };
    // Here too 128 added to the count marks a negative number: 132 means four bytes, and 0, 1, 0,
    // 0 gives -65536. The result is 64 bits wide, so four 0xFF bytes are 4294967295 and not the -1
    // that ReadUB4 returns.
    const Case cases[] = {
        {{0}, 0},
        {{1, 5}, 5},
        {{2, 1, 0}, 256},
        {{4, 0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFFLL},
        {{129, 5}, -5},
        {{132, 0, 1, 0, 0}, -65536},
    };
    for (const Case& c : cases) {
        Reader r(c.bytes);
        EXPECT_EQ(r.C->ReadVarInt(), c.value);
        EXPECT_EQ(r.Unread(), 0);
    }
    // 128 would be a negative number with no bytes. ReadVarInt refuses it, whereas ReadUniversal
    // reads the same byte as 0.
    for (Byte bad : {Byte(5), Byte(128), Byte(133), Byte(255)}) {
        Reader r({bad, 1, 1, 1, 1, 1});
        EXPECT_EQ(UnknownCode([&] { r.C->ReadVarInt(); }), 1) << int(bad);
    }
}

TEST(TTCReaders, RawAndTexts) {
    {
        // The reads share one stream, so each depends on the previous one stopping at the right
        // byte. ReadNulText must consume the zero after "ab", or the next call would return an
        // empty text instead of "z".
        Reader r({1, 2, 3, 'a', 'b', 0, 'z', 3, 'x', 'y', 'z', 2, 'q'});
        EXPECT_EQ(r.C->ReadRaw(3), (TBytes{1, 2, 3}));
        EXPECT_EQ(r.C->ReadNulText(50), "ab");
        EXPECT_EQ(r.C->ReadNulText(1), "z");  // stops at max without a zero byte
        // The argument 99 does not matter here: the 3 in the stream sets the length.
        EXPECT_EQ(r.C->ReadShortText(99), TnsText("xyz"));  // flag 4 = 2: the count is read
        EXPECT_EQ(UnknownCode([&] { r.C->ReadRaw(-1); }), 1);
    }
    {
        Reader r({'a', 'b', 'c'}, false);
        // With the early flags there is no count in the stream, so the argument sets the length.
        EXPECT_EQ(r.C->ReadShortText(2), TnsText("ab"));
        EXPECT_EQ(r.C->ReadShortText(0), TBytes{});
        EXPECT_EQ(UnknownCode([&] { r.C->ReadShortText(-1); }), 1);
    }
}

TEST(TTCReaders, CLRForms) {
    struct Case {
        TBytes bytes;
        TBytes value;
    };
    // 0 and 255 both mean an empty value, a small first byte is the length itself, and 254 opens a
    // series of chunks that ends at a zero length. How the value was cut into chunks does not show
    // in the result.
    const Case cases[] = {
        {{0}, {}},
        {{255}, {}},
        {{3, 'a', 'b', 'c'}, TnsText("abc")},
        {{254, 3, 'a', 'b', 'c', 0}, TnsText("abc")},
        {{254, 2, 'a', 'b', 1, 'c', 0}, TnsText("abc")},
        {{254, 0}, {}},
    };
    for (const Case& c : cases) {
        for (int reader = 0; reader < 3; ++reader) {
            Reader r(c.bytes);
            // Starts at a value no length can have, so a reader that leaves the count unset is
            // noticed, also for the empty values.
            Integer count = -5;
            TBytes got = reader == 0 ? r.C->ReadCLR() : reader == 1 ? r.C->ReadChunked() : r.C->ReadCountedChunked(count);
            EXPECT_EQ(got, c.value);
            if (reader == 2) {
                EXPECT_EQ(count, Integer(c.value.size()));
            }
            EXPECT_EQ(r.Unread(), 0);
        }
    }
    for (int reader = 0; reader < 3; ++reader) {
        // 253 is neither a length nor a marker; all three readers must refuse it instead of taking
        // it as a count of 253 bytes.
        Reader r({253, 1, 2, 3});
        Integer count = 0;
        EXPECT_EQ(UnknownCode([&] {
                      reader == 0 ? r.C->ReadCLR() : reader == 1 ? r.C->ReadChunked() : r.C->ReadCountedChunked(count);
                  }),
                  1);
    }
}

TEST(TTCReaders, ChunkRule) {
    TBytes long254(254, 'x');
    // Without the rule a chunk length 254 carries 254 bytes.
    TBytes in = {254, 254};
    in.insert(in.end(), long254.begin(), long254.end());
    in.push_back(0);
    {
        Reader r(in);
        EXPECT_EQ(r.C->ReadCLR(), long254);
    }
    // With it, ReadCLR ignores every 254 chunk length.
    {
        // The first 254 opens the chunked form. The second and the one after "ab" stand where
        // chunk lengths do and are skipped, without taking any data bytes.
        Reader r({254, 254, 2, 'a', 'b', 254, 0});
        r.C->SetRepresentationFlag(TTNSConnection::FlagChunkRule, 1);
        EXPECT_EQ(r.C->ReadCLR(), TnsText("ab"));
        EXPECT_EQ(r.Unread(), 0);
    }
    // The other readers ignore it only after a shorter chunk of the same value.
    {
        TBytes in2 = {254, 254};
        in2.insert(in2.end(), long254.begin(), long254.end());
        // The chunk of one byte is the shorter one that switches the rule on: the 254 before it
        // was a real length, the 254 after it is skipped, and the zero ends the value.
        in2.insert(in2.end(), {1, 'y', 254, 0});
        Reader r(in2);
        r.C->SetRepresentationFlag(TTNSConnection::FlagChunkRule, 1);
        TBytes want = long254;
        want.push_back('y');
        EXPECT_EQ(r.C->ReadChunked(), want);
        EXPECT_EQ(r.Unread(), 0);
    }
}

TEST(TTCReaders, ChunkedInto) {
    {
        Reader r({3, 'a', 'b', 'c', 7});
        Byte buf[4] = {0, 0, 0, 0};
        // The arguments are the offset in the buffer and the most bytes to store. The zeros left
        // at both ends of the buffer show that nothing is written outside that range.
        EXPECT_EQ(r.C->ReadChunkedInto(buf, 1, 2), 2);
        EXPECT_EQ(TBytes(buf, buf + 4), (TBytes{0, 'a', 'b', 0}));
        EXPECT_EQ(r.C->ReadUB1(), 7);  // the rest of the value was dropped
    }
    {
        Reader r({254, 2, 'a', 'b', 2, 'c', 'd', 0, 9});
        Byte buf[8] = {};
        // The limit falls inside the second chunk: 'c' is stored, 'd' is dropped, and the closing
        // zero is still consumed so that the 9 comes next.
        EXPECT_EQ(r.C->ReadChunkedInto(buf, 0, 3), 3);
        EXPECT_EQ(TBytes(buf, buf + 3), TnsText("abc"));
        EXPECT_EQ(r.C->ReadUB1(), 9);
    }
    {
        Reader r({0, 255, 253});
        Byte buf[2] = {};
        EXPECT_EQ(r.C->ReadChunkedInto(buf, 0, 2), 0);
        EXPECT_EQ(r.C->ReadChunkedInto(buf, 0, 2), 0);
        EXPECT_EQ(UnknownCode([&] { r.C->ReadChunkedInto(buf, 0, 2); }), 1);
    }
}

TEST(TTCReaders, LengthAndChunked) {
    // A length integer comes first, and a chunked value follows only if it is positive. The 0
    // stands alone, 1, 3 announces the three bytes of "abc", and 0x81, 1 is a length of -1.
    Reader r({0, 1, 3, 3, 'a', 'b', 'c', 0x81, 1, 5});
    EXPECT_EQ(r.C->ReadLengthAndChunked(), TBytes{});
    EXPECT_EQ(r.C->ReadLengthAndChunked(), TnsText("abc"));
    EXPECT_EQ(r.C->ReadLengthAndChunked(), TBytes{});  // negative length: empty, nothing more read
    EXPECT_EQ(r.C->ReadUB1(), 5);
}

// A value longer than the caller's limit fails as a protocol error, whether its length says
// so or only its chunks do.
TEST(TTCReaders, LengthAndChunkedWithinALimit) {
    // Catches ENetError, since exceeding the limit is reported with a network error code and not
    // as ENetUnknownError; -1 again means that nothing was thrown.
    auto netCode = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const ENetError& e) {
            return e.Code();
        }
        return -1;
    };
    {
        Reader r({1, 3, 3, 'a', 'b', 'c'});
        EXPECT_EQ(r.C->ReadLengthAndChunked(3), TnsText("abc"));
    }
    {
        Reader r({1, 4, 4, 'a', 'b', 'c', 'd'});
        EXPECT_EQ(netCode([&] { r.C->ReadLengthAndChunked(3); }), 3106);
    }
    {
        // The announced length 2 is within the limit of 3, but the chunks add up to 4 bytes, so
        // the limit must also be checked while they are collected.
        Reader r({1, 2, 254, 2, 'a', 'b', 2, 'c', 'd', 0});
        EXPECT_EQ(netCode([&] { r.C->ReadLengthAndChunked(3); }), 3106);
    }
}

TEST(TTCReaders, ValuesAcrossPackets) {
    TConnectedFixture f;
    Late(*f.C);
    // The packets split a number between its two bytes, a chunk between 'a' and 'b', and a length
    // byte from its data. The readers must fetch the next packet in the middle of a value and go
    // on without losing their place.
    f.T->Feed(TnsData({2, 0x01}));
    f.T->Feed(TnsData({0x2C, 254, 2, 'a'}));
    f.T->Feed(TnsData({'b', 0, 1}));
    f.T->Feed(TnsData({0x7F, 0}));
    EXPECT_EQ(f.C->ReadUB2(), 300);
    EXPECT_EQ(f.C->ReadChunked(), TnsText("ab"));
    EXPECT_EQ(f.C->ReadUB4(), 127);  // its length byte ends one packet, its byte starts the next
    EXPECT_EQ(f.C->ReadUB2(), 0);
}

TEST(TTCReaders, TruncatedValueRaises) {
    // Five bytes are announced and two arrive. The reader must raise an error when the input ends,
    // not return the short value.
    Reader r({5, 'a', 'b'});  // the peer closes inside the value
    try {
        r.C->ReadCLR();
        FAIL();
    } catch (const ENetError& e) {
        EXPECT_EQ(e.Code(), 0);
    }
}

TEST(TTCPrimitives, RoundTrip) {
    // What the writers produce, the readers read back (after the negotiation).
    TConnectedFixture f;
    Late(*f.C);
    // Stops at 0x7FFFFFFF, the largest value that ReadUB4 returns as a positive Integer.
    const Cardinal ints[] = {0, 1, 255, 256, 65535, 65536, 0x7FFFFFFF};
    for (Cardinal v : ints)
        f.C->WriteUB4(v);
    // 300 bytes force the chunked form, with four chunks of 64 and one of 44. The content runs
    // through all byte values, including 0, 254 and 255, which must be taken as data inside a
    // chunk and not as markers.
    TBytes big(300);
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = Byte(i);
    f.C->WriteChunked(big);
    f.C->WriteText("hola");
    TBytes out = f.Flushed();
    f.T->Feed(TnsData(out));
    for (Cardinal v : ints)
        EXPECT_EQ(f.C->ReadUB4(), Integer(v));
    EXPECT_EQ(f.C->ReadCLR(), big);
    EXPECT_EQ(f.C->ReadCLR(), TnsText("hola"));
}

}  // namespace
