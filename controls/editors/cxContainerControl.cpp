// The container control: life, state and view-info calculation, refresh, inner-control
// layout, style application, window region and painting.

#include "controls/editors/cxContainer.h"

#include "controls/core/dxThemeManager.h"
#include "controls/core/dxUxTheme.h"
#include "controls/lookandfeel/dxOffice11.h"
#include "platform/win/SystemInfo.h"
#include "platform/rtl/Strings.h"
#include "platform/win/Paint.h"
#include "platform/win/Windows.h"

namespace {

// Captions this long are not passed to window creation.
constexpr std::size_t containerLongCaption = 65536;

// A failed version query yields 0, which GetNativePart treats like any version below 6.
DWORD ContainerOSMajorVersion() {
    OSVERSIONINFO info{};
    info.dwOSVersionInfoSize = sizeof(info);
    return GetVersionEx(&info) ? info.dwMajorVersion : 0;
}

}  // namespace

// Without a highlight both border styles share clBtnShadow; AIsOffice11 matters only for the
// highlighted colour.
TColor GetOfficeBorderColor(bool AHighlighted, bool AIsOffice11) {
    if (!AHighlighted) return clBtnShadow;
    return AIsOffice11 ? Office11Colors().HighlightBorder : clHighlight;
}

// ---- Life

TcxContainer::TcxContainer(TComponent* AOwner) : TcxControl(AOwner) {
    // While this flag is set, ApplyContainerStyle returns at once and CanRefresh is false, so a
    // style change raised below cannot reach view info that does not exist yet.
    FIsCreating = true;
    FStyles = std::make_unique<TcxContainerStyles>(this, GetStyleClass());
    FStyles->SetOnChanged([this](TObject* AStyle) { ApplyContainerStyle(AStyle); });
    // The cache starts on the normal style, matching the csNormal state it is paired with.
    FActiveStyleData = {{csNormal}, FStyles->Style()};
    FViewInfo = std::make_unique<TcxContainerViewInfo>();
    FViewInfo->Owner = this;
    TcxControl::LookAndFeel()->SetMasterLookAndFeel(FStyles->Style()->LookAndFeel());
    TControlStyle style = ControlStyle();
    style.Include(csCaptureMouse);
    style.Include(csSetCaption);
    SetControlStyle(style);
    SetTabStop(true);
    InitParentColor();
    ClearSavedChildControlRegions();
    FIsCreating = false;
}

// Repeats the constructor's style setup for a new styles object. The old callback is detached
// first, so nothing the old object does while being destroyed reaches ApplyContainerStyle. The
// cached active style and the master look and feel both refer to objects of the old styles, so
// both must be set again here.
void TcxContainer::RecreateStyles() {
    if (FStyles) FStyles->SetOnChanged(nullptr);
    FStyles = std::make_unique<TcxContainerStyles>(this, GetStyleClass());
    FStyles->SetOnChanged([this](TObject* AStyle) { ApplyContainerStyle(AStyle); });
    FActiveStyleData = {{csNormal}, FStyles->Style()};
    TcxControl::LookAndFeel()->SetMasterLookAndFeel(FStyles->Style()->LookAndFeel());
}

// Takes ownership of AViewInfo and deletes the previous object. The argument must not be null,
// because its Owner is written straight away.
void TcxContainer::ReplaceViewInfo(TcxContainerViewInfo* AViewInfo) {
    FViewInfo.reset(AViewInfo);
    FViewInfo->Owner = this;
}

// Raises FIsCreating so that the colour changes made here do not apply the container style. The
// earlier value is put back rather than false, since the constructor calls this with the flag
// already set. FStyles must exist by then.
void TcxContainer::InitParentColor() {
    const bool saved = FIsCreating;
    FIsCreating = true;
    TScopeGuard restore([this, saved] { FIsCreating = saved; });
    SetParentColor(DefaultParentColor() && !IsInplace() && !FStyles->Style()->IsValueAssigned(svColor));
    if (!ParentColor()) SetColor(clWindow);
}

