// Library bitmaps: update counting, the 32-bit bitmap's channel operations and the alpha
// bitmap's pixel transformations.

#include "controls/core/cxGraphics.h"

#include "platform/win/GdiBlt.h"
#include "platform/win/GdiBrush.h"
#include "platform/win/SysColors.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Rounds to nearest with ties to even and clamps into a byte.
Byte ClampRound(float AValue) {
    const float r = std::nearbyint(AValue);
    // Both ends are tested before the cast, because converting a float outside the byte range is
    // undefined: 255.6 rounds to 256 and is then stored as 255.
    return r <= 0.0f ? Byte(0) : r >= 255.0f ? Byte(255) : Byte(r);
}

Byte ClampByte(Integer AValue) { return Byte(std::clamp<Integer>(AValue, 0, 255)); }

// Blue sits in the lowest byte and alpha in the highest, the inverse of ValueOf: 0xC0102030 gives
// blue 0x30, green 0x20, red 0x10 and rgbReserved 0xC0.
TRGBQuad QuadOf(Cardinal AValue) {
    return TRGBQuad{Byte(AValue), Byte(AValue >> 8), Byte(AValue >> 16), Byte(AValue >> 24)};
}

Cardinal ValueOf(const TRGBQuad& AQuad) {
    return Cardinal(AQuad.rgbBlue) | (Cardinal(AQuad.rgbGreen) << 8) | (Cardinal(AQuad.rgbRed) << 16) |
           (Cardinal(AQuad.rgbReserved) << 24);
}

// Alpha is left out, so a key colour stored with alpha 0 still matches an opaque pixel of that
// colour.
bool SameColor(const TRGBQuad& A, const TRGBQuad& B) {
    return A.rgbBlue == B.rgbBlue && A.rgbGreen == B.rgbGreen && A.rgbRed == B.rgbRed;
}

void SetGray(TRGBQuad& AColor, Byte AGray) { AColor.rgbRed = AColor.rgbGreen = AColor.rgbBlue = AGray; }

}  // namespace

// Source-over blending that scales the source colours by the constant alpha alone, so they must
// already be multiplied by their own alpha. With a constant of 255, source red 100 at alpha 128
// over red 200 gives 100 + 0.498 * 200, about 199.6, stored as 200. A source pixel with alpha 0
// but non-zero colours still adds them to the destination.
void cxBlendPixel(TRGBQuad& ADest, const TRGBQuad& ASource, Byte AConstantAlpha) {
    const float c = float(AConstantAlpha) / 255.0f;
    const float d = c * float(ASource.rgbReserved);
    const float e = 1.0f - d / 255.0f;
    ADest.rgbRed = ClampRound(c * float(ASource.rgbRed) + e * float(ADest.rgbRed));
    ADest.rgbGreen = ClampRound(c * float(ASource.rgbGreen) + e * float(ADest.rgbGreen));
    ADest.rgbBlue = ClampRound(c * float(ASource.rgbBlue) + e * float(ADest.rgbBlue));
    ADest.rgbReserved = ClampRound(d + e * float(ADest.rgbReserved));
}

// ---- TcxBitmap

TcxBitmap::TcxBitmap() { InitializeBitmap(0, 0, pf24bit); }

TcxBitmap::TcxBitmap(Integer AWidth, Integer AHeight) { InitializeBitmap(AWidth, AHeight, pf24bit); }

TcxBitmap::TcxBitmap(const TRect& ARect) { InitializeBitmap(ARect.Width(), ARect.Height(), pf24bit); }

TcxBitmap::TcxBitmap(Integer AWidth, Integer AHeight, TPixelFormat APixelFormat) {
    InitializeBitmap(AWidth, AHeight, APixelFormat);
}

TcxBitmap::TcxBitmap(const TRect& ARect, TPixelFormat APixelFormat) {
    InitializeBitmap(ARect.Width(), ARect.Height(), APixelFormat);
}

