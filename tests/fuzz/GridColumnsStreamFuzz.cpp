// The data grid's columns read from a stream (TDBGridColumnsEh::LoadFromStream, the reader
// behind LoadFromFile): columns with their titles, fonts, lists and edit buttons. Bytes
// either load or end in the project's stream errors; what loaded writes a stream that
// loads again and writes the same bytes. The same bytes loaded into a grid's columns, where
// the grid orders its sort-marked columns by the positions read, hold no more memory than the
// columns the stream describes: nothing is sized by a number read from it.
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/GridStreamBudget.h"

#include "grid/DBGridEh.h"
#include "grid/DBGridEhColumns.h"
#include "platform/rtl/Streams.h"
#include "tests/support/HeapPeak.h"

namespace {

TBytes SaveGridColumnsForFuzz(TDBGridColumnsEh& Columns) {
    TBytesStream out;
    Columns.SaveToStream(&out);
    TBytes bytes = out.Bytes();
    bytes.resize(static_cast<std::size_t>(out.Size()));
    return bytes;
}

void LoadGridColumnsIntoAGridForFuzz(const std::uint8_t* data, std::size_t size) {
    TDBGridEh grid(nullptr);
    TBytesStream in(TBytes(data, data + size));
    THeapPeak peak;
    grid.Columns()->LoadFromStream(&in);
    FuzzCheck(peak.Growth() <= GridStreamHeapBudget(size), "a grid's columns hold more memory than their stream accounts for");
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
    LoadGridColumnsIntoAGridForFuzz(data, size);
}

std::vector<FuzzInput> FuzzSeeds() {
    TDBGridColumnsEh columns(nullptr, TDBGridColumnEh::StaticClass());
    columns.BeginUpdate();
    TColumnEh* id = columns.Add();
    id->SetFieldName(u"ID");
    id->SetWidth(40);
    id->Title()->SetSortMarker(smUpEh);
    id->Title()->SetSortIndex(2);
    TColumnEh* name = columns.Add();
    name->SetFieldName(u"NAME");
    name->Title()->SetCaption(u"Name|First");
    name->Title()->Font()->SetSize(12);
    name->Title()->SetSortMarker(smDownEh);
    name->Title()->SetSortIndex(100'000'000);
    name->PickList()->Add(u"one");
    name->EditButtons()->Add();
    name->SetVisible(false);
    columns.EndUpdate();
    return {FuzzBytes(SaveGridColumnsForFuzz(columns))};
}
