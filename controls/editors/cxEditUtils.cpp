// The editors' shared drawing and measuring routines.

#include "controls/editors/cxEditUtils.h"

#include "controls/core/dxThemeManager.h"
#include "controls/core/dxUxTheme.h"
#include "controls/editors/cxContainer.h"
#include "controls/lookandfeel/cxLookAndFeels.h"
#include "platform/win/DrawText.h"
#include "platform/win/Gdi.h"

#include <memory>

namespace {

// The theme property of a part's content margins.
constexpr Integer editThemeContentMargins = 3602;

// A one-pixel row from AFrom to ATo (both included) at AY, or a column when AVertical.
void FillPixelRun(TcxCanvas* ACanvas, Integer AFixed, Integer AFrom, Integer ATo, bool AVertical, TColor AColor) {
    // Rectangles exclude their right and bottom edges, hence the + 1: a row from 3 to 5 becomes
    // Left 3, Right 6 and covers three pixels.
    const TRect run = AVertical ? TRect{AFixed, AFrom, AFixed + 1, ATo + 1} : TRect{AFrom, AFixed, ATo + 1, AFixed + 1};
    FillRectWithColor(ACanvas, run, AColor);
}

// One triangle of ASize runs whose block starts at AOrigin.
void DrawArrowTriangle(TcxCanvas* ACanvas, const TPoint& AOrigin, Integer ASize, TColor AColor,
                       TcxArrowDirection ADirection) {
    // Left and right arrows are built from columns and up and down arrows from rows; "along"
    // counts the runs and "across" is where the widest run begins.
    const bool vertical = ADirection == adLeft || ADirection == adRight;
    const Integer across = vertical ? AOrigin.Y : AOrigin.X;
    const Integer along = vertical ? AOrigin.X : AOrigin.Y;
    const bool growing = ADirection == adUp || ADirection == adLeft;
    for (Integer i = 0; i < ASize; ++i) {
        // Each run reaches this many pixels to either side of the centre, across + ASize - 1. With
        // ASize 3 an up arrow gets 0, 1, 2, so its rows are 1, 3 and 5 pixels wide; a down arrow
        // gets the same rows in reverse.
        const Integer half = growing ? i : ASize - 1 - i;
        FillPixelRun(ACanvas, along + i, across + ASize - 1 - half, across + ASize - 1 + half, vertical, AColor);
    }
}

}  // namespace

// The shorter side decides, so the arrow fits either way round. Example: a 16 by 20 area gives (16
// - 1) / 2 = 7 and a size of 7 by 4.
TSize CalculateArrowSize(const TSize& AAreaSize, TcxArrowDirection ADirection) {
    const Integer side = std::min(AAreaSize.cx, AAreaSize.cy);
    Integer width = (side - 1) / 2;
    // An odd width leaves a single pixel for the tip. A side of 18 gives 8, raised to 9, so the
    // size is 9 by 5; a side of 0 or 1 still gives 1 by 1.
    if (width % 2 == 0) ++width;
    const TSize size{width, width / 2 + 1};
    if (ADirection == adLeft || ADirection == adRight) return TSize{size.cy, size.cx};
    return size;
}

void DrawArrowTriangles(TcxCanvas* ACanvas, Integer ASize, const TRect& AArea, TColor AColor, bool AShifted,
                        bool ADouble, TcxArrowDirection ADirection) {
    const Integer count = ADouble ? 2 : 1;
    const bool vertical = ADirection == adUp || ADirection == adDown;
    // A triangle of ASize runs is 2 * ASize - 1 wide at its base, and a double arrow stacks two in
    // the pointing direction. Example: ASize 4, double, pointing down is 7 by 8, which in a 17 by
    // 16 area at (0, 0) starts at (5, 4).
    const Integer blockWidth = vertical ? 2 * ASize - 1 : count * ASize;
    const Integer blockHeight = vertical ? count * ASize : 2 * ASize - 1;
    TPoint origin{AArea.Left + (AArea.Width() - blockWidth) / 2, AArea.Top + (AArea.Height() - blockHeight) / 2};
    if (AShifted) {
        ++origin.X;
        ++origin.Y;
    }
    for (Integer i = 0; i < count; ++i) {
        // The next triangle starts exactly ASize further on, so the two touch without a gap.
        DrawArrowTriangle(ACanvas, origin, ASize, AColor, ADirection);
        (vertical ? origin.Y : origin.X) += ASize;
    }
}

