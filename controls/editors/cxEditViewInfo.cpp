// The edit view info: the validation error it shows, hit tests and part hints, background and
// button painting, and the comparison of an old and a new picture that repaints only what
// changed. Also the editor painting routine and the button width rule the layout uses.

#include "controls/editors/cxEdit.h"

#include "controls/core/dxThemeManager.h"
#include "controls/core/dxUxTheme.h"
#include "controls/core/cxGraphics.h"
#include "controls/lookandfeel/cxLookAndFeelPainters.h"
#include "controls/lookandfeel/dxFading.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/Forms.h"
#include "platform/win/Region.h"
#include "platform/win/SysMetrics.h"
#include "platform/win/Windows.h"

#include <array>

namespace {

// The shape and mark tests below are written for a 16-pixel square, with 15 as the last row or
// column and 7 and 8 as the middle ones, so changing this value alone would distort the pictures.
constexpr Integer editGlyphSide = 16;

struct TEditGlyphLook {
    const Char* resourceName;
    // Channels run blue, green, red, alpha: {40, 40, 220, 255} is an opaque red.
    TRGBQuad fill;
    bool round;
};

// Error: a red disc with a white cross; warning: an amber triangle with a bar; information:
// a blue disc with a bar. Drawn here and registered as PNG resources at start-up.
const TEditGlyphLook editGlyphLooks[] = {
    {u"CXEDIT_GLYPH_ERROR", {40, 40, 220, 255}, true},
    {u"CXEDIT_GLYPH_WARNING", {0, 180, 240, 255}, false},
    {u"CXEDIT_GLYPH_INFO", {210, 120, 30, 255}, true},
};

bool EditGlyphShapeHolds(const TEditGlyphLook& ALook, Integer X, Integer Y) {
    if (ALook.round) {
        // Coordinates are doubled so that the centre, at 7.5, needs no fractions. At X = 1, dx is
        // -13, so dy may reach 7 either way and rows 4 to 11 are filled. At X = 0, dx is -15 and
        // dy is odd, so the sum is at least 226 and the column stays empty.
        const Integer dx = 2 * X - 15, dy = 2 * Y - 15;
        return dx * dx + dy * dy <= 15 * 15;
    }
    // A triangle with its apex at the top centre, its base on the bottom row.
    const Integer half = (Y * 8) / 15;
    // Row 1 has half = 0 and covers columns 7 and 8. Row 14 has half = 7 and already spans the
    // full width; row 15 gives limits of -1 and 16, which is harmless because callers pass columns
    // 0 to 15.
    return Y >= 1 && X >= 8 - half - 1 && X <= 7 + half + 1;
}

// Tells whether a pixel belongs to the white mark. The index must follow the order of
// editGlyphLooks, since each entry has its own mark: two diagonals over columns 4 to 11 for the
// first, a bar split by a one-row gap for the others. EditGlyphPngBytes asks only for pixels
// inside the shape, so a mark can't spill over the edge.
bool EditGlyphMarkHolds(Integer ALookIndex, Integer X, Integer Y) {
    if (ALookIndex == 0) return (X - Y == 0 || X + Y == 15) && X >= 4 && X <= 11;
    const bool bar = X >= 7 && X <= 8;
    if (ALookIndex == 1) return bar && ((Y >= 5 && Y <= 10) || (Y >= 12 && Y <= 13));
    return bar && ((Y >= 3 && Y <= 4) || (Y >= 6 && Y <= 12));
}

TBytes EditGlyphPngBytes(Integer ALookIndex) {
    const TEditGlyphLook& look = editGlyphLooks[ALookIndex];
    TRGBColors bits(std::size_t(editGlyphSide * editGlyphSide));
    for (Integer y = 0; y < editGlyphSide; ++y)
        for (Integer x = 0; x < editGlyphSide; ++x) {
            TRGBQuad& pixel = bits[std::size_t(y * editGlyphSide + x)];
            // Pixels outside the shape are skipped and keep the value the buffer started with.
            if (!EditGlyphShapeHolds(look, x, y)) continue;
            pixel = EditGlyphMarkHolds(ALookIndex, x, y) ? TRGBQuad{255, 255, 255, 255} : look.fill;
        }
    TdxGPImage image;
    image.LoadFromBits(editGlyphSide, editGlyphSide, bits, true);
    TMemoryStream stream;
    image.SaveToStreamByCodec(&stream, dxImagePng);
    const auto* data = static_cast<const Byte*>(stream.Memory());
    // The bytes are copied out because the stream, and the memory behind data, goes away on
    // return.
    return TBytes(data, data + stream.Size());
}

// The array is built on the first call and shared by the three functions below. A slot is null
// before cxEditGlyphsInitialization and again after cxEditGlyphsFinalization.
std::array<std::unique_ptr<TdxSmartImage>, 3>& EditErrorGlyphs() {
    static std::array<std::unique_ptr<TdxSmartImage>, 3> glyphs;
    return glyphs;
}

}  // namespace

