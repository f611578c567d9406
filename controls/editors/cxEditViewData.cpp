// The edit view data: the state, border, colours, error-icon area, client rectangle and button
// layout it computes into a view info, and the size an editor needs for a value.

#include "controls/editors/cxEdit.h"

#include "controls/core/dxThemeManager.h"
#include "controls/core/dxUxTheme.h"
#include "controls/core/dxCore.h"
#include "platform/win/Windows.h"

#include <climits>

namespace {

// Extra pixels added to the error icon's width when its area is reserved; the editor bounds begin
// after both.
constexpr Integer editErrorIconSpacing = 3;

// Measures a theme part's content margins with a 100 by 100 probe rectangle. If the theme reports
// a content rectangle of {2, 2, 98, 97}, the result is {2, 2, 2, 3}. Without a theme handle the
// content stays equal to the probe, so all four margins are zero.
TRect ThemeContentMargins(TdxThemedObjectType AType, Integer APart, Integer AState) {
    HTHEME theme = OpenThemedObject(AType);
    const TRect R{0, 0, 100, 100};
    TRect content = R;
    if (theme) GetThemeBackgroundContentRect(theme, nullptr, APart, AState, R, content);
    return TRect{content.Left - R.Left, content.Top - R.Top, R.Right - content.Right, R.Bottom - content.Bottom};
}

bool EditViewDataVistaOrLater() { return IsWinVistaOrLater; }

// Grows R by the extent when ASign is 1 and shrinks it when ASign is -1. For example {0, 0, 100,
// 20} with {2, 2, 2, 2} and -1 becomes {2, 2, 98, 18}. R is a copy, so the caller's rectangle is
// untouched.
TRect InflatedBy(TRect R, const TRect& AExtent, Integer ASign) {
    R.Left -= ASign * AExtent.Left;
    R.Top -= ASign * AExtent.Top;
    R.Right += ASign * AExtent.Right;
    R.Bottom += ASign * AExtent.Bottom;
    return R;
}

// A double click counts as a plain left press because ssDouble is dropped before the comparison.
// {ssLeft, ssDouble} passes, while {ssLeft, ssRight} and an empty set do not.
bool IsPureLeftShift(TShiftState Shift) {
    TShiftState rest = Shift;
    rest.Exclude(ssDouble);
    return rest == TShiftState{ssLeft};
}

}  // namespace

// ---- Creation

TcxCustomEditViewData::TcxCustomEditViewData(TcxCustomEditProperties* AProperties) : FProperties(AProperties) {}

// FIsInplace and FStyle have to be stored before CacheProperties runs, because it reads the
// style's look and feel and picks content offsets by the in-place flag. AStyle must not be null.
void TcxCustomEditViewData::Initialize(TcxCustomEditStyle* AStyle, bool AIsInplace) {
    FIsInplace = AIsInplace;
    FStyle = AStyle;
    InitDefaults();
    SelTextColor = clDefault;
    SelBackgroundColor = clDefault;
    CacheProperties();
}

void TcxCustomEditViewData::InitDefaults() {
    ContentOffset = TRect{};
    Enabled = true;
}

// Takes a snapshot of what later calculations need from the properties. A change to the buttons or
// alignment made afterwards is not seen in these fields until this runs again.
void TcxCustomEditViewData::CacheProperties() {
    ButtonVisibleCount = FProperties->Buttons()->VisibleCount();
    IsValueSource = FProperties->GetEditValueSource(false) == evsValue;
    TcxEditAlignment* alignment = FProperties->Alignment();
    HorzAlignment = alignment->Horz();
    VertAlignment = alignment->Vert();
    // Must come before InitContentParams, which reads NativeStyle for the height correction.
    NativeStyle = IsNativeStyle(FStyle->LookAndFeel());
    InitContentParams(EditContentParams);
}

TRect TcxCustomEditViewData::GetDefaultContentOffsets() {
    return FIsInplace ? TRect{1, 1, 1, 1} : TRect{1, 1, 1, 3};
}

void TcxCustomEditViewData::InitContentParams(TcxEditContentParams& AParams) {
    AParams.Offsets = GetDefaultContentOffsets();
    // Chosen so that offsets and correction add up to 3 pixels of width: with left and right both
    // 1 the correction is 1, and GetEditContentSizeCorrection then returns 1 + 1 + 1.
    AParams.SizeCorrection.cx = 3 - AParams.Offsets.Left - AParams.Offsets.Right;
    // The extra pixel of height applies only to a natively drawn in-place editor that has buttons.
    // Count includes hidden buttons, unlike ButtonVisibleCount.
    AParams.SizeCorrection.cy = NativeStyle && FIsInplace && FProperties->Buttons()->Count() > 0 ? 1 : 0;
    AParams.ExternalBorderBounds = TRect{};
    AParams.Options = {ecoOffsetButtonContent};
}

// A null look and feel counts as not native. The native flag alone is not enough either: visual
// styles must also be available for edit controls.
bool TcxCustomEditViewData::IsNativeStyle(TcxLookAndFeel* ALookAndFeel) {
    return ALookAndFeel && ALookAndFeel->NativeStyle() && AreVisualStylesAvailable(totEdit);
}

// Adds the options implied by the content parameters to a copy, so the stored PaintOptions do not
// collect them from one calculation to the next.
TcxEditPaintOptions TcxCustomEditViewData::GetPaintOptions() {
    TcxEditPaintOptions options = PaintOptions;
    if (!IsRectEmpty(&EditContentParams.ExternalBorderBounds)) options.Include(epoHasExternalBorder);
    if (EditContentParams.Options.Contains(ecoShowFocusRectWhenInplace)) options.Include(epoShowFocusRectWhenInplace);
    return options;
}

// Returns -1 when there is no live editor. That matches no visible button index, so
// CalculateButtonStates then finds no button holding the capture.
Integer TcxCustomEditViewData::ReadCaptureButtonIndex() { return FEdit ? FEdit->CaptureButtonVisibleIndex() : -1; }

// The handler receives the width by reference; without a handler the width stays 0.
Integer TcxCustomEditViewData::QueryDefaultButtonWidth(Integer AIndex) {
    Integer width = 0;
    if (FOnGetDefaultButtonWidth) FOnGetDefaultButtonWidth(this, AIndex, width);
    return width;
}

Variant TcxCustomEditViewData::EditValueToDrawValue(const Variant&, TcxCustomEditViewInfo*) { return Variant(); }

// The conversion runs first and the handler last, so the handler sees the converted text and can
// replace it.
String TcxCustomEditViewData::GetDisplayTextOfEditValue(const Variant& AEditValue) {
    String text;
    ConvertEditValueToText(AEditValue, text);
    if (FOnGetDisplayText) FOnGetDisplayText(this, text);
    return text;
}

// ---- State