TcxBitmap::~TcxBitmap() = default;

// Format and size change under one lock, so one Changed follows when both are in place. The force
// matters when neither setter reports a change, as may happen for a 0 by 0 bitmap.
void TcxBitmap::InitializeBitmap(Integer AWidth, Integer AHeight, TPixelFormat APixelFormat) {
    BeginUpdate();
    SetPixelFormat(APixelFormat);
    SetSize(AWidth, AHeight);
    EndUpdate(true);
}

// Needs a matching BeginUpdate, since the count is not checked against zero. The outermost call
// sets the count to 0 before Changed, which would otherwise take the bitmap for locked and just
// set FModified again. An inner call merely lowers the count, even when forced, and leaves the
// notification to the outer one.
void TcxBitmap::EndUpdate(bool AForceUpdate) {
    if (FLockCount == 1 && (AForceUpdate || FModified)) {
        FLockCount = 0;
        Changed(this);
        return;
    }
    --FLockCount;
}

// While the bitmap is locked a change is just remembered in FModified for EndUpdate. The flag is
// cleared last, so it keeps its value when the inherited handler or ValidateBitmap throws.
void TcxBitmap::Changed(TObject* Sender) {
    if (FLockCount > 0) {
        FModified = true;
        return;
    }
    inherited::Changed(Sender);
    ValidateBitmap();
    FModified = false;
}

// Negative sizes count as 0. An unchanged size returns before the lock: no notification is sent
// and the pixels stay, so a caller that wants an empty surface must clear it, as RefreshImage
// does.
void TcxBitmap::SetSize(Integer AWidth, Integer AHeight) {
    AWidth = std::max(AWidth, 0);
    AHeight = std::max(AHeight, 0);
    if (AWidth == Width() && AHeight == Height()) return;
    BeginUpdate();
    // The count comes down even when the host refuses the size.
    struct TUnlock {
        TcxBitmap* Bitmap;
        ~TUnlock() {
            if (std::uncaught_exceptions() > 0)
                Bitmap->CancelUpdate();
        }
    } unlock{this};
    inherited::SetSize(AWidth, AHeight);
    EndUpdate(false);
}

// The wrapper is made on first use and stays owned by the bitmap, so callers must not delete it or
// keep it longer than the bitmap.
TcxCanvas* TcxBitmap::cxCanvas() {
    if (!FcxCanvas) FcxCanvas = std::make_unique<TcxCanvas>(Canvas());
    return FcxCanvas.get();
}

void TcxBitmap::CopyBitmap(TBitmap* ASrcBitmap, DWORD ACopyMode) {
    CopyBitmap(ASrcBitmap, ClientRect(), TPoint{0, 0}, ACopyMode);
}

// Copies without scaling: the source area takes its size from ADestRect. Whole-pixel copying is
// tried first, and the canvas does the work when that declines. The canvas is shared with other
// drawing code, so its copy mode is put back afterwards.
void TcxBitmap::CopyBitmap(TBitmap* ASrcBitmap, const TRect& ADestRect, const TPoint& ASrcTopLeft, DWORD ACopyMode) {
    if (!ASrcBitmap || ASrcBitmap->Empty() || Empty()) return;
    if (CopyPixelsWithAlpha(ASrcBitmap, ADestRect, ASrcTopLeft, ACopyMode)) {
        Changed(this);
        return;
    }
    const TCopyMode oldMode = Canvas()->CopyMode();
    Canvas()->SetCopyMode(TCopyMode(ACopyMode));
    Canvas()->CopyRect(ADestRect, ASrcBitmap->Canvas(),
                       Bounds(ASrcTopLeft.X, ASrcTopLeft.Y, ADestRect.Width(), ADestRect.Height()));
    Canvas()->SetCopyMode(oldMode);
}

