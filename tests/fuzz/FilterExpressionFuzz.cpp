// Filter texts and index field lists that users type (TMemDataSet's Filter and
// IndexFieldNames), over a table with a column of every kind. The first byte picks the
// filter options and whether the text is a filter or an index list.
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/SampleTable.h"

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return;
    TVirtualTable table;
    FillSampleTable(table);
    const String text = FuzzText(data + 1, size - 1);
    if (data[0] & 4) {
        table.SetIndexFieldNames(text);
    } else {
        TFilterOptions options;
        if (data[0] & 1) options.Include(foCaseInsensitive);
        if (data[0] & 2) options.Include(foNoPartialCompare);
        table.SetFilterOptions(options);
        table.SetFilter(text);
        table.SetFiltered(true);
    }
    int rows = 0;
    for (table.First(); !table.Eof() && rows < 10; table.Next()) ++rows;
    FuzzCheck(rows <= 2, "a filter or an order found rows the table does not have");
}

std::vector<FuzzInput> FuzzSeeds() {
    auto seed = [](Byte flags, std::string_view text) {
        FuzzInput s = {flags};
        s.insert(s.end(), text.begin(), text.end());
        return s;
    };
    return {
        seed(0, "S < 0 AND (STR LIKE 'Decl%' OR [WS] = 'a\xc3\xb1o') AND NOT D IS NULL"),
        seed(1, "F >= -1.5 OR C <> 12.5 AND B = TRUE AND DT > '1999-02-28'"),
        seed(2, "I = NULL OR L < -5 AND STR NOT LIKE '_e*'"),
        seed(4, "STR;D DESC;I"),
    };
}