TcxContainerState TcxCustomEditViewData::ComputeContainerState(const TRect& ABounds, const TPoint& P,
                                                               TcxMouseButton Button, TShiftState Shift, bool) {
    // Disabled takes precedence over design mode, and both return before the pointer is looked at,
    // so in neither case can the editor become active or hot.
    if (!Enabled) return {csDisabled};
    if (IsDesigning) return {csNormal};
    TcxContainerState state{Focused ? csActive : csNormal};
    // Without a live editor the hit area is the given bounds reduced by the content offset.
    const TRect visible = FEdit ? FEdit->GetVisibleBounds() : InflatedBy(ABounds, ContentOffset, -1);
    // Moving over the editor with a mouse button already held does not make it hot, unless the
    // editor itself has the mouse capture. A drag that began elsewhere therefore does not light it
    // up.
    const bool noButtons = Button == cxmbNone && !Shift.Contains(ssLeft) && !Shift.Contains(ssRight) &&
                           !Shift.Contains(ssMiddle) && !Shift.Contains(ssDouble);
    const bool captured = FEdit && FEdit->MouseCapture();
    if (PtInRect(&visible, P) && (noButtons || captured)) state.Include(csHotTrack);
    return state;
}

// The order of the tests sets the precedence. A focused editor under the pointer yields 5 rather
// than 2, and the read-only value 6 is returned only when the editor is enabled and neither hot
// nor focused.
Integer TcxCustomEditViewData::GetNativeEditState(TcxCustomEditViewInfo*) {
    if (!Enabled) return 4;
    if (ContainerState.Contains(csHotTrack) && !Focused) return 2;
    if (Focused) return 5;
    if (FProperties->ReadOnly()) return 6;
    return 1;
}

// An in-place editor has no border of its own. The ultra-flat and Office 11 styles are reduced to
// a single line here; GetBorderColor reads the unreduced style to give them their special colours.
TcxEditBorderStyle TcxCustomEditViewData::GetBorderStyle() {
    if (FIsInplace) return ebsNone;
    const auto style = TcxEditBorderStyle(FStyle->BorderStyle());
    return style == ebsUltraFlat || style == ebsOffice11 ? ebsSingle : style;
}

// Native drawing excludes the shadow, so GetBorderExtent adds no shadow pixels to a native border.
bool TcxCustomEditViewData::HasShadow() { return FStyle->Shadow() && !NativeStyle; }

void TcxCustomEditViewData::CalculateState(const TRect& ABounds, const TPoint& P, TcxMouseButton Button,
                                           TShiftState Shift, TcxCustomEditViewInfo* AViewInfo, bool AIsMouseEvent) {
    ContainerState = ComputeContainerState(ABounds, P, Button, Shift, AIsMouseEvent);
    // Kept as a field because CalculateButtonViewInfo uses it later to decide whether ebtInactive
    // buttons are transparent.
    Selected = ContainerState.Contains(csActive) || ContainerState.Contains(csHotTrack);
    if (IsDesigning || FIsInplace || !FStyle->HotTrack())
        AViewInfo->HotState = chsNoHotTrack;
    else
        AViewInfo->HotState = Selected ? chsSelected : chsNormal;
    // With a live editor the style is swapped for the one belonging to the new state. The border
    // style below and the fonts, colours and edges read later in Calculate all come from this
    // replacement, so the state has to be known first.
    if (FEdit) FStyle = FEdit->StyleForState(ContainerState);
    // A standalone native editor takes the border style from the base style as it stands, without
    // the reduction to a single line that GetBorderStyle makes.
    if (!FIsInplace && NativeStyle)
        AViewInfo->EditBorderStyle = TcxEditBorderStyle(FStyle->EditBaseStyle()->BorderStyle());
    else
        AViewInfo->EditBorderStyle = GetBorderStyle();
    AViewInfo->ContainerState = ContainerState;
}

// ---- Calculation

void TcxCustomEditViewData::Calculate(TcxCanvas* ACanvas, const TRect& ABounds, const TPoint& P,
                                      TcxMouseButton Button, TShiftState Shift, TcxCustomEditViewInfo* AViewInfo,
                                      bool AIsMouseEvent) {
    // Keyboard modifiers are removed so that only mouse buttons remain in Shift. The button states
    // compare it with an empty set and with a lone ssLeft, and holding Ctrl while hovering would
    // otherwise defeat both tests.
    for (TShiftStateItem item : {ssShift, ssAlt, ssCtrl}) Shift.Exclude(item);
    // Still the border from the previous calculation; it has to be read before BorderStyle is
    // overwritten below.
    const Integer previousWidth = ContainerBorderWidth(AViewInfo->BorderStyle);
    CalculateState(ABounds, P, Button, Shift, AViewInfo, AIsMouseEvent);
    // When the border has become thinner than in the previous calculation, the state is worked out
    // again. With a live editor this second pass starts from the style that the first pass stored
    // in FStyle.
    if (!FIsInplace && !NativeStyle &&
        ContainerBorderWidth(TcxContainerBorderStyle(AViewInfo->EditBorderStyle)) < previousWidth)
        CalculateState(ABounds, P, Button, Shift, AViewInfo, AIsMouseEvent);
    AViewInfo->BorderStyle = TcxContainerBorderStyle(AViewInfo->EditBorderStyle);
    AViewInfo->EditProperties = FProperties;
    // In place, a right edge of cxMaxInt means the width is unlimited, as when
    // GetEditConstantPartSize measures, so there is no real width for the buttons to fill. In
    // place, any view style other than bvsNormal qualifies; standalone, only bvsButtonsOnly does.
    ButtonsOnlyStyle = FIsInplace ? ABounds.Right != cxMaxInt && FProperties->ButtonsViewStyle() != bvsNormal
                                  : FProperties->ButtonsViewStyle() == bvsButtonsOnly;
    AViewInfo->UpdateStyle(FStyle);
    AViewInfo->Bounds = ABounds;
    AViewInfo->Enabled = Enabled;
    AViewInfo->Focused = Focused;
    AViewInfo->HasBackground = FEdit && FEdit->HasBackground();
    AViewInfo->HasInnerEdit = InnerEdit && InnerEdit->GetControl() && InnerEdit->GetControl()->Visible();
    AViewInfo->IsDBEditPaintCopyDrawing = FEdit && FEdit->PaintsDataBoundCopy();
    AViewInfo->IsContainerInnerControl = false;
    AViewInfo->IsDesigning = IsDesigning;
    AViewInfo->IsInplace = FIsInplace;
    AViewInfo->IsSelected = IsSelected;
    AViewInfo->PaintOptions = GetPaintOptions();
    AViewInfo->Edges = FStyle->Edges();
    TcxEditValidateInfo* error = AViewInfo->ErrorData();
    // Only a standalone editor with a live control refreshes the error data. Otherwise the type,
    // icon and text already held by the view info are used as they are.
    if (!FIsInplace && FEdit) {
        error->SetErrorType(FEdit->HasValidationError() ? eetError : eetNone);
        // An empty icon in the properties leaves the icon already in the error data in place.
        if (!FProperties->ErrorIcon()->Empty()) error->SetErrorIcon(FProperties->ErrorIcon());
        error->SetErrorText(FEdit->ValidationErrorText());
    }
    // The icon needs an actual error, the option that permits it and a non-empty picture.
    // CalculateViewInfoBounds reserves its area from this flag, so it must be set before that
    // call.
    AViewInfo->SetNeedShowErrorIcon(error->ErrorType() != eetNone &&
                                    FProperties->ValidationOptions().Contains(evoShowErrorIcon) &&
                                    !error->ErrorIcon()->Empty());
    AViewInfo->Font = FStyle->DirectAccessMode() ? FStyle->Font() : FStyle->GetVisibleFont();
    AViewInfo->Shadow = !FIsInplace && HasShadow();
    AViewInfo->WindowHandle = WindowHandle;
    // The next three steps depend on each other: the buttons are laid out inside the editor bounds
    // set here, and the client rectangle is what remains once the button positions are known.
    CalculateViewInfoBounds(AViewInfo);
    CalculateButtonsViewInfo(ACanvas, AViewInfo->EditorBounds(), P, Button, Shift, AViewInfo, AIsMouseEvent);
    AViewInfo->ClientRect = InflatedBy(AViewInfo->EditorBounds(), GetClientExtent(ACanvas, AViewInfo), -1);
    AViewInfo->InnerEditRect = AViewInfo->ClientRect;
    // An existing inner control's actual bounds replace the calculated client rectangle, even if
    // the control is not visible.
    if (InnerEdit && InnerEdit->GetControl()) AViewInfo->InnerEditRect = InnerEdit->GetControl()->BoundsRect();
    AViewInfo->PopupBorderStyle = ResolvePopupBorderStyle();
    CheckStartButtonsFading(AViewInfo);
    AViewInfo->Calculated = true;
}

