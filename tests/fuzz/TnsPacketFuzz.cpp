// The packet layer of the direct client: what a server sends from the CONNECT answer
// (ACCEPT, REFUSE, REDIRECT, RESEND) through DATA and MARKER packets, read as the client
// reads them. The first byte sets the receive step, to split the server's bytes the way a
// socket may.
#include "tests/fuzz/FuzzSupport.h"

#include "tests/dataaccess/oranet/MemoryTransport.h"

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return;
    auto transport = std::make_unique<TMemoryTransport>();
    TMemoryTransport* t = transport.get();
    t->ReceiveStep = data[0] % 16;
    t->Feed(TBytes(data + 1, data + size));
    TTNSConnection c(std::move(transport));
    c.Connect("db", 1521, 0, "orcl");
    c.SetRepresentationFlag(1, 1);
    c.SetRepresentationFlag(2, 1);
    c.SetRepresentationFlag(4, 2);
    Byte buffer[256];
    for (int i = 0; i < 64; ++i) c.Read(buffer, 0, 1 + (i * 37) % 255);
}

std::vector<FuzzInput> FuzzSeeds() {
    const std::string redirect = "(DESCRIPTION=(ADDRESS=(PROTOCOL=tcp)(HOST=127.0.0.1)(PORT=1526))"
                                 "(CONNECT_DATA=(SERVICE_NAME=sales)))";
    TBytes redirectBody = {Byte(redirect.size() >> 8), Byte(redirect.size() & 0xFF)};
    redirectBody.insert(redirectBody.end(), redirect.begin(), redirect.end());
    auto seed = [](Byte step, std::initializer_list<TBytes> packets) {
        FuzzInput s = {step};
        for (const TBytes& p : packets) s.insert(s.end(), p.begin(), p.end());
        return s;
    };
    TBytes payload(300);
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = Byte(i);
    return {
        seed(0, {TnsPacket(TNS_ACCEPT, {1, 0x34, 0, 0}), TnsData(payload), TnsData({1, 2, 3})}),
        seed(3, {TnsPacket(TNS_RESEND, {}), TnsPacket(TNS_REDIRECT, redirectBody), TnsPacket(TNS_ACCEPT, {}),
                 TnsMarker(TNS_MARKER_BREAK), TnsData({0xEE}), TnsMarker(TNS_MARKER_RESET),
                 TnsData({4, 0, 2, 0x05, 0x7B, 0x77})}),
        seed(0, {TnsPacket(TNS_REFUSE, {0, 0, 0, 4, 'o', 'o', 'p', 's'})}),
    };
}