// Device drawing leaves alpha bytes at zero; between two 32-bit bitmaps an operation of source
// and destination alone works on whole pixels instead, so images keep their alpha.
bool TcxBitmap::CopyPixelsWithAlpha(TBitmap* ASrcBitmap, const TRect& ADestRect, const TPoint& ASrcTopLeft,
                                    DWORD ACopyMode) {
    // Bits 16 to 23 of a raster operation are its truth table, the upper half for pattern bits of
    // 1 and the lower half for 0. Equal halves mean the pattern has no influence: SRCCOPY has 0xCC
    // and passes, PATINVERT has 0x5A and goes to the device.
    const unsigned code = (ACopyMode >> 16) & 0xFF;
    if ((code >> 4) != (code & 0xF)) return false;  // the pattern takes part
    if (PixelFormat() != pf32bit || ASrcBitmap->PixelFormat() != pf32bit) return false;
    // Source and target are separate copies of the pixels, so a bitmap can be its own source, as
    // in Invert, without reading pixels already changed.
    TRGBColors source, target;
    if (!ReadBitmapColors(ASrcBitmap, source, true) || !ReadBitmapColors(this, target, true)) return false;
    const Integer sw = ASrcBitmap->Width(), sh = ASrcBitmap->Height(), w = Width(), h = Height();
    // The loops run over the part of ADestRect inside this bitmap. Where the matching source pixel
    // does not exist, the destination pixel is kept.
    for (Integer y = std::max<Integer>(ADestRect.Top, 0); y < std::min<Integer>(ADestRect.Bottom, h); ++y) {
        const Integer sy = ASrcTopLeft.Y + (y - ADestRect.Top);
        if (sy < 0 || sy >= sh) continue;
        for (Integer x = std::max<Integer>(ADestRect.Left, 0); x < std::min<Integer>(ADestRect.Right, w); ++x) {
            const Integer sx = ASrcTopLeft.X + (x - ADestRect.Left);
            if (sx < 0 || sx >= sw) continue;
            const Cardinal s = ValueOf(source[std::size_t(sy) * std::size_t(sw) + std::size_t(sx)]);
            TRGBQuad& d = target[std::size_t(y) * std::size_t(w) + std::size_t(x)];
            const Cardinal dv = ValueOf(d);
            // For SRCCOPY the low four bits are 0xC, so the last two terms apply and together give
            // s. For the operation in Filter they are 0x2, which gives ~s & dv.
            Cardinal result = 0;
            // Bit (source << 1 | destination) of the low four code bits gives the result bit.
            if (code & 1) result |= ~s & ~dv;
            if (code & 2) result |= ~s & dv;
            if (code & 4) result |= s & ~dv;
            if (code & 8) result |= s & dv;
            d = QuadOf(result);
        }
    }
    return WriteBitmapColors(this, target, true);
}

void TcxBitmap::Rotate(TcxRotationAngle ARotationAngle, bool AFlipVertically) {
    TcxCanvas::RotateBitmap(this, ARotationAngle, AFlipVertically);
}

// ---- TcxBitmap32

TcxBitmap32::TcxBitmap32() : TcxBitmap(TNoInitialization{}) { InitializeBitmap(0, 0, pf32bit); }

// The tag bypasses the base constructors that start out with pf24bit; the setup is made here,
// directly with pf32bit.
TcxBitmap32::TcxBitmap32(Integer AWidth, Integer AHeight, bool AClear) : TcxBitmap(TNoInitialization{}) {
    InitializeBitmap(AWidth, AHeight, pf32bit);
    if (AClear) Clear();
}

TcxBitmap32::TcxBitmap32(const TRect& ARect, bool AClear) : TcxBitmap32(ARect.Width(), ARect.Height(), AClear) {}

// Changed calls this after an unlocked change, so code that passes through another pixel format
// must hold the lock until pf32bit is back.
void TcxBitmap32::ValidateBitmap() {
    if (PixelFormat() != pf32bit) throw EdxException(u"Wrong PixelFormat");
}

