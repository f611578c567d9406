/*
 * Builds a bordered panel with optional gradient, grid and caption, and a status bar derived from
 * it. Static initialisers publish the properties of both and register the classes. The property
 * writers store a value and invalidate, and painting later turns the stored fields into border,
 * fill, grid and caption, in that order. The border fields also decide the area children are
 * aligned in, so their writers realign as well. An attached frame controller writes several of the
 * same fields directly. The status bar reuses the panel's painting, then adds its simple text and,
 * after the whole paint message, the size grip.
 */
#include "panels/RzPanel.h"

#include "platform/rtl/Filer.h"
#include "platform/ui/Forms.h"
#include "platform/win/DrawText.h"

#include <algorithm>
#include <cmath>

namespace {

using TRzPanelBase = TRzCustomPanel;

// Getter and setter have separate template types because their signatures differ. Fixing the class
// here lets accessors declared in TCustomPanel or TWinControl be listed under the panel too.
template <typename G, typename S>
TPropInfo PanelProperty(const String& Name, G Getter, S Setter) {
    return PublishedPropertyOf<TRzPanelBase>(Name, Getter, Setter);
}

// What every panel of the library keeps in a form. Transparent and the frame controller's
// notifications are also read by name at run time: a parent asks its children whether they
// are transparent, the frame controller which of its settings a panel takes.
const bool rzPanelPublished = PublishProperties(
    TRzPanelBase::StaticClass(),
    {
        PanelProperty(u"AlignmentVertical", &TRzPanelBase::AlignmentVertical, &TRzPanelBase::SetAlignmentVertical)
            .Default(avCenter),
        PanelProperty(u"BorderColor", &TRzPanelBase::BorderColor, &TRzPanelBase::SetBorderColor).Default(clBtnFace),
        PanelProperty(u"BorderHighlight", &TRzPanelBase::BorderHighlight, &TRzPanelBase::SetBorderHighlight)
            .Default(clBtnHighlight),
        PanelProperty(u"BorderInner", &TRzPanelBase::BorderInner, &TRzPanelBase::SetBorderInner).Default(fsNone),
        PanelProperty(u"BorderOuter", &TRzPanelBase::BorderOuter, &TRzPanelBase::SetBorderOuter).Default(fsRaised),
        PanelProperty(u"BorderShadow", &TRzPanelBase::BorderShadow, &TRzPanelBase::SetBorderShadow)
            .Default(clBtnShadow),
        PanelProperty(u"BorderSides", &TRzPanelBase::BorderSides, &TRzPanelBase::SetBorderSides)
            .Default(static_cast<Int64>(sdAllSides.Bits())),
        PanelProperty(u"FlatColor", &TRzPanelBase::FlatColor, &TRzPanelBase::SetFlatColor).Default(clBtnShadow),
        PanelProperty(u"FlatColorAdjustment", &TRzPanelBase::FlatColorAdjustment, &TRzPanelBase::SetFlatColorAdjustment)
            .Default(30),
        PanelProperty(u"FrameController", &TRzPanelBase::FrameController, &TRzPanelBase::SetFrameController),
        PanelProperty(u"FrameControllerNotifications", &TRzPanelBase::FrameControllerNotifications,
                      &TRzPanelBase::SetFrameControllerNotifications)
            .Default(static_cast<Int64>(fcpAllNotifications.Bits())),
        PanelProperty(u"GradientColorStart", &TRzPanelBase::GradientColorStart, &TRzPanelBase::SetGradientColorStart)
            .Default(clWhite),
        PanelProperty(u"GradientColorStop", &TRzPanelBase::GradientColorStop, &TRzPanelBase::SetGradientColorStop)
            .Default(clBtnFace),
        PanelProperty(u"GradientColorStyle", &TRzPanelBase::GradientColorStyle, &TRzPanelBase::SetGradientColorStyle)
            .Default(gcsSystem),
        PanelProperty(u"GradientDirection", &TRzPanelBase::GradientDirection, &TRzPanelBase::SetGradientDirection)
            .Default(gdHorizontalEnd),
        PanelProperty(u"GridColor", &TRzPanelBase::GridColor, &TRzPanelBase::SetGridColor).Default(clBtnShadow),
        PanelProperty(u"GridStyle", &TRzPanelBase::GridStyle, &TRzPanelBase::SetGridStyle).Default(gsDots),
        PanelProperty(u"GridXSize", &TRzPanelBase::GridXSize, &TRzPanelBase::SetGridXSize).Default(8),
        PanelProperty(u"GridYSize", &TRzPanelBase::GridYSize, &TRzPanelBase::SetGridYSize).Default(8),
        PanelProperty(u"PaintClientArea", &TRzPanelBase::PaintClientArea, &TRzPanelBase::SetPaintClientArea)
            .Default(true),
        PanelProperty(u"ShowDockClientCaptions", &TRzPanelBase::ShowDockClientCaptions,
                      &TRzPanelBase::SetShowDockClientCaptions)
            .Default(true),
        PanelProperty(u"ShowGrid", &TRzPanelBase::ShowGrid, &TRzPanelBase::SetShowGrid).Default(false),
        PanelProperty(u"TextMargin", &TRzPanelBase::TextMargin, &TRzPanelBase::SetTextMargin).Default(0),
        PanelProperty(u"TextMarginVertical", &TRzPanelBase::TextMarginVertical, &TRzPanelBase::SetTextMarginVertical)
            .Default(0),
        PanelProperty(u"Transparent", &TRzPanelBase::Transparent, &TRzPanelBase::SetTransparent).Default(false),
        PanelProperty(u"VisualStyle", &TRzPanelBase::VisualStyle, &TRzPanelBase::SetVisualStyle).Default(vsWinXP),
        PanelProperty(u"WordWrap", &TRzPanelBase::WordWrap, &TRzPanelBase::SetWordWrap).Default(true),
        PanelProperty(u"OnPaint", &TRzPanelBase::OnPaint, &TRzPanelBase::SetOnPaint),
        // The host panel's settings that keep their meaning here.
        PanelProperty(u"Alignment", &TCustomPanel::Alignment, &TCustomPanel::SetAlignment).Default(taCenter),
        PanelProperty(u"BevelWidth", &TCustomPanel::BevelWidth, &TCustomPanel::SetBevelWidth).Default(1),
        PanelProperty(u"DockSite", &TWinControl::DockSite, &TWinControl::SetDockSite).Default(false),
        PanelProperty(u"FullRepaint", &TCustomPanel::FullRepaint, &TCustomPanel::SetFullRepaint).Default(true),
        PanelProperty(u"Locked", &TCustomPanel::Locked, &TCustomPanel::SetLocked).Default(false),
        PanelProperty(u"UseDockManager", &TWinControl::UseDockManager, &TWinControl::SetUseDockManager)
            .Default(false),
    });

// The control properties a panel shows; it draws its own border, so the host's bevel is not
// kept (a library panel sets it to none).
const bool rzPanelInherited = PublishInherited(
    TRzPanelBase::StaticClass(),
    {u"Align", u"Anchors", u"BiDiMode", u"Constraints", u"DragCursor", u"DragKind", u"DragMode", u"Enabled",
     u"Font", u"Hint", u"ParentBiDiMode", TInheritedProperty(u"ParentColor").Default(false), u"ParentFont",
     u"ParentShowHint", u"PopupMenu", u"ShowHint", u"TabOrder", u"TabStop", u"Visible", u"OnCanResize",
     u"OnDragDrop", u"OnDragOver", u"OnEndDock", u"OnEndDrag", u"OnStartDock", u"OnStartDrag"});
// This constant, like the others here, exists so that its call runs during static initialisation.
const bool rzPanelUnpublished = UnpublishInherited(TRzPanelBase::StaticClass(), {u"BevelOuter"});

// A status bar sits at the bottom without borders of its own.
const bool rzStatusBarPublished = PublishProperties(
    TRzStatusBar::StaticClass(),
    {
        PublishedPropertyOf<TRzStatusBar>(u"AutoScalePanes", &TRzStatusBar::AutoScalePanes,
                                          &TRzStatusBar::SetAutoScalePanes)
            .Default(false),
        PublishedPropertyOf<TRzStatusBar>(u"AutoStyle", &TRzStatusBar::AutoStyle, &TRzStatusBar::SetAutoStyle)
            .Default(true),
        PublishedPropertyOf<TRzStatusBar>(u"BorderOuter", &TRzPanelBase::BorderOuter, &TRzStatusBar::SetBorderOuter)
            .Default(fsNone),
        PublishedPropertyOf<TRzStatusBar>(u"ShowSizeGrip", &TRzStatusBar::ShowSizeGrip, &TRzStatusBar::SetShowSizeGrip)
            .Default(true),
        PublishedPropertyOf<TRzStatusBar>(u"SimpleCaption", &TRzStatusBar::SimpleCaption,
                                          &TRzStatusBar::SetSimpleCaption),
        PublishedPropertyOf<TRzStatusBar>(u"SimpleFrameStyle", &TRzStatusBar::SimpleFrameStyle,
                                          &TRzStatusBar::SetSimpleFrameStyle)
            .Default(fsFlat),
        PublishedPropertyOf<TRzStatusBar>(u"SimpleStatus", &TRzStatusBar::SimpleStatus, &TRzStatusBar::SetSimpleStatus)
            .Default(false),
    });
// The default matches the alignment the constructor sets. The two have to stay in step, since a
// value equal to its default is normally left out of a saved form.
const bool rzStatusBarInherited =
    PublishInherited(TRzStatusBar::StaticClass(), {TInheritedProperty(u"Align").Default(alBottom)});

// The comma operator drops the result of RegisterClasses and yields true, which gives the call an
// initialiser to run in. Initialisers within one source file run from top to bottom, so the
// properties above are published before the classes are registered.
const bool rzPanelsRegistered = (RegisterClasses({TRzPanel::StaticClass(), TRzStatusBar::StaticClass()}), true);

}  // namespace

