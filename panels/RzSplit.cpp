/*
 * Carries out a panel that the user resizes by its bar, and the dock manager that paints docked
 * clients on it. EffectiveSide turns the alignment into a side, and the bar rectangle, the client
 * area, the drag limits and the painting follow from that side. A drag runs as a bar position in
 * the panel's own coordinates: MouseDown records the start, MouseMove limits each new position and
 * MouseUp turns the last one into a width or height. Escape ends the drag early. The hot spot
 * shares the mouse handlers with dragging and keeps the size to restore in hotSpotPosition_ while
 * the panel is collapsed.
 */
#include "panels/RzSplit.h"

#include "platform/rtl/Filer.h"
#include "platform/ui/Forms.h"
#include "platform/win/GdiBrush.h"
#include "platform/win/GdiObjects.h"
#include "platform/win/Input.h"
#include "platform/win/Modules.h"

#include <algorithm>
#include <cmath>

namespace {

using TRzSize = TRzCustomSizePanel;

// Fixes the class to TRzSizePanel, so the table below can pass member pointers that belong to its
// base classes.
template <typename G, typename S>
TPropInfo SizePanelProperty(const String& Name, G Getter, S Setter) {
    return PublishedPropertyOf<TRzSizePanel>(Name, Getter, Setter);
}

// What a size panel keeps in a form beside the panel's settings: its bar, margins and hot
// spot. It starts docked to the left without an outer border; the hot spot's closed state
// goes through properties of its own.
const bool rzSizePanelPublished = PublishProperties(
    TRzSizePanel::StaticClass(),
    {
        SizePanelProperty(u"Align", &TRzSize::Align, &TRzSize::SetAlign).Default(alLeft),
        SizePanelProperty(u"BorderOuter", &TRzCustomPanel::BorderOuter, &TRzSize::SetBorderOuter).Default(fsNone),
        SizePanelProperty(u"GradientColorAdjustment", &TRzSize::GradientColorAdjustment,
                          &TRzSize::SetGradientColorAdjustment)
            .Default(30),
        SizePanelProperty(u"GradientPath", &TRzSize::GradientPath, &TRzSize::SetGradientPath).Default(gpTopToBottom),
        SizePanelProperty(u"HotSpotColor", &TRzSize::HotSpotColor, &TRzSize::SetHotSpotColor).Default(clBtnFace),
        SizePanelProperty(u"HotSpotDotColor", &TRzSize::HotSpotDotColor, &TRzSize::SetHotSpotDotColor)
            .Default(clHighlight),
        SizePanelProperty(u"HotSpotFrameColor", &TRzSize::HotSpotFrameColor, &TRzSize::SetHotSpotFrameColor)
            .Default(clBtnShadow),
        SizePanelProperty(u"HotSpotHighlight", &TRzSize::HotSpotHighlight, &TRzSize::SetHotSpotHighlight)
            .Default(clWindow),
        SizePanelProperty(u"HotSpotIgnoreMargins", &TRzSize::HotSpotIgnoreMargins, &TRzSize::SetHotSpotIgnoreMargins)
            .Default(false),
        SizePanelProperty(u"HotSpotSizePercent", &TRzSize::HotSpotSizePercent, &TRzSize::SetHotSpotSizePercent)
            .Default(40),
        SizePanelProperty(u"HotSpotVisible", &TRzSize::HotSpotVisible, &TRzSize::SetHotSpotVisible).Default(false),
        SizePanelProperty(u"LockBar", &TRzSize::LockBar, &TRzSize::SetLockBar).Default(false),
        SizePanelProperty(u"MarginMax", &TRzSize::MarginMax, &TRzSize::SetMarginMax).Default(0),
        SizePanelProperty(u"MarginMin", &TRzSize::MarginMin, &TRzSize::SetMarginMin).Default(0),
        SizePanelProperty(u"RealTimeDrag", &TRzSize::RealTimeDrag, &TRzSize::SetRealTimeDrag).Default(false),
        SizePanelProperty(u"Side", &TRzSize::Side, &TRzSize::SetSide).Default(sdLeft),
        SizePanelProperty(u"SizeBarStyle", &TRzSize::SizeBarStyle, &TRzSize::SetSizeBarStyle).Default(ssStandard),
        SizePanelProperty(u"SizeBarWidth", &TRzSize::SizeBarWidth, &TRzSize::SetSizeBarWidth).Default(4),
        SizePanelProperty(u"OnHotSpotClick", &TRzSize::OnHotSpotClick, &TRzSize::SetOnHotSpotClick),
    });
// A size panel also lets a handler in the form move the limits its size is held to.
const bool rzSizePanelInherited = PublishInherited(TRzSizePanel::StaticClass(), {u"OnConstrainedResize"});

// The comma expression runs RegisterClass during static initialization; the bool exists to give
// the call a place to happen.
const bool rzSizePanelRegistered = (RegisterClass(TRzSizePanel::StaticClass()), true);

}  // namespace

// The cursor resources have to be added before LoadCursor runs, since it looks the four names up
// in the program's own module, which is what GetModuleHandle(nullptr) returns.
TRzCustomSizePanel::TRzCustomSizePanel(TComponent* AOwner) : TRzCustomPanel(AOwner) {
    SetBorderOuter(fsNone);
    SetAlign(alLeft);
    AddSizePanelCursorResources();
    HINSTANCE program = GetModuleHandle(nullptr);
    horzCursor_ = LoadCursor(program, u"RZSPLIT_HORZ");
    horzCursorHotSpot_ = LoadCursor(program, u"RZSPLIT_HORZHOTSPOT");
    vertCursor_ = LoadCursor(program, u"RZSPLIT_VERT");
    vertCursorHotSpot_ = LoadCursor(program, u"RZSPLIT_VERTHOTSPOT");
}

