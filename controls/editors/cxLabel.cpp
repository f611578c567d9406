/*
 * Implements a label editor that draws its text straight or rotated, with relief, outline, shadow
 * or bitmap filling, and with an optional line beside it. The properties hold the settings; the
 * view data measures text and line in Calculate and copies the results and settings into the view
 * info, which paints from these copies. A changed setting therefore shows only after another
 * Calculate. In-place labels and opaque ones with a depth effect are painted through a bitmap that
 * is kept until a dirty flag or a changed position asks for a new one. The control keeps its
 * caption and its edit value equal, with a lock against echoes.
 */
#include "controls/editors/cxLabel.h"
#include "controls/editors/cxEditUnitLife.h"

#include "controls/core/cxWindowGeometry.h"
#include "controls/editors/cxExtEditConsts.h"
#include "controls/editors/cxExtEditUtils.h"
#include "controls/editors/cxFilterControlUtils.h"
#include "controls/lookandfeel/cxLookAndFeelPainters.h"
#include "controls/lookandfeel/cxLookAndFeels.h"
#include "platform/rtl/TypeInfo.h"
#include "platform/ui/Forms.h"
#include "platform/win/DrawText.h"
#include "platform/win/Font.h"
#include "platform/win/GdiPath.h"
#include "platform/win/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Shared by cxLabelInitialization and cxLabelFinalization, which do their work only when Start or
// Finish answers true.
TcxUnitStarts labelUnitStarts;

// The canvas's DC with the canvas font selected: measuring nothing makes the canvas select it.
HDC FontDC(TcxCanvas* ACanvas) {
    ACanvas->Canvas()->TextExtent(String());
    return ACanvas->Handle();
}

// GetTextMetrics describes the font selected in the DC, so FontDC has to run first. If the call
// fails, the zeroed structure gives false.
bool IsTrueTypeCanvasFont(TcxCanvas* ACanvas) {
    FontDC(ACanvas);
    TEXTMETRIC metrics{};
    GetTextMetrics(ACanvas->Handle(), &metrics);
    return (metrics.tmPitchAndFamily & TMPF_TRUETYPE) != 0;
}

Integer Sign(Integer AValue) { return AValue > 0 ? 1 : AValue < 0 ? -1 : 0; }

// The value is limited while still a double, since converting an out-of-range double to an integer
// is undefined in C++. So 10 plus cxMaxInt ends at cxMaxInt and does not wrap to a negative
// number.
Integer ClampToInteger(double AValue) { return Integer(std::clamp<double>(AValue, -cxMaxInt - 1.0, cxMaxInt)); }

// Left + a size, held to the Integer range.
Integer AddClamped(Integer ALeft, Integer ASize) { return ClampToInteger(double(ALeft) + ASize); }

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
Integer RoundHalfEven(double AValue) { return Integer(std::nearbyint(AValue)); }

bool IsEmptyRect(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

// The fallback where no edit or painter supplies a look and feel.
TcxCustomLookAndFeelPainter* StandardPainter() {
    return cxLookAndFeelPaintersManager->GetPainter(lfsStandard);
}

}  // namespace

// ==== Line options

void TcxLabelLineOptions::Assign(TPersistent* Source) {
    // A null source or one of another class goes to the base. The fields are copied directly and
    // not through setters, so the whole copy is reported by a single Changed.
    auto* source = dynamic_cast<TcxLabelLineOptions*>(Source);
    if (!source) {
        TPersistent::Assign(Source);
        return;
    }
    FVisible = source->FVisible;
    FAlignment = source->FAlignment;
    FInnerColor = source->FInnerColor;
    FOuterColor = source->FOuterColor;
    Changed();
}

void TcxLabelLineOptions::Changed() {
    if (FOnChanged) FOnChanged(this);
}

// ==== Properties

TcxCustomLabelProperties::TcxCustomLabelProperties(TPersistent* AOwner)
    : TcxCustomEditProperties(AOwner), FLineOptions(std::make_unique<TcxLabelLineOptions>()) {
    // A change to the line counts as a change of the properties. The captured pointer stays valid
    // because the properties own the line options.
    FLineOptions->SetOnChanged([this](TObject*) { Changed(); });
}

TcxCustomLabelProperties::~TcxCustomLabelProperties() = default;

TClass TcxCustomLabelProperties::GetContainerClass() { return TcxLabel::StaticClass(); }

TcxContainerStyleClass TcxCustomLabelProperties::GetStyleClass() { return CreateLabelEditStyle; }

// The view data casts view infos to TcxCustomLabelViewInfo without a check, so a descendant must
// answer that class or one derived from it.
TClass TcxCustomLabelProperties::GetViewInfoClass() { return TcxCustomLabelViewInfo::StaticClass(); }

TClass TcxCustomLabelProperties::GetEditViewDataClass() { return TcxCustomLabelViewData::StaticClass(); }

TcxEditSupportedOperations TcxCustomLabelProperties::GetSupportedOperations() {
    return {esoAutoHeight, esoFiltering, esoShowingCaption, esoSorting, esoTransparency};
}

void TcxCustomLabelProperties::PrepareDisplayValue(const Variant& AEditValue, Variant& DisplayValue, bool) {
    DisplayValue = Variant(VarToStr(AEditValue));
}

// The text is taken from PrepareDisplayValue, so both ways of asking for it give the same result.
String TcxCustomLabelProperties::GetDisplayText(const Variant& AEditValue, bool, bool) {
    Variant displayValue;
    PrepareDisplayValue(AEditValue, displayValue, false);
    return VarToStr(displayValue);
}

// The extra room a depth effect needs beside the text. Depth 5 gives 5 by 0 for cxoRight, 0 by 5
// for cxoTop and 5 by 5 for the diagonal orientations. MeasureText adds it to the size, and Render
// takes the shadow's distance from it.
TSize TcxCustomLabelProperties::CalculateDepthDelta() {
    if (!IsDepthEffectActive()) return TSize{0, 0};
    switch (FOrientation) {
        case cxoLeft:
        case cxoRight: return TSize{FDepth, 0};
        case cxoTop:
        case cxoBottom: return TSize{0, FDepth};
        default: return TSize{FDepth, FDepth};
    }
}

// Asking for the glyph creates an empty bitmap if there is none. Code that only reads should test
// HasGlyph first, as CopyFromProperties and Calculate do.
TBitmap* TcxCustomLabelProperties::Glyph() {
    if (!FGlyph) {
        FGlyph = std::make_unique<TBitmap>();
        FGlyph->SetOnChange([this](TObject*) { Changed(); });
    }
    return FGlyph.get();
}

// Null frees the bitmap; any other value is copied into the own bitmap and stays the caller's.
// Freeing bypasses the bitmap's change handler, so Changed is called here.
void TcxCustomLabelProperties::SetGlyph(TBitmap* Value) {
    if (!Value)
        FGlyph.reset();
    else
        Glyph()->Assign(Value);
    Changed();
}

