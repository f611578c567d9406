// The in-memory table's binary stream (TVirtualTable::LoadFromStream with its field
// definitions). A table read must save a stream that reads and saves back to the same
// bytes.
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/SampleTable.h"

namespace {

std::string LoadAndSaveBinary(const std::string& bytes) {
    TVirtualTable t;
    TBytesStream in(TBytes(bytes.begin(), bytes.end()));
    t.LoadFromStream(&in, true);
    return TableBinary(t);
}

}  // namespace

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    // Text that opens like a document goes to the XML target; this one keeps to streams.
    if (size > 0 && (data[0] == '<' || data[0] == 0xEF)) return;
    std::string saved = LoadAndSaveBinary(std::string(reinterpret_cast<const char*>(data), size));
    FuzzCheck(LoadAndSaveBinary(saved) == saved, "a saved table stream does not read back the same");
}

std::vector<FuzzInput> FuzzSeeds() {
    TVirtualTable t;
    FillSampleTable(t);
    TVirtualTable empty;
    empty.AddField(u"ID", ftInteger);
    return {FuzzBytes(TableBinary(t)), FuzzBytes(TableBinary(empty))};
}
