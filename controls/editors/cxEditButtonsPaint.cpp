// The edit view info's painting of one button: the border of each look (a step per look that a
// descendant may replace), the background (the theme's, the skin's or a fill), then the
// ellipsis, arrow, glyph or text of its kind.

#include "controls/editors/cxEdit.h"
#include "controls/core/dxThemeManager.h"
#include "controls/core/dxUxTheme.h"
#include "controls/lookandfeel/cxLookAndFeelPainters.h"
#include "controls/lookandfeel/dxOffice11.h"

#include <algorithm>

namespace {

// What a border step hands on: Brush for the background fill, Pen for the content. The defaults
// stand where a look sets neither.
struct TEditButtonColors {
    TColor Brush = clBtnFace;
    TColor Pen = clBtnText;
};

bool IsHotOrPressed(TcxEditButtonState AState) { return AState == ebsPressed || AState == ebsSelected; }

// A transparent button takes the editor's background in place of the button face.
TColor FaceOrBackground(const TcxEditButtonViewInfoData& AData) {
    return AData.Transparent ? AData.BackgroundColor : clBtnFace;
}

// One-pixel bevel around R, which then shrinks by a pixel on each side.
void DrawButtonBevel(TcxCanvas* ACanvas, TRect& R, TColor ALeftTop, TColor ARightBottom) {
    ACanvas->DrawComplexFrame(R, ALeftTop, ARightBottom);
    InflateRect(&R, -1, -1);
}

// R is both input and result, so calls in a row draw nested frames, each one pixel further in.
void DrawButtonFrame(TcxCanvas* ACanvas, TRect& R, TColor AColor) {
    ACanvas->FrameRect(R, AColor);
    InflateRect(&R, -1, -1);
}

// Only the left and right edges are painted, so R loses two pixels of width and keeps its height.
void DrawButtonSideLines(TcxCanvas* ACanvas, TRect& R, TColor AColor) {
    ACanvas->FillRect(TRect{R.Left, R.Top, R.Left + 1, R.Bottom}, AColor);
    ACanvas->FillRect(TRect{R.Right - 1, R.Top, R.Right, R.Bottom}, AColor);
    R.Left += 1;
    R.Right -= 1;
}

void Draw3DButtonBorder(TcxCanvas* ACanvas, const TcxEditButtonViewInfoData& AData, TRect& R, TEditButtonColors& C) {
    C.Brush = FaceOrBackground(AData);
    // Both branches use up two pixels on each side, so the content area keeps its size when the
    // button is pressed: 20 by 18 leaves 16 by 14.
    if (AData.State == ebsPressed) {
        DrawButtonFrame(ACanvas, R, clBtnShadow);
        DrawButtonFrame(ACanvas, R, C.Brush);
        return;
    }
    DrawButtonBevel(ACanvas, R, cl3DLight, cl3DDkShadow);
    DrawButtonBevel(ACanvas, R, clBtnHighlight, clBtnShadow);
}

// The side lines and the bevel together take four pixels of width and two of height: 17 by 20
// leaves 13 by 18.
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
    // R shrinks only when the frame is drawn. A 17 by 20 button leaves 13 by 18 in an opaque
    // editor and 15 by 20 in a transparent one.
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
    // This comes after the switch because transparency overrides the colour of every state.
    if (AData.Transparent) C.Brush = AData.BackgroundColor;
    // Buttons on the left side meet the edit area with their rightmost one, buttons on the right
    // side with their leftmost. That button gets a full frame. The others leave out the line on
    // their inner side, so two neighbours show one line between them and not two.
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
        // The inner edge is filled with the brush colour instead of a line, so both branches take
        // one pixel from each side.
        ACanvas->FillRect(inner, C.Brush);
        R.Left += 1;
        R.Right -= 1;
    }
    // A hot or pressed button has a dark fill, on which the normal text colour would be hard to
    // see or vanish. A transparent one has no such fill, so its selected state uses the shadow
    // colour.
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
    // Transparency is tested first, so the state colours apply only to opaque buttons.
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
        // R shrinks whether or not a frame was drawn. From 17 by 20 the background becomes 15 by
        // 18, and the content, a further pixel in at left and right, 13 by 18.
        InflateRect(&R, -1, -1);
        const TRect background = R;
        R.Left += 1;
        R.Right -= 1;
        return background;
    }
    // A hot button inside an outer border draws only dividing lines; the side on the editor's own
    // edge is left to that border. For the rightmost of the right-hand buttons, 17 by 20 and clear
    // of the border's left edge, only the left line is drawn: the background is 16 by 20 and the
    // content 14 by 18.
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