// A source of another editor kind contributes only what the base copies.
void TcxCustomLabelProperties::CopyFromProperties(TcxCustomEditProperties* AProperties) {
    TcxCustomEditProperties::CopyFromProperties(AProperties);
    auto* source = dynamic_cast<TcxCustomLabelProperties*>(AProperties);
    if (!source) return;
    SetLabelEffect(source->LabelEffect());
    SetLabelStyle(source->LabelStyle());
    SetOrientation(source->Orientation());
    SetDepth(source->Depth());
    SetShadowedColor(source->ShadowedColor());
    SetShowEndEllipsis(source->ShowEndEllipsis());
    SetAngle(source->Angle());
    SetPenWidth(source->PenWidth());
    // Testing HasGlyph avoids creating a bitmap in the source, and the null makes this object drop
    // a glyph the source lacks.
    SetGlyph(source->HasGlyph() ? source->Glyph() : nullptr);
    SetShowAccelChar(source->ShowAccelChar());
    SetWordWrap(source->WordWrap());
    SetLineOptions(source->LineOptions());
}

// ==== Style

TcxContainerBorderStyle TcxLabelEditStyle::FallbackBorderStyle() {
    // Only the base style defaults to no border; other styles keep the inherited fallback.
    if (IsBaseStyle()) return cbsNone;
    return TcxEditStyle::FallbackBorderStyle();
}

TcxContainerStyle* CreateLabelEditStyle(TPersistent* AOwner, bool ADirectAccessMode, TcxContainerStyle* AParentStyle,
                                        TcxContainerStateItem AState) {
    return new TcxLabelEditStyle(AOwner, ADirectAccessMode, AParentStyle, AState);
}

// ==== View data

Integer TcxCustomLabelViewData::PrepareFont(TcxCanvas* ACanvas, TFont* AFont) {
    // Leaves the rotated font selected on the canvas, so callers put SaveState and RestoreState
    // around it. The returned angle is the one really usable, which depends on whether the font is
    // TrueType and may differ from the property.
    TFont* font = AFont ? AFont : Style()->GetVisibleFont();
    const bool trueType = PrepareRotatedFont(ACanvas->Canvas(), font, Properties()->Angle());
    return GetEffectiveTextAngle(Properties()->Angle(), trueType);
}

// Relief styles draw shifted copies of the text, which need extra pixels. The size comes from the
// canvas font, so PrepareFont must have run. The limit of 12 matches Render, where larger relief
// text gets a further copy.
Integer TcxCustomLabelViewData::GetLabelStyleOffset(TcxCanvas* ACanvas) {
    const TcxLabelStyle style = Properties()->LabelStyle();
    if (style != cxlsRaised && style != cxlsLowered) return 0;
    return ACanvas->Font()->Size() < 12 ? 1 : 2;
}

// Measures the text unrotated, turns that size into the bounding box of the rotated text, then
// adds the relief offset and the depth. The canvas must already carry the font from PrepareFont,
// since the angle is judged by it.
TSize TcxCustomLabelViewData::MeasureText(TcxCanvas* ACanvas, const TRect& ARect, bool ASecondPass,
                                          const String& AText) {
    TcxCustomLabelProperties* properties = Properties();
    const Integer angle = GetEffectiveTextAngle(properties->Angle(), IsTrueTypeCanvasFont(ACanvas));
    String text = AText;
    // Rotated text is painted by TextOut, which would show the ampersands. PutText strips them, so
    // the measured text must lose them too.
    if (angle != 0 && properties->ShowAccelChar()) text = StripHotkeyPrefixes(text, true);
    UINT flags = DT_LEFT | DT_TOP;
    // Rotated text is never wrapped. An in-place label without a positive right edge offers no
    // width to wrap at, so its lines are measured unbroken.
    if (properties->WordWrap() && angle == 0 && !(IsInplace() && ARect.Right <= 0)) flags |= DT_WORDBREAK;
    // With accelerators off an ampersand is an ordinary character and has to be counted. Rotated
    // text has lost its prefixes already.
    if (!(properties->ShowAccelChar() && angle == 0)) flags |= DT_NOPREFIX;
    // The first pass keeps words whole; without DT_EDITCONTROL no pass breaks inside a word, so
    // both passes measure alike.
    static_cast<void>(ASecondPass);
    TRect r = ARect;
    // With DT_CALCRECT nothing is drawn; the call only fits the rectangle to the text.
    DrawTextWithColor(FontDC(ACanvas), text, r, TRANSPARENT, ACanvas->Font()->Color(), -1, flags | DT_CALCRECT);
    // An unbounded rectangle measures to unbounded sizes: the sums are held to the Integer range.
    const double w = double(r.Right) - r.Left, h = double(r.Bottom) - r.Top;
    double cx = w, cy = h;
    if (angle != 0) {
        // The box around a rotated rectangle: text of 100 by 20 becomes 20 by 100 at 90 degrees
        // and 85 by 85 at 45. Adding 0.5 before truncating rounds to the nearest pixel.
        const double theta = angle * M_PI / 180, c = std::abs(std::cos(theta)), s = std::abs(std::sin(theta));
        cx = std::trunc(c * w + s * h + 0.5);
        cy = std::trunc(s * w + c * h + 0.5);
    }
    const Integer offset = GetLabelStyleOffset(ACanvas);
    const TSize delta = properties->CalculateDepthDelta();
    // A raised label in size 10 with depth 3 to the right grows by 4 in width and 1 in height.
    cx += offset + delta.cx;
    cy += offset + delta.cy;
    return TSize{ClampToInteger(cx), ClampToInteger(cy)};
}

// Width is settled before height, because the height of wrapped text depends on the width left for
// it.
void TcxCustomLabelViewData::CalculateTextRect(TcxCanvas* ACanvas, const TRect& AClientRect, TRect& ATextRect,
                                               Integer AAngle, const String& AText) {
    ATextRect = AClientRect;
    // An unrotated in-place text without a line keeps the whole client area, and PutText aligns
    // the text inside it. With a line the real extent is needed to place the line.
    if (IsInplace() && AAngle == 0 && !IsLineVisible(0)) return;
    TSize size = MeasureText(ACanvas, ATextRect, false, AText);
    switch (Properties()->Alignment()->Horz()) {
        // Left and right alignment never leave the client area: within 0 to 100, a text 60 wide
        // ends at 60 and one 130 wide at 100.
        case taLeftJustify: ATextRect.Right = std::min(AddClamped(ATextRect.Left, size.cx), ATextRect.Right); break;
        case taRightJustify: ATextRect.Left = std::max(ATextRect.Left, AddClamped(ATextRect.Right, -size.cx)); break;
        case taCenter:
            // Centred text may hang over on both sides: 130 wide within 0 to 100 runs from -15 to
            // 115. The sum is made in double so that it cannot overflow, and floor rounds down for
            // negative values too.
            ATextRect.Left = ClampToInteger(std::floor((double(ATextRect.Left) + ATextRect.Right - size.cx) / 2.0));
            ATextRect.Right = AddClamped(ATextRect.Left, size.cx);
            break;
    }
    // Measured again because the rectangle may now be narrower, which can give wrapped text more
    // lines.
    size = MeasureText(ACanvas, ATextRect, true, AText);
    switch (Properties()->Alignment()->Vert()) {
        case taTopJustify: ATextRect.Bottom = std::min(AddClamped(ATextRect.Top, size.cy), ATextRect.Bottom); break;
        case taBottomJustify: ATextRect.Top = std::max(ATextRect.Top, AddClamped(ATextRect.Bottom, -size.cy)); break;
        case taVCenter:
            ATextRect.Top = ClampToInteger(std::floor((double(ATextRect.Top) + ATextRect.Bottom - size.cy) / 2.0));
            ATextRect.Bottom = AddClamped(ATextRect.Top, size.cy);
            break;
    }
}

