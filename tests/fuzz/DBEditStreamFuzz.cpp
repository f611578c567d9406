// A data-aware edit read from a form stream: its Value is stored as the kind of value it is
// (Boolean, integer, float or text), so the stored kind decides how it is read. Whatever
// reads, written again, reads and writes back to the same bytes.
#include "tests/fuzz/FuzzSupport.h"

#include "grid/DBCtrlsEh.h"

#include "platform/rtl/Filer.h"
#include "platform/rtl/Streams.h"

#include <memory>

namespace {

TBytes WrittenDBEdit(TComponent* edit) {
    TBytesStream out;
    WriteComponentToStream(out, edit);
    return TBytes(out.Bytes().begin(), out.Bytes().begin() + out.Size());
}

TBytes ReadAndWriteDBEdit(const TBytes& bytes) {
    auto edit = std::make_unique<TDBEditEh>(nullptr);
    TBytesStream in(bytes);
    ReadComponentFromStream(in, edit.get());
    return WrittenDBEdit(edit.get());
}

}  // namespace

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    TBytes written = ReadAndWriteDBEdit(TBytes(data, data + size));
    FuzzCheck(ReadAndWriteDBEdit(written) == written, "a written edit does not read back the same");
}

std::vector<FuzzInput> FuzzSeeds() {
    std::vector<FuzzInput> seeds;
    for (const Variant& value : {Variant(String(u"libre")), Variant(42), Variant(true), Variant(2.5)}) {
        TDBEditEh edit(nullptr);
        edit.SetName(u"Edit1");
        edit.SetValue(value);
        seeds.push_back(FuzzBytes(WrittenDBEdit(&edit)));
    }
    return seeds;
}