// EndDrawing gives back the parent's DC and the brush in case the panel goes in the middle of a
// drag. Docking is switched off while this class's part of the panel still exists, because the
// dock manager works through a plain pointer to it.
TRzCustomSizePanel::~TRzCustomSizePanel() {
    EndDrawing();
    SetUseDockManager(false);
    for (HCURSOR cursor : {horzCursor_, horzCursorHotSpot_, vertCursor_, vertCursorHotSpot_})
        if (cursor) DestroyCursor(cursor);
}

// The manager keeps the panel as a plain pointer and must not outlive it. Double buffering is
// switched on as a side effect and stays on.
IDockManager* TRzCustomSizePanel::CreateDockManager() {
    SetDoubleBuffered(true);
    return new TRzSizePanelDockManager(this);
}

// ---- Properties

void TRzCustomSizePanel::SetAlign(TAlign Value) {
    // The bar's side follows the alignment, so the room left for the children changes as well and
    // they have to be laid out again.
    TControl::SetAlign(Value);
    Realign();
    Invalidate();
}

// The value is raised to 1 before the comparison, so setting 0 on a bar that is 1 wide changes
// nothing. A real change moves the edge of ClientRect, hence the Realign.
void TRzCustomSizePanel::SetSizeBarWidth(TSizeBarWidth Value) {
    Value = std::max(Value, 1);
    if (sizeBarWidth_ == Value) return;
    sizeBarWidth_ = Value;
    Realign();
    Invalidate();
}

void TRzCustomSizePanel::SetSizeBarStyle(TSplitterStyle Value) {
    if (sizeBarStyle_ == Value) return;
    sizeBarStyle_ = Value;
    // Groove and bump draw two frames of 3 pixels side by side, which takes 6. Going back to
    // ssStandard does not narrow the bar again, and a later SetSizeBarWidth may still set less
    // than 6.
    if (Value != ssStandard && sizeBarWidth_ < 6) SetSizeBarWidth(6);
    Invalidate();
}

void TRzCustomSizePanel::SetHotSpotVisible(bool Value) {
    if (hotSpotVisible_ == Value) return;
    hotSpotVisible_ = Value;
    if (Value && sizeBarWidth_ < 7) SetSizeBarWidth(7);
    // The closed flag is cleared without calling OpenHotSpot, so the panel keeps its present size.
    if (!Value) hotSpotClosed_ = false;
    Invalidate();
}

// The margin being set is the one that gives way when both do not fit: with an extent of 300 and a
// minimum margin of 100, asking for 250 leaves 200. Negative values become 0. The panel needs a
// parent here, because GetMaxExtent throws without one; with client alignment the extent is 0 and
// so is the result.
void TRzCustomSizePanel::SetMarginMax(Integer Value) {
    marginMax_ = std::max(Value, 0);
    Integer extent = GetMaxExtent();
    if (extent < marginMax_ + marginMin_) marginMax_ = std::max(extent - marginMin_, 0);
}

// Mirror of SetMarginMax: here the minimum margin is cut back and marginMax_ is left as it is.
void TRzCustomSizePanel::SetMarginMin(Integer Value) {
    marginMin_ = std::max(Value, 0);
    Integer extent = GetMaxExtent();
    if (extent < marginMax_ + marginMin_) marginMin_ = std::max(extent - marginMax_, 0);
}

// These setters store the value as given, with no range check, and repaint when it differs from
// the old one. They do not lay the children out again.
#define RZ_SIZE_SETTER(Name, Type, field) \
    void TRzCustomSizePanel::Set##Name(Type Value) { \
        if (field == Value) return;                 \
        field = Value;                              \
        Invalidate();                               \
    }
RZ_SIZE_SETTER(Side, TSide, side_)
RZ_SIZE_SETTER(HotSpotHighlight, TColor, hotSpotHighlight_)
RZ_SIZE_SETTER(HotSpotColor, TColor, hotSpotColor_)
RZ_SIZE_SETTER(HotSpotDotColor, TColor, hotSpotDotColor_)
RZ_SIZE_SETTER(HotSpotFrameColor, TColor, hotSpotFrameColor_)
RZ_SIZE_SETTER(HotSpotSizePercent, Integer, hotSpotSizePercent_)
RZ_SIZE_SETTER(GradientColorAdjustment, Integer, gradientColorAdjustment_)
RZ_SIZE_SETTER(GradientPath, TRzGroupBarGradientPath, gradientPath_)
#undef RZ_SIZE_SETTER

void TRzCustomSizePanel::DefineProperties(TFiler* Filer) {
    inherited::DefineProperties(Filer);
    // The last argument keeps both entries out of the stream unless the panel is collapsed.
    // Reading sets the fields directly; going through CollapseHotSpot would overwrite
    // hotSpotPosition_ with the current size.
    Filer->DefineProperty(
        u"HotSpotClosed", [this](TReader* R) { hotSpotClosed_ = R->ReadBoolean(); },
        [this](TWriter* W) { W->WriteBoolean(hotSpotClosed_); }, hotSpotClosed_);
    // The position is the size to go back to, so it is stored under the same condition as the
    // closed state.
    Filer->DefineProperty(
        u"HotSpotPosition", [this](TReader* R) { hotSpotPosition_ = R->ReadInteger(); },
        [this](TWriter* W) { W->WriteInteger(hotSpotPosition_); }, hotSpotClosed_);
}

