// A form stream holding a data grid (ReadComponentFromStream into a form): the grid's
// published properties, its columns with their titles' sort markers and positions, footers
// and edit buttons, and whatever other registered controls the stream names. Bytes either
// read or end in the project's stream errors, and reading holds no more memory than the
// stream accounts for: the grid orders its sort-marked columns by the positions read without
// sizing anything by them.
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/GridStreamBudget.h"

#include "grid/DBGridEh.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/Forms.h"
#include "tests/support/HeapPeak.h"

#include <climits>
#include <memory>
#include <utility>

namespace {

TBytes WrittenGridFormForFuzz(TComponent* Root) {
    TBytesStream out;
    WriteComponentToStream(out, Root);
    return TBytes(out.Bytes().begin(), out.Bytes().begin() + out.Size());
}

}  // namespace

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    std::unique_ptr<TForm> form(new TForm(nullptr));
    TBytesStream in(TBytes(data, data + size));
    THeapPeak peak;
    try {
        ReadComponentFromStream(in, form.get());
    } catch (const Exception&) {
    }
    FuzzCheck(peak.Growth() <= GridStreamHeapBudget(size), "a form's grid holds more memory than its stream accounts for");
}

std::vector<FuzzInput> FuzzSeeds() {
    TForm form(nullptr);
    form.SetName(u"GridForm");
    auto* grid = new TDBGridEh(&form);
    grid->SetName(u"Grid");
    grid->SetParent(&form);
    grid->SetOptionsEh(grid->OptionsEh() + TDBGridEhOptions{dghMultiSortMarking, dghAutoSortMarking});
    grid->SetFooterRowCount(1);
    grid->Columns()->BeginUpdate();
    for (const auto& [field, position] : {std::pair{u"ID", 3}, std::pair{u"NAME", 0}, std::pair{u"AMOUNT", 100'000'000}}) {
        TColumnEh* column = grid->Columns()->Add();
        column->SetFieldName(field);
        column->Title()->SetSortMarker(position ? smDownEh : smNoneEh);
        column->Title()->SetSortIndex(position);
        column->Title()->SetTitleButton(true);
    }
    grid->Columns()->Items(2)->Footer()->SetValueType(fvtSum);
    grid->Columns()->Items(1)->EditButtons()->Add();
    grid->Columns()->EndUpdate();
    std::vector<FuzzInput> seeds{FuzzBytes(WrittenGridFormForFuzz(&form))};
    // The same form damaged: the grid's bounds near the ends of an Integer, which control
    // geometry must keep in range.
    const std::int32_t left = 0x5A5A01, top = 0x5A5A02, width = 0x5A5A03;
    grid->SetBounds(left, top, width, 120);
    FuzzInput damaged = FuzzBytes(WrittenGridFormForFuzz(&form));
    damaged = FuzzReplaceInt32(std::move(damaged), left, INT_MAX - 3);
    damaged = FuzzReplaceInt32(std::move(damaged), top, INT_MIN);
    damaged = FuzzReplaceInt32(std::move(damaged), width, INT_MAX);
    seeds.push_back(std::move(damaged));
    return seeds;
}
