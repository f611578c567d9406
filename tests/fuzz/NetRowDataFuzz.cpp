// Rows of the direct client read straight into the caller's define buffers (ReadRowData):
// text in several character sets, NUMBER into integers, reals and VARNUM, raw data, LONG
// pieces, cursors, LOB locators, timestamps and intervals. The first two bytes choose
// which defines the row has and the connection's character sets; the rest is the stream.
#include "tests/fuzz/FuzzSupport.h"

#include "dataaccess/oranet/NetDateTime.h"
#include "dataaccess/oranet/NetInterval.h"
#include "dataaccess/oranet/NetNumber.h"
#include "dataaccess/oranet/NetValues.h"
#include "tests/dataaccess/oranet/MemoryTransport.h"

#include <array>
#include <cstring>

namespace {

// Landing place for LONG pieces. TakeLongPiece hands out the addresses of these fields, so the
// sink must outlive the read.
struct TLongSink {
    std::array<Byte, 16> buffer{};
    Cardinal length = 0;
    SmallInt indicator = 0;
    Word returnCode = 0;
};

// Offers the same 16-byte buffer on every call, so a later piece overwrites the earlier one. The
// length goes out as the capacity and is set again each time, because the reader holds a pointer
// through which it can change it.
Integer TakeLongPiece(void* context, void*, Cardinal, void** buffer, Cardinal** length, Byte*, void** indicator,
                      Word** returnCode) {
    auto* sink = static_cast<TLongSink*>(context);
    sink->length = Cardinal(sink->buffer.size());
    *buffer = sink->buffer.data();
    *length = &sink->length;
    *indicator = &sink->indicator;
    *returnCode = &sink->returnCode;
    return 0;
}

// Every define with its buffers; a row takes a chosen subset of them.
struct TDefines {
    // Must match the rows of the shapes table and stay within 16, since FuzzOne has one selection
    // bit per define in two bytes.
    static constexpr int Count = 16;
    TNetDefineHandle handle[Count];
    std::array<Byte, 64> buffer[Count]{};
    SmallInt indicator[Count]{};
    Word length[Count]{};
    TNetDateTime timestamp{OCI_DTYPE_TIMESTAMP}, zoned{OCI_DTYPE_TIMESTAMP_TZ};
    TNetIntervalYM yearMonth;
    TNetIntervalDS daySecond;
    // These addresses, like those stored in the handles, point into this very object, so a copied
    // or moved TDefines would still refer to the old one.
    void* objects[4] = {&timestamp, &zoned, &yearMonth, &daySecond};
    int cursorObject = 0, locatorObject = 0;
    void* cursor = &cursorObject;
    void* locator = &locatorObject;
    TLongSink longSink;