// The caller's R is changed on purpose: what remains is the area inside the border. Left and right
// are drawn first and take the corners; top and bottom then span the reduced width, so no pixel is
// painted twice. Example: all four sides of {0, 0, 10, 10} leave {1, 1, 9, 9}, with the top row
// running from x 1 to 8.
void DrawBorderEdges(TcxCanvas* ACanvas, TRect& R, TcxBorders ABorders, TColor AColor) {
    if (ABorders.Contains(bLeft)) FillPixelRun(ACanvas, R.Left++, R.Top, R.Bottom - 1, true, AColor);
    if (ABorders.Contains(bRight)) FillPixelRun(ACanvas, --R.Right, R.Top, R.Bottom - 1, true, AColor);
    if (ABorders.Contains(bTop)) FillPixelRun(ACanvas, R.Top++, R.Left, R.Right - 1, false, AColor);
    if (ABorders.Contains(bBottom)) FillPixelRun(ACanvas, --R.Bottom, R.Left, R.Right - 1, false, AColor);
}

void DrawPixelLine(TcxCanvas* ACanvas, const std::vector<TPoint>& Points, bool AUseFill, TColor AColor) {
    // A single point draws nothing, not even a pixel.
    if (Points.size() < 2) return;
    const TPoint last = Points.back();
    if (!AUseFill) {
        ACanvas->Pen()->SetColor(AColor);
        ACanvas->Polyline(Points);
        // A polyline leaves out its final point, so that pixel is set separately.
        ACanvas->SetPixels(last.X, last.Y, AColor);
        return;
    }
    for (std::size_t i = 0; i + 1 < Points.size(); ++i) {
        const TPoint from = Points[i], to = Points[i + 1];
        // The pen covers the first point up to, not including, the end point.
        if (from.X != to.X) {
            // Stops one pixel short in the direction of travel, since the next segment starts on
            // that point. From 2 to 6 this covers 2 to 5; from 6 to 2 it covers 3 to 6. X is
            // tested first, so a slanted segment would come out horizontal.
            const Integer end = to.X > from.X ? to.X - 1 : to.X + 1;
            FillPixelRun(ACanvas, from.Y, std::min(from.X, end), std::max(from.X, end), false, AColor);
        } else if (from.Y != to.Y) {
            const Integer end = to.Y > from.Y ? to.Y - 1 : to.Y + 1;
            FillPixelRun(ACanvas, from.X, std::min(from.Y, end), std::max(from.Y, end), true, AColor);
        }
    }
    // The one pixel the loop left out, because no further segment begins there.
    FillRectWithColor(ACanvas, TRect{last.X, last.Y, last.X + 1, last.Y + 1}, AColor);
}

// ---- Glyphs