// Draws twice for a disabled button: highlight one pixel right and down, then shadow.
template <typename F>
void DrawEnabledOrEmbossed(bool AEnabled, TColor AColor, F ADraw) {
    if (AEnabled) {
        ADraw(AColor, 0);
        return;
    }
    // The order matters: the shadow pass must come last to lie over the highlight.
    ADraw(clBtnHighlight, 1);
    ADraw(clBtnShadow, 0);
}

void DrawEllipsis(TcxCanvas* ACanvas, const TRect& R, bool AOffset, bool AEnabled, TColor AColor) {
    const Integer side = R.Width() > 11 ? 2 : 1;
    // Three dots with two gaps of two pixels: 10 pixels for dots of 2, 7 for dots of 1. In a
    // rectangle 13 wide the dots are 2 wide and start at offsets 1, 5 and 9.
    const Integer width = side * 3 + 4;
    Integer x = R.Left + (R.Width() - width) / 2;
    Integer y = R.Top + (R.Height() - side) / 2;
    // The pressed shift is made only if the dots still end inside the rectangle. In the 13-pixel
    // case 1 + 10 is below 13, so there is room across.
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
    // The border's pixels are given back to the width, so the arrow is laid out for the whole
    // button. R is a copy, and the caller's clip to the content rectangle still holds. When not
    // pressed, a difference of 4 is split 2 and 2, and one of 5 gives 3 on the left and 2 on the
    // right.
    const Integer widthDifference = bounds.Width() - R.Width();
    Integer left = widthDifference / 2, right = widthDifference / 2;
    if (widthDifference % 2) (AOffset ? right : left) += 1;
    else if (AOffset) {
        ++left;
        --right;
    }
    R.Left -= left;
    R.Right += right;
    // Only an in-place editor gives back the height too; elsewhere the arrow keeps the height of
    // the content rectangle.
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
        // Each pass shifts its own copy, so the highlight's offset does not carry over to the
        // shadow.
        TRect arrow = R;
        OffsetRect(&arrow, AShift, AShift);
        painter->DrawArrow(ACanvas, arrow, adDown, AColor1);
    });
}