// Splits the error icon area off the left of the bounds and derives the border rectangle from the
// rest. With bounds of {0, 0, 100, 20}, a 16 pixel icon and a live editor, the icon area ends at 0
// + 16 + 3 = 19 and the editor starts at 19. Without a live editor both edges move one pixel
// right, to 20.
void TcxCustomEditViewData::CalculateViewInfoBounds(TcxCustomEditViewInfo* AViewInfo) {
    AViewInfo->NativeStyle = NativeStyle;
    // Set before ResolveColors, which passes this state to the theme when it looks up the fill
    // colour.
    AViewInfo->NativeState = NativeStyle ? GetNativeEditState(AViewInfo) : 0;
    AViewInfo->Transparent = !FIsInplace && FEdit && FEdit->IsStandaloneTransparent();
    TRect editorBounds = AViewInfo->Bounds;
    TRect errorBounds{};
    if (AViewInfo->NeedShowErrorIcon()) {
        errorBounds = AViewInfo->Bounds;
        if (!AViewInfo->Edit()) ++errorBounds.Left;
        errorBounds.Right = errorBounds.Left + AViewInfo->ErrorData()->ErrorIcon()->Width() + editErrorIconSpacing;
        editorBounds.Left = errorBounds.Right;
    }
    AViewInfo->SetErrorBounds(errorBounds);
    AViewInfo->SetEditorBounds(editorBounds);
    AViewInfo->BorderExtent = GetBorderExtent();
    AViewInfo->BorderRect = InflatedBy(editorBounds, AViewInfo->BorderExtent, -1);
    AViewInfo->ShadowRect = AViewInfo->BorderRect;
    // An offset such as {1, 1, 1, 1} has no width or height, so IsRectEmpty reports it as empty.
    // The comparison with a zero rectangle is what still recognises it as an offset.
    AViewInfo->HasContentOffsets = !IsRectEmpty(&ContentOffset) || ContentOffset != TRect{};
    if (!FIsInplace) AViewInfo->BorderColor = GetBorderColor();
    ResolveColors(AViewInfo);
}

// Colours supplied by the live editor come first and clDefault marks one that was not supplied.
// Text then falls back to the style. For the background, UsesStyleColor forces the style's colour
// even over a supplied one.
void TcxCustomEditViewData::ResolveColors(TcxCustomEditViewInfo* AViewInfo) {
    TColor background = clDefault, text = clDefault;
    if (!FIsInplace && FEdit) FEdit->SuppliedColors(background, text);
    if (text == clDefault) text = FStyle->TextColor();
    if (FEdit && FEdit->UsesStyleColor()) {
        background = FStyle->Color();
    } else if (background == clDefault) {
        background = FStyle->Color();
        // A disabled native editor takes its fill from the theme, unless the style has a colour
        // assigned explicitly. If the theme cannot be opened or the lookup fails, the style's
        // colour set just above remains.
        if (NativeStyle && !Enabled && !FStyle->IsValueAssigned(svColor)) {
            COLORREF fill;
            const Integer part = EditViewDataVistaOrLater() ? 3 : 1;
            if (HTHEME theme = OpenThemedObject(totEdit))
                if (GetThemeColor(theme, part, AViewInfo->NativeState, 3802, fill) == S_OK) background = TColor(fill);
        }
    }
    AViewInfo->SetBackgroundColor(background);
    AViewInfo->TextColor = text;
}

// ---- Border

TColor TcxCustomEditViewData::GetBorderColorByPainter(bool AIsHighlight) {
    // clDefault tells GetBorderColor that no skin decides the colour and that it should go on to
    // its own rules.
    if (FIsInplace || !FEdit || !FStyle->LookAndFeel()->SkinPainter()) return clDefault;
    return FStyle->LookAndFeel()->SkinPainter()->GetContainerBorderColor(AIsHighlight);
}

// A skin's colour wins. Next, ordinary border styles use the style's BorderColor, and only the
// ultra-flat and Office 11 styles reach the highlight-dependent Office colour. The raw border
// style is tested because GetBorderStyle would already have turned those two into ebsSingle.
TColor TcxCustomEditViewData::GetBorderColor() {
    const bool highlight = ContainerState.Contains(csActive) ||
                           (ContainerState.Contains(csHotTrack) && FStyle->HotTrack());
    const TColor painterColor = GetBorderColorByPainter(highlight);
    if (painterColor != clDefault) return painterColor;
    const auto style = TcxEditBorderStyle(FStyle->BorderStyle());
    if (style != ebsUltraFlat && style != ebsOffice11) return FStyle->BorderColor();
    // At design time an enabled editor is drawn highlighted, because its container state is then
    // csNormal and can never be active or hot.
    return GetOfficeBorderColor(highlight || (IsDesigning && Enabled), style == ebsOffice11);
}

// A side whose edge is switched off takes no space: a width of 2 without bTop gives {2, 0, 2, 2}.
TRect TcxCustomEditViewData::GetBorderExtentByEdges(Integer ABorderWidth) {
    const TcxBorders edges = FStyle->Edges();
    return TRect{edges.Contains(bLeft) ? ABorderWidth : 0, edges.Contains(bTop) ? ABorderWidth : 0,
                 edges.Contains(bRight) ? ABorderWidth : 0, edges.Contains(bBottom) ? ABorderWidth : 0};
}

// Needs a skin painter, which GetBorderExtent checks before calling. A transparent border is
// measured as a thick one, so it keeps its space even if the border style is cbsNone; a style
// without a border gets zero in either case.
TRect TcxCustomEditViewData::GetBorderExtentByPainter() {
    TcxCustomLookAndFeelPainter* painter = FStyle->LookAndFeel()->SkinPainter();
    const bool transparent = FStyle->TransparentBorder();
    if (!FStyle->HasBorder() || (FStyle->BorderStyle() == cbsNone && !transparent)) return TRect{};
    const TcxContainerBorderStyle style = transparent ? cbsThick : FStyle->BorderStyle();
    return GetBorderExtentByEdges(painter->GetContainerBorderWidth(style));
}

