// Layout and painting of the check box: where the check and the caption go, the check's state
// under the mouse and keys, the check drawn from a glyph strip, a painter or the library's own
// looks, the focus rectangle and the hot-tracking fade.

#include "controls/editors/cxCheckBox.h"

#include "controls/core/cxWindowGeometry.h"
#include "controls/core/dxThemeManager.h"
#include "controls/core/dxUxTheme.h"
#include "platform/win/DrawControls.h"
#include "platform/win/SystemBitmaps.h"
#include "platform/win/Windows.h"

#include <algorithm>

namespace {

// Part number of the check box in the theme's button class, passed with the totButton theme both
// when asking about transparency and when drawing.
constexpr Integer BP_CHECKBOX = 3;
// Paints the brush where the source is black and keeps the destination where it is white.
constexpr DWORD ropStampBrushThroughMask = 0xB8074A;

// The function-local static is created on the first call, so the mask can be asked for at any
// point of start-up. A null pointer means not built yet or already freed.
std::unique_ptr<TBitmap>& CheckMarkMaskBitmap() {
    static std::unique_ptr<TBitmap> mask;
    return mask;
}

TcxButtonState ButtonStateOfCheck(TcxEditCheckState AState) {
    switch (AState) {
        case ecsHot: return cxbsHot;
        case ecsPressed: return cxbsPressed;
        case ecsDisabled: return cxbsDisabled;
        default: return cxbsNormal;
    }
}

// Picks the frame colour for the two flat looks. An idle, unfocused Office11 check at run time
// gets clBtnText, while the same check in ebsUltraFlat falls through to clBtnShadow.
TColor UltraFlatBorderColor(TcxEditBorderStyle AStyle, TcxEditCheckState ACheckState, bool AIsDesigning, bool AFocused) {
    const bool office11 = AStyle == ebsOffice11;
    if (office11 && ACheckState == ecsNormal && !AIsDesigning && !AFocused) return clBtnText;
    // Disabled is excluded from each of these cases, so a disabled check gets clBtnShadow even
    // while focused or being designed.
    const bool highlighted = ACheckState == ecsHot || ACheckState == ecsPressed ||
                             (AIsDesigning && ACheckState != ecsDisabled) || (AFocused && ACheckState == ecsNormal);
    return highlighted ? GetHighlightBorderColor(office11) : clBtnShadow;
}

// Fills the ring outside the border with the background, then draws the border inside that ring.
// Ring and border are meant to take 2 pixels per side together, which is the inset
// DrawOwnCheckContent uses for the inner area.
void DrawOwnCheckBorder(TcxCanvas* ACanvas, TRect R, TcxEditBorderStyle ABorderStyle, TcxEditCheckState ACheckState,
                        TColor ABorderColor, TColor ABackgroundColor, bool ADrawBackground, bool AIsDesigning,
                        bool AFocused) {
    // The last three arguments say no theme, glyph or painter, because this routine is reached
    // after those have been ruled out. A border reported as 1 pixel wide gives an offset of 1, and
    // one of 2 pixels gives 0.
    const Integer offset = CheckBorderOffsetFor(ABorderStyle, false, false, nullptr);
    if (ADrawBackground && offset > 0) ACanvas->FrameRect(R, ABackgroundColor, offset);
    InflateRect(&R, -offset, -offset);
    switch (ABorderStyle) {
        case ebsNone: break;
        case ebsSingle: ACanvas->FrameRect(R, ABorderColor); break;
        case ebsThick: ACanvas->FrameRect(R, ABorderColor, 2); break;
        case ebsFlat:
            ACanvas->DrawEdge(R, true, true);
            InflateRect(&R, -1, -1);
            ACanvas->FrameRect(R, clBtnFace);
            break;
        case ebs3D:
            ACanvas->DrawEdge(R, true, true);
            InflateRect(&R, -1, -1);
            ACanvas->DrawComplexFrame(R, cl3DDkShadow, cl3DLight);
            break;
        case ebsUltraFlat:
        case ebsOffice11:
            ACanvas->FrameRect(R, UltraFlatBorderColor(ABorderStyle, ACheckState, AIsDesigning, AFocused));
            break;
    }
}

// Colours the mark by laying a solid brush through the black pixels of the mask. With no mask
// available the box stays without a mark.
void StampCheckMark(TcxCanvas* ACanvas, const TRect& AContent, TColor AColor) {
    TBitmap* mask = CheckMarkMask();
    if (!mask) return;
    ACanvas->SaveClipRegion();
    // The mask covers the whole check, border included, so clipping to the inner area keeps the
    // stamp off the border.
    ACanvas->IntersectClipRect(AContent);
    HDC dc = ACanvas->Handle();
    HBRUSH brush = CreateSolidBrush(ColorToRGB(AColor));
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    // AContent is inset by 2 pixels, so going back 2 puts the mask's corner on the check's corner.
    // The raster operation reads the brush selected into the DC, which is why it has to be
    // selected before this call.
    BitBlt(dc, AContent.Left - 2, AContent.Top - 2, mask->Width(), mask->Height(), mask->Canvas()->Handle(), 0, 0,
           ropStampBrushThroughMask);
    // GDI does not delete a brush that is still selected into a DC, so the old one goes back
    // first.
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
    ACanvas->RestoreClipRegion();
}

// Draws the inside of the check, leaving the 2-pixel edge to DrawOwnCheckBorder. The flat looks
// are filled and stamped by hand; the others use the system's frame control.
void DrawOwnCheckContent(TcxCanvas* ACanvas, const TRect& ACheckRect, TcxCheckBoxState AState,
                         TcxEditCheckState ACheckState, TcxEditBorderStyle ABorderStyle,
                         TcxCheckBoxNullValueShowingStyle ANullStyle) {
    TRect content = ACheckRect;
    InflateRect(&content, -2, -2);
    const bool disabled = ACheckState == ecsDisabled;
    if (ABorderStyle == ebsUltraFlat || ABorderStyle == ebsOffice11) {
        TColor fill = clWindow;
        // Disabled and inactive grayed are tested before hot and pressed, so the mouse does not
        // tint a check that is shown in the face colour.
        if (disabled || (AState == cbsGrayed && ANullStyle == nssInactive))
            fill = clBtnFace;
        else if (ACheckState == ecsHot || ACheckState == ecsPressed)
            fill = GetEditButtonHotColor(ACheckState == ecsPressed, ABorderStyle == ebsOffice11);
        ACanvas->FillRect(content, fill);
        // Both a checked box and a grayed one shown as checked carry the mark. The strong text
        // colour is kept for an enabled, truly checked box; a grayed or disabled one gets the
        // shadow colour.
        if (AState == cbsChecked || (AState == cbsGrayed && ANullStyle == nssGrayedChecked))
            StampCheckMark(ACanvas, content, AState == cbsChecked && !disabled ? clBtnText : clBtnShadow);
        return;
    }
    UINT flags = DFCS_BUTTONCHECK;
    if (disabled) {
        // A disabled box is drawn as a pushed three-state button, so the mark has to be chosen by
        // flag: unchecked, or grayed without the grayed-checked style, gives DFCS_INACTIVE, and
        // the rest give DFCS_CHECKED.
        const bool inactive = AState == cbsUnchecked || (AState == cbsGrayed && ANullStyle != nssGrayedChecked);
        flags |= DFCS_BUTTON3STATE | DFCS_PUSHED | (inactive ? DFCS_INACTIVE : DFCS_CHECKED);
    } else {
        if (AState == cbsChecked) flags |= DFCS_CHECKED;
        if (AState == cbsGrayed) {
            flags |= DFCS_BUTTON3STATE;
            if (ANullStyle == nssInactive) flags |= DFCS_INACTIVE;
            if (ANullStyle == nssGrayedChecked) flags |= DFCS_CHECKED;
        }
        if (ACheckState == ecsPressed) flags |= DFCS_PUSHED;
    }
    if (ABorderStyle != ebs3D) flags |= DFCS_FLAT;
    ACanvas->SaveClipRegion();
    // DrawFrameControl draws a whole button with its own edge. It is given the full rectangle so
    // the mark is sized and placed correctly, and the clip drops that edge so the border drawn
    // earlier survives.
    ACanvas->IntersectClipRect(content);
    TRect R = ACheckRect;
    DrawFrameControl(ACanvas->Handle(), &R, DFC_BUTTON, flags);
    ACanvas->RestoreClipRegion();
}

// Cuts one cell out of the glyph strip into a temporary bitmap and draws that. The strip must have
// passed IsCheckGlyphUsable, because its width is divided by AGlyphCount here.
void DrawCheckGlyphCell(TcxCanvas* ACanvas, const TRect& ACheckRect, TcxCheckBoxState AState,
                        TcxEditCheckState ACheckState, TBitmap* AGlyph, Integer AGlyphCount, bool AGrayedGlyphs,
                        TColor ABackgroundColor) {
    const Integer width = ACheckRect.Width(), height = ACheckRect.Height();
    if (width <= 0 || height <= 0) return;
    const Integer cellWidth = AGlyph->Width() / AGlyphCount;
    const Integer index = CalculateCheckGlyphIndex(AState, ACheckState, AGrayedGlyphs, AGlyphCount);
    // When the layout has squeezed the check lower than the strip, the middle rows are taken: a
    // 16-pixel strip in a 10-pixel check starts at row 3 and uses rows 3 to 12.
    const Integer top = (AGlyph->Height() - height) / 2;
    TBitmap cell;
    cell.SetPixelFormat(pf32bit);
    cell.SetSize(width, height);
    // Prefilling with the strip's transparent colour covers any columns the copy does not reach
    // when the check is wider than a cell.
    cell.Canvas()->Brush()->SetColor(AGlyph->TransparentColor());
    cell.Canvas()->FillRect(TRect{0, 0, width, height});
    // Limiting the copy to one cell keeps the neighbouring state's picture out of a check wider
    // than its cell.
    const Integer copied = std::min(width, cellWidth);
    cell.Canvas()->CopyRect(TRect{0, 0, copied, height}, AGlyph->Canvas(),
                            TRect{index * cellWidth, top, index * cellWidth + copied, top + height});
    cell.SetTransparentColor(AGlyph->TransparentColor());
    DrawEditGlyph(ACanvas, ACheckRect.Left, ACheckRect.Top, nullptr, ABackgroundColor, ACheckState != ecsDisabled,
                  &cell);
}

}  // namespace

