// What the Oracle field classes a stream may name publish, against lists written by hand from
// their descriptions (each beside the host field's own, which publishes nothing of its own
// here: a field's type travels as "DataType"), and a check that every registered field class
// has a row.
#include "dataaccess/oracle/OraFields.h"

#include "platform/rtl/RegisteredClasses.h"
#include "tests/support/PublishedProperties.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace PublishedCheck;

const std::vector<TClassList>& OraFieldLists() {
    static const std::vector<TClassList> lists = {
        {TCursorField::StaticClass(), {}},
        {TBFileField::StaticClass(), {u"AutoRefresh=True"}},
        {TOraDataSetField::StaticClass(), {}},
        {TOraReferenceField::StaticClass(), {}},
        {TOraTimeStampField::StaticClass(), {u"Format"}},
        {TOraIntervalField::StaticClass(), {u"LeadPrecision=2", u"FracPrecision=6"}},
        {TOraNumberField::StaticClass(), {}},
        {TOraXMLField::StaticClass(), {}},
    };
    return lists;
}

TEST(OraFieldsPublished, EachFieldClassPublishesExactlyItsList) {
    for (const TClassList& list : OraFieldLists()) {
        SCOPED_TRACE(Utf8(list.Class->ClassName()));
        std::unique_ptr<TComponent> fresh(list.Class->Create<TComponent>(nullptr));
        ExpectPublishes(list, fresh.get());
    }
}

// A field class registered without a row fails, naming it.
TEST(OraFieldsPublished, EveryRegisteredFieldClassHasARow) {
    RegisterOraFieldClasses();
    Integer checked = 0;
    for (TClass cls : RegisteredClasses()) {
        if (!cls->InheritsFrom(TField::StaticClass())) continue;
        ++checked;
        EXPECT_NE(FindList(OraFieldLists(), cls), nullptr) << Utf8(cls->ClassName()) << " is registered without a row";
    }
    EXPECT_GE(checked, 8) << "the cursor, file, nested table, reference, time stamp, interval, number and XML fields";
}

}  // namespace