// Places the line and, for a line at an edge, moves the text out of its way. ATextRect is both
// input and output, so it must hold the finished result of CalculateTextRect.
void TcxCustomLabelViewData::CalculateLineRect(TRect& ATextRect, const TRect& AClientRect, TRect& ALineRect,
                                               TdxOrientation AOrientation, Integer AHeight, bool AVisible,
                                               TcxLabelLineAlignment AAlignment) {
    if (!AVisible) {
        // An empty rectangle is how Render learns that there is no line to draw.
        ALineRect = TRect{};
        return;
    }
    // A line of height 2 pushes the text 2 pixels down when at the top and 2 up when at the
    // bottom. A centred line pushes nothing.
    const Integer shift = AAlignment == cxllaTop ? AHeight : AAlignment == cxllaBottom ? -AHeight : 0;
    ALineRect = AClientRect;
    TRect overlap;
    if (AOrientation == orHorizontal) {
        switch (AAlignment) {
            case cxllaTop: ALineRect.Bottom = ALineRect.Top + AHeight; break;
            case cxllaBottom: ALineRect.Top = ALineRect.Bottom - AHeight; break;
            case cxllaCenter:
                // With a client area from 0 to 21 and a height of 2, the line runs from 9 to 11.
                ALineRect.Top = Integer(std::floor((ALineRect.Top + ALineRect.Bottom - AHeight) / 2.0));
                ALineRect.Bottom = ALineRect.Top + AHeight;
                // Beside left- or right-aligned text the line stops 3 pixels short of it. For
                // centred text it keeps the full width, and Render cuts out the part behind the
                // text.
                if (Properties()->Alignment()->Horz() == taLeftJustify)
                    ALineRect.Left = ATextRect.Right + 3;
                else if (Properties()->Alignment()->Horz() == taRightJustify)
                    ALineRect.Right = ATextRect.Left - 3;
                break;
        }
        // The text moves only on real overlap; rectangles that merely touch do not intersect.
        if (IntersectRect(&overlap, &ATextRect, &ALineRect)) OffsetRect(&ATextRect, 0, shift);
    } else {
        // For a vertical line, top alignment means the left edge and bottom alignment the right
        // edge.
        switch (AAlignment) {
            case cxllaTop: ALineRect.Right = ALineRect.Left + AHeight; break;
            case cxllaBottom: ALineRect.Left = ALineRect.Right - AHeight; break;
            case cxllaCenter:
                ALineRect.Left = Integer(std::floor((ALineRect.Left + ALineRect.Right - AHeight) / 2.0));
                ALineRect.Right = ALineRect.Left + AHeight;
                if (Properties()->Alignment()->Vert() == taTopJustify)
                    ALineRect.Top = ATextRect.Bottom - 3;
                else if (Properties()->Alignment()->Vert() == taBottomJustify)
                    ALineRect.Bottom = ATextRect.Top + 3;
                break;
        }
        if (IntersectRect(&overlap, &ATextRect, &ALineRect)) OffsetRect(&ATextRect, shift, 0);
    }
}

Integer TcxCustomLabelViewData::GetTextFlags() {
    Integer flags = 0;
    switch (Properties()->Alignment()->Horz()) {
        case taLeftJustify: flags |= tfAlignLeft; break;
        case taRightJustify: flags |= tfAlignRight; break;
        case taCenter: flags |= tfAlignHCenter; break;
    }
    switch (Properties()->Alignment()->Vert()) {
        case taTopJustify: flags |= tfAlignTop; break;
        case taBottomJustify: flags |= tfAlignBottom; break;
        case taVCenter: flags |= tfAlignVCenter; break;
    }
    if (PaintOptions.Contains(epoShowEndEllipsis)) flags |= tfEndEllipsis;
    // Full turns count as unrotated, so -360, 0 and 360 all allow wrapping.
    if (Properties()->WordWrap() && Properties()->Angle() % 360 == 0) flags |= tfWordBreak;
    return flags;
}

// The painter of the look and feel is asked only when a control and a style exist; otherwise the
// standard painter gives the height.
Integer TcxCustomLabelViewData::GetLineHeight() {
    if (Edit() && Style()) return Style()->LookAndFeel()->Painter()->LabelLineHeight();
    return StandardPainter()->LabelLineHeight();
}

// Expects the effective angle from PrepareFont. A line can only run along horizontal text or text
// turned by 90 degrees, so at 270 or 45 it disappears even when switched on.
bool TcxCustomLabelViewData::IsLineVisible(Integer AAngle) {
    return LineOptions()->Visible() && (AAngle == 0 || AAngle == 90);
}

TcxEditPaintOptions TcxCustomLabelViewData::GetPaintOptions() {
    TcxEditPaintOptions options = TcxCustomEditViewData::GetPaintOptions();
    if (Properties()->ShowEndEllipsis()) options.Include(epoShowEndEllipsis);
    return options;
}

void TcxCustomLabelViewData::ConvertEditValueToText(const Variant& AEditValue, String& AText) {
    AText = VarToStr(AEditValue);
}

// Besides returning the text, this stores it in the view info, where Calculate and the painting
// code read it.
Variant TcxCustomLabelViewData::EditValueToDrawValue(const Variant& AEditValue, TcxCustomEditViewInfo* AViewInfo) {
    const String text = Properties()->GetDisplayText(AEditValue, false, IsInplace());
    static_cast<TcxCustomLabelViewInfo*>(AViewInfo)->Text = text;
    return Variant(text);
}