void cxEditGlyphsInitialization() {
    auto& glyphs = EditErrorGlyphs();
    for (Integer i = 0; i < Integer(std::size(editGlyphLooks)); ++i) {
        const String name = editGlyphLooks[i].resourceName;
        // A resource already present under this name is kept, so the drawn picture is a fallback.
        // Either way the glyph is then loaded from the resource, and slot i matches entry i of
        // editGlyphLooks, which cxEditErrorGlyph relies on.
        if (!FindResourceBytes(name, RT_RCDATA)) RegisterResource(name, RT_RCDATA, EditGlyphPngBytes(i));
        glyphs[std::size_t(i)] = std::make_unique<TdxSmartImage>();
        glyphs[std::size_t(i)]->LoadFromResource(0, name, RT_RCDATA);
    }
}

// Frees the images at this call instead of leaving them to static destruction. The slots stay in
// place as null pointers, so a later cxEditErrorGlyph returns null.
void cxEditGlyphsFinalization() {
    for (auto& glyph : EditErrorGlyphs()) glyph.reset();
}

// The glyph array keeps ownership of the result. Null comes back for a type without a stock
// picture and also while the glyphs aren't loaded, so callers must test it.
TdxSmartImage* cxEditErrorGlyph(TcxEditErrorType AType) {
    auto& glyphs = EditErrorGlyphs();
    switch (AType) {
        case eetError: return glyphs[0].get();
        case eetWarning: return glyphs[1].get();
        case eetInfo: return glyphs[2].get();
        default: return nullptr;
    }
}

// ---- TcxEditValidateInfo

TcxEditValidateInfo::TcxEditValidateInfo() : FErrorIcon(std::make_unique<TdxSmartImage>()) {}

TcxEditValidateInfo::~TcxEditValidateInfo() = default;

// Leaves the error type as it is. Set the type first and the icon second: a later change to a type
// with a stock glyph overwrites the icon given here.
void TcxEditValidateInfo::SetErrorIcon(TGraphic* Value) { FErrorIcon->Assign(Value); }

void TcxEditValidateInfo::SetErrorType(TcxEditErrorType Value) {
    // Setting the same type again must not replace an icon that was assigned through SetErrorIcon.
    if (FErrorType == Value) return;
    FErrorType = Value;
    // When there is no stock glyph, the previous icon stays.
    if (TdxSmartImage* glyph = cxEditErrorGlyph(Value)) FErrorIcon->Assign(glyph);
}

void TcxEditValidateInfo::Reset() {
    // The fields are cleared directly because SetErrorType(eetNone) finds no glyph and would leave
    // the old icon in place.
    FErrorType = eetNone;
    FErrorText.clear();
    FErrorIcon->Clear();
}

// ---- TcxCustomEditViewInfo: life and copying

TcxCustomEditViewInfo::TcxCustomEditViewInfo() : FErrorData(std::make_unique<TcxEditValidateInfo>()) {}

TcxCustomEditViewInfo::~TcxCustomEditViewInfo() = default;

void TcxCustomEditViewInfo::SetButtonCount(Integer ACount) {
    // A negative count is treated as zero. Buttons are then dropped from or added at the end, so
    // those that remain keep their index and their state.
    if (ACount < 0) ACount = 0;
    while (ButtonCount() > ACount) ButtonsInfo.pop_back();
    while (ButtonCount() < ACount) {
        std::unique_ptr<TcxEditButtonViewInfo> button(GetButtonViewInfoClass()->Create<TcxEditButtonViewInfo>());
        // The link to the owner is set before AfterConstruction, so code run from there can
        // already reach the edit.
        button->EditViewInfo = this;
        button->AfterConstruction();
        ButtonsInfo.push_back(std::move(button));
    }
}

void TcxCustomEditViewInfo::Assign(TObject* Source) {
    if (auto* source = dynamic_cast<TcxCustomEditViewInfo*>(Source)) {
        SetBackgroundColor(source->BackgroundColor());
        BorderColor = source->BorderColor;
        EditBorderStyle = source->EditBorderStyle;
        ContainerState = source->ContainerState;
        NativeState = source->NativeState;
        // The count must match before the loop, which indexes both button lists with the same i.
        // Buttons are copied by content, so each view info keeps its own objects.
        SetButtonCount(source->ButtonCount());
        for (Integer i = 0; i < ButtonCount(); ++i) Buttons(i)->Assign(source->Buttons(i));
        PressedButton = source->PressedButton;
        SelectedButton = source->SelectedButton;
    }
    // Runs for any source, so a container view info that isn't an edit still passes on what the
    // base class can take.
    TcxContainerViewInfo::Assign(Source);
}

