// Radio-button pictures: one circle for every combination, each pixel coloured by its role, the
// brush showing around the circle, and new system colours taken when the palette changes.
#include "PainterTestSupport.h"

#include "controls/lookandfeel/dxOffice11.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A painter of one style whose radio body has a colour of its own.
class TBodyColorPainter : public TcxCustomLookAndFeelPainter {
public:
    TBodyColorPainter(String AName, TcxLookAndFeelStyle AStyle, TColor ABody)
        : FName(std::move(AName)), FStyle(AStyle), FBody(ABody) {}
    String LookAndFeelName() override { return FName; }
    TcxLookAndFeelStyle LookAndFeelStyle() override { return FStyle; }
    // The pressed state answers with a value one higher, 0x604021 for the standard body 0x604020.
    // A picture rendered with the wrong state is thereby off by one and fails an exact comparison.
    TColor RadioButtonBodyColor(TcxButtonState AState) override {
        return AState == cxbsPressed ? TColor(FBody + 1) : FBody;
    }

private:
    String FName;
    TcxLookAndFeelStyle FStyle;
    TColor FBody;
};

// Each style has a different body colour, so a picture that took its body from another style's
// painter shows up at once.
constexpr TColor FlatBody = TColor(0x302010), StandardBody = TColor(0x604020), UltraFlatBody = TColor(0x906030);
// Fill colour for the surfaces: a pixel that is still magenta counts as not painted, so it must
// differ from the colours the pictures use.
constexpr TColor Magenta = TColor(0xFF00FF);

// The pictures rendered with painters of known body colours; no painter of the Office 2003
// style, so its body takes the window colour.
struct RadioGlyphs : ::testing::Test {
    TcxLookAndFeelPaintersManager manager;
    // Taken when the fixture is constructed, before SetUp replaces the global pointer.
    TcxLookAndFeelPaintersManager* saved = cxLookAndFeelPaintersManager;
    // The list is shared and outlives the fixture, so pictures it has rendered carry over from
    // test to test unless it is reset.
    TcxRadioButtonImageList* list = RadioButtonImageList();

    void SetUp() override {
        manager.Register(new TBodyColorPainter(u"F", lfsFlat, FlatBody));
        manager.Register(new TBodyColorPainter(u"S", lfsStandard, StandardBody));
        manager.Register(new TBodyColorPainter(u"U", lfsUltraFlat, UltraFlatBody));
        cxLookAndFeelPaintersManager = &manager;
        // The reset has to follow the switch of managers. Pictures rendered earlier with the
        // regular painters would otherwise stay in the list and show their body colours instead of
        // the ones registered here.
        list->Reset();
    }
    void TearDown() override {
        // The global pointer goes back before the fixture, and the manager in it, is destroyed.
        // The reset then drops the pictures in test colours, so later users of the list get them
        // rendered anew.
        cxLookAndFeelPaintersManager = saved;
        list->Reset();
    }

    // The first pattern cell of a role, in glyph coordinates.
    TPoint CellOf(Integer ARole) {
        const auto& pattern = list->RadioButtonPattern();
        // The search goes row by row, so it yields the leftmost cell of the topmost row having the
        // role. The row index becomes Y and the column index X.
        for (Integer i = 0; i < Integer(pattern.size()); ++i)
            for (Integer j = 0; j < Integer(pattern[std::size_t(i)].size()); ++j)
                if (pattern[std::size_t(i)][std::size_t(j)] == ARole) return TPoint{j, i};
        // A function that returns a value cannot use the ASSERT macros, so the failure is recorded
        // and the corner cell is returned to let the caller go on.
        ADD_FAILURE() << "no cell of role " << ARole;
        return TPoint{0, 0};
    }
};

