// The editor drawing routines that need a view info: the automatic button width, the error
// icon fitted into its area, and the buttons-in-force and shadow-in-force questions.

#include "controls/editors/cxEdit.h"
#include "platform/win/Gdi.h"
#include "platform/win/SysMetrics.h"

#include <gtest/gtest.h>

namespace {

// The cases fix the order of rules in CalculateEditButtonWidth: an explicit width wins, then the
// width is taken from the glyph or the caption, and the scroll bar size serves as the default and
// as the least width of a short caption.
TEST(cxEditPaintRoutinesTest, ButtonWidthByKindWidthAndCaption) {
    TBitmap surface;
    surface.SetSize(10, 10);
    TcxCanvas canvas(surface.Canvas());
    TBitmap glyph;
    glyph.SetSize(12, 9);
    // Read at run time because the metric differs between machines and display scales; a literal
    // would tie the test to one setup.
    const Integer scrollBar = GetSystemMetrics(SM_CYHSCROLL);
    struct TWidthCase {
        const char* name;
        TcxEditButtonKind kind;
        Integer width;
        const Char* caption;
        TBitmap* glyph;
        Integer expected;
    };
    // Worked numbers: a width of 30 is kept, a width of 2 is raised to 4, and the 12-pixel glyph
    // gives 12 + 4 = 16. A glyph button with a null glyph gets the default width, not just the 4
    // extra pixels.
    const TWidthCase cases[] = {
        {"ellipsis", bkEllipsis, 0, u"", nullptr, scrollBar},
        {"down", bkDown, 0, u"", nullptr, scrollBar},
        {"fixed width", bkEllipsis, 30, u"", nullptr, 30},
        {"fixed width below the margins", bkEllipsis, 2, u"", nullptr, 4},
        {"glyph", bkGlyph, 0, u"", &glyph, 16},
        {"glyph without a usable image", bkGlyph, 0, u"", nullptr, scrollBar},
        {"short text", bkText, 0, u"i", nullptr, scrollBar},
    };
    for (const TWidthCase& c : cases) {
        SCOPED_TRACE(c.name);
        TcxEditButtonViewInfo button;
        button.Data.Kind = c.kind;
        button.Width = c.width;
        button.Data.VisibleCaption = c.caption;
        button.Glyph = c.glyph;
        EXPECT_EQ(CalculateEditButtonWidth(&canvas, &button), c.expected);
    }
    // Width stays unset here, so the caption decides. It must be long enough to exceed the scroll
    // bar size, or that minimum would hide the measured width. Measuring on the same canvas keeps
    // the expected value independent of the font.
    TcxEditButtonViewInfo text;
    text.Data.Kind = bkText;
    text.Data.VisibleCaption = u"A much longer caption";
    EXPECT_EQ(CalculateEditButtonWidth(&canvas, &text), canvas.TextWidth(text.Data.VisibleCaption) + 7);
}

TEST(cxEditPaintRoutinesTest, AnErrorIconLargerThanItsAreaIsShrunkToIt) {
    TBitmap surface;
    surface.SetPixelFormat(pf32bit);
    surface.SetSize(40, 20);
    // The white ground makes each pixel the icon did not touch recognisable in the checks below.
    surface.Canvas()->Brush()->SetColor(clWhite);
    surface.Canvas()->FillRect(TRect{0, 0, 40, 20});
    TcxCanvas canvas(surface.Canvas());
    TcxCustomEditViewInfo viewInfo;
    TcxCustomEditStyle style(nullptr, false);
    viewInfo.UpdateStyle(&style);
    viewInfo.Bounds = TRect{0, 0, 40, 20};
    // The border starts at x = 10, exactly where the error area ends, so the icon has columns 0 to
    // 9 to itself.
    viewInfo.BorderRect = TRect{10, 0, 40, 20};
    viewInfo.SetErrorBounds(TRect{0, 0, 10, 20});
    viewInfo.Transparent = true;
    viewInfo.ErrorData()->SetErrorType(eetCustom);
    TdxSmartImage big(30, 8, 0xFF0000FF);  // opaque blue, wider than the area
    viewInfo.ErrorData()->SetErrorIcon(&big);
    PaintEditViewInfo(&canvas, &viewInfo, false);
    // Cut to 10 x 8 and centred in the 10 x 20 area: rows 6 to 13.
    EXPECT_EQ(GetPixel(surface.Canvas()->Handle(), 5, 10), RGB(0, 0, 255));
    // This pixel and the next are opposite corners of the fitted icon: (20 - 8) / 2 = 6 gives the
    // first row, and 6 + 8 - 1 = 13 the last.
    EXPECT_EQ(GetPixel(surface.Canvas()->Handle(), 0, 6), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(surface.Canvas()->Handle(), 9, 13), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(surface.Canvas()->Handle(), 5, 3), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(surface.Canvas()->Handle(), 5, 16), RGB(255, 255, 255));
    // An icon left at its full width of 30 would reach this column.
    EXPECT_EQ(GetPixel(surface.Canvas()->Handle(), 12, 10), RGB(255, 255, 255)) << "nothing right of the area";
}

// Buttons count only when the collection has one and the flag passed in is true; an empty
// collection gives false even with the flag set.
TEST(cxEditPaintRoutinesTest, ButtonsAndShadowInForce) {
    TcxCustomEditProperties properties(nullptr);
    EXPECT_FALSE(HasButtonsInForce(&properties, true));
    properties.Buttons()->Add();
    EXPECT_TRUE(HasButtonsInForce(&properties, true));
    EXPECT_FALSE(HasButtonsInForce(&properties, false));
    TcxCustomEditStyle style(nullptr, false);
    // The caller owns the created view data. Declared after the properties and the style, it is
    // destroyed before both.
    std::unique_ptr<TcxCustomEditViewData> viewData(properties.CreateViewData(&style, false));
    EXPECT_FALSE(IsShadowInForce(viewData.get()));
    // The shadow is switched on after the view data was created, so the answer has to follow the
    // style's current state and not a copy taken at creation.
    style.SetShadow(true);
    EXPECT_TRUE(IsShadowInForce(viewData.get()));
    EXPECT_TRUE(viewData->HasShadow());
}

}  // namespace
