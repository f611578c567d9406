// Alpha blending between device areas, Lanczos resampling, glyph drawing in its draw modes
// through three shared work bitmaps, and the small bitmap routines around them.

#include "controls/core/cxGraphics.h"
#include "controls/core/cxGraphicsInternal.h"
#include "controls/core/cxImageList.h"

#include "platform/win/GdiBlt.h"
#include "platform/win/GdiBrush.h"
#include "platform/win/Modules.h"
#include "platform/win/SysColors.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using TAlphaBlendFunc = BOOL (*)(HDC, int, int, int, int, HDC, int, int, int, int, BLENDFUNCTION);

// Both stay null until cxBindSystemAlphaBlend runs. The function pointer is valid just as long as
// the library stays loaded.
HMODULE imageLibrary = nullptr;
TAlphaBlendFunc systemAlphaBlend = nullptr;

// The draw, image and mask work bitmaps, reused across calls.
std::unique_ptr<TcxAlphaBitmap> workBitmaps[3];
// The values are indexes into workBitmaps, so their order and number must match the array.
enum TWorkBitmap { wbDraw, wbImage, wbMask };

// The array keeps ownership. A further request for the same kind resizes and wipes the bitmap, so
// a caller must finish with the pointer before anything else asks for that kind.
TcxAlphaBitmap* WorkBitmap(TWorkBitmap AKind, Integer AWidth, Integer AHeight) {
    auto& bitmap = workBitmaps[AKind];
    if (!bitmap) {
        bitmap = std::make_unique<TcxAlphaBitmap>(AWidth, AHeight);
        bitmap->Clear();
    } else {
        bitmap->RefreshImage(AWidth, AHeight);
    }
    return bitmap.get();
}