// ---- Check routines

Integer CalculateCheckGlyphIndex(TcxCheckBoxState AState, TcxEditCheckState ACheckState, bool AGrayedGlyphs,
                                 Integer ACount) {
    // Guesses the columns per row from the cell count: 6 or 3 cells mean three check states per
    // row, and 4 cells mean two unless the caller asks for a grayed column. Any other odd count
    // also means three.
    const Integer columns = AGrayedGlyphs || ACount % 3 == 0 || ACount % 2 == 1 ? 3 : 2;
    Integer index = Integer(AState);
    // Pressed is the one mouse state with its own row; hot and disabled share the first row with
    // normal. In a strip of 6, state value 1 pressed gives 1 + 3 = 4.
    if (ACheckState == ecsPressed) index += columns;
    // A strip without a pressed row falls back to the unpressed cell: with 3 cells, state value 1
    // pressed gives 4, and 4 % 3 = 1.
    if (index >= ACount && index > columns - 1) index %= columns;
    // A strip shorter than a row of states (one cell, or two with a grayed column) would
    // still point past its end.
    if (ACount > 0 && index >= ACount) index %= ACount;
    return index;
}

// Width of the background ring between the check's rectangle and its border. Themes, glyphs and
// painters fill the whole rectangle themselves, so they get 0. PaintContent uses the same figure
// to leave the check out of the background.
Integer CheckBorderOffsetFor(TcxEditBorderStyle ABorderStyle, bool ANativeStyle, bool AHasGlyph,
                             TcxCustomLookAndFeelPainter* APainter) {
    if (ANativeStyle || AHasGlyph || APainter) return 0;
    return 2 - ContainerBorderWidth(TcxContainerBorderStyle(ABorderStyle));
}