void TcxCustomLabelViewData::Calculate(TcxCanvas* ACanvas, const TRect& ABounds, const TPoint& P,
                                       TcxMouseButton Button, TShiftState Shift, TcxCustomEditViewInfo* AViewInfo,
                                       bool AIsMouseEvent) {
    TcxCustomEditViewData::Calculate(ACanvas, ABounds, P, Button, Shift, AViewInfo, AIsMouseEvent);
    // In-place calls with unbounded limits stop here, so the label's own fields in the view info
    // keep their earlier values.
    if (IsInplace() && (ABounds.Bottom == cxMaxInt || ABounds.Right >= cxMaxInt)) return;
    auto* viewInfo = static_cast<TcxCustomLabelViewInfo*>(AViewInfo);
    viewInfo->IsEditClass = false;
    viewInfo->DrawSelectionBar = false;
    viewInfo->HasPopupWindow = false;
    viewInfo->DrawTextFlags = Cardinal(GetTextFlags());
    if (viewInfo->NativeStyle && viewInfo->EditBorderStyle == ebsNone) viewInfo->NativeStyle = false;
    // A stand-alone label takes transparency from its control. In place, the value already in the
    // view info stands.
    if (!IsInplace() && Edit()) viewInfo->Transparent = Edit()->Transparent();

    TcxCustomLabelProperties* properties = Properties();
    viewInfo->FLabelEffect = properties->LabelEffect();
    viewInfo->FLabelStyle = properties->LabelStyle();
    viewInfo->FOrientation = properties->Orientation();
    viewInfo->FDepth = properties->Depth();
    viewInfo->FShadowedColor = properties->ShadowedColor();
    viewInfo->ShowAccelChar = properties->ShowAccelChar();
    viewInfo->FAngle = properties->Angle();
    viewInfo->FPenWidth = properties->PenWidth();
    viewInfo->FWordWrap = properties->WordWrap();
    viewInfo->FLineInnerColor = LineOptions()->InnerColor();
    viewInfo->FLineOuterColor = LineOptions()->OuterColor();
    // The alignment is copied into the view info's own object, whereas the glyph below is only
    // borrowed and remains the property of the label properties.
    viewInfo->FAlignment->Assign(properties->Alignment());
    viewInfo->FGlyph = properties->HasGlyph() ? properties->Glyph() : nullptr;
    viewInfo->FDepthDeltaSize = properties->CalculateDepthDelta();

    {
        ACanvas->SaveState();
        // The guard restores the canvas on an exception as well, so the rotated font does not leak
        // into later drawing.
        TScopeGuard restore([ACanvas] { ACanvas->RestoreState(); });
        // The order matters: the relief offset reads the font selected here, the text rectangle
        // needs the angle, and the line needs the text rectangle.
        const Integer angle = PrepareFont(ACanvas, viewInfo->Font);
        viewInfo->FLabelStyleOffset = GetLabelStyleOffset(ACanvas);
        TRect textRect;
        CalculateTextRect(ACanvas, viewInfo->ClientRect, textRect, angle, viewInfo->Text);
        // Any rotation gives a vertical orientation, but IsLineVisible lets a line through only at
        // 0 and 90 degrees.
        viewInfo->FLineOrientation = angle == 0 ? orHorizontal : orVertical;
        TRect lineRect;
        CalculateLineRect(textRect, viewInfo->ClientRect, lineRect, viewInfo->FLineOrientation, GetLineHeight(),
                          IsLineVisible(angle), LineOptions()->Alignment());
        // The rectangles are stored only now because CalculateLineRect may have shifted the text.
        viewInfo->FLineRect = lineRect;
        viewInfo->FLabelTextRect = textRect;
        viewInfo->TextRect = textRect;
    }

    viewInfo->FocusRect = TRect{};
    // Only a focused stand-alone label with text has a focus rectangle, one pixel larger than the
    // text on each side.
    if (!IsInplace() && Focused && !viewInfo->Text.empty()) {
        viewInfo->FocusRect = viewInfo->TextRect;
        InflateRect(&viewInfo->FocusRect, 1, 1);
    }
    if (!IsInplace()) viewInfo->DrawSelectionBar = false;
    // DrawLabel compares this position with the one its bitmap was made for.
    if (Edit()) viewInfo->LeftTop = TPoint{Edit()->Left(), Edit()->Top()};
    // The text editor's offsets: a label has no editing style that adds to them.
    viewInfo->DrawTextOffsets = EditContentParams.Offsets;
    // Each completed calculation may change the look, so the bitmap is always rendered afresh
    // afterwards.
    viewInfo->FIsDrawBitmapDirty = true;
}

// Computes the size a label needs for its text, including border or in-place correction, relief,
// depth and an edge line. The canvas state is put back at the end because PrepareFont changes its
// font.
TSize TcxCustomLabelViewData::GetEditContentSize(TcxCanvas* ACanvas, const Variant& AEditValue,
                                                 const TcxEditSizeProperties& AEditSizeProperties) {
    ACanvas->SaveState();
    TScopeGuard restore([ACanvas] { ACanvas->RestoreState(); });
    const Integer angle = PrepareFont(ACanvas, nullptr);
    // With a control present the text comes from its view info and AEditValue is not used; without
    // one the value is formatted.
    String text;
    if (Edit())
        text = static_cast<TcxCustomLabelViewInfo*>(Edit()->ViewInfo())->Text;
    else
        text = Properties()->GetDisplayText(AEditValue, false, IsInplace());
    // A blank stands in for missing text so that an empty label still has the height of one line.
    if (text.empty()) text = u" ";
    const bool hasBorder = Style()->BorderStyle() != cbsNone;
    TRect r{0, 0, AEditSizeProperties.Width, 0};
    // Whatever is added to the measured size must first come off the width available for wrapping.
    // For width 100 with a border and a relief offset of 1, the text wraps at 97. A negative width
    // is left as it is and, in place, turns wrapping off in MeasureText.
    if (r.Right >= 0) {
        r.Right -= GetLabelStyleOffset(ACanvas) + Properties()->CalculateDepthDelta().cx;
        if (IsInplace())
            r.Right -= GetEditContentSizeCorrection().cx;
        else if (hasBorder)
            r.Right -= 2;
    }
    TSize size = MeasureText(ACanvas, r, false, text);
    if (IsInplace()) {
        const TSize correction = GetEditContentSizeCorrection();
        size.cx += correction.cx;
        size.cy += correction.cy;
    } else if (hasBorder) {
        size.cx += 2;
    }
    // A centred line shares the text's row or column and needs no room. An edge line adds to the
    // height of horizontal text and to the width of text turned by 90 degrees.
    if (IsLineVisible(angle) && LineOptions()->Alignment() != cxllaCenter) {
        if (angle == 0)
            size.cy += GetLineHeight();
        else
            size.cx += GetLineHeight();
    }
    return size;
}

// ==== View info

TcxCustomLabelViewInfo::TcxCustomLabelViewInfo()
    : FAlignment(std::make_unique<TcxEditAlignment>(nullptr)), FDrawBitmap(std::make_unique<TcxBitmap>(0, 0)) {}

TcxCustomLabelViewInfo::~TcxCustomLabelViewInfo() = default;

// The background colour is part of the rendered bitmap, so the old picture no longer fits.
void TcxCustomLabelViewInfo::WriteBackgroundColor(TColor Value) {
    TcxCustomTextEditViewInfo::WriteBackgroundColor(Value);
    FIsDrawBitmapDirty = true;
}

// An opaque picture can be reused at the new place. A transparent one contains the background of
// the old place and has to be rendered again.
void TcxCustomLabelViewInfo::Offset(Integer DX, Integer DY) {
    TcxCustomTextEditViewInfo::Offset(DX, DY);
    OffsetRect(&FLabelTextRect, DX, DY);
    OffsetRect(&FocusRect, DX, DY);
    if (Transparent) FIsDrawBitmapDirty = true;
}

// The label is drawn last, over whatever the handler and the common edit painting have left.
void TcxCustomLabelViewInfo::Paint(TcxCanvas* ACanvas) {
    if (OnPaint) OnPaint(this, ACanvas);
    PaintEditViewInfo(ACanvas, this, false);
    DrawLabel(ACanvas);
}