TcxContainer::~TcxContainer() {
    // The inner list outlives this part of the container while its owner frees it.
    if (auto* list = dynamic_cast<TcxCustomInnerListBox*>(FInnerControl); list && list->Container() == this)
        list->SetContainer(nullptr);
    // Tracking ends before the view info and styles go, as both are needed by a refresh.
    EndMouseTracking(this);
    FViewInfo.reset();
    // Detached before the reset so that tearing down the styles cannot call back into a
    // half-destroyed container.
    FStyles->SetOnChanged(nullptr);
    FStyles.reset();
}

// The container does not free the control it lets go of. It only moves its free notification from
// the old control to the new one, which lets Notification clear the pointer if the control is
// destroyed first. Null is allowed and leaves the container without an inner control.
void TcxContainer::WriteInnerControl(TWinControl* Value) {
    if (FInnerControl == Value) return;
    if (FInnerControl) FInnerControl->RemoveFreeNotification(this);
    FInnerControl = Value;
    if (FInnerControl) FInnerControl->FreeNotification(this);
}

void TcxContainer::Notification(TComponent* AComponent, TOperation Operation) {
    TcxControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FInnerControl) FInnerControl = nullptr;
}

// The inner control is a part of the container, made by its constructor and kept through the
// container's own settings: written as the container's child, when the container is the root
// of a stream, it would be read back as a second one of a class no stream may name.
void TcxContainer::GetChildren(TGetChildProc Proc, TComponent* Root) {
    TcxControl::GetChildren(
        [this, &Proc](TComponent* AChild) {
            if (AChild != FInnerControl) Proc(AChild);
        },
        Root);
}

// ApplyContainerStyle does nothing while the component is loading, so styles read from the stream
// take effect here, after the inherited call.
void TcxContainer::Loaded() {
    TcxControl::Loaded();
    AlignInnerControl();
    ApplyContainerStyle(FStyles->Style());
}

// Runs AStep with FInternalSetting raised and restores the earlier value even if the step throws,
// so calls can nest.
template <typename F>
void TcxContainer::SettingInternally(F AStep) {
    const bool saved = FInternalSetting;
    FInternalSetting = true;
    TScopeGuard restore([this, saved] { FInternalSetting = saved; });
    AStep();
}

// ---- State and view info

bool TcxContainer::AreVisualStylesUsed() {
    // The look and feel asking for native style is not enough: a theme must also open for this
    // object type. The normal style decides, so the answer does not depend on focus or hot state.
    return FStyles->Style()->LookAndFeel()->NativeStyle() && OpenThemedObject(GetThemedObjectType()) != nullptr;
}

bool TcxContainer::HasShadow() { return GetActiveStyle()->Shadow() && !AreVisualStylesUsed(); }

// Reads NativeStyle and BorderStyle from the view info, so the answer is current only after
// CalculateViewInfo has set them. A themed border rules out a transparent one.
bool TcxContainer::HasTransparentBorder() {
    if (FViewInfo->NativeStyle && FViewInfo->BorderStyle != cbsNone) return false;
    return GetActiveStyle()->TransparentBorder();
}

// The order of the tests is the priority: disabled, then active, then hot. A state of {csActive,
// csHotTrack} therefore gives the focused style. Hot tracking is governed by the normal style's
// HotTrack, not the hot style's own.
TcxContainerStyle* TcxContainer::GetStyleForState(TcxContainerState AState) {
    if (AState.Contains(csDisabled)) return FStyles->StyleDisabled();
    if (AState.Contains(csActive)) return FStyles->StyleFocused();
    if (AState.Contains(csHotTrack) && FStyles->Style()->HotTrack()) return FStyles->StyleHot();
    return FStyles->Style();
}

// Caches the style for the current container state. Storing a new state in the view info is enough
// to make the next call look the style up again; replacing the style objects is not, which is why
// RecreateStyles reseeds the cache.
TcxContainerStyle* TcxContainer::GetActiveStyle() {
    if (FActiveStyleData.ContainerState != FViewInfo->ContainerState || !FActiveStyleData.ActiveStyle) {
        FActiveStyleData.ContainerState = FViewInfo->ContainerState;
        FActiveStyleData.ActiveStyle = GetStyleForState(FViewInfo->ContainerState);
    }
    return FActiveStyleData.ActiveStyle;
}

Integer TcxContainer::GetNativePart() { return ContainerOSMajorVersion() >= 6 ? 3 : 1; }