// The style flags are set before anything is painted, and the host's outer bevel is switched off
// because DrawPanelBorder draws the frame instead.
TRzCustomPanel::TRzCustomPanel(TComponent* AOwner) : TCustomPanel(AOwner) {
    RzInitializeLibrary();
    // Without csSetCaption the caption does not follow the component's name, so a new panel starts
    // without text.
    controlStyle_.Exclude(csSetCaption);
    controlStyle_.Exclude(csParentBackground);
    // csOpaque promises that the panel covers its whole area. SetTransparent keeps this flag the
    // opposite of transparent_.
    controlStyle_.Include(csOpaque);
    SetBevelOuter(bvNone);
    // Holds one entry per child while the panel is disabled: the text "1" or "0" for the child's
    // earlier Enabled state, with the child as the object. CMEnabledChanged fills and reads it.
    enabledList_ = std::make_unique<TStringList>();
}

TRzCustomPanel::~TRzCustomPanel() {
    // The dock manager goes while the panel it hooks is still whole.
    SetUseDockManager(false);
    // The controller must not keep a pointer to a panel that is going away.
    if (frameController_) frameController_->RemoveControl(this);
}

// ---- Property writers

#define RZ_PANEL_SETTER(Name, Type, field, extra) \
    void TRzCustomPanel::Set##Name(Type Value) {  \
        if (field == Value) return;               \
        field = Value;                            \
        extra;                                    \
        Invalidate();                             \
    }