// Reversed rectangles count as empty too.
bool IsRectEmptyArea(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

// ---- Lanczos-3

struct TContributor {
    Integer Index;
    double Weight;
};
using TContributors = std::vector<std::vector<TContributor>>;

// The limit at 0 is returned directly, since the division would give 0/0.
float Sinc(float x) {
    if (x == 0.0f) return 1.0f;
    const float px = std::numbers::pi_v<float> * x;
    return std::sin(px) / px;
}

// The kernel is a sinc multiplied by a three times wider one and cut off at a distance of 3. It
// has negative parts, which is why the sums need clamping in ChannelOf.
float Lanczos3(float x) { return std::fabs(x) < 3.0f ? Sinc(x) * Sinc(x / 3.0f) : 0.0f; }

// A source index outside 0 .. n - 1 is mirrored at the edge; a radius wider than the row
// still leaves it outside after one mirroring, so it is clamped as well.
Integer SourceIndex(Integer j, Integer n) {
    // The two edges mirror differently: with n = 5, -2 becomes 2 without repeating pixel 0, while
    // 5 becomes 4 and so repeats the last pixel. The left side goes first because its result can
    // lie beyond the right edge: with n = 2, -5 becomes 5, then -2, and is clamped to 0.
    if (j < 0) j = -j;
    if (j >= n) j = 2 * n - 1 - j;
    return std::clamp(j, 0, n - 1);
}

// The weights of each destination pixel are scaled to add up to one: sampled at discrete
// points the kernel's weights add up to a little more or less than that, and an area of one
// colour must keep that colour however far it is shrunk.
TContributors Contributors(Integer ASourceSize, Integer ADestSize) {
    // Using sizes less one lines up the first and last pixels of both rows: from 5 to 3 the scale
    // is 0.5, and destination pixel 2 is centred on source pixel 4. A size of 1 takes the plain
    // ratio, which avoids a zero divisor or a zero scale.
    const float scale = (ASourceSize == 1 || ADestSize == 1) ? float(ADestSize) / float(ASourceSize)
                                                              : float(ADestSize - 1) / float(ASourceSize - 1);
    // Shrinking widens the kernel so that the source pixels between two centres still count: at
    // scale 0.5 the width is 2 and the radius 6. Enlarging keeps the radius at 3.
    const float width = scale >= 1.0f ? 1.0f : 1.0f / scale;
    const float radius = 3.0f * width;
    TContributors result(static_cast<std::size_t>(ADestSize));
    for (Integer i = 0; i < ADestSize; ++i) {
        const float centre = float(i) / scale;
        const auto first = Integer(std::floor(centre - radius)), last = Integer(std::ceil(centre + radius));
        std::vector<TContributor>& contributors = result[std::size_t(i)];
        double total = 0;
        for (Integer j = first; j <= last; ++j) {
            const double weight = Lanczos3((centre - float(j)) / width);
            if (weight == 0) continue;
            // Mirroring can give one index more than once. The entries stay separate, and
            // ResamplePass adds up their shares.
            contributors.push_back({SourceIndex(j, ASourceSize), weight});
            total += weight;
        }
        if (total == 0) continue;
        for (TContributor& c : contributors) c.Weight /= total;
    }
    return result;
}

// Clamping comes before the cast, because the negative weights can push a sum below 0 or above 255
// next to a sharp edge.
Byte ChannelOf(double ASum) { return Byte(std::clamp(std::nearbyint(ASum), 0.0, 255.0)); }

// One pass: every line of ACount pixels at a stride, from the source into the destination.
void ResamplePass(const TRGBColors& ASource, TRGBColors& ADest, const TContributors& AContributors, Integer ALines,
                  Integer ASourceLength, Integer ADestLength, bool AHorizontal) {
    // In the horizontal pass a line is a row and the pixels lie side by side. In the vertical pass
    // it is a column, ALines is the row width, and the steps go from row to row.
    for (Integer line = 0; line < ALines; ++line) {
        auto sourceAt = [&](Integer k) -> const TRGBQuad& {
            return AHorizontal ? ASource[std::size_t(line) * std::size_t(ASourceLength) + std::size_t(k)]
                               : ASource[std::size_t(k) * std::size_t(ALines) + std::size_t(line)];
        };
        for (Integer i = 0; i < ADestLength; ++i) {
            // The four channels, alpha included, are weighted independently. Sums are kept as
            // doubles and rounded once at the end, so rounding errors do not build up over the
            // contributors.
            double b = 0, g = 0, r = 0, a = 0;
            for (const TContributor& c : AContributors[std::size_t(i)]) {
                const TRGBQuad& q = sourceAt(c.Index);
                b += c.Weight * q.rgbBlue;
                g += c.Weight * q.rgbGreen;
                r += c.Weight * q.rgbRed;
                a += c.Weight * q.rgbReserved;
            }
            TRGBQuad& d = AHorizontal ? ADest[std::size_t(line) * std::size_t(ADestLength) + std::size_t(i)]
                                      : ADest[std::size_t(i) * std::size_t(ALines) + std::size_t(line)];
            d = TRGBQuad{ChannelOf(b), ChannelOf(g), ChannelOf(r), ChannelOf(a)};
        }
    }
}

// The two directions are handled one after the other, widths first. From 100 by 80 to 50 by 40 the
// intermediate picture is 50 by 80. Both bitmaps must have a width and height above zero, which
// SmoothResizeBitmap checks.
void LanczosResize(TBitmap* ASource, TBitmap* ADestination) {
    const Integer sw = ASource->Width(), sh = ASource->Height();
    const Integer dw = ADestination->Width(), dh = ADestination->Height();
    TRGBColors source;
    if (!ReadBitmapColors(ASource, source, true)) return;
    TRGBColors middle(std::size_t(dw) * std::size_t(sh));
    ResamplePass(source, middle, Contributors(sw, dw), sh, sw, dw, true);
    TRGBColors result(std::size_t(dw) * std::size_t(dh));
    ResamplePass(middle, result, Contributors(sh, dh), dw, sh, dh, false);
    WriteBitmapColors(ADestination, result, true);
}

// Blends a 32-bit source over a destination of the same size pixel by pixel.
void BlendPixels(TcxBitmap32* ADest, TcxBitmap32* ASource, Byte AConstantAlpha) {
    TRGBColors dest, source;
    ADest->GetBitmapColors(dest);
    ASource->GetBitmapColors(source);
    // A failed read leaves its list empty and is caught here as well. The test compares pixel
    // counts and not shapes, so the callers must pass bitmaps of equal width and height.
    if (dest.size() != source.size()) return;
    for (std::size_t i = 0; i < dest.size(); ++i) cxBlendPixel(dest[i], source[i], AConstantAlpha);
    ADest->SetBitmapColors(dest);
}

}  // namespace