// Guards the divisions by the glyph count in measuring and drawing. Both go through this test, so
// an unusable glyph falls back to the same next choice in each.
bool IsCheckGlyphUsable(TBitmap* AGlyph, Integer ACount) { return ACount > 0 && AGlyph && !AGlyph->Empty(); }

// Theme states come in groups of four (normal, hot, pressed, disabled) per check state, counted
// from 1. Check state 1 with mouse state 1 gives 1 + 4 + 1 = 6, the checked hot state. Reordering
// either enum would break this.
Integer CheckThemeStateId(TcxCheckBoxState AState, TcxEditCheckState ACheckState) {
    return 1 + 4 * Integer(AState) + Integer(ACheckState);
}

// Size of the check at its natural scale; the layout may shrink it later. A usable glyph wins,
// then the caller's painter, then a painter picked here.
void MeasureEditCheck(TcxCanvas*, bool ANativeStyle, TBitmap* AGlyph, TcxCustomLookAndFeelPainter* APainter,
                      Integer AGlyphCount, TSize& ASize) {
    if (IsCheckGlyphUsable(AGlyph, AGlyphCount)) {
        ASize = TSize{AGlyph->Width() / AGlyphCount, AGlyph->Height()};
        return;
    }
    if (!APainter) {
        // The native size is used when the button theme can really be opened; otherwise the
        // standard painter's size applies, even if native style was asked for.
        const bool native = ANativeStyle && OpenThemedObject(totButton);
        APainter = cxLookAndFeelPaintersManager->GetPainter(native ? lfsNative : lfsStandard);
    }
    ASize = APainter->CheckButtonSize();
}

// Draws the check by the first look that applies: glyph, painter, theme, then the library's own
// drawing. Both PaintContent and the fading images come through here, so a fade ends on the same
// picture that normal painting gives.
void PaintEditCheck(TcxCanvas* ACanvas, const TRect& ACheckRect, TcxCheckBoxState AState, TcxEditCheckState ACheckState,
                    TBitmap* AGlyph, Integer AGlyphCount, TcxEditBorderStyle ABorderStyle, bool ANativeStyle,
                    TColor ABorderColor, TColor ABackgroundColor, bool ADrawBackground, bool AIsDesigning,
                    bool AFocused, bool AGrayedGlyphs, TcxCustomLookAndFeelPainter* APainter,
                    TcxCheckBoxNullValueShowingStyle ANullValueShowingStyle) {
    // clNone tells the glyph drawing that there is no background to fill. The other looks test
    // ADrawBackground before using the colour.
    if (!ADrawBackground) ABackgroundColor = clNone;
    // Done before any look is chosen, so glyphs, painters and themes, which are not given the null
    // style, also show the grayed state as unchecked.
    if (AState == cbsGrayed && ANullValueShowingStyle == nssUnchecked) AState = cbsUnchecked;
    if (IsCheckGlyphUsable(AGlyph, AGlyphCount)) {
        DrawCheckGlyphCell(ACanvas, ACheckRect, AState, ACheckState, AGlyph, AGlyphCount, AGrayedGlyphs, ABackgroundColor);
        return;
    }
    if (APainter) {
        if (ADrawBackground) ACanvas->FillRect(ACheckRect, ABackgroundColor);
        APainter->DrawCheckButton(ACanvas, ACheckRect, ButtonStateOfCheck(ACheckState), AState);
        return;
    }
    if (ANativeStyle) {
        if (HTHEME theme = OpenThemedObject(totButton))
            DrawThemeBackground(theme, ACanvas->Handle(), BP_CHECKBOX, CheckThemeStateId(AState, ACheckState),
                                ACheckRect);
        return;
    }
    DrawOwnCheckBorder(ACanvas, ACheckRect, ABorderStyle, ACheckState, ABorderColor, ABackgroundColor, ADrawBackground,
                       AIsDesigning, AFocused);
    DrawOwnCheckContent(ACanvas, ACheckRect, AState, ACheckState, ABorderStyle, ANullValueShowingStyle);
}

void PaintCheckCaption(TcxCanvas* ACanvas, const String& AText, TFont* AFont, bool AEnabled, Integer AFlags,
                       const TRect& ATextRect, TColor ATextColor) {
    if (AFont) ACanvas->Font()->Assign(AFont);
    ACanvas->Font()->SetColor(ATextColor);
    // A clear brush keeps the text from filling its own background over what is already painted.
    // Afterwards the brush is set to solid, whatever style it had on entry.
    ACanvas->Brush()->SetStyle(bsClear);
    ACanvas->DrawTexT(AText, ATextRect, AFlags, AEnabled);
    ACanvas->Brush()->SetStyle(bsSolid);
}