// Earlier tests win: a focused read-only container reports 6, not 5, and a disabled one reports 4
// whatever else holds.
Integer TcxContainer::GetNativeState() {
    if (!Enabled()) return 4;
    if (IsReadOnlyState()) return 6;
    if (Focused()) return 5;
    return FViewInfo->ContainerState.Contains(csHotTrack) ? 2 : 1;
}

// Focus is tested before Enabled. GetSkinColors treats only the value 1 as disabled.
Integer TcxContainer::GetSkinEditorState() {
    if (Focused()) return 0;
    return Enabled() ? 2 : 1;
}

// Works out the container state from Enabled, design mode, focus and the point P, then derives
// HotState and BorderStyle from it. Disabled and design-time containers never become hot.
void TcxContainer::UpdateState(const TPoint& P, bool AIsHotTracking) {
    TcxContainerState state;
    if (!Enabled()) {
        state = {csDisabled};
    } else if (IsDesigning()) {
        state = {csNormal};
    } else {
        state = {Focused() ? csActive : csNormal};
        const TRect visible = GetVisibleBounds();
        // Hot tracking is added to the normal or active state and does not replace it, so a
        // focused container under the pointer holds {csActive, csHotTrack}.
        if (AIsHotTracking && PtInRect(&visible, P)) state.Include(csHotTrack);
    }
    // Must be stored before GetActiveStyle, which compares its cache with this field.
    FViewInfo->ContainerState = state;
    TcxContainerStyle* active = GetActiveStyle();
    if (!active->HotTrack())
        FViewInfo->HotState = chsNoHotTrack;
    else if (state.Contains(csActive) || state.Contains(csHotTrack))
        FViewInfo->HotState = chsSelected;
    else
        FViewInfo->HotState = chsNormal;
    if (FViewInfo->NativeStyle) {
        // A themed border follows the normal style alone, so it keeps its style when focus or hot
        // state changes.
        FViewInfo->BorderStyle = FStyles->Style()->BorderStyle();
    } else {
        TcxContainerBorderStyle borderStyle = active->BorderStyle();
        // These two styles are laid out as a single border. What sets them apart is the colour,
        // which GetBorderColor picks from the style's unmapped value.
        if (borderStyle == cbsUltraFlat || borderStyle == cbsOffice11) borderStyle = cbsSingle;
        FViewInfo->BorderStyle = borderStyle;
    }
}

// Fills the view info in dependency order: native style and painter data first, then state, then
// the rectangles and colours that read the state. UpdateState sees the Shadow and Edges left by
// the previous calculation, since they are set further down.
void TcxContainer::CalculateViewInfo(const TPoint& P, bool AIsHotTracking) {
    FViewInfo->NativeStyle = AreVisualStylesUsed();
    FViewInfo->UpdateStyle(FStyles->Style());
    // Taken before UpdateState overwrites BorderStyle, so that the two widths can be compared.
    const Integer previousBorderWidth = ContainerBorderWidth(FViewInfo->BorderStyle);
    UpdateState(P, AIsHotTracking);
    // The visible bounds the hot test used depend on the border just chosen.
    if (!FViewInfo->NativeStyle && ContainerBorderWidth(FViewInfo->BorderStyle) < previousBorderWidth)
        UpdateState(P, AIsHotTracking);
    if (FViewInfo->NativeStyle) {
        FViewInfo->ThemedObjectType = GetThemedObjectType();
        FViewInfo->NativePart = GetNativePart();
        FViewInfo->NativeState = GetNativeState();
    }
    FViewInfo->Bounds = TRect{0, 0, Width(), Height()};
    const TRect extent = GetBorderExtent();
    // For a container of 100 by 20 with a transparent border and a shadow, the extent is {2, 2, 5,
    // 5} and this rectangle becomes {2, 2, 95, 15}.
    FViewInfo->BorderRect = TRect{extent.Left, extent.Top, Width() - extent.Right, Height() - extent.Bottom};
    FViewInfo->ClientRect = FViewInfo->BorderRect;
    TcxContainerStyle* active = GetActiveStyle();
    FViewInfo->BorderWidth = FViewInfo->Painter->GetContainerBorderWidth(FViewInfo->BorderStyle);
    FViewInfo->Edges = active->Edges();
    FViewInfo->Shadow = HasShadow();
    FViewInfo->BorderColor = GetBorderColor();
    FViewInfo->SetBackgroundColor(GetBackgroundColor());
}