// ---- Unit hooks

void cxBindSystemAlphaBlend() {
    // Without the library or its function the pointer stays null, and AlphaBlendDCArea then blends
    // in its own code. One call here goes with one cxReleaseBlendObjects, which frees the handle.
    imageLibrary = LoadLibrary(u"msimg32.dll");
    systemAlphaBlend = imageLibrary ? reinterpret_cast<TAlphaBlendFunc>(GetProcAddress(imageLibrary, "AlphaBlend"))
                                    : nullptr;
}

// The function pointer is cleared before the library is freed, so no later blend can call into
// unloaded code. Drawing still works afterwards: WorkBitmap creates new bitmaps and blending falls
// back to BlendPixels.
void cxReleaseBlendObjects() {
    for (auto& bitmap : workBitmaps) bitmap.reset();
    systemAlphaBlend = nullptr;
    if (imageLibrary) FreeLibrary(imageLibrary);
    imageLibrary = nullptr;
}

// ---- Blending

bool SystemAlphaBlend(HDC ADestDC, HDC ASrcDC, const TRect& ADestRect, bool APerPixelAlpha, Byte AAlpha,
                      const TRect& ASrcRect) {
    // False, here or from the system call, tells the caller that the blend was not made.
    if (!systemAlphaBlend) return false;
    BLENDFUNCTION blend;
    blend.BlendOp = AC_SRC_OVER;
    blend.BlendFlags = 0;
    blend.SourceConstantAlpha = AAlpha;
    // With AC_SRC_ALPHA the system expects colours already multiplied by alpha, the same rule as
    // in cxBlendPixel. Without it the constant alpha alone decides.
    blend.AlphaFormat = APerPixelAlpha ? AC_SRC_ALPHA : 0;
    return systemAlphaBlend(ADestDC, ADestRect.Left, ADestRect.Top, ADestRect.Width(), ADestRect.Height(), ASrcDC,
                            ASrcRect.Left, ASrcRect.Top, ASrcRect.Width(), ASrcRect.Height(), blend) != FALSE;
}

void AlphaBlendDCArea(HDC ADestDC, HDC ASrcDC, const TRect& ADestRect, Byte AConstantAlpha, bool ASmooth,
                      const TRect& ASrcRect) {
    if (IsRectEmptyArea(ADestRect) || IsRectEmptyArea(ASrcRect)) return;
    // Equal sizes need no resampling, so smoothing is dropped for them and the shorter ways stay
    // open.
    const bool smoothing = ASmooth && !RectSizesEqual(ADestRect, ASrcRect);
    if (!IsWin64 && !IsWin9X && systemAlphaBlend && !smoothing) {
        SystemAlphaBlend(ADestDC, ASrcDC, ADestRect, true, AConstantAlpha, ASrcRect);
        return;
    }
    // Under the 64-bit system's emulation the GDI+ canvas would draw it; this process never
    // runs there, so the blend is made here.
    std::unique_ptr<TcxBitmap32> source = CopyDCAreaToBitmap(ASrcDC, ASrcRect);
    // The background is read as well, because blending happens off screen and needs the pixels
    // below.
    std::unique_ptr<TcxBitmap32> dest = CopyDCAreaToBitmap(ADestDC, ADestRect);
    TcxBitmap32 resized(ADestRect.Width(), ADestRect.Height(), true);
    if (smoothing)
        SmoothResizeBitmap(source.get(), &resized, true);
    else if (RectSizesEqual(ADestRect, ASrcRect))
        resized.CopyBitmap(source.get());
    else
        StretchBitmapInto(source.get(), &resized);
    // By now source and background have the same size, which BlendPixels requires. It takes over
    // when the system function is absent or fails.
    if (!SystemAlphaBlend(dest->Canvas()->Handle(), resized.Canvas()->Handle(), dest->ClientRect(), true,
                          AConstantAlpha, resized.ClientRect()))
        BlendPixels(dest.get(), &resized, AConstantAlpha);
    // The target receives the finished picture in a single copy.
    BitBltRect(ADestDC, ADestRect, dest->Canvas()->Handle(), TPoint{0, 0});
}