namespace {

// BrushCopy paints the glyph with its transparent colour replaced by the target's brush. A clear
// brush keeps what is already there; a coloured one fills those pixels with the background colour.
void DrawEnabledEditGlyph(TCanvas* ACanvas, Integer X, Integer Y, TBitmap* ABuffer, TColor ABackgroundColor,
                          TBitmap* AGlyph) {
    TCanvas* target = ABuffer ? ABuffer->Canvas() : ACanvas;
    const TBrushStyle savedStyle = target->Brush()->Style();
    const TColor savedColor = target->Brush()->Color();
    if (ABuffer || ABackgroundColor == clNone)
        target->Brush()->SetStyle(bsClear);
    else
        target->Brush()->SetColor(ABackgroundColor);
    const TRect source{0, 0, AGlyph->Width(), AGlyph->Height()};
    // A buffer is expected to hold the background already: the glyph goes to the buffer's origin,
    // then the whole buffer is copied to (X, Y).
    if (ABuffer) {
        target->BrushCopy(source, AGlyph, source, AGlyph->TransparentColor());
        ACanvas->Draw(X, Y, ABuffer);
    } else {
        target->BrushCopy(Bounds(X, Y, AGlyph->Width(), AGlyph->Height()), AGlyph, source,
                          AGlyph->TransparentColor());
    }
    // The style is put back last, so that setting the colour cannot disturb it.
    target->Brush()->SetColor(savedColor);
    target->Brush()->SetStyle(savedStyle);
}

// Borrows the disabled look from an image list that holds just this glyph, masked by its
// transparent colour; the false passed to Draw asks for it.
void DrawDisabledEditGlyph(TCanvas* ACanvas, Integer X, Integer Y, TBitmap* ABuffer, TColor ABackgroundColor,
                           TBitmap* AGlyph) {
    TImageList images(nullptr, AGlyph->Width(), AGlyph->Height());
    images.AddMasked(AGlyph, AGlyph->TransparentColor());
    std::unique_ptr<TBitmap> background;
    // With a background colour but no buffer, a temporary bitmap filled with that colour takes the
    // buffer's place. It is declared outside this block because ABuffer still points at it in the
    // final Draw.
    if (!ABuffer && ABackgroundColor != clNone) {
        background = std::make_unique<TBitmap>();
        background->SetPixelFormat(pf24bit);
        background->SetSize(AGlyph->Width(), AGlyph->Height());
        background->Canvas()->Brush()->SetColor(ABackgroundColor);
        background->Canvas()->FillRect(TRect{0, 0, AGlyph->Width(), AGlyph->Height()});
        ABuffer = background.get();
    }
    // Reached without a buffer only for clNone, so the glyph is drawn straight over the canvas.
    if (!ABuffer) {
        images.Draw(ACanvas, X, Y, 0, false);
        return;
    }
    images.Draw(ABuffer->Canvas(), 0, 0, 0, false);
    ACanvas->Draw(X, Y, ABuffer);
}

}  // namespace

void DrawEditGlyph(TCanvas* ACanvas, Integer X, Integer Y, TBitmap* ABuffer, TColor ABackgroundColor, bool AEnabled,
                   TBitmap* AGlyph) {
    // A null, empty or zero-sized glyph is skipped here, so the two helpers can use AGlyph
    // unchecked.
    if (!IsBitmapUsable(AGlyph)) return;
    if (AEnabled)
        DrawEnabledEditGlyph(ACanvas, X, Y, ABuffer, ABackgroundColor, AGlyph);
    else
        DrawDisabledEditGlyph(ACanvas, X, Y, ABuffer, ABackgroundColor, AGlyph);
}

void DrawEditGlyph(TcxCanvas* ACanvas, Integer X, Integer Y, TBitmap* ABuffer, TColor ABackgroundColor, bool AEnabled,
                   TBitmap* AGlyph) {
    DrawEditGlyph(ACanvas->Canvas(), X, Y, ABuffer, ABackgroundColor, AEnabled, AGlyph);
}

// Null is tested first, so a caller may pass a pointer it has not checked.
bool IsBitmapUsable(TBitmap* ABitmap) {
    return ABitmap && !ABitmap->Empty() && ABitmap->Width() >= 1 && ABitmap->Height() >= 1;
}

bool IsImageListUsable(TCustomImageList* AImageList) {
    return AImageList && AImageList->Width() > 0 && AImageList->Height() > 0;
}

// ---- Measures and fills

Integer CalculateButtonsContentOffset(TcxCanvas* ACanvas, TcxEditButtonStyle AButtonStyle, bool ANative) {
    // Native buttons take the sum of the theme's top and bottom margins; if the theme cannot be
    // opened or has no answer, the offset is 0. The button style matters only for the other path.
    if (ANative) {
        MARGINS margins{};
        const TRect probe{0, 0, 100, 100};
        if (HTHEME theme = OpenThemedObject(totButton))
            if (GetThemeMargins(theme, ACanvas->Handle(), 1, 1, editThemeContentMargins, &probe, margins) == S_OK)
                return margins.cyTopHeight + margins.cyBottomHeight;
        return 0;
    }
    switch (AButtonStyle) {
        case btsDefault: return 0;
        case bts3D: return 4;
        default: return 2;
    }
}