// Each use expands to a writer that returns on an equal value, stores the new one, runs the extra
// step and then invalidates. The border styles and sides pass Realign() because
// AdjustRectForBorders computes the children's area from them. The gradient colours and direction
// also repaint transparent children, which show this panel's face behind them.
RZ_PANEL_SETTER(AlignmentVertical, TAlignmentVertical, alignmentVertical_, )
RZ_PANEL_SETTER(BorderColor, TColor, borderColor_, )
RZ_PANEL_SETTER(BorderInner, TFrameStyleEx, borderInner_, Realign())
RZ_PANEL_SETTER(BorderOuter, TFrameStyleEx, borderOuter_, Realign())
RZ_PANEL_SETTER(BorderSides, TSides, borderSides_, Realign())
RZ_PANEL_SETTER(BorderHighlight, TColor, borderHighlight_, )
RZ_PANEL_SETTER(BorderShadow, TColor, borderShadow_, )
RZ_PANEL_SETTER(FlatColor, TColor, flatColor_, )
RZ_PANEL_SETTER(FlatColorAdjustment, Integer, flatColorAdjustment_, )
RZ_PANEL_SETTER(GradientColorStyle, TRzGradientColorStyle, gradientColorStyle_, )
RZ_PANEL_SETTER(GradientColorStart, TColor, gradientColorStart_, InvalidateTransparentChildren(this))
RZ_PANEL_SETTER(GradientColorStop, TColor, gradientColorStop_, InvalidateTransparentChildren(this))
RZ_PANEL_SETTER(GradientDirection, TGradientDirection, gradientDirection_, InvalidateTransparentChildren(this))
RZ_PANEL_SETTER(GridColor, TColor, gridColor_, )
RZ_PANEL_SETTER(GridStyle, TRzGridStyle, gridStyle_, )
RZ_PANEL_SETTER(GridXSize, Word, gridXSize_, )
RZ_PANEL_SETTER(GridYSize, Word, gridYSize_, )
RZ_PANEL_SETTER(PaintClientArea, bool, paintClientArea_, )
RZ_PANEL_SETTER(ShowGrid, bool, showGrid_, )
RZ_PANEL_SETTER(TextMargin, Integer, textMargin_, )
RZ_PANEL_SETTER(TextMarginVertical, Integer, textMarginVertical_, )
RZ_PANEL_SETTER(WordWrap, bool, wordWrap_, )
RZ_PANEL_SETTER(VisualStyle, TRzVisualStyle, visualStyle_, )

#undef RZ_PANEL_SETTER

void TRzCustomPanel::SetGridSize(Word XSize, Word YSize) {
    SetGridXSize(XSize);
    SetGridYSize(YSize);
}

void TRzCustomPanel::SetTransparent(bool Value) {
    if (transparent_ == Value) return;
    transparent_ = Value;
    // An opaque control tells its parent that nothing beneath it needs painting, so the flag has
    // to go before the parent's background can show through.
    if (Value)
        controlStyle_.Exclude(csOpaque);
    else
        controlStyle_.Include(csOpaque);
    Invalidate();
    // Children are repainted too, since what a transparent child shows behind itself has just
    // changed.
    for (Integer i = 0; i < ControlCount(); ++i) Controls(i)->Invalidate();
}

void TRzCustomPanel::SetFrameController(TRzFrameController* Value) {
    SwitchFrameController(this, frameController_, Value);
}

void TRzCustomPanel::Notification(TComponent* AComponent, TOperation Operation) {
    inherited::Notification(AComponent, Operation);
    // The controller is a component of its own and may be freed before the panel. Clearing the
    // pointer keeps the destructor and ApplyFrameController from using a dead object.
    if (Operation == opRemove && AComponent == frameController_) frameController_ = nullptr;
}

// Copies from the controller only the settings selected in frameControllerNotifications_, and does
// nothing while there is no controller or its frame is not visible. The border fields are written
// directly, which leads to a single Invalidate at the end and also bypasses the status bar's
// writers, so autoStyle_ is not cleared by it.
void TRzCustomPanel::ApplyFrameController() {
    if (!frameController_ || !frameController_->FrameVisible()) return;
    auto n = frameControllerNotifications_;
    if (n.Contains(fcpFrameStyle)) borderOuter_ = frameController_->FrameStyle();
    if (n.Contains(fcpFrameSides)) borderSides_ = frameController_->FrameSides();
    if (n.Contains(fcpFrameColor)) {
        flatColor_ = frameController_->FrameColor();
        // The controller's colour comes with a zero adjustment instead of the panel's own, just as
        // GetFlatColors does for the predefined gradient schemes.
        flatColorAdjustment_ = 0;
    }
    if (n.Contains(fcpColor)) SetColor(frameController_->Color());
    if (n.Contains(fcpParentColor)) SetParentColor(frameController_->ParentColor());
    // This has to follow both SetColor and SetParentColor, since either can change Color(), from
    // which the two shades are derived.
    if (n.Contains(fcpColor)) {
        borderHighlight_ = LighterColor(Color(), 100);
        borderShadow_ = DarkerColor(Color(), 50);
    }
    Invalidate();
}