// Returns the thickness taken off each side, not a rectangle in the container. A transparent
// border takes 2 on every side whatever the border style or edges; otherwise a plain border counts
// only on the sides in Edges.
TRect TcxContainer::GetBorderExtent() {
    TcxContainerStyle* active = GetActiveStyle();
    TRect extent;
    if (active->TransparentBorder()) {
        extent = TRect{2, 2, 2, 2};
    } else if (!active->HasBorder() || (FViewInfo->NativeStyle && FStyles->Style()->BorderStyle() == cbsNone)) {
        extent = TRect{};
    } else if (FViewInfo->NativeStyle) {
        extent = TRect{2, 2, 2, 2};
    } else {
        const Integer width = ContainerBorderWidth(FViewInfo->BorderStyle);
        const TcxBorders edges = active->Edges();
        extent = TRect{edges.Contains(bLeft) ? width : 0, edges.Contains(bTop) ? width : 0,
                       edges.Contains(bRight) ? width : 0, edges.Contains(bBottom) ? width : 0};
    }
    if (HasShadow()) {
        // The shadow falls to the right and below, so only those sides give up 3 more pixels.
        extent.Right += 3;
        extent.Bottom += 3;
    }
    return extent;
}

// Gives the area in which UpdateState lets the pointer make the container hot. An in-place
// container uses its full size.
TRect TcxContainer::GetVisibleBounds() {
    TRect R{0, 0, Width(), Height()};
    if (IsInplace()) return R;
    if (FViewInfo->Shadow) {
        R.Right -= 3;
        R.Bottom -= 3;
    }
    TcxContainerStyle* style = FStyles->Style();
    const bool transparentBorder = style->TransparentBorder();
    if (style->HasBorder()) {
        if (FViewInfo->NativeStyle) {
            if (transparentBorder && style->BorderStyle() == cbsNone) InflateRect(&R, -2, -2);
        } else if (transparentBorder) {
            const Integer width = ContainerBorderWidth(FViewInfo->BorderStyle);
            // The amount is negative for borders thinner than 2: a width of 2 leaves R as it is,
            // while a width of 1 pulls each side in by 1.
            InflateRect(&R, width - 2, width - 2);
            R = ShrinkRectByBorders(R, width, FViewInfo->Edges);
        }
    } else if (transparentBorder) {
        InflateRect(&R, -2, -2);
    }
    // A container too low for its insets would turn the rectangle upside down. With a height of 3
    // and an inset of 2, Top is 2 and Bottom is 1, so it collapses to zero height and contains no
    // point.
    if (R.Bottom < R.Top) R = TRect{R.Left, 0, R.Right, 0};
    return R;
}

// ---- Colours and fonts

void TcxContainer::GetSkinColors(TColor& ABackgroundColor, TColor& ATextColor) {
    // clDefault is the answer for "the skin has no say", and callers then fall back to their own
    // colour. A colour assigned in either the normal or the active style overrides the skin, and a
    // parent colour also rules out the skin background.
    ABackgroundColor = clDefault;
    ATextColor = clDefault;
    if (!FViewInfo->UseSkins) return;
    TcxContainerStyle* active = GetActiveStyle();
    TcxContainerStyle* normal = FStyles->Style();
    auto* painter = FViewInfo->Painter;
    const bool disabled = GetSkinEditorState() == 1;
    if (!normal->IsValueAssigned(svTextColor) && !active->IsValueAssigned(svTextColor))
        ATextColor = painter->DefaultEditorTextColor(disabled);
    if (!ParentColor() && !normal->IsValueAssigned(svColor) && !active->IsValueAssigned(svColor))
        ABackgroundColor = painter->DefaultEditorBackgroundColor(disabled);
}

// Tries the skin first, then the theme's fill for a disabled container whose active style assigns
// no colour, and last the active style. A theme that will not open or lacks the colour falls
// through to the style.
TColor TcxContainer::GetBackgroundColor() {
    TColor skinBackground, skinText;
    GetSkinColors(skinBackground, skinText);
    if (skinBackground != clDefault) return skinBackground;
    TcxContainerStyle* active = GetActiveStyle();
    if (FViewInfo->NativeStyle && !Enabled() && !active->IsValueAssigned(svColor)) {
        COLORREF fill;
        if (HTHEME theme = OpenThemedObject(FViewInfo->ThemedObjectType))
            if (GetThemeColor(theme, FViewInfo->NativePart, FViewInfo->NativeState, 3802, fill) == S_OK)
                return TColor(fill);
    }
    return active->Color();
}

