// Painting of one edit button in the classic looks: the border and background of each style
// and state, then the ellipsis, arrow, glyph or text of its kind.

#include "controls/editors/cxEdit.h"
#include "controls/lookandfeel/dxOffice11.h"

#include <algorithm>

namespace {

struct TEditButtonColors {
    TColor Brush = clBtnFace;
    TColor Pen = clBtnText;
};

bool IsHotOrPressed(TcxEditButtonState AState) { return AState == ebsPressed || AState == ebsSelected; }

TColor FaceOrBackground(const TcxEditButtonViewInfoData& AData) {
    return AData.Transparent ? AData.BackgroundColor : clBtnFace;
}

// One-pixel bevel around R, which then shrinks by a pixel on each side.
void DrawButtonBevel(TcxCanvas* ACanvas, TRect& R, TColor ALeftTop, TColor ARightBottom) {
    ACanvas->DrawComplexFrame(R, ALeftTop, ARightBottom);
    InflateRect(&R, -1, -1);
}

void DrawButtonFrame(TcxCanvas* ACanvas, TRect& R, TColor AColor) {
    ACanvas->FrameRect(R, AColor);
    InflateRect(&R, -1, -1);
}

void DrawButtonSideLines(TcxCanvas* ACanvas, TRect& R, TColor AColor) {
    ACanvas->FillRect(TRect{R.Left, R.Top, R.Left + 1, R.Bottom}, AColor);
    ACanvas->FillRect(TRect{R.Right - 1, R.Top, R.Right, R.Bottom}, AColor);
    R.Left += 1;
    R.Right -= 1;
}

void Draw3DButtonBorder(TcxCanvas* ACanvas, const TcxEditButtonViewInfoData& AData, TRect& R, TEditButtonColors& C) {
    C.Brush = FaceOrBackground(AData);
    if (AData.State == ebsPressed) {
        DrawButtonFrame(ACanvas, R, clBtnShadow);
        DrawButtonFrame(ACanvas, R, C.Brush);
        return;
    }
    DrawButtonBevel(ACanvas, R, cl3DLight, cl3DDkShadow);
    DrawButtonBevel(ACanvas, R, clBtnHighlight, clBtnShadow);
}

void DrawFlatButtonBorder(TcxCanvas* ACanvas, const TcxEditButtonViewInfoData& AData, TRect& R, TEditButtonColors& C) {
    C.Brush = FaceOrBackground(AData);
    DrawButtonSideLines(ACanvas, R, C.Brush);
    if (AData.State == ebsPressed)
        DrawButtonBevel(ACanvas, R, clBtnShadow, clBtnHighlight);
    else
        DrawButtonBevel(ACanvas, R, clBtnHighlight, clBtnShadow);
}

void DrawSimpleButtonBorder(TcxCanvas* ACanvas, const TcxEditButtonViewInfoData& AData, TRect& R,
                            TEditButtonColors& C, const TcxEditButtonDrawContext& AContext) {
    if (!AContext.EditTransparent) DrawButtonFrame(ACanvas, R, AData.BackgroundColor);
    C.Brush = FaceOrBackground(AData);
    DrawButtonSideLines(ACanvas, R, C.Brush);
}

void DrawHotFlatButtonBorder(TcxCanvas* ACanvas, const TcxEditButtonViewInfoData& AData, TRect& R,
                             TEditButtonColors& C) {
    switch (AData.State) {
        case ebsPressed: C.Brush = clBtnText; break;
        case ebsSelected: C.Brush = clBtnShadow; break;
        default: C.Brush = clBtnFace; break;
    }
    if (AData.Transparent) C.Brush = AData.BackgroundColor;
    const bool nextToEditArea = AData.LeftAlignment ? AData.Rightmost : AData.Leftmost;
    if (nextToEditArea) {
        DrawButtonFrame(ACanvas, R, clBtnShadow);
    } else {
        ACanvas->FillRect(TRect{R.Left, R.Top, R.Right, R.Top + 1}, clBtnShadow);
        ACanvas->FillRect(TRect{R.Left, R.Bottom - 1, R.Right, R.Bottom}, clBtnShadow);
        R.Top += 1;
        R.Bottom -= 1;
        const TRect outer = AData.LeftAlignment ? TRect{R.Left, R.Top, R.Left + 1, R.Bottom}
                                                : TRect{R.Right - 1, R.Top, R.Right, R.Bottom};
        const TRect inner = AData.LeftAlignment ? TRect{R.Right - 1, R.Top, R.Right, R.Bottom}
                                                : TRect{R.Left, R.Top, R.Left + 1, R.Bottom};
        ACanvas->FillRect(outer, clBtnShadow);
        ACanvas->FillRect(inner, C.Brush);
        R.Left += 1;
        R.Right -= 1;
    }
    if (!IsHotOrPressed(AData.State))
        C.Pen = clBtnText;
    else
        C.Pen = AData.Transparent && AData.State == ebsSelected ? clBtnShadow : clWindow;
    DrawButtonSideLines(ACanvas, R, C.Brush);
}

TColor Office11NormalButtonColor() {
    return cxLookAndFeelPaintersManager->GetPainter(lfsOffice11)->ButtonColor(cxbsNormal);
}

// Answers the background rectangle; R becomes the content rectangle.
TRect DrawUltraFlatButtonBorder(TcxCanvas* ACanvas, const TcxEditButtonViewInfoData& AData, TRect& R,
                                TEditButtonColors& C, const TcxEditButtonDrawContext& AContext) {
    const bool office11 = AData.Style == btsOffice11;
    if (AData.Transparent)
        C.Brush = AData.BackgroundColor;
    else if (AData.State == ebsDisabled)
        C.Brush = clBtnFace;
    else if (AData.State == ebsNormal)
        C.Brush = office11 ? Office11NormalButtonColor() : clBtnFace;
    else
        C.Brush = GetEditButtonHotColor(AData.State == ebsPressed, office11);
    const TColor frameColor = GetHighlightBorderColor(office11);
    const bool hot = IsHotOrPressed(AData.State);
    if (!hot || !AContext.HasOuterBorder) {
        if (hot)
            ACanvas->FrameRect(R, frameColor);
        else if (!AContext.EditTransparent)
            ACanvas->FrameRect(R, AData.BackgroundColor);
        InflateRect(&R, -1, -1);
        const TRect background = R;
        R.Left += 1;
        R.Right -= 1;
        return background;
    }
    const bool leftIsOuterEdge = AData.LeftAlignment && AData.Leftmost;
    const bool rightIsOuterEdge = !AData.LeftAlignment && AData.Rightmost;
    if (!leftIsOuterEdge && R.Left != AContext.BorderRect.Left) {
        ACanvas->FillRect(TRect{R.Left, R.Top, R.Left + 1, R.Bottom}, frameColor);
        R.Left += 1;
    }
    if (!rightIsOuterEdge && R.Right != AContext.BorderRect.Right) {
        ACanvas->FillRect(TRect{R.Right - 1, R.Top, R.Right, R.Bottom}, frameColor);
        R.Right -= 1;
    }
    const TRect background = R;
    InflateRect(&R, -1, -1);
    return background;
}

// Draws the border; answers the background rectangle and leaves the content rectangle in R.
TRect DrawEditButtonBorder(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton, TRect& R, TEditButtonColors& C,
                           const TcxEditButtonDrawContext& AContext) {
    TcxEditButtonViewInfoData& data = AButton->Data;
    TcxEditButtonStyle style = data.Style == btsDefault ? bts3D : data.Style;
    if (style == btsSimple && IsHotOrPressed(data.State)) style = btsFlat;
    switch (style) {
        case btsFlat: DrawFlatButtonBorder(ACanvas, data, R, C); break;
        case btsSimple: DrawSimpleButtonBorder(ACanvas, data, R, C, AContext); break;
        case btsHotFlat: DrawHotFlatButtonBorder(ACanvas, data, R, C); break;
        case btsUltraFlat:
        case btsOffice11: return DrawUltraFlatButtonBorder(ACanvas, data, R, C, AContext);
        default: Draw3DButtonBorder(ACanvas, data, R, C); break;
    }
    return R;
}

// Draws twice for a disabled button: highlight one pixel right and down, then shadow.
template <typename F>
void DrawEnabledOrEmbossed(bool AEnabled, TColor AColor, F ADraw) {
    if (AEnabled) {
        ADraw(AColor, 0);
        return;
    }
    ADraw(clBtnHighlight, 1);
    ADraw(clBtnShadow, 0);
}

void DrawEllipsis(TcxCanvas* ACanvas, const TRect& R, bool AOffset, bool AEnabled, TColor AColor) {
    const Integer side = R.Width() > 11 ? 2 : 1;
    const Integer width = side * 3 + 4;
    Integer x = R.Left + (R.Width() - width) / 2;
    Integer y = R.Top + (R.Height() - side) / 2;
    if (AOffset && x + width < R.Right && y + side < R.Bottom) {
        ++x;
        ++y;
    }
    DrawEnabledOrEmbossed(AEnabled, AColor, [&](TColor AColor1, Integer AShift) {
        for (Integer i = 0; i < 3; ++i) {
            const Integer left = x + AShift + i * (side + 2);
            ACanvas->FillRect(TRect{left, y + AShift, left + side, y + AShift + side}, AColor1);
        }
    });
}

void DrawDownArrow(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton, TRect R, bool AOffset, bool AEnabled,
                   TColor AColor, const TcxEditButtonDrawContext& AContext) {
    const TRect& bounds = AButton->Bounds;
    const Integer widthDifference = bounds.Width() - R.Width();
    Integer left = widthDifference / 2, right = widthDifference / 2;
    if (widthDifference % 2) (AOffset ? right : left) += 1;
    else if (AOffset) {
        ++left;
        --right;
    }
    R.Left -= left;
    R.Right += right;
    if (AContext.IsInplace) {
        const Integer heightDifference = bounds.Height() - R.Height();
        Integer top = heightDifference / 2, bottom = heightDifference / 2;
        if (heightDifference % 2) (AOffset ? bottom : top) += 1;
        R.Top -= top;
        R.Bottom += bottom;
    }
    if (AOffset) OffsetRect(&R, 0, 1);
    TcxCustomLookAndFeelPainter* painter = cxLookAndFeelPaintersManager->GetPainter(lfsStandard);
    DrawEnabledOrEmbossed(AEnabled, AColor, [&](TColor AColor1, Integer AShift) {
        TRect arrow = R;
        OffsetRect(&arrow, AShift, AShift);
        painter->DrawArrow(ACanvas, arrow, adDown, AColor1);
    });
}

void DrawGlyphContent(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton, const TRect& R, bool AOffset,
                      bool AEnabled) {
    TBitmap* glyph = AButton->Glyph;
    if (IsBitmapUsable(glyph)) {
        Integer x = R.Left + (R.Width() - glyph->Width()) / 2;
        Integer y = R.Top + (R.Height() - glyph->Height()) / 2;
        if (AOffset && x + glyph->Width() < R.Right && y + glyph->Height() < R.Bottom) {
            ++x;
            ++y;
        }
        DrawEditGlyph(ACanvas, x, y, nullptr, clNone, AEnabled, glyph);
        return;
    }
    TCustomImageList* images = AButton->Images;
    if (!IsImageListUsable(images) || AButton->ImageIndex < 0 || AButton->ImageIndex >= images->Count()) return;
    Integer x = R.Left + (R.Width() - images->Width()) / 2;
    Integer y = R.Top + (R.Height() - images->Height()) / 2;
    if (AOffset && x + images->Width() < R.Right && y + images->Height() < R.Bottom) {
        ++x;
        ++y;
    }
    images->Draw(ACanvas->Canvas(), x, y, AButton->ImageIndex, AEnabled);
}

void DrawTextContent(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton, TRect R, bool AOffset, bool AEnabled,
                     const TEditButtonColors& C, const TcxEditButtonDrawContext& AContext) {
    const TcxEditButtonViewInfoData& data = AButton->Data;
    ACanvas->Brush()->SetStyle(bsClear);
    if (AContext.Font) ACanvas->Font()->Assign(AContext.Font);
    InflateRect(&R, -1, AContext.IsInplace ? 0 : -1);
    R.Right -= 1;
    TColor color = data.Style == btsHotFlat && IsHotOrPressed(data.State) ? C.Pen : data.TextColor;
    if (color == clDefault) color = AContext.EditTextColor;
    if (AOffset) OffsetRect(&R, 1, 1);
    Integer flags = tfSingleLine | tfAlignVCenter | tfEndEllipsis | tfShowPrefix;
    if (data.ContentAlignment == taRightJustify)
        flags |= tfAlignRight;
    else if (data.ContentAlignment == taCenter)
        flags |= tfAlignHCenter;
    DrawEnabledOrEmbossed(AEnabled, color, [&](TColor AColor1, Integer AShift) {
        TRect text = R;
        OffsetRect(&text, AShift, AShift);
        ACanvas->Font()->SetColor(AColor1);
        ACanvas->DrawTexT(data.Caption, text, flags, true);
    });
    ACanvas->Brush()->SetStyle(bsSolid);
}

void DrawEditButtonContent(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton, const TRect& R,
                           const TEditButtonColors& C, const TcxEditButtonDrawContext& AContext) {
    const TcxEditButtonViewInfoData& data = AButton->Data;
    const bool offset = data.State == ebsPressed && AContext.OffsetContent;
    const bool enabled = data.State != ebsDisabled;
    ACanvas->SaveClipRegion();
    ACanvas->IntersectClipRect(R);
    switch (data.Kind) {
        case bkEllipsis: DrawEllipsis(ACanvas, R, offset, enabled, C.Pen); break;
        case bkDown: DrawDownArrow(ACanvas, AButton, R, offset, enabled, C.Pen, AContext); break;
        case bkGlyph: DrawGlyphContent(ACanvas, AButton, R, offset, enabled); break;
        case bkText: DrawTextContent(ACanvas, AButton, R, offset, enabled, C, AContext); break;
    }
    ACanvas->RestoreClipRegion();
}

// An Office 2003 button with Gradient set runs its state's two colours from the top of the
// editor's border to its bottom (a pixel in from both while normal), so buttons side by side
// show one band.
bool DrawsOffice11Gradient(const TcxEditButtonViewInfoData& AData) {
    return AData.Style == btsOffice11 && AData.Gradient && !AData.Transparent && AData.State != ebsDisabled;
}

void DrawEditButtonBackground(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton, const TRect& ABackground,
                              const TEditButtonColors& C, const TcxEditButtonDrawContext& AContext) {
    const TcxEditButtonViewInfoData& data = AButton->Data;
    if (!DrawsOffice11Gradient(data)) {
        ACanvas->FillRect(ABackground, C.Brush);
        return;
    }
    const TdxOffice11Colors& colors = Office11Colors();
    TColor first = colors.GradientColor1, second = colors.GradientColor2;
    if (data.State == ebsPressed) first = colors.PressedColor1, second = colors.PressedColor2;
    if (data.State == ebsSelected) first = colors.HotColor1, second = colors.HotColor2;
    TRect band{ABackground.Left, AContext.BorderRect.Top, ABackground.Right, AContext.BorderRect.Bottom};
    if (data.State == ebsNormal) InflateRect(&band, 0, -1);
    ACanvas->SaveClipRegion();
    ACanvas->IntersectClipRect(ABackground);
    FillOffice11GradientRect(ACanvas->Handle(), band, first, false, second);
    ACanvas->RestoreClipRegion();
}

}  // namespace