void TcxCustomEditViewInfo::Offset(Integer DX, Integer DY) {
    TcxContainerViewInfo::Offset(DX, DY);
    // These rectangles and those of the buttons share one coordinate system. Leaving one out would
    // make painting and hit tests disagree after a move.
    for (TRect* R : {&InnerEditRect, &ShadowRect, &FEditorBounds, &FErrorBounds}) OffsetRect(R, DX, DY);
    for (auto& button : ButtonsInfo) {
        OffsetRect(&button->Bounds, DX, DY);
        OffsetRect(&button->VisibleBounds, DX, DY);
    }
}

void TcxCustomEditViewInfo::RememberButtonStates() {
    LastPressedButton = PressedButton;
    LastSelectedButton = SelectedButton;
}

void TcxCustomEditViewInfo::GetButtonColorsFromEdit(TColor& ABrushColor, TColor& APenColor) {
    ABrushColor = clDefault;
    APenColor = clDefault;
}

// Skins count only with a painter at hand; native style is enough by itself.
bool TcxCustomEditViewInfo::FadingAvailable() { return NativeStyle || (UseSkins && Painter); }

// ---- Hit tests and hints

Integer TcxCustomEditViewInfo::GetPartAtPoint(const TPoint& P) {
    // P is relative to the view info, without Left and Top. Buttons are tested first and the edit
    // area last, so a point on a button inside the border isn't reported as edit area. A button's
    // index serves as its part number.
    for (Integer i = 0; i < ButtonCount(); ++i)
        if (PtInRect(&Buttons(i)->Bounds, P)) return i;
    // The icon's rectangle counts only while an error is set; otherwise the point falls through to
    // the edit area test.
    if (FErrorData->IsError() && PtInRect(&FErrorBounds, P)) return ecpErrorIcon;
    if (PtInRect(&BorderRect, P)) return ecpEditArea;
    return ecpNone;
}

TRect TcxCustomEditViewInfo::GetPartBounds(Integer APart) {
    if (APart == ecpErrorIcon) return FErrorBounds;
    if (APart == ecpEditArea) {
        TRect R = BorderRect;
        // The edit area is what the innermost buttons leave free: the rightmost of the
        // left-aligned ones and the leftmost of the others. With a border from 0 to 100 and
        // right-hand buttons at 60-80 and 80-100, the first is Leftmost and the area ends at 60.
        for (auto& button : ButtonsInfo) {
            if (button->Data.LeftAlignment && button->Data.Rightmost) R.Left = button->Bounds.Right;
            if (!button->Data.LeftAlignment && button->Data.Leftmost) R.Right = button->Bounds.Left;
        }
        return R;
    }
    if (APart >= 0 && APart < ButtonCount()) return Buttons(APart)->Bounds;
    // An unknown part or a button index out of range yields an empty rectangle.
    return TRect{};
}

String TcxCustomEditViewInfo::GetPartHint(Integer APart) {
    if (APart >= 0 && APart < ButtonCount()) return Buttons(APart)->Data.Hint;
    if (APart == ecpErrorIcon) return FErrorData->ErrorText();
    return String();
}

// Answers from the state stored in the buttons, while the overload below looks only at where the
// point lies.
bool TcxCustomEditViewInfo::IsHotTrack() {
    for (auto& button : ButtonsInfo)
        if (button->Data.State == ebsSelected) return true;
    return false;
}

bool TcxCustomEditViewInfo::IsHotTrack(const TPoint& P) {
    // P comes in the outer coordinates, button bounds in local ones: with Left = 10, an X of 25 is
    // tested as 15.
    const TPoint local{P.X - Left, P.Y - Top};
    for (auto& button : ButtonsInfo)
        if (PtInRect(&button->Bounds, local)) return true;
    return false;
}

bool TcxCustomEditViewInfo::NeedShowHint(TcxCanvas* ACanvas, const TPoint& P, TRect& ATextRect, bool& AIsMultiLine,
                                         String& AText) {
    return NeedShowHint(ACanvas, P, ATextRect, AIsMultiLine, AText, TRect{});
}

namespace {

// One hint window measures every editor hint; a new one when the application's class changes.
THintWindow* EditHintMeasuringWindow() {
    static std::unique_ptr<THintWindow> window;
    static TClass windowClass = nullptr;
    TClass wanted = HintWindowClass ? HintWindowClass : THintWindow::StaticClass();
    if (!window || windowClass != wanted) {
        // The window remains owned here and is destroyed when the class changes, so callers should
        // use the pointer at once and not store it.
        window.reset(wanted->Create<THintWindow>(nullptr));
        windowClass = wanted;
    }
    return window.get();
}

}  // namespace