// Black is zero in the colour channels and device drawing leaves alpha at zero, so the pixels end
// up as 0, fully transparent. The stock brush must not be deleted.
void TcxBitmap32::Clear() {
    if (Empty()) return;
    TRect r = ClientRect();
    ::FillRect(Canvas()->Handle(), &r, HBRUSH(GetStockObject(BLACK_BRUSH)));
    Changed(this);
}

// A failed read gives an empty list, which makes the pixel loops of the callers do nothing.
void TcxBitmap32::GetBitmapColors(TRGBColors& AColors) {
    if (!ReadBitmapColors(this, AColors, false)) AColors.clear();
}

void TcxBitmap32::SetBitmapColors(const TRGBColors& AColors) {
    if (WriteBitmapColors(this, AColors, false)) Changed(this);
}

// APercent is the brightness that remains: 100 changes nothing, 0 gives black, and 50 turns 201
// into 100 because the division truncates. Alpha is not touched.
void TcxBitmap32::Darken(Byte APercent) {
    TRGBColors colors;
    GetBitmapColors(colors);
    auto darken = [APercent](Byte& c) { c = ClampByte(Integer(APercent) * c / 100); };
    for (TRGBQuad& q : colors) {
        darken(q.rgbRed);
        darken(q.rgbGreen);
        darken(q.rgbBlue);
    }
    SetBitmapColors(colors);
}

// APercent is the share of the distance to white that remains: 100 changes nothing, 0 gives white,
// and 50 turns 155 into 255 - 0.5 * 100 = 205. Values over 100 darken, and the clamp stops them at
// 0.
void TcxBitmap32::Lighten(Byte APercent) {
    TRGBColors colors;
    GetBitmapColors(colors);
    auto lighten = [APercent](Byte& c) { c = ClampByte(Integer(255.0 - APercent / 100.0 * (255 - c))); };
    for (TRGBQuad& q : colors) {
        lighten(q.rgbRed);
        lighten(q.rgbGreen);
        lighten(q.rgbBlue);
    }
    SetBitmapColors(colors);
}

// The operation is ~mask & pixel. White mask pixels clear this bitmap to 0 and zero ones keep it,
// which fits the masks that btmMakeMask produces.
void TcxBitmap32::Filter(TBitmap* AMaskBitmap) {
    CopyBitmap(AMaskBitmap, 0x00220326);
}

// Between 32-bit pixels alpha is inverted along with the colours: 0xFF102030 becomes 0x00EFDFCF.
void TcxBitmap32::Invert() {
    CopyBitmap(this, NOTSRCCOPY);
}

// The stream may bring another pixel format, and the lock holds back ValidateBitmap until pf32bit
// is set again. The failure path takes the same steps before rethrowing, so the count comes down
// there too.
void TcxBitmap32::LoadFromStream(TStream* Stream) {
    BeginUpdate();
    try {
        TcxBitmap::LoadFromStream(Stream);
    } catch (...) {
        SetPixelFormat(pf32bit);
        EndUpdate(true);
        throw;
    }
    SetPixelFormat(pf32bit);
    EndUpdate(true);
}

void TcxBitmap32::SetAlphaChannel(Byte Alpha) {
    TRGBColors colors;
    GetBitmapColors(colors);
    for (TRGBQuad& q : colors) q.rgbReserved = Alpha;
    SetBitmapColors(colors);
}

// Pixels of the key colour become 0 whatever their alpha, and remaining pixels with alpha 0 become
// opaque. Partial alpha is kept.
void TcxBitmap32::RecoverTransparency(TColor ATransparentColor) {
    const TRGBQuad transparent = QuadOf(ColorToQuadWithAlpha(ATransparentColor, 0));
    TRGBColors colors;
    GetBitmapColors(colors);
    for (TRGBQuad& q : colors) {
        if (SameColor(q, transparent))
            q = TRGBQuad{};
        else if (q.rgbReserved == 0)
            q.rgbReserved = 255;
    }
    SetBitmapColors(colors);
}

