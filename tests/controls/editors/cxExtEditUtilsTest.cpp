// The extended editors' font helpers: the effective angle of a text, and a canvas font turned
// by it.

#include "controls/editors/cxExtEditUtils.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// For a TrueType font the angle is reduced to 0..359; for other fonts the result is 0 whatever the
// angle. C++ keeps the sign of the dividend in %, so a negative angle needs a turn added: -90 %
// 360 is -90, and -90 + 360 gives 270.
TEST(cxExtEditUtilsTest, TheEffectiveAngleIsTakenModulo360ForTrueTypeFontsOnly) {
    struct TCase {
        Integer angle;
        bool trueType;
        Integer effective;
    };
    // The last two rows take the ends of the 32-bit range: 2147483647 leaves 127, and the smallest
    // value leaves -128, which becomes 232. That smallest value is written as a subtraction
    // because 2147483648 does not fit an int literal.
    const TCase cases[] = {{0, true, 0},     {45, true, 45},   {-90, true, 270}, {450, true, 90},
                           {720, true, 0},   {-360, true, 0},  {359, true, 359}, {-1, true, 359},
                           {45, false, 0},   {-90, false, 0},  {2147483647, true, 2147483647 % 360},
                           {-2147483647 - 1, true, ((-2147483647 - 1) % 360 + 360) % 360}};
    for (const TCase& c : cases)
        EXPECT_EQ(GetEffectiveTextAngle(c.angle, c.trueType), c.effective) << c.angle << " " << c.trueType;
}

// The box of the pixels that are not white.
TRect InkBox(TBitmap& ABitmap) {
    // The box starts inside out, so the first ink pixel sets all four sides. A bitmap without ink
    // keeps Left >= Right, which the caller tests before it measures. Right and Bottom are
    // exclusive, hence the + 1.
    TRect box{ABitmap.Width(), ABitmap.Height(), 0, 0};
    for (Integer y = 0; y < ABitmap.Height(); ++y)
        for (Integer x = 0; x < ABitmap.Width(); ++x)
            if (ABitmap.Canvas()->Pixels(x, y) != clWhite) {
                box.Left = std::min(box.Left, x);
                box.Top = std::min(box.Top, y);
                box.Right = std::max(box.Right, x + 1);
                box.Bottom = std::max(box.Bottom, y + 1);
            }
    return box;
}

TEST(cxExtEditUtilsTest, ARotatedFontTurnsTheTextAndLeavesTheSourceFont) {
    struct TCase {
        Integer angle;
        Integer orientation;
        bool tall;
    };
    // The orientation is in tenths of a degree of the reduced angle: -90 becomes 270 and then
    // 2700, while 450 becomes 90 and then 900.
    const TCase cases[] = {{0, 0, false}, {90, 900, true}, {-90, 2700, true}, {450, 900, true}, {360, 0, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.angle);
        TFont font;
        font.SetName(u"Arial");
        font.SetSize(14);
        font.SetColor(clBlack);
        TBitmap bitmap;
        bitmap.SetPixelFormat(pf32bit);
        bitmap.SetSize(120, 120);
        bitmap.Canvas()->Brush()->SetColor(clWhite);
        bitmap.Canvas()->FillRect(TRect{0, 0, 120, 120});
        EXPECT_TRUE(PrepareRotatedFont(bitmap.Canvas(), &font, c.angle));
        EXPECT_EQ(bitmap.Canvas()->Font()->Name(), u"Arial");
        EXPECT_EQ(bitmap.Canvas()->Font()->Size(), 14);
        EXPECT_EQ(bitmap.Canvas()->Font()->Orientation(), c.orientation);
        EXPECT_EQ(font.Orientation(), 0) << "the source font is not turned";
        bitmap.Canvas()->Brush()->SetStyle(bsClear);
        // Starting in the middle leaves 60 pixels on each side, so the text has room whichever way
        // it is turned.
        bitmap.Canvas()->TextOut(60, 60, u"Label");
        const TRect box = InkBox(bitmap);
        ASSERT_LT(box.Left, box.Right);
        EXPECT_EQ(box.Height() > box.Width(), c.tall);
    }
}

}  // namespace