void TRzCustomPanel::DefineProperties(TFiler* Filer) {
    inherited::DefineProperties(Filer);
    // The final false says there is nothing to store, so these names are accepted when a form
    // containing them is read but are not written back.
    Filer->DefineProperty(u"FrameSides", TRzOldPropReader::ReadOldSetProp, TRzOldPropReader::WriteOldProp, false);
    Filer->DefineProperty(u"ThemeAware", TRzOldPropReader::ReadOldBooleanProp, TRzOldPropReader::WriteOldProp,
                          false);
    // A stored true becomes the gradient visual style. A stored false is still read, to move past
    // the value in the stream, but leaves the style alone.
    Filer->DefineProperty(
        u"UseGradients",
        [this](TReader* R) {
            if (R->ReadBoolean()) SetVisualStyle(vsGradient);
        },
        TRzOldPropReader::WriteOldProp, false);
}

// ---- Geometry

TPoint TRzCustomPanel::GetCursorPosition() {
    TPoint p;
    GetCursorPos(&p);
    return ScreenToClient(p);
}

// BorderWidth comes off all four sides, while the frame widths come off only the sides in
// borderSides_. With frame widths of 2 and 1, a BorderWidth of 4 and only sdLeft set, a rectangle
// from 0 to 100 becomes 7 to 96 horizontally. Without the border width it becomes 3 to 100.
void TRzCustomPanel::AdjustRectForBorders(TRect& Rect, bool IncludeBorderWidth) {
    if (IncludeBorderWidth) InflateRect(&Rect, -BorderWidth(), -BorderWidth());
    Integer amount = FrameStyleWidth(borderOuter_, BevelWidth()) + FrameStyleWidth(borderInner_, BevelWidth());
    if (borderSides_.Contains(sdLeft)) Rect.Left += amount;
    if (borderSides_.Contains(sdTop)) Rect.Top += amount;
    if (borderSides_.Contains(sdRight)) Rect.Right -= amount;
    if (borderSides_.Contains(sdBottom)) Rect.Bottom -= amount;
}

// Covers the entire control, borders included. Paint starts from this rectangle because ClientRect
// may already have the borders taken off.
TRect TRzCustomPanel::GetControlRect() { return Rect(0, 0, Width(), Height()); }

// A dock site keeps the borders out of the area its clients are aligned in instead.
TRect TRzCustomPanel::ClientRect() {
    TRect r = TCustomPanel::ClientRect();
    if (!DockSite()) AdjustRectForBorders(r, false);
    return r;
}

void TRzCustomPanel::AdjustClientRect(TRect& Rect) {
    inherited::AdjustClientRect(Rect);
    // This is the reverse of the test in ClientRect, so the frame width comes off once, whichever
    // of the two applies it.
    if (DockSite()) AdjustRectForBorders(Rect, false);
}

IDockManager* TRzCustomPanel::CreateDockManager() {
    SetDoubleBuffered(true);
    return new TRzPanelDockManager(this);
}

// The recomputed position replaces the ATop or ALeft passed in when the size changes. A
// bottom-aligned panel at Top 400 with Height 20 that is asked for a height of 30 gets ATop 390,
// so its lower edge stays at 420.
void TRzCustomPanel::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
    // An edge-aligned panel grows away from its edge.
    if (Align() == alBottom && AHeight != Height()) ATop = Top() + Height() - AHeight;
    if (Align() == alRight && AWidth != Width()) ALeft = Left() + Width() - AWidth;
    inherited::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TRzCustomPanel::GetGradientPanelColors(TColor& StartColor, TColor& StopColor) {
    if (gradientColorStyle_ == gcsCustom) {
        StartColor = gradientColorStart_;
        StopColor = gradientColorStop_;
    } else {
        GetGradientColors(gradientColorStyle_, StartColor, StopColor);
    }
}

// Paint takes the frame colour from here rather than from flatColor_. Under a gradient with a
// predefined scheme the scheme's colour is used, and FlatColor and its adjustment have no effect
// on the frame.
void TRzCustomPanel::GetFlatColors(TColor& Color, Integer& Adjustment) {
    if (visualStyle_ == vsGradient && gradientColorStyle_ != gcsCustom) {
        Color = GetFrameFlatColor(gradientColorStyle_);
        Adjustment = 0;
    } else {
        Color = flatColor_;
        Adjustment = flatColorAdjustment_;
    }
}

// ---- Painting

