// The library canvas and regions.

#include "controls/core/cxGraphics.h"

#include "platform/win/DrawControls.h"
#include "platform/win/GdiBlt.h"
#include "platform/win/GdiBrush.h"
#include "platform/win/GdiPath.h"
#include "platform/win/GdiShapes.h"

#include <cmath>

namespace {

// Floor division, so tiles line up with multiples of the bitmap's size on the negative side of
// the origin too.
Integer FloorDiv(Integer a, Integer b) {
    // C++ division truncates towards zero, which is wrong for a negative position that is not a
    // multiple of b. -5 / 4 gives -1 with a remainder and the signs differ, so the result becomes
    // -2, while the exact -8 / 4 stays -2. b must not be 0.
    Integer q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Rounds up by negating, flooring and negating again: for 5 and 4, FloorDiv(-5, 4) is -2, so the
// result is 2.
Integer CeilDiv(Integer a, Integer b) { return -FloorDiv(-a, b); }

int RegionMode(TcxRegionOperation AOperation) {
    switch (AOperation) {
        case roSet: return RGN_COPY;
        case roAdd: return RGN_OR;
        case roSubtract: return RGN_DIFF;
        case roIntersect: return RGN_AND;
    }
    // Reached only by a value outside the enumeration, which is then treated as roSet.
    return RGN_COPY;
}

// The bitmap's pixels as 32-bit colours, rows top-down.
std::vector<DWORD> ReadPixels(TBitmap* ABitmap) {
    Integer w = ABitmap->Width(), h = ABitmap->Height();
    // The factors are widened before multiplying so that a large bitmap does not overflow Integer.
    // Rows of 32-bit pixels need no padding, so w * h elements hold the image exactly.
    std::vector<DWORD> pixels(std::size_t(w) * std::size_t(h));
    BITMAPINFO info;
    info.bmiHeader.biWidth = w;
    // A negative height asks for top-down rows, so pixel (x, y) is at index y * w + x. WritePixels
    // uses the same layout.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biBitCount = 32;
    GetDIBits(ABitmap->Canvas()->Handle(), ABitmap->Handle(), 0, UINT(h), pixels.data(), &info, DIB_RGB_COLORS);
    return pixels;
}

void WritePixels(TBitmap* ABitmap, Integer w, Integer h, const std::vector<DWORD>& pixels) {
    // The resize has to come before the handle is read below, so that the pixels go into a bitmap
    // of the new size. The pixels vector must hold w * h elements.
    if (ABitmap->Width() != w || ABitmap->Height() != h) ABitmap->SetSize(w, h);
    BITMAPINFO info;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biBitCount = 32;
    SetDIBits(ABitmap->Canvas()->Handle(), ABitmap->Handle(), 0, UINT(h), pixels.data(), &info, DIB_RGB_COLORS);
}

}  // namespace

// ---- TcxRegion

TcxRegion::TcxRegion() : FHandle(CreateRectRgn(0, 0, 0, 0)) {}

TcxRegion::TcxRegion(HRGN AHandle) : FHandle(AHandle) {}

TcxRegion::TcxRegion(const TRect& ABounds) : FHandle(CreateRectRgnIndirect(&ABounds)) {}

TcxRegion::TcxRegion(Integer ALeft, Integer ATop, Integer ARight, Integer ABottom)
    : FHandle(CreateRectRgn(ALeft, ATop, ARight, ABottom)) {}

TcxRegion::~TcxRegion() {
    // Deletes whichever handle is held at this moment. A handle replaced through SetHandle is no
    // longer known here and has to be deleted by whoever replaced it.
    if (FHandle) DeleteObject(FHandle);
}

std::unique_ptr<TcxRegion> TcxRegion::CreateFromWindow(HWND AHandle) {
    auto result = std::make_unique<TcxRegion>();
    // GetWindowRgn copies into an existing region, which is why the result starts as an empty one.
    // It answers ERROR for a window that has no region of its own.
    if (GetWindowRgn(AHandle, result->FHandle) == ERROR) {
        TRect r;
        // Screen coordinates are reduced to a size: (100, 50, 300, 200) becomes (0, 0, 200, 150).
        // If the rectangle cannot be read either, the result stays empty.
        if (GetWindowRect(AHandle, &r)) SetRectRgn(result->FHandle, 0, 0, r.Right - r.Left, r.Bottom - r.Top);
    }
    return result;
}

std::unique_ptr<TcxRegion> TcxRegion::CreateRoundCorners(const TRect& ABounds, Integer AWidthEllepse,
                                                         Integer AHeightEllepse) {
    return CreateRoundCorners(ABounds.Left, ABounds.Top, ABounds.Right, ABounds.Bottom, AWidthEllepse,
                              AHeightEllepse);
}

std::unique_ptr<TcxRegion> TcxRegion::CreateRoundCorners(Integer ALeft, Integer ATop, Integer ARight,
                                                         Integer ABottom, Integer AWidthEllepse,
                                                         Integer AHeightEllepse) {
    return std::make_unique<TcxRegion>(
        CreateRoundRectRgn(ALeft + 1, ATop + 1, ARight, ABottom, AWidthEllepse, AHeightEllepse));
}

void TcxRegion::Combine(TcxRegion* ARegion, TcxRegionOperation AOperation, bool ADestroyRegion) {
    if (!ARegion) return;
    // RGN_COPY takes the first source region. In the general call below that is FHandle, so roSet
    // would copy this region onto itself; it therefore needs its own call with ARegion first.
    if (AOperation == roSet)
        CombineRgn(FHandle, ARegion->FHandle, nullptr, RGN_COPY);
    else
        CombineRgn(FHandle, FHandle, ARegion->FHandle, RegionMode(AOperation));
    // ADestroyRegion is true by default, so a region that is not allocated with new must be passed
    // with false, as the rectangle overload does with its local one.
    if (ADestroyRegion && ARegion != this) delete ARegion;
}

void TcxRegion::Combine(const TRect& R, TcxRegionOperation AOperation) {
    TcxRegion region(R);
    Combine(&region, AOperation, false);
}

bool TcxRegion::IsEqual(const TcxRegion* ARegion) const {
    if (!ARegion) return false;
    // Emptiness is compared first, so two empty regions match without asking EqualRgn.
    return (IsEmpty() && ARegion->IsEmpty()) || IsEqual(ARegion->FHandle);
}

bool TcxRegion::IsEqual(HRGN ARegionHandle) const { return EqualRgn(FHandle, ARegionHandle) != FALSE; }

void TcxRegion::Offset(Integer DX, Integer DY) { OffsetRgn(FHandle, DX, DY); }

bool TcxRegion::PtInRegion(Integer X, Integer Y) const { return ::PtInRegion(FHandle, X, Y) != FALSE; }

bool TcxRegion::RectInRegion(const TRect& R) const { return ::RectInRegion(FHandle, &R) != FALSE; }

// Tests a bare handle without wrapping it, because a TcxRegion made from the handle would delete
// it on destruction.
bool TcxRegion::PointInRegionHandle(HRGN ARegion, const TPoint& P) { return ::PtInRegion(ARegion, P.X, P.Y) != FALSE; }

TRect TcxRegion::BoundsRect() const {
    TRect r;
    int kind = GetRgnBox(FHandle, &r);
    // ERROR is handled like an empty region, so r is not returned when the box could not be read.
    if (kind == NULLREGION || kind == ERROR) return cxEmptyRect;
    return r;
}

bool TcxRegion::IsEmpty() const {
    TRect r;
    // Only NULLREGION counts as empty. A failed query gives ERROR and so answers false, although
    // BoundsRect then returns the empty rectangle.
    return GetRgnBox(FHandle, &r) == NULLREGION;
}

// ---- TcxCanvas: construction, properties, forwarding

TcxCanvas::TcxCanvas(TCanvas* ACanvas) : FCanvas(ACanvas) {}

TcxCanvas::~TcxCanvas() = default;

// Drawing between BeginPath and EndPath is recorded as a path instead of painted. WidenPath and
// PathToRegion work on a finished path, so EndPath must come before them. The leading :: picks the
// Windows function; without it the method would be found instead.
void TcxCanvas::BeginPath() { ::BeginPath(Handle()); }
void TcxCanvas::EndPath() { ::EndPath(Handle()); }
void TcxCanvas::WidenPath() { ::WidenPath(Handle()); }

bool TcxCanvas::RectVisible(const TRect& R) { return ::RectVisible(Handle(), &R) != FALSE; }

// Changes the clip of the device context directly. Nothing is remembered here, so a caller who
// needs the old clip back calls SaveClipRegion first.
void TcxCanvas::ExcludeClipRect(const TRect& R) { ::ExcludeClipRect(Handle(), R.Left, R.Top, R.Right, R.Bottom); }

void TcxCanvas::IntersectClipRect(const TRect& R) {
    ::IntersectClipRect(Handle(), R.Left, R.Top, R.Right, R.Bottom);
}

TPoint TcxCanvas::ViewportOrg() {
    TPoint p;
    GetViewportOrgEx(Handle(), &p);
    return p;
}

void TcxCanvas::SetViewportOrg(const TPoint& P) { SetViewportOrgEx(Handle(), P.X, P.Y, nullptr); }

TPoint TcxCanvas::WindowOrg() {
    TPoint p;
    GetWindowOrgEx(Handle(), &p);
    return p;
}

void TcxCanvas::SetWindowOrg(const TPoint& P) { SetWindowOrgEx(Handle(), P.X, P.Y, nullptr); }

TPoint TcxCanvas::DCOrigin() {
    // With the viewport origin at (10, 10) and the window origin at (3, 0) the result is (7, 10),
    // so canvas point (0, 0) lies at device point (7, 10). This holds as long as the mapping does
    // not scale. The clip region methods depend on this offset.
    TPoint viewport = ViewportOrg(), window = WindowOrg();
    return {viewport.X - window.X, viewport.Y - window.Y};
}

// ---- Fills and frames

void TcxCanvas::SetBrushColor(TColor Value) {
    // Neither value can be painted with, so the brush is left alone. Callers for whom clNone means
    // "draw nothing" must test for it themselves, since this method gives them no sign of it.
    if (Value == clNone || Value == clDefault) return;
    if (Brush()->Color() != Value) Brush()->SetColor(Value);
}

void TcxCanvas::FillRect(const TRect& R, TColor AColor) {
    if (AColor == clNone) return;
    SetBrushColor(AColor);
    FCanvas->FillRect(R);
}

void TcxCanvas::FillRect(const TRect& R, TBitmap* ABitmap, bool AExcludeRect) {
    // An empty rectangle returns before the exclusion too, so the clip region stays unchanged.
    if (IsRectEmpty(&R)) return;
    if (ABitmap && !ABitmap->Empty()) {
        Integer w = ABitmap->Width(), h = ABitmap->Height();
        HDC source = ABitmap->Canvas()->Handle();
        HDC target = Handle();
        // Rows and columns count whole tiles from the canvas origin, not from R, so neighbouring
        // fills join without a seam. With R from -5 to 6 and a bitmap 4 wide, the columns run from
        // -2 to 1 and the tiles start at -8, -4, 0 and 4.
        for (Integer row = FloorDiv(R.Top, h); row < CeilDiv(R.Bottom, h); ++row)
            for (Integer column = FloorDiv(R.Left, w); column < CeilDiv(R.Right, w); ++column) {
                TRect tile = Bounds(column * w, row * h, w, h);
                TRect part;
                if (!::IntersectRect(&part, &tile, &R)) continue;
                // Edge tiles are cut to R, and the source offset skips the part cut away: the tile
                // at -8 is copied from its column 3 on, because R starts at -5.
                BitBlt(target, part.Left, part.Top, part.Right - part.Left, part.Bottom - part.Top, source,
                       part.Left - tile.Left, part.Top - tile.Top, SRCCOPY);
            }
    } else
        FCanvas->FillRect(R);
    // The exclusion follows the painting, which it would otherwise suppress. SetClipRegion frees
    // the new region, as its ADestroyRegion defaults to true.
    if (AExcludeRect) SetClipRegion(new TcxRegion(R), roSubtract);
}

void TcxCanvas::FillRect(const TRect& R, const TcxViewParams& AParams, bool AExcludeRect) {
    SetBrushColor(AParams.Color);
    // A bitmap is painted even when the colour is clNone. Without one, clDefault still fills with
    // the current brush, and only clNone leaves the area unpainted.
    bool hasBitmap = AParams.Bitmap && !AParams.Bitmap->Empty();
    if (hasBitmap || AParams.Color != clNone)
        FillRect(R, AParams.Bitmap, AExcludeRect);
    else if (AExcludeRect && !IsRectEmpty(&R))
        // Nothing to paint, but the caller still counts on the area being taken out.
        SetClipRegion(new TcxRegion(R), roSubtract);
}

void TcxCanvas::Rectangle(TRect R, const TcxViewParams& AParams, TcxBorders ABorders, TColor ABorderColor,
                          Integer ALineWidth, bool AExcludeRect) {
    // R is a copy, so it can be shrunk to the interior. With left and top borders 2 wide, (0, 0,
    // 100, 50) is filled as (2, 2, 100, 50). The interior shrinks even when the border colour is
    // clNone, which leaves the border area unpainted.
    if (!ABorders.Empty()) {
        FrameRect(R, ABorderColor, ALineWidth, ABorders, AExcludeRect);
        if (ABorders.Contains(bLeft)) R.Left += ALineWidth;
        if (ABorders.Contains(bTop)) R.Top += ALineWidth;
        if (ABorders.Contains(bRight)) R.Right -= ALineWidth;
        if (ABorders.Contains(bBottom)) R.Bottom -= ALineWidth;
    }
    FillRect(R, AParams, AExcludeRect);
}

namespace {

// The frame strips of the borders, left, right, top, bottom.
std::vector<TRect> FrameStrips(const TRect& R, Integer w, TcxBorders ABorders) {
    // The widths are clamped to R, so a line wider than the rectangle covers it once and does not
    // spill over. The strips overlap at the corners, which does not show because FrameRect paints
    // them in one colour.
    std::vector<TRect> strips;
    if (ABorders.Contains(bLeft)) strips.push_back({R.Left, R.Top, std::min(R.Left + w, R.Right), R.Bottom});
    if (ABorders.Contains(bRight)) strips.push_back({std::max(R.Left, R.Right - w), R.Top, R.Right, R.Bottom});
    if (ABorders.Contains(bTop)) strips.push_back({R.Left, R.Top, R.Right, std::min(R.Top + w, R.Bottom)});
    if (ABorders.Contains(bBottom)) strips.push_back({R.Left, std::max(R.Top, R.Bottom - w), R.Right, R.Bottom});
    return strips;
}

}  // namespace

void TcxCanvas::FrameRect(const TRect& R, TColor Color, Integer ALineWidth, TcxBorders ABorders,
                          bool AExcludeFrame) {
    // With clNone the frame is not excluded from the clip region either, even when AExcludeFrame
    // is set.
    if (IsRectEmpty(&R) || Color == clNone) return;
    SetBrushColor(Color);
    // The null bitmap selects the overload that fills with the brush just set. Excluding one strip
    // also clips the shared corner of the next, but that corner already has the right colour.
    for (const TRect& strip : FrameStrips(R, ALineWidth, ABorders)) FillRect(strip, nullptr, AExcludeFrame);
}

void TcxCanvas::ExcludeFrameRect(const TRect& R, Integer ALineWidth, TcxBorders ABorders) {
    for (const TRect& strip : FrameStrips(R, ALineWidth, ABorders)) SetClipRegion(new TcxRegion(strip), roSubtract);
}

void TcxCanvas::DrawComplexFrame(const TRect& R, TColor ALeftTopColor, TColor ARightBottomColor, TcxBorders ABorders,
                                 Integer ABorderWidth) {
    // The order of the four fills decides the corners. For (0, 0, 10, 10) at width 1, pixel (9, 0)
    // ends in the right colour and (0, 9) in the bottom colour. The strips are not clamped to R,
    // and a side whose colour is clNone is skipped.
    if (ABorders.Contains(bLeft)) FillRect({R.Left, R.Top, R.Left + ABorderWidth, R.Bottom}, ALeftTopColor);
    if (ABorders.Contains(bTop)) FillRect({R.Left, R.Top, R.Right, R.Top + ABorderWidth}, ALeftTopColor);
    if (ABorders.Contains(bRight)) FillRect({R.Right - ABorderWidth, R.Top, R.Right, R.Bottom}, ARightBottomColor);
    if (ABorders.Contains(bBottom)) FillRect({R.Left, R.Bottom - ABorderWidth, R.Right, R.Bottom}, ARightBottomColor);
}

void TcxCanvas::DrawEdge(const TRect& R, bool ASunken, bool AOuter, TcxBorders ABorders) {
    // One call draws a single ring one pixel wide. A two-pixel edge takes a call with AOuter set
    // and another without it on the rectangle inset by 1.
    TColor leftTop, rightBottom;
    if (ASunken) {
        leftTop = AOuter ? clBtnShadow : cl3DDkShadow;
        rightBottom = AOuter ? clBtnHighlight : cl3DLight;
    } else {
        leftTop = AOuter ? cl3DLight : clBtnHighlight;
        rightBottom = AOuter ? cl3DDkShadow : clBtnShadow;
    }
    DrawComplexFrame(R, leftTop, rightBottom, ABorders, 1);
}

void TcxCanvas::DrawFocusRect(const TRect& R) {
    // Fixed colours keep the result independent of what was drawn before. They are not put back,
    // so the brush stays white and the font black afterwards.
    SetBrushColor(clWhite);
    Font()->SetColor(clBlack);
    FCanvas->DrawFocusRect(R);
}

void TcxCanvas::DrawFocusRectEx(const TRect& R, TcxBorders ABorders, bool AExclude) {
    if (ABorders.Empty()) return;
    SaveClipRegion();
    // The whole focus rectangle is drawn, and the unwanted sides are hidden by clipping. Their
    // strips include the corners, so with only bLeft wanted the left line lacks its top and bottom
    // pixels.
    ExcludeFrameRect(R, 1, cxBordersAll - ABorders);
    DrawFocusRect(R);
    RestoreClipRegion();
    // This must follow RestoreClipRegion, which would otherwise undo the exclusion.
    if (AExclude) ExcludeFrameRect(R, 1, ABorders);
}

void TcxCanvas::DrawDesignSelection(const TRect& ARect, Integer AWidth) {
    TRect r = ARect;
    for (Integer i = 0; i < AWidth; ++i) {
        DrawFocusRect(r);
        InflateRect(&r, -1, -1);
    }
}

void TcxCanvas::InvertRect(const TRect& R) {
    // The copy mode is put back as it was, not forced to source copy, so a caller's own mode
    // survives.
    TCopyMode previous = CopyMode();
    SetCopyMode(cmDstInvert);
    // Destination inversion ignores the source pixels, so the canvas can serve as its own source.
    FCanvas->CopyRect(R, FCanvas, R);
    SetCopyMode(previous);
}

void TcxCanvas::InvertFrame(const TRect& R, Integer ABorderSize) {
    // Inverting a pixel twice restores it, so the strips must not overlap. For (0, 0, 10, 10) and
    // a size of 2, the sides cover columns 0 to 1 and 8 to 9, and the top and bottom strips only
    // columns 2 to 7.
    const Integer s = ABorderSize;
    InvertRect({R.Left, R.Top, R.Left + s, R.Bottom});
    InvertRect({R.Right - s, R.Top, R.Right, R.Bottom});
    InvertRect({R.Left + s, R.Top, R.Right - s, R.Top + s});
    InvertRect({R.Left + s, R.Bottom - s, R.Right - s, R.Bottom});
}

// ---- Regions

void TcxCanvas::DrawRegion(TcxRegion* ARegion, TColor AContentColor, TColor ABorderColor, Integer ABorderWidth,
                           Integer ABorderHeight) {
    if (ARegion) DrawRegion(ARegion->Handle(), AContentColor, ABorderColor, ABorderWidth, ABorderHeight);
}

void TcxCanvas::DrawRegion(HRGN ARegion, TColor AContentColor, TColor ABorderColor, Integer ABorderWidth,
                           Integer ABorderHeight) {
    // The fill comes first because the frame is painted inside the region's edge and would be
    // covered by a later fill.
    FillRegion(ARegion, AContentColor);
    FrameRegion(ARegion, ABorderColor, ABorderWidth, ABorderHeight);
}

void TcxCanvas::FillRegion(TcxRegion* ARegion, TColor AColor) {
    if (ARegion) FillRegion(ARegion->Handle(), AColor);
}

void TcxCanvas::FillRegion(HRGN ARegion, TColor AColor) {
    if (AColor == clNone) return;
    // clDefault is no colour of its own: the brush keeps its colour.
    SetBrushColor(AColor);
    FillRgn(Handle(), ARegion, Brush()->Handle());
}

void TcxCanvas::FrameRegion(TcxRegion* ARegion, TColor AColor, Integer ABorderWidth, Integer ABorderHeight) {
    if (ARegion) FrameRegion(ARegion->Handle(), AColor, ABorderWidth, ABorderHeight);
}

void TcxCanvas::FrameRegion(HRGN ARegion, TColor AColor, Integer ABorderWidth, Integer ABorderHeight) {
    if (AColor == clNone) return;
    SetBrushColor(AColor);
    // The width applies to vertical strokes of the frame and the height to horizontal ones. The
    // region still belongs to the caller.
    FrameRgn(Handle(), ARegion, Brush()->Handle(), ABorderWidth, ABorderHeight);
}

// ---- Pies

void TcxCanvas::Pie(const TRect& R, const TPoint& ARadial1, const TPoint& ARadial2) {
    FCanvas->Pie(R.Left, R.Top, R.Right, R.Bottom, ARadial1.X, ARadial1.Y, ARadial2.X, ARadial2.Y);
}

void TcxCanvas::Pie(const TRect& R, Integer AStartAngle, Integer ASweepAngle) {
    if (IsRectEmpty(&R) || ASweepAngle == 0) return;
    // Pies run counter-clockwise from the start radial; a clockwise sweep is the same pie
    // started at its other end.
    if (ASweepAngle < 0) {
        // A start of 90 with a sweep of -30 becomes a start of 60 with a sweep of 30, which covers
        // the same sector.
        AStartAngle += ASweepAngle;
        ASweepAngle = -ASweepAngle;
    }
    const TPoint c{R.Left + (R.Right - R.Left) / 2, R.Top + (R.Bottom - R.Top) / 2};
    // The halves are whole numbers, rounded down just as in the centre: a width of 5 gives a = 2.
    const double a = (R.Right - R.Left) / 2, b = (R.Bottom - R.Top) / 2;
    auto pointAt = [&](Integer angle) {
        const double t = angle * M_PI / 180.0;
        const double s = std::sin(t), co = std::cos(t);
        // The distance from the centre to the ellipse at this angle is a * b / sqrt(a² sin² + b²
        // cos²). With a = 20 and b = 10, an angle of 90 gives d = 20 and r = 10.
        const double d = std::sqrt(a * a * s * s + b * b * co * co);
        // A rectangle one pixel wide or high has a zero half-axis. The point then falls on the
        // centre and the division by zero is avoided.
        const double r = (a == 0 || b == 0 || d == 0) ? 0 : a * b / d;
        // The sine is subtracted because y grows downwards on the canvas while angles run
        // counter-clockwise.
        return TPoint{c.X + LONG(std::nearbyint(co * r)), c.Y - LONG(std::nearbyint(s * r))};
    };
    const TPoint start = pointAt(AStartAngle);
    // Reusing the start for a full circle keeps rounding from separating the two ends, which would
    // leave a sliver or a gap.
    const TPoint end = ASweepAngle == 360 ? start : pointAt(AStartAngle + ASweepAngle);
    // Equal radials draw the whole ellipse. A narrow sweep whose ends round to the same pixel must
    // therefore be skipped: with both half-axes 10, 0 and 1 degree both give (10, 0) from the
    // centre. Above 180 degrees, equal ends mean a nearly full circle, so it is drawn.
    if (start != end || ASweepAngle > 180) Pie(R, start, end);
}

// ---- Bitmaps

void TcxCanvas::RotateBitmap(TBitmap* ABitmap, TcxRotationAngle ARotationAngle, bool AFlipVertically) {
    if (!ABitmap || ABitmap->Empty() || (ARotationAngle == ra0 && !AFlipVertically)) return;
    const Integer W = ABitmap->Width(), H = ABitmap->Height();
    const std::vector<DWORD> source = ReadPixels(ABitmap);
    const bool quarter = ARotationAngle == raPlus90 || ARotationAngle == raMinus90;
    const Integer newWidth = quarter ? H : W, newHeight = quarter ? W : H;
    // A separate target is needed because pixels move to places whose old content has yet to be
    // read. Each source pixel maps to exactly one target pixel, so the target is filled
    // completely.
    std::vector<DWORD> target(source.size());
    for (Integer i = 0; i < H; ++i)
        for (Integer j = 0; j < W; ++j) {
            // i and j are the source row and column. In a bitmap 3 wide and 2 high, raPlus90 sends
            // the top right pixel (i = 0, j = 2) to row 0, column 0. The flip applies after the
            // turn and mirrors just the row.
            Integer row = 0, column = 0;
            switch (ARotationAngle) {
                // Reached only with the flip set, because the plain case has already returned.
                case ra0: row = H - 1 - i; column = j; break;
                case raPlus90: row = AFlipVertically ? j : W - 1 - j; column = i; break;
                case raMinus90: row = AFlipVertically ? W - 1 - j : j; column = H - 1 - i; break;
                // A half turn followed by a vertical flip leaves the rows in place and mirrors the
                // columns.
                case ra180: row = AFlipVertically ? i : H - 1 - i; column = W - 1 - j; break;
            }
            // The target index uses the new width and the source index the old one; they differ
            // after a quarter turn of a bitmap that is not square.
            target[std::size_t(row) * std::size_t(newWidth) + std::size_t(column)] =
                source[std::size_t(i) * std::size_t(W) + std::size_t(j)];
        }
    WritePixels(ABitmap, newWidth, newHeight, target);
}

void TcxCanvas::FlipHorizontally(TBitmap* ABitmap) {
    if (!ABitmap || ABitmap->Empty()) return;
    const Integer W = ABitmap->Width(), H = ABitmap->Height();
    std::vector<DWORD> pixels = ReadPixels(ABitmap);
    for (Integer i = 0; i < H; ++i) {
        // Reversing the pixels within a row mirrors it in place, so the size and the row order do
        // not change.
        auto row = pixels.begin() + std::ptrdiff_t(i) * W;
        std::reverse(row, row + W);
    }
    WritePixels(ABitmap, W, H, pixels);
}

void TcxCanvas::TransparentDraw(Integer X, Integer Y, TBitmap* ABitmap, Byte AAlpha, TBitmap* ABackground) {
    if (!ABitmap || ABitmap->Empty()) return;
    const Integer w = ABitmap->Width(), h = ABitmap->Height();
    // The blend is composed in a buffer, so the canvas receives the finished picture in one draw.
    // ABackground is placed at the buffer's (0, 0) and must therefore already correspond to the
    // area at X, Y.
    TBitmap buffer(w, h);
    buffer.SetPixelFormat(pf32bit);
    if (ABackground)
        buffer.Canvas()->Draw(0, 0, ABackground);
    else
        BitBlt(buffer.Canvas()->Handle(), 0, 0, w, h, Handle(), X, Y, SRCCOPY);
    BLENDFUNCTION blend;
    blend.SourceConstantAlpha = AAlpha;
    AlphaBlend(buffer.Canvas()->Handle(), 0, 0, w, h, ABitmap->Canvas()->Handle(), 0, 0, w, h, blend);
    Draw(X, Y, &buffer);
}

// ---- Stacks

void TcxCanvas::SaveDC() {
    // The lock stays held until the matching RestoreDC, so a save without its restore leaves the
    // canvas locked.
    FCanvas->Lock();
    HDC dc = Handle();
    FSavedDCs.push_back({dc, ::SaveDC(dc)});
}

void TcxCanvas::RestoreDC() {
    if (FSavedDCs.empty()) return;
    const TcxDCState state = FSavedDCs.back();
    // The canvas goes back to the context that was saved, even if it has been given another handle
    // since. Restoring by saved level also drops later saves still open on that context.
    FCanvas->SetHandle(state.Handle);
    ::RestoreDC(state.Handle, state.State);
    // The context now holds the objects it had when saved, not those the host canvas believes
    // selected: make it select its own again before the next drawing.
    FCanvas->Refresh();
    FSavedDCs.pop_back();
    FCanvas->Unlock();
}

void TcxCanvas::SaveState() {
    // Pushes an entry on the stack of device contexts as well, which RestoreState pops through
    // RestoreDC. SaveDC and SaveState calls must therefore nest strictly, or the wrong entry is
    // restored.
    SaveDC();
    TcxCanvasState state;
    state.Font = std::make_unique<TFont>();
    // The contents are copied, because the canvas's own font, brush and pen objects may be changed
    // in place while the state is saved.
    state.Font->Assign(Font());
    state.Brush = std::make_unique<TBrush>();
    state.Brush->Assign(Brush());
    state.Pen = std::make_unique<TPen>();
    state.Pen->Assign(Pen());
    FSavedStates.push_back(std::move(state));
}

void TcxCanvas::RestoreState() {
    if (FSavedStates.empty()) return;
    TcxCanvasState& state = FSavedStates.back();
    // The saved contents are assigned into the canvas's present objects. RestoreDC comes last, and
    // its refresh makes the canvas select them again.
    Font()->Assign(state.Font.get());
    Brush()->Assign(state.Brush.get());
    Pen()->Assign(state.Pen.get());
    FSavedStates.pop_back();
    RestoreDC();
}

// The region is stored in canvas coordinates and converted back with the origin in force at
// restore time. The origin must be the same at both moments for the same device area to return.
void TcxCanvas::SaveClipRegion() { FSavedRegions.push_back(GetClipRegion(true)); }

void TcxCanvas::RestoreClipRegion() {
    if (FSavedRegions.empty()) return;
    // Ownership moves out of the stack entry to SetClipRegion, which deletes the region. If there
    // was no clip when saving, the cxMaxClipRect rectangle is selected here, not the absence of a
    // clip.
    TcxRegion* region = FSavedRegions.back().release();
    FSavedRegions.pop_back();
    SetClipRegion(region, roSet, true, true);
}

// ---- Clip regions

std::unique_ptr<TcxRegion> TcxCanvas::GetClipRegion(bool AConsiderOrigin) {
    auto result = std::make_unique<TcxRegion>();
    if (GetClipRgn(Handle(), result->Handle()) != 1)
        SetRectRgn(result->Handle(), cxMaxClipRect.Left, cxMaxClipRect.Top, cxMaxClipRect.Right, cxMaxClipRect.Bottom);
    if (AConsiderOrigin) {
        const TPoint origin = DCOrigin();
        // The clip region is kept in device coordinates. With an origin of 20, a left edge at
        // device 50 becomes 30 on the canvas.
        result->Offset(-origin.X, -origin.Y);
    }
    return result;
}

void TcxCanvas::SetClipRegion(TcxRegion* ARegion, TcxRegionOperation AOperation, bool ADestroyRegion,
                              bool AConsiderOrigin) {
    if (!ARegion) return;
    if (AOperation == roSet) {
        TPoint origin;
        if (AConsiderOrigin) {
            origin = DCOrigin();
            // Selecting needs device coordinates, so the caller's region is shifted for the call
            // and shifted back below if it is not deleted.
            ARegion->Offset(origin);
        }
        // Windows selects a copy of the region, so ours can be deleted or moved straight
        // afterwards.
        SelectClipRgn(Handle(), ARegion->Handle());
        if (ADestroyRegion)
            delete ARegion;
        else if (AConsiderOrigin)
            ARegion->Offset(-origin.X, -origin.Y);
    } else {
        // The current clip is fetched in the same coordinates as ARegion, combined and then set
        // through the roSet branch, which converts it back. Combine disposes of ARegion if asked,
        // and the nested call owns and frees the combined region.
        auto clip = GetClipRegion(AConsiderOrigin);
        clip->Combine(ARegion, AOperation, ADestroyRegion);
        SetClipRegion(clip.release(), roSet, true, AConsiderOrigin);
    }
}

bool TcxCanvas::RectFullyVisible(const TRect& R) {
    auto clip = GetClipRegion(true);
    // R is fully visible when cutting it with the clip leaves it whole. An empty R answers true,
    // since both regions are then empty. Only the clip region is considered, not windows lying on
    // top.
    clip->Combine(R, roIntersect);
    TcxRegion whole(R);
    return clip->IsEqual(&whole);
}

std::unique_ptr<TcxRegion> TcxCanvas::PathToRegion(bool AConsiderOrigin) {
    // The conversion uses up the path in the device context, so a second call needs a newly
    // recorded path. The region comes back in device coordinates, hence the offset below.
    HRGN handle = ::PathToRegion(Handle());
    auto result = handle ? std::make_unique<TcxRegion>(handle) : std::make_unique<TcxRegion>();
    if (AConsiderOrigin) {
        const TPoint origin = DCOrigin();
        result->Offset(-origin.X, -origin.Y);
    }
    return result;
}

// ---- Parameters

void TcxCanvas::GetParams(TcxViewParams& AParams) const {
    // Bitmap is left as the caller had it. Font receives the canvas's own font object and not a
    // copy, so later changes to the canvas font show through it.
    AParams.Color = Brush()->Color();
    AParams.Font = Font();
    AParams.TextColor = Font()->Color();
}

void TcxCanvas::SetParams(const TcxViewParams& AParams) {
    SetBrushColor(AParams.Color);
    if (AParams.Font && AParams.Font != Font()) Font()->Assign(AParams.Font);
    // The text colour is set after the font, because assigning a font brings its colour along.
    // clNone and clDefault keep that colour.
    if (AParams.TextColor != clNone && AParams.TextColor != clDefault) Font()->SetColor(AParams.TextColor);
}

// ---- TcxControlCanvas

void TcxControlCanvas::BeginPaint() {
    HDC dc = Handle();
    // Remembers the origin the paint starts with. The brush origin is moved to match it, and the
    // old one is kept for EndPaint.
    GetWindowOrgEx(dc, &FOrigin);
    SetBrushOrgEx(dc, FOrigin.X, FOrigin.Y, &FBrushOrigin);
}

void TcxControlCanvas::EndPaint() {
    SetBrushOrgEx(Handle(), FBrushOrigin.X, FBrushOrigin.Y, nullptr);
    // With a zero origin, WindowOrg and SetWindowOrg behave like those of the base class outside a
    // paint.
    FOrigin = {0, 0};
    FBrushOrigin = {0, 0};
}

TPoint TcxControlCanvas::WindowOrg() {
    TPoint p = TcxCanvas::WindowOrg();
    // If the paint began at window origin (5, 0) and the context is now at (8, 0), the answer is
    // (3, 0). SetWindowOrg adds the same offset, so a value read here can be set again unchanged.
    return {p.X - FOrigin.X, p.Y - FOrigin.Y};
}

void TcxControlCanvas::SetWindowOrg(const TPoint& P) { TcxCanvas::SetWindowOrg({P.X + FOrigin.X, P.Y + FOrigin.Y}); }

TPoint TcxControlCanvas::DCOrigin() {
    // Uses the context's real window origin, not the shifted one from the override. Clip regions
    // are converted with this result and would be misplaced by FOrigin otherwise.
    TPoint viewport = ViewportOrg(), window = TcxCanvas::WindowOrg();
    return {viewport.X - window.X, viewport.Y - window.Y};
}
