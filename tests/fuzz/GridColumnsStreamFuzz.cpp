// The data grid's columns read from a stream (TDBGridColumnsEh::LoadFromStream, the reader
// behind LoadFromFile): columns with their titles, fonts, lists and edit buttons. Bytes
// either load or end in the project's stream errors; what loaded writes a stream that
// loads again and writes the same bytes.
#include "tests/fuzz/FuzzSupport.h"

#include "grid/DBGridEhColumns.h"
#include "platform/rtl/Streams.h"

namespace {

TBytes SaveGridColumnsForFuzz(TDBGridColumnsEh& Columns) {
    TBytesStream out;
    Columns.SaveToStream(&out);
    TBytes bytes = out.Bytes();
    bytes.resize(static_cast<std::size_t>(out.Size()));
    return bytes;
}

}  // namespace

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    TDBGridColumnsEh columns(nullptr, TDBGridColumnEh::StaticClass());
    TBytesStream in(TBytes(data, data + size));
    try {
        columns.LoadFromStream(&in);
    } catch (const Exception&) {
        return;
    }
    const TBytes first = SaveGridColumnsForFuzz(columns);
    TDBGridColumnsEh again(nullptr, TDBGridColumnEh::StaticClass());
    TBytesStream reread(first);
    again.LoadFromStream(&reread);
    FuzzCheck(SaveGridColumnsForFuzz(again) == first, "columns written, read and written again differ");
}

std::vector<FuzzInput> FuzzSeeds() {
    TDBGridColumnsEh columns(nullptr, TDBGridColumnEh::StaticClass());
    TColumnEh* id = columns.Add();
    id->SetFieldName(u"ID");
    id->SetWidth(40);
    TColumnEh* name = columns.Add();
    name->SetFieldName(u"NAME");
    name->Title()->SetCaption(u"Name|First");
    name->Title()->Font()->SetSize(12);
    name->PickList()->Add(u"one");
    name->EditButtons()->Add();
    name->SetVisible(false);
    return {FuzzBytes(SaveGridColumnsForFuzz(columns))};
}