void TRzCustomPanel::Paint() {
    TCanvas* c = Canvas();
    TRect b = GetControlRect();
    TColor fc;
    Integer fa;
    GetFlatColors(fc, fa);
    // A panel without a parent falls back on its own colour for the area outside the frame.
    TColor parentColor = Parent() ? Parent()->Color() : Color();
    // The returned rectangle is what remains inside the border, and the fill, grid and caption all
    // work from it.
    TRect r = DrawPanelBorder(c, b, borderOuter_, borderInner_, transparent_, parentColor, Color(), fc, fa,
                              borderShadow_, borderHighlight_, borderColor_, BevelWidth(), borderSides_,
                              BorderWidth());
    // A transparent panel, or one with PaintClientArea off, skips only the fill. Grid, caption and
    // OnPaint still follow.
    if (!transparent_ && paintClientArea_) {
        // True when the frame that touches the interior is the rounded one: either the inner
        // frame, or the outer frame with neither an inner frame nor a border width between it and
        // the fill.
        bool rounded = (borderOuter_ == fsFlatRounded && borderInner_ == fsNone && BorderWidth() == 0) ||
                       borderInner_ == fsFlatRounded;
        // Moves only the framed sides, outward for a positive d and inward for a negative one. The
        // rounded case fills one pixel further out, and grow(-1) then restores r so that the grid
        // and caption keep to the interior.
        auto grow = [&](Integer d) {
            if (borderSides_.Contains(sdLeft)) r.Left -= d;
            if (borderSides_.Contains(sdTop)) r.Top -= d;
            if (borderSides_.Contains(sdRight)) r.Right += d;
            if (borderSides_.Contains(sdBottom)) r.Bottom += d;
        };
        if (rounded) grow(1);
        if (visualStyle_ == vsGradient) {
            TColor s, e;
            GetGradientPanelColors(s, e);
            FillGradient(c, r, gradientDirection_, s, e, 1);
        } else {
            c->Brush()->SetStyle(bsSolid);
            c->Brush()->SetColor(Color());
            c->FillRect(r);
        }
        if (rounded) {
            // The enlarged fill has covered the corner pixels, so they are put back in the frame
            // colour. A corner is drawn only where both sides that meet there are shown. Right and
            // Bottom are exclusive, hence the minus one.
            TColor corner = AdjustedColor(fc, fa);
            auto has = [&](TSide s) { return borderSides_.Contains(s); };
            if (has(sdLeft) && has(sdTop)) c->SetPixels(r.Left, r.Top, corner);
            if (has(sdRight) && has(sdTop)) c->SetPixels(r.Right - 1, r.Top, corner);
            if (has(sdRight) && has(sdBottom)) c->SetPixels(r.Right - 1, r.Bottom - 1, corner);
            if (has(sdLeft) && has(sdBottom)) c->SetPixels(r.Left, r.Bottom - 1, corner);
            grow(-1);
        }
    }
    if (showGrid_) DrawGrid(r);
    // With a clear brush the text does not paint a box over the gradient or grid.
    c->Brush()->SetStyle(bsClear);
    DrawCaption(r);
    c->Brush()->SetStyle(bsSolid);
    // The handler runs last, so what it draws lies on top of the caption, and it finds the brush
    // solid again.
    if (onPaint_) onPaint_(this);
}

void TRzCustomPanel::DrawCaption(TRect Rect) {
    String text = Caption();
    if (text.empty()) return;
    TCanvas* c = Canvas();
    c->Font()->Assign(Font());
    InflateRect(&Rect, -textMargin_, -textMarginVertical_);
    // DT_VCENTER only works for single-line text in Windows, so the vertical placement is done
    // below by moving the rectangle.
    UINT flags = (wordWrap_ ? DT_WORDBREAK : 0) | DT_EXPANDTABS | DT_VCENTER;
    if (Alignment() == taRightJustify) flags |= DT_RIGHT;
    if (Alignment() == taCenter) flags |= DT_CENTER;
    // Measuring with DT_CALCRECT changes the rectangle it is given, so it gets a copy and Rect
    // keeps the available area.
    TRect calc = Rect;
    Integer h = DrawTextInRect(c, text, calc, flags | DT_CALCRECT);
    // Narrows Rect to the measured height. For an area from 0 to 40 and a text height of 16, avTop
    // gives 0 to 16, avCenter 12 to 28, and avBottom 23 to 40 with one pixel to spare.
    switch (alignmentVertical_) {
    case avTop: Rect.Bottom = std::min(Rect.Bottom, Rect.Top + h); break;
    case avCenter:
        Rect.Top = (Rect.Top + Rect.Bottom - h) / 2;
        Rect.Bottom = std::min(Rect.Bottom, Rect.Top + h);
        break;
    case avBottom: Rect.Top = std::max(Rect.Top, Rect.Bottom - h - 1); break;
    }
    // Only the canvas font turns grey. Font() keeps its colour, and the Assign above brings it
    // back at the next paint.
    if (!Enabled()) c->Font()->SetColor(clGrayText);
    c->Brush()->SetStyle(bsClear);
    DrawTextInRect(c, text, Rect, flags);
}

void TRzCustomPanel::DrawGrid(const TRect& Rect) {
    TCanvas* c = Canvas();
    // A step of zero gives no grid lines on that axis instead of a division by zero. A width of
    // 100 with a step of 8 gives 12 columns, at offsets 7, 15 and so on up to 95.
    Integer nx = gridXSize_ ? (Rect.Right - Rect.Left) / gridXSize_ : 0;
    Integer ny = gridYSize_ ? (Rect.Bottom - Rect.Top) / gridYSize_ : 0;
    c->Pen()->SetStyle(psSolid);
    c->Pen()->SetColor(gridColor_);
    if (gridStyle_ == gsDots) {
        // Dots are set only where a column meets a row, so a zero step on either axis leaves no
        // dots at all.
        for (Integer i = 1; i <= nx; ++i)
            for (Integer j = 1; j <= ny; ++j)
                c->SetPixels(Rect.Left + gridXSize_ * i - 1, Rect.Top + gridYSize_ * j - 1, gridColor_);
        return;
    }
    // Takes only vertical or horizontal lines. The end coordinate is exclusive in both styles: a
    // dotted line from 0 to 10 sets pixels 1, 3, 5, 7 and 9.
    auto line = [&](Integer x1, Integer y1, Integer x2, Integer y2) {
        if (gridStyle_ == gsSolidLines) {
            c->MoveTo(x1, y1);
            c->LineTo(x2, y2);
            return;
        }
        // Dotted: every second pixel, starting one after the line's start.
        if (x1 == x2)
            for (Integer y = y1 + 1; y < y2; y += 2) c->SetPixels(x1, y, gridColor_);
        else
            for (Integer x = x1 + 1; x < x2; x += 2) c->SetPixels(x, y1, gridColor_);
    };
    for (Integer i = 1; i <= nx; ++i) {
        Integer x = Rect.Left + gridXSize_ * i - 1;
        line(x, Rect.Top, x, Rect.Bottom);
    }
    for (Integer j = 1; j <= ny; ++j) {
        Integer y = Rect.Top + gridYSize_ * j - 1;
        line(Rect.Left, y, Rect.Right, y);
    }
}