void TcxBitmap32::AlphaBlend(TBitmap* ADestBitmap, const TRect& ARect, bool ASmoothImage, Byte AConstantAlpha) {
    if (!ADestBitmap || Empty()) return;
    AlphaBlendDCArea(ADestBitmap->Canvas()->Handle(), Canvas()->Handle(), ARect, AConstantAlpha, ASmoothImage,
                     ClientRect());
    ADestBitmap->Canvas()->Refresh();
}

// ---- Resampling and copies

void SmoothResizeBitmap(TBitmap* ASource, TBitmap* ADestination, bool AForceLanczos) {
    if (!ASource || !ADestination || ASource->Width() == 0 || ASource->Height() == 0 ||
        ADestination->Width() == 0 || ADestination->Height() == 0)
        return;
    // Both canvases stay locked while their handles or pixels are in use, and are unlocked in
    // reverse order. There must be no early return between here and the unlocks.
    ASource->Canvas()->Lock();
    ADestination->Canvas()->Lock();
    if (IsWinNT && !AForceLanczos) {
        HDC dc = ADestination->Canvas()->Handle();
        // The stretch mode belongs to the device context and is restored after the copy, so later
        // drawing there is not affected.
        const int oldMode = SetStretchBltMode(dc, HALFTONE);
        StretchBlt(dc, 0, 0, ADestination->Width(), ADestination->Height(), ASource->Canvas()->Handle(), 0, 0,
                   ASource->Width(), ASource->Height(), SRCCOPY);
        SetStretchBltMode(dc, oldMode);
    } else {
        // This way resamples alpha along with the colours, whereas device drawing leaves it at
        // zero. AlphaBlendDCArea forces it, since its blend depends on the source alpha.
        LanczosResize(ASource, ADestination);
    }
    ADestination->Canvas()->Unlock();
    ASource->Canvas()->Unlock();
}

void DrawBitmapToDC(HDC ADC, TBitmap* ABitmap, const TRect& ADestRect, DWORD ARop, TPoint ASrcTopLeft) {
    if (!ABitmap || ABitmap->Empty()) return;
    // Bitmaps here have no palette and displays 32 bits, so the copy is always direct.
    BitBltRect(ADC, ADestRect, ABitmap->Canvas()->Handle(), ASrcTopLeft, ARop);
}

void DrawMaskOfBitmap(TBitmap* ABitmap, TcxAlphaBitmap* ADestBitmap) {
    if (!ABitmap || !ADestBitmap || ABitmap->Empty()) return;
    // The work is done on a copy, so ABitmap keeps its pixels.
    TcxAlphaBitmap copy(ABitmap->Width(), ABitmap->Height());
    copy.CopyBitmap(ABitmap);
    // An image without alpha is keyed by its transparent colour instead. This must come before
    // btmMakeMask, which looks that colour up in the list.
    if (!copy.IsAlphaUsed()) copy.RecoverAlphaChannel(ABitmap->TransparentColor());
    copy.TransformBitmap(btmMakeMask);
    // The result is white where the image is transparent and zero elsewhere, the form that Filter
    // and DrawShadow expect.
    ADestBitmap->CopyBitmap(&copy);
}