// Made on first use too: a check drawn before the unit's start-up (or after its shut-down)
// gets the same mark as every other.
TBitmap* CheckMarkMask() {
    if (!CheckMarkMaskBitmap()) BuildCheckMarkMask();
    // Can still be null when the painters manager does not exist or the system bitmap fails to
    // load. The next call then tries again, so callers must test the result.
    return CheckMarkMaskBitmap().get();
}

// Finds the mark by comparing the system's unchecked and checked pictures, which stand side by
// side in the strip. Pixels that differ belong to the mark and become black; the rest become
// white.
void BuildCheckMarkMask() {
    auto& mask = CheckMarkMaskBitmap();
    // An existing mask is kept, so repeated calls do no work and pointers handed out by
    // CheckMarkMask stay valid. Without the manager there is no size to build from.
    if (mask || !cxLookAndFeelPaintersManager) return;
    const TSize size = cxLookAndFeelPaintersManager->GetPainter(lfsStandard)->CheckButtonSize();
    HBITMAP strip = LoadBitmap(nullptr, OBM_CHECKBOXES);
    if (!strip) return;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, strip);
    mask = std::make_unique<TBitmap>();
    mask->SetPixelFormat(pf32bit);
    mask->SetSize(size.cx, size.cy);
    TCanvas* canvas = mask->Canvas();
    for (Integer y = 0; y < size.cy; ++y)
        for (Integer x = 0; x < size.cx; ++x) {
            // The second picture starts one check width to the right. With a width of 13, column 5
            // is compared with column 18 of the same row.
            const bool same = GetPixel(dc, x, y) == GetPixel(dc, x + Integer(size.cx), y);
            canvas->SetPixels(x, y, same ? clWhite : clBlack);
        }
    // The strip has to be out of the DC before it can be deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(strip);
}

// Pointers obtained from CheckMarkMask dangle after this. A later request builds a new mask.
void FreeCheckMarkMask() { CheckMarkMaskBitmap().reset(); }

// ---- Fading

bool TcxCheckBoxFadingHelper::IsFadingAllowed() {
    // An empty check rectangle leaves nothing to fade and would ask for images of no size.
    return TcxCustomEditFadingHelper::IsFadingAllowed() && !IsRectEmpty(&FViewInfo->CheckBoxRect);
}

bool TcxCheckBoxFadingHelper::UsesFadingLook() { return FViewInfo->NativeStyle || FViewInfo->UseSkins; }

TcxCustomEditViewInfo* TcxCheckBoxFadingHelper::GetEditViewInfo() { return FViewInfo; }

void TcxCheckBoxFadingHelper::Invalidate() {
    // The base class's Edit is called by name because the check box version casts to
    // TcxCustomCheckBox and gives null for any other kind of editor, whose check would then not be
    // invalidated.
    TcxCustomEdit* edit = FViewInfo->TcxCustomEditViewInfo::Edit();
    if (!edit || !edit->HandleAllocated()) return;
    TRect R = FViewInfo->CheckBoxRect;
    ::InvalidateRect(edit->Handle(), &R, FALSE);
}

// Renders the check off screen in the given mouse state, with the view info's other settings. The
// image is allocated here and handed over as a raw pointer, so whoever receives it must release
// it.
TcxBitmap32* TcxCheckBoxFadingHelper::CreateFadingImage(TcxEditCheckState AState) {
    const TRect R = FViewInfo->CheckBoxRect;
    auto* image = new TcxBitmap32(R.Width(), R.Height(), true);
    TcxCanvas* canvas = image->cxCanvas();
    const TPoint origin = canvas->WindowOrg();
    // Moving the window origin lets the painting use the check's real coordinates: with the check
    // at (20, 4), that point lands on pixel (0, 0) of the image. The old origin is put back
    // afterwards.
    canvas->SetWindowOrg(R.TopLeft());
    PaintEditCheck(canvas, R, FViewInfo->State, AState, FViewInfo->CheckBoxGlyph, FViewInfo->CheckBoxGlyphCount,
                   FViewInfo->CheckBoxBorderStyle, FViewInfo->NativeStyle, FViewInfo->BorderColor,
                   FViewInfo->BackgroundColor(), !FViewInfo->Transparent, FViewInfo->IsDesigning, FViewInfo->Focused,
                   true, FViewInfo->UseSkins ? FViewInfo->Painter : nullptr, FViewInfo->NullValueShowingStyle);
    canvas->SetWindowOrg(origin);
    if (!FViewInfo->Transparent && FViewInfo->BackgroundColor() != clNone && FViewInfo->Painter) image->MakeOpaque();
    return image;
}

void TcxCheckBoxFadingHelper::PrepareFadingImages(TcxBitmap32*& AImage1, TcxBitmap32*& AImage2) {
    AImage1 = CreateFadingImage(ecsNormal);
    AImage2 = CreateFadingImage(ecsHot);
}

// Starts a fade when the mouse state has changed since the last call. Calculate calls it last,
// once CheckBoxState is final.
void TcxCheckBoxFadingHelper::UpdateState() {
    if (FViewInfo->CheckBoxState == FState) return;
    // Must run before FState is overwritten, since it needs both the old and the new state.
    CheckStartFading(ButtonStateOfCheck(FState), ButtonStateOfCheck(FViewInfo->CheckBoxState));
    FState = FViewInfo->CheckBoxState;
}