void DrawGlyphContent(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton, const TRect& R, bool AOffset,
                      bool AEnabled) {
    TBitmap* glyph = AButton->Glyph;
    // A usable bitmap wins over the image list, which is looked at only when there is none.
    if (IsBitmapUsable(glyph)) {
        Integer x = R.Left + (R.Width() - glyph->Width()) / 2;
        Integer y = R.Top + (R.Height() - glyph->Height()) / 2;
        // A pressed glyph moves one pixel only if it still fits. A glyph 16 wide in 20 starts at 2
        // and ends at 18, so it may move across; in 16 it starts at 0, ends on the edge and stays.
        if (AOffset && x + glyph->Width() < R.Right && y + glyph->Height() < R.Bottom) {
            ++x;
            ++y;
        }
        DrawEditGlyph(ACanvas, x, y, nullptr, clNone, AEnabled, glyph);
        return;
    }
    TCustomImageList* images = AButton->Images;
    // An index of -1, or one past the end of the list, draws nothing.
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
    // A clear brush lets the button's background show through the text; the solid style is put
    // back at the end for later drawing.
    ACanvas->Brush()->SetStyle(bsClear);
    if (AContext.Font) ACanvas->Font()->Assign(AContext.Font);
    // In-place text keeps the full height. With the extra pixel taken from the right, 40 by 18
    // becomes 37 by 18 in place and 37 by 16 elsewhere.
    InflateRect(&R, -1, AContext.IsInplace ? 0 : -1);
    R.Right -= 1;
    // On a hot or pressed hot-flat button the pen chosen by the border step wins, since it was
    // picked to suit that fill. Otherwise the button's own text colour counts, and clDefault falls
    // back to the editor's.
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

// An Office 2003 button with Gradient set runs its state's two colours from the top of the
// editor's border to its bottom (a pixel in from both while normal), so buttons side by side
// show one band.
bool DrawsOffice11Gradient(const TcxEditButtonViewInfoData& AData) {
    return AData.Style == btsOffice11 && AData.Gradient && !AData.Transparent && AData.State != ebsDisabled;
}

// Glyph and text buttons share the plain skin button, as DrawButtonContent adds their picture or
// caption itself.
TcxEditBtnKind SkinButtonKind(TcxEditButtonKind AKind) {
    switch (AKind) {
        case bkEllipsis: return cxbkEllipsisBtn;
        case bkDown: return cxbkComboBtn;
        default: return cxbkEditorBtn;
    }
}

// Part and state numbers have a meaning only within one theme class, so the class must suit the
// button's NativePart.
HTHEME ButtonTheme(const TcxEditButtonViewInfoData& AData) {
    return OpenThemedObject(AData.ComboBoxStyle ? totComboBox : totButton);
}

// A border step of the classic looks on the context's terms: the content rectangle is what
// the border leaves; the background is that too unless the look answers its own.
template <typename F>
void ClassicBorder(TRect& ARect, TRect& AContentRect, TColor& APenColor, TColor& ABrushColor, F ADraw) {
    TEditButtonColors colors;
    // The step shrinks a copy, so ARect is still whole while it runs and then takes the background
    // the step returns.
    TRect content = ARect;
    ARect = ADraw(content, colors);
    AContentRect = content;
    APenColor = colors.Pen;
    ABrushColor = colors.Brush;
}

}  // namespace

TcxButtonState SkinButtonState(TcxEditButtonState AState) {
    switch (AState) {
        case ebsDisabled: return cxbsDisabled;
        case ebsPressed: return cxbsPressed;
        case ebsSelected: return cxbsHot;
        default: return cxbsNormal;
    }
}

// Only the side of the editor counts here, not the button's place among its neighbours.
TcxEditBtnPosition SkinButtonPosition(const TcxEditButtonViewInfoData& AData) {
    return AData.LeftAlignment ? cxbpLeft : cxbpRight;
}

// ---- The looks' border steps

void TcxCustomEditViewInfo::Draw3DBorder(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton, TRect& ARect,
                                         TRect& AContentRect, TColor& APenColor, TColor& ABrushColor) {
    ClassicBorder(ARect, AContentRect, APenColor, ABrushColor, [&](TRect& R, TEditButtonColors& C) {
        Draw3DButtonBorder(ACanvas, AButton->Data, R, C);
        // R has shrunk by now, so the later fill covers only what the bevels leave and does not
        // paint over them.
        return R;
    });
}

void TcxCustomEditViewInfo::DrawFlatBorder(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton, TRect& ARect,
                                           TRect& AContentRect, TColor& APenColor, TColor& ABrushColor) {
    ClassicBorder(ARect, AContentRect, APenColor, ABrushColor, [&](TRect& R, TEditButtonColors& C) {
        DrawFlatButtonBorder(ACanvas, AButton->Data, R, C);
        return R;
    });
}

void TcxCustomEditViewInfo::DrawHotFlatBorder(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton, TRect& ARect,
                                              TRect& AContentRect, TColor& APenColor, TColor& ABrushColor) {
    ClassicBorder(ARect, AContentRect, APenColor, ABrushColor, [&](TRect& R, TEditButtonColors& C) {
        DrawHotFlatButtonBorder(ACanvas, AButton->Data, R, C);
        return R;
    });
}

