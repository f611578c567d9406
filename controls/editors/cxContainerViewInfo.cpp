// The container's view info (what is drawn where) and the region, border and drawing routines
// that the container, its popups and the editors share.

#include "controls/editors/cxContainer.h"

#include "controls/core/dxThemeManager.h"
#include "controls/core/dxUxTheme.h"
#include "platform/win/Region.h"
#include "platform/win/Windows.h"

namespace {

// Distance the shadow reaches right and down. The window region and the painted strips both use
// it, so they stay in step.
constexpr Integer containerShadowSize = 3;

}  // namespace

Integer ContainerBorderWidth(TcxContainerBorderStyle ABorderStyle) {
    switch (ABorderStyle) {
        case cbsNone: return 0;
        case cbsThick:
        case cbsFlat:
        case cbs3D: return 2;
        case cbsSingle:
        case cbsUltraFlat:
        case cbsOffice11: break;
    }
    return 1;
}

// Moves a side inward only when AEdges lacks it. With R {0,0,100,20}, a width of 2 and only bLeft
// in AEdges the result is {0,2,98,18}.
TRect ShrinkRectByBorders(const TRect& R, Integer ABorderWidth, TcxBorders AEdges) {
    TRect result = R;
    if (!AEdges.Contains(bLeft)) result.Left += ABorderWidth;
    if (!AEdges.Contains(bTop)) result.Top += ABorderWidth;
    if (!AEdges.Contains(bRight)) result.Right -= ABorderWidth;
    if (!AEdges.Contains(bBottom)) result.Bottom -= ABorderWidth;
    return result;
}

void FillRectAroundRect(TcxCanvas* ACanvas, const TRect& R, const TRect& AInnerRect, TColor AColor) {
    if (IsRectEmpty(&R) || R == AInnerRect) return;
    if (IsRectEmpty(&AInnerRect)) {
        ACanvas->FillRect(R, AColor);
        return;
    }
    // The top and bottom strips take the full width and the side strips only the inner height, so
    // no corner is painted twice while AInnerRect lies inside R.
    ACanvas->FillRect(TRect{R.Left, R.Top, R.Right, AInnerRect.Top}, AColor);
    ACanvas->FillRect(TRect{R.Left, AInnerRect.Bottom, R.Right, R.Bottom}, AColor);
    ACanvas->FillRect(TRect{R.Left, AInnerRect.Top, AInnerRect.Left, AInnerRect.Bottom}, AColor);
    ACanvas->FillRect(TRect{AInnerRect.Right, AInnerRect.Top, R.Right, AInnerRect.Bottom}, AColor);
}

// Joins the bounds, reduced by AExtent, with the same rectangle moved by the shadow size:
// {0,0,100,20} with no extent is joined with {3,3,103,23}. Null means that no region is wanted;
// otherwise the caller owns the result.
TcxRegion* CreateShadowRegion(const TRect& ABounds, const TRect& AExtent, const TRect& ACutOut, bool AShadow,
                              bool ANativeBorder) {
    if (!AShadow || ANativeBorder) return nullptr;
    TRect bounds = ABounds;
    bounds.Left += AExtent.Left;
    bounds.Top += AExtent.Top;
    bounds.Right -= AExtent.Right;
    bounds.Bottom -= AExtent.Bottom;
    auto* region = new TcxRegion(bounds);
    TRect shadow = bounds;
    OffsetRect(&shadow, containerShadowSize, containerShadowSize);
    region->Combine(shadow, roAdd);
    if (!IsRectEmpty(&ACutOut)) region->Combine(ACutOut, roSubtract);
    return region;
}

// Takes ownership of ARegion, where null removes the window's region. When the old and new regions
// are equal, or both are absent, the window is left alone, which spares a repaint.
void ApplyWindowRegion(HWND AWindow, TcxRegion* ARegion) {
    std::unique_ptr<TcxRegion> region(ARegion);
    TcxRegion current;
    const bool currentIsNone = GetWindowRgn(AWindow, current.Handle()) == ERROR || current.IsEmpty();
    const bool newIsNone = !region || region->IsEmpty();
    if (currentIsNone && newIsNone) return;
    if (!currentIsNone && !newIsNone && region->IsEqual(&current)) return;
    HRGN handle = nullptr;
    // The system owns a handle once SetWindowRgn has accepted it, so it is detached here first;
    // otherwise the unique_ptr would still hold it on return.
    if (region) {
        handle = region->Handle();
        region->SetHandle(nullptr);
    }
    SetWindowRgn(AWindow, handle, TRUE);
}

