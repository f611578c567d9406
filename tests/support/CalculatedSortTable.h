#pragma once
// The in-memory table with its calculated fields kept as descriptors of the record cache, as the
// data-access datasets keep them, so that it can sort on one; and a comparison of the cache that
// calls OnCompare first (a test arms it to raise, as a comparison that cannot compare would).
#include "dataaccess/core/VirtualTable.h"

#include <functional>

class TCalculatedSortData : public TVirtualData {
public:
    explicit TCalculatedSortData(TVirtualTable* Owner) : TVirtualData(Owner) {}
    std::function<void()> OnCompare;

protected:
    Integer CompareFields(void* recBuf1, void* recBuf2, TSortColumn* sortColumn) override {
        if (OnCompare) OnCompare();
        return TVirtualData::CompareFields(recBuf1, recBuf2, sortColumn);
    }
};

class TCalculatedSortTable : public TVirtualTable {
public:
    TCalculatedSortTable() {
        SetCreateCalcFieldDescs(true);
        auto* data = new TCalculatedSortData(this);
        data->SetEnableEmptyStrings(true);
        SetData(data);  // hooks the cache's calculated-field callbacks too
    }
    TCalculatedSortData* SortData() { return static_cast<TCalculatedSortData*>(Data()); }
    // The table keeps its rows through a close and sorts them again while it opens: its
    // calculated fields are worked out meanwhile, as a data-access dataset's are.
    bool IsCursorOpen() override { return FOpening || TVirtualTable::IsCursorOpen(); }
    void InternalOpen() override {
        FOpening = true;
        auto opened = Finally([this] { FOpening = false; });
        TVirtualTable::InternalOpen();
    }

private:
    bool FOpening = false;
};
