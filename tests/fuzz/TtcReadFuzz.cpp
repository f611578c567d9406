// The typed two-task reads of the direct client (integers, counted and chunked bytes,
// texts) over DATA packets. The fuzzer's bytes give the representation flags, the packet
// sizes that split the stream and the order of the reads; the rest is the stream.
#include "tests/fuzz/FuzzSupport.h"

#include "tests/dataaccess/oranet/MemoryTransport.h"

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    auto transport = std::make_unique<TMemoryTransport>();
    TMemoryTransport* t = transport.get();
    t->Feed(TnsPacket(TNS_ACCEPT, {1, 0x34, 0, 0}));
    TTNSConnection c(std::move(transport));
    c.Connect("db", 1521, 0, "orcl");
    for (Integer flag = 0; flag < 5; ++flag) c.SetRepresentationFlag(flag, in.ConsumeIntegralInRange<Byte>(0, 3));
    std::vector<Byte> ops = in.ConsumeBytes<Byte>(in.ConsumeIntegralInRange<std::size_t>(0, 32));
    std::vector<Byte> stream = in.ConsumeRemainingBytes<Byte>();
    // Packets of 1..64 payload bytes, sizes taken from the ops so the stream stays as given.
    for (std::size_t at = 0, i = 0; at < stream.size(); ++i) {
        std::size_t n = std::min<std::size_t>(stream.size() - at, 1 + (ops.empty() ? 63 : ops[i % ops.size()] % 64));
        t->Feed(TnsData(TBytes(stream.begin() + at, stream.begin() + at + n)));
        at += n;
    }
    Byte buffer[64];
    for (Byte op : ops) {
        switch (op % 12) {
            case 0: c.ReadUB1(); break;
            case 1: c.ReadUB2(); break;
            case 2: c.ReadUB4(); break;
            case 3: c.ReadVarInt(); break;
            case 4: c.ReadRaw(op >> 4); break;
            case 5: c.ReadShortText(op >> 4); break;
            case 6: c.ReadNulText(op >> 3); break;
            case 7: c.ReadCLR(); break;
            case 8: {
                Integer count = 0;
                c.ReadCountedChunked(count);
                break;
            }
            case 9: c.ReadChunked(); break;
            case 10: c.ReadChunkedInto(buffer, op >> 6, Integer(sizeof buffer) - (op >> 6)); break;
            default: c.ReadLengthAndChunked(); break;
        }
    }
}

std::vector<FuzzInput> FuzzSeeds() {
    // The writers' output for a few values, laid out as FuzzOne takes it apart: the reads
    // and the stream from the front, the read count and the flags (last first) from the end.
    TConnectedFixture f;
    f.C->SetRepresentationFlag(1, 1);
    f.C->SetRepresentationFlag(2, 1);
    f.C->SetRepresentationFlag(4, 2);
    f.C->WriteUB1(7);
    f.C->WriteUB4(300);
    f.C->WriteUB4(0);
    f.C->WriteChunked(TBytes(100, 'x'));
    f.C->WriteText("hola");
    TBytes payload = f.Flushed();
    const FuzzInput ops = {0x40, 0x42, 0x02, 0x09, 0x09};
    FuzzInput seed = ops;
    seed.insert(seed.end(), payload.begin(), payload.end());
    seed.push_back(Byte(ops.size()));
    for (Byte flag : {2, 0, 1, 1, 0}) seed.push_back(flag);
    return {seed};
}