// The first matching case decides: content offset in place, then skin, transparent border, no
// border, native border and finally the width of the plain style. The fixed 2 pixel extents ignore
// the style's Edges, while the plain case respects them.
TRect TcxCustomEditViewData::GetBorderExtent() {
    if (FIsInplace) return ContentOffset;
    TRect extent;
    const bool baseHasNoBorder = FStyle->EditBaseStyle()->BorderStyle() == cbsNone;
    if (FStyle->LookAndFeel()->SkinPainter())
        extent = GetBorderExtentByPainter();
    else if (FStyle->TransparentBorder())
        extent = TRect{2, 2, 2, 2};
    else if (!FStyle->HasBorder() || (NativeStyle && baseHasNoBorder))
        extent = TRect{};
    else if (NativeStyle)
        extent = TRect{2, 2, 2, 2};
    else
        extent = GetBorderExtentByEdges(ContainerBorderWidth(TcxContainerBorderStyle(GetBorderStyle())));
    // The shadow lies to the right and below, so only those sides grow: {2, 2, 2, 2} becomes {2,
    // 2, 5, 5}.
    if (HasShadow()) {
        extent.Right += 3;
        extent.Bottom += 3;
    }
    return extent;
}

// The space kept clear around the buttons equals the border except for standalone native editors.
// There, a base style with a border uses the theme's content margins, a transparent border without
// one uses 2 pixels a side, and no border at all gives zero.
TRect TcxCustomEditViewData::GetButtonsExtent(TcxCanvas*) {
    if (FIsInplace) return ContentOffset;
    if (!NativeStyle) return GetBorderExtent();
    const bool baseHasNoBorder = FStyle->EditBaseStyle()->BorderStyle() == cbsNone;
    if (!FStyle->TransparentBorder() && baseHasNoBorder) return TRect{};
    if (!baseHasNoBorder) return ThemeContentMargins(totEdit, 1, 1);
    return TRect{2, 2, 2, 2};
}

// Collects what lies between the editor bounds and the client area: border, visible scroll bars
// and buttons. It must run after the buttons have been laid out, because it reads their bounds.
TRect TcxCustomEditViewData::GetClientExtent(TcxCanvas* ACanvas, TcxCustomEditViewInfo* AViewInfo) {
    TRect extent = GetBorderExtent();
    // For the other view styles the left and right sides follow the buttons' own margins, while
    // top and bottom stay with the border.
    if (FProperties->ButtonsViewStyle() != bvsNormal && AViewInfo->ButtonCount() > 0) {
        const TRect buttonsExtent = GetButtonsExtent(ACanvas);
        extent.Left = buttonsExtent.Left;
        extent.Right = buttonsExtent.Right;
    }
    if (HScrollBar && HScrollBar->GetVisible()) extent.Bottom += HScrollBar->GetHeight();
    if (VScrollBar && VScrollBar->GetVisible()) extent.Right += VScrollBar->GetWidth();
    const TRect& bounds = AViewInfo->EditorBounds();
    // The maximum lets the innermost button on each side set the edge without adding widths twice.
    // With bounds from 0 to 100, a border of 2 and right-aligned buttons starting at 83 and 66,
    // the right extent goes from 2 to 17 and then to 34.
    for (auto& button : AViewInfo->ButtonsInfo) {
        if (button->Data.LeftAlignment)
            extent.Left = std::max(extent.Left, button->Bounds.Right - bounds.Left);
        else
            extent.Right = std::max(extent.Right, bounds.Right - button->Bounds.Left);
    }
    return extent;
}

// ---- Buttons

TcxEditButtonStyle TcxCustomEditViewData::ResolveButtonsStyle() {
    // An explicit button style wins. In place, or standalone without a border and hot tracking,
    // the look and feel decides; otherwise the border style does. A look and feel kind not listed
    // falls through to the border switch.
    const TcxEditButtonStyle own = FStyle->ButtonStyle();
    if (own != btsDefault) return own;
    const auto border = TcxEditBorderStyle(FStyle->BorderStyle());
    if (FIsInplace || (border == ebsNone && !FStyle->HotTrack())) {
        switch (FStyle->LookAndFeel()->Kind()) {
            case lfFlat: return btsFlat;
            case lfStandard: return bts3D;
            case lfUltraFlat: return btsUltraFlat;
            case lfOffice11: return btsOffice11;
        }
    }
    switch (border) {
        case ebsNone: return btsSimple;
        case ebsSingle: return btsHotFlat;
        case ebsThick: return bts3D;
        case ebsFlat: return btsFlat;
        case ebs3D: return bts3D;
        case ebsUltraFlat: return btsUltraFlat;
        case ebsOffice11: return btsOffice11;
    }
    return bts3D;
}

TcxEditPopupBorderStyle TcxCustomEditViewData::PopupBorderStyleByLookAndFeel(TcxLookAndFeelKind AKind) {
    switch (AKind) {
        case lfFlat: return epbsFlat;
        case lfStandard: return epbsFrame3D;
        case lfUltraFlat:
        case lfOffice11: return epbsSingle;
    }
    return epbsSingle;
}

// An explicit popup border wins, and without a live editor even epbsDefault is returned
// unresolved.
TcxEditPopupBorderStyle TcxCustomEditViewData::ResolvePopupBorderStyle() {
    const TcxEditPopupBorderStyle own = FStyle->PopupBorderStyle();
    if (own != epbsDefault || !FEdit) return own;
    if (FIsInplace) return PopupBorderStyleByLookAndFeel(FStyle->LookAndFeel()->Kind());
    const auto border = TcxEditBorderStyle(FStyle->BorderStyle());
    // Reached only by standalone editors. A flat border, or no border and no visible buttons,
    // gives a flat popup; other borders give a single line. A borderless editor with visible
    // buttons goes on to the switch and matches its popup to the button style.
    if (border != ebsNone || ButtonVisibleCount == 0)
        return border == ebsNone || border == ebsFlat ? epbsFlat : epbsSingle;
    switch (ResolveButtonsStyle()) {
        case btsDefault:
        case bts3D: return PopupBorderStyleByLookAndFeel(lfStandard);
        case btsFlat:
        case btsSimple:
        case btsHotFlat: return PopupBorderStyleByLookAndFeel(lfFlat);
        case btsUltraFlat: return PopupBorderStyleByLookAndFeel(lfUltraFlat);
        case btsOffice11: return PopupBorderStyleByLookAndFeel(lfOffice11);
    }
    return epbsSingle;
}

HTHEME TcxCustomEditViewData::GetButtonTheme(TcxEditButtonViewInfo* AButtonViewInfo) {
    return OpenThemedObject(AButtonViewInfo->Data.ComboBoxStyle ? totComboBox : totButton);
}

// Chooses the theme part first and then translates the button state for it. Parts 6 and 7 are for
// a standalone combo box button on Vista or later, by side; otherwise a themed button uses part 1.
// Part 0 means no theme, and its state is 0 as well.
void TcxCustomEditViewData::UpdateButtonNativePart(HTHEME ATheme, TcxEditButtonViewInfo* AButtonViewInfo) {
    TcxEditButtonViewInfoData& data = AButtonViewInfo->Data;
    if (ATheme && data.ComboBoxStyle && EditViewDataVistaOrLater() && !FIsInplace)
        data.NativePart = data.LeftAlignment ? 7 : 6;
    else
        data.NativePart = ATheme ? 1 : 0;
    if (data.NativePart == 0) {
        data.NativeState = 0;
        return;
    }
    switch (data.State) {
        case ebsDisabled: data.NativeState = 4; break;
        case ebsNormal: data.NativeState = 1; break;
        case ebsPressed: data.NativeState = 3; break;
        case ebsSelected: data.NativeState = 2; break;
    }
}