// The background has three possible sources, tried in order: the event handler, what lies behind a
// transparent label, and the plain background colour.
void TcxCustomLabelViewInfo::DrawLabelBackground(TcxCanvas* ACanvas, TcxCanvas* ADestCanvas, const TRect& ATarget,
                                                 const TRect& ABackgroundRect) {
    if (OnDrawBackground()) {
        bool handled = false;
        OnDrawBackground()(this, ACanvas, handled);
        // A handler that reports the work done suppresses the remaining choices; otherwise they
        // paint over what it drew.
        if (handled) return;
    }
    // A focused in-place label is filled with its colour even when transparent.
    if (Transparent && (!IsInplace || !Focused)) {
        // In place, the pixels already on the destination are copied into the bitmap so that the
        // text lies over them. A stand-alone label has its parent's background drawn instead.
        if (IsInplace)
            BitBlt(ACanvas->Handle(), ABackgroundRect.Left, ABackgroundRect.Top, ABackgroundRect.Width(),
                   ABackgroundRect.Height(), ADestCanvas->Handle(), ATarget.Left, ATarget.Top, SRCCOPY);
        else if (Edit())
            DrawParentBackgroundTo(Edit(), ACanvas->Canvas(), ABackgroundRect);
        return;
    }
    ACanvas->FillRect(ABackgroundRect, BackgroundColor());
}

// Treats the point in two ways: for unrotated text it is a shift of the rectangle, for rotated
// text the absolute start of the output. TextOrigin supplies the matching kind for each case.
void TcxCustomLabelViewInfo::PutText(TcxCanvas* C, const TPoint& Q, const TRect& R, Integer A) {
    if (A == 0) {
        // The depth is taken off the right and bottom so that shifted copies still fit: with depth
        // 5 to the right, a rectangle 100 wide lays the text out in 95.
        TRect r{R.Left, R.Top, R.Right - FDepthDeltaSize.cx, R.Bottom - FDepthDeltaSize.cy};
        OffsetRect(&r, Q.X, Q.Y);
        // The same mapping as in GetTextFlags, with the accelerator flag added. The angle is 0
        // here, so wrapping needs no further test.
        Integer flags = 0;
        switch (FAlignment->Horz()) {
            case taLeftJustify: flags |= tfAlignLeft; break;
            case taRightJustify: flags |= tfAlignRight; break;
            case taCenter: flags |= tfAlignHCenter; break;
        }
        switch (FAlignment->Vert()) {
            case taTopJustify: flags |= tfAlignTop; break;
            case taBottomJustify: flags |= tfAlignBottom; break;
            case taVCenter: flags |= tfAlignVCenter; break;
        }
        if (PaintOptions.Contains(epoShowEndEllipsis)) flags |= tfEndEllipsis;
        if (ShowAccelChar) flags |= tfShowPrefix;
        if (FWordWrap) flags |= tfWordBreak;
        C->DrawTexT(Text, r, flags);
        return;
    }
    const String text = ShowAccelChar ? StripHotkeyPrefixes(Text, true) : Text;
    C->Canvas()->TextOut(Q.X, Q.Y, text);
}

// GDI turns text counter-clockwise around its start point, so that point has to be found inside
// the box of the rotated text. Unrotated text is placed by its rectangle and needs no shift.
TPoint TcxCustomLabelViewInfo::TextOrigin(TcxCanvas* C, const TRect& R, Integer A) {
    if (A == 0) return TPoint{0, 0};
    const String text = ShowAccelChar ? StripHotkeyPrefixes(Text, true) : Text;
    const TSize extent = C->TextExtent(text);
    const double cx = extent.cx, cy = extent.cy;
    const double theta = A * M_PI / 180, cosA = std::cos(theta), sinA = std::sin(theta);
    // The same bounding box that MeasureText computes, with room for the depth.
    const double W = std::abs(cosA) * cx + std::abs(sinA) * cy + FDepthDeltaSize.cx;
    const double H = std::abs(sinA) * cx + std::abs(cosA) * cy + FDepthDeltaSize.cy;
    double ox = 0, oy = 0;
    // The corner the text starts from depends on the quadrant. For 100 by 20 without depth, 90
    // degrees gives 0 and 100, so the text starts at the bottom and runs up; 270 gives 20 and 0,
    // so it starts at the top right and runs down.
    if (A <= 90)
        ox = 0, oy = std::abs(sinA) * cx;
    else if (A < 180)
        ox = std::abs(cosA) * cx, oy = H;
    else if (A < 270)
        ox = W, oy = std::abs(cosA) * cy;
    else
        ox = std::abs(sinA) * cy, oy = 0;
    TPoint p;
    // For that text at 90 degrees in a rectangle from 0 to 60, the start is 0 when left-aligned,
    // 41 when right-aligned and 20 when centred. Centring uses signed sine and cosine, because it
    // steps back by half the text's own direction.
    switch (FAlignment->Horz()) {
        case taLeftJustify: p.X = RoundHalfEven(ox + R.Left); break;
        case taRightJustify: p.X = RoundHalfEven(ox + R.Right + 1 - W); break;
        case taCenter: p.X = RoundHalfEven((R.Left + R.Right - (cosA * cx + sinA * cy)) / 2); break;
    }
    // Centred between 0 and 120, the same text starts at 110 and runs up to 10, leaving 10 pixels
    // at each end.
    switch (FAlignment->Vert()) {
        case taTopJustify: p.Y = RoundHalfEven(oy + R.Top); break;
        case taBottomJustify: p.Y = RoundHalfEven(oy + R.Bottom - H); break;
        case taVCenter: p.Y = RoundHalfEven((sinA * cx - cosA * cy + R.Top + R.Bottom) / 2); break;
    }
    return p;
}

void TcxCustomLabelViewInfo::DrawGlyphStep(TcxCanvas* C, const TPoint& Q, const TRect& R, Integer A, bool ATrueType,
                                           bool AOutline) {
    // GDI records text in a path only for TrueType fonts, so a bitmap filling needs one. The
    // letters become the clip region and the bitmap shows through them alone.
    if (FGlyph && !FGlyph->Empty() && ATrueType) {
        HDC dc = C->Handle();
        BeginPath(dc);
        PutText(C, Q, R, A);
        EndPath(dc);
        // Only a finished path can become a clip region, so EndPath has to come before this.
        SelectClipPath(dc, RGN_COPY);
        C->FillRect(R, FGlyph);
        // Lifts the clipping altogether, so that the line and other later drawing are not confined
        // to the letters.
        SelectClipRgn(dc, nullptr);
        return;
    }
    // An outlined label leaves its letters empty, as Render strokes the contour afterwards. Fonts
    // without outlines fall through and are drawn plainly, so the text stays visible.
    if (AOutline && ATrueType) return;
    PutText(C, Q, R, A);
}