// ---- Geometry

bool TRzCustomSizePanel::EffectiveSide(TSide& Side) const {
    // The side names the parent's edge the panel sits on, and the bar lies on the panel's opposite
    // edge: sdLeft puts it along the right. Unaligned panels use side_. For client alignment Side
    // is left untouched, so callers that ignore the result must set it beforehand.
    switch (Align()) {
    case alLeft: Side = sdLeft; return true;
    case alTop: Side = sdTop; return true;
    case alRight: Side = sdRight; return true;
    case alBottom: Side = sdBottom; return true;
    case alNone:
    case alCustom: Side = side_; return true;
    default: return false;
    }
}

// True when the bar runs across the panel and is dragged up and down. Client alignment gives
// false, so callers then take the width branch.
bool TRzCustomSizePanel::IsHorizontalBar() {
    TSide e;
    return EffectiveSide(e) && (e == sdTop || e == sdBottom);
}

// The rectangle is in the panel's own coordinates. A left panel of 200 by 100 with a bar of 4
// gives (196, 0, 200, 100), or 195 as the left edge when it is a dock site. Without a side it is
// empty, so no point tests as being on the bar.
void TRzCustomSizePanel::GetSizeBarRect(TRect& Rect) {
    TSide e;
    if (!EffectiveSide(e)) {
        Rect = ::Rect(0, 0, 0, 0);
        return;
    }
    // A dock site keeps one more pixel for the bar.
    Integer d = DockSite() ? 1 : 0;
    Integer w = Width(), h = Height();
    switch (e) {
    case sdLeft: Rect = ::Rect(w - sizeBarWidth_ - d, 0, w, h); break;
    case sdTop: Rect = ::Rect(0, h - sizeBarWidth_ - d, w, h); break;
    case sdRight: Rect = ::Rect(0, 0, sizeBarWidth_ + d, h); break;
    case sdBottom: Rect = ::Rect(0, 0, w, sizeBarWidth_ + d); break;
    }
}

// Centres the hot spot on the bar and lets it fill the bar's whole thickness. A bar 300 long at 40
// percent gives 120, half of that is 60, and the hot spot runs from 90 to 210. Halving in integers
// makes the length even, so 40 percent of 101 is rounded to 40 and spans 20 on each side of the
// middle.
TRect TRzCustomSizePanel::CalcHotSpotRect(const TRect& B) {
    bool horizontal = IsHorizontalBar();
    Integer length = horizontal ? B.Right - B.Left : B.Bottom - B.Top;
    Integer half = Integer(std::nearbyint(hotSpotSizePercent_ / 100.0 * length)) / 2;
    if (horizontal) {
        Integer middle = B.Left + length / 2;
        return ::Rect(middle - half, B.Top, middle + half, B.Bottom);
    }
    Integer middle = B.Top + length / 2;
    return ::Rect(B.Left, middle - half, B.Right, middle + half);
}

void TRzCustomSizePanel::AdjustRectForBorders(TRect& Rect, bool IncludeBorderWidth) {
    // Collapsed to its bar, the panel has no room for borders.
    if (hotSpotClosed_) return;
    inherited::AdjustRectForBorders(Rect, IncludeBorderWidth);
}

TRect TRzCustomSizePanel::ClientRect() {
    TRect r = inherited::ClientRect();
    TSide e;
    if (!EffectiveSide(e)) return r;
    // One pixel more than the bar is kept from the children, so a bar of 4 costs them 5.
    // GetControlRect takes off the bar alone.
    Integer s = sizeBarWidth_ + 1;
    switch (e) {
    case sdLeft: r.Right -= s; break;
    case sdTop: r.Bottom -= s; break;
    case sdRight: r.Left += s; break;
    case sdBottom: r.Top += s; break;
    }
    return r;
}

// Starts from the full width and height instead of the inherited client area, and leaves out the
// extra pixel that ClientRect reserves.
TRect TRzCustomSizePanel::GetControlRect() {
    TRect r = ::Rect(0, 0, Width(), Height());
    TSide e;
    if (!EffectiveSide(e)) return r;
    switch (e) {
    case sdLeft: r.Right -= sizeBarWidth_; break;
    case sdTop: r.Bottom -= sizeBarWidth_; break;
    case sdRight: r.Left += sizeBarWidth_; break;
    case sdBottom: r.Top += sizeBarWidth_; break;
    }
    return r;
}

// The panel itself is among the children counted, so its own size is taken off too.
// ConstrainBarPosition therefore reads the edge across from the panel, which its own size does not
// move, and GetMaxExtent adds the size back for right and bottom panels.
void TRzCustomSizePanel::GetAvailableRect(TRect& Rect) {
    TWinControl* parent = Parent();
    if (!parent) throw Exception(u"No parent specified");
    Rect = parent->ClientRect();
    for (Integer i = 0; i < parent->ControlCount(); ++i) {
        TControl* c = parent->Controls(i);
        // Hidden children take no room in the parent's alignment.
        if (!c || !c->Visible()) continue;
        TAlign a = c->Align();
        // An unaligned child, be it this panel or a sibling, counts as docked to this panel's
        // side_. The table is indexed by side_, so its order must match the order of TSide.
        if (a == alNone || a == alCustom) {
            static const TAlign bySide[] = {alLeft, alTop, alRight, alBottom};
            a = bySide[side_];
        }
        switch (a) {
        case alTop: Rect.Top += c->Height(); break;
        case alBottom: Rect.Bottom -= c->Height(); break;
        case alLeft: Rect.Left += c->Width(); break;
        case alRight: Rect.Right -= c->Width(); break;
        default: break;
        }
    }
}

