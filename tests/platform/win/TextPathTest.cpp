// Text output while a path is open: the glyphs' outlines become figures of the path, which is
// then filled, stroked or made the clip, in the same place and turn as drawn text.

#include "platform/win/GdiPath.h"
#include "platform/win/GdiBrush.h"
#include "platform/win/GdiShapes.h"
#include "platform/win/Text.h"
#include "tests/platform/win/TextTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace TextTest;

void Put(HDC dc, int x, int y, const String& AText) { TextOut(dc, x, y, AText.data(), int(AText.size())); }

// The path of a text, filled black.
void FillTextPath(Surface& s, int x, int y, const String& AText) {
    // OPAQUE would add the text's cell to what is painted, and these tests compare letter shapes
    // only.
    SetBkMode(s.dc(), TRANSPARENT);
    // A fatal assertion leaves only this helper, not the test that called it, so the caller would
    // carry on and compare an unfilled surface.
    ASSERT_TRUE(BeginPath(s.dc()));
    Put(s.dc(), x, y, AText);
    ASSERT_TRUE(EndPath(s.dc()));
    HBRUSH brush = CreateSolidBrush(Black);
    HGDIOBJ old = SelectObject(s.dc(), brush);
    EXPECT_TRUE(FillPath(s.dc()));
    // The old brush goes back first, because a brush must not be deleted while it is selected into
    // a DC.
    SelectObject(s.dc(), old);
    DeleteObject(brush);
}

// Compares edge by edge with the tolerance included: at 1, a left edge of 31 against 30 passes and
// 32 fails.
void ExpectNear(const TRect& AActual, const TRect& AExpected, int ATolerance) {
    EXPECT_LE(std::abs(AActual.Left - AExpected.Left), ATolerance);
    EXPECT_LE(std::abs(AActual.Top - AExpected.Top), ATolerance);
    EXPECT_LE(std::abs(AActual.Right - AExpected.Right), ATolerance);
    EXPECT_LE(std::abs(AActual.Bottom - AExpected.Bottom), ATolerance);
}

TEST(TextPathTest, RecordedTextDrawsNothingAndFillsWhereTheTextWouldBe) {
    struct TCase {
        const char* name;
        int escapement;
    };
    // Escapement counts tenths of a degree anticlockwise, so 900 is a quarter turn and the run
    // climbs from the reference point.
    const TCase cases[] = {{"level", 0}, {"turned 90", 900}, {"turned 45", 450}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Surface direct(120, 120), path(120, 120);
        direct.Use(MakeFont(u"Arial", -28, FW_NORMAL, c.escapement));
        path.Use(MakeFont(u"Arial", -28, FW_NORMAL, c.escapement));
        SetBkMode(direct.dc(), TRANSPARENT);
        Put(direct.dc(), 30, 80, u"Hog");

        SetBkMode(path.dc(), TRANSPARENT);
        ASSERT_TRUE(BeginPath(path.dc()));
        Put(path.dc(), 30, 80, u"Hog");
        EXPECT_EQ(path.Count(White), 120 * 120) << "recording draws nothing";
        ASSERT_TRUE(EndPath(path.dc()));
        HBRUSH brush = CreateSolidBrush(Black);
        HGDIOBJ old = SelectObject(path.dc(), brush);
        ASSERT_TRUE(FillPath(path.dc()));
        SelectObject(path.dc(), old);
        DeleteObject(brush);

        // One pixel of slack covers edge pixels that smoothed text tints lightly and a filled
        // outline leaves out, or the other way round.
        ExpectNear(path.InkBox(), direct.InkBox(), 1);
        // Anti-aliased text has partly covered pixels; the filled outline covers about as many
        // pixels as the text's ink.
        const int inked = 120 * 120 - direct.Count(White);
        const int filled = path.Count(Black);
        EXPECT_GT(filled, inked / 2);
        EXPECT_LT(filled, inked);
    }
}

TEST(TextPathTest, AStrokedOutlineLeavesTheInsideOfTheStrokes) {
    Surface filled(120, 100), stroked(120, 100);
    filled.Use(MakeFont(u"Arial", -80, FW_BOLD));
    stroked.Use(MakeFont(u"Arial", -80, FW_BOLD));
    FillTextPath(filled, 10, 5, u"I");
    // The filled letter serves as the reference: both surfaces use the same font and origin, so
    // its box and centre also hold for the stroked one.
    const TRect box = filled.InkBox();
    ASSERT_GT(box.Width(), 8) << "a stem wide enough to have an inside";
    const int midX = (box.Left + box.Right) / 2, midY = (box.Top + box.Bottom) / 2;
    // Proves that the centre lies within the stem; otherwise finding White there after stroking
    // would say nothing.
    EXPECT_EQ(filled.At(midX, midY), Black);

    SetBkMode(stroked.dc(), TRANSPARENT);
    BeginPath(stroked.dc());
    Put(stroked.dc(), 10, 5, u"I");
    EndPath(stroked.dc());
    HPEN pen = CreatePen(PS_SOLID, 1, Red);
    HGDIOBJ old = SelectObject(stroked.dc(), pen);
    ASSERT_TRUE(StrokePath(stroked.dc()));
    SelectObject(stroked.dc(), old);
    DeleteObject(pen);
    EXPECT_EQ(stroked.At(midX, midY), White) << "only the outline is drawn";
    // The box's left column is the stem's edge, where the one-pixel pen must have run.
    EXPECT_EQ(stroked.At(box.Left, midY), Red);
    ExpectNear(stroked.InkBox(), box, 1);
}

TEST(TextPathTest, ATextPathClipsAFillToTheLetters) {
    Surface clipped(120, 80), filled(120, 80);
    clipped.Use(MakeFont(u"Arial", -40));
    filled.Use(MakeFont(u"Arial", -40));
    FillTextPath(filled, 5, 10, u"Ab");

    SetBkMode(clipped.dc(), TRANSPARENT);
    BeginPath(clipped.dc());
    Put(clipped.dc(), 5, 10, u"Ab");
    EndPath(clipped.dc());
    // RGN_COPY makes the path the whole clip, so the black fill that follows covers the full
    // surface but lands only inside the letters.
    ASSERT_TRUE(SelectClipPath(clipped.dc(), RGN_COPY));
    clipped.Fill(Black);
    SelectClipRgn(clipped.dc(), nullptr);
    EXPECT_EQ(clipped.Pixels(), filled.Pixels());
}

TEST(TextPathTest, BlanksAndControlCharactersAddNoFigures) {
    Surface s(60, 40);
    s.Use(MakeFont(u"Arial", -20));
    // The helper also expects BeginPath, EndPath and FillPath to succeed here, so a path without
    // figures must still count as a path that can be filled.
    FillTextPath(s, 5, 5, u"  \t\r");
    EXPECT_EQ(s.Count(White), 60 * 40);
    FillTextPath(s, 5, 5, u"");
    EXPECT_EQ(s.Count(White), 60 * 40);
}

}  // namespace
