// The data grid unit's start-up and shut-down: the shared objects at their sizes,
// a missing cursor stopping the start-up, and nothing left behind.
#include "grid/DBGridEh.h"

#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Forms.h"
#include "platform/win/Cursors.h"
#include "platform/win/Input.h"

#include <gtest/gtest.h>

namespace {

// Runs the start-up and turns its outcome into text a test can compare. What was created before a
// throw is not undone here, which lets AMissingCursorStopsTheStartUp look at how far the start-up
// came.
std::string StartUpError() {
    try {
        DBGridEhInitialization();
    } catch (const Exception& e) {
        return StringToUtf8(e.Message());
    }
    return "no error";
}

// The shared objects belong to the whole program, so each test begins with the unit shut down and
// ends with it started again. SetUp starts it first, so that the shut-down has the same state to
// undo whichever test ran before, and counts the icons only then. Where a test has already shut
// the unit down, TearDown does so a second time, which the unit must tolerate.
class DBGridEhUnitTest : public ::testing::Test {
protected:
    void SetUp() override {
        DBGridEhEnsureStarted();
        DBGridEhFinalization();
        iconsBefore = IconCount();
    }
    void TearDown() override {
        DBGridEhFinalization();
        EXPECT_EQ(IconCount(), iconsBefore) << "shut-down destroys every cursor it made";
        // Has to come after the icon count, because it makes the cursors again.
        DBGridEhInitialization();  // the state later tests expect
    }
    std::size_t iconsBefore = 0;
};

TEST_F(DBGridEhUnitTest, StartUpMakesTheSharedObjects) {
    ASSERT_EQ(StartUpError(), "no error");
    TBitmap arrow, sortDown;
    arrow.LoadFromResourceName(0, u"DBGARROWEH");
    sortDown.LoadFromResourceName(0, u"DBSMDOWNEH");

    ASSERT_NE(DBGridEhIndicators(), nullptr);
    EXPECT_EQ(DBGridEhIndicators()->Count(), 7);
    EXPECT_EQ(DBGridEhIndicators()->Width(), arrow.Width());
    EXPECT_EQ(DBGridEhIndicators()->Height(), arrow.Height());
    ASSERT_NE(DBGridEhSortMarkerImages(), nullptr);
    EXPECT_EQ(DBGridEhSortMarkerImages()->Count(), 3);
    EXPECT_EQ(DBGridEhSortMarkerImages()->Width(), sortDown.Width());
    EXPECT_EQ(DBGridEhSortIndexFont()->Name(), u"Arial");
    // A negative font height asks for the character height without internal leading, so a marker
    // bitmap 10 pixels high gives -9.
    EXPECT_EQ(DBGridEhSortIndexFont()->Height(), 1 - sortDown.Height());
    EXPECT_NE(DBGridEhColSelectCursor(), nullptr);
    EXPECT_NE(DBGridEhRowSelectCursor(), nullptr);
    EXPECT_NE(DBGridEhRowSelectRTLCursor(), nullptr);
    EXPECT_NE(DBGridEhDefaultStyle(), nullptr);
    EXPECT_NE(DBGridEhDefaultCenter(), nullptr);
    EXPECT_NE(DBGridEhSharedCellParams(), nullptr);

    struct Key {
        TShortCut actual, expected;
    } keys[] = {
        {DBGridEhIncSearchKey, TShortCut(scCtrl | 'F')},
        {DBGridEhFindDialogKey, TShortCut(scCtrl | 'F')},
        {DBGridEhIncSearchNextKey, TShortCut(scCtrl | VK_RETURN)},
        {DBGridEhIncSearchPriorKey, TShortCut(scCtrl | scShift | VK_RETURN)},
        {DBGridEhPrevRecordValueKey, TShortCut(scCtrl | 222)},
    };
    for (const auto& k : keys) EXPECT_EQ(k.actual, k.expected);
    EXPECT_EQ(DBGridEhIncSearchTimeOut, 1500);
    EXPECT_EQ(DBGridEhInplaceSearchColor, static_cast<TColor>(0x0000FFFF));
    EXPECT_EQ(DBGridEhInplaceSearchTextColor, clBlack);
    EXPECT_FALSE(DBGridEhNoBufferedPaint);

    // The seventh indicator is the search arrow on the search colour: no pixel of it is transparent.
    TBitmap seventh(arrow.Width(), arrow.Height());
    // Blue goes down first so that a transparent corner would stay blue. Red is the lowest byte of
    // a TColor, so the 0x0000FFFF expected there is yellow.
    seventh.Canvas()->Brush()->SetColor(clBlue);
    seventh.Canvas()->FillRect(TRect{0, 0, arrow.Width(), arrow.Height()});
    DBGridEhIndicators()->Draw(seventh.Canvas(), 0, 0, 6);
    EXPECT_EQ(seventh.Canvas()->Pixels(0, 0), static_cast<TColor>(0x0000FFFF));
}

TEST_F(DBGridEhUnitTest, AMissingCursorStopsTheStartUp) {
    const auto saved = FindResourceBytes(u"RIGHTCUREH", RT_CURSOR);
    ASSERT_TRUE(saved);
    RegisterResource(u"RIGHTCUREH", RT_CURSOR, TBytes{});
    // EXPECT rather than ASSERT: a wrong message must not end the test before the next line puts
    // the real resource back, since TearDown starts the unit again and needs it.
    EXPECT_EQ(StartUpError(), "Cannot load cursor resource");
    RegisterResource(u"RIGHTCUREH", RT_CURSOR, *saved);
    EXPECT_NE(DBGridEhColSelectCursor(), nullptr) << "the cursor before it was loaded";
    EXPECT_EQ(DBGridEhRowSelectRTLCursor(), nullptr) << "nothing after it";
    EXPECT_EQ(DBGridEhIndicators(), nullptr);
    EXPECT_EQ(DBGridEhSortMarkerImages(), nullptr);
    EXPECT_EQ(DBGridEhSharedCellParams(), nullptr);
}

TEST_F(DBGridEhUnitTest, ShutDownLeavesGridsWithoutStyle) {
    DBGridEhInitialization();
    // The owner deletes the grid at the end of the test, when the shared objects are already gone.
    TComponent owner(nullptr);
    auto* grid = new TDBGridEh(&owner);
    ASSERT_EQ(grid->Style(), DBGridEhDefaultStyle());
    DBGridEhFinalization();
    EXPECT_EQ(grid->Style(), nullptr) << "destroying the style unregisters every grid";
    EXPECT_EQ(grid->Center(), nullptr);
    EXPECT_EQ(DBGridEhDefaultStyle(), nullptr);
}

}  // namespace