bool TcxCustomEditViewInfo::NeedShowHint(TcxCanvas*, const TPoint& P, TRect& ATextRect, bool& AIsMultiLine,
                                         String& AText, const TRect&) {
    const Integer part = GetPartAtPoint(TPoint{P.X - Left, P.Y - Top});
    AIsMultiLine = false;
    // Only buttons and the error icon carry hints. For other parts the text and rectangle are
    // emptied, so the caller doesn't see values from an earlier call.
    if (part < 0 && part != ecpErrorIcon) {
        AText.clear();
        ATextRect = TRect{};
        return false;
    }
    AText = GetShortHint(GetPartHint(part));
    // The screen width is the limit at which the hint text wraps.
    ATextRect = EditHintMeasuringWindow()->CalcHintRect(GetSystemMetrics(SM_CXSCREEN), AText, nullptr);
    // The rectangle is placed from the original P, not the local point, and lowered by the cursor
    // height: with P at (200, 100) and a 32-pixel cursor it moves by 200 and 132.
    OffsetRect(&ATextRect, P.X, P.Y + GetSystemMetrics(SM_CYCURSOR));
    // A part without hint text still gets a rectangle, so callers must go by the result.
    return !AText.empty();
}

// ---- Background

TcxCustomEditViewInfo::TBackgroundKind TcxCustomEditViewInfo::GetBackgroundKind() {
    const bool editTransparent = FEdit && FEdit->Transparent();
    // In place, a handler that takes over the background wins over transparency. The handler isn't
    // consulted for a standalone edit.
    if (IsInplace) {
        if (IsCustomBackground()) return bkCustom;
        if (Transparent || editTransparent) return bkNoBackground;
        return bkFill;
    }
    // The view info's own transparency is tested first, so WantsParentBackground matters only for
    // an edit that isn't transparent.
    if (Transparent) return bkParentImage;
    if (FEdit && FEdit->WantsParentBackground()) return bkParentBackground;
    return NativeStyle ? bkFill : bkFull;
}

bool TcxCustomEditViewInfo::IsBackgroundTransparent() {
    const TBackgroundKind kind = GetBackgroundKind();
    // Only the two kinds that paint the edit's own colour or frame count as opaque; a custom
    // background counts as transparent.
    return kind != bkFull && kind != bkFill;
}

bool TcxCustomEditViewInfo::IsCustomBackground() {
    if (!FOnDrawBackground) return false;
    bool handled = false;
    // A trial call with a null canvas: the handler must cope with that and just report whether it
    // would draw. GetBackgroundKind comes through here for in-place edits, so one paint can
    // trigger it in addition to the real call.
    FOnDrawBackground(this, nullptr, handled);
    return handled;
}

void TcxCustomEditViewInfo::DrawBackground(TcxCanvas* ACanvas) {
    if (!IsInplace || !FOnDrawBackground) return;
    bool handled = false;
    FOnDrawBackground(this, ACanvas, handled);
}

void TcxCustomEditViewInfo::DrawBackground(TcxCanvas* ACanvas, const TPoint& APos) {
    const TPoint origin = ACanvas->WindowOrg();
    // Raising the window origin shifts the output the other way: with APos.X = 5, what is drawn at
    // 5 lands where 0 was. The guard puts the origin back even if the handler throws.
    ACanvas->SetWindowOrg(TPoint{origin.X + APos.X, origin.Y + APos.Y});
    TScopeGuard restore([&] { ACanvas->SetWindowOrg(origin); });
    DrawBackground(ACanvas);
}

void TcxCustomEditViewInfo::DrawEditBackground(TcxCanvas* ACanvas, const TRect& ABounds, const TRect& AExcludeRect,
                                               bool ADrawAll) {
    ACanvas->SaveState();
    TScopeGuard restore([ACanvas] { ACanvas->RestoreState(); });
    // The excluded rectangle limits every kind of background below. The state saved above brings
    // the old clip region back on exit.
    if (!ADrawAll) ACanvas->ExcludeClipRect(AExcludeRect);
    switch (GetBackgroundKind()) {
        case bkCustom: {
            ACanvas->IntersectClipRect(ABounds);
            bool handled = false;
            // The handler can't be empty here, because bkCustom is returned only after it has
            // answered.
            FOnDrawBackground(this, ACanvas, handled);
            break;
        }
        // This paints the entire edit, frame and buttons included, and ignores ABounds; only the
        // clip region holds it back.
        case bkFull: PaintEditViewInfo(ACanvas, this, true); break;
        case bkFill: ACanvas->FillRect(ABounds, BackgroundColor()); break;
        case bkParentImage:
            if (FEdit && FEdit->Parent()) DrawParentBackgroundTo(FEdit, ACanvas->Canvas(), ABounds);
            break;
        case bkParentBackground:
            if (FEdit && FEdit->HandleAllocated()) DrawThemeParentBackground(FEdit->Handle(), ACanvas->Handle(), &ABounds);
            break;
        case bkNoBackground: break;
    }
}