// Negative sizes are taken as 0, and the caller owns the result.
std::unique_ptr<TBitmap> CreateBitmapOfSize(Integer AWidth, Integer AHeight, TPixelFormat APixelFormat) {
    auto result = std::make_unique<TBitmap>();
    result->SetPixelFormat(APixelFormat);
    result->SetSize(std::max(AWidth, 0), std::max(AHeight, 0));
    return result;
}

std::unique_ptr<TBitmap> CreateBitmapOfSize(const TRect& ARect, TPixelFormat APixelFormat) {
    return CreateBitmapOfSize(ARect.Width(), ARect.Height(), APixelFormat);
}

// The caller owns the result, which is empty for a rectangle without area.
std::unique_ptr<TcxBitmap32> CopyDCAreaToBitmap(HDC ADC, const TRect& ARect) {
    auto result = std::make_unique<TcxBitmap32>(ARect.Width(), ARect.Height(), true);
    if (result->Empty()) return result;
    // Device copies drop the alpha bytes; read from the bitmap behind the device context
    // instead when it is a 32-bit one, so images keep their alpha.
    auto source = static_cast<HBITMAP>(GetCurrentObject(ADC, OBJ_BITMAP));
    BITMAP info;
    // The size that GetObject returns confirms that the structure was filled before bmBitsPixel is
    // trusted.
    if (source && GetObject(source, sizeof info, &info) == int(sizeof info) && info.bmBitsPixel == 32) {
        // ARect is in logical units while the bitmap is addressed in pixels, so its corner is
        // converted. Width and height are used unconverted, which presumes one pixel per unit.
        TPoint origin{ARect.Left, ARect.Top};
        LPtoDP(ADC, &origin, 1);
        BITMAPINFO layout;
        layout.bmiHeader.biWidth = info.bmWidth;
        // A negative height asks for rows from the top down, so row 0 is the top one, as the index
        // formula below expects.
        layout.bmiHeader.biHeight = -info.bmHeight;
        layout.bmiHeader.biBitCount = 32;
        TRGBColors pixels(std::size_t(info.bmWidth) * std::size_t(info.bmHeight));
        // GetDIBits returns the number of rows it read; after an incomplete read the plain device
        // copy below is used.
        if (GetDIBits(ADC, source, 0, UINT(info.bmHeight), pixels.data(), &layout, DIB_RGB_COLORS) == info.bmHeight) {
            TRGBColors area(std::size_t(ARect.Width()) * std::size_t(ARect.Height()));
            for (Integer y = 0; y < ARect.Height(); ++y)
                for (Integer x = 0; x < ARect.Width(); ++x) {
                    const Integer sx = origin.X + x, sy = origin.Y + y;
                    // Parts of ARect beyond the bitmap stay 0, that is transparent.
                    if (sx < 0 || sy < 0 || sx >= info.bmWidth || sy >= info.bmHeight) continue;
                    area[std::size_t(y) * std::size_t(ARect.Width()) + std::size_t(x)] =
                        pixels[std::size_t(sy) * std::size_t(info.bmWidth) + std::size_t(sx)];
                }
            WriteBitmapColors(result.get(), area, true);
            return result;
        }
    }
    BitBlt(result->Canvas()->Handle(), 0, 0, ARect.Width(), ARect.Height(), ADC, ARect.Left, ARect.Top, SRCCOPY);
    return result;
}

void StretchBitmapInto(TBitmap* ASource, TBitmap* ADestination) {
    if (!ASource || !ADestination || ASource->Empty() || ADestination->Empty()) return;
    ADestination->Canvas()->StretchDraw(TRect{0, 0, ADestination->Width(), ADestination->Height()}, ASource);
}

