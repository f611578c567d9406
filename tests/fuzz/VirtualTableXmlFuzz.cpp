// The in-memory table reading XML rowsets (TVirtualTable::LoadFromStream with an XML
// document). A table read must write a document that reads and writes back the same.
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/SampleTable.h"

namespace {

std::string LoadAndSaveXml(const std::string& doc) {
    TVirtualTable t;
    TBytesStream in(TBytes(doc.begin(), doc.end()));
    t.LoadFromStream(&in, true);
    return TableXml(t);
}

}  // namespace

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    // Binary streams have their own target.
    if (size == 0 || (data[0] != '<' && data[0] != 0xEF)) return;
    std::string doc(reinterpret_cast<const char*>(data), size);
    std::string saved = LoadAndSaveXml(doc);
    FuzzCheck(LoadAndSaveXml(saved) == saved, "a saved rowset does not read back the same");
}

std::vector<FuzzInput> FuzzSeeds() {
    TVirtualTable t;
    FillSampleTable(t);
    return {FuzzBytes(TableXml(t))};
}