bool TcxCustomEditViewInfo::IsBackgroundPartiallyTransparent() {
    // The icon is drawn over the edit's background, so PaintEditViewInfo has to put the parent's
    // background down first.
    if (FErrorData->IsError() && !FErrorData->ErrorIcon()->Empty()) return true;
    // Without a themed frame there is nothing to ask the theme about.
    if (!NativeStyle || EditBorderStyle == ebsNone) return false;
    HTHEME theme = OpenThemedObject(totEdit);
    return theme && IsThemeBackgroundPartiallyTransparent(theme, 1, NativeState);
}

void TcxCustomEditViewInfo::DrawNativeStyleEditBackground(TcxCanvas* ACanvas, bool ADrawBackground,
                                                          HBRUSH ABackgroundBrush) {
    TRect R = Bounds;
    TRect inner = ClientRect;
    const bool bordered = !IsInplace && EditBorderStyle != ebsNone;
    if (bordered) {
        // The frame begins at the editor's left side, so any part of Bounds further left stays
        // outside it.
        R.Left = FEditorBounds.Left;
        if (HTHEME theme = OpenThemedObject(totEdit)) {
            if (BackgroundPaintingStyle() == bpsSolid) GetThemeBackgroundContentRect(theme, ACanvas->Handle(), 1, NativeState, R, inner);
            if (BackgroundPaintingStyle() == bpsComboEdit) {
                // The interior lies 3 pixels inside the frame, with one more taken on the right: a
                // frame of 0, 0, 100, 20 gives 3, 3, 96, 17.
                inner = R;
                InflateRect(&inner, -3, -3);
                --inner.Right;
            }
            ACanvas->SaveClipRegion();
            // Cutting out the interior keeps the themed frame from painting over it. The clip
            // region must be restored before the fills below, or they would be clipped away too.
            ACanvas->ExcludeClipRect(inner);
            DrawThemeBackground(theme, ACanvas->Handle(), 1, NativeState, R, nullptr);
            ACanvas->RestoreClipRegion();
        }
    } else {
        inner = R;
    }
    // A transparent edit keeps the frame drawn above but gets no fill.
    if (Transparent) return;
    // When the caller wants no background, just the strip between the interior and BorderRect is
    // filled, and the content stays untouched. An unbordered edit never gets here and is filled
    // whatever ADrawBackground says.
    if (bordered && !ADrawBackground) {
        if (BackgroundPaintingStyle() != bpsComboListEdit)
            FillRectAroundRectWithBrush(ACanvas, inner, BorderRect, ABackgroundBrush);
        return;
    }
    ::FillRect(ACanvas->Handle(), &inner, ABackgroundBrush);
}

// ---- Painting

void TcxCustomEditViewInfo::PaintContent(TcxCanvas* ACanvas) { PaintEditViewInfo(ACanvas, this, true); }

void TcxCustomEditViewInfo::Paint(TcxCanvas* ACanvas) {
    // The handler runs before the base class paints, so its output can be covered by it.
    if (OnPaint) OnPaint(this, ACanvas);
    TcxContainerViewInfo::Paint(ACanvas);
}

void TcxCustomEditViewInfo::PaintEx(TcxCanvas* ACanvas) {
    const TPoint origin = ACanvas->WindowOrg();
    // Lowering the origin by Left and Top moves locally drawn output to its place: with Left = 10,
    // a point at 0 appears at 10.
    ACanvas->SetWindowOrg(TPoint{origin.X - Left, origin.Y - Top});
    TScopeGuard restore([&] { ACanvas->SetWindowOrg(origin); });
    Paint(ACanvas);
}

TcxEditButtonDrawContext TcxCustomEditViewInfo::ButtonDrawContext() {
    TcxEditButtonDrawContext context;
    context.BorderRect = BorderRect;
    context.EditBackgroundColor = BackgroundColor();
    context.EditTextColor = TextColor;
    context.Font = Font;
    // In place, the border belongs to the surroundings and is known only from the paint options; a
    // standalone edit goes by its own border style.
    context.HasOuterBorder = IsInplace ? PaintOptions.Contains(epoHasExternalBorder) : EditBorderStyle != ebsNone;
    context.IsInplace = IsInplace;
    context.EditTransparent = Transparent;
    return context;
}

bool TcxCustomEditViewInfo::IsCustomDrawButton(Integer) { return bool(OnDrawButton); }
bool TcxCustomEditViewInfo::IsCustomButtonBackground(Integer) { return bool(OnDrawButtonBackground); }
bool TcxCustomEditViewInfo::IsCustomButtonBorder(Integer) { return bool(OnDrawButtonBorder); }

// Says that a handler is attached, not that it will do the drawing. DrawButton learns that from
// the handled flag.
bool TcxCustomEditViewInfo::IsCustomButton(Integer AButtonVisibleIndex) {
    return IsCustomDrawButton(AButtonVisibleIndex) || IsCustomButtonBackground(AButtonVisibleIndex) ||
           IsCustomButtonBorder(AButtonVisibleIndex);
}