TEST_F(RadioGlyphs, ThePatternIsARingInARingAroundABodyWithADot) {
    const TSize size = list->GetSize();
    // The probes below reach up to three cells inwards, and on a smaller glyph the rings, the body
    // and the dot would run into each other.
    ASSERT_GT(size.cx, 6);
    EXPECT_EQ(size, (TSize{list->RadioButtonRect().Width(), list->RadioButtonRect().Height()}));
    const auto& pattern = list->RadioButtonPattern();
    const Integer w = size.cx, h = size.cy, cx = w / 2, cy = h / 2;
    // Takes the row first and the column second, the reverse of the x, y order used with surfaces.
    auto at = [&](Integer i, Integer j) { return pattern[std::size_t(i)][std::size_t(j)]; };
    EXPECT_EQ(at(0, 0), 0) << "corners lie outside";
    EXPECT_EQ(at(h - 1, w - 1), 0);
    // Both rings are split by light: the upper and left parts have the odd roles 1 and 3, the
    // lower and right parts the even roles 2 and 4.
    EXPECT_EQ(at(0, cx), 1);
    EXPECT_EQ(at(cy, 0), 1);
    EXPECT_EQ(at(h - 1, cx), 2);
    EXPECT_EQ(at(cy, w - 1), 2);
    EXPECT_EQ(at(1, cx), 3);
    EXPECT_EQ(at(cy, 1), 3);
    EXPECT_EQ(at(h - 2, cx), 4);
    EXPECT_EQ(at(cy, w - 2), 4);
    EXPECT_EQ(at(cy, cx), 6) << "the dot sits in the middle";
    EXPECT_EQ(at(3, 3), 5);
    const TRect dot = list->RadioButtonCheckRect();
    EXPECT_GT(dot.Width(), 1);
    EXPECT_GT(dot.Height(), 1);
    EXPECT_TRUE(PtInRect(&list->RadioButtonRect(), dot.TopLeft()));
}

TEST_F(RadioGlyphs, AllPicturesShareOneCircle) {
    std::string circle;
    for (bool focused : {false, true})
        for (bool designing : {false, true})
            for (TcxLookAndFeelKind kind : {lfFlat, lfStandard, lfUltraFlat, lfOffice11})
                for (bool checked : {false, true})
                    for (TcxButtonState state : {cxbsNormal, cxbsHot, cxbsPressed, cxbsDisabled}) {
                        // The loops make 2 * 2 * 4 * 2 * 4 = 128 pictures, drawn with clDefault so
                        // that the pixels outside the circle keep the magenta.
                        const TSize size = list->GetSize();
                        TPainterSurface surface(size.cx, size.cy, Magenta);
                        list->Draw(surface.Canvas(), 0, 0, clDefault, kind, state, checked, focused, designing);
                        const std::string map = surface.Map(Magenta);
                        // The first picture becomes the reference for the rest, itself included.
                        if (circle.empty()) circle = map;
                        EXPECT_EQ(map, circle) << kind << " " << state << " " << checked << focused << designing;
                    }
    // The circle is the pattern's inside.
    std::string inside;
    // Equality among the pictures alone would also hold for a shape that is wrong everywhere.
    // Writing the pattern in the format of Map, '#' for a non-zero role and a line break after
    // each row, ties the circle to the pattern.
    for (const auto& row : list->RadioButtonPattern()) {
        for (Integer role : row) inside += role != 0 ? '#' : '.';
        inside += '\n';
    }
    EXPECT_EQ(circle, inside);
}

struct TRadioColorCase {
    const char* name;
    TcxLookAndFeelKind kind;
    TcxButtonState state;
    bool checked, focused, designing;
    // Roles 1 to 6: outer ring upper and lower, inner ring upper and lower, body, dot.
    std::array<std::function<TColor()>, 6> colors;
};

// Wraps a fixed colour as a function so that it can stand in the table beside colours that are
// looked up. A system constant is returned unresolved and turned into RGB at the comparison.
std::function<TColor()> Is(TColor AColor) {
    return [AColor] { return AColor; };
}
// A function and not a value, so the colour set is read when a case is checked and not while the
// globals are being initialised.
const auto HighlightBorder = [] { return Office11Colors().HighlightBorder; };
const auto DisabledSymbol = [] { return Office11Colors().DisabledSymbol; };

