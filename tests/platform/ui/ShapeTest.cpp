// TShape: each kind drawn with its pen and brush, read back pixel by pixel.

#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/win/Paint.h"

#include <gtest/gtest.h>

namespace {

TEST(ShapeTest, KindsFillTheirAreaOnly) {
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    form.SetBounds(10, 10, 120, 80);
    form.SetColor(clWhite);
    auto* shape = new TShape(&form);
    shape->SetBounds(10, 10, 80, 40);
    shape->Brush()->SetColor(clRed);
    shape->Pen()->SetColor(clBlue);
    shape->SetParent(&form);
    form.Show();
    struct Case {
        TShapeType kind;
        bool cornerFilled;   // the control's top-left pixel
        bool sideFilled;     // at x 12, y in the middle
    };
    const Case cases[] = {
        {stRectangle, true, true},
        {stSquare, false, false},  // 40 by 40 centred: nothing at the left edge
        {stRoundRect, false, true},
        {stEllipse, false, true},
        {stCircle, false, false},
    };
    for (const Case& c : cases) {
        shape->SetShape(c.kind);
        form.Repaint();
        HDC dc = GetDC(form.Handle());
        const COLORREF centre = GetPixel(dc, 50, 30);
        const COLORREF corner = GetPixel(dc, 10, 10);
        const COLORREF side = GetPixel(dc, 12, 30);
        ReleaseDC(form.Handle(), dc);
        EXPECT_EQ(centre, 0x0000FFu) << c.kind;  // red, as a COLORREF
        EXPECT_EQ(corner != 0xFFFFFFu, c.cornerFilled) << c.kind;
        EXPECT_EQ(side != 0xFFFFFFu, c.sideFilled) << c.kind;
    }
    form.Hide();
    ResetWindowSystem();
}

}  // namespace
