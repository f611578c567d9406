// The binary "Data" of Oracle parameter collections in older forms (TOraParams::ReadBinaryData):
// counts, names, types, sizes and values read against the stream, for a collection that holds
// a few parameters of the names the seeds use.
#include "tests/fuzz/FuzzSupport.h"

#include "dataaccess/oracle/OraParams.h"
#include "platform/rtl/Streams.h"

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    TOraParams params;
    for (const char16_t* name : {u"A", u"NAME", u"N"}) params.CreateParam(ftUnknown, name, ptInput);
    TMemoryStream stream;
    if (size > 0) stream.Write(data, static_cast<Integer>(size));
    stream.SetPosition(0);
    params.ReadBinaryData(&stream);
}

std::vector<FuzzInput> FuzzSeeds() {
    // Version 2, one entry: NAME, an 8-bit string of size 10 holding "ABC", not null, not a
    // table, length 1, input.
    FuzzInput seed = {2, 1, 0, 4, 'N', 'A', 'M', 'E', 1, 0, 10, 0, 0, 0, 3, 0, 'A', 'B', 'C', 0, 0, 1, 0, 0, 0, 1};
    return {seed};
}
