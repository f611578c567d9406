// Button layout and painting: the view info fixes state, colours, fonts and rectangles with the
// kind's layout calculator; the painter hands faces, arrows and the focus rectangle to the
// look-and-feel painter.

#include "controls/editors/cxButtons.h"

#include "controls/core/dxDWMApi.h"
#include "platform/win/DrawText.h"
#include "platform/win/Text.h"
#include "controls/lookandfeel/cxControls.h"

#include <algorithm>

namespace {

// Division rounding towards minus infinity, for centring that may go negative.
Integer FloorDiv(Integer A, Integer B) {
    // C++ division truncates towards zero, so a negative quotient with a remainder has to go down
    // by one. FloorDiv(-17, 2) gets -8 from the division, sees the remainder and the differing
    // signs, and returns -9.
    Integer q = A / B;
    if ((A % B != 0) && ((A < 0) != (B < 0))) --q;
    return q;
}

// True when glyph and text stand side by side. The calculators use it to pick the axis on which
// margin and spacing apply; on the other axis the content is centred.
bool IsHorizontal(TButtonLayout ALayout) { return ALayout == blGlyphLeft || ALayout == blGlyphRight; }

// An inverted rectangle counts as empty too, so a layout squeezed below zero size is skipped like
// one that was never set.
bool IsEmptyArea(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

// The rectangle DrawText needs for the text in the font, R's width kept for word breaks.
TRect MeasureText(TFont* AFont, const String& AText, const TRect& R, UINT AFlags) {
    // DT_CALCRECT draws nothing and rewrites the rectangle it gets, hence the copy. The result
    // keeps R's left and top, and its right and bottom follow the text.
    TRect result = R;
    // A memory context matching the screen is enough for measuring, so a layout can be calculated
    // without a canvas.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, AFont->Handle());
    ::DrawText(dc, AText.c_str(), static_cast<int>(AText.size()), &result, AFlags | DT_CALCRECT);
    // The font must be out of the context before the context is deleted; its handle still belongs
    // to AFont.
    SelectObject(dc, old);
    DeleteDC(dc);
    return result;
}

}  // namespace

// ---- TcxButtonPainter

TcxCustomLookAndFeelPainter* TcxButtonPainter::LookAndFeelPainter() { return FButton->GetPainter(); }

// The same flag goes into measuring and drawing, so both treat the reading order alike.
UINT TcxButtonPainter::GetBiDiFlags() { return FButton->IsRightToLeft() ? DT_RTLREADING : 0; }

// Paints only a face, which is why the look-and-feel painter gets an empty string as caption; the
// view info draws glyph and text over it in DrawContent. The command link test comes first, so
// that kind wins even if the button also asks for speed button painting.
void TcxButtonPainter::DrawButton(TcxCanvas* ACanvas, const TRect& R, TcxButtonState AState, TColor AColor) {
    if (FButton->Kind() == cxbkCommandLink) DrawCommandLinkButton(ACanvas, R, AState, AColor);
    else if (FButton->IsSpeedButtonPaint()) DrawSpeedButton(ACanvas, R, AState, AColor);
    else
        LookAndFeelPainter()->DrawButton(ACanvas, R, String(), AState, true, AColor, ACanvas->Font()->Color(),
                                         FButton->WordWrap(), false);
}

void TcxButtonPainter::DrawCommandLinkButton(TcxCanvas* ACanvas, const TRect& R, TcxButtonState AState,
                                             TColor AColor) {
    LookAndFeelPainter()->DrawCommandLinkBackground(ACanvas, R, AState, AColor);
    // The look-and-feel's own glyph stands in only while the button has no image. It goes to the
    // position the layout calculator stored, so Calculate must have run before.
    if (!FButton->ButtonGlyph()->IsImageAssigned())
        LookAndFeelPainter()->DrawCommandLinkGlyph(ACanvas, FViewInfo->GlyphPos(), AState);
}

// Works from the outside in: an optional border, then the face or the parent's background clipped
// to what the border leaves. R is taken by value because the border shrinks it.
void TcxButtonPainter::DrawSpeedButton(TcxCanvas* ACanvas, TRect R, TcxButtonState AState, TColor AColor) {
    TcxCustomLookAndFeelPainter* painter = LookAndFeelPainter();
    TcxSpeedButtonOptions* options = FButton->SpeedButtonOptions();
    // Read from the button itself, because AState holds a single value and may say something else
    // while the hot flag is set.
    bool hot = FButton->InternalState().Contains(bisHot);
    bool designing = FButton->ComponentState().Contains(csDesigning);
    TcxLookAndFeelStyle style = painter->LookAndFeelStyle();
    // Skin, native and Office 11 styles get no separate border. In the others a flat button at run
    // time has one only while enabled and either hot or in a state other than normal; a button
    // that is not flat, or is being designed, has it in all states.
    if (style != lfsSkin && style != lfsNative && style != lfsOffice11 &&
        (!options->Flat() || designing || (AState != cxbsDisabled && (hot || AState != cxbsNormal)))) {
        painter->DrawButtonBorder(ACanvas, R, AState);
        // Takes the border's thickness off each side, so the face painted next does not cover the
        // border.
        InflateRect(&R, -painter->ButtonBorderSize(AState), -painter->ButtonBorderSize(AState));
    }
    // The clip keeps both branches below inside R, which matters for the parent background, as
    // that is asked for with the full bounds. The save must stay paired with the restore at the
    // end.
    ACanvas->SaveClipRegion();
    ACanvas->IntersectClipRect(R);
    // A transparent button at rest, in the normal state and not hot, fails all three tests and
    // shows its parent. Without the transparent option the first test already selects the face.
    if (!options->Transparent() || (AState != cxbsDisabled && AState != cxbsNormal && !hot) ||
        (hot && painter->IsButtonHotTrack()))
        painter->DrawButton(ACanvas, R, String(), AState, false, AColor, ACanvas->Font()->Color(), FButton->WordWrap(),
                            true);
    else
        DrawParentBackgroundTo(FButton, ACanvas->Canvas(), FViewInfo->Bounds());
    ACanvas->RestoreClipRegion();
}

// Borrows the scroll bar arrow pointing down, so the arrow follows the current look and feel.
void TcxButtonPainter::DrawDropDownArrow(TcxCanvas* ACanvas, const TRect& R, TcxButtonState AState) {
    LookAndFeelPainter()->DrawScrollBarArrow(ACanvas, R, AState, adDown);
}

// R is the button face; the look-and-feel painter turns it into the rectangle where its style
// wants the focus frame.
void TcxButtonPainter::DrawFocusRect(TcxCanvas* ACanvas, const TRect& R) {
    ACanvas->DrawFocusRect(LookAndFeelPainter()->ButtonFocusRect(ACanvas, R));
}

void TcxButtonPainter::DrawParentBackground(TcxCanvas* ACanvas, const TRect& R) {
    // Visual styles are absent, so only a skin shows its parent through the button.
    if (LookAndFeelStyle() == lfsSkin) DrawParentBackgroundTo(FButton, ACanvas->Canvas(), R);
}

// The plain overload: one pass in the canvas font and its colour, with no regard to state. The
// overload with a state calls it once or twice.
void TcxButtonPainter::DrawText(TcxCanvas* ACanvas, const String& AText, const TRect& R, UINT ADrawTextFlags) {
    TRect r = R;
    HDC dc = ACanvas->Handle();
    HGDIOBJ old = SelectObject(dc, ACanvas->Font()->Handle());
    // Ordinary GDI text does not set the alpha channel that composited glass needs, so text on
    // glass takes its own route.
    if (FViewInfo->IsDrawOnGlass())
        DrawTextOnGlass(dc, AText, ACanvas->Font(), false, 0, ADrawTextFlags, ACanvas->Font()->Color(), r);
    else
        DrawTextWithColor(dc, AText, r, TRANSPARENT, ACanvas->Font()->Color(), -1, ADrawTextFlags);
    SelectObject(dc, old);
}

// Adds what depends on the state and reading direction, then leaves the output to the other
// overload. It returns before touching the canvas when there is nothing to show, so that path has
// nothing to restore.
void TcxButtonPainter::DrawText(TcxCanvas* ACanvas, const String& AText, const TRect& R, TcxButtonState AState,
                                UINT ADrawTextFlags) {
    if (AText.empty() || !ACanvas->RectVisible(R)) return;
    TBrushStyle brushStyle = ACanvas->Brush()->Style();
    ACanvas->Brush()->SetStyle(bsClear);
    ADrawTextFlags |= GetBiDiFlags();
    // Disabled text looks engraved: a highlight copy one pixel right and down, then the normal
    // text over it. For R at 10, 5 the copy starts at 11, 6. Skins are left out and get the single
    // pass.
    if (AState == cxbsDisabled && LookAndFeelStyle() != lfsSkin) {
        TColor color = ACanvas->Font()->Color();
        ACanvas->Font()->SetColor(clBtnHighlight);
        TRect shifted = R;
        OffsetRect(&shifted, 1, 1);
        DrawText(ACanvas, AText, shifted, ADrawTextFlags);
        // The second pass reads its colour from the canvas font, so the original must be back
        // before it runs.
        ACanvas->Font()->SetColor(color);
    }
    DrawText(ACanvas, AText, R, ADrawTextFlags);
    ACanvas->Brush()->SetStyle(brushStyle);
}

TColor TcxButtonPainter::GetDescriptionTextColor(TcxButtonState AState, TColor ADefaultColor) {
    return LookAndFeelPainter()->ButtonDescriptionTextColor(AState, ADefaultColor);
}

// The distance in pixels, used both across and down, by which the standard layout moves its
// content while the button is pressed.
Integer TcxButtonPainter::GetPressedTextShift() { return LookAndFeelPainter()->ButtonTextShift(); }

// A colour set on the button for this state wins. clDefault means none is set, and then the look
// and feel decides, with a separate rule for command links.
TColor TcxButtonPainter::GetTextColor(TcxButtonState AState, TColor ADefaultColor) {
    TColor color = FButton->Colors()->GetTextColorByState(AState);
    if (color != clDefault) return color;
    if (FButton->Kind() == cxbkCommandLink) return LookAndFeelPainter()->DefaultCommandLinkTextColor(AState, ADefaultColor);
    return LookAndFeelPainter()->ButtonSymbolColor(AState, ADefaultColor);
}

TSize TcxButtonPainter::GetCommandLinkGlyphSize() { return LookAndFeelPainter()->GetCommandLinkGlyphSize(); }

TRect TcxButtonPainter::GetCommandLinkMargins() { return LookAndFeelPainter()->GetCommandLinkMargins(); }

// ---- Layout calculators

TcxButtonCustomLayoutCalculator::TcxButtonCustomLayoutCalculator(TcxButtonViewInfo* AViewInfo)
    : TcxButtonCustomPersistent(AViewInfo->Button()), FViewInfo(AViewInfo) {}

TcxButtonImageOptions* TcxButtonCustomLayoutCalculator::OptionsImage() const { return FButton->OptionsImage(); }

TcxButtonPainter* TcxButtonCustomLayoutCalculator::Painter() const { return FViewInfo->Painter(); }

// The calculators keep their results in the view info, so this reads back what
// CalculateGlyphPosition has just written there.
TPoint TcxButtonStandardLayoutCalculator::GlyphPos() const { return FViewInfo->FGlyphPos; }

// A hidden glyph reports zero size, which lets the formulas below run without a special case: its
// spacing is dropped and the text is centred alone.
TSize TcxButtonStandardLayoutCalculator::GlyphSize() const {
    return FViewInfo->IsGlyphVisible() ? FButton->ButtonGlyph()->ImageSize() : TSize{0, 0};
}

// Already swapped for right-to-left buttons by the view info, so the calculators need not look at
// the direction again.
TButtonLayout TcxButtonStandardLayoutCalculator::Layout() const { return FViewInfo->FLayout; }

// Margin and spacing are loaded afresh each time because the layout overwrites -1, meaning
// automatic, with a number. The content rectangle is taken for the default state whatever the
// current one, so the content does not jump when another state has a different border.
void TcxButtonStandardLayoutCalculator::Calculate() {
    FMargin = OptionsImage()->Margin();
    FSpacing = OptionsImage()->Spacing();
    CalculateLayout(FViewInfo->GetButtonContentRect(cxbsDefault));
}

// The order matters: the text size is needed to resolve automatic margins, the margin places the
// glyph, and the glyph places the text. The arrow comes last because the Office variant sets it
// against the finished caption rectangle.
void TcxButtonStandardLayoutCalculator::CalculateLayout(TRect R) {
    if (FViewInfo->State() == cxbsPressed) {
        Integer shift = Painter()->GetPressedTextShift();
        OffsetRect(&R, shift, shift);
    }
    CalculateTextAreaSize(R);
    CalculateMarginAndSpacing(R, FMargin, FSpacing);
    CalculateGlyphPosition(R);
    TRect T;
    CalculateTextRect(R, T);
    SetCaptionRect(T);
    CalculateDropDownArrowRect();
}

// Padding around text that stands alone: one pixel on the left and two on the right. With a glyph
// the spacing separates them and no padding is added.
TRect TcxButtonStandardLayoutCalculator::GetTextOffsets() {
    return FViewInfo->IsGlyphVisible() ? TRect{0, 0, 0, 0} : TRect{1, 0, 2, 0};
}

// Gives the width in which the text may wrap. With R 100 wide, a glyph of 16, spacing 4 and an
// automatic margin, 80 remain, as a negative margin counts as zero here. The height does not limit
// anything, since measuring replaces the bottom.
TRect TcxButtonStandardLayoutCalculator::MeasuringRect(const TRect& R) {
    TRect O = GetTextOffsets();
    TRect M{O.Left, O.Top, R.Width() - O.Right, -O.Bottom};
    if (IsHorizontal(Layout())) M.Right -= GlyphSize().cx + FSpacing + std::max(FMargin, 0);
    return M;
}

void TcxButtonStandardLayoutCalculator::CalculateTextAreaSize(const TRect& R) {
    if (!FViewInfo->IsTextVisible()) {
        FTextAreaSize = {0, 0};
        return;
    }
    TRect O = GetTextOffsets();
    UINT flags = (FButton->WordWrap() ? DT_WORDBREAK : 0) | Painter()->GetBiDiFlags();
    TRect measured = MeasureText(FViewInfo->Font(), FViewInfo->Caption(), MeasuringRect(R), flags);
    // The offsets were taken off before measuring and are added back, so the area includes its
    // padding: text 40 wide without a glyph gives 43. CalculateTextRect removes them again.
    FTextAreaSize = {measured.Width() + O.Left + O.Right, measured.Height() + O.Top + O.Bottom};
}

// Replaces -1 in the calculator's own fields through the references. With an extent of 100, glyph
// 16 and text 54, both automatic give (100 - 70) / 3 = 10 each; spacing 4 gives a margin of (100 -
// 74) / 2 = 13; margin 5 gives a spacing of (79 - 54) / 2 = 12. Content larger than the extent can
// make the results negative.
void TcxButtonStandardLayoutCalculator::CalculateMarginAndSpacing(const TRect& R, Integer& AMargin,
                                                                  Integer& ASpacing) {
    TSize glyph = GlyphSize();
    // With only one of the two present there is nothing to separate. This must precede the -1
    // tests, so that an automatic margin then centres the single element.
    if (FTextAreaSize.cx == 0 || glyph.cx == 0) ASpacing = 0;
    bool horizontal = IsHorizontal(Layout());
    Integer extent = horizontal ? R.Width() : R.Height();
    Integer glyphExtent = horizontal ? glyph.cx : glyph.cy;
    Integer textExtent = horizontal ? FTextAreaSize.cx : FTextAreaSize.cy;
    if (AMargin == -1) {
        if (ASpacing == -1) AMargin = ASpacing = (extent - (glyphExtent + textExtent)) / 3;
        else AMargin = (extent - (glyphExtent + ASpacing + textExtent)) / 2;
    } else if (ASpacing == -1) {
        ASpacing = ((extent - AMargin - glyphExtent) - textExtent) / 2;
    }
}

void TcxButtonStandardLayoutCalculator::CalculateGlyphPosition(const TRect& R) {
    TSize glyph = GlyphSize();
    // A reference into the view info, so the assignments below store the result directly. The
    // switch sets the coordinate along the layout axis, and the lines after it centre the other
    // one.
    TPoint& pos = FViewInfo->FGlyphPos;
    switch (Layout()) {
    case blGlyphLeft: pos.X = R.Left + FMargin; break;
    case blGlyphRight: pos.X = R.Right - FMargin - glyph.cx; break;
    case blGlyphTop: pos.Y = R.Top + FMargin; break;
    case blGlyphBottom: pos.Y = R.Bottom - FMargin - glyph.cy; break;
    }
    if (IsHorizontal(Layout())) pos.Y = R.Top + (R.Height() - glyph.cy) / 2;
    else pos.X = R.Left + (R.Width() - glyph.cx) / 2;
}

// Builds the rectangle at the origin without its padding, then moves it next to the glyph and
// finally centres it across. With the glyph at 10, 16 wide and spacing 4, text on its right moves
// by 30.
void TcxButtonStandardLayoutCalculator::CalculateTextRect(const TRect& R, TRect& T) {
    TRect O = GetTextOffsets();
    TSize glyph = GlyphSize();
    TPoint pos = GlyphPos();
    T = TRect{O.Left, O.Top, FTextAreaSize.cx - O.Right, FTextAreaSize.cy - O.Bottom};
    switch (Layout()) {
    case blGlyphLeft: OffsetRect(&T, pos.X + glyph.cx + FSpacing, 0); break;
    case blGlyphRight: OffsetRect(&T, pos.X - FSpacing - FTextAreaSize.cx, 0); break;
    case blGlyphTop: OffsetRect(&T, 0, pos.Y + glyph.cy + FSpacing); break;
    case blGlyphBottom: OffsetRect(&T, 0, pos.Y - FSpacing - FTextAreaSize.cy); break;
    }
    // The extra -1 decides the rounding: 8 spare pixels put the text 3 below the top instead of 4,
    // while 7 spare pixels give 3 either way.
    if (IsHorizontal(Layout())) OffsetRect(&T, 0, R.Top + (R.Height() - FTextAreaSize.cy - 1) / 2);
    else OffsetRect(&T, R.Left + (R.Width() - FTextAreaSize.cx) / 2, 0);
}

// The whole text area is the caption here; the Office drop-down calculator has its own version
// that divides it between caption and description.
void TcxButtonStandardLayoutCalculator::SetCaptionRect(const TRect& T) { FViewInfo->FCaptionRect = T; }

// Only the split kind gets an arrow, with its whole second face as the area. The empty rectangle
// of the others makes DrawContent skip it.
void TcxButtonStandardLayoutCalculator::CalculateDropDownArrowRect() {
    FViewInfo->FDropDownArrowRect =
        FViewInfo->Kind() == cxbkDropDownButton ? FViewInfo->FDropDownButtonRect : TRect{0, 0, 0, 0};
}

// For a glyph at the side, the arrow's width plus two pixels is cut from the right before the
// common layout runs, so text and glyph stay clear of it. An arrow of 9 leaves 89 of 100.
void TcxButtonOfficeDropDownLayoutCalculator::CalculateLayout(TRect R) {
    if (IsHorizontal(Layout())) {
        R.Right -= Painter()->GetDropDownArrowSize() + 2;
        // Set before the common code sees it, so a negative margin becomes a fixed inset from the
        // glyph's side and no longer means centring.
        if (FMargin < 0) FMargin = Layout() == blGlyphRight ? 0 : 7;
    }
    TcxButtonStandardLayoutCalculator::CalculateLayout(R);
}

// With the glyph above or below, the arrow stands right of the text. Its room is reserved on both
// sides, which keeps the text itself centred.
TRect TcxButtonOfficeDropDownLayoutCalculator::GetTextOffsets() {
    TRect O = TcxButtonStandardLayoutCalculator::GetTextOffsets();
    if (!IsHorizontal(Layout())) {
        O.Left += Painter()->GetDropDownArrowSize() + 2;
        O.Right += Painter()->GetDropDownArrowSize() + 2;
    }
    return O;
}

// Measures caption and description separately and stacks them two pixels apart. A caption of 60 by
// 13 over a description of 80 by 26 needs 80 by 41 before the offsets. The description wraps in
// all cases, the caption only when the button allows it.
void TcxButtonOfficeDropDownLayoutCalculator::CalculateTextAreaSize(const TRect& R) {
    TRect O = GetTextOffsets();
    TRect M = MeasuringRect(R);
    UINT bidi = Painter()->GetBiDiFlags();
    FCaptionSize = {0, 0};
    FDescriptionSize = {0, 0};
    if (FViewInfo->IsTextVisible()) {
        TRect c = MeasureText(FViewInfo->Font(), FViewInfo->Caption(), M,
                              (FButton->WordWrap() ? DT_WORDBREAK : 0) | bidi);
        FCaptionSize = {c.Width(), c.Height()};
    }
    if (!FViewInfo->Description().empty()) {
        TRect d = MeasureText(FViewInfo->DescriptionFont(), FViewInfo->Description(), M, DT_WORDBREAK | bidi);
        FDescriptionSize = {d.Width(), d.Height()};
    }
    TSize area = FCaptionSize;
    if (FDescriptionSize.cx > 0 && FDescriptionSize.cy > 0)
        area = {std::max(FCaptionSize.cx, FDescriptionSize.cx), FCaptionSize.cy + FDescriptionSize.cy + 2};
    // Returning a true zero matters: with the offsets added the width would no longer be zero, and
    // CalculateMarginAndSpacing would keep a gap for text that is not there.
    if (area.cx == 0 && area.cy == 0) {
        FTextAreaSize = {0, 0};
        return;
    }
    FTextAreaSize = {area.cx + O.Left + O.Right, area.cy + O.Top + O.Bottom};
}

// The caption hangs from the top of T and the description stands on its bottom, so the gap
// reserved during measuring falls between them. Each is then cut to its own width, against the
// glyph's side or centred. A missing description ends up with zero area and is not drawn.
void TcxButtonOfficeDropDownLayoutCalculator::SetCaptionRect(const TRect& T) {
    TRect caption{T.Left, T.Top, T.Right, T.Top + FCaptionSize.cy};
    TRect description{T.Left, T.Bottom - FDescriptionSize.cy, T.Right, T.Bottom};
    auto narrow = [this](TRect& R, Integer AWidth) {
        switch (Layout()) {
        case blGlyphLeft: R.Right = R.Left + AWidth; break;
        case blGlyphRight: R.Left = R.Right - AWidth; break;
        default:
            // Rounding down keeps the centring even across zero. T from 10 to 90 and a width of 61
            // give a left of 19 and a right of 80.
            R.Left = FloorDiv(R.Left + R.Right - AWidth, 2);
            R.Right = R.Left + AWidth;
            break;
        }
    };
    narrow(caption, FCaptionSize.cx);
    narrow(description, FDescriptionSize.cx);
    FViewInfo->FCaptionRect = caption;
    FViewInfo->FDescriptionRect = description;
}

// With a side glyph the arrow gets a strip over the full height, two pixels from the right edge.
// Otherwise it is a square touching the right of the text block: size 9 beside a block spanning 20
// to 80 and 30 to 57 gives left 80 and top 39.
void TcxButtonOfficeDropDownLayoutCalculator::CalculateDropDownArrowRect() {
    Integer s = Painter()->GetDropDownArrowSize();
    TRect bounds = FViewInfo->Bounds();
    if (IsHorizontal(Layout())) {
        FViewInfo->FDropDownArrowRect = TRect{bounds.Right - 2 - s, bounds.Top, bounds.Right - 2, bounds.Bottom};
        return;
    }
    TRect a = FViewInfo->FCaptionRect;
    // The description can be wider than the caption, so the arrow is placed against both together.
    if (!IsEmptyArea(FViewInfo->FDescriptionRect)) UnionRect(&a, &a, &FViewInfo->FDescriptionRect);
    Integer top = FloorDiv(a.Top + a.Bottom - s, 2);
    FViewInfo->FDropDownArrowRect = TRect{a.Right, top, a.Right + s, top + s};
}

// Goes straight to its own layout and bypasses CalculateLayout, so a command link's content does
// not shift while pressed.
void TcxButtonCommandLinkLayoutCalculator::Calculate() {
    FSpacing = OptionsImage()->Spacing();
    CalculateCommandLinkLayout(FViewInfo->GetButtonContentRect(cxbsDefault), OptionsImage()->Margin(), FSpacing);
}

// Works from top to bottom and ignores the glyph layout setting: glyph at the upper left, caption
// beside it, description under the caption.
void TcxButtonCommandLinkLayoutCalculator::CalculateCommandLinkLayout(const TRect& R, Integer AMargin,
                                                                      Integer ASpacing) {
    TRect margins = Painter()->GetCommandLinkMargins();
    TRect C{R.Left + margins.Left, R.Top + margins.Top, R.Right - margins.Right, R.Bottom - margins.Bottom};
    // An explicit margin replaces only the left and right insets; top and bottom stay with the
    // look and feel.
    if (AMargin >= 0) {
        C.Left = R.Left + AMargin;
        C.Right = R.Right - AMargin;
    }
    FViewInfo->FGlyphPos = {C.Left, C.Top};
    Integer gw = FButton->ButtonGlyph()->ImageSize().cx;
    TRect caption = C;
    // Negative spacing counts as zero. From a left of 12, an image 20 wide and spacing 4 start the
    // caption at 36, spacing -1 at 32.
    if (gw > 0) caption.Left += gw + (ASpacing < 0 ? 0 : ASpacing);
    if (FViewInfo->IsTextVisible()) {
        TRect measured = MeasureText(FViewInfo->Font(), FViewInfo->Caption(), caption,
                                     DT_WORDBREAK | DT_END_ELLIPSIS | Painter()->GetBiDiFlags());
        // Only the height comes from measuring. The caption keeps the full width, so the words
        // break when drawn as they did when measured.
        caption.Bottom = caption.Top + measured.Height();
    } else {
        // Zero height keeps the left edge for the description, and also tells the code below to
        // leave out the gap.
        caption.Bottom = caption.Top;
    }
    FViewInfo->FCaptionRect = caption;
    // The description lines up with the caption and takes all the height that is left.
    TRect description = C;
    description.Left = caption.Left;
    if (caption.Height() > 0) description.Top = caption.Bottom + 2;
    FViewInfo->FDescriptionRect = FViewInfo->Description().empty() ? TRect{0, 0, 0, 0} : description;
}

// ---- TcxButtonViewInfo

TcxButtonViewInfo::TcxButtonViewInfo(TcxCustomButton* AOwner)
    : TcxButtonCustomPersistent(AOwner), FFont(std::make_unique<TFont>()),
      FDescriptionFont(std::make_unique<TFont>()) {
    FPainter = std::make_unique<TcxButtonPainter>(AOwner, this);
}

TcxButtonViewInfo::~TcxButtonViewInfo() = default;

TcxButtonGlyph* TcxButtonViewInfo::ButtonGlyph() const { return FButton->ButtonGlyph(); }
String TcxButtonViewInfo::Caption() const { return FButton->Caption(); }
String TcxButtonViewInfo::Description() const { return FButton->Description(); }
bool TcxButtonViewInfo::HasDropDownButton() const { return Kind() == cxbkDropDownButton; }
// Both are needed: the button must be painting on glass and the desktop must be composing at that
// moment.
bool TcxButtonViewInfo::IsDrawOnGlass() const {
    return FButton->ControlState().Contains(csGlassPaint) && IsDesktopCompositionEnabled();
}
TcxButtonKind TcxButtonViewInfo::Kind() const { return FButton->Kind(); }

// Keeps the two faces of a split button apart. An open menu presses the arrow part; a press on the
// main part leaves it hot or normal depending on focus. Other states are shared.
TcxButtonState TcxButtonViewInfo::DropDownButtonState() const {
    if (FButton->InternalState().Contains(bisMenuVisible)) return cxbsPressed;
    if (FState == cxbsPressed) return FButton->Focused() ? cxbsHot : cxbsNormal;
    return FState;
}

// The glyph-only style hides the caption, except on a command link, which shows it in all paint
// styles.
bool TcxButtonViewInfo::IsTextVisible() const {
    if (FButton->PaintStyle() == bpsGlyph && Kind() != cxbkCommandLink) return false;
    return !Caption().empty();
}

bool TcxButtonViewInfo::IsGlyphVisible() const {
    return (FButton->PaintStyle() == bpsDefault || FButton->PaintStyle() == bpsGlyph) &&
           ButtonGlyph()->IsImageAssigned();
}

// The layout asks with the default state for a steady position, while DrawContent asks with the
// current state to clip. Command links have no border to take off.
TRect TcxButtonViewInfo::GetButtonContentRect(TcxButtonState AState) {
    TRect r = FButtonRect;
    Integer border = Kind() == cxbkCommandLink ? 0 : FButton->GetPainter()->ButtonBorderSize(AState);
    InflateRect(&r, -border, -border);
    return r;
}

UINT TcxButtonViewInfo::GetCaptionDrawTextFlags() {
    // The same break and ellipsis flags as in CalculateCommandLinkLayout, so the drawn lines fit
    // the measured height.
    if (Kind() == cxbkCommandLink) return DT_WORDBREAK | DT_END_ELLIPSIS;
    if (FButton->WordWrap()) return DT_CENTER | DT_VCENTER | DT_WORDBREAK;
    return DT_CENTER | DT_VCENTER;
}

// For the Office kind the alignment follows the mirrored layout, the same choice by which
// SetCaptionRect placed the rectangle.
UINT TcxButtonViewInfo::GetDescriptionDrawTextFlags() {
    if (Kind() != cxbkOfficeDropDown) return DT_WORDBREAK;
    switch (FLayout) {
    case blGlyphLeft: return DT_LEFT | DT_WORDBREAK;
    case blGlyphRight: return DT_RIGHT | DT_WORDBREAK;
    default: return DT_CENTER | DT_WORDBREAK;
    }
}

// An open menu hides the focus frame although the button still has the focus.
bool TcxButtonViewInfo::ReadIsDrawFocusRect() {
    return FButton->CanFocus() && FButton->ShowFocusRect() && FButton->Focused() &&
           !FButton->InternalState().Contains(bisMenuVisible);
}

// Swaps left and right only; a glyph above or below the text is not affected by the reading
// direction.
void TcxButtonViewInfo::MirrorLayout(TButtonLayout& ALayout) {
    if (!FButton->IsRightToLeft()) return;
    if (ALayout == blGlyphLeft) ALayout = blGlyphRight;
    else if (ALayout == blGlyphRight) ALayout = blGlyphLeft;
}

// Must run before Draw and in this order: the colours depend on the state, and the calculators
// need the mirrored layout, the fonts and the button rectangle.
void TcxButtonViewInfo::Calculate(const TRect& ABounds) {
    FBounds = ABounds;
    FState = FButton->CalculateButtonState();
    FLayout = FButton->OptionsImage()->Layout();
    MirrorLayout(FLayout);
    CalculateColorsAndFonts();
    CalculateButtonParts();
    CalculateContent();
}

void TcxButtonViewInfo::CalculateColorsAndFonts() {
    FFont->Assign(FButton->Font());
    FFont->SetColor(FPainter->GetTextColor(FState, FButton->Font()->Color()));
    // Copied after the text colour is set, as the description takes that colour as its default.
    FDescriptionFont->Assign(FFont.get());
    FDescriptionFont->SetColor(FPainter->GetDescriptionTextColor(FState, FFont->Color()));
    // Three quarters of the caption's size, 12 giving 9. The lower bound stops integer division
    // from turning size 1 into 0.
    if (Kind() == cxbkCommandLink) FDescriptionFont->SetSize(std::max(1, 3 * FDescriptionFont->Size() / 4));
    FColor = FButton->Colors()->GetColorByState(FState);
    // Called after the description font was copied, so whatever it does to FFont does not reach
    // the description.
    FButton->DoGetDrawParams(FState, FColor, FFont.get());
}

void TcxButtonViewInfo::CalculateButtonParts() {
    FButtonRect = FBounds;
    // Every other kind keeps this empty rectangle and lets the main face fill the bounds.
    FDropDownButtonRect = TRect{0, 0, 0, 0};
    if (Kind() != cxbkDropDownButton) return;
    FDropDownButtonRect = TRect{FBounds.Right - cxDropDownButtonWidth, FBounds.Top, FBounds.Right, FBounds.Bottom};
    // The two faces overlap so that their borders meet.
    FButtonRect.Right = FBounds.Right - cxDropDownButtonWidth + (FButton->IsSpeedButtonPaint() ? 0 : 2);
}

// The split button uses the standard calculator as well, since its difference lies only in the
// narrower button rectangle. A calculator lives for one calculation; its results stay in the view
// info.
std::unique_ptr<TcxButtonCustomLayoutCalculator> TcxButtonViewInfo::BuildLayoutCalculator(TcxButtonKind AKind) {
    switch (AKind) {
    case cxbkCommandLink: return std::make_unique<TcxButtonCommandLinkLayoutCalculator>(this);
    case cxbkOfficeDropDown: return std::make_unique<TcxButtonOfficeDropDownLayoutCalculator>(this);
    default: return std::make_unique<TcxButtonStandardLayoutCalculator>(this);
    }
}

std::unique_ptr<TcxButtonPainter> TcxButtonViewInfo::BuildPainter() {
    return std::make_unique<TcxButtonPainter>(FButton, this);
}

void TcxButtonViewInfo::CalculateContent() {
    // Cleared first because no calculator sets all of them; a command link, for one, never writes
    // the arrow. A rectangle left from an earlier kind would be painted, as DrawContent goes by
    // its area.
    FCaptionRect = FDescriptionRect = FDropDownArrowRect = TRect{0, 0, 0, 0};
    FGlyphPos = {0, 0};
    BuildLayoutCalculator(Kind())->Calculate();
}

// Paints from back to front. A fade image, when the fader draws one, replaces only the faces;
// content and focus frame still go on top.
void TcxButtonViewInfo::Draw(TcxCanvas* ACanvas) {
    FPainter->DrawParentBackground(ACanvas, FBounds);
    TdxFader* fader = GetFader();
    if (!fader || !fader->DrawFadeImage(FButton, ACanvas->Handle(), FBounds)) DrawBackground(ACanvas);
    DrawContent(ACanvas);
    if (IsDrawFocusRect()) FPainter->DrawFocusRect(ACanvas, FButtonRect);
}

void TcxButtonViewInfo::DrawBackground(TcxCanvas* ACanvas) {
    // The painter takes the text colour for the face from the canvas font, so the font must be set
    // before the first face.
    ACanvas->Font()->Assign(FFont.get());
    FPainter->DrawButton(ACanvas, FButtonRect, FState, FColor);
    // Painted second, so it lies on top where the two faces overlap.
    if (Kind() == cxbkDropDownButton) FPainter->DrawButton(ACanvas, FDropDownButtonRect, DropDownButtonState(), FColor);
}

void TcxButtonViewInfo::DrawContent(TcxCanvas* ACanvas) {
    // Drawn before the clip is narrowed, because the arrow of a split button lies outside the main
    // face and would be cut off.
    if (!IsEmptyArea(FDropDownArrowRect)) FPainter->DrawDropDownArrow(ACanvas, FDropDownArrowRect, DropDownButtonState());
    ACanvas->SaveClipRegion();
    ACanvas->IntersectClipRect(GetButtonContentRect(FState));
    if (IsGlyphVisible()) ButtonGlyph()->DrawButtonGlyph(ACanvas, FGlyphPos, FState);
    if (IsTextVisible() && !IsEmptyArea(FCaptionRect)) {
        ACanvas->Font()->Assign(FFont.get());
        FPainter->DrawText(ACanvas, Caption(), FCaptionRect, FState, GetCaptionDrawTextFlags());
    }
    if (!IsEmptyArea(FDescriptionRect)) {
        // The painter draws with whatever font the canvas holds, so the caption's font has to be
        // replaced here.
        ACanvas->Font()->Assign(FDescriptionFont.get());
        FPainter->DrawText(ACanvas, Description(), FDescriptionRect, FState, GetDescriptionDrawTextFlags());
    }
    ACanvas->RestoreClipRegion();
}