void TcxCustomEditViewInfo::DrawSimpleBorder(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton, TRect& ARect,
                                             TRect& AContentRect, TColor& APenColor, TColor& ABrushColor) {
    const TcxEditButtonDrawContext context = ButtonDrawContext();
    ClassicBorder(ARect, AContentRect, APenColor, ABrushColor, [&](TRect& R, TEditButtonColors& C) {
        DrawSimpleButtonBorder(ACanvas, AButton->Data, R, C, context);
        return R;
    });
}

void TcxCustomEditViewInfo::DrawUltraFlatBorder(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton, TRect& ARect,
                                                TRect& AContentRect, TColor& APenColor, TColor& ABrushColor) {
    const TcxEditButtonDrawContext context = ButtonDrawContext();
    ClassicBorder(ARect, AContentRect, APenColor, ABrushColor, [&](TRect& R, TEditButtonColors& C) {
        // The background returned here is larger than the content, so the fill also covers the
        // margin round the content.
        return DrawUltraFlatButtonBorder(ACanvas, AButton->Data, R, C, context);
    });
}

// The theme draws the whole button with its background; the border step only finds where the
// content goes: nowhere for a combo box's drop-down part, everywhere for a button the host
// draws itself.
void TcxCustomEditViewInfo::DrawNativeBorder(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton, TRect& ARect,
                                             TRect& AContentRect, TColor& APenColor, TColor& ABrushColor) {
    const TcxEditButtonViewInfoData& data = AButton->Data;
    APenColor = clBtnText;
    ABrushColor = clBtnFace;
    if (data.ComboBoxStyle) {
        // An empty rectangle makes DrawButtonNormally skip the content, so no second arrow is
        // drawn over the theme's.
        AContentRect = TRect{};
        return;
    }
    AContentRect = ARect;
    if (IsCustomDrawButton(AButton->ButtonVisibleIndex)) return;
    // Without a theme handle the content rectangle stays the whole button, as set above.
    if (HTHEME theme = OpenThemedObject(totButton))
        GetThemeBackgroundContentRect(theme, ACanvas->Handle(), 1, data.NativeState, ARect, AContentRect);
}

// ---- Backgrounds

void TcxCustomEditViewInfo::DrawNativeButtonBackground(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton,
                                                       const TRect& ARect) {
    const TcxEditButtonViewInfoData& data = AButton->Data;
    if (HTHEME theme = ButtonTheme(data))
        DrawThemeBackground(theme, ACanvas->Handle(), data.NativePart, data.NativeState, ARect);
}

void TcxCustomEditViewInfo::DrawButtonFill(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton, const TRect& ARect,
                                           TColor ABrushColor) {
    const TcxEditButtonViewInfoData& data = AButton->Data;
    if (!DrawsOffice11Gradient(data)) {
        ACanvas->FillRect(ARect, ABrushColor);
        return;
    }
    const TdxOffice11Colors& colors = Office11Colors();
    TColor first = colors.GradientColor1, second = colors.GradientColor2;
    // The normal pair is the starting point; at most one of these two lines replaces it.
    if (data.State == ebsPressed) first = colors.PressedColor1, second = colors.PressedColor2;
    if (data.State == ebsSelected) first = colors.HotColor1, second = colors.HotColor2;
    // The band takes its width from the button and its height from the editor. With a border from
    // 0 to 22 it runs from 0 to 22 when hot and from 1 to 21 when normal. The clip then lets only
    // this button's part of it through, which is why neighbours line up even if their heights
    // differ.
    TRect band{ARect.Left, BorderRect.Top, ARect.Right, BorderRect.Bottom};
    if (data.State == ebsNormal) InflateRect(&band, 0, -1);
    ACanvas->SaveClipRegion();
    ACanvas->IntersectClipRect(ARect);
    FillOffice11GradientRect(ACanvas->Handle(), band, first, false, second);
    ACanvas->RestoreClipRegion();
}