// ---- TcxColorList

Integer TcxColorList::Add(TColor AColor) {
    // The colour value itself is stored in the pointer slot, so there is nothing to free and the
    // item must not be dereferenced. Colors reverses the cast.
    const auto value = std::uintptr_t(ColorToQuadWithAlpha(AColor, 0));
    return TList::Add(reinterpret_cast<Pointer>(value));
}

TRGBQuad TcxColorList::Colors(Integer AIndex) const {
    return QuadOf(Cardinal(reinterpret_cast<std::uintptr_t>(Items(AIndex))));
}

// ---- TcxAlphaBitmap

TcxAlphaBitmap::TcxAlphaBitmap() : TcxBitmap32(TNoInitialization{}) { InitializeBitmap(0, 0, pf32bit); }

TcxAlphaBitmap::TcxAlphaBitmap(Integer AWidth, Integer AHeight) : TcxBitmap32(TNoInitialization{}) {
    InitializeBitmap(AWidth, AHeight, pf32bit);
}

TcxAlphaBitmap::TcxAlphaBitmap(Integer AWidth, Integer AHeight, Cardinal ATransparentBkColor)
    : TcxBitmap32(TNoInitialization{}) {
    InitializeBitmap(AWidth, AHeight, pf32bit);
    FTransparentBkColor = QuadOf(ATransparentBkColor);
}

TcxAlphaBitmap::~TcxAlphaBitmap() = default;

// The list must exist before pixels are examined, since IsTransparentPixel and RefreshImage use it
// without a null check.
void TcxAlphaBitmap::InitializeBitmap(Integer AWidth, Integer AHeight, TPixelFormat APixelFormat) {
    FTransparentPixels = std::make_unique<TcxColorList>();
    TcxBitmap32::InitializeBitmap(AWidth, AHeight, APixelFormat);
}

Cardinal TcxAlphaBitmap::TransparentBkColor() const { return ValueOf(FTransparentBkColor); }

void TcxAlphaBitmap::SetTransparentBkColor(Cardinal Value) { FTransparentBkColor = QuadOf(Value); }

// A device fill cannot write alpha, so a background with non-zero alpha is set pixel by pixel.
// With alpha 0 the pixels become 0, and the background's colour channels are not used.
void TcxAlphaBitmap::Clear() {
    if (FTransparentBkColor.rgbReserved != 0)
        TransformBitmap(btmClear);
    else
        TcxBitmap32::Clear();
}

// The background is compared by the quad's own equality, the listed colours by SameColor without
// alpha. The list is searched for each pixel, so it should stay short.
bool TcxAlphaBitmap::IsTransparentPixel(const TRGBQuad& AColor) const {
    if (AColor == FTransparentBkColor) return true;
    for (Integer i = 0; i < FTransparentPixels->Count(); ++i)
        if (SameColor(AColor, FTransparentPixels->Colors(i))) return true;
    return false;
}