// ---- View info

TcxCustomCheckBoxViewInfo::TcxCustomCheckBoxViewInfo()
    : FFadingHelper(std::make_unique<TcxCheckBoxFadingHelper>(this)) {}

TcxCustomCheckBoxViewInfo::~TcxCustomCheckBoxViewInfo() = default;

// Gives null when the editor is not a check box, so the result has to be tested.
TcxCustomCheckBox* TcxCustomCheckBoxViewInfo::Edit() const {
    return dynamic_cast<TcxCustomCheckBox*>(TcxCustomEditViewInfo::Edit());
}

void TcxCustomCheckBoxViewInfo::Assign(TObject* Source) {
    if (auto* source = dynamic_cast<TcxCustomCheckBoxViewInfo*>(Source)) {
        CheckBoxState = source->CheckBoxState;
        State = source->State;
    }
    TcxCustomTextEditViewInfo::Assign(Source);
}

// Adds the check to the base's region when its mouse state or check state differs from the earlier
// view info. One of another type adds nothing here.
TcxRegion* TcxCustomCheckBoxViewInfo::GetUpdateRegion(TcxContainerViewInfo* AViewInfo) {
    TcxRegion* region = TcxCustomTextEditViewInfo::GetUpdateRegion(AViewInfo);
    auto* old = dynamic_cast<TcxCustomCheckBoxViewInfo*>(AViewInfo);
    if (old && (old->CheckBoxState != CheckBoxState || old->State != State)) region->Combine(CheckBoxRect, roAdd);
    return region;
}

// The check and focus rectangles belong to this class, so they are moved here. A further rectangle
// added to it in the same coordinates needs the same treatment.
void TcxCustomCheckBoxViewInfo::Offset(Integer DX, Integer DY) {
    TcxCustomTextEditViewInfo::Offset(DX, DY);
    OffsetRect(&CheckBoxRect, DX, DY);
    OffsetRect(&FocusRect, DX, DY);
}

bool TcxCustomCheckBoxViewInfo::NeedShowHint(TcxCanvas*, const TPoint&, TRect& ATextRect, bool&, String&,
                                             const TRect&) {
    // The empty rectangle goes with the false result: a check box caption does not ask for a hint.
    ATextRect = TRect{};
    return false;
}

bool TcxCustomCheckBoxViewInfo::Repaint(TWinControl* AControl, const TRect& AInnerEditRect,
                                        TcxContainerViewInfo* AViewInfo) {
    if (!AControl || !AControl->HandleAllocated()) return false;
    bool repainted = TcxCustomTextEditViewInfo::Repaint(AControl, AInnerEditRect, AViewInfo);
    auto* old = dynamic_cast<TcxCustomCheckBoxViewInfo*>(AViewInfo);
    // With no comparable earlier view info the check counts as changed and is invalidated.
    if (!old || old->CheckBoxState != CheckBoxState || old->State != State) {
        TRect R = CheckBoxRect;
        // The check's rectangle is relative to this view info, so Left and Top bring it into the
        // control's coordinates.
        OffsetRect(&R, Left, Top);
        ::InvalidateRect(AControl->Handle(), &R, FALSE);
        repainted = true;
    }
    return repainted;
}

// Decides whether the caption is drawn as enabled. CalculateTextRect asks the same question to
// reserve a pixel for the disabled look, so drawing and layout must keep sharing this test.
bool TcxCustomCheckBoxViewInfo::IsCaptionEnabledLook() {
    return IsContainerInnerControl || Enabled || IsTextColorAssigned || NativeStyle;
}

void TcxCustomCheckBoxViewInfo::DrawText(TcxCanvas* ACanvas) {
    PaintCheckCaption(ACanvas, Text, Font, IsCaptionEnabledLook(), Integer(DrawTextFlags), TextRect, TextColor);
}

void TcxCustomCheckBoxViewInfo::Paint(TcxCanvas* ACanvas) {
    TcxCustomTextEditViewInfo::Paint(ACanvas);
    // Recorded after the base has painted, so during painting CheckBoxLastState still holds the
    // state painted before.
    CheckBoxLastState = CheckBoxState;
}

void TcxCustomCheckBoxViewInfo::PaintContent(TcxCanvas* ACanvas) {
    TRect R = CheckBoxRect;
    // Leaves out the background ring, which DrawOwnCheckBorder paints itself.
    InflateRect(&R, -CheckBorderOffset, -CheckBorderOffset);
    bool nativeSeeThrough = false;
    // A theme is asked about the exact state to be drawn, as its parts may be see-through in some
    // states and solid in others.
    if (NativeStyle)
        if (HTHEME theme = OpenThemedObject(totButton))
            nativeSeeThrough = IsThemeBackgroundPartiallyTransparent(theme, BP_CHECKBOX, CheckThemeStateId(State, CheckBoxState));
    const bool seeThrough = IsBackgroundTransparent() && (UseSkins || HasGlyph || nativeSeeThrough);
    DrawEditBackground(ACanvas, Bounds, R, seeThrough);
    // When the fading helper has drawn its image the normal check is skipped, otherwise it would
    // cover the fade.
    if (!FFadingHelper->DrawImage(ACanvas->Handle(), R))
        PaintEditCheck(ACanvas, CheckBoxRect, State, CheckBoxState, CheckBoxGlyph, CheckBoxGlyphCount,
                       CheckBoxBorderStyle, NativeStyle, BorderColor, BackgroundColor(), !Transparent, IsDesigning,
                       Focused, true, UseSkins ? Painter : nullptr, NullValueShowingStyle);
    // A centred check takes the place of the caption, so no text is drawn beside it.
    if (Alignment != taCenter) DrawText(ACanvas);
    // CalculateFocusRect leaves this rectangle empty when no focus should show, so no separate
    // focus test is needed.
    if (!IsRectEmpty(&FocusRect)) {
        ACanvas->Font()->SetColor(clBtnText);
        ACanvas->Brush()->SetColor(BackgroundColor());
        ACanvas->DrawFocusRect(FocusRect);
    }
}