void TcxCustomEditViewInfo::DrawButtonBackground(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton,
                                                 const TRect& ARect, TColor ABrushColor) {
    if (OnDrawButtonBackground) {
        bool handled = false;
        OnDrawButtonBackground(AButton, ACanvas, ARect, handled);
        if (handled) return;
    }
    const TcxEditButtonViewInfoData& data = AButton->Data;
    // Theme first, then skin, then fill: DrawButtonBorder chooses in the same order. The two must
    // agree, because the rectangle and brush that come in here were worked out for that look.
    if (data.NativeStyle)
        DrawNativeButtonBackground(ACanvas, AButton, ARect);
    else if (data.UseSkins && Painter)
        Painter->DrawEditorButton(ACanvas, ARect, SkinButtonKind(data.Kind), SkinButtonState(data.State),
                                  SkinButtonPosition(data));
    else
        DrawButtonFill(ACanvas, AButton, ARect, ABrushColor);
}

// ---- The whole button

void TcxCustomEditViewInfo::DrawButtonBorder(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton, TRect& ARect,
                                             TRect& AContentRect, TColor& APenColor, TColor& ABrushColor) {
    if (OnDrawButtonBorder) {
        bool handled = false;
        // The handler works on copies, so whatever it changed is dropped unless it reports
        // handled. If it does, the pen and brush keep the values the caller passed in.
        TRect background = ARect, content = ARect;
        OnDrawButtonBorder(AButton, ACanvas, background, content, handled);
        if (handled) {
            ARect = background;
            AContentRect = content;
            return;
        }
    }
    const TcxEditButtonViewInfoData& data = AButton->Data;
    if (data.NativeStyle) {
        DrawNativeBorder(ACanvas, AButton, ARect, AContentRect, APenColor, ABrushColor);
        return;
    }
    if (data.UseSkins && Painter) {
        // The skin draws the whole button; the colours come from the editor.
        AContentRect = ARect;
        // clDefault means that the editor named no colour. The brush then comes from the editor's
        // background, or without an editor from the button face when disabled and the window
        // colour otherwise.
        GetButtonColorsFromEdit(ABrushColor, APenColor);
        if (ABrushColor == clDefault)
            ABrushColor = FEdit ? BackgroundColor() : data.State == ebsDisabled ? clBtnFace : clWindow;
        if (APenColor == clDefault) APenColor = clBtnText;
        return;
    }
    TcxEditButtonStyle style = data.Style == btsDefault ? bts3D : data.Style;
    // A simple button takes on the flat bevel while hot or pressed. Only the local style changes;
    // the button's record keeps btsSimple.
    if (style == btsSimple && IsHotOrPressed(data.State)) style = btsFlat;
    switch (style) {
        case btsFlat: DrawFlatBorder(ACanvas, AButton, ARect, AContentRect, APenColor, ABrushColor); break;
        case btsSimple: DrawSimpleBorder(ACanvas, AButton, ARect, AContentRect, APenColor, ABrushColor); break;
        case btsHotFlat: DrawHotFlatBorder(ACanvas, AButton, ARect, AContentRect, APenColor, ABrushColor); break;
        case btsUltraFlat:
        case btsOffice11: DrawUltraFlatBorder(ACanvas, AButton, ARect, AContentRect, APenColor, ABrushColor); break;
        default: Draw3DBorder(ACanvas, AButton, ARect, AContentRect, APenColor, ABrushColor); break;
    }
}

