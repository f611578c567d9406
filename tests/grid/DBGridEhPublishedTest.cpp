// The grid's reading order and drag kind are published: reached by name as a form stream
// does, the mode stored only when it is the grid's own.

#include "grid/DBGridEh.h"

#include "platform/rtl/TypeInfo.h"

#include <gtest/gtest.h>

namespace {

TEST(DBGridEhPublishedTest, TheReadingOrderAndDragKindArePublished) {
    struct TCase {
        const char* value;
        TBiDiMode mode;
    } cases[] = {
        {"bdRightToLeft", bdRightToLeft},
        {"bdRightToLeftNoAlign", bdRightToLeftNoAlign},
        {"bdRightToLeftReadingOnly", bdRightToLeftReadingOnly},
        {"bdLeftToRight", bdLeftToRight},
    };
    TDBGridEh grid(nullptr);
    const TPropInfo* mode = GetPropInfo(&grid, u"BiDiMode");
    ASSERT_NE(mode, nullptr);
    EXPECT_FALSE(IsStoredProp(&grid, mode)) << "the parent's mode";
    for (const TCase& c : cases) {
        SetEnumProp(&grid, u"BiDiMode", String(c.value, c.value + std::char_traits<char>::length(c.value)));
        EXPECT_EQ(grid.BiDiMode(), c.mode) << c.value;
        EXPECT_TRUE(IsStoredProp(&grid, mode)) << c.value;
    }
    SetEnumProp(&grid, u"ParentBiDiMode", u"True");
    EXPECT_FALSE(IsStoredProp(&grid, mode));
    SetEnumProp(&grid, u"DragKind", u"dkDock");
    EXPECT_EQ(grid.DragKind(), dkDock);
}

}  // namespace