void DrawEditButtonFrame(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton, const TcxEditButtonDrawContext& AContext) {
    AButton->Data.BackgroundColor = AContext.EditBackgroundColor;
    TEditButtonColors colors;
    TRect content = AButton->Bounds;
    const TRect background = DrawEditButtonBorder(ACanvas, AButton, content, colors, AContext);
    DrawEditButtonBackground(ACanvas, AButton, background, colors, AContext);
}

void DrawEditButton(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton, const TcxEditButtonDrawContext& AContext) {
    AButton->Data.BackgroundColor = AContext.EditBackgroundColor;
    if (IsRectEmpty(&AButton->VisibleBounds)) return;
    TRect inside;
    const bool clipped = !IntersectRect(&inside, &AButton->Bounds, &AContext.BorderRect) ||
                         inside != AButton->Bounds;
    if (clipped) {
        ACanvas->SaveClipRegion();
        ACanvas->IntersectClipRect(AButton->VisibleBounds);
    }
    TEditButtonColors colors;
    TRect content = AButton->Bounds;
    const TRect background = DrawEditButtonBorder(ACanvas, AButton, content, colors, AContext);
    DrawEditButtonBackground(ACanvas, AButton, background, colors, AContext);
    if (!IsRectEmpty(&content)) DrawEditButtonContent(ACanvas, AButton, content, colors, AContext);
    if (clipped) ACanvas->RestoreClipRegion();
}