// An assignment in either style turns the skin colour off, but the value returned is the active
// style's.
TColor TcxContainer::GetSkinBorderColor(bool AHighlighted) {
    if (!FViewInfo->UseSkins) return clDefault;
    TcxContainerStyle* active = GetActiveStyle();
    if (FStyles->Style()->IsValueAssigned(svBorderColor) || active->IsValueAssigned(svBorderColor))
        return active->BorderColor();
    return FViewInfo->Painter->GetContainerBorderColor(AHighlighted);
}

TColor TcxContainer::GetBorderColor() {
    TcxContainerStyle* active = GetActiveStyle();
    const TcxContainerState state = FViewInfo->ContainerState;
    // An enabled container in the designer is drawn highlighted even without focus.
    const bool highlighted = state.Contains(csActive) || (state.Contains(csHotTrack) && active->HotTrack()) ||
                             (IsDesigning() && Enabled());
    const TColor skinColor = GetSkinBorderColor(highlighted);
    if (skinColor != clDefault) return skinColor;
    // Read from the style because UpdateState has already turned these two values into cbsSingle
    // in the view info.
    const TcxContainerBorderStyle borderStyle = active->BorderStyle();
    if (borderStyle == cbsUltraFlat || borderStyle == cbsOffice11)
        return GetOfficeBorderColor(highlighted, borderStyle == cbsOffice11);
    return active->BorderColor();
}

TColor TcxContainer::GetContainerVisibleFontColor() {
    TColor skinBackground, skinText;
    GetSkinColors(skinBackground, skinText);
    return skinText;
}

TFont* TcxContainer::GetContainerVisibleFont() {
    TFont* font = GetActiveStyle()->GetVisibleFont();
    const TColor skinText = GetContainerVisibleFontColor();
    if (skinText != clDefault) font->SetColor(skinText);
    return font;
}

// Uses the background colour held in the view info, so it must run after CalculateViewInfo.
void TcxContainer::ApplyStyleToInnerControl() {
    if (!FInnerControl) return;
    FInnerControl->SetColor(FViewInfo->BackgroundColor());
    FInnerControl->SetFont(GetContainerVisibleFont());
}

// Handles a change in any of the container's styles. It refreshes first, then copies the normal
// style's colour and font to the control itself. A parent colour is kept unless the normal style
// has its own colour.
void TcxContainer::ApplyContainerStyle(TObject*) {
    if (FIsCreating || IsLoading()) return;
    ShortRefreshContainer(false);
    TcxContainerStyle* normal = FStyles->Style();
    // Remembered because setting a font can switch the parent font off. If the style assigns no
    // font, the remembered value is put back below.
    const bool parentFont = ParentFont();
    SettingInternally([&] {
        if (!ParentColor() || normal->HasOwnAssignedValue(svColor)) SetColor(normal->ContainerColor());
        SetFont(normal->Font());
    });
    if (normal->IsValueAssigned(svFont))
        SetParentFont(false);
    else if (parentFont != ParentFont())
        SetParentFont(parentFont);
}

// ---- Refresh

bool TcxContainer::CanRefresh() {
    return FRefreshLockCount == 0 && !FIsCreating && !IsDestroying() &&
           !ControlState().Contains(csDestroyingHandle) && HandleAllocated();
}

// Recalculates and redraws unless a refresh is already running. A nested call finds the lock held,
// leaves FHasChanges set and does no work; the outer call then sees the flag and leaves
// FIsViewInfoCalculated false, so the next Paint calculates again.
void TcxContainer::RefreshContainer(const TPoint& P, TcxMouseButton AButton, bool AIsMouseEvent, TShiftState AShift) {
    FHasChanges = true;
    bool refreshed = false;
    if (CanRefresh()) {
        ++FRefreshLockCount;
        TScopeGuard unlock([this] { --FRefreshLockCount; });
        // Cleared just before the work so that only changes arriving during it are noticed
        // afterwards.
        FHasChanges = false;
        RefreshViewState(P, AButton, AIsMouseEvent, AShift);
        refreshed = true;
    }
    // Runs after the lock is released, so handlers may start a full refresh. CanRefresh is asked
    // again because the refresh itself may have changed the answer.
    if (AIsMouseEvent && CanRefresh()) ProcessEvents();
    FIsViewInfoCalculated = refreshed && !FHasChanges;
}

