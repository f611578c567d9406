// The interceptors that read older stored column layouts: the column order as a list of
// quoted field names and a width that becomes the fitting base in an auto-fitting grid.
#include "DBGridEhGridFixture.h"

#include "grid/DBGridEhInterceptors.h"
#include "grid/PropFilerEh.h"

#include <algorithm>

namespace {

class DBGridEhInterceptorsTest : public DBGridEhGridFixture {
protected:
    String Order() {
        String out;
        for (Integer i = 0; i < grid->Columns()->Count(); ++i)
            out += (i ? u"," : u"") + grid->Columns()->Items(i)->FieldName();
        return out;
    }
};

TEST_F(DBGridEhInterceptorsTest, ColumnsIndexReadsAndWritesTheColumnOrder) {
    Open(2, 2);
    // Stored columns: default ones follow the dataset's field order instead.
    grid->Columns()->SetState(csCustomized);
    TColumnsEhPropertyInterceptor interceptor(grid->Columns());
    EXPECT_EQ(interceptor.ColumnsIndex(), u"\"ID\",\"NAME\",\"AMOUNT\"");
    const struct {
        const char16_t* written;
        const char16_t* order;
    } cases[] = {
        {u"\"AMOUNT\",\"NAME\",\"ID\"", u"AMOUNT,NAME,ID"},
        {u"\"ID\",\"NOPE\",\"NAME\"", u"ID,AMOUNT,NAME"},  // the unknown entry is skipped
        {u"\"name\",\"ID\"", u"AMOUNT,ID,NAME"},  // "name" is no NAME: only ID moves, to 1
        {u"", u"AMOUNT,ID,NAME"},
    };
    for (const auto& c : cases) {
        interceptor.SetColumnsIndex(c.written);
        EXPECT_EQ(Order(), c.order) << StringToUtf8(c.written);
    }
}

TEST_F(DBGridEhInterceptorsTest, WidthIsTheFittingBaseInAnAutoFittingGrid) {
    Open(2, 2);
    TColumnEh* column = grid->Columns()->Items(1);
    TColumnEhPropertyInterceptor interceptor(column);
    interceptor.SetWidth(77);
    EXPECT_EQ(column->Width(), 77);
    grid->SetAutoFitColWidths(true);
    const Integer shown = column->Width();
    interceptor.SetWidth(123);
    EXPECT_EQ(column->InitWidth(), 123);
    EXPECT_EQ(column->Width(), shown) << "the fitted width is the grid's to give";
}

TEST_F(DBGridEhInterceptorsTest, TheGridUnitRegistersBothInterceptors) {
    const auto pairs = RegisteredPropertyInterceptors();
    const auto has = [&](TClass Component, TClass Interceptor) {
        return std::find(pairs.begin(), pairs.end(), std::make_pair(Component, Interceptor)) != pairs.end();
    };
    EXPECT_TRUE(has(TColumnEh::StaticClass(), TColumnEhPropertyInterceptor::StaticClass()));
    EXPECT_TRUE(has(TDBGridColumnsEh::StaticClass(), TColumnsEhPropertyInterceptor::StaticClass()));
}

}  // namespace