// Positions are ignored; the blending code asks just whether scaling is needed.
bool RectSizesEqual(const TRect& R1, const TRect& R2) {
    return R1.Width() == R2.Width() && R1.Height() == R2.Height();
}

// The destination takes over the size of the source. Drawing goes through the device handle, so
// the bitmap is marked as modified explicitly. If either bitmap is null, nothing changes.
void CopyBitmapInto(TBitmap* ASource, TBitmap* ADestination) {
    if (!ASource || !ADestination) return;
    ADestination->SetSize(ASource->Width(), ASource->Height());
    DrawBitmapToDC(ADestination->Canvas()->Handle(), ASource, TRect{0, 0, ASource->Width(), ASource->Height()});
    ADestination->SetModified(true);
}

std::unique_ptr<TBitmap> CloneBitmap(TBitmap* ABitmap) {
    auto result = std::make_unique<TBitmap>();
    result->Assign(ABitmap);
    return result;
}

// The copy is a 32-bit section with rows from the top down, whatever depth the original had. The
// caller owns the handle and releases it with DeleteObject; null comes back when ABitmap is null
// or not a bitmap.
HBITMAP CopyBitmapHandle(HBITMAP ABitmap) {
    BITMAP info;
    if (!ABitmap || GetObject(ABitmap, sizeof info, &info) != int(sizeof info)) return nullptr;
    BITMAPINFO layout;
    layout.bmiHeader.biWidth = info.bmWidth;
    layout.bmiHeader.biHeight = -info.bmHeight;
    layout.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP result = CreateDIBSection(nullptr, &layout, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!result) return nullptr;
    // This context serves just the pixel conversion and is deleted before returning. The pixel
    // memory in bits belongs to the section and must not be freed.
    HDC dc = CreateCompatibleDC(nullptr);
    TRGBColors pixels(std::size_t(info.bmWidth) * std::size_t(info.bmHeight));
    if (GetDIBits(dc, ABitmap, 0, UINT(info.bmHeight), pixels.data(), &layout, DIB_RGB_COLORS) == info.bmHeight)
        SetDIBits(dc, result, 0, UINT(info.bmHeight), pixels.data(), &layout, DIB_RGB_COLORS);
    DeleteDC(dc);
    return result;
}

// The size comes from ADestRect for both sides, so nothing is scaled.
void BitBltRect(HDC ADestDC, const TRect& ADestRect, HDC ASrcDC, const TPoint& ASrcTopLeft, DWORD ARop) {
    BitBlt(ADestDC, ADestRect.Left, ADestRect.Top, ADestRect.Width(), ADestRect.Height(), ASrcDC, ASrcTopLeft.X,
           ASrcTopLeft.Y, ARop);
}

// ---- Glyphs

bool HasGraphic(TGraphic* AGraphic) { return AGraphic && !AGraphic->Empty(); }

bool HasGlyph(TBitmap* AGlyph) { return HasGraphic(AGlyph); }

bool HasImageInList(TCustomImageList* AImages, Integer AImageIndex) {
    return AImages && AImageIndex >= 0 && AImageIndex < AImages->Count();
}

// A glyph takes precedence over the image list. A zero size means there is neither, and
// DrawGlyphOrImageFitted uses that to stop.
TSize GetGlyphOrImageSize(TBitmap* AGlyph, TCustomImageList* AImages, Integer AImageIndex) {
    if (HasGlyph(AGlyph)) return TSize{AGlyph->Width(), AGlyph->Height()};
    if (HasImageInList(AImages, AImageIndex)) return TSize{AImages->Width(), AImages->Height()};
    return TSize{};
}