void ApplyShadowRegion(HWND AWindow, const TRect& ABounds, const TRect& AExtent, const TRect& ACutOut, bool AShadow,
                       bool ANativeBorder) {
    ApplyWindowRegion(AWindow, CreateShadowRegion(ABounds, AExtent, ACutOut, AShadow, ANativeBorder));
}

void PaintContainerShadow(TcxCanvas* ACanvas, const TRect& R) {
    const TRect bottom{R.Left + containerShadowSize, R.Bottom, R.Right, R.Bottom + containerShadowSize};
    const TRect right{R.Right, R.Top + containerShadowSize, R.Right + containerShadowSize,
                      R.Bottom + containerShadowSize};
    ACanvas->FillRect(bottom, clBtnShadow);
    ACanvas->FillRect(right, clBtnShadow);
    // The strips leave the clip region so that later painting cannot cover them. For R
    // {0,0,100,20} they are {3,20,100,23} and {100,3,103,23}.
    ACanvas->ExcludeClipRect(bottom);
    ACanvas->ExcludeClipRect(right);
}

// ---- TcxContainerViewInfo

void TcxContainerViewInfo::Assign(TObject* Source) {
    // Only ClientRect is copied, and a source of another type changes nothing.
    if (auto* source = dynamic_cast<TcxContainerViewInfo*>(Source)) ClientRect = source->ClientRect;
}

TcxRegion* TcxContainerViewInfo::GetUpdateRegion(TcxContainerViewInfo*) { return new TcxRegion(); }

void TcxContainerViewInfo::Offset(Integer DX, Integer DY) {
    OffsetRect(&BorderRect, DX, DY);
    OffsetRect(&Bounds, DX, DY);
    OffsetRect(&ClientRect, DX, DY);
}

void TcxContainerViewInfo::Paint(TcxCanvas* ACanvas) { PaintContent(ACanvas); }

void TcxContainerViewInfo::UpdateStyle(TcxContainerStyle* AStyle) {
    TcxLookAndFeel* lookAndFeel = AStyle->LookAndFeel();
    // DrawBorder calls through Painter, so it must be set before the first non-native paint.
    Painter = lookAndFeel->Painter();
    UseSkins = lookAndFeel->SkinPainter() != nullptr;
}

void TcxContainerViewInfo::DrawBorder(TcxCanvas* ACanvas, TRect R) {
    Painter->DrawContainerBorder(ACanvas, R, BorderStyle, BorderWidth, BorderColor, Edges);
}

void TcxContainerViewInfo::PaintContent(TcxCanvas* ACanvas) {
    if (NativeStyle) {
        PaintNativeContent(ACanvas);
        return;
    }
    // The shadow goes around the rectangle without a missing right or bottom edge, while the
    // painter gets the rectangle with all four. For BorderRect {2,2,98,18}, a width of 2 and no
    // bRight, the shadow is laid around {0,0,98,20} and the border drawn in {0,0,100,20}.
    TRect R = BorderRect;
    R.Left -= BorderWidth;
    R.Top -= BorderWidth;
    if (Edges.Contains(bRight)) R.Right += BorderWidth;
    if (Edges.Contains(bBottom)) R.Bottom += BorderWidth;
    if (Shadow) PaintContainerShadow(ACanvas, R);
    if (!Edges.Contains(bRight)) R.Right += BorderWidth;
    if (!Edges.Contains(bBottom)) R.Bottom += BorderWidth;
    DrawBorder(ACanvas, R);
    ACanvas->FillRect(BorderRect, BackgroundColor());
}

// Reached only with visual styles, which this platform lacks; kept for the theme's colours.
void TcxContainerViewInfo::PaintNativeContent(TcxCanvas* ACanvas) {
    if (BorderStyle == cbsNone) {
        ACanvas->FillRect(Bounds, BackgroundColor());
        return;
    }
    // Without a theme, content stays equal to Bounds, so the background fills it all and
    // FillRectAroundRect returns at once.
    TRect content = Bounds;
    if (HTHEME theme = OpenThemedObject(ThemedObjectType))
        GetThemeBackgroundContentRect(theme, ACanvas->Handle(), 1, NativeState, Bounds, content);
    ACanvas->FillRect(content, BackgroundColor());
    FillRectAroundRect(ACanvas, Bounds, content, BorderColor);
}
