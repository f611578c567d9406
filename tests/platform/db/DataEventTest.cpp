// Data events told to several data sources while a handler changes which sources there are.
#include "tests/support/TestDataSet.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The dataset tells its sources in the order they came. The first one's handler detaches the
// last: that source is not told of the event under way, every other is told exactly once. A
// lone source detaches itself at the second event: told of it, not of the third. One source, few and many
// take different ways through the list, so all are covered.
TEST(DataEvents, ASourceDetachedByAnEarlierHandlerIsNotTold) {
    for (std::size_t count : {std::size_t(1), std::size_t(2), std::size_t(4), std::size_t(5), std::size_t(9)}) {
        SCOPED_TRACE(count);
        auto ds = std::make_unique<TArrayDataSet>();
        ds->FieldDefs()->Add(u"ID", ftInteger);
        ds->Open();
        for (Integer i = 1; i <= 3; ++i) ds->AppendRecord({Variant(i)});
        ds->First();

        std::vector<std::unique_ptr<TDataSource>> sources;
        std::vector<Integer> told(count, 0);
        for (std::size_t i = 0; i < count; ++i) {
            sources.push_back(std::make_unique<TDataSource>(nullptr));
            sources.back()->SetDataSet(ds.get());
            sources.back()->SetOnDataChange([&told, &sources, i, count](TObject*, TField*) {
                ++told[i];
                if (i == 0 && (count > 1 || told[0] == 2)) sources[count - 1]->SetDataSet(nullptr);
            });
        }
        ds->Next();
        EXPECT_EQ(ds->FieldByName(u"ID")->AsInteger(), 2);
        for (std::size_t i = 0; i < count; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(told[i], count > 1 && i == count - 1 ? 0 : 1);
        }
        if (count == 1) {
            ds->Next();
            ds->Prior();
            EXPECT_EQ(told[0], 2);
            continue;
        }
        // The remaining sources keep hearing of later moves.
        ds->Next();
        for (std::size_t i = 0; i + 1 < count; ++i) EXPECT_EQ(told[i], 2);
        for (auto& source : sources) source->SetDataSet(nullptr);
    }
}

}  // namespace