void TcxCustomEditViewInfo::DrawButton(TcxCanvas* ACanvas, Integer AButtonVisibleIndex) {
    TcxEditButtonViewInfo* button = Buttons(AButtonVisibleIndex);
    if (OnDrawButton) {
        bool handled = false;
        OnDrawButton(button, ACanvas, handled);
        // A handler that leaves the flag false has its output followed by the normal button, which
        // may cover it.
        if (handled) return;
    }
    DrawButtonNormally(ACanvas, AButtonVisibleIndex);
}

void TcxCustomEditViewInfo::DrawButtons(TcxCanvas* ACanvas) {
    // Stops re-entry. If drawing a button asks for the edit background and that is bkFull,
    // PaintEditViewInfo would call back into this method and never end.
    if (FState.Contains(evsPaintButtons)) return;
    if (FEdit && FEdit->PaintsOwnButtons(ACanvas->Handle())) return;
    FState.Include(evsPaintButtons);
    TScopeGuard done([this] { FState.Exclude(evsPaintButtons); });
    for (Integer i = 0; i < ButtonCount(); ++i) DrawButton(ACanvas, i);
}

// ---- Update and repaint

bool TcxCustomEditViewInfo::ButtonsLookEqual(TcxCustomEditViewInfo* AViewInfo) {
    // The border colour is ignored when there is no border; a change of style still fails the
    // comparison below.
    const bool sameBorderColor = EditBorderStyle == ebsNone || BorderColor == AViewInfo->BorderColor;
    return sameBorderColor && EditBorderStyle == AViewInfo->EditBorderStyle &&
           ButtonCount() == AViewInfo->ButtonCount() && NativeState == AViewInfo->NativeState;
}

TcxRegion* TcxCustomEditViewInfo::GetUpdateRegion(TcxContainerViewInfo* AViewInfo) {
    TcxRegion* region = TcxContainerViewInfo::GetUpdateRegion(AViewInfo);
    auto* old = dynamic_cast<TcxCustomEditViewInfo*>(AViewInfo);
    if (!old || !ButtonsLookEqual(old)) {
        // Without a comparable old picture, the whole area is added.
        region->Combine(Bounds, roAdd);
        return region;
    }
    // ButtonsLookEqual has confirmed equal counts, so the same index is valid in both lists.
    for (Integer i = 0; i < ButtonCount(); ++i) region->Combine(Buttons(i)->GetUpdateRegion(old->Buttons(i)), roAdd);
    return region;
}

bool TcxCustomEditViewInfo::Repaint(TWinControl* AControl, TcxContainerViewInfo* AViewInfo) {
    return Repaint(AControl, TRect{}, AViewInfo);
}

namespace {

// Invalidates R except AKeep, with the background erased when the view info has one.
bool InvalidateEditAreaExcept(TWinControl* AControl, const TRect& R, const TRect& AKeep, bool AErase) {
    // Nothing is invalidated, and false returned, for an empty area or when the part to keep is
    // the whole of it.
    if (IsRectEmpty(&R) || R == AKeep) return false;
    TcxRegion region(R);
    if (!IsRectEmpty(&AKeep)) region.Combine(AKeep, roSubtract);
    ::InvalidateRgn(AControl->Handle(), region.Handle(), AErase);
    return true;
}

}  // namespace

bool TcxCustomEditViewInfo::Repaint(TWinControl* AControl, const TRect& AInnerEditRect, TcxContainerViewInfo* AViewInfo) {
    if (!AControl || !AControl->HandleAllocated()) return false;
    TRect R = Bounds;
    OffsetRect(&R, Left, Top);
    TRect keep{};
    // The part to keep is limited to the client rectangle. With an empty AInnerEditRect, as the
    // short overload passes, the intersection is empty and nothing is spared.
    IntersectRect(&keep, &AInnerEditRect, &ClientRect);
    auto* old = dynamic_cast<TcxCustomEditViewInfo*>(AViewInfo);
    if (!old) {
        InvalidateEditAreaExcept(AControl, R, keep, HasBackground);
        // The result is false here although the area was just invalidated, so false doesn't mean
        // that no repaint is due.
        return false;
    }
    bool invalidated = false;
    // Any of these changes affects the whole picture. The container state counts only for edits
    // that say they look different with it.
    const bool wholeChanged = NativeState != old->NativeState || BackgroundColor() != old->BackgroundColor() ||
                              ButtonCount() != old->ButtonCount() ||
                              (RepaintsOnStateChange() && ContainerState != old->ContainerState);
    const bool borderChanged = (EditBorderStyle != ebsNone && BorderColor != old->BorderColor) ||
                               EditBorderStyle != old->EditBorderStyle;
    if (wholeChanged) {
        invalidated = InvalidateEditAreaExcept(AControl, R, keep, HasBackground);
    } else if (borderChanged) {
        // Sparing BorderRect leaves just the frame: for bounds from 0 to 100 and a border
        // rectangle from 2 to 98, a 2-pixel strip on either side. If both are equal, the helper
        // invalidates nothing.
        TRect ring = BorderRect;
        OffsetRect(&ring, Left, Top);
        invalidated = InvalidateEditAreaExcept(AControl, R, ring, HasBackground);
    }
    // Differing counts were handled as a whole change above. A fading button is repainted even if
    // it looks the same as before, since its animation is still running. These calls don't affect
    // the result.
    if (ButtonCount() == old->ButtonCount())
        for (Integer i = 0; i < ButtonCount(); ++i)
            if (Buttons(i)->LooksDifferentFrom(old->Buttons(i)) || Buttons(i)->FadingHelper()->Active()) {
                TRect bounds = Buttons(i)->Bounds;
                OffsetRect(&bounds, Left, Top);
                ::InvalidateRect(AControl->Handle(), &bounds, FALSE);
            }
    return invalidated;
}