// ---- View data

bool TcxCustomCheckBoxViewData::IsEmbedded() { return Properties()->IsEmbeddedCheckBox(); }

// Gap between the check and the client edge on the side it is aligned to. Embedded is tested
// first, so an embedded check gets 0 even when it is in place.
Integer TcxCustomCheckBoxViewData::CheckMargin() {
    if (IsEmbedded()) return 0;
    return IsInplace() ? 1 : 2;
}

// The flags depend on the alignment, which must be set first. With AForDrawing false, vertical
// centring is left out, because the height is what is being measured.
Integer TcxCustomCheckBoxViewData::GetDrawTextFlags(TcxCustomCheckBoxViewInfo* AViewInfo, bool AForDrawing) {
    Integer flags = tfShowPrefix;
    flags |= AViewInfo->Alignment == taCenter ? tfAlignHCenter : tfAlignLeft;
    if (AForDrawing) flags |= tfAlignVCenter;
    if (Properties()->MultiLine())
        flags |= tfWordBreak | tfNoClip;
    else {
        flags |= tfSingleLine;
        if (Properties()->ShowEndEllipsis()) flags |= tfEndEllipsis;
    }
    return flags;
}

void TcxCustomCheckBoxViewData::CalculateCheckBoxRect(TcxCustomCheckBoxViewInfo* AViewInfo, TRect& R) {
    const TRect& client = AViewInfo->ClientRect;
    const TSize size = AViewInfo->CheckBoxSize;
    const Integer width = std::min<Integer>(size.cx, client.Width());
    const Integer height = std::min<Integer>(size.cy, client.Height());
    // The centred position is worked out first and serves as the fallback. In a client of 0 to
    // 100, a 13-pixel check starts at (0 + 100 - 13) / 2 = 43.
    R.Left = (client.Left + client.Right - width) / 2;
    R.Top = (client.Top + client.Bottom - height) / 2;
    R.Right = R.Left + width;
    R.Bottom = R.Top + height;
    // A check as wide as the client or wider stays centred and cut to size, as there is no side
    // left to align it to. Otherwise a left-aligned standalone check in that client runs from 2 to
    // 15.
    if (size.cx >= client.Width()) return;
    if (AViewInfo->Alignment == taLeftJustify) {
        R.Left = client.Left + CheckMargin();
        R.Right = R.Left + size.cx;
    } else if (AViewInfo->Alignment == taRightJustify) {
        R.Right = client.Right - CheckMargin();
        R.Left = R.Right - size.cx;
    }
}

// Uses CheckBoxRect, so CalculateCheckBoxRect must have run before. The caption keeps 3 pixels
// from the check: one ending at 15 puts the text at 18.
void TcxCustomCheckBoxViewData::CalculateTextRect(TcxCustomCheckBoxViewInfo* AViewInfo, TRect& R) {
    const TRect& client = AViewInfo->ClientRect;
    R = client;
    const Integer margin = IsInplace() ? 1 : 2;
    InflateRect(&R, -margin, -margin);
    if (AViewInfo->CheckBoxSize.cx >= client.Width()) {
        R.Right = R.Left;
    } else if (AViewInfo->Alignment == taLeftJustify) {
        R.Left = AViewInfo->CheckBoxRect.Right + 3;
    } else if (AViewInfo->Alignment == taRightJustify) {
        R.Right = AViewInfo->CheckBoxRect.Left - 3;
    }
    // Without a skin, the disabled look gets one more pixel to the right and below.
    // CalculateConstantPartSize takes a matching pixel off the width available to the text.
    if (!AViewInfo->IsCaptionEnabledLook() && !Style()->LookAndFeel()->SkinPainter()) {
        ++R.Right;
        ++R.Bottom;
    }
    // A caption squeezed out by the check has no room rather than a negative one.
    R.Right = std::max(R.Right, R.Left);
    R.Bottom = std::max(R.Bottom, R.Top);
}

// The order of the tests matters: disabled beats everything, and a press held by the control
// itself counts even with the mouse elsewhere or at design time.
void TcxCustomCheckBoxViewData::CalculateCheckBoxState(TcxCustomCheckBoxViewInfo* AViewInfo, const TPoint& P,
                                                       TShiftState Shift, TcxMouseButton Button) {
    // Read before being overwritten. It keeps a check pressed during moves, which arrive without
    // the left button as their event button. A button pressed elsewhere and dragged in finds a
    // normal state here and stays normal.
    const TcxEditCheckState previous = AViewInfo->CheckBoxState;
    auto* checkBox = dynamic_cast<TcxCustomCheckBox*>(Edit());
    TcxEditCheckState state;
    if (!Enabled)
        state = ecsDisabled;
    else if (checkBox && checkBox->IsCheckPressed())
        state = ecsPressed;
    else if (IsDesigning || !PtInRect(&AViewInfo->BorderRect, P))
        state = ecsNormal;
    else if (!Shift.Contains(ssLeft) && !Shift.Contains(ssRight) && !Shift.Contains(ssMiddle))
        state = ecsHot;
    else if (Shift.Contains(ssLeft) && (Button == cxmbLeft || previous == ecsPressed))
        state = ecsPressed;
    else
        state = ecsNormal;
    AViewInfo->CheckBoxState = state;
}