    TDefines() {
        struct Shape {
            Word type;
            Integer size;
            Word charset;
            Byte form;
        };
        // The index of a shape is its bit in the selection mask, so reordering the table changes
        // what existing inputs mean. Sizes must stay within the 64 bytes of each buffer; LONG has
        // size 0 because its data goes to the callback's sink.
        const Shape shapes[Count] = {
            {1, 20, 0, 1},    {5, 8, 0, 1},    {96, 10, 1000, 2}, {5, 12, 1000, 1}, {2, 22, 0, 1},  {3, 4, 0, 1},
            {3, 1, 0, 1},     {4, 8, 0, 1},    {6, 5, 0, 1},      {12, 7, 0, 1},    {23, 6, 0, 1},  {8, 0, 0, 1},
            {116, 8, 0, 1},   {113, 8, 0, 1},  {187, 8, 0, 1},    {190, 8, 0, 1},
        };
        for (int i = 0; i < Count; ++i) {
            TNetDefineHandle& h = handle[i];
            h.DataType = shapes[i].type;
            h.ValueSize = shapes[i].size;
            h.CharsetId = shapes[i].charset;
            h.CharsetForm = shapes[i].form;
            h.ValuePointer = buffer[i].data();
            h.IndicatorPointer = &indicator[i];
            h.LengthPointer = &length[i];
            // For cursors, locators, timestamps and intervals the buffer holds a pointer to the
            // target rather than the value, hence the size of 8, a pointer's size on a 64-bit
            // platform.
            if (h.DataType == 116) std::memcpy(buffer[i].data(), &cursor, sizeof cursor);
            if (h.DataType == 113) std::memcpy(buffer[i].data(), &locator, sizeof locator);
            if (h.DataType == 187 || h.DataType == 190) {
                void* target = objects[h.DataType == 187 ? 0 : 3];
                std::memcpy(buffer[i].data(), &target, sizeof target);
            }
            if (h.DataType == 8) {
                h.OutCallback = TakeLongPiece;
                h.OutContext = &longSink;
            }
        }
    }
};

const Integer ClientSets[] = {178, 871, 873, 1000};

}  // namespace

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    // Two bytes of define mask and one of settings come first; with exactly three bytes the stream
    // is empty.
    if (size < 3) return;
    TConnectedFixture f;
    // The same three flags are set in FuzzSeeds; if the two differed, the seed would be written in
    // one representation and read in another.
    f.C->SetRepresentationFlag(1, 1);
    f.C->SetRepresentationFlag(2, 1);
    f.C->SetRepresentationFlag(4, 2);
    TNetValueContext context;
    context.Connection = f.C.get();
    // The third byte is split by bits. For example 22 (binary 10110) gives client set 873, server
    // set 873, national set 871 and version 6.
    context.ClientCharsetId = ClientSets[data[2] % 4];
    context.ServerCharsetId = (data[2] & 4) ? 873 : 178;
    context.ServerNCharsetId = (data[2] & 8) ? 2000 : 871;
    context.ServerTTCVersion = (data[2] & 16) ? 6 : 5;
    context.SetCursor = [](void*, Integer) {};
    context.SetLocator = [](void*, const TBytes&, Word, Byte) {};

    TDefines defines;
    std::vector<TNetValueHandle*> row;
    // The first byte is the low half: the seed's 0xA1 and 0x06 give 0x06A1, which has bits 0, 5,
    // 7, 9 and 10 set.
    const unsigned chosen = data[0] | (unsigned(data[1]) << 8);
    for (int i = 0; i < TDefines::Count; ++i)
        if (chosen & (1u << i)) row.push_back(&defines.handle[i]);
    f.T->Feed(TnsData(TBytes(data + 3, data + size)));
    // Rows are read one after another from the same stream. RowIndex stays 0 because the buffers
    // have room for a single row, so each row lands on top of the last.
    for (int rows = 0; rows < 4; ++rows) {
        context.RowIndex = 0;
        ReadRowData(context, row);
    }
}

std::vector<FuzzInput> FuzzSeeds() {
    // Rows as the stand-in's listener writes them: counted values, each with a return code.
    TConnectedFixture f;
    f.C->SetRepresentationFlag(1, 1);
    f.C->SetRepresentationFlag(2, 1);
    f.C->SetRepresentationFlag(4, 2);
    auto value = [&](const TBytes& bytes) {
        f.C->WriteChunked(bytes);
        f.C->WriteUB2(0);
    };
    // The values must follow the ascending order of the selected defines, because FuzzOne builds
    // the row from the lowest bit up and the stream does not pass through any reordering here.
    value({'h', 'o', 'l', 'a'});
    value(TNetNumber::FromInt(-1234));
    value(TNetNumber::FromReal(1.5));
    value({120, 126, 12, 12, 10, 31, 16});
    value({1, 2, 3});
    TBytes payload = f.Flushed();
    // Defines 0 (VARCHAR2), 5 (NUMBER into an integer), 7 (real), 9 (DATE), 10 (RAW).
    FuzzInput seed = {Byte(0x01 | 0x20 | 0x80), Byte(0x02 | 0x04), 0};
    // The settings byte of 0 selects client and server set 178, national set 871 and version 5.
    seed.insert(seed.end(), payload.begin(), payload.end());
    return {seed};
}