TEST_F(RadioGlyphs, EachRoleTakesTheColourOfItsKindAndState) {
    // An unchecked picture still has cells of role 6, which then take the body colour. Disabled
    // wins over the other flags: an ultra-flat button that is both designing and disabled gets the
    // shadow ring, whereas focused, hot or designing alone gives the highlight.
    const TRadioColorCase cases[] = {
        {"flat, unchecked: the dot is body", lfFlat, cxbsNormal, false, false, false,
         {Is(clBtnShadow), Is(clBtnHighlight), Is(cl3DLight), Is(cl3DLight), Is(FlatBody), Is(FlatBody)}},
        {"standard pressed checked", lfStandard, cxbsPressed, true, false, false,
         {Is(clBtnShadow), Is(clBtnHighlight), Is(cl3DDkShadow), Is(cl3DLight), Is(TColor(StandardBody + 1)),
          Is(clWindowText)}},
        {"standard disabled checked", lfStandard, cxbsDisabled, true, false, false,
         {Is(clBtnShadow), Is(clBtnHighlight), Is(cl3DDkShadow), Is(cl3DLight), Is(StandardBody), Is(clBtnShadow)}},
        {"ultra-flat normal", lfUltraFlat, cxbsNormal, true, false, false,
         {Is(clBtnShadow), Is(clBtnShadow), Is(UltraFlatBody), Is(UltraFlatBody), Is(UltraFlatBody),
          Is(clWindowText)}},
        {"ultra-flat focused", lfUltraFlat, cxbsNormal, false, true, false,
         {Is(clHighlight), Is(clHighlight), Is(UltraFlatBody), Is(UltraFlatBody), Is(UltraFlatBody),
          Is(UltraFlatBody)}},
        {"ultra-flat hot", lfUltraFlat, cxbsHot, false, false, false,
         {Is(clHighlight), Is(clHighlight), Is(UltraFlatBody), Is(UltraFlatBody), Is(UltraFlatBody),
          Is(UltraFlatBody)}},
        {"ultra-flat designing", lfUltraFlat, cxbsNormal, false, false, true,
         {Is(clHighlight), Is(clHighlight), Is(UltraFlatBody), Is(UltraFlatBody), Is(UltraFlatBody),
          Is(UltraFlatBody)}},
        {"ultra-flat designing disabled", lfUltraFlat, cxbsDisabled, true, false, true,
         {Is(clBtnShadow), Is(clBtnShadow), Is(UltraFlatBody), Is(UltraFlatBody), Is(UltraFlatBody),
          Is(clBtnShadow)}},
        {"office normal, no painter: window body", lfOffice11, cxbsNormal, true, false, false,
         {Is(clBtnText), Is(clBtnText), Is(clWindow), Is(clWindow), Is(clWindow), Is(clWindowText)}},
        {"office designing", lfOffice11, cxbsNormal, false, false, true,
         {HighlightBorder, HighlightBorder, Is(clWindow), Is(clWindow), Is(clWindow), Is(clWindow)}},
        {"office disabled focused", lfOffice11, cxbsDisabled, true, true, false,
         {DisabledSymbol, DisabledSymbol, Is(clWindow), Is(clWindow), Is(clWindow), DisabledSymbol}},
    };
    const TSize size = list->GetSize();
    for (const TRadioColorCase& c : cases) {
        // The picture is drawn at (2, 3) on a surface four pixels larger. The unequal offsets
        // reveal swapped coordinates, and CellOf's glyph coordinates need the same shift before a
        // pixel is read.
        TPainterSurface surface(size.cx + 4, size.cy + 4, Magenta);
        list->Draw(surface.Canvas(), 2, 3, clDefault, c.kind, c.state, c.checked, c.focused, c.designing);
        for (Integer role = 1; role <= 6; ++role) {
            const TPoint cell = CellOf(role);
            // Roles start at 1 and the array at 0, hence the subtraction.
            EXPECT_EQ(surface.At(cell.X + 2, cell.Y + 3), TColor(ColorToRGB(c.colors[std::size_t(role - 1)]())))
                << c.name << ", role " << role;
        }
    }
}