// The counter stops a handler that causes another mouse refresh from entering event processing a
// second time.
void TcxContainer::ProcessEvents() {
    if (FProcessEventsLockCount > 0) return;
    ++FProcessEventsLockCount;
    TScopeGuard unlock([this] { --FProcessEventsLockCount; });
    ProcessViewInfoChanges();
}

// Refreshes with the current pointer and keyboard state. The point stays at (-1, -1) unless the
// window under the pointer is the container or one of its children, so a container covered by
// another window does not turn hot.
void TcxContainer::ShortRefreshContainer(bool AIsMouseEvent) {
    TPoint P{-1, -1};
    const TPoint cursor = SafeGetCursorPos();
    if (HandleAllocated()) {
        HWND under = WindowFromPoint(cursor);
        if (under && (under == Handle() || IsChild(Handle(), under))) P = ScreenToClient(cursor);
    }
    RefreshContainer(P, cxmbNone, AIsMouseEvent, KeyboardStateToShiftState());
}

// The order matters: the calculation supplies the client rectangle, colours and shadow that the
// alignment, inner control and window region then use.
bool TcxContainer::RefreshViewState(const TPoint& P, TcxMouseButton, bool, TShiftState AShift) {
    // Hot tracking is off while any key or button in the shift state is held.
    const bool hotTracking = ShiftStateIsEmpty(AShift) && GetActiveStyle()->HotTrack();
    CalculateViewInfo(P, hotTracking);
    AlignInnerControl();
    ApplyStyleToInnerControl();
    UpdateWindowRegion();
    // The inner control covers the client area and paints itself, so only the frame around it
    // needs redrawing. Without one the whole container does.
    if (HasInnerControl())
        InvalidateBorderStrips();
    else
        ::InvalidateRect(Handle(), nullptr, FALSE);
    if (FViewInfo->ContainerState.Contains(csHotTrack)) BeginMouseTracking(this, FViewInfo->Bounds, this);
    return true;
}

// Splits the frame into four strips that do not overlap. With Bounds {0, 0, 100, 20} and
// BorderRect {2, 2, 95, 15}, the top strip covers rows 0 to 2, the bottom one 15 to 20, and the
// side strips only the rows between. With no border all four are empty and nothing is invalidated.
void TcxContainer::InvalidateBorderStrips() {
    const TRect& outer = FViewInfo->Bounds;
    const TRect& inner = FViewInfo->BorderRect;
    const TRect strips[] = {{outer.Left, outer.Top, outer.Right, inner.Top},
                            {outer.Left, inner.Bottom, outer.Right, outer.Bottom},
                            {outer.Left, inner.Top, inner.Left, inner.Bottom},
                            {inner.Right, inner.Top, outer.Right, inner.Bottom}};
    for (const TRect& strip : strips)
        if (!IsRectEmpty(&strip)) ::InvalidateRect(Handle(), &strip, FALSE);
}

void TcxContainer::TranslationChanged() {
    TcxControl::TranslationChanged();
    ShortRefreshContainer(false);
}

void TcxContainer::HandleMouseTrackingLeave() {
    TcxControl::DoMouseLeave(nullptr);
    EndMouseTracking(this);
}

// ---- Inner control

void TcxContainer::AlignInnerControl() {
    // Moving the inner control can ask for a refresh; the lock turns that into a pending change
    // instead of recursion.
    ++FRefreshLockCount;
    TScopeGuard unlock([this] { --FRefreshLockCount; });
    SetInnerControlBoundsToClient();
}

void TcxContainer::SetInnerControlBoundsToClient() {
    if (!FInnerControl) return;
    const TRect& client = FViewInfo->ClientRect;
    // Skips the call when the bounds already match, which avoids needless move and size messages.
    if (FInnerControl->BoundsRect() != client) FInnerControl->SetBoundsRect(client);
}