// Changes one pixel in place. btmHatch also reads FHatchData and FCurrentColorIndex, which
// DrawHatch and TransformBitmap set beforehand.
void TcxAlphaBitmap::TransformPixel(TRGBQuad& AColor, TcxBitmapTransformationMode AMode) {
    const auto skips = [&] { return IsTransparentPixel(AColor); };
    switch (AMode) {
        case btmDingy:
            if (skips()) return;
            // Opaque pixels move 30 percent towards white: 55 becomes 55 + 60 = 115. Others have
            // their four channels scaled by 200/255, which keeps colour and alpha in proportion.
            if (AColor.rgbReserved == 255) {
                for (Byte* c : {&AColor.rgbRed, &AColor.rgbGreen, &AColor.rgbBlue})
                    *c = ClampByte(*c + MulDiv(255 - *c, 3, 10));
            } else {
                for (Byte* c : {&AColor.rgbRed, &AColor.rgbGreen, &AColor.rgbBlue, &AColor.rgbReserved})
                    *c = ClampByte(MulDiv(*c, 200, 255));
            }
            break;
        case btmDirty: {
            if (skips()) return;
            SetGray(AColor, ClampRound(0.299f * AColor.rgbRed + 0.587f * AColor.rgbGreen + 0.114f * AColor.rgbBlue));
            // The blend leaves about 30 percent of the gray: 238/255 * 192 is 179.2, and 1 -
            // 179.2/255 is 0.297. An opaque pixel stays opaque, as 179.2 + 0.297 * 255 comes to
            // 255.
            cxBlendPixel(AColor, QuadOf(ColorToQuadWithAlpha(clBtnShadow, 0xC0)), 238);
            break;
        }
        case btmGrayScale:
            if (skips()) return;
            SetGray(AColor, Byte((AColor.rgbRed + AColor.rgbGreen + AColor.rgbBlue) / 3));
            break;
        case btmSetOpaque: AColor.rgbReserved = 255; break;
        case btmMakeMask: AColor = skips() ? QuadOf(0xFFFFFFFF) : TRGBQuad{}; break;
        case btmFade:
            if (skips()) return;
            SetGray(AColor, ClampRound(0.299f * AColor.rgbRed + 0.587f * AColor.rgbGreen + 0.114f * AColor.rgbBlue));
            break;
        case btmDisable:
            if (skips()) return;
            SetGray(AColor,
                    ClampRound(0.0729f * AColor.rgbRed + 0.7146f * AColor.rgbGreen + 0.2125f * AColor.rgbBlue));
            break;
        case btmCorrectBlend:
            // Zero alpha here means that device drawing dropped it. Partial alpha is left alone,
            // and testing alpha first saves the colour search for other pixels.
            if (AColor.rgbReserved == 0 && !skips()) AColor.rgbReserved = 255;
            break;
        case btmHatch: {
            // A step of 0 would divide by zero; it hatches as single pixels.
            const Integer s = std::max<Integer>(FHatchData.Step, 1);
            // Forms a checkerboard of s by s squares. With a step of 4, pixel (5, 2) gives 1 + 0,
            // odd, and takes Color2; pixel (5, 6) gives 1 + 1 and takes Color1.
            if ((FCurrentColorIndex.X / s + FCurrentColorIndex.Y / s) % 2 != 0)
                cxBlendPixel(AColor, FHatchData.Color2, FHatchData.Alpha2);
            else
                cxBlendPixel(AColor, FHatchData.Color1, FHatchData.Alpha1);
            break;
        }
        case btmClear: AColor = FTransparentBkColor; break;
        case btmResetAlpha: AColor.rgbReserved = 0; break;
    }
}

// The pixels are read once, changed in memory and written back once, so one pass sends at most one
// change notification. Rows follow each other from the top, hence the index y * w + x.
void TcxAlphaBitmap::TransformBitmap(TcxBitmapTransformationMode AMode) {
    TRGBColors colors;
    GetBitmapColors(colors);
    if (colors.empty()) return;
    const Integer w = Width(), h = Height();
    for (Integer x = 0; x < w; ++x)
        for (Integer y = 0; y < h; ++y) {
            FCurrentColorIndex = TPoint{x, y};
            TransformPixel(colors[std::size_t(y) * std::size_t(w) + std::size_t(x)], AMode);
        }
    SetBitmapColors(colors);
}

void TcxAlphaBitmap::DrawHatch(const TcxHatchData& AHatchData) {
    FHatchData = AHatchData;
    TransformBitmap(btmHatch);
}

void TcxAlphaBitmap::DrawHatch(TColor AColor1, TColor AColor2, Byte AStep, Byte AAlpha1, Byte AAlpha2) {
    TcxHatchData data;
    // The colours are made opaque, so the strength of each square comes from its constant alpha:
    // 255 replaces the pixel and 0 leaves it as it was.
    data.Color1 = QuadOf(ColorToQuadWithAlpha(AColor1, 255));
    data.Alpha1 = AAlpha1;
    data.Color2 = QuadOf(ColorToQuadWithAlpha(AColor2, 255));
    data.Alpha2 = AAlpha2;
    data.Step = AStep;
    DrawHatch(data);
}