// Has to run after Data.State is final, since the native state is derived from it. A skinned
// button counts as partially transparent without asking the theme.
void TcxCustomEditViewData::UpdateButtonNativeInfo(TcxEditButtonViewInfo* AButtonViewInfo) {
    TcxEditButtonViewInfoData& data = AButtonViewInfo->Data;
    HTHEME theme = data.NativeStyle ? GetButtonTheme(AButtonViewInfo) : nullptr;
    UpdateButtonNativePart(theme, AButtonViewInfo);
    data.BackgroundPartiallyTransparent =
        data.UseSkins || (data.NativePart != 0 && theme &&
                          IsThemeBackgroundPartiallyTransparent(theme, data.NativePart, data.NativeState));
}

// Copies what drawing needs from the button into its view info and then places it. The caller must
// have set info->ButtonIndex, which leads from the visible index back to the button in the
// properties.
void TcxCustomEditViewData::CalculateButtonViewInfo(TcxCanvas* ACanvas, TcxCustomEditViewInfo* AViewInfo,
                                                    TRect& ButtonsRect, Integer AButtonVisibleIndex) {
    TcxEditButtonViewInfo* info = AViewInfo->Buttons(AButtonVisibleIndex);
    TcxCustomEditButton* button = FProperties->Buttons()->TcxCustomEditButtons::Items(info->ButtonIndex);
    TcxEditButtonViewInfoData& data = info->Data;
    // Only a single visible button of kind bkDown is drawn as a combo box button; a second visible
    // button makes both ordinary.
    data.ComboBoxStyle = ButtonVisibleCount == 1 && button->Kind() == bkDown;
    data.UseSkins = AViewInfo->UseSkins;
    data.NativeStyle = AViewInfo->NativeStyle;
    data.BackgroundColor = AViewInfo->BackgroundColor();
    data.Kind = button->Kind();
    if (data.Kind == bkText) {
        data.Caption = button->Caption();
        TcxCustomLookAndFeelPainter* skin = FStyle->LookAndFeel()->SkinPainter();
        data.TextColor = skin ? skin->EditButtonTextColor() : button->TextColor();
        data.VisibleCaption = button->VisibleCaption();
    }
    data.ContentAlignment = button->ContentAlignment();
    data.Default = button->Default();
    info->Images = FProperties->Images();
    info->ImageIndex = button->ImageIndex();
    info->Glyph = button->HasGlyph() ? button->Glyph() : nullptr;
    info->HasBackground = AViewInfo->HasBackground;
    data.Gradient = FStyle->GradientButtons();
    data.Hint = button->Hint();
    // The link adjusts the hint already stored in the view info, so this must follow the
    // assignment above.
    if (TcxEditButtonActionLink* link = button->ActionLink()) link->PrepareHint(data.Hint);
    data.ActionLink = button->ActionLink();
    data.IsInplace = FIsInplace;
    data.LeftAlignment = button->LeftAlignment();
    // Cleared for each button here because view infos are reused; MarkEdgeButtons sets the flags
    // again once all buttons are placed.
    data.Leftmost = data.Rightmost = false;
    info->Stretchable = button->Stretchable();
    // A width of 0 in the properties means that none was set, so the handler is asked for a
    // default.
    info->Width = button->Width() != 0 ? button->Width() : QueryDefaultButtonWidth(info->ButtonIndex);
    const TcxEditButtonTransparency transparency = FStyle->ButtonTransparency();
    data.Transparent = transparency == ebtAlways || (transparency == ebtInactive && !Selected);
    CalculateButtonBounds(ACanvas, AViewInfo, ButtonsRect, AButtonVisibleIndex);
}

// Takes one button's width off the side it is aligned to and leaves the rest of ButtonsRect for
// the next. With a rectangle from 2 to 98, a 17 pixel right-aligned button gets 81 to 98 and the
// rectangle then ends at 81.
void TcxCustomEditViewData::CalculateButtonBounds(TcxCanvas* ACanvas, TcxCustomEditViewInfo* AViewInfo,
                                                  TRect& ButtonsRect, Integer AButtonVisibleIndex) {
    TcxEditButtonViewInfo* info = AViewInfo->Buttons(AButtonVisibleIndex);
    // Once the space is used up, remaining buttons get empty rectangles and are not recorded as
    // edge buttons of their side.
    if (IsRectEmpty(&ButtonsRect)) {
        info->Bounds = info->VisibleBounds = TRect{};
        return;
    }
    const Integer width = CalculateEditButtonWidth(ACanvas, info);
    // Bounds keeps the full width and may reach past the free space, while VisibleBounds stops at
    // it. A 17 pixel button with 10 pixels left shows 10, and only those are taken from
    // ButtonsRect.
    const Integer visible = std::min(width, ButtonsRect.Width());
    if (info->Data.LeftAlignment) {
        info->Bounds = TRect{ButtonsRect.Left, ButtonsRect.Top, ButtonsRect.Left + width, ButtonsRect.Bottom};
        info->VisibleBounds = TRect{ButtonsRect.Left, ButtonsRect.Top, ButtonsRect.Left + visible, ButtonsRect.Bottom};
        ButtonsRect.Left += visible;
        // Buttons are placed from the outside inwards, so the first on the left side stays its
        // leftmost, while the rightmost is replaced by each later one. The right side mirrors
        // this.
        FLeftSideRightmostButtonIndex = AButtonVisibleIndex;
        if (FLeftSideLeftmostButtonIndex == -1) FLeftSideLeftmostButtonIndex = AButtonVisibleIndex;
    } else {
        info->Bounds = TRect{ButtonsRect.Right - width, ButtonsRect.Top, ButtonsRect.Right, ButtonsRect.Bottom};
        info->VisibleBounds = TRect{ButtonsRect.Right - visible, ButtonsRect.Top, ButtonsRect.Right, ButtonsRect.Bottom};
        ButtonsRect.Right -= visible;
        FRightSideLeftmostButtonIndex = AButtonVisibleIndex;
        if (FRightSideRightmostButtonIndex == -1) FRightSideRightmostButtonIndex = AButtonVisibleIndex;
    }
}

