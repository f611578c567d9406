// Units whose enumerations share names, as the host framework's units do, can be used in one
// unit together: each shared name is reached through its unit, and the units that build on them
// (the containers, the data-access options, the splitter) still build beside the others.

#include "controls/editors/cxContainer.h"
#include "controls/lookandfeel/cxLookAndFeelPainters.h"
#include "dataaccess/core/MemData.h"
#include "dataaccess/framework/CRAccess.h"
#include "dataaccess/framework/REZevivoConnection.h"
#include "dataaccess/framework/REZevivoDataSet.h"
#include "grid/DBGridEhTypes.h"
#include "panels/RzCommon.h"
#include "panels/RzSplit.h"
#include "platform/ui/ComCtrls.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace {

// The types that share a name are distinct, and each value keeps the ordinal of its place in
// its unit's declaration, which stored forms and options rely on.
static_assert(!std::is_same_v<ComCtrls::TSortType, MemData::TSortType>);
static_assert(ComCtrls::stNone == 0 && ComCtrls::stData == 1 && ComCtrls::stText == 2 && ComCtrls::stBoth == 3);
static_assert(MemData::stCaseSensitive == 0 && MemData::stCaseInsensitive == 1 && MemData::stBinary == 2);
static_assert(MemData::cbNone == 0 && MemData::cbClientServer == 3);
static_assert(cxLookAndFeelPainters::cbNone == 27 && cxLookAndFeelPainters::cbBack == 0);
static_assert(ComCtrls::sdLeft == 0 && ComCtrls::sdRight == 1 && ComCtrls::sdAll == 4);
static_assert(RzCommon::sdLeft == 0 && RzCommon::sdRight == 2 && RzCommon::sdBottom == 3);
static_assert(cxLookAndFeelPainters::cbsNone == 0 && cxLookAndFeelPainters::cbsOffice11 == 6);
static_assert(DBGridEhTypes::cbsNone == 2 && DBGridEhTypes::cbsDropDown == 4);

TEST(SharedEnumNames, EachUnitsValuesKeepTheirStreamingNames) {
    struct Case {
        const TEnumInfo* info;
        Int64 value;
        String name;
    };
    const Case cases[] = {
        {QvEnumInfoOf<TcxContainerBorderStyle>(), cxLookAndFeelPainters::cbsNone, u"cbsNone"},
        {QvEnumInfoOf<TColumnButtonStyleEh>(), DBGridEhTypes::cbsNone, u"cbsNone"},
        {QvEnumInfoOf<TColumnButtonStyleEh>(), DBGridEhTypes::cbsEllipsis, u"cbsEllipsis"},
        {QvEnumInfoOf<TSide>(), RzCommon::sdRight, u"sdRight"},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.info, nullptr);
        EXPECT_EQ(GetEnumName(c.info, c.value), c.name);
        EXPECT_EQ(GetEnumValue(c.info, c.name), c.value);
    }
    // The units' classes keep their defaults through the shared names.
    TSortColumn column;
    EXPECT_EQ(column.SortType, MemData::stCaseSensitive);
    EXPECT_TRUE(sdAllSides.Contains(RzCommon::sdLeft));
}

}  // namespace