// ---- Messages

void TRzCustomPanel::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    // The host reacts first, and the colour scheme is read again afterwards.
    case WM_THEMECHANGED:
        inherited::Dispatch(Message);
        ThemeColorScheme = ReadThemeColorScheme();
        return;
    case WM_PRINTCLIENT:
        // A transparent child asks for this panel's face under it.
        if (Message.WParam) PaintWindow(reinterpret_cast<HDC>(Message.WParam));
        return;
    case CM_MOUSEENTER:
        // At design time the message stops here, so the host's reaction to the mouse entering does
        // not run in the form designer.
        if (ComponentState().Contains(csDesigning)) return;
        break;
    default: break;
    }
    inherited::Dispatch(Message);
}

// Decides what to repaint after a move or resize. With FullRepaint or a caption the whole panel is
// redrawn, because the text position depends on the size. Otherwise only the strips along the
// right and bottom edges are invalidated, where the old frame was drawn.
void TRzCustomPanel::WMWindowPosChanged(TMessage& Message) {
    // Read before the inherited handler runs, so these are the dimensions that the new cx and cy
    // are compared with.
    Integer w = Width(), h = Height();
    if (FullRepaint() || !Caption().empty()) {
        Invalidate();
    } else if (HandleAllocated()) {
        TRect r = Rect(0, 0, w, h);
        AdjustRectForBorders(r, true);
        TPoint strip = GetEdgeStripSize();
        auto* pos = reinterpret_cast<const WINDOWPOS*>(Message.LParam);
        // With SWP_NOSIZE set, cx and cy carry no meaning and must not be compared.
        if (pos && !(pos->flags & SWP_NOSIZE)) {
            if (pos->cx != w) {
                // The strip starts inside the frame. With a width of 200, r.Right at 196 and a
                // strip of 2, it runs from 194 to 200.
                TRect s = Rect(r.Right - strip.X, 0, w, h);
                InvalidateRect(Handle(), &s, TRUE);
            }
            if (pos->cy != h) {
                TRect s = Rect(0, r.Bottom - strip.Y, w, h);
                InvalidateRect(Handle(), &s, TRUE);
            }
        }
    }
    inherited::WMWindowPosChanged(Message);
}

void TRzCustomPanel::WMEraseBkgnd(TMessage& Message) {
    if (transparent_ && paintClientArea_) {
        PaintParentBackground(this, reinterpret_cast<HDC>(Message.WParam), true);
        // A non-zero result tells Windows that the background has been erased.
        Message.Result = 1;
        return;
    }
    inherited::WMEraseBkgnd(Message);
}

void TRzCustomPanel::CMEnabledChanged(TMessage& Message) {
    inherited::CMEnabledChanged(Message);
    Repaint();
    // Disabling records the state of each child and then disables them all. Enabling gives each
    // child its recorded state back, so one that was already disabled beforehand stays disabled.
    if (!Enabled()) {
        enabledList_->Clear();
        // The states are all recorded before the first SetEnabled call, and the loops run over a
        // copy, so they do not depend on the control list while children react to the change.
        std::vector<TControl*> children;
        for (Integer i = 0; i < ControlCount(); ++i) children.push_back(Controls(i));
        for (TControl* c : children) enabledList_->AddObject(c->Enabled() ? u"1" : u"0", c);
        for (TControl* c : children) c->SetEnabled(false);
    } else {
        for (Integer i = 0; i < ControlCount(); ++i) {
            TControl* c = Controls(i);
            Integer k = enabledList_->IndexOfObject(c);
            // A child without an entry, such as one added while the panel was disabled, is
            // enabled.
            c->SetEnabled(k < 0 || enabledList_->Strings(k) == u"1");
        }
    }
}

// ---- Status bar

TRzStatusBar::TRzStatusBar(TComponent* AOwner) : TRzCustomPanel(AOwner) {
    // A separate canvas on the bar's window, because the grip is drawn outside the normal Paint
    // call.
    sizeGripCanvas_ = std::make_unique<TControlCanvas>();
    sizeGripCanvas_->SetControl(this);
    SetAlign(alBottom);
    // The qualified calls go past the bar's own writers, which would turn autoStyle_ off on a
    // change.
    TRzCustomPanel::SetBorderInner(fsNone);
    TRzCustomPanel::SetBorderOuter(fsNone);
    TRzCustomPanel::SetBorderSides(sdAllSides);
    SetHeight(19);
    SetBorderWidth(0);
}

// The canvas is detached first, so it no longer refers to the bar while both are being destroyed.
TRzStatusBar::~TRzStatusBar() { sizeGripCanvas_->SetControl(nullptr); }

// A border setting that really changes ends auto style, after which Loaded leaves the borders and
// height alone. Writing the current value again keeps it on. The next two writers follow the same
// rule.
void TRzStatusBar::SetBorderInner(TFrameStyleEx Value) {
    if (Value != BorderInner()) autoStyle_ = false;
    inherited::SetBorderInner(Value);
}
void TRzStatusBar::SetBorderOuter(TFrameStyleEx Value) {
    if (Value != BorderOuter()) autoStyle_ = false;
    inherited::SetBorderOuter(Value);
}
void TRzStatusBar::SetBorderSides(TSides Value) {
    if (Value != BorderSides()) autoStyle_ = false;
    inherited::SetBorderSides(Value);
}