// A drag measures the bar's position in the panel's place when the drag began: a live drag
// moves a right or bottom panel's near edge as it goes, and limits taken from where the panel
// is now would follow the pointer.
TRect TRzCustomSizePanel::PositionFrame() {
    // Outside a drag, as when the hot spot opens, the current bounds are the right frame.
    if (!resizing_) return BoundsRect();
    return TRect{origPlace_.X, origPlace_.Y, origPlace_.X + origWidth_, origPlace_.Y + origHeight_};
}

// For left and top panels P is in effect the new size; for right and bottom panels it is where the
// near edge will go, with negative values making the panel larger. With a minimum margin of 20 and
// a bar of 4, a left panel stops at 25, and a right panel 200 wide stops at 175, which also leaves
// 25. When the limits conflict the second one applied wins: the maximum margin for left and top,
// the minimum for right and bottom. It needs a parent, as GetAvailableRect does.
void TRzCustomSizePanel::ConstrainBarPosition(Integer& P) {
    TSide e;
    if (!EffectiveSide(e)) return;
    TRect a;
    GetAvailableRect(a);
    const TRect frame = PositionFrame();
    Integer least = marginMin_ + sizeBarWidth_ + 1;
    switch (e) {
    case sdLeft:
        P = std::max(P, least);
        P = std::min(P, a.Right - marginMax_ - frame.Left);
        break;
    case sdTop:
        P = std::max(P, least);
        P = std::min(P, a.Bottom - marginMax_ - frame.Top);
        break;
    case sdRight:
        P = std::max(P, a.Left + marginMax_ - frame.Left);
        P = std::min(P, frame.Width() - marginMin_ - sizeBarWidth_ - 1);
        break;
    case sdBottom:
        P = std::max(P, a.Top + marginMax_ - frame.Top);
        P = std::min(P, frame.Height() - marginMin_ - sizeBarWidth_ - 1);
        break;
    }
}

// The largest size the panel could take. For a right panel of 200 in a parent of 800 with no other
// children, the available area ends at 600, and adding the panel's own 200 gives 800. Without a
// side the result is 0.
Integer TRzCustomSizePanel::GetMaxExtent() {
    TSide e;
    if (!EffectiveSide(e)) return 0;
    TRect a;
    GetAvailableRect(a);
    switch (e) {
    case sdLeft: return a.Right - Left();
    case sdTop: return a.Bottom - Top();
    case sdRight: return a.Right + Width() - a.Left;
    case sdBottom: return a.Bottom + Height() - a.Top;
    }
    return 0;
}

void TRzCustomSizePanel::SetExtent(Integer Value) {
    if (IsHorizontalBar())
        SetHeight(Value);
    else
        SetWidth(Value);
}

// Works the rectangle out anew instead of using the last painted one, so the answer also holds
// right after a resize. P is in the panel's coordinates.
bool TRzCustomSizePanel::InHotSpot(TPoint P) {
    if (!hotSpotVisible_) return false;
    TRect bar;
    GetSizeBarRect(bar);
    hotSpotRect_ = CalcHotSpotRect(bar);
    return PtInRect(&hotSpotRect_, P);
}

// ---- Hot spot

void TRzCustomSizePanel::CollapseHotSpot() {
    // The size must be saved before SetExtent changes it. The flag is set before the resize too,
    // so that AdjustRectForBorders already leaves out the borders during the new layout.
    hotSpotPosition_ = Extent();
    hotSpotClosed_ = true;
    // With a bar of 7 and a minimum margin of 20 the panel shrinks to 28, or to 8 when margins are
    // ignored. The added 1 matches the extra pixel in ClientRect.
    SetExtent((hotSpotIgnoreMargins_ ? sizeBarWidth_ : marginMin_ + sizeBarWidth_) + marginOffset_);
}

void TRzCustomSizePanel::OpenHotSpot() {
    hotSpotClosed_ = false;
    TSide e;
    // hotSpotPosition_ holds a size. It equals a bar position for left and top panels, where the
    // position is measured from the fixed edge, so it can be limited as one there and not for the
    // other two sides.
    if (EffectiveSide(e) && (e == sdLeft || e == sdTop)) ConstrainBarPosition(hotSpotPosition_);
    SetExtent(hotSpotPosition_);
}

// The check matters: collapsing twice would save the collapsed size as the one to restore. No
// click event is raised from here.
void TRzCustomSizePanel::CloseHotSpot() {
    if (!hotSpotClosed_) CollapseHotSpot();
}

// An open panel is left alone, since opening it again would set it to an old hotSpotPosition_.
void TRzCustomSizePanel::RestoreHotSpot() {
    if (hotSpotClosed_) OpenHotSpot();
}

void TRzCustomSizePanel::HotSpotClick() {
    if (onHotSpotClick_) onHotSpotClick_(this);
}