TEST_F(RadioGlyphs, TheBrushColourFillsTheCornersAndDefaultLeavesThem) {
    const TSize size = list->GetSize();
    const TPoint body = CellOf(5);
    for (TColor brush : {TColor(clRed), TColor(clBtnFace), TColor(clDefault)}) {
        TPainterSurface surface(size.cx, size.cy, Magenta);
        list->Draw(surface.Canvas(), 0, 0, brush, lfFlat, cxbsNormal, false, false, false);
        // The pictures have transparent corners: a real brush is painted there first, resolved to
        // RGB if it is a system colour, while clDefault stands for no brush and keeps the magenta.
        const TColor corner = brush == clDefault ? Magenta : TColor(ColorToRGB(brush));
        EXPECT_EQ(surface.At(0, 0), corner) << brush;
        EXPECT_EQ(surface.At(size.cx - 1, size.cy - 1), corner) << brush;
        EXPECT_EQ(surface.At(body.X, body.Y), FlatBody) << "the circle over the brush";
    }
}

TEST_F(RadioGlyphs, APaletteChangeRendersThePicturesInTheNewColours) {
    const TPoint outer = CellOf(1), dot = CellOf(6);
    const TSize size = list->GetSize();
    // Draws on a new surface at each call, so the colour read comes from the picture the list
    // holds at that moment.
    auto drawn = [&](TPoint ACell) {
        TPainterSurface surface(size.cx, size.cy);
        list->Draw(surface.Canvas(), 0, 0, clDefault, lfStandard, cxbsNormal, true, false, false);
        return surface.At(ACell.X, ACell.Y);
    };
    {
        // Nothing in this test resets the list by hand. If the change of system colours did not do
        // it, the pictures would keep the old shadow and text colours.
        TSysColorsScope colours({{COLOR_BTNSHADOW, RGB(1, 2, 3)}, {COLOR_WINDOWTEXT, RGB(4, 5, 6)}});
        EXPECT_EQ(drawn(outer), TColor(RGB(1, 2, 3))) << "the palette notifier reset the list";
        EXPECT_EQ(drawn(dot), TColor(RGB(4, 5, 6)));
    }
    // The block has ended and the colours are restored; a picture kept from inside it would still
    // show RGB(1, 2, 3).
    EXPECT_EQ(drawn(outer), TColor(ColorToRGB(clBtnShadow)));
}

TEST_F(RadioGlyphs, PaintersDrawThePicturesOfTheirStyle) {
    TTestLookAndFeelPainter painter;  // of the standard style
    const TSize size = list->GetSize();
    EXPECT_EQ(painter.RadioButtonSize(), size);
    TPainterSurface surface(size.cx + 3, size.cy + 3, Magenta);
    painter.DrawRadioButton(surface.Canvas(), 3, 3, cxbsNormal, true, false, clDefault);
    const TPoint inner = CellOf(3), dot = CellOf(6);
    // The upper inner ring tells the styles apart: cl3DDkShadow belongs to the standard picture,
    // while the flat one has cl3DLight there.
    EXPECT_EQ(surface.At(inner.X + 3, inner.Y + 3), TColor(ColorToRGB(cl3DDkShadow)));
    EXPECT_EQ(surface.At(dot.X + 3, dot.Y + 3), TColor(ColorToRGB(clWindowText)));
    // Surface pixel (3, 3) is the glyph's own corner (0, 0), outside the circle, so it stays
    // magenta with the clDefault brush.
    EXPECT_EQ(surface.At(3, 3), Magenta);
}

}  // namespace