void TRzStatusBar::SetShowSizeGrip(bool Value) {
    if (showSizeGrip_ == Value) return;
    showSizeGrip_ = Value;
    UpdateSizeGripValid();
    Invalidate();
}

void TRzStatusBar::SetSimpleCaption(const String& Value) {
    if (simpleCaption_ == Value) return;
    simpleCaption_ = Value;
    Invalidate();
}

void TRzStatusBar::SetSimpleFrameStyle(TFrameStyle Value) {
    if (simpleFrameStyle_ == Value) return;
    simpleFrameStyle_ = Value;
    Invalidate();
}

void TRzStatusBar::SetSimpleStatus(bool Value) {
    if (simpleStatus_ == Value) return;
    simpleStatus_ = Value;
    // Alignment is suspended while the panes change visibility, so they are not laid out again
    // after each one.
    DisableAlign();
    // Enabling the alignment again lays the panes out, which tells them they resized.
    ThenClosing(
        [&] {
            for (Integer i = 0; i < ControlCount(); ++i) {
                TControl* c = Controls(i);
                // Each child's Visible is simply set to the reverse of simple mode. No earlier
                // state is remembered.
                c->SetVisible(!Value);
                // The designer still shows controls whose Visible is false, so at design time
                // csDesignerHide is needed as well to take the panes off the bar.
                if (ComponentState().Contains(csDesigning)) {
                    TControlState st = c->ControlState();
                    if (Value)
                        st.Include(csDesignerHide);
                    else
                        st.Exclude(csDesignerHide);
                    c->SetControlState(st);
                }
            }
        },
        [this] { EnableAlign(); });
    // ClientRect has different edges in the two modes, so the children have to be aligned again.
    Realign();
    Invalidate();
}

// Without borders, a bar of 200 by 19 yields (-1, 1, 201, 20) for panes and (0, 2, 200, 20) in
// simple mode. Top is assigned rather than adjusted. Code that draws inside the bar has to take
// the extra bottom pixel off again, as Paint and DrawSizeGrip do.
TRect TRzStatusBar::ClientRect() {
    TRect r = inherited::ClientRect();
    // Without visual styles the panes reach one pixel past the bar's left, right and bottom.
    r.Bottom += 1;
    if (simpleStatus_) {
        r.Top = 2;
    } else {
        r.Top = 1;
        r.Left -= 1;
        r.Right += 1;
    }
    return r;
}

void TRzStatusBar::ApplyAutoStyle() {
    // The writers below clear autoStyle_ when they change something, so the flag is saved here and
    // restored at the end.
    bool keep = autoStyle_;
    SetBorderInner(fsNone);
    SetBorderOuter(fsNone);
    SetBorderSides(sdAllSides);
    SetHeight(19);
    SetBorderWidth(0);
    autoStyle_ = keep;
}

void TRzStatusBar::Loaded() {
    inherited::Loaded();
    // Runs after the stored properties have been read, so with auto style on, the standard borders
    // and the height of 19 replace what the form held.
    if (autoStyle_) ApplyAutoStyle();
}

void TRzStatusBar::GetGradientPanelColors(TColor& StartColor, TColor& StopColor) {
    if (GradientColorStyle() == gcsCustom) {
        // Custom colours are passed on in the reverse order to the panel's version, so the same
        // settings run the other way on a status bar.
        StartColor = GradientColorStop();
        StopColor = GradientColorStart();
    } else {
        TColor third;
        GetStatusBarColors(GradientColorStyle(), StartColor, StopColor, third);
    }
}

// The grip only makes sense on a form that can be sized and is not maximised. The answer is cached
// in sizeGripValid_ and refreshed when the window is created, on each paint, on a left press and
// when ShowSizeGrip changes. The cursor check uses the cached value.
void TRzStatusBar::UpdateSizeGripValid() {
    TCustomForm* form = GetParentForm();
    sizeGripValid_ = form && (form->BorderStyle() == bsSizeable || form->BorderStyle() == bsSizeToolWin) &&
                     form->WindowState() != wsMaximized;
}

void TRzStatusBar::CreateWnd() {
    UpdateSizeGripValid();
    inherited::CreateWnd();
}

void TRzStatusBar::DrawSimpleFrame(TRect Rect) {
    if (VisualStyle() == vsGradient) return;
    TCanvas* c = Canvas();
    c->Pen()->SetWidth(1);
    if (simpleFrameStyle_ != fsFlat) {
        DrawFrameStyle(c, Rect, simpleFrameStyle_, sdAllSides);
        return;
    }
    c->Pen()->SetStyle(psSolid);
    c->Pen()->SetColor(AdjustedColor(FlatColor(), FlatColorAdjustment()));
    auto line = [&](Integer x1, Integer y1, Integer x2, Integer y2) {
        c->MoveTo(x1, y1);
        c->LineTo(x2, y2);
    };
    // The four lines stop short of the corners, which gives the flat frame a rounded look. LineTo
    // leaves out its end point, so in a 10 by 10 rectangle at the origin the left line covers y
    // from 1 to 8, and the pixels at 0 and 9 stay untouched.
    line(Rect.Left, Rect.Top + 1, Rect.Left, Rect.Bottom - 1);
    line(Rect.Left + 1, Rect.Top, Rect.Right - 1, Rect.Top);
    line(Rect.Right - 1, Rect.Top + 1, Rect.Right - 1, Rect.Bottom - 1);
    line(Rect.Left + 1, Rect.Bottom - 1, Rect.Right - 1, Rect.Bottom - 1);
}