// ---- Dragging

void TRzCustomSizePanel::BeginDrawing() {
    // Drops whatever a drag that never finished may still hold.
    EndDrawing();
    if (!Parent() || !Parent()->HandleAllocated()) return;
    maskWnd_ = Parent()->Handle();
    // The parent's DC is used because the line travels beyond the panel's own bounds. Child
    // windows are not clipped out, so the line shows over the siblings.
    maskDC_ = GetDCEx(maskWnd_, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS | DCX_LOCKWINDOWUPDATE);
    // A live drag draws no line and needs no brush; EndDrawing still releases the DC.
    if (!maskDC_ || realTimeDrag_) return;
    // A black-and-white checker, so inverting the same place twice restores it.
    static const WORD bits[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    HBITMAP pattern = CreateBitmap(8, 8, 1, 1, bits);
    brush_ = CreatePatternBrush(pattern);
    DeleteObject(pattern);
    prevBrush_ = SelectObject(maskDC_, brush_);
}

// The old brush goes back into the DC first, since a brush must not be deleted while selected.
// ReleaseDC needs the window the DC came from, hence maskWnd_. Clearing the fields makes repeated
// calls harmless.
void TRzCustomSizePanel::EndDrawing() {
    if (maskDC_) {
        if (prevBrush_) SelectObject(maskDC_, prevBrush_);
        ReleaseDC(maskWnd_, maskDC_);
    }
    if (brush_) DeleteObject(brush_);
    maskDC_ = nullptr;
    maskWnd_ = nullptr;
    prevBrush_ = nullptr;
    brush_ = nullptr;
}

// Drawing inverts, so each line has to be drawn a second time at the same position to vanish. The
// coordinates are the parent's: a left panel at 0 with a bar of 4 and position 200 draws from 196
// to 200, right over the bar.
void TRzCustomSizePanel::DrawDragLine(Integer Position) {
    if (realTimeDrag_ || !maskDC_) return;
    TSide e;
    if (!EffectiveSide(e)) return;
    TPoint o{Left(), Top()};
    switch (e) {
    case sdLeft: o.X += Position - sizeBarWidth_; break;
    case sdTop: o.Y += Position - sizeBarWidth_; break;
    case sdRight: o.X += Position + 1; break;
    case sdBottom: o.Y += Position + 1; break;
    }
    if (IsHorizontalBar())
        PatBlt(maskDC_, o.X, o.Y, Width(), sizeBarWidth_, PATINVERT);
    else
        PatBlt(maskDC_, o.X, o.Y, sizeBarWidth_, Height(), PATINVERT);
}

void TRzCustomSizePanel::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    inherited::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft) return;
    TRect bar;
    GetSizeBarRect(bar);
    TPoint p{X, Y};
    if (!PtInRect(&bar, p)) return;
    bool onHotSpot = InHotSpot(p);
    // A locked bar still accepts a press on the hot spot, so the panel can be collapsed and opened
    // but not dragged.
    if (!onHotSpot && lockBar_) return;
    // The focus lets KeyDown receive the Escape that cancels the drag.
    if (!ComponentState().Contains(csDesigning) && !realTimeDrag_ && CanFocus()) SetFocus();
    SetMouseCapture(true);
    resizing_ = true;
    hotSpotting_ = onHotSpot;
    TSide e = sdLeft;
    EffectiveSide(e);
    Integer start;
    if (IsHorizontalBar()) {
        // How far the press lies from the panel's middle. MouseMove subtracts it again, so the bar
        // keeps its distance to the pointer and does not jump at the first move.
        centerOffset_ = Y - Height() / 2;
        start = e == sdTop ? Height() : 0;
    } else {
        centerOffset_ = X - Width() / 2;
        start = e == sdLeft ? Width() : 0;
    }
    BeginDrawing();
    dragOrigin_ = ClientToScreen(TPoint{0, 0});
    origPos_ = start;
    origPlace_ = {Left(), Top()};
    origWidth_ = Width();
    origHeight_ = Height();
    DrawDragLine(start);
    lastPos_ = start;
}

void TRzCustomSizePanel::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    inherited::MouseMove(Shift, X, Y);
    // With the bar locked, a press on the hot spot can end as a click but cannot turn into a drag.
    if (!resizing_ || (hotSpotting_ && lockBar_)) return;
    bool horizontal = IsHorizontalBar();
    TSide e = sdLeft;
    EffectiveSide(e);
    if (realTimeDrag_ && (e == sdRight || e == sdBottom)) {
        // The panel has moved under the pointer: where the pointer is now, in the panel's
        // place when the drag began.
        TPoint at{};
        GetCursorPos(&at);
        X = at.X - dragOrigin_.X;
        Y = at.Y - dragOrigin_.Y;
    }
    // The bar moves by as much as the pointer did. A left panel 200 wide pressed at 198 has a
    // centre offset of 98 and starts at 200; with the pointer at 248 this gives 248 + 200 - 98 -
    // 100 = 250.
    Integer p = (horizontal ? Y : X) + origPos_ - centerOffset_ - (horizontal ? origHeight_ : origWidth_) / 2;
    ConstrainBarPosition(p);
    // A position that has not changed leaves hotSpotting_ set, so a press that does not move the
    // bar still counts as a click on the hot spot.
    if (p == lastPos_) return;
    hotSpotting_ = false;
    // Opening means the bar moves so that the panel grows. A collapsed panel pulled larger counts
    // as open from then on, and its next hot spot click collapses it again.
    bool opening = (e == sdLeft || e == sdTop) ? p > lastPos_ : p < lastPos_;
    if (opening) hotSpotClosed_ = false;
    // The first call wipes the old line and the second draws the new one; during a live drag both
    // return at once.
    DrawDragLine(lastPos_);
    DrawDragLine(p);
    if (realTimeDrag_) {
        switch (e) {
        // The sizes the release would set at this bar position, so a live drag ends where
        // one that is not live does.
        case sdLeft: SetWidth(p + marginOffset_ - 1); break;
        case sdTop: SetHeight(p + marginOffset_ - 1); break;
        case sdRight: SetWidth(origPos_ + origWidth_ - p); break;
        case sdBottom: SetHeight(origPos_ + origHeight_ - p); break;
        }
        if (Align() == alLeft || Align() == alTop || Align() == alRight || Align() == alBottom)
            NotifyDesignerModified(this);
    }
    lastPos_ = p;
}