// Paints from back to front: background, shadow copies, the text itself, then the line. It serves
// the bitmap and the screen alike, so its rectangles must be in the coordinates of the canvas
// passed in.
void TcxCustomLabelViewInfo::Render(TcxCanvas* C, TcxCanvas* ADestCanvas, const TRect& ATarget, const TRect& B,
                                    const TRect& R, const TRect& L) {
    DrawLabelBackground(C, ADestCanvas, ATarget, B);
    // The canvas may be that of the bitmap, which does not yet carry the rotated font, so the font
    // is prepared again here.
    const bool trueType = PrepareRotatedFont(C->Canvas(), Font ? Font : C->Font(), FAngle);
    const Integer angle = GetEffectiveTextAngle(FAngle, trueType);

    TPoint p = TextOrigin(C, R, angle);
    TPoint step{0, 0};
    // The shadow begins at its far end and walks toward the text. For depth 5 to the right and
    // bottom, drawing starts 5 pixels down and right and steps by -5; for cxoLeft it starts at the
    // origin and steps by +5, so the text ends up beside the shadow.
    if (IsDepthEffectActive()) {
        step = TPoint{FDepthDeltaSize.cx, FDepthDeltaSize.cy};
        if (FOrientation == cxoRight || FOrientation == cxoRightTop || FOrientation == cxoRightBottom) {
            p.X += FDepthDeltaSize.cx + FLabelStyleOffset;
            step.X = -step.X;
        }
        if (FOrientation == cxoBottom || FOrientation == cxoLeftBottom || FOrientation == cxoRightBottom) {
            p.Y += FDepthDeltaSize.cy + FLabelStyleOffset;
            step.Y = -step.Y;
        }
        // These two effects move one pixel at a time and so fill the whole distance; the others
        // jump it in one step.
        if (FLabelEffect == cxleFun || FLabelEffect == cxleExtrude) step = TPoint{Sign(step.X), Sign(step.Y)};
    }
    // A clear brush keeps each text from painting a filled cell over the layers below it.
    C->Brush()->SetStyle(bsClear);

    if (IsDepthEffectActive()) {
        // Depth 5 gives five copies with a step of 1 and one copy with a step of 5. Testing for a
        // zero step avoids dividing by it, and with n at 0 the loop, which divides by n, does not
        // run.
        const Integer n = step.X != 0 ? FDepth / std::abs(step.X) : step.Y != 0 ? FDepth / std::abs(step.Y) : 0;
        if (FLabelEffect != cxleFun) C->Font()->SetColor(FShadowedColor);
        const Integer shadow = ColorToRGB(FShadowedColor), background = ColorToRGB(BackgroundColor());
        for (Integer i = 1; i <= n; ++i) {
            if (FLabelEffect == cxleFun) {
                // Each colour channel runs from the background to the shadow colour. From 100 to
                // 200 in five copies it takes 120, 140, 160, 180 and 200, so the copy nearest the
                // text has the full shadow colour.
                auto blend = [&](Integer AShift) {
                    const double s = (shadow >> AShift) & 0xFF, b = (background >> AShift) & 0xFF;
                    return Integer(std::trunc(i * (s - b) / n + b)) & 0xFF;
                };
                C->Font()->SetColor(TColor(blend(0) | (blend(8) << 8) | (blend(16) << 16)));
            }
            PutText(C, p, R, angle);
            p.X += step.X;
            p.Y += step.Y;
        }
    }
    // Takes back the relief offset added at the start. With depth 5 and offset 1 the position went
    // 6 out and 5 back, and this step returns it to the origin.
    if (step.X < 0) p.X -= FLabelStyleOffset;
    if (step.Y < 0) p.Y -= FLabelStyleOffset;

    const Integer size = C->Font()->Size();
    C->Font()->SetColor(TextColor);
    switch (FLabelStyle) {
        case cxlsNormal: DrawGlyphStep(C, p, R, angle, trueType, false); break;
        // Raised text has its highlight at the upper left, its own colour one pixel further and,
        // from size 12 on, a dark copy another pixel on. The text comes last so that it covers the
        // others.
        case cxlsRaised:
            C->Font()->SetColor(clBtnHighlight);
            PutText(C, p, R, angle);
            if (size >= 12) {
                C->Font()->SetColor(clBtnShadow);
                PutText(C, TPoint{p.X + 2, p.Y + 2}, R, angle);
            }
            C->Font()->SetColor(TextColor);
            DrawGlyphStep(C, TPoint{p.X + 1, p.Y + 1}, R, angle, trueType, false);
            break;
        // Lowered text reverses the light: the dark copy lies at the upper left and the highlight
        // at the lower right.
        case cxlsLowered:
            if (size > 11) {
                C->Font()->SetColor(clBtnShadow);
                PutText(C, p, R, angle);
            }
            C->Font()->SetColor(clBtnHighlight);
            PutText(C, TPoint{p.X + 2, p.Y + 2}, R, angle);
            C->Font()->SetColor(TextColor);
            DrawGlyphStep(C, TPoint{p.X + 1, p.Y + 1}, R, angle, trueType, false);
            break;
        case cxlsOutLine:
            // Any bitmap filling is drawn first, so that the contour stroked below stays on top of
            // it.
            DrawGlyphStep(C, p, R, angle, trueType, true);
            if (trueType) {
                HDC dc = C->Handle();
                BeginPath(dc);
                PutText(C, p, R, angle);
                EndPath(dc);
                C->Pen()->SetColor(TextColor);
                C->Pen()->SetWidth(FPenWidth);
                // Selects the pen without drawing: the path is closed already.
                C->Canvas()->MoveTo(p.X, p.Y);
                StrokePath(C->Handle());
                // Set back so that later drawing on this canvas, such as the label line, does not
                // inherit the outline's width.
                C->Pen()->SetWidth(1);
            }
            break;
    }

    if (!IsEmptyRect(L)) {
        C->SaveClipRegion();
        TScopeGuard restore([C] { C->RestoreClipRegion(); });
        // The text and a 3-pixel margin along the line are clipped out, so a centred line breaks
        // around its text: text from 40 to 80 leaves a gap from 37 to 83.
        TRect excluded = R;
        if (FLineOrientation == orHorizontal)
            InflateRect(&excluded, 3, 0);
        else
            InflateRect(&excluded, 0, 3);
        C->ExcludeClipRect(excluded);
        TcxCustomLookAndFeelPainter* painter = Painter ? Painter : StandardPainter();
        painter->DrawLabelLine(C, L, FLineOuterColor, FLineInnerColor, FLineOrientation == orVertical);
    }
    // Undoes the clear brush set before the text was drawn.
    C->Brush()->SetStyle(bsSolid);
}