void TcxCustomEditViewInfo::DrawButtonContent(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton,
                                              const TRect& AContentRect, TColor APenColor, TColor ABrushColor) {
    const TcxEditButtonDrawContext context = ButtonDrawContext();
    const TcxEditButtonViewInfoData& data = AButton->Data;
    // Content moves on a press only if the context allows it as well.
    const bool offset = data.State == ebsPressed && context.OffsetContent;
    const bool enabled = data.State != ebsDisabled;
    TEditButtonColors colors;
    colors.Brush = ABrushColor;
    colors.Pen = APenColor;
    ACanvas->SaveClipRegion();
    ACanvas->IntersectClipRect(AContentRect);
    // The guard restores the clip on both ways out, including the early return for skins.
    TScopeGuard restoreClip([ACanvas] { ACanvas->RestoreClipRegion(); });
    if (data.UseSkins && Painter) {
        Painter->DrawEditorButtonGlyph(ACanvas, AContentRect, SkinButtonKind(data.Kind), SkinButtonState(data.State),
                                       SkinButtonPosition(data));
        // The skin has drawn its own glyph for the kind; a picture or caption belongs to the
        // button, so it is drawn on top.
        if (data.Kind == bkGlyph) DrawGlyphContent(ACanvas, AButton, AContentRect, offset, enabled);
        if (data.Kind == bkText) DrawTextContent(ACanvas, AButton, AContentRect, offset, enabled, colors, context);
        return;
    }
    switch (data.Kind) {
        case bkEllipsis: DrawEllipsis(ACanvas, AContentRect, offset, enabled, APenColor); break;
        case bkDown: DrawDownArrow(ACanvas, AButton, AContentRect, offset, enabled, APenColor, context); break;
        case bkGlyph: DrawGlyphContent(ACanvas, AButton, AContentRect, offset, enabled); break;
        case bkText: DrawTextContent(ACanvas, AButton, AContentRect, offset, enabled, colors, context); break;
    }
}

// Border and background only, with no content. The fading images are made through this, and
// DrawButtonNormally draws the content over them.
void TcxCustomEditViewInfo::DrawButtonFrame(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButton) {
    // This must come first, as the border steps read the colour from the button's record.
    AButton->Data.BackgroundColor = BackgroundColor();
    TRect background = AButton->Bounds, content = AButton->Bounds;
    TColor pen = clBtnText, brush = clBtnFace;
    DrawButtonBorder(ACanvas, AButton, background, content, pen, brush);
    DrawButtonBackground(ACanvas, AButton, background, brush);
}

void TcxCustomEditViewInfo::DrawButtonNormally(TcxCanvas* ACanvas, Integer AButtonVisibleIndex) {
    TcxEditButtonViewInfo* button = Buttons(AButtonVisibleIndex);
    button->Data.BackgroundColor = BackgroundColor();
    if (IsRectEmpty(&button->VisibleBounds)) return;
    TRect inside;
    // IntersectRect has to run first because it fills inside. A button that reaches past the
    // editor's border, or misses it altogether, is clipped to its visible part; one that lies
    // wholly inside needs no clip.
    const bool clipped = !IntersectRect(&inside, &button->Bounds, &BorderRect) || inside != button->Bounds;
    if (clipped) {
        ACanvas->SaveClipRegion();
        ACanvas->IntersectClipRect(button->VisibleBounds);
    }
    TScopeGuard restoreClip([&] {
        if (clipped) ACanvas->RestoreClipRegion();
    });
    // A running fade shows its frame in place of the border and background; they are still
    // worked out behind a clip, since the content's place and colour come from them.
    TcxEditButtonFadingHelper* fading = button->FadingHelper();
    const bool fadeDrawn = fading && fading->DrawImage(ACanvas->Handle(), button->Bounds);
    TRect background = button->Bounds, content = button->Bounds;
    TColor pen = clBtnText, brush = 0;
    {
        if (fadeDrawn) {
            ACanvas->SaveClipRegion();
            // With the button's own area cut out of the clip, the border and background calls
            // below still compute their results but leave the fade's frame as it is.
            ACanvas->ExcludeClipRect(button->Bounds);
        } else {
            brush = clBtnFace;
        }
        // This guard ends with the inner block, so the area is open again when the content is
        // drawn over the fade.
        TScopeGuard restoreFadeClip([&] {
            if (fadeDrawn) ACanvas->RestoreClipRegion();
        });
        DrawButtonBorder(ACanvas, button, background, content, pen, brush);
        DrawButtonBackground(ACanvas, button, background, brush);
    }
    if (!IsRectEmpty(&content)) DrawButtonContent(ACanvas, button, content, pen, brush);
}