void CalcFittedRect(const TRect& ASrcRect, const TSize& ASize, Integer AFitMode, TRect& ADestRect, Integer APercent,
                    bool ACenter) {
    // An image without area leaves the whole source rectangle as the result.
    ADestRect = ASrcRect;
    if (ASize.cx < 1 || ASize.cy < 1) return;
    const Integer W = ASrcRect.Width(), H = ASrcRect.Height(), w = ASize.cx, h = ASize.cy;
    const double sx = double(W) / w, sy = double(H) / h;
    Integer width, height;
    auto proportional = [&] {
        // The smaller factor decides, so the image fits both ways. A 40 by 40 image in 100 by 50
        // has factors 2.5 and 1.25 and becomes 50 by 50. The limiting side is taken from the area
        // itself, so truncation cannot shorten it.
        if (sx >= sy) {
            width = Integer(std::trunc(w * sy));
            height = H;
        } else {
            width = W;
            height = Integer(std::trunc(h * sx));
        }
    };
    switch (AFitMode) {
        case ifmStretch: width = W; height = H; break;
        case ifmProportionalStretch: proportional(); break;
        case ifmFit:
            // An image that already fits keeps its size: the 40 by 40 one stays so in 100 by 50.
            // Larger ones shrink in proportion.
            if (std::min(sx, sy) >= 1.0) {
                width = w;
                height = h;
            } else {
                proportional();
            }
            break;
        case ifmFill:
            // The larger factor decides, so the area is covered and the image may extend past it:
            // 40 by 40 in 100 by 50 becomes 100 by 100.
            if (sx > sy) {
                width = W;
                height = Integer(std::trunc(h * sx));
            } else {
                width = Integer(std::trunc(w * sy));
                height = H;
            }
            break;
        default:
            // Other modes scale by APercent without regard to the area: 40 at 150 percent becomes
            // 60.
            width = Integer(std::lround(double(w) * APercent / 100.0));
            height = Integer(std::lround(double(h) * APercent / 100.0));
            break;
    }
    ADestRect = ACenter ? CenterRectOfSize(ASrcRect, width, height) : Bounds(ASrcRect.Left, ASrcRect.Top, width, height);
}