// Chooses between the kept bitmap and direct painting. An empty client area is left at once, so
// the bitmap never gets an empty size.
void TcxCustomLabelViewInfo::DrawLabel(TcxCanvas* ACanvas) {
    if (IsEmptyRect(ClientRect)) return;
    ACanvas->SaveState();
    TScopeGuard restore([ACanvas] { ACanvas->RestoreState(); });
    TRect line = FLineRect;
    const TRect target = ClientRect;
    TRect text = FLabelTextRect;
    // The offsets are applied to a local copy; applied to the field, they would add up with each
    // painting.
    if (IsInplace) {
        text.Left += DrawTextOffsets.Left;
        text.Top += DrawTextOffsets.Top;
        text.Right -= DrawTextOffsets.Right;
        text.Bottom -= DrawTextOffsets.Bottom;
    }
    // With the bitmap the overlapping layers reach the screen in a single copy. A transparent
    // stand-alone label is painted directly, over its parent's background.
    if (IsInplace || (IsDepthEffectActive() && !Transparent)) {
        const TPoint origin = ACanvas->WindowOrg();
        // The bitmap is reused only while the label's position and the canvas origin are unchanged
        // and nothing has marked it dirty.
        if (LeftTop.X != FInplaceOffset.X || LeftTop.Y != FInplaceOffset.Y || origin.X != FWindowOrg.X ||
            origin.Y != FWindowOrg.Y || FIsDrawBitmapDirty) {
            FInplaceOffset = LeftTop;
            FWindowOrg = origin;
            FDrawBitmap->SetSize(target.Width(), target.Height());
            // The bitmap starts at the client area's corner: with that corner at 10, 5, text at
            // 12, 7 moves to 2, 2.
            OffsetRect(&text, -target.Left, -target.Top);
            if (!IsEmptyRect(line)) OffsetRect(&line, -target.Left, -target.Top);
            TcxCanvas bitmapCanvas(FDrawBitmap->Canvas());
            Render(&bitmapCanvas, ACanvas, target, TRect{0, 0, target.Width(), target.Height()}, text, line);
            // If part of the target was hidden, pixels copied from it may be incomplete. The
            // bitmap then serves this painting only and stays dirty for the next.
            FIsDrawBitmapDirty = !ACanvas->RectFullyVisible(target);
        }
        BitBlt(ACanvas->Handle(), target.Left, target.Top, target.Width(), target.Height(),
               FDrawBitmap->Canvas()->Handle(), 0, 0, SRCCOPY);
        return;
    }
    // Visual styles are absent, so a native label has no push-button content rectangle of
    // its own: the client area is its background.
    Render(ACanvas, ACanvas, target, target, FLabelTextRect, line);
}

// ==== Control

// The base made its styles before the label's style class could answer.
TcxCustomLabel::TcxCustomLabel(TComponent* AOwner) : TcxCustomEdit(AOwner) {
    RecreateStyles();
    InitParentColor();
    // While the base constructor runs, a virtual call does not reach this class's override, so the
    // label's own set-up is called here.
    InitializeEdit();
}

TcxCustomLabel::TcxCustomLabel(TComponent* AOwner, bool AIsInplace) : TcxCustomEdit(AOwner, AIsInplace) {
    RecreateStyles();
    InitParentColor();
    InitializeEdit();
}

// Withdraws the notification request, so that the focus control does not later call a destroyed
// label.
TcxCustomLabel::~TcxCustomLabel() { SetFocusControl(nullptr); }

// Runs more than once during the construction of a TcxLabel, so everything here must bear
// repeating.
void TcxCustomLabel::InitializeEdit() {
    TcxCustomEdit::InitializeEdit();
    TControlStyle style = ControlStyle();
    style.Exclude(csCaptureMouse);
    SetControlStyle(style);
    SetWidth(121);
    SetHeight(21);
}

void TcxCustomLabel::SetFocusControl(TWinControl* Value) {
    // A label cannot be its own focus control; such a request leaves the present one in place.
    if (Value == this || Value == FFocusControl) return;
    // The old control is released before the new one is recorded, so only the current one reports
    // its destruction.
    if (FFocusControl) FFocusControl->RemoveFreeNotification(this);
    FFocusControl = Value;
    if (FFocusControl) FFocusControl->FreeNotification(this);
}

void TcxCustomLabel::Notification(TComponent* AComponent, TOperation Operation) {
    TcxCustomEdit::Notification(AComponent, Operation);
    // The focus control is being destroyed, so the pointer is just forgotten.
    if (Operation == opRemove && AComponent == FFocusControl) FFocusControl = nullptr;
}

// The caption and the edit value are one; the lock keeps each from echoing the other.
void TcxCustomLabel::StoreEditValue(const Variant& AValue) {
    // The lock is set when the change began in the caption, which then must not be written again.
    // The view gets its text from Caption and not from AValue, so it shows what the control really
    // holds.
    TcxCustomEdit::StoreEditValue(AValue);
    if (!FLockCaption) SetCaption(VarToStr(AValue));
    SetInnerEditValue(Variant(Caption()));
}

void TcxCustomLabel::TextChanged() {
    TcxCustomEdit::TextChanged();
    // Text can change before the properties exist, and then there is no edit value to bring into
    // line.
    if (!Properties()) return;
    // The former state is restored, and not simply false, so that a nested call does not lift the
    // lock of the outer one.
    const bool saved = FLockCaption;
    FLockCaption = true;
    TScopeGuard unlock([this, saved] { FLockCaption = saved; });
    WriteInternalEditValue(Variant(Caption()));
}

// The value goes straight into the view info as text, followed by a refresh of the display.
void TcxCustomLabel::SetInnerEditValue(const Variant& AValue) {
    ViewInfo()->Text = VarToStr(AValue);
    ShortRefreshContainer(false);
}

// Automatic size and the line exclude each other. Turning automatic size on hides the line here,
// and PropertiesChanged turns it off when the line is shown.
void TcxCustomLabel::HandleAutoSizeChanged() {
    if (AutoSize()) ActiveProperties()->LineOptions()->SetVisible(false);
}

void TcxCustomLabel::PropertiesChanged(TObject* Sender) {
    TcxCustomEdit::PropertiesChanged(Sender);
    if (ActiveProperties()->LineOptions()->Visible()) WriteAutoSize(false);
}

// Wrapped text needs more or fewer lines as the width changes, so the height has to follow.
bool TcxCustomLabel::IsHeightFollowingWidth() { return ActiveProperties()->WordWrap(); }

bool TcxCustomLabel::UsesAnchorX() { return ActiveProperties()->Alignment()->Horz() != taLeftJustify; }

bool TcxCustomLabel::UsesAnchorY() { return ActiveProperties()->Alignment()->Vert() != taTopJustify; }

// A click can focus the label only in place; a stand-alone label leaves the focus where it is.
bool TcxCustomLabel::CanFocusOnClick() { return TcxCustomEdit::CanFocusOnClick() && IsInplace(); }

bool TcxCustomLabel::HasTextBaseLine() { return ActiveProperties()->Angle() == 0; }

Integer TcxCustomLabel::GetTextBaseLine() { return ViewInfo()->GetTextBaseLine(); }

void TcxCustomLabel::WndProc(TMessage& Message) {
    // With the caption "&Name", Alt+N moves the focus to the linked control. Result 1 reports the
    // key as used, and the base does not see it; if any condition fails, the message takes its
    // normal way.
    if (Message.Msg == CM_DIALOGCHAR && FFocusControl && Enabled() && ActiveProperties()->ShowAccelChar() &&
        IsAccel(Word(Message.WParam), Caption()) && FFocusControl->CanFocus()) {
        FFocusControl->SetFocus();
        Message.Result = 1;
        return;
    }
    TcxCustomEdit::WndProc(Message);
}