void TRzCustomSizePanel::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    inherited::MouseUp(Button, Shift, X, Y);
    // Once MouseMove or Escape has cleared the state, a late release does nothing here.
    if (!((resizing_ && Button == mbLeft) || hotSpotting_)) return;
    // Cleared before the hot spot is handled, so that OpenHotSpot is limited by the panel's
    // current bounds and not by those from the start of the drag.
    resizing_ = false;
    SetMouseCapture(false);
    TSide e = sdLeft;
    EffectiveSide(e);
    if (!realTimeDrag_) {
        // The line must be wiped before the resize. DrawDragLine works from the panel's current
        // place and size, and a right or bottom panel moves when resized, so the second inversion
        // would miss the first.
        DrawDragLine(lastPos_);
        switch (e) {
        // marginOffset_ is 1 and cancels the -1, so the position itself becomes the width. For a
        // right panel of 200 released at -50 the next case but one gives 0 + 200 + 50 = 250. A
        // release without movement keeps the size in either case.
        case sdLeft: SetWidth(lastPos_ + marginOffset_ - 1); break;
        case sdTop: SetHeight(lastPos_ + marginOffset_ - 1); break;
        case sdRight: SetWidth(origPos_ + Width() - lastPos_); break;
        case sdBottom: SetHeight(origPos_ + Height() - lastPos_); break;
        }
        NotifyDesignerModified(this);
    }
    if (hotSpotting_) {
        hotSpotting_ = false;
        // The button must come up inside the hot spot as well; a press that moved the bar has
        // already lost hotSpotting_.
        if (InHotSpot({X, Y})) {
            if (hotSpotClosed_)
                OpenHotSpot();
            else
                CollapseHotSpot();
            // Raised after the change, so a handler reading HotSpotClosed sees the new state.
            HotSpotClick();
        }
    }
    EndDrawing();
    // The panel may have moved under a resting pointer, so the next paint looks up where the
    // pointer is instead of drawing the hot spot plain.
    refreshHotSpot_ = true;
}

void TRzCustomSizePanel::KeyDown(Word& Key, TShiftState Shift) {
    inherited::KeyDown(Key, Shift);
    // Escape wipes the line without setting a size, so the panel stays as it was; a live drag
    // stops at the size it has reached.
    if (Key != VK_ESCAPE || !resizing_) return;
    resizing_ = false;
    hotSpotting_ = false;
    SetMouseCapture(false);
    if (!realTimeDrag_) DrawDragLine(lastPos_);
    EndDrawing();
}

// ---- Painting

void TRzCustomSizePanel::Paint() {
    inherited::Paint();
    PaintSizeBar();
}

// Redirects PaintSizeBar and DrawHotSpot to the given canvas for this one call; the guard clears
// the field even if painting throws.
void TRzCustomSizePanel::PaintSizeBarOn(TCanvas* ACanvas) {
    paintCanvas_ = ACanvas;
    auto done = Finally([this] { paintCanvas_ = nullptr; });
    PaintSizeBar();
}

void TRzCustomSizePanel::PaintSizeBar() {
    TCanvas* c = paintCanvas_ ? paintCanvas_ : Canvas();
    TRect r;
    GetSizeBarRect(r);
    TSide e = sdLeft;
    if (!EffectiveSide(e)) return;
    TColor fill = Color();
    // The group bar style widens the bar by a pixel on three of the sides. For left and right
    // panels that covers the pixel ClientRect keeps between the bar and the children.
    if (VisualStyle() != vsClassic && sizeBarStyle_ == ssGroupBar) {
        if (e == sdLeft) r.Left -= 1;
        if (e == sdRight) r.Right += 1;
        if (e == sdBottom) {
            r.Bottom += 1;
            fill = LighterColor(Color(), Byte(gradientColorAdjustment_ & 0xFF));
        }
    }
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(fill);
    c->FillRect(r);
    bool horizontal = IsHorizontalBar();
    if (sizeBarStyle_ == ssGroove || sizeBarStyle_ == ssBump) {
        TFrameStyle style = sizeBarStyle_ == ssGroove ? fsStatus : fsPopup;
        if (horizontal) {
            // Two frames of 3 pixels meet at the bar's middle line. With a bar from 194 to 200 the
            // middle is 197, and the frames fill it exactly.
            Integer m = r.Top + (r.Bottom - r.Top) / 2;
            DrawFrameStyle(c, ::Rect(r.Left, m - 3, r.Right, m), style, sdAllSides);
            DrawFrameStyle(c, ::Rect(r.Left, m, r.Right, m + 3), style, sdAllSides);
        } else {
            Integer m = r.Left + (r.Right - r.Left) / 2;
            DrawFrameStyle(c, ::Rect(m - 3, r.Top, m, r.Bottom), style, sdAllSides);
            DrawFrameStyle(c, ::Rect(m, r.Top, m + 3, r.Bottom), style, sdAllSides);
        }
    }
    if (sizeBarStyle_ == ssGroupBar && (e == sdLeft || e == sdRight))
        DrawGroupBarBackground(c, r, VisualStyle(), GradientColorStyle(), gradientPath_, GradientColorStart(),
                               GradientColorStop());
    if (hotSpotVisible_) {
        if (refreshHotSpot_) {
            refreshHotSpot_ = false;
            DrawHotSpot(InHotSpot(GetCursorPosition()));
        } else {
            DrawHotSpot(false);
        }
        outsideHotSpot_ = true;
    }
}