// ---- Shared routines

bool HasButtonsInForce(TcxCustomEditProperties* AProperties, bool AWanted) {
    // The null test must come before Buttons(). Missing properties count as no buttons.
    return AWanted && AProperties && AProperties->Buttons()->Count() > 0;
}

bool IsShadowInForce(TcxCustomEditViewData* AViewData) {
    TcxCustomEditStyle* style = AViewData->Style();
    // Native look and feel suppresses the shadow even if the style asks for one.
    return style->Shadow() && !TcxCustomEditViewData::IsNativeStyle(style->LookAndFeel());
}

namespace {

Integer ThemeHorizontalContentMargins(HTHEME ATheme) {
    // The margins are measured on a sample rectangle: a content area from 3 to 97 gives 3 + 3 = 6.
    // As content starts equal to R, a call that writes nothing yields 0.
    const TRect R{0, 0, 100, 100};
    TRect content = R;
    GetThemeBackgroundContentRect(ATheme, nullptr, 1, 1, R, content);
    return (content.Left - R.Left) + (R.Right - content.Right);
}

}  // namespace

Integer CalculateEditButtonWidth(TcxCanvas* ACanvas, TcxEditButtonViewInfo* AButtonViewInfo) {
    Integer margins = 4;
    if (AButtonViewInfo->Data.NativeStyle) {
        const TdxThemedObjectType type = AButtonViewInfo->Data.ComboBoxStyle ? totComboBox : totButton;
        // Measuring also changes the button: the native flag is cleared when visual styles are
        // unavailable for this type, and later readers see the new value. The default margin of 4
        // then applies.
        AButtonViewInfo->Data.NativeStyle = AreVisualStylesAvailable(type);
        if (AButtonViewInfo->Data.NativeStyle)
            if (HTHEME theme = OpenThemedObject(type)) margins = ThemeHorizontalContentMargins(theme);
    }
    // A width set explicitly wins, but never falls below the margins: 3 with margins of 4 becomes
    // 4. It also bypasses the touch mode minimum below.
    if (AButtonViewInfo->Width >= 1) return std::max(AButtonViewInfo->Width, margins);
    const Integer scrollBarHeight = GetSystemMetrics(SM_CYHSCROLL);
    Integer width = scrollBarHeight;
    if (AButtonViewInfo->Data.Kind == bkGlyph) {
        // The button's own glyph goes before the image list. A 16-pixel glyph with margins of 4
        // gives 20; if neither is usable, the scroll bar size stays.
        if (IsBitmapUsable(AButtonViewInfo->Glyph))
            width = AButtonViewInfo->Glyph->Width() + margins;
        else if (IsImageListUsable(AButtonViewInfo->Images) && AButtonViewInfo->ImageIndex >= 0)
            width = AButtonViewInfo->Images->Width() + margins;
    } else if (AButtonViewInfo->Data.Kind == bkText) {
        // With margins of 4 and a scroll bar size of 17, a 30-pixel caption gives 37, while a
        // 5-pixel one gives 12 and is raised to 17.
        width = std::max(ACanvas->TextWidth(AButtonViewInfo->Data.VisibleCaption) + 3 + margins, scrollBarHeight);
    }
    return CheckTouchModeMinSize(width);
}