void TcxCustomLabel::Loaded() {
    // The window handle is made before the base finishes loading, and only with a parent, which a
    // child window needs.
    if (Parent() && !HandleAllocated()) HandleNeeded();
    TcxCustomEdit::Loaded();
}

// The base constructor has already called InitializeEdit; repeating it sets the default size of
// 121 by 21 again.
TcxLabel::TcxLabel(TComponent* AOwner) : TcxCustomLabel(AOwner) { InitializeEdit(); }

TcxLabel::TcxLabel(TComponent* AOwner, bool AIsInplace) : TcxCustomLabel(AOwner, AIsInplace) { InitializeEdit(); }

// ==== Unit life

void cxLabelInitialization() {
    if (!labelUnitStarts.Start()) return;
    // Registers the properties class together with its filter helper. Finalization withdraws the
    // two separately and must name the same pair of classes.
    RegisterEditPropertiesAndFilterHelper(TcxLabelProperties::StaticClass(),
                                          LoadResString(&scxSEditRepositoryLabelItem),
                                          TcxFilterTextEditHelper::StaticClass());
    RegisterClass(TcxLabel::StaticClass());
}

void cxLabelFinalization() {
    if (!labelUnitStarts.Finish()) return;
    GetEditPropertiesRegistry()->Unregister(TcxLabelProperties::StaticClass());
    UnregisterFilterHelper(TcxLabelProperties::StaticClass(), TcxFilterTextEditHelper::StaticClass());
}

// ---- Published properties

namespace {

using TLabelProperties = TcxCustomLabelProperties;

// The constant exists so that its initialiser publishes the properties during program start. In
// VCL-style streaming a property at its stated default is not stored, so these values must equal
// the initial values of the fields.
[[maybe_unused]] const bool lineOptionsPublished = PublishProperties(
    TcxLabelLineOptions::StaticClass(),
    {PublishedProperty(u"Alignment", &TcxLabelLineOptions::Alignment, &TcxLabelLineOptions::SetAlignment)
         .Default(cxllaCenter),
     PublishedProperty(u"InnerColor", &TcxLabelLineOptions::InnerColor, &TcxLabelLineOptions::SetInnerColor)
         .Default(clDefault),
     PublishedProperty(u"OuterColor", &TcxLabelLineOptions::OuterColor, &TcxLabelLineOptions::SetOuterColor)
         .Default(clDefault),
     PublishedProperty(u"Visible", &TcxLabelLineOptions::Visible, &TcxLabelLineOptions::SetVisible).Default(false)});

// The inherited settings are withdrawn only after the label's own have been published, as the
// second call runs only if the first answers true. The same rule about defaults applies here.
[[maybe_unused]] const bool labelPropertiesPublished = PublishProperties(
    TcxLabelProperties::StaticClass(),
    {PublishedProperty(u"Angle", &TLabelProperties::Angle, &TLabelProperties::SetAngle).Default(0),
     PublishedProperty(u"Depth", &TLabelProperties::Depth, &TLabelProperties::SetDepth).Default(0),
     PublishedProperty(u"Glyph", &TLabelProperties::Glyph, &TLabelProperties::SetGlyph),
     PublishedProperty(u"LabelEffect", &TLabelProperties::LabelEffect, &TLabelProperties::SetLabelEffect)
         .Default(cxleNormal),
     PublishedProperty(u"LabelStyle", &TLabelProperties::LabelStyle, &TLabelProperties::SetLabelStyle)
         .Default(cxlsNormal),
     PublishedProperty(u"LineOptions", &TLabelProperties::LineOptions, &TLabelProperties::SetLineOptions),
     PublishedProperty(u"Orientation", &TLabelProperties::Orientation, &TLabelProperties::SetOrientation)
         .Default(cxoRightBottom),
     PublishedProperty(u"PenWidth", &TLabelProperties::PenWidth, &TLabelProperties::SetPenWidth).Default(1),
     PublishedProperty(u"ShadowedColor", &TLabelProperties::ShadowedColor, &TLabelProperties::SetShadowedColor)
         .Default(clGrayText),
     PublishedProperty(u"ShowAccelChar", &TLabelProperties::ShowAccelChar, &TLabelProperties::SetShowAccelChar)
         .Default(true),
     PublishedProperty(u"ShowEndEllipsis", &TLabelProperties::ShowEndEllipsis,
                       &TLabelProperties::SetShowEndEllipsis)
         .Default(false),
     PublishedProperty(u"Transparent", &TLabelProperties::Transparent, &TLabelProperties::SetTransparent)
         .Default(false),
     PublishedProperty(u"WordWrap", &TLabelProperties::WordWrap, &TLabelProperties::SetWordWrap).Default(false)}) &&
    // A label is never edited: none of the editing, validation, button or popup settings.
    UnpublishInherited(TcxLabelProperties::StaticClass(),
                       {u"AutoSelect", u"BeepOnError", u"Buttons", u"ClearKey", u"ClickKey", u"ImmediatePost",
                        u"OnButtonClick", u"OnChange", u"OnClosePopup", u"OnEditValueChanged", u"OnValidate",
                        u"ReadOnly", u"UseLeftAlignmentOnEditing", u"UseMouseWheel", u"ValidateOnEnter",
                        u"ValidationOptions"});

// The properties come before the caption, so that a stored caption meets its settings.
[[maybe_unused]] const bool labelPublished = PublishProperties(
    TcxLabel::StaticClass(),
    {PublishedPropertyOf<TcxLabel>(u"FocusControl", &TcxLabel::FocusControl, &TcxLabel::SetFocusControl),
     PublishedPropertyOf<TcxLabel>(u"Properties", &TcxLabel::Properties, &TcxLabel::SetProperties),
     PublishedPropertyOf<TcxLabel>(u"Style", &TcxLabel::Style, &TcxLabel::SetStyle),
     PublishedPropertyOf<TcxLabel>(u"StyleDisabled", &TcxLabel::StyleDisabled, &TcxLabel::SetStyleDisabled),
     PublishedPropertyOf<TcxLabel>(u"StyleFocused", &TcxLabel::StyleFocused, &TcxLabel::SetStyleFocused),
     PublishedPropertyOf<TcxLabel>(u"StyleHot", &TcxLabel::StyleHot, &TcxLabel::SetStyleHot),
     PublishedPropertyOf<TcxLabel>(u"Transparent", &TcxLabel::Transparent, &TcxLabel::SetTransparent)
         .Default(false),
     PublishedPropertyOf<TcxLabel>(u"Caption", &TControl::Caption, &TControl::SetCaption)}) &&
    // A label takes its parent's colour and is no tab stop.
    PublishInherited(TcxLabel::StaticClass(),
                     {u"Anchors", u"AutoSize", u"Constraints", u"DragCursor", u"DragKind", u"DragMode", u"Enabled",
                      TInheritedProperty(u"ParentColor").Default(true), u"ParentFont", u"ParentShowHint",
                      u"PopupMenu", u"ShowHint", u"TabOrder", u"Visible", u"OnDragDrop", u"OnDragOver", u"OnEndDock",
                      u"OnEndDrag", u"OnMouseEnter", u"OnMouseLeave", u"OnStartDock", u"OnStartDrag"});

}  // namespace