// Needs the text rectangle, flags and alignment in place. It also sets the background colour from
// the style, so that happens even when no focus rectangle results.
void TcxCustomCheckBoxViewData::CalculateFocusRect(TcxCustomCheckBoxViewInfo* AViewInfo) {
    AViewInfo->SetBackgroundColor(Style()->Color());
    TRect R{};
    const bool standaloneOrEmbedded = !IsInplace() || IsEmbedded();
    const bool centred = AViewInfo->Alignment == taCenter;
    // Focus is shown around the caption of a standalone or embedded check, or around a centred
    // in-place check whose paint options ask for it. A centred standalone check gets none.
    const bool shown = Focused && ((standaloneOrEmbedded && !centred) ||
                                   (IsInplace() && centred && AViewInfo->PaintOptions.Contains(epoShowFocusRectWhenInplace)));
    if (shown) {
        if (centred) {
            R = AViewInfo->ClientRect;
            InflateRect(&R, -1, -1);
        } else if (!AViewInfo->Text.empty()) {
            R = AViewInfo->TextRect;
            // Without the full-rectangle option the frame hugs the measured caption instead of the
            // whole text area.
            if (!Properties()->FullFocusRect()) {
                TcxScreenCanvas* canvas = GetScreenCanvas();
                if (AViewInfo->Font) canvas->Font()->Assign(AViewInfo->Font);
                canvas->TextExtent(AViewInfo->Text, R, Integer(AViewInfo->DrawTextFlags));
            }
            // One pixel of air on each side and one more below. Text from 18 to 58 gives a frame
            // from 17 to 59.
            InflateRect(&R, 1, 1);
            ++R.Bottom;
        }
    }
    if (!IsRectEmpty(&R)) {
        if (centred) {
            R.Top = std::max(R.Top, AViewInfo->ClientRect.Top);
            R.Bottom = std::min(R.Bottom, AViewInfo->ClientRect.Bottom);
        } else {
            // Keeps the frame near the text area. In a standalone check with text rows 2 to 18, a
            // full frame grows to 1 to 20 and is cut back to 1 to 19. In place, the limit is a
            // pixel tighter above and below.
            TRect limit = AViewInfo->TextRect;
            if (IsInplace())
                InflateRect(&limit, 1, -1);
            else
                InflateRect(&limit, 1, 1);
            IntersectRect(&R, &R, &limit);
            // Keeps the frame off the right border, which a caption filling the whole width would
            // otherwise reach.
            R.Right = std::min(R.Right, AViewInfo->BorderRect.Right - 1);
        }
    }
    AViewInfo->FocusRect = R;
}

// Fills the view info in dependency order: caption and alignment, border and glyph, check size,
// the two rectangles, mouse state, focus. Each step reads what the earlier ones stored, so they
// cannot be freely reordered.
void TcxCustomCheckBoxViewData::Calculate(TcxCanvas* ACanvas, const TRect& ABounds, const TPoint& P,
                                          TcxMouseButton Button, TShiftState Shift, TcxCustomEditViewInfo* AViewInfo,
                                          bool AIsMouseEvent) {
    TcxCustomEditViewData::Calculate(ACanvas, ABounds, P, Button, Shift, AViewInfo, AIsMouseEvent);
    auto* viewInfo = static_cast<TcxCustomCheckBoxViewInfo*>(AViewInfo);
    TcxCustomCheckBoxProperties* properties = Properties();
    viewInfo->IsEditClass = true;
    viewInfo->DrawSelectionBar = false;
    viewInfo->HasPopupWindow = false;
    const TRect offsets = EditContentParams.Offsets;
    const TRect& client = viewInfo->ClientRect;
    viewInfo->TextRect = TRect{client.Left + offsets.Left, client.Top + offsets.Top, client.Right - offsets.Right,
                               client.Bottom - offsets.Bottom};
    // A live check box supplies its own caption and state. Without one, the view info keeps what
    // it already held, such as the state set by EditValueToDrawValue.
    if (auto* checkBox = dynamic_cast<TcxCustomCheckBox*>(Edit())) {
        viewInfo->Text = checkBox->Caption();
        viewInfo->State = checkBox->State();
    }
    // An in-place check without a caption is centred unless the properties insist on their
    // alignment.
    if (IsInplace() && !IsEmbedded() && !properties->UseAlignmentWhenInplace() && viewInfo->Text.empty())
        viewInfo->Alignment = taCenter;
    else
        viewInfo->Alignment = properties->Alignment()->Horz();
    viewInfo->DrawTextFlags = Cardinal(GetDrawTextFlags(viewInfo));

    TcxEditBorderStyle borderStyle = TcxEditBorderStyle(Style()->BorderStyle());
    // Selection makes the border one step heavier: none becomes flat, single becomes thick, flat
    // becomes 3D. Thick and 3D stay as they are, and so do the two flat highlighted styles, which
    // show it by colour.
    if (viewInfo->HotState == chsSelected) switch (borderStyle) {
            case ebsNone: borderStyle = ebsFlat; break;
            case ebsSingle:
            case ebsThick: borderStyle = ebsThick; break;
            case ebsFlat:
            case ebs3D: borderStyle = ebs3D; break;
            default: break;
        }
    viewInfo->CheckBoxBorderStyle = borderStyle;
    TcxCustomLookAndFeelPainter* skinPainter = Style()->LookAndFeel()->SkinPainter();
    viewInfo->CheckBoxGlyph = properties->HasGlyph() ? properties->Glyph() : nullptr;
    viewInfo->CheckBoxGlyphCount = properties->GlyphCount();
    viewInfo->NullValueShowingStyle = properties->NullStyle();
    // Has to precede the border offset, which is 0 for a check drawn from a glyph.
    viewInfo->HasGlyph = IsCheckGlyphUsable(viewInfo->CheckBoxGlyph, viewInfo->CheckBoxGlyphCount);
    viewInfo->CheckBorderOffset = CheckBorderOffsetFor(borderStyle, NativeStyle, viewInfo->HasGlyph, skinPainter);
    viewInfo->IsTextColorAssigned = Style()->IsValueAssigned(svTextColor) ||
                                    (skinPainter && skinPainter->DefaultEditorTextColor(false) != clDefault);

    MeasureEditCheck(ACanvas, NativeStyle, viewInfo->CheckBoxGlyph, viewInfo->Painter, viewInfo->CheckBoxGlyphCount,
                     viewInfo->CheckBoxSize);
    TRect R;
    CalculateCheckBoxRect(viewInfo, R);
    viewInfo->CheckBoxRect = R;
    CalculateTextRect(viewInfo, R);
    viewInfo->TextRect = R;
    CalculateCheckBoxState(viewInfo, P, Shift, Button);
    CalculateFocusRect(viewInfo);
    // Comes after the mouse state, because a single in-place border is highlighted while hot, and
    // also at design time if enabled.
    if (IsInplace() && borderStyle == ebsSingle)
        viewInfo->BorderColor =
            viewInfo->CheckBoxState == ecsHot || (IsDesigning && Enabled) ? clHighlight : clBtnShadow;
    viewInfo->FadingHelper()->UpdateState();
}