void DrawGlyphOrImage(HDC ADC, TRect AImageRect, const TRect& ADrawRect, TBitmap* AGlyph, TCustomImageList* AImages,
                      Integer AImageIndex, Integer ADrawMode, bool ASmoothImage, HBRUSH ABrush,
                      TColor ATransparentColor, bool AUseGlyphTransparentColor) {
    const bool hasGlyph = HasGlyph(AGlyph);
    if ((!hasGlyph && !HasImageInList(AImages, AImageIndex)) || IsRectEmptyArea(ADrawRect)) return;

    // The picture is composed here over its background. With a brush the background is painted
    // anew, without one it is copied from the target.
    TcxAlphaBitmap* draw = WorkBitmap(wbDraw, ADrawRect.Width(), ADrawRect.Height());
    if (ABrush) {
        TRect r = draw->ClientRect();
        FillRect(draw->Canvas()->Handle(), &r, ABrush);
    } else {
        BitBlt(draw->Canvas()->Handle(), 0, 0, ADrawRect.Width(), ADrawRect.Height(), ADC, ADrawRect.Left,
               ADrawRect.Top, SRCCOPY);
    }
    // The work bitmap starts at the corner of ADrawRect, so the image rectangle moves along: 12
    // becomes 2 when ADrawRect starts at 10. It is passed by value, and the caller's rectangle
    // stays as it was.
    OffsetRect(&AImageRect, -ADrawRect.Left, -ADrawRect.Top);

    const TSize size = GetGlyphOrImageSize(AGlyph, AImages, AImageIndex);
    TcxAlphaBitmap* image = WorkBitmap(wbImage, size.cx, size.cy);
    bool sourceHas32Bits;
    if (hasGlyph) {
        image->CopyBitmap(AGlyph);
        sourceHas32Bits = GetBitmapBitsPerPixel(AGlyph) == 32;
    } else {
        TcxImageList::GetImageInfo(AImages, AImageIndex, image, nullptr);
        sourceHas32Bits = TcxImageList::GetPixelFormat(AImages->Handle()) == 32;
    }
    // Alpha counts just when the source has 32 bits and uses it. Otherwise the image is made
    // opaque first, since zero alpha would break the blend, and the mask then decides what is
    // transparent.
    const bool alphaImage = sourceHas32Bits && image->IsAlphaUsed();
    if (!alphaImage) image->TransformBitmap(btmSetOpaque);

    TcxAlphaBitmap* mask = WorkBitmap(wbMask, size.cx, size.cy);
    mask->CopyBitmap(image);
    if (!alphaImage) {
        if (!hasGlyph) {
            // The list's own mask decides what is transparent.
            TcxAlphaBitmap listMask;
            TcxImageList::GetImageInfo(AImages->Handle(), AImageIndex, nullptr, &listMask);
            // Filter works on whole pixels, so the mask needs its alpha corrected first: with mask
            // alpha 0, ~0 & 255 would leave the alpha of a masked pixel standing.
            listMask.TransformBitmap(btmCorrectBlend);
            mask->Filter(&listMask);
        }
        // Key colours must be in the list before btmMakeMask searches it. clNone means that no
        // extra colour was given.
        if (ATransparentColor != clNone) mask->TransparentPixels()->Add(ATransparentColor);
        if (AUseGlyphTransparentColor && hasGlyph) mask->TransparentPixels()->Add(AGlyph->TransparentColor());
    }
    // The mask becomes white over transparent pixels and zero elsewhere; filtering with it then
    // sets those pixels of the image to 0, so they add nothing to the blend.
    mask->TransformBitmap(btmMakeMask);
    image->Filter(mask);

    Byte opacity = 255;
    switch (ADrawMode) {
        case idmDisabled:
            // Images with alpha turn gray and are drawn at 151/255, about 59 percent. The others
            // are dirtied first and then get a highlight shadow of one pixel, so the shadow keeps
            // its pure colour.
            if (alphaImage) {
                image->TransformBitmap(btmDisable);
                opacity = 151;
            } else {
                image->TransformBitmap(btmDirty);
                image->DrawShadow(mask, 1, clBtnHighlight, false);
            }
            break;
        case idmFaded:
            image->TransformBitmap(btmFade);
            opacity = 64;
            break;
        case idmGrayScale: image->TransformBitmap(btmGrayScale); break;
        case idmDingy: image->TransformBitmap(btmDingy); break;
        case idmShadowed:
            image->DrawShadow(mask, 2, clBtnShadow, true);
            // The bitmap has grown by 2 pixels, so the rectangle grows too and an unscaled image
            // stays unscaled. The shift by one spreads the growth: 0 to 16 becomes -1 to 17.
            AImageRect.Right += 2;
            AImageRect.Bottom += 2;
            OffsetRect(&AImageRect, -1, -1);
            break;
        default: break;
    }
    // The image is blended onto the prepared background, not onto ADC, which receives the finished
    // result in the next step.
    image->AlphaBlend(draw, AImageRect, ASmoothImage, opacity);
    DrawBitmapToDC(ADC, draw, ADrawRect);
}

void DrawGlyphOrImageFitted(TcxCanvas* ACanvas, const TRect& ARect, TBitmap* AGlyph, TCustomImageList* AImages,
                            Integer AImageIndex, Integer AFitMode, Integer ADrawMode) {
    const TSize size = GetGlyphOrImageSize(AGlyph, AImages, AImageIndex);
    if (size.cx == 0 && size.cy == 0) return;
    TRect imageRect;
    CalcFittedRect(ARect, size, AFitMode, imageRect, 100, true);
    // The fitted rectangle serves as both image and drawing area. No brush is passed, so the
    // background stays visible, and the glyph's own transparent colour is applied when it has no
    // alpha.
    DrawGlyphOrImage(ACanvas->Handle(), imageRect, imageRect, AGlyph, AImages, AImageIndex, ADrawMode, false, nullptr,
                     clNone, true);
}