// Calls nest, and a surplus unlock is ignored so that the count cannot go below zero.
void TcxContainer::LockAlignControls(bool ALock) {
    if (ALock)
        ++FLockAlignControlsCount;
    else if (FLockAlignControlsCount > 0)
        --FLockAlignControlsCount;
}

void TcxContainer::LockPopupMenu(bool ALock) {
    if (ALock)
        ++FPopupMenuLockCount;
    else if (FPopupMenuLockCount > 0)
        --FPopupMenuLockCount;
}

// Finds the part of AControl that lies inside R, in the control's own coordinates. IsEmpty means
// that no clipping is needed, and Rect is then left unset. For R {2, 2, 95, 15} and a control at
// {0, 2, 100, 15}, the result is {2, 0, 95, 13}.
void TcxContainer::GetInnerControlBounds(const TRect& R, TControl* AControl, TcxContainerInnerControlBounds& ABounds) {
    ABounds.IsEmpty = true;
    if (!AControl) return;
    const TRect bounds = AControl->BoundsRect();
    TRect clipped{0, 0, AControl->Width(), AControl->Height()};
    bool isClipped = false;
    if (bounds.Left < R.Left) clipped.Left += R.Left - bounds.Left, isClipped = true;
    if (bounds.Top < R.Top) clipped.Top += R.Top - bounds.Top, isClipped = true;
    if (bounds.Right > R.Right) clipped.Right -= bounds.Right - R.Right, isClipped = true;
    if (bounds.Bottom > R.Bottom) clipped.Bottom -= bounds.Bottom - R.Bottom, isClipped = true;
    if (!isClipped) return;
    ABounds.IsEmpty = false;
    ABounds.Rect = clipped;
}

// Unless the inner control is ignored, children are not aligned here but clipped to the client
// rectangle by a window region. That needs a window handle, so controls without one are passed
// over.
void TcxContainer::AlignControls(TControl* AControl, TRect& Rect) {
    if (IgnoresInnerControl()) {
        TcxControl::AlignControls(AControl, Rect);
        return;
    }
    if (FLockAlignControlsCount > 0 || dynamic_cast<TcxScrollBar*>(AControl)) return;
    auto* control = dynamic_cast<TWinControl*>(AControl);
    if (!control || FIsCreating || !control->HandleAllocated()) return;
    TcxContainerInnerControlBounds bounds;
    GetInnerControlBounds(FViewInfo->ClientRect, control, bounds);
    if (control == FInnerControl) {
        // The last bounds applied to the inner control are remembered, since setting the same
        // region again would only cause another redraw.
        const bool unchanged = bounds.IsEmpty == FInnerControlBounds.IsEmpty &&
                               (bounds.IsEmpty || bounds.Rect == FInnerControlBounds.Rect);
        if (unchanged) return;
    }
    HRGN region = bounds.IsEmpty ? nullptr
                                 : CreateRectRgn(bounds.Rect.Left, bounds.Rect.Top, bounds.Rect.Right, bounds.Rect.Bottom);
    // A null region removes the clipping. After a successful call the system owns the region, so
    // it must not be deleted or used here.
    SetWindowRgn(control->Handle(), region, TRUE);
    if (control == FInnerControl) FInnerControlBounds = bounds;
}

// ---- Window region and painting

TRect TcxContainer::GetShadowBounds() {
    const TRect extent = GetBorderExtent();
    TRect R{extent.Left, extent.Top, Width() - extent.Right, Height() - extent.Bottom};
    const Integer width = ContainerBorderWidth(FViewInfo->BorderStyle);
    InflateRect(&R, width, width);
    return ShrinkRectByBorders(R, width, GetActiveStyle()->Edges());
}

// The shadow region comes first; a plain region is made only when there is none and the border is
// transparent. Extra bounds can only enlarge an existing region, so the result may be null.
TcxRegion* TcxContainer::GetWindowRegion() {
    const TRect shadowBounds = GetShadowBounds();
    TcxRegion* region = CreateShadowRegion(shadowBounds, GetShadowBoundsExtent(), TRect{}, FViewInfo->Shadow,
                                           FViewInfo->NativeStyle && FViewInfo->BorderStyle != cbsNone);
    if (!region && HasTransparentBorder()) region = new TcxRegion(shadowBounds);
    const TRect extra = GetExtraRegionBounds();
    if (region && !IsRectEmpty(&extra)) region->Combine(extra, roAdd);
    return region;
}