// Shares the width left after the layout among the buttons of a buttons-only editor.
// APrevButtonsWidth is the width before the layout and AButtonsWidth what the buttons did not use.
void TcxCustomEditViewData::CheckButtonsOnly(TcxCustomEditViewInfo* AViewInfo, Integer APrevButtonsWidth,
                                             Integer AButtonsWidth) {
    const Integer freeWidth = AButtonsWidth;
    if (!ButtonsOnlyStyle || freeWidth <= 0) return;
    std::vector<Integer> candidates;
    Integer total = 0;
    for (Integer i = AViewInfo->ButtonCount() - 1; i >= 0; --i)
        if (AViewInfo->Buttons(i)->Stretchable && !IgnoreButtonWhileStretching(i)) {
            candidates.push_back(i);
            total += AViewInfo->Buttons(i)->Bounds.Width();
        }
    // With no stretchable button all of them grow, and the total is the width the layout used up.
    if (candidates.empty()) {
        for (Integer i = AViewInfo->ButtonCount() - 1; i >= 0; --i) candidates.push_back(i);
        total = APrevButtonsWidth - AButtonsWidth;
    }
    Integer remaining = freeWidth;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        TcxEditButtonViewInfo* button = AViewInfo->Buttons(candidates[k]);
        const bool last = k + 1 == candidates.size();
        // Shares are proportional to the current widths, and the last button takes whatever
        // integer division left over. With 50 free pixels and widths of 20 and 17, the first gets
        // 20 * 50 / 37 = 27 and the second the remaining 23. A total of 0 avoids the division and
        // gives everything to the last button.
        const Integer extra = last ? remaining : (total == 0 ? 0 : button->Bounds.Width() * freeWidth / total);
        remaining -= extra;
        GrowStretchedButton(AViewInfo, button, extra);
    }
}

// A left-aligned button grows to the right and pushes the left-aligned buttons beyond it; a
// right-aligned one grows to the left and pushes those before it.
void TcxCustomEditViewData::GrowStretchedButton(TcxCustomEditViewInfo* AViewInfo, TcxEditButtonViewInfo* AButton,
                                                Integer AExtra) {
    const bool left = AButton->Data.LeftAlignment;
    const TRect original = AButton->Bounds;
    // Only buttons on the same side, further in than this one, are moved. With right-aligned
    // buttons at 60 to 80 and 80 to 98, growing the outer one by 10 makes it 70 to 98 and moves
    // the inner one to 50 to 70.
    for (auto& other : AViewInfo->ButtonsInfo) {
        if (other.get() == AButton || other->Data.LeftAlignment != left) continue;
        if (left && other->Bounds.Left >= original.Right) {
            OffsetRect(&other->Bounds, AExtra, 0);
            OffsetRect(&other->VisibleBounds, AExtra, 0);
        } else if (!left && other->Bounds.Right <= original.Left) {
            OffsetRect(&other->Bounds, -AExtra, 0);
            OffsetRect(&other->VisibleBounds, -AExtra, 0);
        }
    }
    if (left) {
        AButton->Bounds.Right += AExtra;
        AButton->VisibleBounds.Right += AExtra;
    } else {
        AButton->Bounds.Left -= AExtra;
        AButton->VisibleBounds.Left -= AExtra;
    }
}

// Works out each button's new state from the pointer, the mouse buttons and the state left by the
// previous calculation. It needs final VisibleBounds for the hit test, so layout and stretching
// must come first.
void TcxCustomEditViewData::CalculateButtonStates(TcxCustomEditViewInfo* AViewInfo, const TPoint& P,
                                                  TcxMouseButton Button, TShiftState Shift, Integer APressedIndex) {
    const Integer captureIndex = ReadCaptureButtonIndex();
    for (Integer i = 0; i < AViewInfo->ButtonCount(); ++i) {
        TcxEditButtonViewInfo* info = AViewInfo->Buttons(i);
        TcxCustomEditButton* button = FProperties->Buttons()->TcxCustomEditButtons::Items(info->ButtonIndex);
        TcxEditButtonState state = ebsNormal;
        const bool kept = IsButtonKeptPressed(AViewInfo, i);
        // Disabled is tested before everything else, so a disabled button does not stay pressed
        // even when it would be kept so.
        if (!Enabled || !button->Enabled()) {
            state = ebsDisabled;
        } else if (kept || (!IsDesigning && PtInRect(&info->VisibleBounds, P))) {
            // C covers a held left button coming back over the button that has the capture, L a
            // fresh left press, and H a button that was already pressed and is still held. C and H
            // read Data.State before it is overwritten below.
            const bool C = Button == cxmbNone && Shift.Contains(ssLeft) && info->Data.State == ebsNormal &&
                           captureIndex == i;
            const bool L = Button == cxmbLeft && IsPureLeftShift(Shift);
            const bool H = info->Data.State == ebsPressed && Shift.Contains(ssLeft);
            if (kept || L || H || C) AViewInfo->IsButtonReallyPressed = true;
            // With no mouse button held the pointer only selects. A press counts for C and L only
            // if the button may be pressed, while the button pressed before a mouse event stays
            // pressed as long as only the left button is down.
            if (!kept && Shift.Empty() && !C)
                state = ebsSelected;
            else if (kept || (C && CanButtonBePressed(AViewInfo, i)) ||
                     (IsPureLeftShift(Shift) && ((L && CanButtonBePressed(AViewInfo, i)) || i == APressedIndex)) || H)
                state = ebsPressed;
        }
        // The handler may change the state before it is stored, so its choice also reaches the
        // selected and pressed indexes and the native state.
        if (AViewInfo->OnGetButtonState) AViewInfo->OnGetButtonState(info, state);
        info->Data.State = state;
        if (state == ebsSelected) AViewInfo->SelectedButton = i;
        if (state == ebsPressed) AViewInfo->PressedButton = i;
        UpdateButtonNativeInfo(info);
    }
}

// Flags the outer buttons of each side. In a buttons-only editor with buttons on both sides the
// two groups meet in the middle, so the left group's last and the right group's first button are
// not marked as edges.
void TcxCustomEditViewData::MarkEdgeButtons(TcxCustomEditViewInfo* AViewInfo) {
    const bool hasLeft = FLeftSideLeftmostButtonIndex != -1, hasRight = FRightSideLeftmostButtonIndex != -1;
    if (hasLeft) {
        AViewInfo->Buttons(FLeftSideLeftmostButtonIndex)->Data.Leftmost = true;
        if (!(ButtonsOnlyStyle && hasRight)) AViewInfo->Buttons(FLeftSideRightmostButtonIndex)->Data.Rightmost = true;
    }
    if (hasRight) {
        if (!(ButtonsOnlyStyle && hasLeft)) AViewInfo->Buttons(FRightSideLeftmostButtonIndex)->Data.Leftmost = true;
        AViewInfo->Buttons(FRightSideRightmostButtonIndex)->Data.Rightmost = true;
    }
    // Done last, because stretching and edge marking still need the real sides. GetClientExtent
    // then measures every button from the right, so the client area ends where the leftmost button
    // begins.
    if (ButtonsOnlyStyle)
        for (auto& button : AViewInfo->ButtonsInfo) button->Data.LeftAlignment = false;
}

