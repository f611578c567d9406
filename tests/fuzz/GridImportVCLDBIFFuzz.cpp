// The grid's interchange format read into a grid's records through each kind of selection.
// Bytes either import or end in the format error before any record changes.
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/GridImportFuzzSupport.h"

#include "grid/DBGridEhImpExp.h"

namespace {

// The interchange bytes of every cell of the grid.
std::string ExportedInterchange(TDBGridEh* Grid) {
    TMemoryStream out;
    ExportGridToStream(TDBGridEhExportAsVCLDBIF::StaticClass(), Grid, &out, true);
    return std::string(static_cast<const char*>(out.Memory()), static_cast<std::size_t>(out.Size()));
}

}  // namespace

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    static GridImportFuzzBed bed;
    bed.Import(TDBGridEhImportAsVCLDBIF::StaticClass(), data, size);
}

std::vector<FuzzInput> FuzzSeeds() {
    GridImportFuzzBed bed;
    TDBGridEh* grid = bed.Reset(0);
    grid->DataSource()->DataSet()->Edit();
    grid->DataSource()->DataSet()->FieldByName(u"NAME")->Clear();
    grid->DataSource()->DataSet()->Post();
    std::vector<FuzzInput> seeds;
    for (std::uint8_t mode : {0, 1, 2, 0x13}) {
        const std::string bytes = std::string(1, static_cast<char>(mode)) + ExportedInterchange(grid);
        seeds.push_back(FuzzBytes(bytes));
    }
    return seeds;
}