void TcxContainer::UpdateWindowRegion() {
    if (HandleAllocated()) ApplyWindowRegion(Handle(), GetWindowRegion());
}

void TcxContainer::ClipToWindowRegion(TcxCanvas* ACanvas) {
    if (!FViewInfo->Shadow || !HasTransparentBorder()) return;
    // Intersecting keeps whatever clipping the canvas already had.
    ACanvas->SetClipRegion(CreateShadowRegion(GetShadowBounds(), GetShadowBoundsExtent(), TRect{}, true, false),
                           roIntersect);
}

void TcxContainer::CreateParams(TCreateParams& Params) {
    TcxControl::CreateParams(Params);
    // With these class styles Windows would repaint the whole window on every resize. The refresh
    // invalidates what it needs by itself.
    Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

// A caption of 65536 characters or more is taken out of a copy of the parameters and set once the
// window exists. The text goes directly to DefWindowProc, so the container's own message handling
// does not see it.
void TcxContainer::CreateWindowHandle(const TCreateParams& Params) {
    if (Params.Caption.size() < containerLongCaption) {
        TcxControl::CreateWindowHandle(Params);
        return;
    }
    TCreateParams params = Params;
    params.Caption.clear();
    TcxControl::CreateWindowHandle(params);
    DefWindowProc(handle_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Params.Caption.c_str()));
}

void TcxContainer::CreateWnd() {
    TcxControl::CreateWnd();
    // The inner handle is created before the refresh because AlignControls can clip only a control
    // that has one.
    if (FInnerControl && CanAllocateControlHandle(FInnerControl)) FInnerControl->HandleNeeded();
    ShortRefreshContainer(false);
}

void TcxContainer::Paint() {
    if (!Canvas()->RectVisible(FViewInfo->Bounds)) return;
    // A paint copy goes to a canvas that the window's region does not clip, so the shape is
    // applied by hand.
    if (ControlState().Contains(csPaintCopy)) ClipToWindowRegion(Canvas());
    // Catches up on a refresh that was blocked or overtaken by a later change.
    if (!FIsViewInfoCalculated) ShortRefreshContainer(false);
    FViewInfo->Paint(Canvas());
}

// The inner control is a separate window, so it has to be invalidated on its own.
void TcxContainer::Invalidate() {
    TcxControl::Invalidate();
    if (FInnerControl) FInnerControl->Invalidate();
}

void TcxContainer::Update() {
    TcxControl::Update();
    if (FInnerControl) FInnerControl->Update();
}

// ---- Styles and rescaling

bool TcxContainer::IsStylePropertyPublished(const String& APropertyName, bool AExtendedStyle) {
    if (AExtendedStyle && !FStyles->Style()->IsExtendedStylePropertyPublished(APropertyName)) return false;
    TcxContainerStyleValue value;
    if (FStyles->Style()->GetStyleValue(APropertyName, value)) return !GetNotPublishedStyleValues().Contains(value);
    return true;
}

void TcxContainer::HandleRescale(Integer M, Integer D) {
    TcxContainerStyle* normal = FStyles->Style();
    // Decided before ChangeScale, which may itself alter the font and the assigned values.
    const bool scaleFont = M != D && normal->AssignedValues().Contains(svFont) && !IsLoading();
    {
        const bool saved = FInternalSetting;
        FInternalSetting = !ParentFont();
        TScopeGuard restore([this, saved] { FInternalSetting = saved; });
        ChangeScale(M, D);
    }
    FInternalSetting = false;
    // Only a font assigned in the normal style is scaled here. MulDiv rounds to the nearest
    // integer: size 8 with M 120 and D 96 becomes 10.
    if (scaleFont) normal->Font()->SetSize(MulDiv(normal->Font()->Size(), M, D));
}

void TcxContainer::UpdateScrollBarsParameters() {
    // Posted rather than sent, so the update runs after the current message has been handled.
    if (!IsDestroying() && HandleAllocated() && FInnerControl) PostMessage(Handle(), CM_CONTAINERSCROLLBARS, 0, 0);
}