void TcxCustomEditViewData::CalculateButtonsViewInfo(TcxCanvas* ACanvas, const TRect& ABounds, const TPoint& P,
                                                     TcxMouseButton Button, TShiftState Shift,
                                                     TcxCustomEditViewInfo* AViewInfo, bool AIsMouseEvent) {
    const TcxEditButtonTransparency transparency = FStyle->ButtonTransparency();
    const bool active = ContainerState.Contains(csActive);
    const bool hot = ContainerState.Contains(csHotTrack);
    // ebtHideInactive shows buttons only while the editor is active, whereas ebtHideUnselected
    // also shows them while it is hot. A count of 0 leaves no button to take space from the client
    // area.
    if (ButtonVisibleCount == 0 || (!active && transparency == ebtHideInactive) ||
        (!active && !hot && transparency == ebtHideUnselected)) {
        AViewInfo->SetButtonCount(0);
        return;
    }
    AViewInfo->SetButtonCount(ButtonVisibleCount);
    AViewInfo->IsButtonReallyPressed = false;
    // Saved before the reset below. Only a mouse event carries the pressed button over; other
    // calculations pass -1, which matches no index.
    const Integer pressedIndex = AIsMouseEvent ? AViewInfo->PressedButton : -1;
    AViewInfo->PressedButton = AViewInfo->SelectedButton = -1;
    // -1 means that no button has been placed on that side yet; CalculateButtonBounds and
    // MarkEdgeButtons both test for it.
    FLeftSideLeftmostButtonIndex = FLeftSideRightmostButtonIndex = -1;
    FRightSideLeftmostButtonIndex = FRightSideRightmostButtonIndex = -1;
    TRect buttonsRect = InflatedBy(ABounds, GetButtonsExtent(ACanvas), -1);
    TcxEditButtons* buttons = FProperties->Buttons();
    // A lone drop-down button in a standalone native editor on Vista or later covers the full
    // bounds, border included, instead of staying inside the margins.
    if (!FIsInplace && NativeStyle && EditViewDataVistaOrLater() && buttons->Count() > 0 &&
        buttons->TcxCustomEditButtons::Items(0)->Kind() == bkDown && ButtonVisibleCount == 1)
        buttonsRect = ABounds;
    AViewInfo->HasTextButtons = false;
    const Integer widthBefore = buttonsRect.Width();
    Integer visibleIndex = ButtonVisibleCount - 1;
    // Runs backwards so that the last right-aligned button gets the outermost place. The visible
    // index counts down only for visible buttons: of three buttons with the middle one hidden,
    // button 2 gets visible index 1 and button 0 gets 0.
    for (Integer i = buttons->Count() - 1; i >= 0 && visibleIndex >= 0; --i) {
        TcxCustomEditButton* button = buttons->TcxCustomEditButtons::Items(i);
        if (!button->Visible()) continue;
        // The canvas font is set once, at the first text button met, and before
        // CalculateButtonViewInfo uses the canvas to work out the button's width.
        if (button->Kind() == bkText && !AViewInfo->HasTextButtons) {
            AViewInfo->HasTextButtons = true;
            ACanvas->Font()->Assign(FStyle->GetVisibleFont());
            AViewInfo->PrepareCanvasFont(ACanvas);
        }
        TcxEditButtonViewInfo* info = AViewInfo->Buttons(visibleIndex);
        info->ButtonIndex = i;
        info->ButtonVisibleIndex = visibleIndex;
        info->Data.Style = ResolveButtonsStyle();
        CalculateButtonViewInfo(ACanvas, AViewInfo, buttonsRect, visibleIndex);
        --visibleIndex;
    }
    // Stretching moves the buttons, so it has to precede the hit test in CalculateButtonStates.
    CheckButtonsOnly(AViewInfo, widthBefore, buttonsRect.Width());
    CalculateButtonStates(AViewInfo, P, Button, Shift, pressedIndex);
    MarkEdgeButtons(AViewInfo);
}

// Runs after the button states are set, so the helpers see the new ones. Buttons without a helper
// are skipped.
void TcxCustomEditViewData::CheckStartButtonsFading(TcxCustomEditViewInfo* AViewInfo) {
    for (auto& button : AViewInfo->ButtonsInfo)
        if (TcxEditButtonFadingHelper* helper = button->FadingHelper()) helper->UpdateState();
}

// ---- Sizes

void TcxCustomEditViewData::CalculateEx(TcxCanvas* ACanvas, const TRect& ABounds, const TPoint& P,
                                        TcxMouseButton Button, TShiftState Shift, TcxCustomEditViewInfo* AViewInfo,
                                        bool AIsMouseEvent) {
    // Calculates in coordinates relative to the top-left corner and keeps that corner as the
    // origin. Bounds of {10, 20, 110, 40} with the pointer at {15, 25} are calculated as {0, 0,
    // 100, 20} and {5, 5}.
    AViewInfo->SetOrigin(TPoint{ABounds.Left, ABounds.Top});
    TRect R = ABounds;
    OffsetRect(&R, -ABounds.Left, -ABounds.Top);
    Calculate(ACanvas, R, TPoint{P.X - ABounds.Left, P.Y - ABounds.Top}, Button, Shift, AViewInfo, AIsMouseEvent);
}

// Returns in ASize what the editor needs around its content, as the difference between bounds and
// client rectangle, so AViewInfo must already be calculated. Bounds from 0 to 100 with a client
// area from 2 to 80 give 2 + 20 = 22 pixels of width.
void TcxCustomEditViewData::CalculateConstantPartSize(TcxCanvas* ACanvas, bool AIsInplace, TSize& ASize,
                                                      TcxCustomEditViewInfo* AViewInfo, TSize& AMinContentSize,
                                                      const TcxEditSizeProperties&) {
    AMinContentSize = TSize{0, 0};
    const TRect& bounds = AViewInfo->Bounds;
    const TRect& client = AViewInfo->ClientRect;
    ASize = TSize{(client.Left - bounds.Left) + (bounds.Right - client.Right),
                  (client.Top - bounds.Top) + (bounds.Bottom - client.Bottom)};
    Integer tallest = 0;
    bool fontPrepared = false;
    TcxEditButtons* buttons = FProperties->Buttons();
    for (Integer i = 0; i < buttons->Count(); ++i) {
        TcxCustomEditButton* button = buttons->TcxCustomEditButtons::Items(i);
        if (!button->Visible()) continue;
        // A glyph button without a usable glyph of its own is measured by the height of the shared
        // image list, if that is usable.
        if (button->Kind() == bkGlyph) {
            if (button->HasGlyph() && IsBitmapUsable(button->Glyph()))
                tallest = std::max(tallest, button->Glyph()->Height());
            else if (IsImageListUsable(FProperties->Images()))
                tallest = std::max(tallest, FProperties->Images()->Height());
        } else if (button->Kind() == bkText && AIsInplace) {
            // The font is prepared once, before the first caption is measured; later captions use
            // the same canvas font.
            if (!fontPrepared) {
                ACanvas->Font()->Assign(FStyle->GetVisibleFont());
                AViewInfo->PrepareCanvasFont(ACanvas);
                fontPrepared = true;
            }
            tallest = std::max(tallest, ACanvas->TextHeight(button->VisibleCaption()));
        }
    }
    // With no button height to respect, the minimum content size stays at the zero set above.
    if (tallest <= 0) return;
    if (!FStyle->LookAndFeel()->SkinPainter()) {
        const TRect extent = GetButtonsExtent(ACanvas);
        tallest += extent.Top + extent.Bottom;
    }
    tallest += CalculateButtonsContentOffset(ACanvas, ResolveButtonsStyle(), NativeStyle);
    // ASize already includes the frame, so only the missing height is asked of the content: a
    // button needing 24 pixels with a frame of 4 demands 20.
    AMinContentSize.cy = std::max(0, tallest - ASize.cy);
}