void TRzCustomSizePanel::DrawHotSpot(bool Highlighted) {
    TCanvas* c = paintCanvas_ ? paintCanvas_ : Canvas();
    TRect bar;
    GetSizeBarRect(bar);
    TRect h = CalcHotSpotRect(bar);
    hotSpotRect_ = h;
    TRect inside = DrawFrameSides(c, h, hotSpotFrameColor_, hotSpotFrameColor_, sdAllSides);
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(Highlighted ? hotSpotHighlight_ : hotSpotColor_);
    c->FillRect(inside);
    c->Pen()->SetStyle(psSolid);
    c->Pen()->SetColor(hotSpotDotColor_);
    c->Brush()->SetColor(hotSpotDotColor_);
    TSide e = sdLeft;
    EffectiveSide(e);
    if (IsHorizontalBar()) {
        Integer m = h.Top + (h.Bottom - h.Top) / 2;
        // The arrows point the way a click will move the bar: an open top panel points up, a
        // collapsed one down, and a bottom panel the other way round.
        bool down = (e == sdTop && hotSpotClosed_) || (e == sdBottom && !hotSpotClosed_);
        Integer apex = down ? m + 1 : m - 1, base = down ? m - 1 : m + 1;
        c->Polygon({{h.Left + 6, base}, {h.Left + 10, base}, {h.Left + 8, apex}});
        c->Polygon({{h.Right - 6, base}, {h.Right - 10, base}, {h.Right - 8, apex}});
        // Dots every 3 pixels fill the space between the arrows. A length of 120 gives 30 dots,
        // the last at 102, short of the arrow that begins at 110. Below a length of 30 the loop
        // draws none.
        for (Integer i = 0; i <= (h.Right - h.Left - 32) / 3; ++i) c->SetPixels(h.Left + 15 + 3 * i, m, hotSpotDotColor_);
    } else {
        Integer m = h.Left + (h.Right - h.Left) / 2;
        // The same rule sideways: an open left panel points left, a collapsed one right.
        bool right = (e == sdLeft && hotSpotClosed_) || (e == sdRight && !hotSpotClosed_);
        Integer apex = right ? m + 1 : m - 1, base = right ? m - 1 : m + 1;
        c->Polygon({{base, h.Top + 6}, {base, h.Top + 10}, {apex, h.Top + 8}});
        c->Polygon({{base, h.Bottom - 6}, {base, h.Bottom - 10}, {apex, h.Bottom - 8}});
        for (Integer i = 0; i <= (h.Bottom - h.Top - 32) / 3; ++i) c->SetPixels(m, h.Top + 15 + 3 * i, hotSpotDotColor_);
    }
}

void TRzCustomSizePanel::UpdateHotSpotHighlight() {
    if (!hotSpotVisible_ || !HandleAllocated()) return;
    bool inside = InHotSpot(GetCursorPosition());
    // What is on the screen already matches the pointer. WM_SETCURSOR arrives with every mouse
    // move, so redrawing is kept to the moments the pointer enters or leaves.
    if (inside == !outsideHotSpot_) return;
    DrawHotSpot(inside);
    outsideHotSpot_ = !inside;
    // Drawn outside a paint cycle: give the window DC back at once.
    if (auto* canvas = dynamic_cast<TControlCanvas*>(Canvas())) canvas->FreeHandle();
}

// ---- Messages

void TRzCustomSizePanel::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_SETCURSOR:
        // Child windows pass this message up to their parent with their own handle in WParam; the
        // check leaves the cursor over them alone.
        if (reinterpret_cast<HWND>(Message.WParam) == Handle() && LOWORD(Message.LParam) == HTCLIENT) {
            UpdateHotSpotHighlight();
            TRect bar;
            GetSizeBarRect(bar);
            TPoint p = GetCursorPosition();
            if (PtInRect(&bar, p) && !lockBar_) {
                // The hot-spot variant inside the hot spot; a bar across the panel drags up
                // and down ("VERT"), one along its side left and right ("HORZ").
                const bool hot = InHotSpot(p);
                HCURSOR cursor = IsHorizontalBar() ? (hot ? vertCursorHotSpot_ : vertCursor_)
                                                   : (hot ? horzCursorHotSpot_ : horzCursor_);
                ::SetCursor(cursor);
                // A nonzero result tells Windows that the cursor is set, and returning here keeps
                // the inherited handler from replacing it.
                Message.Result = 1;
                return;
            }
        }
        break;
    case CM_MOUSELEAVE:
        if (!(hotSpotting_ && lockBar_)) UpdateHotSpotHighlight();
        break;
    case CM_DESIGNHITTEST: {
        TRect bar;
        GetSizeBarRect(bar);
        // In the form designer a result of 1 hands the mouse to the panel itself, so the bar can
        // be dragged there. During a drag it stays 1 even when the pointer runs off the bar.
        Message.Result = (resizing_ || PtInRect(&bar, MessagePoint(Message))) ? 1 : 0;
        return;
    }
    default: break;
    }
    inherited::Dispatch(Message);
}