Variant TcxCustomCheckBoxViewData::EditValueToDrawValue(const Variant& AEditValue, TcxCustomEditViewInfo* AViewInfo) {
    auto* viewInfo = static_cast<TcxCustomCheckBoxViewInfo*>(AViewInfo);
    // Preview mode shows a check whatever the value is.
    viewInfo->State = PreviewMode ? cbsChecked : Properties()->GetState(AEditValue);
    // An in-place check shows no caption. The focus rectangle is recalculated right after, since
    // it depends on whether there is text.
    if (IsInplace() && !IsEmbedded()) viewInfo->Text.clear();
    CalculateFocusRect(viewInfo);
    return Variant(Integer(viewInfo->State));
}

// Adds the check, the margins and any caption to the base's size. A 13-pixel standalone check
// needs 2 + 13 + 2 = 17 in width; with a 40-pixel caption it needs 2 + 13 + 40 + 2 + 3 = 60.
void TcxCustomCheckBoxViewData::CalculateConstantPartSize(TcxCanvas* ACanvas, bool AIsInplace, TSize& ASize,
                                                          TcxCustomEditViewInfo* AViewInfo, TSize& AMinContentSize,
                                                          const TcxEditSizeProperties& AEditSizeProperties) {
    TcxCustomEditViewData::CalculateConstantPartSize(ACanvas, AIsInplace, ASize, AViewInfo, AMinContentSize,
                                                     AEditSizeProperties);
    auto* viewInfo = static_cast<TcxCustomCheckBoxViewInfo*>(AViewInfo);
    const Integer margin = AIsInplace ? 1 : 2;
    TSize check{0, 0};
    MeasureEditCheck(ACanvas, NativeStyle, viewInfo->CheckBoxGlyph, viewInfo->Painter, viewInfo->CheckBoxGlyphCount,
                     check);
    const bool withCaption = viewInfo->Alignment != taCenter && !AIsInplace && !viewInfo->Text.empty();
    if (!withCaption) {
        ASize.cx += margin + check.cx + margin;
        ASize.cy += margin + check.cy + margin;
        return;
    }
    // Width left for the caption: 200 leaves 200 - 4 - 13 - 3 = 180. With no limit given, half the
    // largest integer leaves headroom for later sums.
    Integer available = AEditSizeProperties.Width > 0 && AEditSizeProperties.Width != cxMaxInt
                            ? AEditSizeProperties.Width - 2 * margin - check.cx - 3
                            : cxMaxInt / 2;
    if (!Enabled && !NativeStyle) --available;
    // A very narrow editor would give zero or less, so the text is measured in at least one pixel.
    available = std::max(available, 1);
    ACanvas->Font()->Assign(Style()->GetVisibleFont());
    TRect R{0, 0, available, 0};
    // Hotkey marks are stripped and prefix handling is switched off to match, so the ampersands do
    // not widen the result.
    ACanvas->TextExtent(StripHotkeyPrefixes(viewInfo->Text), R, GetDrawTextFlags(viewInfo, false) & ~tfShowPrefix);
    ASize.cx += margin + check.cx + R.Width() + margin + 3;
    // The taller of caption and check sets the height, so a caption of several lines makes the
    // editor grow.
    ASize.cy += margin + std::max<Integer>(R.Height(), check.cy) + margin;
}

// ---- The properties' class slots

TClass TcxCustomCheckBoxProperties::GetContainerClass() { return TcxCheckBox::StaticClass(); }
// This class and the view info class below must stay a pair: the view data casts the view info it
// receives with static_cast and no check, so another view info type would be misread.
TClass TcxCustomCheckBoxProperties::GetEditViewDataClass() { return TcxCustomCheckBoxViewData::StaticClass(); }
TClass TcxCustomCheckBoxProperties::GetViewInfoClass() { return TcxCustomCheckBoxViewInfo::StaticClass(); }
