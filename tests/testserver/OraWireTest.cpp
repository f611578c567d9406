// The server's packet reader and reply writer on scripted bytes.
#include "testserver/OraWire.h"

#include <gtest/gtest.h>

namespace {

std::vector<Byte> DataPacket(std::vector<Byte> payload, Word flags = 0) {
    size_t length = payload.size() + 10;
    std::vector<Byte> p{Byte(length >> 8), Byte(length), 0, 0, kTnsData, 0, 0, 0, Byte(flags >> 8), Byte(flags)};
    p.insert(p.end(), payload.begin(), payload.end());
    return p;
}

std::vector<Byte> Join(std::initializer_list<std::vector<Byte>> parts) {
    std::vector<Byte> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(OraWire, ReaderPullsValuesAcrossPackets) {
    // A chunked value whose chunk lengths and bytes fall on both sides of packet borders,
    // then a 32-bit value split after its length byte, and a reset marker in between; then
    // 16-bit values in the client's form after the negotiation (a length byte, high byte first).
    std::vector<Byte> input = Join({DataPacket({254, 3, 'a'}), DataPacket({'b', 'c', 2}),
                                    {0, 11, 0, 0, kTnsMarker, 0, 0, 0, 1, 0, kTnsMarkerReset},
                                    DataPacket({'d', 'e', 0, 2}), DataPacket({0x01, 0x2C, 2, 0x01, 0x2C, 0})});
    OraMemoryChannel channel(input);
    OraTnsLink link(channel);
    OraTtcReader reader(link);
    std::vector<Byte> value = reader.ReadValue();
    EXPECT_EQ(std::string(value.begin(), value.end()), "abcde");
    EXPECT_EQ(reader.ReadUB4(), 300u);
    EXPECT_EQ(reader.ReadUB2(), 300);
    EXPECT_EQ(reader.ReadUB2(), 0);
    EXPECT_THROW(reader.ReadUB1(), EOraWireClosed);
}

TEST(OraWire, ReaderRefusesWhatItCannotRead) {
    struct Case {
        const char* name;
        std::vector<Byte> input;
        const char* raises;  // "protocol", "break", "closed"
    } cases[] = {
        {"length byte 253", DataPacket({253, 1}), "protocol"},
        {"chunk length 253", DataPacket({254, 253}), "protocol"},
        {"32-bit value of 5 bytes", DataPacket({0, 5, 1, 2, 3, 4, 5}), "protocol"},
        {"packet shorter than its header says", {0, 40, 0, 0, kTnsData, 0, 0, 0, 0, 0, 3}, "closed"},
        {"packet length below the header", {0, 7, 0, 0, kTnsData, 0, 0, 0}, "protocol"},
        {"DATA without data flags", {0, 9, 0, 0, kTnsData, 0, 0, 0, 1}, "protocol"},
        {"CONNECT in the data stream", {0, 10, 0, 0, kTnsConnect, 0, 0, 0, 0, 0}, "protocol"},
        {"break marker", {0, 11, 0, 0, kTnsMarker, 0, 0, 0, 1, 0, kTnsMarkerBreak}, "break"},
        {"end-of-file DATA", DataPacket({}, kTnsDataEof), "closed"},
        {"value cut by the end", DataPacket({10, 'a', 'b'}), "closed"},
    };
    for (const Case& c : cases) {
        OraMemoryChannel channel(c.input);
        OraTnsLink link(channel);
        OraTtcReader reader(link);
        std::string raised = "nothing";
        try {
            reader.ReadValue();
            reader.ReadUB4();
        } catch (const EOraProtocolError&) {
            raised = "protocol";
        } catch (const EOraBreak&) {
            raised = "break";
        } catch (const EOraWireClosed&) {
            raised = "closed";
        }
        EXPECT_EQ(raised, c.raises) << c.name;
    }
    // Announced texts must have their announced length.
    OraMemoryChannel channel(DataPacket({3, 'a', 'b', 'c'}));
    OraTnsLink link(channel);
    OraTtcReader reader(link);
    EXPECT_THROW(reader.ReadText(4), EOraProtocolError);
    // A 16-bit value has at most two bytes.
    OraMemoryChannel wide(DataPacket({3, 1, 2, 3}));
    OraTnsLink wideLink(wide);
    OraTtcReader wideReader(wideLink);
    EXPECT_THROW(wideReader.ReadUB2(), EOraProtocolError);
}

TEST(OraWire, WriterForms) {
    struct Case {
        Int64 value;
        std::vector<Byte> bytes;
    } cases[] = {{0, {0}}, {300, {2, 0x01, 0x2C}}, {-127, {0x81, 0x7F}}, {-256, {0x82, 0x01, 0x00}},
                 {0x12345678, {4, 0x12, 0x34, 0x56, 0x78}}};
    for (const Case& c : cases) {
        OraTtcWriter w;
        w.Universal(c.value);
        EXPECT_EQ(w.Bytes(), c.bytes) << c.value;
    }
    OraTtcWriter w;
    w.Value(std::string(64, 'x'));
    EXPECT_EQ(w.Size(), 65u);
    EXPECT_EQ(w.Bytes()[0], 64);
    OraTtcWriter chunked;
    chunked.Value(std::string(65, 'x'));
    // 254, a chunk of 64, a chunk of 1, the closing zero.
    ASSERT_EQ(chunked.Size(), 1u + 1u + 64u + 1u + 1u + 1u);
    EXPECT_EQ(chunked.Bytes()[0], 254);
    EXPECT_EQ(chunked.Bytes()[1], 64);
    EXPECT_EQ(chunked.Bytes()[66], 1);
    EXPECT_EQ(chunked.Bytes().back(), 0);
}

}  // namespace