void TRzStatusBar::Paint() {
    // The form may have been maximised or restored since the last paint, and DrawSizeGrip relies
    // on the result.
    UpdateSizeGripValid();
    inherited::Paint();
    if (!simpleStatus_) return;
    TRect r = ClientRect();
    // Takes back the pixel that ClientRect adds below the bar.
    r.Bottom -= 1;
    DrawSimpleFrame(r);
    InflateRect(&r, -1, -1);
    if (simpleCaption_.empty()) return;
    TCanvas* c = Canvas();
    c->Font()->Assign(Font());
    c->Brush()->SetStyle(bsClear);
    Integer th = c->TextHeight(u"Pp");
    // Centres the text vertically, two pixels in from the left. On a borderless bar of 200 by 19,
    // r is now (1, 3, 199, 18), so a text height of 13 starts at x 3 and y 4.
    c->TextRect(r, r.Left + 2, r.Top + (r.Bottom - r.Top - th) / 2, simpleCaption_);
}

void TRzStatusBar::DrawSizeGrip() {
    if (!showSizeGrip_ || !sizeGripValid_ || !HandleAllocated()) return;
    TCanvas* c = sizeGripCanvas_.get();
    TRect r = ClientRect();
    r.Bottom -= 1;
    TColor light = clBtnHighlight, dark = clBtnShadow;
    // In gradient style the second and third colours of the status bar scheme serve as light and
    // dark.
    if (VisualStyle() == vsGradient) {
        TColor first;
        GetStatusBarColors(GradientColorStyle(), first, light, dark);
    }
    // Six dots spaced four pixels apart form a triangle in the lower right corner: three in the
    // right column, two in the next and one in the last.
    const TPoint dots[6] = {{r.Right - 6, r.Bottom - 13}, {r.Right - 6, r.Bottom - 9},  {r.Right - 6, r.Bottom - 5},
                            {r.Right - 10, r.Bottom - 9}, {r.Right - 10, r.Bottom - 5}, {r.Right - 14, r.Bottom - 5}};
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(light);
    // The light squares lie one pixel down and to the right of the dark ones and are drawn first,
    // so the dark squares cover the shared pixel and the light ones look like an edge.
    for (const TPoint& p : dots) c->FillRect(Rect(p.X + 1, p.Y + 1, p.X + 3, p.Y + 3));
    c->Brush()->SetColor(dark);
    for (const TPoint& p : dots) c->FillRect(Rect(p.X, p.Y, p.X + 2, p.Y + 2));
    // Gives the device context back after each drawing instead of holding it between paints.
    sizeGripCanvas_->FreeHandle();
}

void TRzStatusBar::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_PAINT:
        inherited::Dispatch(Message);
        // The grip comes after the inherited paint so that it lies on top. A non-zero WParam means
        // painting into a supplied device context, whereas the grip canvas draws to the window
        // itself.
        if (!Message.WParam) DrawSizeGrip();
        return;
    case WM_LBUTTONDOWN:
        UpdateSizeGripValid();
        if (showSizeGrip_ && sizeGripValid_ && !ComponentState().Contains(csDesigning) &&
            InSizeGrip(MessagePoint(Message))) {
            // The mouse capture has to be free before the form can take over the drag. The press
            // is then passed to the form as a system command, and the inherited handler never sees
            // it.
            ReleaseCapture();
            if (TCustomForm* form = GetParentForm())
                SendMessage(form->Handle(), WM_SYSCOMMAND, 0xF008, 0);
            return;
        }
        break;
    case WM_SETCURSOR:
        // WParam names the window under the cursor. Child windows pass this message up to their
        // parent, so the comparison keeps the sizing cursor from appearing over a pane.
        if (showSizeGrip_ && sizeGripValid_ && Screen && reinterpret_cast<HWND>(Message.WParam) == Handle()) {
            TPoint p;
            GetCursorPos(&p);
            if (InSizeGrip(ScreenToClient(p))) {
                ::SetCursor(Screen->Cursors(crSizeNWSE));
                // A non-zero result stops further cursor handling, which would otherwise replace
                // the cursor just set.
                Message.Result = 1;
                return;
            }
        }
        break;
    default: break;
    }
    inherited::Dispatch(Message);
}

void TRzStatusBar::Resize() {
    inherited::Resize();
    // Widths below 50 are ignored completely, and lastWidth_ keeps its value. Going from 200 to 30
    // and then to 300 therefore scales once, by 100.
    if (Width() < 50) return;
    // The first usable width only serves as the starting point, so no pane is scaled by it.
    if (first_) {
        first_ = false;
        delta_ = 0;
        lastWidth_ = Width();
    } else {
        delta_ = Width() - lastWidth_;
    }
    if (autoScalePanes_ && ControlCount() > 0 && delta_ != 0 && lastWidth_ > 0) {
        // Alignment is held back so that the panes are laid out once, after all of them have their
        // new widths.
        DisableAlign();
        ThenClosing(
            [&] {
                for (Integer i = 0; i < ControlCount(); ++i) {
                    TControl* c = Controls(i);
                    // Each pane takes a share of the change in proportion to its part of the old
                    // width. A pane of 50 on a bar growing from 200 to 300 has a ratio of 0.25 and
                    // becomes 75. A shrinking bar gives a negative delta and narrower panes.
                    float ratio = float(c->Width()) / float(lastWidth_);
                    c->SetWidth(c->Width() + Integer(std::nearbyint(double(float(delta_ * ratio)))));
                }
            },
            [this] { EnableAlign(); });
    }
    // Recorded even when AutoScalePanes is off, so switching it on later does not scale for
    // earlier changes.
    lastWidth_ = Width();
}