// The mask must be white outside the image and zero inside, and this bitmap must be 0 where the
// image is transparent, because the shadow is merged by OR.
void TcxAlphaBitmap::DrawShadow(TcxAlphaBitmap* AMaskBitmap, Integer AShadowSize, TColor AShadowColor,
                                bool AInflateSize) {
    if (!AMaskBitmap) return;
    const Integer w = Width(), h = Height(), s = std::max(AShadowSize, 0);

    // The margin of s starts out white, which counts as outside the image in the mask's
    // convention.
    TcxAlphaBitmap shadow(w + 2 * s, h + 2 * s, 0xFFFFFFFF);
    shadow.Clear();
    shadow.CopyBitmap(AMaskBitmap, Bounds(s, s, w, h), TPoint{0, 0});
    shadow.Canvas()->Brush()->SetColor(AShadowColor);
    // The operation is pattern & ~source & destination, with the mask as both source and
    // destination. It leaves the brush colour where the mask moved by (s, s) is inside the image
    // but the unmoved mask is not, and 0 elsewhere.
    shadow.CopyBitmap(&shadow, Bounds(s, s, w + s, h + s), TPoint{0, 0}, 0x00200F09);
    shadow.SetTransparentBkColor(0x00000000);
    shadow.TransformBitmap(btmCorrectBlend);

    TcxAlphaBitmap combined(w + s, h + s);
    combined.Clear();
    combined.CopyBitmap(this, Bounds(0, 0, w, h), TPoint{0, 0});
    // Reading from (s, s) drops the left and top margin. With s = 1, image pixel (2, 3) casts its
    // shadow on (3, 4).
    combined.CopyBitmap(&shadow, combined.ClientRect(), TPoint{s, s}, SRCPAINT);

    // Without the new size, the final copy cuts off shadow pixels beyond the old right and bottom
    // edges.
    if (AInflateSize) SetSize(w + s, h + s);
    CopyBitmap(&combined);
}

// The caller's mask is changed in place by an XOR with its canvas brush, so it cannot be used
// again as it was.
void TcxAlphaBitmap::Shade(TcxAlphaBitmap* AMaskBitmap) {
    if (!AMaskBitmap || AMaskBitmap->Empty()) return;
    AMaskBitmap->CopyBitmap(AMaskBitmap, PATINVERT);
    CopyBitmap(AMaskBitmap, Bounds(1, 1, Width(), Height()), TPoint{0, 0});
    Canvas()->Brush()->SetColor(clBtnShadow);
    // The operation takes the brush where the source bits are 1 and the destination where they are
    // 0, so the shadow colour lands just on the set part of the mask.
    CopyBitmap(AMaskBitmap, ClientRect(), TPoint{0, 0}, 0x00E20746);
    TransformBitmap(btmCorrectBlend);
}

// The list is filled before the transformation, which consults it: pixels of the key colour keep
// alpha 0 and the others with alpha 0 become opaque.
void TcxAlphaBitmap::RecoverAlphaChannel(TColor ATransparentColor) {
    FTransparentPixels->Clear();
    FTransparentPixels->Add(ATransparentColor);
    FTransparentBkColor = QuadOf(ColorToQuadWithAlpha(ATransparentColor, 0));
    TransformBitmap(btmCorrectBlend);
}

// Prepares a bitmap for reuse: key colours from the previous use would make wrong pixels
// transparent. Clear is needed even at the same size, as SetSize then does nothing.
void TcxAlphaBitmap::RefreshImage(Integer AWidth, Integer AHeight) {
    SetSize(AWidth, AHeight);
    FTransparentPixels->Clear();
    Clear();
}