void FillRectWithColor(TcxCanvas* ACanvas, const TRect& R, TColor AColor) {
    // The brush comes from a cache and is not deleted here. If none can be had, the canvas does
    // the fill itself.
    if (HBRUSH brush = GetCachedSolidBrush(AColor))
        ::FillRect(ACanvas->Handle(), &R, brush);
    else
        ACanvas->FillRect(R, AColor);
}

// Expects AInner to lie within R. The top and bottom strips take the full width, the side strips
// only the height between them, so nothing overlaps. Example: R {0, 0, 10, 10} and AInner {2, 3,
// 8, 9} give 30 + 10 + 12 + 12 = 64 pixels, which is 100 less the inner 36.
void FillRectAroundRectWithBrush(TcxCanvas* ACanvas, const TRect& R, const TRect& AInner, HBRUSH ABrush) {
    if (IsRectEmpty(&R) || R == AInner) return;
    HDC dc = ACanvas->Handle();
    // With no inner area to spare, the whole of R is filled.
    if (IsRectEmpty(&AInner)) {
        ::FillRect(dc, &R, ABrush);
        return;
    }
    const TRect strips[] = {{R.Left, R.Top, R.Right, AInner.Top},
                            {R.Left, AInner.Bottom, R.Right, R.Bottom},
                            {R.Left, AInner.Top, AInner.Left, AInner.Bottom},
                            {AInner.Right, AInner.Top, R.Right, AInner.Bottom}};
    for (const TRect& strip : strips)
        if (!IsRectEmpty(&strip)) ::FillRect(dc, &strip, ABrush);
}

// Accepts only the ten ASCII digits; digits of other scripts are refused.
bool IsAsciiDigit(Char C) { return C >= u'0' && C <= u'9'; }

// ---- Text flags

namespace {

struct TTextFlagPair {
    Cardinal library;
    UINT platform;
};

// One table serves both conversions, so a pair added here works in both directions.
constexpr TTextFlagPair editTextFlagPairs[] = {{cxtfAlignVCenter, DT_VCENTER}, {cxtfAlignRight, DT_RIGHT},
                                               {cxtfSingleLine, DT_SINGLELINE}, {cxtfWordBreak, DT_WORDBREAK},
                                               {cxtfExpandTabs, DT_EXPANDTABS}, {cxtfDontClip, DT_CALCRECT}};

}  // namespace

// Flags without an entry in the table are dropped, so converting there and back can lose some.
// Example: cxtfSingleLine with cxtfAlignVCenter (16 + 1 = 17) becomes DT_SINGLELINE with
// DT_VCENTER.
Cardinal TextFlagsToPlatformFlags(Cardinal AFlags) {
    Cardinal result = 0;
    for (const TTextFlagPair& pair : editTextFlagPairs)
        if (AFlags & pair.library) result |= pair.platform;
    return result;
}

Cardinal PlatformFlagsToTextFlags(Cardinal AFlags) {
    Cardinal result = 0;
    for (const TTextFlagPair& pair : editTextFlagPairs)
        if (AFlags & pair.platform) result |= pair.library;
    return result;
}

// ---- Colours

TColor GetHighlightBorderColor(bool AIsOffice11) { return GetOfficeBorderColor(true, AIsOffice11); }

// Asks the painter of the matching look for its button colour, so hot and pressed buttons agree
// with what that painter draws.
TColor GetEditButtonHotColor(bool APressed, bool AIsOffice11) {
    TcxCustomLookAndFeelPainter* painter = cxLookAndFeelPaintersManager->GetPainter(AIsOffice11 ? lfsOffice11 : lfsUltraFlat);
    return painter->ButtonColor(APressed ? cxbsPressed : cxbsHot);
}