namespace {

void PaintEditPainterBackground(TcxCanvas* ACanvas, TcxCustomEditViewInfo* AViewInfo, bool AFillClientArea) {
    const Integer width = AViewInfo->Painter->GetContainerBorderWidth(AViewInfo->BorderStyle);
    TRect R = AViewInfo->BorderRect;
    R.Left -= width;
    R.Top -= width;
    // For the shadow, the right and bottom sides grow only where an edge is drawn, so that it sits
    // against the visible frame. The missing sides are added afterwards, because the border
    // routine gets the full outer rectangle along with the set of edges. With a width of 2 and
    // BorderRect ending at 98, a missing right edge means 98 for the shadow and 100 for the
    // border.
    if (AViewInfo->Edges.Contains(bRight)) R.Right += width;
    if (AViewInfo->Edges.Contains(bBottom)) R.Bottom += width;
    if (AViewInfo->Shadow) PaintContainerShadow(ACanvas, R);
    if (!AViewInfo->Edges.Contains(bRight)) R.Right += width;
    if (!AViewInfo->Edges.Contains(bBottom)) R.Bottom += width;
    if (AViewInfo->BorderStyle != cbsNone)
        AViewInfo->Painter->DrawContainerBorder(ACanvas, R, AViewInfo->BorderStyle, width, AViewInfo->BorderColor,
                                                AViewInfo->Edges);
    const TColor color = AViewInfo->BackgroundColor();
    if (AViewInfo->IsInplace) {
        if (AViewInfo->Transparent) return;
        if (AFillClientArea) {
            ACanvas->FillRect(AViewInfo->Bounds, color);
            return;
        }
        // The content is left alone, and only the offsets around it are filled.
        if (AViewInfo->HasContentOffsets) FillRectAroundRect(ACanvas, AViewInfo->Bounds, AViewInfo->BorderRect, color);
    } else if (AFillClientArea) {
        ACanvas->FillRect(AViewInfo->BorderRect, color);
        return;
    }
    const bool buttonsSeeThrough =
        AViewInfo->ButtonCount() > 0 && AViewInfo->Buttons(0)->Data.BackgroundPartiallyTransparent;
    // Reached when the client area wasn't filled. Buttons that let the background show through
    // would otherwise reveal old pixels. The first button's flag stands for the whole row.
    if (!AViewInfo->Transparent && buttonsSeeThrough)
        for (auto& button : AViewInfo->ButtonsInfo) ACanvas->FillRect(button->Bounds, color);
}

void PaintEditErrorIcon(TcxCanvas* ACanvas, TcxCustomEditViewInfo* AViewInfo) {
    TcxEditValidateInfo* error = AViewInfo->ErrorData();
    if (!error->IsError() || error->ErrorIcon()->Empty()) return;
    const TRect area = AViewInfo->ErrorBounds();
    TdxSmartImage* icon = error->ErrorIcon();
    // The icon is centred and never enlarged: 16 pixels in an area of 20 start at offset 2, and in
    // an area of 10 they shrink to 10. Width and height are limited separately, so the proportions
    // can change.
    const Integer width = std::min(icon->Width(), area.Width());
    const Integer height = std::min(icon->Height(), area.Height());
    const Integer left = area.Left + (area.Width() - width) / 2;
    const Integer top = area.Top + (area.Height() - height) / 2;
    icon->StretchDraw(ACanvas->Handle(), TRect{left, top, left + width, top + height});
}

}  // namespace

void PaintEditViewInfo(TcxCanvas* ACanvas, TcxCustomEditViewInfo* AViewInfo, bool AFillClientArea) {
    TcxCustomEdit* edit = AViewInfo->Edit();
    const bool fading = edit && GetFader() && GetFader()->Contains(edit);
    // The parent's background must go down first, since a partly transparent frame or a fade image
    // lets it show through.
    if (!AViewInfo->IsInplace && edit && (AViewInfo->IsBackgroundPartiallyTransparent() || fading))
        DrawParentBackgroundTo(edit, ACanvas->Canvas(), AViewInfo->Bounds);
    // A fade image replaces the frame and background for this paint; the error icon and buttons
    // are still drawn on top.
    const bool fadeDrawn = !AViewInfo->IsInplace && edit && GetFader() &&
                           GetFader()->DrawFadeImage(edit, ACanvas->Handle(), AViewInfo->Bounds);
    if (!fadeDrawn) {
        ACanvas->SaveDC();
        TScopeGuard restore([ACanvas] { ACanvas->RestoreDC(); });
        const bool buttonsSeeThrough =
            AViewInfo->ButtonCount() > 0 && AViewInfo->Buttons(0)->Data.BackgroundPartiallyTransparent;
        // Opaque buttons are cut out of the clip region so that the background isn't painted
        // beneath them; see-through ones need it there. The DC is restored at the end of this
        // block, before DrawButtons, which would otherwise be clipped away.
        if (!buttonsSeeThrough)
            for (auto& button : AViewInfo->ButtonsInfo) ACanvas->ExcludeClipRect(button->VisibleBounds);
        if (AViewInfo->NativeStyle) {
            // ColorToRGB is needed because a system colour constant isn't a value CreateSolidBrush
            // accepts.
            HBRUSH brush = CreateSolidBrush(ColorToRGB(AViewInfo->BackgroundColor()));
            TScopeGuard freeBrush([brush] { DeleteObject(brush); });
            AViewInfo->DrawNativeStyleEditBackground(ACanvas, AFillClientArea, brush);
        } else {
            PaintEditPainterBackground(ACanvas, AViewInfo, AFillClientArea);
        }
    }
    PaintEditErrorIcon(ACanvas, AViewInfo);
    AViewInfo->DrawButtons(ACanvas);
}