void TRzCustomSizePanel::WMWindowPosChanged(TMessage& Message) {
    // Without a full repaint, the border at the old right or bottom edge would stay behind inside
    // a grown panel, so that strip is invalidated. At a width of 200 and a border of 2 it runs
    // from 197 to 200. This comes before the inherited call because the comparison needs the size
    // from before the change.
    if (!FullRepaint() && Caption().empty() && BorderWidth() > 0 && HandleAllocated()) {
        Integer w = Width(), h = Height(), bw = BorderWidth();
        auto* pos = reinterpret_cast<const WINDOWPOS*>(Message.LParam);
        if (pos && !(pos->flags & SWP_NOSIZE)) {
            if (pos->cx != w) {
                TRect s = ::Rect(w - bw - 1, 0, w, h);
                InvalidateRect(Handle(), &s, TRUE);
            }
            if (pos->cy != h) {
                TRect s = ::Rect(0, h - bw - 1, w, h);
                InvalidateRect(Handle(), &s, TRUE);
            }
        }
    }
    inherited::WMWindowPosChanged(Message);
}

// ---- Dock manager

TRzSizePanelDockManager::TRzSizePanelDockManager(TRzCustomSizePanel* DockSite)
    : TRzPanelDockManager(DockSite), FSizePanel(DockSite) {}

void TRzSizePanelDockManager::AdjustDockRect(TControl* Control, TRect& ARect) {
    inherited::AdjustDockRect(Control, ARect);
    // On right and bottom panels the bar lies on the left or top edge, where the zones begin, so
    // they are pushed past it.
    if (FSizePanel->Align() == alRight) ARect.Left += FSizePanel->SizeBarWidth();
    if (FSizePanel->Align() == alBottom) ARect.Top += FSizePanel->SizeBarWidth();
}

void TRzSizePanelDockManager::PaintSite(HDC DC) {
    if (FSizePanel->HotSpotClosed()) return;
    TCanvas canvas;
    canvas.SetHandle(DC);
    // The DC belongs to the caller, so it is taken off the canvas before the canvas goes, also
    // when painting throws.
    auto release = Finally([&] { canvas.SetHandle(nullptr); });
    FSizePanel->PaintSizeBarOn(&canvas);
    for (Integer i = 0; i < FSizePanel->ControlCount(); ++i) {
        TControl* c = FSizePanel->Controls(i);
        // Children that merely sit on the panel without being docked to it get no frame.
        if (!c->Visible() || c->HostDockSite() != FSizePanel) continue;
        TRect zone;
        GetControlBounds(c, zone);
        PaintDockFrame(&canvas, c, zone);
    }
}

void TRzSizePanelDockManager::PaintDockFrame(TCanvas* Canvas, TControl* Control, const TRect& R) {
    const Integer w = FSizePanel->SizeBarWidth();
    const Integer g = GrabberSize();
    if (!FSizePanel->ShowDockClientCaptions()) {
        // The plain grabber, over the zone widened past the bar.
        TRect widened = R;
        if (FSizePanel->Align() == alRight) InflateRect(&widened, w, 0);
        if (FSizePanel->Align() == alBottom) InflateRect(&widened, 0, w);
        TDockTree::PaintDockFrame(Canvas, Control, widened);
        return;
    }
    // Top and bottom panels get an upright caption strip at the left of the zone, left and right
    // panels a level one along its top. With other alignments no frame is painted in this mode.
    switch (FSizePanel->Align()) {
    case alTop:
        PaintCaptionGrabber(Canvas, Control, TRect{R.Left, R.Top, R.Left + g, R.Bottom},
                            TRect{R.Left + 1, R.Top + 1, R.Left + 13, R.Top + 13}, true);
        break;
    case alBottom: {
        // The strip stays clear of the bar's width at both ends: a zone from 0 to 100 with a bar
        // of 4 gives 4 to 96.
        const TRect band{R.Left, R.Top + w, R.Left + g, R.Bottom - w};
        PaintCaptionGrabber(Canvas, Control, band, TRect{band.Left + 1, band.Top + 1, band.Left + 13, band.Top + 13},
                            true);
        break;
    }
    case alLeft:
        PaintCaptionGrabber(Canvas, Control, TRect{R.Left, R.Top, R.Right, R.Top + g},
                            TRect{R.Right - 15, R.Top + 1, R.Right - 1, R.Top + 12}, false);
        break;
    case alRight:
        PaintCaptionGrabber(Canvas, Control, TRect{R.Left + w, R.Top, R.Right - w, R.Top + g},
                            TRect{R.Right - 15 - w, R.Top + 1, R.Right - w - 1, R.Top + 12}, false);
        break;
    default: break;
    }
}