// A view info passed in must already be calculated and stays the caller's. Without one, a
// temporary is calculated over practically unlimited bounds, with the pointer at {-1, -1} outside
// them, and freed on return. That calculation also updates the state fields of this view data.
TSize TcxCustomEditViewData::GetEditConstantPartSize(TcxCanvas* ACanvas,
                                                     const TcxEditSizeProperties& AEditSizeProperties,
                                                     TSize& MinContentSize, TcxCustomEditViewInfo* AViewInfo) {
    std::unique_ptr<TcxCustomEditViewInfo> own;
    if (!AViewInfo) {
        own.reset(FProperties->CreateViewInfo());
        Calculate(ACanvas, TRect{0, 0, cxMaxInt, cxMaxInt}, TPoint{-1, -1}, cxmbNone, {}, own.get(), false);
        AViewInfo = own.get();
    }
    TSize size{0, 0};
    CalculateConstantPartSize(ACanvas, FIsInplace, size, AViewInfo, MinContentSize, AEditSizeProperties);
    return size;
}

// With the default parameters, a standalone editor adds 3 to the width and 1 + 3 = 4 to the
// height. In place the height gets 2, or 3 when native with buttons.
TSize TcxCustomEditViewData::GetEditContentSizeCorrection() {
    const TcxEditContentParams& p = EditContentParams;
    return TSize{p.Offsets.Left + p.Offsets.Right + p.SizeCorrection.cx,
                 p.Offsets.Top + p.Offsets.Bottom + p.SizeCorrection.cy};
}

TSize TcxCustomEditViewData::GetEditContentSize(TcxCanvas* ACanvas, const Variant& AEditValue,
                                                const TcxEditSizeProperties& AEditSizeProperties) {
    TSize size{0, 0};
    // An editor that shows its buttons instead of a value needs one line of text in height and no
    // content width; its buttons are already counted in the constant part.
    if (FProperties->ButtonsViewStyle() != bvsNormal)
        size.cy = GetEditContentSizeCorrection().cy + ACanvas->FontHeight(FStyle->GetVisibleFont());
    else
        CalculateContentSize(ACanvas, AEditValue, size, AEditSizeProperties);
    if (SupportsTouchMode) {
        size.cx = CheckTouchModeMinSize(size.cx);
        size.cy = CheckTouchModeMinSize(size.cy);
    }
    return size;
}

// Gives the same size as for display. EditSizeOf calls it only when the properties support
// esoEditingAutoHeight.
TSize TcxCustomEditViewData::GetEditingContentSize(TcxCanvas* ACanvas, const Variant& AEditValue,
                                                   const TcxEditSizeProperties& AEditSizeProperties) {
    return GetEditContentSize(ACanvas, AEditValue, AEditSizeProperties);
}

namespace {

// Adds the constant part around the editor to the size of its content. The size properties are
// passed by value, so reducing them here does not affect the caller.
TSize EditSizeOf(TcxCustomEditViewData* AViewData, TcxCanvas* ACanvas, const Variant& AEditValue,
                 TcxEditSizeProperties AEditSizeProperties, TcxCustomEditViewInfo* AViewInfo, bool AEditing) {
    TSize minContent{0, 0};
    const TSize constant = AViewData->GetEditConstantPartSize(ACanvas, AEditSizeProperties, minContent, AViewInfo);
    // The content may use only what the frame and buttons leave: a requested width of 100 with a
    // constant part of 22 leaves 78.
    AEditSizeProperties.Height -= constant.cy;
    AEditSizeProperties.Width -= constant.cx;
    const bool editingHeight =
        AEditing && AViewData->Properties()->GetSupportedOperations().Contains(esoEditingAutoHeight);
    TSize content = editingHeight ? AViewData->GetEditingContentSize(ACanvas, AEditValue, AEditSizeProperties)
                                  : AViewData->GetEditContentSize(ACanvas, AEditValue, AEditSizeProperties);
    // Raises the content to the minimum, so a short text cannot make the editor lower than its
    // buttons need.
    content.cx = std::max(content.cx, minContent.cx);
    content.cy = std::max(content.cy, minContent.cy);
    TSize result{constant.cx + content.cx, constant.cy + content.cy};
    // Constraints belong to a live standalone control; in place the size is returned as
    // calculated.
    if (!AViewData->IsInplace() && AViewData->Edit()) AViewData->ApplySizeConstraints(result);
    return result;
}

}  // namespace

TSize TcxCustomEditViewData::GetEditSize(TcxCanvas* ACanvas, const Variant& AEditValue,
                                         TcxEditSizeProperties AEditSizeProperties, TcxCustomEditViewInfo* AViewInfo) {
    return EditSizeOf(this, ACanvas, AEditValue, AEditSizeProperties, AViewInfo, false);
}

// Differs from GetEditSize only for properties that support esoEditingAutoHeight; for others both
// give the same result.
TSize TcxCustomEditViewData::GetEditingSize(TcxCanvas* ACanvas, const Variant& AEditValue,
                                            TcxEditSizeProperties AEditSizeProperties,
                                            TcxCustomEditViewInfo* AViewInfo) {
    return EditSizeOf(this, ACanvas, AEditValue, AEditSizeProperties, AViewInfo, true);
}

void TcxCustomEditViewData::ApplySizeConstraints(TSize& ASize) {
    if (!FEdit) return;
    TSizeConstraints* constraints = FEdit->Constraints();
    // A limit of 0 or less means none. The minimum is applied last and so wins a conflict: with a
    // maximum of 50 and a minimum of 80, a value of 100 first becomes 50 and then 80.
    auto limit = [](LONG& AValue, Integer AMax, Integer AMin) {
        if (AMax > 0 && AValue > AMax) AValue = AMax;
        if (AMin > 0 && AValue < AMin) AValue = AMin;
    };
    limit(ASize.cy, constraints->MaxHeight(), constraints->MinHeight());
    limit(ASize.cx, constraints->MaxWidth(), constraints->MinWidth());
}

// ---- The properties' class slots

TClass TcxCustomEditProperties::GetContainerClass() { return TcxCustomEdit::StaticClass(); }
// CreateViewData instantiates the class returned here, so a replacement must be
// TcxCustomEditViewData or derive from it.
TClass TcxCustomEditProperties::GetEditViewDataClass() { return TcxCustomEditViewData::StaticClass(); }
TClass TcxCustomEditProperties::GetViewInfoClass() { return TcxCustomEditViewInfo::StaticClass(); }

// The object comes back initialised, so AStyle must not be null. PreviewMode is assigned after
// Initialize and is therefore not yet set while the properties are being cached.
TcxCustomEditViewData* TcxCustomEditProperties::CreateViewData(TcxCustomEditStyle* AStyle, bool AIsInplace,
                                                               bool APreviewMode) {
    auto* viewData = GetEditViewDataClass()->Create<TcxCustomEditViewData>(this);
    viewData->Initialize(AStyle, AIsInplace);
    viewData->PreviewMode = APreviewMode;
    return viewData;
}

// Returns a new, uncalculated view info that the caller must free, as GetEditConstantPartSize does
// through its unique_ptr.
TcxCustomEditViewInfo* TcxCustomEditProperties::CreateViewInfo() {
    return GetViewInfoClass()->Create<TcxCustomEditViewInfo>();
}
