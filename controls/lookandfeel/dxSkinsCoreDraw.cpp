// Drawing skin elements: cells cut from the texture per state and image, nine parts per cell
// so the corners keep their size, alternate plain drawing for devices with few colours, and
// an element cache that renders once per size.
#include "controls/lookandfeel/dxSkinsCore.h"

#include "platform/win/Gdi.h"

#include <algorithm>

namespace {

// A zero or negative width or height both count as empty, so rectangles turned inside out by large
// margins are caught as well.
bool SkinRectEmpty(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

// clNone and clDefault are markers, not paintable colours; the fill methods test for them here, so
// callers can pass an unset colour and get no drawing.
bool SkinIsRealColor(TColor AColor) { return AColor != clNone && AColor != clDefault; }

LinearGradientMode SkinGpGradientMode(TdxSkinGradientMode AMode) {
    switch (AMode) {
        case gmVertical: return LinearGradientModeVertical;
        case gmForwardDiagonal: return LinearGradientModeForwardDiagonal;
        case gmBackwardDiagonal: return LinearGradientModeBackwardDiagonal;
        default: return LinearGradientModeHorizontal;
    }
}

// There is no clamping here: offsets larger than R give an inverted rectangle, which SkinRectEmpty
// reports as empty.
TRect SkinContentRect(const TRect& R, const TRect& AOffsets) {
    return {R.Left + AOffsets.Left, R.Top + AOffsets.Top, R.Right - AOffsets.Right, R.Bottom - AOffsets.Bottom};
}

// Shrinks one pair of margins in proportion when together they exceed the size.
void SkinShrinkPair(Integer& AFirst, Integer& ASecond, Integer ASize) {
    AFirst = std::max(AFirst, 0);
    ASecond = std::max(ASecond, 0);
    Integer sum = AFirst + ASecond;
    // With a size of zero or more, a positive excess implies a positive sum, so the divisions
    // below never have a zero divisor.
    Integer excess = sum - ASize;
    if (excess <= 0) return;
    Integer first = AFirst, second = ASecond;
    // Margins 10 and 30 in a size of 20 have sum 40 and excess 20, so they lose 5 and 15 and
    // become 5 and 15. MulDiv rounds to nearest; when both shares end in one half, both round up
    // and the pair ends one pixel short of the size, never over it: 5 and 5 in 7 become 3 and 3.
    AFirst -= MulDiv(first, excess, sum);
    ASecond -= MulDiv(second, excess, sum);
}

}  // namespace

TRect dxSkinShrinkMarginsToFit(const TRect& AMargins, const TRect& ADest) {
    TRect result = AMargins;
    SkinShrinkPair(result.Left, result.Right, ADest.Width());
    SkinShrinkPair(result.Top, result.Bottom, ADest.Height());
    return result;
}

// Parts run row by row: 0, 2, 6 and 8 are the corners, 1, 3, 5 and 7 the edges, and 4 the centre.
// DrawImage and FPartsVisibility rely on this numbering.
std::array<TRect, 9> dxSkinSplitRectByMargins(const TRect& R, const TRect& M) {
    // Each cut is held inside R. For R from 0 to 30 with margins 8 and 10 the cuts are at 8 and
    // 20. Margins that overlap put x2 before x1, which leaves the middle column inverted and
    // therefore empty.
    Integer x1 = std::min(R.Left + M.Left, R.Right), x2 = std::max(R.Right - M.Right, R.Left);
    Integer y1 = std::min(R.Top + M.Top, R.Bottom), y2 = std::max(R.Bottom - M.Bottom, R.Top);
    return {TRect{R.Left, R.Top, x1, y1}, TRect{x1, R.Top, x2, y1},    TRect{x2, R.Top, R.Right, y1},
            TRect{R.Left, y1, x1, y2},    TRect{x1, y1, x2, y2},       TRect{x2, y1, R.Right, y2},
            TRect{R.Left, y2, x1, R.Bottom}, TRect{x1, y2, x2, R.Bottom}, TRect{x2, y2, R.Right, R.Bottom}};
}

// ---- TdxSkinCanvas

TdxSkinCanvas::~TdxSkinCanvas() { EndPaint(); }

void TdxSkinCanvas::BeginPaint(HDC DC, const TRect& R) {
    // The flag is later read through LowColorsMode by DrawAlternateOrImage, which then prefers the
    // alternate drawing when the image set mode is imsDefault.
    FLowColorsMode = IsLowColorOrLayeredDC(DC);
    FGraphics = CreateGpPaintCanvasOnRect(DC, R);
}

void TdxSkinCanvas::BeginPaint(GpGraphics* AGraphics) {
    // There is no DC to examine here, so low colour mode is off for anything painted through a
    // given graphics object, including the alpha bitmap of the element cache.
    FLowColorsMode = false;
    FGraphics = CreateGpPaintCanvasOnDC(AGraphics);
}

void TdxSkinCanvas::EndPaint() {
    if (FGraphics) FreeGpPaintCanvas(FGraphics);
}

bool TdxSkinCanvas::IsRectVisible(HDC DC, const TRect& R) { return !SkinRectEmpty(R) && RectVisible(DC, &R); }

void TdxSkinCanvas::FillRectByColor(const TRect& R, TColor AColor, Byte AAlpha) {
    if (!SkinIsRealColor(AColor)) return;
    GpFillRectSolid(FGraphics->Handle(), R, ColorToGpColor(AColor, AAlpha));
}

void TdxSkinCanvas::FillRectByGradient(const TRect& R, TColor AColor1, Byte AAlpha, TdxSkinGradientMode AMode, TColor AColor2) {
    if (!SkinIsRealColor(AColor1)) return;
    // A gradient needs two different real colours; with the second one unset or equal to the
    // first, the fill is solid in the first colour.
    if (SkinIsRealColor(AColor2) && AColor2 != AColor1)
        GpFillRectGradient(FGraphics->Handle(), R, ColorToGpColor(AColor1, AAlpha), SkinGpGradientMode(AMode),
                           ColorToGpColor(AColor2, AAlpha));
    else
        FillRectByColor(R, AColor1, AAlpha);
}

void TdxSkinCanvas::DrawFrame(const TRect& R, TColor AColor, Byte AAlpha, TcxBorders ABorders, Integer ALineWidth) {
    if (!SkinIsRealColor(AColor) || ALineWidth <= 0 || ABorders.Empty()) return;
    // The line width is limited to the rectangle, so a width of 4 in a rectangle 3 wide gives
    // strips 3 wide that do not run past the opposite edge.
    Integer w = std::min(ALineWidth, R.Width()), h = std::min(ALineWidth, R.Height());
    if (ABorders.Contains(bLeft)) FillRectByColor({R.Left, R.Top, R.Left + w, R.Bottom}, AColor, AAlpha);
    if (ABorders.Contains(bTop)) FillRectByColor({R.Left, R.Top, R.Right, R.Top + h}, AColor, AAlpha);
    if (ABorders.Contains(bRight)) FillRectByColor({R.Right - w, R.Top, R.Right, R.Bottom}, AColor, AAlpha);
    if (ABorders.Contains(bBottom)) FillRectByColor({R.Left, R.Bottom - h, R.Right, R.Bottom}, AColor, AAlpha);
}

void TdxSkinCanvas::DrawTexture(TdxGPImage* AImage, const TRect& R, TdxSkinStretchMode AMode) {
    TRect source = AImage->ClientRect();
    GpGraphics* g = FGraphics->Handle();
    switch (AMode) {
        case smTile: GpDrawImageTiled(g, R, source, 255, AImage->Handle()); break;
        case smNoResize: {
            // Centres the image at its own size: a 40 wide image in R from 0 to 100 starts at (0 +
            // 100 - 40) / 2 = 30. An image larger than R extends beyond it on both sides.
            Integer x = (R.Left + R.Right - source.Width()) / 2, y = (R.Top + R.Bottom - source.Height()) / 2;
            GpDrawImageRect(g, {x, y, x + source.Width(), y + source.Height()}, source, 255, AImage->Handle());
            break;
        }
        default: GpDrawImageRect(g, R, source, 255, AImage->Handle()); break;
    }
}

void TdxSkinCanvas::DrawImage(TdxSkinImage* AImage, const TRect& ADest, const TRect& ASource) {
    GpImage* texture = AImage->Texture()->Handle();
    // In this mode the margins play no part: the whole cell is drawn once at its own size, with
    // nearest neighbour sampling so that its pixels are not blended.
    if (AImage->Stretch() == smNoResize) {
        FGraphics->SetInterpolationMode(imNearestNeighbor);
        GpDrawImageRect(FGraphics->Handle(), CenterRectOfSize(ADest, ASource.Width(), ASource.Height()), ASource, 255, texture);
        return;
    }
    // Just the destination margins are shrunk; the source parts keep the full margins. Corners
    // therefore keep their size while ADest has room and are scaled down once it is smaller than
    // the margins together.
    auto parts = dxSkinSplitRectByMargins(ADest, dxSkinShrinkMarginsToFit(AImage->Margins()->Margin(), ADest));
    FGraphics->SetInterpolationMode(imDefault);
    for (Integer i = 0; i < 9; ++i) {
        if (!AImage->PartVisible(i)) continue;
        // Part bounds are relative to a cell at the origin, so they are moved to the chosen cell:
        // a part from 8 to 20 in a cell starting at 40 is read from 48 to 60.
        TRect source = OffsetRectBy(AImage->PartBounds(i), ASource.Left, ASource.Top);
        // A real begin colour replaces the centre of the texture with a gradient; the eight outer
        // parts still come from the texture.
        if (i == 4 && SkinIsRealColor(AImage->GradientBeginColor()))
            FillRectByGradient(parts[i], AImage->GradientBeginColor(), 255, AImage->Gradient(), AImage->GradientEndColor());
        else if (AImage->Stretch() == smTile)
            GpDrawImageTiled(FGraphics->Handle(), parts[i], source, 255, texture);
        else
            GpDrawImageRect(FGraphics->Handle(), parts[i], source, 255, texture);
    }
}

// ---- Cells of an image

void TdxSkinImage::CheckInfo() {
    // The layout is computed on first use and kept until FIsDirty is set again, so a change to the
    // texture, states, image count, layout or margins must set the flag before the next read.
    if (!FIsDirty) return;
    FIsDirty = false;
    FStateCount = 0;
    for (Integer s = 0; s < dxSkinElementStateCount; ++s)
        if (FStates.Contains(TdxSkinElementState(s))) ++FStateCount;
    FSize = FTexture->Empty() ? TSize{0, 0} : FTexture->Size();
    if (FStateCount > 0) {
        Integer& along = FImageLayout == ilHorizontal ? FSize.cx : FSize.cy;
        // The texture holds all states of image 0, then all states of image 1, and so on. A
        // horizontal texture 120 wide with 2 images of 3 states has cells 120 / 2 / 3 = 20 wide.
        // Any remainder is dropped, and FImageCount must be at least 1.
        along = along / FImageCount / FStateCount;
    }
    TPoint origin{0, 0};
    for (Integer s = 0; s < dxSkinElementStateCount; ++s) {
        // Cells are packed in enum order and a state missing from FStates takes no room: with just
        // the first and third states present, the third one sits in the second cell.
        if (!FStates.Contains(TdxSkinElementState(s))) {
            FStateBounds[s] = cxEmptyRect;
            continue;
        }
        FStateBounds[s] = {origin.X, origin.Y, origin.X + FSize.cx, origin.Y + FSize.cy};
        if (FImageLayout == ilHorizontal)
            origin.X += FSize.cx;
        else
            origin.Y += FSize.cy;
    }
    // All cells share one size and one set of margins, so a single split at the origin serves
    // every state and image.
    FPartsBounds = dxSkinSplitRectByMargins({0, 0, FSize.cx, FSize.cy}, FMargins->Margin());
    for (Integer i = 0; i < 9; ++i) FPartsVisibility[i] = !SkinRectEmpty(FPartsBounds[i]);
}

TSize TdxSkinImage::Size() {
    CheckInfo();
    return FSize;
}

Integer TdxSkinImage::StateCount() {
    CheckInfo();
    return FStateCount;
}

const TRect& TdxSkinImage::PartBounds(Integer AIndex) {
    CheckInfo();
    return FPartsBounds[AIndex];
}

bool TdxSkinImage::PartVisible(Integer AIndex) {
    CheckInfo();
    return FPartsVisibility[AIndex];
}

// These are the bounds within image 0; GetCell adds the shift for later images.
const TRect& TdxSkinImage::StateBounds(TdxSkinElementState AState) {
    CheckInfo();
    return FStateBounds[AState];
}

// Both arguments are in and out: the index is clamped to the existing images, and an unsupported
// state becomes the first supported one in enum order. Callers that need their own values
// unchanged must pass copies. With no states at all, the state is left alone and the result is
// empty.
TRect TdxSkinImage::GetCell(TdxSkinElementState& AState, Integer& AImageIndex) {
    CheckInfo();
    AImageIndex = std::clamp(AImageIndex, 0, FImageCount - 1);
    if (!FStates.Contains(AState) && !FStates.Empty())
        for (Integer s = 0; s < dxSkinElementStateCount; ++s)
            if (FStates.Contains(TdxSkinElementState(s))) {
                AState = TdxSkinElementState(s);
                break;
            }
    // Skips the complete images before this one. With 3 states and cells 20 wide, image 1 is
    // shifted by 3 * 20 = 60, so its third state starts at 40 + 60 = 100.
    Integer step = AImageIndex * FStateCount;
    if (FImageLayout == ilHorizontal) return OffsetRectBy(FStateBounds[AState], step * FSize.cx, 0);
    return OffsetRectBy(FStateBounds[AState], 0, step * FSize.cy);
}

void TdxSkinImage::Draw(HDC DC, const TRect& ARect, TdxSkinElementState AState, Integer AImageIndex) {
    TdxSkinCanvas canvas;
    canvas.BeginPaint(DC, ARect);
    DrawEx(&canvas, ARect, AState, AImageIndex);
    canvas.EndPaint();
}

void TdxSkinImage::DrawEx(TdxSkinCanvas* ACanvas, const TRect& ARect, TdxSkinElementState AState, Integer AImageIndex) {
    // Without a texture the image is reduced to its gradient, filled inside the margins; state and
    // image index have no effect then.
    if (FTexture->Empty()) {
        TRect m = FMargins->Margin();
        ACanvas->FillRectByGradient(SkinContentRect(ARect, m), FGradientBeginColor, 255, FGradient, FGradientEndColor);
        return;
    }
    TRect cell = GetCell(AState, AImageIndex);
    // The cell is empty when the image has no states, or when the texture has fewer pixels along
    // the layout than cells, since the division in CheckInfo then gives 0.
    if (SkinRectEmpty(cell)) return;
    ACanvas->DrawImage(this, ARect, cell);
}

void TdxSkinImage::GetBitmap(Integer AImageIndex, TdxSkinElementState AState, TColor ABackgroundColor, TBitmap* ABitmap) {
    // The bitmap gets exactly the size of one cell, so the parts are drawn without scaling.
    TSize size = Size();
    ABitmap->SetSize(size.cx, size.cy);
    TRect r{0, 0, size.cx, size.cy};
    // clNone skips the fill, while clDefault fills with whatever colour the brush already has.
    if (ABackgroundColor != clNone) {
        if (ABackgroundColor != clDefault) ABitmap->Canvas()->Brush()->SetColor(ABackgroundColor);
        ABitmap->Canvas()->FillRect(r);
    }
    Draw(ABitmap->Canvas()->Handle(), r, AState, AImageIndex);
}

void TdxSkinImage::SetStateMapping(const std::vector<TdxSkinElementState>& AStateMap) {
    if (FTexture->Empty() || AStateMap.empty()) return;
    // The cell size is taken from the old layout and stays the same; the number of cells along the
    // layout is what changes.
    TSize cell = Size();
    Integer cells = FImageCount * Integer(AStateMap.size());
    TSize newSize = FImageLayout == ilHorizontal ? TSize{cell.cx * cells, cell.cy} : TSize{cell.cx, cell.cy * cells};
    auto result = std::make_unique<TdxGPImage>();
    result->SetHandle(CreateGpBitmap(newSize.cx, newSize.cy));
    GpGraphics* graphics = nullptr;
    CheckGpStatus(dxGp().GdipGetImageGraphicsContext(result->Handle(), &graphics));
    // Declared after result, so on leaving the method the graphics object is deleted before the
    // bitmap it draws on.
    TScopeGuard release([graphics] { dxGp().GdipDeleteGraphics(graphics); });
    TdxSkinElementStates states;
    for (Integer i = 0; i < FImageCount; ++i)
        for (std::size_t k = 0; k < AStateMap.size(); ++k) {
            TdxSkinElementState state = AStateMap[k];
            if (!FStates.Contains(state)) continue;
            // GetCell may change its arguments, so it gets a copy of the loop counter.
            Integer index = i;
            TRect source = GetCell(state, index);
            // Cells are grouped by image, as CheckInfo expects: with 2 map entries, entry 0 of
            // image 1 goes to position 1 * 2 + 0 = 2, which is 40 to 60 for cells 20 wide.
            Integer position = i * Integer(AStateMap.size()) + Integer(k);
            TRect dest = FImageLayout == ilHorizontal ? TRect{position * cell.cx, 0, (position + 1) * cell.cx, cell.cy}
                                                      : TRect{0, position * cell.cy, cell.cx, (position + 1) * cell.cy};
            GpDrawImageRect(graphics, dest, source, 255, FTexture->Handle());
            states.Include(state);
        }
    // The loop reads its source cells from FTexture, so the new texture can replace it only after
    // the last cell is copied.
    FTexture->Assign(result.get());
    FStates = states;
    TextureChanged();
}

// ---- Elements

void TdxSkinElement::SetStateMapping(const std::vector<TdxSkinElementState>& AStateMap) {
    FImage->SetStateMapping(AStateMap);
    FGlyph->SetStateMapping(AStateMap);
}

void TdxSkinElement::Draw(HDC DC, const TRect& ARect, TdxSkinElementState AState, Integer AImageIndex) {
    // Tested before the cache is consulted, so an element that is clipped away does not cause a
    // render.
    if (!TdxSkinCanvas::IsRectVisible(DC, ARect)) return;
    if (FCache) {
        // The cache calls back into the element's DrawEx, not Draw; calling Draw from there would
        // lead straight back to the cache.
        FCache->DrawEx(DC, this, AImageIndex, AState, ARect);
        return;
    }
    TdxSkinCanvas canvas;
    canvas.BeginPaint(DC, ARect);
    TScopeGuard end([&canvas] { canvas.EndPaint(); });
    DrawEx(&canvas, ARect, AState, AImageIndex);
}

void TdxSkinElement::CheckAlternateImageSet(Integer AImageIndex) {
    // Holds the lookups for one image index at a time, so alternating between indexes repeats the
    // search by name. The stored pointers are reused until the dirty flag is set, which must
    // happen when the properties change.
    if (!FAlternateImageSetDirty && FAlternateImageSetIndex == AImageIndex) return;
    for (Integer s = 0; s < dxSkinElementStateCount; ++s) {
        TdxSkinProperty* property = GetPropertyByName(dxSkinAlternateImageName(TdxSkinElementState(s), AImageIndex));
        // The cast gives null both for a missing property and for one of another type;
        // DrawAlternateOrImage takes null as a sign to fall back to the image.
        FAlternateImageSet[s] = dynamic_cast<TdxSkinAlternateImageAttributes*>(property);
    }
    FAlternateImageSetDirty = false;
    FAlternateImageSetIndex = AImageIndex;
}

void TdxSkinElement::DrawAlternateOrImage(TdxSkinCanvas* ACanvas, const TRect& ARect, TdxSkinElementState AState,
                                          Integer AImageIndex) {
    // The alternate set is tried when there is no texture, when it is forced by imsAlternate, or
    // when imsDefault meets a device with few colours.
    bool alternate = FImage->Empty() || SkinImageSetMode == imsAlternate || (ACanvas->LowColorsMode() && SkinImageSetMode == imsDefault);
    if (alternate) {
        (void)FImage->GetCell(AState, AImageIndex);
        // The GetCell call above is made for its side effect: it corrects the state and index, so
        // the alternate attributes are looked up for the same cell the image would have used.
        CheckAlternateImageSet(AImageIndex);
        if (TdxSkinAlternateImageAttributes* attributes = FAlternateImageSet[AState]) {
            attributes->Draw(ACanvas, ARect);
            return;
        }
    }
    // Also reached when no alternate attributes exist for the state; an empty image then still
    // paints its gradient.
    FImage->DrawEx(ACanvas, ARect, AState, AImageIndex);
}

void TdxSkinElement::DrawEx(TdxSkinCanvas* ACanvas, const TRect& ARect, TdxSkinElementState AState, Integer AImageIndex) {
    // The layers go from back to front: colour, image or alternate drawing, borders, glyph.
    // Changing the order would let a lower layer cover a higher one. Only the glyph is moved in by
    // the content offsets.
    ACanvas->FillRectByColor(ARect, FColor, FAlpha);
    DrawAlternateOrImage(ACanvas, ARect, AState, AImageIndex);
    FBorders->Draw(ACanvas, ARect);
    FGlyph->DrawEx(ACanvas, SkinContentRect(ARect, FContentOffset->Rect()), AState, AImageIndex);
}

void TdxSkinEmptyElement::Draw(HDC DC, const TRect& ARect, TdxSkinElementState, Integer) {
    TdxSkinCanvas canvas;
    canvas.BeginPaint(DC, ARect);
    TScopeGuard end([&canvas] { canvas.EndPaint(); });
    canvas.FillRectByColor(ARect, clWhite);
    // TColor keeps red in its lowest byte, so this value is red: the element shows as a white box
    // with a red frame one pixel wide, whatever the state or index.
    canvas.DrawFrame(ARect, TColor(0x0000FF), 255, {bLeft, bTop, bRight, bBottom}, 1);
}

void TdxSkinBorder::Draw(HDC DC, const TRect& ABounds) {
    TdxSkinCanvas canvas;
    canvas.BeginPaint(DC, ABounds);
    TScopeGuard end([&canvas] { canvas.EndPaint(); });
    DrawEx(&canvas, ABounds);
}

void TdxSkinBorder::DrawEx(TdxSkinCanvas* ACanvas, const TRect& B) {
    // clDefault passes this test but is rejected in FillRectByColor, so neither marker paints a
    // border.
    if (FColor == clNone) return;
    TRect strip;
    switch (FKind) {
        case bLeft: strip = {B.Left, B.Top, B.Left + FThin, B.Bottom}; break;
        case bTop: strip = {B.Left, B.Top, B.Right, B.Top + FThin}; break;
        case bRight: strip = {B.Right - FThin, B.Top, B.Right, B.Bottom}; break;
        default: strip = {B.Left, B.Bottom - FThin, B.Right, B.Bottom}; break;
    }
    ACanvas->FillRectByColor(strip, FColor, 255);
}

void TdxSkinBorders::Draw(TdxSkinCanvas* ACanvas, const TRect& ABounds) {
    for (auto& border : FBorders) border->DrawEx(ACanvas, ABounds);
}

// The fill uses FAlpha, but both sets of borders are opaque. The inner borders start where the
// content margins of the outer ones end, so the two frames lie one inside the other.
void TdxSkinAlternateImageAttributes::Draw(TdxSkinCanvas* ACanvas, const TRect& ARect) {
    TRect r = SkinContentRect(ARect, FContentOffsets->Rect());
    ACanvas->FillRectByGradient(r, FGradientBeginColor, FAlpha, FGradient, FGradientEndColor);
    FBorders->Draw(ACanvas, r);
    FBordersInner->Draw(ACanvas, SkinContentRect(r, FBorders->ContentMargins()));
}

// ---- TdxSkinElementCache

TdxSkinElementCache::~TdxSkinElementCache() { FreeBitmaps(); }

// The GDI+ image is a raw handle owned by the cache, so it is disposed by hand and cleared, which
// makes repeated calls harmless; the opaque bitmap is freed by its smart pointer.
void TdxSkinElementCache::FreeBitmaps() {
    if (FCache) {
        dxGp().GdipDisposeImage(FCache);
        FCache = nullptr;
    }
    FCacheOpaque.reset();
}

void TdxSkinElementCache::Flush() {
    // With no element in the key, the next request for a real element cannot match and renders
    // again.
    FElement = nullptr;
    FRect = cxEmptyRect;
    FreeBitmaps();
}

void TdxSkinElementCache::CheckCacheState(TdxSkinElement* AElement, const TRect& R, TdxSkinElementState AState, Integer AImageIndex) {
    // The key compares the size but not the position, so a 50 by 20 element moved elsewhere reuses
    // its bitmap. The element is compared by address alone: a change to its colours or images
    // shows only after Flush or a change in another part of the key. An empty rectangle matches
    // without a bitmap, as there is nothing to render.
    if (AElement == FElement && AState == FState && AImageIndex == FImageIndex && R.Width() == FRect.Width() &&
        R.Height() == FRect.Height() && SkinImageSetMode == FImageSet && (FCache || FCacheOpaque || SkinRectEmpty(R)))
        return;
    FElement = AElement;
    FState = AState;
    FImageIndex = AImageIndex;
    FRect = R;
    FImageSet = SkinImageSetMode;
    FreeBitmaps();
    if (SkinRectEmpty(R)) return;
    // Rendering is done at the origin, which keeps the bitmap independent of where it is drawn
    // later.
    TRect local{0, 0, R.Width(), R.Height()};
    TdxSkinCanvas canvas;
    // An element with alpha needs a bitmap that keeps transparency and is blended on output; an
    // opaque one goes to a 32-bit bitmap that can be copied with plain BitBlt.
    if (AElement->IsAlphaUsed()) {
        FCache = CreateGpBitmap(local.Width(), local.Height());
        GpGraphics* graphics = nullptr;
        CheckGpStatus(dxGp().GdipGetImageGraphicsContext(FCache, &graphics));
        TScopeGuard release([graphics] { dxGp().GdipDeleteGraphics(graphics); });
        canvas.BeginPaint(graphics);
        AElement->DrawEx(&canvas, local, AState, AImageIndex);
        canvas.EndPaint();
    } else {
        FCacheOpaque = std::make_unique<TcxBitmap32>(local.Width(), local.Height(), true);
        canvas.BeginPaint(FCacheOpaque->Canvas()->Handle(), local);
        AElement->DrawEx(&canvas, local, AState, AImageIndex);
        canvas.EndPaint();
    }
    // Counts actual renders; cache hits and empty rectangles return earlier.
    ++FRenderCount;
}

// R must have the size last given to CheckCacheState, because BitBlt copies without scaling while
// the GDI+ branch would stretch. With neither bitmap present, nothing is drawn.
void TdxSkinElementCache::Draw(HDC DC, const TRect& R) {
    if (FCacheOpaque) {
        BitBlt(DC, R.Left, R.Top, R.Width(), R.Height(), FCacheOpaque->Canvas()->Handle(), 0, 0, SRCCOPY);
    } else if (FCache) {
        TdxGPCustomPaintCanvas* paint = CreateGpPaintCanvasOnRect(DC, R);
        TScopeGuard free([&paint] { FreeGpPaintCanvas(paint); });
        CheckGpStatus(dxGp().GdipDrawImageRectI(paint->Handle(), FCache, R.Left, R.Top, R.Width(), R.Height()));
    }
}

void TdxSkinElementCache::DrawEx(HDC DC, TdxSkinElement* AElement, Integer AImageIndex, TdxSkinElementState AState, const TRect& R) {
    // The check has to come first, since Draw outputs whichever bitmap is held without looking at
    // the element or state.
    CheckCacheState(AElement, R, AState, AImageIndex);
    Draw(DC, R);
}
