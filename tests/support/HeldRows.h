#pragma once
// What a record set holds, read through its own walk from the first row to the end of what it
// holds now: one column's values, each converted as the test compares them.

#include "dataaccess/core/MemData.h"
#include "platform/rtl/Types.h"
#include "platform/rtl/Variant.h"

#include <type_traits>
#include <vector>

template <typename Convert>
auto QvHeldColumn(TData* data, Word column, Convert convert) {
    std::vector<std::invoke_result_t<Convert, const Variant&>> values;
    void* buf = nullptr;
    data->AllocRecBuf(buf);
    auto release = Finally([&] { data->FreeRecBuf(buf); });
    data->SetToBegin();
    for (data->GetNextRecord(buf); !data->Eof(); data->GetNextRecord(buf)) {
        Variant value;
        data->GetFieldAsVariant(column, buf, value);
        values.push_back(convert(value));
    }
    return values;
}

// The first column's integers: the row IDs of most tests' tables.
inline std::vector<Integer> QvHeldIds(TData* data) {
    return QvHeldColumn(data, 1, [](const Variant& value) { return value.AsInteger(); });
}
